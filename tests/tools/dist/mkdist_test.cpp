// mkdist: the manifest's lines, and the program's distribution checked byte by byte
// against zlib's CRC-32 and the platform's explode.
#include <sys/stat.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "platform/win16.h"
#include "tests/tools/dist/dist_fixture.h"
#include "tools/mkdist/distribution.h"
#include "tools/mkdist/manifest.h"

namespace {

using dist_test::DistTest;
using dist_test::ReadFile;
using dist_test::WriteFile;

// One manifest line, and the method word it gives or a part of the error it earns.
struct ManifestCase {
    const char* line;
    int method;           // -1: the line is refused
    // An accepted line must give exactly this name; for a refused line it is enough that the error
    // contains this text.
    const char* detail;   // the distribution name, or a part of the error
};

// The method words are sums of flags: implode gives 0x1, if-missing 0x10, if-older 0x20 and no-crc
// 0x100, so "implode=ascii if-older" is 0x21 and "if-missing no-crc" is 0x110. The ascii mode and
// the dictionary size leave no mark in the word. Imploding also changes the distribution name,
// unless as= sets it.
const ManifestCase kManifestCases[] = {
    {"file A.TXT A.TXT [Windows]", 0x0, "A.TXT"},
    {"file A.TXT ABCDEFGHIJ.TXT [Windows]", 0x0, "ABCDEFGHIJ.TXT"},   // 14 characters: fits
    {"file A.TXT A.TXT [windows] implode", 0x1, "A.TX_"},
    {"file A.TXT A.TXT [System] implode=ascii if-older", 0x21, "A.TX_"},
    {"file A.TXT A.TXT C:\\APP if-missing no-crc", 0x110, "A.TXT"},
    {"file PROG PROG [Windows] implode dict=1024", 0x1, "PROG._"},
    {"file A.TXT A.TXT \"C:\\MY APP\" as=OTHER.BIN", 0x0, "OTHER.BIN"},
    {"netfile <install> install", 0x0, "install"},
    {"netfile <script> INSTALL.INF", 0x0, "INSTALL.INF"},
    // DestFile is cut by the installer at 15 characters, so a longer one is refused.
    {"file A.TXT ABCDEFGHIJK.TXTX [Windows]", -1, "at most 15"},
    {"file A.TXT A.TXT", -1, "usage: file"},
    {"file A.TXT A.TXT [Windows] implode=fast", -1, "unknown option"},
    {"file A.TXT A.TXT [Windows] dict=2048", -1, "option of implode"},
    {"file A.TXT A\\B.TXT [Windows]", -1, "DOS file name"},
    {"file A.TXT A.TXT [Elsewhere]", -1, "destination directory"},
    {"file A.TXT A.TXT \" C:\\APP\"", -1, "destination directory"},
    {"file A.TXT install [Windows]", -1, "installer's own name"},
    // The dialog host that a distribution carries beside install owns its name too.
    {"file A.TXT A.TXT [Windows] as=VLM-Dialog-Host", -1, "dialog host"},
    // The two reserved names belong to their own kinds, in whatever case they are given:
    // the script must not overwrite the installer, nor the installer the script.
    {"netfile <script> INSTALL.INF as=install", -1, "installer's own name"},
    {"file <install> INSTALL.EXE [Windows] as=INSTALL.INF", -1, "installer's own name"},
    {"file <install> INSTALL.EXE [Windows] as=INSTALL", 0x0, "install"},
    {"netfile <script> INSTALL.INF as=install.inf", 0x0, "INSTALL.INF"},
    {"netfile <script> INSTALL.INF implode", -1, "cannot be imploded"},
    {"file <other> X [Windows]", -1, "<install> or <script>"},
    {"copy A B C", -1, "unknown directive"},
    {"file \"A.TXT A.TXT [Windows]", -1, "quote"},
};

// Runs each line of the table through the parser as a manifest of its own, so an error or an entry
// cannot carry over from one case to the next.
TEST(MkdistManifest, LinesGiveMethodWordsOrErrors)
{
    for (size_t index = 0; index < std::size(kManifestCases); ++index) {
        const ManifestCase& test = kManifestCases[index];
        mkdist::Manifest manifest;
        std::string problem;
        bool ok = mkdist::ParseManifest(std::string("# case\n") + test.line + "\n", "m", manifest, problem);
        if (test.method < 0) {
            EXPECT_FALSE(ok) << "case " << index << " (" << test.line << "): expected a refusal, got none";
            EXPECT_NE(std::string::npos, problem.find(test.detail))
                << "case " << index << ": expected an error with \"" << test.detail << "\", got \"" << problem << "\"";
            // A position of 0 means that the error begins with the manifest's name and the line
            // number, rather than holding them somewhere.
            EXPECT_EQ(0u, problem.find("m:2: ")) << "case " << index << ": expected the line number, got " << problem;
            continue;
        }
        ASSERT_TRUE(ok) << "case " << index << " (" << test.line << "): expected success, got " << problem;
        // An ASSERT and not an EXPECT, because entries[0] is read just below and must exist.
        ASSERT_EQ(1u, manifest.entries.size());
        EXPECT_EQ(test.method, mkdist::MethodWord(manifest.entries[0]))
            << "case " << index << ": expected method word " << test.method;
        EXPECT_EQ(test.detail, manifest.entries[0].distributionName) << "case " << index;
    }
}

TEST(MkdistManifest, ProductNameAndDuplicates)
{
    mkdist::Manifest manifest;
    std::string problem;
    // The blanks around the name and the CR before the line feed must be dropped, while the single
    // blanks inside the name stay.
    ASSERT_TRUE(mkdist::ParseManifest("product  Velmora Mail 2.0  \r\n", "m", manifest, problem)) << problem;
    EXPECT_EQ("Velmora Mail 2.0", manifest.productName);

    mkdist::Manifest twice;
    // The two files go to different directories, but both would be stored as A.TXT in the
    // distribution, since names are compared without regard to case. The clash is found at the
    // second line.
    EXPECT_FALSE(mkdist::ParseManifest("file A.TXT A.TXT [Windows]\nfile B.TXT a.txt [System]\n", "m", twice, problem));
    EXPECT_NE(std::string::npos, problem.find("m:2: ")) << "expected the second line blamed, got " << problem;

    // Copies of the installer under names that differ only in case are two files on Linux
    // but one on the DOS drive a distribution is served from.
    mkdist::Manifest cased;
    EXPECT_FALSE(mkdist::ParseManifest("file <install> A.EXE [Windows] as=SETUP.EXE\n"
                                       "netfile <install> B.EXE as=setup.exe\n",
                                       "m", cased, problem))
        << "expected SETUP.EXE and setup.exe refused as one file";
}

// A manifest's file name may hold any byte but "/"; the script names it only in its
// opening comment, which must stay one line.
TEST(MkdistScript, ManifestNameCannotAddLines)
{
    mkdist::Manifest manifest;
    std::string problem;
    ASSERT_TRUE(mkdist::ParseManifest("file A.TXT A.TXT [Windows]\n", "m", manifest, problem)) << problem;
    // One CRC is passed for the one entry of the manifest. The name holds a bare LF and a CR LF,
    // so that either kind of line end would start a new line in the script if it were written as
    // it stands.
    const std::string text = mkdist::ScriptText(manifest, {0x1234}, "m\n[Files]\r\nSourceFile9=EVIL.EXE");
    // The script's lines end in CR LF, so the text before the first one is the opening comment. A
    // bare LF kept from the name would still be inside it and is caught by the next check.
    const std::string comment = text.substr(0, text.find("\r\n"));
    EXPECT_EQ(std::string::npos, comment.find_first_of("\r\n")) << "expected one comment line, got " << comment;
    EXPECT_EQ(std::string::npos, text.find("\nSourceFile9")) << "expected no injected key, got:\n"
                                                             << text;
    // The first and the last match at the same place mean that there is no second section.
    EXPECT_EQ(text.find("\n[Files]"), text.rfind("\n[Files]")) << "expected one [Files] section, got:\n"
                                                               << text;
}

// At most two characters of the extension are kept and an underscore follows: TXT becomes TX_,
// HTML becomes HT_, B becomes B_, and a name without an extension gets "._".
TEST(MkdistManifest, CompressedNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"README.TXT", "README.TX_"}, {"VLMINST", "VLMINST._"}, {"A.B", "A.B_"}, {"LONG.HTML", "LONG.HT_"}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(expected, mkdist::CompressedName(name)) << "for " << name;
}

