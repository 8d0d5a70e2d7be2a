// Online functions: the session with the controller over the serial line,
// the connection, the request primitive with its telegram exchange, block
// transfer, controller information, start and stop, the dynamic program
// display and the display and forcing of variables.
//
// Every request travels in a RequestContext: the code word with its option
// bits, the sequence counter of the connection, the RequestRecord of the
// request in flight and the SessionRecord.  onlineRequest() fills the record
// and runs it; exchangeTelegrams() cuts it into telegrams of at most 512
// bytes and puts them on the line through the VGCOMM library.
#pragma once

#include <cstdint>

#include "online/records.h"
#include "online/texttable.h"

struct SessionRecord;
struct EditorTables;
struct BlockContext;
struct CommandWords;

// ---------------------------------------------------------------------------
// Telegrams
// ---------------------------------------------------------------------------

// The 6 bytes in front of every telegram's data, on the wire:
//   0    station << 3 | sequence number (bits 0-1; 0 only in the connect
//        telegram, otherwise 1 and 2 in turn; a reply echoes both)
//   1-2  data length L, low byte first, at most 512
//   3    request code, or the reply code in a reply
//   4    fragment kind (kFragment...)
//   5    fragment number
struct TelegramHeader {
    uint8_t station = 0;
    uint8_t sequence = 0;
    uint16_t length = 0;
    uint8_t code = 0;
    uint8_t kind = 0;
    uint8_t number = 0;
};
inline constexpr int kTelegramHeaderBytes = 6;
// The data of one telegram: request data is cut into fragments of this size.
inline constexpr int16_t kFragmentBytes = 512;
// Stations fit the five high bits of header byte 0.
inline constexpr uint16_t kMaxStation = 31;

void encodeTelegramHeader(const TelegramHeader& header, uint8_t bytes[kTelegramHeaderBytes]);
TelegramHeader decodeTelegramHeader(const uint8_t bytes[kTelegramHeaderBytes]);

// Fragment kinds (header byte 4).
inline constexpr uint8_t kFragmentSingle = 0xFF;  // number 0: the whole request or reply
inline constexpr uint8_t kFragmentFirst = 0;      // request: count - 1; reply: further fragments
inline constexpr uint8_t kFragmentMiddle = 1;     // its 0-based index (fetched: the index asked)
inline constexpr uint8_t kFragmentLast = 2;       // number 0
inline constexpr uint8_t kFragmentEnd = 3;        // end telegram: the controller drops the exchange
inline constexpr uint8_t kFragmentFetch = 4;      // fetch reply fragment 1, 2, ...

// Request codes that the exchange and the request layer send themselves.
inline constexpr uint8_t kRequestBusyPoll = 81;
inline constexpr uint8_t kRequestState = 83;   // also the connect telegram, with sequence 0
inline constexpr uint8_t kRequestEndJob = 91;

// Reply codes with a meaning for the transport and the busy handling.
inline constexpr uint8_t kReplyEndAcknowledged = 0xC0;
inline constexpr uint8_t kReplyRepeat = 0xC1;
inline constexpr uint8_t kReplyJobPending = 0xC2;
inline constexpr uint8_t kReplyConnectRefused = 0xC3;
inline constexpr uint8_t kReplyConnectAccepted = 0xC5;
inline constexpr uint8_t kReplyBusy = 0xCA;
inline constexpr uint8_t kReplyError = 0xCC;

// ---------------------------------------------------------------------------
// Requests and the connection
// ---------------------------------------------------------------------------

extern ConnectionRecord g_onlineConnection;

// Station address of the connection; 0xFFF = no connection.
extern uint16_t g_stationAddress;
// The telegram sequence counter of the connection.
extern uint16_t g_telegramSequence;

// ---------------------------------------------------------------------------
// The telegram exchange
// ---------------------------------------------------------------------------

