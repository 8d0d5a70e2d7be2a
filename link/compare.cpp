// The comparison of blocks: block classes, the outcome table, the pair list
// and the comparison of two images' contents.
#include "link/compare.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link/link.h"
#include "online/online.h"
#include "online/transfer.h"
#include "print/pageframe.h"
#include "shell/byteorder.h"
#include "shell/chooser.h"
#include "shell/paths.h"
#include "shell/project.h"
#include "shell/settings.h"
#include "shell/sharedstate.h"
#include "ui/menubar.h"
#include "ui/popupmenu.h"
#include "ui/runstate.h"
#include "ui/softkeys.h"
#include "link/messages.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "platform/folderlisting.h"
#include "shell/blocklist.h"
#include "shell/fileaccess.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

constexpr uint16_t kBlockMagic = 0x5A5A;
constexpr uint16_t kLevel1Mark = 422;
constexpr uint16_t kLevel2Mark = 678;
// A segment statement: code word & 0xFE00, its number the low 9 bits.
constexpr uint16_t kSegmentMask = 0xFE00;
constexpr uint16_t kSegmentCode = 0xFA00;
// A block call with a parameter list: a count statement with N behind it,
// then N parameter statements.
constexpr uint16_t kCallMask = 0xFE0D;
constexpr uint16_t kCallCode = 0xEC00;

// The type bytes of a block id in the order OB, PB, FB, SB, DB.
constexpr uint8_t kTypeOrder[5] = {0x80, 0x20, 0x40, 0x10, 0x08};

// Rows: class of A, columns: class of B.  Rows and columns 0, 1 and 5 are
// 0: those sides cannot be compared.
constexpr uint16_t kOutcomeTable[12][12] = {
    {},
    {},
    {0, 0, 0x0002, 0, 0x0004, 0, 0x4012, 0, 0x0042, 0, 0x4102, 0},
    {0, 0, 0, 0x0003, 0x0004, 0, 0, 0x4013, 0, 0x0043, 0, 0x4103},
    {0, 0, 0x0004, 0x0004, 0x0001, 0, 0x0004, 0x0004, 0x0004, 0x0004, 0x0004, 0x0004},
    {},
    {0, 0, 0x400A, 0, 0x0004, 0, 0x401A, 0, 0x404A, 0, 0x410A, 0},
    {0, 0, 0, 0x400B, 0x0004, 0, 0, 0x401B, 0, 0x404B, 0, 0x410B},
    {0, 0, 0x0022, 0, 0x0004, 0, 0x0032, 0, 0x0062, 0, 0x4122, 0},
    {0, 0, 0, 0x0023, 0x0004, 0, 0, 0x0033, 0, 0x0063, 0, 0x4123},
    {0, 0, 0x4082, 0, 0x0004, 0, 0x4092, 0, 0x40C2, 0, 0x4182, 0},
    {0, 0, 0, 0x4083, 0x0004, 0, 0, 0x4093, 0, 0x40C3, 0, 0x4183},
};

// The message of each outcome index, all differences (0-10) and first
// difference (11-20).
constexpr uint16_t kOutcomeMessages[21] = {
    0,
    msg::kCannotCompare, msg::kApprovedFirstOnly, msg::kApprovedSecondOnly, msg::kApprovedBoth,
    msg::kMarkedFirstOnly, msg::kMarkedSecondOnly, msg::kMarkedBoth,
    msg::kMarkedFirstOnly, msg::kMarkedSecondOnly, msg::kMarkedBoth,
    msg::kCannotCompare + 1, msg::kApprovedFirstOnly + 1, msg::kApprovedSecondOnly + 1,
    msg::kApprovedBoth + 1, msg::kMarkedFirstOnly + 1, msg::kMarkedSecondOnly + 1,
    msg::kMarkedBoth + 1, msg::kMarkedFirstOnly + 1, msg::kMarkedSecondOnly + 1,
    msg::kMarkedBoth + 1,
};

// The marks of a valid block: level 1 or 2 by word 1, approved by 0x08,
// locked by the mark bit; odd classes for data blocks.
int16_t markedClass(const uint16_t* image, uint16_t lockBit, int16_t data) {
    if (image[1] == kLevel1Mark) return static_cast<int16_t>(kClassLevel1Code + data);
    if (image[1] == kLevel2Mark) return static_cast<int16_t>(kClassLevel2Code + data);
    if ((image[2] & 0x08) != 0) return static_cast<int16_t>(kClassApprovedCode + data);
    if (lockBit != 0 && (image[2] & lockBit) != 0) return kClassLocked;
    return static_cast<int16_t>(kClassPlainCode + data);
}

uint16_t word9(const uint16_t* image) { return image[9]; }

// The type table's length in units (n) of a data block image.
uint16_t typeTableUnits(const uint16_t* image) {
    const uint16_t n = image[2] >> 8;
    if (n == 0 && image[9] > g_headerUnits + 20) return 256;
    return n;
}

const uint8_t* imageBytes(const uint16_t* image) { return reinterpret_cast<const uint8_t*>(image); }

// Type byte i and data word i of a data block image; 0 past the image.
uint8_t typeByte(const uint16_t* image, uint16_t i) {
    const uint32_t offset = g_headerUnits * 4u + i;
    return offset < kCompareImageBytes ? imageBytes(image)[offset] : 0;
}
uint16_t dataWord(const uint16_t* image, uint16_t i) {
    const uint32_t word = g_headerUnits * 2u + typeTableUnits(image) * 2u + i;
    return word < kCompareImageWords ? image[word] : 0;
}

bool nameWordsDiffer(const uint16_t* a, const uint16_t* b) {
    return !std::equal(a + 10, a + 14, b + 10);
}

void addDifference(ComparisonRecord& record, uint16_t& count, uint16_t entry) {
    // The last place stays for the terminating 0.
    if (count + 1 < kDifferenceEntries) record.differences[count++] = entry;
    record.differences[count] = 0;
}

// The message of a pair "all differences / first difference".
uint16_t presented(uint16_t allMessage, uint16_t presentation) {
    return presentation == kFirstDifference ? static_cast<uint16_t>(allMessage + 1) : allMessage;
}

// A code area cut into stretches that end at segment statements.
struct StretchWalker {
    const uint16_t* image;
    uint32_t position;  // statement index
    uint32_t end;
    uint16_t key = 7;

    StretchWalker(const uint16_t* image_, uint32_t start, uint32_t end_)
        : image(image_), position(start), end(std::min<uint32_t>(end_, kCompareImageWords / 2)) {}

