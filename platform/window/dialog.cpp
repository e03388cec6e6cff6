// Modal dialogs from templates, and the calls on their controls.
//
// DialogBoxParam builds the dialog window and its controls from the template, sends
// WM_INITDIALOG, then runs the modal loop: posted messages first, so that a dialog that
// posts itself a message handles it before anything waits; when the queue is empty the
// dialog host says what the person does next. EndDialog ends the loop, and the dialog is
// destroyed (WM_DESTROY) before DialogBoxParam returns the result.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/dialog.h"
#include "platform/window/dialog_view.h"
#include "platform/window/resources.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_watch.h"

namespace {

constexpr int kMaxControls = 256;
constexpr WORD kClicked = 0;   // BN_CLICKED

// One modal loop under way in this process.
struct ModalState {
    HWND dialog;   // the dialog it runs
    bool ended;    // EndDialog was called
    int result;    // what EndDialog was given
};

std::mutex gModalMutex;
std::vector<ModalState*> gModalStates;   // innermost last

class ModalRegistration {
public:
    explicit ModalRegistration(ModalState* state) : state_(state)
    {
        std::lock_guard<std::mutex> lock(gModalMutex);
        gModalStates.push_back(state_);
    }
    ~ModalRegistration()
    {
        std::lock_guard<std::mutex> lock(gModalMutex);
        gModalStates.erase(std::remove(gModalStates.begin(), gModalStates.end(), state_),
                           gModalStates.end());
    }
    ModalRegistration(const ModalRegistration&) = delete;
    ModalRegistration& operator=(const ModalRegistration&) = delete;

private:
    ModalState* state_;
};

bool HasEnded(const ModalState& state)
{
    std::lock_guard<std::mutex> lock(gModalMutex);
    return state.ended;
}

// Dialog units to pixels: a quarter of the base width, an eighth of the base height.
int UnitsToX(int units)
{
    return units * LOWORD(static_cast<DWORD>(GetDialogBaseUnits())) / 4;
}

int UnitsToY(int units)
{
    return units * HIWORD(static_cast<DWORD>(GetDialogBaseUnits())) / 8;
}

// The template places the client area, relative to the owner's client area; the window
// rectangle adds the frame and caption around it, as Windows' dialog manager does.
RECT DialogWindowRect(const plat::DialogTemplate& dialog, HWND owner)
{
    POINT origin = {UnitsToX(dialog.x), UnitsToY(dialog.y)};
    if (owner != 0)
        ClientToScreen(owner, &origin);
    plat::win::FrameMetrics metrics = plat::win::FrameOf(dialog.style, plat::win::WindowKind::Dialog);
    return RECT{origin.x - metrics.frame, origin.y - metrics.frame - metrics.caption,
                origin.x + UnitsToX(dialog.cx) + metrics.frame,
                origin.y + UnitsToY(dialog.cy) + metrics.frame};
}

bool CreateControls(HWND dialog, const plat::DialogTemplate& dialogTemplate, HINSTANCE instance)
{
    for (int i = 0; i < dialogTemplate.itemCount && dialogTemplate.items != nullptr; ++i) {
        const plat::DialogItemTemplate& item = dialogTemplate.items[i];
        HWND control = CreateWindow(item.className, item.text, item.style | WS_CHILD,
                                    UnitsToX(item.x), UnitsToY(item.y), UnitsToX(item.cx),
                                    UnitsToY(item.cy), dialog, static_cast<HMENU>(item.id),
                                    instance, nullptr);
        if (control == 0)
            return false;
    }
    return true;
}

HWND CreateDialogWindow(HINSTANCE instance, const plat::DialogTemplate& dialogTemplate, HWND owner)
{
    if (owner != 0 && !IsWindow(owner))
        owner = 0;
    RECT rect = DialogWindowRect(dialogTemplate, owner);
    DWORD style = dialogTemplate.style & ~WS_CHILD;
    HWND dialog = CreateWindow(plat::win::kDialogClassName, dialogTemplate.caption, style, rect.left,
                               rect.top, rect.right - rect.left, rect.bottom - rect.top, owner, 0,
                               instance, nullptr);
    if (dialog != 0 && !CreateControls(dialog, dialogTemplate, instance)) {
        DestroyWindow(dialog);
        return 0;
    }
    return dialog;
}

HWND FirstTabStop(HWND dialog)
{
    HWND children[kMaxControls];
    int count = plat::GetChildWindows(dialog, children, kMaxControls);
    for (int i = 0; i < count; ++i)
        if ((plat::GetWindowStyle(children[i]) & WS_TABSTOP) != 0)
            return children[i];
    return 0;
}

// Typed text goes in as the person could have typed it: no longer than the field's limit.
void TypeIntoField(HWND dialog, int id, const std::string& typed)
{
    HWND control = GetDlgItem(dialog, id);
    if (control == 0)
        return;
    std::string text = typed;
    plat::EditState state = {};
    if (plat::GetEditState(control, &state) && state.limit > 0 &&
        text.size() > static_cast<size_t>(state.limit))
        text.resize(static_cast<size_t>(state.limit));
    {
        plat::win::QuietWindowChanges quiet;
        SetWindowText(control, text.c_str());
    }
    // What was typed may be a password: once it is in its field, no other copy is kept.
    plat::win::WipeText(text);
}

void ApplyAction(HWND dialog, plat::DialogAction& action)
{
    switch (action.kind) {
    case plat::DialogAction::Kind::Destroy:
        DestroyWindow(dialog);
        return;
    case plat::DialogAction::Kind::Close:
        SendMessage(dialog, WM_CLOSE, 0, 0);
        return;
    case plat::DialogAction::Kind::Nothing:
        return;
    case plat::DialogAction::Kind::Command:
        break;
    }
    for (auto& field : action.fields) {
        TypeIntoField(dialog, field.first, field.second);
        plat::win::WipeText(field.second);
    }
    HWND button = GetDlgItem(dialog, action.command);
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(action.command), MAKELPARAM(button.Value(), kClicked));
}

