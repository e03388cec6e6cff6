// vlmadm check beside vlmadm user list, both run as programs on one store, in the same
// run, at 10,000 and at 100,000 users, each with its mailbox directory, a comment, an
// empty password and identifiers. user list asks the library for every user (EnumUsers,
// then GetUserInfo of each), which is linear in the users: check, which reads the store
// itself and looks at every mailbox and the mailbox root, must grow no faster, so that its
// ratio to user list at 100,000 users is no worse than at 10,000.
//
// Counters, per run of each program: check_s and list_s in seconds, and ratio (check_s
// over list_s).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A prefix whose mailbox root holds `users` users, made once for the benchmark's size.
class Office {
public:
    explicit Office(int users)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vlm-check-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root_ = pattern;
        const std::string prefix = root_ + "/prefix";
        std::filesystem::create_directories(prefix + "/dosdevices");
        std::filesystem::create_directories(prefix + "/drive_c/WINDOWS/SYSTEM");
        std::filesystem::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
        std::ofstream(prefix + "/drive_c/WINDOWS/WIN.INI", std::ios::binary)
            << "[Velmora Systems Corporation]\r\nMailBox=C:\\MAIL\\\r\n";
        const std::string mail = prefix + "/drive_c/MAIL/";
        std::filesystem::create_directories(mail + "SYSADMIN");
        std::ofstream store(mail + "VLMSECUR.INI", std::ios::binary);
        store << "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nComment=\r\nPassword=\r\n";
        for (int user = 0; user < users; ++user) {
            const std::string name = "U" + std::to_string(user);
            store << "[" << name << "]\r\nMailBox=C:\\MAIL\\" << name << "\\\r\nComment=user " << user
                  << "\r\nPassword=\r\nUid=0x" << std::hex << 1000 + user << std::dec << "\r\nGid=0x64\r\n";
            mkdir((mail + name).c_str(), 0755);
        }
        store.close();
        chmod((mail + "VLMSECUR.INI").c_str(), 0444);
        prefix_ = prefix;
    }
    ~Office()
    {
        std::error_code ignored;
        chmod((prefix_ + "/drive_c/MAIL/VLMSECUR.INI").c_str(), 0644);
        std::filesystem::remove_all(root_, ignored);
    }
    const std::string& prefix() const { return prefix_; }

private:
    std::string root_;
    std::string prefix_;
};

// Runs vlmadm with `arguments` on the prefix, its output thrown away; the seconds it took.
double RunVlmadm(const std::string& prefix, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {VLMADM_PROGRAM, "--prefix", prefix};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& word : argv)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    std::vector<std::string> environment = {"VLM_UI=none", "VLM_AUDIT=0", "PATH=/usr/bin:/bin"};
    std::vector<char*> environmentPointers;
    for (std::string& entry : environment)
        environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0].c_str(), &actions, nullptr, pointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        std::fprintf(stderr, "vlmadm %s failed\n", arguments[0].c_str());
        std::abort();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void CheckBesideUserList(benchmark::State& state)
{
    const Office office(static_cast<int>(state.range(0)));
    RunVlmadm(office.prefix(), {"check"});   // the directories into the cache, once
    double check = 0;
    double list = 0;
    for (auto _ : state) {
        check += RunVlmadm(office.prefix(), {"check"});
        list += RunVlmadm(office.prefix(), {"user", "list"});
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["check_s"] = check / runs;
    state.counters["list_s"] = list / runs;
    state.counters["ratio"] = check / list;
}

BENCHMARK(CheckBesideUserList)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kSecond);

}
