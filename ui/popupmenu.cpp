// Popup menus: the menu routine, the enable masks that hide rows, and the
// catalogue of the 31 popup menus.
//
// A menu is a framed window of its visible rows.  Each item takes a mark
// column ("." when it can be chosen), its text and blanks up to the column
// width; the selected item is drawn in the selected colours.  The arrow keys
// move the selection over the visible rows and the columns, a hotkey letter
// selects its item and chooses it through a pushed Enter.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "ui/ui.h"

namespace {

// The colours that the records have until the colour settings are applied:
// the delivery values of "Pulldown menu active" and "Pulldown menu passive".
constexpr uint16_t kDeliveryActive = 0x1F;
constexpr uint16_t kDeliveryPassive = 0x70;

// itemCount stops at the first empty text, so each item list has to finish with this entry. A
// blank cell inside a grid therefore carries " " and not "", which would cut the list short.
constexpr MenuItem kEndOfList{"", -1, 0, 0};
// A cell of the operand grid (menu 6) that holds nothing: a blank that
// cannot be chosen, with the menu's help number.
constexpr MenuItem kUnusedCell{" ", -1, 0, kPopupUnavailable | 1074};

// A separator line: hidden (code 0xFFFF carries the row bit) until a mask
// shows it, and never available.
constexpr MenuItem separator(const char* text) {
    // The same word goes into the code and the help word: the first hides the row, the second
    // makes itemState report the line as unavailable. Showing the row clears just the row bit of
    // the code, so Enter on a visible separator still does nothing.
    return MenuItem{text, -1, kPopupSeparator, kPopupSeparator};
}

// A cell of a grid menu, without a hotkey.
constexpr MenuItem cell(const char* text, uint16_t code, uint16_t helpWord) {
    // Position -1 makes both drawItem and selectByHotkey pass over the hotkey, so such a cell is
    // reached with the arrow keys alone.
    return MenuItem{text, -1, code, helpWord};
}

// A cell of the instruction menu: help numbers 8000 to 8255 are kept as
// their low byte, the availability bits of the attribute kinds in the high
// byte.
constexpr MenuItem op(const char* text, uint16_t code, uint16_t helpNumber, uint8_t available) {
    // The item arrays are constinit, so reaching this throw during their initialization is a
    // compile error. A help number that does not fit the low byte thus never gets into the
    // catalogue.
    if (helpNumber < 8000 || helpNumber > 8255) throw "help number outside 8000-8255";
    // For op("S", 12, 8031, 0x1A) the help word is 0x1A1F: 0x1A has bits 1, 3 and 4 set, and 0x1F
    // is 31, the distance from 8000. itemState takes the two halves apart again.
    return MenuItem{text, -1, code,
                    static_cast<uint16_t>((available << 8) | (helpNumber - 8000))};
}

// The item pointer is not const because enablePopupItems changes the code words in place. The
// colours stand in the same passive/active pattern that colourRecord assigns later.
constexpr MenuRecord record(int16_t columns, int16_t columnWidth, const char* title,
                            MenuItem* items) {
    return MenuRecord{0, 0, kPopupClosed,
                      kDeliveryPassive, kDeliveryActive, kDeliveryActive, kDeliveryPassive,
                      kDeliveryPassive, columns, columnWidth, title, items};
}

// --- the catalogue ---
// Hotkey positions: the letter's first occurrence at the start of a word,
// else its first occurrence; "Select SB " takes the S of "SB" like its
// neighbours take the letter of their block type.  Grid menus have none.

// Menu 0: "Block selection"
constinit MenuItem menu0Items[] = {
    {"Select OB ", 7, 13, 1045},
    {"Select PB ", 7, 14, 1045},
    {"Select FB ", 7, 15, 1045},
    {"Select SB ", 7, 16, 1045},
    {"Select DB ", 7, 17, 1045},
    kEndOfList,
};

// Menu 1: "COMMANDS"
constinit MenuItem menu1Items[] = {
    {"Save block", 0, 16, 8017},
    {"Save allocation Table", 5, 17, 8018},
    {"Block header editor", 6, 1, 8001},
    {"Create/edit label", 0, 2, 8002},
    {"Create/edit comment", 1, 3, 8003},
    {"Insert segment start", 0, 5, 8005},
    {"Delete segment start", 0, 6, 8006},
    {"Delete segment", 4, 7, 8007},
    {"Locate segment/label", 0, 15, 7064},
    {"Locate branches", 10, 18, 8019},
    {"Locate operand", 7, 4, 8004},
    {"Locate block", 11, 19, 8020},
    {"Mark section", 6, 8, 8008},
    {"Copy & paste marked section", 3, 9, 8009},
    {"Move marked section", 0, 10, 8010},
    {"Save marked section to disk", 2, 11, 8011},
    {"Insert section from disk", 15, 12, 8012},
    {"Undo section marking", 0, 13, 8013},
    {"Position on line no.", 0, 20, 1043},
    {"1 Display operands/tags", 0, 14, 8016},
    {"2 Display instruct. in STL", 0, 21, 8023},
    {"3 Display instruct. in LAD", 0, 22, 8024},
    {"2 Display instruct. in STL", 0, 21, 8021},
    {"3 Display instruct. in LAD", 0, 22, 8022},
    kEndOfList,
};

// Menu 2: "Operations", shared with menu 21
constinit MenuItem menu2Items[] = {
    op("S", 12, 8031, 0x1A), op("L", 86, 8032, 0x42), op("SPA", 80, 8033, 0x42),  // row 0
    op("R", 20, 8034, 0x1A), op("T", 90, 8038, 0x42), op("SPB", 81, 8036, 0x1A),  // row 1
    op("=", 10, 8037, 0x1A), op("I", 57, 8041, 0x42), op("A", 71, 8051, 0x42),  // row 2
    op("=N", 21, 8040, 0x1A), op("D", 58, 8044, 0x42), op("CAL", 72, 8054, 0x42),  // row 3
    op("SE", 15, 8049, 0x1A), op("+", 30, 8047, 0x42), op("CALC", 73, 8057, 0x1A),  // row 4
    op("ZV", 18, 8058, 0x1A), op("-", 31, 8050, 0x42), op("BE", 77, 8069, 0x42),  // row 5
    op("ZR", 19, 8061, 0x1A), op("*", 32, 8053, 0x42), op("AF", 91, 8072, 0x42),  // row 6
    op(">", 40, 8070, 0x16), op(":", 33, 8056, 0x42), op("AS", 92, 8075, 0x42),  // row 7
    op("ZR", 19, 8061, 0x1A), op("*", 32, 8053, 0x42), op("DUF", 55, 8094, 0x42),  // row 8
    op(">", 40, 8070, 0x16), op(":", 33, 8056, 0x42), op("DEF", 54, 8091, 0x42),  // row 9
    op("!=", 42, 8073, 0x16), op("AND", 87, 8059, 0x42), op(" ", 0, 8078, 0x00),  // row 10
    op("!=", 42, 8073, 0x16), op("AND", 87, 8059, 0x42), op(" ", 0, 8064, 0x42),  // row 11
    op("<", 43, 8079, 0x16), op("OR", 88, 8065, 0x42), op("BAS", 94, 8081, 0x42),  // row 12
    op("KEW", 50, 8085, 0x42), op("XOR", 89, 8071, 0x42), op("STP", 95, 8084, 0x42),  // row 13
    op("KZW", 51, 8088, 0x42), op("RL", 59, 8074, 0x42), op("SLV", 63, 8086, 0x5A),  // row 14
    op("TA", 56, 8095, 0x42), op("RR", 60, 8077, 0x42), op("SRV", 64, 8089, 0x5A),  // row 15
    kEndOfList,
};

// Menu 3: "Options"
constinit MenuItem menu3Items[] = {
    {"Save block", 0, 5, 8017},
    {"Block Header editor", 0, 4, 8001},
    {"Define data block length", 0, 1, 8101},
    {"Edit block comment", 2, 2, 8003},
    {"Locate data word address", 0, 3, 8103},
    kEndOfList,
};

// Menu 4: "Standard fields"
constinit MenuItem menu4Items[] = {
    {"Project name", 0, 1, 7120},
    {"Block number", 0, 2, 7121},
    {"Block name", 6, 3, 7122},
    {"Date created", 2, 4, 7123},
    {"Current date", 1, 5, 7124},
    {"Page numbers", 2, 6, 7125},
    {"CRC sum", 4, 8, 7128},
    {"Delete field", 0, 7, 7126},
    kEndOfList,
};

// Menu 5: "Print"
constinit MenuItem menu5Items[] = {
    {"All", 0, 1, 0},
    {"Partially", 0, 2, 0},
    kEndOfList,
};

// Menu 6: no title
constinit MenuItem menu6Items[] = {
    // row 0
    cell("E ", 1, 1074), cell("EB", 2, 1074), cell("EW", 3, 1074),
    cell("A ", 4, 1074), cell("AB", 5, 1074), cell("AW", 6, 1074),
    cell("M ", 7, 1074), cell("MB", 8, 1074), cell("MW", 9, 1074),
    // row 1
    cell("T ", 10, 1074), cell("TW", 11, 1074), cell("Z ", 12, 1074),
    cell("ZW", 13, 1074), cell("PB", 14, 1074), cell("PW", 15, 1074),
    cell("DR", 18, 1074), cell("DL", 19, 1074), cell("DW", 17, 1074),
    // row 2
    cell("XW", 16, 1074), kUnusedCell, kUnusedCell,
    kUnusedCell, kUnusedCell, cell("PBx", 31, 1074),
    cell("FBx", 32, 1074), cell("SBx", 33, 1074), cell("DBx", 30, 1074),
    // row 3
    cell("KB", 25, 1074), cell("KC", 22, 1074), cell("KF", 26, 1074),
    cell("KH", 23, 1074), cell("KM", 24, 1074), cell("KY", 21, 1074),
    cell("SSNR", 27, 1074), kUnusedCell, kUnusedCell,
    kEndOfList,
};

// Menu 7: "Commands"
constinit MenuItem menu7Items[] = {
    {"Save allocation table", 0, 1, 1125},
    kEndOfList,
};

// Menu 8: "Options"
constinit MenuItem menu8Items[] = {
    {"Transfer blocks to the ZLK", 0, 115, 7001},
    {"FS program : Harddisk => ZLK", 0, 47, 6801},
    {"Delete FS program in ZLK", 13, 48, 6802},
    {"FS program : ZLK => harddisk", 8, 49, 6803},
    {"Load back blocks from ZLK", 1, 116, 7002},
    {"Display variables", 8, 104, 6804},
    {"Dynamic program display", 2, 105, 6805},
    {"Display ZLK configuration", 12, 107, 7007},
    {"Display ZLK directory", 12, 108, 7008},
    {"Display ZLK hardware", 16, 109, 7009},
    {"Display ZLK error stack", 6, 101, 7011},
    {"Program comparison", 6, 106, 6806},
    {"Header editor", 0, 31, 1020},
    {"Block editor", 0, 32, 1017},
    {"Load block", 0, 10, 1016},
    {"Save block", 0, 11, 1000},
    {"Link project", 1, 100, 6811},
    {"Start ZLK", 3, 118, 7000},
    {"Stop ZLK", 3, 119, 7000},
    {"Start ZLK", 3, 118, 7100},
    {"Stop ZLK", 3, 119, 7101},
    {"Configurator  ( ZLK data )", 1, 25, 6840},
    {"Keyralink", 0, 201, 7300},
    kEndOfList,
};

// Menu 9: "Display"
constinit MenuItem menu9Items[] = {
    {"Last displayed block", 0, 1, 7140},
    {"Block selection", 0, 2, 7141},
    {"Segment", 0, 3, 7142},
    {"Display instruct. in STL", 22, 4, 7143},
    {"Display instruct. in LAD", 22, 6, 7145},
    kEndOfList,
};

// Menu 10: "Options"
constinit MenuItem menu10Items[] = {
    {"Block selection", 3, 1, 7060},
    {"Edit block + transfer", 0, 2, 7061},
    {"No. of loops", 0, 3, 7062},
    {"Last loop", 0, 10, 7063},
    {"Locate segment/label", 7, 15, 7069},
    {"Locate jumps", 7, 18, 7064},
    {"Locate operands", 7, 4, 7065},
    {"Locate blocks", 7, 19, 8020},
    {"Display instruct. in STL", 22, 7, 7066},
    {"Display instruct. in LAD", 22, 8, 7067},
    kEndOfList,
};

// Menu 11: "Reaction"
constinit MenuItem menu11Items[] = {
    {"Abort dynamic program display", 0, 1, 7100},
    {"Load unmodified blocks from the controller", 0, 2, 7101},
    {"Remove error in block", 0, 3, 7102},
    kEndOfList,
};

// Menu 12: "PROGRAM COMPARISON"
constinit MenuItem menu12Items[] = {
    {"All blocks in ZLK <=> with project", 0, 1, 8110},
    {"All OBs in ZLK <=> all OBs in project", 4, 2, 8111},
    {"All PBs in ZLK <=> all PBs in project", 4, 3, 8112},
    {"All FBs in ZLK <=> all FBs in project", 4, 4, 8113},
    {"All SBs in ZLK <=> all SBs in project", 4, 5, 8114},
    {"All DBs in ZLK <=> all DBs in project", 4, 6, 8115},
    {"1,OB in ZLK <=> OB in project", 0, 7, 8116},
    {"2,PB in ZLK <=> PB in project", 0, 8, 8117},
    {"3,FB in ZLK <=> FB in project", 0, 9, 8118},
    {"4,SB in ZLK <=> SB in project", 0, 10, 8119},
    {"5,DB in ZLK <=> DB in project", 0, 11, 8120},
    kEndOfList,
};

// Menu 13: "BLOCK COMPARISON"
constinit MenuItem menu13Items[] = {
    {"Display first difference", 8, 1, 0},
    {"Display all differences", 8, 2, 0},
    kEndOfList,
};

// Menu 14: "Transfer to ZLK"
constinit MenuItem menu14Items[] = {
    {"OB => ZLK", 0, 1, 7020},
    {"PB => ZLK", 0, 2, 7021},
    {"FB => ZLK", 0, 3, 7022},
    {"SB => ZLK", 0, 4, 7023},
    {"DB => ZLK", 0, 5, 7024},
    {"VG => ZLK", 1, 6, 7025},
    {"OB with all blocks => ZLK", 3, 8, 7027},
    {"All blocks in the project => ZLK", 0, 17, 7036},
    {"1,delete OB", 0, 10, 7029},
    {"2,delete PB", 0, 11, 7030},
    {"3,delete FB", 0, 12, 7031},
    {"4,delete SB", 0, 13, 7032},
    {"5,delete DB", 0, 14, 7033},
    {"Delete all blocks", 15, 16, 7035},
    kEndOfList,
};

// Menu 15: "Load from ZLK"
constinit MenuItem menu15Items[] = {
    {"OB => VG", 0, 1, 7040},
    {"PB => VG", 0, 2, 7041},
    {"FB => VG", 0, 3, 7042},
    {"SB => VG", 0, 4, 7043},
    {"DB => VG", 0, 5, 7044},
    {"All blocks => disk", 0, 7, 7046},
    kEndOfList,
};

// Menu 16: " Compare  2 projects "
constinit MenuItem menu16Items[] = {
    {"Linked programs", 0, 50, 6821},
    {"All blocks", 0, 1, 6822},
    {"All OBs", 4, 2, 6823},
    {"All PBs", 4, 3, 6823},
    {"All FBs", 4, 4, 6823},
    {"All SBs", 4, 5, 6823},
    {"All DBs", 4, 6, 6823},
    {"1, selected OB", 0, 7, 6824},
    {"2, selected PB", 0, 8, 6824},
    {"3, selected FB", 0, 9, 6824},
    {"4, selected SB", 0, 10, 6824},
    {"5, selected DB", 0, 11, 6824},
    kEndOfList,
};

// Menu 17: " Comparison: linked program <=> block "
constinit MenuItem menu17Items[] = {
    {"All blocks: linked program <=> project", 0, 1, 6825},
    {"All OB in linked program <=> all OB in project", 4, 2, 6826},
    {"All PB in linked program <=> all PB in project", 4, 3, 6826},
    {"All FB in linked program <=> all FB in project", 4, 4, 6826},
    {"All SB in linked program <=> all SB in project", 4, 5, 6826},
    {"All DB in linked program <=> all DB in project", 4, 6, 6826},
    {"OB in linked program <=> OB in project", 3, 7, 6827},
    {"PB in linked program <=> PB in project", 4, 8, 6827},
    {"FB in linked program <=> FB in project", 6, 9, 6827},
    {"SB in linked program <=> SB in project", 9, 10, 6827},
    {"DB in linked program <=> DB in project", 1, 11, 6827},
    kEndOfList,
};

// Menu 18: "Trigger point"
constinit MenuItem menu18Items[] = {
    {"Scan change/stop", 5, 1, 7700},
    {"OB", 0, 2, 7701},
    {"PB", 0, 3, 7702},
    {"FB", 0, 4, 7703},
    {"SB", 0, 5, 7704},
    {"ZLK program structure", 7, 6, 7705},
    {"Project program structure", 3, 7, 7706},
    kEndOfList,
};

// Menu 19: "Block selection"
constinit MenuItem menu19Items[] = {
    {"OB", 0, 2, 7701},
    {"PB", 0, 3, 7702},
    {"FB", 0, 4, 7703},
    {"SB", 0, 5, 7704},
    {"ZLK program structure", 7, 6, 7705},
    {"Project program structure", 3, 7, 7706},
    kEndOfList,
};

// Menu 20: no title
constinit MenuItem menu20Items[] = {
    {"FS programming", 0, 1, 1100},
    {"ST programming", 0, 2, 1101},
    {"END", 0, 3, 1102},
    kEndOfList,
};

// Menu 22: "Configuration"
constinit MenuItem menu22Items[] = {
    {"ZLK type", 0, 6, 6985},
    {"Hardware registry", 0, 2, 6847},
    {"Basic data", 0, 1, 6846},
    {"Test pulses", 0, 3, 6849},
    {"XW-Addresses", 0, 5, 6848},
    {"Alarms", 0, 4, 6850},
    {"Output pairs", 0, 14, 6842},
    {"Signal groups", 7, 15, 6843},
    {"ZLK start-up password", 7, 16, 6828},
    separator("  ---------"),
    {"Keyralink", 0, 11, 7200},
    kEndOfList,
};

// Menu 23: " Options "
constinit MenuItem menu23Items[] = {
    {"G,Display groups", 0, 3, 7203},
    {"F,Display device:group", 0, 4, 7204},
    {"D,Display device", 0, 1, 7201},
    {"N,Display dev:grp & name", 0, 2, 7202},
    {"0,W/o group highlight", 0, 5, 7205},
    {"2,With group highlight", 0, 7, 7207},
    kEndOfList,
};

// Menu 24: " Configuration "
constinit MenuItem menu24Items[] = {
    {"M,Add Management Device", 0, 13, 7213},
    {"L,Add Logic Device", 0, 14, 7214},
    {"S,Add I/O Device", 0, 15, 7215},
    {"I,Import configuration", 0, 16, 7216},
    {"C,Configuration test", 0, 17, 7217},
    {"O,Overview (table)", 0, 12, 7212},
    {"J,Select Project-LD", 0, 23, 7223},
    {"P,Group-LD allocation", 0, 18, 7218},
    {"G,Group-IOD allocation", 0, 19, 7219},
    {"D,Delete Device", 0, 20, 7220},
    {"A,Alarms", 0, 24, 7224},
    {"B,Bus load", 0, 11, 7239},
    kEndOfList,
};

// Menu 25: " Display "
constinit MenuItem menu25Items[] = {
    {"X,Display groups", 0, 3, 7203},
    {"Y,Display device:group", 0, 4, 7204},
    {"W,Display device", 0, 1, 7201},
    {"V,Display dev:grp & name", 0, 2, 7202},
    separator("  ---------"),
    {"B,Read bus diagnostics", 0, 209, 7234},
    {"R,Read device ID", 0, 207, 7230},
    {"G,Start group", 0, 203, 7231},
    {"S,Stop group", 0, 204, 7232},
    {"D,Set device address", 0, 210, 7233},
    kEndOfList,
};

// Menu 26: "Printer"
constinit MenuItem menu26Items[] = {
    {"LPT1", 0, 1, 901},
    {"LPT2", 1, 2, 902},
    {"Standard printer", 1, 6, 905},
    {"Other printer", 0, 5, 906},
    kEndOfList,
};

// Menu 27: "Select printer"
constinit MenuItem menu27Items[] = {
    {"Network printer", 0, 1, 910},
    {"Printer", 0, 2, 911},
    {"Redirect to VG-DIR", 0, 3, 912},
    {"Redirect to Project-DIR", 2, 4, 913},
    kEndOfList,
};

// Menu 28: " Transm. rate"
constinit MenuItem menu28Items[] = {
    {"0,  20 kBit/s (3500 m)", 0, 0, 7424},
    {"1,  50 kBit/s (1400 m)", 0, 1, 7424},
    {"2, 125 kBit/s ( 550 m)", 0, 2, 7424},
    {"3, 250 kBit/s ( 240 m)", 0, 3, 7424},
    {"4, 500 kBit/s (  95 m)", 0, 4, 7424},
    kEndOfList,
};

// Menu 29: "Instructions groups"
constinit MenuItem menu29Items[] = {
    {"Binary instructions", 0, 1, 0},
    {"Timer and counter instructions", 0, 2, 0},
    {"Load and transfer instructions", 0, 3, 0},
    {"Comparison instructions", 0, 4, 0},
    {"Arithmetic instructions", 0, 5, 0},
    {"LOgical instructions", 1, 6, 0},
    {"OPerations in accumulator", 1, 7, 0},
    {"Jump instructions", 0, 8, 0},
    {"ORganisation instructions", 1, 9, 0},
    {"Other Instructions", 6, 10, 0},
    {"Single instructions", 0, 20, 0},
    kEndOfList,
};

// Menu 30: "Befehlsauswahl"; the help words hold the low byte of the help
// number 8000 + n and no availability bits.
constinit MenuItem menu30Items[] = {
    cell("S", 12, 31), cell("L", 86, 32), cell("SPA", 80, 33),  // row 0
    cell("R", 20, 34), cell("T", 90, 38), cell("SPB", 81, 36),  // row 1
    cell("=", 10, 37), cell("I", 57, 41), cell("A", 71, 51),  // row 2
    cell("=N", 21, 40), cell("D", 58, 44), cell("CAL", 72, 54),  // row 3
    cell("SE", 15, 49), cell("+", 30, 47), cell("CALC", 73, 57),  // row 4
    cell("ZV", 18, 58), cell("-", 31, 50), cell("DEF", 54, 91),  // row 5
    cell("ZR", 19, 61), cell("*", 32, 53), cell("AF", 91, 72),  // row 6
    cell(">", 40, 70), cell(":", 33, 56), cell("AS", 92, 75),  // row 7
    cell(">=", 41, 70), cell("<=", 44, 70), cell("<>", 45, 70),  // row 8
    cell("!=", 42, 73), cell("AND", 87, 59), cell("DUF", 55, 94),  // row 9
    cell("<", 43, 79), cell("OR", 88, 65), cell("BAS", 94, 81),  // row 10
    cell("KEW", 50, 85), cell("XOR", 89, 71), cell("STP", 95, 84),  // row 11
    cell("KZW", 51, 88), cell("RL", 59, 74), cell("SLV", 63, 86),  // row 12
    cell("TA", 56, 95), cell("RR", 60, 77), cell("SRV", 64, 89),  // row 13
    kEndOfList,
};

// These records are working state as well as catalogue: the selected row and column, the window
// handle and the colours stay in them from one popupMenu call to the next.
constinit MenuRecord menu0 = record(1, 25, "Block selection", menu0Items);
constinit MenuRecord menu1 = record(1, 27, "COMMANDS", menu1Items);
// 48 cells in 3 columns make 16 rows, which one 16-bit mask covers. The window is 3 * (4 + 2) + 1
// = 19 columns wide.
constinit MenuRecord menu2 = record(3, 4, "Operations", menu2Items);
constinit MenuRecord menu3 = record(1, 26, "Options", menu3Items);
constinit MenuRecord menu4 = record(1, 25, "Standard fields", menu4Items);
constinit MenuRecord menu5 = record(1, 10, "Print", menu5Items);
// 36 cells in 9 columns make 4 rows, and the window is 9 * (3 + 2) + 1 = 46 columns wide. "SSNR"
// is one character longer than the column width and fills the blank before the next mark. The
// empty title leaves the frame's top line as it is.
constinit MenuRecord menu6 = record(9, 3, "", menu6Items);
constinit MenuRecord menu7 = record(1, 26, "Commands", menu7Items);
constinit MenuRecord menu8 = record(1, 29, "Options", menu8Items);
constinit MenuRecord menu9 = record(1, 28, "Display", menu9Items);
constinit MenuRecord menu10 = record(1, 24, "Options", menu10Items);
constinit MenuRecord menu11 = record(1, 46, "Reaction", menu11Items);
constinit MenuRecord menu12 = record(1, 38, "PROGRAM COMPARISON", menu12Items);
constinit MenuRecord menu13 = record(1, 28, "BLOCK COMPARISON", menu13Items);
constinit MenuRecord menu14 = record(1, 32, "Transfer to ZLK", menu14Items);
constinit MenuRecord menu15 = record(1, 24, "Load from ZLK", menu15Items);
constinit MenuRecord menu16 = record(1, 32, " Compare  2 projects ", menu16Items);
constinit MenuRecord menu17 = record(1, 49, " Comparison: linked program <=> block ", menu17Items);
constinit MenuRecord menu18 = record(1, 26, "Trigger point", menu18Items);
constinit MenuRecord menu19 = record(1, 26, "Block selection", menu19Items);
constinit MenuRecord menu20 = record(1, 20, "", menu20Items);
constinit MenuRecord menu22 = record(1, 25, "Configuration", menu22Items);
constinit MenuRecord menu23 = record(1, 26, " Options ", menu23Items);
constinit MenuRecord menu24 = record(1, 26, " Configuration ", menu24Items);
constinit MenuRecord menu25 = record(1, 26, " Display ", menu25Items);
constinit MenuRecord menu26 = record(1, 18, "Printer", menu26Items);
constinit MenuRecord menu27 = record(1, 29, "Select printer", menu27Items);
constinit MenuRecord menu28 = record(1, 28, " Transm. rate", menu28Items);
constinit MenuRecord menu29 = record(1, 25, "Instructions groups", menu29Items);
// 42 cells in 3 columns make 14 rows. The number of cells has to stay a multiple of the column
// count, since rowCount drops an incomplete last row.
constinit MenuRecord menu30 = record(3, 4, "Befehlsauswahl", menu30Items);

}  // namespace

