/*
 * Sets up the editor tables and windows for drawing statement lists, and offers the steps a
 * display test goes through. A test puts a block into the context, may write a called block to the
 * project and read its parameters into a call, and then draws and reads the rows back from the
 * console. The steps share one BlockContext, so a call must be in the block before it is read, and
 * its parameter lines must exist before they get operands.
 */
#include "stldisplayfixture.h"

#include <gtest/gtest.h>

#include "lang/lang.h"
#include "shell/blockfile.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace testing_support {

namespace {

int16_t openWindow(uint16_t colour, int16_t x, int16_t y, int16_t width, int16_t height) {
    uint16_t handle = kWinLowestFreeLevel;
    // An EXPECT, since the fatal ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(setwindow(&handle, colour, 0, colour, x, y, width, height), 1);
    return static_cast<int16_t>(handle);
}

}  // namespace

void StlDisplayFixture::SetUp() {
    BlockFileFixture::SetUp();
    ASSERT_EQ(allocEditorTables(tables(), 0), 1);
    statusWindow = openWindow(g_colorStatusLinePassive, 0, 0, 71, 1);
    displayWindow = openWindow(g_colorEditorPassive, 0, kDisplayTop, g_screenColumns,
                               static_cast<int16_t>(g_screenRows - 3));
    // Shares screen row 1 with the top of the display window and is left out of the win_show calls
    // below, so the first display row stays readable.
    parameterWindow = openWindow(g_colorStatusLinePassive, 0, 1, 80, 1);
    win_show(statusWindow);
    win_show(displayWindow);
    session().allocationTableOpen = 0;
}

void StlDisplayFixture::TearDown() {
    // A message a test left on the message line would make the next test's
    // first message wait for a key; the window tables are made anew for
    // each test, but the message service keeps its windows.
    clearMessageLines();
    freeEditorTables(tables(), 0);
    BlockFileFixture::TearDown();
}

void StlDisplayFixture::putBlock(const std::vector<Statement>& body) {
    putImage(context(), stlImage(body));
}

int StlDisplayFixture::start() { return blockCodeStart(context()); }

void StlDisplayFixture::writeCalledBlock(const char* name, uint16_t identity, bool approved,
                                         const std::vector<std::vector<uint16_t>>& declarations) {
    const uint8_t flags = approved ? 0x9C : 0;
    std::vector<uint16_t> words = programImage(identity, declarations, {{0xF400, 0}}, 0, "MIXER", flags);
    words[6] = 0x3F21;
    words[7] = 0x4A8C;
    // Sealing comes after the time stamp words are set, so that it covers the finished words.
    sealImage(words, false);
    writeProjectFile(std::string(name) + ".BIN", blockFile(g_programKind, words));
}

void StlDisplayFixture::writeFb010(bool approved) {
    writeCalledBlock("FB010", 0x400A, approved,
                     {parameterDeclaration(1, 1, "IN1"), parameterDeclaration(4, 2, "OUT")});
}

void StlDisplayFixture::readCall(int s, const char* calledBlock) {
    // The transfer gets no statement index; it finds the call through the current statement, which
    // stays at s afterwards.
    context().currentStatement = static_cast<int16_t>(s);
    ASSERT_EQ(transferBlockFile(kTransferCallParameters | kTransferQuiet, context(), session(), calledBlock), 1);
}

// The size group and side come from the kind bytes of line s, so these must be filled, as by
// readCall(), beforehand.
void StlDisplayFixture::setParameter(int s, const char* area, const char* operand) {
    const uint8_t* kinds = context().statementKinds[s];
    const auto group = static_cast<int16_t>(kinds[1]);
    Statement& statement = context().image[s];
    // Cleared so that no bits of an earlier operand remain in the code word that the encoder
    // completes.
    statement = Statement{};
    ASSERT_EQ(encodeOperandArea(statement.code, group, area, kinds[0]), 1) << area;
    ASSERT_EQ(parseOperand(&context(), statement, operand, operandKindFromText(area, group), group, kinds[0]), 1)
        << operand;
}

void StlDisplayFixture::draw(uint16_t drawMode) {
    // Drawing works from the line table, so it is rebuilt here to take in statements changed since
    // the last draw.
    ASSERT_EQ(buildStlLineTable(context(), tables()), 1);
    drawStlDisplay(static_cast<uint16_t>(displayWindow), context(), tables(), 0, 0, 0, 0, session(), drawMode);
}

// Returns exactly count rows, blank ones included.
std::vector<std::string> StlDisplayFixture::displayRows(int count) const {
    std::vector<std::string> rows;
    for (int r = 0; r < count; ++r) rows.push_back(displayRow(r));
    return rows;
}

}  // namespace testing_support
