// login, verify, sessions: passwords and the session table.
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "tools/vlmadm/command.h"
#include "tools/vlmadm/output.h"
#include "tools/vlmadm/secret.h"
#include "tools/vlmadm/session.h"
#include "tools/vlmadm/text.h"

namespace vlmadm {

namespace {

// Nothing here logs out explicitly: the success text is printed while `session` is still in scope,
// so the logout it speaks of is left to the end of that object's life, on return. If Open gives
// anything but kExitOk, its status becomes the exit status of the command and no result is
// printed.
int Login(Context& context)
{
    AdminSession session(context);
    if (int status = session.Open(SessionNeed::Always); status != kExitOk)
        return status;
    if (context.json) {
        JsonWriter writer;
        writer.BeginResult().Field("user", session.userName());
        writer.Field("handle", static_cast<uint64_t>(session.handle()));
        PrintJson(writer.EndObject());
    } else {
        std::printf("logged in as %s (session %u); logged out again\n", session.userName().c_str(),
                    session.handle());
    }
    return kExitOk;
}

// The password to verify: --password-file, else typed at the terminal.
int PasswordToVerify(const Context& context, const std::string& user, std::string& password)
{
    // The file wins over the terminal and returns early. The code page conversion and the length
    // check below are therefore applied to a typed password only; one from a file is used just as
    // ReadPasswordFile leaves it.
    if (context.arguments.Has("password-file")) {
        std::string problem;
        if (!ReadPasswordFile(context.arguments.Value("password-file"), password, problem))
            return Refuse(context, kExitData, problem);
        return kExitOk;
    }
    const std::string prompt = "Password for " + user + ": ";
    if (!AskPassword(prompt.c_str(), password))
        return Refuse(context, kExitUsage, "no terminal to ask the password: give --password-file FILE");
    if (std::string problem; !ToCodePage(password, problem))
        return Refuse(context, kExitData, problem);
    // Measured after the conversion, because the limit counts bytes as the library gets them. With
    // a UTF-8 terminal and a single-byte code page, thirty-two "ü" are 64 bytes when typed but 32
    // here, and so they pass.
    if (password.size() > kMaxPassword) {
        // Verify returns at once on a refusal and does not reach its own Wipe, so the rejected
        // password is erased here.
        Wipe(password);
        return Refuse(context, kExitData, "the password is longer than 32 characters");
    }
    return kExitOk;
}

// Works without an AdminSession: the password goes straight to the library's VerifyPassword, and
// the code that comes back decides between Fail and the printed identifiers.
int Verify(Context& context)
{
    // The same user in two forms: `user` goes into the prompt, the messages and the JSON,
    // `ansiUser` to the library. Both are chosen by the same test and must stay so, or the output
    // would name someone other than the user checked. "verify jsmith" takes operand 0 for both;
    // without an operand both fall back to the login user.
    const std::string user = context.operands.empty() ? LoginUser(context) : context.operands[0];
    const std::string ansiUser = context.operands.empty() ? context.AnsiValue("user", "SYSADMIN")
                                                          : context.AnsiOperand(0);
    std::string password;
    if (int status = PasswordToVerify(context, user, password); status != kExitOk)
        return status;
    uint32_t uid = 0;
    uint32_t gid = 0;
    const uint16_t code = context.api.VerifyPassword(ansiUser.c_str(), password.c_str(), &uid, &gid);
    // Must follow the call, which reads this very buffer, and comes before the code is looked at,
    // so that success and failure alike leave it erased.
    Wipe(password);
    if (code != VLM_OK)
        return Fail(context, Operation::VerifyPassword, code, "verify " + user);
    if (context.json) {
        JsonWriter writer;
        writer.BeginResult().Field("user", user).Field("verified", true);
        writer.Key("uid");
        // 0xFFFFFFFF stands for "no identifier" and becomes null, so a script can't take
        // 4294967295 for a real one; 0 is written as the number 0. Either branch supplies the one
        // value that the key just written needs.
        uid == 0xFFFFFFFFu ? writer.Null() : writer.Number(uid);
        writer.Key("gid");
        gid == 0xFFFFFFFFu ? writer.Null() : writer.Number(gid);
        PrintJson(writer.EndObject());
    } else {
        std::printf("password of %s is right (uid %s, gid %s)\n", user.c_str(),
                    IdentifierText(uid).c_str(), IdentifierText(gid).c_str());
    }
    return kExitOk;
}

// One row of the session table, copied out of the callback's arguments so that printing can wait
// until the walk is over. The callback's sixth argument is not kept.
struct SessionLine {
    AnsiText userName;
    uint16_t appKind;
    uint16_t window;
    uint32_t handle;
    // Seconds since 1970, as TimeText reads them; the JSON output gives the bare number.
    uint32_t loginTime;
};

// Set only for the duration of EnumSessions in Sessions and null otherwise. CollectSession uses it
// unchecked, so it must be set before the walk starts, and two walks can't run at once.
std::vector<SessionLine>* gSessions = nullptr;   // where CollectSession collects

// A callback of the library: no exception may leave it, so a failed allocation stops the walk.
uint16_t CollectSession(const char* userName, uint16_t appKind, uint16_t window, uint32_t handle,
                        uint32_t loginTime, uint32_t)
{
    try {
        gSessions->push_back({AnsiText{userName}, appKind, window, handle, loginTime});
        return 1;
    } catch (...) {
        return 0;
    }
}

// Gives the time in the local time zone: 86400 becomes "1970-01-02 00:00:00" where that zone is
// UTC.
std::string TimeText(uint32_t seconds)
{
    const time_t time = static_cast<time_t>(seconds);
    struct tm local {};
    // The "?" stays when localtime_r can't convert the value. A four-digit year makes 19
    // characters and the terminator, well within the 32.
    char text[32] = "?";
    if (localtime_r(&time, &local) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

int Sessions(Context& context)
{
    // Declared outside the `if` so that a login made for --login is still open during the walk
    // below; inside it, the session would end before EnumSessions and be missing from the list.
    // Without --login it is never opened.
    AdminSession session(context);
    if (context.arguments.Has("login")) {
        if (int status = session.Open(SessionNeed::Always); status != kExitOk)
            return status;
    }
    std::vector<SessionLine> sessions;
    // The vector is a local, so the pointer is cleared right after the walk and can't outlive it.
    gSessions = &sessions;
    context.api.EnumSessions(CollectSession, 0);
    gSessions = nullptr;
    // Built up in both modes but printed only for JSON. As the array is opened before the loop, a
    // table without sessions still yields an empty "sessions" array there, where the text mode
    // prints a sentence.
    JsonWriter writer;
    writer.BeginResult().Key("sessions").BeginArray();
    // A person at a terminal is told what the columns are; a script reading the lines is not.
    if (!context.json && !sessions.empty() && isatty(STDOUT_FILENO) != 0)
        std::printf("%-10s %-32s %-10s %s\n", "HANDLE", "USER", "KIND", "SINCE");
    for (const SessionLine& line : sessions) {
        if (context.json) {
            writer.BeginObject().Field("user", line.userName).Field("kind", static_cast<uint64_t>(line.appKind));
            writer.Field("window", static_cast<uint64_t>(line.window));
            writer.Field("handle", static_cast<uint64_t>(line.handle));
            writer.Field("login_time", static_cast<uint64_t>(line.loginTime)).EndObject();
        } else {
            // The widths follow the header line: "kind " and five places for the number fill the
            // ten of the KIND column. Change them together.
            std::printf("%-10u %-32s kind %-5u since %s\n", line.handle, Shown(line.userName).c_str(),
                        line.appKind, TimeText(line.loginTime).c_str());
        }
    }
    if (context.json)
        PrintJson(writer.EndArray().EndObject());
    else if (sessions.empty())
        std::printf("no open sessions\n");
    return kExitOk;
}

}

// The handlers lie in the unnamed namespace, so other source files reach them only through this
// table. Its strings must agree with the code: Sessions asks for the option by the name "login"
// given in its row, and the verify row's 0 and 1 fit a handler that reads operand 0 at most and
// does without it.
std::vector<Command> AuthCommands()
{
    return {
        {"login", "", "log in as --user and out again", "usage: vlmadm [--user NAME] [--password-file FILE] [--kind N] login\n"
                                                        "\n"
                                                        "Logs in as NAME (default SYSADMIN) exactly as an application does, prints the\n"
                                                        "canonical name and the session handle, and logs out again. The library's login\n"
                                                        "dialog asks for the password at the terminal, unless --password-file gives it.\n"
                                                        "A user without a password is logged in without a question.\n"
                                                        "\n"
                                                        "examples:\n"
                                                        "  vlmadm --user jsmith login\n"
                                                        "  vlmadm --user jsmith --password-file ./jsmith.pw login --json\n",
         {},
         0,
         0,
         Login},
        {"verify", "", "check a password without a session", "usage: vlmadm verify [NAME] [--password-file FILE]\n"
                                                             "\n"
                                                             "Checks the password of NAME (default: --user, else SYSADMIN) without opening a\n"
                                                             "session, and prints the user's identifiers. The password is read from\n"
                                                             "--password-file or typed at the terminal (not shown).\n"
                                                             "Exit status 0 when it is right, 2 when it is wrong, 1 when there is no such user.\n"
                                                             "\n"
                                                             "example:\n"
                                                             "  vlmadm verify jsmith --password-file ./jsmith.pw\n",
         {},
         0,
         1,
         Verify},
        {"sessions", "", "list the library's open sessions", "usage: vlmadm sessions [--login] [--json]\n"
                                                             "\n"
                                                             "Lists the sessions of the library's session table: handle, user, application\n"
                                                             "kind and login time (at a terminal under a line of column headers). The table\n"
                                                             "is shared by every application on the prefix, so these are the sessions of all\n"
                                                             "of them (with VLM_SHARED_STATE=0 each process keeps its own, and vlmadm sees\n"
                                                             "only its own). With --login it first logs in as --user, and that session is\n"
                                                             "listed too.\n"
                                                             "\n"
                                                             "options:\n"
                                                             "  --login   log in as --user first\n"
                                                             "\n"
                                                             "example:\n"
                                                             "  vlmadm --user jsmith sessions --login\n",
         {{"login", false}},
         0,
         0,
         Sessions},
    };
}

}
