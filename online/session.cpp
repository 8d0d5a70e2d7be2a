// The online session: the main-menu command "On-line" opens the serial
// connection, shows the controller's state line and runs the online menu
// "Options" until the user leaves it, a function hands a command back to
// the main loop, or a Ctrl+C ends it; then the connection is closed.
//
// Commands that belong to the main loop (loading, saving and editing a
// block, linking the project) leave the session with the command queued in
// word 1 of the command words and "On-line" (71) in word 2, so that the main
// loop runs the command and then comes back here.  A word 0 other than 71
// on entry is an online item chosen in advance (111 after a link asked for
// from the dynamic display, 1 or 2 to resume the display).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "buscfg/buscfg.h"
#include "comm/vgcomm.h"
#include "ctrlcfg/ctrlcfg.h"
#include "link/link.h"
#include "online/messages.h"
#include "online/online.h"
#include "platform/calltrace.h"
#include "shell/shell.h"
#include "ui/field.h"
#include "ui/messages.h"
#include "ui/popupmenu.h"
#include "ui/softkeys.h"
#include "ui/ui.h"

int16_t g_onlineStatusWindow = -1;
int16_t g_onlineWorkWindow = -1;

namespace {

// The zeroed work area of the linked-program reader (nothing when there is
// no memory for it), and the reader over it: its window, block index,
// block image, path and names in the order that link/link.h gives.
std::unique_ptr<uint32_t[]> allocateReaderArea() {
    return std::unique_ptr<uint32_t[]>(new (std::nothrow) uint32_t[(kLinkedProgramAreaBytes + 3) / 4]());
}

LinkedProgramReader readerOver(uint32_t* area) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(area);
    LinkedProgramReader reader;
    reader.window = bytes;
    reader.blockIndex = area + kReaderWindowBytes / 4;
    reader.blockImage = bytes + kReaderWindowBytes + 4 * kReaderIndexEntries;
    reader.path = reinterpret_cast<char*>(reader.blockImage + kReaderImageBytes);
    reader.fileName = reader.path + kReaderPathBytes;
    reader.blockName = reader.fileName + kReaderNameBytes;
    return reader;
}

constexpr uint16_t kFailSafe = 2;

// Menu codes.
constexpr uint16_t kOnline = 71;
constexpr uint16_t kLeave = 0;
constexpr uint16_t kLoadBlock = 10;
constexpr uint16_t kSaveBlock = 11;
constexpr uint16_t kHeaderEditor = 31;
constexpr uint16_t kBlockEditor = 32;
constexpr uint16_t kLinkProject = 100;
constexpr uint16_t kConfigurator = 25;
constexpr uint16_t kTransferProgram = 47;
constexpr uint16_t kDeleteProgram = 48;
constexpr uint16_t kLoadProgram = 49;
constexpr uint16_t kCompareForBus = 53;
constexpr uint16_t kErrorStack = 101;
constexpr uint16_t kDisplayVariables = 104;
constexpr uint16_t kDynamicDisplay = 105;
constexpr uint16_t kCompare = 106;
constexpr uint16_t kConfiguration = 107;
constexpr uint16_t kDirectory = 108;
constexpr uint16_t kHardware = 109;
constexpr uint16_t kTransferAfterLink = 111;
constexpr uint16_t kTransferBlocks = 115;
constexpr uint16_t kLoadBack = 116;
constexpr uint16_t kStart = 118;
constexpr uint16_t kStop = 119;
constexpr uint16_t kBusConfigurator = 201;
constexpr uint16_t kDeleteBeforeTransfer = 11;

// The dynamic display's items (menu 9).
constexpr uint16_t kLastDisplayedBlock = 1;
constexpr uint16_t kBlockSelection = 2;
constexpr uint16_t kSegment = 3;
constexpr uint16_t kShowStl = 4;
constexpr uint16_t kShowLad = 6;
// The editor in status mode asks for the project to be linked and its
// program transferred.
constexpr uint16_t kLinkRequested = 4;

// Menus.
constexpr uint16_t kOptionsMenu = 8;
constexpr uint16_t kDisplayMenu = 9;
constexpr uint16_t kBusDisplayMenu = 25;
constexpr uint16_t kKeyralinkItemBit = 0x40;  // in the second mask word of menu 8
constexpr uint16_t kOnlineSoftKeys = 5;
constexpr uint16_t kOnlyF1 = 0x200;

