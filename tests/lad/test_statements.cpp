// The primitives that keep a block's statements and its ladder grid in
// step between two scans, each followed by the invariant checker: statement
// insertion and deletion with the links renumbered, grid rows inserted and
// removed with the map entries, the element codes' instructions, the
// bracket depth, where a new rung's statements go, the neighbouring
// elements, the series form of a rung's first statement, and the undo set.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "lad/grid.h"
#include "lad/messages.h"
#include "laddercursor.h"
#include "laddergen.h"
#include "ladderinvariants.h"
#include "lang/lang.h"
#include "programkind.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using testing_support::kFs;
using testing_support::kSt;
using testing_support::ladderConsistent;
using testing_support::parameterDeclaration;
using testing_support::ProgramKind;

// Every byte the primitives may touch: the statement arrays, the grid and
// the statement map of the block's statements.
struct Snapshot {
    std::vector<uint8_t> bytes;
    int count = 0;
    bool operator==(const Snapshot&) const = default;
};

class LadderStatements : public testing_support::LadderCursorFixture {
protected:
    void SetUp() override {
        LadderCursorFixture::SetUp();
        writeCalledBlock("FB002", 0x4002, true,
                         {parameterDeclaration(1, 1, "IN1"), parameterDeclaration(1, 2, "OT1")});
    }
    // The statements as typed (negated loads and compares included).
    void putTexts(const std::vector<const char*>& texts) {
        std::vector<Statement> body;
        for (const char* t : texts) body.push_back(testing_support::ladderStatement(t));
        put(body);
    }
    void scanned(const std::vector<const char*>& texts) {
        putTexts(texts);
        for (int s = at(0); s < context().statementCount; ++s) {
            const int cls = rgetlsym(context(), static_cast<int16_t>(s));
            if (cls == 72 || cls == 73) readCall(s, "FB002");
        }
        ASSERT_EQ(scan(), 1);
        ASSERT_TRUE(ladderConsistent(context(), tables()));
    }
    Snapshot snapshot() {
        Snapshot s;
        auto add = [&s](const void* data, size_t n) {
            const auto* p = static_cast<const uint8_t*>(data);
            s.bytes.insert(s.bytes.end(), p, p + n);
        };
        add(context().image, kMaxStatements * sizeof(Statement));
        add(context().statementTexts, kMaxStatements * 16);
        add(context().statementKinds, kMaxStatements * 4);
        add(context().statementFields, kMaxStatements * 5);
        add(tables().lineTable, kLineTableRows * kLineTableWords * 2);
        // Map entries behind the block mean nothing: the scan leaves its
        // mark there, a deletion zero bytes.
        add(tables().statementMap, static_cast<size_t>(context().statementCount) * 4);
        s.count = context().statementCount;
        return s;
    }
    uint16_t& word(int r, int w) { return tables().lineTable[r][w]; }
    uint16_t mapRow(int s) { return tables().statementMap[s][1]; }
    int endRow() { return ladgrid::endRow(tables()); }
    // Moves the end mark to row r (the rows between stay empty).
    void endAt(int r) {
        word(endRow(), 0) = 0;
        word(r, 0) = ladgrid::kEnd;
    }
    void cursorOn(int column, int row) {
        view.scan.column = static_cast<int16_t>(column);
        view.scan.row = static_cast<int16_t>(row);
        view.scan.rungRow = 0;
        for (int r = row; r > 0; --r)
            if (word(r, 0) == ladgrid::kRungHead) {
                view.scan.rungRow = static_cast<int16_t>(r);
                break;
            }
    }

    ProgramKind kind_{kFs};
};

