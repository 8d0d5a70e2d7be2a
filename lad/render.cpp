// The ladder renderer: one grid row is one line of 80 character cells.
// Pair k of the grid (cells 2k and 2k + 1) takes text columns 10k to
// 10k + 9, the junction at 10k and the nine-column element behind it;
// boxes, call boxes, jumps, segment rows and operand lists use fixed
// columns.  Each element's operand (or its tag) is written on the link row
// two rows above it, the rest of a text longer than nine characters on the
// row below, which is why a row is drawn into two line buffers.
//
// Everything that goes into a line buffer is cut at its last column:
// operands, tags and long texts come from block files and may be longer
// than their fields, and link words of a damaged grid may name statements
// the block does not have (they draw no operand).
#include "lad/render.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "buscfg/buscfg.h"
#include "lad/grid.h"
#include "lad/messages.h"
#include "lang/lang.h"
#include "shell/shell.h"
#include "ui/boxchars.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

using namespace ladgrid;

// The element texts carry these two bytes; the window library and the
// print channel show them as ┤ and ├.
constexpr char kContactLeft = '\xA4';
constexpr char kContactRight = '\xA5';

// Fixed columns.
constexpr int kCallBoxLeft = 28;
// The frame patterns of the call box's top and bottom rows are 13 characters long and are put at
// column 28, so the right side has to stand at 28 + 12 = 40. Changing one of the two columns means
// changing those patterns as well.
constexpr int kCallBoxRight = 40;
constexpr int kCallTextColumn = 30;
// The box's top and bottom are a corner, 47 lines and a corner put at column 0, which ends at
// column 48. That leaves columns 1 to 47 for the text inside.
constexpr int kBoxRightColumn = 48;
constexpr int kBoxOperandColumn = 23;
constexpr int kBoxTagColumn = 33;
// First column behind an arrow head: the exit arrow of a box covers columns 48 to 52, and a jump's
// line covers 0 to 51 with its head at 52.
constexpr int kExitOperandColumn = 53;
constexpr int kUntestedColumn = 60;
constexpr int kLastColumn = ladrender::kLineCells - 1;
constexpr int kListFrameWidth = 75;
constexpr int kListOperandColumn = 3;
constexpr int kListDotColumn = 13;
constexpr int kListTagColumn = 14;
constexpr int kListLongTextColumn = 31;
constexpr int kTagLength = 14;
// The dot and the 14 tag characters.
constexpr int kTagTextWidth = 15;

constexpr const char* kErrorMark = " ** E **";
constexpr const char* kUntestedMark = " **untested output**";

// Outputs and periphery: the operands isBusIoOperand checks here.
constexpr uint16_t kBusSelectorOutputs = 6;
// Statement kinds (kind byte 0) and the size group of a bit parameter.
constexpr uint8_t kInstructionKind = 0;
constexpr uint8_t kBitParameter = 21;
// The statement an indirect operand of an operand list is read through:
// L of a memory word.
constexpr uint16_t kLoadMemoryWord = 0x0448;

// The online status table: one byte per cell, 26 bytes per grid row.
constexpr int kStatusRowBytes = 26;
// The table is declared with another row length and is used here as one run of bytes, so the
// number of grid rows it covers is its total size divided by 26. A remainder shorter than 26 bytes
// is not used.
constexpr int kStatusRowCount = kStatusTableRows * kStatusTableRowBytes / kStatusRowBytes;

// Line drawing written with ASCII stand-ins: '-' ─, '|' │, '{' and '}' the
// two element bytes, ']' ┤, '[' ├, '^' ┴, 'v' ┬, '1' ┌, '2' ┐, '3' └,
// '4' ┘; every other character stands for itself.
std::string art(const char* pattern) {
    std::string text(pattern);
    for (char& c : text) {
        switch (c) {
            case '-': c = box::kHorizontal; break;
            case '|': c = box::kVertical; break;
            case '{': c = kContactLeft; break;
            case '}': c = kContactRight; break;
            case ']': c = box::kLeftTee; break;
            case '[': c = box::kRightTee; break;
            case '^': c = box::kUpTee; break;
            case 'v': c = box::kDownTee; break;
            case '1': c = box::kTopLeft; break;
            case '2': c = box::kTopRight; break;
            case '3': c = box::kBottomLeft; break;
            case '4': c = box::kBottomRight; break;
            default: break;
        }
    }
    return text;
}

// A horizontal run: the first character, `count` lines, the last.
std::string run(char first, int count, char last = '\0') {
    // The result is count + 1 characters long, or count + 2 with an end character; a zero as
    // `last` means that there is none.
    std::string text(1, first);
    text.append(static_cast<size_t>(count), box::kHorizontal);
    if (last != '\0') text.push_back(last);
    return text;
}

