// Every failure leaves a trace: a script that cannot drive an installation, a refused
// network mode, a file-size limit, a log on a full disk. Each is said in the log (or, for
// the log itself, in a box), and none leaves a part of a file behind.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include "tests/install/program/program_fixture.h"

namespace {

using testing_support::InstallRun;

constexpr int kScriptUnusable = 3;

using namespace std::string_literals;

enum class Script { Missing,
                    Directory,
                    Bytes };

struct ScriptCase {
    const char* what;
    Script kind;
    std::string bytes;     // the script's content, for Script::Bytes
    const char* problem;   // the start of the log line, or nullptr when the script is good
};

const ScriptCase kScripts[] = {
    {"missing", Script::Missing, "", "The installation script C:\\DIST\\INSTALL.INF cannot be found"},
    {"empty", Script::Bytes, "", "The installation script C:\\DIST\\INSTALL.INF is empty"},
    // Root reads any file whatever its mode; a directory of that name no one can read.
    {"a directory", Script::Directory, "", "The installation script C:\\DIST\\INSTALL.INF cannot be read"},
    {"garbage", Script::Bytes, "\x7f"
                               "ELF\x02\x01\x01\x00 binary\x00\xff\xfe junk\r\n=\r\n["s,
     "The installation script C:\\DIST\\INSTALL.INF lists no files"},
    {"sections but no files", Script::Bytes, "[Release]\r\nName=Nothing\r\n[Files]\r\n",
     "The installation script C:\\DIST\\INSTALL.INF lists no files"},
    // A leading byte-order mark is read as nothing: the script works.
    {"a byte-order mark, then a good script", Script::Bytes,
     "\xEF\xBB\xBF[Files]\r\nSourceFile0=A.TXT\r\nDestFile0=A.TXT\r\nDestPath0=C:\\APP\r\n", nullptr},
    {"a byte-order mark, then garbage", Script::Bytes, "\xEF\xBB\xBF\x01\x02garbage",
     "The installation script C:\\DIST\\INSTALL.INF lists no files"},
};

class Traces : public InstallRun {};

TEST_F(Traces, AScriptThatCannotDriveAnInstallationIsReportedAndStartsNothing)
{
    for (const ScriptCase& row : kScripts) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(C("DIST/INSTALL.INF"));
        std::filesystem::remove(C("WINDOWS/VLMINST.LOG"));
        std::filesystem::remove(C("APP/A.TXT"));
        std::filesystem::remove(root_ + "/record.txt");
        WriteFile(C("DIST/A.TXT"), "a");
        if (row.kind == Script::Bytes)
            WriteFile(C("DIST/INSTALL.INF"), row.bytes);
        if (row.kind == Script::Directory)
            std::filesystem::create_directory(C("DIST/INSTALL.INF"));
        int status = Run({});
        if (row.problem == nullptr) {
            EXPECT_EQ(0, status) << uiLog_;
            EXPECT_TRUE(Exists(C("APP/A.TXT")));
            EXPECT_EQ(2u, SecondStage().size());
            continue;
        }
        EXPECT_EQ(kScriptUnusable, status) << uiLog_;
        EXPECT_EQ(0u, Log().rfind(row.problem, 0)) << "expected the log to say it, got:\n"
                                                   << Log();
        EXPECT_NE(std::string::npos, uiLog_.find(std::string("message box \"Error\": ") + row.problem)) << uiLog_;
        EXPECT_FALSE(Exists(C("APP/A.TXT")));
        EXPECT_TRUE(SecondStage(false).empty()) << "no second stage without an installation";
    }
}

