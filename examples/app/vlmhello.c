/*
 * vlmhello - a small application of the VLMDEF library, written as the suite's
 * applications are: it links libvlmdef.so (-lvlmdef) and calls the exports by their names.
 *
 *   vlmhello add USER ADMIN-PASSWORD-FILE USER-PASSWORD-FILE
 *       logs in as SYSADMIN and adds USER with the password of the second file
 *   vlmhello login USER PASSWORD-FILE
 *       logs USER in, shows the mailbox directory, checks a right on it, keeps a
 *       profile setting, and logs out again
 *
 * Passwords are read from the first line of a file, never from the command line, where
 * every user of the machine could read them. The library reads VLM_PREFIX when it is
 * loaded, which for a linked program is when it starts.
 *
 * Built with the project (build/default/examples/app/vlmhello), or on its own against an
 * installation: cmake -S examples/app -B build-hello (find_package(VLMDEF)), or
 * cc vlmhello.c $(pkg-config --cflags --libs vlmdef).
 */
#include <stdio.h>
#include <string.h>

#include <vlmdef.h>

#define APP_KIND 1u /* an ordinary application */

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
    uint16_t result = Login(0, APP_KIND, user, password, name, sizeof name, session);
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
        ScramblePassword(password, record.Password, sizeof record.Password) != VLM_OK) {
        Logout(admin);
        return 1;
    }
    strcpy(record.Comment, "added by vlmhello");
    record.Uid = record.Gid = 0xFFFFFFFFu;
    result = SetUserInfo(admin, user, &record, sizeof record);
    Logout(admin);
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
    if (GetMailboxDir(user, mailbox, sizeof mailbox) == VLM_OK) {
        printf("mailbox: %s\n", mailbox);
        printf("read and create rights there: %s\n",
               CheckAccess(session, VLM_RIGHT_R | VLM_RIGHT_C, mailbox) == VLM_OK ? "granted" : "denied");
    }
    SetUserProfileString(user, "vlmhello", "Greeting", "Hello");
    GetUserProfileString(user, "vlmhello", "Greeting", value, sizeof value, "");
    printf("profile setting: Greeting=%s\n", value);
    Logout(session);
    printf("logged out\n");
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 5 && strcmp(argv[1], "add") == 0)
        return AddUser(argv[2], argv[3], argv[4]);
    if (argc == 4 && strcmp(argv[1], "login") == 0)
        return ShowLogin(argv[2], argv[3]);
    fputs("usage: vlmhello add USER ADMIN-PASSWORD-FILE USER-PASSWORD-FILE\n"
          "       vlmhello login USER PASSWORD-FILE\n",
          stderr);
    return 64;
}
