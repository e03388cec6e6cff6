// Directory trees found and removed by descriptors below a root: what lies below the root
// and what does not, what stays in a tree, links never followed, and a directory swapped
// after it was judged.
#include "dos_fixture.h"
#include "platform/dos/tree_removal.h"

namespace {

// Checks the removal of directory trees in two steps and in one. FindDirectoryBelow judges a DOS
// path against a root and fills a DirectoryId; RemoveDirectoryBelow takes the same root and path
// with that id, and refuses when the directory now under the name is another.
// RemoveDirectoryTreeAt takes a path alone. SetUp builds MAIL, the root in these tests, and
// OUTSIDE next to it, where the tests aim their links; the results are then read from the host's
// file system.
class TreeRemoval : public DosFixture {
protected:
    void SetUp() override
    {
        DosFixture::SetUp();
        std::filesystem::create_directories(DriveC() + "/MAIL/BOB/INBOX/DEEP");
        std::filesystem::create_directories(DriveC() + "/OUTSIDE/INNER");
        WriteHostFile(DriveC() + "/MAIL/BOB/MSG.TXT", "mail");
        WriteHostFile(DriveC() + "/MAIL/BOB/INBOX/DEEP/X.DAT", "x");
        WriteHostFile(DriveC() + "/MAIL/BOB/.hidden", "a dot file");
        WriteHostFile(DriveC() + "/OUTSIDE/PRECIOUS.TXT", "keep");
        WriteHostFile(DriveC() + "/OUTSIDE/INNER/ALSO.TXT", "keep");
    }

    // symlink_status looks at the entry itself, so a link left behind counts as existing even when
    // its target is gone. With the error code passed, a missing path gives false instead of an
    // exception.
    bool Exists(const std::string& belowC) const
    {
        std::error_code ignored;
        return std::filesystem::exists(std::filesystem::symlink_status(DriveC() + "/" + belowC, ignored));
    }

