// The main menu bar and its pull-down menus.
//
// The bar and every pull-down are records with static item tables; their
// selections, option states and hidden flags last for the whole run.  One
// engine runs both: the bar on the top line, its items spread over the
// width of the screen, and the pull-downs in double-framed windows below
// the item that opened them.  A chosen item's pull-downs stay open when the
// engine returns, so that the next run opens the same path again at once.
#include <cstring>
#include <string>

#include "ui/ui.h"

namespace {

// The colours of the menus until the program's colours are set: the
// delivery values of the four menu roles.
constexpr uint16_t kDeliveryMainMenuActive = 0x4F;
constexpr uint16_t kDeliveryMainMenuPassive = 0x70;
constexpr uint16_t kDeliveryPulldownActive = 0x1F;
constexpr uint16_t kDeliveryPulldownPassive = 0x70;

// One row of the hotkey translation that mainMenuHotkey reads. A key code maps either to another
// number or to itself: 793 gives 1360, and 1360 gives 1360 again, so a number that has already
// been translated survives a second pass unchanged.
struct HotkeyCommand {
    uint16_t key;
    uint16_t command;  // 0: the key itself
};

// The Alt hotkeys of the main menu bar and the commands that open their
// pull-downs (1280 + the letter's character code), ended by key 0.
constexpr HotkeyCommand hotkeyCommandTable[] = {
    {1360, 0},    {1353, 0},    {1348, 0},    {1359, 0},    {1349, 0},
    {793, 1360},  {791, 1353},  {800, 1348},  {792, 1359},  {786, 1349},
    {0, 0},
};

// The lists carry no length; atEnd stops at the empty text and looks at no other field. A list
// without this last entry would be read past its end, up to kMaxPulldownItems.
constexpr PulldownItem kEndOfItems{"", 0, 0, 0, 0, 0, 0, kNoPulldown};

// ---------------------------------------------------------------------------
// The catalogue of the main menu.  Item fields: text, code, hotkey position,
// option state, partner, flags, help number, the pull-down it opens.  Every
// hotkey position names the first occurrence of the item's letter at the
// start of a word, or its first occurrence where no word starts with it.
// ---------------------------------------------------------------------------

PulldownItem pulldown0Items[] = {
    {"FS-Project", 0, 3, 0, 0, 0, 1160, 1},
    {"ST-Project", 0, 3, 0, 0, 0, 1160, 1},
    {"Off-line", 0, 5, 0, 0, 0, 1161, 3},
    {"Documentation", 0, 0, 0, 0, 0, 1162, 8},
    {"On-line", 71, 0, 0, 0, 0, 1163, kNoPulldown},
    {"Exit", 99, 0, 0, 0, 0, 1165, kNoPulldown},
    kEndOfItems,
};

// The position of an item is its bit number in the masks of enablePulldownItems, so inserting or
// moving a line shifts the meaning of those masks. With 18 items this list goes beyond the first
// mask: "DOS shell" at index 15 is its last bit, and "Default settings" is bit 0 of the second.
// The ST and FS programming items return the same code 45, so a caller can't tell from the result
// which was chosen.
PulldownItem pulldown1Items[] = {
    {"Project directory", 21, 8, 0, 0, 0, 1010, kNoPulldown},
    {"Link project", 100, 0, 0, 0, 0, 6811, kNoPulldown},
    {"View link report", 41, 8, 0, 0, 0, 6820, kNoPulldown},
    {"Change project", 22, 1, 0, 0, 0, 1011, kNoPulldown},
    {"Import blocks", 0, 0, 0, 0, 0, 6818, 10},
    {"Delete blocks", 0, 9, 0, 0, 0, 1019, 14},
    {"Configuration", 24, 0, 0, 0, 0, 6840, kNoPulldown},
    {"Compare 2 projects", 42, 8, 0, 0, 0, 6812, kNoPulldown},
    {"Block comparison: VG <=> project", 43, 0, 0, 0, 0, 6813, kNoPulldown},
    {"Comparison: linked program <=> block", 44, 4, 0, 0, 0, 6814, kNoPulldown},
    {"FREI", 18, 0, 0, 0, 0, 0, kNoPulldown},
    {"FREI", 19, 0, 0, 0, 0, 0, kNoPulldown},
    {"FREI", 20, 0, 0, 0, 0, 0, kNoPulldown},
    {"ST programming", 45, 9, 0, 0, 0, 6815, kNoPulldown},
    {"FS programming", 45, 9, 0, 0, 0, 6815, kNoPulldown},
    {"DOS shell", 23, 4, 0, 0, 0, 1012, kNoPulldown},
    {"Default settings", 0, 2, 0, 0, 0, 6819, 9},
    {"Default directory settings", 0, 10, 0, 0, 0, 1103, 12},
    kEndOfItems,
};

// The order on the screen is not the order of the codes: 137 stands between 131 and 132. Code that
// wants a particular item has to go by its code and not count from the first one.
PulldownItem pulldown2Items[] = {
    {"Main menu active", 120, 10, 0, 0, 0, 1013, kNoPulldown},
    {"Main menu passive", 121, 2, 0, 0, 0, 1013, kNoPulldown},
    {"Pulldown menu active", 122, 4, 0, 0, 0, 1013, kNoPulldown},
    {"Pulldown menu passive", 123, 6, 0, 0, 0, 1013, kNoPulldown},
    {"Editors active", 124, 5, 0, 0, 0, 1013, kNoPulldown},
    {"Editors passive", 125, 8, 0, 0, 0, 1013, kNoPulldown},
    {"Status lines active", 126, 0, 0, 0, 0, 1013, kNoPulldown},
    {"Status lines passive", 127, 1, 0, 0, 0, 1013, kNoPulldown},
    {"Foot lines active", 128, 0, 0, 0, 0, 1013, kNoPulldown},
    {"Foot lines passive", 129, 5, 0, 0, 0, 1013, kNoPulldown},
    {"Help messages", 130, 0, 0, 0, 0, 1013, kNoPulldown},
    {"Error messages", 131, 11, 0, 0, 0, 1013, kNoPulldown},
    {"Messages for operator guidance", 137, 0, 0, 0, 0, 1013, kNoPulldown},
    {"On-line active", 132, 0, 0, 0, 0, 1013, kNoPulldown},
    {"On-line passive", 133, 1, 0, 0, 0, 1013, kNoPulldown},
    {"Dyn. program display, closed circuit", 134, 1, 0, 0, 0, 1013, kNoPulldown},
    {"Dyn. program display, open circuit", 135, 31, 0, 0, 0, 1013, kNoPulldown},
    {"Dyn. prog. displ. instruction exempt", 136, 31, 0, 0, 0, 1013, kNoPulldown},
    {"Restore colors from delivery version", 138, 8, 0, 0, 0, 1013, kNoPulldown},
    kEndOfItems,
};

// "Load block" has code 0 because Enter on it opens record 11 instead of returning a code; the
// other items return theirs.
PulldownItem pulldown3Items[] = {
    {"Header editor", 31, 0, 0, 0, 0, 1020, kNoPulldown},
    {"Block editor", 32, 0, 0, 0, 0, 1017, kNoPulldown},
    {"Allocation table editor", 36, 0, 0, 0, 0, 1025, kNoPulldown},
    {"Rewiring editor", 37, 2, 0, 0, 0, 6200, kNoPulldown},
    {"Load block", 0, 0, 0, 0, 0, 1016, 11},
    {"Save block", 11, 0, 0, 0, 0, 1000, kNoPulldown},
    {"Save allocation table", 12, 2, 0, 0, 0, 1001, kNoPulldown},
    kEndOfItems,
};

// The codes of the DB items, 224 and 226, lie outside the run 151 to 163 of the others, so a range
// test on that run does not cover the whole list.
PulldownItem pulldown4Items[] = {
    {"Select OB ", 151, 7, 0, 0, 0, 1045, kNoPulldown},
    {"Select PB ", 152, 7, 0, 0, 0, 1045, kNoPulldown},
    {"Select FB ", 153, 7, 0, 0, 0, 1045, kNoPulldown},
    {"Select SB ", 154, 0, 0, 0, 0, 1045, kNoPulldown},
    {"Select DB ", 224, 7, 0, 0, 0, 1045, kNoPulldown},
    {"Print block in VG", 163, 1, 0, 0, 0, 1052, kNoPulldown},
    {"Print all OBs", 155, 6, 0, 0, 0, 1044, kNoPulldown},
    {"Print all PBs", 156, 7, 0, 0, 0, 1044, kNoPulldown},
    {"Print all FBs", 157, 2, 0, 0, 0, 1044, kNoPulldown},
    {"Print all SBs", 158, 4, 0, 0, 0, 1044, kNoPulldown},
    {"Print all DBs", 226, 3, 0, 0, 0, 1044, kNoPulldown},
    {"Print OB with internal blocks", 159, 9, 0, 0, 0, 1048, kNoPulldown},
    {"Print PB with internal blocks", 160, 27, 0, 0, 0, 1048, kNoPulldown},
    {"Print FB with internal blocks", 161, 23, 0, 0, 0, 1048, kNoPulldown},
    {"Print SB with internal blocks", 162, 12, 0, 0, 0, 1048, kNoPulldown},
    kEndOfItems,
};

// Trailing blanks count as text. The longest items here have 24 characters with their last blank,
// which makes the window 26 columns wide with its frame, and five shown items make it 7 rows high.
PulldownItem pulldown5Items[] = {
    {"Print whole table", 170, 6, 0, 0, 0, 1060, kNoPulldown},
    {"Print E, EB and EW only ", 171, 6, 0, 0, 0, 1061, kNoPulldown},
    {"Print A, AB and AW only ", 172, 6, 0, 0, 0, 1062, kNoPulldown},
    {"Print M, MB and MW only ", 173, 6, 0, 0, 0, 1063, kNoPulldown},
    {"Print T and Z only", 174, 6, 0, 0, 0, 1065, kNoPulldown},
    kEndOfItems,
};

// The leading digits are ordinary hotkey characters at position 0, found by findHotkey in the same
// way as letters.
PulldownItem pulldown6Items[] = {
    {"0, Select operands", 230, 0, 0, 0, 0, 1072, kNoPulldown},
    {"1, Select blocks", 231, 0, 0, 0, 0, 1073, kNoPulldown},
    {"2, Select constants", 236, 0, 0, 0, 0, 1066, kNoPulldown},
    {"3, All operands ", 233, 0, 0, 0, 0, 1075, kNoPulldown},
    {"4, All blocks ", 234, 0, 0, 0, 0, 1076, kNoPulldown},
    {"5, All constants", 237, 0, 0, 0, 0, 1067, kNoPulldown},
    {"Indirect address Pointers (MW)", 235, 17, 0, 0, 0, 1077, kNoPulldown},
    {"Select Operand / block type", 232, 7, 0, 0, 0, 1074, kNoPulldown},
    {"Select Instructions", 238, 7, 0, 0, 0, 1068, kNoPulldown},
    kEndOfItems,
};

// Each code is 40 above the code of the item at the same place in pulldown6Items, such as 230 and
// 270. The hotkey positions of the last three items differ between the two lists.
PulldownItem pulldown7Items[] = {
    {"0, Select operands", 270, 0, 0, 0, 0, 1072, kNoPulldown},
    {"1, Select blocks ", 271, 0, 0, 0, 0, 1073, kNoPulldown},
    {"2, Select constants", 276, 0, 0, 0, 0, 1066, kNoPulldown},
    {"3, All operands ", 273, 0, 0, 0, 0, 1075, kNoPulldown},
    {"4, All blocks ", 274, 0, 0, 0, 0, 1076, kNoPulldown},
    {"5, All constants", 277, 0, 0, 0, 0, 1067, kNoPulldown},
    {"Indirect address pointers (MW)", 275, 0, 0, 0, 0, 1077, kNoPulldown},
    {"Select operand / block type", 272, 0, 0, 0, 0, 1074, kNoPulldown},
    {"Select instructions", 278, 1, 0, 0, 0, 1068, kNoPulldown},
    kEndOfItems,
};

// Five items open further lists: records 4, 13, 5, 6 and 7. These numbers are indexes into
// pulldownRecords, so the order there and the last field here must be changed together.
PulldownItem pulldown8Items[] = {
    {"Print block in STL", 0, 6, 0, 0, 0, 1080, 4},
    {"Print block in LAD", 0, 8, 0, 0, 0, 1082, 13},
    {"Print allocation table", 0, 6, 0, 0, 0, 1086, 5},
    {"Print configuration", 57, 11, 0, 0, 0, 1095, kNoPulldown},
    {"FREI", 60, 0, 0, 0, 0, 0, kNoPulldown},
    {"Print program structure", 58, 0, 0, 0, 0, 1087, kNoPulldown},
    {"Display program structure", 59, 14, 0, 0, 0, 1087, kNoPulldown},
    {"Print comparison of 2 projects", 29, 1, 0, 0, 0, 1096, kNoPulldown},
    {"Print cross-reference table", 0, 6, 0, 0, 0, 1070, 6},
    {"Display cross-reference table", 0, 2, 0, 0, 0, 1070, 7},
    {"Page header editor", 65, 5, 0, 0, 0, 1090, kNoPulldown},
    {"Page footer editor", 61, 5, 0, 0, 0, 1090, kNoPulldown},
    {"Load printer file", 62, 0, 0, 0, 0, 1091, kNoPulldown},
    {"Edit printer file", 63, 1, 0, 0, 0, 1092, kNoPulldown},
    {"Select printer", 64, 1, 0, 0, 0, 1097, kNoPulldown},
    {"Build KeYralink configuration", 69, 8, 0, 0, 0, 1098, kNoPulldown},
    kEndOfItems,
};

// The partner field is an index into this same list. The options form pairs, such as 2 and 3, and
// one ring of four: 12 leads to 13, 14, 15 and back to 12. Inserting an item above them means
// renumbering each partner behind it, or switching one option on would switch off options of
// another group.
PulldownItem pulldown9Items[] = {
    {"FREI", 300, 0, 0, 0, 0, 0, kNoPulldown},
    {"FREI", 301, 0, 0, 0, 0, 0, kNoPulldown},
    {"Display              : with long text", 302, 28, 2, 3, 0, 1028, kNoPulldown},
    {"                       w/o long text", 303, 30, 1, 2, 0, 1028, kNoPulldown},
    {"Hardcopy             : with comments", 304, 30, 2, 5, 0, 1084, kNoPulldown},
    {"                       w/o comments", 305, 32, 1, 4, 0, 1084, kNoPulldown},
    {"                       with header", 306, 28, 2, 7, 0, 1085, kNoPulldown},
    {"                       w/o header", 307, 30, 1, 6, 0, 1085, kNoPulldown},
    {"                       with footer", 308, 28, 2, 9, 0, 1093, kNoPulldown},
    {"                       w/o footer", 309, 25, 1, 8, 0, 1093, kNoPulldown},
    {"Presentation language: STL", 72, 23, 1, 11, 0, 7066, kNoPulldown},
    {"                       LAD", 74, 24, 2, 10, 0, 7067, kNoPulldown},
    {"ONLINE               : COM1", 310, 26, 2, 13, 0, 1143, kNoPulldown},
    {"                       COM2", 311, 26, 1, 14, 0, 1143, kNoPulldown},
    {"                       COM3", 312, 26, 2, 15, 0, 1143, kNoPulldown},
    {"                       COM4", 313, 26, 2, 12, 0, 1143, kNoPulldown},
    {"Colors ", 0, 4, 0, 0, 0, 1013, 2},
    {"Change password", 46, 11, 0, 0, 0, 6816, kNoPulldown},
    {"Set online timeout", 314, 11, 0, 0, 0, 6829, kNoPulldown},
    kEndOfItems,
};

// The capitals inside "iMport" and "impoRt" mark the hotkey letters at positions 1 and 4. The list
// has 18 items, so "Select DB" at index 17 is governed by bit 1 of the second mask of
// enablePulldownItems.
PulldownItem pulldown10Items[] = {
    {"All blocks", 250, 0, 0, 0, 0, 1046, kNoPulldown},
    {"Link allocation table", 266, 0, 0, 0, 0, 1047, kNoPulldown},
    {"iMport header", 268, 1, 0, 0, 0, 1050, kNoPulldown},
    {"impoRt footer", 269, 4, 0, 0, 0, 1050, kNoPulldown},
    {"1, all OB ", 256, 0, 0, 0, 0, 1044, kNoPulldown},
    {"2, all PB ", 257, 0, 0, 0, 0, 1044, kNoPulldown},
    {"3, all FB ", 258, 0, 0, 0, 0, 1044, kNoPulldown},
    {"4, all SB ", 259, 0, 0, 0, 0, 1044, kNoPulldown},
    {"5, all DB ", 260, 0, 0, 0, 0, 1044, kNoPulldown},
    {"OB with internal blocks", 261, 3, 0, 0, 0, 1048, kNoPulldown},
    {"PB with internal blocks", 262, 8, 0, 0, 0, 1048, kNoPulldown},
    {"FB with internal blocks", 263, 5, 0, 0, 0, 1048, kNoPulldown},
    {"SB with internal blocks", 264, 6, 0, 0, 0, 1048, kNoPulldown},
    {"Select OB", 251, 7, 0, 0, 0, 1045, kNoPulldown},
    {"Select PB", 252, 7, 0, 0, 0, 1045, kNoPulldown},
    {"Select FB", 253, 7, 0, 0, 0, 1045, kNoPulldown},
    {"Select SB", 254, 0, 0, 0, 0, 1045, kNoPulldown},
    {"Select DB", 255, 7, 0, 0, 0, 1045, kNoPulldown},
    kEndOfItems,
};

// The SB item uses position 0 and the others position 7, which gives the hotkeys O, P, F, S and D
// with no letter twice.
PulldownItem pulldown11Items[] = {
    {"Select OB ", 13, 7, 0, 0, 0, 1045, kNoPulldown},
    {"Select PB ", 14, 7, 0, 0, 0, 1045, kNoPulldown},
    {"Select FB ", 15, 7, 0, 0, 0, 1045, kNoPulldown},
    {"Select SB ", 16, 0, 0, 0, 0, 1045, kNoPulldown},
    {"Select DB ", 17, 7, 0, 0, 0, 1045, kNoPulldown},
    kEndOfItems,
};

// Eight pairs of options, each item naming the other of its pair as partner. The codes run from
// 320 to 327 and from 330 to 337, so they can't be computed from the index by one addition. The 16
// items fill exactly one mask of enablePulldownItems.
PulldownItem pulldown12Items[] = {
    {"Project dir. : with name", 320, 0, 2, 1, 0, 1104, kNoPulldown},
    {"1            : w/o name", 321, 0, 1, 0, 0, 1105, kNoPulldown},
    {"2            : with date", 322, 0, 2, 3, 0, 1106, kNoPulldown},
    {"3            : w/o date", 323, 0, 1, 2, 0, 1107, kNoPulldown},
    {"4            : with ABS *", 324, 0, 2, 5, 0, 1108, kNoPulldown},
    {"5            : w/o ABS *", 325, 0, 1, 4, 0, 1109, kNoPulldown},
    {"6            : with name sort", 326, 0, 2, 7, 0, 1110, kNoPulldown},
    {"7            : w/o name sort", 327, 0, 1, 6, 0, 1111, kNoPulldown},
    {"ON-LINE dir. : with name", 330, 0, 2, 9, 0, 1104, kNoPulldown},
    {"A            : w/o name", 331, 0, 1, 8, 0, 1105, kNoPulldown},
    {"B            : with date", 332, 0, 2, 11, 0, 1106, kNoPulldown},
    {"C            : w/o date", 333, 0, 1, 10, 0, 1107, kNoPulldown},
    {"D            : with ABS *", 334, 0, 2, 13, 0, 1108, kNoPulldown},
    {"F            : w/o ABS *", 335, 0, 1, 12, 0, 1109, kNoPulldown},
    {"G            : with name sort", 336, 0, 2, 15, 0, 1110, kNoPulldown},
    {"H            : w/o name sort", 337, 0, 1, 14, 0, 1111, kNoPulldown},
    kEndOfItems,
};

// The last two items are partners and both start in state 1, so neither is marked with a plus at
// first. Choosing one puts it on and the other off; choosing it again leaves it on, because Enter
// does not toggle.
PulldownItem pulldown13Items[] = {
    {"Select OB", 191, 7, 0, 0, 0, 1040, kNoPulldown},
    {"Select PB", 192, 7, 0, 0, 0, 1040, kNoPulldown},
    {"Select FB", 193, 7, 0, 0, 0, 1040, kNoPulldown},
    {"Select SB", 194, 0, 0, 0, 0, 1040, kNoPulldown},
    {"Print block in VG", 203, 1, 0, 0, 0, 1052, kNoPulldown},
    {"Print all OBs", 195, 6, 0, 0, 0, 1044, kNoPulldown},
    {"Print all PBs", 196, 7, 0, 0, 0, 1044, kNoPulldown},
    {"Print all FBs", 197, 2, 0, 0, 0, 1044, kNoPulldown},
    {"Print all SBs", 198, 4, 0, 0, 0, 1044, kNoPulldown},
    {"Print OB with internal blocks", 199, 9, 0, 0, 0, 1048, kNoPulldown},
    {"Print PB with internal blocks", 200, 27, 0, 0, 0, 1048, kNoPulldown},
    {"Print FB with internal blocks", 201, 23, 0, 0, 0, 1048, kNoPulldown},
    {"Print SB with internal blocks", 202, 12, 0, 0, 0, 1048, kNoPulldown},
    {"Print tags", 204, 8, 1, 14, 0, 1049, kNoPulldown},
    {"Print operands", 205, 12, 1, 13, 0, 1049, kNoPulldown},
    kEndOfItems,
};

// "5, All DB" has code 280, away from 246 to 249 of the four items before it.
PulldownItem pulldown14Items[] = {
    {"All blocks ...  ", 240, 0, 0, 0, 0, 1046, kNoPulldown},
    {"1, All OB ", 246, 0, 0, 0, 0, 1044, kNoPulldown},
    {"2, All PB ", 247, 0, 0, 0, 0, 1044, kNoPulldown},
    {"3, All FB ", 248, 0, 0, 0, 0, 1044, kNoPulldown},
    {"4, All SB ", 249, 0, 0, 0, 0, 1044, kNoPulldown},
    {"5, All DB ", 280, 0, 0, 0, 0, 1044, kNoPulldown},
    {"Select OB", 241, 7, 0, 0, 0, 1045, kNoPulldown},
    {"Select PB", 242, 7, 0, 0, 0, 1045, kNoPulldown},
    {"Select FB", 243, 7, 0, 0, 0, 1045, kNoPulldown},
    {"Select SB", 244, 0, 0, 0, 0, 1045, kNoPulldown},
    {"Select DB", 245, 7, 0, 0, 0, 1045, kNoPulldown},
    kEndOfItems,
};

// The hotkey letter takes the opposite colour of its item, active on a passive item and passive on
// the selected one, so that it stands out in both states. setMainMenuColors later assigns the
// colours by the same pattern.
constexpr PulldownRecord bar(PulldownItem* items) {
    return PulldownRecord{0, kMenuWindowClosed, 0,
                          kDeliveryMainMenuPassive, kDeliveryMainMenuActive,
                          kDeliveryMainMenuActive, kDeliveryMainMenuPassive,
                          kDeliveryMainMenuPassive, items, nullptr, kMenuModeBar, 0, 0};
}

// infoPage is the page that runMenuBar has the information window show with this pull-down; 0
// means that it has none.
constexpr PulldownRecord pulldown(PulldownItem* items, uint16_t infoPage) {
    return PulldownRecord{0, kMenuWindowClosed, 0,
                          kDeliveryPulldownPassive, kDeliveryPulldownActive,
                          kDeliveryPulldownActive, kDeliveryPulldownPassive,
                          kDeliveryPulldownPassive, items, nullptr, kMenuModePulldown, 0, infoPage};
}

// The index in this array is the number that an item's last field names, so entries must keep
// their places. Records 1, 3 and 8 have information pages. The initial values are constants, so
// the menus are ready before any start-up code runs.
PulldownRecord pulldownRecords[kMainMenuRecords] = {
    bar(pulldown0Items),          pulldown(pulldown1Items, 1),  pulldown(pulldown2Items, 0),
    pulldown(pulldown3Items, 2),  pulldown(pulldown4Items, 0),  pulldown(pulldown5Items, 0),
    pulldown(pulldown6Items, 0),  pulldown(pulldown7Items, 0),  pulldown(pulldown8Items, 3),
    pulldown(pulldown9Items, 0),  pulldown(pulldown10Items, 0), pulldown(pulldown11Items, 0),
    pulldown(pulldown12Items, 0), pulldown(pulldown13Items, 0), pulldown(pulldown14Items, 0),
};

}  // namespace

