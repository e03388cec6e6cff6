// implode: compresses into the PKWARE DCL implode format (see explode.cpp for the layout
// of a stream). A greedy LZ77 matcher with hash chains over three-byte prefixes; it finds
// matches of 3 to 518 bytes within the dictionary and sends everything else as literals.
// All state lives in the caller's work area.
#include "platform/dcl/dcl.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "platform/dcl/codes.h"
#include "platform/dcl/plain_routines.h"

namespace {

using namespace dcl;

constexpr unsigned kBlock = 4096;                        // the largest dictionary; also the slide step
constexpr unsigned kDataSize = 2 * kBlock + MAX_MATCH;   // history, new bytes and a look-ahead
constexpr unsigned kHashBits = 11;
constexpr unsigned kHashSize = 1u << kHashBits;
constexpr unsigned kMaxChain = 48;            // candidates tried for one position
constexpr unsigned kOutputSize = 2048;        // compressed bytes handed on at a time
constexpr unsigned kReadSize = 4096;          // most bytes asked of the read routine
constexpr uint16_t kNoPosition = 0;           // chain links hold a position + 1
constexpr unsigned kShortestExpandable = 5;   // explode needs more than 4 bytes

struct ImplodeState {
    DCL_READ_CONTEXT read;          // the caller's read routine
    DCL_WRITE_CONTEXT write;        // the caller's write routine
    void* context;                  // handed to both
    uint64_t bitBuffer;             // bits not yet placed in output, the first in bit 0
    unsigned bitCount;              // how many
    unsigned outCount;              // bytes in output
    uint64_t written;               // bytes handed to the write routine so far
    bool codedLiterals;             // literal coding CMP_ASCII
    unsigned dictionaryBits;        // 4, 5 or 6
    unsigned dictionarySize;        // 1024, 2048 or 4096: the farthest a match may reach
    unsigned filled;                // bytes in data
    bool inputEnded;                // the read routine answered 0
    uint16_t head[kHashSize];       // newest position + 1 with each hash
    uint16_t previous[kDataSize];   // older position + 1 with the same hash
    BYTE data[kDataSize];           // uncompressed bytes: history, then what is still to code
    BYTE output[kOutputSize];       // compressed bytes not yet written
};
static_assert(sizeof(ImplodeState) + alignof(ImplodeState) - 1 <= IMPLODE_WORK_SIZE,
              "implode's state must fit the work area wherever it is aligned");
static_assert(kDataSize < 0xFFFF, "positions + 1 must fit the 16-bit chain links");

void WriteOutput(ImplodeState& state)
{
    UINT size = static_cast<UINT>(state.outCount);
    if (size != 0)
        state.write(reinterpret_cast<char*>(state.output), &size, state.context);
    state.written += state.outCount;
    state.outCount = 0;
}

// Appends count bits (at most 32), the first in bit 0 of value.
void PutBits(ImplodeState& state, uint32_t value, unsigned count)
{
    state.bitBuffer |= uint64_t{value} << state.bitCount;
    state.bitCount += count;
    while (state.bitCount >= 8) {
        state.output[state.outCount++] = static_cast<BYTE>(state.bitBuffer);
        state.bitBuffer >>= 8;
        state.bitCount -= 8;
        if (state.outCount == kOutputSize)
            WriteOutput(state);
    }
}

void PutLiteral(ImplodeState& state, BYTE literal)
{
    if (state.codedLiterals) {
        const StreamCode code = kLiteralCodes[literal];
        PutBits(state, uint32_t{code.bits} << 1, 1 + code.length);
    } else {
        PutBits(state, uint32_t{literal} << 1, 9);
    }
}

// Sends the length (2 to 519) with its flag bit.
void PutLength(ImplodeState& state, unsigned length)
{
    unsigned symbol = LENGTH_SYMBOLS - 1;
    // The bases rise from symbol 2 on; symbols 0 and 1 are lengths 3 and 2.
    if (length == 2)
        symbol = 1;
    else if (length == 3)
        symbol = 0;
    else
        while (kLengthBase[symbol] > length)
            --symbol;
    const StreamCode code = kLengthCodes[symbol];
    PutBits(state, (uint32_t{code.bits} << 1) | 1u, 1 + code.length);
    PutBits(state, length - kLengthBase[symbol], kLengthExtraBits[symbol]);
}

void PutMatch(ImplodeState& state, unsigned length, unsigned distance)
{
    PutLength(state, length);
    const unsigned lowBits = length == MIN_MATCH ? SHORT_MATCH_LOW_BITS : state.dictionaryBits;
    const StreamCode code = kDistanceCodes[(distance - 1) >> lowBits];
    PutBits(state, code.bits, code.length);
    PutBits(state, (distance - 1) & ((1u << lowBits) - 1), lowBits);
}

unsigned Hash(const BYTE* bytes)
{
    const uint32_t key = bytes[0] | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16);
    return (key * 2654435761u) >> (32 - kHashBits);
}

void Insert(ImplodeState& state, unsigned position)
{
    if (position + 3 > state.filled)
        return;
    const unsigned hash = Hash(state.data + position);
    state.previous[position] = state.head[hash];
    state.head[hash] = static_cast<uint16_t>(position + 1);
}

uint16_t Slid(uint16_t link) { return link > kBlock ? static_cast<uint16_t>(link - kBlock) : kNoPosition; }

