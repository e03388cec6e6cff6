// The journal of one load process: one line for every call it made, with what it asked
// for and whether the library acknowledged it. A process owns its users, so its journal
// alone says what their entries may hold afterwards.
//
// Line format, tab-separated:  op  user  field  code  start-us  latency-us  value
// (start in microseconds of the realtime clock, so that the journals of every process of
// the machine share one time line; value last, as it may be empty).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace office {

enum class Op { Add,
                Change,
                Delete,
                Rights,
                Profile,
                Password,
                Login,
                Check };

const char* OpName(Op op);
bool ParseOp(const std::string& name, Op& op);

// Changes are what the library must keep; logins and checks only read.
inline bool IsChange(Op op)
{
    return op != Op::Login && op != Op::Check;
}

struct Entry {
    Op op = Op::Check;
    std::string user;
    std::string field;   // comment, a rights path, a profile key; "-" for none
    unsigned code = 0;   // the library's result; 0 is acknowledged
    uint64_t startUs = 0;
    uint64_t latencyUs = 0;
    std::string value;   // what was asked for ("-" removes a rights entry)
    bool Acknowledged() const { return code == 0; }
};

// The values of an added user, in one field of the journal: comment|uid|gid|password,
// and |mailbox when a refused attempt had already made the user's mailbox directory.
struct AddedUser {
    std::string comment;
    uint32_t uid = 0;
    uint32_t gid = 0;
    std::string password;
    std::string mailbox;   // empty: the library chooses one
};
std::string JoinAdded(const AddedUser& added);
bool SplitAdded(const std::string& value, AddedUser& added);

class JournalWriter {
public:
    bool Open(const std::string& path);
    void Write(const Entry& entry);
    ~JournalWriter();

private:
    FILE* file_ = nullptr;
};

// Appends every entry of the file; false when it cannot be read or a line is malformed.
bool ReadJournal(const std::string& path, std::vector<Entry>& entries, std::string& problem);

uint64_t NowUs();

}
