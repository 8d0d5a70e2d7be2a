// "Status and Forcing", the screen behind "Display variables": the table
// of up to 32 operands read from the controller, edited by the user, shown
// with their values (F4), and for standard programs given nominal values
// that the controller forces (F6: requests 48, 50 and 52).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/lang.h"
#include "online/messages.h"
#include "online/online.h"
#include "platform/calltrace.h"
#include "print/print.h"
#include "ui/field.h"
#include "ui/menubar.h"
#include "ui/messages.h"
#include "ui/softkeys.h"
#include "ui/ui.h"

using namespace varstatus;

namespace {

// Request codes handed to send(). open() reads with 38, 49 and 51, each able to end the screen
// before it is shown; control() writes with 48, 50 and 52, in that order.
constexpr uint16_t kReadList = 38;
constexpr uint16_t kSetControlList = 48;
constexpr uint16_t kReadControlList = 49;
constexpr uint16_t kSetNominalValues = 50;
constexpr uint16_t kReadNominalValues = 51;
constexpr uint16_t kActivateControl = 52;
// The requests without reply data still leave room for the class and
// detail of an error reply, so that a refusal shows its own message.
constexpr int16_t kNoReplyData = kShortReplyBytes;

// Values of a controlFlags entry. Zero means the row is not controlled; the tests elsewhere in
// this code look for zero or non-zero, so both marks count as controlled. mergeControlList() sets
// 77 on rows matched with the control list, while 1 comes from a value typed by the user or from
// markControlledBlocks().
constexpr uint16_t kControlledFromController = 77;
constexpr uint16_t kControlledByUser = 1;

constexpr uint16_t kSoftKeys = 554;
constexpr uint16_t kKeysAlways = 0x3C0;    // F1-F4
constexpr uint16_t kKeysStandard = 0x034;  // F5, F6, F8
constexpr uint16_t kKeyF1Only = 0x200;

// The operand field: Left and Backspace stay at its start, Right and Tab
// at its end; mode 1 edits.
constexpr uint16_t kOperandFieldOptions = 3;
constexpr uint16_t kOperandFieldMode = 1;
constexpr char kOperandFieldText[] = "Status and Forcing";

constexpr uint16_t kValueFieldOptions = kFieldKeepOnTyping;

// Returns a pointer into the record's own list, so writing through it changes the table at once.
// The row is not checked here; callers keep it within 0 to kVariableEntries - 1.
uint8_t* entryAt(StatusDisplayRecord& record, int row) { return record.statusList + row * kEntryBytes; }

// The values lie in a plain byte buffer, four bytes a row, and are copied out with memcpy so that
// no alignment is needed. They are held in the host's byte order, unlike the packed values of a
// request, which are put together byte by byte.
uint32_t nominal(const StatusDisplayRecord& record, int row) {
    uint32_t value = 0;
    std::memcpy(&value, record.nominalValues + row * 4, 4);
    return value;
}
void setNominal(StatusDisplayRecord& record, int row, uint32_t value) {
    std::memcpy(record.nominalValues + row * 4, &value, 4);
}

// Moves the rows from `from` on by one: up (the row at `from` goes) or
// down (a free row comes in at `from`), with their flags and values.
void shiftRows(StatusDisplayRecord& record, int from, bool up) {
    uint8_t* list = record.statusList;
    const int count = kVariableEntries - 1 - from;
    if (count > 0) {
        const int to = up ? from : from + 1;
        const int source = up ? from + 1 : from;
        // Source and target overlap by all but one row, so this has to be memmove and not memcpy.
        std::memmove(list + to * kEntryBytes, list + source * kEntryBytes, static_cast<size_t>(count * kEntryBytes));
        std::memmove(record.controlFlags + to, record.controlFlags + source, static_cast<size_t>(count) * 2);
        std::memmove(record.nominalValues + to * 4, record.nominalValues + source * 4, static_cast<size_t>(count) * 4);
    }
    // The row left over by the move: the last one after a deletion, the new one after an
    // insertion. For from = kVariableEntries - 1 nothing was moved and this clears that row
    // itself.
    const int cleared = up ? kVariableEntries - 1 : from;
    std::memset(list + cleared * kEntryBytes, 0, kEntryBytes);
    record.controlFlags[cleared] = 0;
    setNominal(record, cleared, 0);
}

// An empty text counts as blank too. takeValue() depends on this to read an emptied field as "not
// controlled".
bool isBlank(const char* text) {
    for (; *text != '\0'; ++text)
        if (*text != ' ') return false;
    return true;
}

// The first blank with a character on both sides, or -1.
int innerBlank(const char* text) {
    const int length = static_cast<int>(std::strlen(text));
    int first = 0;
    while (first < length && text[first] == ' ') ++first;
    int last = length - 1;
    while (last >= first && text[last] == ' ') --last;
    for (int i = first; i < last; ++i)
        if (text[i] == ' ') return i;
    return -1;
}

// A code outside 0x20 to 0x7E becomes a blank, so that each byte still takes exactly one place in
// the field.
char printable(uint32_t byte) {
    const auto c = static_cast<uint8_t>(byte);
    return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
}

// Any column not named here counts as binary, the operand column included; callers therefore ask
// only when the cursor is in a value column.
ValueKind kindOfColumn(int16_t column) {
    switch (column) {
        case kColumnDecimal: return ValueKind::Decimal;
        case kColumnHex: return ValueKind::Hexadecimal;
        case kColumnChars: return ValueKind::Characters;
        default: return ValueKind::Binary;
    }
}

// The field text of a nominal value.
std::string valueText(const uint8_t* entry, ValueKind kind, int16_t width, uint32_t value) {
    // The limit of 16 also bounds the shift in the binary case: the first digit is bit w - 1, at
    // most bit 15. With w = 8 and value 5 the text is "00000101".
    const auto w = static_cast<size_t>(std::clamp<int16_t>(width, 0, 16));
    auto rightAligned = [w](std::string text) { return text.size() < w ? std::string(w - text.size(), ' ') + text : text; };
    switch (kind) {
        case ValueKind::Binary: {
            std::string text;
            for (size_t i = 0; i < w; ++i) text += (value >> (w - 1 - i)) & 1 ? '1' : '0';
            return text;
        }
        case ValueKind::Decimal: {
            // A word is signed unless it is a timer, matching the ranges in valueLimits(). 0xFFFF
            // is shown as -1 for an ordinary word and as 65535 for a timer.
            const long shown = entrySize(entry) == kSizeWord && !isTimer(entry)
                                   ? static_cast<int16_t>(value & 0xFFFF)
                                   : static_cast<long>(value & 0xFFFF);
            return rightAligned(std::to_string(shown));
        }
        case ValueKind::Hexadecimal: {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            std::string text;
            uint32_t rest = value & 0xFFFF;
            // The loop runs at least once, so zero gives "0" and not an empty text. Digits are put
            // in front because the lowest one is found first: 0x1A yields "A", then "1A".
            do {
                text.insert(text.begin(), kDigits[rest & 0xF]);
                rest >>= 4;
            } while (rest != 0);
            return rightAligned(text);
        }
        case ValueKind::Characters:
            // The high byte is the left character, the same order in which parseVariableValue()
            // reads two characters back: 0x4142 is "AB".
            if (w == 2) return {printable(value >> 8), printable(value)};
            return std::string(1, printable(value));
    }
    return {};
}

// The limits of a value of the entry's size in the column.
void valueLimits(const uint8_t* entry, ValueKind kind, long& minimum, long& maximum) {
    minimum = 0;
    switch (entrySize(entry)) {
        case kSizeBit: maximum = 1; break;
        case kSizeByte: maximum = 255; break;
        default:
            if (isTimer(entry) || kind == ValueKind::Binary || kind == ValueKind::Hexadecimal) {
                maximum = 65535;
            } else {
                minimum = -32768;
                maximum = 32767;
            }
            break;
    }
}

// The message is chosen by the upper limit alone, except that 255 needs the kind to tell a
// character from a number. A new limit in valueLimits() needs its own case here, or it gets the
// word message.
uint16_t limitMessage(long maximum, ValueKind kind) {
    switch (maximum) {
        case 255: return kind == ValueKind::Characters ? msg::kVarCharacterRange : msg::kVarByteRange;
        case 1: return msg::kVarBitRange;
        case 4: return msg::kVarTimeBaseRange;
        case 32767: return msg::kVarSignedWordRange;
        default: return msg::kVarWordRange;
    }
}

// Runs the screen on a record that the caller owns. open() loads the table, the control list and
// the nominal values; run() then takes one key at a time, and the field editors change the rows in
// the record directly. Nothing edited reaches the controller until showStatus() or control() is
// started. listChanged_ and nominalChanged_ remember what is still unsent, and leave() asks about
// it. The cursor position (currentRow_, column_, firstRow_, line_) is shared by all the methods.
class ForcingScreen {
public:
    // record.context is dereferenced here without a test, so statusAndForcing() checks it before
    // the object is built. The class keeps references and must not outlive the record, tables or
    // context.
    ForcingScreen(uint8_t* replyBuffer, EditorTables& tables, BlockContext& context, StatusDisplayRecord& record)
        : reply_(replyBuffer), tables_(tables), context_(context), record_(record), request_(*record.context),
          window_(g_onlineWorkWindow), standard_(g_programKind == 3) {}

