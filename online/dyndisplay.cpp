// The dynamic program display's shared pieces: which values each
// instruction class shows and their texts, the recording window sent to
// the controller, the polled values lined up with the statements, the scan
// count, the status panel of the ladder view, the start from the online
// menu ("Last displayed block"), the block and trigger choice, and the
// transfer of a block edited during the display.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lang/classes.h"
#include "lang/editortables.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "online/messages.h"
#include "online/online.h"
#include "online/statuschooser.h"
#include "platform/process.h"
#include "print/print.h"
#include "shell/shell.h"
#include "shell/sharedstate.h"
#include "ui/field.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

// Request code words: the code in the low byte, with the reply evaluated
// as accepted (1) or rejected (0) and no reply message of its own.
constexpr uint16_t kStatusOptions = kOptionNoEvaluation | kOptionEvaluation;
// The option bits make 0x600 together, so 26 becomes 1536 + 26 = 1562. Replies are compared by
// their low byte alone.
constexpr uint16_t kSendTrigger = kStatusOptions | 26;    // 1562
constexpr uint16_t kStartRecording = kStatusOptions | 28; // 1564
constexpr uint16_t kStopRecording = kStatusOptions | 29;  // 1565
constexpr uint16_t kFetchValues = kStatusOptions | 30;    // 1566
constexpr uint16_t kSendBlock = kStatusOptions | 10;      // 1546
constexpr uint16_t kReadTrigger = 27;
constexpr uint8_t kReplyTrigger = 0x95;
constexpr uint8_t kReplyValues = 0x97;
constexpr int kShortReply = 5;
constexpr uint32_t kPollPauseMs = 200;

// Compared after masking with 0xFC00, so the low ten bits of the statement code play no part.
constexpr uint16_t kCallWithParameters = 0xEC00;  // top six bits of a call with parameters
constexpr uint16_t kIndirectFlag = 0x0100;

// The statements a class list names.
struct ClassBit {
    // One mask bit and the class ranges that set it; both ends of a range belong to it.
    uint8_t bit;
    std::vector<std::pair<int, int>> ranges;
};

// Turns the ranges into one byte of mask bits per class, so that a display refresh needs a single
// lookup. Class 30 collects kIndirect, kOperand and kAccumulators, class 130 collects kStatus and
// kOperand.
std::array<uint8_t, kStatusClassCount> makeClassTable() {
    using namespace statusvalue;
    const ClassBit bits[] = {
        {kIndirect, {{1, 7}, {9, 10}, {12, 21}, {30, 33}, {40, 45}, {57, 58}, {65, 66}, {71, 71},
                     {86, 90}, {101, 101}}},
        {kStatus, {{1, 7}, {9, 10}, {12, 21}, {130, 131}}},
        {kRlo, {{1, 7}, {9, 10}, {12, 21}, {28, 28}, {40, 45}, {63, 64}, {72, 77}, {80, 85}}},
        {kOperand, {{30, 33}, {40, 45}, {57, 58}, {65, 66}, {86, 90}, {101, 101}, {130, 131}}},
        {kAccumulators, {{30, 33}, {40, 45}, {50, 52}, {54, 56}, {59, 66}, {69, 70}, {72, 77},
                         {80, 90}, {101, 101}}},
    };
    std::array<uint8_t, kStatusClassCount> table{};
    for (const ClassBit& entry : bits)
        for (auto [low, high] : entry.ranges)
            for (int c = low; c <= high; ++c) table[static_cast<size_t>(c)] |= entry.bit;
    return table;
}

// The record of a statement, when it has one.
const uint8_t* recordOf(const EditorTables& tables, int16_t statement) {
    // As the formatters below read it, a record holds the RLO in bit 0 of byte 0, the accumulators
    // in bytes 1-2 and 3-4, the status or operand in bytes 5-6 and the indirect address in bytes
    // 7-8.
    if (tables.statusEntries == nullptr) return nullptr;
    // Records are numbered from the first recorded statement. With statusFirstStatement 12 and
    // statusCounter 5, statement 14 has record 2, while 11 (index -1) and 17 (index 5) have none.
    const int index = statement - static_cast<int>(tables.statusFirstStatement);
    if (index < 0 || index >= tables.statusCounter || index >= kStatusMaxRecords) return nullptr;
    return tables.statusEntries[index];
}

int16_t classOf(const BlockContext& context, int16_t statement) {
    return rgetlsym(context, statement);
}

bool shows(const BlockContext& context, int16_t statement, uint8_t bit) {
    // A class outside the table shows nothing; the range check has to come before the lookup.
    const int16_t cls = classOf(context, statement);
    return cls >= 0 && cls < kStatusClassCount && (statusValueClassTable[static_cast<size_t>(cls)] & bit) != 0;
}

// Low byte first: the bytes 34 12 give 0x1234.
uint16_t word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

void zeroPadded(char* text, unsigned value, int width) {
    // The width is a minimum, the 9 a limit: text needs room for eight characters and the
    // terminator. 42 with width 6 gives "000042".
    std::snprintf(text, 9, "%0*u", width, value);
}

// A value right-aligned in 6 characters, or two blanks and 4 hex digits.
void valueText(char* text, int value, uint16_t hex) {
    // The mask keeps a negative value to four digits: -1 gives "  FFFF" in hex and "    -1" in
    // decimal. Both forms are six characters wide, so switching between them leaves nothing of the
    // other behind.
    if (hex != 0)
        std::snprintf(text, 9, "  %04X", static_cast<unsigned>(value) & 0xFFFF);
    else
        std::snprintf(text, 9, "%6d", value);
}

