// The host for a person at the controlling terminal.
//
// A dialog is drawn as lines of text: its caption, then its controls row by row (static
// texts as they read, edit fields in brackets, buttons in angle brackets). While it
// waits, the person types into the field that has the focus on a prompt line below, as
// at any line prompt: Enter ends a field and moves to the next one, and in the last field
// presses the default button; Tab moves to the next field too, Escape (or the end of
// input) presses Cancel. The terminal is in raw mode without echo while a key is read,
// so what is typed into a password field never reaches the screen: the host draws one
// password character for each character typed. Characters arrive in the terminal's
// character set and go into the fields in the Windows code page, as everything the
// dialogs hold is kept.
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/window/code_page.h"
#include "platform/window/dialog_view.h"
#include "platform/window/hosts.h"
#include "platform/window/terminal.h"
#include "platform/window/tty_screen.h"

namespace plat::win {

namespace {

constexpr int kEscape = 0x1B;
constexpr int kEndOfTransmission = 0x04;   // Ctrl-D
constexpr int kKillLine = 0x15;            // Ctrl-U
constexpr int kEscapeSequenceWait = 30;    // ms in which the rest of a sequence arrives
constexpr size_t kFieldCapacity = 1023;    // what a window text holds

// What a message box offers: its buttons and the key of each.
struct BoxKey {
    int button;
    char key;
};

std::vector<BoxKey> BoxKeys(UINT type)
{
    static const BoxKey kKeys[] = {{IDOK, 'o'}, {IDCANCEL, 'c'}, {IDABORT, 'a'}, {IDRETRY, 'r'}, {IDIGNORE, 'i'}, {IDYES, 'y'}, {IDNO, 'n'}};
    std::vector<BoxKey> keys;
    for (UINT index = 0; index < 3; ++index) {
        int button = DefaultMessageBoxButton((type & ~MB_DEFMASK) | (index << 8));
        bool seen = std::any_of(keys.begin(), keys.end(), [&](const BoxKey& k) { return k.button == button; });
        for (const BoxKey& key : kKeys)
            if (key.button == button && !seen)
                keys.push_back(key);
    }
    return keys;
}

// The fields of a waiting dialog as the person edits them.
struct Editor {
    const DialogView& view;
    std::vector<const ControlView*> fields;   // the edit controls, in creation (tab) order
    std::vector<std::string> texts;           // their texts as typed so far, code page 1252
    size_t current = 0;                       // the field being typed into
    std::string pending;                      // the first bytes of a character being typed

    explicit Editor(const DialogView& dialogView) : view(dialogView)
    {
        for (const ControlView& control : view.controls) {
            if (control.kind != ControlView::Kind::Edit)
                continue;
            if (control.handle == view.focus)
                current = fields.size();
            fields.push_back(&control);
            texts.push_back(control.text);
        }
    }

    std::string Prompt() const
    {
        if (fields.empty())
            return "";
        return "\r\x1b[K" + Label(view, *fields[current]) + " " + Shown(*fields[current], texts[current]);
    }

    bool InLastField() const { return current + 1 >= fields.size(); }

    // Goes on to the next field (after the last, the first) on a line of its own.
    std::string NextField()
    {
        pending.clear();
        if (fields.size() < 2)
            return "";
        current = (current + 1) % fields.size();
        return "\r\n" + Prompt();
    }

    size_t Limit() const
    {
        int limit = fields[current]->limit;
        return limit > 0 && static_cast<size_t>(limit) < kFieldCapacity ? static_cast<size_t>(limit) : kFieldCapacity;
    }

    // Echoes what the screen should show for a key typed into the current field.
    std::string Type(int key)
    {
        if (fields.empty())
            return "";
        std::string& text = texts[current];
        if (key == 0x7F || key == 0x08) {
            if (!pending.empty() || text.empty()) {
                pending.clear();
                return "";
            }
            text.pop_back();
            return "\b \b";
        }
        if (key == kKillLine) {
            // One backspace a character: a long prompt may have wrapped, so the line is not
            // drawn again from its start.
            std::string erase;
            for (size_t shown = 0; shown < text.size(); ++shown)
                erase += "\b \b";
            text.clear();
            pending.clear();
            return erase;
        }
        if (key < 0x20)
            return "";
        pending += static_cast<char>(key);
        std::string character;
        const Conversion conversion = ConvertText(pending, Charset::Terminal, Charset::Ansi, character);
        if (conversion == Conversion::Incomplete)
            return "";
        pending.clear();
        // A character that the code page has not cannot be kept: the bell, as for a full field.
        if (conversion == Conversion::Refused || character.size() != 1 ||
            IsAnsiControl(static_cast<unsigned char>(character[0])) || text.size() >= Limit())
            return "\a";
        text += character;
        char password = fields[current]->passwordChar;
        return Printable(password != 0 ? std::string(1, password) : character);
    }

