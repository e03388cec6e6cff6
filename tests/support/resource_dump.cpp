/*
 * Turns a module's string table and dialog templates into text, and checks such text against a
 * stored file. DumpResources puts the string numbers in order, asks the caller's loader for the
 * texts, then walks the dialogs and their controls, with small helpers formatting the lines and
 * their parts. ExpectGolden takes the finished text and either stores it or compares it. The two
 * share no state: the test carries the string from one to the other.
 */
#include "support/resource_dump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

namespace testing_support {

namespace {

// A text in double quotes, with the C escapes for quote, backslash, CR, LF and tab and
// \xNN for any other byte outside printable ASCII, so that the dump is one line each.
std::string Quoted(const char* text)
{
    // A null pointer gives the bare word null and an empty text gives two quotes, so the dump
    // keeps them apart.
    if (text == nullptr)
        return "null";
    std::string quoted = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        // Plain char may be signed: 0xE9 would then be negative and print as FFFFFFE9. As an
        // unsigned byte it becomes \xE9.
        const unsigned char byte = static_cast<unsigned char>(*c);
        switch (byte) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            if (byte < 0x20 || byte > 0x7E) {
                // Holds the backslash, the x, two hex digits and the closing NUL.
                char escape[5];
                std::snprintf(escape, sizeof escape, "\\x%02X", byte);
                quoted += escape;
            } else {
                quoted += static_cast<char>(byte);
            }
        }
    }
    return quoted + "\"";
}

std::string Hex(DWORD value)
{
    // Two characters for 0x, eight digits and the closing NUL make 11. The cast below matches %lX
    // whatever type DWORD stands for.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

std::string Place(int x, int y, int cx, int cy)
{
    return "at " + std::to_string(x) + "," + std::to_string(y) + " size " + std::to_string(cx) + "x" +
           std::to_string(cy);
}

std::string DialogLine(const plat::DialogTemplate& dialog)
{
    // A name is quoted and a number is not, so a dialog named "7" and dialog number 7 give
    // different lines.
    const std::string name = dialog.name != nullptr ? Quoted(dialog.name) : std::to_string(dialog.number);
    return "dialog " + name + ": caption " + Quoted(dialog.caption) + ", font " + Quoted(dialog.font) + " " +
           std::to_string(dialog.pointSize) + ", " + Place(dialog.x, dialog.y, dialog.cx, dialog.cy) + ", style " +
           Hex(dialog.style) + ", " + std::to_string(dialog.itemCount) + " controls\n";
}

std::string ItemLine(const plat::DialogItemTemplate& item)
{
    return "  control " + std::to_string(item.id) + " " + (item.className != nullptr ? item.className : "null") +
           " " + Quoted(item.text) + ": " + Place(item.x, item.y, item.cx, item.cy) + ", style " + Hex(item.style) +
           "\n";
}

}

std::string DumpResources(const plat::ModuleResources& resources, const std::function<std::string(UINT)>& load)
{
    std::vector<UINT> numbers;
    for (int i = 0; i < resources.stringCount; ++i)
        numbers.push_back(resources.strings[i].id);
    // Sorting keeps a mere reordering of the string table out of the dump. Duplicate numbers stay
    // and are counted, so a doubled entry shows.
    std::sort(numbers.begin(), numbers.end());
    std::string dump = std::to_string(numbers.size()) + " strings\n";
    // The string that load returns lives until the end of the statement, so Quoted may read it
    // through c_str().
    for (UINT number : numbers)
        dump += "string " + std::to_string(number) + ": " + Quoted(load(number).c_str()) + "\n";
    dump += std::to_string(resources.dialogCount) + " dialogs\n";
    for (int i = 0; i < resources.dialogCount; ++i) {
        const plat::DialogTemplate& dialog = resources.dialogs[i];
        dump += DialogLine(dialog);
        for (int j = 0; j < dialog.itemCount; ++j)
            dump += ItemLine(dialog.items[j]);
    }
    return dump;
}

void ExpectGolden(const std::string& name, const std::string& dump)
{
    const std::string path = std::string(VLM_SOURCE_DIR) + "/tests/data/resources/" + name;
    const char* update = std::getenv("VLM_UPDATE_GOLDEN");
    // Just the exact value 1 writes the file; unset or anything else compares.
    if (update != nullptr && std::strcmp(update, "1") == 0) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << dump;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // A failed ASSERT leaves this function but not the test that called it.
    ASSERT_TRUE(in) << "no golden file " << path << " (VLM_UPDATE_GOLDEN=1 writes it)";
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(dump, golden) << "the resources differ from " << path
                            << "; if the change is meant, VLM_UPDATE_GOLDEN=1 writes it anew";
}

}
