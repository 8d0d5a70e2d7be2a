// The block editor dispatcher with stand-ins for the editors and the
// online displays: what it refuses, which editor or display it hands the
// block to and in what order, how it treats their results, what the online
// display does with a changed block, and that every way out leaves the
// tables freed and the allocation list in the work area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "keyfeeder.h"
#include "lad/lad.h"
#include "lang/dispatcher.h"
#include "lang/lang.h"
#include "online/online.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "programkind.h"
#include "projectblocks.h"
#include "shell/messages.h"
#include "shell/sharedstate.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using testing_support::kFs;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::stl;
using testing_support::stlImage;
using namespace testing_support::keys;

using Trace = std::vector<std::string>;

// The text of message 420.
const std::string kLockedText = "The block is locked: it may not be edited.";

// The flag bytes of program blocks that may not be edited: a fail-safe
// block locked (0x02 without 0x01) or approved (0x08), a standard block
// locked (0x04).
constexpr uint8_t kFsLocked = 0x96;
constexpr uint8_t kFsApproved = 0x9C;
constexpr uint8_t kStLocked = 0x54;
// Header word 1 of a block marked at a level: 0xA6 in the low byte.
constexpr uint16_t markedAt(uint16_t level) { return static_cast<uint16_t>(level << 8 | 0xA6); }

// What the stand-ins of a test saw and are to give.  Stand-ins are plain
// functions, so they reach the test through this one record.
struct Script {
    std::vector<uint16_t> results;  // given in turn; the last one repeats
    size_t calls = 0;
    std::vector<const void*> lineTables;  // the line table of each call
    std::vector<uint16_t> helpNumbers;    // the help number of each call
    std::vector<uint16_t> workAreas;      // what the work area held at each call
    void note(const EditorTables& t) {
        lineTables.push_back(t.lineTable);
        helpNumbers.push_back(g_currentHelpNumber);
        workAreas.push_back(getWorkAreaContent());
    }
    uint16_t next() {
        EXPECT_FALSE(results.empty()) << "a stand-in without results";
        const uint16_t r = results.empty() ? 1 : results[std::min(calls, results.size() - 1)];
        ++calls;
        return r;
    }
};
Script g_aedit, g_kedit, g_dbedit, g_send;
// Run by the aedit and dbedit stand-ins before they give their result.
void (*g_aeditDoes)(BlockContext&, SessionRecord&, size_t call) = nullptr;
void (*g_dbeditDoes)(BlockContext&, SessionRecord&, size_t call) = nullptr;

// The aedit stand-in notes its call in the call trace, where the calls of
// the other editors' and displays' stand-ins show in their order.
uint16_t scriptedAedit(EditorTables& t, BlockContext& c, SessionRecord& s, int16_t from, int16_t to) {
    plat::noteCall("aedit " + std::to_string(from) + " " + std::to_string(to));
    g_aedit.note(t);
    if (g_aeditDoes) g_aeditDoes(c, s, g_aedit.calls);
    return g_aedit.next();
}
uint16_t scriptedKedit(EditorTables& t, BlockContext&, SessionRecord&, int16_t, int16_t) {
    g_kedit.note(t);
    return g_kedit.next();
}
// The data block editor is built: its stand-in notes its call itself, so
// that the trace keeps the order of the editors' calls.
uint16_t scriptedDbedit(EditorTables& t, BlockContext& c, SessionRecord& s, int16_t from, int16_t to) {
    plat::noteCall("dbedit " + std::to_string(from) + " " + std::to_string(to));
    g_dbedit.note(t);
    if (g_dbeditDoes) g_dbeditDoes(c, s, g_dbedit.calls);
    return g_dbedit.next();
}
uint16_t scriptedSend(EditorTables&, BlockContext&, RequestContext&) { return g_send.next(); }

