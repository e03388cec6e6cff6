// The figures of a load, from its journals: acknowledged changes per second over the
// load's span, the 99th percentile of their latency, the calls refused, and the reads that
// contradicted an acknowledged change. With a time window, each workstation's calls within
// it, for the faults.
//
// Printed, for the test script to read:
//   FIGURE <label> changes=<n> refused=<n> seconds=<s> rate=<per s> p99_ms=<ms> reads=<n> stale=<n>
//   STATION <n> acknowledged=<n> refused=<n> longest_ms=<ms> stale=<n>     (within the window)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace office {

struct ReportOptions {
    std::string label;
    uint64_t windowFrom = 0;   // microseconds of the realtime clock; 0 and 0: no window
    uint64_t windowTo = 0;
};

// Exit status 0, or 2 when a journal cannot be read.
int ReportJournals(const std::vector<std::string>& journals, const ReportOptions& options);

}
