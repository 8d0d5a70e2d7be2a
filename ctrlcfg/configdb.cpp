// The configuration data blocks of a fail-safe project: DB002 with the
// controller configuration and the selective-shutdown DB, their fill
// templates, their note lines, their reader and their build.
//
// Configuration DB file (16-bit words low byte first):
//   0            32 bytes  program file header
//   32           36 bytes  block header: words 0-1 0x5A5A 0xA5A5; word 2 low
//                          byte 0x97, high byte the format units U (218 or
//                          222 for DB002; 0 = 256 for the selective-shutdown
//                          DB); word 3 the block number; word 5 the check
//                          word; words 6-7 the time stamp; word 9 the length
//                          in 4-byte units (663, 675 or 777); words 10-13
//                          the name ("SYS-DB2", "SYS-DB-1"), two characters
//                          a word, the first in the high byte
//   68           4U bytes  format bytes, one per data word (0xA0 Y, 0xB0 C,
//                          0xC0 H, 0xD0 M, 0xE0 F)
//   68 + 4U      8U bytes  data words
//   68 + 12U               note lines of 45 characters, without line ends:
//                          872 for DB002 in both forms, 1024 for the
//                          selective-shutdown DB
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "platform/files.h"
#include "shell/blockimage.h"
#include "shell/checkwords.h"
#include "shell/fileaccess.h"
#include "shell/filewords.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

// ---------------------------------------------------------------------------
// Fill templates
// ---------------------------------------------------------------------------
//
// A template is a row of 16-bit words ended by 0.  Positions count values,
// each a byte or (code bit 0) a word:
//   0x5000 + n      skip n values (only in front of an item)
//   0x4000 + k<<8 + r  the next k items, r times
//   0x7000 + n      the next n words are n values
//   c               the next word, c times

constexpr uint16_t kTplSkip = 0x5000;
constexpr uint16_t kTplGroup = 0x4000;
constexpr uint16_t kTplLiteral = 0x7000;
constexpr uint16_t kUnset = 0xFFFF;

constexpr uint16_t group(int items, int times) { return static_cast<uint16_t>(kTplGroup | items << 8 | times); }
constexpr uint16_t skip(int n) { return static_cast<uint16_t>(kTplSkip + n); }
constexpr uint16_t literal(int n) { return static_cast<uint16_t>(kTplLiteral + n); }

constexpr uint16_t kY = 0xA0, kC = 0xB0, kH = 0xC0, kM = 0xD0, kF = 0xE0;

// Block headers: 18 words each.  The name stands two characters a word.
constexpr uint16_t kHeader872[] = {literal(18), 0x5A5A, 0xA5A5, 218 << 8 | 0x97, 2, 0, 0, 0, 0, 0, 663,
                                   0x5359, 0x532D, 0x4442, 0x3200, 0, 0, 0, 0, 0};
constexpr uint16_t kHeader888[] = {literal(18), 0x5A5A, 0xA5A5, 222 << 8 | 0x97, 2, 0, 0, 0, 0, 0, 675,
                                   0x5359, 0x532D, 0x4442, 0x3200, 0, 0, 0, 0, 0};
constexpr uint16_t kHeaderShutdown[] = {literal(18), 0x5A5A, 0xA5A5, 0x0097, 0, 0, 0, 0, 0, 0, 777,
                                        0x5359, 0x532D, 0x4442, 0x2D31, 0, 0, 0, 0, 0};

// DB002's format bytes: basic data F; words 6-99 H; the XW input entries
// (Y, Y, F, F); 388-399 H; the XW output entries Y; 544-549 H; 550 Y; the
// pulse masks M; 839 H; the alarms (and in the 888-word form the slot
// modules and 7 words) Y.
constexpr uint16_t kFormats872[] = {6,  kF, 14, kH,  18, kH, 62, kH, group(2, 72), 2, kY, 2, kF, 12, kH,
                                    144, kY, 6, kH, 1,  kY, 288, kM, 1, kH, 32, kY, 0};
constexpr uint16_t kFormats888[] = {6,  kF, 14, kH,  18, kH, 62, kH, group(2, 72), 2, kY, 2, kF, 12, kH,
                                    144, kY, 6, kH, 1,  kY, 288, kM, 1, kH, 48, kY, 0};
// The selective-shutdown DB's: the identification C; words 2-4 H; the
// reactions and signal groups Y; 165-788 H; the output pairs Y; 1023 H.
constexpr uint16_t kFormatsShutdown[] = {2, kC, 3, kH, 160, kY, 624, kH, 234, kY, 1, kH, 0};

// A new configuration: basic data 50, 50, 30, 2, 3, 5; words 6-19 unset;
// the identification pairs 0; words 38-550 unset; the pulse masks 0; 839
// and the alarms unset; the slot modules 0.
constexpr uint16_t kDefaults888[] = {literal(6), 50, 50, 30, 2, 3, 5, 14, kUnset, 18, 0,
                                     513, kUnset, 288, 0, 33, kUnset, 16, 0, 0};
