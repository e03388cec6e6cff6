// What each user's entry may hold, by what a journal says was asked for and what the
// library acknowledged.
//
// An acknowledged change leaves one value possible: the one asked for. A call that
// failed may still have landed (a write whose answer was lost on the network did), so
// it adds its value to those possible without taking the earlier ones away. Afterwards
// the store must hold one of the possible values of every field: an acknowledged
// change that is missing, or a value that nobody asked for, is a fault.
//
// Fields: "exists" (yes or no), "comment", "uid", "gid", "password", "R:<path>" (the
// grant mask of a rights entry, as 0x%X) and "P:<key>" (a key of section [Load] of the
// user's profile). kAbsent stands for a rights entry or a profile key that is not there.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "cluster/journal.h"

namespace office {

inline const std::string kAbsent = "(absent)";
inline const std::string kRemoveEntry = "-";   // a rights change that removes the entry

class Model {
public:
    void Apply(const Entry& entry);

    // The values possible for the field now; empty when nothing is known of it.
    const std::set<std::string>& Possible(const std::string& user, const std::string& field) const;

    // True, with the value, when exactly one value is possible.
    bool Known(const std::string& user, const std::string& field, std::string& value) const;

    std::vector<std::string> Users() const;
    std::vector<std::string> Fields(const std::string& user) const;

private:
    using Fields_ = std::map<std::string, std::set<std::string>>;

    Fields_& Of(const std::string& user);
    void ApplyAdd(Fields_& fields, const Entry& entry);
    void ApplyDelete(Fields_& fields, bool acknowledged);
    static void Set(Fields_& fields, const std::string& field, const std::string& value,
                    bool acknowledged);

    std::map<std::string, Fields_> users_;
};

}
