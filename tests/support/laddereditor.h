// The ladder editor run as the program runs it: a block of a
// LadderScanFixture handed to the block editor dispatcher `edit` in the
// presentation LAD, with a key script on the MemoryConsole.  The editor
// tables belong to `edit` while it runs (the fixture's are freed before
// and allocated again after it); what the grid holds can be looked at in
// `atWait`, at every wait for a key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "laddergrid.h"
#include "platform/console.h"

namespace testing_support {

class LadderEditorFixture : public LadderScanFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs edit on the block with the keys (every key must be taken):
    // its result.  The calls noted on the way (placeholders, kedit) are in
    // `calls`, the message on the message line at each wait in
    // `messages`.  At every wait of the ladder editor's key loop the grid
    // is checked against the block (ladderinvariants.h) unless
    // checkGrid is off.
    uint16_t runEdit(std::vector<plat::InputEvent> keys, std::function<void()> atWait = {});
    // The statements from the code start as text ("U E 0020, = A 0030"),
    // for the messages of failing checks.
    std::string statementsText();
    // The statements that draw a contact or a compare of their own.
    std::vector<int> elementStatements();
    // Whether the message was on the message line at a wait of the last
    // run or when it ended.
    bool shown(uint16_t message) const;
    // Whether the screen showed the text at a wait of the last run or when
    // it ended.
    bool seen(const std::string& text) const;
    // How many times the call was noted in the last run.
    int callCount(const std::string& call) const;
    // The statement arrays of the block (image, texts, fields and kinds of
    // the first 521 statements) and the count, as bytes.
    std::string statementBytes();

    // --- the operand entry called directly, as the editor calls it ---

    // The ladder window as the editor opens it (80 columns from screen row
    // 1, all rows but three), the block's grid scanned and drawn in it.
    void openLadder();
    // Leaves the grid as an insertion leaves it for a new element: the
    // element code in cell (row, column), an empty statement inserted at
    // index and made current, the cursor on the element, the pending class
    // and the operand-pending flag set.
    void placeNewElement(int index, uint16_t cls, uint16_t element, int16_t column, int16_t row);
    // The cursor on (column, row) with statement s current, as the cursor
    // leaves it on an element's link row.
    void cursorAt(int16_t column, int16_t row, int s);
    // Runs kGetAdr (enterBoxOperand with `box`) on the ladder window with
    // the keys (every key must be taken): its result.  Messages and
    // screens of the waits as runEdit keeps them; then the grid is checked
    // against the block unless checkGrid is off.
    uint16_t runEntry(std::vector<plat::InputEvent> keys, bool box = false);
    // The operand lists of the grid, one text per list: its operands in
    // list order ("E 1.0,A 1.0"), from the statements its rows name.
    std::vector<std::string> operandLists();
    // The same of a grid scanned anew from the block (the grid is replaced).
    std::vector<std::string> rescannedOperandLists();

    std::vector<std::string> calls;
    std::vector<uint16_t> messages;
    bool checkGrid = true;
    int16_t ladderWindow = -1;
};

}  // namespace testing_support
