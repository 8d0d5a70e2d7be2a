// The controller's state and its control: the two-line state display at the
// top of the screen, refreshed from a background state request while a key
// is awaited; start and stop of the controller; its operating state, its
// options against the project's controller parameters, its identification,
// its status information, and the bus device bitmaps for the bus
// configurator.
//
// The state reply (request 83) as the state line reads it, at most 179
// bytes:
//
//   byte          content
//   2             state: bits 1-2 the fail-safe processor (0 STOP, 2 RUN,
//                 4 ERROR), bit 7 the standard processor (1 RUN), bit 6
//                 the standard program's control (1 ON)
//   5             n, the number of 6-byte entries at bytes 6 .. 5 + 6n
//   6 + 6n        m, the number of 2-byte entries behind it
//   7 + 6n + 2m   fault word X, low byte first: the fault number in its low
//                 byte, 1 in its high byte for the fail-safe side
//   9 + 6n + 2m   fault word Y, low byte first, shown when X's fault number
//                 is 0
//
// The entries themselves are not read.  A value that does not lie wholly
// within the bytes received is not read either.
#include <algorithm>
#include <cstring>

#include "buscfg/buscfg.h"
#include "ctrlcfg/ctrlcfg.h"
#include "online/messages.h"
#include "online/online.h"
#include "platform/calltrace.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

constexpr uint16_t kFailSafe = 2;
constexpr uint16_t kStandard = 3;

// The state reply of the background request.
constexpr int16_t kStateReplyBytes = 179;
constexpr int kStateByte = 2;
constexpr int kEntryCountByte = 5;
constexpr int kEntryBytes = 6;
constexpr uint8_t kFailSafeStateBits = 0x06;
constexpr uint8_t kStandardRuns = 0x80;
constexpr uint8_t kStandardControlOn = 0x40;

// Where the values go on the state line.
constexpr int16_t kLostTextColumn = 10;
constexpr int16_t kFailSafeStateColumn = 44;
constexpr int16_t kFaultColumn = 52;
constexpr int16_t kStandardKindColumn = 60;
constexpr int16_t kStandardStateColumn = 64;
constexpr int16_t kControlColumn = 28;

// Replies of the control requests.
constexpr int16_t kStartReplyBytes = 10;
constexpr int16_t kStopReplyBytes = 1026;
constexpr int16_t kOperatingStateBytes = 32;
constexpr int16_t kStatusInfoBytes = 1026;
constexpr int16_t kIdentificationReplyBytes = 32;

// Requests.
constexpr uint16_t kStartStandard = 1;
constexpr uint16_t kStopStandard = 2;
constexpr uint16_t kStartFailSafe = 4;
constexpr uint16_t kStopFailSafe = 5;
constexpr uint16_t kStatusInfo = 53;
constexpr uint16_t kOptions = 92;
constexpr uint16_t kIdentification = 109;
constexpr uint16_t kBusStatus = 108;
constexpr uint16_t kAllBitmaps = 110;

// The fail-safe states that start and stop expect.
constexpr uint16_t kStateStop = 0;
constexpr uint16_t kStateRun = 2;

// The start-up password dialog's mode for the online start.
constexpr uint16_t kPasswordForStart = 5;
// Entries of the error stack left out after a refused start or stop.
constexpr uint16_t kWithheldEntries = 8;

// The state line's texts of each program kind.
constexpr TextTableEntry kFailSafeTable[] = {
    {textTablePosition(0, 0), "ON-LINE"},       {textTablePosition(20, 0), "  ZLK  "},
    {textTablePosition(40, 0), "CPU display:"}, {textTablePosition(20, 1), "VG-FS"},
    {textTablePosition(40, 1), "FS"},           {textTablePosition(60, 1), "ST"},
    {kTextTableEnd, nullptr},
};
constexpr TextTableEntry kStandardTable[] = {
    {textTablePosition(0, 0), "ON-LINE"},
    {textTablePosition(40, 0), "CPU display: "},
    {textTablePosition(0, 1), "ZLK, VG-ST"},
    {textTablePosition(20, 1), "Control"},
    {kTextTableEnd, nullptr},
};
constexpr TextTableEntry kNoKindTable[] = {
    {textTablePosition(0, 0), "ON-LINE"},       {textTablePosition(20, 0), "xxxxxxxx"},
    {textTablePosition(40, 0), "CPU display:"}, {textTablePosition(20, 1), "xxxxx"},
    {textTablePosition(40, 1), "xx"},           {kTextTableEnd, nullptr},
};

