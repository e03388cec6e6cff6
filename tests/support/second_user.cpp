/*
 * Adds and removes a system user by running useradd and userdel as child processes. Add starts by
 * removing the user of an earlier Add, and added_ tells Remove, and through it the destructor,
 * whether there is one to delete.
 */
#include "support/second_user.h"

#include <pwd.h>
#include <unistd.h>

#include "support/child_process.h"

namespace testing_support {

namespace {

constexpr const char* kUserAdd = "/usr/sbin/useradd";
constexpr const char* kUserDel = "/usr/sbin/userdel";

int Command(const std::vector<std::string>& argv)
{
    return RunChild({.argv = argv, .discardOutput = true}).ExitCode();
}

}

std::string SecondUnixUser::Unavailable()
{
    if (geteuid() != 0)
        return "needs root, to add a second Unix user";
    if (access(kUserAdd, X_OK) != 0)
        return std::string("needs ") + kUserAdd + ", to add a second Unix user";
    return "";
}

bool SecondUnixUser::Add(const std::string& stem)
{
    Remove();
    name_ = stem + std::to_string(getpid());
    if (Command({kUserAdd, "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", "--user-group", name_}) != 0)
        return false;
    // Set before the lookup, so that a user who was created but cannot be found is still deleted
    // by Remove.
    added_ = true;
    const struct passwd* entry = getpwnam(name_.c_str());
    if (entry == nullptr)
        return false;
    uid_ = entry->pw_uid;
    gid_ = entry->pw_gid;
    return true;
}

void SecondUnixUser::Remove()
{
    if (added_)
        Command({kUserDel, name_});
    added_ = false;
}

}