    // The next stretch [first, last) and its key; false at the end.
    bool next(uint32_t& first, uint32_t& last, uint16_t& stretchKey) {
        if (position >= end) return false;
        first = position;
        stretchKey = key;
        while (position < end) {
            const uint16_t code = image[2 * position];
            if ((code & kSegmentMask) == kSegmentCode) {
                const uint16_t number = code & 0x1FF;
                stretchKey = static_cast<uint16_t>(number + 7);
                key = static_cast<uint16_t>(number + 8);
                ++position;
                last = position;
                return true;
            }
            if ((code & kCallMask) == kCallCode && position + 1 < end) {
                // The count statement's operand gives the parameters behind it.
                const uint32_t count = image[2 * (position + 1) + 1];
                position += 2 + count;
                continue;
            }
            ++position;
        }
        position = std::min(position, end);
        last = position;
        return true;
    }
};

}  // namespace

void compareBlockName(uint16_t id, char* name) {
    if (id == 0) {
        std::strcpy(name, "-----");
        return;
    }
    char letter = '?';
    switch (id >> 8) {
    case 0x80: letter = 'O'; break;
    case 0x40: letter = 'F'; break;
    case 0x20: letter = 'P'; break;
    case 0x10: letter = 'S'; break;
    case 0x08: letter = 'D'; break;
    default: break;
    }
    std::snprintf(name, 6, "%cB%03u", letter, static_cast<unsigned>(id & 0xFF));
}

void formatStampText(uint32_t stamp, char* text) {
    const uint16_t date = static_cast<uint16_t>(stamp >> 16);
    const uint16_t time = static_cast<uint16_t>(stamp & 0xFFFF);
    std::snprintf(text, 15, "%02u.%02u.%02u %02u:%02u", (time >> 11) & 0x1Fu, date & 0x1Fu,
                  ((date >> 5) & 0x7FFu) % 100u, (time >> 6) & 0x1Fu, time & 0x3Fu);
}

int16_t classifyBlockImage(const uint16_t* image, uint16_t expectedId) {
    const uint16_t flags = image[2];
    if (g_headerUnits == 7) {
        if (image[0] != kBlockMagic || (flags & 0xC0) != 0x40 || image[3] != expectedId)
            return kClassInvalid;
        if ((image[3] & 0xF800) != 0x0800) {
            if ((flags & 0x10) == 0) return kClassInvalid;
            return markedClass(image, 0x04, 0);
        }
        if ((flags & 0x04) == 0) return kClassInvalid;
        return markedClass(image, 0, 1);
    }
    if (image[0] != kBlockMagic || (flags & 0xC0) != 0x80) return kClassInvalid;
    if ((flags & 0x01) != 0) {
        if ((flags & 0x02) == 0 || expectedId != (image[3] | 0x0800)) return kClassInvalid;
        return markedClass(image, 0, 1);
    }
    if (expectedId != image[3] || (flags & 0x10) == 0) return kClassInvalid;
    return markedClass(image, 0x02, 0);
}

uint16_t compareOutcome(int16_t classA, int16_t classB) {
    if (classA < 0 || classA > 11 || classB < 0 || classB > 11) return 0;
    return kOutcomeTable[classA][classB];
}

uint16_t outcomeIndex(uint16_t w) {
    if ((w & 0x1F8) != 0) {
        if ((w & 0x18) != 0) return static_cast<uint16_t>(((w >> 3) & 3) + 1);
        if ((w & 0x60) != 0) return static_cast<uint16_t>(((w >> 5) & 3) + 4);
        return static_cast<uint16_t>(((w >> 7) & 3) + 7);
    }
    return ((w & 7) == 1 || (w & 7) == 4) ? 1 : 0;
}

uint16_t outcomeMessage(uint16_t outcome, uint16_t presentation) {
    const uint16_t index = outcomeIndex(outcome);
    if (index == 0) return 0;
    return kOutcomeMessages[index + (presentation == kFirstDifference ? 10 : 0)];
}

uint16_t usedTypeBytes(const uint16_t* image) {
    uint16_t bytes = static_cast<uint16_t>(typeTableUnits(image) * 4);
    // Only the last unit's trailing zero type bytes are trimmed.
    for (int k = 0; k < 4 && bytes > 0 && typeByte(image, static_cast<uint16_t>(bytes - 1)) == 0;
         ++k)
        --bytes;
    return bytes;
}

uint32_t imageStamp(const uint16_t* image) {
    return static_cast<uint32_t>(image[6]) << 16 | image[7];
}

bool dataBlocksEqual(const ComparisonRecord& record) {
    const uint16_t* a = record.imageA;
    const uint16_t* b = record.imageB;
    const uint16_t used = usedTypeBytes(a);
    if (used != usedTypeBytes(b)) return false;
    if ((a[2] & 0x10) != (b[2] & 0x10) || nameWordsDiffer(a, b)) return false;
    for (uint16_t i = 0; i < used; ++i)
        if (typeByte(a, i) != typeByte(b, i) || dataWord(a, i) != dataWord(b, i)) return false;
    return a[6] == b[6] && a[7] == b[7];
}

void comparePair(ComparisonRecord& record, BlockPair& pair) {
    if (pair.classA == kClassRead) {
        pair.classA = classifyBlockImage(record.imageA, pair.idA);
        pair.stampA = imageStamp(record.imageA);
    }
    if (pair.classB == kClassRead) {
        pair.classB = classifyBlockImage(record.imageB, pair.idB != 0 ? pair.idB : pair.idA);
        pair.stampB = imageStamp(record.imageB);
    }
    ++record.pairsCompared;
    pair.equal = 0;
    const int16_t ca = pair.classA;
    const int16_t cb = pair.classB;
    if (ca == kClassAbsent || ca == kClassInvalid || cb == kClassAbsent || cb == kClassInvalid ||
        ca == kClassRead || cb == kClassRead)
        return;
    if ((ca & 3) != (cb & 3)) return;
    const uint16_t* a = record.imageA;
    const uint16_t* b = record.imageB;
    if (a[4] != b[4] || a[5] != b[5]) return;
    bool equal = false;
    switch (ca & 3) {
    case 2:
        equal = true;
        break;
    case 3:
        equal = dataBlocksEqual(record);
        break;
    default:
        // Locked and level-1 blocks: the whole image, word for word.
        if (word9(a) == word9(b)) {
            const uint32_t words = std::min<uint32_t>(2u * word9(a), kCompareImageWords);
            equal = std::equal(a, a + words, b);
        }
        break;
    }
    if (equal) {
        pair.equal = 1;
        ++record.pairsEqual;
    }
}

