/*
 * An application of the library, written in C against vlmdef.h alone: it loads
 * libvlmdef.so with dlopen and calls the exports by name. Each scenario runs in a process
 * of its own with a prefix of its own, so that the library starts afresh each time.
 *
 *   vlmdef_client SCENARIO PATH-OF-LIBVLMDEF
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <ftw.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "failing_files.h"
#include "vlmdef.h"

static void* library;    /* the loaded libvlmdef.so */
static char prefix[160]; /* the scenario's prefix */
/* Each process has its own copy: a check that fails in a child forked by InChild raises only the
   child's count, so the parent judges by the value that comes back through the pipe. The counter
   has no lock either, which is why Worker reports through its return value and leaves the counting
   to the main thread. */
static int failures;     /* checks that failed */

/* Both arguments are evaluated once and widened to long long, so 16-bit codes, 32-bit identifiers
   and int constants compare by value. A mismatch is counted and the scenario goes on, so one run
   shows every check that fails. */
#define CHECK_EQ(expected, got)                                                               \
    do {                                                                                      \
        long long expected_ = (long long)(expected), got_ = (long long)(got);                 \
        if (expected_ != got_) {                                                              \
            fprintf(stderr, "%s:%d: %s: expected %lld, got %lld\n", __FILE__, __LINE__, #got, \
                    expected_, got_);                                                         \
            ++failures;                                                                       \
        }                                                                                     \
    } while (0)

/* The arguments are evaluated again for the message when they differ, so they must have no side
   effects. Both must be terminated strings. */
#define CHECK_STR(expected, got)                                                                  \
    do {                                                                                          \
        if (strcmp((expected), (got)) != 0) {                                                     \
            fprintf(stderr, "%s:%d: %s: expected \"%s\", got \"%s\"\n", __FILE__, __LINE__, #got, \
                    (expected), (got));                                                           \
            ++failures;                                                                           \
        }                                                                                         \
    } while (0)

/* The export of that name, or the end of the scenario. */
static void* Export(const char* name)
{
    void* address = dlsym(library, name);
    /* The exit skips the removal of the prefix in main. In a child of InChild it ends the process
       before anything is written to the pipe, and the parent then reads that as 0xDEAD. */
    if (address == NULL) {
        fprintf(stderr, "export %s is missing\n", name);
        exit(1);
    }
    return address;
}

static void WriteFile(const char* below, const char* text)
{
    char path[256];
    /* The prefix holds at most 159 characters and the longest names passed here, such as
       drive_c/MAIL/VLMSECUR.INI, have 25: with the slash that makes 185, which fits in 256. */
    snprintf(path, sizeof path, "%s/%s", prefix, below);
    FILE* file = fopen(path, "wb");
    /* The text may still be in the stream's buffer after fputs, so a full disk can show up as late
       as fclose; its result counts as much as the others. */
    if (file == NULL || fputs(text, file) < 0 || fclose(file) != 0) {
        fprintf(stderr, "cannot write %s\n", path);
        exit(1);
    }
}

static void MakeDirectory(const char* below)
{
    char path[256];
    snprintf(path, sizeof path, "%s/%s", prefix, below);
    /* One level is made at a time, so a caller must name drive_c before drive_c/MAIL, and that
       before anything below it. */
    mkdir(path, 0777);
}

/* A prefix with WIN.INI (naming C:\MAIL\ when withRoot) and the store's text, if any. */
static void MakePrefix(int withRoot, const char* store)
{
    const char* base = getenv("TMPDIR");
    /* An empty TMPDIR counts as unset. The template must end in the six X that mkdtemp replaces:
       the fixed part takes 18 of the 159 characters, so a TMPDIR of more than 141 is cut short,
       mkdtemp refuses the template and the scenario ends here. */
    snprintf(prefix, sizeof prefix, "%s/vlm-client-XXXXXX", base != NULL && *base != '\0' ? base : "/tmp");
    if (mkdtemp(prefix) == NULL) {
        perror("mkdtemp");
        exit(1);
    }
    MakeDirectory("drive_c");
    MakeDirectory("drive_c/WINDOWS");
    MakeDirectory("drive_c/MAIL");
    /* Without a root the file still exists but holds a foreign section, so the library meets a
       WIN.INI that names no mailbox root, not a missing one. */
    WriteFile("drive_c/WINDOWS/WIN.INI",
              withRoot ? "[Velmora Systems Corporation]\r\nMailBox=C:\\MAIL\\\r\n" : "[Other]\r\nKey=1\r\n");
    /* NULL leaves the store absent, which is a different case from a store file that is there and
       empty. */
    if (store != NULL)
        WriteFile("drive_c/MAIL/VLMSECUR.INI", store);
    /* The variable is set before main loads the library, so it is in place whenever the library
       first asks for it. */
    setenv("VLM_PREFIX", prefix, 1);
}

static int RemoveEntry(const char* path, const struct stat* status, int kind, struct FTW* walk)
{
    (void)status;
    (void)kind;
    (void)walk;
    /* A result other than 0 stops the nftw walk. The walk must hand over a directory after its
       contents, since remove takes only an empty directory. */
    return remove(path);
}

static const char kStore[] =
    "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nPassword=\r\nUid=0\r\nGid=0\r\n"
    "[JSmith]\r\nMailBox=C:\\MAIL\\JSMITH\\\r\nUid=0x1F4\r\nGid=100\r\nComment=Mail\r\n"
    "[Guest]\r\nComment=no mailbox\r\n";

static void ScenarioFrame(void)
{
    int (*wep)(int) = (int (*)(int))Export("WEP");
    uint16_t (*getMailboxDir)(const char*, char*, uint16_t) =
        (uint16_t(*)(const char*, char*, uint16_t))Export("VLMDEF_5");
    /* The buffer starts with text so that the empty string checked below can only come from the
       library having cleared it. */
    char path[262] = "untouched";
    CHECK_EQ(VLM_ERR_NO_STORE, getMailboxDir("JSmith", path, sizeof path));
    CHECK_STR("", path);
    /* No store is configured here either, yet the answer differs from the one for JSmith: a name
       that is not a valid user name is refused as such, before the lack of a store matters. */
    CHECK_EQ(VLM_ERR_USER, getMailboxDir("j.smith", path, sizeof path));
    CHECK_EQ(1, wep(0));
}

static void ScenarioMailbox(void)
{
    uint16_t (*getMailboxDir)(const char*, char*, uint16_t) =
        (uint16_t(*)(const char*, char*, uint16_t))Export("VLMDEF_5");
    char path[262];
    /* The section is [JSmith]; asking in lower case shows that names are matched without regard to
       case. */
    CHECK_EQ(VLM_OK, getMailboxDir("jsmith", path, sizeof path));
    CHECK_STR("C:\\MAIL\\JSMITH\\", path);
    /* A user who is not in the store gets the error and, all the same, a proposed directory: the
       first eight characters of the name in capitals, so JohnSmithson gives JOHNSMIT. */
    CHECK_EQ(VLM_ERR_USER, getMailboxDir("JohnSmithson", path, sizeof path));
    CHECK_STR("C:\\MAIL\\JOHNSMIT\\", path);
    CHECK_EQ(VLM_ERR_BUFFER, getMailboxDir("jsmith", path, 4));
}

/* The count starts at 0 and is not reset, so a scenario can check it once for a single
   enumeration. RunOnUnreadableStore relies on it still being 0 after the EnumUsers row. */
static char names[8][40]; /* what the EnumUsers callback saw */
static int nameCount;

static uint16_t RecordName(const char* name, uint32_t data)
{
    CHECK_EQ(0x5EC7, data);
    /* Names after the eighth are dropped and the count stays at 8, so a longer enumeration cannot
       write past the array and still fails a check for fewer names. */
    if (nameCount < 8)
        snprintf(names[nameCount++], sizeof names[0], "%s", name);
    /* Any value but 0 lets EnumUsers go on to the next section; 0 would end it after the first
       name. */
    return 1;
}