// Indexed by menu number. Entry 21 is the record of menu 2 again, so both numbers share one
// selection, window, set of hidden rows and colours. The closing nullptr ends the walk in
// refreshPopupMenuColors; the indexed lookups stop before it by testing against kPopupMenuCount.
MenuRecord* const popupMenuTable[kPopupMenuCount + 1] = {
    &menu0,  &menu1,  &menu2,  &menu3,  &menu4,  &menu5,  &menu6,  &menu7,
    &menu8,  &menu9,  &menu10, &menu11, &menu12, &menu13, &menu14, &menu15,
    &menu16, &menu17, &menu18, &menu19, &menu20, &menu2,  &menu22, &menu23,
    &menu24, &menu25, &menu26, &menu27, &menu28, &menu29, &menu30, nullptr,
};

// The low four bits of a word are the attribute kind, the next four the number of the availability
// bit that kind 1 tests. 0x41 at index 24 means kind 1 with bit 4. Entry 0 has to stay plain,
// because requestAttribute falls back to it for an index beyond the table.
const uint16_t popupMenuAttrTable[kPopupAttrCount] = {
    // 0-10
    0,    0x2,  0x1,  0,    0,    0,    0,    0,    0,    0,    0,
    // 11-21
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0x11,
    // 22-32
    0x21, 0x31, 0x41, 0,    0x61, 0,    0x2,  0x11, 0x21, 0x31, 0x41,
    // 33-43
    0,    0x61, 0,    0,    0,    0,    0,    0,    0,    0,    0,
};

