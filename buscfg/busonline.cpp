// The online bus functions of the configurator.  While the configurator
// runs inside the online session, the list shows the bus as the connected
// controller sees it; these steps prepare, send and evaluate the bus
// requests: the bitmaps of the devices, a device's error stack, its
// identification, the bus diagnostics, starting and stopping I/O groups,
// and the address job, which the controller runs and this side polls.
#include "buscfg/busonline.h"

#include <cstdio>
#include <string>

#include "buscfg/buscfg.h"
#include "buscfg/configurator.h"
#include "buscfg/fields.h"
#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "buscfg/session.h"
#include "buscfg/views.h"
#include "online/messages.h"
#include "online/online.h"
#include "platform/calltrace.h"
#include "ui/menubar.h"
#include "ui/messages.h"
#include "ui/softkeys.h"
#include "ui/ui.h"

namespace {

// Bus request codes.
constexpr uint16_t kRequestStartAddressJob = 96;
constexpr uint16_t kRequestPollAddressJob = 98;
constexpr uint16_t kRequestDeviceId = 99;
constexpr uint16_t kRequestDeviceStack = 100;
constexpr uint16_t kRequestDiagnostics = 105;
constexpr uint16_t kRequestStartGroup = 106;
constexpr uint16_t kRequestStopGroup = 107;

constexpr uint16_t kStackReplyBytes = 2000;
constexpr uint16_t kShortReplyCapacity = 32;

// The context word of view 3 while it shows a reply: 0x6200 plus the mode.
constexpr uint16_t kReplyTableBase = 0x6200;

// The soft keys and help of the reply views.
constexpr uint16_t kReplyBarContext = 92;
constexpr uint16_t kReplyBarMask = 0x201;

// Style bits of views while online.
constexpr uint16_t kStyleReplyView = 0x0020;

// The list cursor's entry and its state word as the list reports them.
struct ListEntry {
    bool valid = false;
    uint16_t word = 0;
    uint16_t state = 0;
};

ListEntry currentListEntry(BusSession& session) {
    BusView* list = session.views[kListView];
    if (list == nullptr || list->handler == nullptr) return {};
    if (!(list->style & kViewPrepared)) list->handler(*list, kViewPrepare);
    list->drawFrom = 0;
    list->drawTo = 0;
    list->handler(*list, kViewUpdate);
    const auto word = static_cast<uint16_t>(list->drawFrom);
    if ((word & kAddressBits) == 0) return {};
    return {true, word, static_cast<uint16_t>(list->drawTo)};
}

TableContext* replyTable(BusSession& session) {
    BusView* view = session.views[kPropertiesView];
    if (view == nullptr || view->handler != tableViewHandler) return nullptr;
    return static_cast<TableContext*>(view->context);
}

// Points the session's reply at the free space behind the model; false
// (message 900) when the reply would not fit there.
bool prepareReply(BusSession& session, uint16_t capacity) {
    BusConfigModel* model = session.model;
    if (model == nullptr || session.deviceMasks == nullptr || !model->hasRoom(capacity)) {
        showMessage(kMsgLine, msg::kNoMemory);
        return false;
    }
    session.replyBuffer = model->bytes().data() + model->freePointer();
    session.replyCapacity = capacity;
    return true;
}

void setSendDatum(BusSession& session, uint8_t datum) {
    session.deviceMasks->bytes[BusDeviceMasks::kSendDatum] = datum;
}

uint8_t replyByte(const BusSession& session, int i) {
    if (session.replyBuffer == nullptr || i >= session.replyLength) return 0;
    return session.replyBuffer[i];
}

// Carries out the bits of a step's result: sends the prepared request,
// closes the list's window, returns to mode 201, ends the job.  A failed
// request ends the function; the result as it then stands.
uint16_t finishStep(uint16_t result, BusSession& session) {
    if (result & kOnlineSend) {
        if (result & kOnlineNoData) {
            session.sendLength = 0;
            session.replyCapacity = kShortReplyCapacity;
        }
        g_busLastReplyCode = 0;
        const uint8_t* datum =
            session.deviceMasks != nullptr ? session.deviceMasks->bytes + BusDeviceMasks::kSendDatum : nullptr;
        const uint16_t sent = onlineRequest(session.requestCode, static_cast<int16_t>(session.sendLength),
                                            static_cast<int16_t>(session.replyCapacity), datum,
                                            session.replyBuffer, session.request);
        if (sent != kRequestDone) result = kOnlineFunctionEnds;
        if (session.request.request != nullptr) {
            session.replyLength = static_cast<uint16_t>(std::max<int16_t>(session.request.request->replyLength, 0));
            session.replyCode = static_cast<uint16_t>(session.request.request->replyCode & 0xFF);
        } else {
            session.replyLength = 0;
            session.replyCode = 0;
        }
        g_busLastReplyCode = session.replyCode;
    }
    if (result & kOnlineCloseList) closeBusViews(1u << kListView, session);
    if (result & kOnlineToIdle) session.mode = kModeOnlineIdle;
    if (result & kOnlineCancelJob) {
        // Whatever ended the function, the controller drops what it may
        // still be working on for it.
        closeWaitProgress();
        uint8_t reply[kShortReplyBytes] = {};
        onlineRequest(kRequestEndJob, 0, kShortReplyBytes, nullptr, reply, session.request);
        if (session.request.request != nullptr) session.request.request->replyBuffer = nullptr;
        session.flags &= static_cast<uint16_t>(~kBusJobPending);
    }
    if (result & kOnlineRefresh) {
        if (BusView* view = session.views[kPropertiesView]) view->style &= static_cast<uint16_t>(~kViewPrepared);
    }
    return result;
}

// Step 4: the bus bitmaps read again.
void readMasks(BusSession& session) {
    if (session.deviceMasks != nullptr) readBusDeviceMasks(*session.deviceMasks, session.request);
    showMessage(kMsgRemove, 0);
}

// The outcome of setting an address (or why it was refused) stays on the
// message lines until the next key: the repaint that follows the function
// would otherwise put the state of the device under the cursor over it at
// once, and the user would never learn whether the address was set.
void keepAddressReport(BusSession& session) {
    if (session.catalogue != nullptr) session.catalogue->jobReported = true;
}

// Step 1: the bus state of the device under the list cursor, and the
// devices on the bus that are not configured.
uint16_t showDeviceStatus(BusSession& session) {
    if (session.catalogue != nullptr && session.catalogue->jobReported) {
        session.catalogue->jobReported = false;
        return 0;
    }
    const ListEntry entry = currentListEntry(session);
    if (entry.valid) {
        const uint16_t message = deviceStatusMessage(entry.word, entry.state);
        // The status line belongs to the device under the cursor: a device
        // that none of the states fits takes the last one's text away.
        if (message != 0)
            showMessage(kMsgStandingPrompt, message);
        else
            showMessage(kMsgRemoveByFlags, 0);
    }
    const BusDeviceMasks* masks = session.deviceMasks;
    BusView* properties = session.views[kPropertiesView];
    if (masks == nullptr || session.cursor == nullptr || properties == nullptr || properties->content == nullptr ||
        masks->bytes[BusDeviceMasks::kAnyUnexpected] == 0)
        return 0;
    const TableContext* table = replyTable(session);
    const uint16_t room = table != nullptr ? table->contentBytes : kTableContentBytes;
    BusList list({properties->content, room});
    list.start(0);
    for (int bit = 0; bit < 8 * BusDeviceMasks::kBitmapBytes; ++bit)
        if (masks->bytes[BusDeviceMasks::kUnexpected + bit / 8] & (1u << (bit % 8)))
            list.append(static_cast<uint16_t>(kFirstBusAddress + bit));
    DeviceCursor& cursor = *session.cursor;
    const uint16_t length = formatAddressList(kListEndText | kListFromList, 0, cursor, &list);
    constexpr uint16_t kShownCharacters = 24;
    std::string text(reinterpret_cast<const char*>(cursor.textBuffer.data()),
                     std::min<size_t>(length, cursor.textBuffer.size()));
    if (text.size() > kShownCharacters) text.resize(kShownCharacters);
    showMessage(kMsgLine, msg::kUnexpectedDevices, text.c_str());
    return 0;
}

// Step 2: Enter on a device reads its error stack; step 3 shows it.
uint16_t readDeviceStack(BusSession& session) {
    const ListEntry entry = currentListEntry(session);
    TableContext* table = replyTable(session);
    if (!entry.valid || table == nullptr || !prepareReply(session, kStackReplyBytes)) return 0;
    session.mode = kModeErrorStack;
    table->tableKind = static_cast<uint16_t>(kReplyTableBase + kModeErrorStack);
    table->tableNumber = entry.word;
    setSendDatum(session, static_cast<uint8_t>(entry.word));
    session.requestCode = kRequestDeviceStack;
    session.sendLength = 1;
    return finishStep(kOnlineSend | kOnlineCloseList, session);
}

// The list view placed for the online display.
void placeOnlineList(BusSession& session) {
    if (session.model == nullptr || displayCount(*session.model) == 0) {
        showMessage(kMsgLine, msg::kNoDeviceConfigured);
        return;
    }
    BusView* list = session.views[kListView];
    if (list == nullptr) return;
    list->viewKind = static_cast<uint16_t>((list->viewKind & 0x0F) | 0x20);
    list->style &= static_cast<uint16_t>(~kViewPrepared);
    list->idleTimer[0] = 0x7F;  // the idle interval starts again
    if (BusView* info = session.views[kInfoView]) info->position |= 0x400;
    list->position = 2 << 8;
    list->sizeLimit = 18 << 8 | 80;
}

// Steps 3 of 207, 208 and 209: view 3 shows the reply until Esc or F10.
uint16_t showReply(BusSession& session) {
    BusView* view = session.views[kPropertiesView];
    if (view == nullptr) return finishStep(kOnlineToIdle, session);
    const uint16_t mode = session.mode;
    view->position = 4 << 8;
    view->sizeLimit = 19 << 8 | 80;
    view->style = static_cast<uint16_t>((view->style | kStyleReplyView) & ~(kViewPrepared | kViewDisplayOnly));
    session.currentView = kPropertiesView;
    if (mode == kModeErrorStack) {
        ukl_fstack(0, &session, view);
        view->style = static_cast<uint16_t>((view->style & ~kViewShown) | kViewIdlePolling);
    }
    const uint16_t help = mode == kModeDeviceId     ? help::kDeviceIdentification
                          : mode == kModeErrorStack ? help::kDeviceErrorStack
                                                    : help::kBusDiagnostics;
    for (;;) {
        g_currentHelpNumber = help;
        drawFunctionKeyBar(static_cast<int16_t>(session.footLineWindow), kReplyBarContext, kReplyBarMask);
        const uint16_t step = runViewStep(*view);
        if (g_busRepaint == 0) break;
        const int16_t key = view->lastKey;
        if (key == kKeyEsc || key == kKeyF10) {
            session.flags &= static_cast<uint16_t>(~0x4);
            if (mode == kModeErrorStack) ukl_fstack(1, &session, view);
            closeBusViews(1u << kPropertiesView, session);
            session.currentView = kListView;
            return finishStep(kOnlineToIdle, session);
        }
        if (key == kViewIdleKey) {
            view->lastKey = kViewNoKey;
            ukl_fstack(1, &session, view);
            restartWaitProgress();
            // The request is sent again for the device the view shows:
            // reading the bitmaps meanwhile (the session's idle refresh)
            // clears the send datum.
            if (const TableContext* table = replyTable(session))
                setSendDatum(session, static_cast<uint8_t>(table->tableNumber));
            return finishStep(kOnlineSend | kOnlineRefresh, session);
        }
        // A step that reads no key (no window, display only, a hotkey)
        // ends the loop, so that it never runs round without waiting.
        if (step != kViewStepDone) break;
    }
    return 0;
}

// The last byte of the job's report that tells its end (byte 4, the value);
// a shorter report of an ended job tells nothing and ends it abnormally.
constexpr uint16_t kJobReportLastByte = 4;

// The end of an address job that did not end by the controller's report.
uint16_t addressJobBroken(BusSession& session) {
    closeWaitProgress();
    showMessage(kMsgLine, msg::kAddressJobAbnormal);
    keepAddressReport(session);
    return finishStep(kOnlineFunctionEnds, session);
}

// Steps 3 of 211 to 215: the address job.
uint16_t pollAddressJob(BusSession& session) {
    DescriptionCatalogue* catalogue = session.catalogue;
    if (catalogue == nullptr) return addressJobBroken(session);
    char address[8];
    std::snprintf(address, sizeof address, "%u", static_cast<unsigned>(catalogue->jobAddress));
    const uint8_t state = replyByte(session, 0);
    uint16_t next = kModeAddressBroken;
    switch (session.mode) {
        case kModeAddressSent: next = kModeAddressWaiting; break;
        case kModeAddressWaiting:
            if (state == 1) {
                next = kModeAddressWaiting;
            } else if (state == 2) {
                next = kModeAddressFound;
                showMessage(kMsgStandingPrompt, msg::kAddressDeviceFound, address);
            } else if (state == 3) {
                next = kModeAddressFailed;
            }
            break;
        case kModeAddressFound:
            if (state == 1) {
                next = kModeAddressBroken;
            } else if (state == 2) {
                next = kModeAddressFound;
            } else if (state == 3 && session.replyLength > kJobReportLastByte) {
                showMessage(kMsgRemove, 0);
                const auto status = static_cast<uint16_t>(replyByte(session, 2) << 8 | replyByte(session, 3));
                if (status == 0) {
                    char value[8];
                    std::snprintf(value, sizeof value, "%u", static_cast<unsigned>(replyByte(session, 4)));
                    showMessage(kMsgStandingPrompt, msg::kAddressSet, value);
                } else {
                    showMessage(kMsgStandingPrompt, msg::kAddressNotSet, address);
                    showMessage(kMsgLine, addressJobStatusMessage(status));
                }
                closeWaitProgress();
                keepAddressReport(session);
                return finishStep(kOnlineFunctionEnds, session);
            }
            break;
        default: break;
    }
    if (next != kModeAddressWaiting && next != kModeAddressFound) return addressJobBroken(session);

    if (++catalogue->jobRetries > 5) {
        catalogue->jobRetries = 0;
        showWaitProgress(0);
    }
    session.mode = next;
    session.requestCode = kRequestPollAddressJob;
    // Between two polls the line rests: the wait ends early on a key.
    if (waitForKeyInput(kAddressPollWaitMs)) {
        uint16_t key = pollKey();
        if (mainMenuHotkey(static_cast<int16_t>(key)) != 0) key = kKeyEsc;
        if (key == kKeyEsc &&
            showMessage(kMsgQuestionYes, msg::kStopRunningOperation) == kAnswerYes)
            return finishStep(kOnlineFunctionEnds, session);
    }
    return finishStep(kOnlineSend | kOnlineNoData, session);
}

// Step 3: the current function, by the mode.
uint16_t runFunction(BusSession& session) {
    switch (session.mode) {
        case kModeOnlineIdle:
            for (uint16_t slot : {kListView, kLdPanelView, kGroupPanelView})
                if (BusView* view = session.views[slot]) view->style |= kViewIdlePolling;
            placeOnlineList(session);
            return 0;
        case kModeStartGroup:
        case kModeStopGroup: placeOnlineList(session); return 0;
        case kModeDeviceId:
        case kModeErrorStack:
        case kModeDiagnostics: return showReply(session);
        case kModeAddressSent:
        case kModeAddressWaiting:
        case kModeAddressFound:
        case kModeAddressFailed:
        case kModeAddressBroken: return pollAddressJob(session);
        default: return 0;
    }
}

// Step 5 of 210: the address job is started when the Project LD is the
// management device and the address is that of a missing device.
uint16_t startAddressJob(BusSession& session) {
    const BusConfigModel& model = *session.model;
    BusDeviceMasks& masks = *session.deviceMasks;
    if ((model.header(ModelWord::ManagementDevice) & 0x7F) != (model.header(ModelWord::ProjectLd) & 0x7F)) {
        showMessage(kMsgLine, msg::kProjectLdNotManagement);
        keepAddressReport(session);
        return finishStep(kOnlineToIdle, session);
    }
    const uint8_t missing = masks.bytes[BusDeviceMasks::kMissingCount];
    if (missing == 0) {
        showMessage(kMsgLine, msg::kNoMissingDevice);
        keepAddressReport(session);
        return finishStep(kOnlineToIdle, session);
    }
    auto isMissing = [&](uint16_t address) {
        if (address < kFirstBusAddress || address > kLastBusAddress) return false;
        const int bit = address - kFirstBusAddress;
        return (masks.bytes[BusDeviceMasks::kMissing + bit / 8] & (1u << (bit % 8))) != 0;
    };
    uint16_t address = 0;
    if (missing == 1) {
        for (uint16_t a = kFirstBusAddress; a <= kLastBusAddress && address == 0; ++a)
            if (isMissing(a)) address = a;
    } else {
        address = currentListEntry(session).word & 0x7F;
    }
    if (!isMissing(address)) {
        showMessage(kMsgLine, msg::kNotMissingDevice);
        keepAddressReport(session);
        return finishStep(kOnlineToIdle, session);
    }
    if (session.catalogue == nullptr || !prepareReply(session, kShortReplyCapacity))
        return finishStep(kOnlineToIdle, session);
    session.mode = kModeAddressSent;
    session.catalogue->jobAddress = address;
    session.catalogue->jobRetries = 0;
    session.requestCode = kRequestStartAddressJob;
    session.sendLength = 1;
    setSendDatum(session, static_cast<uint8_t>(address));
    restartWaitProgress();
    session.flags |= kBusJobPending;
    return finishStep(kOnlineSend, session);
}

// Step 5: a function of the " Display " menu, its code in the mode.
uint16_t startFunction(BusSession& session) {
    if (session.model == nullptr || session.deviceMasks == nullptr) return finishStep(kOnlineToIdle, session);
    const uint16_t mode = session.mode;
    if (mode == kModeSetAddress) return startAddressJob(session);
    if (mode != kModeStartGroup && mode != kModeStopGroup && mode != kModeDeviceId && mode != kModeDiagnostics)
        return 0;
    const ListEntry entry = currentListEntry(session);
    TableContext* table = replyTable(session);
    if (!entry.valid || table == nullptr || !prepareReply(session, kShortReplyCapacity))
        return finishStep(kOnlineToIdle, session);
    table->tableKind = static_cast<uint16_t>(kReplyTableBase + mode);
    table->tableNumber = entry.word;
    setSendDatum(session, static_cast<uint8_t>(entry.word));
    session.sendLength = 1;
    switch (mode) {
        case kModeStartGroup:
        case kModeStopGroup:
            session.requestCode = mode == kModeStartGroup ? kRequestStartGroup : kRequestStopGroup;
            setSendDatum(session, busGroupByte(entry.word, entry.state));
            break;
        case kModeDeviceId: session.requestCode = kRequestDeviceId; break;
        default:
            session.requestCode = kRequestDiagnostics;
            session.sendLength = 0;
            break;
    }
    const uint16_t result = finishStep(kOnlineSend | kOnlineCloseList, session);
    if (mode == kModeStartGroup || mode == kModeStopGroup) readMasks(session);
    return result;
}

}  // namespace

