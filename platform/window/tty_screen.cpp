// Drawing a dialog as lines of text for the terminal host.
#include "platform/window/tty_screen.h"

#include <algorithm>
#include <vector>

#include "platform/window/code_page.h"
#include "platform/window/hosts.h"

namespace plat::win {

namespace {

std::string ControlText(const ControlView& control)
{
    switch (control.kind) {
    case ControlView::Kind::Static:
        return TerminalLines(WithoutMnemonic(control.text));
    case ControlView::Kind::Edit:
        return "[" + Shown(control, control.text) + "]";
    case ControlView::Kind::Button:
        return "<" + Printable(WithoutMnemonic(control.text)) + ">";
    default:
        return "";
    }
}

// Controls whose vertical middle falls within a row's first control share its line.
std::vector<std::vector<const ControlView*>> Rows(const DialogView& view)
{
    std::vector<const ControlView*> sorted;
    for (const ControlView& control : view.controls)
        sorted.push_back(&control);
    std::stable_sort(sorted.begin(), sorted.end(), [](const ControlView* a, const ControlView* b) {
        return a->rect.top != b->rect.top ? a->rect.top < b->rect.top : a->rect.left < b->rect.left;
    });
    std::vector<std::vector<const ControlView*>> rows;
    for (const ControlView* control : sorted) {
        int middle = (control->rect.top + control->rect.bottom) / 2;
        if (rows.empty() || middle >= rows.back().front()->rect.bottom)
            rows.emplace_back();
        rows.back().push_back(control);
    }
    for (auto& row : rows)
        std::stable_sort(row.begin(), row.end(),
                         [](const ControlView* a, const ControlView* b) { return a->rect.left < b->rect.left; });
    return rows;
}

}

// Window texts are in the Windows code page; the terminal gets them in its own character
// set, with '?' for what it cannot show.
std::string Printable(const std::string& text)
{
    std::string shown = text;
    for (char& c : shown) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
        else if (IsAnsiControl(static_cast<unsigned char>(c)))
            c = '?';
    }
    return ShowableText(shown, Charset::Ansi, Charset::Terminal);
}

std::string TerminalLines(const std::string& text)
{
    std::string lines;
    size_t start = 0;
    for (size_t end = text.find('\n');; end = text.find('\n', start)) {
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        lines += Printable(line);
        if (end == std::string::npos)
            return lines;
        lines += "\r\n  ";
        start = end + 1;
    }
}

// A password character is the application's choice, and so made printable too.
std::string Shown(const ControlView& field, const std::string& text)
{
    return Printable(field.passwordChar != 0 ? std::string(text.size(), field.passwordChar) : text);
}

std::string Render(const DialogView& view)
{
    std::string screen = "\r\n== " + Printable(view.caption) + " ==\r\n";
    for (const auto& row : Rows(view)) {
        std::string line;
        for (const ControlView* control : row) {
            std::string text = ControlText(*control);
            if (!text.empty())
                line += (line.empty() ? "" : "  ") + text;
        }
        if (!line.empty())
            screen += "  " + line + "\r\n";
    }
    return screen;
}

std::string Label(const DialogView& view, const ControlView& field)
{
    if (const ControlView* prompt = PromptOf(view, field)) {
        const std::string text = Printable(WithoutMnemonic(prompt->text));
        if (text.find_first_not_of(' ') != std::string::npos)
            return text;
    }
    return "Field " + std::to_string(field.id) + ":";
}

std::string ButtonLabel(const DialogView& view, int id)
{
    for (const ControlView& control : view.controls)
        if (control.kind == ControlView::Kind::Button && control.id == id)
            return Printable(WithoutMnemonic(control.text));
    return ButtonName(id);
}

}