RequestContext* requestOf(StatusDisplayRecord& record, const char* place) {
    // A result that is not null also has a request record, so callers may use request->request
    // without a check of their own. The session is not tested here.
    if (record.context == nullptr || record.context->request == nullptr) {
        showMessage(kMsgLine, msg::kInternalError, place);
        return nullptr;
    }
    return record.context;
}

// The attribute refusal of a block not to be shown: 481 marked, 423
// approved, 422 locked.
void showStatusRefusal(uint16_t bits) {
    // The order decides when several bits are set: 0x0C reports the block as marked (481). Bits
    // other than 0x08 and 0x04 end in the locked message.
    const uint16_t message = (bits & 0x08) ? msg::kMarkedNotShown
                             : (bits & 0x04) ? msg::kApprovedNotShown
                                             : msg::kLockedNotShown;
    showMessage(kMsgLine, message);
}

// The block becomes empty: no statements, not changed.
void emptyBlock(BlockContext& context, SessionRecord& session) {
    // Callers first get a 1 from confirmSaveChanges, because the statements are gone afterwards.
    // The session's name is emptied as well, so that it does not name a block the context no
    // longer holds.
    clearBlockContext(context);
    clearBlockModified();
    if (session.lastBlockName != nullptr) session.lastBlockName[0] = '\0';
}

void setLastBlockName(SessionRecord& session, const char* name) {
    // A name that is too long is cut to the size of the session's buffer and still terminated.
    if (session.lastBlockName == nullptr) return;
    std::snprintf(session.lastBlockName, kLastBlockNameSize, "%s", name);
}

}  // namespace

// Filled while the program's globals are initialized; an initializer in another source file cannot
// rely on it being ready.
const std::array<uint8_t, kStatusClassCount> statusValueClassTable = makeClassTable();

// Bit 0 decides whether showStatusPanelValues shows the panel or hides it; the other bits are not
// looked at there.
uint16_t g_statusPanelVisible = 0;

// Called through the pointer by statusCycle, so another chooser can take its place. It must fill
// the trigger and the block name, and return 0 to leave, a main menu hotkey, or another value to
// confirm the choice.
StatusChooser g_statusChooser = showProgramStructure;

// ---------------------------------------------------------------------------
// Value texts
// ---------------------------------------------------------------------------

uint16_t formatStatusIndirect(char* text, const BlockContext& context, const EditorTables& tables,
                              int16_t statement) {
    // Like the other formatters, returns 0 and leaves text as it was when the statement has no
    // record or its class does not show this value. The caller therefore clears the old text
    // itself.
    const uint8_t* r = recordOf(tables, statement);
    if (r == nullptr || !shows(context, statement, statusvalue::kIndirect)) return 0;
    const uint16_t code = context.image[statement].code;
    // The class only says that an indirect address is possible; this bit of the statement's code
    // says that this statement has one.
    if ((code & kIndirectFlag) == 0) return 0;
    if ((code & 0xFC00) == 0xE000) {
        zeroPadded(text, r[7], 3);
        return 1;
    }
    // Bits 4-7 of the code choose the notation of the address: a plain number, or two parts with a
    // point.
    switch (code & 0xF0) {
    case 0x10: case 0x50: case 0x90:
        zeroPadded(text, word(r + 7), 6);
        break;
    case 0x20: case 0x30: case 0x40: case 0x60:
        // Byte 8 stands before the point and byte 7 behind it: r[8] = 10 and r[7] = 5 give
        // "010.05". The remainder holds the second part to two digits.
        std::snprintf(text, 9, "%03u.%02u", static_cast<unsigned>(r[8]), static_cast<unsigned>(r[7]) % 100);
        break;
    case 0x70:
        // Here the bytes change places: r[7] = 12 and r[8] = 3 give "0012.3".
        std::snprintf(text, 9, "%04u.%01u", static_cast<unsigned>(r[7]), static_cast<unsigned>(r[8]) % 10);
        break;
    case 0x80:
        zeroPadded(text, r[7], 6);
        break;
    default:
        std::strcpy(text, " Hello?");
        break;
    }
    return 1;
}

uint16_t formatStatusBit(char* text, const BlockContext& context, const EditorTables& tables,
                         int16_t statement) {
    const uint8_t* r = recordOf(tables, statement);
    if (r == nullptr || !shows(context, statement, statusvalue::kStatus)) return 0;
    // The status is bit 0 of byte 5, the byte that formatStatusOperand reads as the low half of
    // its word.
    std::strcpy(text, (r[5] & 1) ? "1" : "0");
    return 1;
}

uint16_t formatStatusRlo(char* text, const BlockContext& context, const EditorTables& tables,
                         int16_t statement) {
    const uint8_t* r = recordOf(tables, statement);
    if (r == nullptr || !shows(context, statement, statusvalue::kRlo)) return 0;
    // Only bit 0 of byte 0 is the result of logic operation; the rest of the byte is ignored.
    std::strcpy(text, (r[0] & 1) ? "1" : "0");
    return 1;
}

