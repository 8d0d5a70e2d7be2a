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

#include <array>
#include <cstdint>
#include <string>

#include "online/records.h"
#include "online/texttable.h"
#include "ui/field.h"

struct SessionRecord;
struct EditorTables;
struct BlockContext;
struct CommandWords;
struct BusSession;
struct BusDeviceMasks;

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
// connect telegram.  A Ctrl+C outside interactive mode aborts this one
// exchange and is used up by it; the background state request (flag A
// kConnStatePoll) leaves it for the next request.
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
// the messages and the evaluation.  In interactive mode a Ctrl+C, come
// before the request or during the exchange before it, refuses it with 7
// and nothing sent, and is used up by it.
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

// The reply buffer that the session hands its functions (the state buffer):
// large enough for the longest reply they ask for (the directory, 1028).
inline constexpr int kStateBufferBytes = 1028;

// The windows of the session: the foot line with the soft keys on the last
// screen row, and the work window between the state line and the foot line.
extern int16_t g_onlineStatusWindow;
extern int16_t g_onlineWorkWindow;

// The record of the dynamic display and the variable status that the
// session keeps and hands to the block editors and the displays (through
// the connection, g_onlineConnection.statusDisplay).  The session clears its
// flags when its menu comes back.
struct StatusDisplayRecord {
    // 0x0001 trigger read from the controller, 0x0002 block name taken,
    // 0x0004 a block is shown, 0x0010 the session's last block name was
    // changed, 0x0020 block being read, 0x0040 block loaded, 0x0100 trigger
    // sent, 0x0200 "Edit block + transfer" chosen.
    uint16_t flags = 0;
    int16_t workWindow = 0;                // the session's work window
    RequestContext* context = nullptr;     // the session's request context
    uint8_t* requestBuffer = nullptr;      // 200 bytes: 64-byte trigger part and status list
    uint8_t* statusList = nullptr;         // requestBuffer + 64, 128 bytes
    uint8_t* controlList = nullptr;        // 128 bytes
    uint8_t* nominalValues = nullptr;      // 128 bytes
    uint16_t* controlFlags = nullptr;      // 32 words
    uint8_t* valueReply = nullptr;
    uint8_t* trigger = nullptr;            // 64 bytes, while a display runs
    char blockName[6] = {};                // "OB001"
};
// The areas behind the record's pointers, which the session keeps: the
// request buffer (its trigger part preset to 0xFF, the status list behind
// it), the control list, the nominal values, the control flags, the reply
// of the variable values and the dynamic display's trigger record.
inline constexpr int kStatusTriggerBytes = 64;
inline constexpr int kStatusListBytes = 128;
inline constexpr int kStatusRequestBytes = 200;
inline constexpr int kStatusValueReplyBytes = 576;
struct StatusDisplayAreas {
    uint8_t requestBuffer[kStatusRequestBytes] = {};
    uint8_t controlList[kStatusListBytes] = {};
    uint32_t nominalValues[32] = {};
    uint16_t controlFlags[32] = {};
    uint8_t valueReply[kStatusValueReplyBytes] = {};
    uint8_t trigger[kStatusTriggerBytes] = {};
};
// Points the record at the areas and presets them.
void setUpStatusDisplay(StatusDisplayRecord& record, StatusDisplayAreas& areas,
                        RequestContext* context, int16_t workWindow);

// Asks the controller for its state and shows it in the online status window.
void showControllerState(ConnectionRecord& connection);

// The online functions on an open connection.  Word 0 of the command words
// is 71, or the online item chosen in advance (111 after a link asked for
// from the dynamic display); it leaves with word 1 = an offline function to
// run and word 2 = 71 to come back.  0 when no connection could be made or
// the controller's state could not be read, otherwise the main-menu
// command of an Alt hotkey, or 1.
uint16_t onlineSession(EditorTables& tables, BlockContext& context, SessionRecord& session,
                       CommandWords& words);
// The session behind onlineSession, which notes its call (for tests) and
// runs the one in g_onlineStandIns, this one unless a test put another.
uint16_t runOnlineSession(EditorTables& tables, BlockContext& context, SessionRecord& session,
                          CommandWords& words);

