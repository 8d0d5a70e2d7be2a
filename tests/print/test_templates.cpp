// The page header and footer templates: the joining of drawn lines over
// every arm combination, the editor on the screen with its fields, line
// drawing, size dialogs and save question, and the template files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "print/print.h"
#include "print/messages.h"
#include "print/pageframe.h"
#include "print/printchannel.h"
#include "platform/files.h"
#include "printout.h"
#include "programkind.h"
#include "shell/filewords.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::keyEvent;
using testing_support::screenRow;
using Keys = std::vector<plat::InputEvent>;

// F1 to F10 have the consecutive scan codes 59 to 68, so fkey(10) sends 58 + 10 = 68. The formula
// holds for n from 1 to 10 only. The character is 0 because a function key types nothing.
plat::InputEvent fkey(int n) { return keyEvent(0, static_cast<uint16_t>(58 + n)); }
const plat::InputEvent kDel = nav(83);
const plat::InputEvent kAltD = keyEvent('d', 32, true);

// The parentheses pick the vector constructor that makes n copies of the key. n must not be
// negative, as the cast would turn it into a huge count.
Keys repeat(const plat::InputEvent& key, int n) { return Keys(static_cast<size_t>(n), key); }

// Runs the editor without a user: a test queues its keys with feedKeys before the call, the editor
// takes them one by one, and waitScreens keeps the screen shown at each wait. What was saved is
// then read back from the project's header file, so consecutive edits in one test build on each
// other.
class Templates : public testing_support::PrintFixture {
protected:
    void SetUp() override {
        PrintFixture::SetUp();
        session().versionWord = 0x04A0;
    }
    // writeHeader reaches this same file as PROJ/PROJ.KPF under the test directory, so the two
    // spellings must keep naming one file.
    std::string headerFile() const { return projectDirectory() + "/PROJ.KPF"; }
    // The template in the project's header file.
    PageFrame savedHeader() const {
        const std::string bytes = testing_support::readFile(headerFile());
        PageFrame frame;
        // The size does not follow the template's height or width: 132 * 8 cells of two bytes are
        // 2112, and the 36 bytes up to the end of the two size words make 2148. This is an EXPECT
        // because gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(bytes.size(), 2148u);
        // EXPECT lets the function go on after a wrong size, so this test keeps decodeTemplate
        // from reading past the end of a short file.
        if (bytes.size() == 2148u) decodeTemplate(reinterpret_cast<const uint8_t*>(bytes.data()), frame);
        return frame;
    }
    // Puts a template on disk without the editor, so a test can start from cells that would take
    // many keys to draw.
    void writeHeader(const PageFrame& frame) {
        const std::vector<uint8_t> bytes = templateFileBytes(session(), frame);
        dir.write("PROJ/PROJ.KPF", std::string(bytes.begin(), bytes.end()));
    }
    // Runs the header editor with the keys, then Esc and Yes to the save
    // question.
    void editAndSave(const Keys& keys) {
        // The save question comes only after a change. Keys that change nothing would let the
        // editor return at Esc, leaving Yes and Enter in the queue, and allKeysTaken would then
        // fail.
        feedKeys(keys + Keys{kEsc, kYes, kEnter});
        EXPECT_EQ(editHeaderFooter(kPageHeader, session()), 1);
        EXPECT_TRUE(allKeysTaken());
    }

    // As a member it is constructed before SetUp runs and lives until the fixture is destroyed, so
    // it covers the whole test.
    testing_support::ProgramKind kind_{testing_support::kSt};
};

// ---------------------------------------------------------------------------
// Joining lines
// ---------------------------------------------------------------------------

