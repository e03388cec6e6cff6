// The export table of libvlmdef.so: every VLMDEF_<ordinal> as a C function that takes the
// library lock and calls its operation, and the one table of ordinal, export name and
// operation name. An application binds an export by its name (dlsym) or by its ordinal
// through the platform's GetProcAddress, which turns ordinal n into the name VLMDEF_<n> (1
// into WEP); the table makes every name from its ordinal, so that rule always holds.
#include "security/exports.h"

#include "security/profile/profile.h"
#include "security/session/session.h"
#include "security/store/store.h"

using vlm::LibraryLock;

namespace {

// Runs an export's body so that no C++ exception can cross the C interface: the caches
// behind some operations allocate, and an application written in C cannot unwind. A failure
// that throws answers "not available", the code every caller already handles.
template <typename Body>
auto Guarded(Body body) noexcept -> decltype(body())
{
    try {
        return body();
    } catch (...) {
        return static_cast<decltype(body())>(VLM_ERR_UNAVAILABLE);
    }
}

}

extern "C" {

// --- Library frame ---
uint16_t VLMDEF_5(const char* name, char* buffer, uint16_t size)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::GetMailboxDir(name, buffer, size);
    });
}

// --- Login and sessions ---
uint16_t VLMDEF_2(uint16_t window, uint16_t appKind, const char* userName, const char* password,
                  char* nameOut, uint16_t nameOutSize, VLM_SESSION* handleOut)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::Login(window, appKind, userName, password, nameOut, nameOutSize, handleOut);
    });
}

uint16_t VLMDEF_3(VLM_SESSION handle)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::Logout(handle);
    });
}

uint16_t VLMDEF_4(uint16_t owner, VLM_SESSION handle)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::ChangePassword(owner, handle);
    });
}

uint16_t VLMDEF_6(VLM_ENUMSESSIONSPROC callback, uint32_t userData)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::EnumSessions(callback, userData);
    });
}

uint16_t VLMDEF_27(const char* userName, const char* password, uint32_t* uidOut, uint32_t* gidOut)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::VerifyPassword(userName, password, uidOut, gidOut);
    });
}

uint16_t VLMDEF_1000(uint16_t dialog, uint16_t message, uint16_t wParam, int32_t lParam)
{
    return Guarded([&] {
        LibraryLock lock;
        return static_cast<uint16_t>(vlm::LoginDlgProc(dialog, message, wParam, lParam));
    });
}

uint16_t VLMDEF_1001(uint16_t dialog, uint16_t message, uint16_t wParam, int32_t lParam)
{
    return Guarded([&] {
        LibraryLock lock;
        return static_cast<uint16_t>(vlm::ChangePasswordDlgProc(dialog, message, wParam, lParam));
    });
}

// --- Reserved: never available ---
uint16_t VLMDEF_11(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t)
{
    return VLM_ERR_UNAVAILABLE;
}

uint16_t VLMDEF_17(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t)
{
    return VLM_ERR_UNAVAILABLE;
}

uint16_t VLMDEF_18(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t)
{
    return VLM_ERR_UNAVAILABLE;
}

uint16_t VLMDEF_19(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t)
{
    return VLM_ERR_UNAVAILABLE;
}

// --- Passwords and letters ---
uint16_t VLMDEF_10(const char* password, char* out, uint16_t outSize)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::ScramblePassword(password, out, outSize);
    });
}

uint16_t VLMDEF_20(const char* text, char* out, uint16_t outSize)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::EncodeLetters(text, out, outSize);
    });
}

uint16_t VLMDEF_21(const char* letters, char* out, uint16_t outSize)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::DecodeLetters(letters, out, outSize);
    });
}

// --- Users ---
uint16_t VLMDEF_7(VLM_ENUMUSERSPROC callback, uint32_t data)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::EnumUsers(callback, data);
    });
}

uint16_t VLMDEF_8(const char* name, VLM_USERINFO* buffer, uint16_t size)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::GetUserInfo(name, buffer, size);
    });
}

uint16_t VLMDEF_29(uint32_t uid, uint32_t gid, VLM_USERINFO* buffer, uint16_t size)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::FindUserById(uid, gid, buffer, size);
    });
}

uint16_t VLMDEF_1003(const char* sectionName, uint32_t data)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::FindUserByIdProc(sectionName, data);
    });
}

// --- Administration ---
uint16_t VLMDEF_12(VLM_SESSION session, const char* name, VLM_USERINFO* record, uint16_t recordSize)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::SetUserInfo(session, name, record, recordSize);
    });
}

uint16_t VLMDEF_15(VLM_SESSION session, char* buffer, uint16_t size, char* reservedText,
                   uint16_t reservedTextSize, uint16_t* reservedNumber)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::GetMailboxRoot(session, buffer, size, reservedText, reservedTextSize, reservedNumber);
    });
}

uint16_t VLMDEF_16(VLM_SESSION session, char* root, const char* reservedText, uint16_t reservedNumber)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::SetMailboxRoot(session, root, reservedText, reservedNumber);
    });
}

// --- Access rights ---
uint16_t VLMDEF_9(VLM_SESSION session, uint16_t rights, const char* path)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::CheckAccess(session, rights, path);
    });
}

uint16_t VLMDEF_13(VLM_SESSION session, const char* userName, VLM_ENUMRIGHTSPROC callback, uint32_t data)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::EnumAccessRights(session, userName, callback, data);
    });
}

