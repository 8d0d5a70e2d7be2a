// The settings files: the program's PV_KFS.SET and PV_KST.SET in the
// program directory and each project's PPROJEKT.SET.
#pragma once

#include <cstdint>

struct BlockContext;
struct SessionRecord;

// Writes the project's settings file: 1 written, 0 not written.
uint16_t writeProjectSettings(SessionRecord& session);
// Reads the project's settings file into a record buffer of 512 bytes.
// Flags: 0x01 set g_projectState, 0x02 read the file, 0x04 take the
// fields, 0x08 check the linked program (fail-safe programs), 0x10 only
// report the project's program kind.  With 0x10: 0x100 + the project's
// program kind byte, or 0 when the file cannot be read; otherwise 0 when
// the file could not be read, else 1.
uint16_t readProjectSettings(uint16_t flags, SessionRecord& session, BlockContext& context,
                             uint8_t* record);
