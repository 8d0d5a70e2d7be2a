// The statement-list display: each row of the STL line table drawn into a
// window row.  A statement row holds the bracket depth, ":", the mnemonic
// and the statement's text (area, operand, tag, long text); a call's box
// shows the called block's type, number, name, date, time and approval
// with its parameter lines left and right; a segment row its label and
// number.  Faulty operands get their message and markers at the right.
//
// Every text of a row is built in a buffer of known width from texts cut to
// their columns: mnemonics from a block file may be longer than four
// characters ("CALCN") and nothing read from a file may run past a column.
#include "lang/stldisplay.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "buscfg/buscfg.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "shell/shell.h"
#include "ui/boxchars.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// Columns of the display.
constexpr int16_t kDepthColumn = 0;
constexpr int16_t kColonColumn = 5;
constexpr int16_t kMnemonicColumn = 6;
constexpr int kMnemonicWidth = 5;          // columns 6..10
constexpr int16_t kTextColumn = 11;
// Texts inside the box are placed by their display column minus kBoxLeft, so column 31 is position
// 3 of the 12-character box row (28 to 39).
constexpr int16_t kBoxLeft = 28;
constexpr int16_t kBoxRight = 39;
constexpr int16_t kRightTextColumn = 42;
constexpr int16_t kStatusArea = 69;        // the online display's status columns
constexpr int kStatusAreaWidth = 10;
constexpr int16_t kLeftMarkerColumn = 11;  // fixed columns of the markers
constexpr int16_t kRightMarkerColumn = 53;
// Last column of a message, counted inclusively: a text of n characters starts at kMessageEnd + 1
// - n, so 31 characters fill columns 47 to 77. kMarkerEnd is used the same way.
constexpr int16_t kMessageEnd = 77;
constexpr int16_t kMarkerEnd = 78;
// Least width drawStlRows blanks in a row, and the width it assumes when the window's size is not
// available.
constexpr int kBlankRow = 52;
// Columns the display moves to the left for each unit of horizontalOffset.
constexpr int kShiftStep = 9;

// Positions inside a statement's text.
constexpr int kTagDot = 10;
constexpr int kTagStart = 11;
constexpr int kTagWidth = 14;
constexpr int kLongTextStart = 28;
constexpr int kKmSecondPart = 12;

constexpr const char* kErrorMarker = " ** E **";
constexpr const char* kUntestedMarker = " **untested output**";

// The operand check's results above this are message numbers.
constexpr uint16_t kLastValidResult = opcheck::kExtendedRange;
constexpr uint16_t kBusSelectorOutputs = 6;

// Statement kinds (kind byte 0).
constexpr uint8_t kInstruction = 0;

// The status table's records of the dynamic display.
constexpr int kStatusRecordBytes = 26;
// The whole division leaves out an incomplete record at the table's end, so a record index below
// this count lies fully inside the table.
constexpr int kStatusRecords = kStatusTableRows * kStatusTableRowBytes / kStatusRecordBytes;

uint16_t modeOf(uint16_t drawMode) { return drawMode & 0xFF; }
bool printing(uint16_t drawMode) { return (drawMode & stldraw::kPrinting) != 0; }

// A row's characters, written at a column: a text of fixed width.
struct TextRow {
    // The row starts as blanks, so positions no text is put on overwrite whatever stood there
    // before when the row is written.
    explicit TextRow(int width) : text(static_cast<size_t>(width), ' ') {}
    // Copies at most `limit` characters of the text (ended by a zero or
    // the limit) to position `at`, never past the row's end.
    void put(int at, const char* source, int limit = 1 << 15) {
        // The limit is tested before the character is read, so a field that fills its whole length
        // without a closing zero is not read past its end.
        for (int i = 0; i < limit && source[i] != '\0'; ++i) {
            // A position outside the row ends the copy. A text that starts left of column 0 is
            // therefore dropped as a whole, not shown from its first visible character.
            if (at + i < 0 || at + i >= static_cast<int>(text.size())) break;
            text[static_cast<size_t>(at + i)] = source[i];
        }
    }
    void put(int at, const std::string& source, int limit = 1 << 15) { put(at, source.c_str(), limit); }
    std::string text;
};

// The display's column of a column of the unshifted display.
int16_t shifted(int16_t column, int16_t shift) { return static_cast<int16_t>(column - shift); }

// Writes the text with its counted length, so trailing blanks reach the window too and clear what
// was there. The result is reduced to 1 for written and 0 for failed, which the drawing functions
// pass on.
uint16_t write(uint16_t window, int16_t column, int16_t row, uint16_t attribute, const std::string& text) {
    return win_writeCountedText(static_cast<int16_t>(window), column, row, attribute, text.c_str(),
                                static_cast<int16_t>(text.size())) != 0
               ? 1
               : 0;
}

