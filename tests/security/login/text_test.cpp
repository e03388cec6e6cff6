// The library's string table as LoadText gives it, its dialog templates, and CenterDialog.
#include "security/login/login.h"
#include "security/login/login_fixture.h"
#include "support/resource_dump.h"

namespace vlmtest {
namespace {

class TextTest : public LoginFixture {};

struct TextRow {
    UINT number;
    const char* text;
};

// The entries themselves are in the golden dump below; these are the ones that do not exist.
TEST_F(TextTest, MissingEntriesFallBackToTheEntryThatSaysSo)
{
    const TextRow rows[] = {
        {100, "Unable to Load String Resource"},
        // Entries that do not exist fall back to 100.
        {0, "Unable to Load String Resource"},
        {11, "Unable to Load String Resource"},
        {19, "Unable to Load String Resource"},
    };
    vlm::LibraryLock lock;
    for (const TextRow& row : rows)
        EXPECT_STREQ(vlm::LoadText(row.number), row.text) << "entry " << row.number;
}

TEST_F(TextTest, EachCallOverwritesTheProcesssOneBuffer)
{
    vlm::LibraryLock lock;
    LPSTR first = vlm::LoadText(15);
    LPSTR second = vlm::LoadText(18);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "Invalid Login");
}

TEST_F(TextTest, WithoutAnyStringTheTextIsEmpty)
{
    vlm::LibraryLock lock;
    vlm::LibraryStart(EmptyInstance());
    EXPECT_STREQ(vlm::LoadText(15), "");
}

const plat::DialogTemplate* FindTemplate(const char* name)
{
    const plat::ModuleResources& resources = vlm::LibraryResources();
    for (int i = 0; i < resources.dialogCount; ++i)
        if (resources.dialogs[i].name != nullptr && std::strcmp(resources.dialogs[i].name, name) == 0)
            return &resources.dialogs[i];
    return nullptr;
}

// The string table as LoadText gives it and the two templates, against the golden dump in
// tests/data/resources/vlmdef.txt: every text, place, size and style.
TEST_F(TextTest, StringsAndDialogsAreThoseOfTheGoldenDump)
{
    vlm::LibraryLock lock;
    const std::string dump = testing_support::DumpResources(
        vlm::LibraryResources(), [](UINT number) { return std::string(vlm::LoadText(number)); });
    testing_support::ExpectGolden("vlmdef.txt", dump);
    // What the procedures rely on.
    EXPECT_EQ(FindTemplate("LOGIN_DLG")->items[1].style & ES_PASSWORD, 0u) << "the mask is set by the procedure";
    for (int i : {3, 5})
        EXPECT_EQ(FindTemplate("CHPASS_DLG")->items[i].style & ES_AUTOHSCROLL, 0u) << "the repetitions do not scroll";
}

struct CentreRow {
    const char* comment;
    int width, height;   // of the moved window
    int yOffset;
};

// The moved window's centre lands on the parent's client centre (halves toward zero),
// yOffset pixels lower, and its size is kept.
TEST_F(TextTest, CenterDialogOverTheParentsClientArea)
{
    const CentreRow rows[] = {
        {"even sizes", 200, 100, 0},
        {"odd sizes round toward zero", 201, 101, 0},
        {"shifted down", 200, 100, 7},
        {"shifted up", 120, 40, -5},
    };
    const HWND parent = MakeWindow(31, 17, 401, 301);
    RECT client{};
    GetClientRect(parent, &client);
    POINT centre{(client.right - client.left) / 2, (client.bottom - client.top) / 2};
    ClientToScreen(parent, &centre);

    for (const CentreRow& row : rows) {
        SCOPED_TRACE(row.comment);
        const HWND popup = CreateWindow("VlmLoginTest", "popup", WS_POPUP, 0, 0, row.width,
                                        row.height, parent, 0, LibraryInstance(), nullptr);
        ASSERT_NE(popup, 0);
        windows_.push_back(popup);
        ASSERT_EQ(GetParent(popup), parent);
        {
            vlm::LibraryLock lock;
            vlm::CenterDialog(popup, row.yOffset);
        }
        RECT frame{};
        GetWindowRect(popup, &frame);
        EXPECT_EQ(frame.left, centre.x - row.width / 2);
        EXPECT_EQ(frame.top, centre.y - row.height / 2 + row.yOffset);
        EXPECT_EQ(frame.right - frame.left, row.width);
        EXPECT_EQ(frame.bottom - frame.top, row.height);
    }
}

}
}
