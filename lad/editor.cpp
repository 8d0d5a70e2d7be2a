// The ladder editor `kedit`: its four windows (soft-key bar, ladder
// window, status line, parameter info line), the six undo buffers, the
// grid built from the block and drawn, and the key loop that moves the
// cursor, hands element keys, Del and typed characters to the editing
// functions, and runs the COMMANDS menu on F9 and the operations menu on
// F10.  The block's statement list stays the model; the grid is its view,
// scanned anew after every change the editing functions do not patch in
// themselves.  Called with a print range, the editor prints the block in
// ladder diagram instead and opens nothing of its own.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/lad.h"
#include "lad/messages.h"
#include "lad/render.h"
#include "lad/statusview.h"
#include "lang/lang.h"
#include "lang/stleditor.h"
#include "platform/calltrace.h"
#include "platform/memory.h"
#include "shell/shell.h"
#include "ui/ui.h"

// The loop's own names, apart from those of the sources it may be
// compiled with.
namespace ladloop {
namespace {

using namespace ladgrid;
using namespace ladeditor;

constexpr int kTextBytes = 16;
constexpr int kFieldBytes = 5;
constexpr int kKindBytes = 4;

// Popup requests: the COMMANDS menu with this editor's attribute, and the
// operations menu by the cell under the cursor (fail-safe, standard).
constexpr uint16_t kCommandsRequest = 0x011C;
struct OperationsRequest {
    uint16_t failSafe;
    uint16_t standard;
};
constexpr OperationsRequest kOperationsPlain{0x0215, 0x151D};
constexpr OperationsRequest kOperationsOnElement{0x0216, 0x151E};
constexpr OperationsRequest kOperationsOutputColumn{0x0217, 0x151F};
constexpr OperationsRequest kOperationsEmptySlot{0x0218, 0x1520};
constexpr OperationsRequest kOperationsBox{0x021A, 0x1522};
constexpr uint16_t kFailSafeProgram = 2;

// Soft-key masks: every key, and F1 alone while a menu is open.
constexpr uint16_t kAllKeys = 0x3FF;
constexpr uint16_t kHelpKeyOnly = 0x200;

// Items of the COMMANDS menu.
enum Command : int16_t {
    kHeaderEditor = 1,
    kEditLabel = 2,
    kEditComment = 3,
    kLocateOperand = 4,
    kInsertSegmentStart = 5,
    kDeleteSegmentStart = 6,
    kDeleteSegment = 7,
    kMarkSection = 8,
    kUndoSectionMarking = 13,
    kToggleTags = 14,
    kLocateSegment = 15,
    kSaveBlock = 16,
    kSaveAllocationTable = 17,
    kLocateBranches = 18,
    kLocateBlock = 19,
    kPositionOnLine = 20,
    kShowInStl = 21,
};

// Instruction classes the operations menu gives a meaning of their own.
constexpr int16_t kClassShiftLeft = 63;   // SLV
constexpr int16_t kClassShiftRight = 64;  // SRV
constexpr int16_t kClassCall = 72;        // CAL

constexpr uint16_t kPresentationStl = 1;
// runSegmentLabelOperation: edit the label of the segment.
constexpr uint16_t kEditSegmentLabel = 2;
// runSegmentOperation: the statements changed.
constexpr uint16_t kStatementsChanged = 2;

// The header word that holds the block length in 4-byte units.
Statement& lengthUnit(BlockContext& block) { return block.image[4]; }

// The element code of a compare class (40-45), 0 for another class.
uint16_t compareElement(int16_t cls) {
    const uint16_t code = elementCodeOf(cls);
    return code >= kCompareGreater && code <= kCompareNotEqual ? code : 0;
}

// The element code of an output class, 0 for another class.
uint16_t outputElement(int16_t cls) {
    switch (cls) {
        case 10: return kCoil;
        case 21: return kCoilNegated;
        case 12: return kCoilSet;
        case 20: return kCoilReset;
        case 13: return 164;
        case 14: return 165;
        case 15: return 166;
        case 16: return 167;
        case 17: return 168;
        case 18: return 170;
        case 19: return 171;
        case 81: return kJumpConditional;
        case 73: return kCallConditionalElement;
        case 75: return 174;
        case 76: return 175;
        default: return 0;
    }
}
constexpr uint16_t kShiftLeftElement = 186;
constexpr uint16_t kShiftRightElement = 187;

// What a pass of the key loop does after its action.
enum class After {
    Finish,  // the operand entry of a placed element, the lines redrawn
    Loop,    // straight to the next pass
};

// Pushes a hotkey that the result carries back as the next key: whether
// it did.
bool pushHotkey(uint16_t result) {
    const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(result));
    if (hotkey == 0) return false;
    pushKey(hotkey);
    return true;
}

class LadderEditor {
public:
    LadderEditor(EditorTables& tables, BlockContext& block, SessionRecord& session)
        : tables_(tables), block_(block), session_(session) {
        view_.session = &session;
    }
    ~LadderEditor() {
        // Every way out has freed them; this only guards the buffers.
        ladFreeWorkBuffers(view_, kAllUndoBuffers, 0);
    }
    LadderEditor(const LadderEditor&) = delete;
    LadderEditor& operator=(const LadderEditor&) = delete;

