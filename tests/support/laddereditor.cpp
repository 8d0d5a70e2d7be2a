/*
 * Runs the ladder editor, or a single operand entry of it, on scripted keys and keeps what it
 * showed for the test. runEdit() goes through the whole editor, which works without the fixture's
 * own window. runEntry() needs openLadder() first, and then a cursor or a new element placed in
 * that window. The remaining methods turn the statements and the grid into texts, bytes or numbers
 * that tests can compare.
 */
#include "laddereditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/lad.h"
#include "lad/messages.h"
#include "lad/render.h"
#include "keyfeeder.h"
#include "ladderinvariants.h"
#include "lang/lang.h"
#include "platform/calltrace.h"
#include "shell/shell.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace testing_support {

void LadderEditorFixture::SetUp() {
    LadderScanFixture::SetUp();
    session().presentation = 3;
    session().chosenPresentation = 3;
}

void LadderEditorFixture::TearDown() {
    // Turned off here too, as a test that leaves runEdit() early would otherwise pass the running
    // trace on to the next one.
    plat::enableCallTrace(false);
    if (ladderWindow >= 0) win_close(ladderWindow);
    LadderScanFixture::TearDown();
}

uint16_t LadderEditorFixture::runEdit(std::vector<plat::InputEvent> keys, std::function<void()> atWait) {
    calls.clear();
    messages.clear();
    waitScreens.clear();
    // The fixture's tables are released for the run and allocated again after it, so that later
    // calls and the teardown find them in place.
    freeEditorTables(tables(), 0);
    plat::enableCallTrace(true);
    plat::clearCallTrace();
    feedKeys(std::move(keys), [this, atWait](int) {
        // Noted at each wait, before the next key can replace the message; the entry added after
        // the run is the one left at the end.
        messages.push_back(lastMessageNumber());
        // The key loop sets its help number before it reads a key; its
        // dialogs set their own.
        if (checkGrid && g_currentHelpNumber == help::kLadderEditorLoop && tables().lineTable != nullptr) {
            EXPECT_TRUE(ladderConsistent(context(), tables()));
        }
        if (atWait) atWait();
    });
    // The inner function ends the guard's life as soon as the editor returns, which puts the
    // earlier poll tick back before the results are gathered.
    const uint16_t result = [&] {
        KeyReadGuard guard(console, KeyReadGuard::kNoScriptBound);
        return edit(tables(), nullptr, context(), session(), 0, 0, 0);
    }();
    calls = plat::callTrace();
    plat::enableCallTrace(false);
    messages.push_back(lastMessageNumber());
    waitScreens.push_back(screen());
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(allocEditorTables(tables(), 0), 1);
    return result;
}

