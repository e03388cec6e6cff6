// The installer's dialogs as real windows: install runs in a fresh prefix from a
// distribution, the progress dialog shows each file as it is copied, and the
// shared-directory dialog takes a directory typed into it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "gui_fixture.h"

namespace {

using guitest::Child;
using guitest::GuiTest;

class InstallWindows : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* directory : {"DIST", "APP", "WINDOWS/SYSTEM", "stub"})
            std::filesystem::create_directories(C(directory));
        std::filesystem::copy_file(INSTALL_PROGRAM, C("DIST/INSTALL"));
        // The second stage is a stand-in that only records that it ran.
        Write(C("stub/VLMINST"), "#!/bin/sh\necho \"$@\" > '" + Path("second-stage") + "'\n");
        chmod(C("stub/VLMINST").c_str(), 0755);
    }

    std::string C(const std::string& belowC) const { return Prefix() + "/drive_c/" + belowC; }

    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    void Script(const std::string& text)
    {
        std::string crlf;
        for (char c : text)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        Write(C("DIST/INSTALL.INF"), crlf);
    }

    // Opens a pipe for writing once its reader has it open, waiting a bounded time.
    static int OpenWriter(const std::string& path)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                fcntl(fd, F_SETFL, 0);
                return fd;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    Child& RunInstall(const std::vector<std::string>& arguments)
    {
        // The installer carries the platform inside it and lies in the distribution, far
        // from a host program of its own; this machine's comes from the build.
        return RunInstallWith(arguments, {"VLM_DIALOG_HOST=" DIALOG_HOST_PROGRAM});
    }

    Child& RunInstallWith(const std::vector<std::string>& arguments, const std::vector<std::string>& extra)
    {
        std::vector<std::string> command = {C("DIST/INSTALL")};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment = {"PATH=" + C("stub") + ":/usr/bin:/bin"};
        environment.insert(environment.end(), extra.begin(), extra.end());
        return Start(command, environment);
    }
};

