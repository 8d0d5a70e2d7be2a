// The view engine of the bus configurator.  Everything a view shows comes
// from its handler; the engine keeps the window, the scrolling state and the
// cursor, and asks the handler which positions can hold the cursor.
#include "buscfg/views.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ui/messages.h"
#include "ui/ui.h"

namespace {

constexpr int kMaxPasses = 10;
// Bounds the search in stepViewCursor, so that a handler which refuses every position cannot hang
// it.
constexpr int kMaxAttempts = 80;
// Attempts 11 to 19 may reverse the direction once; the count then jumps.
constexpr int kReverseFrom = 11;
constexpr int kReverseTo = 19;
// Lies just past kReverseTo, which rules out a second reversal in the same search and leaves 60
// further attempts before kMaxAttempts.
constexpr int kAfterReversal = 20;
constexpr int kScrollMarkPlaces = 4;
constexpr uint16_t kIdleHundredths = 1000;
// The idle wait blocks on the console for at most this long per round, so
// that the key reader's poll tick keeps its rhythm.
constexpr int kIdleWaitMs = 150;
constexpr char kFrameLine[] = "\xB3";
constexpr uint16_t kRedrawBits = kViewRedraw | kViewRedrawToo;

// A view without a handler answers 0 to every request, which stepViewCursor takes as an accepted
// position.
uint16_t ask(BusView& view, int16_t request) {
    return view.handler != nullptr ? view.handler(view, request) : 0;
}

// Packs the width into the high byte and the rows including contentRow into the low byte: width
// 40, rows 10 and contentRow 1 give 0x280B. openView stores the word and runViewStep compares it
// to notice a resize.
uint16_t sizeWord(const BusView& view) {
    return static_cast<uint16_t>((view.width << 8) | ((view.rows + view.contentRow) & 0xFF));
}

// Two values mean that there is nothing to close: kViewNoWindow after a failed open, and
// kWinOnTop, which openView stores before it asks for a new window.
bool hasWindow(const BusView& view) {
    return view.window != kViewNoWindow && view.window != kWinOnTop;
}

TimerRecord idleTimerOf(const BusView& view) {
    return {view.idleTimer[0], view.idleTimer[1], view.idleTimer[2], view.idleTimer[3]};
}

void storeIdleTimer(BusView& view, const TimerRecord& timer) {
    view.idleTimer[0] = timer.hour;
    view.idleTimer[1] = timer.minute;
    view.idleTimer[2] = timer.second;
    view.idleTimer[3] = timer.hundredths;
}

// Also takes a snapshot of the global key count, by which readIdleKey later recognises keys that
// were read outside this view.
void restartIdleTimer(BusView& view) {
    view.idleTimer[0] = 0x7F;
    view.idleKeyCount = g_keyCount;
}

// The key of an idle-polling step: polls, and between polls waits on the
// console for at most kIdleWaitMs.  Ten seconds without a key read anywhere
// give kViewIdleKey.
uint16_t readIdleKey(BusView& view) {
    if (view.lastKey == kViewNoKey) restartIdleTimer(view);
    for (;;) {
        const uint16_t key = pollKey();
        if (key != 0) {
            restartIdleTimer(view);
            return key;
        }
        if (g_keyCount != view.idleKeyCount) {
            restartIdleTimer(view);  // keys were read elsewhere
        } else {
            // The record is copied out and stored back, so that whatever elapsedTime changes in it
            // carries over to the next round.
            TimerRecord timer = idleTimerOf(view);
            const uint16_t elapsed = elapsedTime(timer);
            storeIdleTimer(view, timer);
            // The comparison is strict: at exactly 1000 hundredths the wait goes on for another
            // round.
            if (elapsed > kIdleHundredths) {
                restartIdleTimer(view);
                return static_cast<uint16_t>(kViewIdleKey);
            }
        }
        waitForKeyInput(kIdleWaitMs);
    }
}

bool isVerticalKey(uint16_t key) {
    return key == kKeyUp || key == kKeyDown || key == kKeyPgUp || key == kKeyPgDn ||
           key == kKeyUpAlt || key == kKeyDownAlt;
}

// kViewNoKey counts as navigation, so that stepViewCursor also searches for a valid position right
// after a reset, before a key was read.
bool isNavigationKey(uint16_t key) {
    return isVerticalKey(key) || key == kKeyLeft || key == kKeyRight || key == kKeyLeftAlt ||
           key == kKeyRightAlt || key == kKeyHome || key == kKeyEnd ||
           key == static_cast<uint16_t>(kViewNoKey);
}

// Redraws all visible lines: the handler clears the window, then draws.
uint16_t redrawAll(BusView& view) {
    uint16_t result = ask(view, kViewClear);
    // Setting previousTop here makes a following followTop see no difference, so the same move is
    // not scrolled a second time.
    view.previousTop = view.drawFrom = view.topLine;
    view.drawTo = view.bottomLine;
    result |= ask(view, kViewDrawLines);
    return result;
}

// Brings the window up to date after topLine moved: scrolls the content
// area in place and draws only the uncovered lines, or redraws all of them
// after a jump of more than a page.
uint16_t followTop(BusView& view) {
    const int d = view.previousTop - view.topLine;
    if (d == 0) return 0;
    if (std::abs(d) > view.rows) return redrawAll(view);
    if (view.style & kViewShown) {
        // Starting at column 1 with width - 2 columns leaves the frame on both sides in place.
        win_scrollArea(static_cast<int16_t>(view.window), 1, view.contentRow,
                       static_cast<int16_t>(view.width - 2), view.rows, static_cast<int16_t>(d));
    }
    if (d < 0) {
        view.drawFrom = static_cast<int16_t>(std::max(view.bottomLine + d, static_cast<int>(view.topLine)));
        view.drawTo = view.bottomLine;
    } else {
        view.drawFrom = view.topLine;
        view.drawTo = std::min(view.previousTop, view.bottomLine);
    }
    view.previousTop = view.topLine;
    return ask(view, kViewDrawLines);
}

}  // namespace