// One line buffer being filled.
class Line {
public:
    // The line does not own the cells. They must hold 80 pairs of character and attribute and
    // outlive it.
    explicit Line(uint8_t* cells) : cells_(cells) {}
    // Writes the text from the column, cut at the last column.  The text
    // ends at its first zero or after `limit` characters.
    void put(int column, const char* text, uint16_t attribute, int limit = ladrender::kLineCells) {
        // The limit is tested before the character is read, so a field without a closing zero can
        // be passed when its size is given as the limit.
        for (int i = 0; i < limit && text[i] != '\0'; ++i) {
            const int at = column + i;
            // Characters left of column 0 are skipped one by one, so the rest of the text still
            // appears in its right columns.
            if (at < 0) continue;
            if (at > kLastColumn) break;
            // A cell is two bytes, the character and then its attribute: column 10 is bytes 20 and
            // 21.
            cells_[2 * at] = static_cast<uint8_t>(text[i]);
            cells_[2 * at + 1] = static_cast<uint8_t>(attribute);
        }
    }
    void put(int column, const std::string& text, uint16_t attribute, int limit = ladrender::kLineCells) {
        put(column, text.c_str(), attribute, limit);
    }
    // Writes the text so that it ends at the last column.
    void putAtEnd(const char* text, uint16_t attribute) {
        // The 8 characters of the error mark start at column 72 and the 20 of the untested mark at
        // column 60, which is also kUntestedColumn. Both cover whatever was written there before.
        put(ladrender::kLineCells - static_cast<int>(std::strlen(text)), text, attribute);
    }

private:
    uint8_t* cells_;
};

void blank(uint8_t* cells, uint16_t colour) {
    for (int i = 0; i < ladrender::kLineCells; ++i) {
        cells[2 * i] = ' ';
        cells[2 * i + 1] = static_cast<uint8_t>(colour);
    }
    // The zero stands behind the 80 pairs, at byte 160, so a buffer needs at least 161 bytes.
    cells[2 * ladrender::kLineCells] = 0;
}

// The low four bits of the colour mode choose the mode; the higher bits are ignored here.
uint16_t modeOf(uint16_t colourMode) { return colourMode & 0x0F; }
bool statusColours(uint16_t colourMode) {
    return modeOf(colourMode) == ladrender::kOnlineStatus || modeOf(colourMode) == ladrender::kOnlineStatusToo;
}

// The status byte of a cell (or of a link word) of a grid row; 0 where
// the table holds none.
uint8_t statusByte(const EditorTables& tables, int row, int index) {
    if (tables.statusTable == nullptr) return 0;
    // Records count from the grid row at which the table starts, not from row 0. A row above that
    // start gives a negative record and reads as 0.
    const int record = row - tables.statusFirstLine;
    if (record < 0 || record >= kStatusRowCount || index < 0 || index >= kStatusRowBytes) return 0;
    // The address is worked out over the whole table because its declared rows are not the 26-byte
    // records: record 2, index 5 is byte 2 * 26 + 5 = 57.
    return (&tables.statusTable[0][0])[static_cast<size_t>(record) * kStatusRowBytes + static_cast<size_t>(index)];
}

uint16_t statusColour(uint8_t value) {
    switch (value) {
        case 1: return g_colorDynOpenCircuit;
        case 2: return g_colorDynClosedCircuit;
        // This also takes 0, so a cell outside the status table is shown in the exempt colour.
        default: return g_colorDynExempt;
    }
}

// The statement a link word names, or -1 for 0 and for a word at or
// beyond the statement count.
int16_t linkedStatement(const BlockContext& context, uint16_t word) {
    // A negative statement count is raised to 0 before the cast; otherwise it would turn into a
    // large unsigned limit and let bad words through. With a count of 5 the words 1 to 4 pass.
    // Statement 0 cannot be linked, since 0 means no link.
    if (word == 0 || word >= kMaxStatements || word >= static_cast<uint16_t>(std::max<int16_t>(context.statementCount, 0)))
        return -1;
    return static_cast<int16_t>(word);
}

uint16_t wordAt(const EditorTables& tables, int row, int word) {
    // A row outside the grid reads as empty, which lets callers look one or more rows up or down
    // without testing for the edge. The word index is not tested and must lie inside the row.
    if (row < 0 || row >= kRows) return 0;
    return tables.lineTable[row][word];
}

// The name of 4 characters stored as byte-swapped words, blanks for zeros.
std::string swappedName(const char* field) {
    std::string name(4, ' ');
    // Within each pair the two bytes change places: a field stored as BADC gives ABCD.
    const int order[4] = {1, 0, 3, 2};
    for (int i = 0; i < 4; ++i) {
        const char c = field[order[i]];
        name[static_cast<size_t>(i)] = c == '\0' ? ' ' : c;
    }
    return name;
}

const char* sizeLetter(uint8_t size) {
    switch (size) {
        case 21: return "X";
        case 22: return "B";
        case 23: return "W";
        case 24: return "Z";
        case 25: return "D";
        // An unknown size gives an empty text. Writing it changes no cell, so the dash drawn there
        // before stays visible.
        default: return "";
    }
}

// The name of a segment or label number from the block's label table;
// empty when it has none.
std::string labelName(const BlockContext& context, unsigned number) {
    if (context.labelNames == nullptr || context.labelNumbers == nullptr) return {};
    // The search ends at the end mark or after the last slot, so a full table needs no mark. When
    // a number occurs twice the first entry wins. strnlen keeps the copy inside the name field
    // when the name fills it without a zero.
    for (int i = 0; i < kLabelSlots && context.labelNumbers[i] != kLabelEndMark; ++i)
        if (context.labelNumbers[i] == number)
            return std::string(context.labelNames[i], strnlen(context.labelNames[i], sizeof context.labelNames[i]));
    return {};
}

