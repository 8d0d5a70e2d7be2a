// The input area: a multi-line text edited in a window, used for the
// comments of segments and data blocks.  Lines end with CR.  A text line
// wider than the window shows as several display lines, each a window-wide
// piece of it; a line of n characters takes n / width + 1 display lines, so
// that the caret behind a full-width line sits at the start of the next
// one.  A growable text is enlarged in steps of 300 bytes as it fills.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/memory.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

constexpr uint32_t kGrowStep = 300;
// The last typing position of a text without a limit.
constexpr uint16_t kNoLimit = 0x7FFE;
// A growable text never grows beyond this length, so that every offset
// into it fits the record's 16-bit fields.
constexpr size_t kMaxGrowableLength = 0x7FFE;
// The longest text the record's offsets can walk at all.
constexpr size_t kMaxOffset = 0xFFFE;
constexpr char kLineEnd = '\r';
constexpr size_t kNone = static_cast<size_t>(-1);

class InputArea {
public:
    explicit InputArea(InputAreaRecord& area) : a_(area) {}
    uint16_t run();

private:
    bool start();
    uint16_t finish(uint16_t result);
    bool grow(uint32_t more);
    bool limited() const { return a_.maximum > a_.firstPosition; }

    // --- the text and its display lines ---
    size_t lineEnd(size_t pos) const;
    size_t lineStartOf(size_t pos) const;
    size_t rowOf(size_t pos) const;
    size_t rowStart(size_t row) const;
    size_t nextRowStart(size_t start) const;
    size_t maxColumn(size_t start) const;
    size_t columnOf(size_t pos) const { return (pos - lineStartOf(pos)) % width_; }

    // --- editing ---
    void type(char ch);
    void backspace();
    void deleteAtCaret();
    void moveRows(long delta);
    void refuse() { showMessage(kMsgLine, msg::kTextFull); }

    // --- the window ---
    // Places the cursor, scrolling the window when the cursor row left it;
    // redraws from the given window row (all of it after a scroll).
    void update(size_t redrawFrom);
    void drawFrom(size_t row);

    InputAreaRecord& a_;
    size_t width_ = 0;
    size_t height_ = 0;
    size_t length_ = 0;
    size_t first_ = 0;       // the first position, at most the text's end
    bool edited_ = false;    // the last key changed the text
    bool hidden_ = false;    // the text was cut at the maximum for the input
    std::string hiddenTail_;
};

bool InputArea::grow(uint32_t more) {
    const uint32_t size = a_.allocated + more;
    char* larger = static_cast<char*>(plat::allocateZeroed(size));
    if (larger == nullptr) {
        showMessage(kMsgLine, msg::kNoMemory);
        return false;
    }
    std::memcpy(larger, a_.text, a_.allocated);
    plat::freeMemory(a_.text);
    a_.text = larger;
    a_.allocated = size;
    return true;
}

bool InputArea::start() {
    WindowInfo info{};
    if (a_.text == nullptr || !win_getInfo(a_.window, &info) || info.width == 0 ||
        info.height == 0)
        return false;
    width_ = info.width;
    height_ = info.height;
    a_.windowWidth = info.width;
    a_.windowHeight = info.height;
    if (!a_.growable && !limited()) {
        showMessage(kMsgLine, msg::kNoRoomForInput);
        return false;
    }
    length_ = std::strlen(a_.text);
    if (a_.growable) {
        // The block holds at least the text; never copy less than that.
        a_.allocated = std::max<uint32_t>(a_.allocated, static_cast<uint32_t>(length_ + 1));
        if (limited() && a_.allocated < a_.firstPosition + kGrowStep &&
            !grow(a_.firstPosition + kGrowStep - a_.allocated))
            return false;
    }
    a_.lastTypingPosition = limited() ? static_cast<uint16_t>(a_.maximum - 1) : kNoLimit;
    if (limited() && length_ > a_.maximum) {
        hidden_ = true;
        hiddenTail_.assign(a_.text + a_.maximum, length_ - a_.maximum);
        a_.text[a_.maximum] = '\0';
        length_ = a_.maximum;
    }
    if (length_ > kMaxOffset) {
        // Offsets into it would not fit the record.
        showMessage(kMsgLine, msg::kNoRoomForInput);
        return false;
    }
    first_ = std::min<size_t>(a_.firstPosition, length_);
    a_.caret = static_cast<uint16_t>(std::clamp<size_t>(a_.caret, first_, length_));
    return true;
}

