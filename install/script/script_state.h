// The state of the file pass: the section walked, the next entry number, and the whole
// paths of an entry refused for its length.
#pragma once

#include "install/script/install_state.h"
#include "install/script/script.h"

namespace inst::detail {

// Room for a path that does not fit an entry, so that the message about it can show it:
// a source directory of 259 characters, a backslash and a SourceFile of 255, with room
// to spare. A longer text is cut in the message only; no copy is ever made from it.
inline constexpr int kWorkPathSize = 1024;

struct ScriptState {
    char section[kSectionChars + 1];     // "Files", or "NetFiles" in shared mode
    WORD entryNumber;                    // the entry ReadFileEntry reads next
    bool numbersUsedUp;                  // entry 65535 was read: the list ends there
    char refusedSource[kWorkPathSize];   // the paths of an entry refused for length
    char refusedDest[kWorkPathSize];
};

ScriptState& TheScriptState();

}
