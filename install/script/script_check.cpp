// Whether INSTALL.INF can drive an installation, before anything is copied or asked.
//
// The profile functions read a script that is missing, unreadable or garbage as one
// without sections, which would give a pass that copies nothing and succeeds, and the
// second stage would start on a machine that got none of its files. So the script is
// looked at first: it must be there, readable, not empty, and list its first file.
#include "install/script/script.h"

#include "install/resources/resources.h"

namespace inst {

namespace {

constexpr const char* kFirstEntryKey = "SourceFile0";

}

UINT ScriptProblem(LPCSTR scriptPath)
{
    OFSTRUCT info{};
    HFILE file = OpenFile(scriptPath, &info, OF_READ);
    if (file == HFILE_ERROR) {
        bool missing = info.nErrCode == DOSERR_FILE_NOT_FOUND || info.nErrCode == DOSERR_PATH_NOT_FOUND;
        return missing ? kStrScriptMissing : kStrScriptUnreadable;
    }
    char first = 0;
    UINT got = _lread(file, &first, 1);
    _lclose(file);
    if (got == static_cast<UINT>(HFILE_ERROR))
        return kStrScriptUnreadable;
    if (got == 0)
        return kStrScriptEmpty;
    char value[2];
    if (GetPrivateProfileString(kFilesSection, kFirstEntryKey, "", value, sizeof value, scriptPath) == 0)
        return kStrScriptNoFiles;
    return 0;
}

}
