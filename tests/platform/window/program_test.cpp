// Programs: WinExec's command line, search and results; the previous instance; the
// command-line tail; the module file name.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/dos/prefix.h"
#include "platform/window/dialog.h"
#include "platform/window/program.h"
#include "platform/window/program_search.h"
#include "support/temp_prefix.h"

// Puts WinExec, RunWinMain and GetModuleFileName to work in a temporary Windows prefix and checks
// the numbers, files and strings they leave behind. The fixture gives its tests a fresh root with
// four search locations and moves the process into one of them. Small shell scripts serve as
// programs and show that they ran by leaving a .out file, which the tests poll for because WinExec
// doesn't hand back a process to wait on. Whether a previous instance exists is asked of separate
// probe processes, which answer through report files. Working directory and environment belong to
// the whole process, so they are changed and put back in a fixed order.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Polls up to 2000 times with 10 ms between, so a missing file costs about 20 seconds before the
// answer is false. Only existence is tested, not completeness: whoever writes the file has to
// rename it into place when it is finished.
bool WaitForFile(const std::string& path)
{
    for (int i = 0; i < 2000; ++i) {
        if (access(path.c_str(), F_OK) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A file that can't be opened gives an empty string, the same as an empty file, so callers wait
// for the file first.
std::string Contents(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The prefix comes first because the two DOS paths below are resolved to host directories
        // inside it. The tests count on it lying at root_/prefix, with drive C: in drive_c.
        temp_.emplace(testing_support::TempPrefix::Options{.name = "vlm-program", .prefixBelow = true});
        root_ = temp_->Root();
        ASSERT_EQ(plat::DosToHost("C:\\WINDOWS", windows_), 0);
        ASSERT_EQ(plat::DosToHost("C:\\WINDOWS\\SYSTEM", system_), 0);
        current_ = root_ + "/current";
        path_ = root_ + "/path";
        fs::create_directories(current_);
        fs::create_directories(path_);
        previousDirectory_ = fs::current_path();
        fs::current_path(current_);
        const char* path = std::getenv("PATH");
        // Copied into a string at once, because the setenv below may invalidate the storage that
        // getenv points to.
        previousPath_ = path == nullptr ? "" : path;
        // path_ goes in front of the old value instead of replacing it: the scripts from
        // MakeProgram call mv, which is found through the rest of PATH.
        setenv("PATH", (path_ + ":" + previousPath_).c_str(), 1);
    }

    void TearDown() override
    {
        // Leaves the temporary tree before temp_ gives it up, so the process isn't left standing
        // in a directory that may be gone.
        fs::current_path(previousDirectory_);
        setenv("PATH", previousPath_.c_str(), 1);
        temp_.reset();
    }

    // A program that writes its arguments, one a line, to <root>/<mark>.out.
    std::string MakeProgram(const std::string& directory, const std::string& name, const std::string& mark,
                            fs::perms permissions = fs::perms::owner_all)
    {
        std::string path = directory + "/" + name;
        // Writes to .part and then renames within the same directory, so .out appears complete and
        // WaitForFile can't catch it half written. The stream is a temporary that closes at the
        // end of this statement; a file still open for writing could not be executed.
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << root_ << "/" << mark << ".part'\n"
                            << "mv '" << root_ << "/" << mark << ".part' '" << root_ << "/" << mark << ".out'\n";
        fs::permissions(path, permissions);
        return path;
    }

    std::string Output(const std::string& mark) { return root_ + "/" + mark + ".out"; }

    std::optional<testing_support::TempPrefix> temp_;
    std::string root_, windows_, system_, current_, path_;
    fs::path previousDirectory_;
    std::string previousPath_;
};

TEST(SplitCommandLine, ProgramUpToTheFirstBlankOrQuoted)
{
    static const struct {
        const char* line;
        const char* program;
        std::vector<std::string> arguments;
    } kCases[] = {
        {"VLMINST C:\\SETUP\\", "VLMINST", {"C:\\SETUP\\"}},
        {"F:\\APPS\\VLMINST A:\\ /a", "F:\\APPS\\VLMINST", {"A:\\", "/a"}},
        {"  lead   and   inner  ", "lead", {"and", "inner"}},   // blanks around and between
        {"\"My Tool\" x y", "My Tool", {"x", "y"}},
        {"\"unclosed name", "unclosed name", {}},
        {"tab\tsplit", "tab", {"split"}},
        {"", "", {}},
        {"a;b $(c)", "a;b", {"$(c)"}},
    };
    for (const auto& row : kCases) {
        plat::win::ProgramCommand command = plat::win::SplitCommandLine(row.line);
        EXPECT_EQ(command.program, row.program) << "line \"" << row.line << "\"";
        EXPECT_EQ(command.arguments, row.arguments) << "line \"" << row.line << "\"";
    }
}

TEST_F(ProgramTest, BareNamesAreSoughtInWindowsOrder)
{
    // Row i: the program lies in location i and every later one; location i must win.
    const std::vector<std::string> locations = {current_, windows_, system_, path_};
    for (size_t first = 0; first < locations.size(); ++first) {
        // A name of its own for each row keeps the copies left by earlier rows out of the search.
        // With first = 1, order1 lies in windows_, system_ and path_, and the output awaited is
        // order1-at1.out.
        std::string name = "order" + std::to_string(first);
        for (size_t at = first; at < locations.size(); ++at)
            MakeProgram(locations[at], name, name + "-at" + std::to_string(at));
        UINT result = WinExec(name.c_str(), SW_SHOWNORMAL);
        // WinExec reports a started program with a value above 31; smaller values are error
        // numbers.
        EXPECT_GE(result, 32u) << name;
        EXPECT_TRUE(WaitForFile(Output(name + "-at" + std::to_string(first))))
            << "expected the copy in location " << first << " to run";
    }
}

TEST_F(ProgramTest, NamesMatchWithoutCaseAndWithDotExe)
{
    static const struct {
        const char* file;
        const char* command;
        const char* what;
    } kCases[] = {
        {"Setup.Exe", "SETUP one", "no extension finds .EXE in another case"},
        {"INSTALL.EXE", "install.exe one", "extension given, case differs"},
        {"vlminst", "VLMINST one", "a host program without an extension"},
    };
    int row = 0;
    for (const auto& entry : kCases) {
        // The mark changes with the row, so an output left by an earlier row can't satisfy the
        // wait.
        std::string mark = "case" + std::to_string(row++);
        MakeProgram(current_, entry.file, mark);
        EXPECT_GE(WinExec(entry.command, SW_SHOWNORMAL), 32u) << entry.what;
        ASSERT_TRUE(WaitForFile(Output(mark))) << entry.what;
        EXPECT_EQ(Contents(Output(mark)), "one\n") << entry.what;
    }
}

TEST_F(ProgramTest, NamesWithAPathAreTakenAsGiven)
{
    fs::create_directories(root_ + "/prefix/drive_c/TOOLS");
    MakeProgram(root_ + "/prefix/drive_c/TOOLS", "runme.exe", "path");
    // A file of the same name in the current directory, which a search for the bare name would
    // find first. It writes to another mark, so waiting for "path" shows which of the two ran.
    MakeProgram(current_, "runme.exe", "wrong");
    EXPECT_GE(WinExec("C:\\tools\\RUNME  x   y", SW_SHOWNORMAL), 32u);
    ASSERT_TRUE(WaitForFile(Output("path")));
    EXPECT_EQ(Contents(Output("path")), "x\ny\n") << "the tail should be split at blanks";
    // 2 means file not found and 3 path not found: here the directory exists and only the file is
    // missing, while the next two lines name a directory or drive that doesn't exist.
    EXPECT_EQ(WinExec("C:\\TOOLS\\NOTTHERE", SW_SHOWNORMAL), 2u);
    EXPECT_EQ(WinExec("C:\\NODIR\\RUNME", SW_SHOWNORMAL), 3u);
    EXPECT_EQ(WinExec("Q:\\RUNME", SW_SHOWNORMAL), 3u) << "a drive that is not mapped";
}

TEST_F(ProgramTest, FailuresGiveTheWindowsNumbers)
{
    MakeProgram(current_, "plain.exe", "plain", fs::perms::owner_read | fs::perms::owner_write);
    // The execute bit is set below, but the contents have no header the system can start. The
    // expected 11, bad format, also shows that the text isn't handed to a shell as a script.
    std::ofstream(current_ + "/garbage.exe") << "neither a binary nor a script";
    fs::permissions(current_ + "/garbage.exe", fs::perms::owner_all);
    // A directory carries execute bits too, so it has to be ruled out by its type. It counts as
    // missing (2), not as a bad program (11).
    fs::create_directories(current_ + "/folder.exe");
    static const struct {
        const char* command;
        UINT result;
        const char* what;
    } kCases[] = {
        {"nosuchprogram", 2, "missing"},
        {"", 2, "empty command line"},
        {"plain", 11, "not executable"},
        {"garbage", 11, "executable bit but no program"},
        {"folder", 2, "a directory is no program"},
    };
    for (const auto& row : kCases)
        EXPECT_EQ(WinExec(row.command, SW_SHOWNORMAL), row.result) << row.what;
}

TEST_F(ProgramTest, NoShellEverReadsTheCommandLine)
{
    std::string victim = root_ + "/victim";
    MakeProgram(current_, "echoargs", "args");
    static const char* kHostile[] = {"true;touch {V}", "$(touch {V})", "`touch {V}`", "true|touch {V}",
                                     "true&&touch {V}"};
    for (const char* hostile : kHostile) {
        std::string line = hostile;
        // With the path filled in, the first line reads "true;touch <root>/victim". Split at the
        // first blank, its program is "true;touch", which doesn't exist, so the result stays below
        // 32. A shell would have run touch and created the file.
        line.replace(line.find("{V}"), 3, victim);
        EXPECT_LT(WinExec(line.c_str(), SW_SHOWNORMAL), 32u) << line;
    }
    EXPECT_GE(WinExec(("echoargs a;b $(touch " + victim + ") `x`").c_str(), SW_SHOWNORMAL), 32u);
    ASSERT_TRUE(WaitForFile(Output("args")));
    EXPECT_EQ(Contents(Output("args")), "a;b\n$(touch\n" + victim + ")\n`x`\n") << "arguments should pass literally";
    // That a file stays absent can't be waited for, so a stray child gets 100 ms to create it
    // before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(access(victim.c_str(), F_OK), 0) << "a shell ran part of a command line";
}

// Starts the probe as another process of the same prefix and returns its report.
std::string RunProbe(const std::string& prefix, const std::string& name, const std::string& report,
                     const std::string& hold, pid_t* running = nullptr)
{
    // Owns the strings that argv points into, so it must not change once the pointers are taken
    // and must outlive the spawn.
    std::vector<std::string> words = {INSTANCE_PROBE, name, report, hold, "first", "second"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The child gets its prefix through the environment. Setting it right before the spawn and
    // clearing it right after limits it to this one process.
    setenv("VLM_PREFIX", prefix.c_str(), 1);
    pid_t child = 0;
    int error = posix_spawn(&child, INSTANCE_PROBE, nullptr, nullptr, argv.data(), environ);
    unsetenv("VLM_PREFIX");
    // The returned text contains no "previous=" line, so the caller's searches fail and print it
    // as the reason.
    if (error != 0 || !WaitForFile(report))
        return "<no report>";
    // A caller that passes running takes over the process and has to wait for it. Otherwise the
    // probe is reaped here, so it has ended before the next one starts.
    if (running != nullptr)
        *running = child;
    else
        waitpid(child, nullptr, 0);
    return Contents(report);
}

TEST_F(ProgramTest, SecondInstanceOnThePrefixSeesAPreviousInstance)
{
    std::string prefix = root_ + "/prefix";
    std::string hold = root_ + "/hold";
    pid_t first = 0;
    // This probe stays alive until the hold file appears, but for no more than 3000 naps of 10 ms,
    // about 30 seconds, so the three probes that follow must report within that time. Each run has
    // its own report file, since an old one would end the wait at once.
    std::string report = RunProbe(prefix, "Probe", root_ + "/r1", hold, &first);
    EXPECT_NE(report.find("previous=0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("tail=first second\n"), std::string::npos) << report;
    report = RunProbe(prefix, "PROBE", root_ + "/r2", "-");
    EXPECT_NE(report.find("previous=1\n"), std::string::npos) << "same name, another case: " << report;
    report = RunProbe(prefix, "OTHER", root_ + "/r3", "-");
    EXPECT_NE(report.find("previous=0\n"), std::string::npos) << "another program: " << report;
    report = RunProbe(root_ + "/elsewhere", "PROBE", root_ + "/r4", "-");
    EXPECT_NE(report.find("previous=0\n"), std::string::npos) << "another prefix: " << report;
    std::ofstream(hold) << "";
    int status = -1;
    // The last probe may start only after the first has really gone, because its expected
    // "previous=0" depends on that.
    waitpid(first, &status, 0);
    EXPECT_EQ(status, 0);
    report = RunProbe(prefix, "PROBE", root_ + "/r5", "-");
    EXPECT_NE(report.find("previous=0\n"), std::string::npos) << "after the first ended: " << report;
}

TEST_F(ProgramTest, RunWinMainJoinsArgumentsWithSingleBlanks)
{
    // Static locals can be used in the lambda without a capture, and only a lambda without
    // captures converts to a plain function pointer.
    static std::string tail;
    static HINSTANCE previous = 0;
    static HINSTANCE instance = 0;
    auto winMain = [](HINSTANCE self, HINSTANCE before, LPSTR commandLine, int) -> int {
        tail = commandLine;
        previous = before;
        instance = self;
        return 42;
    };
    char* argv[] = {const_cast<char*>("install"), const_cast<char*>("/a"), const_cast<char*>("F:\\APPS"), nullptr};
    EXPECT_EQ(plat::RunWinMain("TAILTEST", 3, argv, winMain), 42);
    EXPECT_EQ(tail, "/a F:\\APPS");
    EXPECT_NE(instance, 0);
    EXPECT_EQ(previous, 0);
    // A count of 1 leaves just the program's name, which isn't part of the tail, so the tail is
    // empty although argv still holds more words.
    EXPECT_EQ(plat::RunWinMain("TAILTEST", 1, argv, winMain), 42);
    EXPECT_EQ(tail, "");
    EXPECT_NE(previous, 0) << "the first run's instance still holds its place for this process's life";
}

TEST_F(ProgramTest, ModuleFileNameIsTheHostFileAsADosPath)
{
    char buffer[4096];
    int length = GetModuleFileName(0, buffer, sizeof buffer);
    char expected[4096];
    // /proc/self/exe links to the running binary, which gives the expected path independently of
    // the function under test.
    ASSERT_TRUE(plat::HostToDos(fs::canonical("/proc/self/exe").string(), expected, sizeof expected));
    EXPECT_EQ(length, static_cast<int>(strlen(expected)));
    EXPECT_STREQ(buffer, expected);
    EXPECT_EQ(std::string(buffer, 2), "Z:") << "a build directory outside the prefix lies on Z:";

    std::string library = system_ + "/vlmdef.so";
    std::ofstream(library) << "";
    HINSTANCE module = plat::RegisterModule("MODFILE", nullptr, library.c_str());
    length = GetModuleFileName(module, buffer, sizeof buffer);
    EXPECT_STRCASEEQ(buffer, "C:\\WINDOWS\\SYSTEM\\vlmdef.so");
    // "C:\WINDOWS\SYSTEM\" has 18 characters and "vlmdef.so" 9; the terminating zero isn't
    // counted.
    EXPECT_EQ(length, 27);

    char small[8];
    std::memset(small, '#', sizeof small);
    // A size of 4 leaves room for three characters and the terminating zero: "C:\" is stored, 3
    // comes back, and small[4] must keep its '#'.
    EXPECT_EQ(GetModuleFileName(module, small, 4), 3);
    EXPECT_STREQ(small, "C:\\");
    EXPECT_EQ(small[4], '#') << "written beyond the size";
    EXPECT_EQ(GetModuleFileName(0x0FF0, buffer, sizeof buffer), 0) << "no such module";
    EXPECT_EQ(GetModuleFileName(module, buffer, 0), 0);
}

}
