// A distribution travels: made by mkdist of an installed tree, copied into a fresh
// directory, and installed into a fresh prefix on a machine where the build tree is out
// of reach and no library search path is set. The machine is played by a mount
// namespace of the test's own in which the source and build trees are hidden under empty
// file systems; the programs of the distribution must then start, and VLMINST must load
// the library from C:\WINDOWS\SYSTEM\, where the distribution installed it.
#include <sched.h>
#include <sys/mount.h>

#include "tests/tools/dist/dist_fixture.h"

namespace {

using dist_test::DistTest;
using dist_test::ReadFile;
using dist_test::WriteFile;

// Runs `script` with sh in a child that has a mount namespace of its own, in which every
// directory of `hidden` is covered by an empty tmpfs, with nothing of the environment but
// `environment`. The exit status, or -1; 77 when the namespace cannot be made.
int RunOnAnotherMachine(const std::vector<std::string>& hidden, const std::vector<std::string>& environment,
                        const std::string& script, const std::string& output)
{
    pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(77);
        for (const std::string& directory : hidden) {
            if (mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID, "size=1m") != 0)
                _exit(77);
        }
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0 || chdir("/") != 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> envp;
        for (const std::string& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        execle("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr), envp.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(DistTest, ADistributionOfTheInstalledTreeInstallsOnAMachineWithoutTheBuild)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make a mount namespace that hides the build tree";
    // The installed tree, as a package or `cmake --install` lays it out.
    const std::string installed = Path("usr");
    dist_test::ProgramRun made = RunProgram({"/usr/bin/env", "cmake", "--install", dist_test::kBinary, "--prefix", installed});
    ASSERT_EQ(0, made.status) << made.output << made.errors;

    WriteFile(Path("answers"), ReadFile(dist_test::kSource + "/examples/sample/answers.script"));
    WriteFile(Path("sysadmin.pw"), "Travel-Admin-1\n");   // the password the sample's answers read
    std::filesystem::permissions(Path("sysadmin.pw"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string prefix = Path("fresh-prefix");
    // Nothing of the builder's environment: no LD_LIBRARY_PATH, no VLM_ variable but the
    // prefix and the dialog host. LD_DEBUG=files makes the dynamic linker say which file it
    // loaded for each library, a witness that is not this system's own code.
    const std::vector<std::string> environment = {
        "PATH=/usr/bin:/bin", "HOME=" + Path("work"), "VLM_PREFIX=" + prefix,
        "VLM_UI=script:" + Path("answers"), "LD_DEBUG=files"};
    const std::string script =
        "set -e\n"
        "'" +
        installed + "/bin/mkdist' '" + installed + "/share/vlmdef/sample/sample.manifest' '" + Path("made") + "'\n"
                                                                                                              "mkdir '" +
        Path("elsewhere") + "'\n"
                            "cp -a '" +
        Path("made") + "' '" + Path("elsewhere/dist") + "'\n"
                                                        "mkdir -p '" +
        prefix + "/dosdevices'\n"
                 "ln -s '" +
        Path("elsewhere/dist") + "' '" + prefix + "/dosdevices/a:'\n"
                                                  "cd /tmp\n"
                                                  "'" +
        Path("elsewhere/dist/install") + "'\n";
    std::vector<std::string> hidden = {dist_test::kSource};
    if (dist_test::kBinary.rfind(dist_test::kSource + "/", 0) != 0)
        hidden.push_back(dist_test::kBinary);
    const std::string output = Path("travel.out");
    int status = RunOnAnotherMachine(hidden, environment, script, output);
    if (status == 77)
        GTEST_SKIP() << "no mount namespace can be made here";
    ASSERT_EQ(0, status) << ReadFile(output);

    const std::string logPath = prefix + "/drive_c/WINDOWS/VLMINST.LOG";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadFile(logPath).find("VLMINST: finished") == std::string::npos && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string log = ReadFile(logPath);
    EXPECT_NE(std::string::npos, log.find("VLMINST: library VLMDEF loaded from C:\\WINDOWS\\SYSTEM\\libvlmdef.so.1\r\n"))
        << log << ReadFile(output);
    EXPECT_NE(std::string::npos, log.find("VLMINST: SYSADMIN created")) << log << ReadFile(output);
    EXPECT_NE(std::string::npos, log.find("VLMINST: finished")) << log;
    EXPECT_NE(std::string::npos, ReadFile(prefix + "/drive_c/MAIL/VLMSECUR.INI").find("[SYSADMIN]"));
    const std::string linker = ReadFile(output);
    EXPECT_NE(std::string::npos, linker.find("file=" + prefix + "/drive_c/WINDOWS/SYSTEM/libvlmdef.so.1"))
        << "expected the dynamic linker to load the library from the system directory:\n"
        << linker;
    EXPECT_EQ(std::string::npos, linker.find(dist_test::kBinary)) << "nothing may come from the build tree:\n"
                                                                  << linker;
}

}
