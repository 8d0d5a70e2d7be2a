// The request primitive of every online function: one request with the
// handling of a busy controller, the message of a failed exchange and the
// evaluation of the reply code.
#include "online/messages.h"
#include "online/online.h"
#include "platform/system.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

uint8_t g_shortReply[kShortReplyBytes] = {};

namespace {

// The wait between two polls of a job the controller is working on.
constexpr uint32_t kBusyPollMs = 200;

// Request codes that change the controller's blocks: a standard controller
// that is busy cannot take them.
bool changesBlocks(uint16_t code) { return code == 10 || code == 12 || code == 13 || code == 14; }

// Reply codes that count as accepted without a message.
bool acceptedQuietly(uint8_t code) {
    return code == 0x8A || (code >= 0x8E && code <= 0x92) || code == 0x95 || code == 0x97 ||
           code == 0x98 || (code >= 0xA0 && code <= 0xA4) || (code >= 0xAA && code <= 0xAD) ||
           code == 0xB5 || (code >= 0xB7 && code <= 0xB9) || code == 0xC0 ||
           (code >= 0xC4 && code <= 0xC8) || code == 0xCB || code == 0xD0 || code == 0xD1 ||
           (code >= 0xE2 && code <= 0xEE);
}

// Byte i of the received reply data, 0 beyond what was received.
uint8_t replyByte(const RequestRecord& record, int i) {
    if (record.replyBuffer == nullptr || i >= record.replyLength) return 0;
    return record.replyBuffer[i];
}

uint8_t sendByte(const RequestRecord& record, int i) {
    if (record.sendData == nullptr || i >= record.sendLength) return 0;
    return record.sendData[i];
}

// The message of an error reply (0xCC) by its class and detail; 0 when the
// table has none, and then the kind of the fallback 743.
uint16_t errorReplyMessage(uint8_t errorClass, uint16_t detail, uint16_t& fallbackKind) {
    fallbackKind = kMsgLine;
    switch (errorClass) {
    case 1:
        if (detail == 1) return msg::kError1Detail1;
        if (detail == 2) return msg::kError1Detail2;
        return 0;
    case 4:
        if (detail == 1) return msg::kError1Detail1;
        if (detail == 2) return msg::kError4Detail2;
        if (detail == 3) return msg::kError4Detail3;
        return 0;
    case 5:
        return 0;
    case 10:
        if (detail >= 1 && detail <= 7) return static_cast<uint16_t>(msg::kBlockRefused1 + detail - 1);
        if (detail >= 0x80 && detail <= 0x84)
            return static_cast<uint16_t>(msg::kBlockRefused80 + detail - 0x80);
        if (detail >= 0x90 && detail <= 0x92)
            return static_cast<uint16_t>(msg::kBlockRefused90 + detail - 0x90);
        return 0;
    case 28:
        if (detail >= 1 && detail <= 5) return static_cast<uint16_t>(msg::kError28Detail1 + detail - 1);
        if (detail == 20) return msg::kError28Detail20;
        if (detail == 21) return msg::kError28Detail21;
        return 0;
    case 87:
        return detail == 1 ? msg::kError87Detail1 : 0;
    case 99:
    case 100:
        fallbackKind = kMsgWaitKey;
        if (detail == 0) return msg::kBusError0;
        if (detail == 1) return msg::kReplyD2;
        return 0;
    default:
        fallbackKind = kMsgWaitKey;
        if (errorClass >= 101 && errorClass <= 107) {
            if (detail == 0) return msg::kReplyD2;
            if (detail == 1) return msg::kReplyD3;
        }
        return 0;
    }
}

// Sends a request of the busy handling with no data into the buffer.
uint16_t sendWithoutData(RequestContext& context, uint8_t code, uint8_t* buffer, int16_t capacity) {
    RequestRecord& record = *context.request;
    record.requestCode = code;
    record.sendLength = 0;
    record.replyBuffer = buffer;
    record.replyLength = capacity;
    return exchangeTelegrams(context);
}

}  // namespace