// The comparison modes of code 106.
constexpr uint16_t kCompareFailSafe = 4;
constexpr uint16_t kCompareStandard = 2;

// Options of the project's controller parameters.
constexpr uint16_t kParamsNoShutdown = 0x0001;

// The bus configuration summary: word 4 (bytes 8-9, low byte first) keeps
// the online state in its top four bits.
constexpr int kSummaryWord4 = 8;

constexpr uint16_t kSegmentFieldOptions = 0x131;
constexpr uint16_t kNoSegment = 0xFFFF;

void enableWaitBar() {
    if (g_waitBarState > kWaitBarOpenLimit) g_waitBarState = kWaitBarClosed;
}

void setSummaryOnlineState(uint16_t state) {
    uint16_t word = static_cast<uint16_t>(g_busConfigSummary[kSummaryWord4] |
                                          g_busConfigSummary[kSummaryWord4 + 1] << 8);
    word = static_cast<uint16_t>((word & 0x0FFF) | state << 12);
    g_busConfigSummary[kSummaryWord4] = static_cast<uint8_t>(word & 0xFF);
    g_busConfigSummary[kSummaryWord4 + 1] = static_cast<uint8_t>(word >> 8);
}

void closeWindow(int16_t& window) {
    if (window > 0) win_close(window);
    window = -1;
}

// What the session keeps on its own for its whole run.
struct Session {
    Session(EditorTables& t, BlockContext& c, SessionRecord& s, CommandWords& w)
        : tables(t), context(c), session(s), words(w) {}

    EditorTables& tables;
    BlockContext& context;
    SessionRecord& session;
    CommandWords& words;

    RequestRecord record;
    RequestContext request;
    alignas(uint16_t) uint8_t stateBuffer[kStateBufferBytes] = {};
    StatusDisplayRecord status;
    StatusDisplayAreas statusAreas;
    BusSession bus;
    BusDeviceMasks busMasks;
    uint8_t busWork[kBusWorkRecordBytes] = {};
    int16_t connectionWindow = -1;
    bool hasConfigurationDb = false;

    // The main-menu command that ends the session, 0 while none did.
    uint16_t hotkey = 0;
    bool leave = false;

    // The result of a function: a main-menu command is the next key of the
    // menu, which then ends the session with it.
    void takeResult(uint32_t result) {
        const uint16_t command = mainMenuHotkey(static_cast<int16_t>(result & 0xFFFF));
        if (command != 0) pushKey(command);
    }

    ScreenInfo screen() const {
        ScreenInfo info{};
        win_getScreenInfo(&info);
        return info;
    }

    bool openWindows();
    void closeWindows();
    uint16_t chooseFromMenu();
    void dispatch(uint16_t code);
    void transferProgram(uint16_t mode);
    void transferAfterLink();
    void programTransfer(uint16_t mode);
    void dynamicDisplay(uint16_t code);
    void askSegment(char* text, int16_t& segment);
    void busConfigurator();
};

bool Session::openWindows() {
    const ScreenInfo info = screen();
    const auto columns = static_cast<int16_t>(info.columns);
    const auto rows = static_cast<int16_t>(info.rows);
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorFootLinePassive, 0, g_colorFootLineActive, 0,
                   static_cast<int16_t>(rows - 1), columns, 1)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return false;
    }
    g_onlineStatusWindow = static_cast<int16_t>(handle);
    win_show(g_onlineStatusWindow);
    std::memset(stateBuffer, 0, sizeof stateBuffer);
    handle = kWinOnTop;
    if (!setwindow(&handle, g_colorOnlinePassive, 0, g_colorOnlinePassive, 0, 2, columns,
                   static_cast<int16_t>(rows - 3))) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        closeWindow(g_onlineStatusWindow);
        return false;
    }
    g_onlineWorkWindow = static_cast<int16_t>(handle);
    win_show(g_onlineWorkWindow);
    return true;
}

void Session::closeWindows() {
    closeWindow(g_onlineStatusWindow);
    closeWindow(g_onlineWorkWindow);
}

