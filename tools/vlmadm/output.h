// Machine-readable output: a small JSON writer. Its strings are UTF-8, converted from the
// store's code page (AnsiText) or from the terminal's character set (what was typed), so
// the output is valid UTF-8 JSON whatever the store holds.
#pragma once

#include <cstdint>
#include <string>

#include "tools/vlmadm/text.h"

namespace vlmadm {

class JsonWriter {
public:
    JsonWriter& BeginObject();
    // The envelope of every --json answer: an object whose first member is "ok": true; a
    // failure's is {"ok":false,"error":{...}} (ReportError).
    JsonWriter& BeginResult() { return BeginObject().Field("ok", true); }
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(const std::string& name);
    JsonWriter& String(const std::string& typed);
    JsonWriter& String(const AnsiText& text);
    JsonWriter& Number(uint64_t number);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    // Shorthands for one member of an object.
    JsonWriter& Field(const std::string& name, const std::string& text) { return Key(name).String(text); }
    JsonWriter& Field(const std::string& name, const char* text) { return Key(name).String(std::string(text)); }
    JsonWriter& Field(const std::string& name, const AnsiText& text) { return Key(name).String(text); }
    JsonWriter& Field(const std::string& name, uint64_t number) { return Key(name).Number(number); }
    JsonWriter& Field(const std::string& name, bool value) { return Key(name).Bool(value); }

    const std::string& text() const { return text_; }

private:
    void BeforeValue();
    JsonWriter& Utf8String(const std::string& utf8);

    std::string text_;         // the document so far
    bool needComma_ = false;   // a value was written at this level
    bool afterKey_ = false;    // a key was written and waits for its value
};

// A numeric identifier as vlmadm shows it: "none" for 0xFFFFFFFF, else decimal.
std::string IdentifierText(uint32_t identifier);

// Writes the document and a line feed to stdout.
void PrintJson(const JsonWriter& writer);

// The envelope of a failure, usage errors included:
// {"ok":false,"error":{"code":STATUS,"result":RESULT,"message":"..."}}, where code is the
// exit status (the code the message names) and result the library's result code (0 when
// vlmadm refused by itself).
void PrintJsonError(int status, uint32_t result, const std::string& message);
// Writes "vlmadm: " and the message to stderr, its control characters written out
// (Printable): a message quotes what was typed.
void PrintProblem(const std::string& message);

}
