/*
 * Prepares device descriptions for tests, as files in a program folder, as a loaded catalogue or
 * as a single image built by hand. Tests fill the folder first and load the catalogue from it; a
 * device can then be looked up by its file name and added to a session.
 */
#include "busdescriptions.h"

#include <filesystem>
#include <fstream>

#include "buscfg/descriptions.h"
#include "testpaths.h"

namespace fs = std::filesystem;

namespace testing_support {

std::string descriptionFolder(const std::string& programFolder) {
    const std::string folder = programFolder + "/SYS_KL";
    fs::create_directories(folder);
    return folder;
}

void copyShippedDescriptions(const std::string& programFolder) {
    const std::string folder = descriptionFolder(programFolder);
    for (const auto& entry : fs::directory_iterator(std::string(ZLKVG_SOURCE_DIR) + "/data/SYS_KL"))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), folder + "/" + entry.path().filename().string(),
                          fs::copy_options::overwrite_existing);
}

// Catalogue numbers start at 1, so 0 is free to mean not found. The catalogue's data area must be
// loaded, as the names are read from the images.
uint16_t descriptionNumber(DescriptionCatalogue& catalogue, const std::string& file) {
    for (uint16_t n = 1; n <= catalogue.descriptionCount; ++n) {
        const uint8_t* image = catalogue.dataArea + readDescriptionEntry(catalogueEntry(catalogue, n)).image;
        // The name follows the 16-byte head and the 8-byte definition rows, whose count is in byte
        // 2; with two rows it starts at byte 32. Byte 3 is its length.
        const std::string stored(reinterpret_cast<const char*>(image) + 16 + 8 * image[2], image[3]);
        if (stored == "SYS_KL\\" + file + ".KLD" || stored == "SYS_KL\\" + file) return n;
    }
    return 0;
}

uint16_t addDescribedDevice(BusSession& session, const std::string& file, uint16_t group, uint16_t activations,
                            uint16_t addressWord) {
    DescriptionCatalogue& catalogue = *session.catalogue;
    const uint16_t number = descriptionNumber(catalogue, file);
    if (number == 0) return 0;
    // The low bits hold 1 and the group starts at bit 4, so group 3 gives 0x31. These words must
    // be set before the call, which is handed only the session and the number.
    catalogue.modeWord = static_cast<uint16_t>(1 | group << 4);
    catalogue.activationWord = activations;
    catalogue.addressWord = addressWord;
    return addDeviceFromEntry(session, number);
}

void writeDescription(const std::string& programFolder, const std::string& name, const std::string& text) {
    std::ofstream out(descriptionFolder(programFolder) + "/" + name, std::ios::binary | std::ios::trunc);
    out << text;
}

// Calls the loader twice: with the low three mode bits 0 to measure, then with 1 to load into a
// buffer of dataCapacity bytes. The catalogue keeps a pointer into the returned data, so the
// result must outlive its use.
LoadedCatalogue loadCatalogue(DescriptionCatalogue& catalogue) {
    LoadedCatalogue loaded;
    catalogue.modeWord = static_cast<uint16_t>(catalogue.modeWord & ~7);
    loaded.measureResult = loadDeviceDescriptions(catalogue);
    loaded.data.assign(catalogue.dataCapacity, 0);
    catalogue.dataArea = loaded.data.data();
    catalogue.modeWord = static_cast<uint16_t>((catalogue.modeWord & ~7) | 1);
    loaded.loadResult = loadDeviceDescriptions(catalogue);
    return loaded;
}

std::vector<uint8_t> imageWithCode(const std::vector<uint8_t>& code, const std::vector<DefinitionRow>& definitions) {
    const std::string name = "SYS_KL\\T";
    std::vector<uint8_t> image;
    const auto word = [&image](uint16_t w) {
        image.push_back(static_cast<uint8_t>(w));
        image.push_back(static_cast<uint8_t>(w >> 8));
    };
    word(0x0170);
    image.push_back(static_cast<uint8_t>(definitions.size()));
    image.push_back(static_cast<uint8_t>(name.size()));
    word(0x3412);
    word(0x3412);
    word(0x3412);
    // The offset at which the code starts: two definitions and the 8-character name give 16 + 16 +
    // 8 = 40.
    word(static_cast<uint16_t>(16 + 8 * definitions.size() + name.size()));
    word(static_cast<uint16_t>(code.size()));
    word(1);
    for (const DefinitionRow& d : definitions) {
        word(d.token);
        word(1);
        word(d.start);
        word(d.end);
    }
    image.insert(image.end(), name.begin(), name.end());
    image.insert(image.end(), code.begin(), code.end());
    // This closing zero is not counted in the code size stored above.
    image.push_back(0);
    return image;
}

}  // namespace testing_support