// Expands an imploded file in memory with the platform's explode.
struct Memory {
    std::string in;
    // Offset of the next byte to hand out; it never passes the end of the input, so the
    // subtraction in ReadMemory cannot wrap around.
    size_t at = 0;
    std::string out;
};
// The callbacks of explode receive only a buffer and a size, so they find their data through this
// pointer. It is set only while Explode runs, which allows one expansion at a time.
Memory* g_memory = nullptr;

// Hands explode up to *size bytes of the compressed input and moves on by that many. Once the
// input is used up it returns 0, which tells explode that there is no more.
UINT ReadMemory(char* buffer, UINT* size)
{
    size_t count = std::min<size_t>(*size, g_memory->in.size() - g_memory->at);
    std::memcpy(buffer, g_memory->in.data() + g_memory->at, count);
    g_memory->at += count;
    return static_cast<UINT>(count);
}

UINT WriteMemory(char* buffer, UINT* size)
{
    g_memory->out.append(buffer, *size);
    return *size;
}

// Returns whatever was expanded, even when explode fails, so the caller must look at `result` as
// well; 0 is success.
std::string Explode(const std::string& compressed, UINT& result)
{
    Memory memory{compressed};
    g_memory = &memory;
    std::vector<char> work(EXPLODE_WORK_SIZE);
    result = explode(ReadMemory, WriteMemory, work.data());
    // The pointer is to a local object, so it must not outlive this call.
    g_memory = nullptr;
    return memory.out;
}

