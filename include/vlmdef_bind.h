/*
 * vlmdef_bind.h - the exports of libvlmdef.so bound at run time, for the programs of this
 * tree that load the library as an application does (vlmadm, VLMINST, the test clients).
 *
 * vlmdef::Exports holds one pointer per operation of vlmdef_exports.def, each of the type
 * of its prototype in vlmdef.h; BindExports fills them all by walking that list, so that a
 * program binds every export under the one name and ordinal the library gives it.
 */
#pragma once

#include "vlmdef.h"

namespace vlmdef {

struct Exports {
#define VLMDEF_EXPORT(ordinal, operation, result, parameters, arguments) \
    decltype(&::VLMDEF_##ordinal) operation = nullptr;
#include "vlmdef_exports.def"
};

// Binds every export through find(ordinal, name), which returns the export's address or
// nullptr. Returns nullptr when all are bound, else the name of the first export that
// find does not have (the exports before it stay bound).
template <typename Find>
const char* BindExports(Exports& exports, Find find)
{
#define VLMDEF_EXPORT(ordinal, operation, result, parameters, arguments)            \
    if (void* address = find(ordinal, "VLMDEF_" #ordinal); address != nullptr)      \
        exports.operation = reinterpret_cast<decltype(exports.operation)>(address); \
    else                                                                            \
        return "VLMDEF_" #ordinal;
#include "vlmdef_exports.def"
    return nullptr;
}

}