// The text built into the program for a connection that is lost, when the
// message file has none.
constexpr const char* kBuiltInLostText = "NO CONTROLLER CONNECTED ANYMORE";

// The 16-bit word at the offset, low byte first, when both its bytes lie
// within the received length.
bool receivedWord(const uint8_t* reply, int received, int offset, uint16_t& word) {
    if (offset < 0 || offset + 1 >= received) return false;
    word = static_cast<uint16_t>(reply[offset] | reply[offset + 1] << 8);
    return true;
}

// The fault text of a state reply into text (5 bytes): "F-05" for a
// fail-safe fault, "S-05" for another, or the second fault word as four
// hexadecimal digits when the first names none.  False when the words do
// not lie within the bytes received.
bool faultText(const uint8_t* reply, int received, char* text) {
    if (kEntryCountByte >= received) return false;
    const int entries = reply[kEntryCountByte];
    const int secondCountAt = 6 + kEntryBytes * entries;
    if (secondCountAt >= received) return false;
    const int words = reply[secondCountAt];
    const int faultAt = 7 + kEntryBytes * entries + 2 * words;
    uint16_t x = 0;
    if (!receivedWord(reply, received, faultAt, x)) return false;
    if ((x & 0xFF) != 0) {
        char digits[3];
        formatRadixPadded(static_cast<int16_t>(x & 0xFF), 16, digits, 2);
        text[0] = (x >> 8) == 1 ? 'F' : 'S';
        text[1] = '-';
        text[2] = digits[0];
        text[3] = digits[1];
        text[4] = '\0';
        return true;
    }
    uint16_t y = 0;
    if (!receivedWord(reply, received, faultAt + 2, y)) return false;
    formatRadixPadded(static_cast<int16_t>(y), 16, text, 4);
    return true;
}

void writeValue(int16_t window, int16_t column, int16_t row, const char* text) {
    win_writeText(window, column, row, g_colorStatusLineActive, text);
}

// Draws the state line from a reply of `received` bytes.
void drawStateLine(const ConnectionRecord& connection, int received) {
    const int16_t window = connection.connectionWindow;
    const uint8_t* reply = connection.stateBuffer;
    drawTextTable(window, stateLineTable(g_programKind));
    if (g_programKind != kFailSafe && g_programKind != kStandard) return;
    // A reply too short for the state byte shows the mask alone.
    if (kStateByte >= received) return;
    const uint8_t state = reply[kStateByte];

    char fault[5];
    // A fault that cannot be read from the reply shows as blank, not as the
    // one read before.
    if (!faultText(reply, received, fault)) std::strcpy(fault, "    ");

    if (g_programKind == kFailSafe) {
        switch (state & kFailSafeStateBits) {
            case 2: writeValue(window, kFailSafeStateColumn, 1, " RUN  "); break;
            case 0: writeValue(window, kFailSafeStateColumn, 1, " STOP "); break;
            case 4: writeValue(window, kFailSafeStateColumn, 1, "ERROR "); break;
            // No state of the three: blank, so that no older one stays.
            default: writeValue(window, kFailSafeStateColumn, 1, "      "); break;
        }
        writeValue(window, kFaultColumn, 0, fault);
        writeValue(window, kStandardStateColumn, 1, (state & kStandardRuns) ? " RUN  " : " STOP ");
    } else {
        writeValue(window, kStandardKindColumn, 1, "ST ");
        writeValue(window, kStandardStateColumn, 1, (state & kStandardRuns) ? "RUN " : "STOP");
        writeValue(window, kControlColumn, 1, (state & kStandardControlOn) ? "ON " : "OFF");
        writeValue(window, kFaultColumn, 0, fault);
    }
}

// Overwrites the bytes so that the compiler cannot leave the store out.
void wipe(void* data, size_t size) {
    volatile uint8_t* bytes = static_cast<volatile uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) bytes[i] = 0;
}

// A fail-safe start or stop that the controller refused: its error stack
// tells why.  A busy controller or a lost reply leaves nothing to show.
void showRefusal(uint16_t result, uint8_t* replyBuffer, RequestContext& context) {
    if (result == kRequestRejected) oFehlerStack(kWithheldEntries, replyBuffer, context);
}

// Sends a bitmap request into its place in the masks; false unless it
// succeeds with the reply code that carries the bitmap.
bool readBitmap(uint16_t request, uint8_t replyCode, uint8_t* into, int16_t capacity,
                RequestContext& context, uint16_t& result) {
    result = onlineRequest(request, 0, capacity, nullptr, into, context);
    return result == kRequestDone && (context.request->replyCode & 0xFF) == replyCode;
}

