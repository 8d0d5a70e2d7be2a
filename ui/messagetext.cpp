// The message text reader: fetches the text of one message number from the
// message file through its direct index, flows it into one line or lays it
// out into lines under the control of backslash codes, and hands a laid-out
// message out line by line.
//
// JEMKX.TXT, the message file (read byte by byte, no translation):
//   anything up to the first '@' is a head comment;
//   an entry is '@', its number in decimal digits, and its text from the
//   first character after the digits up to the next '@' or the end of the
//   file; a Ctrl+Z as the very last byte of the file belongs to no entry.
//
// JEMKX.IND, its direct index (made by the indexer, no header):
//   offset 4 x n, n = 0..1199: u32 little-endian, the file offset of the
//   first character after the number of entry n; 0xFFFFFFFF = no entry.
//
// A MessageLineRecord after a load with the line layout:
//   bytes 0-15   the header (MessageLineRecord, in memory only)
//   bytes 16-    the text (textLength bytes), a zero byte, one length byte
//                per line (lineCount of them), then the bytes 0 and 0xFF.
//
// The text is read into the very buffer that receives the output: each
// piece of the file lands a gap ahead of the write position, and the output
// grows behind the read position over bytes already interpreted.  Every
// write checks that it neither overtakes the unread input nor eats into the
// room that the terminating zero and the line table need, so no text, valid
// or damaged, can write outside the caller's capacity.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "ui/ui.h"

int32_t g_messageTextFile = 0;
int32_t g_messageIndexFile = 0;

namespace {

constexpr const char* kMessageTextName = "JEMKX.TXT";
constexpr const char* kMessageIndexName = "JEMKX.IND";

constexpr int kHeaderSize = sizeof(MessageLineRecord);
// Below this capacity a text is always flowed into one line.
constexpr int kMinLayoutCapacity = 201;
// Distance of each piece's read position ahead of the write position.
constexpr int kLayoutGap = 100;
constexpr int kFlowGap = 5;
// A further piece is read only when it can request at least this much.
constexpr int kMinPieceRequest = 100;
// Line starts of the layout, the closing one included: at most 99 lines.
constexpr int kLineTableSize = 100;
constexpr int kMaxLineLength = 255;
// A T code works only on a column more than this far behind the read
// position.
constexpr int kTabDistance = 50;
constexpr uint16_t kNoLineHandedOut = 0x7777;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr uint16_t kOneLineCapacity = 90;
constexpr uint8_t kCtrlZ = 0x1A;

bool isBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool isLineEnd(uint8_t c) { return c == '\r' || c == '\n' || c == kCtrlZ; }
bool isDecimal(uint8_t c) { return c >= '0' && c <= '9'; }

int hexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Copies `length` bytes of text centred into a field of `width` bytes, with
// one blank on either side when there is room for both.  A text wider than
// the field fills the field with its first characters, so nothing lands
// outside the field.
void centreSpan(char* field, const char* text, int length, int width) {
    if (width <= 0 || length < 0) return;
    const int count = std::min(length, width);
    const int position = length < width ? (width - length) / 2 : 0;
    std::memmove(field + position, text, static_cast<size_t>(count));
    if (position >= 1 && position + length + 1 < width) {
        field[position - 1] = ' ';
        field[position + length] = ' ';
    }
}

// "Message " and the last four decimal digits of the number.
std::string placeholderText(uint16_t number) {
    char digits[8];
    formatRadixPadded(static_cast<int16_t>(number % 10000), 10, digits, 4);
    return std::string("Message ") + digits;
}

// What became of reading one entry.
enum class EntryRead {
    Text,     // a text that is not empty
    NoText,   // the files say there is none (no entry, or blanks only)
    Failed,   // the files are closed, or a seek or read failed
};

// Finds the entry's offset in the index and puts the text file there.
EntryRead seekToEntry(uint16_t number) {
    if (g_messageTextFile == 0 || g_messageIndexFile == 0) return EntryRead::Failed;
    if (number >= kMessageCount) return EntryRead::NoText;
    uint8_t raw[4];
    if (plat::fileSeek(g_messageIndexFile, int64_t{4} * number, 0) < 0) return EntryRead::Failed;
    const int got = plat::fileRead(g_messageIndexFile, raw, sizeof raw);
    if (got < 0) return EntryRead::Failed;
    if (got != static_cast<int>(sizeof raw)) return EntryRead::NoText;  // an index cut short
    const uint32_t offset = static_cast<uint32_t>(raw[0]) | static_cast<uint32_t>(raw[1]) << 8 |
                            static_cast<uint32_t>(raw[2]) << 16 |
                            static_cast<uint32_t>(raw[3]) << 24;
    if (offset == kNoEntry) return EntryRead::NoText;
    return plat::fileSeek(g_messageTextFile, offset, 0) >= 0 ? EntryRead::Text : EntryRead::Failed;
}

// Reads one entry from the text file's current position and interprets it
// into the output area.  Positions are indexes into the area.
class EntryReader {
public:
    EntryReader(uint8_t* area, int size, bool layout)
        : area_(area), size_(size), layout_(layout), gap_(layout ? kLayoutGap : kFlowGap) {}

