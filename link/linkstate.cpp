// The last link and the header of the linked program file.
#include "link/link.h"
#include "shell/filewords.h"

uint16_t g_linkStamp[2] = {};
uint8_t g_linkCrc[4] = {};

namespace {
}  // namespace

uint16_t linkHeaderStampWord(const LinkHeader& header, int word) {
    return getWord(header.bytes + kLinkStampOffset + 2 * (word != 0 ? 1 : 0));
}

// Unlike the time stamp, the program CRC is kept high byte first: byte 30
// is its high byte.  Every display of the CRC reads it here.
uint16_t linkHeaderCrc(const LinkHeader& header) {
    return static_cast<uint16_t>(header.bytes[kLinkCrcOffset] << 8 |
                                 header.bytes[kLinkCrcOffset + 1]);
}

namespace {
LinkHeader linkHeaderOf(const LinkFileHead& head) {
    LinkHeader header;
    for (int i = 0; i < kLinkHeaderBytes; ++i) header.bytes[i] = head.bytes[kLinkFileHeadBytes - kLinkHeaderBytes + i];
    return header;
}
}  // namespace

uint16_t linkHeaderStampWord(const LinkFileHead& head, int word) {
    return linkHeaderStampWord(linkHeaderOf(head), word);
}

uint16_t linkHeaderCrc(const LinkFileHead& head) { return linkHeaderCrc(linkHeaderOf(head)); }
