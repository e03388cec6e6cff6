// The text of one event: quoting, what is made printable and how, and the cuts.
#include <string>

#include <gtest/gtest.h>

#include "platform/log/event_text.h"

namespace {

struct TextCase {
    const char* text;   // null: no text
    size_t limit;
    const char* expected;   // the whole event text "e: k=..."
};

const TextCase kTextCases[] = {
    {"JSmith", 64, R"(e: k="JSmith")"},
    {"", 64, R"(e: k="")"},
    {nullptr, 64, "e: k=-"},
    // DOS paths read as they are, the trailing backslash before the closing quote included
    {R"(C:\MAIL\BOB\)", 260, R"(e: k="C:\MAIL\BOB\")"},
    // line breaks, the quote and every byte outside printable ASCII as \xHH
    {"a\nb", 64, R"(e: k="a\x0ab")"},
    {"a\r\n", 64, R"(e: k="a\x0d\x0a")"},
    {"say \"hi\"", 64, R"(e: k="say \x22hi\x22")"},
    {"tab\there", 64, R"(e: k="tab\x09here")"},
    {"\x7f\x80\xff", 64, R"(e: k="\x7f\x80\xff")"},
    // a backslash that an x follows would pass for an escape: it is one itself
    {R"(\x41)", 64, R"(e: k="\x5cx41")"},
    {R"(C:\X\x)", 64, R"(e: k="C:\X\x5cx")"},
    // blanks and equals signs stay inside the quotes
    {"a b=c", 64, R"(e: k="a b=c")"},
    // cut at the limit, the mark outside the quotes
    {"abcdef", 3, R"(e: k="abc"...)"},
    {"abc", 3, R"(e: k="abc")"},
    // a backslash cut off before its x is no escape any more
    {R"(ab\x)", 3, R"x(e: k="ab\"...)x"},
};

TEST(EventTextTest, TextsAreQuotedAndMadePrintable)
{
    for (size_t row = 0; row < std::size(kTextCases); ++row) {
        const TextCase& c = kTextCases[row];
        plat::EventText text("e");
        text.Text("k", c.text, c.limit);
        EXPECT_STREQ(c.expected, text.Line()) << "row " << row;
    }
}

struct WordCase {
    const char* word;
    const char* expected;
};

const WordCase kWordCases[] = {
    {"named", "e: k=named"},
    {"Comment,MailBox", "e: k=Comment,MailBox"},
    {"", "e: k=-"},
    {nullptr, "e: k=-"},
    // a word holds no blank, quote or control character: each would split or forge a pair
    {"a b", R"(e: k=a\x20b)"},
    {"a\"b", R"(e: k=a\x22b)"},
    {"a\nb", R"(e: k=a\x0ab)"},
};

TEST(EventTextTest, WordsStayOneWord)
{
    for (size_t row = 0; row < std::size(kWordCases); ++row) {
        plat::EventText text("e");
        text.Word("k", kWordCases[row].word);
        EXPECT_STREQ(kWordCases[row].expected, text.Line()) << "row " << row;
    }
}

TEST(EventTextTest, PairsFollowOneAnother)
{
    plat::EventText text("session opened");
    text.Text("user", "JSmith", 64).Number("kind", 3).Word("settled", "named").Number("session", 4294967295UL);
    EXPECT_STREQ(R"(session opened: user="JSmith" kind=3 settled=named session=4294967295)", text.Line());
}

// However much is added, the text fits its room and says that it was cut.
TEST(EventTextTest, TextThatDoesNotFitEndsInTheMark)
{
    plat::EventText text("e");
    const std::string line(200, '\n');   // each byte takes four characters
    for (int pair = 0; pair < 10; ++pair)
        text.Text("k", line.c_str(), line.size());
    const std::string result = text.Line();
    EXPECT_LT(result.size(), plat::EventText::kRoom);
    EXPECT_EQ(result.size(), text.Length());
    EXPECT_EQ("...", result.substr(result.size() - 3));
    // an escape is never cut in two
    const size_t lastEscape = result.rfind("\\x");
    EXPECT_EQ(lastEscape + 4, result.size() - 3) << result.substr(result.size() - 12);
    text.Number("n", 1);
    EXPECT_EQ(result, text.Line()) << "nothing more once the mark is there";

    // Plain bytes are cut anywhere: the room is filled to its last usable byte.
    plat::EventText plain("e");
    const std::string letters(2000, 'a');
    plain.Text("k", letters.c_str(), letters.size());
    EXPECT_EQ(plat::EventText::kRoom - 1, plain.Length());
    EXPECT_EQ("aaa...", std::string(plain.Line()).substr(plain.Length() - 6));
}

}