// Results of openConnection besides the connect result.
inline constexpr uint16_t kOpenNoWindow = 7;
inline constexpr uint16_t kOpenNoPort = 1;
// Makes the state line's window, opens the session's COM port and connects
// to the controller of the session's station; the record is set up anew.
// 0 connected, 7 no window, 1 the port could not be opened, otherwise the
// connect result, whose message connectFailureMessage gives.
uint16_t openConnection(ConnectionRecord& connection, int16_t& window, RequestContext& context);
// The message of a connection that could not be made, by the connect
// result: no answer, or the connect was aborted.
uint16_t connectFailureMessage(uint16_t connectResult);
// Ends the connection: not connected, keys no longer polled, the state
// line's window closed and the port closed.
void closeConnection(SessionRecord& session, ConnectionRecord& connection);
// Interactive mode (an online function runs for the user) on and off.
void setConnectionBusy(ConnectionRecord& connection);
void clearConnectionBusy(ConnectionRecord& connection);
// The state line is drawn again at the next key wait.
void requestStateRefresh(ConnectionRecord& connection);
// Ends interactive mode and takes a pending abort: 2 when one was pending
// (a Ctrl+C during a function's last exchange, which aborted nothing),
// else 0.
uint16_t takeConnectionAbort(ConnectionRecord& connection);
// Ends a job the bus configurator left pending on the controller (online,
// open, job pending): with ask 1 only after question 355 is answered yes.
void cancelPendingJob(uint16_t ask, BusSession& bus);

// The segment field of the dynamic display: refuses a number outside 0..63
// (message 281) when the field is left with Enter, and any character but a
// digit.
uint16_t isAddressInput(FieldEditData& data);

// ---------------------------------------------------------------------------
// The controller's state and control
// ---------------------------------------------------------------------------

// The state line of each program kind (0 none, 2 FS, 3 ST).
const TextTableEntry* stateLineTable(uint16_t programKind);
// Start (menu code 118) and stop (119) of the controller; 0.
uint16_t startController(uint8_t* replyBuffer, RequestContext& context);
uint16_t stopController(uint8_t* replyBuffer, RequestContext& context);
// The operating state (request 83 into the buffer, 32 bytes): -1 the
// request failed, 1 the fail-safe state is the expected one (0 STOP, 2 RUN,
// 4 ERROR), else 0.
int16_t checkOperatingState(uint8_t* replyBuffer, RequestContext& context, uint16_t expected);
// The controller's options (request 92 into the 18-byte buffer) against
// the project's controller parameters.  Mode bit 0: message 93 and 1 when
// the project uses the selective shutdown that the controller lacks; else
// mode bit 1: message 94 and 2 for the fieldbus.  Otherwise 0, and 0x00FF
// when the request failed.
inline constexpr int kOptionsReplyBytes = 18;
inline constexpr uint16_t kOptionsNotRead = 0x00FF;
uint16_t checkControllerState(uint16_t mode, uint8_t* buffer, RequestContext& context);
// The controller's identification (request 109) into the masks' bytes
// 4-51: 0, the failed request's result, 0x101 not the expected device kind
// (message 883), 0x102 not the expected interface version (884).
uint16_t readControllerId(BusDeviceMasks& masks, RequestContext& context);
// The status information (request 53, 1026 bytes): the request's result.
uint16_t readStatusInfo(uint8_t* replyBuffer, RequestContext& context);
// The bus device bitmaps into the masks (requests 108 and 101-104, or 110
// from interface generation 2 on), tried twice; the error bits stay in
// byte 2.
void readBusDeviceMasks(BusDeviceMasks& masks, RequestContext& context);

// ---------------------------------------------------------------------------
// Online functions of later parts, reached from the session's menu
// ---------------------------------------------------------------------------

// Menu 14, the transfer of blocks to the controller: 1, 0, or the
// main-menu command of an Alt hotkey.
uint16_t transferToController(EditorTables& tables, BlockContext& context, uint8_t* stateBuffer,
                              RequestContext& request);
// Menu 15, blocks loaded from the controller: 1, or a main-menu command.
uint16_t loadBackFromController(BlockContext& context, uint8_t* stateBuffer,
                                RequestContext& request);
// The information screens: 101 error stack, 107 configuration, 108
// directory, 109 hardware registry.  1, 0 after a failure, or a main-menu
// command.
uint16_t showControllerInfo(uint16_t code, uint8_t* replyBuffer, RequestContext& request);
// The controller's error stack with `withheld` entries left out at its high
// end (8 after a refused start or stop).  1 after F5, 0 after Enter or a
// failure, or a main-menu command.
uint16_t oFehlerStack(uint16_t withheld, uint8_t* replyBuffer, RequestContext& request);
// "Last displayed block" of the dynamic display, from the segment (-1 the
// statement before): the block editor's result in status mode; 4 asks for
// the project to be linked and transferred.
uint16_t startBlockStatus(EditorTables& tables, BlockContext& context, StatusDisplayRecord& record,
                          int16_t segment);
