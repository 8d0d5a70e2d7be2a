// The printer-file editor: a full-screen form over the fields of a printer
// file (name, two description lines, page width and length, the fourteen
// control-string lines) and a second screen with the character translation
// table.  The editor works on its own copy of the file's contents; leaving
// it saves the file when something was changed, and never loads it into
// the session ("Load printer file" does that).
//
// Each key is read by the form first: Up and Down move between the fields,
// F3 opens the table, F4 starts over from the defaults, Esc or an Alt
// hotkey leaves; any other key goes to the field editor of the current
// field, which runs from the caret until the field is left.  The field's
// key filter decides what it takes.
#include "print/printerfileeditor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "print/messages.h"
#include "print/print.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// The soft-key bar of the editor, with all ten keys, and without F3 while
// the table screen runs.
constexpr uint16_t kSoftKeyContext = 14;
constexpr uint16_t kAllKeys = 0x3FF;
constexpr uint16_t kF3Bit = 0x080;

// The range that the number filter knows nothing of: internal error "DD".
constexpr const char* kRangeErrorLocation = "DD";

// The form's fields.
enum class FieldKind { Name, Description, Number, ControlLine };
struct FormField {
    int16_t column;
    int16_t row;
    int16_t width;
    FieldKind kind;
    uint16_t range;
};
constexpr int16_t kControlColumn = 25;
constexpr int16_t kFirstControlRow = 9;
constexpr int16_t kControlWidth = 55;

FormField formField(int16_t field) {
    switch (field) {
        case 0: return {14, 1, kPrinterNameLength, FieldKind::Name, 0};
        case 1: return {0, 2, kDescriptionSize - 1, FieldKind::Description, 0};
        case 2: return {0, 3, kDescriptionSize - 1, FieldKind::Description, 0};
        case 3: return {30, 5, kNumberFieldSize - 1, FieldKind::Number, kRangeCharactersPerLine};
        case 4: return {30, 6, kNumberFieldSize - 1, FieldKind::Number, kRangeLinesPerPage};
        default:
            return {kControlColumn, static_cast<int16_t>(kFirstControlRow + field - kFirstControlField),
                    kControlWidth, FieldKind::ControlLine, 0};
    }
}

char* fieldText(PrinterSettings& settings, int16_t field) {
    switch (field) {
        case 0: return settings.name;
        case 1: return settings.descriptions[0];
        case 2: return settings.descriptions[1];
        case 3: return settings.width;
        case 4: return settings.length;
        default: return settings.controlLines[field - kFirstControlField];
    }
}
const char* fieldText(const PrinterSettings& settings, int16_t field) {
    return fieldText(const_cast<PrinterSettings&>(settings), field);
}

FieldValidator filterOf(FieldKind kind) {
    switch (kind) {
        case FieldKind::Name: return checkPrinterFileNameKey;
        case FieldKind::Description: return checkDescriptionKey;
        case FieldKind::Number: return checkPrinterNumber;
        default: return checkControlStringLine;
    }
}

// The "_" template of a field of the width.
const char* fieldTemplate(int16_t width) {
    static const std::string underscores(kFieldMaxWidth, '_');
    return underscores.c_str() + (kFieldMaxWidth - width);
}

// The labels at column 0: row and text.
struct Label {
    int16_t row;
    const char* text;
};
constexpr Label kLabels[] = {
    {1, "Printer file: "},
    {5, "Characters per line: "},
    {6, "Lines per page: "},
    {8, "Printer initialization string: "},
    {9, "Start of printing: "},
    {11, "End of printing: "},
    {13, "Start of new page: "},
    {15, "Start of Header: "},
    {17, "End of Header: "},
    {19, "Start of Footer: "},
    {21, "End of Footer: "},
};

PrinterFieldData& record(FieldEditData& data) { return static_cast<PrinterFieldData&>(data); }

bool isDigit(uint16_t key) { return key >= '0' && key <= '9'; }
// Keys of the field editor's own that every filter takes: the control
// characters (Enter, Esc, Backspace, Tab) and the keys that delete or
// switch the insert mode.
bool isEditingKey(uint16_t key) {
    return key < ' ' || key == 127 || key == kKeyDel || key == kKeyInsert;
}

// F3 and F4 leave the field for the form.
uint16_t leaveFor(FieldEditData& data) {
    record(data).pendingKey = data.key;
    return kFieldAcceptAndEnd;
}

uint16_t refuse(uint16_t message) {
    showMessage(kMsgLine, message);
    return kFieldReject;
}