// ---------------------------------------------------------------------------
// The menu routine
// ---------------------------------------------------------------------------

namespace {

// The kinds are compared with the low four bits of an attribute word. Under the plain kind the
// help words are used as they stand and no rows are switched.
constexpr uint16_t kKindPlain = 0;
// Under this kind the help words are read in the packed form that op() builds.
constexpr uint16_t kKindInstructions = 1;
// This kind differs from the plain one just in the rows it shows; itemState treats both alike.
constexpr uint16_t kKindCommands = 2;

// The menus whose rows the attribute kinds 1 and 2 set.
constexpr uint16_t kInstructionMenu = 2;
// enableRowsOfKind sets the rows of this fixed menu whichever menu the request names, so an
// attribute of kind 2 belongs with requests for menu 1.
constexpr uint16_t kCommandMenu = 1;
// Compared with g_programKind; any other value there takes the branch for the fail-safe program's
// rows.
constexpr uint16_t kStandardProgram = 3;

// Help numbers from this one up, and the blank instruction cell's 8078,
// have no help text.
constexpr uint16_t kLastHelpNumber = 10000;
// Compared after itemState has added 8000 to the low byte, so the value here is the full help
// number and not the packed 78.
constexpr uint16_t kBlankCellHelp = 8078;
// Leaves the low 14 bits of an item state, up to 16383, which is room for every help number in the
// catalogue.
constexpr uint16_t kHelpNumberBits = 0x3FFF;

// Counts by walking to the empty text, so the list must be terminated. Cells with the text " "
// count as items, and so do the items of hidden rows.
int itemCount(const MenuRecord& record) {
    int count = 0;
    while (record.items[count].text[0] != '\0') ++count;
    return count;
}

// The items lie row by row, so the division gives the full rows: 48 items in 3 columns are 16
// rows. A record without columns has no rows, which also keeps the division from a zero divisor.
int rowCount(const MenuRecord& record) {
    return record.columns > 0 ? itemCount(record) / record.columns : 0;
}

// The index runs over the flat list, hidden rows included; an index outside it, the end entry's
// among them, gives nullptr.
const MenuItem* itemAt(const MenuRecord& record, int index) {
    if (index < 0 || index >= itemCount(record)) return nullptr;
    return &record.items[index];
}

// The code of a row's first cell carries the hidden bit for the whole row; in a grid of 3 columns
// row 5 is judged by item 15. The caller must pass a row below rowCount, as nothing is checked
// here.
bool rowShown(const MenuRecord& record, int row) {
    return (record.items[row * record.columns].code & kPopupRowHidden) == 0;
}

// The record that a request shows; nullptr when it names no menu.
MenuRecord* requestedRecord(uint16_t request) {
    // A nonzero high byte names the menu and leaves the low byte to pick the attribute; otherwise
    // the low byte does both. Request 0x011C shows menu 1 with attribute entry 28, request 21
    // shows entry 21 of the menu table with attribute entry 21.
    const uint16_t menu = (request >> 8) != 0 ? request >> 8 : request & 0xFF;
    return menu < kPopupMenuCount ? popupMenuTable[menu] : nullptr;
}

// The attribute word of a request; an index beyond the table reads entry 0.
uint16_t requestAttribute(uint16_t request) {
    // The low byte is used even when the high byte names the menu, so the same menu can be asked
    // for with different attributes.
    const uint16_t index = request & 0xFF;
    return popupMenuAttrTable[index < kPopupAttrCount ? index : 0];
}

// Gives an item's help number, joined with kPopupUnavailable when it cannot be chosen.
// Availability and help text both come from this one word, so drawing, Enter and the help number
// agree with each other.
uint16_t itemState(uint16_t attribute, const MenuItem& item) {
    if ((attribute & 0x0F) == kKindInstructions) {
        // Attribute 0x11 selects bit 1. For "S" with help word 0x1A1F that bit is set in 0x1A, so
        // the state is 8031; attribute 0x21 selects bit 2, which is clear, and the state is 8031
        // with the unavailable flag.
        const unsigned bit = (attribute >> 4) & 0x0F;
        // The number comes from four bits and can reach 15, but the help word has just eight
        // availability bits; from 8 on the item counts as unavailable.
        const bool available = bit < 8 && ((item.helpWord >> 8) & (1u << bit)) != 0;
        const uint16_t help = static_cast<uint16_t>(8000 + (item.helpWord & 0xFF));
        return available ? help : static_cast<uint16_t>(help | kPopupUnavailable);
    }
    // Outside kind 1 the help word already has the form of a state, with the unavailable flag
    // stored in the catalogue entry itself.
    return item.helpWord;
}

bool available(uint16_t state) { return (state & kPopupUnavailable) == 0; }

// The help number that an item state gives the help viewer; 0: no help.
uint16_t shownHelpNumber(uint16_t state) {
    // The flag bits must go before the comparison, otherwise an unavailable item would look like a
    // number beyond the limit and lose its help.
    const uint16_t help = state & kHelpNumberBits;
    // The comparison is strict: 10000 still passes and 10001 gives 0. An item whose help word is 0
    // ends up at 0 as well.
    return help == kBlankCellHelp || help > kLastHelpNumber ? 0 : help;
}

// Sets the rows that an attribute of kind 1 or 2 shows: kind 1 those of the
// instruction menu, kind 2 those of the command menu.
void enableRowsOfKind(uint16_t request, uint16_t attribute) {
    // Has to run before the MenuRun is built, since the constructor counts the visible rows and
    // derives the window height from them.
    switch (attribute & 0x0F) {
        case kKindInstructions: {
            // Rows 6 and 7 belong to the fail-safe program, 8 and 9 to the
            // standard one; row 10 to availability bit 0, row 11 to the others.
            uint16_t rows = g_programKind == kStandardProgram ? 0xF33F : 0xF0FF;
            // Exactly one of rows 10 and 11 is added. Both base masks show 12 rows: 0xF33F gives
            // 0-5, 8, 9 and 12-15, 0xF0FF gives 0-7 and 12-15. The menu therefore has 13 visible
            // rows in each case and its window keeps its height.
            rows |= ((attribute >> 4) & 0x0F) == 0 ? 0x0400 : 0x0800;
            // One mask is enough, because the instruction menu has 16 rows.
            enablePopupItems(kInstructionMenu, rows);
            break;
        }
        case kKindCommands:
            // The first mask shows rows 0 to 15. In the second, 0x2F shows rows 16-19 and 21, and
            // 0x4F rows 16-19 and 22. Request 1 thus offers the LAD display and request 0x011C,
            // whose low byte is 28, the STL display; rows 20 and 23 stay hidden both ways.
            enablePopupItems(kCommandMenu, 0xFFFF, (request & 0xFF) == 1 ? 0x2F : 0x4F);
            break;
        // Other kinds leave the rows as the last enablePopupItems call or the catalogue set them.
        default:
            break;
    }
}

// One run of a menu: its record, the geometry of its window and the
// selection.
class MenuRun {
public:
    // Takes the number of visible rows once, so the row masks must be set beforehand and must not
    // change while the run lasts. The record is held by reference and receives the selection and
    // the window handle.
    MenuRun(MenuRecord& record, uint16_t attribute)
        : record_(record), attribute_(attribute), rows_(rowCount(record)) {
        for (int r = 0; r < rows_; ++r)
            if (rowShown(record_, r)) ++visibleRows_;
        // A column takes its mark, its text width and one more place, which is a blank between
        // columns and the right frame after the last; the final 1 is the left frame. One column of
        // width 25 gives 28, with the mark at 1, the text from 2 to 26 and the frame at 0 and 27.
        width_ = static_cast<int16_t>(record_.columns * (record_.columnWidth + 2) + 1);
    }

