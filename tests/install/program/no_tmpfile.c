/*
 * Loaded ahead of the C library into a program under test (LD_PRELOAD), it makes the
 * program's file system one without nameless files, as network file systems are: an
 * open with O_TMPFILE fails with EOPNOTSUPP, every other open goes through unchanged. Both
 * kinds of open are taken, by path and beside a directory's descriptor.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>

typedef int (*OpenFunction)(const char*, int, ...);
typedef int (*OpenAtFunction)(int, const char*, int, ...);

static mode_t ModeOf(int flags, va_list arguments)
{
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
        return (mode_t)va_arg(arguments, int);
    return 0;
}

static int Refused(int flags)
{
    if ((flags & O_TMPFILE) != O_TMPFILE)
        return 0;
    errno = EOPNOTSUPP;
    return 1;
}

static int Forward(const char* name, const char* path, int flags, va_list arguments)
{
    mode_t mode = ModeOf(flags, arguments);
    if (Refused(flags))
        return -1;
    OpenFunction next = (OpenFunction)dlsym(RTLD_NEXT, name);
    return next(path, flags, mode);
}

static int ForwardAt(const char* name, int directory, const char* path, int flags, va_list arguments)
{
    mode_t mode = ModeOf(flags, arguments);
    if (Refused(flags))
        return -1;
    OpenAtFunction next = (OpenAtFunction)dlsym(RTLD_NEXT, name);
    return next(directory, path, flags, mode);
}

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    int fd = Forward("open", path, flags, arguments);
    va_end(arguments);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    int fd = Forward("open64", path, flags, arguments);
    va_end(arguments);
    return fd;
}

int openat(int directory, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    int fd = ForwardAt("openat", directory, path, flags, arguments);
    va_end(arguments);
    return fd;
}

int openat64(int directory, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    int fd = ForwardAt("openat64", directory, path, flags, arguments);
    va_end(arguments);
    return fd;
}