// Each source is a pipe that the test fills only once the window names its file: the
// copy waits for it meanwhile, as a copy from a slow disk would, and the window must
// show the name while the installer is busy and dispatches nothing.
TEST_F(InstallWindows, ProgressDialogShowsEachFileAsItIsCopied)
{
    const std::vector<std::string> files = {"ALPHA.TXT", "BRAVO.DAT", "CHARLIE.INI"};
    std::string script = "[Release]\nName=Velmora Test Suite\n[Files]\n";
    for (size_t i = 0; i < files.size(); ++i) {
        ASSERT_EQ(mkfifo(C("DIST/" + files[i]).c_str(), 0600), 0);
        std::string n = std::to_string(i);
        script += "SourceFile" + n + "=" + files[i] + "\nDestFile" + n + "=" + files[i] + "\nDestPath" + n +
                  "=C:\\APP\n";
    }
    Script(script);
    Child& install = RunInstall({});
    std::string window = server_.WaitForWindow("^Install Program$");
    ASSERT_FALSE(window.empty()) << Errors(1);
    for (const std::string& file : files) {
        std::string seen = WaitForText(window, "Copying " + file);
        EXPECT_NE(seen.find("Copying " + file), std::string::npos) << "the window read: " << seen;
        int source = OpenWriter(C("DIST/" + file));
        ASSERT_GE(source, 0) << "the installer never opened " << file;
        std::string content = "content of " + file;
        EXPECT_EQ(write(source, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(source);
    }
    EXPECT_EQ(install.Wait(), 0) << Errors(1);
    for (const std::string& file : files) {
        std::ifstream copied(C("APP/" + file));
        std::string content((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, "content of " + file);
    }
    EXPECT_TRUE(server_.WaitForNoWindow("^Install Program$"));
}

// install /a: the directory is typed into the dialog, the box that offers to create it
// is answered with a key, and the files go there.
TEST_F(InstallWindows, SharedDirectoryDialogTakesATypedDirectory)
{
    Write(C("DIST/A.TXT"), "a");
    Write(C("DIST/VLMINST"), "#!/bin/sh\necho \"$@\" > '" + Path("second-stage") + "'\n");
    chmod(C("DIST/VLMINST").c_str(), 0755);
    Script("[Files]\nSourceFile0=A.TXT\nDestFile0=A.TXT\nDestPath0=C:\\APP\n"
           "SourceFile1=VLMINST\nDestFile1=VLMINST\nDestPath1=[Windows]\n");
    Child& install = RunInstall({"/a"});
    std::string window = server_.WaitForWindow("^Network Shared Directory$");
    ASSERT_FALSE(window.empty()) << Errors(1);
    ASSERT_TRUE(server_.Type(window, "C:\\SHARED"));
    ASSERT_TRUE(server_.Keys(window, {"Return"}));
    std::string box = server_.WaitForWindow("^Notice$");
    ASSERT_FALSE(box.empty()) << "the box asking to create the directory did not come";
    ASSERT_TRUE(server_.Keys(box, {"y"}));
    EXPECT_EQ(install.Wait(), 0) << Errors(1);
    std::ifstream copied(C("SHARED/A.TXT"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>()), "a")
        << "the file should be in the typed directory";
    std::ifstream winIni(C("WINDOWS/WIN.INI"));
    std::string record((std::istreambuf_iterator<char>(winIni)), std::istreambuf_iterator<char>());
    EXPECT_NE(record.find("NetworkDir=C:\\SHARED\\"), std::string::npos) << record;
}

// A distribution carries the dialog host beside install (as mkdist makes it): install,
// on a machine where nothing of the system is installed, draws its windows with that one,
// and the second stage that it starts is told of it. Without one the line that says so
// names every place install looked in.
TEST_F(InstallWindows, DistributionsOwnDialogHostDrawsTheWindows)
{
    ASSERT_EQ(mkfifo(C("DIST/A.TXT").c_str(), 0600), 0);   // holds the progress dialog open
    Script("[Files]\nSourceFile0=A.TXT\nDestFile0=A.TXT\nDestPath0=C:\\APP\n");
    Write(C("stub/VLMINST"), "#!/bin/sh\necho \"$VLM_DIALOG_HOST\" > '" + Path("second-stage") + "'\n");
    std::filesystem::copy_file(DIALOG_HOST_PROGRAM, C("DIST/vlm-dialog-host"));
    Child& install = RunInstallWith({}, {"VLM_DIALOG_HOST="});
    std::string window = server_.WaitForWindow("^Install Program$");
    ASSERT_FALSE(window.empty()) << Errors(1);
    char program[4096] = "";
    std::string link = "/proc/" + std::to_string(guitest::HostProgramOf(install.pid())) + "/exe";
    ssize_t length = readlink(link.c_str(), program, sizeof program - 1);
    EXPECT_GT(length, 0) << "no host program under install";
    EXPECT_EQ(std::string(program, static_cast<size_t>(std::max<ssize_t>(length, 0))), C("DIST/vlm-dialog-host"));
    int source = OpenWriter(C("DIST/A.TXT"));
    ASSERT_GE(source, 0);
    EXPECT_EQ(write(source, "a", 1), 1);
    close(source);
    EXPECT_EQ(install.Wait(), 0) << Errors(1);
    std::ifstream told(Path("second-stage"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(told)), std::istreambuf_iterator<char>()),
              C("DIST/vlm-dialog-host") + "\n")
        << "VLMINST should be told of the host the distribution carries";

    std::filesystem::remove(C("DIST/vlm-dialog-host"));
    if (access("/usr/local/libexec/vlmdef/vlm-dialog-host", X_OK) == 0 ||
        access("/usr/libexec/vlmdef/vlm-dialog-host", X_OK) == 0)
        GTEST_SKIP() << "a dialog host is installed on this machine: install without one is not tried";
    Child& bare = RunInstallWith({"/a"}, {"VLM_DIALOG_HOST="});
    EXPECT_NE(bare.Wait(), -1) << "with nobody asked the shared-directory dialog is cancelled";
    std::string said = Errors(2);
    // Beside itself, and where the program lies from the private library directory of a
    // tree whose programs are in DIST: two levels above it, in libexec.
    for (const std::string& place : {C("DIST/vlm-dialog-host"), Prefix() + "/libexec/vlmdef/vlm-dialog-host"})
        EXPECT_NE(said.find(place), std::string::npos) << "expected " << place << " named in: " << said;
    EXPECT_NE(said.find("nobody will be asked"), std::string::npos) << said;
}

}
