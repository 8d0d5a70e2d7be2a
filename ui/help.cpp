// The help viewer: the help text of the current situation in a framed
// window in the middle of the screen, wrapped to the screen width and paged
// with PgDn and PgUp; and the two text helpers it is built on, the word
// wrap and the line-wise move through a wrapped text.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/memory.h"
#include "ui/messages.h"
#include "ui/ui.h"

uint16_t g_currentHelpNumber = 0;
uint32_t g_helpMessageNumber = 0;

namespace {

// Messages that carry a help text of their own: while one of them is on the
// message line, its number is the help number.

constexpr char kHelpTextName[] = "JEHKX.TXT";
constexpr char kHelpIndexName[] = "JEHKX.IND";
constexpr char kHelpTitle[] = " Help information ";
constexpr char kScrollHint[] = " Scroll using PgDn, PgUp ";
constexpr char kNoHelpFormat[] = "Help number = %d, Message = %d";
// Above this widest line the window has room for its title.
constexpr uint16_t kTitleMinWidth = 20;

constexpr size_t kInitialBufferSize = 1536;
constexpr size_t kBufferStep = 768;
constexpr size_t kMaxHelpText = 32000;

constexpr uint8_t kCtrlZ = 0x1A;

// The help index JEHKX.IND, all numbers little-endian:
//
//   offset 0   u16  record count
//   offset 2   count records of 6 bytes, in ascending order of the number:
//                +0  u16  entry number
//                +2  u32  offset in JEHKX.TXT of the first character after
//                         the entry's number ("@224 Title..." -> the blank)
//
// It is read in pieces of 256 records.  An index whose length is not the
// length its count gives is damaged and finds nothing.
constexpr size_t kIndexHeadSize = 2;
constexpr size_t kIndexRecordSize = 6;
constexpr size_t kIndexPieceRecords = 256;
constexpr size_t kIndexSearchStep = 8;
// An entry's number is trusted only when the help file has it, after an
// '@', right before the offset; this many digits at most.
constexpr size_t kMaxNumberDigits = 7;

// Set while a help is on show: F1 inside it closes it instead of opening a
// second one.
bool g_helpOnShow = false;

uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The text buffer of one help: grown in steps while the text is read.  It
// always keeps two bytes beyond the text, for the terminating zero and a
// closing CR.
class HelpBuffer {
public:
    HelpBuffer() = default;
    ~HelpBuffer() { plat::freeMemory(data_); }
    HelpBuffer(const HelpBuffer&) = delete;
    HelpBuffer& operator=(const HelpBuffer&) = delete;

    bool allocate(size_t size) {
        data_ = static_cast<char*>(plat::allocateZeroed(size));
        size_ = data_ != nullptr ? size : 0;
        return data_ != nullptr;
    }
    // False (the buffer as it was) when the larger one cannot be had.
    bool grow() {
        char* larger = static_cast<char*>(plat::allocateZeroed(size_ + kBufferStep));
        if (larger == nullptr) return false;
        std::memcpy(larger, data_, size_);
        plat::freeMemory(data_);
        data_ = larger;
        size_ += kBufferStep;
        return true;
    }
    bool hasRoomFor(size_t length) const { return length + 2 < size_; }
    char* data() { return data_; }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
};

// A window of the help, closed on every way out.
class HelpWindow {
public:
    HelpWindow() = default;
    ~HelpWindow() {
        if (handle_ > 0) win_close(handle_);
    }
    HelpWindow(const HelpWindow&) = delete;
    HelpWindow& operator=(const HelpWindow&) = delete;