// Links at and above the index follow their statements; those below stay.
TEST_F(LadderStatements, InsertedStatementRenumbersTheLinksBehindIt) {
    for (int offset : {0, 1, 3, 5}) {
        SCOPED_TRACE(offset);
        scanned({"L E 1.0", "O E 1.1", "= A 1.0", "L E 1.2", "= A 1.1"});
        const int index = at(offset);  // offset 5: at the count
        const Snapshot before = snapshot();
        std::vector<uint16_t> links;
        for (int r = 0; r < kLineTableRows; ++r)
            for (int w = 16; w <= 23; ++w) links.push_back(word(r, w));
        std::vector<std::array<uint16_t, 2>> map;
        for (int s = 0; s < kStatementMapEntries; ++s) map.push_back({tables().statementMap[s][0], mapRow(s)});

        ASSERT_EQ(ladInsertStatement(context(), tables(), static_cast<int16_t>(index)), 1);
        EXPECT_EQ(context().statementCount, before.count + 1);
        size_t i = 0;
        for (int r = 0; r < kLineTableRows; ++r)
            for (int w = 16; w <= 23; ++w, ++i) {
                const uint16_t old = links[i];
                EXPECT_EQ(word(r, w), old != 0 && old >= index ? old + 1 : old) << r << " " << w;
            }
        for (int s = at(0); s < before.count; ++s) {
            const int now = s < index ? s : s + 1;
            EXPECT_EQ(tables().statementMap[now][0], map[s][0]) << s;
            EXPECT_EQ(mapRow(now), map[s][1]) << s;
        }
        EXPECT_EQ(context().image[index].code, kEmptyStatementCode);
        EXPECT_EQ(tables().statementMap[index][0], 0);
        EXPECT_EQ(mapRow(index), 0);
        EXPECT_TRUE(ladderConsistent(context(), tables()));
    }
}

// A new statement takes nothing of the statement that stood at its index:
// a call's kind, time stamp and approval word, its block name.
TEST_F(LadderStatements, NewStatementHasNoBytesOfTheStatementItDisplaces) {
    scanned({"L E 1.0", "CALC FB 2", "BE"});
    const int call = at(1);
    ASSERT_NE(std::memcmp(context().statementKinds[call], "\0\0\0\0", 4), 0);
    ASSERT_NE(context().statementFields[call][1], 0);
    std::memcpy(context().statementTexts[call], "A STALE TEXT", 12);
    ASSERT_EQ(ladInsertStatement(context(), tables(), static_cast<int16_t>(call)), 1);
    const uint8_t zero[16] = {};
    EXPECT_EQ(std::memcmp(context().statementKinds[call], zero, 4), 0);
    EXPECT_EQ(std::memcmp(context().statementFields[call], zero, 5), 0);
    EXPECT_EQ(std::memcmp(context().statementTexts[call], zero, 16), 0);
    EXPECT_EQ(context().image[call].code, kEmptyStatementCode);
    EXPECT_EQ(context().image[call].operand, 0);
    EXPECT_TRUE(ladderConsistent(context(), tables()));
}

