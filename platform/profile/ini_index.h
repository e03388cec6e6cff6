// A parsed INI file, indexed for lookups: the text itself, its sections in file
// order and the key lines of each, a hash table of folded section names, and for each
// section of many keys a table of its folded key names, which find the first section of a
// name, and its first key of a name, in constant time (an installation script lists
// thousands of numbered keys in one section, read one by one). A section of few keys (a
// user of the security store has a handful) is searched in order, which costs no more.
//
// Each section's table is its own and names its keys by their place within the section,
// so that a parse made by splicing a changed section into an older one takes the tables
// of every other section as they are and builds only the changed section's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile/ini_text.h"

namespace plat::ini {

struct IndexedSection {
    Span name;            // trimmed name, as the header spells it
    uint32_t firstKey;    // index of its first key line in ProfileIndex::keys
    uint32_t keyCount;    // number of its key lines, duplicates included
    uint32_t firstSlot;   // its table of key names in ProfileIndex::keySlots_
    uint32_t slotCount;   // the table's size, a power of two; 0 when searched in order
};

struct IndexedKey {
    Span name;    // trimmed key
    Span value;   // trimmed value, quotes still on
};

// Hash of a name with ASCII letters folded: names equal without regard to case hash alike.
uint32_t FoldedHash(std::string_view name);

// One slot of the table of section names: open addressing, so that a lookup reads one
// slot instead of chasing a list node. The slot holds where the name and the section's
// keys lie, so that the reads of the name, of the section record and of its keys, each
// likely a cache miss in a large file, can all be under way at once.
struct SectionSlot {
    uint32_t hash;       // FoldedHash of the name
    uint32_t section;    // index in ProfileIndex::sections_ plus 1; 0 marks an empty slot
    Span name;           // the section's name in the text
    uint32_t firstKey;   // the section's first key line in ProfileIndex::keys_
};
static_assert(sizeof(SectionSlot) == 20);

// One slot of a section's table of key names: the first key line of each folded name.
struct KeySlot {
    uint32_t hash;   // FoldedHash of the name
    uint32_t key;    // index among the section's keys plus 1; 0 marks an empty slot
};
static_assert(sizeof(KeySlot) == 8);

class ProfileIndex {
public:
    // Parses `text` (at most kMaxProfileBytes) in one pass.
    static std::shared_ptr<const ProfileIndex> Build(std::string text);

    // The parse of `text`, which is `old`'s text with the bytes [begin, end) replaced by
    // the `inserted` bytes that start at `begin` in `text`, made from `old` without parsing
    // more than those: the sections and
    // keys before `begin` are taken as they are, those from `end` on are moved by the
    // difference in length. `begin` and `end` must be line starts, the lines from `end`
    // on must start with a header (or be none), and `inserted` must hold no key line
    // before its first header; otherwise the whole text is parsed. A write that changes
    // one section of a large file thus costs its reader one section's parse, not the
    // file's.
    static std::shared_ptr<const ProfileIndex> Spliced(const ProfileIndex& old, size_t begin,
                                                       size_t end, size_t inserted,
                                                       std::string text);

    ProfileIndex(const ProfileIndex&) = delete;
    ProfileIndex& operator=(const ProfileIndex&) = delete;

    // The first section of that name (already trimmed), or null.
    const IndexedSection* FindSection(std::string_view name) const;
    // The first key line of that name (already trimmed) in `section`, or null.
    const IndexedKey* FindKey(const IndexedSection& section, std::string_view key) const;

    const std::vector<IndexedSection>& Sections() const { return sections_; }
    const IndexedKey& Key(uint32_t index) const { return keys_[index]; }
    std::string_view Text(Span span) const { return View(text_, span); }
    // The whole of the file's bytes as parsed.
    std::string_view WholeText() const { return text_; }

private:
    explicit ProfileIndex(std::string text) : text_(std::move(text)) {}
    void Parse();
    bool TakeSplice(const ProfileIndex& old, size_t begin, size_t end, std::string_view inserted);
    void IndexSectionNames();
    void IndexKeyNames(IndexedSection& section);
    void TakeKeyNames(const ProfileIndex& old, IndexedSection& section);

    std::string text_;                       // the file's bytes; spans point into it
    std::vector<IndexedSection> sections_;   // every section header, in file order
    std::vector<IndexedKey> keys_;           // key lines of all sections, in file order
    std::vector<SectionSlot> slots_;         // the first section of each folded name; a
                                             // power of two, at least twice the sections
    std::vector<KeySlot> keySlots_;          // the tables of key names of the sections of
                                             // many keys, one after another in file order
};

// A value as the reading functions hand it out: one enclosing pair of matching double
// or single quotes removed.
std::string_view Unquote(std::string_view value);

}
