// The field editor of the bus configurator: digits typed into two-digit
// fields, the text fields' key filter, the cursor check of the form lines,
// and the edits of the form view and the properties view.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "busmodel.h"
#include "catalogues.h"
#include "formlines.h"
#include "buscfg/alarms.h"
#include "buscfg/busload.h"
#include "buscfg/bustexts.h"
#include "buscfg/catalogueviews.h"
#include "buscfg/configurator.h"
#include "buscfg/fieldeditor.h"
#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "buscfg/sidefiles.h"
#include "buscfg/views.h"
#include "ctrlcfg/ctrlcfg.h"
#include "platform/calltrace.h"
#include "shell/messages.h"
#include "tableview.h"
#include "ui/ui.h"

using namespace testing_support;

namespace {

// Packs an action the way the editor receives it: the kind in the high bits, the digit from bit 4
// up and a view slot, here 3, in the low four bits. Digit 9 gives kActionDigit | 0x93.
uint16_t digitAction(uint16_t digit) { return static_cast<uint16_t>(kActionDigit | digit << 4 | 3); }

// The digit replaces one decimal place, and only then is the sum bounded as the mode asks. 40 with
// a 1 in the tens becomes 10 and is raised to the lowest address 32; 20 with a 9 in the tens
// becomes 90 and drops to group 31. A group has no lower bound above 0, so 0 in the tens of 20
// stays 0. A refused action must leave the value as it was.
TEST(DecimalDigits, EnterTheTensOrUnitsAndBoundTheResult) {
    const struct {
        const char* what;
        uint16_t value, action, mode, expected, result;
    } cases[] = {
        {"9 into the tens of an empty address", 0, digitAction(9), kDigitTens | kBoundAddress, 90, kDigitEntered},
        {"then 7 into its units: 97 is above 95", 90, digitAction(7), kDigitUnits | kBoundAddress, 95,
         kDigitEntered},
        {"an address below 32 is raised", 40, digitAction(1), kDigitTens | kBoundAddress, 32, kDigitEntered},
        {"5 into the tens of the percentage 17", 17, digitAction(5), kDigitTens | kBoundPercentage, 57,
         kDigitEntered},
        {"0 into the tens of 17: 07 is raised to 10", 17, digitAction(0), kDigitTens | kBoundPercentage, 10,
         kDigitEntered},
        {"a group is at most 31", 20, digitAction(9), kDigitTens | kBoundGroup, 31, kDigitEntered},
        {"a group keeps a small value", 20, digitAction(0), kDigitTens | kBoundGroup, 0, kDigitEntered},
        {"a hex digit is not decimal", 17, digitAction(0xA), kDigitTens | kBoundPercentage, 17, kDigitNotDecimal},
        {"Enter is not a digit", 17, static_cast<uint16_t>(kActionEnter | 9), kDigitUnits, 17, kActionNotDigit},
        {"Del is not a digit", 17, static_cast<uint16_t>(kActionDelete | 9), kDigitUnits, 17, kActionNotDigit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The digit is entered into the variable itself, so each case works on a copy of its start
        // value.
        uint16_t value = c.value;
        EXPECT_EQ(enterDecimalDigit(value, c.action, c.mode), c.result);
        EXPECT_EQ(value, c.expected);
    }
}

// oneOrTwo squeezes a column into the two digits of a field: 0 goes up to 1, and everything above
// 2 down to 2. actionLetter gives the typed character in upper case, or 0 when the action is not a
// typed key or the key is not a character.
TEST(FieldKeys, TwoDigitColumnsAndActionLetters) {
    EXPECT_EQ(oneOrTwo(0), 1);
    EXPECT_EQ(oneOrTwo(1), 1);
    EXPECT_EQ(oneOrTwo(2), 2);
    EXPECT_EQ(oneOrTwo(31), 2);

    EXPECT_EQ(actionLetter(kActionOtherKey | 9, 'm'), 'M');
    EXPECT_EQ(actionLetter(kActionOtherKey | 9, 'M'), 'M');
    EXPECT_EQ(actionLetter(kActionOtherKey | 9, '5'), '5');
    EXPECT_EQ(actionLetter(kActionOtherKey | 9, kKeyF2), 0);  // not a character
    EXPECT_EQ(actionLetter(kActionEnter | 9, 'm'), 0);         // not a typed key
}

TEST(FieldKeys, ATextFieldTakesCharactersUmlautsAndItsEditingKeys) {
    // The codes from 129 to 225 are the umlauts and the sharp s of the console code page, the same
    // seven that the UserText tests type. Home, End, Left, Right, Del and Backspace belong to
    // editing within the line, so they pass too.
    const uint16_t taken[] = {' ', 'a', 'Z', '0', '~', '.', kKeyBackspace, kKeyEnter, kKeyEsc,
                              129, 132, 142, 148, 153, 154, 225, kKeyHome, kKeyLeft, kKeyRight,
                              kKeyEnd, kKeyDel, kKeyLeftAlt, kKeyRightAlt};
    // These are mostly neighbours of accepted codes: 31 lies just below the blank, 127 just above
    // the tilde, 128 and 130 on either side of 129. Up and Down are refused, although Left and
    // Right are taken.
    const uint16_t refused[] = {0, 9, 31, 127, 128, 130, 200, 255, kKeyUp, kKeyDown, kKeyF1, kKeyUpAlt};
    for (uint16_t key : taken) {
        SCOPED_TRACE(key);
        EXPECT_EQ(isTextFieldKey(key), 1);
    }
    for (uint16_t key : refused) {
        SCOPED_TRACE(key);
        EXPECT_EQ(isTextFieldKey(key), 0);
    }
}

// A form view of 12 label-and-value lines over the catalogue of a session.
class FormCursor : public ::testing::Test {
protected:
    // Rows 0 to 11 all start as editable label-and-value lines, so a row that is passed over in a
    // test is passed because of the form's kind and not because of its line type. The label width
    // of 10 is the first term in many of the expected marks below.
    FormCursor() {
        form.context = &b.catalogue();
        form.labelWidth = 10;
        form.topLine = 0;
        form.bottomLine = 12;
        form.endLine = 12;
        for (int row = 0; row < 12; ++row) setLine(row, kFormLineLabelValue | 20);
    }
    // A form line takes four bytes of the content, its first word stored low byte first. Row 3
    // therefore starts at byte 12. Only the first word is written here.
    void setLine(int row, uint16_t word) {
        form.content[4 * row] = static_cast<uint8_t>(word);
        form.content[4 * row + 1] = static_cast<uint8_t>(word >> 8);
    }

    BusModelBuilder b;
    // A reference into the builder's model, so it must stay declared after b: members are
    // initialised in the order of their declaration.
    BusView& form = b.view(kFormView, kFormContentBytes);
};

// One cursor position and what the check should make of it. The row and column after the check
// matter as much as the result, because the check may move the cursor to the nearest valid field
// instead of refusing it.
struct CursorCase {
    const char* what;
    int16_t row, column;
    int16_t lastKey;
    uint16_t result;
    int16_t row2, column2;  // where the cursor is after the check
    // Compared with the low byte of markedCell; a marked cell also carries 0x100. With -1 the
    // whole word must be 0.
    int mark;               // the marked column, -1 none
    uint16_t word;          // the address word or the current group; 0xFFFF not set
};

// Put into the catalogue word before each check. It is neither an address nor a group, so finding
// it afterwards proves that the line set nothing.
constexpr uint16_t kUnset = 0xFFFF;

// Runs the check from the case's cursor and last key; `selected` is the
// catalogue word the line sets.
void expectCheck(BusView& form, const CursorCase& c, uint16_t& selected) {
    SCOPED_TRACE(c.what);
    form.lastKey = c.lastKey;
    // A stale mark on column 0x99. A check that should clear or replace the mark but does not is
    // found by it, and a case that expects 0x99 states that the mark is left alone.
    form.markedCell = 0x0199;
    setViewCursor(c.row, c.column, form);
    selected = kUnset;
    EXPECT_EQ(checkFormCursor(form), c.result);
    int16_t column = 0;
    // getViewCursor returns the row and writes the column through the pointer.
    EXPECT_EQ(getViewCursor(&column, form), c.row2);
    EXPECT_EQ(column, c.column2);
    // For results of 2 and above, such as a position without a field, the mark is not compared.
    if (c.result < 2) {
        EXPECT_EQ(form.markedCell, c.mark < 0 ? 0 : 0x100 | c.mark);
    }
    EXPECT_EQ(selected, c.word);
}

TEST_F(FormCursor, SelectDeviceMatrixAndAddressLine) {
    // The low bits of the kind are set to 5 as well, so the check has to tell the forms apart by
    // the high bits.
    form.viewKind = kFormSelectDevice | 5;
    const CursorCase cases[] = {
        {"address line: column 1 or 2", 10, 5, kKeyRight, 0, 10, 2, 10 + 2 + 4, kUnset},
        {"address line: column 0 becomes 1", 10, 0, kKeyLeft, 0, 10, 1, 10 + 1 + 4, kUnset},
        {"row 2 starts at address 32", 2, 1, kKeyLeft, 0, 2, 3, 3 * 2 + 3, 32},
        {"inside the matrix", 5, 4, kKeyDown, 0, 5, 4, 4 * 2 + 3, 63},
        {"row 8 ends at address 95", 8, 9, kKeyRight, 0, 8, 6, 6 * 2 + 3, 95},
        {"row 9 is passed", 9, 3, kKeyDown, 1, 9, 0, -1, kUnset},
        {"the heading rows are passed", 1, 3, kKeyUp, 1, 1, 0, -1, kUnset},
    };
    for (const auto& c : cases) expectCheck(form, c, b.catalogue().addressWord);
}

// Groups and devices stand side by side in the same rows. A group is 10 * (row - 4) + column - 1,
// so row 7, column 2 is group 31. From column 11 on each address has two columns, one per side:
// the address is 10 * (row - 1) + (column - 11) / 2, and an odd remainder means the second side.
// Row 5, column 20 gives 40 + 4 with remainder 1, the second side of 44.
TEST_F(FormCursor, GroupIoAllocationGroupsAndDeviceCells) {
    form.viewKind = kFormGroupIoAllocation | 5;
    const CursorCase groups[] = {
        {"group 0", 4, 1, kKeyDown, 0, 4, 1, 5, 0},
        {"group 31", 7, 2, kKeyDown, 0, 7, 2, 6, 31},
        {"no group 34", 7, 5, kKeyRight, kPositionNoColumnField, 7, 5, -1, kUnset},
        {"column 0 is the first group", 6, 0, kKeyLeft, 0, 6, 1, 5, 20},
    };
    // For the group columns the check sets listCursor, for the device cells further down
    // addressWord. That is why the two tables are run against different catalogue words.
    for (const auto& c : groups) expectCheck(form, c, b.catalogue().listCursor);
    // The last key decides what happens at cells without a device. Column 13 of row 4 would be
    // address 31: reached sideways it is refused in place, while a vertical move to column 12
    // slides on to column 15, the first side of address 32.
    const CursorCase cells[] = {
        {"row 4: no cell of address 31 sideways", 4, 13, kKeyLeft, kPositionNoColumnField, 4, 13, -1, kUnset},
        {"row 4: a vertical move goes to address 32", 4, 12, kKeyDown, 0, 4, 15, 4 + 2 + 20, 32},
        {"a second side", 5, 20, kKeyRight, 0, 5, 20, 9 + 4 + 20, 44 | kSecondSide},
        {"rows 8 to 10 start at column 11", 9, 3, kKeyDown, 0, 9, 11, 20, 80},
        {"row 10 ends at address 95, second side", 10, 30, kKeyRight, 0, 10, 22, 11 + 5 + 20, 95 | kSecondSide},
        {"the headings above the matrix are passed over", 2, 7, kKeyUp, 1, 2, 0, -1, kUnset},
        {"the member line marks behind the label", 11, 7, kKeyUp, 0, 11, 7, 10 + 5, kUnset},
    };
    for (const auto& c : cells) expectCheck(form, c, b.catalogue().addressWord);
}

// Until an LD is chosen the group rows are closed, and the cursor is put back on the LD line.
// Afterwards a group is 10 * (row - 2) + column - 1, marked at 3 * (column - 1) + 5: row 3, column
// 4 is group 13 at column 14.
TEST_F(FormCursor, GroupLdAllocationNeedsAChosenLdForItsGroups) {
    form.viewKind = kFormGroupLdAllocation | 5;
    // The row of the LD line. It is not fixed, so the check takes it from the view.
    form.formMark = 7;
    const CursorCase withoutLd[] = {
        {"the cursor stays on the LD line", 3, 4, kKeyUp, 0, 7, 2, 10 + 4 + 2, kUnset},
        {"the LD line's first digit", 7, 1, kKeyLeft, 0, 7, 1, 10 + 4 + 1, kUnset},
    };
    for (const auto& c : withoutLd) expectCheck(form, c, b.catalogue().listCursor);
    // From here on the groups can be entered, and the same position, row 3 and column 4, that was
    // sent back to the LD line before is accepted as group 13.
    b.catalogue().commandWord = kAllocationChosen;
    const CursorCase withLd[] = {
        {"group 13", 3, 4, kKeyUp, 0, 3, 4, 3 * 3 + 5, 13},
        {"group 31", 5, 2, kKeyDown, 0, 5, 2, 1 * 3 + 5, 31},
        {"no group 32", 5, 3, kKeyRight, kPositionNoColumnField, 5, 3, -1, kUnset},
        {"rows from 6 are passed", 6, 2, kKeyDown, 1, 6, 0, -1, kUnset},
        {"the LD line stays the address entry", 7, 9, kKeyRight, 0, 7, 2, 10 + 4 + 2, kUnset},
    };
    for (const auto& c : withLd) expectCheck(form, c, b.catalogue().listCursor);
}

// The line type decides before the form does. A tab text line is passed with result 1 and keeps
// the old mark, while a cursor text line lets the cursor rest at column 0 and clears the mark.
TEST_F(FormCursor, CalculationBasicsAndSpecialLines) {
    form.viewKind = kFormCalculationBasics | 5;
    expectCheck(form, {"a percentage's two digits", 3, 7, kKeyRight, 0, 3, 2, 10 + 2 + 4, kUnset},
                b.catalogue().addressWord);
    setLine(4, kLineTabText | 10);
    expectCheck(form, {"a text line is passed", 4, 1, kKeyDown, 1, 4, 1, 0x99, kUnset},
                b.catalogue().addressWord);
    setLine(5, kLineCursorText | 10);
    expectCheck(form, {"a cursor text line marks nothing", 5, 3, kKeyDown, 0, 5, 0, -1, kUnset},
                b.catalogue().addressWord);
}

TEST_F(FormCursor, ARowOutsideTheWindowIsPulledIn) {
    form.viewKind = kFormSelectDevice | 5;
    form.topLine = 3;
    form.bottomLine = 8;
    setViewCursor(9, 4, form);
    EXPECT_EQ(checkFormCursor(form), 1);
    int16_t column = 0;
    EXPECT_EQ(getViewCursor(&column, form), 7);
    setViewCursor(1, 4, form);
    EXPECT_EQ(checkFormCursor(form), 1);
    EXPECT_EQ(getViewCursor(&column, form), 3);
}

}  // namespace

// ---------------------------------------------------------------------------
// Edits in the form view
// ---------------------------------------------------------------------------

namespace {

using namespace testing_support::keys;

constexpr uint16_t kPlainTypeForPages = 0x0999;  // a device type of the generic handler

// The general form of the packing: kind, digit from bit 4, view slot in the low four bits. The
// slot tells the editor in which view the action was made.
uint16_t actionOf(uint16_t kind, uint16_t slot, uint16_t digit = 0) {
    return static_cast<uint16_t>(kind | digit << 4 | slot);
}

// A bus of two logic devices and three I/O devices: 33 in group 1, 34 and
// 35 in no group, LD 41 master of group 2 (whose member is 35).
class FormEdit : public BusScreenFixture {
protected:
    // The base class is set up first, then the bus is built. The allocation tests depend on this
    // mix: 33 has a group to be taken out of, 34 is free, group 1 has no master but group 2 has
    // one, and two LDs exist, so that a group added with Enter becomes a slave.
    void SetUp() override {
        BusScreenFixture::SetUp();
        b.device(33, buskind::kIo).device(34, buskind::kIo).device(35, buskind::kIo);
        b.device(40, buskind::kLogic).device(41, buskind::kLogic);
        b.group(1, {33}).group(2, {35}).ld(41, {2});
        form.context = &b.catalogue();
        form.labelWidth = 10;
        form.bottomLine = form.endLine = 12;
        for (int row = 0; row < 12; ++row) setLine(row, kFormLineLabelValue | 20);
    }
    // Writes both words of a line, low bytes first. In fieldLine the low byte of the first word is
    // the text length and the second word is the offset of the text.
    void setLine(int row, uint16_t word0, uint16_t word1 = 0) {
        form.content[4 * row] = static_cast<uint8_t>(word0);
        form.content[4 * row + 1] = static_cast<uint8_t>(word0 >> 8);
        form.content[4 * row + 2] = static_cast<uint8_t>(word1);
        form.content[4 * row + 3] = static_cast<uint8_t>(word1 >> 8);
    }
    // The cursor on a place of the form, checked as the view engine checks
    // it (which sets the catalogue's current group or address).
    void place(int16_t row, int16_t column) {
        // The cursor alone is not enough: an edit of a group or device works on the catalogue word
        // that the check fills in, and without the check it would act on the previous position.
        setViewCursor(row, column, form);
        checkFormCursor(form);
    }
    // The result of an edit has one bit for each view slot concerned, and 0xFFFF stands for an
    // edit that was refused or given up.
    uint16_t edit(uint16_t kind, uint16_t digit = 0) {
        return editBusField(actionOf(kind, kFormView, digit), b.session());
    }
    uint16_t typeKey(int16_t key) {
        // A typed key does not fit into the action word. The action only says that another key was
        // pressed, and the editor reads the key itself from lastKey, so it must be stored first.
        form.lastKey = key;
        return edit(kActionOtherKey);
    }
    // Runs an edit with the answers given at the program's waits; the
    // message line of every wait.  A message left on the line would first
    // wait to be acknowledged: it goes before.
    std::vector<std::string> answering(std::vector<plat::InputEvent> answers, const std::function<void()>& run) {
        clearMessageLines();
        std::vector<std::string> lines;
        // Runs at each wait for input, so the length of the list is the number of keys the program
        // asked for. A question that is answered takes two, the letter and Enter; an empty list
        // proves that nothing was asked.
        feedKeys(std::move(answers), [this, &lines](int) { lines.push_back(messageLine()); });
        run();
        // Catches the opposite error as well: a question that was expected but never came leaves
        // its answers untaken.
        EXPECT_TRUE(allKeysTaken());
        // The callback refers to the local vector, so the script is replaced before the function
        // returns.
        feedKeys({});
        return lines;
    }
    // A view of 160 content bytes, not a copy, so a list made before an edit shows what the edit
    // did. The position counts in words: 80 is byte 160 and 160 is byte 320, which keeps the list
    // of an LD's groups and the list of a group's devices apart.
    BusList contentList(uint16_t word) { return BusList({form.content + 2 * word, 160}); }
    // A label-and-value line of the form text whose value is the field of
    // the code, as the form builder writes it.
    void fieldLine(int row, uint16_t code) {
        const std::string text = "Field: x";
        // Each row has 16 bytes of form text. The text of 8 characters and its trailer of 4 bytes
        // need 12, so neighbouring rows do not overlap. The text area follows the model's data,
        // and adding devices afterwards would move it.
        const uint32_t at = formTextOffset(b.model()) + 16u * static_cast<uint32_t>(row);
        for (size_t i = 0; i < text.size(); ++i) b.model().setByte(at + i, static_cast<uint8_t>(text[i]));
        // The trailer directly behind the text carries the field code. The editor finds through it
        // which field the line shows, as the visible text says nothing about it.
        storeFieldTrailer(1, code, b.model().span(at + text.size(), 4));
        setLine(row, static_cast<uint16_t>(kFormLineLabelValue | text.size()), static_cast<uint16_t>(16 * row));
    }
    // The device of an address as the cursor's device, without its page
    // state.
    void onDevice(uint16_t addressWord) {
        // Address and record must name the same device, so they are set together. For tests that
        // need the page state as well there is selectDevice.
        b.cursor().address = addressWord;
        b.cursor().record = deviceRecord(0, addressWord, b.model());
    }
    DescriptionCatalogue& catalogue() { return b.catalogue(); }
    int16_t cursorColumn() {
        int16_t column = 0;
        getViewCursor(&column, form);
        return column;
    }

