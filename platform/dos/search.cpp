// Directory search: _dos_findfirst, _dos_findnext, _dos_findclose.
//
// A search takes a snapshot of the directory when it starts, sorted in byte order
// (after "." and "..", which DOS always lists first), so that deleting the entries
// found, as a tree removal does, never disturbs it. The find_t record names the
// snapshot by a number; a caller may copy the record and go on from the copy later, so
// a new search never ends an old one. A search ends when it runs out or is closed; the
// table keeps at most kMaxSearches, and one abandoned without a close is dropped, the
// least recently used first, when room is needed.
//
// The attribute rule is DOS's: an entry is listed when it has no attribute outside the
// mask together with read-only and archive. Symbolic links are never followed: a link
// is an entry of its own, a file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/internal.h"

namespace {

constexpr size_t kMaxSearches = 1024;

struct FoundEntry {
    std::string name;   // the host name
    unsigned attrib;    // its DOS attributes
    unsigned date;      // DOS date of its last write
    unsigned time;      // DOS time of its last write
    long size;          // its length in bytes
};

struct Search {
    std::vector<FoundEntry> entries;   // the snapshot, in the order they are handed out
    size_t next = 0;                   // the entry the next _dos_findnext hands out
    unsigned long long lastUse = 0;    // for dropping the least recently used
};

struct SearchTable {
    std::mutex lock;                    // guards the members below
    std::map<DWORD, Search> searches;   // the searches under way, by number
    DWORD lastNumber = 0;               // the number given most recently
    unsigned long long clock = 0;       // counts uses, for lastUse
};

SearchTable& Table()
{
    static SearchTable table;
    return table;
}

// Whether `pattern` matches all of `name`: '*' stands for any run of characters, '?' for
// one character or, as on DOS, for nothing at the end of the name or before a dot
// ("FILE?.TXT" finds "FILE.TXT"). Worked as a table from the ends backwards, so that
// no pattern, however many stars it holds, takes more than its length times the name's.
bool MatchFrom(const std::string& pattern, const std::string& name)
{
    size_t width = name.size() + 1;
    std::vector<char> next(width, 0);   // row i + 1 of the table: pattern[i + 1..] against name[j..]
    std::vector<char> row(width, 0);
    next[name.size()] = 1;   // an empty pattern matches only the empty end
    for (size_t i = pattern.size(); i-- > 0;) {
        char p = pattern[i];
        for (size_t j = width; j-- > 0;) {
            bool more = j < name.size();
            bool result;
            if (p == '*')
                result = next[j] || (more && row[j + 1]);
            else if (p == '?')
                result = ((!more || name[j] == '.') && next[j]) || (more && next[j + 1]);
            else
                result = more && plat::AsciiUpper(p) == plat::AsciiUpper(name[j]) && next[j + 1];
            row[j] = result ? 1 : 0;
        }
        std::swap(row, next);
    }
    return next[0] != 0;
}

// DOS name matching, without regard to case: "*.*" and "*" find every name, also one
// without a dot; "NAME.*" finds "NAME"; "NAME." finds only names without a dot.
bool MatchesPattern(const std::string& pattern, const std::string& name)
{
    if (pattern == "*.*" || pattern == "*")
        return true;
    if (MatchFrom(pattern, name))
        return true;
    bool undotted = name.find('.') == std::string::npos;
    size_t length = pattern.size();
    if (undotted && length >= 2 && pattern.compare(length - 2, 2, ".*") == 0)
        return MatchFrom(pattern.substr(0, length - 2), name);
    if (undotted && length >= 1 && pattern.back() == '.')
        return MatchFrom(pattern.substr(0, length - 1), name);
    return false;
}

bool Listed(unsigned attributes, unsigned mask)
{
    return (attributes & ~(mask | _A_RDONLY | _A_ARCH)) == 0;
}

// An entry of the directory open as `directory`, looked at through that descriptor.
bool Describe(int directory, const std::string& name, plat::detail::FinalLink link, FoundEntry& entry)
{
    plat::detail::EntryHandle handle;
    if (handle.Open(directory, name.c_str(), link) != 0)
        return false;
    entry.attrib = handle.Read();
    entry.name = name;
    const struct stat& info = handle.Status();
    plat::ToDosDateTime(info.st_mtime, &entry.date, &entry.time);
    entry.size = S_ISDIR(info.st_mode) ? 0 : static_cast<long>(info.st_size);
    return true;
}

// The entries of the directory open as `directory` (which it closes) that the pattern and
// mask find, in the order of a search. The names are listed and looked at through the
// descriptor, so that they are all of the one directory the walk found.
unsigned Snapshot(int directory, bool atRoot, const std::string& pattern, unsigned mask,
                  std::vector<FoundEntry>& entries)
{
    const int listed = directory < 0 ? -1 : dup(directory);
    DIR* listing = listed < 0 ? nullptr : fdopendir(listed);
    if (listing == nullptr) {
        if (listed >= 0)
            close(listed);
        if (directory >= 0)
            close(directory);
        return DOSERR_PATH_NOT_FOUND;
    }
    std::vector<std::string> names;
    while (struct dirent* item = readdir(listing)) {
        std::string name = item->d_name;
        if (name != "." && name != ".." && MatchesPattern(pattern, name))
            names.push_back(name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    // "." and ".." come first, and in subdirectories only: DOS has them there alone.
    std::vector<std::string> dots;
    for (const char* special : {".", ".."}) {
        if (!atRoot && MatchesPattern(pattern, special))
            dots.push_back(special);
    }
    names.insert(names.begin(), dots.begin(), dots.end());
    for (const std::string& name : names) {
        FoundEntry entry;
        // "." and ".." are the directories themselves; every other link is a file of its own.
        const bool special = name == "." || name == "..";
        const plat::detail::FinalLink link = special ? plat::detail::FinalLink::Followed : plat::detail::FinalLink::Itself;
        if (Describe(directory, name, link, entry) && Listed(entry.attrib, mask))
            entries.push_back(entry);
    }
    close(directory);
    return 0;
}

void Fill(const FoundEntry& found, find_t* entry)
{
    entry->attrib = static_cast<char>(found.attrib);
    entry->wr_time = found.time;
    entry->wr_date = found.date;
    entry->size = found.size;
    size_t length = std::min(found.name.size(), sizeof entry->name - 1);
    std::memcpy(entry->name, found.name.c_str(), length);
    entry->name[length] = '\0';
}

void DropLeastRecentlyUsed(SearchTable& table)
{
    auto oldest = table.searches.begin();
    for (auto it = table.searches.begin(); it != table.searches.end(); ++it) {
        if (it->second.lastUse < oldest->second.lastUse)
            oldest = it;
    }
    if (oldest != table.searches.end())
        table.searches.erase(oldest);
}

// Hands out the next entry of search `number`: 0, or 18 when it ran out (it ends then).
unsigned HandOut(SearchTable& table, DWORD number, find_t* entry)
{
    auto it = table.searches.find(number);
    if (it == table.searches.end()) {
        entry->search = 0;
        return DOSERR_NO_MORE_FILES;
    }
    Search& search = it->second;
    if (search.next >= search.entries.size()) {
        table.searches.erase(it);
        entry->search = 0;
        return DOSERR_NO_MORE_FILES;
    }
    Fill(search.entries[search.next++], entry);
    search.lastUse = ++table.clock;
    return 0;
}

// Splits a search pattern into its directory (a DOS path) and the name pattern.
void SplitPattern(const std::string& pattern, std::string& directory, std::string& name)
{
    size_t cut = pattern.find_last_of("\\/");
    if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':')
        cut = 1;
    if (cut == std::string::npos) {
        directory = ".";
        name = pattern;
        return;
    }
    directory = pattern.substr(0, cut + 1);
    name = pattern.substr(cut + 1);
    if (directory.size() == 2 && directory[1] == ':')
        directory += '.';   // "C:" alone is the current directory of the drive
}

}

unsigned _dos_findfirst(LPCSTR pattern, unsigned attributes, find_t* entry)
{
    if (entry == nullptr)
        return DOSERR_INVALID_HANDLE;
    entry->search = 0;
    if (pattern == nullptr || *pattern == '\0')
        return DOSERR_FILE_NOT_FOUND;
    std::string directory;
    std::string name;
    SplitPattern(pattern, directory, name);
    if (name.empty())
        return DOSERR_NO_MORE_FILES;   // a pattern that ends in a backslash finds nothing
    plat::detail::WalkedPath walked;
    int error = walked.Walk(directory.c_str());
    if (error != 0)
        return static_cast<unsigned>(error);
    // Below a guarded tree a directory reached through a link is searched no more than
    // it is walked into.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (walked.LastLink() == plat::detail::FinalLink::Followed ? 0 : O_NOFOLLOW);
    Search search;
    unsigned result = Snapshot(openat(walked.directory, walked.Name(), flags), walked.dos.components.empty(), name,
                               attributes, search.entries);
    if (result != 0)
        return result;
    SearchTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (table.searches.size() >= kMaxSearches)
        DropLeastRecentlyUsed(table);
    DWORD number = table.lastNumber + 1;
    while (number == 0 || table.searches.count(number) != 0)
        ++number;
    table.lastNumber = number;
    table.searches.emplace(number, std::move(search));
    entry->search = number;
    return HandOut(table, number, entry);
}

unsigned _dos_findnext(find_t* entry)
{
    if (entry == nullptr)
        return DOSERR_INVALID_HANDLE;
    SearchTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    return HandOut(table, entry->search, entry);
}

unsigned _dos_findclose(find_t* entry)
{
    if (entry == nullptr)
        return 0;
    SearchTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.searches.erase(entry->search);
    entry->search = 0;
    return 0;
}
