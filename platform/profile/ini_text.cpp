/*
 * Cuts the text of an INI file into classified lines whose names and values are spans of offsets
 * into that text. FindLineEnd finds where a line stops and the next starts, and ClassifyLine sorts
 * that range by its first non-blank byte; LineReader joins the two, and SplitLines collects what
 * it yields. Nothing here keeps state, so a span means something only with the text it was made
 * from.
 */
#include "platform/profile/ini_text.h"

#include <cstring>

namespace plat::ini {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view Trim(std::string_view text)
{
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    size_t last = text.size();
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

static char FoldLetter(char c)
{
    // Must fold the same bytes as FoldedHash, or names that compare equal would hash apart and
    // lookups would miss them. Bytes outside A to Z must match exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldLetter(a[i]) != FoldLetter(b[i]))
            return false;
    }
    return true;
}

// The span of the trimmed bytes text[from, to).
static Span TrimmedSpan(std::string_view text, uint32_t from, uint32_t to)
{
    while (from < to && IsBlank(text[from]))
        ++from;
    while (to > from && IsBlank(text[to - 1]))
        --to;
    // An all-blank range ends as an empty span at `to`.
    return Span{from, to - from};
}

Line ClassifyLine(std::string_view text, uint32_t start, uint32_t length, uint32_t end)
{
    Line line;
    line.start = start;
    line.length = length;
    line.end = end;
    const uint32_t stop = start + length;
    uint32_t first = start;
    while (first < stop && IsBlank(text[first]))
        ++first;
    if (first == stop)
        return line;   // Blank
    if (text[first] == ';') {
        line.kind = LineKind::Comment;
        return line;
    }
    if (text[first] == '[') {
        // The name runs to the last "]"; a "[" line without one is read as a key line.
        for (uint32_t i = stop; i > first + 1; --i) {
            // The lowest byte tested is the one after "[", so "[]" is a header with an empty name.
            if (text[i - 1] == ']') {
                line.kind = LineKind::Section;
                line.name = TrimmedSpan(text, first + 1, i - 1);
                return line;
            }
        }
    }
    const char* equals = static_cast<const char*>(std::memchr(&text[first], '=', stop - first));
    if (equals == nullptr) {
        line.kind = LineKind::Other;
        return line;
    }
    // In "a = b=c" the "=" is at 2, so the name is "a" and the value "b=c". A line that starts
    // with "=" is still a key line, with an empty name.
    const uint32_t at = static_cast<uint32_t>(equals - text.data());
    line.kind = LineKind::Key;
    line.name = TrimmedSpan(text, first, at);
    line.value = TrimmedSpan(text, at + 1, stop);
    return line;
}

uint32_t ByteOrderMarkLength(std::string_view text)
{
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

LineEnd FindLineEnd(std::string_view text, uint32_t start)
{
    const char* base = text.data();
    const uint32_t size = static_cast<uint32_t>(text.size());
    uint32_t stop = start;
    while (stop < size && base[stop] != '\n' && base[stop] != '\r')
        ++stop;
    uint32_t next = stop;
    // CR LF counts as one end: in "a\r\nb" stop is 1 and next is 3.
    if (next < size)
        next += (base[next] == '\r' && next + 1 < size && base[next + 1] == '\n') ? 2 : 1;
    return LineEnd{stop, next};
}

Span HeaderText(std::string_view text, const Line& line)
{
    const uint32_t stop = line.start + line.length;
    uint32_t open = line.start;
    while (open < stop && text[open] != '[')
        ++open;
    if (open >= stop)
        return Span{stop, 0};   // no header
    const void* close = std::memchr(text.data() + open + 1, ']', stop - open - 1);
    // For "[a]b]" this gives "a", where ClassifyLine gives "a]b".
    const uint32_t end = close == nullptr ? stop : static_cast<uint32_t>(static_cast<const char*>(close) - text.data());
    return Span{open + 1, end - open - 1};
}

std::vector<Line> SplitLines(std::string_view text)
{
    std::vector<Line> lines;
    ScanLines(text, [&lines](const Line& line) { lines.push_back(line); });
    return lines;
}

bool IsForeignByte(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    // Tested unsigned, since bytes from 0x80 up would be negative in a signed char and pass for
    // control bytes.
    return (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n' && byte != 0x1a) || byte == 0x7f;
}

bool HoldsSettings(std::string_view text)
{
    for (char c : text) {
        if (IsForeignByte(c))
            return false;
    }
    return true;
}

}
