// The words of the dialog-host protocol, and the code page conversion of the host
// program: what both ends rely on, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "platform/dialog_host/code_page.h"
#include "platform/window/host_protocol.h"

namespace {

namespace proto = plat::hostproto;

TEST(HostProtocol, TextsBecomeOneWordAndBack)
{
    static const struct {
        std::string text;
        const char* word;
    } kCases[] = {
        {"", "-"},      // the empty text has a word of its own
        {"-", "%2D"},   // so a lone dash is escaped
        {"&Username:", "&Username:"},
        {"Please Wait...", "Please%20Wait..."},
        {"100%", "100%25"},
        {"C:\\SHARED", "C:\\SHARED"},
        {"a\nb\r", "a%0Ab%0D"},   // no line end inside a line
        {std::string("\x80\xFF\x00x", 4), "%80%FF%00x"},
    };
    for (const auto& row : kCases) {
        EXPECT_EQ(proto::Encode(row.text), row.word) << "expected " << row.word;
        std::string back;
        ASSERT_TRUE(proto::Decode(row.word, &back)) << row.word;
        EXPECT_EQ(back, row.text) << row.word;
    }
    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every += static_cast<char>(byte);
    std::string word = proto::Encode(every), back;
    EXPECT_EQ(word.find_first_of(" \n"), std::string::npos);
    ASSERT_TRUE(proto::Decode(word, &back));
    EXPECT_EQ(back, every);
}

TEST(HostProtocol, MalformedWordsAreRefused)
{
    static const char* const kCases[] = {
        "",      // no word at all
        "%",     // an escape without digits
        "%4",    // one digit short
        "%G0",   // not hex
        "a%2",   // cut at the end
        "--",    // a raw dash that a sender must escape
    };
    for (const char* word : kCases) {
        std::string text;
        EXPECT_FALSE(proto::Decode(word, &text)) << "\"" << word << "\" should be refused";
    }
    char small[4];
    size_t length = 0;
    EXPECT_FALSE(proto::DecodeInto("abcdef", small, sizeof small, &length)) << "longer than the buffer";
    EXPECT_EQ(proto::EncodeInto("a b", 3, small, 3), 0u) << "\"a%20b\" does not fit 3 bytes";
}

TEST(HostProtocol, NumbersAndWords)
{
    long value = 0;
    EXPECT_TRUE(proto::ParseNumber("65535", 0, 65535, &value) && value == 65535);
    EXPECT_FALSE(proto::ParseNumber("65536", 0, 65535, &value));
    EXPECT_FALSE(proto::ParseNumber("12x", 0, 100, &value));
    EXPECT_FALSE(proto::ParseNumber("", 0, 100, &value));
    EXPECT_TRUE(proto::ParseNumber("-1", -1, 1, &value) && value == -1);
    auto words = proto::Split("text 12 Please%20Wait...");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[2], "Please%20Wait...");
}

TEST(CodePage, Cp1252AndUtf8)
{
    static const struct {
        const char* what;
        std::string cp1252;
        std::string utf8;
    } kCases[] = {
        {"ASCII", "Login", "Login"},
        {"Latin-1 half", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},   // été
        {"the euro sign", "\x80", "\xE2\x82\xAC"},
        {"typographic quotes", "\x93x\x94", "\xE2\x80\x9Cx\xE2\x80\x9D"},
        {"an empty place of 1252", "\x81", "\xC2\x81"},
    };
    for (const auto& row : kCases) {
        char out[64];
        size_t length = dlghost::Cp1252ToUtf8(row.cp1252.data(), row.cp1252.size(), out, sizeof out);
        EXPECT_EQ(std::string(out, length), row.utf8) << row.what;
        EXPECT_TRUE(dlghost::Cp1252Takes(row.utf8.data(), row.utf8.size())) << row.what;
        ASSERT_TRUE(dlghost::Utf8ToCp1252(row.utf8.data(), row.utf8.size(), out, sizeof out, &length)) << row.what;
        EXPECT_EQ(std::string(out, length), row.cp1252) << row.what << ", back";
    }
    char out[16];
    size_t length = dlghost::Cp1252ToUtf8("\x80\x80", 2, out, 5);
    EXPECT_EQ(std::string(out, length), "\xE2\x82\xAC") << "cut at a whole character";
}

// What 1252 lacks is refused, never replaced: with a '?' in its place every such letter
// of a password would be the same one.
TEST(CodePage, WhatCp1252LacksIsRefused)
{
    static const struct {
        const char* what;
        std::string utf8;
    } kCases[] = {
        {"Polish l with stroke and s with acute", "pa\xC5\x82s\xC5\x9B"},   // pałsś
        {"a CJK character", "\xE4\xB8\xAD!"},
        {"a sequence cut short", "a\xE2\x82"},
        {"a stray continuation byte", "a\x80"},
        {"an emoji, four bytes", "\xF0\x9F\x94\x91"},
    };
    for (const auto& row : kCases) {
        EXPECT_FALSE(dlghost::Cp1252Takes(row.utf8.data(), row.utf8.size())) << row.what;
        char out[16];
        size_t length = 99;
        EXPECT_FALSE(dlghost::Utf8ToCp1252(row.utf8.data(), row.utf8.size(), out, sizeof out, &length)) << row.what;
        EXPECT_EQ(std::string(out, length).find('?'), std::string::npos) << row.what << ": nothing stands in";
    }
}

}
