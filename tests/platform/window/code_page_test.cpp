// Texts between code page 1252 and UTF-8. The expected bytes are those of the published
// table of the code page and of UTF-8, written out by hand.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/window/code_page.h"

namespace {

using plat::Charset;
using plat::Conversion;

// Makes the bytes of a failed comparison readable, as the texts hold bytes that a terminal may not
// show: "\xFC\xDF" becomes "FC DF ".
std::string Hex(const std::string& text)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    // The bytes are taken as unsigned, because a plain char may be negative from 0x80 up, and the
    // shift would then give an index before the table.
    for (unsigned char byte : text) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
        hex += ' ';
    }
    return hex;
}

TEST(CodePageTest, ConvertsBetweenUtf8AndTheWindowsCodePage)
{
    // Each row gives the text, the direction and the expected stop. A character that ends too
    // early is Incomplete, as more input could finish it; one without a counterpart or a byte that
    // cannot occur in UTF-8 is Refused. Either way the part before it is kept: "ab\xE2\x82" gives
    // "ab" and stops at 2, the offset of the unfinished character. Some literals are split because
    // a "b" right after \xFF would be read as another hex digit.
    const struct {
        const char* what;
        std::string text;
        Charset from;
        Charset to;
        Conversion result;
        std::string out;   // what was converted, up to the stop
        size_t at;         // where it stopped, for Incomplete and Refused
    } rows[] = {
        {"ASCII", "Jo Smith", Charset::Utf8, Charset::Ansi, Conversion::Whole, "Jo Smith", 0},
        {"letters of Latin-1", "Gr\xC3\xBC\xC3\x9F", Charset::Utf8, Charset::Ansi, Conversion::Whole, "Gr\xFC\xDF", 0},
        {"the euro sign, 0x80", "\xE2\x82\xAC", Charset::Utf8, Charset::Ansi, Conversion::Whole, "\x80", 0},
        {"S with caron, 0x8A", "\xC5\xA0", Charset::Utf8, Charset::Ansi, Conversion::Whole, "\x8A", 0},
        {"L with stroke is not in the code page", "a\xC5\x81", Charset::Utf8, Charset::Ansi, Conversion::Refused, "a", 1},
        {"a character cut short", "ab\xE2\x82", Charset::Utf8, Charset::Ansi, Conversion::Incomplete, "ab", 2},
        {"a byte that is no UTF-8", "a\xFF"
                                    "b",
         Charset::Utf8, Charset::Ansi, Conversion::Refused, "a", 1},
        {"back to UTF-8", "Gr\xFC\xDF \x80", Charset::Ansi, Charset::Utf8, Conversion::Whole,
         "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC", 0},
        // Windows reads the five undefined bytes as the control characters of their number.
        {"undefined bytes", "\x81\x8D\x8F\x90\x9D", Charset::Ansi, Charset::Utf8, Conversion::Whole,
         "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", 0},
        {"a NUL goes through", std::string("a\0b", 3), Charset::Ansi, Charset::Utf8, Conversion::Whole,
         std::string("a\0b", 3), 0},
        {"nothing", "", Charset::Utf8, Charset::Ansi, Conversion::Whole, "", 0},
    };
    for (const auto& row : rows) {
        std::string out;
        size_t at = 0;
        const Conversion result = plat::ConvertText(row.text, row.from, row.to, out, &at);
        EXPECT_EQ(result, row.result) << row.what;
        EXPECT_EQ(out, row.out) << row.what << ": expected " << Hex(row.out) << ", got " << Hex(out);
        // The position is compared only for a conversion that stopped, so the 0 in the other rows
        // carries no expectation.
        if (row.result != Conversion::Whole) {
            EXPECT_EQ(at, row.at) << row.what;
        }
    }
}

// Every byte of the code page goes to UTF-8 and, but for the five undefined ones that
// iconv does not take back, returns unchanged.
TEST(CodePageTest, EveryDefinedByteMakesTheRoundTrip)
{
    // Starts at 1, since the zero byte has its own row in the table above.
    for (int value = 1; value < 256; ++value) {
        const std::string byte(1, static_cast<char>(value));
        std::string utf8;
        // This direction must succeed for all the bytes, the undefined ones included; without the
        // UTF-8 text there would be nothing to convert back.
        ASSERT_EQ(plat::ConvertText(byte, Charset::Ansi, Charset::Utf8, utf8), Conversion::Whole) << value;
        std::string back;
        const Conversion result = plat::ConvertText(utf8, Charset::Utf8, Charset::Ansi, back);
        const bool undefined = value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
        // The undefined bytes are expected to be refused, not skipped, so a change in how they are
        // converted back shows up here.
        EXPECT_EQ(result, undefined ? Conversion::Refused : Conversion::Whole) << "byte " << value;
        if (!undefined) {
            EXPECT_EQ(back, byte) << "byte " << value << " came back as " << Hex(back);
        }
    }
}

// ShowableText returns a text in every case, with "?" for what ConvertText would stop at. The
// marks do not follow the number of bytes: L with stroke takes two bytes but gives one mark, the
// two stray bytes FF and FE give one each, and the two bytes of a character cut short at the end
// give one together.
TEST(CodePageTest, ShowableTextMarksWhatCannotBeShown)
{
    const struct {
        const char* what;
        std::string text;
        Charset from;
        Charset to;
        std::string shown;
    } rows[] = {
        {"a character the code page has not", "a\xC5\x81"
                                              "b",
         Charset::Utf8, Charset::Ansi, "a?b"},
        {"bytes that are no UTF-8", "a\xFF\xFE"
                                    "b",
         Charset::Utf8, Charset::Ansi, "a??b"},
        {"a character cut short at the end", "a\xE2\x82", Charset::Utf8, Charset::Ansi, "a?"},
        {"code page text is always shown in UTF-8", "\x80\x81", Charset::Ansi, Charset::Utf8, "\xE2\x82\xAC\xC2\x81"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(plat::ShowableText(row.text, row.from, row.to), row.shown) << row.what;
}

// Goes through all 256 bytes, so a byte wrongly taken for a control character fails as surely as
// one that is missed.
TEST(CodePageTest, ControlCharactersOfTheCodePage)
{
    for (int value = 0; value < 256; ++value) {
        // The range from 0x80 up cannot be treated as a block, as it is in Latin-1: 0x80 is the
        // euro sign here, and only the five undefined bytes count as controls.
        const bool control = value < 0x20 || value == 0x7F || value == 0x81 || value == 0x8D || value == 0x8F ||
                             value == 0x90 || value == 0x9D;
        EXPECT_EQ(plat::IsAnsiControl(static_cast<unsigned char>(value)), control) << "byte " << value;
    }
}

}