// "Display variables": 1, 0 when a first request failed, or a main-menu
// command.
uint16_t statusAndForcing(uint8_t* replyBuffer, uint16_t unused, EditorTables& tables,
                          BlockContext& context, StatusDisplayRecord& record);

// ---------------------------------------------------------------------------
// The variable table of "Display variables" and its status display
// ---------------------------------------------------------------------------

// The table: 32 entries of 4 bytes behind the 64-byte trigger part of the
// request buffer.  Entry byte 0 is 0xC0 when used; byte 1 the operand area
// (high nibble) and size (low nibble: 0 bit, 4 byte, 8 word), 0xF0 the
// selection of a data block; bytes 2-3 the operand number, low byte first
// in the workstation and high byte first on the line.
namespace varstatus {
inline constexpr int kVariableEntries = 32;
inline constexpr int kEntryBytes = 4;
inline constexpr uint8_t kEntryUsed = 0xC0;
inline constexpr uint8_t kBlockSelectionByte = 0xF0;
inline constexpr uint8_t kTimerWordByte = 0x78;
inline constexpr uint8_t kAreaTimer = 0x70;
inline constexpr uint8_t kAreaDataRight = 0x50;  // data words and right data bytes
inline constexpr uint8_t kAreaDataLeft = 0x90;   // left data bytes
inline constexpr int kSizeBit = 0;
inline constexpr int kSizeByte = 4;
inline constexpr int kSizeWord = 8;
// The status list ends at this offset of the request buffer.
inline constexpr int kStatusListEnd = 192;
// An unpacked value that did not come: " No status info ".
inline constexpr uint32_t kNoStatusValue = 0xFFFFFFFF;
// Cursor columns: the operand, then the binary, decimal, hexadecimal and
// character fields of the control part.
inline constexpr int16_t kColumnOperand = 1;
inline constexpr int16_t kColumnBinary = 47;
inline constexpr int16_t kColumnDecimal = 65;
inline constexpr int16_t kColumnHex = 72;
inline constexpr int16_t kColumnChars = 77;
// Steps of moveVariableCursor besides +/-1 and a page.
inline constexpr int16_t kStepFirst = -1000;
inline constexpr int16_t kStepLast = 1000;
// The first table line of the work window; lines 0-3 hold the heads.
inline constexpr int16_t kTableTop = 4;
// The operand group of the operands the table takes.
inline constexpr int16_t kOperandGroup = 36;

int entrySize(const uint8_t* entry);
bool isUsedEntry(const uint8_t* entry);
bool isTimer(const uint8_t* entry);
// A data word or data byte of the selected data block (areas 0x50, 0x90).
bool isDataOperand(const uint8_t* entry);
uint16_t entryNumber(const uint8_t* entry);
// The place of a bit in the 17-character binary field: 15 - bit, one
// further below bit 8 (the blank between the bytes).
int bitPosition(const uint8_t* entry);
// A byte operand shown in the left (high) place: the left data byte
// (0x94), any other byte with byte 2 & 0x1F equal to 8 or 0x18.
bool isLeftByte(const uint8_t* entry);
// The operand text of an entry ("MW 010.00"), through the instruction
// decoder and the operand formatter; empty for a free entry.
std::string variableOperandText(const uint8_t* entry, const BlockContext& context);
}  // namespace varstatus

// Swaps bytes 2 and 3 of each of the entries: workstation order to
// controller order and back.
void swapVariableNumbers(uint8_t* list, int entries);
void fillIdentityRowMap(int16_t* rowMap);
// The offset of the first free entry at or after `start`, searching up to
// `end` (192 for the request buffer, 128 for the control list).
int variableListLength(const uint8_t* list, int start, int end);
// The value bytes of the used entries up to the first free one: 1 for
// bits and bytes, 2 for words, none for a data block selection.
int variableValueBytes(const uint8_t* list);
int nominalValueBytes(const uint8_t* entry);
// The values of a value reply of `received` bytes, one per entry of the
// status list (kNoStatusValue when it did not come): 1 byte for bits and
// bytes, 2 for words, low byte first, 4 for a timer 0x78 (its time base in
// bits 16-31), 2 for a data block selection (its number of data words,
// the limit of the data words behind it); a data word outside the
// selected block takes none.  Bytes that were not received are not read.
void unpackVariableValues(const uint8_t* statusList, const uint8_t* valueReply, int received,
                          uint32_t* values);
