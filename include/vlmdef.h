/*
 * vlmdef.h - the public interface of the VLMDEF user-security library.
 *
 * Applications load libvlmdef.so and call its exports, named VLMDEF_<ordinal>, by name
 * (dlsym) or by ordinal. Every export returns a small result code (VLM_* below) and writes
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

typedef uint32_t VLM_SESSION;   /* session handle; 0 names no session */

/* Result codes. The profile family returns them widened to 32 bits, high word 0. */
#define VLM_OK 0u                /* success; for access checks: granted */
#define VLM_ERR_USER 1u          /* no such user, invalid name, no such session, not allowed */
#define VLM_ERR_PASSWORD 2u      /* wrong password (profile family: no such user) */
#define VLM_ERR_PERMISSION 3u    /* permission refused (profile family: file or store failed) */
#define VLM_ERR_BUFFER 4u        /* buffer missing or too small (profile family: key has no value) */
#define VLM_ERR_CANNOT 5u        /* cannot be served as asked (profile family: size too large) */
#define VLM_ERR_DENIED 6u        /* access denied, or a file needed cannot be opened */
#define VLM_ERR_TOO_LONG 7u      /* too long for its limit */
#define VLM_ERR_NO_STORE 8u      /* no store configured */
#define VLM_ERR_PRIMARY 9u       /* another user holds the primary session */
#define VLM_ERR_BUSY 10u         /* busy or cancelled */
#define VLM_ERR_ARGUMENT 11u     /* invalid argument */
#define VLM_ERR_WRITE 12u        /* the store, or WIN.INI, cannot be opened or written */
#define VLM_ERR_TABLE_FULL 13u   /* the session table is full */
#define VLM_ERR_UNAVAILABLE 0xFFFFu /* not available, or the dialog cannot be created */

/* Application kinds with a meaning of their own. */
#define VLM_KIND_IS_PRIMARY(k) ((k) == 3 || (k) == 6 || (k) == 11)
#define VLM_KIND_IS_KEPT(k) ((k) == 2 || (k) == 7 || (k) == 8 || (k) == 13 || (k) == 14 || (k) == 15)
#define VLM_KIND_ANONYMOUS 7u    /* may log in as ANONYMOUS without a password */
#define VLM_KIND_NO_PASSWORD 8u  /* logs in without a password when none is passed */
#define VLM_KIND_TEMPORARY 15u   /* the temporary session of VLMDEF_28 */

/* Access rights. */
#define VLM_RIGHT_R 0x01u
#define VLM_RIGHT_C 0x02u
#define VLM_RIGHT_O 0x04u
#define VLM_RIGHT_A 0x08u
#define VLM_RIGHT_D 0x50u   /* D grants both bits */
#define VLM_RIGHT_M 0x20u
#define VLM_RIGHT_L 0x80u

/* Flags of VLM_USERINFO. */
#define VLM_FLAG_NEW_MAIL 0x0010u
#define VLM_FLAG_SINGLE_USER 0x0100u

#pragma pack(push, 1)

/* The account record: 510 bytes. */
typedef struct VLM_USERINFO {
    uint32_t Sessions;        /*   0: open sessions of kinds that are not kept */
    uint32_t KeptSessions;    /*   4: open sessions of the kept kinds */
    uint16_t Flags;           /*   8: VLM_FLAG_* */
    char Name[34];            /*  10: canonical name */
    char MailBox[262];        /*  44: mailbox directory */
    char Password[66];        /* 306: stored form of the password: empty or 64 letters */
    char Comment[130];        /* 372: comment */
    uint32_t Uid;             /* 502: user identifier; 0xFFFFFFFF when none */
    uint32_t Gid;             /* 506: group identifier; 0xFFFFFFFF when none */
} VLM_USERINFO;