    int16_t width() const { return width_; }
    // The two extra rows are the top and bottom of the frame.
    int16_t height() const { return static_cast<int16_t>(visibleRows_ + 2); }
    // False when every row is hidden. The window then has just its frame, record_.row is -1, and
    // run must not look up the selected item.
    bool hasSelection() const { return visibleRows_ > 0; }

    // Takes the remembered selection onto a visible row of the list.
    void placeSelection() {
        // The remembered row may have been hidden by a mask since the last run. The search goes
        // downwards from it first: with row 10 remembered and now hidden, row 11 is taken if it is
        // shown.
        int row = record_.row;
        if (row >= rows_) row = lastVisibleRow();
        if (row < 0) row = 0;
        int found = -1;
        for (int r = row; r < rows_ && found < 0; ++r)
            if (rowShown(record_, r)) found = r;
        // With nothing visible at or below the remembered row, the last visible one is taken. When
        // no row is visible at all this stores -1, which the next call turns back into row 0.
        record_.row = static_cast<int16_t>(found >= 0 ? found : lastVisibleRow());
        // Column moves work modulo the column count and rely on the column being inside the grid
        // from the start.
        if (record_.column < 0 || record_.column >= record_.columns) record_.column = 0;
    }

    // Opens the record's window, or takes the one kept open when it still
    // has the menu's size; false when no window can be made.
    bool openWindow(int16_t column, int16_t row) {
        // A window is still open here after an earlier run with keepOpen. When it is reused it
        // keeps its place, and the column and row passed in are ignored.
        if (record_.window >= 0) {
            WindowInfo info{};
            // The size no longer fits when a mask has changed the number of visible rows. The old
            // window is then closed and a new one made at the requested place.
            if (win_getInfo(record_.window, &info) && info.width == width_ &&
                info.height == height()) {
                win_refresh(record_.window);
                innerRight_ = static_cast<int16_t>(info.width - 1);
                // A full redraw is needed even at the same size: other rows may be visible, other
                // items available, or the colours changed since the window was last drawn.
                drawContents();
                return true;
            }
            win_close(record_.window);
            // The old handle is dropped before setwindow is tried, so a failure leaves the record
            // marked as closed and not holding a handle that is gone.
            record_.window = kPopupClosed;
        }
        // The variable serves both ways: it goes into setwindow as kWinOnTop and comes back as the
        // handle of the new window.
        uint16_t handle = kWinOnTop;
        if (!setwindow(&handle, record_.colour, 2, record_.colour, column, row, width_, height()))
            return false;
        record_.window = static_cast<int16_t>(handle);
        WindowInfo info{};
        win_getInfo(record_.window, &info);
        // Column of the right frame, which drawItem uses as its limit. It has to be set before
        // drawContents, because with the initial 0 drawItem finds no room and writes nothing.
        innerRight_ = static_cast<int16_t>(info.width - 1);
        // The contents are written before win_show is called.
        drawContents();
        win_show(record_.window);
        return true;
    }

