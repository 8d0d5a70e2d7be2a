// The ladder view of the dynamic program display: the block shown as a
// ladder diagram under a header line, the soft keys of the display, and
// the key loop that moves the cursor, starts and stops the recording of
// the statements on the screen and colours the ladder by the values the
// controller recorded.  Between polls the display sleeps (in the poll);
// while no recording runs it waits for keys in the key reader.  Every
// recording started is ended before the view returns.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/lad.h"
#include "lad/messages.h"
#include "lad/render.h"
#include "lad/statusview.h"
#include "lang/classes.h"
#include "lang/editortables.h"
#include "lang/lang.h"
#include "lang/stldisplay.h"
#include "lang/stleditor.h"
#include "online/online.h"
#include "platform/calltrace.h"
#include "shell/blockimage.h"
#include "shell/mainloop.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/menubar.h"
#include "ui/popupmenu.h"
#include "ui/runstate.h"
#include "ui/softkeys.h"
#include "ui/ui.h"

namespace ladstatusview {
namespace {

using namespace ladstatus;

// The soft-key bars: the display's own, and F1 alone over the options menu.
constexpr uint16_t kDisplayBar = 5531;
// Drawn by optionsMenu() only while the popup is open; the display's own bar is put back before
// the choice is acted on.
constexpr uint16_t kMenuBar = 553;
constexpr uint16_t kAllKeys = 0x3FF;
constexpr uint16_t kHelpOnly = 0x200;
// The options menu (menu 10) with its attribute entry 27, its frame's
// corner this far from the right and the bottom of the screen.
constexpr uint16_t kOptionsRequest = 0x0A1B;
constexpr int16_t kOptionsFromRight = 27;
constexpr int16_t kOptionsFromBottom = 13;

constexpr uint16_t kStandardProgram = 3;
constexpr uint16_t kFailSafeProgram = 2;
constexpr uint16_t kPresentationStl = 1;
// The reply of the status information (request 53).
constexpr int kStatusInfoBytes = 1026;
// F3 counts up to this value and stops. F4 comes down to it from kLastLoop, which is set by its
// own menu item and not reached by counting.
constexpr uint16_t kMaxLoops = 65534;

// Items of the options menu.
enum Item : int16_t {
    // The numbers are the values popupMenu() returns and must agree with the menu. A number
    // without a case in optionsMenu() falls to its default and changes nothing.
    kBlockSelection = 1,
    kEditAndTransfer = 2,
    kNumberOfLoops = 3,
    // This number and 15, 18 and 19 are also handed unchanged to runLocateCommand() as its code,
    // so they cannot be renumbered for the menu alone.
    kLocateOperands = 4,
    kShowStl = 7,
    kShowLad = 8,
    kLastLoopItem = 10,
    kLocateSegment = 15,
    kLocateJumps = 18,
    kLocateBlocks = 19,
};

// Keys do not start or stop a recording themselves, apart from the ways out: they set startWanted_
// and stopWanted_, and cycle() acts on these after the key. An empty optional from a handler means
// stay in the view; a value is the result run() returns.
class LadderStatusView {
public:
    // The arguments are kept as references, so they must outlive the view.
    LadderStatusView(EditorTables& tables, RequestContext& request, BlockContext& block, SessionRecord& session,
                     StatusDisplayRecord& record)
        : tables_(tables), request_(request), block_(block), session_(session), record_(record) {
        view_.session = &session;
        view_.softKeys = 0xFFFF;
        view_.infoLine = 0xFFFF;
    }
    ~LadderStatusView() {
        // Every way out ends the recording; this only guards it.
        if (running_) stopStatus(record_);
        closeWindows();
    }
    // A copy would hold the same window handles and the same running_ flag, and its destructor
    // would close the windows and stop the recording a second time.
    LadderStatusView(const LadderStatusView&) = delete;
    LadderStatusView& operator=(const LadderStatusView&) = delete;

    uint16_t run();

private:
    int count() const { return block_.statementCount; }
    // The range is tested before the symbol is read, so an index below start_ or past the last
    // statement gives false without touching the block.
    bool isSegment(int s) const {
        return s >= start_ && s < count() && rgetlsym(block_, static_cast<int16_t>(s)) == iclass::kSegmentOrLabel;
    }
    // Plain colours: this is also how the status colours are wiped off after a recording has
    // ended.
    void redrawAll() { ladRedraw(ladder_, block_, tables_, view_, 0, ladrender::kWholeWindow, ladrender::kPlainColours); }
    void toCurrentStatement() { ladCursorToStatement(ladder_, block_, tables_, view_); }
    void header() { drawStatusHeader(header_, block_, session_, loops_); }