TEST(BoxJunction, EveryArmCombinationInEveryMode) {
    // Arms left, right, up, down ('-' none, 's' single, 'd' double) and the
    // character in single, double and delete mode (-1: none).
    const struct {
        const char* arms;
        // The mode matters only where the arms do not settle the character: no arm, one arm, or
        // two opposite arms of different kinds. There the drawing modes give their own straight
        // line, upright if the arms are vertical, and delete mode gives -1. In the other rows all
        // three columns are equal.
        int single, dbl, del;
    } cases[] = {
        {"----", 196, 205, -1}, {"---s", 179, 186, -1}, {"---d", 179, 186, -1},
        {"--s-", 179, 186, -1}, {"--ss", 179, 179, 179}, {"--sd", 179, 186, -1},
        {"--d-", 179, 186, -1}, {"--ds", 179, 186, -1}, {"--dd", 186, 186, 186},
        {"-s--", 196, 205, -1}, {"-s-s", 218, 218, 218}, {"-s-d", 214, 214, 214},
        {"-ss-", 192, 192, 192}, {"-sss", 195, 195, 195}, {"-ssd", 195, 195, 195},
        {"-sd-", 211, 211, 211}, {"-sds", 195, 195, 195}, {"-sdd", 199, 199, 199},
        {"-d--", 196, 205, -1}, {"-d-s", 213, 213, 213}, {"-d-d", 201, 201, 201},
        {"-ds-", 212, 212, 212}, {"-dss", 198, 198, 198}, {"-dsd", 204, 204, 204},
        {"-dd-", 200, 200, 200}, {"-dds", 204, 204, 204}, {"-ddd", 204, 204, 204},
        {"s---", 196, 205, -1}, {"s--s", 191, 191, 191}, {"s--d", 183, 183, 183},
        {"s-s-", 217, 217, 217}, {"s-ss", 180, 180, 180}, {"s-sd", 180, 180, 180},
        {"s-d-", 189, 189, 189}, {"s-ds", 180, 180, 180}, {"s-dd", 182, 182, 182},
        {"ss--", 196, 196, 196}, {"ss-s", 194, 194, 194}, {"ss-d", 210, 210, 210},
        {"sss-", 193, 193, 193}, {"ssss", 197, 197, 197}, {"sssd", 197, 197, 197},
        {"ssd-", 208, 208, 208}, {"ssds", 197, 197, 197}, {"ssdd", 215, 215, 215},
        {"sd--", 196, 205, -1}, {"sd-s", 194, 194, 194}, {"sd-d", 203, 203, 203},
        {"sds-", 193, 193, 193}, {"sdss", 197, 197, 197}, {"sdsd", 206, 206, 206},
        {"sdd-", 202, 202, 202}, {"sdds", 206, 206, 206}, {"sddd", 206, 206, 206},
        {"d---", 196, 205, -1}, {"d--s", 184, 184, 184}, {"d--d", 187, 187, 187},
        {"d-s-", 190, 190, 190}, {"d-ss", 181, 181, 181}, {"d-sd", 185, 185, 185},
        {"d-d-", 188, 188, 188}, {"d-ds", 185, 185, 185}, {"d-dd", 185, 185, 185},
        {"ds--", 196, 205, -1}, {"ds-s", 194, 194, 194}, {"ds-d", 203, 203, 203},
        {"dss-", 193, 193, 193}, {"dsss", 197, 197, 197}, {"dssd", 206, 206, 206},
        {"dsd-", 202, 202, 202}, {"dsds", 206, 206, 206}, {"dsdd", 206, 206, 206},
        {"dd--", 205, 205, 205}, {"dd-s", 209, 209, 209}, {"dd-d", 203, 203, 203},
        {"dds-", 207, 207, 207}, {"ddss", 216, 216, 216}, {"ddsd", 206, 206, 206},
        {"ddd-", 202, 202, 202}, {"ddds", 206, 206, 206}, {"dddd", 206, 206, 206},
    };
    // Four arms of three kinds each make 3 * 3 * 3 * 3 = 81 rows. They count up in the order none,
    // single, double with the down arm changing fastest, which makes a missing row easy to spot.
    ASSERT_EQ(std::size(cases), 81u);
    // The numbers are the ones leftArm and its siblings return: 0 none, 1 single, 2 double. Any
    // other letter also counts as none, so a typing slip in the table would not be reported here.
    auto arm = [](char c) { return c == 's' ? 1 : c == 'd' ? 2 : 0; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arms);
        // For example "sd-d" becomes 1, 2, 0, 2: single left, double right, nothing above, double
        // below, which gives 203 in all modes.
        const int l = arm(c.arms[0]), r = arm(c.arms[1]), u = arm(c.arms[2]), d = arm(c.arms[3]);
        EXPECT_EQ(boxJunction(l, r, u, d, kLineSingle), c.single);
        EXPECT_EQ(boxJunction(l, r, u, d, kLineDouble), c.dbl);
        EXPECT_EQ(boxJunction(l, r, u, d, kLineDelete), c.del);
    }
}

