// The prefix: where it is, its layout on first use, its drives and the Windows and
// system directories.
#include "platform/dos/prefix.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>

#include "platform/dos/internal.h"

namespace {

struct PrefixState {
    std::mutex lock;                // guards the members below
    std::list<std::string> names;   // every prefix ever chosen; the last is current
    bool chosen = false;            // the current prefix's name is settled
    bool laidOut = false;           // its layout was checked since it was chosen
};

PrefixState& State()
{
    static PrefixState state;
    return state;
}

// What was last worked out of a drive's link: its real target, and that directory's
// identity, by which the next look through the link tells whether it still holds.
struct KnownDrive {
    std::string link;   // the link's host path (it names the prefix too)
    std::string root;   // the real path of its target
    dev_t device = 0;   // the target's identity
    ino_t inode = 0;
};

struct DriveCache {
    std::mutex lock;         // guards the drives
    KnownDrive drives[26];   // A: to Z:
};

DriveCache& Drives()
{
    static DriveCache cache;
    return cache;
}

// What stands in the way of a prefix: a step that failed and the system's reason.
std::string Problem(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

std::string CurrentHostDirectory()
{
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr)
        return "/";
    return buffer;
}

// An absolute form of a host path given relative to the working directory, so that the
// prefix stays where it was when the process later changes directory.
std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    std::string base = CurrentHostDirectory();
    if (base.back() != '/')
        base += '/';
    return base + path;
}

std::string DefaultPrefix()
{
    const char* named = std::getenv("VLM_PREFIX");
    if (named != nullptr && *named != '\0')
        return Absolute(named);
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && *data == '/')
        return std::string(data) + "/vlm";
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        home = "/";
    return std::string(home) + "/.local/share/vlm";
}

// Each step of the layout returns what stood in its way, or nothing.
std::string MakeDirectory(const std::string& path)
{
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        return Problem("cannot make", path);
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return Problem("cannot make", path);
    if (!S_ISDIR(info.st_mode))
        return path + " is not a directory";
    return std::string();
}

// Makes every missing directory of an absolute path, as mkdir -p does.
std::string MakeDirectories(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return Problem("cannot make", part);
    }
    return MakeDirectory(path);
}

// A drive link that is missing is made; one that is there, even dangling, is the
// owner's choice and stays.
std::string MakeDriveLink(const std::string& prefix, const char* name, const char* target)
{
    std::string link = prefix + "/dosdevices/" + name;
    struct stat info;
    if (lstat(link.c_str(), &info) == 0)
        return std::string();
    if (symlink(target, link.c_str()) != 0 && errno != EEXIST)
        return Problem("cannot link", link);
    return std::string();
}

std::string LayOut(const std::string& prefix)
{
    std::string problem = MakeDirectories(prefix);
    for (const char* directory : {"/dosdevices", "/drive_c", "/drive_c/WINDOWS", "/drive_c/WINDOWS/SYSTEM"}) {
        if (problem.empty())
            problem = MakeDirectory(prefix + directory);
    }
    if (problem.empty())
        problem = MakeDriveLink(prefix, "c:", "../drive_c");
    if (problem.empty())
        problem = MakeDriveLink(prefix, "z:", "/");
    return problem;
}

// Settles the current prefix's name.
void Choose(PrefixState& state)
{
    if (!state.chosen) {
        state.names.push_back(DefaultPrefix());
        state.chosen = true;
        state.laidOut = false;
    }
}

// Settles the current prefix and lays it out once; what stood in the way, or nothing.
std::string Prepare(PrefixState& state)
{
    Choose(state);
    if (!state.laidOut) {
        std::string problem = LayOut(state.names.back());
        if (!problem.empty())
            return problem;
        state.laidOut = true;
    }
    return std::string();
}

}

const std::string& plat::PrefixDirectory()
{
    PrefixState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    const std::string problem = Prepare(state);
    if (!problem.empty()) {
        std::fprintf(stderr, "vlm: cannot set up the prefix: %s\n", problem.c_str());
        std::abort();
    }
    // Entries of the list are never removed, so a caller's reference stays valid even
    // when another thread switches the prefix.
    return state.names.back();
}

