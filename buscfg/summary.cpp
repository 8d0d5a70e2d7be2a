// The summary of the saved bus configuration.
#include "buscfg/buscfg.h"

KnfSummary g_busSummary;
uint8_t g_busConfigSummary[kBusConfigSummaryBytes] = {};
