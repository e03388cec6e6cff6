// user list | show | add | change | delete | passwd: the accounts of the security store.
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win16.h"
#include "tools/vlmadm/command.h"
#include "tools/vlmadm/output.h"
#include "tools/vlmadm/passwords.h"
#include "tools/vlmadm/record_text.h"
#include "tools/vlmadm/secret.h"
#include "tools/vlmadm/session.h"
#include "tools/vlmadm/store_rules.h"
#include "tools/vlmadm/text.h"

namespace vlmadm {

namespace {

// Passed as the record size wherever Uid and Gid are to be read or written; AddUser uses the
// shorter VLM_USERINFO_SIZE_WITHOUT_IDS when it has neither.
constexpr uint16_t kFullRecord = sizeof(VLM_USERINFO);   // with the identifiers
// Marks an absent identifier. Zero cannot serve for that, since 0 is an ordinary uid or gid, so a
// zeroed record must have this value put in explicitly.
constexpr uint32_t kNoIdentifier = 0xFFFFFFFFu;

// --- Reading ---

std::vector<std::string>* gSections = nullptr;   // where ListSection collects, during EnumUsers

// A callback of the library: no exception may leave it, so a failed allocation stops the walk.
uint16_t ListSection(const char* sectionName, uint32_t)
{
    // The name is copied into a std::string at once, so the list does not depend on how long the
    // library keeps `sectionName` valid. Returning 1 asks for the next section, 0 ends the walk.
    try {
        gSections->push_back(sectionName);
        return 1;
    } catch (...) {
        return 0;
    }
}

// An absent identifier becomes JSON null, so a reader of the output need not know the marker
// 4294967295. The value is taken by copy because it comes from a packed record.
void WriteIdentifier(JsonWriter& writer, const char* key, uint32_t identifier)
{
    writer.Key(key);
    if (identifier == kNoIdentifier)
        writer.Null();
    else
        writer.Number(identifier);
}

// Adds fields to an object the caller has already begun and must end itself. That lets ListUsers
// put "section" and "user" in front of the same fields that ShowUser prints alone.
void WriteUserJson(JsonWriter& writer, const VLM_USERINFO& info)
{
    writer.Field("name", StoreText(info.Name, sizeof info.Name));
    writer.Field("mailbox", StoreText(info.MailBox, sizeof info.MailBox));
    writer.Field("comment", StoreText(info.Comment, sizeof info.Comment));
    WriteIdentifier(writer, "uid", info.Uid);
    WriteIdentifier(writer, "gid", info.Gid);
    // Only the presence of a password leaves the program: a first byte of zero means none, and the
    // stored text itself is never written.
    writer.Field("password_set", info.Password[0] != '\0');
    writer.Field("single_user", (info.Flags & VLM_FLAG_SINGLE_USER) != 0);
    writer.Field("sessions", static_cast<uint64_t>(info.Sessions));
    writer.Field("kept_sessions", static_cast<uint64_t>(info.KeptSessions));
}

int ListUsers(Context& context)
{
    std::vector<std::string> sections;
    gSections = &sections;
    const uint16_t code = context.api.EnumUsers(ListSection, 0);
    gSections = nullptr;
    if (code != VLM_OK)
        return Fail(context, Operation::EnumUsers, code, "user list");
    JsonWriter writer;
    writer.BeginResult().Key("users").BeginArray();
    // A person at a terminal is told what the columns are; a script reading the lines is not.
    if (!context.json && isatty(STDOUT_FILENO) != 0)
        std::printf("%-32s %-10s %-10s %s\n", "NAME", "UID", "GID", "MAILBOX");
    for (const std::string& section : sections) {
        VLM_USERINFO info{};
        const bool isUser = context.api.GetUserInfo(section.c_str(), &info, kFullRecord) == VLM_OK;
        if (context.json) {
            writer.BeginObject().Field("section", AnsiText{section}).Field("user", isUser);
            if (isUser)
                WriteUserJson(writer, info);
            writer.EndObject();
        } else if (isUser) {
            std::printf("%-32s %-10s %-10s %s\n", Shown(StoreText(info.Name, sizeof info.Name)).c_str(),
                        IdentifierText(info.Uid).c_str(), IdentifierText(info.Gid).c_str(),
                        Shown(StoreText(info.MailBox, sizeof info.MailBox)).c_str());
        } else {
            std::printf("%-32s (a section without a mailbox: not a user)\n", Shown(AnsiText{section}).c_str());
        }
    }
    if (context.json)
        PrintJson(writer.EndArray().EndObject());
    return kExitOk;
}

int ShowUser(Context& context)
{
    const std::string& name = context.operands[0];
    VLM_USERINFO info{};
    const uint16_t code = context.api.GetUserInfo(context.AnsiOperand(0).c_str(), &info, kFullRecord);
    if (code != VLM_OK)
        return Fail(context, Operation::GetUserInfo, code, "user show " + name);
    if (context.json) {
        JsonWriter writer;
        writer.BeginResult();
        WriteUserJson(writer, info);
        PrintJson(writer.EndObject());
        return kExitOk;
    }
    std::printf("name:         %s\n", Shown(StoreText(info.Name, sizeof info.Name)).c_str());
    std::printf("mailbox:      %s\n", Shown(StoreText(info.MailBox, sizeof info.MailBox)).c_str());
    std::printf("comment:      %s\n", Shown(StoreText(info.Comment, sizeof info.Comment)).c_str());
    std::printf("uid:          %s\n", IdentifierText(info.Uid).c_str());
    std::printf("gid:          %s\n", IdentifierText(info.Gid).c_str());
    std::printf("password:     %s\n", info.Password[0] != '\0' ? "set" : "none");
    std::printf("single user:  %s\n", (info.Flags & VLM_FLAG_SINGLE_USER) != 0 ? "yes" : "no");
    std::printf("sessions:     %u (kept kinds: %u)\n", info.Sessions, info.KeptSessions);
    return kExitOk;
}

// --- Changing ---

bool UserExists(const Context& context, const std::string& ansiName)
{
    // With no record and size 0 only the return code is of interest. Any failure counts as "does
    // not exist", so AddUser then goes on and SetUserInfo has the last word.
    return context.api.GetUserInfo(ansiName.c_str(), nullptr, 0) == VLM_OK;
}

// Reads --uid or --gid ("none" for no identifier) into `value`; true when the option is there.
bool IdentifierOption(const Context& context, const char* option, uint32_t& value, bool& bad)
{
    // Without the option `value` keeps what the caller put in it, which is how an identifier that
    // is not mentioned survives a change.
    if (!context.arguments.Has(option))
        return false;
    const std::string text = context.arguments.Value(option);
    // The word is tested before ParseNumber sees the text, as it is no number.
    if (text == "none")
        value = kNoIdentifier;
    else if (!ParseNumber(text, value))
        bad = true;
    // True is returned even for a number that cannot be parsed; `bad` carries that news. `bad` is
    // only ever set here, never cleared, so one flag can collect the outcome of both calls.
    return true;
}

// Applies the options that change an account to `info`; returns 0 or the exit status of the
// refusal. `changed` tells whether any option was given, `withIds` whether an identifier was.
int ApplyOptions(const Context& context, VLM_USERINFO& info, bool& changed, bool& withIds)
{
    // Shared by AddUser, which starts from an empty record, and ChangeUser, which starts from the
    // stored one. A refusal can come after some fields have been altered, so the caller must then
    // drop the record and not store it.
    const Arguments& arguments = context.arguments;
    if (arguments.Has("mailbox")) {
        // The size passed includes the terminator, so the 260 characters of the message are one
        // less than VLM_PATH_SIZE. The 129 for the comment below gives 128 in the same way.
        if (!SetFieldText(info.MailBox, VLM_PATH_SIZE, context.AnsiValue("mailbox")))
            return Refuse(context, kExitData, "--mailbox: at most 260 characters");
        changed = true;
    }
    if (arguments.Has("comment")) {
        if (!SetFieldText(info.Comment, 129, context.AnsiValue("comment")))
            return Refuse(context, kExitData, "--comment: at most 128 characters");
        changed = true;
    }
    // The record is packed: its identifiers are read and written by value, never by reference.
    bool bad = false;
    // The copies start from the record's values, so writing both back further down changes nothing
    // for an option that was not given.
    uint32_t uid = info.Uid;
    uint32_t gid = info.Gid;
    withIds = IdentifierOption(context, "uid", uid, bad);
    // The call stands to the left of || on purpose. With `withIds` first, a given --uid would
    // short-circuit the expression and --gid would never be read: --uid 500 --gid 100 would store
    // only the 500.
    withIds = IdentifierOption(context, "gid", gid, bad) || withIds;
    if (bad)
        return Refuse(context, kExitData, "--uid and --gid take a number (0x for hexadecimal) or none");
    // Reached only when both texts were good, so one bad identifier keeps the other out of the
    // record too.
    info.Uid = uid;
    info.Gid = gid;
    // Neither option wins by its position: giving both is refused before the flag is touched.
    if (arguments.Has("single-user") && arguments.Has("no-single-user"))
        return Refuse(context, kExitUsage, "--single-user and --no-single-user exclude each other");
    if (arguments.Has("single-user"))
        info.Flags |= VLM_FLAG_SINGLE_USER;
    // ~ works on a promoted int, so the mask is cast back to the 16 bits of the flags. The other
    // flags stay as they are.
    if (arguments.Has("no-single-user"))
        info.Flags &= static_cast<uint16_t>(~VLM_FLAG_SINGLE_USER);
    if (arguments.Has("new-mail"))
        info.Flags |= VLM_FLAG_NEW_MAIL;
    // `changed` means that an option was given, not that a value differs: --single-user for
    // someone who already is the single user still counts and leads to a store. --mailbox and
    // --comment have set it above.
    changed = changed || withIds || arguments.Has("single-user") || arguments.Has("no-single-user") ||
              arguments.Has("new-mail");
    return kExitOk;
}

// Hands the record to SetUserInfo with the session vlmadm acts with. `name` is as typed,
// for the messages; `ansiName` as the library takes it.
int StoreUser(const Context& context, const std::string& name, const std::string& ansiName, VLM_USERINFO* info,
              uint16_t size)
{
    // The session is opened this late so that the callers' own checks and questions come first and
    // a refused command needs no login. `info` null with size 0 makes the same call delete the
    // user.
    AdminSession session(context);
    if (int status = session.Open(SessionNeed::UnlessUnadministered); status != kExitOk)
        return status;
    // `info` is not const: the library may write to the record, and AddUser reads the name and
    // mailbox for its message from it afterwards.
    const uint16_t code = context.api.SetUserInfo(session.handle(), ansiName.c_str(), info, size);
    // The null test must precede the look at the flags, since DeleteUser passes no record. The
    // longer message is kept for requests with --new-mail, where two different files can be behind
    // the same code; other write errors take the general path.
    if (code == VLM_ERR_WRITE && info != nullptr && (info->Flags & VLM_FLAG_NEW_MAIL) != 0)
        return FailBecause(context, Operation::SetUserInfo, code, context.command + " " + name,
                           "the security store or the new-mail marker MAIL.NEW cannot be written (MAIL.NEW "
                           "may be there already)");
    if (code != VLM_OK)
        return Fail(context, Operation::SetUserInfo, code, context.command + " " + name);
    return kExitOk;
}

// Checks what can be known without the library's help, then options, then the password, and only
// then logs in and stores. A mistake in an option is thus reported before anyone has typed a
// password twice.
int AddUser(Context& context)
{
    const std::string& name = context.operands[0];
    const std::string& ansiName = context.AnsiOperand(0);
    // Said here: the library answers an invalid name with the code it also gives for a
    // mailbox directory that cannot be made.
    if (!IsValidUserName(ansiName))
        return Refuse(context, kExitNoSuchUser, "the user name \"" + name + "\" is not 1 to 32 ASCII letters or digits");
    // Adding and changing go through the same SetUserInfo, so without this test adding an existing
    // name would act on that account instead of being refused.
    if (UserExists(context, ansiName))
        return Refuse(context, kExitNoSuchUser, "user " + name + " exists already (see 'vlmadm user change')");
    VLM_USERINFO info{};
    // The braces zeroed the record, which would read as uid 0 and gid 0. Both must hold the marker
    // before ApplyOptions runs, so that --uid 500 alone yields a full record with 500 and no gid.
    info.Uid = kNoIdentifier;
    info.Gid = kNoIdentifier;
    bool changed = false;
    bool withIds = false;
    if (int status = ApplyOptions(context, info, changed, withIds); status != kExitOk)
        return status;
    // Holds the password in the form the Password field takes. It is left empty-handed on a
    // refusal, when nothing is stored.
    std::string stored;
    if (int status = NewStoredPassword(context, name, stored); status != kExitOk)
        return status;
    SetFieldText(info.Password, sizeof info.Password, stored);
    // Wiped as soon as the record has its copy, so the string does not linger through the login
    // and the store that follow.
    Wipe(stored);
    // Without identifiers the store gets no Uid and Gid keys at all.
    if (int status = StoreUser(context, name, ansiName, &info, withIds ? kFullRecord : VLM_USERINFO_SIZE_WITHOUT_IDS);
        status != kExitOk)
        return status;
    // This function never fills info.Name, and fills info.MailBox only for --mailbox. The text
    // therefore rests on what SetUserInfo has put into the record, such as the directory chosen by
    // default.
    return Done(context, "user " + Shown(StoreText(info.Name, sizeof info.Name)) + " added, mailbox " +
                             Shown(StoreText(info.MailBox, sizeof info.MailBox)));
}

// Reads the whole record, alters the fields named by options and writes all of it back. That is
// what keeps the password and every other unnamed field.
int ChangeUser(Context& context)
{
    const std::string& name = context.operands[0];
    VLM_USERINFO info{};
    // Reading first also makes an unknown name fail here, so that the command cannot create an
    // account by way of SetUserInfo.
    const uint16_t code = context.api.GetUserInfo(context.AnsiOperand(0).c_str(), &info, kFullRecord);
    if (code != VLM_OK)
        return Fail(context, Operation::GetUserInfo, code, "user change " + name);
    bool changed = false;
    bool withIds = false;
    if (int status = ApplyOptions(context, info, changed, withIds); status != kExitOk)
        return status;
    // Tested before StoreUser, so a call without options neither logs in nor rewrites the store.
    if (!changed)
        return Refuse(context, kExitUsage, "nothing to change (try 'vlmadm user change --help')");
    // The size is always the full one, whatever `withIds` says: the record came with both
    // identifiers, and --uid none has to reach the library as the marker to take effect.
    if (int status = StoreUser(context, name, context.AnsiOperand(0), &info, kFullRecord); status != kExitOk)
        return status;
    return Done(context, "user " + Shown(StoreText(info.Name, sizeof info.Name)) + " changed");
}

int DeleteUser(Context& context)
{
    const std::string& name = context.operands[0];
    VLM_USERINFO info{};
    // The lookup serves twice: it rejects an unknown user before any question is asked, and it
    // supplies the mailbox directory that the question names.
    const uint16_t code = context.api.GetUserInfo(context.AnsiOperand(0).c_str(), &info, kFullRecord);
    if (code != VLM_OK)
        return Fail(context, Operation::GetUserInfo, code, "user delete " + name);
    // The library lets anyone administer a store without SYSADMIN (so that the first one
    // can be added): deleting SYSADMIN hands every account to whoever runs vlmadm next.
    if (strcasecmp(context.AnsiOperand(0).c_str(), "SYSADMIN") == 0 && !context.arguments.Has("force"))
        return Refuse(context, kExitUsage,
                      "deleting SYSADMIN leaves the store without an administrator: anyone may then add, "
                      "change and delete every user without a login (give --force to delete it all the same)");
    const std::string mailbox = Shown(StoreText(info.MailBox, sizeof info.MailBox));
    // --yes answers only this question. It does not stand in for --force, so deleting SYSADMIN
    // from a script takes both options.
    if (!context.arguments.Has("yes") &&
        !AskYes("Delete user " + name + " and remove the mailbox directory " + mailbox + "?"))
        return Refuse(context, kExitUsage, "not confirmed (give --yes to delete without asking)");
    // The record read above is not passed on; it is the null pointer that asks for deletion.
    if (int status = StoreUser(context, name, context.AnsiOperand(0), nullptr, 0); status != kExitOk)
        return status;
    return Done(context, "user " + name + " deleted");
}

// The user's own password through the library's change-password dialog, which asks for the
// old password once and the new one twice. The session it needs is opened without a
// question (see SessionNeed::ForOwnPassword), so that the old password is not asked twice.
int ChangeOwnPassword(Context& context)
{
    AdminSession session(context);
    if (int status = session.Open(SessionNeed::ForOwnPassword); status != kExitOk)
        return status;
    const unsigned long dialogsBefore = plat::DialogsBegun();
    const uint16_t code = context.api.ChangePassword(OwnerWindow(), session.handle());
    // Whether the dialog was shown, and to whom, tells a Cancel from another change that
    // holds the dialog, and from nobody there to answer it.
    if (code == VLM_ERR_BUSY) {
        const plat::DialogHost* host = plat::ExistingDialogHost();
        const bool shown = plat::DialogsBegun() != dialogsBefore;
        return FailBecause(context, Operation::ChangePassword, code, "user passwd " + session.userName(),
                           !shown ? "another change of password is in progress on this desktop; try again once it "
                                    "has ended"
                           : host != nullptr && host->NobodyThere()
                               ? "nobody could be asked for the passwords (no terminal, no display): give "
                                 "--new-password-file"
                               : "the change-password dialog was cancelled");
    }
    if (code != VLM_OK)
        return Fail(context, Operation::ChangePassword, code, "user passwd " + session.userName());
    return Done(context, "password of " + session.userName() + " changed");
}

// Chooses between two ways: the dialog for one's own password, or replacing the field in the
// stored record. The second serves other users, passwords given by option and stores without an
// administrator.
int ChangePassword(Context& context)
{
    // Both forms of the name must denote the same user. Without an operand that is the login user,
    // and the second line repeats the choice in the store's code page, with SYSADMIN when --user
    // is absent.
    const std::string name = context.operands.empty() ? LoginUser(context) : context.operands[0];
    const std::string ansiName = context.operands.empty() ? context.AnsiValue("user", "SYSADMIN")
                                                          : context.AnsiOperand(0);
    // All three conditions are needed for the dialog. The comparison ignores case, so `--user
    // jsmith user passwd JSMITH` counts as one's own password; with --no-password, or on a store
    // without SYSADMIN, the same command takes the direct way below.
    if (!NewPasswordGiven(context) && strcasecmp(name.c_str(), LoginUser(context).c_str()) == 0 &&
        StoreIsAdministered(context.api))
        return ChangeOwnPassword(context);
    // The full record is read although only the password is replaced, because StoreUser writes all
    // of it back.
    VLM_USERINFO info{};
    const uint16_t code = context.api.GetUserInfo(ansiName.c_str(), &info, kFullRecord);
    if (code != VLM_OK)
        return Fail(context, Operation::GetUserInfo, code, "user passwd " + name);
    std::string stored;
    if (int status = NewStoredPassword(context, name, stored); status != kExitOk)
        return status;
    SetFieldText(info.Password, sizeof info.Password, stored);
    Wipe(stored);
    // The status is kept instead of being tested at once, so that the wipe on the next line runs
    // after a failure as well as after a success.
    const int status = StoreUser(context, name, ansiName, &info, kFullRecord);
    // explicit_bzero is used because a plain memset of a field that is not read again may be
    // optimised away. Only the password is cleared; info.Name is still needed for the message.
    explicit_bzero(info.Password, sizeof info.Password);
    if (status != kExitOk)
        return status;
    return Done(context, "password of " + Shown(StoreText(info.Name, sizeof info.Name)) + " changed");
}

// The flag tells whether the option takes a value. Each entry has its counterpart in ApplyOptions,
// so a new option needs both. UserCommands copies this vector, so it must not be called while
// static objects of other files are still being constructed.
const std::vector<OptionRule> kAccountOptions = {
    {"mailbox", true},
    {"comment", true},
    {"uid", true},
    {"gid", true},
    {"single-user", false},
    {"no-single-user", false},
    {"new-mail", false},
};

// Extends a copy, so the password options belong to `user add` and are not accepted by `user
// change`, which leaves passwords to `user passwd`.
std::vector<OptionRule> AddOptions()
{
    std::vector<OptionRule> options = kAccountOptions;
    options.push_back({"new-password-file", true});
    options.push_back({"no-password", false});
    return options;
}

}

std::vector<Command> UserCommands()
{
    // The operand limits are what the handlers rely on: those with 1 and 1 read operand 0
    // unchecked, while `passwd` allows 0 to 1 and its handler tests for the empty case itself.
    return {
        {"user", "list", "list the users of the store", "usage: vlmadm user list [--json]\n"
                                                        "\n"
                                                        "Lists every section of the security store: for each user the name, the user\n"
                                                        "and group identifiers and the mailbox directory. A section without a mailbox\n"
                                                        "is listed as not a user. At a terminal a line of column headers comes first.\n"
                                                        "Needs no login. With --json, every section is an object with \"section\",\n"
                                                        "\"user\" and, for users, the fields of 'user show'.\n"
                                                        "\n"
                                                        "example:\n"
                                                        "  vlmadm user list\n"
                                                        "  NAME                             UID        GID        MAILBOX\n"
                                                        "  SYSADMIN                         none       none       C:\\MAIL\\SYSADMIN\\\n",
         {},
         0,
         0,
         ListUsers},
        {"user", "show", "show one user's account", "usage: vlmadm user show NAME [--json]\n"
                                                    "\n"
                                                    "Shows the account of NAME: canonical name, mailbox directory, comment, user and\n"
                                                    "group identifiers, whether a password is set (never the password itself),\n"
                                                    "whether NAME is the single user, and the number of NAME's open sessions. Needs\n"
                                                    "no login.\n"
                                                    "\n"
                                                    "example:\n"
                                                    "  vlmadm user show jsmith --json\n",
         {},
         1,
         1,
         ShowUser},
        {"user", "add", "add a user with a mailbox directory",
         "usage: vlmadm user add NAME [OPTIONS]\n"
         "\n"
         "Adds the user NAME (1 to 32 ASCII letters or digits; the spelling given becomes the\n"
         "canonical name) and creates the mailbox directory. The new password is typed\n"
         "twice at the terminal unless --new-password-file or --no-password is given.\n"
         "Needs a login as SYSADMIN once the store has a SYSADMIN (the first user to add\n"
         "on a new store is SYSADMIN itself).\n"
         "\n"
         "options:\n"
         "  --mailbox DIR              mailbox directory (default: the root and the first\n"
         "                             8 letters of NAME, made unique); its parent must exist\n"
         "  --comment TEXT             free text, at most 128 characters\n"
         "  --uid N, --gid N           numeric user and group identifiers\n"
         "  --single-user              log NAME in whenever an application names no user\n"
         "  --new-mail                 create the new-mail marker MAIL.NEW\n"
         "  --new-password-file FILE   read the new password from FILE (chmod 600)\n"
         "  --no-password              the user has no password\n"
         "\n"
         "examples:\n"
         "  vlmadm user add SYSADMIN --new-password-file ./sysadmin.pw\n"
         "  vlmadm user add JSmith --comment 'Jo Smith, sales' --uid 500 --gid 100\n"
         "  vlmadm user add guest --no-password --mailbox 'D:\\GUESTS\\GUEST'\n",
         AddOptions(), 1, 1, AddUser},
        {"user", "change", "change a user's account",
         "usage: vlmadm user change NAME [OPTIONS]\n"
         "\n"
         "Changes the account of NAME; what no option names stays as it is. A new\n"
         "--mailbox is created if missing; the old directory stays on disk. Needs a login\n"
         "as SYSADMIN or as NAME itself (once the store has a SYSADMIN).\n"
         "\n"
         "options:\n"
         "  --mailbox DIR           another mailbox directory\n"
         "  --comment TEXT          free text, at most 128 characters\n"
         "  --uid N|none            user identifier, or none\n"
         "  --gid N|none            group identifier, or none\n"
         "  --single-user           make NAME the single user\n"
         "  --no-single-user        NAME is no longer the single user\n"
         "  --new-mail              create the new-mail marker MAIL.NEW\n"
         "\n"
         "examples:\n"
         "  vlmadm user change jsmith --comment 'Jo Smith, accounts' --gid 0x64\n"
         "  vlmadm user change jsmith --user jsmith --uid none\n",
         kAccountOptions, 1, 1, ChangeUser},
        {"user", "delete", "delete a user and the mailbox directory", "usage: vlmadm user delete NAME [--yes] [--force]\n"
                                                                      "\n"
                                                                      "Deletes the user NAME: removes the mailbox directory with everything in it\n"
                                                                      "(files with the system attribute excepted) and NAME's section of the store. Asks\n"
                                                                      "for confirmation at the terminal unless --yes is given. Needs a login as\n"
                                                                      "SYSADMIN or as NAME itself (once the store has a SYSADMIN).\n"
                                                                      "\n"
                                                                      "SYSADMIN is deleted only with --force: a store without SYSADMIN lets anyone add,\n"
                                                                      "change and delete every user without a login, as a new store does.\n"
                                                                      "\n"
                                                                      "options:\n"
                                                                      "  --yes     do not ask\n"
                                                                      "  --force   delete SYSADMIN all the same\n"
                                                                      "\n"
                                                                      "example:\n"
                                                                      "  vlmadm user delete guest --yes\n",
         {{"yes", false}, {"force", false}},
         1,
         1,
         DeleteUser},
        {"user", "passwd", "set or change a password", "usage: vlmadm user passwd [NAME] [--new-password-file FILE | --no-password]\n"
                                                       "\n"
                                                       "Without NAME (or with NAME equal to --user) and without a new password given,\n"
                                                       "changes your own password through the library's change-password dialog, which\n"
                                                       "asks for the old password once and the new one twice (no login asks for the\n"
                                                       "old one before it, unless --password-file gives it).\n"
                                                       "\n"
                                                       "With --new-password-file or --no-password, or for another user, stores the new\n"
                                                       "password directly (typed twice at the terminal when no file is given). This\n"
                                                       "needs a login as SYSADMIN, or as NAME itself, once the store has a SYSADMIN.\n"
                                                       "\n"
                                                       "options:\n"
                                                       "  --new-password-file FILE   read the new password from FILE (chmod 600)\n"
                                                       "  --no-password              remove the password\n"
                                                       "\n"
                                                       "examples:\n"
                                                       "  vlmadm user passwd                             # your own, by the dialog\n"
                                                       "  vlmadm --user jsmith user passwd               # jsmith's own\n"
                                                       "  vlmadm user passwd jsmith --new-password-file ./new.pw \\\n"
                                                       "         --password-file ./sysadmin.pw\n",
         {{"new-password-file", true}, {"no-password", false}},
         0,
         1,
         ChangePassword},
    };
}

}