// Other code reaches the records through this table. Entry 0 is the bar, which mainMenu,
// setMainMenuColors and enablePulldownItems rely on, and the null pointer behind the last record
// ends the table.
PulldownRecord* const mainMenuTable[kMainMenuRecords + 1] = {
    &pulldownRecords[0],  &pulldownRecords[1],  &pulldownRecords[2],  &pulldownRecords[3],
    &pulldownRecords[4],  &pulldownRecords[5],  &pulldownRecords[6],  &pulldownRecords[7],
    &pulldownRecords[8],  &pulldownRecords[9],  &pulldownRecords[10], &pulldownRecords[11],
    &pulldownRecords[12], &pulldownRecords[13], &pulldownRecords[14], nullptr,
};

namespace {

constexpr int kMaxBarItems = 30;
// Two is the least because placeBarItems divides by the number of gaps, which is one less than the
// number of shown items.
constexpr int kMinBarItems = 2;
// Must equal the length of the marks " + " and " - " that drawItem puts before an option, because
// widths and hotkey columns are computed from it.
constexpr int kOptionMarkWidth = 3;

// Set by a pull-down that was left with Esc, cleared by one left with Left
// or Right: the bar then knows whether moving along it opens pull-downs.
bool g_pulldownLeftWithEsc = false;

// Where the items of a record stand in its window, and its sizes.
struct Layout {
    // Includes hidden items, since item indexes run over the whole list; loops go up to this
    // number and skip the hidden ones.
    int count = 0;     // items in the list
    int visible = 0;   // items shown
    int sumWidths = 0; // of the items shown
    // Includes the option mark, so that an option with a long text still fits into the window made
    // from this width.
    int widest = 0;
    // Columns and rows are relative to the record's own window and indexed by item, not by shown
    // position. The entries of hidden items stay 0 and mean nothing.
    int16_t column[kMaxPulldownItems] = {};
    int16_t row[kMaxPulldownItems] = {};
};

bool atEnd(const PulldownItem& item) { return item.text == nullptr || item.text[0] == '\0'; }
// The hidden flag is a bit of the item's code. A code must therefore be compared or returned only
// after this test or with the bit masked out.
bool isShown(const PulldownItem& item) { return (item.code & kItemHidden) == 0; }
// State 0 is an ordinary item, 2 an option that is on and 1 an option that is off.
bool isOption(const PulldownItem& item) { return item.optionState != 0; }

int itemCount(const PulldownRecord& record) {
    // The limit also protects Layout, whose column and row arrays have kMaxPulldownItems entries
    // and are indexed with these item numbers.
    int count = 0;
    while (count < kMaxPulldownItems && !atEnd(record.items[count])) ++count;
    return count;
}

int textLength(const PulldownItem& item) { return static_cast<int>(std::strlen(item.text)); }
int itemWidth(const PulldownItem& item) {
    return textLength(item) + (isOption(item) ? kOptionMarkWidth : 0);
}

// Used for the current item and for partners, since either can hold an index outside the list.
bool hasItem(int count, int index) { return index >= 0 && index < count; }

PulldownRecord* pulldownOf(const PulldownItem& item) {
    // An index outside the records means that the item opens nothing and Enter chooses it. The
    // upper limit also keeps the null end entry of mainMenuTable from being looked up.
    if (item.opens < 0 || item.opens >= kMainMenuRecords) return nullptr;
    return mainMenuTable[item.opens];
}

// The code of the record's current item, kNoItem when it has none.
int16_t currentCode(const PulldownRecord& record) {
    if (!hasItem(itemCount(record), record.current)) return kNoItem;
    // The mask matters when the current item has been hidden since the record last ran: the caller
    // still gets the plain code.
    return static_cast<int16_t>(record.items[record.current].code & ~kItemHidden);
}

// The pull-down of the current item when it is open.
PulldownRecord* openChild(const PulldownRecord& record) {
    if (!record.subOpen || !hasItem(itemCount(record), record.current)) return nullptr;
    // subOpen alone is not enough, because the pull-down may have lost its window in the meantime.
    // With both tests, requests sent down the open path stop at the first record without a window.
    PulldownRecord* child = pulldownOf(record.items[record.current]);
    return child != nullptr && child->window >= 0 ? child : nullptr;
}

void closeWindow(PulldownRecord& record) {
    if (record.window >= 0) win_close(record.window);
    // Marking the record closed makes a second call harmless, which mainMenu uses when it goes
    // over every pull-down after closing the open path.
    record.window = kMenuWindowClosed;
}

uint8_t colourByte(uint16_t colour) { return static_cast<uint8_t>(colour & 0xFF); }

// Counts the items, puts hotkey positions outside their texts on the first
// letter and brings the current item onto a shown one.
void measure(PulldownRecord& record, Layout& layout) {
    // Starts from zero so that one Layout can be measured again without adding to old sums.
    layout = Layout{};
    layout.count = itemCount(record);
    int lastShown = -1;
    for (int i = 0; i < layout.count; ++i) {
        PulldownItem& item = record.items[i];
        // This changes the item itself, for hidden items too, and happens before any drawing.
        // drawItem and findHotkey index the text with the hotkey position unchecked and depend on
        // it. Position 0 is valid because an empty text would have ended the list.
        if (item.hotkey < 0 || item.hotkey >= textLength(item)) item.hotkey = 0;
        if (!isShown(item)) continue;
        const int width = itemWidth(item);
        layout.sumWidths += width;
        if (width > layout.widest) layout.widest = width;
        ++layout.visible;
        lastShown = i;
    }
    // With no item shown there is nothing to select; the current index stays as it is and callers
    // have to test visible before using it.
    if (lastShown < 0) return;
    if (record.current >= layout.count) record.current = static_cast<int16_t>(lastShown);
    if (record.current < 0) record.current = 0;
    // Prefers the next shown item at or after the current one and otherwise takes the last shown.
    // With item 1 hidden between 0 and 2, a current index of 1 becomes 2; if the final item is
    // hidden while current, the selection goes back to the last shown one.
    int i = record.current;
    while (i < layout.count && !isShown(record.items[i])) ++i;
    record.current = static_cast<int16_t>(i < layout.count ? i : lastShown);
}

// Pull-down items stand one below the other inside the frame.
void placePulldownItems(const PulldownRecord& record, Layout& layout) {
    // Row 0 and column 0 belong to the frame. The row advances for shown items only, so hidden
    // ones leave no gap.
    int16_t row = 1;
    for (int i = 0; i < layout.count; ++i) {
        if (!isShown(record.items[i])) continue;
        layout.column[i] = 1;
        layout.row[i] = row++;
    }
}

// Bar items are spread over the width with equal gaps, the first at column 0.
void placeBarItems(const PulldownRecord& record, Layout& layout, int width) {
    // Callers must have made sure of at least two shown items, or this divides by zero. With the
    // six delivered items, 52 characters together, on 80 columns the gap is (80 - 52 - 1) / 5 = 5,
    // which puts them at columns 0, 15, 30, 43, 61 and 73, and the last ends before column 77.
    int gap = (width - layout.sumWidths - 1) / (layout.visible - 1);
    // Items wider than the screen altogether are set side by side instead of overlapping.
    if (gap < 0) gap = 0;
    int column = 0;
    for (int i = 0; i < layout.count; ++i) {
        if (!isShown(record.items[i])) continue;
        layout.column[i] = static_cast<int16_t>(column);
        layout.row[i] = 0;
        column += itemWidth(record.items[i]) + gap;
    }
}

// Draws one item: an option's mark, the text (padded to the widest item in
// a pull-down) and its hotkey letter over it.  The selected item's hotkey
// position becomes the record's cursor position.
void drawItem(PulldownRecord& record, const Layout& layout, int index) {
    const PulldownItem& item = record.items[index];
    // The colours follow record.current, so a caller has to set the new current item before it
    // draws the old and the new one.
    const bool selected = index == record.current;
    const uint8_t attribute = colourByte(selected ? record.selectedColour : record.colour);
    const uint8_t hotkeyAttribute =
        colourByte(selected ? record.selectedHotkeyColour : record.hotkeyColour);
    std::string line;
    if (isOption(item)) line = item.optionState == 2 ? " + " : " - ";
    line += item.text;
    // The padding makes the selection colour reach across the pull-down. The test reads
    // record.mode, which is why runRecord stores the mode before it draws anything.
    if (record.mode == kMenuModePulldown && static_cast<int>(line.size()) < layout.widest)
        line.append(static_cast<size_t>(layout.widest) - line.size(), ' ');
    const int16_t column = layout.column[index];
    const int16_t row = layout.row[index];
    win_writeCountedText(record.window, column, row, attribute, line.c_str(),
                         static_cast<int16_t>(line.size()));
    // The hotkey position counts within the text, so the mark's width is added. For "Display :
    // with long text" in record 9 with nothing hidden, column 1 + 3 + 28 gives 32.
    const int16_t hotkeyColumn = static_cast<int16_t>(
        column + (isOption(item) ? kOptionMarkWidth : 0) + item.hotkey);
    win_writeCountedText(record.window, hotkeyColumn, row, hotkeyAttribute, item.text + item.hotkey,
                         1);
    // The row goes into the high byte and the column into the low byte; runRecord takes them apart
    // again. Row 3 and column 32 are stored as 0x0320.
    if (selected)
        record.cursor = static_cast<uint16_t>((row << 8) | (hotkeyColumn & 0xFF));
}

void drawItems(PulldownRecord& record, const Layout& layout) {
    for (int i = 0; i < layout.count; ++i)
        if (isShown(record.items[i])) drawItem(record, layout, i);
}

// Lays the record out for its window as it stands, and draws its items.
void redrawRecord(PulldownRecord& record) {
    // A closed record needs no drawing: its changed state is shown when runRecord makes the
    // window.
    if (record.window < 0) return;
    Layout layout;
    measure(record, layout);
    if (layout.visible == 0) return;
    if (record.mode == kMenuModeBar) {
        WindowInfo info{};
        // The count is tested here because placeBarItems can't handle a single item. The width is
        // that of the bar's own window, as no parent window is known at this point.
        if (layout.visible < kMinBarItems || !win_getInfo(record.window, &info)) return;
        placeBarItems(record, layout, info.width);
    } else {
        placePulldownItems(record, layout);
    }
    // Draws into the window at its present size; fitting the window to a changed number of items
    // is left to runRecord.
    drawItems(record, layout);
}

// Switches the option item on and the others of its ring off; the walk
// ends where it comes back, at an index outside the shown items, or after
// as many steps as the record has items, whatever the partners say.
void switchOptionOn(PulldownRecord& record, int index) {
    const int count = itemCount(record);
    // Choosing item 14 of the four-item ring in record 9 sets it to 2 and then visits 15, 12 and
    // 13, setting each to 1, until the partner is 14 again.
    record.items[index].optionState = 2;
    int partner = record.items[index].partner;
    for (int steps = 0; steps < count; ++steps) {
        if (partner == index || !hasItem(count, partner)) break;
        PulldownItem& item = record.items[partner];
        // A hidden or ordinary item breaks the walk, so members of the ring behind it keep their
        // states.
        if (!isShown(item) || !isOption(item)) break;
        item.optionState = 1;
        partner = item.partner;
    }
}

// Searches the shown items of the record and, through their pull-downs,
// of every record below it for the option item with the code.
bool switchOptionByCode(PulldownRecord& record, uint16_t code, int depth) {
    // Pull-downs refer to each other by number, so a wrong number could form a circle. The depth
    // limit ends such a search instead of letting it recurse for ever.
    if (depth > kMainMenuRecords) return false;
    const int count = itemCount(record);
    for (int i = 0; i < count; ++i) {
        const PulldownItem& item = record.items[i];
        if (!isShown(item)) continue;
        // An item that opens a pull-down is never matched by its own code; the search goes down
        // before it looks at the next item, and the first match ends it. Code 72, for example, is
        // found from the bar through record 1 and its "Default settings" item in record 9, whether
        // or not any of their windows are open.
        if (PulldownRecord* child = pulldownOf(item)) {
            if (switchOptionByCode(*child, code, depth + 1)) return true;
        } else if (item.code == code && isOption(item)) {
            switchOptionOn(record, i);
            // Shows the new marks if this record's window exists; the records above it have not
            // changed.
            redrawRecord(record);
            return true;
        }
    }
    return false;
}

// Closes from the innermost pull-down outwards and returns the current code of the innermost one,
// which replaces the code taken from this record. The bar itself keeps its window, since only
// pull-downs are closed here.
int16_t closeAll(PulldownRecord& record, int16_t mode) {
    int16_t result = currentCode(record);
    if (PulldownRecord* child = openChild(record))
        result = runMenuBar(kMenuModePulldown, kMenuCloseAll, record.window, child, 0, 0);
    record.subOpen = 0;
    if (mode == kMenuModePulldown) closeWindow(record);
    return result;
}

// Goes down the open path and closes the last window on it, so repeated calls take back one level
// each. With the bar, record 1 and record 9 open, the first call closes record 9, the second
// record 1 and the third the bar.
int16_t closeInnermost(PulldownRecord& record) {
    if (PulldownRecord* child = openChild(record)) {
        const int16_t result =
            runMenuBar(kMenuModePulldown, kMenuCloseInnermost, record.window, child, 0, 0);
        // If the child closed itself, this record is now the innermost; if a deeper one closed,
        // the child is still open and the path to it must be kept.
        if (child->window < 0) record.subOpen = 0;
        return result;
    }
    record.subOpen = 0;
    closeWindow(record);
    return currentCode(record);
}

// Applies the request to each window along the open path. Selections and subOpen stay, so showing
// brings back what hiding took away. The result is the current code of the innermost record.
int16_t hideOrShow(PulldownRecord& record, uint16_t request) {
    if (record.window >= 0) {
        if (request == kMenuHide)
            win_hide(record.window);
        else
            win_show(record.window);
    }
    if (PulldownRecord* child = openChild(record))
        return runMenuBar(kMenuModePulldown, request, record.window, child, 0, 0);
    return currentCode(record);
}

// The next shown item after (step 1) or before (step -1) the current one,
// round the end of the list.
int16_t neighbour(const PulldownRecord& record, const Layout& layout, int step) {
    int i = record.current;
    for (int n = 0; n < layout.count; ++n) {
        // Adding the count keeps the left side of the remainder from going negative: in a list of
        // six, a step of -1 from item 0 gives 5. If no other item is shown, the walk comes round
        // to the current item itself.
        i = (i + step + layout.count) % layout.count;
        if (isShown(record.items[i])) return static_cast<int16_t>(i);
    }
    return record.current;
}

// The first shown item whose hotkey letter is the key's, without regard to
// case; -1 when none.
int findHotkey(const PulldownRecord& record, const Layout& layout, uint16_t key) {
    auto upper = [](uint16_t c) -> uint16_t { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; };
    // Key codes above one byte are no characters; without this test they would still fail to
    // match, since wanted is compared at full width.
    if (key > 0xFF) return -1;
    const uint16_t wanted = upper(key);
    for (int i = 0; i < layout.count; ++i) {
        const PulldownItem& item = record.items[i];
        // The cast keeps a character above 127 from turning into a large value through its sign.
        // Where two shown items share a letter, the first in the list wins, and the other is
        // reached with the arrow keys.
        if (isShown(item) && upper(static_cast<uint8_t>(item.text[item.hotkey])) == wanted)
            return i;
    }
    return -1;
}

void selectItem(PulldownRecord& record, const Layout& layout, int16_t index) {
    const int16_t previous = record.current;
    // Set before either drawing, because drawItem picks the colours by comparing with it. The
    // previous item is then repainted in the passive colours and the new one in the active ones,
    // and the new one also updates the cursor position.
    record.current = index;
    if (hasItem(layout.count, previous) && previous != index &&
        isShown(record.items[previous]))
        drawItem(record, layout, previous);
    drawItem(record, layout, index);
}

// F1 is left out, so pressing it does not stop the bar from opening pull-downs as the selection
// moves.
bool isFunctionKey(uint16_t key) { return key > kKeyF1 && key <= kKeyF10; }

// Closes the main screen's information window when it is open.  A
// pull-down's information page stands beside the open pull-down only: it
// goes when Enter chooses an item, when its pull-down is left with Esc, and
// when the bar moves on to an item that opens no pull-down.
void closeInfoWindow() {
    if (g_mainInfoWindowOpen != 0) g_uiHooks.showInfoWindow(kInfoWindowClose);
}

// Runs the bar or a pull-down: makes or redraws its window, then reads keys
// until an item is chosen or the record is left.
int16_t runRecord(PulldownRecord& record, int16_t mode, int16_t parentWindow,
                  int16_t columnOffset, int16_t rowOffset) {
    win_cursorOn();
    int16_t savedColumn = 0, savedRow = 0;
    // The cursor's place outside the menu is remembered once and put back after every key, so that
    // each way out of the loop leaves it where the caller had it.
    win_getScreenCursor(&savedColumn, &savedRow);

    Layout layout;
    measure(record, layout);
    WindowInfo parent{};
    // The result -2 stands for a window that could not be read or made, while -1 means that
    // nothing was chosen. A parent passes -2 on to its caller but carries on after -1.
    if (!win_getInfo(parentWindow, &parent)) return -2;

    int x, y, width, height;
    uint16_t frameStyle;
    if (mode == kMenuModeBar) {
        // Besides the limits on the number of items, the screen must have room for the widest item
        // and one column for each item. These tests come before placeBarItems, which needs at
        // least two.
        if (layout.visible < kMinBarItems || layout.visible > kMaxBarItems ||
            parent.width < layout.widest + layout.visible)
            return -1;
        placeBarItems(record, layout, parent.width);
        x = parent.x;
        y = parent.y;
        width = parent.width;
        height = 1;
        frameStyle = 0;
    } else {
        if (layout.visible == 0) return -1;
        placePulldownItems(record, layout);
        width = layout.widest + 2;
        height = layout.visible + 2;
        // The offsets come from the parent's Enter branch: under the bar item, or one row below
        // and one column right of the item in a pull-down.
        x = parent.x + columnOffset;
        y = parent.y + rowOffset;
        // Moved left and up onto the screen, but not beyond its first
        // column and row.
        if (x + width > g_screenColumns) x = g_screenColumns - width;
        // On 25 rows, record 9 with its 19 items is 21 rows high. Opened from "Default settings"
        // in record 1 it would start at row 19, so it is moved up to row 4.
        if (y + height > g_screenRows) y = g_screenRows - height;
        if (x < 0) x = 0;
        if (y < 0) y = 0;
        frameStyle = 2;
    }

    WindowInfo own{};
    // A stored handle may belong to a window that is gone. The record is then treated as closed
    // and gets a new window below.
    if (record.window >= 0 && !win_getInfo(record.window, &own)) record.window = kMenuWindowClosed;
    if (record.window < 0) {
        // The variable carries the request for a window on top into setwindow and the new handle
        // out of it.
        uint16_t handle = kWinOnTop;
        if (!setwindow(&handle, record.colour, frameStyle, record.colour, static_cast<int16_t>(x),
                       static_cast<int16_t>(y), static_cast<int16_t>(width),
                       static_cast<int16_t>(height)))
            return -2;
        record.window = static_cast<int16_t>(handle);
        record.mode = mode;
        // The items are drawn before the window is shown, so it appears with its contents.
        drawItems(record, layout);
        win_show(record.window);
    } else {
        // Items hidden or shown since the window was made change its size:
        // it is fitted again, so that no row of a former item stays.
        if (own.x != x || own.y != y || own.width != width || own.height != height)
            win_moveResize(record.window, static_cast<int16_t>(x), static_cast<int16_t>(y),
                           static_cast<int16_t>(width), static_cast<int16_t>(height));
        record.mode = mode;
        // The colours may have been changed by setMainMenuColors while the window stayed open, so
        // they are set again before the items are drawn over them.
        win_setColors(record.window, record.colour, record.colour);
        drawItems(record, layout);
        win_show(record.window);
    }

    // The pull-down that was open at the previous call opens again at once.
    if (record.subOpen) {
        // The key is put in front of the loop below, which then opens the pull-down as if the user
        // had pressed Enter. Each level does the same, so the whole path comes back. If the item
        // that opened it was hidden, measure has moved the selection, and a new item that opens
        // nothing clears the mark.
        if (pulldownOf(record.items[record.current]) != nullptr)
            pushKey(kKeyEnter);
        else
            record.subOpen = 0;
    }

    // Moving along the bar opens each item's pull-down in turn, until a
    // pull-down is left with Esc or a function key is pressed.
    bool openOnMove = true;
    for (;;) {
        PulldownItem& item = record.items[record.current];
        // Set before each wait for a key, so that it belongs to the item selected at that moment.
        // After a pull-down returns, this also puts back the number of the parent's item.
        g_currentHelpNumber = item.helpNumber;
        win_setCursor(record.window, static_cast<int16_t>(record.cursor & 0xFF),
                      static_cast<int16_t>(record.cursor >> 8));
        const uint16_t key = rkeyin();
        win_setScreenCursor(savedColumn, savedRow);

        // Tested before the keys of the menu itself. The windows and subOpen are left alone, so
        // each parent finds its child still open and hands the command up unchanged.
        if (const uint16_t command = mainMenuHotkey(static_cast<int16_t>(key)))
            return static_cast<int16_t>(command);

        if (key == kKeyEsc) {
            if (mode == kMenuModePulldown) {
                record.subOpen = 0;
                closeWindow(record);
                if (record.infoPage != 0) closeInfoWindow();
                // Tells the parent why it got -1: after Esc the bar stops opening pull-downs as
                // the user moves along it.
                g_pulldownLeftWithEsc = true;
            }
            // Esc on the bar ends the run but leaves its window on the screen.
            return -1;
        }

        if (key == kKeyEnter) {
            // Comes before the child runs, because runMenuBar puts up the child's own page if it
            // has one.
            closeInfoWindow();
            if (PulldownRecord* child = pulldownOf(item)) {
                child->parent = &record;
                // On the bar the pull-down hangs at the column of its item; in a pull-down it is
                // shifted by one column, so that the left frame of the parent stays visible.
                const int16_t column =
                    mode == kMenuModeBar ? layout.column[record.current] : 1;
                const int16_t row = static_cast<int16_t>(
                    mode == kMenuModeBar ? 1 : layout.row[record.current] + 1);
                record.subOpen = 1;
                openOnMove = true;
                // Cleared before the child runs, so that afterwards it reflects how this child was
                // left and not an earlier one.
                g_pulldownLeftWithEsc = false;
                const int16_t result =
                    runMenuBar(kMenuModePulldown, kMenuRun, record.window, child, column, row);
                // A child that returned a choice still has its window, and the path is kept for
                // the next run. One left with Esc, Left or Right has closed it.
                record.subOpen = child->window >= 0 ? 1 : 0;
                // Any other result ends this level too, so a choice made deep in the menus travels
                // up through every parent. After -1 this level goes on reading keys.
                if (result != -1) return result;
                if (g_pulldownLeftWithEsc) openOnMove = false;
                continue;
            }
            if (isOption(item)) {
                switchOptionOn(record, record.current);
                // The whole list is drawn again, because the marks of the partners may have
                // changed along with that of the chosen item.
                drawItems(record, layout);
            }
            // The window stays open; the caller closes, hides or runs the menu again as needed.
            return static_cast<int16_t>(item.code);
        }

        if (key == kKeyLeft || key == kKeyRight) {
            if (mode == kMenuModePulldown) {
                // The bar moves on and opens its neighbour's pull-down.
                record.subOpen = 0;
                closeWindow(record);
                // The parent reads the key again after the -1. From a pull-down inside a pull-down
                // it passes through each level in this way until the bar uses it. With "Off-line"
                // open, Right closes record 3, the bar moves to "Documentation" and the Enter
                // pushed there opens record 8.
                pushKey(key);
                g_pulldownLeftWithEsc = false;
                return -1;
            }
            selectItem(record, layout, neighbour(record, layout, key == kKeyLeft ? -1 : 1));
            // An item without a pull-down does not end this manner of moving: openOnMove stays
            // set, and the next item that has one opens again.
            if (openOnMove && pulldownOf(record.items[record.current]) != nullptr)
                pushKey(kKeyEnter);
            else if (pulldownOf(record.items[record.current]) == nullptr)
                closeInfoWindow();
            continue;
        }

        if ((key == kKeyUp || key == kKeyDown) && mode == kMenuModePulldown) {
            // The selection wraps round at both ends of the list and passes over hidden items.
            selectItem(record, layout, neighbour(record, layout, key == kKeyUp ? -1 : 1));
            continue;
        }

        if (isFunctionKey(key)) {
            openOnMove = false;
            continue;
        }

        const int match = findHotkey(record, layout, key);
        if (match >= 0) {
            selectItem(record, layout, static_cast<int16_t>(match));
            // The selected item is then handled by the Enter branch on the next pass, so a hotkey
            // opens or chooses exactly as Enter does.
            pushKey(kKeyEnter);
        }
    }
}

}  // namespace

