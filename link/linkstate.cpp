// The last link and the header of the linked program file.
#include <cstdio>
#include <string>

#include "link/link.h"
#include "platform/files.h"
#include "shell/paths.h"

uint16_t g_linkStamp[2] = {};
uint8_t g_linkCrc[4] = {};

namespace {
uint16_t wordAt(const uint8_t* bytes, int offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
}  // namespace

uint16_t linkHeaderStampWord(const LinkHeader& header, int word) {
    return wordAt(header.bytes, kLinkStampOffset + 2 * (word != 0 ? 1 : 0));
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

// Mode 1 names the project's linked program file (<project name>.SPS in the
// project directory, found without regard to case) and reads its 64-byte
// head: 1 when the 64 bytes were read whole; 0 when the project has no
// name or the file is missing or shorter.  The other modes belong to the
// linker.
int16_t readLinkedProgramFile(uint16_t mode, SessionRecord& session, LinkFileCursor& cursor) {
    if (mode != 1) return 0;
    cursor = LinkFileCursor{};
    char path[kPathBufferSize] = {};
    const uint16_t nameLength = projectNamedFilePath(session, path, "SPS");
    if (nameLength == kNoProjectName || path[0] == '\0') return 0;
    std::string found;
    plat::locateFile(path, found);
    std::snprintf(cursor.path, sizeof cursor.path, "%s", found.c_str());
    const std::size_t slash = found.find_last_of('/');
    std::snprintf(cursor.name, sizeof cursor.name, "%s",
                  found.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
    plat::OpenFile file(plat::fileOpen(found, plat::kOpenRead));
    return file.isOpen() && plat::readExactly(file.handle(), cursor.header.bytes, kLinkFileHeadBytes) ? 1 : 0;
}