static void ScenarioUsers(void)
{
    uint16_t (*getUserInfo)(const char*, VLM_USERINFO*, uint16_t) =
        (uint16_t(*)(const char*, VLM_USERINFO*, uint16_t))Export("VLMDEF_8");
    uint16_t (*enumUsers)(VLM_ENUMUSERSPROC, uint32_t) = (uint16_t(*)(VLM_ENUMUSERSPROC, uint32_t))Export("VLMDEF_7");
    uint16_t (*findUserById)(uint32_t, uint32_t, VLM_USERINFO*, uint16_t) =
        (uint16_t(*)(uint32_t, uint32_t, VLM_USERINFO*, uint16_t))Export("VLMDEF_29");
    VLM_USERINFO record;
    memset(&record, 0, sizeof record);
    CHECK_EQ(VLM_OK, getUserInfo("jsmith", &record, sizeof record));
    CHECK_STR("JSmith", record.Name);
    CHECK_STR("Mail", record.Comment);
    CHECK_EQ(500, record.Uid);
    CHECK_EQ(100, record.Gid);
    /* A null buffer asks only whether the user exists. GetUserInfo stops at the mailbox lookup,
       and since the store itself can be read the answer is "no such user" and not 12. */
    CHECK_EQ(VLM_ERR_USER, getUserInfo("Guest", NULL, 0));

    CHECK_EQ(VLM_OK, enumUsers(RecordName, 0x5EC7));
    CHECK_EQ(3, nameCount);
    CHECK_STR("SYSADMIN", names[0]);
    CHECK_STR("JSmith", names[1]);
    /* EnumUsers hands over the headers as they stand in the file and does not ask whether a
       section is a complete user, so Guest is reported too. */
    CHECK_STR("Guest", names[2]);

    memset(&record, 0, sizeof record);
    CHECK_EQ(VLM_OK, findUserById(500, 0xFFFFFFFFu, &record, sizeof record));
    CHECK_STR("JSmith", record.Name);
    /* The record has 510 bytes. FindUserById checks the room before it searches, so 509 is refused
       although the identifier matches. */
    CHECK_EQ(VLM_ERR_BUFFER, findUserById(500, 0xFFFFFFFFu, &record, 509));
    CHECK_EQ(VLM_ERR_USER, findUserById(501, 0xFFFFFFFFu, &record, sizeof record));
}

static void ScenarioPasswords(void)
{
    typedef uint16_t (*TextCall)(const char*, char*, uint16_t);
    TextCall scramble = (TextCall)Export("VLMDEF_10");
    TextCall encode = (TextCall)Export("VLMDEF_20");
    TextCall decode = (TextCall)Export("VLMDEF_21");
    char out[65];
    CHECK_EQ(VLM_OK, scramble("abc", out, sizeof out));
    CHECK_STR("EHEFEDEBEPEBEDEBEHEBEDEBFPEBEDEBEHEBEDEBEPEBEDEBEHEBEDEBDPMBMDMB", out);
    /* The stored form has 64 letters and its terminator needs one byte more: 65 is the least room
       that works, and 64 is one too few. */
    CHECK_EQ(VLM_ERR_BUFFER, scramble("abc", out, 64));
    /* Two characters become four letters, so 5 bytes are exactly enough with the terminator; the
       way back needs 3. */
    CHECK_EQ(VLM_OK, encode("AZ", out, 5));
    CHECK_STR("ebfk", out);
    CHECK_EQ(VLM_OK, decode("ebfk", out, 3));
    CHECK_STR("AZ", out);
}

static int sessionCalls;

static uint16_t CountSession(const char* userName, uint16_t appKind, uint16_t window, uint32_t handle,
                             uint32_t loginTime, uint32_t userData)
{
    (void)userName, (void)appKind, (void)window, (void)handle, (void)loginTime, (void)userData;
    ++sessionCalls;
    return 1;
}

static void ScenarioSessions(void)
{
    uint16_t (*logout)(VLM_SESSION) = (uint16_t(*)(VLM_SESSION))Export("VLMDEF_3");
    uint16_t (*enumSessions)(VLM_ENUMSESSIONSPROC, uint32_t) =
        (uint16_t(*)(VLM_ENUMSESSIONSPROC, uint32_t))Export("VLMDEF_6");
    /* Nobody has logged in within this process, so the enumeration succeeds without calling back
       once, and no session has the handle 1 used below. */
    CHECK_EQ(VLM_OK, enumSessions(CountSession, 7));
    CHECK_EQ(0, sessionCalls);
    CHECK_EQ(VLM_ERR_USER, logout(1));
}

static void ScenarioReserved(void)
{
    static const char* const reserved[] = {"VLMDEF_11", "VLMDEF_17", "VLMDEF_18", "VLMDEF_19"};
    for (size_t index = 0; index < sizeof reserved / sizeof reserved[0]; ++index) {
        /* One type with six 16-bit arguments serves all four names. The values are fillers: the
           answer must be the same whatever is passed. */
        uint16_t (*call)(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) =
            (uint16_t(*)(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t))Export(reserved[index]);
        CHECK_EQ(VLM_ERR_UNAVAILABLE, call(1, 2, 3, 4, 5, 6));
    }
}

/* Nothing but WEP and VLMDEF_<n> can be bound: not the operations, not the platform. The
 * platform is a library of its own that libvlmdef.so depends on, so a platform function
 * that dlsym finds through the handle must come from that library, not from this one. */
static int FromTheLibrary(const void* symbol)
{
    Dl_info found, own;
    void* wep = dlsym(library, "WEP");
    /* WEP is known to be an export of libvlmdef.so, so it serves as the reference: a symbol
       belongs to this library when dladdr gives the same load address for both. A symbol that
       dladdr cannot place counts as foreign. */
    return dladdr(symbol, &found) != 0 && wep != NULL && dladdr(wep, &own) != 0 && found.dli_fbase == own.dli_fbase;
}

static void ScenarioHidden(void)
{
    /* The long entries are C++ names with their parameter types encoded, so the first stands for
       vlm::GetUserInfo(const char*, void*, unsigned short). When such a signature changes its
       entry must follow, or the lookup finds nothing and the row no longer tests the function. */
    static const char* const internal[] = {
        "_ZN3vlm11GetUserInfoEPKcPvt",
        "_ZN3vlm5StateEv",
        "GetPrivateProfileString",
        "_Z23GetPrivateProfileStringPKcS0_S0_PciS0_",
        "_Z11PostMessagettts",
        "VLMDEF_22",
    };
    for (size_t index = 0; index < sizeof internal / sizeof internal[0]; ++index) {
        void* symbol = dlsym(library, internal[index]);
        if (symbol != NULL && FromTheLibrary(symbol)) {
            fprintf(stderr, "expected %s not to be exported\n", internal[index]);
            ++failures;
        }
    }
}

/* Both pointers are set on the main thread before the first worker starts and are not written
   again, so the workers may read them without a lock. */
static uint16_t (*threadedInfo)(const char*, VLM_USERINFO*, uint16_t);
static uint16_t (*threadedScramble)(const char*, char*, uint16_t);

static void* Worker(void* argument)
{
    (void)argument;
    for (int round = 0; round < 200; ++round) {
        VLM_USERINFO record;
        char out[65];
        /* Each thread passes buffers of its own, while GetUserInfo assembles the record in one
           that the whole library shares. Four threads making 200 rounds each would see a wrong
           name, identifier or stored form if two calls could mix their work. */
        if (threadedInfo("JSmith", &record, sizeof record) != VLM_OK || strcmp(record.Name, "JSmith") != 0 || record.Uid != 500 || threadedScramble("abc", out, sizeof out) != VLM_OK || strcmp(out, "EHEFEDEBEPEBEDEBEHEBEDEBFPEBEDEBEHEBEDEBEPEBEDEBEHEBEDEBDPMBMDMB") != 0)
            return (void*)1;
    }
    return NULL;
}

static void ScenarioThreads(void)
{
    threadedInfo = (uint16_t(*)(const char*, VLM_USERINFO*, uint16_t))Export("VLMDEF_8");
    threadedScramble = (uint16_t(*)(const char*, char*, uint16_t))Export("VLMDEF_10");
    pthread_t threads[4];
    for (int index = 0; index < 4; ++index)
        pthread_create(&threads[index], NULL, Worker, NULL);
    for (int index = 0; index < 4; ++index) {
        void* result = NULL;
        pthread_join(threads[index], &result);
        /* A worker hands back NULL for success and a non-null pointer for the first round that
           went wrong, so only the main thread touches the count of failures. */
        CHECK_EQ(0, result != NULL);
    }
}

/* --- A store that is no settings file --- */

/* An export in its own type, bound by its name. */
#define BIND(export) ((__typeof__(&export))Export(#export))

/* RunOnUnreadableStore fills this in before it walks the table and logs out after it. The calls
   that pass it have no administrator's session outside that stretch. */
static VLM_SESSION admin; /* SYSADMIN's session, opened while the store could be read */

