// How long a dialog takes to reach the screen through the gui host: from DialogBox to
// the window mapped on an X server (Xvfb, started here), for the first dialog of a
// process (which starts vlm-dialog-host) and for the one after it. Each iteration is a
// fresh process (dialog_probe), which also measures the references of the same run: a
// process start (/bin/true) for the first dialog, an X round trip for the following one.
// The figures: the time itself, and first/spawn and following/roundtrip.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/platform/dialog_host/x_session.h"

namespace {

struct Probe {
    long first, following, spawn, roundTrip, pinentry;   // microseconds; pinentry -1 for none
};

const char* PinentryProgram()
{
    static const char* const found = guitest::HaveProgram("pinentry-gtk-2") ? "pinentry-gtk-2" : "";
    return found;
}

// One X server and one prefix for the whole program, both gone when it ends.
struct BenchDisplay {
    BenchDisplay()
    {
        std::string problem;
        started = server.Start(&problem);
        std::string pattern = (std::filesystem::temp_directory_path() / "vlm-dialog-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            root = pattern;
    }
    ~BenchDisplay()
    {
        std::error_code ignored;
        if (!root.empty())
            std::filesystem::remove_all(root, ignored);
    }
    guitest::XServer server;
    bool started = false;
    std::string root;
};

BenchDisplay& Display()
{
    static BenchDisplay display;
    return display;
}

bool RunProbe(Probe* probe)
{
    std::vector<std::string> environment = Display().server.ClientEnvironment();
    environment.push_back("VLM_UI=gui");
    environment.push_back("VLM_PREFIX=" + Display().root + "/prefix");
    environment.push_back("VLM_SHARED_STATE=0");
    environment.push_back(std::string("PINENTRY=") + PinentryProgram());
    guitest::ToolRun run = guitest::RunTool({DIALOG_PROBE}, environment, std::chrono::seconds(30));
    return run.status == 0 &&
           std::sscanf(run.output.c_str(), "first %ld following %ld spawn %ld roundtrip %ld pinentry %ld",
                       &probe->first, &probe->following, &probe->spawn, &probe->roundTrip, &probe->pinentry) == 5;
}

// Argument 0: the first dialog of a process; 1: the dialog after it.
void BM_DialogBoxToMapped(benchmark::State& state)
{
    if (!Display().started || Display().root.empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    bool following = state.range(0) == 1;
    double measured = 0, reference = 0;
    for (auto _ : state) {
        Probe probe = {};
        if (!RunProbe(&probe) || probe.first < 0 || probe.following < 0) {
            state.SkipWithError("the probe failed");
            return;
        }
        long value = following ? probe.following : probe.first;
        state.SetIterationTime(static_cast<double>(value) / 1e6);
        measured += static_cast<double>(value);
        reference += static_cast<double>(following ? probe.roundTrip : probe.spawn);
    }
    state.counters["ms"] = benchmark::Counter(measured / 1000.0, benchmark::Counter::kAvgIterations);
    state.counters[following ? "x_roundtrip" : "x_spawn"] = benchmark::Counter(reference > 0 ? measured / reference : 0);
}

BENCHMARK(BM_DialogBoxToMapped)->Arg(0)->Arg(1)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// The first dialog of a process beside pinentry-gtk-2's first window, each measured in
// the same probe: the time is the first dialog's, x_pinentry its ratio to pinentry's.
void BM_FirstWindowBesidePinentry(benchmark::State& state)
{
    if (PinentryProgram()[0] == '\0') {
        state.SkipWithError("pinentry-gtk-2 is not installed: no reference to compare with");
        return;
    }
    if (!Display().started || Display().root.empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    double measured = 0, reference = 0;
    for (auto _ : state) {
        Probe probe = {};
        if (!RunProbe(&probe) || probe.first < 0 || probe.pinentry < 0) {
            state.SkipWithError("the probe failed");
            return;
        }
        state.SetIterationTime(static_cast<double>(probe.first) / 1e6);
        measured += static_cast<double>(probe.first);
        reference += static_cast<double>(probe.pinentry);
    }
    state.counters["ms"] = benchmark::Counter(measured / 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["pinentry_ms"] = benchmark::Counter(reference / 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["x_pinentry"] = benchmark::Counter(reference > 0 ? measured / reference : 0);
}

BENCHMARK(BM_FirstWindowBesidePinentry)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}