// Opens menu 8 with the items of the program kind.  For a fail-safe
// program the Keyralink item is offered unless both the project and the
// controller say that the fieldbus is not used.
uint16_t Session::chooseFromMenu() {
    uint16_t second = g_onlineMenuMasks[2];
    if (g_programKind == kFailSafe) {
        uint8_t options[kOptionsReplyBytes];
        checkControllerState(0, options, request);
        const bool noBus = (g_controllerParams.optionBits & kParamsNoBusConfig) != 0 && (options[11] & 2) != 0;
        if (noBus) {
            second = static_cast<uint16_t>(second & ~kKeyralinkItemBit);
        } else {
            second = static_cast<uint16_t>(second | kKeyralinkItemBit);
            enablePopupItems(kBusDisplayMenu, g_onlineMenuMasks[5], g_onlineMenuMasks[6]);
        }
    }
    enablePopupItems(kOptionsMenu, g_onlineMenuMasks[1], second);
    const ScreenInfo info = screen();
    const int16_t code = popupMenu(0, static_cast<int16_t>(info.columns - 43),
                                   static_cast<int16_t>(info.rows - 22), kOptionsMenu);
    if (const uint16_t command = mainMenuHotkey(code)) {
        hotkey = command;
        leave = true;
        return kLeave;
    }
    return code < 0 ? kLeave : static_cast<uint16_t>(code);
}

// The linked-program operations with the controller, on a work area of
// their own.
void Session::programTransfer(uint16_t mode) {
    auto area = allocateReaderArea();
    if (!area) {
        showMessage(kMsgLine, msg::kNoMemory);
        return;
    }
    LinkedProgramReader reader = readerOver(area.get());
    const uint16_t result = checkControllerProgram(mode, request, &reader);
    area.reset();

    // After a link asked for from the dynamic display the display resumes
    // on the statement it showed.
    if (mode == kTransferAfterLink && words.word[8] == 1) {
        context.currentStatement = static_cast<int16_t>(words.word[7]);
        words.word[0] = words.word[9];
    } else {
        words.word[0] = kOnline;
    }
    if (result == 0)
        takeResult(oFehlerStack(8, stateBuffer, request));
    else
        takeResult(result);
}

// Code 47 (and 111 after its questions): the project's controller options
// are checked against the controller first, when the project has its
// configuration data block; the transfer keeps the code it came with.
void Session::transferProgram(uint16_t mode) {
    uint8_t options[kOptionsReplyBytes];
    if (checkControllerState(hasConfigurationDb ? 3 : 0, options, request) != 0) return;
    programTransfer(mode);
}

void Session::transferAfterLink() {
    if (showMessageWithHelp(kMsgQuestionYes, msg::kTransferLinkedProgram,
                            help::kTransferLinkedProgram) != kAnswerYes)
        return;
    const uint16_t state = onlineRequest(kRequestState, 0, 1026, nullptr, stateBuffer, request);
    if (state != kRequestDone || (stateBuffer[2] & 0x06) != 0) {
        if (showMessageWithHelp(kMsgQuestionYes, msg::kControllerNotStopped,
                                help::kControllerNotStopped) != kAnswerYes)
            return;
    }
    if (showMessageWithHelp(kMsgQuestionNo, msg::kDeleteProgramFirst, help::kDeleteProgramFirst) ==
        kAnswerYes) {
        if (checkControllerProgram(kDeleteBeforeTransfer, request, nullptr) == 0) return;
        showMessage(kMsgRemoveByFlags, kRemoveMessageLine);
    }
    transferProgram(kTransferAfterLink);
}

// The segment of "Last displayed block": a two-digit field, offered until
// it is left with Enter.
void Session::askSegment(char* text, int16_t& segment) {
    const ScreenInfo info = screen();
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorPulldownPassive, 2, g_colorPulldownPassive,
                   static_cast<int16_t>(info.columns - 37), static_cast<int16_t>(info.rows - 8), 4,
                   3)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return;
    }
    const auto window = static_cast<int16_t>(handle);
    win_show(window);
    FieldEditData data;
    parseCharSet("0-9", data.ranges, data.singles);
    for (;;) {
        int16_t caret = 0;
        const uint16_t left = editField(window, 1, 1, kAttrWindow, 2, caret, "__", text,
                                        isAddressInput, data, kSegmentFieldOptions);
        if (left == kFieldEnter) break;
    }
    segment = static_cast<int16_t>(std::atoi(text));
    win_close(window);
}