    uint16_t run(int16_t printFirst, int16_t printLast);

private:
    int16_t start() const { return static_cast<int16_t>(std::max<int32_t>(blockCodeStart(block_), 0)); }
    int16_t row() const { return view_.scan.row; }
    uint16_t cell(int r, int word) const { return gridWord(tables_, r, word); }
    void writeLength() { lengthUnit(block_).operand = static_cast<uint16_t>(block_.statementCount); }
    void softKeys(uint16_t mask) { drawFunctionKeyBar(softKeys_, ladcursor::kKeyBarContext, mask); }
    void redrawAll() { ladRedraw(ladder_, block_, tables_, view_, 0, ladrender::kWholeWindow, 0); }
    void toCurrentStatement() { ladCursorToStatement(ladder_, block_, tables_, view_); }
    void normalise() { ladMoveCursor(ladder_, block_, tables_, view_, ladcursor::kNormalise, 0); }
    void move(int16_t operation, int16_t direction) {
        ladMoveCursor(ladder_, block_, tables_, view_, operation, direction);
    }

    bool allocateUndo();
    void appendEmptyStatement();
    void takeStatementCount();
    uint16_t print(int16_t printFirst, int16_t printLast);
    bool openWindows();
    uint16_t leave(uint16_t result, uint16_t message = 0);
    uint16_t leaveUndrawable(bool bothPresentations);
    bool rescan();

    uint16_t loop();
    After dispatch(uint16_t key);
    void finish();
    After elementKey(uint16_t element, bool compare);
    After outputInsertion();
    After replacedOperand();
    void callInNewRung();
    After restoreBackup();
    After deleteElement();
    After commands();
    After command(int16_t code);
    After headerEditor();
    After locate(int16_t code);
    After positionOnLine();
    After operations();
    uint16_t operationsRequest() const;

