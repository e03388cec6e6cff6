// CheckAccess on a path ten levels deep whose deciding entry is the drive root, and
// CheckAccessById answered from the cache and by a full search, on a store of 10,000
// users.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win16.h"
#include "security/rights/rights.h"
#include "security/session/session.h"
#include "security/state/state.h"
#include "security/store/store.h"

namespace {

constexpr int kUsers = 10000;
constexpr int kSoughtUser = kUsers / 2;   // found halfway through the store
const char kDeepPath[] = "C:\\L1\\L2\\L3\\L4\\L5\\L6\\L7\\L8\\L9\\FILE.TXT";

// One prefix for the whole program, with a store written in one piece (through the
// profile functions its 10,000 sections would take a rewrite each).
class BenchStore {
public:
    BenchStore()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vlm-rights-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root_ = pattern;
        plat::SetPrefixDirectory(root_ + "/prefix");
        plat::PrefixDirectory();
        plat::MapDrive('Z', root_);
        vlm::LibraryLock lock;
        vlm::ResetState();
        WriteProfileString(vlm::kWinIniSection, vlm::kMailBoxKey, "C:\\MAIL\\");
        _mkdir("C:\\MAIL");
        WriteStore();
        vlm::LibraryStart(0);
    }
    ~BenchStore()
    {
        std::error_code ignored;
        for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
            if (!entry.is_symlink())
                chmod(entry.path().c_str(), 0755);
        std::filesystem::remove_all(root_, ignored);
    }

    static std::string UserName(int i) { return "USER" + std::to_string(i); }

private:
    void WriteStore() const
    {
        std::ofstream out(root_ + "/prefix/drive_c/MAIL/VLMSECUR.INI", std::ios::binary);
        for (int i = 0; i < kUsers; ++i) {
            std::string name = UserName(i);
            out << "[" << name << "]\r\nMailBox=C:\\MAIL\\" << name << "\\\r\n"
                << "Password=\r\nComment=\r\nUid=0x" << std::hex << (1000 + i) << std::dec
                << "\r\nGid=0x64\r\nC:=R\r\n";
        }
    }

    std::string root_;
};

BenchStore& Store()
{
    static BenchStore store;
    return store;
}

void BM_CheckAccessTenLevels(benchmark::State& state)
{
    Store();
    vlm::LibraryLock lock;
    DWORD session = vlm::AddSession(BenchStore::UserName(kSoughtUser).c_str(), 1, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(vlm::CheckAccess(session, VLM_RIGHT_R, kDeepPath));
    vlm::RemoveSession(session);
}
BENCHMARK(BM_CheckAccessTenLevels);

void BM_CheckAccessByIdHit(benchmark::State& state)
{
    Store();
    vlm::LibraryLock lock;
    vlm::FlushAccessCache();
    DWORD uid = 1000 + kSoughtUser;
    if (vlm::CheckAccessById(uid, 0x64, VLM_RIGHT_R, kDeepPath) != VLM_OK)
        state.SkipWithError("the request was not granted");
    for (auto _ : state)
        benchmark::DoNotOptimize(vlm::CheckAccessById(uid, 0x64, VLM_RIGHT_R, kDeepPath));
}
BENCHMARK(BM_CheckAccessByIdHit);

// A flushed cache: the user is searched for through the store, then checked.
void BM_CheckAccessByIdMiss(benchmark::State& state)
{
    Store();
    vlm::LibraryLock lock;
    DWORD uid = 1000 + kSoughtUser;
    for (auto _ : state) {
        vlm::FlushAccessCache();
        benchmark::DoNotOptimize(vlm::CheckAccessById(uid, 0x64, VLM_RIGHT_R, kDeepPath));
    }
}
BENCHMARK(BM_CheckAccessByIdMiss)->Unit(benchmark::kMillisecond);

}
