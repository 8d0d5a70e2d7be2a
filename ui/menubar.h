// The main menu bar on the top line with its pull-down menus: the menu
// engine, the records of the bar and of every pull-down with their items,
// the enable masks that hide items, and the menu colours.
#pragma once

#include <cstdint>

// One item of the bar or of a pull-down.
struct PulldownItem {
    const char* text;      // an empty text ends the list
    uint16_t code;         // the command code; 0 at items that open a pull-down
    int16_t hotkey;        // position of the hotkey letter in the text
    uint16_t optionState;  // 0 plain item, 1 option off (" - "), 2 option on (" + ")
    uint16_t partner;      // the next option of its group; a group forms a ring
    uint16_t flags;        // 0 in every item
    uint16_t helpNumber;
    int16_t opens;         // the record number of the pull-down it opens, or kNoPulldown
};

// The bar or one pull-down; kept for the whole run.
struct PulldownRecord {
    int16_t current;  // the selection, remembered between calls; kNoItem: none
    int16_t window;   // the window while shown; kMenuWindowClosed when closed
    uint16_t subOpen; // 1 while the current item's pull-down is open
    uint16_t colour;
    uint16_t selectedColour;
    uint16_t hotkeyColour;
    uint16_t selectedHotkeyColour;
    uint16_t fifthColour;
    PulldownItem* items;
    PulldownRecord* parent;  // the record whose item opened this one
    int16_t mode;            // the mode its window was made in (bar, pull-down)
    uint16_t cursor;         // the selected item's hotkey letter: column low, row high byte
    uint16_t infoPage;       // the settings information page shown with it (0 none)
};

inline constexpr int kMainMenuRecords = 15;  // record 0 is the bar itself
inline constexpr int kMaxPulldownItems = 48; // three enable masks of 16 bits
inline constexpr int16_t kNoPulldown = -1;
inline constexpr int16_t kNoItem = 2000;
inline constexpr int16_t kMenuWindowClosed = -2;
// Set in an item's code: the item is not shown.
inline constexpr uint16_t kItemHidden = 0x4000;

// The modes of runMenuBar.
inline constexpr int16_t kMenuModeBar = 1;
inline constexpr int16_t kMenuModePulldown = 8;

// Requests of mainMenu and runMenuBar.
enum MainMenuRequest : uint16_t {
    kMenuRun = 1,
    kMenuCloseAll = 4,
    kMenuCloseInnermost = 6,
    kMenuHide = 13,
    kMenuShow = 14,
    kMenuSwitchOption = 0x4000,  // + the code of the option item to switch on
};

// The records by number, ended by a null entry.
extern PulldownRecord* const mainMenuTable[kMainMenuRecords + 1];

// 1: runs the bar on the top line and returns the chosen command code, -1
// for Esc, the command of an Alt hotkey, -2 when a window cannot be made.
// 4 closes every open pull-down, 6 the innermost open window (the bar when
// none is open), 13 hides and 14 shows the bar with its open pull-downs;
// these return the code of the current item of the innermost record
// reached (kNoItem when it has none).  kMenuSwitchOption + code switches on
// the shown option item with that code and off the others of its group.
int16_t mainMenu(uint16_t request);
// The engine behind mainMenu: a bar (kMenuModeBar) runs in its parent
// window, a pull-down (kMenuModePulldown) at the offsets from it.
int16_t runMenuBar(int16_t mode, uint16_t code, int16_t parentWindow, PulldownRecord* record,
                   int16_t columnOffset, int16_t rowOffset);
// Item i of the record is shown when bit i of the masks (mask0 items 0-15,
// mask1 items 16-31, mask2 items 32-47) is set, and hidden otherwise.
uint16_t enablePulldownItems(uint16_t record, uint16_t mask0, uint16_t mask1 = 0,
                             uint16_t mask2 = 0);
// Colours the bar and every pull-down from the colour roles: the bar's
// selected and hotkey colours from "Main menu active", its others from
// "Main menu passive"; the pull-downs the same from the pull-down roles.
void setMainMenuColors();
// Marks every record closed, with no pull-down open and none left with
// Esc.  The window library does this when it starts: its windows are gone
// then, the menus' with them.  Selections, options and hidden items stay.
void closeMainMenuRecords();
// The main-menu command of a hotkey result: Alt+P, I, D, O, E and their
// commands 1280 + the letter; 0 for anything else (codes below 32 too).
uint16_t mainMenuHotkey(int16_t code);

// Calls visit(record, item, help number) for every item of every record.
template <class Visit>
void forEachPulldownHelpNumber(Visit&& visit) {
    for (int r = 0; r < kMainMenuRecords && mainMenuTable[r] != nullptr; ++r) {
        const PulldownItem* items = mainMenuTable[r]->items;
        for (int i = 0; i < kMaxPulldownItems && items[i].text != nullptr && items[i].text[0] != '\0';
             ++i)
            visit(static_cast<uint16_t>(r), static_cast<uint16_t>(i), items[i].helpNumber);
    }
}
