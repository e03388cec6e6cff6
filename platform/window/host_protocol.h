// The line protocol between the platform and the dialog-host program vlm-dialog-host
// (docs/dialog-hosts.md). Both sides compile this one file, so that a word means the
// same on either end; it needs nothing but the standard library.
//
// A line is words separated by single blanks and ended by a line feed. Numbers are
// decimal; a text is one word: every byte outside '!'..'~', and '%' and '-', is written
// %XX in upper-case hex, and the empty text is "-". Texts are the platform's own bytes
// (the Windows code page 1252); the host program turns them into the toolkit's UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plat::hostproto {

inline constexpr int kVersion = 2;
inline constexpr std::string_view kGreeting = "vlm-dialog-host";   // "vlm-dialog-host 2"
inline constexpr size_t kMaxLine = 4096;                           // longest line either side sends, line feed included
inline constexpr int kChannelFd = 3;                               // the host program's end of the socket pair

// How a dialog lies on the platform's screen, as the "dialog" line says: centred over its
// owner's client area (or over the screen, without an owner), or anywhere else.
inline constexpr std::string_view kCentred = "centred";
inline constexpr std::string_view kPlaced = "placed";

// Encodes text into out (at most capacity bytes, no terminator); returns the length, or
// 0 when it does not fit. Written for buffers that the caller keeps locked and wipes.
size_t EncodeInto(const char* text, size_t length, char* out, size_t capacity);
// Decodes a word into out (at most capacity bytes); false when the word is malformed
// or too long. *length receives the number of bytes.
bool DecodeInto(std::string_view word, char* out, size_t capacity, size_t* length);

// The same for texts that are no secret.
std::string Encode(std::string_view text);
bool Decode(std::string_view word, std::string* text);

// The words of a line (without its line feed).
std::vector<std::string_view> Split(std::string_view line);

// A decimal number within [low, high]; false otherwise.
bool ParseNumber(std::string_view word, long low, long high, long* value);

}
