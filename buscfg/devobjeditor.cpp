// The device-object table editor of the generic device types: up to 200
// entries (server class, instance, item) per device in the MFP side file,
// each column shown in hexadecimal, decimal or binary, and for type 0x7FC1
// the directory of the device's "devobj.mfp".  It opens only when the
// installation's access key follows within one to two seconds.
#include "buscfg/devobjeditor.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "buscfg/fieldeditor.h"
#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "buscfg/sidefiles.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "platform/system.h"
#include "shell/chooser.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

constexpr const char* kAccessKeyFile = "DEVOBJ.KEY";
constexpr const char* kObjectFileName = "devobj.mfp";
constexpr uint16_t kEditorHelp = 7612;
constexpr uint16_t kSoftKeyContext = 5532;
constexpr uint16_t kChooserFlags = 0x191;
constexpr uint16_t kGenericWithoutFile = 0x1001;
constexpr uint8_t kFirstBases = 0x41;
constexpr int kLastEntry = kMfpEntries - 1;

// The table texts (code page 850), 50 characters each.
constexpr char kTopLine[] =
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xBF";
constexpr char kHeadLine[] = "\xB3   entry   \xB3  serverclass no.  \xB3  instance \xB3item\xB3";
constexpr char kSeparator[] =
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xB4";
constexpr char kEmptyRow[] = "\xB3           \xB3                   \xB3           \xB3    \xB3";
constexpr char kBottomLine[] =
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xD9";
constexpr int kTableWidth = 50;
constexpr const char* kPathPrefix = ".../";

// The directory text of a device's block as stored: its bytes up to the
// first zero, all of the block's bytes when it holds none.
std::string storedDirectory(const uint8_t* block) {
    const char* text = reinterpret_cast<const char*>(block);
    return std::string(text, strnlen(text, kMfpBlockBytes));
}

// Where each column's digits end in a table row, and its frame columns.
constexpr std::array<int, 4> kDigitEnd = {8, 28, 40, 45};
constexpr std::array<int, 4> kColumnStart = {1, 13, 33, 45};
constexpr std::array<int, 4> kColumnInner = {11, 19, 11, 4};

// One column of the table.
struct Column {
    char base = 'h';
    uint8_t bits = 8;
    uint32_t largest = 0;
    uint16_t radix = 16;
    uint16_t width = 2;
    char access = 'E';
    uint8_t mask = 0;
    uint8_t shift = 0;
};

std::array<Column, 4> initialColumns() {
    std::array<Column, 4> columns{};
    constexpr std::array<uint8_t, 4> bits = {8, 16, 8, 1};
    constexpr std::array<uint8_t, 4> masks = {0xC0, 0x30, 0x0C, 0x03};
    constexpr std::array<uint8_t, 4> shifts = {6, 4, 2, 0};
    for (size_t i = 0; i < 4; ++i) {
        columns[i].bits = bits[i];
        columns[i].mask = masks[i];
        columns[i].shift = shifts[i];
        columns[i].access = i == 0 ? 'A' : 'E';
    }
    return columns;
}

// Largest value, base and field width from the shown base and the bits;
// a base that is none of h, d, b becomes b and the column shown-only.
void computeColumn(Column& column) {
    if (column.base != 'h' && column.base != 'd' && column.base != 'b') {
        column.base = 'b';
        column.access = 'A';
    }
    column.largest = column.bits >= 16 ? 0xFFFFu : (1u << column.bits) - 1u;
    switch (column.base) {
        case 'd':
            column.radix = 10;
            column.width = column.bits == 1 ? 1 : column.bits == 8 ? 3 : 5;
            break;
        case 'h':
            column.radix = 16;
            column.width = static_cast<uint16_t>((column.bits + 3) / 4);
            break;
        default:
            column.radix = 2;
            column.width = column.bits;
            break;
    }
}

// The columns for an entry's byte 0: each column's code is read afresh, so
// a column that one entry shows only is editable again on the next entry
// with an ordinary code.
void decodeBases(uint8_t bases, std::array<Column, 4>& columns) {
    for (size_t i = 0; i < 4; ++i) {
        Column& column = columns[i];
        const int code = (bases & column.mask) >> column.shift;
        column.access = i == 0 ? 'A' : 'E';
        column.base = code == 0 ? 'h' : code == 1 ? 'd' : code == 2 ? 'b' : '?';
        computeColumn(column);
    }
}