    BusModelBuilder b;
    BusView& form = b.view(kFormView, kFormContentBytes);
};

// A digit goes into the place under the cursor: 5 at column 1 turns 17 into 57, the cursor steps
// to column 2, and 3 turns 57 into 53. At column 2 the cursor stays, so further digits would
// overwrite the units.
TEST_F(FormEdit, CalculationBasicsTakeTwoDigitsOfThePercentage) {
    form.viewKind = kFormCalculationBasics;
    BusConfigModel& model = b.model();
    model.setHeader(ModelWord::BusParameter5, 17);
    place(3, 1);
    EXPECT_EQ(edit(kActionDigit, 5), 1u << kFormView);
    EXPECT_EQ(model.header(ModelWord::BusParameter5), 57);
    EXPECT_EQ(cursorColumn(), 2) << "the column advances to the units";
    EXPECT_EQ(edit(kActionDigit, 3), 1u << kFormView);
    EXPECT_EQ(model.header(ModelWord::BusParameter5), 53);
    EXPECT_EQ(cursorColumn(), 2);

    // Sideways moves pass; another key is refused; Del clears the value.
    clearMessageLines();
    typeKey(kKeyLeft);
    EXPECT_EQ(lastMessageNumber(), 0);
    typeKey('x');
    EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused);
    EXPECT_EQ(model.header(ModelWord::BusParameter5), 53);
    edit(kActionDelete);
    EXPECT_EQ(model.header(ModelWord::BusParameter5), 0);
}

// The cursor keys reach the form's editor after the cursor moved: in
// every form but a device page they are no input and show no message,
// while another key is still refused.
TEST_F(FormEdit, CursorKeysInAFormAreNoInput) {
    const uint16_t kinds[] = {kFormCalculationBasics, kFormSelectDevice, kFormGroupIoAllocation,
                              kFormGroupLdAllocation, kFormConfigTest};
    for (const uint16_t kind : kinds) {
        SCOPED_TRACE(kind);
        form.viewKind = kind;
        place(4, 1);
        // Kept for comparison, because in the allocation forms this word holds the state of the
        // choice, which a mere cursor move must not alter.
        const uint16_t options = catalogue().commandWord;
        for (const int16_t key : {kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeyPgDn}) {
            SCOPED_TRACE(key);
            clearMessageLines();
            EXPECT_EQ(typeKey(key), 1u << kFormView);
            EXPECT_EQ(lastMessageNumber(), 0);
            EXPECT_EQ(catalogue().commandWord, options);
        }
        clearMessageLines();
        typeKey('x');
        EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused);
    }
}

