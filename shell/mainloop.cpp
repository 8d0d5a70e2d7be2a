// State of the main menu loop.
#include "shell/shell.h"

uint16_t g_openAtLinkError = 0;
uint16_t g_longTextDisplay = 0;
