// The bus operand tests: which I/O points of a bus address and channel the
// saved bus configuration lets the program use (isBusOperand, for the
// linker), and whether a statement's operand touches an untested output of
// a configured bus device (isBusIoOperand, for the program displays).
// Neither reports anything: missing or unusable data answers 0.
#include <cstring>

#include "buscfg/buscfg.h"
#include "shell/filewords.h"
#include "shell/records.h"

namespace {

constexpr unsigned kFirstAddress = 32;
constexpr unsigned kLastAddress = 95;

// The controller-data entry: 13 words, word 0 the flags.
constexpr unsigned kEntryBytes = 26;
constexpr uint16_t kEntryHalfALow = 0x01;
constexpr uint16_t kEntryHalfA = 0x03;
constexpr uint16_t kEntryHalfB = 0x0C;
constexpr uint16_t kEntryHighBytes = 0x0A;
constexpr uint16_t kEntryByteLayout = 0x10;
constexpr uint16_t kEntryInterleaved = 0x20;
// Offsets of the offset table below this name no entry.
constexpr uint16_t kFirstEntryOffset = 64;

// The six masks of a channel: inputs, further inputs, single-pole outputs,
// 2-pole outputs, further outputs, untested outputs.
void channelMasks(const uint8_t* entry, bool channelB, uint16_t (&m)[6]) {
    const uint16_t flags = getWord(entry + 0);
    for (int i = 0; i < 6; ++i) {
        if ((flags & kEntryByteLayout) != 0) {
            m[i] = entry[2 + i];
            if ((flags & kEntryHighBytes) != 0) m[i] = static_cast<uint16_t>(m[i] << 8);
        } else if ((flags & kEntryInterleaved) != 0) {
            m[i] = getWord(entry + 2 * (channelB ? 2 + 2 * i : 1 + 2 * i));
        } else {
            m[i] = getWord(entry + 2 * (1 + i));
        }
    }
}

}  // namespace

// The summary bytes: the head (error, formatMark, busParameter3,
// sectionBytes, tableBytes), then the section: its 64-word offset table,
// each word the byte offset of an address's entry from the table's start,
// and the entries.  The offset table's word and the entry are read only
// inside sectionBytes.
uint16_t isBusOperand(uint16_t query, const uint8_t* summary) {
    if (summary == nullptr) return 0;
    const unsigned address = query & 0x7F;
    const bool channelB = (query & kBusQueryChannelB) != 0;
    const unsigned kind = (query >> 8) & 0x3F;
    if (address < kFirstAddress || address > kLastAddress) return 0;
    const size_t sectionBytes = getWord(summary + 6);
    const uint8_t* section = summary + kBusSummaryHeadBytes;
    const size_t tableWord = 2 * (address - kFirstAddress);
    if (tableWord + 2 > sectionBytes) return 0;
    const uint16_t offset = getWord(section + tableWord);
    if (offset < kFirstEntryOffset || offset + kEntryBytes > sectionBytes) return 0;
    const uint8_t* entry = section + offset;
    switch (kind) {
    case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x12: case 0x14:
        break;
    default:
        return 0;
    }
    const uint16_t flags = getWord(entry + 0);
    if ((flags & (channelB ? kEntryHalfB : kEntryHalfA)) == 0) return 0;
    uint16_t m[6];
    channelMasks(entry, channelB, m);
    switch (kind) {
    case 0x05: return m[0] | m[1];
    case 0x06: case 0x09: return m[2] | m[3] | m[4];
    case 0x07: return m[0] | m[2] | m[4];
    case 0x08: return m[0] | m[1] | m[2];
    case 0x0A: return m[1];
    case 0x0B: return m[4];
    case 0x12: return m[5];
    case 0x14: return m[3];
    default: return 0;
    }
}

int16_t isBusIoOperand(uint16_t selector, uint16_t code, uint16_t operand, SessionRecord* session) {
    const KnfSummary* summary = session != nullptr ? session->busSummary : &g_busSummary;
    if (summary == nullptr) return 0;
    const unsigned area = code & 0xF0;
    const bool counts = (area == 0x20 && (selector & kBusIoInputs) != 0) ||
                        (area == 0x30 && (selector & kBusIoOutputs) != 0) ||
                        (area == 0x60 && (selector & kBusIoPeriphery) != 0);
    if (!counts) return 0;
    const unsigned address = operand >> 5;
    if (address < kFirstAddress || address > kLastAddress) return 0;
    if (summary->error != 0 || summary->sectionBytes == 0) return 0;
    unsigned count = 0;
    switch ((code >> 2) & 3) {
    case 0: count = 1; break;
    case 1: count = 8; break;
    case 2: count = 16; break;
    default: return 0;  // no bit range is defined for size code 12
    }
    const unsigned pair = 2 * (address - kFirstAddress);
    const uint32_t image = summary->modeWords[pair] | static_cast<uint32_t>(summary->modeWords[pair + 1]) << 16;
    const unsigned first = operand & 31;
    for (unsigned bit = first; bit < first + count && bit < 32; ++bit)
        if ((image >> bit & 1) != 0) return 1;
    return 0;
}