    // The record outlives the run, so the handle must be reset with the window; the next
    // openWindow would otherwise ask about a closed one.
    void closeWindow() {
        win_close(record_.window);
        record_.window = kPopupClosed;
    }

    // Loops over drawing the selection, reading a key and acting on it. The result is the code of
    // the chosen item, the command of a main menu hotkey, or -1 when the menu is left. keepOpen
    // matters just for a choice; the leaving keys close the window regardless.
    int16_t run(bool keepOpen) {
        int16_t screenColumn = 0;
        int16_t screenRow = 0;
        // The screen cursor is saved once and put back after each key, before the key is acted on,
        // so every way out of the loop leaves it where the caller had it.
        win_getScreenCursor(&screenColumn, &screenRow);
        // -1 means that no item is drawn as selected yet. openWindow has drawn all visible items
        // unselected, so the first pass has nothing to undo.
        int drawnRow = -1;
        int drawnColumn = -1;
        for (;;) {
            // Copies of the position as it is drawn; the key handling below changes the record,
            // and the next pass compares the two to find the item to draw back.
            const int row = record_.row;
            const int column = record_.column;
            if (hasSelection()) {
                // The old item is drawn back only when the selection has moved, so an ignored key
                // does not make it flicker between the two colours.
                if (drawnRow >= 0 && (drawnRow != row || drawnColumn != column))
                    drawItem(drawnRow, drawnColumn, false);
                drawItem(row, column, true);
                drawnRow = row;
                drawnColumn = column;
                // Set before the key is read, so that help asked for while the menu waits belongs
                // to the selected item. Unavailable items give their help number too.
                g_currentHelpNumber = shownHelpNumber(stateOf(row, column));
                win_setCursor(record_.window, textColumn(column), windowRow(row));
            }
            // An Enter pushed by selectByHotkey arrives here on the following pass, after the
            // newly selected item has been drawn.
            uint16_t key = rkeyin();
            win_setScreenCursor(screenColumn, screenRow);

            // Asked before the menu's own keys, so a main menu hotkey wins over an item hotkey.
            // The key is turned into Esc to share its clean-up, and the command is returned in
            // place of -1.
            const uint16_t command = mainMenuHotkey(static_cast<int16_t>(key));
            if (command != 0) key = kKeyEsc;
            switch (key) {
                case kKeyEsc:
                case kKeyF10:
                case kKeyCtrlC:
                    g_onlineListFlag = 0;
                    closeWindow();
                    return command != 0 ? static_cast<int16_t>(command) : -1;
                case kKeyDown:
                    // The test keeps row -1 of a menu without visible rows out of nextVisibleRow.
                    if (hasSelection()) record_.row = static_cast<int16_t>(nextVisibleRow(row, 1));
                    break;
                case kKeyUp:
                    if (hasSelection()) record_.row = static_cast<int16_t>(nextVisibleRow(row, -1));
                    break;
                case kKeyRight:
                    // Wraps within the row: after column 2 of 3 comes column 0. In a menu of one
                    // column the selection stays put.
                    record_.column = static_cast<int16_t>((column + 1) % record_.columns);
                    break;
                case kKeyLeft:
                    // Adding the column count before the remainder keeps the value from going
                    // negative: from column 0 of 3 it gives (0 + 3 - 1) % 3 = 2.
                    record_.column =
                        static_cast<int16_t>((column + record_.columns - 1) % record_.columns);
                    break;
                case kKeyEnter:
                    // Enter on an unavailable item is ignored and the menu goes on waiting.
                    if (hasSelection() && available(stateOf(row, column))) {
                        // A window kept open leaves its handle in the record; a later popupMenu
                        // call takes it over, or closePopupMenu closes it.
                        if (!keepOpen) closeWindow();
                        // 0 is a possible choice, as for the first transmission rate of menu 28,
                        // so callers have to test for negative results and not for zero. The
                        // hidden bit cannot be in the code, since the selected row is visible.
                        return static_cast<int16_t>(item(row, column).code);
                    }
                    break;
                default:
                    selectByHotkey(key);
                    break;
            }
        }
    }

private:
    // Row and column must lie inside the grid. Row 2, column 1 of a menu with 3 columns is item 7.
    const MenuItem& item(int row, int column) const {
        return record_.items[row * record_.columns + column];
    }
    uint16_t stateOf(int row, int column) const { return itemState(attribute_, item(row, column)); }

