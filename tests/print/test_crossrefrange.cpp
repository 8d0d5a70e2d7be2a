// The selection dialog of the cross-reference list on the in-memory
// console: the ranges of operands, blocks and constants with their refusal
// of a last value of another kind or below the first, the area menu and
// the instruction menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "blockfixture.h"
#include "lang/lang.h"
#include "print/crossref.h"
#include "print/crossreflist.h"
#include "programkind.h"
#include "screenfixture.h"
#include "shell/mainloop.h"
#include "stlblock.h"

namespace {

using namespace testing_support::keys;
using testing_support::BlockFixture;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::stl;
using Keys = std::vector<plat::InputEvent>;

const std::string kRefused = "The last value must be of the first one's kind and not below it.";

class CrossRefRange : public testing_support::ScreenFixture {
protected:
    CrossRefRange() : ScreenFixture(testing_support::MessageTexts::Shipped) {}

    // Runs the dialog of the mode with the keys; the request it filled.
    uint16_t ask(uint16_t mode, Keys keys, CrossRefRequest& request) {
        ProgramKind kind(kSt);
        applyOperandTables(kSt);
        BlockFixture block({}, {});
        waitScreens.clear();
        feedKeys(std::move(keys));
        const uint16_t result = askCrossRefRange(request, block.context, mode);
        EXPECT_TRUE(allKeysTaken());
        return result;
    }
    int refusals() const {
        int n = 0;
        for (const std::string& s : waitScreens) n += s.find(kRefused) != std::string::npos ? 1 : 0;
        return n;
    }
    // The operand word of an operand text as a statement carries it.
    static uint16_t word(const char* statement) {
        ProgramKind kind(kSt);
        applyOperandTables(kSt);
        return stl(statement).operand;
    }
};

Keys range(const char* first, const char* last) {
    return typed(first) + Keys{kEnter} + typed(last) + Keys{kEnter};
}

TEST_F(CrossRefRange, RangesGiveTheAreaFirstValueAndCount) {
    struct Case {
        uint16_t mode;
        Keys keys;
        uint16_t selection;
        uint16_t kind;
        const char* firstStatement;  // the first value as a statement holds it
        uint32_t count;
        int refusals;
    };
    const std::vector<Case> cases = {
        // A bit range counts bits, a byte range 8 and a word range 16 per value.
        {230, range("E1.0", "E1.7"), 1, 7, "U E 1.0", 8, 0},
        {230, range("EB1.0", "EB1.8"), 2, 8, "L EB 1.0", 16, 0},
        {231, range("FB5", "FB10"), 32, 10, "CAL FB 5", 6, 0},
        // The top of the value range is part of the range.
        {236, range("KH0000", "KHFFFF"), 23, 14, "L KH 0000", 0x10000, 0},
        // KF constants are signed.
        {236, range("KF-5", "KF5"), 26, 13, "L KF -5", 11, 0},
        // Another kind, then a value below the first: 55 each time, and the
        // last value is asked again.
        {230, typed("E1.2") + Keys{kEnter} + typed("A1.3") + Keys{kEnter} + Keys(6, nav(83)) + typed("E1.1") +
                  Keys{kEnter} + Keys(6, nav(83)) + typed("E1.4") + Keys{kEnter},
         1, 7, "U E 1.2", 3, 2},
        {236, typed("KF5") + Keys{kEnter} + typed("KF-5") + Keys{kEnter} + Keys(8, nav(83)) + typed("KF6") +
                  Keys{kEnter},
         26, 13, "L KF 5", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.firstStatement) + ", count " + std::to_string(c.count));
        CrossRefRequest request;
        EXPECT_EQ(ask(c.mode, c.keys, request), 1);
        EXPECT_EQ(request.selection, c.selection);
        EXPECT_EQ(request.operandKind, c.kind);
        EXPECT_EQ(request.firstOperand, word(c.firstStatement));
        EXPECT_EQ(request.count, c.count);
        EXPECT_EQ(refusals(), c.refusals);
    }
}

