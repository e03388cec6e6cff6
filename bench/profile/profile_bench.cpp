// The profile functions on a store of 10,000 sections of 6 keys, named by DOS path as
// the library names its store: a lookup on an unchanged file (target below 2 us), the
// first lookup after the file changed (below 5 ms), and one write (its fsync); beside
// them the two parts of an unchanged lookup, the index's lookup and the stat.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/prefix.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_host.h"

namespace {

constexpr int kSections = 10000;
constexpr int kKeys = 6;

// One store for the whole run, in its own prefix under the temporary directory.
struct Store {
    std::string root;   // temporary directory
    std::string host;   // the store's host path
    std::string dos;    // its DOS path

    Store()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vlm-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        plat::SetPrefixDirectory(root + "/prefix");
        host = root + "/prefix/drive_c/VLMSECUR.INI";
        dos = "C:\\VLMSECUR.INI";
        std::string text;
        for (int s = 0; s < kSections; ++s) {
            text += "[USER" + std::to_string(s) + "]\r\n";
            for (int k = 0; k < kKeys; ++k)
                text += "Key" + std::to_string(k) + "=Value of key " + std::to_string(k) + "\r\n";
            text += "\r\n";
        }
        GetWindowsDirectory(nullptr, 0);   // lays the prefix out
        std::ofstream(host, std::ios::binary) << text;
    }
    ~Store()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Changes the file's modification time, as an edit by hand would.
    void Touch() const
    {
        static long tick = 0;
        struct timespec times[2] = {{1000000 + ++tick, 0}, {1000000 + tick, 0}};
        utimensat(AT_FDCWD, host.c_str(), times, 0);
    }
};

Store& TheStore()
{
    static Store store;
    return store;
}

void BM_LookupUnchanged(benchmark::State& state)
{
    Store& store = TheStore();
    char buffer[64];
    int section = 0;
    for (auto _ : state) {
        const std::string name = "user" + std::to_string(section);
        section = (section + 7919) % kSections;
        benchmark::DoNotOptimize(
            GetPrivateProfileString(name.c_str(), "KEY3", "", buffer, sizeof buffer, store.dos.c_str()));
    }
}
BENCHMARK(BM_LookupUnchanged);

// The same lookup beneath the DOS path's resolution: what the cache itself costs.
void BM_LookupUnchangedHostPath(benchmark::State& state)
{
    Store& store = TheStore();
    char buffer[64];
    int section = 0;
    for (auto _ : state) {
        const std::string name = "user" + std::to_string(section);
        section = (section + 7919) % kSections;
        benchmark::DoNotOptimize(plat::profile::ReadProfileString(store.host, name.c_str(), "KEY3",
                                                                  "", buffer, sizeof buffer));
    }
}
BENCHMARK(BM_LookupUnchangedHostPath);

// The lookup alone, in a parse already held: the index's share of the cost.
void BM_LookupInParsedIndex(benchmark::State& state)
{
    Store& store = TheStore();
    const auto index = plat::profile::LoadProfile(store.host);
    char buffer[64];
    int section = 0;
    for (auto _ : state) {
        const std::string name = "user" + std::to_string(section);
        section = (section + 7919) % kSections;
        benchmark::DoNotOptimize(
            plat::profile::ReadIndexString(index.get(), name.c_str(), "KEY3", "", buffer, sizeof buffer));
    }
}
BENCHMARK(BM_LookupInParsedIndex);

// One stat of the store's host path: the floor of a lookup that must see an edit by
// hand at the next call, on any file system.
void BM_StatOfTheStore(benchmark::State& state)
{
    Store& store = TheStore();
    struct stat status;
    for (auto _ : state)
        benchmark::DoNotOptimize(stat(store.host.c_str(), &status));
}
BENCHMARK(BM_StatOfTheStore);

void BM_FirstLookupAfterChange(benchmark::State& state)
{
    Store& store = TheStore();
    char buffer[64];
    for (auto _ : state) {
        state.PauseTiming();
        store.Touch();
        state.ResumeTiming();
        benchmark::DoNotOptimize(GetPrivateProfileString("USER9999", "Key5", "", buffer,
                                                         sizeof buffer, store.dos.c_str()));
    }
    state.SetLabel("file of " + std::to_string(std::filesystem::file_size(store.host)) + " bytes");
}
BENCHMARK(BM_FirstLookupAfterChange)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state)
{
    Store& store = TheStore();
    unsigned round = 0;
    for (auto _ : state) {
        const std::string value = "written " + std::to_string(++round);
        benchmark::DoNotOptimize(
            WritePrivateProfileString("USER5000", "Key2", value.c_str(), store.dos.c_str()));
    }
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

}
