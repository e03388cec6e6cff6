// Reading and writing file descriptor 3. Incoming lines may carry a field's text (a
// procedure may fill a password field), so they are gathered in a locked slot and wiped
// once handled.
#include "platform/dialog_host/channel.h"

#include <cerrno>
#include <cstring>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/dialog_host/secure_memory.h"
#include "platform/window/host_protocol.h"

namespace dlghost {

namespace {

constexpr int kFd = plat::hostproto::kChannelFd;

struct Reader {
    char* buffer = nullptr;   // a locked slot: the bytes not yet handled
    size_t used = 0;
    bool overlong = false;   // the line under way is longer than a line may be
};

Reader gReader;

bool WriteAll(const char* bytes, size_t length)
{
    while (length > 0) {
        ssize_t sent = send(kFd, bytes, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

// Hands every whole line in the buffer on and keeps the rest at its start.
void HandleWholeLines()
{
    size_t start = 0;
    for (;;) {
        void* end = std::memchr(gReader.buffer + start, '\n', gReader.used - start);
        if (end == nullptr)
            break;
        size_t length = static_cast<size_t>(static_cast<char*>(end) - (gReader.buffer + start));
        if (!gReader.overlong)
            HandleLine(gReader.buffer + start, length);
        gReader.overlong = false;
        start += length + 1;
    }
    std::memmove(gReader.buffer, gReader.buffer + start, gReader.used - start);
    gReader.used -= start;
    Wipe(gReader.buffer + gReader.used, kSecureSlotBytes - gReader.used);
    if (gReader.used == kSecureSlotBytes) {
        // No line is this long: drop what there is up to the next line feed.
        gReader.overlong = true;
        Wipe(gReader.buffer, gReader.used);
        gReader.used = 0;
    }
}

gboolean OnReadable(gint, GIOCondition, gpointer)
{
    ssize_t got = read(kFd, gReader.buffer + gReader.used, kSecureSlotBytes - gReader.used);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return G_SOURCE_CONTINUE;
    if (got <= 0) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    gReader.used += static_cast<size_t>(got);
    HandleWholeLines();
    return G_SOURCE_CONTINUE;
}

}

bool SendLine(const std::string& line)
{
    return WriteAll(line.data(), line.size()) && WriteAll("\n", 1);
}

bool SendSecretLine(const char* line, size_t length)
{
    return WriteAll(line, length) && WriteAll("\n", 1);
}

void WatchChannel()
{
    gReader.buffer = TakeSecureSlot();
    if (gReader.buffer == nullptr) {
        gtk_main_quit();
        return;
    }
    // Ahead of the display's events: what the platform has changed is shown before the
    // next key is taken, as a Windows dialog's own changes come before the person's input.
    g_unix_fd_add_full(G_PRIORITY_HIGH, kFd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnReadable,
                       nullptr, nullptr);
}

}
