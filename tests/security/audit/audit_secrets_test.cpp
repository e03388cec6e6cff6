// No line of the trail holds a password, in clear, made printable, or in its stored form
// (the scrambler takes no key and is easily undone), nor a value of a user's record or
// profile: an application goes through every event that handles a password, for each
// password of a table of passwords that contain the user's name, look like lines of the
// log, or hold line breaks and bytes that are not printable.
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log/event_text.h"
#include "security/audit/audit_fixture.h"

namespace vlmtest {

namespace {

struct SecretCase {
    const char* what;
    std::string password;   // JSmith's; the wrong and the new ones are made from it
};

const SecretCase kSecretCases[] = {
    {"the user's name in it", "JSmith2024"},
    {"the name in lower case in it", "xjsmithx"},
    {"the name alone and more", "jsmith jsmith"},
    {"a line of the log", "vlmdef[1]: user added: user=\"E\""},
    {"pairs of a line", "\" result=0 settled=named"},
    {"a line break and a second line", "a\nvlmdef[7]: session opened"},
    {"control and non-ASCII bytes", "\x1b[31m%s%n\x01\x7f\xe9\xff"},
    {"an escape written out", "\\x0a\\x22pw"},
};

void PrintTo(const SecretCase& row, std::ostream* out)
{
    *out << row.what;
}

// The forms in which a password could reach a line if it were written: in clear, as a
// quoted text of the line makes it printable, and stored.
std::vector<std::string> FormsOf(const std::string& password)
{
    plat::EventText text("e");
    text.Text("k", password.c_str(), password.size());
    std::string printable = text.Line();
    printable = printable.substr(printable.find('"') + 1);
    printable.pop_back();
    return {password, printable, Scrambled(password)};
}

bool CanBeTyped(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos;
}

// Whether the store takes the text as a value: no line break, and no other byte that no
// settings file holds (NUL, the control bytes but tab and ^Z).
bool StoreTakes(const std::string& text)
{
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\t' && c != 0x1a) || c == 0x7f)
            return false;
    }
    return true;
}

class TrailSecrets : public TrailFixture, public ::testing::WithParamInterface<SecretCase> {
protected:
    std::vector<std::string> datagrams_;   // every line the application wrote

    // Asks and expects the answer, and takes the lines the command wrote.
    void Expect(AppProcess& app, const std::string& command, const std::string& answer)
    {
        EXPECT_EQ(answer, app.Ask(command)) << command;
        // Read as a daemon reads: the socket holds only a few datagrams.
        for (std::string& datagram : log_->TakeDatagrams())
            datagrams_.push_back(std::move(datagram));
    }
};

TEST_P(TrailSecrets, NoLineHoldsAPasswordOrAValue)
{
    const std::string password = GetParam().password;
    const std::string wrong = "w" + password;
    const std::string changed = "n" + password;
    const std::string comment = "comment-" + password;
    const std::string title = "title-" + password;
    ASSERT_LE(changed.size(), 32u);
    MakeMailboxes();
    WriteStore(StandardStore("admin", password));
    const bool typed = CanBeTyped(password);
    std::string script;
    if (typed) {
        script = "expect-dialog User Login\ntype 101 jsmith\npress OK\ntype 101 " + wrong +
                 "\npress OK\ntype 101 jsmith\npress OK\ntype 101 " + password + "\npress OK\n"
                                                                                 "expect-dialog Change Password\ntype 105 " +
                 wrong + "\ntype 103 x\ntype 104 x\npress OK\n"
                         "expect-dialog Change Password\ntype 105 " +
                 password + "\ntype 103 " + changed +
                 "\ntype 104 " + changed + "\npress OK\n";
    }
    WriteScript(script);
    AppProcess& app = StartApp();

    // Logins given the password, right and wrong, alone and beside a primary session.
    Expect(app, "login 1 0 jsmith " + Word(password), "login 0 1");
    Expect(app, "login 1 0 jsmith " + Word(wrong), "login 2 0");
    Expect(app, "logout 1", "logout 0");
    Expect(app, "login 3 0 jsmith " + Word(password), "login 0 2");
    Expect(app, "login 1 0 jsmith " + Word(wrong), "login 2 0");
    Expect(app, "logout 2", "logout 0");
    // Checks of the password.
    Expect(app, "verify jsmith " + Word(password), "verify 0");
    Expect(app, "verify jsmith " + Word(wrong), "verify 2");
    Expect(app, "verify nobody " + Word(password), "verify 1");
    int session = 3;
    if (typed) {
        // The person types it: a wrong attempt, then the right one; a wrong old password,
        // then a change.
        Expect(app, "ui " + Word(ScriptHost()), "ui");
        Expect(app, "login 1 W - -", "login 0 3");
        Expect(app, "chpass W 3", "chpass 2");
        Expect(app, "chpass W 3", "chpass 0");
        Expect(app, "verify jsmith " + Word(changed), "verify 0");
        session = 4;
    }
    // The user sets his own, the administrator sets others', a new user gets one; a comment
    // and a title go with them.
    Expect(app, "login 1 0 jsmith " + Word(typed ? changed : password), "login 0 " + std::to_string(session));
    Expect(app, "setuser " + std::to_string(session) + " jsmith Password " + Word(password), "setuser 0");
    Expect(app, "logout " + std::to_string(session), "logout 0");
    const std::string admin = std::to_string(session + 1);
    Expect(app, "login 1 0 sysadmin admin", "login 0 " + admin);
    Expect(app, "adduser " + admin + " Carol " + Word(password), "adduser 0");
    Expect(app, "setuser " + admin + " carol Password " + Word(changed), "setuser 0");
    // A value with a line break or a control byte is refused by the store, and writes no line.
    const bool taken = StoreTakes(password);
    Expect(app, "setuser " + admin + " carol Comment " + Word(comment), taken ? "setuser 0" : "setuser 12");
    Expect(app, "profile " + admin + " carol Title " + Word(title), taken ? "profile 0" : "profile 3");
    Expect(app, "setuser " + admin + " jsmith Password " + Word(wrong), "setuser 0");
    Expect(app, "deluser " + admin + " carol", "deluser 0");
    app.Quit();

    std::vector<std::string> forbidden;
    for (const std::string& secret : {password, wrong, changed, comment, title})
        for (const std::string& form : FormsOf(secret))
            forbidden.push_back(form);
    EXPECT_GE(datagrams_.size(), 15u) << "the events were not written";
    for (const std::string& datagram : datagrams_) {
        for (const std::string& form : forbidden)
            EXPECT_EQ(std::string::npos, datagram.find(form)) << "\"" << form << "\" in: " << datagram;
        for (unsigned char c : datagram)
            EXPECT_TRUE(plat::IsPrintableLogByte(c)) << "byte " << static_cast<int>(c) << " in: " << datagram;
    }
}

INSTANTIATE_TEST_SUITE_P(Passwords, TrailSecrets, ::testing::ValuesIn(kSecretCases),
                         [](const ::testing::TestParamInfo<SecretCase>& row) {
                             std::string name;
                             for (char c : std::string(row.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}

}