TEST_F(CrossRefRange, WholeKhRangeListsEveryKhConstant) {
    CrossRefRequest request;
    ASSERT_EQ(ask(236, range("KH0000", "KHFFFF"), request), 1);
    for (const char* text : {"L KH 0000", "L KH 7FFF", "L KH 8000", "L KH FFFF"}) {
        SCOPED_TRACE(text);
        ProgramKind kind(kSt);
        applyOperandTables(kSt);
        const Statement s = stl(text);
        EXPECT_TRUE(selectReference(request, s.code, s.operand, static_cast<uint16_t>(s.code & 0xFC), 0));
    }
}

// The widest field (a KM constant) behind the longest label stays inside
// the dialog: both rows keep their frame on either side at every key.
TEST_F(CrossRefRange, FieldsStayInsideTheDialogsFrame) {
    const struct {
        uint16_t mode;
        Keys keys;
    } cases[] = {
        {230, range("E1.0", "E1.7")},
        {236, range("KM0000000000000000", "KM1111111111111111")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CrossRefRequest request;
        ASSERT_EQ(ask(c.mode, c.keys, request), 1);
        for (const std::string& screen : waitScreens) {
            std::size_t rowStart = 0;
            int fieldRows = 0;
            while (rowStart < screen.size()) {
                const std::size_t end = std::min(screen.find('\n', rowStart), screen.size());
                const std::string row = screen.substr(rowStart, end - rowStart);
                if (row.find("First ") != std::string::npos || row.find("Number ") != std::string::npos ||
                    row.find("Last ") != std::string::npos) {
                    ++fieldRows;
                    EXPECT_EQ(std::count(row.begin(), row.end(), '\xBA'), 2) << row;
                }
                rowStart = end + 1;
            }
            EXPECT_EQ(fieldRows, 2) << screen;
        }
    }
}

TEST_F(CrossRefRange, EscOrAHotkeyInEitherFieldEndsWithoutSelection) {
    const std::vector<std::pair<Keys, bool>> cases = {
        {Keys{kEsc}, false},
        {typed("E1.0") + Keys{kEnter, kEsc}, false},
        {typed("E1.0") + Keys{kEnter} + typed("M1.0") + Keys{kEnter, kEsc}, false},
        {Keys{kAltP}, true},
        {typed("E1.0") + Keys{kEnter, kAltP}, true},
    };
    for (const auto& [keys, hotkey] : cases) {
        SCOPED_TRACE(keys.size());
        CrossRefRequest request;
        const uint16_t result = ask(230, keys, request);
        if (hotkey) {
            EXPECT_GE(result, kHotkeyCommandBase);
        } else {
            EXPECT_EQ(result, 0);
        }
        EXPECT_EQ(request.selection, 0);
    }
}

TEST_F(CrossRefRange, MenusAndModesWithoutDialog) {
    // The area menu's first item, the first group and the first single instruction.
    CrossRefRequest area;
    EXPECT_EQ(ask(232, Keys{kEnter}, area), 1);
    EXPECT_EQ(area.selection, 1);
    EXPECT_EQ(area.count, kCrossRefWholeArea);

    CrossRefRequest group;
    EXPECT_EQ(ask(238, Keys{kEnter}, group), 1);
    EXPECT_EQ(group.selection, kXrefInstructions);
    for (int cls = 0; cls < 128; ++cls) {
        SCOPED_TRACE(cls);
        const bool binary = (cls >= 1 && cls <= 10) || cls == 12 || cls == 20 || cls == 21 || (cls >= 25 && cls <= 28);
        EXPECT_EQ((group.classMask[cls / 16] >> (cls % 16) & 1) != 0, binary);
    }

    CrossRefRequest single;
    EXPECT_EQ(ask(238, Keys(10, kDown) + Keys{kEnter, kEnter}, single), 1);
    const uint16_t onlyS[8] = {1u << 12, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(onlyS), std::end(onlyS), std::begin(single.classMask)));

    CrossRefRequest left;
    EXPECT_EQ(ask(238, Keys{kEsc}, left), 0);
    EXPECT_EQ(ask(232, Keys{kEsc}, left), 0);
    EXPECT_EQ(left.selection, 0);

    for (uint16_t mode : {kXrefAllOperands, kXrefAllBlocks, kXrefIndirect, kXrefAllConstants}) {
        SCOPED_TRACE(mode);
        CrossRefRequest all;
        EXPECT_EQ(ask(mode, Keys{}, all), 1);
        EXPECT_EQ(all.selection, mode);
        EXPECT_EQ(all.count, kCrossRefWholeArea);
    }
}

}  // namespace
