// The program install on a distribution of N small files that all go into one directory,
// beside `tar x` of the same files from one archive into an empty directory, in the same
// iterations so that both see the same machine. Both are whole processes; both give each
// file its date; install also checks each file's CRC and puts it in place whole.
//
// Targets: at 8,000 files install within 1.5 times tar's time ("ratio" of the 8000 case),
// and time growing with the number of files alone: the time per file at 8,000 within 1.3
// times that at 1,000 ("growth" of BM_Growth). Each figure is the median of the
// iterations' own (see Timings).
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/dcl/crc32.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A distribution of `count` small files, its tar archive, and a prefix to install into:
//   root/dist/       install, INSTALL.INF, F00000.TXT ..., VLMINST (which does nothing)
//   root/files.tar   the same files
//   root/prefix/     the prefix; A: is root/dist, the files go to C:\APP
struct Distribution {
    std::string root;
    int count = 0;

    explicit Distribution(int files) : count(files)
    {
        char pattern[] = "/tmp/vlm-install-bench-XXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root + "/dist");
        fs::create_directories(root + "/prefix/dosdevices");
        fs::create_directories(root + "/prefix/drive_c/WINDOWS/SYSTEM");
        fs::create_directory_symlink(root + "/dist", root + "/prefix/dosdevices/a:");
        fs::copy_file(INSTALL_PROGRAM, root + "/dist/install");
        fs::create_symlink("/bin/true", root + "/dist/VLMINST");
        std::string script = "[Files]\r\n";
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%05d.TXT", i);
            std::string content;
            for (int line = 0; line < 4 + i % 16; ++line)
                content += "file " + std::to_string(i) + ", line " + std::to_string(line) + "\r\n";
            std::ofstream(root + "/dist/" + name, std::ios::binary) << content;
            const std::string n = std::to_string(i);
            script += "SourceFile" + n + "=" + name + "\r\nDestFile" + n + "=" + name + "\r\nDestPath" + n +
                      "=C:\\APP\r\nCRC" + n + "=" + std::to_string(Crc32(content.data(), content.size())) + "\r\n";
            names.push_back(name);
        }
        std::ofstream(root + "/dist/INSTALL.INF", std::ios::binary) << script;
        std::vector<std::string> tar = {"/bin/tar", "cf", root + "/files.tar", "-C", root + "/dist"};
        tar.insert(tar.end(), names.begin(), names.end());
        Run(tar, {}, root);
        Empty();
    }
    ~Distribution()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Runs a program and waits for it; false when it did not end with 0.
    static bool Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                    const std::string& directory)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> variables = environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
            variables.emplace_back(*entry);
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        pid_t child = 0;
        int status = 0;
        bool ok = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0 &&
                  waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        posix_spawn_file_actions_destroy(&actions);
        return ok;
    }

    // Empty destination directories, as on a machine that has none of the files yet.
    void Empty() const
    {
        for (const std::string& directory : {root + "/prefix/drive_c/APP", root + "/untarred"}) {
            fs::remove_all(directory);
            fs::create_directories(directory);
        }
        fs::remove(root + "/prefix/drive_c/WINDOWS/VLMINST.LOG");
    }

    bool Install() const
    {
        return Run({root + "/dist/install"}, {"VLM_PREFIX=" + root + "/prefix", "VLM_UI=none"}, root);
    }
    bool Untar() const { return Run({"/bin/tar", "xf", root + "/files.tar", "-C", root + "/untarred"}, {}, root); }
};

Distribution& DistributionOf(int count)
{
    static std::map<int, std::unique_ptr<Distribution>> made;
    std::unique_ptr<Distribution>& distribution = made[count];
    if (!distribution)
        distribution = std::make_unique<Distribution>(count);
    return *distribution;
}

// The times of each iteration, in microseconds. The figures are medians: the machine may
// be busy with other work now and then, and a median is not moved by a few slow runs.
double Microseconds(Clock::duration duration) { return std::chrono::duration<double, std::micro>(duration).count(); }

struct Timings {
    std::vector<double> install;
    std::vector<double> tar;
    std::vector<double> ratio;   // of each iteration: install over tar
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs one of the two and gives its time in microseconds.
template <typename Run>
double Timed(Run run, bool& ok)
{
    const auto start = Clock::now();
    ok = run();
    return Microseconds(Clock::now() - start);
}

// One install and one tar x of the same files, each into an empty directory, taking turns
// at going first: the file system may still be busy with what went before (the removal of
// the last iteration's files), and neither is to pay for it always.
bool TimeBoth(benchmark::State& state, const Distribution& distribution, Timings& timings)
{
    state.PauseTiming();
    distribution.Empty();
    state.ResumeTiming();
    const bool installFirst = timings.install.size() % 2 == 0;
    bool installed = false;
    bool untarred = false;
    double install = 0;
    double tar = 0;
    if (installFirst)
        install = Timed([&] { return distribution.Install(); }, installed);
    tar = Timed([&] { return distribution.Untar(); }, untarred);
    if (!installFirst)
        install = Timed([&] { return distribution.Install(); }, installed);
    timings.install.push_back(install);
    timings.tar.push_back(tar);
    timings.ratio.push_back(tar > 0 ? install / tar : 0);
    if (!installed || !untarred)
        state.SkipWithError(installed ? "tar x failed" : "install failed");
    return installed && untarred;
}

void BM_InstallBesideTar(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const Distribution& distribution = DistributionOf(count);
    Timings timings;
    for (auto _ : state) {
        if (!TimeBoth(state, distribution, timings))
            break;
    }
    state.counters["install_us_per_file"] = Median(timings.install) / count;
    state.counters["tar_us_per_file"] = Median(timings.tar) / count;
    state.counters["ratio"] = Median(timings.ratio);
}

// 1,000 and 8,000 files in every iteration: the time per file of install at 8,000 over
// that at 1,000 ("growth", 1.0 for time in proportion to the files), and the same of tar.
void BM_Growth(benchmark::State& state)
{
    const Distribution& small = DistributionOf(1000);
    const Distribution& large = DistributionOf(8000);
    Timings smallTimes;
    Timings largeTimes;
    for (auto _ : state) {
        if (!TimeBoth(state, small, smallTimes) || !TimeBoth(state, large, largeTimes))
            break;
    }
    const double perFileSmall = Median(smallTimes.install) / 1000;
    const double perFileLarge = Median(largeTimes.install) / 8000;
    const double tarSmall = Median(smallTimes.tar) / 1000;
    const double tarLarge = Median(largeTimes.tar) / 8000;
    state.counters["growth"] = perFileSmall > 0 ? perFileLarge / perFileSmall : 0;
    state.counters["tar_growth"] = tarSmall > 0 ? tarLarge / tarSmall : 0;
}

}

BENCHMARK(BM_InstallBesideTar)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->MinTime(6.0)->UseRealTime();
BENCHMARK(BM_Growth)->Unit(benchmark::kMillisecond)->MinTime(10.0)->UseRealTime();
