// KERNEL's file functions, the DOS file services of the C run-time, the version number
// and the calendar time.
//
// Attributes: read-only lives in the POSIX write bits; hidden and system in the extended
// attribute user.DOSATTRIB in Samba's and Wine's text form ("0x2"). The layer enforces
// read-only itself, whatever the process's privileges: opening such a file for writing,
// creating or truncating over it, and deleting it fail with DOS error 5.
#pragma once

#include <ctime>

#include "platform/types.h"

// DOS file attributes.
inline constexpr unsigned _A_NORMAL = 0x00;
inline constexpr unsigned _A_RDONLY = 0x01;
inline constexpr unsigned _A_HIDDEN = 0x02;
inline constexpr unsigned _A_SYSTEM = 0x04;
inline constexpr unsigned _A_SUBDIR = 0x10;
inline constexpr unsigned _A_ARCH = 0x20;

// DOS error numbers that the layer reports.
inline constexpr unsigned DOSERR_FILE_NOT_FOUND = 2;
inline constexpr unsigned DOSERR_PATH_NOT_FOUND = 3;
inline constexpr unsigned DOSERR_TOO_MANY_FILES = 4;
inline constexpr unsigned DOSERR_ACCESS_DENIED = 5;
inline constexpr unsigned DOSERR_INVALID_HANDLE = 6;
inline constexpr unsigned DOSERR_INVALID_DRIVE = 15;
inline constexpr unsigned DOSERR_NO_MORE_FILES = 18;
inline constexpr unsigned DOSERR_FILE_EXISTS = 80;
inline constexpr unsigned DOSERR_DISK_FULL = 112;

// OpenFile styles.
inline constexpr UINT OF_READ = 0x0000;
inline constexpr UINT OF_WRITE = 0x0001;
inline constexpr UINT OF_READWRITE = 0x0002;
inline constexpr UINT OF_SHARE_COMPAT = 0x0000;
inline constexpr UINT OF_SHARE_EXCLUSIVE = 0x0010;
inline constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
inline constexpr UINT OF_SHARE_DENY_READ = 0x0030;
inline constexpr UINT OF_SHARE_DENY_NONE = 0x0040;
inline constexpr UINT OF_PARSE = 0x0100;
inline constexpr UINT OF_DELETE = 0x0200;
inline constexpr UINT OF_CREATE = 0x1000;
inline constexpr UINT OF_EXIST = 0x4000;
inline constexpr UINT OF_REOPEN = 0x8000;

// The path field has room for this system's longest paths (261 characters and the
// terminator) rather than the 128 bytes of Windows 3.1, so that OF_REOPEN of a store
// deep in a mailbox root never works on a cut path.
struct OFSTRUCT {
    BYTE cBytes;            // length of the structure
    BYTE fFixedDisk;        // nonzero for a fixed disk
    WORD nErrCode;          // DOS error number of a failed call
    BYTE reserved[4];       // DOS date and time of the file, as Windows keeps them
    char szPathName[262];   // full DOS path of the file opened
};

HFILE OpenFile(LPCSTR path, OFSTRUCT* info, UINT style);
UINT _lread(HFILE file, void* buffer, UINT count);          // HFILE_ERROR (0xFFFF) on error
UINT _lwrite(HFILE file, const void* buffer, UINT count);   // HFILE_ERROR (0xFFFF) on error
LONG _llseek(HFILE file, LONG offset, int origin);          // -1 on error
HFILE _lclose(HFILE file);                                  // 0, or HFILE_ERROR
HFILE _lcreat(LPCSTR path, int attributes);
HFILE _lopen(LPCSTR path, int mode);
LONG _filelength(HFILE file);   // -1 on error

// DOS services of the run-time (the DOS run-time's `_dos_` family): 0 or a DOS error number.
unsigned _dos_getfileattr(LPCSTR path, unsigned* attributes);
// A symbolic link is not followed: it is an entry of its own without read-only, hidden
// or system, and asking it for one of them fails with 5.
unsigned _dos_setfileattr(LPCSTR path, unsigned attributes);
// Neither creates through a symbolic link under the name: _dos_creat fails with 5 there,
// _dos_creatnew with 80, as for any entry that exists.
unsigned _dos_creat(LPCSTR path, unsigned attributes, HFILE* file);      // create or truncate
unsigned _dos_creatnew(LPCSTR path, unsigned attributes, HFILE* file);   // fails on existing
unsigned _dos_getftime(HFILE file, unsigned* date, unsigned* time);
unsigned _dos_setftime(HFILE file, unsigned date, unsigned time);

// Directory search. The record's name field has room for a host name of 255 bytes,
// since host directories are not limited to 8.3 names.
struct find_t {
    DWORD search;       // the layer's handle of the search under way (0: none)
    char attrib;        // attributes of the entry found
    unsigned wr_time;   // DOS time of its last write
    unsigned wr_date;   // DOS date of its last write
    long size;          // its length in bytes
    char name[256];     // its name
};
unsigned _dos_findfirst(LPCSTR pattern, unsigned attributes, find_t* entry);
unsigned _dos_findnext(find_t* entry);
unsigned _dos_findclose(find_t* entry);   // ends a search before it ran out; harmless after

int _mkdir(LPCSTR path);    // one level; 0, or -1
int _rmdir(LPCSTR path);    // an empty directory; 0, or -1
int _unlink(LPCSTR path);   // a file; 0, or -1 (also for a read-only file)
int _access(LPCSTR path, int mode);
// DOS error number of the latest failed _mkdir, _rmdir, _unlink or _access on this thread.
unsigned _doserrno_last();

// Windows version word: low byte major, next byte minor. 3.10 (0x0A03) unless the prefix's
// WIN.INI says [Platform] Version=3.0 (or VLM_WINVER=3.0 in the environment).
DWORD GetVersion();

namespace plat {

// Whether a DOS path names an entry, file or directory alike: its attributes can be read.
bool PathExists(LPCSTR dosPath);

// DOS packed date and time of a host time, in local time: 2-second steps, 1980 to 2107.
void ToDosDateTime(time_t when, unsigned* date, unsigned* time);
time_t FromDosDateTime(unsigned date, unsigned time);

// Seconds since 1970. Tests may hold the clock still with VLM_FAKE_TIME=<seconds>.
time_t CalendarTime();

}