    // -1 tells that every row is hidden.
    int lastVisibleRow() const {
        for (int r = rows_ - 1; r >= 0; --r)
            if (rowShown(record_, r)) return r;
        return -1;
    }

    // The next visible row in the direction, wrapping round.
    int nextVisibleRow(int row, int step) const {
        // Adding rows_ keeps the remainder from going negative: upwards from row 0 of 16 gives (0
        // - 1 + 16) % 16 = 15. The loop makes at most rows_ steps, the last of which is back at
        // the start, so a single visible row stays selected.
        int r = row;
        for (int i = 0; i < rows_; ++i) {
            r = (r + step + rows_) % rows_;
            if (rowShown(record_, r)) return r;
        }
        return row;
    }

    // The window row of a visible row: one below the frame, counted over the
    // visible rows.
    int16_t windowRow(int row) const {
        // Hidden rows leave no gap. In the instruction menu with rows 0-5, 8, 9 and 11 to 15
        // shown, nine visible rows come before row 12, which is therefore drawn in window row 10.
        int16_t y = 1;
        for (int r = 0; r < row; ++r)
            if (rowShown(record_, r)) ++y;
        return y;
    }
    // With a column width of 4 the marks stand at 1, 7 and 13; column 0 of the window is the left
    // frame.
    int16_t markColumn(int column) const {
        return static_cast<int16_t>(column * (record_.columnWidth + 2) + 1);
    }
    int16_t textColumn(int column) const { return static_cast<int16_t>(markColumn(column) + 1); }

