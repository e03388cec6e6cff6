// Passwords given to vlmadm: read from a file that only its owner may read, or typed at the
// terminal with echo off. They are never shown, logged or kept longer than the call that
// needs them; Wipe clears them.
#pragma once

#include <string>

namespace vlmadm {

inline constexpr size_t kMaxPassword = 32;   // the library's limit on a clear password

// Reads the password from the first line of `path` ("-" is standard input), without its line
// end, in the store's code page (the file is read in the terminal's character set). A file
// that its owner's group or others may access, that belongs to another user (root
// excepted), that is not a regular file, or whose password is longer than 32 characters or
// cannot be put in the code page is refused: false, with `problem` saying why and how to
// put it right.
bool ReadPasswordFile(const std::string& path, std::string& password, std::string& problem);

// Asks at the controlling terminal, echo off. False when there is no terminal or input ended.
// The password is as typed: ToCodePage makes it what the library takes.
bool AskPassword(const char* prompt, std::string& password);

// Turns a password as typed into the store's code page, in place, as a Windows machine
// sharing the store keeps it; false, with the password wiped and `problem` set, when it
// holds a character that the code page has not.
bool ToCodePage(std::string& password, std::string& problem);

// Asks a yes-or-no question at the controlling terminal; false without a terminal or unless
// the answer begins with y.
bool AskYes(const std::string& question);

// True when a person is at a terminal to answer.
bool HaveTerminal();

// Overwrites the text's characters before it is dropped.
void Wipe(std::string& secret);

}