/* The length is given because the bytes may contain NULs, at which the fputs of WriteFile would
   stop. */
static void WriteBytes(const char* below, const char* bytes, size_t length)
{
    char path[256];
    snprintf(path, sizeof path, "%s/%s", prefix, below);
    /* A file that is not there yet, such as 1.PRF in the first row of the profile scenario, makes
       chmod fail, which does no harm: fopen then creates it. */
    chmod(path, 0644); /* the library keeps the store read-only */
    FILE* file = fopen(path, "wb");
    if (file == NULL || fwrite(bytes, 1, length, file) != length || fclose(file) != 0) {
        fprintf(stderr, "cannot write %s\n", path);
        exit(1);
    }
}

/* The bytes are not terminated, so a caller that wants a string passes one byte less than it has
   and adds the NUL itself. A missing file and an empty one both give 0; Exists tells them apart. */
static size_t ReadBytes(const char* below, char* bytes, size_t room)
{
    char path[256];
    snprintf(path, sizeof path, "%s/%s", prefix, below);
    FILE* file = fopen(path, "rb");
    if (file == NULL)
        return 0;
    size_t length = fread(bytes, 1, room, file);
    fclose(file);
    return length;
}

static int Exists(const char* below)
{
    char path[256];
    struct stat status;
    snprintf(path, sizeof path, "%s/%s", prefix, below);
    /* A link is not followed, so one that leads nowhere still counts as something that was made
       under the name. */
    return lstat(path, &status) == 0;
}

static uint16_t CountRight(uint16_t deny, uint16_t grant, const char* path, uint32_t data)
{
    (void)deny, (void)grant, (void)path, (void)data;
    return 1;
}

static VLM_USERINFO NewUser(const char* name)
{
    VLM_USERINFO record;
    memset(&record, 0, sizeof record);
    snprintf(record.Name, sizeof record.Name, "%s", name);
    /* This is the value the store's index keeps for "no valid identifier", so the new user is
       given neither a user nor a group number. */
    record.Uid = record.Gid = 0xFFFFFFFFu;
    return record;
}

/* One call of every export that looks at the store, as an application makes it. */
static uint32_t CallLogin(void)
{
    char name[34];
    VLM_SESSION handle = 0;
    /* BIND takes the type from the declaration in vlmdef.h and the address from dlsym. The operand
       of __typeof__ is not evaluated, so the call is checked against the header without this
       program having to be linked with the library. */
    return BIND(VLMDEF_2)(0, 1, "JSmith", "", name, sizeof name, &handle);
}
static uint32_t CallVerify(void) { return BIND(VLMDEF_27)("SYSADMIN", "", NULL, NULL); }
static uint32_t CallMailboxDir(void)
{
    char path[262] = "untouched";
    uint16_t code = BIND(VLMDEF_5)("JSmith", path, sizeof path);
    /* One number has to carry both the code and the state of the buffer. If a path is left or the
       buffer is not cleared, 1000 is added, and the row's expected code can no longer match. */
    return path[0] == '\0' ? code : 1000u + code; /* no directory may be proposed */
}
static uint32_t CallEnumUsers(void) { return BIND(VLMDEF_7)(RecordName, 0x5EC7); }
static uint32_t CallUserInfo(void)
{
    VLM_USERINFO record;
    return BIND(VLMDEF_8)("JSmith", &record, sizeof record);
}
static uint32_t CallFindById(void)
{
    VLM_USERINFO record;
    return BIND(VLMDEF_29)(500, 0xFFFFFFFFu, &record, sizeof record);
}
static uint32_t CallCheckById(void) { return BIND(VLMDEF_28)(500, 100, VLM_RIGHT_R, "C:\\MAIL"); }
static uint32_t CallCheckAccess(void) { return BIND(VLMDEF_9)(admin, VLM_RIGHT_R, "C:\\MAIL"); }
static uint32_t CallEnumRights(void) { return BIND(VLMDEF_13)(admin, "SYSADMIN", CountRight, 0); }
static uint32_t CallSetRights(void) { return BIND(VLMDEF_14)(admin, "SYSADMIN", 0, VLM_RIGHT_R, "C:\\MAIL"); }
static uint32_t CallAddAnyone(void)
{
    VLM_USERINFO record = NewUser("Carol");
    return BIND(VLMDEF_12)(0, "Carol", &record, sizeof record);
}
static uint32_t CallAddAdmin(void)
{
    VLM_USERINFO record = NewUser("Carol");
    return BIND(VLMDEF_12)(admin, "Carol", &record, sizeof record);
}
/* No record and a size of 0 ask for the user to be deleted. */
static uint32_t CallDeleteAdmin(void) { return BIND(VLMDEF_12)(admin, "JSmith", NULL, 0); }
static uint32_t CallGetRoot(void)
{
    char root[262];
    return BIND(VLMDEF_15)(0, root, sizeof root, NULL, 0, NULL);
}
static uint32_t CallMoveRoot(void)
{
    char root[] = "C:\\OTHER\\";
    return BIND(VLMDEF_16)(0, root, NULL, 0);
}
static uint32_t CallRemoveRoot(void)
{
    char root[] = "";
    return BIND(VLMDEF_16)(0, root, NULL, 0);
}
static uint32_t CallSetRecordAnyone(void)
{
    VLM_PROFILERECORD record;
    memset(&record, 0, sizeof record);
    snprintf(record.RealName, sizeof record.RealName, "Eve");
    return BIND(VLMDEF_2000)(0, "Carol", &record, sizeof record);
}
static uint32_t CallSetRecordAdmin(void)
{
    VLM_PROFILERECORD record;
    memset(&record, 0, sizeof record);
    snprintf(record.RealName, sizeof record.RealName, "Jo");
    return BIND(VLMDEF_2000)(admin, "JSmith", &record, sizeof record);
}
static uint32_t CallGetRecord(void)
{
    VLM_PROFILERECORD record;
    return BIND(VLMDEF_2001)("JSmith", &record, sizeof record);
}
static uint32_t CallProfileString(void)
{
    char value[16];
    uint16_t count = BIND(VLMDEF_2002)("JSmith", "Mail", "Key", value, sizeof value, "dflt");
    /* The expected value in the table is 4, the length of "dflt". Any other text adds 1000, so a
       right length with a wrong value fails as well. */
    return strcmp(value, "dflt") == 0 ? count : 1000u + count; /* the default, and its length */
}
static uint32_t CallProfileNumber(void)
{
    uint32_t value = 0;
    return BIND(VLMDEF_2003)("JSmith", "Mail", "Count", &value, 7);
}
static uint32_t CallProfileData(void)
{
    char data[16];
    return BIND(VLMDEF_2004)("JSmith", "Mail", "Blob", data, sizeof data);
}
static uint32_t CallSetProfileString(void) { return BIND(VLMDEF_2005)("JSmith", "Mail", "Key", "v"); }
static uint32_t CallSetProfileNumber(void) { return BIND(VLMDEF_2006)("JSmith", "Mail", "Count", 3); }
static uint32_t CallSetProfileData(void) { return BIND(VLMDEF_2007)("JSmith", "Mail", "Blob", "xy", 2); }
static uint32_t CallDataPath(void)
{
    char path[262];
    return BIND(VLMDEF_2008)("JSmith", "Mail", "Blob", path, sizeof path);
}

/* The rows run in table order, in one process and with one login, so a row meets the library as
   the earlier rows left it. The answers are 32 bits wide because some calls add 1000 to a code. */
struct StoreCall {
    const char* what;
    uint32_t (*call)(void);
    uint32_t expected;
};

/* Each export answers as for a store that cannot be read: nobody is in it, its scans find
 * nothing to open, its writes fail, and nobody is its administrator for want of a SYSADMIN. */