void invert(uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(~bytes[i]);
}

}  // namespace

const TextTableEntry* stateLineTable(uint16_t programKind) {
    if (programKind == kFailSafe) return kFailSafeTable;
    if (programKind == kStandard) return kStandardTable;
    return kNoKindTable;
}

void showControllerState(ConnectionRecord& connection) {
    plat::noteCall("showControllerState");
    // Only a connection that was opened has a controller to ask and a state
    // line to draw.
    if (connection.session == nullptr || (connection.flagsB & kConnNotConnected)) return;
    // A request of its own straight through the exchange: no busy handling
    // and no message, since nobody asked for it.
    RequestRecord record;
    record.station = connection.station;
    record.requestCode = kRequestState;
    record.replyLength = kStateReplyBytes;
    record.replyBuffer = connection.stateBuffer;
    record.connection = &connection;
    RequestContext context;
    context.codeWord = kRequestState | kOptionFirstFragment;
    context.sequenceCounter = connection.sequenceCounter;
    context.request = &record;
    context.session = connection.session;

    const int16_t window = connection.connectionWindow;
    // The exchange runs as the background state request, which a Ctrl+C
    // does not abort.
    const uint8_t polling = connection.flagsA & kConnStatePoll;
    connection.flagsA |= kConnStatePoll;
    const uint16_t result = exchangeTelegrams(context);
    connection.flagsA = static_cast<uint8_t>((connection.flagsA & ~kConnStatePoll) | polling);
    // Repainting the window clears it: a lost connection shows its text
    // alone, and the next state drawn has the window to itself again.
    if (result != kExchangeDone) {
        win_refresh(window);
        const char* lost =
            connection.connectionLostText[0] != '\0' ? connection.connectionLostText : kBuiltInLostText;
        char text[sizeof connection.connectionLostText];
        std::strncpy(text, lost, sizeof text - 1);
        text[sizeof text - 1] = '\0';
        win_writeText(window, kLostTextColumn, 0, g_colorErrorMessage, text);
        connection.flagsB |= kConnLostTextShown;
        return;
    }
    if (connection.flagsB & kConnLostTextShown) {
        win_refresh(window);
        connection.flagsB &= static_cast<uint8_t>(~kConnLostTextShown);
    }
    drawStateLine(connection, std::clamp<int>(record.replyLength, 0, kStateReplyBytes));
}

int16_t checkOperatingState(uint8_t* replyBuffer, RequestContext& context, uint16_t expected) {
    if (onlineRequest(kRequestState, 0, kOperatingStateBytes, nullptr, replyBuffer, context) !=
        kRequestDone)
        return -1;
    // A reply without the state byte tells nothing.
    if (context.request->replyLength <= kStateByte) return -1;
    return (replyBuffer[kStateByte] & kFailSafeStateBits) == expected ? 1 : 0;
}

