// The state of the print channel.
#include "doc/doc.h"

uint16_t g_printOutputKind = 0;
int32_t g_printHandle = -1;
