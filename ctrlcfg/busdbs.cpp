// The fieldbus data blocks: the controller data that the bus configurator
// generates into "KR_LNK.KN1" cut into a chain of data blocks of at most
// 2048 data bytes, the chain of the previous build removed, the list of the
// chain's blocks and their time stamps against the saved bus configuration.
//
// "KR_LNK.KN1" (words and double words low byte first):
//   0        u16  0x7070
//   2        u16  anything but 0x7070
//   16       u16  F, the number of the main fieldbus DB
//   28       u16  A, the length of the header part of the data
//   32/36/40 u32  B, C, D: the ends of sections 1, 2 and 3 (section 1 = A to
//                 B, section 2 = B to C, section 3 = C to D)
//   56       D    the data; data byte k is file byte 56 + k
//   56 + D        one 45-character listing line per data word
// Data words the build reads or changes: 3 the next DB of the chain (0
// ends it); 6 (low byte) the first DB of a second chain; 26 and 27 the
// places of sections 3 and 2 (the first DB of their own chain, or 0x8000 |
// their word offset in the main DB); 30-157 the module-section table, 64
// entries {size << 8 | DB, word offset}; 238 the overwrite DB.
//
// Fieldbus DB file: the 32-byte program file header, the block header
// (words 0-1 0x5A5A 0xA5A5; word 2 low byte 0x97 (0x87 for the overwrite
// DB), high byte R / 8 with R the data length rounded up to 8; word 3 the
// number; word 5 the check word; words 6-7 the time stamp; word 9 the
// length in 4-byte units; words 10-13 "KL-BUS-1" or "PAA-OVRR", two
// characters a word, the first in the high byte), one format byte per data
// word of R (0xC0, 0xA0 in the overwrite DB, 0 for padding), the data
// padded with zeros to R, then one 45-character note line per data word.
//
// The DBs of one build: the overwrite DB F + 1 (128 zero bytes); the main
// DB F with everything when the data stay below 2048 bytes; otherwise the
// chains of what is moved out (section 3, section 2, then whole module
// sections from the end of section 1), each DB 18 (sections) or 16 (module
// sections) head bytes and a piece, and the main DB F with the rest.  The
// main DB's word 3 names the first DB of the last chain written, each DB
// of a chain the next, the last DB of a chain the first DB of the chain
// written before it (0 for the first chain); section pieces also link
// through word 8 (the next DB, 0xFFFF at the end).
//
// Nothing is deleted or written before the whole build is known to fit:
// the file is checked, every DB is made in memory, every question is
// answered and every new file is written beside its target; only then are
// the new files put in place and the rest of the previous chain removed.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "shell/blockimage.h"
#include "shell/checkwords.h"
#include "shell/fileaccess.h"
#include "shell/filewords.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "ui/ui.h"

