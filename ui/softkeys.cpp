// The soft-key bar: ten slots of eight columns on a window's last row, each
// with the number of its function key and a short label.  The bar only
// draws; its callers read and handle the keys themselves.
#include "ui/softkeys.h"

#include <array>
#include <cstddef>
#include <string>

#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

// Bars 0 to 32; a context code that names no bar gets the last one.
constexpr size_t kBarCount = 33;
constexpr uint16_t kFallbackBar = 32;
constexpr int kKeyCount = 10;
constexpr int kSlotWidth = 8;
// F10 has a two-digit number: its label starts two columns further on.
constexpr int16_t kTenthDigitsColumn = 72;
constexpr int16_t kTenthLabelColumn = 74;
constexpr size_t kLabelWidth = 7;
constexpr size_t kTenthLabelWidth = 6;
// What an inactive key, or one without a label, shows.
constexpr const char* kInactiveSlot = "        ";

using SoftKeyRow = std::array<const char*, kKeyCount>;

// Labels of F1 to F10 by bar.  Labels are seven characters (six for F10);
// the few of eight lose their last one to the next slot's number.  Bytes
// above 127 are line-drawing characters of the console code page.
constexpr std::array<SoftKeyRow, kBarCount> functionKeyBarTable = {{
    // bar 0, context 9269
    {"Help   ", "Ins I/P", "Ins O/P", "DelParm", "NewBloc",
     "       ", "       ", "       ", "       ", "      "},
    // bar 1, context 9281
    {"Help   ", "       ", "       ", "       ", "NewBloc",
     "       ", "       ", "       ", "       ", "      "},
    // bar 2, context 9282
    {"Help   ", "       ", "       ", "       ", "NewBloc",
     "RD only", "  R/W  ", "       ", "       ", "      "},
    // bar 3, context 9283
    {"Help   ", "Ins I/P", "Ins O/P", "DelParm", "NewBloc",
     "RD only", "  R/W  ", "       ", "       ", "      "},
    // bar 4, context 93
    {"Help   ", "Info   ", "UNDO   ", "       ", "LDs    ",
     "I/O-Grp", "       ", "STATUS ", "Options ", "cont.  "},
    // bar 5, context 5
    {"Help   ", "       ", "       ", "       ", "       ",
     "       ", "       ", "       ", "       ", "Option"},
    // bar 6, context 6
    {"Help   ", "OpSerch", "TagSrch", " DELETE", "       ",
     "Rewire ", " Copy  ", "       ", "Command", "      "},
    // bar 7, context 7
    {"Help   ", "Info   ", "UNDO   ", "       ", "LDs    ",
     "I/O-Grp", "Config.", "Del.all", "Display", "cont.  "},
    // bar 8, context 8
    {"Help   ", "<-,->  ", "UNDO   ", "+-OP   ", "+-XW   ",
     "+-TTZ  ", "Cursor", "DELETE ", " ---   ", "cont.  "},
    // bar 9, context 9
    {"Help   ", "       ", "       ", "       ", "       ",
     "       ", " Edit ", "       ", "       ", "      "},
    // bar 10, context 10
    {"Help   ", "       ", "       ", " Abort ", "       ",
     "Ignor. ", " Edit  ", " Accept", "       ", "      "},
    // bar 11, context 11
    {"Help   ", "        ", "<==>    ", "Tag    ", "CrossRef",
     "Test   ", "Error   ", "       ", "Option ", "Continue"},
    // bar 12, context 12
    {"Help   ", "        ", "<==>    ", "Tag    ", "CrossRef",
     "Execute", "Error   ", "        ", "       ", "Continue"},
    // bar 13, context 13
    {"Help   ", "Height ", " Width ", "       ", " \xC4\xC4\xC4\xC4\xC4 ",
     " \xCD\xCD\xCD\xCD\xCD ", "LineDel", "LineEnd", "       ", "Option"},
    // bar 14, context 14
    {"Help   ", "       ", " Table ", " Init  ", "       ",
     "       ", "       ", "       ", "       ", "      "},
    // bar 15, context 15
    {"Help   ", "       ", "Reload ", "  BS  ", "SEG/DW",
     "Code", "       ", " Print ", "       ", "      "},
    // bar 16, context 40
    {"Help   ", "Info  ", "UNDO   ", "       ", "DIO T  ",
     "DIF    ", "Cursor", "Del    ", "View   ", "cont.  "},
    // bar 17, context 41
    {"Help   ", "Info   ", "UNDO   ", "Algo.  ", "Tol. V.",
     "s. VALUE", "Cursor", "DELETE ", "       ", "cont.  "},
    // bar 18, context 42
    {"Help   ", "       ", "CONFIG.", "       ", "       ",
     " EDIT  ", "       ", "Print  ", " LINK ", "cont.  "},
    // bar 19, context 56
    {"Help   ", "Record ", "EditCon", "       ", "Trigger",
     "Hangovr", "       ", "       ", "       ", "Option"},
    // bar 20, context 81
    {"Help   ", "<-,->  ", "UNDO   ", "       ", "Tol. V.",
     "s. VALUE", "Cursor", "DELETE ", " ---   ", "cont.  "},
    // bar 21, context 553
    {"Help   ", "HexFixd", "Loop +1", "Loop -1", "       ",
     "Display", " Once  ", "       ", "       ", "Option"},
    // bar 22, context 554
    {"Help   ", "Trigger", "EditCon", "Status ", "Ednomin",
     "Control", "       ", "CtrlOff", "       ", "      "},
    // bar 23, context 561
    {"Help   ", "Zom/Cur", "Hex/Fixd", " Grid  ", "Print ",
     "Ele/Adr", "Limits ", "Color 1", "Color2", "cont.  "},
    // bar 24, context 910
    {"Help   ", "       ", "       ", "       ", "       ",
     "       ", "       ", "       ", "Command", "  OP  "},
    // bar 25, context 92
    {"Help   ", "Info   ", "UNDO   ", "       ", "LDs    ",
     "I/O-Grp", "Config.", "DELETE ", "Display", "cont.  "},
    // bar 26, context 928
    {"Help   ", "       ", "       ", "       ", "       ",
     "       ", "       ", "       ", "       ", "      "},
    // bar 27, context 931
    {"Help   ", " \xC4\xC4\xC2\xC4\xC4 ", " \xC4\xC4\xC1\xC4\xC4 ", " \xC4\xC4\xC4\xC4\xC4 ",
     "   \x19   ", "  \xC4\xC4\xC4> ", " \xC4\xB4 \xC3\xC4 ", " \xC4\xB4/\xC3\xC4 ",
     "Command", "   OP "},
    // bar 28, context 94
    {"Help   ", "BlkMark", "BlkCopy", "DelMark", "BlkDel",
     "       ", "       ", "       ", "Command", "   OP "},
    // bar 29, context 5531
    {"Help   ", "HexFixd", "Loop +1", "Loop -1", "       ",
     "Display", " Once  ", "DynInfo", "       ", "Option"},
    // bar 30, context 5532
    {"Help   ", "       ", "Format", "DevObj", "No Obj",
     "       ", "       ", "       ", "       ", "cont.  "},
    // bar 31, context 31
    {"Help   ", "       ", "All Blks", "       ", "       ",
     "       ", "       ", "Select", "       ", "Exec."},
    // bar 32, any other code
    {"FEHLER", "IN", "JACP_T", "ODER", "JECPT",
     "ODER", "LASTLIN", "ODER", "SONST", "WO"},
}};