bool plat::PreparePrefix(std::string& problem)
{
    PrefixState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    problem = Prepare(state);
    if (problem.empty())
        return true;
    problem = "cannot set up the prefix: " + problem;
    return false;
}

bool plat::FindPrefix(std::string& problem)
{
    PrefixState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Choose(state);
    const std::string devices = state.names.back() + "/dosdevices";
    struct stat info;
    if (stat(devices.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        problem = "no such prefix: " + state.names.back() + " (it has no dosdevices directory)";
        return false;
    }
    state.laidOut = true;   // taken as it is: nothing is made in it
    return true;
}

void plat::SetPrefixDirectory(const std::string& hostDirectory)
{
    PrefixState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (hostDirectory.empty()) {
        state.chosen = false;
    } else {
        state.names.push_back(Absolute(hostDirectory));
        state.chosen = true;
    }
    state.laidOut = false;
}

std::string plat::PrefixIdentity()
{
    const std::string& prefix = PrefixDirectory();
    struct stat info;
    if (stat(prefix.c_str(), &info) != 0)
        return std::string();
    char text[48];
    std::snprintf(text, sizeof text, "%" PRIuMAX ":%" PRIuMAX, static_cast<uintmax_t>(info.st_dev),
                  static_cast<uintmax_t>(info.st_ino));
    return text;
}

bool plat::MapDrive(char letter, const std::string& hostDirectory)
{
    if (letter >= 'A' && letter <= 'Z')
        letter = static_cast<char>(letter - 'A' + 'a');
    if (letter < 'a' || letter > 'z' || hostDirectory.empty())
        return false;
    std::string devices = PrefixDirectory() + "/dosdevices/";
    std::string link = devices + letter + ':';
    // The new link is made beside the old one and renamed over it, so that the drive is
    // never missing for another thread or process.
    static std::atomic<unsigned> serial{0};   // tells apart the threads of one process
    std::string fresh = link + ".new." + std::to_string(getpid()) + "." + std::to_string(++serial);
    unlink(fresh.c_str());
    if (symlink(Absolute(hostDirectory).c_str(), fresh.c_str()) != 0)
        return false;
    if (rename(fresh.c_str(), link.c_str()) != 0) {
        unlink(fresh.c_str());
        return false;
    }
    return true;
}

bool plat::detail::DriveRoot(char letter, std::string& root, struct stat* status)
{
    if (letter >= 'A' && letter <= 'Z')
        letter = static_cast<char>(letter - 'A' + 'a');
    if (letter < 'a' || letter > 'z') {
        errno = ENOENT;
        return false;
    }
    std::string link = PrefixDirectory() + "/dosdevices/" + letter + ':';
    // One stat through the link tells whether the drive still leads to the directory
    // whose real path was worked out before; only a new target is followed link by link.
    struct stat info;
    if (stat(link.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    DriveCache& cache = Drives();
    std::lock_guard<std::mutex> guard(cache.lock);
    KnownDrive& known = cache.drives[letter - 'a'];
    if (known.link != link || known.device != info.st_dev || known.inode != info.st_ino) {
        char real[PATH_MAX];
        if (realpath(link.c_str(), real) == nullptr)
            return false;
        known = KnownDrive{link, real, info.st_dev, info.st_ino};
    }
    root = known.root;
    if (status != nullptr)
        *status = info;
    return true;
}

UINT plat::detail::CopyOut(const std::string& text, LPSTR buffer, UINT size)
{
    if (text.size() + 1 > UINT(~UINT(0)))
        return 0;
    if (buffer == nullptr || text.size() + 1 > size)
        return static_cast<UINT>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<UINT>(text.size());
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size)
{
    plat::PrefixDirectory();
    return plat::detail::CopyOut("C:\\WINDOWS", buffer, size);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size)
{
    plat::PrefixDirectory();
    return plat::detail::CopyOut("C:\\WINDOWS\\SYSTEM", buffer, size);
}
