// EnumUsers: every section once, in file order, also when the callback changes the store,
// and also for sections of the same name, without a name, or with a long name.
#include <functional>
#include <string>
#include <vector>

#include "security/store/store_fixture.h"
#include "security/userinfo/userinfo.h"

namespace {

using vlmtest::StoreFixture;

// What a callback does with each name; the recorder keeps the names in order. The 32-bit
// data value carries the recorder's index in a table.
struct Recorder {
    std::vector<std::string> names;
    // An empty function means "go on": RecordByIndex then returns 1 for every name.
    std::function<WORD(const std::string&)> onName;
};

// The entries point to recorders on the stack of Enumerate, so an entry is good only while its
// Enumerate call is running. Slots are appended and not reused within a test, which keeps the
// indices of nested enumerations apart.
std::vector<Recorder*>& Recorders()
{
    static std::vector<Recorder*> table;
    return table;
}

WORD RecordByIndex(const char* name, DWORD data)
{
    // The pointer is copied out of the table before onName runs. A nested Enumerate may grow the
    // table and move its slots, but the recorder itself stays where it is.
    Recorder* recorder = Recorders().at(data);
    // Recorded before onName decides, so a name for which the callback returns 0 is in the list
    // too.
    recorder->names.emplace_back(name);
    return recorder->onName ? recorder->onName(name) : 1;
}

class EnumUsersTest : public StoreFixture {
protected:
    // The table is static and outlives the test object, so it is emptied here and the next test
    // starts again at index 0.
    void TearDown() override
    {
        Recorders().clear();
        StoreFixture::TearDown();
    }

    std::pair<WORD, std::vector<std::string>> Enumerate(std::function<WORD(const std::string&)> onName = {})
    {
        Recorder recorder{{}, std::move(onName)};
        Recorders().push_back(&recorder);
        WORD code = vlm::EnumUsers(RecordByIndex, static_cast<DWORD>(Recorders().size() - 1));
        return {code, recorder.names};
    }

