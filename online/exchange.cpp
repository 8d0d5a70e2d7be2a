// The telegram exchange: one request cut into numbered telegrams, each sent
// through VGCOMM, every reply header checked, long replies fetched, errors
// repeated, resynchronised with an end telegram or a new connect telegram,
// given up at fixed limits, and Ctrl+C turned into an abort.
//
// Sequence numbers: the connect telegram carries 0, every new telegram the
// next of 1, 2, 1, 2 ...; only a telegram sent again keeps its number.  A
// controller may know a repeat by its number alone, so after an exchange
// that failed (the controller may have read a telegram whole that the
// workstation counts as lost, or the other way round) the next exchange
// puts both ends at 0 again with a connect telegram before its own.
#include <algorithm>
#include <cstring>

#include "comm/vgcomm.h"
#include "online/messages.h"
#include "online/online.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// Error counters: past these the exchange resynchronises (interactive) or
// gives up with 0x55; past the upper ones it gives up with 5.  The
// consecutive count grows with every failed telegram, a failed send or a
// reply that fails its checks, and goes into the total when a reply is
// good.
constexpr int16_t kResyncConsecutive = 4;
constexpr int16_t kResyncTotal = 14;
constexpr int16_t kLimitConsecutive = 19;
constexpr int16_t kLimitTotal = 50;
// Left in the consecutive count when a long exchange is ended with an end
// telegram, so that the end telegram itself may be repeated.
constexpr int16_t kConsecutiveKeptForEnd = 3;
constexpr int16_t kConsecutiveCutForEnd = 8;

// The connect telegram's reply goes into a buffer of this size.
constexpr int kConnectReplyBytes = 520;

// Step result of a reply that failed its checks.
constexpr uint16_t kStepBadReply = 6;

// Error bits of a reply check.
constexpr unsigned kBadStation = 0x10;
constexpr unsigned kBadSequence = 0x04;
constexpr unsigned kAskedRepeat = 0x01;
constexpr unsigned kBadFragment = 0x08;
constexpr unsigned kBadFetched = 0x02;
constexpr unsigned kBadEndSequence = 0x08;
constexpr unsigned kNotAcknowledged = 0x04;

// The states of the exchange.
enum class State {
    Start,
    SendFragment,
    Done,
    CheckReply,
    Next,
    Fetch,
    NextFetch,
    EndTelegram,
    Reconnect,
    CheckFetched,
    CheckEnd,
    ErrorExit,
};

uint16_t& sequenceOf(RequestContext& context) {
    return context.sequenceCounter ? *context.sequenceCounter : g_telegramSequence;
}

// Telegrams carry 1, 2, 1, 2 ...; the connect telegram's 0 is followed by 1.
void advanceSequence(uint16_t& sequence) {
    sequence = static_cast<uint16_t>(sequence + 1);
    if (sequence >= 3) sequence = 1;
}

void internalError(const char* place) { showMessage(kMsgLine, msg::kInternalError, place); }

// Takes a pending Ctrl+C (1); the value -1 (no handler) is left alone.
void takeBreak() {
    int32_t pending = 1;
    g_breakFlag.compare_exchange_strong(pending, 0);
}

}  // namespace

void encodeTelegramHeader(const TelegramHeader& header, uint8_t bytes[kTelegramHeaderBytes]) {
    bytes[0] = static_cast<uint8_t>((header.station << 3) | (header.sequence & 3));
    bytes[1] = static_cast<uint8_t>(header.length & 0xFF);
    bytes[2] = static_cast<uint8_t>(header.length >> 8);
    bytes[3] = header.code;
    bytes[4] = header.kind;
    bytes[5] = header.number;
}

TelegramHeader decodeTelegramHeader(const uint8_t bytes[kTelegramHeaderBytes]) {
    TelegramHeader header;
    header.station = static_cast<uint8_t>(bytes[0] >> 3);
    header.sequence = static_cast<uint8_t>(bytes[0] & 3);
    header.length = static_cast<uint16_t>(bytes[1] | bytes[2] << 8);
    header.code = bytes[3];
    header.kind = bytes[4];
    header.number = bytes[5];
    return header;
}

int16_t isBreakRequested() { return static_cast<int16_t>(g_breakFlag.load()); }

void applyBreakToConnection(ConnectionRecord& connection) {
    if (isBreakRequested() != 1) return;
    if (connection.flagsB & kConnInteractive) {
        // The running function finishes its exchange; the next request is
        // refused.  The Ctrl+C is taken here, so that it aborts only once.
        connection.flagsB |= kConnAbortNext;
        takeBreak();
    } else {
        connection.flagsB |= kConnAbortRunning;
    }
}

