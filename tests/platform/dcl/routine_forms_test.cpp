// The two forms of explode and implode, with and without a context for the read and
// write routines: the same streams give the same results and bytes, and a routine that
// is missing is refused alike, after the settings have been checked.
#include <gtest/gtest.h>

#include "platform/dcl/dcl.h"
#include "tests/platform/dcl/dcl_streams.h"

namespace {

using dcltest::Bytes;

// Runs the same data through the two forms of implode and explode and requires equal results,
// bytes and read counts. One test does this for whole streams and another for a stream cut in
// half, where both forms must fail alike. The last calls the library directly with null routines,
// to fix which error comes first when several arguments are bad.
struct FormCase {
    const char* name;
    Bytes data;
    UINT coding;
    UINT dictionary;
};

std::vector<FormCase> Cases()
{
    // Between them the cases use both codings and all three dictionary sizes, without running
    // every pair.
    return {
        {"text, coded literals", dcltest::TextLike(20000, 1), CMP_ASCII, 4096},
        {"random bytes", dcltest::RandomBytes(9000, 2), CMP_BINARY, 1024},
        {"one long run", dcltest::Run(70000, 'x'), CMP_BINARY, 2048},
        {"a single byte", Bytes{42}, CMP_ASCII, 1024},
    };
}

TEST(RoutineForms, ImplodeAndExplodeGiveTheSameBytesEitherWay)
{
    for (const FormCase& test : Cases()) {
        const dcltest::StreamRun withContext = dcltest::Implode(test.data, test.coding, test.dictionary);
        const dcltest::StreamRun plain = dcltest::Implode(test.data, test.coding, test.dictionary, true);
        EXPECT_EQ(plain.result, withContext.result) << test.name;
        EXPECT_TRUE(plain.output == withContext.output) << test.name << ": imploded bytes differ";

        dcltest::ExplodeOptions plainOptions;
        plainOptions.plainRoutines = true;
        // Both expansions read the stream made by the context form, so a difference between them
        // can only come from explode.
        const dcltest::StreamRun expanded = dcltest::Explode(withContext.output);
        const dcltest::StreamRun plainExpanded = dcltest::Explode(withContext.output, plainOptions);
        EXPECT_EQ(expanded.result, CMP_NO_ERROR) << test.name;
        EXPECT_EQ(plainExpanded.result, CMP_NO_ERROR) << test.name;
        EXPECT_TRUE(expanded.output == test.data) << test.name << ": context form";
        EXPECT_TRUE(plainExpanded.output == test.data) << test.name << ": plain form";
        // Equal output alone would not show that one form asks for its input in a different
        // pattern.
        EXPECT_EQ(plainExpanded.reads, expanded.reads) << test.name;
    }
}

TEST(RoutineForms, DamagedStreamGivesTheSameResultEitherWay)
{
    Bytes stream = dcltest::Implode(dcltest::TextLike(5000, 3), CMP_ASCII, 4096).output;
    // Dropping the second half makes explode run out of input before the end of the stream. What
    // it wrote up to then is compared as well as the result.
    stream.resize(stream.size() / 2);
    dcltest::ExplodeOptions plainOptions;
    plainOptions.plainRoutines = true;
    const dcltest::StreamRun withContext = dcltest::Explode(stream);
    const dcltest::StreamRun plain = dcltest::Explode(stream, plainOptions);
    EXPECT_EQ(withContext.result, CMP_ABORT);
    EXPECT_EQ(plain.result, CMP_ABORT);
    EXPECT_TRUE(plain.output == withContext.output);
}

UINT ReadNothing(char*, UINT*) { return 0; }
UINT TakeAll(char*, UINT* size) { return *size; }

TEST(RoutineForms, MissingRoutinesAreRefusedAfterTheSettings)
{
    std::vector<char> explodeWork(EXPLODE_WORK_SIZE);
    std::vector<char> implodeWork(IMPLODE_WORK_SIZE);
    EXPECT_EQ(explode(nullptr, TakeAll, explodeWork.data()), CMP_ABORT);
    EXPECT_EQ(explode(ReadNothing, nullptr, explodeWork.data()), CMP_ABORT);
    // The cast gives the null a type, which picks the form with a context; the last argument is
    // that context.
    EXPECT_EQ(explode(static_cast<DCL_READ_CONTEXT>(nullptr), nullptr, explodeWork.data(), nullptr),
              CMP_ABORT);
    EXPECT_EQ(implode(nullptr, TakeAll, implodeWork.data(), CMP_BINARY, 4096), CMP_ABORT);
    EXPECT_EQ(implode(ReadNothing, nullptr, implodeWork.data(), CMP_BINARY, 4096), CMP_ABORT);
    // Two faults at once: the read routine is null and the coding is 2. Getting CMP_INVALID_MODE
    // instead of CMP_ABORT shows that settings are checked first; the next call does the same for
    // the dictionary size.
    EXPECT_EQ(implode(nullptr, TakeAll, implodeWork.data(), 2, 4096), CMP_INVALID_MODE);
    EXPECT_EQ(implode(nullptr, TakeAll, implodeWork.data(), CMP_ASCII, 512), CMP_INVALID_DICTSIZE);
}

}   // namespace
