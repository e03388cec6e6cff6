// The platform's end of the dialog-host program: starting it, sending it lines, and the
// thread that reads what it tells (docs/dialog-hosts.md has the protocol).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <sys/types.h>

#include "platform/types.h"

namespace plat::win {

// One line from the program.
struct HostEvent {
    enum class Kind { Field,
                      Press,
                      Close,
                      Mapped,
                      Answer };
    Kind kind;
    int target;         // the dialog's handle; for Answer the box's number
    int value;          // Field: the control's id; Press: the button; Answer: the button
    std::string text;   // Field: what was typed (wiped when the event is dropped)
};

class HostChannel {
public:
    // Starts the program and waits for its greeting; nullptr, with *problem saying why,
    // when it cannot start or speaks another version. The reading thread holds the
    // channel too, so it lives while the program does, and goes with its last holder.
    static std::shared_ptr<HostChannel> Start(std::string* problem);
    ~HostChannel();

    // Sends one line; false once the program has gone.
    bool Send(const std::string& line);
    bool Gone();

    // Takes the oldest event that match accepts; false when there is none.
    bool Take(const std::function<bool(const HostEvent&)>& match, HostEvent* event);
    bool Has(const std::function<bool(const HostEvent&)>& match);
    // Drops (and wipes) every event of a dialog that has ended.
    void Drop(int target);
    // Waits until an event that match accepts is there, the program has gone, or the
    // time is up; true when such an event is there.
    bool WaitFor(const std::function<bool(const HostEvent&)>& match, int milliseconds);

private:
    HostChannel(int socket, pid_t program) : socket_(socket), program_(program) {}
    void ReadEvents();
    void Add(HostEvent event);
    void Finish();

    int socket_;                        // our end of the socket pair
    pid_t program_;                     // the program's process
    std::mutex sendMutex_;              // one line at a time
    std::mutex mutex_;                  // guards events_ and gone_
    std::condition_variable changed_;   // an event came, or the program went
    std::deque<HostEvent> events_;
    bool gone_ = false;
};

// Where the program is looked for, in this order: beside the running program when that
// carries the platform inside it (install, on a distribution that carries the host
// program too), beside the platform by the relative path from the library directory to
// the libexec directory of an installation (the build tree keeps the same layout), and
// where this build installs it.
// VLM_DIALOG_HOST, when set, names the one program to use.
std::vector<std::string> DialogHostPlaces();

}