// The check of a whole control-string line: 1, or 0 with the caret on the
// first character that is no digit, blank or comma (394), or on the first
// number above 255 (235).
uint16_t checkWholeControlLine(FieldEditData& data) {
    const char* text = data.buffer;
    const auto length = static_cast<int16_t>(std::strlen(text));
    for (int16_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (!(isDigit(static_cast<uint8_t>(c)) || c == ' ' || c == ',')) {
            data.caret = i;
            return refuse(msg::kDigitsHere);
        }
    }
    for (int16_t i = 0; i < length;) {
        if (!isDigit(static_cast<uint8_t>(text[i]))) {
            ++i;
            continue;
        }
        const int16_t start = i;
        int value = 0;
        for (; i < length && isDigit(static_cast<uint8_t>(text[i])); ++i)
            value = std::min(value * 10 + (text[i] - '0'), 1000);
        if (value > 255) {
            data.caret = start;
            return refuse(msg::kNumberOutOfRange);
        }
    }
    return kFieldAccept;
}

// The value range of a number field: false for a range the filter does
// not know.
bool rangeOf(uint16_t range, int& low, int& high, uint16_t& message) {
    switch (range) {
        case kRangeTableCell:
            low = 0;
            high = 255;
            message = msg::kNumberOutOfRange;
            return true;
        case kRangeCharactersPerLine:
            low = kMinPageWidth;
            high = kMaxPageWidth;
            message = msg::kTemplateWidthRange;
            return true;
        case kRangeLinesPerPage:
            low = kMinPageLength;
            high = kMaxPageLength;
            message = msg::kPageLengthRange;
            return true;
        default: return false;
    }
}

// The form's window, the foot line and what the editor keeps while it runs.
class PrinterFileEditor {
public:
    PrinterFileEditor(SessionRecord& session, PrinterSettings& settings)
        : session_(session), settings_(settings) {}
    ~PrinterFileEditor() { win_closeEach({&form_, &foot_}); }
    PrinterFileEditor(const PrinterFileEditor&) = delete;
    PrinterFileEditor& operator=(const PrinterFileEditor&) = delete;

    bool open() {
        foot_ = openFunctionKeyFoot(kSoftKeyContext, kAllKeys);
        if (foot_ < 0) return false;
        ScreenInfo screen{};
        win_getScreenInfo(&screen);
        uint16_t handle = kWinOnTop;
        if (setwindow(&handle, g_colorEditorPassive, 0, g_colorEditorPassive, 0, 0,
                      static_cast<int16_t>(screen.columns), static_cast<int16_t>(screen.rows - 2)) != 1) {
            showMessage(kMsgLine, msg::kNoMoreWindows);
            return false;
        }
        form_ = static_cast<int16_t>(handle);
        win_show(form_);
        drawPrinterFileForm(form_, settings_);
        return true;
    }

    uint16_t run();

private:
    // Leaving: 1 and the result when the file was saved or needs no
    // saving, 0 when the form goes on.
    bool leave(uint16_t hotkey, uint16_t& result) {
        if (writePrinterFile(session_, modified_ != 0, settings_) == 1) {
            result = hotkey != 0 ? hotkey : 1;
            return true;
        }
        showMessage(kMsgStandingPrompt, msg::kPrinterFileNotSaved);
        field_ = 0;
        caret_ = 0;
        return false;
    }
    // F4: a fresh file from the defaults; the translation table stays.
    void startOver() {
        settings_.name[0] = '\0';
        std::memset(settings_.descriptions, 0, sizeof settings_.descriptions);
        std::memset(settings_.controlLines, 0, sizeof settings_.controlLines);
        std::snprintf(settings_.width, sizeof settings_.width, "132");
        std::snprintf(settings_.length, sizeof settings_.length, "70");
        drawPrinterFileForm(form_, settings_);
        field_ = 0;
        caret_ = 0;
        modified_ = kFieldModified;
    }
    // F3: the table screen, the bar without F3 meanwhile.
    int16_t table() {
        drawFunctionKeyBar(foot_, kSoftKeyContext, kAllKeys & ~kF3Bit);
        const int16_t result = editTranslationTable(settings_.table, tableColumn_, tableRow_, modified_);
        drawFunctionKeyBar(foot_, kSoftKeyContext, kAllKeys);
        return result;
    }
    void moveTo(int16_t field) {
        field_ = std::clamp<int16_t>(field, 0, kPrinterFormFields - 1);
    }

