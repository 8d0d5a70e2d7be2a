// The bus data generator with a chosen flush threshold.  Only the fieldbus
// configurator and its tests use this header: the tests build the same data
// once with the usual threshold and once without any flush before the end.
#pragma once

#include <cstdint>

#include "buscfg/buscfg.h"

// The pending bytes from which the data pass writes to the file.
inline constexpr uint32_t kBusDataFlushBytes = 6000;
// generateConfigData, writing pending data from `flushBytes` on.
uint16_t generateConfigData(BusSession& session, uint32_t flushBytes);
