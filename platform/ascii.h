// Character tests and case folding of plain ASCII, the same whatever the locale: names,
// paths, keys and switches of this system compare their letters a-z and A-Z only, and a
// byte above 0x7F is always itself.
#pragma once

#include <string>

namespace plat {

// c with a-z made A-Z; every other byte unchanged.
constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
// c with A-Z made a-z; every other byte unchanged.
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A copy of text with a-z made A-Z.
inline std::string AsciiUpper(std::string text)
{
    for (char& c : text)
        c = AsciiUpper(c);
    return text;
}
// A copy of text with A-Z made a-z.
inline std::string AsciiLower(std::string text)
{
    for (char& c : text)
        c = AsciiLower(c);
    return text;
}
// Makes a-z A-Z in a terminated text, in place.
inline void AsciiUpperInPlace(char* text)
{
    for (; *text != '\0'; ++text)
        *text = AsciiUpper(*text);
}

constexpr bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A space or a tab: what separates the words of a command line or a program's name.
constexpr bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
// The white space of C's isspace in the "C" locale: space, \t, \n, \v, \f and \r.
constexpr bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The value of c as a digit of base (2 to 36; letters of either case stand for 10 and up),
// or -1 when it is none.
constexpr int AsciiDigitValue(char c, unsigned base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'z')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z')
        value = c - 'A' + 10;
    return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

}
