// Directory search: DOS's attribute mask rule, name patterns, links, saved searches.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dos_fixture.h"

namespace {

class SearchTest : public DosFixture {
protected:
    void SetUp() override
    {
        DosFixture::SetUp();
        dir_ = DriveC() + "/S";
        std::filesystem::create_directories(dir_ + "/SUB");
        for (const char* name : {"normal.txt", "RO.TXT", "HIDDEN.TXT", "SYSTEM.SYS", "HIDSYS"})
            WriteHostFile(dir_ + "/" + name, "x");
        ASSERT_EQ(symlink("SUB", (dir_ + "/DIRLINK").c_str()), 0);
        ASSERT_EQ(symlink("missing", (dir_ + "/DANGLING").c_str()), 0);
        ASSERT_EQ(_dos_setfileattr("C:\\S\\RO.TXT", _A_RDONLY), 0u);
        xattrs_ = HasUserXattrs();
        if (xattrs_) {
            ASSERT_EQ(_dos_setfileattr("C:\\S\\HIDDEN.TXT", _A_HIDDEN), 0u);
            ASSERT_EQ(_dos_setfileattr("C:\\S\\SYSTEM.SYS", _A_SYSTEM), 0u);
            ASSERT_EQ(_dos_setfileattr("C:\\S\\HIDSYS", _A_HIDDEN | _A_SYSTEM), 0u);
        }
    }

    // The names a whole search finds, in order, joined by blanks; or "error N".
    static std::string Names(const char* pattern, unsigned mask)
    {
        find_t entry{};
        unsigned result = _dos_findfirst(pattern, mask, &entry);
        if (result != 0)
            return "error " + std::to_string(result);
        std::string names;
        do {
            names += (names.empty() ? "" : " ") + std::string(entry.name);
        } while (_dos_findnext(&entry) == 0);
        return names;
    }

