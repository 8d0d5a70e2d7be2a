// The field editor of the bus configurator: digits typed into two-digit
// fields, the text fields' key filter, and the cursor check of the form
// view's lines.
#include <gtest/gtest.h>

#include <cstdint>

#include "busmodel.h"
#include "buscfg/catalogueviews.h"
#include "buscfg/fieldeditor.h"
#include "buscfg/model.h"
#include "buscfg/views.h"
#include "ui/ui.h"

using namespace testing_support;

namespace {

uint16_t digitAction(uint16_t digit) { return static_cast<uint16_t>(kActionDigit | digit << 4 | 3); }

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
        uint16_t value = c.value;
        EXPECT_EQ(enterDecimalDigit(value, c.action, c.mode), c.result);
        EXPECT_EQ(value, c.expected);
    }
}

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
    const uint16_t taken[] = {' ', 'a', 'Z', '0', '~', '.', kKeyBackspace, kKeyEnter, kKeyEsc,
                              129, 132, 142, 148, 153, 154, 225, kKeyHome, kKeyLeft, kKeyRight,
                              kKeyEnd, kKeyDel, kKeyAltCodeLeft, kKeyAltCodeRight};
    const uint16_t refused[] = {0, 9, 31, 127, 128, 130, 200, 255, kKeyUp, kKeyDown, kKeyF1, kKeyAltCodeUp};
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
    FormCursor() {
        form.context = &b.catalogue();
        form.labelWidth = 10;
        form.topLine = 0;
        form.bottomLine = 12;
        form.endLine = 12;
        for (int row = 0; row < 12; ++row) setLine(row, kFormLineLabelValue | 20);
    }
    void setLine(int row, uint16_t word) {
        form.content[4 * row] = static_cast<uint8_t>(word);
        form.content[4 * row + 1] = static_cast<uint8_t>(word >> 8);
    }

    BusModelBuilder b;
    BusView& form = b.view(kFormView, kFormContentBytes);
};

struct CursorCase {
    const char* what;
    int16_t row, column;
    int16_t lastKey;
    uint16_t result;
    int16_t row2, column2;  // where the cursor is after the check
    int mark;               // the marked column, -1 none
    uint16_t word;          // the address word or the current group; 0xFFFF not set
};

constexpr uint16_t kUnset = 0xFFFF;

// Runs the check from the case's cursor and last key; `selected` is the
// catalogue word the line sets.
void expectCheck(BusView& form, const CursorCase& c, uint16_t& selected) {
    SCOPED_TRACE(c.what);
    form.lastKey = c.lastKey;
    form.markedCell = 0x0199;
    setViewCursor(c.row, c.column, form);
    selected = kUnset;
    EXPECT_EQ(checkFormCursor(form), c.result);
    int16_t column = 0;
    EXPECT_EQ(getViewCursor(&column, form), c.row2);
    EXPECT_EQ(column, c.column2);
    if (c.result < 2) {
        EXPECT_EQ(form.markedCell, c.mark < 0 ? 0 : 0x100 | c.mark);
    }
    EXPECT_EQ(selected, c.word);
}

TEST_F(FormCursor, SelectDeviceMatrixAndAddressLine) {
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

TEST_F(FormCursor, GroupIoAllocationGroupsAndDeviceCells) {
    form.viewKind = kFormGroupIoAllocation | 5;
    const CursorCase groups[] = {
        {"group 0", 4, 1, kKeyDown, 0, 4, 1, 5, 0},
        {"group 31", 7, 2, kKeyDown, 0, 7, 2, 6, 31},
        {"no group 34", 7, 5, kKeyRight, kPositionNoColumnField, 7, 5, -1, kUnset},
        {"column 0 is the first group", 6, 0, kKeyLeft, 0, 6, 1, 5, 20},
    };
    for (const auto& c : groups) expectCheck(form, c, b.catalogue().listCursor);
    const CursorCase cells[] = {
        {"row 4: no cell of address 31 sideways", 4, 13, kKeyLeft, kPositionNoColumnField, 4, 13, -1, kUnset},
        {"row 4: a vertical move goes to address 32", 4, 12, kKeyDown, 0, 4, 15, 4 + 2 + 20, 32},
        {"a second side", 5, 20, kKeyRight, 0, 5, 20, 9 + 4 + 20, 44 | kSecondSide},
        {"rows 8 to 10 start at column 11", 9, 3, kKeyDown, 0, 9, 11, 20, 80},
        {"row 10 ends at address 95, second side", 10, 30, kKeyRight, 0, 10, 22, 11 + 5 + 20, 95 | kSecondSide},
        {"other lines mark behind the label", 2, 7, kKeyUp, 0, 2, 7, 10 + 5, kUnset},
    };
    for (const auto& c : cells) expectCheck(form, c, b.catalogue().addressWord);
}

TEST_F(FormCursor, GroupLdAllocationNeedsAChosenLdForItsGroups) {
    form.viewKind = kFormGroupLdAllocation | 5;
    form.formMark = 7;
    const CursorCase withoutLd[] = {
        {"the cursor stays on the LD line", 3, 4, kKeyUp, 0, 7, 2, 10 + 4 + 2, kUnset},
        {"the LD line's first digit", 7, 1, kKeyLeft, 0, 7, 1, 10 + 4 + 1, kUnset},
    };
    for (const auto& c : withoutLd) expectCheck(form, c, b.catalogue().listCursor);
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
