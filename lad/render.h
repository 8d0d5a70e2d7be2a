// The ladder renderer and the ladder printout: grid rows of a LadderGrid
// turned into lines of 80 character cells (elements, wires, boxes, call
// boxes, jumps, segment rows, operand lists and the operands above the
// elements) and written into a window, and a block printed in ladder
// diagram onto printer pages.  Private to lad/.
#pragma once

#include <cstdint>

struct BlockContext;
struct EditorTables;
struct LadderView;

namespace ladrender {

inline constexpr int kLineCells = 80;
// A line buffer: 80 cells of character and attribute byte, then a zero.
inline constexpr int kLineBytes = 2 * kLineCells + 1;

// Operations of ladRedraw.
inline constexpr uint16_t kWholeWindow = 0;
inline constexpr uint16_t kFourLines = 1;
inline constexpr uint16_t kToWindowEnd = 2;
inline constexpr uint16_t kScrollDown = 3;  // the contents move down by n; lines 0..n drawn
inline constexpr uint16_t kScrollUp = 4;    // the contents move up by n; the last n lines drawn

// Colour modes (the low four bits count).
inline constexpr uint16_t kPlainColours = 0;
inline constexpr uint16_t kOnlineStatus = 1;
inline constexpr uint16_t kOnlineStatusToo = 2;
inline constexpr uint16_t kHighlightCurrent = 4;

}  // namespace ladrender

// The two line buffers of a drawn range: the current line (the row being
// drawn) and the next line, which already takes the continuation of texts
// that do not fit their nine columns.
struct LadderLines {
    uint8_t buffers[2][ladrender::kLineBytes] = {};
    int current = 0;
    uint8_t* currentLine() { return buffers[current]; }
    uint8_t* nextLine() { return buffers[1 - current]; }
};

// Blanks both line buffers in the colour.
void initLadderLines(LadderLines& lines, uint16_t colour);
// Draws grid row `row` into the lines: the former next line becomes the
// current line, the other is blanked in the colour and becomes the next
// line.  0 when the row holds the end code (or lies outside the grid),
// else 1.
uint16_t drawLadderRow(BlockContext& context, EditorTables& tables, LadderView& view, int16_t row,
                       uint16_t blankColour, LadderLines& lines, uint16_t colourMode);
// Draws the window lines firstLine..lastLine from the rows the window
// shows (the first shown row is the tables' firstLine): 1, or 0 when the
// window does not exist.
uint16_t drawLadderLines(int16_t window, BlockContext& context, EditorTables& tables, LadderView& view,
                         int16_t firstLine, int16_t lastLine, uint16_t colourMode);
// Redraws part of the window (see ladrender's operations; `row` is a grid
// row for operations 1 and 2 and the line count for 3 and 4): 1, or 0
// with message 901 when the window does not exist or the operation is
// unknown (nothing is drawn).
uint16_t ladRedraw(int16_t window, BlockContext& context, EditorTables& tables, LadderView& view, int16_t row,
                   uint16_t operation, uint16_t colourMode);
// The text of a box row for the instruction class; "?????" for a class
// without one.
const char* ladBoxText(int16_t instructionClass);

// Prints the block in ladder diagram into the printer-page window: the
// whole block (first 0) or the segments from the one whose segment
// statement is `first` to the one that ends at statement `last`.  1
// printed with its last footer, 0 a print step failed or the user
// stopped, 2 the block cannot be shown in ladder diagram (the session's
// chosenPresentation is then 1), or the main-menu command of the hotkey
// that stopped it.
uint16_t ladPrintBlock(int16_t window, BlockContext& context, EditorTables& tables, LadderView& view,
                       uint16_t first, uint16_t last);
