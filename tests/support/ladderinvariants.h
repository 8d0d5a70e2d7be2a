// The consistency of a ladder grid with its block, checked after every
// operation of the ladder tests:
//
// - one end mark, and nothing in the rows behind it;
// - every statement link below the count and not below the code start;
// - each statement linked once (a call box names its call on the
//   instruction row and again on the name row below it), its element cell
//   holding the code the scan writes for its class (176 for a statement
//   that draws nothing of its own), and its statement map entry naming
//   that cell: the element two rows below the link in rung rows, the row
//   itself for box text, jump and segment rows, column 1 or 2 of its row
//   in a call box;
// - a statement without a link is one that draws nothing (a bracket, an
//   O alone, a NOP or an empty statement);
// - the rows of an operand list name allocated operands, sorted by area
//   and size, then number, each once;
// - the rail continuous: a rung line follows a rung line, a rung head or a
//   call box row;
// - the statement list and the grid give every output the same value for
//   every assignment of (up to twelve of) their variables.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct BlockContext;
struct EditorTables;

namespace testing_support {

// The first rule the grid breaks, followed by the grid dump; empty when it
// breaks none.
std::string ladderViolation(const BlockContext& block, const EditorTables& tables);
// For EXPECT_TRUE / ASSERT_TRUE: fails with ladderViolation's text.
::testing::AssertionResult ladderConsistent(const BlockContext& block, const EditorTables& tables);

}  // namespace testing_support
