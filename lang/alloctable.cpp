// The allocation table in memory: sections, search, insertion and the
// long-text records (layouts in alloctable.h).
#include "lang/alloctable.h"

#include <algorithm>
#include <cstring>

#include "lang/messages.h"
#include "platform/files.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

// The area and size bits of each section's operands, 0 for a section
// without operands, and their operand kind.
struct SectionRow {
    uint8_t areaSize;
    int16_t kind;
};
// The row number is the section number, so the rows must stay in the order of the words in
// sectionTable. A row with area byte 0 marks a section that no operand code leads to.
constexpr SectionRow kSectionRows[kAllocationSections] = {
    {0x18, 27}, {0x20, 7},  {0x24, 8},  {0x28, 9},  {0x30, 0},  {0x34, 1},  {0x38, 2},
    {0x40, 17}, {0x44, 18}, {0x48, 19}, {0, 0},     {0, 0},     {0, 0},     {0x64, 36},
    {0x68, 22}, {0x70, 24}, {0x78, 26}, {0x80, 28}, {0x88, 29}, {0, 0},
};

constexpr uint16_t kAreaSizeMask = 0xFC;
constexpr uint16_t kIndirectBit = 0x100;
constexpr uint16_t kDeclarationOpcode = 48;
constexpr uint16_t kSystemOpcode = 31;       // "AF", "AS", "BAS", "STP"
constexpr uint16_t kFirstUntabledOpcode = 46;  // shifts, jumps, calls, block ends
constexpr int16_t kMarkerWordKind = 19;
// An indirect operand of an area that has no section of its own.
constexpr int16_t kIndirectOtherKind = 37;
// "A" (open a data block) through an indirect marker word, in ST.
constexpr uint16_t kOpenBlockIndirectMask = 0xFD00;
// This is opcode 56 with the indirect bit set, which lies in the range getOperandSection turns
// away, so that function has to test for it before its opcode limits. The mask leaves bit 9 open:
// 0xE100 and 0xE300 both match.
constexpr uint16_t kOpenBlockIndirect = 0xE100;
constexpr uint16_t kStandardProgram = 3;

// The section of an area and size byte.
bool sectionOfArea(uint16_t areaSize, int16_t& section, int16_t& kind) {
    for (int16_t s = 0; s < kAllocationSections; ++s) {
        // A code without area bits would otherwise match the first row holding 0 and land in
        // section 10. On a miss, section and kind keep the values they had.
        if (kSectionRows[s].areaSize != 0 && kSectionRows[s].areaSize == areaSize) {
            section = s;
            kind = kSectionRows[s].kind;
            return true;
        }
    }
    return false;
}

uint16_t entryCount(const BlockContext& context) { return context.sectionTable[kEntryCountWord]; }

// The entries of a section, [first, end), kept inside the table however
// the section words stand.
void sectionBounds(const BlockContext& context, int16_t section, uint16_t& first, uint16_t& end) {
    // The clamping runs from the count to the end and then to the start, which gives first <= end
    // <= count even when the section words are out of order. The binary search then gets a valid
    // range, at worst an empty one.
    const uint16_t count = std::min<uint16_t>(entryCount(context), kMaxAllocationEntries);
    end = std::min(context.sectionTable[section + 1], count);
    first = std::min(context.sectionTable[section], end);
}

// Timers are keyed by their low byte: operand words 0x2105 and 0x0105 both give 0x05, so the same
// timer with two time bases counts as one operand.
uint16_t keyOf(uint16_t operand, int16_t section) {
    return section == kTimerSection ? static_cast<uint16_t>(operand & 0xFF) : operand;
}

// The record number of an entry, or kNoLongText.
uint16_t recordOf(const BlockContext& context, uint16_t entry) {
    // The index array is signed while record numbers are compared unsigned with kNoLongText and
    // longTextCount, hence the cast here and its counterpart in setRecord.
    return static_cast<uint16_t>(context.longTextIndex[entry]);
}

bool seekRecord(const BlockContext& context, uint16_t record) {
    // Record 3 starts at byte 123. The product is formed in 64 bits, and a seek that ends anywhere
    // but at this offset counts as failed.
    const int64_t at = static_cast<int64_t>(record) * kLongTextRecordSize;
    return plat::fileSeek(context.longTextFile, at, 0) == at;
}

// Writes a record from a text ended by a zero within its 41 bytes; the
// bytes behind the zero are written as zeros, never as what followed the
// text in the caller's buffer.
bool writeRecord(const BlockContext& context, uint16_t record, const char* text) {
    char bytes[kLongTextRecordSize] = {};
    // At most 40 characters are taken, so byte 40 stays zero and the record is terminated even
    // when the text is longer.
    std::memcpy(bytes, text, ::strnlen(text, kLongTextMaxLength));
    return seekRecord(context, record) &&
           plat::fileWrite(context.longTextFile, bytes, sizeof bytes) == kLongTextRecordSize;
}

