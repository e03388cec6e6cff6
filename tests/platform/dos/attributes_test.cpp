// DOS attributes: read-only in the write bits, hidden and system in user.DOSATTRIB.
#include <cstring>
#include <vector>

#include "dos_fixture.h"
#include "platform/dos/internal.h"

namespace {

// Compares what the DOS attribute calls report with what they leave on the host. The fixture makes
// a fresh FILE.TXT for each of its tests; they change it, or another entry, through DOS paths or
// host calls, then look at the DOS answer, the mode bits or the raw extended attribute, so that
// two errors which cancel out between set and get still show. Where user extended attributes are
// not supported, the tests or cases that need them are skipped. The DosAttribFormTest cases use no
// files: Text and Binary build stored values in memory for the parser.
class AttributesTest : public DosFixture {
protected:
    void SetUp() override
    {
        // The base class must run first, since DriveC builds on the prefix that it sets.
        DosFixture::SetUp();
        host_ = DriveC() + "/FILE.TXT";
        WriteHostFile(host_, "content");
        // Sets the mode regardless of the umask, so the tests start from a known owner write bit.
        chmod(host_.c_str(), 0644);
    }

    std::string Xattr() const
    {
        char value[64];
        ssize_t size = getxattr(host_.c_str(), "user.DOSATTRIB", value, sizeof value);
        return size < 0 ? std::string("<none>") : std::string(value, static_cast<size_t>(size));
    }

