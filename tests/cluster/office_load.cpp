// office_load: an application of the suite used as load on a shared mailbox root.
//
//   office_load run --phase L --phase-number N --workstation W --process P --users K
//                   --seconds S --grace G --drive F: --journal FILE --admin-password-file FILE
//   office_load verify --admin-password-file FILE JOURNAL...
//   office_load report --label TEXT [--window FROM_US,TO_US] JOURNAL...
//
// It loads libvlmdef.so (VLMDEF_LIBRARY names the file) and binds its exports by name;
// VLM_PREFIX says which workstation it runs on.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cluster/load_api.h"
#include "cluster/load_run.h"
#include "cluster/report.h"
#include "cluster/verify.h"

namespace {

struct CommandLine {
    std::string command;
    std::map<std::string, std::string> options;
    std::vector<std::string> files;

    std::string Get(const std::string& name, const std::string& fallback = "") const
    {
        const auto found = options.find(name);
        return found == options.end() ? fallback : found->second;
    }
};

bool Parse(int argc, char** argv, CommandLine& line)
{
    if (argc < 2)
        return false;
    line.command = argv[1];
    for (int index = 2; index < argc; ++index) {
        const std::string word = argv[index];
        if (word.rfind("--", 0) == 0) {
            if (index + 1 >= argc)
                return false;
            line.options[word.substr(2)] = argv[++index];
        } else {
            line.files.push_back(word);
        }
    }
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: office_load run|verify|report [OPTIONS] [JOURNAL...] (see its source)\n");
    return 64;
}

int Run(const CommandLine& line, const office::Api& api)
{
    office::RunOptions options;
    options.phase = line.Get("phase", "A");
    options.phaseNumber = static_cast<unsigned>(std::stoul(line.Get("phase-number", "0")));
    options.workstation = static_cast<unsigned>(std::stoul(line.Get("workstation", "1")));
    options.process = static_cast<unsigned>(std::stoul(line.Get("process", "1")));
    options.users = static_cast<unsigned>(std::stoul(line.Get("users", "4")));
    options.seconds = std::stod(line.Get("seconds", "5"));
    options.grace = std::stod(line.Get("grace", "60"));
    options.drive = line.Get("drive", "F:");
    options.journal = line.Get("journal");
    options.adminPasswordFile = line.Get("admin-password-file");
    if (options.journal.empty() || options.adminPasswordFile.empty() || options.users == 0 || options.users > 9)
        return Usage();
    return office::RunLoad(api, options);
}

int Report(const CommandLine& line)
{
    office::ReportOptions options;
    options.label = line.Get("label", "load");
    const std::string window = line.Get("window");
    if (const size_t comma = window.find(','); comma != std::string::npos) {
        options.windowFrom = std::stoull(window.substr(0, comma));
        options.windowTo = std::stoull(window.substr(comma + 1));
    }
    return office::ReportJournals(line.files, options);
}

}

int main(int argc, char** argv)
{
    CommandLine line;
    if (!Parse(argc, argv, line))
        return Usage();
    if (line.command == "report")
        return Report(line);
    office::Api api{};
    std::string problem;
    if (!office::LoadApi(api, problem)) {
        std::fprintf(stderr, "office_load: %s\n", problem.c_str());
        return 2;
    }
    if (line.command == "run")
        return Run(line, api);
    if (line.command == "verify")
        return office::VerifyJournals(api, line.files, line.Get("admin-password-file"));
    return Usage();
}