    EditorTables& tables_;
    BlockContext& block_;
    SessionRecord& session_;
    LadderView view_;
    ScreenInfo screen_{};
    int16_t softKeys_ = -1;
    int16_t ladder_ = -1;
    int16_t status_ = -1;
    int16_t info_ = -1;
    // The result an action left the editor with.
    bool left_ = false;
    // A Del of this session took the backup copy.
    bool deletedHere_ = false;
    uint16_t result_ = 0;
};

bool LadderEditor::allocateUndo() {
    struct Buffer {
        void** slot;
        std::size_t size;
    };
    const Buffer buffers[] = {
        {reinterpret_cast<void**>(&view_.undoStatements), kMaxStatements * sizeof(Statement)},
        {reinterpret_cast<void**>(&view_.undoTexts), kMaxStatements * kTextBytes},
        {reinterpret_cast<void**>(&view_.undoKinds), kMaxStatements * kKindBytes},
        {reinterpret_cast<void**>(&view_.undoFields), kMaxStatements * kFieldBytes},
        {reinterpret_cast<void**>(&view_.undoGrid), kRows * kLineTableWords * sizeof(uint16_t)},
        {reinterpret_cast<void**>(&view_.undoMap), kMaxStatements * 2 * sizeof(uint16_t)},
    };
    for (std::size_t i = 0; i < std::size(buffers); ++i) {
        *buffers[i].slot = plat::allocateZeroed(buffers[i].size);
        if (*buffers[i].slot == nullptr) {
            // The buffers before this one, each a bit of the mask.
            ladFreeWorkBuffers(view_, static_cast<uint16_t>((1u << i) - 1), msg::kLadNoMemory);
            return false;
        }
    }
    return true;
}

void LadderEditor::appendEmptyStatement() {
    const int s = block_.statementCount;
    if (s < 0 || s >= kMaxStatements) return;
    block_.image[s] = Statement{kEmptyStatementCode, 0};
    std::memset(block_.statementTexts[s], 0, kTextBytes);
    std::memset(block_.statementKinds[s], 0, kKindBytes);
    std::memset(block_.statementFields[s], 0, kFieldBytes);
    block_.statementCount = static_cast<int16_t>(s + 1);
}

// The count from header word 9, and the current statement inside the
// block; a block without statements behind its head gets an empty one.
void LadderEditor::takeStatementCount() {
    trimStatementCount(block_);
    block_.statementCount = static_cast<int16_t>(std::min<int>(lengthUnit(block_).operand, kMaxStatements));
    int16_t& current = block_.currentStatement;
    if (current < start()) current = start();
    if (current >= block_.statementCount) {
        if (block_.statementCount <= start()) {
            block_.statementCount = start();
            appendEmptyStatement();
            current = start();
        } else {
            current = static_cast<int16_t>(block_.statementCount - 1);
        }
    }
}

uint16_t LadderEditor::print(int16_t printFirst, int16_t printLast) {
    block_.workStatement = start();
    uint16_t handle = kWinOnTop | kWinPrinterPage;
    if (setwindow(&handle, g_colorEditorPassive, 0, g_colorEditorPassive, 0, 1,
                  static_cast<int16_t>(session_.pageWidth), static_cast<int16_t>(session_.pageLength)) != 1) {
        showMessage(kMsgLine, msg::kLadNoMoreWindows);
        return 0;
    }
    const uint16_t result = ladPrintBlock(static_cast<int16_t>(handle), block_, tables_, view_,
                                          static_cast<uint16_t>(printFirst), static_cast<uint16_t>(printLast));
    ladCloseWindows(-1, -1, static_cast<int16_t>(handle), -1, kLadderWindow);
    return result;
}

bool LadderEditor::openWindows() {
    auto open = [](int16_t& window, uint16_t colour, uint16_t frameColour, int16_t y, int16_t width,
                   int16_t height) {
        uint16_t handle = kWinOnTop;
        if (setwindow(&handle, colour, 0, frameColour, 0, y, width, height) != 1) return false;
        window = static_cast<int16_t>(handle);
        return true;
    };
    const auto rows = static_cast<int16_t>(screen_.rows);
    bool opened = open(softKeys_, g_colorFootLinePassive, g_colorFootLineActive, static_cast<int16_t>(rows - 1),
                       80, 1);
    if (opened) {
        softKeys(kAllKeys);
        win_show(softKeys_);
        opened = open(ladder_, g_colorEditorPassive, g_colorEditorPassive, 1, 80, static_cast<int16_t>(rows - 3));
    }
    if (opened) {
        win_show(ladder_);
        opened = open(status_, g_colorStatusLinePassive, g_colorStatusLinePassive, 0, 71, 1);
    }
    if (opened) {
        win_show(status_);
        setInsertMode(1);
        // Hidden until the cursor stands on a parameter line.
        opened = open(info_, g_colorStatusLinePassive, g_colorStatusLinePassive, 1, 80, 1);
        if (!opened) setInsertMode(0);
    }
    if (!opened) {
        ladCloseWindows(info_, softKeys_, ladder_, status_, kAllWindows);
        info_ = softKeys_ = ladder_ = status_ = -1;
        ladFreeWorkBuffers(view_, kAllUndoBuffers, msg::kLadNoMoreWindows);
        return false;
    }
    view_.softKeys = static_cast<uint16_t>(softKeys_);
    view_.infoLine = static_cast<uint16_t>(info_);
    return true;
}

// The steps of every way out once the windows are open.
uint16_t LadderEditor::leave(uint16_t result, uint16_t message) {
    ladCloseWindows(info_, softKeys_, ladder_, status_, kAllWindows);
    info_ = softKeys_ = ladder_ = status_ = -1;
    view_.softKeys = view_.infoLine = 0xFFFF;
    ladFreeWorkBuffers(view_, kAllUndoBuffers, message);
    writeLength();
    setInsertMode(0);
    left_ = true;
    result_ = result;
    return result;
}

// The block cannot be drawn: it goes to the statement-list editor.  On
// entry the presentation itself becomes STL; later only this showing.
uint16_t LadderEditor::leaveUndrawable(bool bothPresentations) {
    if (bothPresentations) session_.presentation = kPresentationStl;
    session_.chosenPresentation = kPresentationStl;
    return leave(2, msg::kLadNotDrawable);
}

// Builds the grid anew after the statements changed: false when the block
// can no longer be drawn (the editor has then been left).
bool LadderEditor::rescan() {
    if (kscan(block_, tables_, view_) != 0) return true;
    leaveUndrawable(false);
    return false;
}

uint16_t LadderEditor::run(int16_t printFirst, int16_t printLast) {
    const bool printing = printLast != 0 && printLast > printFirst;
    win_getScreenInfo(&screen_);
    if (screen_.columns == 0 || screen_.rows == 0) {
        showMessage(kMsgLine, msg::kLadInternalError, "editor: kedit");
        return 0;
    }
    if (!printing && !allocateUndo()) return 0;
    clearPendingKey();
    takeStatementCount();
    view_.tagDisplay = session_.printTags;
    if (printing) return print(printFirst, printLast);

    int s = block_.currentStatement;
    while (s > start() && rgetlsym(block_, static_cast<int16_t>(s)) != iclass::kSegmentOrLabel) --s;
    block_.workStatement = static_cast<int16_t>(s);
    tables_.firstLine = 0;
    if (!openWindows()) return 0;
    if (kscan(block_, tables_, view_) == 0) return leaveUndrawable(true);
    redrawAll();
    toCurrentStatement();
    return loop();
}

uint16_t LadderEditor::loop() {
    for (;;) {
        drawEditorStatusLine(static_cast<uint16_t>(status_), block_, session_);
        g_currentHelpNumber = help::kLadderEditorLoop;
        view_.pendingClass = 0;
        view_.pendingElement = 0;
        const After after = dispatch(rkeyin());
        if (left_) return result_;
        if (after == After::Finish) finish();
    }
}

// The end of a pass after an editing action: the operand of an element
// just placed is asked for, and the lines around the cursor are drawn.
void LadderEditor::finish() {
    if (view_.operandPending != 0) pushHotkey(kGetAdr(ladder_, block_, tables_, view_, session_));
    ladRedraw(ladder_, block_, tables_, view_, static_cast<int16_t>(row() - 2), ladrender::kFourLines, 0);
}

After LadderEditor::dispatch(uint16_t key) {
    // An Alt hotkey, pressed here or pushed back by an action, leaves.
    if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key)); hotkey != 0) {
        leave(hotkey);
        return After::Loop;
    }
    using namespace ladcursor;
    switch (key) {
        case kKeyEsc:
            leave(1);
            return After::Loop;
        case kKeyF2:
            ladOpenBranch(ladder_, block_, tables_, view_);
            return After::Finish;
        case kKeyF3:
        case 'F':
        case 'f':
            return After::Finish;
        case kKeyF4:
            return elementKey(kWire, false);
        case kKeyF5:
            ladOpenRows(ladder_, block_, tables_, view_, 4);
            return After::Finish;
        case kKeyF6:
            ladShiftRight(ladder_, block_, tables_, view_);
            return After::Finish;
        case kKeyF7:
            return elementKey(kContactOpen, false);
        case kKeyF8:
            return elementKey(kContactClosed, false);
        case kKeyF9:
            return commands();
        case kKeyF10:
            return operations();
        case kKeyUp:
        case kKeyUpAlt:
            move(kStep, kUp);
            return After::Loop;
        case kKeyDown:
        case kKeyDownAlt:
            move(kStep, kDown);
            return After::Loop;
        case kKeyRight:
        case kKeyRightAlt:
            move(kStep, kRight);
            return After::Loop;
        case kKeyLeft:
        case kKeyLeftAlt:
            // On a segment row Left edits the segment's label first.
            if (cell(row(), 0) == kSegment) {
                const uint16_t r = runSegmentLabelOperation(kEditSegmentLabel, block_, session_, block_.workStatement);
                pushHotkey(r);
                if (r == 1) {
                    ladRedraw(ladder_, block_, tables_, view_, row(), ladrender::kFourLines, 0);
                    markBlockModified();
                }
            }
            move(kStep, kLeft);
            return After::Loop;
        case kKeyTab:
            move(kStep, kToLastColumn);
            return After::Loop;
        case kKeyShiftTab:
            move(kStep, kToFirstColumn);
            return After::Loop;
        case kKeyPgUp:
            move(kPage, kBackward);
            return After::Loop;
        case kKeyPgDn:
            move(kPage, kForward);
            return After::Loop;
        case kKeyHome:
            move(kFirstOrEnd, kBackward);
            return After::Loop;
        case kKeyEnd:
            move(kFirstOrEnd, kForward);
            return After::Loop;
        case kKeyCtrlPgUp:
            move(kSegmentStep, kBackward);
            return After::Loop;
        case kKeyCtrlPgDn:
            move(kSegmentStep, kForward);
            return After::Loop;
        case kKeyDel:
            return deleteElement();
        case kKeyCtrlBackspace:
            return restoreBackup();
        case 'I':
        case 'i': {
            const uint16_t situation = ladClassifySituation(ladder_, block_, tables_, view_);
            if (situation == kInBox || situation == kOnBoxBottom) ladInsertBoxRow(ladder_, block_, tables_, view_);
            return After::Loop;
        }
        default:
            // Any other key starts the operand entry, with itself as its
            // first key only above the link row.
            if (row() < view_.scan.linkRow) pushKey(key);
            pushHotkey(kGetAdr(ladder_, block_, tables_, view_, session_));
            return After::Loop;
    }
}

