// Helpers of the ladder editing tests: the logic of a block compared
// between its statements and a grid, and the keys that choose an item of
// the operations menu.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "laddereditor.h"
#include "programkind.h"

#include "platform/memory_console.h"

struct BlockContext;
struct EditorTables;

namespace testing_support {

// The statements from..to - 1 against the grid, for every assignment of
// their variables (at most twelve): "" when every output agrees, else the
// first assignment that differs (or why none could be tried).
//
// With more than twelve variables, 512 assignments drawn with a fixed seed
// are tried instead of all.
std::string ladderLogicMismatch(const BlockContext& block, const EditorTables& tables, int from, int to);

// F10, the downs that reach the item of instruction class `cls` in the
// operations menu of `request`, and Enter.  The downs are found by
// opening the menu on the console; a class the menu does not offer fails
// the test.
std::vector<plat::InputEvent> operationsMenuItem(plat::MemoryConsole& console, uint16_t request, int16_t cls);
// The keys of several items chosen one after the other, each opening of
// the menu starting where the one before left its selection.
std::vector<plat::InputEvent> operationsMenuItems(plat::MemoryConsole& console, uint16_t request,
                                                  const std::vector<int16_t>& classes);

// The ladder editor run with keys decided while it runs: at every wait
// `next` gives the key, looking at the block and the grid as they are
// then.  The result of edit; a wait beyond `maxWaits` fails the test and
// gets Esc.
class LadderEditDriverFixture : public LadderEditorFixture {
protected:
    uint16_t runDriven(const std::function<plat::InputEvent()>& next, int maxWaits = 400);
};

// The driven editor on random blocks of a fail-safe program, in overwrite
// mode: the engine the test seeds (randomTestSeed) and a pick in a range.
class LadderRandomEditFixture : public LadderEditDriverFixture {
protected:
    void SetUp() override;
    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }

    std::mt19937 random_;
    ProgramKind kind_{kFs};
};

}  // namespace testing_support
