// The copy engine's answers to failures that real files seldom give: a read error, a
// date that cannot be read or set, a close that loses data. This program defines read,
// fstat, futimens and close itself, ahead of the C library, so that the host calls under
// the platform's file functions can be made to fail on cue. Defined in the program, they
// are also the ones that the platform's shared library calls, which a link-time --wrap
// would not reach.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "install/copy/copy_fixture.h"

namespace {

struct Faults {
    int readsBeforeFailure = -1;   // reads that succeed before every later one fails; -1 none
    bool failFstatAtEnd = false;   // fstat fails on a descriptor once a read hit its end
    bool failFutimens = false;
    bool failCloseOfDated = false;   // close fails on the descriptor that futimens dated
    int fstatFailing = -1;           // descriptor whose fstat fails now
    int dated = -1;                  // descriptor that futimens was last called on
    int hits = 0;                    // faults actually given
};
Faults gFaults;

}

namespace {

// The C library's own function of that name, found once.
template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

ssize_t RealRead(int fd, void* buffer, size_t count)
{
    static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
    return next(fd, buffer, count);
}

int RealFstat(int fd, struct stat* info)
{
    static const auto next = Next<int (*)(int, struct stat*)>("fstat");
    return next(fd, info);
}

int RealFutimens(int fd, const struct timespec times[2])
{
    static const auto next = Next<int (*)(int, const struct timespec*)>("futimens");
    return next(fd, times);
}

int RealClose(int fd)
{
    static const auto next = Next<int (*)(int)>("close");
    return next(fd);
}

}

extern "C" {

ssize_t read(int fd, void* buffer, size_t count)
{
    if (gFaults.readsBeforeFailure == 0) {
        ++gFaults.hits;
        errno = EIO;
        return -1;
    }
    if (gFaults.readsBeforeFailure > 0)
        --gFaults.readsBeforeFailure;
    ssize_t got = RealRead(fd, buffer, count);
    if (got == 0 && gFaults.failFstatAtEnd)
        gFaults.fstatFailing = fd;
    return got;
}

int fstat(int fd, struct stat* info)
{
    if (fd == gFaults.fstatFailing) {
        ++gFaults.hits;
        errno = EIO;
        return -1;
    }
    return RealFstat(fd, info);
}

int futimens(int fd, const struct timespec times[2])
{
    gFaults.dated = fd;
    if (gFaults.failFutimens) {
        ++gFaults.hits;
        errno = EPERM;
        return -1;
    }
    return RealFutimens(fd, times);
}

int close(int fd)
{
    if (gFaults.failCloseOfDated && fd == gFaults.dated) {
        ++gFaults.hits;
        RealClose(fd);   // the descriptor goes; the data is what is lost
        errno = EIO;
        return -1;
    }
    return RealClose(fd);
}
}

namespace {

using namespace testing_support;
using inst::InstallCopy;
using inst::MakeMethodWord;

struct FaultCase {
    const char* name;
    Faults faults;
    WORD method;
    WORD expected;
};

const FaultCase kFaultCases[] = {
    {"plain, the first read fails", {.readsBeforeFailure = 0}, MakeMethodWord(0, 0, 0), inst::kCopyReadFailed},
    {"plain, a later read fails", {.readsBeforeFailure = 2}, MakeMethodWord(0, 0, 0), inst::kCopyReadFailed},
    // For explode a failed read is the end of its input: here the first read gives nothing.
    {"expand, the first read fails", {.readsBeforeFailure = 0}, MakeMethodWord(1, 0, 0), inst::kCopyReadFailed},
    // A read that fails in the middle of the stream cuts it short; explode sees no more
    // input, but the copy failed on its source, not on what it wrote.
    {"expand, a later read fails", {.readsBeforeFailure = 1}, MakeMethodWord(1, 0, 0), inst::kCopyReadFailed},
    {"the source's date cannot be read", {.failFstatAtEnd = true}, MakeMethodWord(0, 0, 0), inst::kCopyCantGetTime},
    {"the destination's date cannot be set", {.failFutimens = true}, MakeMethodWord(0, 0, 0), inst::kCopyCantSetTime},
    {"expand, the destination's date cannot be set", {.failFutimens = true}, MakeMethodWord(1, 0, 0), inst::kCopyCantSetTime},
    // A close that fails may have lost what was written: the copy does not take the
    // destination's place.
    {"the new file's close fails", {.failCloseOfDated = true}, MakeMethodWord(0, 0, 0), inst::kCopyWriteFailed},
};

TEST_F(CopyTest, FailuresGiveTheirResultAndKeepTheOldDestination)
{
    const std::string plain = RandomBytes(50000, 3);
    const std::string stream = DataFile("mixed_16385_a4_storm.imp");
    for (const FaultCase& c : kFaultCases) {
        WriteSource("A", (c.method & 0xF) == 1 ? stream : plain);
        WriteOldDestination("B", "an older destination");
        gFaults = c.faults;
        WORD result = InstallCopy("C:\\SRC\\A", "C:\\DST\\B", 0, c.method);
        int hits = gFaults.hits;
        gFaults = Faults{};
        if (hits == 0)
            GTEST_SKIP() << c.name << ": the host calls could not be intercepted in this build";
        EXPECT_EQ(result, c.expected) << c.name << ": expected " << c.expected << ", got " << result;
        EXPECT_EQ(prefix_.Read("DST/B"), "an older destination") << c.name << ": expected the older file kept";
        ExpectNoNewFileLeft(c.name);
        EXPECT_EQ(prefix_.Read("SRC/A").size(), (c.method & 0xF) == 1 ? stream.size() : plain.size())
            << c.name << ": expected the source untouched";
        ExpectNothingHeld(c.name);
    }
}

}