uint8_t encodeBases(const std::array<Column, 4>& columns) {
    uint8_t bases = 0;
    for (const Column& column : columns) {
        const int code = column.base == 'h' ? 0 : column.base == 'd' ? 1 : 2;
        bases = static_cast<uint8_t>(bases | (code << column.shift));
    }
    return bases;
}

uint32_t columnValue(const uint8_t* entry, size_t column) {
    switch (column) {
        case 1: return static_cast<uint32_t>(entry[2] | entry[3] << 8);
        case 2: return entry[4];
        case 3: return entry[5];
        default: return 0;
    }
}

bool entryEmpty(const uint8_t* entry) { return entry[2] == 0 && entry[3] == 0 && entry[4] == 0 && entry[5] == 0; }

// The typed text as a number of the column's base; false when a character
// is no digit of it or the number exceeds the largest value at any digit.
bool parseColumnText(const char* text, const Column& column, uint32_t& value) {
    value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == ' ') continue;
        const int c = std::tolower(static_cast<unsigned char>(*p));
        int digit = 0;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return false;
        if (digit >= column.radix) return false;
        value = value * column.radix + static_cast<uint32_t>(digit);
        if (value > column.largest) return false;
    }
    return true;
}

// Waits for the access key: until a key comes or the whole-second clock
// has gone on by more than one second, blocking on the console between
// reads.  True when the key was the access key; another key is pushed back
// for the caller's next read.
bool accessKeyFollows(uint16_t accessKey) {
    const uint64_t start = plat::system().clockMs() / 1000;
    for (;;) {
        const uint16_t key = pollKey();
        if (key != 0) {
            if (key < 256 && std::toupper(key) == accessKey) return true;
            pushKey(key);
            return false;
        }
        const uint64_t nowMs = plat::system().clockMs();
        if (nowMs / 1000 > start + 1) return false;
        const uint64_t endMs = (start + 2) * 1000;
        waitForKeyInput(static_cast<int>(std::max<uint64_t>(1, endMs - nowMs)));
    }
}

class DeviceObjectEditor {
public:
    explicit DeviceObjectEditor(DeviceCursor& cursor)
        : cursor_(cursor), address_(cursor.address), withDirectory_(cursor.deviceType != kGenericWithoutFile) {}

    void run();

private:
    void getEntry(int index, uint8_t* entry) const { mfpFile(kSideGet, cursor_.session, address_, static_cast<uint16_t>(index), entry); }
    void setEntry(int index, uint8_t* entry) const { mfpFile(kSideSet, cursor_.session, address_, static_cast<uint16_t>(index), entry); }
    void loadEntry();
    void drawRow(int index, int row);
    void drawTable();
    void drawDirectory(int row);
    int rowOf(int index) const { return kFirstRow + index - top_; }
    void moveUp();
    bool moveDown();
    void enterValue();
    void chooseDirectory();
    int firstEmpty() const;

    static constexpr int kLeft = 3;
    static constexpr int kFirstRow = 4;

    DeviceCursor& cursor_;
    uint16_t address_;
    bool withDirectory_;
    int16_t window_ = -1;
    int tableRows_ = 1;
    int entry_ = 0;
    int column_ = 0;
    int top_ = 0;
    uint8_t current_[kMfpEntryBytes] = {};
    std::array<Column, 4> columns_ = initialColumns();
};

int DeviceObjectEditor::firstEmpty() const {
    for (int i = 0; i < kMfpEntries; ++i) {
        uint8_t entry[kMfpEntryBytes] = {};
        getEntry(i, entry);
        if (entryEmpty(entry)) return i;
    }
    return kMfpEntries;
}

// The current entry; an empty one takes the display bases of the entry
// before it (0x41 for the first).
void DeviceObjectEditor::loadEntry() {
    getEntry(entry_, current_);
    if (entryEmpty(current_)) {
        uint8_t previous[kMfpEntryBytes] = {};
        if (entry_ > 0) getEntry(entry_ - 1, previous);
        current_[0] = entry_ > 0 ? previous[0] : kFirstBases;
    }
    decodeBases(current_[0], columns_);
}

