// VLMINST, the second stage of an installation: install starts it with the distribution
// directory (and /a or /n in the network modes) once the files are in place. On an
// ordinary machine or a workstation it sets the mailbox root and creates SYSADMIN through
// the library's own exports, asking for both through its dialogs; for a shared copy it
// only records what was made. Each step is appended to VLMINST.LOG.
#pragma once

#include "include/vlmdef_bind.h"
#include "platform/program_info.h"
#include "platform/win16.h"

namespace vlminst {

inline constexpr const char* kProgramName = "VLMINST";

// Exit codes.
inline constexpr int kExitDone = 0;                   // every step done (or nothing was left to do)
inline constexpr int kExitFailed = 1;                 // a step failed; the log says which
inline constexpr int kExitCancelled = 2;              // the person (or an exhausted script) cancelled
inline constexpr int kExitUsage = plat::kExitUsage;   // the command line names no distribution directory

// What --help prints, and the first line of it on a usage error.
inline constexpr const char* kUsageText =
    "usage: VLMINST DISTRIBUTION-DIRECTORY [/a | /n]\n"
    "\n"
    "The second stage of the suite's setup, which install starts with its distribution\n"
    "directory: sets the mailbox root and creates SYSADMIN (asking both in dialogs), or,\n"
    "with /a, records a central shared copy; /n is a workstation's setup.\n"
    "\n"
    "Exit status: 0 done (or nothing left to do); 1 a step failed, or another VLMINST\n"
    "runs; 2 cancelled; 64 no distribution directory on the command line. --version\n"
    "prints the version. See VLMINST(8).\n";

// Installation modes, as the installer's letters.
enum class Mode { Ordinary,
                  Shared,
                  Workstation };

inline constexpr int kDirectoryChars = 259;               // the installer's longest source directory
inline constexpr int kRootChars = VLM_MAX_ROOT;           // a root that leaves room for "VLMSECUR.INI"
inline constexpr int kPasswordChars = VLM_MAX_PASSWORD;   // what the scrambler takes
inline constexpr WORD kStoredPasswordSize = VLM_STORED_FORM_SIZE;

// Dialogs and their controls.
inline constexpr UINT kRootDialog = 100;
inline constexpr UINT kPasswordDialog = 200;
inline constexpr int kRootPromptId = 100;
inline constexpr int kRootFieldId = 101;
inline constexpr int kPasswordPromptId = 200;
inline constexpr int kPasswordLabelId = 201;
inline constexpr int kConfirmLabelId = 202;
inline constexpr int kPasswordFieldId = 101;
inline constexpr int kConfirmFieldId = 102;

inline constexpr const char* kProposedRoot = "C:\\MAIL\\";
inline constexpr const char* kAdministrator = "SYSADMIN";
inline constexpr const char* kBoxCaption = "Setup";

// The library's module name and exports.
inline constexpr const char* kLibraryName = "VLMDEF";
inline constexpr UINT kNotTheLibrary = 11;   // a module without the exports: not a library of ours

// Every export of the library's list, and the library they come from.
struct Exports : vlmdef::Exports {
    HINSTANCE library;   // the loaded library
};

// The program-wide state of one run. A dialog's parameter is 32 bits wide, too narrow
// for a pointer, so the dialogs reach their texts here.
struct SetupState {
    HINSTANCE instance;   // the program's instance: its resources
    Mode mode;
    char sourceDirectory[kDirectoryChars + 2];   // the distribution, ending in a backslash
    char root[kRootChars + 2];                   // proposed, then typed, then set
    char password[kPasswordChars + 1];           // typed; wiped as soon as it is scrambled
    char confirmation[kPasswordChars + 1];       // typed again; wiped with it
    bool failed;                                 // a step failed
};

SetupState& TheSetupState();

// Reads "DIRECTORY [/a|/n]" into the state; false when no directory is given or it is
// too long. A directory without its trailing backslash gets one.
bool ParseCommandLine(LPCSTR commandLine, SetupState& state);

// Loads the library and fills in the exports: the library's handle (at least 32), or
// LoadLibrary's error (2 no such file, 11 not a loadable module, or no such exports).
UINT BindExports(Exports& exports);

// Appends "VLMINST: <text>\r\n" to VLMINST.LOG in the Windows directory, formatted as
// wsprintf formats. False when the log cannot be written.
bool SetupLog(LPCSTR format, ...);

// The dialogs: 1 when accepted, 0 when cancelled, -1 when the dialog cannot be made.
int AskMailboxRoot(SetupState& state);
int AskAdministratorPassword(SetupState& state);
BOOL RootDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Whether a typed root can be a mailbox root: a full path X:\..., not too long. Adds the
// trailing backslash; false (with the reason in *problem) when it cannot be.
bool NormaliseRoot(LPSTR root, int size, LPCSTR* problem);

// The lines of the root set and of SYSADMIN created in the system log.
void ReportRootSet(LPCSTR root);
void ReportAdministratorCreated(LPCSTR mailbox);

// Overwrites a secret so that it stays in no buffer after use.
void Wipe(void* buffer, size_t size);

// The steps. Each logs what it did; a failure also sets state.failed.
enum class StepResult { Done,
                        Failed,
                        Cancelled };
StepResult SetUpMailboxRoot(SetupState& state, const Exports& exports);
StepResult SetUpAdministrator(SetupState& state, const Exports& exports);
StepResult RecordSharedCopy(const SetupState& state);

const plat::ModuleResources& SetupResources();

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

}
