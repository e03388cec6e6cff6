// The installer's string table and dialog templates, as the platform loads them, against
// the golden dump in tests/data/resources/install.txt: every message and log line with its
// exact text, and every dialog and control with its caption, place, size and style.
#include <string>

#include <gtest/gtest.h>

#include "install/resources/resources.h"
#include "support/resource_dump.h"
#include "support/temp_prefix.h"

namespace {

TEST(InstallResources, StringsAndDialogsAreThoseOfTheGoldenDump)
{
    testing_support::TempPrefix prefix;
    HINSTANCE instance = plat::RegisterModule("INSTALL", &inst::InstallResources(), nullptr);
    const std::string dump = testing_support::DumpResources(inst::InstallResources(), [instance](UINT number) {
        char buffer[1026];
        const int length = LoadString(instance, number, buffer, sizeof buffer);
        return std::string(buffer, length > 0 ? length : 0);
    });
    testing_support::ExpectGolden("install.txt", dump);
}

}