namespace {

constexpr const char* kSavedBusName = "KR_LNK.KNF";

constexpr uint16_t kBusMark = 0x7070;
constexpr size_t kBusFileHeader = 56;
constexpr size_t kBusHeadBytes = 536;   // the file header and data words 0-239
constexpr size_t kHeadDataBytes = 478;  // data words 0-238, taken from the head
constexpr size_t kBusDbData = 2048;
constexpr size_t kBusLine = 45;
constexpr size_t kOverwriteBytes = 128;
constexpr size_t kSectionHead = 18;
constexpr size_t kModuleHead = 16;
// More data than this would need DB numbers above 255.
constexpr uint32_t kBusDataLimit = 255 * kBusDbData;

constexpr int kWordNext = 3;
constexpr int kWordSecondChain = 6;
constexpr int kWordPieceLink = 8;
constexpr int kWordSection3 = 26;
constexpr int kWordSection2 = 27;
constexpr int kWordModuleTable = 30;
constexpr int kModuleEntries = 64;
constexpr int kWordOverwrite = 238;
constexpr size_t kCodeByte = 13;
constexpr uint16_t kNoEntryLeft = 127;
constexpr uint16_t kPlaceFlag = 0x8000;
constexpr uint16_t kChainEnd = 0xFFFF;

// The generator's label 24, the note of word 8 of a section piece.
constexpr const char* kChainInRange = "Chain in range";

// writeBusDb's kinds (low 4 bits of its code) and flags.
enum BusDbKind : uint16_t {
    kKindOverwrite = 0,
    kKindMainWhole = 1,
    kKindSection3 = 2,
    kKindSection2 = 3,
    kKindModules = 4,
    kKindSectionNext = 5,
    kKindMainRest = 6,
    kKindModulesNext = 7,
};
constexpr uint16_t kLastOfChain = 0x10;
constexpr uint16_t kPieceEnds = 0x20;
constexpr uint16_t kPieceLinked = 0x40;

// Layout flags.
constexpr uint16_t kAllFits = 1;
constexpr uint16_t kModulesMoved = 2;
constexpr uint16_t kSection2Moved = 4;
constexpr uint16_t kSection3Moved = 8;

// Results.
constexpr uint16_t kBusNotCreated = 1;
constexpr uint16_t kBusWriteFailed = 4;
constexpr uint16_t kBusInvalid = 8;
constexpr uint16_t kBusNumberTooHigh = 20;
constexpr uint16_t kBusRefused = 21;

// What the walk over the previous chain reads of a DB: up to word 238 of
// the first DB of a chain, words 0-9 of the others.
constexpr uint16_t kPreviousHeadBytes = 486;
constexpr uint16_t kLinkBytes = 20;
// A DB's file time may differ from the saved bus configuration's by this
// many seconds.
constexpr int64_t kBusStampTolerance = 64;

constexpr uint16_t kDbMagic = 0x5A5A;

uint16_t wordOf(const uint8_t* bytes, size_t w) { return getWord(bytes + 2 * w); }

std::string dbName(uint16_t number) {
    char name[8] = {};
    formatBlockName(static_cast<uint16_t>(kBlockDB | (number & 0xFF)), name);
    return name;
}

// One DB of the build, made in memory.
struct BusDb {
    uint16_t number = 0;
    uint16_t code = 0;
    std::vector<uint8_t> data;   // n bytes
    std::string notes;           // 45 characters a line
};

// The state of one build.
struct BusDbBuild {
    std::vector<uint8_t> file;   // "KR_LNK.KN1" up to the end of its listing
    std::array<uint8_t, kBusHeadBytes> head{};
    uint16_t mainDb = 0;
    uint32_t a = 0, b = 0, c = 0, d = 0;
    uint32_t len1 = 0, len2 = 0, len3 = 0;
    uint32_t moved3 = 0, moved2 = 0, movedModules = 0;
    uint16_t flags = 0;
    uint16_t firstToPlace = kNoEntryLeft;
    uint16_t next = 0;           // the DB number to write next
    uint16_t chainFirst = 0;     // the first DB of the chain being written
    uint16_t chainBefore = 0;    // the first DB of the chain written before it
    uint32_t piece = 0;          // p
    uint32_t partOffset = 0;     // the offset reached within the part being cut
    uint32_t source = 0;         // the part's start in the data
    size_t headBytes = 0;        // h
    std::vector<BusDb> dbs;

