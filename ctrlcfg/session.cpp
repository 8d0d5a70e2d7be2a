// The configurator session konfig: its work buffer and windows, the checks
// of the controller parameters at entry, the page menu "Configuration" and
// the requests it gives, the page loops that the session runs itself, the
// leaving with the build of the configuration data blocks, and the exit.
#include <memory>
#include <new>

#include "buscfg/buscfg.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/ctrlcfg.h"
#include "ctrlcfg/messages.h"
#include "shell/records.h"
#include "shell/shell.h"
#include "ui/ui.h"

ConfigSession g_configSession;
SessionRecord* g_configProject = nullptr;
uint16_t g_configRequest = 0;
uint16_t g_softKeyWindow = 0;
uint16_t g_lastConfigKey = 0;

namespace {

void* allocateRaw(size_t bytes) { return ::operator new(bytes, std::nothrow); }

}  // namespace

void* (*g_configBufferAllocator)(size_t bytes) = allocateRaw;

namespace {

// The page menu "Configuration": menu 22 at column 3, row 3.
constexpr uint16_t kPageMenu = 22;
constexpr uint16_t kPageMenuRequest = 0x1623;
constexpr int16_t kPageMenuColumn = 3;
constexpr int16_t kPageMenuRow = 3;
// Its items.
constexpr uint16_t kItemTestPulses = 1u << 3;
constexpr uint16_t kItemXw = 1u << 4;
constexpr uint16_t kItemAlarms = 1u << 5;
constexpr uint16_t kItemOutputPairs = 1u << 6;
constexpr uint16_t kItemSignalGroups = 1u << 7;
constexpr uint16_t kItemSeparator = 1u << 9;
constexpr uint16_t kItemBus = 1u << 10;

// The page window: 80 columns by 23 rows at the top left corner.
constexpr int16_t kPageColumns = 80;
constexpr int16_t kPageRows = 23;

// Type flags of the controller parameters.
constexpr uint16_t kTypeShutdown = 0x0200;
constexpr uint16_t kTypeFieldbus = 0x0400;

// The records of konfig's work buffer.  The catalogue images live in the
// work area's vectors, sized from the catalogue heads.
struct SessionBuffer {
    ConfigWorkArea area;
    FormField formFields[kFormFieldCount] = {};
    alignas(2) uint8_t textAreas[kPageTextBytes] = {};
    BusSession bus;
    uint16_t undoJournal[kUndoJournalWords] = {};
};

struct FreeBuffer {
    void operator()(SessionBuffer* b) const {
        b->~SessionBuffer();
        ::operator delete(b);
    }
};
using BufferPointer = std::unique_ptr<SessionBuffer, FreeBuffer>;

// The buffer with room for catalogue images of the sizes; null when any
// part cannot be had.  The sizes are whole size_t values: catalogues of any
// size the readers take fit.
BufferPointer allocateBuffer(const CatalogueImageSizes& sizes) {
    void* raw = g_configBufferAllocator(sizeof(SessionBuffer));
    if (raw == nullptr) return nullptr;
    BufferPointer buffer(new (raw) SessionBuffer());
    try {
        buffer->area.moduleCatalogue.reserve(sizes.modules.buffer);
        buffer->area.typeCatalogue.reserve(sizes.types.buffer);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return buffer;
}

bool abandoned() { return (g_configFlags & kFlagAbandoned) != 0; }
ControllerParameters& params() { return *g_configDbHeader; }
uint16_t pageStateWord(int n) { return g_configPageState->word[n]; }

void preset(uint16_t request, uint16_t message) {
    ConfigSession& s = g_configSession;
    s.request = request;
    s.keyWord = kKeyOpenPage;
    s.message = message;
}

// The faults of the working copy of the parameters that send the user to
// the controller-type page.
bool parametersFaulty() {
    const ControllerParameters& p = params();
    const bool noShutdown = (p.optionBits & kParamsNoShutdownDb) != 0;
    const bool noBus = (p.optionBits & kParamsNoBusConfig) != 0;
    if (p.controllerType == 0) return true;
    if (!(p.typeFlags & kTypeShutdown) && !noShutdown) return true;
    if (!noShutdown && !shutdownDbNumberValid(p.shutdownDb)) return true;
    if (!(p.typeFlags & kTypeFieldbus) && !noBus) return true;
    if (!noBus && !busDbNumberValid(p.busDb)) return true;
    return false;
}

void copySavedBusFiles(SessionRecord& session) {
    for (uint16_t pair : {uint16_t{0}, kBusPairAdd, kBusPairComments, kBusPairMfp})
        copyBusConfigFiles(static_cast<uint16_t>(pair | kBusFilesToWorking), session);
}

bool openPageWindow() {
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorEditorPassive, 2, g_colorEditorActive, 0, 0, kPageColumns, kPageRows)) return false;
    g_configWindow = handle;
    win_show(static_cast<int16_t>(handle));
    return true;
}

