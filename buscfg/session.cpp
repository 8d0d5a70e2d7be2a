// The bus configurator session: reading the project's configuration into
// the model, laying out the configurator's views, the key loop that moves
// between them and the menus, and saving the model back with the side
// files.
#include "buscfg/session.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "buscfg/buscfg.h"
#include "buscfg/bustexts.h"
#include "buscfg/catalogueviews.h"
#include "buscfg/configurator.h"
#include "buscfg/descriptions.h"
#include "buscfg/devicelist.h"
#include "buscfg/image.h"
#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "buscfg/sidefiles.h"
#include "buscfg/views.h"
#include "ctrlcfg/ctrlcfg.h"
#include "online/online.h"
#include "platform/files.h"
#include "shell/fileaccess.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

// The image reader takes fewer bytes than this for no configuration.
constexpr size_t kSmallestImageBytes = 10;

// Soft-key bars and masks (F1 = 0x200 ... F10 = 0x001).
constexpr uint16_t kBarContextBus = 92;
constexpr uint16_t kBarContextProperties = 7;  // F8 "Del.all"
constexpr uint16_t kBarContextOnline = 93;
constexpr uint16_t kSoftKeyF1 = 0x200;
constexpr uint16_t kSoftKeyF5 = 0x020;
constexpr uint16_t kSoftKeyF6 = 0x010;

// The path of a file of the session's project, an existing one found in
// any case; empty without a project or when the path is refused.
std::string projectFile(const BusSession& session, const char* name) {
    if (session.request.session == nullptr) return {};
    char path[kPathBufferSize] = {};
    if (!projectFilePath(*session.request.session, path, name)) return {};
    return locatedFile(path);
}

// Brings the model's derived data up to date before it is written: the
// usage table, then each device side's I/O masks merged into its
// controller-data entry.
void refreshDerivedData(BusSession& session) {
    if (session.catalogue == nullptr || session.catalogue->addDeviceArea == nullptr || session.cursor == nullptr)
        return;
    buildUsageTable(session);
    BusConfigModel& model = *session.model;
    DeviceCursor& cursor = *session.cursor;
    // A pair of words per device side (up to four sides at each of the 64
    // bus addresses) behind the list's two head words.
    std::vector<uint8_t> room(2u * (2 + 2 * 4 * 64), 0);
    BusList sides(room);
    buildDeviceSideList(0, sides, model);
    for (uint16_t i = 0; i < sides.entries(); i += 2) {
        const uint16_t side = sides.word(static_cast<uint16_t>(2 + i + 1));
        selectDevice(side, side, cursor, model);
        mergeDeviceIoBits(session);
    }
    if (sides.entries() != 0) flushCursorDevice(0, cursor, model);
}

}  // namespace

BusFileRead readBusConfigFile(const BusSession& session, const char* name, std::vector<uint8_t>& image) {
    image.clear();
    const std::string path = projectFile(session, name);
    if (path.empty()) {
        showMessage(kMsgLine, msg::kFileDamaged, name);
        return BusFileRead::Refused;
    }
    if (!plat::fileExists(path)) return BusFileRead::Missing;
    // A file that cannot be opened reads as empty.
    if (plat::OpenFile file(plat::fileOpen(path, plat::kOpenRead)); !file.isOpen()) return BusFileRead::Missing;
    // One byte more than the limit shows a file that is too long.
    const bool read = readFileStart(path, kWorkingImageLimit + 1, image);
    // Fewer bytes than a configuration's smallest image hold nothing to
    // lose: such a file (empty, or cut before its first section) gives a
    // fresh model, as no file does.
    if (read && image.size() < kSmallestImageBytes) {
        image.clear();
        return BusFileRead::Missing;
    }
    ImageLayout layout;
    if (!read || image.size() > kWorkingImageLimit || checkBusImage(image, layout) != ImageCheck::Valid) {
        image.clear();
        showMessage(kMsgLine, msg::kFileDamaged, path.c_str());
        return BusFileRead::Refused;
    }
    return BusFileRead::Read;
}

bool loadBusConfig(BusSession& session) {
    if (session.model == nullptr) return false;
    const char* name = (session.flags & kBusOnline) != 0 ? kSavedImageName : kWorkingImageName;
    std::vector<uint8_t> image;
    if (readBusConfigFile(session, name, image) == BusFileRead::Refused) return false;
    // No configuration yet (an empty image) builds a fresh model.
    parseBusConfigImage(image, *session.model, &session);
    return true;
}

void (*g_busSaveFileHook)(const std::string& path) = nullptr;

namespace {

void reportNotWritten(const std::string& path) { showMessage(kMsgLine, msg::kFileNotWritten, path.c_str()); }

// One file of a saved configuration: its path and its new contents.
struct SavedFile {
    std::string path;
    std::vector<uint8_t> data;
};

using plat::readWholeFile;

// Replaces the files as one set: every new file is written whole beside
// its old one first, and only when all of them are written do they take
// the old ones' places.  Should one of them fail to take its place, those
// that took theirs get their old contents back (or go, where there was no
// file), so that the old set stays as it was.  A file that is
// write-protected, or whose old contents cannot be kept, refuses the save
// before anything is written.  False (message 319 with the failing file's
// path) when the old set stays.
bool replaceFileSet(const std::vector<SavedFile>& files) {
    for (const SavedFile& f : files) {
        if (isWriteProtected(f.path.c_str())) {
            reportNotWritten(f.path);
            return false;
        }
    }
    std::vector<std::optional<std::vector<uint8_t>>> old(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!plat::fileExists(files[i].path)) continue;
        old[i].emplace();
        if (!readWholeFile(files[i].path, *old[i])) {
            reportNotWritten(files[i].path);
            return false;
        }
    }
    const auto replacements = std::make_unique<plat::ReplacementFile[]>(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (g_busSaveFileHook != nullptr) g_busSaveFileHook(files[i].path);
        if (replacements[i].create(files[i].path) != 0 ||
            replacements[i].write(files[i].data.data(), files[i].data.size()) != 0) {
            reportNotWritten(files[i].path);
            return false;  // the temporary files go with their replacements
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (replacements[i].commit() == 0) continue;
        reportNotWritten(files[i].path);
        for (size_t j = 0; j < i; ++j) {
            if (old[j])
                plat::replaceFile(files[j].path, *old[j]);
            else
                plat::fileDelete(files[j].path);
        }
        return false;
    }
    return true;
}

}  // namespace