    bool openWindows();
    void closeWindows() { win_closeEach({&panel_, &ladder_, &header_, &softKeys_}); }
    void closePanel() { win_closeEach({&panel_}); }
    // The flag makes repeated calls harmless, so the ways out may call this without knowing
    // whether a prompt is up.
    void removePrompt() {
        if (promptShown_) closeTemporaryPrompt();
        promptShown_ = false;
    }
    void prompt(uint16_t number) {
        showMessage(kMsgTemporaryPrompt, number);
        promptShown_ = true;
    }
    uint16_t undrawable(bool bothPresentations);
    uint16_t leave(uint16_t result);

    std::optional<uint16_t> handleKey(uint16_t key);
    void move(int16_t operation, int16_t direction);
    // Sets both flags, so that cycle() stops and starts again in one pass and the controller gets
    // the new loops_. With nothing running the count simply waits for the next start.
    void restartIfRunning() {
        if (running_) {
            stopWanted_ = true;
            startWanted_ = true;
        }
    }
    std::optional<uint16_t> optionsMenu();
    std::optional<uint16_t> blockSelection();
    std::optional<uint16_t> editAndTransfer();
    void locate(uint16_t code);
    std::optional<uint16_t> cycle();
    std::optional<uint16_t> showValues();

    EditorTables& tables_;
    RequestContext& request_;
    BlockContext& block_;
    SessionRecord& session_;
    StatusDisplayRecord& record_;
    LadderView view_;
    ScreenInfo screen_{};
    // A negative value stands for no window; openWindows() tests the soft-key bar for it.
    int16_t softKeys_ = -1;
    int16_t header_ = -1;
    int16_t ladder_ = -1;
    int16_t panel_ = -1;
    int16_t ladderRows_ = 20;
    int16_t start_ = 0;
    // The workStatement the header was last drawn for. It is compared after cursor moves and
    // locating, to redraw only on a change of segment.
    int shownSegment_ = 0;
    uint16_t loops_ = 1;
    // True from a successful setStatusTrigger() on: a stopStatus() is then owed. It is cleared
    // before that call, so that a failing stop is not repeated by the destructor.
    bool running_ = false;
    bool startWanted_ = false;
    bool stopWanted_ = false;
    // One picture is wanted (F7): showValues() ends the recording after the first values.
    bool once_ = false;
    // Set by F6 or Enter and cleared by F7; F8 switches the panel only in this mode.
    bool continuous_ = false;
    bool promptShown_ = false;
    uint16_t hex_ = 0;
    int16_t first_ = 0;
    // The number of statements asked for at the last start, the upper limit for
    // tables_.statusCounter in showValues().
    uint16_t statements_ = 0;
    std::vector<uint8_t> statusInfo_ = std::vector<uint8_t>(kStatusInfoBytes, 0);
};

bool LadderStatusView::openWindows() {
    win_getScreenInfo(&screen_);
    const auto columns = static_cast<int16_t>(screen_.columns);
    const auto rows = static_cast<int16_t>(screen_.rows);
    softKeys_ = openFunctionKeyFoot(kDisplayBar, kAllKeys);
    if (softKeys_ < 0) return false;
    auto open = [&](int16_t& window, int16_t y, int16_t height) {
        // The handle goes in as kWinOnTop and comes back as the new window's handle, hence the
        // local variable: the member is set only on success.
        uint16_t handle = kWinOnTop;
        if (setwindow(&handle, g_colorOnlinePassive, 0, g_colorOnlinePassive, 0, y, columns, height) != 1) {
            showMessage(kMsgLine, msg::kLadNoMoreWindows);
            // Takes down the windows opened before this one, so a failure leaves none of them on
            // the screen.
            closeWindows();
            return false;
        }
        window = static_cast<int16_t>(handle);
        win_show(window);
        return true;
    };
    // The five rows not given to the ladder hold the header and the other parts of the screen.
    // With 25 rows the ladder gets 20, from row 3 to row 22; a very small screen still gets one.
    ladderRows_ = static_cast<int16_t>(std::max(rows - 5, 1));
    return open(header_, 2, 1) && open(ladder_, 3, ladderRows_);
}

// The block cannot be drawn as a ladder: the caller shows it in statement
// list (the presentation itself too when the view could not start).
uint16_t LadderStatusView::undrawable(bool bothPresentations) {
    // Leaving comes first, so the message appears with the view's windows already closed. When the
    // recording cannot be stopped the result is kFailed, but the presentation is switched all the
    // same.
    const uint16_t result = leave(kPresentationChanged);
    showMessage(kMsgLine, msg::kLadNotDrawable);
    if (bothPresentations) session_.presentation = kPresentationStl;
    session_.chosenPresentation = kPresentationStl;
    return result;
}

// Every way out: the windows closed, the prompt removed and a running
// recording ended (0 when that fails).
uint16_t LadderStatusView::leave(uint16_t result) {
    closeWindows();
    removePrompt();
    if (running_) {
        // Cleared before the stop, so the destructor does not try again after a failure.
        running_ = false;
        if (stopStatus(record_) == 0) return kFailed;
    }
    return result;
}

uint16_t LadderStatusView::run() {
    // The order matters: the block is prepared before kscan() lays it out, and the first redraw
    // needs that layout. A result of 0 from kscan() means it cannot be drawn.
    prepareStatusBlock(block_, tables_, start_);
    view_.tagDisplay = session_.printTags;
    if (!openWindows()) return kFailed;
    if (kscan(block_, tables_, view_) == 0) return undrawable(true);
    redrawAll();
    toCurrentStatement();
    shownSegment_ = block_.workStatement;
    loops_ = 1;
    header();
    g_statusPanelVisible = 1;
    for (;;) {
        g_currentHelpNumber = help::kLadderEditorLoop;
        uint16_t key = running_ ? pollKey() : rkeyin();
        uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
        // Codes from kHotkeyCommandBase up are commands already and are returned as they are;
        // other keys are translated by mainMenuHotkey(), with 0 for no hotkey.
        if (hotkey == 0 && key >= kHotkeyCommandBase) hotkey = key;
        if (hotkey != 0) {
            // An Alt hotkey leaves as Esc does; a running recording is
            // ended first and the key read again.
            if (running_) {
                pushKey(key);
            } else {
                closeWindows();
                removePrompt();
                return stopStatus(record_) == 0 ? kFailed : hotkey;
            }
            // Reached only while recording. The Esc sets stopWanted_ and cycle() ends the
            // recording in this same pass; the pushed key then comes back with running_ false and
            // leaves the view.
            key = kKeyEsc;
        }
        if (const auto result = handleKey(key)) return *result;
        if (const auto result = cycle()) return *result;
    }
}

void LadderStatusView::move(int16_t operation, int16_t direction) {
    ladMoveCursor(ladder_, block_, tables_, view_, operation, direction);
    // The recording covers the statements that were on the screen at its start, and a move may
    // bring others there. With nothing running, cycle() just drops the wish.
    stopWanted_ = true;
    if (block_.workStatement != shownSegment_) {
        shownSegment_ = block_.workStatement;
        header();
    }
}

std::optional<uint16_t> LadderStatusView::handleKey(uint16_t key) {
    using namespace ladcursor;
    switch (key) {
        case kKeyUp:
        case kKeyUpAlt:
            move(kStep, kUp);
            break;
        case kKeyDown:
        case kKeyDownAlt:
            move(kStep, kDown);
            break;
        case kKeyLeft:
        case kKeyLeftAlt:
            move(kStep, ladcursor::kLeft);
            break;
        case kKeyRight:
        case kKeyRightAlt:
            move(kStep, kRight);
            break;
        case kKeyTab:
            move(kStep, kToLastColumn);
            break;
        case kKeyShiftTab:
            move(kStep, kToFirstColumn);
            break;
        case kKeyPgUp:
            move(kPage, kBackward);
            break;
        case kKeyPgDn:
            move(kPage, kForward);
            break;
        case kKeyHome:
            move(kFirstOrEnd, kBackward);
            break;
        case kKeyEnd:
            move(kFirstOrEnd, kForward);
            break;
        case kKeyCtrlPgUp:
            move(kSegmentStep, kBackward);
            break;
        case kKeyCtrlPgDn:
            move(kSegmentStep, kForward);
            break;
        case kKeyF2:
            // Nothing is redrawn here; the panel takes up the new form with the next values that
            // arrive.
            hex_ = hex_ != 0 ? 0 : 1;
            break;
        case kKeyF3:
            if (loops_ < kMaxLoops) ++loops_;
            header();
            restartIfRunning();
            break;
        case kKeyF4:
            // One is the lowest count. From kLastLoop the step goes to kMaxLoops, not to the
            // number below it.
            if (loops_ > 1) loops_ = loops_ == kLastLoop ? kMaxLoops : static_cast<uint16_t>(loops_ - 1);
            header();
            restartIfRunning();
            break;
        case kKeyF6:
        case kKeyEnter:
            // Turns a waiting single picture into a continuous recording: the prompt goes, and the
            // recording already running carries on, since cycle() starts one only when none runs.
            if (once_) removePrompt();
            once_ = false;
            startWanted_ = true;
            continuous_ = true;
            break;
        case kKeyF7:
            if (!running_) {
                prompt(msg::kLadStatusOnceWaiting);
                once_ = true;
                continuous_ = false;
                startWanted_ = true;
            } else {
                // Two passes: cycle() ends the present recording, then the F7 put back is read
                // with running_ false and takes the branch above.
                stopWanted_ = true;
                pushKey(kKeyF7);
            }
            break;
        case kKeyF8:
            if (g_programKind == kStandardProgram) {
                readStatusInfo(statusInfo_.data(), request_);
                // The request outlives the view, but statusInfo_ does not, so no pointer to that
                // buffer may stay behind in it.
                if (request_.request != nullptr) request_.request->replyBuffer = nullptr;
            }
            // The panel follows at the next poll.
            if (running_ && continuous_) g_statusPanelVisible ^= 1;
            break;
        case kKeyF10:
            return optionsMenu();
        case kKeyShiftF10:
            session_.printTags = session_.printTags != 0 ? 0 : 1;
            view_.tagDisplay = session_.printTags;
            redrawAll();
            break;
        case kKeyEsc:
            // The first Esc only ends the recording and stays in the view; an Esc with nothing
            // running leaves it.
            if (running_) {
                closePanel();
                stopWanted_ = true;
                break;
            }
            closeWindows();
            removePrompt();
            return stopStatus(record_) == 0 ? ladstatus::kFailed : ladstatus::kLeft;
        default:
            break;
    }
    return std::nullopt;
}

std::optional<uint16_t> LadderStatusView::optionsMenu() {
    drawFunctionKeyBar(softKeys_, kMenuBar, kHelpOnly);
    // The corner is counted from the screen size: with 80 columns and 25 rows the menu opens at
    // column 53, row 12.
    const int16_t choice = popupMenu(0, static_cast<int16_t>(screen_.columns - kOptionsFromRight),
                                     static_cast<int16_t>(screen_.rows - kOptionsFromBottom), kOptionsRequest);
    drawFunctionKeyBar(softKeys_, kDisplayBar, kAllKeys);
    if (choice == -2) {
        showMessage(kMsgLine, msg::kLadNoMemory);
        return std::nullopt;
    }
    // A hotkey pressed in the menu goes back to the key loop, which ends a running recording
    // before leaving.
    if (mainMenuHotkey(choice) != 0) {
        pushKey(static_cast<uint16_t>(choice));
        return std::nullopt;
    }
    switch (choice) {
        case kBlockSelection:
            return blockSelection();
        case kEditAndTransfer:
            return editAndTransfer();
        case kNumberOfLoops: {
            const uint16_t asked = askScanCount(loops_);
            // Only the answer 1 restarts a recording. Another answer may be a hotkey, which is put
            // back for the key loop.
            if (asked == 1) restartIfRunning();
            else if (mainMenuHotkey(static_cast<int16_t>(asked)) != 0 || asked >= kHotkeyCommandBase) pushKey(asked);
            header();
            break;
        }
        case kLastLoopItem:
            loops_ = kLastLoop;
            restartIfRunning();
            header();
            break;
        case kLocateSegment:
        case kLocateJumps:
        case kLocateOperands:
        case kLocateBlocks:
            locate(static_cast<uint16_t>(choice));
            break;
        case kShowStl:
            // Both fields are set before leaving, so the caller finds statement list chosen along
            // with kPresentationChanged.
            session_.presentation = kPresentationStl;
            session_.chosenPresentation = kPresentationStl;
            return leave(kPresentationChanged);
        case kShowLad:
        default:
            break;
    }
    return std::nullopt;
}

std::optional<uint16_t> LadderStatusView::blockSelection() {
    // The cycle may leave another block behind, so everything derived from the block is built anew
    // below: preparation, layout, top line, cursor and header.
    const uint16_t chosen = runStatusCycle(tables_, request_, block_, session_, 1);
    if (mainMenuHotkey(static_cast<int16_t>(chosen)) != 0 || chosen >= kHotkeyCommandBase) pushKey(chosen);
    prepareStatusBlock(block_, tables_, start_);
    if (kscan(block_, tables_, view_) == 0) return undrawable(false);
    // The statement is used as an index into statementMap, so it is kept within the table.
    const int current = std::clamp<int>(block_.currentStatement, 0, kStatementMapEntries - 1);
    tables_.firstLine = static_cast<uint16_t>(std::max<int>(tables_.statementMap[current][1] - 10, 0));
    redrawAll();
    toCurrentStatement();
    // A recording still running belongs to the display before the selection; cycle() ends it in
    // this same pass.
    stopWanted_ = true;
    shownSegment_ = block_.workStatement;
    header();
    return std::nullopt;
}

std::optional<uint16_t> LadderStatusView::editAndTransfer() {
    // A fail-safe block must first be reloaded successfully (1); otherwise the view goes on as it
    // was, with its recording untouched.
    if (g_programKind == kFailSafeProgram &&
        reloadFailSafeBlockForEditing(block_, session_, request_, record_) != 1)
        return std::nullopt;
    clearBlockModified();
    return leave(kEditRequested);
}

void LadderStatusView::locate(uint16_t code) {
    using namespace ladgrid;
    // Zero means the cursor is on no statement, so a nearby one is looked up to start from. If no
    // row gives one, it stays 0.
    if (block_.currentStatement == 0) {
        // The first statement linked from the cursor row down, else up.
        auto linkIn = [&](int r) -> int16_t {
            for (int w = kFirstLinkWord; w <= kOutputLinkWord; ++w) {
                // A link counts only when it is a statement number inside the block; 0 means none.
                const uint16_t link = gridWord(tables_, r, w);
                if (link != 0 && link < static_cast<uint16_t>(count())) return static_cast<int16_t>(link);
            }
            return 0;
        };
        int16_t found = 0;
        // From row 12, say, this tries 12, 13 and so on to kLastRow, and the next loop then goes
        // from 12 back to 1. The cursor row is limited to the grid at both ends.
        for (int r = std::max<int>(view_.scan.row, 0); r <= kLastRow && found == 0; ++r) found = linkIn(r);
        for (int r = std::min<int>(view_.scan.row, kLastRow); r > 0 && found == 0; --r) found = linkIn(r);
        if (found != 0) block_.currentStatement = found;
    }
    // Holds pointers to the view's own members, so the command works directly on this display, and
    // these are valid only during this call.
    LocateView located;
    located.displayWindow = &ladder_;
    located.context = &block_;
    located.session = &session_;
    located.tables = &tables_;
    located.ladder = &view_;
    // Kept to tell below whether the ladder was scrolled, even within the same segment.
    const uint16_t topBefore = tables_.firstLine;
    const uint16_t result = runLocateCommand(code, 3, block_, located);
    if (mainMenuHotkey(static_cast<int16_t>(result)) != 0 || result >= kHotkeyCommandBase) pushKey(result);
    // The upper limit is never below start_, because std::clamp needs ordered limits; a block
    // without statements after start_ thus gives start_.
    int current = std::clamp<int>(block_.currentStatement, start_, std::max<int>(count() - 1, start_));
    // Steps from the head to the first statement after it, unless the head is the last statement.
    // With a head at 20, a hit on 20 becomes 21, and the search below goes back to 20 for the
    // segment.
    if (isSegment(current) && current + 1 < count()) ++current;
    block_.currentStatement = static_cast<int16_t>(current);
    int segment = current;
    while (segment > start_ && !isSegment(segment)) --segment;
    if (segment != shownSegment_) {
        shownSegment_ = segment;
        // Must be set before kscan() and the header, which work from the block.
        block_.workStatement = static_cast<int16_t>(segment);
        kscan(block_, tables_, view_);
        redrawAll();
        header();
        stopWanted_ = true;
    }
    toCurrentStatement();
    // Tested after the cursor was placed, as that may scroll too. Other lines on the screen mean
    // other statements than those being recorded.
    if (tables_.firstLine != topBefore) stopWanted_ = true;
}

// After every key: a wanted stop, a wanted start, and the poll of a
// running recording.
std::optional<uint16_t> LadderStatusView::cycle() {
    // The stop comes before the start, so both flags together make a restart: F3 during a
    // recording with count 1 stops it, clears the colours, triggers with 2 and polls, all in this
    // pass.
    if (running_ && stopWanted_) {
        running_ = false;
        closePanel();
        removePrompt();
        if (stopStatus(record_) == 0) {
            closeWindows();
            return kFailed;
        }
        redrawAll();
    }
    // Also cleared when nothing was running; otherwise a cursor move made earlier would stop the
    // next recording right after its start.
    stopWanted_ = false;
    if (!running_ && startWanted_) {
        startWanted_ = false;
        uint16_t statements = 0;
        // Gives the first statement to record and, through statements, how many; the range follows
        // from what the ladder window shows at this moment.
        const int16_t first = statusRangeFromView(block_, tables_, view_, statements, ladderRows_);
        if (first == 0) {
            // Nothing on the screen to record.
            once_ = false;
            removePrompt();
            return std::nullopt;
        }
        // An Esc read before the recording started must not make the polls
        // throw their values away.
        g_escapeSeen = 0;
        // On failure running_ is still false, so the destructor does not stop a recording that
        // never began.
        if (setStatusTrigger(tables_, record_, block_, first, loops_, statements) == 0) {
            closeWindows();
            removePrompt();
            return kFailed;
        }
        // From here on every way out has to stop the recording. The range is kept for the polls,
        // and the first poll follows at once.
        running_ = true;
        first_ = first;
        statements_ = statements;
        drawStatusPanel(panel_);
    }
    if (!running_) return std::nullopt;
    return showValues();
}

std::optional<uint16_t> LadderStatusView::showValues() {
    const uint16_t polled = pollStatusValues(tables_, record_, block_, first_);
    // No record stands for a statement that was not asked for, whatever
    // the count the controller gave.
    if (tables_.statusCounter > statements_) tables_.statusCounter = statements_;
    // No values yet: the waiting prompt is put up once and stays over further empty polls, and the
    // ladder is left as it is.
    if (polled == 0) {
        if (!promptShown_) prompt(msg::kLadStatusWaiting);
        return std::nullopt;
    }
    if (polled == kRequestAborted) {
        // The recording has ended: nothing to stop.
        running_ = false;
        once_ = false;
        closePanel();
        removePrompt();
        redrawAll();
        clearPendingKey();
        return std::nullopt;
    }
    removePrompt();
    if (once_) prompt(msg::kLadStatusOnceShown);
    // The map is computed from the new values before the ladder is drawn in its status colours.
    computeStatusMap(ladderRows_, block_, tables_);
    ladRedraw(ladder_, block_, tables_, view_, 0, ladrender::kWholeWindow, ladrender::kOnlineStatus);
    showStatusPanelValues(panel_, block_, tables_, hex_);
    if (!once_) return std::nullopt;
    // One picture: it stands until the next key, which is read again.
    once_ = false;
    // Keys typed before the picture appeared are dropped, so they do not take it away at once. The
    // recording stays open while rkeyin() waits, but is not polled. The key is put back and acts
    // normally: another F7 finds running_ false and asks for the next picture.
    clearPendingKey();
    pushKey(rkeyin());
    closePanel();
    removePrompt();
    running_ = false;
    if (stopStatus(record_) == 0) {
        closeWindows();
        return kFailed;
    }
    // Returns the ladder to plain colours, as the values shown are no longer current.
    redrawAll();
    return std::nullopt;
}

}  // namespace
}  // namespace ladstatusview

// The two numbers at the end are not used: the view works out its range from the screen. Without a
// status record nothing is opened and the result is kFailed.
uint16_t runLadderStatusView(EditorTables& tables, RequestContext& request, BlockContext& block,
                             SessionRecord& session, int16_t, int16_t) {
    StatusDisplayRecord* record = statusRecordOf(request);
    if (record == nullptr) return ladstatus::kFailed;
    ladstatusview::LadderStatusView view(tables, request, block, session, *record);
    return view.run();
}

// Notes the call with its range, for example "ladStatusView 3 9", and passes all arguments on to
// the function set in g_ladderStandIns, whose result is returned unchanged.
uint16_t ladStatusView(EditorTables& tables, RequestContext& request, BlockContext& context,
                       SessionRecord& session, int16_t from, int16_t to) {
    plat::noteCall("ladStatusView " + std::to_string(from) + " " + std::to_string(to));
    return g_ladderStandIns.ladStatusView(tables, request, context, session, from, to);
}