    const uint8_t* data() const { return file.data() + kBusFileHeader; }
    const char* listing() const { return reinterpret_cast<const char*>(file.data()) + kBusFileHeader + d; }
    uint16_t headWord(int w) const { return getWord(head.data() + kBusFileHeader + 2 * w); }
    void setHeadWord(int w, uint16_t value) { putWord(head.data() + kBusFileHeader + 2 * w, value); }
};

// ---------------------------------------------------------------------------
// Reading and checking "KR_LNK.KN1"
// ---------------------------------------------------------------------------

// 0, kBusRefused (905 shown) when the file is missing, kBusInvalid when it
// is damaged, kBusNumberTooHigh (956 shown) when it holds more data than
// 255 DBs can.
uint16_t readBusData(const SessionRecord& project, BusDbBuild& build) {
    char path[kPathBufferSize] = {};
    const bool named = projectFilePath(project, path, kBusDataFileName) != 0;
    plat::OpenFile file(named ? plat::fileOpen(locatedFile(path), plat::kOpenRead) : -1);
    if (!file.isOpen()) {
        showMessage(kMsgLine, msg::kBusConfigNotSaved);
        return kBusRefused;
    }
    if (!plat::readExactly(file.handle(), build.head.data(), build.head.size())) return kBusInvalid;
    const uint8_t* h = build.head.data();
    if (getWord(h) != kBusMark || getWord(h + 2) == kBusMark) return kBusInvalid;
    build.mainDb = getWord(h + 16);
    build.a = getWord(h + 28);
    build.b = getWord(h + 32) | static_cast<uint32_t>(getWord(h + 34)) << 16;
    build.c = getWord(h + 36) | static_cast<uint32_t>(getWord(h + 38)) << 16;
    build.d = getWord(h + 40) | static_cast<uint32_t>(getWord(h + 42)) << 16;
    // The head's words 0-238 stand over the start of the main DB's data.
    if (build.a > build.b || build.b > build.c || build.c > build.d || build.d < kHeadDataBytes) return kBusInvalid;
    if (build.d > kBusDataLimit) {
        showMessage(kMsgLine, msg::kBusDbNumberTooHigh);
        return kBusNumberTooHigh;
    }
    const size_t needed = kBusFileHeader + build.d + static_cast<size_t>(build.d / 2) * kBusLine;
    const int64_t size = plat::fileSize(file.handle());
    if (size < 0 || static_cast<uint64_t>(size) < needed) return kBusInvalid;
    build.file.resize(needed);
    if (plat::fileSeek(file.handle(), 0, 0) != 0 || !plat::readExactly(file.handle(), build.file.data(), needed))
        return kBusInvalid;
    return 0;
}

// ---------------------------------------------------------------------------
// The layout
// ---------------------------------------------------------------------------

// The sections and module sections moved out of the main DB.  kBusInvalid
// when the module-section table is at odds with section 1, when moving
// every module section still leaves 2048 bytes or more in the main DB, or
// when what stays of section 1 cannot hold the head's words.
uint16_t layOut(BusDbBuild& build) {
    build.len1 = build.b - build.a;
    build.len2 = build.c - build.b;
    build.len3 = build.d - build.c;
    uint32_t total = build.a + build.len1 + build.len2 + build.len3;
    if (total < kBusDbData) {
        build.flags = kAllFits;
        return 0;
    }
    if (build.a + build.len3 >= kBusDbData) {
        build.moved3 = build.len3;
        build.len3 = 0;
        build.flags |= kSection3Moved;
    }
    if (build.a + build.len2 + build.len3 >= kBusDbData) {
        build.moved2 = build.len2;
        build.len2 = 0;
        build.flags |= kSection2Moved;
    }
    total = build.a + build.len1 + build.len2 + build.len3;
    for (int entry = kModuleEntries - 1; entry >= 0 && total >= kBusDbData; --entry) {
        const uint32_t size = build.headWord(kWordModuleTable + 2 * entry) >> 8;
        if (size == 0) continue;
        // The module sections lie at the end of section 1.
        if (size > build.len1) return kBusInvalid;
        build.movedModules += size;
        build.len1 -= size;
        total -= size;
        build.flags |= kModulesMoved;
        if (total < kBusDbData) build.firstToPlace = static_cast<uint16_t>(entry);
    }
    // What stays of section 1 must hold the head's words.
    return total < kBusDbData && build.a + build.len1 >= kHeadDataBytes ? 0 : kBusInvalid;
}

// Shortens the current module-section piece so that it cuts no module
// section, and gives the module sections inside it this DB's number and
// their offset behind its 16 head bytes.
void alignModuleSections(BusDbBuild& build) {
    if (build.firstToPlace == kNoEntryLeft) return;
    const uint32_t s = (build.source + build.partOffset) / 2;
    const uint32_t e = s + build.piece / 2;
    for (int entry = build.firstToPlace; entry < kModuleEntries; ++entry) {
        const uint16_t sizeDb = build.headWord(kWordModuleTable + 2 * entry);
        const uint32_t offset = build.headWord(kWordModuleTable + 2 * entry + 1);
        const uint32_t size = sizeDb >> 8;
        if (offset >= e || (offset < e && 2 * offset + size > 2 * e)) {
            if (offset > s) build.piece = std::min(build.piece, 2 * (offset - s));
            build.firstToPlace = static_cast<uint16_t>(entry);
            return;
        }
        if ((sizeDb & 0xFF) == (build.mainDb & 0xFF) && offset >= s) {
            build.setHeadWord(kWordModuleTable + 2 * entry, static_cast<uint16_t>((sizeDb & 0xFF00) | build.next));
            build.setHeadWord(kWordModuleTable + 2 * entry + 1, static_cast<uint16_t>(offset - s + kModuleHead / 2));
        }
    }
    build.firstToPlace = kNoEntryLeft;
}

// ---------------------------------------------------------------------------
// The DBs, in memory
// ---------------------------------------------------------------------------

std::string noteLinesAt(const BusDbBuild& build, uint32_t fromLine, uint32_t lines) {
    return std::string(build.listing() + static_cast<size_t>(fromLine) * kBusLine, static_cast<size_t>(lines) * kBusLine);
}

// A note line of blanks with the label from its third character.
std::string formatBusDataLabel(const char* label) {
    std::string line(kBusLine, ' ');
    line.replace(2, std::min(std::strlen(label), kBusLine - 2), label, std::min(std::strlen(label), kBusLine - 2));
    return line;
}

void putDataWord(std::vector<uint8_t>& data, int w, uint16_t value) {
    if (data.size() >= 2 * static_cast<size_t>(w) + 2) putWord(data.data() + 2 * w, value);
}

// Makes the DB of the code (kind and flags) with the number given, or the
// next number for the chain kinds.  0, or kBusNumberTooHigh after 956.
uint16_t writeBusDb(uint16_t code, uint16_t number, BusDbBuild& build) {
    const uint16_t kind = code & 0x0F;
    if (number > 255) {
        showMessage(kMsgLine, msg::kBusDbNumberTooHigh);
        return kBusNumberTooHigh;
    }
    BusDb db;
    db.number = number;
    db.code = code;
    const uint8_t* source = build.data();
    switch (kind) {
    case kKindOverwrite:
        db.data.assign(kOverwriteBytes, 0);
        break;
    case kKindMainWhole:
        db.data.assign(source, source + build.d);
        std::copy_n(build.head.data() + kBusFileHeader, kHeadDataBytes, db.data.begin());
        db.notes = noteLinesAt(build, 0, build.d / 2);
        break;
    case kKindMainRest: {
        const uint32_t front = build.a + build.len1;
        if (build.len2 != 0) build.setHeadWord(kWordSection2, static_cast<uint16_t>(kPlaceFlag | front / 2));
        if (build.len3 != 0)
            build.setHeadWord(kWordSection3, static_cast<uint16_t>(kPlaceFlag | (front + build.len2) / 2));
        db.data.assign(source, source + front);
        std::copy_n(build.head.data() + kBusFileHeader, kHeadDataBytes, db.data.begin());
        db.data.insert(db.data.end(), source + build.b, source + build.b + build.len2);
        db.data.insert(db.data.end(), source + build.c, source + build.c + build.len3);
        db.notes = noteLinesAt(build, 0, front / 2);
        if (build.len2 != 0) db.notes += noteLinesAt(build, build.b / 2, build.len2 / 2);
        if (build.len3 != 0) db.notes += noteLinesAt(build, build.c / 2, build.len3 / 2);
        break;
    }
    default: {
        const uint32_t from = build.source + build.partOffset;
        db.data.assign(source, source + build.headBytes);
        db.data.insert(db.data.end(), source + from, source + from + build.piece);
        db.notes = noteLinesAt(build, 0, static_cast<uint32_t>(build.headBytes / 2));
        if (kind == kKindSection3 || kind == kKindSection2 || kind == kKindSectionNext)
            db.notes.replace(kWordPieceLink * kBusLine, kBusLine, formatBusDataLabel(kChainInRange));
        db.notes += noteLinesAt(build, from / 2, build.piece / 2);
        break;
    }
    }
    if (kind == kKindSection3) build.setHeadWord(kWordSection3, number);
    if (kind == kKindSection2) build.setHeadWord(kWordSection2, number);

    build.next = static_cast<uint16_t>(number + 1);
    if (kind >= kKindSection3) putDataWord(db.data, kWordNext, build.next);
    if (code & kLastOfChain) {
        putDataWord(db.data, kWordNext, build.chainBefore);
        build.chainBefore = build.chainFirst;
        build.chainFirst = build.next;
    }
    if (code & kPieceEnds) putDataWord(db.data, kWordPieceLink, kChainEnd);
    if (code & kPieceLinked) putDataWord(db.data, kWordPieceLink, build.next);
    if (kind >= kKindSection3 && kind != kKindMainRest && db.data.size() > kCodeByte)
        db.data[kCodeByte] = static_cast<uint8_t>(code);
    build.dbs.push_back(std::move(db));
    return 0;
}

// The chain of one moved part: kKindSection3, kKindSection2 or
// kKindModules.
uint16_t writeBusDbSection(uint16_t kind, BusDbBuild& build) {
    const bool modules = kind == kKindModules;
    build.headBytes = modules ? kModuleHead : kSectionHead;
    const uint32_t length = kind == kKindSection3 ? build.moved3 : kind == kKindSection2 ? build.moved2 : build.movedModules;
    build.source = kind == kKindSection3 ? build.c : kind == kKindSection2 ? build.b : build.a + build.len1;
    build.partOffset = 0;
    const auto flagsFor = [&](uint32_t rest) -> uint16_t {
        if (modules) return rest != 0 ? 0 : kLastOfChain;
        return rest != 0 ? kPieceLinked : static_cast<uint16_t>(kLastOfChain | kPieceEnds);
    };
    build.piece = build.headBytes + length <= kBusDbData ? length : static_cast<uint32_t>(kBusDbData - build.headBytes);
    if (modules) alignModuleSections(build);
    uint32_t rest = length - build.piece;
    uint16_t result = writeBusDb(static_cast<uint16_t>(kind | flagsFor(rest)), build.next, build);
    while (result == 0 && rest != 0) {
        build.partOffset += build.piece;
        if (rest <= build.piece) build.piece = rest;
        if (modules) alignModuleSections(build);
        rest -= build.piece;
        const uint16_t next = modules ? kKindModulesNext : kKindSectionNext;
        result = writeBusDb(static_cast<uint16_t>(next | flagsFor(rest)), build.next, build);
    }
    build.partOffset = 0;
    build.source = 0;
    return result;
}

// Every DB of the build, in the order they are written.
uint16_t makeBusDbs(BusDbBuild& build) {
    build.setHeadWord(kWordOverwrite, static_cast<uint16_t>(build.mainDb + 1));
    uint16_t result = writeBusDb(kKindOverwrite, static_cast<uint16_t>(build.mainDb + 1), build);
    build.chainFirst = build.next;
    if (result != 0) return result;
    if (build.flags == kAllFits) return writeBusDb(kKindMainWhole, build.mainDb, build);
    if (build.flags & kSection3Moved) result = writeBusDbSection(kKindSection3, build);
    if (result == 0 && (build.flags & kSection2Moved)) result = writeBusDbSection(kKindSection2, build);
    if (result == 0 && (build.flags & kModulesMoved)) result = writeBusDbSection(kKindModules, build);
    if (result == 0) result = writeBusDb(kKindMainRest | kLastOfChain, build.mainDb, build);
    return result;
}

// The block file of a DB: program file header, block header, format
// bytes, data padded to R, note lines.
std::vector<uint8_t> busDbFile(const BusDb& db, const SessionRecord& project) {
    const bool overwrite = (db.code & 0x0F) == kKindOverwrite;
    const size_t n = db.data.size();
    const size_t rounded = (n + 7) / 8 * 8;
    const size_t headerBytes = g_headerBytes;
    std::vector<uint16_t> words(headerBytes / 2 + rounded / 4 + rounded / 2, 0);
    const auto put = [&](size_t w, uint16_t value) {
        if (w < headerBytes / 2) words[w] = value;
    };
    put(0, kDbMagic);
    put(1, 0xA5A5);
    put(2, static_cast<uint16_t>((overwrite ? 0x87 : 0x97) | ((rounded / 8) & 0xFF) << 8));
    put(3, db.number);
    put(9, static_cast<uint16_t>((headerBytes + rounded / 2 + rounded) / 4));
    const char* name = overwrite ? "PAA-OVRR" : "KL-BUS-1";
    for (size_t i = 0; i < 4; ++i)
        put(10 + i, static_cast<uint16_t>(static_cast<uint8_t>(name[2 * i]) << 8 | static_cast<uint8_t>(name[2 * i + 1])));
    std::vector<uint8_t> body(rounded / 2 + rounded, 0);
    for (size_t w = 0; w < rounded / 2; ++w) body[w] = 2 * w < n ? (overwrite ? 0xA0 : 0xC0) : 0;
    std::copy(db.data.begin(), db.data.end(), body.begin() + static_cast<std::ptrdiff_t>(rounded / 2));
    for (size_t i = 0; i < body.size() / 2; ++i) words[headerBytes / 2 + i] = getWord(body.data() + 2 * i);
    uint16_t stamp[2] = {};
    getBlockTimeStamp(stamp);
    put(6, stamp[0]);
    put(7, stamp[1]);
    updateRecordCheckWord(words.data(), words.size());

    const auto fileHeader = fileHeaderBytes(project);
    std::vector<uint8_t> bytes(fileHeader.begin(), fileHeader.end());
    bytes.reserve(bytes.size() + 2 * words.size() + db.notes.size());
    for (uint16_t w : words) appendWord(bytes, w);
    bytes.insert(bytes.end(), db.notes.begin(), db.notes.end());
    return bytes;
}

// ---------------------------------------------------------------------------
// The previous chain
// ---------------------------------------------------------------------------

// Whether the DB file of the number is one that deleteDbFile removes: a
// fieldbus DB by its header name.
bool isFieldbusDbFile(uint16_t number, const SessionRecord& project) {
    uint8_t header[kBlockDataHeaderBytes] = {};
    if (readBlockData(static_cast<uint16_t>(kBlockDB | number), 0, header, nullptr, 0, project) != 0) return false;
    return isFieldbusDbHeader(header);
}

// The DBs of the previous build: every fieldbus DB of the project with the
// overwrite DB its word 238 names and the DBs its words 6 and 3 lead to.
// Only numbers 10-255 are taken, each once, never DB002 or the
// selective-shutdown DB.
std::vector<uint16_t> previousBusDbs(const SessionRecord& project, uint8_t shutdownDb) {
    std::array<bool, 256> seen{};
    std::vector<uint16_t> found;
    const auto allowed = [&](uint32_t number) {
        return number >= 10 && number <= 255 && number != kDb002 && number != shutdownDb && !seen[number];
    };
    const auto readWords = [&](uint16_t number, uint8_t* data, uint16_t count) {
        uint8_t header[kBlockDataHeaderBytes] = {};
        return readBlockData(static_cast<uint16_t>(kBlockDB | number), count, header, data, count, project) == 0;
    };
    uint16_t list[kConfigDbListWords] = {};
    const uint16_t count = findConfigDbs(kParamsNoBusConfig, list, project);
    std::vector<uint16_t> listed;
    for (uint16_t i = 0; i < count; ++i) listed.push_back(list[i] & 0xFF);
    std::sort(listed.begin(), listed.end());
    for (uint16_t d : listed) {
        if (!allowed(d)) continue;
        seen[d] = true;
        std::array<uint8_t, kPreviousHeadBytes> first{};
        if (readWords(d, first.data(), kPreviousHeadBytes)) {
            const uint16_t overwrite = wordOf(first.data(), kWordOverwrite);
            if (allowed(overwrite)) {
                seen[overwrite] = true;
                found.push_back(overwrite);
            }
            // The second chain through word 6, then the chain through word 3
            // of the last DB read.
            std::array<uint8_t, kLinkBytes> last{};
            std::copy_n(first.begin(), last.size(), last.begin());
            const auto follow = [&](uint16_t e) {
                seen[e] = true;
                std::array<uint8_t, kLinkBytes> read{};
                if (!readWords(e, read.data(), kLinkBytes)) return false;
                last = read;
                found.push_back(e);
                return true;
            };
            for (uint16_t e = wordOf(last.data(), kWordSecondChain) & 0xFF; e != 0 && allowed(e) && follow(e);
                 e = wordOf(last.data(), kWordSecondChain) & 0xFF) {
            }
            for (uint16_t e = wordOf(last.data(), kWordNext); e != kChainEnd && allowed(e) && follow(e);
                 e = wordOf(last.data(), kWordNext)) {
            }
        }
        found.push_back(d);
    }
    return found;
}

}  // namespace

