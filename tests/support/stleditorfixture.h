// The STL editor on a MemoryConsole: the records, editor tables, blocks
// and called blocks of a StlDisplayFixture (whose own windows are closed,
// the editor opens its own), an open allocation table (its tags in the
// work area and "LT.TMP" in the program directory), and the editor run
// with a key script.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "stldisplayfixture.h"
#include "lang/statement.h"
#include "shell/records.h"

namespace testing_support {

class StlEditorFixture : public StlDisplayFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // An allocation-table entry for the operand of the statement text
    // ("U E 1.0") with the tag and, when given, the long text.
    void addEntry(const char* statement, const char* tag, const char* longText = "");
    // The tags of the table in entry order.
    std::vector<std::string> tags() const;
    std::string longTextOf(const char* tag) const;
    // Runs the editor (aedit) on the block with the keys; every key must
    // be taken.
    uint16_t runEditor(std::vector<plat::InputEvent> keys);
    // Runs the editor with the keys `next` decides at every wait (see
    // DrivenKeys), the key reads guarded (KeyReadGuard): its result.
    uint16_t runEditorDriven(const std::function<plat::InputEvent()>& next, int maxWaits);
    // The statements behind the code start up to statementCount.
    std::vector<Statement> body() const;
    // Row r of the display window (screen row r + 1) at the last wait.
    std::string lastDisplayRow(int r) const;
};

// The statement texts as stl() takes them, turned into statements.
std::vector<Statement> stlBody(const std::vector<const char*>& texts);
// Statements as "code:operand" in hexadecimal, for comparisons that show
// what differs.
std::string hexWords(const std::vector<Statement>& statements);

}  // namespace testing_support
