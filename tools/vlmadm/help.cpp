/*
 * Answers requests for help, and explains command words that name no command or no help text. The
 * group table here supplies the names and summaries, while the command list handed in by the
 * caller supplies the help texts. PrintHelp tries the words first and prints nothing when it
 * returns false; HelpProblem then turns those same words into a message. PrintGroupOrUnknown
 * serves the other path, a line without --help whose words name no command. Main answers all of
 * this before it looks for a prefix or loads the library, so help works on a machine that has
 * neither.
 */
#include "tools/vlmadm/help.h"

#include <cstdio>

#include "tools/vlmadm/output.h"

namespace vlmadm {

namespace {

// Used as a printf format: its single %s takes the list built from kGroups, so a literal percent
// sign added to this text has to be written as %%.
const char kOverview[] =
    "usage: vlmadm [GLOBAL OPTIONS] COMMAND [ARGUMENTS] [OPTIONS]\n"
    "\n"
    "Administers the users, mailbox directories, access rights and profiles of the\n"
    "VLMDEF security library, through the library itself.\n"
    "\n"
    "commands:\n"
    "%s"
    "\n"
    "global options (anywhere on the line):\n"
    "  --prefix DIR          use DIR as the machine's prefix (instead of $VLM_PREFIX)\n"
    "  --user NAME           log in as NAME to act (default SYSADMIN)\n"
    "  --password-file FILE  read NAME's password from FILE (first line; '-' reads\n"
    "                        standard input) instead of asking at the terminal; the\n"
    "                        file must be private to its owner (chmod 600)\n"
    "  --kind N              the application kind of vlmadm's login (default 1)\n"
    "  --json                machine-readable output on stdout, one JSON object:\n"
    "                        {\"ok\":true,...}, or {\"ok\":false,\"error\":{...}}\n"
    "  --help, -h            help on vlmadm, a group or a command\n"
    "  --version             the version of vlmadm\n"
    "\n"
    "Changes need a login as SYSADMIN (or as the user whose own entry changes), with\n"
    "one exception: while the store has no user SYSADMIN, anyone may administer it,\n"
    "without a login. The password is asked at the terminal by the library's login\n"
    "dialog, or read from --password-file.\n"
    "\n"
    "A new machine, step by step:\n"
    "  vlmadm root set 'C:\\MAIL\\'                  # where mailboxes and the store live\n"
    "  vlmadm user add SYSADMIN                     # asks for SYSADMIN's new password\n"
    "  vlmadm user add jsmith --comment 'Jo Smith'  # logs in as SYSADMIN first\n"
    "  vlmadm rights set jsmith 'C:\\MAIL' R\n"
    "\n"
    "Texts are typed and shown in the terminal's character set and kept in the store\n"
    "in the Windows code page 1252; a character that it has not is refused. --json\n"
    "is UTF-8.\n"
    "\n"
    "Exit status: 0 on success; 1 to 13 what failed, by the library's general meaning\n"
    "of its result codes (1 no such user or invalid name, 2 wrong password, 3\n"
    "permission refused, 6 access denied, 8 no mailbox root, 10 cancelled, 12 the\n"
    "store cannot be written ...; the message ends with the same code); 20\n"
    "the library does not offer the operation; 64 usage error; 65 a password file or\n"
    "a value is refused; 69 libvlmdef.so cannot be loaded, or no such prefix (only\n"
    "'root set' lays a new one out); 74 the output could not be written. 'vlmadm\n"
    "check' has statuses of its own: 0 sound, 1 something found, 2 could not look.\n"
    "\n"
    "'vlmadm GROUP --help' lists a group's commands; 'vlmadm GROUP COMMAND --help'\n"
    "explains one, with examples.\n";

// One entry of the overview's list. A Command carries only its group's word, so the summary of the
// group as a whole is kept here. Both strings go to printf as %s and must not be null.
struct Group {
    const char* name;
    const char* summary;
};

// The order here is the order of the overview. A command's group must match an entry exactly:
// without one the command could still be found and run, but PrintHelp would refuse its help and
// HelpProblem would call it unknown.
const Group kGroups[] = {
    {"root", "show or move the mailbox root, where the store and the mailboxes lie"},
    {"user", "list, show, add, change and delete users; set passwords"},
    {"login", "log in as --user and out again, to test a password"},
    {"verify", "check a user's password without opening a session"},
    {"rights", "list, set and check per-directory access rights"},
    {"profile", "read and write keys of a user's profile file"},
    {"record", "show and set a user's directory information"},
    {"sessions", "list the library's open sessions"},
    {"check", "check the security store and the mailbox root"},
};

// The match is exact, with no abbreviations. The result points into the static table, so it stays
// valid for the whole run; null means no such group.
const Group* FindGroup(const std::string& name)
{
    for (const Group& group : kGroups) {
        if (name == group.name)
            return &group;
    }
    return nullptr;
}

void PrintOverview(FILE* out)
{
    std::string list;
    for (const Group& group : kGroups) {
        char line[160];
        // Each entry must fit in 160 bytes with its indent and padding; snprintf would cut a
        // longer one and lose its newline, joining it to the next entry.
        std::snprintf(line, sizeof line, "  %-10s %s\n", group.name, group.summary);
        list += line;
    }
    std::fprintf(out, kOverview, list.c_str());
}

// A group of several commands: its summary and the usage line of each command.
void PrintGroup(FILE* out, const std::vector<Command>& commands, const Group& group)
{
    std::fprintf(out, "vlmadm %s: %s\n\ncommands:\n", group.name, group.summary);
    for (const Command& command : commands) {
        // Wrapping one side in std::string compares the characters; two plain char pointers would
        // compare addresses.
        if (std::string(command.group) == group.name)
            std::fprintf(out, "  vlmadm %s %-8s %s\n", group.name, command.name, command.summary);
    }
    std::fprintf(out, "\n'vlmadm %s COMMAND --help' explains a command, with examples.\n", group.name);
}

// An empty `name` finds a one-word command, since its second word is stored as "". The result
// points into `commands` and is valid only as long as that vector is unchanged.
const Command* FindIn(const std::vector<Command>& commands, const std::string& group,
                      const std::string& name)
{
    for (const Command& command : commands) {
        if (group == command.group && name == command.name)
            return &command;
    }
    return nullptr;
}

}

// The one-word test comes before the group list, or "login --help" would list a group instead of
// printing the command's own text. For example, "user" gives the list, "user add" the command's
// text, and "login x" or "user add x" returns false.
bool PrintHelp(const std::vector<Command>& commands, const std::vector<std::string>& words)
{
    if (words.empty()) {
        PrintOverview(stdout);
        return true;
    }
    const Group* group = FindGroup(words[0]);
    if (group == nullptr || words.size() > 2)
        return false;
    // A one-word command, or a group's command named by the second word.
    if (const Command* single = FindIn(commands, words[0], ""); single != nullptr) {
        if (words.size() > 1)
            return false;
        std::fputs(single->help, stdout);
        return true;
    }
    if (words.size() == 1) {
        PrintGroup(stdout, commands, *group);
        return true;
    }
    const Command* command = FindIn(commands, words[0], words[1]);
    if (command == nullptr)
        return false;
    // Written with fputs, so percent signs in a command's help text need no doubling.
    std::fputs(command->help, stdout);
    return true;
}

// Needs at least one word; Main has already turned away an empty line. One-word commands do not
// get here, because FindCommand accepts them by their first word alone.
int PrintGroupOrUnknown(const std::vector<Command>& commands, const std::vector<std::string>& words)
{
    const Group* group = FindGroup(words[0]);
    if (group == nullptr) {
        PrintProblem("unknown command '" + words[0] + "' (try 'vlmadm --help')");
        return kExitUsage;
    }
    if (words.size() >= 2)
        PrintProblem(std::string(group->name) + ": unknown command '" + words[1] + "'");
    else
        PrintProblem(std::string(group->name) + ": which command?");
    std::fputc('\n', stderr);
    // The list goes to stderr, which leaves stdout to the error object that Main prints for
    // --json.
    PrintGroup(stderr, commands, *group);
    return kExitUsage;
}

// Call only with words that PrintHelp has just refused, because the indexing relies on that. A
// refused one-word command has a second word, and a known group that is refused has one too, since
// alone it would have printed its list.
std::string HelpProblem(const std::vector<Command>& commands, const std::vector<std::string>& words)
{
    const Group* group = FindGroup(words[0]);
    if (group == nullptr)
        return "unknown command '" + words[0] + "' (try 'vlmadm --help')";
    if (FindIn(commands, words[0], "") != nullptr)
        return "'vlmadm " + words[0] + " --help' takes no more words, and '" + words[1] + "' is one too many";
    const Command* command = FindIn(commands, words[0], words[1]);
    if (command == nullptr)
        return std::string(group->name) + ": unknown command '" + words[1] + "' (try 'vlmadm " + group->name + " --help')";
    // A known command with exactly two words would have printed its help, so a third word exists
    // here: "user add x" names 'x' as the one too many.
    return "'vlmadm " + words[0] + " " + words[1] + " --help' takes no more words, and '" + words[2] + "' is one too many";
}

}