// F4, F7, F8 and the compares of the operations menu: the element goes
// where the situation at the cursor lets it.  A wire (F4) goes nowhere an
// element is already; a compare marks the block changed also when the
// insertion ended with a hotkey.
After LadderEditor::elementKey(uint16_t element, bool compare) {
    using namespace ladcursor;
    view_.pendingElement = element;
    const bool wire = element == kWire && !compare;
    const uint16_t situation = ladClassifySituation(ladder_, block_, tables_, view_);
    switch (situation) {
        case kOnWire:
            if (wire) return After::Finish;
            if (pushHotkey(ladInsertElement(ladder_, block_, tables_, view_, session_))) {
                if (compare) markBlockModified();
                return After::Loop;
            }
            markBlockModified();
            return After::Finish;
        case kBesideJunction:
            pushKey(kStartedByKey);
            if (pushHotkey(ladDrawBranch(ladder_, block_, tables_, view_, softKeys_, session_))) {
                if (compare) markBlockModified();
                return After::Loop;
            }
            markBlockModified();
            return After::Finish;
        case kOnContact:
        case kOnCompare:
            if (wire) return After::Finish;
            ladReplaceElement(ladder_, block_, tables_, view_, situation == kOnCompare ? 1 : 0);
            markBlockModified();
            return replacedOperand();
        case kNewRung:
            pushKey(kStartedByKey);
            pushHotkey(ladNewRung(ladder_, block_, tables_, view_, softKeys_, session_));
            markBlockModified();
            return After::Finish;
        default:
            return After::Finish;
    }
}

