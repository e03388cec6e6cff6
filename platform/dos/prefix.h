// The prefix: a host directory that plays the machine's disks and Windows installation,
// in the manner of a Wine prefix, and the mapping between DOS paths and host paths.
//
// VLM_PREFIX names it; unset, $XDG_DATA_HOME/vlm, else ~/.local/share/vlm. On first use
// it is laid out as dosdevices/c: -> ../drive_c, dosdevices/z: -> /, with
// drive_c/WINDOWS and drive_c/WINDOWS/SYSTEM.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

UINT GetWindowsDirectory(LPSTR buffer, UINT size);
UINT GetSystemDirectory(LPSTR buffer, UINT size);

// DOS current directory of the process (its working directory mapped back), "C:\DIR".
UINT GetCurrentDirectoryDos(LPSTR buffer, UINT size);

namespace plat {

// The prefix's host directory, laid out on first use. Never fails silently: a prefix
// that cannot be made aborts with a message, since nothing can work without it.
const std::string& PrefixDirectory();

// Lays the prefix out now, as PrefixDirectory would, but reports what stands in the way
// instead of aborting: for a program that can say so to a person before it starts.
bool PreparePrefix(std::string& problem);

// Settles the prefix without making anything: for a program that only reads, on a prefix
// that must be there already. False, with `problem` saying so, when the directory is no
// prefix (it has no dosdevices directory, or is not there); true leaves the prefix as it
// is, and nothing afterwards lays it out.
bool FindPrefix(std::string& problem);

// Points the process at another prefix (tests, --prefix); the next call lays it out.
void SetPrefixDirectory(const std::string& hostDirectory);

// Identity of the prefix for naming shared objects: device and inode of its directory.
std::string PrefixIdentity();

// Makes drive `letter` (A to Z) a link to a host directory; replaces an existing link.
bool MapDrive(char letter, const std::string& hostDirectory);

// DOS path to host path. Each component is found case-insensitively: an entry of
// exactly that name, else the first entry in byte order that is equal with ASCII letters
// folded; a component that does not exist keeps the spelling given. "." and ".." never
// climb above the drive's root. Returns 0, or the DOS error: 3 path not found (no such
// drive, or a missing directory in the middle), 15 invalid drive.
int DosToHost(LPCSTR dosPath, std::string& hostPath);

// Host path to DOS path: the drive whose link target is the longest prefix of the real
// host path; Z: catches the rest. Returns false when the result does not fit.
bool HostToDos(const std::string& hostPath, LPSTR buffer, size_t size);

// The entry of a host directory that a DOS name stands for: the entry of exactly that
// name, else the first in byte order equal to it with ASCII letters folded (found through
// the directory's name index, without listing it again). False when there is none.
bool MatchHostEntry(const std::string& directory, const std::string& name, std::string& found);

// The host directories in which Windows looks for a program or a library named without a
// path, in its order: the current directory, the Windows directory, the system directory,
// the directory of the running program, then each directory of PATH (an empty entry is
// the current directory). A directory that cannot be had is left out.
std::vector<std::string> WindowsSearchPath();

}
