// A distribution made by mkdist, installed by install: every file arrives with the CRC
// the script lists, and the second stage is started with the distribution directory.
#include <zlib.h>

#include "tests/tools/dist/dist_fixture.h"

namespace {

using dist_test::DistTest;
using dist_test::ReadFile;
using dist_test::WriteFile;

// Prepares three source files, one of them a script in the place of VLMINST. A test calls Make to
// build root/dist, runs the install program found there, and then looks at the prefix and the log.
class InstallDistribution : public DistTest {
protected:
    void SetUp() override
    {
        // The base class comes first: it sets root_, which Path needs, and makes the src
        // directory.
        DistTest::SetUp();
        std::string notes;
        // The text repeats after eleven lines, which gives implode long matches to work with.
        for (int line = 0; line < 200; ++line)
            notes += "Notes, line " + std::to_string(line % 11) + "\r\n";
        WriteFile(Path("src/NOTES.TXT"), notes);
        WriteFile(Path("src/APP.INI"), "[App]\r\nColour=Blue\r\n");
        // The stand-in second stage records its arguments, whole or not at all.
        WriteFile(Path("src/VLMINST"),
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$VLM_PREFIX/args.tmp\" && "
                  "mv \"$VLM_PREFIX/args.tmp\" \"$VLM_PREFIX/args.txt\"\n");
        // WriteFile leaves the file without an execute bit, but the second stage has to be started
        // as a program.
        std::filesystem::permissions(Path("src/VLMINST"), std::filesystem::perms::owner_all);
    }

    // Needs the sources from SetUp. The link a: was made before root/dist existed and leads
    // somewhere once mkdist has run. A failed ASSERT ends this helper, not the calling test.
    void Make(const std::string& manifest)
    {
        WriteFile(Path("src/dist.manifest"), manifest);
        dist_test::ProgramRun run = RunProgram({dist_test::kMkdist, "--install", dist_test::kInstall,
                                                Path("src/dist.manifest"), Path("dist")});
        ASSERT_EQ(0, run.status) << run.errors;
    }

    // The stand-in's arguments, once it has run.
    std::string WaitForArguments()
    {
        // The second stage may still be running when install has ended, hence the polling. Seeing
        // args.txt is enough, since it gets that name after it has been written.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            if (std::filesystem::exists(Path("prefix/args.txt")))
                return ReadFile(Path("prefix/args.txt"));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // No expected argument list looks like this, so the caller's comparison fails and prints
        // the reason.
        return "(the second stage did not run)";
    }
};

TEST_F(InstallDistribution, EveryFileArrivesAndTheSecondStageStarts)
{
    // Covers both ways of storing a file, imploded and plain. The if-missing entry is copied
    // because SYSTEM starts out empty.
    Make("product Test\n"
         "file NOTES.TXT NOTES.TXT [Windows] implode=ascii\n"
         "file APP.INI   APP.INI   [System]  implode dict=2048 if-missing\n"
         "file VLMINST   VLMINST   [Windows]\n");
    dist_test::ProgramRun run = RunProgram({Path("dist/install")});
    EXPECT_EQ(0, run.status) << run.errors;
    EXPECT_EQ("A:\\\n", WaitForArguments()) << "expected VLMINST to get the distribution directory";
    EXPECT_EQ(ReadFile(Path("src/NOTES.TXT")), ReadFile(Windows("NOTES.TXT")));
    EXPECT_EQ(ReadFile(Path("src/APP.INI")), ReadFile(Windows("SYSTEM/APP.INI")));
    EXPECT_EQ(std::string::npos, ReadFile(Windows("VLMINST.LOG")).find("Couldn't"))
        << "expected no failed copy or start, got the log:\n"
        << ReadFile(Windows("VLMINST.LOG"));
}

TEST_F(InstallDistribution, ADamagedFileFailsItsCrcCheck)
{
    Make("file NOTES.TXT NOTES.TXT [Windows]\nfile VLMINST VLMINST [Windows]\n");
    // Same length, one byte changed: only the CRC can tell.
    std::string damaged = ReadFile(Path("dist/NOTES.TXT"));
    // Flipping the lowest bit is sure to change the byte. Position 10 is the last letter of "line"
    // in the first line, so 'e' (0x65) becomes 'd' (0x64). The manifest stores this file without
    // implode, so it is plain text here.
    damaged[10] ^= 1;
    // Lets WriteFile open the file whatever mode mkdist gave it.
    std::filesystem::permissions(Path("dist/NOTES.TXT"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    WriteFile(Path("dist/NOTES.TXT"), damaged);
    dist_test::ProgramRun run = RunProgram({Path("dist/install")});
    // The exit status stays 0 after a failed copy, so the log and the absent VLMINST have to show
    // the failure.
    EXPECT_EQ(0, run.status);
    const std::string log = ReadFile(Windows("VLMINST.LOG"));
    EXPECT_NE(std::string::npos, log.find("InstallCopy error 9.")) << "expected a CRC failure, got:\n"
                                                                   << log;
    EXPECT_FALSE(std::filesystem::exists(Windows("VLMINST"))) << "the pass stops at the failed entry";
}

TEST_F(InstallDistribution, SharedCopyTakesTheNetFilesAndIsMarked)
{
    Make("product Test\n"
         "file NOTES.TXT NOTES.TXT [Windows] implode=ascii\n"
         "file VLMINST   VLMINST   [Windows]\n"
         "netfile APP.INI APP.INI implode\n"
         "netfile <script> INSTALL.INF\n"
         "netfile <install> install\n");
    // The answers go through the directory dialog and the question after it.
    WriteFile(Path("answers"), "expect-dialog Network Shared Directory\ntype 1000 C:\\SHARED\npress OK\nanswer Yes\n");
    // Replaces the "none" of the fixture, so that this run reads its answers from the file.
    environment_["VLM_UI"] = "script:" + Path("answers");
    dist_test::ProgramRun run = RunProgram({Path("dist/install"), "/a"});
    EXPECT_EQ(0, run.status) << run.errors;
    // The switch is handed on to the second stage, after the distribution directory.
    EXPECT_EQ("A:\\\n/a\n", WaitForArguments());
    const std::string shared = Path("prefix/drive_c/SHARED/");
    EXPECT_EQ(ReadFile(Path("src/NOTES.TXT")), ReadFile(shared + "NOTES.TXT"));
    EXPECT_EQ(ReadFile(Path("src/APP.INI")), ReadFile(shared + "APP.INI"));
    EXPECT_EQ(ReadFile(dist_test::kInstall), ReadFile(shared + "install"));
    EXPECT_NE(std::string::npos, ReadFile(shared + "INSTALL.INF").find("NetworkDir=C:\\SHARED\\"))
        << "expected the copied script to carry the mark";
    EXPECT_FALSE(std::filesystem::exists(Windows("NOTES.TXT"))) << "a shared copy puts nothing into [Windows]";
}

}
