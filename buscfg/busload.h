// The bus-load estimate, the bus texts of the management device's form and
// the cross-checks of the configuration test.  bus_last itself is declared
// with the bus texts (buscfg/descriptions.h).  Only the fieldbus
// configurator and its tests use this header.
#pragma once

#include <cstdint>
#include <span>

#include "buscfg/model.h"

// The usage table of the estimate: one word per bus address 32..95 and a
// spare word for addresses outside; bits 12-14 the device's channels, bits
// 8-11 the groups it is a member of, bits 0-7 its group connections.
inline constexpr uint16_t kBusUsageWords = 65;

// Warning bits of the model's alteredFlags word that the estimate sets.
inline constexpr uint16_t kBusCountsValid = 0x0001;
inline constexpr uint16_t kBusCycleTooSmall = 0x0002;
inline constexpr uint16_t kBusRouterNoTimeLeft = 0x0004;
inline constexpr uint16_t kBusRouterAboveHalf = 0x0008;
inline constexpr uint16_t kBusEventTooLarge = 0x0010;
inline constexpr uint16_t kBusCycleTooLarge = 0x0020;
inline constexpr uint16_t kBusDomainTooLarge = 0x0040;
inline constexpr uint16_t kBusByteTooLarge = 0x0080;
inline constexpr uint16_t kBusEventsEntered = 0x0100;
inline constexpr uint16_t kBusEventTimeoutEntered = 0x0400;
inline constexpr uint16_t kBusCycleTimeoutEntered = 0x0800;
inline constexpr uint16_t kBusConfigChanged = 0x1000;
inline constexpr uint16_t kBusNoEvents = 0x2000;
inline constexpr uint16_t kBusBelowScanTime = 0x4000;

// The management device's record words.
inline constexpr uint16_t kMdEventTimeoutWord = 18;
inline constexpr uint16_t kMdByteTimeoutWord = 19;
inline constexpr uint16_t kMdDomainTimeoutWord = 20;
inline constexpr uint16_t kMdCycleTimeoutWord = 21;
inline constexpr uint16_t kMdRateWord = 22;
inline constexpr uint16_t kMdRouterWord = 23;

// The counts of the configured bus that the estimate works from.
struct BusCounts {
    uint16_t lds = 0;          // devices that may be Project LD
    uint16_t singles = 0;      // single-channel devices
    uint16_t doubles = 0;      // two-channel devices
    uint16_t groups = 0;       // group memberships
    uint16_t connections = 0;  // group connections
};
// The times of a bus cycle and of the events (ms) and the load (percent of
// the basis), in 32-bit floats.
struct BusLoadEstimate {
    float baseTime = 0;
    float timePerEvent = 0;
    float eventTime = 0;
    float load = 0;
};
// The estimate for counts with at least one group membership, the rate code
// (0..4), the number of events and the basis in percent (10..99).
BusLoadEstimate estimateBusLoad(const BusCounts& counts, uint16_t rateCode, uint16_t events, uint16_t basis);

// Fills the usage table at the work area (kBusUsageWords words, the list
// space behind it); 2 when the model has no management device, else 0.
uint16_t countBusUsage(uint8_t* workArea, BusConfigModel& model);
// The management device's cycle timeout less the correction of its rate.
int cycleTimeAvailable(std::span<const uint8_t> record);
// The text of field 118, 119, 120 or 121 into the cursor's text buffer.
void bus_txt(uint16_t field, DeviceCursor& cursor);
// The cross-checks of the configuration test into the list (at least
// kCrossCheckWords words): (summary bits << 11) | words written.
inline constexpr uint16_t kCrossCheckStageWords = 256;
inline constexpr uint16_t kCrossCheckWords = 3 * kCrossCheckStageWords;
uint16_t configCrossCheck(std::span<uint16_t> list, BusSession& session);
// 0 when the member words name the same device instance, 1 for class 0, 2
// for different addresses, 3 for different instances of a two-sided device.
uint16_t sameDeviceInstance(uint16_t deviceClass, uint16_t a, uint16_t b);
