// Popup menus: the menu routine, the enable masks that hide rows, and the
// catalogue of the program's 31 popup menus (0 to 30).
//
// A menu is chosen by a request word: its low byte indexes the attribute
// table, its high byte, when not 0, names the menu whose record is shown
// (else the low byte does).  The records are static and keep the selection
// and the open window from one call to the next.
#pragma once

#include <cstdint>
#include <functional>

// One item of a popup menu.  The items stand row by row: the items of row r
// are r x columns to r x columns + columns - 1.  An empty text ends the list.
struct MenuItem {
    const char* text;
    int16_t hotkey;     // position of the hotkey letter in the text, -1 none
    uint16_t code;      // returned when chosen; 0x4000 on a row's first item hides the row
    uint16_t helpWord;  // help number and availability, read by the attribute kind
};

// The record of one popup menu.
struct MenuRecord {
    int16_t column;  // the selection, remembered between calls
    int16_t row;
    int16_t window;  // the window while the menu is open, kPopupClosed when closed
    uint16_t colour;
    uint16_t selectedColour;
    uint16_t hotkeyColour;
    uint16_t selectedHotkeyColour;
    uint16_t spareColour;  // kept with the others; popup menus do not draw with it
    int16_t columns;       // items per row
    int16_t columnWidth;   // characters of text per column
    const char* title;     // may be empty
    MenuItem* items;
};

inline constexpr int kPopupMenuCount = 31;
inline constexpr int16_t kPopupClosed = -2;
// A row's first item code with this bit hides the row.
inline constexpr uint16_t kPopupRowHidden = 0x4000;
// In an item state: the item is not available.
inline constexpr uint16_t kPopupUnavailable = 0x8000;
// The code and help word of a separator line.
inline constexpr uint16_t kPopupSeparator = 0xFFFF;
inline constexpr int kPopupAttrCount = 44;

// The records by menu number (2 and 21 share one), ended by nullptr.
extern MenuRecord* const popupMenuTable[kPopupMenuCount + 1];
// Attribute words by the low byte of a request: bits 0-3 the kind (0 plain,
// 1 instruction menu, 2 command menu), bits 4-7 the availability bit number
// of kind 1.
extern const uint16_t popupMenuAttrTable[kPopupAttrCount];

// Runs the menu of the request with its frame's top left corner at (column,
// row) of the screen (a row with 0x8000 counts from the bottom).  Result:
// the chosen item's code; -1 for Esc, F10 or Ctrl+C; the main-menu command
// of an Alt hotkey; -2 when the window cannot be made or the request names
// no menu.  With keepOpen the window stays open after a choice until
// closePopupMenu, and the next call draws into it.
int16_t popupMenu(int16_t keepOpen, int16_t column, int16_t row, uint16_t request);
// Shows row r of the menu when bit r of mask0 (rows 0-15), of mask1 (rows
// 16-31) or of mask2 (rows 32-47) is set, and hides it otherwise.  0.
uint16_t enablePopupItems(uint16_t menu, uint16_t mask0, uint16_t mask1 = 0, uint16_t mask2 = 0);
// The item of the record, nullptr beyond its list.
MenuItem* popupItem(int16_t index, MenuRecord& record);
// The help number of the item under the request's attribute, with
// kPopupUnavailable set when the item cannot be chosen; kPopupUnavailable
// alone for an index beyond the list.
uint16_t popupItemState(uint16_t request, int16_t index, const MenuRecord& record);
// Closes a menu window that was kept open.
void closePopupMenu(uint16_t menu);

// Colours a popup menu: selected and hotkey colours from `active`, the
// others from `passive`.
void setPopupMenuColors(uint16_t menu, uint16_t active, uint16_t passive);
// Colours every popup menu from the roles "Pulldown menu active" and
// "Pulldown menu passive".
void refreshPopupMenuColors();

// The help number that the help viewer gets for an item while it is
// selected (0: no help), by the menu's own attribute kind: the instruction
// menus 2, 21 and 30 as kind 1, all others as kind 0.
uint16_t popupHelpNumber(uint16_t menu, int16_t item);
// Calls visit(menu, item, help number) for every item of every menu 0-30;
// the help number as popupHelpNumber gives it.
void forEachPopupHelpNumber(
    const std::function<void(uint16_t menu, int16_t item, uint16_t helpNumber)>& visit);
