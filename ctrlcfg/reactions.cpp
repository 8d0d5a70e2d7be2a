// The list of signal-group reactions: message 1116, one line per reaction
// type, wrapped into a table once per session and shown as a list that the
// signal-groups page opens to choose a group's reaction.
#include <cstring>
#include <vector>

#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/ctrlcfg.h"
#include "ctrlcfg/messages.h"
#include "ui/listview.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/softkeys.h"
#include "ui/ui.h"

namespace {

constexpr int kReactionArea = 10;
// The table of 16-bit words starts at this byte, behind the message text in the same area. Word 0
// is the line count, word 1 the text length, words 2 and 3 the first and end index of the wrapped
// entries; from word 4 on, each message line has its length and offset. With 10 lines these fill
// words 4 to 23, and the wrapped entries start at index 13, which is word 26.
constexpr size_t kTableOffset = 1500;
constexpr uint16_t kTextCapacity = kTableOffset;  // the text ends below the table
constexpr uint16_t kWrapWidth = 50;
// Written right behind the last wrapped entry; tableBuilt compares the first of them.
constexpr uint16_t kTableMarks[3] = {0x5555, 0xAAAA, 0x5555};
constexpr uint16_t kDoubleFrameStyle = 2;
constexpr int16_t kListColumn = 22;
constexpr int16_t kListRow = 2;
constexpr int16_t kListWidth = 56;
constexpr int kListPage = 12;

uint8_t* reactionArea() {
    PageTextArea* area = g_pageTextAreaTable[kReactionArea];
    return reinterpret_cast<uint8_t*>(area);
}
// The size is taken from kPageTextAreaCapacity because loadReactionTexts lowers the area's own
// capacity field to 1500.
size_t reactionAreaBytes() { return kPageTextAreaCapacity[kReactionArea]; }
size_t tableWords() { return (reactionAreaBytes() - kTableOffset) / 2; }

// An index past the table reads as 0, and setTableWord drops a write there.
uint16_t tableWord(size_t n) {
    uint16_t value = 0;
    if (n < tableWords()) std::memcpy(&value, reactionArea() + kTableOffset + 2 * n, sizeof value);
    return value;
}
void setTableWord(size_t n, uint16_t value) {
    if (n < tableWords()) std::memcpy(reactionArea() + kTableOffset + 2 * n, &value, sizeof value);
}

// The wrapped lines of the table: first and end line index (2 words each).
int firstWrapped() { return tableWord(2); }
int endWrapped() { return tableWord(3); }
// The end index must leave room for the three marks and the first mark must stand exactly there;
// otherwise chooseGroupReaction loads the message again.
bool tableBuilt() {
    const int end = endWrapped();
    return tableWord(0) != 0 && end >= firstWrapped() && static_cast<size_t>(2 * end + 3) <= tableWords() &&
           tableWord(2 * static_cast<size_t>(end)) == kTableMarks[0];
}

// The characters of wrapped line k (index from firstWrapped) into out.
std::string wrappedText(int k) {
    const uint16_t w0 = tableWord(2 * static_cast<size_t>(k));
    const uint16_t w1 = tableWord(2 * static_cast<size_t>(k) + 1);
    const unsigned line = w0 >> 8;
    const unsigned length = w0 & 0xFF;
    const unsigned lineLength = tableWord(4 + 2 * static_cast<size_t>(line));
    const unsigned lineOffset = tableWord(5 + 2 * static_cast<size_t>(line));
    const unsigned offset = w1 & kWrapOffsetBits;
    std::string text;
    if (w1 & (kWrapIndented | kWrapContinuation)) text = "  ";
    for (unsigned i = 0; i < length && offset + i < lineLength; ++i) {
        const size_t at = lineOffset + offset + i;
        // Text ends where the table begins, so a bad offset cannot show table words as characters.
        if (at >= kTableOffset) break;
        text += static_cast<char>(reactionArea()[at]);
    }
    return text;
}

}  // namespace

void loadReactionTexts() {
    PageTextArea* area = g_pageTextAreaTable[kReactionArea];
    if (area == nullptr) return;
    // Word 0 stays zero if the load gives up early, and tableBuilt then reports no table.
    for (size_t n = 0; n < tableWords(); ++n) setTableWord(n, 0);
    // The message is read into the part of the area in front of the table,
    // so that neither overwrites the other.
    area->capacity = kTextCapacity;
    area->messageNumber = msg::kReactionList;
    loadMessageLines(msg::kReactionList, *area);
    const uint16_t lines = area->lineCount;
    const size_t firstLine = static_cast<size_t>(lines) + 3;
    if (2 * firstLine + 3 > tableWords()) return;
    setTableWord(0, lines);
    setTableWord(1, area->textLength);
    setTableWord(2, static_cast<uint16_t>(firstLine));
    size_t at = 2 * firstLine;
    const auto* base = reinterpret_cast<const char*>(area);
    for (uint16_t i = 0; i < lines; ++i) {
        const char* text = getMessageLine(i, *area);
        const auto length = static_cast<uint16_t>(std::strlen(text));
        setTableWord(4 + 2 * static_cast<size_t>(i), length);
        // Counted from the start of the area, not of its text, because wrappedText adds it to
        // reactionArea().
        setTableWord(5 + 2 * static_cast<size_t>(i), static_cast<uint16_t>(text - base));
        std::vector<uint16_t> wrapped(2 * static_cast<size_t>(length) + 2);
        const uint16_t words = wrapTextLines(text, wrapped.data(), static_cast<uint16_t>(kWrapWidth | (i & 0xFF) << 8),
                                             static_cast<uint16_t>(length & kWrapOffsetBits));
        // Lines that do not fit in front of the closing marks are not listed.
        for (uint16_t k = 0; k + 1 < words && at + 2 + 3 <= tableWords(); k += 2) {
            setTableWord(at++, wrapped[k]);
            setTableWord(at++, wrapped[k + 1]);
        }
    }
    // Entries are pairs of words, so at is even here and the halved value is the exclusive end
    // index.
    setTableWord(3, static_cast<uint16_t>(at / 2));
    for (uint16_t mark : kTableMarks) setTableWord(at++, mark);
}

