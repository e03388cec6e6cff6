// The vlmdcl program as a user runs it: exit codes, messages, and the files it leaves.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_prefix.h"
#include "tests/platform/dcl/dcl_streams.h"

// Runs the vlmdcl program as a child process and judges it by its exit status, its two output
// streams and the files in a temporary directory. The fixture makes that directory anew for each
// test, builds the command line, and lists files nobody asked for. The tests hold the program to
// status 0 for success, 1 for a failed operation and 2 for bad usage. A failed run must leave no
// new output, no temporary file and, where an older output exists, that file as it was.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using dcltest::Bytes;

// The status starts at -1, which none of the tests expect, so an unfilled Outcome cannot pass for
// a finished run.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, not as an error, so a caller that must
// tell the two apart has to check that the file exists.
std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Opening this way empties an existing file first, which lets the tests reuse one name for several
// inputs.
void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadBytes(const fs::path& path)
{
    const std::string text = ReadText(path);
    return Bytes(text.begin(), text.end());
}

class VlmdclProgram : public testing::Test {
protected:
    void SetUp() override
    {
        temp_.emplace(testing_support::TempPrefix::Options{.name = "vlmdcl-test", .prefixBelow = true, .use = false});
        dir_ = temp_->Root();
        // Replaces any VLM_PREFIX already set, so the tests do not work on the prefix of whoever
        // runs them.
        setenv("VLM_PREFIX", temp_->Prefix().c_str(), 1);
    }
    void TearDown() override { temp_.reset(); }

    // Runs vlmdcl with the arguments, without a shell; stdout and stderr are kept. With
    // a limit, vlmdcl runs as a shell's `ulimit -f` leaves it: no file may grow past that
    // many blocks of 512 bytes, and SIGXFSZ is as the shell found it.
    Outcome Run(const std::vector<std::string>& arguments, int fileSizeBlocks = 0)
    {
        std::vector<std::string> all{VLMDCL_PROGRAM};
        // After -c and the script, "sh" becomes $0 and the limit $1; shift drops the limit,
        // leaving the program and its arguments in "$@", quoted so that paths stay whole. exec
        // replaces the shell, so the status seen is vlmdcl's own. A limit of 8 allows 8 * 512 =
        // 4096 bytes per file.
        if (fileSizeBlocks > 0)
            all = {"/bin/sh", "-c", "ulimit -f \"$1\" && shift && exec \"$@\"", "sh", std::to_string(fileSizeBlocks),
                   VLMDCL_PROGRAM};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const testing_support::ChildResult child = testing_support::RunChild({.argv = all});
        Outcome outcome;
        outcome.exitCode = child.ExitCode();
        outcome.out = child.out;
        outcome.err = child.err;
        return outcome;
    }

    std::string Path(const char* name) const { return (dir_ / name).string(); }

    // Names in the directory other than the given ones (leftover temporary files).
    std::vector<std::string> OtherFiles(const std::vector<std::string>& expected) const
    {
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            // "prefix" is skipped because the fixture puts it there itself, not vlmdcl.
            if (name != "prefix" && std::find(expected.begin(), expected.end(), name) == expected.end())
                others.push_back(name);
        }
        return others;
    }

    // Optional so that SetUp can create it with its options and TearDown can end it at a fixed
    // point, before the fixture object goes.
    std::optional<testing_support::TempPrefix> temp_;
    fs::path dir_;
};

TEST_F(VlmdclProgram, HelpDescribesTheCommands)
{
    const Outcome outcome = Run({"--help"});
    EXPECT_EQ(outcome.exitCode, 0);
    for (const char* word : {"implode", "explode", "crc", "--ascii", "--dict"})
        EXPECT_NE(outcome.out.find(word), std::string::npos) << "help lacks " << word;
}

TEST_F(VlmdclProgram, ImplodeThenExplodeGivesTheFileBack)
{
    const Bytes data = dcltest::TextLike(60000, 31);
    WriteBytes(Path("data.txt"), data);
    struct Case {
        std::vector<std::string> options;
        BYTE coding;
        BYTE dictionary;
    };
    // The expected bytes are the first two of the stream: the literal coding, then 4, 5 or 6 for
    // 1024, 2048 or 4096.
    const Case cases[] = {
        {{}, 0, 6},   // the defaults: plain literals, 4096 bytes
        {{"--ascii"}, 1, 6},
        {{"--dict", "1024"}, 0, 4},
        {{"--ascii", "--dict", "2048"}, 1, 5},
    };
    for (const Case& test : cases) {
        std::vector<std::string> arguments{"implode"};
        // Options go between the command and the two paths. Each case writes to the same names, so
        // from the second on, the program also has to replace existing outputs.
        arguments.insert(arguments.end(), test.options.begin(), test.options.end());
        arguments.push_back(Path("data.txt"));
        arguments.push_back(Path("data.imp"));
        const Outcome packed = Run(arguments);
        ASSERT_EQ(packed.exitCode, 0) << packed.err;
        const Bytes stream = ReadBytes(Path("data.imp"));
        ASSERT_GE(stream.size(), 2u);
        EXPECT_EQ(stream[0], test.coding);
        EXPECT_EQ(stream[1], test.dictionary);
        const Outcome expanded = Run({"explode", Path("data.imp"), Path("data.out")});
        ASSERT_EQ(expanded.exitCode, 0) << expanded.err;
        EXPECT_TRUE(ReadBytes(Path("data.out")) == data) << "round trip changed the file";
    }
    // Looked at once after all the cases, as leftovers from any of them would still be there.
    EXPECT_TRUE(OtherFiles({"data.txt", "data.imp", "data.out"}).empty()) << "temporary files left";
}

