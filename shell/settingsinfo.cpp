// State of the settings information window.
#include "shell/shell.h"

uint16_t g_mainInfoWindowOpen = 0;
