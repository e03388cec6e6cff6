// The store checker: the store's attributes, read-only and hidden between accesses.
#include "platform/dos/dosfile.h"
#include "tools/vlmadm/check.h"

namespace vlmadm {

namespace {

constexpr unsigned kProtected = _A_RDONLY | _A_HIDDEN;
constexpr unsigned kJudged = _A_RDONLY | _A_HIDDEN | _A_SYSTEM;   // what the library keeps

std::string Describe(unsigned attributes)
{
    std::string text;
    auto add = [&](unsigned bit, const char* word) {
        if ((attributes & bit) != 0)
            text += (text.empty() ? "" : ", ") + std::string(word);
    };
    add(_A_RDONLY, "read-only");
    add(_A_HIDDEN, "hidden");
    add(_A_SYSTEM, "system");
    return text.empty() ? "normal" : text;
}

}

FoundAttributes LookAtAttributes(const CheckedStore& store)
{
    FoundAttributes found;
    found.known = _dos_getfileattr(store.storePath.c_str(), &found.attributes) == 0;
    return found;
}

void CheckAttributes(const CheckedStore& store, const FoundAttributes& found, bool repair,
                     Findings& findings)
{
    if (!found.known || (found.attributes & kJudged) == kProtected)
        return;
    Finding finding{FindingCode::StoreAttributes, 0, {}, store.storePath, "the store " + store.storePath + " is " + Describe(found.attributes & kJudged) + "; between accesses it is read-only and hidden"};
    if (repair) {
        finding.repaired = _dos_setfileattr(store.storePath.c_str(), kProtected) == 0;
        finding.message += finding.repaired ? "; set read-only and hidden" : "; cannot set them";
    } else {
        // The check reads the store itself, not through the library, whose reads put the
        // attributes back: without --repair-attributes nothing is changed.
        finding.message += " (--repair-attributes sets them)";
    }
    findings.push_back(std::move(finding));
}

}
