// Random drawing sequences on random drawable blocks, through the real
// ladder editor: contacts and compares put in place of contacts and
// compares, branches of one to three elements, new rungs below the last
// one.  Every
// step is one run of the editor: at its first wait the grid scanned from
// the block, at its last the grid as the step patched it; both agree with
// the block and give its logic.  A step that leaves its operand entry
// with Esc leaves the block and its grid as they were.  A failure names
// the seed (ZLKVG_SEED repeats it) and the step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "lad/grid.h"
#include "lad/messages.h"
#include "laddereditor.h"
#include "ladderedits.h"
#include "laddergen.h"
#include "laddergrid.h"
#include "ladderinvariants.h"
#include "lang/lang.h"
#include "programkind.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using Keys = std::vector<plat::InputEvent>;

plat::InputEvent rndFKey(int n) { return keyEvent(0, static_cast<uint16_t>(58 + n)); }
const plat::InputEvent kRndF2 = rndFKey(2);
const plat::InputEvent kRndF3 = rndFKey(3);
const plat::InputEvent kRndF4 = rndFKey(4);
const plat::InputEvent kRndF7 = rndFKey(7);
const plat::InputEvent kRndF8 = rndFKey(8);

constexpr uint16_t kOnElementMenu = 534;
constexpr uint16_t kEmptySlotMenu = 536;
constexpr uint16_t kEmptyCode = 0xF820;

class LadderEditRandom : public LadderRandomEditFixture {
protected:

    // A drawing element key: a contact, a wire slot where `wire`, or a
    // compare (its class noted for the menu).
    plat::InputEvent element(bool wire, std::vector<int16_t>& compares) {
        const int kind = pick(0, wire ? 4 : 3);
        if (kind == 0) return kRndF8;
        if (kind == 3) {
            compares.push_back(pick(0, 1) == 0 ? 40 : 43);
            return rndFKey(10);
        }
        if (kind == 4) return kRndF4;
        return kRndF7;
    }
    // The menu keys of the compares of a drawing put in place of their F10.
    Keys withMenus(const Keys& drawing, uint16_t request, const std::vector<int16_t>& classes) {
        Keys menus = operationsMenuItems(console, request, classes);
        Keys out;
        size_t at = 0;
        for (const plat::InputEvent& k : drawing) {
            if (k.key.scanCode != 68 || k.key.ch != 0) {
                out.push_back(k);
                continue;
            }
            // F10 and the keys up to its Enter.
            do out.push_back(menus[at]);
            while (menus[at++].key.ch != 13);
        }
        return out;
    }