// The operand of an element that a replacement left waiting (a contact
// made a compare, a compare made a contact): leaving its entry takes the
// replacement back, as the undo set taken for it holds the block before.
After LadderEditor::replacedOperand() {
    if (view_.operandPending == 0) return After::Finish;
    const uint16_t result = kGetAdr(ladder_, block_, tables_, view_, session_);
    const bool left = result == 0 || mainMenuHotkey(static_cast<int16_t>(result)) != 0;
    view_.operandPending = 0;
    if (left) {
        ladRestoreUndo(ladder_, block_, tables_, view_);
    } else if (ladBlockDrawable(block_, view_) == 0) {
        // Statements the diagram cannot show again would shut the block
        // out of it.
        ladRestoreUndo(ladder_, block_, tables_, view_);
        showMessage(kMsgStandingPrompt, msg::kLadNoInsertionHere);
    }
    if (pushHotkey(result)) return After::Loop;
    return After::Finish;
}

After LadderEditor::outputInsertion() {
    using namespace ladcursor;
    switch (ladClassifySituation(ladder_, block_, tables_, view_)) {
        case kNewRung:
            pushKey(kStartedByKey);
            pushHotkey(ladNewRung(ladder_, block_, tables_, view_, softKeys_, session_));
            markBlockModified();
            break;
        case kOutputColumn:
            pushKey(kStartedByKey);
            pushHotkey(ladPlaceOutput(ladder_, block_, tables_, view_, softKeys_, session_));
            markBlockModified();
            break;
        default:
            break;
    }
    return After::Finish;
}

// CAL on a place for a new rung: the rung head and the call's empty
// statement are written, the undo set taken, and the call box entered;
// when that is cancelled the undo set comes back.
void LadderEditor::callInNewRung() {
    const int16_t cursor = row();
    if (cursor < 0 || cursor >= kLastRow) return;
    // The undo set is taken before the rung head is drawn, so that leaving
    // the block's entry takes the whole rung back.
    ladSaveUndo(block_, tables_, view_);
    int r = cursor;
    while (r > 0 && cell(r, 0) == 0) --r;
    if (cell(r, 0) == kEnd) {
        tables_.lineTable[r][0] = 0;
        tables_.lineTable[cursor + 1][0] = kEnd;
    }
    tables_.lineTable[cursor][0] = kRungHead;
    view_.scan.rungRow = cursor;
    view_.scan.row = static_cast<int16_t>(cursor + 1);
    const int16_t index = ladNewRungIndex(block_, tables_, view_);
    showMessage(kMsgStandingPrompt, msg::kLadEnterCalledBlock);
    if (ladInsertStatement(block_, tables_, index) == 0) {
        ladRestoreUndo(ladder_, block_, tables_, view_);
        return;
    }
    block_.currentStatement = index;
    view_.pendingClass = kClassCall;
    const uint16_t result = ladInsertCallBox(ladder_, block_, tables_, view_, session_, row(), 0);
    // The prompt for the called block goes with the box's entry.
    showMessage(kMsgRemoveByFlags, 0);
    if (result == 0 || mainMenuHotkey(static_cast<int16_t>(result)) != 0)
        ladRestoreUndo(ladder_, block_, tables_, view_);
    pushHotkey(result);
    markBlockModified();
}

