#include "busmenus.h"

#include <filesystem>

#include "buscfg/catalogueviews.h"
#include "buscfg/configurator.h"
#include "buscfg/devicelist.h"
#include "buscfg/sidefiles.h"
#include "keyfeeder.h"
#include "platform/files.h"
#include "ui/ui.h"

namespace testing_support {

namespace {

// The views of a 25-line screen: content bytes, style, position, size
// limit, table data bytes.
struct ViewLayout {
    uint16_t content;
    uint16_t style;
    uint16_t position;
    uint16_t sizeLimit;
    uint16_t tableData;
};
constexpr ViewLayout kLayout[kConfiguratorViews] = {
    {1000, 4, 0, 18 << 8 | 80, 0},          {400, 0, 13 << 8, 9 << 8 | 79, 400},
    {400, 0x110, 0, 22 << 8 | 64, 400},      {1000, 0x10, 0, 22 << 8 | 48, 400},
    {400, 0x10, 10 << 8, 12 << 8 | 79, 400}, {20, 0, 8 << 8, 3 << 8 | 32, 0},
    {200, 0, 12 << 8, 5 << 8 | 79, 0},       {120, 0, 18 << 8, 3 << 8 | 79, 0},
    {120, 0x10, 8 << 8 | 48, 8 << 8 | 32, 0}, {2000, 0x1010, 11 << 8 | 48, 8 << 8 | 50, 0},
    {400, 0, 13 << 8, 7 << 8 | 48, 400},     {400, 0, 13 << 8 | 30, 7 << 8 | 48, 400},
};

void readSideTables(BusSession& session) {
    deviceCommentFile(kSideRead, &session, 32, 0, nullptr);
    mfpFile(kSideRead, &session, 32, 0, nullptr);
    addFile(kSideRead, &session, 32, nullptr);
}

}  // namespace

plat::InputEvent functionKey(int n) { return keyEvent(0, static_cast<uint16_t>(58 + n)); }
plat::InputEvent altKey(char letter, uint16_t scan) { return keyEvent(static_cast<uint8_t>(letter), scan, true); }

void BusMenuFixture::SetUp() {
    BusScreenFixture::SetUp();
    std::filesystem::create_directory(dir.file("P"));
    project = std::make_unique<BusProject>(dir.file("P"));
    b = std::make_unique<BusModelBuilder>(65535);
    BusSession& s = session();
    s.request.session = &project->record();
    s.formView = 0x7FFF;
    copyShippedDescriptions(dir.path());
    loaded = loadCatalogue(b->catalogue());
    for (uint16_t slot = 0; slot < kConfiguratorViews; ++slot) {
        const ViewLayout& l = kLayout[slot];
        BusView& v = b->view(slot, l.content);
        v.style = l.style;
        v.position = l.position;
        v.sizeLimit = l.sizeLimit;
        v.window = kViewNoWindow;
        v.shownCursor = kViewNoCursor;
        v.width = 40;
        v.contentRow = 1;
        if (slot == kListView) {
            v.handler = listViewHandler;
            v.context = &s;
            v.viewKind = kListWithNames;
        } else if (slot >= kManufacturerView && slot <= kFormView) {
            v.handler = catalogueFormHandler;
            v.context = &b->catalogue();
            v.viewKind = static_cast<uint16_t>(0x20 << 4 | (slot - kManufacturerView + 1));
        } else {
            TableContext& t = tables_[slot];
            t = TableContext{};
            cellText_[slot].assign(l.tableData, 0);
            t.cellText = cellText_[slot].data();
            t.cellTextBytes = l.tableData;
            t.contentBytes = l.content;
            t.model = &model();
            t.view = &v;
            t.session = &s;
            v.handler = tableViewHandler;
            v.context = &t;
            v.viewKind = 0x10 << 4;
            if (slot == kOverviewView || slot == kSecondTableView || slot >= kLdPanelView) v.contentRow = 3;
        }
    }
    readSideTables(s);
    savedHeader_ = g_configDbHeader;
    savedParams_ = g_controllerParams;
    params_ = ControllerParameters{};
    g_configDbHeader = &params_;
    // The panels start as not open: nothing remembered from another test.
    parkSidePanels(1, s);
    parkSidePanels(2, s);
}

void BusMenuFixture::TearDown() {
    plat::failReplaceFileAt(plat::ReplaceStep::None);
    feedKeys({});
    BusSession& s = session();
    closeBusViews(0x0FFF, s);
    parkSidePanels(1, s);
    parkSidePanels(2, s);
    g_configDbHeader = savedHeader_;
    g_controllerParams = savedParams_;
    // The side tables are the run's: back to their defaults.
    std::filesystem::remove_all(dir.file("P"));
    std::filesystem::create_directory(dir.file("P"));
    readSideTables(s);
    b.reset();
    project.reset();
    BusScreenFixture::TearDown();
}

TableContext& BusMenuFixture::table(uint16_t slot) { return *static_cast<TableContext*>(view(slot).context); }

uint16_t BusMenuFixture::menu(int16_t key, std::vector<plat::InputEvent> script) {
    waitLines.clear();
    waitMessages.clear();
    menuScreens.clear();
    feedKeys(std::move(script), [this](int) {
        waitLines.push_back(messageLine());
        waitMessages.push_back(lastMessageNumber());
        menuScreens.push_back(screen());
    });
    const uint16_t result = busMenuCommand(key, session());
    feedKeys({});
    return result;
}

uint16_t BusMenuFixture::finish(std::vector<plat::InputEvent> script) {
    waitLines.clear();
    waitMessages.clear();
    menuScreens.clear();
    feedKeys(std::move(script), [this](int) {
        waitLines.push_back(messageLine());
        waitMessages.push_back(lastMessageNumber());
        menuScreens.push_back(screen());
    });
    const uint16_t result = finishBusForm(session());
    feedKeys({});
    return result;
}

void BusMenuFixture::setFieldbusOption(bool on) {
    params_.typeFlags = static_cast<uint16_t>(on ? params_.typeFlags | 0x2000 : params_.typeFlags & ~0x2000);
}

void BusMenuFixture::pointListAt(uint16_t address) {
    BusView& list = view(kListView);
    list.handler(list, kViewPrepare);
    list.drawFrom = static_cast<int16_t>(address);
    list.handler(list, -7);
}

}  // namespace testing_support