// Two layouts share the word: with kViewPacked8 eight bits each, otherwise six bits of column
// above ten bits of row. Row 5, column 3 becomes 0x0305 or 0x0C05. Values out of range are clamped
// so that one field cannot spill into the other; row 2000 becomes 1023 in the narrow layout.
uint16_t packCursor(int16_t row, int16_t column, uint16_t style) {
    const bool wide = (style & kViewPacked8) != 0;
    const int rowLimit = wide ? 0xFF : 0x3FF;
    const int columnLimit = wide ? 0xFF : 0x3F;
    const int r = std::clamp<int>(row, 0, rowLimit);
    const int c = std::clamp<int>(column, 0, columnLimit);
    return static_cast<uint16_t>(wide ? (c << 8) | r : (c << 10) | r);
}

// The style must select the same layout that packed the word. The column is optional: pass null
// when only the row is wanted.
int16_t unpackCursor(int16_t* column, uint16_t packedCursor, uint16_t style) {
    const bool wide = (style & kViewPacked8) != 0;
    if (column != nullptr) *column = static_cast<int16_t>(wide ? packedCursor >> 8 : packedCursor >> 10);
    return static_cast<int16_t>(wide ? packedCursor & 0xFF : packedCursor & 0x3FF);
}

int16_t getViewCursor(int16_t* column, const BusView& view) {
    return unpackCursor(column, view.cursor, view.style);
}

// kViewNoKey as row or column means that this coordinate stays as it is, which is why the old
// cursor is unpacked first.
void setViewCursor(int16_t row, int16_t column, BusView& view) {
    int16_t oldColumn = 0;
    const int16_t oldRow = getViewCursor(&oldColumn, view);
    view.cursor = packCursor(row == kViewNoKey ? oldRow : row, column == kViewNoKey ? oldColumn : column,
                             view.style);
}

