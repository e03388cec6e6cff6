// VLMINST's lines in VLMINST.LOG, the installer's log in the Windows directory. Like the
// installer's entries, each is appended whole and ends in CR LF, and the log is opened
// and closed for every line so that each reaches the disk at once.
#include "tools/vlminst/vlminst.h"

#include <cstdarg>

namespace vlminst {

namespace {

constexpr const char* kLogName = "VLMINST.LOG";
constexpr const char* kLinePrefix = "VLMINST: ";
constexpr int kPathSize = 261 + 1 + 11 + 1;

bool BuildLogPath(char (&path)[kPathSize])
{
    UINT length = GetWindowsDirectory(path, 262);
    if (length == 0 || length > 261)
        return false;
    if (path[length - 1] != '\\')
        lstrcat(path, "\\");
    lstrcat(path, kLogName);
    return true;
}

// Opens the log for appending: the file that is there, or a new one. A log that refuses
// writing is never truncated.
HFILE OpenLog()
{
    char path[kPathSize];
    if (!BuildLogPath(path))
        return HFILE_ERROR;
    OFSTRUCT info{};
    HFILE file = OpenFile(path, &info, OF_WRITE);
    if (file == HFILE_ERROR && _dos_creatnew(path, _A_NORMAL, &file) != 0)
        file = HFILE_ERROR;
    return file;
}

}

bool SetupLog(LPCSTR format, ...)
{
    // The line is the prefix, the formatted text (at most 1023 characters) and CR LF.
    char text[WSPRINTF_LIMIT];
    va_list arguments;
    va_start(arguments, format);
    wvsprintf(text, format, arguments);
    va_end(arguments);
    char line[WSPRINTF_LIMIT + 16];
    lstrcpy(line, kLinePrefix);
    lstrcat(line, text);
    lstrcat(line, "\r\n");

    HFILE file = OpenLog();
    if (file == HFILE_ERROR)
        return false;
    UINT length = static_cast<UINT>(lstrlen(line));
    bool whole = _llseek(file, 0, 2) >= 0 && _lwrite(file, line, length) == length;
    return _lclose(file) == 0 && whole;
}

void Wipe(void* buffer, size_t size)
{
    volatile char* bytes = static_cast<volatile char*>(buffer);
    for (size_t index = 0; index < size; ++index)
        bytes[index] = 0;
}

}