// A WM_QUIT met inside the loop ends the dialog and is posted again for the main loop.
void RunModalLoop(const ModalState& state)
{
    plat::CurrentDialogHost().DialogShown(state.dialog);
    while (!HasEnded(state) && IsWindow(state.dialog)) {
        MSG message;
        if (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(message.wParam);
                break;
            }
            TranslateMessage(&message);
            DispatchMessage(&message);
            continue;
        }
        plat::DialogAction action = plat::CurrentDialogHost().NextAction(state.dialog);
        ApplyAction(state.dialog, action);
    }
    plat::CurrentDialogHost().DialogEnded(state.dialog);
}

}

namespace {

std::atomic<unsigned long> gDialogsBegun{0};

}

unsigned long plat::DialogsBegun()
{
    return gDialogsBegun.load();
}

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure)
{
    return DialogBoxParam(instance, templateName, owner, procedure, 0);
}

// -1 (0xFFFF to a caller that keeps the result in 16 bits) when the template is missing
// or the dialog cannot be built. A dialog destroyed without EndDialog gives 0.
int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                   LPARAM param)
{
    const plat::DialogTemplate* dialogTemplate = plat::win::FindDialogTemplate(instance, templateName);
    if (dialogTemplate == nullptr)
        return -1;
    HWND dialog = CreateDialogWindow(instance, *dialogTemplate, owner);
    if (dialog == 0)
        return -1;
    gDialogsBegun.fetch_add(1);
    ModalState state = {dialog, false, 0};
    ModalRegistration registration(&state);
    plat::win::SetDialogProcedure(dialog, procedure);
    HWND first = FirstTabStop(dialog);
    if (SendMessage(dialog, WM_INITDIALOG, first.Value(), param) != 0 && first != 0)
        SetFocus(first);
    if (!HasEnded(state))
        RunModalLoop(state);
    DestroyWindow(dialog);
    std::lock_guard<std::mutex> lock(gModalMutex);
    return state.result;
}

void EndDialog(HWND dialog, int result)
{
    std::lock_guard<std::mutex> lock(gModalMutex);
    for (auto it = gModalStates.rbegin(); it != gModalStates.rend(); ++it) {
        if ((*it)->dialog == dialog) {
            (*it)->ended = true;
            (*it)->result = result;
            return;
        }
    }
}

// Control identifiers compare in 16 bits, so -1 and 0xFFFF name the same control.
HWND GetDlgItem(HWND dialog, int id)
{
    HWND children[kMaxControls];
    int count = plat::GetChildWindows(dialog, children, kMaxControls);
    for (int i = 0; i < count; ++i)
        if ((plat::GetDlgCtrlID(children[i]) & 0xFFFF) == (id & 0xFFFF))
            return children[i];
    return 0;
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size)
{
    HWND control = GetDlgItem(dialog, id);
    if (control == 0) {
        if (buffer != nullptr && size > 0)
            buffer[0] = '\0';
        return 0;
    }
    return GetWindowText(control, buffer, size);
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    if (control != 0)
        SetWindowText(control, text);
}

LONG SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    return control == 0 ? 0 : SendMessage(control, message, wParam, lParam);
}

// Without segments there is no data segment to bind: the procedure is its own instance.
FARPROC MakeProcInstance(FARPROC procedure, HINSTANCE)
{
    return procedure;
}

void FreeProcInstance(FARPROC) {}
