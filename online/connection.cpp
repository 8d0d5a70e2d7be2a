// The state of the connection to the controller.
#include "online/online.h"

uint16_t g_stationAddress = 0xFFF;
uint16_t g_telegramSequence = 0;
ConnectionRecord g_onlineConnection;