struct ContextBar {
    uint16_t context;
    uint16_t bar;
};

// The context code by which each bar is asked for.
constexpr ContextBar contextBarTable[] = {
    {9269, 0}, {9281, 1}, {9282, 2}, {9283, 3}, {93, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9},
    {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}, {40, 16}, {41, 17}, {42, 18},
    {56, 19}, {81, 20}, {553, 21}, {554, 22}, {561, 23}, {910, 24}, {92, 25}, {928, 26},
    {931, 27}, {94, 28}, {5531, 29}, {5532, 30}, {31, 31},
};

uint16_t barOfContext(uint16_t context) {
    for (const ContextBar& entry : contextBarTable)
        if (entry.context == context) return entry.bar;
    return kFallbackBar;
}

bool hasVisibleCharacter(const char* label) {
    for (const char* p = label; *p != '\0'; ++p)
        if (*p != ' ') return true;
    return false;
}

}  // namespace

void drawFunctionKeyBar(int16_t window, uint16_t context, uint16_t mask) {
    WindowInfo info{};
    if (!win_getInfo(window, &info) || info.height == 0) return;
    const int16_t row = static_cast<int16_t>(info.height - 1);
    const uint16_t frameColour = info.frameColour & 0xFF;
    const uint16_t windowColour = info.colour & 0xFF;
    const SoftKeyRow& labels = functionKeyBarTable[barOfContext(context)];

    // Left to right through the window's text output: a label of eight
    // characters loses its last one to the next slot, and the window's
    // right edge cuts what does not fit.  Shorter labels are padded with
    // blanks so that nothing of a bar drawn before shows through.
    for (int key = 0; key < kKeyCount; ++key) {
        const auto slot = static_cast<int16_t>(kSlotWidth * key);
        const char* label = labels[static_cast<size_t>(key)];
        const bool active = (mask & (0x200u >> key)) != 0;
        const bool tenth = key == kKeyCount - 1;
        if (!active || !hasVisibleCharacter(label)) {
            win_writeText(window, slot, row, windowColour, kInactiveSlot);
            continue;
        }
        std::string text(label);
        const size_t labelWidth = tenth ? kTenthLabelWidth : kLabelWidth;
        if (text.size() < labelWidth) text.resize(labelWidth, ' ');
        if (!tenth) {
            const char digit[2] = {static_cast<char>('1' + key), '\0'};
            win_writeText(window, slot, row, frameColour, digit);
            win_writeText(window, static_cast<int16_t>(slot + 1), row, windowColour, text.c_str());
        } else {
            win_writeText(window, kTenthDigitsColumn, row, frameColour, "10");
            win_writeText(window, kTenthLabelColumn, row, windowColour, text.c_str());
        }
    }
}

int16_t openFunctionKeyFoot(uint16_t context, uint16_t mask) {
    ScreenInfo screen;
    win_getScreenInfo(&screen);
    uint16_t foot = kWinOnTop;
    if (!setwindow(&foot, g_colorFootLinePassive, 0, g_colorFootLineActive, 0,
                   static_cast<int16_t>(screen.rows - 1), static_cast<int16_t>(screen.columns), 1)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return -1;
    }
    const auto window = static_cast<int16_t>(foot);
    win_show(window);
    drawFunctionKeyBar(window, context, mask);
    return window;
}