static const struct StoreCall kUnreadableStoreCalls[] = {
    {"Login: no such user", CallLogin, VLM_ERR_USER},
    {"VerifyPassword: no such user", CallVerify, VLM_ERR_USER},
    {"GetMailboxDir: no store, and no directory proposed", CallMailboxDir, VLM_ERR_NO_STORE},
    {"EnumUsers: the store cannot be opened", CallEnumUsers, VLM_ERR_WRITE},
    {"GetUserInfo: no such user", CallUserInfo, VLM_ERR_USER},
    {"FindUserById: no such user", CallFindById, VLM_ERR_USER},
    {"CheckAccessById: no such user", CallCheckById, VLM_ERR_USER},
    {"CheckAccess: no entry grants", CallCheckAccess, VLM_ERR_DENIED},
    {"EnumAccessRights: the store cannot be opened", CallEnumRights, VLM_ERR_DENIED},
    {"SetAccessRights: the store cannot be written", CallSetRights, VLM_ERR_WRITE},
    {"SetUserInfo without a session: not everyone's to administer", CallAddAnyone, VLM_ERR_WRITE},
    {"SetUserInfo of SYSADMIN: the store cannot be written", CallAddAdmin, VLM_ERR_WRITE},
    {"SetUserInfo deleting: the store cannot be written", CallDeleteAdmin, VLM_ERR_WRITE},
    {"GetMailboxRoot: the root is still known", CallGetRoot, VLM_OK},
    {"SetMailboxRoot without a session: refused", CallMoveRoot, VLM_ERR_USER},
    {"SetMailboxRoot removing the root without a session: refused", CallRemoveRoot, VLM_ERR_USER},
    {"SetProfileRecord without a session: the store fails", CallSetRecordAnyone, VLM_ERR_PERMISSION},
    {"SetProfileRecord of SYSADMIN: the store fails", CallSetRecordAdmin, VLM_ERR_PERMISSION},
    {"GetProfileRecord: no such user", CallGetRecord, VLM_ERR_PASSWORD},
    {"GetUserProfileString: the default", CallProfileString, 4},
    {"GetUserProfileNumber: the key has no value, as for no such user", CallProfileNumber, VLM_ERR_BUFFER},
    {"GetUserProfileData: no mailbox directory", CallProfileData, VLM_ERR_PERMISSION},
    {"SetUserProfileString: no profile file", CallSetProfileString, VLM_ERR_DENIED},
    {"SetUserProfileNumber: no profile file", CallSetProfileNumber, VLM_ERR_DENIED},
    {"SetUserProfileData: no mailbox directory", CallSetProfileData, VLM_ERR_PERMISSION},
    {"GetUserProfileDataPath: no such user", CallDataPath, VLM_ERR_PASSWORD},
};

/* SYSADMIN logs in while the store is whole; then the store becomes `bytes`, as a damaged
 * disk or a bad copy leaves it. Nothing may be written, made or removed afterwards. */
static void RunOnUnreadableStore(const char* bytes, size_t length)
{
    char name[34];
    /* The login must come before the file is overwritten: afterwards nobody can be found in the
       store, as the table's own Login row expects. */
    CHECK_EQ(VLM_OK, BIND(VLMDEF_2)(0, 1, "SYSADMIN", "", name, sizeof name, &admin));
    WriteBytes("drive_c/MAIL/VLMSECUR.INI", bytes, length);
    for (size_t row = 0; row < sizeof kUnreadableStoreCalls / sizeof kUnreadableStoreCalls[0]; ++row) {
        const struct StoreCall* call = &kUnreadableStoreCalls[row];
        uint32_t got = call->call();
        if (got != call->expected) {
            fprintf(stderr, "%s: expected %u, got %u\n", call->what, (unsigned)call->expected, (unsigned)got);
            ++failures;
        }
    }
    CHECK_EQ(0, nameCount); /* EnumUsers reported nothing */
    /* The buffer is twice as large as the 4096 bytes that the scenarios write, so a store to which
       something was added shows as a different length and is not cut to the old one. */
    static char after[8192];
    CHECK_EQ(length, ReadBytes("drive_c/MAIL/VLMSECUR.INI", after, sizeof after));
    CHECK_EQ(0, memcmp(bytes, after, length));
    /* CAROL is the mailbox an add would have made and OTHER the directory a move of the root would
       have made, so neither call may have got as far as the disk. */
    CHECK_EQ(0, Exists("drive_c/MAIL/CAROL"));
    CHECK_EQ(0, Exists("drive_c/OTHER"));
    CHECK_EQ(1, Exists("drive_c/MAIL/VLMSECUR.INI"));
    CHECK_EQ(VLM_OK, BIND(VLMDEF_3)(admin));
}

static void ScenarioNulStore(void)
{
    /* Static storage starts as zeros, so the file is 4096 NUL bytes: it can be opened and read,
       but holds no settings. */
    static char nuls[4096];
    RunOnUnreadableStore(nuls, sizeof nuls);
}

/* Bytes of a fixed sequence, with every "[" taken out: no line of them may be a header. */
static void ScenarioRandomStore(void)
{
    static char bytes[4096];
    uint32_t state = 0x2545F491u;
    for (size_t i = 0; i < sizeof bytes; ++i) {
        /* The arithmetic wraps at 32 bits, so the sequence is the same on every machine and a
           failure can be repeated. The byte is taken from the top eight bits, since the low bits
           of such a generator repeat after a short period. */
        state = state * 1103515245u + 12345u;
        bytes[i] = (char)(state >> 24);
        if (bytes[i] == '[')
            bytes[i] = '{';
    }
    RunOnUnreadableStore(bytes, sizeof bytes);
}

/* --- A store or a profile file that cannot be read for a moment, or at all --- */

/* What a workstation's file system answers while another workstation replaces the store by
 * rename (ESTALE for the file it found, or for a moment ENOENT for the name), or while the
 * server is out of reach. Each call is made in a process of its own, which reads the store
 * afresh, as another application would; the value it gives comes back through a pipe. */
static uint32_t InChild(uint32_t (*call)(const void*), const void* argument)
{
    int channel[2];
    if (pipe(channel) != 0)
        return 0xDEAD;
    /* The child inherits the library as the parent has it. The two scenarios that use this
       function make no library call in the parent, so no look or parse is kept there; one made in
       the loop would be passed on to each later child. */
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        uint32_t got = call(argument);
        /* Leaving through _exit keeps the child from running the parent's exit handlers, from
           flushing stdio buffers copied by the fork, and from going on with the scenario, at whose
           end the prefix is removed. */
        _exit(write(channel[1], &got, sizeof got) == (ssize_t)sizeof got ? 0 : 1);
    }
    /* The parent must give up its own writing end before it reads. While it is open, a child that
       ends without an answer would leave the read waiting for ever instead of at the end of the
       pipe. */
    close(channel[1]);
    uint32_t got = 0xDEAD;
    if (child < 0 || read(channel[0], &got, sizeof got) != (ssize_t)sizeof got)
        got = 0xDEAD;
    close(channel[0]);
    /* The wait comes after the read and also makes sure that the child is done with the files
       before the caller looks at them. Its exit status is not needed, since a missing answer has
       already become 0xDEAD. */
    if (child > 0)
        waitpid(child, NULL, 0);
    return got;
}

/* The numbers index kStoreCallNames and the expected columns of each ReachRow. A new call goes
   before kStoreCalls and needs a name, a value at the same place in READ_ANSWERS and OUT_OF_REACH,
   and a case in MakeStoreCall. */
enum StoreCallNumber {
    kLogin,
    kVerify,
    kUserInfo,
    kMailboxDir,
    kFindById,
    kCheckById,
    kEnumUsers,
    kAddUser,
    kCheckAccess,
    kStoreCalls
};
static const char* const kStoreCallNames[kStoreCalls] = {
    "Login",
    "VerifyPassword",
    "GetUserInfo",
    "GetMailboxDir",
    "FindUserById",
    "CheckAccessById",
    "EnumUsers",
    "SetUserInfo adding without a session",
    "CheckAccess of a session opened before",
};

struct Fault {
    int calls;          /* kFailOpens or kFailLooks */
    const char* suffix; /* of the path whose calls fail */
    int error;
    int times; /* -1: for ever */
};

struct ReachRow {
    const char* what;
    struct Fault fault;
    uint32_t expected[kStoreCalls];
};

/* These are the answers for kStore itself. It has no entry that grants a right, so both access
   checks are denied, and it has a SYSADMIN, so adding a user without a session is refused. */
#define READ_ANSWERS                                                                                       \
    {                                                                                                      \
        VLM_OK, VLM_OK, VLM_OK, VLM_OK, VLM_OK, VLM_ERR_DENIED, VLM_OK, VLM_ERR_PERMISSION, VLM_ERR_DENIED \
    }
/* "The store cannot be opened", never "no such user": a store out of reach may hold anyone.
 * A session's check finds the store unchanged since its login read it, when only the opens
 * fail: the parse read then stands. */
#define OUT_OF_REACH(checkAccess)                                                                 \
    {                                                                                             \
        VLM_ERR_WRITE, VLM_ERR_WRITE, VLM_ERR_WRITE, VLM_ERR_WRITE, VLM_ERR_WRITE, VLM_ERR_WRITE, \
            VLM_ERR_WRITE, VLM_ERR_WRITE, checkAccess                                             \
    }

