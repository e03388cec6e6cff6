// VLMINST.LOG, the logging routines and the message boxes of the string table, with the
// boxes and beeps checked through a scripted dialog host.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_prefix.h"
#include "install/log/log.h"
#include "install/resources/resources.h"

namespace {

using testing_support::TempPrefix;

// Runs the log routines and StringMessageBox in a temporary Windows directory, with a scripted
// host that records boxes and beeps and supplies the answers. SetUp registers the module with the
// string table and hands it to the logger, after which a test writes entries and compares the
// returned code, the log's bytes and the host's records. Those records pile up within a test, so
// loops that judge each round by itself clear them first.
const char* const kLogPath = "WINDOWS/VLMINST.LOG";

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        instance_ = plat::RegisterModule("INSTALL", &inst::InstallResources(), nullptr);
        // A fatal failure in SetUp keeps the test body from running with an instance of 0.
        ASSERT_NE(instance_, 0) << "expected the installer's module registered";
        // LogWrite and LogprintfStr take no instance, so the module has to be handed over before
        // any test calls them.
        inst::LogSetInstance(instance_);
    }
    // The beeps so far, for messages.
    std::string Beeps() const
    {
        // Gives the beep numbers in decimal with a blank after each, so two MB_ICONHAND beeps read
        // "16 16 ".
        std::string text;
        for (UINT beep : host_.beeps)
            text += std::to_string(beep) + " ";
        return text;
    }

    TempPrefix prefix_;
    plat::ScriptedDialogHost host_;
    // Built from host_ and therefore declared after it. Members are destroyed in reverse order, so
    // the scope ends while its host still exists.
    plat::ScopedDialogHost scope_{host_};
    HINSTANCE instance_ = 0;
};

TEST_F(LogTest, FirstEntryCreatesTheLogAndLaterOnesAppend)
{
    // Without this the first write might append to a log already there, and creation would go
    // untested.
    ASSERT_FALSE(prefix_.Exists(kLogPath));
    EXPECT_EQ(inst::LogWrite(inst::kLogWarning, "first\r\n"), inst::kLogWritten);
    EXPECT_EQ(prefix_.Read(kLogPath), "first\r\n") << "expected the log created with the entry";
    EXPECT_EQ(inst::LogWrite(inst::kLogWarning, "second\r\n"), inst::kLogWritten);
    EXPECT_EQ(prefix_.Read(kLogPath), "first\r\nsecond\r\n") << "expected the entry appended";
    EXPECT_TRUE(host_.boxes.empty()) << "expected no box, got " << host_.boxes.size();
}

TEST_F(LogTest, ExistingTextIsNeverOverwritten)
{
    // The log exists before the first call, so a routine that created it afresh on first use would
    // lose this line.
    prefix_.Write(kLogPath, "left by an earlier run\r\n");
    EXPECT_EQ(inst::LogprintfStr(inst::kLogWarning, "%s %d\r\n", "now", 2), inst::kLogWritten);
    EXPECT_EQ(prefix_.Read(kLogPath), "left by an earlier run\r\nnow 2\r\n");
}

TEST_F(LogTest, OnlyTheWarningLevelBeeps)
{
    struct Case {
        WORD level;
        std::vector<UINT> beeps;
    };
    // The three levels besides kLogWarning expect an empty list, so a stray beep fails the case
    // just as a missing one does.
    const Case cases[] = {
        {inst::kLogWarning, {MB_ICONEXCLAMATION}},
        {0, {}},
        {239, {}},
        {241, {}},
    };
    for (const Case& c : cases) {
        host_.beeps.clear();
        inst::LogWrite(c.level, "entry\r\n");
        EXPECT_EQ(host_.beeps, c.beeps) << "level " << c.level << ": got beeps " << Beeps();
    }
}

