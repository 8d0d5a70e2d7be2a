// What the bus configurator's benchmarks share: the device record of a
// plain device as an editor hands it in (address, kind, manufacturer 1,
// type 0x0999, a version), without text area.
#pragma once

#include <cstdint>
#include <vector>

#include "buscfg/model.h"

inline constexpr uint16_t kBenchPlainType = 0x0999;

inline std::vector<uint8_t> benchDeviceSource(uint16_t address, uint16_t kind, uint16_t version = 0) {
    std::vector<uint8_t> bytes(deviceRecordSize(kind) + 2u, 0);
    bytes[0] = static_cast<uint8_t>(address);
    bytes[2] = static_cast<uint8_t>(kind);
    bytes[3] = static_cast<uint8_t>(kind >> 8);
    bytes[4] = 1;
    bytes[6] = static_cast<uint8_t>(kBenchPlainType);
    bytes[7] = static_cast<uint8_t>(kBenchPlainType >> 8);
    bytes[8] = static_cast<uint8_t>(version);
    bytes[9] = static_cast<uint8_t>(version >> 8);
    return bytes;
}
