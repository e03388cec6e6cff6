// vlmadm check while another administrator deletes and adds a user again and again: each
// check reports one version of the store, so no user of it is reported without his
// mailbox, and no mailbox but the one coming and going is reported without its user. A
// bounded loop of real processes.
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/vlmadm/json.h"
#include "tools/vlmadm/store_check.h"
#include "tools/vlmadm/vlmadm_run.h"

namespace vlmadm::test {

namespace {

constexpr int kChurns = 60;                             // deletions and additions of CAROL
constexpr int kOthers = 400;                            // users besides, so that a check takes a while
constexpr int kMostChecks = 400;                        // checks at most
constexpr auto kTimeLimit = std::chrono::seconds(90);   // and at most this long

class VlmadmSnapshot : public VlmadmTest {};

}

TEST_F(VlmadmSnapshot, CheckDuringDeletionsReportsOneVersionOfTheStore)
{
    MakeStore({"BOB", "CAROL"});
    // Many more users, written as the library writes them, each with his mailbox.
    const std::string store = HostPathOnC("C:\\MAIL\\VLMSECUR.INI");
    std::string text = ReadText(store);
    for (int user = 0; user < kOthers; ++user) {
        const std::string name = "U" + std::to_string(user);
        text += "[" + name + "]\r\nMailBox=C:\\MAIL\\" + name + "\\\r\nComment=\r\nPassword=\r\n";
        std::filesystem::create_directory(HostPathOnC("C:\\MAIL\\" + name));
    }
    chmod(store.c_str(), 0644);
    std::ofstream(store, std::ios::binary | std::ios::trunc) << text;
    chmod(store.c_str(), 0444);
    const std::string churn =
        "i=0; while [ $i -lt \"$4\" ]; do i=$((i + 1)); "
        "\"$1\" --prefix \"$2\" --password-file \"$3\" user delete CAROL --yes >/dev/null 2>&1; "
        "\"$1\" --prefix \"$2\" --password-file \"$3\" user add CAROL --no-password >/dev/null 2>&1; done";
    const pid_t churning = StartProgram("/bin/sh", {"-c", churn, "sh", VLMADM_PROGRAM, prefix_, adminPassword_, std::to_string(kChurns)});
    ASSERT_GT(churning, 0);
    const auto start = std::chrono::steady_clock::now();
    int checks = 0;
    int status = 0;
    bool ended = false;   // the churning child was reaped
    while (checks < kMostChecks && std::chrono::steady_clock::now() - start < kTimeLimit && !ended) {
        ended = waitpid(churning, &status, WNOHANG) == churning;
        const Outcome outcome = Run({"check", "--json"});
        ++checks;
        Json report;
        ASSERT_TRUE(JsonParser(outcome.out).Parse(report)) << Describe(outcome);
        ASSERT_TRUE(outcome.status == 0 || outcome.status == 1) << Describe(outcome);
        for (const Json& finding : report["findings"].items) {
            const std::string& code = finding["code"].text;
            // A deletion removes the section first and the directory after it: for a moment
            // CAROL's directory is one that no user names. That is so; nothing else is.
            if (code == "mailbox-orphan" && finding["path"].text == "C:\\MAIL\\CAROL\\")
                continue;
            ADD_FAILURE() << "check " << checks << ": " << code << ": " << finding["message"].text;
        }
    }
    if (!ended) {
        const Outcome churned = Finish(churning);
        status = churned.status == 0 ? 0 : 1;
    }
    EXPECT_EQ(status, 0) << "the deletions and additions did not all succeed";
    std::printf("%d checks beside %d deletions\n", checks, kChurns);
    EXPECT_GE(checks, 10) << "too few checks ran beside the deletions";
    EXPECT_EQ(Run({"check"}).status, 0);
}

}
