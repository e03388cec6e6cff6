// install killed at random moments while it copies large and small files, plain and
// expanded, over older ones: after every kill each destination holds either its old
// content or the whole new one, and a run that is left alone then finishes the
// installation and leaves no new file of a killed run behind. Once on the prefix's own
// file system, and once on one without nameless files (as network file systems are),
// where the new files have names while they are written and a killed run leaves them.
// And killed at a moment made certain, in the middle of a file whose source is a pipe.
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "platform/dcl/dcl.h"
#include "tests/install/program/program_fixture.h"

namespace {

using testing_support::InstallRun;

constexpr int kKills = 8;          // kills per file system
constexpr int kSmallFiles = 120;   // of each kind, plain and expanded
constexpr size_t kLargePlain = 48u << 20;
constexpr size_t kLargeExpanded = 16u << 20;

std::string NoisyBytes(size_t count, uint32_t state)
{
    std::string bytes(count, '\0');
    for (char& c : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state);
    }
    return bytes;
}

std::string Text(size_t count, unsigned variant)
{
    std::string text;
    for (unsigned line = 0; text.size() < count; ++line)
        text += "line " + std::to_string(line % 997) + " of text " + std::to_string(variant) + "\r\n";
    text.resize(count);
    return text;
}

// implode's callbacks take no context: one stream is made at a time.
struct ImplodeStreams {
    const std::string* input = nullptr;
    size_t at = 0;
    std::string output;
};
ImplodeStreams gStreams;

UINT ReadInput(char* buffer, UINT* size)
{
    const size_t count = std::min<size_t>(*size, gStreams.input->size() - gStreams.at);
    std::memcpy(buffer, gStreams.input->data() + gStreams.at, count);
    gStreams.at += count;
    return static_cast<UINT>(count);
}

UINT WriteOutput(char* buffer, UINT* size)
{
    gStreams.output.append(buffer, *size);
    return *size;
}

std::string Imploded(const std::string& bytes)
{
    gStreams = ImplodeStreams{&bytes, 0, ""};
    std::vector<char> work(IMPLODE_WORK_SIZE);
    EXPECT_EQ(CMP_NO_ERROR, implode(ReadInput, WriteOutput, work.data(), CMP_ASCII, 4096));
    return std::move(gStreams.output);
}

struct Destination {
    std::string name;   // below C:\APP
    DWORD oldCrc;       // of the content there before any run
    DWORD newCrc;       // of the content the script installs
};

class KilledInstall : public InstallRun {
protected:
    void LayOut()
    {
        std::string script = "[Files]\n";
        unsigned number = 0;
        auto add = [&](const std::string& name, const std::string& content, bool expand) {
            const std::string source = expand ? name.substr(0, name.size() - 1) + "_" : name;
            WriteFile(C("DIST/" + source), expand ? Imploded(content) : content);
            const std::string old = "the old " + name + " that was there before\r\n";
            WriteFile(C("APP/" + name), old);
            const std::string n = std::to_string(number++);
            script += "SourceFile" + n + "=" + source + "\nDestFile" + n + "=" + name + "\nDestPath" + n +
                      "=C:\\APP\nMethod" + n + "=" + (expand ? "1" : "0") + "\nCRC" + n + "=" + CrcText(content) + "\n";
            destinations_.push_back({name, Crc32(old.data(), old.size()), Crc32(content.data(), content.size())});
        };
        add("LARGE.BIN", NoisyBytes(kLargePlain, 7), false);
        add("LARGE.TXT", Text(kLargeExpanded, 1), true);
        for (int i = 0; i < kSmallFiles; ++i) {
            add("P" + std::to_string(i) + ".TXT", Text(200 + 37 * i, 100 + i), false);
            add("E" + std::to_string(i) + ".TXT", Text(300 + 53 * i, 500 + i), true);
        }
        Script(script);
    }

    // Which of its two contents each destination holds; a failure for anything else.
    void ExpectOldOrNew(const std::string& when, size_t& copied)
    {
        copied = 0;
        for (const Destination& destination : destinations_) {
            const std::string bytes = ReadFile(C("APP/" + destination.name));
            const DWORD crc = Crc32(bytes.data(), bytes.size());
            EXPECT_TRUE(crc == destination.oldCrc || crc == destination.newCrc)
                << when << ": " << destination.name << " holds " << bytes.size()
                << " bytes that are neither its old content nor the whole new one";
            copied += crc == destination.newCrc ? 1 : 0;
        }
    }