// The operand of a statement as the renderer shows it.
struct OperandTexts {
    std::string operand;  // area text in columns 0 and 1, operand from 2
    std::string tag;      // "." and the tag filled to 15 characters, or empty
    uint16_t check = 0;   // formatOperand's result
};

// Decodes the statement to its area text, derives the operand kind from that, lets formatOperand
// write the operand and report its check, and then looks up the tag. Statements of the instruction
// kind take their group from the mnemonic, the others from their second kind byte. A statement
// without an operand returns empty texts and check 0, so it is neither invalid nor untested.
OperandTexts operandTexts(BlockContext& context, int16_t s) {
    OperandTexts texts;
    const Statement& st = context.image[s];
    if ((st.code & 0xFC00) == 0xF800) return texts;  // the empty statement and NOP forms have none
    const bool instruction = context.statementKinds[s][0] == kInstructionKind;
    char mnemonic[kMnemonicTextSize] = {};
    char area[kAreaTextSize] = {};
    int16_t indirect = 0;
    decodeInstruction(st, mnemonic, area, indirect, instruction ? 0 : 1);
    const int16_t group = instruction ? classifyMnemonic(mnemonic) : static_cast<int16_t>(context.statementKinds[s][1]);
    // An indirect operand has its own fixed kind; the area text is used for the kind just when the
    // operand is direct.
    const int16_t kind = indirect != 0 ? int16_t{37} : operandKindFromText(area, group);
    std::string operand;
    texts.check = formatOperand(&operand, st, kind, group, &context);
    std::string text(2, ' ');
    const size_t areaLength = strnlen(area, 2);
    // The area always fills two columns, so operands line up below each other. An area starting
    // with '=' puts that one character in the second column and leaves the first blank; "M"
    // becomes "M" and a blank, and a two-letter area fills both.
    text.replace(area[0] == '=' ? 1 : 0, std::min<size_t>(areaLength, area[0] == '=' ? 1 : 2), area,
                 std::min<size_t>(areaLength, area[0] == '=' ? 1 : 2));
    texts.operand = text + operand;
    uint16_t entry = 0;
    if (findOperandEntry(st, context, entry, instruction ? 0 : 1) == 1) {
        if (const char* tag = workAreaEntry(context, static_cast<int16_t>(entry)); tag != nullptr) {
            texts.tag = "." + std::string(tag, strnlen(tag, kTagLength));
            // The blanks make each tag text 15 characters long, however short the tag is. A
            // junction row therefore always splits it into 9 and 6 characters, and in the box and
            // call-box fields it covers its full width.
            texts.tag.resize(kTagTextWidth, ' ');
        }
    }
    return texts;
}

bool untestedOutput(const Statement& st, uint16_t check) {
    return check == opcheck::kExtendedRange &&
           isBusIoOperand(kBusSelectorOutputs, st.code, st.operand, nullptr) != 0;
}

// One row being drawn.
class RowDrawer {
public:
    // The row must already be known to lie in the grid, because the member list takes the address
    // of its words straight away. drawLadderRow tests this before it builds a drawer.
    RowDrawer(BlockContext& context, EditorTables& tables, LadderView& view, int row, uint16_t colourMode,
              uint8_t* current, uint8_t* next)
        : context_(context), tables_(tables), view_(view), row_(row), mode_(colourMode), current_(current),
          next_(next), words_(tables.lineTable[row]) {}

    // Draws pair by pair: even cell, operand, odd cell. Later writes cover earlier ones, and the
    // code relies on it: the label of a segment is put by its cell and then again by the operand
    // step in the colour it should have. An end code stops the row and gives 0; cells drawn before
    // it stay in the buffer.
    uint16_t draw() {
        for (int k = 0; k < 8; ++k) {
            if (words_[2 * k] == kEnd) return 0;
            drawCell(2 * k);
            drawOperand(k);
            if (words_[2 * k + 1] == kEnd) return 0;
            drawCell(2 * k + 1);
        }
        return 1;
    }

private:
    uint16_t cellColour(int cell) const {
        return statusColours(mode_) ? statusColour(statusByte(tables_, row_, cell)) : g_colorEditorPassive;
    }
    void drawCell(int cell);
    void drawJunction(int cell, uint16_t colour);
    void drawCallLine(int cell, uint16_t code, uint16_t colour);
    void drawParameter(int cell, uint16_t colour);
    void drawOperand(int k);
    void drawListLine(uint16_t colour);
    int16_t callAbove(int distance) const;

    BlockContext& context_;
    EditorTables& tables_;
    LadderView& view_;
    int row_;
    uint16_t mode_;
    Line current_;
    // Receives the part of a text that belongs on the row below. It appears because drawLadderRow
    // makes this buffer the current one on its next call, so rows have to be drawn from top to
    // bottom without gaps.
    Line next_;
    const uint16_t* words_;
};