    std::string host_;   // C:\FILE.TXT
};

// The three expectations can differ for one input: setting 0x03 reads back as 0x23 because archive
// is added, stores only hidden as "0x2", and puts read-only into the mode by taking the write bits
// away.
struct AttributeCase {
    unsigned set;        // attributes given to _dos_setfileattr
    unsigned read;       // what _dos_getfileattr reports afterwards
    const char* xattr;   // the value of user.DOSATTRIB
    bool writable;       // whether the owner write bit is there
};

TEST_F(AttributesTest, SetAndGetRoundTrip)
{
    if (!HasUserXattrs())
        GTEST_SKIP() << "no user extended attributes in " << root_;
    // The rows are applied in turn to one file, so each starts from the state the previous one
    // left. The last row depends on this: it shows that a stored value is removed.
    const AttributeCase cases[] = {
        {0x00, 0x20, "<none>", true},
        {0x01, 0x21, "<none>", false},
        {0x02, 0x22, "0x2", true},
        {0x03, 0x23, "0x2", false},   // the store's read-only and hidden
        {0x04, 0x24, "0x4", true},
        {0x06, 0x26, "0x6", true},
        {0x27, 0x27, "0x6", false},     // archive is reported, never stored
        {0x00, 0x20, "<none>", true},   // cleared again: the attribute goes away
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const AttributeCase& c = cases[i];
        ASSERT_EQ(_dos_setfileattr("C:\\FILE.TXT", c.set), 0u) << "case " << i;
        // The starting value 0xFFFF matches no row, so a call that reports success without writing
        // its result is noticed. The lower-case path also checks that names match regardless of
        // case.
        unsigned read = 0xFFFF;
        ASSERT_EQ(_dos_getfileattr("C:\\file.txt", &read), 0u) << "case " << i;
        EXPECT_EQ(read, c.read) << "case " << i << ": expected 0x" << std::hex << c.read << ", got 0x" << read;
        EXPECT_EQ(Xattr(), c.xattr) << "case " << i;
        struct stat info;
        ASSERT_EQ(stat(host_.c_str(), &info), 0);
        EXPECT_EQ((info.st_mode & S_IWUSR) != 0, c.writable) << "case " << i;
        // The check above looks at the owner's bit alone; read-only must also clear the write bits
        // of group and others.
        if (!c.writable) {
            EXPECT_EQ(info.st_mode & 0222, 0u) << "case " << i << ": a write bit is left";
        }
    }
}

TEST_F(AttributesTest, ReadOnlyClearedGivesOnlyTheOwnerWriteBack)
{
    chmod(host_.c_str(), 0444);
    // Clearing read-only turns 0444 into 0644: 0200 is added for the owner, and the file does not
    // become writable for group or others.
    ASSERT_EQ(_dos_setfileattr("C:\\FILE.TXT", 0), 0u);
    struct stat info;
    ASSERT_EQ(stat(host_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(AttributesTest, DirectoriesKeepTheirWriteBits)
{
    ASSERT_EQ(_mkdir("C:\\DIR"), 0);
    ASSERT_EQ(_dos_setfileattr("C:\\DIR", _A_RDONLY | _A_SUBDIR), 0u);
    unsigned read = 0;
    ASSERT_EQ(_dos_getfileattr("C:\\DIR", &read), 0u);
    // The call succeeds although read-only is dropped. The exact comparison also shows that a
    // directory does not report archive, as a plain file does.
    EXPECT_EQ(read, _A_SUBDIR) << "read-only is not kept on a directory, got 0x" << std::hex << read;
}

// A link is an entry of its own, as a search lists it: attributes set through it never
// reach its target, so that a tree removal that clears every entry it meets cannot
// change a file outside the tree that a link points to.
TEST_F(AttributesTest, LinksNeverPassAttributesToTheirTarget)
{
    // The target lies beside the prefix, not on the C: drive, so the link is what connects the
    // two.
    const std::string target = root_ + "/outside.txt";
    const std::string link = DriveC() + "/LINK.TXT";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const bool xattrs = HasUserXattrs();
    const struct {
        mode_t targetMode;   // the target's mode before the call
        bool targetHidden;   // whether the target carries hidden (when xattrs work)
        unsigned set;        // attributes given through the link
        unsigned result;     // what _dos_setfileattr answers
        const char* why;
    } cases[] = {
        {0444, false, _A_NORMAL, 0, "normal: what a link is; a read-only target stays so"},
        {0644, false, _A_RDONLY, 5, "a link cannot be made read-only, nor its target"},
        {0644, true, _A_NORMAL, 0, "a hidden target keeps hidden"},
        {0644, false, _A_HIDDEN | _A_SYSTEM, 5, "nor hidden and system"},
        {0444, false, _A_ARCH, 0, "archive is never stored"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // Only the case with a hidden target needs extended attributes; the others still run
        // without them.
        if (c.targetHidden && !xattrs)
            continue;
        // Content, mode and attribute are set afresh for each case, so no result depends on the
        // case before. A missing attribute makes removexattr fail, which is harmless here.
        WriteHostFile(target, "outside");
        ASSERT_EQ(chmod(target.c_str(), c.targetMode), 0);
        removexattr(target.c_str(), "user.DOSATTRIB");
        if (c.targetHidden) {
            // The size 3 covers "0x2" without its terminator, the same form that the round-trip
            // test expects to find stored.
            ASSERT_EQ(setxattr(target.c_str(), "user.DOSATTRIB", "0x2", 3, 0), 0);
        }
        unsigned got = _dos_setfileattr("C:\\LINK.TXT", c.set);
        EXPECT_EQ(got, c.result) << "case " << i << " (" << c.why << "): expected " << c.result << ", got " << got;
        struct stat info;
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.targetMode)
            << "case " << i << " (" << c.why << "): expected the target's mode 0" << std::oct << c.targetMode
            << ", got 0" << (info.st_mode & 0777);
        char value[16];
        // Presence is enough to tell: the value was removed above and is set again only for a
        // hidden target.
        bool hidden = getxattr(target.c_str(), "user.DOSATTRIB", value, sizeof value) > 0;
        EXPECT_EQ(hidden, c.targetHidden) << "case " << i << " (" << c.why << "): the target's hidden bit changed";
        // Gives the owner's write bit back, because without root rights the next round could not
        // rewrite a target left at 0444.
        chmod(target.c_str(), 0644);
    }
}

TEST_F(AttributesTest, MissingPathsReportTheDosErrors)
{
    // DOS error 2 means that the last name is missing and 3 that a directory before it is. The
    // value 0x1234 must survive both failed reads.
    unsigned read = 0x1234;
    EXPECT_EQ(_dos_getfileattr("C:\\NONE.TXT", &read), 2u);
    EXPECT_EQ(_dos_getfileattr("C:\\NODIR\\NONE.TXT", &read), 3u);
    EXPECT_EQ(_dos_setfileattr("C:\\NONE.TXT", 0), 2u);
    EXPECT_EQ(read, 0x1234u) << "a failed call wrote the result";
}

TEST_F(AttributesTest, SambaBinaryFormIsRead)
{
    if (!HasUserXattrs())
        GTEST_SKIP() << "no user extended attributes in " << root_;
    // Version 4 with an empty text: hidden and system in the binary attributes.
    const unsigned char blob[] = {0, 4, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0x26, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The blob is passed with its full size because its first byte is zero, the end of the empty
    // text. After it come the version as 4,0 and again as 4,0,0,0, the word 1 that marks the
    // attributes as valid, and then 0x26.
    ASSERT_EQ(setxattr(host_.c_str(), "user.DOSATTRIB", blob, sizeof blob, 0), 0);
    unsigned read = 0;
    ASSERT_EQ(_dos_getfileattr("C:\\FILE.TXT", &read), 0u);
    EXPECT_EQ(read, 0x26u) << "got 0x" << std::hex << read;
}

// A binary value: the text, its terminator, the version twice, then the words given.
std::vector<unsigned char> Binary(const char* text, unsigned version, std::vector<DWORD> words)
{
    // The extra byte copies the terminator, which separates the text from the binary part.
    std::vector<unsigned char> value(text, text + std::strlen(text) + 1);
    value.push_back(static_cast<unsigned char>(version));
    value.push_back(static_cast<unsigned char>(version >> 8));
    // Numbers are written low byte first, and the version goes in front of the words to form its
    // 32-bit copy. Binary("", 1, {0x04}) gives eleven bytes: 0, then 1,0, then 1,0,0,0, then
    // 4,0,0,0.
    words.insert(words.begin(), version);
    for (DWORD word : words)
        for (int shift = 0; shift < 32; shift += 8)
            value.push_back(static_cast<unsigned char>(word >> shift));
    return value;
}

// Leaves the terminator out, unlike Binary, so the value ends with its last character.
std::vector<unsigned char> Text(const char* text)
{
    return std::vector<unsigned char>(text, text + std::strlen(text));
}

TEST(DosAttribFormTest, TextAndBinaryFormsParse)
{
    // Malformed text must give 0, not the digits read so far. In the fallback rows the text says
    // 0x02 and any attribute word says 0x04, so the result shows which of the two was used. The
    // version 3 row does the reverse, with 0x20 in the text and 0x22 in the words.
    const struct {
        std::vector<unsigned char> value;
        unsigned expected;
        const char* why;
    } cases[] = {
        {Text("0x2"), 0x2, "Wine's and Samba 3's text"},
        {Text("0X26"), 0x26, "upper-case X"},
        {Text("0x"), 0, "no digits"},
        {Text("22"), 0, "no 0x"},
        {Text("0x2g"), 0, "not hexadecimal"},
        {Text("0x123456789"), 0, "longer than 32 bits"},
        {{}, 0, "empty"},
        {Binary("0x20", 3, {1, 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0x22, "version 3"},
        {Binary("", 4, {1, 0x06, 0, 0, 0, 0}), 0x06, "version 4, empty text"},
        {Binary("", 5, {1, 0x02, 0, 0}), 0x02, "version 5"},
        {Binary("", 1, {0x04}), 0x04, "version 1: attributes first"},
        {Binary("0x2", 3, {0, 0x04}), 0x02, "attributes not valid: the text"},
        {Binary("0x2", 9, {1, 0x04}), 0x02, "unknown version: the text"},
        {Binary("0x2", 3, {}), 0x02, "cut short: the text"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // For the empty row data() may be null, so the parser has to go by the size before it
        // reads anything.
        unsigned got = plat::detail::ParseDosAttrib(cases[i].value.data(), cases[i].value.size());
        EXPECT_EQ(got, cases[i].expected) << "case " << i << " (" << cases[i].why << "): expected 0x"
                                          << std::hex << cases[i].expected << ", got 0x" << got;
    }
}

TEST(DosAttribFormTest, VersionsMustAgree)
{
    std::vector<unsigned char> value = Binary("0x2", 4, {1, 0x04, 0, 0, 0, 0});
    // "0x2" and its terminator fill bytes 0 to 3 and the 16-bit version bytes 4 and 5, so byte 6
    // is the low byte of the 32-bit copy. With 4 against 3 the binary part is rejected and the
    // text's 0x02 counts instead of 0x04.
    value[6] = 3;   // the 32-bit copy of the version says 3
    EXPECT_EQ(plat::detail::ParseDosAttrib(value.data(), value.size()), 0x02u);
}

}
