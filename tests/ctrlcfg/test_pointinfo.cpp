// Point texts and the information window on the configuration that carries
// something in every page table: the formatters, the bracketed fields of
// the pages, the line lists of the information windows, F2 on each page
// through the page engine, the passive point lists beside the cursor and
// the alignment labels of the message file.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "configsession.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using Lines = std::vector<std::string>;

// Function keys come as character 0 with a key number: 60 for F2 and 68 for F10.
const plat::InputEvent kF2 = keyEvent(0, 60);
const plat::InputEvent kF10 = keyEvent(0, 68);

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Points as 32 x slot + point.
constexpr uint16_t point(int slot, int n) { return static_cast<uint16_t>(32 * slot + n); }

// Holds the loaded configuration and the helpers that turn the formatters' buffers into strings.
// The tests change the global tables freely, since SetUp loads the configuration again for each
// one.
class PointInfo : public OutputModulesFixture {
protected:
    void SetUp() override {
        OutputModulesFixture::SetUp();
        load(pageTablesConfigDb(), pageTablesShutdownDb());
        // Stops here if the configuration was not prepared, as the tables the tests read would
        // then mean nothing.
        ASSERT_EQ(g_configSession.prepResult, 0);
        // The conflict texts are built from these two globals, so a value left by an earlier test
        // would add lines.
        g_infoConflictBits = 0;
        g_infoConflictCell = 0;
    }
    void TearDown() override {
        // Takes away a point list that a test left open, before the base fixture takes down what
        // it set up.
        showPointList(0);
        OutputModulesFixture::TearDown();
    }

    // Packs kind and value into one code, the kind from bit 9 up: kind 3 with point 4.01 is 3 x
    // 512 + 129 = 1665. The value must therefore stay below 512. buildPointInfo collects and
    // measures the lines, and infoLineText then sets each one with the measured column widths.
    static Lines lines(uint16_t kind, uint16_t value, std::string* title = nullptr) {
        PointInfoRecord record;
        buildPointInfo(static_cast<uint16_t>(kind << 9 | value), record);
        if (title != nullptr) *title = record.title;
        Lines out;
        for (size_t k = 0; k < record.lines.size(); ++k) out.push_back(infoLineText(record, k));
        return out;
    }
    static std::string field(uint16_t f) {
        // Zeroed first, so a field that draws nothing comes back as an empty string.
        char text[80] = {};
        drawInfoField(f, text, sizeof text);
        return text;
    }
    static std::string text5(void (*f)(uint16_t, char*), uint16_t code) {
        char out[8] = {};
        f(code, out);
        // Takes exactly five characters, so the leading blank of a name without a letter is
        // compared as well.
        return std::string(out, 5);
    }
};

// ---------------------------------------------------------------------------
// Formatters
// ---------------------------------------------------------------------------