// Chooses the junction's character from the neighbours that are not empty: 1 for above, 2 for
// right, 4 for below, 8 for left, added up as the index into kJunctions. Left and right alone give
// 10, a plain horizontal line; with a cell below as well the sum is 14, the tee pointing down.
// Above and right give 3, the bottom left corner.
void RowDrawer::drawJunction(int cell, uint16_t colour) {
    int sum = 0;
    if (row_ > 0 && tables_.lineTable[row_ - 1][cell] != 0) sum += 1;
    // A call's output wire is drawn from its own fixed column 34, so it does not count as a line
    // leaving this junction.
    if (cell < kLastCell && words_[cell + 1] != 0 && words_[cell + 1] != kCallOutputWire) sum += 2;
    if (row_ < kLastRow) {
        const uint16_t below = tables_.lineTable[row_ + 1][cell];
        // These codes below a junction begin something else, the next rung, an operand list or the
        // end of the grid, so no line may lead down into them.
        if (below != 0 && below != kRungHead && below != kListRow && below != kListTop && below != kEnd) sum += 4;
    }
    if (cell > 0 && words_[cell - 1] != 0) sum += 8;
    static constexpr char kJunctions[16] = {
        box::kHorizontal, box::kVertical,    box::kHorizontal, box::kBottomLeft,
        box::kVertical,   box::kVertical,    box::kTopLeft,    box::kRightTee,
        box::kHorizontal, box::kBottomRight, box::kHorizontal, box::kUpTee,
        box::kTopRight,   box::kLeftTee,     box::kDownTee,    box::kCross,
    };
    const char text[2] = {kJunctions[sum], '\0'};
    current_.put(10 * (cell / 2), text, colour);
}

// The call statement named in word 17 of the row `distance` rows above,
// when that row is a call-box row; else -1.
int16_t RowDrawer::callAbove(int distance) const {
    const int row = row_ - distance;
    if (row < 0 || wordAt(tables_, row, 0) != kCallRow) return -1;
    const int16_t call = linkedStatement(context_, wordAt(tables_, row, 17));
    // The statement behind the call has to exist too: drawCallLine reads its kind bytes for the
    // three lines that use this function.
    if (call < 0 || linkedStatement(context_, static_cast<uint16_t>(call + 1)) < 0) return -1;
    return call;
}

void RowDrawer::drawCallLine(int cell, uint16_t code, uint16_t colour) {
    // The whole width of the box is drawn once, from cell 1; the row's other cells add nothing.
    if (cell != 1) return;
    const std::string side(1, box::kVertical);
    uint16_t sideColour = colour;
    int16_t call = -1;
    int16_t header = -1;
    switch (code) {
        case kCallInstruction:
            call = linkedStatement(context_, words_[17]);
            if (modeOf(mode_) == ladrender::kHighlightCurrent) sideColour = g_colorEditorActive;
            break;
        case kCallName:
            call = linkedStatement(context_, words_[17]);
            header = linkedStatement(context_, words_[18]);
            break;
        case kCallLine1: call = callAbove(2); break;
        case kCallLine2: call = callAbove(3); break;
        case kCallLine3: call = callAbove(4); break;
        default: break;
    }
    // The sides are drawn before the link is tested, so the frame stays closed when the row names
    // no valid call.
    current_.put(kCallBoxLeft, side, sideColour);
    current_.put(kCallBoxRight, side, sideColour);
    if (call < 0) return;
    const uint8_t* callKinds = context_.statementKinds[call];
    // For the instruction and name rows the statement behind the call has not been tested, so
    // these bytes must not be read there. The three line rows are covered by callAbove.
    const uint8_t* headerKinds = context_.statementKinds[call + 1];
    char stamp[9];
    switch (code) {
        case kCallInstruction: {
            char mnemonic[kMnemonicTextSize] = {};
            char area[kAreaTextSize] = {};
            int16_t indirect = 0;
            decodeInstruction(context_.image[call], mnemonic, area, indirect, 0);
            char digits[20];
            const char* number =
                formatDecimalPadded(static_cast<int16_t>(context_.image[call].operand), digits, 3);
            std::string text(area, strnlen(area, 2));
            text += ' ';
            text += number != nullptr ? number : "???";
            current_.put(kCallTextColumn, text, g_colorEditorPassive);
            break;
        }
        case kCallName:
            // Two statements hold four characters each, the call and the one linked in word 18.
            // Together they take columns 30 to 37, inside the box.
            if (header >= 0)
                current_.put(kCallTextColumn,
                             swappedName(context_.statementFields[call]) + swappedName(context_.statementFields[header]),
                             g_colorEditorPassive);
            break;
        case kCallLine1:
            formatCallStamp(callStamp(callKinds, headerKinds), stamp, 1);
            current_.put(kCallTextColumn, stamp, colour, 8);
            break;
        case kCallLine2:
            formatCallStamp(callStamp(callKinds, headerKinds), stamp, 0);
            current_.put(kCallTextColumn + 1, stamp, colour, 8);
            break;
        case kCallLine3: {
            // The value is stored low byte first: bytes 34 and 12 (hex) show as 1234. Zero stands
            // for no value and leaves both the number and the text beside the box out.
            const unsigned check = headerKinds[2] | headerKinds[3] << 8;
            if (check != 0) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%04X", check);
                current_.put(32, hex, colour, 4);
                current_.put(42, " APPROVED BLOCK ", colour);
            }
            break;
        }
        default: break;
    }
}

