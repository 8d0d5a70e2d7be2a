// The letter codes of the configuration pages: the letter of a code and
// the code of a typed letter, shared with the fieldbus configurator's
// alarm edges.
#include <algorithm>
#include <array>
#include <string_view>

#include "ctrlcfg/ctrlcfg.h"

namespace {

constexpr std::array<std::string_view, 4> kLetterGroups = {"-WD", "-SC", "0123456", "NRFA"};
constexpr uint8_t kNoLetter = 0xFF;

}  // namespace

uint8_t letterForCode(uint16_t group, uint16_t code) {
    if (code >= 0x100) return kNoLetter;
    if (group == 0) {
        const size_t g = (code >> 4) & 7;
        if (g >= kLetterGroups.size()) return kNoLetter;
        const std::string_view letters = kLetterGroups[g];
        const size_t i = std::min<size_t>(code & 0x0F, letters.size() - 1);
        return static_cast<uint8_t>(letters[i]);
    }
    const size_t g = group & 7;
    if (g >= kLetterGroups.size()) return kNoLetter;
    const char letter = static_cast<char>(code > 0x60 ? code - 0x20 : code);
    const size_t at = kLetterGroups[g].find(letter);
    return at == std::string_view::npos ? kNoLetter : static_cast<uint8_t>(at);
}

uint16_t codeForLetter(uint16_t group, uint16_t letter) {
    if (letter >= 0x100) return 0;
    const uint8_t index = letterForCode(group, letter);
    if (index == kNoLetter) return 0;
    return static_cast<uint16_t>(group << 8 | index);
}
