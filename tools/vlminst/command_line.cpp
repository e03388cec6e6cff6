// The command line that install hands over: the distribution directory, then /a or /n.
#include "tools/vlminst/vlminst.h"

#include "platform/ascii.h"

namespace vlminst {

namespace {

// The mode a last word names, or false when it is no switch.
bool ReadSwitch(LPCSTR word, int length, Mode& mode)
{
    if (length != 2 || (word[0] != '/' && word[0] != '-'))
        return false;
    char letter = plat::AsciiLower(word[1]);
    if (letter == 'a')
        mode = Mode::Shared;
    else if (letter == 'n')
        mode = Mode::Workstation;
    else
        return false;
    return true;
}

}

bool ParseCommandLine(LPCSTR commandLine, SetupState& state)
{
    state.mode = Mode::Ordinary;
    state.sourceDirectory[0] = '\0';
    if (commandLine == nullptr)
        return false;
    LPCSTR begin = commandLine;
    while (plat::IsSpaceOrTab(*begin))
        ++begin;
    int length = lstrlen(begin);
    while (length > 0 && plat::IsSpaceOrTab(begin[length - 1]))
        --length;
    // The switch, when there is one, is the last word; the directory is all before it,
    // blanks included, since the installer passes a directory as it is.
    int wordStart = length;
    while (wordStart > 0 && !plat::IsSpaceOrTab(begin[wordStart - 1]))
        --wordStart;
    if (wordStart > 0 && ReadSwitch(begin + wordStart, length - wordStart, state.mode)) {
        length = wordStart;
        while (length > 0 && plat::IsSpaceOrTab(begin[length - 1]))
            --length;
    }
    if (length == 0 || length > kDirectoryChars)
        return false;
    lstrcpyn(state.sourceDirectory, begin, length + 1);
    if (state.sourceDirectory[length - 1] != '\\')
        lstrcat(state.sourceDirectory, "\\");
    return true;
}

}
