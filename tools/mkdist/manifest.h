// The manifest of a distribution: the product's name and the files that the installation
// script lists, each with where it goes and how it is copied. See docs/admin-guide.md,
// "mkdist", for the format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdist {

// The program that draws install's windows, carried beside it in every distribution made
// where one is there, under the name by which install looks for it.
inline constexpr const char* kDialogHostName = "vlm-dialog-host";

// The sections of the script that an entry goes into.
enum class Section { Files,
                     NetFiles };

// What the entry's source is: a file of the product, the installer program that every
// distribution carries, or the installation script itself.
enum class SourceKind { File,
                        Installer,
                        Script };

enum class Condition { Always = 0,
                       IfMissing = 1,
                       IfOlder = 2 };

struct Entry {
    Section section = Section::Files;
    SourceKind kind = SourceKind::File;
    std::string source;             // as the manifest names it (host path)
    std::string destinationFile;    // DestFile: at most 15 characters
    std::string destinationPath;    // DestPath: "[Windows]", "[System]" or a DOS directory
    std::string distributionName;   // the file's name in the distribution directory
    bool imploded = false;
    bool codedLiterals = false;   // implode=ascii
    unsigned dictionarySize = 4096;
    Condition condition = Condition::Always;
    bool checkCrc = true;
    int checkWin = 0;   // 0 every version, 1 Windows 3.0 only, 2 never
    int line = 0;       // where the manifest gives it
};

struct Manifest {
    std::string productName;
    std::vector<Entry> entries;
};

// Reads a manifest; false with "FILE:LINE: problem" in *problem on the first error.
bool ReadManifest(const std::string& path, Manifest& manifest, std::string& problem);

// Parses the text of a manifest; name is used in the messages.
bool ParseManifest(const std::string& text, const std::string& name, Manifest& manifest,
                   std::string& problem);

// The method word of an entry: method, condition and CRC switch.
uint16_t MethodWord(const Entry& entry);

// The name an imploded file gets in the distribution when the manifest gives none:
// README.TXT becomes README.TX_, VLMINST becomes VLMINST._ (the DOS custom).
std::string CompressedName(const std::string& name);

}