// The colour of a dynamic display value: 0 exempt, 1 open, 2 closed.
bool dynamicColour(uint8_t value, uint16_t& attribute, const char* location) {
    // An unknown value is reported with the caller's location code and leaves attribute unchanged;
    // drawStlLine then falls back to the window's colour.
    switch (value) {
        case 0: attribute = g_colorDynExempt; return true;
        case 1: attribute = g_colorDynOpenCircuit; return true;
        case 2: attribute = g_colorDynClosedCircuit; return true;
        default:
            showMessage(kMsgLine, msg::kInternalError, location);
            return false;
    }
}

// The status record of a line in the dynamic display; nullptr when the
// table holds none for it.
const uint8_t* statusRecord(const EditorTables& tables, int16_t line) {
    if (tables.statusTable == nullptr) return nullptr;
    const int record = line - tables.statusFirstLine;
    if (record < 0 || record >= kStatusRecords) return nullptr;
    // The table is addressed as one run of bytes, because the record length is independent of the
    // length of a table row.
    return &tables.statusTable[0][0] + static_cast<size_t>(record) * kStatusRecordBytes;
}

// The name of 4 characters stored as byte-swapped words, blanks for
// zeros.
std::string swappedName(const char* field) {
    std::string name(4, ' ');
    // Each pair of bytes changes places: the stored characters O, M, O, T give "MOTO". The result
    // always has four characters, so two names can be joined to eight.
    const int order[4] = {1, 0, 3, 2};
    for (int i = 0; i < 4; ++i) {
        const char c = field[order[i]];
        name[static_cast<size_t>(i)] = c == '\0' ? ' ' : c;
    }
    return name;
}

// The letter sits in the middle of the three-character joint between a parameter and the box. An
// unlisted size gives a piece of line instead, so the joint is drawn unbroken.
char sizeLetter(uint8_t size) {
    switch (size) {
        case 21: return 'X';
        case 22: return 'B';
        case 23: return 'W';
        case 24: return 'Z';
        case 25: return 'D';
        default: return box::kHorizontal;
    }
}

// The result is always three characters wide, so a new depth fully covers an older one; depth 0
// gives three blanks and thereby erases it.
std::string depthText(uint16_t depth) {
    if (depth == 0) return "   ";
    char digits[8];
    // The cap at 999 keeps the number to three digits. Just the first digit is blanked when zero:
    // 7 becomes " 07", 42 becomes " 42" and 123 stays as it is.
    std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(std::min<uint16_t>(depth, 999)));
    if (digits[0] == '0') digits[0] = ' ';
    return digits;
}

// The statement's index from a line table word, or -1 outside the block.
int16_t statementAt(const BlockContext& context, uint16_t word) {
    // The word is compared while still unsigned, so large values such as 0xFFFF are rejected
    // before the cast could turn them negative. A negative statement count is taken as 0, which
    // makes every word invalid.
    return word < kMaxStatements && word < static_cast<uint16_t>(std::max<int16_t>(context.statementCount, 0))
               ? static_cast<int16_t>(word)
               : -1;
}

// The markers behind a row: the messages of faulty operands, or the mark of
// a bus output that is not tested.
void drawMarkers(uint16_t window, BlockContext& context, SessionRecord& session, int16_t row,
                 uint16_t drawMode, uint16_t rowAttribute, uint16_t left, uint16_t right, uint16_t own,
                 int16_t leftStatement, int16_t rightStatement, int16_t ownStatement) {
    const uint16_t attribute = g_colorErrorMessage;
    const uint16_t markerAttribute = printing(drawMode) ? rowAttribute : attribute;
    // The arguments left, right and own are results of writeStatementText. The caller passes 0 for
    // a part the row does not have, which can never exceed kLastValidResult. These markers go to
    // fixed window columns and do not follow the horizontal shift.
    if (left > kLastValidResult) write(window, kLeftMarkerColumn, row, attribute, bitOrAddressMarker(left));
    if (right > kLastValidResult) write(window, kRightMarkerColumn, row, attribute, bitOrAddressMarker(right));
    if (own > kLastValidResult) {
        char message[90] = {};
        messageText(own, message);
        // Three blanks set the message off from the statement's text. The length is bounded by the
        // buffer in case the message fills it.
        std::string text = std::string("   ") + std::string(message, strnlen(message, sizeof message));
        // The text is cut to 40 characters, and one shorter than 30 is filled up to 31. A message
        // of 20 characters makes 23, is widened to 31 and starts at column 47; one of 40 makes 43,
        // is cut to 40 and starts at column 38.
        if (text.size() > 40) text.resize(40);
        if (text.size() < 30) text.resize(31, ' ');
        write(window, static_cast<int16_t>(kMessageEnd + 1 - static_cast<int>(text.size())), row, attribute, text);
    }
    if (left > kLastValidResult || right > kLastValidResult || own > kLastValidResult) {
        // The eight characters take columns 71 to 78. They are written after the message, which
        // may reach column 77, so the marker wins where the two overlap. The return keeps a row
        // with a faulty operand from also getting the untested mark.
        write(window, static_cast<int16_t>(kMarkerEnd + 1 - std::strlen(kErrorMarker)), row, markerAttribute,
              kErrorMarker);
        return;
    }
    // The first operand that qualifies sets the mark and ends the search, so a parameter row with
    // outputs on both sides is marked once.
    const std::pair<uint16_t, int16_t> checks[3] = {{own, ownStatement}, {left, leftStatement}, {right, rightStatement}};
    for (const auto& [result, statement] : checks) {
        // An index of -1 stands for a part without a statement and must be skipped before the
        // block image is read with it.
        if (result != opcheck::kExtendedRange || statement < 0) continue;
        const Statement& s = context.image[statement];
        if (isBusIoOperand(kBusSelectorOutputs, s.code, s.operand, &session) != 0) {
            write(window, static_cast<int16_t>(kMarkerEnd + 1 - std::strlen(kUntestedMarker)), row,
                  markerAttribute, kUntestedMarker);
            return;
        }
    }
}

