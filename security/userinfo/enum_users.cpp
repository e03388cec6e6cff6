// EnumUsers: every section of the store, in file order, to a callback that may itself read
// and change the store.
//
// The scan as the store's format has it: after each callback it starts again at the top of
// the file and passes over the headers up to the one that was to be reported next, found by
// its name. Two things make that scan unusable as it stands: it rereads the whole file for
// every section, and with two sections of the same name (or one without a name) it never
// ends. So the position is kept instead, as the name of the next header together with how
// many earlier headers bear exactly that name; while the file is unchanged that is simply the
// next header of the kept index, and after a change the same header is looked up again.
// For a store of distinct names this reports exactly what the rescans report, including
// after a callback that deletes or adds sections.
#include <cstring>
#include <string>

#include "security/store/store_index.h"
#include "security/userinfo/userinfo.h"

namespace vlm {

namespace {

struct NextHeader {
    std::string name;   // exact name of the header to report next
    int occurrence;     // earlier headers of exactly that name
};

// Hands one section name to the callback in a buffer of its own: the index may be gathered
// anew while the callback runs. A name longer than the buffer holds is handed on cut.
WORD Report(VLM_ENUMUSERSPROC callback, const std::string& name, DWORD data)
{
    char copy[kStoreNameRoom];
    size_t length = name.size() < sizeof copy ? name.size() : sizeof copy - 1;
    std::memcpy(copy, name.data(), length);
    copy[length] = '\0';
    return callback(copy, data);
}

}

// 0 when the enumeration ran to its end or the callback stopped it; 12 when the store cannot
// be opened, at the start or after a callback.
WORD EnumUsers(VLM_ENUMUSERSPROC callback, DWORD data)
{
    const StoreIndex* index = CurrentStoreIndex();
    if (index == nullptr)
        return VLM_ERR_WRITE;
    if (callback == nullptr || index->Headers().empty())
        return VLM_OK;
    size_t position = 0;
    for (;;) {
        const std::vector<StoreHeader>& headers = index->Headers();
        if (position + 1 >= headers.size()) {
            Report(callback, headers[position].name, data);   // its answer no longer matters
            return VLM_OK;
        }
        NextHeader next{headers[position + 1].name, headers[position + 1].occurrence};
        uint64_t generation = index->Generation();
        if (Report(callback, headers[position].name, data) == 0)
            return VLM_OK;
        // The application's code may have changed the store; the library's own search
        // procedure only reads it.
        if (callback != FindUserByIdProc)
            ForgetStoreLook();
        index = CurrentStoreIndex();
        if (index == nullptr)
            return VLM_ERR_WRITE;
        if (index->Generation() == generation) {
            ++position;
            continue;
        }
        int found = index->FindExact(next.name, next.occurrence);
        if (found < 0) {
            // The callback removed the section that was due next: the rescan would reach the
            // end of the file with it still pending, and report it there.
            Report(callback, next.name, data);
            return VLM_OK;
        }
        position = static_cast<size_t>(found);
    }
}

}