// Returns the chosen reaction type, which is the index of its message line (0 to 63), or 0xFFFF if
// there is no list, a window cannot be opened or the user leaves without choosing.
uint16_t chooseGroupReaction(uint16_t current) {
    if (!tableBuilt()) loadReactionTexts();
    if (!tableBuilt()) return 0xFFFF;
    const int first = firstWrapped();
    const int count = endWrapped() - first;
    if (count <= 0) return 0xFFFF;
    int start = 0;
    // Entries are stored in line order, so the first one not below current is the first piece of
    // that type, or of the next type listed. From 16 up the cursor starts at the top.
    if (current < 16)
        for (int k = 0; k < count; ++k)
            if ((tableWord(2 * static_cast<size_t>(first + k)) >> 8 & 0x3F) >= current) {
                start = k;
                break;
            }
    uint16_t footHandle = kWinOnTop;
    if (!setwindow(&footHandle, g_colorFootLinePassive, 0, g_colorFootLineActive, 0, static_cast<int16_t>(kFromBottom), 80, 1)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0xFFFF;
    }
    const auto foot = static_cast<int16_t>(footHandle);
    uint16_t handle = kWinOnTop;
    // Two rows go to the frame: 5 entries give a height of 7, and 20 give 14, which shows the 12
    // rows of kListPage.
    const auto height = static_cast<int16_t>(count + 2 < 14 ? count + 2 : 14);
    if (!setwindow(&handle, g_colorEditorPassive, kDoubleFrameStyle, g_colorEditorActive, kListColumn, kListRow,
                   kListWidth, height)) {
        win_close(foot);
        showMessage(kMsgLine, msg::kNoMemory);
        return 0xFFFF;
    }
    win_show(foot);
    win_show(static_cast<int16_t>(handle));
    drawFunctionKeyBar(foot, 40, 0x201);
    const uint16_t savedHelp = g_currentHelpNumber;
    ListView view;
    view.window = static_cast<int16_t>(handle);
    view.itemCount = static_cast<int16_t>(count);
    view.pageSize = kListPage;
    view.firstListRow = 1;
    view.cursor = static_cast<int16_t>(start);
    // The code is either a special value or the index of the entry to draw. Drawing the cursor
    // line also switches the help number to that reaction, so help follows the cursor.
    view.draw = [first](ListView& v, int16_t code) -> uint16_t {
        if (code == kListClear) return 1;
        const int16_t index = code == kListCursorLine ? v.cursor : code;
        if (index < 0 || index < v.top || index >= v.itemCount) return 1;
        const uint16_t type = tableWord(2 * static_cast<size_t>(first + index)) >> 8 & 0x3F;
        const uint16_t help = groupReactionHelp(type);
        if (code == kListCursorLine && help != 0) g_currentHelpNumber = help;
        const auto row = static_cast<int16_t>(index - v.top + 1);
        // A wrapped line shows its type number; the pieces cut from it "-".
        char label[8];
        // The comparison is with the previous entry, not the previous screen row, so a piece keeps
        // its dash when scrolled to the top.
        const bool continued = index > 0 && (tableWord(2 * static_cast<size_t>(first + index - 1)) >> 8 & 0x3F) == type;
        if (continued)
            std::strcpy(label, " - ");
        else
            std::snprintf(label, sizeof label, "%2u ", static_cast<unsigned>(type));
        std::string text = std::string(label) + wrappedText(first + index);
        // Padding to the full inner width of 54 wipes what the row showed before.
        text.resize(static_cast<size_t>(kListWidth - 2), ' ');
        const uint16_t attribute = code == kListCursorLine ? g_colorEditorActive : static_cast<uint16_t>(kAttrWindow);
        win_writeText(v.window, 1, row, attribute, text.c_str());
        if (code == kListCursorLine) win_setCursor(v.window, 1, row);
        return 1;
    };
    uint16_t result = 0xFFFF;
    for (;;) {
        runListView(view);
        if (view.key == kKeyEnter && view.itemCount > 0) {
            // Any piece of a wrapped line yields the same type as its first piece.
            result = tableWord(2 * static_cast<size_t>(first + view.cursor)) >> 8 & 0x3F;
            break;
        }
        if (view.key == kKeyEsc || view.key == kKeyF10 || view.hotkeyCommand != 0) break;
    }
    // The draw callback has changed the help number, so the caller's value is put back.
    g_currentHelpNumber = savedHelp;
    win_close(static_cast<int16_t>(handle));
    win_close(foot);
    return result;
}