// ---------------------------------------------------------------------------
// The page loops the session runs
// ---------------------------------------------------------------------------

// A grid page: drawn, its cursor moved with the key word, then cell,
// key and cursor until a key leaves it.
struct GridPage {
    uint16_t pageCode;
    uint16_t context;
    uint16_t infoPage;
    uint16_t (*help)();
    void (*move)(uint16_t key);
    void (*drawCell)(uint16_t highlight);
    uint16_t (*pageKey)(uint16_t key);
};

void runGridPage(const GridPage& page) {
    ConfigSession& s = g_configSession;
    showConfigPage(page.pageCode);
    page.move(s.keyWord);
    while (s.keyWord < kKeyPageLimit) {
        g_fieldAttribute = g_colorEditorActive;
        page.drawCell(1);
        g_pageHelpNumber = page.help();
        uint16_t key = readConfigKey(page.context, page.infoPage);
        if (abandoned()) break;
        key = page.pageKey(key);
        s.keyWord = key;
        page.move(key);
        showConfigPage(page.pageCode);
    }
}

uint16_t pulseHelp() { return (g_configPageMode & 0x0001) ? help::kPulseInputs : help::kPulseOutputs; }
uint16_t alarmHelp() { return help::kAlarmGrid; }

void xwLoop() {
    ConfigSession& s = g_configSession;
    moveXwCursor(s.keyWord);
    while (s.keyWord < kKeyPageLimit) {
        showConfigPage(kPageXw);
        g_fieldAttribute = g_colorEditorActive;
        drawXwCell();
        const bool form = (g_configPageMode & 0x0002) != 0;
        uint16_t info = form ? static_cast<uint16_t>(g_configSlot + 5) : 4;
        if (info == 6 && (g_xwChannelCursor & 0x8)) info = 3;
        g_pageHelpNumber = form ? static_cast<uint16_t>(help::kXwFormFields + g_configSlot) : help::kXwList;
        uint16_t key = readConfigKey(5, info);
        if (abandoned()) break;
        drawXwCell();
        if (key == kKeyF8 || (moveXwCursor(key) == 0 && key < kKeyPageLimit && key != kKeyF3 && key != kKeyF10))
            key = xwPageKey(key);
        s.keyWord = key;
    }
}

void typePage() {
    ConfigSession& s = g_configSession;
    prepareConfigData(0x400);
    const uint16_t argument = s.typePageAtDbNumber != 0 ? kOpenTypePageAtDbNumber : kOpenTypePage;
    s.typePageAtDbNumber = 0;
    const uint16_t chosen = editShutdownAndBusDb(argument);
    if (abandoned()) return;
    constexpr uint16_t kNothingTaken = 0x7F6F;
    if (chosen != kNothingTaken) s.prepResult = prepareConfigData(0x4860);
    if ((g_configFlags & kFlagToTypePage) || s.prepResult != 0) hardwareRegistryLoop();
}

void busPage() {
    prepareConfigData(0x400);
    win_close(static_cast<int16_t>(g_configWindow));
    BusSession bus;
    bus.request.session = g_configProject;
    const uint16_t result = busConfigSession(bus);
    if (!openPageWindow()) showMessage(kMsgLine, msg::kConfigNoWindow);
    // An Alt hotkey that left the bus configurator leaves the session the
    // same way as from the page menu.
    const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(result));
    if (hotkey != 0) {
        g_configResult = hotkey;
        g_configSession.request = kRequestLeave;
    }
}

// The DB numbers a leaving builds with, each where the project has it.
bool dbNumbersInRange() {
    const ControllerParameters& p = params();
    if (!(p.optionBits & kParamsNoShutdownDb) && !shutdownDbNumberValid(p.shutdownDb)) return false;
    if (!(p.optionBits & kParamsNoBusConfig) && !busDbNumberValid(p.busDb)) return false;
    return true;
}

