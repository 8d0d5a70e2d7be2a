// The marked-section operations on fixture blocks (mark, copy, move,
// delete) and the segment files in a temporary program directory (the
// name check, the overwrite question, the file written and read back, and
// the file list), each followed by the block invariants.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lang/lang.h"
#include "lang/messages.h"
#include "lang/segments.h"
#include "lang/stleditor.h"
#include "programkind.h"
#include "segmentinvariants.h"
#include "shell/paths.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "stleditorfixture.h"
#include "ui/field.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::hexWords;
using testing_support::keyEvent;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::segmentInvariantFault;
using testing_support::stl;
using testing_support::stlBody;
using Keys = std::vector<plat::InputEvent>;

// Handed over as the window argument, since these tests start the operations without the menu.
constexpr uint16_t kNoWindow = 0xFFFF;

// Fixture that starts the marked-section operations by number: 2 marks, 3 copies, 4 moves, 5 saves
// to a file, 6 inserts a file, 7 takes the mark away and 8 deletes.
class SegmentOps : public testing_support::StlEditorFixture {
protected:
    void SetUp() override {
        StlEditorFixture::SetUp();
        applyOperandTables(kSt);
        clearLabels();
    }
    void clearLabels() {
        context().labelNumbers[0] = kLabelEndMark;
        context().labelNames[0][0] = '\0';
        context().markedSegment = -1;
    }
    // The block, the cursor on statement `current` behind the code start,
    // its segment start the work statement, and segment `marked` marked.
    void setUpBlock(const std::vector<const char*>& texts, int current, int marked) {
        // The order matters: the block comes first, because the search for the segment start reads
        // it, and the mark is set after clearLabels, which resets it to -1. A current of 5 means
        // the sixth statement behind the code start.
        putBlock(stlBody(texts));
        clearLabels();
        context().currentStatement = static_cast<int16_t>(start() + current);
        // If the cursor is in the opening part, the walk ends at the code start although no
        // segment statement stands there.
        int w = context().currentStatement;
        while (w > start() && segmentStatementNumber(context(), static_cast<int16_t>(w)) < 0) --w;
        context().workStatement = static_cast<int16_t>(w);
        context().markedSegment = static_cast<int16_t>(marked);
    }
    // In these tests 2 comes back when the block's statements have changed, while 0 and 1 leave
    // them as they were. Without keys, the operation has to finish without asking anything.
    uint16_t operation(uint16_t op, Keys keys = {}) {
        feedKeys(std::move(keys));
        const uint16_t r = runSegmentOperation(context(), session(), kNoWindow, op);
        EXPECT_TRUE(allKeysTaken());
        return r;
    }
    // A file that cannot be opened gives an empty string, the same as an empty file. Binary mode
    // keeps the bytes from being converted.
    std::string readProgramFile(const std::string& name) const {
        std::ifstream in(programFile(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void writeProgramFile(const std::string& name, const std::string& bytes) const {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when the method returns. Empty bytes still create the file, which the list test relies
        // on.
        std::ofstream(programFile(name), std::ios::binary) << bytes;
    }
    void expectInvariants() { EXPECT_EQ(segmentInvariantFault(context()), ""); }
    ProgramKind kind_{kSt};
};

// Marking in the opening part succeeds but clears the earlier mark on segment 0, so no old mark
// stays in force unnoticed.
TEST_F(SegmentOps, MarkingTakesTheCursorsSegmentAndNoneInTheOpeningPart) {
    setUpBlock({"U E 1.0", "*** 0", "U E 2.0", "BE"}, 0, 0);
    EXPECT_EQ(operation(2), 1);
    EXPECT_EQ(context().markedSegment, -1);
    setUpBlock({"U E 1.0", "*** 0", "U E 2.0", "BE"}, 2, -1);
    EXPECT_EQ(operation(2), 1);
    EXPECT_EQ(context().markedSegment, 0);
    EXPECT_EQ(operation(7), 1);
    EXPECT_EQ(context().markedSegment, -1);
}

TEST_F(SegmentOps, CopyAndMoveIntoTheSegmentItself) {
    setUpBlock({"*** 0", "U E 1.0", "U E 2.0", "*** 1", "BE"}, 2, 0);
    EXPECT_EQ(operation(3), 2);
    // The copy goes in front of the cursor's U E 2.0 and so splits its own source: U E 1.0 stays
    // above it and U E 2.0 is pushed below. The segment statement is not copied, and the cursor
    // ends on the first copied statement.
    EXPECT_EQ(hexWords(body()),
              hexWords(stlBody({"*** 0", "U E 1.0", "U E 1.0", "U E 2.0", "U E 2.0", "*** 1", "BE"})));
    EXPECT_EQ(context().currentStatement, start() + 2);
    expectInvariants();
    setUpBlock({"*** 0", "U E 1.0", "U E 2.0", "*** 1", "BE"}, 2, 0);
    // A move into the marked segment itself has nothing to do, so it returns 0 and leaves the
    // block alone.
    EXPECT_EQ(operation(4), 0);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"*** 0", "U E 1.0", "U E 2.0", "*** 1", "BE"})));
}

