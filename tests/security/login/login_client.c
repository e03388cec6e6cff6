/*
 * A small application of the suite: loads libvlmdef.so, logs in with the library's own
 * dialog (no user name, no password), prints the outcome and logs out again.
 *
 *   login_client LIBRARY [KIND]
 *
 * Its window is handle 1, which this process's window manager does not know; the library
 * then shows its dialog without an owner.
 */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include "vlmdef.h"

typedef uint16_t (*LoginProc)(uint16_t, uint16_t, const char*, const char*, char*, uint16_t,
                              VLM_SESSION*);
typedef uint16_t (*LogoutProc)(VLM_SESSION);

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: login_client LIBRARY [KIND]\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    LoginProc login = (LoginProc)dlsym(library, "VLMDEF_2");
    LogoutProc logout = (LogoutProc)dlsym(library, "VLMDEF_3");
    if (login == NULL || logout == NULL) {
        fprintf(stderr, "exports missing\n");
        return 2;
    }
    const uint16_t kind = argc > 2 ? (uint16_t)atoi(argv[2]) : 1;
    char name[33] = "";
    VLM_SESSION handle = 0;
    const uint16_t result = login(1, kind, NULL, NULL, name, sizeof name, &handle);
    printf("\r\nresult=%u name=%s handle=%u\r\n", (unsigned)result, name, (unsigned)handle);
    if (result == VLM_OK)
        printf("logout=%u\r\n", (unsigned)logout(handle));
    fflush(stdout);
    dlclose(library);
    return 0;
}
