// The program install.
#include <cstdio>
#include <cstring>

#include "install/main/install_main.h"
#include "platform/program_info.h"

namespace {

const char kHelp[] =
    "usage: ./install [/a [DIRECTORY] | /n]\n"
    "\n"
    "The suite's installer, run from its distribution directory (as ./install: a bare\n"
    "install is the system's install(1)). It copies the files that INSTALL.INF beside it\n"
    "lists into the prefix that VLM_PREFIX names, checks each copy's CRC-32, and starts\n"
    "the second stage, VLMINST.\n"
    "\n"
    "  (no switch)        an ordinary installation\n"
    "  /a [DIRECTORY]     a central shared copy in DIRECTORY (a DOS path, asked for)\n"
    "  /n                 a workstation, from a shared copy (any run from one is)\n"
    "  --help, --version  this text, or the version; nothing is installed\n"
    "\n"
    "Exit status: 0 the run ended (read the log, C:\\WINDOWS\\VLMINST.LOG); 3 the\n"
    "script cannot be used; 4 VLMINST could not be started; 100 another install runs.\n"
    "See vlmdef-install(8).\n";

}

int main(int argc, char** argv)
{
    // Only these two whole lines are answered so: any other switch's letter decides the
    // mode as the installer's command line always has it (install --x is an ordinary
    // installation).
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return plat::PrintVersion("install");
    return plat::RunWinMain(inst::kClassName, argc, argv, inst::WinMain);
}
