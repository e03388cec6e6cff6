// The host for a person at a desktop: each dialog and message box is a real window,
// drawn by the program vlm-dialog-host (GTK) outside this process.
//
// The platform keeps the truth of every window; the program shows it. A dialog is
// described to the program once it has handled WM_INITDIALOG, and every later change of
// its caption, texts, styles, edit properties, places and focus is sent as it happens,
// from whichever code makes it, so the window follows a procedure that is busy and
// dispatches nothing (the installer's progress dialog while it copies). What the person
// does comes back as events: a button pressed, with the text of every edit field, or the
// window closed. While a dialog waits, the modal loop sleeps on the thread's message
// queue, which the person's events wake as posted messages do.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/window/dialog_view.h"
#include "platform/window/gui_channel.h"
#include "platform/window/host_protocol.h"
#include "platform/window/hosts.h"
#include "platform/window/window_internal.h"

namespace plat::win {

namespace {

namespace proto = plat::hostproto;
constexpr int kMapWaitMs = 3000;   // a window is on screen before its dialog works on

// Platform pixels to dialog units, as the base units make them.
int UnitsX(int pixels)
{
    return pixels * 4 / LOWORD(static_cast<DWORD>(GetDialogBaseUnits()));
}

int UnitsY(int pixels)
{
    return pixels * 8 / HIWORD(static_cast<DWORD>(GetDialogBaseUnits()));
}

const char* KindWord(ControlView::Kind kind)
{
    switch (kind) {
    case ControlView::Kind::Static:
        return "static";
    case ControlView::Kind::Edit:
        return "edit";
    case ControlView::Kind::Button:
        return "button";
    default:
        return "other";
    }
}

std::string Number(long value)
{
    return std::to_string(value);
}

std::string Number(HWND window)
{
    return Number(static_cast<long>(window.Value()));
}

// The dialog's client area in dialog units of the platform's screen.
RECT ClientUnits(HWND dialog)
{
    POINT origin = {0, 0};
    ClientToScreen(dialog, &origin);
    RECT client;
    GetClientRect(dialog, &client);
    return RECT{UnitsX(origin.x), UnitsY(origin.y), UnitsX(client.right), UnitsY(client.bottom)};
}

// Whether the dialog is centred over its owner's client area, as CenterDialog and the
// installer's CenterOverMainWindow leave it (or over the screen, without an owner): the
// host centres such a dialog on the monitor when the owner has no window there.
std::string_view PlaceOf(HWND dialog)
{
    RECT frame;
    GetWindowRect(dialog, &frame);
    POINT middle = {frame.left + (frame.right - frame.left) / 2, frame.top + (frame.bottom - frame.top) / 2};
    POINT centre = {kScreenWidth / 2, kScreenHeight / 2};
    HWND owner = GetParent(dialog);
    if (owner != 0 && IsWindow(owner)) {
        RECT client;
        GetClientRect(owner, &client);
        centre = POINT{client.right / 2, client.bottom / 2};
        ClientToScreen(owner, &centre);
    }
    bool centred = std::abs(middle.x - centre.x) <= 1 && std::abs(middle.y - centre.y) <= 1;
    return centred ? proto::kCentred : proto::kPlaced;
}

std::string ControlLine(HWND dialog, const DialogView& view, const ControlView& control)
{
    const ControlView* prompt = control.kind == ControlView::Kind::Edit ? PromptOf(view, control) : nullptr;
    return "control " + Number(dialog) + " " + Number(control.handle) + " " + Number(control.id) + " " +
           KindWord(control.kind) + " " + Number(control.style) + " " + Number(UnitsX(control.rect.left)) + " " +
           Number(UnitsY(control.rect.top)) + " " + Number(UnitsX(control.rect.right - control.rect.left)) + " " +
           Number(UnitsY(control.rect.bottom - control.rect.top)) + " " + Number(control.limit) + " " +
           Number(static_cast<unsigned char>(control.passwordChar)) + " " +
           Number(prompt != nullptr ? prompt->handle : HWND(0)) + " " + proto::Encode(control.text);
}

// The program's own name, for the windows' class and the accessibility tree.
std::string ProgramLine()
{
    return "program " + proto::Encode(program_invocation_short_name);
}

class GuiDialogHost : public DialogHost {
public:
    explicit GuiDialogHost(std::shared_ptr<HostChannel> channel) : channel_(std::move(channel))
    {
        Send(ProgramLine());
    }

