// How the terminal host draws a dialog: its caption, then its controls row by row as the
// template places them (static texts as they read, edit fields in brackets, buttons in
// angle brackets), with the terminal's line ends.
#pragma once

#include <string>

#include "platform/window/dialog_view.h"

namespace plat::win {

// One line of a window's text (code page 1252) as the terminal may show it, in the
// terminal's character set: blanks for tabs and line breaks, '?' for every other control
// character, so that no text (a name from a file, a user's entry) can send the terminal an
// escape sequence, and '?' for what the terminal's character set cannot show.
std::string Printable(const std::string& text);

// Text with every line break made a terminal line end, continued with an indent, and
// its other control characters made harmless as Printable does.
std::string TerminalLines(const std::string& text);

// A field's text as the screen may show it: password characters in place of a password.
std::string Shown(const ControlView& field, const std::string& text);

// The whole dialog, starting on a new line.
std::string Render(const DialogView& view);

// The field's prompt as the terminal shows it (PromptOf), else "Field <id>:". `field` is
// one of view.controls.
std::string Label(const DialogView& view, const ControlView& field);

// A button's text without its mnemonic, or the button's name when the dialog has no such button.
std::string ButtonLabel(const DialogView& view, int id);

}