// Draws `lines` table lines of the rows from `firstRow` from screen line
// `firstLine` of the work window on; line 0 draws the heads first and the
// table from line 4.
void drawVariableRows(int16_t firstRow, int16_t firstLine, int16_t lines, const int16_t* rowMap,
                      const BlockContext& context, const StatusDisplayRecord& record);
// Writes the status part of the rows shown.
void drawVariableStatus(const uint8_t* statusList, const int16_t* rowMap, const uint32_t* values,
                        int16_t firstRow);
// The screen column of the caret in a cursor column of the entry's row.
int16_t variableCaretColumn(const uint8_t* entry, int16_t column);
// Moves the cursor by the step (kStepFirst, kStepLast, +/-1, a page),
// scrolls the table and places the console cursor.
void moveVariableCursor(int16_t& currentRow, int16_t& column, int16_t& line, const int16_t* rowMap,
                        int16_t& firstRow, int16_t step, BlockContext& context, StatusDisplayRecord& record);
// The cyclic status display: 1 or the main-menu command of an Alt hotkey
// when a key other than a movement key ends it, 0 when a request failed.
uint16_t runVariableStatus(int16_t& column, int16_t& line, int16_t* rowMap, int16_t& firstRow,
                           int16_t& currentRow, BlockContext& context, StatusDisplayRecord& record);

// The table operations of "Status and Forcing".
// The used entries move up with their control flags and nominal values.
void compactVariableList(StatusDisplayRecord& record);
// Marks the rows whose entry is the next one of the control list as
// controlled (77), with their nominal values from the packed values of
// `received` bytes; a value that did not come leaves its row uncontrolled.
void mergeControlList(StatusDisplayRecord& record, const uint8_t* packed, int received);
// A data block selection row is controlled (1) when a data word behind it
// is, else not.
void markControlledBlocks(StatusDisplayRecord& record);
// The controlled rows' entries into the control list and their nominal
// values packed into `packed` (128 bytes): -1, or the row whose size has
// no nominal value.
int buildControlList(StatusDisplayRecord& record, uint8_t* packed, int& packedBytes);
// The first data word or data byte before any data block selection: its
// row, or -1.
int checkDataWordsHaveBlock(const uint8_t* statusList);
void deleteVariableRow(StatusDisplayRecord& record, int row);
// Inserts a free row; false when the last entry is in use.
bool insertVariableRow(StatusDisplayRecord& record, int row);

// The nominal value field of a cursor column for an entry's size.
struct VariableValueField {
    const char* fieldTemplate = nullptr;  // nullptr: no field
    int16_t width = 0;
    int16_t caretOffset = 0;
};
VariableValueField variableValueField(const uint8_t* entry, int16_t column);
// Field kinds of the value columns.
enum class ValueKind : uint16_t { Binary = 1, Decimal = 2, Hexadecimal = 3, Characters = 4 };
// The value of a field text of the kind.
uint32_t parseVariableValue(const char* text, ValueKind kind);
// The validator record of the value fields.
struct VariableValueCheck : FieldEditData {
    ValueKind kind = ValueKind::Binary;
    long minimum = 0;
    long maximum = 0;
};
// The validator of the value fields (the record is a VariableValueCheck).
uint16_t validateVariableValue(FieldEditData& data);

// ---------------------------------------------------------------------------
// The dynamic program display of the block editor dispatcher
// ---------------------------------------------------------------------------

// The dynamic program display of the block in statement list: 0 its
// windows could not be made, 1 left normally, 2 the presentation was
// switched (presentation and chosenPresentation both 3 or both 2), 3 the
// user asks to edit the block, or the main-menu command of an Alt hotkey.
uint16_t showStlStatus(EditorTables& tables, RequestContext& request, BlockContext& context,
                       SessionRecord& session, int16_t from, int16_t to);
