// Popup menus: the menu routine, the enable masks that hide rows, and the
// catalogue of the program's popup menus.
#pragma once

#include <cstdint>

int16_t popupMenu(int16_t keepOpen, int16_t column, int16_t row, uint16_t request);
uint16_t enablePopupItems(uint16_t menu, uint16_t mask0, uint16_t mask1 = 0, uint16_t mask2 = 0);
// Colours a popup menu: selected and hotkey colours from `active`, the
// others from `passive`.
void setPopupMenuColors(uint16_t menu, uint16_t active, uint16_t passive);
