// The user's directory information as one record (GetProfileRecord, SetProfileRecord).
// The values are keys of the user's section of the security store; the comment is the
// same value as the comment of the account record.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "platform/bounded_copy.h"
#include "security/admin/admin.h"
#include "security/audit/audit.h"
#include "security/profile/profile_internal.h"
#include "security/session/session.h"
#include "security/store/store.h"
#include "security/store/store_index.h"

namespace vlm {

namespace {

constexpr WORD kRecordSize = sizeof(VLM_PROFILERECORD);
constexpr int kStoredAddressRoom = 801;   // the stored postal address: at most 800 characters

struct RecordField {
    size_t offset;   // in the record
    size_t size;     // room of the field, terminator included
    LPCSTR key;      // key of the user's section
};

// In the order in which SetProfileRecord writes them.
constexpr RecordField kFields[] = {
    {offsetof(VLM_PROFILERECORD, RealName), sizeof VLM_PROFILERECORD::RealName, "RealName"},
    {offsetof(VLM_PROFILERECORD, FaxNumber), sizeof VLM_PROFILERECORD::FaxNumber, "FaxNumber"},
    {offsetof(VLM_PROFILERECORD, VoiceNumber), sizeof VLM_PROFILERECORD::VoiceNumber, "VoiceNumber"},
    {offsetof(VLM_PROFILERECORD, X400Email), sizeof VLM_PROFILERECORD::X400Email, "X400Email"},
    {offsetof(VLM_PROFILERECORD, InetEmail), sizeof VLM_PROFILERECORD::InetEmail, "InetEmail"},
    {offsetof(VLM_PROFILERECORD, PostalAddress), sizeof VLM_PROFILERECORD::PostalAddress, "PostalAddress"},
    {offsetof(VLM_PROFILERECORD, Room), sizeof VLM_PROFILERECORD::Room, "Room"},
    {offsetof(VLM_PROFILERECORD, Title), sizeof VLM_PROFILERECORD::Title, "Title"},
    {offsetof(VLM_PROFILERECORD, Department), sizeof VLM_PROFILERECORD::Department, "Department"},
    {offsetof(VLM_PROFILERECORD, Office), sizeof VLM_PROFILERECORD::Office, "Office"},
    {offsetof(VLM_PROFILERECORD, Comment), sizeof VLM_PROFILERECORD::Comment, "Comment"},
    {offsetof(VLM_PROFILERECORD, Organization), sizeof VLM_PROFILERECORD::Organization, "Organization"},
};
constexpr size_t kPostalAddressOffset = offsetof(VLM_PROFILERECORD, PostalAddress);

char* FieldOf(VLM_PROFILERECORD& record, const RecordField& field)
{
    return reinterpret_cast<char*>(&record) + field.offset;
}

const char* FieldOf(const VLM_PROFILERECORD& record, const RecordField& field)
{
    return reinterpret_cast<const char*>(&record) + field.offset;
}

WORD CheckSize(WORD size)
{
    if (size < kRecordSize)
        return VLM_ERR_TOO_LONG;
    if (size > kRecordSize)
        return VLM_ERR_CANNOT;
    return VLM_OK;
}

void ReadRecord(LPCSTR user, VLM_PROFILERECORD& record)
{
    std::memset(&record, 0, sizeof record);
    FindCanonicalName(user, record.UserName, sizeof record.UserName);
    char stored[kStoredAddressRoom];
    for (const RecordField& field : kFields) {
        if (field.offset == kPostalAddressOffset) {
            ReadStoreKey(user, field.key, "", stored, sizeof stored);
            DecodeProfileText(stored, record.PostalAddress, sizeof record.PostalAddress);
        } else {
            ReadStoreKey(user, field.key, "", FieldOf(record, field), static_cast<int>(field.size));
        }
    }
}

// Every text of the copy of the caller's record ends within its field (an unterminated
// one is cut at the field's end), so that it can be compared and written safely.
void TerminateFields(VLM_PROFILERECORD& record)
{
    record.UserName[sizeof record.UserName - 1] = '\0';
    for (const RecordField& field : kFields)
        FieldOf(record, field)[field.size - 1] = '\0';
}

bool FieldChanged(const VLM_PROFILERECORD& given, const VLM_PROFILERECORD& current,
                  const RecordField& field, bool allChanged)
{
    return allChanged || std::strcmp(FieldOf(given, field), FieldOf(current, field)) != 0;
}

// Writes the fields that differ from the current record, all in one write of the user's
// section: a reader, or a program killed meanwhile, sees the record wholly old or wholly
// new. A changed postal address is encoded before anything is written, so that an address
// too long for its stored form is refused with nothing changed. An unchanged one is not
// encoded at all: read back from the longest stored form, it may need more room than that
// to be encoded again.
WORD WriteChangedFields(const VLM_PROFILERECORD& given, const VLM_PROFILERECORD& current,
                        bool allChanged, AuditFields& written)
{
    char stored[kStoredAddressRoom] = "";
    const RecordField& address = kFields[5];
    static_assert(kFields[5].offset == kPostalAddressOffset, "the postal address is the sixth field");
    if (FieldChanged(given, current, address, allChanged) && !EncodeProfileText(given.PostalAddress, stored, sizeof stored))
        return VLM_ERR_PERMISSION;
    plat::ProfileKeyChange changes[std::size(kFields)];
    int count = 0;
    for (const RecordField& field : kFields) {
        if (!FieldChanged(given, current, field, allChanged))
            continue;
        LPCSTR value = field.offset == kPostalAddressOffset ? stored : FieldOf(given, field);
        changes[count++] = plat::ProfileKeyChange{field.key, value};
    }
    if (count > 0 && !WriteStoreKeys(given.UserName, changes, count))
        return VLM_ERR_PERMISSION;
    for (int index = 0; index < count; ++index)
        written.Add(changes[index].key);
    return VLM_OK;
}

}

// Size must be exactly that of the record. 2 for an invalid name, a user who does not
// exist, or no store; the caller's record is then left untouched.
DWORD GetProfileRecord(LPCSTR user, VLM_PROFILERECORD* record, WORD size)
{
    WORD sized = CheckSize(size);
    if (sized != VLM_OK)
        return ProfileResult(sized);
    if (user == nullptr || !IsValidUserName(user) || GetMailboxDir(user, nullptr, 0) != VLM_OK)
        return ProfileResult(VLM_ERR_PASSWORD);
    if (record == nullptr)
        return ProfileResult(VLM_OK);
    VLM_PROFILERECORD built;
    ReadRecord(user, built);
    std::memcpy(record, &built, sizeof built);
    return ProfileResult(VLM_OK);
}

// Writes only the fields that changed, under the administrator rule. For a valid name
// without a user every field counts as changed.
DWORD SetProfileRecord(DWORD session, LPCSTR user, VLM_PROFILERECORD* record, WORD size)
{
    WORD sized = CheckSize(size);
    if (sized != VLM_OK)
        return ProfileResult(sized);
    if (user == nullptr)
        user = "";
    // As SetUserInfo: a store that cannot serve is a store operation that failed.
    if (StoreUnreadable())
        return ProfileResult(VLM_ERR_PERMISSION);
    if (!AdministratorAllows(session, user)) {
        AuditChangeRefused(AuditedChange::SetProfileRecord, ActorOf(session), user, VLM_ERR_USER);
        return ProfileResult(VLM_ERR_USER);
    }
    VLM_PROFILERECORD current;
    bool exists = GetProfileRecord(user, &current, sizeof current) == VLM_OK;
    if (!exists && !IsValidUserName(user))
        return ProfileResult(VLM_ERR_PASSWORD);
    if (record == nullptr)
        return ProfileResult(VLM_OK);
    std::memset(record->UserName, 0, sizeof record->UserName);
    plat::CopyTruncated(record->UserName, sizeof record->UserName, user);
    VLM_PROFILERECORD given;
    std::memcpy(&given, record, sizeof given);
    TerminateFields(given);
    AuditFields written;
    const WORD result = WriteChangedFields(given, current, !exists, written);
    AuditProfileRecordStored(ActorOf(session), exists ? current.UserName : given.UserName, written);
    return ProfileResult(result);
}

}