TEST_F(VlmdclProgram, ExplodeFailureNamesTheErrorAndLeavesNoFile)
{
    struct Case {
        const char* fixture;
        const char* message;
    };
    // One fixture for each error number from 1 to 4; the whole message is searched for, so the
    // number and its wording must stay together.
    const Case cases[] = {
        {"bad_dict_00.imp", "error 1: the dictionary size byte is not 4, 5 or 6"},
        {"bad_mode_02.imp", "error 2: the literal coding byte is neither 0 nor 1"},
        {"short_3.imp", "error 3: the compressed data is 4 bytes long or shorter"},
        {"trunc_b6_at_100.imp", "error 4: the compressed data is corrupt or ends early"},
    };
    for (const Case& test : cases) {
        WriteBytes(Path("in.imp"), dcltest::ReadTestData(test.fixture));
        const Outcome outcome = Run({"explode", Path("in.imp"), Path("out.bin")});
        EXPECT_EQ(outcome.exitCode, 1) << test.fixture;
        EXPECT_NE(outcome.err.find(test.message), std::string::npos)
            << test.fixture << ": expected \"" << test.message << "\", got \"" << outcome.err << "\"";
        // No case starts with an output in place, so a file here was made by the failed run.
        EXPECT_FALSE(fs::exists(Path("out.bin"))) << test.fixture << ": output file left behind";
        EXPECT_TRUE(OtherFiles({"in.imp"}).empty()) << test.fixture << ": temporary file left";
    }
}

TEST_F(VlmdclProgram, FailedExplodeKeepsAnExistingOutput)
{
    WriteBytes(Path("in.imp"), dcltest::ReadTestData("trunc_a6_at_5.imp"));
    // A short known content, so that truncating, replacing or deleting the file would all show in
    // the comparison below.
    WriteBytes(Path("out.bin"), Bytes{'o', 'l', 'd'});
    EXPECT_EQ(Run({"explode", Path("in.imp"), Path("out.bin")}).exitCode, 1);
    EXPECT_EQ(ReadText(Path("out.bin")), "old");
}

// A limit on the size of files is a write that fails, as on a full disk: vlmdcl says so,
// ends with its error status and leaves no part of the output (nor touches an older one).
TEST_F(VlmdclProgram, AFileSizeLimitFailsTheWriteAndLeavesNoPartOfTheOutput)
{
    Bytes data(300000);
    // Each byte is bits 13 to 20 of the product, which scatters the values: i = 0 gives 0 and i =
    // 1 gives 187. The data must not compress well, as the output would have to shrink below a
    // seventieth of 300000 bytes to fit the 4096 allowed.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    WriteBytes(Path("big.raw"), data);
    const Outcome fresh = Run({"implode", Path("big.raw"), Path("big.imp")}, 8);
    EXPECT_EQ(fresh.exitCode, 1) << "expected the error status, not a death by SIGXFSZ: " << fresh.err;
    EXPECT_NE(fresh.err.find("big.imp"), std::string::npos) << fresh.err;
    EXPECT_FALSE(fs::exists(Path("big.imp")));
    EXPECT_TRUE(OtherFiles({"big.raw"}).empty()) << "temporary file left";

    // The same failure again with an older output in place, which must survive it; the first run
    // covered the case with none.
    WriteBytes(Path("big.imp"), Bytes{'o', 'l', 'd'});
    EXPECT_EQ(Run({"implode", Path("big.raw"), Path("big.imp")}, 8).exitCode, 1);
    EXPECT_EQ(ReadText(Path("big.imp")), "old");
    EXPECT_TRUE(OtherFiles({"big.raw", "big.imp"}).empty()) << "temporary file left";
}

TEST_F(VlmdclProgram, MissingInputFails)
{
    const Outcome outcome = Run({"explode", Path("absent.imp"), Path("out.bin")});
    EXPECT_EQ(outcome.exitCode, 1);
    // The message has to name the file that is missing, not just report a failure.
    EXPECT_NE(outcome.err.find("absent.imp"), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(Path("out.bin")));
}

TEST_F(VlmdclProgram, CrcPrintsTheScriptForm)
{
    WriteBytes(Path("text.raw"), dcltest::ReadTestData("short_text_b4_storm.raw"));
    WriteBytes(Path("empty"), Bytes{});
    const Outcome outcome = Run({"crc", Path("text.raw"), Path("empty")});
    // One line per file in argument order: 0x, eight upper-case hex digits padded with zeros, a
    // space and the path as given. The whole output is compared, so an extra line would fail too.
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // The value recorded for the fixture in MANIFEST.tsv; the empty file's CRC is 0.
    const std::string expected = "0x347D51C6 " + Path("text.raw") + "\n0x00000000 " + Path("empty") + "\n";
    EXPECT_EQ(outcome.out, expected);
}

TEST_F(VlmdclProgram, CrcGoesOnAfterAMissingFile)
{
    WriteBytes(Path("one"), Bytes{'1'});
    // The missing file comes first, so the line for "one" proves that the program went on. The
    // status still reports the failure.
    const Outcome outcome = Run({"crc", Path("absent"), Path("one")});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out, "0x83DCEFB7 " + Path("one") + "\n");   // zlib's crc32 of "1"
}

TEST_F(VlmdclProgram, BadUsageExitsWith64)
{
    WriteBytes(Path("in"), Bytes{'x'});
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"shrink", Path("in"), Path("out")},
        {"implode", "--dict", "3000", Path("in"), Path("out")},
        {"implode", "--fast", Path("in"), Path("out")},
        {"explode", Path("in")},
        {"crc"},
    };
    for (const auto& arguments : cases) {
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.exitCode, 64) << "arguments: " << arguments.size();
        EXPECT_NE(outcome.err.find("usage"), std::string::npos);
        EXPECT_FALSE(fs::exists(Path("out")));
    }
}

}   // namespace