int16_t navigationClass(const BusView& view) {
    // lastKey is signed; the cast keeps key codes above 0x7FFF comparable with the unsigned
    // constants.
    switch (static_cast<uint16_t>(view.lastKey)) {
        case kKeyLeft:
        case kKeyLeftAlt: return kKeyClassLeft;
        case kKeyRight:
        case kKeyRightAlt: return kKeyClassRight;
        case kKeyUp:
        case kKeyUpAlt: return kKeyClassUp;
        case kKeyDown:
        case kKeyDownAlt: return kKeyClassDown;
        case kKeyPgUp:
        case kKeyPgDn: return kKeyClassPage;
        case kKeyHome:
        case kKeyEnd:
        case static_cast<uint16_t>(kViewNoKey): return kKeyClassHomeEnd;
        case kKeyTab:
        case kKeyShiftTab: return kKeyClassTab;
        default: break;
    }
    const uint16_t key = static_cast<uint16_t>(view.lastKey);
    if (key >= kKeyF1 && key <= kKeyF10) return kKeyClassFunction;
    return kKeyClassOther;
}

int16_t clampViewRow(int16_t row, BusView& view) {
    const int first = view.firstLine;
    const int end = view.endLine;
    const int rows = view.rows;
    // For empty contents the result is firstLine; std::clamp must not be called with an upper
    // limit below the lower one.
    int r = end <= first ? first : std::clamp<int>(row, first, end - 1);
    int top = view.topLine;
    int bottom = view.bottomLine;
    if (r >= bottom) bottom = r + 1;
    if (r < top) top = r;
    top = std::max(top, first);
    // The first placement shows three lines above the cursor.
    if (view.lastKey == kViewNoKey && r > top + 3) top = r - 3;
    if (bottom - top > rows) {
        const int excess = bottom - top - rows;
        // The surplus is cut on the side away from the cursor. Moving up from top 20 to row 15
        // with ten rows gives 15 to 30; raising top by 5 would hide row 15, so bottom drops to 25.
        if (top + excess > r) {
            bottom -= excess;
        } else {
            top += excess;
        }
    }
    if (bottom - top < rows) {
        // Near the end of the contents the page is filled by pulling top up instead of running
        // past the last line. If that would pass firstLine, top stays there and the later limit on
        // bottom shortens the page.
        if (top + rows > end) {
            top = bottom - rows;
            if (top < first) {
                top = first;
                bottom = top + rows;
            }
        } else {
            bottom = top + rows;
        }
    }
    bottom = std::min(bottom, end);
    if (end - first <= rows) top = first;
    view.topLine = static_cast<int16_t>(top);
    view.bottomLine = static_cast<int16_t>(bottom);
    return static_cast<int16_t>(r);
}

uint16_t openView(uint16_t requests, BusView& view) {
    // While g_busRepaint is zero no request is carried out, not even the reset; runViewStep
    // therefore keeps its redraw bits pending.
    if (g_busRepaint == 0) return 0;
    if (requests & (kOpenAgain | kOpenWindow)) {
        if (requests & kOpenAgain) {
            if (hasWindow(view)) win_close(static_cast<int16_t>(view.window));
            view.window = kWinOnTop;
            view.style &= static_cast<uint16_t>(~kViewShown);
        }
        // Records what the window was opened with; runViewStep reopens it as soon as position or
        // size differ from these.
        view.openedPosition = view.position;
        view.openedSize = sizeWord(view);
        uint16_t colour = g_colorEditorPassive;
        uint16_t frameColour = g_colorEditorActive;
        // The colour choice is remembered in the style, because drawScrollMarks paints the frame
        // from it and showViewPassive uses it to decide whether the window must be reopened.
        if (view.style & (kViewDisplayOnly | kViewPassiveRun)) {
            view.style |= kViewPassiveColours;
            colour = g_colorStatusLinePassive;
            frameColour = g_colorEditorPassive;
        } else {
            view.style &= static_cast<uint16_t>(~kViewPassiveColours);
        }
        view.window = kWinOnTop;
        // The height is contentRow plus the rows plus one bottom frame line: contentRow 1 and 10
        // rows make 12 lines, with the contents on 1 to 10.
        if (!setwindow(&view.window, colour, 1, frameColour, static_cast<int16_t>(view.position & 0xFF),
                       static_cast<int16_t>(view.position >> 8), view.width,
                       static_cast<int16_t>(view.rows + view.contentRow + 1))) {
            view.window = kViewNoWindow;
            view.style &= static_cast<uint16_t>(~kViewShown);
            showMessage(0, msg::kNoMoreWindows);
            return kViewNoWindow;
        }
        win_show(static_cast<int16_t>(view.window));
        view.style |= kViewShown;
    }
    if (requests & kOpenReset) {
        view.lastKey = kViewNoKey;
        // No highlight is on the screen now, so runViewStep must not ask the handler to remove
        // one.
        view.shownCursor = kViewNoCursor;
        if (!(view.style & kViewKeepTop)) view.topLine = view.firstLine;
        view.bottomLine = std::min<int16_t>(static_cast<int16_t>(view.topLine + view.rows), view.endLine);
        // Must come before the redraw, since the search can still move topLine. If it has to open
        // the window itself, it does so without kOpenReset, so the calls do not nest further.
        stepViewCursor(view);
    }
    if (!(requests & kOpenRedraw)) return 0;
    return redrawAll(view);
}

