// The project directory display on the in-memory console: its frame and
// titles, the number and name layouts with marks, names, dates and name
// sort, the block files that count, paging, the linked program line of a
// fail-safe program, its failures, and one open of each block file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "blockfiles.h"
#include "fileopens.h"
#include "link/link.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "programkind.h"
#include "shell/paths.h"
#include "shell/projectdir.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using testing_support::blockFile;
using testing_support::blockHeader;
using testing_support::FileOpenCounter;
using testing_support::kFs;
using testing_support::kSt;
using testing_support::programBlockFlags;
using testing_support::ProgramKind;
using testing_support::screenRow;
using testing_support::sealImage;
using namespace testing_support::keys;

// --- expected screen rows, written out by hand ---

const std::string kTopFrame = std::string(1, '\xC9') + std::string(78, '\xCD') + '\xBB';
// Rows are compared as whole 80-byte strings: a corner, 78 horizontal lines, a corner. A frame one
// column too narrow, or a stray character beside it, therefore fails the comparison.
const std::string kBottomFrame = std::string(1, '\xC8') + std::string(78, '\xCD') + '\xBC';
const std::string kBar = "\xB3";

// A screen row inside the display's double frame with texts at their
// screen columns.
std::string framedRow(std::initializer_list<std::pair<int, std::string>> texts) {
    // The texts overwrite blanks in place, so the row stays 80 bytes long only while column plus
    // text length is at most 80. A longer text would make the string grow, and the comparison
    // would then fail on length.
    std::string row(80, ' ');
    row[0] = row[79] = '\xBA';
    for (const auto& [column, text] : texts)
        row.replace(static_cast<size_t>(column), text.size(), text);
    return row;
}

// The line above (junction 0xC2) or below (0xC5) the column titles.
std::string ruleRow(char junction, std::initializer_list<int> separators) {
    // The side borders are set over the horizontal line at columns 0 and 79, so a separator column
    // has to lie between them. The same columns go in for both rules; just the junction character
    // differs.
    std::string row(80, '\xC4');
    row[0] = row[79] = '\xBA';
    for (int column : separators) row[static_cast<size_t>(column)] = junction;
    return row;
}

// Separators stand at 7, 25, 43 and 61, which leaves 17 columns for each of the four wide titles:
// 8 to 24, 26 to 42, 44 to 60 and 62 to 78. Each of these titles is padded inside so that its
// two-letter type ends the column.
const std::string kNumberTitles = framedRow({{3, "OB"},
                                             {7, kBar},
                                             {8, "Function Block FB"},
                                             {25, kBar},
                                             {26, "Program Block  PB"},
                                             {43, kBar},
                                             {44, "Standard fnct. SB"},
                                             {61, kBar},
                                             {62, "Data Block     DB"}});

// The text of a screen row from a column on.
std::string at(const std::string& screen, int column, int row, size_t length) {
    // One byte is one screen column here, so a column serves directly as a string offset. Rows
    // count from 0, and the window starts on row 1.
    return screenRow(screen, row).substr(static_cast<size_t>(column), length);
}

// A time stamp of a block header: (year << 5) | month, (day << 11) | (hour
// << 6) | minute.
std::pair<uint16_t, uint16_t> stampOf(unsigned year, unsigned month, unsigned day) {
    // The time is fixed at 10:30. For 5 January 1999 the words are 1999 << 5 | 1 = 0xF9E1 and 5 <<
    // 11 | 10 << 6 | 30 = 0x2A9E. The year has 11 bits, so 2047 is the largest that survives the
    // cast.
    return {static_cast<uint16_t>(year << 5 | month),
            static_cast<uint16_t>(day << 11 | 10 << 6 | 30)};
}

// What a test may vary in a block header; the defaults give a block without name, stamp or mark.
// The tests fill it by position as well as by field name, so the order of the fields must stay as
// it is.
struct Block {
    const char* name = "";
    std::pair<uint16_t, uint16_t> stamp{};
    uint8_t extraFlags = 0;   // 0x08: approved
    uint16_t word1 = 0xA5A5;  // 0x01A6, 0x02A6: mark levels 1 and 2
};

