/*
 * Builds a JSON document by appending to one string, with no tree and no stack of open levels. Two
 * flags shared by the writer's methods place the commas, so calls must come in document order: a
 * key before its value, and an End for each Begin. Text is converted to UTF-8 and escaped on its
 * way in, and the print functions send the result to stdout, or a plain message to stderr.
 */
#include "tools/vlmadm/output.h"

#include <cstdio>

namespace vlmadm {

namespace {

// Appends UTF-8 `text` as the contents of a JSON string.
void AppendEscaped(std::string& out, const std::string& text)
{
    // Unsigned, because a signed char would make UTF-8 bytes from 0x80 up negative, and the test
    // below 0x20 would escape them.
    for (unsigned char byte : text) {
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", byte);
                out += escape;
            } else {
                out += static_cast<char>(byte);
            }
        }
    }
}

}

void JsonWriter::BeforeValue()
{
    // Key has already written the comma before the name, so in {"a":1,"b":2} the 2 follows its
    // colon directly.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (needComma_)
        text_ += ',';
}

JsonWriter& JsonWriter::BeginObject()
{
    BeforeValue();
    text_ += '{';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    text_ += '}';
    // The closed object is itself a value of the level around it, so one flag serves any depth.
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    BeforeValue();
    text_ += '[';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    text_ += ']';
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::Key(const std::string& name)
{
    if (needComma_)
        text_ += ',';
    text_ += '"';
    AppendEscaped(text_, name);
    text_ += "\":";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(const std::string& typed)
{
    return Utf8String(Utf8Of(typed));
}

JsonWriter& JsonWriter::String(const AnsiText& text)
{
    return Utf8String(Utf8Of(text));
}

JsonWriter& JsonWriter::Utf8String(const std::string& utf8)
{
    BeforeValue();
    text_ += '"';
    AppendEscaped(text_, utf8);
    text_ += '"';
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::Number(uint64_t number)
{
    BeforeValue();
    text_ += std::to_string(number);
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    BeforeValue();
    text_ += value ? "true" : "false";
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    text_ += "null";
    needComma_ = true;
    return *this;
}

std::string IdentifierText(uint32_t identifier)
{
    return identifier == 0xFFFFFFFFu ? "none" : std::to_string(identifier);
}

void PrintJson(const JsonWriter& writer)
{
    std::fputs(writer.text().c_str(), stdout);
    std::fputc('\n', stdout);
}

void PrintJsonError(int status, uint32_t result, const std::string& message)
{
    JsonWriter writer;
    writer.BeginObject().Field("ok", false).Key("error").BeginObject();
    // Without the casts the call would be ambiguous between the uint64_t and bool overloads of
    // Field.
    writer.Field("code", static_cast<uint64_t>(status)).Field("result", static_cast<uint64_t>(result));
    PrintJson(writer.Field("message", message).EndObject().EndObject());
}

void PrintProblem(const std::string& message)
{
    std::fprintf(stderr, "vlmadm: %s\n", Printable(message).c_str());
}

}
