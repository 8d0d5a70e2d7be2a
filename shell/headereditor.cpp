// The block header editor: the block name, the 8-character name, the
// read-only attribute of a data block and the parameter declarations of an
// FB or SB, edited on three pages over the block symbol; and the symbol
// drawn into other windows and printed pages.
//
// The editor works on the block of the BlockContext.  A parameter
// declaration takes two units behind the header (see blockimage.h):
//
//   word  content
//     0   data type in the low byte (1 X, 2 B, 4 W, 8 Z, 16 D; 0 while a new
//         declaration has none), side of the symbol in the high byte (1 left,
//         2 right)
//     1   a second word, kept as it is
//   2, 3  the name, 4 characters, two to a word with the first in the high
//         byte; a shorter name ends in zero bytes
//
// Declarations are kept with the left-side ones first.  A statement that
// uses parameter k of its block carries k in the low byte of its operand
// word; inserting or deleting a declaration renumbers those statements.
#include "shell/headereditor.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "print/print.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "shell/blockimage.h"
#include "shell/blocklist.h"
#include "shell/byteorder.h"
#include "shell/mainloop.h"
#include "shell/messages.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/boxchars.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// The symbol: its lines before the parameter lines, the box width, and the
// columns of its fields relative to the box column x.
constexpr int kHeaderLines = 6;
constexpr int kBoxWidth = 12;
constexpr int kBlockNameOffset = 3;
constexpr int kTitleOffset = 2;
constexpr int kDateOffset = 2;
constexpr int kTimeOffset = 3;
constexpr int kCheckWordOffset = 4;
constexpr int kLeftEntryOffset = -6;
constexpr int kRightEntryOffset = 12;
constexpr int kSymbolWidthBeyondBox = 18;  // x + 17 is the last column used
constexpr int kBlockNameLine = 1;
constexpr int kTitleLine = 2;

// The editor window, its foot window and what they show.
constexpr int16_t kEditorColumn = 10;
constexpr int16_t kEditorRow = 1;
constexpr int16_t kEditorWidth = 60;
constexpr int16_t kRowsBelowEditor = 3;
constexpr uint16_t kDoubleFrame = 2;
constexpr int16_t kTitleColumn = 18;
constexpr const char* kTitle = "Edit Block Header";
constexpr int16_t kSymbolTop = 2;  // window row of the symbol's first shown line
constexpr int16_t kAccessColumn = 41;
constexpr int16_t kAccessRow = 2;
constexpr int16_t kFootWidth = 80;

// Soft-key bars and keys.
constexpr uint16_t kKeysProgramBlock = 9281;
constexpr uint16_t kKeysDataBlock = 9282;
constexpr uint16_t kKeysParameters = 9269;
constexpr uint16_t kAllKeys = 0xFFFF;

// blockAttributeBits: locked, approved or marked blocks may not be edited.
constexpr uint16_t kMayNotBeEdited = 6;
constexpr uint16_t kAttributeMarked = 0x08;
constexpr uint16_t kAttributeApproved = 0x04;

constexpr uint16_t kReadOnlyFlag = 0x10;
constexpr int kMaxDeclarations = 64;
constexpr uint8_t kLeftSide = 1;
constexpr uint8_t kRightSide = 2;
constexpr int kNameCharacters = 4;
constexpr int kBlockNameLength = 5;
constexpr int kTitleLength = 8;

// Data blocks: the type byte of a new block's first data word, and the
// comment slots of the work area.
constexpr uint8_t kFirstTypeByte = 0xC0;
constexpr int kDataCommentChars = 45;

// The pages; a page function gives the next one, kLeave, or a hotkey's
// command.
constexpr uint16_t kLeave = 0;
constexpr uint16_t kNamePage = 1;
constexpr uint16_t kTitlePage = 2;
constexpr uint16_t kParameterPage = 3;

// Header words by number: word 2w is the code word of unit w, word 2w + 1
// its operand word.
uint16_t& headerWord(BlockContext& context, int word) {
    Statement& unit = context.image[word / 2];
    return word % 2 ? unit.operand : unit.code;
}
uint16_t headerWord(const BlockContext& context, int word) {
    const Statement& unit = context.image[word / 2];
    return word % 2 ? unit.operand : unit.code;
}

uint16_t blockLength(const BlockContext& context) { return headerWord(context, 9); }

// The declarations that the image holds: the count of word 2, cut to what
// fits in front of the image's end.  A data block has none: the high byte
// of its word 2 counts the units of its type table.
int declarationCount(const BlockContext& context) {
    if (getBlockType(context) == kKindData) return 0;
    const int count = headerWord(context, 2) >> 8;
    return std::min(count, (kImageUnits - g_headerUnits) / 2);
}
int32_t declarationUnit(int index) { return g_headerUnits + 2 * index; }

uint8_t sideOf(const BlockContext& context, int index) {
    return static_cast<uint8_t>(context.image[declarationUnit(index)].code >> 8);
}
uint8_t typeOf(const BlockContext& context, int index) {
    return static_cast<uint8_t>(context.image[declarationUnit(index)].code & 0xFF);
}
bool isRightSide(const BlockContext& context, int index) {
    return sideOf(context, index) == kRightSide;
}

// The four name characters of a declaration, zero bytes as they are.
std::array<char, kNameCharacters> nameOf(const BlockContext& context, int index) {
    const Statement& unit = context.image[declarationUnit(index) + 1];
    return {static_cast<char>(unit.code >> 8), static_cast<char>(unit.code & 0xFF),
            static_cast<char>(unit.operand >> 8), static_cast<char>(unit.operand & 0xFF)};
}

char shown(char c) { return c == '\0' ? ' ' : c; }

