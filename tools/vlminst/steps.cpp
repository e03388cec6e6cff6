// The steps of the setup: the mailbox root, the administrator, and the record of a
// shared copy.
#include "tools/vlminst/vlminst.h"

namespace vlminst {

namespace {

constexpr const char* kAdministratorComment = "System administrator";

// The library reports a directory or store that it could not make as success once WIN.INI
// is written, so the store's presence is what tells that the root is usable.
bool StoreExists(LPCSTR root)
{
    char path[kRootChars + 2 + 12 + 1];
    lstrcpy(path, root);
    lstrcat(path, VLM_STORE_FILE_NAME);
    OFSTRUCT info{};
    return OpenFile(path, &info, OF_EXIST) != HFILE_ERROR;
}

// The proposal: the root already configured, else C:\MAIL\.
void ProposeRoot(SetupState& state, const Exports& exports)
{
    char current[262];
    WORD result = exports.GetMailboxRoot(0, current, sizeof current, nullptr, 0, nullptr);
    if (result == VLM_OK && lstrlen(current) <= kRootChars)
        lstrcpy(state.root, current);
    else
        lstrcpy(state.root, kProposedRoot);
}

// The directory part of a program path, with its backslash.
void DirectoryOf(LPSTR path)
{
    int cut = lstrlen(path);
    while (cut > 0 && path[cut - 1] != '\\')
        --cut;
    path[cut] = '\0';
}

}

StepResult SetUpMailboxRoot(SetupState& state, const Exports& exports)
{
    ProposeRoot(state, exports);
    for (;;) {
        int answer = AskMailboxRoot(state);
        if (answer == 0) {
            SetupLog("no mailbox root chosen");
            return StepResult::Cancelled;
        }
        if (answer < 0) {
            SetupLog("the Mailbox Root dialog cannot be shown");
            return StepResult::Failed;
        }
        WORD result = exports.SetMailboxRoot(0, state.root, nullptr, 0);
        if (result == VLM_OK && StoreExists(state.root)) {
            SetupLog("mailbox root set to %s (security store %s%s)", state.root, state.root, VLM_STORE_FILE_NAME);
            ReportRootSet(state.root);
            return StepResult::Done;
        }
        if (result == VLM_ERR_USER) {
            // Only SYSADMIN may move the root once there is one; this setup has no session.
            SetupLog("mailbox root %s refused: SYSADMIN already exists", state.root);
            return StepResult::Failed;
        }
        SetupLog("mailbox root %s could not be made (SetMailboxRoot result %u)", state.root,
                 static_cast<unsigned>(result));
        MessageBox(0,
                   "The mailbox root could not be made. Please make sure that the directory above "
                   "it exists, or choose another one.",
                   kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
    }
}

StepResult SetUpAdministrator(SetupState& state, const Exports& exports)
{
    if (exports.GetUserInfo(kAdministrator, nullptr, 0) == VLM_OK) {
        SetupLog("SYSADMIN already exists; left as it is");
        return StepResult::Done;
    }
    int answer = AskAdministratorPassword(state);
    if (answer == 0) {
        SetupLog("no SYSADMIN password given; SYSADMIN not created");
        return StepResult::Cancelled;
    }
    if (answer < 0) {
        SetupLog("the SYSADMIN Password dialog cannot be shown");
        return StepResult::Failed;
    }
    VLM_USERINFO record{};
    WORD scrambled = exports.ScramblePassword(state.password, record.Password, sizeof record.Password);
    Wipe(state.password, sizeof state.password);
    if (scrambled != VLM_OK) {
        SetupLog("the SYSADMIN password cannot be scrambled (result %u)", static_cast<unsigned>(scrambled));
        return StepResult::Failed;
    }
    lstrcpy(record.Comment, kAdministratorComment);
    // No session: allowed exactly while the store has no SYSADMIN.
    WORD result = exports.SetUserInfo(0, kAdministrator, &record, VLM_USERINFO_SIZE_WITHOUT_IDS);
    Wipe(record.Password, sizeof record.Password);
    if (result != VLM_OK) {
        SetupLog("SYSADMIN cannot be created (SetUserInfo result %u)", static_cast<unsigned>(result));
        return StepResult::Failed;
    }
    SetupLog("SYSADMIN created with mailbox %s", record.MailBox);
    ReportAdministratorCreated(record.MailBox);
    return StepResult::Done;
}

StepResult RecordSharedCopy(const SetupState& state)
{
    char shared[262];
    if (GetModuleFileName(0, shared, sizeof shared) == 0)
        lstrcpy(shared, "(unknown)");
    DirectoryOf(shared);
    SetupLog("shared copy in %s made from %s; set up each workstation by running install from it",
             shared, state.sourceDirectory);
    char recorded[262];
    GetProfileString(VLM_INSTALL_SECTION, "NetworkDir", "", recorded, sizeof recorded);
    if (recorded[0] == '\0') {
        SetupLog("WIN.INI records no shared directory");
        return StepResult::Failed;
    }
    SetupLog("WIN.INI records the shared directory %s", recorded);
    return StepResult::Done;
}

}