// An independent reference for the CRCs that mkdist writes. For an empty string it gives 0, so
// EMPTY.TXT is expected to have 0x00000000 in the script.
unsigned long ZlibCrc(const std::string& bytes)
{
    return crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
}

// Writes a small set of sources and a manifest, then runs the real mkdist on them. Results are
// checked in two ways: as raw files under root/dist, and through the platform's profile calls on
// drive A:, which is a link to that same directory.
class MkdistProgram : public DistTest {
protected:
    void SetUp() override
    {
        DistTest::SetUp();
        std::string text;
        // Only 17 different lines among 300, 9720 bytes in all, so that the imploded file can be
        // required to be under a quarter of that, 2430 bytes.
        for (int line = 0; line < 300; ++line)
            text += "Line " + std::to_string(line % 17) + " of the product's notes.\r\n";
        std::string binary(20000, '\0');
        // A fixed seed gives the same bytes on every run, as the standard lays down the output of
        // mt19937. About one byte in seven is random and the others are 'x', which mixes long runs
        // with bytes that hardly compress.
        std::mt19937 random(7);
        for (char& c : binary)
            c = static_cast<char>(random() % 7 == 0 ? random() : 'x');
        sources_ = {{"NOTES.TXT", text}, {"DATA.BIN", binary}, {"EMPTY.TXT", ""}, {"TOOL", "#!/bin/sh\necho tool\n"}};
        for (const auto& [name, bytes] : sources_)
            WriteFile(Path("src/" + name), bytes);
        // WriteFile creates files without execute bits; TOOL needs them so that a test can see
        // whether mkdist keeps them.
        chmod(Path("src/TOOL").c_str(), 0755);
        // NOTES.TXT is listed twice, which is allowed because its distribution names differ:
        // NOTES.TX_ when imploded and PLAIN.TXT when stored plain. The order of the lines matters,
        // since it sets the numbers of the keys in the script.
        WriteFile(Path("src/dist.manifest"),
                  "product Test Product 1.0\n"
                  "file NOTES.TXT NOTES.TXT  [Windows] implode=ascii dict=1024 if-older\n"
                  "file DATA.BIN  DATA.BIN   [System]  implode\n"
                  "file EMPTY.TXT EMPTY.TXT  [Windows] implode=ascii\n"
                  "file TOOL      TOOL       [Windows] checkwin=3.0\n"
                  "file NOTES.TXT PLAIN.TXT  C:\\       no-crc\n"
                  "netfile <script> INSTALL.INF\n"
                  "netfile <install> install\n");
        // RunProgram gives the prefix to child processes through the environment; this call is for
        // the test process itself, whose profile calls in Key must find drive A: in the same
        // prefix.
        plat::SetPrefixDirectory(Path("prefix"));
    }
    void TearDown() override
    {
        plat::SetPrefixDirectory("");
        DistTest::TearDown();
    }