    // Returns 0 when the lists could not be read, 1 after Esc, or the main menu hotkey that ended
    // the screen, for the caller to act on. A refusal in leave() keeps the loop going with the
    // edits intact.
    uint16_t run() {
        if (!open()) return 0;
        for (;;) {
            // Drawn again on each pass because editValue() reduces the bar to F1 while its field
            // is open.
            drawFunctionKeyBar(g_onlineStatusWindow, kSoftKeys,
                               static_cast<uint16_t>(kKeysAlways | (standard_ ? kKeysStandard : 0)));
            // Must run before the next key is taken: control() sends just the rows with a flag,
            // and this gives a data block row its flag when one of its data operands is
            // controlled.
            markControlledBlocks(record_);
            placeCursor();
            const uint16_t key = rkeyin();
            if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key))) {
                if (leave()) return hotkey;
                continue;
            }
            if (key == kKeyEsc) {
                if (leave()) return 1;
                continue;
            }
            handleKey(key);
        }
    }

private:
    // Everything is cleared first, since the record may still hold an earlier table. The three
    // reads then build on each other: the operands, the control list that is matched against them,
    // and the values that belong to the control list. A failed read ends the screen before
    // anything is drawn.
    bool open() {
        std::fill(rowMap_, rowMap_ + kVariableEntries, static_cast<int16_t>(-1));
        std::memset(record_.statusList, 0, kStatusListBytes);
        std::memset(record_.controlList, 0, kStatusListBytes);
        std::memset(record_.nominalValues, 0, kVariableEntries * 4);
        std::fill(record_.controlFlags, record_.controlFlags + kVariableEntries, static_cast<uint16_t>(0));

        uint8_t packed[kStatusListBytes] = {};
        if (send(kReadList, 0, kStatusRequestBytes, nullptr, record_.requestBuffer) != kRequestDone) return false;
        // Both lists are brought into the same number order, because mergeControlList() compares
        // their entries byte by byte.
        swapVariableNumbers(record_.statusList, kVariableEntries);
        if (send(kReadControlList, 0, kStatusListBytes, nullptr, record_.controlList) != kRequestDone) return false;
        swapVariableNumbers(record_.controlList, kVariableEntries);
        if (send(kReadNominalValues, 0, kStatusListBytes, nullptr, packed) != kRequestDone) return false;
        // The length reported by the controller is limited to the buffer, so that
        // mergeControlList() cannot read past the end of packed. It belongs to the last request
        // and has to be taken before another one is sent.
        const int received = std::clamp<int>(request_.request->replyLength, 0, kStatusListBytes);
        mergeControlList(record_, packed, received);

        fillIdentityRowMap(rowMap_);
        redrawAll();
        currentRow_ = 0;
        column_ = kColumnOperand;
        moveCursor(0);
        win_cursorOn();
        setInsertMode(1);
        // Mode 2 is tried when mode 1 did not leave insert mode on. The mode decides what Enter
        // does: insert a row or just move down.
        if (!isInsertMode()) setInsertMode(2);
        closeWaitProgress();
        return true;
    }

    // Sends one request and returns its result; anything but kRequestDone is a failure to the
    // callers. Without a target buffer the reply goes to a short local one, which has room for the
    // class and detail of an error.
    uint16_t send(uint16_t code, int16_t length, int16_t capacity, const uint8_t* data, uint8_t* into) {
        uint8_t none[kShortReplyBytes] = {};
        const uint16_t result = onlineRequest(code, length, capacity, data, into != nullptr ? into : none, request_);
        // The request structure outlives this call, while the buffers may be local arrays here or
        // in the caller. Clearing the pointers keeps it from referring to memory that is gone.
        request_.request->sendData = nullptr;
        request_.request->replyBuffer = nullptr;
        return result;
    }

    // Esc: with changes not yet sent, only a Yes to question 139 leaves.
    bool leave() {
        if ((listChanged_ || nominalChanged_) &&
            showMessage(kMsgQuestionNo, msg::kVarLeaveUnsent) != kAnswerYes)
            return false;
        // The work window is left empty for the session's menu.
        WindowInfo info{};
        win_getInfo(window_, &info);
        const std::string blank(info.width, ' ');
        for (int16_t line = 0; line < static_cast<int16_t>(info.height); ++line)
            win_writeText(window_, 0, line, kAttrWindow, blank.c_str());
        win_refresh(window_);
        setInsertMode(0);
        return true;
    }

    // Deals with one key that is neither Esc nor a menu hotkey; run() has already taken those. F5,
    // F6, F8, Tab and Shift+Tab do nothing unless the program is a standard one, and F7, F9 and
    // F10 are swallowed so that they do not open a field by way of the default case.
    void handleKey(uint16_t key) {
        switch (key) {
            case kKeyF2: chooseTrigger(); return;
            case kKeyF3:
                // In operand mode the cursor goes back to the operand column after each entry, for
                // typing a list downwards. It also makes takeOperand() keep the flag and value of
                // a row whose operand is replaced. F5 ends the mode.
                operandMode_ = true;
                column_ = kColumnOperand;
                return;
            case kKeyF4: {
                // A data word has a meaning only after a data block row, so the list is refused
                // before any of it is sent and the cursor goes to the first offending row.
                const int row = checkDataWordsHaveBlock(record_.statusList);
                if (row >= 0) {
                    refuseRow(row);
                    return;
                }
                showStatus();
                return;
            }
            case kKeyF5:
                if (standard_) {
                    operandMode_ = false;
                    column_ = valueColumnOf(currentRow_);
                }
                return;
            case kKeyF6:
                if (standard_) control();
                return;
            case kKeyF8:
                if (standard_) readStatusInfo(reply_, request_);
                return;
            case kKeyTab:
                if (standard_) tab();
                return;
            case kKeyShiftTab:
                if (standard_) shiftTab();
                return;
            case kKeyEnter:
                if (isInsertMode()) {
                    // The free row comes in at the cursor and the current operand moves down one.
                    // This fails when the last row is in use, since that row would be pushed out
                    // of the table.
                    if (!insertVariableRow(record_, currentRow_)) {
                        showMessage(kMsgLine, msg::kVarTableFull);
                        return;
                    }
                    listChanged_ = true;
                    redrawFrom(currentRow_);
                } else {
                    moveCursor(1);
                }
                return;
            case kKeyDel:
                // In the operand column Del removes the whole row and closes the gap. In a value
                // column it ends the control of that row alone and keeps the operand.
                if (column_ == kColumnOperand) {
                    deleteVariableRow(record_, currentRow_);
                    listChanged_ = true;
                    redrawFrom(currentRow_);
                    moveCursor(0);
                } else if (standard_) {
                    setNominal(record_, currentRow_, 0);
                    record_.controlFlags[currentRow_] = 0;
                    nominalChanged_ = true;
                    redrawRow(currentRow_);
                }
                return;
            case kKeyUp: moveCursor(-1); return;
            case kKeyDown: moveCursor(1); return;
            case kKeyHome: moveCursor(kStepFirst); return;
            case kKeyEnd: moveCursor(kStepLast); return;
            case kKeyPgUp: moveCursor(static_cast<int16_t>(-page())); return;
            case kKeyPgDn: moveCursor(page()); return;
            case kKeyUpAlt: moveCursor(-1); return;
            case kKeyDownAlt: moveCursor(1); return;
            case kKeyF7:
            case kKeyF9:
            case kKeyF10: return;
            default:
                // The key that opens a field is also its first input, so it is put back for the
                // field editor to read.
                pushKey(key);
                if (column_ == kColumnOperand || !standard_) editOperand();
                else editValue();
                return;
        }
    }

    int16_t page() const {
        WindowInfo info{};
        win_getInfo(window_, &info);
        // At least 1, so that Page Up and Page Down still move in a very low window.
        return static_cast<int16_t>(std::max(1, static_cast<int>(info.height) - 6));
    }

    void moveCursor(int16_t step) {
        moveVariableCursor(currentRow_, column_, line_, rowMap_, firstRow_, step, context_, record_);
    }

    // Screen lines count from the first visible row: with firstRow_ = 5, row 7 stands on kTableTop
    // + 2. editOperand() and editValue() open their fields on the line_ set here, so this must
    // have run since the cursor last moved.
    void placeCursor() {
        line_ = static_cast<int16_t>(kTableTop + currentRow_ - firstRow_);
        win_setCursor(window_, variableCaretColumn(entryAt(record_, currentRow_), column_), line_);
    }

    void writeOff() { win_writeText(window_, 26, 0, kAttrWindow, "OFF"); }

    void redrawAll() {
        WindowInfo info{};
        win_getInfo(window_, &info);
        drawVariableRows(firstRow_, 0, static_cast<int16_t>(info.height), rowMap_, context_, record_);
        writeOff();
    }

    void redrawFrom(int row) {
        WindowInfo info{};
        win_getInfo(window_, &info);
        // Rows above the visible part are left out; without this the start line would lie above
        // the table and overwrite its heading.
        if (row < firstRow_) row = firstRow_;
        drawVariableRows(static_cast<int16_t>(row), static_cast<int16_t>(kTableTop + row - firstRow_),
                         static_cast<int16_t>(info.height), rowMap_, context_, record_);
    }

    void redrawRow(int row) {
        if (row < firstRow_) return;
        drawVariableRows(static_cast<int16_t>(row), static_cast<int16_t>(kTableTop + row - firstRow_), 1, rowMap_,
                         context_, record_);
    }

    // Message 810 with the cursor on the row.
    void refuseRow(int row) {
        moveCursor(static_cast<int16_t>(row - currentRow_));
        currentRow_ = static_cast<int16_t>(row);
        placeCursor();
        showMessage(kMsgLine, msg::kVarDataWordNeedsBlock);
    }

    // The column where entering a value starts: a bit has one binary digit to type, other sizes
    // start in decimal. A free row has no value, so the cursor stays with the operand.
    int16_t valueColumnOf(int row) {
        const uint8_t* entry = entryAt(record_, row);
        if (!isUsedEntry(entry)) return kColumnOperand;
        return entrySize(entry) == kSizeBit ? kColumnBinary : kColumnDecimal;
    }

    // The trigger is the first kStatusTriggerBytes of the request buffer, which the chooser
    // changes in place; the copy made beforehand is what shows whether it did.
    void chooseTrigger() {
        uint8_t before[kStatusTriggerBytes];
        std::memcpy(before, record_.requestBuffer, kStatusTriggerBytes);
        const uint16_t choice = showProgramStructure(0, record_.requestBuffer, record_.blockName,
                                                     static_cast<uint16_t>(window_), tables_, context_, request_);
        // Only a trigger that the chooser changed is a change to send.
        if (std::memcmp(before, record_.requestBuffer, kStatusTriggerBytes) != 0) listChanged_ = true;
        redrawAll();
        // A menu hotkey that closed the chooser is put back, so that run() handles it and leave()
        // can still ask about unsent changes.
        if (mainMenuHotkey(static_cast<int16_t>(choice)) != 0) pushKey(choice);
    }

    // F4 and the end of F6: the table compacted and shown with its values
    // until a key ends the display.
    void showStatus() {
        // Free rows are closed up first, so rows change their numbers. The row map, the cursor and
        // the first visible row are set right afterwards, before anything is drawn from them.
        compactVariableList(record_);
        fillIdentityRowMap(rowMap_);
        int last = 0;
        for (int row = kVariableEntries - 1; row >= 0; --row)
            if (isUsedEntry(entryAt(record_, row))) {
                last = row;
                break;
            }
        // After closing up, the old cursor row may lie beyond the operands. With operands in rows
        // 0, 4 and 9 and the cursor on 9, the last used row is now 2 and the cursor goes there. An
        // empty table leaves last at 0.
        if (currentRow_ > last) currentRow_ = static_cast<int16_t>(last);
        if (firstRow_ > currentRow_) firstRow_ = currentRow_;
        redrawAll();
        moveCursor(0);
        const uint16_t result = runVariableStatus(column_, line_, rowMap_, firstRow_, currentRow_, context_, record_);
        // Results 0 and 1 are dropped; a larger one is a key, put back so that run() acts on it as
        // if it had been pressed there.
        if (result > 1) pushKey(result);
        listChanged_ = false;
    }

    // F6: checks the table, builds the control list with its values, sends both, activates the
    // control and shows the status. Nothing is sent until both checks have passed. nominalChanged_
    // is cleared only after all three requests were taken, so after a failure the edits still
    // count as unsent.
    void control() {
        const int missing = checkDataWordsHaveBlock(record_.statusList);
        if (missing >= 0) {
            refuseRow(missing);
            return;
        }
        uint8_t packed[kStatusListBytes] = {};
        int packedBytes = 0;
        // Works on the flags as markControlledBlocks() left them before the key was read, so data
        // block rows are already included where they are needed.
        const int wrongSize = buildControlList(record_, packed, packedBytes);
        if (wrongSize >= 0) {
            currentRow_ = static_cast<int16_t>(wrongSize);
            moveCursor(0);
            showMessage(kMsgLine, msg::kInternalError, "SE");
            return;
        }
        // The list and values go out as copies with the numbers in the
        // controller's order.  The control is activated only once both
        // were taken, so the controller never forces a list without its
        // values.
        const int listBytes = variableListLength(record_.controlList, 0, kStatusListBytes);
        uint8_t list[kStatusListBytes] = {};
        std::memcpy(list, record_.controlList, static_cast<size_t>(listBytes));
        swapVariableNumbers(list, listBytes / kEntryBytes);
        const int valueBytes = variableValueBytes(record_.controlList);
        if (send(kSetControlList, static_cast<int16_t>(listBytes), kNoReplyData, list, nullptr) != kRequestDone ||
            send(kSetNominalValues, static_cast<int16_t>(valueBytes), kNoReplyData, packed, nullptr) != kRequestDone ||
            send(kActivateControl, 0, kNoReplyData, nullptr, nullptr) != kRequestDone) {
            // After a refused request the screen is left as if Esc had been pressed; run() reads
            // the key, and leave() still asks if there are unsent changes.
            pushKey(kKeyEsc);
            return;
        }
        // The list just sent is matched with the table as if it had been read from the controller,
        // which turns the user's marks into kControlledFromController.
        mergeControlList(record_, packed, packedBytes);
        nominalChanged_ = false;
        showStatus();
    }

    // Goes through operand, binary, decimal, hexadecimal and characters, then on to the next row.
    // A bit has just the binary stop, and a free row just the operand, so both go on to the next
    // row from there.
    void tab() {
        const bool used = isUsedEntry(entryAt(record_, currentRow_));
        const bool bit = used && entrySize(entryAt(record_, currentRow_)) == kSizeBit;
        switch (column_) {
            case kColumnOperand:
                if (used) column_ = kColumnBinary;
                else moveCursor(1);
                break;
            case kColumnBinary:
                if (bit) moveCursor(1);
                else column_ = kColumnDecimal;
                break;
            case kColumnDecimal: column_ = kColumnHex; break;
            case kColumnHex: column_ = kColumnChars; break;
            default: {
                // On the last row there is no next one, so the row itself decides the column. The
                // column is set before the move because moveCursor() passes it on.
                const int next = std::min(currentRow_ + 1, kVariableEntries - 1);
                column_ = isUsedEntry(entryAt(record_, next)) ? kColumnBinary : kColumnOperand;
                moveCursor(1);
                break;
            }
        }
    }

    void shiftTab() {
        switch (column_) {
            case kColumnOperand:
                if (currentRow_ > 0) {
                    const uint8_t* previous = entryAt(record_, currentRow_ - 1);
                    column_ = entrySize(previous) == kSizeBit ? kColumnBinary : kColumnChars;
                    moveCursor(-1);
                }
                break;
            case kColumnBinary: column_ = kColumnOperand; break;
            case kColumnDecimal: column_ = kColumnBinary; break;
            case kColumnHex: column_ = kColumnDecimal; break;
            default: column_ = kColumnHex; break;
        }
    }

    // Edits a copy of the operand text; the table changes only in takeOperand(), after the text
    // was understood. Esc or a menu hotkey therefore just redraws the old row. A refused text
    // stays in the field and the loop opens it again.
    void editOperand() {
        char text[kOperandTextSize] = {};
        std::snprintf(text, sizeof text, "%s", variableOperandText(entryAt(record_, currentRow_), context_).c_str());
        for (;;) {
            placeCursor();
            win_setCursor(window_, kColumnOperand, line_);
            int16_t caret = 0;
            const uint16_t result = editOperandField(window_, kOperandFieldOptions, kOperandFieldMode, caret, text,
                                                     context_, kOperandGroup, kOperandFieldText);
            if (result == kFieldEsc || mainMenuHotkey(static_cast<int16_t>(result)) != 0) {
                redrawRow(currentRow_);
                if (result != kFieldEsc) pushKey(result);
                return;
            }
            uint8_t entry[kEntryBytes] = {};
            if ((result == kFieldEnter || result == kFieldTypedPastEnd || result == kFieldUp) &&
                encodeEntry(text, entry)) {
                takeOperand(entry, result);
                return;
            }
            placeCursor();
            showMessage(kMsgLine, msg::kVarOperandRefused);
        }
    }

    // The entry of an accepted operand text: "DB" selects a data block
    // (0xF0), any other operand gives its area and size byte.
    bool encodeEntry(const char* typed, uint8_t* entry) {
        char area[kAreaTextSize] = {};
        getOperandPrefix(typed, area);
        const int16_t kind = operandKindFromText(area, kOperandGroup);
        if (kind < 0 || kind >= kOperandKindCount) return false;
        char text[kOperandTextSize] = {};
        std::snprintf(text, sizeof text, "%s", typed);
        toOperandFieldForm(text, kOperandGroup);
        Statement statement{0x0400, 0};
        if (encodeOperandArea(statement.code, kOperandGroup, area, 0) == 0) return false;
        if (parseOperand(&context_, statement, text, kind, kOperandGroup, 0) != 1) return false;
        entry[0] = kEntryUsed;
        entry[1] = std::strcmp(area, "DB") == 0 ? kBlockSelectionByte
                                                 : static_cast<uint8_t>(operandAreaByte(kind, false) & 0xFC);
        // The number is stored low byte first: operand 0x0102 gives 02 and then 01.
        // swapVariableNumbers() changes the order for the controller.
        entry[2] = static_cast<uint8_t>(statement.operand & 0xFF);
        entry[3] = static_cast<uint8_t>(statement.operand >> 8);
        return true;
    }

    void takeOperand(const uint8_t* entry, uint16_t result) {
        std::memcpy(entryAt(record_, currentRow_), entry, kEntryBytes);
        listChanged_ = true;
        const bool blockRow = entry[1] == kBlockSelectionByte;
        // A new operand must not inherit the forcing of the one it replaces, so flag and value are
        // cleared, except in operand mode. A data block row is left out because
        // markControlledBlocks() works out its flag again before the next key.
        if (!operandMode_ && !blockRow) {
            record_.controlFlags[currentRow_] = 0;
            setNominal(record_, currentRow_, 0);
        }
        // In insert mode a free row is opened below for the next operand, unless the field was
        // left upwards or this is the last row. Later rows then move, so all of them are redrawn
        // and not just this one.
        if (result != kFieldUp && isInsertMode()) {
            if (currentRow_ + 1 < kVariableEntries && !insertVariableRow(record_, currentRow_ + 1))
                showMessage(kMsgLine, msg::kVarTableFull);
            redrawFrom(currentRow_);
        } else {
            redrawRow(currentRow_);
        }
        // A fail-safe program has no value columns to go to: the cursor
        // stays in the operand column, as in operand-column mode.
        if (operandMode_ || !standard_) {
            moveCursor(result == kFieldUp ? -1 : 1);
        } else if (blockRow) {
            moveCursor(1);
        } else {
            column_ = valueColumnOf(currentRow_);
            moveCursor(0);
        }
    }

    void editValue() {
        uint8_t* entry = entryAt(record_, currentRow_);
        const VariableValueField field = variableValueField(entry, column_);
        // Free rows, data block rows and columns without a field for this size take no value. The
        // key that led here was put back by handleKey() and has to be thrown away, or it would be
        // read again as the next command.
        if (!isUsedEntry(entry) || entry[1] == kBlockSelectionByte || entry[1] == 0 ||
            field.fieldTemplate == nullptr) {
            clearPendingKey();
            showMessage(kMsgLine, msg::kVarNoField);
            return;
        }
        const ValueKind kind = kindOfColumn(column_);
        const bool controlled = record_.controlFlags[currentRow_] != 0;
        char text[kFieldMaxWidth + 1] = {};
        // A controlled row starts with its present value. Otherwise the field starts with zeros
        // cut to its width, such as "000" for a byte in decimal, and for a bit it starts empty.
        if (controlled) {
            std::snprintf(text, sizeof text, "%s",
                          valueText(entry, kind, field.width, nominal(record_, currentRow_)).c_str());
        } else if (entrySize(entry) != kSizeBit) {
            std::snprintf(text, sizeof text, "%.*s", field.width,
                          entrySize(entry) == kSizeWord ? "0000000000000000" : "00000000");
        }
        const uint16_t options = kind == ValueKind::Hexadecimal ? kValueFieldOptions | kFieldUpperCase
                                                                : kValueFieldOptions;
        drawFunctionKeyBar(g_onlineStatusWindow, kSoftKeys, kKeyF1Only);
        for (;;) {
            VariableValueCheck check;
            check.kind = kind;
            // The limits are handed to the editor with the check, and validateVariableValue()
            // finds them again by casting its argument back. The two must stay a pair: this check
            // object goes with that function alone.
            valueLimits(entry, kind, check.minimum, check.maximum);
            int16_t caret = 0;
            const uint16_t result =
                editField(window_, static_cast<int16_t>(column_ + field.caretOffset), line_, kAttrInverse,
                          field.width, caret, field.fieldTemplate, text, validateVariableValue, check, options);
            if (result == kFieldEsc || mainMenuHotkey(static_cast<int16_t>(result)) != 0) {
                redrawRow(currentRow_);
                if (result != kFieldEsc) pushKey(result);
                return;
            }
            // The check ended the edit, so the field is opened again with the text as it stands,
            // and nothing is stored.
            if (result == kFieldEndedByCheck) continue;
            takeValue(text, kind);
            redrawRow(currentRow_);
            // Where the field was left decides where the cursor goes: past its start to the column
            // before, past its end to the next, upwards to the row above, and otherwise down, back
            // to the operand column in operand mode.
            switch (result) {
                case kFieldOutAtStart: shiftTab(); break;
                case kFieldOutAtEnd: tab(); break;
                case kFieldUp: moveCursor(-1); break;
                default:
                    if (operandMode_) column_ = kColumnOperand;
                    moveCursor(1);
                    break;
            }
            return;
        }
    }

    // A field left with its text: blank makes the row uncontrolled, any
    // other text controls it with the value.
    void takeValue(const char* text, ValueKind kind) {
        const uint16_t flagBefore = record_.controlFlags[currentRow_];
        const uint32_t valueBefore = nominal(record_, currentRow_);
        if (isBlank(text)) {
            record_.controlFlags[currentRow_] = 0;
        } else {
            // A row that is already controlled keeps its mark when a new value is typed; only an
            // uncontrolled one becomes kControlledByUser.
            if (flagBefore == 0) record_.controlFlags[currentRow_] = kControlledByUser;
            setNominal(record_, currentRow_, parseVariableValue(text, kind));
        }
        // Flag and value are compared with what was there before, so leaving a field without a
        // real change does not lead to the question about unsent changes.
        if (record_.controlFlags[currentRow_] != flagBefore || nominal(record_, currentRow_) != valueBefore)
            nominalChanged_ = true;
    }

    uint8_t* reply_;
    EditorTables& tables_;
    BlockContext& context_;
    StatusDisplayRecord& record_;
    RequestContext& request_;
    int16_t window_;
    bool standard_;
    // Passed to the drawing, cursor and status functions. open() fills it with -1 and sets it to
    // the identity after the lists are read; showStatus() sets it again after closing up the
    // table.
    int16_t rowMap_[kVariableEntries] = {};
    int16_t currentRow_ = 0;
    // Holds one of the kColumn constants, which are also window columns: editValue() adds the
    // caret offset straight to it.
    int16_t column_ = kColumnOperand;
    int16_t line_ = kTableTop;
    int16_t firstRow_ = 0;
    // The list or trigger differs from what was last sent; cleared by showStatus().
    // nominalChanged_ does the same for flags and values and is cleared by control().
    bool listChanged_ = false;
    bool nominalChanged_ = false;
    bool operandMode_ = false;
};

}  // namespace