// ---------------------------------------------------------------------------
// The build
// ---------------------------------------------------------------------------

// 0; 21 "KR_LNK.KN1" missing (905 shown) or a DB in the way not to be
// overwritten; 8 the file is damaged, or the main DB stays too large; 20 a
// DB number above 255 (956 shown); 1 a DB file cannot be created; 4 a
// write failed.  Before anything is removed or written the file is checked
// and every DB made, so that a failure leaves every file as it was.
uint16_t buildBusDbs() {
    plat::noteCall("buildBusDbs");
    const SessionRecord* project = g_configProject;
    if (project == nullptr) return kBusRefused;
    const uint8_t shutdownDb = g_configDbHeader != nullptr ? g_configDbHeader->shutdownDb : 0;

    BusDbBuild build;
    uint16_t result = readBusData(*project, build);
    if (result == 0) result = layOut(build);
    if (result == 0) result = makeBusDbs(build);
    if (result != 0) return result;

    // The previous chain goes, but only its fieldbus DBs: any other file
    // in the way of a new DB is overwritten only when the user says so.
    const std::vector<uint16_t> previous = previousBusDbs(*project, shutdownDb);
    std::vector<bool> goes(256, false);
    for (uint16_t number : previous) goes[number] = isFieldbusDbFile(number, *project);
    for (const BusDb& db : build.dbs) {
        const std::string name = dbName(db.number);
        if (goes[db.number] || blockFileExists(*project, name.c_str()) == 0) continue;
        if (showMessageArgWithHelp(kMsgQuestionYesEsc, msg::kBusDbOverwriteQuestion, name.c_str(),
                                   help::kBusDbOverwrite) != kAnswerYes)
            return kBusRefused;
    }

    // Each new DB beside its target first; none is put in place before all
    // are written.
    std::vector<std::unique_ptr<plat::ReplacementFile>> files;
    std::vector<bool> rewritten(256, false);
    for (const BusDb& db : build.dbs) {
        showWaitProgress('.');
        char path[kPathBufferSize] = {};
        const std::string name = dbName(db.number);
        if (blockFilePath(*project, path, name.c_str()) == 0) return kBusNotCreated;
        const std::string target = locatedFile(path);
        if (!makeReplaceable(target.c_str(), 0)) return kBusNotCreated;
        auto file = std::make_unique<plat::ReplacementFile>();
        if (file->create(target) != 0) return kBusNotCreated;
        const std::vector<uint8_t> bytes = busDbFile(db, *project);
        if (file->write(bytes.data(), bytes.size()) != 0) return kBusWriteFailed;
        files.push_back(std::move(file));
        rewritten[db.number] = true;
    }
    for (auto& file : files)
        if (file->commit() != 0) return kBusWriteFailed;
    char name[8] = {};
    for (uint16_t number : previous)
        if (!rewritten[number]) deleteDbFile(number, name, *project);
    return 0;
}

