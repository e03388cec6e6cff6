// The exports the office load uses, bound by name from libvlmdef.so as every
// application of the suite binds them.
#pragma once

#include <string>

#include "vlmdef.h"

namespace office {

struct Api {
    decltype(&VLMDEF_2) Login;
    decltype(&VLMDEF_3) Logout;
    decltype(&VLMDEF_8) GetUserInfo;
    decltype(&VLMDEF_9) CheckAccess;
    decltype(&VLMDEF_10) ScramblePassword;
    decltype(&VLMDEF_12) SetUserInfo;
    decltype(&VLMDEF_13) EnumAccessRights;
    decltype(&VLMDEF_14) SetAccessRights;
    decltype(&VLMDEF_27) VerifyPassword;
    decltype(&VLMDEF_28) CheckAccessById;
    decltype(&VLMDEF_2002) GetUserProfileString;
    decltype(&VLMDEF_2005) SetUserProfileString;
};

// Loads the library named by VLMDEF_LIBRARY (else libvlmdef.so.1 on the linker's path)
// and binds the exports; false with `problem` set when that fails.
bool LoadApi(Api& api, std::string& problem);

}
