// The program VLMINST.
#include <cstdio>
#include <cstring>

#include "platform/program_info.h"
#include "tools/vlminst/vlminst.h"

int main(int argc, char** argv)
{
    // Answered before anything of a setup starts: no instance, no log line.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(vlminst::kUsageText, stdout);
        return vlminst::kExitDone;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return plat::PrintVersion(vlminst::kProgramName);
    // The resources go with the module before it starts, so that its dialogs are there.
    plat::RegisterModule(vlminst::kProgramName, &vlminst::SetupResources(), nullptr);
    return plat::RunWinMain(vlminst::kProgramName, argc, argv, vlminst::WinMain);
}
