// The ladder grid for tests: a dump of a grid as text, and a fixture that
// puts a block into the records of a StlEditorFixture (allocation table
// and called blocks at hand) and runs the ladder scan on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lad/grid.h"
#include "lang/statement.h"
#include "stleditorfixture.h"

struct BlockContext;
struct EditorTables;

namespace testing_support {

// The grid as text, statement indices written relative to the code start
// as "s0", "s1", ...:
//
//     <row>: <cell 0> ... <cell 15>[ | <word>=s<n> ...]
//     map s<n> <column>,<row>
//
// one line per row up to and including the end mark (cells 0 printed as
// "."; the link words 16-23 that are not 0 behind the bar), then one line
// per statement map entry of the statements from the code start up to the
// count that has one.  Lines beginning with '#' in a golden file are
// comments and are not compared.
std::string dumpLadderGrid(const EditorTables& tables, int codeStart, int statementCount);
// The grid as dumpLadderGrid writes it without the statement map, and
// with the wiring left out: only cell 0, the elements of the odd cells (a
// wire slot 176 counts as empty) and the links.  Two grids that give the
// same logic and agree here draw every element in the same place, joined
// perhaps along other wires.
std::string dumpLadderElements(const EditorTables& tables, int codeStart);
// A golden dump without its comment lines.
std::string withoutComments(const std::string& dump);
// Builds a grid from the rows of a dump ("<row>: <cells> | <word>=s<n>"),
// comments and map lines passed over; every other row zero.
void loadLadderGrid(EditorTables& tables, const std::string& dump, int codeStart);
// The golden dump tests/lad/golden/<name> without its comment lines.
std::string ladderGolden(const std::string& name);

class LadderScanFixture : public StlEditorFixture {
protected:
    void SetUp() override;
    // The block of these statements (kinds not given are instructions);
    // the current statement the code start.
    void put(const std::vector<Statement>& body, const std::vector<uint8_t>& kinds = {});
    uint16_t scan();
    std::string dump();
    // The index of the n-th statement of the body.
    int at(int n) { return start() + n; }

    LadderView view;
};

}  // namespace testing_support
