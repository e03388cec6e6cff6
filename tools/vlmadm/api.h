// The library's exports as vlmadm uses them: libvlmdef.so is loaded with dlopen after the
// prefix has been chosen (the library reads VLM_PREFIX when it starts), and every export is
// bound by its name, VLMDEF_<ordinal>, as any application of the suite binds it.
#pragma once

#include <string>

#include "vlmdef.h"

namespace vlmadm {

struct Api {
    decltype(&VLMDEF_2) Login;
    decltype(&VLMDEF_3) Logout;
    decltype(&VLMDEF_4) ChangePassword;
    decltype(&VLMDEF_6) EnumSessions;
    decltype(&VLMDEF_27) VerifyPassword;
    decltype(&VLMDEF_10) ScramblePassword;
    decltype(&VLMDEF_5) GetMailboxDir;
    decltype(&VLMDEF_7) EnumUsers;
    decltype(&VLMDEF_8) GetUserInfo;
    decltype(&VLMDEF_12) SetUserInfo;
    decltype(&VLMDEF_15) GetMailboxRoot;
    decltype(&VLMDEF_16) SetMailboxRoot;
    decltype(&VLMDEF_9) CheckAccess;
    decltype(&VLMDEF_13) EnumAccessRights;
    decltype(&VLMDEF_14) SetAccessRights;
    decltype(&VLMDEF_28) CheckAccessById;
    decltype(&VLMDEF_2000) SetProfileRecord;
    decltype(&VLMDEF_2001) GetProfileRecord;
    decltype(&VLMDEF_2002) GetUserProfileString;
    decltype(&VLMDEF_2003) GetUserProfileNumber;
    decltype(&VLMDEF_2005) SetUserProfileString;
    decltype(&VLMDEF_2006) SetUserProfileNumber;
};

// Loads the library (VLMDEF_LIBRARY names its file when set; else libvlmdef.so.1 of the
// installation vlmadm belongs to, of the build tree, or wherever the dynamic linker finds
// it) and binds the exports. On failure `problem` says
// what is missing and the result is false.
bool LoadApi(Api& api, std::string& problem);

}