// Each refusal leaves every array, the grid and the map as they were.
TEST_F(LadderStatements, RefusalsChangeNothing) {
    const struct {
        const char* what;
        std::vector<const char*> texts;
        std::function<uint16_t()> call;
        uint16_t message;
    } cases[] = {
        {"insertion beyond the count", {"L E 1.0", "= A 1.0"},
         [this] { return ladInsertStatement(context(), tables(), context().statementCount + 1); },
         msg::kLadInternalError},
        {"insertion before a parameter line", {"CALC FB 2", "BE"},
         [this] { return ladInsertStatement(context(), tables(), at(2)); },
         msg::kLadInsertionRefused},
        {"insertion before a call's parameter header", {"CALC FB 2", "BE"},
         [this] { return ladInsertStatement(context(), tables(), at(1)); },
         msg::kLadInsertionRefused},
        {"deletion of a parameter line", {"CALC FB 2", "BE"},
         [this] { return ladDeleteStatements(context(), tables(), at(2), 1); },
         msg::kLadDeletionRefused},
        {"deletion before the code start", {"L E 1.0", "= A 1.0"},
         [this] { return ladDeleteStatements(context(), tables(), at(-1), 1); },
         msg::kLadDeletionRefused},
        {"deletion past the count", {"L E 1.0", "= A 1.0"},
         [this] { return ladDeleteStatements(context(), tables(), at(1), 2); },
         msg::kLadInternalError},
        {"rows inserted without an end row", {"L E 1.0", "= A 1.0"},
         [this] {
             word(endRow(), 0) = 0;
             return ladInsertRows(context(), tables(), 1, 1);
         },
         msg::kLadInternalError},
        {"rows removed without an end row", {"L E 1.0", "= A 1.0"},
         [this] {
             word(endRow(), 0) = 0;
             return ladDeleteRows(context(), tables(), 1, 1);
         },
         msg::kLadInternalError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearMessages();
        scanned(c.texts);
        Snapshot before = snapshot();
        EXPECT_EQ(c.call(), 0);
        EXPECT_TRUE(shown(c.message));
        if (std::string(c.what).find("without an end row") != std::string::npos)
            before = snapshot();  // the test took the end mark itself
        EXPECT_TRUE(snapshot() == before);
    }
}

// The block holds at most 521 units: the 521st is taken, the 522nd is
// refused with the standing prompt.
TEST_F(LadderStatements, TheLastUnitIsTakenAndOneMoreRefused) {
    // Rungs of a contact and a coil up to 520 units.
    std::vector<const char*> texts;
    while (start() + static_cast<int>(texts.size()) < kMaxStatements - 1)
        texts.push_back(texts.size() % 2 == 0 ? "L E 1.0" : "= A 1.0");
    if (texts.size() % 2 != 0) texts.back() = "";
    scanned(texts);
    ASSERT_EQ(context().statementCount, kMaxStatements - 1);
    EXPECT_EQ(ladInsertStatement(context(), tables(), static_cast<int16_t>(at(1))), 1);
    EXPECT_TRUE(ladderConsistent(context(), tables()));
    const Snapshot full = snapshot();
    EXPECT_EQ(ladInsertStatement(context(), tables(), static_cast<int16_t>(at(1))), 0);
    EXPECT_TRUE(shown(msg::kLadBlockFull));
    EXPECT_EQ(ladInsertStatement(context(), tables(), context().statementCount), 0);
    EXPECT_TRUE(snapshot() == full);
}

// Statements inserted and deleted again: everything as before; the freed
// entries behind the count are zero.
TEST_F(LadderStatements, DeletionUndoesAnInsertion) {
    scanned({"L E 1.0", "O E 1.1", "= A 1.0", "L E 1.2", "= A 1.1"});
    const Snapshot before = snapshot();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(ladInsertStatement(context(), tables(), static_cast<int16_t>(at(2))), 1);
    EXPECT_TRUE(ladderConsistent(context(), tables()));
    ASSERT_EQ(ladDeleteStatements(context(), tables(), static_cast<int16_t>(at(2)), 3), 1);
    EXPECT_TRUE(snapshot() == before);
    // The last statements go: nothing of them stays behind the count.
    word(tables().statementMap[at(4)][1] - 2, 23) = 0;
    word(tables().statementMap[at(3)][1] - 2, 16) = 0;
    const int count = context().statementCount;
    ASSERT_EQ(ladDeleteStatements(context(), tables(), static_cast<int16_t>(at(3)), 2), 1);
    EXPECT_EQ(context().statementCount, count - 2);
    for (int s = count - 2; s < count; ++s) {
        EXPECT_EQ(context().image[s].code, 0);
        EXPECT_EQ(tables().statementMap[s][1], 0);
    }
}

// Rows inserted before the end row move the rows and the map entries at
// and below the row; at or behind the end row only the end mark moves.
// The grid holds rows 0 to 1249 with the end row at 1249 at most.
TEST_F(LadderStatements, InsertedRowsAndTheirLimits) {
    const struct {
        int end;  // where the end mark is put first
        int row;
        int n;
        bool taken;
    } cases[] = {
        {1245, 4, 4, true}, {1245, 4, 5, false},  // before the end row: end row + n
        {1245, 1245, 4, true}, {1245, 1245, 5, false},  // at it
        {1245, 1247, 2, true}, {1245, 1247, 3, false},  // behind it: row + n
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " + " + std::to_string(c.n));
        clearMessages();
        scanned({"L E 1.0", "= A 1.0", "SPA 1"});
        endAt(c.end);
        const Snapshot before = snapshot();
        EXPECT_EQ(ladInsertRows(context(), tables(), static_cast<int16_t>(c.row), static_cast<int16_t>(c.n)),
                  c.taken ? 1 : 0);
        if (!c.taken) {
            EXPECT_TRUE(shown(msg::kLadGridFull));
            EXPECT_TRUE(snapshot() == before);
            continue;
        }
        EXPECT_EQ(endRow(), c.row < c.end ? c.end + c.n : c.row + c.n);
        EXPECT_TRUE(ladderConsistent(context(), tables()));
    }
}

