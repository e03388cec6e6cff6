// Arbitrary bytes as an INI file: every reading function and listing, at several
// buffer sizes, and one write, whose result must read back.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/profile/profile_host.h"

namespace {

// The fuzzer's own directory, removed when the run ends.
struct FuzzDirectory {
    std::string directory;
    FuzzDirectory()
    {
        // Memory-backed where there is one: every write flushes its file to disk.
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "vlm-profile-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        directory = pattern;
    }
    ~FuzzDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
};

const std::string& FuzzFile()
{
    static FuzzDirectory made;
    static const std::string path = made.directory + "/fuzz.ini";
    return path;
}

// Checks the list rule on a buffer filled by a listing: within the size, ended by
// two terminators, or by one when empty.
void CheckList(const char* buffer, int size, int count)
{
    if (count < 0 || (size >= 1 && count > size - 1))
        std::abort();
    if (size >= 1 && buffer[count] != '\0')
        std::abort();
}

void ReadEverything(const std::string& path, const std::string& section, const std::string& key)
{
    static const int kSizes[] = {1, 2, 3, 7, 64, 4096};
    static char buffer[4097];
    for (int size : kSizes) {
        std::memset(buffer, 'X', sizeof buffer);
        int count = plat::profile::ReadProfileString(path, section.c_str(), key.c_str(), "d",
                                                     buffer, size);
        if (count < 0 || count > size - 1 || buffer[count] != '\0' || buffer[size] != 'X')
            std::abort();
        count = plat::profile::ReadProfileString(path, nullptr, nullptr, "d", buffer, size);
        CheckList(buffer, size, count);
        count = plat::profile::ReadProfileString(path, section.c_str(), nullptr, "d", buffer, size);
        CheckList(buffer, size, count);
        if (buffer[size] != 'X')
            std::abort();
    }
    plat::profile::ReadProfileInt(path, section.c_str(), key.c_str(), 7);
}

// The parse a writer leaves in the cache, made by splicing the changed section into the
// parse of the file before, must be the parse of the file's bytes as written.
void CheckWrittenParse(const std::string& path)
{
    const auto kept = plat::profile::LoadProfile(path);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto fresh = plat::ini::ProfileIndex::Build(bytes);
    if (!kept || kept->WholeText() != fresh->WholeText() || kept->Sections().size() != fresh->Sections().size())
        std::abort();
    for (size_t i = 0; i < fresh->Sections().size(); ++i) {
        const plat::ini::IndexedSection& a = kept->Sections()[i];
        const plat::ini::IndexedSection& b = fresh->Sections()[i];
        if (kept->Text(a.name) != fresh->Text(b.name) || a.keyCount != b.keyCount || a.firstKey != b.firstKey)
            std::abort();
        for (uint32_t k = 0; k < a.keyCount; ++k) {
            const plat::ini::IndexedKey& x = kept->Key(a.firstKey + k);
            const plat::ini::IndexedKey& y = fresh->Key(b.firstKey + k);
            if (kept->Text(x.name) != fresh->Text(y.name) || kept->Text(x.value) != fresh->Text(y.value))
                std::abort();
            // The first key line of the name, found through the kept tables and the fresh ones.
            const plat::ini::IndexedKey* keptFirst = kept->FindKey(a, kept->Text(x.name));
            const plat::ini::IndexedKey* freshFirst = fresh->FindKey(b, fresh->Text(y.name));
            if (keptFirst == nullptr || freshFirst == nullptr || kept->Text(keptFirst->value) != fresh->Text(freshFirst->value))
                std::abort();
        }
        if (kept->FindSection(kept->Text(a.name)) == nullptr)
            std::abort();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first bytes name the section and key to look up and write; the rest is the file.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t first = input.find('\0');
    const size_t second = first == std::string::npos ? first : input.find('\0', first + 1);
    const std::string section = first == std::string::npos ? "s" : input.substr(0, first);
    const std::string key = second == std::string::npos ? "k"
                                                        : input.substr(first + 1, second - first - 1);
    const std::string text = second == std::string::npos ? input : input.substr(second + 1);
    const std::string& path = FuzzFile();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    plat::FlushProfileCache();
    ReadEverything(path, section, key);
    const plat::ProfileWriteError error =
        plat::profile::WriteProfileEntry(path, section.c_str(), key.c_str(), "fuzzed value");
    if (error == plat::ProfileWriteError::None) {
        // A write that was taken must read back, and only the first section is changed.
        std::string value;
        if (!plat::profile::FindProfileValue(path, section.c_str(), key.c_str(), value) || value != "fuzzed value")
            std::abort();
        CheckWrittenParse(path);
        ReadEverything(path, section, key);
        plat::profile::WriteProfileEntry(path, section.c_str(), key.c_str(), nullptr);
        CheckWrittenParse(path);
        plat::profile::WriteProfileEntry(path, section.c_str(), nullptr, nullptr);
    }
    return 0;
}