// Moves the cursor by lastKey, asks the handler about the new position and repeats while any of
// the answer's low three bits is set. Returns the last answer, -1 when Tab leaves the view, or 1
// when no window could be opened.
int16_t stepViewCursor(BusView& view) {
    uint16_t key = static_cast<uint16_t>(view.lastKey);
    bool vertical = true;
    bool horizontal = true;
    int attempts = 0;
    uint16_t result = 0;
    for (;;) {
        if (!(view.style & kViewPrepared)) ask(view, kViewPrepare);
        // drawTo carries the attempt number while positions are tested; redrawAll and followTop
        // set it anew before lines are drawn.
        view.drawTo = static_cast<int16_t>(attempts);
        int16_t column = 0;
        int row = getViewCursor(&column, view);
        if (!isNavigationKey(key)) {
            if ((key == kKeyTab || key == kKeyShiftTab) && !(view.style & kViewKeepsTab)) return -1;
            break;
        }
        bool movedVertically = false;
        bool movedHorizontally = false;
        if (!(view.style & kViewHandlerMoves)) {
            if (!vertical && !horizontal) break;
            const bool again = attempts > 0;
            if (isVerticalKey(key) && vertical) {
                movedVertically = true;
                if (key == kKeyUp || key == kKeyUpAlt) {
                    if (row > 0) {
                        --row;
                    } else if (again) {
                        key = kKeyDown;
                    }
                } else if (key == kKeyDown || key == kKeyDownAlt) {
                    // The last line is that of the contents, so that a step
                    // down past it turns back.
                    if (row + 1 < view.endLine) {
                        ++row;
                    } else if (again) {
                        key = kKeyUp;
                    }
                } else if (key == kKeyPgUp) {
                    // Pages overlap by one line, and after the jump the search runs back towards
                    // the start. With 10 rows, PgUp from row 30 tries 21, then 22 and 23.
                    row -= view.rows - 1;
                    key = kKeyDown;
                } else {
                    row += view.rows - 1;
                    key = kKeyUp;
                }
            } else if ((key == kKeyLeft || key == kKeyLeftAlt) && horizontal) {
                movedHorizontally = true;
                if (column > 0) --column;
            } else if ((key == kKeyRight || key == kKeyRightAlt) && horizontal) {
                movedHorizontally = true;
                ++column;
            } else if (key == static_cast<uint16_t>(kViewNoKey)) {
                // The first attempt tests the present position unmoved; if it is refused, later
                // attempts go down.
                key = kKeyDown;
            }
        }
        // With kViewHandlerMoves the handler places the cursor itself, so neither the row limits
        // nor the packing here may overwrite it.
        if (!(view.style & kViewHandlerMoves)) {
            row = clampViewRow(static_cast<int16_t>(std::clamp(row, -0x8000, 0x7FFF)), view);
            view.cursor = packCursor(static_cast<int16_t>(row), column, view.style);
        }
        result = ask(view, kViewTestPosition);
        if (!(view.style & kViewShown) && openView(kOpenAgain | kOpenRedraw, view) == kViewNoWindow) return 1;
        if (result == kPositionBackOneColumn) {
            setViewCursor(kViewNoKey, static_cast<int16_t>(std::max(column - 1, 0)), view);
            break;
        }
        // From the second attempt on, a refusal of a direction that was not moved in this attempt
        // is reduced to the try-again bit. Without that bit the search ends here.
        if (attempts > 0 && (((result & kPositionNoRowField) && !movedVertically) ||
                             ((result & kPositionNoColumnField) && !movedHorizontally))) {
            result &= kPositionTryAgain;
        }
        if (result != 0) ++attempts;
        if (result & (kPositionNoRowField | kPositionNoColumnField)) {
            // Further attempts move only along the refused direction, so an accepted row is not
            // lost while a column is being searched, and the other way round.
            vertical = (result & kPositionNoRowField) != 0;
            horizontal = (result & kPositionNoColumnField) != 0;
        }
        if (attempts >= kReverseFrom && attempts <= kReverseTo) {
            const int current = getViewCursor(nullptr, view);
            // Still being refused at the edge of the visible lines means that nothing suitable
            // lies ahead. With bottomLine 20 and the cursor on 19, the search turns upwards with
            // both directions allowed again.
            if (current == view.bottomLine - 1 || current == view.topLine) {
                key = current == view.bottomLine - 1 ? kKeyUp : kKeyDown;
                vertical = horizontal = true;
                attempts = kAfterReversal;
            }
        }
        if (!(result & 7) || attempts >= kMaxAttempts) break;
    }
    // Scrolling waits until the search has settled, so refused positions do not make the window
    // jump about.
    followTop(view);
    return static_cast<int16_t>(result);
}