class Dispatcher : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        savedEditors_ = g_editorStandIns;
        savedLadder_ = g_ladderStandIns;
        savedOnline_ = g_onlineStandIns;
        // The displays are left at once: these tests look at the dispatcher.
        g_onlineStandIns.showStlStatus = [](EditorTables&, RequestContext&, BlockContext&, SessionRecord&,
                                            int16_t, int16_t) -> uint16_t { return 1; };
        g_ladderStandIns.ladStatusView = [](EditorTables&, RequestContext&, BlockContext&, SessionRecord&,
                                            int16_t, int16_t) -> uint16_t { return 1; };
        g_aedit = g_kedit = g_dbedit = g_send = Script{};
        g_aeditDoes = g_dbeditDoes = nullptr;
        session().presentation = 1;
        request.session = &session();
        request.request = &record;
        plat::clearCallTrace();
    }
    void TearDown() override {
        g_editorStandIns = savedEditors_;
        g_ladderStandIns = savedLadder_;
        g_onlineStandIns = savedOnline_;
        clearMessageLines();
        BlockFileFixture::TearDown();
    }

    // A program block of the kind in force in the context, under the name
    // "PB005", not changed.
    void programBlock(const std::vector<Statement>& statements, uint8_t flags = 0,
                      uint16_t word1 = 0xA5A5) {
        putProgramBlock("PB005", 0x2005, statements, flags, word1);
        clearBlockModified();
    }
    // A block that passes its check, and one that does not (no "BE").
    void goodBlock(uint8_t flags = 0) {
        programBlock({stl("U E 1.0"), stl("= A 1.0"), stl("BE")}, flags);
    }
    void brokenBlock(uint8_t flags = 0) { programBlock({stl("U E 1.0"), stl("= A 1.0")}, flags); }

    // Runs edit with the work area holding the comments, as after a data
    // block was read: every way out must leave the tables freed and the
    // allocation list in the work area.
    uint16_t run(int16_t from, int16_t to, bool online, std::vector<plat::InputEvent> keys = {}) {
        EXPECT_EQ(swapToComments(context()), 1);
        plat::clearCallTrace();
        feedKeys(std::move(keys));
        const uint16_t result = edit(tables, online ? &request : nullptr, context(), session(),
                                     from, to, online ? 1 : 0);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(getWorkAreaContent(), kWorkAreaTags);
        EXPECT_EQ(tables.lineTable, nullptr);
        EXPECT_EQ(tables.statementMap, nullptr);
        EXPECT_EQ(tables.lineMap, nullptr);
        EXPECT_EQ(tables.statusTable, nullptr);
        return result;
    }
    uint16_t offline() { return run(0, 0, false); }

    // How often a message's text was written to the screen since the last
    // console log was cleared.
    int timesShown(const std::string& text) {
        int count = 0;
        for (const auto& rect : console.rectWrites()) {
            std::string cells;
            for (const auto& cell : rect.cells) cells += static_cast<char>(cell.ch);
            if (cells.find(text) != std::string::npos) ++count;
        }
        return count;
    }

    EditorTables tables;
    RequestRecord record;
    RequestContext request;

private:
    EditorStandIns savedEditors_{};
    LadderStandIns savedLadder_{};
    OnlineStandIns savedOnline_{};
};

// ---------------------------------------------------------------------------
// Blocks that may not be edited or printed
// ---------------------------------------------------------------------------

TEST_F(Dispatcher, ProtectedBlocksAreRefusedAndPrintedBlocksSilently) {
    ProgramKind kind(kFs);
    const struct {
        const char* what;
        uint8_t flags;
        uint16_t word1;
        uint16_t editMessage;  // 0: may be edited
        bool printable;
    } cases[] = {
        {"locked", kFsLocked, 0xA5A5, 420, false},
        {"approved", kFsApproved, 0xA5A5, 421, false},
        {"marked", 0, markedAt(2), 480, false},
        // A mark of level 1 forbids editing but not printing.
        {"marked at level 1", 0, markedAt(1), 480, true},
    };
    // The printout itself is not looked at here: the editor prints nothing
    // and gives 1.
    g_editorStandIns.aedit = scriptedAedit;
    g_aedit.results = {1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        programBlock({stl("BE")}, c.flags, c.word1);
        showMessage(kMsgRemove, 0);
        EXPECT_EQ(offline(), 0);
        EXPECT_EQ(lastMessageNumber(), c.editMessage);
        EXPECT_EQ(plat::callTrace(), Trace{});

        showMessage(kMsgRemove, 0);
        EXPECT_EQ(run(0, 9999, false), 1);
        EXPECT_EQ(lastMessageNumber(), 0);
        EXPECT_EQ(plat::callTrace(), c.printable ? Trace{"aedit 0 9999"} : Trace{});
    }
}

TEST_F(Dispatcher, WithoutABlockNameNothingIsDispatched) {
    ProgramKind kind(kSt);
    goodBlock();
    nameBlock("");
    EXPECT_EQ(offline(), 1);
    EXPECT_EQ(lastMessageNumber(), 100);
    EXPECT_EQ(plat::callTrace(), Trace{});
}

