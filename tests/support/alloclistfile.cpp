/*
 * Builds allocation lists in memory and turns them into the bytes of a list file, and provides the
 * arrays that a BlockContext points to. A list is filled field by field, then its check values are
 * taken from the finished fields, and bytes() lays everything out at the end, so a field changed
 * in between leaves the check values as they were. All sums are 16-bit and wrap. Clearing the time
 * stamp of a saved list works on the bytes directly and corrects the check values by subtraction
 * instead of summing the list again.
 */
#include "alloclistfile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/files.h"

namespace testing_support {

namespace {

void putWord(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

// The addition runs in int, and the cast brings it back to 16 bits: 0xFFFF + 2 gives 1.
uint16_t sum(uint16_t a, uint16_t b) { return static_cast<uint16_t>(a + b); }

// The word sum of bytes, an odd length completed with a zero byte.
uint16_t byteWordSum(const std::string& bytes) {
    uint16_t total = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        // Without the cast to uint8_t, a signed char of 0x80 or more would spread its sign into
        // the high byte. The bytes "ABC" give 0x4241 + 0x0043 = 0x4284.
        const auto low = static_cast<uint8_t>(bytes[i]);
        const auto high = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : 0;
        total = sum(total, static_cast<uint16_t>(low | high << 8));
    }
    return total;
}

// A tag of 16 characters or more fills the slot and leaves no zero behind it, so readers must
// limit the length as rows() does with strnlen.
std::string tagSlot(const std::string& tag) {
    std::string slot = tag.substr(0, 16);
    slot.resize(16, '\0');
    return slot;
}

// Adds the two bytes and drops the carry: 0x1234 gives 0x46, 0xFF02 gives 0x01.
uint8_t fold(uint16_t x) { return static_cast<uint8_t>((x + (x >> 8)) & 0xFF); }

}  // namespace

// The context holds bare pointers into this object's own arrays. Resizing one of the vectors would
// leave its pointer dangling, and a copied context would still point here, which is why the class
// cannot be copied.
AllocationContext::AllocationContext() {
    context.operandWords = operandWords.data();
    context.longTextIndex = longTextIndex.data();
    context.workArea = reinterpret_cast<char(*)[16]>(workArea.data());
    context.sectionTable = sectionTable.data();
    context.longTextFile = -1;
}

AllocationContext::~AllocationContext() {
    if (context.longTextFile >= 0) plat::fileClose(context.longTextFile);
}

// The number of rows comes from word 20 of the section table, not from the size of the arrays. A
// record number of -1 comes out as 0xFFFF.
std::vector<AllocationRow> AllocationContext::rows() const {
    std::vector<AllocationRow> result;
    for (uint16_t i = 0; i < count(); ++i) {
        const char* slot = workArea.data() + 16 * i;
        result.push_back({operandWords[i], static_cast<uint16_t>(longTextIndex[i]),
                          std::string(slot, ::strnlen(slot, 16))});
    }
    return result;
}

std::array<uint16_t, 21> AllocationContext::sections() const {
    std::array<uint16_t, 21> words{};
    std::copy(sectionTable.begin(), sectionTable.begin() + 21, words.begin());
    return words;
}

// An earlier file is closed first, as its descriptor would be lost when the new one is stored.
void AllocationContext::openLongTexts(const std::string& path) {
    if (context.longTextFile >= 0) plat::fileClose(context.longTextFile);
    context.longTextFile =
        plat::fileOpen(path, plat::kOpenReadWrite | plat::kOpenCreate | plat::kOpenTruncate);
}

std::string fileHeaderText(uint16_t programKind) {
    std::string header = "04A0    ";
    header += programKind == 2 ? "FS" : programKind == 3 ? "ST" : "  ";
    header.resize(32, ' ');
    return header;
}

// The text is cut at 40 characters, so byte 41 is zero even for a longer one.
std::string longTextRecord(const std::string& text) {
    std::string record = text.substr(0, 40);
    record.resize(41, '\0');
    return record;
}

// The entries are stored as three columns: all operand words, all record numbers, then all 16-byte
// tags. With the 32-byte file header, 28 bytes of list header, 6 of counts and 42 of sections, the
// first operand word is at byte 108.
std::string AllocationListFile::bytes() const {
    std::string out = fileHeader;
    for (uint16_t w : header) putWord(out, w);
    for (uint16_t w : counts) putWord(out, w);
    for (uint16_t w : sections) putWord(out, w);
    for (const AllocationRow& e : entries) putWord(out, e.operand);
    for (const AllocationRow& e : entries) putWord(out, e.record);
    for (const AllocationRow& e : entries) out += tagSlot(e.tag);
    return out + longTexts;
}

std::array<uint16_t, 4> allocationListChecks(const AllocationListFile& list) {
    const auto n = static_cast<uint16_t>(list.entries.size());
    const auto records = static_cast<uint16_t>(list.longTexts.size() / 41);
    // Uses the real number of entries, because list.counts is 4 higher in a fail-safe list. For
    // the list of listWithOneEntry with operand 0x1234, s1 is 21 + 1 + 0 + 20 = 42 and s2 is
    // 0x1234, so the first check word is 0x462A.
    uint16_t s1 = sum(sum(21, n), records);
    for (uint16_t w : list.sections) s1 = sum(s1, w);
    uint16_t s2 = 0, s3 = 0, s4 = 0;
    for (const AllocationRow& e : list.entries) {
        s2 = sum(s2, e.operand);
        s3 = sum(s3, e.record);
        s4 = sum(s4, byteWordSum(tagSlot(e.tag)));
    }
    const uint16_t l = byteWordSum(list.longTexts);
    uint16_t s5 = 0;
    // Stops at word 9, since words 10 to 13 receive the results.
    for (int i = 0; i < 10; ++i) s5 = sum(s5, list.header[i]);
    return {static_cast<uint16_t>(fold(s1) | fold(s2) << 8),
            static_cast<uint16_t>(fold(s3) | fold(s4) << 8),
            static_cast<uint16_t>(fold(l) | fold(s5) << 8),
            sum(sum(sum(s1, s2), sum(s3, s4)), sum(l, s5))};
}

AllocationListFile allocationListFile(uint16_t programKind, const std::array<uint16_t, 21>& sections,
                                      const std::vector<AllocationRow>& entries,
                                      const std::vector<std::string>& longTexts,
                                      std::array<uint16_t, 2> stamp) {
    const bool failSafe = programKind == 2;
    AllocationListFile list;
    list.fileHeader = fileHeaderText(programKind);
    list.header = {0x5A5A, 0xA5A5, static_cast<uint16_t>(failSafe ? 0x86 : 0x44),
                   static_cast<uint16_t>(failSafe ? 0x12 : 0x03), 0, 0, stamp[0], stamp[1]};
    const uint16_t raise = failSafe ? 4 : 0;
    list.counts = {static_cast<uint16_t>(21 + raise), static_cast<uint16_t>(entries.size() + raise),
                   static_cast<uint16_t>(longTexts.size() + raise)};
    list.sections = sections;
    list.entries = entries;
    for (const std::string& text : longTexts) list.longTexts += longTextRecord(text);
    if (failSafe) {
        // Comes last because the checks read the header, the sections, the entries and the long
        // texts.
        const auto checks = allocationListChecks(list);
        std::copy(checks.begin(), checks.end(), list.header.begin() + 10);
    }
    return list;
}

std::string listWithOneEntry(uint16_t programKind, uint16_t operand) {
    // The section table of one input bit: the counts from section 1 on.
    std::array<uint16_t, 21> sections{};
    sections.fill(1);
    // Word 20 stays 1, the number of entries, which is also where AllocationContext::count() reads
    // it.
    sections[0] = 0;
    return allocationListFile(programKind, sections, {{operand, kNoLongText, "MOTOR"}}, {}).bytes();
}

std::string withoutListStamp(std::string bytes) {
    constexpr std::size_t kHeader = 32;
    EXPECT_GE(bytes.size(), kHeader + 28);
    // EXPECT_GE does not leave the function, so a short file has to be returned here before words
    // are read past its end.
    if (bytes.size() < kHeader + 28) return bytes;
    auto word = [&](int w) {
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[kHeader + 2 * w]) |
                                     static_cast<uint8_t>(bytes[kHeader + 2 * w + 1]) << 8);
    };
    auto put = [&](int w, uint16_t value) {
        bytes[kHeader + 2 * w] = static_cast<char>(value & 0xFF);
        bytes[kHeader + 2 * w + 1] = static_cast<char>(value >> 8);
    };
    const bool failSafe = word(3) == 0x12;
    if (failSafe) {
        // s5, the sum of header words 0-9, is in word 12's high byte and
        // in word 13; the stamp leaves both.
        uint16_t s5 = 0;
        for (int w = 0; w < 10; ++w) s5 = sum(s5, word(w));
        EXPECT_EQ(word(12) >> 8, fold(s5)) << "check word 12 as saved";
        // Taking the stamp words off the sum gives what a list with a zero stamp would have, also
        // when the sum has wrapped: s5 = 0x0105 with stamp words 3 and 2 gives 0x0100. Word 13
        // contains s5 once, so the same subtraction fits it.
        const uint16_t masked = static_cast<uint16_t>(s5 - word(6) - word(7));
        put(12, static_cast<uint16_t>((word(12) & 0xFF) | fold(masked) << 8));
        put(13, static_cast<uint16_t>(word(13) - word(6) - word(7)));
    }
    // The stamp is cleared last because the corrections above still read it.
    put(6, 0);
    put(7, 0);
    return bytes;
}

}  // namespace testing_support
