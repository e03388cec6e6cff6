// FindUserById for the last of 10,000 users, as an application calls it (the library lock
// taken for each call, so that each call looks at the store afresh), side by side with one
// full parse of the same file by a plain INI reader written here: the file read whole and
// split into sections, keys and values, the user's identifier compared on the way.
//
// Counters: reference_us and library_us per call, and their ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/win16.h"
#include "security/state/state.h"
#include "security/store/store.h"
#include "security/userinfo/userinfo.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUsers = 10000;

class BenchStore {
public:
    BenchStore()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vlm-find-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root_ = pattern;
        plat::SetPrefixDirectory(root_ + "/prefix");
        plat::PrefixDirectory();
        std::filesystem::create_directories(root_ + "/prefix/drive_c/MAIL");
        std::ofstream store(StorePath(), std::ios::binary);
        for (int user = 0; user < kUsers; ++user) {
            char uid[16];
            std::snprintf(uid, sizeof uid, "0x%X", 1000 + user);
            store << "[USER" << user << "]\r\nMailBox=C:\\MAIL\\USER" << user << "\\\r\nComment=user "
                  << user << "\r\nPassword=\r\nUid=" << uid << "\r\nGid=0x64\r\n";
        }
        store.close();
        WriteProfileString(vlm::kWinIniSection, vlm::kMailBoxKey, "C:\\MAIL\\");
        vlm::LibraryLock lock;
        vlm::ResetState();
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
    std::string StorePath() const { return root_ + "/prefix/drive_c/MAIL/VLMSECUR.INI"; }

private:
    std::string root_;
};

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The reference: a plain INI reader in the manner of the small C readers (inih and the
// like): one pass over the whole file, each line taken as a header, a key and value
// handed to the caller's handler, or nothing. The handler here finds the section whose
// Uid is the one sought. Returns the number of key lines seen, so that nothing is left out.
int PlainParse(const std::string& path, std::string_view soughtUid, std::string& found)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0)
        std::abort();
    std::string text(static_cast<size_t>(status.st_size), '\0');
    if (read(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::abort();
    close(fd);
    std::string_view rest = text;
    std::string_view section;
    int keys = 0;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = Trimmed(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            section = close == std::string_view::npos ? std::string_view() : line.substr(1, close - 1);
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        ++keys;
        if (Trimmed(line.substr(0, equals)) == "Uid" && Trimmed(line.substr(equals + 1)) == soughtUid)
            found.assign(section);
    }
    return keys;
}

void BM_FindUserByIdBesideAPlainParse(benchmark::State& state)
{
    BenchStore store;
    const DWORD uid = 1000 + kUsers - 1;
    char soughtUid[16];
    std::snprintf(soughtUid, sizeof soughtUid, "0x%lX", static_cast<unsigned long>(uid));
    double reference = 0;
    double library = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        std::string found;
        benchmark::DoNotOptimize(PlainParse(store.StorePath(), soughtUid, found));
        reference += std::chrono::duration<double>(Clock::now() - start).count();
        if (found != "USER" + std::to_string(kUsers - 1))
            state.SkipWithError("the plain reader missed the user");
        start = Clock::now();
        VLM_USERINFO record;
        WORD code = 0;
        {
            vlm::LibraryLock lock;   // as the export takes it, once a call
            code = vlm::FindUserById(uid, 0xFFFFFFFF, &record, sizeof record);
        }
        library += std::chrono::duration<double>(Clock::now() - start).count();
        if (code != VLM_OK)
            state.SkipWithError("the library missed the user");
    }
    const double calls = static_cast<double>(state.iterations());
    state.counters["reference_us"] = reference * 1e6 / calls;
    state.counters["library_us"] = library * 1e6 / calls;
    state.counters["ratio"] = library / reference;
}
BENCHMARK(BM_FindUserByIdBesideAPlainParse)->Unit(benchmark::kMillisecond);

}