// A parameter name as the symbol shows it, without the blanks and zero
// bytes at its end.
std::string shownName(const std::array<char, kNameCharacters>& name) {
    std::string text(name.begin(), name.end());
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

bool isDataBlock(const BlockContext& context) { return getBlockType(context) == kKindData; }

bool hasParameterPage(const BlockContext& context) {
    const uint16_t kind = getBlockType(context);
    return kind == kKindFunction || kind == kKindStandardFunction;
}

// ---------------------------------------------------------------------------
// Statements that use parameters
// ---------------------------------------------------------------------------

// The classes whose operand can be a parameter of the block.
bool takesParameterOperand(int16_t instructionClass) {
    const int c = instructionClass;
    return (c >= 1 && c <= 7) || c == 9 || c == 10 || (c >= 12 && c <= 21) ||
           (c >= 30 && c <= 33) || (c >= 40 && c <= 45) || c == 57 || c == 58 ||
           (c >= 69 && c <= 71) || (c >= 86 && c <= 90) || c == 101 || c == 130 || c == 131;
}

// The parameter number a statement uses, 0 for none.
uint16_t parameterOfStatement(const BlockContext& context, int32_t unit) {
    const Statement& s = context.image[unit];
    if ((s.code & 0x00F0) != 0) return 0;
    if (!takesParameterOperand(rgetlsym(context, static_cast<int16_t>(unit)))) return 0;
    return s.operand & 0xFF;
}

// The statements of the block: from the code start to the block's end.
int32_t statementsEnd(const BlockContext& context) {
    return std::min<int32_t>(blockLength(context), kMaxStatements);
}

// Adds delta to the parameter number of every statement that uses one at
// or above `from`.
void renumberParameters(BlockContext& context, uint16_t from, int delta) {
    for (int32_t unit = blockCodeStart(context); unit < statementsEnd(context); ++unit) {
        const uint16_t p = parameterOfStatement(context, unit);
        if (p == 0 || p < from) continue;
        uint16_t& operand = context.image[unit].operand;
        operand = static_cast<uint16_t>((operand & 0xFF00) | ((p + delta) & 0xFF));
    }
}

// ---------------------------------------------------------------------------
// Moving units for a declaration: every array of the statements moves, so
// that each statement keeps its text, field and kind.
// ---------------------------------------------------------------------------

void moveUnits(BlockContext& context, int32_t from, int32_t to, int32_t count) {
    if (count <= 0) return;
    const auto n = static_cast<size_t>(count);
    std::memmove(context.image + to, context.image + from, n * sizeof(Statement));
    std::memmove(context.statementTexts[to], context.statementTexts[from], n * sizeof context.statementTexts[0]);
    std::memmove(context.statementFields[to], context.statementFields[from], n * sizeof context.statementFields[0]);
    std::memmove(context.statementKinds[to], context.statementKinds[from], n * sizeof context.statementKinds[0]);
}

void clearUnits(BlockContext& context, int32_t first, int32_t count) {
    if (count <= 0) return;
    const auto n = static_cast<size_t>(count);
    std::fill_n(context.image + first, n, Statement{});
    std::memset(context.statementTexts[first], 0, n * sizeof context.statementTexts[0]);
    std::memset(context.statementFields[first], 0, n * sizeof context.statementFields[0]);
    std::memset(context.statementKinds[first], 0, n * sizeof context.statementKinds[0]);
}

// Opens two units for a declaration at the index, of the side, without a
// type or name.  The caller has checked the limits.
void openDeclaration(BlockContext& context, int index, uint8_t side) {
    const int32_t unit = declarationUnit(index);
    const int32_t length = blockLength(context);
    // The statements that use a parameter at or above the new one move up
    // by one; the new one itself is used by none.
    renumberParameters(context, static_cast<uint16_t>(index + 1), 1);
    moveUnits(context, unit, unit + 2, length - unit);
    clearUnits(context, unit, 2);
    context.image[unit].code = static_cast<uint16_t>(side << 8);
    headerWord(context, 2) = static_cast<uint16_t>(headerWord(context, 2) + 0x100);
    headerWord(context, 9) = static_cast<uint16_t>(length + 2);
    context.statementCount = static_cast<int16_t>(length + 2);
    if (context.currentStatement >= unit) context.currentStatement = static_cast<int16_t>(context.currentStatement + 2);
    markBlockModified();
}

// Removes the declaration at the index; the statements above it move down,
// and those that use a parameter above it renumber.
void removeDeclaration(BlockContext& context, int index) {
    const int32_t unit = declarationUnit(index);
    const int32_t length = blockLength(context);
    moveUnits(context, unit + 2, unit, length - unit - 2);
    clearUnits(context, length - 2, 2);
    headerWord(context, 2) = static_cast<uint16_t>(headerWord(context, 2) - 0x100);
    headerWord(context, 9) = static_cast<uint16_t>(length - 2);
    context.statementCount = static_cast<int16_t>(length - 2);
    renumberParameters(context, static_cast<uint16_t>(index + 2), -1);
    if (context.currentStatement >= unit + 2)
        context.currentStatement = static_cast<int16_t>(context.currentStatement - 2);
    else if (context.currentStatement >= unit)
        context.currentStatement = static_cast<int16_t>(unit);
    markBlockModified();
}

// ---------------------------------------------------------------------------
// The symbol
// ---------------------------------------------------------------------------

void put(std::string& line, int column, std::string_view text) {
    if (column < 0 || static_cast<size_t>(column) >= line.size()) return;
    line.replace(static_cast<size_t>(column), std::min(text.size(), line.size() - column), text);
}

std::string boxEdge(int x, char left, char right) {
    std::string line(static_cast<size_t>(x + kSymbolWidthBeyondBox), ' ');
    put(line, x, std::string(1, left) + std::string(kBoxWidth - 2, box::kHorizontal) + right);
    return line;
}

std::string boxLine(int x) {
    std::string line(static_cast<size_t>(x + kSymbolWidthBeyondBox), ' ');
    line[static_cast<size_t>(x)] = box::kVertical;
    line[static_cast<size_t>(x + kBoxWidth - 1)] = box::kVertical;
    return line;
}

// The entry of a declaration as its field shows it: on the left side the
// type letter and the name, on the right side the name and the letter.
std::string entryText(const BlockContext& context, int index) {
    const auto name = nameOf(context, index);
    std::string text;
    const char letter = typeLetterOf(context, declarationUnit(index));
    if (!isRightSide(context, index)) text += letter;
    for (char c : name) text += shown(c);
    if (isRightSide(context, index)) text += letter;
    return text;
}

// The entry with its line character, as the symbol shows it.
std::string entryWithPin(const BlockContext& context, int index) {
    std::string text = entryText(context, index);
    if (isRightSide(context, index))
        text.insert(kNameCharacters, 1, box::kRightTee);
    else
        text.insert(1, 1, box::kLeftTee);
    return text;
}

// The lines of the block symbol with its box at column x, each from column
// 0 on.
std::vector<std::string> symbolLines(const BlockContext& context, const SessionRecord& session, int x) {
    std::vector<std::string> lines;
    lines.push_back(boxEdge(x, box::kTopLeft, box::kTopRight));

    std::string line = boxLine(x);
    std::string blockName(kBlockNameLength, ' ');
    if (session.lastBlockName != nullptr)
        for (int i = 0; i < kBlockNameLength && session.lastBlockName[i] != '\0'; ++i)
            blockName[static_cast<size_t>(i)] = session.lastBlockName[i];
    put(line, x + kBlockNameOffset, blockName);
    lines.push_back(line);

    line = boxLine(x);
    std::string title;
    for (int w = 10; w < 14; ++w) {
        title += shown(static_cast<char>(headerWord(context, w) >> 8));
        title += shown(static_cast<char>(headerWord(context, w) & 0xFF));
    }
    put(line, x + kTitleOffset, title);
    lines.push_back(line);

    const uint32_t stamp = static_cast<uint32_t>(headerWord(context, 6)) << 16 | headerWord(context, 7);
    char text[9];
    line = boxLine(x);
    put(line, x + kDateOffset, formatHeaderDateTime(stamp, text, kHeaderDate));
    lines.push_back(line);
    line = boxLine(x);
    put(line, x + kTimeOffset, formatHeaderDateTime(stamp, text, kHeaderTime));
    lines.push_back(line);

    line = boxLine(x);
    char check[5];
    put(line, x + kCheckWordOffset,
        formatRadixPadded(static_cast<int16_t>(headerWord(context, 5)), 16, check, 4));
    lines.push_back(line);

    // One line per pair: the n-th left-side and the n-th right-side
    // declaration.
    std::vector<int> left, right;
    for (int i = 0; i < declarationCount(context); ++i)
        (isRightSide(context, i) ? right : left).push_back(i);
    const size_t pairs = std::max(left.size(), right.size());
    for (size_t n = 0; n < pairs; ++n) {
        line = boxLine(x);
        if (n < left.size()) put(line, x + kLeftEntryOffset, entryWithPin(context, left[n]));
        if (n < right.size()) put(line, x + kRightEntryOffset, entryWithPin(context, right[n]));
        lines.push_back(line);
    }
    lines.push_back(boxEdge(x, box::kBottomLeft, box::kBottomRight));
    return lines;
}

// ---------------------------------------------------------------------------
// The page of a printout
// ---------------------------------------------------------------------------

// Before a line: when the row has reached the page length less the page
// footer, the footer, a new page and its header.  0 when one of them
// cannot be printed.
uint16_t printLineBreak(int16_t window, BlockContext& context, SessionRecord& session, int16_t& row,
                        uint16_t& pageNumber) {
    const int footer = session.hardcopyFooter ? session.footerLines : 0;
    if (row < static_cast<int>(session.pageLength) - footer) return 1;
    if (!printPageFooter(window, &context, session, pageNumber)) return 0;
    if (!printNewPage()) return 0;
    ++pageNumber;
    row = static_cast<int16_t>(session.hardcopyHeader ? session.headerLines : 0);
    return printPageHeader(window, &context, session, pageNumber) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The editor
// ---------------------------------------------------------------------------

struct HeaderEditor {
    BlockContext& context;
    SessionRecord& session;
    int16_t window = -1;
    int16_t foot = -1;
    int16_t height = 0;
    int16_t firstLine = 0;   // the first symbol line shown
    int cursor = 0;          // page 3: the declaration under the cursor;
                             // the count of them: the place behind the last
    bool lengthHeld = false; // a data block's length held when it was opened
};

int visibleLines(const HeaderEditor& e) { return std::max(1, e.height - 1 - kSymbolTop); }

int16_t rowOfLine(const HeaderEditor& e, int line) {
    return static_cast<int16_t>(kSymbolTop + line - e.firstLine);
}

// The symbol line of the declaration at the cursor (or of the place behind
// the last one) and whether it lies on the right side.
int cursorLine(const HeaderEditor& e, bool& right) {
    const BlockContext& c = e.context;
    const int count = declarationCount(c);
    int left = 0, rightCount = 0;
    for (int i = 0; i < std::min(e.cursor, count); ++i) (isRightSide(c, i) ? rightCount : left)++;
    if (e.cursor < count) {
        right = isRightSide(c, e.cursor);
        return kHeaderLines + (right ? rightCount : left);
    }
    right = rightCount > 0;
    return kHeaderLines + (right ? rightCount : left);
}

int16_t entryColumn(bool right) {
    return static_cast<int16_t>(kEditorSymbolColumn + (right ? kRightEntryOffset : kLeftEntryOffset));
}

void showAccess(const HeaderEditor& e) {
    const char* text = "          ";
    if (isDataBlock(e.context))
        text = (headerWord(e.context, 2) & kReadOnlyFlag) ? "READ ONLY " : "READ/WRITE";
    win_writeText(e.window, kAccessColumn, kAccessRow, kAttrWindow, text);
}

// Draws the shown part of the symbol, the access text of a data block, the
// soft-key bar and the help of the page.
void drawEditor(HeaderEditor& e, uint16_t page) {
    const std::vector<std::string> lines = symbolLines(e.context, e.session, kEditorSymbolColumn);
    const size_t inner = kEditorWidth - 2;
    for (int16_t row = kSymbolTop; row < e.height - 1; ++row) {
        const int line = e.firstLine + row - kSymbolTop;
        std::string text(inner, ' ');
        if (line >= 0 && static_cast<size_t>(line) < lines.size())
            put(text, 0, std::string_view(lines[static_cast<size_t>(line)]).substr(1));
        win_writeText(e.window, 1, row, kAttrWindow, text.c_str());
    }
    showAccess(e);
    const bool data = isDataBlock(e.context);
    drawFunctionKeyBar(e.foot, page == kParameterPage ? kKeysParameters
                               : data               ? kKeysDataBlock
                                                    : kKeysProgramBlock,
                       kAllKeys);
    g_currentHelpNumber = page == kParameterPage ? help::kHeaderParameters
                          : page == kTitlePage   ? help::kHeaderTitle
                          : data                 ? help::kHeaderDataBlock
                                                 : help::kHeaderProgramBlock;
}

// A new, empty block in place of the one in the editor; a changed block is
// saved or given up at the save question first.  False when the user kept
// it (Esc): the editor goes on with it.
bool newHeader(HeaderEditor& e) {
    if (isBlockModified() != 0 && confirmSaveChanges(e.context, e.session, kAskSaveBlock) != 1) return false;
    initBlockHeader(e.context, e.session);
    e.lengthHeld = false;
    e.firstLine = 0;
    e.cursor = 0;
    return true;
}

// F6 and F7: a data block becomes read only, or readable and writable.
void setReadOnly(HeaderEditor& e, bool readOnly) {
    if (!isDataBlock(e.context)) return;
    uint16_t& word2 = headerWord(e.context, 2);
    word2 = static_cast<uint16_t>(readOnly ? word2 | kReadOnlyFlag : word2 & ~kReadOnlyFlag);
    markBlockModified();
    showAccess(e);
}

// Field editing in a mode of its own: the page's mode while the field
// runs, the user's afterwards.
class InsertModeFor {
public:
    explicit InsertModeFor(uint16_t mode) : saved_(g_insertMode) { g_insertMode = mode; }
    ~InsertModeFor() { g_insertMode = saved_; }
    InsertModeFor(const InsertModeFor&) = delete;
    InsertModeFor& operator=(const InsertModeFor&) = delete;

private:
    uint16_t saved_;
};

// ---------------------------------------------------------------------------
// Page 1: the block name
// ---------------------------------------------------------------------------

bool isBlockLetter(char c) { return c != '\0' && std::strchr("OFPSD", c) != nullptr; }

struct BlockNameCheck : FieldEditData {
    HeaderEditor* editor = nullptr;
    char entry[kBlockNameLength + 1] = {};
    char oldLetter = '\0';  // the block's type letter, '\0' for a new block
    uint16_t endKey = 0;    // the function key that ended the field
};

// The letter may replace the block's own: a data block stays one, no
// existing block becomes one, and a block with parameters stays an FB or
// SB.  Shows the refusal.
bool letterAllowed(const BlockNameCheck& check, char letter) {
    const char old = check.oldLetter;
    if (old == '\0' || old == letter) return true;
    if (old == 'D' || letter == 'D') {
        showMessage(kMsgLine, msg::kDataBlockTypeFixed);
        return false;
    }
    if (declarationCount(check.editor->context) > 0 && (letter == 'O' || letter == 'P')) {
        showMessage(kMsgLine, msg::kParametersNeedFbOrSb);
        return false;
    }
    return true;
}

// The whole name as the field leaves it: letter, "B", a number of the
// letter's range; a block file of that name exists only when the user
// agrees to replace it.  On a refusal the caret goes to the fault.
bool blockNameAcceptable(BlockNameCheck& check) {
    const char* text = check.buffer;
    const size_t length = std::strlen(text);
    if (length < 1 || !isBlockLetter(text[0]) || !letterAllowed(check, text[0])) {
        if (length < 1 || !isBlockLetter(text[0])) showMessage(kMsgLine, msg::kWrongBlockType);
        check.caret = 0;
        return false;
    }
    if (length < 2 || text[1] != 'B') {
        showMessage(kMsgLine, msg::kWrongBlockType);
        check.caret = 1;
        return false;
    }
    const bool data = text[0] == 'D';
    const uint16_t rangeMessage = data ? msg::kNumberOutOfRange : msg::kBlockNumberOutOfRange;
    unsigned number = 0;
    for (size_t i = 2; i < length; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            showMessage(kMsgLine, msg::kNumberOutOfRange);
            check.caret = static_cast<int16_t>(i);
            return false;
        }
        number = number * 10 + static_cast<unsigned>(text[i] - '0');
    }
    if (length < 3 || number > 255 || (!data && number == 0)) {
        showMessage(kMsgLine, rangeMessage);
        check.caret = 2;
        return false;
    }
    char name[kBlockNameLength + 1];
    std::snprintf(name, sizeof name, "%cB%03u", text[0], number);
    if (projectBlockFileExists(check.editor->session, name) &&
        showMessage(kMsgQuestionYes, msg::kReplaceBlockQuestion, name) != kAnswerYes)
        return false;
    return true;
}

// A deletion keeps a name that is being typed in its shape: a type letter,
// "B", then digits.
bool nameShapeKept(const char* text) {
    const size_t length = std::strlen(text);
    if (length == 0) return true;
    if (!isBlockLetter(text[0]) || (length > 1 && text[1] != 'B')) return false;
    for (size_t i = 2; i < length; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// The validator of the block name: the type letter at position 0 (with its
// "B" typed behind it), digits from position 2; F5, F6, F7 end the field
// with the old name.
uint16_t checkBlockNameField(FieldEditData& data) {
    auto& check = static_cast<BlockNameCheck&>(data);
    if (data.key == kKeyF5 || data.key == kKeyF6 || data.key == kKeyF7) {
        std::strcpy(data.buffer, check.entry);
        check.endKey = data.key;
        return kFieldAcceptAndEnd;
    }
    if (data.untouched && data.event == kFieldEventKey) return kFieldAccept;
    if (data.event == kFieldEventKey) {
        if (data.key == kKeyBackspace || data.key == kKeyDel)
            return nameShapeKept(data.buffer) ? kFieldAccept : kFieldReject;
        if (data.key >= 256) return kFieldAccept;
        const int caret = data.caret;
        const char c = data.buffer[caret];
        if (caret == 0) {
            if (!isBlockLetter(c)) {
                showMessage(kMsgLine, msg::kWrongBlockType);
                return kFieldReject;
            }
            if (!letterAllowed(check, c)) return kFieldReject;
            // The "B" comes by itself; the caret goes on behind it.
            if (data.buffer[1] == '\0') data.buffer[2] = '\0';
            data.buffer[1] = 'B';
            data.caret = 1;
            return kFieldAccept;
        }
        if (caret == 1) return c == 'B' ? kFieldAccept : kFieldReject;
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            showMessage(kMsgLine, msg::kNumberOutOfRange);
            return kFieldReject;
        }
        return kFieldAccept;
    }
    // Leaving: Up does not leave this field, everything else is checked.
    if (data.key == kKeyUp) return kFieldAccept;
    return blockNameAcceptable(check) ? kFieldAccept : kFieldReject;
}

// The name the field accepted becomes the block's: number padded to three
// digits, type, number and flags of the header; a new data block gets its
// first data word.
void applyBlockName(HeaderEditor& e, const char* text) {
    BlockContext& c = e.context;
    char name[kBlockNameLength + 1];
    std::snprintf(name, sizeof name, "%cB%03d", text[0], std::atoi(text + 2));
    const bool newDataBlock = text[0] == 'D' && getDataBlockUsedLength(c) == 0;
    std::memcpy(e.session.lastBlockName, name, sizeof name);
    setNewBlockTypeAndFlags(c, e.session);
    if (!newDataBlock) return;
    c.statementTexts[0][0] = static_cast<char>(kFirstTypeByte);
    // The work area holds the data word comments: the first one blank, the
    // rest empty.
    if (!swapToComments(c)) {
        showMessage(kMsgLine, msg::kWorkFileFailed);
        return;
    }
    fillLargeBuffer(c.workArea, 0, kWorkAreaBytes);
    std::memset(c.workArea, ' ', kDataCommentChars);
    markDataBlockChanged();
}

uint16_t editHeaderPage1(HeaderEditor& e) {
    const int16_t row = rowOfLine(e, kBlockNameLine);
    const auto column = static_cast<int16_t>(kEditorSymbolColumn + kBlockNameOffset);
    constexpr const char* kTemplate = "_____";
    int16_t caret = 0;
    for (;;) {
        e.firstLine = 0;
        drawEditor(e, kNamePage);
        showMessage(kMsgTemporaryPrompt, msg::kBlockNamePrompt);
        char text[kBlockNameLength + 1] = {};
        for (int i = 0; i < kBlockNameLength && e.session.lastBlockName[i] != '\0'; ++i)
            text[i] = e.session.lastBlockName[i];
        int16_t shownCaret = 0;
        editField(e.window, column, row, g_colorEditorActive, kBlockNameLength, shownCaret, kTemplate,
                  text, "", kFieldShowOnly);
        win_setCursor(e.window, static_cast<int16_t>(column + caret), row);
        const uint16_t key = rkeyin();
        if (const uint16_t command = mainMenuHotkey(static_cast<int16_t>(key))) return command;
        switch (key) {
            case kKeyF5:
                if (newHeader(e)) caret = 0;
                continue;
            case kKeyF6: setReadOnly(e, true); continue;
            case kKeyF7: setReadOnly(e, false); continue;
            case kKeyEnter:
            case kKeyDown: return kTitlePage;
            case kKeyEsc: return kLeave;
            default: break;
        }
        // Any other key starts the field, which reads it again.
        pushKey(key);
        BlockNameCheck check;
        check.editor = &e;
        std::memcpy(check.entry, text, sizeof text);
        check.oldLetter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        caret = 0;
        uint16_t result;
        {
            InsertModeFor overwrite(0);
            result = editField(e.window, column, row, g_colorEditorActive, kBlockNameLength, caret,
                               kTemplate, text, checkBlockNameField, check,
                               kFieldUpperCase | kFieldKeepOnTyping | kFieldKeepUp | kFieldKeepAtStart);
        }
        switch (result) {
            case kFieldEnter:
            case kFieldOutAtEnd:
            case kFieldTypedPastEnd:
            case kFieldDown:
                applyBlockName(e, text);
                return kTitlePage;
            case kFieldEndedByCheck:
                caret = 0;
                if (check.endKey == kKeyF5) newHeader(e);
                continue;
            case kFieldEsc:
                // The name typed is abandoned; a block with a name is left.
                caret = 0;
                if (e.session.lastBlockName[0] != '\0') return kLeave;
                continue;
            default:
                if (mainMenuHotkey(static_cast<int16_t>(result)) != 0) return result;
                continue;
        }
    }
}

// ---------------------------------------------------------------------------
// Page 2: the 8-character name
// ---------------------------------------------------------------------------

struct TitleCheck : FieldEditData {
    uint16_t endKey = 0;
};

uint16_t checkTitleField(FieldEditData& data) {
    auto& check = static_cast<TitleCheck&>(data);
    if (data.key == kKeyF5 || data.key == kKeyF6 || data.key == kKeyF7) {
        check.endKey = data.key;
        return kFieldAcceptAndEnd;
    }
    if (!data.untouched && data.event == kFieldEventKey &&
        ((data.key >= ' ' && data.key < 256) || data.key == kKeyBackspace))
        markBlockModified();
    return kFieldAccept;
}

// Header words 10-13 from the text, blank-padded to eight characters.
void storeTitle(BlockContext& context, const char* text) {
    char padded[kTitleLength];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, text, std::min(std::strlen(text), sizeof padded));
    uint16_t words[4];
    copySwapWords(words, padded, kTitleLength);
    for (int w = 0; w < 4; ++w) headerWord(context, 10 + w) = words[w];
}

uint16_t editHeaderPage2(HeaderEditor& e) {
    e.firstLine = 0;
    drawEditor(e, kTitlePage);
    showMessage(kMsgTemporaryPrompt, msg::kBlockTitlePrompt);
    char text[kTitleLength + 1] = {};
    {
        uint16_t words[4];
        for (int w = 0; w < 4; ++w) words[w] = headerWord(e.context, 10 + w);
        char raw[kTitleLength];
        copySwapWords(raw, words, kTitleLength);
        std::memcpy(text, raw, kTitleLength);
        // Zero bytes inside the name show as blanks; those at its end end it.
        int end = kTitleLength;
        while (end > 0 && text[end - 1] == '\0') --end;
        for (int i = 0; i < end; ++i)
            if (text[i] == '\0') text[i] = ' ';
    }
    TitleCheck check;
    uint16_t modified = 0;
    check.modifiedFlag = &modified;
    int16_t caret = 0;
    uint16_t result;
    {
        // Typing on the last position stays in the field: leaving it there
        // would open the page again at its first position, where the next
        // characters would be inserted in front of the name.
        InsertModeFor insert(1);
        result = editField(e.window, static_cast<int16_t>(kEditorSymbolColumn + kTitleOffset),
                           rowOfLine(e, kTitleLine), g_colorEditorActive, kTitleLength, caret,
                           "________", text, checkTitleField, check, kFieldKeepOnTyping);
    }
    if (result != kFieldEsc && modified) storeTitle(e.context, text);
    switch (result) {
        case kFieldEnter:
        case kFieldOutAtEnd:
        case kFieldDown: return hasParameterPage(e.context) ? kParameterPage : kTitlePage;
        case kFieldOutAtStart:
        case kFieldUp: return kNamePage;
        case kFieldEndedByCheck:
            if (check.endKey == kKeyF5) {
                newHeader(e);
                return kNamePage;
            }
            setReadOnly(e, check.endKey == kKeyF6);
            return kTitlePage;
        default: return result;  // Esc leaves; a hotkey's command
    }
}

// ---------------------------------------------------------------------------
// Page 3: the parameter declarations
// ---------------------------------------------------------------------------

bool isTypeLetter(char c) { return c != '\0' && std::strchr("XBWZD", c) != nullptr; }

uint8_t typeCodeOfLetter(char letter) {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'X': return 1;
        case 'B': return 2;
        case 'W': return 4;
        case 'Z': return 8;
        case 'D': return 16;
        default: return 0;
    }
}

