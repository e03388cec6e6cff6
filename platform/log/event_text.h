// The text of one event for the log: what happened, then its particulars as key=value
// pairs, in a fixed buffer:
//
//   session opened: user="JSmith" kind=3 settled=named session=5
//
// A text from outside (a name as typed, a path) is written in double quotes and made
// printable: every byte outside printable ASCII, and the double quote itself, is written
// as \xHH, and so is a backslash that an x follows (a backslash is otherwise itself, so
// that DOS paths read as they are). Nothing that anyone types can therefore end the line,
// close the quotes or pass for an escape. A text too long for its limit is cut and the
// closing quote is followed by "...". An absent text is written as - without quotes.
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace plat {

class EventText {
public:
    // Room for the whole text, terminator included: what the system log takes in a line.
    static constexpr size_t kRoom = 960;

    explicit EventText(LPCSTR what);

    // key=word: a word of the program's own (a kind of outcome, a list of key names);
    // written without quotes, each byte outside printable ASCII or a blank as \xHH.
    EventText& Word(LPCSTR key, LPCSTR word);
    // key="text": a text from outside, quoted and made printable, at most `limit` of its
    // bytes; - for a null text.
    EventText& Text(LPCSTR key, LPCSTR text, size_t limit);
    EventText& Number(LPCSTR key, unsigned long value);

    LPCSTR Line() const { return text_; }
    size_t Length() const { return length_; }

private:
    void Append(const char* bytes, size_t count);
    void AppendPlain(const char* bytes, size_t count);
    void AppendByte(unsigned char byte);
    void AppendEscaped(unsigned char byte);
    void StartPair(LPCSTR key);

    char text_[kRoom];   // the text so far, always terminated
    size_t length_;      // its length
    bool full_;          // something did not fit: the text ends in "..."
};

// Whether a byte is written as it is in a line of the log: printable ASCII, 0x20 to 0x7E.
inline bool IsPrintableLogByte(unsigned char byte)
{
    return byte >= 0x20 && byte <= 0x7E;
}

// Writes \xHH for a byte into out (room for 4 characters).
void FormatEscapedByte(unsigned char byte, char (&out)[4]);

}
