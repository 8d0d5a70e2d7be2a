// Device descriptions for the tests of the fieldbus configurator: the
// shipped descriptions or given texts in the "SYS_KL" of a program folder,
// the catalogue loaded from them as the session loads it, and images built
// by hand around a piece of code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"

namespace testing_support {

// The folder's "SYS_KL" (made when missing).
std::string descriptionFolder(const std::string& programFolder);
// Copies the shipped descriptions and their files (data/SYS_KL) into the
// folder's "SYS_KL".
void copyShippedDescriptions(const std::string& programFolder);
// Writes one description (or any file) into the folder's "SYS_KL".
void writeDescription(const std::string& programFolder, const std::string& name, const std::string& text);

// The catalogue of a program folder's descriptions, loaded as the session
// loads it: the measuring pass, a data area of the measured size, the
// loading pass.
struct LoadedCatalogue {
    uint16_t measureResult = 0;
    uint16_t loadResult = 0;
    std::vector<uint8_t> data;
};
LoadedCatalogue loadCatalogue(DescriptionCatalogue& catalogue);

// The 1-based catalogue entry of a loaded description by its file name
// without extension ("IO8_1A"); 0 when it is not loaded.
uint16_t descriptionNumber(DescriptionCatalogue& catalogue, const std::string& file);
// Adds the device of a loaded description as the add-device views do:
// device group (catalogue mode bits 4-7), activations and address word.
// 1 when it was added.
uint16_t addDescribedDevice(BusSession& session, const std::string& file, uint16_t group, uint16_t activations,
                            uint16_t addressWord);

// An image whose code is given: one definition per {token, start, end}
// (level 1), stored name "SYS_KL\T", an identifier table of its 0 byte.
struct DefinitionRow {
    uint16_t token;
    uint16_t start;
    uint16_t end;
};
std::vector<uint8_t> imageWithCode(const std::vector<uint8_t>& code, const std::vector<DefinitionRow>& definitions);

}  // namespace testing_support
