// A prefix of its own with a distribution directory C:\DIST\, the installer's state
// pointed at its INSTALL.INF, and a scripted host that records the boxes and beeps.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "support/temp_prefix.h"
#include "install/resources/resources.h"
#include "install/script/install_state.h"
#include "install/script/script.h"
#include "platform/win16.h"

namespace testing_support {

class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefix_.MakeDir("DIST");
        prefix_.MakeDir("APP");
        inst::InstallState& state = inst::TheInstallState();
        state = inst::InstallState{};
        state.instance = plat::RegisterModule("INSTALL", &inst::InstallResources(), nullptr);
        lstrcpy(state.sourceDirectory, "C:\\DIST\\");
        lstrcpy(state.scriptPath, "C:\\DIST\\INSTALL.INF");
        inst::SetFileSection(inst::kFilesSection);
        inst::SetEntryNumber(0);
    }

    // Writes one key of a section of the script.
    void Key(const char* section, const std::string& key, const std::string& value)
    {
        ASSERT_TRUE(WritePrivateProfileString(section, key.c_str(), value.c_str(), inst::TheInstallState().scriptPath))
            << "cannot write " << key << "=" << value;
    }
    void FileKey(const std::string& key, unsigned number, const std::string& value)
    {
        Key(inst::kFilesSection, key + std::to_string(number), value);
    }
    // An entry of [Files] copying DIST\<name> to C:\APP\<name>.
    void Entry(unsigned number, const std::string& name, const std::string& method = "0")
    {
        FileKey("SourceFile", number, name);
        FileKey("DestFile", number, name);
        FileKey("DestPath", number, "C:\\APP");
        FileKey("Method", number, method);
    }

    TempPrefix prefix_;
    plat::ScriptedDialogHost host_;
    plat::ScopedDialogHost scope_{host_};
};

}
