// A stand-in for the cross-reference service as the rewiring calls it: it
// serves the uses a test gives (hand-written 12-byte items), keeps them in
// the real work file QULI.TMP of the program directory as the service does,
// and records every request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "print/crossref.h"

namespace testing_support {

// A use for the double: area code word (code & 0xFC), operand word, block
// id, instruction class, statement index and block mark (0, 0x100, 0x200,
// 0x300).
CrossRefItem use(uint16_t area, uint16_t operand, uint16_t block, uint8_t instructionClass,
                 uint16_t statement, uint16_t blockMark = 0);

class CrossRefDouble {
public:
    // Installs itself as the service; the destructor puts the placeholder
    // back.
    explicit CrossRefDouble(std::vector<CrossRefItem> uses);
    ~CrossRefDouble();
    CrossRefDouble(const CrossRefDouble&) = delete;
    CrossRefDouble& operator=(const CrossRefDouble&) = delete;

    struct Call {
        uint16_t flags;
        uint16_t kind;
        uint16_t first;
        uint32_t count;
        int32_t rangeStart;
        int32_t rangeEnd;
    };
    std::vector<Call> calls;
    std::vector<CrossRefItem> uses;
    // The items in the work file now (empty when it is not there).
    std::vector<CrossRefItem> fileItems() const;
    std::string workFilePath() const;

private:
    static uint16_t serve(CrossRefRequest& request);
    uint16_t handle(CrossRefRequest& request);
    uint16_t (*saved_)(CrossRefRequest&);
};

}  // namespace testing_support
