/*
 * Adds an info-line window to the render fixture and drives the ladder cursor in its display
 * window. Both cursorAt() and move() work on the fixture's view, so a move starts where the last
 * call left the cursor. Results are read back from the console, as the cursor's column or as
 * message text on the screen.
 */
#include "laddercursor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lang/editortables.h"
#include "shell/records.h"
#include "ui/ui.h"

namespace testing_support {

void LadderCursorFixture::SetUp() {
    LadderRenderFixture::SetUp();
    uint16_t handle = kWinOnTop;
    ASSERT_EQ(setwindow(&handle, kPassive, 0, kPassive, 0, 20, 80, 1), 1);
    infoLine = static_cast<int16_t>(handle);
    view.infoLine = handle;
}

void LadderCursorFixture::TearDown() {
    // The window is closed before the base fixture takes down what lies beneath it; a negative
    // handle means SetUp() did not get that far.
    if (infoLine >= 0) win_close(infoLine);
    infoLine = -1;
    LadderRenderFixture::TearDown();
}

void LadderCursorFixture::cursorAt(int column, int row) {
    view.scan.column = static_cast<int16_t>(column);
    view.scan.row = static_cast<int16_t>(row);
    ladPlaceCursor(window, context(), tables(), view);
}

void LadderCursorFixture::move(int16_t operation, int16_t direction) {
    ladMoveCursor(window, context(), tables(), view, operation, direction);
}

int16_t LadderCursorFixture::consoleColumn() const {
    int16_t x = -1;
    int16_t y = -1;
    win_getCursor(window, &x, &y);
    return x;
}

bool LadderCursorFixture::shown(uint16_t number) const {
    char text[128] = {};
    messageText(number, text);
    // The text up to its first argument.
    std::string t(text, strnlen(text, sizeof text));
    // Arguments are filled in on the screen, so a text such as "Line ~ is full" is sought as
    // "Line".
    if (t.find('~') != std::string::npos) t.erase(t.find('~'));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    // An empty text would be found on any screen, so it counts as not shown.
    return !t.empty() && screen().find(t) != std::string::npos;
}

void LadderCursorFixture::clearMessages() {
    clearMessageLines();
    showMessage(kMsgRemoveByFlags, 0);
}

// The buffers start zeroed and belong to the fixture; the view only borrows them. A second call
// frees the first set and points the view at the new one.
void LadderCursorFixture::allocateUndo() {
    undoStatements_.reset(new Statement[kMaxStatements]());
    undoTexts_.reset(new char[kMaxStatements][16]());
    undoFields_.reset(new char[kMaxStatements][5]());
    undoKinds_.reset(new uint8_t[kMaxStatements][4]());
    undoGrid_.reset(new uint16_t[kLineTableRows][26]());
    undoMap_.reset(new uint16_t[kMaxStatements][2]());
    view.undoStatements = undoStatements_.get();
    view.undoTexts = undoTexts_.get();
    view.undoFields = undoFields_.get();
    view.undoKinds = undoKinds_.get();
    view.undoGrid = undoGrid_.get();
    view.undoMap = undoMap_.get();
}

}  // namespace testing_support
