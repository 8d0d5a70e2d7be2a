// A rung that starts with a normally closed contact, drawn in the ladder
// editor through the block editor dispatcher in both program kinds: on
// the empty rung of a new block F8, F10 "=" and the operands E 1.0 and
// A 4.0 make LN E 1.0 and = A 4.0, each with its operand.  The block is
// shown in STL, where BE is typed behind the output, and saved; read back
// from its file and opened in LAD it draws the contact normally closed
// again.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "lad/grid.h"
#include "lad/messages.h"
#include "laddereditor.h"
#include "ladderedits.h"
#include "lang/lang.h"
#include "programkind.h"
#include "shell/blockfile.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using Keys = std::vector<plat::InputEvent>;

plat::InputEvent closedStartFKey(int n) { return keyEvent(0, static_cast<uint16_t>(58 + n)); }

// The operations menu of a new rung, and its item "=".
constexpr uint16_t kClosedStartRungMenu = 536;
constexpr int16_t kClosedStartCoilClass = 10;

// LN E 1.0: L's opcode (0x0400) with the negation bit, the input area
// 0x20, the bit as 32 x byte + bit; = A 4.0: the output area 0x30.
constexpr Statement kLnE10{0x0421, 0x0020};
constexpr Statement kCoilA40{0x0830, 0x0080};

class LadderClosedContactStart : public LadderEditorFixture {
protected:
    void SetUp() override {
        LadderEditorFixture::SetUp();
        g_insertMode = 0;
    }
    // The cell code the grid draws for body statement n; 0 where the
    // statement map names no cell of the grid.
    uint16_t cellOf(int n) {
        const uint16_t* map = tables().statementMap[at(n)];
        if (map[0] >= 16 || map[1] >= ladgrid::kRows) return 0;
        return tables().lineTable[map[1]][map[0]];
    }
};

TEST_F(LadderClosedContactStart, F8AtARungStartGivesLnWithItsOperandInBothKinds) {
    for (const uint16_t programKind : {kFs, kSt}) {
        SCOPED_TRACE(programKind == kSt ? "ST" : "FS");
        ProgramKind kind(programKind);
        applyOperandTables(programKind);
        // A new block: nothing but its head; the editor gives it its empty
        // statement and stands on its empty rung.
        put({});
        // Saved under the name of the block's identity, so that it can be
        // read back, as a new file.
        std::strcpy(session().lastBlockName, "PB001");
        std::filesystem::remove(projectFile("PB001.BIN"));
        session().presentation = 3;
        session().chosenPresentation = 3;
        restorePopupMenus();
        const Keys keys = Keys{closedStartFKey(8)} +
                          operationsMenuItem(console, kClosedStartRungMenu, kClosedStartCoilClass) +
                          entered("E1.0") + entered("A4.0") + Keys{closedStartFKey(9), keyEvent('2')} +
                          Keys{kDown} + entered("BE") + Keys{closedStartFKey(9), keyEvent('S'), kEsc};
        EXPECT_EQ(runEdit(keys), 1);
        EXPECT_FALSE(shown(msg::kLadOpNewElementNotPermitted));
        EXPECT_FALSE(shown(msg::kLadOpNotPermitted));
        // BE typed in the statement list behind the output, in front of
        // the block's empty statement.
        const std::vector<Statement> drawn{kLnE10, kCoilA40, Statement{0xF400, 0},
                                           Statement{kEmptyStatementCode, 0}};
        EXPECT_EQ(hexWords(body()), hexWords(drawn));
        // The statement list shows it as the editor saved it (a standard
        // program writes the byte number in two digits).
        const bool st = programKind == kSt;
        EXPECT_TRUE(seen(st ? ":LN   E  01.00" : ":LN   E  1.00")) << screen();
        EXPECT_TRUE(seen(st ? ":=    A  04.00" : ":=    A  4.00")) << screen();

        // Read back from the file the save wrote, and opened in LAD.
        put({});
        ASSERT_EQ(getzwcode(kTransferFileAlone, projectFile("PB001.BIN").c_str(), context()), 1);
        // The statement count is the block's length word (header word 9).
        context().statementCount = static_cast<int16_t>(context().image[4].operand);
        context().currentStatement = static_cast<int16_t>(start());
        EXPECT_EQ(hexWords(body()), hexWords(drawn));
        session().presentation = 3;
        session().chosenPresentation = 3;
        EXPECT_EQ(runEdit({kEsc}), 1);
        EXPECT_FALSE(shown(msg::kLadNotDrawable));
        // The rail's corner, a wire and the closed contact, in code page 850.
        EXPECT_TRUE(seen("\xC0\xC4\xC4\xC4\xB4/\xC3\xC4")) << screen();
        ASSERT_EQ(scan(), 1) << dump();
        EXPECT_EQ(cellOf(0), ladgrid::kContactClosed) << dump();
        EXPECT_EQ(cellOf(1), ladgrid::kCoil) << dump();
    }
}

}  // namespace
