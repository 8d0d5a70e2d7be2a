// The numbering of segment statements and the label table: new segments,
// removed segments, labels released and assigned, each followed by the
// invariants of the block; and a random sequence of all of them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "lang/segments.h"
#include "lang/statementarrays.h"
#include "lang/stleditor.h"
#include "programkind.h"
#include "segmentinvariants.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::segmentInvariantFault;
using testing_support::stl;

// Fixture that calls the numbering and label functions directly, without an editor or keys. Tests
// build a block with put, fill the label table with label, and compare the short text from body.
class SegmentNumbering : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        context().labelNumbers[0] = kLabelEndMark;
        context().markedSegment = -1;
        clearMessageLines();
    }
    void TearDown() override {
        freeBlockBackup(context());  // the undo copy of the deletions
        BlockFileFixture::TearDown();
    }
    ProgramKind kind_{kSt};
    // Bound when the fixture is constructed, before SetUp runs.
    SessionRecord& session_ = session();
    int16_t start() { return static_cast<int16_t>(blockCodeStart(context())); }

    // The texts are turned into statements during the call, so the pointers need to stay valid
    // only until it returns.
    void put(const std::vector<const char*>& texts) {
        std::vector<Statement> statements;
        for (const char* t : texts) statements.push_back(stl(t));
        testing_support::putImage(context(), testing_support::stlImage(statements));
    }
    // The statement texts behind the code start: "*** n", "SPA n", others
    // by their code word.
    std::string body() {
        // A block of *** 0, SPA -1, U E 1.0 and an empty statement gives "*0 J-1 x _ ". Each entry
        // ends in a space, the last one too, so expected texts need it as well. Jump operands are
        // printed as signed, which makes unresolved jumps stand out.
        std::string out;
        for (int s = start(); s < context().statementCount; ++s) {
            const Statement st = context().image[s];
            const int16_t n = segmentStatementNumber(context(), static_cast<int16_t>(s));
            if (n >= 0)
                out += "*" + std::to_string(n);
            else if (isJumpStatement(context(), static_cast<int16_t>(s)))
                out += "J" + std::to_string(static_cast<int16_t>(st.operand));
            else if (st.code == kEmptyStatementCode)
                out += "_";
            else
                out += "x";
            out += ' ';
        }
        return out;
    }
    // Each call moves the end mark behind entry i, so entries are written in ascending order.
    // Filling the last entry, kLabelEntries - 1, puts the mark at index kLabelEntries, so the
    // arrays need one place more than the table has labels.
    void label(int i, const char* name, int number) {
        std::strcpy(context().labelNames[i], name);
        context().labelNumbers[i] = static_cast<uint16_t>(number);
        std::memset(context().labelNames[i + 1], 0, 16);
        context().labelNumbers[i + 1] = kLabelEndMark;
    }
    // Inserts a segment statement at s and numbers it.
    uint16_t insertSegment(int s) {
        // Three steps: make room at s, write a segment statement with 0 as a provisional number,
        // then let operation 0 give it its number and shift those behind it. The result is 0 when
        // the segment is refused.
        EXPECT_EQ(insertStatementAt(context(), static_cast<int16_t>(s)), 1);
        context().image[s] = Statement{kSegmentCode, 0};
        return runSegmentLabelOperation(0, context(), session_, static_cast<int16_t>(s));
    }
    // Removes the segment statement at s.
    void removeSegment(int s) {
        // Operation 1 has to run while the statement is still in its place, since s is all that
        // tells it which segment goes. Deleting first would leave another statement at s.
        EXPECT_EQ(runSegmentLabelOperation(1, context(), session_, static_cast<int16_t>(s)), 1);
        deleteStatements(context(), static_cast<int16_t>(s), 1);
    }
    void expectInvariants() { EXPECT_EQ(segmentInvariantFault(context()), ""); }
};

// The new start in front takes 0, so both segments, their jumps, both labels and the mark go up by
// one: SPB 1 becomes J2 and SPB 0 becomes J1.
TEST_F(SegmentNumbering, ASegmentInFrontOfTheFirstIsNumberedZeroAndTheRestFollow) {
    put({"SPA 0", "*** 0", "U E 1.0", "*** 1", "SPB 1", "SPB 0", "BE"});
    label(0, "FIRST", 0);
    label(1, "SECOND", 1);
    context().markedSegment = 0;
    EXPECT_EQ(insertSegment(start()), 1);
    EXPECT_EQ(body(), "*0 J1 *1 x *2 J2 J1 x ");
    EXPECT_EQ(context().labelNumbers[0], 1);
    EXPECT_EQ(context().labelNumbers[1], 2);
    EXPECT_EQ(context().markedSegment, 1);
    expectInvariants();
    // One in the middle: behind segment 1.
    EXPECT_EQ(insertSegment(start() + 4), 1);
    EXPECT_EQ(body(), "*0 J1 *1 x *2 *3 J3 J1 x ");
    EXPECT_EQ(context().markedSegment, 1);
    expectInvariants();
}

