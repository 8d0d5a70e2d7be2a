/*
 * Decodes the packed line entries of a form view into text. Each entry is two words, low byte
 * first: the high byte of the first selects the kind of line. A tabtxt line takes its texts by
 * number, while the other kinds copy their characters from the model's text area.
 */
#include "formlines.h"

#include <algorithm>

#include "buscfg/bustexts.h"
#include "buscfg/descriptions.h"

namespace testing_support {

std::string fromCodePage850(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
            case 0xB3: out += "│"; break;
            case 0xC4: out += "─"; break;
            case 0xC5: out += "┼"; break;
            case 0xC1: out += "┴"; break;
            case 0xC2: out += "┬"; break;
            case 0xD9: out += "┘"; break;
            case 0xC0: out += "└"; break;
            default: out += static_cast<char>(c); break;
        }
    }
    return out;
}

std::vector<std::string> formLines(const BusView& view, const BusConfigModel& model) {
    std::vector<std::string> lines;
    if (view.content == nullptr) return lines;
    const uint32_t base = formTextOffset(model);
    for (uint16_t line = 0; line < kFormViewLines; ++line) {
        const uint8_t* at = view.content + 4u * line;
        const uint16_t word0 = static_cast<uint16_t>(at[0] | at[1] << 8);
        const uint16_t word1 = static_cast<uint16_t>(at[2] | at[3] << 8);
        // A zero first word ends the form before the line limit is reached.
        if (word0 == 0) break;
        const uint16_t kind = word0 & 0xFF00;
        if (kind == kFormLineTabtxt) {
            std::string text = tabtxt(word0 & 0xFF);
            if (!(word1 & kFormNoValue)) text += std::string("|") + tabtxt(word1 & 0xFF);
            lines.push_back(text);
            continue;
        }
        const uint16_t length = word0 & 0xFF;
        std::string text;
        for (uint16_t i = 0; i < length; ++i) text += static_cast<char>(model.byte(base + word1 + i));
        if (kind == kFormLineLabelValue) {
            // The byte right behind the text holds the value's length, capped so that the
            // subtraction below cannot go under zero. With length 20 and value length 6 the bar
            // comes after 14 characters.
            const uint16_t valueLength = std::min<uint16_t>(model.byte(base + word1 + length), length);
            text = text.substr(0, length - valueLength) + "|" + text.substr(length - valueLength);
        }
        // Converted only after the split, because a box character becomes three bytes and the
        // lengths count single ones.
        lines.push_back(fromCodePage850(text));
    }
    return lines;
}

}  // namespace testing_support
