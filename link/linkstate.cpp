// The last link and the header of the linked program file.
#include "link/link.h"

uint16_t g_linkStamp[2] = {};
uint8_t g_linkCrc[4] = {};

namespace {
uint16_t wordAt(const LinkHeader& header, int offset) {
    return static_cast<uint16_t>(header.bytes[offset] | (header.bytes[offset + 1] << 8));
}
}  // namespace

uint16_t linkHeaderStampWord(const LinkHeader& header, int word) {
    return wordAt(header, kLinkStampOffset + 2 * (word != 0 ? 1 : 0));
}

uint16_t linkHeaderCrc(const LinkHeader& header) { return wordAt(header, kLinkCrcOffset); }
