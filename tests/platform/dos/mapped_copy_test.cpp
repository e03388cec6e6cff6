// The copy through a mapping of the source: what it copies and what its visitor sees,
// where it leaves both files' positions, when it declines, and how it ends when the
// source is cut short or changed under it or the destination refuses bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_prefix.h"
#include "platform/win16.h"

namespace {

using plat::MappedCopyResult;

constexpr UINT kStep = 16384;

std::string Bytes(size_t count, unsigned variant)
{
    std::mt19937 generator(variant);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// What the visitor was shown, and what it does to the source after a number of steps.
struct Seen {
    std::string bytes;         // every byte shown, in order
    unsigned steps = 0;        // calls
    UINT largest = 0;          // the largest step
    int source = -1;           // the source's descriptor, for the faults below
    unsigned faultAfter = 0;   // steps before the fault; 0 for none
    enum class Fault { None,
                       Truncate,
                       Rewrite,
                       Signal } fault = Fault::None;
};

void Visit(const void* bytes, UINT count, void* context)
{
    Seen& seen = *static_cast<Seen*>(context);
    seen.bytes.append(static_cast<const char*>(bytes), count);   // reads every byte shown
    seen.largest = std::max(seen.largest, count);
    if (++seen.steps != seen.faultAfter)
        return;
    if (seen.fault == Seen::Fault::Truncate) {
        EXPECT_EQ(ftruncate(seen.source, 1000), 0);
    } else if (seen.fault == Seen::Fault::Rewrite) {
        EXPECT_EQ(pwrite(seen.source, "changed", 7, 100000), 7);
    } else if (seen.fault == Seen::Fault::Signal) {
        raise(SIGBUS);
    }
}

class MappedCopyTest : public ::testing::Test {
protected:
    // Opens C:\SRC (read-only, or read-write for the faults) and a new C:\DST.
    void Open(const std::string& bytes, bool writableSource = false)
    {
        prefix_.Write("SRC", bytes);
        source_ = open(prefix_.Host("SRC").c_str(), writableSource ? O_RDWR : O_RDONLY);
        destination_ = open(prefix_.Host("DST").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(source_, 0);
        ASSERT_GE(destination_, 0);
        seen_.source = source_;
    }
    void Close()
    {
        if (source_ >= 0)
            close(source_);
        if (destination_ >= 0)
            close(destination_);
        source_ = destination_ = -1;
    }
    void TearDown() override { Close(); }
    MappedCopyResult Copy() { return plat::CopyThroughMapping(source_, destination_, kStep, Visit, &seen_); }
    off_t Position(int fd) const { return lseek(fd, 0, SEEK_CUR); }

    testing_support::TempPrefix prefix_;
    int source_ = -1;
    int destination_ = -1;
    Seen seen_;
};

TEST_F(MappedCopyTest, CopiesEveryByteAndShowsThemInStepsFirst)
{
    struct Case {
        const char* name;
        size_t size;
        off_t start;   // bytes read from the source before the copy
    };
    const Case cases[] = {
        {"the smallest mapped size", 4 * kStep, 0},
        {"whole steps and a partial one", 10 * kStep + 123, 0},
        {"one byte more than a page", 5 * kStep + 4097, 0},
        {"from a position inside the file", 9 * kStep + 5, 3 * kStep + 7},
    };
    for (const Case& c : cases) {
        const std::string bytes = Bytes(c.size, static_cast<unsigned>(c.size));
        Open(bytes);
        ASSERT_EQ(lseek(source_, c.start, SEEK_SET), c.start);
        seen_ = Seen{};
        EXPECT_EQ(Copy(), MappedCopyResult::Copied) << c.name;
        const std::string expected = bytes.substr(static_cast<size_t>(c.start));
        EXPECT_EQ(seen_.bytes == expected, true) << c.name << ": expected the visitor shown every byte in order";
        EXPECT_LE(seen_.largest, kStep) << c.name << ": expected no step larger than asked";
        EXPECT_EQ(Position(source_), static_cast<off_t>(c.size)) << c.name << ": expected the source at its end";
        EXPECT_EQ(Position(destination_), static_cast<off_t>(expected.size())) << c.name;
        EXPECT_EQ(prefix_.Read("DST") == expected, true) << c.name << ": expected the destination to hold the bytes";
        Close();
    }
}

// Files of a few blocks go through the caller's buffer, and so do sources that cannot
// be mapped; nothing of them is touched.
TEST_F(MappedCopyTest, DeclinesSmallFilesAndOthersThanRegularFiles)
{
    Open(Bytes(4 * kStep - 1, 1));
    EXPECT_EQ(Copy(), MappedCopyResult::Unavailable) << "expected a file below four blocks declined";
    EXPECT_EQ(Position(source_), 0);
    EXPECT_EQ(Position(destination_), 0);
    EXPECT_EQ(seen_.steps, 0u);

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    EXPECT_EQ(plat::CopyThroughMapping(pipeEnds[0], destination_, kStep, Visit, &seen_),
              MappedCopyResult::Unavailable)
        << "expected a pipe declined";
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

// A source cut shorter under the copy raises SIGBUS where the mapping is read; the copy
// ends as a failed read, and the handler from before it is back.
TEST_F(MappedCopyTest, SourceCutShortGivesAFailedReadAndNoCrash)
{
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &before), 0);
    Open(Bytes(8 * kStep, 2), true);
    seen_.fault = Seen::Fault::Truncate;
    seen_.faultAfter = 1;
    EXPECT_EQ(Copy(), MappedCopyResult::ReadFailed);
    EXPECT_LE(prefix_.Read("DST").size(), kStep) << "expected nothing behind the written bytes";
    struct sigaction after {};
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "expected SIGBUS's disposition given back";
}

TEST_F(MappedCopyTest, SourceChangedMeanwhileGivesAFailedRead)
{
    Open(Bytes(8 * kStep, 3), true);
    // An old modification time, so that the change shows even where file times are coarse.
    const struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(futimens(source_, old), 0);
    seen_.fault = Seen::Fault::Rewrite;
    seen_.faultAfter = 2;
    EXPECT_EQ(Copy(), MappedCopyResult::ReadFailed) << "expected a copy of a changing source not trusted";
}

TEST_F(MappedCopyTest, RefusedWriteGivesAFailedWrite)
{
    Open(Bytes(6 * kStep, 4));
    close(destination_);
    destination_ = open(prefix_.Host("DST").c_str(), O_RDONLY);
    ASSERT_GE(destination_, 0);
    EXPECT_EQ(Copy(), MappedCopyResult::WriteFailed);
    EXPECT_EQ(seen_.steps, 1u) << "expected the copy to stop at the first refused write";
}

// A SIGBUS that is not a fault in the mapping goes to the handler the process had.
int gOwnHandlerCalls = 0;
void OwnHandler(int) { ++gOwnHandlerCalls; }

TEST_F(MappedCopyTest, OtherBusSignalsReachTheProcesssOwnHandler)
{
    struct sigaction own {};
    own.sa_handler = OwnHandler;
    sigemptyset(&own.sa_mask);
    struct sigaction saved {};
    ASSERT_EQ(sigaction(SIGBUS, &own, &saved), 0);
    gOwnHandlerCalls = 0;
    Open(Bytes(6 * kStep, 5));
    seen_.fault = Seen::Fault::Signal;
    seen_.faultAfter = 2;
    EXPECT_EQ(Copy(), MappedCopyResult::Copied);
    EXPECT_EQ(gOwnHandlerCalls, 1) << "expected the sent signal handled by the process's handler";
    struct sigaction now {};
    sigaction(SIGBUS, &saved, &now);
    EXPECT_EQ(now.sa_handler, OwnHandler) << "expected the process's handler still in place";
}

}
