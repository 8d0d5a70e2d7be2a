// Documentation and cross-reference: the documentation menu and its
// printouts, the printer files, page header and footer templates, the print
// channel with its outputs, the cross-reference list and the program
// structure.
#pragma once

#include <cstdint>

// The print channel.
extern uint16_t g_printJobOpen;     // 1 while a print job is open
extern uint16_t g_pageWidth;        // print page in characters
extern uint16_t g_pageLength;       // print page in lines
extern uint16_t g_printLine;        // current line of the print page
extern uint16_t g_printColumn;      // current column of the print line
extern uint16_t g_printOutputKind;  // 0 = none
extern int32_t g_printHandle;       // -1 = none

// Sets the page size: a nonzero value becomes the channel's, a 0 is replaced
// by the channel's current value.
void printPageSize(uint16_t& pageWidth, uint16_t& pageLength);
