/*
 * vlmdef.h - the public interface of the VLMDEF user-security library.
 *
 * Applications link libvlmdef.so (-lvlmdef) and call its exports by their names (Login,
 * GetMailboxDir, ...; see "The exports by their names" at the end), or load it and bind
 * the exports, named VLMDEF_<ordinal>, by name (dlsym) or by ordinal. Every export returns a small result code (VLM_* below) and writes
 * its results only into buffers that the caller gives together with their sizes. Texts are
 * zero-terminated 8-bit strings. Records that cross the boundary have a fixed layout with
 * little-endian integers.
 */
#ifndef VLMDEF_H
#define VLMDEF_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VLMDEF_API __attribute__((visibility("default")))
#else
#define VLMDEF_API
#endif

typedef uint32_t VLM_SESSION; /* session handle; 0 names no session */

/* Result codes. The profile family returns them widened to 32 bits, high word 0. */
#define VLM_OK 0u                   /* success; for access checks: granted */
#define VLM_ERR_USER 1u             /* no such user, invalid name, no such session, not allowed */
#define VLM_ERR_PASSWORD 2u         /* wrong password (profile family: no such user) */
#define VLM_ERR_PERMISSION 3u       /* permission refused (profile family: file or store failed) */
#define VLM_ERR_BUFFER 4u           /* buffer missing or too small (profile family: key has no value) */
#define VLM_ERR_CANNOT 5u           /* cannot be served as asked (profile family: size too large) */
#define VLM_ERR_DENIED 6u           /* access denied, or a file needed cannot be opened */
#define VLM_ERR_TOO_LONG 7u         /* too long for its limit */
#define VLM_ERR_NO_STORE 8u         /* no store configured */
#define VLM_ERR_PRIMARY 9u          /* another user holds the primary session */
#define VLM_ERR_BUSY 10u            /* busy or cancelled */
#define VLM_ERR_ARGUMENT 11u        /* invalid argument */
#define VLM_ERR_WRITE 12u           /* the store, or WIN.INI, cannot be opened or written */
#define VLM_ERR_TABLE_FULL 13u      /* the session table is full */
#define VLM_ERR_UNAVAILABLE 0xFFFFu /* not available, or the dialog cannot be created */

/* Application kinds with a meaning of their own. */
#define VLM_KIND_IS_PRIMARY(k) ((k) == 3 || (k) == 6 || (k) == 11)
#define VLM_KIND_IS_KEPT(k) ((k) == 2 || (k) == 7 || (k) == 8 || (k) == 13 || (k) == 14 || (k) == 15)
#define VLM_KIND_ANONYMOUS 7u   /* may log in as ANONYMOUS without a password */
#define VLM_KIND_NO_PASSWORD 8u /* logs in without a password when none is passed */
#define VLM_KIND_TEMPORARY 15u  /* the temporary session of VLMDEF_28 */
/* The primary kinds whose login dialog is centred over its owner window. */
#define VLM_KIND_IS_CENTRED(k) ((k) == 6 || (k) == 11)

/* Limits of texts, and the buffer sizes that hold them with their terminator. */
#define VLM_MAX_NAME 32u         /* letters or digits of a user name */
#define VLM_NAME_SIZE 33u        /* a user name, as VLMDEF_2 gives it in nameOut */
#define VLM_MAX_PASSWORD 32u     /* characters of a clear-text password */
#define VLM_STORED_FORM_SIZE 65u /* the stored form of a password: 64 letters A to P */
#define VLM_MAX_PATH 260u        /* characters of a DOS path */
#define VLM_PATH_SIZE 261u       /* a DOS path */
#define VLM_MAX_ROOT 249u        /* characters of a mailbox root: VLMSECUR.INI fits behind it */
/* The text fields of VLM_USERINFO, terminator included. */
#define VLM_USERINFO_NAME_SIZE 34u
#define VLM_USERINFO_MAILBOX_SIZE 262u
#define VLM_USERINFO_PASSWORD_SIZE 66u
#define VLM_USERINFO_COMMENT_SIZE 130u

/* Access rights. */
#define VLM_RIGHT_R 0x01u
#define VLM_RIGHT_C 0x02u
#define VLM_RIGHT_O 0x04u
#define VLM_RIGHT_A 0x08u
#define VLM_RIGHT_D 0x50u /* D grants both bits */
#define VLM_RIGHT_M 0x20u
#define VLM_RIGHT_L 0x80u

