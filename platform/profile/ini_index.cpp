#include "platform/profile/ini_index.h"

namespace plat::ini {

size_t FoldedHash::operator()(std::string_view name) const
{
    // FNV-1a over the folded bytes: cheap, and names are short.
    uint64_t hash = 1469598103934665603ull;
    for (char c : name) {
        const unsigned char folded =
            static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
        hash = (hash ^ folded) * 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

std::shared_ptr<const ProfileIndex> ProfileIndex::Build(std::string text)
{
    // The index is built in its final place: the hash keys point into text_.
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
            const uint32_t number = static_cast<uint32_t>(sections_.size());
            sections_.push_back(
                IndexedSection{line.name, static_cast<uint32_t>(keys_.size()), 0});
            first_.try_emplace(View(text_, line.name), number);   // the first one wins
            inSection = true;
        } else if (line.kind == LineKind::Key && inSection) {
            keys_.push_back(IndexedKey{line.name, line.value});
            ++sections_.back().keyCount;
        }
    });
}

const IndexedSection* ProfileIndex::FindSection(std::string_view name) const
{
    const auto found = first_.find(name);
    return found == first_.end() ? nullptr : &sections_[found->second];
}

const IndexedKey* ProfileIndex::FindKey(const IndexedSection& section, std::string_view key) const
{
    for (uint32_t i = section.firstKey; i < section.firstKey + section.keyCount; ++i) {
        if (EqualFolded(Text(keys_[i].name), key))
            return &keys_[i];
    }
    return nullptr;
}

std::string_view Unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

}