// A log that is there but read-only cannot be opened for writing, and is not made anew.
TEST_F(LogTest, ReadOnlyLogGivesAStopBeepAndTheBoxEachTime)
{
    prefix_.Write(kLogPath, "kept\r\n");
    prefix_.SetMode(kLogPath, 0444);
    // The second attempt shows that a failed open is not remembered: the box and the beep come
    // again.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        WORD result = inst::Logprintf(inst::kLogWarning, instance_, inst::kStrCouldntCopy, "A:\\X",
                                      "C:\\X", 4);
        EXPECT_EQ(result, inst::kLogCantOpen) << "attempt " << attempt << ": expected 1, got " << result;
    }
    ASSERT_EQ(host_.boxes.size(), 2u) << "expected one box for each entry";
    for (const auto& box : host_.boxes) {
        EXPECT_EQ(box.text, "Can't Open Log File");
        EXPECT_EQ(box.caption, "Notice");
        EXPECT_EQ(box.type, MB_OK);
        EXPECT_EQ(box.owner, 0);
    }
    // The entries have the warning level, yet its beep does not come: when the log cannot be
    // opened, the stop beep is the only one.
    EXPECT_EQ(host_.beeps, (std::vector<UINT>{MB_ICONHAND, MB_ICONHAND}))
        << "expected stop beeps and no exclamation beep, got " << Beeps();
    EXPECT_EQ(prefix_.Read(kLogPath), "kept\r\n") << "expected the read-only log untouched";
    // The line is formatted before the log is opened, so a caller can still show it.
    EXPECT_STREQ(inst::LogLastText(nullptr, 0), "Couldn't Copy A:\\X to C:\\X; InstallCopy error 4.\r\n");
}

TEST_F(LogTest, LogThatIsADirectoryCannotBeOpened)
{
    // Puts a directory under the log's own name, so the path exists but cannot be opened as a file
    // to write.
    prefix_.MakeDir(kLogPath);
    EXPECT_EQ(inst::LogWrite(inst::kLogWarning, "entry\r\n"), inst::kLogCantOpen);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text, "Can't Open Log File");
}

TEST_F(LogTest, FailedCopyLineIsLoggedAndKeptAsTheLastText)
{
    WORD result = inst::Logprintf(inst::kLogWarning, instance_, inst::kStrCouldntCopy, "A:\\APP.EX_",
                                  "C:\\APP\\APP.EXE", 9);
    EXPECT_EQ(result, inst::kLogWritten);
    const std::string line = "Couldn't Copy A:\\APP.EX_ to C:\\APP\\APP.EXE; InstallCopy error 9.\r\n";
    EXPECT_EQ(prefix_.Read(kLogPath), line);
    // With a null buffer and size 0 the call hands back the kept text itself, uncut.
    EXPECT_EQ(inst::LogLastText(nullptr, 0), std::string(line));

    // Larger than the longest line the formatter gives, 1023 characters and the terminator, so
    // nothing is cut here.
    char buffer[1100];
    // Compares addresses, not text: the result must be the very buffer passed in. The next line
    // checks the contents.
    EXPECT_EQ(inst::LogLastText(buffer, sizeof buffer), buffer) << "expected the caller's buffer back";
    EXPECT_EQ(std::string(buffer), line);
}

TEST_F(LogTest, LastTextIsCutToTheCallersBuffer)
{
    inst::LogprintfStr(0, "0123456789");
    struct Case {
        int size;
        const char* expected;
    };
    // The size counts the terminating zero: 10 leaves room for nine characters, 11 for all ten,
    // and 1 for the terminator alone.
    const Case cases[] = {{1, ""}, {2, "0"}, {10, "012345678"}, {11, "0123456789"}, {50, "0123456789"}};
    for (const Case& c : cases) {
        char buffer[64];
        // The filler makes a write past the size visible at buffer[c.size]. Sizes in the table
        // must stay below 64 for that index to be valid.
        std::fill(std::begin(buffer), std::end(buffer), '#');
        inst::LogLastText(buffer, c.size);
        EXPECT_STREQ(buffer, c.expected) << "size " << c.size;
        EXPECT_EQ(buffer[c.size], '#') << "size " << c.size << ": expected nothing written past the size";
    }
}

