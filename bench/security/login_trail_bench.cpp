// Login with the trail in the system log on, beside the same Login with it off, as an
// application calls it (the library lock taken for each call) on a store of 1,000 users.
// The lines go to a datagram socket standing in for /dev/log, which a thread of its own
// reads as a log daemon would. On is the default setting (VLM_AUDIT unset, WIN.INI read
// for [Platform] AuditLog at every line); off is VLM_AUDIT=0. The two take turns at going
// first, a batch of calls each, and the medians of the batches are compared. The calls are
// paced (see kBusyPaceUs), and the benchmark counts the lines that the log did not get.
//
// Counters, per call: off_us and on_us for a Login that succeeds (its line "session
// opened"), failed_off_us and failed_on_us for one with a wrong password ("login failed"),
// and the ratios on/off of each; lost, the lines the log did not get (0 unless the reader
// fell behind). The Logout that follows each successful Login (its line "session ended")
// is not timed.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win16.h"
#include "security/login/login.h"
#include "security/session/session.h"
#include "security/state/state.h"
#include "security/store/store.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUsers = 1000;
// The calls are paced: a tight loop would only measure how fast the log loses the lines
// it cannot take. Two paces: one call each 100 microseconds (10,000 logins a second, far
// more than any machine sees: the lines come in a burst, and the writer thread delivers
// them), and one each 2 milliseconds (the log idle between lines: each is sent by its
// reporter, and costs one wake-up of the daemon).
constexpr int kBusyPaceUs = 100;
constexpr int kSparsePaceUs = 2000;

std::string StoredForm(const char* password)
{
    char form[vlm::kStoredFormLength + 1];
    std::snprintf(form, sizeof form, "%s", password);
    vlm::Scramble(form);
    return form;
}

// A log daemon: a socket bound where VLM_AUDIT_SOCKET points, read until stopped.
class LogReader {
public:
    explicit LogReader(const std::string& path)
    {
        socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            std::abort();
        reader_ = std::thread([this] { Read(); });
    }
    ~LogReader()
    {
        stop_ = true;
        reader_.join();
        close(socket_);
    }
    long Lines() const { return lines_.load(); }

private:
    void Read()
    {
        char buffer[4096];
        while (!stop_) {
            pollfd ready = {socket_, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0)
                continue;
            while (recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT) > 0)
                ++lines_;
        }
    }

    int socket_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<long> lines_{0};
    std::thread reader_;
};

class BenchStore {
public:
    BenchStore()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vlm-trail-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root_ = pattern;
        plat::SetPrefixDirectory(root_ + "/prefix");
        plat::PrefixDirectory();
        std::filesystem::create_directories(root_ + "/prefix/drive_c/MAIL/JSMITH");
        std::ofstream store(root_ + "/prefix/drive_c/MAIL/VLMSECUR.INI", std::ios::binary);
        store << "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nPassword=" << StoredForm("admin") << "\r\n";
        for (int user = 0; user < kUsers; ++user)
            store << "[USER" << user << "]\r\nMailBox=C:\\MAIL\\USER" << user << "\\\r\nComment=user " << user
                  << "\r\nPassword=\r\nUid=" << 1000 + user << "\r\nGid=0x64\r\n";
        store << "[JSmith]\r\nMailBox=C:\\MAIL\\JSMITH\\\r\nPassword=" << StoredForm("abc") << "\r\n";
        store.close();
        WriteProfileString(vlm::kWinIniSection, vlm::kMailBoxKey, "C:\\MAIL\\");
        setenv("VLM_AUDIT_SOCKET", (root_ + "/log.sock").c_str(), 1);
        vlm::LibraryLock lock;
        vlm::ResetState();
        vlm::LibraryStart(0);
    }
    ~BenchStore()
    {
        unsetenv("VLM_AUDIT_SOCKET");
        unsetenv("VLM_AUDIT");
        std::error_code ignored;
        for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
            if (!entry.is_symlink())
                chmod(entry.path().c_str(), 0755);
        std::filesystem::remove_all(root_, ignored);
    }
    std::string SocketPath() const { return root_ + "/log.sock"; }

private:
    std::string root_;
};

WORD LockedLogin(const char* password, DWORD& handle)
{
    vlm::LibraryLock lock;
    return vlm::Login(0, 1, "jsmith", password, nullptr, 0, &handle);
}

void LockedLogout(DWORD handle)
{
    vlm::LibraryLock lock;
    vlm::Logout(handle);
}

struct BatchTimes {
    double login;    // seconds per successful Login
    double failed;   // seconds per failed Login
};

// Waits, without a call, until the pace's time since `start` has passed.
void KeepPace(Clock::time_point start, std::chrono::microseconds pace)
{
    if (pace > std::chrono::microseconds(500))
        std::this_thread::sleep_until(start + pace);
    while (Clock::now() - start < pace) {
    }
}

BatchTimes RunBatch(benchmark::State& state, bool trailOn)
{
    const std::chrono::microseconds pace(state.range(0));
    const int batch = pace.count() >= 1000 ? 25 : 200;
    if (trailOn)
        unsetenv("VLM_AUDIT");
    else
        setenv("VLM_AUDIT", "0", 1);
    double login = 0;
    double failed = 0;
    for (int call = 0; call < batch; ++call) {
        DWORD handle = 0;
        auto start = Clock::now();
        const WORD right = LockedLogin("abc", handle);
        login += std::chrono::duration<double>(Clock::now() - start).count();
        LockedLogout(handle);
        KeepPace(start, pace);
        DWORD none = 0;
        start = Clock::now();
        const WORD wrong = LockedLogin("wrong", none);
        failed += std::chrono::duration<double>(Clock::now() - start).count();
        KeepPace(start, pace);
        if (right != VLM_OK || wrong != VLM_ERR_PASSWORD)
            state.SkipWithError("Login answered wrongly");
    }
    return {login / batch, failed / batch};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_LoginWithTheTrailBesideWithout(benchmark::State& state)
{
    BenchStore store;
    LogReader reader(store.SocketPath());
    std::vector<double> off, on, failedOff, failedOn;
    bool onFirst = false;
    for (auto _ : state) {
        for (const bool trailOn : {onFirst, !onFirst}) {
            const BatchTimes times = RunBatch(state, trailOn);
            (trailOn ? on : off).push_back(times.login);
            (trailOn ? failedOn : failedOff).push_back(times.failed);
        }
        onFirst = !onFirst;
    }
    state.counters["off_us"] = Median(off) * 1e6;
    state.counters["on_us"] = Median(on) * 1e6;
    state.counters["ratio"] = Median(on) / Median(off);
    state.counters["failed_off_us"] = Median(failedOff) * 1e6;
    state.counters["failed_on_us"] = Median(failedOn) * 1e6;
    state.counters["failed_ratio"] = Median(failedOn) / Median(failedOff);
    plat::FlushEventLog(5000);
    state.counters["lost"] = plat::LostEventCount();
    if (reader.Lines() == 0)
        state.SkipWithError("no line reached the log: the trail was never on");
}
BENCHMARK(BM_LoginWithTheTrailBesideWithout)
    ->ArgName("pace_us")
    ->Arg(kBusyPaceUs)
    ->Arg(kSparsePaceUs)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}
