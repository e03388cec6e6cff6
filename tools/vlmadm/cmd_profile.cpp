// profile get | set: keys of a user's profile file. record show | set: the user's directory
// information.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/profile/ini_text.h"
#include "tools/vlmadm/command.h"
#include "tools/vlmadm/output.h"
#include "tools/vlmadm/record_text.h"
#include "tools/vlmadm/session.h"
#include "tools/vlmadm/text.h"

namespace vlmadm {

namespace {

// The longest value that 'profile get' shows, and so the longest that 'profile set' writes:
// what it cannot read back whole it does not write.
constexpr uint16_t kLongestValue = 4095;

// A user who does not exist reads as the defaults; say so instead.
bool CheckUser(const Context& context, const std::string& user, int& status)
{
    // Asks with a null buffer of size 0, since only the return code matters here: it tells whether
    // the library knows the user, and no information about him is wanted.
    const uint16_t code = context.api.GetUserInfo(context.AnsiOperand(0).c_str(), nullptr, 0);
    if (code == VLM_OK)
        return true;
    // `status` is set just on failure, with what the caller is to return. On success it keeps the
    // value the caller gave it, so callers start it at kExitOk.
    status = Fail(context, Operation::GetUserInfo, code, context.command + " " + user);
    return false;
}

// Reads one key in two ways: as a number, where a missing key is an error, or as text, where a
// missing key gives the --default text. Both end in `value`, so the output code at the end serves
// both.
int GetProfile(Context& context)
{
    const std::string& user = context.operands[0];
    const std::string& section = context.operands[1];
    const std::string& key = context.operands[2];
    int status = kExitOk;
    if (!CheckUser(context, user, status))
        return status;
    const std::string subject = "profile get " + user + " [" + section + "] " + key;
    // AnsiOperand gives the operand in the library's ANSI form, while context.operands holds it as
    // used in messages. The pointers lead into strings that the context keeps, so they stay usable
    // through the calls below.
    const char* ansiUser = context.AnsiOperand(0).c_str();
    const char* ansiSection = context.AnsiOperand(1).c_str();
    const char* ansiKey = context.AnsiOperand(2).c_str();
    AnsiText value;
    // --default plays no part in this branch. The 0 passed as the library's default is not printed
    // for a missing key, because the code is looked at first.
    if (context.arguments.Has("number")) {
        uint32_t number = 0;
        const uint32_t code = context.api.GetUserProfileNumber(ansiUser, ansiSection, ansiKey, &number, 0);
        if (code != VLM_OK)
            return Fail(context, Operation::ProfileKey, code, subject);
        // Printed in decimal although the library keeps numbers in hexadecimal: a key stored as
        // 12C prints 300. It is put into `value` as text, so the JSON output holds it as a string
        // too.
        value.bytes = std::to_string(number);
    } else {
        // One character more than is shown, to tell a value that would be cut short.
        std::vector<char> buffer(kLongestValue + 2, '\0');
        // Held in a named string because the call below gets a pointer into it. Without --default
        // it is empty, and a missing key then prints an empty line.
        const std::string fallback = context.AnsiValue("default");
        const uint16_t count = context.api.GetUserProfileString(ansiUser, ansiSection, ansiKey, buffer.data(),
                                                                static_cast<uint16_t>(buffer.size()), fallback.c_str());
        // The buffer has 4097 bytes, room for 4096 characters and the closing NUL. A value of 4095
        // characters gives 4095 and is shown; one of 4096 or more gives at least 4096 and is
        // refused. With a buffer one byte shorter, a cut value would look like one that just fits.
        if (count > kLongestValue)
            return Refuse(context, kExitTooLong, user + " [" + section + "] " + key + ": the value is longer than " + std::to_string(kLongestValue) + " characters, more than vlmadm shows");
        // The size of the buffer is passed, not `count`. The vector began filled with NULs, so
        // whatever the library did not write is still NUL.
        value = StoreText(buffer.data(), buffer.size());
    }
    // User, section and key are repeated as they were typed; the value comes from the library as
    // ANSI text and is converted on output.
    if (context.json) {
        JsonWriter writer;
        writer.BeginResult().Field("user", user).Field("section", section).Field("key", key);
        PrintJson(writer.Field("value", value).EndObject());
    } else {
        std::printf("%s\n", Shown(value).c_str());
    }
    return kExitOk;
}

// Why a profile file could not hold this section, key or value as one line each, or
// null. The library refuses such text too, but only after it has made the user's profile
// file and recorded its name; refused here, nothing changes, and the reason is told.
const char* UnwritableText(const std::string& section, const std::string& key, const std::string* value)
{
    // A name of blanks alone is read as the empty name: a section "[]" or a line "=VALUE".
    if (plat::ini::Trim(section).empty())
        return "the section name is empty";
    // A key such as "  " counts as empty here. The value gets no such test, because an empty value
    // is a proper setting: "KEY=".
    if (plat::ini::Trim(key).empty())
        return "the key is empty";
    // Either character counts by itself, so a lone CR or a lone LF is found as well as the pair.
    const auto hasBreak = [](const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; };
    // The file has one line for each setting, so a break would begin another one: the value "a", a
    // line feed and "b=c" would add a key b that nobody asked for. `value` is null when a key is
    // being deleted, hence the test before it is used.
    if (hasBreak(section) || hasBreak(key) || (value != nullptr && hasBreak(*value)))
        return "a section, key or value may not hold a line break";
    // "]" closes the header of a section. The name A]B would be written as [A]B], which a reader
    // that stops at the first "]" takes for section A.
    if (section.find(']') != std::string::npos)
        return "a section name may not hold \"]\"";
    // Finds the first character that is not blank, as blanks before it do not change what kind of
    // line it begins. For the key "  ;x" the position is 2, and the test below sees the ";".
    const size_t first = key.find_first_not_of(" \t\v\f\x1a");
    // The key ends at the "=" of its line. The key A=B with the value C would give the line
    // "A=B=C", which reads as key A with the value "B=C".
    if (key.find('=') != std::string::npos)
        return "a key may not hold \"=\"";
    // A line that begins with "[" is a section header and one that begins with ";" a comment, so
    // such a key could be written but not found again. The test for npos keeps key[first] within
    // the string, whatever Trim counts as blank.
    if (first != std::string::npos && (key[first] == '[' || key[first] == ';'))
        return "a key may not begin with \"[\" or \";\"";
    // Null means that the text can be written. Otherwise the result is a string literal, which the
    // caller may keep and need not free.
    return nullptr;
}

// Refuses everything that can be judged from the command line's texts before it asks the library
// about the user, then makes exactly one of three writes: delete, number or text. A new check on
// the text belongs before CheckUser, so that a refusal does not depend on the store.
int SetProfile(Context& context)
{
    const std::string& user = context.operands[0];
    const std::string& section = context.operands[1];
    const std::string& key = context.operands[2];
    const bool remove = context.arguments.Has("delete");
    const bool number = context.arguments.Has("number");
    // The two sides are equal in just the two wrong cases: --delete together with a fourth
    // operand, and three operands without --delete. The command table allows three or four
    // operands, so this is where the choice is settled.
    if (remove == (context.operands.size() == 4))
        return Refuse(context, kExitUsage, "give either VALUE or --delete");
    // Null stands for a deletion from here on. Otherwise it points to the context's own string, so
    // nothing is copied and the pointer holds until the write.
    const std::string* value = remove ? nullptr : &context.AnsiOperand(3);
    if (const char* problem = UnwritableText(context.AnsiOperand(1), context.AnsiOperand(2), value))
        return Refuse(context, kExitData, problem);
    // The length is that of the ANSI form, which is what the library gets and what 'profile get'
    // counts. 4095 passes and 4096 is refused, the same limit as for reading.
    if (value != nullptr && value->size() > kLongestValue)
        return Refuse(context, kExitData, "the value is longer than " + std::to_string(kLongestValue) + " characters, more than 'vlmadm profile get' can show");
    int status = kExitOk;
    if (!CheckUser(context, user, status))
        return status;
    const char* ansiUser = context.AnsiOperand(0).c_str();
    const char* ansiSection = context.AnsiOperand(1).c_str();
    const char* ansiKey = context.AnsiOperand(2).c_str();
    uint32_t code = 0;
    // Tested first, so --number has no effect together with --delete. A null value is what deletes
    // the key; an empty VALUE is passed as an empty string in the last branch and so stays
    // distinct from a deletion.
    if (remove) {
        code = context.api.SetUserProfileString(ansiUser, ansiSection, ansiKey, nullptr);
    } else if (number) {
        uint32_t parsed = 0;
        // Takes the operand as typed: 300 and 0x12C are the same number. This comes after
        // CheckUser, so with a wrong user and a wrong number the user is reported. Nothing has
        // been written yet when it refuses.
        if (!ParseNumber(context.operands[3], parsed))
            return Refuse(context, kExitData, "--number takes a number (0x for hexadecimal)");
        code = context.api.SetUserProfileNumber(ansiUser, ansiSection, ansiKey, parsed);
    } else {
        // `value` is not null here: it is null just when `remove` is set, and that case was taken
        // above.
        code = context.api.SetUserProfileString(ansiUser, ansiSection, ansiKey, value->c_str());
    }
    // One test serves all three writes, as each leaves its result in `code`.
    if (code != VLM_OK)
        return Fail(context, Operation::ProfileKey, code, "profile set " + user + " [" + section + "] " + key);
    return Done(context, remove ? "key removed" : "key set");
}

// --- The directory information record ---

struct RecordField {
    const char* option;   // the option of 'record set', and the JSON name with '_'
    const char* label;    // as 'record show' prints it
    // Distance in bytes from the start of VLM_PROFILERECORD, which FieldOf adds to the record's
    // address.
    size_t offset;
    // The whole array with its closing NUL, so the longest text is one character less: a field of
    // 100 bytes takes 99 characters.
    size_t size;
};

// ShowRecord, SetRecord and RecordOptions all run over this table, so a new row gives a field its
// output, its option and its length check together. The order is the order of output. The user
// name has no row: it is shown separately, and 'record set' cannot change it. The list of options
// in the help text is not made from the table and needs its own change.
const RecordField kFields[] = {
    {"real-name", "real name", offsetof(VLM_PROFILERECORD, RealName), sizeof(VLM_PROFILERECORD::RealName)},
    {"fax-number", "fax", offsetof(VLM_PROFILERECORD, FaxNumber), sizeof(VLM_PROFILERECORD::FaxNumber)},
    {"voice-number", "voice", offsetof(VLM_PROFILERECORD, VoiceNumber), sizeof(VLM_PROFILERECORD::VoiceNumber)},
    {"x400-email", "X.400", offsetof(VLM_PROFILERECORD, X400Email), sizeof(VLM_PROFILERECORD::X400Email)},
    {"inet-email", "e-mail", offsetof(VLM_PROFILERECORD, InetEmail), sizeof(VLM_PROFILERECORD::InetEmail)},
    {"postal-address", "postal address", offsetof(VLM_PROFILERECORD, PostalAddress),
     sizeof(VLM_PROFILERECORD::PostalAddress)},
    {"room", "room", offsetof(VLM_PROFILERECORD, Room), sizeof(VLM_PROFILERECORD::Room)},
    {"title", "title", offsetof(VLM_PROFILERECORD, Title), sizeof(VLM_PROFILERECORD::Title)},
    {"department", "department", offsetof(VLM_PROFILERECORD, Department), sizeof(VLM_PROFILERECORD::Department)},
    {"office", "office", offsetof(VLM_PROFILERECORD, Office), sizeof(VLM_PROFILERECORD::Office)},
    {"comment", "comment", offsetof(VLM_PROFILERECORD, Comment), sizeof(VLM_PROFILERECORD::Comment)},
    {"organization", "organization", offsetof(VLM_PROFILERECORD, Organization),
     sizeof(VLM_PROFILERECORD::Organization)},
};

// Works for the record's character arrays alone, with the offset taken from kFields. The pointer
// leads into `record` itself: SetRecord writes through it, and it is good for as long as the
// record is.
char* FieldOf(VLM_PROFILERECORD& record, const RecordField& field)
{
    return reinterpret_cast<char*>(&record) + field.offset;
}

// Derives the JSON key from the option, so that the two cannot drift apart: "postal-address"
// becomes "postal_address".
std::string JsonName(const char* option)
{
    std::string name = option;
    for (char& character : name) {
        if (character == '-')
            character = '_';
    }
    return name;
}

// Reads the record once and walks kFields, sending each field either to the JSON writer or
// straight to the output. In text mode the writer is begun too, but what it holds is not printed.
int ShowRecord(Context& context)
{
    const std::string& user = context.operands[0];
    VLM_PROFILERECORD record{};
    const uint32_t code = context.api.GetProfileRecord(context.AnsiOperand(0).c_str(), &record, sizeof record);
    if (code != VLM_OK)
        return Fail(context, Operation::GetProfileRecord, code, "record show " + user);
    JsonWriter writer;
    // The name is taken from the record the library returned and not from the operand, so it
    // appears as the library gives it.
    writer.BeginResult().Field("user", StoreText(record.UserName, sizeof record.UserName));
    if (!context.json)
        std::printf("%-16s %s\n", "user:", Shown(StoreText(record.UserName, sizeof record.UserName)).c_str());
    // 17 is the width of the label column, 16, plus the space after it in the format "%-16s %s". A
    // change to one needs a change to the other.
    const std::string indent(17, ' ');   // continues a postal address under its first line
    for (const RecordField& field : kFields) {
        // The size goes along because the text sits in an array of fixed length inside the record.
        const AnsiText text = StoreText(FieldOf(record, field), field.size);
        if (context.json)
            writer.Field(JsonName(field.option), text);
        else
            std::printf("%-16s %s\n", (std::string(field.label) + ":").c_str(), Shown(text, indent).c_str());
    }
    if (context.json)
        PrintJson(writer.EndObject());
    return kExitOk;
}

// Changes a record by reading it whole, replacing the named fields and writing it whole again. A
// field without an option thus goes back as it was read. The login comes after the texts are
// checked, so a text that is too long is reported without one.
int SetRecord(Context& context)
{
    const std::string& user = context.operands[0];
    VLM_PROFILERECORD record{};
    // Needed even though the command only writes: the library takes a complete record, and one
    // that started out empty would clear the fields not named on the command line.
    const uint32_t code = context.api.GetProfileRecord(context.AnsiOperand(0).c_str(), &record, sizeof record);
    if (code != VLM_OK)
        return Fail(context, Operation::GetProfileRecord, code, "record set " + user);
    bool changed = false;
    for (const RecordField& field : kFields) {
        // Asks whether the option was given, not whether its text is empty. This lets --room ''
        // clear the room while a missing --room leaves it alone.
        if (!context.arguments.Has(field.option))
            continue;
        // A text that does not fit is refused, not cut. Fields replaced earlier in the loop are
        // lost with the local record, so the store gets either every named change or none.
        if (!SetFieldText(FieldOf(record, field), field.size, context.AnsiValue(field.option)))
            return Refuse(context, kExitData,
                          std::string("--") + field.option + ": at most " + std::to_string(field.size - 1) +
                              " characters");
        changed = true;
    }
    // Without this, a command with no options would log in and write the record back unchanged.
    // The test is whether an option was given; a text equal to the old one still counts as a
    // change.
    if (!changed)
        return Refuse(context, kExitUsage, "nothing to change (try 'vlmadm record set --help')");
    // The session must stay alive until the write below, which uses its handle.
    // UnlessUnadministered lets the command run without a login while the store has no SYSADMIN,
    // unlike the rights commands, which ask for Always.
    AdminSession session(context);
    if (int status = session.Open(SessionNeed::UnlessUnadministered); status != kExitOk)
        return status;
    // Writes the record as a whole, with the same user operand that it was read with.
    const uint32_t result =
        context.api.SetProfileRecord(session.handle(), context.AnsiOperand(0).c_str(), &record, sizeof record);
    if (result != VLM_OK)
        return Fail(context, Operation::SetProfileRecord, result, "record set " + user);
    return Done(context, "directory information of " + user + " changed");
}

// Makes the option rules from kFields, so the command line accepts just the options that SetRecord
// looks for. `true` says that the option takes a value, which holds for each field; clearing one
// takes an empty value.
std::vector<OptionRule> RecordOptions()
{
    std::vector<OptionRule> options;
    for (const RecordField& field : kFields)
        options.push_back({field.option, true});
    return options;
}

}

// Lists the four commands with their help, options, least and greatest number of operands, and
// function. The functions index context.operands without a test of their own, so the least number
// must cover each index that they use unconditionally.
std::vector<Command> ProfileCommands()
{
    // The limits in the help are typed out: 4095 follows kLongestValue, and the lengths in
    // brackets follow the sizes of the record's arrays less one. They have to be kept in step by
    // hand.
    return {
        {"profile", "get", "read a key of a user's profile file", "usage: vlmadm profile get USER SECTION KEY [--default TEXT] [--number]\n"
                                                                  "\n"
                                                                  "Prints the value of KEY in [SECTION] of USER's profile file (a private INI file\n"
                                                                  "in the mailbox directory, made at its first use). A missing key prints the\n"
                                                                  "--default text (empty without one). With --number, the value is read as the\n"
                                                                  "library keeps numbers (hexadecimal) and printed in decimal; a missing key is\n"
                                                                  "then an error (exit status 4). A value longer than 4095 characters is not shown\n"
                                                                  "cut short: it is an error (exit status 7). Needs no login.\n"
                                                                  "\n"
                                                                  "options:\n"
                                                                  "  --default TEXT   what a missing key gives\n"
                                                                  "  --number         read a number\n"
                                                                  "\n"
                                                                  "examples:\n"
                                                                  "  vlmadm profile get jsmith Mail Signature --default none\n"
                                                                  "  vlmadm profile get jsmith Mail Interval --number\n",
         {{"default", true}, {"number", false}},
         3,
         3,
         GetProfile},
        {"profile", "set", "write or delete a key of a user's profile file", "usage: vlmadm profile set USER SECTION KEY VALUE [--number]\n"
                                                                             "       vlmadm profile set USER SECTION KEY --delete\n"
                                                                             "\n"
                                                                             "Sets KEY in [SECTION] of USER's profile file to VALUE, or deletes it. With\n"
                                                                             "--number, VALUE is a number (decimal, or hexadecimal with 0x), stored as the\n"
                                                                             "library stores numbers. Needs no login: the library lets every application\n"
                                                                             "write every user's profile. No line breaks anywhere, no ']' in SECTION, no '='\n"
                                                                             "in KEY nor '[' or ';' at its start, and at most 4095 characters of VALUE, what\n"
                                                                             "'profile get' shows whole (exit status 65).\n"
                                                                             "\n"
                                                                             "options:\n"
                                                                             "  --number   VALUE is a number\n"
                                                                             "  --delete   delete the key\n"
                                                                             "\n"
                                                                             "examples:\n"
                                                                             "  vlmadm profile set jsmith Mail Signature 'Jo Smith, sales'\n"
                                                                             "  vlmadm profile set jsmith Mail Interval 300 --number\n"
                                                                             "  vlmadm profile set jsmith Mail Signature --delete\n",
         {{"number", false}, {"delete", false}},
         3,
         4,
         SetProfile},
        {"record", "show", "show a user's directory information", "usage: vlmadm record show USER [--json]\n"
                                                                  "\n"
                                                                  "Shows USER's directory information: real name, fax and voice numbers, X.400\n"
                                                                  "and Internet mail addresses, postal address, room, title, department, office,\n"
                                                                  "comment and organization. Needs no login.\n"
                                                                  "\n"
                                                                  "example:\n"
                                                                  "  vlmadm record show jsmith\n",
         {},
         1,
         1,
         ShowRecord},
        {"record", "set", "change a user's directory information",
         "usage: vlmadm record set USER [OPTIONS]\n"
         "\n"
         "Changes the fields that the options name; the others stay. An empty text\n"
         "clears a field. The postal address may span lines. Needs a login as SYSADMIN\n"
         "or as USER (once the store has a SYSADMIN).\n"
         "\n"
         "options (longest text in brackets):\n"
         "  --real-name TEXT (99)       --fax-number TEXT (99)     --voice-number TEXT (99)\n"
         "  --x400-email TEXT (256)     --inet-email TEXT (256)    --postal-address TEXT (400)\n"
         "  --room TEXT (99)            --title TEXT (99)          --department TEXT (99)\n"
         "  --office TEXT (99)          --comment TEXT (128)       --organization TEXT (99)\n"
         "\n"
         "examples:\n"
         "  vlmadm record set jsmith --real-name 'Jo Smith' --inet-email jo@example.com\n"
         "  vlmadm record set jsmith --postal-address \"$(printf '1 High St\\r\\nTown')\"\n",
         RecordOptions(), 1, 1, SetRecord},
    };
}

}