uint16_t startController(uint8_t* replyBuffer, RequestContext& context) {
    if (g_programKind != kFailSafe) {
        onlineRequest(kStartStandard, 0, kStartReplyBytes, nullptr, replyBuffer, context);
        return 0;
    }
    if (checkOperatingState(replyBuffer, context, kStateRun) != 0) {
        showMessage(kMsgLine, msg::kAlreadyRunning);
        return 0;
    }
    uint16_t entered = 0;
    uint16_t value = 0;
    if (startupPasswordDialog(entered, value, kPasswordForStart) == 0 && entered != 0) {
        // The controller takes the value high byte first.
        uint8_t data[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
        const uint16_t result = onlineRequest(kStartFailSafe, 2, kStartReplyBytes, data, replyBuffer, context);
        // The password is kept no longer than the request needs it.
        wipe(data, sizeof data);
        wipe(&value, sizeof value);
        context.request->sendData = nullptr;
        showRefusal(result, replyBuffer, context);
    }
    return 0;
}

uint16_t stopController(uint8_t* replyBuffer, RequestContext& context) {
    if (g_programKind != kFailSafe) {
        onlineRequest(kStopStandard, 0, kStopReplyBytes, nullptr, replyBuffer, context);
        return 0;
    }
    if (checkOperatingState(replyBuffer, context, kStateStop) != 0) {
        showMessage(kMsgLine, msg::kAlreadyStopped);
        return 0;
    }
    const uint16_t result = onlineRequest(kStopFailSafe, 0, kStopReplyBytes, nullptr, replyBuffer, context);
    showRefusal(result, replyBuffer, context);
    return 0;
}

uint16_t checkControllerState(uint16_t mode, uint8_t* buffer, RequestContext& context) {
    constexpr int kPresetBytes = 16;
    std::memset(buffer, 0xFF, kPresetBytes);
    if (onlineRequest(kOptions, 0, kOptionsReplyBytes, nullptr, buffer, context) != kRequestDone)
        return kOptionsNotRead;
    // Each byte taken with its sign, as the controller's option word has
    // always been read.
    const auto high = static_cast<int16_t>(static_cast<int8_t>(buffer[10]));
    const auto low = static_cast<int16_t>(static_cast<int8_t>(buffer[11]));
    const auto state = static_cast<uint16_t>(high << 8 | low);
    const uint16_t flags = g_controllerParams.optionBits;
    if ((mode & 1) && !(flags & 1) && (state & 1)) {
        showMessage(kMsgLine, msg::kNoSelectiveShutdown);
        return 1;
    }
    if ((mode & 2) && !(flags & 2) && (state & 2)) {
        showMessage(kMsgLine, msg::kNoFieldbus);
        return 2;
    }
    return 0;
}

uint16_t readControllerId(BusDeviceMasks& masks, RequestContext& context) {
    uint8_t* id = masks.bytes + BusDeviceMasks::kIdentification;
    std::memset(id, 0, BusDeviceMasks::kIdentificationBytes);
    const uint16_t result =
        onlineRequest(kIdentification, 0, kIdentificationReplyBytes, nullptr, id, context);
    if (result != kRequestDone) return result;
    if (id[0] != 1) {
        showMessage(kMsgLine, msg::kUnexpectedDevice);
        return 0x101;
    }
    if (id[2] != 2) {
        showMessage(kMsgLine, msg::kUnexpectedInterface);
        return 0x102;
    }
    return 0;
}

uint16_t readStatusInfo(uint8_t* replyBuffer, RequestContext& context) {
    return onlineRequest(kStatusInfo, 0, kStatusInfoBytes, nullptr, replyBuffer, context);
}

void readBusDeviceMasks(BusDeviceMasks& masks, RequestContext& context) {
    using M = BusDeviceMasks;
    uint8_t* bytes = masks.bytes;
    std::memset(bytes, 0, 4);
    std::memset(bytes + M::kBitmap104, 0, M::kConfigured - M::kBitmap104);
    restartWaitProgress();

    // The bitmaps one by one (interface generation 1), or all at once.
    struct Single {
        uint16_t request;
        uint8_t replyCode;
        int offset;
        uint8_t errorBit;
    };
    constexpr Single kSingles[] = {
        {101, 0xE5, M::kBitmap101, M::kRead101Failed},
        {102, 0xE6, M::kBitmap102, M::kRead102Failed},
        {103, 0xE7, M::kBitmap103, M::kRead103Failed},
        {104, 0xE8, M::kBitmap104, M::kRead104Failed},
    };
    constexpr uint8_t kStatusError = M::kRead108Failed;
    constexpr uint8_t kAllErrors = M::kRead101Failed | M::kRead102Failed | M::kRead103Failed |
                                   M::kRead104Failed | M::kRead108Failed;
    constexpr int kTries = 2;

    int tries = 0;
    uint16_t last = kRequestDone;
    uint8_t errors = 0;
    do {
        errors = 0;
        if (bytes[M::kIdentification + 4] < 2) {
            if (!readBitmap(kBusStatus, 0xEC, bytes + M::kStatus108, 4, context, last))
                errors |= kStatusError;
            for (const Single& single : kSingles) {
                showWaitProgress(0);
                // After an abort the rest is not asked for, and counts as
                // failed.
                if (last == kRequestAborted ||
                    !readBitmap(single.request, single.replyCode, bytes + single.offset,
                                M::kBitmapBytes, context, last))
                    errors |= single.errorBit;
            }
        } else if (!readBitmap(kAllBitmaps, 0xEE, bytes + M::kBitmap104,
                               M::kConfigured - M::kBitmap104, context, last)) {
            errors = kAllErrors;
        }
        bytes[M::kErrorBits] = errors;
        if (last == kRequestAborted) break;

        invert(bytes + M::kBitmap101, M::kBitmapBytes);
        invert(bytes + M::kBitmap102, M::kBitmapBytes);
        invert(bytes + M::kBitmap104, M::kBitmapBytes);
        computeDeviceMasks(masks);
        ++tries;
        if (errors != 0) {
            showWaitProgress(0);
            last = readControllerId(masks, context);
        }
    } while (errors != 0 && tries < kTries && last == kRequestDone);
}
