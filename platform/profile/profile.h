// The profile (INI file) functions of KERNEL, on WIN.INI and on named files.
//
// Reads follow Windows: names and values trimmed of blanks, one enclosing pair of
// quotes removed, names matched without regard to case, first match wins, ";" starts
// a comment, CR LF, LF or CR end a line. A file name without a directory lies in the
// Windows directory. A null section lists the section names and a null key lists a
// section's keys, each name terminated and the list ended by an extra terminator.
//
// Writes change only the lines they must, hold a record lock for their
// read-modify-write and replace the file atomically. A write whose section, key or
// value would inject lines (CR, LF or NUL anywhere, "]" in a section, "=" in a key or
// a key beginning with "[" or ";") is refused and changes nothing.
#pragma once

#include "platform/types.h"

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                            int size, LPCSTR file);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR file);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

namespace plat {

// Why the last write on this thread was refused, for tools that explain a failure.
enum class ProfileWriteError {
    None,
    InjectedLine,   // CR, LF or NUL in a name or value
    BadSection,     // "]" in the section name
    BadKey,         // "=" in the key, or a key beginning with "[" or ";"
    NoFile,         // the file's DOS path names no mapped drive or directory
    ReadOnly,       // the file carries the read-only attribute
    IoError,        // the lock, the temporary file or the rename failed
    NotPlainFile,   // the name is a symbolic link (where links are refused) or names
                    // something other than a regular file
    NotSettings,    // the file is no settings file (where that is refused): it holds
                    // bytes that no settings file holds (ini::HoldsSettings)
};
ProfileWriteError LastProfileWriteError();
const char* DescribeProfileWriteError(ProfileWriteError error);

// Drops every cached parse; the next read parses the file again.
void FlushProfileCache();

// Whether a final symbolic link in a file's name is followed. The Windows entry points
// follow it (the link stays, the file it names is read and replaced). A program that
// keeps files in a directory others may write refuses it: a link planted there would
// make it read, or replace, a file of its own choosing elsewhere.
enum class ProfileLinks { Follow,
                          Refuse };

// Whether a read-only file refuses the write, as on DOS, or is written all the same
// with its read-only attribute (and every other) kept throughout: for the one program
// that owns the file and keeps it read-only between its accesses.
enum class ProfileReadOnly { Refuse,
                             WriteThrough };

// Whether a file that is no settings file (ini::HoldsSettings: random bytes, a run of
// NULs) is written as Windows writes it, with the new section behind what is there, or
// refused: for a program to which such a file means that its data were lost, and for
// which a section written behind them would read as a fresh start.
enum class ProfileContent { Any,
                            SettingsOnly };

struct ProfileWriteRules {
    ProfileLinks links = ProfileLinks::Follow;
    ProfileReadOnly readOnly = ProfileReadOnly::Refuse;
    ProfileContent content = ProfileContent::Any;
};

// One change of a key: a value to set, or a null value to delete the key. A null key
// deletes the whole section; later changes then make it anew in its place.
struct ProfileKeyChange {
    LPCSTR key;
    LPCSTR value;
};

// Applies the changes, in order, to the first section of that name of the file, in one
// locked read-modify-write and one atomic replacement: a reader, and a crash, see all of
// them or none. The section is made (at the end of the file) when it is missing and a
// change sets a key; the file is made when it is missing. Refused as a whole, changing
// nothing, when any one change would be refused on its own (see WritePrivateProfileString).
// Nonzero on success; LastProfileWriteError says why not.
BOOL WritePrivateProfileKeys(LPCSTR section, const ProfileKeyChange* changes, int count,
                             LPCSTR file, ProfileWriteRules rules = {});

// While one lives on a thread, the reads of that thread through the Windows functions
// look at each file once. The first read of a file in the batch checks it for changes as
// every read does; later reads of it take the version found then, unless the layer has
// dropped a parse meanwhile (as every write through it does). For a program that reads
// one record of a file key by key, an entry of an installation script say: the record
// comes from one version of the file, for one look instead of one for each key, and a
// change by hand shows at the next batch. Batches may nest; the outermost one counts.
class ProfileReadBatch {
public:
    ProfileReadBatch();
    ~ProfileReadBatch();
    ProfileReadBatch(const ProfileReadBatch&) = delete;
    ProfileReadBatch& operator=(const ProfileReadBatch&) = delete;
};

// GetPrivateProfileString with the rule for a final link: with ProfileLinks::Refuse, a
// file whose name is a link, or that is no regular file, reads as missing.
int ReadPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                             int size, LPCSTR file, ProfileLinks links);

}
