// The page engine's services to the fields and pages: field texts and grid
// cells written at their places, the mark of a configuration location, and
// messages shown as information boxes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ctrlcfg/configpage.h"
#include "ui/boxchars.h"

// Gives the caller something to display even when readTextEntry returns 0: the buffer then holds "
// message 598", for example, and the result 0 tells the two cases apart. If masking leaves a size
// of 0, nothing is written, not even a terminator.
uint16_t messageTextOrNumber(uint16_t number, uint16_t capacity, char* text) {
    if (text == nullptr || capacity == 0) return 0;
    const auto size = static_cast<uint16_t>(capacity & kCapacityMask);
    const uint16_t found = size > 0 ? readTextEntry(number, size, text) : 0;
    if (found != 0) return found;
    std::snprintf(text, size, " message %u", static_cast<unsigned>(number));
    return 0;
}

// The position packs the row in the high byte and the column in the low byte, so 0x0512 is row 5,
// column 18. Unless kFieldTextKeepCursor is set, the cursor goes to the start of the text, and the
// low five option bits are kept as its kind.
void writeFieldText(uint16_t options, uint16_t position, const char* text) {
    if (text == nullptr) return;
    const auto column = static_cast<int16_t>(position & 0xFF);
    const auto row = static_cast<int16_t>(position >> 8);
    const auto window = static_cast<int16_t>(g_configWindow);
    win_writeText(window, column, row, g_fieldAttribute, text);
    if (options & kFieldTextKeepCursor) return;
    g_fieldCursorColumn = static_cast<uint16_t>(column);
    g_fieldCursorRow = static_cast<uint16_t>(row);
    g_fieldCursorKind = options & 31;
    win_setCursor(window, column, row);
}

// The low five bits of the position are the cell and the next five the row; the low five option
// bits pick the grid's origin. A blank column follows every ten cells with kGridTens, otherwise
// every eight: position 81 is row 2, cell 17, drawn 18 or 19 columns right of the origin.
void drawGridText(uint16_t options, uint16_t position, uint8_t character) {
    const uint16_t origin = g_gridOrigins[options & 31];
    if (origin == kNoGridOrigin) return;
    const int cell = position & 31;
    int column = (origin & 0xFF) + cell;
    const int row = (origin >> 8) + ((position >> 5) & 31);
    char text[kPageLabelLength + 1] = {};
    if (options & kGridTens) {
        column += cell / 10;
        text[0] = static_cast<char>(character);
    } else if (options & kGridLabel) {
        column -= 5;
        const uint16_t label = g_basicDataValues != nullptr ? g_basicDataValues[kValueLabel] : 0;
        // A label number out of range leaves the text empty, and the test below then draws
        // nothing. The array's extra byte stays zero and ends the copied label.
        if (label < kPageLabelCount) std::memcpy(text, g_pageLabelTexts[label], kPageLabelLength);
    } else {
        column += cell / 8;
        text[0] = static_cast<char>(character);
    }
    if (column < 0 || text[0] == '\0') return;
    writeFieldText(options, static_cast<uint16_t>((row & 0xFF) << 8 | (column & 0xFF)), text);
}

// The top four bits of the location choose the kind of mark and the low nine the slot: 0x3025
// opens the point list for 0x25. The slot is set before pageCondition is asked and is put back
// with the attribute at the end, so the page's own position survives.
void markLocation() {
    const uint16_t location = g_markLocation;
    const uint16_t savedSlot = g_configSlot;
    const uint16_t savedAttribute = g_fieldAttribute;
    g_configSlot = location & 0x1FF;
    if (pageCondition(4)) {
        switch (location & 0xF000) {
        case 0x1000: drawPulseCell(0); break;
        case 0x2000: drawOutputPairMark(); break;
        case 0x3000:
            g_configFlags |= kFlagGroupMark;
            showPointList(location & 0x1FF);
            break;
        case 0x4000: drawSignalGroupMark(); break;
        default: break;
        }
    }
    // A mark is drawn once more at the next redraw of its page and then
    // goes, so that no later page (nor a later redraw of its own) brings
    // it, or the point list it opened, back.
    g_markLocation = 0;
    g_fieldAttribute = savedAttribute;
    g_configSlot = savedSlot;
}

// ---------------------------------------------------------------------------
// Information boxes of a message
// ---------------------------------------------------------------------------

