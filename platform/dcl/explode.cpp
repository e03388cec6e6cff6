// explode: expands a stream in the PKWARE DCL implode format.
//
// The stream: byte 0 is the literal coding (0 plain bytes, 1 coded), byte 1 the number of
// low distance bits (4, 5 or 6: a 1024, 2048 or 4096-byte dictionary). Then symbols follow,
// bits taken from the lowest bit of each byte up. A 0 bit starts a literal (eight raw bits,
// or a literal code); a 1 bit starts a match: a length code with its extra bits, then a
// distance code with its raw low bits (two for length 2, else the dictionary's). Length
// 519 ends the stream. A match may overlap the bytes it produces; one that reaches before
// the first byte of output is damage, not zeros.
//
// All mutable state lives in the caller's 16384-byte work area: the input block, the
// window of recent output and the bit buffer. The code tables are constants built at
// compile time. Decoding is table-driven: each code is found by one look-up on the next
// bits of a 64-bit bit buffer, the long literal codes by a second one.
#include "platform/dcl/dcl.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "platform/dcl/codes.h"
#include "platform/dcl/plain_routines.h"

namespace {

using namespace dcl;

constexpr unsigned kInputChunk = 2048;   // the most explode asks the read routine for
constexpr unsigned kInputSlack = 8;      // room for the bytes kept over from the last block
constexpr unsigned kHistory = 4096;      // the largest dictionary
constexpr unsigned kFlushChunk = 7168;   // output handed to the write routine at a time
constexpr unsigned kCopySlack = 8;       // an 8-byte copy may run past a match's end
constexpr unsigned kWindowSize = kHistory + kFlushChunk + MAX_MATCH + kCopySlack;
// Longest symbol: flag, length code, 8 extra bits, distance code, 6 low bits.
constexpr unsigned kMaxSymbolBits = 1 + LONGEST_LENGTH_CODE + 8 + LONGEST_DISTANCE_CODE + 6;

// ---- Decoding tables -------------------------------------------------------------------

constexpr unsigned kPrimaryBits = 8;   // literal codes up to 8 bits resolve in one look-up
constexpr unsigned kSecondaryBits = LONGEST_LITERAL_CODE - kPrimaryBits;
constexpr uint8_t kLinkLength = 0xFF;   // primary entry that names a secondary table

struct DecodeEntry {
    uint8_t symbol;   // decoded symbol, or the secondary table's number for a link
    uint8_t length;   // bits the code takes (from the first bit of the look-up)
};

// Direct table indexed by the next `bits` stream bits, for codes no longer than that.
template <size_t N, unsigned Bits>
constexpr std::array<DecodeEntry, (1u << Bits)> MakeDirectTable(const std::array<StreamCode, N>& codes)
{
    std::array<DecodeEntry, (1u << Bits)> table{};
    for (size_t symbol = 0; symbol < N; ++symbol) {
        const StreamCode code = codes[symbol];
        for (unsigned fill = code.bits; fill < (1u << Bits); fill += 1u << code.length)
            table[fill] = DecodeEntry{static_cast<uint8_t>(symbol), code.length};
    }
    return table;
}

// Number of distinct 8-bit beginnings of the literal codes longer than 8 bits.
constexpr unsigned CountLongLiteralPrefixes()
{
    std::array<bool, 1u << kPrimaryBits> seen{};
    unsigned count = 0;
    for (const StreamCode code : kLiteralCodes) {
        if (code.length > kPrimaryBits && !seen[code.bits & 0xFF]) {
            seen[code.bits & 0xFF] = true;
            ++count;
        }
    }
    return count;
}

constexpr unsigned kSecondaryTables = CountLongLiteralPrefixes();

struct LiteralTables {
    std::array<DecodeEntry, 1u << kPrimaryBits> primary;
    std::array<DecodeEntry, kSecondaryTables << kSecondaryBits> secondary;   // lengths are totals
};

constexpr LiteralTables MakeLiteralTables()
{
    LiteralTables tables{};
    unsigned used = 0;
    for (size_t symbol = 0; symbol < LITERAL_SYMBOLS; ++symbol) {
        const StreamCode code = kLiteralCodes[symbol];
        const DecodeEntry entry{static_cast<uint8_t>(symbol), code.length};
        if (code.length <= kPrimaryBits) {
            for (unsigned fill = code.bits; fill < (1u << kPrimaryBits); fill += 1u << code.length)
                tables.primary[fill] = entry;
            continue;
        }
        DecodeEntry& link = tables.primary[code.bits & 0xFF];
        if (link.length != kLinkLength)
            link = DecodeEntry{static_cast<uint8_t>(used++), kLinkLength};
        const unsigned base = static_cast<unsigned>(link.symbol) << kSecondaryBits;
        const unsigned step = 1u << (code.length - kPrimaryBits);
        for (unsigned fill = code.bits >> kPrimaryBits; fill < (1u << kSecondaryBits); fill += step)
            tables.secondary[base + fill] = entry;
    }
    return tables;
}

constexpr LiteralTables kLiteralDecode = MakeLiteralTables();
constexpr auto kLengthDecode = MakeDirectTable<LENGTH_SYMBOLS, LONGEST_LENGTH_CODE>(kLengthCodes);
constexpr auto kDistanceDecode =
    MakeDirectTable<DISTANCE_SYMBOLS, LONGEST_DISTANCE_CODE>(kDistanceCodes);

// ---- State -----------------------------------------------------------------------------

struct ExplodeState {
    DCL_READ_CONTEXT read;                   // the caller's read routine
    DCL_WRITE_CONTEXT write;                 // the caller's write routine
    void* context;                           // handed to both
    uint64_t bitBuffer;                      // bits not yet used, the next one in bit 0
    unsigned bitCount;                       // how many of them are stream bits
    unsigned inPos;                          // next unread byte of input
    unsigned inEnd;                          // end of the bytes in input
    bool inputEnded;                         // the read routine answered 0
    bool codedLiterals;                      // literal coding byte was 1
    unsigned dictionaryBits;                 // low distance bits of a match longer than 2
    uint64_t produced;                       // bytes expanded so far
    unsigned outPos;                         // next free byte of window; [0, kHistory) is history
    BYTE input[kInputChunk + kInputSlack];   // compressed bytes from the read routine
    BYTE window[kWindowSize];                // recent output, then the bytes not yet written
};
static_assert(sizeof(ExplodeState) + alignof(ExplodeState) - 1 <= EXPLODE_WORK_SIZE,
              "explode's state must fit the work area wherever it is aligned");

// Keeps the unread bytes and asks the read routine for the next block after them.
// Returns false at the end of the input.
bool ReadBlock(ExplodeState& state)
{
    const unsigned kept = state.inEnd - state.inPos;   // fewer than kInputSlack when called
    std::memmove(state.input, state.input + state.inPos, kept);
    state.inPos = 0;
    state.inEnd = kept;
    UINT size = kInputChunk;
    UINT got = state.read(reinterpret_cast<char*>(state.input + kept), &size, state.context);
    if (got > kInputChunk)
        got = kInputChunk;   // a routine that claims more than it was asked for is not trusted
    if (got == 0) {
        state.inputEnded = true;
        return false;
    }
    state.inEnd = kept + got;
    return true;
}

uint64_t LoadLittleEndian64(const BYTE* bytes)
{
    uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::big)
        value = __builtin_bswap64(value);
    return value;
}