// The number is corrected by position: the statement that said 7 is the third segment and becomes
// 2, not 8. The message is only a notice, as the operation still returns 1.
TEST_F(SegmentNumbering, AnUnexpectedNumberGivesMessage200AndIsCorrected) {
    put({"*** 0", "U E 1.0", "*** 7", "U E 2.0", "BE"});
    clearMessageLines();
    EXPECT_EQ(insertSegment(start() + 2), 1);
    EXPECT_EQ(lastMessageNumber(), msg::kSegmentNumberCorrected);
    EXPECT_EQ(body(), "*0 x *1 *2 x x ");
    expectInvariants();
}

// The block already uses the numbers 0 to 63. The refused segment statement must not stay behind
// without a valid number, so its place is turned into an empty statement.
TEST_F(SegmentNumbering, TheSixtyFifthSegmentIsRefusedAndStaysEmpty) {
    std::vector<const char*> texts;
    std::vector<std::string> numbers;
    // All the strings are built before the next loop takes their c_str() pointers. Were both done
    // in one loop, a growing vector could move the strings and leave the pointers dangling.
    for (int i = 0; i < 64; ++i) numbers.push_back("*** " + std::to_string(i));
    for (const auto& n : numbers) {
        texts.push_back(n.c_str());
        texts.push_back("U E 1.0");
    }
    texts.push_back("BE");
    put(texts);
    EXPECT_EQ(insertSegment(start() + 3), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kNoFurtherSegment);
    EXPECT_EQ(context().image[start() + 3].code, kEmptyStatementCode);
    expectInvariants();
}

// Follows a label through its three states: carried by a segment, unresolved, and carried again.
// An unresolved entry i has the number -(i + 1), and jumps hold the same value, so LOOP in entry 0
// gives -1 in the table and in the jump.
TEST_F(SegmentNumbering, ReleasedLabelsStayForTheirJumpsUntilAnotherSegmentTakesThem) {
    put({"SPA 1", "*** 0", "U E 1.0", "*** 1", "U E 2.0", "*** 2", "SPB 2", "BE"});
    label(0, "LOOP", 1);
    label(1, "END", 2);
    context().markedSegment = 1;
    // Segment 1 goes: its jump keeps LOOP as an unresolved label.
    removeSegment(start() + 3);
    EXPECT_EQ(body(), "J-1 *0 x x *1 J1 x ");
    EXPECT_EQ(static_cast<int16_t>(context().labelNumbers[0]), -1);
    EXPECT_EQ(context().labelNumbers[1], 1);
    // The mark pointed at the removed segment. Kept as 1, it would now mean the former segment 2.
    EXPECT_EQ(context().markedSegment, -1);
    expectInvariants();
    // LOOP given to segment 0: the jump leads there.
    EXPECT_EQ(assignLabel(context(), start(), static_cast<int16_t>(start() + 1), "LOOP"), 1);
    EXPECT_EQ(body(), "J0 *0 x x *1 J1 x ");
    EXPECT_EQ(context().labelNumbers[0], 0);
    expectInvariants();
    // END is carried by segment 1: 207, nothing changes.
    EXPECT_EQ(assignLabel(context(), start(), static_cast<int16_t>(start() + 1), "END"), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kLabelExists);
    EXPECT_EQ(context().labelNumbers[1], 1);
}

// B has no jump that needs it, so its entry is dropped instead of being kept as unresolved.
TEST_F(SegmentNumbering, ALabelThatNoJumpNamesGoesWithItsSegment) {
    put({"*** 0", "U E 1.0", "*** 1", "U E 2.0", "*** 2", "SPB 2", "BE"});
    label(0, "A", 0);
    label(1, "B", 1);
    label(2, "C", 2);
    removeSegment(start() + 2);
    EXPECT_EQ(countLabelEntries(context()), 2);
    EXPECT_EQ(findLabelByText(context(), "B"), -1);
    // C is looked up by its text, because removing an entry in front of it may change its index.
    EXPECT_EQ(context().labelNumbers[findLabelByText(context(), "C")], 1);
    EXPECT_EQ(body(), "*0 x x *1 J1 x ");
    expectInvariants();
}

TEST_F(SegmentNumbering, AFullLabelTableIsPurgedBeforeItRefuses) {
    put({"*** 0", "U E 1.0", "*** 1", "SPA -1", "BE"});
    // Entry i gets -(i + 1), the value a jump would use to name it. The block's SPA -1 therefore
    // keeps U0, and the purge can free all the others, which leaves U0 and NEW.
    for (int i = 0; i < kLabelEntries; ++i) label(i, ("U" + std::to_string(i)).c_str(), -(i + 1));
    // Only entry 0 is named by a jump: the purge leaves it alone.
    EXPECT_EQ(assignLabel(context(), start(), start(), "NEW"), 1);
    EXPECT_EQ(countLabelEntries(context()), 2);
    expectInvariants();
    // Full with labels in use: 273.
    put({"*** 0", "U E 1.0", "*** 1", "BE"});
    // These entries belong to segment 1, so none is unresolved and the purge finds nothing to
    // free.
    for (int i = 0; i < kLabelEntries; ++i) label(i, ("R" + std::to_string(i)).c_str(), 1);
    EXPECT_EQ(assignLabel(context(), start(), start(), "NEW"), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kNoFreeLabel);
}