// Moves the used rows to the front in their order, with flags and values. Order matters because a
// data word belongs to a data block row before it. Since to never passes from, a row is read
// before it can be overwritten: used rows 0, 2 and 5 become 0, 1 and 2, and the rest is cleared.
void compactVariableList(StatusDisplayRecord& record) {
    int to = 0;
    for (int from = 0; from < kVariableEntries; ++from) {
        if (!isUsedEntry(entryAt(record, from))) continue;
        if (to != from) {
            std::memcpy(entryAt(record, to), entryAt(record, from), kEntryBytes);
            record.controlFlags[to] = record.controlFlags[from];
            setNominal(record, to, nominal(record, from));
        }
        ++to;
    }
    for (; to < kVariableEntries; ++to) {
        std::memset(entryAt(record, to), 0, kEntryBytes);
        record.controlFlags[to] = 0;
        setNominal(record, to, 0);
    }
}

// Gives each row its flag and value from the control list and the packed values. Both lists are
// walked in step, so control entries must stand in the same order as their rows: an entry goes to
// the first equal row after the previous match. Rows without a match end up uncontrolled, whatever
// they held before.
void mergeControlList(StatusDisplayRecord& record, const uint8_t* packed, int received) {
    int control = 0;
    int at = 0;
    for (int row = 0; row < kVariableEntries; ++row) {
        const uint8_t* entry = entryAt(record, row);
        record.controlFlags[row] = 0;
        setNominal(record, row, 0);
        if (!isUsedEntry(entry) || control >= kVariableEntries) continue;
        const uint8_t* next = record.controlList + control * kEntryBytes;
        if (!isUsedEntry(next) || std::memcmp(entry, next, kEntryBytes) != 0) continue;
        ++control;
        const int bytes = nominalValueBytes(entry);
        // The control entry is already used up at this point, so the row stays uncontrolled and
        // the next row is compared with the following entry.
        if (at + bytes > received) continue;  // its value did not come
        uint32_t value = 0;
        // Values are packed low byte first, so they are put together from the last byte down: 34
        // 12 becomes 0x1234. This is the reverse of the packing in buildControlList().
        for (int i = bytes - 1; i >= 0; --i) value = value << 8 | packed[at + i];
        at += bytes;
        record.controlFlags[row] = kControlledFromController;
        setNominal(record, row, value);
    }
}

