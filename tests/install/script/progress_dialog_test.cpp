// The "Please Wait..." dialog: what it shows while the file passes run, and its result.
#include <string>

#include "install/main/install_main.h"
#include "tests/install/script/script_fixture.h"

namespace {

using testing_support::ScriptFixture;

constexpr const char* kDefaultProduct = "Any Velmora Software Packages";

struct ProductCase {
    const char* what;
    const char* name;       // the value of Name in [Release]; nullptr for no key
    const char* expected;   // the third line of the dialog
};

const ProductCase kProductCases[] = {
    {"no Name key", nullptr, kDefaultProduct},
    {"an empty Name", "", kDefaultProduct},
    {"a product name", "Velmora Test Suite", "Velmora Test Suite"},
};

// A failing entry shows its box while the dialog is still up: the moment to read the
// dialog's lines, as the person sees them.
TEST_F(ScriptFixture, ProgressDialogShowsTheProductNameWhileThePassRuns)
{
    for (const ProductCase& row : kProductCases) {
        SCOPED_TRACE(row.what);
        WritePrivateProfileString(inst::kReleaseSection, inst::kProductNameKey, row.name,
                                  inst::TheInstallState().scriptPath);
        Entry(0, "MISSING.TXT");   // no such source: the pass fails with a box
        std::string shown = "(no box)";
        host_.onMessageBox = [&](const plat::ScriptedDialogHost::Box&) {
            char text[256] = "(no dialog)";
            if (!host_.shown.empty())
                GetDlgItemText(host_.shown.back(), inst::kProgressProductId, text, sizeof text);
            shown = text;
            return IDOK;
        };
        int result = DialogBox(inst::TheInstallState().instance, MAKEINTRESOURCE(inst::kProgressDialog), 0,
                               inst::ProgressDialogProc);
        host_.onMessageBox = nullptr;
        EXPECT_EQ(0, result) << "expected the failed pass to end the dialog with 0, got " << result;
        EXPECT_EQ(row.expected, shown) << "expected \"" << row.expected << "\", got \"" << shown << "\"";
    }
}

TEST_F(ScriptFixture, ProgressDialogEndsAsSucceededWhenThePassSucceeds)
{
    prefix_.Write("DIST/A.TXT", "a");
    Entry(0, "A.TXT");
    int result = DialogBox(inst::TheInstallState().instance, MAKEINTRESOURCE(inst::kProgressDialog), 0,
                           inst::ProgressDialogProc);
    EXPECT_EQ(1, result) << "expected 1, got " << result;
    EXPECT_EQ("a", prefix_.Read("APP/A.TXT"));
    EXPECT_TRUE(host_.boxes.empty()) << "expected no box, got " << host_.boxes.size();
}

}
