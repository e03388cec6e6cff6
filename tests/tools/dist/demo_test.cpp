// tools/demo on a fresh prefix, with the programs of this build: what it reports must be
// what it made.
#include "tests/tools/dist/dist_fixture.h"

namespace {

using dist_test::DistTest;
using dist_test::ReadFile;

// The value of a "key: value" line of the report; empty when there is none.
std::string ReportValue(const std::string& report, const std::string& key)
{
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind with position 0 matches only at the start of the line, so a key inside another
        // line's text is not taken. The first match wins; for "users: SYSADMIN Jo" the value
        // starts at 5 + 2 = 7.
        if (line.rfind(key + ": ", 0) == 0)
            return line.substr(key.size() + 2);
    }
    return std::string();
}

// "C:\MAIL\VLMSECUR.INI (/host/path)" gives the host path.
std::string HostPart(const std::string& value)
{
    const size_t open = value.find(" (");
    // The 3 stands for the two characters of " (" and the closing parenthesis, which must be the
    // last character. "A (/b)" has 6 characters and open is 1, so 6 - 1 - 3 = 2 characters are
    // taken from position 3: "/b".
    return open == std::string::npos ? std::string() : value.substr(open + 2, value.size() - open - 3);
}

// One run of the demo serves all the checks: values are taken from its report and held against the
// files below the prefix, so a report that names a wrong path fails as well as a missing file.
TEST_F(DistTest, DemoReportsWhatItMade)
{
    const std::string prefix = Path("demo");
    dist_test::ProgramRun run = RunProgram({"/bin/bash", dist_test::kSource + "/tools/demo", "--build-dir",
                                            dist_test::kBinary, "--prefix", prefix, "--unattended", "--user", "Jo"});
    ASSERT_EQ(0, run.status) << run.output << run.errors;
    const std::string& report = run.output;
    EXPECT_EQ(prefix, ReportValue(report, "prefix"));
    EXPECT_EQ(prefix + "/distribution (drive A:)", ReportValue(report, "distribution"));
    EXPECT_TRUE(std::filesystem::exists(prefix + "/distribution/INSTALL.INF"));

    const std::string root = ReportValue(report, "mailbox root");
    // The space after the last backslash matters: it shows that the root ends there, where a
    // longer path such as C:\MAIL\SUB would not match.
    EXPECT_EQ(0u, root.find("C:\\MAIL\\ ")) << "expected the root of the sample's answers, got " << root;
    EXPECT_NE(std::string::npos, ReadFile(prefix + "/drive_c/WINDOWS/WIN.INI").find("MailBox=C:\\MAIL\\"));

    const std::string store = HostPart(ReportValue(report, "store"));
    const std::string storeText = ReadFile(store);
    EXPECT_NE(std::string::npos, storeText.find("[SYSADMIN]")) << "store " << store << ":\n"
                                                               << storeText;
    EXPECT_NE(std::string::npos, storeText.find("[Jo]")) << storeText;
    EXPECT_EQ("SYSADMIN Jo", ReportValue(report, "users"));
    // The directory's name is in capitals although the section keeps the name as it was given,
    // [Jo].
    EXPECT_TRUE(std::filesystem::is_directory(prefix + "/drive_c/MAIL/JO"));
    EXPECT_EQ(0u, ReportValue(report, "login").find("Jo logged in and out")) << report;

    // The log lines shown are the log's lines.
    const std::string log = HostPart(ReportValue(report, "log"));
    std::string logText = ReadFile(log);
    std::string shown;
    std::istringstream lines(logText);
    std::string line;
    while (std::getline(lines, line)) {
        // The log ends its lines with CR LF and getline removes only the LF. Each line is then
        // indented by two spaces, as the report shows it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        shown += "  " + line + "\n";
    }
    // The search is for the whole log as one block, so a line missing, changed or out of order in
    // the report fails. An empty log would be found in any report; the check for the finished line
    // below rules that out.
    EXPECT_NE(std::string::npos, report.find(shown)) << "expected the log:\n"
                                                     << shown << "in the report:\n"
                                                     << report;
    EXPECT_NE(std::string::npos, logText.find("VLMINST: finished\r\n"));
    for (const char* file : {"VSREADME.TXT", "VSWELCOM.TXT", "VSAMPLE.INI", "VLMINST"})
        EXPECT_NE(std::string::npos, report.find(std::string("C:\\WINDOWS\\") + file)) << file;
    EXPECT_EQ(ReadFile(dist_test::kSource + "/examples/sample/README.TXT"),
              ReadFile(prefix + "/drive_c/WINDOWS/VSREADME.TXT"));
    EXPECT_FALSE(std::filesystem::exists(prefix + "/drive_c/WINDOWS/SYSTEM/VSSETUP.TXT"))
        << "the Windows 3.0 file is skipped on 3.10";

    // No built-in password: SYSADMIN's is a random one in a file that only its owner may
    // read, which the report names and with which SYSADMIN logs in.
    const std::string passwords = ReportValue(report, "passwords");
    const std::string lead = "SYSADMIN's in ";
    ASSERT_EQ(0u, passwords.find(lead)) << report;
    // The path runs from behind the lead to the first ", ". In "SYSADMIN's in /x/pw, more" the
    // lead has 14 characters and the comma is at 19, which leaves the 5 of "/x/pw".
    const std::string file = passwords.substr(lead.size(), passwords.find(", ") - lead.size());
    namespace fs = std::filesystem;
    // The comparison is exact, mode 0600 for the file and 0700 for its directory, so one more bit
    // for group or others fails.
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(file).permissions() & fs::perms::all) << file;
    EXPECT_EQ(fs::perms::owner_all, fs::status(fs::path(file).parent_path()).permissions() & fs::perms::all);
    const std::string password = ReadFile(file);
    EXPECT_EQ(17u, password.size()) << "16 letters or digits and a line end";
    EXPECT_EQ(std::string::npos, password.find("Sample")) << password;
    // The file goes to vlmadm as the demo left it, and exit status 0 means that its password fits
    // the one stored for SYSADMIN under this prefix.
    dist_test::ProgramRun verify = RunProgram(
        {dist_test::kBinary + "/tools/vlmadm/vlmadm", "--prefix", prefix, "verify", "SYSADMIN", "--password-file", file});
    EXPECT_EQ(0, verify.status) << verify.output << verify.errors;
}

TEST_F(DistTest, DemoRefusesAPrefixInUse)
{
    std::filesystem::create_directories(Path("used"));
    // A file of no bytes is enough: what counts is that the directory has an entry, not what the
    // entry holds.
    dist_test::WriteFile(Path("used/WIN.INI"), "");
    dist_test::ProgramRun run = RunProgram({"/bin/bash", dist_test::kSource + "/tools/demo", "--build-dir",
                                            dist_test::kBinary, "--prefix", Path("used"), "--unattended"});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.errors.find("not empty")) << run.errors;
}

}
