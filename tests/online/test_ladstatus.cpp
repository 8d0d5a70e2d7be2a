// The ladder view of the dynamic program display against the controller
// simulator: the requests of the recording (28 start, 30 poll, 29 stop)
// as the simulator carried them out, the ladder coloured by the records
// the test presets in the simulator, the keys and the options menu, and
// the ways out.  The colours of the renderer are set apart by the render
// fixture: open circuit 0x1C, closed circuit 0x2A.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "lad/lad.h"
#include "ladderrender.h"
#include "linkedprogram.h"
#include "linkproject.h"
#include "lang/editortables.h"
#include "lang/lang.h"
#include "lang/statementarrays.h"
#include "online/online.h"
#include "online/statuschooser.h"
#include "shell/byteorder.h"
#include "online_fixture.h"
#include "programkind.h"
#include "shell/sharedstate.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "terminalkeys.h"
#include "ui/popupmenu.h"
#include "ui/ui.h"

namespace {

using testing_support::kFs;
using testing_support::kSt;
using testing_support::stlBody;

const plat::InputEvent kLadEnter = online_test::key(13, 0x1C);
const plat::InputEvent kLadDown = testing_support::keys::kDown;
const plat::InputEvent kLadEnd = testing_support::keys::kEnd;
const plat::InputEvent kLadF3 = online_test::key(0, 0x3D);
const plat::InputEvent kLadF4 = online_test::key(0, 0x3E);
const plat::InputEvent kLadF6 = online_test::key(0, 0x40);
const plat::InputEvent kLadF7 = online_test::key(0, 0x41);
const plat::InputEvent kLadF8 = online_test::key(0, 0x42);
const plat::InputEvent kLadF10 = online_test::key(0, 0x44);
const plat::InputEvent kLadEsc = online_test::kEscKey;

// Items of the options menu by their row.
constexpr int kLastLoopRow = 3;
constexpr int kShowStlRow = 8;

class LadderStatusOnline : public testing_support::LadderRenderFixture {
protected:
    explicit LadderStatusOnline(uint16_t kind = kSt) : programKind_(kind) {}
    void SetUp() override {
        kind_.emplace(programKind_);
        LadderRenderFixture::SetUp();
        win_close(window);
        window = -1;
        freeEditorTables(tables(), 0);
        ASSERT_EQ(allocEditorTables(tables(), 1), 1);
        plat::setSystem(&recording);
        ASSERT_TRUE(line.open(session()));
        setUpStatusDisplay(status, areas, &line.context, 0);
        line.connection.statusDisplay = &status;
        std::strcpy(session().lastBlockName, "PB001");
        session().presentation = session().chosenPresentation = 3;
        // Segment 1: L E 1.0 (cell 1), UN E 1.1 (cell 3), = A 1.0;
        // segment 2: L E 1.2, = A 1.1, BE.
        put(stlBody({"L E 1.0", "UN E 1.1", "= A 1.0", "*** 2", "L E 1.2", "= A 1.1", "BE"}));
        popupMenuTable[10]->column = 0;
        popupMenuTable[10]->row = 0;
    }
    void TearDown() override {
        line.close();
        plat::setSystem(&system);
        freeEditorTables(tables(), 1);
        ASSERT_EQ(allocEditorTables(tables(), 0), 1);
        g_statusPanelVisible = 0;
        LadderRenderFixture::TearDown();
        kind_.reset();
    }