void Session::dynamicDisplay(uint16_t code) {
    closeWaitProgress();
    MenuRecord& menu = *popupMenuTable[kDisplayMenu];
    menu.column = 0;
    menu.row = 0;
    auto request9 = [&] {
        return static_cast<uint16_t>(kDisplayMenu << 8 | ((session.presentation << 4 | 3) & 0xFF));
    };
    char segmentText[3] = "0";
    int16_t segment = -1;
    uint16_t lastStart = 0;
    const ScreenInfo info = screen();

    for (bool again = true; again;) {
        uint16_t item = code;
        if (code == kDynamicDisplay) {
            const int16_t chosen = popupMenu(1, static_cast<int16_t>(info.columns - 43),
                                             static_cast<int16_t>(info.rows - 10), request9());
            if (const uint16_t command = mainMenuHotkey(chosen)) {
                pushKey(command);
                break;
            }
            item = chosen < 0 ? 0 : static_cast<uint16_t>(chosen);
        }
        switch (item) {
            case kLastDisplayedBlock:
                closePopupMenu(kDisplayMenu);
                words.word[9] = kLastDisplayedBlock;
                lastStart = startBlockStatus(tables, context, status, segment);
                if (lastStart != 0) {
                    again = false;
                    break;
                }
                [[fallthrough]];
            case kBlockSelection: {
                closePopupMenu(kDisplayMenu);
                words.word[9] = kBlockSelection;
                uint16_t go = code;
                if (code == kDynamicDisplay) {
                    go = runStatusCycle(tables, request, context, session, 0);
                    if (const uint16_t command = mainMenuHotkey(static_cast<int16_t>(go))) {
                        // Menu 9 takes the command next and ends the loop
                        // with it.
                        pushKey(command);
                        break;
                    }
                }
                if (go != 0) {
                    lastStart = startBlockStatus(tables, context, status, segment);
                    // A block changed in the display's editor and not sent
                    // stays in the editor, named, for the save question.
                    if (isBlockModified() == 0) initBlockHeader(context, session);
                }
                again = false;
                break;
            }
            case kSegment:
                askSegment(segmentText, segment);
                break;
            case kShowStl:
            case kShowLad:
                session.presentation = item == kShowStl ? 1 : 3;
                break;
            default:
                closePopupMenu(kDisplayMenu);
                again = false;
                break;
        }
    }
    requestStateRefresh(g_onlineConnection);
    if (lastStart == kLinkRequested &&
        showMessageWithHelp(kMsgQuestionYes, msg::kLinkAndTransfer, help::kLinkAndTransfer) ==
            kAnswerYes) {
        // The main loop links the project and comes back with 111.
        words.word[7] = static_cast<uint16_t>(context.currentStatement);
        words.word[1] = kDynamicDisplay;
        words.word[2] = 0;
        leave = true;
    }
}

// The bus configurator online: the controller must have the project's
// fieldbus and be the expected device; the comparison of the linked
// programs tells whether the configuration is to be read from the
// controller.
void Session::busConfigurator() {
    uint8_t options[kOptionsReplyBytes];
    if (checkControllerState(hasConfigurationDb ? 2 : 0, options, request) != 0) return;
    if (readControllerId(busMasks, request) != 0) return;

    auto area = allocateReaderArea();
    if (!area) {
        showMessage(kMsgLine, msg::kNoMemory);
        return;
    }
    uint8_t* bytes = reinterpret_cast<uint8_t*>(area.get());
    LinkedProgramReader reader = readerOver(area.get());
    const uint16_t differences = checkControllerProgram(kCompareForBus, request, &reader);
    // The same program: no difference found, or the project's link header
    // word at its byte 26 is the controller's (and not 0).
    constexpr int kProjectWord = 58;
    constexpr int kControllerWord = kControllerLinkHeaderOffset + 26;
    const auto projectWord = static_cast<uint16_t>(bytes[kProjectWord] | bytes[kProjectWord + 1] << 8);
    const auto controllerWord =
        static_cast<uint16_t>(bytes[kControllerWord] | bytes[kControllerWord + 1] << 8);
    const bool same = (differences & 0x3F) == 0 || (projectWord != 0 && projectWord == controllerWord);
    area.reset();

    bus.mode = kBusConfigurator;
    bus.flags = static_cast<uint16_t>(kBusOnline | (same ? 0 : kBusFromController));
    bus.request = RequestContext{};
    bus.request.sequenceCounter = request.sequenceCounter;
    bus.request.request = request.request;
    bus.request.session = request.session;
    bus.replyBuffer = stateBuffer;
    bus.deviceMasks = &busMasks;
    bus.onlineWorkRecord = busWork;
    clearConnectionBusy(g_onlineConnection);
    uint16_t result = busConfigSession(bus);
    showMessage(kMsgRemove, 0);
    setSummaryOnlineState(2);
    if (bus.flags & kBusOpen) {
        bus.mode = 202;
        busConfigSession(bus);
    }
    bus.flags = 0;
    takeResult(result);
}

