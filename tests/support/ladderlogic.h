// Two oracles of a block's logic for the ladder tests: an evaluator of the
// statement list and a power-flow evaluator of the ladder grid.  Both give,
// for one assignment of the variables, the value each output statement
// receives, so that a grid can be checked against its statements.
//
// Variables: a contact's operand (area, size and number: the code word
// masked with 0xFC and the operand word), or a compare, an opaque
// variable per compare class.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "lang/statement.h"

struct BlockContext;
struct EditorTables;

namespace testing_support {

using LadderVariable = uint32_t;
// The variable a statement reads: true for contacts and compares.
bool ladderVariableOf(const Statement& statement, int16_t instructionClass, LadderVariable& variable);
// The variables the statements from..to - 1 read, in first-use order.
std::vector<LadderVariable> ladderVariables(const BlockContext& block, int from, int to);
// Variable i of `variables` is true when bit i of `values` is set.
struct LadderAssignment {
    const std::vector<LadderVariable>& variables;
    uint32_t values;
    bool valueOf(LadderVariable variable) const;
};

// The statement list, statements from..to - 1, evaluated left to right:
// the value every output statement takes (statement index to value).
//
// L, LN, LF, LNF and a compare load the result of logic operation (RLO)
// in a new term, and so do U, UN, O, ON when they open a term (first in a
// bracket or behind O alone); U/UN AND and O/ON OR the operand with the
// RLO, left to right; O alone closes the AND term before it and ORs it
// with the AND term that follows; L(, U(, O( open a bracket with its own
// terms and ")" loads, ANDs or ORs the bracket's result into the
// enclosing RLO; every output (=, =N negated, S, R, SI to SA, ZV, ZR,
// SPB, BEB, BEBN, SLV/SRV drawn as coils) takes the RLO at its position
// (=N its negation); NOPs and empty statements do nothing.
std::map<int, bool> stlOutputs(const BlockContext& block, int from, int to, const LadderAssignment& values);

// The grid evaluated as power flow: the value every output drawn in cell
// 15 takes (its statement, from the link word 23 two rows above, to
// value).
//
// Cell 0 of a row is the powered rail where it holds 151; an odd cell
// conducts left to right when it is 176, or a contact or compare whose
// variable says so (152 on 1, 153 on 0; the variable is the statement in
// the element's link word two rows above); an even cell 151 joins the odd
// cells beside it on its row; 151 cells of one even column in adjacent
// rows form one node; an output in cell 15 is energised when the node of
// cell 14 on its row is powered (=N: its coil 161 takes the negation).
std::map<int, bool> gridOutputs(const EditorTables& tables, const BlockContext& block, const LadderAssignment& values);

}  // namespace testing_support