// The data blocks of a leaving, in order.  A build the user cancelled, or
// one that failed (its message shown), leaves the session open at the page
// menu with every change kept; the next leaving asks again.
void buildDataBlocks() {
    ConfigSession& s = g_configSession;
    auto stays = [&s](uint16_t result, uint16_t state) {
        if (result != kDbCancelled && !(g_configFlags & kFlagBuildFailed)) return false;
        s.leaveState = state;
        return true;
    };
    const ControllerParameters& p = params();
    const uint16_t words = (p.configFormat & 0xFFF0) == 0x20 ? 872 : 888;
    if (stays(buildConfigurationDb(kDb002, words, g_ioPointTable), 7)) return;
    if (!(p.optionBits & kParamsNoShutdownDb) &&
        stays(buildConfigurationDb(p.shutdownDb, kConfigImageWords, g_ioTableB), 8))
        return;
    if (!(p.optionBits & kParamsNoBusConfig))
        stays(buildConfigurationDb(static_cast<uint16_t>(kBuildBusDbs | p.busDb), kConfigImageWords, nullptr), 8);
}

// Leaving: the configuration check, then the data blocks.
void leave() {
    ConfigSession& s = g_configSession;
    g_currentHelpNumber = help::kLeaving;
    g_pageHelpNumber = help::kLeavingPage;
    g_configFlags &= static_cast<uint16_t>(~(kFlagSkipWrite | kFlagWrite | kFlagBuildFailed | kFlagBlockWritten));
    // The image is laid out anew from the pages; the start-up password
    // hash is kept.
    constexpr int kPasswordWord = 15;
    if (!s.passwordEntered) s.passwordHash = g_ioPointTable[kPasswordWord];
    prepareConfigData(0x2600);
    g_ioPointTable[kPasswordWord] = s.passwordHash;
    s.passwordEntered = 0;
    s.leaveState = 12;
    emptyUndoJournal();
    const uint16_t found = pageCondition(4) ? checkConfiguration() : 0;
    if (found != 0) {
        s.message = found & 0xFFF;
        s.request = static_cast<uint16_t>((found >> 12) + 23);
        s.savedCursor = g_configSlot;
        s.keyWord = kKeyOpenPage;
        s.leaveState = 6;
        return;
    }
    // A number no data block can have (a damaged DB002 gives one) is
    // refused before any block is built: DB002 would name it.  The type
    // page opens on its DB field, with the message, for the user to
    // correct the number.
    if (!dbNumbersInRange()) {
        preset(kRequestType, msg::kDbNumberOutOfRange);
        s.typePageAtDbNumber = 1;
        s.leaveState = 6;
        return;
    }
    drawConfigFrame(g_configWindow);
    buildDataBlocks();
    // The blocks written hold these parameters: they are stored at the exit
    // also when the session goes on (a later block failed) and a later
    // leaving writes nothing.
    if (g_configFlags & kFlagBlockWritten) {
        s.writtenParameters = params();
        s.parametersWritten = 1;
    }
}

void runRequest(uint16_t request) {
    switch (request) {
        case kRequestBasicData: basicDataLoop(); break;
        case kRequestHardware:
        case kRequestMappedHardware: hardwareRegistryLoop(); break;
        case kRequestTestPulses:
        case kRequestMappedTestPulses:
            if (pageCondition(2))
                runGridPage({kPageTestPulses, 6, 10, pulseHelp, movePulseCursor, drawPulseCell, pulsePageKey});
            break;
        case kRequestAlarms:
        case kRequestMappedAlarms:
            if (pageCondition(3))
                runGridPage({kPageAlarms, 7, 12, alarmHelp, moveAlarmCursor, drawAlarmCell, alarmPageKey});
            break;
        case kRequestXw:
        case kRequestMappedXw:
            if (pageCondition(1)) xwLoop();
            break;
        case kRequestType: typePage(); break;
        case kRequestLeave: leave(); break;
        case kRequestBus: busPage(); break;
        case kRequestOutputPairs:
        case kRequestMappedOutputPairs: outputPairsLoop(); break;
        case kRequestSignalGroups:
        case kRequestMappedSignalGroups: signalGroupsLoop(); break;
        case kRequestPassword: {
            // A dialog left without a password keeps the one entered
            // before in this session.
            uint16_t entered = 0;
            uint16_t hash = 0;
            if (startupPasswordDialog(entered, hash, 4) == 0 && entered != 0) {
                g_configSession.passwordEntered = 1;
                g_configSession.passwordHash = hash;
            }
            break;
        }
        default: break;
    }
}

// The page menu: the chosen item's request, kRequestLeave for Esc or a
// main-menu hotkey (kept in g_configResult).
uint16_t choosePage() {
    showPointList(0);
    const int16_t chosen = popupMenu(0, kPageMenuColumn, kPageMenuRow, kPageMenuRequest);
    const uint16_t hotkey = mainMenuHotkey(chosen);
    if (hotkey != 0) g_configResult = hotkey;
    if (hotkey != 0 || chosen < 0) return kRequestLeave;
    return static_cast<uint16_t>(chosen);
}