// Writes block files into the project folder and runs the display over them with scripted keys. A
// test creates its ProgramKind first, then writes files, then calls show() and examines
// waitScreens, which holds the screen at each wait for a key.
class ProjectDirectory : public testing_support::BlockFileFixture {
protected:
    // A block file of the program kind in force.
    void writeBlock(const std::string& file, uint16_t identity, const Block& block = {}) {
        // Both the header flags here and the file built below depend on g_programKind at the time
        // of the call. A file written before the test sets its kind would belong to the other
        // kind.
        std::vector<uint16_t> words =
            blockHeader(static_cast<uint8_t>(programBlockFlags(g_programKind) | block.extraFlags),
                        0, identity, 0, block.name);
        // The mark word and the stamp words are put in before sealImage gets the image, so that it
        // works on the final header. The first stamp word, year and month, goes into word 6; day
        // and time go into word 7.
        words[1] = block.word1;
        words[6] = block.stamp.first;
        words[7] = block.stamp.second;
        sealImage(words, false);
        writeProjectFile(file, blockFile(g_programKind, words));
    }
    // n block files of a type (its letter) with the numbers 0 to n - 1.
    void writeBlocks(char letter, uint16_t typeBit, int n) {
        // The number is OR-ed into the low byte of the identity, so n may be at most 256; 256
        // itself gives the files 000 to 255.
        for (int i = 0; i < n; ++i) {
            char file[24];
            std::snprintf(file, sizeof file, "%cB%03d.BIN", letter, i);
            writeBlock(file, static_cast<uint16_t>(typeBit | i));
        }
    }

    // Runs the display once with these options and keys and returns its result: 1 after an
    // ordinary end, 0 after a failure, or the code of the hotkey that ended it. The session keeps
    // the options afterwards.
    uint16_t show(uint16_t options, std::vector<plat::InputEvent> keys) {
        session().directoryOptions = options;
        // Some tests call show() several times, so the entries of the previous display have to go
        // first.
        cursorShownAtWaits.clear();
        feedKeys(std::move(keys),
                 [this](int) { cursorShownAtWaits.push_back(console.cursorVisible()); });
        const uint16_t result = showProjectDirectory(session());
        // Keys left over mean that the display ended earlier than the test planned, even when the
        // returned result happens to be right.
        EXPECT_TRUE(allKeysTaken());
        return result;
    }

    // One entry for each wait for a key in the last show(): whether the cursor was visible at that
    // moment.
    std::vector<bool> cursorShownAtWaits;
};

// ---------------------------------------------------------------------------
// Frame, titles, the path and the linked program
// ---------------------------------------------------------------------------

TEST_F(ProjectDirectory, ProjectWithoutBlockFilesShowsFrameTitlesAndEmptyColumns) {
    // This part alone has 52 characters. With the test's own folder in front, the path no longer
    // fits the 54 columns from 25 to 78, so the display has to shorten it.
    const std::string longProject =
        projectFile("a_folder_with_a_long_name/and_another_level_below_it");
    const struct {
        uint16_t kind;
        bool longPath;
    } cases[] = {{kSt, false}, {kFs, false}, {kSt, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.longPath ? " long path" : ""));
        ProgramKind kind(c.kind);
        std::string path = projectFile("");
        // projectFile("") ends with a separator, which the display does not show.
        path.pop_back();
        if (c.longPath) {
            std::filesystem::create_directories(longProject);
            std::strcpy(session().projectPath, longProject.c_str());
            // The first 3 characters, " ... " and the last 40.
            path = longProject.substr(0, 3) + " ... " + longProject.substr(longProject.size() - 40);
        }
        ASSERT_EQ(show(0, {kEnter}), 1);

        // The rows from screen row 1 down. For a standard program that is frame, path, rule,
        // titles, rule, bottom frame on row 6 and a blank row 7. Without entries the bottom frame
        // follows the lower rule directly.
        std::vector<std::string> expected = {
            kTopFrame, framedRow({{1, "Directory of project: "}, {25, path}})};
        // The linked program line exists for the fail-safe kind alone and pushes everything below
        // it down by one row. That is why the fail-safe tests find titles and entries one row
        // lower than the standard ones.
        if (c.kind == kFs) expected.push_back(framedRow({{1, "Linked progr : not found"}}));
        expected.push_back(ruleRow('\xC2', {7, 25, 43, 61}));
        expected.push_back(kNumberTitles);
        expected.push_back(ruleRow('\xC5', {7, 25, 43, 61}));
        expected.push_back(kBottomFrame);
        expected.push_back(std::string(80, ' '));  // below the window
        ASSERT_EQ(waitScreens.size(), 1u);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(screenRow(waitScreens[0], static_cast<int>(i + 1)), expected[i])
                << "row " << i + 1;
        // One wait took place, and the cursor was hidden during it.
        EXPECT_EQ(cursorShownAtWaits, std::vector<bool>{false});
        // Closed again: the screen as before, the cursor shown.
        EXPECT_EQ(console.rowText(1), std::string(80, ' '));
        EXPECT_TRUE(console.cursorVisible());
    }
}

