// Starts as a program through plat::RunWinMain and reports what WinMain was given:
//   instance_probe NAME REPORT HOLD|- [arguments...]
// writes "previous=<0|1>" and "tail=<command-line tail>" to REPORT, then, when HOLD is
// not "-", stays running until the file HOLD exists.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "platform/window/program.h"

namespace {

const char* gReport = nullptr;
const char* gHold = nullptr;

int ProbeWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int)
{
    std::string temporary = std::string(gReport) + ".part";
    FILE* out = std::fopen(temporary.c_str(), "w");
    if (out == nullptr)
        return 3;
    std::fprintf(out, "previous=%d\ntail=%s\ninstance=%d\n", previous != 0, commandLine, instance != 0);
    std::fclose(out);
    std::rename(temporary.c_str(), gReport);
    for (int i = 0; std::strcmp(gHold, "-") != 0 && access(gHold, F_OK) != 0 && i < 3000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}

}

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    gReport = argv[2];
    gHold = argv[3];
    return plat::RunWinMain(argv[1], argc - 3, argv + 3, ProbeWinMain);
}
