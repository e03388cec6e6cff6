// Profile data files: sizes, two writes within one second, the reservation of a name,
// names that are no plain file names, and failed writes that lose nothing.
#include <cstring>
#include <string>
#include <vector>

#include "security/store/store_fixture.h"
#include "security/profile/profile.h"

namespace {

using vlmtest::StoreFixture;

// Checks the data files that belong to profile keys: a key in a section holds a bare file name,
// and the bytes lie in a file of that name in the user's mailbox directory. Names come from the
// clock, as the second in eight hex digits plus .DAT, so the fixture freezes the clock and the
// tests can predict them. A write puts the bytes under a free name, points the key at it and drops
// the previous file. The tests compare three views of this: the library's answer, the key's text
// and the file on the host.
constexpr const char* kFakeNow = "777000000";   // 0x2E501440
constexpr const char* kFirstData = "2E501440.DAT";
// One second after kFirstData, 777000001. With the clock frozen this name appears only when the
// first one is in use, so finding it shows that a second file was made.
constexpr const char* kNextData = "2E501441.DAT";

class ProfileData : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The clock has to stand still before a test touches a profile, because the names of the
        // .PRF and .DAT files are both derived from it.
        setenv("VLM_FAKE_TIME", kFakeNow, 1);
        MakeUser("Bob", "C:\\MAIL\\BOB\\");
    }

    static std::string KeyValue(const char* key)
    {
        char buffer[64];
        vlm::GetUserProfileString("Bob", "Data", key, buffer, sizeof buffer, "<none>");
        return buffer;
    }

    // Reads the file straight from the host directory, so a wrong answer of the library cannot
    // hide what is really on disk.
    std::string DataFile(const std::string& name) const { return ReadHost(Host("MAIL/BOB/" + name)); }
};

TEST_F(ProfileData, SizesOfTheBuffer)
{
    struct Case {
        size_t fileSize;
        WORD bufferSize;
        DWORD expected;
    } const cases[] = {
        {100, 100, VLM_OK},
        {101, 100, VLM_ERR_TOO_LONG},   // one byte more: the buffer stays untouched
        {0, 0, VLM_OK},
        {1, 0, VLM_ERR_TOO_LONG},
    };
    // The rounds share one key, so from the second round on each write also replaces the file of
    // the round before, including a replacement by an empty file.
    for (const Case& c : cases) {
        std::vector<char> bytes(c.fileSize, 'd');
        ASSERT_EQ(vlm::SetUserProfileData("Bob", "Data", "Blob", bytes.data(), static_cast<WORD>(bytes.size())),
                  VLM_OK);
        // The extra byte is a guard behind the size passed to the call, and it keeps buffer[0]
        // valid when that size is 0.
        std::vector<char> buffer(c.bufferSize + 1, '#');
        DWORD got = vlm::GetUserProfileData("Bob", "Data", "Blob", buffer.data(), c.bufferSize);
        EXPECT_EQ(got, c.expected) << c.fileSize << " bytes into " << c.bufferSize << ": expected "
                                   << c.expected << ", got " << got;
        EXPECT_EQ(got >> 16, 0u) << "the high word must be 0";
        // On a refusal nothing may be filled in, so the guard check moves to the front. For 100
        // bytes into 100 it looks at buffer[100], for 101 into 100 at buffer[0].
        size_t filled = c.expected == VLM_OK ? c.fileSize : 0;
        EXPECT_EQ(std::string(buffer.data(), filled), std::string(filled, 'd'));
        EXPECT_EQ(buffer[filled], '#') << "bytes written beyond the data";
    }
}

TEST_F(ProfileData, RefusedAndMissing)
{
    char buffer[8];
    // The stated size is far larger than the 8 bytes really there, so the refusal has to come
    // before the buffer is used. The same holds for the write below.
    EXPECT_EQ(vlm::GetUserProfileData("Bob", "Data", "Blob", buffer, 65535), VLM_ERR_CANNOT);
    EXPECT_EQ(vlm::SetUserProfileData("Bob", "Data", "Blob", buffer, 65535), VLM_ERR_CANNOT);
    // No key exists yet, and the refused write above must not have made one. A missing name gives
    // VLM_ERR_BUFFER, while an unknown user gives VLM_ERR_PERMISSION.
    EXPECT_EQ(vlm::GetUserProfileData("Bob", "Data", "Blob", buffer, sizeof buffer), VLM_ERR_BUFFER);
    EXPECT_EQ(vlm::GetUserProfileData("Nobody", "Data", "Blob", buffer, sizeof buffer), VLM_ERR_PERMISSION);
    EXPECT_EQ(vlm::SetUserProfileData("Nobody", "Data", "Blob", buffer, sizeof buffer), VLM_ERR_PERMISSION);
}

