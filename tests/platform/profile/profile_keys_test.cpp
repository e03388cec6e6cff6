// Several changes of one section in one write: the edit of the text, the write with its
// refusals and its rules for links and read-only files, readers that see all of a batch
// or none of it, and the copies that killed writers leave behind.
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/profile/ini_edit.h"
#include "platform/profile/profile_host.h"
#include "profile_fixture.h"

namespace {

using plat::ProfileKeyChange;
using plat::ProfileLinks;
using plat::ProfileReadOnly;
using plat::ProfileWriteError;
using plat::ProfileWriteRules;
using plat::ini::KeyEdit;
using plat::profile::WriteProfileEntries;

// --- The edit of the text ---

KeyEdit Set(std::string_view key, std::string_view value) { return KeyEdit{key, value}; }
KeyEdit Remove(std::string_view key) { return KeyEdit{key, std::nullopt}; }

struct BatchCase {
    const char* before;
    std::vector<KeyEdit> edits;   // on section "User"
    const char* after;            // nullptr: the text does not change
    const char* why;
};

TEST(SectionEdits, TableOfBatches)
{
    const BatchCase cases[] = {
        {"[User]\r\nA=1\r\n[Next]\r\nA=x\r\n", {Set("A", "2"), Set("B", "3")}, "[User]\r\nA=2\r\nB=3\r\n[Next]\r\nA=x\r\n", "a change and a new key, in the first section only"},
        {"", {Set("MailBox", "C:\\M\\"), Set("Password", ""), Set("Uid", "0x1")}, "[User]\r\nMailBox=C:\\M\\\r\nPassword=\r\nUid=0x1\r\n", "a new section in an empty file"},
        {"[Other]\r\nX=1", {Set("A", "1")}, "[Other]\r\nX=1\r\n[User]\r\nA=1\r\n", "a new section after a last line without an end"},
        {"[Other]\r\nX=1\r\n", {Remove("A")}, nullptr, "nothing to delete"},
        {"[User]\r\nA=1\r\n", {Set("A", "1"), Remove("B")}, nullptr, "nothing changes"},
        {"[User]\r\nA=1\r\nB=2\r\n", {Remove("A"), Set("a", "3")}, "[User]\r\nB=2\r\na=3\r\n", "deleted, then made again at the section's end"},
        {"[User]\r\nA=1\r\n", {Set("A", "2"), Set("a", "3")}, "[User]\r\nA=3\r\n", "the later change of the same key wins"},
        {"[user]\r\n; note\r\nA = 1\r\n\r\n[Next]\r\n", {Set("A", "2"), Set("B", "")}, "[user]\r\n; note\r\nA = 2\r\nB=\r\n\r\n[Next]\r\n", "the lines around stay byte for byte"},
        {"[User]\r\nA=1\r\n[Next]\r\nN=1\r\n", {KeyEdit{std::nullopt, std::nullopt}, Set("B", "2")}, "[User]\r\nB=2\r\n[Next]\r\nN=1\r\n", "a section deleted and made again stays in its place"},
        {"[User]\nA=1\n[Next]\n", {Set("B", "2")}, "[User]\nA=1\nB=2\r\n[Next]\n", "new lines end in CR LF, old ones keep theirs"},
        // A leading byte-order mark belongs to no line: the first section follows it.
        {"\xEF\xBB\xBF[User]\r\nA=1\r\n", {Set("a", "2"), Set("B", "3")}, "\xEF\xBB\xBF[User]\r\nA=2\r\nB=3\r\n", "the first section after a byte-order mark is found"},
        {"\xEF\xBB\xBF  [User]\r\nA=1\r\n[Next]\r\n", {KeyEdit{std::nullopt, std::nullopt}}, "\xEF\xBB\xBF[Next]\r\n", "a first section deleted leaves the byte-order mark first"},
        {"\xEF\xBB\xBF", {Set("A", "1")}, "\xEF\xBB\xBF[User]\r\nA=1\r\n", "a file of a byte-order mark alone takes the section right after it"},
        {"\xEF\xBB\xBF[Other]", {Set("A", "1")}, "\xEF\xBB\xBF[Other]\r\n[User]\r\nA=1\r\n", "a last line without an end after a byte-order mark gets one"},
    };
    for (const BatchCase& c : cases) {
        std::string result = "<untouched>";
        const bool changed = plat::ini::ApplySectionEdits(c.before, "User", c.edits, result);
        if (c.after == nullptr) {
            EXPECT_FALSE(changed) << c.why << ": got " << Shown(result);
            continue;
        }
        ASSERT_TRUE(changed) << c.why;
        EXPECT_EQ(result, c.after) << c.why << ": expected " << Shown(c.after) << ", got "
                                   << Shown(result);
    }
}

// Without section deletions a batch gives exactly what its changes give one by one.
TEST(SectionEdits, SameAsOneWriteAfterAnother)
{
    const char* const texts[] = {
        "",
        "\r\n",
        "[User]",
        "; top\r\n[User]\r\nA=1\r\n\r\n",
        "[A]\r\nk=v\r\n[User]\r\nB=2\r\nA=1\r\nA=dup\r\n[User]\r\nA=second\r\n",
        "x=y\r\n[Other]\r\n[USER]\rA=1\rB=2",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF[User]\r\nA=1\r\n",
        "\xEF\xBB\xBF; top\r\n[Other]\r\nX=1\r\n[User]\r\nB=1",
    };
    const std::vector<std::vector<KeyEdit>> batches = {
        {Set("A", "9")},
        {Remove("A")},
        {Set("A", "9"), Remove("A"), Set("C", "c")},
        {Remove("B"), Set("B", "b"), Set("D", "")},
        {Set("New", "n"), Set("new", "N")},
    };
    for (const char* text : texts) {
        for (size_t b = 0; b < batches.size(); ++b) {
            std::string sequential = text;
            for (const KeyEdit& edit : batches[b]) {
                std::string next;
                if (plat::ini::ApplyProfileEdit(sequential, {"User", edit.key, edit.value}, next))
                    sequential = next;
            }
            std::string batched;
            if (!plat::ini::ApplySectionEdits(text, "User", batches[b], batched))
                batched = text;
            EXPECT_EQ(batched, sequential) << "text " << Shown(text) << ", batch " << b;
        }
    }
}

// Everything a reader can learn of a parse: its sections in order with their keys and
// values, which section each name finds, and which value each key name and a name of no
// key find in it.
std::string Described(const plat::ini::ProfileIndex& index)
{
    std::string text;
    for (const plat::ini::IndexedSection& section : index.Sections()) {
        const std::string_view name = index.Text(section.name);
        text.append("[").append(name).append("]");
        for (uint32_t key = 0; key < section.keyCount; ++key) {
            const plat::ini::IndexedKey& entry = index.Key(section.firstKey + key);
            text.append(index.Text(entry.name)).append("=").append(index.Text(entry.value)).append(";");
            const plat::ini::IndexedKey* found = index.FindKey(section, index.Text(entry.name));
            text.append(found == nullptr ? "<lost>" : "->" + std::string(index.Text(found->value))).append(";");
        }
        text.append(index.FindKey(section, "no such key") == nullptr ? "" : "<found a missing key>");
        const plat::ini::IndexedSection* found = index.FindSection(name);
        text.append(found == nullptr ? "<lost>" : "->" + std::string(index.Text(found->name)));
        text.append(found == nullptr ? "" : "#" + std::to_string(found->firstKey)).append("\n");
    }
    return text;
}

// The parse a writer makes by splicing the changed section into the old parse is the
// parse of the new text, whatever the batch did to the section.
TEST(SectionEdits, SplicedParseIsTheParseOfTheNewText)
{
    const char* const texts[] = {
        "",
        "[User]\r\n",
        "; top\r\nloose=1\r\n[User]\r\nA=1\r\n\r\n[Next]\r\nN=2\r\n",
        "[A]\r\nk=v\r\n[User]\r\nB=2\r\nA=1\r\n[user]\r\nA=second\r\n[Z]\r\nz=1\r\n",
        "[First]\r\nf=1\r\n[USER]\nA=1\n[Last]\nl=1",
        "[Other]\r\nX=1",
        "\xEF\xBB\xBF[User]\r\nA=1\r\n[Next]\r\nN=2\r\n",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF[Other]\r\nX=1",
    };
    // Sections of many keys, found through tables of their own, before, in and after the
    // section changed, with a duplicate name whose first line must stay the one found.
    std::string many;
    for (const char* name : {"Before", "User", "After"}) {
        many.append("[").append(name).append("]\r\n");
        for (int key = 0; key < 40; ++key)
            many.append("K").append(std::to_string(key)).append("=").append(name).append("\r\n");
        many.append("k7=duplicate\r\n");
    }
    const std::vector<std::vector<KeyEdit>> batches = {
        {Set("A", "9")},
        {Remove("A")},
        {Set("A", "a much longer value than before"), Set("C", "c")},
        {Remove("B"), Remove("A")},
        {KeyEdit{std::nullopt, std::nullopt}},
        {Set("New", "n")},
        {KeyEdit{std::nullopt, std::nullopt}, Set("Again", "1")},
        {Set("k7", "changed"), Remove("K3")},
    };
    std::vector<std::string> all(std::begin(texts), std::end(texts));
    all.push_back(many);
    for (const std::string& text : all) {
        const auto old = plat::ini::ProfileIndex::Build(text);
        for (size_t b = 0; b < batches.size(); ++b) {
            std::string result;
            plat::ini::SectionSplice splice;
            if (!plat::ini::ApplySectionEdits(text, "User", batches[b], result, &splice))
                continue;
            const auto fresh = plat::ini::ProfileIndex::Build(result);
            const auto spliced = plat::ini::ProfileIndex::Spliced(*old, splice.begin, splice.end,
                                                                  splice.inserted, result);
            EXPECT_EQ(spliced->WholeText(), result);
            EXPECT_EQ(Described(*spliced), Described(*fresh)) << "text " << Shown(text) << ", batch " << b;
        }
    }
}

// --- The write ---

class ProfileKeys : public ProfileTest {
protected:
    static ProfileWriteError Write(const std::string& path, const std::vector<ProfileKeyChange>& changes,
                                   ProfileWriteRules rules = {})
    {
        return WriteProfileEntries(path, "User", changes.data(), static_cast<int>(changes.size()), rules);
    }

