// The ladder cursor on a MemoryConsole: a ladder render fixture (block,
// allocation table, display window of 20 rows at the top of the screen)
// with an info-line window, the cursor put on a cell and moved, the
// messages it shows read back from the screen, and the editor's six undo
// buffers for the view.
#pragma once

#include <cstdint>
#include <memory>

#include "ladderrender.h"

namespace testing_support {

class LadderCursorFixture : public LadderRenderFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The cursor on (column, row), placed as after a move.
    void cursorAt(int column, int row);
    // ladMoveCursor on the display window.
    void move(int16_t operation, int16_t direction);
    LadderScanState& cursor() { return view.scan; }
    // The console cursor's column in the display window.
    int16_t consoleColumn() const;
    // The message's text stands on the screen (message line or prompt).
    bool shown(uint16_t number) const;
    void clearMessages();
    // Gives the view the six undo buffers the editor allocates.
    void allocateUndo();

    int16_t infoLine = -1;

private:
    std::unique_ptr<Statement[]> undoStatements_;
    std::unique_ptr<char[][16]> undoTexts_;
    std::unique_ptr<char[][5]> undoFields_;
    std::unique_ptr<uint8_t[][4]> undoKinds_;
    std::unique_ptr<uint16_t[][26]> undoGrid_;
    std::unique_ptr<uint16_t[][2]> undoMap_;
};

}  // namespace testing_support
