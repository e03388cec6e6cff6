// implode: every literal coding and dictionary size, on data of many shapes, expanded
// again by explode.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "platform/dcl/dcl.h"
#include "tests/platform/dcl/dcl_streams.h"

namespace {

using dcltest::Bytes;

// Checks implode by sending generated data through it and back through explode, under six pairs of
// literal coding and dictionary size. The parameterised tests take one pair per run and ask three
// things of it: that the bytes come back, that the stream's first two bytes record the pair, and
// that repeated data really shrinks. The plain tests below them compare the two codings on text,
// force all 256 values through the literal coder, and check that bad settings give their own error
// with no output.
struct Shape {
    const char* name;
    Bytes data;
};

// Data that exercises the matcher's edges: nothing, one byte, long runs (longest matches,
// distance 1), incompressible bytes, text, and repeats at and around each dictionary size.
std::vector<Shape> Shapes()
{
    return {
        {"empty", {}},
        {"one_byte", {0x42}},
        {"two_bytes", {0x00, 0xFF}},
        {"run_100000", dcltest::Run(100000, 0)},
        {"run_519", dcltest::Run(519, 'x')},
        {"random_70000", dcltest::RandomBytes(70000, 1)},
        {"text_200000", dcltest::TextLike(200000, 2)},
        {"period_1024", dcltest::Periodic(20000, 1024, 3)},
        {"period_1025", dcltest::Periodic(20000, 1025, 4)},
        {"period_2048", dcltest::Periodic(20000, 2048, 5)},
        {"period_4096", dcltest::Periodic(30000, 4096, 6)},
        {"period_4097", dcltest::Periodic(30000, 4097, 7)},
        {"period_3", dcltest::Periodic(5000, 3, 8)},
    };
}

struct Setting {
    UINT coding;
    UINT dictionary;
};

const Setting kSettings[] = {
    {CMP_BINARY, 1024},
    {CMP_BINARY, 2048},
    {CMP_BINARY, 4096},
    {CMP_ASCII, 1024},
    {CMP_ASCII, 2048},
    {CMP_ASCII, 4096},
};

// Google Test accepts only letters, digits and underscores in these names, and each must be unique
// within the suite. {CMP_ASCII, 2048} becomes "coded_2048".
std::string SettingName(const Setting& setting)
{
    return std::string(setting.coding == CMP_ASCII ? "coded" : "plain") + "_" +
           std::to_string(setting.dictionary);
}

class ImplodeRoundTrip : public testing::TestWithParam<Setting> {};

// ASSERT guards the packing, since a failed or too short stream would make the expansion
// meaningless. EXPECT on the expansion lets the remaining shapes still run.
TEST_P(ImplodeRoundTrip, ExplodeGivesTheDataBack)
{
    const Setting setting = GetParam();
    for (const Shape& shape : Shapes()) {
        const dcltest::StreamRun packed = dcltest::Implode(shape.data, setting.coding, setting.dictionary);
        ASSERT_EQ(packed.result, 0u) << shape.name << ": implode gave " << packed.result;
        ASSERT_GT(packed.output.size(), 4u) << shape.name << ": explode refuses streams of 4 bytes or fewer";
        const dcltest::StreamRun run = dcltest::Explode(packed.output);
        EXPECT_EQ(run.result, 0u) << shape.name << ": expected explode 0, got " << run.result;
        // Comparing with == inside EXPECT_TRUE keeps the bytes themselves out of the failure
        // message. "(different)" marks output of the right length with wrong content.
        EXPECT_TRUE(run.output == shape.data)
            << shape.name << ": expected " << shape.data.size() << " bytes back, got "
            << run.output.size() << (run.output.size() == shape.data.size() ? " (different)" : "");
    }
}

TEST_P(ImplodeRoundTrip, HeaderNamesTheSetting)
{
    const Setting setting = GetParam();
    const dcltest::StreamRun packed = dcltest::Implode(dcltest::TextLike(100, 1), setting.coding,
                                                       setting.dictionary);
    // Must stop here on a shorter stream, as the checks below index bytes 0 and 1.
    ASSERT_GE(packed.output.size(), 2u);
    // The byte is the n for which 64 << n is the dictionary size: 64 << 4 = 1024, 64 << 5 = 2048.
    // Whatever is neither of these falls to 6, so a new size needs its own arm.
    const unsigned dictionaryByte = setting.dictionary == 1024 ? 4 : setting.dictionary == 2048 ? 5
                                                                                                : 6;
    EXPECT_EQ(packed.output[0], setting.coding) << "expected literal byte " << setting.coding;
    EXPECT_EQ(packed.output[1], dictionaryByte) << "expected dictionary byte " << dictionaryByte;
}

// A matcher that quietly fell back to literals would still round-trip; these bounds catch it.
TEST_P(ImplodeRoundTrip, FindsTheMatches)
{
    const Setting setting = GetParam();
    const dcltest::StreamRun run = dcltest::Implode(dcltest::Run(100000, 0), setting.coding,
                                                    setting.dictionary);
    EXPECT_LT(run.output.size(), 800u) << "a run of 100000 bytes took " << run.output.size();
    // The period equals the dictionary size, so the nearest full repeat lies at the farthest
    // distance the setting names. A matcher that stops one byte short would miss it.
    const Bytes periodic = dcltest::Periodic(40000, setting.dictionary, 9);
    const dcltest::StreamRun repeats = dcltest::Implode(periodic, setting.coding, setting.dictionary);
    // The bound grows with the period, because the first period has nothing earlier to copy: 3048
    // bytes for 1024 and 9192 for 4096, out of 40000.
    EXPECT_LT(repeats.output.size(), setting.dictionary * 2 + 1000)
        << "data repeating every " << setting.dictionary << " bytes took " << repeats.output.size();
}

INSTANTIATE_TEST_SUITE_P(Settings, ImplodeRoundTrip, testing::ValuesIn(kSettings),
                         [](const testing::TestParamInfo<Setting>& param) { return SettingName(param.param); });

// Text and dictionary are the same in both calls, so a difference in size comes from the literal
// coding alone.
TEST(ImplodeCoding, CodedLiteralsPayOffOnText)
{
    const Bytes text = dcltest::TextLike(50000, 11);
    const size_t plain = dcltest::Implode(text, CMP_BINARY, 4096).output.size();
    const size_t coded = dcltest::Implode(text, CMP_ASCII, 4096).output.size();
    EXPECT_LT(coded, plain) << "coded " << coded << " bytes, plain " << plain;
}

TEST(ImplodeCoding, EveryByteValueAsALiteral)
{
    Bytes all;
    // The 256 values are all different, so no earlier bytes can be matched and each one has to go
    // out as a literal. The counter is wider than a BYTE, which would wrap at 255 and never end
    // the loop.
    for (unsigned value = 0; value < 256; ++value)
        all.push_back(static_cast<BYTE>(value));
    const dcltest::StreamRun packed = dcltest::Implode(all, CMP_ASCII, 1024);
    const dcltest::StreamRun run = dcltest::Explode(packed.output);
    EXPECT_EQ(run.result, 0u);
    EXPECT_TRUE(run.output == all);
}

struct ArgumentCase {
    UINT coding;
    UINT dictionary;
    UINT expected;
};

TEST(ImplodeArguments, RejectsBadSettings)
{
    // Each case has one bad argument, so the expected error has one cause. 4095 shows that a near
    // miss is not rounded up to 4096.
    const ArgumentCase cases[] = {
        {2, 4096, CMP_INVALID_MODE},
        {CMP_BINARY, 512, CMP_INVALID_DICTSIZE},
        {CMP_ASCII, 4095, CMP_INVALID_DICTSIZE},
        {CMP_ASCII, 8192, CMP_INVALID_DICTSIZE},
    };
    for (const ArgumentCase& test : cases) {
        const dcltest::StreamRun run = dcltest::Implode(Bytes{1, 2, 3}, test.coding, test.dictionary);
        EXPECT_EQ(run.result, test.expected) << "coding " << test.coding << ", dictionary "
                                             << test.dictionary << ": got " << run.result;
        EXPECT_TRUE(run.output.empty()) << "nothing may be written for bad settings";
    }
}

}   // namespace
