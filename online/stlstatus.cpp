// The dynamic program display of a block in statement list: the block's
// lines with the values the controller recorded beside each statement,
// refreshed while the recording runs.  The display sleeps between polls
// and waits for keys in the key reader while it is idle.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <optional>

#include "lang/classes.h"
#include "lang/editortables.h"
#include "lang/lang.h"
#include "lang/statementarrays.h"
#include "lang/stldisplay.h"
#include "lang/stleditor.h"
#include "link/link.h"
#include "online/messages.h"
#include "online/online.h"
#include "shell/ownedcontext.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/popupmenu.h"
#include "ui/runstate.h"
#include "ui/softkeys.h"
#include "ui/ui.h"

namespace {

constexpr uint16_t kSoftKeyContext = 553;
constexpr uint16_t kAllKeys = 0x3FF;
constexpr uint16_t kHelpOnly = 0x200;
constexpr uint16_t kOptionsMenu = 10;

// Items of the options menu.
constexpr int16_t kBlockSelection = 1;
constexpr int16_t kEditAndTransfer = 2;
constexpr int16_t kNumberOfLoops = 3;
constexpr int16_t kLastLoopItem = 10;
constexpr int16_t kShowStl = 7;
constexpr int16_t kShowLad = 8;

// Columns of the values on a statement line and on a parameter line.
constexpr int16_t kIndirectColumn = 42;
constexpr int16_t kStatusColumn = 51;
constexpr int16_t kRloColumn = 56;
constexpr int16_t kOperandColumn = 60;
constexpr int16_t kAccuColumn = 67;
constexpr int16_t kAuxAccuColumn = 74;
constexpr int16_t kParameterColumns[2][2] = {{15, 20}, {55, 60}};  // operand, status

// Results.
constexpr uint16_t kFailed = 0;
constexpr uint16_t kLeft = 1;
constexpr uint16_t kSwitchedToLad = 2;
constexpr uint16_t kEditRequested = 3;

// The relinking comparison with the controller's program: its result when
// both agree, and the flag of another link stamp, which does not count.
constexpr uint16_t kCompareRelinked = 52;
constexpr uint16_t kProgramsEqual = 0x100;
constexpr uint16_t kOtherLinkStamp = 0x10;

// The row is not checked here, so callers compare it with kLineTableRows first. The words come
// back unsigned; code that reads statement numbers casts them to int16_t where a negative value
// must be recognised.
uint16_t lineWord(const EditorTables& tables, int line, int word) {
    return tables.lineTable[line][word];
}

// Runs the display as one loop around two flags, startNeeded_ and stopNeeded_. Key handlers do not
// start or stop the recording themselves: they set the flags, and afterKey() carries them out once
// the key is done, then polls and writes the values. prepare() must come before open(), because
// the line table and the head need the statement count, the current statement and the segment
// start it sets. The methods that end the display close the windows before they hand back a
// result, and an empty optional means the loop goes on.
class StlStatusDisplay {
public:
    StlStatusDisplay(EditorTables& tables, RequestContext& request, BlockContext& context,
                     SessionRecord& session, StatusDisplayRecord& record)
        : tables_(tables), request_(request), context_(context), session_(session), record_(record) {}

    // Besides the four results above, the return value can be a main-menu command, which takes the
    // place of kLeft when a hotkey ended the display.
    uint16_t run() {
        prepare();
        if (!open()) return kFailed;
        for (;;) {
            uint16_t key = 0;
            if (running_) {
                // While a recording runs the loop must not block, since the values are fetched in
                // afterKey() on the same pass. A key that handleKey() does not know changes
                // nothing, and the poll still takes place.
                key = pollKey();
            } else {
                key = rkeyin();
            }
            uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
            // A key may be a hotkey still to be translated or a command that a menu or question
            // pushed back already translated. Both are kept in hotkey_ and turned into Esc, so
            // that they leave by the same path as the key itself.
            if (hotkey == 0 && key >= kHotkeyCommandBase) hotkey = key;
            if (hotkey != 0) {
                hotkey_ = hotkey;
                key = kKeyEsc;
            }
            if (key == kKeyEsc) return leave(hotkey_ != 0 ? hotkey_ : kLeft);
            if (const auto result = handleKey(key)) return *result;
            if (const auto result = afterKey()) return *result;
        }
    }

private:
    // --- the block and its lines ---