/* The rows with five and with six failures stand on either side of the limit of six attempts:
   after five the last attempt succeeds, after six none is left. If the number of attempts changes,
   these two counts must change with it. */
static const struct ReachRow kReachRows[] = {
    {"nothing fails", {kFailNothing, NULL, 0, 0}, READ_ANSWERS},
    {"replaced once: ESTALE", {kFailOpens, "/VLMSECUR.INI", ESTALE, 1}, READ_ANSWERS},
    /* six attempts in all: the sixth open finds the new file */
    {"replaced: ESTALE five times", {kFailOpens, "/VLMSECUR.INI", ESTALE, 5}, READ_ANSWERS},
    {"replaced: the name found, then gone five times", {kFailOpens, "/VLMSECUR.INI", ENOENT, 5}, READ_ANSWERS},
    {"still replaced after every attempt", {kFailOpens, "/VLMSECUR.INI", ESTALE, 6}, OUT_OF_REACH(VLM_ERR_DENIED)},
    {"ESTALE for ever", {kFailOpens, "/VLMSECUR.INI", ESTALE, -1}, OUT_OF_REACH(VLM_ERR_DENIED)},
    {"found by its look, and every open says gone", {kFailOpens, "/VLMSECUR.INI", ENOENT, -1}, OUT_OF_REACH(VLM_ERR_DENIED)},
    {"an I/O error", {kFailOpens, "/VLMSECUR.INI", EIO, -1}, OUT_OF_REACH(VLM_ERR_DENIED)},
    {"no permission to read it", {kFailOpens, "/VLMSECUR.INI", EACCES, -1}, OUT_OF_REACH(VLM_ERR_DENIED)},
    {"the look at the name: ENOENT once", {kFailLooks, "/VLMSECUR.INI", ENOENT, 1}, READ_ANSWERS},
    {"the look at the name: ESTALE for ever", {kFailLooks, "/VLMSECUR.INI", ESTALE, -1}, OUT_OF_REACH(VLM_ERR_WRITE)},
    {"the server does not answer: ENOTCONN", {kFailLooks, "/VLMSECUR.INI", ENOTCONN, -1}, OUT_OF_REACH(VLM_ERR_WRITE)},
};

/* InChild passes on a single pointer, so the row and the call number travel together. The pointer
   holds in the child because fork copies the parent's memory. */
struct ReachCall {
    const struct ReachRow* row;
    int call;
};

static uint32_t MakeStoreCall(int call, VLM_SESSION session)
{
    char name[34];
    char path[262] = "";
    VLM_USERINFO record;
    VLM_SESSION opened = 0;
    uint32_t code = 0;
    switch (call) {
    case kLogin:
        code = BIND(VLMDEF_2)(0, 1, "SYSADMIN", "", name, sizeof name, &opened);
        if (opened != 0)
            (void)BIND(VLMDEF_3)(opened);
        return code;
    case kVerify:
        return BIND(VLMDEF_27)("SYSADMIN", "", NULL, NULL);
    case kUserInfo:
        return BIND(VLMDEF_8)("JSmith", &record, sizeof record);
    case kMailboxDir:
        code = BIND(VLMDEF_5)("JSmith", path, sizeof path);
        /* A path is wrong only beside an error, since a successful call fills it rightly. If the
           store were out of reach (12) and a directory were proposed all the same, the value would
           be 1012 and match no row. */
        return code != VLM_OK && path[0] != '\0' ? 1000u + code : code; /* no directory proposed */
    case kFindById:
        return BIND(VLMDEF_29)(500, 0xFFFFFFFFu, &record, sizeof record);
    case kCheckById:
        return BIND(VLMDEF_28)(500, 100, VLM_RIGHT_R, "C:\\MAIL");
    case kEnumUsers:
        return BIND(VLMDEF_7)(RecordName, 0x5EC7);
    case kAddUser:
        return CallAddAnyone();
    case kCheckAccess:
        return BIND(VLMDEF_9)(session, VLM_RIGHT_R, "C:\\MAIL");
    }
    return 0xDEAD;
}

static uint32_t StoreCallWithFault(const void* argument)
{
    const struct ReachCall* reach = argument;
    const struct Fault* fault = &reach->row->fault;
    char name[34];
    VLM_SESSION session = 0;
    /* Only this check needs a session, and the login must happen while the store can still be
       read. The other calls start without one, so that their own first read of the store meets the
       fault. */
    if (reach->call == kCheckAccess && BIND(VLMDEF_2)(0, 1, "SYSADMIN", "", name, sizeof name, &session) != VLM_OK)
        return 0xDEAD;
    FailFileCalls(fault->calls, fault->suffix, fault->error, fault->times);
    uint32_t got = MakeStoreCall(reach->call, session);
    /* The faults are switched off before the logout, so that closing the session has no part in
       the fault being tested. */
    FailFileCalls(kFailNothing, NULL, 0, 0);
    if (session != 0)
        (void)BIND(VLMDEF_3)(session);
    return got;
}

static void ScenarioStoreOutOfReach(void)
{
    for (size_t row = 0; row < sizeof kReachRows / sizeof kReachRows[0]; ++row) {
        for (int call = 0; call < kStoreCalls; ++call) {
            const struct ReachCall reach = {&kReachRows[row], call};
            /* Twelve rows with nine calls make 108 children, each starting from the same state of
               the library. None of the calls may change the store, so the file is not written anew
               between them. */
            uint32_t got = InChild(StoreCallWithFault, &reach);
            if (got != kReachRows[row].expected[call]) {
                fprintf(stderr, "%s: %s: expected %u, got %u\n", kReachRows[row].what, kStoreCallNames[call],
                        (unsigned)kReachRows[row].expected[call], (unsigned)got);
                ++failures;
            }
        }
    }
    CHECK_EQ(0, Exists("drive_c/MAIL/CAROL")); /* no add made a mailbox */
}

/* The user's profile file, named by the store's "Profile" key, that cannot be looked at or
 * opened: only a file that is not there loses its key (and with it the user's settings);
 * one out of reach keeps it. */
static const char kProfileStore[] =
    "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nPassword=\r\n"
    "[JSmith]\r\nMailBox=C:\\MAIL\\JSMITH\\\r\nProfile=1.PRF\r\n";
static const char kProfileText[] = "[Mail]\r\nKey=kept\r\n";

struct ProfileRow {
    const char* what;
    struct Fault fault;
    int removed;       /* the profile file is removed before the call */
    uint32_t expected; /* of SetUserProfileString(JSmith, Mail, Key, new) */
    int keyKept;       /* the store still says Profile=1.PRF */
};

/* The error decides what becomes of the key: ENOENT that lasts says the file is gone, while
   EACCES, EIO, ENOTCONN or a lasting ESTALE leave open whether it exists. Five failures still let
   the sixth open succeed, so those rows expect the write to go through. */
static const struct ProfileRow kProfileRows[] = {
    {"nothing fails", {kFailNothing, NULL, 0, 0}, 0, VLM_OK, 1},
    {"replaced: ESTALE five times", {kFailOpens, "/1.PRF", ESTALE, 5}, 0, VLM_OK, 1},
    {"replaced: the name found, then gone five times", {kFailOpens, "/1.PRF", ENOENT, 5}, 0, VLM_OK, 1},
    {"still replaced after every attempt", {kFailOpens, "/1.PRF", ESTALE, -1}, 0, VLM_ERR_DENIED, 1},
    {"no permission to read it", {kFailOpens, "/1.PRF", EACCES, -1}, 0, VLM_ERR_DENIED, 1},
    {"an I/O error", {kFailOpens, "/1.PRF", EIO, -1}, 0, VLM_ERR_DENIED, 1},
    {"the mailbox directory may not be searched", {kFailLooks, "/JSMITH", EACCES, -1}, 0, VLM_ERR_DENIED, 1},
    {"the server does not answer", {kFailLooks, "/JSMITH", ENOTCONN, -1}, 0, VLM_ERR_DENIED, 1},
    /* gone: the key goes, and the next call makes a new file */
    {"the file is not there", {kFailNothing, NULL, 0, 0}, 1, VLM_ERR_DENIED, 0},
    {"the mailbox directory is not there", {kFailLooks, "/JSMITH", ENOENT, -1}, 0, VLM_ERR_DENIED, 0},
    /* a name that every open answers ENOENT for, six times within 15 ms, went after the look */
    {"found by the walk, and every open says gone", {kFailOpens, "/1.PRF", ENOENT, -1}, 0, VLM_ERR_DENIED, 0},
};

