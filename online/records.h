// The records of a request in flight and of the connection to the
// controller: what the run-time records of the shell embed, apart from the
// functions of the online subsystem.
#pragma once

#include <cstdint>

struct SessionRecord;
struct ConnectionRecord;
struct StatusDisplayRecord;

// One request in flight.
struct RequestRecord {
    uint16_t station = 0;                 // station address of the controller
    uint16_t requestCode = 0;             // its low byte goes into header byte 3
    int16_t sendLength = 0;               // bytes of request data
    const uint8_t* sendData = nullptr;    // may be null when the length is 0
    int16_t replyCode = 0;                // reply to the last request fragment; 0 after a reconnect
    int16_t replyLength = 0;              // capacity on entry, bytes received on return
    uint8_t* replyBuffer = nullptr;
    ConnectionRecord* connection = nullptr;
};

// The handle that every online function passes on.
struct RequestContext {
    uint16_t codeWord = 0;                // request code in the low byte, option bits above
    uint16_t* sequenceCounter = nullptr;  // the connection's telegram sequence counter
    RequestRecord* request = nullptr;
    SessionRecord* session = nullptr;
    uint16_t savedCode = 0xFFFF;          // request code that met a busy controller; 0xFFFF none
};

// Option bits of the code word.
inline constexpr uint16_t kOptionRawResult = 0x100;     // exchange result as it is, no transport message
inline constexpr uint16_t kOptionNoEvaluation = 0x200;  // no reply message
inline constexpr uint16_t kOptionEvaluation = 0x400;    // return 1 accepted, 0 rejected
inline constexpr uint16_t kOptionFirstFragment = 0x4000;  // take only the first reply fragment

// The one connection to the controller.  Nothing outside the program sees
// its layout.
struct ConnectionRecord {
    uint16_t* sequenceCounter = nullptr;
    char connectionLostText[70] = {};
    uint16_t station = 0;
    uint8_t stateBuffer[179] = {};        // reply of the background state request
    int16_t connectionWindow = 0;         // the two-line state display
    // 0x01 background state request running, 0x02 a request is running,
    // 0x10 a state refresh is pending.
    uint8_t flagsA = 0;
    // 0x01 not connected, 0x02 show the connect notice, 0x04 connect
    // telegram in progress, 0x08 interactive (an online function runs for the
    // user: progress bar shown, resynchronisation allowed), 0x10 abort the
    // next request, 0x20 abort the running exchange, 0x40 the
    // connection-lost text is on show, 0x80 out of step (the next exchange
    // begins with a connect telegram).
    uint8_t flagsB = 0;
    SessionRecord* session = nullptr;
    // The dynamic display's record of the online session while it runs, so
    // that every online function reaches it through its request.
    StatusDisplayRecord* statusDisplay = nullptr;
};
// Flags A.
inline constexpr uint8_t kConnStatePoll = 0x01;
inline constexpr uint8_t kConnRequest = 0x02;
inline constexpr uint8_t kConnRefreshPending = 0x10;
// Flags B.
inline constexpr uint8_t kConnNotConnected = 0x01;
inline constexpr uint8_t kConnShowConnectNotice = 0x02;
inline constexpr uint8_t kConnConnecting = 0x04;
inline constexpr uint8_t kConnInteractive = 0x08;
inline constexpr uint8_t kConnAbortNext = 0x10;
inline constexpr uint8_t kConnAbortRunning = 0x20;
inline constexpr uint8_t kConnLostTextShown = 0x40;
// Set when an exchange ends without success or a connect telegram fails,
// cleared by a connect telegram the controller accepts.  The controller may
// then still hold the number of a telegram it read whole while the
// workstation has gone past one it never got; with numbers that alternate
// 1 and 2, the next telegram could carry the number the controller last
// answered and be taken for its repeat.
inline constexpr uint8_t kConnOutOfStep = 0x80;
inline constexpr uint8_t kConnBusyMask = 0x0F;  // not connected, notice, connecting, interactive