    int start() const { return static_cast<int>(blockCodeStart(context_)); }
    int count() const { return context_.statementCount; }
    // The bounds come first, so an index outside the code counts as no segment. The head relies on
    // this when segmentStart_ is start() - 1, which stands for code with no segment statement
    // before the current one.
    bool isSegment(int s) const {
        return s >= start() && s < count() && rgetlsym(context_, static_cast<int16_t>(s)) == iclass::kSegmentOrLabel;
    }

    // Brings the context into the state the display needs, on entry and again after a block
    // selection. The block length comes from header word 9 and is limited to the statement map.
    // With code starting at 5 and a length of 5, statement 5 is written as an empty one and the
    // count becomes 6, so later loops have at least one statement.
    void prepare() {
        const auto* words = reinterpret_cast<const uint16_t*>(context_.image);
        int n = std::min<int>(words[9], kStatementMapEntries);
        const int first = start();
        if (n <= first) {
            // No statement behind the header: one empty statement is shown.
            context_.image[first] = Statement{0xF820, 0};
            std::memset(context_.statementKinds[first], 0, sizeof context_.statementKinds[first]);
            n = first + 1;
        }
        // The count must be stored before the next call, because isSegment() and the clamping in
        // keepCurrentInBlock() both read it.
        context_.statementCount = static_cast<int16_t>(n);
        keepCurrentInBlock();
        if (tables_.statusClasses != nullptr)
            for (int s = first; s < n; ++s)
                tables_.statusClasses[s] = static_cast<uint16_t>(rgetlsym(context_, static_cast<int16_t>(s)));
        tables_.statusCounter = 0;
    }

    // The current statement lies in the block, past a segment statement;
    // the segment start is found again: true when it changed.
    bool keepCurrentInBlock() {
        // The statement is raised to the code start, moved past a segment statement, then cut to
        // the last statement. If the segment statement is itself the last one, the cut brings the
        // current statement back onto it.
        int current = std::max<int>(context_.currentStatement, start());
        if (isSegment(current)) ++current;
        current = std::min(current, count() - 1);
        context_.currentStatement = static_cast<int16_t>(current);
        int segment = current;
        while (segment >= start() && !isSegment(segment)) --segment;
        // No segment was found on the way back. start() - 1 is stored, so that segmentStart_ + 1
        // is still the first statement that can be recorded.
        if (segment < start()) segment = start() - 1;
        const bool changed = segment != segmentStart_;
        segmentStart_ = segment;
        return changed;
    }

    void rebuild() {
        buildStlLineTable(context_, tables_);
        const int line = tables_.statementMap[context_.currentStatement][1];
        tables_.firstLine = static_cast<uint16_t>(std::max(line - 10, 0));
        tables_.horizontalOffset = 0;
    }

    void redraw(uint16_t drawMode = 0) {
        drawStlDisplay(static_cast<uint16_t>(display_), context_, tables_, 0, stlop::kRepaint, 0, 0, session_,
                       drawMode);
        place();
    }
    void place() { moveStlCursor(display_, -1, context_, session_, tables_, stlcursor::kPlace, 0, 0); }

    // --- windows ---

    bool open() {
        ScreenInfo info{};
        win_getScreenInfo(&info);
        columns_ = static_cast<int16_t>(info.columns);
        rows_ = static_cast<int16_t>(info.rows);
        softKeys_ = openFunctionKeyFoot(kSoftKeyContext, kAllKeys);
        if (softKeys_ < 0) return false;
        g_currentHelpNumber = help::kStlStatusDisplay;
        uint16_t handle = kWinOnTop;
        if (!setwindow(&handle, g_colorOnlinePassive, 0, g_colorOnlinePassive, 0, 2, columns_, 1)) {
            showMessage(kMsgLine, msg::kNoMoreWindows);
            closeWindows();
            return false;
        }
        head_ = static_cast<int16_t>(handle);
        handle = kWinOnTop;
        if (!setwindow(&handle, g_colorOnlinePassive, 0, g_colorOnlinePassive, 0, 3, columns_,
                       static_cast<int16_t>(rows_ - 4))) {
            showMessage(kMsgLine, msg::kNoMoreWindows);
            closeWindows();
            return false;
        }
        display_ = static_cast<int16_t>(handle);
        WindowInfo displayInfo{};
        if (!win_getInfo(display_, &displayInfo)) {
            showMessage(kMsgLine, msg::kInternalError, "AO");
            closeWindows();
            return false;
        }
        displayRows_ = static_cast<int16_t>(rows_ - 4);
        win_show(head_);
        win_show(display_);
        rebuild();
        showHead();
        redraw();
        return true;
    }

