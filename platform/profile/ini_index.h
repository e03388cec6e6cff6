// A parsed INI file, indexed for lookups: the text itself, its sections in file
// order and the key lines of each, and a hash of folded section names that finds the
// first section of a name in constant time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/profile/ini_text.h"

namespace plat::ini {

struct IndexedSection {
    Span name;            // trimmed name, as the header spells it
    uint32_t firstKey;    // index of its first key line in ProfileIndex::keys
    uint32_t keyCount;    // number of its key lines, duplicates included
};

struct IndexedKey {
    Span name;            // trimmed key
    Span value;           // trimmed value, quotes still on
};

// Hash and equality of names with ASCII letters folded.
struct FoldedHash {
    size_t operator()(std::string_view name) const;
};
struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const { return EqualFolded(a, b); }
};

class ProfileIndex {
public:
    // Parses `text` (at most kMaxProfileBytes) in one pass.
    static std::shared_ptr<const ProfileIndex> Build(std::string text);

    ProfileIndex(const ProfileIndex&) = delete;
    ProfileIndex& operator=(const ProfileIndex&) = delete;

    // The first section of that name (already trimmed), or null.
    const IndexedSection* FindSection(std::string_view name) const;
    // The first key line of that name (already trimmed) in `section`, or null.
    const IndexedKey* FindKey(const IndexedSection& section, std::string_view key) const;

    const std::vector<IndexedSection>& Sections() const { return sections_; }
    const IndexedKey& Key(uint32_t index) const { return keys_[index]; }
    std::string_view Text(Span span) const { return View(text_, span); }

private:
    explicit ProfileIndex(std::string text) : text_(std::move(text)) {}
    void Parse();

    std::string text_;                       // the file's bytes; spans point into it
    std::vector<IndexedSection> sections_;   // every section header, in file order
    std::vector<IndexedKey> keys_;           // key lines of all sections, in file order
    std::unordered_map<std::string_view, uint32_t, FoldedHash, FoldedEqual> first_;
                                             // folded name -> first section of that name
};

// A value as the reading functions hand it out: one enclosing pair of matching double
// or single quotes removed.
std::string_view Unquote(std::string_view value);

}
