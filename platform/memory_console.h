// A console in memory, for tests.
//
// It has any size, keeps the screen's cells, logs every rectangle written
// and every call made, reads its input from a script of events, answers
// message boxes from a script, and fails any call on request.  A blocking
// read or a message box with nothing left in its script is a fault of the
// test: it is reported on stderr and the process aborts.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/console.h"

namespace plat {

class MemoryConsole : public Console {
public:
    explicit MemoryConsole(int16_t cols = 80, int16_t rows = 25);

    // --- set-up by the test ---
    // The size the screen buffer gets when it is created, and the largest
    // window the "terminal" can show.
    void setSize(int16_t cols, int16_t rows);
    void setLargestWindow(int16_t cols, int16_t rows);
    // The next `times` calls of the named member function fail with the
    // error number (for example failCall("fillCharacter", 87)).
    void failCall(const std::string& call, int error, int times = 1);
    void scriptKey(uint8_t ch, uint16_t scanCode = 0, bool alt = false, bool ctrl = false,
                   bool shift = false, bool enhanced = false);
    void scriptEvent(const InputEvent& event);
    void scriptPaste(const std::string& text);
    void scriptBoxAnswer(int answer);
    void setClipboard(const std::string& text, bool available = true);
    void setErrorText(int code, const std::string& text);
    // Called when a read waits with a time-out and the script has no event:
    // a test advances its clock there (and may script the next event).
    void onWait(std::function<void(int timeoutMs)> hook) { waitHook_ = std::move(hook); }

    // --- what the test reads ---
    struct RectWrite {
        int16_t x, y, w, h;
        std::vector<Cell> cells;
    };
    struct Box {
        std::string title, text;
        BoxButtons buttons;
        BoxIcon icon;
    };
    const std::vector<RectWrite>& rectWrites() const { return rects_; }
    const std::vector<std::string>& calls() const { return calls_; }
    const std::vector<Box>& boxes() const { return boxes_; }
    int bellCount() const { return bells_; }
    const std::string& terminalOutput() const { return terminal_; }
    const std::string& title() const { return title_; }
    Cell cellAt(int16_t x, int16_t y) const;
    // One row of characters, or the whole screen with a line feed after
    // every row.
    std::string rowText(int16_t y) const;
    std::string screenText() const;
    int16_t cols() const { return cols_; }
    int16_t rows() const { return rows_; }
    int16_t cursorX() const { return cursorX_; }
    int16_t cursorY() const { return cursorY_; }
    int cursorSize() const { return cursorSize_; }
    bool cursorVisible() const { return cursorVisible_; }
    uint32_t inputMode() const { return inputMode_; }
    bool restored() const { return restored_; }
    bool wasCreated() const { return created_; }
    bool wasActivated() const { return activated_; }
    size_t pendingEvents() const { return script_.size(); }
    // The events the program has taken from the script so far.
    size_t eventsRead() const { return eventsRead_; }
    void clearLogs();

    // --- the console ---
    int lastError() const override { return lastError_; }
    bool errorText(int code, std::string& text) override;
    bool createScreen() override;
    bool activateScreen() override;
    bool closeScreen() override;
    bool isScreenOpen() const override { return open_; }
    bool getScreenInfo(ScreenBufferInfo& info) override;
    bool largestWindowSize(int16_t& cols, int16_t& rows) override;
    bool setWindowRect(int16_t right, int16_t bottom) override;
    bool setBufferSize(int16_t cols, int16_t rows) override;
    bool setTextAttribute(uint8_t attr) override;
    bool fillCharacter(uint8_t ch, int count, int16_t x, int16_t y) override;
    bool fillAttribute(uint8_t attr, int count, int16_t x, int16_t y) override;
    bool writeRect(int16_t x, int16_t y, int16_t w, int16_t h, const Cell* cells) override;
    bool readRect(int16_t x, int16_t y, int16_t w, int16_t h, Cell* cells) override;
    bool setCursorPosition(int16_t x, int16_t y) override;
    bool getCursorInfo(int& size, bool& visible) override;
    bool setCursorInfo(int size, bool visible) override;
    bool setTitle(std::string_view title) override;
    bool getInputMode(uint32_t& mode) override;
    bool setInputMode(uint32_t mode) override;
    int readInput(InputEvent& event, int timeoutMs) override;
    bool clipboardText(std::string& text) override;
    void bell() override;
    int messageBox(std::string_view title, std::string_view text, BoxButtons buttons,
                   BoxIcon icon) override;
    void restoreTerminal() override;

protected:
    void writeTerminal(std::string_view text) override;

private:
    // Logs the call and answers true when it is to fail (lastError set).
    bool fails(const char* call);
    bool inside(int16_t x, int16_t y) const;

    int16_t cols_, rows_;
    int16_t createCols_, createRows_;
    int16_t largestCols_, largestRows_;
    int16_t windowRight_ = 0, windowBottom_ = 0;
    std::vector<Cell> cells_;
    uint8_t attribute_ = 7;
    int16_t cursorX_ = 0, cursorY_ = 0;
    int cursorSize_ = 25;
    bool cursorVisible_ = true;
    uint32_t inputMode_ = kProcessedInput | kLineInput | kEchoInput;
    bool open_ = false, created_ = false, activated_ = false, restored_ = false;
    int lastError_ = 0;
    std::string title_, terminal_;
    std::string clipboard_;
    bool clipboardAvailable_ = false;
    std::map<std::string, std::pair<int, int>> failures_;  // call -> (error, times)
    std::map<int, std::string> errorTexts_;
    std::deque<InputEvent> script_;
    size_t eventsRead_ = 0;
    std::deque<int> boxAnswers_;
    std::vector<RectWrite> rects_;
    std::vector<std::string> calls_;
    std::vector<Box> boxes_;
    int bells_ = 0;
    std::function<void(int)> waitHook_;
};

}  // namespace plat
