// Online functions: the session with the controller over the serial line,
// the connection, the request primitive with its telegram exchange, block
// transfer, controller information, start and stop, the dynamic program
// display and the display and forcing of variables.
#pragma once

#include <cstdint>

struct SessionRecord;
struct RequestRecord;
struct EditorTables;
struct BlockContext;
struct CommandWords;

// The handle of every online request.
struct RequestContext {
    uint16_t codeWord = 0;
    uint16_t* sequenceCounter = nullptr;
    RequestRecord* request = nullptr;
    SessionRecord* session = nullptr;
    uint16_t savedCode = 0;
};

// The one connection to the controller.  Its first flags byte holds 0x01 a
// state poll is running, 0x02 a request is running, 0x10 a refresh is
// pending; its second 0x01 closing, 0x02 show the connect message, 0x04
// connecting, 0x08 interactive, 0x40 the connection-lost text is shown.
struct ConnectionRecord {
    uint8_t flagsA = 0;
    uint8_t flagsB = 0;
};
inline constexpr uint8_t kConnStatePoll = 0x01;
inline constexpr uint8_t kConnRequest = 0x02;
inline constexpr uint8_t kConnRefreshPending = 0x10;
inline constexpr uint8_t kConnInteractive = 0x08;
inline constexpr uint8_t kConnBusyMask = 0x0F;  // closing, connect message, connecting, interactive

extern ConnectionRecord g_onlineConnection;

// Asks the controller for its state and shows it in the online status window.
void showControllerState(ConnectionRecord& connection);

// 1 while the online session runs: keys are then read by polling.
extern uint16_t g_keyPollMode;
// Station address of the connection; 0xFFF = not known.
extern uint16_t g_stationAddress;
// The telegram sequence counter.
extern uint16_t g_telegramSequence;

// The online functions on an open connection.  Word 0 of the command words
// is 71, or the online item chosen in advance (111 after a link asked for
// from the dynamic display); it leaves with word 1 = an offline function to
// run and word 2 = 71 to come back.  0, or the main-menu command of an Alt
// hotkey.
uint16_t onlineSession(EditorTables& tables, BlockContext& context, SessionRecord& session,
                       CommandWords& words);
