// rights list | set | check: the per-directory rights entries of the store.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "tools/vlmadm/command.h"
#include "tools/vlmadm/output.h"
#include "tools/vlmadm/session.h"
#include "tools/vlmadm/text.h"

namespace vlmadm {

namespace {

// One row of the table that both ParseRights and LettersOf use, so reading and printing agree on
// which letter stands for which bits.
struct RightLetter {
    char letter;
    uint16_t bits;
};

// In the order the library writes them.
const RightLetter kLetters[] = {
    {'R', VLM_RIGHT_R},
    {'C', VLM_RIGHT_C},
    {'O', VLM_RIGHT_O},
    {'A', VLM_RIGHT_A},
    {'D', VLM_RIGHT_D},
    {'M', VLM_RIGHT_M},
    {'L', VLM_RIGHT_L},
};

// Reads rights letters (any case); "none" or "-" is the empty set. False on any other character,
// so that a mistyped letter is not quietly dropped.
bool ParseRights(const std::string& text, uint16_t& rights)
{
    // Set to 0 first because the loop adds bits with |=. After a false return it may hold the
    // letters read so far, so callers use it only after true.
    rights = 0;
    // Compared before the letters are looked up, since "n" is no rights letter and "none" would
    // fail there. The word must be in lower case: "NONE" goes on to the letters and is refused at
    // its N.
    if (text == "none" || text == "-")
        return true;
    // An empty text would pass through the loop without a step and come out as the empty set. It
    // is refused so that a set of no rights has to be asked for by name.
    if (text.empty())
        return false;
    for (char character : text) {
        // The table holds capitals, so "cr" and "RC" give the same bits. A letter given twice
        // changes nothing, as its bits are already set.
        const char upper = plat::AsciiUpper(character);
        bool known = false;
        for (const RightLetter& entry : kLetters) {
            if (entry.letter == upper) {
                rights |= entry.bits;
                known = true;
            }
        }
        // The whole text fails for one bad letter: "RCX" is refused and not taken as "RC".
        if (!known)
            return false;
    }
    return true;
}

// The reverse of ParseRights, except that 0 gives an empty string and the callers choose the word
// for it. The order is that of kLetters, not that of the input: "mc" comes back as "CM". Bits that
// no row of the table has do not show.
std::string LettersOf(uint16_t rights)
{
    std::string letters;
    for (const RightLetter& entry : kLetters) {
        if ((rights & entry.bits) != 0)
            letters += entry.letter;
    }
    return letters;
}

// One entry as the library reported it. Both masks are kept whole: the text output shows letters
// of `grant` alone, while JSON gives both as numbers.
struct RightsLine {
    AnsiText path;
    uint16_t grant;
    uint16_t deny;
};

// Not null just while ListRights is inside EnumAccessRights. CollectRights uses it without a test,
// and there is one such pointer for the program, so two walks must not overlap.
std::vector<RightsLine>* gLines = nullptr;   // where CollectRights collects

// A callback of the library: no exception may leave it, so a failed allocation stops the walk.
uint16_t CollectRights(uint16_t denyMask, uint16_t grantMask, const char* path, uint32_t)
{
    try {
        // The library passes the deny mask first, but RightsLine has the grant mask first, so the
        // two change places here. Both have the same type, and the compiler would not notice a
        // mix-up.
        gLines->push_back({AnsiText{path}, grantMask, denyMask});
        // Asks the library to go on to the next entry.
        return 1;
    } catch (...) {
        return 0;
    }
}

// Collects all entries first and prints them afterwards. A walk that fails halfway thus gives an
// error and no partial list that might pass for the whole.
int ListRights(Context& context)
{
    const std::string& user = context.operands[0];
    AdminSession session(context);
    if (int status = session.Open(SessionNeed::Always); status != kExitOk)
        return status;
    std::vector<RightsLine> lines;
    // Set immediately before the walk and cleared immediately after it, because `lines` is a local
    // that is gone when the function returns.
    gLines = &lines;
    const uint16_t code =
        context.api.EnumAccessRights(session.handle(), context.AnsiOperand(0).c_str(), CollectRights, 0);
    // Cleared before the result is looked at, so the error return leaves no pointer to the local
    // vector behind.
    gLines = nullptr;
    if (code != VLM_OK)
        return Fail(context, Operation::EnumAccessRights, code, "rights list " + user);
    JsonWriter writer;
    // Begun in text mode as well, where it is not printed; the loop below adds to it for JSON
    // alone.
    writer.BeginResult().Field("user", user).Key("rights").BeginArray();
    for (const RightsLine& line : lines) {
        // Empty for an entry that grants nothing, which the text output shows as "(none)" and JSON
        // as an empty string.
        const std::string letters = LettersOf(line.grant);
        if (context.json) {
            writer.BeginObject().Field("path", line.path).Field("letters", letters);
            // The numbers stand beside the letters so that bits without a letter, and the deny
            // mask, can be seen: an entry set with 'none' has no letters, grant 0 and deny 65535.
            writer.Field("grant", static_cast<uint64_t>(line.grant));
            writer.Field("deny", static_cast<uint64_t>(line.deny)).EndObject();
        } else {
            // The path is padded to 40 characters but not cut. A longer one pushes its letters to
            // the right.
            std::printf("%-40s %s\n", Shown(line.path).c_str(), letters.empty() ? "(none)" : letters.c_str());
        }
    }
    if (context.json)
        PrintJson(writer.EndArray().EndObject());
    return kExitOk;
}

// Sets or removes one entry through a single library call, where the two masks tell which is
// meant. What can be judged from the operands is refused before the login.
int SetRights(Context& context)
{
    const std::string& user = context.operands[0];
    const std::string& path = context.operands[1];
    const bool remove = context.arguments.Has("remove");
    // Equal in the two wrong cases: --remove with RIGHTS given, and neither of them. After this
    // line operands[2] exists whenever `remove` is false, and the code below relies on that.
    if (remove == (context.operands.size() == 3))
        return Refuse(context, kExitUsage, "give either RIGHTS or --remove");
    // Said here: the store refuses the line break too, but its refusal reads as a store
    // that cannot be written.
    const std::string& ansiPath = context.AnsiOperand(1);
    if (ansiPath.find_first_of("\r\n") != std::string::npos)
        return Refuse(context, kExitData, "a rights path may not hold a line break");
    // No path longer than that is ever checked (CheckAccess answers 7 for it), so such an
    // entry could never be met; one that is there already may still be removed.
    if (!remove && ansiPath.size() > VLM_MAX_PATH)
        return Refuse(context, kExitTooLong, "the path has " + std::to_string(ansiPath.size()) + " characters, more than the 260 of a DOS path: no path that the library checks could meet the entry");
    // Both masks stay 0 for --remove, which is how the library is told to delete the entry. Every
    // other way through must leave at least one of them different from 0.
    uint16_t grant = 0;
    uint16_t deny = 0;
    if (!remove) {
        if (!ParseRights(context.operands[2], grant))
            return Refuse(context, kExitData, "rights are letters from RCOADML, or none");
        // An entry that grants nothing needs a deny mask: both masks 0 would remove it.
        deny = static_cast<uint16_t>(grant == 0 ? 0xFFFF : 0);
    }
    AdminSession session(context);
    if (int status = session.Open(SessionNeed::Always); status != kExitOk)
        return status;
    // Deny comes before grant in this call. For "RC" the library gets deny 0 and the bits of R and
    // C; for "none" deny 0xFFFF and grant 0; for --remove 0 and 0.
    const uint16_t code = context.api.SetAccessRights(session.handle(), context.AnsiOperand(0).c_str(), deny, grant,
                                                      ansiPath.c_str());
    if (code != VLM_OK)
        return Fail(context, Operation::SetAccessRights, code, "rights set " + user + " " + path);
    if (remove)
        return Done(context, "rights entry " + path + " of " + user + " removed");
    // Made from the mask and not from the operand, so the message shows what was set: "mc" is
    // reported as CM.
    const std::string letters = LettersOf(grant);
    return Done(context, "rights of " + user + " on " + path + ": " + (letters.empty() ? "none" : letters));
}

// By identifier when --uid is given, else for the user of vlmadm's own login.
int CheckRights(Context& context)
{
    // Asks the library one of two questions, by identifier without a login or by the handle of a
    // login, and treats granted and denied alike as answers. Both questions leave their result in
    // `code` and the name for the output in `who`, so what follows is shared.
    const std::string& path = context.operands[0];
    uint16_t rights = 0;
    if (!ParseRights(context.operands[1], rights))
        return Refuse(context, kExitData, "rights are letters from RCOADML");
    uint16_t code = 0;
    std::string who;
    // Declared outside the branch but opened only without --uid, so a check by identifier asks for
    // no login.
    AdminSession session(context);
    if (context.arguments.Has("uid")) {
        uint32_t uid = 0;
        // The value that goes to CheckAccessById when --gid is not given.
        uint32_t gid = 0xFFFFFFFFu;
        // --gid is parsed only when it is there. A missing one is no error and leaves `gid` at its
        // starting value.
        if (!ParseNumber(context.arguments.Value("uid"), uid) ||
            (context.arguments.Has("gid") && !ParseNumber(context.arguments.Value("gid"), gid)))
            return Refuse(context, kExitData, "--uid and --gid take a number (0x for hexadecimal)");
        code = context.api.CheckAccessById(uid, gid, rights, context.AnsiOperand(0).c_str());
        who = "uid " + std::to_string(uid);
    } else {
        if (int status = session.Open(SessionNeed::Always); status != kExitOk)
            return status;
        code = context.api.CheckAccess(session.handle(), rights, context.AnsiOperand(0).c_str());
        // The name comes from the session, as no operand of this command names a user.
        who = session.userName();
    }
    const bool granted = code == VLM_OK;
    // 6 is the library's answer for access denied, a result to be printed like a grant. Any other
    // code means that the question was not answered, and ends in Fail with the operation that was
    // really called.
    if (code != VLM_OK && code != 6)
        return Fail(context, context.arguments.Has("uid") ? Operation::CheckAccessById : Operation::CheckAccess,
                    code, "rights check " + path);
    if (context.json) {
        JsonWriter writer;
        writer.BeginResult().Field("who", who).Field("path", path).Field("letters", LettersOf(rights));
        PrintJson(writer.Field("granted", granted).EndObject());
    } else {
        std::printf("%s: %s for %s on %s\n", granted ? "granted" : "denied", LettersOf(rights).c_str(),
                    who.c_str(), path.c_str());
    }
    // At this point `code` is VLM_OK or 6, so the second case is a denial. It gives exit status 6,
    // by which a script can tell it from an error, and it is the same with and without --uid.
    return granted ? kExitOk : ExitStatusOf(Operation::CheckAccess, code);
}

}

// 'rights set' allows two or three operands because --remove takes the place of RIGHTS; SetRights
// then sees to it that exactly one of them is given. 'rights check' needs both of its operands, as
// CheckRights reads them without a test.
std::vector<Command> RightsCommands()
{
    return {
        {"rights", "list", "list a user's rights entries", "usage: vlmadm rights list USER [--json]\n"
                                                           "\n"
                                                           "Lists the rights entries of USER: each path (a drive such as C: or a drive and\n"
                                                           "directory such as C:\\MAIL\\JSMITH) with its rights letters. Needs a login as\n"
                                                           "SYSADMIN or as USER (--user, --password-file), also on a new store.\n"
                                                           "\n"
                                                           "Rights letters: R C O A D M L. The library gives them no meaning of its own;\n"
                                                           "the applications do. The nearest entry on the way up from a path decides.\n"
                                                           "\n"
                                                           "example:\n"
                                                           "  vlmadm rights list jsmith\n"
                                                           "  C:\\MAIL                                  R\n"
                                                           "  C:\\MAIL\\JSMITH                           CM\n",
         {},
         1,
         1,
         ListRights},
        {"rights", "set", "set or remove one rights entry", "usage: vlmadm rights set USER PATH RIGHTS\n"
                                                            "       vlmadm rights set USER PATH --remove\n"
                                                            "\n"
                                                            "Sets the entry of USER for PATH to RIGHTS, replacing what was there. RIGHTS are\n"
                                                            "letters from RCOADML in any case; 'none' makes an entry that grants nothing,\n"
                                                            "which denies everything below PATH that has no nearer entry. --remove deletes\n"
                                                            "the entry. PATH is C: or C:\\DIR\\SUB, without a trailing backslash and without\n"
                                                            "'/'. Needs a login as SYSADMIN or as USER, also on a new store.\n"
                                                            "\n"
                                                            "options:\n"
                                                            "  --remove   remove the entry\n"
                                                            "\n"
                                                            "examples:\n"
                                                            "  vlmadm rights set jsmith 'C:\\MAIL' R\n"
                                                            "  vlmadm rights set jsmith 'C:\\PRIVATE' none\n"
                                                            "  vlmadm rights set jsmith 'C:\\MAIL' --remove\n",
         {{"remove", false}},
         2,
         3,
         SetRights},
        {"rights", "check", "check access to a path", "usage: vlmadm rights check PATH RIGHTS [--uid N [--gid N]]\n"
                                                      "\n"
                                                      "Asks the library whether a user may use PATH with any of RIGHTS (letters from\n"
                                                      "RCOADML): the user of vlmadm's login (--user), or with --uid the user with that\n"
                                                      "identifier (and --gid, when given). Prints granted or denied.\n"
                                                      "Exit status 0 when granted, 6 when denied.\n"
                                                      "\n"
                                                      "options:\n"
                                                      "  --uid N   check for the user with user identifier N, without a login\n"
                                                      "  --gid N   and group identifier N\n"
                                                      "\n"
                                                      "examples:\n"
                                                      "  vlmadm --user jsmith rights check 'C:\\MAIL\\JSMITH\\INBOX' R\n"
                                                      "  vlmadm rights check 'C:\\MAIL' RC --uid 500\n",
         {{"uid", true}, {"gid", true}},
         2,
         2,
         CheckRights},
    };
}

}
