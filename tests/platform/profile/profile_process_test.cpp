// Writers in several processes at once, and writers killed in the middle of a write:
// no update is lost and the file is always whole.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile/profile_host.h"
#include "profile_fixture.h"

namespace {

using plat::ProfileWriteError;
using plat::profile::ReadProfileString;
using plat::profile::WriteProfileEntry;

// Runs the host-path write functions under contention from forked processes, from threads and from
// a child killed at random moments. The two contention tests give each writer its own key names,
// so a lost update shows as a key absent at the end. The kill test instead rewrites one long value
// and compares the whole file with the text rebuilt from its first letter.
class ProfileProcessTest : public ProfileTest {};

// The K between the two numbers keeps names distinct: writer 1 with key 12 gives W1K12, writer 11
// with key 2 gives W11K2. The tests store the name as the value too, so a value under the wrong
// key is noticed.
std::string KeyName(int writer, int number)
{
    return "W" + std::to_string(writer) + "K" + std::to_string(number);
}

TEST_F(ProfileProcessTest, ConcurrentWritersLoseNoUpdate)
{
    constexpr int kWriters = 6;
    // Numbers 0 to 24 give each writer 13 even keys for its own section and 12 odd ones for the
    // shared one, so 6 * 12 = 72 keys meet in [Shared].
    constexpr int kKeys = 25;
    const std::string path = Host("shared.ini");
    Put(path, "[Shared]\r\nStart=1\r\n");
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failures = 0;
            for (int number = 0; number < kKeys; ++number) {
                const std::string key = KeyName(writer, number);
                // Each writer alternates between its own section and the shared one.
                const std::string section = number % 2 ? "Shared" : "Writer" + std::to_string(writer);
                if (WriteProfileEntry(path, section.c_str(), key.c_str(), key.c_str()) != ProfileWriteError::None)
                    ++failures;
            }
            // The child must end here: returning would run the rest of the test a second time in
            // the forked copy. Its exit status carries the failures to the parent.
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }
    plat::FlushProfileCache();
    for (int writer = 0; writer < kWriters; ++writer) {
        for (int number = 0; number < kKeys; ++number) {
            const std::string key = KeyName(writer, number);
            const std::string section = number % 2 ? "Shared" : "Writer" + std::to_string(writer);
            char buffer[32];
            ReadProfileString(path, section.c_str(), key.c_str(), "lost", buffer, sizeof buffer);
            EXPECT_EQ(std::string(buffer), key) << "expected " << key << " in [" << section
                                                << "], got " << buffer;
        }
    }
}

TEST_F(ProfileProcessTest, ConcurrentThreadsLoseNoUpdate)
{
    constexpr int kThreads = 4;
    constexpr int kKeys = 20;
    const std::string path = Host("threads.ini");
    std::vector<std::thread> threads;
    for (int writer = 0; writer < kThreads; ++writer) {
        threads.emplace_back([&path, writer] {
            for (int number = 0; number < kKeys; ++number) {
                const std::string key = KeyName(writer, number);
                // The result is not checked here; a write that fails leaves its key out of the
                // count below.
                WriteProfileEntry(path, "Shared", key.c_str(), key.c_str());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    char buffer[4096];
    const int count = ReadProfileString(path, "Shared", nullptr, "", buffer, sizeof buffer);
    int keys = 0;
    // The count leaves out the list's final NUL, so stepping by name length plus one stops after
    // the last name. The 80 names take 440 bytes with their terminators, well within the buffer.
    for (int at = 0; at < count; at += static_cast<int>(std::strlen(buffer + at)) + 1)
        ++keys;
    EXPECT_EQ(keys, kThreads * kKeys) << "expected every thread's keys in the file";
}

// The file the writer below leaves: a fixed part and one long line of one letter.
std::string StateFile(const std::string& fixed, char letter, size_t length)
{
    // [State] comes last and the length is fixed, so files for two letters differ only in the pad.
    return fixed + "[State]\r\nPad=" + std::string(length, letter) + "\r\n";
}

TEST_F(ProfileProcessTest, KilledWriterAlwaysLeavesAWholeFile)
{
    constexpr size_t kPad = 64 * 1024;   // long enough that writes take a while
    std::string fixed;
    for (int i = 0; i < 50; ++i)
        fixed += "[S" + std::to_string(i) + "]\r\nKey=Value " + std::to_string(i) + "\r\n";
    const std::string path = Host("crash.ini");
    Put(path, StateFile(fixed, 'a', kPad));
    std::mt19937 random(12345);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int rounds = 0;
    while (std::chrono::steady_clock::now() < deadline && rounds < 60) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string letters = "abcdefghijklmnopqrstuvwxyz";
            // Loops until the parent's kill, starting again at 'a' in each round.
            for (unsigned i = 0;; ++i) {
                const std::string pad(kPad, letters[i % letters.size()]);
                WriteProfileEntry(path, "State", "Pad", pad.c_str());
            }
        }
        // Waits 0 to 19999 microseconds, so the kill can fall before, during or between writes.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        kill(child, SIGKILL);
        int status = 0;
        // Reaping the child first ensures it no longer runs when the file is read.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::string text = Get(path);
        const size_t at = text.find("Pad=");
        ASSERT_NE(at, std::string::npos) << "round " << rounds << ": the key is gone";
        // Whichever letter was written last is accepted, but a pad mixing two letters or cut short
        // fails the comparison.
        const char letter = text[at + 4];
        EXPECT_EQ(text, StateFile(fixed, letter, kPad))
            << "round " << rounds << ": expected a whole file, got " << text.size() << " bytes";
        ++rounds;
    }
    EXPECT_GT(rounds, 5) << "expected several rounds within the time";
}

}