// The map entries of the rows at the insertion row move with them, so that
// a jump or box text row that moved down is still found (the rows above
// keep theirs).
TEST_F(LadderStatements, MapEntriesAtAndBelowTheInsertionRowMove) {
    for (int row : {0, 4, 5, 6}) {
        SCOPED_TRACE(row);
        scanned({"L E 1.0", "= A 1.0", "SPA 1"});
        // Rows 0-3 the rung, 4 the jump's head, 5 the jump, 6 the end.
        ASSERT_EQ(word(5, 0), ladgrid::kJump);
        std::vector<uint16_t> rows;
        for (int s = at(0); s < at(3); ++s) rows.push_back(mapRow(s));
        ASSERT_EQ(ladInsertRows(context(), tables(), static_cast<int16_t>(row), 3), 1);
        for (int s = at(0); s < at(3); ++s) {
            const uint16_t old = rows[static_cast<size_t>(s - at(0))];
            EXPECT_EQ(mapRow(s), old >= row ? old + 3 : old) << s;
        }
        EXPECT_TRUE(ladderConsistent(context(), tables()));
    }
}

// Removing rows is the mirror of inserting them; a map entry in a removed
// row is left on the first row behind them, never above.
TEST_F(LadderStatements, RemovedRowsMirrorInsertedOnes) {
    scanned({"L E 1.0", "= A 1.0", "SPA 1"});
    const Snapshot before = snapshot();
    ASSERT_EQ(ladInsertRows(context(), tables(), 4, 3), 1);
    ASSERT_EQ(ladDeleteRows(context(), tables(), 4, 3), 1);
    EXPECT_TRUE(snapshot() == before);
    EXPECT_TRUE(ladderConsistent(context(), tables()));

    ASSERT_EQ(ladInsertRows(context(), tables(), 4, 3), 1);
    const int stale = at(2) + 1;  // behind the block: a stand-in for an entry in a removed row
    context().statementCount = static_cast<int16_t>(stale + 1);
    context().image[stale] = Statement{kEmptyStatementCode, 0};
    tables().statementMap[stale][1] = 6;
    ASSERT_EQ(ladDeleteRows(context(), tables(), 5, 2), 1);
    EXPECT_EQ(mapRow(stale), 5);
    // Nothing is removed at or behind the end row.
    const Snapshot rest = snapshot();
    EXPECT_EQ(ladDeleteRows(context(), tables(), static_cast<int16_t>(endRow()), 2), 0);
    EXPECT_TRUE(snapshot() == rest);
}