    void drawContents() {
        const int16_t titleLength = static_cast<int16_t>(std::strlen(record_.title));
        // The title is centred on the frame's top line: "Operations" has 10 characters and starts
        // at (19 - 10) / 2 = 4. A title as wide as the window or wider starts at column 0.
        if (titleLength > 0) {
            const int16_t at =
                titleLength < width_ ? static_cast<int16_t>((width_ - titleLength) / 2) : 0;
            win_writeText(record_.window, at, 0, record_.colour, record_.title);
        }
        // All items are drawn unselected here; run draws the selected one over it.
        for (int r = 0; r < rows_; ++r) {
            if (!rowShown(record_, r)) continue;
            for (int c = 0; c < record_.columns; ++c) drawItem(r, c, false);
        }
    }

    // Mark, text and blanks up to the column width, with the hotkey letter
    // in its own colour.  Nothing is written over the right frame: a text
    // wider than its column ends at the frame.
    void drawItem(int row, int column, bool selected) {
        // The row must be a visible one, because windowRow would give a hidden row the place of
        // the next visible row.
        const MenuItem& it = item(row, column);
        const uint16_t colour = selected ? record_.selectedColour : record_.colour;
        const uint16_t hotkeyColour =
            selected ? record_.selectedHotkeyColour : record_.hotkeyColour;
        const int16_t y = windowRow(row);
        const int16_t x = markColumn(column);
        const int textLength = static_cast<int>(std::strlen(it.text));
        // The 1 is for the mark. Shorter texts are padded to the column width, so that the
        // selected colour covers the whole cell.
        const int cellLength = 1 + std::max(textLength, static_cast<int>(record_.columnWidth));
        // Number of places from the mark up to the right frame, the frame not included; it is 0 as
        // long as no window has been opened.
        const int room = std::max(0, innerRight_ - x);
        const int length = std::min(cellLength, room);
        if (length <= 0) return;
        char line[256];
        // The cell is cut to the buffer as well as to the window. kept is at least 1 here, so the
        // mark fits and the length for the copy below cannot become negative.
        const int kept = std::min(length, static_cast<int>(sizeof line));
        std::memset(line, ' ', static_cast<size_t>(kept));
        line[0] = available(stateOf(row, column)) ? '.' : ' ';
        std::memcpy(line + 1, it.text, static_cast<size_t>(std::min(textLength, kept - 1)));
        win_writeCountedText(record_.window, x, y, colour, line, static_cast<int16_t>(kept));
        if (it.hotkey >= 0 && textLength > 0) {
            // A hotkey position beyond the text is taken back to its last character, in the same
            // way as in selectByHotkey, so the coloured letter is the one that answers.
            const int at = std::min<int>(it.hotkey, textLength - 1);
            // The letter is written a second time over the finished cell, and just if the cut text
            // still contains it. In "Select OB " position 7 is the O, which lands in window column
            // 1 + 1 + 7 = 9.
            if (1 + at < kept)
                win_writeCountedText(record_.window, static_cast<int16_t>(x + 1 + at), y,
                                     hotkeyColour, it.text + at, 1);
        }
    }

    // A letter selects the first item of the visible rows whose hotkey is
    // that letter (case aside) and chooses it through a pushed Enter.
    void selectByHotkey(uint16_t key) {
        // Keys above 0xFF are no characters, and std::toupper is defined only for values of an
        // unsigned char and EOF.
        if (key == 0 || key > 0xFF) return;
        const int wanted = std::toupper(key);
        // The search goes row by row, so of several items with the same letter the first visible
        // one wins. The two "2 Display instruct. in STL" items of menu 1 can share a hotkey as
        // long as one of their rows is hidden.
        for (int r = 0; r < rows_; ++r) {
            if (!rowShown(record_, r)) continue;
            for (int c = 0; c < record_.columns; ++c) {
                const MenuItem& it = item(r, c);
                const int textLength = static_cast<int>(std::strlen(it.text));
                if (it.hotkey < 0 || textLength == 0) continue;
                // The cast keeps characters above 0x7F from reaching std::toupper as negative
                // numbers.
                const unsigned char letter =
                    static_cast<unsigned char>(it.text[std::min<int>(it.hotkey, textLength - 1)]);
                if (std::toupper(letter) != wanted) continue;
                // The selection moves even when the item is unavailable; the pushed Enter is then
                // ignored by run.
                record_.row = static_cast<int16_t>(r);
                record_.column = static_cast<int16_t>(c);
                // Choosing by way of the key queue lets run draw the new selection, set its help
                // number and test its availability on the usual path.
                pushKey(kKeyEnter);
                return;
            }
        }
    }

