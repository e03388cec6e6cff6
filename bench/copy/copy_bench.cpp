// A plain InstallCopy of a 100 MB file against /bin/cp on the same file, side by side.
// Both read a file that is in the page cache and write a new one beside it; the target is
// InstallCopy within 1.5 times cp's time. The "ratio" counter of the side-by-side case is
// InstallCopy's time over cp's.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "install/copy/copy.h"
#include "platform/dcl/crc32.h"
#include "platform/win16.h"

extern char** environ;

namespace {

constexpr size_t kFileSize = 100u << 20;

// A prefix with C:\SRC\BIG of 100 MB, made once and removed at exit.
struct Setup {
    std::string root;
    std::string sourceHost;
    std::string destHost;
    DWORD crc = 0;

    Setup()
    {
        char pattern[] = "/tmp/vlm-copy-bench-XXXXXX";
        root = mkdtemp(pattern);
        plat::SetPrefixDirectory(root);
        char windows[262];
        GetWindowsDirectory(windows, sizeof windows);
        std::filesystem::create_directories(root + "/drive_c/SRC");
        std::filesystem::create_directories(root + "/drive_c/DST");
        sourceHost = root + "/drive_c/SRC/BIG";
        destHost = root + "/drive_c/DST/BIG";
        std::vector<char> bytes(kFileSize);
        std::mt19937 generator(1);
        for (size_t i = 0; i < bytes.size(); i += 4) {
            uint32_t word = generator();
            std::memcpy(&bytes[i], &word, 4);
        }
        std::ofstream(sourceHost, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        crc = Crc32(bytes.data(), bytes.size());
    }
    ~Setup()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void RunInstallCopy(benchmark::State& state)
{
    WORD result = inst::InstallCopy("C:\\SRC\\BIG", "C:\\DST\\BIG", TheSetup().crc, inst::kMethodPlain);
    if (result != inst::kCopyOk)
        state.SkipWithError("InstallCopy failed");
}

void RunCp(benchmark::State& state)
{
    const Setup& setup = TheSetup();
    const char* argv[] = {"/bin/cp", setup.sourceHost.c_str(), setup.destHost.c_str(), nullptr};
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, "/bin/cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        state.SkipWithError("cp failed");
}

// The floor of any copy through a 16 KB user buffer: host read and write, no CRC, no
// platform layer. cp itself copies inside the kernel (copy_file_range) and never brings
// the bytes into user memory, which no engine that checks what it writes can do.
void RunReadWriteFloor(benchmark::State& state)
{
    const Setup& setup = TheSetup();
    static char block[inst::kCopyBlockSize];
    int in = open(setup.sourceHost.c_str(), O_RDONLY);
    int out = open(setup.destHost.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t got = 0;
    while (in >= 0 && out >= 0 && (got = read(in, block, sizeof block)) > 0)
        if (write(out, block, static_cast<size_t>(got)) != got)
            state.SkipWithError("write failed");
    if (in < 0 || out < 0 || got < 0)
        state.SkipWithError("read failed");
    close(in);
    close(out);
}

// Each copy writes a new file, as an installation does.
void RemoveDestination() { std::filesystem::remove(TheSetup().destHost); }

void BM_InstallCopyPlain(benchmark::State& state)
{
    TheSetup();
    for (auto _ : state) {
        RunInstallCopy(state);
        state.PauseTiming();
        RemoveDestination();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

void BM_Cp(benchmark::State& state)
{
    TheSetup();
    for (auto _ : state) {
        RunCp(state);
        state.PauseTiming();
        RemoveDestination();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

void BM_ReadWriteFloor(benchmark::State& state)
{
    TheSetup();
    for (auto _ : state) {
        RunReadWriteFloor(state);
        state.PauseTiming();
        RemoveDestination();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

// Both copies in every iteration, alternately, so that both see the same machine.
void BM_SideBySide(benchmark::State& state)
{
    TheSetup();
    using Clock = std::chrono::steady_clock;
    Clock::duration installTime{};
    Clock::duration cpTime{};
    for (auto _ : state) {
        auto start = Clock::now();
        RunCp(state);
        auto middle = Clock::now();
        RemoveDestination();
        auto second = Clock::now();
        RunInstallCopy(state);
        auto end = Clock::now();
        RemoveDestination();
        cpTime += middle - start;
        installTime += end - second;
    }
    double install = std::chrono::duration<double>(installTime).count();
    double cp = std::chrono::duration<double>(cpTime).count();
    double megabytes = static_cast<double>(state.iterations()) * kFileSize / (1 << 20);
    state.counters["ratio"] = cp > 0 ? install / cp : 0;
    state.counters["InstallCopy_MBps"] = install > 0 ? megabytes / install : 0;
    state.counters["cp_MBps"] = cp > 0 ? megabytes / cp : 0;
}

}

BENCHMARK(BM_InstallCopyPlain)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ReadWriteFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();