// "Edit block + transfer" of a fail-safe block in a dynamic display: the
// block shown must equal its project file (the block's length from header
// word 9 behind the 32-byte file header; message 259 otherwise) and the
// controller's program the project (relinked in buffers of its own, so
// that the shown block, its tables and the session's last block name stay
// as they are; message 258 otherwise).  The block is then read again from
// the project, its current statement kept, and the record's flag 0x200
// set: 1.  0 when a check failed, or when the block could not be read
// (the session's last block name is then empty).
uint16_t reloadFailSafeBlockForEditing(BlockContext& context, SessionRecord& session, RequestContext& request,
                                       StatusDisplayRecord& record);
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
// Reads the block that the session's last-block name names from the
// controller into the context: 1 when read (reply 0x8A, magic word
// present, length within the limits of a block), else 0 after message 715
// or 832, the context as it was.
uint16_t readBlockFromController(BlockContext& context, RequestContext& request);
// Stores the names of every block that the block calls, and their
// parameters' kinds, types and names, read from the controller, in the
// statements' fields ("????" for a block that cannot be read or does not
// match the call); then the block's own labels from its comment files.
void fillCallLabelsFromController(BlockContext& context, RequestContext& request);

// ---------------------------------------------------------------------------
// The pieces of the dynamic program display
// ---------------------------------------------------------------------------

// Which values a statement of an instruction class (0..132) shows.
namespace statusvalue {
inline constexpr uint8_t kIndirect = 0x01;
inline constexpr uint8_t kStatus = 0x02;
inline constexpr uint8_t kRlo = 0x04;
inline constexpr uint8_t kOperand = 0x08;
inline constexpr uint8_t kAccumulators = 0x10;
}  // namespace statusvalue
inline constexpr int kStatusClassCount = 133;
extern const std::array<uint8_t, kStatusClassCount> statusValueClassTable;

// The recording: records of 10 bytes, at most 70, and the 512 bytes behind
// them; the poll's reply and the statements one recording may cover.
inline constexpr int kStatusRecordBytes = 10;
inline constexpr int kStatusMaxRecords = 70;
inline constexpr int kStatusTailBytes = 512;
inline constexpr int kStatusReplyBytes = 1163;
inline constexpr int kStatusMaxStatements = 65;
inline constexpr uint16_t kLastLoop = 0xFFFF;

// The value texts of a statement: 1 written when the statement's class
// shows the value and the statement has a record, else 0 and nothing
// written.  The text needs room for 8 characters and a zero.
uint16_t formatStatusIndirect(char* text, const BlockContext& context, const EditorTables& tables,
                              int16_t statement);
uint16_t formatStatusBit(char* text, const BlockContext& context, const EditorTables& tables,
                         int16_t statement);
uint16_t formatStatusRlo(char* text, const BlockContext& context, const EditorTables& tables,
                         int16_t statement);
uint16_t formatStatusOperand(char* text, const BlockContext& context, const EditorTables& tables,
                             int16_t statement, uint16_t hex);
uint16_t formatStatusAccu(char* text, const BlockContext& context, const EditorTables& tables,
                          int16_t statement, uint16_t hex);
uint16_t formatStatusAuxAccu(char* text, const BlockContext& context, const EditorTables& tables,
                             int16_t statement, uint16_t hex);

// The record of the session's dynamic display, reached through the
// request's connection; null (after message 901) when there is none.
StatusDisplayRecord* statusRecordOf(RequestContext& request);
// The status record of a statement, null when it has none.
const uint8_t* statusRecordOfStatement(const EditorTables& tables, int16_t statement);
// Request 1564: the first statement is stored as the first recorded one
// and sent with the scan count and the number of statements.  Not 0 when
// the controller accepted it.
uint16_t setStatusTrigger(EditorTables& tables, StatusDisplayRecord& record, const BlockContext& context,
                          int16_t first, uint16_t scans, uint16_t statements);
// Waits 200 ms, fetches the recorded values (request 1566) and lines them
// up with the statements: the evaluation (0: no values).
uint16_t pollStatusValues(EditorTables& tables, StatusDisplayRecord& record, const BlockContext& context,
                          int16_t first);
// Stores the records of a status reply of `received` bytes from `first`
// on and lines them up with the block's statements.
void storeStatusReply(EditorTables& tables, const BlockContext& context, int16_t first,
                      const uint8_t* reply, int received);
// Request 1565, the recording ends: not 0 when accepted.
uint16_t stopStatus(StatusDisplayRecord& record);
// The scan-count window: 1 a count in 1..65534 was confirmed and stored,
// 0 Esc, or the main-menu command of an Alt hotkey (count unchanged).
uint16_t askScanCount(uint16_t& scans);

// The status panel of the ladder view: bit 0 set while the view wants it.
extern uint16_t g_statusPanelVisible;
// Opens the panel window (message 902 when it cannot): the handle, or -1.
int16_t drawStatusPanel(int16_t& window);
// Fills, moves and shows or hides the panel for the current statement.
void showStatusPanelValues(int16_t& window, const BlockContext& context, const EditorTables& tables,
                           uint16_t hex);