    bool open(uint16_t frameStyle, int column, int row, int width, int height) {
        uint16_t handle = kWinOnTop;
        if (!setwindow(&handle, g_colorHelpMessage, frameStyle, g_colorHelpMessage,
                       static_cast<int16_t>(column), static_cast<int16_t>(row),
                       static_cast<int16_t>(width), static_cast<int16_t>(height)))
            return false;
        handle_ = static_cast<int16_t>(handle);
        return true;
    }
    int16_t handle() const { return handle_; }

private:
    int16_t handle_ = -1;
};

// Looks the number up in the help index: the offset of its text, or false.
bool findHelpOffset(plat::OpenFile& index, uint16_t number, uint32_t& offset) {
    uint8_t head[kIndexHeadSize];
    if (!plat::readExactly(index.handle(), head, sizeof head)) return false;
    const uint16_t count = readU16(head);
    const int64_t expectedSize =
        static_cast<int64_t>(kIndexHeadSize + kIndexRecordSize * static_cast<size_t>(count));
    if (plat::fileSize(index.handle()) != expectedSize) return false;

    std::array<uint8_t, kIndexPieceRecords * kIndexRecordSize> piece;
    size_t remaining = count;
    while (remaining > 0) {
        const size_t records = std::min(remaining, kIndexPieceRecords);
        if (!plat::readExactly(index.handle(), piece.data(), records * kIndexRecordSize)) return false;
        remaining -= records;
        auto numberAt = [&](size_t i) { return readU16(&piece[i * kIndexRecordSize]); };
        // A piece is searched when it is the last or holds the number's place.
        if (remaining > 0 && number > numberAt(records - 1)) continue;
        size_t start = 0;
        for (size_t step = 0; step < records && numberAt(step) < number; step += kIndexSearchStep)
            start = step;
        size_t i = start;
        while (i < records && numberAt(i) < number) ++i;
        if (i == records || numberAt(i) != number) return false;
        offset = readU32(&piece[i * kIndexRecordSize + 2]);
        return true;
    }
    return false;
}

// True when the help file has '@' and the entry's number right before the
// offset, so that an index of another file or a damaged one shows no
// foreign text.  The number is taken modulo 2^16, as the index keeps it.
bool entryNumberEndsAt(plat::OpenFile& text, uint16_t number, uint32_t offset) {
    const int64_t size = plat::fileSize(text.handle());
    if (offset == 0 || static_cast<int64_t>(offset) > size) return false;
    const size_t span = std::min<size_t>(offset, kMaxNumberDigits + 1);
    uint8_t before[kMaxNumberDigits + 1];
    if (plat::fileSeek(text.handle(), static_cast<int64_t>(offset - span), 0) < 0 ||
        !plat::readExactly(text.handle(), before, span))
        return false;
    size_t i = span;
    uint16_t value = 0;
    uint16_t scale = 1;
    while (i > 0 && before[i - 1] >= '0' && before[i - 1] <= '9') {
        value = static_cast<uint16_t>(value + (before[i - 1] - '0') * scale);
        scale = static_cast<uint16_t>(scale * 10);
        --i;
    }
    return i > 0 && before[i - 1] == '@' && value == number;
}

// Reads the text from the offset up to the next '@', the end of the file
// or kMaxHelpText characters, and terminates it; a Ctrl+Z that is the
// file's last byte is not part of it.  A line ends at CR: the line feed of
// a CR LF pair is dropped, and a line feed alone (a file with Linux line
// ends) becomes a CR, so that the text keeps its lines either way.  The
// length read (0: none, or the file could not be read).  When the buffer cannot grow,
// error becomes message 274 and the text read so far is kept.
size_t readHelpText(plat::OpenFile& text, uint32_t offset, HelpBuffer& buffer, uint16_t& error) {
    if (plat::fileSeek(text.handle(), offset, 0) != static_cast<int64_t>(offset)) return 0;
    char* out = buffer.data();
    size_t length = 0;
    uint8_t lastByte = 0;
    uint8_t lastByteBefore = 0;  // the byte in front of the one being read
    bool atEnd = false;
    bool ended = false;
    uint8_t chunk[512];
    while (!ended) {
        const int n = plat::fileRead(text.handle(), chunk, sizeof chunk);
        if (n < 0) return 0;
        if (n == 0) {
            atEnd = true;
            break;
        }
        for (int k = 0; k < n && !ended; ++k) {
            const uint8_t c = chunk[k];
            lastByte = c;
            if (c == '@' || length >= kMaxHelpText) {
                ended = true;
            } else if (c != '\n' || lastByteBefore != '\r') {
                if (!buffer.hasRoomFor(length)) {
                    if (!buffer.grow()) {
                        error = msg::kHelpTextTooLong;
                        ended = true;
                        continue;
                    }
                    out = buffer.data();
                }
                out[length++] = static_cast<char>(c == '\n' ? '\r' : c);
            }
            lastByteBefore = c;
        }
    }
    if (atEnd && lastByte == kCtrlZ && length > 0 && out[length - 1] == static_cast<char>(kCtrlZ))
        --length;
    out[length] = '\0';
    return length;
}

// The help text of the number from the help file into the buffer: its
// length, 0 when there is none.
size_t loadHelpText(uint16_t number, HelpBuffer& buffer, uint16_t& error) {
    const std::string directory = getProgramDirectoryText();
    if (directory.empty()) return 0;
    plat::OpenFile text(plat::fileOpen(directory + "/" + kHelpTextName, plat::kOpenRead));
    plat::OpenFile index(plat::fileOpen(directory + "/" + kHelpIndexName, plat::kOpenRead));
    if (!text.isOpen() || !index.isOpen()) return 0;
    uint32_t offset = 0;
    if (!findHelpOffset(index, number, offset) || !entryNumberEndsAt(text, number, offset))
        return 0;
    return readHelpText(text, offset, buffer, error);
}

uint16_t helpNumberOnShow() {
    const uint16_t message = lastMessageNumber();
    for (uint16_t n : msg::kMessagesWithOwnHelp)
        if (n == message) return message;
    return g_currentHelpNumber;
}

// Shows the help and waits for the key that closes it; the message to show
// once it is closed, or 0.
uint16_t showHelp(HelpBuffer& buffer) {
    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    uint16_t error = 0;

    size_t length = loadHelpText(helpNumberOnShow(), buffer, error);
    char* text = buffer.data();
    uint16_t widest = 0;
    uint16_t lines = 0;
    if (length > 0) {
        const uint16_t width = static_cast<uint16_t>(std::max(screen.columns - 4, 1));
        lines = wrapText(text, &widest, width);
        if (widest == 0) length = 0;  // nothing but line ends
    }
    char noHelpLine[64];
    if (length == 0) {
        std::snprintf(noHelpLine, sizeof noHelpLine, kNoHelpFormat, g_currentHelpNumber,
                      lastMessageNumber());
        text = noHelpLine;
        length = std::strlen(noHelpLine);
        lines = 1;
        widest = static_cast<uint16_t>(length);
    } else if (text[length - 1] != '\r') {
        // The last line gets its CR, so that going back from the end of the
        // text counts it like every other line.
        text[length++] = '\r';
        text[length] = '\0';
    }
    const char* const end = text + length;

    const int rows = screen.rows;
    const bool fits = lines <= rows - 4;
    const int height = fits ? lines + 2 : rows - 2;
    const int page = height - 2;
    const int column = screen.columns / 2 - widest / 2 - 2;
    HelpWindow outer;
    HelpWindow inner;
    if (!outer.open(2, column, 1, widest + 2, height) ||
        !inner.open(0, column + 1, 2, widest, page))
        return msg::kNoMoreWindows;

    if (widest > kTitleMinWidth)
        win_writeText(outer.handle(), static_cast<int16_t>(widest / 2 - 9), 0, g_colorHelpMessage,
                      kHelpTitle);
    const char* lastPage = text;
    if (!fits) {
        win_writeText(outer.handle(), 1, static_cast<int16_t>(height - 1), g_colorHelpMessage,
                      kScrollHint);
        lastPage = end;
        scrollTextLines(text, static_cast<int16_t>(-page), widest, &lastPage, end);
    }

    const char* top = text;
    auto draw = [&] {
        // The text block leaves the window's last cell as it was: that row
        // is cleared first.
        win_repaintRow(inner.handle(), static_cast<int16_t>(page - 1));
        win_writeTextBlock(inner.handle(), 0, 0, g_colorHelpMessage, top);
    };
    draw();
    win_show(outer.handle());
    win_show(inner.handle());

    for (;;) {
        const uint16_t key = rkeyin();
        if (key != kKeyPgDn && key != kKeyPgUp) break;
        if (fits) continue;
        const int16_t move = static_cast<int16_t>(key == kKeyPgDn ? page : -page);
        scrollTextLines(text, move, widest, &top, lastPage);
        draw();
    }
    return error;
}

}  // namespace