// Calls the formatter directly on header bytes laid out by hand, so that the text is tested
// without a file or a window.
TEST_F(ProjectDirectory, LinkedProgramLineShowsNameDateCrcAndState) {
    LinkedProgramHead head;
    // The reader is taken before the header bytes are set, and the line must still show them. It
    // thus refers to the window in head instead of holding a copy, and head has to outlive it.
    LinkedProgramReader cursor = head.reader();
    const auto stamp = stampOf(1999, 1, 5);
    // The stamp words are stored low byte first: 0xF9E1 goes in as E1 F9, and 0x2A9E as 9E 2A.
    head.window[40] = static_cast<uint8_t>(stamp.first);
    head.window[41] = static_cast<uint8_t>(stamp.first >> 8);
    head.window[42] = static_cast<uint8_t>(stamp.second);
    head.window[43] = static_cast<uint8_t>(stamp.second >> 8);
    // Byte 62 is the CRC's high byte.
    head.window[62] = 0x12;
    // Unlike the stamp, the CRC is stored high byte first, so 12 AB is shown as 12AB.
    head.window[63] = 0xAB;
    // The name loses its extension and is padded to 11 columns, so the date starts in the same
    // place for five and for eight characters. State 1 reads CURRENT and state 0 obsolete.
    const struct {
        const char* file;
        uint16_t state;
        const char* expected;
    } cases[] = {
        {"PLANT.SPS", 1, "Linked progr : PLANT      05.01.99       CRC: 12AB      CURRENT"},
        {"PLANT123.SPS", 0, "Linked progr : PLANT123   05.01.99       CRC: 12AB      obsolete"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::strcpy(cursor.fileName, c.file);
        // The state is not part of the file header. It is set apart from the reader and has to be
        // in place before the line is formatted.
        setLinkedProgramState(c.state);
        char text[kLinkedProgramLineSize];
        formatLinkedProgramLine(&cursor, text);
        EXPECT_STREQ(text, c.expected);
    }
    char text[kLinkedProgramLineSize];
    // Null stands for a project without a linked program file and gives the short text.
    formatLinkedProgramLine(nullptr, text);
    EXPECT_STREQ(text, "Linked progr : not found");
}

TEST_F(ProjectDirectory, LinkedProgramFileOfTheProjectIsShownWhenItsHeaderCanBeRead) {
    ProgramKind kind(kFs);
    // 64 bytes is the shortest header that counts, because the last CRC byte is at offset 63. Cut
    // to 63 bytes, the file is treated as if it were not there, although its name and date could
    // still be read.
    std::string header(64, '\0');
    const auto stamp = stampOf(1999, 1, 5);
    header[40] = static_cast<char>(stamp.first);
    header[41] = static_cast<char>(stamp.first >> 8);
    header[42] = static_cast<char>(stamp.second);
    header[43] = static_cast<char>(stamp.second >> 8);
    header[62] = 0x12;
    header[63] = static_cast<char>(0xAB);
    setLinkedProgramState(1);
    const struct {
        const char* what;
        std::string content;
        const char* line;
    } cases[] = {
        {"whole header", header, "Linked progr : proj       05.01.99       CRC: 12AB      CURRENT"},
        {"short file", header.substr(0, 63), "Linked progr : not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Found without regard to case, under the name it has.
        writeProjectFile("proj.sps", c.content);
        // The line is on screen row 3, below the top frame and the path. The second case
        // overwrites the same file, so the two displays differ by one missing byte.
        ASSERT_EQ(show(0, {kEnter}), 1);
        ASSERT_EQ(waitScreens.size(), 1u);
        EXPECT_EQ(screenRow(waitScreens[0], 3), framedRow({{1, c.line}}));
    }
}

// ---------------------------------------------------------------------------
// The number layout and the marks
// ---------------------------------------------------------------------------

TEST_F(ProjectDirectory, TwelveFunctionBlocksTakeFourRowsAndMarksShowWithTheirOption) {
    // Function blocks stand three to a row and organisation blocks one to a row. Twelve FBs need
    // four rows, while the two OBs fill the first two and leave the rest of their column blank.
    ProgramKind kind(kSt);
    writeBlock("OB000.BIN", kBlockOB | 0);
    writeBlock("OB001.BIN", kBlockOB | 1, {.extraFlags = 0x08});
    writeBlock("FB001.BIN", kBlockFB | 1, {.extraFlags = 0x08});
    writeBlock("FB002.BIN", kBlockFB | 2, {.word1 = 0x01A6});
    writeBlock("FB003.BIN", kBlockFB | 3, {.word1 = 0x02A6});
    // The nine numbers without a mark. With FB001 to FB003 they make the twelve function blocks,
    // and with the two OBs 14 files.
    for (int i : {0, 4, 5, 6, 7, 8, 9, 10, 11}) {
        char file[24];
        std::snprintf(file, sizeof file, "FB%03d.BIN", i);
        writeBlock(file, static_cast<uint16_t>(kBlockFB | i));
    }
    // An approved block shows '*', mark level 1 '-' and mark level 2 '+'. Without the option the
    // mark column stays blank although the files hold the same marks.
    const struct {
        uint16_t options;
        const char* marks;  // of OB001, FB001, FB002, FB003
    } cases[] = {{0, "    "}, {kDirectoryMarks, "**-+"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // Created after the block files are written and anew for each case, so that the counts
        // belong to this one display.
        FileOpenCounter opens(projectFile(""));
        ASSERT_TRUE(opens.watching());
        ASSERT_EQ(show(c.options, {kEnter}), 1);
        const std::string& s = waitScreens.at(0);
        // Entry rows on screen rows 6 to 9, the bottom frame on 10.
        const std::string mark(c.marks);
        EXPECT_EQ(at(s, 3, 6, 4), "000 ");
        EXPECT_EQ(at(s, 3, 7, 4), "001" + mark.substr(0, 1));
        EXPECT_EQ(at(s, 3, 8, 4), "    ");
        // An entry is three digits and a mark column, with one blank between entries. The row "000
        // 001* 002-" therefore takes 14 columns, starting at column 10.
        EXPECT_EQ(at(s, 10, 6, 14), "000  001" + mark.substr(1, 1) + " 002" + mark.substr(2, 1));
        EXPECT_EQ(at(s, 10, 7, 14), "003" + mark.substr(3, 1) + " 004  005 ");
        EXPECT_EQ(at(s, 10, 8, 14), "006  007  008 ");
        EXPECT_EQ(at(s, 10, 9, 14), "009  010  011 ");
        EXPECT_EQ(screenRow(s, 10), kBottomFrame);
        // The headers are read only for an option, each file once.
        std::map<std::string, int> expected;
        // Without options the numbers come from the file names alone, so the expected map stays
        // empty and a single opened file would fail the test.
        if (c.options != 0) {
            for (const auto& entry : std::filesystem::directory_iterator(projectFile("")))
                expected[entry.path().filename().string()] = 1;
            // Guards the expectation itself: 2 OB and 12 FB files. A missing file would otherwise
            // drop out of both sides of the comparison unnoticed.
            ASSERT_EQ(expected.size(), 14u);
        }
        EXPECT_EQ(opens.take(), expected);
    }
}

// ---------------------------------------------------------------------------
// The name layout: names, dates, name sort
// ---------------------------------------------------------------------------

TEST_F(ProjectDirectory, NameLayoutShowsNamesAndDatesAndNameSortPutsUnreadableFilesLast) {
    ProgramKind kind(kSt);
    writeBlock("PB001.BIN", kBlockPB | 1, {"ALPHA", stampOf(2024, 12, 31)});
    writeBlock("PB003.BIN", kBlockPB | 3, {"ZETA", stampOf(1999, 1, 5)});
    writeBlock("PB004.BIN", kBlockPB | 4, {"MIDDLE", stampOf(2001, 7, 14)});
    writeProjectFile("PB002.BIN", "04A0    ST  too short for a header");
    // Each block takes two cells of 14 columns: a blank, the number, two blanks and the name
    // padded to 8, then below it the date after six blanks. PB002 keeps its number, but name and
    // date stay blank.
    const std::map<int, std::pair<std::string, std::string>> shown = {
        {1, {" 001  ALPHA   ", "      31.12.24"}},
        {2, {" 002          ", "              "}},
        {3, {" 003  ZETA    ", "      05.01.99"}},
        {4, {" 004  MIDDLE  ", "      14.07.01"}},
    };
    // By name the order is ALPHA, MIDDLE, ZETA. PB002 has no readable name and comes last, where a
    // plain comparison of an empty text would have put it first.
    const struct {
        uint16_t options;
        std::vector<int> order;
    } cases[] = {
        {kDirectoryNames | kDirectoryDates, {1, 2, 3, 4}},
        {kDirectoryNames | kDirectoryDates | kDirectoryNameSort, {1, 4, 3, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_EQ(show(c.options, {kEnter}), 1);
        const std::string& s = waitScreens.at(0);
        EXPECT_EQ(screenRow(s, 4), framedRow({{3, "OB"},
                                              {16, kBar},
                                              {19, "FB"},
                                              {32, kBar},
                                              {35, "PB"},
                                              {48, kBar},
                                              {51, "SB"},
                                              {64, kBar},
                                              {67, "DB"}}));
        EXPECT_EQ(screenRow(s, 3), ruleRow('\xC2', {16, 32, 48, 64}));
        // Two rows per block from screen row 6, the PB column at 33.
        for (size_t i = 0; i < c.order.size(); ++i) {
            // The four blocks start on rows 6, 8, 10 and 12, each with its date below. Row 13 is
            // the last one used, and the bottom frame stands on 14.
            const auto row = static_cast<int>(6 + 2 * i);
            EXPECT_EQ(at(s, 33, row, 14), shown.at(c.order[i]).first) << i;
            EXPECT_EQ(at(s, 33, row + 1, 14), shown.at(c.order[i]).second) << i;
        }
        EXPECT_EQ(screenRow(s, 14), kBottomFrame);
    }
}

// ---------------------------------------------------------------------------
// The block files that count
// ---------------------------------------------------------------------------

TEST_F(ProjectDirectory, AllBlockNumbersOfATypeCountOnceAndNothingElse) {
    ProgramKind kind(kSt);
    // Names N000 to N255 tie each line to the file it was read from, so the check below notices a
    // line filled from the wrong file and not just a wrong number.
    for (int i = 0; i < 256; ++i) {
        char file[24], name[16];
        std::snprintf(file, sizeof file, "OB%03d.BIN", i);
        std::snprintf(name, sizeof name, "N%03d", i);
        writeBlock(file, static_cast<uint16_t>(kBlockOB | i), {name});
    }
    // No blocks: a number beyond 255, a number that is not three digits, a
    // folder; a second case form of a listed name is the same file.
    writeBlock("OB300.BIN", kBlockOB | 44, {"N300"});
    // The identities of these odd files point at numbers that exist: 300 carries 44, and 1X2
    // carries 12. If one of them were taken, its name would replace N044 or N012 in the list.
    writeBlock("OB1X2.BIN", kBlockOB | 12, {"N1X2"});
    writeBlock("ob001.bin", kBlockOB | 1, {"LOWER"});
    std::filesystem::create_directory(projectFile("FB009.BIN"));
    // Two case forms without the one written exactly.
    writeBlock("fB007.BIN", kBlockFB | 7, {"SECOND"});
    // Written second but expected to be chosen, so the choice cannot rest on which file was
    // created first.
    writeBlock("Fb007.bin", kBlockFB | 7, {"FIRST"});

    // One type needs room for 256 blocks and the end mark behind them, which the check of
    // lines[256] relies on.
    std::vector<DirectoryLine> lines(kDirectoryLinesPerType);
    // The last argument selects the type: 0x80 is OB, 0x40 is FB and 0x08 is DB here. The result
    // is 1 when blocks were found and 0 when there were none.
    ASSERT_EQ(scanBlockFiles(kDirectoryNames, session(), lines.data(), 0x80), 1);
    for (int i = 0; i < 256; ++i) {
        char name[9];
        std::snprintf(name, sizeof name, "N%03d    ", i);
        char text[15];
        formatBlockNameLine(lines[static_cast<size_t>(i)], text);
        ASSERT_EQ(lines[static_cast<size_t>(i)].number, i);
        // The first six characters are a blank, the number and two blanks; the name follows,
        // padded to 8.
        ASSERT_EQ(std::string(text + 6), name) << i;
    }
    EXPECT_EQ(lines[256].number, kDirectoryLineEnd);

    ASSERT_EQ(scanBlockFiles(kDirectoryNames, session(), lines.data(), 0x40), 1);
    // A single line for the two case forms, and none for the folder FB009.BIN.
    EXPECT_EQ(lines[0].number, 7);
    EXPECT_EQ(lines[1].number, kDirectoryLineEnd);
    // The one plat::locateFile picks, as every other reader of FB007.
    std::string located;
    ASSERT_TRUE(plat::locateFile(projectFile("FB007.BIN"), located));
    EXPECT_EQ(located, projectFile("Fb007.bin"));
    char text[15];
    formatBlockNameLine(lines[0], text);
    EXPECT_STREQ(text, " 007  FIRST   ");

    EXPECT_EQ(scanBlockFiles(kDirectoryNames, session(), lines.data(), 0x08), 0);
    // The array still holds lines of the scans before. An empty result has to write its end mark
    // into the first line, or a reader would take the old FB007 for a data block.
    EXPECT_EQ(lines[0].number, kDirectoryLineEnd);
}

// Compares the scan of all types at once with five scans of one type each over the same mixed
// folder. Files with odd names or broken headers have to be treated alike by both ways.
TEST_F(ProjectDirectory, OneScanOfAllTypesGivesEachTypesOwnLines) {
    ProgramKind kind(kSt);
    writeBlock("OB007.BIN", kBlockOB | 7, {"SEVEN", stampOf(2020, 3, 4), 0x08});
    writeBlock("ob002.bin", kBlockOB | 2, {"TWO"});
    writeBlock("Fb010.bin", kBlockFB | 10, {"ZULU", {}, 0, 0x01A6});
    writeBlock("fB010.BIN", kBlockFB | 10, {"OTHER"});
    writeBlock("FB003.BIN", kBlockFB | 3, {"ALPHA"});
    writeBlock("pb255.BIN", kBlockPB | 255, {"LAST"});
    writeBlock("SB000.BIN", kBlockSB | 0, {"ZERO"});
    writeBlock("DB100.BIN", kBlockDB | 100, {"DATA"});
    writeBlock("DB04.BIN", kBlockDB | 4, {"SHORT"});
    writeBlock("DB256.BIN", kBlockDB | 0, {"BEYOND"});
    writeBlock("XB001.BIN", kBlockOB | 1, {"NOTYPE"});
    writeProjectFile("PB001.TXT", "no block");
    writeProjectFile("SB001.BIN", "cut");  // its header cannot be read
    std::filesystem::create_directory(projectFile("DB009.BIN"));

    // The sets go from reading names only, through marks and through names with dates, to all
    // options together. Sorting and header reading thus run in both scans.
    const uint16_t optionSets[] = {0, kDirectoryMarks, kDirectoryNames | kDirectoryDates,
                                   kDirectoryOptionBits};
    for (const uint16_t options : optionSets) {
        SCOPED_TRACE(options);
        // A DirectoryLine counts as seven 16-bit words. Both arrays start out equal, so the memcmp
        // also shows a line that just one of the scans wrote behind its end mark.
        std::vector<DirectoryLine> each(kDirectoryLineWords / 7);
        std::vector<DirectoryLine> all(kDirectoryLineWords / 7);
        const uint16_t types[kDirectoryTypes] = {0x80, 0x40, 0x20, 0x10, 0x08};
        // Each type owns a fixed slice of kDirectoryLinesPerType lines, in the order OB, FB, PB,
        // SB, DB, and the separate scans write into the same places as the joint one.
        for (int t = 0; t < kDirectoryTypes; ++t)
            scanBlockFiles(options, session(), each.data() + t * kDirectoryLinesPerType, types[t]);
        scanAllBlockFiles(options, session(), all.data());
        ASSERT_EQ(std::memcmp(each.data(), all.data(), kDirectoryLineWords * 2), 0);
    }
    // The lines themselves, by number and by name.
    std::vector<DirectoryLine> lines(kDirectoryLineWords / 7);
    scanAllBlockFiles(kDirectoryMarks, session(), lines.data());
    const DirectoryLine* fb = lines.data() + kDirectoryLinesPerType;
    EXPECT_EQ(fb[0].number, 3);
    // The mark is kept as a flag in the number word, beside the number. It also shows that
    // Fb010.bin was read and not fB010.BIN, which has no mark.
    EXPECT_EQ(fb[1].number, 10 | kMarkLevel1);
    EXPECT_EQ(fb[2].number, kDirectoryLineEnd);
    // The scan writes into the same vector, so fb still points at the function block slice.
    // Sorting by name fills in the names without kDirectoryNames being set.
    scanAllBlockFiles(kDirectoryNameSort, session(), lines.data());
    char text[15];
    formatBlockNameLine(fb[0], text);
    EXPECT_STREQ(text, " 003  ALPHA   ");
    formatBlockNameLine(fb[1], text);
    EXPECT_STREQ(text, " 010  ZULU    ");
    EXPECT_EQ(lines[0].number, 7);  // "SEVEN" before "TWO"
    EXPECT_EQ(lines[1].number, 2);
}

// ---------------------------------------------------------------------------
// Paging
// ---------------------------------------------------------------------------

TEST_F(ProjectDirectory, AllTwoHundredFiftySixBlocksAreShownPageByPage) {
    ProgramKind kind(kSt);
    writeBlocks('O', kBlockOB, 256);
    // The window fills the screen below row 0: 18 entry rows, screen rows
    // 6 to 23.  Each page moves on by 17 and keeps the last row in view.
    ASSERT_EQ(show(0, std::vector<plat::InputEvent>(15, kEnter)), 1);
    ASSERT_EQ(waitScreens.size(), 15u);
    std::set<int> seen;
    for (size_t page = 0; page < waitScreens.size(); ++page) {
        SCOPED_TRACE(page);
        const std::string& s = waitScreens[page];
        // The last page starts at 17 x 14 = 238 and ends exactly with 255, so no row is left
        // blank.
        const int top = static_cast<int>(17 * page);
        for (int r = 0; r < 18; ++r) {
            char number[5];
            std::snprintf(number, sizeof number, "%03d ", top + r);
            ASSERT_EQ(at(s, 3, 6 + r, 4), number) << r;
            seen.insert(top + r);
        }
        // The prompt sits in the bottom frame at columns 31 to 47 while more pages follow. On the
        // last page the frame line runs through.
        const std::string prompt = page < 14 ? "< Press any key >" : std::string(17, '\xCD');
        EXPECT_EQ(at(s, 31, 24, 17), prompt);
        EXPECT_EQ(at(s, 0, 24, 31), std::string(1, '\xC8') + std::string(30, '\xCD'));
    }
    EXPECT_EQ(seen.size(), 256u);
}

TEST_F(ProjectDirectory, DatesPageByTwoRowsInAnEvenArea) {
    ProgramKind kind(kFs);
    for (int i = 0; i < 20; ++i) {
        char file[24];
        std::snprintf(file, sizeof file, "PB%03d.BIN", i);
        // The year follows the number, 2000 to 2019, so the two digits of the year shown equal the
        // block number and a date beside the wrong block is noticed.
        writeBlock(file, static_cast<uint16_t>(kBlockPB | i),
                   {"", stampOf(2000 + static_cast<unsigned>(i), 3, 9)});
    }
    // Fail-safe: titles on row 5; the window ends on screen row 23 so that
    // 16 rows hold 8 blocks with their dates.
    ASSERT_EQ(show(kDirectoryDates, {kEnter, kEnter, kEnter}), 1);
    ASSERT_EQ(waitScreens.size(), 3u);
    // A page holds 8 blocks and moves on by 7, which gives 0 and 7. A third page from 14 would run
    // past block 19, so it is pulled back to 12 and stays full.
    const int tops[] = {0, 7, 12};
    for (size_t page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        const std::string& s = waitScreens[page];
        for (int e = 0; e < 8; ++e) {
            const int n = tops[page] + e;
            char name[15], date[15];
            std::snprintf(name, sizeof name, " %03d          ", n);
            std::snprintf(date, sizeof date, "      09.03.%02d", n);
            // Number rows are 7, 9 and so on up to 21, with the dates on the rows between. The
            // last date is on row 22, right above the bottom frame.
            ASSERT_EQ(at(s, 33, 7 + 2 * e, 14), name) << e;
            ASSERT_EQ(at(s, 33, 8 + 2 * e, 14), date) << e;
        }
        EXPECT_EQ(at(s, 0, 23, 1), "\xC8");
        EXPECT_EQ(at(s, 31, 23, 17), page < 2 ? "< Press any key >" : std::string(17, '\xCD'));
    }
}

TEST_F(ProjectDirectory, EscOrAHotkeyEndsTheDisplay) {
    ProgramKind kind(kSt);
    writeBlocks('D', kBlockDB, 60);  // two pages: 54 on the first
    // Enter moves on a page and on the last page ends the display with 1; Esc ends it at once. A
    // hotkey closes it from either page and comes back as its code, for the caller to carry out.
    const struct {
        std::vector<plat::InputEvent> keys;
        uint16_t result;
    } cases[] = {
        {{kEsc}, 1},
        {{kAltP}, 1360},
        {{kEnter, kEnter}, 1},
        {{kEnter, kAltD}, 1348},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.size());
        EXPECT_EQ(show(0, c.keys), c.result);
        // The window is removed before the result is returned, also when a hotkey ended the
        // display.
        EXPECT_EQ(console.rowText(1), std::string(80, ' '));
    }
}

// ---------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------

TEST_F(ProjectDirectory, NoMemoryOrNoWindowShowsItsMessageAndNothingElse) {
    ProgramKind kind(kSt);
    writeBlocks('O', kBlockOB, 3);
    const struct {
        // Counts the allocations of the display from 1, so the test depends on their order: one
        // made earlier than the line array would shift both cases.
        int failingAllocation;  // 1 the line array, 2 the window
        uint16_t message;
    } cases[] = {{1, msg::kNoMemory}, {2, msg::kNoMoreWindows}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        plat::failAllocationAt(c.failingAllocation);
        // No keys are given: a failed display returns 0 without waiting.
        EXPECT_EQ(show(0, {}), 0);
        // Switched off before anything else asks for memory.
        plat::failAllocationAt(0);
        EXPECT_EQ(lastMessageNumber(), c.message);
        EXPECT_EQ(console.rowText(1), std::string(80, ' '));
        EXPECT_TRUE(console.cursorVisible());
        clearMessageLines();
    }
}

}  // namespace
