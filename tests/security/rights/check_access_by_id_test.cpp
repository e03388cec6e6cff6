// CheckAccessById: the temporary session, and the cache of granted requests (hits,
// misses, the flush on every change, the order in which entries are replaced).
#include <cstring>
#include <string>

#include "security/admin/admin.h"
#include "security/store/store_fixture.h"
#include "security/rights/rights.h"
#include "security/userinfo/userinfo.h"

namespace {

using vlmtest::StoreFixture;

// Checks access requests made with a user id and group id instead of a session. A request is
// answered from a cache of earlier grants or by a full check through a temporary session. Most
// tests tell the two apart in the same way: they obtain a grant, take the right out of the store
// by hand, which leaves the cache alone, and ask again. VLM_OK then means the cache answered, and
// VLM_ERR_DENIED means the store was consulted.
constexpr DWORD kUid = 500;
constexpr DWORD kGid = 100;
// Matches whatever group the user has, but a cached grant for a certain group does not answer for
// it.
constexpr DWORD kAnyGroup = 0xFFFFFFFF;

class CheckById : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The ids are stored in hex: 0x1F4 is kUid, 500, and 0x64 is kGid, 100.
        MakeUser("JSmith", "C:\\MAIL\\JSMITH\\", "0x1F4", "0x64");
        SetStoreKey("JSmith", "C:\\DATA", "R");
    }

    // Takes the grant away behind the library's back: a change by hand does not flush.
    void RevokeByHand(const char* path) { SetStoreKey("JSmith", path, ""); }

    // Walks the session table from its start, given by a null argument, until null marks the end.
    static int SessionCount()
    {
        int count = 0;
        for (vlm::SessionEntry* e = vlm::NextSession(nullptr); e != nullptr; e = vlm::NextSession(e))
            ++count;
        return count;
    }
};

TEST_F(CheckById, ChecksThroughATemporarySession)
{
    EXPECT_EQ(vlm::CheckAccessById(kUid, kGid, VLM_RIGHT_R, "C:\\DATA\\F"), VLM_OK);
    // VLM_ERR_DENIED instead of VLM_ERR_USER shows that the user was found without a group and
    // that only the right is missing.
    EXPECT_EQ(vlm::CheckAccessById(kUid, kAnyGroup, VLM_RIGHT_C, "C:\\DATA\\F"), VLM_ERR_DENIED);
    EXPECT_EQ(vlm::CheckAccessById(501, kAnyGroup, VLM_RIGHT_R, "C:\\DATA"), VLM_ERR_USER);
    EXPECT_EQ(vlm::CheckAccessById(kUid, 7, VLM_RIGHT_R, "C:\\DATA"), VLM_ERR_USER);
    // 3 + 258 = 261 characters, one more than the longest path that is accepted.
    std::string tooLong = "C:\\" + std::string(258, 'A');
    EXPECT_EQ(vlm::CheckAccessById(kUid, kGid, VLM_RIGHT_R, tooLong.c_str()), VLM_ERR_TOO_LONG);
    EXPECT_EQ(SessionCount(), 0) << "the temporary sessions were left in the table";
}

TEST_F(CheckById, StoredFormIsNotKeptInTheLibrary)
{
    const std::string stored(64, 'K');
    SetStoreKey("JSmith", "Password", stored.c_str());
    EXPECT_EQ(vlm::CheckAccessById(kUid, kGid, VLM_RIGHT_R, "C:\\DATA"), VLM_OK);
    const auto* bytes = reinterpret_cast<const char*>(&vlm::State());
    // Copies the raw bytes with their length, because the record contains zero bytes that would
    // end a plain string. Searching for 16 of the 64 characters also finds a partial copy.
    const std::string shared(bytes, sizeof(vlm::LibraryState));
    EXPECT_EQ(shared.find(stored.substr(0, 16)), std::string::npos) << "the shared record holds the stored form";
}

TEST_F(CheckById, FullSessionTable)
{
    // With each slot taken there is none for the temporary session, and no earlier grant is cached
    // that could answer without one.
    for (int i = 0; i < vlm::kSessionSlots; ++i)
        ASSERT_NE(vlm::AddSession("Filler", 1, 0), 0u);
    EXPECT_EQ(vlm::CheckAccessById(kUid, kGid, VLM_RIGHT_R, "C:\\DATA"), VLM_ERR_TABLE_FULL);
}

TEST_F(CheckById, CacheHitAndMisses)
{
    ASSERT_EQ(vlm::CheckAccessById(kUid, kGid, VLM_RIGHT_R, "C:\\DATA\\F"), VLM_OK);
    // From here on the store grants nothing, so the cases below show which requests the cached
    // entry covers.
    RevokeByHand("C:\\DATA");
    struct Case {
        DWORD gid;
        WORD rights;
        const char* path;
        WORD expected;
        const char* why;
    } const cases[] = {
        {kGid, VLM_RIGHT_R, "C:\\DATA\\F", VLM_OK, "same request: from the cache"},
        {kGid, VLM_RIGHT_R, "c:\\data\\f", VLM_OK, "paths compare without regard to case"},
        {kAnyGroup, VLM_RIGHT_R, "C:\\DATA\\F", VLM_ERR_DENIED, "other group: full check"},
        {kGid, VLM_RIGHT_R | VLM_RIGHT_C, "C:\\DATA\\F", VLM_ERR_DENIED, "other mask: full check"},
        {kGid, VLM_RIGHT_R, "C:\\DATA\\G", VLM_ERR_DENIED, "other path: full check"},
    };
    for (const Case& c : cases) {
        WORD got = vlm::CheckAccessById(kUid, c.gid, c.rights, c.path);
        EXPECT_EQ(got, c.expected) << c.why << ": expected " << c.expected << ", got " << got;
    }
}