bool LadderEditorFixture::shown(uint16_t message) const {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

bool LadderEditorFixture::seen(const std::string& text) const {
    for (const std::string& s : waitScreens)
        if (s.find(text) != std::string::npos) return true;
    return false;
}

int LadderEditorFixture::callCount(const std::string& call) const {
    // The whole noted line must match, arguments included: "showSettingsInfo 1" does not count
    // "showSettingsInfo 12".
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// The arrays are copied over their full length, not just up to statementCount, so that a
// comparison also finds a change behind the last statement.
std::string LadderEditorFixture::statementBytes() {
    const BlockContext& c = context();
    std::string bytes;
    auto append = [&](const void* data, size_t size) { bytes.append(static_cast<const char*>(data), size); };
    append(&c.statementCount, sizeof c.statementCount);
    append(c.image, kMaxStatements * sizeof(Statement));
    append(c.statementTexts, kMaxStatements * 16);
    append(c.statementFields, kMaxStatements * 5);
    append(c.statementKinds, kMaxStatements * 4);
    return bytes;
}

void LadderEditorFixture::openLadder() {
    ScreenInfo screenInfo{};
    win_getScreenInfo(&screenInfo);
    uint16_t handle = kWinOnTop;
    // The height leaves three rows of the screen free: 22 rows on a screen of 25.
    ASSERT_EQ(setwindow(&handle, g_colorEditorPassive, 0, g_colorEditorPassive, 0, 1, 80,
                        static_cast<int16_t>(screenInfo.rows - 3)),
              1);
    ladderWindow = static_cast<int16_t>(handle);
    win_show(ladderWindow);
    tables().firstLine = 0;
    // The scan fills the grid that the redraw then shows, so it must succeed first.
    ASSERT_EQ(scan(), 1);
    ladRedraw(ladderWindow, context(), tables(), view, 0, ladrender::kWholeWindow, ladrender::kPlainColours);
}

// Leaves the editor as it stands between choosing an element and entering its operand: the
// statement exists, its cell is drawn into the grid and operandPending is set. The statement is
// inserted before the cell is written, since the insertion works on the same tables.
void LadderEditorFixture::placeNewElement(int index, uint16_t cls, uint16_t element, int16_t column, int16_t row) {
    ASSERT_EQ(ladInsertStatement(context(), tables(), static_cast<int16_t>(index)), 1);
    tables().lineTable[row][column] = element;
    context().currentStatement = static_cast<int16_t>(index);
    view.scan.column = column;
    view.scan.row = row;
    view.pendingClass = cls;
    view.pendingElement = element;
    view.operandPending = 1;
    // A grid column is five characters wide, and rows count from the first one shown: column 3,
    // row 12 with firstLine 4 puts the cursor at 15, 8.
    win_setCursor(ladderWindow, static_cast<int16_t>(5 * column), static_cast<int16_t>(row - tables().firstLine));
}

void LadderEditorFixture::cursorAt(int16_t column, int16_t row, int s) {
    context().currentStatement = static_cast<int16_t>(s);
    view.scan.column = column;
    view.scan.row = row;
    // Unlike placeNewElement(), this stands on a finished element, so no operand is awaited.
    view.operandPending = 0;
    win_setCursor(ladderWindow, static_cast<int16_t>(5 * column), static_cast<int16_t>(row - tables().firstLine));
}

uint16_t LadderEditorFixture::runEntry(std::vector<plat::InputEvent> keys, bool box) {
    messages.clear();
    waitScreens.clear();
    clearMessageLines();
    feedKeys(std::move(keys), [this](int) { messages.push_back(lastMessageNumber()); });
    // Here the guard lives to the end of the function; the tables stay allocated, so the grid can
    // be checked after the entry.
    KeyReadGuard guard(console, KeyReadGuard::kNoScriptBound);
    const uint16_t result = box ? enterBoxOperand(ladderWindow, context(), tables(), view, session())
                                : kGetAdr(ladderWindow, context(), tables(), view, session());
    messages.push_back(lastMessageNumber());
    waitScreens.push_back(screen());
    EXPECT_TRUE(allKeysTaken());
    if (checkGrid) {
        EXPECT_TRUE(ladderConsistent(context(), tables()));
    }
    return result;
}

std::vector<std::string> LadderEditorFixture::operandLists() {
    std::vector<std::string> lists;
    const EditorTables& t = tables();
    for (int r = 0; r < ladgrid::kRows && t.lineTable[r][0] != ladgrid::kEnd; ++r) {
        if (t.lineTable[r][0] != ladgrid::kListRow) continue;
        // A top row opens a new list and the operand rows below it fill it: top, operand, operand,
        // top, operand gives two texts, the first with one comma. An operand row before any top is
        // passed over.
        if (t.lineTable[r][1] == ladgrid::kListTop) lists.emplace_back();
        if (t.lineTable[r][1] != ladgrid::kListOperand || lists.empty()) continue;
        const Statement& st = context().image[t.lineTable[r][ladgrid::kFirstLinkWord]];
        char mnemonic[kMnemonicTextSize] = {};
        char area[kAreaTextSize] = {};
        int16_t indirect = 0;
        decodeInstruction(st, mnemonic, area, indirect, 0);
        std::string number;
        // Bit, byte and word operands read alike in the contact group.
        formatOperand(&number, st, operandKindFromText(area, 3), 3, &context());
        if (!lists.back().empty()) lists.back() += ",";
        lists.back() += std::string(area) + number;
    }
    return lists;
}

// Reads the lists from a grid built anew from the statements, to compare with those of the patched
// grid. The patched grid is lost; the current statement is kept.
std::vector<std::string> LadderEditorFixture::rescannedOperandLists() {
    const int16_t current = context().currentStatement;
    EXPECT_EQ(scan(), 1);
    context().currentStatement = current;
    return operandLists();
}

std::string LadderEditorFixture::statementsText() {
    std::string text;
    for (int s = start(); s < context().statementCount; ++s) {
        char mnemonic[kMnemonicTextSize] = {};
        char area[kAreaTextSize] = {};
        int16_t indirect = 0;
        decodeInstruction(context().image[s], mnemonic, area, indirect, 0);
        char line[kMnemonicTextSize + kAreaTextSize + 16] = {};
        // The operand is printed raw as at least four hex digits, so 10 reads 000A; call parameter
        // lines are listed as well, unlike in statementsAre().
        std::snprintf(line, sizeof line, "%s%s %s %04X", text.empty() ? "" : ", ", mnemonic, area,
                      context().image[s].operand);
        text += line;
    }
    return text;
}

std::vector<int> LadderEditorFixture::elementStatements() {
    std::vector<int> out;
    for (int s = start(); s < context().statementCount; ++s) {
        const int16_t cls = rgetlsym(context(), static_cast<int16_t>(s));
        // Classes 1 and 3 to 7 and the group 40 to 45 count as elements; class 2 lies within the
        // first range but is left out.
        if ((cls >= 1 && cls <= 7 && cls != 2) || (cls >= 40 && cls <= 45)) out.push_back(s);
    }
    return out;
}

}  // namespace testing_support
