// The numeric identifier rule of "Uid" and "Gid".
#include <gtest/gtest.h>

#include "security/store/store.h"

namespace {

TEST(IdentifierTest, BaseFollowsTheText)
{
    struct Case {
        const char* text;
        DWORD value;
    };
    const Case cases[] = {
        {"", 0xFFFFFFFF},   // empty: no identifier
        {"0x1F4", 500},
        {"0X1f4", 500},
        {"500", 500},
        {"0777", 511},        // a leading 0 is octal
        {"089", 0},           // octal stops at 8
        {"-1", 0xFFFFFFFF},   // minus negates in 32 bits
        {"-0x10", 0xFFFFFFF0},
        {"+42", 42},
        {" \t 42", 42},   // leading white space is skipped
        {"12abc", 12},    // reading stops at the first non-digit
        {"abc", 0},       // no digits
        {"0x", 0},        // "0" and then an x
        {"0xG", 0},
        {"4294967295", 0xFFFFFFFF},   // the largest
        {"4294967296", 0xFFFFFFFF},   // too large for 32 bits
        {"0x100000000", 0xFFFFFFFF},
        {"99999999999999999999999", 0xFFFFFFFF},
        {"0", 0},
    };
    for (const Case& c : cases) {
        DWORD got = vlm::ParseIdentifier(c.text);
        EXPECT_EQ(got, c.value) << "text \"" << c.text << "\": expected " << c.value << ", got " << got;
    }
    EXPECT_EQ(vlm::ParseIdentifier(nullptr), 0xFFFFFFFFu);
}

}