struct DeclarationCheck : FieldEditData {
    HeaderEditor* editor = nullptr;
    int index = 0;
    int16_t typePosition = 0;
    int16_t namePosition = 0;
    bool used = false;
    char entry[6] = {};
    uint16_t endKey = 0;
};

// The name of the field text, in the two words of a declaration.
void packName(const char* text, int16_t namePosition, uint16_t words[2]) {
    char name[kNameCharacters];
    for (int i = 0; i < kNameCharacters; ++i) name[i] = text[namePosition + i];
    int end = kNameCharacters;
    while (end > 0 && (name[end - 1] == ' ' || name[end - 1] == '\0')) --end;
    for (int i = end; i < kNameCharacters; ++i) name[i] = '\0';
    words[0] = static_cast<uint16_t>(static_cast<uint8_t>(name[0]) << 8 | static_cast<uint8_t>(name[1]));
    words[1] = static_cast<uint16_t>(static_cast<uint8_t>(name[2]) << 8 | static_cast<uint8_t>(name[3]));
}

// A type that a statement relies on cannot change.
bool typeChangeAllowed(const DeclarationCheck& check, char letter) {
    if (!check.used || typeCodeOfLetter(letter) == typeOf(check.editor->context, check.index))
        return true;
    showMessage(kMsgLine, msg::kUsedParameterType);
    return false;
}