TEST_F(FormEdit, TypedAddressIsBoundedToTheBus) {
    form.viewKind = kFormSelectDevice;
    // The flag 0x800 shares the word with the address. Typing on the address line must change just
    // the address part, so the flag is still expected after both digits and after the bounding to
    // 95.
    catalogue().addressWord = 0x800;  // a management device to add, no address yet
    place(10, 1);
    edit(kActionDigit, 9);
    EXPECT_EQ(catalogue().addressWord, 0x800 | 90);
    EXPECT_EQ(cursorColumn(), 2);
    edit(kActionDigit, 7);
    EXPECT_EQ(catalogue().addressWord, 0x800 | 95) << "97 is above 95";

    SCOPED_TRACE("from the matrix the digit is the tens");
    // The check sets the word to 63 from the cell. The 4 then replaces the tens, giving 43, and
    // the cursor jumps to column 2 of the address line so that the next digit becomes the units.
    // The flag 0x800 set above is not expected in the result.
    place(5, 4);  // address 63
    edit(kActionDigit, 4);
    EXPECT_EQ(catalogue().addressWord, 43);
    int16_t column = 0;
    EXPECT_EQ(getViewCursor(&column, form), 10);
    EXPECT_EQ(column, 2);
    clearMessageLines();
    edit(kActionEnter);
    EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused);
}

// The device cells of row 4: address 33 at column 17, 34 at column 19.
constexpr int16_t kColumnOf33 = 17;
// By the layout of the device cells, (19 - 11) / 2 is 4 with no remainder: the first side of 34.
// Address 33 is two columns to the left.
constexpr int16_t kColumnOf34 = 19;