    void DialogShown(HWND dialog) override
    {
        DialogView view = DescribeDialog(dialog);
        RECT client = ClientUnits(dialog);
        HWND owner = ShownAncestor(GetParent(dialog));
        Send("dialog " + Number(dialog) + " " + Number(owner) + " " + Number(client.left) + " " + Number(client.top) +
             " " + Number(client.right) + " " + Number(client.bottom) + " " + std::string(PlaceOf(dialog)) + " " +
             proto::Encode(view.caption));
        for (const ControlView& control : view.controls) {
            std::string line = ControlLine(dialog, view, control);
            Send(line);
            WipeText(line);
        }
        for (ControlView& control : view.controls)
            WipeText(control.text);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            shown_.push_back(dialog);
        }
        Send("show " + Number(dialog) + " " + Number(view.focus));
        // As on Windows, the dialog is on the screen before it goes on with its work.
        auto mapped = [dialog](const HostEvent& e) { return e.kind == HostEvent::Kind::Mapped && e.target == dialog.Value(); };
        HostEvent event;
        if (channel_->WaitFor(mapped, kMapWaitMs))
            channel_->Take(mapped, &event);
    }

    void DialogEnded(HWND dialog) override
    {
        bool wasShown = Forget(dialog);
        channel_->Drop(dialog.Value());
        if (wasShown)
            Send("end " + Number(dialog));
        std::lock_guard<std::mutex> lock(mutex_);
        if (dialog == cancelled_)
            cancelled_ = 0;
    }

    DialogAction NextAction(HWND dialog) override
    {
        auto answered = [dialog](const HostEvent& e) {
            return e.target == dialog.Value() && (e.kind == HostEvent::Kind::Press || e.kind == HostEvent::Kind::Close);
        };
        if (!WaitForPerson(dialog, answered))
            return DialogAction{DialogAction::Kind::Nothing, {}, IDCANCEL};
        if (channel_->Gone())
            return NobodyThere(dialog);
        return TakeAction(dialog);
    }

    int ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) override
    {
        int answer = DefaultMessageBoxButton(type);
        int box = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            box = ++lastBox_;
        }
        if (!Send("box " + Number(box) + " " + Number(ShownAncestor(owner)) + " " + Number(type) + " " +
                  proto::Encode(caption) + " " + proto::Encode(text)))
            return answer;
        auto isAnswer = [box](const HostEvent& e) { return e.kind == HostEvent::Kind::Answer && e.target == box; };
        while (!channel_->Gone()) {
            HostEvent event;
            if (channel_->Take(isAnswer, &event))
                return event.value;
            channel_->WaitFor(isAnswer, kMapWaitMs);
        }
        return answer;
    }

    void Beep(UINT type) override
    {
        Send("beep " + Number(type));
    }

    void WindowChanged(HWND window, WindowChange change) override
    {
        if (change == WindowChange::Destroyed) {
            WakeWaiters();
            return;
        }
        HWND dialog = IsShown(window) ? window : IsShown(GetParent(window)) ? GetParent(window)
                                                                            : 0;
        if (dialog == 0)
            return;
        std::string line = ChangeLine(dialog, window, change);
        if (!line.empty())
            Send(line);
        WipeText(line);
    }

