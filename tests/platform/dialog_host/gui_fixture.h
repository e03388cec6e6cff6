// A test at a real X server: Xvfb of the test's own, a prefix with a mailbox root and a
// store (JSmith and Bob with the password "abc", Guest without one), and the programs
// of the suite started as processes on it with the display in their environment. A test
// skips, with one line, where Xvfb or the person's tools are missing.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win16.h"
#include "x_session.h"
#include "support/temp_prefix.h"

namespace guitest {

inline constexpr const char* kStore = "C:\\MAIL\\VLMSECUR.INI";
// The stored form of "abc".
inline constexpr const char* kAbcStored = "EHEFEDEBEPEBEDEBEHEBEDEBFPEBEDEBEHEBEDEBEPEBEDEBEHEBEDEBDPMBMDMB";
inline constexpr unsigned kWmClose = 0x0010;

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "xprop", "xwininfo", "import", "convert", "tesseract"})
            if (!HaveProgram(tool))
                GTEST_SKIP() << tool << " is not installed: the gui dialog host is not tested here";
        std::string problem;
        ASSERT_TRUE(server_.Start(&problem)) << problem;
        temp_.emplace(testing_support::TempPrefix::Options{.name = "vlm-gui", .prefixBelow = true, .use = false});
        root_ = temp_->Root();
        MakeStore();
    }

    void TearDown() override
    {
        children_.clear();
        temp_.reset();
    }

    // Starts the X server again with one screen of this size (openbox on it when asked);
    // false, after a failure is recorded, when it does not come up.
    bool UseScreen(const std::string& size, bool windowManager = false)
    {
        server_.Stop();
        std::string problem;
        if (!server_.Start(&problem, size) || (windowManager && !server_.StartWindowManager(&problem))) {
            ADD_FAILURE() << problem;
            return false;
        }
        return true;
    }

    // VLMINST, the setup's second stage, as install starts it, on the test's prefix
    // unless `extra` names another (VLM_PREFIX=...), with the library in the prefix's
    // system directory, where a distribution installs it.
    Child& StartSetup(const std::vector<std::string>& extra = {})
    {
        std::string prefix = Prefix();
        for (const std::string& entry : extra)
            if (entry.rfind("VLM_PREFIX=", 0) == 0)
                prefix = entry.substr(11);
        std::string system = prefix + "/drive_c/WINDOWS/SYSTEM";
        std::filesystem::create_directories(system);
        std::filesystem::copy_file(VLMDEF_LIBRARY, system + "/libvlmdef.so.1",
                                   std::filesystem::copy_options::overwrite_existing);
        return Start({VLMINST_PROGRAM, "C:\\DIST\\"}, extra);
    }

    // VerifyPassword's result for NAME and PASSWORD now, as "verify <result>".
    std::string Verify(const std::string& name, const std::string& password)
    {
        Child& verify = StartApp({"verify", name, password});
        std::string line = verify.ReadLine();
        verify.Wait();
        return line;
    }

    std::string Prefix() const { return root_ + "/prefix"; }
    std::string Path(const std::string& name) const { return root_ + "/" + name; }

    // The environment of a program of the suite: the display, the prefix, and extra
    // entries (an entry "NAME=" with nothing after it removes NAME).
    std::vector<std::string> Environment(const std::vector<std::string>& extra = {}) const
    {
        std::vector<std::string> environment = server_.ClientEnvironment();
        environment.push_back("VLM_PREFIX=" + Prefix());
        for (const char* passed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TMPDIR"})
            if (const char* value = std::getenv(passed))
                environment.push_back(std::string(passed) + "=" + value);
        for (const std::string& entry : extra) {
            std::string name = entry.substr(0, entry.find('=') + 1);
            std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            if (entry.size() > name.size())
                environment.push_back(entry);
        }
        return environment;
    }

    // Starts the test application (see gui_app.cpp) with these arguments after the library.
    Child& StartApp(const std::vector<std::string>& arguments, const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> command = {GUI_APP, VLMDEF_LIBRARY};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return Start(command, extra);
    }

    Child& Start(const std::vector<std::string>& command, const std::vector<std::string>& extra = {})
    {
        children_.push_back(std::make_unique<Child>());
        Child& child = *children_.back();
        EXPECT_TRUE(child.Start(command, Environment(extra), Path("stderr-" + std::to_string(children_.size()))))
            << "could not start " << command.front();
        return child;
    }

    // What the n-th child started (from 1) wrote to its standard error.
    std::string Errors(size_t n) const
    {
        std::ifstream in(Path("stderr-" + std::to_string(n)));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // OCR of a window as it is now.
    std::string WindowText(const std::string& window, const std::string& name)
    {
        std::string png = Path(name + ".png");
        if (!server_.Screenshot(png, window))
            return "";
        return server_.ReadText(png);
    }

    // Waits until OCR of the window reads the text; the last reading either way.
    std::string WaitForText(const std::string& window, const std::string& text,
                            std::chrono::seconds limit = std::chrono::seconds(20))
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        std::string seen;
        for (int shot = 0; std::chrono::steady_clock::now() < deadline; ++shot) {
            seen = WindowText(window, "shot-" + std::to_string(shot));
            if (seen.find(text) != std::string::npos)
                break;
        }
        return seen;
    }

    XServer server_;
    std::optional<testing_support::TempPrefix> temp_;
    std::string root_;

private:
    void MakeStore()
    {
        plat::SetPrefixDirectory(Prefix().c_str());
        plat::PrefixDirectory();
        WriteProfileString("Velmora Systems Corporation", "MailBox", "C:\\MAIL\\");
        _mkdir("C:\\MAIL");
        for (const char* name : {"JSmith", "Bob", "Guest"}) {
            std::string mailbox = std::string("C:\\MAIL\\") + name + "\\";
            _mkdir(mailbox.substr(0, mailbox.size() - 1).c_str());
            _dos_setfileattr(kStore, _A_NORMAL);
            WritePrivateProfileString(name, "MailBox", mailbox.c_str(), kStore);
            if (std::string(name) != "Guest")
                WritePrivateProfileString(name, "Password", kAbcStored, kStore);
        }
    }

    std::vector<std::unique_ptr<Child>> children_;
};

}