void Session::dispatch(uint16_t code) {
    switch (code) {
        case kLeave:
            leave = true;
            break;
        case kTransferBlocks:
            takeResult(transferToController(tables, context, stateBuffer, request));
            break;
        case kLoadBack:
            takeResult(loadBackFromController(context, stateBuffer, request));
            break;
        case kErrorStack:
        case kConfiguration:
        case kDirectory:
        case kHardware:
            takeResult(showControllerInfo(code, stateBuffer, request));
            break;
        case kDisplayVariables:
            clearConnectionBusy(g_onlineConnection);
            takeResult(statusAndForcing(stateBuffer, 0, tables, context, status));
            break;
        case kDynamicDisplay:
        case kLastDisplayedBlock:
        case kBlockSelection:
            dynamicDisplay(code);
            break;
        case kCompare:
            takeResult(compareBlocks(g_programKind == kFailSafe ? kCompareFailSafe : kCompareStandard,
                                     context, 0, request));
            break;
        case kLoadBlock:
        case kSaveBlock:
        case kHeaderEditor:
        case kBlockEditor:
        case kLinkProject:
            words.word[1] = code;
            words.word[2] = kOnline;
            leave = true;
            break;
        case kConfigurator: {
            // A changed data block in the editor is saved or given up
            // first; Esc there stays in the session.
            const int16_t saved = confirmSaveChangedDataBlock(context, session);
            if (saved != 1) {
                takeResult(static_cast<uint16_t>(saved));
                break;
            }
            words.word[0] = kConfigurator;
            g_configOnlineRecord = &request;
            takeResult(konfig(session, words));
            g_configOnlineRecord = nullptr;
            leave = true;
            break;
        }
        case kStart:
        case kStop:
            if (code == kStart)
                startController(stateBuffer, request);
            else
                stopController(stateBuffer, request);
            requestStateRefresh(g_onlineConnection);
            break;
        case kTransferProgram:
            transferProgram(kTransferProgram);
            break;
        case kDeleteProgram:
        case kLoadProgram:
            programTransfer(code);
            break;
        case kTransferAfterLink:
            transferAfterLink();
            break;
        case kBusConfigurator:
            busConfigurator();
            break;
        default:
            showMessage(kMsgLine, msg::kFunctionNotAvailable);
            break;
    }
}

}  // namespace

void setUpStatusDisplay(StatusDisplayRecord& record, StatusDisplayAreas& areas,
                        RequestContext* context, int16_t workWindow) {
    areas = StatusDisplayAreas{};
    std::memset(areas.requestBuffer, 0xFF, kStatusTriggerBytes);
    record = StatusDisplayRecord{};
    record.workWindow = workWindow;
    record.context = context;
    record.requestBuffer = areas.requestBuffer;
    record.statusList = areas.requestBuffer + kStatusTriggerBytes;
    record.controlList = areas.controlList;
    record.nominalValues = reinterpret_cast<uint8_t*>(areas.nominalValues);
    record.controlFlags = areas.controlFlags;
    record.valueReply = areas.valueReply;
    record.trigger = areas.trigger;
}

uint16_t connectFailureMessage(uint16_t connectResult) {
    return connectResult == kExchangeAborted ? msg::kNoConnection : msg::kNoAnswer;
}

