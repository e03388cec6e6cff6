// What is typed into a password field stays between the window and the platform: it is
// in no window property, not in the host program's command line or environment, not on
// the screen (the field shows one star for each character), and the host program keeps
// it in locked memory.
#include <cctype>
#include <cstring>
#include <fstream>

#include "gui_fixture.h"

namespace {

using guitest::Child;
using guitest::GuiTest;

constexpr const char* kSecret = "Gingerbread";
#ifdef VLM_SANITIZED
constexpr bool kHostLocksMemory = false;   // AddressSanitizer makes mlock do nothing
#else
constexpr bool kHostLocksMemory = true;
#endif

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Kilobytes of locked memory of a process, from VmLck in its status.
long LockedKilobytes(pid_t process)
{
    std::string status = ReadWhole("/proc/" + std::to_string(process) + "/status");
    size_t at = status.find("VmLck:");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}

TEST_F(GuiTest, PasswordShowsOnlyAsStars)
{
    Child& app = StartApp({"login", "1"});
    ASSERT_EQ(app.ReadLine().rfind("window ", 0), 0u);
    std::string window = server_.WaitForWindow("^User Login$");
    ASSERT_FALSE(window.empty()) << Errors(1);
    ASSERT_TRUE(server_.Type(window, "jsmith"));
    ASSERT_TRUE(server_.Keys(window, {"Return"}));
    ASSERT_FALSE(server_.WaitForWindow("^jsmith$").empty());
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(server_.Geometry(window, &x, &y, &width, &height));
    // The field's cell in LOGIN_DLG: 65,10 and 90 x 12 of the 162 x 53 units.
    int fieldX = width * 65 / 162, fieldY = height * 10 / 53, fieldWidth = width * 90 / 162,
        fieldHeight = height * 12 / 53;
    // The marks in the field once `done` accepts them (the screen is redrawn a moment
    // after each change), or as they are when the time is up.
    auto marksOnScreen = [&](auto done, const std::string& name) {
        int marks = -1;
        for (int shot = 0; shot < 100 && !done(marks); ++shot) {
            std::string png = Path(name + std::to_string(shot) + ".png");
            marks = server_.Screenshot(png, window) ? guitest::CountMarks(png, fieldX, fieldY, fieldWidth, fieldHeight)
                                                    : -1;
        }
        return marks;
    };
    const int typed = static_cast<int>(std::strlen(kSecret));
    // The password stage begins with an empty field (the text cursor may be one mark).
    EXPECT_LE(marksOnScreen([](int marks) { return marks >= 0 && marks <= 1; }, "before"), 1)
        << "the field was not empty";
    ASSERT_TRUE(server_.Type(window, kSecret));
    EXPECT_EQ(marksOnScreen([&](int marks) { return marks == typed; }, "after"), typed)
        << "expected one star for each character typed";

    // The screen: the label reads (so OCR works here), the password does not.
    std::string shown = WaitForText(window, "Password");
    ASSERT_NE(shown.find("Password"), std::string::npos) << "OCR read: " << shown;
    EXPECT_EQ(Lower(shown).find(Lower(kSecret)), std::string::npos) << "the password is on the screen: " << shown;
    EXPECT_EQ(Lower(shown).find("bread"), std::string::npos) << "part of the password is on the screen: " << shown;

    // The X server and the host program's process.
    std::string properties = server_.AllWindowProperties();
    EXPECT_NE(properties.find("jsmith"), std::string::npos) << "xprop should see the caption at least";
    EXPECT_EQ(properties.find(kSecret), std::string::npos) << "the password is in a window property";
    pid_t host = guitest::HostProgramOf(app.pid());
    ASSERT_GT(host, 0) << "no vlm-dialog-host among the application's children";
    std::string proc = "/proc/" + std::to_string(host);
    EXPECT_EQ(ReadWhole(proc + "/cmdline").find(kSecret), std::string::npos);
    EXPECT_EQ(ReadWhole(proc + "/environ").find(kSecret), std::string::npos);
    if (kHostLocksMemory) {
        EXPECT_GT(LockedKilobytes(host), 0) << "the host program should hold typed text in locked memory";
    }

    ASSERT_TRUE(server_.Keys(window, {"Escape"}));
    EXPECT_EQ(app.ReadLine(), "login 10 ");
}

}
