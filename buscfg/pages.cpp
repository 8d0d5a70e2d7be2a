// The page machinery of the device-specific configuration: building a page
// into the device form view, locating a field position in it, keeping the
// cursor on the editable places, and the field texts both device handlers
// write.
#include "buscfg/pages.h"

#include <algorithm>
#include <cstring>

#include "buscfg/bustexts.h"
#include "buscfg/catalogueviews.h"
#include "buscfg/fieldeditor.h"
#include "buscfg/model.h"
#include "buscfg/views.h"

namespace {

// The editable lines and columns of each page form.
struct PageLimits {
    // Matched against the form number passed to clampPageCursor; a form without a row here has its
    // cursor left alone.
    uint16_t form;
    int16_t firstLine;
    int16_t lastLine;
    // Lies between firstLine and lastLine, so clamping alone cannot keep the cursor off it.
    int16_t skippedLine;  // 0 none
    int16_t columns;
    // One line with a column limit of its own (0 none).
    int16_t ownLine;
    int16_t ownColumns;
};

constexpr PageLimits kPageLimits[] = {
    {4001, 1, 1, 0, 1, 0, 0},   {4002, 5, 7, 6, 8, 7, 1},   {4003, 6, 7, 0, 8, 0, 0},
    {4004, 5, 6, 0, 8, 0, 0},   {4005, 6, 7, 0, 8, 0, 0},   {4011, 4, 5, 0, 16, 0, 0},
    {4012, 4, 10, 6, 16, 0, 0}, {4015, 5, 5, 0, 8, 0, 0},
};

void setWord(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Keeps the last two decimal digits, so 95 gives "95" and 100 gives "00". Nothing is written
// unless both digits fit; the text never grows.
void putTwoDigits(std::string& text, size_t at, uint16_t value) {
    if (at + 1 >= text.size()) return;
    text[at] = static_cast<char>('0' + value / 10 % 10);
    text[at + 1] = static_cast<char>('0' + value % 10);
}

}  // namespace

// Field 3 with its mark at offset 12 gives 0x030C. The field number has to fit in the high byte,
// because the cast drops anything above it.
uint16_t locatePagePosition(const PageForm& form, int16_t line, int16_t column, char mark) {
    if (line < 1 || static_cast<size_t>(line) > form.lines.size()) return kPageNoLine;
    const PageLine& pageLine = form.lines[static_cast<size_t>(line - 1)];
    if (pageLine.field == 0) return kPageNoField;
    const std::string_view text(pageLine.text);
    // 'x' and '0' fields are found by their first mark; bit rows by the
    // column-th '.'.
    const int16_t wanted = mark == '.' ? column : 1;
    if (wanted < 1) return kPageNoMark;
    int16_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The count advances only on a mark, since the comparison before it short-circuits: in "..
        // ." column 3 is found at offset 4.
        if (text[i] != mark || ++seen != wanted) continue;
        return static_cast<uint16_t>(pageLine.field << 8 | (i & 0xFF));
    }
    return kPageNoMark;
}

uint16_t clampPageCursor(uint16_t formNumber, BusView& view) {
    const PageLimits* limits = nullptr;
    for (const PageLimits& l : kPageLimits)
        if (l.form == formNumber) limits = &l;
    if (limits == nullptr) return 0;
    int16_t column = 0;
    const int16_t row = getViewCursor(&column, view);
    const int16_t line = std::clamp(row, limits->firstLine, limits->lastLine);
    int16_t columns = limits->columns;
    if (limits->ownLine != 0 && line == limits->ownLine) columns = limits->ownColumns;
    const auto place = static_cast<int16_t>(std::clamp<int16_t>(column, 1, columns));
    if (line != row || place != column) setViewCursor(line, place, view);
    return limits->skippedLine != 0 && line == limits->skippedLine ? 1 : 0;
}