TEST(BoxJunction, ArmsComeFromTheNeighboursInsideTheTemplate) {
    PageFrame f;
    setDefaultTemplate(f);
    // The frame is made smaller than its cell storage, so that the cells at (5, 3) and (60, 0) can
    // be filled below although they lie outside the template.
    f.width = 60;
    f.height = 3;
    f.at(0, 1) = 196;   // right arm single
    f.at(2, 1) = 205;   // left arm double
    f.at(1, 0) = 186;   // down arm double
    f.at(1, 2) = 'x';   // no arms
    // An arm belongs to the neighbour's line that reaches towards the cell. The 196 at (0, 1) runs
    // to its right, into (1, 1), and so counts as that cell's single left arm.
    EXPECT_EQ(leftArm(f, 1, 1), 1);
    EXPECT_EQ(rightArm(f, 1, 1), 2);
    EXPECT_EQ(upArm(f, 1, 1), 2);
    EXPECT_EQ(downArm(f, 1, 1), 0);
    // Nothing beyond the edges: a line cell outside the height or width.
    f.at(5, 3) = 179;
    // With height 3 the last row is 2, so the vertical line in row 3 must not count, though its
    // cell is filled.
    EXPECT_EQ(downArm(f, 5, 2), 0);
    f.at(60, 0) = 196;
    EXPECT_EQ(rightArm(f, 59, 0), 0);
    // Column 0 has no left neighbour and row 0 none above, so the functions must answer 0 there.
    EXPECT_EQ(leftArm(f, 0, 1), 0);
    EXPECT_EQ(upArm(f, 1, 0), 0);
}

// ---------------------------------------------------------------------------
// The editor
// ---------------------------------------------------------------------------

TEST_F(Templates, ScreenShowsTheTemplateAndItsFrame) {
    feedKeys(Keys{fkey(10), keyEvent('p'), kRight, kRight, kRight, kEsc, kNo, kEnter});
    EXPECT_EQ(editHeaderFooter(kPageHeader, session()), 1);
    ASSERT_GE(waitScreens.size(), 3u);
    const std::string& first = waitScreens[0];
    EXPECT_EQ(screenRow(first, 0).substr(0, 6), "Header");
    EXPECT_EQ(screenRow(first, 0).substr(68, 12), "X:  0, Y:  0");
    // Template row 0 is drawn on screen row 5, so the eight rows of the default template fill rows
    // 5 to 12 and row 13 is blank. The screen shows 80 of the 132 columns.
    EXPECT_EQ(screenRow(first, 5), std::string(80, '\xB1'));
    EXPECT_EQ(screenRow(first, 12), std::string(80, '\xB1'));
    EXPECT_EQ(screenRow(first, 13), std::string(80, ' '));
    EXPECT_NE(screenRow(first, 24).find("Height"), std::string::npos);
    EXPECT_NE(screenRow(first, 24).find("Width"), std::string::npos);
    // No file yet: message 330 and the empty template.
    EXPECT_NE(first.find("The page header file of the project cannot be opened."), std::string::npos);
    // The field is shown as character 15, and its name beside the cursor.
    const std::string& onField = waitScreens[2];
    // Screen 2 is the wait after two keys, F10 and p. The field takes 8 cells and the ninth still
    // shows the empty-cell character.
    EXPECT_EQ(screenRow(onField, 5).substr(0, 9), std::string(8, '\x0F') + "\xB1");
    EXPECT_EQ(screenRow(onField, 2).substr(2, 27), "\xB3Variable: Project name    ");
    // Inserting a field leaves the cursor on its first cell; the three Right keys then bring it to
    // X 3 on screen 5.
    EXPECT_EQ(screenRow(onField, 0).substr(68, 12), "X:  0, Y:  0");
    EXPECT_EQ(screenRow(waitScreens[5], 0).substr(68, 12), "X:  3, Y:  0");
    // No: nothing saved.
    EXPECT_FALSE(plat::fileExists(headerFile()));
}

