/*
 * Stands in for a real console by keeping its state in plain members that tests set up beforehand
 * and inspect afterwards. A console call that can fail goes through fails() first, which logs it
 * and applies any injected failure before the call changes other state. The screen is one
 * row-major vector of cells, empty until createScreen(), whose stride is cols_, so the vector and
 * the dimensions have to change together. Events and box answers are queues, consumed from the
 * front in the order they were scripted.
 */
#include "platform/memory_console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace plat {

MemoryConsole::MemoryConsole(int16_t cols, int16_t rows)
    : cols_(cols), rows_(rows), createCols_(cols), createRows_(rows),
      largestCols_(cols), largestRows_(rows) {
    errorTexts_[kErrInvalidParameter] = "The parameter is incorrect.";
    errorTexts_[kErrInvalidHandle] = "The handle is invalid.";
    errorTexts_[kErrNotEnoughMemory] = "Not enough storage is available to process this command.";
}

// This also resets the largest window, so a test that wants a different one calls
// setLargestWindow() afterwards.
void MemoryConsole::setSize(int16_t cols, int16_t rows) {
    createCols_ = cols;
    createRows_ = rows;
    largestCols_ = cols;
    largestRows_ = rows;
    // An open screen keeps its dimensions because cells_ is laid out by them; the new size then
    // waits for the next createScreen().
    if (!open_) {
        cols_ = cols;
        rows_ = rows;
    }
}

void MemoryConsole::setLargestWindow(int16_t cols, int16_t rows) {
    largestCols_ = cols;
    largestRows_ = rows;
}

// Replaces an earlier entry for the same call. The name is matched against the literal given to
// fails(), so a misspelled one simply never triggers.
void MemoryConsole::failCall(const std::string& call, int error, int times) {
    failures_[call] = {error, times};
}

void MemoryConsole::scriptKey(uint8_t ch, uint16_t scanCode, bool alt, bool ctrl, bool shift,
                              bool enhanced) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = KeyEvent{true, ch, scanCode, alt, ctrl, shift, enhanced};
    script_.push_back(e);
}

void MemoryConsole::scriptEvent(const InputEvent& event) { script_.push_back(event); }

void MemoryConsole::scriptPaste(const std::string& text) {
    InputEvent e;
    e.kind = InputEvent::Kind::Paste;
    e.text = text;
    script_.push_back(e);
}

void MemoryConsole::scriptBoxAnswer(int answer) { boxAnswers_.push_back(answer); }

void MemoryConsole::setClipboard(const std::string& text, bool available) {
    clipboard_ = text;
    clipboardAvailable_ = available;
}

// An empty text removes the entry, after which errorText() fails for that code.
void MemoryConsole::setErrorText(int code, const std::string& text) {
    if (text.empty())
        errorTexts_.erase(code);
    else
        errorTexts_[code] = text;
}

// Positions off the screen, or before it exists, yield a zero cell; rowText() and readRect() rely
// on this instead of checking bounds themselves.
Cell MemoryConsole::cellAt(int16_t x, int16_t y) const {
    if (!inside(x, y)) return Cell{0, 0};
    // With 80 columns, x = 5 and y = 2 give index 2 * 80 + 5 = 165.
    return cells_[static_cast<size_t>(y) * cols_ + x];
}

std::string MemoryConsole::rowText(int16_t y) const {
    std::string row;
    for (int16_t x = 0; x < cols_; ++x) row += static_cast<char>(cellAt(x, y).ch);
    return row;
}

std::string MemoryConsole::screenText() const {
    std::string text;
    for (int16_t y = 0; y < rows_; ++y) text += rowText(y) + "\n";
    return text;
}

// Screen contents, scripts, pending failures and eventsRead_ survive, so a test can examine one
// phase of a run separately.
void MemoryConsole::clearLogs() {
    rects_.clear();
    calls_.clear();
    boxes_.clear();
    terminal_.clear();
    bells_ = 0;
}

// With times = 2, the first call lowers the count to 1, the second lowers it to 0 and erases the
// entry, and the third goes through. A call that goes through leaves lastError_ as it was.
bool MemoryConsole::fails(const char* call) {
    calls_.emplace_back(call);
    auto it = failures_.find(call);
    if (it == failures_.end() || it->second.second <= 0) return false;
    lastError_ = it->second.first;
    if (--it->second.second == 0) failures_.erase(it);
    return true;
}

// The size comparison covers the time before createScreen(), when cells_ is empty although cols_
// and rows_ are already set; without it an index could run past the vector.
bool MemoryConsole::inside(int16_t x, int16_t y) const {
    return x >= 0 && y >= 0 && x < cols_ && y < rows_ &&
           cells_.size() == static_cast<size_t>(cols_) * rows_;
}

