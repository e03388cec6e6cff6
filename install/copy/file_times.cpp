// Which of two files is the newer, by their DOS dates and times.
#include "install/copy/copy.h"

namespace inst {

namespace {

// The DOS date and time of a file, opened for reading and closed again; false when it
// cannot be opened or its date read.
bool ReadFileTime(LPCSTR path, unsigned* date, unsigned* time)
{
    OFSTRUCT info{};
    HFILE file = OpenFile(path, &info, OF_READ);
    if (file == HFILE_ERROR)
        return false;
    bool read = _dos_getftime(file, date, time) == 0;
    _lclose(file);
    return read;
}

}

int16_t CompareFileTimes(LPCSTR first, LPCSTR second)
{
    unsigned firstDate = 0, firstTime = 0, secondDate = 0, secondTime = 0;
    if (!ReadFileTime(first, &firstDate, &firstTime) ||
        !ReadFileTime(second, &secondDate, &secondTime))
        return 0;
    // Both words compare as unsigned 16-bit values: the date first, then the time.
    WORD a = static_cast<WORD>(firstDate), b = static_cast<WORD>(secondDate);
    if (a == b) {
        a = static_cast<WORD>(firstTime);
        b = static_cast<WORD>(secondTime);
    }
    return a < b ? -1 : a > b ? 1
                              : 0;
}

}
