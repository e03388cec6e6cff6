// Texts between the system's Windows (ANSI) code page and the host's character sets.
//
// Everything the system keeps and shows - the security store, the profile files, WIN.INI,
// the texts of windows and dialogs - is in code page 1252, as on the Windows machines
// that share the same files. A person's terminal uses the character set of the locale
// (LC_CTYPE, usually UTF-8); machine-readable output is UTF-8. The conversions are
// iconv's; the one rule added is Windows' own for the five bytes that 1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D): they stand for the control characters of the
// same number, as Windows reads them, where iconv would refuse them.
//
// The C (POSIX) locale, whose character set is plain ASCII, is taken as UTF-8: it is what
// a machine without any locale set up runs, and its terminals are UTF-8 nearly always.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

enum class Charset {
    Ansi,       // code page 1252
    Terminal,   // the locale's character set
    Utf8,
};

enum class Conversion {
    Whole,        // all of the text was converted
    Incomplete,   // the text ends inside a character (its first bytes typed so far)
    Refused,      // not valid in the source set, or a character the target set has not
};

// Appends `text`, converted from `from` to `to`, to `out`. On Refused, `at` (when given)
// receives the offset in `text` of the character that stopped it, and `out` keeps what
// came before it.
Conversion ConvertText(const std::string& text, Charset from, Charset to, std::string& out,
                       size_t* at = nullptr);

// `text` for showing in `to`: every character that `to` cannot hold, and every byte that
// is not valid in `from`, becomes '?'. Control characters are the caller's to handle.
std::string ShowableText(const std::string& text, Charset from, Charset to);

// A byte of code page 1252 that is a control character: below 0x20, DEL, or one of the
// five undefined bytes.
bool IsAnsiControl(unsigned char byte);

// The name of the terminal's character set, as iconv knows it ("UTF-8", "ISO-8859-1").
const std::string& TerminalCharsetName();

}
