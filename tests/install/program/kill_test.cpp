// install killed at random moments while it copies large and small files, plain and
// expanded, over older ones: after every kill each destination holds either its old
// content or the whole new one, and a run that is left alone then finishes the
// installation and leaves no new file of a killed run behind. Once on the prefix's own
// file system, and once on one without nameless files (as network file systems are),
// where the new files have names while they are written and a killed run leaves them.
#include <signal.h>
#include <sys/file.h>

#include <cstring>
#include <random>

#include "platform/dcl/dcl.h"
#include "tests/install/program/program_fixture.h"

namespace {

using testing_support::InstallRun;

constexpr int kKills = 8;                 // kills per file system
constexpr int kSmallFiles = 120;          // of each kind, plain and expanded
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
    std::string name;       // below C:\APP
    DWORD oldCrc;           // of the content there before any run
    DWORD newCrc;           // of the content the script installs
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