// Every change of rights, users or the mailbox root empties the cache.
TEST_F(CheckById, EveryChangeFlushes)
{
    struct Change {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*apply)(StoreFixture&);
    };
    const Change changes[] = {
        {"SetAccessRights", [](StoreFixture&) {
             DWORD s = vlm::AddSession("JSmith", 1, 0);
             // Grants a right on an unrelated path, so the revoked C:\\DATA stays revoked and only
             // the flush can change the answer.
             vlm::SetAccessRights(s, "JSmith", 0, VLM_RIGHT_R, "C:\\ELSEWHERE");
             vlm::RemoveSession(s);
         }},
        {"SetUserInfo change", [](StoreFixture&) {
             VLM_USERINFO info{};
             vlm::GetUserInfo("JSmith", &info, sizeof info);
             // The comment has to differ from the stored one to make this a real change.
             std::snprintf(info.Comment, sizeof info.Comment, "changed");
             vlm::SetUserInfo(0, "JSmith", &info, sizeof info);
         }},
        {"SetUserInfo delete of another user", [](StoreFixture&) {
             // A null record deletes the user. No account of this name was made, and the cache
             // must be emptied all the same.
             vlm::SetUserInfo(0, "Nobody", nullptr, 0);
         }},
        {"SetMailboxRoot refused", [](StoreFixture&) {
             char root[] = "C:\\MAIL\\";
             vlm::SetMailboxRoot(0, root, "", 7);
         }},
    };
    for (const Change& change : changes) {
        // Puts the right back that the previous round revoked, so that each round starts with a
        // fresh grant to cache.
        SetStoreKey("JSmith", "C:\\DATA", "R");
        ASSERT_EQ(vlm::CheckAccessById(kUid, kGid, VLM_RIGHT_R, "C:\\DATA"), VLM_OK) << change.what;
        RevokeByHand("C:\\DATA");
        ASSERT_EQ(vlm::CheckAccessById(kUid, kGid, VLM_RIGHT_R, "C:\\DATA"), VLM_OK)
            << change.what << ": the grant should still be cached";
        change.apply(*this);
        EXPECT_EQ(vlm::CheckAccessById(kUid, kGid, VLM_RIGHT_R, "C:\\DATA"), VLM_ERR_DENIED)
            << "after " << change.what << " the cached grant still answered";
    }
}

// Ten distinct grants: the ninth replaces the first cached entry, the tenth the second.
TEST_F(CheckById, ReplacementOrder)
{
    std::string paths[10];
    for (int i = 0; i < 10; ++i) {
        paths[i] = "C:\\P" + std::to_string(i + 1);
        SetStoreKey("JSmith", paths[i].c_str(), "R");
    }
    // The first eight grants fill the cache. C:\\P9 then takes the place of C:\\P1, and C:\\P10
    // that of C:\\P2.
    for (const std::string& path : paths)
        ASSERT_EQ(vlm::CheckAccessById(kUid, kGid, VLM_RIGHT_R, path.c_str()), VLM_OK) << path;
    for (const std::string& path : paths)
        RevokeByHand(path.c_str());
    // Asking again does not disturb the entries still to be tested: the two replaced paths are
    // denied, and denials are not cached.
    for (int i = 0; i < 10; ++i) {
        WORD expected = (i == 0 || i == 1) ? VLM_ERR_DENIED : VLM_OK;
        WORD got = vlm::CheckAccessById(kUid, kGid, VLM_RIGHT_R, paths[i].c_str());
        EXPECT_EQ(got, expected) << paths[i] << (expected == VLM_OK ? " should be cached" : " should be replaced")
                                 << ": expected " << expected << ", got " << got;
    }
}

TEST_F(CheckById, DeniedRequestsAreNotCached)
{
    RevokeByHand("C:\\DATA");
    ASSERT_EQ(vlm::CheckAccessById(kUid, kGid, VLM_RIGHT_R, "C:\\DATA"), VLM_ERR_DENIED);
    // Set by hand, so nothing is flushed. A remembered denial would still answer the next request.
    SetStoreKey("JSmith", "C:\\DATA", "R");
    EXPECT_EQ(vlm::CheckAccessById(kUid, kGid, VLM_RIGHT_R, "C:\\DATA"), VLM_OK);
}

// A path with no room in a cache entry is not cached: cut, it would answer for the
// shorter path that is its beginning.
TEST_F(CheckById, LongestPathIsNotCachedCut)
{
    // A right on the drive covers paths of different lengths below it, so both requests depend on
    // this one key.
    SetStoreKey("JSmith", "C:", "R");
    std::string longest = "C:\\" + std::string(257, 'A');   // 260 characters
    // Exactly what would be left of the long path if an entry kept only 259 characters. With such
    // an entry, the last request would be granted from the cache.
    std::string cut = longest.substr(0, 259);
    ASSERT_EQ(vlm::CheckAccessById(kUid, kGid, VLM_RIGHT_R, longest.c_str()), VLM_OK);
    RevokeByHand("C:");
    EXPECT_EQ(vlm::CheckAccessById(kUid, kGid, VLM_RIGHT_R, cut.c_str()), VLM_ERR_DENIED);
}

}