// Del: the element under the cursor is deleted after a full copy of the
// statements was taken, which key 127 restores.  Without the copy nothing
// is deleted.
After LadderEditor::deleteElement() {
    if (g_backupStatementCount != 0) freeBlockBackup(block_);
    saveBlockBackup(block_);
    if (g_backupStatementCount == 0) return After::Loop;
    deletedHere_ = true;
    ladDeleteElement(ladder_, block_, tables_, view_);
    return After::Loop;
}

// Key 127: the copy taken before the last Del comes back.
After LadderEditor::restoreBackup() {
    // A deletion often leaves the cursor on a cell of no statement (the
    // end row, a row of a removed box): the copy its Del took comes back
    // from there as well, the cursor then on the first statement of the
    // code.
    if (deletedHere_ && block_.currentStatement == 0 && start() > 0)
        block_.currentStatement = static_cast<int16_t>(start());
    if (block_.currentStatement < start()) {
        showMessage(kMsgStandingPrompt, msg::kLadNothingToRestoreHere);
        return After::Finish;
    }
    if (restoreBlockBackup(block_) == 1) {
        if (!rescan()) return After::Loop;
        redrawAll();
        toCurrentStatement();
    }
    return After::Finish;
}

After LadderEditor::commands() {
    softKeys(kHelpKeyOnly);
    const int16_t code = popupMenu(0, static_cast<int16_t>(screen_.columns - 31),
                                   static_cast<int16_t>(screen_.rows - 24), kCommandsRequest);
    if (pushHotkey(static_cast<uint16_t>(code))) return After::Loop;
    if (code < 0) {
        softKeys(kAllKeys);
        return After::Loop;
    }
    const After after = command(code);
    if (left_ || after == After::Loop) return After::Loop;
    softKeys(kAllKeys);
    return After::Finish;
}

After LadderEditor::command(int16_t code) {
    switch (code) {
        case kHeaderEditor:
            return headerEditor();
        case kEditLabel: {
            const uint16_t r = runSegmentLabelOperation(kEditSegmentLabel, block_, session_, block_.workStatement);
            if (pushHotkey(r)) return After::Loop;
            if (r == 1) redrawAll();
            markBlockModified();
            return After::Finish;
        }
        case kEditComment:
            block_.currentStatement = block_.workStatement;
            if (pushHotkey(editSegmentComment(0, block_, session_))) return After::Loop;
            normalise();
            return After::Finish;
        case kLocateOperand:
        case kLocateSegment:
        case kLocateBranches:
        case kLocateBlock:
            return locate(code);
        case kInsertSegmentStart:
            if (ladInsertSegmentStart(ladder_, block_, tables_, view_, session_) != 0) markBlockModified();
            return After::Finish;
        case kDeleteSegmentStart:
            if (ladDeleteSegmentStart(ladder_, block_, tables_, view_, session_) != 0) markBlockModified();
            return After::Finish;
        case kDeleteSegment:
            if (ladDeleteSegment(ladder_, block_, tables_, view_, session_) != 0) markBlockModified();
            return After::Finish;
        case kToggleTags:
            view_.tagDisplay = view_.tagDisplay != 0 ? 0 : 1;
            session_.printTags = view_.tagDisplay;
            markOptionItems(session_);
            redrawAll();
            return After::Finish;
        case kSaveBlock:
            writeLength();
            if (pushHotkey(saveEditorBlock(tables_, block_, session_, kSaveFromEditor))) return After::Loop;
            return After::Finish;
        case kSaveAllocationTable:
            if (session_.allocationTableOpen == 0) {
                showMessage(kMsgLine, msg::kLadAllocationTableClosed);
                return After::Finish;
            }
            if (pushHotkey(saveProjectNameBlock(block_, session_))) return After::Loop;
            return After::Finish;
        case kPositionOnLine:
            return positionOnLine();
        case kShowInStl:
            session_.presentation = kPresentationStl;
            session_.chosenPresentation = kPresentationStl;
            leave(2);
            return After::Loop;
        default:
            break;
    }
    if (code >= kMarkSection && code <= kUndoSectionMarking) {
        // The section operations work from the statement where a new rung
        // at the cursor would begin.
        const int16_t remembered = block_.currentStatement;
        const int16_t index = ladNewRungIndex(block_, tables_, view_);
        if (index == 0) return After::Finish;
        block_.currentStatement = index;
        const uint16_t r = runSegmentOperation(block_, session_, static_cast<uint16_t>(status_),
                                               static_cast<uint16_t>(code - kMarkSection + 2));
        if (pushHotkey(r)) return After::Loop;
        if (r != kStatementsChanged) {
            block_.currentStatement = remembered;
            return After::Finish;
        }
        // A pasted section may not be drawable.
        if (!rescan()) return After::Loop;
        tables_.firstLine = 0;
        redrawAll();
        toCurrentStatement();
    }
    return After::Finish;
}

