// New passwords: where vlmadm takes them from and how it turns them into the stored form.
#pragma once

#include <string>

#include "tools/vlmadm/command.h"

namespace vlmadm {

// The stored form of the new password for `user`: from --new-password-file, empty for
// --no-password, or typed twice at the terminal. Returns 0, or the exit status after the
// failure was reported.
int NewStoredPassword(const Context& context, const std::string& user, std::string& stored);

// True when the command names a new password itself (a file or --no-password), so that no
// dialog or prompt is needed.
bool NewPasswordGiven(const Context& context);

}