// The attribute of a statement's text: the active colour for the current
// statement in mode 4.
uint16_t statementAttribute(const BlockContext& context, int16_t statement, uint16_t drawMode, uint16_t attribute) {
    if (modeOf(drawMode) == stldraw::kHighlightCurrent && statement == context.currentStatement)
        return g_colorEditorActive;
    return attribute;
}

}  // namespace

const char* bitOrAddressMarker(uint16_t message) {
    switch (message) {
        case msg::kBitNumberAbove31:
        case msg::kBitNumberAbove1:
        case msg::kBitNumberAbove3:
        case msg::kBitNumberAbove4:
        case msg::kByteOffset0To24:
        case msg::kByteOffset0Or16:
        case msg::kByteOffset0To16:
            return "**** BIT **** ";
        default:
            return "**** ADR **** ";
    }
}

// Packs four kind bytes into one number: call byte 2 is the highest, then call byte 1, header byte
// 1 and, lowest, call byte 3. formatCallStamp takes the time from the low 11 bits and the date
// from the bits above them, so the order here must match its shifts.
uint32_t callStamp(const uint8_t* callKinds, const uint8_t* headerKinds) {
    return static_cast<uint32_t>(callKinds[1] | callKinds[2] << 8) << 16 |
           static_cast<uint32_t>(callKinds[3] | headerKinds[1] << 8);
}

// The buffer must hold nine characters: eight columns and the closing zero. A zero stamp leaves
// eight blanks. For example 0x0C658B6D gives "13:45" with form 0 (bits 6 to 10 and 0 to 5) and
// "17.05.99" with any other form (bits 11 to 15, 16 to 20, and those from 21 up modulo 100).
void formatCallStamp(uint32_t value, char* text, uint16_t form) {
    std::memset(text, ' ', 8);
    text[8] = '\0';
    if (value == 0) return;
    char formatted[32];
    if (form == 0) {
        std::snprintf(formatted, sizeof formatted, "%02u:%02u", static_cast<unsigned>((value >> 6) & 0x1F),
                      static_cast<unsigned>(value & 0x3F));
    } else {
        std::snprintf(formatted, sizeof formatted, "%02u.%02u.%02u", static_cast<unsigned>((value >> 11) & 0x1F),
                      static_cast<unsigned>((value >> 16) & 0x1F), static_cast<unsigned>((value >> 21) % 100));
    }
    // The characters are copied without their closing zero, so a five-character time keeps its
    // three trailing blanks.
    std::memcpy(text, formatted, std::min<size_t>(std::strlen(formatted), 8));
}

