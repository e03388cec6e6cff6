// Applications killed one after another while another keeps the desktop alive: the
// sessions of the killed ones never fill the table, a killed primary application does not
// keep deciding whose login an ordinary one gets, and its removal asks the windows of the
// same user's live sessions to close as its Logout would.
#include "desktop_fixture.h"

#include <chrono>

namespace vlmtest {
namespace {

constexpr int kKilled = 150;                            // applications killed at most
constexpr auto kTimeLimit = std::chrono::seconds(40);   // and at most this long

using DesktopEndedTest = DesktopFixture;

TEST_F(DesktopEndedTest, KilledApplicationsNeverFillTheTable)
{
    AppProcess& survivor = Start();
    const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
    int killed = 0;
    for (; killed < kKilled && std::chrono::steady_clock::now() < deadline; ++killed) {
        AppProcess doomed;
        ASSERT_TRUE(doomed.Start(prefix_)) << "application " << killed << " did not start";
        // Each leaves a few sessions, one of them primary now and then.
        ASSERT_EQ(doomed.Ask("fill 3 8 U1"), "fill 3 0") << "application " << killed;
        if (killed % 10 == 0) {
            ASSERT_EQ(Login(doomed, 3, "U2")[1], "0") << "application " << killed;
        }
        doomed.Kill();
        // An ordinary login of another user is neither refused for a full table nor bound
        // to the killed primary session.
        std::vector<std::string> answer = Login(survivor, 1, "U3");
        ASSERT_EQ(answer.size(), 4u) << "no answer after application " << killed;
        ASSERT_EQ(answer[1], "0") << "after " << killed + 1 << " killed applications";
        ASSERT_EQ(answer[3], "U3");
        ASSERT_EQ(survivor.Ask("logout " + answer[2]), "logout 0");
    }
    EXPECT_GE(killed, 30) << "too few applications killed in the time allowed";
    EXPECT_EQ(survivor.Ask("enum"), "enum 0") << "sessions of killed applications were left";
    EXPECT_EQ(survivor.Ask("fill 128 8 U1"), "fill 128 0") << "the table is not whole again";
}

TEST_F(DesktopEndedTest, AKilledPrimaryApplicationClosesAsLogoutWould)
{
    AppProcess& survivor = Start();
    const std::vector<std::string> own = Words(survivor.Ask("window"));
    ASSERT_EQ(own.size(), 2u);
    AppProcess doomed;
    ASSERT_TRUE(doomed.Start(prefix_));
    const std::vector<std::string> theirs = Words(doomed.Ask("window"));
    ASSERT_EQ(Login(doomed, 3, "Bob", std::stoul(theirs[1]), "abc")[1], "0");
    // The survivor's ordinary session follows the primary session's user, as it should.
    ASSERT_EQ(Login(survivor, 1, "-", std::stoul(own[1]))[3], "Bob");
    doomed.Kill();
    // Its removal, found at the next listing, asks the survivor's window of Bob's to close.
    EXPECT_EQ(Words(survivor.Ask("enum"))[1], "1");
    EXPECT_EQ(survivor.Ask("peek"), "messages 1 " + own[1] + ":" + std::to_string(kWmClose));
}

}
}
