// Just enough JSON to read vlmadm's output back in the tests: objects, arrays, strings (with
// \u escapes below 256), numbers as unsigned integers, true, false and null. A document that
// is not valid JSON does not parse, which is what the tests check first.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vlmadm::test {

// Holds a parsed JSON value as a tree and builds it by recursive descent in a single pass over the
// text. Parse reads one value and then requires the end of the text; ParseValue picks the kind of
// value from its first character, and arrays and objects call it again for their contents. The
// parsing methods share one read position that only moves forward, and a false from one of them
// ends the whole parse. The caller passes a fresh value, since strings and items are appended to
// it, and ignores its contents after a failure.
struct Json {
    enum class Type { Null,
                      Bool,
                      Number,
                      String,
                      Array,
                      Object } type = Type::Null;
    bool boolean = false;
    uint64_t number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    // The member `key`, or a null value when there is none.
    const Json& operator[](const std::string& key) const
    {
        // Static, so the returned reference stays valid and lookups can be chained: a missing
        // member gives a null value whose own members are missing too.
        static const Json none;
        auto found = members.find(key);
        return found == members.end() ? none : found->second;
    }
    bool Has(const std::string& key) const { return members.count(key) != 0; }
};

class JsonParser {
public:
    explicit JsonParser(const std::string& text) : text_(text) {}

    // Parses the whole text (blanks and one line feed around the value allowed).
    bool Parse(Json& value)
    {
        SkipBlanks();
        if (!ParseValue(value))
            return false;
        SkipBlanks();
        // Text left after the value fails the parse: "{} x" stops at the x, short of the end.
        return position_ == text_.size();
    }

private:
    void SkipBlanks()
    {
        while (position_ < text_.size() &&
               (text_[position_] == ' ' || text_[position_] == '\n' || text_[position_] == '\t' ||
                text_[position_] == '\r'))
            ++position_;
    }

    // Skips blanks even when the character does not match; the character itself is consumed only
    // on a match.
    bool Take(char character)
    {
        SkipBlanks();
        if (position_ < text_.size() && text_[position_] == character) {
            ++position_;
            return true;
        }
        return false;
    }

    // Moves on only after a full match, so ParseValue can try one word after another from the same
    // place.
    bool Word(const char* word)
    {
        const std::string expected = word;
        if (text_.compare(position_, expected.size(), expected) != 0)
            return false;
        position_ += expected.size();
        return true;
    }

    bool ParseString(std::string& out)
    {
        if (!Take('"'))
            return false;
        while (position_ < text_.size()) {
            // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, do not compare as negative
            // and fail the control character test below.
            const unsigned char character = static_cast<unsigned char>(text_[position_++]);
            if (character == '"')
                return true;
            if (character < 0x20)
                return false;
            if (character != '\\') {
                out += static_cast<char>(character);
                continue;
            }
            if (position_ >= text_.size())
                return false;
            const char escape = text_[position_++];
            switch (escape) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                if (position_ + 4 > text_.size())
                    return false;
                const unsigned long code = std::stoul(text_.substr(position_, 4), nullptr, 16);
                position_ += 4;
                if (code > 0xFF)
                    return false;
                out += static_cast<char>(code);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool ParseValue(Json& value)
    {
        SkipBlanks();
        if (position_ >= text_.size())
            return false;
        const char first = text_[position_];
        if (first == '{')
            return ParseObject(value);
        if (first == '[')
            return ParseArray(value);
        if (first == '"') {
            value.type = Json::Type::String;
            return ParseString(value.text);
        }
        if (Word("true") || Word("false")) {
            value.type = Json::Type::Bool;
            value.boolean = first == 't';
            return true;
        }
        // The type is left alone, as a fresh value is already null.
        if (Word("null"))
            return true;
        // Only a run of digits counts: "-1" has none and fails, and "12.5" yields 12 with the
        // point left for the caller to reject.
        size_t digits = 0;
        while (position_ + digits < text_.size() && text_[position_ + digits] >= '0' &&
               text_[position_ + digits] <= '9')
            ++digits;
        if (digits == 0)
            return false;
        value.type = Json::Type::Number;
        value.number = std::stoull(text_.substr(position_, digits));
        position_ += digits;
        return true;
    }

    bool ParseArray(Json& value)
    {
        value.type = Json::Type::Array;
        // Always succeeds, because ParseValue has already seen the bracket.
        Take('[');
        if (Take(']'))
            return true;
        // A comma must be followed by another value, so "[1,]" fails when ParseValue meets the
        // closing bracket.
        do {
            Json item;
            if (!ParseValue(item))
                return false;
            value.items.push_back(std::move(item));
        } while (Take(','));
        return Take(']');
    }

    bool ParseObject(Json& value)
    {
        value.type = Json::Type::Object;
        Take('{');
        if (Take('}'))
            return true;
        do {
            std::string key;
            SkipBlanks();
            if (!ParseString(key) || !Take(':'))
                return false;
            Json member;
            if (!ParseValue(member))
                return false;
            // When a key is repeated, the last value replaces the earlier ones.
            value.members[key] = std::move(member);
        } while (Take(','));
        return Take('}');
    }

    // A reference, not a copy: the text must outlive the parser.
    const std::string& text_;
    size_t position_ = 0;
};

}