// Each pass prepares, opens or redraws the view where needed, reads a key unless the view is
// passive, and moves the cursor. Passes repeat while the handler or the search reports something
// other than 0, up to kMaxPasses. A main menu hotkey returns its command instead of a step code.
uint16_t runViewStep(BusView& view) {
    int passes = 0;
    for (;;) {
        uint16_t results = 0;
        if (!(view.style & kViewPrepared)) results |= ask(view, kViewPrepare);
        uint16_t request = 0;
        if (view.position != view.openedPosition || sizeWord(view) != view.openedSize ||
            view.window == kViewNoWindow || !(view.style & kViewShown)) {
            request = kOpenAgain | kOpenReset | kOpenRedraw;
        } else if ((view.style & kRedrawBits) && view.firstLine != view.endLine) {
            request = kOpenRedraw;
        }
        if (request != 0) {
            const uint16_t opened = openView(request, view);
            if (opened == kViewNoWindow) return kViewStepNoWindow;
            if (g_busRepaint != 0) view.style &= static_cast<uint16_t>(~kRedrawBits);
            results |= opened;
        }
        if (!(view.style & (kViewDisplayOnly | kViewPassiveRun))) {
            if ((view.style & kViewShown) && g_busRepaint != 0) {
                // The old highlight has to go before shownCursor takes the new position, as that
                // field still tells where it was drawn.
                if (view.shownCursor != kViewNoCursor) results |= ask(view, kViewRemoveHighlight);
                view.shownCursor = view.cursor;
                if (view.helpNumber != 0) g_currentHelpNumber = view.helpNumber;
                results |= ask(view, kViewDrawHighlight);
                drawScrollMarks(view);
            }
            closeWaitProgress();
            const uint16_t key = (view.style & kViewIdlePolling) ? readIdleKey(view) : rkeyin();
            view.lastKey = static_cast<int16_t>(key);
            if (key == static_cast<uint16_t>(kViewIdleKey)) return kViewStepDone;
            view.hotkeyCommand = mainMenuHotkey(static_cast<int16_t>(key));
            if (view.hotkeyCommand != 0) {
                // The hotkey is used up: the view is left with Esc as its last key, and the
                // command is also kept in hotkeyCommand.
                view.lastKey = kKeyEsc;
                return view.hotkeyCommand;
            }
        }
        const int16_t step = stepViewCursor(view);
        if (step == -1) return kViewStepLeft;
        ++passes;
        if ((results | static_cast<uint16_t>(step)) == 0 || passes >= kMaxPasses) break;
    }
    if (view.style & kViewDisplayOnly) return kViewStepLeft;
    if (view.style & kViewPassiveRun) {
        ask(view, kViewDrawHighlight);
        drawScrollMarks(view);
        // The passive state ends with this run, so the next step reads keys again.
        view.style &= static_cast<uint16_t>(~kViewPassiveRun);
        return kViewStepDone;
    }
    // The cursor has left the highlighted position, so the next step sends kViewPrepare again.
    if ((view.style & kViewKeepTop) && view.shownCursor != kViewNoCursor && view.shownCursor != view.cursor)
        view.style &= static_cast<uint16_t>(~kViewPrepared);
    return kViewStepDone;
}