// A failed lookup overwrites lastError_, so a caller that still needs the earlier code must have
// read it before.
bool MemoryConsole::errorText(int code, std::string& text) {
    if (fails("errorText")) return false;
    auto it = errorTexts_.find(code);
    if (it == errorTexts_.end()) {
        lastError_ = 317;  // no text for the message number
        return false;
    }
    text = it->second;
    return true;
}

bool MemoryConsole::createScreen() {
    if (fails("createScreen")) return false;
    cols_ = createCols_;
    rows_ = createRows_;
    cells_.assign(static_cast<size_t>(cols_) * rows_, Cell{' ', 7});
    // Window edges are inclusive: 80 columns with a largest window of 60 give a right edge of 59.
    windowRight_ = static_cast<int16_t>(std::min(cols_, largestCols_) - 1);
    windowBottom_ = static_cast<int16_t>(std::min(rows_, largestRows_) - 1);
    created_ = true;
    open_ = true;
    restored_ = false;
    return true;
}

bool MemoryConsole::activateScreen() {
    if (fails("activateScreen")) return false;
    activated_ = true;
    return true;
}

// The cells and dimensions stay, so a test can still read the final screen.
bool MemoryConsole::closeScreen() {
    if (fails("closeScreen")) return false;
    open_ = false;
    return true;
}

bool MemoryConsole::getScreenInfo(ScreenBufferInfo& info) {
    if (fails("getScreenInfo")) return false;
    info.cols = cols_;
    info.rows = rows_;
    info.cursorX = cursorX_;
    info.cursorY = cursorY_;
    info.attribute = attribute_;
    info.windowLeft = 0;
    info.windowTop = 0;
    info.windowRight = windowRight_;
    info.windowBottom = windowBottom_;
    return true;
}

bool MemoryConsole::largestWindowSize(int16_t& cols, int16_t& rows) {
    if (fails("largestWindowSize")) return false;
    cols = largestCols_;
    rows = largestRows_;
    return true;
}

// Both edges are inclusive and must fit the largest window as well as the buffer: an 80-column
// buffer accepts 79 at most.
bool MemoryConsole::setWindowRect(int16_t right, int16_t bottom) {
    if (fails("setWindowRect")) return false;
    if (right < 0 || bottom < 0 || right >= largestCols_ || bottom >= largestRows_ ||
        right >= cols_ || bottom >= rows_) {
        lastError_ = kErrInvalidParameter;
        return false;
    }
    windowRight_ = right;
    windowBottom_ = bottom;
    return true;
}

bool MemoryConsole::setBufferSize(int16_t cols, int16_t rows) {
    if (fails("setBufferSize")) return false;
    // The buffer may not become smaller than the window. With a right edge of 79, 80 columns pass
    // and 79 are refused, so shrinking means calling setWindowRect() first.
    if (cols <= windowRight_ || rows <= windowBottom_) {
        lastError_ = kErrInvalidParameter;
        return false;
    }
    std::vector<Cell> cells(static_cast<size_t>(cols) * rows, Cell{' ', 7});
    // Copies the overlap of old and new sizes. cellAt() reads with the old stride, so cells_,
    // cols_ and rows_ may be replaced only after this loop.
    for (int16_t y = 0; y < std::min(rows, rows_); ++y)
        for (int16_t x = 0; x < std::min(cols, cols_); ++x)
            cells[static_cast<size_t>(y) * cols + x] = cellAt(x, y);
    cells_ = std::move(cells);
    cols_ = cols;
    rows_ = rows;
    return true;
}

// The attribute is only reported back by getScreenInfo(); fills and rectangle writes carry their
// own.
bool MemoryConsole::setTextAttribute(uint8_t attr) {
    if (fails("setTextAttribute")) return false;
    attribute_ = attr;
    return true;
}

bool MemoryConsole::fillCharacter(uint8_t ch, int count, int16_t x, int16_t y) {
    if (fails("fillCharacter")) return false;
    if (!inside(x, y)) {
        lastError_ = kErrInvalidParameter;
        return false;
    }
    // The run continues across row ends and stops silently at the end of the buffer. In 80
    // columns, 10 characters from x = 75, y = 0 fill columns 75 to 79 and then 0 to 4 of row 1.
    size_t pos = static_cast<size_t>(y) * cols_ + x;
    for (int i = 0; i < count && pos < cells_.size(); ++i, ++pos) cells_[pos].ch = ch;
    return true;
}

bool MemoryConsole::fillAttribute(uint8_t attr, int count, int16_t x, int16_t y) {
    if (fails("fillAttribute")) return false;
    if (!inside(x, y)) {
        lastError_ = kErrInvalidParameter;
        return false;
    }
    // Wraps and stops as in fillCharacter(), leaving the characters untouched.
    size_t pos = static_cast<size_t>(y) * cols_ + x;
    for (int i = 0; i < count && pos < cells_.size(); ++i, ++pos) cells_[pos].attr = attr;
    return true;
}