    DialogAction Press(int button) const
    {
        DialogAction action;
        action.command = button;
        for (size_t i = 0; i < fields.size(); ++i)
            action.fields.emplace_back(fields[i]->id, texts[i]);
        return action;
    }
};

class TtyDialogHost : public DialogHost {
public:
    DialogAction NextAction(HWND dialog) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        DialogView view = DescribeDialog(dialog);
        Terminal terminal;
        if (!terminal.IsOpen() || endOfInput_)
            return NobodyThere(dialog);
        Terminal::RawMode raw(terminal);
        if (drawn_ != dialog)
            terminal.Write(Render(view));
        drawn_ = 0;
        return Edit(terminal, view, dialog);
    }

    int ShowMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        drawn_ = 0;
        int answer = DefaultMessageBoxButton(type);
        Terminal terminal;
        if (!terminal.IsOpen() || endOfInput_)
            return answer;
        Terminal::RawMode raw(terminal);
        std::vector<BoxKey> keys = BoxKeys(type);
        std::string choices;
        for (const BoxKey& key : keys)
            choices += "[" + ButtonName(key.button) + "] " + key.key + "   ";
        terminal.Write("\r\n== " + Printable(caption) + " ==\r\n  " + TerminalLines(text) + "\r\n  " +
                       choices + "(Enter: " + ButtonName(answer) + ")\r\n");
        answer = ReadBoxAnswer(terminal, keys, answer);
        terminal.Write("  -> " + ButtonName(answer) + "\r\n");
        return answer;
    }

    void Beep(UINT) override
    {
        Terminal terminal;
        terminal.Write("\a");
    }

    void DialogShown(HWND dialog) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Terminal terminal;
        terminal.Write(Render(DescribeDialog(dialog)));
        drawn_ = dialog;
    }

    void DialogEnded(HWND dialog) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (dialog == cancelled_)
            cancelled_ = 0;
        if (dialog == drawn_)
            drawn_ = 0;
    }

    bool UsesTerminal() const override { return true; }

private:
    DialogAction Edit(Terminal& terminal, const DialogView& view, HWND dialog)
    {
        Editor editor(view);
        int button = DefaultButton(view);
        std::string keys = "  Enter: " + ButtonLabel(view, button) + "   Esc: Cancel";
        if (editor.fields.size() > 1)
            keys = "  Enter: next field, " + ButtonLabel(view, button) + " after the last   Tab: next field   Esc: Cancel";
        terminal.Write(keys + "\r\n" + editor.Prompt());
        for (;;) {
            int key = terminal.ReadByte();
            if (key < 0 || key == kEndOfTransmission) {
                endOfInput_ = true;
                terminal.Write("\r\n");
                return NobodyThere(dialog);
            }
            if ((key == '\r' || key == '\n') && !editor.InLastField()) {
                terminal.Write(editor.NextField());
            } else if (key == '\r' || key == '\n') {
                terminal.Write("\r\n");
                return editor.Press(button);
            } else if (key == kEscape && !SkipEscapeSequence(terminal)) {
                terminal.Write("\r\n");
                return editor.Press(IDCANCEL);
            } else if (key == '\t') {
                terminal.Write(editor.NextField());
            } else if (key != kEscape) {
                terminal.Write(editor.Type(key));
            }
        }
    }

    // After ESC: true when a cursor key's sequence followed (and was read), false for a lone Escape.
    static bool SkipEscapeSequence(Terminal& terminal)
    {
        if (!terminal.MoreWithin(kEscapeSequenceWait))
            return false;
        int next = terminal.ReadByte();
        if (next != '[' && next != 'O')
            return true;
        for (int byte = terminal.ReadByte(); byte >= 0; byte = terminal.ReadByte())
            if (byte >= 0x40 && byte <= 0x7E)
                break;
        return true;
    }

    int ReadBoxAnswer(Terminal& terminal, const std::vector<BoxKey>& keys, int defaultButton)
    {
        for (;;) {
            int key = terminal.ReadByte();
            if (key < 0 || key == kEndOfTransmission) {
                endOfInput_ = true;
                return defaultButton;
            }
            if (key == '\r' || key == '\n')
                return defaultButton;
            if (key == kEscape && !SkipEscapeSequence(terminal)) {
                // Escape answers Cancel where there is one; a box with only OK takes it as OK.
                for (const BoxKey& offered : keys)
                    if (offered.button == IDCANCEL)
                        return IDCANCEL;
                if (keys.size() == 1)
                    return keys.front().button;
            }
            for (const BoxKey& offered : keys)
                if (key == offered.key || key == offered.key - 'a' + 'A')
                    return offered.button;
        }
    }

    // No terminal, or its input has ended: Cancel, then destroy a dialog that ignores it.
    DialogAction NobodyThere(HWND dialog)
    {
        DialogAction action;
        if (dialog == cancelled_)
            action.kind = DialogAction::Kind::Destroy;
        cancelled_ = dialog;
        return action;
    }

    std::mutex mutex_;
    HWND drawn_ = 0;            // the dialog drawn last, when nothing was written since
    HWND cancelled_ = 0;        // the dialog given Cancel for want of a person
    bool endOfInput_ = false;   // the terminal's input has ended
};

}

std::unique_ptr<DialogHost> MakeTtyHost()
{
    return std::make_unique<TtyDialogHost>();
}

}
