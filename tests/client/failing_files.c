/* The failing calls of failing_files.h. */
#define _GNU_SOURCE
#include "failing_files.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/stat.h>

/* Makes chosen file calls fail on demand by defining open, stat and their relatives in place of
   the C library's. Each wrapper asks Fails first: on a match it returns -1 with the errno set
   there, otherwise it hands its arguments to the next definition of the same name. The rule lives
   in these variables, which FailFileCalls sets and Fails checks and counts down. */
static int failing; /* the kinds of calls that fail now */
static char failingSuffix[64];
static int failingError;
static int failingTimes; /* still to fail; negative: for ever */
static int failed;       /* calls failed since FailFileCalls */

void FailFileCalls(int calls, const char* suffix, int error, int times)
{
    /* A null suffix has to switch failing off, since the empty string stored for it would match
       the end of every path. */
    failing = times == 0 || suffix == NULL ? kFailNothing : calls;
    /* strncat appends, so the old suffix must be cleared first; it also adds its own terminator,
       which leaves room for 63 characters. */
    failingSuffix[0] = '\0';
    if (suffix != NULL)
        strncat(failingSuffix, suffix, sizeof failingSuffix - 1);
    failingError = error;
    failingTimes = times;
    failed = 0;
}

int FailedFileCalls(void) { return failed; }

/* Whether this call is one to fail; errno is then set. */
static int Fails(int kind, const char* path)
{
    /* Kinds are bits, so kFailOpens | kFailLooks (3) matches both. */
    if ((failing & kind) == 0 || failingTimes == 0 || path == NULL)
        return 0;
    /* A name beside a directory's descriptor is "/NAME" of that directory. */
    const char* name = failingSuffix[0] == '/' && strchr(path, '/') == NULL ? failingSuffix + 1 : failingSuffix;
    size_t length = strlen(path), suffix = strlen(name);
    /* The length test keeps the pointer from starting before the path. With suffix "/a.ini" (6)
       and path "/mnt/a.ini" (10), the comparison starts at offset 4 and matches. */
    if (length < suffix || strcmp(path + length - suffix, name) != 0)
        return 0;
    /* Only a positive count runs down: 2 fails two matching calls and lets the third through,
       while a negative one never reaches 0. */
    if (failingTimes > 0)
        --failingTimes;
    ++failed;
    errno = failingError;
    return 1;
}

/* The C library's own function of that name. */
static void* Next(const char* name)
{
    /* RTLD_NEXT searches only the objects after this one; an ordinary lookup could find the
       wrapper again and recurse without end. */
    return dlsym(RTLD_NEXT, name);
}

static int OpenNext(const char* name, const char* path, int flags, mode_t mode)
{
    int (*next)(const char*, int, ...) = (int (*)(const char*, int, ...))Next(name);
    if (next == NULL) {
        errno = ENOSYS;
        return -1;
    }
    return next(path, flags, mode);
}

/* The mode is there only when the call creates a file (O_CREAT, O_TMPFILE). */
static mode_t ModeOf(int flags, va_list arguments)
{
    /* O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is compared; otherwise a plain
       O_DIRECTORY open would read an argument the caller never passed. */
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int) : 0;
}

static int OpenAtNext(const char* name, int directory, const char* path, int flags, mode_t mode)
{
    int (*next)(int, const char*, int, ...) = (int (*)(int, const char*, int, ...))Next(name);
    if (next == NULL) {
        errno = ENOSYS;
        return -1;
    }
    return next(directory, path, flags, mode);
}

/* An open with O_PATH reads nothing: it is a look at the name. */
static int OpenKind(int flags)
{
    /* Failing opens alone therefore lets O_PATH opens through. */
    return (flags & O_PATH) != 0 ? kFailLooks : kFailOpens;
}

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return Fails(OpenKind(flags), path) ? -1 : OpenNext("open", path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return Fails(OpenKind(flags), path) ? -1 : OpenNext("open64", path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    /* Only the path is matched; the directory descriptor plays no part. */
    return Fails(OpenKind(flags), path) ? -1 : OpenAtNext("openat", directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return Fails(OpenKind(flags), path) ? -1 : OpenAtNext("openat64", directory, path, flags, mode);
}

int lstat(const char* path, struct stat* status)
{
    if (Fails(kFailLooks, path))
        return -1;
    int (*next)(const char*, struct stat*) = (int (*)(const char*, struct stat*))Next("lstat");
    /* The comma expression sets errno and yields -1 when no further definition is found. */
    return next != NULL ? next(path, status) : (errno = ENOSYS, -1);
}

int stat(const char* path, struct stat* status)
{
    if (Fails(kFailLooks, path))
        return -1;
    int (*next)(const char*, struct stat*) = (int (*)(const char*, struct stat*))Next("stat");
    return next != NULL ? next(path, status) : (errno = ENOSYS, -1);
}

static int StatAtNext(const char* name, int directory, const char* path, struct stat* status, int flags)
{
    int (*next)(int, const char*, struct stat*, int) = (int (*)(int, const char*, struct stat*, int))Next(name);
    return next != NULL ? next(directory, path, status, flags) : (errno = ENOSYS, -1);
}

int fstatat(int directory, const char* path, struct stat* status, int flags)
{
    return Fails(kFailLooks, path) ? -1 : StatAtNext("fstatat", directory, path, status, flags);
}

int fstatat64(int directory, const char* path, struct stat64* status, int flags)
{
    if (Fails(kFailLooks, path))
        return -1;
    /* struct stat64 is a type of its own, so StatAtNext's signature does not fit here. */
    int (*next)(int, const char*, struct stat64*, int) = (int (*)(int, const char*, struct stat64*, int))Next("fstatat64");
    return next != NULL ? next(directory, path, status, flags) : (errno = ENOSYS, -1);
}
