/*
 * Replays journal entries into a set of possible values for each field of each user. Apply sends
 * every change through Set, which either replaces the set or adds to it, depending on the
 * acknowledgement; logins and checks leave it alone. Possible and Known then read those sets
 * without altering them. Entries have to be applied in the order the calls were made, since an
 * acknowledged one discards what came before.
 */
#include "cluster/model.h"

namespace office {

namespace {

// These fields exist once per path or key and vanish with the user, unlike the fixed ones such as
// "comment".
bool IsPerEntryField(const std::string& field)
{
    return field.rfind("R:", 0) == 0 || field.rfind("P:", 0) == 0;
}

}

// A user seen for the first time starts as not existing, so a refused add leaves "exists" at both
// no and yes rather than at yes alone.
Model::Fields_& Model::Of(const std::string& user)
{
    auto found = users_.find(user);
    if (found == users_.end()) {
        found = users_.emplace(user, Fields_{}).first;
        found->second["exists"] = {"no"};
    }
    return found->second;
}

void Model::Set(Fields_& fields, const std::string& field, const std::string& value, bool acknowledged)
{
    // With {"a"} held, a refused "b" gives {"a", "b"} and an acknowledged "b" gives {"b"}. Asking
    // for the same value again adds nothing.
    std::set<std::string>& possible = fields[field];
    if (acknowledged)
        possible.clear();
    possible.insert(value);
}

// A new user starts without rights entries and without a profile.
void Model::ApplyAdd(Fields_& fields, const Entry& entry)
{
    AddedUser added;
    if (!SplitAdded(entry.value, added))
        return;
    const bool acknowledged = entry.Acknowledged();
    Set(fields, "exists", "yes", acknowledged);
    Set(fields, "comment", added.comment, acknowledged);
    Set(fields, "uid", std::to_string(added.uid), acknowledged);
    Set(fields, "gid", std::to_string(added.gid), acknowledged);
    Set(fields, "password", added.password, acknowledged);
    // A refused add may have left the old state in place, so only an acknowledged one resets
    // these. Paths and keys not yet mentioned get no field here and stay unknown.
    if (acknowledged) {
        for (auto& [field, possible] : fields) {
            if (IsPerEntryField(field))
                possible = {kAbsent};
        }
    }
}

// A deleted user's section goes with its rights entries, and its mailbox directory with
// the profile file.
void Model::ApplyDelete(Fields_& fields, bool acknowledged)
{
    Set(fields, "exists", "no", acknowledged);
    for (auto& [field, possible] : fields) {
        // The field is already in the map, so Set inserts no key while the loop runs over it.
        // Comment, password and identifiers keep their last values.
        if (IsPerEntryField(field))
            Set(fields, field, kAbsent, acknowledged);
    }
}

void Model::Apply(const Entry& entry)
{
    if (!IsChange(entry.op))
        return;
    Fields_& fields = Of(entry.user);
    const bool acknowledged = entry.Acknowledged();
    switch (entry.op) {
    case Op::Add:
        ApplyAdd(fields, entry);
        break;
    case Op::Delete:
        ApplyDelete(fields, acknowledged);
        break;
    case Op::Change:
        Set(fields, "comment", entry.value, acknowledged);
        break;
    case Op::Password:
        Set(fields, "password", entry.value, acknowledged);
        break;
    case Op::Rights: {
        const std::string field = "R:" + entry.field;
        // Without the absent value as a start, a refused first change to "0x3" would leave "0x3"
        // as the only possibility and pass for certain.
        if (fields.find(field) == fields.end())
            fields[field] = {kAbsent};
        Set(fields, field, entry.value == kRemoveEntry ? kAbsent : entry.value, acknowledged);
        break;
    }
    case Op::Profile: {
        const std::string field = "P:" + entry.field;
        if (fields.find(field) == fields.end())
            fields[field] = {kAbsent};
        Set(fields, field, entry.value, acknowledged);
        break;
    }
    case Op::Login:
    case Op::Check:
        break;
    }
}

const std::set<std::string>& Model::Possible(const std::string& user, const std::string& field) const
{
    // Results are returned by reference, so the empty answer needs an object that outlives the
    // call.
    static const std::set<std::string> none;
    const auto found = users_.find(user);
    if (found == users_.end())
        return none;
    const auto value = found->second.find(field);
    return value == found->second.end() ? none : value->second;
}

bool Model::Known(const std::string& user, const std::string& field, std::string& value) const
{
    const std::set<std::string>& possible = Possible(user, field);
    // Fails both for a field with no values and for one with several, so a false result does not
    // tell unknown from undecided.
    if (possible.size() != 1)
        return false;
    value = *possible.begin();
    return true;
}

std::vector<std::string> Model::Users() const
{
    std::vector<std::string> names;
    for (const auto& [name, fields] : users_)
        names.push_back(name);
    return names;
}

// Names come in the map's sorted order; an unknown user gives an empty list and is not created, as
// Of would do.
std::vector<std::string> Model::Fields(const std::string& user) const
{
    std::vector<std::string> names;
    const auto found = users_.find(user);
    if (found != users_.end()) {
        for (const auto& [field, possible] : found->second)
            names.push_back(field);
    }
    return names;
}

}
