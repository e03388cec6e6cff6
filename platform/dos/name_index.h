// The index of a host directory's names by their case-folded form, so that a DOS name
// that matches no entry exactly is found (or found missing) without listing the
// directory again. Inside the platform layer only: the DOS layer's lookups and changes,
// and the writes of the profile functions, which replace files in directories whose
// names the DOS layer looks up (the security store lies in the mailbox root).
//
// An index belongs to one directory (its device and inode) and one version of it (its
// modification time, which every entry made, renamed or removed changes, with its size and
// link count, which some file systems change too). A listing is
// trusted while the directory's time is unchanged; but a file system stamps times in
// ticks (a few milliseconds on Linux's local file systems, two seconds on FAT), and a
// change made in the same tick as an earlier one leaves the time as it was. So a
// directory that changed less than kSettleSeconds before it was listed is listed once
// more when that time has passed, and its index then holds for as long as the directory
// stays unchanged. The same holds after the layer's own changes, which it writes into the
// index as it makes them instead of listing the directory again: a foreign change in the
// tick of one of them may hide behind it, so the directory is listed once more when
// kSettleSeconds have passed since the first own change that no listing has yet
// followed, however many more changes the layer makes meanwhile.
#pragma once

#include <sys/stat.h>

#include <string>

namespace plat::detail {

// The entry of `directory` that `name` stands for when no entry has exactly that name:
// the first entry in byte order equal to it with ASCII letters folded. `status` is the
// directory's status (stat, links followed), which the caller has just taken on its way
// down the path. False when there is no such entry (errno ENOENT) or the directory cannot
// be listed (errno says why: then nothing is known of the name).
bool FindFoldedEntry(const std::string& directory, const struct stat& status, const std::string& name,
                     std::string& found);

// The same for a directory held by a descriptor (O_PATH will do), listed through it, so
// that the names are those of that very directory.
bool FindFoldedEntryAt(int directory, const struct stat& status, const std::string& name, std::string& found);

// Tells the index that this layer made `added` and removed `removed` (either may be
// empty) in `directory`, whose status before the change was `before`. An index that was
// up to date before takes the change and the directory's new time; any other is dropped.
void NoteDirectoryChange(const std::string& directory, const struct stat& before, const std::string& added,
                         const std::string& removed);
// The same, with the directory's status after the change already at hand.
void NoteDirectoryChange(const struct stat& before, const struct stat& after, const std::string& added,
                         const std::string& removed);

// Drops whatever is known of the directory with this status.
void ForgetDirectory(const struct stat& status);

// How long a directory's time must lie before its listing for the listing to be trusted
// alone; the longest tick of the file systems a prefix may live on (FAT's two seconds).
inline constexpr int kSettleSeconds = 2;

}
