/*
 * Runs explode and implode over byte vectors and builds compressed streams by hand for the tests.
 * Explode and Implode each set up a Streams record that lives for one call; the read routine takes
 * input from it, and the write routine appends to the StreamRun it points to. Routines without a
 * context find the same record through gPlainStreams, which is set only around the call, so such
 * runs must not overlap. BitWriter appends in call order, so PutEnd has to come last before
 * Finish. The data makers depend on their arguments alone and give the same bytes each time.
 */
#include "tests/platform/dcl/dcl_streams.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "platform/dcl/codes.h"
#include "platform/dcl/dcl.h"

namespace dcltest {
namespace {

// Borrows both the input and the run, which must outlive the call that uses them.
struct Streams {
    const Bytes* input = nullptr;
    size_t position = 0;
    UINT deliver = 0xFFFF;
    StreamRun* run = nullptr;
};

// Hands over the smallest of what is left, what was asked and deliver; 0 means the end. With 10
// bytes left, a request for 2048 and deliver 7, the reads give 7, 3 and 0.
UINT ReadMemory(char* buffer, UINT* size, void* context)
{
    Streams& streams = *static_cast<Streams*>(context);
    StreamRun& run = *streams.run;
    ++run.reads;
    run.largestRequest = std::max(run.largestRequest, *size);
    const size_t left = streams.input->size() - streams.position;
    const size_t count = std::min<size_t>({left, *size, streams.deliver});
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count != 0)
        std::memcpy(buffer, streams.input->data() + streams.position, count);
    streams.position += count;
    return static_cast<UINT>(count);
}

// Takes everything offered and reports the full size, so a run never sees a failed write.
UINT WriteMemory(char* buffer, UINT* size, void* context)
{
    Streams& streams = *static_cast<Streams*>(context);
    streams.run->output.insert(streams.run->output.end(), buffer, buffer + *size);
    return *size;
}

// The routines without a context find the streams of the one run here.
Streams* gPlainStreams = nullptr;
UINT ReadPlain(char* buffer, UINT* size) { return ReadMemory(buffer, size, gPlainStreams); }
UINT WritePlain(char* buffer, UINT* size) { return WriteMemory(buffer, size, gPlainStreams); }

}   // namespace

StreamRun Explode(const Bytes& input, const ExplodeOptions& options)
{
    StreamRun run;
    std::unique_ptr<char[]> block(new char[EXPLODE_WORK_SIZE + options.misalign]);
    // The block comes from new uninitialised. A known fill makes a run repeatable and lets a test
    // choose the old content.
    std::memset(block.get(), options.fill, EXPLODE_WORK_SIZE + options.misalign);
    Streams streams{&input, 0, options.deliver, &run};
    char* work = block.get() + options.misalign;
    if (options.plainRoutines) {
        gPlainStreams = &streams;
        run.result = explode(ReadPlain, WritePlain, work);
        // Cleared at once, because the record it points to dies with this function.
        gPlainStreams = nullptr;
    } else {
        run.result = explode(ReadMemory, WriteMemory, work, &streams);
    }
    return run;
}

StreamRun Implode(const Bytes& input, UINT literalCoding, UINT dictionarySize, bool plainRoutines)
{
    StreamRun run;
    std::unique_ptr<char[]> block(new char[IMPLODE_WORK_SIZE]);
    // Filled with a value other than zero, so implode cannot lean on a cleared work area.
    std::memset(block.get(), 0x5A, IMPLODE_WORK_SIZE);
    Streams streams{&input, 0, 0xFFFF, &run};
    if (plainRoutines) {
        gPlainStreams = &streams;
        run.result = implode(ReadPlain, WritePlain, block.get(), literalCoding, dictionarySize);
        gPlainStreams = nullptr;
    } else {
        run.result = implode(ReadMemory, WriteMemory, block.get(), literalCoding, dictionarySize, &streams);
    }
    return run;
}

