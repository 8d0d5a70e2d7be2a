// The allocation table for tests: a BlockContext with the arrays of the
// allocation side, and allocation list files written by hand from their
// layout (with check values computed here, apart from the program's).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/records.h"

struct SessionRecord;

namespace testing_support {

// One entry of the table or of a list file: its operand word (the key),
// its long-text record (kNoLongText for none) and its tag.
struct AllocationRow {
    uint16_t operand;
    uint16_t record;
    std::string tag;
    bool operator==(const AllocationRow&) const = default;
};

// A BlockContext with the arrays of the allocation table as start-up
// leaves them (every record number kNoLongText, no long-text file); the
// long-text file, when one is opened, is closed at the end.
class AllocationContext {
public:
    AllocationContext();
    ~AllocationContext();
    AllocationContext(const AllocationContext&) = delete;
    AllocationContext& operator=(const AllocationContext&) = delete;

    uint16_t count() const { return sectionTable[20]; }
    std::vector<AllocationRow> rows() const;
    std::array<uint16_t, 21> sections() const;
    // Opens (and empties) a long-text file at the path.
    void openLongTexts(const std::string& path);

    std::vector<uint16_t> operandWords = std::vector<uint16_t>(kAllocationSlots);
    std::vector<int16_t> longTextIndex = std::vector<int16_t>(kAllocationSlots, -1);
    std::vector<char> workArea = std::vector<char>(kWorkAreaBytes);
    std::array<uint16_t, kSectionTableWords> sectionTable{};
    BlockContext context;
};

// The 32-byte file header that a program of the kind (2 FS, 3 ST, 0 none)
// with the version word 0x04A0 writes without a block.
std::string fileHeaderText(uint16_t programKind);
// A long-text record: the text, its zero and zeros to 41 bytes.
std::string longTextRecord(const std::string& text);

// An allocation list file, field by field.  allocationListFile() fills it
// as a program of the kind saves it; a test then spoils what it wants
// before it takes the bytes.
struct AllocationListFile {
    std::string fileHeader;
    std::array<uint16_t, 14> header{};
    std::array<uint16_t, 3> counts{};
    std::array<uint16_t, 21> sections{};
    std::vector<AllocationRow> entries;
    std::string longTexts;
    std::string bytes() const;
};

// A list of the kind with these entries and long-text records: the header
// words of the kind with the time stamp, the counts (4 higher in FS) and,
// in FS, the check values.
AllocationListFile allocationListFile(uint16_t programKind, const std::array<uint16_t, 21>& sections,
                                      const std::vector<AllocationRow>& entries,
                                      const std::vector<std::string>& longTexts,
                                      std::array<uint16_t, 2> stamp = {0, 0});
// The bytes of a list of the kind with one entry, an input bit tagged
// "MOTOR" without long text.
std::string listWithOneEntry(uint16_t programKind, uint16_t operand = 0x1234);
// Words 10-13 of a fail-safe list, from its fields (the counts taken as
// the table's: 21, the entries and the long-text records).
std::array<uint16_t, 4> allocationListChecks(const AllocationListFile& list);

// A saved list with its time stamp (list header words 6 and 7) set to 0;
// in a fail-safe list the check values that take the stamp in (word 12's
// high byte and word 13) are made to fit.  The check values as saved must
// fit the stamp as saved.
std::string withoutListStamp(std::string bytes);

}  // namespace testing_support