    SessionRecord& session_;
    PrinterSettings& settings_;
    int16_t foot_ = -1;
    int16_t form_ = -1;
    int16_t field_ = 0;
    int16_t caret_ = 0;
    uint16_t modified_ = 0;
    int16_t tableColumn_ = 0;
    int16_t tableRow_ = 0;
};

uint16_t PrinterFileEditor::run() {
    uint16_t result = 0;
    for (;;) {
        caret_ = limitPrinterFileCaret(caret_, field_, settings_);
        placePrinterFileCursor(form_, caret_, field_);
        uint16_t key = rkeyin();
        for (;;) {
            const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
            if (key == kKeyEsc || hotkey != 0) {
                if (leave(hotkey, result)) return result;
                break;
            }
            if (key == kKeyDown || key == kKeyDownAlt) {
                moveTo(static_cast<int16_t>(field_ + 1));
                break;
            }
            if (key == kKeyUp || key == kKeyUpAlt) {
                moveTo(static_cast<int16_t>(field_ - 1));
                break;
            }
            if (key == kKeyF3) {
                const int16_t left = table();
                if (left != 0) {
                    key = static_cast<uint16_t>(left);  // an Alt hotkey leaves the editor
                    continue;
                }
                break;
            }
            if (key == kKeyF4) {
                startOver();
                break;
            }
            if (key >= kKeyF1 && key <= kKeyF10) break;  // the other function keys do nothing

            // Every other key is the field's.
            pushKey(key);
            uint16_t pending = 0;
            const uint16_t edited = editPrinterFileField(form_, caret_, field_, settings_, modified_, pending);
            if (edited == kFieldEnter || edited == kFieldDown) {
                moveTo(static_cast<int16_t>(field_ + 1));
            } else if (edited == kFieldUp) {
                moveTo(static_cast<int16_t>(field_ - 1));
            } else if (edited == kFieldEsc || mainMenuHotkey(static_cast<int16_t>(edited)) != 0) {
                // The field dropped its unfinished edit; the form leaves.
                key = edited == kFieldEsc ? static_cast<uint16_t>(kKeyEsc) : edited;
                continue;
            } else if (pending != 0) {
                key = pending;
                continue;
            }
            break;
        }
    }
}

// --- the translation table screen ---

constexpr int16_t kTableWidth = 80;
constexpr int16_t kTableHeight = 24;
constexpr int kTableColumns = 10;
constexpr int kTableRows = 22;
constexpr int kFirstShownCode = 32;
constexpr uint8_t kVertical = 0xB3;   // │
constexpr uint8_t kTeeDown = 0xC2;    // ┬
constexpr uint8_t kTeeUp = 0xC1;      // ┴

int tableCode(int column, int row) { return kFirstShownCode + kTableRows * column + row; }
// Column c's cell starts at window column 8c (the code's first place; in
// column 0 that is the frame, so its code has two places); the value's
// three places begin at 8c + 4, the separator behind it at 8c + 7.
int16_t valueColumn(int column) { return static_cast<int16_t>(8 * column + 4); }

void drawTranslationCell(int16_t window, const std::array<uint8_t, 256>& table, int column, int row,
                         bool highlighted) {
    const int code = tableCode(column, row);
    char text[16];
    if (column == 0)
        std::snprintf(text, sizeof text, "%2d-%3d", code, table[static_cast<size_t>(code)]);
    else
        std::snprintf(text, sizeof text, "%3d-%3d", code, table[static_cast<size_t>(code)]);
    const auto x = static_cast<int16_t>(column == 0 ? 1 : 8 * column);
    win_writeText(window, x, static_cast<int16_t>(row + 1),
                  highlighted ? g_colorEditorActive : g_colorEditorPassive, text);
}

void drawTranslationTable(int16_t window, const std::array<uint8_t, 256>& table) {
    for (int c = 0; c < kTableColumns; ++c) {
        for (int r = 0; r < kTableRows; ++r) drawTranslationCell(window, table, c, r, false);
        if (c == kTableColumns - 1) continue;
        const auto x = static_cast<int16_t>(8 * c + 7);
        const char tee[2] = {static_cast<char>(kTeeDown), '\0'};
        const char bottom[2] = {static_cast<char>(kTeeUp), '\0'};
        const char line[2] = {static_cast<char>(kVertical), '\0'};
        win_writeText(window, x, 0, kAttrWindow, tee);
        for (int r = 0; r < kTableRows; ++r) win_writeText(window, x, static_cast<int16_t>(r + 1), kAttrWindow, line);
        win_writeText(window, x, kTableHeight - 1, kAttrWindow, bottom);
    }
}