    using Names = std::vector<std::string>;
};

TEST_F(EnumUsersTest, ReportsEverySectionInFileOrder)
{
    struct Case {
        const char* what;
        std::string store;
        Names expected;
    };
    const Case cases[] = {
        {"users", "[SYSADMIN]\r\nMailBox=A\r\n[JSmith]\r\nMailBox=B\r\n[Guest]\r\n", {"SYSADMIN", "JSmith", "Guest"}},
        {"no sections: only a comment and blank lines", "; only a comment\r\n\r\n", {}},
        {"one section", "[Only]\r\n", {"Only"}},
        {"names taken unchanged", "  [ Spaced ]\r\n[x]tail\r\n", {" Spaced ", "x"}},
        {"same name twice", "[A]\r\n[B]\r\n[A]\r\n[C]\r\n", {"A", "B", "A", "C"}},
        {"same name in a row", "[A]\r\n[A]\r\n[A]\r\n", {"A", "A", "A"}},
        {"empty names", "[]\r\n[B]\r\n[]\r\n", {"", "B", ""}},
        {"a long name is reported whole", "[" + std::string(40, 'L') + "]\r\n[B]\r\n", {std::string(40, 'L'), "B"}},
        // Lines are read whole, as the keyed reads read them: a long value cannot plant a
        // header that only the scans would see.
        {"no header in the middle of a long line",
         "key=" + std::string(251, 'v') + "[Piece]\r\n[B]\r\n",
         {"B"}},
        {"a name longer than a scan's buffer is reported cut",
         "[" + std::string(300, 'L') + "]\r\n",
         {std::string(255, 'L')}},
    };
    for (const Case& c : cases) {
        WriteStore(c.store);
        auto [code, names] = Enumerate();
        EXPECT_EQ(code, VLM_OK) << c.what;
        EXPECT_EQ(names, c.expected) << c.what;
    }
}

TEST_F(EnumUsersTest, CallbackThatReturnsZeroEndsTheEnumeration)
{
    WriteStore("[SYSADMIN]\r\n[JSmith]\r\n[Guest]\r\n");
    // Stopping early is no error: the code stays VLM_OK, and Guest is missing from the names.
    auto [code, names] = Enumerate([](const std::string& name) { return WORD(name == "JSmith" ? 0 : 1); });
    EXPECT_EQ(code, VLM_OK);
    EXPECT_EQ(names, (Names{"SYSADMIN", "JSmith"}));
}

TEST_F(EnumUsersTest, WithoutAStoreNothingCanBeOpenedAndNoCallIsMade)
{
    auto [code, names] = Enumerate();   // the root is there, the file is not
    EXPECT_EQ(code, VLM_ERR_WRITE);
    EXPECT_TRUE(names.empty());
    StartWithRoot(nullptr);
    EXPECT_EQ(Enumerate().first, VLM_ERR_WRITE);
}

TEST_F(EnumUsersTest, CallbackMayDeleteTheSectionItWasGiven)
{
    WriteStore("[A]\r\nMailBox=a\r\n[B]\r\nMailBox=b\r\n[C]\r\nMailBox=c\r\n");
    auto [code, names] = Enumerate([](const std::string& name) {
        // A null key removes the whole section. Going on by position would fail here: once A is
        // gone, the second section of the file is C, and B would be skipped.
        EXPECT_TRUE(vlm::WriteStoreKey(name.c_str(), nullptr, nullptr)) << "deleting " << name;
        return WORD(1);
    });
    EXPECT_EQ(code, VLM_OK);
    EXPECT_EQ(names, (Names{"A", "B", "C"}));
}

TEST_F(EnumUsersTest, SectionDeletedBeforeItsTurnIsStillReportedAndTheEnumerationEnds)
{
    // The rescan would look for B from the top, reach the end with B pending, and report it.
    WriteStore("[A]\r\n[B]\r\n[C]\r\n");
    auto [code, names] = Enumerate([](const std::string& name) {
        if (name == "A")
            vlm::WriteStoreKey("B", nullptr, nullptr);
        return WORD(1);
    });
    EXPECT_EQ(code, VLM_OK);
    // C is still in the file but is not reported, because the search for the pending B never gets
    // past it. The code does not show this.
    EXPECT_EQ(names, (Names{"A", "B"}));
}

TEST_F(EnumUsersTest, SectionAddedByTheCallbackIsReported)
{
    WriteStore("[A]\r\nMailBox=a\r\n[B]\r\nMailBox=b\r\n");
    auto [code, names] = Enumerate([](const std::string& name) {
        // The new section goes behind the last one, so its turn comes after B, though it was
        // written during the call for A.
        if (name == "A")
            vlm::WriteStoreKey("New", "MailBox", "n");
        return WORD(1);
    });
    EXPECT_EQ(code, VLM_OK);
    EXPECT_EQ(names, (Names{"A", "B", "New"}));
}

TEST_F(EnumUsersTest, StoreRemovedByTheCallbackCannotBeOpenedAgain)
{
    WriteStore("[A]\r\n[B]\r\n");
    auto [code, names] = Enumerate([this](const std::string&) {
        chmod(StoreHost().c_str(), 0644);
        std::remove(StoreHost().c_str());
        return WORD(1);
    });
    EXPECT_EQ(code, VLM_ERR_WRITE);
    EXPECT_EQ(names, (Names{"A"}));   // the calls made before stand
}

TEST_F(EnumUsersTest, CallbackMayEnumerateAgain)
{
    WriteStore("[A]\r\n[B]\r\n");
    std::vector<Names> inner;
    auto [code, names] = Enumerate([this, &inner](const std::string&) {
        // The inner call has no onName, so the nesting ends at one level. The outer enumeration
        // uses index 0 and the two inner ones 1 and 2; each must keep its own place in the store.
        inner.push_back(Enumerate().second);
        return WORD(1);
    });
    EXPECT_EQ(code, VLM_OK);
    EXPECT_EQ(names, (Names{"A", "B"}));
    EXPECT_EQ(inner, (std::vector<Names>{{"A", "B"}, {"A", "B"}}));
}

}
