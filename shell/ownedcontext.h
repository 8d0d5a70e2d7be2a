// A block context with storage of its own, for a function that reads blocks
// beside the one in the editor: the block, its tables and the allocation
// table of the editor's context stay as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "lang/editortables.h"
#include "shell/records.h"

struct OwnedBlockContext {
    std::vector<uint8_t> workArea = std::vector<uint8_t>(kWorkAreaBytes, 0);
    std::vector<Statement> image = std::vector<Statement>(kImageUnits);
    std::vector<char> texts = std::vector<char>(std::size_t{kStatementSlots} * 16, 0);
    std::vector<char> labelNames = std::vector<char>(std::size_t{kLabelSlots} * 16, 0);
    std::vector<uint16_t> labelNumbers = std::vector<uint16_t>(kLabelSlots, 0);
    std::vector<uint16_t> operandWords = std::vector<uint16_t>(kAllocationSlots, 0);
    std::vector<int16_t> longTextIndex = std::vector<int16_t>(kAllocationSlots, -1);
    std::vector<uint16_t> sectionTable = std::vector<uint16_t>(kSectionTableWords, 0);
    std::vector<char> fields = std::vector<char>(std::size_t{kStatementSlots} * 5, 0);
    std::vector<uint8_t> kinds = std::vector<uint8_t>(std::size_t{kStatementSlots} * 4, 0);
    BlockContext context;
    EditorTables tables;

    OwnedBlockContext();
    // The context points into this object's vectors.
    OwnedBlockContext(const OwnedBlockContext&) = delete;
    OwnedBlockContext& operator=(const OwnedBlockContext&) = delete;
};
