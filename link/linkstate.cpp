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

// Unlike the time stamp, the program CRC is kept high byte first: byte 62
// is its high byte.  Every display of the CRC reads it here.
uint16_t linkHeaderCrc(const LinkHeader& header) {
    return static_cast<uint16_t>(header.bytes[kLinkCrcOffset] << 8 |
                                 header.bytes[kLinkCrcOffset + 1]);
}