uint16_t formatStatusOperand(char* text, const BlockContext& context, const EditorTables& tables,
                             int16_t statement, uint16_t hex) {
    const uint8_t* r = recordOf(tables, statement);
    if (r == nullptr || !shows(context, statement, statusvalue::kOperand)) return 0;
    const uint16_t code = context.image[statement].code;
    // The operand is unsigned, so FF FF shows as 65535, whereas the accumulators below show it as
    // -1.
    int value = word(r + 5);
    // Classes 130 and 131 show a status and an operand. Unless bits 2-3 of the code are 10 in
    // binary, the operand is byte 6 alone: with bytes 5-6 as 01 2A the status is 1 and the operand
    // 42, not the word 10753.
    if ((code & 0x0C) != 8 && classOf(context, statement) > 128) value = r[6];
    valueText(text, value, hex);
    return 1;
}

uint16_t formatStatusAccu(char* text, const BlockContext& context, const EditorTables& tables,
                          int16_t statement, uint16_t hex) {
    const uint8_t* r = recordOf(tables, statement);
    if (r == nullptr || !shows(context, statement, statusvalue::kAccumulators)) return 0;
    // The cast gives the word its sign before it is widened to int: FF FF shows as -1 and 00 80 as
    // -32768.
    valueText(text, static_cast<int16_t>(word(r + 1)), hex);
    return 1;
}

uint16_t formatStatusAuxAccu(char* text, const BlockContext& context, const EditorTables& tables,
                             int16_t statement, uint16_t hex) {
    const uint8_t* r = recordOf(tables, statement);
    if (r == nullptr || !shows(context, statement, statusvalue::kAccumulators)) return 0;
    // Same class bit as the first accumulator, so the two appear together; this one lies in bytes
    // 3-4.
    valueText(text, static_cast<int16_t>(word(r + 3)), hex);
    return 1;
}

// ---------------------------------------------------------------------------
// The recording
// ---------------------------------------------------------------------------

const uint8_t* statusRecordOfStatement(const EditorTables& tables, int16_t statement) {
    // The pointer leads into tables.statusEntries, whose records the next poll overwrites; it is
    // not for keeping.
    return recordOf(tables, statement);
}

StatusDisplayRecord* statusRecordOf(RequestContext& request) {
    // Follows request, connection and display record, and stops with a message at the first one
    // missing.
    if (request.request == nullptr || request.request->connection == nullptr ||
        request.request->connection->statusDisplay == nullptr) {
        showMessage(kMsgLine, msg::kInternalError, "AO");
        return nullptr;
    }
    StatusDisplayRecord* record = request.request->connection->statusDisplay;
    // The first request context to arrive stays; a later call with another one does not replace
    // it.
    if (record->context == nullptr) record->context = &request;
    return record;
}

uint16_t setStatusTrigger(EditorTables& tables, StatusDisplayRecord& record, const BlockContext& context,
                          int16_t first, uint16_t scans, uint16_t statements) {
    // Starts a recording at statement first. pollStatusValues then needs the same first, or the
    // values stand beside the wrong statements.
    RequestContext* request = requestOf(record, "setStatusTrigger");
    if (request == nullptr) return 0;
    // Set before the request, since recordOf counts its records from here.
    tables.statusFirstStatement = static_cast<uint16_t>(first);
    // The controller is given the position within the code, not in the image: with the code
    // starting at 5, statement 12 is sent as offset 7, bytes 07 00.
    const auto offset = static_cast<uint16_t>(first - blockCodeStart(context));
    const uint8_t data[5] = {static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8),
                             static_cast<uint8_t>(scans), static_cast<uint8_t>(scans >> 8),
                             static_cast<uint8_t>(std::min<uint16_t>(statements, kStatusMaxStatements))};
    uint8_t reply[kShortReply] = {};
    // For program kinds 0 and 1 the fifth byte, the number of statements, is not sent.
    const int16_t length = g_programKind < 2 ? 4 : 5;
    const uint16_t result = onlineRequest(kStartRecording, length, kShortReply, data, reply, *request);
    // data and reply live on this function's stack, so the request record must not keep pointing
    // to them after the return.
    request->request->sendData = nullptr;
    request->request->replyBuffer = nullptr;
    return result;
}

