// The Windows version: 3.10, or 3.00 when the environment or WIN.INI says so.
#include "dos_fixture.h"

namespace {

// Checks GetVersion against two sources, the variable VLM_WINVER and the Version line of WIN.INI,
// with the variable winning when both are set.
class VersionTest : public DosFixture {};

TEST_F(VersionTest, EnvironmentDecides)
{
    const struct {
        const char* value;
        // The major version is in the low byte and the minor in the next: 0x0A03 is 3 and 0x0A,
        // that is 3.10.
        DWORD expected;
    } cases[] = {
        {nullptr, 0x0A03},
        {"3.0", 0x0003},
        {"3.00", 0x0003},
        {"3.1", 0x0A03},
        {"3.10", 0x0A03},
        {"junk", 0x0A03},
    };
    for (const auto& c : cases) {
        if (c.value)
            setenv("VLM_WINVER", c.value, 1);
        else
            unsetenv("VLM_WINVER");
        // Asked again for each row in one process, so an answer kept from the first call would
        // fail the 3.0 rows.
        DWORD got = GetVersion();
        EXPECT_EQ(got, c.expected) << "VLM_WINVER=" << (c.value ? c.value : "(unset)") << ": expected 0x"
                                   << std::hex << c.expected << ", got 0x" << got;
    }
}

TEST_F(VersionTest, WinIniDecidesWhenTheEnvironmentIsSilent)
{
    const struct {
        const char* content;
        // In the row with two [Platform] sections where only the second has Version=3.0, the first
        // still counts, so the default 0x0A03 stands.
        DWORD expected;
    } cases[] = {
        {"[Platform]\r\nVersion=3.0\r\n", 0x0003},
        {"[windows]\r\nload=\r\n[ platform ]\r\n  version = 3.00 \r\n", 0x0003},   // blanks, case
        {"[Platform]\nVersion=3.1\n", 0x0A03},
        {"[Platform]\rVersion=3.0\r", 0x0003},                        // CR only
        {"[Other]\nVersion=3.0\n", 0x0A03},                           // wrong section
        {"[Platform]\nOther=1\n[Platform]\nVersion=3.0\n", 0x0A03},   // the first only
        {"[Platform]\nVersion=3.0\n[Platform]\nVersion=3.1\n", 0x0003},
        {"", 0x0A03},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        WriteHostFile(DriveC() + "/WINDOWS/WIN.INI", cases[i].content);
        DWORD got = GetVersion();
        EXPECT_EQ(got, cases[i].expected) << "case " << i << ": expected 0x" << std::hex << cases[i].expected
                                          << ", got 0x" << got;
    }
    setenv("VLM_WINVER", "3.1", 1);
    // The file alone would give 0x0003, so 0x0A03 can only come from the variable.
    WriteHostFile(DriveC() + "/WINDOWS/WIN.INI", "[Platform]\nVersion=3.0\n");
    EXPECT_EQ(GetVersion(), 0x0A03u) << "the environment comes first";
}

}
