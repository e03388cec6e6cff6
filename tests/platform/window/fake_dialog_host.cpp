// A stand-in for vlm-dialog-host that speaks the protocol without a display, so that
// the platform's end can be tested line by line: it writes every line it receives to the
// file FAKE_HOST_LOG and plays the person as FAKE_HOST_MODE says:
//   answer   each dialog, once shown: mapped, field 101 "alice", field 103 "s3cret", press OK;
//            each box: answer Yes
//   close    each dialog, once shown: mapped, close
//   busy     each dialog, once shown: mapped; press OK once a "text" line has come for it
//   die      each dialog, once shown: mapped, then the program ends
//   other    greets with another version of the protocol
//   nodisplay  says it has no display and ends
// It ends when the platform closes its end, or after 20 seconds.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kFd = 3;

void Send(const std::string& line)
{
    std::string whole = line + "\n";
    if (write(kFd, whole.data(), whole.size()) < 0)
        _exit(3);
}

std::string Word(const std::string& line, int index)
{
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = line.find(' ', start);
        if (start == std::string::npos)
            return "";
        ++start;
    }
    return line.substr(start, line.find(' ', start) - start);
}

}

int main()
{
    alarm(20);
    const char* mode = std::getenv("FAKE_HOST_MODE");
    std::string how = mode != nullptr ? mode : "answer";
    FILE* log = std::fopen(std::getenv("FAKE_HOST_LOG") != nullptr ? std::getenv("FAKE_HOST_LOG") : "/dev/null", "a");
    if (how == "nodisplay") {
        Send("error no display");
        return 1;
    }
    Send(how == "other" ? "vlm-dialog-host 1" : "vlm-dialog-host 2");
    std::string pending, waiting;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(kFd, buffer, sizeof buffer);
        if (got <= 0)
            return 0;
        pending.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::string line = pending.substr(0, end);
            if (log != nullptr) {
                std::fprintf(log, "%s\n", line.c_str());
                std::fflush(log);
            }
            std::string verb = Word(line, 0), target = Word(line, 1);
            if (verb == "show") {
                Send("mapped " + target);
                if (how == "answer") {
                    Send("field " + target + " 101 alice");
                    Send("field " + target + " 103 s3cret");
                    Send("press " + target + " 1");
                } else if (how == "close") {
                    Send("close " + target);
                } else if (how == "die") {
                    return 0;
                } else if (how == "busy") {
                    waiting = target;
                }
            } else if (verb == "text" && !waiting.empty()) {
                Send("press " + waiting + " 1");
                waiting.clear();
            } else if (verb == "box") {
                Send("answer " + target + " 6");
            }
        }
    }
}