void storeStatusReply(EditorTables& tables, const BlockContext& context, int16_t first,
                      const uint8_t* reply, int received) {
    // Emptied first, so that an early return leaves no old values on display.
    tables.statusCounter = 0;
    if (received < 1 || tables.statusEntries == nullptr) return;
    // Only what was received counts: the count byte may name more records
    // than were sent, and no more than 70 fit.
    const int present = std::min<int>(reply[0], (received - 1) / kStatusRecordBytes);
    // Two counts are needed: present tells where the records end in the reply, count how many are
    // kept. With 80 records received, 70 are kept but the tail is still looked for behind the
    // 80th.
    int count = std::min(present, kStatusMaxRecords);
    // The records are put in order in a copy; statusEntries receives the finished result only.
    std::vector<std::array<uint8_t, kStatusRecordBytes>> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        std::memcpy(records[static_cast<size_t>(i)].data(), reply + 1 + i * kStatusRecordBytes,
                    kStatusRecordBytes);
    if (tables.statusOperands != nullptr) {
        auto* tail = reinterpret_cast<uint8_t*>(tables.statusOperands);
        // Cleared before the copy, so that a reply with a short tail leaves zeros there and not
        // the bytes of the previous poll.
        std::memset(tail, 0, kStatusTailBytes);
        const int from = 1 + present * kStatusRecordBytes;
        const int bytes = std::clamp(received - from, 0, kStatusTailBytes);
        if (bytes > 0) std::memcpy(tail, reply + from, static_cast<size_t>(bytes));
    }

    // Line the records up with the statements: the controller records a
    // call with parameters behind its parameter statements.
    const int statementCount = std::min<int>(context.statementCount, kStatementMapEntries);
    // Record i belongs to statement first + i once the pass has reached it. The size is read anew
    // each time, because the body adds and removes records.
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const int s = first + i;
        // Records past the last statement have nothing to stand beside and are dropped.
        if (s < 0 || s >= statementCount) {
            records.resize(static_cast<size_t>(i));
            break;
        }
        const uint16_t code = context.image[s].code;
        // The kind byte must be 0 as well: a parameter statement may hold a value whose top six
        // bits look like such a call.
        if ((code & 0xFC00) != kCallWithParameters || context.statementKinds[s][0] != 0) continue;
        int p = 0;
        int q = 0;
        // The call takes two positions, s and s + 1, so its parameters start at s + 2 and run to
        // the next statement of kind 0. Only those of kind 1 (p) decide how far back the call's
        // record is fetched from.
        for (int t = s + 2; t < statementCount && context.statementKinds[t][0] != 0; ++t) {
            if (context.statementKinds[t][0] == 1) ++p;
            else if (context.statementKinds[t][0] == 2) ++q;
        }
        const auto at = records.begin() + i;
        if (p == 0 && q == 0) {
            // Without parameters the record is already in its place and is only doubled for the
            // call's second position.
            records.insert(at + 1, *at);
        } else if (i + p < static_cast<int>(records.size())) {
            // With p = 2 the reply has P1 P2 C, the statements need C C P1 P2. The record is
            // copied by value, since the erase moves others into its place, and the insert starts
            // from a new begin() because the erase may invalidate the iterator at.
            const auto call = records[static_cast<size_t>(i + p)];
            records.erase(at + p);
            records.insert(records.begin() + i, 2, call);
        } else {
            // The reply ended before the call's own record. Its parameter records cannot be
            // assigned without it, so everything from the call on is dropped.
            records.resize(static_cast<size_t>(i));
            break;
        }
        // Each call lined up adds one record; what is pushed beyond the limit falls off at the
        // end, otherwise the copy below would overrun statusEntries.
        if (records.size() > static_cast<size_t>(kStatusMaxRecords)) records.resize(kStatusMaxRecords);
    }
    count = static_cast<int>(records.size());
    for (int i = 0; i < count; ++i)
        std::memcpy(tables.statusEntries[i], records[static_cast<size_t>(i)].data(), kStatusRecordBytes);
    // Set last, to the number really copied; recordOf trusts it as its upper bound.
    tables.statusCounter = static_cast<uint16_t>(count);
}

uint16_t pollStatusValues(EditorTables& tables, StatusDisplayRecord& record, const BlockContext& context,
                          int16_t first) {
    // One round of the display: pause, fetch, store. The result goes back unchanged, and one that
    // is not 0 does not prove that values were stored; statusCounter tells that.
    RequestContext* request = requestOf(record, "pollStatusValues");
    if (request == nullptr) return 0;
    // The pause paces the display: it sleeps, the key check before it
    // returned at once.
    plat::system().sleepMs(kPollPauseMs);
    // A poll that fails or is broken off thus leaves the display without values instead of with
    // old ones.
    tables.statusCounter = 0;
    std::vector<uint8_t> reply(kStatusReplyBytes, 0);
    // The values come in reply fragments, and every fragment fetched would
    // step the progress window, which then stands over the values that the
    // display shows for as long as the recording runs: the poll shows no
    // progress, and the window is as it was for what comes after.
    const int16_t progress = g_waitBarState;
    endWaitProgress();
    const uint16_t result = onlineRequest(kFetchValues, 0, kStatusReplyBytes, nullptr, reply.data(), *request);
    // A state below kWaitBarOpenLimit belongs to the progress just ended, so it comes back as
    // closed; any other state is put back as it was.
    g_waitBarState = progress < kWaitBarOpenLimit ? kWaitBarClosed : progress;
    RequestRecord& r = *request->request;
    const int received = std::clamp<int>(r.replyLength, 0, kStatusReplyBytes);
    // Values are taken only from a completed request that was not broken off by Escape and whose
    // reply is of the values type. Anything else leaves the count at 0.
    const bool take = result != 0 && result != 7 && g_escapeSeen != 1 && (r.replyCode & 0xFF) == kReplyValues;
    // The buffer dies with this function; the length and the reply code have already been read
    // from the record.
    r.replyBuffer = nullptr;
    if (take) storeStatusReply(tables, context, first, reply.data(), received);
    return result;
}

uint16_t stopStatus(StatusDisplayRecord& record) {
    // Only the recording in the controller ends. The records of the last poll stay in the tables
    // and can still be formatted.
    RequestContext* request = requestOf(record, "stopStatus");
    if (request == nullptr) return 0;
    uint8_t reply[kShortReply] = {};
    const uint16_t result = onlineRequest(kStopRecording, 0, kShortReply, nullptr, reply, *request);
    request->request->replyBuffer = nullptr;
    return result;
}

// ---------------------------------------------------------------------------
// The scan count
// ---------------------------------------------------------------------------

