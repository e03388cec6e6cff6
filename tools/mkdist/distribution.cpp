// Building the distribution directory: made whole beside its final place, then renamed.
#include "tools/mkdist/distribution.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tools/mkdist/file_copy.h"
#include "tools/mkdist/locate_installer.h"

namespace mkdist {

namespace {

// Always written as the last stage of a build. A manifest entry of the script kind under this name
// adds no second copy.
constexpr const char* kScriptName = "INSTALL.INF";
constexpr const char* kInstallerName = "install";

// Works on the text alone: "a/b" gives "a", "/x" gives "/" and a bare "x" gives ".", so a name can
// always be joined to the result with a slash.
std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// stat follows symbolic links, so a link to a regular file counts. Any failure of stat, a missing
// file included, reads as false.
bool IsRegularFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A source of the manifest: an absolute path as it is; otherwise beside the manifest,
// then in each search directory, and for a file of the system itself last where this
// installation or build keeps it.
bool FindSource(const std::string& source, const BuildOptions& options, std::string& found)
{
    // An absolute path is never searched for elsewhere, even when nothing is there.
    if (!source.empty() && source[0] == '/') {
        found = source;
        return IsRegularFile(found);
    }
    // The order of this list is the precedence: the first place holding a regular file wins, so a
    // file beside the manifest hides one of the same name in a search directory.
    std::vector<std::string> places{DirectoryOf(options.manifestPath)};
    places.insert(places.end(), options.searchPaths.begin(), options.searchPaths.end());
    for (const std::string& place : SystemFilePlaces(source))
        places.push_back(place);
    for (const std::string& place : places) {
        // The result is overwritten at each try, so after a false return it holds the last path
        // tried and must not be used.
        found = place + "/" + source;
        if (IsRegularFile(found))
            return true;
    }
    return false;
}

// Whether the output may be made: it does not exist, or it is an empty directory.
bool OutputIsFree(const std::string& path, std::string& problem)
{
    struct stat status;
    // lstat does not follow links, so a symbolic link at the output path is refused below, even
    // one that points to an empty directory. Only ENOENT means the name is free; other errors stop
    // the build.
    if (lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return true;
        problem = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        problem = path + ": exists and is not a directory";
        return false;
    }
    DIR* directory = opendir(path.c_str());
    if (directory == nullptr) {
        problem = path + ": " + std::strerror(errno);
        return false;
    }
    bool empty = true;
    while (dirent* entry = readdir(directory)) {
        // Every directory lists "." and "..", so these two do not count as content.
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            empty = false;
    }
    closedir(directory);
    if (!empty)
        problem = path + ": exists and is not empty; mkdist makes a distribution only in a new or empty directory";
    return empty;
}

// The directory being built, and the files written into it: removed again unless kept.
class PendingDirectory {
public:
    // Runs on each early return of the build. An empty path_ means Make never succeeded and there
    // is nothing to remove. The files go first because rmdir removes only an empty directory.
    ~PendingDirectory()
    {
        if (path_.empty() || kept_)
            return;
        for (const std::string& name : written_)
            unlink((path_ + "/" + name).c_str());
        rmdir(path_.c_str());
    }
    bool Make(const std::string& output, std::string& problem)
    {
        // For the output "/srv/out" the pattern is "/srv/.out.mkdist-XXXXXX". Sharing the parent
        // directory lets MoveTo use a plain rename, which cannot cross file systems. mkdtemp fills
        // in the X characters in place, so it needs a writable buffer.
        std::string pattern = DirectoryOf(output) + "/." + BaseName(output) + ".mkdist-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            problem = DirectoryOf(output) + ": cannot make a directory there: " + std::strerror(errno);
            return false;
        }
        path_ = pattern;
        // Its mode on the directory made, through its descriptor: the directory above may
        // be another's to write.
        const int made = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (made >= 0) {
            // mkdtemp creates the directory with mode 0700, which would keep other users out of
            // the finished distribution. With a umask of 022 the result is 0755, with 077 it stays
            // 0700.
            fchmod(made, 0755 & ~CurrentUmask());
            close(made);
        }
        return true;
    }
    std::string File(const std::string& name)
    {
        // The name is recorded before the caller creates the file, so a half-written file is
        // cleaned up too. Files put in the directory without going through here would make the
        // rmdir fail.
        written_.push_back(name);
        return path_ + "/" + name;
    }
    bool MoveTo(const std::string& output, std::string& problem)
    {
        // rename replaces an existing empty directory but fails on one that has gained content
        // since OutputIsFree looked. On failure kept_ stays false and the destructor still removes
        // everything.
        if (rename(path_.c_str(), output.c_str()) != 0) {
            problem = output + ": " + std::strerror(errno);
            return false;
        }
        kept_ = true;
        return true;
    }

private:
    static mode_t CurrentUmask()
    {
        // umask can be read only by setting it, so it is put back at once.
        const mode_t mask = umask(0);
        umask(mask);
        return mask;
    }
    std::string path_;
    std::vector<std::string> written_;
    bool kept_ = false;
};

void Report(const BuildOptions& options, const std::string& name, const std::string& what, unsigned long crc)
{
    if (options.verbose)
        std::printf("%-15s %-28s CRC 0x%08lX\n", name.c_str(), what.c_str(), crc);
}

// Copies one product file into the distribution; its CRC in crc.
bool AddFile(const Entry& entry, const BuildOptions& options, PendingDirectory& pending,
             unsigned long& crc, std::string& problem)
{
    std::string source;
    if (!FindSource(entry.source, options, source)) {
        problem = options.manifestPath + ":" + std::to_string(entry.line) + ": " + entry.source +
                  ": no such file beside the manifest or in a --search directory";
        return false;
    }
    const std::string target = pending.File(entry.distributionName);
    // Both ways of copying return the CRC that ends up in the entry's CRC key.
    CopyResult copied = entry.imploded
                            ? CopyImploded(source, target, entry.codedLiterals, entry.dictionarySize)
                            : CopyPlain(source, target);
    // The state is carried over only after a successful copy, so copied.ok tells below which of
    // the two steps failed.
    if (!copied.ok || !CarryOverFileState(source, target)) {
        problem = copied.ok ? target + ": cannot set its time and mode" : copied.problem;
        return false;
    }
    crc = copied.crc;
    std::string how = entry.imploded ? std::string("imploded ") + (entry.codedLiterals ? "ascii/" : "binary/") +
                                           std::to_string(entry.dictionarySize)
                                     : "copied";
    Report(options, entry.distributionName, how + " from " + BaseName(source), crc);
    return true;
}

bool WriteText(const std::string& path, const std::string& text, std::string& problem)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing before the test flushes the buffer, so a full disk shows up in the stream state.
    // Left to the destructor, that error would be lost. A failed open is caught by the same test.
    file.close();
    if (!file) {
        problem = path + ": cannot be written";
        return false;
    }
    return true;
}

