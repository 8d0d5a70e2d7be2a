// The message window: a message of the message file as a framed block of
// wrapped lines, with a question when one is given.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "buscfg/buscfg.h"
#include "ctrlcfg/ctrlcfg.h"
#include "platform/calltrace.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

// The flags word packs several choices: the low byte is the number of a window already open, 0x100
// the place, 0x600 the colour pair, and the bits from 0x800 up are single switches.
constexpr uint16_t kOwnWindow = 0x800;
constexpr uint16_t kDoubleFrameFlag = 0x1000;
constexpr uint16_t kDefaultYes = 0x2000;
constexpr uint16_t kLeftPlace = 0x100;
constexpr uint16_t kColourBits = 0x600;
constexpr uint16_t kNothingShown = 0xFFFF;
constexpr int kTextLimit = 1000;
constexpr int kMaxWidth = 76;

// Returns the window number when no question is given, and that window stays open for the caller.
// With a question it returns the answer, and kNothingShown when there is no text or no window
// could be opened.
uint16_t messageWindow(uint16_t flags, uint16_t message, uint16_t question, uint16_t width,
                       const char* title) {
    char text[kTextLimit + 1] = {};
    if (readTextEntry(message, kTextLimit + 1, text) == 0 || text[0] == '\0') return kNothingShown;
    const int columns = std::clamp<int>(width, 1, kMaxWidth);
    const auto length = static_cast<uint16_t>(strnlen(text, kTextLimit));
    // Two words describe one wrapped line, so the room covers a text of 1000 characters broken
    // after each one; the result of wrapTextLines is halved for the same reason.
    uint16_t lines[2 * kTextLimit + 2];
    const int lineCount = wrapTextLines(text, lines, static_cast<uint16_t>(columns), length) / 2;

    uint16_t colour = g_colorEditorPassive;
    uint16_t frameColour = g_colorEditorPassive;
    switch (flags & kColourBits) {
    case 0x200: colour = 10; frameColour = 19; break;
    case 0x400: colour = 116; frameColour = 30; break;
    case 0x600: colour = 78; frameColour = 8; break;
    default: break;
    }
    // A width of 40 gives column 35, so a framed block of 42 columns covers columns 35 to 76.
    const int column = (flags & kLeftPlace) != 0 ? 4 : 75 - columns;
    // More lines than the screen holds above row 19 start at the top row.
    const int top = std::max(0, 19 - lineCount);
    const bool own = (flags & kOwnWindow) != 0;
    int16_t window = 0;
    int firstColumn = column;
    int firstRow = top + 1;
    if (own) {
        ScreenInfo screen{};
        win_getScreenInfo(&screen);
        // The frame adds two rows; the height is cut where the screen ends, so 30 lines on 25 rows
        // start at row 0 and get 25 rows.
        const int rows = std::min(lineCount + 2, static_cast<int>(screen.rows) - top);
        uint16_t handle = kWinOnTop;
        if (!setwindow(&handle, colour, (flags & kDoubleFrameFlag) != 0 ? 2 : 1, frameColour,
                       static_cast<int16_t>(column), static_cast<int16_t>(top),
                       static_cast<int16_t>(columns + 2), static_cast<int16_t>(rows))) {
            showMessage(kMsgLine, msg::kNoMoreWindows);
            return kNothingShown;
        }
        window = static_cast<int16_t>(handle);
        firstColumn = 1;
        firstRow = 1;
    } else {
        window = static_cast<int16_t>(flags & 0xFF);
    }

    // The title between blanks, centred over the block.
    if (title != nullptr && *title != '\0') {
        std::string shown = std::string(" ") + title + " ";
        const int span = own ? columns + 2 : columns;
        // Cutting the title to the span keeps the centring offset from going negative. With 40
        // columns and a frame, " Bus " is 5 long and starts at (42 - 5) / 2 = 18.
        shown.resize(std::min<size_t>(shown.size(), static_cast<size_t>(span)));
        const int at = (own ? 0 : column) + (span - static_cast<int>(shown.size())) / 2;
        win_writeText(window, static_cast<int16_t>(at), static_cast<int16_t>(own ? 0 : top), kAttrWindow,
                      shown.c_str());
    }
    for (int n = 0; n < lineCount; ++n) {
        const uint16_t head = lines[2 * n];
        const uint16_t place = lines[2 * n + 1];
        std::string line((place & (kWrapIndented | kWrapContinuation)) != 0 ? 2 : 0, ' ');
        line.append(text + (place & kWrapOffsetBits), head & 0xFF);
        // Padding to the full width overwrites what stood in the row before; a line that the
        // indent made too long is cut here.
        line.resize(static_cast<size_t>(columns), ' ');
        win_writeText(window, static_cast<int16_t>(firstColumn), static_cast<int16_t>(firstRow + n), kAttrWindow,
                      line.c_str());
    }
    win_show(window);
    if (question == 0) return static_cast<uint16_t>(window);
    const uint16_t answer = showMessage((flags & kDefaultYes) != 0 ? kMsgQuestionYes : kMsgQuestionNo, question);
    // A window passed in by the caller stays open after the answer.
    if (own) win_close(window);
    return answer;
}

}  // namespace

// showMessageWindow calls through this table, so replacing the entry replaces the window for its
// callers.
BusStandIns g_busStandIns = {messageWindow};

uint16_t showMessageWindow(uint16_t flags, uint16_t message, uint16_t question, uint16_t width,
                           const char* title) {
    // The longest note has 42 characters, so 64 bytes hold it. It is recorded before the call,
    // whichever function the table holds.
    char note[64];
    std::snprintf(note, sizeof note, "showMessageWindow 0x%X %u %u %u", static_cast<unsigned>(flags),
                  static_cast<unsigned>(message), static_cast<unsigned>(question),
                  static_cast<unsigned>(width));
    plat::noteCall(note);
    return g_busStandIns.showMessageWindow(flags, message, question, width, title);
}