TEST_F(LogTest, MissingFormatLogsTheCantLoadLineWithItsNumber)
{
    // No string has the number 999. The entry still counts as written, with the number in place of
    // the text and the argument "ignored" dropped.
    EXPECT_EQ(inst::Logprintf(inst::kLogWarning, instance_, 999, "ignored"), inst::kLogWritten);
    EXPECT_EQ(prefix_.Read(kLogPath), "Logprintf: Can't load format string 999\r\n");
}

// With no string table at all, the same text is built into the program.
TEST_F(LogTest, MissingTableStillLogsTheCantLoadLine)
{
    // A module registered without resources, passed in place of instance_, so the format cannot be
    // found under its number, 7 in the expected line.
    HINSTANCE bare = plat::RegisterModule("NOSTRINGS", nullptr, nullptr);
    EXPECT_EQ(inst::Logprintf(inst::kLogWarning, bare, inst::kStrCouldntCopy, "a", "b", 1),
              inst::kLogWritten);
    EXPECT_EQ(prefix_.Read(kLogPath), "Logprintf: Can't load format string 7\r\n");
}

TEST_F(LogTest, LongLinesAreCutAtTheFormattersLimit)
{
    // The cut takes whatever is at the end, so a line ending there would be lost as well.
    std::string longText(3000, 'x');
    inst::LogprintfStr(inst::kLogWarning, "%s", longText.c_str());
    EXPECT_EQ(prefix_.Read(kLogPath), std::string(1023, 'x'))
        << "expected 1023 characters, the formatter's limit";
}

struct BoxCase {
    const char* name;
    UINT text;
    UINT caption;
    UINT type;
    int answer;              // what the person answers
    int expected;            // StringMessageBox's result
    const char* shownText;   // nullptr: no box
    const char* shownCaption;
};

// Every row is called with the arguments "S", "D" and 3, but only the formatted text has places
// for them. The rows with a missing string script an answer of their own and still expect 0, which
// shows that the person was never asked.
const BoxCase kBoxCases[] = {
    {"question answered Yes", inst::kStrCreatePathQuestion, inst::kStrNotice, MB_YESNO, IDYES, IDYES,
     "The path doesn't exist, should I create it?", "Notice"},
    {"question answered No", inst::kStrCreatePathQuestion, inst::kStrNotice, MB_YESNO, IDNO, IDNO,
     "The path doesn't exist, should I create it?", "Notice"},
    {"formatted text", inst::kStrCouldntCopy, inst::kStrNetworkError, MB_ICONEXCLAMATION, IDOK, IDOK,
     "Couldn't Copy S to D; InstallCopy error 3.\r\n", "Network Installation Error"},
    // A missing string shows nothing and answers 0, which a Yes/No caller reads as No.
    {"text missing", 998, inst::kStrNotice, MB_YESNO, IDYES, 0, nullptr, nullptr},
    {"caption missing", inst::kStrCreateDirFailed, 998, MB_OK, IDOK, 0, nullptr, nullptr},
};

TEST_F(LogTest, StringMessageBoxShowsTheTableTextsAndGivesTheAnswer)
{
    for (const BoxCase& c : kBoxCases) {
        host_.boxes.clear();
        int answer = c.answer;
        // Captures the answer by value and replaces the handler of the previous row, so each box
        // gets its own row's answer.
        host_.onMessageBox = [answer](const plat::ScriptedDialogHost::Box&) { return answer; };
        int result = inst::StringMessageBox(0, instance_, c.text, c.caption, c.type, "S", "D", 3);
        EXPECT_EQ(result, c.expected) << c.name << ": expected " << c.expected << ", got " << result;
        if (c.shownText == nullptr) {
            EXPECT_TRUE(host_.boxes.empty()) << c.name << ": expected no box";
            // With no box recorded, the checks on boxes[0] below would read past the end of an
            // empty list.
            continue;
        }
        ASSERT_EQ(host_.boxes.size(), 1u) << c.name;
        EXPECT_EQ(host_.boxes[0].text, c.shownText) << c.name;
        EXPECT_EQ(host_.boxes[0].caption, c.shownCaption) << c.name;
        EXPECT_EQ(host_.boxes[0].type, c.type) << c.name;
    }
}

}