uint16_t openConnection(ConnectionRecord& connection, int16_t& window, RequestContext& context) {
    SessionRecord& session = *context.session;
    ScreenInfo info{};
    win_getScreenInfo(&info);
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorStatusLinePassive, 0, g_colorStatusLinePassive, 0, 0,
                   static_cast<int16_t>(info.columns), 2)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return kOpenNoWindow;
    }
    window = static_cast<int16_t>(handle);
    connection = ConnectionRecord{};
    connection.connectionWindow = window;
    connection.flagsB = kConnNotConnected | kConnShowConnectNotice;

    if (ifuOpenCommDevice(session.comPort + 1) != 0) {
        win_close(window);
        window = -1;
        connection.connectionWindow = -1;
        showMessage(kMsgLine, msg::kPortNotOpened);
        connection.flagsB &= static_cast<uint8_t>(~kConnShowConnectNotice);
        return kOpenNoPort;
    }
    const uint16_t connected = connectController(connection, session.stationAddress, context);
    showMessage(kMsgRemoveByFlags, kRemoveStandingPrompt | kRemoveMessageLine);
    if (connected != kConnectDone) {
        closeConnection(session, connection);
        window = -1;
        showMessage(kMsgRemoveByFlags, kRemoveStandingPrompt | kRemoveMessageLine);
        showMessage(kMsgLine, connectFailureMessage(connected));
        connection.flagsB &= static_cast<uint8_t>(~kConnShowConnectNotice);
        return connected;
    }

    win_show(window);
    if (readTextEntry(msg::kNoConnection, sizeof connection.connectionLostText,
                      connection.connectionLostText) == 0)
        std::strcpy(connection.connectionLostText, "NO CONTROLLER CONNECTED ANYMORE");
    connection.sequenceCounter = context.sequenceCounter;
    connection.station = session.stationAddress;
    connection.session = &session;
    connection.flagsB &= static_cast<uint8_t>(~(kConnNotConnected | kConnShowConnectNotice));
    return 0;
}

void closeConnection(SessionRecord&, ConnectionRecord& connection) {
    connection.flagsB |= kConnNotConnected;
    connection.statusDisplay = nullptr;
    g_keyPollMode = 0;
    if (connection.connectionWindow > 0) win_close(connection.connectionWindow);
    connection.connectionWindow = -1;
    ifuCloseCommDevice();
}

void setConnectionBusy(ConnectionRecord& connection) { connection.flagsB |= kConnInteractive; }

void clearConnectionBusy(ConnectionRecord& connection) {
    connection.flagsB &= static_cast<uint8_t>(~kConnInteractive);
}

void requestStateRefresh(ConnectionRecord& connection) { connection.flagsA |= kConnRefreshPending; }

uint16_t takeConnectionAbort(ConnectionRecord& connection) {
    const bool pending = (connection.flagsB & (kConnAbortNext | kConnAbortRunning)) != 0;
    connection.flagsB &= static_cast<uint8_t>(~(kConnInteractive | kConnAbortNext | kConnAbortRunning));
    return pending ? 2 : 0;
}

void cancelPendingJob(uint16_t ask, BusSession& bus) {
    constexpr uint16_t kJobOnline = kBusOnline | kBusOpen | kBusJobPending;
    if ((bus.flags & kJobOnline) != kJobOnline) return;
    if (ask == 1 &&
        showMessageWithHelp(kMsgQuestionYes, msg::kEndPendingJob, help::kEndPendingJob) != kAnswerYes)
        return;
    uint8_t reply[kShortReplyBytes] = {};
    onlineRequest(kRequestEndJob, 0, kShortReplyBytes, nullptr, reply, bus.request);
    if (bus.request.request != nullptr) bus.request.request->replyBuffer = nullptr;
    bus.flags = static_cast<uint16_t>(bus.flags & ~kBusJobPending);
}

uint16_t isAddressInput(FieldEditData& data) {
    if (data.key == kKeyLeft || data.key == kKeyRight) return kFieldAccept;
    // Digits only (the field's allowed characters).
    if (checkCharSet(data) == kFieldReject) return kFieldReject;
    if (data.untouched) return kFieldAccept;
    if (data.key == kKeyEnter || data.event == kFieldEventLeave) {
        const int value = std::atoi(data.buffer);
        if (value < 0 || value > 63) {
            showMessage(kMsgLine, msg::kSegmentRange);
            return kFieldReject;
        }
    }
    return kFieldAccept;
}

