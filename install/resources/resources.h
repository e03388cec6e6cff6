// The installer's resources: the progress dialog (107), the shared-directory dialog (106)
// and the string table of its messages and log lines.
#pragma once

#include "platform/win16.h"

namespace inst {

// Dialog templates, by number.
inline constexpr UINT kSharedDirDialog = 106;
inline constexpr UINT kProgressDialog = 107;

// Controls of the progress dialog.
inline constexpr int kProgressWaitId = 101;      // "Please Wait..."
inline constexpr int kProgressLookingId = 102;   // "Looking for"
inline constexpr int kProgressProductId = 105;   // the product name, from the script
inline constexpr int kProgressSystemId = 104;    // "on your system."

// Controls of the shared-directory dialog.
inline constexpr int kSharedDirOkId = IDOK;
inline constexpr int kSharedDirCancelId = IDCANCEL;
inline constexpr int kSharedDirPromptId = 5;
inline constexpr int kSharedDirFieldId = 1000;

// String-table numbers.
inline constexpr UINT kStrCantLoadFormat = 1;   // "Logprintf: Can't load format string %d\r\n"
inline constexpr UINT kStrNotice = 6;           // "Notice"
inline constexpr UINT kStrCouldntCopy = 7;      // "Couldn't Copy %s to %s; InstallCopy error %d.\r\n"
inline constexpr UINT kStrCantOpenLog = 35;     // "Can't Open Log File"
inline constexpr UINT kStrRegisterClassFailed = 101;
inline constexpr UINT kStrCreateWindowFailed = 102;
inline constexpr UINT kStrCreatePathQuestion = 104;
inline constexpr UINT kStrCreateDirFailed = 105;
inline constexpr UINT kStrNotNetworkCopy = 106;     // the directory holds an ordinary installation
inline constexpr UINT kStrNetworkError = 107;       // caption "Network Installation Error"
inline constexpr UINT kStrNotSharedSource = 108;    // /n on an ordinary distribution
inline constexpr UINT kStrSharedFromShared = 109;   // /a on a shared copy

// Entries of this system beyond the installer's first table: the messages and log lines
// that no failure may go without.
inline constexpr UINT kStrCantWriteLog = 36;          // "Can't Write Log File": the entry did not reach the disk
inline constexpr UINT kStrCouldntStart = 110;         // "Couldn't start [%s]\r\n": the second stage
inline constexpr UINT kStrScriptMissing = 111;        // INSTALL.INF is not there
inline constexpr UINT kStrScriptUnreadable = 112;     // it cannot be read
inline constexpr UINT kStrScriptEmpty = 113;          // it holds nothing
inline constexpr UINT kStrScriptNoFiles = 114;        // it lists no file to install
inline constexpr UINT kStrAnotherInstance = 115;      // another install runs on this prefix
inline constexpr UINT kStrRefusedWorkstation = 116;   // the log line of message 108
inline constexpr UINT kStrRefusedShared = 117;        // the log line of message 109

// The format of string 1, built into the program for when the table itself fails.
inline constexpr const char* kBuiltInCantLoadFormat = "Logprintf: Can't load format string %d\r\n";

// The templates and strings, for plat::RegisterModule.
const plat::ModuleResources& InstallResources();

}