bool declarationAcceptable(DeclarationCheck& check) {
    const BlockContext& c = check.editor->context;
    const char letter = check.buffer[check.typePosition];
    if (!isTypeLetter(letter)) {
        showMessage(kMsgLine, msg::kWrongParameterType);
        check.caret = check.typePosition;
        return false;
    }
    if (!typeChangeAllowed(check, letter)) {
        check.caret = check.typePosition;
        return false;
    }
    uint16_t words[2];
    packName(check.buffer, check.namePosition, words);
    if (words[0] == 0 && words[1] == 0) {
        showMessage(kMsgLine, msg::kParameterWithoutName);
        check.caret = check.namePosition;
        return false;
    }
    // Names compare as they show: a declaration read from a file may end
    // its name in blanks where the editor ends it in zero bytes.
    std::array<char, kNameCharacters> typedName{};
    std::copy_n(check.buffer + check.namePosition, kNameCharacters, typedName.begin());
    const std::string name = shownName(typedName);
    for (int i = 0; i < declarationCount(c); ++i) {
        if (i != check.index && shownName(nameOf(c, i)) == name) {
            showMessage(kMsgLine, msg::kParameterNameTwice);
            check.caret = check.namePosition;
            return false;
        }
    }
    return true;
}

// The validator of a declaration's entry: the type letter X, B, W, Z or D
// (not another one for a parameter in use), a name of its own; F2 to F5 end
// the field with the entry as it was.
uint16_t checkDeclarationField(FieldEditData& data) {
    auto& check = static_cast<DeclarationCheck&>(data);
    if (data.key >= kKeyF2 && data.key <= kKeyF5) {
        std::memcpy(data.buffer, check.entry, sizeof check.entry);
        check.endKey = data.key;
        return kFieldAcceptAndEnd;
    }
    if (data.untouched && data.event == kFieldEventKey) return kFieldAccept;
    if (data.event == kFieldEventKey) {
        const bool typed = data.key >= ' ' && data.key < 256;
        if (!typed || data.caret != check.typePosition) return kFieldAccept;
        char& letter = data.buffer[check.typePosition];
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        if (!isTypeLetter(letter)) {
            showMessage(kMsgLine, msg::kWrongParameterType);
            return kFieldReject;
        }
        return typeChangeAllowed(check, letter) ? kFieldAccept : kFieldReject;
    }
    return declarationAcceptable(check) ? kFieldAccept : kFieldReject;
}