// Builds the whole text in a blank row first and writes it in one piece. Returns 0 when the write
// fails, 1 when there is nothing to report, and otherwise the operand check's result, which the
// caller hands to drawMarkers.
uint16_t writeStatementText(uint16_t window, BlockContext& context, SessionRecord& session, int16_t statement,
                            int16_t column, int16_t row, uint16_t attribute, uint16_t drawMode) {
    TextRow text(kStatementTextWidth);
    const Statement& s = context.image[statement];
    uint16_t result = 1;
    // Statements with codes 0xF800 to 0xFBFF are not decoded: their text is a blank row and their
    // result is 1.
    if ((s.code & 0xFC00) != 0xF800) {
        const uint8_t* kinds = context.statementKinds[statement];
        const bool instruction = kinds[0] == kInstruction;
        char mnemonic[kMnemonicTextSize] = {};
        char area[kAreaTextSize] = {};
        int16_t indirect = 0;
        decodeInstruction(s, mnemonic, area, indirect, instruction ? 0 : 1);
        // An instruction's group comes from its mnemonic. Other statements, such as a call's
        // parameters, carry it in kind byte 1.
        const int16_t group = instruction ? classifyMnemonic(mnemonic) : static_cast<int16_t>(kinds[1]);
        int16_t kind = operandKindFromText(area, group);
        // An indirect operand replaces the kind found from the area text, so this must come after
        // operandKindFromText and before formatOperand.
        if (indirect != 0) kind = 37;
        std::string operand;
        const uint16_t check = formatOperand(&operand, s, kind, group, &context);
        // A check result of 0 is turned into 1, because the callers take 0 as a failed write and
        // would stop drawing.
        result = check == 0 ? 1 : check;

        // The area has positions 0 and 1; "=" goes to position 1 so that it stands directly before
        // the operand.
        text.put(area[0] == '=' ? 1 : 0, area, 2);
        // An operand of kind 15 longer than nine characters is split: the first nine fill
        // positions 2 to 10, and up to eight more follow from position 12, which leaves a gap at
        // 11.
        if (kind == 15 && operand.size() > 9) {
            text.put(2, operand.substr(0, 9));
            text.put(kKmSecondPart, operand.substr(9), 8);
        } else {
            text.put(2, operand, kStatementTextWidth - 2);
        }
        // The tag: the statement's own text while the allocation table is
        // not open, else that of the operand's entry.
        const bool sideOfBox = (drawMode & (stldraw::kLeftParameter | stldraw::kRightParameter)) != 0;
        // Instructions get their tag in every mode; other statements lose it in the mode without
        // parameter tags.
        if (instruction || modeOf(drawMode) != stldraw::kWithoutParameterTags) {
            std::string tag;
            uint16_t entry = kNoEntry;
            if (session.allocationTableOpen == 0) {
                // The stored text may fill its 16 characters without a closing zero, hence the
                // bounded length.
                tag.assign(context.statementTexts[statement], strnlen(context.statementTexts[statement], 16));
            } else if (findOperandEntry(s, context, entry, instruction ? 0 : 1) == 1 && context.workArea != nullptr &&
                       entry < kMaxAllocationEntries) {
                // The entry number is checked against the table's size in the condition above
                // before it indexes the work area. Without a usable entry the tag stays empty, and
                // neither the dot nor a long text is drawn.
                tag.assign(context.workArea[entry], strnlen(context.workArea[entry], 16));
            } else {
                entry = kNoEntry;
            }
            if (!tag.empty()) {
                text.put(kTagDot, ".");
                text.put(kTagStart, tag, kTagWidth);
                const uint16_t mode = modeOf(drawMode);
                // A long text needs an entry found in the open allocation table, so it cannot
                // appear with the statement's own text. Beside a call box it is left out, since it
                // starts at position 28 and would run into the box's columns.
                const bool longText = entry != kNoEntry && instruction && !sideOfBox && session.longTextDisplay != 0 &&
                                      (mode == stldraw::kEditor || mode == stldraw::kHighlightCurrent ||
                                       mode == stldraw::kPlain);
                if (longText) {
                    // The zeroed buffer makes the put below draw nothing if no text is stored in
                    // it.
                    char buffer[kLongTextRecordSize] = {};
                    readLongText(context, buffer, entry);
                    text.put(kLongTextStart, buffer, kLongTextMaxLength);
                }
            }
        }
        if (printing(drawMode) && !sideOfBox) {
            if (result > kLastValidResult) {
                // On paper the marker becomes part of the statement's own text. Its position is
                // counted from the text's start: at column 11 it is 78 + 1 - 11 - 8 = 60, which
                // lands on page column 71, the same column drawMarkers uses. Parameters beside a
                // box do not get it.
                text.put(kMarkerEnd + 1 - column - static_cast<int>(std::strlen(kErrorMarker)), kErrorMarker);
            } else if (result == opcheck::kExtendedRange &&
                       isBusIoOperand(kBusSelectorOutputs, s.code, s.operand, &session) != 0) {
                text.put(kMarkerEnd + 1 - column - static_cast<int>(std::strlen(kUntestedMarker)), kUntestedMarker);
            }
        }
    }
    // A printer page takes a row's pieces only from left to right: the left
    // parameter of a call box ends where its joint to the box begins, so
    // that the joint, the box and the right parameter still reach the page.
    // On the screen the full width is written, which clears the row.
    if (printing(drawMode) && (drawMode & stldraw::kLeftParameter) != 0)
        text.text.resize(static_cast<size_t>(kBoxLeft - 2));
    // A failed write hides the operand's result, so the caller sees 0 and gives up the row.
    if (write(window, column, row, attribute, text.text) == 0) return 0;
    return result;
}