    dist_test::ProgramRun Mkdist(const std::string& output)
    {
        return RunProgram({dist_test::kMkdist, "--install", dist_test::kInstall, Path("src/dist.manifest"), output});
    }

    // Reads one key of the script through A:, so it sees only a distribution made in root/dist.
    // "(none)" stands for a key that is absent, which the tests also use to check that a key was
    // not written.
    std::string Key(const char* section, const std::string& key)
    {
        char value[1024];
        GetPrivateProfileString(section, key.c_str(), "(none)", value, sizeof value, "A:\\INSTALL.INF");
        return value;
    }

    // The original bytes by source name, kept to compare with the CRCs and with the expanded
    // files.
    std::map<std::string, std::string> sources_;
};

TEST_F(MkdistProgram, ScriptListsEveryFileWithItsCrcAndMethod)
{
    dist_test::ProgramRun run = Mkdist(Path("dist"));
    ASSERT_EQ(0, run.status) << run.errors;
    EXPECT_EQ("Test Product 1.0", Key("Release", "Name"));
    struct Expected {
        const char* source;
        const char* sourceFile;
        const char* destFile;
        const char* destPath;
        const char* method;
        const char* checkWin;
    };
    // In the order of the manifest's file lines, so that the index is the number at the end of
    // each key. The first row's 0x21 is implode 0x1 plus if-older 0x20; checkwin=3.0 appears as a
    // CheckWin of 1.
    const Expected files[] = {
        {"NOTES.TXT", "NOTES.TX_", "NOTES.TXT", "[Windows]", "0x21", "(none)"},
        {"DATA.BIN", "DATA.BI_", "DATA.BIN", "[System]", "0x1", "(none)"},
        {"EMPTY.TXT", "EMPTY.TX_", "EMPTY.TXT", "[Windows]", "0x1", "(none)"},
        {"TOOL", "TOOL", "TOOL", "[Windows]", "0x0", "1"},
        {"NOTES.TXT", "PLAIN.TXT", "PLAIN.TXT", "C:\\", "0x100", "(none)"},
    };
    for (size_t n = 0; n < std::size(files); ++n) {
        const std::string number = std::to_string(n);
        const Expected& file = files[n];
        EXPECT_EQ(file.sourceFile, Key("Files", "SourceFile" + number)) << "entry " << n;
        EXPECT_EQ(file.destFile, Key("Files", "DestFile" + number)) << "entry " << n;
        EXPECT_EQ(file.destPath, Key("Files", "DestPath" + number)) << "entry " << n;
        EXPECT_EQ(file.method, Key("Files", "Method" + number)) << "entry " << n;
        EXPECT_EQ(file.checkWin, Key("Files", "CheckWin" + number)) << "entry " << n;
        char crc[16];
        // The CRC is that of the source before imploding, so entries 0 and 4, both made from
        // NOTES.TXT, must show the same value. It is written for entry 4 too, although no-crc is
        // set there. The text must match exactly: eight digits, padded with zeros, in upper case.
        std::snprintf(crc, sizeof crc, "0x%08lX", ZlibCrc(sources_[file.source]));
        EXPECT_EQ(crc, Key("Files", "CRC" + number)) << "entry " << n << ": expected zlib's CRC of " << file.source;
    }
    // The file lines take numbers 0 to 4; netfile lines are counted apart, from 0 again, in their
    // own section.
    EXPECT_EQ("(none)", Key("Files", "SourceFile5"));
    EXPECT_EQ("INSTALL.INF", Key("NetFiles", "SourceFile0"));
    EXPECT_EQ("0x00000000", Key("NetFiles", "CRC0")) << "the script cannot carry its own CRC";
    char installCrc[16];
    std::snprintf(installCrc, sizeof installCrc, "0x%08lX", ZlibCrc(ReadFile(dist_test::kInstall)));
    EXPECT_EQ(installCrc, Key("NetFiles", "CRC1"));
    EXPECT_EQ("(none)", Key("NetFiles", "DestPath1")) << "NetFiles entries have no DestPath";
    EXPECT_NE(std::string::npos, ReadFile(Path("dist/INSTALL.INF")).find("\r\n[Files]\r\n"))
        << "expected CR LF line ends";
}

