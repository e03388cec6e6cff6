// A replacement: what it refuses to replace, and what the replaced file keeps.
#include <algorithm>

#include "platform/dos/replacement.h"
#include "tests/platform/dos/dos_fixture.h"

namespace {

// Checks that replacing a file is all or nothing: Begin either refuses the destination or offers a
// handle for the new content, and the old file stays readable until Commit puts the new content in
// its place. A replacement that is dropped or abandoned leaves the directory as it was. The
// fixture works in C:\APP and lists that directory's names, so that a leftover working file shows
// up as an extra entry.
class ReplacementTest : public DosFixture {
protected:
    void SetUp() override
    {
        DosFixture::SetUp();
        std::filesystem::create_directory(DriveC() + "/APP");
    }
    std::string App(const std::string& name) const { return DriveC() + "/APP/" + name; }
    // The names in C:\APP.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(DriveC() + "/APP"))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted before they are compared
        // with a literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
    static void Write(HFILE file, const std::string& text)
    {
        // A failed ASSERT returns from this helper only, so the calling test still goes on.
        ASSERT_EQ(text.size(), _lwrite(file, text.data(), static_cast<UINT>(text.size())));
    }
};

TEST_F(ReplacementTest, WhatDosWouldNotOverwriteIsRefusedAndLeftAlone)
{
    WriteHostFile(App("LOCKED.TXT"), "read-only");
    // The refusal has to come from the missing write bits, as the host would let root open the
    // file for writing anyway.
    chmod(App("LOCKED.TXT").c_str(), 0444);
    std::filesystem::create_directory(App("SUB"));
    std::filesystem::create_symlink(App("LOCKED.TXT"), App("LINK.TXT"));
    struct Case {
        const char* destination;
        unsigned error;
    };
    const Case cases[] = {
        {"C:\\APP\\LOCKED.TXT", DOSERR_ACCESS_DENIED},     // read-only, whoever writes
        {"C:\\APP\\SUB", DOSERR_ACCESS_DENIED},            // a directory
        {"C:\\APP\\LINK.TXT", DOSERR_ACCESS_DENIED},       // a link is never written through
        {"C:\\", DOSERR_ACCESS_DENIED},                    // a drive's root
        {"C:\\NOWHERE\\NEW.TXT", DOSERR_PATH_NOT_FOUND},   // no such directory
    };
    for (const Case& c : cases) {
        plat::Replacement replacement;
        EXPECT_EQ(c.error, replacement.Begin(c.destination)) << c.destination;
        EXPECT_EQ(HFILE_ERROR, replacement.File()) << c.destination;
    }
    EXPECT_EQ("read-only", ReadHostFile(App("LOCKED.TXT")));
    EXPECT_EQ((std::vector<std::string>{"LINK.TXT", "LOCKED.TXT", "SUB"}), Names()) << "nothing left beside them";
}

TEST_F(ReplacementTest, TheReplacedFileKeepsItsModeAndAttributesAndTakesTheExecuteBitsGiven)
{
    WriteHostFile(App("OLD.EXE"), "old");
    chmod(App("OLD.EXE").c_str(), 0640);
    const bool xattrs = HasUserXattrs();
    if (xattrs) {
        ASSERT_EQ(0u, _dos_setfileattr("C:\\APP\\OLD.EXE", _A_HIDDEN));
    }
    WriteHostFile(DriveC() + "/TOOL", "#!/bin/sh\n");
    // Of 0755 only the execute bits, 0111, are expected to carry over: 0640 | 0111 is 0751, so
    // others gain execute but not the tool's read bit.
    chmod((DriveC() + "/TOOL").c_str(), 0755);
    OFSTRUCT info{};
    HFILE tool = OpenFile("C:\\TOOL", &info, OF_READ);
    ASSERT_NE(HFILE_ERROR, tool);

    plat::Replacement replacement;
    // Spelt in lower case to name OLD.EXE; the final listing shows that the entry keeps its old
    // spelling.
    ASSERT_EQ(0u, replacement.Begin("c:\\app\\old.exe"));
    EXPECT_FALSE(replacement.Replaces(tool));
    Write(replacement.File(), "new content");
    EXPECT_EQ("old", ReadHostFile(App("OLD.EXE"))) << "the old file stays until the new one is whole";
    // The tool's handle must still be open here, as Commit takes the execute bits from it.
    ASSERT_EQ(0u, replacement.Commit(tool));
    _lclose(tool);
    EXPECT_EQ("new content", ReadHostFile(App("OLD.EXE")));
    struct stat status {};
    ASSERT_EQ(0, stat(App("OLD.EXE").c_str(), &status));
    EXPECT_EQ(0751u, status.st_mode & 07777) << "the old mode (0640), with the execute bits of the file given (0111)";
    if (xattrs) {
        unsigned attributes = 0;
        ASSERT_EQ(0u, _dos_getfileattr("C:\\APP\\OLD.EXE", &attributes));
        EXPECT_NE(0u, attributes & _A_HIDDEN) << "expected the file hidden as before";
    }
    EXPECT_EQ((std::vector<std::string>{"OLD.EXE"}), Names());
}

TEST_F(ReplacementTest, AnAbandonedReplacementLeavesTheDestinationAndNothingElse)
{
    WriteHostFile(App("KEEP.TXT"), "kept");
    {
        // No Commit and no Abandon: leaving the block has to clean up through the destructor.
        plat::Replacement replacement;
        ASSERT_EQ(0u, replacement.Begin("C:\\APP\\KEEP.TXT"));
        Write(replacement.File(), "half of it");
    }   // dropped unfinished
    {
        plat::Replacement replacement;
        ASSERT_EQ(0u, replacement.Begin("C:\\APP\\NEW.TXT"));
        Write(replacement.File(), "never whole");
        replacement.Abandon();
    }
    EXPECT_EQ("kept", ReadHostFile(App("KEEP.TXT")));
    EXPECT_EQ((std::vector<std::string>{"KEEP.TXT"}), Names());
}

}