static uint32_t ProfileCallWithFault(const void* argument)
{
    const struct Fault* fault = argument;
    FailFileCalls(fault->calls, fault->suffix, fault->error, fault->times);
    uint32_t got = BIND(VLMDEF_2005)("JSmith", "Mail", "Key", "new");
    FailFileCalls(kFailNothing, NULL, 0, 0);
    return got;
}

static void ScenarioProfileOutOfReach(void)
{
    MakeDirectory("drive_c/MAIL/JSMITH");
    for (size_t row = 0; row < sizeof kProfileRows / sizeof kProfileRows[0]; ++row) {
        const struct ProfileRow* profile = &kProfileRows[row];
        /* Both files are written again for every row, because an earlier one may have taken the
           key out of the store or put Key=new into the profile. The terminating NUL is left out of
           the length. */
        WriteBytes("drive_c/MAIL/VLMSECUR.INI", kProfileStore, sizeof kProfileStore - 1);
        WriteBytes("drive_c/MAIL/JSMITH/1.PRF", kProfileText, sizeof kProfileText - 1);
        if (profile->removed) {
            char path[256];
            snprintf(path, sizeof path, "%s/drive_c/MAIL/JSMITH/1.PRF", prefix);
            unlink(path);
        }
        uint32_t got = InChild(ProfileCallWithFault, &profile->fault);
        static char store[4096];
        size_t length = ReadBytes("drive_c/MAIL/VLMSECUR.INI", store, sizeof store - 1);
        store[length] = '\0';
        /* The line ends on both sides make the whole line count, so a longer key that merely ends
           in "Profile", or a longer file name, is not taken for it. */
        int kept = strstr(store, "\r\nProfile=1.PRF\r\n") != NULL;
        if (got != profile->expected || kept != profile->keyKept) {
            fprintf(stderr, "%s: expected %u and the key %s, got %u and the key %s\n", profile->what,
                    (unsigned)profile->expected, profile->keyKept ? "kept" : "gone", (unsigned)got,
                    kept ? "kept" : "gone");
            ++failures;
        }
        /* The file the key names holds the user's settings as they were, or as now written. */
        static char text[256];
        length = ReadBytes("drive_c/MAIL/JSMITH/1.PRF", text, sizeof text - 1);
        text[length] = '\0';
        /* For a removed file the wanted text is empty, which strstr finds in anything, so nothing
           is asked of the contents. After a failed call the old setting must still be there, even
           in the rows where the key went: the fault is only pretended and the file itself remains. */
        const char* wanted = profile->removed ? "" : profile->expected == VLM_OK ? "Key=new\r\n"
                                                                                 : "Key=kept\r\n";
        if (strstr(text, wanted) == NULL) {
            fprintf(stderr, "%s: expected 1.PRF to hold \"%s\", it holds \"%s\"\n", profile->what, wanted, text);
            ++failures;
        }
    }
}

/* --- Mailboxes in a root that others may write --- */

/* SYSADMIN and JSmith, each with a password key, empty. */
static const char kLinkStore[] =
    "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nPassword=\r\n"
    "[JSmith]\r\nMailBox=C:\\MAIL\\JSMITH\\\r\nPassword=\r\n";

static void LinkBelow(const char* target, const char* below)
{
    char path[256];
    snprintf(path, sizeof path, "%s/%s", prefix, below);
    if (symlink(target, path) != 0) {
        fprintf(stderr, "cannot link %s\n", path);
        exit(1);
    }
}

/* The host path of a name of the prefix. */
static const char* InPrefix(const char* below)
{
    static char path[256];
    snprintf(path, sizeof path, "%s/%s", prefix, below);
    return path;
}

/* Adds a user with the mailbox given ("" for the proposal) as SYSADMIN; the result, and
 * the mailbox as stored into `stored`. */
static uint16_t AddUser(VLM_SESSION session, const char* name, const char* mailbox, char* stored, size_t room)
{
    VLM_USERINFO record = NewUser(name);
    snprintf(record.MailBox, sizeof record.MailBox, "%s", mailbox);
    uint16_t result = BIND(VLMDEF_12)(session, name, &record, sizeof record);
    if (stored != NULL)
        snprintf(stored, room, "%s", result == VLM_OK ? record.MailBox : "");
    return result;
}

/* JSmith's record with the new-mail flag, stored again. */
static uint16_t AskNewMail(VLM_SESSION session)
{
    VLM_USERINFO record;
    if (BIND(VLMDEF_8)("JSmith", &record, sizeof record) != VLM_OK)
        return 0xDEAD;
    record.Flags = VLM_FLAG_NEW_MAIL;
    return BIND(VLMDEF_12)(session, "JSmith", &record, sizeof record);
}

/* A mailbox that is a link below the root is none: asked for, it is refused as one that
 * cannot be made (1); at the proposed name it is a name taken; as a user's mailbox, nothing
 * is written, made or read through it. A FIFO at the new-mail marker is no marker made. */
static void ScenarioMailboxLinks(void)
{
    alarm(60); /* a call that blocks on the FIFO ends the scenario */
    char name[34];
    char stored[262];
    VLM_SESSION session = 0;
    CHECK_EQ(VLM_OK, BIND(VLMDEF_2)(0, 1, "SYSADMIN", "", name, sizeof name, &session));
    MakeDirectory("outside");
    WriteFile("outside/OWN.TXT", "root's own\n");
    LinkBelow(InPrefix("outside"), "drive_c/MAIL/CAROL");
    CHECK_EQ(VLM_ERR_USER, AddUser(session, "Carol", "C:\\MAIL\\CAROL", stored, sizeof stored));
    CHECK_EQ(VLM_ERR_USER, BIND(VLMDEF_8)("Carol", NULL, 0)); /* no section was written */

    LinkBelow(InPrefix("nowhere"), "drive_c/MAIL/DAVE");
    CHECK_EQ(VLM_OK, AddUser(session, "Dave", "", stored, sizeof stored));
    CHECK_STR("C:\\MAIL\\DAVE.1\\", stored);

    /* JSmith's mailbox swapped for a link to the directory outside: a mailbox that cannot
     * be used. */
    LinkBelow(InPrefix("outside"), "drive_c/MAIL/JSMITH");
    CHECK_EQ(VLM_ERR_USER, AskNewMail(session));
    CHECK_EQ(0, Exists("outside/MAIL.NEW"));
    CHECK_EQ(0, BIND(VLMDEF_2005)("JSmith", "Mail", "Key", "through the link") == VLM_OK);
    char value[64] = "";
    BIND(VLMDEF_2002)
    ("JSmith", "Mail", "Key", value, sizeof value, "none");
    CHECK_STR("none", value);
    char listing[256] = "";
    FILE* ls = popen("ls -A \"$VLM_PREFIX/outside\"", "r");
    size_t length = ls != NULL ? fread(listing, 1, sizeof listing - 1, ls) : 0;
    if (ls != NULL)
        pclose(ls);
    listing[length] = '\0';
    CHECK_STR("OWN.TXT\n", listing);

    /* A FIFO at the marker of a mailbox that is one. */
    unlink(InPrefix("drive_c/MAIL/JSMITH"));
    MakeDirectory("drive_c/MAIL/JSMITH");
    CHECK_EQ(0, mkfifo(InPrefix("drive_c/MAIL/JSMITH/MAIL.NEW"), 0644));
    CHECK_EQ(VLM_ERR_WRITE, AskNewMail(session));
    struct stat status;
    CHECK_EQ(1, lstat(InPrefix("drive_c/MAIL/JSMITH/MAIL.NEW"), &status) == 0 && S_ISFIFO(status.st_mode));
    (void)BIND(VLMDEF_3)(session);
    alarm(0);
}

/* A directory that an add cut short left at a user's proposed name: held by nobody, marked
 * as not yet recorded (the mark that the platform's holds set), empty and the adder's own.
 * Only such a one is taken; anything else there is a name taken. */
struct LeftoverRow {
    const char* what;
    const char* user;
    int marked;
    int holdsAFile;
    int othersOwn;
    int held; /* a live add holds it */
    const char* expected;
};