TEST_F(Templates, SaveQuestionAndGoldenFile) {
    // No change: nothing asked, nothing written.
    feedKeys({kEsc});
    EXPECT_EQ(editHeaderFooter(kPageFooter, session()), 1);
    EXPECT_TRUE(allKeysTaken());
    // Esc at the question goes back to editing; No leaves without saving.
    feedKeys(typed("AB") + Keys{kEsc, kEsc, kEsc, kNo, kEnter});
    // The first Esc raises the question, the second returns to editing, and the third raises it
    // again for No and Enter.
    EXPECT_EQ(editHeaderFooter(kPageHeader, session()), 1);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_FALSE(plat::fileExists(headerFile()));
    // Yes writes the file.
    editAndSave(typed("Page ") + Keys{fkey(10), keyEvent('g'), kEnter, fkey(10), keyEvent('t')});
    const std::string bytes = testing_support::readFile(headerFile());
    testing_support::expectPrintGolden("PROJ.KPF", bytes);
    const PageFrame saved = savedHeader();
    EXPECT_EQ(saved.at(0, 0), 'P');
    // Five typed characters leave the cursor at x = 5, so the field fills cells 5 to 7, each of
    // them holding the field's code.
    EXPECT_EQ(saved.at(5, 0), kFieldPageNumber);
    EXPECT_EQ(saved.at(7, 0), kFieldPageNumber);
    EXPECT_EQ(saved.at(8, 0), kEmptyCell);
    // Enter moved the cursor to the start of row 1, where the field covers 16 cells, 0 to 15.
    EXPECT_EQ(saved.at(0, 1), kFieldDateCreated);
    EXPECT_EQ(saved.at(15, 1), kFieldDateCreated);
    // An Alt hotkey at the question: its command, nothing written.
    const std::string before = testing_support::readFile(headerFile());
    feedKeys(typed("X") + Keys{kEsc, kAltD});
    // The hotkey's command number is returned in place of the usual 1, and the typed X is dropped
    // without saving.
    EXPECT_EQ(editHeaderFooter(kPageHeader, session()), 1348);
    EXPECT_EQ(testing_support::readFile(headerFile()), before);
}

TEST_F(Templates, DrawingRightThenDownJoinsTheCorner) {
    // F5 starts single lines and F8 ends the drawing. Three steps right draw cells 0 to 2; the
    // turn down at (3, 0) joins a left and a down arm, "s--s" in the table above, which is 191.
    editAndSave(Keys{fkey(5), kRight, kRight, kRight, kDown, kDown, fkey(8)});
    const PageFrame f = savedHeader();
    for (int x = 0; x < 3; ++x) EXPECT_EQ(f.at(x, 0), 196) << x;
    EXPECT_EQ(f.at(3, 0), 191);
    EXPECT_EQ(f.at(3, 1), 179);
    EXPECT_EQ(f.at(3, 2), 179);
    EXPECT_EQ(f.at(4, 0), kEmptyCell);
    // Double lines the same way.
    editAndSave(Keys{kDown, kDown, kDown, kDown, fkey(6), kRight, kRight, kUp, fkey(8)});
    const PageFrame g = savedHeader();
    EXPECT_EQ(g.at(0, 4), 205);
    EXPECT_EQ(g.at(1, 4), 205);
    // Drawn on top of the saved first drawing, but in row 4, clear of its lines. Turning up at (2,
    // 4) joins a double left arm and a double up arm, "d-d-", giving 188.
    EXPECT_EQ(g.at(2, 4), 188);
    EXPECT_EQ(g.at(2, 3), 186);
}

TEST_F(Templates, DeletingBelowAJunctionLeavesAPlainLine) {
    PageFrame f;
    setDefaultTemplate(f);
    f.at(0, 0) = 196;
    f.at(1, 0) = 194;
    f.at(2, 0) = 196;
    f.at(1, 1) = 179;
    f.at(1, 2) = 179;
    f.at(0, 1) = 179;
    writeHeader(f);
    // Down and Right put the cursor on (1, 1), and F7 deletes that cell at once, before any
    // further move.
    editAndSave(Keys{kDown, kRight, fkey(7), fkey(8)});
    const PageFrame g = savedHeader();
    EXPECT_EQ(g.at(1, 1), kEmptyCell);
    // Without its down arm the junction has single arms left and right, "ss--", which is 196 even
    // in delete mode.
    EXPECT_EQ(g.at(1, 0), 196);
    EXPECT_EQ(g.at(0, 0), 196);
    // This cell and (0, 1) are neighbours of the deleted one and have no arms left. Delete mode
    // gives -1 for them, which means the cell keeps its character.
    EXPECT_EQ(g.at(1, 2), 179);
    EXPECT_EQ(g.at(0, 1), 179);
}

