// A second Unix user for a test that must act as someone else: added with useradd under a
// name of the run's own (a stem and the process id), with a group of its own, no home and
// no login shell, and removed with userdel again.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

class SecondUnixUser {
public:
    SecondUnixUser() = default;
    SecondUnixUser(const SecondUnixUser&) = delete;
    SecondUnixUser& operator=(const SecondUnixUser&) = delete;
    ~SecondUnixUser() { Remove(); }

    // Why no user can be added on this machine (not root, no useradd); empty when one can.
    static std::string Unavailable();

    // Adds the user "<stem><pid>"; false when useradd refused or the user cannot be found.
    bool Add(const std::string& stem);
    // Removes the user, if one was added; the destructor does it too.
    void Remove();

    const std::string& Name() const { return name_; }
    uid_t Uid() const { return uid_; }
    gid_t Gid() const { return gid_; }

private:
    std::string name_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool added_ = false;
};

}