uint16_t deviceStatusMessage(uint16_t entryWord, uint16_t stateWord) {
    const bool entryRole = (entryWord & 0x0C00) != 0;
    if ((stateWord & 0x3F) >= 32) return (stateWord & 0x400) ? 0 : msg::kBusStateNotReported;
    const uint16_t high = stateWord & 0xFC00;
    if ((stateWord & 0x0D00) == 0x0C00 && !entryRole) return msg::kBusStateActiveUngrouped;
    if (stateWord & 0x200) return msg::kBusStateFlagged104;
    if (high == 0x1000) return msg::kBusStateOnly102;
    if (high == 0 && !entryRole) return msg::kBusStateNotReported;
    if (high == 0x800 || high == 0x1800) return msg::kBusStateReported101;
    return 0;
}

uint8_t busGroupByte(uint16_t entryWord, uint16_t stateWord) {
    if (entryWord & 0x400) return 0xFE;
    if (entryWord & 0x800) return 0xFF;
    return static_cast<uint8_t>(stateWord & 0x3F);
}

uint16_t addressJobStatusMessage(uint16_t status) {
    switch (status) {
        case 1: return msg::kAddressStatus1;
        case 2: return msg::kAddressStatus2;
        case 3: return msg::kAddressStatus3;
        case 4: return msg::kAddressStatus4;
        case 5: return msg::kAddressStatus5;
        case 262: return msg::kAddressStatus262;
        case 263: return msg::kAddressStatus263;
        case 264: return msg::kAddressStatus264;
        default: return msg::kAddressJobAbnormal;
    }
}