    void closeWindows() {
        win_closeEach({&display_, &head_, &softKeys_});
    }

    // The whole line is composed in memory and written once. Later parts overwrite earlier ones,
    // so the count must be put after the label it replaces. The buffer holds a width of up to 127
    // columns plus the terminator, and parts are cut at the right edge.
    void showHead() {
        char text[128] = {};
        std::memset(text, ' ', static_cast<size_t>(columns_));
        text[columns_] = '\0';
        auto put = [&](int column, const char* part) {
            for (int i = 0; part[i] != '\0' && column + i < columns_; ++i) text[column + i] = part[i];
        };
        put(6, "SEG:");
        put(16, "<Last loop>");
        put(39, "   Ind.Adr Stat RLO  Operand   Accu AuxAcc");
        put(0, session_.lastBlockName != nullptr ? session_.lastBlockName : "");
        if (isSegment(segmentStart_)) {
            char number[8] = {};
            // The segment number is the low nine bits of the statement code, thus 0 to 511: a code
            // whose low bits are 0x105 shows 261.
            std::snprintf(number, sizeof number, "%2u", static_cast<unsigned>(context_.image[segmentStart_].code & 0x1FF));
            put(10, number);
        }
        // The count stands in the label's first word: "< last loop>" for
        // the last loop, as the ladder view's head reads.
        char scans[16] = {};
        if (scans_ == kLastLoop)
            std::snprintf(scans, sizeof scans, " last loop>");
        else
            std::snprintf(scans, sizeof scans, "%6u.", static_cast<unsigned>(scans_));
        put(17, scans);
        win_writeText(head_, 0, 0, kAttrWindow, text);
    }

    // --- keys ---

    void stopAndRestart() {
        if (running_) {
            stopNeeded_ = true;
            startNeeded_ = true;
        }
    }
    // Used when the lines on the screen may no longer be those the trigger was set for. The
    // recording stays off until the user starts it again, and a start still pending is cancelled.
    void stopOnMove() {
        if (running_) {
            stopNeeded_ = true;
            startNeeded_ = false;
        }
    }

