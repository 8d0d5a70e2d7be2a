// The statement arrays moved as a whole: inserting an empty statement,
// deleting statements, the undo copy of a deletion, the full copy of the
// block and its restore, and the end of both copies with their block.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "keyfeeder.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "platform/memory.h"
#include "programkind.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::callHeader;
using testing_support::kSt;
using testing_support::parameterLine;
using testing_support::ProgramKind;
using testing_support::stl;
using testing_support::stlImage;

// The four entries of one statement, as one comparable text.
std::string entry(const BlockContext& context, int s) {
    // The lengths are given explicitly, so bytes behind a terminating zero take part in the
    // comparison as well. An entry is therefore always sizeof(Statement) + 16 + 5 + 4 bytes long,
    // the size on which the zero string of the deletion test relies.
    std::string out(reinterpret_cast<const char*>(&context.image[s]), sizeof(Statement));
    out.append(context.statementTexts[s], 16);
    out.append(context.statementFields[s], 5);
    out.append(reinterpret_cast<const char*>(context.statementKinds[s]), 4);
    return out;
}

std::vector<std::string> entries(const BlockContext& context, int first, int last) {
    std::vector<std::string> out;
    for (int s = first; s <= last; ++s) out.push_back(entry(context, s));
    return out;
}

// Lays the kSt program kind over the base fixture and supplies numbered blocks whose statements
// can be told apart. The kind is made after the base is set up and dropped before the base is torn
// down.
class StatementArrays : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        kind_ = std::make_unique<ProgramKind>(kSt);
    }
    void TearDown() override {
        // The copy hangs on the context while its counts are globals, so a test that ends with a
        // copy still kept must not pass it on to the next. This runs first, while the block and
        // the program kind still exist.
        freeBlockBackup(context());
        kind_.reset();
        BlockFileFixture::TearDown();
    }
    // A block of n statements "U E 0.i" with the text "Ti" and the field
    // "Fi" each, and "BE" as the last.
    void putNumbered(int n) {
        // n counts the closing BE but not the header in front of start(): putNumbered(8) gives
        // seven "U E" statements and BE, and statementCount becomes start() + 8.
        std::vector<Statement> body;
        for (int i = 0; i < n - 1; ++i) body.push_back(stl(("U E 0." + std::to_string(i % 32)).c_str()));
        body.push_back(stl("BE"));
        testing_support::putImage(context(), stlImage(body));
        for (int i = 0; i < n; ++i) {
            std::snprintf(context().statementTexts[start() + i], 16, "T%d", i);
            // A field holds five bytes with its zero; the remainder keeps the longest one at
            // "F999", which fills them exactly.
            const std::string field = "F" + std::to_string(i % 1000);
            std::memcpy(context().statementFields[start() + i], field.c_str(), field.size() + 1);
            // Byte 1 carries the number because byte 0 decides whether a statement is a parameter
            // line. The cast wraps, so statement 256 has 0 here again; the text Ti is what stays
            // unique.
            context().statementKinds[start() + i][1] = static_cast<uint8_t>(i);
        }
    }
    int start() { return blockCodeStart(context()); }
    // Takes in every slot of the arrays, also those behind statementCount, so that leftovers of a
    // move show up in a comparison. The count itself and currentStatement are not part of it and
    // need their own checks.
    std::vector<std::string> all() { return entries(context(), 0, kMaxStatements - 1); }

private:
    std::unique_ptr<ProgramKind> kind_;
};

TEST_F(StatementArrays, InsertOpensAnEmptyStatementAndMovesTheRestUp) {
    putNumbered(5);
    const std::vector<std::string> before = all();
    context().currentStatement = static_cast<int16_t>(start() + 2);
    ASSERT_EQ(insertEditorLine(context()), 1);
    EXPECT_EQ(context().statementCount, start() + 6);
    const int s = start() + 2;
    EXPECT_EQ(context().image[s].code, kEmptyStatementCode);
    EXPECT_EQ(context().image[s].operand, 0);
    EXPECT_EQ(std::string(context().statementTexts[s], 16), std::string(16, '\0'));
    EXPECT_EQ(context().statementFields[s][0], '\0');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(context().statementKinds[s]), 4), std::string(4, '\0'));
    const std::vector<std::string> after = all();
    // Slots in front of s stay, those behind hold their former lower neighbour: "T2" goes from
    // start() + 2 to start() + 3. The loop leaves out the last slot of the arrays.
    for (int i = 0; i < kMaxStatements - 1; ++i) {
        SCOPED_TRACE(i);
        if (i < s) {
            EXPECT_EQ(after[i], before[i]);
        } else if (i > s) {
            EXPECT_EQ(after[i], before[i - 1]);
        }
    }
}

