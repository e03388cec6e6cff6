// The host for runs with nobody there.
#include <mutex>

#include "platform/window/dialog_view.h"
#include "platform/window/hosts.h"

namespace plat::win {

namespace {

class NoneDialogHost : public DialogHost {
public:
    // Cancel first; a dialog that still waits after Cancel would wait for ever, so the
    // second time it is destroyed, as a person closing it would.
    DialogAction NextAction(HWND dialog) override
    {
        DialogAction action;
        std::lock_guard<std::mutex> lock(mutex_);
        if (dialog == cancelled_) {
            action.kind = DialogAction::Kind::Destroy;
            UiLog("dialog \"" + DescribeDialog(dialog).caption + "\" ignored Cancel: destroyed");
            return action;
        }
        cancelled_ = dialog;
        UiLog("dialog \"" + DescribeDialog(dialog).caption + "\": Cancel");
        return action;
    }

    int ShowMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) override
    {
        int answer = DefaultMessageBoxButton(type);
        UiLog(std::string("message box \"") + caption + "\": " + text + " -> " + ButtonName(answer));
        return answer;
    }

    void Beep(UINT) override {}

    bool NobodyThere() const override { return true; }

    void DialogEnded(HWND dialog) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (dialog == cancelled_)
            cancelled_ = 0;
    }

private:
    std::mutex mutex_;
    HWND cancelled_ = 0;   // the dialog that was last given Cancel
};

}

std::unique_ptr<DialogHost> MakeNoneHost()
{
    return std::make_unique<NoneDialogHost>();
}

}
