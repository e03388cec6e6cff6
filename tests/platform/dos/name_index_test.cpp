// The index of folded names behind DOS path lookups: it answers as a fresh listing would
// while names come and go by hand and by the layer, and a directory changed in the same
// tick of its clock as the listing is listed again once that tick has surely passed.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <thread>

#include "platform/dos/name_index.h"
#include "tests/platform/dos/dos_fixture.h"

namespace {

class NameIndexTest : public DosFixture {
protected:
    void SetUp() override
    {
        DosFixture::SetUp();
        std::filesystem::create_directory(DriveC() + "/APP");
    }
    // What C:\APP\<name> resolves to on the host, below C:\APP.
    std::string Found(const std::string& name)
    {
        std::string host;
        EXPECT_EQ(0, plat::DosToHost(("C:\\APP\\" + name).c_str(), host));
        return host.substr(host.rfind('/') + 1);
    }
    std::string App(const std::string& name) const { return DriveC() + "/APP/" + name; }
};

// Each row changes the directory by hand, as a person does, in a later tick of the file
// system's clock than the one before (the directory's time is set a second on for each),
// then looks a folded name up.
TEST_F(NameIndexTest, HandMadeChangesAreSeenAtTheNextLookup)
{
    const time_t start = time(nullptr) - 100;
    struct Step {
        const char* comment;
        const char* create;   // made by hand before the lookup (or nullptr)
        const char* remove;   // removed by hand before the lookup (or nullptr)
        const char* lookUp;
        const char* expected;
    };
    const Step steps[] = {
        {"a missing name keeps its spelling", nullptr, nullptr, "readme.txt", "readme.txt"},
        {"a name made by hand is found folded", "ReadMe.TXT", nullptr, "README.TXT", "ReadMe.TXT"},
        {"of two spellings the first in byte order", "README.TXT", nullptr, "readme.txt", "README.TXT"},
        {"the first gone, the other is found", nullptr, "README.TXT", "readme.txt", "ReadMe.TXT"},
        {"both gone, the name is missing again", nullptr, "ReadMe.TXT", "Readme.Txt", "Readme.Txt"},
    };
    for (size_t index = 0; index < std::size(steps); ++index) {
        const Step& step = steps[index];
        if (step.create != nullptr)
            WriteHostFile(App(step.create), "x");
        if (step.remove != nullptr)
            std::filesystem::remove(App(step.remove));
        const struct timeval later[2] = {{start, 0}, {start + static_cast<time_t>(index), 0}};
        ASSERT_EQ(0, utimes(App("").c_str(), later));
        EXPECT_EQ(step.expected, Found(step.lookUp)) << step.comment;
    }
}

TEST_F(NameIndexTest, TheLayersOwnChangesKeepTheIndexRight)
{
    EXPECT_EQ("new.txt", Found("new.txt"));   // listed: nothing there yet
    HFILE file = HFILE_ERROR;
    ASSERT_EQ(0u, _dos_creat("C:\\APP\\New.Txt", _A_NORMAL, &file));
    _lclose(file);
    EXPECT_EQ("New.Txt", Found("NEW.TXT")) << "a file the layer made is found folded";
    ASSERT_EQ(0, _mkdir("C:\\APP\\Sub"));
    EXPECT_EQ("Sub", Found("SUB"));
    ASSERT_EQ(0, _unlink("c:\\app\\new.txt"));
    EXPECT_EQ("NEW.TXT", Found("NEW.TXT")) << "a file the layer removed is gone";
    ASSERT_EQ(0, _rmdir("C:\\APP\\SUB"));
    EXPECT_EQ("sub", Found("sub"));
}

// A change in the same tick of the file system's clock as the listing leaves the
// directory's time as it was; the index is then listed again once the tick has passed.
TEST_F(NameIndexTest, AChangeHiddenBehindAnUnchangedTimeIsSeenOnceTheTickHasPassed)
{
    // The directory's time lies just inside the settling time: its listing is not trusted
    // for good.
    struct timeval now {};
    gettimeofday(&now, nullptr);
    const struct timeval recent[2] = {now, {now.tv_sec - plat::detail::kSettleSeconds + 1, now.tv_usec}};
    ASSERT_EQ(0, utimes(App("").c_str(), recent));
    EXPECT_EQ("later.txt", Found("later.txt"));
    // The same-tick change: a new entry, and the directory's time set back to what it was.
    WriteHostFile(App("LATER.TXT"), "x");
    ASSERT_EQ(0, utimes(App("").c_str(), recent));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(plat::detail::kSettleSeconds + 2);
    std::string found = Found("later.txt");
    while (found != "LATER.TXT" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        found = Found("later.txt");
    }
    EXPECT_EQ("LATER.TXT", found) << "expected the hidden change seen within the settling time";
}

// A change by hand in the tick of one of the layer's own changes hides behind the time that
// change left; the layer's further changes, made one after another as a program adding many
// users makes them, must not keep that listing from coming.
TEST_F(NameIndexTest, AChangeHiddenBehindTheLayersOwnIsSeenWhileTheLayerGoesOnChanging)
{
    WriteHostFile(App("old.txt"), "x");
    const struct timeval long_ago[2] = {{time(nullptr) - 100, 0}, {time(nullptr) - 100, 0}};
    ASSERT_EQ(0, utimes(App("").c_str(), long_ago));
    EXPECT_EQ("hidden.txt", Found("hidden.txt"));   // listed, and trusted for good
    ASSERT_EQ(0, _mkdir("C:\\APP\\D0"));
    // By hand, in that tick: a rename, which leaves the directory's size and link count as
    // they were, and the directory's time set back to what the layer's change left.
    struct stat after {};
    ASSERT_EQ(0, stat(App("").c_str(), &after));
    std::filesystem::rename(App("old.txt"), App("Hidden.TXT"));
    const struct timespec times[2] = {after.st_atim, after.st_mtim};
    ASSERT_EQ(0, utimensat(AT_FDCWD, App("").c_str(), times, 0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(plat::detail::kSettleSeconds + 2);
    std::string found = Found("hidden.txt");
    for (int made = 1; found != "Hidden.TXT" && std::chrono::steady_clock::now() < deadline; ++made) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(0, _mkdir(("C:\\APP\\D" + std::to_string(made)).c_str()));
        found = Found("hidden.txt");
    }
    EXPECT_EQ("Hidden.TXT", found) << "expected the hidden change seen within the settling time";
}

}