    // A full run without a kill: it must finish, every file new, nothing left beside them.
    void ExpectAFinishingRun(const std::string& what)
    {
        ASSERT_EQ(0, Run({})) << what << ": " << uiLog_;
        size_t copied = 0;
        ExpectOldOrNew(what, copied);
        EXPECT_EQ(destinations_.size(), copied) << what << ": expected every file installed";
        EXPECT_EQ("", Log()) << what;
        for (const auto& entry : std::filesystem::directory_iterator(C("APP")))
            EXPECT_NE(0u, entry.path().filename().string().rfind(".~new-", 0))
                << what << ": a new file of a killed run is left: " << entry.path().filename();
        EXPECT_EQ(2u, SecondStage().size()) << what;
    }

    // Kills at random moments of a run as long as a whole one takes, with SIGKILL, Ctrl-C's
    // SIGINT and SIGTERM in turn, checking the destinations after each kill.
    void KillRepeatedly(const std::string& what)
    {
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(0, Run({})) << what << ": " << uiLog_;
        const auto whole = std::chrono::steady_clock::now() - started;
        for (const Destination& destination : destinations_)
            WriteFile(C("APP/" + destination.name), "the old " + destination.name + " that was there before\r\n");
        std::filesystem::remove(C("WINDOWS/VLMINST.LOG"));
        const int signals[] = {SIGKILL, SIGINT, SIGTERM};
        std::mt19937 random(20240917u);
        std::uniform_int_distribution<long long> moment(
            0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count());
        for (int kill = 0; kill < kKills; ++kill) {
            const pid_t child = Start({});
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            ::kill(child, signals[kill % 3]);
            Wait(child);
            size_t copied = 0;
            ExpectOldOrNew(what + ", kill " + std::to_string(kill), copied);
            std::filesystem::remove(C("WINDOWS/VLMINST.LOG"));
            std::filesystem::remove(root_ + "/record.txt");
        }
    }

    std::vector<Destination> destinations_;
};