TEST_F(ProfileData, TwoWritesWithinOneSecond)
{
    ASSERT_EQ(vlm::SetUserProfileData("Bob", "Data", "Blob", "first", 5), VLM_OK);
    ASSERT_EQ(KeyValue("Blob"), kFirstData);
    ASSERT_EQ(vlm::SetUserProfileData("Bob", "Data", "Blob", "second", 6), VLM_OK);
    EXPECT_EQ(KeyValue("Blob"), kNextData) << "the clock stood still: the next second's name";
    EXPECT_FALSE(HostExists(std::string("MAIL/BOB/") + kFirstData)) << "the old file goes";
    EXPECT_EQ(DataFile(kNextData), "second");
    // The second write deleted 2E501440.DAT, so with the clock still at that second the search for
    // a name ends at once, and the two names alternate.
    ASSERT_EQ(vlm::SetUserProfileData("Bob", "Data", "Blob", "third", 5), VLM_OK);
    EXPECT_EQ(KeyValue("Blob"), kFirstData) << "the first name is free again";
    // The read stores the bytes alone, without a terminator. The zeroed buffer supplies it for the
    // string comparison.
    char buffer[16] = {};
    EXPECT_EQ(vlm::GetUserProfileData("Bob", "Data", "Blob", buffer, sizeof buffer), VLM_OK);
    EXPECT_STREQ(buffer, "third");
}

TEST_F(ProfileData, PathReservedThenRepeated)
{
    char path[300];
    ASSERT_EQ(vlm::GetUserProfileDataPath("Bob", "Data", "File", path, sizeof path), VLM_OK);
    EXPECT_EQ(std::string(path), std::string("C:\\MAIL\\BOB\\") + kFirstData);
    EXPECT_EQ(KeyValue("File"), kFirstData);
    EXPECT_FALSE(HostExists(std::string("MAIL/BOB/") + kFirstData)) << "the caller makes the file";
    // 500 seconds later a fresh name would be 2E501634.DAT. The same path as before shows that the
    // key's name is reused although its file was never made.
    setenv("VLM_FAKE_TIME", "777000500", 1);
    char again[300];
    ASSERT_EQ(vlm::GetUserProfileDataPath("Bob", "Data", "File", again, sizeof again), VLM_OK);
    EXPECT_STREQ(again, path);
    // Occupies the name of the current second, so a key without a name has to move on to
    // 2E501635.DAT.
    WriteHostFile(std::string("MAIL/BOB/") + "2E501634.DAT", "taken");
    ASSERT_EQ(vlm::GetUserProfileDataPath("Bob", "Data", "Other", again, sizeof again), VLM_OK);
    EXPECT_STREQ(again, "C:\\MAIL\\BOB\\2E501635.DAT") << "a name in use is passed over";
}

TEST_F(ProfileData, PathRefusals)
{
    char path[300];
    // The full path has 24 characters. A size of 24 leaves no room for the terminator and is
    // refused, and 25 is the smallest that succeeds.
    const size_t full = std::strlen("C:\\MAIL\\BOB\\2E501440.DAT");
    EXPECT_EQ(vlm::GetUserProfileDataPath("Bob", "Data", "File", path, 1), VLM_ERR_TOO_LONG);
    EXPECT_EQ(vlm::GetUserProfileDataPath("Bob", "Data", "File", path, static_cast<WORD>(full)),
              VLM_ERR_TOO_LONG);
    EXPECT_EQ(KeyValue("File"), "<none>") << "nothing is reserved when the path does not fit";
    EXPECT_EQ(vlm::GetUserProfileDataPath("Nobody", "Data", "File", path, sizeof path), VLM_ERR_PASSWORD);
    EXPECT_EQ(vlm::GetUserProfileDataPath("bad name", "Data", "File", path, sizeof path), VLM_ERR_PASSWORD);
    EXPECT_EQ(vlm::GetUserProfileDataPath("Bob", "Data", "File", path, static_cast<WORD>(full + 1)), VLM_OK);
}

// Data keys that hold no plain file name count as no name: nothing outside the
// mailbox directory is read, replaced or deleted.
TEST_F(ProfileData, TraversalValuesRefused)
{
    WriteHostFile("MAIL/VICTIM.DAT", "victim");
    // The values leave the directory in different ways: a parent step with either slash, a full
    // path, a drive without a backslash, and the bare directory entries.
    const char* values[] = {"..\\VICTIM.DAT", "C:\\MAIL\\VICTIM.DAT", "C:VICTIM.DAT", "../VICTIM.DAT", "..", "."};
    for (const char* value : values) {
        ASSERT_EQ(vlm::SetUserProfileString("Bob", "Data", "Blob", value), VLM_OK);
        char buffer[32];
        EXPECT_EQ(vlm::GetUserProfileData("Bob", "Data", "Blob", buffer, sizeof buffer), VLM_ERR_BUFFER) << value;
        char path[300];
        // This call puts a fresh name in place of the bad value, which is why the value is set
        // again before the write below.
        ASSERT_EQ(vlm::GetUserProfileDataPath("Bob", "Data", "Blob", path, sizeof path), VLM_OK) << value;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // path begins with the mailbox directory.
        EXPECT_EQ(std::string(path).rfind("C:\\MAIL\\BOB\\", 0), 0u) << value << " gave " << path;
        ASSERT_EQ(vlm::SetUserProfileString("Bob", "Data", "Blob", value), VLM_OK);
        EXPECT_EQ(vlm::SetUserProfileData("Bob", "Data", "Blob", "new", 3), VLM_OK) << value;
        EXPECT_EQ(ReadHost(Host("MAIL/VICTIM.DAT")), "victim") << value;
        vlm::GetUserProfileData("Bob", "Data", "Blob", buffer, sizeof buffer);
    }
}

