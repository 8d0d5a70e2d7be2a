// The statement-list display on a MemoryConsole: the run-time records of a
// BlockFileFixture, the editor tables, and the editor's windows (status
// line, display, parameter line) as the STL editor lays them out, with
// blocks put into the BlockContext and block calls read from called blocks
// in the project directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "lang/statement.h"
#include "shell/records.h"

namespace testing_support {

class StlDisplayFixture : public BlockFileFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The block of these statements behind the header (kinds not given are
    // instructions); the current statement is the code start.
    void putBlock(const std::vector<Statement>& body);
    int start();
    // Writes the called block "FB010" into the project: a left bit
    // parameter "IN1" and a right word parameter "OUT" (or the
    // declarations given, four words each), the name "MIXER", the time
    // stamp 0x3F21 0x4A8C (shown as "09.01.05" and "10:12") and, when
    // approved, the approval flags of a fail-safe block.
    void writeCalledBlock(const char* name, uint16_t identity, bool approved,
                          const std::vector<std::vector<uint16_t>>& declarations);
    void writeFb010(bool approved = false);
    // The call at index s is read from its called block as an entered call
    // is: the parameter header and the parameter lines are inserted behind
    // it.  The call must stand in the block already.
    void readCall(int s, const char* calledBlock);
    // Gives the parameter line at s (kind byte 0: 1 left, 2 right; kind
    // byte 1 its size group) the operand: its area and full operand text
    // ("E  1.0").
    void setParameter(int s, const char* area, const char* operand);
    // Builds the line table and draws the whole display.
    void draw(uint16_t drawMode = 0);
    // Row r of the display window (screen row r + 1).
    std::string displayRow(int r) const { return console.rowText(static_cast<int16_t>(kDisplayTop + r)); }
    // The display rows from the first until the first empty one.
    std::vector<std::string> displayRows(int count) const;

    static constexpr int16_t kDisplayTop = 1;
    int16_t statusWindow = -1;
    int16_t displayWindow = -1;
    int16_t parameterWindow = -1;
    EditorTables& tables() { return frame.startBlock.editorTables; }
};

}  // namespace testing_support