TEST_F(Templates, FieldsMoveInsideAndGoWhole) {
    // "Date created" at x = 120 moves to 116.
    editAndSave(Keys{kEnd} + repeat(kLeft, 11) + Keys{fkey(10), keyEvent('t')});
    PageFrame f = savedHeader();
    EXPECT_EQ(f.at(115, 0), kEmptyCell);
    // The field is 16 cells wide, and 120 + 16 = 136 runs past the 132 columns, so it starts at
    // 132 - 16 = 116 instead.
    for (int x = 116; x < 132; ++x) EXPECT_EQ(f.at(x, 0), kFieldDateCreated) << x;
    // Typing over the third cell of "Project name" clears all 8.
    editAndSave(Keys{kDown, fkey(10), keyEvent('p'), kRight, kRight} + typed("A"));
    f = savedHeader();
    // The cursor stayed on the field's first cell, so two Rights bring it to x = 2. A field is
    // never left in part: its cells are emptied first and the A is then put in.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(f.at(x, 1), x == 2 ? 'A' : kEmptyCell) << x;
    // Del on a field cell clears the field; "Delete field" clears all.
    editAndSave(Keys{fkey(10), keyEvent('d')});
    f = savedHeader();
    for (uint16_t cell : f.cells) ASSERT_EQ(cell, kEmptyCell);
}

TEST_F(Templates, WidthChangeClearsFieldsAcrossTheEdge) {
    PageFrame f;
    setDefaultTemplate(f);
    for (int x = 90; x < 106; ++x) f.at(x, 0) = kFieldCurrentDate;  // 90-105
    for (int x = 84; x < 100; ++x) f.at(x, 1) = kFieldDateCreated;  // ends at 99
    for (int x = 116; x < 132; ++x) f.at(x, 2) = kFieldCurrentDate; // at the right edge
    // The last column is now 99. The field at 90 to 105 crosses it, while the one at 84 to 99 just
    // fits.
    f.width = 100;
    clearFieldsAtEdge(f);
    // The loop runs on to 105 because the cells beyond the new width must be emptied too;
    // otherwise a piece of the field would reappear when the template is widened again.
    for (int x = 90; x < 106; ++x) EXPECT_EQ(f.at(x, 0), kEmptyCell) << x;
    for (int x = 84; x < 100; ++x) EXPECT_EQ(f.at(x, 1), kFieldDateCreated) << x;
    // Back to 132: a field that ends at the last column stays.
    f.width = 132;
    clearFieldsAtEdge(f);
    // This field lay wholly outside the width of 100, so the first call had to leave it alone as
    // well.
    EXPECT_EQ(f.at(131, 2), kFieldCurrentDate);
}

TEST_F(Templates, SizeDialogsRefuseOutOfRange) {
    // Width: 59 refused with 291, 60 taken.
    uint16_t width = 132;
    // The dialog opens with the current value, 132, in its field, so three Dels remove the digits
    // before new ones are typed. The same is done again after the refusal.
    feedKeys(repeat(kDel, 3) + typed("59") + Keys{kEnter} + repeat(kDel, 3) + typed("60") + Keys{kEnter});
    // The first argument selects the size asked for, 1 for the width and 0 for the height. The
    // result is 1 when a value is taken and 0 after Esc.
    EXPECT_EQ(askTemplateSize(1, width), 1);
    EXPECT_EQ(width, 60);
    EXPECT_NE(waitScreens.at(0).find("Width (60 - 132 chars.):"), std::string::npos);
    EXPECT_EQ(screenRow(waitScreens[0], 18).substr(28, 3), "132");
    bool refused = false;
    for (const std::string& s : waitScreens)
        refused |= s.find("The width must be from 60 to 132 characters.") != std::string::npos;
    EXPECT_TRUE(refused);
    // Height: 9 refused with 290, then Esc cancels.
    uint16_t height = 8;
    feedKeys(Keys{kDel} + typed("9") + Keys{kEnter, kEsc});
    EXPECT_EQ(askTemplateSize(0, height), 0);
    // The refused 9 was still typed in the dialog, but the caller's variable changes only when a
    // value is accepted.
    EXPECT_EQ(height, 8);
    // The flag is reset for the second search. The two messages differ, so a screen from the width
    // dialog cannot satisfy the height check.
    refused = false;
    for (const std::string& s : waitScreens)
        refused |= s.find("The height must be from 1 to 8 lines.") != std::string::npos;
    EXPECT_TRUE(refused);
    // In the editor: the height changes and is saved.
    editAndSave(Keys{fkey(2), kDel} + typed("3") + Keys{kEnter});
    EXPECT_EQ(savedHeader().height, 3);
}