// A choice runs through three states in commandWord: choosing, chosen, and chosen with a pending
// entry. The chosen group is in activationWord and the device waiting to be added in
// allowedActivations. The edit only notes the entry; building the form again takes it into the
// list.
TEST_F(FormEdit, GroupIoAllocationChoosesAGroupAndItsDevices) {
    form.viewKind = kFormGroupIoAllocation;
    // A reference, so that assigning to it puts the form into a given state and reading it shows
    // what the edit made of it.
    uint16_t& options = catalogue().commandWord;

    SCOPED_TRACE("a device needs a chosen group");
    place(4, kColumnOf34);
    clearMessageLines();
    edit(kActionEnter);
    EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused);
    EXPECT_EQ(options, 0);

    SCOPED_TRACE("Enter on a group chooses it");
    options = kAllocationChoosing;
    place(4, 4);  // group 3
    edit(kActionEnter);
    EXPECT_EQ(catalogue().activationWord, 3);
    EXPECT_EQ(options, kAllocationChosen);

    SCOPED_TRACE("a free device becomes the pending entry");
    place(4, kColumnOf34);
    EXPECT_TRUE(answering({}, [&] { edit(kActionEnter); }).empty());
    EXPECT_EQ(catalogue().allowedActivations, 34);
    EXPECT_EQ(options, kAllocationChosen | kAllocationPending);

    SCOPED_TRACE("a device of another group: No keeps it there");
    // Drops the pending flag of the step before; otherwise the test could not tell whether the
    // answer No had set one.
    options = kAllocationChosen;
    place(4, kColumnOf33);
    auto asked = answering({kNo, kEnter}, [&] { edit(kActionEnter); });
    ASSERT_EQ(asked.size(), 2u) << "one question: the letter, then Enter";
    EXPECT_NE(asked[0].find("group 01"), std::string::npos) << asked[0];
    EXPECT_EQ(options, kAllocationChosen);
    EXPECT_EQ(groupMembers(1, b.model()), (std::vector<uint16_t>{33}));

    SCOPED_TRACE("Yes takes it out of its groups and adds it");
    // The cursor still stands on device 33, so the same edit is simply repeated with the other
    // answer.
    asked = answering({kYes, kEnter}, [&] { edit(kActionEnter); });
    EXPECT_EQ(asked.size(), 2u);
    // Yes acts on the model at once: 33 leaves group 1, and the record of the emptied group goes
    // with it. Joining the chosen group 3 is still only pending at this point.
    EXPECT_EQ(groupRecordAt(1, b.model()), 0) << "group 1 had no other member";
    EXPECT_EQ(catalogue().allowedActivations, 33);
    EXPECT_EQ(options, kAllocationChosen | kAllocationPending);
}

TEST_F(FormEdit, GroupIoAllocationDeletesGroupsAndListedDevices) {
    form.viewKind = kFormGroupIoAllocation;
    uint16_t& options = catalogue().commandWord;
    options = kAllocationChosen;
    catalogue().activationWord = 2;
    // The list the form keeps for the chosen group, filled by hand here because the form is not
    // built. It starts with the group number 2, which entries() does not count, and 34 is stored
    // with its side, as the cell under the cursor names it.
    BusList devices = contentList(160);
    devices.start(2);
    devices.append(35);
    devices.append(kFirstSide | 34);

    SCOPED_TRACE("Del on a listed device removes it from the list");
    place(4, kColumnOf34);
    edit(kActionDelete);
    // Only the list in the form shrinks, and the change flag records that it now differs from the
    // model. Group 2 itself still exists, as the next step shows.
    EXPECT_EQ(devices.entries(), 1);
    EXPECT_EQ(devices.entry(0), 35);
    EXPECT_EQ(options, kAllocationChosen | kAllocationChanged);
    clearMessageLines();
    edit(kActionDelete);
    EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused) << "no longer listed";

    SCOPED_TRACE("Del on a group asks 953; No keeps it");
    place(4, 3);  // group 2, the chosen one
    auto asked = answering({kNo, kEnter}, [&] { edit(kActionDelete); });
    ASSERT_EQ(asked.size(), 2u) << "one question: the letter, then Enter";
    EXPECT_NE(asked[0].find("Delete this group"), std::string::npos) << asked[0];
    EXPECT_NE(groupRecordAt(2, b.model()), 0);

    SCOPED_TRACE("Yes deletes the group and the choice");
    answering({kYes, kEnter}, [&] { edit(kActionDelete); });
    EXPECT_EQ(groupRecordAt(2, b.model()), 0);
    EXPECT_EQ(options, 0);
    // Even the leading group number is gone from the list, so nothing of the deleted group remains
    // in the form.
    EXPECT_EQ(devices.used(), 0);
}

// Follows the form in the order a user works through it: type the address of an LD, choose it with
// Enter, then add groups. Each step needs the state left by the one before, except where the test
// sets a word by hand.
TEST_F(FormEdit, GroupLdAllocationChoosesAnLdAndItsGroups) {
    form.viewKind = kFormGroupLdAllocation;
    // Row 9 serves as the LD line, so place(9, ...) below always means the two-digit address
    // entry.
    form.formMark = 9;
    uint16_t& options = catalogue().commandWord;

    SCOPED_TRACE("the LD line takes two digits");
    place(9, 1);
    edit(kActionDigit, 4);
    edit(kActionDigit, 0);
    EXPECT_EQ(catalogue().addressWord, 40);
    EXPECT_EQ(cursorColumn(), 2);

    SCOPED_TRACE("an I/O device is no LD");
    // Written directly instead of typed, so that the Enter which follows meets a device that
    // exists but is not a logic device.
    catalogue().addressWord = 33;
    clearMessageLines();
    edit(kActionEnter);
    EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused);
    EXPECT_EQ(options, 0);

    SCOPED_TRACE("Enter on the LD line chooses it and goes to the groups");
    catalogue().addressWord = 40;
    options = kAllocationChoosing;
    edit(kActionEnter);
    EXPECT_EQ(catalogue().activationWord, 40);
    EXPECT_EQ(options, kAllocationChosen);
    int16_t column = 0;
    // Choosing moves the cursor to row 2, column 1, which is group 0, the first cell of the
    // groups.
    EXPECT_EQ(getViewCursor(&column, form), 2);
    EXPECT_EQ(column, 1);

    SCOPED_TRACE("Enter on a group: a slave while there are two LDs");
    BusList groups = contentList(80);
    // The list must belong to the chosen LD before a group is added to it; the form is not built
    // here, so the test starts it.
    groups.start(40);
    place(2, 2);  // group 1
    edit(kActionEnter);
    // The group number and the kind of access share the word. Entered with M in the next step, the
    // same group stands there as a plain 1: the master is the entry without the slave flag.
    EXPECT_EQ(catalogue().allowedActivations, 1 | kSlaveAccess);
    EXPECT_EQ(options, kAllocationChosen | kAllocationPending);

    SCOPED_TRACE("M on a group without a master adds it as master without a question");
    options = kAllocationChosen;
    EXPECT_TRUE(answering({}, [&] { typeKey('m'); }).empty());
    EXPECT_EQ(catalogue().allowedActivations, 1);
    EXPECT_EQ(options, kAllocationChosen | kAllocationPending);
}

// Group 2 belongs to LD 41, so making LD 40 its master needs a confirmation. Yes only leaves a
// pending entry 2; the model still names 41 as master, because nothing is stored before the
// allocation itself is.
TEST_F(FormEdit, AnotherMasterOfAGroupIsAskedFor) {
    form.viewKind = kFormGroupLdAllocation;
    form.formMark = 9;
    uint16_t& options = catalogue().commandWord;
    options = kAllocationChosen;
    catalogue().activationWord = 40;
    contentList(80).start(40);
    place(2, 3);  // group 2, whose master is LD 41

    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        // Both rounds start from the same state, so the Yes round cannot pass on something the No
        // round left.
        options = kAllocationChosen;
        catalogue().allowedActivations = 0;
        const auto asked = answering({yes ? kYes : kNo, kEnter}, [&] { typeKey('M'); });
        ASSERT_EQ(asked.size(), 2u) << "one question: the letter, then Enter";
        EXPECT_NE(asked[0].find("master already"), std::string::npos) << asked[0];
        EXPECT_EQ(catalogue().allowedActivations, yes ? 2 : 0);
        EXPECT_EQ(options, yes ? kAllocationChosen | kAllocationPending : kAllocationChosen);
        EXPECT_EQ(contentList(400).entries(), 0) << "the masters are listed only while asked";
    }
    EXPECT_EQ(ldGroupWords(41, b.model()), (std::vector<uint16_t>{2})) << "the model is not changed";
}

// The same key means two things by the place of the cursor. On a group it takes the group from the
// list in the form; on the LD line it deletes the LD's allocation in the model, and therefore only
// there a question is asked.
TEST_F(FormEdit, GroupLdAllocationDeletesTheLdOrAGroupOfItsList) {
    form.viewKind = kFormGroupLdAllocation;
    form.formMark = 9;
    uint16_t& options = catalogue().commandWord;
    options = kAllocationChosen;
    catalogue().activationWord = 41;
    catalogue().addressWord = 41;
    BusList groups = contentList(80);
    groups.start(41);
    groups.append(2);

    SCOPED_TRACE("Del on a listed group");
    place(2, 3);
    edit(kActionDelete);
    EXPECT_EQ(groups.entries(), 0);
    EXPECT_EQ(options, kAllocationChosen | kAllocationChanged);
    clearMessageLines();
    // Row 2, column 5 is 0 + 5 - 1, group 4, which was never in the list.
    place(2, 5);
    edit(kActionDelete);
    EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused) << "group 4 is not listed";

    SCOPED_TRACE("Del on the LD line asks 952");
    place(9, 1);
    auto asked = answering({kNo, kEnter}, [&] { edit(kActionDelete); });
    ASSERT_EQ(asked.size(), 2u) << "one question: the letter, then Enter";
    EXPECT_NE(asked[0].find("Delete this LD"), std::string::npos) << asked[0];
    EXPECT_EQ(ldGroupWords(41, b.model()), (std::vector<uint16_t>{2}));
    answering({kYes, kEnter}, [&] { edit(kActionDelete); });
    EXPECT_TRUE(ldGroupWords(41, b.model()).empty());
    EXPECT_EQ(options, 0);
    EXPECT_EQ(groups.used(), 0);
}

