// How the user searches scale with the store: FindUserById for the last user of 1,000 and
// 10,000 users, EnumUsers over 10,000 sections, and GetUserInfo of one user.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win16.h"
#include "security/state/state.h"
#include "security/store/store.h"
#include "security/userinfo/userinfo.h"

namespace {

// A prefix with a store of `users` users, U0 to U<users - 1>, with Uid = their number.
class BenchStore {
public:
    explicit BenchStore(int users)
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/vlm-bench-XXXXXX";
        prefix_ = mkdtemp(pattern);
        plat::SetPrefixDirectory(prefix_);
        plat::PrefixDirectory();
        std::filesystem::create_directories(prefix_ + "/drive_c/MAIL");
        std::ofstream store(prefix_ + "/drive_c/MAIL/VLMSECUR.INI", std::ios::binary);
        for (int user = 0; user < users; ++user) {
            // Uid is written in hexadecimal, so user 999 gets 0x3e7; std::dec then restores
            // decimal for Gid and for the next section's name.
            store << "[U" << user << "]\r\nMailBox=C:\\MAIL\\U" << user << "\\\r\nPassword=\r\nComment=user "
                  << user << "\r\nUid=0x" << std::hex << user << std::dec << "\r\nGid=100\r\n";
        }
        // Closing flushes the buffered sections to disk before the library is started on them.
        store.close();
        WriteProfileString(vlm::kWinIniSection, vlm::kMailBoxKey, "C:\\MAIL\\");
        vlm::LibraryLock lock;
        vlm::ResetState();
        vlm::LibraryStart(0);
    }

    ~BenchStore()
    {
        // With an error code, remove_all reports a failed removal there and does not throw out of
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(prefix_, ignored);
    }

private:
    std::string prefix_;
};

void FindLastUser(benchmark::State& state)
{
    int users = static_cast<int>(state.range(0));
    BenchStore store(users);
    // Taken after the constructor has released its own lock, and released before the store's
    // directory is removed, since locals are destroyed in reverse order.
    vlm::LibraryLock lock;
    VLM_USERINFO record;
    for (auto _ : state) {
        // The uid is users - 1, held only by the last section, and the gid 0xFFFFFFFF matches any
        // group.
        WORD code = vlm::FindUserById(static_cast<DWORD>(users - 1), 0xFFFFFFFF, &record, sizeof record);
        if (code != VLM_OK)
            state.SkipWithError("the last user was not found");
        benchmark::DoNotOptimize(record);
    }
    // Gives Complexity() the store size against which it fits the growth of the times.
    state.SetComplexityN(users);
}
BENCHMARK(FindLastUser)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

int gSections = 0;
WORD Count(const char*, DWORD)
{
    ++gSections;
    // Nonzero goes on with the enumeration; 0 would stop it after the first section.
    return 1;
}

void EnumerateUsers(benchmark::State& state)
{
    BenchStore store(static_cast<int>(state.range(0)));
    vlm::LibraryLock lock;
    for (auto _ : state) {
        // Reset in each iteration, or the second pass would count 20,000 sections.
        gSections = 0;
        vlm::EnumUsers(Count, 0);
        if (gSections != state.range(0))
            state.SkipWithError("a section was missed");
    }
}
BENCHMARK(EnumerateUsers)->Arg(10000)->Unit(benchmark::kMillisecond);

void ReadUserInfo(benchmark::State& state)
{
    BenchStore store(static_cast<int>(state.range(0)));
    vlm::LibraryLock lock;
    VLM_USERINFO record;
    for (auto _ : state) {
        // U500 exists only in stores of at least 501 users, which both sizes registered below
        // satisfy.
        if (vlm::GetUserInfo("U500", &record, sizeof record) != VLM_OK)
            state.SkipWithError("U500 was not found");
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(ReadUserInfo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}