    std::optional<uint16_t> handleKey(uint16_t key) {
        switch (key) {
        case kKeyF7:
            // The scan is armed here and started in afterKey(). The prompt flag has to be set with
            // the message, so that the first values or a stop take the prompt away again.
            if (!running_) {
                showMessage(kMsgTemporaryPrompt, msg::kSingleScanWaiting);
                single_ = true;
                promptShown_ = true;
                startNeeded_ = true;
                redraw(1);
            } else {
                stopNeeded_ = true;
                startNeeded_ = false;
                // A running recording has to end first. The key is pushed back, so this pass stops
                // the recording and the next one reads F7 again with running_ false and arms the
                // single scan.
                pushKey(kKeyF7);
            }
            break;
        case kKeyF2:
            hex_ = !hex_;
            break;
        case kKeyEnter:
        case kKeyF6:
            removePrompt();
            startNeeded_ = true;
            // A stop that is still pending is dropped. If the recording is already running it goes
            // on, because afterKey() starts one only while running_ is false.
            stopNeeded_ = false;
            redraw(1);
            break;
        case kKeyF3:
        case kKeyF4:
            // F3 stops at 65534 and F4 at 1, so the count neither wraps nor reaches zero. In
            // last-loop mode both keys leave the setting alone, yet a running recording is
            // restarted all the same.
            if (key == kKeyF3 && scans_ != kLastLoop && scans_ < 65534) ++scans_;
            if (key == kKeyF4 && scans_ > 1 && scans_ != kLastLoop) --scans_;
            showHead();
            stopAndRestart();
            break;
        case kKeyHome:
        case kKeyEnd:
        case kKeyUp:
        case kKeyDown:
        case kKeyPgUp:
        case kKeyPgDn: {
            const uint16_t operation = (key == kKeyHome || key == kKeyEnd) ? stlcursor::kFirstOrLast
                                       : (key == kKeyUp || key == kKeyDown) ? stlcursor::kLine
                                                                            : stlcursor::kPage;
            const uint16_t up = (key == kKeyHome || key == kKeyUp || key == kKeyPgUp) ? 1 : 0;
            moveStlCursor(display_, -1, context_, session_, tables_, operation, up, 0);
            stopOnMove();
            // The segment is searched from where the cursor landed, without moving the cursor off
            // a segment statement as keepCurrentInBlock() would. It must be kept current even when
            // the head need not change, because the next trigger range starts behind it.
            int segment = context_.currentStatement;
            while (segment >= start() && !isSegment(segment)) --segment;
            if (segment < start()) segment = start() - 1;
            if (segment != segmentStart_) {
                segmentStart_ = segment;
                showHead();
            }
            break;
        }
        case kKeyF10:
            return optionsMenu();
        default:
            break;
        }
        return std::nullopt;
    }

    std::optional<uint16_t> optionsMenu() {
        // While the menu is open the key bar offers help alone; the full bar is put back before
        // the choice is looked at, so the early returns below leave it complete.
        drawFunctionKeyBar(softKeys_, kSoftKeyContext, kHelpOnly);
        // The menu number goes in the high byte, so menu 10 is passed as 0x0A00. The position is
        // counted from the right and lower edges: column 43 and row 10 on a screen of 80 by 25.
        const int16_t choice = popupMenu(0, static_cast<int16_t>(columns_ - 37), static_cast<int16_t>(rows_ - 15),
                                         static_cast<uint16_t>(kOptionsMenu << 8));
        drawFunctionKeyBar(softKeys_, kSoftKeyContext, kAllKeys);
        if (choice == -2) {
            showMessage(kMsgLine, msg::kNoMemory);
            return std::nullopt;
        }
        if (mainMenuHotkey(choice) != 0) {
            // The hotkey is not acted on here. Pushed back, it is read by run() on the next pass,
            // which leaves the display with the matching command.
            pushKey(static_cast<uint16_t>(choice));
            return std::nullopt;
        }
        switch (choice) {
        case kBlockSelection: {
            const uint16_t cycle = runStatusCycle(tables_, request_, context_, session_, 1);
            if (mainMenuHotkey(static_cast<int16_t>(cycle)) != 0 || cycle >= kHotkeyCommandBase) {
                pushKey(cycle);
                break;
            }
            // The context may hold another block now, so everything derived from it is made again
            // in this order: count and segment, line table, head, lines. The running recording
            // belonged to the earlier selection and is stopped without a restart.
            prepare();
            rebuild();
            showHead();
            redraw();
            stopOnMove();
            break;
        }
        case kEditAndTransfer:
            // For other program kinds the display is left at once. A fail-safe block must first
            // pass the comparison and be read again; if that fails, the display stays open.
            if (g_programKind != kFailSafeKind) return leave(kEditRequested);
            if (editFailSafeBlock()) return leave(kEditRequested);
            break;
        case kNumberOfLoops: {
            const uint16_t asked = askScanCount(scans_);
            // Only a result of 1 restarts the recording. A command is pushed back for run(), and
            // other results leave the recording as it is.
            if (asked == 1) {
                stopAndRestart();
                showHead();
            } else if (asked >= kHotkeyCommandBase) {
                pushKey(asked);
            }
            break;
        }
        case kLastLoopItem:
            scans_ = kLastLoop;
            stopAndRestart();
            showHead();
            break;
        case 15:
        case 18:
        case 4:
        case 19:
            locate(static_cast<uint16_t>(choice));
            break;
        case kShowLad:
            session_.presentation = 3;
            session_.chosenPresentation = 3;
            return leave(kSwitchedToLad);
        case kShowStl:
        default:
            break;
        }
        return std::nullopt;
    }

