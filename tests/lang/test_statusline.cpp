// The editor's status line: the project and block, the segment field and
// its colour when marked, the units left, the instruction or parameter
// under the cursor and the presentation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lang/lang.h"
#include "programkind.h"
#include "stlblock.h"
#include "stldisplayfixture.h"
#include "ui/ui.h"

namespace {

using testing_support::kFs;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::stl;

class StatusLine : public testing_support::StlDisplayFixture {
protected:
    std::string line() {
        drawEditorStatusLine(static_cast<uint16_t>(statusWindow), context(), session());
        return console.rowText(0).substr(0, 71);
    }
};

TEST_F(StatusLine, ProjectBlockSegmentRoomInstructionAndPresentation) {
    ProgramKind kind(kSt);
    applyOperandTables(kSt);
    putBlock({stl("*** 3"), stl("U E 1.0"), stl("BE")});
    std::strcpy(session().lastBlockName, "PB001");
    session().chosenPresentation = 1;
    context().currentStatement = static_cast<int16_t>(start() + 1);
    context().workStatement = static_cast<int16_t>(start());
    for (const char* path : {"/data/projects/PLANT1", "/data/projects/PLANT1/"}) {
        SCOPED_TRACE(path);
        std::strcpy(session().projectPath, path);
        const std::string shown = line();
        EXPECT_EQ(shown.substr(0, 28), "Proj.:PLANT1   PB001  SEG003");
        EXPECT_EQ(shown.substr(34, 4), "free");
        EXPECT_EQ(shown.substr(39, 4), std::to_string(521 - context().statementCount) + " ");
        EXPECT_EQ(shown.substr(47, 20), "U    E  01.00       ");
        EXPECT_EQ(shown.substr(67, 4), "STL ");
    }
    // A long project name is overwritten by the block name.
    std::strcpy(session().projectPath, "/p/WATERWORKS");
    EXPECT_EQ(line().substr(0, 20), "Proj.:WATERWORKPB001");
}

TEST_F(StatusLine, UnitsLeftAndLongOperandsAndStatementsInFrontOfTheCode) {
    ProgramKind kind(kFs);
    applyOperandTables(kFs);
    putBlock({stl("L KM 1010"), stl("BE")});
    context().currentStatement = static_cast<int16_t>(start());
    context().statementCount = 500;
    std::string shown = line();
    EXPECT_EQ(shown.substr(39, 3), "21 ");
    // An operand of 12 or more characters is left out, the area stays.
    EXPECT_EQ(shown.substr(47, 20), "L    KM             ");
    EXPECT_EQ(shown.substr(22, 6), "      ");
    // In front of the code start nothing of an instruction is shown.
    context().currentStatement = 0;
    EXPECT_EQ(line().substr(47, 20), std::string(20, ' '));
}

TEST_F(StatusLine, ParameterLinesShowTheirKind) {
    ProgramKind kind(kSt);
    applyOperandTables(kSt);
    writeFb010();
    putBlock({stl("CAL FB 10"), stl("BE")});
    readCall(start(), "FB010");
    context().currentStatement = static_cast<int16_t>(start() + 3);
    EXPECT_EQ(line().substr(47, 20), "opar Word address   ");
    context().currentStatement = static_cast<int16_t>(start() + 2);
    EXPECT_EQ(line().substr(47, 20), "ipar Bit address    ");
}

TEST_F(StatusLine, MarkedSegmentInTheActiveColour) {
    ProgramKind kind(kSt);
    applyOperandTables(kSt);
    putBlock({stl("*** 1"), stl("U E 1.0"), stl("BE")});
    context().workStatement = static_cast<int16_t>(start());
    context().currentStatement = static_cast<int16_t>(start() + 1);
    for (int16_t marked : {1, 2}) {
        context().markedSegment = marked;
        line();
        EXPECT_EQ(console.cellAt(23, 0).attr, marked == 1 ? g_colorStatusLineActive : g_colorStatusLinePassive);
        EXPECT_EQ(console.cellAt(40, 0).attr, g_colorStatusLinePassive);
    }
}

}  // namespace
