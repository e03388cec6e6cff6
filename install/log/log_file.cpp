// Opening VLMINST.LOG and appending an entry to it.
#include "install/log/log.h"

#include "install/log/log_state.h"
#include "install/resources/resources.h"

namespace inst {

namespace {

constexpr UINT kWindowsDirMost = 770;                        // characters of the Windows directory we take
constexpr int kLogPathSize = kWindowsDirMost + 1 + 11 + 1;   // directory, '\', name, terminator

// The log's path: the Windows directory, a backslash unless it ends in one, the name.
// False when the Windows directory cannot be had.
bool BuildLogPath(char (&path)[kLogPathSize])
{
    UINT length = GetWindowsDirectory(path, kWindowsDirMost + 1);
    if (length == 0 || length > kWindowsDirMost)
        return false;
    if (path[length - 1] != '\\')
        lstrcat(path, "\\");
    lstrcat(path, kLogFileName);
    return true;
}

// Writes the whole text at the file's position, in pieces that a 16-bit count can carry.
// No _lwrite of 0 bytes is made, since that would cut the file there.
bool AppendText(HFILE file, LPCSTR text)
{
    constexpr int kPiece = 32768;
    int left = lstrlen(text);
    while (left > 0) {
        UINT count = static_cast<UINT>(left < kPiece ? left : kPiece);
        if (_lwrite(file, text, count) != count)
            return false;
        text += count;
        left -= count;
    }
    return true;
}

// Opens the log for writing, or creates it when it does not exist yet (`created` says
// which). A log that is there but refuses writing (read-only, say) is never truncated.
HFILE OpenOrCreateLog(char (&path)[kLogPathSize], bool& created)
{
    created = false;
    HFILE file = HFILE_ERROR;
    if (BuildLogPath(path)) {
        OFSTRUCT info{};
        file = OpenFile(path, &info, OF_WRITE);
        if (file == HFILE_ERROR && _dos_creatnew(path, _A_NORMAL, &file) == 0)
            created = true;
    }
    return file;
}

void ShowLogProblem(UINT textNumber)
{
    MessageBeep(MB_ICONHAND);
    StringMessageBox(0, detail::TheLogState().instance, textNumber, kStrNotice, MB_OK);
}

// Takes out what reached the log of an entry that did not reach it whole; a log that the
// entry created goes again.
void TakeBackEntry(LPCSTR path, HFILE file, LONG end, bool created)
{
    if (end >= 0 && _llseek(file, end, 0) == end)
        _lwrite(file, "", 0);   // a write of nothing cuts the file where it stands
    _lclose(file);
    if (created && end == 0) {
        OFSTRUCT info{};
        OpenFile(path, &info, OF_DELETE);
    }
}

}

void LogSetInstance(HINSTANCE instance)
{
    detail::TheLogState().instance = instance;
}

HFILE LogOpen()
{
    char path[kLogPathSize];
    bool created = false;
    HFILE file = OpenOrCreateLog(path, created);
    if (file == HFILE_ERROR)
        ShowLogProblem(kStrCantOpenLog);
    return file;
}

WORD LogWrite(WORD level, LPCSTR text)
{
    char path[kLogPathSize];
    bool created = false;
    HFILE file = OpenOrCreateLog(path, created);
    if (file == HFILE_ERROR) {
        ShowLogProblem(kStrCantOpenLog);
        return kLogCantOpen;
    }
    if (level == kLogWarning)
        MessageBeep(MB_ICONEXCLAMATION);
    LONG end = _llseek(file, 0, 2);
    if (end >= 0 && AppendText(file, text)) {
        if (_lclose(file) == 0)
            return kLogWritten;
    } else {
        TakeBackEntry(path, file, end, created);
    }
    ShowLogProblem(kStrCantWriteLog);
    return kLogWriteFailed;
}

}