bool readRecord(const BlockContext& context, uint16_t record, char* buffer) {
    // A short read counts as a failure too, and the buffer is cleared so that the caller does not
    // see half a record.
    if (!seekRecord(context, record) ||
        plat::fileRead(context.longTextFile, buffer, kLongTextRecordSize) != kLongTextRecordSize) {
        std::memset(buffer, 0, kLongTextRecordSize);
        return false;
    }
    buffer[kLongTextMaxLength] = '\0';
    return true;
}

void setRecord(BlockContext& context, uint16_t entry, uint16_t record) {
    context.longTextIndex[entry] = static_cast<int16_t>(record);
}

}  // namespace

uint16_t getOperandSection(const Statement& statement, int16_t& section, int16_t& kind,
                           uint16_t declarationMode) {
    const uint16_t code = statement.code;
    const uint16_t opcode = code >> 10;
    // Declarations have opcode 48, which the instruction path below rejects, so they must be
    // decided here.
    if (declarationMode == 1 || declarationMode == 2) {
        if (opcode != kDeclarationOpcode) return 0;
        return sectionOfArea(code & kAreaSizeMask, section, kind) ? 1 : 0;
    }
    if (g_programKind == kStandardProgram && (code & kOpenBlockIndirectMask) == kOpenBlockIndirect) {
        section = kMarkerWordSection;
        kind = kMarkerWordKind;
        return 1;
    }
    if (opcode == kSystemOpcode || opcode >= kFirstUntabledOpcode) return 0;
    // An operand whose area has no section is still accepted when it is indirect, because it is
    // filed under its marker word. Its kind then becomes 37, while an indirect operand of a known
    // area keeps the kind of that area.
    if (!sectionOfArea(code & kAreaSizeMask, section, kind)) {
        if ((code & kIndirectBit) == 0) return 0;
        kind = kIndirectOtherKind;
    }
    if (code & kIndirectBit) section = kMarkerWordSection;
    return 1;
}

uint16_t findOperandEntry(const Statement& statement, const BlockContext& context,
                          uint16_t& position, uint16_t declarationMode) {
    int16_t section = 0;
    int16_t kind = 0;
    if (!getOperandSection(statement, section, kind, declarationMode)) return 0;
    uint16_t first = 0;
    uint16_t end = 0;
    sectionBounds(context, section, first, end);
    const uint16_t key = keyOf(statement.operand, section);
    const uint16_t* words = context.operandWords;
    // The search relies on the ascending keys that insertAllocationEntry keeps. With keys 2, 5, 9
    // from entry 10 on, key 5 gives position 11 and result 1, and key 6 gives position 12 and
    // result 2.
    const uint16_t* at = std::lower_bound(words + first, words + end, key);
    position = static_cast<uint16_t>(at - words);
    return at != words + end && *at == key ? 1 : 2;
}

uint16_t insertAllocationEntry(const Statement& statement, const char* tag, BlockContext& context,
                               uint16_t& position, uint16_t declarationMode) {
    if (tag == nullptr || tag[0] == '\0') return 1;
    const uint16_t count = entryCount(context);
    // The limit is tested before anything is changed, since the move below needs one free slot
    // behind the last entry.
    if (count >= kMaxAllocationEntries) {
        showMessage(kMsgLine, msg::kAllocationTableFull);
        return 0;
    }
    switch (findOperandEntry(statement, context, position, declarationMode)) {
        case 0:
            showMessage(kMsgLine, msg::kNotAllocatable);
            position = kNoEntry;
            return 0;
        case 1:
            showMessage(kMsgLine, msg::kAlreadyAllocated);
            position = kNoEntry;
            return 0;
        case 2: break;
        default:
            showMessage(kMsgLine, msg::kInternalError, "S2");
            return 0;
    }
    int16_t section = 0;
    int16_t kind = 0;
    getOperandSection(statement, section, kind, declarationMode);
    // The sections behind this one start one entry later, and the last word raised is the entry
    // count. A new entry in section 1 raises words 2 to 20.
    for (int16_t s = section + 1; s <= kEntryCountWord; ++s) ++context.sectionTable[s];

    // Entries from the position on move up by one: tag, operand word and
    // long-text record.
    const std::size_t moved = count - position;
    // The count was read before the section words were raised: with 10 entries and position 7,
    // three entries move. The three arrays must move together because an entry is one index into
    // all of them.
    std::memmove(context.workArea[position + 1], context.workArea[position], moved * kTagSlotSize);
    std::memmove(context.operandWords + position + 1, context.operandWords + position,
                 moved * sizeof(uint16_t));
    std::memmove(context.longTextIndex + position + 1, context.longTextIndex + position,
                 moved * sizeof(int16_t));

    char* slot = context.workArea[position];
    std::memset(slot, 0, kTagSlotSize);
    std::memcpy(slot, tag, ::strnlen(tag, kTagSlotSize - 1));
    context.operandWords[position] = keyOf(statement.operand, section);
    // After the move this slot still holds the record number of the entry that stood here. Left in
    // place, it would give one long-text record two owners.
    setRecord(context, position, kNoLongText);
    markAllocationTableModified();
    return 1;
}