// Edits the value of the cell (the digit that starts it is pending):
// Enter and Down store it and move down, Up stores and moves up, Left and
// Right at the ends of the field store and move sideways; Esc drops the
// edit; an Alt hotkey drops it and is the next key.
void editTranslationCell(int16_t window, std::array<uint8_t, 256>& table, int16_t& column, int16_t& row,
                         uint16_t& modified) {
    const int code = tableCode(column, row);
    char text[4] = {};
    int16_t caret = 0;
    PrinterFieldData data;
    data.range = kRangeTableCell;
    const uint16_t result = editField(window, valueColumn(column), static_cast<int16_t>(row + 1),
                                      g_colorEditorActive, 3, caret, "___", text, checkPrinterNumber, data,
                                      kFieldKeepOnTyping);
    if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(result))) {
        pushKey(hotkey);
        return;
    }
    int16_t dc = 0;
    int16_t dr = 0;
    switch (result) {
        case kFieldEnter:
        case kFieldDown: dr = 1; break;
        case kFieldUp: dr = -1; break;
        case kFieldOutAtStart: dc = -1; break;
        case kFieldOutAtEnd: dc = 1; break;
        default: return;  // Esc: nothing stored
    }
    const auto value = static_cast<uint8_t>(std::atoi(text));
    if (table[static_cast<size_t>(code)] != value) {
        table[static_cast<size_t>(code)] = value;
        modified = kFieldModified;
    }
    column = std::clamp<int16_t>(static_cast<int16_t>(column + dc), 0, kTableColumns - 1);
    row = std::clamp<int16_t>(static_cast<int16_t>(row + dr), 0, kTableRows - 1);
}

}  // namespace

bool isFieldNavigationKey(uint16_t key) {
    switch (key) {
        case kKeyHome: case kKeyUp: case kKeyPgUp: case kKeyLeft: case kKeyRight: case kKeyEnd:
        case kKeyDown: case kKeyPgDn: case 886: case 900: case kKeyUpAlt: case kKeyLeftAlt:
        case kKeyRightAlt: case kKeyDownAlt:
            return true;
        default: return false;
    }
}

uint16_t checkPrinterFileNameKey(FieldEditData& data) {
    const uint16_t key = data.key;
    if (data.event != kFieldEventKey || isEditingKey(key) || isFieldNavigationKey(key)) return kFieldAccept;
    if (key == kKeyF3 || key == kKeyF4) return leaveFor(data);
    if ((key >= 'A' && key <= 'Z') || isDigit(key) || key == '_' || key == '-') return kFieldAccept;
    return refuse(msg::kPrinterNameCharacters);
}

uint16_t checkDescriptionKey(FieldEditData& data) {
    if (data.event == kFieldEventKey && (data.key == kKeyF3 || data.key == kKeyF4)) return leaveFor(data);
    return kFieldAccept;
}

uint16_t checkPrinterNumber(FieldEditData& data) {
    if (data.event != kFieldEventKey) {
        int low = 0;
        int high = 0;
        uint16_t message = 0;
        if (!rangeOf(record(data).range, low, high, message)) {
            showMessage(kMsgLine, msg::kInternalError, kRangeErrorLocation);
            return kFieldReject;
        }
        const int value = std::atoi(data.buffer);
        if (value < low || value > high) return refuse(message);
        return kFieldAccept;
    }
    const uint16_t key = data.key;
    if (isEditingKey(key) || isFieldNavigationKey(key) || isDigit(key)) return kFieldAccept;
    if (key == kKeyF4) return leaveFor(data);
    return refuse(msg::kDigitsHere);
}

uint16_t checkControlStringLine(FieldEditData& data) {
    if (data.event != kFieldEventKey) return checkWholeControlLine(data);
    const uint16_t key = data.key;
    if (isEditingKey(key) || isFieldNavigationKey(key) || isDigit(key) || key == ' ' || key == ',')
        return kFieldAccept;
    if (key == kKeyF4) return leaveFor(data);
    if (key == kKeyF3) {
        if (checkWholeControlLine(data) != kFieldAccept) return kFieldReject;
        return leaveFor(data);
    }
    return refuse(msg::kDigitsHere);
}