static const struct LeftoverRow kLeftoverRows[] = {
    {"left by an add that was killed", "Erin", 1, 0, 0, 0, "C:\\MAIL\\ERIN\\"},
    {"no mark: anyone's directory", "Frank", 0, 0, 0, 0, "C:\\MAIL\\FRANK.1\\"},
    {"something was put in it", "Grace", 1, 1, 0, 0, "C:\\MAIL\\GRACE.1\\"},
    {"another user's", "Heidi", 1, 0, 1, 0, "C:\\MAIL\\HEIDI.1\\"},
    {"a section names it", "Ivan", 1, 0, 0, 0, "C:\\MAIL\\IVAN.1\\"},
    {"an add under way holds it", "Judy", 1, 0, 0, 1, "C:\\MAIL\\JUDY.1\\"},
};

static const char kLeftoverStore[] =
    "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nPassword=\r\n"
    "[Other]\r\nMailBox=C:\\MAIL\\IVAN\\\r\nPassword=\r\n";

static void ScenarioLeftoverMailbox(void)
{
    char name[34];
    VLM_SESSION session = 0;
    CHECK_EQ(VLM_OK, BIND(VLMDEF_2)(0, 1, "SYSADMIN", "", name, sizeof name, &session));
    for (size_t index = 0; index < sizeof kLeftoverRows / sizeof kLeftoverRows[0]; ++index) {
        const struct LeftoverRow* row = &kLeftoverRows[index];
        if (row->othersOwn && geteuid() != 0)
            continue; /* only root can give a directory to another user */
        char directory[64];
        snprintf(directory, sizeof directory, "drive_c/MAIL/%s", row->user);
        for (char* c = directory + strlen("drive_c/MAIL/"); *c != '\0'; ++c)
            *c = (char)(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
        MakeDirectory(directory);
        if (row->marked)
            setxattr(InPrefix(directory), "user.vlm.unrecorded", "1", 1, 0);
        if (row->holdsAFile) {
            char file[80];
            snprintf(file, sizeof file, "%s/MSG.TXT", directory);
            WriteFile(file, "mail");
        }
        if (row->othersOwn)
            chown(InPrefix(directory), 65534, 65534);
        const int hold = row->held ? open(InPrefix(directory), O_RDONLY | O_DIRECTORY) : -1;
        if (hold >= 0)
            flock(hold, LOCK_EX);
        char stored[262];
        const uint16_t result = AddUser(session, row->user, "", stored, sizeof stored);
        if (hold >= 0)
            close(hold);
        if (result != VLM_OK || strcmp(stored, row->expected) != 0) {
            fprintf(stderr, "%s: expected 0 and %s, got %u and %s\n", row->what, row->expected, (unsigned)result,
                    stored);
            ++failures;
        }
    }
    /* The one taken over is recorded: its mark is gone. */
    CHECK_EQ(-1, (int)getxattr(InPrefix("drive_c/MAIL/ERIN"), "user.vlm.unrecorded", NULL, 0));
    (void)BIND(VLMDEF_3)(session);
}

/* --- The line forms of a store, and damaged stores --- */

/* Replaces the store by a new file under its name, as an editor that saves by rename does,
 * so that every version is one that the library has not seen. */
static void ReplaceStore(const char* bytes, size_t length)
{
    WriteBytes("drive_c/MAIL/VLMSECUR.NEW", bytes, length);
    char from[256];
    char to[256];
    snprintf(from, sizeof from, "%s/drive_c/MAIL/VLMSECUR.NEW", prefix);
    snprintf(to, sizeof to, "%s/drive_c/MAIL/VLMSECUR.INI", prefix);
    if (rename(from, to) != 0) {
        fprintf(stderr, "cannot replace the store\n");
        exit(1);
    }
}

/* SYSADMIN, JSmith with an identifier and a rights entry, and EVE, who has SYSADMIN's
 * mailbox. SYSADMIN's header is the first line: a byte-order mark stands right before it. */
static const char* const kFormLines[] = {
    "[SYSADMIN]",
    "MailBox=C:\\MAIL\\SYSADMIN\\",
    "Password=",
    "; a comment",
    "[JSmith]",
    "MailBox=C:\\MAIL\\JSMITH\\",
    "Uid=0x1F4",
    "C:\\MAIL=R",
    "",
    "[EVE]",
    "MailBox=C:\\MAIL\\SYSADMIN\\",
    "Password=",
};

struct LineForm {
    const char* what;
    const char* mark;    /* before the first line */
    const char* ends[3]; /* taken in turn */
    int lastLineEnds;
};

static const struct LineForm kLineForms[] = {
    {"CR LF", "", {"\r\n", "\r\n", "\r\n"}, 1},
    {"LF", "", {"\n", "\n", "\n"}, 1},
    {"CR alone", "", {"\r", "\r", "\r"}, 1},
    {"a byte-order mark, CR LF", "\xEF\xBB\xBF", {"\r\n", "\r\n", "\r\n"}, 1},
    {"a byte-order mark, CR alone", "\xEF\xBB\xBF", {"\r", "\r", "\r"}, 1},
    {"mixed", "", {"\r\n", "\n", "\r"}, 1},
    {"a byte-order mark, CR alone, no end to the last line", "\xEF\xBB\xBF", {"\r", "\r", "\r"}, 0},
};

static int rightsFound; /* the entries that CountRights saw */

static uint16_t CountRights(uint16_t deny, uint16_t grant, const char* path, uint32_t data)
{
    (void)deny;
    (void)data;
    if (grant == VLM_RIGHT_R && strcmp(path, "C:\\MAIL") == 0)
        ++rightsFound;
    return 1;
}

/* Every export that scans the store or reads a key of it answers alike for every line form. */
static void ScenarioLineForms(void)
{
    MakeDirectory("drive_c/MAIL/SYSADMIN");
    MakeDirectory("drive_c/MAIL/JSMITH");
    for (size_t form = 0; form < sizeof kLineForms / sizeof kLineForms[0]; ++form) {
        const struct LineForm* f = &kLineForms[form];
        static char text[2048];
        size_t length = (size_t)snprintf(text, sizeof text, "%s", f->mark);
        const size_t lines = sizeof kFormLines / sizeof kFormLines[0];
        for (size_t line = 0; line < lines; ++line) {
            length += (size_t)snprintf(text + length, sizeof text - length, "%s%s", kFormLines[line],
                                       line + 1 < lines || f->lastLineEnds ? f->ends[line % 3] : "");
        }
        ReplaceStore(text, length);
        const int before = failures;

        nameCount = 0;
        CHECK_EQ(VLM_OK, BIND(VLMDEF_7)(RecordName, 0x5EC7));
        CHECK_EQ(3, nameCount);
        CHECK_STR("SYSADMIN", names[0]);
        CHECK_STR("JSmith", names[1]);
        CHECK_STR("EVE", names[2]);
        VLM_USERINFO record;
        memset(&record, 0, sizeof record);
        CHECK_EQ(VLM_OK, BIND(VLMDEF_8)("jsmith", &record, sizeof record));
        CHECK_STR("JSmith", record.Name);
        CHECK_EQ(0x1F4, record.Uid);
        memset(&record, 0, sizeof record);
        CHECK_EQ(VLM_OK, BIND(VLMDEF_29)(0x1F4, 0xFFFFFFFFu, &record, sizeof record));
        CHECK_STR("JSmith", record.Name);
        char path[262] = "";
        CHECK_EQ(VLM_OK, BIND(VLMDEF_5)("SYSADMIN", path, sizeof path));
        CHECK_STR("C:\\MAIL\\SYSADMIN\\", path);
        char name[34];
        VLM_SESSION session = 0;
        CHECK_EQ(VLM_OK, BIND(VLMDEF_2)(0, 1, "SYSADMIN", "", name, sizeof name, &session));
        rightsFound = 0;
        CHECK_EQ(VLM_OK, BIND(VLMDEF_13)(session, "JSmith", CountRights, 0));
        CHECK_EQ(1, rightsFound);
        /* EVE shares SYSADMIN's mailbox: deleting her leaves it. */
        CHECK_EQ(VLM_OK, BIND(VLMDEF_12)(session, "EVE", NULL, 0));
        CHECK_EQ(1, Exists("drive_c/MAIL/SYSADMIN"));
        CHECK_EQ(VLM_ERR_USER, BIND(VLMDEF_8)("EVE", NULL, 0));
        CHECK_EQ(VLM_OK, BIND(VLMDEF_3)(session));
        if (failures != before)
            fprintf(stderr, "... in the store written with %s\n", f->what);
    }
}

/* The stored form of "admin", as the library makes it. */
static char adminForm[65];

struct DamagedRow {
    const char* what;
    const char* store; /* "%s" takes the stored form of "admin" */
    size_t nuls;       /* NUL bytes in place of the "@" of the store, if any */
    uint32_t login;    /* Login of SYSADMIN with no password, kind 1 */
    uint32_t verify;   /* VerifyPassword of SYSADMIN with "admin" */
    uint32_t add;      /* SetUserInfo of INTRUDER without a session */
    uint32_t users;    /* sections that EnumUsers reports */
};

static const struct DamagedRow kDamagedRows[] = {
    {"a sound store", "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nPassword=%s\r\n", 0, VLM_ERR_CANNOT, VLM_OK, VLM_ERR_PERMISSION, 1},
    /* No section: an empty store, which anyone may set up. */
    {"only a comment", "; only a comment", 0, VLM_ERR_USER, VLM_ERR_USER, VLM_OK, 0},
    {"keys before any section", "MailBox=C:\\MAIL\\SYSADMIN\\\r\nPassword=\r\n", 0, VLM_ERR_USER, VLM_ERR_USER, VLM_OK, 0},
    /* Eight zeros where SYSADMIN's password begins: no user is read from the store. */
    {"NUL bytes in SYSADMIN's password", "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nPassword=@%s\r\n", 8, VLM_ERR_USER, VLM_ERR_USER, VLM_ERR_WRITE, 0},
    {"a control byte", "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nPassword=%s\r\nComment=\x01\r\n", 0, VLM_ERR_USER, VLM_ERR_USER, VLM_ERR_WRITE, 0},
    /* Cut before SYSADMIN's Password: no password logs him in, nobody administers. */
    {"cut before SYSADMIN's Password", "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\n", 0, VLM_ERR_CANNOT, VLM_ERR_PASSWORD, VLM_ERR_PERMISSION, 1},
    {"cut behind SYSADMIN's header", "[SYSADMIN]\r\n", 0, VLM_ERR_USER, VLM_ERR_USER, VLM_ERR_PERMISSION, 1},
    {"cut inside SYSADMIN's password", "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nPassword=PFOAOD", 0, VLM_ERR_CANNOT, VLM_ERR_PASSWORD, VLM_ERR_PERMISSION, 1},
};

static void ScenarioDamagedStores(void)
{
    CHECK_EQ(VLM_OK, BIND(VLMDEF_10)("admin", adminForm, sizeof adminForm));
    for (size_t row = 0; row < sizeof kDamagedRows / sizeof kDamagedRows[0]; ++row) {
        const struct DamagedRow* r = &kDamagedRows[row];
        static char text[1024];
        size_t length = (size_t)snprintf(text, sizeof text, r->store, adminForm);
        char* at = strchr(text, '@');
        if (r->nuls > 0 && at != NULL) {
            memmove(at + r->nuls, at + 1, length - (size_t)(at - text));
            memset(at, '\0', r->nuls);
            length += r->nuls - 1;
        }
        ReplaceStore(text, length);
        char name[34];
        VLM_SESSION session = 0;
        uint32_t got = BIND(VLMDEF_2)(0, 1, "SYSADMIN", NULL, name, sizeof name, &session);
        if (got == VLM_OK)
            BIND(VLMDEF_3)
        (session);
        uint32_t verified = BIND(VLMDEF_27)("SYSADMIN", "admin", NULL, NULL);
        nameCount = 0;
        BIND(VLMDEF_7)
        (RecordName, 0x5EC7);
        VLM_USERINFO record = NewUser("INTRUDER");
        uint32_t added = BIND(VLMDEF_12)(0, "INTRUDER", &record, sizeof record);
        if (got != r->login || verified != r->verify || added != r->add || (uint32_t)nameCount != r->users) {
            fprintf(stderr, "%s: expected login %u, verify %u, add %u, %u sections; got %u, %u, %u, %d\n", r->what,
                    (unsigned)r->login, (unsigned)r->verify, (unsigned)r->add, (unsigned)r->users, (unsigned)got,
                    (unsigned)verified, (unsigned)added, nameCount);
            ++failures;
        }
        if (added == VLM_OK) {
            BIND(VLMDEF_12)
            (0, "INTRUDER", NULL, 0); /* the empty store again for the next row */
        } else {
            static char after[1024];
            CHECK_EQ(length, ReadBytes("drive_c/MAIL/VLMSECUR.INI", after, sizeof after));
            CHECK_EQ(0, memcmp(text, after, length));
        }
    }
}

/* A mailbox of 261 characters or more is no user's: GetUserInfo answers 1 and copies nothing. */
static void ScenarioLongMailbox(void)
{
    for (size_t length = 259; length <= 263; ++length) {
        static char text[512];
        char mailbox[300];
        memset(mailbox, 'M', sizeof mailbox);
        memcpy(mailbox, "C:\\", 3);
        mailbox[length - 1] = '\\';
        mailbox[length] = '\0';
        size_t size = (size_t)snprintf(text, sizeof text, "[LONG]\r\nMailBox=%s\r\nPassword=\r\n", mailbox);
        ReplaceStore(text, size);
        VLM_USERINFO record;
        memset(&record, '#', sizeof record);
        const uint32_t expected = length <= 260 ? VLM_OK : VLM_ERR_USER;
        uint32_t got = BIND(VLMDEF_8)("LONG", &record, sizeof record);
        if (got != expected || (expected != VLM_OK && record.Name[0] != '#')) {
            fprintf(stderr, "a mailbox of %zu characters: expected %u and %s, got %u\n", length, (unsigned)expected,
                    expected == VLM_OK ? "the record" : "nothing copied", (unsigned)got);
            ++failures;
        }
    }
}

/* The two middle fields go to MakePrefix before the library is loaded; the function then runs
   once, with its exports ready to be bound. */
struct Scenario {
    const char* name;
    int withRoot;
    const char* store;
    void (*run)(void);
};

static const struct Scenario kScenarios[] = {
    {"frame", 0, NULL, ScenarioFrame},
    {"mailbox", 1, kStore, ScenarioMailbox},
    {"users", 1, kStore, ScenarioUsers},
    {"passwords", 1, NULL, ScenarioPasswords},
    {"sessions", 1, NULL, ScenarioSessions},
    {"reserved", 1, NULL, ScenarioReserved},
    {"hidden", 1, NULL, ScenarioHidden},
    {"threads", 1, kStore, ScenarioThreads},
    {"nul-store", 1, kStore, ScenarioNulStore},
    {"random-store", 1, kStore, ScenarioRandomStore},
    {"store-out-of-reach", 1, kStore, ScenarioStoreOutOfReach},
    {"profile-out-of-reach", 1, kProfileStore, ScenarioProfileOutOfReach},
    {"mailbox-links", 1, kLinkStore, ScenarioMailboxLinks},
    {"leftover-mailbox", 1, kLeftoverStore, ScenarioLeftoverMailbox},
    {"line-forms", 1, NULL, ScenarioLineForms},
    {"damaged-stores", 1, NULL, ScenarioDamagedStores},
    {"long-mailbox", 1, NULL, ScenarioLongMailbox},
};

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s SCENARIO LIBRARY\n", argv[0]);
        /* A wrong command line ends with 2, before a prefix has been made; 1 is kept for a
           scenario that failed or could not be set up. */
        return 2;
    }
    const struct Scenario* scenario = NULL;
    for (size_t index = 0; index < sizeof kScenarios / sizeof kScenarios[0]; ++index) {
        if (strcmp(kScenarios[index].name, argv[1]) == 0)
            scenario = &kScenarios[index];
    }
    if (scenario == NULL) {
        fprintf(stderr, "no scenario %s\n", argv[1]);
        return 2;
    }
    MakePrefix(scenario->withRoot, scenario->store);
    /* RTLD_NOW binds every function the library needs at once, so a missing one is reported here
       and not in the middle of a scenario. RTLD_LOCAL keeps its symbols out of the global scope,
       so they are reached through this handle. */
    library = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "cannot load %s: %s\n", argv[2], dlerror());
        return 1;
    }
    scenario->run();
    dlclose(library);
    /* FTW_DEPTH gives the contents before their directory, as RemoveEntry needs. FTW_PHYS does not
       follow links, so nothing outside the prefix is removed. The 16 limits how many directories
       are held open at a time. */
    nftw(prefix, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    /* The count is reduced to 0 or 1 because an exit status keeps only eight bits: 256 failures
       returned as they are would read as success. */
    return failures == 0 ? 0 : 1;
}
