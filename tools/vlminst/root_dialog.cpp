// The "Mailbox Root" dialog: the directory under which every mailbox and the security
// store lie.
#include "tools/vlminst/vlminst.h"

namespace vlminst {

namespace {

void Complain(HWND dialog, LPCSTR problem)
{
    MessageBox(dialog, problem, kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
    // Selects the whole text, so the person can correct it or type over it.
    SendDlgItemMessage(dialog, kRootFieldId, EM_SETSEL, 0, MAKELPARAM(0, 32767));
}

}

BOOL RootDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    SetupState& state = TheSetupState();
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessage(dialog, kRootFieldId, EM_LIMITTEXT, kRootChars, 0);
        // On the first showing this is the proposed root; when SetUpMailboxRoot asks again, it is
        // the root that could not be made.
        SetDlgItemText(dialog, kRootFieldId, state.root);
        return TRUE;
    case WM_COMMAND:
        if (wParam == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (wParam == IDOK) {
            // A local copy keeps state.root unchanged while the text is refused. The two extra
            // characters leave room for the backslash that NormaliseRoot may add and for the NUL.
            char typed[kRootChars + 2];
            GetDlgItemText(dialog, kRootFieldId, typed, kRootChars + 1);
            LPCSTR problem = nullptr;
            if (!NormaliseRoot(typed, sizeof typed, &problem)) {
                Complain(dialog, problem);
                return TRUE;
            }
            lstrcpy(state.root, typed);
            EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

int AskMailboxRoot(SetupState& state)
{
    return DialogBox(state.instance, MAKEINTRESOURCE(kRootDialog), 0, RootDialogProc);
}

}