TEST_F(LadderStatements, BracketDepthByProgramKind) {
    const struct {
        uint16_t kind;
        std::vector<const char*> texts;
        uint16_t result;
        int16_t lowest, highest;
    } cases[] = {
        {kFs, {"L(", "U(", "O(", "L E 1.0", ")", ")", ")", "= A 1.0"}, 1, 0, 3},
        {kFs, {"L(", "U(", "O(", "U(", "L E 1.0", ")", ")", ")", ")", "= A 1.0"}, 0, 0, 4},
        {kSt, {"L(", "U(", "U(", "U(", "U(", "U(", "U(", "U(", ")", ")", ")", ")", ")", ")", ")", ")"}, 1, 0, 8},
        {kSt, {"L(", "U(", "U(", "U(", "U(", "U(", "U(", "U(", "U(", ")", ")", ")", ")", ")", ")", ")", ")", ")"},
         0, 0, 9},
        {kFs, {"L E 1.0", ")", "U(", "= A 1.0"}, 0, -1, 0},
        {0, {"L(", "L E 1.0", ")"}, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing_support::joinTexts(std::vector<std::string>(c.texts.begin(), c.texts.end())));
        ProgramKind kind{c.kind};
        putTexts(c.texts);
        int16_t lowest = 99;
        int16_t highest = 99;
        EXPECT_EQ(ladCheckBracketDepth(context(), lowest, highest), c.result);
        EXPECT_EQ(lowest, c.lowest);
        EXPECT_EQ(highest, c.highest);
    }
}