bool saveBusConfig(BusSession& session) {
    if (session.model == nullptr) return false;
    refreshDerivedData(session);
    std::vector<uint8_t> image(kWorkingImageLimit);
    // The writer shows message 900 for an image it refuses, and 0 leaves
    // every file as it was.
    const uint16_t length = buildBusConfigImage(image, session);
    if (length == 0) return false;
    image.resize(length);
    const std::string path = projectFile(session, kWorkingImageName);
    if (path.empty()) {
        reportNotWritten(kWorkingImageName);
        return false;
    }
    // The side files hold the comments, device objects and signal change
    // behaviour of the devices that the image holds: they are saved with
    // it, all or none.
    std::vector<SavedFile> files;
    for (const char* name : {kCommentFileName, kMfpFileName, kAddFileName}) {
        std::vector<uint8_t> content = sideFileContent(name);
        if (!content.empty()) files.push_back({projectFile(session, name), std::move(content)});
    }
    files.push_back({path, std::move(image)});
    return replaceFileSet(files);
}

namespace {

// The model's area: at most this much of it is used.
constexpr size_t kModelAreaBytes = 65535;
// The scratch area that every view shares, and the cell text area of a
// table view.
constexpr size_t kSharedAreaBytes = 1000;
constexpr size_t kTableDataBytes = 400;
// The table views, in the order of their contexts.
constexpr uint16_t kTableSlots[] = {kOverviewView, kPropertiesView, kSecondTableView, kInfoView, kLdPanelView,
                                    kGroupPanelView};
constexpr size_t kTableContexts = std::size(kTableSlots);

// A table context of the session, and for view 3 the view that Esc
// returns to.
struct SessionTable {
    TableContext table;
    uint16_t returnView = 0;
};

// The interactive part of the records: the views, their content buffers,
// the table contexts and their cell text areas, the shared scratch area.
struct BusViewRecords {
    std::array<BusView, kConfiguratorViews> views{};
    std::array<std::vector<uint8_t>, kConfiguratorViews> contents;
    std::array<SessionTable, kTableContexts> tables{};
    std::array<std::vector<uint8_t>, kTableContexts> tableData;
    std::vector<uint8_t> sharedArea = std::vector<uint8_t>(kSharedAreaBytes, 0);
};

struct BusWork {
    std::vector<uint8_t> modelArea = std::vector<uint8_t>(kModelAreaBytes, 0);
    std::vector<uint8_t> cursorText = std::vector<uint8_t>(kCursorTextBufferBytes, 0);
    std::vector<uint8_t> addDeviceArea = std::vector<uint8_t>(kCatalogueAddDeviceBytes, 0);
    std::vector<uint8_t> catalogueData;
    BusConfigModel model{modelArea};
    DeviceCursor cursor;
    DescriptionCatalogue catalogue;
    std::unique_ptr<BusViewRecords> viewRecords;  // only for the interactive session
};

// The session's work buffer names its records; the pointer goes there and
// back unchanged.
BusWork* workOf(const BusSession& session) { return reinterpret_cast<BusWork*>(session.workBuffer); }

// Measures the descriptions, then loads them into a data area of the
// measured size.  A failed load leaves the catalogue without descriptions.
void loadDescriptions(BusWork& work) {
    work.catalogue.modeWord = static_cast<uint16_t>(work.catalogue.modeWord & ~7);
    work.catalogue.dataArea = nullptr;
    work.catalogue.dataCapacity = 0;
    loadDeviceDescriptions(work.catalogue);
    try {
        work.catalogueData.assign(work.catalogue.dataCapacity, 0);
    } catch (const std::bad_alloc&) {
        work.catalogue.dataCapacity = 0;
    }
    work.catalogue.dataArea = work.catalogueData.data();
    work.catalogue.modeWord = static_cast<uint16_t>((work.catalogue.modeWord & ~7) | 1);
    loadDeviceDescriptions(work.catalogue);
}

// Allocates the records and hangs them on the session, the descriptions
// loaded and the model laid out; null after message 900.
BusWork* allocateWork(BusSession& session, bool withViews) {
    BusWork* work = nullptr;
    try {
        work = new BusWork;
        if (withViews) {
            work->viewRecords = std::make_unique<BusViewRecords>();
            for (auto& area : work->viewRecords->tableData) area.assign(kTableDataBytes, 0);
        }
    } catch (const std::bad_alloc&) {
        delete work;
        work = nullptr;
    }
    if (work == nullptr) {
        reportNoRoom();
        return nullptr;
    }
    session.workBuffer = reinterpret_cast<uint8_t*>(work);
    work->cursor.textBuffer = work->cursorText;
    work->cursor.session = &session;
    work->cursor.pendingToken = 0;
    work->catalogue.session = &session;
    work->catalogue.addDeviceArea = work->addDeviceArea.data();
    session.model = &work->model;
    session.cursor = &work->cursor;
    session.catalogue = &work->catalogue;
    loadDescriptions(*work);
    if (!initBusModel(work->model)) {
        releaseBusWork(session);
        return nullptr;
    }
    return work;
}

}  // namespace

uint16_t openBusWork(BusSession& session) {
    if (allocateWork(session, false) == nullptr) return 1;
    if (!loadBusConfig(session)) {
        releaseBusWork(session);
        return 1;
    }
    return 0;
}

