// Mailbox directories: explicit values, POSTMASTER's fallback, generated proposals, and
// GetMailboxDir's codes and buffer rules.
#include <cstring>
#include <filesystem>
#include <string>

#include "security/store/store_fixture.h"

namespace {

using vlmtest::StoreFixture;

class MailboxTest : public StoreFixture {
protected:
    // GetMailboxDir into a buffer of 300 bytes; the code, and the text.
    std::pair<WORD, std::string> Dir(const char* name)
    {
        char buffer[300];
        std::memset(buffer, '#', sizeof buffer);
        buffer[sizeof buffer - 1] = '\0';
        WORD code = vlm::GetMailboxDir(name, buffer, sizeof buffer);
        return {code, buffer};
    }
};

TEST_F(MailboxTest, CodesAndPaths)
{
    WriteStore(User("JSmith", "MailBox=C:\\MAIL\\jsmith\\\r\n") + User("SYSADMIN", "MailBox=C:\\MAIL\\SYSADMIN\\\r\n") + User("Empty", "MailBox=\r\n") + User("POSTMASTER", "Comment=no mailbox\r\n"));
    struct Case {
        const char* name;
        WORD code;
        const char* path;
    };
    const Case cases[] = {
        {"jsmith", VLM_OK, "C:\\MAIL\\jsmith\\"},   // explicit, exactly as stored
        {"JSMITH", VLM_OK, "C:\\MAIL\\jsmith\\"},
        {"postmaster", VLM_OK, "C:\\MAIL\\SYSADMIN\\"},           // borrows SYSADMIN's
        {"Empty", VLM_ERR_USER, "C:\\MAIL\\EMPTY\\"},             // an empty value is no mailbox
        {"JOHNSMITHSON", VLM_ERR_USER, "C:\\MAIL\\JOHNSMIT\\"},   // a proposal, 8 characters
        {"j.smith", VLM_ERR_USER, ""},                            // invalid name
        {"", VLM_ERR_USER, ""},
    };
    for (const Case& c : cases) {
        auto [code, path] = Dir(c.name);
        EXPECT_EQ(code, c.code) << "name " << c.name;
        EXPECT_EQ(path, c.path) << "name " << c.name;
    }
}

TEST_F(MailboxTest, PostmasterWithoutASectionBorrowsSysadminsMailbox)
{
    WriteStore(User("SYSADMIN", "MailBox=C:\\MAIL\\SYSADMIN\\\r\n"));
    auto [code, path] = Dir("POSTMASTER");
    EXPECT_EQ(code, VLM_OK);
    EXPECT_EQ(path, "C:\\MAIL\\SYSADMIN\\");
}

TEST_F(MailboxTest, ProposalPassesOverNamesThatExist)
{
    WriteStore("");
    std::filesystem::create_directories(Host("MAIL/JOHNSMIT"));
    for (int n = 1; n <= 9; ++n)
        std::ofstream(Host("MAIL/JOHNSMIT." + std::to_string(n))) << "taken";   // files count too
    auto [code, path] = Dir("JohnSmithson");
    EXPECT_EQ(code, VLM_ERR_USER);
    EXPECT_EQ(path, "C:\\MAIL\\JOHNSMIT.A\\");
}

TEST_F(MailboxTest, ProposalFailsWhenEverySuffixIsTaken)
{
    WriteStore("");
    std::filesystem::create_directories(Host("MAIL/AB"));
    for (unsigned n = 1; n <= 0xFFF; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "AB.%X", n);
        std::ofstream(Host(std::string("MAIL/") + name));
    }
    // Spelt as the files are, so that each probe finds its name at once rather than by
    // reading the directory of 4096 entries.
    auto [code, path] = Dir("AB");
    EXPECT_EQ(code, VLM_ERR_USER);
    EXPECT_EQ(path, "");
}

TEST_F(MailboxTest, ProposalIsUpperCaseWhateverTheRoot)
{
    StartWithRoot("c:\\mail\\");
    WriteStore(User("Lower", "MailBox=c:\\mail\\lower\\\r\n"));
    EXPECT_EQ(Dir("JohnSmithson").second, "C:\\MAIL\\JOHNSMIT\\");
    EXPECT_EQ(Dir("Lower").second, "c:\\mail\\lower\\");   // an explicit value stays as stored
}

TEST_F(MailboxTest, BufferMustHoldThePathAndItsTerminator)
{
    WriteStore(User("JSmith", "MailBox=C:\\MAIL\\JSMITH\\\r\n"));
    const std::string path = "C:\\MAIL\\JSMITH\\";
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(vlm::GetMailboxDir("JSmith", buffer, static_cast<WORD>(path.size())), VLM_ERR_BUFFER);
    EXPECT_EQ(buffer[0], '#') << "expected the buffer untouched";
    EXPECT_EQ(vlm::GetMailboxDir("JSmith", buffer, static_cast<WORD>(path.size() + 1)), VLM_OK);
    EXPECT_EQ(std::string(buffer), path);
    EXPECT_EQ(vlm::GetMailboxDir("JSmith", nullptr, 0), VLM_OK);   // the code alone
}

TEST_F(MailboxTest, WithoutARootValidNamesGetEightAndAnEmptyPath)
{
    StartWithRoot(nullptr);
    auto [valid, validPath] = Dir("JSmith");
    EXPECT_EQ(valid, VLM_ERR_NO_STORE);
    EXPECT_EQ(validPath, "");
    EXPECT_EQ(Dir("j.smith").first, VLM_ERR_USER);
}

TEST_F(MailboxTest, LongestRootStillGetsAProposal)
{
    // 249 characters of root, 8 of the name and the backslash: 258 of the 261 that fit.
    std::string root = "C:\\" + std::string(245, 'R') + "\\";
    ASSERT_EQ(root.size(), 249u);
    StartWithRoot(root.c_str());
    EXPECT_EQ(Dir("JohnSmithson").second, root + "JOHNSMIT\\");
}

}
