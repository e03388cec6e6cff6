// The one line of each run of install in the system log, on a socket of the test's that
// stands in for /dev/log: the mode, the distribution, how far the run went and its exit
// code.
#include <memory>

#include "platform/log/test_log_socket.h"
#include "tests/install/program/program_fixture.h"

namespace {

using testing_support::InstallRun;
using vlmtest::LogSocket;

struct ReportCase {
    const char* name;
    bool script;           // the distribution has its INSTALL.INF
    bool secondStage;      // VLMINST is there to be started
    const char* dialogs;   // the dialogs' answers; null: nobody answers
    std::vector<std::string> arguments;
    int exitCode;
    const char* line;
};

const ReportCase kReportCases[] = {
    {"Ordinary", true, true, nullptr, {}, 0, R"(installation finished: mode=ordinary distribution="C:\DIST\" result=installed exit=0)"},
    {"NoScript", false, true, nullptr, {}, 3, R"(installation finished: mode=ordinary distribution="C:\DIST\" result=not-installed exit=3)"},
    {"NoSecondStage", true, false, nullptr, {}, 4, R"(installation finished: mode=ordinary distribution="C:\DIST\" result=not-installed exit=4)"},
    {"Shared", true, true, "expect-dialog Network Shared Directory\npress OK\nanswer Yes\n", {"/a", "C:\\SHARED\\"}, 0, R"(installation finished: mode=shared distribution="C:\DIST\" shared="C:\SHARED\" result=installed exit=0)"},
    {"SharedCancelled", true, true, "expect-dialog Network Shared Directory\npress Cancel\n", {"/a", "C:\\SHARED\\"}, 0, R"(installation finished: mode=shared distribution="C:\DIST\" shared="C:\SHARED\" result=not-installed exit=0)"},
};

class InstallReport : public InstallRun {
protected:
    void SetUp() override
    {
        InstallRun::SetUp();
        log_ = std::make_unique<LogSocket>(root_ + "/log.sock");
        extraEnvironment_ = {"VLM_AUDIT_SOCKET=" + log_->Path(), "VLM_AUDIT="};
    }
    void TearDown() override
    {
        log_.reset();
        InstallRun::TearDown();
    }
    std::unique_ptr<LogSocket> log_;
};

TEST_F(InstallReport, EachRunEndsWithOneLine)
{
    for (const ReportCase& row : kReportCases) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(C("SHARED"));
        std::filesystem::remove(C("WINDOWS/WIN.INI"));
        WriteFile(C("DIST/A.TXT"), "a");
        if (row.script)
            Script("[Files]\nSourceFile0=A.TXT\nDestFile0=A.TXT\nDestPath0=C:\\APP\n"
                   "SourceFile1=VLMINST\nDestFile1=VLMINST\nDestPath1=[Windows]\n"
                   "[NetFiles]\nSourceFile0=INSTALL.INF\nDestFile0=INSTALL.INF\n");
        else
            std::filesystem::remove(C("DIST/INSTALL.INF"));
        path_ = row.secondStage ? root_ + "/stub:/usr/bin:/bin" : std::string("/usr/bin:/bin");
        // The shared copy starts the one it copied from the distribution.
        if (row.secondStage)
            WriteStub(C("DIST/VLMINST"));
        else
            WriteFile(C("DIST/VLMINST"), "not a program");
        if (row.dialogs != nullptr)
            DialogScript(row.dialogs);
        else
            ui_ = "none";
        const pid_t program = Start(row.arguments);
        EXPECT_EQ(row.exitCode, Wait(program)) << uiLog_;
        const std::vector<vlmtest::LogLine> lines = log_->Take();
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(row.line, lines[0].message) << lines[0].raw;
        EXPECT_EQ(program, lines[0].pid);
        EXPECT_EQ("vlmdef", lines[0].tag);
        EXPECT_EQ(10, lines[0].priority >> 3) << "authpriv";
    }
}

}