TEST_F(PointInfo, PointNamesAndEntriesByFormAndKind) {
    // Bits 12 and 13 of the code choose the letter: none, A, E, or with both set an A only for an
    // output that has a pair. That is why 4.01 is shown as "A4.01" and 4.02 as " 4.02".
    struct NameCase {
        uint16_t code;
        const char* text;
    };
    // 4.01 has an output pair, 4.02 has none.
    for (const NameCase& c : {NameCase{point(3, 5), " 3.05"}, NameCase{0x1000 | point(3, 5), "A3.05"},
                              NameCase{0x2000 | point(3, 5), "E3.05"}, NameCase{0x3000 | point(4, 1), "A4.01"},
                              NameCase{0x3000 | point(4, 2), " 4.02"}, NameCase{0x2000 | point(8, 31), "E8.31"}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(text5(formatPointName, c.code), c.text);
    }
    // The low digit of kindFlags is the point kind. Without 0x1000 the entry is indented, by three
    // blanks for a plain point and five for an XW channel. The returned width leaves the indent
    // out: 5 or 7 in both forms.
    struct EntryCase {
        uint16_t kindFlags;
        uint16_t point;
        const char* text;  // as laid into a line of blanks
        uint16_t width;
    };
    for (const EntryCase& c : {EntryCase{0x1000, point(3, 5), " 3.05", 5}, EntryCase{0, point(3, 5), "    3.05", 5},
                               EntryCase{0x1001, point(3, 5), "A3.05", 5}, EntryCase{2, point(3, 5), "   E3.05", 5},
                               EntryCase{0x1002, point(3, 5), "E3.05", 5},
                               EntryCase{0x1003, point(0, 5), "XW-A 05", 7}, EntryCase{3, point(0, 5), "     XW-A 05", 7},
                               EntryCase{0x1004, point(0, 13), "XW-E 05", 7},
                               EntryCase{4, point(3, 8), "     XW-E 24", 7}}) {
        SCOPED_TRACE(c.text);
        char line[16];
        // The formatter fills in its own columns of a line that is already blank, so the test
        // supplies the blanks and compares only as far as the expected text reaches.
        std::memset(line, ' ', sizeof line);
        EXPECT_EQ(formatPointEntry(c.kindFlags, c.point, line), c.width);
        EXPECT_EQ(std::string(line, std::strlen(c.text)), c.text);
    }
}

TEST_F(PointInfo, PointKindsComeFromTheModulesOfTheSlots) {
    // Slot 0 the test-pulse module's outputs, 1 alarm inputs, 3 the XW
    // module (outputs in mask bits 0-7, inputs in 8-15), 4 outputs, 7 none.
    struct Case {
        uint16_t point;
        uint16_t kind;
    };
    // An XW module has eight outputs and eight input places per slot, and its mask decides which
    // exist: 3.08 is an input, while 3.12 in the same half is none. kConfigPoints is the first
    // number past the table and has to give none too.
    for (const Case& c : {Case{point(0, 3), kPointIsOutput}, Case{point(1, 1), kPointIsInput},
                          Case{point(2, 0), kPointIsInput}, Case{point(3, 0), kPointIsXwOutput},
                          Case{point(3, 8), kPointIsXwInput}, Case{point(3, 12), kPointIsNone},
                          Case{point(4, 0), kPointIsOutput}, Case{point(7, 26), kPointIsNone},
                          Case{kConfigPoints, kPointIsNone}}) {
        SCOPED_TRACE(c.point);
        EXPECT_EQ(pointKind(c.point), c.kind);
    }
}

TEST_F(PointInfo, AlarmObPulseAndLabelTexts) {
    char out[32] = {};
    // Alarm 1 on input 1.01 (its row, 32 + 1), alarm 2 by its input cell.
    EXPECT_EQ(formatAlarmOb(0, 33, out), 12);
    EXPECT_EQ(std::string(out, 12), "OB 141:E1.01");
    formatAlarmOb(0, 64 + point(1, 2), out);
    EXPECT_EQ(std::string(out, 12), "OB 142:E1.02");

    // A point is looked up in the pulse table: 2.20 gives pulse 3. With kPulseEntryOutputRow the
    // index is the pulse number itself. The text is 14 wide in every case, so a point without a
    // pulse gets blanks where the address would stand.
    struct PulseCase {
        uint16_t flags;
        uint16_t index;
        const char* text;
    };
    // Pulse 0 feeds 2.00, pulse 3 feeds 2.20; 2.01 is fed by none.
    for (const PulseCase& c : {PulseCase{0, point(2, 0), "Pulse00: A0.00"}, PulseCase{0, point(2, 20), "Pulse03: A0.03"},
                               PulseCase{0, 3, "Pulse03: A0.03"}, PulseCase{0, point(2, 1), "Pulse--:      "},
                               PulseCase{kPulseEntryOutputRow, 5, "Pulse05: A0.05"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatPulseEntry(c.flags, c.index, out), 14);
        EXPECT_EQ(std::string(out, 14), c.text);
    }
    // A compact type's pulses are T0 and T1 behind the points.
    area_.params.typeFlags |= 0x0800;
    // The mask describes the points from this base on. Bits 0 and 1 set in it stand for
    // kConfigPoints + 0 and + 1, which are named T0 and T1.
    g_configMaskBase = kConfigPoints;
    g_configMask = 3;
    // Point 0.02 is now fed by pulse 1, so looking up index 2 has to lead to T1.
    g_pulseTable[2] = 1;
    for (const PulseCase& c : {PulseCase{0, kConfigPoints + 1, "Pulse01: T1   "}, PulseCase{0, 2, "Pulse01: T1   "},
                               PulseCase{kPulseEntryOutputRow, 0, "Pulse00: T0   "}}) {
        SCOPED_TRACE(c.text);
        formatPulseEntry(c.flags, c.index, out);
        EXPECT_EQ(std::string(out, 14), c.text);
    }

    // The result is the edge where the next text can join. A label of six letters put at column 3
    // returns 9, or 10 with a blank behind it. With kLabelEndsAt and 10 it fills columns 4 to 9
    // and returns its start, 4.
    struct LabelCase {
        uint16_t columnFlags;
        const char* line;
        uint16_t result;
    };
    for (const LabelCase& c : {LabelCase{3, "...Module....", 9}, LabelCase{3 | kLabelBlankBehind, "...Module ...", 10},
                               LabelCase{10 | kLabelEndsAt, "....Module..", 4},
                               LabelCase{10 | kLabelEndsAt | kLabelBlankBehind, "....Module .", 4}}) {
        SCOPED_TRACE(c.line);
        char line[16];
        // Filled with dots, so that the blank written by kLabelBlankBehind can be told from a cell
        // that was not touched.
        std::memset(line, '.', sizeof line);
        EXPECT_EQ(insertLabel(c.columnFlags, line, "Module"), c.result);
        EXPECT_EQ(std::string(line, std::strlen(c.line)), c.line);
    }
}

TEST_F(PointInfo, BracketedFieldsOfThePages) {
    struct Case {
        const char* name;
        uint16_t field;
        std::function<void()> set;
        const char* text;
    };
    // An XW cursor counts 16 cells per slot with the inputs first: 48 is slot 3, cell 0, XW-E 24,
    // and 48 + 9 is XW-A 25. Point numbers have the two halves the other way round, with input 24
    // at point 3.08. The pair field puts the lower output first, even with the cursor on 5.03.
    const std::vector<Case> cases = {
        {"input", 17, [] { g_pageCursors[17] = point(2, 2); }, "[E2.02]"},
        {"pulse", 11, [] { g_pageCursors[11] = 3; }, "[Pulse03: A0.03]"},
        {"group", 13, [] { g_currentSignalGroup = 4; }, "[Signal group 04]"},
        {"group point", 21, [] { g_signalGroupPoint = point(4, 9); }, "[A4.09]"},
        {"XW channel", 18, [] { g_xwChannelCursor = 16 * 3; }, "[XW-E 24]"},
        {"XW output", 18, [] { g_xwChannelCursor = 16 * 3 + 9; }, "[XW-A 25]"},
        {"alarm", 5, [] { g_configSlot = 32 + 2; }, "[OB 142:E1.02]"},
        {"pair, the lower first", 22, [] { g_pageCursors[22] = point(5, 3); }, "[A4.01,A5.03]"},
        {"output without a pair", 22, [] { g_pageCursors[22] = point(4, 2); }, "[A4.02]"},
        {"pair being formed", 22,
         [] {
             // While a pair is being formed, the field shows the output already chosen, 1.02, and
             // a placeholder for the second one. The output under the cursor, 4.02, does not
             // appear.
             g_pageCursors[22] = point(4, 2);
             g_configPageMode |= 0x0004;
             g_outputPairSelection = point(1, 2);
         },
         "[A1.02, x.xx]"},
        // A cell that names nothing shows no field.
        {"no such field", 9, [] {}, ""},
        {"no current group", 13, [] { g_currentSignalGroup = 0xFFFF; }, ""},
        {"the pulse row beside its pulse outputs", 11, [] { g_pageCursors[11] = 8; }, ""},
        {"an input without a module", 17, [] { g_pageCursors[17] = point(7, 1); }, ""},
        {"an input on the output-pair page", 22, [] { g_pageCursors[22] = point(2, 1); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case of a pair being formed sets bit 0x0004. Without this reset, the later case on
        // the output-pair page would still see a pair in the making.
        g_configPageMode = 0;
        c.set();
        EXPECT_EQ(field(c.field), c.text);
    }
}

// ---------------------------------------------------------------------------
// The line lists of the information windows
// ---------------------------------------------------------------------------

TEST_F(PointInfo, LineListsOfTheMeasuringPass) {
    // The value that the alarm input's window shows as its maximum reaction time.
    area_.basicDataValues[5] = 12;
    struct Case {
        const char* name;
        uint16_t kind;
        uint16_t value;
        const char* title;
        Lines lines;
    };
    // The colons line up behind the longest label of each window, so an alarm input without an
    // alarm gets a narrower label column than one with an alarm. Group lists are indented and wrap
    // after five points: group 1 has six, so E2.24 moves to a second line. The deactivation OB is
    // 200 plus the group.
    const std::vector<Case> cases = {
        {"a plain input", 2, point(2, 1), " Info. about DI input ",
         {"Module        : Digital input", "Address       : E2.01", "Signal group  : 000", "Reaction type : 000"}},
        {"an alarm input with its alarm", 1, point(1, 1), " Info. about DIF input ",
         {"Module                      : Digital input", "Address                     : E1.01",
          "Signal group                : 000", "Reaction type               : 000",
          "Assigned Alarm OB           : OB 141:E1.01", "Edge that triggers an alarm : Any edge",
          "Maximum alarm reaction time : 12"}},
        {"an alarm input without an alarm", 1, point(1, 3), " Info. about DIF input ",
         {"Module        : Digital input", "Address       : E1.03", "Signal group  : 000", "Reaction type : 000"}},
        {"an output with its pair", 3, point(4, 1), " Info. about output address ",
         {"Module        : Digital output", "Address       : A4.01", "Signal group  : 002", "Reaction type : 002",
          "Output pair   : A5.03"}},
        {"a signal group", 4, 2, " Info. about signal group ",
         {"Signal group    : 002", "Reaction type   : 002", "Deactivation OB : 202",
          "List of I/O points in the signal group :", "           A4.00, A4.01, A4.08, A4.09, A5.03"}},
        {"a list that wraps at the width limit", 4, 1, " Info. about signal group ",
         {"Signal group    : 001", "Reaction type   : 001", "Deactivation OB : 201",
          "List of I/O points in the signal group :", "           A0.00, A0.03, E2.00, E2.02, E2.20",
          "           E2.24"}},
        {"an XW channel", 5, point(3, 8), " Info. about XW address ",
         {"Module        : Analog module", "Address       : XW-E 24", "Signal group  : 004", "Reaction type : 002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string title;
        EXPECT_EQ(lines(c.kind, c.value, &title), c.lines);
        EXPECT_EQ(title, c.title);
    }
}

TEST_F(PointInfo, APulseOutputListsItsInputsSlotBySlot) {
    // Pulse 0 feeds 2.00 and 2.02; give it 1.09 too.
    g_pulseTable[point(1, 9)] = 0;
    std::string title;
    // The inputs come in point order, not in the order they were assigned, so 1.09 stands before
    // 2.00. Each slot starts with a heading of its own, which is why "Digital input" appears
    // twice.
    EXPECT_EQ(lines(0, 0, &title), (Lines{"Module        : Test pulse mod", "Pulsed output : Pulse00: A0.00",
                                          "Signal group  : 001", "Reaction type : 001", "List of the pulsed inputs :",
                                          "Digital input", "           E1.09", "Digital input",
                                          "           E2.00, E2.02"}));
    EXPECT_EQ(title, " Info. about pulsed output ");
}

TEST_F(PointInfo, WithoutTheSelectiveShutdownNoGroupOrPairLines) {
    // The same bit as in the stored options: set means no shutdown DB. The group and pair lines
    // go, and the label column shrinks to the width of "Address". The points of a group are still
    // listed.
    area_.params.optionBits |= kParamsNoShutdownDb;
    EXPECT_EQ(lines(3, point(4, 1)), (Lines{"Module  : Digital output", "Address : A4.01"}));
    EXPECT_EQ(lines(4, 2), (Lines{"List of I/O points in the signal group :", "           A4.00, A4.01, A4.08, A4.09, A5.03"}));
}

TEST_F(PointInfo, TheTypeWithAndWithoutItsOptions) {
    std::string title;
    EXPECT_EQ(lines(8, 0, &title),
              (Lines{"ZLK type                : ZLK-M300", "Selective Shutdown      : yes", "Selective Shutdown - DB : 020"}));
    EXPECT_EQ(title, " Info. ");
    area_.params.optionBits |= kParamsNoShutdownDb;
    // "no " keeps a trailing blank, so that it is as wide as "yes". The DB line goes with the
    // option.
    EXPECT_EQ(lines(8, 0), (Lines{"ZLK type           : ZLK-M300", "Selective Shutdown : no "}));
    // typeFlags tells whether the type knows an option, optionBits whether it is switched on.
    // Taking 0x0200 away removes the shutdown line altogether, even its "no", and 0x0400 brings in
    // the bus line.
    area_.params.typeFlags = static_cast<uint16_t>((area_.params.typeFlags & ~0x0200) | 0x0400);
    area_.params.optionBits = static_cast<uint16_t>(area_.params.optionBits & ~kParamsNoBusConfig);
    area_.params.busDb = 30;
    EXPECT_EQ(lines(8, 0), (Lines{"ZLK type       : ZLK-M300", "Keyralink      : yes", "Keyralink - DB : 030"}));
    // With neither option known to the type, one line is left, and its label needs no padding.
    area_.params.typeFlags &= static_cast<uint16_t>(~0x0600);
    EXPECT_EQ(lines(8, 0), (Lines{"ZLK type : ZLK-M300"}));
}

TEST_F(PointInfo, ATypeShowsItsDescriptionLineByLine) {
    const uint16_t entry = area_.params.typeEntry;
    const TypeDescription d = typeDescriptionText(entry, g_hwCatalogue2, g_hwCatalogue2Size);
    // An empty description would make both lists empty and let the comparison pass without testing
    // anything.
    ASSERT_GT(d.lineCount(), 0u);
    Lines expected;
    for (size_t k = 0; k < d.lineCount(); ++k) expected.push_back(std::string(d.line(k)));
    std::string title;
    EXPECT_EQ(lines(6, entry, &title), expected);
    EXPECT_EQ(title, " Info. ");
}

TEST_F(PointInfo, ConflictListsItsReasonsAndThePointsOfTheScratchTable) {
    // The bits 1, 2 and 8 each bring one reason line, in rising order.
    g_infoConflictBits = 1 | 2 | 8;
    std::memset(area_.configBuf288, 0, sizeof area_.configBuf288);
    // The marks in the scratch table are matched against the conflict bits: 4.01 and 5.03 carry 8
    // and are listed, while 4.02 carries 0x20, which is not among the bits, and is left out.
    area_.configBuf288[point(4, 1)] = 8;
    area_.configBuf288[point(5, 3)] = 8;
    area_.configBuf288[point(4, 2)] = 0x20;
    EXPECT_EQ(lines(13, 5), (Lines{"Test pulses conflict :", "Input part of different test pulses",
                                   "Input part of a different signal group",
                                   "Output pair part of the same group-of-eight", "Affected I/O points :",
                                   "           A4.01, A5.03"}));
    // For kind 11 the window names pulse 3 and lists 4.02 as well, although its mark 0x20 is not
    // among the conflict bits.
    g_infoConflictCell = 3;
    EXPECT_EQ(lines(11, 3), (Lines{"Pulsed output accepted", "Pulse03: A0.03", "Affected I/O points :",
                                   "           A4.01, A4.02, A5.03"}));
}

// ---------------------------------------------------------------------------
// The windows
// ---------------------------------------------------------------------------

// The window of a record as it stands on the screen: its top row holds the
// frame from column 78 - width with the title on it.
struct WindowSpan {
    // Left is a screen column counted from 0, and width and height include the frame.
    int left;
    int width;
    int height;
};
// Works out where a window must stand from the record alone: two columns of frame and two of
// margin beside the widest line. A widest line of 30 gives width 34 and left edge 44, which puts
// the right frame in column 77.
WindowSpan spanOf(uint16_t code) {
    PointInfoRecord record;
    buildPointInfo(code, record);
    const int width = record.widestLine + 4;
    // An empty record still gets one row, and a long one stops at kInfoWindowLines and scrolls, so
    // the height runs from 3 to kInfoWindowLines + 2.
    const int lines = std::min<int>(std::max<int>(static_cast<int>(record.lines.size()), 1), kInfoWindowLines);
    return {78 - width, width, lines + 2};
}

class PointInfoWindow : public PointInfo {
protected:
    // F2 as a grid page's loop reads it: the page drawn by the page engine,
    // the cell under the cursor drawn highlighted, then the keys.  The
    // screens of the waits: the page, the window, the page again.
    std::vector<std::string> pressF2(uint16_t pageCode, void (*drawCell)(uint16_t), uint16_t context, uint16_t infoPage,
                                     plat::InputEvent close = kEnter) {
        // The page and the highlighted cell have to be drawn before the key loop starts, because
        // F2 opens its window over them and closing has to bring them back. The caller sets the
        // cursor variables first.
        showConfigPage(pageCode);
        g_fieldAttribute = g_colorEditorActive;
        drawCell(1);
        // Dropping the earlier screens makes index 0 the page, 1 the window and 2 the page again.
        waitScreens.clear();
        cursors.clear();
        // The close key is taken by the window and the last Esc by the page. If the window stayed
        // open, that Esc would go to it instead and the key count would not come out.
        feedKeys({kF2, close, kEsc}, [this](int) { cursors.emplace_back(console.cursorX(), console.cursorY()); });
        EXPECT_EQ(readConfigKey(context, infoPage), kKeyLeavePage);
        EXPECT_TRUE(allKeysTaken());
        return waitScreens;
    }
    // The screen cursor at each wait of pressF2.
    std::vector<std::pair<int, int>> cursors;
    // The window of the code stands at the top right of the screen.
    static void expectWindow(const std::string& screen, uint16_t code, const std::string& title) {
        // The window starts in screen row 1, so its last row has the number of its height. The
        // corners of the frame are checked at the columns spanOf gives.
        const WindowSpan w = spanOf(code);
        const std::string top = screenRow(screen, 1);
        // A shorter row would make the substr calls below throw or compare nothing.
        ASSERT_GE(top.size(), 78u) << screen;
        EXPECT_EQ(top.substr(static_cast<size_t>(w.left), 1), "\xDA") << screen;
        EXPECT_EQ(top.substr(77, 1), "\xBF") << screen;
        EXPECT_TRUE(contains(top, "\xB3" + title + "\xB3")) << screen;
        EXPECT_EQ(screenRow(screen, w.height).substr(static_cast<size_t>(w.left), 1), "\xC0") << screen;
    }
};

TEST_F(PointInfoWindow, F2OnTheGridPagesOpensTheWindowOfTheCellAndAKeyClosesIt) {
    struct Case {
        const char* name;
        uint16_t pageCode;
        void (*drawCell)(uint16_t);
        uint16_t context;
        uint16_t infoPage;
        std::function<void()> place;
        uint16_t code;
        const char* title;
        const char* line;
    };
    // The code names what the cell stands for, not the cell itself: alarm cell 33 opens the window
    // of its input 1.01, and XW cell 48 that of point 3.08. On the pulse page, mode bit 0 puts the
    // cursor in the input grid. Without it, g_configSlot is the number of a pulse output.
    const std::vector<Case> cases = {
        {"a pulsed input", kPageTestPulses, drawPulseCell, 6, 10,
         [] {
             g_configPageMode = 1;
             g_configSlot = point(2, 2);
         },
         static_cast<uint16_t>(2 << 9 | point(2, 2)), " Info. about DI input ", "Assigned pulsed output : Pulse00: A0.00"},
        {"a pulse output", kPageTestPulses, drawPulseCell, 6, 10,
         [] {
             g_configPageMode = 0;
             g_configSlot = 3;
         },
         3, " Info. about pulsed output ", "E2.20, E2.24"},
        {"an alarm", kPageAlarms, drawAlarmCell, 7, 12, [] { g_configSlot = 32 + 1; },
         static_cast<uint16_t>(1 << 9 | point(1, 1)), " Info. about DIF input ", "OB 141:E1.01"},
        {"an XW channel", kPageXw, [](uint16_t) { drawXwCell(); }, 5, 4,
         [] { g_configSlot = g_xwChannelCursor = 16 * 3; }, static_cast<uint16_t>(5 << 9 | point(3, 8)),
         " Info. about XW address ", "XW-E 24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.place();
        const std::vector<std::string> screens = pressF2(c.pageCode, c.drawCell, c.context, c.infoPage);
        // The test stops here if a wait is missing, as the lines below index the screens.
        ASSERT_EQ(screens.size(), 3u);
        expectWindow(screens[1], c.code, c.title);
        EXPECT_TRUE(contains(screens[1], c.line)) << screens[1];
        // The third screen must be free of the title, which shows that the window was removed and
        // the page under it restored.
        EXPECT_FALSE(contains(screens[2], c.title)) << screens[2];
    }
}

TEST_F(PointInfoWindow, F2OnTheTypeListShowsTheTypesDescription) {
    const TypeDescription d = typeDescriptionText(area_.params.typeEntry, g_hwCatalogue2, g_hwCatalogue2Size);
    // The first description line is read next, so there has to be one.
    ASSERT_GT(d.lineCount(), 0u);
    const std::string first(d.line(0));
    // The stored base type opens on its first variant, which leaving asks
    // to take: N.
    feedKeys({kF2, kEnter, kEsc, kNo, kEnter});
    editShutdownAndBusDb(0x4000);
    EXPECT_TRUE(allKeysTaken());
    ASSERT_EQ(waitScreens.size(), 5u);
    // After N the list's cursor stands on the stored type again, not on the variant that was
    // offered.
    EXPECT_EQ(g_pageCursors[14], area_.params.typeEntry);
    expectWindow(waitScreens[1], static_cast<uint16_t>(6 << 9 | area_.params.typeEntry), " Info. ");
    EXPECT_TRUE(contains(waitScreens[1], first)) << waitScreens[1];
    // The frame characters are part of the search, so that only a window title counts as a match.
    EXPECT_FALSE(contains(waitScreens[2], "\xB3 Info. \xB3")) << waitScreens[2];
}

TEST_F(PointInfoWindow, EnterEscAndF10CloseTheWindowAndTheScreenCursorComesBack) {
    // With Esc as the closing key, the first Esc must end the window alone and leave the page for
    // the second one.
    for (const plat::InputEvent& close : {kEnter, kEsc, kF10}) {
        g_configPageMode = 1;
        g_configSlot = point(2, 0);
        const std::vector<std::string> screens = pressF2(kPageTestPulses, drawPulseCell, 6, 10, close);
        ASSERT_EQ(screens.size(), 3u);
        EXPECT_TRUE(contains(screens[1], " Info. about DI input ")) << screens[1];
        EXPECT_FALSE(contains(screens[2], " Info. about DI input ")) << screens[2];
        ASSERT_EQ(cursors.size(), 3u);
        // The window has a cursor position of its own, and closing has to put the screen cursor
        // back on the cell.
        EXPECT_NE(cursors[1], cursors[0]);
        EXPECT_EQ(cursors[2], cursors[0]);
    }
}

TEST_F(PointInfoWindow, F2OnTheSignalGroupAndOutputPairPages) {
    // Group 2 is current, yet the first F2 is expected to show group 0, because the window follows
    // the row's cursor.
    g_currentSignalGroup = 2;
    g_signalGroupPoint = point(2, 2);
    g_configSession.keyWord = 0;
    // Six keys give six waits: the group row, its window, the row again, the grid after Tab, the
    // window of 2.02, and the grid again.
    feedKeys({kF2, kEnter, kTab, kF2, kEnter, kEsc});
    signalGroupsLoop();
    EXPECT_TRUE(allKeysTaken());
    // The row's cursor on group 0, then the grid's on 2.02.
    ASSERT_EQ(waitScreens.size(), 6u);
    expectWindow(waitScreens[1], 4 << 9 | 0, " Info. about signal group ");
    EXPECT_TRUE(contains(waitScreens[1], "Deactivation OB : 200")) << waitScreens[1];
    expectWindow(waitScreens[4], static_cast<uint16_t>(2 << 9 | point(2, 2)), " Info. about DI input ");
    EXPECT_FALSE(contains(waitScreens[5], " Info. about DI input ")) << waitScreens[5];

    // The screens of the first page are still in the list and would shift the indexes below.
    waitScreens.clear();
    g_configSession.keyWord = 0;
    // The page's start cell and its remembered cursor are both set to 4.01, so it opens on the
    // output whose pair is 5.03.
    g_configSlot = point(4, 1);
    g_pageCursors[22] = point(4, 1);
    feedKeys({kF2, kEnter, kEsc});
    outputPairsLoop();
    EXPECT_TRUE(allKeysTaken());
    ASSERT_GE(waitScreens.size(), 2u);
    expectWindow(waitScreens[1], static_cast<uint16_t>(3 << 9 | point(4, 1)), " Info. about output address ");
    EXPECT_TRUE(contains(waitScreens[1], "Output pair   : A5.03")) << waitScreens[1];
}

TEST_F(PointInfoWindow, ALongListShowsEighteenLinesAndScrolls) {
    // Group 1 takes every point of slots 2, 4 and 5.
    for (int slot : {2, 4, 5})
        for (int p = 0; p < 32; ++p) area_.signalGroupTable[point(slot, p)] = 1;
    PointInfoRecord record;
    // At least 96 points at five to a line make 20 lines or more, beyond the limit of the window.
    // If the list fitted, the scrolling below would prove nothing.
    ASSERT_GT(buildPointInfo(4 << 9 | 1, record), kInfoWindowLines);
    // Field kind 13 makes showPointInfo take g_configSlot as a signal group, here group 1.
    g_fieldCursorKind = 13;
    g_configSlot = 1;
    // The list's last line without its indent: it must be missing before End is pressed and
    // visible after it.
    const std::string last = infoLineText(record, record.lines.size() - 1).substr(kInfoIndent);
    feedKeys({kEnd, kEsc});
    showPointInfo();
    EXPECT_TRUE(allKeysTaken());
    ASSERT_EQ(waitScreens.size(), 2u);
    const WindowSpan w = spanOf(4 << 9 | 1);
    EXPECT_EQ(w.height, kInfoWindowLines + 2);
    EXPECT_EQ(screenRow(waitScreens[0], w.height).substr(static_cast<size_t>(w.left), 1), "\xC0") << waitScreens[0];
    EXPECT_FALSE(contains(waitScreens[0], last)) << waitScreens[0];
    EXPECT_TRUE(contains(waitScreens[1], last)) << waitScreens[1];
}

TEST_F(PointInfoWindow, AWindowThatCannotBeOpenedShowsMessage902) {
    std::vector<uint16_t> opened;
    // Opens small windows until no more can be had, so that showPointInfo finds none left for
    // itself.
    for (;;) {
        // Set anew on each turn, because setwindow writes the new handle into the variable.
        uint16_t handle = kWinOnTop;
        if (!setwindow(&handle, g_colorEditorPassive, 1, g_colorEditorActive, 0, 0, 4, 4)) break;
        opened.push_back(handle);
    }
    g_fieldCursorKind = 13;
    g_configSlot = 2;
    clearMessageLines();
    showPointInfo();
    // The windows go back before the check, so that the tests that follow can open theirs again.
    for (uint16_t handle : opened) win_close(static_cast<int16_t>(handle));
    EXPECT_EQ(lastMessageNumber(), msg::kConfigNoWindow);
}

TEST_F(PointInfoWindow, ThePointListStandsClearOfTheCursorRowAndWaitsForNoKey) {
    g_infoConflictBits = 8;
    std::memset(area_.configBuf288, 0, sizeof area_.configBuf288);
    area_.configBuf288[point(4, 1)] = 8;
    area_.configBuf288[point(5, 3)] = 8;
    // One cursor row near the top and one near the bottom, so that the list has to go to a
    // different side each time. The list of the first turn is still open when the second begins.
    for (int16_t cursorRow : {3, 20}) {
        SCOPED_TRACE(cursorRow);
        win_setScreenCursor(30, cursorRow);
        showPointList(5);
        const std::string s = screen();
        // Top is the row with the title, and bottom the first row from there on with a lower left
        // corner in column 30. That column is the cursor's, where the list has to start.
        int top = -1;
        int bottom = -1;
        for (int r = 0; r < 25; ++r) {
            const std::string row = screenRow(s, r);
            if (contains(row, "\xB3 Info. \xB3")) top = r;
            if (top >= 0 && bottom < 0 && row.size() > 30 && row.substr(30, 1) == "\xC0") bottom = r;
        }
        ASSERT_GE(top, 0) << s;
        EXPECT_TRUE(contains(s, "Output pair part of the same group-of-eight")) << s;
        EXPECT_TRUE(contains(s, "A4.01, A5.03")) << s;
        // The cursor row must lie outside the frame, above or below it, or the list would cover
        // the cell it explains.
        EXPECT_TRUE(cursorRow < top || cursorRow > bottom) << "rows " << top << "-" << bottom << "\n" << s;
        EXPECT_EQ(screenRow(s, top).substr(30, 1), "\xDA") << s;
    }
    // Code 0 takes the list away.
    showPointList(0);
    EXPECT_FALSE(contains(screen(), "\xB3 Info. \xB3")) << screen();
}

TEST_F(PointInfo, TheAlignmentLabelsAreLinesTwoToEightOfTheirMessage) {
    loadPageLabels();
    const Lines expected = {"none", "12 bits, right-aligned", "12 bits, left-aligned", "14 bits, right-aligned",
                            "14 bits, left-aligned", "16 bits, signed", "16 bits, unsigned"};
    // Text 0 is the second line of the message and text 6 the eighth. The list above needs an
    // entry for each of the kPageLabelCount texts, as it is indexed without a bounds check.
    for (int k = 0; k < kPageLabelCount; ++k) EXPECT_EQ(g_pageLabelTexts[k], expected[static_cast<size_t>(k)]) << k;
}

}  // namespace