// Option 1 has the handler prepare the view again; option 2 forces a new window even if it already
// has the passive colours. Clearing kViewShown is what makes runViewStep reopen it.
void showViewPassive(uint16_t options, BusView& view) {
    view.style |= kViewPassiveRun;
    if (options & 1) view.style &= static_cast<uint16_t>(~kViewPrepared);
    if (!(view.style & kViewPassiveColours) || (options & 2))
        view.style &= static_cast<uint16_t>(~kViewShown);
    runViewStep(view);
}

// Stacks the marks that apply upwards from the last content row in the right frame column. With
// contentRow 1, 10 rows and more lines both ways, D goes to row 10 and U to row 9; rows 8 and 7
// get the frame line, which wipes marks from an earlier state. With fewer than four rows, the
// marks later in the table are dropped first.
void drawScrollMarks(BusView& view) {
    if (!(view.style & kViewShown) || g_busRepaint == 0) return;
    const auto window = static_cast<int16_t>(view.window);
    const auto column = static_cast<int16_t>(view.width - 1);
    const int places = std::min<int>(kScrollMarkPlaces, view.rows);
    int row = view.contentRow + view.rows - 1;
    int used = 0;
    const struct {
        bool shown;
        const char* mark;
    } marks[] = {
        {view.bottomLine < view.endLine, "D"},
        {view.firstLine < view.topLine, "U"},
        {view.contentWidth > view.width, "R"},
        {view.leftColumn != 0, "L"},
    };
    for (const auto& mark : marks) {
        if (!mark.shown || used >= places) continue;
        win_writeText(window, column, static_cast<int16_t>(row - used), kAttrWindow, mark.mark);
        ++used;
    }
    const uint16_t frameColour = (view.style & kViewPassiveColours) ? g_colorEditorPassive : g_colorEditorActive;
    for (; used < places; ++used)
        win_writeText(window, column, static_cast<int16_t>(row - used), frameColour, kFrameLine);
}

// Writes the text with a space on each side into out, cut to fit, and returns the start column,
// computed without the spaces: width 40 and 10 characters give 15. A text too long for the width
// can give a negative column: width 10 and 14 characters give -4.
int16_t centreTitle(int16_t width, std::span<char> out, const char* text) {
    const int length = static_cast<int>(std::strlen(text));
    if (!out.empty()) {
        // One place is held back for the terminator, so a span of size 1 receives just an empty
        // string.
        const size_t room = out.size() - 1;
        size_t at = 0;
        if (at < room) out[at++] = ' ';
        const size_t copied = std::min(room - at, static_cast<size_t>(length));
        std::memcpy(out.data() + at, text, copied);
        at += copied;
        if (at < room) out[at++] = ' ';
        out[at] = '\0';
    }
    const int half = (width - length) / 2;
    return static_cast<int16_t>(half < 0 ? width - length : half);
}