// Writes `count` bytes into a pipe opened without blocking as its reader takes them, for at
// most 20 s; the count written. A reader that went away ends the feeding, not the test.
size_t Feed(int pipe, const char* bytes, size_t count)
{
    struct sigaction ignore {};
    struct sigaction saved {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
    size_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (done < count && std::chrono::steady_clock::now() < deadline) {
        struct pollfd ready {
            pipe, POLLOUT, 0
        };
        if (poll(&ready, 1, 100) <= 0)
            continue;
        const ssize_t put = write(pipe, bytes + done, count - done);
        if (put < 0 && errno != EAGAIN && errno != EINTR)
            break;
        done += put > 0 ? static_cast<size_t>(put) : 0;
    }
    sigaction(SIGPIPE, &saved, nullptr);
    return done;
}

// The new file that `child` is writing into `directory`: its descriptor's path (a nameless
// file's is the directory, a '#' and its number, and " (deleted)") once at least `bytes`
// of it are written; empty when none was by the deadline.
std::string FileBeingWritten(pid_t child, const std::string& directory, off_t bytes)
{
    const std::string fds = "/proc/" + std::to_string(child) + "/fd";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(fds, ignored)) {
            const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
            struct stat status {};
            if (target.rfind(directory + "/", 0) == 0 && stat(entry.path().c_str(), &status) == 0 &&
                S_ISREG(status.st_mode) && status.st_size >= bytes)
                return target;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return "";
}

// The source is a pipe that the test feeds: install blocks in the middle of the file, and
// the SIGKILL lands there for certain, on a destination that was there and one that was
// not, with nameless new files and with named ones.
TEST_F(KilledInstall, AKillInTheMiddleOfAFileLeavesTheOldOrNothing)
{
    const std::string content = NoisyBytes(4u << 20, 11);
    const std::string old = "the old content\r\n";
    const struct {
        const char* what;
        bool named;     // a file system without nameless files
        bool existed;   // the destination was there before
    } cases[] = {
        {"nameless, over an old file", false, true},
        {"nameless, a new destination", false, false},
        {"named, over an old file", true, true},
        {"named, a new destination", true, false},
    };
    Script("[Files]\nSourceFile0=BIG.BIN\nDestFile0=BIG.BIN\nDestPath0=C:\\APP\nMethod0=0\nCRC0=" +
           CrcText(content) + "\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(C("APP"));
        std::filesystem::create_directories(C("APP"));
        if (c.existed)
            WriteFile(C("APP/BIG.BIN"), old);
        std::filesystem::remove(C("DIST/BIG.BIN"));
        ASSERT_EQ(0, mkfifo(C("DIST/BIG.BIN").c_str(), 0644));
        extraEnvironment_.clear();
        if (c.named)
            extraEnvironment_ = {"LD_PRELOAD=" NO_TMPFILE_LIBRARY, "ASAN_OPTIONS=verify_asan_link_order=0"};
        const pid_t child = Start({});
        int feed = -1;   // opened once install has opened the pipe for reading
        for (int attempt = 0; feed < 0 && attempt < 2000; ++attempt) {
            feed = open(C("DIST/BIG.BIN").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (feed < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (feed < 0) {
            ::kill(child, SIGKILL);
            Wait(child);
            FAIL() << "install never opened its source: " << uiLog_;
        }
        const size_t half = content.size() / 2;
        const size_t fed = Feed(feed, content.data(), half);
        const std::string writing = fed == half ? FileBeingWritten(child, C("APP"), 1u << 20) : "";
        ::kill(child, SIGKILL);
        EXPECT_EQ(-1, Wait(child)) << "install ended before the kill";
        close(feed);
        ASSERT_EQ(half, fed) << "install stopped reading its source: " << uiLog_;
        ASSERT_NE("", writing) << "install wrote no new file in C:\\APP";
        EXPECT_EQ(c.named, writing.find(" (deleted)") == std::string::npos)
            << "the new file was " << writing << ": expected it " << (c.named ? "named" : "nameless");

        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(C("APP")))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected;
        if (c.existed)
            expected.push_back("BIG.BIN");
        if (c.named)   // the half new file under its hidden name, for the next run to take away
            expected.push_back(std::filesystem::path(writing).filename().string());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, left) << "after the kill";
        if (c.existed) {
            EXPECT_EQ(old, ReadFile(C("APP/BIG.BIN"))) << "the old file stays as it was";
        }

        std::filesystem::remove(C("DIST/BIG.BIN"));
        WriteFile(C("DIST/BIG.BIN"), content);
        std::filesystem::remove(root_ + "/record.txt");
        ASSERT_EQ(0, Run({})) << uiLog_;
        EXPECT_EQ(content, ReadFile(C("APP/BIG.BIN"))) << "the next run installs the whole file";
        size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(C("APP")))
            ++entries;
        EXPECT_EQ(1u, entries) << "the next run leaves nothing beside the file";
    }
}

// Where the kernel does not let a file's opener link it by its descriptor (before Linux
// 6.10, without the privilege to), new files take their names through /proc.
TEST_F(KilledInstall, NewFilesAreNamedWhereTheKernelRefusesALinkByDescriptor)
{
    LayOut();
    extraEnvironment_ = {"LD_PRELOAD=" NO_LINK_BY_DESCRIPTOR_LIBRARY, "ASAN_OPTIONS=verify_asan_link_order=0"};
    // Half the destinations were not there: those take their names at once by the link.
    for (size_t i = 0; i < destinations_.size(); i += 2)
        std::filesystem::remove(C("APP/" + destinations_[i].name));
    ExpectAFinishingRun("links through /proc");
}

TEST_F(KilledInstall, EveryFileIsOldOrWholeAfterEachKillAndANextRunFinishes)
{
    LayOut();
    KillRepeatedly("nameless new files");
    ExpectAFinishingRun("nameless new files");
}

TEST_F(KilledInstall, NewFilesWithNamesAreRemovedByTheNextRun)
{
    LayOut();
    extraEnvironment_ = {"LD_PRELOAD=" NO_TMPFILE_LIBRARY, "ASAN_OPTIONS=verify_asan_link_order=0"};
    KillRepeatedly("named new files");
    // A run killed in the middle of a large copy leaves its new file; plant one more, as a
    // writer killed long ago would have left it, and one that a live writer holds.
    WriteFile(C("APP/.~new-1-1-LARGE.BIN"), "half a file");
    const std::string held = C("APP/.~new-2-2-OTHER.BIN");
    WriteFile(held, "a writer's file");
    int holder = open(held.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(0, flock(holder, LOCK_EX));
    ASSERT_EQ(0, Run({})) << uiLog_;
    EXPECT_FALSE(Exists(C("APP/.~new-1-1-LARGE.BIN"))) << "expected the abandoned new file removed";
    EXPECT_TRUE(Exists(held)) << "a new file that its writer holds stays";
    close(holder);
    std::filesystem::remove(held);
    ExpectAFinishingRun("named new files");
}

}
