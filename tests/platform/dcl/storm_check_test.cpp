// Cross-checks with StormLib: its explode expands what implode makes, and explode expands
// what its implode makes, on data beyond the fixtures.
#include <gtest/gtest.h>

#include <string>

#include "platform/dcl/dcl.h"
#include "tests/platform/dcl/dcl_streams.h"
#include "tests/platform/dcl/storm_bridge.h"

namespace {

using dcltest::Bytes;

// Sets implode and explode against StormLib in both directions, so that an error shared by the
// project's own pair cannot hide in a round trip. Streams from implode are expanded by StormLib
// under each of six settings, and streams from StormLib are expanded by explode. The second
// direction takes no setting, because StormLib's side chooses its own.
struct Shape {
    const char* name;
    Bytes data;
};

// StormLib's buffer function reports an empty result as a failure, so no empty shape.
std::vector<Shape> Shapes()
{
    return {
        {"one_byte", {0x42}},
        {"run_70000", dcltest::Run(70000, 0x20)},
        {"random_70000", dcltest::RandomBytes(70000, 21)},
        {"text_120000", dcltest::TextLike(120000, 22)},
        {"period_1024", dcltest::Periodic(20000, 1024, 23)},
        {"period_4096", dcltest::Periodic(30000, 4096, 24)},
        {"period_2", dcltest::Periodic(3000, 2, 25)},
    };
}

struct Setting {
    UINT coding;
    UINT dictionary;
};

class StormExpandsImplode : public testing::TestWithParam<Setting> {};

TEST_P(StormExpandsImplode, SameBytes)
{
    const Setting setting = GetParam();
    for (const Shape& shape : Shapes()) {
        const dcltest::StreamRun packed = dcltest::Implode(shape.data, setting.coding, setting.dictionary);
        ASSERT_EQ(packed.result, 0u);
        Bytes expanded;
        // The original size is passed because the bridge sizes its output buffer from it. The
        // vector comes back cut to what StormLib really gave, so comparing it also catches a wrong
        // length.
        ASSERT_TRUE(storm::Explode(packed.output, shape.data.size(), expanded))
            << shape.name << ": StormLib could not expand the stream";
        EXPECT_TRUE(expanded == shape.data)
            << shape.name << ": expected " << shape.data.size() << " bytes, StormLib gave "
            << expanded.size();
    }
}

TEST_P(StormExpandsImplode, EveryByteValueCoded)
{
    const Setting setting = GetParam();
    Bytes all;
    // 7 is odd, so value * 7 taken modulo 256 visits every byte value once per round; value 37
    // gives 259, stored as 3. The first 256 bytes are therefore all different and cannot be
    // matched, which forces each value out as a literal. Later rounds start one higher and repeat
    // stretches of the first, so matches can follow.
    for (unsigned round = 0; round < 3; ++round)
        for (unsigned value = 0; value < 256; ++value)
            all.push_back(static_cast<BYTE>(value * 7 + round));
    const dcltest::StreamRun packed = dcltest::Implode(all, setting.coding, setting.dictionary);
    Bytes expanded;
    ASSERT_TRUE(storm::Explode(packed.output, all.size(), expanded));
    EXPECT_TRUE(expanded == all) << "StormLib reads some literal code differently";
}

// Both codings with each of the three dictionary sizes; every StormExpandsImplode test runs once
// per entry.
const Setting kSettings[] = {
    {CMP_BINARY, 1024},
    {CMP_BINARY, 2048},
    {CMP_BINARY, 4096},
    {CMP_ASCII, 1024},
    {CMP_ASCII, 2048},
    {CMP_ASCII, 4096},
};

INSTANTIATE_TEST_SUITE_P(Settings, StormExpandsImplode, testing::ValuesIn(kSettings),
                         [](const testing::TestParamInfo<Setting>& param) {
                             // The std::string around the choice is needed: two plain character
                             // pointers cannot be joined with +.
                             return std::string(param.param.coding == CMP_ASCII ? "coded" : "plain") +
                                    "_" + std::to_string(param.param.dictionary);
                         });

TEST(ExplodeExpandsStorm, SameBytes)
{
    for (const Shape& shape : Shapes()) {
        Bytes packed;
        // Stops at the first shape StormLib cannot pack, since there would be no stream to hand to
        // explode.
        ASSERT_TRUE(storm::Implode(shape.data, packed)) << shape.name;
        const dcltest::StreamRun run = dcltest::Explode(packed);
        EXPECT_EQ(run.result, 0u) << shape.name << ": expected 0, got " << run.result;
        EXPECT_TRUE(run.output == shape.data) << shape.name << ": expected " << shape.data.size()
                                              << " bytes, got " << run.output.size();
    }
}

}   // namespace