/* Flags of VLM_USERINFO. */
#define VLM_FLAG_NEW_MAIL 0x0010u
#define VLM_FLAG_SINGLE_USER 0x0100u
#define VLM_FLAG_UNSETTLED 0x0007u /* read as 0; a change of an existing user leaves them clear */

#pragma pack(push, 1)

/* The account record: 510 bytes. */
typedef struct VLM_USERINFO {
    uint32_t Sessions;                         /*   0: open sessions of kinds not kept */
    uint32_t KeptSessions;                     /*   4: open sessions of the kept kinds */
    uint16_t Flags;                            /*   8: VLM_FLAG_* */
    char Name[VLM_USERINFO_NAME_SIZE];         /*  10: canonical name */
    char MailBox[VLM_USERINFO_MAILBOX_SIZE];   /*  44: mailbox directory */
    char Password[VLM_USERINFO_PASSWORD_SIZE]; /* 306: stored form: empty or 64 letters */
    char Comment[VLM_USERINFO_COMMENT_SIZE];   /* 372: comment */
    uint32_t Uid;                              /* 502: user identifier; 0xFFFFFFFF: none */
    uint32_t Gid;                              /* 506: group identifier; 0xFFFFFFFF: none */
} VLM_USERINFO;

/* The directory information record: 1877 bytes. */
typedef struct VLM_PROFILERECORD {
    char UserName[33];       /*    0 */
    char RealName[100];      /*   33 */
    char FaxNumber[100];     /*  133 */
    char VoiceNumber[100];   /*  233 */
    char X400Email[257];     /*  333 */
    char InetEmail[257];     /*  590 */
    char PostalAddress[401]; /*  847 */
    char Room[100];          /* 1248 */
    char Title[100];         /* 1348 */
    char Department[100];    /* 1448 */
    char Office[100];        /* 1548 */
    char Comment[129];       /* 1648 */
    char Organization[100];  /* 1777 */
} VLM_PROFILERECORD;

#pragma pack(pop)

#ifdef __cplusplus
#define VLMDEF_STATIC_ASSERT static_assert
#else
#define VLMDEF_STATIC_ASSERT _Static_assert
#endif
VLMDEF_STATIC_ASSERT(sizeof(VLM_USERINFO) == 510, "VLM_USERINFO is 510 bytes");
VLMDEF_STATIC_ASSERT(offsetof(VLM_USERINFO, Flags) == 8, "Flags at 8");
VLMDEF_STATIC_ASSERT(offsetof(VLM_USERINFO, Name) == 10, "Name at 10");
VLMDEF_STATIC_ASSERT(offsetof(VLM_USERINFO, MailBox) == 44, "MailBox at 44");
VLMDEF_STATIC_ASSERT(offsetof(VLM_USERINFO, Password) == 306, "Password at 306");
VLMDEF_STATIC_ASSERT(offsetof(VLM_USERINFO, Comment) == 372, "Comment at 372");
VLMDEF_STATIC_ASSERT(offsetof(VLM_USERINFO, Uid) == 502, "Uid at 502");
VLMDEF_STATIC_ASSERT(offsetof(VLM_USERINFO, Gid) == 506, "Gid at 506");
VLMDEF_STATIC_ASSERT(sizeof(VLM_PROFILERECORD) == 1877, "VLM_PROFILERECORD is 1877 bytes");
VLMDEF_STATIC_ASSERT(offsetof(VLM_PROFILERECORD, RealName) == 33, "RealName at 33");
VLMDEF_STATIC_ASSERT(offsetof(VLM_PROFILERECORD, X400Email) == 333, "X400Email at 333");
VLMDEF_STATIC_ASSERT(offsetof(VLM_PROFILERECORD, PostalAddress) == 847, "PostalAddress at 847");
VLMDEF_STATIC_ASSERT(offsetof(VLM_PROFILERECORD, Room) == 1248, "Room at 1248");
VLMDEF_STATIC_ASSERT(offsetof(VLM_PROFILERECORD, Comment) == 1648, "Comment at 1648");
VLMDEF_STATIC_ASSERT(offsetof(VLM_PROFILERECORD, Organization) == 1777, "Organization at 1777");