namespace {

// Digits only; on confirmation the count must lie in 1..65534 (286).
uint16_t isScanCountInput(FieldEditData& data) {
    // Keys above 255 pass before any check, so the field can be left without the range test;
    // askScanCount therefore tests the number again.
    if (data.key > 255) return kFieldAccept;
    if (data.key == kKeyEnter || data.event == kFieldEventLeave) {
        // Reads the whole field, not the key: "00000" and "65535" are refused, and the user stays
        // in the field.
        const long value = std::strtol(data.buffer, nullptr, 10);
        if (value < 1 || value > 65534) {
            showMessage(kMsgLine, msg::kScanCountRange);
            return kFieldReject;
        }
        return kFieldAccept;
    }
    // Has to pass before the character check, which lets only digits through.
    if (data.key == kKeyBackspace) return kFieldAccept;
    return checkCharSet(data);
}

constexpr uint16_t kScanFieldOptions = kFieldZeroFill | kFieldPadded | kFieldFixedLength |
                                       kFieldKeepInside | kFieldKeepUpDown | kFieldKeepOnTyping;

}  // namespace

uint16_t askScanCount(uint16_t& scans) {
    int16_t savedColumn = 0;
    int16_t savedRow = 0;
    // The cursor is moved by the field and goes back to this place when the window closes.
    win_getScreenCursor(&savedColumn, &savedRow);
    uint16_t handle = kWinOnTop;
    // Without a window the function returns 0 and scans keeps its value, just as after Escape.
    if (!setwindow(&handle, g_colorOnlinePassive, 2, g_colorOnlinePassive, 20, 15, 30, 5)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    const auto window = static_cast<int16_t>(handle);
    win_writeText(window, 1, 1, kAttrWindow, "Enter number of scans: ");
    win_show(window);
    char text[6] = {};
    // kLastLoop is not offered as a number; the field starts at 00001 instead. Five digits are
    // enough for every uint16_t, and the sixth byte is the terminator.
    std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(scans == kLastLoop ? 1 : scans));
    FieldEditData data;
    // Fills the character set that checkCharSet tests each key against; it must be done before the
    // field is edited.
    parseCharSet("0-9", data.ranges, data.singles);
    uint16_t result = 0;
    for (;;) {
        int16_t caret = 0;
        const uint16_t left = editField(window, 10, 3, kAttrWindow, 5, caret, "_____", text,
                                        isScanCountInput, data, kScanFieldOptions);
        if (left == kFieldEsc) break;
        const long value = std::strtol(text, nullptr, 10);
        // Only Enter with a number in range ends the loop here. Any other way out of the field,
        // apart from Escape, opens it again with the text typed so far.
        if (left == kFieldEnter && value >= 1 && value <= 65534) {
            scans = static_cast<uint16_t>(value);
            result = 1;
            break;
        }
    }
    win_close(window);
    win_setScreenCursor(savedColumn, savedRow);
    return result;
}

// ---------------------------------------------------------------------------
// The status panel of the ladder view
// ---------------------------------------------------------------------------

namespace {
constexpr int16_t kPanelWidth = 20;
constexpr int16_t kPanelHeight = 8;
const char* const kPanelLabels[6] = {"Ind.Adr: ", "Status :", "RLO    : ",
                                     "Operand:", "Accu   : ", "AuxAccu: "};

// Asked anew at each use, so that the panel follows the current screen size.
ScreenInfo screenInfo() {
    ScreenInfo info{};
    win_getScreenInfo(&info);
    return info;
}
}  // namespace

int16_t drawStatusPanel(int16_t& window) {
    // Creates the panel and its fixed labels but does not show it; that is left to
    // showStatusPanelValues. On 80 columns and 25 rows it is placed at column 60, row 15.
    const ScreenInfo info = screenInfo();
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorOnlineActive, 2, g_colorOnlineActive,
                   static_cast<int16_t>(info.columns - kPanelWidth),
                   static_cast<int16_t>(info.rows - 10), kPanelWidth, kPanelHeight)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        // A negative handle makes showStatusPanelValues return at once, so the display goes on
        // without a panel.
        window = -1;
        return -1;
    }
    window = static_cast<int16_t>(handle);
    for (int i = 0; i < 6; ++i) win_writeText(window, 1, static_cast<int16_t>(i + 1), kAttrWindow, kPanelLabels[i]);
    return window;
}