// Draws one row of the line table. Returns 2 at the end mark, 0 when a write it depends on fails,
// and 1 otherwise, also for a line outside the table or a row whose statement is not in the block.
// Blanking the row beforehand is left to drawStlRows.
uint16_t drawStlLine(uint16_t window, BlockContext& context, SessionRecord& session, EditorTables& tables,
                     int16_t line, int16_t shift, int16_t row, uint16_t drawMode) {
    if (line < 0 || line >= kLineTableRows) return 1;
    const uint16_t* words = tables.lineTable[line];
    const uint16_t code = words[stlline::kCodeWord];
    if (code == stlline::kEnd) return 2;
    uint16_t mode = modeOf(drawMode);
    // An unknown mode is reported and drawn as the editor's. The high byte is kept because it
    // holds the printing and parameter-side flags.
    if (mode == 3 || mode > stldraw::kPlain) {
        showMessage(kMsgLine, msg::kInternalError, "B4");
        mode = stldraw::kEditor;
        drawMode = static_cast<uint16_t>((drawMode & 0xFF00) | mode);
    }
    uint16_t attribute = kAttrWindow;
    uint16_t leftAttribute = kAttrWindow;
    uint16_t rightAttribute = kAttrWindow;
    if (mode == stldraw::kDynamic) {
        // Byte 0 of the record colours the row as a whole. Bytes 16 and 17 colour the left and
        // right side and are read for parameter rows alone. A line without a record keeps the
        // window's colour.
        if (const uint8_t* status = statusRecord(tables, line); status != nullptr) {
            if (!dynamicColour(status[0], attribute, "B3")) attribute = kAttrWindow;
            if (code == stlline::kBoxParameters) {
                if (!dynamicColour(status[16], leftAttribute, "B5")) leftAttribute = kAttrWindow;
                if (!dynamicColour(status[17], rightAttribute, "B6")) rightAttribute = kAttrWindow;
            }
        }
    }
    // The status columns 69 to 78 take the row's colour and stay in place when the display is
    // shifted. They must be blanked before the row is drawn, since the markers written later end
    // in column 78 and would be erased.
    if (!printing(drawMode)) write(window, kStatusArea, row, attribute, std::string(kStatusAreaWidth, ' '));
    auto at = [&](int16_t column) { return shifted(column, shift); };
    // Takes columns of the unshifted display and applies the shift itself. Calls that bypass it,
    // like writeStatementText, must be given a column already passed through at.
    auto put = [&](int16_t column, const std::string& text, uint16_t attr) {
        return write(window, at(column), row, attr, text);
    };
    const std::string vertical(1, box::kVertical);
    switch (code) {
        case stlline::kStatement: {
            const int16_t s = statementAt(context, words[stlline::kFirstStatementWord]);
            if (s < 0) return 1;
            const uint16_t rowAttribute = statementAttribute(context, s, drawMode, attribute);
            char mnemonic[kMnemonicTextSize] = {};
            char area[kAreaTextSize] = {};
            int16_t indirect = 0;
            decodeInstruction(context.image[s], mnemonic, area, indirect, 0);
            // One piece covers the colon and the mnemonic, columns 5 to 10, so a five-character
            // mnemonic ends directly before the text at column 11.
            TextRow head(kMnemonicWidth + 1);
            head.put(0, ":");
            head.put(1, mnemonic, kMnemonicWidth);
            if (put(kColonColumn, head.text, rowAttribute) == 0) return 0;
            const uint16_t own = writeStatementText(window, context, session, s, at(kTextColumn), row, rowAttribute,
                                                    drawMode);
            if (own == 0) return 0;
            // The depth keeps the row's own colour even when the current statement is highlighted.
            // A depth of 0 is not written here, because the row was blanked before.
            if (tables.statementMap[s][0] != 0) put(kDepthColumn, depthText(tables.statementMap[s][0]), attribute);
            drawMarkers(window, context, session, row, drawMode, rowAttribute, 0, 0, own, -1, -1, s);
            return 1;
        }
        case stlline::kBoxTop: {
            const bool statementAbove = line > 0 && tables.lineTable[line - 1][stlline::kCodeWord] == stlline::kStatement;
            std::string top(12, box::kHorizontal);
            top.front() = box::kTopLeft;
            top.back() = box::kTopRight;
            // Position 6 is column 34. The tee joins the box to what is above it and is left out
            // when a statement row stands directly above; the table's first line counts as having
            // no statement above.
            if (!statementAbove) top[6] = box::kUpTee;
            return put(kBoxLeft, top, attribute);
        }
        case stlline::kBoxCall:
        case stlline::kBoxCallHeader:
        case stlline::kBoxLine1:
        case stlline::kBoxLine2:
        case stlline::kBoxLine3:
        case stlline::kBoxAboveParameters: {
            TextRow box(kBoxRight - kBoxLeft + 1);
            box.put(0, vertical);
            box.put(kBoxRight - kBoxLeft, vertical);
            std::string approval;
            // The call statement and its parameter header.
            const int16_t call = statementAt(context, code == stlline::kBoxCall || code == stlline::kBoxCallHeader
                                                          ? words[stlline::kFirstStatementWord]
                                                          : static_cast<uint16_t>(words[stlline::kFirstStatementWord] - 1));
            const int16_t header = call >= 0 ? statementAt(context, static_cast<uint16_t>(call + 1)) : -1;
            // Without both statements the box row still gets its borders and stays empty between
            // them.
            if (call >= 0 && header >= 0) {
                const uint8_t* callKinds = context.statementKinds[call];
                const uint8_t* headerKinds = context.statementKinds[header];
                const uint32_t stamp = callStamp(callKinds, headerKinds);
                char stampText[9];
                switch (code) {
                    case stlline::kBoxCall: {
                        static constexpr const char* kTypes[] = {"", "DB", "OB", "PB", "FB", "SB"};
                        // The block type is in bits 4 to 7 of the call's code. Values above 5
                        // leave the type blank, which also keeps the index inside kTypes.
                        const unsigned type = (context.image[call].code >> 4) & 0x0F;
                        if (type < 6) box.put(31 - kBoxLeft, kTypes[type]);
                        char number[8];
                        std::snprintf(number, sizeof number, "%03u", static_cast<unsigned>(context.image[call].operand));
                        // Up to five digits fit: they start at column 34 and end at 38, just
                        // before the right border.
                        box.put(34 - kBoxLeft, number, 5);
                        break;
                    }
                    case stlline::kBoxCallHeader:
                        // The name is stored in two halves of four characters, one with the call
                        // and one with its header. Together they fill columns 30 to 37.
                        box.put(30 - kBoxLeft,
                                swappedName(context.statementFields[call]) + swappedName(context.statementFields[header]));
                        break;
                    case stlline::kBoxLine1:
                        formatCallStamp(stamp, stampText, 1);
                        box.put(30 - kBoxLeft, stampText, 8);
                        break;
                    case stlline::kBoxLine2:
                        formatCallStamp(stamp, stampText, 0);
                        box.put(31 - kBoxLeft, stampText, 8);
                        break;
                    case stlline::kBoxLine3: {
                        const unsigned word = headerKinds[2] | headerKinds[3] << 8;
                        // A word of 0 shows neither the hexadecimal number nor the approval text.
                        // The number is header byte 2 plus header byte 3 times 256.
                        if (word != 0) {
                            char hex[8];
                            std::snprintf(hex, sizeof hex, "%04X", word);
                            box.put(32 - kBoxLeft, hex, 4);
                            approval = " APPROVED BLOCK ";
                        }
                        break;
                    }
                    default: break;
                }
            }
            // The right border is put again after the texts so that it stands whatever they
            // covered.
            box.put(kBoxRight - kBoxLeft, vertical);
            if (put(kBoxLeft, box.text, attribute) == 0) return 0;
            if (!approval.empty()) put(kRightTextColumn, approval, attribute);
            return 1;
        }
        case stlline::kBoxParameters: {
            // A word of 0 means that this side has no parameter, so it is sorted out before
            // statementAt, which would accept 0 as the first statement.
            const int16_t left = words[stlline::kFirstStatementWord] == 0
                                     ? -1
                                     : statementAt(context, words[stlline::kFirstStatementWord]);
            const int16_t right = words[stlline::kSecondStatementWord] == 0
                                      ? -1
                                      : statementAt(context, words[stlline::kSecondStatementWord]);
            uint16_t leftResult = 0;
            uint16_t rightResult = 0;
            if (left < 0) {
                put(kBoxLeft, vertical, leftAttribute);
            } else {
                const uint16_t a = statementAttribute(context, left, drawMode, leftAttribute);
                // On the screen this text is written at its full width from column 0 and clears
                // what lies under it. The joint, the names and the right side must therefore
                // follow it, in order from left to right, which a printer page needs as well.
                leftResult = writeStatementText(window, context, session, left, at(0), row, a,
                                                drawMode | stldraw::kLeftParameter);
                if (leftResult == 0) return 0;
                // The joint covers columns 26 to 28, so its tee takes the place of the box's left
                // border. With size 23 it reads line, W, tee. The name follows inside the box at
                // columns 29 to 32.
                std::string joint{box::kHorizontal, sizeLetter(context.statementKinds[left][1]), box::kLeftTee};
                put(26, joint, leftAttribute);
                put(29, swappedName(context.statementFields[left]), leftAttribute);
            }
            if (right < 0) {
                put(kBoxRight, vertical, rightAttribute);
            } else {
                put(35, swappedName(context.statementFields[right]), rightAttribute);
                // Mirrors the left joint: the tee replaces the right border at column 39, and the
                // letter and line lead to the parameter's text at column 42.
                std::string joint{box::kRightTee, sizeLetter(context.statementKinds[right][1]), box::kHorizontal};
                put(kBoxRight, joint, rightAttribute);
                const uint16_t a = statementAttribute(context, right, drawMode, rightAttribute);
                rightResult = writeStatementText(window, context, session, right, at(kRightTextColumn), row, a,
                                                 drawMode | stldraw::kRightParameter);
                if (rightResult == 0) return 0;
            }
            // The left and right results are passed on with their statements; own is 0 and -1
            // because the row has no statement of its own.
            drawMarkers(window, context, session, row, drawMode, attribute, leftResult, rightResult, 0, left, right, -1);
            return 1;
        }
        case stlline::kBoxBottom: {
            std::string bottom(12, box::kHorizontal);
            bottom.front() = box::kBottomLeft;
            bottom.back() = box::kBottomRight;
            return put(kBoxLeft, bottom, attribute);
        }
        case stlline::kSegment: {
            const int16_t s = statementAt(context, words[stlline::kFirstStatementWord]);
            if (s < 0) return 1;
            // The low nine bits of the code hold the segment number, which is also the key for
            // finding its label.
            const uint16_t number = context.image[s].code & 0x1FF;
            TextRow segment(28);
            if (context.labelNames != nullptr && context.labelNumbers != nullptr) {
                // The search ends at the end mark or after the last slot, and the first match
                // counts. Without a match, or without label tables, the 15 label columns stay
                // blank before the colon.
                for (int i = 0; i < kLabelSlots && context.labelNumbers[i] != kLabelEndMark; ++i) {
                    if (context.labelNumbers[i] != number) continue;
                    segment.put(0, context.labelNames[i], 15);
                    break;
                }
            }
            segment.put(15, ":");
            segment.put(17, "Segment ");
            char digits[8];
            std::snprintf(digits, sizeof digits, "%02u", static_cast<unsigned>(number));
            segment.put(26, digits, 3);
            return put(0, segment.text, statementAttribute(context, s, drawMode, attribute));
        }
        default:
            return 1;
    }
}