void releaseBusWork(BusSession& session) {
    delete workOf(session);
    session.workBuffer = nullptr;
    session.model = nullptr;
    session.cursor = nullptr;
    session.catalogue = nullptr;
    for (BusView*& view : session.views) view = nullptr;
}

uint16_t runBusConfigWithoutWindow(BusSession& session) {
    const uint16_t mode = session.mode & 0xFF;
    if (session.workBuffer == nullptr && openBusWork(session) != 0) return mode == 5 ? 5 : 0;
    if (mode == 5) return 5;
    // The generation goes on the caller's progress bar, restarted.
    restartWaitProgress();
    deviceCommentFile(kSideRead, &session, 32, 0, nullptr);
    mfpFile(kSideRead, &session, 32, 0, nullptr);
    addFile(kSideRead, &session, 32, nullptr);
    const uint16_t generated = generateConfigData(session);
    if (generated == kBusDataNoDevices) {
        // The generator makes nothing without them and says nothing: the
        // user who asked for the bus data learns which one is missing.
        const BusConfigModel& model = *session.model;
        const bool management = isBusAddress(model.header(ModelWord::ManagementDevice) & 0xFF);
        showMessage(kMsgLine, management ? msg::kGenerationNoProjectLd : msg::kGenerationNoManagementDevice);
    }
    releaseBusWork(session);
    return generated != 0 ? generated : 4;
}

// ---------------------------------------------------------------------------
// Opening the interactive session
// ---------------------------------------------------------------------------

void initBusView(uint16_t setupWord, uint16_t slot, BusSession& session, uint16_t style, void* context,
                 uint16_t position, uint16_t sizeLimit, std::span<uint8_t> tableData, std::span<uint8_t> content,
                 uint8_t* sharedArea, BusView& view) {
    view = BusView{};
    view.slot = slot;
    view.style = style;
    view.viewKind = static_cast<uint16_t>(((setupWord >> 8) & 0x0F) | ((setupWord << 4) & 0x0F00));
    if (setupWord & kSetupListHandler)
        view.handler = listViewHandler;
    else if (setupWord & kSetupFormHandler)
        view.handler = catalogueFormHandler;
    else
        view.handler = tableViewHandler;
    view.contentRow = (setupWord & kSetupTwoLineHeading) ? 3 : 1;
    view.context = context;
    view.content = content.data();
    view.sharedArea = sharedArea;
    view.position = position;
    view.sizeLimit = sizeLimit;
    view.width = 40;
    view.window = kViewNoWindow;
    view.shownCursor = kViewNoCursor;
    view.lastKey = kViewNoKey;
    if ((setupWord & kSetupTableContext) && context != nullptr) {
        auto& table = *static_cast<TableContext*>(context);
        table = TableContext{};
        table.view = &view;
        table.model = session.model;
        table.session = &session;
        table.cellText = tableData.data();
        table.cellTextBytes = static_cast<uint16_t>(tableData.size());
        table.contentBytes = static_cast<uint16_t>(content.size());
    }
    session.views[slot] = &view;
}

namespace {

constexpr uint16_t rc(int row, int column) { return static_cast<uint16_t>(row << 8 | column); }

// The twelve views by slot: set-up word, style, content bytes, whether a
// table data area follows the content, and by screen mode (25, 43, 50
// lines) the position and the size limit (rows x columns).
struct ViewLayout {
    uint16_t setupWord;
    uint16_t style;
    uint16_t contentBytes;
    bool tableData;
    std::array<uint16_t, 3> position;
    std::array<uint16_t, 3> sizeLimit;
};
constexpr ViewLayout kViewLayouts[kConfiguratorViews] = {
    {0x001, 0x0004, 1000, false, {rc(0, 0), rc(0, 0), rc(0, 0)}, {rc(18, 80), rc(27, 80), rc(32, 80)}},
    {0x012, 0x0000, 400, true, {rc(13, 0), rc(17, 0), rc(22, 0)}, {rc(9, 79), rc(9, 79), rc(9, 79)}},
    {0x010, 0x0110, 400, true, {rc(0, 0), rc(0, 0), rc(0, 0)}, {rc(22, 64), rc(22, 64), rc(22, 64)}},
    {0x010, 0x0010, 1000, true, {rc(0, 0), rc(0, 0), rc(0, 0)}, {rc(22, 48), rc(22, 48), rc(22, 48)}},
    {0x012, 0x0010, 400, true, {rc(10, 0), rc(10, 0), rc(10, 0)}, {rc(12, 79), rc(12, 79), rc(12, 79)}},
    {0x124, 0x0000, 20, false, {rc(8, 0), rc(8, 0), rc(8, 0)}, {rc(3, 32), rc(3, 32), rc(3, 32)}},
    {0x224, 0x0000, 200, false, {rc(12, 0), rc(12, 0), rc(12, 0)}, {rc(5, 79), rc(5, 79), rc(5, 79)}},
    {0x324, 0x0000, 120, false, {rc(18, 0), rc(18, 0), rc(18, 0)}, {rc(3, 79), rc(3, 79), rc(3, 79)}},
    {0x424, 0x0010, 120, false, {rc(8, 48), rc(8, 48), rc(8, 48)}, {rc(8, 32), rc(8, 32), rc(8, 32)}},
    {0x524, 0x1010, kFormContentBytes, false, {rc(11, 48), rc(11, 48), rc(11, 48)}, {rc(8, 50), rc(8, 50), rc(8, 50)}},
    {0x012, 0x0000, 400, true, {rc(13, 0), rc(29, 0), rc(34, 0)}, {rc(7, 48), rc(9, 48), rc(11, 48)}},
    {0x012, 0x0000, 400, true, {rc(13, 30), rc(29, 30), rc(34, 30)}, {rc(7, 48), rc(9, 48), rc(11, 48)}},
};

int screenModeIndex() { return g_screenMode <= 2 ? g_screenMode : 0; }

// Offline the overview table has the room from byte 40000 to the end of a
// 60000-byte work buffer for its contents (the whole bus in one table).
constexpr uint16_t kOfflineOverviewBytes = 20000;

// Lays the twelve views out over their records for the current screen mode.
void layOutViews(BusSession& session, BusViewRecords& records) {
    const int mode = screenModeIndex();
    size_t nextTable = 0;
    for (BusView*& view : session.views) view = nullptr;
    for (uint16_t slot = 0; slot < kConfiguratorViews; ++slot) {
        const ViewLayout& layout = kViewLayouts[slot];
        const bool offlineOverview = slot == kOverviewView && (session.flags & kBusOnline) == 0;
        records.contents[slot].assign(offlineOverview ? kOfflineOverviewBytes : layout.contentBytes, 0);
        void* context = nullptr;
        std::span<uint8_t> tableData;
        if (layout.setupWord & kSetupTableContext) {
            const size_t t = static_cast<size_t>(std::find(std::begin(kTableSlots), std::end(kTableSlots), slot) -
                                                 std::begin(kTableSlots));
            const size_t at = t < kTableContexts ? t : nextTable;
            ++nextTable;
            context = &records.tables[at].table;
            tableData = records.tableData[at];
        } else if (layout.setupWord & kSetupListHandler) {
            context = &session;
        } else {
            context = session.catalogue;
        }
        initBusView(layout.setupWord, slot, session, layout.style, context, layout.position[mode],
                    layout.sizeLimit[mode], tableData, records.contents[slot], records.sharedArea.data(),
                    records.views[slot]);
    }
}

// The bus addresses that have a device record, as the configured bitmap of
// the device masks.
void markConfiguredDevices(BusSession& session) {
    if (session.deviceMasks == nullptr || session.model == nullptr) return;
    uint8_t* configured = session.deviceMasks->bytes + BusDeviceMasks::kConfigured;
    std::fill_n(configured, BusDeviceMasks::kBitmapBytes, uint8_t{0});
    for (uint16_t address = kFirstBusAddress; address <= kLastBusAddress; ++address) {
        if (deviceTableEntry(address, *session.model) == 0) continue;
        const int bit = address - kFirstBusAddress;
        configured[bit / 8] = static_cast<uint8_t>(configured[bit / 8] | (1u << (bit % 8)));
    }
    computeDeviceMasks(*session.deviceMasks);
}

}  // namespace