uint16_t onlineSession(EditorTables& tables, BlockContext& context, SessionRecord& session,
                       CommandWords& words) {
    plat::noteCall("onlineSession " + std::to_string(words.word[0]));
    return g_onlineStandIns.onlineSession(tables, context, session, words);
}

uint16_t runOnlineSession(EditorTables& tables, BlockContext& context, SessionRecord& session,
                          CommandWords& words) {
    // The session keeps more than belongs on the stack.
    auto s = std::make_unique<Session>(tables, context, session, words);
    // Nothing comes back to the session unless it says so again: a
    // connection that fails now must not be tried again and again.
    words.word[1] = 0;

    s->bus = BusSession{};
    enableWaitBar();
    if (!s->openWindows()) return 0;

    s->record.station = session.stationAddress;
    s->record.connection = &g_onlineConnection;
    s->request.codeWord = 0;
    s->request.sequenceCounter = &g_telegramSequence;
    s->request.request = &s->record;
    s->request.session = &session;
    s->request.savedCode = 0xFFFF;
    setUpStatusDisplay(s->status, s->statusAreas, &s->request, g_onlineWorkWindow);
    s->hasConfigurationDb = blockFileExists(session, "DB002") != 0;
    g_busLastReplyCode = 0;

    if (g_osPlatformId == 2 && boDriverLoaded == 0) {
        showMessage(kMsgLine, msg::kNoPortDriver);
        s->closeWindows();
        return 0;
    }

    showSettingsInfo(4);
    if (openConnection(g_onlineConnection, s->connectionWindow, s->request) != 0) {
        showSettingsInfo(0);
        s->closeWindows();
        endWaitProgress();
        g_keyPollMode = 0;
        return 0;
    }
    g_onlineConnection.statusDisplay = &s->status;

    const int16_t savedStatement = context.currentStatement;
    int16_t cursorColumn = 0;
    int16_t cursorRow = 0;
    win_getScreenCursor(&cursorColumn, &cursorRow);
    takeConnectionAbort(g_onlineConnection);
    g_keyPollMode = 1;

    bool stateRead = true;
    const uint16_t first = onlineRequest(kRequestState, 0, 1026, nullptr, s->stateBuffer, s->request);
    if (first != kRequestDone || (g_programKind == kFailSafe && s->stateBuffer[0] == 0)) {
        showMessage(kMsgLine, msg::kStateNotReadable);
        stateRead = false;
    }
    showSettingsInfo(0);
    if (g_programKind == kFailSafe)
        setSummaryOnlineState((g_controllerParams.optionBits & kParamsNoBusConfig) == 0 ? 1 : 0);
    showControllerState(g_onlineConnection);

    while (stateRead && !s->leave) {
        g_busRepaint = 1;
        g_escapeSeen = 0;
        win_show(g_onlineWorkWindow);
        win_cursorOff();
        enableWaitBar();
        drawFunctionKeyBar(g_onlineStatusWindow, kOnlineSoftKeys, kOnlyF1);

        uint16_t code = 0;
        if (words.word[0] != kOnline) {
            code = words.word[0];
            words.word[0] = kOnline;
        } else {
            code = s->chooseFromMenu();
            if (s->leave) break;
        }
        win_cursorOn();
        setConnectionBusy(g_onlineConnection);
        cancelPendingJob(0, s->bus);

        s->dispatch(code);

        if (s->status.flags != 0) {
            // The displayed block's name goes, unless a link follows or
            // the block was changed in the display and not sent: that
            // block stays named for the save question.
            if (words.word[1] != kDynamicDisplay && isBlockModified() == 0) session.lastBlockName[0] = '\0';
            s->status.flags = 0;
        }
        if (takeConnectionAbort(g_onlineConnection) != 0) break;
    }

    s->closeWindows();
    win_setScreenCursor(cursorColumn, cursorRow);
    context.currentStatement = savedStatement;
    closeConnection(session, g_onlineConnection);
    win_cursorOn();
    closeWaitProgress();
    if (!stateRead) return 0;
    return s->hotkey != 0 ? s->hotkey : 1;
}
