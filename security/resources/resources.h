// The library's resources: the dialogs "LOGIN_DLG" and "CHPASS_DLG" and its string table.
#pragma once

#include "platform/win16.h"

namespace vlm {

// Template names of the two dialogs.
inline constexpr const char* kLoginDialogName = "LOGIN_DLG";
inline constexpr const char* kChangeDialogName = "CHPASS_DLG";

// Control identifiers of the two dialogs.
inline constexpr int kLoginPromptId = 102;
inline constexpr int kLoginFieldId = 101;
inline constexpr int kOldPasswordId = 105;
inline constexpr int kNewPasswordId = 103;
inline constexpr int kNewPasswordAgainId = 104;

// String-table numbers.
inline constexpr UINT kTextInvalidPassword = 12;
inline constexpr UINT kTextPasswordsDiffer = 13;
inline constexpr UINT kTextChangeFailed = 14;
inline constexpr UINT kTextUserLogin = 15;
inline constexpr UINT kTextUsernamePrompt = 16;
inline constexpr UINT kTextPasswordPrompt = 17;
inline constexpr UINT kTextInvalidLogin = 18;
inline constexpr UINT kTextNoString = 100;

inline constexpr const char* kMessageCaption = "VLM Security";

// The templates and strings, registered with the platform by the start routine.
const plat::ModuleResources& LibraryResources();

}