void addGeneralMessage(ComparisonRecord& record, uint16_t message) {
    if (message != 0 && record.messageCount < kGeneralMessages)
        record.messages[record.messageCount++] = message;
}

void compareCodeBlocks(ComparisonRecord& record, uint16_t presentation) {
    const uint16_t* a = record.imageA;
    const uint16_t* b = record.imageB;
    uint16_t count = 0;
    record.differences[0] = 0;
    const uint32_t startA = g_headerUnits + 2u * (a[2] >> 8);
    const uint32_t startB = g_headerUnits + 2u * (b[2] >> 8);
    const uint16_t before = record.messageCount;
    if (startA != startB || a[4] != b[4]) {
        addGeneralMessage(record, presented(msg::kCodeStartDiffers, presentation));
        if (record.mode == 5) addDifference(record, count, 6);
    }
    if (nameWordsDiffer(a, b)) addGeneralMessage(record, presented(msg::kNamesDiffer, presentation));

    StretchWalker walkA(a, startA, word9(a));
    StretchWalker walkB(b, startB, word9(b));
    uint32_t firstA = 0, lastA = 0, firstB = 0, lastB = 0;
    uint16_t keyA = 0, keyB = 0;
    uint16_t endKeyA = 7, endKeyB = 7;
    for (;;) {
        const bool moreA = walkA.next(firstA, lastA, keyA);
        const bool moreB = walkB.next(firstB, lastB, keyB);
        if (moreA) endKeyA = keyA;
        if (moreB) endKeyB = keyB;
        if (!moreA || !moreB) break;
        if (lastA - firstA != lastB - firstB || keyA != keyB) {
            addDifference(record, count, std::max(keyA, keyB));
            continue;
        }
        // Calls and their parameters are compared word by word like every
        // other statement, so a changed parameter is found here.
        if (!std::equal(a + 2 * firstA, a + 2 * lastA, b + 2 * firstB))
            addDifference(record, count, keyA);
    }
    // The side with stretches left runs on to its last key; the larger key
    // at the end tells which block has more segments.
    while (walkA.next(firstA, lastA, keyA)) endKeyA = keyA;
    while (walkB.next(firstB, lastB, keyB)) endKeyB = keyB;
    if (endKeyA != endKeyB)
        addGeneralMessage(record, presented(endKeyA > endKeyB ? msg::kFirstMoreSegments
                                                              : msg::kSecondMoreSegments,
                                            presentation));
    if (count == 0 && record.messageCount == before && (a[6] != b[6] || a[7] != b[7]))
        addGeneralMessage(record, presented(msg::kOnlyStampDiffers, presentation));
}

void compareDataBlocks(ComparisonRecord& record, uint16_t presentation) {
    const uint16_t* a = record.imageA;
    const uint16_t* b = record.imageB;
    uint16_t count = 0;
    record.differences[0] = 0;
    const uint16_t before = record.messageCount;
    record.usedWordsA = usedTypeBytes(a);
    record.usedWordsB = usedTypeBytes(b);
    if (record.usedWordsA != record.usedWordsB)
        addGeneralMessage(record, presented(msg::kDataLengthsDiffer, presentation));
    if ((a[2] & 0x10) != (b[2] & 0x10))
        addGeneralMessage(record, presented(msg::kReadOnlyDiffers, presentation));
    if (nameWordsDiffer(a, b)) addGeneralMessage(record, presented(msg::kNamesDiffer, presentation));
    const uint16_t shorter = std::min(record.usedWordsA, record.usedWordsB);
    for (uint16_t i = 0; i < shorter; ++i)
        if (typeByte(a, i) != typeByte(b, i) || dataWord(a, i) != dataWord(b, i))
            addDifference(record, count, static_cast<uint16_t>(i + 8));
    if (record.usedWordsA != record.usedWordsB) addDifference(record, count, static_cast<uint16_t>(shorter + 8));
    if (count == 0 && record.messageCount == before && (a[6] != b[6] || a[7] != b[7]))
        addGeneralMessage(record, presented(msg::kOnlyStampDiffers, presentation));
}

uint16_t mergeBlockLists(const uint16_t* listA, const uint16_t* listB, BlockPair* pairs,
                         int capacity) {
    int count = 0;
    int ia = 0, ib = 0;
    auto add = [&](uint16_t idA, uint16_t idB) {
        if (count < capacity) {
            pairs[count] = BlockPair{};
            pairs[count].idA = idA;
            pairs[count].idB = idB;
            ++count;
        }
    };
    for (uint8_t type : kTypeOrder) {
        for (;;) {
            // The lists are sorted per type, but their types come in any
            // order: find this type's entries where they are.
            const bool hasA = listA[ia] != 0 && (listA[ia] >> 8) == type;
            const bool hasB = listB[ib] != 0 && (listB[ib] >> 8) == type;
            if (!hasA && !hasB) break;
            if (hasA && hasB && listA[ia] == listB[ib]) {
                add(listA[ia++], listB[ib++]);
            } else if (hasA && (!hasB || listA[ia] < listB[ib])) {
                add(listA[ia++], 0);
            } else {
                add(0, listB[ib++]);
            }
        }
    }
    if (count < capacity) pairs[count] = BlockPair{};
    return static_cast<uint16_t>(count);
}

bool collectProjectBlockWords(const SessionRecord& session, uint16_t code, uint16_t* list) {
    int count = 0;
    list[0] = 0;
    for (int t = 0; t < 5; ++t) {
        if (code != 1 && code != t + 2) continue;
        uint16_t numbers[kBlockListSlots];
        if (collectBlockList(session, numbers, static_cast<uint16_t>(kListByNumber | kTypeOrder[t])) == 0)
            continue;
        showWaitProgress('.');
        for (int i = 0; i < kBlockListSlots && numbers[i] != kBlockListEnd; ++i)
            if (count < kCompareListIds)
                list[count++] = static_cast<uint16_t>(kTypeOrder[t] << 8 | (numbers[i] & 0xFF));
    }
    list[count] = 0;
    return true;
}

