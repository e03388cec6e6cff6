// The installer's string table and dialog templates, as the platform loads them.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_prefix.h"
#include "install/resources/resources.h"

namespace {

struct StringCase {
    UINT number;
    const char* text;
};

// Every entry, with its exact text: the messages and log lines the installer shows.
const StringCase kStrings[] = {
    {1, "Logprintf: Can't load format string %d\r\n"},
    {6, "Notice"},
    {7, "Couldn't Copy %s to %s; InstallCopy error %d.\r\n"},
    {35, "Can't Open Log File"},
    {101, "Error registering window class"},
    {102, "Window creation failed!"},
    {104, "The path doesn't exist, should I create it?"},
    {105, "Error creating directory"},
    {106, "The directory you have specified already contains a non-network installation of the "
          "software.  You cannot install a network copy over it.\n"},
    {107, "Network Installation Error"},
    {108, "The /n command line parameter was specified, but the source directory is not a valid "
          "network installation of this product.  Contact your network administrator to set up the "
          "shared files, or run this program without the /n switch.\n"},
    {109, "The /a parameter has been specified on the command line, but the source installation "
          "directory contains a network installation.  A central network\ninstallation cannot be "
          "made from another central installation\n"},
    {36, "Can't Write Log File"},
    {110, "Couldn't start [%s]\r\n"},
    {111, "The installation script %s cannot be found; nothing was installed.\r\n"},
    {112, "The installation script %s cannot be read; nothing was installed.\r\n"},
    {113, "The installation script %s is empty; nothing was installed.\r\n"},
    {114, "The installation script %s lists no files (its [Files] section has no SourceFile0); nothing was "
          "installed.\r\n"},
    {115, "Another copy of the installer is running on this machine; this one ends without doing anything.\r\n"},
    {116, "Network Installation Error: /n was given, but %s is not a network installation of this product; "
          "nothing was installed.\r\n"},
    {117, "Network Installation Error: /a was given, but %s holds a central network installation, from which no "
          "other can be made; nothing was installed.\r\n"},
};

TEST(InstallResources, StringTableHoldsEveryEntry)
{
    testing_support::TempPrefix prefix;
    HINSTANCE instance = plat::RegisterModule("INSTALL", &inst::InstallResources(), nullptr);
    const plat::ModuleResources& resources = inst::InstallResources();
    EXPECT_EQ(resources.stringCount, static_cast<int>(std::size(kStrings)))
        << "expected exactly the installer's entries";
    for (const StringCase& c : kStrings) {
        char buffer[1026];
        int length = LoadString(instance, c.number, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, length > 0 ? length : 0), c.text) << "string " << c.number;
    }
}

const plat::DialogTemplate* FindDialog(UINT number)
{
    const plat::ModuleResources& resources = inst::InstallResources();
    for (int i = 0; i < resources.dialogCount; ++i)
        if (resources.dialogs[i].name == nullptr && resources.dialogs[i].number == number)
            return &resources.dialogs[i];
    return nullptr;
}

const plat::DialogItemTemplate* FindItem(const plat::DialogTemplate& dialog, int id)
{
    for (int i = 0; i < dialog.itemCount; ++i)
        if (dialog.items[i].id == id)
            return &dialog.items[i];
    return nullptr;
}

constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

TEST(InstallResources, ProgressDialogHasItsFourCentredLines)
{
    const plat::DialogTemplate* dialog = FindDialog(inst::kProgressDialog);
    ASSERT_NE(dialog, nullptr) << "expected dialog 107";
    EXPECT_STREQ(dialog->caption, "Install Program");
    EXPECT_STREQ(dialog->font, "Helv");
    EXPECT_EQ(dialog->pointSize, 8);
    EXPECT_EQ(dialog->cx, 146);
    EXPECT_EQ(dialog->cy, 72);
    EXPECT_EQ(dialog->style, kDialogStyle);
    struct Line {
        int id;
        int top;
        const char* text;
    };
    const Line lines[] = {{101, 11, "Please Wait..."}, {102, 34, "Looking for"},
                          {105, 44, "Any Velmora Software Packages"}, {104, 56, "on your system."}};
    EXPECT_EQ(dialog->itemCount, 4) << "expected no buttons";
    for (const Line& line : lines) {
        const plat::DialogItemTemplate* item = FindItem(*dialog, line.id);
        ASSERT_NE(item, nullptr) << "control " << line.id;
        EXPECT_STREQ(item->className, "STATIC");
        EXPECT_STREQ(item->text, line.text);
        EXPECT_EQ(item->x, 7);
        EXPECT_EQ(item->y, line.top) << "control " << line.id;
        EXPECT_EQ(item->cx, 131);
        EXPECT_EQ(item->cy, 8);
        EXPECT_NE(item->style & SS_CENTER, 0u) << "control " << line.id << ": expected centred";
    }
}

TEST(InstallResources, SharedDirectoryDialogHasItsButtonsTextAndField)
{
    const plat::DialogTemplate* dialog = FindDialog(inst::kSharedDirDialog);
    ASSERT_NE(dialog, nullptr) << "expected dialog 106";
    EXPECT_STREQ(dialog->caption, "Network Shared Directory");
    EXPECT_STREQ(dialog->font, "MS Sans Serif");
    EXPECT_EQ(dialog->cx, 185);
    EXPECT_EQ(dialog->cy, 92);
    EXPECT_EQ(dialog->x, 0);
    EXPECT_EQ(dialog->y, 0);
    EXPECT_EQ(dialog->style, kDialogStyle);
    struct Control {
        int id;
        const char* className;
        int x, y, cx, cy;
        DWORD style;   // bits that must be set
    };
    const Control controls[] = {
        {1, "BUTTON", 129, 6, 50, 14, BS_DEFPUSHBUTTON},
        {2, "BUTTON", 129, 23, 50, 14, 0},
        {5, "STATIC", 9, 10, 112, 49, 0},
        {1000, "EDIT", 7, 71, 167, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    };
    EXPECT_EQ(dialog->itemCount, 4);
    for (const Control& c : controls) {
        const plat::DialogItemTemplate* item = FindItem(*dialog, c.id);
        ASSERT_NE(item, nullptr) << "control " << c.id;
        EXPECT_STREQ(item->className, c.className) << "control " << c.id;
        EXPECT_EQ(item->x, c.x) << "control " << c.id;
        EXPECT_EQ(item->y, c.y) << "control " << c.id;
        EXPECT_EQ(item->cx, c.cx) << "control " << c.id;
        EXPECT_EQ(item->cy, c.cy) << "control " << c.id;
        EXPECT_EQ(item->style & c.style, c.style) << "control " << c.id;
    }
    EXPECT_STREQ(FindItem(*dialog, 1)->text, "OK");
    EXPECT_STREQ(FindItem(*dialog, 2)->text, "Cancel");
    EXPECT_STREQ(FindItem(*dialog, 5)->text,
                 "Please enter a directory below where all shared executables can be stored. This "
                 "directory is where all of the executables will be stored.");
}

}