// The block header editor.  Parameters added or removed move every
// statement of the code by the units they take: the current statement,
// the statement map and the grid's links follow, so the cursor stays on
// its element; a changed code length needs a new grid.
After LadderEditor::headerEditor() {
    writeLength();
    const int16_t oldStart = start();
    const int oldLength = block_.statementCount - oldStart;
    if (pushHotkey(editBlockHeader(0, block_, session_))) return After::Loop;
    const int16_t newStart = start();
    block_.statementCount = static_cast<int16_t>(std::min<int>(lengthUnit(block_).operand, kMaxStatements));
    if (session_.lastBlockName == nullptr || session_.lastBlockName[0] == '\0') {
        leave(0, msg::kLadBlockHasNoName);
        return After::Loop;
    }
    // Made a data block: it goes to the data block editor, its length as
    // the header editor left it.
    if (session_.lastBlockName[0] == 'D' || session_.lastBlockName[0] == 'd') {
        const Statement length = lengthUnit(block_);
        leave(2);
        lengthUnit(block_) = length;
        return After::Loop;
    }
    if (block_.statementCount - newStart != oldLength) {
        takeStatementCount();
        if (!rescan()) return After::Loop;
        redrawAll();
        toCurrentStatement();
        return After::Finish;
    }
    if (newStart != oldStart) {
        const int d = newStart - oldStart;
        block_.currentStatement = static_cast<int16_t>(block_.currentStatement + d);
        const int entries = std::clamp(block_.statementCount - newStart, 0, kMaxStatements - std::max<int>(oldStart, newStart));
        std::memmove(tables_.statementMap[newStart], tables_.statementMap[oldStart],
                     static_cast<std::size_t>(entries) * sizeof tables_.statementMap[0]);
        const int last = endRow(tables_);
        for (int r = 0; r < (last < 0 ? kRows : last); ++r)
            for (int w = kFirstLinkWord; w <= kOutputLinkWord; ++w)
                if (tables_.lineTable[r][w] != 0)
                    tables_.lineTable[r][w] = static_cast<uint16_t>(tables_.lineTable[r][w] + d);
    }
    redrawAll();
    normalise();
    return After::Finish;
}

// Locate from the cursor: a cell of no statement starts from the nearest
// statement linked below it (else above it).
After LadderEditor::locate(int16_t code) {
    LocateView view;
    view.displayWindow = &ladder_;
    view.context = &block_;
    view.session = &session_;
    view.tables = &tables_;
    view.ladder = &view_;
    if (block_.currentStatement == 0) {
        auto linkIn = [&](int r) -> int16_t {
            for (int w = kFirstLinkWord; w <= kOutputLinkWord; ++w) {
                const uint16_t link = cell(r, w);
                if (link != 0 && link < static_cast<uint16_t>(block_.statementCount)) return static_cast<int16_t>(link);
            }
            return 0;
        };
        int16_t found = 0;
        for (int r = std::max<int>(row(), 0); r < kRows && found == 0; ++r) found = linkIn(r);
        for (int r = std::min<int>(row(), kLastRow); r > 0 && found == 0; --r) found = linkIn(r);
        if (found != 0) block_.currentStatement = found;
    }
    if (pushHotkey(runLocateCommand(static_cast<uint16_t>(code), 3, block_, view))) return After::Loop;
    const int16_t last = static_cast<int16_t>(std::max<int>(block_.statementCount - 1, start()));
    block_.currentStatement = std::clamp<int16_t>(block_.currentStatement, start(), last);
    if (block_.currentStatement != 0) toCurrentStatement();
    return After::Finish;
}

// "Position on line no.": the statement of that number becomes current.
After LadderEditor::positionOnLine() {
    uint16_t handle = kWinOnTop;
    if (setwindow(&handle, g_colorPulldownPassive, 2, g_colorPulldownPassive, 42, 8, 18, 3) != 1) {
        showMessage(kMsgLine, msg::kLadNoMoreWindows);
        return After::Finish;
    }
    const auto window = static_cast<int16_t>(handle);
    win_show(window);
    win_writeText(window, 1, 1, kAttrWindow, "Line ");
    char text[5] = {};
    int16_t caret = 0;
    const uint16_t r = editField(window, 12, 1, kAttrWindow, 4, caret, "____", text, "0-9", 0x31);
    win_close(window);
    if (pushHotkey(r)) return After::Loop;
    if (r == kFieldEnter) {
        const int last = std::max<int>(block_.statementCount - 1, start());
        block_.currentStatement = static_cast<int16_t>(std::clamp<int>(std::atoi(text), start(), last));
    }
    // A cursor on no statement stays where it is.
    if (block_.currentStatement >= start())
        toCurrentStatement();
    else
        normalise();
    return After::Finish;
}