    // A record of the catalogue, not a copy: the selection and the window handle written through
    // it are still there for the next run.
    MenuRecord& record_;
    // Fixed for the whole run; decides through itemState which items can be chosen.
    uint16_t attribute_;
    // All rows of the list, hidden ones included; row numbers in this class count on this scale,
    // and windowRow converts them.
    int rows_;
    int visibleRows_ = 0;
    int16_t width_ = 0;
    // Window column of the right frame, filled in by openWindow from the window's own width.
    int16_t innerRight_ = 0;
};

// Takes a plain menu number, unlike requestedRecord, which splits a request word. Numbers 2 and 21
// give the same record.
MenuRecord* recordOfMenu(uint16_t menu) {
    return menu < kPopupMenuCount ? popupMenuTable[menu] : nullptr;
}

// The hotkey letter takes the opposite colour of its surroundings: active on a passive item,
// passive on the selected one. An open window keeps its old colours until its items are drawn
// again.
void colourRecord(MenuRecord& record, uint16_t active, uint16_t passive) {
    record.colour = passive;
    record.selectedColour = active;
    record.hotkeyColour = active;
    record.selectedHotkeyColour = passive;
    record.spareColour = passive;
}

}  // namespace

// Shows a menu and waits for the choice. -2 means that the request names no menu or that no window
// could be made, -1 that the menu was left; otherwise the result is an item code or a main menu
// command.
int16_t popupMenu(int16_t keepOpen, int16_t column, int16_t row, uint16_t request) {
    MenuRecord* record = requestedRecord(request);
    if (record == nullptr) return -2;
    // Called after the request has been checked, so a request without a menu changes nothing.
    closeWaitProgress();
    const uint16_t attribute = requestAttribute(request);
    // The order matters from here on: the rows are switched first, then counted by MenuRun, then
    // the selection is moved to a visible one, and only then is the window sized and drawn.
    enableRowsOfKind(request, attribute);

    MenuRun menu(*record, attribute);
    menu.placeSelection();
    if (!menu.openWindow(column, row)) return -2;
    return menu.run(keepOpen != 0);
}

// Bit n of mask0, mask1 and mask2 stands for row n, 16 + n and 32 + n; a set bit shows the row and
// a clear one hides it. The setting stays in the catalogue until the next call for the menu. The
// result is 0 for an unknown menu too.
uint16_t enablePopupItems(uint16_t menu, uint16_t mask0, uint16_t mask1, uint16_t mask2) {
    MenuRecord* record = recordOfMenu(menu);
    if (record == nullptr) return 0;
    const int rows = rowCount(*record);
    for (int r = 0; r < rows; ++r) {
        // Row 18 is tested with bit 18 % 16 = 2 of mask1. Rows from 48 on have no mask bit and are
        // hidden.
        const uint16_t mask = r < 16 ? mask0 : r < 32 ? mask1 : mask2;
        const bool shown = r < 48 && ((mask >> (r % 16)) & 1) != 0;
        // Just the first cell of the row is marked, the one that rowShown reads. The other bits of
        // the code are kept, so hiding and showing a row again gives back its original code.
        uint16_t& code = record->items[r * record->columns].code;
        code = shown ? static_cast<uint16_t>(code & ~kPopupRowHidden)
                     : static_cast<uint16_t>(code | kPopupRowHidden);
    }
    return 0;
}

// Gives access to the catalogue entry itself, so changes made through the pointer last and show
// the next time the menu is drawn. The index counts hidden rows as well.
MenuItem* popupItem(int16_t index, MenuRecord& record) {
    if (index < 0 || index >= itemCount(record)) return nullptr;
    return &record.items[index];
}

// The request supplies just the attribute; the caller has to pass the record that belongs to it.
// An index outside the list reads as an unavailable item without a help number.
uint16_t popupItemState(uint16_t request, int16_t index, const MenuRecord& record) {
    const MenuItem* item = itemAt(record, index);
    return item ? itemState(requestAttribute(request), *item) : kPopupUnavailable;
}

// Meant for a window that popupMenu left open with keepOpen. An unknown menu or one without a
// window is passed over, so a repeated call does nothing.
void closePopupMenu(uint16_t menu) {
    MenuRecord* record = recordOfMenu(menu);
    if (record == nullptr || record->window < 0) return;
    win_close(record->window);
    record->window = kPopupClosed;
}

// Changes the stored colours of one menu and draws nothing; an unknown menu number is ignored.
void setPopupMenuColors(uint16_t menu, uint16_t active, uint16_t passive) {
    if (MenuRecord* record = recordOfMenu(menu)) colourRecord(*record, active, passive);
}

void refreshPopupMenuColors() {
    // Runs to the nullptr at the end of the table. The record shared by menus 2 and 21 is set
    // twice to the same colours. Colours given to a single menu by setPopupMenuColors are
    // overwritten here.
    for (MenuRecord* const* record = popupMenuTable; *record != nullptr; ++record)
        colourRecord(**record, g_colorPulldownActive, g_colorPulldownPassive);
}

// The item index counts over the whole list, hidden rows included. 0 stands for an unknown menu,
// an index outside the list and an item without help alike.
uint16_t popupHelpNumber(uint16_t menu, int16_t item) {
    const MenuRecord* record = recordOfMenu(menu);
    const MenuItem* it = record ? itemAt(*record, item) : nullptr;
    if (it == nullptr) return 0;
    // These are the menus whose help words hold just the low byte of the number. The first item of
    // menu 30 has help word 31 and needs the 8000 added by itemState to become 8031; another menu
    // built this way has to be listed here too.
    const bool instructions = menu == 2 || menu == 21 || menu == 30;
    // The help number does not depend on the availability bit: any
    // instruction attribute gives the same one.
    const uint16_t attribute = instructions ? kKindInstructions : kKindPlain;
    // The blank cell in row 10 of menu 2, item 10 * 3 + 2 = 32, comes out as 8078 and is turned
    // into 0.
    return shownHelpNumber(itemState(attribute, *it));
}

// Calls visit for each item of the catalogue in order of menu and index, with hidden and
// unavailable items and those with help number 0 included. The items of the shared record come up
// twice, as menu 2 and as menu 21. An empty function object would throw std::bad_function_call.
void forEachPopupHelpNumber(
    const std::function<void(uint16_t menu, int16_t item, uint16_t helpNumber)>& visit) {
    // The count stops before the table's nullptr, which the dereference below relies on.
    for (uint16_t menu = 0; menu < kPopupMenuCount; ++menu) {
        const int count = itemCount(*popupMenuTable[menu]);
        for (int16_t item = 0; item < count; ++item)
            visit(menu, item, popupHelpNumber(menu, item));
    }
}