// Works out the flags of the data block rows afresh, so that a block goes into the control list
// when a data operand below it is controlled, and drops out when none is. Each data operand counts
// for the nearest block above it: with blocks in rows 0 and 2 and data words in 1 and 3, a flag on
// row 1 marks row 0 but not row 2.
void markControlledBlocks(StatusDisplayRecord& record) {
    int block = -1;
    for (int row = 0; row < kVariableEntries; ++row) {
        const uint8_t* entry = entryAt(record, row);
        if (!isUsedEntry(entry)) continue;
        if (entry[1] == kBlockSelectionByte) {
            block = row;
            record.controlFlags[row] = 0;
        } else if (block >= 0 && isDataOperand(entry) && record.controlFlags[row] != 0) {
            record.controlFlags[block] = kControlledByUser;
        }
    }
}

// Collects the controlled rows without gaps, in table order, and packs their values one after
// another in the same order, as mergeControlList() expects. Returns -1 when the list is complete,
// or the first row whose size cannot be forced; the list and the byte count are then emptied, so
// that no partial list can be used.
int buildControlList(StatusDisplayRecord& record, uint8_t* packed, int& packedBytes) {
    std::memset(record.controlList, 0, kStatusListBytes);
    packedBytes = 0;
    int count = 0;
    for (int row = 0; row < kVariableEntries; ++row) {
        const uint8_t* entry = entryAt(record, row);
        if (!isUsedEntry(entry) || record.controlFlags[row] == 0) continue;
        const int size = entrySize(entry);
        if (entry[1] != kBlockSelectionByte && size != kSizeBit && size != kSizeByte && size != kSizeWord) {
            std::memset(record.controlList, 0, kStatusListBytes);
            packedBytes = 0;
            return row;
        }
        std::memcpy(record.controlList + count * kEntryBytes, entry, kEntryBytes);
        ++count;
        const uint32_t value = nominal(record, row);
        for (int i = 0; i < nominalValueBytes(entry); ++i)
            packed[packedBytes++] = static_cast<uint8_t>(value >> (8 * i));
    }
    return -1;
}