void showStatusPanelValues(int16_t& window, const BlockContext& context, const EditorTables& tables,
                           uint16_t hex) {
    if (window < 0) return;
    const ScreenInfo info = screenInfo();
    WindowInfo panel{};
    win_getInfo(window, &panel);
    int16_t column = 0;
    int16_t row = 0;
    win_getScreenCursor(&column, &row);
    const auto rightColumn = static_cast<int16_t>(info.columns - kPanelWidth);
    const auto panelRow = static_cast<int16_t>(info.rows - 10);
    // The panel keeps to the half without the cursor: on 80 columns a cursor at 45 sends it to
    // column 0, one at 10 to column 60. It is moved only when it stands on the wrong side, not at
    // each refresh.
    if (column >= info.columns / 2 && panel.x != 0)
        win_moveResize(window, 0, panelRow, kPanelWidth, kPanelHeight);
    else if (column < info.columns / 2 && panel.x == 0)
        win_moveResize(window, rightColumn, panelRow, kPanelWidth, kPanelHeight);

    const int16_t statement = context.currentStatement;
    // The cursor is on a statement outside the recording: there is nothing to show, so the panel
    // disappears until it is back on one with a record.
    if (recordOf(tables, statement) == nullptr) {
        win_hide(window);
        return;
    }
    // The formatters write nothing for a value the statement lacks, so the previous statement's
    // values must be blanked first.
    for (int16_t r = 1; r <= 6; ++r) win_writeText(window, 10, r, kAttrWindow, "        ");
    char text[16] = {};
    if (formatStatusIndirect(text, context, tables, statement)) win_writeText(window, 10, 1, kAttrWindow, text);
    if (formatStatusBit(text, context, tables, statement)) win_writeText(window, 10, 2, kAttrWindow, text);
    if (formatStatusRlo(text, context, tables, statement)) win_writeText(window, 10, 3, kAttrWindow, text);
    if (formatStatusOperand(text, context, tables, statement, hex)) win_writeText(window, 10, 4, kAttrWindow, text);
    if (formatStatusAccu(text, context, tables, statement, hex)) win_writeText(window, 10, 5, kAttrWindow, text);
    if (formatStatusAuxAccu(text, context, tables, statement, hex)) win_writeText(window, 10, 6, kAttrWindow, text);
    // The rows are filled before the window is shown, so that it does not appear with the previous
    // values.
    if (g_statusPanelVisible & 1) win_show(window);
    else win_hide(window);
}

// ---------------------------------------------------------------------------
// "Last displayed block" and the block and trigger choice
// ---------------------------------------------------------------------------

