// The program install.
#include "install/main/install_main.h"

// The result of WinMain, run through the platform, becomes the exit code.
int main(int argc, char** argv)
{
    return plat::RunWinMain(inst::kClassName, argc, argv, inst::WinMain);
}
