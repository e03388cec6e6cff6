// wsprintf with Windows 3.1's rules: 16-bit numbers without l, 32-bit with it, the flags,
// widths and precisions, and the 1024-byte limit.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "platform/memory/format.h"

namespace {

// Runs wsprintf over tables of a format, an argument and the text it must give, then compares the
// buffer and, for int arguments, the returned length. The tables are split by the argument's C
// type, int, long or const char*, because a variadic call passes an argument by its static type.
// Formats with several arguments, none or an unknown type have their own tests. The last test
// gives the function a buffer longer than WSPRINTF_LIMIT to see where it stops.
struct IntCase {
    const char* format;
    int value;
    const char* expected;
};

// Precision works before width: "%6.3d" with -7 makes 007, then -007, then two blanks to reach
// six. Without l, -1 keeps only its low 16 bits, 65535 or ffff.
const IntCase kIntCases[] = {
    {"%d", 0, "0"},
    {"%d", -5, "-5"},
    {"%d", 32767, "32767"},
    // A 16-bit quantity: 32768 is -32768, 70000 is 4464.
    {"%d", 32768, "-32768"},
    {"%d", 70000, "4464"},
    {"%i", -1, "-1"},
    {"%u", -1, "65535"},
    {"%u", 70000, "4464"},
    {"%x", 255, "ff"},
    {"%X", 255, "FF"},
    {"%x", -1, "ffff"},
    {"%#x", 255, "0xff"},
    {"%#X", 255, "0XFF"},
    {"%#x", 0, "0"},   // no prefix before a zero
    {"%5d", 42, "   42"},
    {"%-5d|", 42, "42   |"},
    {"%05d", 42, "00042"},
    {"%05d", -42, "-0042"},     // zeros go after the sign
    {"%-05d|", 42, "42   |"},   // '-' wins over '0'
    {"%.3d", 7, "007"},
    {"%6.3d", -7, "  -007"},
    {"%1d", 12345, "12345"},   // a width never cuts
    {"%08X", 0xBEEF, "0000BEEF"},
    {"%hd", 70000, "4464"},
    {"%c", 'Q', "Q"},
    {"%3c", 'Q', "  Q"},
    {"[%d]", 3, "[3]"},
};

TEST(Wsprintf, SixteenBitNumbersAndCharacters)
{
    for (const IntCase& c : kIntCases) {
        char buffer[WSPRINTF_LIMIT];
        int length = wsprintf(buffer, c.format, c.value);
        EXPECT_STREQ(buffer, c.expected) << "format \"" << c.format << "\" with " << c.value;
        // The returned length leaves out the terminator: "%5d" with 42 must return 5.
        EXPECT_EQ(length, static_cast<int>(std::string(c.expected).size())) << "format " << c.format;
    }
}

struct LongCase {
    const char* format;
    long value;
    const char* expected;
};

// The lowest 32-bit value is a subtraction because a minus sign is no part of a literal, and
// 2147483648 alone does not fit a 32-bit long.
const LongCase kLongCases[] = {
    {"%ld", 70000L, "70000"},
    {"%ld", -2147483647L - 1, "-2147483648"},
    {"%lu", 4294967295L, "4294967295"},
    {"%lu", -1L, "4294967295"},   // 32 bits, not the host's 64
    {"%lx", 0xDEADBEEFL, "deadbeef"},
    {"%lX", 0x1A2BL, "1A2B"},
    {"%08lX", 0x1A2BL, "00001A2B"},
    {"%#lx", 0x10L, "0x10"},
};

TEST(Wsprintf, ThirtyTwoBitNumbersWithL)
{
    for (const LongCase& c : kLongCases) {
        char buffer[WSPRINTF_LIMIT];
        wsprintf(buffer, c.format, c.value);
        EXPECT_STREQ(buffer, c.expected) << "format \"" << c.format << "\" with " << c.value;
    }
}

struct TextCase {
    const char* format;
    const char* text;
    const char* expected;
};

// A null text prints as (null) instead of being read through. Backslashes in an argument are
// copied as they are.
const TextCase kTextCases[] = {
    {"%s", "abc", "abc"},
    {"%5s|", "abc", "  abc|"},
    {"%-5s|", "abc", "abc  |"},
    {"%.2s", "abc", "ab"},
    {"%05s", "abc", "  abc"},   // zeros pad numbers only
    {"%s", "", ""},
    {"%s", nullptr, "(null)"},
    {"A:%sB", "\\X\\", "A:\\X\\B"},
};

TEST(Wsprintf, Texts)
{
    for (const TextCase& c : kTextCases) {
        char buffer[WSPRINTF_LIMIT];
        wsprintf(buffer, c.format, c.text);
        EXPECT_STREQ(buffer, c.expected) << "format \"" << c.format << "\"";
    }
}

TEST(Wsprintf, PercentSignsAndUnknownTypes)
{
    char buffer[WSPRINTF_LIMIT];
    wsprintf(buffer, "100%%");
    EXPECT_STREQ(buffer, "100%");
    wsprintf(buffer, "%q%d", 5);   // an unknown type prints as itself and takes no argument
    EXPECT_STREQ(buffer, "q5");
    // No type letter follows this percent sign, so it prints nothing.
    wsprintf(buffer, "end%");
    EXPECT_STREQ(buffer, "end");
}

TEST(Wsprintf, SeveralArgumentsInOrder)
{
    char buffer[WSPRINTF_LIMIT];
    // Pointers and an int are mixed: a conversion that took its argument as the wrong type could
    // spoil those after it.
    wsprintf(buffer, "Couldn't Copy %s to %s; InstallCopy error %d.\r\n", "A:\\APP.EX_",
             "C:\\APP\\APP.EXE", 9);
    EXPECT_STREQ(buffer, "Couldn't Copy A:\\APP.EX_ to C:\\APP\\APP.EXE; InstallCopy error 9.\r\n");
    wsprintf(buffer, "%sVLMINST %s /%c", "F:\\APPS\\", "A:\\", 'a');
    EXPECT_STREQ(buffer, "F:\\APPS\\VLMINST A:\\ /a");
}

// Windows promises no more than 1024 bytes; nothing is written past them.
TEST(Wsprintf, OutputStopsAt1023CharactersAndATerminator)
{
    struct Case {
        const char* name;
        std::string format;
        const char* text;   // the argument of %s, or nullptr for a %d given 1
    };
    // Must outlive the table below, which keeps only its c_str() pointer.
    const std::string longText(2000, 'b');
    const Case cases[] = {
        {"long literal text", std::string(2000, 'a'), nullptr},
        {"long argument", "%s", longText.c_str()},
        {"huge width", "%99999d", nullptr},
        {"huge precision", "%.99999d", nullptr},
    };
    for (const Case& c : cases) {
        // The 16 spare bytes keep a small overrun inside the array, where the '#' fill shows it.
        char buffer[WSPRINTF_LIMIT + 16];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        // The long literal text has no conversion, so its 1 stays unread, which a variadic call
        // allows.
        int length = c.text != nullptr ? wsprintf(buffer, c.format.c_str(), c.text)
                                       : wsprintf(buffer, c.format.c_str(), 1);
        // The result is the length of the cut text, 1023, not the full length that snprintf would
        // return.
        EXPECT_EQ(length, WSPRINTF_LIMIT - 1) << c.name;
        EXPECT_EQ(buffer[WSPRINTF_LIMIT - 1], '\0') << c.name << ": expected the terminator at 1023";
        EXPECT_EQ(buffer[WSPRINTF_LIMIT], '#') << c.name << ": expected nothing past 1024 bytes";
    }
}

}