void drawPrinterFileForm(int16_t window, PrinterSettings& settings) {
    win_repaintFrom(window, 0, 0);
    for (const Label& label : kLabels) win_writeText(window, 0, label.row, kAttrWindow, label.text);
    for (int16_t f = 0; f < kPrinterFormFields; ++f) {
        const FormField field = formField(f);
        int16_t caret = 0;
        editField(window, field.column, field.row, kAttrWindow, field.width, caret, fieldTemplate(field.width),
                  fieldText(settings, f), "", kFieldShowOnly);
    }
}

int16_t limitPrinterFileCaret(int16_t caret, int16_t field, const PrinterSettings& settings) {
    const FormField f = formField(field);
    const auto length = static_cast<int16_t>(strnlen(fieldText(settings, field), static_cast<size_t>(f.width)));
    return std::clamp<int16_t>(caret, 0, std::min<int16_t>(length, static_cast<int16_t>(f.width - 1)));
}

void placePrinterFileCursor(int16_t window, int16_t caret, int16_t field) {
    const FormField f = formField(field);
    win_setCursor(window, static_cast<int16_t>(f.column + caret), f.row);
    win_cursorOn();
}

uint16_t editPrinterFileField(int16_t window, int16_t& caret, int16_t field, PrinterSettings& settings,
                              uint16_t& modified, uint16_t& pendingKey) {
    const FormField f = formField(field);
    PrinterFieldData data;
    data.range = f.range;
    data.modifiedFlag = &modified;
    const uint16_t result = editField(window, f.column, f.row, kAttrWindow, f.width, caret,
                                      fieldTemplate(f.width), fieldText(settings, field), filterOf(f.kind),
                                      data, kFieldKeepInside);
    pendingKey = data.pendingKey;
    return result;
}

int16_t editTranslationTable(std::array<uint8_t, 256>& table, int16_t& column, int16_t& row,
                             uint16_t& modified) {
    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    uint16_t handle = kWinOnTop;
    if (screen.rows < 25 || screen.columns < kTableWidth ||
        setwindow(&handle, g_colorEditorPassive, 1, g_colorEditorPassive, 0, 0, kTableWidth, kTableHeight) != 1) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    const auto window = static_cast<int16_t>(handle);
    win_show(window);
    drawTranslationTable(window, table);
    column = std::clamp<int16_t>(column, 0, kTableColumns - 1);
    row = std::clamp<int16_t>(row, 0, kTableRows - 1);
    for (;;) {
        drawTranslationCell(window, table, column, row, true);
        win_setCursor(window, valueColumn(column), static_cast<int16_t>(row + 1));
        const uint16_t key = rkeyin();
        drawTranslationCell(window, table, column, row, false);
        if (key == kKeyEsc) break;
        if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key))) {
            win_close(window);
            return static_cast<int16_t>(hotkey);
        }
        if (key == kKeyUp || key == kKeyUpAlt) row = std::max<int16_t>(0, static_cast<int16_t>(row - 1));
        else if (key == kKeyDown || key == kKeyDownAlt) row = std::min<int16_t>(kTableRows - 1, static_cast<int16_t>(row + 1));
        else if (key == kKeyLeft || key == kKeyLeftAlt) column = std::max<int16_t>(0, static_cast<int16_t>(column - 1));
        else if (key == kKeyRight || key == kKeyRightAlt) column = std::min<int16_t>(kTableColumns - 1, static_cast<int16_t>(column + 1));
        else if (key == kKeyF4) {
            table = defaultTranslationTable();
            drawTranslationTable(window, table);
            column = 0;
            row = 0;
            modified = kFieldModified;
        } else if (isDigit(key)) {
            // The cell's field goes when the edit ends: the cell is drawn
            // anew with its value, stored or not.
            const int16_t editedColumn = column;
            const int16_t editedRow = row;
            pushKey(key);
            editTranslationCell(window, table, column, row, modified);
            drawTranslationCell(window, table, editedColumn, editedRow, false);
        } else {
            showMessage(kMsgLine, msg::kDigitsHere);
        }
    }
    win_close(window);
    return 0;
}

uint16_t editPrinterFile(SessionRecord& session) {
    char chosen[kListNameBytes] = {};
    const int16_t picked = choosePrinterFileName(chosen);
    if (picked != 1) return static_cast<uint16_t>(picked);
    // The name field holds 8 characters: a longer name of the list is cut,
    // and the file of the cut name is read (or the defaults).
    PrinterSettings settings;
    std::memcpy(settings.name, chosen, kPrinterNameLength);
    settings.name[kPrinterNameLength] = '\0';
    readPrinterFile(settings);
    PrinterFileEditor editor(session, settings);
    if (!editor.open()) return 0;
    return editor.run();
}
