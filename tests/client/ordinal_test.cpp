// Binding the library's exports through the platform's LoadLibrary and GetProcAddress, by
// name and by ordinal.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "include/vlmdef.h"
#include "platform/module/module.h"
#include "support/temp_prefix.h"

namespace {

// An export in its own type; through void (*)(), which converts to every function type.
template <typename Function>
Function As(FARPROC address)
{
    // Nothing checks the requested type against the export, so the caller must name its exact
    // signature. A null address stays null through both casts, so callers can still test the
    // result.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

class OrdinalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VLM_PREFIX", prefix_.Prefix().c_str(), 1);   // read by the library as it starts
        module_ = LoadLibrary(VLMDEF_FILE);
        // Values below 32 are error codes rather than handles. A fatal failure here keeps the test
        // body from running with one.
        ASSERT_GE(module_, 32) << "expected a module handle, got error " << module_;
    }

    void TearDown() override
    {
        FreeLibrary(module_);
    }

    testing_support::TempPrefix prefix_{{.name = "vlm-ordinal", .use = false}};
    HINSTANCE module_ = 0;
};

TEST_F(OrdinalTest, OrdinalBindsTheExportOfThatNumber)
{
    // Both macros expand to the bare number and a comma, so the included list becomes the array's
    // initialiser and reserved ordinals are tested like the real exports.
    const int ordinals[] = {
#define VLMDEF_EXPORT(ordinal, operation, result, parameters, arguments) ordinal,
#define VLMDEF_RESERVED(ordinal) ordinal,
#include "include/vlmdef_exports.def"
    };
    for (int ordinal : ordinals) {
        std::string name = "VLMDEF_" + std::to_string(ordinal);
        FARPROC byOrdinal = GetProcAddress(module_, MAKEINTRESOURCE(static_cast<UINT>(ordinal)));
        // Checked apart from the comparison below, which would also pass if both lookups gave
        // null.
        EXPECT_NE(byOrdinal, nullptr) << "ordinal " << ordinal;
        EXPECT_EQ(byOrdinal, GetProcAddress(module_, name.c_str())) << "ordinal " << ordinal;
    }
    // Ordinal 1 is looked up separately because its name is WEP, not one of the VLMDEF_ names
    // built in the loop.
    EXPECT_NE(GetProcAddress(module_, MAKEINTRESOURCE(1)), nullptr);
    EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCE(1)), GetProcAddress(module_, "WEP"));
}

TEST_F(OrdinalTest, NumbersWithoutAnExportBindNothing)
{
    for (UINT ordinal : {0u, 22u, 26u, 30u, 999u, 1002u, 2009u})
        EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCE(ordinal)), nullptr) << "ordinal " << ordinal;
    EXPECT_EQ(GetProcAddress(module_, "GetUserInfo"), nullptr);
    EXPECT_EQ(GetProcAddress(0, "VLMDEF_5"), nullptr) << "expected nothing from no module";
}

TEST_F(OrdinalTest, ExportBoundByOrdinalWorks)
{
    auto scramble = As<uint16_t (*)(const char*, char*, uint16_t)>(GetProcAddress(module_, MAKEINTRESOURCE(10)));
    ASSERT_NE(scramble, nullptr);
    // The expected text is 64 letters, so 65 bytes hold it and its terminator exactly.
    char out[65];
    EXPECT_EQ(scramble("abc", out, sizeof out), VLM_OK);
    EXPECT_STREQ(out, "EHEFEDEBEPEBEDEBEHEBEDEBFPEBEDEBEHEBEDEBEPEBEDEBEHEBEDEBDPMBMDMB");
    auto wep = As<int (*)(int)>(GetProcAddress(module_, MAKEINTRESOURCE(1)));
    ASSERT_NE(wep, nullptr);
    EXPECT_EQ(wep(0), 1);
}

TEST_F(OrdinalTest, ModuleNamesResolveToTheirFiles)
{
    struct Case {
        const char* name;
        bool loads;
    };
    const Case cases[] = {
        {"VLMDEF", true},   // libvlmdef.so beside this program
        {"vlmdef", true},
        {"VlmDef.dll", true},
        {"NOSUCHLIB", false},
        {"", false},
    };
    for (const Case& c : cases) {
        HINSTANCE module = LoadLibrary(c.name);
        if (c.loads) {
            // Letter case and a .dll ending make no difference: each spelling must give the
            // fixture's own handle, not a second copy.
            EXPECT_EQ(module, module_) << "expected the module already loaded for " << c.name;
            EXPECT_NE(GetProcAddress(module, MAKEINTRESOURCE(5)), nullptr) << c.name;
            // Balances only the LoadLibrary of this round; the fixture's own load must survive it,
            // which the last check after the loop confirms.
            FreeLibrary(module);
        } else {
            EXPECT_LT(module, 32) << "expected an error for " << c.name;
        }
    }
    EXPECT_NE(GetProcAddress(module_, MAKEINTRESOURCE(5)), nullptr) << "expected the first use to stand";
}

}
