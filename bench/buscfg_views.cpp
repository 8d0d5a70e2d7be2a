// The overview table of the bus configurator for a full bus of 64 devices
// (8 logic devices, 56 I/O devices) on an 80 x 50 screen: the table built
// (key list, cells of every device, line table, window fitted) and the
// whole window drawn (heading and every visible line, each formatted
// again).  The device list of the same bus: the list built (entries
// refreshed, checked and laid out in bands) and its window drawn.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "benchsupport.h"
#include "busbench.h"
#include "buscfg/buscfg.h"
#include "buscfg/devicelist.h"
#include "buscfg/model.h"
#include "buscfg/views.h"

namespace {

constexpr uint16_t kLogicDevice = 0x0420;
constexpr uint16_t kIoDevice = 0x0001;
constexpr uint16_t kFirstLd = 32;
constexpr uint16_t kLds = 8;
// The largest content buffer of a view (the device table's).
constexpr uint16_t kContentBytes = 1000;
constexpr uint16_t kCellTextBytes = 2000;

struct OverviewTable {
    OverviewTable()
        : area(65000, 0), model(area), text(kCursorTextBufferBytes, 0), content(kContentBytes, 0),
          cells(kCellTextBytes, 0) {
        initBusModel(model);
        for (uint16_t address = 32; address <= 95; ++address)
            insertDeviceRecord(0, 0xFF, benchDeviceSource(address, address < kFirstLd + kLds ? kLogicDevice : kIoDevice, 0x0123),
                               {}, model);
        cursor.textBuffer = text;
        cursor.session = &session;
        session.model = &model;
        session.cursor = &cursor;
        view.handler = tableViewHandler;
        view.context = &table;
        view.content = content.data();
        table.model = &model;
        table.session = &session;
        table.view = &view;
        table.cellText = cells.data();
        table.cellTextBytes = kCellTextBytes;
        table.contentBytes = kContentBytes;
    }
    // The table of the I/O devices, the cursor on the device at 60, in a
    // window of the whole screen below the menu line.
    void reset() {
        view.style = 0;
        view.window = kViewNoWindow;
        view.shownCursor = kViewNoCursor;
        view.lastKey = kViewNoKey;
        view.position = 2 << 8;
        view.sizeLimit = (46 << 8) | 79;
        table.tableKind = 0x2000 | kFirstSide | 60;
        table.tableNumber = 0;
    }
    std::vector<uint8_t> area;
    BusConfigModel model;
    std::vector<uint8_t> text;
    std::vector<uint8_t> content;
    std::vector<uint8_t> cells;
    DeviceCursor cursor;
    BusSession session;
    BusView view;
    TableContext table;
};

void BM_BuildOverviewTable(benchmark::State& state) {
    BenchScreen screen(80, 50);
    g_busRepaint = 1;
    OverviewTable overview;
    for (auto _ : state) {
        overview.reset();
        benchmark::DoNotOptimize(prepareTableView(overview.table));
    }
    state.counters["lines"] = overview.view.endLine - overview.view.firstLine;
    state.counters["rows"] = overview.view.rows;
}
BENCHMARK(BM_BuildOverviewTable);

void BM_DrawOverviewTable(benchmark::State& state) {
    BenchScreen screen(80, 50);
    g_busRepaint = 1;
    OverviewTable overview;
    overview.reset();
    prepareTableView(overview.table);
    overview.view.style |= kViewPrepared;
    openView(kOpenAgain | kOpenReset, overview.view);
    for (auto _ : state) openView(kOpenRedraw, overview.view);
    state.counters["rows"] = overview.view.rows;
    win_close(static_cast<int16_t>(overview.view.window));
}
BENCHMARK(BM_DrawOverviewTable);

// The device list of the same bus in the group mode with the group
// highlight, in the list window of the whole screen below the menu line.
struct DeviceListView {
    DeviceListView() : content(kListContentBytes, 0) {
        bus.view.handler = listViewHandler;
        bus.view.context = &bus.session;
        bus.view.content = content.data();
        bus.session.views[0] = &bus.view;
    }
    void reset() {
        bus.view.style = kViewHandlerMoves;
        bus.view.window = kViewNoWindow;
        bus.view.shownCursor = kViewNoCursor;
        bus.view.lastKey = kViewNoKey;
        bus.view.viewKind = kListByGroup | kListHighlightGroups;
        bus.view.position = 2 << 8;
        bus.view.width = 80;
        bus.view.rows = 45;
        bus.view.contentRow = 1;
        bus.view.sizeLimit = (45 << 8) | 80;
    }
    OverviewTable bus;
    std::vector<uint8_t> content;
};

void BM_BuildDeviceList(benchmark::State& state) {
    BenchScreen screen(80, 50);
    g_busRepaint = 1;
    DeviceListView list;
    for (auto _ : state) {
        list.reset();
        benchmark::DoNotOptimize(buildDeviceList(kListRebuild, list.bus.session));
    }
    state.counters["entries"] = listedCount(list.bus.view);
    state.counters["lines"] = list.bus.view.endLine;
}
BENCHMARK(BM_BuildDeviceList);

void BM_DrawDeviceList(benchmark::State& state) {
    BenchScreen screen(80, 50);
    g_busRepaint = 1;
    DeviceListView list;
    list.reset();
    listViewHandler(list.bus.view, kViewPrepare);
    openView(kOpenAgain | kOpenReset, list.bus.view);
    for (auto _ : state) openView(kOpenRedraw, list.bus.view);
    state.counters["rows"] = list.bus.view.rows;
    win_close(static_cast<int16_t>(list.bus.view.window));
}
BENCHMARK(BM_DrawDeviceList);

}  // namespace

BENCHMARK_MAIN();
