// The session that vlmadm acts with: a login as the user named by --user (SYSADMIN unless
// told otherwise), or no session at all (handle 0) while the store has no SYSADMIN, when
// the library lets anyone administer it. The session ends with the object.
#pragma once

#include <string>

#include "tools/vlmadm/command.h"

namespace vlmadm {

enum class SessionNeed {
    UnlessUnadministered,   // handle 0 while SYSADMIN does not exist, else a login
    Always,                 // a login in any case (rights entries need a session)
    // A login that asks nothing, for the library's change-password dialog alone: as an
    // application of kind 8 may, it names the user and gives no password (the dialog asks
    // the old one and checks it, so the session gives nothing that the old password does
    // not). With --password-file, the ordinary login with that password.
    ForOwnPassword,
};

class AdminSession {
public:
    explicit AdminSession(const Context& context) : context_(context) {}
    ~AdminSession();
    AdminSession(const AdminSession&) = delete;
    AdminSession& operator=(const AdminSession&) = delete;

    // Opens the session; returns 0, or the exit status after the failure was reported.
    int Open(SessionNeed need);

    VLM_SESSION handle() const { return handle_; }
    // The canonical name of the logged-in user, as the terminal shows it; empty without a
    // session.
    const std::string& userName() const { return userName_; }

private:
    const Context& context_;
    VLM_SESSION handle_ = 0;
    std::string userName_;
};

// The hidden window of vlmadm's own that owns the dialogs of Login and ChangePassword.
uint16_t OwnerWindow();

// The login name vlmadm uses: --user, or SYSADMIN.
std::string LoginUser(const Context& context);

// True when the store has a SYSADMIN (so administration needs a session).
bool StoreIsAdministered(const Api& api);

}
