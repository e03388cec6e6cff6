// Adding 10,000 users one after another into an empty store, each with SetUserInfo as an
// application calls it (the library lock taken for each call, a session of SYSADMIN), side
// by side with the least any store must do per add: the whole file, one user longer,
// written beside the old one, flushed and renamed over it. A second reference does that and
// makes the user's mailbox directory too, as adding a user does.
//
// Counters: reference_ms, with_directory_ms and library_ms per add; ratio (library against
// the plain rewrite) and ratio_with_directory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win16.h"
#include "security/admin/admin.h"
#include "security/session/session.h"
#include "security/state/state.h"
#include "security/store/store.h"

namespace {

using Clock = std::chrono::steady_clock;

// A scrambled password as the store holds one.
const char kStoredForm[] = "EHEFEDEBEPEBEDEBEHEBEDEBFPEBEDEBEHEBEDEBEPEBEDEBEHEBEDEBDPMBMDMB";

class Directory {
public:
    Directory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vlm-add-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path_ = pattern;
    }
    ~Directory()
    {
        std::error_code ignored;
        for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
            if (!entry.is_symlink())
                chmod(entry.path().c_str(), 0755);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string UserName(int i) { return "USER" + std::to_string(i); }

// The section the library writes for a user added with a comment and both identifiers.
std::string Section(int i)
{
    char identifier[16];
    std::snprintf(identifier, sizeof identifier, "0x%X", 1000 + i);
    const std::string name = UserName(i);
    return "[" + name + "]\r\nMailBox=C:\\MAIL\\" + name + "\\\r\nComment=user " + std::to_string(i) +
           "\r\nPassword=" + kStoredForm + "\r\nUid=" + identifier + "\r\nGid=0x64\r\n";
}

// The reference: the whole text, written beside the file, flushed and renamed over it.
void PlainRewrite(const std::string& directory, const std::string& text)
{
    const std::string target = directory + "/VLMSECUR.INI";
    const std::string temporary = directory + "/.VLMSECUR.INI.new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0444);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || fsync(fd) != 0)
        std::abort();
    close(fd);
    if (rename(temporary.c_str(), target.c_str()) != 0)
        std::abort();
}

// A prefix with C:\MAIL\ as the root, an empty store and a session of SYSADMIN.
DWORD PrepareLibrary(const std::string& directory)
{
    plat::SetPrefixDirectory(directory + "/prefix");
    plat::PrefixDirectory();
    plat::FlushProfileCache();
    vlm::LibraryLock lock;
    vlm::ResetState();
    WriteProfileString(vlm::kWinIniSection, vlm::kMailBoxKey, nullptr);
    vlm::LibraryStart(0);
    char root[] = "C:\\MAIL\\";
    if (vlm::SetMailboxRoot(0, root, nullptr, 0) != VLM_OK)
        std::abort();
    return vlm::AddSession(vlm::kSysAdmin, 1, 0);
}

// One user added as an application adds one.
void AddUser(DWORD admin, int i)
{
    VLM_USERINFO record{};
    const std::string name = UserName(i);
    std::snprintf(record.MailBox, sizeof record.MailBox, "C:\\MAIL\\%s\\", name.c_str());
    std::snprintf(record.Comment, sizeof record.Comment, "user %d", i);
    std::memcpy(record.Password, kStoredForm, sizeof kStoredForm);
    record.Uid = static_cast<DWORD>(1000 + i);
    record.Gid = 0x64;
    vlm::LibraryLock lock;   // as the export takes it, once a call
    if (vlm::SetUserInfo(admin, name.c_str(), &record, sizeof record) != VLM_OK)
        std::abort();
}

// The second reference: the plain rewrite, and the new user's directory beside the file.
void PlainRewriteAndDirectory(const std::string& directory, const std::string& text, int i)
{
    PlainRewrite(directory, text);
    if (mkdir((directory + "/" + UserName(i)).c_str(), 0777) != 0)
        std::abort();
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The three side by side, a hundred adds of each in turn, so that both meet the file system
// in much the same state (a file system slows down as it is used, and the references' files
// and the store's lie on the same one), while a flush of the one seldom has to write out
// what another left (the journal is shared).
constexpr int kTurn = 100;
void BM_AddUsersOneAfterAnother(benchmark::State& state)
{
    const int users = static_cast<int>(state.range(0));
    double reference = 0;
    double withDirectory = 0;
    double library = 0;
    for (auto _ : state) {
        Directory plain;
        Directory plainWithDirectories;
        Directory prefix;
        const DWORD admin = PrepareLibrary(prefix.path());
        std::string text;
        std::string same;
        for (int turn = 0; turn < users; turn += kTurn) {
            const int last = std::min(users, turn + kTurn);
            auto start = Clock::now();
            for (int i = turn; i < last; ++i) {
                text += Section(i);
                PlainRewrite(plain.path(), text);
            }
            reference += Seconds(start);
            start = Clock::now();
            for (int i = turn; i < last; ++i) {
                same += Section(i);
                PlainRewriteAndDirectory(plainWithDirectories.path(), same, i);
            }
            withDirectory += Seconds(start);
            start = Clock::now();
            for (int i = turn; i < last; ++i)
                AddUser(admin, i);
            library += Seconds(start);
        }
        plat::FlushProfileCache();
    }
    state.counters["reference_ms"] = reference * 1000 / users;
    state.counters["with_directory_ms"] = withDirectory * 1000 / users;
    state.counters["library_ms"] = library * 1000 / users;
    state.counters["ratio"] = library / reference;
    state.counters["ratio_with_directory"] = library / withDirectory;
}
BENCHMARK(BM_AddUsersOneAfterAnother)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

}
