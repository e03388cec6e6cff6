/*
 * Turns the calls of a load process into tab-separated lines of text and back. JournalWriter
 * appends entries and ReadJournal parses them, and both go through the same table of operation
 * names, so writer and reader must agree on the number and order of fields. An added user's values
 * travel packed inside the value field: JoinAdded builds that text and SplitAdded takes it apart.
 * NowUs gives the times that entries carry.
 */
#include "cluster/journal.h"

#include <time.h>

#include <cinttypes>
#include <fstream>
#include <sstream>

namespace office {

namespace {

// Indexed by the value of Op, so the order must be that of the enum: Op::Rights is 3 and gives
// "rights". A new operation needs its name at the same position.
const char* const kOpNames[] = {"add", "change", "delete", "rights", "profile", "password",
                                "login", "check"};

// Keeps empty fields, the last one included: a line that ends in a tab yields an empty string
// after it, so an entry with an empty value still counts seven fields.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

}

const char* OpName(Op op)
{
    return kOpNames[static_cast<int>(op)];
}

bool ParseOp(const std::string& name, Op& op)
{
    for (int index = 0; index < static_cast<int>(sizeof kOpNames / sizeof kOpNames[0]); ++index) {
        if (name == kOpNames[index]) {
            op = static_cast<Op>(index);
            return true;
        }
    }
    return false;
}

std::string JoinAdded(const AddedUser& added)
{
    return added.comment + "|" + std::to_string(added.uid) + "|" + std::to_string(added.gid) + "|" +
           added.password + (added.mailbox.empty() ? "" : "|" + added.mailbox);
}

// The parts are cut at the first bars found, so a comment or password must not contain one.
bool SplitAdded(const std::string& value, AddedUser& added)
{
    std::istringstream in(value);
    std::string uid;
    std::string gid;
    if (!std::getline(in, added.comment, '|') || !std::getline(in, uid, '|') ||
        !std::getline(in, gid, '|') || !std::getline(in, added.password, '|'))
        return false;
    // The mailbox is optional. For "c1a|101011|101|pw2" the stream is already at its end, this
    // read fails without harm to the result, and added.mailbox keeps what it held.
    std::getline(in, added.mailbox);
    added.uid = static_cast<uint32_t>(std::stoul(uid));
    added.gid = static_cast<uint32_t>(std::stoul(gid));
    return true;
}

bool JournalWriter::Open(const std::string& path)
{
    // Append mode keeps the lines an earlier run left under the same path.
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
}

// Each line is flushed at once: a process stopped by the test's time limit keeps what it
// did up to then.
void JournalWriter::Write(const Entry& entry)
{
    if (file_ == nullptr)
        return;
    std::fprintf(file_, "%s\t%s\t%s\t%u\t%" PRIu64 "\t%" PRIu64 "\t%s\n", OpName(entry.op),
                 entry.user.c_str(), entry.field.c_str(), entry.code, entry.startUs,
                 entry.latencyUs, entry.value.c_str());
    std::fflush(file_);
}

JournalWriter::~JournalWriter()
{
    if (file_ != nullptr)
        std::fclose(file_);
}

// Entries parsed before a malformed line stay in the vector when this returns false; problem then
// names the file and the line, counted from 1.
bool ReadJournal(const std::string& path, std::vector<Entry>& entries, std::string& problem)
{
    std::ifstream file(path);
    if (!file) {
        problem = "cannot read " + path;
        return false;
    }
    std::string line;
    for (unsigned number = 1; std::getline(file, line); ++number) {
        const std::vector<std::string> fields = SplitTabs(line);
        Entry entry;
        if (fields.size() != 7 || !ParseOp(fields[0], entry.op)) {
            problem = path + ":" + std::to_string(number) + ": not a journal line";
            return false;
        }
        entry.user = fields[1];
        entry.field = fields[2];
        entry.code = static_cast<unsigned>(std::stoul(fields[3]));
        entry.startUs = std::stoull(fields[4]);
        entry.latencyUs = std::stoull(fields[5]);
        entry.value = fields[6];
        entries.push_back(std::move(entry));
    }
    return true;
}

uint64_t NowUs()
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // Seconds and the nanosecond rest are joined as microseconds: 2 s and 3500 ns give 2000003.
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

}