bool readProjectBlockImage(const SessionRecord& session, uint16_t* image, uint16_t id) {
    char name[8] = {};
    compareBlockName(id, name);
    char path[kPathSize + 16] = {};
    std::fill(image, image + kCompareImageWords, 0);
    showWaitProgress('.');
    if (blockFilePath(session, path, name) == 0) {
        showMessage(kMsgLine, msg::kCompareFileNotOpened, name);
        return false;
    }
    plat::OpenFile file(plat::fileOpen(locatedFile(path), plat::kOpenRead));
    if (!file.isOpen()) {
        showMessage(kMsgLine, msg::kCompareFileNotOpened, name);
        return false;
    }
    uint8_t fileHeader[32];
    const uint32_t headerBytes = g_headerUnits * 4u;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(image);
    if (!plat::readExactly(file.handle(), fileHeader, sizeof fileHeader) ||
        !plat::readExactly(file.handle(), bytes, headerBytes))
        return false;
    // Word 9 is checked before the body is read: nothing is read past the
    // buffer.
    const uint32_t units = image[9];
    if (units < g_headerUnits || units * 4u > kCompareImageBytes) {
        showMessage(kMsgLine, msg::kInternalErrorAt, "PV");
        return false;
    }
    return plat::readExactly(file.handle(), bytes + headerBytes, (units - g_headerUnits) * 4u);
}

int16_t findLastBackslash(const char* text) {
    int16_t index = static_cast<int16_t>(std::strlen(text));
    while (--index >= 0)
        if (text[index] == '/') return index;
    return -1;
}

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

namespace {

constexpr uint16_t kCompareSoftKeys = 15;
constexpr uint16_t kBarF1 = 0x200;
constexpr uint16_t kMenuControllerCompare = 12;
constexpr uint16_t kMenuPresentation = 13;
constexpr uint16_t kMenuProjects = 16;
constexpr uint16_t kMenuLinked = 17;
constexpr uint16_t kLinkedProgramsCode = 50;
// The navigation state of the printed comparison's printing walk.
constexpr uint16_t kPrintingPass = 81;
// The chooser of the second project: subdirectories, the root entry, "."
// and a typed path (Tab), as in a project change, but no new directory.
constexpr uint16_t kChooserProjectComparison = 0x91;
// Requests of the block comparison with the controller.
constexpr uint16_t kFetchFirstFragment = 0x420B;
constexpr uint16_t kFetchWhole = 0x200B;
constexpr uint16_t kSendBlock = 10;
constexpr uint16_t kNotFetched = 9;
constexpr uint16_t kStandard = 3;
// The result bits of the controller program comparison that tell a
// difference.
constexpr uint16_t kProgramDiffers = 0x03 | 0x04 | 0x10 | 0x20;

// The type of the menu codes 7-11 (one block) and 2-6 (one type).
uint16_t menuType(uint16_t code) {
    static constexpr uint8_t kTypes[5] = {0x80, 0x20, 0x40, 0x10, 0x08};
    if (code >= 7 && code <= 11) return kTypes[code - 7];
    if (code >= 2 && code <= 6) return kTypes[code - 2];
    return 0;
}

// A run's session with the project path of the second project.
struct SecondSession {
    SessionRecord record;
    explicit SecondSession(const SessionRecord& session, char* path) : record(session) {
        record.projectPath = path;
    }
};

struct Run {
    ComparisonRecord record;
    SessionRecord* session = nullptr;
    BlockContext* context = nullptr;
    uint16_t menuCode = 0;
    uint16_t presentation = kAllDifferences;
    std::vector<uint16_t> imageA = std::vector<uint16_t>(kCompareImageWords);
    std::vector<uint16_t> imageB = std::vector<uint16_t>(kCompareImageWords);
    std::vector<BlockPair> pairs;
    std::vector<uint16_t> messages = std::vector<uint16_t>(kGeneralMessages);
    std::vector<uint16_t> differences = std::vector<uint16_t>(kDifferenceEntries);
    std::vector<uint32_t> readerArea;
    LinkedProgramReader reader;
    std::vector<uint8_t> directory;
    uint16_t directoryIndex[kDirectoryIndexSlots] = {};
    bool listsBuilt = false;
    bool readerOpen = false;
    uint16_t hotkey = 0;

    Run() {
        record.imageA = imageA.data();
        record.imageB = imageB.data();
        record.messages = messages.data();
        record.differences = differences.data();
    }
};

// The reader of the project's linked program over the run's own area.
void openReaderArea(Run& run) {
    run.readerArea.assign((kLinkedProgramAreaBytes + 3) / 4, 0);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(run.readerArea.data());
    LinkedProgramReader& reader = run.reader;
    reader = LinkedProgramReader{};
    reader.window = bytes;
    reader.blockIndex = run.readerArea.data() + kReaderWindowBytes / 4;
    reader.blockImage = bytes + kReaderWindowBytes + 4 * kReaderIndexEntries;
    reader.path = reinterpret_cast<char*>(reader.blockImage + kReaderImageBytes);
    reader.fileName = reader.path + kReaderPathBytes;
    reader.blockName = reader.fileName + kReaderNameBytes;
}

bool isHotkeyResult(uint16_t result) { return result >= 256; }

// Lets the user choose the second project: 1 chosen (its path in the
// record), 0 left, or a hotkey's command.
uint16_t chooseSecondProject(Run& run) {
    SessionRecord& session = *run.session;
    for (;;) {
        // The chooser starts in the project directory remembered last, or
        // in the open project's when none is remembered yet.
        const char* start = session.rememberedProjectPath;
        if (start == nullptr || start[0] == '\0') start = session.projectPath != nullptr ? session.projectPath : "";
        char path[kPathSize] = {};
        std::snprintf(path, sizeof path, "%s", start);
        const uint16_t chosen = selectProject(path, nullptr, nullptr, kChooserProjectComparison);
        if (chosen != kChosen) return isHotkeyResult(chosen) ? chosen : 0;
        // Opened only to look: the open project stays the current one.
        const uint16_t keptState = g_projectState;
        const uint16_t opened = openProject(kOpenLookOnly | kOpenRefuseCurrent, *run.context, session, path);
        g_projectState = keptState;
        plat::changeDirectory(session.projectPath);
        if (opened == kProjectOpened) {
            std::snprintf(run.record.secondPath, sizeof run.record.secondPath, "%s", path);
            if (session.rememberedProjectPath != nullptr)
                std::snprintf(session.rememberedProjectPath, kPathSize, "%s", path);
            return 1;
        }
        if (opened != kProjectNotOpened) return 0;
    }
}

int16_t menuAt(uint16_t menu, int fromRight, int fromBottom) {
    ScreenInfo info{};
    win_getScreenInfo(&info);
    return popupMenu(0, static_cast<int16_t>(std::max(0, info.columns - fromRight)),
                     static_cast<int16_t>(std::max(1, info.rows - fromBottom)), menu);
}

// A menu's choice: the code (1..11 or 50), 0 to end the run; a hotkey's
// command goes to the run.
uint16_t takeMenuCode(Run& run, int16_t code) {
    if (const uint16_t command = mainMenuHotkey(code)) {
        run.hotkey = command;
        return 0;
    }
    if (code < 1) return 0;
    return static_cast<uint16_t>(code);
}

// The chosen block of a type into the record: true when one was chosen.
bool chooseBlock(Run& run, uint16_t code, bool controller) {
    uint16_t list[kBlockListSlots];
    uint16_t number = 0;
    const uint16_t flags = menuType(code);
    const uint16_t chosen =
        controller ? selectBlocksWithState(run.record.context, *run.session, flags, list, number,
                                           reinterpret_cast<const uint16_t*>(run.directory.data()),
                                           run.directoryIndex)
                   : selectBlocks(*run.session, flags, list, number);
    if (chosen != kSelectionOne && chosen != kSelectionSeveral) {
        if (isHotkeyResult(chosen)) run.hotkey = chosen;
        return false;
    }
    run.record.blockId = static_cast<uint16_t>(menuType(code) << 8 | (number & 0xFF));
    return true;
}

// Kind 8: the headers of both projects' linked programs.
void readLinkedProgramHeaders(Run& run) {
    ComparisonRecord& r = run.record;
    SessionRecord& session = *run.session;
    LinkedProgramHead head;
    LinkedProgramReader reader = head.reader();
    auto takeHeader = [](const uint8_t* bytes, char* name, uint32_t& stamp, uint16_t& crc) {
        LinkHeader header;
        std::memcpy(header.bytes, bytes, kLinkHeaderBytes);
        std::memcpy(name, header.bytes, 8);
        name[8] = '\0';
        stamp = static_cast<uint32_t>(linkHeaderStampWord(header, 0)) << 16 | linkHeaderStampWord(header, 1);
        crc = linkHeaderCrc(header);
    };
    if (readLinkedProgramFile(1, session, reader) == 1) {
        r.presentA = true;
        takeHeader(head.window + 32, r.nameA, r.stampA, r.crcA);
        if (getLinkedProgramState() == 1) r.current |= 1;
    }
    SecondSession second(session, r.secondPath);
    uint8_t settings[kProjectSettingsRecordSize] = {};
    if (readProjectSettings(2, second.record, *run.context, settings) == 0)
        std::memset(settings, 0, sizeof settings);
    uint8_t header[kLinkHeaderBytes] = {};
    const int16_t check = checkLinkedProgramFile(second.record, settings, header);
    if (check != 4) {
        r.presentB = true;
        takeHeader(header, r.nameB, r.stampB, r.crcB);
        if (check == 0 && settings[255] == 1) r.current |= 2;
    }
}

}  // namespace

