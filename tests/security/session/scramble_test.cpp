// The password scrambler and ScramblePassword.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "security/session/session.h"

namespace {

std::string Scrambled(const std::string& text)
{
    char buffer[80];
    std::memset(buffer, '#', sizeof buffer);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    vlm::Scramble(buffer);
    return buffer;
}

TEST(ScrambleTest, WorkedExample)
{
    EXPECT_EQ(Scrambled("abc"), "EHEFEDEBEPEBEDEBEHEBEDEBFPEBEDEBEHEBEDEBEPEBEDEBEHEBEDEBDPMBMDMB");
}

TEST(ScrambleTest, EmptyTextStaysEmpty)
{
    EXPECT_EQ(Scrambled(""), "");
}

// Known stored forms worked out by hand from the steps: a single character repeats with S
// growing by one from the second step; 32 characters each take part once.
TEST(ScrambleTest, EveryNonEmptyTextGivesSixtyFourLettersAToP)
{
    const std::string texts[] = {"a", "Z", "\x01", "\xff", "password", std::string(32, 'x'),
                                 std::string(31, '\xfe') + "\x80", "ab c!\t"};
    for (const std::string& text : texts) {
        std::string stored = Scrambled(text);
        ASSERT_EQ(stored.size(), 64u) << "text of " << text.size() << " characters";
        for (char letter : stored)
            ASSERT_TRUE(letter >= 'A' && letter <= 'P') << "letter " << letter << " for text " << text;
    }
}

TEST(ScrambleTest, StepsFollowTheCharactersAndTheSum)
{
    // "a": S = 97; step 0: (97 + 0) ^ 97 = 0 -> AA; step 1: S = 98, (97 + 1) ^ 98 = 0 -> AA; ...
    EXPECT_EQ(Scrambled("a"), std::string(64, 'A'));
    // A character above 127 is taken as unsigned: "\xff" S = 255, (255 + 0) ^ 255 = 0; then
    // S = 0 and (255 + 1) mod 256 = 0, 0 ^ 0 = 0: every step gives AA again.
    EXPECT_EQ(Scrambled("\xff"), std::string(64, 'A'));
}

TEST(ScrambleTest, OrderOfTheCharactersCounts)
{
    std::set<std::string> forms = {Scrambled("abc"), Scrambled("acb"), Scrambled("bac"), Scrambled("cba")};
    EXPECT_EQ(forms.size(), 4u);
}

TEST(ScrambleTest, OnlyTheFirstThirtyTwoCharactersTakePartByPosition)
{
    // Beyond 32 characters only the sum counts: two texts with the same first 32 characters
    // and the same sum scramble alike.
    std::string first = std::string(32, 'm') + "ab";
    std::string second = std::string(32, 'm') + "ba";
    EXPECT_EQ(Scrambled(first), Scrambled(second));
}

TEST(ScramblePasswordTest, LimitsAndResults)
{
    struct Case {
        std::string password;
        WORD outSize;
        WORD code;
    };
    const Case cases[] = {
        {std::string(32, 'p'), 65, VLM_OK},           // the longest password, the smallest buffer
        {std::string(33, 'p'), 65, VLM_ERR_BUFFER},   // one character too many
        {"abc", 64, VLM_ERR_BUFFER},                  // one byte too few
        {"", 65, VLM_OK},
        {"abc", 0xFFFF, VLM_OK},
    };
    for (const Case& c : cases) {
        char out[80];
        std::memset(out, '#', sizeof out);
        WORD code = vlm::ScramblePassword(c.password.c_str(), out, c.outSize);
        EXPECT_EQ(code, c.code) << "password of " << c.password.size() << ", size " << c.outSize;
        if (code == VLM_OK) {
            EXPECT_EQ(std::string(out), Scrambled(c.password));
            EXPECT_EQ(out[c.password.empty() ? 1 : 65], '#') << "expected nothing behind the terminator";
        } else {
            EXPECT_EQ(out[0], '#') << "expected out untouched on 4";
        }
    }
    char out[65];
    EXPECT_EQ(vlm::ScramblePassword(nullptr, out, sizeof out), VLM_ERR_BUFFER);
    EXPECT_EQ(vlm::ScramblePassword("abc", nullptr, 65), VLM_ERR_BUFFER);
}

TEST(WipeSecretTest, LeavesZeros)
{
    char secret[16] = "hunter2";
    vlm::WipeSecret(secret, sizeof secret);
    for (char c : secret)
        EXPECT_EQ(c, '\0');
}

}