void RowDrawer::drawParameter(int cell, uint16_t colour) {
    const std::string vertical(1, box::kVertical);
    const uint16_t plain = g_colorEditorPassive;
    // Cell 1 draws the left parameter and cell 2 the right one, independently of each other. When
    // the opposite side has no parameter, the cell that is drawn also puts the plain box side
    // there, since a parameter row gets no sides from drawCallLine.
    if (cell == 1) {
        current_.put(26, art("-"), plain);
        current_.put(27, art("-]"), colour);
        const int16_t s = linkedStatement(context_, words_[17]);
        if (s >= 0) {
            // Written over the dash at column 27, so it has to follow it. The name then starts at
            // column 29, directly inside the box side at 28.
            current_.put(27, sizeLetter(context_.statementKinds[s][1]), plain);
            current_.put(29, swappedName(context_.statementFields[s]), plain);
        }
        if (words_[18] == 0) current_.put(kCallBoxRight, vertical, colour);
    } else if (cell == 2) {
        const int16_t s = linkedStatement(context_, words_[18]);
        // The name takes columns 36 to 39 and so ends directly before the side at 40. The size
        // letter is put last, over the dash at 41.
        if (s >= 0) current_.put(36, swappedName(context_.statementFields[s]), plain);
        current_.put(40, art("[-"), colour);
        current_.put(42, art("-"), plain);
        if (s >= 0) current_.put(41, sizeLetter(context_.statementKinds[s][1]), plain);
        if (words_[17] == 0) current_.put(kCallBoxLeft, vertical, colour);
    }
}

// The operand-list line of the statement in word 16 (between the frame's
// asterisks); the closing asterisk is left out behind the untested-output
// mark.
void RowDrawer::drawListLine(uint16_t colour) {
    current_.put(0, "*", colour);
    const int16_t s = linkedStatement(context_, words_[16]);
    bool untested = false;
    if (s >= 0) {
        // A copy, because an indirect operand replaces the statement below and the block must not
        // change.
        Statement st = context_.image[s];
        const bool instruction = context_.statementKinds[s][0] == kInstructionKind;
        char mnemonic[kMnemonicTextSize] = {};
        char area[kAreaTextSize] = {};
        int16_t indirect = 0;
        decodeInstruction(st, mnemonic, area, indirect, instruction ? 0 : 1);
        int16_t group = instruction ? classifyMnemonic(mnemonic) : static_cast<int16_t>(context_.statementKinds[s][1]);
        if (indirect != 0) {
            // What is listed for an indirect operand is the memory word that is read, not the
            // instruction's own target. Mnemonic, area and group are therefore decoded again from
            // the substitute, and the tag is looked up for it too.
            st = Statement{kLoadMemoryWord, st.operand};
            decodeInstruction(st, mnemonic, area, indirect, 0);
            group = classifyMnemonic(mnemonic);
        }
        const int16_t kind = operandKindFromText(area, group);
        std::string operand;
        const uint16_t check = formatOperand(&operand, st, kind, group, &context_);
        std::string areaText(area, strnlen(area, 2));
        // Filled to two columns, so the operand starts at column 5 even when the area has one
        // letter or none.
        areaText.resize(2, ' ');
        current_.put(kListOperandColumn, areaText + operand, colour);
        uint16_t entry = 0;
        if (findOperandEntry(st, context_, entry, indirect != 0 || instruction ? 0 : 1) == 1) {
            current_.put(kListDotColumn, ".", colour);
            if (const char* tag = workAreaEntry(context_, static_cast<int16_t>(entry)); tag != nullptr)
                current_.put(kListTagColumn, std::string(tag, strnlen(tag, kTagSlotSize)), colour);
            // The long text belongs to the listed statement: its own kind
            // decides, never where the editor's cursor stands.
            if (view_.session != nullptr && view_.session->longTextDisplay != 0 && instruction) {
                char longText[kLongTextRecordSize] = {};
                if (readLongText(context_, longText, entry) == 1)
                    current_.put(kListLongTextColumn, longText, colour, kLongTextMaxLength);
            }
        }
        if (untestedOutput(st, check)) {
            current_.putAtEnd(kUntestedMark, colour);
            untested = true;
        }
    }
    // The untested mark covers columns 60 to 79; the asterisk at 74 would land in the middle of
    // it.
    if (!untested) current_.put(kListFrameWidth - 1, "*", colour);
}