ReplyEvaluation evaluateReplyCode(const RequestContext& context) {
    ReplyEvaluation result;
    const RequestRecord& record = *context.request;
    const uint8_t code = static_cast<uint8_t>(record.replyCode & 0xFF);
    auto set = [&](uint16_t accepted, uint16_t message, uint16_t kind) {
        result.accepted = accepted;
        result.message = message;
        result.kind = kind;
    };
    if (acceptedQuietly(code)) {
        set(1, 0, kMsgLine);
        return result;
    }
    switch (code) {
    case 0x81: set(1, msg::kReply81, kMsgStandingPrompt); break;
    case 0x82: set(0, msg::kReply82, kMsgStandingPrompt); break;
    case 0x83: set(1, msg::kReply83, kMsgStandingPrompt); break;
    case 0x8B: {
        set(0, msg::kBlockNotInController, kMsgLine);
        const uint16_t identity = static_cast<uint16_t>(sendByte(record, 0) << 8 | sendByte(record, 1));
        formatBlockName(identity, result.argument);
        break;
    }
    case 0x8C: set(0, msg::kReply8C, kMsgStandingPrompt); break;
    case 0x8D: set(0, msg::kReply8D, kMsgStandingPrompt); break;
    case 0x96: set(0, msg::kReply96, kMsgStandingPrompt); break;
    case 0xC1: set(0, msg::kReplyC1, kMsgLine); break;
    case 0xC3: set(0, msg::kConnectionRefused, kMsgLine); break;
    case 0xC9: set(0, msg::kReplyUnknownRequest, kMsgLine); break;
    case kReplyBusy: {
        const bool standard = g_programKind == 3;
        set(1, standard && changesBlocks(context.savedCode) ? msg::kBusyNoBlockChanges : msg::kControllerBusy,
            kMsgLine);
        break;
    }
    case kReplyError: {
        const uint8_t errorClass = replyByte(record, 0);
        const uint16_t detail = static_cast<uint16_t>(replyByte(record, 1) | replyByte(record, 2) << 8);
        uint16_t fallbackKind = kMsgLine;
        const uint16_t message = errorReplyMessage(errorClass, detail, fallbackKind);
        result.removeTemporaryPrompt = true;
        if (message != 0) {
            set(0, message, kMsgLine);
        } else {
            set(0, msg::kControllerError, fallbackKind);
            formatRadixPadded(static_cast<int16_t>(detail), 16, result.argument, 4);
        }
        break;
    }
    case 0xCD: set(0, msg::kReplyCD, kMsgStandingPrompt); break;
    case 0xCE: set(0, msg::kReplyCE, kMsgStandingPrompt); break;
    case 0xCF: set(0, msg::kReplyCF, kMsgStandingPrompt); break;
    case 0xD2: set(0, msg::kReplyD2, kMsgLine); break;
    case 0xD3: set(0, msg::kReplyD3, kMsgLine); break;
    default: set(0, 0, kMsgLine); break;
    }
    return result;
}

uint16_t reportReplyCode(RequestContext& context) {
    const ReplyEvaluation evaluation = evaluateReplyCode(context);
    if (evaluation.removeTemporaryPrompt) closeTemporaryPrompt();
    if (evaluation.message != 0)
        showMessage(evaluation.kind, evaluation.message,
                    evaluation.argument[0] ? evaluation.argument : nullptr);
    return evaluation.accepted;
}

uint16_t commErrorMessage(uint16_t result) {
    if (result == 0) return 0;
    switch (result & 0x0F) {
    case 1: return msg::kCommError1;
    case 2: return msg::kCommError2;
    case 3: return msg::kCommError3;
    case 4: return msg::kLineNotFree;
    case 5: return msg::kConnectionGivenUp;
    case 7: return msg::kTransmissionAborted;
    case 9: return msg::kConnectionRefused;
    // A read time-out after the limits, a bad reply length, a reply longer
    // than the buffer and every other failure: the request failed, and the
    // user is told so.
    default: return msg::kNoValidReply;
    }
}

void reportCommError(uint16_t result) {
    if (const uint16_t message = commErrorMessage(result)) showMessage(kMsgLine, message);
}

