// The mailbox of a process on a shared desktop: messages posted to its windows by other
// processes arrive as datagrams and go into the queue of the thread that made the window,
// which wakes a GetMessage waiting there.
//
// The socket is a file named for the process in a directory of the user's own (mode 0700,
// checked, never through a link), in $XDG_RUNTIME_DIR or else /tmp/vlm-<uid>, one
// subdirectory per desktop. So no other user can send to it or take its name, as one could
// in the abstract namespace, whose names anyone may bind. The kernel's record of each
// sender's user is checked as well: mail from another user is dropped.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/window/desktop_share.h"

namespace plat::win {

namespace {

constexpr DWORD kMailMagic = 0x564C4D4D;   // "VLMM"

// One posted message on the wire; fixed widths, the same in every process of the build.
struct Mail {
    DWORD magic;
    DWORD window;
    DWORD message;
    DWORD wParam;
    int32_t lParam;
};
static_assert(sizeof(Mail) == 20);

std::atomic<int> gMailbox{-1};   // this process's receiving socket
std::atomic<int> gSender{-1};    // an unbound socket to send from

// A directory that is the user's own: made with mode 0700 if missing, then accepted only
// when it is a directory (not a link), owned by this user and open to nobody else.
bool PrivateDirectory(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// The directory that holds the mailboxes of one desktop; empty when none can be had.
std::string MailDirectory(const char* desktopName)
{
    static std::mutex made;
    static std::string directory;
    static std::string madeFor;
    std::lock_guard<std::mutex> hold(made);
    if (madeFor == desktopName)
        return directory;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base = runtime != nullptr && runtime[0] == '/'
                           ? std::string(runtime) + "/vlm"
                           : "/tmp/vlm-" + std::to_string(static_cast<unsigned long>(geteuid()));
    const char* name = desktopName[0] == '/' ? desktopName + 1 : desktopName;
    std::string desktop = base + "/" + name;
    if (!PrivateDirectory(base) || !PrivateDirectory(desktop))
        desktop.clear();
    directory = desktop;
    madeFor = desktopName;
    return directory;
}

// The address "<mail directory>/<pid>"; false when there is none or it does not fit.
bool AddressOf(const char* desktopName, pid_t pid, sockaddr_un* address, socklen_t* length)
{
    std::string directory = MailDirectory(desktopName);
    if (directory.empty())
        return false;
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    int written = std::snprintf(address->sun_path, sizeof address->sun_path, "%s/%d",
                                directory.c_str(), static_cast<int>(pid));
    if (written <= 0 || static_cast<size_t>(written) >= sizeof address->sun_path)
        return false;
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + written + 1);
    return true;
}

char gOwnAddress[sizeof(sockaddr_un::sun_path)];   // this process's socket file, to remove at exit

// At exit: the process's socket file goes, and the desktop's directory with it when this
// was the last mailbox there (rmdir leaves a directory that still holds others).
void RemoveOwnAddress()
{
    if (gOwnAddress[0] == '\0')
        return;
    unlink(gOwnAddress);
    char* slash = std::strrchr(gOwnAddress, '/');
    if (slash != nullptr) {
        *slash = '\0';
        rmdir(gOwnAddress);
    }
}

DWORD MillisecondsNow()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

enum class Received { Mail,
                      Dropped,
                      Closed };

// Reads one datagram: Mail when it is well-formed mail from this user.
Received ReceiveMail(int socketFd, Mail* mail)
{
    char control[CMSG_SPACE(sizeof(ucred))];
    iovec part = {mail, sizeof *mail};
    msghdr header = {};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t received = recvmsg(socketFd, &header, 0);
    if (received < 0)
        return errno == EINTR ? Received::Dropped : Received::Closed;
    if (received != static_cast<ssize_t>(sizeof *mail) || mail->magic != kMailMagic)
        return Received::Dropped;
    for (cmsghdr* item = CMSG_FIRSTHDR(&header); item != nullptr; item = CMSG_NXTHDR(&header, item)) {
        if (item->cmsg_level != SOL_SOCKET || item->cmsg_type != SCM_CREDENTIALS)
            continue;
        ucred sender;
        std::memcpy(&sender, CMSG_DATA(item), sizeof sender);
        return sender.uid == getuid() ? Received::Mail : Received::Dropped;
    }
    return Received::Dropped;
}

void Deliver(const Mail& mail)
{
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    const WindowRecord* record = desktop.Find(static_cast<HWND>(mail.window));
    if (record == nullptr)
        return;   // destroyed since it was posted to
    MSG posted = {static_cast<HWND>(mail.window), static_cast<UINT>(mail.message), static_cast<WPARAM>(mail.wParam), mail.lParam, MillisecondsNow(), {0, 0}};
    desktop.Post(record->queue, posted);
}

void ReceiveForever(int socketFd)
{
    for (;;) {
        Mail mail;
        Received received = ReceiveMail(socketFd, &mail);
        if (received == Received::Closed)
            return;
        if (received == Received::Mail)
            Deliver(mail);
    }
}

}

bool OpenMailbox(const char* desktopName)
{
    sockaddr_un address;
    socklen_t length;
    if (!AddressOf(desktopName, getpid(), &address, &length))
        return false;
    int mailbox = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (mailbox < 0)
        return false;
    // A file of this name can only be a dead process's with the same id: the directory is
    // ours alone.
    unlink(address.sun_path);
    int on = 1;
    if (setsockopt(mailbox, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
        bind(mailbox, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        close(mailbox);
        return false;
    }
    static std::once_flag removal;
    std::memcpy(gOwnAddress, address.sun_path, sizeof gOwnAddress);
    std::call_once(removal, [] { std::atexit(RemoveOwnAddress); });
    int sender = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    gSender.store(sender);
    gMailbox.store(mailbox);
    // The thread lives as long as the process; it touches only the never-destroyed Desktop.
    std::thread(ReceiveForever, mailbox).detach();
    return true;
}

bool SendMail(const char* desktopName, pid_t owner, HWND window, UINT message, WPARAM wParam,
              LPARAM lParam)
{
    sockaddr_un address;
    socklen_t length;
    int sender = gSender.load();
    if (sender < 0 || !AddressOf(desktopName, owner, &address, &length))
        return false;
    Mail mail = {kMailMagic, window.Value(), message, wParam, lParam};
    ssize_t sent = sendto(sender, &mail, sizeof mail, MSG_DONTWAIT | MSG_NOSIGNAL,
                          reinterpret_cast<sockaddr*>(&address), length);
    return sent == static_cast<ssize_t>(sizeof mail);
}

void ForgetMailbox()
{
    // The parent's thread is not in the child; its sockets are closed without waking it.
    int mailbox = gMailbox.exchange(-1);
    if (mailbox >= 0)
        close(mailbox);
    gOwnAddress[0] = '\0';   // the parent's file, which the parent removes
    int sender = gSender.exchange(-1);
    if (sender >= 0)
        close(sender);
}

}