    std::string dir_;       // C:\S
    bool xattrs_ = false;   // whether hidden and system can be set here
};

TEST_F(SearchTest, MaskDecidesWhatIsListed)
{
    if (!xattrs_)
        GTEST_SKIP() << "no user extended attributes in " << root_;
    const struct {
        unsigned mask;
        const char* expected;
    } cases[] = {
        // Normal and read-only files always; links are files of their own.
        {0x00, "DANGLING DIRLINK RO.TXT normal.txt"},
        // Read-only, hidden and directory (a tree removal's mask): no system file.
        {0x13, ". .. DANGLING DIRLINK HIDDEN.TXT RO.TXT SUB normal.txt"},
        // Hidden, system and directory: everything.
        {0x16, ". .. DANGLING DIRLINK HIDDEN.TXT HIDSYS RO.TXT SUB SYSTEM.SYS normal.txt"},
        // Hidden and system, no directories.
        {0x06, "DANGLING DIRLINK HIDDEN.TXT HIDSYS RO.TXT SYSTEM.SYS normal.txt"},
        // A file with both hidden and system needs both bits in the mask.
        {0x04, "DANGLING DIRLINK RO.TXT SYSTEM.SYS normal.txt"},
        {0x02, "DANGLING DIRLINK HIDDEN.TXT RO.TXT normal.txt"},
        {0x10, ". .. DANGLING DIRLINK RO.TXT SUB normal.txt"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string got = Names("C:\\S\\*.*", cases[i].mask);
        EXPECT_EQ(got, cases[i].expected) << "mask 0x" << std::hex << cases[i].mask << ": expected \""
                                          << cases[i].expected << "\", got \"" << got << "\"";
    }
}

TEST_F(SearchTest, EntriesCarryAttributesAndLinksAreNotFollowed)
{
    find_t entry{};
    ASSERT_EQ(_dos_findfirst("C:\\S\\DIRLINK", 0x16, &entry), 0u);
    EXPECT_EQ(static_cast<unsigned char>(entry.attrib), _A_ARCH) << "a link to a directory is a file";
    ASSERT_EQ(_dos_findfirst("C:\\S\\sub", 0x10, &entry), 0u);
    EXPECT_STREQ(entry.name, "SUB");
    EXPECT_EQ(static_cast<unsigned char>(entry.attrib), _A_SUBDIR);
    ASSERT_EQ(_dos_findfirst("C:\\S\\RO.TXT", 0, &entry), 0u);
    EXPECT_EQ(static_cast<unsigned char>(entry.attrib), _A_RDONLY | _A_ARCH);
    EXPECT_EQ(entry.size, 1);
    EXPECT_NE(entry.wr_date, 0u);
    _dos_findclose(&entry);
}

TEST_F(SearchTest, NoDotEntriesAtADriveRoot)
{
    std::string got = Names("C:\\*.*", 0x10);
    EXPECT_EQ(got.find(". "), std::string::npos) << "got \"" << got << "\"";
    EXPECT_NE(got.find("WINDOWS"), std::string::npos) << "got \"" << got << "\"";
}

TEST_F(SearchTest, PatternsMatchAsOnDos)
{
    std::string names = DriveC() + "/P";
    std::filesystem::create_directories(names);
    for (const char* name : {"README", "A.TXT", "AB.TXT", "ABC.DOC", "b.txt", "x.tar.gz"})
        WriteHostFile(names + "/" + name, "");
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"C:\\P\\*.*", "A.TXT AB.TXT ABC.DOC README b.txt x.tar.gz"},   // also names without a dot
        {"C:\\P\\*", "A.TXT AB.TXT ABC.DOC README b.txt x.tar.gz"},
        {"C:\\P\\*.txt", "A.TXT AB.TXT b.txt"},
        {"C:\\P\\?.TXT", "A.TXT b.txt"},
        {"C:\\P\\A?.TXT", "A.TXT AB.TXT"},   // a '?' may stand for nothing before the dot
        {"C:\\P\\README.*", "README"},
        {"C:\\P\\*.", "README"},
        {"C:\\P\\*.GZ", "x.tar.gz"},
        {"C:\\P\\readme", "README"},
        {"C:\\P\\NOMATCH*", "error 18"},
        {"C:\\NODIR\\*.*", "error 3"},
        {"C:\\P\\", "error 18"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string got = Names(cases[i].pattern, 0);
        EXPECT_EQ(got, cases[i].expected) << cases[i].pattern << ": expected \"" << cases[i].expected
                                          << "\", got \"" << got << "\"";
    }
}

// A tree removal saves the record, searches a subdirectory with the same record, and
// goes on from the saved copy; deleting what was found disturbs nothing.
TEST_F(SearchTest, SavedSearchGoesOnAfterANestedOne)
{
    WriteHostFile(dir_ + "/SUB/INNER", "");
    find_t entry{};
    ASSERT_EQ(_dos_findfirst("C:\\S\\*.*", 0x10, &entry), 0u);
    std::vector<std::string> outer{entry.name};
    find_t saved = entry;
    ASSERT_EQ(_dos_findfirst("C:\\S\\SUB\\INNER", 0, &entry), 0u);
    EXPECT_STREQ(entry.name, "INNER");
    EXPECT_EQ(_dos_findnext(&entry), 18u);
    EXPECT_EQ(entry.search, 0u) << "a search that ran out ends";
    entry = saved;
    unlink((dir_ + "/normal.txt").c_str());
    while (_dos_findnext(&entry) == 0)
        outer.push_back(entry.name);
    EXPECT_EQ(outer.size(), 7u) << "expected the whole listing from the saved search";
    EXPECT_EQ(_dos_findnext(&entry), 18u);
    EXPECT_EQ(_dos_findclose(&entry), 0u) << "closing after the end is harmless";
}

TEST_F(SearchTest, ClosedSearchFindsNoMore)
{
    find_t entry{};
    ASSERT_EQ(_dos_findfirst("C:\\S\\*.*", 0, &entry), 0u);
    EXPECT_EQ(_dos_findclose(&entry), 0u);
    EXPECT_EQ(_dos_findnext(&entry), 18u);
}

// Searches of several threads at once each see their own listing whole.
TEST_F(SearchTest, ThreadsSearchIndependently)
{
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrong] {
            for (int round = 0; round < 50; ++round) {
                if (Names("c:\\s\\*.*", 0x10) != ". .. DANGLING DIRLINK RO.TXT SUB normal.txt")
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0) << "expected every listing whole, got " << wrong.load() << " wrong";
}

}