    // The view carries pointers to locals and members, so it is valid for this one call. A command
    // of the locate functions is pushed back, while the cursor is still brought to a valid
    // statement.
    void locate(uint16_t code) {
        LocateView view;
        uint16_t drawMode = 0;
        int16_t parameter = -1;
        view.displayWindow = &display_;
        view.parameterWindow = &parameter;
        view.drawMode = &drawMode;
        view.context = &context_;
        view.session = &session_;
        view.tables = &tables_;
        const uint16_t topBefore = tables_.firstLine;
        const uint16_t r = runLocateCommand(code, 1, context_, view);
        if (r >= kHotkeyCommandBase) pushKey(r);
        const bool segmentChanged = keepCurrentInBlock();
        if (segmentChanged) {
            rebuild();
            showHead();
            redraw();
        } else {
            place();
        }
        // Moving within the same segment and the same top line keeps the recorded range right, so
        // the recording goes on. With a first line of 20 before and 34 after, the trigger no
        // longer fits the screen and the recording is stopped.
        if (segmentChanged || tables_.firstLine != topBefore) stopOnMove();
    }

    // A fail-safe block goes to its editor only when it equals its file
    // and the controller's program matches the project.
    bool editFailSafeBlock() { return reloadFailSafeBlockForEditing(context_, session_, request_, record_) == 1; }

    // --- the recording ---

    void removePrompt() {
        if (promptShown_ || waitingShown_) closeTemporaryPrompt();
        promptShown_ = false;
        waitingShown_ = false;
    }

    // The stop comes before the start, so that a restart ends the old recording before the trigger
    // is set anew. The poll follows on the same pass. If stopping or setting the trigger fails,
    // the windows are closed here and kFailed ends run().
    std::optional<uint16_t> afterKey() {
        if (running_ && stopNeeded_) {
            running_ = false;
            stopNeeded_ = false;
            removePrompt();
            if (stopStatus(record_) == 0) {
                closeWindows();
                return kFailed;
            }
            tables_.statusCounter = 0;
            redraw();
        }
        if (!running_ && startNeeded_) {
            startNeeded_ = false;
            running_ = true;
            // An Esc read before the recording started (in a menu, a
            // question) must not make the polls throw their values away.
            g_escapeSeen = 0;
            // The range is taken at the start, from the lines on the screen at that moment. Its
            // first statement is kept in first_ because later polls must name the same one the
            // trigger was set for.
            const StatusWindow window = statusWindowRange(tables_, context_, static_cast<int16_t>(segmentStart_),
                                                          displayRows_);
            if (window.first < 0) return std::nullopt;
            first_ = window.first;
            if (setStatusTrigger(tables_, record_, context_, window.first, scans_, window.statements) == 0) {
                removePrompt();
                closeWindows();
                return kFailed;
            }
        }
        if (!running_) return std::nullopt;
        const uint16_t polled = pollStatusValues(tables_, record_, context_, static_cast<int16_t>(first_));
        // Both results mean there is nothing to write yet. The waiting message is shown once, not
        // on each poll, and not during a single scan, whose own prompt is already up.
        if (polled == 0 || polled == 7) {
            if (!waitingShown_ && !single_) {
                showMessage(kMsgTemporaryPrompt, msg::kWaitingForValues);
                waitingShown_ = true;
            }
            return std::nullopt;
        }
        if (waitingShown_ || promptShown_) {
            closeTemporaryPrompt();
            waitingShown_ = false;
            promptShown_ = false;
            if (single_) {
                showMessage(kMsgTemporaryPrompt, msg::kSingleScanShown);
                promptShown_ = true;
            }
        }
        writeValues();
        // The values of a single scan stay on the screen because rkeyin() blocks here. An older
        // pending key is cleared first, or it would end the wait at once. The key that ends it is
        // pushed back and handled on the next pass, so F7 asks for another single scan directly.
        if (single_) {
            single_ = false;
            clearPendingKey();
            const uint16_t key = rkeyin();
            pushKey(key);
            removePrompt();
            running_ = false;
            if (stopStatus(record_) == 0) {
                closeWindows();
                return kFailed;
            }
            tables_.statusCounter = 0;
            redraw();
        }
        return std::nullopt;
    }