// ---------------------------------------------------------------------------
// The chain and its stamps
// ---------------------------------------------------------------------------

uint16_t collectBusDbChain(uint16_t* list, size_t capacity) {
    const SessionRecord* project = g_configProject;
    const ControllerParameters* params = g_configDbHeader != nullptr ? g_configDbHeader : &g_controllerParams;
    std::array<bool, 256> seen{};
    size_t count = 0;
    const auto add = [&](uint32_t number) {
        if (number == 0 || number > 255 || seen[number] || count >= capacity) return false;
        seen[number] = true;
        list[count++] = static_cast<uint16_t>(number);
        return true;
    };
    const uint16_t d = params->busDb;
    if (d == 0 || project == nullptr) return 0;
    add(d);
    uint8_t header[kBlockDataHeaderBytes] = {};
    std::array<uint8_t, 500> main{};
    if (readBlockData(static_cast<uint16_t>(kBlockDB | d), main.size(), header, main.data(), main.size(), *project) != 0)
        return static_cast<uint16_t>(count);
    const uint16_t overwrite = wordOf(main.data(), kWordOverwrite);
    add(overwrite);
    const uint16_t first = wordOf(main.data(), kWordNext);
    // The chain from the first link; the first link itself last.
    std::array<bool, 256> followed{};
    followed[d] = true;
    for (uint16_t e = first; e != 0 && e <= 255 && !followed[e];) {
        followed[e] = true;
        std::array<uint8_t, 50> piece{};
        if (readBlockData(static_cast<uint16_t>(kBlockDB | e), piece.size(), header, piece.data(), piece.size(),
                          *project) != 0)
            break;
        e = wordOf(piece.data(), kWordNext);
        if (e != 0 && e <= 255 && e != first) add(e);
    }
    if (first != 0) add(first);
    return static_cast<uint16_t>(count);
}

