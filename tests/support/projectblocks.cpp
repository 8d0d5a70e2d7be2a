/*
 * Builds a block's words, header first, and has blockFile wrap them for the program kind in
 * g_programKind, so a test must set that kind before it asks for a file.
 */
#include "projectblocks.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "blockfiles.h"
#include "programkind.h"
#include "shell/records.h"
#include "ui/runstate.h"

namespace testing_support {

std::string validBlockFile(const std::string& name) {
    const bool failSafe = g_programKind == kFs;
    // The number starts at the third character, so "DB007" gives 7; the name needs at least two
    // characters.
    const auto number = static_cast<uint16_t>(std::atoi(name.c_str() + 2));
    uint16_t typeBit = 0;
    switch (name[0]) {
        case 'O': typeBit = 0x8000; break;
        case 'F': typeBit = 0x4000; break;
        case 'P': typeBit = 0x2000; break;
        case 'S': typeBit = 0x1000; break;
        default: break;  // D: a fail-safe data block has none
    }
    if (name[0] == 'D') {
        // "DB007" becomes 0x0807, or 0x0007 under kFs.
        const uint16_t identity = static_cast<uint16_t>((failSafe ? 0 : 0x0800) | number);
        std::vector<uint16_t> words = blockHeader(dataBlockFlags(g_programKind), 1, identity);
        // The type bytes as they lie in the file, then the data.
        words.insert(words.end(), {0x00C0, 0x0000, 0x1234, 0x0000});
        // Sealed only once the data is in, because the length and check words depend on it.
        sealImage(words, true);
        return blockFile(g_programKind, words);
    }
    const std::vector<uint16_t> words =
        programImage(static_cast<uint16_t>(typeBit | number), {}, {{0xF400, 0x0000}});
    const size_t units = words.size() / 2;
    return blockFile(g_programKind, words, statementTexts(units, units - 1, {}));
}

}  // namespace testing_support
