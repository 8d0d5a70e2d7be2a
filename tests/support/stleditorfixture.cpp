/*
 * Runs the STL editor against scripted keys and reads back what it left behind. Set-up prepares
 * the session, an open allocation table and an empty long text file; a test then adds entries and
 * a block, runs the editor and compares statements, tags, long texts or screen rows. Keys come
 * either as a fixed list or from a function asked at every wait. The small helpers at the end
 * convert between texts and statements for the comparisons.
 */
#include "stleditorfixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "keyfeeder.h"
#include "lang/lang.h"
#include "platform/files.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace testing_support {

void StlEditorFixture::SetUp() {
    StlDisplayFixture::SetUp();
    win_closeEach({&parameterWindow, &displayWindow, &statusWindow});
    session().allocationTableOpen = 1;
    session().longTextDisplay = 1;
    session().presentation = 1;
    session().chosenPresentation = 1;
    setWorkAreaContent(kWorkAreaTags);
    // Truncated on opening, so long texts of an earlier test cannot turn up in this one.
    context().longTextFile =
        plat::fileOpen(programFile("LT.TMP"), plat::kOpenReadWrite | plat::kOpenCreate | plat::kOpenTruncate);
    ASSERT_GE(context().longTextFile, 0);
    std::strcpy(session().lastBlockName, "PB005");
}

void StlEditorFixture::TearDown() {
    // GoogleTest calls TearDown even after a fatal failure in SetUp, so the file may not have been
    // opened.
    if (context().longTextFile >= 0) plat::fileClose(context().longTextFile);
    context().longTextFile = -1;
    freeBlockBackup(context());  // the undo copy of a deletion
    clearMessageLines();
    StlDisplayFixture::TearDown();
}

void StlEditorFixture::addEntry(const char* statement, const char* tag, const char* longText) {
    const Statement st = stl(statement);
    uint16_t position = 0;
    // The insertion reports the entry's position through this reference, and the long text is then
    // written for that same position.
    ASSERT_EQ(insertAllocationEntry(st, tag, context(), position, 0), 1) << statement;
    if (longText[0] != '\0') {
        char text[kLongTextRecordSize] = {};
        // Copies at most one character less than the record holds; the zeroed buffer supplies the
        // end.
        std::strncpy(text, longText, kLongTextRecordSize - 1);
        ASSERT_EQ(writeLongText(context(), text, position), 1);
    }
}

std::vector<std::string> StlEditorFixture::tags() const {
    std::vector<std::string> result;
    BlockContext& c = const_cast<StlEditorFixture*>(this)->context();
    // A tag that fills all 16 characters has no terminating zero, hence the bounded length.
    for (uint16_t i = 0; i < c.sectionTable[kEntryCountWord]; ++i) result.emplace_back(c.workArea[i], strnlen(c.workArea[i], 16));
    return result;
}

std::string StlEditorFixture::longTextOf(const char* tag) const {
    BlockContext& c = const_cast<StlEditorFixture*>(this)->context();
    uint16_t entry = 0;
    Statement st{0x400, 0};
    int16_t kind = 0;
    // The marker tells a missing entry apart from one whose long text is empty.
    if (findEntryByTag(tag, c, entry, st, kind) != 1) return "<no entry>";
    char text[kLongTextRecordSize] = {};
    readLongText(c, text, entry);
    return text;
}

uint16_t StlEditorFixture::runEditor(std::vector<plat::InputEvent> keys) {
    feedKeys(std::move(keys));
    KeyReadGuard guard(console, KeyReadGuard::kNoScriptBound);
    const uint16_t result = aedit(tables(), context(), session(), 0, 0);
    // Keys left over mean the editor ended earlier than the test planned. The result is still
    // returned, since EXPECT does not stop the function.
    EXPECT_TRUE(allKeysTaken());
    return result;
}

uint16_t StlEditorFixture::runEditorDriven(const std::function<plat::InputEvent()>& next, int maxWaits) {
    DrivenKeys driven(console, next, maxWaits);
    // The callback refers to the local driver object, so the editor must run before this function
    // returns. No check for leftover keys follows, as the keys are decided along the way.
    feedKeys(driven.script(), [&](int) { driven.atWait(); });
    KeyReadGuard guard(console, KeyReadGuard::kNoScriptBound);
    return aedit(tables(), context(), session(), 0, 0);
}

std::vector<Statement> StlEditorFixture::body() const {
    BlockContext& c = const_cast<StlEditorFixture*>(this)->context();
    std::vector<Statement> result;
    for (int s = blockCodeStart(c); s < c.statementCount; ++s) result.push_back(c.image[s]);
    return result;
}

std::string StlEditorFixture::lastDisplayRow(int r) const {
    // The 1 added is the display window's top row on the screen. Without a recorded wait the
    // result is empty.
    return waitScreens.empty() ? std::string() : screenRow(waitScreens.back(), r + 1);
}

std::vector<Statement> stlBody(const std::vector<const char*>& texts) {
    std::vector<Statement> result;
    for (const char* t : texts) result.push_back(stl(t));
    return result;
}

std::string hexWords(const std::vector<Statement>& statements) {
    std::string text;
    char unit[16];
    for (const Statement& s : statements) {
        // Two statements 3A17:0002 and C120:0020 give "3A17:0002 C120:0020". A unit takes at most
        // ten characters and a zero, which fits the buffer.
        std::snprintf(unit, sizeof unit, "%s%04X:%04X", text.empty() ? "" : " ", s.code, s.operand);
        text += unit;
    }
    return text;
}

}  // namespace testing_support
