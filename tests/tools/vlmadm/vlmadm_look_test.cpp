// One call of the library looks at the store once, whatever the number of users: counted
// by strace on a real vlmadm, for a search through the store by identifier and for a
// user's account, on stores of 20 and of 2,000 users. Without strace, or where it may not
// trace, the test is skipped.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/vlmadm/store_check.h"
#include "tools/vlmadm/vlmadm_run.h"

namespace vlmadm::test {

namespace {

const char* const kStrace = "/usr/bin/strace";

class StoreLooks : public VlmadmTest {
protected:
    void SetUp() override
    {
        VlmadmTest::SetUp();
        if (access(kStrace, X_OK) != 0)
            GTEST_SKIP() << "needs " << kStrace << " to count the looks at the store";
        MakeStore();
        base_ = ReadText(HostPathOnC("C:\\MAIL\\VLMSECUR.INI"));
    }

    // The store with SYSADMIN and `users` users U0 ... written in one piece, the last one
    // with the identifier 0x7777.
    void FillStore(int users)
    {
        const std::string path = HostPathOnC("C:\\MAIL\\VLMSECUR.INI");
        std::string text = base_;
        for (int user = 0; user < users; ++user) {
            text += "[U" + std::to_string(user) + "]\r\nMailBox=C:\\MAIL\\U" + std::to_string(user) +
                    "\\\r\nPassword=\r\nUid=" + (user + 1 == users ? std::string("0x7777") : std::to_string(user)) +
                    "\r\nGid=0x64\r\nC:=R\r\n";
        }
        chmod(path.c_str(), 0644);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        chmod(path.c_str(), 0444);
        setxattr(path.c_str(), "user.DOSATTRIB", "0x2", 3, 0);
    }

    // How often the traced vlmadm looked at the store's name (stat calls of every kind,
    // and opens), or -1 when strace could not trace it.
    int LooksAtStore(const std::vector<std::string>& arguments)
    {
        const std::string log = directory_ + "/strace.log";
        std::vector<std::string> traced = {"-f", "-qq", "-o", log, "-e", "trace=%stat,%file", VLMADM_PROGRAM,
                                           "--prefix", prefix_};
        traced.insert(traced.end(), arguments.begin(), arguments.end());
        const pid_t child = StartProgram(kStrace, traced);
        const Outcome outcome = Finish(child);
        if (outcome.status == -1 || !std::filesystem::exists(log))
            return -1;
        std::istringstream lines(ReadText(log));
        int looks = 0;
        for (std::string line; std::getline(lines, line);)
            looks += line.find("VLMSECUR.INI\"") != std::string::npos ? 1 : 0;
        return looks;
    }

    std::string base_;   // the store with SYSADMIN alone
};

TEST_F(StoreLooks, OneCallLooksOnceWhateverTheUsers)
{
    const std::vector<std::vector<std::string>> calls = {
        {"rights", "check", "C:\\DATA", "R", "--uid", "0x7777"},   // FindUserById through the store
        {"user", "show", "U3"},                                    // one user's account
    };
    for (const auto& call : calls) {
        FillStore(20);
        const int few = LooksAtStore(call);
        if (few < 0)
            GTEST_SKIP() << "strace cannot trace here (ptrace refused?)";
        FillStore(2000);
        const int many = LooksAtStore(call);
        std::printf("%s %s: %d looks for 20 users, %d for 2,000\n", call[0].c_str(), call[1].c_str(), few, many);
        EXPECT_EQ(many, few) << call[0] << " " << call[1] << ": the looks grew with the users (" << few
                             << " for 20 users, " << many << " for 2,000)";
        EXPECT_LE(many, 12) << call[0] << " " << call[1] << ": more looks at the store than the library's "
                            << "start and one call need";
    }
}

}

}
