// The " Please wait : " progress window.
#include "ui/ui.h"

int16_t g_waitBarState = 0x7776;
int16_t g_waitBarWindow = 0x7777;