// With nobody at the screen a refusal would be seen nowhere but in the log.
TEST_F(Traces, RefusedNetworkModesAreLogged)
{
    WriteFile(C("DIST/A.TXT"), "a");
    Script("[Files]\nSourceFile0=A.TXT\nDestFile0=A.TXT\nDestPath0=C:\\APP\n");
    EXPECT_EQ(0, Run({"/n"})) << uiLog_;
    EXPECT_EQ("Network Installation Error: /n was given, but C:\\DIST\\ is not a network installation of this "
              "product; nothing was installed.\r\n",
              Log());

    std::filesystem::remove(C("WINDOWS/VLMINST.LOG"));
    Script("[Files]\nSourceFile0=A.TXT\nDestFile0=A.TXT\nDestPath0=C:\\APP\n"
           "[Network Installation]\nNetworkDir=C:\\SHARED\\\n");
    EXPECT_EQ(0, Run({"/a", "C:\\NEW"})) << uiLog_;
    EXPECT_EQ("Network Installation Error: /a was given, but C:\\DIST\\ holds a central network installation, from "
              "which no other can be made; nothing was installed.\r\n",
              Log());
    EXPECT_FALSE(Exists(C("NEW")));
    EXPECT_TRUE(SecondStage(false).empty());
}

// A limit on the size of files (ulimit -f) makes writes past it fail; without the
// platform's care the kernel would kill the program with SIGXFSZ in the middle of a copy.
TEST_F(Traces, AFileSizeLimitIsAFailedWriteThatLeavesTheOldFile)
{
    WriteFile(C("DIST/BIG.BIN"), std::string(1 << 20, 'n'));
    WriteFile(C("APP/BIG.BIN"), "the old file");
    Script("[Files]\nSourceFile0=BIG.BIN\nDestFile0=BIG.BIN\nDestPath0=C:\\APP\n");
    inChild_ = [] {
        signal(SIGXFSZ, SIG_DFL);   // as a shell leaves it
        struct rlimit limit = {64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    EXPECT_EQ(0, Run({})) << "expected a normal end, not a death by SIGXFSZ:\n"
                          << uiLog_;
    EXPECT_EQ("Couldn't Copy C:\\DIST\\BIG.BIN to C:\\APP\\BIG.BIN; InstallCopy error 4.\r\n", Log());
    EXPECT_EQ("the old file", ReadFile(C("APP/BIG.BIN")));
    for (const auto& entry : std::filesystem::directory_iterator(C("APP")))
        EXPECT_EQ("BIG.BIN", entry.path().filename().string()) << "expected nothing left beside the old file";
}

// The Windows directory on a file system of its own that is full: the log cannot take an
// entry, and a box says so. The file system lives in a mount namespace of this test's
// process, made and left here.
class FullDisk : public InstallRun {
protected:
    void SetUp() override
    {
        InstallRun::SetUp();
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to mount a small file system";
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "no mount namespace can be made here";
        windows_ = C("WINDOWS");
        ASSERT_EQ(0, mount("tmpfs", windows_.c_str(), "tmpfs", MS_NOSUID, "size=64k,nr_inodes=64"));
        mounted_ = true;
        std::filesystem::create_directory(windows_ + "/SYSTEM");
        std::ofstream filler(windows_ + "/FILLER", std::ios::binary);
        const std::string block(4096, 'f');
        for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) {
        }
    }
    void TearDown() override
    {
        if (mounted_)
            umount2(windows_.c_str(), MNT_DETACH);
        InstallRun::TearDown();
    }
    std::string windows_;
    bool mounted_ = false;
};

TEST_F(FullDisk, ALogThatCannotBeWrittenIsReportedAndNotLeftEmpty)
{
    Script("[Files]\nSourceFile0=MISSING.TXT\nDestFile0=MISSING.TXT\nDestPath0=C:\\APP\n");
    EXPECT_EQ(0, Run({})) << uiLog_;
    EXPECT_NE(std::string::npos, uiLog_.find("message box \"Notice\": Can't Write Log File")) << uiLog_;
    EXPECT_NE(std::string::npos, uiLog_.find("message box \"Error\": Couldn't Copy C:\\DIST\\MISSING.TXT"))
        << "the failed copy is still shown:\n"
        << uiLog_;
    EXPECT_FALSE(Exists(windows_ + "/VLMINST.LOG")) << "expected no empty log left";
}

}
