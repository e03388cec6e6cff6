/*
 * Obtains a new password and turns it into the form kept in the store. The clear text comes from a
 * file or from two matching entries at the terminal, and the library's ScramblePassword makes the
 * stored form from it. With --no-password the result is an empty string and neither source is
 * used.
 */
#include "tools/vlmadm/passwords.h"

#include "tools/vlmadm/secret.h"

namespace vlmadm {

namespace {

constexpr size_t kStoredFormCapacity = VLM_STORED_FORM_SIZE;   // 64 letters and the terminator

// The new clear password, typed twice at the terminal.
int AskNewPassword(const Context& context, const std::string& user, std::string& clear)
{
    std::string again;
    const std::string prompt = "New password for " + user + ": ";
    if (!AskPassword(prompt.c_str(), clear) || !AskPassword("New password again: ", again)) {
        Wipe(clear);
        return Refuse(context, kExitData, "no password typed");
    }
    // The result is kept in a flag so that the second entry can be wiped before the outcome is
    // acted on, whichever it is.
    const bool same = clear == again;
    Wipe(again);
    if (!same) {
        Wipe(clear);
        return Refuse(context, kExitData, "the two passwords differ; nothing was changed");
    }
    // The conversion comes before the length test because the limit counts bytes in the store's
    // code page: 32 letters é typed on a UTF-8 terminal are 64 bytes, but 32 in code page 1252.
    if (std::string problem; !ToCodePage(clear, problem))
        return Refuse(context, kExitData, problem);
    if (clear.size() > kMaxPassword) {
        Wipe(clear);
        return Refuse(context, kExitData, "the password is longer than 32 characters");
    }
    return kExitOk;
}

}

bool NewPasswordGiven(const Context& context)
{
    return context.arguments.Has("new-password-file") || context.arguments.Has("no-password");
}

int NewStoredPassword(const Context& context, const std::string& user, std::string& stored)
{
    // Cleared first, so the caller finds an empty string after any failure; only the last step
    // fills it.
    stored.clear();
    if (context.arguments.Has("no-password")) {
        if (context.arguments.Has("new-password-file"))
            return Refuse(context, kExitUsage, "--no-password and --new-password-file exclude each other");
        return kExitOk;
    }
    std::string clear;
    if (context.arguments.Has("new-password-file")) {
        std::string problem;
        if (!ReadPasswordFile(context.arguments.Value("new-password-file"), clear, problem))
            return Refuse(context, kExitData, problem);
    } else if (!HaveTerminal()) {
        // With no terminal to ask at, as in a script, this is a usage error that names the options
        // to give.
        return Refuse(context, kExitUsage,
                      "no new password: give --new-password-file FILE or --no-password");
    } else if (int status = AskNewPassword(context, user, clear); status != kExitOk) {
        return status;
    }
    // An empty file or entry must not pass for a wish to have no password; that takes the explicit
    // option.
    if (clear.empty())
        return Refuse(context, kExitData, "the new password is empty (give --no-password to set none)");
    char out[kStoredFormCapacity] = {};
    const uint16_t code = context.api.ScramblePassword(clear.c_str(), out, sizeof out);
    // Wiped before the code is looked at, so that the failure path is covered too.
    Wipe(clear);
    if (code != VLM_OK)
        return Fail(context, Operation::ScramblePassword, code, context.command);
    stored = out;
    return kExitOk;
}

}