// Draws consecutive table lines into the window rows firstRow to lastRow. Returns 0 when a row is
// outside the window, a write fails or the table's last line has been drawn, and 1 when the range
// is completed; drawStlDisplay does not use the result.
uint16_t drawStlRows(uint16_t window, BlockContext& context, SessionRecord& session, EditorTables& tables,
                     int16_t firstLine, int16_t firstRow, int16_t lastRow, uint16_t drawMode) {
    WindowInfo info{};
    const bool known = win_getInfo(static_cast<int16_t>(window), &info) != 0;
    const int16_t shift = static_cast<int16_t>(tables.horizontalOffset * kShiftStep);
    bool ended = false;
    int16_t line = firstLine;
    for (int16_t row = firstRow; row <= lastRow; ++row, ++line) {
        if (known && !printing(drawMode) && (row < 0 || row >= static_cast<int16_t>(info.height))) return 0;
        if (!printing(drawMode)) {
            // The row is cleared to its end, so that nothing of an older
            // row (a message behind a statement) stays.
            const int width = known ? std::max<int>(info.width, kBlankRow) : kBlankRow;
            // The blanks begin left of the window by the shift and are longer by the same amount.
            // With width 80 and shift 9 they start at column -9 and, at 89 characters, end at
            // column 79.
            if (write(window, shifted(0, shift), row, kAttrWindow, std::string(static_cast<size_t>(width + shift), ' ')) == 0)
                return 0;
        }
        // Behind the end mark the loop goes on without drawing lines, so that the remaining rows
        // are still blanked.
        if (ended || line < 0 || line >= kLineTableRows) continue;
        const uint16_t drawn = drawStlLine(window, context, session, tables, line, shift, row, drawMode);
        if (drawn == 0) return 0;
        if (drawn == 2) ended = true;
        if (line == stlline::kLastRow) return 0;
    }
    return 1;
}