uint16_t VLMDEF_14(VLM_SESSION session, const char* userName, uint16_t denyMask, uint16_t grantMask,
                   const char* path)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::SetAccessRights(session, userName, denyMask, grantMask, path);
    });
}

uint16_t VLMDEF_28(uint32_t uid, uint32_t gid, uint16_t rights, const char* path)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::CheckAccessById(uid, gid, rights, path);
    });
}

// --- Profiles ---
uint32_t VLMDEF_2000(VLM_SESSION session, const char* user, VLM_PROFILERECORD* record, uint16_t size)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::SetProfileRecord(session, user, record, size);
    });
}

uint32_t VLMDEF_2001(const char* user, VLM_PROFILERECORD* record, uint16_t size)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::GetProfileRecord(user, record, size);
    });
}

uint16_t VLMDEF_2002(const char* user, const char* section, const char* key, char* buffer,
                     uint16_t size, const char* defaultValue)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::GetUserProfileString(user, section, key, buffer, size, defaultValue);
    });
}

uint32_t VLMDEF_2003(const char* user, const char* section, const char* key, uint32_t* value,
                     uint32_t defaultValue)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::GetUserProfileNumber(user, section, key, value, defaultValue);
    });
}

uint32_t VLMDEF_2004(const char* user, const char* section, const char* key, void* buffer, uint16_t size)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::GetUserProfileData(user, section, key, buffer, size);
    });
}

uint32_t VLMDEF_2005(const char* user, const char* section, const char* key, const char* value)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::SetUserProfileString(user, section, key, value);
    });
}

uint32_t VLMDEF_2006(const char* user, const char* section, const char* key, uint32_t value)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::SetUserProfileNumber(user, section, key, value);
    });
}

uint32_t VLMDEF_2007(const char* user, const char* section, const char* key, const void* data,
                     uint16_t size)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::SetUserProfileData(user, section, key, data, size);
    });
}

uint32_t VLMDEF_2008(const char* user, const char* section, const char* key, char* buffer, uint16_t size)
{
    return Guarded([&] {
        LibraryLock lock;
        return vlm::GetUserProfileDataPath(user, section, key, buffer, size);
    });
}

}

namespace vlm {

namespace {

template <typename Function>
ExportAddress Address(Function* function)
{
    return reinterpret_cast<ExportAddress>(function);
}

// An export's name is made from its ordinal, so that the two cannot disagree: that is the
// rule by which GetProcAddress finds an export from its ordinal.
#define VLM_EXPORT(ordinal, operation) {ordinal, "VLMDEF_" #ordinal, operation, Address(&VLMDEF_##ordinal)}

// The one list of the library's exports: ordinal, export name, operation.
const ExportEntry kExports[] = {
    {1, "WEP", "WEP", Address(&WEP)},
    VLM_EXPORT(2, "Login"),
    VLM_EXPORT(3, "Logout"),
    VLM_EXPORT(4, "ChangePassword"),
    VLM_EXPORT(5, "GetMailboxDir"),
    VLM_EXPORT(6, "EnumSessions"),
    VLM_EXPORT(7, "EnumUsers"),
    VLM_EXPORT(8, "GetUserInfo"),
    VLM_EXPORT(9, "CheckAccess"),
    VLM_EXPORT(10, "ScramblePassword"),
    VLM_EXPORT(11, "Reserved"),
    VLM_EXPORT(12, "SetUserInfo"),
    VLM_EXPORT(13, "EnumAccessRights"),
    VLM_EXPORT(14, "SetAccessRights"),
    VLM_EXPORT(15, "GetMailboxRoot"),
    VLM_EXPORT(16, "SetMailboxRoot"),
    VLM_EXPORT(17, "Reserved"),
    VLM_EXPORT(18, "Reserved"),
    VLM_EXPORT(19, "Reserved"),
    VLM_EXPORT(20, "EncodeLetters"),
    VLM_EXPORT(21, "DecodeLetters"),
    VLM_EXPORT(27, "VerifyPassword"),
    VLM_EXPORT(28, "CheckAccessById"),
    VLM_EXPORT(29, "FindUserById"),
    VLM_EXPORT(1000, "LoginDlgProc"),
    VLM_EXPORT(1001, "ChangePasswordDlgProc"),
    VLM_EXPORT(1003, "FindUserByIdProc"),
    VLM_EXPORT(2000, "SetProfileRecord"),
    VLM_EXPORT(2001, "GetProfileRecord"),
    VLM_EXPORT(2002, "GetUserProfileString"),
    VLM_EXPORT(2003, "GetUserProfileNumber"),
    VLM_EXPORT(2004, "GetUserProfileData"),
    VLM_EXPORT(2005, "SetUserProfileString"),
    VLM_EXPORT(2006, "SetUserProfileNumber"),
    VLM_EXPORT(2007, "SetUserProfileData"),
    VLM_EXPORT(2008, "GetUserProfileDataPath"),
};

#undef VLM_EXPORT

}

const ExportEntry* ExportTable(int* count)
{
    if (count != nullptr)
        *count = static_cast<int>(sizeof kExports / sizeof kExports[0]);
    return kExports;
}

}

namespace vlm {

const ExportEntry* FindExport(int ordinal)
{
    int count = 0;
    const ExportEntry* table = ExportTable(&count);
    for (int index = 0; index < count; ++index) {
        if (table[index].ordinal == ordinal)
            return &table[index];
    }
    return nullptr;
}

}