TEST_F(MkdistProgram, ImplodedFilesExplodeBackAndProgramsStayRunnable)
{
    ASSERT_EQ(0, Mkdist(Path("dist")).status);
    const std::pair<const char*, const char*> imploded[] = {
        {"NOTES.TX_", "NOTES.TXT"}, {"DATA.BI_", "DATA.BIN"}, {"EMPTY.TX_", "EMPTY.TXT"}};
    for (const auto& [compressed, source] : imploded) {
        // Starts as a value other than success, so that a 0 can only have come from explode.
        UINT result = 99;
        std::string expanded = Explode(ReadFile(Path(std::string("dist/") + compressed)), result);
        EXPECT_EQ(0u, result) << compressed << ": expected explode result 0";
        EXPECT_EQ(sources_[source], expanded) << compressed << ": expected the bytes of " << source;
    }
    EXPECT_LT(ReadFile(Path("dist/NOTES.TX_")).size(), sources_["NOTES.TXT"].size() / 4)
        << "expected repetitive text to shrink";
    struct stat tool;
    struct stat installer;
    struct stat source;
    // These are ASSERTs because the structures are not filled in when stat fails.
    ASSERT_EQ(0, stat(Path("dist/TOOL").c_str(), &tool));
    ASSERT_EQ(0, stat(Path("dist/install").c_str(), &installer));
    ASSERT_EQ(0, stat(Path("src/TOOL").c_str(), &source));
    EXPECT_NE(0u, tool.st_mode & S_IXUSR) << "expected TOOL to keep its execute bits";
    EXPECT_NE(0u, installer.st_mode & S_IXUSR) << "expected install to be runnable";
    // Compared in whole seconds; the fraction is not checked.
    EXPECT_EQ(source.st_mtim.tv_sec, tool.st_mtim.tv_sec) << "expected the source's time, for \"if older\"";
    struct stat notes;
    ASSERT_EQ(0, stat(Path("dist/NOTES.TX_").c_str(), &notes));
    EXPECT_EQ(0u, notes.st_mode & S_IXUSR) << "a text file gains no execute bit";
}

// The distribution carries the program that draws install's windows beside install, the
// build's own, runnable, so that install shows them where nothing is installed yet.
TEST_F(MkdistProgram, DistributionCarriesTheDialogHost)
{
#ifndef DIALOG_HOST_PROGRAM
    GTEST_SKIP() << "this build has no vlm-dialog-host (no GTK): there is none to carry";
#else
    dist_test::ProgramRun made = Mkdist(Path("dist"));
    ASSERT_EQ(0, made.status) << made.errors;
    // A comparison of the whole contents, so a host from elsewhere or a cut copy would fail here.
    EXPECT_EQ(ReadFile(DIALOG_HOST_PROGRAM), ReadFile(Path("dist/vlm-dialog-host")));
    struct stat host;
    ASSERT_EQ(0, stat(Path("dist/vlm-dialog-host").c_str(), &host));
    EXPECT_NE(0u, host.st_mode & S_IXUSR) << "expected the dialog host to be runnable";
    EXPECT_NE(std::string::npos, made.output.find("install, vlm-dialog-host and INSTALL.INF")) << made.output;
    EXPECT_EQ(std::string::npos, ReadFile(Path("dist/INSTALL.INF")).find("vlm-dialog-host"))
        << "the host is not one of the files installed";
#endif
}

