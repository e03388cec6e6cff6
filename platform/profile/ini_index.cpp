#include "platform/profile/ini_index.h"

namespace plat::ini {

uint32_t FoldedHash(std::string_view name)
{
    // FNV-1a over the folded bytes: cheap, and names are short.
    uint32_t hash = 2166136261u;
    for (char c : name) {
        const unsigned char folded =
            static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
        hash = (hash ^ folded) * 16777619u;
    }
    // The table takes the low bits; mix the high ones into them.
    hash ^= hash >> 16;
    hash *= 0x7FEB352Du;
    return hash ^ (hash >> 15);
}

std::shared_ptr<const ProfileIndex> ProfileIndex::Build(std::string text)
{
    // Built in its final place, with the text it indexes.
    std::shared_ptr<ProfileIndex> index(new ProfileIndex(std::move(text)));
    index->Parse();
    return index;
}

void ProfileIndex::Parse()
{
    sections_.reserve(text_.size() / 128 + 1);
    keys_.reserve(text_.size() / 24 + 1);
    bool inSection = false;   // lines before the first header belong to no section
    ScanLines(text_, [this, &inSection](const Line& line) {
        if (line.kind == LineKind::Section) {
            sections_.push_back(
                IndexedSection{line.name, static_cast<uint32_t>(keys_.size()), 0, 0, 0});
            inSection = true;
        } else if (line.kind == LineKind::Key && inSection) {
            keys_.push_back(IndexedKey{line.name, line.value});
            ++sections_.back().keyCount;
        }
    });
    IndexSectionNames();
    for (IndexedSection& section : sections_)
        IndexKeyNames(section);
}

namespace {

// Whether the line that starts at `at` is a section header (or the text ends there).
bool HeaderOrEndAt(std::string_view text, size_t at)
{
    if (at >= text.size())
        return at == text.size();
    Line line;
    LineReader(text, static_cast<uint32_t>(at)).Next(line);
    return line.kind == LineKind::Section;
}

Span Moved(Span span, int64_t by)
{
    return Span{static_cast<uint32_t>(static_cast<int64_t>(span.offset) + by), span.length};
}

}

std::shared_ptr<const ProfileIndex> ProfileIndex::Spliced(const ProfileIndex& old, size_t begin,
                                                          size_t end, size_t inserted,
                                                          std::string text)
{
    std::shared_ptr<ProfileIndex> index(new ProfileIndex(std::move(text)));
    if (begin > index->text_.size() || inserted > index->text_.size() - begin || !index->TakeSplice(old, begin, end, std::string_view(index->text_).substr(begin, inserted))) {
        index->sections_.clear();
        index->keys_.clear();
        index->keySlots_.clear();
        index->Parse();
        return index;
    }
    index->IndexSectionNames();
    return index;
}

// The sections and keys of `old` around the splice, and the parse of what was inserted.
// False when the splice is not one this can follow.
bool ProfileIndex::TakeSplice(const ProfileIndex& old, size_t begin, size_t end,
                              std::string_view inserted)
{
    // The first line starts after a byte-order mark; every other one after a line end.
    const size_t firstLine = ByteOrderMarkLength(old.text_);
    const bool lineStart = begin == firstLine || (begin > firstLine && (old.text_[begin - 1] == '\n' || old.text_[begin - 1] == '\r'));
    if (begin > end || end > old.text_.size() || text_.size() != old.text_.size() - (end - begin) + inserted.size() || !lineStart || !HeaderOrEndAt(old.text_, end))
        return false;
    const int64_t shift = static_cast<int64_t>(inserted.size()) - static_cast<int64_t>(end - begin);
    size_t section = 0;
    for (; section < old.sections_.size() && old.sections_[section].name.offset < begin; ++section) {
        sections_.push_back(old.sections_[section]);
        TakeKeyNames(old, sections_.back());
    }
    // Keys before the splice: those of the sections taken, all of them before `begin`.
    const uint32_t keysBefore = sections_.empty() ? 0 : sections_.back().firstKey + sections_.back().keyCount;
    keys_.assign(old.keys_.begin(), old.keys_.begin() + keysBefore);
    if (!sections_.empty() && keysBefore > 0 && old.keys_[keysBefore - 1].name.offset >= begin)
        return false;   // the last section taken runs into the splice
    size_t skipped = section;
    while (skipped < old.sections_.size() && old.sections_[skipped].name.offset < end)
        ++skipped;
    const size_t firstInserted = sections_.size();
    bool sawHeader = false;
    bool keyBeforeHeader = false;
    ScanLines(inserted, [&](const Line& line) {
        if (line.kind == LineKind::Section) {
            sections_.push_back(IndexedSection{Moved(line.name, static_cast<int64_t>(begin)),
                                               static_cast<uint32_t>(keys_.size()), 0, 0, 0});
            sawHeader = true;
        } else if (line.kind == LineKind::Key) {
            if (!sawHeader) {
                keyBeforeHeader = true;
                return;
            }
            keys_.push_back(IndexedKey{Moved(line.name, static_cast<int64_t>(begin)),
                                       Moved(line.value, static_cast<int64_t>(begin))});
            ++sections_.back().keyCount;
        }
    });
    if (keyBeforeHeader)
        return false;
    for (size_t made = firstInserted; made < sections_.size(); ++made)
        IndexKeyNames(sections_[made]);
    const uint32_t oldKeysAfter = skipped < old.sections_.size() ? old.sections_[skipped].firstKey
                                                                 : static_cast<uint32_t>(old.keys_.size());
    const int64_t keyShift = static_cast<int64_t>(keys_.size()) - oldKeysAfter;
    for (size_t after = skipped; after < old.sections_.size(); ++after) {
        IndexedSection moved = old.sections_[after];
        moved.name = Moved(moved.name, shift);
        moved.firstKey = static_cast<uint32_t>(moved.firstKey + keyShift);
        sections_.push_back(moved);
        TakeKeyNames(old, sections_.back());
    }
    for (size_t key = oldKeysAfter; key < old.keys_.size(); ++key)
        keys_.push_back(IndexedKey{Moved(old.keys_[key].name, shift), Moved(old.keys_[key].value, shift)});
    return true;
}

void ProfileIndex::IndexSectionNames()
{
    size_t capacity = 8;
    while (capacity < 2 * sections_.size())
        capacity *= 2;
    slots_.assign(capacity, SectionSlot{0, 0, Span{}, 0});
    const size_t mask = capacity - 1;
    for (uint32_t number = 0; number < sections_.size(); ++number) {
        const std::string_view name = Text(sections_[number].name);
        const uint32_t hash = FoldedHash(name);
        size_t at = hash & mask;
        // A name already in the table keeps its first section.
        while (slots_[at].section != 0 &&
               !(slots_[at].hash == hash && EqualFolded(Text(sections_[slots_[at].section - 1].name), name)))
            at = (at + 1) & mask;
        if (slots_[at].section == 0)
            slots_[at] = SectionSlot{hash, number + 1, sections_[number].name, sections_[number].firstKey};
    }
}

namespace {

// A section of at most this many keys is searched in order: a table would cost more to
// build, and to carry through a splice, than it saves.
constexpr uint32_t kKeysSearchedInOrder = 8;

}

void ProfileIndex::IndexKeyNames(IndexedSection& section)
{
    section.firstSlot = static_cast<uint32_t>(keySlots_.size());
    section.slotCount = 0;
    if (section.keyCount <= kKeysSearchedInOrder)
        return;
    uint32_t capacity = 16;
    while (capacity < 2 * section.keyCount)
        capacity *= 2;
    section.slotCount = capacity;
    keySlots_.resize(keySlots_.size() + capacity, KeySlot{0, 0});
    KeySlot* const table = keySlots_.data() + section.firstSlot;
    const uint32_t mask = capacity - 1;
    for (uint32_t key = 0; key < section.keyCount; ++key) {
        const std::string_view name = Text(keys_[section.firstKey + key].name);
        const uint32_t hash = FoldedHash(name);
        uint32_t at = hash & mask;
        // The first key line of a name takes its slot; later ones of that name find it taken.
        while (table[at].key != 0 &&
               !(table[at].hash == hash && EqualFolded(Text(keys_[section.firstKey + table[at].key - 1].name), name)))
            at = (at + 1) & mask;
        if (table[at].key == 0)
            table[at] = KeySlot{hash, key + 1};
    }
}

// The table of a section taken unchanged from `old`: its slots name keys by their place in
// the section, so they hold as they are wherever the section now starts.
void ProfileIndex::TakeKeyNames(const ProfileIndex& old, IndexedSection& section)
{
    const uint32_t from = section.firstSlot;
    section.firstSlot = static_cast<uint32_t>(keySlots_.size());
    keySlots_.insert(keySlots_.end(), old.keySlots_.begin() + from,
                     old.keySlots_.begin() + from + section.slotCount);
}

const IndexedSection* ProfileIndex::FindSection(std::string_view name) const
{
    const uint32_t hash = FoldedHash(name);
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask; slots_[at].section != 0; at = (at + 1) & mask) {
        const SectionSlot& slot = slots_[at];
        if (slot.hash != hash)
            continue;
        const IndexedSection& section = sections_[slot.section - 1];
        __builtin_prefetch(&section);
        __builtin_prefetch(keys_.data() + slot.firstKey);
        if (EqualFolded(Text(slot.name), name))
            return &section;
    }
    return nullptr;
}

const IndexedKey* ProfileIndex::FindKey(const IndexedSection& section, std::string_view key) const
{
    const IndexedKey* const keys = keys_.data() + section.firstKey;
    if (section.slotCount == 0) {
        for (uint32_t i = 0; i < section.keyCount; ++i) {
            if (EqualFolded(Text(keys[i].name), key))
                return &keys[i];
        }
        return nullptr;
    }
    const KeySlot* const table = keySlots_.data() + section.firstSlot;
    const uint32_t hash = FoldedHash(key);
    const uint32_t mask = section.slotCount - 1;
    for (uint32_t at = hash & mask; table[at].key != 0; at = (at + 1) & mask) {
        const IndexedKey& entry = keys[table[at].key - 1];
        if (table[at].hash == hash && EqualFolded(Text(entry.name), key))
            return &entry;
    }
    return nullptr;
}

std::string_view Unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

}