bool MemoryConsole::writeRect(int16_t x, int16_t y, int16_t w, int16_t h, const Cell* cells) {
    if (fails("writeRect")) return false;
    // The log takes its own copy of the full rectangle, including parts that fall off the screen,
    // so cells must hold w * h entries.
    RectWrite rec{x, y, w, h, std::vector<Cell>(cells, cells + static_cast<size_t>(w) * h)};
    rects_.push_back(std::move(rec));
    // Clips cell by cell: with 80 columns, x = 78 and w = 4 store only the first two cells of each
    // row.
    for (int16_t r = 0; r < h; ++r)
        for (int16_t c = 0; c < w; ++c)
            if (inside(static_cast<int16_t>(x + c), static_cast<int16_t>(y + r)))
                cells_[static_cast<size_t>(y + r) * cols_ + x + c] =
                    cells[static_cast<size_t>(r) * w + c];
    return true;
}

bool MemoryConsole::readRect(int16_t x, int16_t y, int16_t w, int16_t h, Cell* cells) {
    if (fails("readRect")) return false;
    for (int16_t r = 0; r < h; ++r)
        for (int16_t c = 0; c < w; ++c)
            cells[static_cast<size_t>(r) * w + c] =
                cellAt(static_cast<int16_t>(x + c), static_cast<int16_t>(y + r));
    return true;
}

// Positions are not range-checked, so a test sees exactly what the program asked for.
bool MemoryConsole::setCursorPosition(int16_t x, int16_t y) {
    if (fails("setCursorPosition")) return false;
    cursorX_ = x;
    cursorY_ = y;
    return true;
}

bool MemoryConsole::getCursorInfo(int& size, bool& visible) {
    if (fails("getCursorInfo")) return false;
    size = cursorSize_;
    visible = cursorVisible_;
    return true;
}

bool MemoryConsole::setCursorInfo(int size, bool visible) {
    if (fails("setCursorInfo")) return false;
    if (size < 1 || size > 100) {
        lastError_ = kErrInvalidParameter;
        return false;
    }
    cursorSize_ = size;
    cursorVisible_ = visible;
    return true;
}

bool MemoryConsole::setTitle(std::string_view title) {
    if (fails("setTitle")) return false;
    title_ = title;
    return true;
}

bool MemoryConsole::getInputMode(uint32_t& mode) {
    if (fails("getInputMode")) return false;
    mode = inputMode_;
    return true;
}

bool MemoryConsole::setInputMode(uint32_t mode) {
    if (fails("setInputMode")) return false;
    inputMode_ = mode;
    return true;
}

// Returns -1 for an injected failure, 0 when no event came and 1 with an event. A negative
// time-out means waiting without limit.
int MemoryConsole::readInput(InputEvent& event, int timeoutMs) {
    if (fails("readInput")) return -1;
    // The hook may script an event, which is why the queue is tested again below. No real time
    // passes here.
    if (script_.empty() && timeoutMs > 0 && waitHook_) waitHook_(timeoutMs);
    if (script_.empty()) {
        if (timeoutMs >= 0) return 0;
        std::fputs("MemoryConsole: the program waits for input, and the test script is empty\n",
                   stderr);
        std::abort();
    }
    event = script_.front();
    script_.pop_front();
    ++eventsRead_;
    return 1;
}

bool MemoryConsole::clipboardText(std::string& text) {
    if (fails("clipboardText")) return false;
    // Unlike an injected failure, an unavailable clipboard leaves lastError_ unchanged.
    if (!clipboardAvailable_) return false;
    text = clipboard_;
    return true;
}

void MemoryConsole::bell() {
    calls_.emplace_back("bell");
    ++bells_;
}

int MemoryConsole::messageBox(std::string_view title, std::string_view text, BoxButtons buttons,
                              BoxIcon icon) {
    // An injected failure neither records the box nor uses up a scripted answer.
    if (fails("messageBox")) return kBoxFailed;
    boxes_.push_back(Box{std::string(title), std::string(text), buttons, icon});
    if (boxAnswers_.empty()) {
        std::fprintf(stderr, "MemoryConsole: message box \"%.*s\" without a scripted answer\n",
                     static_cast<int>(title.size()), title.data());
        std::abort();
    }
    int answer = boxAnswers_.front();
    boxAnswers_.pop_front();
    return answer;
}

// Cannot be made to fail, since it bypasses fails(). The restored mark lasts until the next
// successful createScreen().
void MemoryConsole::restoreTerminal() {
    calls_.emplace_back("restoreTerminal");
    open_ = false;
    restored_ = true;
}

void MemoryConsole::writeTerminal(std::string_view text) { terminal_ += text; }

}  // namespace plat