void AppendEntry(std::string& text, unsigned number, const Entry& entry, unsigned long crc)
{
    char method[16];
    char check[16];
    std::snprintf(method, sizeof method, "0x%X", MethodWord(entry));
    // Padded to eight digits: 0x1A2B is written as 0x00001A2B.
    std::snprintf(check, sizeof check, "0x%08lX", crc);
    const std::string n = std::to_string(number);
    text += "SourceFile" + n + "=" + entry.distributionName + "\r\n";
    text += "DestFile" + n + "=" + entry.destinationFile + "\r\n";
    if (entry.section == Section::Files)
        text += "DestPath" + n + "=" + entry.destinationPath + "\r\n";
    text += "Method" + n + "=" + method + "\r\n";
    text += "CRC" + n + "=" + check + "\r\n";
    if (entry.checkWin != 0)
        text += "CheckWin" + n + "=" + std::to_string(entry.checkWin) + "\r\n";
}

}

// crcs must have at least as many elements as the manifest has entries, since it is indexed
// without a check.
std::string ScriptText(const Manifest& manifest, const std::vector<unsigned long>& crcs,
                       const std::string& madeFrom)
{
    // A host file name may hold line breaks; in the comment they would begin lines of the
    // script's own, sections and keys among them.
    std::string from = madeFrom;
    for (char& c : from) {
        // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 names, would
        // be negative and be replaced as well.
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7F)
            c = '?';
    }
    std::string text = "; Made by mkdist from " + from + ". CRCn is the CRC-32 of the installed bytes.\r\n";
    if (!manifest.productName.empty())
        text += "\r\n[Release]\r\nName=" + manifest.productName + "\r\n";
    // One pass per section, each numbering its entries from 0. With entries in the order Files,
    // NetFiles, Files, the first and third become SourceFile0 and SourceFile1 under [Files], and
    // the second becomes SourceFile0 under [NetFiles]. A section without entries gets no heading.
    for (Section section : {Section::Files, Section::NetFiles}) {
        unsigned number = 0;
        for (size_t index = 0; index < manifest.entries.size(); ++index) {
            const Entry& entry = manifest.entries[index];
            if (entry.section != section)
                continue;
            if (number == 0)
                text += section == Section::Files ? "\r\n[Files]\r\n" : "\r\n[NetFiles]\r\n";
            else
                text += "\r\n";
            // The CRC is taken by position in the manifest, not by the number within the section.
            AppendEntry(text, number++, entry, crcs[index]);
        }
    }
    return text;
}