uint16_t onlineRequest(uint16_t codeWord, int16_t sendLength, int16_t replyCapacity,
                       const void* sendData, void* replyBuffer, RequestContext& context) {
    if (context.request == nullptr) {
        showMessage(kMsgLine, msg::kInternalError, "request: onlineRequest");
        return kRequestFailed;
    }
    context.codeWord = codeWord;
    RequestRecord& record = *context.request;
    record.requestCode = codeWord & 0xFF;
    record.sendLength = sendLength;
    if (sendData != nullptr) record.sendData = static_cast<const uint8_t*>(sendData);
    record.replyLength = replyCapacity;
    if (replyBuffer != nullptr) record.replyBuffer = static_cast<uint8_t*>(replyBuffer);
    return runRequest(context);
}

uint16_t runRequest(RequestContext& context) {
    if (context.request == nullptr || context.request->connection == nullptr) {
        showMessage(kMsgLine, msg::kInternalError, "request: runRequest");
        return kRequestFailed;
    }
    RequestRecord& record = *context.request;
    ConnectionRecord& connection = *record.connection;
    const uint16_t options = context.codeWord;
    // A Ctrl+C of the user in interactive mode refuses the next request,
    // also when it came before this request began, and is used up by it.
    if (connection.flagsB & kConnInteractive) applyBreakToConnection(connection);
    if (connection.flagsB & kConnAbortNext) {
        connection.flagsB &= static_cast<uint8_t>(~kConnAbortNext);
        return kRequestAborted;
    }

    // The exchange replaces the capacity by the length received; the busy
    // poll needs the caller's capacity again.
    const uint16_t code = record.requestCode;
    const int16_t sendLength = record.sendLength;
    uint8_t* const callerBuffer = record.replyBuffer;
    const int16_t callerCapacity = record.replyLength;

    connection.flagsA |= kConnRequest;
    uint16_t exchange = exchangeTelegrams(context);
    uint16_t status = exchange ? kRequestFailed : kRequestDone;

    bool stopConfirmed = false;
    if (exchange == 0 && (record.replyCode & 0xFF) == kReplyBusy) {
        // The controller works on a job: confirm it with an end-job request,
        // which answers 0xC2 while the job is pending, then poll it until
        // the job's own reply comes.
        context.savedCode = code & 0xFF;
        exchange = sendWithoutData(context, kRequestEndJob, g_shortReply, kShortReplyBytes);
        if (exchange != 0 || (record.replyCode & 0xFF) != kReplyJobPending) {
            record.requestCode = code;
            record.sendLength = sendLength;
            record.replyBuffer = callerBuffer;
            record.replyCode = kReplyBusy;
            reportReplyCode(context);
            context.savedCode = 0xFFFF;
            connection.flagsA &= static_cast<uint8_t>(~kConnRequest);
            // The request was not carried out: as an evaluation, rejected.
            return (options & kOptionEvaluation) ? 0 : kRequestStayedBusy;
        }
        uint16_t pass = 0;
        while ((record.replyCode & 0xFF) == kReplyJobPending && !stopConfirmed && status == kRequestDone) {
            ++pass;
            if (pass & 1) showWaitProgress(0);
            if (pollKey() == kKeyEsc &&
                showMessage(kMsgQuestionYes, msg::kStopRunningOperation) == kAnswerYes)
                stopConfirmed = true;
            plat::system().sleepMs(kBusyPollMs);
            exchange = stopConfirmed
                           ? sendWithoutData(context, kRequestEndJob, g_shortReply, kShortReplyBytes)
                           : sendWithoutData(context, kRequestBusyPoll, callerBuffer, callerCapacity);
            if (exchange != 0) status = kRequestFailedWhileBusy;
        }
        // The record describes the caller's request again; the reply is the
        // job's.
        record.requestCode = code;
        record.sendLength = sendLength;
        if (stopConfirmed) record.replyBuffer = callerBuffer;
    }
    connection.flagsA &= static_cast<uint8_t>(~kConnRequest);

    const bool failed = status != kRequestDone;
    if (stopConfirmed) {
        status = exchange = kRequestAborted;
        reportCommError(kRequestAborted);
    } else {
        if (!(options & kOptionRawResult) && failed) reportCommError(exchange);
        // Without a reply there is no reply code to evaluate: the record
        // still holds the one of an earlier request.
        if (!(options & kOptionNoEvaluation) && !failed && !reportReplyCode(context))
            status = kRequestRejected;
    }
    if (options & kOptionEvaluation) return (failed || stopConfirmed) ? 0 : reportReplyCode(context);
    return (options & kOptionRawResult) ? exchange : status;
}