    // Walks the table and the window together, row 0 being firstLine, and ends at the table's
    // limit or its end mark. Word 16 holds the statement of a statement line; a parameter line
    // holds two, in words 16 and 17 for the left and right side. Other lines are passed over.
    void writeValues() {
        for (int16_t row = 0; row < displayRows_; ++row) {
            const int line = tables_.firstLine + row;
            if (line >= kLineTableRows) break;
            const uint16_t code = lineWord(tables_, line, stlline::kCodeWord);
            if (code == stlline::kEnd) break;
            if (code == stlline::kStatement) writeStatementValues(row, static_cast<int16_t>(lineWord(tables_, line, 16)));
            else if (code == stlline::kBoxParameters)
                for (int side = 0; side < 2; ++side)
                    writeParameterValue(row, side, static_cast<int16_t>(lineWord(tables_, line, 16 + side)));
        }
    }

    void write(int16_t column, int16_t row, const char* text) {
        win_writeText(display_, column, row, kAttrWindow, text);
    }

    void writeStatementValues(int16_t row, int16_t s) {
        // Without a record the value columns are blanked, so that values of an earlier poll do not
        // remain beside a statement that was not recorded this time.
        if (statusRecordOfStatement(tables_, s) == nullptr) {
            write(kIndirectColumn, row, "                                         ");
            return;
        }
        // The formatters share this buffer, so each text must be written before the next one is
        // called. A column is written only when its formatter returns true.
        char text[16] = {};
        if (formatStatusIndirect(text, context_, tables_, s)) write(kIndirectColumn, row, text);
        if (formatStatusBit(text, context_, tables_, s)) write(kStatusColumn, row, text);
        if (formatStatusRlo(text, context_, tables_, s)) write(kRloColumn, row, text);
        if (formatStatusOperand(text, context_, tables_, s, hex_)) write(kOperandColumn, row, text);
        if (formatStatusAccu(text, context_, tables_, s, hex_)) write(kAccuColumn, row, text);
        if (formatStatusAuxAccu(text, context_, tables_, s, hex_)) write(kAuxAccuColumn, row, text);
    }

    void writeParameterValue(int16_t row, int side, int16_t s) {
        const int16_t operandColumn = kParameterColumns[side][0];
        const int16_t statusColumn = kParameterColumns[side][1];
        // A side without a parameter has no valid statement number. The range is checked before
        // the image is read, because the number comes straight from the line table.
        if (s <= 0 || s >= count() || (context_.image[s].code & 0xF0) == 0) {
            write(operandColumn, row, "      ");
            return;
        }
        const uint8_t* r = statusRecordOfStatement(tables_, s);
        if (r == nullptr) {
            // No value this poll: an older one must not stand as if it
            // were current (the six places cover the status column too).
            write(operandColumn, row, "      ");
            return;
        }
        const uint8_t kind = context_.statementKinds[s][1];
        char text[16] = {};
        if (kind == 0x15) {
            write(statusColumn, row, (r[5] & 1) ? "1" : "0");
        } else if (kind >= 0x16 && kind <= 0x18) {
            // The low byte comes first: bytes 0x34 and 0x12 give 0x1234, shown as 1234 in
            // hexadecimal or 4660 in decimal. The value is unsigned, so 0xFFFF shows as 65535.
            // Both formats are six characters wide, which lets a short number cover a longer one
            // before it.
            const int value = r[5] | r[6] << 8;
            if (hex_) std::snprintf(text, sizeof text, "  %04X", static_cast<unsigned>(value));
            else std::snprintf(text, sizeof text, "%6d", value);
            write(operandColumn, row, text);
        }
    }

    // The common way out for Esc, hotkeys and menu items. The result is passed through unchanged,
    // and a failure to stop the recording does not alter it.
    uint16_t leave(uint16_t result) {
        closeWindows();
        removePrompt();
        if (running_) {
            running_ = false;
            stopStatus(record_);
        }
        return result;
    }