// Fetches a block from the controller into the image (workstation order):
// 0 read, 7 aborted, 9 not fetched (a standard program's DB1-DB3), other
// values unreadable.  `whole` is cleared when only the first fragment came
// and the block is longer.
uint16_t fetchBlockFromController(bool allBlocks, uint16_t id, uint16_t* image,
                                  RequestContext& context, bool& whole) {
    whole = false;
    std::fill(image, image + kCompareImageWords, 0);
    if (g_programKind == kStandard && id >= 0x0801 && id <= 0x0803) return kNotFetched;
    if (context.request == nullptr) return kRequestFailed;
    const uint8_t send[2] = {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id & 0xFF)};
    const uint16_t result = onlineRequest(allBlocks ? kFetchFirstFragment : kFetchWhole, 2,
                                          kCompareImageBytes, send, image, context);
    // The record keeps no pointer to these buffers: a later request with
    // none of its own would take them.
    const int received = context.request->replyLength;
    context.request->sendData = nullptr;
    context.request->replyBuffer = nullptr;
    if (result != kRequestDone) return result;
    // The reply is trusted only as far as it reaches: its length word must
    // fit what came and the buffer.
    if (received < static_cast<int>(g_headerUnits) * 4) return kRequestFailed;
    if (swapBlockFromController(image, kCompareImageWords) == 0) return kRequestFailed;
    const int length = image[9] * 4;
    if (length < received) return kRequestFailed;
    if (length > received) {
        if (!allBlocks) return kRequestFailed;
        return kRequestDone;
    }
    whole = true;
    return kRequestDone;
}

