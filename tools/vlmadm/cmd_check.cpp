// check: is the security store sound, with its mailbox root?
#include <cstdio>

#include "tools/vlmadm/check.h"
#include "tools/vlmadm/command.h"
#include "tools/vlmadm/output.h"
#include "tools/vlmadm/text.h"

namespace vlmadm {

namespace {

// Exit statuses of the check, as monitoring scripts expect them.
constexpr int kSound = 0;
// At least one finding is still open. A finding that --repair-attributes put right does not count,
// so a run that repaired everything it found still ends with kSound.
constexpr int kFound = 1;
// Kept apart from kFound so that a script can tell a store with something wrong from a store that
// could not be read. RunCheck returns it as soon as LookOnce fails, with no report printed.
constexpr int kCannotLook = 2;

// Messages hold texts of the store, so they are shown as the store's texts are.
void PrintText(const CheckedStore& store, const Findings& findings, size_t open)
{
    // Repaired findings are printed here as well, though `open` does not count them. The list can
    // therefore hold lines while the closing line calls the store sound.
    for (const Finding& finding : findings) {
        // Converted once for both formats below. The code name needs no such conversion, as it
        // comes from CodeName and not from the store.
        const std::string message = Shown(AnsiText{finding.message});
        if (finding.line != 0)
            std::printf("%s: line %u: %s\n", CodeName(finding.code), finding.line, message.c_str());
        else
            std::printf("%s: %s\n", CodeName(finding.code), message.c_str());
    }
    // The plural follows the number: 1 gives "1 user", while 0 and 3 give "0 users" and "3 users".
    const std::string users = std::to_string(store.users.size()) +
                              (store.users.size() == 1 ? " user" : " users");
    // Both closing lines print this path, so it is converted before the choice between them.
    const std::string storePath = Shown(AnsiText{store.storePath});
    if (open == 0)
        std::printf("check: %s is sound (%s)\n", storePath.c_str(), users.c_str());
    else
        std::printf("check: %zu %s in %s (%s)\n", open, open == 1 ? "finding" : "findings",
                    storePath.c_str(), users.c_str());
}

// Gives the same findings as PrintText, as one object: facts about the store first, then the array
// of findings. The keys "line", "section" and "path" are left out where a finding has none, so a
// reader of the JSON must allow for their absence; "code", "message" and "repaired" are there for
// each finding.
void PrintJsonReport(const CheckedStore& store, const Findings& findings, size_t open)
{
    // The calls on the writer must nest. BeginResult opens the object that the last EndObject
    // closes, and the array opened after the "findings" key must be ended before that.
    JsonWriter writer;
    // Texts from the store go in as AnsiText, which marks them as ANSI bytes to be converted,
    // unlike the names of codes.
    writer.BeginResult().Field("root", AnsiText{store.root});
    writer.Field("store", AnsiText{store.storePath});
    // The cast makes the number a uint64_t whatever width size_t has on the platform. "sound" uses
    // the same test as the exit status, so the two agree: with one finding, and that one repaired,
    // it is true.
    writer.Field("users", static_cast<uint64_t>(store.users.size())).Field("sound", open == 0);
    // The array is written even when there are no findings, so a sound store gives an empty array
    // and not a missing key.
    writer.Key("findings").BeginArray();
    for (const Finding& finding : findings) {
        writer.BeginObject().Field("code", CodeName(finding.code));
        // As in the text report, 0 means no line. Leaving the key out keeps a reader from taking 0
        // for a real line number.
        if (finding.line != 0)
            writer.Field("line", static_cast<uint64_t>(finding.line));
        // An empty section means that the finding is tied to none. The path below is treated
        // likewise.
        if (!finding.section.empty())
            writer.Field("section", AnsiText{finding.section});
        if (!finding.path.empty())
            writer.Field("path", AnsiText{finding.path});
        // "repaired" is written for false too, so a reader can count the open findings as RunCheck
        // does.
        writer.Field("message", AnsiText{finding.message}).Field("repaired", finding.repaired).EndObject();
    }
    // Closes the array, then the result object, and prints the whole at once. Nothing reaches the
    // output before this point.
    PrintJson(writer.EndArray().EndObject());
}

// How often the check starts again when the store changed while it was looked at.
constexpr int kAttempts = 4;

// One look at the store and the disk. False, with `problem`, when there is nothing to look at.
bool LookOnce(Context& context, CheckedStore& store, Findings& findings, std::string& problem)
{
    // Both results are emptied first because RunCheck passes the same objects again for each
    // attempt. Without this, findings of a replaced store would stay: two from the first look and
    // one from the second would be reported as three.
    store = CheckedStore{};
    findings.clear();
    // Without a store there is nothing for the checks below to work on. `problem` then holds the
    // reason, as ANSI text that the caller converts before showing it.
    if (!ReadStore(context.api, store, problem))
        return false;
    // The order matters. Who the users are is settled before the mailboxes are looked at, since a
    // directory is an orphan, or missing, only in relation to the users. A new check that asks
    // about users belongs after CollectUsers.
    CheckLines(store, findings);
    CollectUsers(store, findings);
    CheckMailboxes(store, findings);
    CheckProfiles(store, findings);
    CheckRights(store, findings);
    // True says that the look was made, not that the store is sound; what was found is in
    // `findings`.
    return true;
}

// The findings belong to one version of the store: a user added or deleted while the disk
// was looked at would make his mailbox look orphaned or missing, so a check during which
// the store was replaced is made again, a few times at most.
int RunCheck(Context& context)
{
    // These outlive the loop, so the reports below describe the last look made.
    CheckedStore store;
    Findings findings;
    std::string problem;
    int attempt = 0;
    do {
        // A failed look ends the command at once, in any attempt. It is not tried again, even when
        // an earlier attempt could read the store.
        if (!LookOnce(context, store, findings, problem))
            return Refuse(context, kCannotLook, Shown(AnsiText{problem}));
    } while (!StoreUnchanged(store) && ++attempt < kAttempts);
    // Done after the loop, so a repair is attempted at most once however often the look was
    // repeated. LookAtAttributes is an argument and therefore runs before CheckAttributes does,
    // which gives the check the attributes as they were before a repair.
    CheckAttributes(store, LookAtAttributes(store), context.arguments.Has("repair-attributes"), findings);
    // Counts the findings that still need attention. With three findings of which one is repaired,
    // `open` is 2: the closing line says "2 findings" and the exit status is kFound.
    size_t open = 0;
    for (const Finding& finding : findings)
        open += finding.repaired ? 0 : 1;
    if (context.json)
        PrintJsonReport(store, findings, open);
    else
        PrintText(store, findings, open);
    // Depends on `open` alone, so the status is the same with and without --json.
    return open == 0 ? kSound : kFound;
}

}

// The table has one command, with an empty second word because "check" has no subcommands. It
// takes no operands, and its one option takes no value.
std::vector<Command> CheckCommands()
{
    // The codes and the exit statuses in the help are typed out by hand. A change to a code's name
    // or to kSound, kFound or kCannotLook must be made in this text too.
    return {
        {"check", "", "check the security store and the mailbox root", "usage: vlmadm check [--json] [--repair-attributes]\n"
                                                                       "\n"
                                                                       "Reads the security store once, as the library reads it (without following a link,\n"
                                                                       "and only a regular file), decides who the users are by the library's rules,\n"
                                                                       "looks at the mailbox root, and reports, one line each, what is wrong: a code,\n"
                                                                       "the store's line where there is one, and what it means. A store replaced while\n"
                                                                       "it is checked is checked again. It changes nothing, except the store's\n"
                                                                       "attributes with --repair-attributes. Needs no login.\n"
                                                                       "\n"
                                                                       "codes:\n"
                                                                       "  nul-bytes          NUL bytes in the store (blocks a crash left zeroed): the\n"
                                                                       "                     library reads nobody from it until they are gone\n"
                                                                       "  control-bytes      other bytes that no settings file holds: the same\n"
                                                                       "  admin-password-missing\n"
                                                                       "                     SYSADMIN's section without its Password (a store cut\n"
                                                                       "                     short): no password logs SYSADMIN in\n"
                                                                       "  bad-stored-password\n"
                                                                       "                     a Password value that is neither empty nor 64 letters A\n"
                                                                       "                     to P: no password logs that user in\n"
                                                                       "  not-a-setting      a line that is no section, key=value line or comment\n"
                                                                       "  duplicate-section  a section whose name an earlier one has (the library reads\n"
                                                                       "                     only the first)\n"
                                                                       "  invalid-user-name  a section with a mailbox whose name is no user name\n"
                                                                       "  mailbox-unusable   a user's MailBox that is no full DOS path, or longer than\n"
                                                                       "                     260 characters: the library takes him for no user\n"
                                                                       "  mailbox-missing    a user's mailbox directory is not there\n"
                                                                       "  mailbox-link       a mailbox, or an entry of the mailbox root, that is a\n"
                                                                       "                     symbolic link\n"
                                                                       "  mailbox-orphan     a directory of the mailbox root that no user has as mailbox\n"
                                                                       "  mailbox-shared     two users with one mailbox directory (POSTMASTER without a\n"
                                                                       "                     mailbox of its own uses SYSADMIN's; that is not reported)\n"
                                                                       "  profile-missing    a user's Profile value names a file that is not there, or\n"
                                                                       "                     no regular file\n"
                                                                       "  data-file-missing  a profile key names a data file (such as 5F1A2B3C.DAT)\n"
                                                                       "                     that is not there\n"
                                                                       "  rights-path-not-plain\n"
                                                                       "                     a rights entry written otherwise than the library looks\n"
                                                                       "                     paths up (C:\\MAIL\\..\\X, C:/MAIL, C:\\MAIL\\): never found\n"
                                                                       "  store-attributes   the store is not read-only and hidden\n"
                                                                       "\n"
                                                                       "options:\n"
                                                                       "  --repair-attributes   make the store read-only and hidden\n"
                                                                       "\n"
                                                                       "With --json, one object with every finding (code, line, section, path, message,\n"
                                                                       "repaired).\n"
                                                                       "\n"
                                                                       "Exit status 0 when the store is sound, 1 when something was found, 2 when the\n"
                                                                       "store could not be looked at (no mailbox root, no store, a store that is a link\n"
                                                                       "or no regular file, no library).\n"
                                                                       "\n"
                                                                       "example:\n"
                                                                       "  vlmadm check\n"
                                                                       "  mailbox-missing: line 9: user JSMITH: the mailbox directory C:\\MAIL\\JSMITH\\ does not exist\n"
                                                                       "  check: 1 finding in C:\\MAIL\\VLMSECUR.INI (3 users)\n",
         {{"repair-attributes", false}},
         0,
         0,
         RunCheck,
         kCannotLook},
    };
}

}