// Results of exchangeTelegrams() besides a library result passed on.
inline constexpr uint16_t kExchangeDone = 0;
inline constexpr uint16_t kExchangeErrorLimit = 5;
inline constexpr uint16_t kExchangeAborted = 7;
inline constexpr uint16_t kExchangeReplyTooLong = 8;
inline constexpr uint16_t kExchangeResyncLimit = 0x55;
inline constexpr uint16_t kExchangeReconnectFailed = 0x45;  // | the connect result << 8
// Results of connectController() besides a library result passed on.
inline constexpr uint16_t kConnectDone = 0;
inline constexpr uint16_t kConnectPortSetUp = 5;
inline constexpr uint16_t kConnectRefused = 9;
inline constexpr uint16_t kConnectWrongAnswer = 0x25;  // 0xC5 of another station or sequence
inline constexpr uint16_t kConnectOtherReply = 0x35;
// A call the program should never make (a station above 31, a missing
// buffer): shown as an internal error and reported like the library's
// "invalid parameter", which ends an exchange at once.
inline constexpr uint16_t kInvalidCall = 87;

// Sends the request of the context's RequestRecord as telegrams and reads
// the reply into its buffer: 0 done (reply code and received length in the
// record), 5 error limit, 7 aborted by Ctrl+C, 8 reply longer than the
// capacity, 0x55 resynchronisation limit outside interactive mode,
// connect result << 8 | 0x45 when a reconnect failed, or the last library
// result of a failed exchange.  Any result but 0 leaves the connection out
// of step (kConnOutOfStep), and the next exchange then begins with a
// connect telegram.
uint16_t exchangeTelegrams(RequestContext& context);
// Sets the port up and sends the connect telegram: 0 connected, 5 the port
// could not be set up, 9 refused, 0x25 accepted by another station or with
// another sequence number, 0x35 another reply, or the library's result.
// Success puts the connection in step, anything else out of step.
uint16_t connectController(ConnectionRecord& connection, uint16_t station, RequestContext& context);
// The break flag (1: Ctrl+C pressed and not yet taken).
int16_t isBreakRequested();
// A pending Ctrl+C becomes "abort the next request" in interactive mode (and
// is taken), else "abort the running exchange".
void applyBreakToConnection(ConnectionRecord& connection);

// ---------------------------------------------------------------------------
// Requests and reply evaluation
// ---------------------------------------------------------------------------

// Results of onlineRequest() and runRequest().
inline constexpr uint16_t kRequestDone = 0;
inline constexpr uint16_t kRequestFailed = 1;
inline constexpr uint16_t kRequestFailedWhileBusy = 2;
inline constexpr uint16_t kRequestRejected = 3;
inline constexpr uint16_t kRequestStayedBusy = 4;
inline constexpr uint16_t kRequestAborted = 7;

// The reply buffer of the end-job request of the busy handling.
inline constexpr int16_t kShortReplyBytes = 6;
extern uint8_t g_shortReply[kShortReplyBytes];

// Sends one request: the code word (request code and options), the data to
// send and the reply buffer with its capacity.  A null data pointer or
// reply buffer keeps the one of the previous request.  0 done, 1 failed,
// 2 failed while the controller was busy, 3 reply rejected, 4 the
// controller stayed busy, 7 aborted; with option 0x100 the exchange
// result, with 0x400 the evaluation of the reply (1 accepted, 0 rejected).
uint16_t onlineRequest(uint16_t codeWord, int16_t sendLength, int16_t replyCapacity,
                       const void* sendData, void* replyBuffer, RequestContext& context);
// The request that the context's record describes, with the busy handling,
// the messages and the evaluation.
uint16_t runRequest(RequestContext& context);
// Shows the message of the record's reply code: 1 accepted, 0 rejected.
uint16_t reportReplyCode(RequestContext& context);
// Shows the message of a failed exchange by the low four bits of its result.
void reportCommError(uint16_t result);

