// The library's string table as LoadText gives it, its dialog templates, and CenterDialog.
#include "security/login/login.h"
#include "security/login/login_fixture.h"

namespace vlmtest {
namespace {

class TextTest : public LoginFixture {};

struct TextRow {
    UINT number;
    const char* text;
};

TEST_F(TextTest, StringTableEntries)
{
    const TextRow rows[] = {
        {12, "Invalid Password"},
        {13, "New Passwords do not match."},
        {14, "Change of Password failed."},
        {15, "User Login"},
        {16, "&Username:"},
        {17, "&Password:"},
        {18, "Invalid Login"},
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

TEST_F(TextTest, EachCallOverwritesTheOneBuffer)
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
    vlm::State().instance = EmptyInstance();
    EXPECT_STREQ(vlm::LoadText(15), "");
}

struct ItemRow {
    int id;
    const char* className;
    const char* text;
    DWORD style;   // bits that must be set
    int x, y, cx, cy;
};

const plat::DialogTemplate* FindTemplate(const char* name)
{
    const plat::ModuleResources& resources = vlm::LibraryResources();
    for (int i = 0; i < resources.dialogCount; ++i)
        if (resources.dialogs[i].name != nullptr && std::strcmp(resources.dialogs[i].name, name) == 0)
            return &resources.dialogs[i];
    return nullptr;
}

void ExpectItems(const plat::DialogTemplate& dialog, const std::vector<ItemRow>& rows)
{
    ASSERT_EQ(dialog.itemCount, static_cast<int>(rows.size()));
    for (int i = 0; i < dialog.itemCount; ++i) {
        const plat::DialogItemTemplate& item = dialog.items[i];
        const ItemRow& row = rows[static_cast<size_t>(i)];
        SCOPED_TRACE(row.text);
        EXPECT_EQ(item.id, row.id);
        EXPECT_STREQ(item.className, row.className);
        EXPECT_STREQ(item.text, row.text);
        EXPECT_EQ(item.style & row.style, row.style);
        EXPECT_EQ(item.x, row.x);
        EXPECT_EQ(item.y, row.y);
        EXPECT_EQ(item.cx, row.cx);
        EXPECT_EQ(item.cy, row.cy);
    }
}

constexpr DWORD kFrame = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kField = WS_BORDER | WS_TABSTOP;

TEST_F(TextTest, LoginTemplate)
{
    const plat::DialogTemplate* dialog = FindTemplate("LOGIN_DLG");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->style & kFrame, kFrame);
    EXPECT_EQ(dialog->x, 0);
    EXPECT_EQ(dialog->y, 0);
    EXPECT_EQ(dialog->cx, 162);
    EXPECT_EQ(dialog->cy, 53);
    EXPECT_STREQ(dialog->caption, "User Login");
    EXPECT_EQ(dialog->pointSize, 8);
    EXPECT_STREQ(dialog->font, "MS Sans Serif");
    ExpectItems(*dialog, {
        {102, "STATIC", "&Username:", SS_LEFT, 5, 12, 53, 8},
        {101, "EDIT", "", kField | ES_AUTOHSCROLL, 65, 10, 90, 12},
        {1, "BUTTON", "OK", BS_DEFPUSHBUTTON, 38, 32, 35, 15},
        {2, "BUTTON", "Cancel", BS_PUSHBUTTON, 89, 32, 35, 15},
    });
    EXPECT_EQ(dialog->items[1].style & ES_PASSWORD, 0u) << "the mask is set by the procedure";
}

TEST_F(TextTest, ChangePasswordTemplate)
{
    const plat::DialogTemplate* dialog = FindTemplate("CHPASS_DLG");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->style & kFrame, kFrame);
    EXPECT_EQ(dialog->x, 10);
    EXPECT_EQ(dialog->y, 30);
    EXPECT_EQ(dialog->cx, 198);
    EXPECT_EQ(dialog->cy, 98);
    EXPECT_STREQ(dialog->caption, "Change Password");
    EXPECT_STREQ(dialog->font, "MS Sans Serif");
    ExpectItems(*dialog, {
        {-1, "STATIC", "&Old Password:", SS_LEFT, 5, 12, 81, 8},
        {105, "EDIT", "", kField | ES_PASSWORD | ES_AUTOHSCROLL, 88, 10, 100, 12},
        {-1, "STATIC", "&New Password:", SS_LEFT, 5, 32, 80, 8},
        {103, "EDIT", "", kField | ES_PASSWORD | ES_NOHIDESEL, 88, 30, 100, 12},
        {-1, "STATIC", "N&ew Password:", SS_LEFT, 4, 52, 79, 8},
        {104, "EDIT", "", kField | ES_PASSWORD | ES_NOHIDESEL, 88, 50, 100, 12},
        {1, "BUTTON", "OK", BS_DEFPUSHBUTTON, 56, 77, 35, 15},
        {2, "BUTTON", "Cancel", BS_PUSHBUTTON, 107, 77, 35, 15},
    });
    for (int i : {3, 5})
        EXPECT_EQ(dialog->items[i].style & ES_AUTOHSCROLL, 0u) << "the repetitions do not scroll";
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