private:
    bool Send(const std::string& line) { return channel_->Send(line); }

    bool IsShown(HWND window)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return window != 0 && std::find(shown_.begin(), shown_.end(), window) != shown_.end();
    }

    bool Forget(HWND dialog)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto at = std::find(shown_.begin(), shown_.end(), dialog);
        if (at == shown_.end())
            return false;
        shown_.erase(at);
        return true;
    }

    // The shown dialog that a window is or belongs to (a box owned by a control is
    // owned by its dialog), else 0.
    HWND ShownAncestor(HWND window)
    {
        for (int depth = 0; window != 0 && depth < 8; ++depth, window = GetParent(window))
            if (IsShown(window))
                return window;
        return 0;
    }

    std::string ChangeLine(HWND dialog, HWND window, WindowChange change)
    {
        switch (change) {
        case WindowChange::Text: {
            std::string text = TextOf(window);
            std::string line = "text " + Number(window) + " " + proto::Encode(text);
            WipeText(text);
            return line;
        }
        case WindowChange::Style:
            return "style " + Number(window) + " " + Number(GetWindowStyle(window));
        case WindowChange::Edit: {
            EditState state = {};
            if (!GetEditState(window, &state))
                return "";
            return "edit " + Number(window) + " " + Number(state.limit) + " " +
                   Number(static_cast<unsigned char>(state.passwordChar));
        }
        case WindowChange::Place:
            return "move " + Number(window) + " " + PlaceWords(dialog, window);
        case WindowChange::Focus:
            return "focus " + Number(window);
        default:
            return "";
        }
    }

    std::string PlaceWords(HWND dialog, HWND window)
    {
        if (window == dialog) {
            RECT client = ClientUnits(dialog);
            return Number(client.left) + " " + Number(client.top) + " " + Number(client.right) + " " +
                   Number(client.bottom) + " " + std::string(PlaceOf(dialog));
        }
        RECT rect;
        GetWindowRect(window, &rect);
        POINT origin = {0, 0};
        ClientToScreen(dialog, &origin);
        return Number(UnitsX(rect.left - origin.x)) + " " + Number(UnitsY(rect.top - origin.y)) + " " +
               Number(UnitsX(rect.right - rect.left)) + " " + Number(UnitsY(rect.bottom - rect.top));
    }

    // Sleeps on the thread's queue until the person answered, a message is posted, the
    // dialog is gone or the program is; false when the loop should look at its queue.
    bool WaitForPerson(HWND dialog, const std::function<bool(const HostEvent&)>& answered)
    {
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        QueueId queue = desktop.CurrentQueue();
        for (;;) {
            if (channel_->Has(answered) || channel_->Gone())
                return true;
            MSG waiting;
            if (desktop.Take(queue, 0, 0, 0, false, &waiting) || desktop.Find(dialog) == nullptr)
                return false;
            desktop.Wait(lock);
        }
    }

    // The fields typed, then the button pressed; or the window closed.
    DialogAction TakeAction(HWND dialog)
    {
        DialogAction action;
        HostEvent event;
        auto ofDialog = [dialog](const HostEvent& e) { return e.target == dialog.Value() && e.kind != HostEvent::Kind::Mapped; };
        while (channel_->Take(ofDialog, &event)) {
            if (event.kind == HostEvent::Kind::Field) {
                action.fields.emplace_back(event.value, std::move(event.text));
                continue;
            }
            if (event.kind == HostEvent::Kind::Close) {
                action.kind = DialogAction::Kind::Close;
                for (auto& field : action.fields)
                    WipeText(field.second);
                action.fields.clear();
                return action;
            }
            action.command = event.value;
            return action;
        }
        return DialogAction{DialogAction::Kind::Nothing, {}, IDCANCEL};
    }

    // The program has gone: Cancel, then destroy a dialog that ignores it, as with nobody there.
    DialogAction NobodyThere(HWND dialog)
    {
        DialogAction action;
        std::lock_guard<std::mutex> lock(mutex_);
        if (dialog == cancelled_)
            action.kind = DialogAction::Kind::Destroy;
        cancelled_ = dialog;
        return action;
    }

    static void WakeWaiters()
    {
        Desktop& desktop = Desktop::Instance();
        auto lock = desktop.Lock();
        desktop.Notify();
    }

    std::shared_ptr<HostChannel> channel_;
    std::mutex mutex_;
    std::vector<HWND> shown_;   // dialogs whose windows the program shows
    HWND cancelled_ = 0;        // given Cancel after the program went
    int lastBox_ = 0;           // number of the latest message box
};

}

std::unique_ptr<DialogHost> MakeGuiHost(std::string* problem)
{
    std::shared_ptr<HostChannel> channel = HostChannel::Start(problem);
    if (channel == nullptr)
        return nullptr;
    return std::make_unique<GuiDialogHost>(std::move(channel));
}

bool DisplayAvailable()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    return (wayland != nullptr && wayland[0] != '\0') || (x11 != nullptr && x11[0] != '\0');
}

}