uint16_t checkBusDbStamps(uint16_t mode) {
    plat::noteCall("checkBusDbStamps " + std::to_string(mode));
    const ControllerParameters* params = g_configDbHeader != nullptr ? g_configDbHeader : &g_controllerParams;
    if (params->optionBits & kParamsNoBusConfig) return 0;
    const SessionRecord* project = g_configProject;
    if (project == nullptr) return kDbDiffers;
    char path[kPathBufferSize] = {};
    plat::FileEntry saved;
    if (projectFilePath(*project, path, kSavedBusName) == 0 || !plat::fileStatus(locatedFile(path), saved))
        return kDbDiffers;
    std::array<uint16_t, kBusChainCapacity> chain{};
    const uint16_t count = collectBusDbChain(chain.data(), chain.size());
    for (uint16_t i = 0; i < count; ++i) {
        const std::string name = dbName(chain[i]);
        if (blockFilePath(*project, path, name.c_str()) == 0) return kDbDiffers;
        const std::string file = locatedFile(path);
        if (mode == 2) {
            plat::FileEntry entry;
            if (!plat::fileStatus(file, entry) || std::llabs(entry.writeTime - saved.writeTime) > kBusStampTolerance)
                return kDbDiffers;
        } else if (mode == 3) {
            plat::OpenFile open(plat::fileOpen(file, plat::kOpenReadWrite));
            if (!open.isOpen()) return kDbDiffers;
            open.close();
            if (!plat::setFileTimes(file, saved)) return kDbDiffers;
        } else {
            return kDbDiffers;
        }
    }
    return 0;
}
