// Texts at vlmadm's two edges. The store, WIN.INI and the profile files keep their texts
// in the Windows code page 1252, as on the Windows machines that share them, and the
// library takes and gives them so. A person types and reads in the terminal's character
// set (the locale's, usually UTF-8); --json is UTF-8. Inside vlmadm a text is as typed
// (std::string) or as the library keeps it (AnsiText), and the type says which.
#pragma once

#include <cstddef>
#include <string>

namespace vlmadm {

// A text in the code page of the store, as the library gives it.
struct AnsiText {
    std::string bytes;
};

// The text of a field of the library's records, up to its terminator or the field's end.
AnsiText StoreText(const char* field, size_t size);

// A text of the store as the terminal shows it: in its character set ('?' for what that
// cannot show), each line break a new line (continued with `indent`), every other control
// character a '?', so that no text of the store can send the terminal an escape sequence.
std::string Shown(const AnsiText& text, const std::string& indent = "");

// A text as typed (an argument, a file name), as a message shows it: every control
// character written out as \xNN (C0, DEL, and C1, which a terminal takes for the start of
// an escape sequence too), so that no argument can send the terminal one.
std::string Printable(const std::string& typed);

// A text as typed, in the store's code page; false, with `problem` saying which character
// stands in the way, when the text is not valid in the terminal's character set or holds a
// character that the code page has not.
bool ToAnsi(const std::string& typed, std::string& ansi, std::string& problem);

// The same for a password: the message names no character of it, and nothing of it is
// left in `ansi` on failure.
bool SecretToAnsi(const std::string& typed, std::string& ansi, std::string& problem);

// Text for --json: UTF-8, from the code page of the store or from the terminal's set.
std::string Utf8Of(const AnsiText& text);
std::string Utf8Of(const std::string& typed);

}
