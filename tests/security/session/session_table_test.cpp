// The session table: handles, slots, order, and the searches over it.
#include <string>
#include <thread>
#include <vector>

#include "security/session/session.h"
#include "security/store/store_fixture.h"

namespace {

using vlmtest::StoreFixture;
using SessionTableTest = StoreFixture;

// Handles of the table, oldest first.
std::vector<DWORD> Handles()
{
    std::vector<DWORD> handles;
    // A null argument starts at the oldest entry and a null result ends the walk. It follows the
    // links of the table, not the slot numbers, so a session put into a freed slot still comes
    // last.
    for (vlm::SessionEntry* entry = vlm::NextSession(nullptr); entry != nullptr; entry = vlm::NextSession(entry))
        handles.push_back(entry->handle);
    return handles;
}

TEST_F(SessionTableTest, HandlesCountUpFromOneAndAreNotGivenOutAgain)
{
    EXPECT_EQ(vlm::AddSession("a", 1, 0), 1u);
    EXPECT_EQ(vlm::AddSession("b", 1, 0), 2u);
    EXPECT_EQ(vlm::RemoveSession(2), 0);
    EXPECT_EQ(vlm::AddSession("c", 1, 0), 3u);
    EXPECT_EQ(Handles(), (std::vector<DWORD>{1, 3}));
    EXPECT_EQ(vlm::RemoveSession(2), -1) << "expected -1 for a handle already ended";
}

TEST_F(SessionTableTest, CounterWrapsPastZero)
{
    // Setting the counter to its top value reaches the wrap without adding that many sessions.
    // 0xFFFFFFFF is still given out, then 0 is skipped because AddSession returns it for a
    // refusal, and counting goes on at 1.
    vlm::State().sessions.nextHandle = 0xFFFFFFFF;
    EXPECT_EQ(vlm::AddSession("a", 1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(vlm::AddSession("b", 1, 0), 1u);
    EXPECT_EQ(vlm::AddSession("c", 1, 0), 2u);
}

TEST_F(SessionTableTest, AfterTheWrapAHandleStillInUseIsPassedOver)
{
    // "old" holds handle 1 throughout. After the wrap the counter passes 0 and comes to 1, finds
    // it taken and moves on to 2; otherwise one handle would name two sessions.
    EXPECT_EQ(vlm::AddSession("old", 1, 0), 1u);
    vlm::State().sessions.nextHandle = 0xFFFFFFFF;
    EXPECT_EQ(vlm::AddSession("a", 1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(vlm::AddSession("b", 1, 0), 2u) << "expected handle 1 passed over while its session lasts";
}

TEST_F(SessionTableTest, OneHundredTwentyNinthSessionIsRefused)
{
    for (int count = 0; count < vlm::kSessionSlots; ++count)
        ASSERT_NE(vlm::AddSession("user", 1, 0), 0u) << "session " << count + 1;
    std::vector<DWORD> before = Handles();
    EXPECT_EQ(vlm::AddSession("user", 1, 0), 0u);
    EXPECT_EQ(Handles(), before) << "expected the table unchanged";
    // In a table filled from empty, handle n lies in slot n - 1, so ending handle 5 frees slot 4.
    EXPECT_EQ(vlm::Logout(5), VLM_OK);
    DWORD handle = vlm::AddSession("user", 1, 0);
    EXPECT_EQ(handle, 129u) << "expected the refused session to use up no handle";
    // The freed slot is taken, and the entry goes to the end of the table.
    EXPECT_EQ(vlm::FindSession(handle) - vlm::State().sessions.slots, 4);
    EXPECT_EQ(Handles().back(), handle);
}

TEST_F(SessionTableTest, RemovalKeepsTheOrderOfTheOthers)
{
    for (int count = 0; count < 5; ++count)
        vlm::AddSession("user", 1, 0);
    struct Case {
        DWORD removed;
        std::vector<DWORD> left;
    };
    // The cases run in order on one table, so each list is what the removals so far have left.
    // Moving a row changes the lists after it.
    const Case cases[] = {
        {3, {1, 2, 4, 5}},   // in the middle
        {5, {1, 2, 4}},      // the last: its predecessor becomes the last
        {1, {2, 4}},         // the first
        {2, {4}},
        {4, {}},   // the only one: the table is empty
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vlm::RemoveSession(c.removed), 0);
        EXPECT_EQ(Handles(), c.left) << "after removing " << c.removed;
    }
    EXPECT_EQ(vlm::State().sessions.last, vlm::kNoSlot);
    // An empty table does not reset the counter: handles 1 to 5 were used, so the next is 6.
    EXPECT_EQ(vlm::AddSession("again", 1, 0), 6u);
}

TEST_F(SessionTableTest, EntryHoldsWhatWasGiven)
{
    setenv("VLM_FAKE_TIME", "1000000000", 1);
    DWORD handle = vlm::AddSession("JSmith", 6, 0x1234);
    // The fixed time is taken away before the checks, since a failed ASSERT returns from the test
    // and would leave it set for later tests.
    unsetenv("VLM_FAKE_TIME");
    const vlm::SessionEntry* entry = vlm::FindSession(handle);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->userName, "JSmith");
    EXPECT_EQ(entry->appKind, 6);
    EXPECT_EQ(entry->window, 0x1234);
    EXPECT_EQ(entry->loginTime, 1000000000u);
    EXPECT_EQ(vlm::FindSession(0), nullptr);
    EXPECT_EQ(vlm::FindSession(handle + 1), nullptr);
}

TEST_F(SessionTableTest, LongNameIsCutToThirtyThreeCharacters)
{
    std::string name(40, 'n');
    DWORD handle = vlm::AddSession(name.c_str(), 1, 0);
    EXPECT_EQ(std::string(vlm::FindSession(handle)->userName), std::string(33, 'n'));
}

TEST_F(SessionTableTest, SearchesByUserAndForThePrimarySession)
{
    vlm::AddSession("guest", 1, 0);
    vlm::AddSession("JSmith", 2, 0);
    vlm::AddSession("other", 6, 0);
    vlm::AddSession("jsmith", 3, 0);
    std::vector<DWORD> ofUser;
    for (vlm::SessionEntry* entry = vlm::NextSessionOfUser("JSMITH", nullptr); entry != nullptr;
         entry = vlm::NextSessionOfUser("JSMITH", entry))
        ofUser.push_back(entry->handle);
    EXPECT_EQ(ofUser, (std::vector<DWORD>{2, 4}));
    ASSERT_NE(vlm::FirstPrimarySession(), nullptr);
    // "other" with handle 3 is older than "jsmith" with handle 4. The search goes by age, whoever
    // the user is, so ending 3 makes 4 the first.
    EXPECT_EQ(vlm::FirstPrimarySession()->handle, 3u);
    vlm::Logout(3);
    EXPECT_EQ(vlm::FirstPrimarySession()->handle, 4u);
}

TEST(AppKindTest, Classes)
{
    for (WORD kind = 0; kind < 20; ++kind) {
        bool primary = kind == 3 || kind == 6 || kind == 11;
        bool kept = kind == 2 || kind == 7 || kind == 8 || kind == 13 || kind == 14 || kind == 15;
        EXPECT_EQ(vlm::IsPrimaryKind(kind), primary) << "kind " << kind;
        EXPECT_EQ(vlm::IsKeptKind(kind), kept) << "kind " << kind;
    }
    EXPECT_FALSE(vlm::IsPrimaryKind(0xFFFF));
    EXPECT_FALSE(vlm::IsKeptKind(0xFFFF));
}

// Several threads adding and ending sessions through the lock leave a consistent table.
TEST_F(SessionTableTest, ThreadsThroughTheLockKeepTheTableWhole)
{
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([] {
            for (int round = 0; round < 500; ++round) {
                DWORD handle;
                {
                    // The lock is given up between adding and ending, so the threads' sessions can
                    // overlap and up to four are in the table at once.
                    vlm::LibraryLock lock;
                    handle = vlm::AddSession("worker", 1, 0);
                }
                vlm::LibraryLock lock;
                EXPECT_EQ(vlm::Logout(handle), VLM_OK);
            }
        });
    }
    {
        // The workers need the lock this thread holds; without giving it up here, join would wait
        // for ever.
        vlm::LibraryUnlock unlock;   // the fixture holds the lock
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_TRUE(Handles().empty());
    // Four threads of 500 rounds used handles 1 to 2000. A lower number here would mean that two
    // threads had counted from the same value.
    EXPECT_EQ(vlm::AddSession("after", 1, 0), 2001u);
}

}
