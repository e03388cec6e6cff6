// The program VLMINST.
#include "tools/vlminst/vlminst.h"

int main(int argc, char** argv)
{
    // The resources go with the module before it starts, so that its dialogs are there.
    plat::RegisterModule(vlminst::kProgramName, &vlminst::SetupResources(), nullptr);
    return plat::RunWinMain(vlminst::kProgramName, argc, argv, vlminst::WinMain);
}