// Carries out one display operation. The meaning of lineArgument depends on it: a number of lines
// for scrolling, a statement index for opening a gap, and a window row for drawing a row, drawing
// from a row or closing a gap.
uint16_t drawStlDisplay(uint16_t window, BlockContext& context, EditorTables& tables, int16_t lineArgument,
                        uint16_t operation, uint16_t from, uint16_t to, SessionRecord& session,
                        uint16_t drawMode) {
    const uint16_t op = operation & 0xFF;
    // Printing is handled before the window's size is asked for. The long text setting is saved
    // and put back so that the print run cannot leave it changed for the screen.
    if (op == stlop::kPrint) {
        const uint16_t longTexts = session.longTextDisplay;
        const uint16_t result = printStlBlock(window, context, tables, from, to, session);
        session.longTextDisplay = longTexts;
        return result;
    }
    // This check relies on kDrawRowShifted being the highest operation number; an operation added
    // above it would be refused here.
    if (op > stlop::kDrawRowShifted) {
        showMessage(kMsgLine, msg::kInternalError, "B2");
        return 0;
    }
    // A draw mode the display does not know is reported once; the lines
    // are drawn in the window's colour.
    const uint16_t mode = modeOf(drawMode);
    if (mode == 3 || mode > stldraw::kPlain) {
        showMessage(kMsgLine, msg::kInternalError, "B4");
        // Clearing the low byte gives drawStlLine a mode it accepts, so it does not repeat the
        // message for each row.
        drawMode = static_cast<uint16_t>(drawMode & 0xFF00);
    }
    WindowInfo info{};
    if (win_getInfo(static_cast<int16_t>(window), &info) == 0) {
        // The location code in the message tells whether scrolling forward, scrolling back or
        // another operation was asked for.
        showMessage(kMsgLine, msg::kInternalError, op == stlop::kScrollForward ? "B7" : op == stlop::kScrollBack ? "B8" : "B1");
        return 0;
    }
    const auto height = static_cast<int16_t>(info.height);
    const auto width = static_cast<int16_t>(info.width);
    const auto w = static_cast<int16_t>(window);
    // The line is clamped to the table, so a line behind it reads the last row's code. Callers
    // that must tell the two apart check the range themselves.
    auto lineCode = [&](int line) { return tables.lineTable[std::clamp(line, 0, kLineTableRows - 1)][stlline::kCodeWord]; };
    switch (op) {
        case stlop::kRepaint:
        case stlop::kRepaintToo:
            win_repaintFrom(w, 0, 0);
            drawStlRows(window, context, session, tables, static_cast<int16_t>(tables.firstLine), 0,
                        static_cast<int16_t>(height - 1), drawMode);
            return 1;
        case stlop::kScrollForward: {
            int16_t k = 0;
            // The first line moves one at a time and stops at the end mark or the last table row,
            // so k is the distance really moved and may be less than asked. A zero or negative
            // argument moves nothing.
            while (k < lineArgument && lineCode(tables.firstLine) != stlline::kEnd && tables.firstLine < stlline::kLastRow) {
                ++tables.firstLine;
                ++k;
            }
            if (k == 0) return 1;
            win_scrollArea(w, 0, 0, width, height, static_cast<int16_t>(-k));
            const int16_t m = std::min(k, height);
            drawStlRows(window, context, session, tables, static_cast<int16_t>(tables.firstLine + height - m),
                        static_cast<int16_t>(height - m), static_cast<int16_t>(height - 1), drawMode);
            return 1;
        }
        case stlop::kScrollBack: {
            int16_t k = 0;
            while (k < lineArgument && tables.firstLine > 0) {
                --tables.firstLine;
                ++k;
            }
            if (k == 0) return 1;
            win_scrollArea(w, 0, 0, width, height, k);
            drawStlRows(window, context, session, tables, static_cast<int16_t>(tables.firstLine), 0,
                        static_cast<int16_t>(std::min(k, height) - 1), drawMode);
            return 1;
        }
        case stlop::kDrawRow:
        case stlop::kDrawRowShifted: {
            if (lineArgument < 0 || lineArgument >= height) return 1;
            const uint16_t offset = tables.horizontalOffset;
            // kDrawRow draws the row unshifted by setting the offset to 0 for the duration of the
            // call, since drawStlRows reads it from the tables. It must be restored below, or
            // later drawing would lose the shift.
            if (op == stlop::kDrawRow) tables.horizontalOffset = 0;
            drawStlRows(window, context, session, tables, static_cast<int16_t>(tables.firstLine + lineArgument),
                        lineArgument, lineArgument, drawMode);
            tables.horizontalOffset = offset;
            return 1;
        }
        case stlop::kOpenGap: {
            if (lineArgument < 0 || lineArgument >= kMaxStatements) return 1;
            // The statement map turns the statement into its table line, and subtracting the first
            // line gives the window row. Statements without a line or outside the window leave the
            // display untouched.
            const int r = tables.statementMap[lineArgument][1] - tables.firstLine;
            if (tables.statementMap[lineArgument][1] == stlline::kNoEntry || r < 0 || r >= height) return 1;
            // The rows from r on move down by one, and the freed row gets just a colon at the
            // shifted colon column, as an empty statement row.
            win_scrollArea(w, 0, static_cast<int16_t>(r), width, static_cast<int16_t>(height - r), 1);
            write(window, shifted(kColonColumn, static_cast<int16_t>(tables.horizontalOffset * kShiftStep)),
                  static_cast<int16_t>(r), kAttrWindow, ":");
            return 1;
        }
        case stlop::kCloseGap: {
            const int16_t current = context.currentStatement;
            const uint16_t currentLine =
                current >= 0 && current < kMaxStatements ? tables.statementMap[current][1] : stlline::kNoEntry;
            // When the current statement lies above the window, the display is moved to start with
            // it and is drawn completely; closing the gap by scrolling would not bring it into
            // view.
            if (currentLine != stlline::kNoEntry && currentLine < tables.firstLine) {
                tables.firstLine = currentLine;
                win_repaintFrom(w, 0, 0);
                drawStlRows(window, context, session, tables, static_cast<int16_t>(tables.firstLine), 0,
                            static_cast<int16_t>(height - 1), drawMode);
                return 1;
            }
            const int16_t r = lineArgument;
            if (r < 0 || r >= height) return 1;
            win_scrollArea(w, 0, r, width, static_cast<int16_t>(height - r), -1);
            drawStlRows(window, context, session, tables, static_cast<int16_t>(tables.firstLine + height - 1),
                        static_cast<int16_t>(height - 1), static_cast<int16_t>(height - 1), drawMode);
            return 1;
        }
        case stlop::kBracketDepths: {
            const int16_t shift = static_cast<int16_t>(tables.horizontalOffset * kShiftStep);
            for (int16_t row = 0; row < height; ++row) {
                const int line = tables.firstLine + row;
                // The range is tested first, because lineCode would clamp a line behind the table
                // to its last row.
                if (line >= kLineTableRows || lineCode(line) == stlline::kEnd) break;
                if (lineCode(line) != stlline::kStatement) continue;
                const int16_t s = statementAt(context, tables.lineTable[line][stlline::kFirstStatementWord]);
                if (s < 0) continue;
                // Depth 0 is written here too, as blanks: the rows are not cleared by this
                // operation, and an older number would otherwise remain.
                write(window, shifted(kDepthColumn, shift), row, kAttrWindow, depthText(tables.statementMap[s][0]));
            }
            return 1;
        }
        case stlop::kDrawFromRow: {
            if (lineArgument < 0 || lineArgument >= height) return 1;
            win_repaintFrom(w, 0, lineArgument);
            drawStlRows(window, context, session, tables, static_cast<int16_t>(tables.firstLine + lineArgument),
                        lineArgument, static_cast<int16_t>(height - 1), drawMode);
            return 1;
        }
        default:
            return 1;
    }
}