void storeDeclaration(BlockContext& context, int index, const DeclarationCheck& check, const char* text) {
    const int32_t unit = declarationUnit(index);
    const uint16_t oldType = context.image[unit].code;
    const Statement oldName = context.image[unit + 1];
    setTypeFromLetter(context, unit, text[check.typePosition]);
    uint16_t words[2];
    packName(text, check.namePosition, words);
    context.image[unit + 1].code = words[0];
    context.image[unit + 1].operand = words[1];
    if (context.image[unit].code != oldType || oldName.code != words[0] || oldName.operand != words[1])
        markBlockModified();
}

// A declaration inserted and not yet given a type.  A declaration read
// without a type that a statement uses is none: removing it would move
// the statements to the next parameter.
bool isNewDeclaration(const BlockContext& context, int index) {
    return typeOf(context, index) == 0 && !parameterInUse(context, static_cast<uint16_t>(index + 1));
}

// F2 and F3: a new declaration of the side, at the cursor as far as the
// order of the sides allows.  false after the refusal's message.
bool insertDeclaration(HeaderEditor& e, uint8_t side) {
    BlockContext& c = e.context;
    const int count = declarationCount(c);
    if (count >= kMaxDeclarations || (e.cursor < count && isNewDeclaration(c, e.cursor))) {
        showMessage(kMsgLine, msg::kInsertionNotPossible);
        return false;
    }
    if (blockLength(c) + 2 >= kMaxStatements) {
        showMessage(kMsgLine, msg::kBlockLimitExceeded);
        return false;
    }
    int firstRight = 0;
    while (firstRight < count && !isRightSide(c, firstRight)) ++firstRight;
    int index;
    if (side == kLeftSide)
        index = std::min(e.cursor, firstRight);
    else
        index = e.cursor > firstRight ? e.cursor : firstRight;
    openDeclaration(c, index, side);
    e.cursor = index;
    return true;
}