void DeviceObjectEditor::drawRow(int index, int row) {
    uint8_t entry[kMfpEntryBytes] = {};
    std::array<Column, 4> columns = columns_;
    if (index == entry_) {
        std::memcpy(entry, current_, sizeof entry);
    } else {
        getEntry(index, entry);
        decodeBases(entry[0], columns);
    }
    std::string text = kEmptyRow;
    const bool empty = entryEmpty(entry);
    for (size_t c = 0; c < 4; ++c) {
        if (empty && index != entry_ && c > 0) continue;
        const Column& column = columns[c];
        char digits[17] = {};
        const uint32_t value = c == 0 ? static_cast<uint32_t>(index) : columnValue(entry, c);
        formatRadixField(value, digits, column.radix, column.radix == 10 ? ' ' : '0', column.width);
        const int start = kDigitEnd[c] - column.width + 1;
        text.replace(static_cast<size_t>(start), column.width, digits);
        const char mark[4] = {'(', column.base, ')', 0};
        text.replace(static_cast<size_t>(kDigitEnd[c] + 1), 3, mark);
    }
    const uint16_t attribute = index == entry_ ? static_cast<uint16_t>(kAttrInverse) : static_cast<uint16_t>(kAttrWindow);
    win_writeText(window_, kLeft, static_cast<int16_t>(row), kAttrWindow, text.c_str());
    if (index == entry_) {
        const int start = kLeft + kColumnStart[static_cast<size_t>(column_)];
        win_writeCountedText(window_, static_cast<int16_t>(start), static_cast<int16_t>(row), attribute,
                             text.c_str() + kColumnStart[static_cast<size_t>(column_)],
                             static_cast<int16_t>(kColumnInner[static_cast<size_t>(column_)]));
        win_setCursor(window_, static_cast<int16_t>(kLeft + kDigitEnd[static_cast<size_t>(column_)]),
                      static_cast<int16_t>(row));
    }
}

// The rows from the top entry to the current one or the last filled one,
// the bottom line and the directory below it.
void DeviceObjectEditor::drawTable() {
    const int filled = firstEmpty();
    const int last = std::min({std::max(entry_, filled - 1), top_ + tableRows_ - 1, kLastEntry});
    WindowInfo info{};
    win_getInfo(window_, &info);
    const std::string blank(static_cast<size_t>(kTableWidth), ' ');
    for (int row = kFirstRow; row < info.height - 1; ++row)
        win_writeText(window_, kLeft, static_cast<int16_t>(row), kAttrWindow, blank.c_str());
    for (int i = top_; i <= last; ++i) drawRow(i, rowOf(i));
    win_writeText(window_, kLeft, static_cast<int16_t>(rowOf(last) + 1), kAttrWindow, kBottomLine);
    if (withDirectory_) drawDirectory(rowOf(last) + 2);
    // The cursor row again, so the screen cursor stays in it.
    drawRow(entry_, rowOf(entry_));
}

void DeviceObjectEditor::drawDirectory(int row) {
    uint8_t directory[kMfpBlockBytes + 1] = {};
    mfpFile(kMfpGetBlock, cursor_.session, address_, 0, directory);
    WindowInfo info{};
    win_getInfo(window_, &info);
    const int width = info.width - 2 - kLeft;
    // Shortened in place: room behind the text for the ".../" put in.
    char shown[kMfpBlockBytes + 8] = {};
    storedDirectory(directory).copy(shown, kMfpBlockBytes);
    shortenPath(shown, static_cast<uint16_t>(std::max(1, width - 3)), kPathPrefix);
    std::string line(shown);
    line.resize(static_cast<size_t>(width), ' ');
    win_writeText(window_, kLeft, static_cast<int16_t>(row), kAttrWindow, line.c_str());
}

void DeviceObjectEditor::moveUp() {
    if (entry_ == 0) return;
    --entry_;
    if (entry_ < top_) top_ = entry_;
    loadEntry();
}

bool DeviceObjectEditor::moveDown() {
    if (entryEmpty(current_)) return false;
    if (entry_ >= kLastEntry) {
        showMessage(kMsgLine, msg::kLastDeviceObject);
        return false;
    }
    ++entry_;
    if (entry_ > top_ + tableRows_ - 1) top_ = entry_ - tableRows_ + 1;
    loadEntry();
    return true;
}