uint16_t busConfigSummaryWord(int word) {
    return static_cast<uint16_t>(g_busConfigSummary[2 * word] | g_busConfigSummary[2 * word + 1] << 8);
}

void setBusConfigSummaryWord(int word, uint16_t value) {
    g_busConfigSummary[2 * word] = static_cast<uint8_t>(value);
    g_busConfigSummary[2 * word + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t propertiesReturnView(const BusSession& session) {
    const BusWork* work = workOf(session);
    if (work == nullptr || !work->viewRecords) return 0;
    const auto& tables = work->viewRecords->tables;
    for (size_t t = 0; t < kTableContexts; ++t)
        if (kTableSlots[t] == kPropertiesView) return tables[t].returnView;
    return 0;
}

void setPropertiesReturnView(BusSession& session, uint16_t view) {
    BusWork* work = workOf(session);
    if (work == nullptr || !work->viewRecords) return;
    auto& tables = work->viewRecords->tables;
    for (size_t t = 0; t < kTableContexts; ++t)
        if (kTableSlots[t] == kPropertiesView) tables[t].returnView = view;
}

uint16_t openBusConfig(BusSession& session) {
    const uint16_t mode = session.mode;
    BusWork* work = allocateWork(session, true);
    if (work == nullptr) return 1;
    layOutViews(session, *work->viewRecords);

    // The configurator started from the online menu works over the online
    // caller's connection.
    bool fromController = false;
    if (g_configRequest == kConfigFromOnline && g_configOnlineRecord != nullptr) {
        session.request.sequenceCounter = g_configOnlineRecord->sequenceCounter;
        session.request.request = g_configOnlineRecord->request;
        session.request.session = g_configOnlineRecord->session;
    }
    if (g_configRequest == kConfigFromOnline || (session.flags & kBusFromController) != 0)
        fromController = readBusConfigFromController(session) == 0;
    if (fromController)
        session.model->setHeader(ModelWord::DeviceCount, displayCount(*session.model));
    if (!fromController && !loadBusConfig(session)) {
        releaseBusWork(session);
        return 1;
    }
    if (mode == 5) return 5;

    // The configurator's views take the screen: the main menu's information
    // window, which hiding the menu bar shows again beside it, goes.
    showSettingsInfo(0);
    if (session.flags & kBusOnline) {
        busOnlineStep(kOnlineReadMasks, session);
        markConfiguredDevices(session);
    }
    BusView& list = *session.views[kListView];
    list.cursor = busConfigSummaryWord(kSummaryListCursor);
    list.viewKind = busConfigSummaryWord(kSummaryListKind);
    const int16_t foot = openFunctionKeyFoot(kBarContextBus, kSoftKeyF1);
    if (foot < 0) {
        releaseBusWork(session);
        return 1;
    }
    session.footLineWindow = static_cast<uint16_t>(foot);
    session.flags |= kBusOpen;
    return 0;
}

// ---------------------------------------------------------------------------
// The key loop
// ---------------------------------------------------------------------------

namespace {

constexpr uint16_t kOnlineHelp = 7300;

// Action words of the loop (bits 0-3 the view).
constexpr uint16_t kActionShowInfo = 0x4000;
constexpr uint16_t kActionShowInfoOpen = 0x4400;
constexpr uint16_t kActionOpenInfo = 0x4800;
constexpr uint16_t kActionKey = 0x6000;
constexpr uint16_t kActionEnter = 0x6400;
constexpr uint16_t kActionNoDigit = 0x6500;
constexpr uint16_t kActionDelete = 0x6700;

// Table kinds the loop looks at.
constexpr uint16_t kTableRow = 0x1000;
constexpr uint16_t kLdList = 0x3000;
constexpr uint16_t kGroupList = 0x4000;
constexpr uint16_t kAlarmList = 0x6120;

constexpr uint16_t kAddDeviceViews = 0x01E0;  // views 5 to 8
constexpr uint16_t kAllViews = 0x0FFF;
constexpr int16_t kNoFormView = 0x7FFF;
constexpr uint16_t kBusReleaseMode = 202;
constexpr int16_t kFormEntering = 0x7FFE;
constexpr uint16_t kActivationLeft = 0x100;
// Passes without a repaint after which an empty configuration is drawn.
constexpr unsigned kRepaintPasses = 10;

// A word of a view's content buffer, 0 beyond it.
uint16_t contentWord(const BusView& view, uint16_t index) {
    const auto* table = static_cast<const TableContext*>(view.context);
    if (view.content == nullptr || table == nullptr || 2u * index + 1 >= table->contentBytes) return 0;
    return static_cast<uint16_t>(view.content[2 * index] | view.content[2 * index + 1] << 8);
}

bool isOpen(const BusView* view) { return view != nullptr && view->window != kViewNoWindow; }
uint16_t bit(uint16_t slot) { return static_cast<uint16_t>(1u << slot); }

// The hexadecimal digit of a key, -1 for none.
int hexDigit(int16_t key) {
    if (key >= '0' && key <= '9') return key - '0';
    if (key >= 'A' && key <= 'F') return key - 'A' + 10;
    if (key >= 'a' && key <= 'f') return key - 'a' + 10;
    return -1;
}

class SessionLoop {
public:
    explicit SessionLoop(BusSession& session) : s_(session) {}
    uint16_t run();

private:
    BusView& view(uint16_t slot) { return *s_.views[slot]; }
    BusView& current() { return view(s_.currentView); }
    bool online() const { return (s_.flags & kBusOnline) != 0; }
    bool jobPending() const { return (s_.flags & kBusJobPending) != 0; }
    bool hasDevices() const { return s_.model != nullptr && displayCount(*s_.model) != 0; }
    bool smallScreen() const { return screenModeIndex() == 0; }
    TableContext* tableOf(uint16_t slot) {
        BusView* v = s_.views[slot];
        if (v == nullptr || v->handler != tableViewHandler) return nullptr;
        return static_cast<TableContext*>(v->context);
    }
    bool openOrPending(uint16_t slot) { return isOpen(s_.views[slot]) || (s_.pendingViewMask & bit(slot)); }
    void addPending(uint16_t mask) { s_.pendingViewMask = static_cast<uint16_t>(s_.pendingViewMask | mask); }
    void action(uint16_t word) { addPending(dispatchBusAction(word, s_)); }

    void repaint();
    void showSoftKeys();
    void nextView();
    void actOnKey();
    void menuKey(int16_t key);
    void goBack();
    bool askToLeave();

    BusSession& s_;
    uint16_t leave_ = kLeaveStay;
    uint16_t hotkey_ = 0;
    uint16_t moveCode_ = 0;      // of this pass
    uint16_t lastMoveCode_ = 0;  // of the pass before
    bool keyRead_ = false;       // the current view's input loop ran in this pass
    unsigned passes_ = 0;
    unsigned lastRepaint_ = 0;
    bool forceRepaint_ = false;
    uint16_t barMask_ = 0;
};

// Marks and shows the views that are to be seen beside the current one,
// then gives the current one the focus back when it lost it.
void SessionLoop::repaint() {
    lastRepaint_ = passes_;
    if (s_.formView == kFormView) {
        s_.currentView = kFormView;
    } else {
        if (s_.currentView == kListView || s_.currentView == kOverviewView)
            action(static_cast<uint16_t>((openOrPending(kInfoView) ? kActionShowInfoOpen : kActionShowInfo) |
                                         s_.currentView));
        uint16_t marked = s_.pendingViewMask;
        for (uint16_t slot = 0; slot < kConfiguratorViews; ++slot) {
            const BusView& v = view(slot);
            if (!isOpen(&v)) continue;
            const bool notCurrent = slot != s_.currentView;
            if (slot == kInfoView || slot == kLdPanelView || slot == kGroupPanelView ||
                (notCurrent && !(v.style & kViewPassiveColours)) ||
                (slot >= kSecondTableView && (v.style & (kViewShown | kViewPrepared)) == kViewShown))
                marked = static_cast<uint16_t>(marked | bit(slot));
        }
        for (uint16_t slot = 0; slot < kConfiguratorViews; ++slot) {
            if (!(marked & bit(slot)) || slot == kFormView) continue;
            if (slot != s_.currentView || slot == kManufacturerView) showViewPassive(0, view(slot));
        }
        s_.pendingViewMask = 0;
        BusView& cur = current();
        if (lastMoveCode_ == kViewStepLeft || (cur.style & kViewPassiveColours))
            cur.style = static_cast<uint16_t>(cur.style & ~kViewShown);
    }
    if (online() && !jobPending()) busOnlineStep(kOnlineShowStatus, s_);
    showSoftKeys();
    if (hasDevices() || s_.currentView != kListView) {
        moveCode_ = runViewStep(current());
        keyRead_ = true;
    }
}

// The soft keys and the help of the current view; on 25 lines the side
// panels give way to the add-device views.
void SessionLoop::showSoftKeys() {
    const uint16_t cur = s_.currentView;
    if (smallScreen() && cur >= kManufacturerView && cur <= kActivationView) {
        if (openOrPending(kLdPanelView)) parkSidePanels(1, s_);
        if (openOrPending(kGroupPanelView)) parkSidePanels(2, s_);
    }
    if (cur == kPropertiesView && hasDevices() && !(view(cur).style & kViewRedrawToo))
        view(cur).style = static_cast<uint16_t>(view(cur).style & ~kViewShown);
    const BusSoftKeys keys = busSoftKeys(s_);
    barMask_ = keys.mask;
    drawFunctionKeyBar(static_cast<int16_t>(s_.footLineWindow), keys.context, keys.mask);
    g_currentHelpNumber = keys.help;
}

// Move code 3: the next open view of the cycle, or the next add-device view.
void SessionLoop::nextView() {
    const uint16_t cur = s_.currentView;
    uint16_t next = kListView;
    if (cur >= kManufacturerView && cur <= kActivationView) {
        if (cur == kManufacturerView)
            next = kDeviceNameView;
        else if (cur == kDeviceNameView)
            next = kDeviceVersionView;
        else if (cur == kDeviceVersionView)
            next = needsActivationView(s_) ? kActivationView : kManufacturerView;
        else
            next = kManufacturerView;
    } else {
        static constexpr uint16_t kCycle[] = {kListView, kOverviewView, kPropertiesView, kSecondTableView,
                                              kLdPanelView, kGroupPanelView};
        const auto* at = std::find(std::begin(kCycle), std::end(kCycle), cur);
        size_t i = at == std::end(kCycle) ? 0 : static_cast<size_t>(at - std::begin(kCycle));
        for (size_t step = 1; step <= std::size(kCycle); ++step) {
            const uint16_t candidate = kCycle[(i + step) % std::size(kCycle)];
            if (candidate == kListView || isOpen(s_.views[candidate])) {
                next = candidate;
                break;
            }
        }
    }
    s_.currentView = next;
}

// F7, F9 and the first pass: the menus.
void SessionLoop::menuKey(int16_t key) {
    closeBusViews(bit(kInfoView), s_);
    if (smallScreen()) {
        parkSidePanels(1, s_);
        parkSidePanels(2, s_);
    }
    const uint16_t keysBefore = g_keyCount;
    const uint16_t result = busMenuCommand(key, s_);
    if (result == 2) {
        leave_ = kLeaveBack;
    } else if (result == kLeaveEmpty) {
        leave_ = kLeaveEmpty;
    } else if (result != 0) {
        leave_ = kLeaveEmpty;
        hotkey_ = result;
    }
    if (smallScreen() && s_.currentView != kOverviewView) parkSidePanels(3, s_);
    // An empty configuration has no view that reads keys: the menu is what
    // waits.  Should it come back without having taken a key, wait for one
    // here, so that the loop never runs round without waiting.
    if (leave_ == kLeaveStay && !hasDevices() && s_.currentView == kListView && g_keyCount == keysBefore &&
        view(kListView).lastKey == key)
        view(kListView).lastKey = static_cast<int16_t>(rkeyin());
}

// The key the current view's input loop left, by the key table.
void SessionLoop::actOnKey() {
    const uint16_t cur = s_.currentView;
    BusView& v = current();
    const int16_t key = v.lastKey;
    switch (key) {
        case kKeyF8:
            if (online()) {
                if (jobPending()) cancelPendingJob(1, s_);
                if (!jobPending()) {
                    v.lastKey = kViewNoKey;
                    busOnlineStep(kOnlineReadMasks, s_);
                }
                return;
            }
            if (const TableContext* table = tableOf(cur); table != nullptr && table->tableKind == kAlarmList &&
                showMessageWithHelp(kMsgQuestionNoEsc, msg::kDeleteAllAlarms, help::kDeleteAllAlarms) !=
                    kAnswerYes)
                return;
            action(static_cast<uint16_t>(kActionDelete | cur));
            return;
        case kKeyDel:
            if (!online()) action(static_cast<uint16_t>(kActionDelete | cur));
            return;
        case kKeyF5:
        case kKeyF6: {
            const uint16_t mask = key == kKeyF5 ? kSoftKeyF5 : kSoftKeyF6;
            if (!(barMask_ & mask)) return;
            const uint16_t panel = key == kKeyF5 ? kLdPanelView : kGroupPanelView;
            if (isOpen(s_.views[panel])) {
                closeBusViews(bit(panel), s_);
                // A panel closed from inside gives the focus to the list.
                if (cur == panel) {
                    s_.currentView = kListView;
                    addPending(bit(kListView));
                }
            } else {
                if (TableContext* table = tableOf(panel)) table->tableKind = key == kKeyF5 ? kLdList : kGroupList;
                view(panel).style = static_cast<uint16_t>(view(panel).style & ~kViewPrepared);
                addPending(bit(panel));
            }
            return;
        }
        case kKeyEnter:
            if (online() && cur == kListView) {
                if (jobPending()) cancelPendingJob(1, s_);
                if (!jobPending()) busOnlineStep(kOnlineErrorStack, s_);
                return;
            }
            if (TableContext* table = tableOf(kOverviewView);
                cur == kOverviewView && table != nullptr && (table->tableKind & 0xF000) == kTableRow) {
                tableViewHandler(v, kViewUpdate);
                const auto at = static_cast<uint16_t>(v.drawFrom);
                const uint16_t entry = contentWord(v, at);
                table->tableKind = static_cast<uint16_t>(kTableRow | (entry & 0x0FFF));
                table->tableNumber = contentWord(v, static_cast<uint16_t>(at + 1));
            }
            if (!smallScreen())
                for (uint16_t panel : {kLdPanelView, kGroupPanelView})
                    if (isOpen(s_.views[panel])) showViewPassive(0, view(panel));
            action(static_cast<uint16_t>(kActionEnter | cur));
            if (cur < kPropertiesView) {
                setPropertiesReturnView(s_, cur);
                s_.currentView = kPropertiesView;
            }
            return;
        case kKeyEsc: {
            // Off the alarm page an incomplete alarm is asked about, as by
            // every other way off it; a kept one keeps the page.
            if (!leaveAlarmPageByEsc(s_)) return;
            // Only a choice in the add-device views or a form can be lost:
            // the activation word keeps its bits after an adding or a form
            // has ended (and gets 0x100 below), so the tables and the
            // device's view, whose edits are stored at once, never ask.
            const bool choosing = cur >= kManufacturerView && cur <= kFormView;
            const uint16_t activation = s_.catalogue != nullptr && choosing ? s_.catalogue->activationWord : 0;
            if (cur == kListView || activation == 0 ||
                showMessageWithHelp(kMsgQuestionNoEsc, msg::kLeaveWithoutStoring, help::kLeaveWithoutStoring) ==
                    kAnswerYes)
                leave_ = kLeaveBack;
            if (leave_ != kLeaveStay && !hasDevices()) {
                leave_ = kLeaveEmpty;
                s_.pendingViewMask = 0;
            }
            if (s_.catalogue != nullptr) s_.catalogue->activationWord = kActivationLeft;
            return;
        }
        case kKeyF2:
            if (online() || !hasDevices() || cur >= kManufacturerView || isOpen(s_.views[kPropertiesView])) return;
            if (!isOpen(s_.views[kInfoView])) {
                action(static_cast<uint16_t>(kActionOpenInfo | cur));
            } else {
                closeBusViews(bit(kInfoView), s_);
                addPending(bit(kListView));
            }
            return;
        case kKeyF7:
        case kKeyF9:
        case kViewNoKey:
            menuKey(key);
            return;
        case kKeyF10:
            leave_ = finishBusForm(s_);
            return;
        case kViewIdleKey:
            if (!hasDevices()) return;
            v.lastKey = kViewNoKey;
            if (!jobPending()) busOnlineStep(kOnlineReadMasks, s_);
            return;
        default:
            break;
    }
    if (navigationClass(v) != kKeyClassOther && cur != kFormView) return;
    const int digit = hexDigit(key);
    action(static_cast<uint16_t>(digit < 0 ? kActionNoDigit | cur : kActionKey | digit << 4 | cur));
}

// A leave code from a view other than the list goes back instead.
void SessionLoop::goBack() {
    const uint16_t cur = s_.currentView;
    uint16_t next = kListView;
    auto closeAddDevice = [this] {
        closeBusViews(kAddDeviceViews | bit(kFormView), s_);
        parkSidePanels(3, s_);
    };
    if (cur == kPropertiesView) {
        const uint16_t back = propertiesReturnView(s_);
        if (back >= kOverviewView && back <= kSecondTableView) next = back;
        closeBusViews(bit(cur), s_);
    } else if (cur >= kManufacturerView && cur <= kActivationView) {
        closeAddDevice();
    } else if (cur == kFormView) {
        closeBusViews(bit(kFormView), s_);
        parkSidePanels(3, s_);
        s_.formView = kNoFormView;
        const uint16_t back = static_cast<uint16_t>((s_.formViewWord >> 4) & 0x0F);
        if (back >= kManufacturerView && back <= kActivationView)
            closeAddDevice();
        else if (back < kConfiguratorViews)
            next = back;
    } else {
        closeBusViews(bit(cur), s_);
    }
    s_.currentView = next;
    addPending(bit(next));
    leave_ = kLeaveStay;
}

// Leaving offline: the configuration test form and question 955.  True
// when the user leaves.
bool SessionLoop::askToLeave() {
    activateFormView(kFormConfigTest, static_cast<uint16_t>(kFormView << 8 | s_.currentView), s_);
    closeBusViews(static_cast<uint16_t>(kAllViews & ~bit(kListView) & ~bit(kFormView)), s_);
    s_.currentView = kFormView;
    BusView& form = view(kFormView);
    form.style = static_cast<uint16_t>(form.style & ~kViewPrepared);
    showViewPassive(0, form);
    drawFunctionKeyBar(static_cast<int16_t>(s_.footLineWindow), kBarContextBus, kSoftKeyF1);
    g_currentHelpNumber = help::kLeaveBusConfigurator;
    if (showMessageWithHelp(kMsgQuestionYes, msg::kLeaveBusConfigurator, help::kLeaveBusConfigurator) ==
        kAnswerYes)
        return true;
    leave_ = kLeaveStay;
    hotkey_ = 0;
    closeBusViews(bit(kFormView), s_);
    s_.formView = kNoFormView;
    s_.currentView = kListView;
    view(kListView).lastKey = kViewNoKey;
    addPending(bit(kListView));
    return false;
}

uint16_t SessionLoop::run() {
    s_.currentView = kListView;
    s_.pendingViewMask = 0;
    deviceCommentFile(kSideRead, &s_, 32, 0, nullptr);
    mfpFile(kSideRead, &s_, 32, 0, nullptr);
    addFile(kSideRead, &s_, 32, nullptr);
    view(kListView).lastKey = kViewNoKey;
    while (leave_ == kLeaveStay) {
        ++passes_;
        g_busRepaint = 1;
        uint16_t step = 0;
        if (online()) {
            step = busOnlineStep(kOnlineRunFunction, s_);
            if (step == kOnlineEndSession) return 0;
            if (step == kOnlineLeave) leave_ = kLeaveBack;
            if (step == kOnlineListView) s_.currentView = kListView;
        }
        lastMoveCode_ = moveCode_;
        moveCode_ = step == kOnlineNextView ? kViewStepLeft : 0;
        keyRead_ = false;
        if (leave_ == kLeaveStay && step != kOnlineListView && !jobPending()) {
            if (!hasDevices()) s_.pendingViewMask = static_cast<uint16_t>(s_.pendingViewMask & ~bit(kListView));
            if (hasDevices() || s_.pendingViewMask != 0 || forceRepaint_ || passes_ - lastRepaint_ > kRepaintPasses) {
                forceRepaint_ = false;
                repaint();
            }
            if (moveCode_ == kViewStepLeft) {
                nextView();
            } else if (!jobPending()) {
                const uint16_t actedIn = s_.currentView;
                const int16_t key = current().lastKey;
                actOnKey();
                if (!online()) forceRepaint_ = true;
                // A key that no input loop read this pass (an empty list
                // reads none) is acted on once: the list asks the menu again.
                if (!keyRead_ && leave_ == kLeaveStay && actedIn == kListView && s_.currentView == kListView &&
                    key != kViewNoKey && view(kListView).lastKey == key)
                    view(kListView).lastKey = kViewNoKey;
            }
        }
        if (leave_ != kLeaveStay && leave_ != kLeaveEmpty && s_.currentView != kListView) {
            goBack();
            continue;
        }
        if (leave_ != kLeaveStay && !online() && !askToLeave()) continue;
    }
    return hotkey_ != 0 ? hotkey_ : leave_;
}

// Stores the list's cursor, display mode and size limit for the next
// opening.
void keepListState(const BusSession& session) {
    const BusView* list = session.views[kListView];
    if (list == nullptr) return;
    setBusConfigSummaryWord(kSummaryListCursor, list->cursor);
    setBusConfigSummaryWord(kSummaryListKind, list->viewKind);
    setBusConfigSummaryWord(kSummaryListSize, list->sizeLimit);
}

}  // namespace

BusSoftKeys busSoftKeys(const BusSession& session) {
    const uint16_t cur = session.currentView;
    const BusConfigModel* model = session.model;
    const bool hasDevices = model != nullptr && displayCount(*model) != 0;
    const bool small = screenModeIndex() == 0;
    const BusView* v = cur < kConfiguratorViews ? session.views[cur] : nullptr;
    BusSoftKeys keys{kBarContextBus, 0x231, static_cast<uint16_t>(help::kViewHelpBase + cur)};
    if (cur == kFormView) keys.help = help::kFormViewHelp;
    if (cur == kLdPanelView || cur == kGroupPanelView) keys.help = static_cast<uint16_t>(help::kViewHelpBase + cur);
    if (session.flags & kBusOnline) {
        keys.context = kBarContextOnline;
        keys.mask = cur == kListView ? 0x237 : 0x235;
        keys.help = kOnlineHelp;
    } else if (!hasDevices) {
        keys.mask = 0x209;
    } else if (cur == kListView) {
        keys.mask = 0x33B;
    } else if (cur == kPropertiesView && v != nullptr) {
        const auto* table = v->handler == tableViewHandler ? static_cast<const TableContext*>(v->context) : nullptr;
        keys.context = kBarContextProperties;
        keys.mask = table != nullptr && table->tableKind == kAlarmList ? 0x235 : 0x231;
        if (v->helpNumber != 0) keys.help = v->helpNumber;
    } else if (cur == kOverviewView) {
        keys.mask = small ? 0x301 : 0x331;
    } else if (cur == kFormView && v != nullptr) {
        const uint16_t kind = static_cast<uint16_t>(v->viewKind >> 12);
        const uint16_t from = static_cast<uint16_t>(session.formViewWord & 0x0F);
        if (kind == kFormDeviceSpecific >> 12) {
            if ((from >= kManufacturerView && from <= kDeviceVersionView) || from == kFormView)
                keys.mask = small ? 0x201 : 0x231;
        } else {
            keys.help = static_cast<uint16_t>(help::kFormHelpBase + kind);
            const bool noDelete = kind == kFormSelectDevice >> 12 || kind == kFormConfigTest >> 12;
            keys.mask = noDelete ? (small ? 0x201 : 0x231) : (small ? 0x205 : 0x235);
        }
    }
    // Each side panel is offered only when it has something to show, and
    // not while the add-device views take its place on 25 lines.
    const bool adding = small && cur >= kManufacturerView && cur <= kActivationView;
    if (adding || model == nullptr || countDevicesWithRole(2, *model) == 0)
        keys.mask = static_cast<uint16_t>(keys.mask & ~kSoftKeyF5);
    if (adding || model == nullptr || countGroups(*model) == 0)
        keys.mask = static_cast<uint16_t>(keys.mask & ~kSoftKeyF6);
    return keys;
}

void closeBusConfig(BusSession& session) {
    if (session.footLineWindow != 0 && session.footLineWindow != kViewNoWindow)
        win_close(static_cast<int16_t>(session.footLineWindow));
    session.footLineWindow = 0;
    if (session.views[kListView] != nullptr) closeBusViews(kAllViews, session);
    releaseBusWork(session);
    session.flags = static_cast<uint16_t>(session.flags & ~kBusOpen);
}

uint16_t busConfigSession(BusSession& session) {
    const uint16_t mode = session.mode;
    if (mode == 4 || mode == 5) return runBusConfigWithoutWindow(session);
    session.formView = kFormEntering;
    const uint16_t savedHelp = g_currentHelpNumber;
    g_busRepaint = 1;
    uint16_t result = 0;
    if (mode != kBusReleaseMode) {
        if (!(session.flags & kBusOpen) && openBusConfig(session) != 0) {
            g_currentHelpNumber = savedHelp;
            return 0;
        }
        result = SessionLoop(session).run();
        const bool online = (session.flags & kBusOnline) != 0;
        if (online) cancelPendingJob(0, session);
        if (!online) {
            saveBusConfig(session);
            keepListState(session);
        }
    }
    const bool wasOpen = (session.flags & kBusOpen) != 0;
    if (mode == kBusReleaseMode) {
        cancelPendingJob(0, session);
        session.flags = 0;
    }
    if (!(session.flags & kBusOnline) && wasOpen) closeBusConfig(session);
    g_currentHelpNumber = savedHelp;
    return result;
}