uint16_t InputArea::finish(uint16_t result) {
    // The part behind the maximum comes back behind a text that ends at
    // the maximum, as it was there before.  The block still has room for
    // it: a fixed text never grew, a growable one never shrinks.
    if (hidden_ && std::strlen(a_.text) == a_.maximum)
        std::memcpy(a_.text + a_.maximum, hiddenTail_.c_str(), hiddenTail_.size() + 1);
    return result;
}

uint16_t InputArea::run() {
    if (!start()) return finish(kInputAreaFailed);
    update(0);
    for (;;) {
        if (a_.growable && length_ + 2 > a_.allocated && !grow(kGrowStep))
            return finish(kInputAreaFailed);
        const uint16_t key = rkeyin();
        if (const uint16_t command = mainMenuHotkey(static_cast<int16_t>(key)))
            return finish(command);
        const size_t oldRow = a_.cursorRow;
        edited_ = false;
        switch (key) {
            case kKeyEsc:
            case kKeyCtrlC: return finish(kInputAreaLeft);
            case kKeyF7:
                if (a_.f7Ends) return finish(kInputAreaF7);
                break;
            case kKeyEnter: type(kLineEnd); break;
            case kKeyBackspace: backspace(); break;
            case kKeyDel: deleteAtCaret(); break;
            case kKeyLeft:
                if (a_.caret > first_) --a_.caret;
                break;
            case kKeyRight:
                if (a_.caret < length_) ++a_.caret;
                break;
            case kKeyHome: a_.caret = static_cast<uint16_t>(first_); break;
            case kKeyEnd: a_.caret = static_cast<uint16_t>(length_); break;
            case kKeyUp: moveRows(-1); break;
            case kKeyDown: moveRows(1); break;
            case kKeyPgUp: {
                const size_t above = a_.cursorRow;
                moveRows(-static_cast<long>(above > 0 ? above : height_));
                break;
            }
            case kKeyPgDn: {
                const size_t below = height_ - 1 - a_.cursorRow;
                moveRows(static_cast<long>(below > 0 ? below : height_));
                break;
            }
            default:
                // Characters of the code page; 127 is not one that is typed.
                if (key >= 32 && key <= 255 && key != 127) type(static_cast<char>(key));
                break;
        }
        update(edited_ ? oldRow : kNone);
    }
}

// --- the text and its display lines ---

size_t InputArea::lineEnd(size_t pos) const {
    while (pos < length_ && a_.text[pos] != kLineEnd) ++pos;
    return pos;
}

size_t InputArea::lineStartOf(size_t pos) const {
    while (pos > 0 && a_.text[pos - 1] != kLineEnd) --pos;
    return pos;
}

// The display row (counted from the text's start) that holds the position.
size_t InputArea::rowOf(size_t pos) const {
    size_t row = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = lineEnd(start);
        if (pos <= end) return row + (pos - start) / width_;
        row += (end - start) / width_ + 1;
        start = end + 1;
    }
}

// The first position of a display row, kNone behind the last one.
size_t InputArea::rowStart(size_t row) const {
    size_t first = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = lineEnd(start);
        const size_t rows = (end - start) / width_ + 1;
        if (row < first + rows) return start + (row - first) * width_;
        if (end >= length_) return kNone;
        first += rows;
        start = end + 1;
    }
}

size_t InputArea::nextRowStart(size_t start) const {
    const size_t end = lineEnd(start);
    if (end - start >= width_) return start + width_;
    if (end >= length_) return kNone;
    return end + 1;
}