// The passes of the session until it ends.
void runSession(CommandWords& words) {
    ConfigSession& s = g_configSession;
    constexpr uint16_t kBusDocumentation = 69;
    for (;;) {
        if (words.word[0] == kBusDocumentation) {
            writeBusDocumentationHtml();
            return;
        }
        if (s.request == kRequestNone && (s.prepResult & 0x100)) preset(kRequestType, msg::kParametersFaulty);
        s.leaveState = 0;
        drawConfigFrame(g_configWindow);
        if ((s.prepResult & 0x80) && (g_configFlags & kFlagFormatBit)) s.prepResult &= static_cast<uint16_t>(~0x80);
        const bool noModule =
            pageStateWord(pagestate::kLastModuleSlot) == 0 && pageStateWord(pagestate::kModuleCodes) == 0;
        if (s.request == kRequestNone && !(g_configFlags & kFlagFormatBit) && ((s.prepResult & 0x80) || noModule))
            preset(kRequestMappedHardware, msg::kNoModuleConfigured);
        if (s.request == kRequestNone) {
            enablePopupItems(kPageMenu, pageMenuMask());
            readConfigKey(0, 0);
        }
        if (s.request != kRequestNone && !abandoned()) {
            g_configSlot = s.savedCursor;
            // The message stays pending: it comes again with every later
            // preset until one replaces it.
            if (s.message != 0) showConfigError(static_cast<uint16_t>(s.message | 0x4000));
        }
        if (s.request == kRequestNone && s.basicIssue != 0) {
            s.request = kRequestBasicData;
            s.message = 0;
            s.keyWord = kKeyOpenPage;
        }
        if (s.request == kRequestNone) {
            s.request = choosePage();
            if (s.keyWord != kKeyOpenPage) s.keyWord = kKeyMenuChoice;
            drawConfigFrame(g_configWindow);
        }
        if (s.request != kRequestSignalGroups && s.request != kRequestMappedSignalGroups) g_configPageMode &= 0xF00D;
        const uint16_t request = s.request;
        s.request = kRequestNone;
        runRequest(request);
        if (abandoned()) return;
        if (s.leaveState >= kLeaveStateEnds && s.basicIssue == 0) return;
        // The session goes on after a leaving that did not end it (a page to
        // correct, a write cancelled or failed): a main-menu hotkey that
        // started it is dropped, or every page would leave at once without
        // reading a key.  A hotkey on a page asks again.
        if (request == kRequestLeave) g_configResult = 0;
    }
}

void clearSessionGlobals() {
    g_configSession = {};
    g_configSlot = g_configPageMode = g_configMaskSel = g_configMaskBase = g_configMask = g_configPageValue = 0;
    g_configResult = 0;
    g_fieldAttribute = kAttrWindow;
    g_pageHelpNumber = g_markLocation = g_lastConfigKey = 0;
    g_outputPairSelection = 0;
    g_xwChannelCursor = 0;
    g_xwChannelBits = 0;
    g_currentSignalGroup = 0xFFFF;
    emptyUndoJournal();
    for (uint16_t& cursor : g_pageCursors) cursor = 0;
    for (uint16_t& origin : g_gridOrigins) origin = kNoGridOrigin;
}

// Points the session's records at the buffer, and back at nothing.
class SessionRecords {
public:
    explicit SessionRecords(SessionBuffer& b) : bound_(b.area) {
        for (FormField& f : b.formFields) f.row = kFieldUnused;
        bindPageStorage(b.formFields, b.textAreas);
        g_undoJournal = b.undoJournal;
    }
    ~SessionRecords() {
        releasePageStorage();
        g_undoJournal = nullptr;
        g_undoCount = 0;
    }
    SessionRecords(const SessionRecords&) = delete;
    SessionRecords& operator=(const SessionRecords&) = delete;

private:
    BoundConfigWorkArea bound_;
};

}  // namespace

uint16_t pageMenuMask() {
    uint16_t mask = 0xFFFF;
    auto clear = [&mask](uint16_t bits) { mask &= static_cast<uint16_t>(~bits); };
    if (!pageCondition(1)) clear(kItemXw);
    if (!pageCondition(2)) clear(kItemTestPulses);
    if (!pageCondition(3)) clear(kItemAlarms);
    if (!pageCondition(4)) clear(kItemOutputPairs | kItemSignalGroups);
    if (!pageCondition(6)) clear(kItemOutputPairs);
    ControllerParameters& p = params();
    if (!(p.typeFlags & kTypeShutdown)) {
        p.optionBits |= kParamsNoShutdownDb;
        clear(kItemOutputPairs | kItemSignalGroups);
    }
    if (!(p.typeFlags & kTypeFieldbus) || (p.optionBits & kParamsNoBusConfig)) {
        p.optionBits |= kParamsNoBusConfig;
        clear(kItemSeparator | kItemBus);
    }
    return mask;
}