// What a change of the controller type resets: words 6-19, 38-99, 388-399,
// 544-549 and 839.
constexpr uint16_t kReset[] = {skip(6), 14, kUnset, skip(18), 62, kUnset, skip(288), 12, kUnset,
                               skip(144), 6, kUnset, skip(289), 1, kUnset, 0};
// The selective-shutdown DB: "ZLK ", 0xFFFE, 0, 0; the reactions unset;
// the signal groups 0; the rest unset.
constexpr uint16_t kDefaultsShutdown[] = {literal(5), 0x4C5A, 0x204B, 0xFFFE, 0, 0, 16, kUnset,
                                          144, 0, 859, kUnset, 0};

struct Template {
    uint16_t key;
    const uint16_t* words;
};
constexpr Template kTemplates[] = {
    {0, kHeader872},          {2, kFormats872},   {8, kReset},           {128, kHeader888},
    {130, kFormats888},       {132, kDefaults888}, {136, kReset},        {256, kHeaderShutdown},
    {258, kFormatsShutdown},  {260, kDefaultsShutdown},
};

// The copy keys: the format bytes in front of the table and the table's
// words.
struct CopyKey {
    uint16_t key;
    size_t formatBytes;
    size_t words;
};
constexpr CopyKey kCopyKeys[] = {{6, 872, 872}, {134, 888, 888}, {262, 1024, 1024}};

const uint16_t* templateOf(uint16_t key) {
    for (const Template& t : kTemplates)
        if (t.key == key) return t.words;
    return nullptr;
}