void RowDrawer::drawCell(int cell) {
    const uint16_t code = words_[cell];
    const uint16_t colour = cellColour(cell);
    const int k = cell / 2;
    const int elementColumn = 10 * k + 1;
    // Element patterns are nine characters long and fill the space behind the junction of their
    // pair: for cell 3, k is 1 and the element takes columns 11 to 19. A longer pattern would run
    // into the next pair's junction.
    auto element = [&](const char* pattern) { current_.put(elementColumn, art(pattern), colour); };
    // The class of the statement linked to this element slot (word 16 + k of
    // the row two above).
    auto linkedClass = [&]() -> int16_t {
        // On the first two grid rows there is no row two above; wordAt then gives 0 and the class
        // is -1, which draws the plain contact.
        const int16_t s = linkedStatement(context_, wordAt(tables_, row_ - 2, kFirstLinkWord + k));
        return s < 0 ? int16_t{-1} : rgetlsym(context_, s);
    };
    switch (code) {
        case kCallTop:
            if (cell == 1)
                current_.put(kCallBoxLeft,
                             art(wordAt(tables_, row_ - 1, cell) == kEnableWire ? "1-----^-----2" : "1-----------2"),
                             colour);
            break;
        case kCallInstruction:
        case kCallName:
        case kCallLine1:
        case kCallLine2:
        case kCallLine3:
        case kCallBlank: drawCallLine(cell, code, colour); break;
        case kCallParameter: drawParameter(cell, colour); break;
        // The tee is at column 28 + 6 = 34, exactly above the corner with which the output wire
        // starts on the next row. The top of the box meets the enable wire in the same column.
        case kCallBottom:
            if (cell == 1)
                current_.put(kCallBoxLeft,
                             art(wordAt(tables_, row_ + 1, 2) != 0 ? "3-----v-----4" : "3-----------4"), colour);
            break;
        case kSegment:
            if (cell == 0) {
                const int16_t s = linkedStatement(context_, words_[16]);
                if (s < 0) break;
                const unsigned number = context_.image[s].code & 0x1FFu;
                current_.put(0, labelName(context_, number), colour, 15);
                current_.put(15, ":", colour);
                current_.put(17, "Segment", colour);
                char digits[8];
                std::snprintf(digits, sizeof digits, "%02u", number % 100);
                current_.put(26, digits, colour);
            }
            break;
        case kJunction: drawJunction(cell, colour); break;
        // The cell code is the same for both pictures; the class of the linked statement decides
        // whether the arrow is shown. The closed contact works the same way with another class.
        case kContactOpen: element(linkedClass() == 2 ? "-->{ }---" : "---{ }---"); break;
        case kContactClosed: element(linkedClass() == 9 ? "-->{/}---" : "---{/}---"); break;
        case kCompareGreater: element("--{ > }--"); break;
        case kCompareGreaterEqual: element("--{ >=}--"); break;
        case kCompareEqual: element("--{ = }--"); break;
        case kCompareLessEqual: element("--{ <=}--"); break;
        case kCompareLess: element("--{ < }--"); break;
        case kCompareNotEqual: element("--{ <>}--"); break;
        case kCoil: element("---(=)--]"); break;
        case kCoilNegated: element("--o(=)--]"); break;
        case kCoilSet: element("---(S)--]"); break;
        case kCoilReset: element("---(R)--]"); break;
        case 164: element("--( SI)-]"); break;
        case 165: element("--( SV)-]"); break;
        case 166: element("--( SE)-]"); break;
        case 167: element("--( SS)-]"); break;
        case 168: element("--( SA)-]"); break;
        case 170: element("--( ZV)-]"); break;
        case 171: element("--( ZR)-]"); break;
        case kCallConditionalElement: element("--(CAL)-]"); break;
        case kJumpConditional: element("-------->"); break;
        case 174: element("---->EXIT"); break;
        case 175: element("---o>EXIT"); break;
        case kWire: element("---------"); break;
        case 186: element("--(SLV)-]"); break;
        case 187: element("--(SRV)-]"); break;
        case kBoxSide:
            if (cell == 1) {
                current_.put(0, art("|"), colour);
                current_.put(kBoxRightColumn, art("|"), colour);
            }
            break;
        case kBoxTop: current_.put(10 * k, run(box::kTopLeft, 47, box::kTopRight), colour); break;
        case kBoxBottom: current_.put(10 * k, run(box::kBottomLeft, 47, box::kBottomRight), colour); break;
        case kBoxText: {
            const int16_t s = linkedStatement(context_, words_[16]);
            int16_t cls = -1;
            // While the operand of the current statement is still being entered, the box takes its
            // text from the class kept in the view and not from the statement in the block.
            if (view_.operandPending != 0 && words_[16] != 0 && words_[16] == static_cast<uint16_t>(context_.currentStatement))
                cls = static_cast<int16_t>(view_.pendingClass);
            else if (s >= 0)
                cls = rgetlsym(context_, s);
            current_.put(1, ladBoxText(cls), g_colorEditorPassive);
            if (cls >= 59 && cls <= 64) current_.put(33, "times", g_colorEditorPassive);
            // For an exit box the right side becomes a tee with an arrow over columns 48 to 52,
            // and drawOperand puts the target behind it on the side row.
            current_.put(kBoxRightColumn, words_[2] == kExitArrow ? art("[--->") : art("|"), colour);
            current_.put(0, art("|"), colour);
            break;
        }
        case kEnableWire:
            // Covers columns 34 to 70: a corner over the tee of the call box, 35 lines, and a
            // corner at 70, the junction column of the last pair. The output wire below the box
            // covers 34 to 69 and meets the junction itself at 70.
            if (cell == 2) current_.put(34, run(box::kTopLeft, 35, box::kBottomRight), colour);
            break;
        case kJump:
            if (cell == 0) current_.put(0, std::string(52, box::kHorizontal) + ">", colour);
            break;
        case kCallOutputWire:
            if (cell == 2) current_.put(34, run(box::kBottomLeft, 35), colour);
            break;
        case kListTop:
        case kListBottom: current_.put(0, std::string(kListFrameWidth, '*'), colour); break;
        case kListOperand: drawListLine(colour); break;
        default: break;
    }
}