bool BuildDistribution(const Manifest& manifest, const BuildOptions& options, std::string& problem)
{
    if (!OutputIsFree(options.outputDirectory, problem))
        return false;
    if (!IsRegularFile(options.installerPath)) {
        problem = options.installerPath + ": the install program is not there";
        return false;
    }
    // From here on a return before MoveTo succeeds discards the directory and what was recorded in
    // it.
    PendingDirectory pending;
    if (!pending.Make(options.outputDirectory, problem))
        return false;

    // The installer is copied whether or not the manifest lists it, and before the entries,
    // because one of them may need its CRC.
    const std::string installer = pending.File(kInstallerName);
    CopyResult copied = CopyPlain(options.installerPath, installer);
    if (!copied.ok || !CarryOverFileState(options.installerPath, installer)) {
        problem = copied.ok ? installer + ": cannot set its time and mode" : copied.problem;
        return false;
    }
    const unsigned long installerCrc = copied.crc;
    Report(options, kInstallerName, "copied from " + options.installerPath, installerCrc);
    // install looks for the program that draws its windows beside itself first, so that a
    // distribution shows them on a machine where nothing of the system is installed yet.
    if (!options.dialogHostPath.empty()) {
        const std::string host = pending.File(kDialogHostName);
        CopyResult carried = CopyPlain(options.dialogHostPath, host);
        if (!carried.ok || !CarryOverFileState(options.dialogHostPath, host)) {
            problem = carried.ok ? host + ": cannot set its time and mode" : carried.problem;
            return false;
        }
        Report(options, kDialogHostName, "copied from " + options.dialogHostPath, carried.crc);
    }

    // The script cannot carry its own CRC: its entries list 0, no check.
    std::vector<unsigned long> crcs(manifest.entries.size(), 0);
    std::vector<std::string> scriptCopies;
    for (size_t index = 0; index < manifest.entries.size(); ++index) {
        const Entry& entry = manifest.entries[index];
        // The file is already in place under this name, so the entry only takes over its CRC.
        if (entry.kind == SourceKind::Installer && entry.distributionName == kInstallerName) {
            crcs[index] = installerCrc;
        } else if (entry.kind == SourceKind::Installer) {
            // Under another name the installer is a file of its own, copied or imploded as its
            // entry asks. The manifest is const, so the source is set in a copy of the entry.
            Entry copy = entry;
            copy.source = options.installerPath;
            if (!AddFile(copy, options, pending, crcs[index], problem))
                return false;
        } else if (entry.kind == SourceKind::Script) {
            // Further copies of the script wait until after the loop, since its text needs the
            // CRCs of all entries.
            if (entry.distributionName != kScriptName)
                scriptCopies.push_back(entry.distributionName);
        } else if (!AddFile(entry, options, pending, crcs[index], problem)) {
            return false;
        }
    }
    const std::string script = ScriptText(manifest, crcs, BaseName(options.manifestPath));
    if (!WriteText(pending.File(kScriptName), script, problem))
        return false;
    for (const std::string& name : scriptCopies) {
        if (!WriteText(pending.File(name), script, problem))
            return false;
    }
    Report(options, kScriptName, "written", 0);
    // Renaming comes last, so the output path never shows a partly filled distribution.
    return pending.MoveTo(options.outputDirectory, problem);
}

}
