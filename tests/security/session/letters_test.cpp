// EncodeLetters and DecodeLetters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "security/session/session.h"

namespace {

// Turns bytes into pairs of letters from a to p and back, checking the size limits and the exact
// text. The high half of a byte comes first: A is 0x41, so 4 gives e and 1 gives b. Encoding n
// bytes therefore needs 2n + 1 bytes of room, and decoding needs one byte for each full pair plus
// the terminator.
TEST(LettersTest, Encode)
{
    struct Case {
        std::string text;
        WORD outSize;
        WORD code;
        std::string letters;
    };
    const Case cases[] = {
        {"AZ", 5, VLM_OK, "ebfk"},
        {"AZ", 4, VLM_ERR_BUFFER, ""},   // no room for the terminator
        {"\xe9", 3, VLM_OK, "oj"},
        {"", 1, VLM_OK, ""},
        {"", 0, VLM_ERR_BUFFER, ""},
        {"\x01\xff", 5, VLM_OK, "abpp"},
    };
    for (const Case& c : cases) {
        char out[16];
        // The filler shows whether a refused call wrote to the buffer.
        std::memset(out, '#', sizeof out);
        WORD code = vlm::EncodeLetters(c.text.c_str(), out, c.outSize);
        EXPECT_EQ(code, c.code) << "text of " << c.text.size() << ", size " << c.outSize;
        if (code == VLM_OK)
            EXPECT_EQ(std::string(out), c.letters);
        else
            EXPECT_EQ(out[0], '#') << "expected out untouched on 4";
    }
}

TEST(LettersTest, Decode)
{
    struct Case {
        const char* letters;
        WORD outSize;
        WORD code;
        std::string bytes;
    };
    // For "zz" each letter is 25 past a, or 0x19. Shifted and joined by OR, 0x190 | 0x19 is 0x199,
    // cut to 0x99; adding the halves would give 0xA9 instead.
    const Case cases[] = {
        {"ebfk", 3, VLM_OK, "AZ"},
        {"ebfk", 2, VLM_ERR_BUFFER, ""},
        {"ebf", 2, VLM_OK, "A"},     // a last, unpaired letter is ignored
        {"zz", 2, VLM_OK, "\x99"},   // outside a to p the formula stands
        {"aq", 2, VLM_OK, "\x10"},
        {"", 1, VLM_OK, ""},
        {"oj", 2, VLM_OK, "\xe9"},
    };
    for (const Case& c : cases) {
        char out[16];
        std::memset(out, '#', sizeof out);
        WORD code = vlm::DecodeLetters(c.letters, out, c.outSize);
        EXPECT_EQ(code, c.code) << "letters " << c.letters << ", size " << c.outSize;
        if (code == VLM_OK)
            EXPECT_EQ(std::string(out), c.bytes) << "letters " << c.letters;
        else
            EXPECT_EQ(out[0], '#') << "expected out untouched on 4";
    }
}

TEST(LettersTest, EveryByteComesBack)
{
    char text[256];
    // Starts at 1 because a zero byte would end the text.
    for (int byte = 1; byte < 256; ++byte)
        text[byte - 1] = static_cast<char>(byte);
    text[255] = '\0';
    // 255 bytes become 510 letters and a terminator, 511 in all.
    char letters[520];
    ASSERT_EQ(vlm::EncodeLetters(text, letters, sizeof letters), VLM_OK);
    char back[260];
    ASSERT_EQ(vlm::DecodeLetters(letters, back, sizeof back), VLM_OK);
    EXPECT_STREQ(back, text);
}

}
