// Runs explode and implode over memory buffers for the tests: through the read and write
// routines with a context, or, when asked, through those without one, which reach the
// buffers through one record of this file (tests run one stream at a time).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/types.h"

namespace dcltest {

using Bytes = std::vector<BYTE>;

struct StreamRun {
    UINT result = 0;
    Bytes output;              // every byte handed to the write routine, in order
    UINT largestRequest = 0;   // the most bytes the read routine was asked for at once
    unsigned reads = 0;        // calls of the read routine
};

struct ExplodeOptions {
    UINT deliver = 0xFFFF;        // the most bytes one read hands over (a short read is not the end)
    size_t misalign = 0;          // the work area starts this many bytes into its block
    BYTE fill = 0xA5;             // what the work area holds before the call
    bool plainRoutines = false;   // the routines without a context
};

// Expands input; the work area is a separately allocated block of exactly 16384 bytes
// (plus misalign before it), so an overrun past its end is caught by the sanitizers.
StreamRun Explode(const Bytes& input, const ExplodeOptions& options = {});

// Compresses input with the given literal coding and dictionary size.
StreamRun Implode(const Bytes& input, UINT literalCoding, UINT dictionarySize,
                  bool plainRoutines = false);

// The bytes of a file in the project's test data (tests/data/dcl/NAME).
Bytes ReadTestData(const std::string& name);

// Writes bits into a stream by hand, in the format's order (first bit in bit 0).
class BitWriter {
public:
    explicit BitWriter(Bytes header) : bytes_(std::move(header)) {}
    void Put(unsigned value, unsigned count);
    void PutLiteral(BYTE literal)
    {
        Put(0, 1);
        Put(literal, 8);
    }   // plain literals
    void PutMatch(unsigned length, unsigned distance, unsigned dictionaryBits);
    void PutEnd();
    Bytes Finish();

private:
    Bytes bytes_;
    unsigned bitCount_ = 0;   // bits used in the last byte of bytes_, 0 when it is full
};

// Data shapes for round trips.
Bytes RandomBytes(size_t length, unsigned variant);
Bytes TextLike(size_t length, unsigned variant);
Bytes Run(size_t length, BYTE value);
Bytes Periodic(size_t length, size_t period, unsigned variant);

}   // namespace dcltest