// Tops the bit buffer up to at least 56 stream bits, or to all that is left. Bits above
// bitCount are either zero or the stream's next bits, never anything else.
void Refill(ExplodeState& state)
{
    while (state.bitCount <= 56) {
        if (state.inEnd - state.inPos >= 8) {
            state.bitBuffer |= LoadLittleEndian64(state.input + state.inPos) << state.bitCount;
            const unsigned bytes = (63 - state.bitCount) >> 3;
            state.inPos += bytes;
            state.bitCount += bytes * 8;
            return;
        }
        if (state.inPos < state.inEnd) {
            state.bitBuffer |= uint64_t{state.input[state.inPos++]} << state.bitCount;
            state.bitCount += 8;
            continue;
        }
        if (state.inputEnded || !ReadBlock(state))
            return;
    }
}

void Consume(ExplodeState& state, unsigned bits)
{
    state.bitBuffer >>= bits;
    state.bitCount -= bits;
}

// Hands the bytes after the history to the write routine; with keepHistory, moves the last
// kHistory bytes of output to the front so that later matches can reach them.
void Flush(ExplodeState& state, bool keepHistory)
{
    UINT size = static_cast<UINT>(state.outPos - kHistory);
    if (size != 0)
        state.write(reinterpret_cast<char*>(state.window + kHistory), &size, state.context);
    if (keepHistory)
        std::memmove(state.window, state.window + state.outPos - kHistory, kHistory);
    state.outPos = kHistory;
}

// Reads the two header bytes of the first block. Returns 0 or the result for a bad header.
UINT ReadHeader(ExplodeState& state)
{
    if (!ReadBlock(state) || state.inEnd <= 4)
        return CMP_BAD_DATA;
    const BYTE dictionary = state.input[1];
    const BYTE coding = state.input[0];
    if (dictionary < 4 || dictionary > 6)
        return CMP_INVALID_DICTSIZE;
    if (coding != CMP_BINARY && coding != CMP_ASCII)
        return CMP_INVALID_MODE;
    state.dictionaryBits = dictionary;
    state.codedLiterals = coding == CMP_ASCII;
    state.inPos = 2;
    return CMP_NO_ERROR;
}

