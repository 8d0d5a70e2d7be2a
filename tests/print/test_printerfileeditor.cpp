// The printer file editor on the screen: the form's labels and fields, the
// key filters of its fields, the caret from field to field, the
// translation table screen and its cells, the reset keys, and what leaving
// writes (a new file compared with a golden file) or asks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "print/messages.h"
#include "print/print.h"
#include "print/printerfile.h"
#include "print/printerfileeditor.h"
#include "printout.h"
#include "programkind.h"
#include "shell/messages.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::keyEvent;
using testing_support::screenRow;
using Keys = std::vector<plat::InputEvent>;

constexpr char kEmpty = '\xB1';  // an empty input position
const plat::InputEvent kF3 = keyEvent(0, 61);
const plat::InputEvent kF4 = keyEvent(0, 62);
const plat::InputEvent kDel = nav(83);

// n times the key.
Keys times(int n, const plat::InputEvent& key) { return Keys(static_cast<size_t>(n), key); }

class PrinterFileEditorTest : public testing_support::PrintFixture {
protected:
    void SetUp() override {
        PrintFixture::SetUp();
        session().versionWord = 0x04A0;
    }
    // Runs the editor with the keys, noting the cursor at every wait; its
    // result.
    uint16_t run(Keys keys) {
        cursors.clear();
        feedKeys(std::move(keys), [this](int) { cursors.emplace_back(console.cursorX(), console.cursorY()); });
        const uint16_t result = editPrinterFile(session());
        EXPECT_TRUE(allKeysTaken());
        return result;
    }
    std::string file(const std::string& name) const { return testing_support::readFile(dir.file(name)); }
    // The files of the program directory with the extension DRU.
    std::vector<std::string> printerFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().extension() == ".DRU") names.push_back(entry.path().filename().string());
        return names;
    }
    void writeFile(const std::string& name, const PrinterSettings& s) {
        const std::vector<uint8_t> bytes = printerFileBytes(session(), s);
        dir.write(name, std::string(bytes.begin(), bytes.end()));
    }

    std::vector<std::pair<int, int>> cursors;
    testing_support::ProgramKind kind_{testing_support::kSt};
};