// Returns the first data operand with no data block row anywhere above it, or -1 when there is
// none. Free rows are skipped, so gaps between a block and its data words do not matter.
int checkDataWordsHaveBlock(const uint8_t* statusList) {
    bool block = false;
    for (int row = 0; row < kVariableEntries; ++row) {
        const uint8_t* entry = statusList + row * kEntryBytes;
        if (!isUsedEntry(entry)) continue;
        if (entry[1] == kBlockSelectionByte) block = true;
        else if (isDataOperand(entry) && !block) return row;
    }
    return -1;
}

void deleteVariableRow(StatusDisplayRecord& record, int row) {
    if (row < 0 || row >= kVariableEntries) return;
    shiftRows(record, row, true);
}

bool insertVariableRow(StatusDisplayRecord& record, int row) {
    // A used last row would be pushed out by the move, so the insertion is refused instead, even
    // if there are free rows further up.
    if (row < 0 || row >= kVariableEntries || isUsedEntry(entryAt(record, kVariableEntries - 1))) return false;
    shiftRows(record, row, false);
    return true;
}

// Gives the template, the number of places and the offset from the column start for a value of
// this size. Where a size and column have no field the result is empty, and editValue() recognises
// that by the missing template.
VariableValueField variableValueField(const uint8_t* entry, int16_t column) {
    const int size = entrySize(entry);
    const bool left = isLeftByte(entry);
    switch (size) {
        case kSizeBit:
            switch (column) {
                // The digit is placed where the bit stands within the binary column.
                case kColumnBinary: return {"_", 1, static_cast<int16_t>(bitPosition(entry))};
                case kColumnDecimal: return {"_", 1, 5};
                case kColumnHex: return {"_", 1, 3};
                default: return {};
            }
        case kSizeByte:
            switch (column) {
                // A right byte starts after the eight digits of the left one and the blank between
                // them, hence 9. In hexadecimal it starts after two digits, in the character
                // column after one.
                case kColumnBinary: return {"________", 8, static_cast<int16_t>(left ? 0 : 9)};
                case kColumnDecimal: return {"___", 3, 3};
                case kColumnHex: return {"__", 2, static_cast<int16_t>(left ? 0 : 2)};
                case kColumnChars: return {"_", 1, static_cast<int16_t>(left ? 0 : 1)};
                default: return {};
            }
        case kSizeWord:
            switch (column) {
                // The width counts the 16 digits and not the blank in the template, so the text
                // itself has no gap; a blank typed inside it would be refused by the check.
                case kColumnBinary: return {"________ ________", 16, 0};
                case kColumnDecimal: return {"______", 6, 0};
                case kColumnHex: return {"____", 4, 0};
                case kColumnChars: return {"__", 2, 0};
                default: return {};
            }
        default: return {};
    }
}

