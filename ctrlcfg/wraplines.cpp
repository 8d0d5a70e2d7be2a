// Wrapped message lines, shared by the information boxes, the check list
// and the bus configurator's message window.
#include "ctrlcfg/ctrlcfg.h"

uint16_t wrapTextLines(const char* text, uint16_t* lines, uint16_t widthAndTag, uint16_t lengthAndFlags) {
    const int width = widthAndTag & 0xFF;
    const auto tag = static_cast<uint16_t>(widthAndTag & 0xFF00);
    const int length = lengthAndFlags & kWrapOffsetBits;
    const bool hanging = (lengthAndFlags & kWrapHanging) != 0;
    uint16_t words = 0;
    uint16_t pending = 0;
    for (int pos = 0; pos < length;) {
        uint16_t flags = pending;
        const int indent = (flags & (kWrapIndented | kWrapContinuation)) != 0 ? 2 : 0;
        const int start = pos;
        int breakAt = -1;
        int skip = 0;
        bool code = false;
        int i = start;
        while (i < length && (i - start) + indent < width) {
            if (text[i] == '%' && i + 1 < length && (text[i + 1] == 'M' || text[i + 1] == 'N')) {
                breakAt = i;
                skip = 2;
                while (i + skip < length && text[i + skip] == ' ') ++skip;
                pending = text[i + 1] == 'M' ? static_cast<uint16_t>(flags | kWrapIndented)
                                             : static_cast<uint16_t>(flags & ~kWrapIndented);
                code = true;
                break;
            }
            if (text[i] == ' ') {
                while (i < length && text[i] == ' ') ++i;
                breakAt = i;
                continue;
            }
            ++i;
        }
        if (!code && i >= length) breakAt = length;
        if (breakAt < 0) {
            // A word longer than the line: cut one character before the
            // place where the width stopped the scan.
            breakAt = i - 1;
            flags |= kWrapContinuation;
        }
        // Every line takes at least one character (or a code), so that even
        // a width of 0 or 1 comes to the end of the text.
        if (breakAt <= start && skip == 0) breakAt = start + 1;
        lines[words++] = static_cast<uint16_t>(tag | ((breakAt - start) & 0xFF));
        lines[words++] = static_cast<uint16_t>((start & kWrapOffsetBits) | (flags & ~kWrapOffsetBits));
        pos = breakAt + skip;
        if (indent == 0 && hanging) pending |= kWrapContinuation;
    }
    return words;
}