// Three statements vanish in front of the cursor: *** 0, U E 1.0 and U E 2.0. Index 5 therefore
// becomes 2, where the moved U E 1.0 now stands, and the work statement goes from 3 to 0. The old
// segment 1 becomes 0, and FIRST disappears because no jump names it.
TEST_F(SegmentOps, MovingASegmentInFrontOfTheCursorKeepsTheCursorOnTheMovedStatements) {
    setUpBlock({"*** 0", "U E 1.0", "U E 2.0", "*** 1", "U E 3.0", "U E 4.0", "BE"}, 5, 0);
    std::strcpy(context().labelNames[0], "FIRST");
    context().labelNumbers[0] = 0;
    context().labelNumbers[1] = kLabelEndMark;
    EXPECT_EQ(operation(4), 2);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"*** 0", "U E 3.0", "U E 1.0", "U E 2.0", "U E 4.0", "BE"})));
    EXPECT_EQ(context().currentStatement, start() + 2);
    EXPECT_EQ(context().workStatement, start());
    EXPECT_EQ(context().markedSegment, -1);
    EXPECT_EQ(countLabelEntries(context()), 0);
    expectInvariants();
}

// The mark decides what goes, not the cursor, which is in segment 0 here. The jump to segment 2
// follows its target down to 1.
TEST_F(SegmentOps, DeletingTheMarkedSegmentRenumbersAndLeavesAStatement) {
    setUpBlock({"*** 0", "SPA 2", "*** 1", "U E 2.0", "*** 2", "U E 3.0", "BE"}, 1, 1);
    EXPECT_EQ(operation(8), 2);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"*** 0", "SPA 1", "*** 1", "U E 3.0", "BE"})));
    expectInvariants();
    // The block's only content.
    setUpBlock({"*** 0", "U E 1.0"}, 1, 0);
    EXPECT_EQ(operation(8), 2);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({""})));
    // Nothing marked: 72.
    setUpBlock({"*** 0", "U E 1.0", "BE"}, 1, -1);
    EXPECT_EQ(operation(8), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kNoSegmentMarked);
}

// The cursor is on the last empty statement, behind BE, where copied statements would no longer
// belong to the block.
TEST_F(SegmentOps, ACopyBehindTheBlockEndIsRefused) {
    setUpBlock({"*** 0", "U E 1.0", "BE", "", ""}, 4, 0);
    EXPECT_EQ(operation(3), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kCopyBehindBlockEnd);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"*** 0", "U E 1.0", "BE", "", ""})));
}

// A finished move would leave one statement fewer, but its three copies need room while the
// originals are still there. Without that room nothing may change, the mark and the cursor
// included.
TEST_F(SegmentOps, AMoveThatFillsTheBlockLeavesItAsItWas) {
    std::vector<const char*> texts = {"*** 0", "U E 1.0", "U E 2.0", "U E 3.0", "*** 1"};
    while (static_cast<int>(texts.size()) + start() < 518) texts.push_back("U E 4.0");
    texts.push_back("BE");
    setUpBlock(texts, 6, 0);
    const std::string before = hexWords(body());
    EXPECT_EQ(operation(4), 1);
    EXPECT_EQ(lastMessageNumber(), msg::kBlockFull);
    EXPECT_EQ(hexWords(body()), before);
    EXPECT_EQ(context().markedSegment, 0);
    EXPECT_EQ(context().currentStatement, start() + 6);
    expectInvariants();
}