// Drops the oldest kBlock bytes; what stays keeps a full dictionary behind every position
// still to be coded.
void Slide(ImplodeState& state)
{
    std::memmove(state.data, state.data + kBlock, state.filled - kBlock);
    std::memmove(state.previous, state.previous + kBlock, (state.filled - kBlock) * sizeof(uint16_t));
    state.filled -= kBlock;
    for (uint16_t& link : state.head)
        link = Slid(link);
    for (unsigned position = 0; position < state.filled; ++position)
        state.previous[position] = Slid(state.previous[position]);
}

// Makes sure a full look-ahead follows position (unless the input ends); may slide, so
// returns the position's new place.
unsigned FillLookAhead(ImplodeState& state, unsigned position)
{
    if (state.inputEnded || state.filled - position >= MAX_MATCH)
        return position;
    if (state.filled == kDataSize) {
        Slide(state);
        position -= kBlock;
    }
    while (!state.inputEnded && state.filled < kDataSize) {
        const unsigned room = kDataSize - state.filled;
        UINT size = static_cast<UINT>(room < kReadSize ? room : kReadSize);
        UINT got = state.read(reinterpret_cast<char*>(state.data + state.filled), &size, state.context);
        if (got > size)
            got = size;
        if (got == 0)
            state.inputEnded = true;
        state.filled += got;
    }
    return position;
}

struct Match {
    unsigned length;
    unsigned distance;
};

Match FindMatch(const ImplodeState& state, unsigned position)
{
    Match best{0, 0};
    const unsigned available = state.filled - position;
    const unsigned limit = available < MAX_MATCH ? available : MAX_MATCH;
    if (limit < 3)
        return best;
    const BYTE* here = state.data + position;
    uint16_t link = state.head[Hash(here)];
    for (unsigned tries = 0; link != kNoPosition && tries < kMaxChain; ++tries) {
        const unsigned candidate = link - 1u;
        const unsigned distance = position - candidate;
        if (distance > state.dictionarySize)
            break;
        const BYTE* there = state.data + candidate;
        if (there[best.length] == here[best.length]) {
            unsigned length = 0;
            while (length < limit && there[length] == here[length])
                ++length;
            if (length > best.length) {
                best = Match{length, distance};
                if (length == limit)
                    break;
            }
        }
        link = state.previous[candidate];
    }
    if (best.length < 3)
        best = Match{0, 0};
    return best;
}

void Compress(ImplodeState& state)
{
    unsigned position = 0;
    for (;;) {
        position = FillLookAhead(state, position);
        if (position >= state.filled)
            break;
        const Match match = FindMatch(state, position);
        if (match.length == 0) {
            PutLiteral(state, state.data[position]);
            Insert(state, position);
            ++position;
            continue;
        }
        PutMatch(state, match.length, match.distance);
        for (unsigned step = 0; step < match.length; ++step)
            Insert(state, position + step);
        position += match.length;
    }
    PutLength(state, END_LENGTH);
    if (state.bitCount != 0)
        PutBits(state, 0, 8 - state.bitCount);   // pad the last byte with zeros
    // Empty input gives a 4-byte stream, and explode refuses a stream of 4 bytes or fewer
    // (result 3) before it reads a symbol. A zero byte after the end code is ignored, so
    // with it an empty file survives the trip through the installer.
    if (state.written == 0 && state.outCount < kShortestExpandable)
        state.output[state.outCount++] = 0;
    WriteOutput(state);
}

unsigned DictionaryBits(UINT dictionarySize)
{
    switch (dictionarySize) {
    case 1024:
        return 4;
    case 2048:
        return 5;
    case 4096:
        return 6;
    default:
        return 0;
    }
}

}   // namespace

UINT implode(DCL_READ read, DCL_WRITE write, char* workArea, UINT literalCoding,
             UINT dictionarySize)
{
    if (read == nullptr || write == nullptr) {
        // The checks of the settings come first, as in the form with a context.
        return implode(static_cast<DCL_READ_CONTEXT>(nullptr), nullptr, workArea, literalCoding,
                       dictionarySize, nullptr);
    }
    dcl::PlainRoutines routines{read, write};
    return implode(dcl::ReadPlain, dcl::WritePlain, workArea, literalCoding, dictionarySize,
                   &routines);
}

UINT implode(DCL_READ_CONTEXT read, DCL_WRITE_CONTEXT write, char* workArea, UINT literalCoding,
             UINT dictionarySize, void* context)
{
    if (literalCoding != CMP_BINARY && literalCoding != CMP_ASCII)
        return CMP_INVALID_MODE;
    const unsigned dictionaryBits = DictionaryBits(dictionarySize);
    if (dictionaryBits == 0)
        return CMP_INVALID_DICTSIZE;
    if (read == nullptr || write == nullptr || workArea == nullptr)
        return CMP_ABORT;
    void* place = workArea;
    size_t space = IMPLODE_WORK_SIZE;
    if (std::align(alignof(ImplodeState), sizeof(ImplodeState), place, space) == nullptr)
        return CMP_ABORT;
    ImplodeState& state = *new (place) ImplodeState;
    state.read = read;
    state.write = write;
    state.context = context;
    state.bitBuffer = 0;
    state.bitCount = 0;
    state.outCount = 0;
    state.written = 0;
    state.codedLiterals = literalCoding == CMP_ASCII;
    state.dictionaryBits = dictionaryBits;
    state.dictionarySize = dictionarySize;
    state.filled = 0;
    state.inputEnded = false;
    std::memset(state.head, 0, sizeof state.head);
    std::memset(state.previous, 0, sizeof state.previous);
    state.output[state.outCount++] = static_cast<BYTE>(literalCoding);
    state.output[state.outCount++] = static_cast<BYTE>(dictionaryBits);
    Compress(state);
    return CMP_NO_ERROR;
}
