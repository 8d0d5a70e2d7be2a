// Fieldbus configurator: the bus model and its configuration files, device
// descriptions, the configurator windows, the configuration test and bus
// load, the generated bus data, the bus documentation and the diagnostics.
#pragma once

#include <cstdint>

// Summary of the project's saved bus configuration (264 bytes).
struct KnfSummary {
    uint16_t status = 1;      // 0 = a valid saved configuration was read
    uint16_t words[3] = {};   // words[2] (word 3) != 0: it holds devices
    uint16_t masks[128] = {}; // per bus byte address 32..95 a pair of words
};

// The one summary record of the run.
extern KnfSummary g_busSummary;
