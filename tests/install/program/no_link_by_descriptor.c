/*
 * Loaded ahead of the C library into a program under test (LD_PRELOAD), it gives the
 * program a kernel that does not let a file's opener link the file by its descriptor, as
 * Linux before 6.10 refuses it to a process without CAP_DAC_READ_SEARCH: linkat with
 * AT_EMPTY_PATH fails with ENOENT, every other link goes through unchanged.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

typedef int (*LinkAtFunction)(int, const char*, int, const char*, int);

int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags)
{
    if ((flags & AT_EMPTY_PATH) != 0) {
        errno = ENOENT;
        return -1;
    }
    LinkAtFunction next = (LinkAtFunction)dlsym(RTLD_NEXT, "linkat");
    return next(fromDirectory, from, toDirectory, to, flags);
}