namespace {

constexpr uint16_t kInfoTextCapacity = 1000;
constexpr int kInfoBoxBottomRow = 19;
constexpr int kInfoBoxMostLines = 18;
constexpr uint16_t kInfoWindowFrame = 1;
constexpr uint16_t kInfoWindowFailed = 902;

// The wrapped lines of a message, each already indented as its flags say.
std::vector<std::string> wrappedInfoMessage(uint16_t message, int width) {
    // The spare zero byte keeps the text terminated even when the whole capacity is used.
    std::vector<char> text(kInfoTextCapacity + 1, '\0');
    messageTextOrNumber(message, kInfoTextCapacity, text.data());
    const size_t length = strnlen(text.data(), kInfoTextCapacity);
    std::vector<uint16_t> words(2 * length + 2);
    const uint16_t n = wrapTextLines(text.data(), words.data(), static_cast<uint16_t>(width & 0xFF),
                                     static_cast<uint16_t>(length & kWrapOffsetBits));
    std::vector<std::string> lines;
    // Each line takes two words, first the character count, then the offset with the indent flags.
    // Lines beyond kInfoBoxMostLines are dropped.
    for (uint16_t i = 0; i + 1 < n && static_cast<int>(lines.size()) < kInfoBoxMostLines; i += 2) {
        const size_t count = words[i] & 0xFF;
        const size_t offset = std::min<size_t>(words[i + 1] & kWrapOffsetBits, length);
        std::string line = (words[i + 1] & (kWrapIndented | kWrapContinuation)) ? "  " : "";
        line.append(text.data() + offset, std::min(count, length - offset));
        // Pads short lines and also cuts an indented one that grew past the width, so the right
        // border stays aligned.
        line.resize(static_cast<size_t>(width), ' ');
        lines.push_back(line);
    }
    return lines;
}

std::string infoBoxTopLine(int width) {
    std::string line(1, box::kTopLeft);
    line.append(static_cast<size_t>(width), box::kHorizontal);
    line.push_back(box::kTopRight);
    // The offset counts the corner: at width 40 the title starts at 18, with 17 dashes on either
    // side.
    if (width > 6) line.replace(static_cast<size_t>((width - 6 + 2) / 2), 6, " Info ");
    return line;
}

}  // namespace

// The low twelve option bits have two meanings: the window to draw into, or, with
// kInfoBoxOwnWindow, the number of the question asked while the box is open. Only that question
// yields an answer; the other paths return 0.
uint16_t showInfoMessage(uint16_t options, uint16_t message, uint16_t width) {
    const int w = std::clamp<int>(width, 1, 76);
    const std::vector<std::string> lines = wrappedInfoMessage(message, w);
    const int count = static_cast<int>(lines.size());
    const int column = (options & kInfoBoxLeft) ? 4 : std::max(0, 75 - w);
    // The box grows upwards from a fixed last text row: five lines put the top border on row 14,
    // the text on 15 to 19 and the bottom border on 20.
    const int top = std::max(0, kInfoBoxBottomRow - count);

    if (!(options & kInfoBoxOwnWindow)) {
        const auto window = static_cast<int16_t>(options & 0x0FFF);
        int row = top;
        const std::string topLine = infoBoxTopLine(w);
        win_writeText(window, static_cast<int16_t>(column), static_cast<int16_t>(row++), kAttrWindow, topLine.c_str());
        for (const std::string& line : lines) {
            const std::string shown = std::string(1, box::kVertical) + line + box::kVertical;
            win_writeText(window, static_cast<int16_t>(column), static_cast<int16_t>(row++), kAttrWindow,
                          shown.c_str());
        }
        std::string bottom(1, box::kBottomLeft);
        bottom.append(static_cast<size_t>(w), box::kHorizontal);
        bottom.push_back(box::kBottomRight);
        win_writeText(window, static_cast<int16_t>(column), static_cast<int16_t>(row), kAttrWindow, bottom.c_str());
        return 0;
    }

    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorEditorPassive, kInfoWindowFrame, g_colorEditorPassive, static_cast<int16_t>(column),
                   static_cast<int16_t>(top), static_cast<int16_t>(w + 2), static_cast<int16_t>(count + 2))) {
        showMessage(kMsgLine, kInfoWindowFailed);
        return 0;
    }
    const auto window = static_cast<int16_t>(handle);
    if (w > 6) win_writeText(window, static_cast<int16_t>((w - 6 + 2) / 2), 0, kAttrWindow, " Info ");
    for (int i = 0; i < count; ++i)
        win_writeText(window, 1, static_cast<int16_t>(i + 1), kAttrWindow, lines[static_cast<size_t>(i)].c_str());
    win_show(window);
    const uint16_t kind = (options & kInfoBoxDefaultYes) ? kMsgQuestionYes : kMsgQuestionNo;
    const uint16_t answer = showMessage(kind, options & 0x0FFF);
    // Closed only after the answer, so the information stays open during the question.
    win_close(window);
    return answer;
}
