// A table view of the bus configurator on the memory console: a fixture
// model, the view with its content buffer, a guarded cell text area and
// the table context, driven through the table handler as the session
// drives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "buscfg/views.h"
#include "busmodel.h"

namespace testing_support {

class TableViewFixture : public BusScreenFixture {
protected:
    static constexpr uint16_t kViewSlot = 3;

    void SetUp() override;
    void TearDown() override;

    // Sets the view up for a table kind: the window at (row, column), the
    // size limit (rows, width), the style bits (kViewFormLayout for a form).
    // A small bus: the management device 32, the logic devices 40 and 41,
    // the I/O devices 33, 34 and 35 (a type without device-specific checks)
    // in groups 1 and 2; LD 40 masters both, LD 41 is slave of both; 500
    // kBit/s, 10 events.
    void exampleBus();
    // The console's size; call before SetUp.
    void screenSize(int16_t rows) {
        console.setSize(80, rows);
        console.setLargestWindow(80, rows);
    }
    void setUpTable(uint16_t tableKind, uint16_t style = 0, int limitRows = 20, int limitWidth = 79,
                    int row = 2, int column = 0, size_t contentBytes = kTableContentBytes);
    // Prepares the view (request -8) and shows it as the engine does: the
    // window opened, the heading and the lines drawn, the cursor's line
    // highlighted.
    uint16_t prepare();
    void show();

    // The lines of the line table: descriptor and value of each, from
    // firstLine to endLine.
    std::vector<std::pair<uint16_t, uint16_t>> lineTable() const;
    // The key list's pairs.
    std::vector<std::pair<uint16_t, uint16_t>> keyPairs() const;
    // The text of a window row as it is on the screen (code page 850
    // bytes), from the window's left frame to its right frame.
    std::string windowRow(int row) const;

    BusModelBuilder bus{30000};
    BusView* view = nullptr;
    TableContext table;
    GuardedArea cellArea{2000};
    std::vector<uint8_t> content;
};

}  // namespace testing_support
