#include "tools/vlmadm/streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vlmadm {

namespace {

bool gClosed[3] = {false, false, false};   // standard input, output and error

}

void SettleStandardStreams()
{
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        gClosed[descriptor] = true;
        // open gives the lowest free number: this one, since those below it are held.
        const int held = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (held >= 0 && held != descriptor) {
            dup2(held, descriptor);
            close(held);
        }
    }
}

bool StreamWasClosed(int descriptor)
{
    return descriptor >= 0 && descriptor < 3 && gClosed[descriptor];
}

bool FlushOutput(std::string& problem)
{
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return true;
    problem = std::string("cannot write the output: ") + (errno != 0 ? std::strerror(errno) : "a write failed");
    return false;
}

}