// Names are judged as a whole when the field is left, single characters as they are typed. A name
// made of a block type, with or without digits, is refused on leaving, while OBX passes because a
// letter follows the type.
TEST_F(SegmentOps, SegmentFileNameCheck) {
    const struct {
        const char* text;
        uint16_t key;
        uint16_t event;
        uint16_t answer;
        uint16_t message;
    } cases[] = {
        {"OB1", kKeyEnter, kFieldEventLeave, kFieldReject, msg::kFileNameLikeBlock},
        {"FB", kKeyEnter, kFieldEventLeave, kFieldReject, msg::kFileNameLikeBlock},
        {"SB12", kKeyEnter, kFieldEventLeave, kFieldReject, msg::kFileNameLikeBlock},
        {"OBX", kKeyEnter, kFieldEventLeave, kFieldAccept, 0},
        {"SEG_1-A", kKeyEnter, kFieldEventLeave, kFieldAccept, 0},
        {"A/B", '/', kFieldEventKey, kFieldReject, msg::kFileNameCharacter},
        {"*", '*', kFieldEventKey, kFieldReject, msg::kFileNameCharacter},
        {".", '.', kFieldEventKey, kFieldReject, msg::kFileNameCharacter},
        {"A\\", '\\', kFieldEventKey, kFieldReject, msg::kFileNameCharacter},
        {"A:", ':', kFieldEventKey, kFieldReject, msg::kFileNameCharacter},
        {"A?", '?', kFieldEventKey, kFieldReject, msg::kFileNameCharacter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        clearMessageLines();
        // Room for a name of eight characters and its terminator. The strcpy below relies on no
        // text in the table being longer.
        char buffer[9] = {};
        std::strcpy(buffer, c.text);
        FieldEditData data;
        data.buffer = buffer;
        data.untouched = 0;
        data.key = c.key;
        data.event = c.event;
        EXPECT_EQ(checkSegmentFileName(data), c.answer);
        // A message of 0 means that only the answer is compared.
        if (c.message != 0) { EXPECT_EQ(lastMessageNumber(), c.message); }
    }
}

// Saving goes by the mark on segment 1 while the cursor is in segment 2, so the work statement
// must still be segment 2's start afterwards. The name is typed in lower case and the file gets it
// in upper case.
TEST_F(SegmentOps, SavingWritesTheMarkedSegmentAndAsksBeforeOverwriting) {
    // Mark on segment 1, cursor in segment 2.
    setUpBlock({"*** 0", "U E 1.0", "*** 1", "U E 2.0", "SPB 0", "*** 2", "U E 3.0", "BE"}, 6, 1);
    EXPECT_EQ(operation(5, typed("segtest") + Keys{kEnter}), 1);
    EXPECT_EQ(context().workStatement, start() + 5);
    const std::string file = readProgramFile("SEGTEST.BNW");
    // The golden file: the header without a stamp, then 20 bytes for each
    // statement, the jump with the detached operand 0xFC18.
    std::string golden;
    const auto header = fileHeaderBytes(session());
    golden.assign(header.begin(), header.end());
    // Writes code and operand with the low byte first, so 0xFC18 becomes 0x18, 0xFC, and fills up
    // to 20 bytes with 16 zeros.
    auto record = [&golden](const Statement& st) {
        golden += static_cast<char>(st.code & 0xFF);
        golden += static_cast<char>(st.code >> 8);
        golden += static_cast<char>(st.operand & 0xFF);
        golden += static_cast<char>(st.operand >> 8);
        golden += std::string(16, '\0');
    };
    record(stl("U E 2.0"));
    // In its own block the jump leads to segment 0, a number that means nothing in another block,
    // so the file does not keep it.
    record(Statement{stl("SPB 0").code, 0xFC18});
    // The header of 32 bytes and two records make 72. The segment statement itself is not written.
    EXPECT_EQ(file.size(), 32u + 2 * 20);
    EXPECT_EQ(file, golden);

    // The file exists (in lower case too): question 79, N keeps it.
    std::rename(programFile("SEGTEST.BNW").c_str(), programFile("segtest.bnw").c_str());
    // The block differs from the one saved before, so the comparisons with golden tell a kept file
    // from an overwritten one.
    setUpBlock({"*** 0", "U E 1.0", "BE"}, 1, 0);
    EXPECT_EQ(operation(5, typed("SEGTEST") + Keys{kEnter, kNo, kEnter}), 0);
    EXPECT_EQ(readProgramFile("segtest.bnw"), golden);
    // Y writes over it under its own name.
    EXPECT_EQ(operation(5, typed("SEGTEST") + Keys{kEnter, kYes, kEnter}), 1);
    EXPECT_NE(readProgramFile("segtest.bnw"), golden);
    // Had the save gone by the typed name, a second file would now stand beside the lower-case
    // one. This needs a file system that tells upper and lower case apart.
    EXPECT_FALSE(std::ifstream(programFile("SEGTEST.BNW")).good());
}

TEST_F(SegmentOps, AnInsertedSegmentFileGivesItsJumpsFreshLabels) {
    setUpBlock({"*** 0", "U E 1.0", "*** 1", "SPB 0", "*** 2", "BE"}, 3, 1);
    ASSERT_EQ(operation(5, typed("JUMPS") + Keys{kEnter}), 1);
    setUpBlock({"*** 0", "U E 5.0", "BE"}, 1, -1);
    // Enter alone takes the entry the list opens on, here the file just saved. Its one statement
    // goes in front of U E 5.0, so the block grows from three statements to four.
    EXPECT_EQ(operation(6, {kEnter}), 2);
    ASSERT_EQ(context().statementCount, start() + 4);
    EXPECT_EQ(context().image[start() + 1].code, stl("SPB 0").code);
    const auto operand = static_cast<int16_t>(context().image[start() + 1].operand);
    // Stops before the next line uses the operand as an index: -1 stands for entry 0, -2 for entry
    // 1, and a value of zero or more would point in front of the table.
    ASSERT_LT(operand, 0);
    EXPECT_EQ(std::string(context().labelNames[-operand - 1]).substr(0, 2), "??");
    expectInvariants();

    // A full table of unresolved labels that no jump names is compacted.
    setUpBlock({"*** 0", "U E 5.0", "BE"}, 1, -1);
    // The table is full, so the fresh label finds a place only if old entries are thrown out. None
    // of the OLD labels is named by a jump, so they can go.
    for (int i = 0; i < kLabelEntries; ++i) {
        std::snprintf(context().labelNames[i], 16, "OLD%d", i);
        context().labelNumbers[i] = static_cast<uint16_t>(-(i + 1));
    }
    context().labelNumbers[kLabelEntries] = kLabelEndMark;
    context().labelNames[kLabelEntries][0] = '\0';
    EXPECT_EQ(operation(6, {kEnter}), 2);
    EXPECT_LT(countLabelEntries(context()), kLabelEntries);
    expectInvariants();
}

TEST_F(SegmentOps, TheFileListTakesShortNamesSortedInColumns) {
    setUpBlock({"*** 0", "U E 1.0", "BE"}, 1, -1);
    // No file: 84.
    EXPECT_EQ(operation(6), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kNoSegmentFiles);
    // TOOLONGNA has nine characters, one too many, and A.TXT has the wrong ending, so both stay
    // out. lower.bnw shows that the ending is accepted in lower case too.
    for (const char* name : {"SEGTEST.BNW", "lower.bnw", "TOOLONGNA.BNW", "B.BNW", "A.TXT"}) writeProgramFile(name, "");
    waitScreens.clear();
    char chosen[9] = {};
    // Upper case sorts before lower case, so two steps down from B, past SEGTEST, lead to lower.
    feedKeys({kDown, kDown, kEnter});
    EXPECT_EQ(chooseSegmentFile(chosen), 1);
    EXPECT_STREQ(chosen, "lower");
    ASSERT_FALSE(waitScreens.empty());
    const std::string first = waitScreens.front();
    EXPECT_NE(first.find("SEGMENTS"), std::string::npos);
    EXPECT_EQ(first.find("TOOLONGNA"), std::string::npos);
    EXPECT_EQ(first.find("A.TXT"), std::string::npos);
    // Sorted: B, SEGTEST, lower down the first column.
    EXPECT_LT(first.find("B       "), first.find("SEGTEST"));
    EXPECT_LT(first.find("SEGTEST"), first.find("lower"));

    // 200 files: 189 are listed, 21 to a column.
    for (int i = 0; i < 200; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "S%03d.BNW", i);
        writeProgramFile(name, "");
    }
    waitScreens.clear();
    feedKeys({kRight, kEsc});
    EXPECT_EQ(chooseSegmentFile(chosen), 0);
    // Leaving with Esc empties the buffer, which still held "lower" from the first choice.
    EXPECT_STREQ(chosen, "");
    const std::string many = waitScreens.front();
    // In byte order B, S000 .. S199, SEGTEST, lower: the first 189 are B
    // and S000 .. S187, the last at column 8 x 9 + 1, row 20.
    EXPECT_NE(many.find("S187"), std::string::npos);
    EXPECT_EQ(many.find("S188"), std::string::npos);
    EXPECT_EQ(many.find("lower"), std::string::npos);
    std::istringstream rows(many);
    std::string row;
    // Ends with screen row 22 in row. S187 is entry 188 counted from 0, and 188 = 8 x 21 + 20, so
    // it is in list row 20, two rows further down on the screen.
    for (int r = 0; r <= 22; ++r) std::getline(rows, row);
    EXPECT_EQ(row.substr(73, 4), "S187");
}

}  // namespace