    bool OutsideWhole() const { return Exists("OUTSIDE/PRECIOUS.TXT") && Exists("OUTSIDE/INNER/ALSO.TXT"); }
};

TEST_F(TreeRemoval, WhatLiesBelowTheRoot)
{
    ASSERT_EQ(symlink((DriveC() + "/OUTSIDE").c_str(), (DriveC() + "/MAIL/OUT").c_str()), 0);
    // ALIAS leads to a directory that is itself accepted, so its refusal below can only come from
    // the link, not from where it leads.
    ASSERT_EQ(symlink((DriveC() + "/MAIL/BOB").c_str(), (DriveC() + "/MAIL/ALIAS").c_str()), 0);
    // The table keeps only viaZ's c_str(), so the string has to outlive the loop.
    const std::string viaZ = "Z:" + DriveC() + "/MAIL/BOB";
    struct Case {
        const char* path;
        unsigned expected;
        const char* why;
    } const cases[] = {
        {"C:\\MAIL\\BOB\\", 0, "a directory below the root"},
        {"c:\\mail\\bob", 0, "spelt otherwise"},
        {"C:\\MAIL\\BOB\\INBOX\\DEEP", 0, "deeper"},
        {viaZ.c_str(), 0, "through another drive"},
        {"C:\\MAIL\\", DOSERR_PATH_NOT_FOUND, "the root itself"},
        {"C:\\OUTSIDE", DOSERR_PATH_NOT_FOUND, "outside the root"},
        {"C:\\MAIL\\OUT", DOSERR_PATH_NOT_FOUND, "a link out of the root"},
        {"C:\\MAIL\\ALIAS", DOSERR_PATH_NOT_FOUND, "a link to a directory inside the root"},
        {"C:\\MAIL\\ALIAS\\INBOX", DOSERR_PATH_NOT_FOUND, "a directory reached through that link"},
        {"C:\\MAIL\\BOB\\MSG.TXT", DOSERR_PATH_NOT_FOUND, "a file"},
        {"C:\\MAIL\\NOBODY", DOSERR_PATH_NOT_FOUND, "missing"},
    };
    for (const Case& c : cases) {
        plat::DirectoryId id;
        EXPECT_EQ(plat::FindDirectoryBelow("C:\\MAIL\\", c.path, &id), c.expected) << c.why << ": " << c.path;
    }
}

TEST_F(TreeRemoval, RemovesTheTreeButSystemEntriesAndLinksTargets)
{
    ASSERT_EQ(symlink((DriveC() + "/OUTSIDE").c_str(), (DriveC() + "/MAIL/BOB/INBOX/OUT").c_str()), 0);
    ASSERT_EQ(symlink((DriveC() + "/OUTSIDE/PRECIOUS.TXT").c_str(), (DriveC() + "/MAIL/BOB/P.LNK").c_str()), 0);
    // Neither a file nor a directory: opening a pipe for reading would normally block until a
    // writer came.
    ASSERT_EQ(mkfifo((DriveC() + "/MAIL/BOB/PIPE").c_str(), 0600), 0);
    plat::DirectoryId id;
    ASSERT_EQ(plat::FindDirectoryBelow("C:\\MAIL\\", "C:\\MAIL\\BOB\\", &id), 0u);
    EXPECT_EQ(plat::RemoveDirectoryBelow("C:\\MAIL\\", "C:\\MAIL\\BOB\\", id), 0u);
    EXPECT_FALSE(Exists("MAIL/BOB"));
    EXPECT_TRUE(OutsideWhole()) << "a link's target was touched";
    // The skip leaves the test here, after the checks that need no attributes have run.
    if (!HasUserXattrs())
        GTEST_SKIP() << "no user extended attributes here: the system attribute cannot be set";
    std::filesystem::create_directories(DriveC() + "/MAIL/ANN/KEEP");
    WriteHostFile(DriveC() + "/MAIL/ANN/KEEP/SYS.BIN", "system");
    WriteHostFile(DriveC() + "/MAIL/ANN/GONE.TXT", "mail");
    ASSERT_EQ(_dos_setfileattr("C:\\MAIL\\ANN\\KEEP\\SYS.BIN", _A_SYSTEM), 0u);
    ASSERT_EQ(plat::FindDirectoryBelow("C:\\MAIL\\", "C:\\MAIL\\ANN", &id), 0u);
    // A refusal is not all or nothing: GONE.TXT is removed, while SYS.BIN stays and with it KEEP
    // and ANN above it.
    EXPECT_EQ(plat::RemoveDirectoryBelow("C:\\MAIL\\", "C:\\MAIL\\ANN", id), DOSERR_ACCESS_DENIED);
    EXPECT_TRUE(Exists("MAIL/ANN/KEEP/SYS.BIN")) << "a system file went";
    EXPECT_FALSE(Exists("MAIL/ANN/GONE.TXT"));
}

// Judged, then swapped: the directory under the name now is not the one judged.
TEST_F(TreeRemoval, ADirectorySwappedAfterItWasJudgedStays)
{
    plat::DirectoryId judged;
    ASSERT_EQ(plat::FindDirectoryBelow("C:\\MAIL\\", "C:\\MAIL\\BOB", &judged), 0u);
    // Renamed, not deleted: while the judged directory lives on, the new BOB cannot be given its
    // inode number.
    std::filesystem::rename(DriveC() + "/MAIL/BOB", DriveC() + "/MAIL/BOB.OLD");
    std::filesystem::create_directories(DriveC() + "/MAIL/BOB");
    WriteHostFile(DriveC() + "/MAIL/BOB/OTHER.TXT", "another directory's");
    EXPECT_EQ(plat::RemoveDirectoryBelow("C:\\MAIL\\", "C:\\MAIL\\BOB", judged), DOSERR_ACCESS_DENIED);
    EXPECT_TRUE(Exists("MAIL/BOB/OTHER.TXT"));
    // Swapped for a link out of the root: not even found.
    std::filesystem::remove_all(DriveC() + "/MAIL/BOB");
    ASSERT_EQ(symlink((DriveC() + "/OUTSIDE").c_str(), (DriveC() + "/MAIL/BOB").c_str()), 0);
    EXPECT_EQ(plat::RemoveDirectoryBelow("C:\\MAIL\\", "C:\\MAIL\\BOB", judged), DOSERR_PATH_NOT_FOUND);
    EXPECT_TRUE(OutsideWhole());
    // The judged directory survives under its new name, as removal goes by path and id together
    // and does not look for the id elsewhere.
    EXPECT_TRUE(Exists("MAIL/BOB.OLD/MSG.TXT"));
}

TEST_F(TreeRemoval, ATrustedTreeGoesWhole)
{
    ASSERT_EQ(symlink((DriveC() + "/OUTSIDE").c_str(), (DriveC() + "/MAIL/BOB/OUT").c_str()), 0);
    // No root and no id here, so MAIL itself can go, which FindDirectoryBelow refuses as the root.
    EXPECT_EQ(plat::RemoveDirectoryTreeAt("C:\\MAIL"), 0u);
    EXPECT_FALSE(Exists("MAIL"));
    EXPECT_TRUE(OutsideWhole());
    EXPECT_EQ(plat::RemoveDirectoryTreeAt("C:\\NOWHERE"), DOSERR_PATH_NOT_FOUND);
}

}
