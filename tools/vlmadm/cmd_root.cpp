// root show | set | remove: the mailbox root, under which the security store and every
// user's mailbox directory lie.
#include <cstdio>
#include <cstring>

#include "tools/vlmadm/command.h"
#include "tools/vlmadm/output.h"
#include "tools/vlmadm/secret.h"
#include "tools/vlmadm/session.h"
#include "tools/vlmadm/text.h"

namespace vlmadm {

namespace {

// ApplyRoot copies into a buffer of this size without checking the length itself, so every caller
// must pass a root that leaves at least one byte for the terminator.
constexpr size_t kRootCapacity = VLM_PATH_SIZE;   // 260 characters and the terminator
// Counts the closing backslash but not the terminator, because SetRoot compares against it only
// after the backslash has been added.
constexpr size_t kLongestRoot = VLM_MAX_ROOT;     // leaves room for VLMSECUR.INI behind it

int ShowRoot(Context& context)
{
    char root[kRootCapacity] = {};
    const uint16_t code = context.api.GetMailboxRoot(0, root, sizeof root, nullptr, 0, nullptr);
    if (code != VLM_OK)
        return Fail(context, Operation::GetMailboxRoot, code, "root show");
    if (context.json) {
        JsonWriter writer;
        writer.BeginResult().Field("root", AnsiText{root}).Field("store", AnsiText{std::string(root) + VLM_STORE_FILE_NAME});
        PrintJson(writer.EndObject());
    } else {
        std::printf("%s\n", Shown(AnsiText{root}).c_str());
    }
    return kExitOk;
}

// Points the library at `root`, in the store's code page (empty: removes the root with
// everything below it).
int ApplyRoot(Context& context, const std::string& root, const std::string& what)
{
    // The session has to be open before its handle goes to SetMailboxRoot. When Open refuses, its
    // status becomes the exit status and the root stays as it was.
    AdminSession session(context);
    if (int status = session.Open(SessionNeed::UnlessUnadministered); status != kExitOk)
        return status;
    // The zero fill supplies the terminator, as the copy takes only the characters of `root`. An
    // empty `root` copies nothing and leaves the empty string that asks the library for removal.
    char buffer[kRootCapacity] = {};
    std::memcpy(buffer, root.data(), root.size());
    const uint16_t code = context.api.SetMailboxRoot(session.handle(), buffer, nullptr, 0);
    // Removing the root makes nothing: its 12 can only be WIN.INI's.
    if (code == VLM_ERR_WRITE && root.empty())
        return FailBecause(context, Operation::SetMailboxRoot, code, context.command, "WIN.INI cannot be written");
    // A write error while setting a root also ends here: then the directory or the new store may
    // be the cause as well as WIN.INI, so no single reason is named.
    if (code != VLM_OK)
        return Fail(context, Operation::SetMailboxRoot, code, context.command);
    // The message is built from `buffer` after the call, not from `root`, so it shows the path as
    // the library left it. A removal has no path to show and prints `what` alone.
    return Done(context, what + (root.empty() ? "" : " " + Shown(AnsiText{buffer})));
}

// Brings the operand into the form the store needs first and judges it afterwards, so the limits
// apply to the text that is really passed on. Only the last character is adjusted.
int SetRoot(Context& context)
{
    std::string root = context.AnsiOperand(0);
    // This test must come first: back() is undefined on an empty string, and an empty root handed
    // to ApplyRoot would delete the whole tree instead of setting anything.
    if (root.empty())
        return Refuse(context, kExitUsage, "the root must not be empty (see 'vlmadm root remove')");
    // The store's file name is put directly behind the root, so it must end with a backslash.
    if (root.back() == '/')
        root.back() = '\\';
    else if (root.back() != '\\')
        root += '\\';
    // An added backslash counts: 248 characters without one become 249 and pass, while 249 without
    // one become 250 and are refused.
    if (root.size() > kLongestRoot)
        return Refuse(context, kExitData, "the root is longer than 249 characters");
    // The size is tested before root[1] is read. "D:" has already become "D:\" and passes with 3
    // characters; "MAIL" has become "MAIL\" and fails because its second character is no colon.
    if (root.size() < 3 || root[1] != ':')
        return Refuse(context, kExitData, "the root must be a full DOS path such as C:\\MAIL\\");
    return ApplyRoot(context, root, "mailbox root set to");
}

// The question comes before ApplyRoot opens a session, so whoever answers no is not asked to log
// in.
int RemoveRoot(Context& context)
{
    // With --yes the && stops at its first operand and AskYes is not called, which lets scripts
    // run the command without a terminal.
    if (!context.arguments.Has("yes") &&
        !AskYes("Remove the mailbox root with every mailbox and the security store below it?"))
        return Refuse(context, kExitUsage, "not confirmed (give --yes to remove without asking)");
    return ApplyRoot(context, "", "mailbox root removed");
}

}

std::vector<Command> RootCommands()
{
    return {
        {"root", "show", "print the mailbox root", "usage: vlmadm root show [--json]\n"
                                                   "\n"
                                                   "Prints the mailbox root: the directory that holds the security store\n"
                                                   "VLMSECUR.INI and, by default, every user's mailbox directory. It is the key\n"
                                                   "MailBox of section [Velmora Systems Corporation] of WIN.INI. Needs no login.\n"
                                                   "\n"
                                                   "example:\n"
                                                   "  vlmadm root show\n"
                                                   "  C:\\MAIL\\\n",
         {},
         0,
         0,
         ShowRoot},
        {"root", "set", "point the system at another mailbox root", "usage: vlmadm root set DIR\n"
                                                                    "\n"
                                                                    "Makes DIR (a full DOS path) the mailbox root: writes it to WIN.INI in upper\n"
                                                                    "case, creates the directory (its parent must exist) and an empty security store\n"
                                                                    "in it unless one is there. A backslash is added when DIR lacks one. The users of\n"
                                                                    "the old root are not carried over; its files stay on disk untouched.\n"
                                                                    "Needs a login as SYSADMIN once the current store has a SYSADMIN. On a\n"
                                                                    "directory that is no prefix yet, it lays one out (the one command that does).\n"
                                                                    "\n"
                                                                    "examples:\n"
                                                                    "  vlmadm root set 'C:\\MAIL\\'\n"
                                                                    "  vlmadm --prefix /srv/vlm root set 'D:\\POST'\n",
         {},
         1,
         1,
         SetRoot,
         kExitNoLibrary,
         PrefixUse::Make},
        {"root", "remove", "remove the mailbox root and everything below it", "usage: vlmadm root remove [--yes]\n"
                                                                              "\n"
                                                                              "Removes the mailbox root from WIN.INI and deletes its whole directory tree:\n"
                                                                              "every mailbox below it, the profile files and the security store. It asks for\n"
                                                                              "confirmation at the terminal unless --yes is given. Needs a login as SYSADMIN\n"
                                                                              "once the store has a SYSADMIN.\n"
                                                                              "\n"
                                                                              "options:\n"
                                                                              "  --yes   do not ask\n"
                                                                              "\n"
                                                                              "example:\n"
                                                                              "  vlmadm root remove --yes --password-file ~/.sysadmin-password\n",
         {{"yes", false}},
         0,
         0,
         RemoveRoot},
    };
}

}
