// The host for unattended runs: what the person would do, read from a file.
//
// One cursor walks the file. A dialog that waits takes lines up to its next `press` or
// `destroy`; a message box takes the next line when it is an `answer`. When the file
// has run out, dialogs get Cancel (and are destroyed if they wait again) and boxes
// their default button. A mistake in the file, or a dialog that is not the one the
// file expected, is reported on stderr and ends the script there, so that nothing
// typed for one dialog lands in another.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/window/dialog_view.h"
#include "platform/window/hosts.h"

namespace plat::win {

namespace {

struct ScriptLine {
    int number;         // line number in the file, for messages
    std::string verb;   // type, type-file, press, destroy, answer, expect-dialog
    std::string rest;   // what follows the verb and one blank
};

// Lines without comments and blank lines; a CR before the LF is dropped.
std::vector<ScriptLine> ReadScript(const std::string& path, bool* readable)
{
    std::vector<ScriptLine> lines;
    std::ifstream file(path);
    *readable = file.good();
    std::string text;
    for (int number = 1; std::getline(file, text); ++number) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos || text[start] == '#')
            continue;
        size_t end = text.find_first_of(" \t", start);
        ScriptLine line = {number, text.substr(start, end - start), ""};
        if (end != std::string::npos)
            line.rest = text.substr(end + 1);
        lines.push_back(line);
    }
    return lines;
}

class ScriptDialogHost : public DialogHost {
public:
    explicit ScriptDialogHost(const std::string& path) : path_(path)
    {
        bool readable = false;
        lines_ = ReadScript(path, &readable);
        if (!readable)
            std::fprintf(stderr, "%s: cannot read the dialog script; dialogs are cancelled\n", path.c_str());
    }

    DialogAction NextAction(HWND dialog) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        DialogView view = DescribeDialog(dialog);
        DialogAction action;
        while (cursor_ < lines_.size()) {
            const ScriptLine& line = lines_[cursor_++];
            if (TakeLine(line, view, action))
                return action;
        }
        return OutOfScript(dialog, view);
    }

    int ShowMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        int answer = DefaultMessageBoxButton(type);
        if (cursor_ < lines_.size() && lines_[cursor_].verb == "answer") {
            const ScriptLine& line = lines_[cursor_++];
            int given = ParseButtonName(Trimmed(line.rest));
            if (IsOneOf(given, type)) {
                answer = given;
            } else {
                Complain(line, "answer \"" + line.rest + "\" is not a button of this box");
                cursor_ = lines_.size();
            }
        }
        UiLog(std::string("message box \"") + caption + "\": " + text + " -> " + ButtonName(answer));
        return answer;
    }

    void Beep(UINT) override { UiLog("beep"); }

    void DialogEnded(HWND dialog) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (dialog == cancelled_)
            cancelled_ = 0;
    }