TEST_F(StatementArrays, InsertIsRefusedOnTheCallsParametersAndInAFullBlock) {
    testing_support::putImage(context(), stlImage({stl("CAL FB 2"), callHeader(1), parameterLine(), stl("BE")}));
    // Byte 0 marks the call's header with 3 and an input parameter line with 1. Both must refuse
    // the insertion, as a statement put there would split the call from its parameters.
    context().statementKinds[start() + 1][0] = 3;
    context().statementKinds[start() + 2][0] = 1;
    const std::vector<std::string> before = all();
    for (int at : {1, 2}) {
        SCOPED_TRACE(at);
        clearMessageLines();
        context().currentStatement = static_cast<int16_t>(start() + at);
        EXPECT_EQ(insertEditorLine(context()), 0);
        EXPECT_EQ(lastMessageNumber(), msg::kNotOnParameterLine);
        EXPECT_EQ(all(), before);
        EXPECT_EQ(context().statementCount, start() + 4);
    }
    clearMessageLines();
    putNumbered(520 - start());
    context().currentStatement = static_cast<int16_t>(start());
    EXPECT_EQ(insertEditorLine(context()), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kBlockFull);
    EXPECT_EQ(context().statementCount, 520);
    putNumbered(519 - start());
    EXPECT_EQ(insertEditorLine(context()), 1);
    EXPECT_EQ(context().statementCount, 520);
}

TEST_F(StatementArrays, DeleteMovesTheRestDownAndClearsTheEnd) {
    putNumbered(8);
    const std::vector<std::string> before = all();
    context().currentStatement = static_cast<int16_t>(start() + 1);
    deleteEditorLines(context(), 3);
    EXPECT_EQ(context().statementCount, start() + 5);
    const std::vector<std::string> after = all();
    const std::string zero(sizeof(Statement) + 25, '\0');
    // Three statements go from start() + 1 on, so that slot now has the old start() + 4 with the
    // text "T4". Each later slot takes the one three places above; the last three have no source
    // and must be all zero.
    for (int i = 0; i < kMaxStatements; ++i) {
        SCOPED_TRACE(i);
        if (i <= start()) {
            EXPECT_EQ(after[i], before[i]);
        } else if (i < kMaxStatements - 3) {
            EXPECT_EQ(after[i], before[i + 3]);
        } else {
            EXPECT_EQ(after[i], zero);
        }
    }
    // Deleting stops in front of index 520.
    context().currentStatement = 518;
    context().image[519] = stl("BE");
    context().image[520] = stl("BE");
    context().statementCount = 521;
    // Five are asked for, but only 518 and 519 go: the count falls from 521 to 519, the BE of
    // index 520 lands on 518, and 519 is left empty.
    deleteEditorLines(context(), 5);
    EXPECT_EQ(context().statementCount, 519);
    EXPECT_EQ(context().image[518].code, stl("BE").code);
    EXPECT_EQ(context().image[519].code, 0);
}

TEST_F(StatementArrays, UndoPutsTheDeletedStatementsBackInFrontOfTheCurrentOne) {
    putNumbered(8);
    const std::vector<std::string> kept = entries(context(), start() + 2, start() + 3);
    context().currentStatement = static_cast<int16_t>(start() + 2);
    // The copy is taken from the block itself, so it has to come before the deletion; saving alone
    // removes nothing.
    saveDeletedLines(context(), static_cast<int16_t>(start() + 2), 2);
    deleteEditorLines(context(), 2);
    EXPECT_EQ(g_savedLineCount, 2);
    // Back in front of statement 5 (the old 7).
    context().currentStatement = static_cast<int16_t>(start() + 5);
    const std::vector<std::string> behind = entries(context(), start() + 5, start() + 5);
    clearBlockModified();
    // The undo waits for an answer, so the keys are queued before the call. Enter alone accepts,
    // and allKeysTaken shows that the question was really asked. Six statements are left after the
    // deletion and two come back, which gives start() + 8 again.
    feedKeys({kEnter});
    EXPECT_EQ(undoDeletedLines(context()), 1);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(entries(context(), start() + 5, start() + 6), kept);
    EXPECT_EQ(entries(context(), start() + 7, start() + 7), behind);
    EXPECT_EQ(context().statementCount, start() + 8);
    EXPECT_NE(isBlockModified(), 0);
    EXPECT_EQ(g_savedLineCount, 0);
    EXPECT_EQ(context().undoImage, nullptr);
    // Nothing left to undo.
    EXPECT_EQ(undoDeletedLines(context()), 0);
    EXPECT_NE(screen().find("Nothing to undo."), std::string::npos);
}

