// The tool vlmprofile, run as a program: its commands, its exit status and messages.

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "profile_fixture.h"

namespace {

struct Outcome {
    // -1 when there is none: the pipe could not be opened, or the shell did not end by itself.
    int status;          // exit status
    std::string out;     // what it printed
    std::string error;   // what it said on stderr
};

class VlmprofileTest : public ProfileTest {
protected:
    // Runs the tool with `arguments` (already quoted for the shell) from the test's
    // directory, with the test's prefix.
    Outcome Run(const std::string& arguments)
    {
        // popen hands back a single stream, so stderr goes to a file in the test's directory and
        // is read from there afterwards.
        const std::string errorFile = Host("stderr.txt");
        // `arguments` stands outside the quotes, so the shell splits it and expands it.
        // VLMPROFILE_PATH must be a string literal, as it is joined to its neighbours at compile
        // time. If the cd fails, the tool is not run.
        const std::string command = "cd '" + root_ + "' && '" VLMPROFILE_PATH "' --prefix '" +
                                    root_ + "/prefix' " + arguments + " 2>'" + errorFile + "'";
        Outcome outcome;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return Outcome{-1, "", "popen failed"};
        char chunk[256];
        size_t got;
        // Output is read to its end before pclose, so the tool cannot block on a full pipe while
        // the test waits for it.
        while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
            outcome.out.append(chunk, got);
        // pclose waits for the command to finish; only then is the file with its messages complete
        // and ready for Get.
        const int status = pclose(pipe);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.error = Get(errorFile);
        return outcome;
    }
};

TEST_F(VlmprofileTest, CommandsReadAndWriteByTheProfileRules)
{
    struct Step {
        const char* arguments;
        int status;
        const char* out;
    };
    // The order matters, because each step is a new process that finds what earlier steps left in
    // the files. Four backslashes here are two in the string and one after the shell, which gives
    // C:\WINDOWS\tool.ini. The default -1 is printed as 65536 - 1 = 65535.
    const Step steps[] = {
        {"set ./t.ini Mail Name Alice", 0, ""},
        {"set ./t.ini Mail Count 12", 0, ""},
        {"set ./t.ini Other x 1", 0, ""},
        {"get ./t.ini mail name", 0, "Alice\n"},
        {"get ./t.ini Mail Missing", 1, ""},   // missing, no default
        {"get ./t.ini Mail Missing fallback", 0, "fallback\n"},
        {"int ./t.ini Mail Count 0", 0, "12\n"},
        {"int ./t.ini Mail Missing -1", 0, "65535\n"},   // the 16-bit result
        {"sections ./t.ini", 0, "Mail\nOther\n"},
        {"keys ./t.ini MAIL", 0, "Name\nCount\n"},
        {"keys ./t.ini Nowhere", 1, ""},
        {"delete ./t.ini Mail Name", 0, ""},
        {"keys ./t.ini Mail", 0, "Count\n"},
        {"delete ./t.ini Other", 0, ""},
        {"sections ./t.ini", 0, "Mail\n"},
        {"sections ./absent.ini", 1, ""},
        {"set TOOL.INI S k v", 0, ""},   // bare: the Windows directory
        {"get C:\\\\WINDOWS\\\\tool.ini s K", 0, "v\n"},
        {"get Q:\\\\X.INI s k", 1, ""},        // no such drive
        {"set ./t.ini Mail Flag -h", 0, ""},   // an option's spelling as a value
        {"get ./t.ini Mail Flag", 0, "-h\n"},
        {"get ./t.ini Mail None --help", 0, "--help\n"},   // and as a default
        {"delete ./t.ini Mail Flag", 0, ""},
        {"frobnicate ./t.ini", 64, ""},   // the usage status of every tool
        {"get ./t.ini", 64, ""},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Outcome got = Run(steps[i].arguments);
        EXPECT_EQ(got.status, steps[i].status) << "step " << i << " (" << steps[i].arguments
                                               << "): stderr " << got.error;
        EXPECT_EQ(got.out, steps[i].out) << "step " << i << " (" << steps[i].arguments << ")";
        // Each failure, whether a missing key (1) or wrong usage (64), must explain itself in
        // exactly one line on stderr.
        if (steps[i].status != 0) {
            EXPECT_EQ(std::count(got.error.begin(), got.error.end(), '\n'), 1)
                << "step " << i << ": expected a one-line message, got " << got.error;
        }
    }
    // Name, Flag and the section Other were deleted again, so only Count is left.
    EXPECT_EQ(Get(Host("t.ini")), "[Mail]\r\nCount=12\r\n");
}

TEST_F(VlmprofileTest, RefusedWriteSaysWhy)
{
    Put(Host("t.ini"), "[A]\r\nk=1\r\n");
    // The shell's printf makes the real CR and LF, and the double quotes keep the result one
    // argument. Command substitution drops line feeds at the end, so the text after them is what
    // keeps this one in the value.
    const Outcome injected = Run("set ./t.ini A k \"$(printf 'x\\r\\n[B]')\"");
    EXPECT_EQ(injected.status, 1);
    EXPECT_NE(injected.error.find("line break"), std::string::npos) << injected.error;
    ASSERT_EQ(chmod(Host("t.ini").c_str(), 0444), 0);
    const Outcome readOnly = Run("set ./t.ini A k 2");
    EXPECT_EQ(readOnly.status, 1);
    EXPECT_NE(readOnly.error.find("read-only"), std::string::npos) << readOnly.error;
    // Neither refusal may leave a trace, so the file still has the content it started with.
    EXPECT_EQ(Get(Host("t.ini")), "[A]\r\nk=1\r\n");
}

TEST_F(VlmprofileTest, HelpDocumentsTheCommands)
{
    // As the first argument --help is an option, unlike in the steps above, where it stands in a
    // value's place and is taken as text.
    const Outcome help = Run("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"get", "set", "delete", "sections", "keys", "int", "--prefix"})
        EXPECT_NE(help.out.find(command), std::string::npos) << "expected --help to name " << command;
}

}