// Does not report errors: what may be typed is decided key by key in validateVariableValue(), and
// the range is checked there afterwards. A negative number comes back as its 32-bit two's
// complement, so "-5" gives 0xFFFFFFFB.
uint32_t parseVariableValue(const char* text, ValueKind kind) {
    const char* p = text;
    switch (kind) {
        case ValueKind::Binary: {
            while (*p == ' ') ++p;
            uint32_t value = 0;
            for (; *p != '\0'; ++p) value = 2 * value + static_cast<uint32_t>(*p - '0');
            return value;
        }
        case ValueKind::Decimal:
            return static_cast<uint32_t>(std::strtol(text, nullptr, 10));
        case ValueKind::Hexadecimal: {
            while (*p == ' ') ++p;
            uint32_t value = 0;
            for (; *p != '\0'; ++p) value = 16 * value + hexDigitValue(static_cast<char>(std::toupper(static_cast<unsigned char>(*p))));
            return value;
        }
        case ValueKind::Characters: {
            // Characters are taken as signed, the first one as the high byte: "AB" gives 65 * 256
            // + 66 = 16706, which is 0x4142. This fits the signed limits that valueLimits() sets
            // for a word in this column. A single character gives its own value.
            const auto first = static_cast<int32_t>(static_cast<int8_t>(text[0]));
            if (text[0] == '\0' || text[1] == '\0') return static_cast<uint32_t>(first);
            return static_cast<uint32_t>(first * 256 + static_cast<int8_t>(text[1]));
        }
    }
    return 0;
}

