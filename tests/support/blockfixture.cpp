#include "blockfixture.h"

#include <algorithm>
#include <cstring>

namespace testing_support {

namespace {

// Two characters of a name in one word, the first in the high byte;
// missing characters are 0.
uint16_t namePair(const char name[4], int first) {
    return static_cast<uint16_t>(static_cast<uint8_t>(name[first]) << 8 | static_cast<uint8_t>(name[first + 1]));
}

}  // namespace

BlockFixture::BlockFixture(std::span<const FixtureLabel> labels,
                           std::span<const FixtureParameter> parameters) {
    context.image = image.data();
    context.labelNames = labelNames;
    context.labelNumbers = labelNumbers;
    size_t slot = 0;
    for (const FixtureLabel& label : labels) {
        if (slot + 1 >= static_cast<size_t>(kLabelSlots)) break;
        std::memcpy(labelNames[slot], label.name, std::min<size_t>(std::strlen(label.name), 16));
        labelNumbers[slot] = label.number;
        ++slot;
    }
    labelNumbers[slot] = kLabelEndMark;
    // Header word 2 holds the parameter count in its high byte; each
    // parameter is a type unit and a name unit behind the header.
    image[1].code = static_cast<uint16_t>(parameters.size() << 8);
    size_t unit = static_cast<size_t>(g_headerUnits);
    for (const FixtureParameter& parameter : parameters) {
        char name[4] = {};
        std::memcpy(name, parameter.name, std::min<size_t>(std::strlen(parameter.name), 4));
        image[unit].code = parameter.type;
        image[unit + 1].code = namePair(name, 0);
        image[unit + 1].operand = namePair(name, 2);
        unit += 2;
    }
}

}  // namespace testing_support