namespace {

// The all-blocks walk: lists, pairs, each pair read and compared.  false
// when the run is to end (the record's result in run.hotkey).
bool buildPairList(Run& run, bool& aborted) {
    ComparisonRecord& r = run.record;
    SessionRecord& session = *run.session;
    std::vector<uint16_t> listA(kCompareListIds + 1, 0);
    std::vector<uint16_t> listB(kCompareListIds + 1, 0);
    // Each project's folder is read once for its lists and blocks.
    plat::FolderListingScope listing;
    restartWaitProgress();
    collectProjectBlockWords(session, run.menuCode, listA.data());
    SecondSession second(session, r.secondPath);
    switch (r.kind) {
    case kKindControllerAll: {
        // The directory's entries lie by type DB, SB, PB, FB, OB; each
        // type's group is taken in the order OB, PB, FB, SB, DB.
        static constexpr uint8_t kOrder[5] = {0x80, 0x20, 0x40, 0x10, 0x08};
        int count = 0;
        for (int t = 0; t < 5; ++t) {
            if (run.menuCode != 1 && run.menuCode != t + 2) continue;
            const uint16_t range = blockTypeRange(kOrder[t]);
            const int first = range & 0xFF;
            const int last = range >> 8;
            const int entries = run.directoryIndex[5];
            for (int i = run.directoryIndex[first];
                 i < entries && (last >= kDirectoryIndexSlots || i < run.directoryIndex[last]); ++i) {
                const uint8_t* entry = run.directory.data() + kDirectoryHead + 2 * i;
                if (entry[0] != kOrder[t]) continue;
                if (count < kCompareListIds) listB[count++] = static_cast<uint16_t>(entry[0] << 8 | entry[1]);
            }
        }
        listB[count] = 0;
        break;
    }
    case kKindProjectsAll:
        collectProjectBlockWords(second.record, run.menuCode, listB.data());
        break;
    default:
        if (blockListFromIndex(run.reader, listB.data(), run.menuCode) == 0) return false;
        break;
    }
    run.pairs.assign(kMaxBlockPairs + 1, BlockPair{});
    r.pairs = run.pairs.data();
    r.pairCount = mergeBlockLists(listA.data(), listB.data(), r.pairs, kMaxBlockPairs);
    r.pairsCompared = 0;
    r.pairsEqual = 0;
    for (uint16_t i = 0; i < r.pairCount; ++i) {
        BlockPair& pair = r.pairs[i];
        std::fill(r.imageA, r.imageA + kCompareImageWords, 0);
        std::fill(r.imageB, r.imageB + kCompareImageWords, 0);
        if (pair.idA != 0 && readProjectBlockImage(session, r.imageA, pair.idA)) pair.classA = kClassRead;
        const uint16_t key = pollKey();
        if (key != 0) {
            const uint16_t command = mainMenuHotkey(static_cast<int16_t>(key));
            if ((key == kKeyEsc || command != 0) &&
                showMessage(kMsgQuestionYes, msg::kCompareStopQuestion) == kAnswerYes) {
                run.hotkey = command;
                aborted = true;
                return false;
            }
        }
        if (pair.idB != 0) {
            switch (r.kind) {
            case kKindControllerAll: {
                bool whole = false;
                uint16_t fetched = fetchBlockFromController(true, pair.idB, r.imageB, *r.context, whole);
                if (fetched == kRequestAborted) {
                    aborted = true;
                    return false;
                }
                if (fetched == kRequestDone && !whole) {
                    // Only the first fragment came.  A block whose equality
                    // rests on more than its check word is fetched whole,
                    // so that bytes that never came decide nothing.
                    const int16_t cls = classifyBlockImage(r.imageB, pair.idB);
                    if (cls != kClassInvalid && (cls & 3) != 2)
                        fetched = fetchBlockFromController(false, pair.idB, r.imageB, *r.context, whole);
                    if (fetched == kRequestAborted) {
                        aborted = true;
                        return false;
                    }
                }
                if (fetched == kRequestDone) pair.classB = kClassRead;
                break;
            }
            case kKindProjectsAll:
                if (readProjectBlockImage(second.record, r.imageB, pair.idB)) pair.classB = kClassRead;
                break;
            default:
                run.reader.block = pair.idB;
                if (readLinkedProgramFile(5, session, run.reader) == 1) {
                    std::memcpy(r.imageB, run.reader.blockImage, kCompareImageBytes);
                    pair.classB = kClassRead;
                }
                break;
            }
        }
        comparePair(r, pair);
    }
    return true;
}

// The editor's block (kind 5) into image B: true when it fits.
bool editorBlockImage(const BlockContext& context, uint16_t* image) {
    std::fill(image, image + kCompareImageWords, 0);
    if (context.image == nullptr) return false;
    const auto* words = reinterpret_cast<const uint16_t*>(context.image);
    if (blockKindOf(words) == kKindData) {
        BlockImageBuffer built;
        if (!buildDataBlockImage(context, built)) return false;
        const uint32_t bytes = static_cast<uint32_t>(built[9]) * 4;
        if (bytes > kCompareImageBytes) return false;
        std::memcpy(image, built.data(), bytes);
        return true;
    }
    const uint32_t bytes = static_cast<uint32_t>(words[9]) * 4;
    if (words[9] < g_headerUnits || bytes > kCompareImageBytes) return false;
    std::memcpy(image, words, bytes);
    return true;
}

// Reads both sides of the record's block (kinds 2, 4, 5, 7) and compares
// them in the presentation: the general messages, the outcome and the
// difference list go into the record.  false when the run is to end (a
// controller request was aborted).
bool compareSingleBlock(Run& run, uint16_t p) {
    ComparisonRecord& r = run.record;
    SessionRecord& session = *run.session;
    r.messageCount = 0;
    r.differences[0] = 0;
    r.outcome = 0;
    const uint16_t id = r.blockId;
    bool readA = readProjectBlockImage(session, r.imageA, id);
    bool readB = false;
    SecondSession second(session, r.secondPath);
    switch (r.kind) {
    case kKindControllerOne: {
        bool whole = false;
        const uint16_t fetched = fetchBlockFromController(false, id, r.imageB, *r.context, whole);
        if (fetched == kRequestAborted) return false;
        readB = fetched == kRequestDone;
        break;
    }
    case kKindProjectsOne:
        readB = readProjectBlockImage(second.record, r.imageB, id);
        break;
    case kKindEditor:
        readB = editorBlockImage(*run.context, r.imageB);
        break;
    default:
        run.reader.block = id;
        readB = readLinkedProgramFile(5, session, run.reader) == 1;
        if (readB) std::memcpy(r.imageB, run.reader.blockImage, kCompareImageBytes);
        break;
    }
    const bool controller = r.kind == kKindControllerOne;
    r.classA = readA ? classifyBlockImage(r.imageA, id) : int16_t{kClassAbsent};
    r.classB = readB ? classifyBlockImage(r.imageB, id) : int16_t{kClassAbsent};
    if (!readA) addGeneralMessage(r, presented(msg::kProjectBlockUnreadable, p));
    else if (r.classA == kClassInvalid) addGeneralMessage(r, presented(msg::kProjectBlockInvalid, p));
    if (!readB)
        addGeneralMessage(r, presented(controller ? msg::kControllerBlockUnreadable : msg::kOtherBlockUnreadable, p));
    else if (r.classB == kClassInvalid)
        addGeneralMessage(r, presented(controller ? msg::kControllerBlockInvalid : msg::kOtherBlockInvalid, p));
    r.outcome = compareOutcome(r.classA, r.classB);
    addGeneralMessage(r, outcomeMessage(r.outcome, p));
    if (r.messageCount == 0) {
        if ((r.outcome & kOutcomeContent) == 2) compareCodeBlocks(r, p);
        else if ((r.outcome & kOutcomeContent) == 3) compareDataBlocks(r, p);
    }
    r.stampA = imageStamp(r.imageA);
    r.stampB = imageStamp(r.imageB);
    return true;
}

// The single comparison of the record's block: 1 after a view or a line
// message, 0 when the run is to end; the navigation the view set stays in
// the record.
uint16_t runSingleComparison(Run& run) {
    ComparisonRecord& r = run.record;
    SessionRecord& session = *run.session;
    if (r.navigation == 0) {
        // A fresh comparison: its grid cursor starts on the first entry.
        r.gridCursor = 0;
        const uint16_t chosen = takeMenuCode(run, menuAt(kMenuPresentation, 31, 6));
        if (chosen != kFirstDifference && chosen != kAllDifferences) return 0;
        run.presentation = chosen;
    } else {
        run.presentation = kAllDifferences;
    }
    const uint16_t p = run.presentation;
    const bool compared = compareSingleBlock(run, p);
    endWaitProgress();
    if (!compared) return 0;
    if (p == kFirstDifference) {
        if (r.messageCount > 0) {
            showMessage(kMsgLine, r.messages[0]);
        } else if (r.differences[0] != 0) {
            char text[8] = {};
            if (r.differences[0] < 8) std::strcpy(text, "----");
            else std::snprintf(text, sizeof text, "%04u", static_cast<unsigned>(r.differences[0] - 8));
            showMessage(kMsgLine, msg::kFirstDifferenceAt, text);
        } else {
            showMessage(kMsgLine, msg::kNoDifferences);
        }
        r.navigation = 0;
        return 1;
    }
    if (r.messageCount == 0 && r.differences[0] == 0) {
        showMessage(kMsgLine, msg::kNoDifferences);
        r.navigation = 0;
        return 1;
    }
    const uint16_t shown = showSingleView(r, session);
    if (isHotkeyResult(shown)) run.hotkey = shown;
    if ((r.navigation & 3) == 3) {
        // The details view sets the state again when it asks for another
        // pass; left, it ends the run.
        const uint16_t details = showComparisonDetails(r);
        if (isHotkeyResult(details)) run.hotkey = details;
    }
    return 1;
}

// The printed comparison of the current project with a second one: all
// blocks are compared, then the differing pairs (both ids, no equal mark)
// are walked twice.  The first walk compares each pair and writes nothing;
// the second prints the heading and the difference table, each pair's
// section and its differing statements or data words, and ends the
// printout.  1 when it was printed, 0 when it was refused, failed or
// stopped, or the main-menu command of a hotkey.
uint16_t runPrintedComparison(Run& run) {
    ComparisonRecord& r = run.record;
    const uint16_t chosen = chooseSecondProject(run);
    if (chosen != 1) return chosen;
    restartWaitProgress();
    r.kind = kKindProjectsAll;
    run.menuCode = 1;
    bool aborted = false;
    if (!buildPairList(run, aborted)) {
        endWaitProgress();
        return aborted ? run.hotkey : 0;
    }
    auto giveUp = [&r](uint16_t written) {
        writeCompareReport(24, r);
        return written > 1 ? written : uint16_t{0};
    };
    for (int walk = 0; walk < 2; ++walk) {
        if (walk == 1) {
            r.navigation = kPrintingPass;
            endWaitProgress();
            r.kind = kKindProjectsAll;
            const uint16_t opened = writeCompareReport(7, r);
            if (opened != 1) return giveUp(opened);
        }
        r.kind = kKindProjectsOne;
        for (r.cursorPair = 0; r.cursorPair < r.pairCount; ++r.cursorPair) {
            const BlockPair& pair = r.pairs[r.cursorPair];
            if (pair.idA == 0 || pair.idB == 0 || pair.equal != 0) continue;
            r.gridCursor = 0;  // the pair is not handled yet
            r.blockId = pair.idA;
            compareSingleBlock(run, kAllDifferences);
            if (walk == 1) {
                const uint16_t written = writeCompareReport(4, r);
                if (written != 1) return giveUp(written);
                if (showComparisonDetails(r) != 1) return giveUp(0);
            }
            r.gridCursor = 1;
        }
    }
    r.kind = kKindProjectsAll;
    return writeCompareReport(24, r) == 1 ? 1 : 0;
}

}  // namespace

