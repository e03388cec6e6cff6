// The lines of an INI file as Windows reads them: where each line starts and ends,
// what kind of line it is, and where its trimmed name and value lie.
//
// Format notes, as Windows (and Wine) read profile files:
// - A line ends at CR LF, LF or CR; the last line may have no end.
// - A UTF-8 byte-order mark at the very start of the file (EF BB BF, which editors of
//   today write) is read as nothing: it belongs to no line, so that the first line is
//   what follows it, and a write, which changes only the lines it must, keeps it.
// - Blanks are space, tab, vertical tab, form feed and ^Z (0x1A), which old editors
//   and CD-ROM masters leave in files; they are trimmed around names and values.
// - A line whose first non-blank character is ";" is a comment. Nothing else is.
// - A line whose first non-blank character is "[" and that holds a "]" after it is a
//   section header; the name runs to the LAST "]" of the line, as Wine finds it.
// - Any other line holding "=" is a key line: the key before the first "=", the value
//   after it. A line with neither is kept but is no key (Windows does not list it).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace plat::ini {

// A run of bytes of the file's text.
struct Span {
    uint32_t offset = 0;   // first byte
    uint32_t length = 0;   // number of bytes
};

enum class LineKind : uint8_t { Blank,
                                Comment,
                                Section,
                                Key,
                                Other };

struct Line {
    uint32_t start = 0;    // first byte of the line
    uint32_t length = 0;   // bytes before the line end
    uint32_t end = 0;      // first byte of the next line (past the line end)
    LineKind kind = LineKind::Blank;
    Span name;    // trimmed section name or key (Section, Key)
    Span value;   // trimmed value (Key)
};

// Files are held whole in memory with 32-bit offsets; a larger file is not read.
inline constexpr size_t kMaxProfileBytes = 256u * 1024u * 1024u;

bool IsBlank(char c);

// `text` without its leading and trailing blanks.
std::string_view Trim(std::string_view text);

// Equal when ASCII letters are folded, as Windows matches section and key names.
bool EqualFolded(std::string_view a, std::string_view b);

// The bytes of `span` in `text`.
inline std::string_view View(std::string_view text, Span span)
{
    return text.substr(span.offset, span.length);
}

// Classifies the line text[start, start + length).
Line ClassifyLine(std::string_view text, uint32_t start, uint32_t length, uint32_t end);

// The bytes of a leading UTF-8 byte-order mark: 3, or 0 when there is none.
uint32_t ByteOrderMarkLength(std::string_view text);

// Calls visit(const Line&) for every line of `text` in order. `text` is at most
// kMaxProfileBytes long.
template <class Visit>
void ScanLines(std::string_view text, Visit&& visit)
{
    const char* base = text.data();
    const uint32_t size = static_cast<uint32_t>(text.size());
    uint32_t start = ByteOrderMarkLength(text);
    while (start < size) {
        uint32_t stop = start;
        while (stop < size && base[stop] != '\n' && base[stop] != '\r')
            ++stop;
        uint32_t next = stop;
        if (next < size) {
            next += (base[next] == '\r' && next + 1 < size && base[next + 1] == '\n') ? 2 : 1;
        }
        visit(ClassifyLine(text, start, stop - start, next));
        start = next;
    }
}

// Every line of `text`, in order.
std::vector<Line> SplitLines(std::string_view text);

// Whether `text` is a settings file at all: it has a section header, or holds nothing but
// blank lines and comments (an empty file, or a byte-order mark alone). Random bytes, a run
// of NULs, or key lines without any section are none; the functions would read them as a
// file without sections, and a write would add one behind them. The first header ends the
// look, so that a file of settings costs a line or two.
bool HoldsSettings(std::string_view text);

}
