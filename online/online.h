// Online functions: the session with the controller over the serial line,
// the connection, the request primitive with its telegram exchange, block
// transfer, controller information, start and stop, the dynamic program
// display and the display and forcing of variables.
#pragma once

#include <cstdint>

struct SessionRecord;
struct RequestRecord;

// The handle of every online request.
struct RequestContext {
    uint16_t codeWord = 0;
    uint16_t* sequenceCounter = nullptr;
    RequestRecord* request = nullptr;
    SessionRecord* session = nullptr;
    uint16_t savedCode = 0;
};

// 1 while the online session runs: keys are then read by polling.
extern uint16_t g_keyPollMode;
// Station address of the connection; 0xFFF = not known.
extern uint16_t g_stationAddress;
// The telegram sequence counter.
extern uint16_t g_telegramSequence;
