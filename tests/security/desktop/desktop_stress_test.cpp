// Many applications logging in and out, listing sessions and checking access at once, for
// a bounded time; afterwards the shared table must be whole and no handle given twice.
#include "desktop_fixture.h"

#include <set>

#include "security/desktop/desktop.h"

namespace vlmtest {
namespace {

using DesktopStressTest = DesktopFixture;

constexpr int kProcesses = 6;
constexpr int kMilliseconds = 2000;

// Every slot is free or linked exactly once into one circular list whose links agree.
void ExpectTableConsistent(const vlm::SessionTable& table, int expectedSessions)
{
    int linked = 0;
    bool seen[vlm::kSessionSlots] = {};
    if (table.last != vlm::kNoSlot) {
        int16_t slot = table.last;
        do {
            ASSERT_GE(slot, 0);
            ASSERT_LT(slot, vlm::kSessionSlots);
            ASSERT_FALSE(seen[slot]) << "slot " << slot << " is linked twice";
            seen[slot] = true;
            ++linked;
            const vlm::SessionEntry& entry = table.slots[slot];
            ASSERT_NE(entry.next, vlm::kFreeSlot) << "a free slot " << slot << " is linked";
            EXPECT_EQ(table.slots[entry.next].prev, slot) << "links disagree at slot " << slot;
            slot = entry.next;
        } while (slot != table.last);
    }
    for (int slot = 0; slot < vlm::kSessionSlots; ++slot) {
        if (!seen[slot]) {
            EXPECT_EQ(table.slots[slot].next, vlm::kFreeSlot) << "slot " << slot << " is used but not linked";
        }
    }
    EXPECT_EQ(linked, expectedSessions);
}

TEST_F(DesktopStressTest, ManyProcessesAtOnceLeaveAConsistentTable)
{
    std::vector<AppProcess*> apps;
    AppProcess& keeper = Start();   // keeps the state while the others come and go
    ASSERT_EQ(Login(keeper, 8, "Guest")[1], "0");
    for (int i = 0; i < kProcesses; ++i)
        apps.push_back(&Start());
    for (int i = 0; i < kProcesses; ++i)
        apps[i]->Send("stress " + std::to_string(kMilliseconds) + " " + std::to_string(i + 1));
    std::set<unsigned long> handles;
    size_t given = 0;
    for (AppProcess* app : apps) {
        std::vector<std::string> answer = Words(app->ReadLine(kMilliseconds + 30000));
        ASSERT_GE(answer.size(), 2u) << "a stressed application did not answer";
        EXPECT_EQ(answer[1], "0") << "calls answered wrongly under load";
        for (size_t i = 2; i < answer.size(); ++i)
            handles.insert(std::stoul(answer[i]));
        given += answer.size() - 2;
    }
    EXPECT_EQ(handles.size(), given) << "a handle was given twice";
    EXPECT_GT(given, static_cast<size_t>(kProcesses)) << "the applications hardly ran";

    // This process joins the desktop too and reads the table as it stands.
    ASSERT_TRUE(vlm::JoinDesktopState(0));
    {
        vlm::LibraryLock lock;
        ExpectTableConsistent(vlm::State().sessions, 1);
        // CheckAccessById's temporary sessions take handles too, so only the order is known.
        EXPECT_GT(vlm::State().sessions.nextHandle, *handles.rbegin()) << "the counter went back";
    }
    vlm::LeaveDesktopState();
}

}
}