void sendNewerBlocksToController(ComparisonRecord& record) {
    const bool askEach = showMessage(kMsgQuestionNo, msg::kSendAllNewerQuestion) != kAnswerYes;
    for (uint16_t i = 0; i < record.pairCount; ++i) {
        BlockPair& pair = record.pairs[i];
        if (pair.equal != 0 || pair.idA == 0) continue;
        const uint16_t key = pollKey();
        if (key == kKeyEsc && showMessage(kMsgQuestionYes, msg::kCompareStopQuestion) == kAnswerYes) return;
        const bool validA = pair.classA >= kClassPlainCode && pair.classA <= kClassLocked;
        const bool validB = pair.idB != 0 && pair.classB >= kClassPlainCode && pair.classB <= kClassLocked;
        if (!validA) continue;
        char name[8] = {};
        compareBlockName(pair.idA, name);
        if (validB) {
            if (pair.stampA <= pair.stampB) continue;
            // A block in the controller is overwritten only when the user
            // agrees, unless all were agreed to at once.
            if (askEach && showMessage(kMsgQuestionYes, msg::kCompareOverwriteQuestion, name) != kAnswerYes)
                continue;
        }
        // A block the controller lacks (or holds invalid) is sent without
        // question.
        if (sendProjectBlockToController(record, record.imageA, pair.idA) == 0) {
            if (showMessage(kMsgQuestionYes, msg::kCompareStopQuestion) == kAnswerYes) return;
            continue;
        }
        pair.equal = 1;
        pair.idB = pair.idA;
        pair.classB = pair.classA;
        pair.stampB = pair.stampA;
    }
}

uint16_t sendProjectBlockToController(ComparisonRecord& record, uint16_t* image, uint16_t id) {
    if (!readProjectBlockImage(*record.context->session, image, id)) return 0;
    const uint32_t length = swapBlockToController(image, kCompareImageWords);
    if (length == 0) return 0;
    const uint16_t result = onlineRequest(kSendBlock, static_cast<int16_t>(length), 5, image, image,
                                          *record.context);
    const bool sent = result == kRequestDone && reportReplyCode(*record.context) != 0;
    record.context->request->sendData = nullptr;
    record.context->request->replyBuffer = nullptr;
    return sent ? 1 : 0;
}

