// Opening VLMINST.LOG and appending an entry to it.
#include "install/log/log.h"

#include "install/log/log_state.h"
#include "install/resources/resources.h"

namespace inst {

namespace {

constexpr UINT kWindowsDirMost = 770;   // characters of the Windows directory we take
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

}

void LogSetInstance(HINSTANCE instance)
{
    detail::TheLogState().instance = instance;
}

HFILE LogOpen()
{
    char path[kLogPathSize];
    HFILE file = HFILE_ERROR;
    if (BuildLogPath(path)) {
        OFSTRUCT info{};
        file = OpenFile(path, &info, OF_WRITE);
        // A log that is there but refuses writing (read-only, say) is never truncated:
        // it is made only when it does not exist yet.
        if (file == HFILE_ERROR && _dos_creatnew(path, _A_NORMAL, &file) != 0)
            file = HFILE_ERROR;
    }
    if (file == HFILE_ERROR) {
        MessageBeep(MB_ICONHAND);
        StringMessageBox(0, detail::TheLogState().instance, kStrCantOpenLog, kStrNotice, MB_OK);
    }
    return file;
}

WORD LogWrite(WORD level, LPCSTR text)
{
    HFILE file = LogOpen();
    if (file == HFILE_ERROR)
        return kLogCantOpen;
    if (level == kLogWarning)
        MessageBeep(MB_ICONEXCLAMATION);
    bool whole = _llseek(file, 0, 2) >= 0 && AppendText(file, text);
    HFILE closed = _lclose(file);
    return whole && closed == 0 ? kLogWritten : kLogWriteFailed;
}

}
