// Segments in the STL editor through the MemoryConsole: the label editor,
// the segment statement operations of the COMMANDS menu and line mode, and
// the marked-section operations, each followed by the block invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lang/lang.h"
#include "lang/messages.h"
#include "lang/segments.h"
#include "lang/stleditor.h"
#include "programkind.h"
#include "segmentinvariants.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "stleditorfixture.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::hexWords;
using testing_support::keyEvent;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::segmentInvariantFault;
using testing_support::stlBody;
using Keys = std::vector<plat::InputEvent>;

// The character is 0, so only the scan code, 67, tells this key from the others.
const plat::InputEvent kF9 = keyEvent(0, 67);
const plat::InputEvent kDel = nav(83);
const plat::InputEvent kCtrlBackspace = keyEvent(127, 14, false, true);

// n must not be negative, because the cast would turn it into a huge size. The tests pass 14,
// enough to empty the label field whatever it holds.
Keys dels(int n) { return Keys(static_cast<std::size_t>(n), kDel); }

// Fixture for tests that drive the editor by queued keys and then compare the statements, the
// label table and the recorded screens. Every test starts with an empty label table and no marked
// segment.
class SegmentEditor : public testing_support::StlEditorFixture {
protected:
    void SetUp() override {
        StlEditorFixture::SetUp();
        applyOperandTables(kSt);
        // This global outlives the fixture, so it is reset both here and in TearDown. A mode left
        // over from one test would change how the next one's keys are taken.
        g_insertMode = 0;
        // The end mark in entry 0 makes the table empty, whatever the entries behind it still
        // hold.
        context().labelNumbers[0] = kLabelEndMark;
        context().markedSegment = -1;
    }
    void TearDown() override {
        g_insertMode = 0;
        StlEditorFixture::TearDown();
    }
    // Writes entry i and moves the end mark to i + 1, so a table has to be filled in ascending
    // order: label(0, ...) after label(1, ...) would cut entry 1 off again. A negative number is
    // stored as its 16-bit pattern, -1 as 0xFFFF.
    void label(int i, const char* name, int number) {
        std::strcpy(context().labelNames[i], name);
        context().labelNumbers[i] = static_cast<uint16_t>(number);
        std::memset(context().labelNames[i + 1], 0, 16);
        context().labelNumbers[i + 1] = kLabelEndMark;
    }
    // The labels as "NAME=number " in the order of their texts.
    std::string labels() {
        std::vector<std::string> entries;
        for (int i = 0; i < countLabelEntries(context()); ++i)
            entries.push_back(std::string(context().labelNames[i]) + "=" +
                              std::to_string(static_cast<int16_t>(context().labelNumbers[i])) + " ");
        // Sorting keeps the expected texts independent of where an operation leaves an entry in
        // the table. Numbers are read back as signed, so an unresolved label shows as "MID=-1 ".
        std::sort(entries.begin(), entries.end());
        std::string out;
        for (const auto& e : entries) out += e;
        return out;
    }
    // The label editor on the segment statement at s with the keys.
    uint16_t editLabel(int s, Keys keys) {
        // The keys must be queued before the operation starts, because it reads them while it
        // runs. The later check that all were taken catches an editor that closed too early.
        feedKeys(std::move(keys));
        const uint16_t r = runSegmentLabelOperation(2, context(), session(), static_cast<int16_t>(s));
        EXPECT_TRUE(allKeysTaken());
        return r;
    }
    // The check returns a description of the fault, so a failure prints what is wrong with the
    // block instead of a bare false.
    void expectInvariants() { EXPECT_EQ(segmentInvariantFault(context()), ""); }
    // Looks through all the recorded screens, so a text that was overwritten later still counts.
    // Screens of an earlier case would count as well, which is why callers clear waitScreens
    // first.
    bool screenShown(const std::string& text) const {
        for (const auto& s : waitScreens)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    // As a member it is built before SetUp and destroyed after TearDown, so it spans the whole
    // test.
    ProgramKind kind_{kSt};
};

// Each case opens the editor on segment 1, which carries LOOP, while segment 0 carries END. The
// field holds 14 characters: of MOTORCONTROLXYZ123 the first 13 stay, and Y, Z, 1, 2 and 3 land on
// the last place in turn, which gives MOTORCONTROLX3. Esc and an Alt hotkey both drop the typed
// text, and the hotkey is told by its own result. A text in use keeps the editor open, so the same
// run can go on to TOP.
TEST_F(SegmentEditor, LabelEditorShowsTheSegmentAndChangesTheLabelByTheText) {
    const struct {
        const char* what;
        Keys keys;
        uint16_t result;
        const char* labels;
    } cases[] = {
        {"unchanged", {kEnter}, 1, "END=0 LOOP=1 "},
        {"emptied", dels(14) + Keys{kEnter}, 1, "END=0 "},
        {"renamed", dels(14) + typed("NEXT") + Keys{kEnter}, 1, "END=0 NEXT=1 "},
        // The field opens again where it was left: what is typed past the end
        // lands on the last place instead of over the label's beginning.
        {"typed past the end", dels(14) + typed("MOTORCONTROLXYZ123") + Keys{kEnter}, 1,
         "END=0 MOTORCONTROLX3=1 "},
        {"Esc", typed("X") + Keys{kEsc}, 1, "END=0 LOOP=1 "},
        {"Alt hotkey", typed("X") + Keys{kAltP}, 1360, "END=0 LOOP=1 "},
        {"in use, then another", dels(14) + typed("END") + Keys{kEnter} + dels(14) + typed("TOP") + Keys{kEnter}, 1,
         "END=0 TOP=1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Block and labels are built anew for each case, because the case before may have renamed
        // or removed LOOP.
        putBlock(stlBody({"*** 0", "U E 1.0", "*** 1", "U E 2.0", "BE"}));
        label(0, "LOOP", 1);
        label(1, "END", 0);
        waitScreens.clear();
        clearMessageLines();
        EXPECT_EQ(editLabel(start() + 2, c.keys), c.result);
        EXPECT_EQ(labels(), c.labels);
        EXPECT_TRUE(screenShown("Segment number: 1 "));
        // This holds for the renaming cases too, since the old label is shown before the first key
        // is taken.
        EXPECT_TRUE(screenShown("Label: LOOP"));
        expectInvariants();
    }
    // A segment without a label gets a new one.
    putBlock(stlBody({"*** 0", "U E 1.0", "BE"}));
    context().labelNumbers[0] = kLabelEndMark;
    EXPECT_EQ(editLabel(start(), typed("FIRST") + Keys{kEnter}), 1);
    EXPECT_EQ(labels(), "FIRST=0 ");
}

// The statement is typed without a number. The editor derives 1 from the segment 0 in front of it.
TEST_F(SegmentEditor, TypedSegmentStatementIsNumberedAndShown) {
    putBlock(stlBody({"*** 0", "U E 1.0", "U E 2.0", "BE"}));
    label(0, "END", 0);
    context().currentStatement = static_cast<int16_t>(start() + 2);
    EXPECT_EQ(runEditor(typed("***") + Keys{kEnter, kEsc}), 1);
    // Typed over U E 2.0: the new segment 1 holds BE.
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"*** 0", "U E 1.0", "*** 1", "BE"})));
    EXPECT_NE(lastDisplayRow(2).find("Segment  01"), std::string::npos) << lastDisplayRow(2);
    expectInvariants();
}