// Without a session or model nothing changes, the line counter included. Without view content the
// texts, counter and form result are still produced.
void buildPage(const PageForm& form, DeviceCursor& cursor,
               const std::function<void(uint16_t field, std::string& text)>& fill) {
    BusSession* session = cursor.session;
    if (session == nullptr || session->model == nullptr) return;
    BusConfigModel& model = *session->model;
    BusView* view = session->views[kFormView];
    const uint16_t area = model.header(ModelWord::TextAreaOffset);
    const uint16_t used = model.header(ModelWord::TextAreaUsed);
    uint16_t offset = 0;
    uint16_t widest = 0;
    uint16_t words = 2;
    cursor.formLineCount = 1;
    // Line 0 of the view is the empty line above the form.
    if (view != nullptr && view->content != nullptr) {
        setWord(view->content, kFormLinePlain);
        setWord(view->content + 2, 0);
    }
    for (const PageLine& pageLine : form.lines) {
        std::string text(pageLine.text);
        if (pageLine.field != 0) fill(pageLine.field, text);
        // Measured after the fill, which may change the length, and capped at 255 because the
        // entry keeps it in its low byte.
        const auto length = static_cast<uint16_t>(std::min<size_t>(text.size(), 0xFF));
        // The text goes behind the used part of the area, but the used count is not advanced here,
        // so building again with the same count overwrites the previous page.
        const uint32_t at = static_cast<uint32_t>(area) + used + offset;
        // Tests the text with its NUL and the 4-byte table entry before either is written. A line
        // that does not fit ends the page early, and the result below then covers only the lines
        // done.
        if (at + length + 1 > model.capacity() || 4u * (words / 2 + 1) > kFormContentBytes) break;
        for (uint16_t i = 0; i < length; ++i) model.setByte(at + i, static_cast<uint8_t>(text[i]));
        model.setByte(at + length, 0);
        if (view != nullptr && view->content != nullptr) {
            setWord(view->content + 2u * words, static_cast<uint16_t>(kFormLinePlain | length));
            setWord(view->content + 2u * words + 2, offset);
        }
        words = static_cast<uint16_t>(words + 2);
        widest = std::max(widest, length);
        offset = static_cast<uint16_t>(offset + length + 1);
        ++cursor.formLineCount;
    }
    if (session->catalogue != nullptr && session->catalogue->formResult != nullptr) {
        uint16_t* result = session->catalogue->formResult;
        // Lines of 10 and 20 characters give 32 bytes of text with their NULs, width 20 and 6 line
        // words.
        result[0] = offset;
        result[1] = widest;
        result[2] = 0;
        result[3] = widest;
        result[4] = words;
    }
}

bool isPageInput(uint16_t action, const BusView& view) {
    return (action & kActionKindBits) != kActionOtherKey || navigationClass(view) == kKeyClassOther;
}

// With address word 0x125, "xx?b" becomes "37.a"; with 0x25 it becomes "37 b". A '?' that ends the
// text turns blank even with a channel bit.
void formatFormAddress(std::string& text, uint16_t addressWord) {
    const size_t at = text.find("xx");
    if (at == std::string::npos) return;
    putTwoDigits(text, at, addressWord & kAddressBits);
    const size_t after = at + 2;
    if (after >= text.size() || text[after] != '?') return;
    if ((addressWord & 0x300) != 0 && after + 1 < text.size()) {
        text[after] = '.';
        text[after + 1] = 'a';
    } else {
        text[after] = ' ';
    }
}

void formatChannelAddresses(std::string& text, uint16_t addressWord) {
    for (size_t at = text.find("xx"); at != std::string::npos; at = text.find("xx", at + 2))
        putTwoDigits(text, at, addressWord & kAddressBits);
}

// Calls shown once per mark from left to right. A replaced character is not looked at again, so
// shown may return the mark itself.
void formatMaskRow(std::string& text, char mark, const std::function<char(int n)>& shown) {
    int n = 0;
    for (char& c : text)
        if (c == mark) c = shown(n++);
}