// A value typed over the current column: ignored after Esc or when it is
// above the column's largest value; an entry made empty clears itself and
// all after it and closes the editor.
void DeviceObjectEditor::enterValue() {
    const Column& column = columns_[static_cast<size_t>(column_)];
    if (column.access != 'E') return;
    const char* allowed = column.radix == 2 ? "0-1" : column.radix == 10 ? "0-9" : "0-9,a-f";
    char text[17] = {};
    const std::string mask(column.width, '_');
    int16_t caret = 0;
    const int start = kLeft + kDigitEnd[static_cast<size_t>(column_)] - column.width + 1;
    const uint16_t result =
        editField(window_, static_cast<int16_t>(start), static_cast<int16_t>(rowOf(entry_)), g_colorEditorActive,
                  static_cast<int16_t>(column.width), caret, mask.c_str(), text, allowed,
                  kFieldBlankEmpty | kFieldKeepInside | kFieldKeepUpDown | kFieldKeepOnTyping);
    if (result == kFieldEsc) return;
    uint32_t value = 0;
    if (!parseColumnText(text, column, value)) return;
    value &= column.largest;
    switch (column_) {
        case 1:
            current_[2] = static_cast<uint8_t>(value & 0xFF);
            current_[3] = static_cast<uint8_t>(value >> 8);
            break;
        case 2: current_[4] = static_cast<uint8_t>(value); break;
        default: current_[5] = value != 0 ? 1 : 0; break;
    }
    if (entryEmpty(current_)) {
        uint8_t zero[kMfpEntryBytes] = {};
        for (int i = entry_; i < kMfpEntries; ++i) setEntry(i, zero);
        pushKey(kKeyF10);
        return;
    }
    setEntry(entry_, current_);
}

// F4: a directory chosen in the chooser is kept only when it holds a
// readable "devobj.mfp" and fits the 130-byte directory text.
void DeviceObjectEditor::chooseDirectory() {
    uint8_t stored[kMfpBlockBytes + 1] = {};
    mfpFile(kMfpGetBlock, cursor_.session, address_, 0, stored);
    // The chooser starts in the device's directory, or in the current one
    // when the device names none: as much of it as the path holds with
    // its zero.
    std::string start = storedDirectory(stored);
    if (start.empty()) start = plat::currentDirectory();
    char path[kPathSize] = {};
    start.copy(path, kPathSize - 1);
    if (selectProject(path, nullptr, nullptr, kChooserFlags) != kChosen) return;
    const size_t length = strnlen(path, kPathSize);
    std::string directory(path, length);
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    const std::string joined = directory + (directory == "/" ? "" : "/") + kObjectFileName;
    std::string found;
    bool readable = false;
    if (directory.size() < static_cast<size_t>(kMfpBlockBytes) && joined.size() <= static_cast<size_t>(kPathMaxLength) &&
        plat::locateFile(joined, found)) {
        plat::OpenFile file(plat::fileOpen(found.c_str(), plat::kOpenRead));
        readable = file.isOpen();
    }
    if (!readable) {
        showMessage(kMsgLine, msg::kNoDeviceObjectFile);
        return;
    }
    uint8_t block[kMfpBlockBytes] = {};
    std::memcpy(block, directory.data(), directory.size());
    mfpFile(kMfpSetBlock, cursor_.session, address_, 0, block);
}

