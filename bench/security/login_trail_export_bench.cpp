// Login with the trail in the system log on, beside the same Login with it off, called as
// an application calls it: libvlmdef.so loaded with dlopen, VLMDEF_2 and VLMDEF_3 bound by
// name, the desktop's shared state in use. The rest as in login_trail_bench.cpp: a store
// of 1,000 users, a socket read by a thread of its own standing in for /dev/log, on the
// default setting against VLM_AUDIT=0, batches taking turns at the two paces, medians
// compared.
//
// Counters, per call: off_us and on_us for a Login that succeeds, and their ratio.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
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

#include "include/vlmdef.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUsers = 1000;
// The stored form of "abc" (the scrambler's worked example).
constexpr const char* kAbcStored = "EHEFEDEBEPEBEDEBEHEBEDEBFPEBEDEBEHEBEDEBEPEBEDEBEHEBEDEBDPMBMDMB";

class Prefix {
public:
    Prefix()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vlm-trail-export-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root_ = pattern;
        std::filesystem::create_directories(root_ + "/prefix/drive_c/WINDOWS");
        std::filesystem::create_directories(root_ + "/prefix/drive_c/MAIL/JSMITH");
        std::ofstream(root_ + "/prefix/drive_c/WINDOWS/WIN.INI", std::ios::binary)
            << "[Velmora Systems Corporation]\r\nMailBox=C:\\MAIL\\\r\n";
        std::ofstream store(root_ + "/prefix/drive_c/MAIL/VLMSECUR.INI", std::ios::binary);
        store << "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\n";
        for (int user = 0; user < kUsers; ++user)
            store << "[USER" << user << "]\r\nMailBox=C:\\MAIL\\USER" << user << "\\\r\nPassword=\r\n";
        store << "[JSmith]\r\nMailBox=C:\\MAIL\\JSMITH\\\r\nPassword=" << kAbcStored << "\r\n";
        store.close();
        setenv("VLM_PREFIX", (root_ + "/prefix").c_str(), 1);
        setenv("VLM_AUDIT_SOCKET", (root_ + "/log.sock").c_str(), 1);
    }
    ~Prefix()
    {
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
        reader_ = std::thread([this] {
            char buffer[4096];
            while (!stop_) {
                pollfd ready = {socket_, POLLIN, 0};
                if (poll(&ready, 1, 20) <= 0)
                    continue;
                while (recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT) > 0)
                    ++lines_;
            }
        });
    }
    ~LogReader()
    {
        stop_ = true;
        reader_.join();
        close(socket_);
    }
    long Lines() const { return lines_.load(); }

private:
    int socket_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<long> lines_{0};
    std::thread reader_;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The paces of login_trail_bench.cpp: a burst of 10,000 logins a second, and one each 2 ms.
constexpr int kBusyPaceUs = 100;
constexpr int kSparsePaceUs = 2000;

void KeepPace(Clock::time_point start, std::chrono::microseconds pace)
{
    if (pace > std::chrono::microseconds(500))
        std::this_thread::sleep_until(start + pace);
    while (Clock::now() - start < pace) {
    }
}

struct Library {
    decltype(&VLMDEF_2) login = nullptr;
    decltype(&VLMDEF_3) logout = nullptr;
};

// Loaded once: the library keeps the prefix it started with, for every run.
const Library& Loaded()
{
    static Library library = [] {
        Library loaded;
        void* handle = dlopen(VLMDEF_FILE, RTLD_NOW | RTLD_GLOBAL);
        if (handle == nullptr)
            return loaded;
        loaded.login = reinterpret_cast<decltype(&VLMDEF_2)>(dlsym(handle, "VLMDEF_2"));
        loaded.logout = reinterpret_cast<decltype(&VLMDEF_3)>(dlsym(handle, "VLMDEF_3"));
        return loaded;
    }();
    return library;
}

void BM_LoginThroughTheExportsWithTheTrailBesideWithout(benchmark::State& state)
{
    static Prefix prefix;
    static LogReader reader(prefix.SocketPath());
    const Library& library = Loaded();
    if (library.login == nullptr || library.logout == nullptr) {
        state.SkipWithError("libvlmdef.so cannot be loaded");
        return;
    }
    const std::chrono::microseconds pace(state.range(0));
    const int batch = pace.count() >= 1000 ? 25 : 200;
    std::vector<double> off, on;
    bool onFirst = false;
    const long linesBefore = reader.Lines();
    for (auto _ : state) {
        for (const bool trailOn : {onFirst, !onFirst}) {
            if (trailOn)
                unsetenv("VLM_AUDIT");
            else
                setenv("VLM_AUDIT", "0", 1);
            double seconds = 0;
            for (int call = 0; call < batch; ++call) {
                VLM_SESSION handle = 0;
                const auto start = Clock::now();
                const uint16_t result = library.login(0, 1, "jsmith", "abc", nullptr, 0, &handle);
                seconds += std::chrono::duration<double>(Clock::now() - start).count();
                if (result != VLM_OK) {
                    state.SkipWithError(("Login answered " + std::to_string(result)).c_str());
                    return;
                }
                library.logout(handle);
                KeepPace(start, pace);
            }
            (trailOn ? on : off).push_back(seconds / batch);
        }
        onFirst = !onFirst;
    }
    unsetenv("VLM_AUDIT");
    state.counters["off_us"] = Median(off) * 1e6;
    state.counters["on_us"] = Median(on) * 1e6;
    state.counters["ratio"] = Median(on) / Median(off);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (reader.Lines() == linesBefore)
        state.SkipWithError("no line reached the log: the trail was never on");
}
BENCHMARK(BM_LoginThroughTheExportsWithTheTrailBesideWithout)
    ->ArgName("pace_us")
    ->Arg(kBusyPaceUs)
    ->Arg(kSparsePaceUs)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}