// Writes the operand linked in word 16 + k. The code in the row's first word decides the place and
// form, so the same link gives a text above an element, inside a box, behind a jump or beside a
// call box. Operand-list rows are left to drawListLine, although they use a link word as well.
void RowDrawer::drawOperand(int k) {
    const uint16_t word = words_[kFirstLinkWord + k];
    if (word == 0) return;
    // The statement being entered has no finished operand yet, so its place stays blank.
    if (view_.operandPending != 0 && word == static_cast<uint16_t>(context_.currentStatement)) return;
    const int16_t s = linkedStatement(context_, word);
    if (s < 0) return;
    const uint16_t kind = words_[0];
    // Only the rows that show an operand decode one.
    const bool callParameter = kind == kCallRow && ((k == 1 && words_[1] == kCallParameter) ||
                                                    (k == 2 && words_[2] == kCallParameter));
    if (kind != kJunction && kind != kBoxSide && kind != kJump && kind != kSegment && !callParameter) return;
    if (kind == kSegment) {
        if (k != 0) return;
        const uint16_t colour = s == context_.currentStatement && modeOf(mode_) == ladrender::kHighlightCurrent
                                    ? g_colorEditorActive
                                    : g_colorEditorPassive;
        current_.put(0, labelName(context_, context_.image[s].code & 0x1FFu), colour, 15);
        return;
    }
    const OperandTexts texts = operandTexts(context_, s);
    uint16_t colour = s == context_.currentStatement && modeOf(mode_) == ladrender::kHighlightCurrent
                          ? g_colorEditorActive
                          : g_colorEditorPassive;
    const bool invalid = texts.check > 4;
    // The error colour replaces the highlight of the current statement, not the other way round.
    if (invalid) colour = g_colorErrorMessage;
    const bool untested = untestedOutput(context_.image[s], texts.check);
    switch (kind) {
        case kJunction: {
            const std::string& label = view_.tagDisplay != 0 && !texts.tag.empty() ? texts.tag : texts.operand;
            current_.put(10 * k + 1, label.substr(0, 9), colour);
            // From the tenth character on the text goes to the same columns of the next row: a
            // 15-character tag shows 9 characters here and 6 below.
            if (label.size() > 9) next_.put(10 * k + 1, label.substr(9), colour);
            break;
        }
        case kBoxSide:
            if (k != 0) return;
            // An exit box shows its target behind the arrow and no tag. In other boxes the operand
            // starts at 23 and the tag fills 33 to 47, right up to the side at 48, so an operand
            // longer than 10 characters loses its end to the tag.
            if (words_[2] == kExitArrow) {
                current_.put(kExitOperandColumn, texts.operand, colour);
                break;
            }
            current_.put(kBoxOperandColumn, texts.operand, colour);
            current_.put(kBoxTagColumn, texts.tag, colour);
            if (untested) next_.put(kUntestedColumn, kUntestedMark, colour);
            break;
        case kJump:
            if (k != 0) return;
            current_.put(kExitOperandColumn, texts.operand, colour);
            if (untested) next_.put(kUntestedColumn, kUntestedMark, colour);
            break;
        default: {  // a call-box parameter
            // With status colours the state of a bit parameter decides the colour, even over the
            // error colour set above; the error mark still shows. Its status lies at the index of
            // the link word, 17 for the left and 18 for the right side. A value above 2 is
            // reported and leaves the colour as it was.
            if (statusColours(mode_) && context_.statementKinds[s][1] == kBitParameter) {
                const uint8_t status = statusByte(tables_, row_, kFirstLinkWord + k);
                if (status > 2)
                    showMessage(kMsgLine, msg::kLadInternalError);
                else
                    colour = statusColour(status);
            }
            current_.put(k == 1 ? 0 : 44, texts.operand, colour);
            current_.put(k == 1 ? 10 : 54, texts.tag, colour);
            if (invalid)
                current_.putAtEnd(kErrorMark, colour);
            else if (untested)
                current_.putAtEnd(kUntestedMark, colour);
            break;
        }
    }
}

}  // namespace

// Must be called before the first drawLadderRow of a sequence. Both buffers are blanked because
// the first call makes one of them the current line without clearing it.
void initLadderLines(LadderLines& lines, uint16_t colour) {
    blank(lines.buffers[0], colour);
    blank(lines.buffers[1], colour);
    lines.current = 0;
}

uint16_t drawLadderRow(BlockContext& context, EditorTables& tables, LadderView& view, int16_t row,
                       uint16_t blankColour, LadderLines& lines, uint16_t colourMode) {
    // The buffer that was the next line now becomes the current one, with any texts the previous
    // row left in it. That is why the other buffer alone is blanked here. This happens even for a
    // row outside the grid, so the caller still gets a valid line to write, though the result is
    // 0.
    lines.current = 1 - lines.current;
    blank(lines.nextLine(), blankColour);
    if (row < 0 || row >= kRows || tables.lineTable == nullptr) return 0;
    RowDrawer drawer(context, tables, view, row, colourMode, lines.currentLine(), lines.nextLine());
    return drawer.draw();
}

