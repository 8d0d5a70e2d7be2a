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
    if (view != nullptr && view->window != kViewNoWindow && view->window != kWinOnTop)
        win_close(static_cast<int16_t>(view->window));
    g_busRepaint = g_savedRepaint;
    g_currentHelpNumber = g_savedHelpNumber;
    EXPECT_TRUE(cellArea.guardsIntact());
    EXPECT_TRUE(bus.area().guardsIntact());
    BusScreenFixture::TearDown();
}

void TableViewFixture::exampleBus() {
    constexpr uint16_t kPlainType = 0x0999;
    constexpr uint16_t kMd = 32;
    bus.typedDevice(kMd, buskind::kManagement, 2, 1, 0x0110);
    bus.typedDevice(40, buskind::kLogic, kPlainType, 2, 0x0200).typedDevice(41, buskind::kLogic, kPlainType, 3, 0x0101);
    bus.typedDevice(33, buskind::kIo, kPlainType, 1, 0x0123)
        .typedDevice(34, buskind::kIo, kPlainType, 4, 0x1A05)
        .typedDevice(35, buskind::kIo, kPlainType, 9, 0x0300);
    bus.group(1, {33, 34}).group(2, {35});
    bus.ld(40, {1, 2}).ld(41, {0x1001, 0x1002});
    BusConfigModel& model = bus.model();
    model.setHeader(ModelWord::ManagementDevice, kMd);
    const uint32_t md = deviceTableEntry(kMd, model);
    model.setWord(md + 2u * kMdEventTimeoutWord, 50);
    model.setWord(md + 2u * kMdByteTimeoutWord, 20);
    model.setWord(md + 2u * kMdDomainTimeoutWord, 250);
    model.setWord(md + 2u * kMdCycleTimeoutWord, 100);
    model.setWord(md + 2u * kMdRateWord, 4);
    model.setWord(md + 2u * kMdRouterWord, 2);
    model.setWord(2u * 12, 10);
}

void TableViewFixture::setUpTable(uint16_t tableKind, uint16_t style, int limitRows, int limitWidth, int row,
                                  int column, size_t contentBytes) {
    view = &bus.view(kViewSlot);
    content.assign(contentBytes, 0);
    view->content = content.data();
    view->handler = tableViewHandler;
    view->context = &table;
    view->style = style;
    view->window = kViewNoWindow;
    view->shownCursor = kViewNoCursor;
    view->lastKey = kViewNoKey;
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
    view->style &= static_cast<uint16_t>(~kViewPrepared);
    tableViewHandler(*view, kViewPrepare);
    return (view->style & kViewPrepared) ? 0 : 1;
}

void TableViewFixture::show() {
    openView(kOpenAgain | kOpenReset | kOpenRedraw, *view);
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
    for (int w = 2; w + 1 < word(0); w += 2) pairs.emplace_back(word(w), word(w + 1));
    return pairs;
}

std::string TableViewFixture::windowRow(int row) const {
    std::string text;
    const int top = view->position >> 8;
    const int left = view->position & 0xFF;
    for (int x = left; x < left + view->width; ++x)
        text += static_cast<char>(console.cellAt(static_cast<int16_t>(x), static_cast<int16_t>(top + row)).ch);
    return text;
}

}  // namespace testing_support