// Entry point for the bar and, through recursion, for each pull-down. It answers -1 when there is
// no record, no item list or an unknown request, and otherwise hands the record to the function
// for the request.
int16_t runMenuBar(int16_t mode, uint16_t code, int16_t parentWindow, PulldownRecord* record,
                   int16_t columnOffset, int16_t rowOffset) {
    if (record == nullptr || record->items == nullptr) return -1;
    // Tested first because the rest of the word is then an item code and not a request. No window
    // is needed, and the result is 0 whether or not an option with that code was found.
    if (code & kMenuSwitchOption) {
        switchOptionByCode(*record, static_cast<uint16_t>(code & ~kMenuSwitchOption), 0);
        return 0;
    }
    if (code != kMenuRun && code != kMenuCloseAll && code != kMenuCloseInnermost &&
        code != kMenuHide && code != kMenuShow)
        return -1;
    if (record->infoPage != 0) g_uiHooks.showInfoWindow(record->infoPage);
    switch (code) {
        case kMenuCloseAll: return closeAll(*record, mode);
        case kMenuCloseInnermost: return closeInnermost(*record);
        case kMenuHide:
        case kMenuShow: return hideOrShow(*record, code);
        default: return runRecord(*record, mode, parentWindow, columnOffset, rowOffset);
    }
}

