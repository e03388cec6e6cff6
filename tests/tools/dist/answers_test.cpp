// What every program of the system answers alike: --version, --help, and one exit status for
// a command line it cannot use. install and VLMINST answer --help and --version without
// starting a setup: nothing is made in the prefix, nothing is logged.
#include "tests/tools/dist/dist_fixture.h"

namespace {

using dist_test::DistTest;

const std::string kVlmadm = dist_test::kBinary + "/tools/vlmadm/vlmadm";
const std::string kVlmdcl = dist_test::kBinary + "/tools/vlmdcl/vlmdcl";
const std::string kVlmprofile = dist_test::kBinary + "/tools/vlmprofile/vlmprofile";

struct Program {
    std::string path;
    const char* name;                   // as --version names it
    std::vector<std::string> misused;   // a command line it cannot use
};

std::vector<Program> Programs()
{
    return {
        {kVlmadm, "vlmadm", {"frobnicate"}},
        {dist_test::kMkdist, "mkdist", {"only-one-word"}},
        {kVlmdcl, "vlmdcl", {"shrink", "a", "b"}},
        {kVlmprofile, "vlmprofile", {"frobnicate", "./x.ini"}},
        {dist_test::kVlminst, "VLMINST", {}},
        {dist_test::kInstall, "install", {}},
    };
}

TEST_F(DistTest, EveryProgramAnswersVersionHelpAndOneUsageStatus)
{
    for (const Program& program : Programs()) {
        const dist_test::ProgramRun version = RunProgram({program.path, "--version"});
        EXPECT_EQ(0, version.status) << program.name << ": " << version.errors;
        EXPECT_EQ(std::string(program.name) + " (VLMDEF) " + VLM_VERSION + "\n", version.output) << program.name;

        const dist_test::ProgramRun help = RunProgram({program.path, "--help"});
        EXPECT_EQ(0, help.status) << program.name << ": " << help.errors;
        EXPECT_NE(std::string::npos, help.output.find("usage: ")) << program.name << ": " << help.output;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("prefix/drive_c/WINDOWS/VLMINST.LOG")))
        << "--help and --version start no setup";
    EXPECT_FALSE(std::filesystem::exists(Path("prefix/.instances"))) << "nor an instance of install or VLMINST";

    for (const Program& program : Programs()) {
        // install takes every command line (a switch it does not know is an ordinary
        // installation), so it has no usage error to give.
        if (program.misused.empty() && program.path == dist_test::kInstall)
            continue;
        std::vector<std::string> misuse = {program.path};
        misuse.insert(misuse.end(), program.misused.begin(), program.misused.end());
        const dist_test::ProgramRun wrong = RunProgram(misuse);
        EXPECT_EQ(64, wrong.status) << program.name << ": " << wrong.output << wrong.errors;
    }
}

}