// Mixes the operations over 40 rounds of 60 steps and checks the block after each step, to reach
// combinations the single tests do not spell out.
TEST_F(SegmentNumbering, RandomSequencesKeepTheInvariants) {
    // The fixed seed repeats the same sequence on every run, so the round and step in a failure's
    // trace lead back to it.
    std::mt19937 random(23);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        put({"U E 1.0", "*** 0", "U E 2.0", "BE"});
        context().labelNumbers[0] = kLabelEndMark;
        context().markedSegment = -1;
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE(step);
            // Collected anew in each step, because the step before may have moved, added or
            // removed segment statements.
            std::vector<int> segments;
            for (int s = start(); s < context().statementCount; ++s)
                if (segmentStatementNumber(context(), static_cast<int16_t>(s)) >= 0) segments.push_back(s);
            const int body = context().statementCount - 1 - start();  // BE stays last
            // The highest value is the place of BE itself, and inserting there pushes BE down.
            // With four statements body is 3, so the place is one of start() + 0 to start() + 3.
            const int at = start() + static_cast<int>(random() % static_cast<unsigned>(body + 1));
            clearMessageLines();
            // 5 has no case of its own and falls to the default, which sets the mark.
            switch (random() % 8) {
                case 0:
                    // Staying below 60 keeps the step clear of the limit of 64 segments, which has
                    // its own test.
                    if (segments.size() < 60) insertSegment(at);
                    break;
                case 1:
                    if (!segments.empty()) removeSegment(segments[random() % segments.size()]);
                    break;
                case 2:
                    if (!segments.empty()) {
                        const int s = segments[random() % segments.size()];
                        // With only eight names, texts soon repeat, so unresolved labels are often
                        // taken up again by another segment.
                        const std::string name = "L" + std::to_string(random() % 8);
                        // A text in use is refused with a message: the editor never gets that far.
                        const int16_t other = findLabelByText(context(), name.c_str());
                        if (other >= 0 && static_cast<int16_t>(context().labelNumbers[other]) >= 0) break;
                        // The old label is released first, so the segment does not end up with
                        // two. Its text stays in the table if jumps still name it.
                        releaseSegmentLabel(context(), start(), static_cast<int16_t>(s));
                        assignLabel(context(), start(), static_cast<int16_t>(s), name.c_str());
                    }
                    break;
                case 3:
                    if (!segments.empty())
                        releaseSegmentLabel(context(), start(), static_cast<int16_t>(segments[random() % segments.size()]));
                    break;
                case 4: {
                    // A jump to a labelled segment, as the editor enters them.
                    const int labels = countLabelEntries(context());
                    // Also keeps the remainder below from dividing by zero.
                    if (labels == 0) break;
                    const int i = static_cast<int>(random() % static_cast<unsigned>(labels));
                    // The operand copies the label's number, so one line covers both kinds: a
                    // segment number for a carried label, or the negative value that names an
                    // unresolved entry. A block without room is skipped.
                    if (insertStatementAt(context(), static_cast<int16_t>(at)) == 1)
                        context().image[at] = Statement{stl("SPB 0").code, context().labelNumbers[i]};
                    break;
                }
                case 6:
                case 7:
                    // Copy (3) or move (4) the marked segment to a random
                    // place, the cursor's segment start its work statement.
                    if (context().markedSegment >= 0) {
                        context().currentStatement = static_cast<int16_t>(at);
                        // Walks back to the segment statement at or before the cursor. In the
                        // opening part there is none, and w stops at the code start.
                        int w = at;
                        while (w > start() && segmentStatementNumber(context(), static_cast<int16_t>(w)) < 0) --w;
                        context().workStatement = static_cast<int16_t>(w);
                        // The result is left unchecked, because a refused copy or move is a valid
                        // outcome as long as the invariants hold.
                        runSegmentOperation(context(), session_, 0xFFFF, static_cast<uint16_t>(random() % 2 == 0 ? 3 : 4));
                    }
                    break;
                default:
                    // The mark is kept as a segment number, not as a statement index, so each
                    // renumbering has to carry it along.
                    if (!segments.empty())
                        context().markedSegment =
                            segmentStatementNumber(context(), static_cast<int16_t>(segments[random() % segments.size()]));
                    break;
            }
            const std::string fault = segmentInvariantFault(context());
            // Stops at the first fault, since further steps on a damaged block would only hide the
            // one that caused it.
            ASSERT_EQ(fault, "");
        }
    }
}

}  // namespace