/* The least record size that VLMDEF_12 takes: the record up to its Comment, without the
 * identifiers Uid and Gid, which a record of this size leaves as they are. */
#define VLM_USERINFO_SIZE_WITHOUT_IDS 502u
VLMDEF_STATIC_ASSERT(offsetof(VLM_USERINFO, Uid) == VLM_USERINFO_SIZE_WITHOUT_IDS,
                     "the identifiers follow the record without them");

/* Names that the library, the installer and their tools share. The store is the file
 * VLM_STORE_FILE_NAME in the mailbox root, which MailBox= of WIN.INI's section
 * [VLM_WININI_SECTION] names; the installer writes the shared directory of a network copy
 * to NetworkDir= of [VLM_INSTALL_SECTION]. */
#define VLM_STORE_FILE_NAME "VLMSECUR.INI"
#define VLM_WININI_SECTION "Velmora Systems Corporation"
#define VLM_INSTALL_SECTION "Velmora Systems Corporation Installation"

/* Callbacks: return nonzero to go on, 0 to stop. Texts are valid only during the call. */
typedef uint16_t (*VLM_ENUMSESSIONSPROC)(const char* userName, uint16_t appKind, uint16_t window,
                                         uint32_t handle, uint32_t loginTime, uint32_t userData);
typedef uint16_t (*VLM_ENUMUSERSPROC)(const char* sectionName, uint32_t data);
typedef uint16_t (*VLM_ENUMRIGHTSPROC)(uint16_t denyMask, uint16_t grantMask, const char* path,
                                       uint32_t data);

/*
 * The exports, by family. Above each: what it takes, what it gives back, and its result
 * codes. A session handle that names no session is refused like a caller without rights.
 * include/vlmdef_exports.def lists the same exports for the library's own build.
 */

/* --- Library frame --- */

/* The unload routine, ordinal 1: called as the library goes; does nothing of its own.
   Returns 1. */
VLMDEF_API int WEP(int exitType);

/* GetMailboxDir: the mailbox directory of the user `name` into buffer (size bytes; NULL
   asks for the code alone). VLM_OK; VLM_ERR_USER for an invalid name or a user without a
   MailBox value (a free default is still proposed); VLM_ERR_BUFFER when the path does not
   fit (buffer untouched); VLM_ERR_NO_STORE without a mailbox root. */
VLMDEF_API uint16_t VLMDEF_5(const char* name, char* buffer, uint16_t size);

/* --- Login and sessions --- */

/* Login: opens a session of kind appKind for userName with password; NULL for either asks
   with the login dialog owned by window, which 0 forbids. On VLM_OK nameOut gets the
   canonical name and *handleOut the session. VLM_ERR_USER no such user, or no name and no
   dialog allowed; _PASSWORD wrong password; _CANNOT a password to ask, no dialog allowed;
   _PRIMARY another user holds the primary session; _BUSY a login already running, or the
   dialog cancelled; _TABLE_FULL; _UNAVAILABLE the dialog cannot be created. */
VLMDEF_API uint16_t VLMDEF_2(uint16_t window, uint16_t appKind, const char* userName,
                             const char* password, char* nameOut, uint16_t nameOutSize,
                             VLM_SESSION* handleOut);

/* Logout: ends the session handle (a primary one closes the user's other windows).
   VLM_OK, or VLM_ERR_USER when no session has that handle. */
VLMDEF_API uint16_t VLMDEF_3(VLM_SESSION handle);

/* ChangePassword: the session user's own change of password, through the dialog owned by
   owner. VLM_OK; VLM_ERR_USER no such session; _PASSWORD wrong old password or the new one
   not stored; _BUSY a change already running or cancelled; _UNAVAILABLE no dialog. */
VLMDEF_API uint16_t VLMDEF_4(uint16_t owner, VLM_SESSION handle);

/* EnumSessions: calls callback (which must be given) once per open session, oldest first,
   with userData, until it returns 0. Always VLM_OK. */
VLMDEF_API uint16_t VLMDEF_6(VLM_ENUMSESSIONSPROC callback, uint32_t userData);

/* VerifyPassword: checks userName's password without opening a session; on VLM_OK the
   user's identifiers go to *uidOut and *gidOut (either may be NULL). VLM_ERR_USER no such
   user, VLM_ERR_PASSWORD wrong password. */