    // Interprets the whole text; false on a read error.
    bool run();

    int length() const { return write_; }
    int lineCount() const { return lines_; }
    int lineStart(int line) const { return starts_[line]; }

private:
    enum class State {
        Between,    // between words
        InText,     // inside a word
        Backslash,  // after a backslash
        CodeB,      // reading the number of a B code (blanks)
        CodeT,      // reading the number of a T code (column)
        CodePlain,  // reading the number of a plain code (one byte)
        CodeH,      // reading the number of an H code (two bytes)
        Comment,    // inside a K comment
        Field,      // inside the field of a Z code
        FieldText,  // inside the text of a Z code
    };

    bool readPiece();
    void interpret(uint8_t c);
    void applyCode();
    void lineBreak();
    void centreField();
    bool put(uint8_t c);
    // Where the text must stop so that its zero and, with the layout, one
    // length byte per line and the closing 0 and 0xFF still fit.
    int outputEnd() const { return layout_ ? size_ - 3 - lines_ : size_ - 1; }

    uint8_t* area_;
    int size_;
    bool layout_;
    int gap_;

    int write_ = 0;      // next output position
    int read_ = 0;       // next unread input byte
    int readEnd_ = 0;    // end of the input read so far
    bool lastReadFull_ = false;
    int64_t fileEnd_ = -1;
    int64_t filePosition_ = -1;

    State state_ = State::Between;
    bool ended_ = false;
    uint16_t number_ = 0;
    int fieldStart_ = 0;
    int fieldEnd_ = 0;