// A null section or key names no data file. Read through the platform, it would list
// the section's keys (or the file's sections) instead, and the list would be taken for a
// file name; a write with a null key would remove the whole section.
TEST_F(ProfileData, NullSectionOrKeyNamesNoFile)
{
    ASSERT_EQ(vlm::SetUserProfileData("Bob", "Data", "Blob", "old", 3), VLM_OK);
    // The two decoys make a wrong lookup visible. A null key would list "Blob" and a null section
    // would list "Data", and both would then name existing files.
    WriteHostFile("MAIL/BOB/Blob", "a file named like the key");
    WriteHostFile("MAIL/BOB/Data", "a file named like the section");
    struct Case {
        const char* why;
        const char* section;
        const char* key;
    } const cases[] = {
        {"null key", "Data", nullptr},
        {"null section", nullptr, "Blob"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        DWORD got = vlm::GetUserProfileData("Bob", c.section, c.key, buffer, sizeof buffer);
        EXPECT_EQ(got, VLM_ERR_BUFFER) << c.why << ": expected 4 (no file named), got " << got;
        EXPECT_EQ(buffer[0], '#') << c.why << ": a file was read";
        got = vlm::SetUserProfileData("Bob", c.section, c.key, "new", 3);
        EXPECT_EQ(got, VLM_ERR_PERMISSION) << c.why << ": expected 3, got " << got;
        // Starts empty because the failure message prints it even when the call leaves it alone.
        char path[300] = "";
        got = vlm::GetUserProfileDataPath("Bob", c.section, c.key, path, sizeof path);
        EXPECT_EQ(got, VLM_ERR_DENIED) << c.why << ": expected 6 (nothing reserved), got " << got
                                       << " with " << path;
        EXPECT_EQ(KeyValue("Blob"), kFirstData) << c.why << ": the section lost its key";
        EXPECT_EQ(DataFile(kFirstData), "old") << c.why;
        EXPECT_EQ(DataFile("Blob"), "a file named like the key") << c.why;
        EXPECT_EQ(DataFile("Data"), "a file named like the section") << c.why;
        EXPECT_FALSE(HostExists(std::string("MAIL/BOB/") + kNextData)) << c.why << ": a data file was left";
    }
}

// Failures after the new file was written: the partial file goes, the old file and the
// key stay as they were.
TEST_F(ProfileData, FailedWriteLosesNothing)
{
    ASSERT_EQ(vlm::SetUserProfileData("Bob", "Data", "Blob", "old", 3), VLM_OK);
    // Compared at the end of the test, to prove that the first case locked the profile file really
    // in use.
    std::string profile = StoreKey("Bob", "Profile");
    struct Case {
        const char* why;
        const char* readOnly;   // the DOS path made read-only for the call
    } const cases[] = {
        {"the key cannot be written", "C:\\MAIL\\BOB\\2E501440.PRF"},
        {"the old file cannot be deleted", "C:\\MAIL\\BOB\\2E501440.DAT"},
    };
    for (const Case& c : cases) {
        // A locked profile stops the key from being changed, and a locked data file stops the old
        // one from being deleted. In the second case the key must still name the old file
        // afterwards.
        ASSERT_EQ(_dos_setfileattr(c.readOnly, _A_RDONLY), 0u) << c.why;
        EXPECT_EQ(vlm::SetUserProfileData("Bob", "Data", "Blob", "new!", 4), VLM_ERR_PERMISSION) << c.why;
        // Lifted before the checks and the next round, so that each round has a single cause of
        // failure.
        _dos_setfileattr(c.readOnly, _A_NORMAL);
        EXPECT_EQ(KeyValue("Blob"), kFirstData) << c.why;
        EXPECT_EQ(DataFile(kFirstData), "old") << c.why;
        EXPECT_FALSE(HostExists(std::string("MAIL/BOB/") + kNextData)) << c.why << ": the partial file stayed";
    }
    EXPECT_EQ(profile, "2E501440.PRF");
}

TEST_F(ProfileData, OldFileAlreadyGone)
{
    ASSERT_EQ(vlm::SetUserProfileData("Bob", "Data", "Blob", "old", 3), VLM_OK);
    // The key now names a file that does not exist, so the write has nothing to delete and must
    // not count that as a failure.
    std::filesystem::remove(Host(std::string("MAIL/BOB/") + kFirstData));
    EXPECT_EQ(vlm::SetUserProfileData("Bob", "Data", "Blob", "new", 3), VLM_OK)
        << "a lost old file does not block the key for good";
    // The name is taken from the key because removing the file also freed its name, and the test
    // does not depend on which one is picked.
    EXPECT_EQ(DataFile(KeyValue("Blob")), "new");
}

}
