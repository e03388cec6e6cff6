// The one line reader of the profile functions and the library's scans: where each line
// of a text starts and ends, what kind it is, and a header's name as the scans take it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/profile/ini_text.h"

namespace {

using plat::ini::LineKind;

// A line as a row expects it: its text without the line end, its kind, and for a header
// the text between "[" and the first "]" after it.
struct ExpectedLine {
    std::string text;
    LineKind kind;
    std::string header;
};

bool operator==(const ExpectedLine& a, const ExpectedLine& b)
{
    return a.text == b.text && a.kind == b.kind && a.header == b.header;
}

std::ostream& operator<<(std::ostream& out, const ExpectedLine& line)
{
    return out << "{\"" << line.text << "\" kind " << static_cast<int>(line.kind) << " header \"" << line.header << "\"}";
}

std::vector<ExpectedLine> Read(const std::string& text)
{
    std::vector<ExpectedLine> lines;
    plat::ini::LineReader reader(text);
    plat::ini::Line line;
    while (reader.Next(line)) {
        std::string header;
        if (line.kind == LineKind::Section)
            header = std::string(plat::ini::View(text, plat::ini::HeaderText(text, line)));
        lines.push_back({text.substr(line.start, line.length), line.kind, header});
    }
    return lines;
}

TEST(IniLines, OneReaderForEveryLineEndAndAByteOrderMark)
{
    struct Row {
        const char* what;
        std::string text;
        std::vector<ExpectedLine> lines;
    } const rows[] = {
        {"nothing", "", {}},
        {"CR LF", "[A]\r\nk=v\r\n", {{"[A]", LineKind::Section, "A"}, {"k=v", LineKind::Key, ""}}},
        {"LF", "[A]\nk=v\n", {{"[A]", LineKind::Section, "A"}, {"k=v", LineKind::Key, ""}}},
        {"CR alone", "[A]\rk=v\r", {{"[A]", LineKind::Section, "A"}, {"k=v", LineKind::Key, ""}}},
        {"LF CR is two ends: a blank line between", "[A]\n\rk=v", {{"[A]", LineKind::Section, "A"}, {"", LineKind::Blank, ""}, {"k=v", LineKind::Key, ""}}},
        {"a last line without an end", "[A]\r\nk=v", {{"[A]", LineKind::Section, "A"}, {"k=v", LineKind::Key, ""}}},
        {"a byte-order mark is no part of the first line", "\xEF\xBB\xBF[A]\r", {{"[A]", LineKind::Section, "A"}}},
        {"a byte-order mark alone", "\xEF\xBB\xBF", {}},
        {"those bytes elsewhere are characters", "x\r\n\xEF\xBB\xBF[A]", {{"x", LineKind::Other, ""}, {"\xEF\xBB\xBF[A]", LineKind::Other, ""}}},
        // The scans take the name as the header spells it, to the first "]"; the reads trim
        // it and run to the last.
        {"a name with blanks, untrimmed", "  [ JSmith ]\r\n", {{"  [ JSmith ]", LineKind::Section, " JSmith "}}},
        {"a name up to the first bracket", "[A]B]\r\n", {{"[A]B]", LineKind::Section, "A"}}},
        {"whatever follows the bracket", "[SYSADMIN] ; note\r\n", {{"[SYSADMIN] ; note", LineKind::Section, "SYSADMIN"}}},
        {"an empty name", "[]\r\n", {{"[]", LineKind::Section, ""}}},
        {"^Z before a header is a blank", "\x1a[A]\r\n", {{"\x1a[A]", LineKind::Section, "A"}}},
        {"no closing bracket: no header", "[open\r\n", {{"[open", LineKind::Other, ""}}},
        {"a bracket inside a key line", "key=[x]\r\n", {{"key=[x]", LineKind::Key, ""}}},
        {"a comment", "; [x]\r\n", {{"; [x]", LineKind::Comment, ""}}},
        {"a long line is one line", std::string(300, 'k') + "[B]\n", {{std::string(300, 'k') + "[B]", LineKind::Other, ""}}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Read(row.text), row.lines) << row.what;
}

TEST(IniLines, ForeignBytesAreTheControlBytesButTabCrLfAndCtrlZ)
{
    for (int byte = 0; byte < 256; ++byte) {
        const bool foreign = (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n' && byte != 0x1a) || byte == 0x7f;
        EXPECT_EQ(plat::ini::IsForeignByte(static_cast<char>(byte)), foreign) << "byte " << byte;
    }
}

}
