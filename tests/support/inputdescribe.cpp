/*
 * Turns one input event into a short text according to its kind, so that two events can be
 * compared as strings.
 */
#include "inputdescribe.h"

namespace testing_support {

std::string describe(const plat::InputEvent& e) {
    using Kind = plat::InputEvent::Kind;
    switch (e.kind) {
        case Kind::Key: {
            std::string flags;
            if (e.key.shift) flags += 'S';
            if (e.key.alt) flags += 'A';
            if (e.key.ctrl) flags += 'C';
            if (e.key.enhanced) flags += 'E';
            if (!e.key.keyDown) flags += "-up";
            // The character is written as its number, and the release mark follows the modifier
            // letters: Enter released with Shift held reads "13/28 S-up".
            const std::string key = std::to_string(e.key.ch) + "/" + std::to_string(e.key.scanCode);
            return flags.empty() ? key : key + " " + flags;
        }
        case Kind::Paste: return "paste:" + e.text;
        case Kind::Resize: return "resize " + std::to_string(e.cols) + "x" + std::to_string(e.rows);
        default: return "none";
    }
}

}  // namespace testing_support