    int starts_[kLineTableSize] = {};
    int lines_ = 1;
};

bool EntryReader::run() {
    fileEnd_ = plat::fileSize(g_messageTextFile);
    filePosition_ = plat::fileSeek(g_messageTextFile, 0, 1);
    if (!readPiece()) return false;
    for (;;) {
        while (read_ < readEnd_ && !ended_) interpret(area_[read_++]);
        if (ended_ || !lastReadFull_) break;
        if (size_ - (write_ + gap_) < kMinPieceRequest) break;
        if (!readPiece()) return false;
    }
    // The end of the entry ends a code like an '@'.
    if (!ended_ && (state_ == State::CodeB || state_ == State::CodeT ||
                    state_ == State::CodePlain || state_ == State::CodeH))
        applyCode();
    const int start = starts_[lines_ - 1];
    if (write_ > start && area_[write_ - 1] == ' ') --write_;
    return true;
}

// Reads the next piece a gap ahead of the write position, up to the end of
// the area.  Everything between is output already written or input already
// interpreted.
bool EntryReader::readPiece() {
    const int at = write_ + gap_;
    const int request = size_ - at;
    read_ = readEnd_ = std::min(at, size_);
    lastReadFull_ = false;
    if (request <= 0) return true;
    const int got = plat::fileRead(g_messageTextFile, area_ + at, static_cast<size_t>(request));
    if (got < 0) return false;
    readEnd_ = at + got;
    lastReadFull_ = got == request;
    if (filePosition_ >= 0) filePosition_ += got;
    if (got > 0 && filePosition_ >= 0 && filePosition_ == fileEnd_ &&
        area_[readEnd_ - 1] == kCtrlZ)
        --readEnd_;
    return true;
}

// One output byte.  It ends the text when the area or, with the layout, the
// line is full; it is dropped when it would overwrite input not yet read
// (only a code's expansion can bring the output that close).
bool EntryReader::put(uint8_t c) {
    if (layout_ && write_ - starts_[lines_ - 1] >= kMaxLineLength) {
        ended_ = true;
        return false;
    }
    if (write_ >= outputEnd()) {
        ended_ = true;
        return false;
    }
    if (write_ >= read_) return false;
    area_[write_++] = c;
    return true;
}

void EntryReader::lineBreak() {
    if (write_ > starts_[lines_ - 1] && area_[write_ - 1] == ' ') --write_;
    // A full line table, or no room left for one more length byte, ends the
    // text here.
    if (lines_ >= kLineTableSize - 1 || write_ >= outputEnd()) {
        ended_ = true;
        return;
    }
    starts_[lines_++] = write_;
}

void EntryReader::applyCode() {
    switch (state_) {
    case State::CodeB:
        for (int i = 0; i < number_ && put(' '); ++i) {
        }
        break;
    case State::CodeT: {
        const int target = starts_[lines_ - 1] + number_;
        if (read_ - target > kTabDistance) {
            if (write_ > target) {
                write_ = target;
            } else {
                while (write_ < target && put(' ')) {
                }
            }
        }
        break;
    }
    case State::CodePlain:
        put(static_cast<uint8_t>(number_ & 0xFF));
        break;
    case State::CodeH:
        if (put(static_cast<uint8_t>(number_ & 0xFF))) put(static_cast<uint8_t>(number_ >> 8));
        break;
    default:
        break;
    }
}

// The closing backslash of \Z: the text written behind the field goes
// centred over the field, and the output continues at the field's end.
void EntryReader::centreField() {
    const int width = fieldEnd_ - fieldStart_;
    if (width == 0) return;  // no field: the text stays where it was written
    centreSpan(reinterpret_cast<char*>(area_ + fieldStart_),
               reinterpret_cast<const char*>(area_ + fieldEnd_), write_ - fieldEnd_, width);
    write_ = fieldEnd_;
}

void EntryReader::interpret(uint8_t c) {
    switch (state_) {
    case State::Between:
    case State::InText:
        if (c == '@') {
            ended_ = true;
        } else if (isBlank(c) || isLineEnd(c)) {
            if (state_ == State::InText) put(' ');
            state_ = State::Between;
        } else if (c == '\\' && layout_) {
            state_ = State::Backslash;
        } else {
            put(c);
            state_ = State::InText;
        }
        return;

    case State::Backslash:
        number_ = 0;
        if (c == '@') {
            ended_ = true;
        } else if (isBlank(c) || isLineEnd(c)) {
            lineBreak();
            state_ = State::Between;
        } else if (c == '\\') {
            // stays after a backslash
        } else if (c == 'B') {
            state_ = State::CodeB;
        } else if (c == 'T') {
            state_ = State::CodeT;
        } else if (c == 'H') {
            state_ = State::CodeH;
        } else if (c == 'K') {
            state_ = State::Comment;
        } else if (c == 'Z') {
            fieldStart_ = write_;
            state_ = State::Field;
        } else if (isDecimal(c)) {
            number_ = static_cast<uint16_t>(c - '0');
            state_ = State::CodePlain;
        } else {
            // A code with no digits: one byte 0, then the character.
            put(0);
            if (!ended_) put(c);
            state_ = State::InText;
        }
        return;

    case State::CodeB:
    case State::CodeT:
    case State::CodePlain:
    case State::CodeH:
        if (state_ == State::CodeH) {
            const int digit = hexValue(c);
            if (digit >= 0) {
                number_ = static_cast<uint16_t>(number_ * 16 + digit);
                return;
            }
        } else if (isDecimal(c)) {
            number_ = static_cast<uint16_t>(number_ * 10 + (c - '0'));
            return;
        }
        applyCode();
        if (ended_) return;
        if (c == '@') {
            ended_ = true;
        } else if (isBlank(c) || isLineEnd(c)) {
            state_ = State::Between;
        } else if (c == '\\') {
            state_ = State::Backslash;
        } else {
            put(c);
            state_ = State::InText;
        }
        return;

    case State::Comment:
        if (c == '@') {
            ended_ = true;
        } else if (c == '\\' || isLineEnd(c)) {
            state_ = State::Between;
        }
        return;

    case State::Field:
        if (c == '@') {
            ended_ = true;
        } else if (isLineEnd(c)) {
            state_ = State::Between;
        } else if (c == '\\') {
            fieldEnd_ = write_;
            state_ = State::FieldText;
        } else if (!isBlank(c)) {
            put(c);
        }
        return;

    case State::FieldText:
        if (c == '@') {
            put('@');
            ended_ = true;
        } else if (isLineEnd(c)) {
            state_ = State::Between;
        } else if (c == '\\') {
            centreField();
            state_ = State::Between;
        } else {
            put(isBlank(c) ? ' ' : c);
        }
        return;
    }
}

// Makes the record a valid laid-out record holding the text as its one
// line (an empty text: no line), or of no line when the text area cannot
// hold it.
void setRecordText(MessageLineRecord& record, const std::string& text) {
    const int area = (record.capacity & kCapacityMask) - kHeaderSize;
    const int length = static_cast<int>(text.size());
    const int lines = length > 0 ? 1 : 0;
    char* out = record.textArea();
    record.lastLineOffset = kNoLineHandedOut;
    record.textLength = 0;
    record.widestLine = 0;
    record.lineCount = 0;
    if (area < length + lines + 3) {
        if (area >= 3) {
            out[0] = '\0';
            out[1] = '\0';
            out[2] = static_cast<char>(0xFF);
        }
        return;
    }
    std::memcpy(out, text.data(), static_cast<size_t>(length));
    out[length] = '\0';
    if (lines > 0) out[length + 1] = static_cast<char>(length);
    out[length + 1 + lines] = '\0';
    out[length + 2 + lines] = static_cast<char>(0xFF);
    record.textLength = static_cast<uint16_t>(length);
    record.widestLine = static_cast<uint16_t>(length);
    record.lineCount = static_cast<uint16_t>(lines);
}

// Finds a file of the program directory without regard to the case of its
// name and opens it for reading; its handle, never 0, or -1.
int openProgramFile(const char* name) {
    const std::string directory = getProgramDirectoryText();
    std::string path = directory + "/" + name;
    plat::FileEntry entry;
    if (!plat::fileStatus(path, entry) || (entry.attributes & plat::kAttrDirectory) != 0) {
        plat::DirectorySearch search;
        bool found = search.first(path, entry);
        while (found && (entry.attributes & plat::kAttrDirectory) != 0) found = search.next(entry);
        if (!found) return -1;
        path = directory + "/" + entry.name;
    }
    int handle = plat::fileOpen(path, plat::kOpenRead);
    if (handle == 0) {
        // Descriptor 0 was free (standard input closed), but handle 0 means
        // "not open" to the program: open the file once more, which cannot
        // give 0 again, and give 0 back.
        handle = plat::fileOpen(path, plat::kOpenRead);
        plat::fileClose(0);
    }
    return handle;
}

// readTextEntry, telling a missing text from a failed read.
EntryRead readEntry(uint16_t number, uint16_t capacityWord, void* buffer) {
    if (buffer == nullptr) return EntryRead::Failed;
    const int capacity = capacityWord & kCapacityMask;
    const bool layout = (capacityWord & kLineLayout) != 0 && capacity >= kMinLayoutCapacity;
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint8_t* area = layout ? bytes + kHeaderSize : bytes;
    const int areaSize = layout ? capacity - kHeaderSize : capacity;

    EntryReader reader(area, areaSize, layout);
    EntryRead result = seekToEntry(number);
    if (result == EntryRead::Text && !reader.run()) result = EntryRead::Failed;
    if (result == EntryRead::Text && reader.length() == 0) result = EntryRead::NoText;

    if (result != EntryRead::Text) {
        // A failed read may have left raw input in the area: leave behind
        // an empty text (and with the layout a valid record of no lines).
        if (layout) {
            setRecordText(*static_cast<MessageLineRecord*>(buffer), std::string());
        } else if (areaSize >= 1) {
            area[0] = 0;
        }
        return result;
    }

    const int length = reader.length();
    area[length] = 0;
    if (!layout) return EntryRead::Text;

    // The line table closed with the text length gives each line's length.
    const int lines = reader.lineCount();
    int widest = 0;
    for (int i = 0; i < lines; ++i) {
        const int end = i + 1 < lines ? reader.lineStart(i + 1) : length;
        const int lineLength = end - reader.lineStart(i);
        area[length + 1 + i] = static_cast<uint8_t>(lineLength);
        widest = std::max(widest, lineLength);
    }
    area[length + 1 + lines] = 0;
    area[length + 2 + lines] = 0xFF;

    auto* record = static_cast<MessageLineRecord*>(buffer);
    record->textLength = static_cast<uint16_t>(length);
    record->lineCount = static_cast<uint16_t>(lines);
    record->widestLine = static_cast<uint16_t>(widest);
    record->lastLineOffset = kNoLineHandedOut;
    record->messageNumber = number;
    return EntryRead::Text;
}

// The one-line texts of messageText read so far, by number.  The message
// file is changed only between runs (its index is made at start-up), so a
// text once read is read from the file no more: a long operation that shows
// a message per block costs no file access per block.  The store belongs
// to the files it was read from: opening or closing them empties it, and
// so does a change of their handles.  A read that failed is not kept.
struct OneLineTexts {
    enum : uint8_t { kNotRead = 0, kText = 1, kNoText = 2 };
    int32_t textFile = 0;
    int32_t indexFile = 0;
    std::vector<uint8_t> state;
    std::vector<std::string> texts;