// The highest caret column on a display row: its last character's column
// + 1 on the last piece of a line, the window's last column on the others.
size_t InputArea::maxColumn(size_t start) const {
    const size_t count = lineEnd(start) - start;
    return count < width_ ? count : width_ - 1;
}

// --- editing ---

void InputArea::type(char ch) {
    const bool unlimited = a_.growable && !limited();
    if (a_.caret > a_.lastTypingPosition && !unlimited) {
        refuse();
        return;
    }
    const size_t caret = a_.caret;
    const bool atLineEnd = caret >= length_ || a_.text[caret] == kLineEnd;
    if (isInsertMode() || atLineEnd || ch == kLineEnd) {
        // A full fixed text takes no further character; the one at its
        // end would be lost.
        const bool full = a_.growable ? length_ >= kMaxGrowableLength : length_ >= a_.maximum;
        if (full) {
            refuse();
            return;
        }
        std::memmove(a_.text + caret + 1, a_.text + caret, length_ - caret + 1);
        ++length_;
    }
    a_.text[caret] = ch;
    ++a_.caret;
    edited_ = true;
    setSegmentCommentRequest();
}

void InputArea::backspace() {
    if (a_.caret <= first_) return;
    const size_t caret = a_.caret;
    std::memmove(a_.text + caret - 1, a_.text + caret, length_ - caret + 1);
    --length_;
    --a_.caret;
    edited_ = true;
    setSegmentCommentRequest();
}

void InputArea::deleteAtCaret() {
    const size_t caret = a_.caret;
    if (caret >= length_) return;
    std::memmove(a_.text + caret, a_.text + caret + 1, length_ - caret);
    --length_;
    edited_ = true;
    setSegmentCommentRequest();
}

// Moves the caret by display rows, keeping its column where the target row
// is long enough.
void InputArea::moveRows(long delta) {
    const size_t row = rowOf(a_.caret);
    const long last = static_cast<long>(rowOf(length_));
    const size_t target =
        static_cast<size_t>(std::clamp(static_cast<long>(row) + delta, 0L, last));
    if (target == row) return;
    const size_t start = rowStart(target);
    const size_t caret = start + std::min(columnOf(a_.caret), maxColumn(start));
    a_.caret = static_cast<uint16_t>(std::max(caret, first_));
}

// --- the window ---

void InputArea::update(size_t redrawFrom) {
    const size_t row = rowOf(a_.caret);
    size_t firstLine = a_.firstShownLine;
    if (row < firstLine)
        firstLine = row;
    else if (row >= firstLine + height_)
        firstLine = row - height_ + 1;
    if (firstLine != a_.firstShownLine) redrawFrom = 0;
    a_.firstShownLine = static_cast<uint16_t>(firstLine);
    a_.firstShown = static_cast<uint16_t>(rowStart(firstLine));
    a_.cursorRow = static_cast<uint16_t>(row - firstLine);
    a_.cursorColumn = static_cast<uint16_t>(columnOf(a_.caret));
    if (redrawFrom != kNone) drawFrom(std::min<size_t>(redrawFrom, a_.cursorRow));
    win_setCursor(a_.window, static_cast<int16_t>(a_.cursorColumn),
                  static_cast<int16_t>(a_.cursorRow));
}

void InputArea::drawFrom(size_t row) {
    size_t start = rowStart(a_.firstShownLine + row);
    std::string line;
    for (; row < height_; ++row) {
        line.assign(width_, ' ');
        if (start != kNone) {
            const size_t count = std::min(lineEnd(start) - start, width_);
            line.replace(0, count, a_.text + start, count);
            start = nextRowStart(start);
        }
        win_writeCountedText(a_.window, 0, static_cast<int16_t>(row), a_.attribute, line.data(),
                             static_cast<int16_t>(width_));
    }
}

}  // namespace

uint16_t editInputField(InputAreaRecord& area) { return InputArea(area).run(); }