// The operations menu offers what the cell under the cursor allows.
uint16_t LadderEditor::operationsRequest() const {
    const uint16_t kind = cell(row(), 0);
    const int16_t column = view_.scan.column;
    OperationsRequest request = kOperationsPlain;
    if (kind == kJunction) {
        if (column >= kLastElementCell)
            request = kOperationsOutputColumn;
        else if (cell(row(), column) != 0 || columnLink(tables_, row(), column) != 0)
            request = kOperationsOnElement;
        else
            request = kOperationsEmptySlot;
    } else if (kind == kBoxSide || kind == kJump) {
        request = kOperationsBox;
    }
    return g_programKind == kFailSafeProgram ? request.failSafe : request.standard;
}

After LadderEditor::operations() {
    int16_t x = 0;
    int16_t y = 0;
    win_getScreenCursor(&x, &y);
    const auto column = static_cast<int16_t>(x >= screen_.columns / 2 ? 0 : screen_.columns - 19);
    softKeys(kHelpKeyOnly);
    const int16_t cls = popupMenu(0, column, static_cast<int16_t>(screen_.rows - 25), operationsRequest());
    if (pushHotkey(static_cast<uint16_t>(cls))) return After::Loop;
    if (cls < 0) {
        softKeys(kAllKeys);
        return After::Loop;
    }
    view_.pendingClass = static_cast<uint16_t>(cls);
    After after = After::Finish;
    if (const uint16_t compare = compareElement(cls); compare != 0) {
        after = elementKey(compare, true);
    } else if (const uint16_t output = outputElement(cls); output != 0) {
        view_.pendingElement = output;
        after = outputInsertion();
    } else if ((cls == kClassShiftLeft || cls == kClassShiftRight) &&
               (cell(row(), 0) == kJunction || cell(row(), kLastElementCell) == kJunction)) {
        view_.pendingElement = cls == kClassShiftLeft ? kShiftLeftElement : kShiftRightElement;
        after = outputInsertion();
    } else if (cls == kClassCall) {
        if (ladClassifySituation(ladder_, block_, tables_, view_) == ladcursor::kNewRung) callInNewRung();
    } else {
        const uint16_t r = ladInsertBox(ladder_, block_, tables_, view_, session_, cls);
        if (r != 0) markBlockModified();
        pushHotkey(r);
    }
    if (left_) return After::Loop;
    softKeys(kAllKeys);
    return after;
}

}  // namespace
}  // namespace ladloop

uint16_t runLadderEditor(EditorTables& tables, BlockContext& block, SessionRecord& session, int16_t printFirst,
                         int16_t printLast) {
    ladloop::LadderEditor editor(tables, block, session);
    return editor.run(printFirst, printLast);
}

void ladFreeWorkBuffers(LadderView& view, uint16_t mask, uint16_t message) {
    using namespace ladeditor;
    if (message != 0) showMessage(kMsgLine, message);
    auto release = [&](auto*& buffer, uint16_t bit) {
        if ((mask & bit) == 0 || buffer == nullptr) return;
        plat::freeMemory(buffer);
        buffer = nullptr;
    };
    release(view.undoStatements, kUndoStatements);
    release(view.undoTexts, kUndoTexts);
    release(view.undoKinds, kUndoKinds);
    release(view.undoFields, kUndoFields);
    release(view.undoGrid, kUndoGrid);
    release(view.undoMap, kUndoMap);
}

void ladCloseWindows(int16_t infoLine, int16_t softKeys, int16_t ladder, int16_t statusLine, uint16_t mask) {
    using namespace ladeditor;
    const struct {
        int16_t window;
        uint16_t bit;
    } windows[] = {{infoLine, kInfoLineWindow}, {softKeys, kSoftKeyWindow}, {ladder, kLadderWindow},
                   {statusLine, kStatusWindow}};
    for (const auto& w : windows)
        if ((mask & w.bit) != 0 && w.window >= 0) win_close(w.window);
}

int16_t ladCursorToLocated(LocateView& view) {
    if (view.ladder == nullptr || view.context == nullptr || view.tables == nullptr || view.displayWindow == nullptr)
        return -1;
    return ladCursorToLocatedStatement(*view.displayWindow, *view.context, *view.tables, *view.ladder,
                                       view.highlight);
}

// kedit notes its call and runs the editor of g_ladderStandIns: the real
// one, or what a test put there.
LadderStandIns g_ladderStandIns = {runLadderEditor, runLadderStatusView};

uint16_t kedit(EditorTables& tables, BlockContext& context, SessionRecord& session, int16_t from, int16_t to) {
    plat::noteCall("kedit " + std::to_string(from) + " " + std::to_string(to));
    return g_ladderStandIns.kedit(tables, context, session, from, to);
}