// On a device page the form's editor and cursor check hand over to the handler of the device type.
// The action is first put into the cursor's fieldAction, complete with digit and slot, so that the
// handler can see what was typed.
TEST_F(FormEdit, ADevicePageEditsAndChecksItsOwnFields) {
    form.viewKind = kFormDeviceSpecific;
    b.typedDevice(50, buskind::kIo, 0x0999);  // a type of the generic handler
    selectDevice(0, 50, b.cursor(), b.model());
    // After selectDevice, so that the trace holds only the calls made by the edits and the check.
    plat::clearCallTrace();
    edit(kActionDigit, 1);
    EXPECT_EQ(b.cursor().fieldAction, actionOf(kActionDigit, kFormView, 1));
    checkFormCursor(form);
    // A key of the device form reaches it from whichever view was current.
    editBusField(actionOf(kActionDevicePage, kListView, 2), b.session());
    EXPECT_EQ(b.cursor().fieldAction, actionOf(kActionDevicePage, kListView, 2));
    const auto& trace = plat::callTrace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "udevice_xxxx 0xA 50"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "udevice_xxxx 0x9 50"), trace.end());
}

}  // namespace

// ---------------------------------------------------------------------------
// The properties view: table views in form layout
// ---------------------------------------------------------------------------

namespace {

using namespace testing_support::keys;

constexpr uint16_t kPlainType = 0x0999;  // a device type of the generic handler

class PropertiesEdit : public TableViewFixture {
protected:
    void SetUp() override {
        TableViewFixture::SetUp();
        // The header is a global that outlives the test. Its flags are saved and then cleared, so
        // that every test starts without the fieldbus option whatever the loaded data says.
        savedTypeFlags = g_configDbHeader->typeFlags;
        g_configDbHeader->typeFlags = 0;
    }
    void TearDown() override {
        // Written back before the base class takes its data down, while the header is still the
        // one the flags were read from.
        g_configDbHeader->typeFlags = savedTypeFlags;
        TableViewFixture::TearDown();
    }
    // The form of a table kind, prepared and shown, the cursor on the line
    // of data column `column`.
    void openForm(uint16_t kind, int column) {
        setUpTable(kind, kViewFormLayout);
        // A failed ASSERT only leaves this helper and the calling test goes on, so one failure
        // here may be followed by others in the test.
        ASSERT_EQ(prepare(), 0);
        show();
        // In form layout each data column has a line of its own. Columns count from 1, so column 6
        // is the line firstLine + 5.
        onLine(view->firstLine + column - 1);
    }
    void onLine(int line, int16_t column = 1) { setViewCursor(static_cast<int16_t>(line), column, *view); }
    uint16_t edit(uint16_t kind, uint16_t digit = 0) {
        return editBusField(static_cast<uint16_t>(kind | digit << 4 | kPropertiesView), bus.session());
    }
    // An edit with keys given at its waits; the help number and the message
    // line of every wait.
    uint16_t editWithKeys(uint16_t kind, std::vector<plat::InputEvent> script, uint16_t digit = 0) {
        // Messages and records of an earlier edit are removed first, so that the lines collected
        // at the waits belong to this edit alone and a leftover message does not ask for a key of
        // its own.
        clearMessageLines();
        helpAtWaits.clear();
        linesAtWaits.clear();
        waitScreens.clear();
        feedKeys(std::move(script), [this](int) {
            helpAtWaits.push_back(g_currentHelpNumber);
            linesAtWaits.push_back(messageLine());
        });
        const uint16_t result = edit(kind, digit);
        EXPECT_TRUE(allKeysTaken());
        // Copied before the next feed, so that the test can still look at the screens afterwards.
        screensAtWaits = waitScreens;
        feedKeys({});
        return result;
    }
    bool shownAtAWait(const std::string& text) const {
        for (const std::string& line : linesAtWaits)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // Reads a word of the table entry of address 32, the device whose form most of these tests
    // open. Words are two bytes, hence the factor.
    uint16_t mdWord(uint16_t word) { return bus.model().word(deviceTableEntry(32, bus.model()) + 2u * word); }

    uint16_t savedTypeFlags = 0;
    std::vector<uint16_t> helpAtWaits;
    std::vector<std::string> linesAtWaits;
    std::vector<std::string> screensAtWaits;
};

TEST_F(PropertiesEdit, BusLoadTablePlacesTheCursorOnceOnTheNumberOfEvents) {
    exampleBus();
    // With the number of events missing, the table leads the user to that line when it is first
    // shown.
    bus.model().setWord(2u * 12, 0);  // no number of events given
    setUpTable(0x5000, kViewFormLayout);
    ASSERT_EQ(prepare(), 0);
    show();
    // Showing the table checks the cursor's place.
    const int first = view->firstLine;
    EXPECT_EQ(view->helpNumber, help::kBusLoadTable);
    EXPECT_EQ(getViewCursor(nullptr, *view), first + 4) << "the line of field 121";
    // The request to place the cursor is used up by the first check. If it stayed set, every later
    // check would drag the cursor back to this line.
    EXPECT_EQ(view->formMark, kViewNoCursor);

    // Once only: the cursor may go elsewhere afterwards.
    onLine(first, 1);
    EXPECT_EQ(checkFormCursor(*view), 0);
    int16_t column = 0;
    EXPECT_EQ(getViewCursor(&column, *view), first);
    EXPECT_EQ(column, 0) << "a value field has no mark";
    EXPECT_EQ(view->markedCell, 0);
    onLine(first + 3, 1);
    EXPECT_EQ(checkFormCursor(*view), 1) << "a heading is not editable";
    onLine(view->bottomLine + 2, 1);
    EXPECT_EQ(checkFormCursor(*view), 1);
    EXPECT_EQ(getViewCursor(nullptr, *view), view->bottomLine - 1) << "pulled into the window";
}

// The send data are shown as a hex dump of 16 bytes a row, two columns to a byte. With 18 bytes
// the first row has 32 columns and the second only 4, and a column beyond the end is pulled back.
// The mark skips the gap between bytes: column 32 is at 32 + 31 / 2 + 6 = 53.
TEST_F(PropertiesEdit, TelegramDigitsGoIntoTheRequestCodeAndTheSendData) {
    BusDeviceMasks masks{};
    bus.session().deviceMasks = &masks;
    // 16 + 2, chosen so that the last row is short and its end can be tested.
    bus.session().sendLength = 18;
    bus.session().requestCode = 0x12;
    setUpTable(0x6100, kViewFormLayout);
    ASSERT_EQ(prepare(), 0);
    show();
    const int first = view->firstLine;
    const int label = view->labelWidth;
    struct CheckCase {
        const char* what;
        int line;
        int16_t column;
        uint16_t result;
        int16_t column2;
        int mark;
    } checks[] = {
        {"request code: two digits", 0, 5, 0, 2, label + 2 + 2},
        {"request code: the first", 0, 0, 0, 1, label + 2 + 1},
        {"the dump's title", 3, 1, 1, 0, -1},
        {"the dump's heading", 4, 1, 1, 0, -1},
        {"a hex row of 16 bytes", 6, 40, 0, 32, 32 + 31 / 2 + 6},
        {"a hex row of 2 bytes", 7, 9, 0, 4, 4 + 3 / 2 + 6},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.what);
        onLine(first + c.line, c.column);
        view->markedCell = 0x0199;
        EXPECT_EQ(checkFormCursor(*view), c.result);
        int16_t column = 0;
        getViewCursor(&column, *view);
        EXPECT_EQ(column, c.column2);
        // The title and heading lines are passed over, and for them the mark is not compared.
        if (c.mark >= 0) {
            EXPECT_EQ(view->markedCell, 0x100 | c.mark);
        }
    }

    onLine(first, 1);
    // These fields are hexadecimal, so A is accepted here. It replaces the high nibble, 0x12
    // becoming 0xA2, and the cursor step lets the 5 complete 0xA5.
    EXPECT_EQ(edit(kActionDigit, 0xA), 1u << kPropertiesView);
    EXPECT_EQ(edit(kActionDigit, 5), 1u << kPropertiesView);
    EXPECT_EQ(bus.session().requestCode, 0xA5);
    clearMessageLines();
    EXPECT_EQ(edit(kActionEnter), 0xFFFF);
    EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused);

