// The change that one write makes to the text of an INI file. Only the lines the write
// must touch change; every other byte stays as it was.
//
// - Set: the first key line of that name in the first section of that name gets the
//   new value after its "=" and blanks (its key spelling, blanks and line end kept); a
//   value that begins with blanks follows the "=" directly, with its own blanks only.
//   A missing key becomes a new line after the last non-blank line of the section; a
//   missing section becomes a header and the key line at the end of the file.
// - Delete a key (no value): every line of that key in the first section goes, so
//   that a duplicate further down cannot take its place.
// - Delete a section (no key): the first section of that name, its header and every
//   line up to the next header.
// New lines end in CR LF; a last line without an end gets one before anything is
// added after it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::ini {

struct ProfileEdit {
    std::string_view section;                // trimmed section name
    std::optional<std::string_view> key;     // trimmed key; none deletes the section
    std::optional<std::string_view> value;   // new value; none deletes the key
};

// Applies `edit` to `text`. Returns false when the text would not change (nothing to
// delete, or the value is already there); `result` is then left empty.
bool ApplyProfileEdit(std::string_view text, const ProfileEdit& edit, std::string& result);

// One change of a batch on one section.
struct KeyEdit {
    std::optional<std::string_view> key;     // trimmed key; none deletes the section
    std::optional<std::string_view> value;   // new value; none deletes the key
};

// Where a batch changed the text: the bytes [begin, end) of the old text became the
// `inserted` bytes that start at `begin` in the new one.
struct SectionSplice {
    size_t begin = 0;
    size_t end = 0;
    size_t inserted = 0;   // length
};

// Applies `edits`, in order, to the first section named `section` (trimmed), as many
// ApplyProfileEdit calls one after another would, except that a section deleted and
// made again by the batch stays in its place. The file is split into lines once and
// only the section's own lines are edited, so that a batch costs one pass over the
// file. Returns false, `result` empty, when the text would not change.
bool ApplySectionEdits(std::string_view text, std::string_view section,
                       const std::vector<KeyEdit>& edits, std::string& result,
                       SectionSplice* splice = nullptr);

}
