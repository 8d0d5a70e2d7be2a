// Summaries of a saved bus configuration, written from their layout apart
// from the program, and a scope that hands them to the program through the
// reader's stand-in (g_busSummaryStandIns) for modes 1, 2 and 0x11.
//
// The controller-data section: a 64-word offset table (index = bus address
// - 32, value = byte offset of the entry from the table's start, 0 none),
// then 13-word entries: word 0 the flags (0x01/0x02 channel A has points
// in its low/high byte, 0x04/0x08 the same for channel B, 0x10 byte layout,
// 0x20 interleaved), words 1-12 the masks of the layout.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"

namespace testing_support {

struct BusEntry {
    uint8_t address = 32;
    uint16_t flags = 0;
    std::array<uint16_t, 12> words{};  // words 1-12
};

// An entry of the plain layout (one set of masks in words 1-6) whose
// channels both have points: inputs, single-pole outputs and untested
// outputs.
BusEntry plainBusEntry(uint8_t address, uint16_t inputs, uint16_t outputs, uint16_t untested = 0);
// An interleaved entry (channel A in words 1, 3, ..., 11, B in 2, 4, ..., 12)
// with inputs, outputs and untested outputs per channel.
BusEntry interleavedBusEntry(uint8_t address, std::array<uint16_t, 2> inputs, std::array<uint16_t, 2> outputs,
                             std::array<uint16_t, 2> untested = {});

struct BusSummaryData {
    std::vector<BusEntry> entries;
    // The 64-word interrupt table; none when empty.
    std::optional<std::array<uint16_t, 64>> interrupts;
    uint16_t testBits = 0;  // busParameter3
    // Offset-table words given as they are {address, offset}, set last.
    std::vector<std::pair<uint8_t, uint16_t>> offsets;
};

// A summary of these entries, with offset-table words of its own.
BusSummaryData busData(std::vector<BusEntry> entries, std::vector<std::pair<uint8_t, uint16_t>> offsets = {});

// The section bytes: the offset table and the entries in address order.
std::string busSection(const BusSummaryData& data);
// The mode-0x11 bytes: the head (error 0, format mark 0x302, test bits,
// section bytes, table bytes), the section, the interrupt table.
std::string busSummaryBytes(const BusSummaryData& data);
// The mode-2 summary: the head and the untested outputs (words 11 and 12
// of each entry) of the addresses 32..95.
KnfSummary untestedSummary(const BusSummaryData& data);

// While it lives, the saved bus configuration reads as `data` (mode 1:
// the sizes, mode 2: untestedSummary, mode 0x11: busSummaryBytes).
class SavedBusConfig {
public:
    explicit SavedBusConfig(BusSummaryData data);
    ~SavedBusConfig();
    SavedBusConfig(const SavedBusConfig&) = delete;
    SavedBusConfig& operator=(const SavedBusConfig&) = delete;

private:
    BusSummaryStandIns saved_;
};

}  // namespace testing_support