    static constexpr uint16_t kFailSafeKind = 2;

    EditorTables& tables_;
    RequestContext& request_;
    BlockContext& context_;
    SessionRecord& session_;
    StatusDisplayRecord& record_;
    int16_t softKeys_ = -1;
    int16_t head_ = -1;
    int16_t display_ = -1;
    int16_t columns_ = 80;
    int16_t rows_ = 25;
    int16_t displayRows_ = 21;
    // Index of the segment statement in force, or start() - 1 when there is none. The head and the
    // trigger range both depend on it.
    int segmentStart_ = -1;
    bool running_ = false;
    bool startNeeded_ = false;
    bool stopNeeded_ = false;
    uint16_t scans_ = 1;
    bool hex_ = false;
    // Set by F7 and cleared when the first values have been written. Until then it suppresses the
    // waiting message.
    bool single_ = false;
    bool promptShown_ = false;
    bool waitingShown_ = false;
    int first_ = 0;
    uint16_t hotkey_ = 0;
};

// The program file header in front of a block file's words.
constexpr std::size_t kFileHeaderBytes = 32;

// The block in memory equals its project file: the 32-byte file header,
// then exactly the block's length (header word 9) in 4-byte units.
bool equalsItsFile(const BlockContext& context, const SessionRecord& session) {
    char path[kPathBufferSize] = {};
    if (session.lastBlockName == nullptr || !blockFilePath(session, path, session.lastBlockName)) return false;
    const auto* words = reinterpret_cast<const uint16_t*>(context.image);
    const std::size_t bytes = std::size_t{words[9]} * 4;
    if (bytes > sizeof(Statement) * kImageUnits) return false;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    std::vector<uint8_t> content(kFileHeaderBytes + bytes);
    const std::size_t read = std::fread(content.data(), 1, content.size(), file);
    std::fclose(file);
    return read == content.size() &&
           std::memcmp(content.data() + kFileHeaderBytes, context.image, bytes) == 0;
}

// The work buffers of a relinking comparison: the reader's area and a
// block side and editor tables of its own, so that the shown block and its
// lines stay as they are.
struct RelinkBuffers {
    // Allocated in 32-bit words so that the block index is aligned. The size is rounded up: 10
    // bytes would take 3 words.
    std::vector<uint32_t> area = std::vector<uint32_t>((kLinkedProgramAreaBytes + 3) / 4, 0);
    OwnedBlockContext side;
    LinkedProgramReader reader;

    RelinkBuffers() {
        auto* bytes = reinterpret_cast<uint8_t*>(area.data());
        reader.window = bytes;
        // The index is found by words and the image behind it by bytes, so the two agree only
        // while the window size is a multiple of 4.
        reader.blockIndex = area.data() + kReaderWindowBytes / 4;
        reader.blockImage = bytes + kReaderWindowBytes + 4 * kReaderIndexEntries;
        reader.path = reinterpret_cast<char*>(reader.blockImage + kReaderImageBytes);
        reader.fileName = reader.path + kReaderPathBytes;
        reader.blockName = reader.fileName + kReaderNameBytes;
        reader.linkContext = &side.context;
        reader.linkTables = &side.tables;
    }
};

}  // namespace

