#include "platform/profile/ini_edit.h"

#include <cstring>
#include <vector>

#include "platform/profile/ini_text.h"

namespace plat::ini {

namespace {

constexpr std::string_view kNewLine = "\r\n";

// Where the first section of a name lies among the lines: its header and the line
// after its last line (the next header or the end).
struct SectionLines {
    size_t header;
    size_t end;
};

bool FindSectionLines(std::string_view text, const std::vector<Line>& lines,
                      std::string_view name, SectionLines& found)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != LineKind::Section || !EqualFolded(View(text, lines[i].name), name))
            continue;
        size_t end = i + 1;
        while (end < lines.size() && lines[end].kind != LineKind::Section)
            ++end;
        found = SectionLines{i, end};
        return true;
    }
    return false;
}

bool IsKeyLine(std::string_view text, const Line& line, std::string_view key)
{
    return line.kind == LineKind::Key && EqualFolded(View(text, line.name), key);
}

// `text` without the lines numbered in `doomed` (ascending).
bool RemoveLines(std::string_view text, const std::vector<Line>& lines,
                 const std::vector<size_t>& doomed, std::string& result)
{
    if (doomed.empty())
        return false;
    result.reserve(text.size());
    size_t copied = 0;
    for (size_t number : doomed) {
        result.append(text.substr(copied, lines[number].start - copied));
        copied = lines[number].end;
    }
    result.append(text.substr(copied));
    return true;
}

// `text` with `addition` (whole lines) inserted after `line`, giving that line an
// end first when it has none.
void InsertAfter(std::string_view text, const Line& line, std::string_view addition,
                 std::string& result)
{
    result.reserve(text.size() + addition.size() + kNewLine.size());
    result.append(text.substr(0, line.end));
    if (line.end == line.start + line.length)
        result.append(kNewLine);
    result.append(addition);
    result.append(text.substr(line.end));
}

std::string KeyLine(std::string_view key, std::string_view value)
{
    std::string line;
    line.reserve(key.size() + value.size() + 3);
    line.append(key).append("=").append(value).append(kNewLine);
    return line;
}

bool DeleteSection(std::string_view text, const std::vector<Line>& lines,
                   const SectionLines& section, std::string& result)
{
    std::vector<size_t> doomed;
    for (size_t i = section.header; i < section.end; ++i)
        doomed.push_back(i);
    return RemoveLines(text, lines, doomed, result);
}

bool DeleteKey(std::string_view text, const std::vector<Line>& lines,
               const SectionLines& section, std::string_view key, std::string& result)
{
    std::vector<size_t> doomed;
    for (size_t i = section.header + 1; i < section.end; ++i) {
        if (IsKeyLine(text, lines[i], key))
            doomed.push_back(i);
    }
    return RemoveLines(text, lines, doomed, result);
}

// Replaces the value of an existing key line, keeping everything before the value: the key
// as spelt, its blanks, and the blanks after "=" (a line written "Name = Alice" stays in
// that form). A value that begins with blanks brings its own and follows "=" directly, so
// that the line holds the value as given rather than both runs of blanks one after the
// other. Reads trim them all the same, as Windows does (Wine drops them already when it
// writes).
bool ReplaceValue(std::string_view text, const Line& line, std::string_view value,
                  std::string& result)
{
    const uint32_t contentEnd = line.start + line.length;
    // The trimmed value starts after "=" and its blanks, also when it is empty; the key,
    // which holds no "=", ends at the line's first one.
    uint32_t valueStart = line.value.offset;
    if (!value.empty() && IsBlank(value.front()))
        valueStart = static_cast<uint32_t>(text.find('=', line.start)) + 1;
    if (text.substr(valueStart, contentEnd - valueStart) == value)
        return false;
    result.reserve(text.size() + value.size());
    result.append(text.substr(0, valueStart));
    result.append(value);
    result.append(text.substr(contentEnd));
    return true;
}

bool SetKey(std::string_view text, const std::vector<Line>& lines, const SectionLines& section,
            std::string_view key, std::string_view value, std::string& result)
{
    size_t lastFilled = section.header;
    for (size_t i = section.header + 1; i < section.end; ++i) {
        if (IsKeyLine(text, lines[i], key))
            return ReplaceValue(text, lines[i], value, result);
        if (lines[i].kind != LineKind::Blank)
            lastFilled = i;
    }
    InsertAfter(text, lines[lastFilled], KeyLine(key, value), result);
    return true;
}