    static ino_t Inode(const std::string& path)
    {
        struct stat status {};
        return lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    }

    static const ProfileWriteRules kStrict;
};

const ProfileWriteRules ProfileKeys::kStrict{ProfileLinks::Refuse, ProfileReadOnly::Refuse};

TEST_F(ProfileKeys, OneReplacementForTheWholeBatch)
{
    const std::string path = Host("store.ini");
    Put(path, "[Other]\r\nX=1\r\n");
    const ino_t before = Inode(path);
    ASSERT_EQ(Write(path, {{"MailBox", "C:\\MAIL\\U\\"}, {"Comment", ""}, {"Password", "AB"}, {"Uid", "0x1"}, {"Gid", nullptr}}),
              ProfileWriteError::None);
    EXPECT_EQ(Get(path), "[Other]\r\nX=1\r\n[User]\r\nMailBox=C:\\MAIL\\U\\\r\nComment=\r\n"
                         "Password=AB\r\nUid=0x1\r\n");
    EXPECT_NE(Inode(path), before) << "expected the file to be replaced";
    const ino_t after = Inode(path);
    EXPECT_EQ(Write(path, {{"Comment", ""}, {"Gid", nullptr}}), ProfileWriteError::None);
    EXPECT_EQ(Inode(path), after) << "a batch that changes nothing leaves the file alone";
}

TEST_F(ProfileKeys, OneRefusedChangeRefusesTheBatch)
{
    const std::string path = Host("store.ini");
    Put(path, "[User]\r\nA=1\r\n");
    const struct {
        std::vector<ProfileKeyChange> changes;
        ProfileWriteError expected;
    } cases[] = {
        {{{"A", "2"}, {"B", "x\r\n[SYSADMIN]"}}, ProfileWriteError::InjectedLine},
        {{{"A", "2"}, {"B=", "x"}}, ProfileWriteError::BadKey},
        {{{"A", "2"}, {"[B", "x"}}, ProfileWriteError::BadKey},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Write(path, c.changes), c.expected);
        EXPECT_EQ(Get(path), "[User]\r\nA=1\r\n") << "a refused batch changed the file";
    }
    const ProfileKeyChange change{"A", "2"};
    EXPECT_EQ(WriteProfileEntries(path, "Us]er", &change, 1, {}), ProfileWriteError::BadSection);
    EXPECT_EQ(WriteProfileEntries(path, nullptr, &change, 1, {}), ProfileWriteError::BadSection);
}