// F4: the declaration under the cursor goes, unless a statement uses it.
void deleteDeclaration(HeaderEditor& e) {
    BlockContext& c = e.context;
    if (e.cursor >= declarationCount(c)) return;
    if (parameterInUse(c, static_cast<uint16_t>(e.cursor + 1))) {
        showMessage(kMsgLine, msg::kUsedParameterDeleted);
        return;
    }
    removeDeclaration(c, e.cursor);
    e.cursor = std::min(e.cursor, declarationCount(c));
}

// Shows the line of the cursor, scrolling the symbol when it lies outside.
void scrollToCursor(HeaderEditor& e) {
    bool right = false;
    const int line = cursorLine(e, right);
    if (line < e.firstLine) e.firstLine = static_cast<int16_t>(line);
    if (line >= e.firstLine + visibleLines(e))
        e.firstLine = static_cast<int16_t>(line - visibleLines(e) + 1);
}

// Esc: a new declaration without type goes; otherwise the editor is left.
bool escapeRemovesNewDeclaration(HeaderEditor& e) {
    BlockContext& c = e.context;
    if (e.cursor >= declarationCount(c) || !isNewDeclaration(c, e.cursor)) return false;
    removeDeclaration(c, e.cursor);
    return true;
}

// Edits the entry under the cursor, starting with the key pushed back.
// The next page, or kParameterPage to stay.
uint16_t editDeclaration(HeaderEditor& e, uint16_t& handOn) {
    BlockContext& c = e.context;
    bool right = false;
    const int line = cursorLine(e, right);
    DeclarationCheck check;
    check.editor = &e;
    check.index = e.cursor;
    check.typePosition = right ? kNameCharacters : 0;
    check.namePosition = right ? 0 : 1;
    check.used = parameterInUse(c, static_cast<uint16_t>(e.cursor + 1)) != 0;
    char text[6] = {};
    const std::string entry = entryText(c, e.cursor);
    std::memcpy(text, entry.data(), std::min(entry.size(), sizeof text - 1));
    std::memcpy(check.entry, text, sizeof text);
    int16_t caret = 0;
    const uint16_t result =
        editField(e.window, entryColumn(right), rowOfLine(e, line), g_colorEditorActive,
                  kNameCharacters + 1, caret, right ? "____\xC3_" : "_\xB4____", text,
                  checkDeclarationField, check,
                  kFieldPadded | kFieldKeepOnTyping | kFieldKeepAtStart | kFieldKeepAtEnd);
    switch (result) {
        case kFieldEnter:
        case kFieldDown:
            storeDeclaration(c, e.cursor, check, text);
            e.cursor = std::min(e.cursor + 1, declarationCount(c));
            return kParameterPage;
        case kFieldUp:
            storeDeclaration(c, e.cursor, check, text);
            if (e.cursor == 0) return kTitlePage;
            --e.cursor;
            return kParameterPage;
        case kFieldEndedByCheck:
            handOn = check.endKey;
            return kParameterPage;
        case kFieldEsc:
            return escapeRemovesNewDeclaration(e) ? kParameterPage : kLeave;
        default:
            if (mainMenuHotkey(static_cast<int16_t>(result)) != 0) return result;
            return kParameterPage;
    }
}