// Runs a template: put(position, value) for each value produced.
template <typename Put>
void runTemplate(const uint16_t* t, Put put) {
    size_t pos = 0;
    size_t i = 0;
    while (t[i] != 0) {
        uint16_t w = t[i];
        if (w >= kTplSkip && w < kTplSkip + 0x800) {
            pos += w - kTplSkip;
            w = t[++i];
            if (w == 0) return;
        }
        size_t items = 1;
        int times = 1;
        if (w >= kTplGroup && w < kTplSkip) {
            items = (w >> 8) & 0x0F;
            times = w & 0xFF;
            ++i;
        }
        const size_t start = i;
        for (; times > 0; --times) {
            i = start;
            for (size_t item = 0; item < items; ++item) {
                const uint16_t c = t[i];
                if (c >= kTplLiteral) {
                    const size_t n = c - kTplLiteral;
                    for (size_t k = 0; k < n; ++k) put(pos++, t[i + 1 + k]);
                    i += 1 + n;
                } else {
                    for (uint16_t k = 0; k < c; ++k) put(pos++, t[i + 1]);
                    i += 2;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Note lines
// ---------------------------------------------------------------------------

// Pattern codes: 1 character 0 of the substitution text, 2 its characters 4
// and 5, 3 the whole text, 4 its characters 8 and 9.
enum Label : uint8_t {
    kLabelNone = 0,
    kLabelFixedModule = 99,
};
struct LabelPattern {
    const char* text;
    uint8_t kind;
};
// Labels 0-21.
constexpr LabelPattern kLabels[] = {
    {" ---", 0},
    {" FS program block runtime ........ [1-100]", 0},
    {" ST program block runtime ....... [0,5-99]", 0},
    {" Minimum scan time ........... [1-100,---]", 0},
    {" Number of PII read attempts  ..... [1-50]", 0},
    {" DI_test time   .................    [1-5]", 0},
    {" \x03 ", 1},
    {"  ... (16-31)  ", 0},
    {" Slot no., moment ... XWO \x02 ", 2},
    {" Start addr., Len. ", 0},
    {" Alignment ", 0},
    {" Tolerance ", 0},
    {" Slot no.,  moment ... XWO\x02 ", 3},
    {" Start addr., Len. ", 0},
    {" Test pulse assignment:  DOT [0-17], Max. [0-15] ", 0},
    {" Test pulse - \x02 ... sl-\x01: ( 0-15) ", 4},
    {" Test pulse - \x02  ", 4},
    {" Test pulse - \x02 ... sl-\x01: (16-31) ", 4},
    {" Test pulse - \x02 ", 4},
    {" Alarm  OB 1\x02 ... sl-\x01 . \x04  ", 5},
    {" Alarm  OB 1\x02          . \x04  ", 5},
    {" Max. alarm reaction time .... [2-100,---]", 0},
};
constexpr char kFixedModuleLine[] = " Built-in module of test pulses T0 and T1";

// The line program of DB002: 0x8000 + k<<8 + r repeats the next k items r
// times; an item n << 8 | label gives n lines of the label.
constexpr uint16_t line(int n, int label) { return static_cast<uint16_t>(n << 8 | label); }
constexpr uint16_t lineGroup(int items, int times) { return static_cast<uint16_t>(0x8000 | items << 8 | times); }
constexpr uint16_t kNoteProgram[] = {
    line(1, 1), line(1, 2), line(1, 3), line(1, 4), line(1, 5), line(1, 21), line(14, 0),
    lineGroup(2, 9), line(1, 6), line(1, 7),
    line(62, 0),
    lineGroup(4, 72), line(1, 8), line(1, 9), line(1, 10), line(1, 11),
    line(12, 0),
    lineGroup(2, 72), line(1, 12), line(1, 13),
    line(1, kLabelFixedModule), line(5, 0), line(1, 14),
    lineGroup(4, 9), line(1, 15), line(15, 16), line(1, 17), line(15, 18),
    line(1, 0), line(32, 19), 0};

// The labels of the 872 lines.
std::vector<uint8_t> noteLabels() {
    std::vector<uint8_t> labels;
    for (size_t i = 0; kNoteProgram[i] != 0;) {
        size_t items = 1;
        int times = 1;
        if (kNoteProgram[i] & 0x8000) {
            items = (kNoteProgram[i] >> 8) & 0x0F;
            times = kNoteProgram[i] & 0xFF;
            ++i;
        }
        for (; times > 0; --times)
            for (size_t k = 0; k < items; ++k)
                labels.insert(labels.end(), kNoteProgram[i + k] >> 8, static_cast<uint8_t>(kNoteProgram[i + k]));
        i += items;
    }
    return labels;
}

// Two digits at text[at], a leading zero dropped (the digit moves left and
// a blank follows).
void putShortNumber(char* text, unsigned value) {
    value %= 100;
    if (value < 10) {
        text[0] = static_cast<char>('0' + value);
        text[1] = ' ';
    } else {
        text[0] = static_cast<char>('0' + value / 10);
        text[1] = static_cast<char>('0' + value % 10);
    }
}

void putDigits(char* text, unsigned value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// A line of 45 characters from a pattern and a substitution text.
void buildLine(const char* pattern, const char* subst, uint8_t* out) {
    size_t col = 0;
    auto add = [&](char c) {
        if (col < kNoteLineBytes) out[col++] = static_cast<uint8_t>(c);
    };
    for (const char* p = pattern; *p != '\0'; ++p) {
        switch (*p) {
        case 1: add(subst[0]); break;
        case 2: add(subst[4]); add(subst[5]); break;
        case 3:
            for (const char* s = subst; *s != '\0'; ++s) add(*s);
            break;
        case 4: add(subst[8]); add(subst[9]); break;
        default: add(*p); break;
        }
    }
    while (col < kNoteLineBytes) out[col++] = ' ';
}

// The alarm table's slot of alarm i, and its input (0-31); 0xFF for an
// alarm without a position.
void alarmOf(int i, unsigned& slot, unsigned& input) {
    slot = 0xFF;
    input = 0;
    if (g_alarmTable == nullptr) return;
    const uint8_t position = g_alarmTable[i];
    if (position >= 2 * kConfigSlots) return;
    slot = position >> 1;
    input = (g_alarmTable[32 + i] >> 3) + ((position & 1) ? 16 : 0);
}

// ---------------------------------------------------------------------------
// The selective-shutdown DB's note lines
// ---------------------------------------------------------------------------

enum class Numbering { None, Step2, Step1, Group, Alternate };
struct ShutdownRow {
    uint16_t line;
    const char* title;
    Numbering numbering;
};
constexpr ShutdownRow kShutdownRows[] = {
    {0, " Identification ... DB configuration", Numbering::None},
    {2, " Identification ... Module shutdown", Numbering::None},
    {3, " reserved", Numbering::None},
    {4, " Identification ... VG version listing", Numbering::None},
    {5, " Reaction types", Numbering::None},
    {21, " Signal groups", Numbering::Step2},
    {165, " reserved", Numbering::Group},
    {405, " XW-E ... overwrite values", Numbering::Group},
    {477, " reserved", Numbering::Step1},
    {597, " XW-A ... overwrite values", Numbering::Step1},
    {669, " reserved", Numbering::Step1},
    {789, " Output pairs", Numbering::Step1},
    {1023, " reserved", Numbering::Alternate},
};

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

constexpr size_t kNameBytes = 6;
constexpr uint16_t kMagic = 0x5A5A;
constexpr int kLengthWord = 9;
constexpr uint16_t kDb002ShortUnits = 218;
constexpr uint16_t kDb002LongUnits = 222;
constexpr uint16_t kShutdownUnits = 256;
constexpr size_t kDb002ClearedAt = 1744;
constexpr size_t kDb002Cleared = 32;
constexpr uint8_t kIdentification[] = {'Z', 'L', 'K', ' '};
constexpr uint16_t kConfigFormatMask = 0xFFF0;
constexpr uint16_t kShortFormat = 0x20;
constexpr uint16_t kAttributeSelector = 4;
constexpr uint16_t kAttributeMarked = 0x08;
// The bus configurator's mode that generates the bus data; it gives it back
// when done.
constexpr uint16_t kGenerateBusData = 4;

struct DbName {
    char name[kNameBytes] = {};
    std::string path;  // the existing file in any case, else the name a new file gets
    bool named = false;
};

DbName dbFilePath(uint16_t dbNumber, const SessionRecord& project) {
    DbName db;
    formatBlockName(static_cast<uint16_t>(kBlockDB | (dbNumber & 0xFF)), db.name);
    char path[kPathBufferSize] = {};
    db.named = blockFilePath(project, path, db.name) != 0;
    if (db.named) db.path = locatedFile(path);
    return db;
}

// The data units a configuration DB's header announces: its length word
// less the block header and the format units; negative when the length
// word is too small for them.
int32_t dataUnitsOf(const uint16_t* header) {
    return static_cast<int32_t>(header[kLengthWord]) - g_headerUnits - configDbFormatUnits(header);
}

void showWithName(uint16_t kind, uint16_t number, uint16_t blockId) {
    char name[kNameBytes] = {};
    formatBlockName(blockId, name);
    showMessage(kind, number, name);
}

SessionRecord* projectOfSession() { return g_configProject; }

}  // namespace

// ---------------------------------------------------------------------------
// Templates
// ---------------------------------------------------------------------------

uint16_t fillConfigSection(uint16_t code, uint8_t* dest, size_t capacity, const uint16_t* table) {
    const uint16_t key = code & 0x3FE;
    for (const CopyKey& copy : kCopyKeys) {
        if (copy.key != key) continue;
        if (table != nullptr)
            for (size_t w = 0; w < copy.words && copy.formatBytes + 2 * w + 1 < capacity; ++w)
                putWord(dest + copy.formatBytes + 2 * w, table[w]);
        return static_cast<uint16_t>(g_headerBytes + copy.formatBytes + 2 * copy.words);
    }
    const uint16_t* t = templateOf(key);
    if (t == nullptr) return 0;
    const bool words = (code & 1) != 0;
    runTemplate(t, [&](size_t pos, uint16_t value) {
        if (words) {
            if (2 * pos + 1 < capacity) putWord(dest + 2 * pos, value);
        } else if (pos < capacity) {
            dest[pos] = static_cast<uint8_t>(value);
        }
    });
    return 0;
}

void fillConfigWords(uint16_t code, uint16_t* words, size_t count) {
    const uint16_t* t = templateOf(code & 0x3FE);
    if (t == nullptr || words == nullptr) return;
    runTemplate(t, [&](size_t pos, uint16_t value) {
        if (pos < count) words[pos] = value;
    });
}

// ---------------------------------------------------------------------------
// Note lines
// ---------------------------------------------------------------------------

std::vector<uint8_t> configDbNotes(const uint16_t* image) {
    const std::vector<uint8_t> labels = noteLabels();
    std::vector<uint8_t> out(kDb002NoteLines * kNoteLineBytes, ' ');
    unsigned bits = 0;
    unsigned lastAlarmSlot = 0x100;
    for (size_t l = 0; l < labels.size() && l < kDb002NoteLines; ++l) {
        uint8_t* text = out.data() + l * kNoteLineBytes;
        uint8_t label = labels[l];
        if (label == kLabelFixedModule) {
            buildLine(kFixedModuleLine, "", text);
            continue;
        }
        const uint16_t word = image[l];
        bool shown = true;
        switch (label) {
        case 6:
            bits = word != 0 ? (bits | 2) : (bits & ~2u);
            shown = bits & 2;
            break;
        case 7: shown = bits & 2; break;
        case 8:
        case 12:
            bits = (word != 0 && word != kUnset) ? (bits | 4) : (bits & ~4u);
            shown = bits & 4;
            break;
        case 9: case 10: case 11: case 13: shown = bits & 4; break;
        case 15:
        case 17:
            bits = word != 0 ? (bits | 8) : (bits & ~8u);
            shown = bits & 8;
            break;
        case 16:
        case 18:
            bits = word != 0 ? (bits | 16) : (bits & ~16u);
            shown = bits & 16;
            if ((bits & 16) && !(bits & 8)) {
                bits |= 8;
                label = label == 16 ? 15 : 17;
            }
            break;
        case 19:
            bits = word != kUnset ? (bits | 32) : (bits & ~32u);
            shown = bits & 32;
            break;
        default: break;
        }
        if (!shown) continue;

        char subst[64];
        std::memset(subst, ' ', sizeof subst);
        subst[sizeof subst - 1] = '\0';
        switch (kLabels[label].kind) {
        case 1: {
            // The slot's module as the hardware registry lists it.
            char description[64] = {};
            formatModuleDescription(static_cast<uint16_t>((l - 20) / 2), 1, 3, description, sizeof description);
            description[1] = ':';
            description[50] = '\0';
            std::memcpy(subst, description, 51);
            break;
        }
        case 2:
        case 3: {
            const unsigned slot = image[l] >> 8;
            subst[0] = static_cast<char>('0' + slot % 10);
            putShortNumber(subst + 4, (image[l + 1] >> 8) + 8 * slot);
            break;
        }
        case 4: {
            const size_t at = l - 551;
            subst[0] = static_cast<char>('0' + (at / 32) % 10);
            putShortNumber(subst + 4, at & 15);
            break;
        }
        case 5: {
            const int i = static_cast<int>(l - 840);
            unsigned slot = 0, input = 0;
            alarmOf(i, slot, input);
            putShortNumber(subst + 4, static_cast<unsigned>(l - 800));
            subst[0] = slot < 10 ? static_cast<char>('0' + slot) : ' ';
            if (slot < 10) putDigits(subst + 8, input, 2);
            if (slot == lastAlarmSlot) label = 20;
            lastAlarmSlot = slot;
            break;
        }
        default: break;
        }
        buildLine(kLabels[label].text, subst, text);
    }
    return out;
}

std::vector<uint8_t> shutdownDbNotes() {
    std::vector<uint8_t> out(kShutdownNoteLines * kNoteLineBytes, ' ');
    size_t l = 0;
    for (const ShutdownRow& row : kShutdownRows) {
        unsigned k = 0;
        for (unsigned run = 1; l < row.line; ++l, ++run) {
            char* text = reinterpret_cast<char*>(out.data() + l * kNoteLineBytes);
            switch (row.numbering) {
            case Numbering::None: break;
            case Numbering::Step2:
            case Numbering::Step1:
                k += row.numbering == Numbering::Step2 ? 2 : 1;
                putDigits(text + 4, k, 3);
                break;
            case Numbering::Group:
                k += run % 16 == 0 ? 226 : 2;
                putDigits(text + 7, k & 0xFF, 2);
                if ((k & 0xFF) == 0) {
                    putDigits(text + 4, (k >> 8) & 0xFF, 2);
                    text[6] = '.';
                }
                break;
            case Numbering::Alternate:
                if (run % 2 == 1) ++k;
                else putDigits(text + 4, k, 3);
                break;
            }
        }
        if (l < kShutdownNoteLines) {
            buildLine(row.title, "", out.data() + l * kNoteLineBytes);
            ++l;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

uint16_t configDbFormatUnits(const uint16_t* headerWords) {
    const uint16_t units = headerWords[2] >> 8;
    constexpr uint16_t kShortestWithUnits = 9;
    if (units == 0 && headerWords[kLengthWord] > kShortestWithUnits) return kShutdownUnits;
    return units;
}

bool isDb002Header(const uint8_t* blockHeader) {
    const uint16_t units = getWord(blockHeader + 4) >> 8;
    return getWord(blockHeader) == kMagic && (units == kDb002ShortUnits || units == kDb002LongUnits);
}

uint16_t reportDbFileResult(uint16_t result, uint16_t blockId) {
    static constexpr uint16_t kNumbers[] = {0,
                                            msg::kDbFileNotOpened,
                                            msg::kDbFileNotClosed,
                                            msg::kDbFileNotRead,
                                            msg::kDbFileNotWritten,
                                            msg::kDbFileNotOpened,
                                            msg::kDbMarkedNotSaved,
                                            msg::kDbApprovedNotSaved,
                                            msg::kDbNotValid};
    if (result < 1 || result > 8) return 1;
    const uint16_t number = kNumbers[result];
    // The marks' texts name no block.
    if (number == msg::kDbMarkedNotSaved || number == msg::kDbApprovedNotSaved)
        showMessage(kMsgLine, number);
    else
        showWithName(kMsgLine, number, blockId);
    return 0;
}

namespace {

uint16_t readDbFileQuietly(uint16_t dbNumber, uint8_t* dataOut, uint8_t* headerOut, const SessionRecord& project) {
    const DbName db = dbFilePath(dbNumber, project);
    plat::OpenFile file(db.named ? plat::fileOpen(db.path, plat::kOpenRead) : -1);
    if (!file.isOpen()) return kDbMissing;

    uint8_t fileHeader[kFileHeaderSize];
    uint8_t header[kDbHeaderCapacity] = {};
    const size_t headerBytes = std::min<size_t>(g_headerBytes, kDbHeaderCapacity);
    if (!plat::readExactly(file.handle(), fileHeader, sizeof fileHeader) ||
        !plat::readExactly(file.handle(), header, headerBytes))
        return kDbReadError;
    // The two bytes behind a fail-safe header belong to the format bytes.
    if (headerBytes + 2 <= kDbHeaderCapacity) plat::fileRead(file.handle(), header + headerBytes, 2);
    if (headerOut != nullptr) std::memcpy(headerOut, header, kDbHeaderCapacity);
    uint16_t words[kDbHeaderCapacity / 2];
    for (size_t i = 0; i < kDbHeaderCapacity / 2; ++i) words[i] = getWord(header + 2 * i);
    if (words[0] != kMagic) return kDbInvalid;

    // The data must fit the buffer before they are read; what they are is
    // decided when they are there.
    const uint16_t units = configDbFormatUnits(words);
    const int32_t dataUnits = dataUnitsOf(words);
    if (dataUnits < 0 || static_cast<size_t>(dataUnits) > kDbMostDataUnits) return kDbInvalid;
    const size_t dataBytes = 4 * static_cast<size_t>(dataUnits);

    const int64_t dataAt = static_cast<int64_t>(kFileHeaderSize + g_headerBytes + 4 * units);
    if (plat::fileSeek(file.handle(), dataAt, 0) != dataAt || !plat::readExactly(file.handle(), dataOut, dataBytes))
        return kDbReadError;
    if (dbNumber == kDb002) {
        if (units != kDb002ShortUnits && units != kDb002LongUnits) return kDbSize;
        if (units == kDb002ShortUnits) std::memset(dataOut + kDb002ClearedAt, 0, kDb002Cleared);
        return kDbDone;
    }
    if (dataBytes < 6 || std::memcmp(dataOut, kIdentification, sizeof kIdentification) != 0 ||
        (getWord(dataOut + 4) & 1) != 0)
        return kDbInvalid;
    if (units != kShutdownUnits) return kDbSize;
    return kDbDone;
}

}  // namespace

uint16_t readDbFile(uint16_t dbNumber, uint8_t* dataOut, uint8_t* headerOut, const SessionRecord& project) {
    uint8_t header[kDbHeaderCapacity] = {};
    const uint16_t result = readDbFileQuietly(dbNumber, dataOut, headerOut != nullptr ? headerOut : header, project);
    if (dbNumber == kDb002 && g_configPageState != nullptr) {
        const uint8_t* h = headerOut != nullptr ? headerOut : header;
        uint16_t words[kDbHeaderCapacity / 2];
        for (size_t i = 0; i < kDbHeaderCapacity / 2; ++i) words[i] = getWord(h + 2 * i);
        g_configPageState->word[pagestate::kDbFormatUnits] = result == kDbDone ? configDbFormatUnits(words) : 0;
    }
    // A header of a size no configuration DB has (a damaged header) makes
    // the block as unusable as an invalid one, and is said the same way:
    // the defaults the caller falls back on are then not taken for the
    // file's.
    const uint16_t reported = result == kDbSize ? kDbInvalid : result;
    if (result != kDbMissing) reportDbFileResult(reported, static_cast<uint16_t>(kBlockDB | (dbNumber & 0xFF)));
    return result;
}

// ---------------------------------------------------------------------------
// Deleting a fieldbus DB
// ---------------------------------------------------------------------------

bool isFieldbusDbHeader(const uint8_t* blockHeader) {
    if (getWord(blockHeader) != kMagic) return false;
    char blockName[9] = {};
    for (int i = 0; i < 4; ++i) {
        const uint16_t w = getWord(blockHeader + 20 + 2 * i);
        blockName[2 * i] = static_cast<char>(w >> 8);
        blockName[2 * i + 1] = static_cast<char>(w & 0xFF);
    }
    return std::strcmp(blockName, "KL-BUS-1") == 0 || std::strcmp(blockName, "PAA-OVRR") == 0;
}

int16_t deleteDbFile(uint16_t dbNumber, char* name, const SessionRecord& project) {
    const DbName db = dbFilePath(dbNumber, project);
    if (name != nullptr) std::memcpy(name, db.name, kNameBytes);
    if (!db.named) return 0;
    // Only a fieldbus DB is removed: never DB002 or the selective-shutdown
    // DB, and never a block this build did not write.
    const uint8_t number = static_cast<uint8_t>(dbNumber & 0xFF);
    if (number == kDb002 || (g_configDbHeader != nullptr && number == g_configDbHeader->shutdownDb)) return 0;
    uint8_t header[kFileHeaderSize + kDbHeaderCapacity] = {};
    {
        plat::OpenFile file(plat::fileOpen(db.path, plat::kOpenRead));
        if (!file.isOpen() || !plat::readExactly(file.handle(), header, sizeof header)) return 0;
    }
    if (!isFieldbusDbHeader(header + kFileHeaderSize)) return 0;
    if (!plat::fileDelete(db.path)) {
        showMessage(kMsgStandingPrompt, msg::kDbNoAccess, db.name);
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------

namespace {

// Whether the configuration DB on file holds `count` words equal to
// `table`: 0 up to date, 12 different, 6 or 7 equal but marked or
// approved, or the reader's result.
uint16_t configDbState(uint16_t number, uint16_t count, const uint16_t* table, const SessionRecord& project) {
    std::vector<uint8_t> data(kDbDataCapacity, 0);
    uint8_t header[kDbHeaderCapacity] = {};
    const uint16_t read = readDbFile(number, data.data(), header, project);
    if (read != kDbDone) return read;
    uint16_t words[kDbHeaderCapacity / 2];
    for (size_t i = 0; i < kDbHeaderCapacity / 2; ++i) words[i] = getWord(header + 2 * i);
    const int32_t units = dataUnitsOf(words);
    const size_t have = units > 0 ? 2 * static_cast<size_t>(units) : 0;
    if (have != count || table == nullptr) return kDbDiffers;
    for (size_t w = 0; w < count; ++w)
        if (getWord(data.data() + 2 * w) != table[w]) return kDbDiffers;
    const uint16_t attributes = headerAttributeBits(words, kAttributeSelector);
    if (attributes == 0) return kDbDone;
    return (attributes & kAttributeMarked) ? kDbMarked : kDbApproved;
}

uint16_t busDbState() {
    if (g_configFlags & kFlagTypeChanged) return kDbDiffers;
    SessionRecord* project = projectOfSession();
    if (project == nullptr) return kDbDiffers;
    uint16_t c = copyBusConfigFiles(kBusFilesCompare, *project);
    if (c == 0) c = checkBusDbStamps(2);
    for (uint16_t pair : {kBusPairAdd, kBusPairComments, static_cast<uint16_t>(0x8000)})
        if (c == 0) c = copyBusConfigFiles(static_cast<uint16_t>(pair | kBusFilesCompare), *project);
    return c;
}

enum class Decision { Build, Skip, Cancel };

// The remembered answer of this configurator run, or the user's.
Decision decide(uint16_t blockId) {
    if (g_configFlags & kFlagWrite) return Decision::Build;
    if (g_configFlags & kFlagSkipWrite) return Decision::Skip;
    char name[kNameBytes] = {};
    formatBlockName(blockId, name);
    Decision decision = Decision::Cancel;
    const uint16_t answer = showMessageArgWithHelp(kMsgQuestionYesEsc, msg::kWriteConfigDbQuestion, name,
                                                   help::kWriteConfigDb);
    if (answer == kAnswerYes) {
        decision = Decision::Build;
        if (g_configFlags & kFlagCheckFailed) {
            const uint16_t sure = showMessageArgWithHelp(kMsgQuestionYesEsc, msg::kWriteDespiteErrorsQuestion, name,
                                                         help::kWriteDespiteErrors);
            decision = sure == kAnswerYes ? Decision::Build : sure == kAnswerNo ? Decision::Skip : Decision::Cancel;
        }
        if (decision == Decision::Build) restartWaitProgress();
    } else if (answer == kAnswerNo) {
        decision = Decision::Skip;
        if (g_configFlags & kFlagCheckFailed) {
            const uint16_t sure = showMessageArgWithHelp(kMsgQuestionYesEsc, msg::kSkipDespiteErrorsQuestion, name,
                                                         help::kSkipDespiteErrors);
            decision = sure == kAnswerYes ? Decision::Skip : Decision::Cancel;
        }
    }
    if (decision == Decision::Build) g_configFlags |= kFlagWrite;
    if (decision == Decision::Skip) g_configFlags |= kFlagSkipWrite;
    return decision;
}

// The block image of a configuration DB: header, format bytes, data.
std::vector<uint8_t> configDbImage(uint16_t number, const uint16_t* table) {
    const bool isDb002 = number == kDb002;
    const bool shortForm =
        isDb002 && g_configDbHeader != nullptr && (g_configDbHeader->configFormat & kConfigFormatMask) == kShortFormat;
    const uint16_t headerCode = isDb002 ? (shortForm ? kDb002Header872 : kDb002Header888) : kShutdownHeader;
    const uint16_t formatCode = isDb002 ? (shortForm ? kDb002Formats872 : kDb002Formats888) : kShutdownFormats;
    const uint16_t copyCode = isDb002 ? (shortForm ? kDb002Copy872 : kDb002Copy888) : kShutdownCopy;
    std::vector<uint8_t> image(g_headerBytes + 3 * 1024, 0);
    fillConfigSection(headerCode, image.data(), g_headerBytes);
    fillConfigSection(formatCode, image.data() + g_headerBytes, image.size() - g_headerBytes);
    const uint16_t length = fillConfigSection(copyCode, image.data() + g_headerBytes,
                                              image.size() - g_headerBytes, table);
    image.resize(length);
    if (!isDb002) image[6] = static_cast<uint8_t>(number);
    std::vector<uint16_t> words(image.size() / 2);
    for (size_t i = 0; i < words.size(); ++i) words[i] = getWord(image.data() + 2 * i);
    uint16_t stamp[2] = {};
    getBlockTimeStamp(stamp);
    words[6] = stamp[0];
    words[7] = stamp[1];
    updateRecordCheckWord(words.data(), words.size());
    for (size_t i = 0; i < words.size(); ++i) putWord(image.data() + 2 * i, words[i]);
    return image;
}

// Writes the DB file whole, through a new file that replaces the old one
// only when it is complete.  0, 1 the file cannot be created (or stays
// write-protected), 4 a write failed.
uint16_t writeConfigDb(uint16_t number, const uint16_t* table, const SessionRecord& project) {
    const DbName db = dbFilePath(number, project);
    if (!db.named) return kDbMissing;
    if (!makeReplaceable(db.path.c_str(), 0)) return kDbMissing;
    const std::vector<uint8_t> image = configDbImage(number, table);
    const std::vector<uint8_t> notes = number == kDb002 ? configDbNotes(table) : shutdownDbNotes();
    const auto fileHeader = fileHeaderBytes(project);
    plat::ReplacementFile file;
    if (file.create(db.path) != 0) return kDbMissing;
    if (file.write(fileHeader.data(), fileHeader.size()) != 0 || file.write(image.data(), image.size()) != 0 ||
        file.write(notes.data(), notes.size()) != 0 || file.commit() != 0)
        return kDbWriteError;
    return kDbDone;
}

// Saves the working bus configuration, generates the bus data and builds
// the fieldbus DBs.
uint16_t buildBus(bool& generationFailed) {
    SessionRecord* project = projectOfSession();
    if (project == nullptr) return kDbBusNotSaved;
    for (uint16_t pair : {static_cast<uint16_t>(0), kBusPairAdd, kBusPairComments, static_cast<uint16_t>(0x8000)}) {
        if (copyBusConfigFiles(pair, *project) != 0) {
            showMessage(kMsgLine, msg::kBusConfigNotSaved);
            return kDbBusNotSaved;
        }
    }
    // The generation gives 4 when it wrote "KR_LNK.KN1", the generator's
    // result when it failed (its message shown), 0 when the configuration
    // could not be loaded.
    BusSession bus;
    bus.mode = kGenerateBusData;
    bus.request.session = project;
    const uint16_t generated = busConfigSession(bus);
    if (generated == 0) {
        showMessage(kMsgLine, msg::kBusConfigNotSaved);
        return kDbBusNotSaved;
    }
    if (generated != kGenerateBusData) {
        generationFailed = true;
        return generated;
    }
    // From here the previous chain goes and the new one is written, also
    // when the build stops halfway.
    g_configFlags |= kFlagBlockWritten;
    const uint16_t built = buildBusDbs();
    if (built != 0) return built;
    checkBusDbStamps(3);
    return 0;
}

}  // namespace

// Results: 13 cancelled (also for a DB number outside its range); 1 the DB
// file could not be created (or stays write-protected); 4 a write failed;
// 100 the bus configuration could not be saved, or not loaded for the
// generation; the bus data generator's failure; a result of the fieldbus
// DB build; otherwise, when the DB was built or skipped, the check result
// (0 up to date, 12 different, 6 or 7 flagged and not written, 1 missing, 3
// unreadable, 8 invalid, 11 unexpected size; for the fieldbus DBs the first
// non-zero comparison).
uint16_t buildConfigurationDb(uint16_t code, uint16_t count, const uint16_t* table) {
    const bool bus = (code & kBuildBusDbs) != 0;
    const uint16_t number = code & 0xFF;
    const auto blockId = static_cast<uint16_t>(kBlockDB | number);
    SessionRecord* project = projectOfSession();
    // A number outside its range is refused before anything is compared or
    // asked.
    const bool outOfRange = bus ? !busDbNumberValid(number) : (number != kDb002 && !shutdownDbNumberValid(number));
    if (outOfRange) {
        showWithName(kMsgLine, msg::kDbNumberOutOfRange, blockId);
        return kDbCancelled;
    }
    if (!bus && project == nullptr) return kDbMissing;

    const uint16_t c = bus ? busDbState() : configDbState(number, count, table, *project);
    if (c == kDbDone) return kDbDone;
    if (c == kDbMarked || c == kDbApproved) {
        // Equal contents: writing would only clear the marks.
        reportDbFileResult(c, blockId);
        return c;
    }
    switch (decide(blockId)) {
    case Decision::Cancel: return kDbCancelled;
    case Decision::Skip: return c;
    case Decision::Build: break;
    }
    uint16_t result = 0;
    bool generationFailed = false;
    if (bus) {
        result = buildBus(generationFailed);
    } else {
        result = writeConfigDb(number, table, *project);
        // The linked program is out of date only when a block really
        // changed: a failed write leaves the old file whole.
        if (result == 0) {
            setLinkedProgramState(0);
            g_configFlags |= kFlagBlockWritten;
        }
    }
    if (result != 0) {
        g_configFlags |= kFlagBuildFailed;
        // The generation has shown its own message.
        if (result < 20 && !generationFailed) reportDbFileResult(result, blockId);
        return result;
    }
    return c;
}

// ---------------------------------------------------------------------------
// The project's configuration DBs
// ---------------------------------------------------------------------------

uint16_t findConfigDbs(uint16_t mask, uint16_t* list, const SessionRecord& project) {
    std::fill(list, list + kConfigDbListWords, 0);
    char path[kPathBufferSize] = {};
    if (blockFilePath(project, path, "DB???") == 0) return 0;
    size_t found = 0;
    plat::DirectorySearch search;
    plat::FileEntry entry;
    for (bool more = search.first(path, entry); more && found < kConfigDbListWords - 1; more = search.next(entry)) {
        const std::string stem = entry.name.substr(0, entry.name.find('.'));
        const uint16_t id = parseBlockName(stem.c_str());
        if ((id & 0xFF00) != kBlockDB || stem.size() != 5) continue;
        list[1 + found++] = id;
    }
    uint16_t count = 0;
    for (size_t i = 0; i < found; ++i) {
        const uint16_t id = list[1 + i];
        uint8_t header[kBlockDataHeaderBytes] = {};
        uint8_t data[40] = {};
        if (readBlockData(id, sizeof data, header, data, sizeof data, project) != 0) continue;
        if (std::memcmp(data, kIdentification, sizeof kIdentification) != 0) continue;
        if (getWord(data + 4) & mask) continue;
        list[count++] = id;
    }
    return count;
}