    void clear() {
        state.clear();
        texts.clear();
        textFile = indexFile = 0;
    }
    // The slot of a number, for the files now open.
    void follow() {
        if (textFile != g_messageTextFile || indexFile != g_messageIndexFile || state.empty()) {
            clear();
            textFile = g_messageTextFile;
            indexFile = g_messageIndexFile;
            state.assign(kMessageCount, kNotRead);
            texts.assign(kMessageCount, std::string());
        }
    }
};
OneLineTexts g_oneLineTexts;

}  // namespace

uint16_t readTextEntry(uint16_t number, uint16_t capacityWord, void* buffer) {
    return readEntry(number, capacityWord, buffer) == EntryRead::Text ? 1 : 0;
}

uint16_t messageText(uint16_t number, char* buffer) {
    OneLineTexts& store = g_oneLineTexts;
    const bool kept = number < kMessageCount && g_messageTextFile != 0 && g_messageIndexFile != 0;
    if (kept) {
        store.follow();
        if (store.state[number] == OneLineTexts::kNotRead) {
            const EntryRead read = readEntry(number, kOneLineCapacity, buffer);
            if (read == EntryRead::Text) {
                store.texts[number].assign(buffer, strnlen(buffer, kOneLineCapacity - 1));
                store.state[number] = OneLineTexts::kText;
                return 1;
            }
            if (read == EntryRead::NoText) store.state[number] = OneLineTexts::kNoText;
        } else if (store.state[number] == OneLineTexts::kText) {
            const std::string& text = store.texts[number];
            std::memcpy(buffer, text.data(), text.size());
            buffer[text.size()] = '\0';
            return 1;
        }
    } else if (readTextEntry(number, kOneLineCapacity, buffer)) {
        return 1;
    }
    const std::string text = placeholderText(number) + "   ";
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

uint16_t loadMessageLines(uint16_t number, MessageLineRecord& record) {
    record.capacity |= kLineLayout;
    // Below the layout's least capacity the reader would flow the text over
    // the header: such a record only ever gets the placeholder.
    if ((record.capacity & kCapacityMask) >= kMinLayoutCapacity &&
        readTextEntry(number, record.capacity, &record))
        return 1;
    setRecordText(record, placeholderText(number));
    return 0;
}

const char* getMessageLine(uint16_t index, MessageLineRecord& record) {
    const int area = (record.capacity & kCapacityMask) - kHeaderSize;
    if (area < 1) return "";
    char* text = record.textArea();
    const int textLength = std::min<int>(record.textLength, area - 1);

    // Put back the character cut off behind the line handed out before.
    if (record.lastLineOffset != kNoLineHandedOut && record.lastLineOffset >= kHeaderSize) {
        const int cut = record.lastLineOffset - kHeaderSize + record.lastLineLength;
        if (cut <= textLength) text[cut] = static_cast<char>(record.savedChar & 0xFF);
    }

    int start = 0;
    int length = 0;
    const int lineCount = std::min<int>(record.lineCount, area - 1 - textLength);
    if (index < lineCount) {
        const auto* lengths = reinterpret_cast<const uint8_t*>(text + textLength + 1);
        for (int i = 0; i < index; ++i) start += lengths[i];
        length = lengths[index];
    }
    start = std::min(start, textLength);
    length = std::max(0, std::min(length, textLength - start));

    record.savedChar = static_cast<uint8_t>(text[start + length]);
    text[start + length] = '\0';
    record.lastLineLength = static_cast<uint16_t>(length);
    record.lastLineOffset = static_cast<uint16_t>(kHeaderSize + start);
    return text + start;
}

uint16_t getMessageLineLength(uint16_t index, const MessageLineRecord& record) {
    const int area = (record.capacity & kCapacityMask) - kHeaderSize;
    if (index >= record.lineCount) return 0;
    const int position = record.textLength + 1 + index;
    if (position >= area) return 0;
    return static_cast<uint8_t>(record.textArea()[position]);
}

void centreText(char* field, const char* text, int16_t width) {
    if (field == nullptr || text == nullptr) return;
    centreSpan(field, text, static_cast<int>(std::strlen(text)), width);
}

void openMessageFiles() {
    closeMessageFiles();
    const int text = openProgramFile(kMessageTextName);
    const int index = text > 0 ? openProgramFile(kMessageIndexName) : -1;
    if (text > 0 && index > 0) {
        g_messageTextFile = text;
        g_messageIndexFile = index;
        return;
    }
    // Either both files or none: messages then show their numbers only.
    if (text > 0) plat::fileClose(text);
    if (index > 0) plat::fileClose(index);
}

void closeMessageFiles() {
    if (g_messageTextFile > 0) plat::fileClose(g_messageTextFile);
    if (g_messageIndexFile > 0) plat::fileClose(g_messageIndexFile);
    g_messageTextFile = 0;
    g_messageIndexFile = 0;
    g_oneLineTexts.clear();
}
