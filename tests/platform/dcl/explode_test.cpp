// explode against streams made by other implementations, and its contract with the
// read and write routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dcl/dcl.h"
#include "tests/platform/dcl/dcl_streams.h"

namespace {

using dcltest::Bytes;

// One row of the manifest; name is the file name without its .imp or .raw ending.
struct FixtureCase {
    std::string name;
    UINT expected;   // result explode must give
};

// The cases of MANIFEST.tsv: name in column 1, "ok" or "errN" in column 8.
std::vector<FixtureCase> LoadManifest()
{
    // Stays empty when the manifest cannot be opened, because the reads below then simply fail.
    // ListsEveryFixture turns that into a failure.
    std::vector<FixtureCase> cases;
    std::ifstream manifest(std::string(VLM_SOURCE_DIR) + "/tests/data/dcl/MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line);   // column names
    while (std::getline(manifest, line)) {
        std::vector<std::string> columns;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t'))
            columns.push_back(field);
        // Blank or short lines are passed over, which also keeps columns[7] within range.
        if (columns.size() < 8)
            continue;
        const std::string& expected = columns[7];
        // "err4" loses its first three letters and gives 4. Text without a number there makes
        // stoul throw.
        const UINT result = expected == "ok" ? 0 : static_cast<UINT>(std::stoul(expected.substr(3)));
        cases.push_back(FixtureCase{columns[0], result});
    }
    return cases;
}

// Each manifest row becomes a test of its own, so one bad stream does not hide the others.
class ExplodeFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(ExplodeFixture, GivesTheRecordedResultAndBytes)
{
    const FixtureCase& fixture = GetParam();
    const Bytes input = dcltest::ReadTestData(fixture.name + ".imp");
    const dcltest::StreamRun run = dcltest::Explode(input);
    EXPECT_EQ(run.result, fixture.expected)
        << "expected result " << fixture.expected << ", got " << run.result;
    // The limit on reads holds for damaged streams too, so it is checked before the branch on the
    // result.
    EXPECT_LE(run.largestRequest, 2048u) << "a read asked for " << run.largestRequest << " bytes";
    // For a stream that must fail, only the result number is compared; its output is not looked
    // at.
    if (fixture.expected == CMP_NO_ERROR) {
        const Bytes raw = dcltest::ReadTestData(fixture.name + ".raw");
        ASSERT_EQ(run.output.size(), raw.size())
            << "expected " << raw.size() << " expanded bytes, got " << run.output.size();
        EXPECT_TRUE(run.output == raw) << "expanded bytes differ from " << fixture.name << ".raw";
    }
}

// The fixture name becomes part of the test name, so names in the manifest must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Manifest, ExplodeFixture, testing::ValuesIn(LoadManifest()),
                         [](const testing::TestParamInfo<FixtureCase>& param) { return param.param.name; });

TEST(ExplodeManifest, ListsEveryFixture)
{
    // Guards against a suite that passes because it had nothing to run. More rows may be added
    // without a change here.
    EXPECT_GE(LoadManifest().size(), 34u) << "MANIFEST.tsv was not found or lost rows";
}

// The read routine may hand over fewer bytes than asked; only 0 is the end.
TEST(ExplodeReads, ShortReadsGiveTheSameBytes)
{
    const Bytes input = dcltest::ReadTestData("mixed_16385_a4_storm.imp");
    const Bytes raw = dcltest::ReadTestData("mixed_16385_a4_storm.raw");
    // 5: the smallest first read that is accepted; 7 and 9 straddle the 8-byte refill.
    for (UINT deliver : {5u, 7u, 9u, 100u, 2047u, 2048u}) {
        dcltest::ExplodeOptions options;
        // This caps each read, not just the first, so with 5 the whole stream arrives in pieces of
        // at most five bytes.
        options.deliver = deliver;
        const dcltest::StreamRun run = dcltest::Explode(input, options);
        EXPECT_EQ(run.result, 0u) << "deliver " << deliver << ": expected 0, got " << run.result;
        EXPECT_TRUE(run.output == raw) << "deliver " << deliver << ": expanded bytes differ";
        EXPECT_LE(run.largestRequest, 2048u) << "deliver " << deliver;
    }
}

TEST(ExplodeReads, AsksForAtMost2048BytesOnALongStream)
{
    // The packed form must itself be longer than one request, or the test would say little about
    // later reads.
    const Bytes raw = dcltest::TextLike(300000, 7);
    const dcltest::StreamRun packed = dcltest::Implode(raw, CMP_ASCII, 4096);
    ASSERT_EQ(packed.result, 0u);
    const dcltest::StreamRun run = dcltest::Explode(packed.output);
    EXPECT_EQ(run.result, 0u);
    EXPECT_TRUE(run.output == raw);
    // Exactly 2048 is expected here, where other tests only set an upper limit: explode has to ask
    // for full blocks.
    EXPECT_EQ(run.largestRequest, 2048u) << "expected requests of 2048 bytes, largest was "
                                         << run.largestRequest;
}

// Only the first read decides result 3, even when later reads would have given more.
TEST(ExplodeReads, FirstReadOfFourBytesIsTooShort)
{
    const Bytes input = dcltest::ReadTestData("short_text_b6_storm.imp");
    // One byte and four bytes are the two ends of the range that is too short; five is accepted in
    // the test above.
    for (UINT deliver : {1u, 4u}) {
        dcltest::ExplodeOptions options;
        options.deliver = deliver;
        const dcltest::StreamRun run = dcltest::Explode(input, options);
        EXPECT_EQ(run.result, 3u) << "deliver " << deliver << ": expected 3, got " << run.result;
        // The result alone would not show a stray write made before the check.
        EXPECT_TRUE(run.output.empty()) << "nothing may be written after a short first read";
    }
}

// The two header bytes as they are put into the stream, and the result they must give.
struct HeaderCase {
    BYTE coding;
    BYTE dictionary;
    UINT expected;
    const char* why;
};

TEST(ExplodeHeader, ChecksBothBytes)
{
    const HeaderCase cases[] = {
        {0, 4, 0, "plain literals, 1024-byte dictionary"},
        {1, 6, 0, "coded literals, 4096-byte dictionary"},
        {0, 3, 1, "dictionary byte just below 4"},
        {1, 7, 1, "dictionary byte just above 6"},
        {2, 5, 2, "literal byte 2"},
        {0xFF, 4, 2, "literal byte 255"},
        {2, 0, 1, "both bad: the dictionary byte is checked first"},
    };
    for (const HeaderCase& header : cases) {
        // Coded rows use a real coded stream, the others a hand-made plain one; the header
        // is judged before any symbol is read.
        dcltest::BitWriter writer({0, 4});
        // The literal takes 9 bits, and the end 9 more plus its length code, so the body fills at
        // least three bytes. With the two of the header that meets the minimum of five, and result
        // 3 cannot get in the way.
        writer.PutLiteral('A');
        writer.PutEnd();
        Bytes input = header.coding == CMP_ASCII ? dcltest::ReadTestData("short_text_a6_storm.imp")
                                                 : writer.Finish();
        // Both bytes are overwritten after the body is built. In the rows that expect 0 the body
        // must therefore suit the header: coded literals for 1, plain ones for 0.
        input[0] = header.coding;
        input[1] = header.dictionary;
        const dcltest::StreamRun run = dcltest::Explode(input);
        EXPECT_EQ(run.result, header.expected)
            << header.why << ": expected " << header.expected << ", got " << run.result;
    }
}

// One match after a known number of literals. It is valid as long as distance is not greater than
// literals.
struct DistanceCase {
    unsigned literals;   // bytes written before the match
    unsigned length;
    unsigned distance;
    UINT expected;
    const char* why;
};

TEST(ExplodeDistances, MayNotReachBeforeTheFirstByte)
{
    // The rows come in pairs around the limit: after three bytes distance 3 is good and distance 4
    // gives result 4; after two bytes the same holds for 2 and 3, with the shorter distance form
    // of length 2.
    const DistanceCase cases[] = {
        {1, 3, 1, 0, "distance 1 after one byte: a run"},
        {4, 12, 4, 0, "overlapping copy repeats the last four bytes"},
        {3, 5, 3, 0, "distance equal to the output so far"},
        {3, 5, 4, 4, "one byte before the start"},
        {0, 3, 1, 4, "a match before any output"},
        {2, 2, 2, 0, "length 2 with its two low bits"},
        {2, 2, 3, 4, "length 2 reaching one byte too far"},
    };
    for (const DistanceCase& test : cases) {
        dcltest::BitWriter writer({0, 4});
        for (unsigned index = 0; index < test.literals; ++index)
            writer.PutLiteral(static_cast<BYTE>('a' + index));
        // The 4 must agree with the second header byte above, since it sets how many low bits of
        // the distance are written.
        writer.PutMatch(test.length, test.distance, 4);
        writer.PutEnd();
        const dcltest::StreamRun run = dcltest::Explode(writer.Finish());
        EXPECT_EQ(run.result, test.expected)
            << test.why << ": expected " << test.expected << ", got " << run.result;
        if (test.expected == 0) {
            Bytes expected;
            for (unsigned index = 0; index < test.literals; ++index)
                expected.push_back(static_cast<BYTE>('a' + index));
            // Copied byte by byte, because a match may read bytes it has just produced. Four
            // literals "abcd" with length 12 and distance 4 give "abcd" four times; "a" with
            // length 3 and distance 1 gives "aaaa".
            for (unsigned index = 0; index < test.length; ++index)
                expected.push_back(expected[expected.size() - test.distance]);
            EXPECT_TRUE(run.output == expected) << test.why << ": wrong bytes";
        }
    }
}

// The farthest distance of each dictionary, taken after the first hand-over to the write
// routine, so that it reaches into the history kept from the earlier output.
TEST(ExplodeDistances, FarthestDistanceOfEachDictionary)
{
    for (unsigned bits : {4u, 5u, 6u}) {
        // 1024, 2048 and 4096 for 4, 5 and 6 bits: 64 distance codes, each with that many low
        // bits.
        const unsigned farthest = 64u << bits;
        // Random bytes make a copy from a slightly wrong place show up. 9000 of them are more than
        // twice the largest distance.
        const Bytes raw = dcltest::RandomBytes(9000, bits);
        dcltest::BitWriter writer({0, static_cast<BYTE>(bits)});
        for (BYTE byte : raw)
            writer.PutLiteral(byte);
        // 518 is less than even the smallest of the three distances, so the match never reads its
        // own output and the expected bytes are a plain slice of raw.
        writer.PutMatch(518, farthest, bits);
        writer.PutEnd();
        const dcltest::StreamRun run = dcltest::Explode(writer.Finish());
        ASSERT_EQ(run.result, 0u) << "dictionary bits " << bits << ": expected 0, got " << run.result;
        // The comparison below reads 518 bytes from position 9000 of the output, so the size has
        // to be right first. With 4 bits those bytes must equal raw from 7976 up to 8494.
        ASSERT_EQ(run.output.size(), raw.size() + 518);
        EXPECT_TRUE(std::equal(raw.end() - farthest, raw.end() - farthest + 518, raw.size() + run.output.begin()))
            << "dictionary bits " << bits << ": the match copied the wrong bytes";
    }
}

// Every cut of a good stream is an early end; what was expanded before it is a prefix.
TEST(ExplodeDamage, EveryTruncationIsAnEarlyEnd)
{
    for (const char* name : {"short_text_a6_storm", "short_text_b4_storm", "repeats_1k_b5_storm"}) {
        const Bytes input = dcltest::ReadTestData(std::string(name) + ".imp");
        const Bytes raw = dcltest::ReadTestData(std::string(name) + ".raw");
        // Starts at 5, since a shorter input is refused as a short first read with result 3. The
        // full length is left out because it would succeed.
        for (size_t cut = 5; cut < input.size(); ++cut) {
            const dcltest::StreamRun run = dcltest::Explode(Bytes(input.begin(), input.begin() + cut));
            ASSERT_EQ(run.result, 4u) << name << " cut to " << cut << ": expected 4, got " << run.result;
            // Has to stop the test: std::equal walks raw for as long as the output lasts and would
            // run past its end.
            ASSERT_LE(run.output.size(), raw.size());
            ASSERT_TRUE(std::equal(run.output.begin(), run.output.end(), raw.begin()))
                << name << " cut to " << cut << ": output is not a prefix of the data";
        }
    }
}

TEST(ExplodeDamage, BytesAfterTheEndCodeAreIgnored)
{
    Bytes input = dcltest::ReadTestData("mixed_4096_b6_storm.imp");
    const Bytes raw = dcltest::ReadTestData("mixed_4096_b6_storm.raw");
    // 3000 bytes are more than one request of 2048, so the tail cannot fit into a single read.
    input.insert(input.end(), 3000, 0xEE);
    const dcltest::StreamRun run = dcltest::Explode(input);
    EXPECT_EQ(run.result, 0u) << "expected 0, got " << run.result;
    EXPECT_TRUE(run.output == raw);
}

// State may only live in the work area: its old content and its alignment do not matter.
TEST(ExplodeWorkArea, AnyContentAndAlignment)
{
    const Bytes input = dcltest::ReadTestData("mixed_16385_b6_storm.imp");
    const Bytes raw = dcltest::ReadTestData("mixed_16385_b6_storm.raw");
    // Offsets 0 to 7 put the work area at every position within eight bytes.
    for (size_t misalign = 0; misalign < 8; ++misalign) {
        // All bits clear and all bits set, beside the 0xA5 that the other tests use by default.
        // Each run gets a new block, so nothing carries over between them.
        for (BYTE fill : {BYTE{0x00}, BYTE{0xFF}}) {
            dcltest::ExplodeOptions options;
            options.misalign = misalign;
            options.fill = fill;
            const dcltest::StreamRun run = dcltest::Explode(input, options);
            EXPECT_EQ(run.result, 0u) << "misalign " << misalign << ", fill " << int{fill};
            EXPECT_TRUE(run.output == raw) << "misalign " << misalign << ", fill " << int{fill};
        }
    }
}

}   // namespace
