// Reading a dialog's windows for the hosts.
#include "platform/window/dialog_view.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/window/dialog.h"
#include "platform/window/window_internal.h"

namespace plat::win {

namespace {

// Sizes the array DescribeDialog fills; its loop trusts the count GetChildWindows returns, so that
// count must stay within this bound.
constexpr int kMaxControls = 256;
// The button type is a number in the low four bits, not a set of flags, so it is masked and
// compared whole: type 3 (BS_AUTOCHECKBOX) also has bit 1 set but is no default button.
constexpr DWORD kButtonTypeMask = 0x0F;

ControlView::Kind ViewKind(WindowKind kind)
{
    switch (kind) {
    case WindowKind::Static:
        return ControlView::Kind::Static;
    case WindowKind::Edit:
        return ControlView::Kind::Edit;
    case WindowKind::Button:
        return ControlView::Kind::Button;
    default:
        return ControlView::Kind::Other;
    }
}

ControlView DescribeControl(HWND control)
{
    // Zeroed first, so limit and passwordChar stay 0 when GetEditState fails.
    ControlView view = {};
    view.handle = control;
    view.kind = ViewKind(KindOf(control));
    view.id = GetDlgCtrlID(control);
    view.text = TextOf(control);
    view.style = GetWindowStyle(control);
    // Still screen coordinates; DescribeDialog shifts them.
    GetWindowRect(control, &view.rect);
    EditState state = {};
    if (GetEditState(control, &state)) {
        view.limit = state.limit;
        view.passwordChar = state.passwordChar;
    }
    // The kind is tested too, since the same low bits mean something else in other classes: 1 is
    // SS_CENTER in a static text.
    view.isDefault = view.kind == ControlView::Kind::Button &&
                     (view.style & kButtonTypeMask) == BS_DEFPUSHBUTTON;
    return view;
}

}

DialogView DescribeDialog(HWND dialog)
{
    DialogView view;
    view.caption = TextOf(dialog);
    HWND children[kMaxControls];
    int count = GetChildWindows(dialog, children, kMaxControls);
    POINT origin = {0, 0};
    ClientToScreen(dialog, &origin);
    view.focus = 0;
    HWND focus = GetFocus();
    for (int i = 0; i < count; ++i) {
        ControlView control = DescribeControl(children[i]);
        // With the client area at screen x 100, a control at 130 gets left 30.
        control.rect = RECT{control.rect.left - origin.x, control.rect.top - origin.y,
                            control.rect.right - origin.x, control.rect.bottom - origin.y};
        if (children[i] == focus)
            view.focus = focus;
        view.controls.push_back(control);
    }
    return view;
}

std::string WithoutMnemonic(const std::string& label)
{
    std::string plain;
    for (size_t i = 0; i < label.size(); ++i) {
        // Skips the '&' and copies what follows unexamined, so "&&&Go" gives "&Go"; a lone '&' at
        // the end is dropped.
        if (label[i] == '&' && i + 1 < label.size())
            ++i;
        else if (label[i] == '&')
            continue;
        plain += label[i];
    }
    return plain;
}

// As Windows gives a static text's mnemonic to the control that follows it.
const ControlView* PromptOf(const DialogView& view, const ControlView& field)
{
    const ControlView* prompt = nullptr;
    for (const ControlView& control : view.controls) {
        // Compares addresses, not contents: a copy of a control matches nothing and gets nullptr.
        if (&control == &field)
            return prompt;
        if (control.kind == ControlView::Kind::Static)
            prompt = &control;
        else if (control.kind == ControlView::Kind::Edit || control.kind == ControlView::Kind::Button)
            prompt = nullptr;
    }
    return nullptr;
}

int DefaultButton(const DialogView& view)
{
    // The first in creation order wins if several carry the style.
    for (const ControlView& control : view.controls)
        if (control.isDefault)
            return control.id;
    return IDOK;
}

void WipeText(std::string& text)
{
    // Must precede clear(), after which size() is 0; explicit_bzero is not optimised away as a
    // plain memset may be.
    if (!text.empty())
        explicit_bzero(text.data(), text.size());
    text.clear();
}

void UiLog(const std::string& line)
{
    const char* log = std::getenv("VLM_UI_LOG");
    if (log == nullptr || log[0] == '\0')
        return;
    std::fprintf(stderr, "vlm-ui: %s\n", line.c_str());
}

}