uint16_t readLongText(const BlockContext& context, char* buffer, uint16_t entry) {
    std::memset(buffer, 0, kLongTextRecordSize);
    if (context.longTextFile < 0 || entry >= entryCount(context) || entry >= kAllocationSlots)
        return 0;
    const uint16_t record = recordOf(context, entry);
    if (record >= context.longTextCount) return 0;
    return readRecord(context, record, buffer) ? 1 : 0;
}

uint16_t writeLongText(BlockContext& context, const char* text, uint16_t entry) {
    if (context.longTextFile < 0 || entry >= kMaxAllocationEntries) return 0;
    const uint16_t record = recordOf(context, entry);
    const bool empty = text[0] == '\0';
    // An entry with a record has it overwritten in place, or deleted when the text is empty. The
    // modified mark is left to the caller.
    if (record != kNoLongText) {
        if (empty) return deleteLongText(context, entry);
        if (record >= context.longTextCount) return 0;
        return writeRecord(context, record, text) ? 1 : 0;
    }
    if (empty) return 1;
    // The record is written before the number and the count change, so a failed write leaves the
    // table as it was.
    if (!writeRecord(context, context.longTextCount, text)) return 0;
    setRecord(context, entry, context.longTextCount);
    ++context.longTextCount;
    return 1;
}

uint16_t deleteLongText(BlockContext& context, uint16_t entry) {
    if (context.longTextFile < 0 || entry >= entryCount(context) || entry >= kAllocationSlots ||
        context.longTextCount == 0)
        return 0;
    const uint16_t record = recordOf(context, entry);
    if (record == kNoLongText || record >= context.longTextCount) return 0;
    const uint16_t last = static_cast<uint16_t>(context.longTextCount - 1);
    // With 5 records, deleting record 1 copies record 4 into its place and gives the owner of 4
    // the number 1. Deleting record 4 itself needs no copy.
    if (record != last) {
        // The last record fills the hole, so that the records in use stay
        // without gaps.
        uint16_t owner = 0;
        while (owner < kMaxAllocationEntries && recordOf(context, owner) != last) ++owner;
        // The search covers the slots behind the entry count as well, so freed slots must hold
        // kNoLongText. Without an owner nothing has been changed yet.
        if (owner == kMaxAllocationEntries) return 0;
        char bytes[kLongTextRecordSize];
        if (!readRecord(context, last, bytes) || !writeRecord(context, record, bytes)) return 0;
        setRecord(context, owner, record);
    }
    setRecord(context, entry, kNoLongText);
    // The file is not shortened; the next appended text is written over the record that has just
    // been given up.
    context.longTextCount = last;
    return 1;
}

uint16_t getSectionOperandCode(int16_t section, uint16_t& code, int16_t& kind) {
    if (section < 0 || section >= kAllocationSections || kSectionRows[section].areaSize == 0)
        return 0;
    // Section 1 turns code 0x0400 into 0x0420; the opcode bits and bits 1-0 pass through.
    code = static_cast<uint16_t>((code & ~kAreaSizeMask) | kSectionRows[section].areaSize);
    kind = kSectionRows[section].kind;
    return 1;
}

uint16_t getEntryOperand(Statement& statement, const BlockContext& context, uint16_t n,
                         int16_t& kind) {
    for (int16_t s = 0; s < kAllocationSections; ++s) {
        // An empty section has equal start and end words and matches no entry. An n at or past the
        // entry count matches no section either, as word 20 closes the last range.
        if (context.sectionTable[s] <= n && n < context.sectionTable[s + 1]) {
            if (n >= kAllocationSlots) return 0;
            if (!getSectionOperandCode(s, statement.code, kind)) return 0;
            statement.operand = context.operandWords[n];
            return 1;
        }
    }
    return 0;
}

uint16_t findEntryByTag(const char* tag, const BlockContext& context, uint16_t& entry,
                        Statement& statement, int16_t& kind) {
    const uint16_t count = std::min<uint16_t>(entryCount(context), kMaxAllocationEntries);
    const std::size_t length = std::strlen(tag);
    for (uint16_t n = 0; n < count; ++n) {
        const char* slot = context.workArea[n];
        // Comparing the lengths first keeps a tag from matching a longer one that begins with it,
        // such as "MOT" and "MOTOR". The bounded length also copes with a slot that has no
        // terminator.
        if (::strnlen(slot, kTagSlotSize) == length && std::memcmp(slot, tag, length) == 0) {
            entry = n;
            getEntryOperand(statement, context, n, kind);
            return 1;
        }
    }
    return 0;
}
