#include "busstacks.h"

#include <algorithm>
#include <cstdio>

#include "busmodel.h"

namespace testing_support {

namespace {

void putWord(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

constexpr uint16_t kF = 0x100;  // the code bit of an F entry

// Parameter bytes every text of the shipped files reads within (at most
// bytes 0-5): block and bit numbers, counts and values.
const std::vector<uint8_t> kParams = {0x00, 0x2A, 0x00, 0x0C, 0x00, 0x05, 0x00, 0x01};

}  // namespace

std::vector<uint8_t> busStackBytes(const std::vector<BusStackEntry>& entries, uint16_t mark, uint16_t headerWords,
                                   const std::vector<uint8_t>& garbage) {
    std::vector<uint8_t> bytes;
    putWord(bytes, headerWords);
    for (uint16_t w = 1; w < std::max<uint16_t>(headerWords, 3); ++w) putWord(bytes, w == 2 ? mark : 0);
    bytes.insert(bytes.end(), garbage.begin(), garbage.end());
    for (const BusStackEntry& e : entries) {
        putWord(bytes, e.code);
        putWord(bytes, e.station);
        putWord(bytes, static_cast<uint16_t>(e.params.size()));
        bytes.insert(bytes.end(), e.params.begin(), e.params.end());
    }
    return bytes;
}

const std::vector<SampleStackDevice>& sampleStackDevices() {
    const auto entries = [](std::initializer_list<std::pair<uint16_t, uint16_t>> codes) {
        std::vector<BusStackEntry> list;
        for (const auto& [code, station] : codes) list.push_back({code, station, kParams});
        return list;
    };
    static const std::vector<SampleStackDevice> devices = {
        // The fail-safe and standard files; the F and S codes shared out
        // between the management device and the logic device.
        {"the management device", 32, buskind::kManagement, 1, 0x0999,
         entries({{kF | 0x05, 0x01}, {kF | 0x30, 0x03}, {kF | 0x23, 0x45}, {0x21, 0x02}, {0x44, 0x04}, {0x40, 0x01}}),
         0, 8},
        {"a logic device", 40, buskind::kLogic, 1, 0x0999,
         entries({{kF | 0x24, 0x01},
                  {kF | 0x25, 0x01},
                  {kF | 0x26, 0x01},
                  {kF | 0x27, 0x01},
                  {kF | 0x28, 0x01},
                  {kF | 0x29, 0x01},
                  {0x41, 0x01},
                  {0x42, 0x01}}),
         0, 5},
        // The I/O devices' file; 0x12/0x21 has its text only under the
        // second attempt's key, 0x16 none at all.
        {"an 8-input/8-output device", 33, buskind::kIo, 1, 0x11,
         entries({{0x10, 0x01}, {0x11, 0x01}, {0x12, 0x21}, {0x13, 0x01}, {kStackCodeWithoutText, 0x01}}), 0, 5},
        {"a 16-input device", 34, buskind::kIo, 1, 5, entries({{0x10, 0x02}, {0x14, 0x01}, {0x15, 0x01}}), 0, 16},
        // The generic devices' file, chosen by the header.
        {"a generic device", 36, buskind::kIo, 1, 0x1001, entries({{0x50, 0x01}, {0x51, 0x01}, {0x52, 0x01}}),
         kGenericStackMark, 6},
    };
    return devices;
}

std::string busStackLineHead(const BusStackEntry& entry) {
    char head[32];
    std::snprintf(head, sizeof head, "%c-%02X \xB3 %02X \xB3 0 \xB3 ", (entry.code & kF) ? 'F' : 'S',
                  static_cast<unsigned>(entry.code & 0xFF), static_cast<unsigned>(entry.station & 0x7F));
    return head;
}

}  // namespace testing_support