uint16_t drawLadderLines(int16_t window, BlockContext& context, EditorTables& tables, LadderView& view,
                         int16_t firstLine, int16_t lastLine, uint16_t colourMode) {
    WindowInfo info{};
    if (win_getInfo(window, &info) == 0) return 0;
    LadderLines lines;
    initLadderLines(lines, info.colour);
    int row = tables.firstLine + firstLine;
    int line = firstLine;
    // A range that starts on the second text row of a line of elements
    // starts one row earlier, so that the texts written from the link row
    // are complete.
    if (row > 0 && row < kRows && tables.lineTable[row][0] == kJunction && tables.lineTable[row - 1][0] == kJunction &&
        tables.lineTable[row][kFirstLinkWord] == 0 && tables.lineTable[row - 1][kFirstLinkWord] != 0) {
        --row;
        // The line may become -1 here. That row is still drawn, to fill the next line's buffer,
        // but the height test in the loop keeps it from being written to the window.
        --line;
    }
    for (; line <= lastLine && row < kRows; ++line, ++row) {
        // The result is ignored on purpose of the loop going on: rows behind the grid's end come
        // out blank and so clear what the window showed there before.
        drawLadderRow(context, tables, view, static_cast<int16_t>(row), info.colour, lines, colourMode);
        if (line >= 0 && line < static_cast<int>(info.height))
            win_writeCells(window, 0, static_cast<int16_t>(line), lines.currentLine());
    }
    return 1;
}

// For the first three operations `row` is a grid row; for the two scrolls it is the number of
// lines to move. Drawing starts from tables.firstLine, so the caller must set that to the new top
// row before asking for a scroll.
uint16_t ladRedraw(int16_t window, BlockContext& context, EditorTables& tables, LadderView& view, int16_t row,
                   uint16_t operation, uint16_t colourMode) {
    WindowInfo info{};
    if (win_getInfo(window, &info) == 0 || operation > ladrender::kScrollUp) {
        showMessage(kMsgLine, msg::kLadInternalError);
        return 0;
    }
    const auto height = static_cast<int16_t>(info.height);
    const auto width = static_cast<int16_t>(info.width);
    const auto n = static_cast<int16_t>(std::clamp<int>(row, 0, height));
    const auto line = static_cast<int16_t>(std::max(row - static_cast<int>(tables.firstLine), 0));
    switch (operation) {
        case ladrender::kWholeWindow:
            return drawLadderLines(window, context, tables, view, 0, static_cast<int16_t>(height - 1), colourMode);
        case ladrender::kFourLines:
            return drawLadderLines(window, context, tables, view, line, static_cast<int16_t>(line + 3), colourMode);
        case ladrender::kToWindowEnd:
            return drawLadderLines(window, context, tables, view, line, static_cast<int16_t>(height - 1), colourMode);
        case ladrender::kScrollDown:
            if (n > 0) win_scrollArea(window, 0, 0, width, height, n);
            // Line n held line 0 before the scroll: it may need the
            // continuation text of the new line n - 1.
            return drawLadderLines(window, context, tables, view, 0,
                                   static_cast<int16_t>(std::min<int>(n, height - 1)), colourMode);
        default:
            if (n == 0) return 1;
            win_scrollArea(window, 0, 0, width, height, static_cast<int16_t>(-n));
            return drawLadderLines(window, context, tables, view, static_cast<int16_t>(height - n),
                                   static_cast<int16_t>(height - 1), colourMode);
    }
}

// Takes the class number that rgetlsym gives, or the view's pending class. The texts are
// constants, so the caller frees nothing, and a text should fit the 47 columns inside the box. An
// unknown class, including the -1 of a bad link, shows question marks, while class 122
// deliberately shows an empty box.
const char* ladBoxText(int16_t instructionClass) {
    switch (instructionClass) {
        case 0: return "NOP 0";
        case 30: return "Accu +";
        case 31: return "Accu -";
        case 32: return "Accu *";
        case 33: return "Accu :";
        case 50: return "Invert accu";
        case 51: return "Invert Accu + 1";
        case 53: return "byte --> Word";
        case 54: return "Decimal --> binary";
        case 55: return "Binary --> decimal";
        case 56: return "Accu <--> aux. accu";
        case 57: return " +1";
        case 58: return " -1";
        case 59: return "<-Accu--< rotate";
        case 60: return ">-Accu--> rotate";
        case 61: return "<-Accu--(0) shift";
        case 62: return "(0)--Accu-> shift";
        case 63: return "<-Accu --(RLO) shift";
        case 64: return "(RLO)--Accu-> shift";
        case 65: return "Accu ANDN";
        case 66: return "Accu ORN";
        case 69: return "Accu + 1";
        case 70: return "Accu - 1";
        case 71: return "Data Block";
        case 74: return "-----------------------------------------> EXIT";
        case 77: return "***************** Block End *******************";
        case 82: return "Accu != 0";
        case 83: return "Accu <> 0";
        case 84: return "Accu < 0";
        case 85: return "Accu > 0";
        case 86: return "Accu <--";
        case 87: return "Accu AND";
        case 88: return "Accu OR";
        case 89: return "Accu XOR";
        case 90: return "Accu -->";
        case 91: return "Alarms free";
        case 92: return "Alarms stop";
        case 93: return "Command output free";
        case 94: return "Command output blocked";
        case 95: return "******************** STOP *********************";
        case 99: return "NOP 1";
        case 100: return "Scan trigger";
        case 101: return "Accu <-F-";
        case 122: return "";
        default: return "?????";
    }
}
