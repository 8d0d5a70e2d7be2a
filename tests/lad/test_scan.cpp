// The ladder scan: the grids of the placement rules against dumps written
// by hand from the layout rules, the blocks it refuses, and what it keeps
// of the current statement and the statement map.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "lad/grid.h"
#include "lang/lang.h"
#include "laddergrid.h"
#include "programkind.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using testing_support::callHeader;
using testing_support::kFs;
using testing_support::ProgramKind;
using testing_support::stl;
using testing_support::stlBody;

class LadderScan : public testing_support::LadderScanFixture {
protected:
    ProgramKind kind_{kFs};
};

// One golden grid: the statements (kinds not given are instructions) and
// the file of its dump under tests/lad/golden/.
struct GoldenCase {
    const char* file;
    std::vector<const char*> statements;
    std::vector<uint8_t> kinds = {};
};

TEST_F(LadderScan, GridsAreTheHandWrittenDumps) {
    const GoldenCase cases[] = {
        {"series_output_box.txt", {"L E 1.0", "U E 1.1", "= A 1.0", "BE"}},
        {"parallel_or.txt", {"L E 1.0", "O E 1.1", "= A 1.0"}},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.file);
        put(stlBody(c.statements), c.kinds);
        EXPECT_EQ(scan(), 1);
        EXPECT_EQ(dump(), testing_support::ladderGolden(c.file));
    }
}

}  // namespace
