// The main menu bar on the top line with its pull-down menus.
#pragma once

#include <cstdint>

uint16_t enablePulldownItems(uint16_t record, uint16_t mask0, uint16_t mask1 = 0,
                             uint16_t mask2 = 0);