uint16_t editHeaderPage3(HeaderEditor& e) {
    showMessage(kMsgTemporaryPrompt, 0);
    e.cursor = 0;
    uint16_t handOn = 0;
    for (;;) {
        scrollToCursor(e);
        drawEditor(e, kParameterPage);
        bool right = false;
        const int line = cursorLine(e, right);
        const int count = declarationCount(e.context);
        if (e.cursor < count) {
            char text[6] = {};
            const std::string entry = entryText(e.context, e.cursor);
            std::memcpy(text, entry.data(), std::min(entry.size(), sizeof text - 1));
            int16_t shownCaret = 0;
            editField(e.window, entryColumn(right), rowOfLine(e, line), g_colorEditorActive,
                      kNameCharacters + 1, shownCaret, right ? "____\xC3_" : "_\xB4____", text, "",
                      kFieldPadded | kFieldShowOnly);
        }
        win_setCursor(e.window, entryColumn(right), rowOfLine(e, line));
        uint16_t key = handOn;
        handOn = 0;
        if (key == 0) key = rkeyin();
        if (const uint16_t command = mainMenuHotkey(static_cast<int16_t>(key))) return command;
        switch (key) {
            case kKeyUp:
            case kKeyLeft:
                if (e.cursor == 0) {
                    if (key == kKeyUp) return kTitlePage;
                } else {
                    --e.cursor;
                }
                continue;
            case kKeyDown:
            case kKeyRight: e.cursor = std::min(e.cursor + 1, count); continue;
            case kKeyHome:
            case kKeyCtrlPgUp: e.cursor = 0; continue;
            case kKeyCtrlPgDn: e.cursor = count; continue;
            case kKeyF2: insertDeclaration(e, kLeftSide); continue;
            case kKeyF3: insertDeclaration(e, kRightSide); continue;
            case kKeyF4: deleteDeclaration(e); continue;
            case kKeyF5: newHeader(e); return kNamePage;
            case kKeyEsc:
                if (escapeRemovesNewDeclaration(e)) continue;
                return kLeave;
            default: break;
        }
        // Typing edits the declaration under the cursor; behind the last
        // one there is nothing to edit.
        if (e.cursor >= count || key >= kKeyF1) continue;
        pushKey(key);
        const uint16_t next = editDeclaration(e, handOn);
        if (next != kParameterPage) return next;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The public functions
// ---------------------------------------------------------------------------

char* formatHeaderDateTime(uint32_t stamp, char* destination, uint16_t part) {
    if (stamp == 0) {
        std::memset(destination, ' ', 8);
        destination[8] = '\0';
        return destination;
    }
    const unsigned high = stamp >> 16;
    const unsigned low = stamp & 0xFFFF;
    if (part == kHeaderDate)
        std::snprintf(destination, 9, "%02u.%02u.%02u", (low >> 11) & 31, high & 31, (high >> 5) % 100);
    else
        std::snprintf(destination, 9, "%02u:%02u", (low >> 6) & 31, low & 63);
    return destination;
}

char typeLetterOf(const BlockContext& context, int32_t unit) {
    switch (context.image[unit].code & 0xFF) {
        case 1: return 'X';
        case 2: return 'B';
        case 4: return 'W';
        case 8: return 'Z';
        case 16: return 'D';
        default: return ' ';
    }
}

void setTypeFromLetter(BlockContext& context, int32_t unit, char letter) {
    uint16_t& word = context.image[unit].code;
    word = static_cast<uint16_t>((word & 0xFF00) | typeCodeOfLetter(letter));
}

uint16_t parameterInUse(const BlockContext& context, uint16_t parameter) {
    if (parameter == 0) return 0;
    for (int32_t unit = blockCodeStart(context); unit < statementsEnd(context); ++unit)
        if (parameterOfStatement(context, unit) == parameter) return 1;
    return 0;
}

uint16_t showBlockHeader(int16_t window, BlockContext& context, SessionRecord& session,
                         uint16_t skip, int16_t& lineCounter, int16_t& row, uint16_t& pageNumber) {
    if (skip) return 1;
    for (std::string line : symbolLines(context, session, kShownSymbolColumn)) {
        if (!printLineBreak(window, context, session, row, pageNumber)) return 0;
        line.erase(line.find_last_not_of(' ') + 1);
        if (!win_writeText(window, 0, row, kAttrWindow, line.c_str())) return 0;
        ++row;
        ++lineCounter;
    }
    return 1;
}

uint16_t editBlockHeader(uint16_t /*mode*/, BlockContext& context, SessionRecord& session) {
    const int16_t answer = confirmSaveChanges(context, session, kAskSaveBlock);
    if (answer != 1) return static_cast<uint16_t>(answer);

    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    HeaderEditor e{context, session};
    e.height = static_cast<int16_t>(screen.rows - kEditorRow - kRowsBelowEditor);
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorEditorPassive, kDoubleFrame, g_colorEditorPassive, kEditorColumn,
                   kEditorRow, kEditorWidth, e.height)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 1;
    }
    e.window = static_cast<int16_t>(handle);
    handle = kWinOnTop;
    if (!setwindow(&handle, g_colorFootLinePassive, 0, g_colorFootLineActive, 0,
                   static_cast<int16_t>(screen.rows - 1), kFootWidth, 1)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        win_close(e.window);
        return 1;
    }
    e.foot = static_cast<int16_t>(handle);
    int16_t cursorColumn = 0;
    int16_t cursorRow = 0;
    win_getScreenCursor(&cursorColumn, &cursorRow);
    const uint16_t savedHelp = g_currentHelpNumber;
    win_writeText(e.window, kTitleColumn, 0, kAttrWindow, kTitle);
    win_show(e.window);
    win_show(e.foot);
    setInsertMode(1);

    if (session.lastBlockName[0] == '\0' || headerWord(context, 0) != 0x5A5A)
        initBlockHeader(context, session);
    else if (isDataBlock(context))
        e.lengthHeld = checkDataBlockLength(context) != 0;

    uint16_t result = 1;
    bool leftUnchanged = false;
    drawEditor(e, kNamePage);
    if (const uint16_t attributes = blockAttributeBits(context, kMayNotBeEdited)) {
        const uint16_t message = (attributes & kAttributeMarked)     ? msg::kMarkedNotEditable
                                 : (attributes & kAttributeApproved) ? msg::kApprovedNotEditable
                                                                     : msg::kLockedNotEditable;
        showMessage(kMsgLine, message);
        const uint16_t key = rkeyin();
        if (key == kKeyF5) {
            newHeader(e);
        } else {
            leftUnchanged = true;
            if (const uint16_t command = mainMenuHotkey(static_cast<int16_t>(key))) result = command;
        }
    }

    if (!leftUnchanged) {
        uint16_t page = kNamePage;
        while (page != kLeave) {
            uint16_t next = kLeave;
            switch (page) {
                case kNamePage: next = editHeaderPage1(e); break;
                case kTitlePage: next = editHeaderPage2(e); break;
                default:
                    next = hasParameterPage(context) ? editHeaderPage3(e) : editHeaderPage2(e);
                    break;
            }
            if (mainMenuHotkey(static_cast<int16_t>(next)) != 0) {
                result = next;
                break;
            }
            page = next;
        }
        // A data block whose length did not hold takes the length of its
        // used data words, so that none of them is lost.  Without any it
        // gets the layout of a new data block: one type-table unit and one
        // data unit, its first data word a used one, so that the length
        // holds from now on.
        if (isDataBlock(context) && !e.lengthHeld) {
            markBlockModified();
            if (getDataBlockUsedLength(context) == 0) {
                uint16_t& word2 = headerWord(context, 2);
                word2 = static_cast<uint16_t>((word2 & 0x00FF) | 0x0100);
                context.statementTexts[0][0] = static_cast<char>(kFirstTypeByte);
                context.image[g_headerUnits] = Statement{};
            }
            storeDataBlockLength(context);
        }
    }

    showMessage(kMsgTemporaryPrompt, 0);
    win_close(e.foot);
    win_close(e.window);
    win_setScreenCursor(cursorColumn, cursorRow);
    g_currentHelpNumber = savedHelp;
    setInsertMode(0);
    context.statementCount = static_cast<int16_t>(blockLength(context));
    return result;
}
