/*
 * vlmhello - a small application of the VLMDEF library, written as the suite's
 * applications are: it loads libvlmdef.so, binds the exports it needs and calls them.
 *
 *   vlmhello add USER ADMIN-PASSWORD-FILE USER-PASSWORD-FILE
 *       logs in as SYSADMIN and adds USER with the password of the second file
 *   vlmhello login USER PASSWORD-FILE
 *       logs USER in, shows the mailbox directory, checks a right on it, keeps a
 *       profile setting, and logs out again
 *
 * Passwords are read from the first line of a file, never from the command line, where
 * every user of the machine could read them.
 */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "vlmdef.h"

#define APP_KIND 1u /* an ordinary application */

/* The exports this program uses, each in its own type. */
static struct {
    uint16_t (*Login)(uint16_t, uint16_t, const char*, const char*, char*, uint16_t, VLM_SESSION*);
    uint16_t (*Logout)(VLM_SESSION);
    uint16_t (*GetMailboxDir)(const char*, char*, uint16_t);
    uint16_t (*CheckAccess)(VLM_SESSION, uint16_t, const char*);
    uint16_t (*ScramblePassword)(const char*, char*, uint16_t);
    uint16_t (*SetUserInfo)(VLM_SESSION, const char*, VLM_USERINFO*, uint16_t);
    uint32_t (*SetUserProfileString)(const char*, const char*, const char*, const char*);
    uint16_t (*GetUserProfileString)(const char*, const char*, const char*, char*, uint16_t, const char*);
} vlm;

/* Binds one export by name; the library names them VLMDEF_<ordinal>. */
static int Bind(void* library, const char* name, void* slot)
{
    void* address = dlsym(library, name);
    if (address == NULL) {
        fprintf(stderr, "vlmhello: the library has no %s\n", name);
        return 0;
    }
    memcpy(slot, &address, sizeof address);
    return 1;
}

static int LoadVlmdef(void)
{
    void* library = dlopen("libvlmdef.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "vlmhello: %s\n", dlerror());
        return 0;
    }
    return Bind(library, "VLMDEF_2", &vlm.Login) && Bind(library, "VLMDEF_3", &vlm.Logout) &&
           Bind(library, "VLMDEF_5", &vlm.GetMailboxDir) && Bind(library, "VLMDEF_9", &vlm.CheckAccess) &&
           Bind(library, "VLMDEF_10", &vlm.ScramblePassword) &&
           Bind(library, "VLMDEF_12", &vlm.SetUserInfo) &&
           Bind(library, "VLMDEF_2005", &vlm.SetUserProfileString) &&
           Bind(library, "VLMDEF_2002", &vlm.GetUserProfileString);
}

/* The first line of a file, without its line end: at most 32 characters. */
static int ReadPassword(const char* path, char* password, size_t size)
{
    FILE* file = fopen(path, "r");
    if (file == NULL || fgets(password, (int)size, file) == NULL) {
        fprintf(stderr, "vlmhello: cannot read a password from %s\n", path);
        if (file != NULL)
            fclose(file);
        return 0;
    }
    fclose(file);
    password[strcspn(password, "\r\n")] = '\0';
    return 1;
}

/* Logs a user in with a known password: no dialog is shown. */
static int LogIn(const char* user, const char* password, VLM_SESSION* session)
{
    char name[33];
    uint16_t result = vlm.Login(0, APP_KIND, user, password, name, sizeof name, session);
    if (result != VLM_OK) {
        fprintf(stderr, "vlmhello: Login of %s: result %u\n", user, result);
        return 0;
    }
    printf("logged in: %s (session %u)\n", name, (unsigned)*session);
    return 1;
}

static int AddUser(const char* user, const char* adminFile, const char* userFile)
{
    char password[64];
    VLM_SESSION admin = 0;
    VLM_USERINFO record;
    uint16_t result;
    if (!ReadPassword(adminFile, password, sizeof password) || !LogIn("SYSADMIN", password, &admin))
        return 1;
    memset(&record, 0, sizeof record); /* an empty MailBox: the library makes one */
    if (!ReadPassword(userFile, password, sizeof password) ||
        vlm.ScramblePassword(password, record.Password, sizeof record.Password) != VLM_OK) {
        vlm.Logout(admin);
        return 1;
    }
    strcpy(record.Comment, "added by vlmhello");
    record.Uid = record.Gid = 0xFFFFFFFFu;
    result = vlm.SetUserInfo(admin, user, &record, sizeof record);
    vlm.Logout(admin);
    if (result != VLM_OK) {
        fprintf(stderr, "vlmhello: SetUserInfo of %s: result %u\n", user, result);
        return 1;
    }
    printf("added: %s, mailbox %s\n", record.Name, record.MailBox);
    return 0;
}

static int ShowLogin(const char* user, const char* passwordFile)
{
    char password[64];
    char mailbox[262];
    char value[64];
    VLM_SESSION session = 0;
    if (!ReadPassword(passwordFile, password, sizeof password) || !LogIn(user, password, &session))
        return 1;
    if (vlm.GetMailboxDir(user, mailbox, sizeof mailbox) == VLM_OK) {
        printf("mailbox: %s\n", mailbox);
        printf("read and create rights there: %s\n",
               vlm.CheckAccess(session, VLM_RIGHT_R | VLM_RIGHT_C, mailbox) == VLM_OK ? "granted" : "denied");
    }
    vlm.SetUserProfileString(user, "vlmhello", "Greeting", "Hello");
    vlm.GetUserProfileString(user, "vlmhello", "Greeting", value, sizeof value, "");
    printf("profile setting: Greeting=%s\n", value);
    vlm.Logout(session);
    printf("logged out\n");
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 5 && strcmp(argv[1], "add") == 0)
        return LoadVlmdef() ? AddUser(argv[2], argv[3], argv[4]) : 69;
    if (argc == 4 && strcmp(argv[1], "login") == 0)
        return LoadVlmdef() ? ShowLogin(argv[2], argv[3]) : 69;
    fputs("usage: vlmhello add USER ADMIN-PASSWORD-FILE USER-PASSWORD-FILE\n"
          "       vlmhello login USER PASSWORD-FILE\n",
          stderr);
    return 64;
}
