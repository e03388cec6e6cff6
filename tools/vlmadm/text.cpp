#include "tools/vlmadm/text.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "platform/window/code_page.h"

namespace vlmadm {

namespace {

// The character that starts at `at` in text of the terminal's set, as typed.
std::string CharacterAt(const std::string& typed, size_t at)
{
    // In UTF-8, bytes of the form 10xxxxxx continue a character: for the euro sign, E2 82 AC, end
    // moves from at + 1 to at + 3. In other sets one byte is taken.
    size_t end = at + 1;
    if (plat::TerminalCharsetName() == "UTF-8") {
        while (end < typed.size() && (static_cast<unsigned char>(typed[end]) & 0xC0) == 0x80)
            ++end;
    }
    return typed.substr(at, end - at);
}

}

std::string Printable(const std::string& typed)
{
    const bool utf8 = plat::TerminalCharsetName() == "UTF-8";
    std::string shown;
    shown.reserve(typed.size());
    auto escape = [&shown](unsigned char byte) {
        char text[8];
        std::snprintf(text, sizeof text, "\\x%02X", byte);
        shown += text;
    };
    for (size_t at = 0; at < typed.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(typed[at]);
        const unsigned char next = at + 1 < typed.size() ? static_cast<unsigned char>(typed[at + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F) {
            escape(byte);
        } else if (utf8 && byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            escape(byte);   // C1 in UTF-8: U+0080 to U+009F
            escape(next);
            ++at;
        } else if (!utf8 && byte >= 0x80 && byte <= 0x9F) {
            escape(byte);   // C1 in a set of single bytes
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

AnsiText StoreText(const char* field, size_t size)
{
    return {std::string(field, strnlen(field, size))};
}

std::string Shown(const AnsiText& text, const std::string& indent)
{
    std::string safe;
    std::string shown;
    // Converts the run gathered so far. Line breaks and indent are added to shown directly, after
    // a flush, so they keep their place and skip the conversion.
    const auto flush = [&] {
        shown += plat::ShowableText(safe, plat::Charset::Ansi, plat::Charset::Terminal);
        safe.clear();
    };
    for (size_t index = 0; index < text.bytes.size(); ++index) {
        const unsigned char byte = static_cast<unsigned char>(text.bytes[index]);
        // CR LF counts as one break, so "A\r\nB" with a two-space indent gives "A", a new line,
        // then "  B". A CR without LF goes to the control test below, and a tab becomes a space.
        if (byte == '\n' || (byte == '\r' && index + 1 < text.bytes.size() && text.bytes[index + 1] == '\n')) {
            if (byte == '\r')
                ++index;
            flush();
            shown += "\n" + indent;
        } else {
            safe += byte == '\t' ? ' ' : plat::IsAnsiControl(byte) ? '?'
                                                                   : static_cast<char>(byte);
        }
    }
    flush();
    return shown;
}

bool ToAnsi(const std::string& typed, std::string& ansi, std::string& problem)
{
    ansi.clear();
    size_t at = 0;
    switch (plat::ConvertText(typed, plat::Charset::Terminal, plat::Charset::Ansi, ansi, &at)) {
    case plat::Conversion::Whole:
        return true;
    case plat::Conversion::Incomplete:
        problem = "it ends in the middle of a character (is the terminal's character set, " +
                  plat::TerminalCharsetName() + ", the one it was written in?)";
        break;
    case plat::Conversion::Refused: {
        std::string none;
        const std::string character = CharacterAt(typed, at);
        // Trying the character alone in UTF-8 tells bytes invalid in the terminal's set from a
        // valid character that only the code page lacks.
        if (plat::ConvertText(character, plat::Charset::Terminal, plat::Charset::Utf8, none) != plat::Conversion::Whole)
            problem = "it is not valid in the terminal's character set, " + plat::TerminalCharsetName();
        else
            problem = "\"" + character + "\" is not a character of the Windows code page 1252, in which the store "
                                         "keeps its texts";
        break;
    }
    }
    ansi.clear();
    return false;
}

bool SecretToAnsi(const std::string& typed, std::string& ansi, std::string& problem)
{
    ansi.clear();
    if (plat::ConvertText(typed, plat::Charset::Terminal, plat::Charset::Ansi, ansi) == plat::Conversion::Whole)
        return true;
    // The failed conversion may have left the password's first characters here; clear() alone
    // would only reset the length.
    explicit_bzero(ansi.data(), ansi.size());
    ansi.clear();
    problem = "the password holds a character that the Windows code page 1252 has not, or one that is not valid "
              "in the terminal's character set, " +
              plat::TerminalCharsetName();
    return false;
}

std::string Utf8Of(const AnsiText& text)
{
    return plat::ShowableText(text.bytes, plat::Charset::Ansi, plat::Charset::Utf8);
}

std::string Utf8Of(const std::string& typed)
{
    return plat::ShowableText(typed, plat::Charset::Terminal, plat::Charset::Utf8);
}

}