void AppendSection(std::string_view text, const std::vector<Line>& lines, const ProfileEdit& edit,
                   std::string& result)
{
    std::string addition;
    addition.append("[").append(edit.section).append("]").append(kNewLine);
    addition.append(KeyLine(*edit.key, *edit.value));
    if (lines.empty()) {
        result.assign(text).append(addition);   // nothing, or a byte-order mark that stays first
        return;
    }
    InsertAfter(text, lines.back(), addition, result);
}

}

bool ApplyProfileEdit(std::string_view text, const ProfileEdit& edit, std::string& result)
{
    result.clear();
    const std::vector<Line> lines = SplitLines(text);
    SectionLines section{};
    const bool found = FindSectionLines(text, lines, edit.section, section);
    if (!edit.key)
        return found && DeleteSection(text, lines, section, result);
    if (!edit.value)
        return found && DeleteKey(text, lines, section, *edit.key, result);
    if (!found) {
        AppendSection(text, lines, edit, result);
        return true;
    }
    return SetKey(text, lines, section, *edit.key, *edit.value, result);
}

namespace {

// Where the first section of a name lies in the text, found by looking only at the lines
// that may be headers: the byte its header starts at and the byte after its last line.
// Also tells whether the text's last line has no end.
struct SectionRange {
    bool found = false;
    size_t begin = 0;
    size_t end = 0;
    bool lastLineOpen = false;
};

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The line that holds text[at] (at or after `first`, where the first line starts): its
// start, the byte after its last character, and the start of the next line.
Line LineAround(std::string_view text, size_t first, size_t at)
{
    size_t start = at;
    while (start > first && !IsLineEnd(text[start - 1]))
        --start;
    Line line;
    LineReader(text, static_cast<uint32_t>(start)).Next(line);
    return line;
}

// Only a line whose first non-blank character is "[" may be a header: the opening brackets
// are found with memchr, and a bracket with anything but blanks before it on its line is
// passed over, so that a pass costs little more than the search for the brackets. The
// first line starts after a byte-order mark, which belongs to no line.
SectionRange FindSectionRange(std::string_view text, std::string_view name)
{
    SectionRange range;
    range.begin = range.end = text.size();
    const size_t first = ByteOrderMarkLength(text);
    range.lastLineOpen = text.size() > first && !IsLineEnd(text.back());
    size_t at = first;
    while (at < text.size()) {
        const void* bracket = std::memchr(text.data() + at, '[', text.size() - at);
        if (bracket == nullptr)
            break;
        at = static_cast<size_t>(static_cast<const char*>(bracket) - text.data());
        size_t before = at;
        while (before > first && IsBlank(text[before - 1]))
            --before;
        if (before > first && !IsLineEnd(text[before - 1])) {
            ++at;   // a bracket inside a line
            continue;
        }
        const Line line = LineAround(text, first, at);
        at = line.end > at ? line.end : at + 1;
        if (line.kind != LineKind::Section)
            continue;
        if (range.found) {
            range.end = line.start;   // the next header ends the section
            return range;
        }
        if (EqualFolded(View(text, line.name), name)) {
            range.found = true;
            range.begin = line.start;
        }
    }
    return range;
}
}

bool ApplySectionEdits(std::string_view text, std::string_view section,
                       const std::vector<KeyEdit>& edits, std::string& result, SectionSplice* splice)
{
    result.clear();
    const SectionRange range = FindSectionRange(text, section);
    // The section's own lines hold the first section of its name: every edit finds it
    // there as it would in the whole text.
    std::string part(text.substr(range.begin, range.end - range.begin));
    std::string next;
    bool changed = false;
    for (const KeyEdit& edit : edits) {
        if (ApplyProfileEdit(part, ProfileEdit{section, edit.key, edit.value}, next)) {
            part.swap(next);
            changed = true;
        }
    }
    if (!changed)
        return false;
    result.reserve(text.size() + part.size() + kNewLine.size());
    result.append(text.substr(0, range.begin));
    if (!range.found && range.lastLineOpen)
        result.append(kNewLine);   // a new section follows a last line that had no end
    result.append(part);
    if (splice != nullptr)
        *splice = SectionSplice{range.begin, range.end, result.size() - range.begin};
    result.append(text.substr(range.end));
    return true;
}

}