TEST_F(ProfileKeys, OnlyDeletionsMakeNoFile)
{
    const std::string path = Host("absent.ini");
    EXPECT_EQ(Write(path, {{"A", nullptr}, {nullptr, nullptr}}), ProfileWriteError::None);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Where links are refused, a name that is a link, or no regular file, is neither read nor
// written, and what it names is left alone.
TEST_F(ProfileKeys, LinksAndOtherFilesAreRefused)
{
    const std::string secret = Host("private.txt");
    Put(secret, "[User]\r\nA=mine\r\n");
    const std::string link = Host("link.ini");
    ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
    const std::string dangling = Host("dangling.ini");
    ASSERT_EQ(symlink(Host("nowhere.ini").c_str(), dangling.c_str()), 0);
    const std::string fifo = Host("fifo.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = Host("dir.ini");
    ASSERT_TRUE(std::filesystem::create_directory(directory));
    for (const std::string& path : {link, dangling, fifo, directory}) {
        EXPECT_EQ(Write(path, {{"A", "theirs"}}, kStrict), ProfileWriteError::NotPlainFile) << path;
        char value[32] = "";
        const std::string dos = Dos(path);
        plat::ReadPrivateProfileString("User", "A", "none", value, sizeof value, dos.c_str(),
                                       ProfileLinks::Refuse);
        EXPECT_STREQ(value, "none") << path << " was read";
    }
    EXPECT_EQ(Get(secret), "[User]\r\nA=mine\r\n");
    EXPECT_FALSE(std::filesystem::exists(Host("nowhere.ini"))) << "made through a dangling link";
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // The Windows functions follow a final link, as they always have.
    EXPECT_EQ(Write(link, {{"A", "followed"}}), ProfileWriteError::None);
    EXPECT_EQ(Get(secret), "[User]\r\nA=followed\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// What a settings file is: a section header, or nothing but blank lines and comments.
// Where files that hold no settings are refused, such a file is not written (the section
// would go behind its bytes); as Windows does, the functions otherwise write it.
TEST_F(ProfileKeys, FilesThatHoldNoSettingsAreRefusedWhereThatIsAsked)
{
    struct Case {
        const char* comment;
        std::string text;
        bool settings;
    } const cases[] = {
        {"empty", "", true},
        {"a byte-order mark alone", "\xEF\xBB\xBF", true},
        {"blank lines, blanks and ^Z", "\r\n \t\r\n\x1a\n\r", true},
        {"comments only", "; a store\r\n  ;emptied by hand\r\n", true},
        {"a header", "[User]\r\n", true},
        {"a header on a line of CR line ends", "x\r[User]\r", true},
        // A file without a section holds no settings, but is a settings file all the same.
        {"key lines without a section", "MailBox=C:\\MAIL\\\r\nPassword=\r\n", true},
        {"an opening bracket without its closing one", "[SYSADMIN\r\n", true},
        {"code page 1252 above 127", "[Caf\xE9]\r\nName=\x80\xFF\r\n", true},
        {"NUL bytes", std::string(512, '\0'), false},
        {"one NUL byte", std::string(1, '\0'), false},
        {"one NUL byte in a value", std::string("[User]\r\nA=x\0y\r\n", 15), false},
        {"stray bytes", std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16), false},
        {"a header after stray control bytes", "junk\x01\x02\r\n[User]\r\nA=1\r\n", false},
        {"an escape sequence", "[User]\r\nA=\x1b[2J\r\n", false},
        {"a form feed", "[User]\x0c\r\n", false},
        {"DEL", "[User]\r\nA=\x7f\r\n", false},
    };
    const std::string path = Host("store.ini");
    const ProfileWriteRules settingsOnly{ProfileLinks::Refuse, ProfileReadOnly::Refuse, plat::ProfileContent::SettingsOnly};
    for (const Case& c : cases) {
        EXPECT_EQ(plat::ini::HoldsSettings(c.text), c.settings) << c.comment;
        Put(path, c.text);
        const ProfileWriteError got = Write(path, {{"A", "2"}}, settingsOnly);
        EXPECT_EQ(got, c.settings ? ProfileWriteError::None : ProfileWriteError::NotSettings)
            << c.comment << ": got " << plat::DescribeProfileWriteError(got);
        if (!c.settings) {
            EXPECT_EQ(Get(path), c.text) << c.comment << ": the file changed";
            EXPECT_EQ(Write(path, {{"A", "2"}}, kStrict), ProfileWriteError::None)
                << c.comment << ": written as Windows writes it unless refused";
        }
    }
}

TEST_F(ProfileKeys, ReadingWithLinksRefusedReadsRegularFiles)
{
    const std::string path = Host("plain.ini");
    Put(path, "[User]\r\nA=1\r\n");
    char value[8] = "";
    const std::string dos = Dos(path);
    EXPECT_EQ(plat::ReadPrivateProfileString("User", "A", "", value, sizeof value, dos.c_str(),
                                             ProfileLinks::Refuse),
              1);
    EXPECT_STREQ(value, "1");
}

// A read-only file is refused as on DOS unless the writer writes through it; then it keeps
// its read-only and hidden attributes, and so does the file that takes its place.
TEST_F(ProfileKeys, ReadOnlyFilesWrittenThrough)
{
    const std::string path = Host("VLMSECUR.INI");
    Put(path, "[User]\r\nA=1\r\n");
    const bool xattrs = setxattr(path.c_str(), "user.DOSATTRIB", "0x2", 3, 0) == 0;
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(Write(path, {{"A", "2"}}), ProfileWriteError::ReadOnly);
    EXPECT_EQ(Write(path, {{"A", "2"}}, {ProfileLinks::Refuse, ProfileReadOnly::WriteThrough}),
              ProfileWriteError::None);
    EXPECT_EQ(Get(path), "[User]\r\nA=2\r\n");
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0444u) << "expected the file to stay read-only";
    if (xattrs) {
        char value[16] = "";
        const ssize_t size = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
        EXPECT_EQ(std::string(value, size > 0 ? static_cast<size_t>(size) : 0), "0x2")
            << "expected the file to stay hidden";
    }
}

// An owner who is not root may not open a file without write bits for writing; writing it
// through still works, and leaves it read-only.
TEST_F(ProfileKeys, AnOwnerWhoIsNotRootWritesThrough)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to hand the file to another user";
    const uid_t nobody = 65534;
    const std::string directory = Host("owned");
    ASSERT_TRUE(std::filesystem::create_directory(directory));
    ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
    const std::string path = directory + "/VLMSECUR.INI";
    Put(path, "[User]\r\nA=1\r\n");
    ASSERT_EQ(chown(directory.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(2);
        const ProfileKeyChange change{"A", "2"};
        const ProfileWriteRules rules{ProfileLinks::Refuse, ProfileReadOnly::WriteThrough};
        _exit(static_cast<int>(WriteProfileEntries(path, "User", &change, 1, rules)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the owner's write failed: " << WEXITSTATUS(status);
    EXPECT_EQ(Get(path), "[User]\r\nA=2\r\n");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0444u);
    EXPECT_EQ(after.st_uid, nobody);
}

// A copy left by a writer killed between making and renaming it goes with the next write
// of the same file; other files of the directory, copies of other files among them, stay.
TEST_F(ProfileKeys, StaleCopiesGoWithTheNextWrite)
{
    const std::string path = Host("VLMSECUR.INI");
    Put(path, "[User]\r\nA=1\r\n");
    Put(Host(".VLMSECUR.INI.~new"), "[User]\r\nPassword=OLD\r\n");
    const char* const kept[] = {".OTHER.INI.~new", "VLMSECUR.INI.~new", ".VLMSECUR.INI.bak"};
    for (const char* name : kept)
        Put(Host(name), "keep");
    ASSERT_EQ(Write(path, {{"A", "2"}}), ProfileWriteError::None);
    EXPECT_FALSE(std::filesystem::exists(Host(".VLMSECUR.INI.~new"))) << "the stale copy was left";
    for (const char* name : kept)
        EXPECT_TRUE(std::filesystem::exists(Host(name))) << name << " was removed";
    EXPECT_EQ(Get(path), "[User]\r\nA=2\r\n");
}

// A name for the copy that cannot be had does not stop the write.
TEST_F(ProfileKeys, ACopysNameTakenByADirectoryDoesNotStopTheWrite)
{
    const std::string path = Host("VLMSECUR.INI");
    Put(path, "[User]\r\nA=1\r\n");
    ASSERT_TRUE(std::filesystem::create_directory(Host(".VLMSECUR.INI.~new")));
    ASSERT_EQ(Write(path, {{"A", "2"}}), ProfileWriteError::None);
    EXPECT_EQ(Get(path), "[User]\r\nA=2\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == ".VLMSECUR.INI.~new" || name.find(".~") == std::string::npos)
            << "a copy was left: " << name;
    }
}

// A reader in another process never sees part of a batch: every key of the section has
// the same value in every parse it makes, while a writer rewrites all of them many times.
TEST_F(ProfileKeys, ReadersSeeTheWholeBatchOrNone)
{
    constexpr int kBatches = 150;
    const std::string path = Host("batch.ini");
    Put(path, "[User]\r\nK1=0\r\nK2=0\r\nK3=0\r\nK4=0\r\n");
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        for (int round = 1; round <= kBatches; ++round) {
            const std::string value = std::to_string(round);
            const std::vector<ProfileKeyChange> changes = {
                {"K1", value.c_str()}, {"K2", value.c_str()}, {"K3", value.c_str()}, {"K4", value.c_str()}};
            if (Write(path, changes) != ProfileWriteError::None)
                _exit(1);
        }
        _exit(0);
    }
    int mixed = 0;
    int status = 0;
    for (int look = 0; look < 100000 && waitpid(writer, &status, WNOHANG) == 0; ++look) {
        plat::profile::FileIdentity identity;
        auto index = plat::profile::LoadProfile(path, identity);
        if (!index)
            continue;
        char first[16] = "";
        plat::profile::ReadIndexString(index.get(), "User", "K1", "", first, sizeof first);
        for (const char* key : {"K2", "K3", "K4"}) {
            char value[16] = "";
            plat::profile::ReadIndexString(index.get(), "User", key, "", value, sizeof value);
            mixed += std::string(value) != first ? 1 : 0;
        }
    }
    if (waitpid(writer, &status, 0) != writer)
        status = 0;   // reaped above
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
    EXPECT_EQ(mixed, 0) << "a reader saw part of a batch";
    EXPECT_EQ(Get(path), "[User]\r\nK1=150\r\nK2=150\r\nK3=150\r\nK4=150\r\n");
}

}