void rhilfe() {
    if (g_currentHelpNumber == 0) return;
    if (g_helpOnShow) {
        pushKey(kKeyEsc);  // closes the help on show
        return;
    }
    const bool overridden = g_helpMessageNumber != 0;
    const uint16_t savedHelpNumber = g_currentHelpNumber;
    if (overridden) g_currentHelpNumber = static_cast<uint16_t>(g_helpMessageNumber);

    g_helpOnShow = true;
    win_saveCursorState(1);
    win_cursorOff();
    uint16_t error = 0;
    {
        HelpBuffer buffer;
        if (buffer.allocate(kInitialBufferSize))
            error = showHelp(buffer);
        else
            error = msg::kNoMemory;
        g_helpOnShow = false;
    }
    if (error != 0) showMessage(kMsgLine, error);
    if (overridden) g_currentHelpNumber = savedHelpNumber;
    g_helpMessageNumber = 0;
    win_saveCursorState(2);
}

uint16_t wrapText(char* text, uint16_t* widest, uint16_t width) {
    if (width == 0) width = 1;
    size_t lines = 0;
    size_t wide = 0;
    size_t column = 0;
    char* p = text;
    while (p != nullptr && *p != '\0') {
        if (*p == '\r') {
            wide = std::max(wide, column);
            ++lines;
            column = 0;
            ++p;
            continue;
        }
        if (column < width) {
            ++column;
            ++p;
            continue;
        }
        // The line is full: p would stand at column `width`.
        ++lines;
        column = 0;
        if (width < 10) {
            wide = width;
            continue;
        }
        // Back from p, at most to column width - width / 10, for a blank, a
        // tab or a hyphen to break at.
        char* mark = nullptr;
        size_t lineLength = 0;
        for (size_t back = 0; back <= width / 10u; ++back) {
            const char c = *(p - back);
            if (c == ' ' || c == '\t' || c == '-') {
                mark = p - back;
                lineLength = width - back;
                break;
            }
        }
        if (mark != nullptr) {
            *mark = '\r';
            wide = std::max(wide, lineLength);
            p = mark + 1;
        }
        // Without a mark the line is broken at the width, and p starts the
        // next one.
    }
    if (column > 0) {
        ++lines;
        wide = std::max(wide, column);
    }
    if (widest != nullptr) *widest = static_cast<uint16_t>(std::min<size_t>(wide, UINT16_MAX));
    return static_cast<uint16_t>(std::min<size_t>(lines, UINT16_MAX));
}

uint16_t scrollTextLines(const char* text, int16_t lines, uint16_t width, const char** position,
                         const char* lastPosition) {
    if (text == nullptr || position == nullptr || *position == nullptr) return 0;
    const char* p = *position;
    if (lines >= 0) {
        int16_t counted = 0;
        while (counted < lines) {
            const char* q = p;
            uint16_t column = 0;
            while (q < lastPosition && *q != '\r' && *q != '\0' && column < width) {
                ++q;
                ++column;
            }
            if (q < lastPosition && *q == '\r')
                p = q + 1;
            else if (column == width && column > 0)
                p = q;  // a full line without CR
            else
                break;  // the line would end at or beyond the last position
            ++counted;
        }
        *position = p;
        return counted == lines ? 1 : 0;
    }
    // Back: the start of the line is behind the CR one further back than the
    // count.
    const int wanted = -static_cast<int>(lines);
    int found = 0;
    for (const char* q = p; q > text;) {
        --q;
        if (*q == '\r' && ++found == wanted + 1) {
            *position = q + 1;
            return 1;
        }
    }
    *position = text;
    return found == wanted ? 1 : 0;
}