// Runs or changes the menus starting from the bar, with window 0 as its parent. For a choice the
// result is the item's code or a hotkey command; -1 means that the bar was left without one.
int16_t mainMenu(uint16_t request) {
    PulldownRecord* const menuBar = mainMenuTable[0];
    const int16_t result = runMenuBar(kMenuModeBar, request, 0, menuBar, 0, 0);
    if (request == kMenuCloseAll) {
        // Every pull-down goes, also one that no open path reaches any more.
        for (int r = 1; r < kMainMenuRecords; ++r) {
            mainMenuTable[r]->subOpen = 0;
            closeWindow(*mainMenuTable[r]);
        }
    }
    return result;
}

// Bit 0 of mask0 stands for the first item, and a cleared bit hides its item: item 17 is bit 1 of
// mask1. The call works on the item codes alone and draws nothing; the next run of the record
// measures it again, moves the selection off a hidden item and fits the window.
uint16_t enablePulldownItems(uint16_t record, uint16_t mask0, uint16_t mask1, uint16_t mask2) {
    if (record >= kMainMenuRecords) return 0;
    PulldownRecord& menu = *mainMenuTable[record];
    const uint16_t masks[3] = {mask0, mask1, mask2};
    const int count = itemCount(menu);
    for (int i = 0; i < count; ++i) {
        if ((masks[i / 16] >> (i % 16)) & 1)
            menu.items[i].code &= static_cast<uint16_t>(~kItemHidden);
        else
            menu.items[i].code |= kItemHidden;
    }
    return 0;
}