// ---------------------------------------------------------------------------
// The editors offline
// ---------------------------------------------------------------------------

TEST_F(Dispatcher, EditorOfThePresentationAndItsResults) {
    ProgramKind kind(kSt);
    g_editorStandIns.aedit = scriptedAedit;
    g_ladderStandIns.kedit = scriptedKedit;
    const uint16_t altE = kHotkeyCommandBase + 'E';
    const struct {
        const char* what;
        uint16_t presentation;
        std::vector<uint16_t> results;
        uint16_t expected;
        Trace trace;
    } cases[] = {
        {"STL left normally", 1, {1}, 1, {"aedit 0 0"}},
        {"STL left at once", 1, {0}, 0, {"aedit 0 0"}},
        {"STL asks again", 1, {5, 1}, 1, {"aedit 0 0", "aedit 0 0"}},
        {"STL with a hotkey", 1, {altE}, altE, {"aedit 0 0"}},
        {"LAD left", 3, {0}, 0, {"kedit 0 0"}},
        {"LAD with a hotkey", 3, {altE}, altE, {"kedit 0 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        goodBlock();
        session().presentation = c.presentation;
        g_aedit = g_kedit = Script{};
        g_aedit.results = g_kedit.results = c.results;
        EXPECT_EQ(offline(), c.expected);
        EXPECT_EQ(plat::callTrace(), c.trace);
        EXPECT_EQ(session().chosenPresentation, c.presentation);
    }
}

TEST_F(Dispatcher, SwitchFromStlToLadGoesStraightToKeditWithTheSameTables) {
    ProgramKind kind(kSt);
    goodBlock();
    g_editorStandIns.aedit = scriptedAedit;
    g_ladderStandIns.kedit = scriptedKedit;
    g_aedit.results = {2};
    g_kedit.results = {0};
    g_aeditDoes = [](BlockContext&, SessionRecord& s, size_t) { s.chosenPresentation = 3; };

    EXPECT_EQ(offline(), 0);
    EXPECT_EQ(plat::callTrace(), (Trace{"aedit 0 0", "kedit 0 0"}));
    ASSERT_EQ(g_aedit.lineTables.size(), 1u);
    ASSERT_EQ(g_kedit.lineTables.size(), 1u);
    EXPECT_NE(g_aedit.lineTables[0], nullptr);
    EXPECT_EQ(g_kedit.lineTables[0], g_aedit.lineTables[0]);
    EXPECT_EQ(g_kedit.helpNumbers, std::vector<uint16_t>{1023});
}

TEST_F(Dispatcher, HeaderEditorTurnsTheBlockIntoADataBlockAndBack) {
    ProgramKind kind(kSt);
    goodBlock();
    g_editorStandIns.aedit = scriptedAedit;
    g_editorStandIns.dbedit = scriptedDbedit;
    g_aedit.results = {2, 1};
    g_dbedit.results = {2};
    g_aeditDoes = [](BlockContext&, SessionRecord& s, size_t call) {
        if (call == 0) std::strcpy(s.lastBlockName, "DB005");
    };
    g_dbeditDoes = [](BlockContext&, SessionRecord& s, size_t) {
        std::strcpy(s.lastBlockName, "PB005");
    };
    g_currentHelpNumber = 4711;

    EXPECT_EQ(offline(), 1);
    EXPECT_EQ(plat::callTrace(), (Trace{"aedit 0 0", "dbedit 0 0", "aedit 0 0"}));
    // The editors have their help numbers; the data block editor keeps the
    // word comments in the work area, the others find the allocation list.
    EXPECT_EQ(g_aedit.helpNumbers, (std::vector<uint16_t>{1021, 1021}));
    EXPECT_EQ(g_dbedit.helpNumbers, std::vector<uint16_t>{1024});
    EXPECT_EQ(g_aedit.workAreas, (std::vector<uint16_t>{kWorkAreaTags, kWorkAreaTags}));
    EXPECT_EQ(g_dbedit.workAreas, std::vector<uint16_t>{kWorkAreaComments});
    EXPECT_EQ(g_currentHelpNumber, 4711);
}

TEST_F(Dispatcher, DataBlockEditorResults) {
    ProgramKind kind(kSt);
    writeProjectFile("DB001.BIN", testing_support::validBlockFile("DB001"));
    nameBlock("DB001");
    ASSERT_EQ(transferBlockFile(kTransferBlock, context(), session(), "DB001"), 1);
    g_editorStandIns.dbedit = scriptedDbedit;
    const uint16_t altP = kHotkeyCommandBase + 'P';
    const struct {
        std::vector<uint16_t> results;
        uint16_t expected;
        Trace trace;
    } cases[] = {
        {{0}, 0, {"dbedit 0 0"}},
        {{1}, 1, {"dbedit 0 0"}},
        {{altP}, altP, {"dbedit 0 0"}},
        // Any other result dispatches again by the block's name: a data
        // block stays with its own editor.
        {{5, 1}, 1, {"dbedit 0 0", "dbedit 0 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.results[0]);
        g_dbedit = Script{};
        g_dbedit.results = c.results;
        EXPECT_EQ(offline(), c.expected);
        EXPECT_EQ(plat::callTrace(), c.trace);
    }
}

// An editor works on the content of the work area that it needs: when the
// other content there cannot be saved to its swap file first, the editor
// is not opened and message 325 says why: no editor shows or changes the
// tags as comments or the other way round.
TEST_F(Dispatcher, AWorkAreaThatCannotBeSwitchedKeepsTheEditorClosed) {
    ProgramKind kind(kSt);
    g_editorStandIns.aedit = scriptedAedit;
    g_editorStandIns.dbedit = scriptedDbedit;
    for (bool dataBlock : {false, true}) {
        SCOPED_TRACE(dataBlock ? "data block, tags changed" : "program block, comments changed");
        if (dataBlock) {
            writeProjectFile("DB001.BIN", testing_support::validBlockFile("DB001"));
            nameBlock("DB001");
            ASSERT_EQ(transferBlockFile(kTransferBlock, context(), session(), "DB001"), 1);
            ASSERT_EQ(swapToAllocationList(context()), 1);
            markAllocListChanged();
        } else {
            goodBlock();
            ASSERT_EQ(swapToComments(context()), 1);
            markCommentsChanged();
        }
        g_aedit = g_dbedit = Script{};
        g_aedit.results = g_dbedit.results = {1};
        plat::clearCallTrace();
        plat::failReplaceFileAt(plat::ReplaceStep::Create);
        EXPECT_EQ(edit(tables, nullptr, context(), session(), 0, 0, 0), 0);
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        EXPECT_EQ(plat::callTrace(), Trace{});
        EXPECT_EQ(lastMessageNumber(), msg::kWorkFileFailed);
        EXPECT_EQ(tables.lineTable, nullptr);
        clearMessageLines();
        clearAllocListChanged();
        clearCommentsChanged();
    }
}

TEST_F(Dispatcher, PresentationWithoutEditorShowsMessage82OnceAndReturnsOne) {
    ProgramKind kind(kSt);
    g_onlineStandIns.showStlStatus = [](EditorTables&, RequestContext&, BlockContext&,
                                        SessionRecord& s, int16_t, int16_t) -> uint16_t {
        s.presentation = s.chosenPresentation = 2;
        return 2;
    };
    const struct {
        const char* what;
        uint16_t presentation;
        bool online;
        Trace trace;
    } cases[] = {
        {"editor", 2, false, {}},
        {"online display", 2, true, {}},
        {"presentation 2 chosen in the STL display", 1, true, {"showStlStatus 0 0"}},
        {"an unknown presentation", 7, false, {}},
    };
    const std::string text = "This function is not available.";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        goodBlock();
        session().presentation = c.presentation;
        console.clearLogs();
        EXPECT_EQ(run(0, 0, c.online), 1);
        EXPECT_EQ(lastMessageNumber(), 82);
        EXPECT_EQ(timesShown(text), 1);
        EXPECT_EQ(plat::callTrace(), c.trace);
        showMessage(kMsgRemove, 0);
    }
}

// ---------------------------------------------------------------------------
// Online
// ---------------------------------------------------------------------------

TEST_F(Dispatcher, DataBlockOnlineReturnsOneAfterTheTables) {
    ProgramKind kind(kSt);
    writeProjectFile("DB001.BIN", testing_support::validBlockFile("DB001"));
    nameBlock("DB001");
    ASSERT_EQ(transferBlockFile(kTransferBlock, context(), session(), "DB001"), 1);
    session().presentation = 3;

    EXPECT_EQ(run(0, 0, true), 1);
    EXPECT_EQ(plat::callTrace(), Trace{});
    EXPECT_EQ(session().chosenPresentation, 3);

    // The tables come before the block type: without them the call ends
    // with 900 and 0.
    session().chosenPresentation = 0;
    plat::failAllocationAt(1);
    EXPECT_EQ(run(0, 0, true), 0);
    plat::failAllocationAt(0);
    EXPECT_EQ(lastMessageNumber(), 900);
    EXPECT_EQ(session().chosenPresentation, 0);
}

TEST_F(Dispatcher, UnchangedBlockGoesToTheDisplayOfThePresentation) {
    ProgramKind kind(kSt);
    const struct {
        uint16_t presentation;
        Trace trace;
    } cases[] = {{1, {"showStlStatus 0 0"}}, {3, {"ladStatusView 0 0"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presentation);
        goodBlock();
        session().presentation = c.presentation;
        EXPECT_EQ(run(0, 0, true), 1);
        EXPECT_EQ(plat::callTrace(), c.trace);
    }
}

// The ladder display that hands the block to the statement list (the
// user chose it there, or the block cannot be drawn, which the display
// has said itself): the dispatcher shows the block again and adds no
// message of its own.
TEST_F(Dispatcher, ALadderDisplaySwitchingToStlBringsNoMessageOfTheDispatcher) {
    ProgramKind kind(kSt);
    g_ladderStandIns.ladStatusView = [](EditorTables&, RequestContext&, BlockContext&, SessionRecord& s,
                                        int16_t, int16_t) -> uint16_t {
        s.presentation = s.chosenPresentation = 1;
        return 2;
    };
    goodBlock();
    session().presentation = 3;
    console.clearLogs();
    EXPECT_EQ(run(0, 0, true), 1);
    EXPECT_EQ(plat::callTrace(), (Trace{"ladStatusView 0 0", "showStlStatus 0 0"}));
    EXPECT_EQ(timesShown("This block cannot be shown in LAD"), 0);
    EXPECT_NE(lastMessageNumber(), 49);
}

TEST_F(Dispatcher, ChangedFailSafeBlockThatPassesIsLeftUnsentWithFour) {
    ProgramKind kind(kFs);
    goodBlock();
    markBlockModified();
    context().currentStatement = 10;
    EXPECT_EQ(run(0, 0, true), 4);
    EXPECT_EQ(plat::callTrace(), Trace{});
    EXPECT_NE(isBlockModified(), 0);
    EXPECT_EQ(context().currentStatement, 10);
}

TEST_F(Dispatcher, ChangedStandardBlockStaysChangedUnlessItWasSent) {
    ProgramKind kind(kSt);
    g_onlineStandIns.sendEditedBlock = scriptedSend;
    const struct {
        uint16_t sent;
        uint16_t expected;
        bool stillModified;
        Trace trace;
    } cases[] = {
        // Not sent (answered no, or the transfer failed): the block is
        // neither on the controller nor saved, so it stays changed.
        {0, 0, true, {"sendEditedBlock"}},
        {1, 1, false, {"sendEditedBlock", "showStlStatus 0 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        goodBlock();
        markBlockModified();
        context().currentStatement = 10;
        g_send = Script{};
        g_send.results = {c.sent};
        EXPECT_EQ(run(0, 0, true), c.expected);
        EXPECT_EQ(plat::callTrace(), c.trace);
        EXPECT_EQ(isBlockModified() != 0, c.stillModified);
        EXPECT_EQ(context().currentStatement, 10);
    }
}

// A changed block that fails its check: question 973 answered no, then
// popup menu 11.
TEST_F(Dispatcher, ReactionsToAChangedBlockThatFailsItsCheck) {
    ProgramKind kind(kSt);
    const auto notRead = [](BlockContext&, RequestContext&) -> uint16_t { return 0; };
    const auto read = [](BlockContext&, RequestContext&) -> uint16_t { return 1; };
    g_onlineStandIns.fillCallLabelsFromController = [](BlockContext&, RequestContext&) {};
    const struct {
        const char* what;
        char choice;
        bool readFromController;
        uint16_t expected;
        bool stillModified;
        Trace trace;
    } cases[] = {
        {"abort the display", 'a', true, 1, true, {}},
        {"reload: read", 'l', true, 1, false,
         {"readBlockFromController", "fillCallLabelsFromController", "showStlStatus 0 0"}},
        {"reload: not read, display given up", 'l', false, 0, true,
         {"readBlockFromController", "runStatusCycle 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_onlineStandIns.readBlockFromController = c.readFromController ? +read : +notRead;
        brokenBlock();
        markBlockModified();
        EXPECT_EQ(run(0, 0, true,
                      {kNo, kEnter, testing_support::keyEvent(static_cast<uint8_t>(c.choice))}),
                  c.expected);
        EXPECT_EQ(plat::callTrace(), c.trace);
        EXPECT_EQ(isBlockModified() != 0, c.stillModified);
    }
}

TEST_F(Dispatcher, RemoveErrorOnALockedBlockIsRefused) {
    ProgramKind kind(kSt);
    brokenBlock(kStLocked);
    markBlockModified();
    const auto choose = [](char c) { return testing_support::keyEvent(static_cast<uint8_t>(c)); };
    // "Remove error in block" is refused with 420 and the menu stands;
    // "Abort dynamic program display" then ends the display.
    console.clearLogs();
    EXPECT_EQ(run(0, 0, true, {kNo, kEnter, choose('r'), choose('a')}), 1);
    EXPECT_EQ(plat::callTrace(), Trace{});
    EXPECT_EQ(timesShown(kLockedText), 1);
    EXPECT_NE(isBlockModified(), 0);
}

TEST_F(Dispatcher, RemoveErrorEditsTheBlockAndReturnsToTheDisplay) {
    ProgramKind kind(kSt);
    brokenBlock();
    markBlockModified();
    g_editorStandIns.aedit = scriptedAedit;
    g_onlineStandIns.sendEditedBlock = scriptedSend;
    g_aedit.results = {1};
    g_send.results = {1};
    // The editor mends the block; it stays changed.
    g_aeditDoes = [](BlockContext& c, SessionRecord&, size_t) {
        testing_support::putImage(
            c, stlImage({stl("U E 1.0"), stl("= A 1.0"), stl("BE")}, {}, 0, 0x2005));
        markBlockModified();
    };
    // Back in the display the block is checked again, passes and is sent.
    EXPECT_EQ(run(0, 0, true, {kNo, kEnter, testing_support::keyEvent('r')}), 1);
    EXPECT_EQ(plat::callTrace(), (Trace{"aedit 0 0", "sendEditedBlock", "showStlStatus 0 0"}));
    EXPECT_EQ(isBlockModified(), 0);
}

int g_statusCalls = 0;

TEST_F(Dispatcher, EditRequestedFromTheDisplay) {
    ProgramKind kind(kSt);
    // The display asks to edit the block the first time, and is left the
    // next.
    g_onlineStandIns.showStlStatus = [](EditorTables&, RequestContext&, BlockContext&,
                                        SessionRecord&, int16_t, int16_t) -> uint16_t {
        return ++g_statusCalls == 1 ? 3 : 1;
    };
    // An ordinary block goes to its editor and, left normally, back to the
    // display; a locked one is refused, the user acknowledges the message
    // (the display is drawn over it) and the display stays.
    g_editorStandIns.aedit = scriptedAedit;
    g_aedit.results = {1};
    const struct {
        const char* what;
        uint8_t flags;
        Trace trace;
        int refusals;
        std::vector<plat::InputEvent> keys;
    } cases[] = {
        {"ordinary", 0, {"showStlStatus 0 0", "aedit 0 0", "showStlStatus 0 0"}, 0, {}},
        {"locked", kStLocked, {"showStlStatus 0 0", "showStlStatus 0 0"}, 1, {kEnter}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        goodBlock(c.flags);
        g_statusCalls = 0;
        console.clearLogs();
        EXPECT_EQ(run(0, 0, true, c.keys), 1);
        EXPECT_EQ(plat::callTrace(), c.trace);
        EXPECT_EQ(timesShown(kLockedText), c.refusals);
    }
}

// The ladder display's "Edit block + transfer" opens the ladder editor;
// left normally, it brings the ladder display back.
TEST_F(Dispatcher, EditRequestedFromTheLadderDisplayOpensKeditAndComesBack) {
    ProgramKind kind(kSt);
    g_ladderStandIns.ladStatusView = [](EditorTables&, RequestContext&, BlockContext&, SessionRecord&, int16_t,
                                        int16_t) -> uint16_t { return ++g_statusCalls == 1 ? 3 : 1; };
    g_ladderStandIns.kedit = [](EditorTables&, BlockContext&, SessionRecord&, int16_t, int16_t) -> uint16_t {
        return 1;
    };
    goodBlock();
    session().presentation = 3;
    g_statusCalls = 0;
    EXPECT_EQ(run(0, 0, true), 1);
    EXPECT_EQ(plat::callTrace(), (Trace{"ladStatusView 0 0", "kedit 0 0", "ladStatusView 0 0"}));
}

}  // namespace
