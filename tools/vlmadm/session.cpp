#include "tools/vlmadm/session.h"

#include <cstdlib>

#include "platform/win16.h"
#include "tools/vlmadm/secret.h"
#include "tools/vlmadm/text.h"

namespace vlmadm {

namespace {

constexpr uint16_t kOrdinaryKind = 1;

// The application kind of the login: --kind, or an ordinary kind.
bool LoginKind(const Context& context, uint16_t& kind)
{
    if (!context.arguments.Has("kind")) {
        kind = kOrdinaryKind;
        return true;
    }
    uint32_t value = 0;
    // 65535 still passes; 65536 is refused here, since the cast below would turn it into 0.
    if (!ParseNumber(context.arguments.Value("kind"), value) || value > 0xFFFF)
        return false;
    kind = static_cast<uint16_t>(value);
    return true;
}

// What a failed login says: whether the dialog was shown tells a Cancel from another
// login that holds the desktop's one login (which shows none), and an empty --user means
// the name typed in the dialog.
std::string LoginSubject(const std::string& user)
{
    return user.empty() ? "login with the name typed in the dialog" : "login as " + user;
}

std::string LoginMeaning(uint16_t code, bool dialogShown)
{
    if (code != VLM_ERR_BUSY)
        return MeaningOf(Operation::Login, code);
    if (!dialogShown)
        return "another login is in progress on this desktop; try again once it has ended";
    const plat::DialogHost* host = plat::ExistingDialogHost();
    if (host != nullptr && host->NobodyThere())
        return "nobody could be asked for the password (no terminal, no display): give --password-file";
    return "the login dialog was cancelled";
}

}

std::string LoginUser(const Context& context)
{
    return context.arguments.Value("user", "SYSADMIN");
}

bool StoreIsAdministered(const Api& api)
{
    // Any result but VLM_OK counts as no SYSADMIN, whatever the cause.
    return api.GetUserInfo("SYSADMIN", nullptr, 0) == VLM_OK;
}

int AdminSession::Open(SessionNeed need)
{
    if (need == SessionNeed::UnlessUnadministered && !StoreIsAdministered(context_.api))
        return kExitOk;
    uint16_t kind = 0;
    if (!LoginKind(context_, kind))
        return Refuse(context_, kExitUsage, "--kind takes an application kind from 0 to 65535");
    const std::string user = LoginUser(context_);
    const std::string ansiUser = context_.AnsiValue("user", "SYSADMIN");
    std::string password;
    const bool havePassword = context_.arguments.Has("password-file");
    if (havePassword) {
        std::string problem;
        if (!ReadPasswordFile(context_.arguments.Value("password-file"), password, problem))
            return Refuse(context_, kExitData, problem);
    } else if (need == SessionNeed::ForOwnPassword) {
        kind = VLM_KIND_NO_PASSWORD;
    }
    char name[VLM_USERINFO_NAME_SIZE] = {};
    VLM_SESSION handle = 0;
    const unsigned long dialogsBefore = plat::DialogsBegun();
    const uint16_t code = context_.api.Login(OwnerWindow(), kind, ansiUser.c_str(),
                                             havePassword ? password.c_str() : nullptr, name,
                                             sizeof name, &handle);
    Wipe(password);
    if (code != VLM_OK)
        return FailBecause(context_, Operation::Login, code, LoginSubject(user),
                           LoginMeaning(code, plat::DialogsBegun() != dialogsBefore));
    handle_ = handle;
    userName_ = Shown(StoreText(name, sizeof name));
    return kExitOk;
}

AdminSession::~AdminSession()
{
    if (handle_ != 0)
        context_.api.Logout(handle_);
}

}