// Called by the field editor for each key and again when the field is to be left. The first part
// judges a single character by kind and place; the second judges the whole text, since a range can
// be checked only when the number is complete. A refusal shows its message here and leaves the
// field open.
uint16_t validateVariableValue(FieldEditData& data) {
    auto& check = static_cast<VariableValueCheck&>(data);
    const uint16_t key = data.key;
    if (data.event == kFieldEventKey) {
        // Editing keys and codes outside 32 to 255 are not text, so they are passed on without a
        // check.
        if (key == kKeyLeft || key == kKeyRight || key == kKeyBackspace || key == kKeyDel || key < 32 || key > 255)
            return kFieldAccept;
        const auto c = static_cast<char>(key);
        uint16_t refusal = 0;
        switch (check.kind) {
            case ValueKind::Binary:
                if (c != '0' && c != '1') refusal = msg::kVarBinaryDigits;
                break;
            case ValueKind::Decimal:
                if (c >= '0' && c <= '9') break;
                // A sign is taken only as the first character. A minus is refused at once when the
                // range does not go below zero, rather than when the field is left.
                if ((c == '+' || c == '-') && data.caret == 0) {
                    if (c == '-' && check.minimum >= 0) refusal = msg::kVarWordRange;
                    break;
                }
                refusal = data.buffer[0] == '-' && check.minimum >= 0 ? msg::kVarWordRange : msg::kVarNumberFirst;
                break;
            case ValueKind::Hexadecimal:
                if (hexDigitValue(c) == 255) refusal = msg::kVarHexDigits;
                break;
            case ValueKind::Characters:
                if (static_cast<uint8_t>(key) < 0x20 || key == 0x7F || data.caret > 1) refusal = msg::kVarCharacters;
                break;
        }
        if (refusal == 0) return kFieldAccept;
        showMessage(kMsgLine, refusal);
        return kFieldReject;
    }
    // The field is about to be left.
    if (isBlank(data.buffer)) return kFieldAccept;
    if (const int blank = innerBlank(data.buffer); blank >= 0) {
        // The caret is put on the offending blank, so the user can correct it there.
        data.caret = static_cast<int16_t>(blank);
        showMessage(kMsgLine, msg::kVarNoBlanks);
        return kFieldReject;
    }
    const uint32_t parsed = parseVariableValue(data.buffer, check.kind);
    long value = static_cast<long>(parsed);
    if (check.kind == ValueKind::Decimal || check.kind == ValueKind::Characters)
        value = static_cast<long>(static_cast<int32_t>(parsed));
    if (value < check.minimum || value > check.maximum) {
        showMessage(kMsgLine, limitMessage(check.maximum, check.kind));
        return kFieldReject;
    }
    return kFieldAccept;
}

uint16_t statusAndForcing(uint8_t* replyBuffer, uint16_t, EditorTables& tables, BlockContext& context,
                          StatusDisplayRecord& record) {
    plat::noteCall("statusAndForcing");
    // The screen uses these pointers without further tests, and its constructor already follows
    // record.context, so all are checked before it is built. A return of 0 tells the caller that
    // the screen was not run.
    if (record.context == nullptr || record.context->request == nullptr || record.requestBuffer == nullptr ||
        record.statusList == nullptr || record.controlList == nullptr || record.nominalValues == nullptr ||
        record.controlFlags == nullptr || record.valueReply == nullptr || replyBuffer == nullptr) {
        showMessage(kMsgLine, msg::kInternalError, "SF");
        return 0;
    }
    WindowInfo info{};
    if (win_getInfo(g_onlineWorkWindow, &info) == 0) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    ForcingScreen screen(replyBuffer, tables, context, record);
    return screen.run();
}
