// Point texts of the configurator: the names of I/O points and XW channels
// as the pages, the information window and the configuration check write
// them.
#include <cstring>

#include "ctrlcfg/configurator.h"

uint16_t pointKind(uint16_t point) {
    if (point >= kConfigPoints) return kPointIsNone;
    const uint16_t position = point / 16;
    const uint16_t bit = point % 16;
    auto has = [&](uint16_t property) {
        return (getConfigWord(static_cast<uint16_t>(property << 8 | position)) >> bit & 1) != 0;
    };
    if (has(kPropertyInputs)) return kPointIsInput;
    if (position % 2 == 0 && has(kPropertyXw)) return (bit & 8) != 0 ? kPointIsXwInput : kPointIsXwOutput;
    if (has(kPropertyOutputs)) return kPointIsOutput;
    return kPointIsNone;
}

void formatPointName(uint16_t formIndex, char* out) {
    const uint16_t point = formIndex & 0x1FF;
    char letter = ' ';
    switch (formIndex & 0x3000) {
    case kPointFormOutput: letter = 'A'; break;
    case kPointFormInput: letter = 'E'; break;
    case kPointFormPair:
        letter = point < kConfigPoints && g_outputPairTable[point] <= kHighestPairNumber ? 'A' : ' ';
        break;
    default: break;
    }
    const unsigned slot = point / 32 % 10;
    const unsigned number = point % 32;
    out[0] = letter;
    out[1] = static_cast<char>('0' + slot);
    out[2] = '.';
    out[3] = static_cast<char>('0' + number / 10);
    out[4] = static_cast<char>('0' + number % 10);
}

uint16_t formatPointEntry(uint16_t kindFlags, uint16_t point, char* out) {
    const uint16_t kind = kindFlags & 0xFF;
    const bool fromStart = (kindFlags & kPointEntryAtStart) != 0;
    if (kind == kPointIsXwOutput || kind == kPointIsXwInput) {
        char* text = out + (fromStart ? 0 : 5);
        const unsigned slot = point / 32 % 10;
        const unsigned number = 8 * slot + point % 8;
        std::memcpy(text, kind == kPointIsXwInput ? "XW-E " : "XW-A ", 5);
        text[5] = static_cast<char>('0' + number / 10 % 10);
        text[6] = static_cast<char>('0' + number % 10);
        return 7;
    }
    static constexpr uint16_t kForms[] = {0, kPointFormOutput, kPointFormInput};
    formatPointName(static_cast<uint16_t>((kind < 3 ? kForms[kind] : 0) | (point & 0x1FF)),
                    out + (fromStart ? 0 : 3));
    return 5;
}