uint32_t compareBlocks(uint16_t mode, BlockContext& context, uint16_t unused, RequestContext& handle) {
    // The call goes into the trace for the callers' tests.
    plat::noteCall("compareBlocks " + std::to_string(mode) + " " + std::to_string(unused) + " " +
                   (handle.session != nullptr ? "session" : "none"));
    if (handle.session == nullptr) return 0;
    SessionRecord& session = *handle.session;
    Run run;
    run.session = &session;
    run.context = &context;
    ComparisonRecord& r = run.record;
    r.context = &handle;
    r.mode = mode;
    r.standard = g_programKind == kStandard ? 1 : 0;

    // The run's own page templates and last-block text; every way out
    // gives the session its own back.
    std::vector<uint16_t> headerCells(kTemplateCells, 0);
    std::vector<uint16_t> footerCells(kTemplateCells, 0);
    char scratchName[kLastBlockNameSize] = {};
    struct Restore {
        SessionRecord& s;
        uint16_t* header;
        uint16_t* footer;
        char* lastBlock;
        ~Restore() {
            s.headerCells = header;
            s.footerCells = footer;
            s.lastBlockName = lastBlock;
        }
    } restore{session, session.headerCells, session.footerCells, session.lastBlockName};
    // The editor's block name is read before the scratch text replaces it.
    char editorBlock[kLastBlockNameSize] = {};
    if (session.lastBlockName != nullptr)
        std::snprintf(editorBlock, sizeof editorBlock, "%s", session.lastBlockName);
    session.headerCells = headerCells.data();
    session.footerCells = footerCells.data();
    if (mode != 1) session.lastBlockName = scratchName;

    ScreenInfo info{};
    win_getScreenInfo(&info);
    uint16_t handleWord = kWinOnTop;
    if (setwindow(&handleWord, g_colorStatusLinePassive, 0, g_colorStatusLinePassive, 0, 1,
                  static_cast<int16_t>(info.columns), static_cast<int16_t>(info.rows - 1)) != 1) {
        showMessage(kMsgLine, msg::kLinkNoWindow);
        return 0;
    }
    r.window = static_cast<int16_t>(handleWord);
    win_show(r.window);
    struct CloseWindow {
        int16_t& window;
        ~CloseWindow() { win_close(window); }
    } closeWindow{r.window};

    uint16_t result = 0;
    for (;;) {
        drawFunctionKeyBar(r.window, kCompareSoftKeys, kBarF1);
        if (r.navigation == 0) {
            run.listsBuilt = false;
            switch (mode) {
            case 0: {
                const uint16_t chosen = chooseSecondProject(run);
                if (chosen != 1) return chosen;
                const uint16_t code = takeMenuCode(run, menuAt(kMenuProjects, 52, 15));
                if (code == kLinkedProgramsCode) {
                    r.kind = kKindLinkedPrograms;
                } else if (code >= 1 && code <= 6) {
                    r.kind = kKindProjectsAll;
                } else if (code >= 7 && code <= 11) {
                    r.kind = kKindProjectsOne;
                    if (!chooseBlock(run, code, false)) return run.hotkey;
                } else {
                    return run.hotkey;
                }
                run.menuCode = code;
                break;
            }
            case 1: {
                if (editorBlock[0] == '\0') {
                    showMessage(kMsgLine, msg::kCompareNoBlock);
                    return 0;
                }
                uint16_t typeCode = 0;
                uint16_t number = 0;
                blockCodeFromLetter(editorBlock, typeCode, number);
                if (typeCode == 0) {
                    showMessage(kMsgLine, msg::kCompareNoBlock);
                    return 0;
                }
                r.kind = kKindEditor;
                r.blockId = static_cast<uint16_t>(typeCode << 8 | (number & 0xFF));
                break;
            }
            case 2: {
                run.directory.assign(kDirectoryBytes, 0);
                if (readControllerDirectory(run.directory.data(), run.directoryIndex, handle) == 0) return 0;
                const uint16_t code = takeMenuCode(run, menuAt(kMenuControllerCompare, 41, 15));
                if (code >= 1 && code <= 6) {
                    r.kind = kKindControllerAll;
                } else if (code >= 7 && code <= 11) {
                    r.kind = kKindControllerOne;
                    if (!chooseBlock(run, code, true)) return run.hotkey;
                } else {
                    return run.hotkey;
                }
                run.menuCode = code;
                break;
            }
            case 3: {
                openReaderArea(run);
                if (readLinkedProgramFile(0, session, run.reader) != 1) {
                    showMessage(kMsgLine, msg::kNoLinkedProgramFile);
                    return 0;
                }
                const uint16_t code = takeMenuCode(run, menuAt(kMenuLinked, 52, 15));
                if (code >= 1 && code <= 6) {
                    r.kind = kKindLinkedAll;
                } else if (code >= 7 && code <= 11) {
                    r.kind = kKindLinkedOne;
                    if (!chooseBlock(run, code, false)) return run.hotkey;
                } else {
                    return run.hotkey;
                }
                run.menuCode = code;
                break;
            }
            case 5:
                return runPrintedComparison(run);
            case 4: {
                openReaderArea(run);
                const uint16_t checked = checkControllerProgram(51, handle, &run.reader);
                // An equal program ends the run before anything is shown.
                if ((checked & kProgramDiffers) == 0) {
                    showMessage(kMsgLine, msg::kControllerProgramEqual);
                    return 0;
                }
                r.kind = kKindControllerProgram;
                break;
            }
            default:
                return 0;
            }
        }

        uint16_t step = 0;
        switch (r.kind) {
        case kKindControllerAll:
        case kKindProjectsAll:
        case kKindLinkedAll: {
            if (!run.listsBuilt) {
                bool aborted = false;
                if (!buildPairList(run, aborted)) {
                    endWaitProgress();
                    if (aborted) return run.hotkey != 0 ? run.hotkey : (r.kind == kKindControllerAll ? 1 : 0);
                    return 0;
                }
                endWaitProgress();
                run.listsBuilt = true;
            }
            step = showPairList(r, session);
            if (isHotkeyResult(step)) run.hotkey = step;
            result = 1;
            break;
        }
        case kKindControllerOne:
        case kKindProjectsOne:
        case kKindEditor:
        case kKindLinkedOne:
            step = runSingleComparison(run);
            if (step == 0) return run.hotkey;
            result = 1;
            break;
        case kKindLinkedPrograms:
            readLinkedProgramHeaders(run);
            step = showLinkedProgramView(r, session);
            if (isHotkeyResult(step)) run.hotkey = step;
            result = 1;
            break;
        case kKindControllerProgram: {
            const uint8_t* fileHeader = run.reader.window + 32;
            const uint8_t* controllerHeader = run.reader.window + kControllerLinkHeaderOffset;
            auto take = [](const uint8_t* bytes, char* name, uint32_t& stamp, uint16_t& crc) {
                LinkHeader header;
                std::memcpy(header.bytes, bytes, kLinkHeaderBytes);
                std::memcpy(name, header.bytes, 8);
                name[8] = '\0';
                stamp = static_cast<uint32_t>(linkHeaderStampWord(header, 0)) << 16 |
                        linkHeaderStampWord(header, 1);
                crc = linkHeaderCrc(header);
            };
            r.presentA = true;
            r.presentB = true;
            take(fileHeader, r.nameA, r.stampA, r.crcA);
            take(controllerHeader, r.nameB, r.stampB, r.crcB);
            if (getLinkedProgramState() == 1) r.current |= 1;
            step = showLinkedProgramView(r, session);
            if (isHotkeyResult(step)) run.hotkey = step;
            result = 1;
            break;
        }
        default:
            return 0;
        }
        if (run.hotkey != 0) return run.hotkey;
        if (r.navigation == 0) break;
        // Back to the pair list: the lists are kept.
        if ((r.navigation & 3) == 1) run.listsBuilt = true;
    }
    return result;
}