TEST_F(SegmentEditor, InsertSegmentStartGoesInFrontOfTheCallOfAParameterLine) {
    writeFb010();
    putBlock(stlBody({"*** 0", "U E 1.0", "CAL FB 10", "BE"}));
    readCall(start() + 2, "FB010");
    context().currentStatement = static_cast<int16_t>(start() + 4);  // its second parameter line
    // Makes sure the cursor really is on a parameter line. On an ordinary statement the test would
    // pass without trying the case it is for.
    ASSERT_NE(context().statementKinds[start() + 4][0], 0);
    EXPECT_EQ(runEditor({kF9, keyEvent('I'), kEsc}), 1);
    // The segment start takes the call's place and the call moves down by one. Inserted at the
    // cursor, it would have split the call from its parameters.
    EXPECT_EQ(segmentStatementNumber(context(), static_cast<int16_t>(start() + 2)), 1);
    EXPECT_EQ(context().image[start() + 3].code, testing_support::stl("CAL FB 10").code);
    expectInvariants();
}

// Both ways must end alike. Segment 1 loses its start, so the jump to it becomes -1, which names
// label entry 0 (MID), and segment 2 with its jump and its label END moves down to 1. The cursor
// stays on U E 2.0, now one place higher.
TEST_F(SegmentEditor, DeleteSegmentStartFromTheMenuAndByDelInLineMode) {
    const struct {
        const char* what;
        Keys keys;
    } cases[] = {
        {"menu", {kF9, keyEvent('D'), kEsc}},
        {"Del in line mode", {kUp, kLeft, kDel, kRight, kEsc}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putBlock(stlBody({"*** 0", "SPA 1", "*** 1", "U E 2.0", "*** 2", "SPB 2", "BE"}));
        label(0, "MID", 1);
        label(1, "END", 2);
        context().currentStatement = static_cast<int16_t>(start() + 3);
        EXPECT_EQ(runEditor(c.keys), 1);
        EXPECT_EQ(hexWords(body()), hexWords(stlBody({"*** 0", "SPA -1", "U E 2.0", "*** 1", "SPB 1", "BE"})));
        EXPECT_EQ(labels(), "END=1 MID=-1 ");
        EXPECT_EQ(context().currentStatement, start() + 2);
        expectInvariants();
    }
}

// Unlike deleting the segment start, this takes the statements of the segment along. With yes, ***
// 1, U E 2.0 and U E 3.0 go and the old segment 2 becomes 1.
TEST_F(SegmentEditor, DeleteSegmentAsksAndNoChangesNothing) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        putBlock(stlBody({"*** 0", "U E 1.0", "*** 1", "U E 2.0", "U E 3.0", "*** 2", "BE"}));
        context().currentStatement = static_cast<int16_t>(start() + 3);
        waitScreens.clear();
        EXPECT_EQ(runEditor({kF9, keyEvent('t'), yes ? kYes : kNo, kEnter, kEsc}), 1);
        if (yes)
            EXPECT_EQ(hexWords(body()), hexWords(stlBody({"*** 0", "U E 1.0", "*** 1", "BE"})));
        else
            EXPECT_EQ(hexWords(body()), hexWords(stlBody({"*** 0", "U E 1.0", "*** 1", "U E 2.0", "U E 3.0", "*** 2", "BE"})));
        expectInvariants();
    }
    // The only segment: one empty statement is left.
    putBlock(stlBody({"*** 0", "U E 1.0"}));
    context().currentStatement = static_cast<int16_t>(start() + 1);
    EXPECT_EQ(runEditor({kF9, keyEvent('t'), kYes, kEnter, kEsc}), 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({""})));
}

// The deletion turns segment 2 into 1. When the old start comes back, the later one has to return
// to 2, or two segments would share a number.
TEST_F(SegmentEditor, UndoOfADeletedSegmentStartNumbersItAgain) {
    putBlock(stlBody({"*** 0", "U E 1.0", "*** 1", "U E 2.0", "*** 2", "U E 3.0", "BE"}));
    context().currentStatement = static_cast<int16_t>(start() + 3);
    // Delete segment start 1, then Ctrl+Backspace on U E 2.0 puts it back.
    EXPECT_EQ(runEditor({kF9, keyEvent('D'), kCtrlBackspace, kEnter, kEsc}), 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"*** 0", "U E 1.0", "*** 1", "U E 2.0", "*** 2", "U E 3.0", "BE"})));
    expectInvariants();
}

}  // namespace