void DeviceObjectEditor::run() {
    const uint16_t savedHelp = g_currentHelpNumber;
    g_currentHelpNumber = kEditorHelp;
    uint8_t mode = 0;
    mfpFile(kMfpGetMode, cursor_.session, address_, 0, &mode);
    if (mode == 3) mfpFile(kMfpClearEntries, cursor_.session, address_, 0, nullptr);
    const std::string savedDirectory = plat::currentDirectory();

    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorPulldownPassive, 1, g_colorPulldownPassive, 3, 2, kTableWidth + 6,
                   static_cast<int16_t>(screen.rows - 4))) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        g_currentHelpNumber = savedHelp;
        return;
    }
    window_ = static_cast<int16_t>(handle);
    // Frame, head, separator, the rows, the bottom line and the directory
    // line inside the window's frame.
    tableRows_ = std::max(1, static_cast<int>(screen.rows) - 4 - 7);
    win_writeText(window_, kLeft, 1, kAttrWindow, kTopLine);
    win_writeText(window_, kLeft, 2, kAttrWindow, kHeadLine);
    win_writeText(window_, kLeft, 3, kAttrWindow, kSeparator);
    win_writeText(window_, kLeft, 4, kAttrWindow, kEmptyRow);
    win_writeText(window_, kLeft, 5, kAttrWindow, kBottomLine);
    win_show(window_);
    const uint16_t keyMask = withDirectory_ ? 0x200 | 0x080 | 0x040 | 0x020 | 0x001 : 0x200 | 0x080 | 0x001;
    const int16_t foot = openFunctionKeyFoot(kSoftKeyContext, keyMask);
    win_cursorOn();

    loadEntry();
    bool leave = false;
    while (!leave) {
        drawTable();
        const uint16_t key = rkeyin();
        switch (key) {
            case kKeyF3: {
                Column& column = columns_[static_cast<size_t>(column_)];
                column.base = column.base == 'b' ? 'h' : column.base == 'h' ? 'd' : 'b';
                computeColumn(column);
                current_[0] = encodeBases(columns_);
                setEntry(entry_, current_);
                break;
            }
            case kKeyEnter: enterValue(); break;
            case kKeyF4:
                if (withDirectory_) chooseDirectory();
                break;
            case kKeyF5:
                if (withDirectory_) mfpFile(kMfpClearBlock, cursor_.session, address_, 0, nullptr);
                break;
            case kKeyUp: moveUp(); break;
            case kKeyDown: moveDown(); break;
            case kKeyPgUp:
                for (int i = 0; i < tableRows_ - 1 && entry_ > 0; ++i) moveUp();
                break;
            case kKeyPgDn:
                for (int i = 0; i < tableRows_ - 1; ++i)
                    if (!moveDown()) break;
                break;
            case kKeyRight:
            case kKeyTab: column_ = (column_ + 1) % 4; break;
            case kKeyLeft: column_ = (column_ + 3) % 4; break;
            case kKeyF10:
            case kKeyEsc: leave = true; break;
            default: break;
        }
    }

    win_cursorOff();
    if (foot >= 0) win_close(foot);
    win_close(window_);
    uint8_t first[kMfpEntryBytes] = {};
    getEntry(0, first);
    if (entryEmpty(first)) {
        mfpFile(kMfpClearEntries, cursor_.session, address_, 0, nullptr);
    } else {
        uint8_t present = 2;
        mfpFile(kMfpSetMode, cursor_.session, address_, 0, &present);
    }
    plat::changeDirectory(savedDirectory);
    g_currentHelpNumber = savedHelp;
}

}  // namespace

void formatRadixField(uint32_t value, char* destination, uint16_t base, char fill, uint16_t width) {
    width = std::min<uint16_t>(width, 16);
    if (base != 2 && base != 10) base = 16;
    char digits[33] = {};
    int count = 0;
    do {
        const auto digit = static_cast<int>(value % base);
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0 && count < 32);
    for (int i = 0; i < width; ++i) {
        const int from = width - 1 - i;  // digit index from the right
        destination[i] = from < count ? digits[from] : fill;
    }
    destination[width] = '\0';
}

void shortenPath(char* path, uint16_t length, const char* prefix) {
    constexpr size_t kRoot = 1;
    std::string text(path);
    if (text.size() <= kRoot) return;
    std::string rest = text.substr(kRoot);
    while (rest.size() > length) {
        const size_t slash = rest.find('/');
        if (slash == std::string::npos) {
            // The last name alone is too long: its last characters.
            rest = rest.substr(rest.size() - length);
            break;
        }
        rest.erase(0, slash + 1);
    }
    const std::string shortened = text.substr(0, kRoot) + prefix + rest;
    std::memcpy(path, shortened.c_str(), shortened.size() + 1);
}

uint16_t deviceObjectAccessKey() {
    char path[kPathBufferSize] = {};
    if (programFilePath(path, kAccessKeyFile) == 0) return 0;
    std::string found;
    if (!plat::locateFile(path, found)) return 0;
    plat::OpenFile file(plat::fileOpen(found.c_str(), plat::kOpenRead));
    if (!file.isOpen()) return 0;
    char text[64] = {};
    const int64_t size = std::min<int64_t>(plat::fileSize(file.handle()), sizeof text - 1);
    if (size <= 0 || !plat::readExactly(file.handle(), text, static_cast<size_t>(size))) return 0;
    for (int i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        return std::isalpha(c) != 0 && c < 128 ? static_cast<uint16_t>(std::toupper(c)) : 0;
    }
    return 0;
}

void editDeviceObjects(DeviceCursor& cursor) {
    plat::noteCall("editDeviceObjects " + std::to_string(cursor.address));
    const uint16_t accessKey = deviceObjectAccessKey();
    if (accessKey == 0) {
        showMessage(kMsgLine, msg::kNotAvailable);
        return;
    }
    if (!accessKeyFollows(accessKey)) return;
    DeviceObjectEditor(cursor).run();
}