private:
    static std::string Trimmed(const std::string& text)
    {
        size_t start = text.find_first_not_of(" \t");
        size_t end = text.find_last_not_of(" \t");
        return start == std::string::npos ? "" : text.substr(start, end - start + 1);
    }

    // Whether a box of this type has the button: each MB_DEFBUTTONn names one of them.
    static bool IsOneOf(int answer, UINT type)
    {
        for (UINT defaultButton = 0; defaultButton < 3; ++defaultButton)
            if (DefaultMessageBoxButton((type & ~MB_DEFMASK) | (defaultButton << 8)) == answer)
                return true;
        return false;
    }

    // Applies one line to the action; true when the action is complete.
    bool TakeLine(const ScriptLine& line, const DialogView& view, DialogAction& action)
    {
        if (line.verb == "type")
            return TakeType(line, action);
        if (line.verb == "type-file")
            return TakeTypeFile(line, action);
        if (line.verb == "press") {
            int button = ParseButtonName(Trimmed(line.rest));
            if (button >= 0 || Trimmed(line.rest) == "-1") {
                action.command = button;
                UiLog("dialog \"" + view.caption + "\": press " + Trimmed(line.rest));
                return true;
            }
            Complain(line, "press needs a button name or a control number");
            return Abandon(action);
        }
        if (line.verb == "destroy") {
            action.kind = DialogAction::Kind::Destroy;
            UiLog("dialog \"" + view.caption + "\": destroyed");
            return true;
        }
        if (line.verb == "expect-dialog") {
            if (Trimmed(line.rest) == view.caption)
                return false;
            Complain(line, "expected dialog \"" + Trimmed(line.rest) + "\", but \"" + view.caption + "\" waits");
            return Abandon(action);
        }
        Complain(line, line.verb == "answer" ? "answer, but no message box is open"
                                             : "unknown action \"" + line.verb + "\"");
        return Abandon(action);
    }

    bool TakeType(const ScriptLine& line, DialogAction& action)
    {
        size_t blank = line.rest.find(' ');
        std::string id = line.rest.substr(0, blank);
        int control = ParseButtonName(id);
        if (control < 0 && id != "-1") {
            Complain(line, "type needs a control number");
            return Abandon(action);
        }
        action.fields.emplace_back(control, blank == std::string::npos ? "" : line.rest.substr(blank + 1));
        return false;
    }

    // type-file ID FILE: the first line of FILE, so that a script need not hold a secret
    // such as a password. FILE is relative to the script's own directory. Like vlmadm's
    // password files it must be a plain file that only its owner (the user, or root) may
    // read or write: a secret that others can read is a secret given away.
    bool TakeTypeFile(const ScriptLine& line, DialogAction& action)
    {
        size_t blank = line.rest.find(' ');
        int control = ParseButtonName(line.rest.substr(0, blank));
        std::string file = blank == std::string::npos ? "" : Trimmed(line.rest.substr(blank + 1));
        if (control < 0 || file.empty()) {
            Complain(line, "type-file needs a control number and a file");
            return Abandon(action);
        }
        if (file[0] != '/' && path_.find('/') != std::string::npos)
            file = path_.substr(0, path_.rfind('/') + 1) + file;
        std::string text;
        std::string problem = ReadPrivateLine(file, text);
        if (!problem.empty()) {
            Complain(line, file + ": " + problem);
            return Abandon(action);
        }
        action.fields.emplace_back(control, text);
        return false;
    }

    static std::string ReadPrivateLine(const std::string& file, std::string& text)
    {
        int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return "cannot be opened";
        struct stat status;
        std::string problem;
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
            problem = "is no plain file";
        else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            problem = "may be read or written by others than its owner (chmod 600 it)";
        else if (status.st_uid != getuid() && status.st_uid != 0)
            problem = "belongs to another user";
        char buffer[256];
        ssize_t length = problem.empty() ? read(fd, buffer, sizeof buffer) : 0;
        close(fd);
        if (!problem.empty())
            return problem;
        if (length < 0)
            return "cannot be read";
        text.assign(buffer, static_cast<size_t>(length));
        const size_t end = text.find_first_of("\r\n");
        if (end == std::string::npos && length == static_cast<ssize_t>(sizeof buffer))
            problem = "has a first line too long for a field";
        text = problem.empty() ? text.substr(0, end) : std::string();
        std::fill(buffer, buffer + sizeof buffer, '\0');
        return problem;
    }

    // Ends the script: nothing more is taken from it.
    bool Abandon(DialogAction& action)
    {
        cursor_ = lines_.size();
        action = DialogAction{};
        return true;
    }

    DialogAction OutOfScript(HWND dialog, const DialogView& view)
    {
        DialogAction action;
        if (dialog == cancelled_) {
            action.kind = DialogAction::Kind::Destroy;
            UiLog("dialog \"" + view.caption + "\" ignored Cancel: destroyed");
        } else {
            cancelled_ = dialog;
            UiLog("dialog \"" + view.caption + "\": script ended, Cancel");
        }
        return action;
    }

    void Complain(const ScriptLine& line, const std::string& what)
    {
        std::fprintf(stderr, "%s:%d: %s; the rest of the script is skipped\n", path_.c_str(), line.number,
                     what.c_str());
    }

    std::mutex mutex_;
    std::string path_;
    std::vector<ScriptLine> lines_;
    size_t cursor_ = 0;
    HWND cancelled_ = 0;   // the dialog that was given Cancel after the script ended
};

}

std::unique_ptr<DialogHost> MakeScriptHost(const std::string& path)
{
    return std::make_unique<ScriptDialogHost>(path);
}

}
