// What sharing the state with the other processes of the desktop costs an export: the
// robust process-shared lock (and the check for abandoned dialogs) against the lock of a
// process-private state. Each iteration takes the lock as an export does. Argument 0 runs
// with the state within the process, 1 with the desktop's shared state.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/shared/shared.h"
#include "platform/win16.h"
#include "security/desktop/desktop.h"
#include "security/login/login.h"
#include "security/rights/rights.h"
#include "security/session/session.h"
#include "security/state/state.h"
#include "security/store/store.h"

namespace {

const char kPath[] = "C:\\MAIL\\WORK\\FILE.TXT";

// One prefix for the program: a mailbox root, a user without a password, and a user with
// identifiers and a rights entry on drive C.
class BenchPrefix {
public:
    BenchPrefix()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vlm-desktop-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root_ = pattern;
        plat::SetPrefixDirectory(root_ + "/prefix");
        plat::PrefixDirectory();
        WriteProfileString(vlm::kWinIniSection, vlm::kMailBoxKey, "C:\\MAIL\\");
        _mkdir("C:\\MAIL");
        const char* store = "C:\\MAIL\\VLMSECUR.INI";
        WritePrivateProfileString("Guest", "MailBox", "C:\\MAIL\\Guest\\", store);
        WritePrivateProfileString("JSmith", "MailBox", "C:\\MAIL\\JSmith\\", store);
        WritePrivateProfileString("JSmith", "Uid", "0x1F4", store);
        WritePrivateProfileString("JSmith", "Gid", "0x64", store);
        WritePrivateProfileString("JSmith", "C:", "R", store);
        vlm::LibraryLock lock;
        vlm::ResetState();
        vlm::LibraryStart(0);
    }
    ~BenchPrefix()
    {
        shm_unlink(plat::shared::SegmentName("library").c_str());
        std::error_code ignored;
        for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
            if (!entry.is_symlink())
                chmod(entry.path().c_str(), 0755);
        std::filesystem::remove_all(root_, ignored);
    }

private:
    std::string root_;
};

// Puts the state where the benchmark's argument says for the benchmark's run.
class Placement {
public:
    explicit Placement(benchmark::State& state) : shared_(state.range(0) != 0)
    {
        static BenchPrefix prefix;
        if (shared_) {
            if (!vlm::JoinDesktopState(0))
                state.SkipWithError("the desktop's state cannot be joined");
        } else {
            vlm::LibraryLock lock;   // leaving the desktop left a state never started
            vlm::ResetState();
            vlm::LibraryStart(0);
        }
        state.SetLabel(shared_ ? "shared state" : "process state");
    }
    ~Placement()
    {
        if (shared_)
            vlm::LeaveDesktopState();
    }

private:
    bool shared_;
};

void BM_CheckAccessByIdHit(benchmark::State& state)
{
    Placement placement(state);
    {
        vlm::LibraryLock lock;
        if (vlm::CheckAccessById(0x1F4, 0x64, VLM_RIGHT_R, kPath) != VLM_OK)
            state.SkipWithError("the request was not granted");
    }
    for (auto _ : state) {
        vlm::LibraryLock lock;
        benchmark::DoNotOptimize(vlm::CheckAccessById(0x1F4, 0x64, VLM_RIGHT_R, kPath));
    }
}
BENCHMARK(BM_CheckAccessByIdHit)->Arg(0)->Arg(1);

void BM_LoginLogoutWithoutPassword(benchmark::State& state)
{
    Placement placement(state);
    for (auto _ : state) {
        DWORD handle = 0;
        {
            vlm::LibraryLock lock;
            if (vlm::Login(0, 8, "Guest", nullptr, nullptr, 0, &handle) != VLM_OK) {
                state.SkipWithError("the login failed");
                break;
            }
        }
        vlm::LibraryLock lock;
        vlm::Logout(handle);
    }
}
BENCHMARK(BM_LoginLogoutWithoutPassword)->Arg(0)->Arg(1);

}
