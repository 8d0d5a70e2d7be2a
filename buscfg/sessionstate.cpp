// What the bus configurator shares with the online session that starts it:
// the repaint request of its views and the reply code of its last request.
#include "buscfg/buscfg.h"

uint16_t g_busRepaint = 0;
uint16_t g_busLastReplyCode = 0;
