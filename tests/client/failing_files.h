/*
 * What a network file system answers a client for a file that another client is replacing,
 * or for a server out of reach, made to happen on a local disk: the looks at a file (lstat,
 * stat) or its opens fail with a given errno, a given number of times or for ever.
 *
 * The program defines open, openat, lstat, stat and fstatat (and their 64-bit names) itself
 * and exports them, so that the library's platform, which binds them when it is loaded,
 * calls these; every call that is not to fail goes on to the C library's own. A name given
 * relative to a directory's descriptor counts as that directory's entry: "/NAME" for the
 * suffix. An open with O_PATH, which reads nothing of the file, is a look at its name.
 */
#ifndef FAILING_FILES_H
#define FAILING_FILES_H

enum FailingCalls {
    kFailNothing = 0,
    kFailOpens = 1, /* open, openat */
    kFailLooks = 2, /* lstat, stat, fstatat, and opens with O_PATH */
};

/* From now on the calls of the kinds given on a path that ends in `suffix` fail with errno
 * `error`, `times` times (a negative number: for ever). kFailNothing, or times 0, ends it. */
void FailFileCalls(int calls, const char* suffix, int error, int times);

/* How many calls have failed since the last FailFileCalls. */
int FailedFileCalls(void);

#endif
