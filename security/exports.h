// The export table of libvlmdef.so (security/exports.cpp): ordinal, export name and
// operation of every export, made from the list in include/vlmdef_exports.def.
#pragma once

namespace vlm {

typedef void (*ExportAddress)();

struct ExportEntry {
    int ordinal;             // 1 for WEP, else the n of VLMDEF_<n>
    const char* name;        // the exported symbol
    const char* operation;   // what it does, by the name of its operation
    ExportAddress address;   // the exported function
};

// The table, in ordinal order; count receives the number of entries.
const ExportEntry* ExportTable(int* count);

// The entry of an ordinal, or nullptr.
const ExportEntry* FindExport(int ordinal);

}