uint16_t connectController(ConnectionRecord& connection, uint16_t station, RequestContext& context) {
    SessionRecord* session = context.session ? context.session : connection.session;
    if (station > kMaxStation || session == nullptr) {
        internalError("exchange: connectController");
        return kInvalidCall;
    }
    connection.flagsB |= kConnConnecting;
    if (connection.flagsB & kConnShowConnectNotice) showMessage(kMsgStandingPrompt, msg::kConnecting);

    uint16_t& sequence = sequenceOf(context);
    sequence = 0;
    TelegramHeader header;
    header.station = static_cast<uint8_t>(station);
    header.code = kRequestState;
    header.kind = kFragmentSingle;
    uint8_t headerBytes[kTelegramHeaderBytes];
    encodeTelegramHeader(header, headerBytes);

    if (ifuInitCommDevice(session->onlineTimeout) != 0) {
        connection.flagsB &= static_cast<uint8_t>(~kConnConnecting);
        connection.flagsB |= kConnOutOfStep;
        return kConnectPortSetUp;
    }
    uint8_t reply[kConnectReplyBytes];
    const int sent = ifuTelegSendEmpf(headerBytes, nullptr, headerBytes, reply);
    connection.flagsB &= static_cast<uint8_t>(~kConnConnecting);

    uint16_t result = kConnectDone;
    if (sent != 0) {
        result = static_cast<uint16_t>(sent);
    } else {
        const TelegramHeader answer = decodeTelegramHeader(headerBytes);
        if (answer.code == kReplyConnectRefused) result = kConnectRefused;
        else if (answer.code != kReplyConnectAccepted) result = kConnectOtherReply;
        else if (answer.station != station || answer.sequence != 0) result = kConnectWrongAnswer;
    }
    // Only an accepted connect telegram puts both ends at number 0.
    if (result == kConnectDone) connection.flagsB &= static_cast<uint8_t>(~kConnOutOfStep);
    else connection.flagsB |= kConnOutOfStep;
    return result;
}