// What a reply code means: accepted or not, and the message it shows (0
// none) with its kind and argument.
struct ReplyEvaluation {
    uint16_t accepted = 0;
    uint16_t message = 0;
    uint16_t kind = 0;
    char argument[8] = {};
    bool removeTemporaryPrompt = false;  // an error reply takes the prompt away first
};
ReplyEvaluation evaluateReplyCode(const RequestContext& context);
// The message of a failed exchange's result; 0 for success.
uint16_t commErrorMessage(uint16_t result);

// ---------------------------------------------------------------------------
// The session
// ---------------------------------------------------------------------------

// Asks the controller for its state and shows it in the online status window.
void showControllerState(ConnectionRecord& connection);

// The online functions on an open connection.  Word 0 of the command words
// is 71, or the online item chosen in advance (111 after a link asked for
// from the dynamic display); it leaves with word 1 = an offline function to
// run and word 2 = 71 to come back.  0, or the main-menu command of an Alt
// hotkey.
uint16_t onlineSession(EditorTables& tables, BlockContext& context, SessionRecord& session,
                       CommandWords& words);

// ---------------------------------------------------------------------------
// The dynamic program display of the block editor dispatcher
// ---------------------------------------------------------------------------

// The dynamic program display of the block in statement list: 0 its
// windows could not be made, 1 left normally, 2 the presentation was
// switched (presentation and chosenPresentation both 3 or both 2), 3 the
// user asks to edit the block, or the main-menu command of an Alt hotkey.
uint16_t showStlStatus(EditorTables& tables, RequestContext& request, BlockContext& context,
                       SessionRecord& session, int16_t from, int16_t to);
// Asks whether the edited block is to be sent, checks it against the
// controller, stamps and sends it: 1 sent; 0 answered no, or the check or
// the transfer failed; or the main-menu command of an Alt hotkey.
uint16_t sendEditedBlock(EditorTables& tables, BlockContext& context, RequestContext& request);
// Sets the dynamic program display up again (block and trigger choice,
// block read from the controller, call labels): not 0 when the display
// can go on, 0 when it was given up, or the main-menu command of an Alt
// hotkey.
uint16_t runStatusCycle(EditorTables& tables, RequestContext& request, BlockContext& context,
                        SessionRecord& session, int16_t flag);
// Reads the block that the context names from the controller into the
// context: not 0 when read, 0 otherwise.
uint16_t readBlockFromController(BlockContext& context, RequestRecord* request);
// Stores the parameter names of every block that the block calls, read
// from the controller, in the statements' fields ("????" for a block that
// cannot be read).
void fillCallLabelsFromController(BlockContext& context, RequestRecord* request);

// While the dynamic program display and the transfer of an edited block
// are placeholders, these functions note their call and give what these
// give: by default what each gives when the user leaves at once or
// nothing reaches the controller.  Tests put other functions here to see
// how a caller treats the other results.
struct OnlineStandIns {
    uint16_t (*showStlStatus)(EditorTables&, RequestContext&, BlockContext&, SessionRecord&,
                              int16_t from, int16_t to);
    uint16_t (*sendEditedBlock)(EditorTables&, BlockContext&, RequestContext&);
    uint16_t (*runStatusCycle)(EditorTables&, RequestContext&, BlockContext&, SessionRecord&,
                               int16_t flag);
    uint16_t (*readBlockFromController)(BlockContext&, RequestRecord*);
};
extern OnlineStandIns g_onlineStandIns;

// ---------------------------------------------------------------------------
// The controller's directory
// ---------------------------------------------------------------------------

// The numbers of the blocks of the type (type code in the low byte of
// typeWord) that the controller's directory holds, for the block selection
// window: the list of 257 words is filled with 0xFFFF first; the directory
// words and the index of their type groups come from the directory read.
// Sorted by the blocks' names when the online directory options ask for
// names in name order, else by number.  1, or 0 when the directory holds
// no block of the type.
int16_t controllerBlockNumbers(const SessionRecord& session, uint16_t* list, uint16_t typeWord,
                               const uint16_t* directory, const uint16_t* directoryIndex);
