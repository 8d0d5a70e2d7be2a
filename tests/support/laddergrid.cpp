/*
 * Turns a ladder grid into text and back, and runs the scan that fills one. A single row writer
 * serves both dumps, so they differ only in whether wiring counts as empty and whether the
 * statement map follows. Statement indexes are written relative to the code start and made
 * absolute again on loading, so a golden dump does not depend on where a block's code begins. In
 * the fixture, put comes before scan, and scan before dump.
 */
#include "laddergrid.h"

#include <gtest/gtest.h>

#include <sstream>

#include "lang/editortables.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "testsupport.h"

namespace testing_support {

namespace {

// The rows of a dump up to and with the end mark; with `elementsOnly` the
// junctions and wire slots are written as empty.
void dumpRows(std::ostringstream& out, const EditorTables& tables, int codeStart, bool elementsOnly) {
    for (int r = 0; r < ladgrid::kRows; ++r) {
        const uint16_t* words = tables.lineTable[r];
        out << r << ":";
        for (int c = 0; c < ladgrid::kCells; ++c) {
            // Even columns from 2 on are taken as junctions, odd ones as elements unless they hold
            // the wire code. Cell 0 is not wiring, so it is kept in both dumps.
            const bool wiring = c != 0 && (c % 2 == 0 || words[c] == ladgrid::kWire);
            out << ' ';
            if (words[c] == 0 || (elementsOnly && wiring))
                out << '.';
            else
                out << words[c];
        }
        bool bar = false;
        for (int w = ladgrid::kFirstLinkWord; w <= ladgrid::kOutputLinkWord; ++w) {
            if (words[w] == 0) continue;
            out << (bar ? " " : " | ") << w << "=s" << (int(words[w]) - codeStart);
            bar = true;
        }
        out << '\n';
        // Rows behind the end mark are left out; a grid without one is written in full.
        if (words[0] == ladgrid::kEnd) break;
    }
}

}  // namespace

std::string dumpLadderGrid(const EditorTables& tables, int codeStart, int statementCount) {
    std::ostringstream out;
    dumpRows(out, tables, codeStart, false);
    for (int s = codeStart; s < statementCount && s < kStatementMapEntries; ++s) {
        const uint16_t* entry = tables.statementMap[s];
        if (entry[0] == ladgrid::kNoEntry && entry[1] == ladgrid::kNoEntry) continue;
        out << "map s" << (s - codeStart) << ' ' << entry[0] << ',' << entry[1] << '\n';
    }
    return out.str();
}

std::string dumpLadderElements(const EditorTables& tables, int codeStart) {
    std::ostringstream out;
    dumpRows(out, tables, codeStart, true);
    return out.str();
}

// Blank lines go too, and each line kept ends in a newline, so a file without one at its end still
// compares equal.
std::string withoutComments(const std::string& dump) {
    std::istringstream in(dump);
    std::string line;
    std::string out;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') out += line + '\n';
    return out;
}

void loadLadderGrid(EditorTables& tables, const std::string& dump, int codeStart) {
    for (int r = 0; r < ladgrid::kRows; ++r)
        for (int w = 0; w < kLineTableWords; ++w) tables.lineTable[r][w] = 0;
    std::istringstream in(withoutComments(dump));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("map", 0) == 0) continue;
        std::istringstream words(line);
        int row = 0;
        char colon = 0;
        words >> row >> colon;
        // A failed assertion leaves only this function, with the rows read so far already in the
        // grid.
        ASSERT_TRUE(row >= 0 && row < ladgrid::kRows && colon == ':') << line;
        std::string token;
        // The count is tested before the read, so the bar is not taken as a cell. A row must name
        // all its cells: a bar read too early makes std::stoi throw.
        for (int c = 0; c < ladgrid::kCells && words >> token; ++c)
            tables.lineTable[row][c] = token == "." ? 0 : static_cast<uint16_t>(std::stoi(token));
        if (words >> token) {
            ASSERT_EQ(token, "|") << line;
            while (words >> token) {
                const size_t eq = token.find("=s");
                ASSERT_NE(eq, std::string::npos) << line;
                // With codeStart 5, the token 16=s2 stores 7 in word 16.
                tables.lineTable[row][std::stoi(token.substr(0, eq))] =
                    static_cast<uint16_t>(codeStart + std::stoi(token.substr(eq + 2)));
            }
        }
    }
}

std::string ladderGolden(const std::string& name) {
    return withoutComments(readFile(std::string(ZLKVG_SOURCE_DIR) + "/tests/lad/golden/" + name));
}

void LadderScanFixture::SetUp() {
    StlEditorFixture::SetUp();
    session().longTextDisplay = 0;
    view.session = &session();
}

void LadderScanFixture::put(const std::vector<Statement>& body, const std::vector<uint8_t>& kinds) {
    putImage(context(), stlImage(body));
    // kinds[i] belongs to the statement i places behind the code start. Statements beyond the list
    // keep the kind that putImage left them.
    for (size_t i = 0; i < kinds.size(); ++i) context().statementKinds[start() + static_cast<int>(i)][0] = kinds[i];
}

uint16_t LadderScanFixture::scan() { return kscan(context(), tables(), view); }

std::string LadderScanFixture::dump() { return dumpLadderGrid(tables(), start(), context().statementCount); }

}  // namespace testing_support