namespace {

// The telegram state machine for the request of the record.
uint16_t runExchange(RequestContext& context, RequestRecord* record) {
    ConnectionRecord& connection = *record->connection;
    uint16_t& sequence = sequenceOf(context);
    const uint8_t station = static_cast<uint8_t>(record->station);
    const uint8_t requestCode = static_cast<uint8_t>(record->requestCode & 0xFF);
    const int32_t sendLength = std::max<int32_t>(record->sendLength, 0);
    const int32_t capacity = std::max<int32_t>(record->replyLength, 0);
    const bool interactive = (connection.flagsB & kConnInteractive) != 0;
    // The background state request is nobody's to abort: a Ctrl+C that
    // comes meanwhile stays for the request the user makes next.
    const bool background = (connection.flagsA & kConnStatePoll) != 0;
    record->replyLength = 0;

    // Out of step after an earlier exchange: a connect telegram first, as
    // in a resynchronisation.
    State state = (connection.flagsB & kConnOutOfStep) ? State::Reconnect : State::Start;
    State afterEnd = State::Done;
    int32_t fragments = 1;  // request fragments, then reply fragments to fetch
    bool multi = false;
    int32_t index = 1;
    int32_t offset = 0;
    int32_t received = 0;
    int level = 0;  // resynchronisation: 0 none yet, 1 resynchronised, 2 ending
    // Whether a telegram of this request went out since the last connect
    // telegram: only then has the controller an exchange that an end
    // telegram could end.
    bool opened = false;
    // Set when the telegram last sent is to go again with its number (its
    // send failed, or its reply asked for it or failed its checks).  It
    // belongs to that telegram alone: moving on to another one (an end
    // telegram, the request from its start, a reconnect) clears it, so that
    // every new telegram carries a new number.
    bool repeat = false;
    uint16_t step = 0;
    uint16_t finalResult = 0;
    uint16_t lastLibrary = 0;
    int16_t consecutive = 0;
    int16_t total = 0;

    // The telegram last sent and the reply to it.
    TelegramHeader sent;
    uint8_t headerBytes[kTelegramHeaderBytes];
    TelegramHeader reply;
    uint8_t fragment[kFragmentBytes];

    // Sends one telegram; 0, or the library's result (also remembered).
    auto send = [&](uint8_t kind, uint8_t number, const uint8_t* data, uint16_t length) -> int {
        if (repeat) repeat = false;
        else advanceSequence(sequence);
        opened = true;
        sent.station = station;
        sent.sequence = static_cast<uint8_t>(sequence);
        sent.length = length;
        sent.code = requestCode;
        sent.kind = kind;
        sent.number = number;
        encodeTelegramHeader(sent, headerBytes);
        int result = ifuTelegSendEmpf(headerBytes, length ? data : nullptr, headerBytes, fragment);
        if (result == 0) {
            reply = decodeTelegramHeader(headerBytes);
            // The library keeps replies within 512 bytes; a longer length
            // would name data that was never stored.
            if (reply.length > kFragmentBytes) result = 24;
        }
        // The telegram is on its way: its errors are counted when its
        // reply is checked.
        if (result == 0) return 0;
        lastLibrary = static_cast<uint16_t>(result);
        repeat = true;
        ++consecutive;
        step = static_cast<uint16_t>(result);
        return result;
    };

    // Appends the reply fragment; false (step result 8) when it does not fit.
    auto append = [&]() {
        if (received + reply.length > capacity) {
            step = kExchangeReplyTooLong;
            return;
        }
        if (reply.length) std::memcpy(record->replyBuffer + received, fragment, reply.length);
        received += reply.length;
        record->replyLength = static_cast<int16_t>(received);
    };

    for (;;) {
        // --- before every step ---
        // A Ctrl+C aborts this one exchange and is used up by it: the
        // requests after it run again.
        if (!background) {
            applyBreakToConnection(connection);
            if (connection.flagsB & kConnAbortRunning) {
                step = kExchangeAborted;
                takeBreak();
                connection.flagsB &= static_cast<uint8_t>(~kConnAbortRunning);
            }
        }
        if (consecutive > kLimitConsecutive || total > kLimitTotal) step = kExchangeErrorLimit;
        if (step != 0) {
            const unsigned low = step & 0x0F;
            if (low == kExchangeErrorLimit || low == kExchangeAborted ||
                low == kExchangeReplyTooLong) {
                finalResult = step;
                // Before its first telegram the controller knows nothing of
                // the request: there is nothing to end.
                if (level == 2 || !opened || (!multi && capacity <= kFragmentBytes)) {
                    state = State::ErrorExit;
                } else {
                    if (consecutive > kConsecutiveCutForEnd) {
                        total = static_cast<int16_t>(total + consecutive - kConsecutiveKeptForEnd);
                        consecutive = kConsecutiveKeptForEnd;
                    }
                    level = 2;
                    afterEnd = State::ErrorExit;
                    state = State::EndTelegram;
                }
            }
            step = 0;
            // Too many errors before any resynchronisation.  An abort stays
            // an abort.
            if (level == 0 && finalResult != kExchangeAborted &&
                (consecutive > kResyncConsecutive || total > kResyncTotal)) {
                if (!interactive) {
                    finalResult = kExchangeResyncLimit;
                    state = State::ErrorExit;
                } else {
                    level = 1;
                    if (!(connection.flagsB & kConnConnecting)) {
                        if (!multi) {
                            state = State::Reconnect;
                        } else {
                            afterEnd = State::Reconnect;
                            state = State::EndTelegram;
                        }
                    }
                }
            }
        }

        switch (state) {
        case State::Start:
            repeat = false;
            fragments = std::max<int32_t>((sendLength + kFragmentBytes - 1) / kFragmentBytes, 1);
            multi = fragments > 1;
            index = 1;
            offset = 0;
            received = 0;
            record->replyLength = 0;
            state = State::SendFragment;
            break;

        case State::SendFragment: {
            const uint16_t length =
                static_cast<uint16_t>(std::min<int32_t>(sendLength - offset, kFragmentBytes));
            uint8_t kind = kFragmentSingle;
            uint8_t number = 0;
            if (multi && index == 1) {
                kind = kFragmentFirst;
                number = static_cast<uint8_t>(fragments - 1);
            } else if (multi && index == fragments) {
                kind = kFragmentLast;
            } else if (multi) {
                kind = kFragmentMiddle;
                number = static_cast<uint8_t>(index - 1);
                if (interactive) showWaitProgress(0);
            }
            const uint8_t* data = length ? record->sendData + offset : nullptr;
            if (send(kind, number, data, length) == 0) state = State::CheckReply;
            break;
        }

        case State::Done:
            return kExchangeDone;

        case State::CheckReply: {
            unsigned bits = 0;
            if (reply.station != station) bits |= kBadStation;
            if (reply.sequence != sent.sequence) bits |= kBadSequence;
            if (reply.code == kReplyRepeat) bits |= kAskedRepeat;
            if (multi) {
                const bool fits = index == fragments
                                      ? reply.kind == kFragmentSingle && reply.number == 0
                                      : reply.kind == sent.kind && reply.number == sent.number;
                if (!fits) bits |= kBadFragment;
            }
            if (bits == 0) {
                total = static_cast<int16_t>(total + consecutive);
                consecutive = 0;
                append();
                state = State::Next;
                break;
            }
            ++consecutive;
            step = kStepBadReply;
            if (bits == kAskedRepeat || !multi) {
                repeat = true;
                state = State::SendFragment;
            } else {
                afterEnd = State::Start;
                state = State::EndTelegram;
            }
            break;
        }

        case State::Next:
            if (index < fragments) {
                ++index;
                offset += kFragmentBytes;
                state = State::SendFragment;
                break;
            }
            // The reply code is the first reply fragment's: it is kept also
            // when only that fragment is taken.
            record->replyCode = reply.code;
            if (reply.kind == kFragmentFirst && reply.number > 0) {
                if (context.codeWord & kOptionFirstFragment) {
                    afterEnd = State::Done;
                    state = State::EndTelegram;
                } else {
                    fragments = reply.number;
                    multi = true;
                    total = static_cast<int16_t>(total + consecutive);
                    consecutive = 0;
                    index = 1;
                    state = State::Fetch;
                }
                break;
            }
            state = State::Done;
            break;

        case State::Fetch:
            if (interactive) showWaitProgress(0);
            if (send(kFragmentFetch, static_cast<uint8_t>(index), nullptr, 0) == 0)
                state = State::CheckFetched;
            break;

        case State::NextFetch:
            if (index >= fragments) {
                state = State::Done;
            } else {
                ++index;
                state = State::Fetch;
            }
            break;

        case State::EndTelegram:
            // Only an end telegram that goes again keeps its number.
            if (sent.kind != kFragmentEnd) repeat = false;
            if (send(kFragmentEnd, 0, nullptr, 0) == 0) state = State::CheckEnd;
            break;

        case State::Reconnect: {
            record->replyCode = 0;
            const uint16_t result = connectController(connection, record->station, context);
            repeat = false;
            opened = false;
            if (result != 0) return static_cast<uint16_t>(result << 8 | kExchangeReconnectFailed);
            state = State::Start;
            break;
        }

        case State::CheckFetched: {
            unsigned bits = 0;
            if (reply.station != station) bits |= kBadStation;
            if (reply.sequence != sent.sequence) bits |= kBadSequence;
            if (reply.code == kReplyRepeat) bits |= kAskedRepeat;
            const bool fits = index == fragments
                                  ? reply.kind == kFragmentLast && reply.number == 0
                                  : reply.kind == kFragmentMiddle && reply.number == index;
            if (!fits) bits |= kBadFetched;
            if (bits == 0) {
                total = static_cast<int16_t>(total + consecutive);
                consecutive = 0;
                append();
                state = State::NextFetch;
                break;
            }
            ++consecutive;
            step = kStepBadReply;
            if (bits == kAskedRepeat) {
                repeat = true;
                state = State::Fetch;
            } else {
                afterEnd = State::Start;
                state = State::EndTelegram;
            }
            break;
        }

        case State::CheckEnd: {
            unsigned bits = 0;
            if (reply.station != station) bits |= kBadStation;
            if (reply.sequence != sent.sequence) bits |= kBadEndSequence;
            if (reply.code == kReplyRepeat) bits |= kAskedRepeat;
            else if (reply.code != kReplyEndAcknowledged) bits |= kNotAcknowledged;
            if (bits == 0) {
                state = afterEnd;
                break;
            }
            ++consecutive;
            if (bits == kAskedRepeat) repeat = true;
            state = State::EndTelegram;
            break;
        }

        case State::ErrorExit:
            // A library failure on the way is the better report of a failed
            // exchange; an abort stays an abort, so that callers see it.
            if (finalResult != 0 && lastLibrary != 0 && finalResult != kExchangeAborted)
                finalResult = lastLibrary;
            return finalResult;
        }
    }
}

}  // namespace

uint16_t exchangeTelegrams(RequestContext& context) {
    RequestRecord* record = context.request;
    if (record == nullptr || record->connection == nullptr || record->station > kMaxStation ||
        (record->sendLength > 0 && record->sendData == nullptr) ||
        (record->replyLength > 0 && record->replyBuffer == nullptr)) {
        internalError("exchange: exchangeTelegrams");
        return kInvalidCall;
    }
    // An exchange that did not end well leaves the two ends out of step,
    // whatever the reason: the next one begins with a connect telegram.
    const uint16_t result = runExchange(context, record);
    if (result != kExchangeDone) record->connection->flagsB |= kConnOutOfStep;
    return result;
}