    // The second row holds bytes 16 and 17: odd columns the high nibbles.
    onLine(first + 7, 1);
    edit(kActionDigit, 0xC);
    edit(kActionDigit, 3);
    edit(kActionDigit, 0xF);
    edit(kActionDigit, 0xE);
    // The cursor has reached column 4, the low nibble of byte 17, and cannot go further. The E
    // made the byte 0xFE and this D replaces the E, giving 0xFD, while byte 18 beyond the send
    // length stays untouched.
    edit(kActionDigit, 0xD);
    EXPECT_EQ(masks.bytes[16], 0xC3);
    EXPECT_EQ(masks.bytes[17], 0xFD) << "the column stays on the row's last digit";
    EXPECT_EQ(masks.bytes[18], 0);
}

// During the entry the help number of the field, 7420, is in force, and whatever was set before
// must return on both ways out, Enter and Esc. The cases build on each other: the Esc case expects
// the 75 stored by the case before it.
TEST_F(PropertiesEdit, ValueEntryShowsTheFieldsHelpAndStoresTheValue) {
    exampleBus();
    BusView& list = bus.view(kListView);
    // Marked as prepared so that the test can see a stored value taking the mark away.
    list.style = kViewPrepared;
    g_currentHelpNumber = 7600;
    openForm(0xB000 | kFirstSide | 32, 6);  // the event timeout, field 20
    const struct {
        const char* what;
        uint16_t action, digit;
        std::vector<plat::InputEvent> keys;
        uint16_t result, value;
    } cases[] = {
        {"Enter opens the value", kActionEnter, 0, typed("120") + std::vector{kEnter}, 1u << kPropertiesView, 120},
        {"a digit starts it", kActionDigit, 7, typed("5") + std::vector{kEnter}, 1u << kPropertiesView, 75},
        {"Esc keeps it", kActionEnter, 0, typed("9") + std::vector{kEsc}, 0xFFFF, 75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(editWithKeys(c.action, c.keys, c.digit), c.result);
        EXPECT_EQ(mdWord(kMdEventTimeoutWord), c.value);
        ASSERT_FALSE(helpAtWaits.empty());
        EXPECT_EQ(helpAtWaits[0], 7420);
        EXPECT_EQ(g_currentHelpNumber, 7600) << "the help before the entry is back";
    }
    EXPECT_EQ(list.style & kViewPrepared, 0) << "the list is prepared again";
    EXPECT_NE(bus.model().header(ModelWord::AlteredFlags) & kBusEventTimeoutEntered, 0);
    clearMessageLines();
    EXPECT_EQ(edit(kActionDelete), 0xFFFF);
    EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused);
}

TEST_F(PropertiesEdit, RouterCorrectionTimeNeedsTheFieldbusOption) {
    exampleBus();
    openForm(0xB000 | kFirstSide | 32, 8);  // field 19, 2 ms
    // Without the option the entry still takes its Enter and reports the view's bit; only the
    // message and the unchanged word 0 tell that nothing was stored.
    EXPECT_EQ(editWithKeys(kActionDigit, {kEnter}, 3), 1u << kPropertiesView);
    EXPECT_EQ(mdWord(kMdRouterWord), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kFieldbusOptionOff);

    g_configDbHeader->typeFlags = 0x2000;
    EXPECT_EQ(editWithKeys(kActionDigit, {kEnter}, 3), 1u << kPropertiesView);
    EXPECT_EQ(mdWord(kMdRouterWord), 3);
    EXPECT_EQ(helpAtWaits.at(0), 7419);

    // Beyond half the cycle time the rate leaves (90 ms at 500 kBit/s) the
    // entry is refused and repeats.
    EXPECT_EQ(editWithKeys(kActionDigit, typed("6") + std::vector{kEnter, kEsc}, 4), 0xFFFF);
    EXPECT_TRUE(shownAtAWait("does not fit"));
    EXPECT_EQ(mdWord(kMdRouterWord), 3);
}

