// The pages of the device-specific configuration: small forms that the
// 8-input/8-output and the 16-input devices show in the device form view.
// A page is a form record: its number (also its help number), its title and
// its lines of {field, text}.  Field 0 is a plain line; any other number
// names the kind of field whose editable marks ('.', 'x' or '0') stand in
// the line text.  Only the device handlers and their tests use this header.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

struct BusView;
struct DeviceCursor;

struct PageLine {
    uint16_t field;
    const char* text;  // code page 850
};

struct PageForm {
    uint16_t number;
    const char* title;
    std::span<const PageLine> lines;
};

// Codes of a position that does not exist: the line is 0 or beyond the
// form; the line has no field; the line has no such mark.
inline constexpr uint16_t kPageNoLine = 0x7FF1;
inline constexpr uint16_t kPageNoField = 0x7FF2;
inline constexpr uint16_t kPageNoMark = 0x7FF3;

// The page state's changed word (the catalogue's changedWord while a page
// is open): what the edits did, page 0 answered, the state loaded.
inline constexpr uint16_t kMarked = 0x01;
inline constexpr uint16_t kUnmarked = 0x02;
inline constexpr uint16_t kValueSet = 0x04;
inline constexpr uint16_t kPageAnswered = 0x40;
inline constexpr uint16_t kStateLoaded = 0x80;

// The position of a form line (counted from 1) and a column (1-based): for
// a mark '.' the column-th '.' of the line text, for 'x' and '0' the first
// of them.  (field << 8) | the mark's offset in the line, or one of the
// codes above.
uint16_t locatePagePosition(const PageForm& form, int16_t line, int16_t column, char mark);

// Keeps the form view's cursor on the editable lines and columns of the
// form (by its number); the cursor is set again only when it had to move.
// 1 on a line that is skipped (the view moves on), else 0.
uint16_t clampPageCursor(uint16_t formNumber, BusView& view);

// Builds the page into the form view of the cursor's session: each line's
// text, with its fields filled by `fill` (the field number and a copy of
// the line text to fill in place), goes NUL-terminated into the model's
// view text area, and its entry (0x5200 | length, offset) into the view's
// line table from line 1 on; line 0 stays empty.  The form result record
// of the session's catalogue gets the text length, the widest line as
// label and text width, and the line words used.  The form's line counter
// of the cursor counts the lines done plus 1.
void buildPage(const PageForm& form, DeviceCursor& cursor,
               const std::function<void(uint16_t field, std::string& text)>& fill);

// Whether an edit action of the page is input: the form view hands a page
// every key, its cursor and function keys too (action 0x6500, the key in
// the view's lastKey) after the cursor has moved; those are no input and
// must change nothing.
bool isPageInput(uint16_t action, const BusView& view);

// Field texts shared by the device pages.
// The device address (bits 0-6) as two digits into the first "xx" of the
// text; where that "xx" is followed by '?', the '?' and the character after
// it become ".a" when the address word has a channel bit (0x100 or 0x200),
// else the '?' becomes a blank.
void formatFormAddress(std::string& text, uint16_t addressWord);
// Every "xx" of the text gets the address, as in "xx.A" and "xx.B".
void formatChannelAddresses(std::string& text, uint16_t addressWord);
// The n-th mark of the text (counted from 0) becomes shown(n); only marks
// are written, so nothing beyond the row's frame changes.
void formatMaskRow(std::string& text, char mark, const std::function<char(int n)>& shown);
