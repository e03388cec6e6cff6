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

// Where the line that starts at `start` ends: the byte after its last character, and the
// start of the next line (past its CR LF, LF or CR; the text's end for a last line
// without one).
struct LineEnd {
    uint32_t stop = 0;
    uint32_t next = 0;
};
LineEnd FindLineEnd(std::string_view text, uint32_t start);

// The one reader of a file's lines: every reading function, every write's search for its
// section and every line scan of the security library takes its lines from here, so
// that a byte-order mark and CR-only line ends read alike everywhere. `text` is at most
// kMaxProfileBytes long.
class LineReader {
public:
    // From the first line, which starts after a byte-order mark.
    explicit LineReader(std::string_view text)
        : text_(text), next_(ByteOrderMarkLength(text)) {}
    // From `start`, which must be the start of a line.
    LineReader(std::string_view text, uint32_t start) : text_(text), next_(start) {}

    // The next line, classified; false at the end of the text.
    bool Next(Line& line)
    {
        if (next_ >= text_.size())
            return false;
        const LineEnd end = FindLineEnd(text_, next_);
        line = ClassifyLine(text_, next_, end.stop - next_, end.next);
        next_ = end.next;
        return true;
    }

private:
    std::string_view text_;
    uint32_t next_;   // where the next line starts
};

// Calls visit(const Line&) for every line of `text` in order.
template <class Visit>
void ScanLines(std::string_view text, Visit&& visit)
{
    LineReader reader(text);
    Line line;
    while (reader.Next(line))
        visit(line);
}

// The bytes between a header's "[" and the first "]" after it, untrimmed: the section's
// name exactly as the header spells it, as the security library's line scans take it
// (the reading functions take the trimmed text up to the last "]", line.name). `line`
// is a Section line of `text`.
Span HeaderText(std::string_view text, const Line& line);

// Every line of `text`, in order.
std::vector<Line> SplitLines(std::string_view text);

// Whether a byte is one that no settings file holds: NUL, and the control bytes other
// than tab, CR, LF and ^Z (which editors and old masters leave). The library's writes
// never put one there, so one in a file is what a damaged disk, a crash that zeroed a
// block or a copy of another file left.
bool IsForeignByte(char c);

// Whether `text` is a settings file at all: it holds no foreign byte. A file without
// sections (comments only, key lines before any section, or nothing) is one, without
// settings; random bytes and runs of NUL are none.
bool HoldsSettings(std::string_view text);

}