uint16_t runBusOnlineStep(uint16_t step, BusSession& session) {
    switch (step) {
        case kOnlineShowStatus: return showDeviceStatus(session);
        case kOnlineErrorStack: return readDeviceStack(session);
        case kOnlineRunFunction: return runFunction(session);
        case kOnlineReadMasks: readMasks(session); return 0;
        case kOnlineStartFunction: return startFunction(session);
        default: return 0;
    }
}

// The step that busOnlineStep runs; tests put another here to script the
// results.
BusOnlineStandIns g_busOnlineStandIns = {runBusOnlineStep};

uint16_t busOnlineStep(uint16_t step, BusSession& session) {
    plat::noteCall("busOnlineStep " + std::to_string(step));
    return g_busOnlineStandIns.busOnlineStep(step, session);
}

void computeDeviceMasks(BusDeviceMasks& masks) {
    plat::noteCall("computeDeviceMasks");
    uint8_t* b = masks.bytes;
    uint8_t any = 0;
    int missing = 0;
    for (int k = 0; k < BusDeviceMasks::kBitmapBytes; ++k) {
        const uint8_t configured = b[BusDeviceMasks::kConfigured + k];
        const auto unexpected = static_cast<uint8_t>((b[BusDeviceMasks::kBitmap101 + k] | b[BusDeviceMasks::kBitmap102 + k]) &
                                                     ~configured);
        const auto absent = static_cast<uint8_t>(configured & ~b[BusDeviceMasks::kBitmap103 + k]);
        b[BusDeviceMasks::kUnexpected + k] = unexpected;
        b[BusDeviceMasks::kMissing + k] = absent;
        any |= unexpected;
        for (uint8_t v = absent; v != 0; v &= static_cast<uint8_t>(v - 1)) ++missing;
    }
    b[BusDeviceMasks::kAnyUnexpected] = any;
    b[BusDeviceMasks::kMissingCount] = static_cast<uint8_t>(missing);
}