TEST_F(PrinterFileEditorTest, FormShowsLabelsAndFieldsAndLeavingUnchangedWritesNothing) {
    EXPECT_EQ(run({kEsc}), 1);
    ASSERT_EQ(waitScreens.size(), 1u);
    const std::string& form = waitScreens[0];
    const struct {
        int row;
        std::string text;  // from column 0
    } rows[] = {
        {1, "Printer file: " + std::string(8, kEmpty)},
        {2, std::string(80, kEmpty)},
        {3, std::string(80, kEmpty)},
        {5, "Characters per line: " + std::string(9, ' ') + "132"},
        {6, "Lines per page: " + std::string(14, ' ') + "70" + kEmpty},
        {8, "Printer initialization string:"},
        {9, "Start of printing:       " + std::string(55, kEmpty)},
        {10, std::string(25, ' ') + std::string(55, kEmpty)},
        {11, "End of printing:         " + std::string(55, kEmpty)},
        {13, "Start of new page:       " + std::string(55, kEmpty)},
        {15, "Start of Header:         " + std::string(55, kEmpty)},
        {17, "End of Header:           " + std::string(55, kEmpty)},
        {19, "Start of Footer:         " + std::string(55, kEmpty)},
        {21, "End of Footer:           " + std::string(55, kEmpty)},
        {22, std::string(25, ' ') + std::string(55, kEmpty)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        std::string shown = screenRow(form, r.row);
        shown.erase(shown.find_last_not_of(' ') + 1);
        EXPECT_EQ(shown, r.text);
    }
    // The soft-key bar on the last row, the caret on the name field.
    const std::string bar = screenRow(form, 24);
    EXPECT_NE(bar.find("Table"), std::string::npos) << bar;
    EXPECT_NE(bar.find("Init"), std::string::npos) << bar;
    EXPECT_EQ(cursors[0], std::make_pair(14, 1));
    // Nothing changed: nothing asked, nothing written.
    EXPECT_TRUE(printerFiles().empty());
    EXPECT_EQ(lastMessageNumber(), 0);
}

TEST_F(PrinterFileEditorTest, FieldFiltersRefuseWhatTheFieldDoesNotTake) {
    // Each case ends at a wait on the refused entry: the message and where
    // the caret stands.
    const struct {
        const char* name;
        Keys keys;
        const char* message;
        std::pair<int, int> caret;
    } cases[] = {
        {"lowercase in the name", typed("Ab"), "A printer file name takes only A-Z", {15, 1}},
        {"a number above 255 in a control line", times(5, kDown) + typed("27,300") + Keys{kEnter},
         "The number must be from 0 to 255.", {28, 9}},
        {"a letter in a control line", times(6, kDown) + typed("27x"), "Only digits are permitted here", {27, 10}},
        {"width 59", times(3, kDown) + times(3, kDel) + typed("59") + Keys{kEnter},
         "The width must be from 60 to 132 characters.", {32, 5}},
        {"length 19", times(4, kDown) + times(3, kDel) + typed("19") + Keys{kEnter},
         "Lines per page must be from 20 to 999.", {32, 6}},
        {"a letter in a number", times(4, kDown) + typed("x"), "Only digits are permitted here", {30, 6}},
        {"F3 in a number", times(3, kDown) + typed("1") + Keys{kF3}, "Only digits are permitted here", {31, 5}},
        {"F3 on a faulty control line", times(7, kDown) + typed("1 256") + Keys{kF3},
         "The number must be from 0 to 255.", {27, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearMessageLines();
        // Esc drops the faulty entry and leaves: nothing was changed.
        run(c.keys + Keys{kEsc});
        ASSERT_FALSE(cursors.empty());
        EXPECT_EQ(cursors.back(), c.caret);
        EXPECT_TRUE(printerFiles().empty());
        EXPECT_NE(waitScreens.back().find(c.message), std::string::npos) << waitScreens.back();
    }
}


TEST_F(PrinterFileEditorTest, WidthsAtTheLimitsAreTaken) {
    // 60 and 132 leave the field with Enter: the caret goes to the next
    // field, and leaving saves them over the file (yes to 370).
    for (const std::string width : {"60", "132"}) {
        SCOPED_TRACE(width);
        PrinterSettings s;
        setPrinterDefaults(s);
        std::strcpy(s.width, "100");
        writeFile("W.DRU", s);
        run(times(3, kDown) + times(3, kDel) + typed(width) + Keys{kEnter, kEsc, kEnter});
        EXPECT_EQ(cursors[7 + width.size()].second, 6);
        PrinterSettings read;
        std::strcpy(read.name, "W");
        readPrinterFile(read);
        EXPECT_EQ(read.width, width);
    }
}

TEST_F(PrinterFileEditorTest, UnknownRangeIsAnInternalError) {
    char text[4] = "100";
    PrinterFieldData data;
    data.buffer = text;
    data.event = kFieldEventLeave;
    data.range = 7;
    EXPECT_EQ(checkPrinterNumber(data), kFieldReject);
    EXPECT_EQ(lastMessageNumber(), msg::kInternalError);
    EXPECT_NE(screen().find("Internal error at DD."), std::string::npos);
}

TEST_F(PrinterFileEditorTest, CaretIsLimitedByTextAndLastPosition) {
    PrinterSettings s;
    setPrinterDefaults(s);
    std::strcpy(s.name, "ABCDEFGH");
    std::memset(s.descriptions[0], 'x', kDescriptionSize - 1);
    std::strcpy(s.descriptions[1], "ab");
    std::memset(s.controlLines[0], '1', kControlLineScan);
    const struct {
        int16_t field, caret, limited;
    } cases[] = {
        {0, 20, 7}, {1, 100, 79}, {2, 100, 2}, {3, 100, 2}, {4, 100, 2}, {5, 100, 54}, {6, 5, 0}, {1, 12, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(limitPrinterFileCaret(c.caret, c.field, s), c.limited);
    }
}

// A fresh file from the keys of a user: name, description, width, a
// control string and one table cell; Esc saves it.
TEST_F(PrinterFileEditorTest, NewFileEqualsTheGoldenFile) {
    const Keys keys = typed("LASER") + Keys{kEnter} + typed("Laser printer") + Keys{kEnter, kEnter} +
                      times(3, kDel) + typed("80") + Keys{kEnter, kEnter} + typed("27,64") + Keys{kF3} +
                      typed("9") + Keys{kEnter, kEsc, kEsc};
    EXPECT_EQ(run(keys), 1);
    const std::string bytes = file("LASER.DRU");
    ASSERT_EQ(bytes.size(), 1242u);
    testing_support::expectPrintGolden("LASER.DRU", bytes);
    // The file reads back as entered.
    PrinterSettings read;
    std::strcpy(read.name, "LASER");
    readPrinterFile(read);
    EXPECT_STREQ(read.descriptions[0], "Laser printer");
    EXPECT_STREQ(read.width, "80");
    EXPECT_STREQ(read.length, "70");
    EXPECT_STREQ(read.controlLines[0], "27,64");
    EXPECT_EQ(read.table[32], 9);
    EXPECT_EQ(read.table[33], 33);
    EXPECT_EQ(read.table[164], 180);
    // The session does not use it.
    EXPECT_EQ(session().pageWidth, 132);
}

TEST_F(PrinterFileEditorTest, TranslationTableScreen) {
    EXPECT_EQ(run(Keys{kF3, kEsc, kEsc}), 1);
    ASSERT_EQ(waitScreens.size(), 3u);
    const std::string& table = waitScreens[1];
    // Column c at x = 8c: code 32 + 22c + (r - 1) on row r, leading zeros
    // blank, and the separators with their tees.
    const std::string top = screenRow(table, 0);
    EXPECT_EQ(top[0], '\xDA');
    EXPECT_EQ(top[7], '\xC2');
    EXPECT_EQ(top[71], '\xC2');
    EXPECT_EQ(screenRow(table, 1).substr(0, 16), "\xB3" "32- 32\xB3" " 54- 54\xB3");
    EXPECT_EQ(screenRow(table, 1).substr(72, 8), "230-230\xB3");
    EXPECT_EQ(screenRow(table, 2).substr(0, 8), "\xB3" "33- 33\xB3");
    EXPECT_EQ(screenRow(table, 11).substr(64, 8), "218-218\xB3");
    EXPECT_EQ(screenRow(table, 22).substr(72, 8), "251-251\xB3");
    const std::string bottom = screenRow(table, 23);
    EXPECT_EQ(bottom[7], '\xC1');
    EXPECT_EQ(bottom[71], '\xC1');
    // The soft-key bar without F3 meanwhile, and with it afterwards.
    EXPECT_EQ(screenRow(table, 24).find("Table"), std::string::npos);
    EXPECT_NE(screenRow(waitScreens[2], 24).find("Table"), std::string::npos);
    // The table alone changed nothing: nothing asked, nothing written.
    EXPECT_TRUE(printerFiles().empty());
}

TEST_F(PrinterFileEditorTest, CellEditingStoresOnItsKeysAndEscDrops) {
    // Each case edits in a file TAB whose table is the default, then saves.
    const struct {
        const char* name;
        Keys keys;
        std::vector<std::pair<int, int>> values;  // code, value afterwards
        std::pair<int, int> cursorCell;           // column, row after the edit
        bool changes = true;
    } cases[] = {
        {"Enter stores and moves down", typed("65") + Keys{kEnter}, {{32, 65}}, {0, 1}},
        {"Down stores and moves down", typed("66") + Keys{kDown}, {{32, 66}}, {0, 1}},
        {"Up stores and moves up", Keys{kDown} + typed("67") + Keys{kUp}, {{33, 67}}, {0, 0}},
        {"Right at the end stores and moves right", typed("100") + Keys{kRight}, {{32, 100}}, {1, 0}},
        {"Left at the start stores and moves left", Keys{kRight} + typed("7") + Keys{kLeft, kLeft}, {{54, 7}},
         {0, 0}},
        {"Esc drops the edit", typed("99") + Keys{kEsc}, {{32, 32}}, {0, 0}, false},
        {"a value above 255 stays in the cell", typed("300") + Keys{kEnter, kEsc}, {{32, 32}}, {0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterSettings s;
        setPrinterDefaults(s);
        writeFile("TAB.DRU", s);
        clearMessageLines();
        // F3, the keys, Esc to the form, Esc to leave and, after a change,
        // yes to overwrite the file.
        run(Keys{kF3} + c.keys + Keys{kEsc, kEsc} + (c.changes ? Keys{kEnter} : Keys{}));
        PrinterSettings read;
        std::strcpy(read.name, "TAB");
        readPrinterFile(read);
        for (const auto& [code, value] : c.values) EXPECT_EQ(read.table[static_cast<size_t>(code)], value) << code;
        // The edited cell shows its value again, not the field, at the
        // wait after the keys; the caret stands on the cursor's cell.
        const std::string& after = waitScreens[1 + c.keys.size()];
        const auto [code, value] = c.values.front();
        const int column = (code - 32) / 22;
        char cell[8];
        std::snprintf(cell, sizeof cell, column == 0 ? "%2d-%3d" : "%3d-%3d", code, value);
        EXPECT_EQ(screenRow(after, (code - 32) % 22 + 1).substr(column == 0 ? 1 : 8 * column, column == 0 ? 6 : 7),
                  cell);
        const auto& at = cursors[1 + c.keys.size()];
        EXPECT_EQ(at, std::make_pair(8 * c.cursorCell.first + 4, c.cursorCell.second + 1));
    }
}

TEST_F(PrinterFileEditorTest, InitKeysResetTheirScreenOnly) {
    PrinterSettings s;
    setPrinterDefaults(s);
    std::strcpy(s.descriptions[0], "Old printer");
    std::strcpy(s.width, "100");
    std::strcpy(s.controlLines[0], "27");
    s.table[164] = 1;
    s.table[165] = 2;
    s.table[65] = 3;
    writeFile("OLD.DRU", s);
    // F4 on the form: the fields from the defaults, the table as it was.
    // The name is gone, so leaving asks for one: no leaves without saving.
    run(Keys{kF4, kEsc, kNo, kEnter});
    PrinterSettings read;
    std::strcpy(read.name, "OLD");
    readPrinterFile(read);
    EXPECT_STREQ(read.descriptions[0], "Old printer");
    // Typing the name again saves the reset fields with the old table.
    run(Keys{kF4} + typed("OLD") + Keys{kEnter, kEsc, kEnter});
    readPrinterFile(read);
    EXPECT_STREQ(read.descriptions[0], "");
    EXPECT_STREQ(read.width, "132");
    EXPECT_STREQ(read.controlLines[0], "");
    EXPECT_EQ(read.table[164], 1);
    EXPECT_EQ(read.table[65], 3);
    // F4 on the table screen resets the table.
    run(Keys{kF3, kRight, kF4, kEsc, kEsc, kEnter});
    readPrinterFile(read);
    EXPECT_EQ(read.table, defaultTranslationTable());
    EXPECT_EQ(read.table[164], 180);
    EXPECT_EQ(read.table[165], 195);
    // The cursor went back to the first cell.
    EXPECT_EQ(cursors[3], std::make_pair(4, 1));
}

TEST_F(PrinterFileEditorTest, RefusedSaveReturnsToTheFormWithItsPrompt) {
    PrinterSettings s;
    setPrinterDefaults(s);
    writeFile("EPSON.DRU", s);
    const std::string before = file("EPSON.DRU");
    // A changed description; overwrite refused (N), then a name wanted (Y):
    // back on the form with 372 and the caret on the name; Esc then asks
    // again, and N and N leave without saving.
    run(Keys{kDown} + typed("x") + Keys{kEnter, kEsc, kNo, kEnter, kYes, kEnter, kEsc, kNo, kEnter, kNo, kEnter});
    EXPECT_EQ(file("EPSON.DRU"), before);
    // The wait after the yes: the form with the prompt.
    const std::string& back = waitScreens[8];
    EXPECT_NE(back.find("The printer file was not saved."), std::string::npos);
    EXPECT_EQ(cursors[8], std::make_pair(14, 1));
}

TEST_F(PrinterFileEditorTest, HotkeysSaveAndReturnTheirCommand) {
    // On the form, and passed on from a table cell.
    const struct {
        const char* name;
        Keys keys;
    } cases[] = {
        {"form", typed("HOT") + Keys{kEnter, kAltD}},
        {"table cell", typed("HOT") + Keys{kEnter, kF3} + typed("4") + Keys{kAltD}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.file("HOT.DRU"));
        const uint16_t result = run(c.keys);
        EXPECT_NE(result, 0);
        EXPECT_EQ(result, mainMenuHotkey(static_cast<int16_t>(result)));
        EXPECT_TRUE(dir.exists("HOT.DRU"));
        PrinterSettings read;
        std::strcpy(read.name, "HOT");
        readPrinterFile(read);
        EXPECT_EQ(read.table[32], 32);
    }
}

}  // namespace
