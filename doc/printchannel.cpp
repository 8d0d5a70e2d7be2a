// The state of the print channel.
#include "doc/doc.h"

uint16_t g_printJobOpen = 0;
uint16_t g_pageWidth = 132;
uint16_t g_pageLength = 70;
uint16_t g_printLine = 0;
uint16_t g_printColumn = 0;
uint16_t g_printOutputKind = 0;
int32_t g_printHandle = -1;