// Checks first and changes afterwards: the shown block is cleared only once it equals its file and
// the controller's program agrees. Returns 1 when the block has been read again, otherwise 0. The
// work buffers are released before that reading begins.
uint16_t reloadFailSafeBlockForEditing(BlockContext& context, SessionRecord& session, RequestContext& request,
                                       StatusDisplayRecord& record) {
    if (!equalsItsFile(context, session)) {
        showMessage(kMsgLine, msg::kBlockDiffersFromFile);
        return 0;
    }
    {
        // The relinking reads the project's blocks under their names: the
        // shown block's name is put back after it.
        char shownName[kLastBlockNameSize] = {};
        // The name is known to be present here, because equalsItsFile() returns false without one.
        // It is put back before the result is examined, so a mismatch keeps the right name too.
        std::snprintf(shownName, sizeof shownName, "%s", session.lastBlockName);
        auto buffers = std::make_unique<RelinkBuffers>();
        const uint16_t result = checkControllerProgram(kCompareRelinked, request, &buffers->reader);
        std::snprintf(session.lastBlockName, kLastBlockNameSize, "%s", shownName);
        // The stamp bit is masked out first: 0x110 becomes 0x100 and passes, while 0x120 keeps its
        // other bit and is refused.
        if ((result & ~kOtherLinkStamp) != kProgramsEqual) {
            showMessage(kMsgLine, msg::kProgramNotMatching);
            return 0;
        }
    }
    const int16_t current = context.currentStatement;
    clearBlockContext(context);
    if (transferBlockFile(0x402, context, session, session.lastBlockName) != 1) {
        session.lastBlockName[0] = '\0';
        return 0;
    }
    // The same statement number still fits, because the file was found equal to the block in
    // memory.
    context.currentStatement = current;
    record.flags |= 0x200;
    return 1;
}

// Finds the first statement on the screen and how many from there must be recorded. If the table
// ends before a line with a statement is found, the window is returned as constructed, which the
// caller recognises by a negative first.
StatusWindow statusWindowRange(const EditorTables& tables, const BlockContext& context, int16_t segmentStart,
                               int16_t displayRows) {
    StatusWindow window;
    int line = tables.firstLine;
    int statement = -1;
    int found = -1;
    for (; line < kLineTableRows; ++line) {
        const uint16_t code = lineWord(tables, line, stlline::kCodeWord);
        if (code == stlline::kEnd) return window;
        if (code == stlline::kStatement || code == stlline::kBoxCall) {
            statement = lineWord(tables, line, 16);
        } else if (code == stlline::kBoxTop) {
            // A box top takes the statement of the line below it. If it stands in the table's last
            // row there is none, and the check after the loop returns the window unset.
            if (line + 1 < kLineTableRows) statement = lineWord(tables, line + 1, 16);
        } else if (code >= stlline::kBoxCallHeader && code <= stlline::kBoxBottom) {
            // The screen may begin in the middle of a box. The search goes back to the line of its
            // call, since recording has to begin with the call and not with a parameter.
            int back = line;
            while (back > 0 && lineWord(tables, back, stlline::kCodeWord) != stlline::kBoxCall) --back;
            statement = lineWord(tables, back, 16);
        } else {
            continue;
        }
        found = line;
        break;
    }
    if (found < 0 || statement < 0) return window;
    // The screen may begin in the segment before the current one. Those statements are skipped, so
    // that the recording stays within one segment.
    const int first = std::max(statement, segmentStart + 1);
    int last = first;
    const int bottom = std::min<int>(tables.firstLine + displayRows, kLineTableRows);
    for (int l = found; l < bottom; ++l) {
        if (lineWord(tables, l, stlline::kCodeWord) == stlline::kEnd) break;
        // Both words are compared because the right side of a parameter line can hold the later
        // statement.
        last = std::max<int>({last, lineWord(tables, l, 16), lineWord(tables, l, 17)});
    }
    int end = context.statementCount + 1;
    for (int s = first + 1; s < context.statementCount; ++s) {
        if (rgetlsym(context, static_cast<int16_t>(s)) == iclass::kSegmentOrLabel) {
            end = s;
            break;
        }
    }
    window.first = static_cast<int16_t>(first);
    // Every statement shown is recorded, the last one on the screen too,
    // up to the next segment.
    window.statements = static_cast<uint16_t>(std::clamp(std::min(last + 1, end) - first, 0, kStatusMaxStatements));
    return window;
}

// Runs the display once on the request's status record and returns its result; without a record it
// fails before a window is opened. The display object lives for this call alone, so scan count,
// number format and recording flags begin with their defaults each time. The last two arguments
// are not used.
uint16_t showStlStatusNow(EditorTables& tables, RequestContext& request, BlockContext& context,
                          SessionRecord& session, int16_t, int16_t) {
    StatusDisplayRecord* record = statusRecordOf(request);
    if (record == nullptr) return kFailed;
    StlStatusDisplay display(tables, request, context, session, *record);
    return display.run();
}