TEST_F(Templates, DamagedSizesAreClamped) {
    PageFrame f;
    setDefaultTemplate(f);
    f.at(0, 0) = 'Q';
    std::vector<uint8_t> bytes = templateFileBytes(session(), f);
    // The width is the word at byte 32 and the height the word at byte 34. Each is brought to the
    // nearer end of its range, 60 to 132 and 1 to 8, so 500 by 0 reads as 132 by 1, and the cells
    // are kept.
    putWord(bytes.data() + 32, 500);
    putWord(bytes.data() + 34, 0);
    dir.write("PROJ/PROJ.KPF", std::string(bytes.begin(), bytes.end()));
    PageFrame read;
    readHeaderFooter(kPageHeader, session(), read);
    EXPECT_EQ(read.width, 132);
    EXPECT_EQ(read.height, 1);
    EXPECT_EQ(read.at(0, 0), 'Q');
    putWord(bytes.data() + 32, 3);
    putWord(bytes.data() + 34, 60);
    dir.write("PROJ/PROJ.KPF", std::string(bytes.begin(), bytes.end()));
    readHeaderFooter(kPageHeader, session(), read);
    EXPECT_EQ(read.width, 60);
    EXPECT_EQ(read.height, 8);
    // A file too short: message 332 and the default template.
    clearMessageLines();
    dir.write("PROJ/PROJ.KPF", std::string(100, '\0'));
    readHeaderFooter(kPageHeader, session(), read);
    EXPECT_EQ(lastMessageNumber(), msg::kHeaderFileNotRead);
    // The frame still held the Q of the earlier reads, so an empty cell here shows that the
    // default template replaced it.
    EXPECT_EQ(read.at(0, 0), kEmptyCell);
}

TEST_F(Templates, FailedSaveKeepsTheOldFileAndGoesBackToEditing) {
    PageFrame f;
    setDefaultTemplate(f);
    writeHeader(f);
    const std::string old = testing_support::readFile(headerFile());
    // Changes only the frame in memory. Without a difference from the file, comparing the bytes
    // afterwards could not tell a failed save from a completed one.
    f.at(0, 0) = 'Z';
    for (auto step : {plat::ReplaceStep::Write, plat::ReplaceStep::Flush, plat::ReplaceStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        clearMessageLines();
        plat::failReplaceFileAt(step);
        // The Enter answers the error message; it has to be queued before the call.
        feedKeys({kEnter});
        EXPECT_EQ(writeHeaderFooter(kPageHeader, true, session(), f), 1);
        // The failure setting outlives the call, so it is switched off before anything else writes
        // a file.
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        EXPECT_EQ(lastMessageNumber(), msg::kHeaderFileNotWritten);
        EXPECT_EQ(testing_support::readFile(headerFile()), old);
    }
    // A write-protected template is not replaced.
    ASSERT_TRUE(plat::fileExists(headerFile()));
    // On POSIX a rename over a file depends on the directory's permissions, not the file's own
    // mode, so replacing alone would not respect the protection. The different message shows that
    // this save is refused at opening, not at writing.
    ASSERT_EQ(::chmod(headerFile().c_str(), 0444), 0);
    clearMessageLines();
    feedKeys({kEnter});
    EXPECT_EQ(writeHeaderFooter(kPageHeader, true, session(), f), 1);
    EXPECT_EQ(lastMessageNumber(), msg::kHeaderFileNotOpened);
    EXPECT_EQ(testing_support::readFile(headerFile()), old);
}

}  // namespace
