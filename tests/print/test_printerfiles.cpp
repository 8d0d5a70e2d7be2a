// Printer files and the printer selection: the file written and read back
// byte for byte, its control strings parsed, damaged files refused whole,
// files only read when they are loaded, and the menus, name forms and
// lists of the selection on the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "print/print.h"
#include "print/messages.h"
#include "print/printchannel.h"
#include "print/printerfile.h"
#include "platform/files.h"
#include "printout.h"
#include "programkind.h"
#include "shell/messages.h"
#include "shell/settings.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::keyEvent;
using testing_support::screenRow;

// 'd' with scan code 32 and the Alt flag set. The lists, menus and name forms answer this key with
// its command number, 1348, which is how the tests tell a hotkey from the plain results such as 0
// and 1.
const plat::InputEvent kAltD = keyEvent('d', 32, true);

// The fixture of the printer files: a session with its printer file path,
// the version word and the program kind of a standard program.
class PrinterFiles : public testing_support::PrintFixture {
protected:
    // The session only points at the fixture's path array, so a test names its printer file by
    // copying a path into it. The version word ends up as text in each file written: 0x04A0
    // becomes "04A0" in the first four bytes.
    void SetUp() override {
        PrintFixture::SetUp();
        session().printerFile = printerFile_;
        session().versionWord = 0x04A0;
    }
    void TearDown() override {
        // The array behind the pointer dies with the fixture, so the session must let go of it
        // first.
        session().printerFile = nullptr;
        PrintFixture::TearDown();
    }
    // A settings record as the editor holds it.
    static PrinterSettings sampleSettings() {
        // Control lines work in pairs, two lines to one control string: 0 and 1 make the start of
        // printing, 4 the start of a new page, 13 is the second line of the end of the footer.
        // Filling both 0 and 1 but only the second line of the footer pair covers joined lines as
        // well as an empty first line. Table entry 65 turns 'A' into 'a', a change from the
        // defaults that is easy to find again.
        PrinterSettings s;
        setPrinterDefaults(s);
        std::strcpy(s.name, "SAMPLE");
        std::strcpy(s.descriptions[0], "Sample printer");
        std::strcpy(s.descriptions[1], "second line");
        std::strcpy(s.width, "120");
        std::strcpy(s.length, "66");
        std::strcpy(s.controlLines[0], "27,64");
        std::strcpy(s.controlLines[1], "15");
        std::strcpy(s.controlLines[4], "12");
        std::strcpy(s.controlLines[13], "27 40");
        s.table[65] = 97;
        return s;
    }
    // Writes the printer file of the settings into the program directory.
    void writeFile(const std::string& name, const PrinterSettings& s) {
        // Goes around writePrinterFile, so no question is asked and no keys are needed. The string
        // is built from the byte range because the file contains zero bytes.
        const std::vector<uint8_t> bytes = printerFileBytes(session(), s);
        dir.write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::string file(const std::string& name) const { return testing_support::readFile(dir.file(name)); }
    // Tests load a copy in the test directory, so the data directory of the source tree is only
    // read.
    void copyShipped(const std::string& name, const std::string& as) {
        std::filesystem::copy_file(std::string(ZLKVG_SOURCE_DIR) + "/data/" + name, dir.file(as),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // A member, so it is constructed with the fixture, before SetUp runs.
    testing_support::ProgramKind kind_{testing_support::kSt};

private:
    // All zero at first, which is an empty path: loadSessionPrinterFile then has nothing to load
    // and returns 1.
    char printerFile_[kPathSize] = {};
};

// ---------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------

TEST_F(PrinterFiles, WrittenFileEqualsTheGoldenFileAndReadsBack) {
    const PrinterSettings written = sampleSettings();
    // The flag says that the settings were modified. SAMPLE.DRU does not exist yet, so there is no
    // overwrite question and no keys are fed. The result 1 means the editor may be left, 0 that
    // editing goes on.
    EXPECT_EQ(writePrinterFile(session(), true, written), 1);
    EXPECT_EQ(lastMessageNumber(), 0);
    const std::string bytes = file("SAMPLE.DRU");
    // The layout adds up to this size: 14 control lines of 56 bytes from offset 202 end at 202 +
    // 784 = 986, and the 256 bytes of the table end at 1242. It is an assertion because the
    // offsets below are only valid in a file of full length.
    ASSERT_EQ(bytes.size(), 1242u);
    testing_support::expectPrintGolden("SAMPLE.DRU", bytes);
    // Fields at their offsets, zero-ended inside them.
    EXPECT_EQ(bytes.substr(0, 8), "04A0    ");
    // The length is given explicitly, since a string made from the literal alone would stop before
    // the zero byte that is to be compared. "Sample printer" has 14 characters, the zero is the
    // 15th.
    EXPECT_EQ(bytes.substr(32, 15), std::string("Sample printer\0", 15));
    EXPECT_EQ(bytes.substr(194, 4), std::string("120\0", 4));
    // The last of the 14 control lines, at 202 + 728 = 930.
    EXPECT_EQ(bytes.substr(202 + 13 * 56, 6), std::string("27 40\0", 6));
    EXPECT_EQ(static_cast<uint8_t>(bytes[986 + 65]), 97);
    // An entry that sampleSettings leaves alone, so 180 comes from the default table.
    EXPECT_EQ(static_cast<uint8_t>(bytes[986 + 164]), 180);

    PrinterSettings read;
    // Only the name is filled in; the fields compared below have to come from the file.
    std::strcpy(read.name, "sample");  // found without regard to case
    readPrinterFile(read);
    EXPECT_STREQ(read.descriptions[1], "second line");
    EXPECT_STREQ(read.width, "120");
    EXPECT_STREQ(read.length, "66");
    EXPECT_STREQ(read.controlLines[0], "27,64");
    EXPECT_STREQ(read.controlLines[13], "27 40");
    EXPECT_EQ(read.table, written.table);

    // Nothing modified: nothing written, the editor is left.
    std::filesystem::remove(dir.file("SAMPLE.DRU"));
    // The file was removed first, so a write would be noticed by its reappearing.
    EXPECT_EQ(writePrinterFile(session(), false, written), 1);
    EXPECT_FALSE(dir.exists("SAMPLE.DRU"));
}

TEST_F(PrinterFiles, ReadingWithoutAFileGivesTheDefaults) {
    // An empty name is a normal case and gives no message; a name without a file gives the
    // defaults and a message.
    for (const char* name : {"", "MISSING"}) {
        SCOPED_TRACE(name);
        clearMessageLines();
        // Starts from values unlike the defaults, so the checks show that old contents are
        // overwritten: width "120" must become "132", and the first description must become empty.
        PrinterSettings s = sampleSettings();
        std::strcpy(s.name, name);
        readPrinterFile(s);
        EXPECT_STREQ(s.width, "132");
        EXPECT_STREQ(s.length, "70");
        EXPECT_STREQ(s.descriptions[0], "");
        EXPECT_STREQ(s.controlLines[0], "");
        EXPECT_EQ(s.table, defaultTranslationTable());
        EXPECT_EQ(lastMessageNumber(), name[0] ? msg::kPrinterFileNotOpened : 0);
    }
    // A file too short to hold the table: the defaults and message 342.
    dir.write("SHORT.DRU", std::string(1000, '\0'));
    clearMessageLines();
    PrinterSettings s = sampleSettings();
    std::strcpy(s.name, "SHORT");
    // 1000 bytes reach only 14 bytes into the table, which starts at 986. The width field is
    // present but all zero, and "132" shows that the defaults are used instead of the part that
    // could be read.
    readPrinterFile(s);
    EXPECT_STREQ(s.width, "132");
    EXPECT_EQ(lastMessageNumber(), msg::kPrinterFileDamaged);
}

TEST_F(PrinterFiles, FailedSaveKeepsTheOldFileAndGoesBackToEditing) {
    writeFile("SAMPLE.DRU", sampleSettings());
    const std::string old = file("SAMPLE.DRU");
    PrinterSettings changed = sampleSettings();
    // One field differs, so a file that was replaced, even partly, would no longer equal the old
    // bytes.
    std::strcpy(changed.width, "80");
    // Each round lets one step of the replacement fail. Whichever it is, the file under the final
    // name must still hold the old contents and the user must get back to the editor with the
    // changes.
    for (auto step : {plat::ReplaceStep::Write, plat::ReplaceStep::Flush, plat::ReplaceStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        clearMessageLines();
        plat::failReplaceFileAt(step);
        feedKeys({kYes, kEnter});  // overwrite the existing file
        EXPECT_EQ(writePrinterFile(session(), true, changed), 0);
        // The failure is switched off before anything else is done, so that it cannot reach a
        // later replacement.
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        EXPECT_EQ(lastMessageNumber(), msg::kPrinterFileNotWritten);
        EXPECT_EQ(file("SAMPLE.DRU"), old);
    }
    // A write-protected file is not replaced: 338, back to editing.
    ASSERT_EQ(::chmod(dir.file("SAMPLE.DRU").c_str(), 0444), 0);
    clearMessageLines();
    feedKeys({kYes, kEnter});
    // The overwrite question is answered with Yes here too. The message differs from the one in
    // the loop: a protected file is reported as not opened, a failed replacement as not written.
    // On POSIX, renaming over a file depends on the rights of the directory, so the 0444 of the
    // file would not by itself stop a replacement.
    EXPECT_EQ(writePrinterFile(session(), true, changed), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kPrinterFileNotOpened);
    EXPECT_EQ(file("SAMPLE.DRU"), old);
}

TEST_F(PrinterFiles, QuestionsBeforeASave) {
    writeFile("SAMPLE.DRU", sampleSettings());
    const std::string old = file("SAMPLE.DRU");
    PrinterSettings changed = sampleSettings();
    std::strcpy(changed.width, "80");
    // Result 0 goes back to the editor, 1 leaves it. Enter alone on the question about the name
    // gives 0, so going back is the preselected answer, and leaving without a save takes an
    // explicit No.
    const struct {
        const char* name;
        std::vector<plat::InputEvent> keys;
        int16_t result;
        bool written;
    } cases[] = {
        // No to "overwrite?", Yes to "go back for a name": back, nothing written.
        {"SAMPLE", {kNo, kEnter, kYes, kEnter}, 0, false},
        // No to both: the editor is left without saving.
        {"SAMPLE", {kNo, kEnter, kNo, kEnter}, 1, false},
        // Without a name: the question about the name alone.
        {"", {kEnter}, 0, false},
        {"", {kNo, kEnter}, 1, false},
        {"SAMPLE", {kYes, kEnter}, 1, true},
    };
    // The order counts: each round compares with the bytes read at the start, so the one case that
    // writes must stay last.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys.size()) + c.name);
        std::strcpy(changed.name, c.name);
        feedKeys(c.keys);
        EXPECT_EQ(writePrinterFile(session(), true, changed), c.result);
        // Shows how many questions were asked: four keys answer two questions, one or two keys a
        // single one. A question left out would leave keys over.
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(file("SAMPLE.DRU") != old, c.written);
        clearMessageLines();
    }
}

TEST_F(PrinterFiles, ControlLinesFollowTheTable) {
    // Numbers are decimal, and any character that is not a digit ends them, so "1B" gives 1 and
    // "x12y" gives 12. A value keeps its low byte: 300 - 256 = 44. The end of the first line also
    // ends a number: "27" and "64,1" give 27, 64, 1 and not 2764. In the last case the '1' is the
    // 55th character, so "2345" is not seen.
    const struct {
        const char* first;
        const char* second;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"27, 69,  27 40", "", {27, 69, 27, 40}},
        {"1B", "", {1}},
        {"", "", {}},
        {"300", "", {44}},
        {"27", "64,1", {27, 64, 1}},
        {"x12y", "  7", {12, 7}},
        // Only the first 55 characters of a line count.
        {"                                                      12345", "", {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "|" + c.second);
        char first[kControlLineSize] = {};
        char second[kControlLineSize] = {};
        // strncpy writes no ending zero when the text fills the limit; the arrays are cleared
        // beforehand so that the bytes after the copied part are zero.
        std::strncpy(first, c.first, kControlLineScan);
        std::strncpy(second, c.second, kControlLineScan);
        EXPECT_EQ(parseControlLines(first, second), c.bytes);
    }
}

// ---------------------------------------------------------------------------
// Loading into the session
// ---------------------------------------------------------------------------

TEST_F(PrinterFiles, LoadingTakesPageSizeStringsAndTable) {
    writeFile("SAMPLE.DRU", sampleSettings());
    // Write-protected on purpose: loading must manage with read access and must not alter the
    // mode, which is checked further down.
    ASSERT_EQ(::chmod(dir.file("SAMPLE.DRU").c_str(), 0444), 0);
    std::strcpy(session().printerFile, dir.file("SAMPLE.DRU").c_str());
    EXPECT_EQ(loadSessionPrinterFile(session()), 1);
    EXPECT_EQ(session().pageWidth, 120);
    EXPECT_EQ(session().pageLength, 66);
    // A control string is held with its length in front: 3, then 27 and 64 from the first line and
    // 15 from the second. The byte count is part of what is compared.
    EXPECT_EQ(std::string(session().printTexts[kStartOfPrinting], 4), std::string("\x03\x1B\x40\x0F", 4));
    // Neither line of this pair is filled in, so the string is only a length byte of 0.
    EXPECT_EQ(session().printTexts[kEndOfPrinting][0], 0);
    EXPECT_EQ(std::string(session().printTexts[kStartOfNewPage], 2), std::string("\x01\x0C", 2));
    EXPECT_EQ(std::string(session().printTexts[kEndOfFooter], 3), std::string("\x02\x1B\x28", 3));
    // The table goes into a global and not into the session, so it has to be checked separately.
    EXPECT_EQ(printTranslationTable[65], 97);
    // Read, not changed: the permission bits are as they were.
    struct stat st{};
    ASSERT_EQ(::stat(dir.file("SAMPLE.DRU").c_str(), &st), 0);
    // The mask drops the file type, which st_mode holds along with the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(lastMessageNumber(), 0);
    // No file named: nothing to do.
    session().printerFile[0] = '\0';
    EXPECT_EQ(loadSessionPrinterFile(session()), 1);
}

TEST_F(PrinterFiles, DamagedFileChangesNothing) {
    PrinterSettings good = sampleSettings();
    const std::vector<uint8_t> bytes = printerFileBytes(session(), good);
    const std::string whole(bytes.begin(), bytes.end());
    // Replaces the four bytes of the width at offset 194 and pads with zeros, "59" becoming '5',
    // '9', 0, 0. The file keeps its 1242 bytes, so only the value can be the reason for the
    // refusal.
    auto withWidth = [&](const char* width) {
        std::string b = whole;
        b.replace(194, 4, std::string(width) + std::string(4 - std::strlen(width), '\0'));
        return b;
    };
    // The truncated file ends 114 bytes into the table, after a width, length and control lines
    // that are all in order; it must be refused before any of them is taken. 59 and 133 lie
    // outside the accepted widths, while 120 and 132 load in other tests.
    const struct {
        const char* what;
        std::string bytes;
        uint16_t message;
    } cases[] = {
        {"truncated", whole.substr(0, 1100), msg::kPrinterFileDamaged},
        {"width 0", withWidth("0"), msg::kPrinterFileDamaged},
        {"no digits", withWidth("ab"), msg::kPrinterFileDamaged},
        {"width 59", withWidth("59"), msg::kPrinterFileDamaged},
        {"width 133", withWidth("133"), msg::kPrinterFileDamaged},
        {"missing", "", msg::kPrinterFileNotOpened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearMessageLines();
        if (c.message != msg::kPrinterFileNotOpened) dir.write("BAD.DRU", c.bytes);
        else std::filesystem::remove(dir.file("BAD.DRU"));
        // These values differ from those in the file: length 70 against 66, start string 7 against
        // 27, 64, 15. Anything taken over before the refusal would therefore show.
        session().pageWidth = 132;
        session().pageLength = 70;
        setControlString(kStartOfPrinting, "\x07");
        // A copy, not a reference, so it can be compared with the global after the load.
        const auto table = printTranslationTable;
        std::strcpy(session().printerFile, dir.file("BAD.DRU").c_str());
        EXPECT_EQ(loadSessionPrinterFile(session()), 0);
        EXPECT_EQ(lastMessageNumber(), c.message);
        // A failed load also empties the path, so the session no longer names the refused file.
        // loadPrinterFile, which lets the user choose a file, puts the former path back.
        EXPECT_STREQ(session().printerFile, "");
        EXPECT_EQ(session().pageWidth, 132);
        EXPECT_EQ(session().pageLength, 70);
        EXPECT_EQ(std::string(session().printTexts[kStartOfPrinting], 2), "\x01\x07");
        EXPECT_EQ(printTranslationTable, table);
    }
}

TEST_F(PrinterFiles, ShippedPrinterFilesAreWhatTheirSettingsMake) {
    // As a program without a program kind writes them.
    testing_support::ProgramKind none(0);
    // Only what differs from setPrinterDefaults is listed: the descriptions, and control lines as
    // pairs of index and text. Width 132 and length 70 are defaults.
    const struct {
        const char* name;
        const char* descriptions[2];
        std::vector<std::pair<int, const char*>> lines;
    } cases[] = {
        {"STANDARD.DRU",
         {"Standard printer: 132 characters, 70 lines a page",
          "Plain text; a new page starts with a form feed"},
         {{4, "12"}}},
        {"PORT.DRU",
         {"Printer on a port, condensed print for 132 characters",
          "Start: reset and condensed print; end: normal print"},
         {{0, "27,64,15"}, {2, "18"}, {4, "12"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterSettings s;
        setPrinterDefaults(s);
        for (int i = 0; i < 2; ++i) std::strcpy(s.descriptions[i], c.descriptions[i]);
        for (const auto& [line, text] : c.lines) std::strcpy(s.controlLines[line], text);
        const std::vector<uint8_t> bytes = printerFileBytes(session(), s);
        // Compares the whole file, so a change to the layout, the default table or the default
        // sizes also requires new shipped files.
        EXPECT_EQ(testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/" + c.name),
                  std::string(bytes.begin(), bytes.end()));
    }
}

TEST_F(PrinterFiles, ShippedPrinterFilesLoad) {
    // The expected strings include their length byte; one without contents is a single zero byte,
    // which needs the explicit length 1. PORT.DRU has "27,64,15" on one line and gives the same
    // start string as the sample settings, which spread it over two.
    const struct {
        const char* name;
        std::string start, end, newPage;
    } cases[] = {
        {"STANDARD.DRU", std::string("\0", 1), std::string("\0", 1), "\x01\x0C"},
        {"PORT.DRU", "\x03\x1B\x40\x0F", "\x01\x12", "\x01\x0C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        copyShipped(c.name, c.name);
        std::strcpy(session().printerFile, dir.file(c.name).c_str());
        ASSERT_EQ(loadSessionPrinterFile(session()), 1);
        EXPECT_EQ(session().pageWidth, 132);
        EXPECT_EQ(session().pageLength, 70);
        // Comparing only as many bytes as expected is enough, because the first of them is the
        // length of the string.
        EXPECT_EQ(std::string(session().printTexts[kStartOfPrinting], c.start.size()), c.start);
        EXPECT_EQ(std::string(session().printTexts[kEndOfPrinting], c.end.size()), c.end);
        EXPECT_EQ(std::string(session().printTexts[kStartOfNewPage], c.newPage.size()), c.newPage);
        EXPECT_EQ(printTranslationTable, defaultTranslationTable());
    }
}

// ---------------------------------------------------------------------------
// "Load printer file" and the list of printer files
// ---------------------------------------------------------------------------

TEST_F(PrinterFiles, OneFileLoadsWithoutAList) {
    writeFile("SAMPLE.DRU", sampleSettings());
    // The path of an earlier file, which need not exist; a successful load must replace it.
    std::strcpy(session().printerFile, "/somewhere/OLD.DRU");
    feedKeys({});
    EXPECT_EQ(loadPrinterFile(session()), 1);
    // No screen was recorded, so the program never waited for a key: with a single file there is
    // nothing to choose.
    EXPECT_TRUE(waitScreens.empty());
    EXPECT_EQ(std::string(session().printerFile), dir.file("SAMPLE.DRU"));
    EXPECT_EQ(session().pageWidth, 120);
    EXPECT_NE(screen().find("Done."), std::string::npos);
}

TEST_F(PrinterFiles, SeveralFilesAreListedSorted) {
    // Created out of order and in mixed case. "mid.dru" shows that the extension is found in small
    // letters too, and its place after ZETA that the names are sorted by character code, capitals
    // first. The last name has 15 letters and must not appear.
    for (const char* name : {"ZETA.DRU", "ALPHA.DRU", "mid.dru", "ABCDEFGHIJKLMNO.DRU"})
        writeFile(name, sampleSettings());
    std::strcpy(session().printerFile, "/somewhere/OLD.DRU");
    // Down, Enter: the second name.
    feedKeys({kDown, kEnter});
    EXPECT_EQ(loadPrinterFile(session()), 1);
    // One screen for each key waited for; the first shows the list before Down is handled.
    ASSERT_EQ(waitScreens.size(), 2u);
    // The screen is in code page 437: DA, BF, C0 and D9 are the corners of a single frame, C4 its
    // horizontal line.
    const std::string& list = waitScreens[0];
    // The framed list at column 10, row 2, 10 wide; the name longer than
    // 14 characters is left out.
    EXPECT_EQ(screenRow(list, 2).substr(10, 10), "\xDA" + std::string(8, '\xC4') + "\xBF");
    EXPECT_EQ(screenRow(list, 3).substr(11, 8), "ALPHA   ");
    EXPECT_EQ(screenRow(list, 4).substr(11, 8), "ZETA    ");
    EXPECT_EQ(screenRow(list, 5).substr(11, 8), "mid     ");
    EXPECT_EQ(screenRow(list, 6).substr(10, 10), "\xC0" + std::string(8, '\xC4') + "\xD9");
    // The line of the printer file in use, on the second-last row.
    EXPECT_EQ(screenRow(list, 23).substr(0, 27), "Printer file loaded:    OLD");
    EXPECT_EQ(std::string(session().printerFile), dir.file("ZETA.DRU"));
}

TEST_F(PrinterFiles, ListKeysAndCancelling) {
    for (const char* name : {"B.DRU", "A.DRU"}) writeFile(name, sampleSettings());
    std::strcpy(session().printerFile, dir.file("A.DRU").c_str());
    // A key without a meaning shows 205; Esc cancels, and the next key ends
    // the line: Alt+D gives its command.
    feedKeys({keyEvent('x'), kEsc, kAltD});
    // Three keys, three waits: 'x' leaves the list open, Esc closes it, and Alt+D is taken by the
    // wait that follows the cancelling.
    EXPECT_EQ(loadPrinterFile(session()), 1348);
    // Screen 1 is the one at the wait for the second key, so it shows what 'x' caused.
    EXPECT_NE(waitScreens.at(1).find("This key is not valid here."), std::string::npos);
    EXPECT_EQ(std::string(session().printerFile), dir.file("A.DRU"));
    // Alt+D in the list: its command at once.
    feedKeys({kAltD});
    EXPECT_EQ(loadPrinterFile(session()), 1348);
    // End takes the last name, Home the first.
    feedKeys({kEnd, kEnter});
    // Of the two files, sorted A and B, End must reach B. The session still names A.DRU, so the
    // path checked next proves the choice.
    EXPECT_EQ(loadPrinterFile(session()), 1);
    EXPECT_EQ(std::string(session().printerFile), dir.file("B.DRU"));
}

TEST_F(PrinterFiles, NoPrinterFileGives373) {
    feedKeys({kEsc});
    // The Esc fed above only ends the wait at the message; the result 0 says that nothing was
    // loaded.
    EXPECT_EQ(loadPrinterFile(session()), 0);
    ASSERT_EQ(waitScreens.size(), 1u);
    EXPECT_NE(waitScreens[0].find("There is no printer file (*.DRU) in the program directory."),
              std::string::npos);
    // The line about the file in use is shown even though the session names none.
    EXPECT_NE(waitScreens[0].find("Printer file loaded: "), std::string::npos);
}

TEST_F(PrinterFiles, FailedLoadPutsThePreviousFileBack) {
    dir.write("BAD.DRU", std::string(100, 'x'));
    std::strcpy(session().printerFile, "/somewhere/OLD.DRU");
    feedKeys({});
    // The only file in the directory, so it is tried without a list. With 100 bytes it ends even
    // before the width field at 194.
    EXPECT_EQ(loadPrinterFile(session()), 0);
    // loadSessionPrinterFile has emptied the path on its failure, so loadPrinterFile must have
    // kept the old one and restored it.
    EXPECT_STREQ(session().printerFile, "/somewhere/OLD.DRU");
    EXPECT_EQ(lastMessageNumber(), msg::kPrinterFileDamaged);
}

// ---------------------------------------------------------------------------
// The printer selection
// ---------------------------------------------------------------------------

TEST_F(PrinterFiles, MenusAndTheirChoices) {
    // The first key picks from "Select printer", the second from "Printer" or answers the name
    // form. The same letter can mean different things: 'p' opens the printer menu and, inside it,
    // picks LPT2. Enter in a name form accepts the name offered there.
    const struct {
        const char* what;
        std::vector<plat::InputEvent> keys;
        uint16_t kind;
        const char* name;
    } cases[] = {
        {"LPT1", {keyEvent('p'), keyEvent('l')}, kPrintToDevice, "LPT1"},
        {"LPT2", {keyEvent('p'), keyEvent('p')}, kPrintToDevice, "LPT2"},
        {"standard printer", {keyEvent('p'), keyEvent('t')}, kPrintToStandardPrinter, "Standard"},
        {"other printer", {keyEvent('p'), keyEvent('o'), kEnter}, kPrintToDevice, "LPT3"},
        {"network printer", std::vector<plat::InputEvent>{keyEvent('n')} + entered("office queue"), kPrintToQueue, "office queue"},
        {"program directory", {keyEvent('r'), kEnter}, kPrintToProgramFile, "druck_VG.tmp"},
        {"project directory", {keyEvent('d'), kEnter}, kPrintToProjectFile, "druck_PJ.tmp"},
        {"Esc", {kEsc}, kPrintToNothing, ""},
        {"Esc in the printer menu", {keyEvent('p'), kEsc}, kPrintToNothing, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so a choice left from the round before cannot satisfy the checks.
        // The two Esc cases rely on it, as they expect these values unchanged.
        g_printOutputKind = kPrintToNothing;
        g_printDeviceName[0] = '\0';
        feedKeys(c.keys);
        // The result is 1 for a choice and for Esc alike; only the output kind tells them apart. A
        // single Esc in the inner menu ends the whole selection.
        EXPECT_EQ(selectPrinter(), 1);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(g_printOutputKind, c.kind);
        EXPECT_STREQ(g_printDeviceName, c.name);
        // "Select printer" with its frame at column 2, row 4.
        EXPECT_EQ(screenRow(waitScreens.at(0), 4).substr(2, 1), "\xC9");
        EXPECT_NE(screenRow(waitScreens[0], 4).find("Select printer"), std::string::npos);
        EXPECT_EQ(screenRow(waitScreens[0], 5).substr(4, 15), "Network printer");
        EXPECT_EQ(screenRow(waitScreens[0], 8).substr(4, 23), "Redirect to Project-DIR");
        // Only the cases that begin with 'p' and go on reach the second menu; for the others the
        // second screen is a name form or does not exist.
        if (c.keys.size() > 1 && c.keys[0].key.ch == 'p') {
            // "Printer" with its frame at column 10, row 4.
            EXPECT_EQ(screenRow(waitScreens.at(1), 4).substr(10, 1), "\xC9");
            EXPECT_EQ(screenRow(waitScreens[1], 5).substr(12, 4), "LPT1");
            EXPECT_EQ(screenRow(waitScreens[1], 8).substr(12, 13), "Other printer");
        }
    }
}

TEST_F(PrinterFiles, HotkeysEndTheSelection) {
    // In "Select printer": message 82, then the command.
    feedKeys({kAltD});
    EXPECT_EQ(selectPrinter(), 1348);
    EXPECT_EQ(lastMessageNumber(), msg::kNotAvailable);
    // The rounds below expect message number 0, so number 82 from the first menu has to go.
    clearMessageLines();
    // In "Printer" and in a name form: the command, nothing selected.
    for (const auto& keys : {std::vector<plat::InputEvent>{keyEvent('p'), kAltD},
                             std::vector<plat::InputEvent>{keyEvent('r'), kAltD}}) {
        g_printOutputKind = kPrintToNothing;
        feedKeys(keys);
        EXPECT_EQ(selectPrinter(), 1348);
        EXPECT_EQ(g_printOutputKind, kPrintToNothing);
        EXPECT_EQ(lastMessageNumber(), 0);
    }
}

TEST_F(PrinterFiles, NameFormsFollowTheirTable) {
    // The position, width and title column are screen columns counted from 0. The longest name can
    // exceed the visible form: a queue name takes 129 characters in a form 74 wide.
    const struct {
        uint16_t mode;
        const char* title;
        int column, width, titleColumn;
        size_t longest;
        uint16_t help;
        const char* initial;
    } cases[] = {
        {1, "Print Queue", 2, 74, 33, 129, 3333, ""},
        {3, "File Name", 2, 18, 6, 16, 3334, "druck_VG.tmp"},
        {4, "File Name", 2, 18, 6, 16, 3335, "druck_PJ.tmp"},
        {5, "Printer", 8, 12, 10, 10, 3335, "LPT3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        g_printOutputKind = kPrintToDevice;
        // The kind and name in force are those of a device. Modes 1, 3 and 4 belong to other kinds
        // and must offer their own initial name; mode 5 selects a device as well, yet it offers
        // LPT3 and not this LPT1.
        std::strcpy(g_printDeviceName, "LPT1");
        std::vector<uint16_t> helps;
        // The longest name: more is typed than the form takes.
        feedKeys(std::vector<plat::InputEvent>{kEnd} + typed(std::string(140, 'x')) + std::vector<plat::InputEvent>{kEnter},
                 [&](int) { helps.push_back(g_currentHelpNumber); });
        // Taken before the form runs. The form sets its own help number while it waits, and must
        // put this one back when it ends.
        const uint16_t helpBefore = g_currentHelpNumber;
        EXPECT_EQ(enterPrintTargetName(c.mode), 1);
        EXPECT_EQ(g_currentHelpNumber, helpBefore);
        EXPECT_EQ(helps.at(0), c.help);
        const std::string& s = waitScreens.at(0);
        EXPECT_EQ(screenRow(s, 18).substr(static_cast<size_t>(c.column), 1), "\xDA");
        // The right corner is the last column of the form: 2 + 18 - 1 = 19 for the file names.
        EXPECT_EQ(screenRow(s, 18).substr(static_cast<size_t>(c.column + c.width - 1), 1), "\xBF");
        EXPECT_EQ(screenRow(s, 18).substr(static_cast<size_t>(c.titleColumn), std::strlen(c.title)), c.title);
        EXPECT_EQ(screenRow(s, 19).substr(static_cast<size_t>(c.column + 2), std::strlen(c.initial)), c.initial);
        // End puts the cursor behind the offered name, so the typed text is appended and then cut:
        // "druck_VG.tmp" has 12 characters, and 4 of the 140 typed still fit into 16.
        const std::string expected = std::string(c.initial) + std::string(140, 'x');
        EXPECT_EQ(std::string(g_printDeviceName), expected.substr(0, c.longest));
    }
}

TEST_F(PrinterFiles, NameFormKeepsTheNameOfItsKindAndTrimsBlanks) {
    g_printOutputKind = kPrintToQueue;
    std::strcpy(g_printDeviceName, "old queue");
    feedKeys({kEnter});
    // The kind in force is the one of mode 1, so the form offers the present name, and Enter alone
    // keeps it.
    EXPECT_EQ(enterPrintTargetName(1), 1);
    EXPECT_STREQ(g_printDeviceName, "old queue");
    // Blanks at both ends go.
    g_printOutputKind = kPrintToProjectFile;
    std::strcpy(g_printDeviceName, "");
    feedKeys(entered("  out.txt  "));
    // The offered name is empty for its own kind: the typed text alone.
    EXPECT_EQ(enterPrintTargetName(4), 1);
    EXPECT_STREQ(g_printDeviceName, "out.txt");
    // Esc cancels; Alt+D gives its command; the name stays.
    feedKeys({kEsc});
    // A cancelled form gives 2, where a name taken gives 1; selectPrinter, in contrast, gives 1 on
    // Esc.
    EXPECT_EQ(enterPrintTargetName(3), 2);
    feedKeys({kAltD});
    EXPECT_EQ(enterPrintTargetName(3), 1348);
    EXPECT_STREQ(g_printDeviceName, "out.txt");
    // Any other mode is an internal error.
    EXPECT_EQ(enterPrintTargetName(2), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kInternalError);
}

}  // namespace
