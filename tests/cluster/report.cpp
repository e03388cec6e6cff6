/*
 * Reads all journals into one list, then makes a single pass over it that feeds the totals of the
 * whole load and, when a window is set, a tally for each station. Calls that are not changes count
 * as reads; an acknowledged change adds its latency to a list whose size is also the change count,
 * and other changes count as refused. Nothing is printed until every journal has been read, so a
 * failure leaves standard output empty.
 */
#include "cluster/report.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "cluster/journal.h"

namespace office {

namespace {

struct Station {
    unsigned acknowledged = 0;
    unsigned refused = 0;
    uint64_t longestUs = 0;   // the longest call, answered or not
    unsigned stale = 0;
};

// The workstation of a user name such as B03P2U1.
unsigned StationOf(const std::string& user)
{
    // B03P2U1 gives "03", so 3. A name under three characters gives 0; a longer one must have a
    // number at that place, or stoul throws.
    return user.size() >= 3 ? static_cast<unsigned>(std::stoul(user.substr(1, 2))) : 0;
}

// A read whose answer the journal knew for certain, and that answered otherwise.
bool IsStale(const Entry& entry)
{
    if (entry.op != Op::Login && entry.op != Op::Check)
        return false;
    const std::string prefix = "expect=";
    // "expect=?" marks an answer that was not certain, so it can never be stale.
    if (entry.value.rfind(prefix, 0) != 0 || entry.value == prefix + "?")
        return false;
    // With "expect=0", a code of 5 is stale and a code of 0 is not.
    return std::to_string(entry.code) != entry.value.substr(prefix.size());
}

// Takes its own copy, so sorting leaves the caller's order alone. The rank is rounded to the
// nearest: 101 values at 0.99 give 99.5, cut to index 99, the second largest.
uint64_t Percentile(std::vector<uint64_t> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

}

int ReportJournals(const std::vector<std::string>& journals, const ReportOptions& options)
{
    std::vector<Entry> entries;
    for (const std::string& path : journals) {
        std::string problem;
        if (!ReadJournal(path, entries, problem)) {
            std::fprintf(stderr, "office_load: %s\n", problem.c_str());
            return 2;
        }
    }
    std::vector<uint64_t> latencies;
    // Starts at the maximum so that the first entry replaces it; with no entries, last stays below
    // first and the span is 0.
    uint64_t first = UINT64_MAX;
    uint64_t last = 0;
    unsigned refused = 0;
    unsigned reads = 0;
    unsigned stale = 0;
    std::map<unsigned, Station> stations;
    const bool windowed = options.windowTo > options.windowFrom;
    for (const Entry& entry : entries) {
        first = std::min(first, entry.startUs);
        last = std::max(last, entry.startUs + entry.latencyUs);
        const bool isStale = IsStale(entry);
        stale += isStale ? 1 : 0;
        if (!IsChange(entry.op))
            ++reads;
        else if (entry.Acknowledged())
            latencies.push_back(entry.latencyUs);
        else
            ++refused;
        // Overlap is enough: with a window of 1000 to 2000, a call from 900 to 1100 counts, and so
        // does one starting at 2000.
        const bool inWindow = entry.startUs + entry.latencyUs >= options.windowFrom && entry.startUs <= options.windowTo;
        if (!windowed || !inWindow)
            continue;
        // Creates the station on first use, so one that made only reads in the window still gets
        // its line.
        Station& station = stations[StationOf(entry.user)];
        station.longestUs = std::max(station.longestUs, entry.latencyUs);
        station.stale += isStale ? 1 : 0;
        if (IsChange(entry.op))
            (entry.Acknowledged() ? station.acknowledged : station.refused) += 1;
    }
    const double seconds = last > first ? static_cast<double>(last - first) / 1e6 : 0;
    std::printf("FIGURE %s changes=%zu refused=%u seconds=%.1f rate=%.1f p99_ms=%.1f reads=%u stale=%u\n",
                options.label.c_str(), latencies.size(), refused, seconds,
                seconds > 0 ? static_cast<double>(latencies.size()) / seconds : 0.0,
                static_cast<double>(Percentile(latencies, 0.99)) / 1000.0, reads, stale);
    for (const auto& [number, station] : stations) {
        std::printf("STATION %u acknowledged=%u refused=%u longest_ms=%.0f stale=%u\n", number,
                    station.acknowledged, station.refused, static_cast<double>(station.longestUs) / 1000.0,
                    station.stale);
    }
    return 0;
}

}
