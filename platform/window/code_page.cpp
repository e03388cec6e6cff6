// Code page 1252 and the host's character sets, through iconv.
#include "platform/window/code_page.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>

namespace plat {

namespace {

constexpr const char* kAnsiName = "CP1252";
constexpr const char* kUtf8Name = "UTF-8";
constexpr size_t kRoomPerByte = 4;   // no conversion here makes one byte more than four
constexpr size_t kRoomExtra = 16;    // for a shift state's reset at the end

// The bytes that code page 1252 does not define. Windows reads each as the control
// character of the same number; iconv refuses them.
bool IsUndefinedInAnsi(unsigned char byte)
{
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// The locale's LC_CTYPE character set, read without touching the process's own locale,
// which belongs to the program that loaded us.
std::string LocaleCharset()
{
    std::string name;
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale != static_cast<locale_t>(nullptr)) {
        name = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
    }
    if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII")
        return kUtf8Name;
    return name;
}

const char* NameOf(Charset charset)
{
    switch (charset) {
    case Charset::Ansi:
        return kAnsiName;
    case Charset::Terminal:
        return TerminalCharsetName().c_str();
    case Charset::Utf8:
        break;
    }
    return kUtf8Name;
}

bool IsUtf8(Charset charset)
{
    return charset == Charset::Utf8 || (charset == Charset::Terminal && TerminalCharsetName() == kUtf8Name);
}

class Converter {
public:
    Converter(const char* from, const char* to) : handle_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (IsOpen())
            iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool IsOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `text` onto the end of `out`. With `ansiSource`, an undefined byte of
    // code page 1252 becomes its control character (the target is UTF-8 then).
    Conversion Run(const std::string& text, std::string& out, size_t* at, bool ansiSource)
    {
        const size_t start = out.size();
        // Room for all of it at once: a password converted here leaves no copy behind in
        // memory that a growing string gave back.
        out.resize(start + text.size() * kRoomPerByte + kRoomExtra);
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        size_t used = start;
        Conversion result = Conversion::Whole;
        for (;;) {
            char* target = out.data() + used;
            size_t targetLeft = out.size() - used;
            const size_t done = iconv(handle_, &in, &inLeft, &target, &targetLeft);
            used = static_cast<size_t>(target - out.data());
            if (done != static_cast<size_t>(-1)) {
                iconv(handle_, nullptr, nullptr, &target, &targetLeft);
                used = static_cast<size_t>(target - out.data());
                break;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            const unsigned char byte = static_cast<unsigned char>(*in);
            if (errno == EILSEQ && ansiSource && IsUndefinedInAnsi(byte)) {
                if (out.size() - used < 2)
                    out.resize(out.size() + kRoomExtra);
                out[used++] = static_cast<char>(0xC0 | (byte >> 6));
                out[used++] = static_cast<char>(0x80 | (byte & 0x3F));
                ++in;
                --inLeft;
                continue;
            }
            result = errno == EINVAL ? Conversion::Incomplete : Conversion::Refused;
            if (at != nullptr)
                *at = static_cast<size_t>(in - text.data());
            break;
        }
        out.resize(used);
        return result;
    }

private:
    iconv_t handle_;
};

// Counts the characters of UTF-8 text before `offset`: the offset of the same place in the
// code page 1252 text that the UTF-8 came from.
size_t CharactersBefore(const std::string& utf8, size_t offset)
{
    size_t characters = 0;
    for (size_t index = 0; index < offset && index < utf8.size(); ++index)
        if ((static_cast<unsigned char>(utf8[index]) & 0xC0) != 0x80)
            ++characters;
    return characters;
}

// Every set here is ASCII in its first half, so ASCII text needs no converter: it passes
// also where iconv lacks one, and costs nothing.
bool IsAscii(const std::string& text)
{
    for (unsigned char byte : text)
        if (byte >= 0x80)
            return false;
    return true;
}

}

Conversion ConvertText(const std::string& text, Charset from, Charset to, std::string& out, size_t* at)
{
    if ((from == to && from == Charset::Ansi) || IsAscii(text)) {
        out += text;
        return Conversion::Whole;
    }
    if (from != Charset::Ansi) {
        Converter converter(NameOf(from), NameOf(to));
        if (!converter.IsOpen()) {
            if (at != nullptr)
                *at = 0;
            return Conversion::Refused;
        }
        return converter.Run(text, out, at, false);
    }
    // From code page 1252: to UTF-8 first, which every byte reaches.
    Converter toUtf8(kAnsiName, kUtf8Name);
    if (IsUtf8(to))
        return toUtf8.IsOpen() ? toUtf8.Run(text, out, at, true) : Conversion::Refused;
    std::string utf8;
    if (!toUtf8.IsOpen() || toUtf8.Run(text, utf8, at, true) != Conversion::Whole)
        return Conversion::Refused;
    Converter onward(kUtf8Name, NameOf(to));
    if (!onward.IsOpen())
        return Conversion::Refused;
    size_t utf8At = 0;
    const Conversion result = onward.Run(utf8, out, &utf8At, false);
    if (result != Conversion::Whole && at != nullptr)
        *at = CharactersBefore(utf8, utf8At);
    return result;
}

std::string ShowableText(const std::string& text, Charset from, Charset to)
{
    std::string shown;
    size_t start = 0;
    while (start < text.size()) {
        size_t at = 0;
        if (ConvertText(text.substr(start), from, to, shown, &at) == Conversion::Whole)
            break;
        shown += '?';
        start += at + 1;
        // The rest of a UTF-8 character that could not be shown goes with it.
        while (IsUtf8(from) && start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            ++start;
    }
    return shown;
}

bool IsAnsiControl(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F || IsUndefinedInAnsi(byte);
}

const std::string& TerminalCharsetName()
{
    static const std::string name = LocaleCharset();
    return name;
}

}