TEST_F(StatementArrays, UndoAnsweredNoOrWithoutRoomKeepsTheCopy) {
    putNumbered(8);
    context().currentStatement = static_cast<int16_t>(start() + 1);
    saveDeletedLines(context(), static_cast<int16_t>(start() + 1), 3);
    deleteEditorLines(context(), 3);
    const std::vector<std::string> before = all();
    // kNo ahead of Enter declines. The block must stay as it is, and the copy must survive for a
    // later attempt, which the end of this test makes.
    feedKeys({kNo, kEnter});
    EXPECT_EQ(undoDeletedLines(context()), 0);
    EXPECT_EQ(all(), before);
    EXPECT_EQ(g_savedLineCount, 3);

    // Filled up since the deletion: 519 + 3 would pass 521 units.
    context().statementCount = 519;
    EXPECT_EQ(undoDeletedLines(context()), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kBlockLimitExceeded);
    // Holds although the count was forced to 519, because all() compares the slots and not
    // statementCount.
    EXPECT_EQ(all(), before);
    EXPECT_EQ(g_savedLineCount, 3);
    // 518 + 3 fits.
    clearMessageLines();
    context().statementCount = 518;
    feedKeys({kYes, kEnter});
    EXPECT_EQ(undoDeletedLines(context()), 1);
    EXPECT_EQ(context().statementCount, 521);
}

TEST_F(StatementArrays, BackupAndRestoreRoundTripTheWholeBlock) {
    putNumbered(6);
    context().currentStatement = static_cast<int16_t>(start() + 3);
    const std::vector<std::string> before = all();
    saveBlockBackup(context());
    EXPECT_EQ(g_backupStatementCount, start() + 6);
    EXPECT_EQ(g_backupCurrentStatement, start() + 3);
    // The block grows and changes, its header too.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(insertEditorLine(context()), 1);
    // Four insertions make ten statements, so start() + 7 lies inside the grown block but behind
    // the six saved ones. The restore has to clear such slots too, which all() shows.
    context().image[start() + 7] = stl("= A 1.0");
    context().image[1].code ^= 0x10;
    context().currentStatement = 0;

    feedKeys({kNo, kEnter});
    EXPECT_EQ(restoreBlockBackup(context()), 0);
    EXPECT_NE(all(), before);
    feedKeys({kEnter});
    EXPECT_EQ(restoreBlockBackup(context()), 1);
    EXPECT_EQ(all(), before);
    EXPECT_EQ(context().statementCount, start() + 6);
    EXPECT_EQ(context().currentStatement, start() + 3);
    EXPECT_EQ(g_backupStatementCount, 0);
    // No statement of the discarded state comes back.
    trimStatementCount(context());
    EXPECT_EQ(context().statementCount, start() + 6);
    EXPECT_EQ(restoreBlockBackup(context()), 0);
    EXPECT_NE(screen().find("Nothing to undo."), std::string::npos);
}

TEST_F(StatementArrays, CopyThatCannotBeAllocatedIsNotKept) {
    putNumbered(6);
    // A copy consists of four arrays, and each round lets a different allocation fail. From the
    // second round on, the arrays already obtained have to be given up again, which is why all
    // four pointers must be null.
    for (int fail = 1; fail <= 4; ++fail) {
        for (bool full : {false, true}) {
            SCOPED_TRACE(std::to_string(fail) + (full ? " full copy" : " deletion"));
            clearMessageLines();
            plat::failAllocationAt(fail);
            if (full) saveBlockBackup(context());
            else saveDeletedLines(context(), static_cast<int16_t>(start()), 2);
            plat::failAllocationAt(0);
            EXPECT_EQ(lastMessageNumber(), msg::kNoMemoryForUndoCopy);
            EXPECT_EQ(g_savedLineCount, 0);
            EXPECT_EQ(g_backupStatementCount, 0);
            EXPECT_EQ(context().undoImage, nullptr);
            EXPECT_EQ(context().undoTexts, nullptr);
            EXPECT_EQ(context().undoFields, nullptr);
            EXPECT_EQ(context().undoKinds, nullptr);
        }
    }
}

TEST_F(StatementArrays, CopiesEndWithTheirBlock) {
    writeProjectFile("PB003.BIN", testing_support::blockFile(kSt, testing_support::programImage(0x2003, {}, {{0xF400, 0}})));
    const char* const ways[] = {"another block read", "a new header", "the block emptied"};
    for (int way = 0; way < 3; ++way) {
        for (bool full : {false, true}) {
            SCOPED_TRACE(std::string(ways[way]) + (full ? ", full copy" : ", deletion"));
            putNumbered(6);
            if (full) saveBlockBackup(context());
            else saveDeletedLines(context(), static_cast<int16_t>(start()), 2);
            // Both kinds of copy use the same undo pointers, so this holds for either. Without it
            // the null checks below would also pass if no copy had ever been made.
            ASSERT_NE(context().undoImage, nullptr);
            if (way == 0) {
                nameBlock("PB003");
                ASSERT_EQ(transferBlockFile(2, context(), session(), "PB003"), 1);
            }
            if (way == 1) initBlockHeader(context(), session());
            if (way == 2) clearBlockContext(context());
            EXPECT_EQ(context().undoImage, nullptr);
            EXPECT_EQ(g_savedLineCount, 0);
            EXPECT_EQ(g_backupStatementCount, 0);
            EXPECT_EQ(g_backupCurrentStatement, 0);
            clearMessageLines();
        }
    }
}

}  // namespace