// Copies the program's colours into the records, so it has to be called again after they change.
// Open windows are not repainted here; they take the new colours when their record runs next.
void setMainMenuColors() {
    for (int r = 0; r < kMainMenuRecords; ++r) {
        PulldownRecord& menu = *mainMenuTable[r];
        const uint16_t active = r == 0 ? g_colorMainMenuActive : g_colorPulldownActive;
        const uint16_t passive = r == 0 ? g_colorMainMenuPassive : g_colorPulldownPassive;
        menu.colour = passive;
        menu.selectedColour = active;
        menu.hotkeyColour = active;
        menu.selectedHotkeyColour = passive;
        menu.fifthColour = passive;
    }
}

// Forgets the window handles without closing the windows, so it fits a moment when they no longer
// exist; windows still open would stay with no record holding their handles. Selections, option
// states and hidden flags are kept.
void closeMainMenuRecords() {
    for (int r = 0; r < kMainMenuRecords; ++r) {
        mainMenuTable[r]->window = kMenuWindowClosed;
        mainMenuTable[r]->subOpen = 0;
    }
    g_pulldownLeftWithEsc = false;
}

uint16_t mainMenuHotkey(int16_t code) {
    // Codes below 32, negative ones among them, are turned away before the cast to an unsigned
    // number.
    if (code < 32) return 0;
    for (const HotkeyCommand* p = hotkeyCommandTable; p->key != 0; ++p)
        if (p->key == static_cast<uint16_t>(code)) return p->command ? p->command : p->key;
    // The result 0 means that the key is no menu hotkey, and callers then treat it as ordinary
    // input.
    return 0;
}