VLMDEF_API uint16_t VLMDEF_27(const char* userName, const char* password, uint32_t* uidOut,
                              uint32_t* gidOut);

/* LoginDlgProc: the procedure of the login dialog, called by the platform's dialog manager;
   applications do not call it. Returns TRUE or FALSE as a dialog procedure does. */
VLMDEF_API uint16_t VLMDEF_1000(uint16_t dialog, uint16_t message, uint16_t wParam,
                                int32_t lParam);

/* ChangePasswordDlgProc: the procedure of the change-password dialog, as VLMDEF_1000 is
   for the login dialog. Returns TRUE or FALSE. */
VLMDEF_API uint16_t VLMDEF_1001(uint16_t dialog, uint16_t message, uint16_t wParam,
                                int32_t lParam);

/* --- Reserved --- */

/* Take six 16-bit words, which they ignore, and do nothing. Always VLM_ERR_UNAVAILABLE. */
VLMDEF_API uint16_t VLMDEF_11(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
VLMDEF_API uint16_t VLMDEF_17(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
VLMDEF_API uint16_t VLMDEF_18(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
VLMDEF_API uint16_t VLMDEF_19(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);

/* --- Passwords and letters --- */

/* ScramblePassword: the stored form of password (64 letters A to P, or empty for an empty
   password) into out. VLM_OK, or VLM_ERR_BUFFER (out untouched) for a password longer than
   VLM_MAX_PASSWORD or outSize below VLM_STORED_FORM_SIZE. */
VLMDEF_API uint16_t VLMDEF_10(const char* password, char* out, uint16_t outSize);

/* EncodeLetters: text as letters, two per byte, into out. VLM_OK, or VLM_ERR_BUFFER (out
   untouched) when outSize is not greater than twice the length of text. */
VLMDEF_API uint16_t VLMDEF_20(const char* text, char* out, uint16_t outSize);

/* DecodeLetters: the bytes that letters encode into out; an odd last letter is ignored.
   VLM_OK, or VLM_ERR_BUFFER (out untouched) when outSize is not greater than half the
   length of letters. */
VLMDEF_API uint16_t VLMDEF_21(const char* letters, char* out, uint16_t outSize);

/* --- Users --- */

/* EnumUsers: calls callback once per section of the store, in file order, with data, until
   it returns 0. VLM_OK, or VLM_ERR_WRITE when the store cannot be opened. */
VLMDEF_API uint16_t VLMDEF_7(VLM_ENUMUSERSPROC callback, uint32_t data);

/* GetUserInfo: the account record of the user `name` into buffer (NULL asks whether the
   user exists). VLM_OK, or VLM_ERR_USER for an invalid name, no such user or a user
   without a mailbox. */
VLMDEF_API uint16_t VLMDEF_8(const char* name, VLM_USERINFO* buffer, uint16_t size);

/* FindUserById: the account record of the first user with identifiers uid and gid
   (gid 0xFFFFFFFF matches any group) into buffer. VLM_OK; VLM_ERR_USER no such user;
   VLM_ERR_BUFFER no buffer, or size below sizeof(VLM_USERINFO). */
VLMDEF_API uint16_t VLMDEF_29(uint32_t uid, uint32_t gid, VLM_USERINFO* buffer,
                              uint16_t size);

/* FindUserByIdProc: the callback that VLMDEF_29 hands to VLMDEF_7; data is not used.
   Returns 0 (stop: found) or 1 (go on). */
VLMDEF_API uint16_t VLMDEF_1003(const char* sectionName, uint32_t data);

/* --- Administration --- */

/* SetUserInfo: adds or changes the user `name` from record (its Uid and Gid only when
   recordSize is at least sizeof(VLM_USERINFO)), or removes the user when record is NULL;
   an empty MailBox gets a directory made. Writes Name and MailBox back into the record.
   VLM_OK; VLM_ERR_USER invalid new name or no mailbox; _PASSWORD stored form neither empty
   nor 64 letters; _PERMISSION not an administrator; _ARGUMENT a field too long or a flag
   not allowed; _WRITE the store cannot be written. */
VLMDEF_API uint16_t VLMDEF_12(VLM_SESSION session, const char* name, VLM_USERINFO* record,
                              uint16_t recordSize);

/* GetMailboxRoot: the mailbox root into buffer; the reserved text comes back empty and the
   reserved number 1. VLM_OK; VLM_ERR_USER not an administrator; VLM_ERR_BUFFER the root
   does not fit; VLM_ERR_WRITE no mailbox root configured. */
VLMDEF_API uint16_t VLMDEF_15(VLM_SESSION session, char* buffer, uint16_t size,
                              char* reservedText, uint16_t reservedTextSize,
                              uint16_t* reservedNumber);

/* SetMailboxRoot: moves the mailbox root to root (turned to upper case in place), or
   removes it and its tree when root is empty. VLM_OK; VLM_ERR_USER not an administrator;
   VLM_ERR_ARGUMENT a reserved text, or a reserved number other than 0 or 1;
   VLM_ERR_WRITE WIN.INI cannot be written. */
VLMDEF_API uint16_t VLMDEF_16(VLM_SESSION session, char* root, const char* reservedText,
                              uint16_t reservedNumber);

/* --- Access rights --- */

/* CheckAccess: may the session's user use path with one of the rights asked (VLM_RIGHT_*)?
   The nearest rights entry of the path or a directory above it decides. VLM_OK granted;
   VLM_ERR_USER no such session; _DENIED; _TOO_LONG a path over VLM_MAX_PATH. */
VLMDEF_API uint16_t VLMDEF_9(VLM_SESSION session, uint16_t rights, const char* path);

/* EnumAccessRights: calls callback once per rights entry of userName, with the entry's
   deny and grant masks, its path and data, until it returns 0. VLM_OK; VLM_ERR_USER no
   such session, or neither that user nor SYSADMIN; VLM_ERR_DENIED no store to read. */
VLMDEF_API uint16_t VLMDEF_13(VLM_SESSION session, const char* userName,
                              VLM_ENUMRIGHTSPROC callback, uint32_t data);

/* SetAccessRights: sets userName's rights entry of path to the rights of grantMask not in
   denyMask; both masks 0 remove the entry. VLM_OK; VLM_ERR_USER no such session, or neither that user nor SYSADMIN;
   VLM_ERR_ARGUMENT a path not allowed for an entry; VLM_ERR_WRITE the store not written. */
VLMDEF_API uint16_t VLMDEF_14(VLM_SESSION session, const char* userName, uint16_t denyMask,
                              uint16_t grantMask, const char* path);

/* CheckAccessById: VLMDEF_9 for the user with identifiers uid and gid (gid 0xFFFFFFFF
   matches any group), through a temporary session. VLM_OK granted; VLM_ERR_USER no such
   user; _DENIED; _TOO_LONG a path over VLM_MAX_PATH; _TABLE_FULL. */
VLMDEF_API uint16_t VLMDEF_28(uint32_t uid, uint32_t gid, uint16_t rights,
                              const char* path);

/* --- Profiles: codes widened to 32 bits, with the meanings marked "profile family" --- */

/* SetProfileRecord: stores the fields of record that changed as user's directory
   information; size must be sizeof(VLM_PROFILERECORD). VLM_OK; VLM_ERR_USER not allowed;
   VLM_ERR_PASSWORD no such user; _PERMISSION the store not written; _CANNOT, _TOO_LONG a
   size too large or too small. */
VLMDEF_API uint32_t VLMDEF_2000(VLM_SESSION session, const char* user, VLM_PROFILERECORD* record,
                                uint16_t size);

/* GetProfileRecord: user's directory information into record (NULL asks whether the user
   exists); size must be sizeof(VLM_PROFILERECORD). VLM_OK; VLM_ERR_PASSWORD no such user;
   VLM_ERR_CANNOT, VLM_ERR_TOO_LONG a size too large or too small. */
VLMDEF_API uint32_t VLMDEF_2001(const char* user, VLM_PROFILERECORD* record, uint16_t size);

/* GetUserProfileString: the value of key in section of user's profile file into buffer, at
   most size - 1 characters, or defaultValue when there is none. Returns the number of
   characters copied, not a result code. */
VLMDEF_API uint16_t VLMDEF_2002(const char* user, const char* section, const char* key,
                                char* buffer, uint16_t size, const char* defaultValue);

/* GetUserProfileNumber: the hexadecimal number of key in section into *value.
   VLM_OK, or VLM_ERR_BUFFER with defaultValue stored when the key has no value (or there
   is no such user). */
VLMDEF_API uint32_t VLMDEF_2003(const char* user, const char* section, const char* key,
                                uint32_t* value, uint32_t defaultValue);

/* GetUserProfileData: the bytes of the data file that key names into buffer. VLM_OK;
   VLM_ERR_PERMISSION a file failed or no such user; _BUFFER the key has no value; _CANNOT
   a size too large; _DENIED no profile file; _TOO_LONG the data larger than size. */
VLMDEF_API uint32_t VLMDEF_2004(const char* user, const char* section, const char* key,
                                void* buffer, uint16_t size);

/* SetUserProfileString: sets key in section of user's profile file to value; a NULL value
   removes the key, a NULL key the section. VLM_OK; VLM_ERR_PERMISSION the write failed;
   VLM_ERR_DENIED no such user or no profile file. */
VLMDEF_API uint32_t VLMDEF_2005(const char* user, const char* section, const char* key,
                                const char* value);

/* SetUserProfileNumber: stores value in hexadecimal under key in section. VLM_OK;
   VLM_ERR_PERMISSION the write failed; VLM_ERR_DENIED no such user or no profile file. */
VLMDEF_API uint32_t VLMDEF_2006(const char* user, const char* section, const char* key,
                                uint32_t value);

/* SetUserProfileData: writes size bytes of data, whole, to the data file that key names
   (made when missing). VLM_OK; VLM_ERR_PERMISSION a file failed or no such user;
   VLM_ERR_CANNOT a size too large; VLM_ERR_DENIED no profile file or no name recorded. */
VLMDEF_API uint32_t VLMDEF_2007(const char* user, const char* section, const char* key,
                                const void* data, uint16_t size);

/* GetUserProfileDataPath: the DOS path of the data file that key names into buffer; a key
   without value gets a new file name. VLM_OK; VLM_ERR_PASSWORD no such user;
   VLM_ERR_DENIED no profile file or the name not recorded; VLM_ERR_TOO_LONG buffer too
   small. */
VLMDEF_API uint32_t VLMDEF_2008(const char* user, const char* section, const char* key,
                                char* buffer, uint16_t size);

/*
 * --- The exports by their names ---
 *
 * Each name is its export itself under the name the suite's applications call it by:
 * the compiler binds Login to the symbol VLMDEF_2, so that Login(...) and VLMDEF_2(...)
 * are one call of one function (&Login == &VLMDEF_2) and the library exports nothing
 * more. Needs a compiler that takes assembler names (GCC, Clang); elsewhere only the
 * VLMDEF_<ordinal> names are declared. An application whose own names clash with these
 * defines VLMDEF_NO_NAMES before it includes this header. The reserved exports 11, 17,
 * 18 and 19 have no names.
 */
#if defined(__GNUC__) && !defined(VLMDEF_NO_NAMES)
#define VLMDEF_NAMES 1
#define VLMDEF_TEXT_(word) #word
#define VLMDEF_TEXT(word) VLMDEF_TEXT_(word)
#define VLMDEF_IS(ordinal) __asm__(VLMDEF_TEXT(__USER_LABEL_PREFIX__) "VLMDEF_" #ordinal)

VLMDEF_API uint16_t GetMailboxDir(const char* name, char* buffer, uint16_t size) VLMDEF_IS(5);
VLMDEF_API uint16_t Login(uint16_t window, uint16_t appKind, const char* userName,
                          const char* password, char* nameOut, uint16_t nameOutSize,
                          VLM_SESSION* handleOut) VLMDEF_IS(2);
VLMDEF_API uint16_t Logout(VLM_SESSION handle) VLMDEF_IS(3);
VLMDEF_API uint16_t ChangePassword(uint16_t owner, VLM_SESSION handle) VLMDEF_IS(4);
VLMDEF_API uint16_t EnumSessions(VLM_ENUMSESSIONSPROC callback, uint32_t userData) VLMDEF_IS(6);
VLMDEF_API uint16_t VerifyPassword(const char* userName, const char* password, uint32_t* uidOut,
                                   uint32_t* gidOut) VLMDEF_IS(27);
VLMDEF_API uint16_t LoginDlgProc(uint16_t dialog, uint16_t message, uint16_t wParam,
                                 int32_t lParam) VLMDEF_IS(1000);
VLMDEF_API uint16_t ChangePasswordDlgProc(uint16_t dialog, uint16_t message, uint16_t wParam,
                                          int32_t lParam) VLMDEF_IS(1001);
VLMDEF_API uint16_t ScramblePassword(const char* password, char* out, uint16_t outSize)
    VLMDEF_IS(10);
VLMDEF_API uint16_t EncodeLetters(const char* text, char* out, uint16_t outSize) VLMDEF_IS(20);
VLMDEF_API uint16_t DecodeLetters(const char* letters, char* out, uint16_t outSize)
    VLMDEF_IS(21);
VLMDEF_API uint16_t EnumUsers(VLM_ENUMUSERSPROC callback, uint32_t data) VLMDEF_IS(7);
VLMDEF_API uint16_t GetUserInfo(const char* name, VLM_USERINFO* buffer, uint16_t size)
    VLMDEF_IS(8);
VLMDEF_API uint16_t FindUserById(uint32_t uid, uint32_t gid, VLM_USERINFO* buffer,
                                 uint16_t size) VLMDEF_IS(29);
VLMDEF_API uint16_t FindUserByIdProc(const char* sectionName, uint32_t data) VLMDEF_IS(1003);
VLMDEF_API uint16_t SetUserInfo(VLM_SESSION session, const char* name, VLM_USERINFO* record,
                                uint16_t recordSize) VLMDEF_IS(12);
VLMDEF_API uint16_t GetMailboxRoot(VLM_SESSION session, char* buffer, uint16_t size,
                                   char* reservedText, uint16_t reservedTextSize,
                                   uint16_t* reservedNumber) VLMDEF_IS(15);
VLMDEF_API uint16_t SetMailboxRoot(VLM_SESSION session, char* root, const char* reservedText,
                                   uint16_t reservedNumber) VLMDEF_IS(16);
VLMDEF_API uint16_t CheckAccess(VLM_SESSION session, uint16_t rights, const char* path)
    VLMDEF_IS(9);
VLMDEF_API uint16_t EnumAccessRights(VLM_SESSION session, const char* userName,
                                     VLM_ENUMRIGHTSPROC callback, uint32_t data) VLMDEF_IS(13);
VLMDEF_API uint16_t SetAccessRights(VLM_SESSION session, const char* userName, uint16_t denyMask,
                                    uint16_t grantMask, const char* path) VLMDEF_IS(14);
VLMDEF_API uint16_t CheckAccessById(uint32_t uid, uint32_t gid, uint16_t rights,
                                    const char* path) VLMDEF_IS(28);
VLMDEF_API uint32_t SetProfileRecord(VLM_SESSION session, const char* user,
                                     VLM_PROFILERECORD* record, uint16_t size) VLMDEF_IS(2000);
VLMDEF_API uint32_t GetProfileRecord(const char* user, VLM_PROFILERECORD* record, uint16_t size)
    VLMDEF_IS(2001);
VLMDEF_API uint16_t GetUserProfileString(const char* user, const char* section, const char* key,
                                         char* buffer, uint16_t size, const char* defaultValue)
    VLMDEF_IS(2002);
VLMDEF_API uint32_t GetUserProfileNumber(const char* user, const char* section, const char* key,
                                         uint32_t* value, uint32_t defaultValue) VLMDEF_IS(2003);
VLMDEF_API uint32_t GetUserProfileData(const char* user, const char* section, const char* key,
                                       void* buffer, uint16_t size) VLMDEF_IS(2004);
VLMDEF_API uint32_t SetUserProfileString(const char* user, const char* section, const char* key,
                                         const char* value) VLMDEF_IS(2005);
VLMDEF_API uint32_t SetUserProfileNumber(const char* user, const char* section, const char* key,
                                         uint32_t value) VLMDEF_IS(2006);
VLMDEF_API uint32_t SetUserProfileData(const char* user, const char* section, const char* key,
                                       const void* data, uint16_t size) VLMDEF_IS(2007);
VLMDEF_API uint32_t GetUserProfileDataPath(const char* user, const char* section,
                                           const char* key, char* buffer, uint16_t size)
    VLMDEF_IS(2008);

#undef VLMDEF_IS
#endif

#ifdef __cplusplus
}
#endif

#endif /* VLMDEF_H */