namespace {

// Reads the block named by the session's last block name and checks its
// attributes: 1 loaded and showable, else 0 (after 481, 423 or 422 for a
// refused block).
uint16_t loadShowableBlock(BlockContext& context, RequestContext& request, uint16_t selector) {
    // The block is read before its attributes can be judged, so a refused one has already taken
    // the place of the former block in the context.
    if (readBlockFromController(context, request) == 0) return 0;
    const uint16_t bits = blockAttributeBits(context, selector);
    // Selector 6 also lets a marked block through when its high four bits are 2: 0x28 is accepted,
    // 0x48 and 0x20 are not. For other selectors any bit refuses the block.
    const bool accepted = selector == 6 ? (bits == 0 || ((bits & 0x08) && (bits & 0xF0) == 0x20)) : bits == 0;
    if (!accepted) {
        showStatusRefusal(bits);
        return 0;
    }
    fillCallLabelsFromController(context, request);
    return 1;
}

uint16_t blockStatusFromController(EditorTables& tables, BlockContext& context, StatusDisplayRecord& record,
                                   int16_t segment) {
    // Finds the block of the trigger set in the controller, loads it and opens it in the editor at
    // the wanted segment. Each step that fails returns 0, and the bits 0x01, 0x02 and 0x04 in
    // record.flags show how far it got.
    RequestContext* request = requestOf(record, "startBlockStatus");
    if (request == nullptr || request->session == nullptr) return 0;
    SessionRecord& session = *request->session;
    // Noted now, because loading the block may change the current statement.
    const int16_t remembered = context.currentStatement;
    // Settled before anything is read, since the block from the controller replaces the edited
    // one.
    if (isBlockModified() != 0) {
        if (confirmSaveChanges(context, session, kAskSaveBlock) != 1) return 0;
        emptyBlock(context, session);
    }

    std::array<uint8_t, kStatusTriggerBytes> trigger{};
    uint8_t* savedTrigger = record.trigger;
    // The record borrows this local buffer. Restore puts the old pointer back on every return, and
    // at the last one only after edit has finished, so the buffer is valid throughout the editing.
    record.trigger = trigger.data();
    struct Restore {
        StatusDisplayRecord& record;
        uint8_t* saved;
        ~Restore() { record.trigger = saved; }
    } restore{record, savedTrigger};

    const uint16_t read = onlineRequest(kReadTrigger, 0, kStatusTriggerBytes, nullptr, trigger.data(), *request);
    RequestRecord& r = *request->request;
    // A failed request counts as nothing received, whatever length the record still holds.
    const int received = read == kRequestDone ? std::clamp<int>(r.replyLength, 0, kStatusTriggerBytes) : 0;
    r.replyBuffer = nullptr;
    if (read != kRequestDone || (r.replyCode & 0xFF) != kReplyTrigger) {
        // A rejected request has shown its reply's message already.
        if (read == kRequestDone) showMessage(kMsgLine, msg::kReply96);
        return 0;
    }
    // Only the entries received count: a short reply names no block by its
    // missing entries.
    int entry = -1;
    // Entries have four bytes, and 0xFF in the first marks an unused one; the search runs
    // backwards, so the last used entry wins. With 10 bytes received it starts at 10 / 4 - 1 =
    // entry 1, with 3 bytes it does not start at all.
    for (int e = std::min(15, received / 4 - 1); e >= 0; --e) {
        if (trigger[static_cast<size_t>(e * 4)] != 0xFF) {
            entry = e;
            break;
        }
    }
    char name[kLastBlockNameSize] = {};
    if (entry >= 0) {
        makeBlockName(trigger[static_cast<size_t>(entry * 4)], trigger[static_cast<size_t>(entry * 4 + 1)], name);
        record.flags |= 0x01;
    }
    // Catches the missing entry too, as name is then still empty. Accepted are five characters
    // with B as the second and no question mark, such as "FB012".
    if (std::strlen(name) != 5 || name[1] != 'B' || std::strchr(name, '?') != nullptr) {
        showMessage(kMsgLine, msg::kBlockRefused84);
        return 0;
    }
    // Must precede the load, which reads the block that the session names.
    setLastBlockName(session, name);
    std::memcpy(record.blockName, name, sizeof record.blockName - 1);
    record.blockName[sizeof record.blockName - 1] = '\0';

    record.flags |= 0x02;
    if (loadShowableBlock(context, *request, 0x14) == 0) return 0;
    // Set only for a block that was loaded and may be shown; statusCycle relies on this bit to
    // decide whether there is a block to go back to.
    record.flags |= 0x04;
    const int count = context.statementCount;
    const int start = static_cast<int>(blockCodeStart(context));
    // A negative segment stands for no choice: the cursor returns to its former statement.
    if (segment < 0) {
        context.currentStatement = remembered;
    } else {
        int last = -1;
        int chosen = -1;
        for (int s = start; s < count && s < kStatementMapEntries; ++s) {
            if (rgetlsym(context, static_cast<int16_t>(s)) != iclass::kSegmentOrLabel) continue;
            last = s;
            // The low nine bits are compared with the segment number. With 1, 3 and 5 in the
            // block, 4 leads to 5, the next higher one; 9 finds none and falls back to the last,
            // again 5.
            if ((context.image[s].code & 0x1FF) >= segment) {
                chosen = s;
                break;
            }
        }
        if (chosen < 0) chosen = last;
        // In a block without such statements the position stays as the load left it.
        if (chosen >= 0) context.currentStatement = static_cast<int16_t>(chosen);
    }
    return edit(tables, request, context, session, 0, 0, 1);
}

uint16_t statusCycle(EditorTables& tables, RequestContext& request, BlockContext& context, SessionRecord& session,
                     int16_t loadFlag) {
    // Lets the user choose block and trigger, sends the trigger and, if loadFlag asks for it,
    // loads the block. In record.flags, 0x100 stands for a confirmed trigger, 0x20 for a read
    // begun, 0x40 for a new block loaded and 0x04 for the former one.
    StatusDisplayRecord* found = statusRecordOf(request);
    if (found == nullptr) return 0;
    StatusDisplayRecord& record = *found;
    if (isBlockModified() != 0) {
        const int16_t answer = confirmSaveChanges(context, session, kAskSaveBlock);
        // The question may be answered with a main menu hotkey; it is handed on so that the caller
        // can follow it.
        if (answer != 1) return mainMenuHotkey(answer) != 0 ? static_cast<uint16_t>(answer) : 0;
        emptyBlock(context, session);
    }
    std::array<uint8_t, kStatusTriggerBytes> trigger{};
    uint8_t* savedTrigger = record.trigger;
    // Put back by hand near the end, not by a destructor: a return added between here and there
    // would leave the record pointing to a dead buffer.
    record.trigger = trigger.data();
    // The name to go back to when the chosen block is refused.
    char remembered[kLastBlockNameSize] = {};
    if (session.lastBlockName != nullptr) std::memcpy(remembered, session.lastBlockName, sizeof remembered);
    // The name of the block the context holds: a read that fails leaves
    // the context as it was, a refused block stays in it.
    BlockNameKeeper held(session);
    char chosen[kLastBlockNameSize] = {};
    uint16_t hotkey = 0;

    for (;;) {
        // Repeated in each round, because the refusal messages may have covered the window.
        if (record.workWindow > 0) {
            win_toFront(record.workWindow);
            win_show(record.workWindow);
        }
        showMessage(kMsgToFront, 0);
        // The chooser fills trigger and chosen. Both keep their contents after a refusal, so the
        // next round starts from the last choice.
        const int16_t choice = static_cast<int16_t>(g_statusChooser(
            1, trigger.data(), chosen, static_cast<uint16_t>(record.workWindow), tables, context, request));
        if (const uint16_t command = mainMenuHotkey(choice)) {
            hotkey = command;
            break;
        }
        if (choice == 0) break;
        // Set by the user's choice, not by the controller's answer to the request that follows.
        record.flags |= 0x100;
        uint8_t reply[kShortReply] = {};
        onlineRequest(kSendTrigger, kStatusTriggerBytes, kShortReply, trigger.data(), reply, request);
        request.request->sendData = nullptr;
        request.request->replyBuffer = nullptr;
        // Without loadFlag, or without a full block name, sending the trigger was the whole task.
        if (loadFlag == 0 || std::strlen(chosen) != 5) break;
        record.flags |= 0x10;
        setLastBlockName(session, chosen);
        showMessage(kMsgTemporaryPrompt, msg::kReadingBlockFromController);
        record.flags |= 0x20;
        // A failed read ends the choice with 0x40 unset; the former block is then dealt with below
        // the loop.
        if (readBlockFromController(context, request) == 0) {
            closeTemporaryPrompt();
            break;
        }
        // Has to come while the session still carries the name just read, and before the
        // attributes are judged, because a refused block is in the context too.
        held.keep();
        const uint16_t bits = blockAttributeBits(context, 6);
        // The same rule as for selector 6 in loadShowableBlock; the two must be changed together.
        if (bits == 0 || ((bits & 0x08) && (bits & 0xF0) == 0x20)) {
            fillCallLabelsFromController(context, request);
            record.flags |= 0x40;
            closeTemporaryPrompt();
            break;
        }
        closeTemporaryPrompt();
        showStatusRefusal(bits);
        // The chooser comes back over the message: the user acknowledges
        // the refusal first, so that it is read before it goes.
        showMessage(kMsgLine, 0);
        showMessage(kMsgRemoveByFlags, kRemoveMessageLine);
        // Undoes the choice before the next round, so that leaving the chooser then finds the
        // former name in the session.
        record.flags &= static_cast<uint16_t>(~0x10);
        setLastBlockName(session, remembered);
    }
    // A block was on display before and no new one took its place. A refused block may have
    // overwritten it in the context, so it is read again.
    if (hotkey == 0 && (record.flags & 0x04) && !(record.flags & 0x40)) {
        showMessage(kMsgTemporaryPrompt, msg::kReadingBlockFromController);
        record.flags &= static_cast<uint16_t>(~0x10);
        // If no trigger was confirmed, the former name counts; otherwise the name stays as the
        // loop left it.
        if (!(record.flags & 0x100)) setLastBlockName(session, remembered);
        if (session.lastBlockName == nullptr || session.lastBlockName[0] == '\0' ||
            readBlockFromController(context, request) == 0) {
            // Without the block the bit must go, or the result below would report a block that is
            // not there.
            record.flags &= static_cast<uint16_t>(~0x04);
        } else {
            held.keep();
            fillCallLabelsFromController(context, request);
        }
        closeTemporaryPrompt();
    }
    // The name that outlives the cycle names the block in the editor.
    held.restore();
    if (record.workWindow > 0) win_hide(record.workWindow);
    record.trigger = savedTrigger;
    if (hotkey != 0) return hotkey;
    // 0x144 joins 0x100, 0x40 and 0x04: the result is 1 when a trigger was confirmed or a block is
    // there to show. This function itself clears only 0x10 and 0x04, so other bits already set in
    // record.flags count as well.
    return (record.flags & 0x144) != 0 ? 1 : 0;
}

uint16_t transferEditedBlock(EditorTables& tables, BlockContext& context, RequestContext& request) {
    if (request.session == nullptr) {
        showMessage(kMsgLine, msg::kInternalError, "sendEditedBlock");
        return 0;
    }
    SessionRecord& session = *request.session;
    uint16_t sent = 0;
    // The comments are stored only after a Yes, and nothing is sent unless that succeeds. A No
    // skips the sending but not the saving at the end.
    if (showMessage(kMsgQuestionYes, msg::kOverwriteInController, session.lastBlockName) == kAnswerYes &&
        storeBlockComments(context, session) == 1) {
        auto* words = reinterpret_cast<uint16_t*>(context.image);
        uint16_t stamp[2] = {};
        getBlockTimeStamp(stamp);
        // The new time goes into the header before the check words are updated and the image is
        // swapped, so that the block sent carries it.
        words[6] = stamp[0];
        words[7] = stamp[1];
        updateBlockCheckWords(context);
        // Read before the swap, which changes the byte order of the image. A length of 521 is
        // still sent, 522 is not.
        const uint16_t units = words[9];
        if (units < 522) {
            const std::size_t imageWords = std::size_t{kImageUnits} * 2;
            // Swaps the editor's own image in place, not a copy. A result of 0 is taken as not
            // swapped: nothing is sent and no swap back follows.
            const uint32_t bytes = swapBlockToController(words, imageWords);
            if (bytes != 0) {
                uint8_t reply[kShortReply] = {};
                const uint16_t result = onlineRequest(kSendBlock, static_cast<int16_t>(bytes), kShortReply,
                                                      words, reply, request);
                request.request->sendData = nullptr;
                request.request->replyBuffer = nullptr;
                // Done whatever the controller answered, because saving and further editing need
                // the image in the editor's order.
                swapBlockFromController(words, imageWords);
                sent = result != 0 ? 1 : 0;
            }
        } else {
            // Too long for the controller: it is not sent, and the user is
            // told so; the file keeps the edit.
            showMessage(kMsgLine, msg::kBlockTooLongToSend);
        }
    }
    // Reached on each path after the session check, so the edit gets into the file even if the
    // controller did not take it.
    const uint16_t saved = saveEditorBlock(tables, context, session, kSaveFromEditor);
    // Both must succeed: a block that was saved but declined for the controller still gives 0.
    return (sent == 1 && saved == 1) ? 1 : 0;
}

}  // namespace

// The functions behind the dispatcher's and the session's calls (see
// online/seams.cpp for their seams).
uint16_t runStatusCycleNow(EditorTables& tables, RequestContext& request, BlockContext& context,
                           SessionRecord& session, int16_t flag) {
    // statusCycle is local to this file; this function makes it callable from outside and passes
    // on its result, 0, 1 or a main menu hotkey.
    return statusCycle(tables, request, context, session, flag);
}
uint16_t startBlockStatusNow(EditorTables& tables, BlockContext& context, StatusDisplayRecord& record,
                             int16_t segment) {
    // The argument order is kept. The request context is not passed separately, it comes from the
    // display record.
    return blockStatusFromController(tables, context, record, segment);
}
uint16_t sendEditedBlockNow(EditorTables& tables, BlockContext& context, RequestContext& request) {
    // Needs a request with a session; the result is 1 only for a block both sent and saved.
    return transferEditedBlock(tables, context, request);
}