TEST_F(LadderStatements, ElementCodesGiveTheirInstructionClass) {
    const struct {
        uint16_t element;
        int16_t firstForm;
        uint16_t result;
        uint16_t cls;
    } cases[] = {
        {152, 1, 1, 1},   {152, 0, 1, 4},   {153, 1, 1, 3},   {153, 0, 1, 5},   {154, 0, 1, 40},
        {155, 0, 1, 41},  {156, 0, 1, 42},  {157, 0, 1, 44},  {158, 0, 1, 43},  {159, 0, 1, 45},
        {160, 0, 1, 10},  {161, 0, 1, 21},  {162, 0, 1, 12},  {163, 0, 1, 20},  {169, 0, 1, 20},
        {164, 0, 1, 13},  {168, 0, 1, 17},  {170, 0, 1, 18},  {171, 0, 1, 19},  {172, 0, 1, 73},
        {173, 0, 1, 81},  {174, 0, 1, 75},  {175, 0, 1, 76},  {186, 0, 1, 63},  {187, 0, 1, 64},
        {176, 0, 0, 0},   {185, 0, 0, 0},   {151, 0, 0, 0},   {188, 0, 0, 0},
    };
    scanned({"L E 1.0", "= A 1.0"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        view.pendingClass = 0;
        view.pendingElement = c.element;
        cursorOn(5, 3);
        int16_t index = static_cast<int16_t>(at(1));
        uint16_t wrap = c.element >= 154 && c.element <= 159 ? 0 : 1;
        EXPECT_EQ(ladElementToInstruction(context(), tables(), view, index, c.firstForm, wrap), c.result);
        EXPECT_EQ(view.pendingClass, c.cls);
        EXPECT_EQ(wrap, 0);
        EXPECT_EQ(index, at(1));
        EXPECT_EQ(tables().statementMap[at(1)][0], 5);
        EXPECT_EQ(mapRow(at(1)), 3);
    }
}

// A wrapped compare goes inside "U(" ... ")", both taking the cursor as
// their map entry; inside three brackets of a fail-safe program that is
// one too deep.
TEST_F(LadderStatements, WrappedCompareAndItsDepth) {
    for (int around : {0, 3}) {
        SCOPED_TRACE(around);
        std::vector<const char*> texts(static_cast<size_t>(around), "U(");
        texts.insert(texts.begin(), "L E 1.0");
        texts.push_back("L MW 10.0");
        texts.push_back("!=");
        texts.insert(texts.end(), static_cast<size_t>(around), ")");
        texts.push_back("= A 1.0");
        putTexts(texts);
        const int compare = at(around + 2);
        view.pendingElement = ladgrid::kCompareEqual;
        cursorOn(7, 11);
        int16_t index = static_cast<int16_t>(compare);
        uint16_t wrap = 1;
        EXPECT_EQ(ladElementToInstruction(context(), tables(), view, index, 0, wrap), around == 0 ? 1 : 0);
        EXPECT_EQ(index, compare + 1);
        EXPECT_EQ(context().image[compare].code, 0x1200);
        EXPECT_EQ(rgetlsym(context(), index), 42);
        EXPECT_EQ(context().image[compare + 2].code, 0x4C00);
        for (int s : {compare, compare + 1, compare + 2}) {
            EXPECT_EQ(tables().statementMap[s][0], 7) << s;
            EXPECT_EQ(mapRow(s), 11) << s;
        }
    }
}

TEST_F(LadderStatements, NewRungStatementsGoBehindTheRungsAbove) {
    scanned({"L E 1.0", "= A 1.0", "L E 1.1", "= A 1.1", "", ""});
    // Rows 0-3 and 4-7 the rungs, 8 the end row.
    ASSERT_EQ(word(8, 0), ladgrid::kEnd);
    cursorOn(1, 8);
    view.scan.rungRow = 8;
    EXPECT_EQ(ladNewRungIndex(context(), tables(), view), at(4)) << "behind the code, before the empty statements";
    cursorOn(1, 5);
    EXPECT_EQ(ladNewRungIndex(context(), tables(), view), at(2)) << "the second rung's head: behind the first";
    cursorOn(1, 2);
    EXPECT_EQ(ladNewRungIndex(context(), tables(), view), at(0)) << "the first rung";
    // A rung without links passes the search on to the rung above it.
    for (int w = 16; w <= 23; ++w) word(5, w) = 0;
    word(8, 0) = ladgrid::kRungHead;
    word(12, 0) = ladgrid::kEnd;
    cursorOn(1, 9);
    EXPECT_EQ(ladNewRungIndex(context(), tables(), view), at(2));
}

TEST_F(LadderStatements, NeighbouringElements) {
    scanned({"L E 1.0", "O E 1.1", "U E 1.2", "= A 1.0"});
    // Row 3: the first contact, the junction in cell 2, the series contact
    // in cell 3; row 7: the parallel contact in cell 1.
    ASSERT_EQ(word(3, 3), ladgrid::kContactOpen);
    ASSERT_EQ(word(7, 1), ladgrid::kContactOpen);
    uint16_t link = 0;
    uint16_t via = 7;
    cursorOn(3, 3);
    EXPECT_EQ(ladFindLeftElement(tables(), view, link, via, 0), 1);
    EXPECT_EQ(link, at(1)) << "the branch that joins from below ends with the statement in front";
    EXPECT_EQ(via, 1);
    EXPECT_EQ(ladFindLeftElement(tables(), view, link, via, 3), 0) << "no column left of the lowest";
    cursorOn(5, 3);
    EXPECT_EQ(ladFindLeftElement(tables(), view, link, via, 0), 1);
    EXPECT_EQ(link, at(2));
    EXPECT_EQ(via, 0);

    EXPECT_EQ(ladFindRightElement(tables(), 1, 3, link, 14), 1);
    EXPECT_EQ(link, at(2));
    EXPECT_EQ(ladFindRightElement(tables(), 1, 3, link, 13), 1);
    EXPECT_EQ(ladFindRightElement(tables(), 1, 3, link, 2), 0) << "not beyond the highest column";
    EXPECT_EQ(ladFindRightElement(tables(), 1, 7, link, 14), 0) << "the line joins the one above";
    EXPECT_EQ(ladFindRightElement(tables(), 3, 3, link, 15), 1);
    EXPECT_EQ(link, at(3)) << "the output";
}

TEST_F(LadderStatements, SeriesFormOfARungsFirstStatement) {
    const struct {
        std::vector<const char*> texts;
        int index;
        int16_t allowWrap;
        uint16_t result;
        const char* becomes;  // the statement at index afterwards
        uint16_t wrapped;
    } cases[] = {
        {{"L E 1.0", "= A 1.0"}, 0, 1, 1, "U E 1.0", 0},
        {{"LN E 1.0", "= A 1.0"}, 0, 1, 1, "UN E 1.0", 0},
        {{"L(", "L E 1.0", ")", "= A 1.0"}, 0, 1, 1, "U(", 0},
        {{"", "L MW 10.0", "= A 1.0"}, 1, 1, 2, "L MW 10.0", 0},
        {{"L MW 10.0", "!=", "= A 1.0"}, 1, 0, 1, "!=", 0},
        {{"L MW 10.0", "!=", "= A 1.0"}, 1, 1, 1, "U(", 1},
        {{"L MW 10.0", "!=", "= A 1.0"}, 2, 1, 2, "= A 1.0", 0},
        {{"U E 1.0", "= A 1.0"}, 0, 1, 1, "U E 1.0", 0},
        {{"L E 1.0", "U E 1.0", "= A 1.0"}, 1, 1, 2, "U E 1.0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.texts[0]) + " at " + std::to_string(c.index) + " wrap " +
                     std::to_string(c.allowWrap));
        putTexts(c.texts);
        grid("0: 177\n9: 200");
        for (int s = at(0); s < context().statementCount; ++s) {
            tables().statementMap[s][0] = 1;
            tables().statementMap[s][1] = static_cast<uint16_t>(3 + s - at(0));
        }
        cursorOn(1, 3);
        const int count = context().statementCount;
        uint16_t wrapped = 9;
        EXPECT_EQ(ladMakeSeriesStart(context(), tables(), view, static_cast<int16_t>(at(c.index)), wrapped,
                                     c.allowWrap),
                  c.result);
        EXPECT_EQ(wrapped, c.wrapped);
        const Statement expected = testing_support::ladderStatement(c.becomes);
        EXPECT_EQ(context().image[at(c.index)].code, expected.code);
        EXPECT_EQ(context().image[at(c.index)].operand, expected.operand);
        if (c.wrapped == 0) {
            EXPECT_EQ(context().statementCount, count);
            continue;
        }
        EXPECT_EQ(context().statementCount, count + 2);
        EXPECT_EQ(rgetlsym(context(), static_cast<int16_t>(at(c.index + 1))), 42);
        EXPECT_EQ(context().image[at(c.index + 2)].code, 0x4C00);
        for (int s : {at(c.index), at(c.index + 2)}) EXPECT_EQ(mapRow(s), mapRow(at(c.index + 1))) << s;
    }
}

// The undo set gives back every byte of the statements, the grid and the
// map, and keeps the current statement inside the block.
TEST_F(LadderStatements, UndoRestoresByteForByte) {
    scanned({"L E 1.0", "O E 1.1", "= A 1.0", "L E 1.2", "= A 1.1"});
    ladSaveUndo(context(), tables(), view);  // without buffers: nothing
    EXPECT_EQ(view.undoCount, 0);
    allocateUndo();
    ladSaveUndo(context(), tables(), view);
    const Snapshot before = snapshot();
    ASSERT_EQ(ladInsertStatement(context(), tables(), static_cast<int16_t>(at(1))), 1);
    ASSERT_EQ(ladInsertRows(context(), tables(), 4, 4), 1);
    std::memcpy(context().statementTexts[at(0)], "CHANGED", 7);
    context().statementKinds[at(2)][3] = 9;
    context().currentStatement = static_cast<int16_t>(context().statementCount - 1);
    ladRestoreUndo(window, context(), tables(), view);
    EXPECT_TRUE(snapshot() == before);
    EXPECT_LT(context().currentStatement, context().statementCount);
    EXPECT_TRUE(ladderConsistent(context(), tables()));
}

}  // namespace