// The menu opens on the current code, so the arrow keys count from there. The cases run in
// sequence: 4 goes up to 2, two down to 4 is refused without the option and leaves 2, Esc leaves
// 2, and with the option the same keys store 4.
TEST_F(PropertiesEdit, TransmissionRateIsPickedFromItsMenu) {
    exampleBus();
    openForm(0xB000 | kFirstSide | 32, 5);  // field 24; the rate code is 4
    const struct {
        const char* what;
        uint16_t typeFlags;
        std::vector<plat::InputEvent> keys;
        uint16_t result, rate, message;
    } cases[] = {
        {"two up from the current code", 0, {kUp, kUp, kEnter}, 1u << kPropertiesView, 2, 0},
        {"500 kBit/s without the option", 0, {kDown, kDown, kEnter}, 0xFFFF, 2, msg::kFieldbusOptionOff},
        {"Esc keeps the rate", 0, {kDown, kEsc}, 0xFFFF, 2, 0},
        {"500 kBit/s with the option", 0x2000, {kDown, kDown, kEnter}, 1u << kPropertiesView, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_configDbHeader->typeFlags = c.typeFlags;
        EXPECT_EQ(editWithKeys(kActionEnter, c.keys), c.result);
        EXPECT_EQ(mdWord(kMdRateWord), c.rate);
        EXPECT_EQ(lastMessageNumber(), c.message);
        ASSERT_FALSE(screensAtWaits.empty());
        // Taken from the screen at the first wait, when the menu is open but no key has been used
        // yet.
        const std::string top = screenRow(screensAtWaits[0], 12);
        // The menu's frame starts at column 46, its title inside it.
        EXPECT_GE(static_cast<uint8_t>(top[46]), 0xB3) << "a frame corner";
        EXPECT_GT(top.find("Transm. rate"), 46u) << top;
    }
}

// The fieldbus option as the controller-type catalogue gives it: type 20
// may take 500 kBit/s, its variant 21 may not.
TEST_F(PropertiesEdit, TheHighestRateFollowsTheFieldbusOptionOfTheShippedControllerType) {
    const struct {
        uint16_t type;
        uint16_t result, rate, message;
    } cases[] = {{20, 1u << kPropertiesView, 4, 0}, {21, 0xFFFF, 2, msg::kFieldbusOptionOff}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Each type gets a fresh fixture, as the bus and the stored rate of the previous round
        // must not carry over.
        TearDown();
        SetUp();
        ControllerParameters params = shippedTypeParameters(dir.path(), c.type);
        ControllerParameters* const saved = g_configDbHeader;
        // The global now points to a local object. It has to be set back before the round ends:
        // params is destroyed then, and TearDown writes the saved flags through this pointer.
        g_configDbHeader = &params;
        exampleBus();
        openForm(0xB000 | kFirstSide | 32, 5);  // field 24, the rate
        // The example bus has rate code 4, the very code the test wants to pick. Starting from 2
        // makes a successful change visible, and two steps down reach 4.
        bus.model().setWord(deviceTableEntry(32, bus.model()) + 2u * kMdRateWord, 2);
        EXPECT_EQ(editWithKeys(kActionEnter, {kDown, kDown, kEnter}), c.result);
        EXPECT_EQ(mdWord(kMdRateWord), c.rate);
        EXPECT_EQ(lastMessageNumber(), c.message);
        g_configDbHeader = saved;
    }
}

// In a table the cursor's column selects the field, where in form layout its line does. Columns
// outside the table are clamped: 14 acts as the last column and 0 as the first.
TEST_F(PropertiesEdit, ATableViewEditsTheFieldOfTheCursorsColumn) {
    bus.typedDevice(40, buskind::kIo, kPlainType).typedDevice(41, buskind::kIo, kPlainType);
    BusView& form = bus.view(kFormView, kFormContentBytes);
    setUpTable(0x2000 | kFirstSide | 41);
    ASSERT_EQ(prepare(), 0);
    const struct {
        const char* what;
        int16_t column;
        uint16_t result;
        uint16_t message;
    } cases[] = {
        {"the untested outputs open their device page", 10, 1u << kFormView, 0},
        {"beyond the last column: the last", 14, 1u << kFormView, 0},
        {"column 0 counts as the first, the address", 0, 0xFFFF, msg::kFieldInputRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both marks of an open device page are removed before each case, so a page opened by the
        // case before cannot make this one pass.
        form.viewKind = 0;
        bus.cursor().devicePage = 0;
        onLine(view->firstLine + 1, c.column);
        clearMessageLines();
        EXPECT_EQ(edit(kActionEnter), c.result);
        EXPECT_EQ(lastMessageNumber(), c.message);
        const bool page = c.result == 1u << kFormView;
        EXPECT_EQ(form.viewKind & 0xF000, page ? kFormDeviceSpecific : 0);
        EXPECT_EQ(bus.cursor().devicePage, page ? 7 : 0);
    }
}

// With a single LD on the bus there is no doubt who gets a new group, so the LD's list is extended
// along with the move. With its first member taken away, group 1 survives because 34 has joined it
// in the first step.
TEST_F(PropertiesEdit, AGroupChangeMovesTheDeviceAndGivesTheGroupToTheOnlyLd) {
    bus.typedDevice(40, buskind::kLogic, kPlainType);
    bus.typedDevice(33, buskind::kIo, kPlainType).typedDevice(34, buskind::kIo, kPlainType);
    bus.group(1, {33}).ld(40, {1});
    BusConfigModel& model = bus.model();

    SCOPED_TRACE("a device in no group joins one without a question");
    openForm(0x8000 | kFirstSide | 34, 5);  // field 33
    // The extra bit 0 shows that the view in slot 0 is concerned too, beside the properties view.
    EXPECT_EQ(editWithKeys(kActionDigit, {kEnter}, 1), (1u << kPropertiesView) | 1u);
    EXPECT_EQ(groupMembers(1, model), (std::vector<uint16_t>{33, 34}));
    EXPECT_EQ(ldGroupWords(40, model), (std::vector<uint16_t>{1}));

    SCOPED_TRACE("No keeps the device in its group");
    openForm(0x8000 | kFirstSide | 33, 5);
    // The first Enter ends the number, the letter and the second Enter answer the question. On No
    // neither the old group nor the cursor's group may have changed, and group 3 must not have
    // been created.
    EXPECT_EQ(editWithKeys(kActionDigit, {kEnter, kNo, kEnter}, 3), 0xFFFF);
    EXPECT_TRUE(shownAtAWait("group 01"));
    EXPECT_EQ(groupMembers(1, model), (std::vector<uint16_t>{33, 34}));
    EXPECT_EQ(groupRecordAt(3, model), 0);
    EXPECT_EQ(bus.cursor().group, 1);

    SCOPED_TRACE("Yes moves it; the only LD gets the new group");
    // Here the question is answered with Enter alone, which accepts Yes as the preset answer.
    EXPECT_EQ(editWithKeys(kActionDigit, {kEnter, kEnter}, 3), (1u << kPropertiesView) | 1u);
    EXPECT_EQ(groupMembers(1, model), (std::vector<uint16_t>{34}));
    EXPECT_EQ(groupMembers(3, model), (std::vector<uint16_t>{33}));
    EXPECT_EQ(ldGroupWords(40, model), (std::vector<uint16_t>{1, 3}));
}

}  // namespace

namespace {

// The field code in a line's trailer decides what an edit does: it opens a page or form, calls
// another editor, or is refused. Each case builds one line with its code and looks at all the
// traces that choice leaves.
TEST_F(FormEdit, FieldCodesOfTheFormLines) {
    b.typedDevice(50, buskind::kIo, kPlainTypeForPages);
    onDevice(50);
    BusView& properties = b.view(kPropertiesView);
    // Shown but without a window, so that closing it can be seen in the style alone.
    properties.style = kViewShown;
    properties.window = kViewNoWindow;
    struct Case {
        const char* what;
        uint16_t code, action;
        uint16_t result;
        uint16_t formKind;  // the form view's kind afterwards, 0 unchanged
        const char* trace;  // a call the edit makes, or ""
        uint16_t message;
    } cases[] = {
        {"a device page", 7, kActionEnter, 1u << kFormView, kFormDeviceSpecific, "", 0},
        {"the two-pole outputs page", 11, kActionEnter, 1u << kFormView, kFormDeviceSpecific, "", 0},
        {"the calculation basics", 120, kActionEnter, 1u << kFormView, kFormCalculationBasics, "", 0},
        // No access key is set in this program directory: the editor refuses.
        {"the device-object table", 133, kActionEnter, 1u << kListView, 0, "editDeviceObjects 50", msg::kNotAvailable},
        {"the alarm page", 36, kActionDigit | 3 << 4, 1u << kFormView, 0, "editBusAlarms 10", 0},
        {"a field without an edit", 10, kActionEnter, 0xFFFF, 0, "", msg::kFieldInputRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Kind, formView and devicePage are reset to values none of the opened pages uses, so each
        // case has to set them itself.
        form.viewKind = kFormConfigTest;
        b.session().formView = 0;
        b.cursor().devicePage = 0;
        fieldLine(3, c.code);
        place(3, 1);
        clearMessageLines();
        plat::clearCallTrace();
        EXPECT_EQ(editBusField(actionOf(c.action, kFormView), b.session()), c.result);
        // The form's kind is in the top four bits; the low bits may differ and are masked out.
        EXPECT_EQ(form.viewKind & 0xF000, c.formKind != 0 ? c.formKind : kFormConfigTest);
        if (c.formKind != 0) {
            EXPECT_EQ(b.session().formView, kFormView);
        }
        if (c.formKind == kFormDeviceSpecific) {
            EXPECT_EQ(b.cursor().devicePage, c.code);
        }
        if (*c.trace != '\0') {
            const auto& trace = plat::callTrace();
            EXPECT_NE(std::find(trace.begin(), trace.end(), c.trace), trace.end());
        }
        if (c.code == 36) {
            EXPECT_EQ(b.cursor().fieldAction, actionOf(c.action, kFormView)) << "the page edits with the action";
        }
        EXPECT_EQ(lastMessageNumber(), c.message);
    }
    EXPECT_EQ(properties.style & kViewShown, 0) << "the device-object table closes the properties view";

    SCOPED_TRACE("address fields of the forms take the cursor from column 1");
    fieldLine(3, 62);
    // Set without the check, because the check would already move the cursor to column 1 and the
    // editor's own correction would not be seen.
    setViewCursor(3, 0, form);
    edit(kActionEnter);
    EXPECT_EQ(cursorColumn(), 1);

    SCOPED_TRACE("a plain line does nothing, a line of a text label refuses");
    // Both kinds of line return 0xFFFF. The difference is the message: a plain line stays silent,
    // a text label line shows the refusal.
    setLine(4, kFormLinePlain | 8, 0);
    setViewCursor(4, 1, form);
    clearMessageLines();
    EXPECT_EQ(edit(kActionEnter), 0xFFFF);
    EXPECT_EQ(lastMessageNumber(), 0);
    setLine(5, kFormLineTabtxt | 12, kFormNoValue);
    setViewCursor(5, 1, form);
    EXPECT_EQ(edit(kActionEnter), 0xFFFF);
    EXPECT_EQ(lastMessageNumber(), msg::kFieldInputRefused);
}

// The behaviour is one bit for each device, kept in a side file and not in the model. Whether it
// may be changed depends on type, version and side: type 1 needs version 0x0200, and the second
// side of device 50 is refused although its first side toggles.
TEST_F(FormEdit, SignalChangeBehaviourTogglesOnlyForTheListedTypes) {
    b.typedDevice(50, buskind::kIo, 17, 1, 0x0100)
        .typedDevice(51, buskind::kIo, 1, 1, 0x0100)
        .typedDevice(52, buskind::kIo, 1, 1, 0x0200)
        .typedDevice(53, buskind::kIo, 258, 1, 0x0100);
    // The form text lies behind the model's free pointer: the devices go
    // in first.
    form.viewKind = kFormConfigTest;
    fieldLine(3, 131);
    place(3, 1);
    const auto behaviour = [this](uint16_t addressWord) {
        // A value that is preset in case the file has nothing to give. The checks compare before
        // and after, so they do not depend on what was stored.
        uint8_t value = 0xEE;
        addFile(kSideGet, &b.session(), addressWord, &value);
        return value;
    };
    const struct {
        const char* what;
        uint16_t addressWord;
        bool toggles;
    } cases[] = {
        {"type 17", 50, true},
        {"type 258", 53, true},
        {"type 1 before version 2", 51, false},
        {"type 1 from version 2", 52, true},
        {"the second instance", 50 | kSecondSide, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        onDevice(c.addressWord);
        clearMessageLines();
        const uint8_t before = behaviour(c.addressWord);
        edit(kActionEnter);
        EXPECT_EQ(behaviour(c.addressWord), c.toggles ? before ^ 1 : before);
        EXPECT_EQ(lastMessageNumber(), c.toggles ? 0 : msg::kFieldInputRefused);
        if (c.toggles) {
            // The second toggle proves that the edit flips the bit and does not just set it, and
            // it leaves the file as it was found.
            edit(kActionEnter);
            EXPECT_EQ(behaviour(c.addressWord), before) << "and back";
        }
    }
}

}  // namespace

namespace {

// The user texts of an I/O device's form: field 128 is the form's eighth
// line.
class UserText : public PropertiesEdit {
protected:
    void SetUp() override {
        PropertiesEdit::SetUp();
        bus.typedDevice(33, buskind::kIo, kPlainType);
        // The comments are stored in a file, which outlives the bus of the test. The text found
        // there is kept and put back in TearDown, before the base class closes things down.
        saved = deviceCommentFile(kSideGet, &bus.session(), 33, 1, nullptr);
        openForm(0x8000 | kFirstSide | 33, 8);
    }
    void TearDown() override {
        deviceCommentFile(kSideSet, &bus.session(), 33, 1, saved.c_str());
        PropertiesEdit::TearDown();
    }
    std::string stored() { return deviceCommentFile(kSideGet, &bus.session(), 33, 1, nullptr); }

    std::string saved;
};

// A stored line always has 18 characters, filled with blanks. "Pump " and the seven special
// letters make 12, so six blanks follow.
TEST_F(UserText, TakesUmlautsAndAtMostEighteenCharacters) {
    const std::string umlauts = "\x84\x94\x81\x8E\x99\x9A\xE1";  // the console code page's
    // With the line full, every further character replaces the last one: after a to r, the s takes
    // the place of r and the t that of s, which leaves a to q and t. The text with \x80 is written
    // in two parts because a following B would be read as another digit of the escape.
    const struct {
        const char* what;
        uint16_t action;
        int16_t lastKey;
        std::vector<plat::InputEvent> keys;
        uint16_t result;
        std::string text;  // the line as stored, 18 characters
    } cases[] = {
        {"umlauts and sharp s", kActionEnter, kKeyEnter, typed("Pump " + umlauts) + std::vector{kEnter},
         1u << kPropertiesView, "Pump " + umlauts + "      "},
        {"a typed letter starts the text", kActionOtherKey, 'V', typed("alve") + std::vector{kEnter},
         1u << kPropertiesView, "Valve" + std::string(13, ' ')},
        {"a key outside the filter is not taken", kActionEnter, kKeyEnter,
         typed(std::string("A\x80") + "B") + std::vector{kEnter}, 1u << kPropertiesView, "AB" + std::string(16, ' ')},
        {"Esc keeps the text", kActionEnter, kKeyEnter, typed("zz") + std::vector{kEsc}, 0xFFFF, std::string(18, ' ')},
        {"twenty characters typed: eighteen stay", kActionEnter, kKeyEnter,
         typed("abcdefghijklmnopqrst") + std::vector{kEnter}, 1u << kPropertiesView, "abcdefghijklmnopqt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        deviceCommentFile(kSideSet, &bus.session(), 33, 1, "");
        // An entry started by a letter takes its first character from lastKey: the V is not among
        // the typed keys, yet it begins "Valve".
        view->lastKey = c.lastKey;
        EXPECT_EQ(editWithKeys(c.action, c.keys), c.result);
        EXPECT_EQ(stored(), c.text);
    }

    SCOPED_TRACE("the text is inserted before the line as it was");
    deviceCommentFile(kSideSet, &bus.session(), 33, 1, "Valve");
    // The entry opens with the cursor at the start and in insert mode, so the old text moves
    // right: two new characters and "Valve" make 7, filled with 11 blanks.
    editWithKeys(kActionEnter, typed("1 ") + std::vector{kEnter});
    EXPECT_EQ(stored(), "1 Valve" + std::string(11, ' '));
}

TEST_F(UserText, AWindowThatCannotBeOpenedShows902) {
    const uint16_t position = view->position;
    // The high byte of the position is the row and the low byte the column. Row 30 leaves no room
    // for the entry window, while the column is kept as it was.
    view->position = static_cast<uint16_t>(30 << 8 | (position & 0xFF));
    // The letter that would start the text. If the failed edit had already queued it, it would
    // turn up in front of the x typed further down.
    view->lastKey = 'Q';
    clearMessageLines();
    EXPECT_EQ(edit(kActionOtherKey), 0xFFFF);
    EXPECT_EQ(lastMessageNumber(), 902);
    EXPECT_EQ(stored(), saved);

    // The typed key is not left for the next input.
    view->position = position;
    view->lastKey = kKeyEnter;
    deviceCommentFile(kSideSet, &bus.session(), 33, 1, "");
    editWithKeys(kActionEnter, typed("x") + std::vector{kEnter});
    EXPECT_EQ(stored(), "x" + std::string(17, ' '));
}

// The check and the edit of this table kind are left to the alarm page, which has its own rows and
// highlight. The fourth line belongs to alarm index 3.
TEST_F(PropertiesEdit, AlarmPageChecksAndEditsItsOwnLines) {
    setUpTable(0x6120, kViewFormLayout);
    ASSERT_EQ(prepare(), 0);
    // The page's lines down to its code row (form line 4), as the alarm
    // page writes them.
    const int line = view->firstLine;
    for (int k = 0; k < 4; ++k) {
        // The two bytes of the line's first word: the length 20 below and the line type above, the
        // only parts the test fills.
        view->content[4 * (line + k)] = 20;
        view->content[4 * (line + k) + 1] = 0x52;
    }
    view->endLine = static_cast<int16_t>(line + 4);
    view->topLine = static_cast<int16_t>(line);
    view->bottomLine = static_cast<int16_t>(line + 4);
    onLine(line + 3, 4);
    view->markedCell = 0;
    EXPECT_EQ(checkFormCursor(*view), 0);
    EXPECT_EQ(view->markedCell, 1 << 8 | (8 + 3 + 2)) << "the page's own highlight on the fourth alarm";
    EXPECT_EQ(edit(kActionDigit, 0xA), 1u << kPropertiesView);
    EXPECT_EQ(bus.cursor().fieldAction, kActionDigit | 0xA << 4 | kPropertiesView);
    // Read from the model, so the digit has passed through fieldAction to the page and has been
    // stored there.
    EXPECT_EQ(alarmWord(bus.model(), 3), 0x00C0) << "the edge A typed as a hex digit reached the page";
}

}  // namespace

namespace {

// The allocation forms as the form builder makes them: the edits choose
// and add, and building the form again takes the pending entry into its
// list.
class BuiltAllocationForm : public BusScreenFixture {
protected:
    void SetUp() override {
        BusScreenFixture::SetUp();
        b.device(40, buskind::kLogic).device(41, buskind::kLogic);
        b.typedDevice(33, buskind::kIo, 5).typedDevice(34, buskind::kIo, 5);
        b.group(1, {33});
        form.context = &b.catalogue();
    }
    std::string build() {
        // The number of lines is known only after building, and the window is set to it so that
        // the cursor check can reach every line, the member line at the end included.
        const uint16_t lines = buildForm(b.session(), form);
        form.endLine = form.bottomLine = static_cast<int16_t>(lines);
        form.labelWidth = static_cast<int16_t>(result.labelWidth);
        const auto text = formLines(form, b.model());
        // The last line lists the members of the current choice. The test for an empty form is
        // needed because back() must not be called on an empty vector.
        return text.empty() ? std::string() : text.back();
    }
    void on(int16_t row, int16_t column, uint16_t kind, uint16_t digit = 0) {
        // Cursor, check, edit, in this order: the check fills in the group or address that the
        // edit then uses.
        setViewCursor(row, column, form);
        checkFormCursor(form);
        editBusField(static_cast<uint16_t>(kind | digit << 4 | kFormView), b.session());
    }

    BusModelBuilder b;
    BusView& form = b.view(kFormView, kFormContentBytes);
    FormResult result;
};

// The form is built after every edit because a pending entry is a single word, and only building
// moves it into the list. Choosing group 1 first loads its member 33 from the model; 34 is then
// added at column 19, and Del at column 17 takes 33 away.
TEST_F(BuiltAllocationForm, GroupToDevices) {
    form.viewKind = kFormGroupIoAllocation;
    build();
    on(4, 2, kActionEnter);  // group 1
    EXPECT_EQ(build(), "  |01 : 33");
    on(4, 19, kActionEnter);  // device 34
    EXPECT_EQ(build(), "  |01 : 33-34");
    EXPECT_EQ(b.catalogue().commandWord & kAllocationChanged, kAllocationChanged);
    on(4, 17, kActionDelete);  // device 33
    EXPECT_EQ(build(), "  |01 : 34");
}

// Two digits and Enter choose LD 41, which has no groups, so the list is shown as dashes. Row 2,
// column 2 is group 1; after the next build it is in the list and the change flag is set.
TEST_F(BuiltAllocationForm, GroupsToAnLd) {
    form.viewKind = kFormGroupLdAllocation;
    build();
    // No LD has groups yet: the LD line follows the list of existing LDs.
    EXPECT_EQ(form.formMark, 8);
    on(8, 1, kActionDigit, 4);
    on(8, 2, kActionDigit, 1);
    on(8, 2, kActionEnter);
    EXPECT_EQ(b.catalogue().activationWord, 41);
    EXPECT_EQ(build(), "  |41 : ---");
    on(2, 2, kActionEnter);  // group 1, a slave: there are two LDs
    EXPECT_EQ(build(), "  |41 : 1");
    EXPECT_EQ(b.catalogue().commandWord & kAllocationChanged, kAllocationChanged);
}

}  // namespace
