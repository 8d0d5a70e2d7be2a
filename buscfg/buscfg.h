// Fieldbus configurator: the bus model and its configuration files, device
// descriptions, the configurator windows, the configuration test and bus
// load, the generated bus data, the bus documentation and the diagnostics.
#pragma once

#include <cstdint>

struct SessionRecord;

// Summary of the project's saved bus configuration (264 bytes).
struct KnfSummary {
    uint16_t status = 1;      // 0 = a valid saved configuration was read
    uint16_t words[3] = {};   // words[2] (word 3) != 0: it holds devices
    uint16_t masks[128] = {}; // per bus byte address 32..95 a pair of words
};

// The one summary record of the run.
extern KnfSummary g_busSummary;

// The bus configurator's own summary of the configuration, 16 bytes, kept in
// the project settings file.
inline constexpr int kBusConfigSummaryBytes = 16;
extern uint8_t g_busConfigSummary[kBusConfigSummaryBytes];

// Reads the summary of the project's saved bus configuration (unless bit 1
// of the controller parameters' flags word says the project has no bus
// configuration).  With a mode whose low four bits are not 0 the summary's
// status becomes 1 when the file is missing or invalid; mode 2 also fills
// the mask pairs.  1 when the file is too large.
int16_t readSavedBusConfig(int16_t mode, KnfSummary& summary, SessionRecord& session);

// 1 when the statement's operand (its code and operand words) is an input
// (selector bit 0x1), output (0x2) or peripheral (0x4) bit, byte or word of
// the bus addresses 32..95 that the saved bus configuration holds; else 0.
// The session's summary is used, or the run's without a session.
int16_t isBusIoOperand(uint16_t selector, uint16_t code, uint16_t operand, SessionRecord* session);
