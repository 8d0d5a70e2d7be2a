/*
 * Drives the table view handler directly on a bus model, with buffers the test controls.
 * setUpTable() links a view, its content buffer and a table context; prepare() and show() then run
 * the handler on them, and the readers decode the content buffer or the console cells. Set-up and
 * tear-down save and restore two process-wide values around each test and check the guarded memory
 * areas for stray writes.
 */
#include "tableview.h"

#include "buscfg/busload.h"
#include "buscfg/buscfg.h"
#include "ui/ui.h"

namespace testing_support {

namespace {
uint16_t g_savedRepaint = 0;
uint16_t g_savedHelpNumber = 0;
}

void TableViewFixture::SetUp() {
    BusScreenFixture::SetUp();
    g_savedRepaint = g_busRepaint;
    g_savedHelpNumber = g_currentHelpNumber;
    g_busRepaint = 1;
}

void TableViewFixture::TearDown() {
    // The view stays null when a test did not call setUpTable(), and the two special values do not
    // name a window of this view to close.
    if (view != nullptr && view->window != kViewNoWindow && view->window != kWinOnTop)
        win_close(static_cast<int16_t>(view->window));
    g_busRepaint = g_savedRepaint;
    g_currentHelpNumber = g_savedHelpNumber;
    EXPECT_TRUE(cellArea.guardsIntact());
    EXPECT_TRUE(bus.area().guardsIntact());
    BusScreenFixture::TearDown();
}

// The qualified name is needed: inside the class the plain one would find this member and not the
// free function.
void TableViewFixture::exampleBus() { testing_support::exampleBus(bus); }

void TableViewFixture::setUpTable(uint16_t tableKind, uint16_t style, int limitRows, int limitWidth, int row,
                                  int column, size_t contentBytes) {
    view = &bus.view(kViewSlot);
    content.assign(contentBytes, 0);
    // The pointer holds until the vector is resized, so a further set-up call must assign it
    // again, as it does here.
    view->content = content.data();
    view->handler = tableViewHandler;
    view->context = &table;
    view->style = style;
    view->window = kViewNoWindow;
    view->shownCursor = kViewNoCursor;
    view->lastKey = kViewNoKey;
    // Row in the high byte, column in the low one: row 3, column 5 gives 0x0305. The size limit
    // packs rows and width the same way.
    view->position = static_cast<uint16_t>((row << 8) | column);
    view->sizeLimit = static_cast<uint16_t>((limitRows << 8) | limitWidth);
    table = TableContext{};
    table.tableKind = tableKind;
    table.model = &bus.model();
    table.session = &bus.session();
    table.view = view;
    table.cellText = cellArea.span().data();
    table.cellTextBytes = static_cast<uint16_t>(cellArea.span().size());
    table.contentBytes = static_cast<uint16_t>(contentBytes);
}

uint16_t TableViewFixture::prepare() {
    // Cleared first, so that a mark left from an earlier run is not taken for success.
    view->style &= static_cast<uint16_t>(~kViewPrepared);
    tableViewHandler(*view, kViewPrepare);
    // Zero means the handler prepared the view, 1 that it did not.
    return (view->style & kViewPrepared) ? 0 : 1;
}

void TableViewFixture::show() {
    openView(kOpenAgain | kOpenReset | kOpenRedraw, *view);
    // Set once the view is open and before the highlight is drawn, so that shown and actual cursor
    // agree.
    view->shownCursor = view->cursor;
    tableViewHandler(*view, kViewDrawHighlight);
    drawScrollMarks(*view);
}

std::vector<std::pair<uint16_t, uint16_t>> TableViewFixture::lineTable() const {
    std::vector<std::pair<uint16_t, uint16_t>> lines;
    const auto word = [this](int i) {
        return static_cast<uint16_t>(view->content[2 * i] | (view->content[2 * i + 1] << 8));
    };
    for (int line = view->firstLine; line < view->endLine; ++line) lines.emplace_back(word(2 * line), word(2 * line + 1));
    return lines;
}

std::vector<std::pair<uint16_t, uint16_t>> TableViewFixture::keyPairs() const {
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
    const auto word = [this](int i) {
        return static_cast<uint16_t>(view->content[2 * i] | (view->content[2 * i + 1] << 8));
    };
    // Word 0 is the end index in words and word 1 is skipped. A value of 6 gives the pairs at
    // words 2 and 4; a pair cut off by the end is left out.
    for (int w = 2; w + 1 < word(0); w += 2) pairs.emplace_back(word(w), word(w + 1));
    return pairs;
}

// Place and width are read from the view at the time of the call; row 0 is the window's top row.
std::string TableViewFixture::windowRow(int row) const {
    std::string text;
    const int top = view->position >> 8;
    const int left = view->position & 0xFF;
    for (int x = left; x < left + view->width; ++x)
        text += static_cast<char>(console.cellAt(static_cast<int16_t>(x), static_cast<int16_t>(top + row)).ch);
    return text;
}

}  // namespace testing_support