uint16_t konfig(SessionRecord& session, CommandWords& words) {
    clearSessionGlobals();
    g_configRequest = words.word[0];
    g_configProject = &session;

    const CatalogueImageSizes sizes = catalogueImageSizes();
    BufferPointer buffer = allocateBuffer(sizes);
    if (buffer == nullptr) {
        showMessage(kMsgLine, msg::kConfigNoMemory);
        return 0;
    }
    // The working copy holds the bytes as the stored parameters will: the
    // data block written from it is then the one the next session makes.
    buffer->area.params = g_controllerParams;
    markUnusedParameterBytes(buffer->area.params);
    if (buffer->area.params.configFormat & 1) buffer->area.configFlags |= kFlagFormatBit;
    auto records = std::make_unique<SessionRecords>(*buffer);
    g_configPageMode = 0x2000;

    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    showSettingsInfo(0);
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorFootLinePassive, 0, g_colorFootLineActive, 0,
                   static_cast<int16_t>(screen.rows - 1), static_cast<int16_t>(screen.columns), 1)) {
        showMessage(kMsgLine, msg::kConfigNoWindow);
        return 0;
    }
    g_softKeyWindow = handle;
    const uint16_t savedHelp = g_currentHelpNumber;
    g_currentHelpNumber = help::kConfigSession;
    if (!openPageWindow()) {
        showMessage(kMsgLine, msg::kConfigNoWindow);
        win_close(static_cast<int16_t>(g_softKeyWindow));
        g_currentHelpNumber = savedHelp;
        return 0;
    }
    win_show(static_cast<int16_t>(g_softKeyWindow));

    loadPageLabels();
    loadReactionTexts();
    readConfigKey(0, 0);

    ConfigSession& s = g_configSession;
    s = {};
    if (words.word[1] != 0) {
        const uint16_t r = mapConfigLocation(words.word[3], words.word[8]);
        if (r != 0) {
            preset(static_cast<uint16_t>((r >> 12) + 23), r & 0xFFF);
            s.savedCursor = g_configSlot;
        }
    }
    if (s.request == kRequestNone && parametersFaulty()) preset(kRequestType, msg::kParametersFaulty);
    copySavedBusFiles(session);
    bool loaded = false;
    try {
        loaded = loadConfigCatalogues(buffer->area) != 0;
    } catch (const std::bad_alloc&) {
        loaded = false;
    }
    (void)loaded;  // a catalogue that cannot be read leaves its image empty
    const uint16_t shownBefore = lastMessageNumber();
    s.prepResult = prepareConfigData(0x187F);
    // A report of the configuration DBs' read (DB002 damaged, ...) waits
    // for a key before the page the session opens shows its own message.
    if (lastMessageNumber() != 0 && lastMessageNumber() != shownBefore) showMessage(kMsgLine, 0);
    s.basicIssue = ctrlcfg::checkBasicData(0x503F);

    runSession(words);

    // Exit.
    if (!(params().optionBits & kParamsNoBusConfig)) {
        copyBusConfigFiles(kBusFilesDelete, session);
        readSavedBusConfig(kBusSummaryUntested, session.busSummary != nullptr ? *session.busSummary : g_busSummary,
                           session);
    }
    // The parameters are stored when this leaving chose to write the data
    // blocks; otherwise those of the last leaving that wrote a block, which
    // the blocks on file hold (also when the session was then abandoned:
    // what is written cannot be dropped).
    ControllerParameters* stored = nullptr;
    if (!abandoned() && (g_configFlags & kFlagWrite)) stored = &params();
    else if (s.parametersWritten != 0) stored = &s.writtenParameters;
    if (stored != nullptr) {
        manageControllerParameters(2, *stored, nullptr);
        readConfigSection(23, &g_controllerParams, &g_controllerParams, sizeof g_controllerParams);
    }
    // No window of the session outlives it.
    showPointList(0);
    records.reset();
    buffer.reset();
    win_close(static_cast<int16_t>(g_softKeyWindow));
    if (session.lastBlockName != nullptr && (session.lastBlockName[0] == 'D' || session.lastBlockName[0] == 'd'))
        session.lastBlockName[0] = '\0';
    win_close(static_cast<int16_t>(g_configWindow));
    g_currentHelpNumber = savedHelp;
    return g_configResult;
}