TEST_F(MkdistProgram, FailureLeavesNothingAndABusyDirectoryIsRefused)
{
    // The manifest still names DATA.BIN, so the build must fail on it, name it in the error and
    // create no output directory.
    std::filesystem::remove(Path("src/DATA.BIN"));
    dist_test::ProgramRun missing = Mkdist(Path("dist"));
    EXPECT_EQ(1, missing.status);
    EXPECT_NE(std::string::npos, missing.errors.find("DATA.BIN")) << missing.errors;
    EXPECT_FALSE(std::filesystem::exists(Path("dist")));
    // Looks beside the output for any working file or directory with mkdist in its name. Only the
    // last part of each path is compared, so the name of the temporary root plays no part.
    for (const auto& entry : std::filesystem::directory_iterator(root_))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("mkdist")) << "left behind: " << entry.path();

    // The source is put back so that the next refusal can only be due to the directory that is not
    // empty.
    WriteFile(Path("src/DATA.BIN"), "back");
    std::filesystem::create_directory(Path("busy"));
    WriteFile(Path("busy/KEEP.TXT"), "mine");
    dist_test::ProgramRun busy = Mkdist(Path("busy"));
    EXPECT_EQ(1, busy.status);
    EXPECT_NE(std::string::npos, busy.errors.find("not empty")) << busy.errors;
    EXPECT_EQ("mine", ReadFile(Path("busy/KEEP.TXT")));
    EXPECT_FALSE(std::filesystem::exists(Path("busy/INSTALL.INF")));

    std::filesystem::create_directory(Path("empty"));
    EXPECT_EQ(0, Mkdist(Path("empty")).status) << "an empty directory may take the distribution";
    EXPECT_TRUE(std::filesystem::exists(Path("empty/INSTALL.INF")));
}

// A limit on the size of files (the shell's ulimit -f) makes the copy of the installer
// fail as on a full disk: mkdist says so and leaves nothing, instead of being killed by
// SIGXFSZ with a half-made distribution beside the output.
TEST_F(MkdistProgram, AFileSizeLimitFailsTheBuildAndLeavesNothing)
{
    // The argument "sh" becomes $0, so "$@" begins with mkdist itself. The exec puts mkdist in the
    // shell's place: the limit stays in force, and the status seen is mkdist's own, or -1 if a
    // signal ends it. POSIX counts this limit in blocks of 512 bytes, so 16 is 8192 bytes.
    dist_test::ProgramRun limited =
        RunProgram({"/bin/sh", "-c", "ulimit -f 16 && exec \"$@\"", "sh", dist_test::kMkdist, "--install",
                    dist_test::kInstall, Path("src/dist.manifest"), Path("dist")});
    EXPECT_EQ(1, limited.status) << "expected mkdist's error status, not a death by SIGXFSZ: " << limited.errors;
    EXPECT_NE(std::string::npos, limited.errors.find("mkdist: ")) << limited.errors;
    EXPECT_FALSE(std::filesystem::exists(Path("dist")));
    for (const auto& entry : std::filesystem::directory_iterator(root_))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("mkdist")) << "left behind: " << entry.path();
}

TEST_F(MkdistProgram, UsageErrors)
{
    // A wrong command line ends with 64, the EX_USAGE of sysexits.h, which sets it apart from the
    // 1 of a build that fails.
    EXPECT_EQ(64, RunProgram({dist_test::kMkdist}).status);
    EXPECT_EQ(64, RunProgram({dist_test::kMkdist, "--bogus", "a", "b"}).status);
    EXPECT_EQ(0, RunProgram({dist_test::kMkdist, "--help"}).status);
    // The command line is well formed here and only the installer is absent, so this counts as a
    // failed build and not as a usage error.
    dist_test::ProgramRun noInstaller =
        RunProgram({dist_test::kMkdist, "--install", Path("nothing"), Path("src/dist.manifest"), Path("dist")});
    EXPECT_EQ(1, noInstaller.status);
    EXPECT_FALSE(std::filesystem::exists(Path("dist")));
}

}