// The recording window of the lines shown from the top line: the first
// statement (-1 none) and the number of statements (0..65).
struct StatusWindow {
    int16_t first = -1;
    uint16_t statements = 0;
};
StatusWindow statusWindowRange(const EditorTables& tables, const BlockContext& context,
                               int16_t segmentStart, int16_t displayRows);

// The functions behind the display's seams below.
uint16_t showStlStatusNow(EditorTables& tables, RequestContext& request, BlockContext& context,
                          SessionRecord& session, int16_t from, int16_t to);
uint16_t sendEditedBlockNow(EditorTables& tables, BlockContext& context, RequestContext& request);
uint16_t runStatusCycleNow(EditorTables& tables, RequestContext& request, BlockContext& context,
                           SessionRecord& session, int16_t flag);
uint16_t startBlockStatusNow(EditorTables& tables, BlockContext& context, StatusDisplayRecord& record,
                             int16_t segment);

// The dynamic program display's entry points note their call and run the
// function here: by default the display itself.  Tests put other
// functions here to see how a caller treats each result.
struct OnlineStandIns {
    uint16_t (*showStlStatus)(EditorTables&, RequestContext&, BlockContext&, SessionRecord&,
                              int16_t from, int16_t to);
    uint16_t (*sendEditedBlock)(EditorTables&, BlockContext&, RequestContext&);
    uint16_t (*runStatusCycle)(EditorTables&, RequestContext&, BlockContext&, SessionRecord&,
                               int16_t flag);
    uint16_t (*readBlockFromController)(BlockContext&, RequestContext&);
    uint16_t (*startBlockStatus)(EditorTables&, BlockContext&, StatusDisplayRecord&, int16_t segment);
    // The session itself (runOnlineSession), which the main loop's tests
    // replace by one that leaves at once.
    uint16_t (*onlineSession)(EditorTables&, BlockContext&, SessionRecord&, CommandWords&);
    // The controller's copy of a block and the labels of its calls.
    void (*fillCallLabelsFromController)(BlockContext&, RequestContext&);
};
extern OnlineStandIns g_onlineStandIns;

// ---------------------------------------------------------------------------
// The controller's directory
// ---------------------------------------------------------------------------

// The directory as request 85 gives it: byte 0 the free memory in percent,
// byte 1 not used, then one entry of 2 bytes per block, its type byte (OB
// 0x80, FB 0x40, PB 0x20, SB 0x10, DB 0x08) and its number.  Read, its
// entries are sorted by type (DB, SB, PB, FB, OB) and number, and the index
// holds where each type's group begins: slot 0 DB, 1 SB, 2 PB, 3 FB, 4 OB,
// 5 the number of entries.
inline constexpr int kDirectoryBytes = 1028;
inline constexpr int kDirectoryHead = 2;
inline constexpr int kDirectoryIndexSlots = 6;

// Reads the directory into the buffer (kDirectoryBytes) and indexes it: 1,
// or 0 when the request failed (the index is then left as it was).
uint16_t readControllerDirectory(uint8_t* buffer, uint16_t* index, RequestContext& context);
// The index slots (first, last) that bound the type's group, as last << 8 |
// first; the whole directory for a value that is no block type.
uint16_t blockTypeRange(uint16_t typeCode);
// 1 when the directory holds the block of the name ("OB012"), else 0.
uint16_t isBlockInDirectory(const uint8_t* directory, const uint16_t* index, const char* name);
// The 8-character name of the block in the controller (the first fragment
// of the block read through the request context that the block selection
// keeps) into name (9 bytes); empty when it cannot be read.  The request's
// result.
uint16_t readFirstFragment(uint16_t typeCode, uint16_t number, char* name);

// The numbers of the blocks of the type (type code in the low byte of
// typeWord) that the controller's directory holds, for the block selection
// window: the list of 257 words is filled with 0xFFFF first; the directory
// words and the index of their type groups come from the directory read.
// Each block's name is read from the controller.  Sorted by the names when
// the online directory options ask for names in name order, else by
// number.  1, or 0 when the directory holds no block of the type.
int16_t controllerBlockNumbers(const SessionRecord& session, uint16_t* list, uint16_t typeWord,
                               const uint16_t* directory, const uint16_t* directoryIndex);
// The name that the last controllerBlockNumbers read for the block number
// into name (9 bytes): false when it did not list that number.
bool controllerBlockName(uint16_t number, char* name);