/* The directory information record: 1877 bytes. */
typedef struct VLM_PROFILERECORD {
    char UserName[33];        /*    0 */
    char RealName[100];       /*   33 */
    char FaxNumber[100];      /*  133 */
    char VoiceNumber[100];    /*  233 */
    char X400Email[257];      /*  333 */
    char InetEmail[257];      /*  590 */
    char PostalAddress[401];  /*  847 */
    char Room[100];           /* 1248 */
    char Title[100];          /* 1348 */
    char Department[100];     /* 1448 */
    char Office[100];         /* 1548 */
    char Comment[129];        /* 1648 */
    char Organization[100];   /* 1777 */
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

/* Library frame. */
VLMDEF_API int WEP(int exitType);                                                       /* ordinal 1 */
VLMDEF_API uint16_t VLMDEF_5(const char* name, char* buffer, uint16_t size);            /* GetMailboxDir */

/* Login and sessions. */
VLMDEF_API uint16_t VLMDEF_2(uint16_t window, uint16_t appKind, const char* userName,
                             const char* password, char* nameOut, uint16_t nameOutSize,
                             VLM_SESSION* handleOut);                                   /* Login */
VLMDEF_API uint16_t VLMDEF_3(VLM_SESSION handle);                                       /* Logout */
VLMDEF_API uint16_t VLMDEF_4(uint16_t owner, VLM_SESSION handle);                       /* ChangePassword */
VLMDEF_API uint16_t VLMDEF_6(VLM_ENUMSESSIONSPROC callback, uint32_t userData);         /* EnumSessions */
VLMDEF_API uint16_t VLMDEF_27(const char* userName, const char* password, uint32_t* uidOut,
                              uint32_t* gidOut);                                        /* VerifyPassword */
VLMDEF_API uint16_t VLMDEF_1000(uint16_t dialog, uint16_t message, uint16_t wParam,
                                int32_t lParam);                                        /* LoginDlgProc */
VLMDEF_API uint16_t VLMDEF_1001(uint16_t dialog, uint16_t message, uint16_t wParam,
                                int32_t lParam);                                        /* ChangePasswordDlgProc */

/* Reserved: always VLM_ERR_UNAVAILABLE. */
VLMDEF_API uint16_t VLMDEF_11(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
VLMDEF_API uint16_t VLMDEF_17(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
VLMDEF_API uint16_t VLMDEF_18(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
VLMDEF_API uint16_t VLMDEF_19(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);

/* Passwords and letters. */
VLMDEF_API uint16_t VLMDEF_10(const char* password, char* out, uint16_t outSize);       /* ScramblePassword */
VLMDEF_API uint16_t VLMDEF_20(const char* text, char* out, uint16_t outSize);           /* EncodeLetters */
VLMDEF_API uint16_t VLMDEF_21(const char* letters, char* out, uint16_t outSize);        /* DecodeLetters */

/* Users. */
VLMDEF_API uint16_t VLMDEF_7(VLM_ENUMUSERSPROC callback, uint32_t data);                /* EnumUsers */
VLMDEF_API uint16_t VLMDEF_8(const char* name, VLM_USERINFO* buffer, uint16_t size);    /* GetUserInfo */
VLMDEF_API uint16_t VLMDEF_29(uint32_t uid, uint32_t gid, VLM_USERINFO* buffer,
                              uint16_t size);                                           /* FindUserById */
VLMDEF_API uint16_t VLMDEF_1003(const char* sectionName, uint32_t data);                /* FindUserByIdProc */

/* Administration. */
VLMDEF_API uint16_t VLMDEF_12(VLM_SESSION session, const char* name, VLM_USERINFO* record,
                              uint16_t recordSize);                                     /* SetUserInfo */
VLMDEF_API uint16_t VLMDEF_15(VLM_SESSION session, char* buffer, uint16_t size,
                              char* reservedText, uint16_t reservedTextSize,
                              uint16_t* reservedNumber);                                /* GetMailboxRoot */
VLMDEF_API uint16_t VLMDEF_16(VLM_SESSION session, char* root, const char* reservedText,
                              uint16_t reservedNumber);                                 /* SetMailboxRoot */

/* Access rights. */
VLMDEF_API uint16_t VLMDEF_9(VLM_SESSION session, uint16_t rights, const char* path);   /* CheckAccess */
VLMDEF_API uint16_t VLMDEF_13(VLM_SESSION session, const char* userName,
                              VLM_ENUMRIGHTSPROC callback, uint32_t data);              /* EnumAccessRights */
VLMDEF_API uint16_t VLMDEF_14(VLM_SESSION session, const char* userName, uint16_t denyMask,
                              uint16_t grantMask, const char* path);                    /* SetAccessRights */
VLMDEF_API uint16_t VLMDEF_28(uint32_t uid, uint32_t gid, uint16_t rights,
                              const char* path);                                        /* CheckAccessById */

/* Profiles. */
VLMDEF_API uint32_t VLMDEF_2000(VLM_SESSION session, const char* user, VLM_PROFILERECORD* record,
                                uint16_t size);                                         /* SetProfileRecord */
VLMDEF_API uint32_t VLMDEF_2001(const char* user, VLM_PROFILERECORD* record, uint16_t size); /* GetProfileRecord */
VLMDEF_API uint16_t VLMDEF_2002(const char* user, const char* section, const char* key,
                                char* buffer, uint16_t size, const char* defaultValue); /* GetUserProfileString */
VLMDEF_API uint32_t VLMDEF_2003(const char* user, const char* section, const char* key,
                                uint32_t* value, uint32_t defaultValue);                /* GetUserProfileNumber */
VLMDEF_API uint32_t VLMDEF_2004(const char* user, const char* section, const char* key,
                                void* buffer, uint16_t size);                           /* GetUserProfileData */
VLMDEF_API uint32_t VLMDEF_2005(const char* user, const char* section, const char* key,
                                const char* value);                                     /* SetUserProfileString */
VLMDEF_API uint32_t VLMDEF_2006(const char* user, const char* section, const char* key,
                                uint32_t value);                                        /* SetUserProfileNumber */
VLMDEF_API uint32_t VLMDEF_2007(const char* user, const char* section, const char* key,
                                const void* data, uint16_t size);                       /* SetUserProfileData */
VLMDEF_API uint32_t VLMDEF_2008(const char* user, const char* section, const char* key,
                                char* buffer, uint16_t size);                           /* GetUserProfileDataPath */

#ifdef __cplusplus
}
#endif

#endif /* VLMDEF_H */
