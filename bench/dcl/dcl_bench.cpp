// Throughput of explode beside StormLib's explode on the same streams (bytes of output per
// second), and of the CRC-32 beside zlib's crc32. Run in the release configuration.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/dcl/crc32.h"
#include "platform/dcl/dcl.h"
#include "tests/platform/dcl/storm_bridge.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Both data shapes are exactly 4 MiB, 4,194,304 bytes, and the explode cases compare their output
// size with this number.
constexpr size_t kDataSize = 4 << 20;

// Words and blanks: text of the kind a distribution holds, with plenty of matches.
Bytes Text()
{
    // The pick below is random() % 16, so the table must keep 16 entries or the modulus must
    // change with it.
    static const char* const kWords[] = {"the", "user", "mailbox", "of", "password", "store",
                                         "session", "and", "VLMSECUR.INI", "a", "directory",
                                         "install", "copy", "rights", "login", "WIN.INI"};
    std::mt19937 random(1);
    Bytes bytes;
    while (bytes.size() < kDataSize) {
        const char* word = kWords[random() % 16];
        bytes.insert(bytes.end(), word, word + std::strlen(word));
        bytes.push_back(random() % 11 == 0 ? '\n' : ' ');
    }
    // The loop stops only once the size is reached or passed, so the last word or its separator
    // may run over; this cuts the text to the exact size.
    bytes.resize(kDataSize);
    return bytes;
}

// Bytes with few repeats: nearly every symbol is a literal.
Bytes Noise()
{
    std::mt19937 random(2);
    Bytes bytes(kDataSize);
    // The values run from 32 to 95, 64 in all, and the fixed seed gives the same bytes in every
    // run.
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(random() % 64 + 32);
    return bytes;
}

struct Memory {
    const Bytes* input = nullptr;
    size_t position = 0;
    unsigned char* output = nullptr;
    size_t written = 0;
};
// The two callbacks receive only a buffer and a size, so the position in each stream lives here.
// It must be set anew before each implode or explode, and two calls cannot run at the same time.
Memory gMemory;

UINT ReadMemory(char* buffer, UINT* size)
{
    // Gives the smaller of what is left and what is asked: with 100 bytes left and 2048 asked it
    // copies 100, and the next call returns 0, the end of the input.
    const size_t left = gMemory.input->size() - gMemory.position;
    const size_t count = left < *size ? left : *size;
    std::memcpy(buffer, gMemory.input->data() + gMemory.position, count);
    gMemory.position += count;
    return static_cast<UINT>(count);
}

UINT WriteMemory(char* buffer, UINT* size)
{
    std::memcpy(gMemory.output + gMemory.written, buffer, *size);
    gMemory.written += *size;
    return *size;
}

Bytes Implode(const Bytes& data, UINT coding)
{
    Bytes packed;
    // Room for output larger than the input, as WriteMemory checks no bound: 4,194,304 + 1,048,576
    // + 64 = 5,242,944 bytes. The resize makes the whole capacity writable, and the last one cuts
    // it to what was written.
    packed.reserve(data.size() + data.size() / 4 + 64);
    packed.resize(packed.capacity());
    std::unique_ptr<char[]> work(new char[IMPLODE_WORK_SIZE]);
    gMemory = Memory{&data, 0, packed.data(), 0};
    implode(ReadMemory, WriteMemory, work.get(), coding, 4096);
    packed.resize(gMemory.written);
    return packed;
}

const Bytes& Data(int shape)
{
    static const Bytes text = Text();
    static const Bytes noise = Noise();
    return shape == 0 ? text : noise;
}

const Bytes& Stream(int shape, int coding)
{
    // The coding is used directly as the column, so the order here must match the values of
    // CMP_BINARY and CMP_ASCII. All four streams are packed at the first call, which the
    // benchmarks make before their timed loop.
    static const Bytes streams[2][2] = {{Implode(Data(0), CMP_BINARY), Implode(Data(0), CMP_ASCII)},
                                        {Implode(Data(1), CMP_BINARY), Implode(Data(1), CMP_ASCII)}};
    return streams[shape][coding];
}

void Label(benchmark::State& state)
{
    state.SetLabel(std::string(state.range(0) == 0 ? "text" : "literals") +
                   (state.range(1) == CMP_ASCII ? "/coded" : "/plain"));
    // Counts expanded bytes, not packed ones, so the rates of different streams compare. Called
    // after the loop, when the iteration count is final.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}

void BM_Explode(benchmark::State& state)
{
    const Bytes& stream = Stream(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // The extra 1,024 bytes let a slightly too long output land in the buffer, where the size
    // check then reports it.
    Bytes output(kDataSize + 1024);
    std::unique_ptr<char[]> work(new char[EXPLODE_WORK_SIZE]);
    for (auto _ : state) {
        // Without this reset the second iteration would start at the end of the input and find
        // nothing to read.
        gMemory = Memory{&stream, 0, output.data(), 0};
        benchmark::DoNotOptimize(explode(ReadMemory, WriteMemory, work.get()));
        if (gMemory.written != kDataSize)
            state.SkipWithError("explode gave the wrong size");
    }
    Label(state);
}

void BM_StormExplode(benchmark::State& state)
{
    const Bytes& stream = Stream(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Bytes output;
    for (auto _ : state) {
        if (!storm::Explode(stream, kDataSize, output) || output.size() != kDataSize)
            state.SkipWithError("StormLib could not expand the stream");
        benchmark::DoNotOptimize(output.data());
    }
    Label(state);
}

void ExplodeArguments(benchmark::internal::Benchmark* benchmark)
{
    // Yields the pairs 0/0, 0/1, 1/0 and 1/1; both explode benchmarks share them, so their rows
    // pair up.
    for (int shape : {0, 1})
        for (int coding : {0, 1})
            benchmark->Args({shape, coding});
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Explode)->Apply(ExplodeArguments);
BENCHMARK(BM_StormExplode)->Apply(ExplodeArguments);

const Bytes& CrcData()
{
    // The same bytes as Data(1), but made without building the text as well.
    static const Bytes data = Noise();
    return data;
}

void BM_Crc32(benchmark::State& state)
{
    const Bytes& data = CrcData();
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc32(data.data(), data.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_ZlibCrc32(benchmark::State& state)
{
    const Bytes& data = CrcData();
    // crc32_z takes its length as a size_t, and 0 is the starting value of a new checksum.
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32_z(0, data.data(), data.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

BENCHMARK(BM_Crc32);
BENCHMARK(BM_ZlibCrc32);

}   // namespace