Bytes ReadTestData(const std::string& name)
{
    // A file that cannot be opened gives an empty result and no error; it shows only when a caller
    // compares the bytes.
    std::ifstream file(std::string(VLM_SOURCE_DIR) + "/tests/data/dcl/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Appends the low count bits of value, lowest first, running over into new bytes as needed. After
// a two-byte header, a 0 bit and then the eight bits of 'A' (0x41) give the bytes 0x82 and 0x00.
void BitWriter::Put(unsigned value, unsigned count)
{
    for (unsigned bit = 0; bit < count; ++bit) {
        // Zero means that the last byte is full or that only the header is there, so a new byte
        // must be opened before its bits are set.
        if (bitCount_ == 0)
            bytes_.push_back(0);
        bytes_.back() |= static_cast<BYTE>(((value >> bit) & 1u) << bitCount_);
        bitCount_ = (bitCount_ + 1) % 8;
    }
}

// Writes a 1 bit, the length code with its extra bits, then the distance code with its low bits.
// The length must fall within the span of some symbol, as the search has no other stop. It must
// also stay below the one whose bits PutEnd writes as the end.
void BitWriter::PutMatch(unsigned length, unsigned distance, unsigned dictionaryBits)
{
    unsigned symbol = dcl::LENGTH_SYMBOLS - 1;
    while (!(length >= dcl::kLengthBase[symbol] &&
             length - dcl::kLengthBase[symbol] < (1u << dcl::kLengthExtraBits[symbol])))
        --symbol;
    Put(1, 1);
    Put(dcl::kLengthCodes[symbol].bits, dcl::kLengthCodes[symbol].length);
    Put(length - dcl::kLengthBase[symbol], dcl::kLengthExtraBits[symbol]);
    // A match of length 2 keeps just two low bits of the distance, whatever the dictionary.
    // Distance 3 is stored as 2: code 0 and low bits 2. For longer matches with 4 dictionary bits,
    // distance 1024 is stored as 1023: code 63 and low bits 15.
    const unsigned lowBits = length == 2 ? 2 : dictionaryBits;
    const auto code = dcl::kDistanceCodes[(distance - 1) >> lowBits];
    Put(code.bits, code.length);
    Put((distance - 1) & ((1u << lowBits) - 1), lowBits);
}

// The end is written like a match: the last length symbol with all eight extra bits set, and no
// distance after it.
void BitWriter::PutEnd()
{
    const auto code = dcl::kLengthCodes[dcl::LENGTH_SYMBOLS - 1];
    Put(1, 1);
    Put(code.bits, code.length);
    Put(0xFF, 8);
}

// Unused high bits of the last byte are zero, since Put opens each byte as 0.
Bytes BitWriter::Finish()
{
    return bytes_;
}

Bytes RandomBytes(size_t length, unsigned variant)
{
    std::mt19937 random(variant);
    Bytes bytes(length);
    for (BYTE& byte : bytes)
        byte = static_cast<BYTE>(random());
    return bytes;
}

// Words from a small vocabulary with blanks and line ends: text that matches often.
Bytes TextLike(size_t length, unsigned variant)
{
    static const char* const kWords[] = {"the", "user", "mailbox", "of", "password", "store",
                                         "session", "and", "VLMSECUR.INI", "a", "directory",
                                         "install", "copy", "0x1F", "rights", "login"};
    std::mt19937 random(variant);
    Bytes bytes;
    while (bytes.size() < length) {
        const char* word = kWords[random() % std::size(kWords)];
        bytes.insert(bytes.end(), word, word + std::strlen(word));
        bytes.push_back(random() % 9 == 0 ? '\n' : ' ');
    }
    // The loop stops at or past length, so the last word may be cut in the middle.
    bytes.resize(length);
    return bytes;
}

Bytes Run(size_t length, BYTE value)
{
    return Bytes(length, value);
}

// Random bytes repeating with the given period: matches exactly at that distance.
Bytes Periodic(size_t length, size_t period, unsigned variant)
{
    // The period must not be zero, as it divides the index below. With period 3, byte 3 repeats
    // byte 0.
    const Bytes unit = RandomBytes(period, variant);
    Bytes bytes(length);
    for (size_t index = 0; index < length; ++index)
        bytes[index] = unit[index % period];
    return bytes;
}

}   // namespace dcltest