// The literal whose code starts at bit 0 of bits; sets length to the bits it takes.
BYTE DecodeLiteral(const ExplodeState& state, uint64_t bits, unsigned& length)
{
    if (!state.codedLiterals) {
        length = 8;
        return static_cast<BYTE>(bits);
    }
    DecodeEntry entry = kLiteralDecode.primary[bits & 0xFF];
    if (entry.length == kLinkLength) {
        const unsigned index = (static_cast<unsigned>(entry.symbol) << kSecondaryBits) |
                               static_cast<unsigned>((bits >> kPrimaryBits) & ((1u << kSecondaryBits) - 1));
        entry = kLiteralDecode.secondary[index];
    }
    length = entry.length;
    return entry.symbol;
}

// Copies a match of length bytes from distance back; the window has room for it.
void CopyMatch(ExplodeState& state, unsigned length, unsigned distance)
{
    BYTE* to = state.window + state.outPos;
    const BYTE* from = to - distance;
    if (distance >= 8) {
        // Each 8-byte piece reads only bytes that are already final, even when overlapping.
        for (unsigned done = 0; done < length; done += 8)
            std::memcpy(to + done, from + done, 8);
    } else if (distance == 1) {
        std::memset(to, *from, length);
    } else {
        for (unsigned done = 0; done < length; ++done)
            to[done] = from[done];
    }
    state.outPos += length;
    state.produced += length;
}

enum class Step { More,
                  End,
                  Corrupt };

// Decodes one match (the flag bit already used), or the end code.
Step DecodeMatch(ExplodeState& state, uint64_t bits, unsigned used)
{
    const DecodeEntry lengthEntry = kLengthDecode[(bits >> used) & ((1u << LONGEST_LENGTH_CODE) - 1)];
    used += lengthEntry.length;
    const unsigned extra = kLengthExtraBits[lengthEntry.symbol];
    const unsigned length =
        kLengthBase[lengthEntry.symbol] + static_cast<unsigned>((bits >> used) & ((1u << extra) - 1));
    used += extra;
    if (length == END_LENGTH)
        return used <= state.bitCount ? Step::End : Step::Corrupt;

    const unsigned lowBits = length == MIN_MATCH ? SHORT_MATCH_LOW_BITS : state.dictionaryBits;
    const DecodeEntry distanceEntry =
        kDistanceDecode[(bits >> used) & ((1u << LONGEST_DISTANCE_CODE) - 1)];
    used += distanceEntry.length;
    const unsigned distance = (static_cast<unsigned>(distanceEntry.symbol) << lowBits) +
                              static_cast<unsigned>((bits >> used) & ((1u << lowBits) - 1)) + 1;
    used += lowBits;
    if (used > state.bitCount || distance > state.produced)
        return Step::Corrupt;
    Consume(state, used);
    CopyMatch(state, length, distance);
    return Step::More;
}

// Decodes one literal or match.
Step DecodeSymbol(ExplodeState& state)
{
    if (state.bitCount < kMaxSymbolBits)
        Refill(state);
    const uint64_t bits = state.bitBuffer;
    if ((bits & 1) != 0)
        return DecodeMatch(state, bits, 1);
    unsigned length;
    const BYTE literal = DecodeLiteral(state, bits >> 1, length);
    if (1 + length > state.bitCount)
        return Step::Corrupt;
    Consume(state, 1 + length);
    state.window[state.outPos++] = literal;
    ++state.produced;
    return Step::More;
}

UINT Expand(ExplodeState& state)
{
    for (;;) {
        const Step step = DecodeSymbol(state);
        if (step != Step::More) {
            // What was expanded before damage is handed on too: the caller decides about it.
            Flush(state, false);
            return step == Step::End ? CMP_NO_ERROR : CMP_ABORT;
        }
        if (state.outPos >= kHistory + kFlushChunk)
            Flush(state, true);
    }
}

}   // namespace

UINT explode(DCL_READ read, DCL_WRITE write, char* workArea)
{
    if (read == nullptr || write == nullptr)
        return CMP_ABORT;
    dcl::PlainRoutines routines{read, write};
    return explode(dcl::ReadPlain, dcl::WritePlain, workArea, &routines);
}

UINT explode(DCL_READ_CONTEXT read, DCL_WRITE_CONTEXT write, char* workArea, void* context)
{
    if (read == nullptr || write == nullptr || workArea == nullptr)
        return CMP_ABORT;
    void* place = workArea;
    size_t space = EXPLODE_WORK_SIZE;
    if (std::align(alignof(ExplodeState), sizeof(ExplodeState), place, space) == nullptr)
        return CMP_ABORT;   // cannot happen: the static_assert above leaves room
    ExplodeState& state = *new (place) ExplodeState;
    state.read = read;
    state.write = write;
    state.context = context;
    state.bitBuffer = 0;
    state.bitCount = 0;
    state.inPos = 0;
    state.inEnd = 0;
    state.inputEnded = false;
    state.produced = 0;
    state.outPos = kHistory;
    const UINT header = ReadHeader(state);
    if (header != CMP_NO_ERROR)
        return header;
    return Expand(state);
}
