// What makes a store damaged, over a table of stores as a crash, a bad copy or an editor
// leaves them: NUL and control bytes make a store that cannot serve; SYSADMIN's section cut
// short before its Password and a bad stored form make it damaged but readable; a store
// of comments, of keys before any section, or of nothing is an empty one.
#include <string>

#include "security/store/store_fixture.h"

namespace {

using vlm::StoreDamage;
using vlmtest::StoreFixture;

const std::string kForm(64, 'P');   // a stored form: 64 letters A to P

const std::string kAdmin = "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nComment=\r\nPassword=" + kForm + "\r\n";
const std::string kBob = "[BOB]\r\nMailBox=C:\\MAIL\\BOB\\\r\nComment=\r\nPassword=\r\n";

struct DamageRow {
    const char* what;
    std::string store;
    StoreDamage damage;
    bool cannotServe;            // StoreUnreadable: nobody is read from it
    const char* adminPassword;   // SYSADMIN's stored form as read
};

class StoreDamageTest : public StoreFixture {};

TEST_F(StoreDamageTest, EachDamageIsFoundAndTheEmptyStoresAreNone)
{
    const DamageRow rows[] = {
        {"a sound store", kAdmin + kBob, StoreDamage::None, false, kForm.c_str()},
        {"an empty file", "", StoreDamage::None, false, ""},
        {"only a comment", "; only a comment", StoreDamage::None, false, ""},
        {"keys before any section: no section, an empty store", "MailBox=C:\\MAIL\\SYSADMIN\\\r\nPassword=\r\n", StoreDamage::None, false, ""},
        {"a header without its closing bracket is no section", "[SYSADMIN\r\n", StoreDamage::None, false, ""},
        {"blanks, tabs and ^Z", kAdmin + "Comment=\t\x1a\r\n \r\n" + kBob, StoreDamage::None, false, kForm.c_str()},
        {"code page 1252 above 127", kAdmin + "[BOB]\r\nMailBox=C:\\MAIL\\BOB\\\r\nComment=Caf\xE9 \x80\xFF\r\nPassword=\r\n", StoreDamage::None, false, kForm.c_str()},
        // Eight zeros where SYSADMIN's password begins, as a crash that zeroed a block
        // leaves them: read as it stands, the password would read as none.
        {"NUL bytes at the start of SYSADMIN's password", "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nComment=\r\nPassword=" + std::string(8, '\0') + kForm + "\r\n" + kBob, StoreDamage::NulBytes, true, ""},
        {"a block of zeros at the end", kAdmin + kBob + std::string(512, '\0'), StoreDamage::NulBytes, true, ""},
        {"a control byte in a comment", kAdmin + "[BOB]\r\nMailBox=C:\\MAIL\\BOB\\\r\nComment=\x07\r\n", StoreDamage::ControlBytes, true, ""},
        {"an escape sequence", kAdmin + "\x1b[2J\r\n", StoreDamage::ControlBytes, true, ""},
        {"DEL", kAdmin + "Comment=\x7f\r\n", StoreDamage::ControlBytes, true, ""},
        {"a form feed", kAdmin + "\f\r\n", StoreDamage::ControlBytes, true, ""},
        // Cut inside SYSADMIN's section: his password is not known, so none matches it.
        {"cut before SYSADMIN's Password", "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nComment=\r\n", StoreDamage::AdminPasswordMissing, false, vlm::kUnknownStoredForm},
        {"cut right behind SYSADMIN's header", "[SYSADMIN]\r\n", StoreDamage::AdminPasswordMissing, false, vlm::kUnknownStoredForm},
        {"cut inside SYSADMIN's first key", "[SYSADMIN]\r\nMailB", StoreDamage::AdminPasswordMissing, false, vlm::kUnknownStoredForm},
        {"cut inside SYSADMIN's password", "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nComment=\r\nPassword=PFOA", StoreDamage::BadStoredPassword, false, "PFOA"},
        // What the library writes there while there is no SYSADMIN: no damage.
        {"SYSADMIN's section holding only the single user", "[SYSADMIN]\r\nSingleUserName=BOB\r\n" + kBob, StoreDamage::None, false, ""},
        {"a second SYSADMIN section without a Password, which no read reaches", kAdmin + kBob + "[SysAdmin]\r\nComment=old\r\n", StoreDamage::None, false, kForm.c_str()},
        {"a stored form of 63 letters", kAdmin + "[BOB]\r\nMailBox=C:\\MAIL\\BOB\\\r\nPassword=" + kForm.substr(1) + "\r\n", StoreDamage::BadStoredPassword, false, kForm.c_str()},
        {"a stored form of 65 letters", kAdmin + "[BOB]\r\nMailBox=C:\\MAIL\\BOB\\\r\nPassword=" + kForm + "P\r\n", StoreDamage::BadStoredPassword, false, kForm.c_str()},
        {"64 letters beyond P", kAdmin + "[BOB]\r\nMailBox=C:\\MAIL\\BOB\\\r\nPassword=" + std::string(64, 'Z') + "\r\n", StoreDamage::BadStoredPassword, false, kForm.c_str()},
        {"a stored form in quotes, which the reads take off", "[SYSADMIN]\r\nMailBox=C:\\MAIL\\SYSADMIN\\\r\nPassword=\"" + kForm + "\"\r\n", StoreDamage::None, false, kForm.c_str()},
        {"a bad form in a later section of a name, which no read reaches", kAdmin + kBob + "[bob]\r\nPassword=x\r\n", StoreDamage::None, false, kForm.c_str()},
    };
    for (const DamageRow& row : rows) {
        SCOPED_TRACE(row.what);
        WriteStore(row.store);
        EXPECT_EQ(static_cast<int>(vlm::CurrentStoreDamage()), static_cast<int>(row.damage));
        EXPECT_EQ(vlm::StoreUnreadable(), row.cannotServe);
        char stored[VLM_STORED_FORM_SIZE + 8] = "untouched";
        vlm::ReadStoredPassword("SysAdmin", stored, VLM_STORED_FORM_SIZE);
        EXPECT_STREQ(stored, row.adminPassword);
    }
}

// A byte that no settings file holds is refused by every write of the store: one such
// byte, in a user's own comment, would leave everyone's store unable to serve.
TEST_F(StoreDamageTest, WritesRefuseBytesThatWouldDamageTheStore)
{
    WriteStore(kAdmin + kBob);
    const std::string before = kAdmin + kBob;
    for (const char* value : {"bell\x07", "escape\x1b[2J", "del\x7f", "form\ffeed"}) {
        EXPECT_FALSE(vlm::WriteStoreKey("BOB", "Comment", value)) << "value with byte " << static_cast<int>(value[std::string(value).find_first_of("\x07\x1b\x7f\f")]);
        EXPECT_FALSE(vlm::WriteStoreKey("BOB", value, "x"));
    }
    EXPECT_EQ(vlm::CurrentStoreDamage(), StoreDamage::None);
    EXPECT_TRUE(vlm::WriteStoreKey("BOB", "Comment", "tab\tand ^Z\x1a are blanks"));
}

}