    uint16_t runView() { return ladStatusView(tables(), line.context, context(), session(), 0, 0); }
    // The display's requests the simulator carried out, in order; 30 as
    // "30:97" with values, "30:99" without.
    std::vector<std::string> displayRequests() {
        std::vector<std::string> out;
        for (const auto& e : line.sim.log()) {
            if (e.kind != sim::Event::Kind::Handled || e.requestCode < 26 || e.requestCode > 30) continue;
            std::string text = std::to_string(e.requestCode);
            if (e.requestCode == 30) text += e.note == "recorded values" ? ":97" : ":99";
            out.push_back(text);
        }
        return out;
    }
    // The data of every 28 the simulator received: first - code start,
    // loops, statements.
    struct Trigger {
        int offset;
        int loops;
        int statements;
        bool operator==(const Trigger&) const = default;
    };
    std::vector<Trigger> triggers() const {
        std::vector<Trigger> out;
        for (const auto& f : line.sim.receivedFrames())
            if (f.code() == 28 && f.sequence() != 0 && f.kind() != 3 && f.kind() != 4 && f.data.size() >= 5)
                out.push_back({f.data[0] | f.data[1] << 8, f.data[2] | f.data[3] << 8, f.data[4]});
        return out;
    }
    // Keys scripted behind the n-th sleep of the polls.
    void afterSleep(std::vector<std::pair<size_t, plat::InputEvent>> keys) {
        recording.aroundSleep = [this, keys](bool after) {
            if (!after) return;
            for (const auto& [n, k] : keys)
                if (recording.sleeps.size() == n) console.scriptEvent(k);
        };
    }
    // The options menu opens on its first row (it opens on the row chosen
    // last).
    static void menuOnFirstRow() {
        popupMenuTable[10]->column = 0;
        popupMenuTable[10]->row = 0;
    }
    // Down to the row of the options menu and Enter.
    static std::vector<plat::InputEvent> menuItem(int row) {
        menuOnFirstRow();
        std::vector<plat::InputEvent> keys{kLadF10};
        for (int i = 0; i < row; ++i) keys.push_back(kLadDown);
        keys.push_back(kLadEnter);
        return keys;
    }
    static std::vector<plat::InputEvent> join(std::vector<std::vector<plat::InputEvent>> parts) {
        std::vector<plat::InputEvent> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    // The ladder window's line of grid row r (the window from screen row 3).
    static int16_t screenRowOf(int gridRow) { return static_cast<int16_t>(3 + gridRow); }

    uint16_t programKind_;
    std::optional<ProgramKindScope> kind_;
    online_test::SleepRecordingSystem recording;
    online_test::ControllerLine line;
    StatusDisplayRecord status;
    StatusDisplayAreas areas;
};

// F6 records segment 1 (s0-s2 from the code start, one loop); the preset
// records colour the contacts: L E 1.0 sees 0 (open), UN E 1.1 sees 0 and
// passes (closed).  End moves the cursor into segment 2 and stops the
// recording; F6 records segment 2.  Esc stops, Esc leaves (with a stop).
TEST_F(LadderStatusOnline, TheRecordingFollowsTheWindowAndThePresetRecordsColourTheLadder) {
    line.sim.presetStatusBits(0, 0, 0);
    line.sim.presetStatusBits(1, 0, 0);
    line.sim.presetStatusBits(2, 0, 0);
    uint8_t contactL = 0;
    uint8_t contactUn = 0;
    bool waitingShown = false;
    recording.aroundSleep = [&](bool after) {
        const size_t n = recording.sleeps.size();
        if (!after && n == 2) waitingShown = screen().find("Waiting for status values") != std::string::npos;
        if (!after && n == 3) {
            contactL = attributeAt(5, screenRowOf(3));
            contactUn = attributeAt(15, screenRowOf(3));
        }
        if (after && n == 3) console.scriptEvent(kLadEnd);
        if (after && n == 6) console.scriptEvent(kLadEsc);
    };
    feedKeys({kLadF6, kLadF6, kLadEsc});
    EXPECT_EQ(runView(), 1) << screen();
    EXPECT_TRUE(allKeysTaken());
    EXPECT_TRUE(waitingShown);
    EXPECT_EQ(contactL, kOpen);
    EXPECT_EQ(contactUn, kClosed);
    EXPECT_EQ(displayRequests(), (std::vector<std::string>{"28", "30:99", "30:97", "30:97", "29", "28", "30:99",
                                                           "30:97", "30:97", "29", "29"}));
    EXPECT_EQ(triggers(), (std::vector<Trigger>{{0, 1, 3}, {4, 1, 3}}));
    // The loop sleeps before every poll and never spins.
    EXPECT_EQ(recording.sleeps.size(), 6u);
    for (uint32_t ms : recording.sleeps) EXPECT_EQ(ms, 200u);
    EXPECT_FALSE(line.sim.recordingWindow().active);
    ASSERT_FALSE(waitScreens.empty());
    EXPECT_NE(waitScreens.front().find("PB001 SEG:"), std::string::npos) << waitScreens.front();
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

// F7 in a continuous display stops it and takes one picture, which stands
// with prompt 807 until a key; then the recording ends.
TEST_F(LadderStatusOnline, F7InAContinuousDisplayTakesOnePictureAndStops) {
    afterSleep({{2, kLadF7}});
    feedKeys({kLadF6, kLadDown, kLadEsc});
    EXPECT_EQ(runView(), 1) << screen();
    EXPECT_TRUE(allKeysTaken());
    // The waits: F6, the key after the picture, Esc.
    ASSERT_EQ(waitScreens.size(), 3u);
    EXPECT_NE(waitScreens[1].find("Single scan shown"), std::string::npos) << waitScreens[1];
    EXPECT_EQ(waitScreens[2].find("Single scan shown"), std::string::npos) << waitScreens[2];
    EXPECT_EQ(displayRequests(),
              (std::vector<std::string>{"28", "30:99", "30:97", "29", "28", "30:99", "30:97", "29", "29"}));
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

// F3 and F4 keep the loop count in 1..65534: F3 leaves the last loop, F4
// turns it into 65534; a running display restarts with the new count.
TEST_F(LadderStatusOnline, TheLoopCountStaysInItsRangeAndRestartsTheRecording) {
    afterSleep({{2, kLadEsc}, {4, kLadF4}, {6, kLadEsc}});
    std::vector<std::string> heads;
    feedKeys(join({{kLadF4}, menuItem(kLastLoopRow), {kLadF6, kLadF3, kLadF4, kLadF3, kLadF6, kLadEsc}}),
             [&](int) { heads.push_back(testing_support::screenRow(screen(), 2)); });
    EXPECT_EQ(runView(), 1) << screen();
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(triggers(), (std::vector<Trigger>{{0, 0xFFFF, 3}, {0, 65534, 3}, {0, 65533, 3}}));
    // The head at each wait: F4 at 1 leaves 1.
    ASSERT_GE(heads.size(), 6u);
    EXPECT_NE(heads[1].find("<     1.op>"), std::string::npos) << heads[1];
    bool lastLoopShown = false;
    for (const auto& h : heads) lastLoopShown = lastLoopShown || h.find("< last loop>") != std::string::npos;
    EXPECT_TRUE(lastLoopShown);
    bool bounded = false;
    for (const auto& h : heads) bounded = bounded || h.find("< 65534.op>") != std::string::npos;
    EXPECT_TRUE(bounded);
    EXPECT_NE(heads.back().find("< 65533.op>"), std::string::npos) << heads.back();
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

// F8 of a standard program asks for the status information (53) and,
// while the continuous display runs, shows or hides the panel; the bar
// shows "DynInfo" again after the options menu.
TEST_F(LadderStatusOnline, F8AsksForTheStatusInformationAndTogglesThePanelWhileTheDisplayRuns) {
    afterSleep({{2, kLadF8}, {3, kLadEsc}});
    feedKeys({kLadF8, kLadF10, kLadEsc, kLadF6, kLadEsc});
    EXPECT_EQ(runView(), 1) << screen();
    ASSERT_GE(waitScreens.size(), 4u);
    const std::string& afterMenu = waitScreens[3];
    EXPECT_EQ(line.sim.handledCount(53), 2);
    EXPECT_EQ(g_statusPanelVisible & 1, 0);
    EXPECT_NE(testing_support::screenRow(afterMenu, 24).find("DynInfo"), std::string::npos) << afterMenu;
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

class LadderStatusOnlineFs : public LadderStatusOnline {
protected:
    LadderStatusOnlineFs() : LadderStatusOnline(kFs) {}
};

TEST_F(LadderStatusOnlineFs, F8OfAFailSafeProgramSendsNothing) {
    afterSleep({{2, kLadF8}, {3, kLadEsc}});
    feedKeys({kLadF8, kLadF6, kLadEsc});
    EXPECT_EQ(runView(), 1) << screen();
    EXPECT_EQ(line.sim.handledCount(53), 0);
    EXPECT_EQ(g_statusPanelVisible & 1, 0);
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

// "Edit block + transfer" of a standard program ends the view at once
// for the editor, the block no longer marked changed.
TEST_F(LadderStatusOnline, EditAndTransferOfAStandardProgramGivesThreeAtOnce) {
    markBlockModified();
    feedKeys(menuItem(1));
    EXPECT_EQ(runView(), 3) << screen();
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(isBlockModified(), 0);
    EXPECT_EQ(status.flags & 0x200, 0);
    line.sim.takeVerdicts();
}

// A fail-safe block goes to the editor only when it equals its file and
// the controller's program matches the project; otherwise the view goes
// on with the block, its name and its grid as they were.
TEST_F(LadderStatusOnlineFs, EditAndTransferKeepsTheViewForABlockOtherThanItsFileOrAnUnmatchedProgram) {
    const auto* words = reinterpret_cast<const uint16_t*>(context().image);
    writeProjectFile("PB001.BIN", testing_support::blockFile(kFs, std::vector<uint16_t>(words, words + 2 * words[9])));
    struct Case {
        const char* what;
        bool changeOneByte;
        const char* message;
    };
    const Case cases[] = {
        {"the block differs from its file in one byte", true, "differs from its file"},
        {"equal to its file, no linked program in the controller", false, "link and transfer it first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.changeOneByte) context().image[start()].operand ^= 0x0100;
        const std::vector<Statement> before(context().image, context().image + context().statementCount);
        std::vector<uint16_t> gridShown;
        feedKeys(join({menuItem(1), {kLadEsc}}), [&](int) {
            if (gridShown.empty()) gridShown.assign(&tables().lineTable[0][0], &tables().lineTable[20][0]);
        });
        EXPECT_EQ(runView(), 1) << screen();
        EXPECT_TRUE(allKeysTaken());
        EXPECT_NE(waitScreens.back().find(c.message), std::string::npos) << waitScreens.back();
        EXPECT_EQ(status.flags & 0x200, 0);
        EXPECT_STREQ(session().lastBlockName, "PB001");
        ASSERT_EQ(context().statementCount, static_cast<int16_t>(before.size()));
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(context().image[i].code, before[i].code) << i;
            EXPECT_EQ(context().image[i].operand, before[i].operand) << i;
        }
        EXPECT_EQ(std::vector<uint16_t>(&tables().lineTable[0][0], &tables().lineTable[20][0]), gridShown);
        if (c.changeOneByte) context().image[start()].operand ^= 0x0100;
        clearMessageLines();
    }
    line.sim.takeVerdicts();
}

// Shift+F10 as the terminal sends it turns the tags under the elements on
// and off through the session's option; Shift+Tab, Ctrl+PgDn and
// Ctrl+PgUp move the cursor to column 0, to segment 2 and back up.
TEST_F(LadderStatusOnline, ShiftF10TogglesTheTagsAndShiftTabAndCtrlPageKeysMoveTheCursor) {
    using testing_support::terminalKeys;
    namespace terminal = testing_support::terminal;
    session().printTags = 0;
    context().currentStatement = static_cast<int16_t>(at(1));
    struct Wait {
        uint16_t tags;
        int statement, x, y;
    };
    std::vector<Wait> waits;
    feedKeys(join({terminalKeys(terminal::kShiftF10), terminalKeys(terminal::kShiftF10),
                   terminalKeys(terminal::kShiftTab), terminalKeys(terminal::kCtrlPgDn),
                   terminalKeys(terminal::kCtrlPgUp), {kLadEsc}}),
             [&](int) { waits.push_back({session().printTags, context().currentStatement, console.cursorX(), console.cursorY()}); });
    EXPECT_EQ(runView(), 1) << screen();
    ASSERT_EQ(waits.size(), 6u);
    EXPECT_EQ(waits[0].tags, 0);
    EXPECT_EQ(waits[1].tags, 1);
    EXPECT_EQ(waits[2].tags, 0);
    EXPECT_EQ(waits[2].statement, at(1));
    EXPECT_EQ(waits[3].x, 0);
    EXPECT_EQ(waits[3].y, waits[2].y);
    EXPECT_EQ(waits[4].statement, at(3));
    EXPECT_GT(waits[4].y, waits[3].y);
    // Segment 1 has no segment row: back to the first row.
    EXPECT_LT(waits[5].y, waits[3].y);
    line.sim.takeVerdicts();
}

// OB<number> of the statements in the controller, in its byte order.
std::vector<uint8_t> controllerOb(uint8_t number, const std::vector<const char*>& texts) {
    const std::vector<Statement> image = testing_support::stlImage(stlBody(texts), {}, 0, kBlockOB | number);
    std::vector<uint16_t> words;
    for (const Statement& st : image) {
        words.push_back(st.code);
        words.push_back(st.operand);
    }
    swapBlockToController(words.data(), words.size());
    std::vector<uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// The block the chooser of "Block selection" chooses, by its name.
const char* g_chosenBlock = "";
uint16_t chooseBlock(uint16_t, uint8_t* trigger, char* name, uint16_t, EditorTables&, BlockContext&,
                     RequestContext&) {
    std::memset(trigger, 0xFF, kStatusTriggerBytes);
    trigger[0] = 0x80;
    trigger[1] = static_cast<uint8_t>(std::atoi(g_chosenBlock + 2));
    std::strcpy(name, g_chosenBlock);
    return 1;
}

// "Block selection" with the recording running: the chosen block is read
// from the controller and shown, the recording stopped; a block the
// ladder cannot show goes to the statement list with message 49.
TEST_F(LadderStatusOnline, BlockSelectionShowsTheChosenBlockOrHandsItToTheStatementList) {
    const StatusChooser saved = g_statusChooser;
    g_statusChooser = chooseBlock;
    line.sim.putBlock(0x80, 2, controllerOb(2, {"U E 2.0", "= A 2.0", "BE"}));
    line.sim.putBlock(0x80, 3, controllerOb(3, {"L E 3.0", "= A 3.0", "BE"}));
    {
        SCOPED_TRACE("a block the ladder shows");
        g_chosenBlock = "OB003";
        afterSleep({{2, kLadF10}});
        // F6; F10 comes while the recording runs, Enter takes the first item.
        feedKeys({kLadF6, kLadEnter, kLadEsc});
        menuOnFirstRow();
        EXPECT_EQ(runView(), 1) << screen();
        EXPECT_TRUE(allKeysTaken());
        ASSERT_FALSE(waitScreens.empty());
        EXPECT_NE(testing_support::screenRow(waitScreens.back(), 2).find("OB003"), std::string::npos)
            << waitScreens.back();
        EXPECT_EQ(displayRequests(), (std::vector<std::string>{"28", "30:99", "30:97", "26", "29", "29"}));
    }
    {
        SCOPED_TRACE("a block the ladder cannot show");
        g_chosenBlock = "OB002";
        session().presentation = session().chosenPresentation = 3;
        put(stlBody({"L E 1.0", "= A 1.0", "BE"}));
        std::strcpy(session().lastBlockName, "PB001");
        recording.sleeps.clear();
        afterSleep({{2, kLadF10}});
        feedKeys({kLadF6, kLadEnter});
        menuOnFirstRow();
        EXPECT_EQ(runView(), 2) << screen();
        EXPECT_EQ(lastMessageNumber(), 49);
        EXPECT_EQ(session().presentation, 3);
        EXPECT_EQ(session().chosenPresentation, 1);
        EXPECT_STREQ(session().lastBlockName, "OB002");
        EXPECT_FALSE(line.sim.recordingWindow().active);
    }
    g_statusChooser = saved;
    line.sim.takeVerdicts();
}

// A recording the controller reports ended (the poll gives 7) ends the
// display without a stop; the view then waits for keys.
TEST_F(LadderStatusOnline, ARecordingThatEndedEndsTheDisplayWithoutAStop) {
    recording.aroundSleep = [&](bool after) {
        if (after && recording.sleeps.size() == 2) g_breakFlag = 1;
    };
    bool stillRecording = false;
    int waits = 0;
    feedKeys({kLadF6, kLadEsc}, [&](int) {
        if (waits++ == 1) stillRecording = line.sim.recordingWindow().active;
    });
    EXPECT_EQ(runView(), 1) << screen();
    g_breakFlag = -1;
    EXPECT_TRUE(stillRecording);
    EXPECT_EQ(recording.sleeps.size(), 2u);
    // The aborted poll never went out; the 29 is Esc's.
    EXPECT_EQ(displayRequests(), (std::vector<std::string>{"28", "30:99", "29"}));
    line.sim.takeVerdicts();
}

// A start or a stop whose reply is lost closes the view with 0.
TEST_F(LadderStatusOnline, ALostReplyToTheStartOrTheStopClosesTheViewWithZero) {
    for (int code : {28, 29}) {
        SCOPED_TRACE(code);
        line.sim.clearFaults();
        line.sim.inject(online_test::fault(sim::Fault::Type::LoseReply, 20, code));
        recording.sleeps.clear();
        afterSleep({{2, kLadDown}});
        feedKeys({kLadF6});
        EXPECT_EQ(runView(), 0);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(screen().find("SEG:"), std::string::npos) << screen();
        clearMessageLines();
        line.sim.clearFaults();
    }
    line.sim.takeVerdicts();
}

// "Display instruct. in STL" stops the recording and hands the block to
// the statement list; a block the ladder cannot show says so once.
TEST_F(LadderStatusOnline, TheSwitchToStlAndAnUndrawableBlock) {
    {
        SCOPED_TRACE("Display instruct. in STL");
        // F10 comes while the recording runs; the menu reads its keys.
        afterSleep({{2, kLadF10}});
        std::vector<plat::InputEvent> keys{kLadF6};
        for (int i = 0; i < kShowStlRow; ++i) keys.push_back(kLadDown);
        keys.push_back(kLadEnter);
        feedKeys(keys);
        EXPECT_EQ(runView(), 2) << screen();
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(session().presentation, 1);
        EXPECT_EQ(session().chosenPresentation, 1);
        EXPECT_EQ(displayRequests(), (std::vector<std::string>{"28", "30:99", "30:97", "29"}));
    }
    {
        SCOPED_TRACE("a block the scan refuses");
        clearMessageLines();
        recording.aroundSleep = nullptr;
        session().presentation = session().chosenPresentation = 3;
        put(stlBody({"U E 1.0", "= A 1.0", "BE"}));
        console.clearLogs();
        EXPECT_EQ(runView(), 2);
        EXPECT_EQ(lastMessageNumber(), 49);
        int shown = 0;
        for (const auto& rect : console.rectWrites()) {
            std::string cells;
            for (const auto& cell : rect.cells) cells += static_cast<char>(cell.ch);
            if (cells.find("cannot be shown in LAD") != std::string::npos) ++shown;
        }
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(session().presentation, 1);
        EXPECT_EQ(session().chosenPresentation, 1);
        EXPECT_EQ(displayRequests().size(), 4u);  // nothing more
    }
    line.sim.takeVerdicts();
}

// The values reply claims more records than it carries: segment 2's
// contact, shown but not recorded, stays without a colour.
TEST_F(LadderStatusOnline, ARecordCountBeyondTheReplyColoursNothingOutsideTheRecords) {
    line.sim.setRecordCountByte(200);
    line.sim.presetStatusBits(0, 0, 1);
    uint8_t first = 0;
    uint8_t second = 0;
    recording.aroundSleep = [&](bool after) {
        if (!after && recording.sleeps.size() == 3) {
            first = attributeAt(5, screenRowOf(3));
            second = attributeAt(5, screenRowOf(static_cast<int>(tables().statementMap[context().statementCount - 3][1])));
        }
        if (after && recording.sleeps.size() == 3) console.scriptEvent(kLadEsc);
    };
    feedKeys({kLadF6, kLadEsc});
    EXPECT_EQ(runView(), 1) << screen();
    EXPECT_EQ(first, kClosed);
    EXPECT_NE(second, kClosed);
    EXPECT_NE(second, kOpen);
    EXPECT_LE(tables().statusCounter, 70);
    line.sim.takeVerdicts();
}

// The fail-safe project linked and its program in the controller: a block
// equal to its file in a matching program is read again from the project
// for the editor, its current statement kept, and the view gives 3.
class LadderStatusLinked : public online_test::LinkedStatusFixture {
protected:
    LadderStatusLinked() : LinkedStatusFixture(3) {}
};

TEST_F(LadderStatusLinked, ABlockEqualToItsFileInAMatchingProgramIsReadAgainForTheEditor) {
    const int count = context().statementCount;
    // What only the file gives back: the statement's text in memory.
    const int first = blockCodeStart(context());
    std::strcpy(context().statementTexts[first], "CHANGED");
    context().currentStatement = static_cast<int16_t>(count - 1);
    popupMenuTable[10]->column = 0;
    popupMenuTable[10]->row = 0;
    feedKeys({kLadF10, kLadDown, kLadEnter});
    EXPECT_EQ(ladStatusView(frame.startBlock.editorTables, line.context, context(), session(), 0, 0), 3)
        << screen();
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(status.flags & 0x200, 0x200);
    EXPECT_STREQ(context().statementTexts[first], "");
    EXPECT_EQ(context().currentStatement, count - 1);
    EXPECT_STREQ(session().lastBlockName, "OB101");
    EXPECT_EQ(isBlockModified(), 0);
    EXPECT_TRUE(line.sim.takeVerdicts().empty());
}

}  // namespace
