// Random rungs for the ladder tests: blocks of rungs of the shapes the
// ladder diagram draws (families below), each rung over at most ten
// variables (the inputs E 1.0 to E 1.7 and two compares), with outputs on
// A 1.0 to A 1.7, sometimes a segment row between rungs, and BE at the end.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lang/statement.h"

namespace testing_support {

enum class RungFamily {
    Series,          // L or LN and up to six U or UN: up to 7 in series
    Parallel,        // contacts with O and ON branches, series behind them
    OrAfterOr,       // O behind O behind O
    OrGroups,        // AND terms joined by O alone
    AndBracket,      // U( brackets, nested up to depth 3
    OrBracket,       // O( brackets, nested up to depth 3
    CompareStart,    // a compare opening a rung or a bracket
    StackedOutputs,  // two or three outputs on one rung
    Mixed,           // any of the operations above in any order, brackets to depth 3
    Count
};
const char* rungFamilyName(RungFamily family);

struct GeneratedBlock {
    std::vector<std::string> texts;  // the statements as typed
    std::vector<Statement> statements;
    std::vector<RungFamily> families;  // one per rung
};

// A block of 1 to `maxRungs` rungs of random families, ended by BE.
// With `nops`, NOP 0 and NOP 1 stand in the rungs' logic as well: behind
// an O alone now and then (an empty branch, as in "O, NOP 0, ON E 1.1")
// and anywhere in front of the outputs; not every such rung draws.
// Without, the same seed gives the same block as it always did.
GeneratedBlock generateLadderBlock(std::mt19937& random, int maxRungs, bool nops = false);
// A statement as typed ("U E 1.0", "LN E 1.2", ">" ...): the codec's words,
// with the negated loads and the compares that the codec's typing table
// does not take written directly.
Statement ladderStatement(const std::string& text);
// Every other time a call of FB010 appended to `body` (its parameters
// left to the called block), at times with zero to three code words of
// any kind behind it, each named in `texts`: the index of the call in
// `body`, or -1 for none.
int appendRandomCall(std::mt19937& random, std::vector<Statement>& body, std::string& texts);
// The statements joined by ", ".
std::string joinTexts(const std::vector<std::string>& texts);
// The seed of a random test: the fixed one, so that every run tries the
// same sequences; ZLKVG_SEED=n tries seed n, ZLKVG_SEED=random a new seed
// every run.
uint32_t randomTestSeed(uint32_t fixed = 20261217u);

}  // namespace testing_support