    // One step: the cursor on a statement's element (or the end row), the
    // keys, then the operand entries as they come.  Returns what it did.
    std::string step(int number) {
        const std::vector<int> elements = elementStatements();
        const int action = elements.empty() ? 2 : pick(0, 3);
        Keys keys;
        int target = elements.empty() ? start() : elements[static_cast<size_t>(pick(0, static_cast<int>(elements.size()) - 1))];
        std::string what;
        std::vector<int16_t> compares;
        if (action == 0) {
            if (pick(0, 2) == 0) {
                keys = operationsMenuItem(console, kOnElementMenu, pick(0, 1) == 0 ? 40 : 43);
                what = "a compare on the element";
            } else {
                keys.push_back(pick(0, 1) == 0 ? kRndF7 : kRndF8);
                what = "a contact on the element";
            }
        } else if (action == 1) {
            keys.push_back(kRndF2);
            const int n = pick(1, 3);
            for (int i = 0; i < n; ++i) keys.push_back(element(i > 0, compares));
            keys.push_back(kRndF3);
            keys = withMenus(keys, kOnElementMenu, compares);
            what = "a branch of " + std::to_string(n);
        } else if (action == 3) {
            // Right from an element onto whatever lies there: a wire slot,
            // a junction's neighbour, the next element or the outputs.
            const int n = pick(1, 3);
            for (int i = 0; i < n; ++i) keys.push_back(kRight);
            keys.push_back(pick(0, 1) == 0 ? kRndF7 : kRndF8);
            what = "a contact " + std::to_string(n) + " cells right of the element";
        } else {
            keys.push_back(kEnd);
            const int n = pick(1, 3);
            for (int i = 0; i < n; ++i) keys.push_back(element(i > 0, compares));
            compares.push_back(10);
            keys.push_back(rndFKey(10));
            keys = withMenus(keys, kEmptySlotMenu, compares);
            what = "a new rung of " + std::to_string(n);
        }
        const bool cancel = pick(0, 3) == 0;
        what = "step " + std::to_string(number) + ": " + what + " at statement " + std::to_string(target - start()) +
               (cancel ? ", cancelled" : "");
        SCOPED_TRACE(what + " on " + statementsText());

        context().currentStatement = static_cast<int16_t>(target);
        restorePopupMenus();
        std::deque<plat::InputEvent> queue(keys.begin(), keys.end());
        // A branch's drawing starts after F2 opened its rows: that state
        // is what a cancelled branch comes back to.
        const size_t snapshotAfter = action == 1 ? 1 : 0;
        size_t given = 0;
        bool compareCancel = true;
        bool first = true;
        bool cancelling = false;
        bool cancelled = false;
        int entries = 0;
        std::string before;
        std::vector<std::string> rowsBefore;
        auto check = [&](const char* when) {
            EXPECT_EQ(ladderViolation(context(), tables()), "") << when << "\n" << statementsText();
            EXPECT_EQ(ladderLogicMismatch(context(), tables(), start(), context().statementCount), "")
                << when << "\n" << dumpLadderGrid(tables(), start(), context().statementCount);
        };
        const uint16_t result = runDriven([&]() -> plat::InputEvent {
            if (first) {
                first = false;
                check("scanned");
            }
            if (given == snapshotAfter) {
                const std::vector<std::string> rows = shownRows();
                // F2 refused: the keys behind it change the block without
                // an entry of their own.
                if (snapshotAfter != 0 && rows == rowsBefore) compareCancel = false;
                before = statementBytes();
                rowsBefore = rows;
            } else if (given == 0) {
                rowsBefore = shownRows();
            }
            if (!queue.empty()) {
                const plat::InputEvent k = queue.front();
                queue.pop_front();
                ++given;
                return k;
            }
            const int current = context().currentStatement;
            const bool entry = current >= start() && current < context().statementCount &&
                               context().image[current].code == kEmptyCode;
            if (entry) {
                if (cancel && (entries == 0 || cancelling)) {
                    cancelling = true;
                    return kEsc;
                }
                ++entries;
                for (const plat::InputEvent& k : entered(operandFor(current))) queue.push_back(k);
                const plat::InputEvent k = queue.front();
                queue.pop_front();
                return k;
            }
            if (cancelling) {
                cancelling = false;
                cancelled = true;
            }
            check("patched");
            if (cancelled && compareCancel) {
                EXPECT_EQ(statementBytes(), before) << "cancelled";
                EXPECT_EQ(shownRows(), rowsBefore) << "cancelled";
            }
            return kEsc;
        });
        EXPECT_EQ(result, 1) << "the block could not be drawn again";
        return what;
    }

    // The operand typed for the element of statement s: an input for a
    // contact, a marker word for a compare, an output for a coil.
    std::string operandFor(int s) {
        const int column = tables().statementMap[s][0];
        const int row = tables().statementMap[s][1];
        const uint16_t code = ladgrid::gridWord(tables(), row, column);
        if (code >= ladgrid::kCompareGreater && code <= ladgrid::kCompareNotEqual) return "MW114.0";
        if (code >= ladgrid::kCoil) return "A1." + std::to_string(pick(0, 7));
        return "E1." + std::to_string(pick(0, 7));
    }
    // The grid's rows that hold anything, with their links.
    std::vector<std::string> shownRows() {
        std::vector<std::string> rows;
        for (int r = 0; r < ladgrid::kRows; ++r) {
            const std::string row(reinterpret_cast<const char*>(tables().lineTable[r]), sizeof(uint16_t) * kLineTableWords);
            if (row.find_first_not_of('\0') != std::string::npos) rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(LadderEditRandom, DrawingKeepsGridAndLogicInStep) {
    const uint32_t seed = randomTestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    random_.seed(seed);
    for (int block = 0; block < 6 && !HasFailure(); ++block) {
        // A drawable block; without its block end a new rung can go below
        // the last rung.
        GeneratedBlock generated;
        do {
            generated = generateLadderBlock(random_, 3);
            generated.statements.pop_back();
            generated.texts.pop_back();
            put(generated.statements);
        } while (scan() != 1);
        SCOPED_TRACE("block " + std::to_string(block) + ": " + joinTexts(generated.texts));
        for (int s = 0; s < 8 && !HasFailure(); ++s) {
            const std::string what = step(s);
            // The block the step left draws again.
            ASSERT_EQ(scan(), 1) << what << "\n" << statementsText();
        }
        ASSERT_EQ(scan(), 1) << dump();
        EXPECT_EQ(ladderLogicMismatch(context(), tables(), start(), context().statementCount), "") << dump();
    }
}

}  // namespace
