// Resources, dialogs, message boxes and beeps, and the dialog hosts through which a
// person (or a script, or nobody) sees and answers them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/window/window.h"

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_RETRYCANCEL = 0x0005;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr UINT MB_DEFBUTTON1 = 0x0000;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;
inline constexpr UINT MB_DEFBUTTON3 = 0x0200;
inline constexpr UINT MB_TYPEMASK = 0x000F;
inline constexpr UINT MB_ICONMASK = 0x00F0;
inline constexpr UINT MB_DEFMASK = 0x0F00;

typedef BOOL (*DLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
typedef DLGPROC FARPROC;

// Copies at most size - 1 characters and a terminator; returns the number copied, 0 when
// the string is missing.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);
// Runs a modal dialog from the module's template (by name, MAKEINTRESOURCE number or
// "#number") and returns what the procedure gave EndDialog; -1 (0xFFFF to a caller that
// keeps 16 bits) when the template is missing or a control cannot be made, 0 when the
// dialog was destroyed without EndDialog.
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure);
int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                   LPARAM param);
void EndDialog(HWND dialog, int result);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
LONG SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void MessageBeep(UINT type);
FARPROC MakeProcInstance(FARPROC procedure, HINSTANCE instance);
void FreeProcInstance(FARPROC procedure);

namespace plat {

// What changed in a window, as the window manager tells the dialog host.
enum class WindowChange { Text,
                          Style,
                          Edit,
                          Place,
                          Focus,
                          Destroyed };

// Resource templates, declared as data by each module (one place per module).
struct DialogItemTemplate {
    int id;             // control identifier (-1 for a static without one)
    LPCSTR className;   // "BUTTON", "EDIT" or "STATIC"
    LPCSTR text;
    DWORD style;
    int x, y, cx, cy;   // dialog units
};

struct DialogTemplate {
    LPCSTR name;   // named template, or nullptr
    UINT number;   // numbered template (when name is nullptr)
    DWORD style;
    int x, y, cx, cy;   // dialog units
    LPCSTR caption;
    int pointSize;
    LPCSTR font;
    const DialogItemTemplate* items;
    int itemCount;
};

struct StringResource {
    UINT id;
    LPCSTR text;
};

struct ModuleResources {
    const DialogTemplate* dialogs;
    int dialogCount;
    const StringResource* strings;
    int stringCount;
};

// Registers a module's resources and gives its instance handle. hostFile is the
// module's own file (for GetModuleFileName); nullptr for the running program. A name
// registered again keeps its handle; resources and host file given again replace the
// earlier ones, nullptr keeps them.
HINSTANCE RegisterModule(LPCSTR moduleName, const ModuleResources* resources, LPCSTR hostFile);

// What a person does next in a dialog that waits: set the text of fields, then press a
// button (a WM_COMMAND with that identifier), close the dialog's window (WM_CLOSE),
// destroy the dialog from outside, or nothing yet (a message arrived meanwhile: the
// loop handles it and asks again).
struct DialogAction {
    enum class Kind { Command,
                      Destroy,
                      Close,
                      Nothing };
    Kind kind = Kind::Command;
    std::vector<std::pair<int, std::string>> fields;   // control id, text typed
    int command = IDCANCEL;
};

// The host shows dialogs and message boxes to a person and brings back the person's
// answers. One host serves the process; VLM_UI chooses it (gui, tty, script:FILE, none).
class DialogHost {
public:
    virtual ~DialogHost() = default;
    // The dialog is open and has nothing more to do by itself.
    virtual DialogAction NextAction(HWND dialog) = 0;
    virtual int ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) = 0;
    virtual void Beep(UINT type) = 0;
    // A dialog appears or goes; the tty host draws and clears it.
    virtual void DialogShown(HWND) {}
    virtual void DialogEnded(HWND) {}
    // A window's text, style, edit properties, place or focus changed, or it was
    // destroyed; the gui host shows the change at once. Told without the desktop's lock.
    virtual void WindowChanged(HWND, WindowChange) {}

    // Whether the person answers at the controlling terminal (the tty host).
    virtual bool UsesTerminal() const { return false; }
    // Whether nobody is there to answer (the none host): a dialog's Cancel is nobody's.
    virtual bool NobodyThere() const { return false; }
};

// The host in use; made from VLM_UI on first use unless one was set.
DialogHost& CurrentDialogHost();
// The host in use if one has been set or made, else nullptr (nothing is started).
DialogHost* ExistingDialogHost();
// For a command-line tool: with VLM_UI unset, dialogs go to the terminal when there is
// one, before windows. Call it before the first dialog.
void PreferTerminalForDialogs();
// Sets the host for this process (nullptr: back to the one VLM_UI chooses).
void SetDialogHost(DialogHost* host);

// A host for tests: a function answers each wait, and message boxes and beeps are
// recorded. The function may call into the library, as a second application would.
class ScriptedDialogHost : public DialogHost {
public:
    struct Box {
        HWND owner;
        std::string text;
        std::string caption;
        UINT type;
    };
    std::function<DialogAction(HWND dialog)> onWait;
    std::function<int(const Box&)> onMessageBox;   // unset: the default button
    std::vector<Box> boxes;
    std::vector<UINT> beeps;
    std::vector<HWND> shown;

    DialogAction NextAction(HWND dialog) override;
    int ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) override;
    void Beep(UINT type) override;
    void DialogShown(HWND dialog) override;
};

// Installs a ScriptedDialogHost for the current scope.
class ScopedDialogHost {
public:
    explicit ScopedDialogHost(DialogHost& host) { SetDialogHost(&host); }
    ~ScopedDialogHost() { SetDialogHost(nullptr); }
    ScopedDialogHost(const ScopedDialogHost&) = delete;
    ScopedDialogHost& operator=(const ScopedDialogHost&) = delete;
};

// How many modal dialogs this process has begun (DialogBox and DialogBoxParam calls that
// made one): a caller tells by it whether a call of a library showed a dialog at all.
unsigned long DialogsBegun();

// The default button of a message box type: IDOK, IDYES, IDRETRY, IDABORT as MB_DEFBUTTONn says.
int DefaultMessageBoxButton(UINT type);

// Properties of a dialog's edit control that hosts need to show it.
struct EditState {
    int limit;           // EM_LIMITTEXT, 0 for none
    char passwordChar;   // EM_SETPASSWORDCHAR, 0 when characters show
};
bool GetEditState(HWND control, EditState* state);

}
