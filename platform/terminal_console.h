// The console on a real terminal, drawn with ncursesw.
//
// The screen is 80 columns and the largest of 50, 43 and 25 rows that fits,
// at the top left of a larger terminal; a terminal smaller than 80 x 25
// reports its real size.  Cells are converted from code page 850 to Unicode
// and attributes to the terminal's colours.  Input is read as the terminal's
// raw bytes.
//
// Drawing calls change the screen buffer only; the terminal is brought up
// to date when the program is about to wait for input, at most every
// kScreenUpdateIntervalMs while it works without waiting, and before the
// screen closes.
#pragma once

#include <memory>

#include "platform/console.h"

namespace plat {

// The shortest time between two updates of the terminal while the program
// works without waiting for input.
constexpr int kScreenUpdateIntervalMs = 50;

class TerminalConsole : public Console {
public:
    TerminalConsole();
    ~TerminalConsole() override;

    int lastError() const override;
    bool errorText(int code, std::string& text) override;
    bool createScreen() override;
    bool activateScreen() override;
    bool closeScreen() override;
    bool isScreenOpen() const override;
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
    void showNow() override;
    void bell() override;
    int messageBox(std::string_view title, std::string_view text, BoxButtons buttons,
                   BoxIcon icon) override;
    void restoreTerminal() override;

protected:
    void writeTerminal(std::string_view text) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
