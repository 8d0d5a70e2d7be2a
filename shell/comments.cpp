// Segment comments in the comment work file K31KOM.TMP and its index
// K31KOM.IND (the layouts are in comments.h): the search of a segment's
// comment, its replacement or a new entry, and the comment window.
#include "shell/comments.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "lang/classes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "shell/blockfile.h"
#include "shell/blockimage.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

constexpr char kAt = '@';
// A comment text is read and kept in steps of this size.
constexpr uint32_t kTextStep = 100;
// The soft-key bar of the comment window: context 554, F1 alone.
constexpr uint16_t kCommentKeyContext = 554;
constexpr uint16_t kOnlyF1 = 0x200;
constexpr uint16_t kFootWidth = 80;

std::string workPath(const char* extension) {
    char path[kPathBufferSize] = {};
    commentFilePath(path, extension);
    return path;
}

// The index of the comment work file, open for reading; rebuilt once when
// it is missing.  -1 when there is none.
int openCommentIndex() {
    const std::string index = workPath("IND");
    if (index.empty()) return -1;
    int handle = plat::fileOpen(index, plat::kOpenRead);
    if (handle < 0 && rebuildCommentIndex()) handle = plat::fileOpen(index, plat::kOpenRead);
    return handle;
}

// The entry at the offset behind its digits carries the number.
bool entryCarries(int handle, uint32_t offset, uint16_t number) {
    char head[1 + kCommentStampDigits];
    if (offset < sizeof head) return false;
    const uint32_t at = offset - static_cast<uint32_t>(sizeof head);
    if (plat::fileSeek(handle, at, 0) != static_cast<int64_t>(at) ||
        plat::fileRead(handle, head, sizeof head) != static_cast<int>(sizeof head) || head[0] != kAt)
        return false;
    unsigned value = 0;
    for (int i = 1; i <= kCommentStampDigits; ++i) {
        if (head[i] < '0' || head[i] > '9') return false;
        value = value * 10 + static_cast<unsigned>(head[i] - '0');
    }
    return value == number;
}

// A zero-filled text block of `size` bytes that grows in place: the text
// so far is kept.  false after message 900.
bool growText(char*& text, uint32_t& size, uint32_t more) {
    char* larger = static_cast<char*>(plat::allocateZeroed(size + more));
    if (larger == nullptr) {
        showMessage(kMsgLine, msg::kNoMemory);
        return false;
    }
    if (text != nullptr) {
        std::memcpy(larger, text, size);
        plat::freeMemory(text);
    }
    text = larger;
    size += more;
    return true;
}

// Reads the text of an entry from the file position `at`: a pair of '@'
// gives one, a single '@' (the next entry) or the end of the file ends the
// text.  The text grows in steps of kTextStep bytes and always keeps a
// terminating zero; when it cannot grow, the text read so far stays.
void readCommentText(int handle, uint32_t at, char*& text, uint32_t& size) {
    if (plat::fileSeek(handle, at, 0) != static_cast<int64_t>(at)) return;
    uint32_t length = 0;
    bool atPending = false;  // an '@' was the last byte of the previous piece
    char piece[kTextStep];
    for (;;) {
        const int count = plat::fileRead(handle, piece, kTextStep - 1);
        if (count <= 0) return;
        for (int i = 0; i < count; ++i) {
            const char c = piece[i];
            if (atPending) {
                atPending = false;
                if (c != kAt) return;  // the '@' before was a single one
            } else if (c == kAt) {
                atPending = true;
                continue;
            }
            if (length + 1 >= size && !growText(text, size, kTextStep)) return;
            text[length++] = c;
        }
        if (count < static_cast<int>(kTextStep - 1)) return;
    }
}

using plat::readWholeFile;

void putDigits(char* out, uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(value));
    std::memcpy(out, text, kCommentStampDigits);
}

// The end of the entry whose text begins at `from`: the next entry's
// single '@', or the end of the file.  A pair of '@' is one '@' of the text.
size_t entryEnd(const std::vector<uint8_t>& content, size_t from) {
    size_t at = from;
    while (at < content.size()) {
        if (content[at] != kAt) {
            ++at;
        } else if (at + 1 < content.size() && content[at + 1] == kAt) {
            at += 2;
        } else {
            break;
        }
    }
    return at;
}

// Replaces the text of an entry: the file up to the text, the new text,
// then everything from the next entry on (nothing when the old text was
// the last).  The new content takes the old file's place whole.
bool replaceCommentText(const std::string& path, uint32_t offset, const std::string& text,
                        const BlockContext& context, const SessionRecord& session) {
    std::vector<uint8_t> old;
    if (!readWholeFile(path, old) || offset < kFileHeaderSize || offset > old.size()) return false;
    const size_t next = entryEnd(old, offset);
    std::vector<uint8_t> content(old.begin(), old.begin() + offset);
    char header[kFileHeaderSize];
    formatFileHeader(&context, session, header);
    std::memcpy(content.data(), header, kFileHeaderSize);
    content.insert(content.end(), text.begin(), text.end());
    content.insert(content.end(), old.begin() + static_cast<std::ptrdiff_t>(next), old.end());
    return plat::replaceFile(path, content) == 0;
}

// Appends a new entry under the next comment number; the block's word 8
// and the segment statement take the number once the entry is written.
// When the next number would pass the highest stamp, the block's comments
// are numbered afresh first.
bool appendComment(const std::string& path, int16_t segment, const std::string& text,
                   BlockContext& context, const SessionRecord& session) {
    if (context.image[4].code >= kMaxCommentStamp && !renumberBlockComments(context, session))
        return false;
    plat::OpenFile file(plat::fileOpen(path, plat::kOpenReadWrite | plat::kOpenCreate,
                                 plat::kModeReadWrite));
    if (!file.isOpen()) return false;
    if (!writeFileHeader(file.handle(), &context, session)) {
        file.close();
        showMessage(kMsgLine, msg::kLabelsNotStored);
        return false;
    }
    const uint16_t number = static_cast<uint16_t>(context.image[4].code + 1);
    std::string entry(kCommentHeadSize, ' ');
    entry[0] = kAt;
    putDigits(entry.data() + 1, number);
    entry += text;
    if (!writeCommentStamp(file.handle(), number)) return false;
    if (plat::fileSeek(file.handle(), 0, 2) < 0) return false;
    if (plat::fileWrite(file.handle(), entry.data(), entry.size()) !=
        static_cast<int>(entry.size()))
        return false;
    file.close();
    context.image[4].code = number;
    context.image[segment].operand = number;
    return true;
}

}  // namespace

bool readCommentStamp(int32_t handle, int32_t& stamp) {
    stamp = -1;
    char digits[kCommentStampDigits] = {};
    if (plat::fileSeek(handle, kCommentStampOffset, 0) != kCommentStampOffset) return false;
    const int count = plat::fileRead(handle, digits, sizeof digits);
    if (count < 0) return false;
    if (count < kCommentStampDigits) return true;
    int32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return true;
        value = value * 10 + (c - '0');
    }
    if (value <= kMaxCommentStamp) stamp = value;
    return true;
}

bool writeCommentStamp(int32_t handle, uint16_t stamp) {
    char digits[kCommentStampDigits];
    putDigits(digits, stamp);
    return plat::fileSeek(handle, kCommentStampOffset, 0) == kCommentStampOffset &&
           plat::fileWrite(handle, digits, sizeof digits) == kCommentStampDigits;
}

bool findCommentEntry(int32_t commentHandle, uint16_t number, uint32_t& offset) {
    if (number == 0) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1 && !rebuildCommentIndex()) return false;
        plat::OpenFile index(openCommentIndex());
        if (!index.isOpen() || !indexLookup(index.handle(), number, offset)) return false;
        if (entryCarries(commentHandle, offset, number)) return true;
    }
    return false;
}

bool rebuildCommentIndex() {
    const std::string text = workPath("TMP");
    const std::string index = workPath("IND");
    if (text.empty() || index.empty()) return false;
    // An index whose time equals its text's counts as current; the text
    // may have changed within the same second, so the index is made anew.
    std::string found;
    if (plat::locateFile(index, found)) plat::fileDelete(found);
    buildSortedTextIndex(3, text.c_str());
    return plat::fileExists(index);
}

bool renumberBlockComments(BlockContext& context, const SessionRecord& session) {
    const std::string path = workPath("TMP");
    if (path.empty()) return false;
    std::vector<uint8_t> old;
    if (plat::fileExists(path) && !readWholeFile(path, old)) return false;

    // The comment numbers in use: the segment statements in the order of
    // the block, then those of the editors' undo copy, which may come back
    // into the block and must still find their comments then.
    std::vector<uint16_t*> uses;
    const int32_t end = std::min<int32_t>(context.statementCount, kMaxStatements);
    for (int32_t i = blockCodeStart(context); i < end; ++i)
        if (rgetlsym(context, static_cast<int16_t>(i)) == iclass::kSegmentOrLabel)
            uses.push_back(&context.image[i].operand);
    const int saved = std::max<int>(g_savedLineCount, g_backupStatementCount);
    if (context.undoImage != nullptr && context.undoKinds != nullptr) {
        for (int i = 0; i < std::min(saved, kMaxStatements); ++i)
            if (context.undoKinds[i][0] == 0 &&
                classifyInstruction(context.undoImage[i].code) == iclass::kSegmentOrLabel)
                uses.push_back(&context.undoImage[i].operand);
    }

    // Each number that has an entry gets the next new number, once, so that
    // statements that share an entry keep sharing it; the entry is written
    // again under the new number with its label and text as they are.
    std::vector<std::pair<uint16_t, uint16_t>> renamed;  // old number, new number
    std::vector<uint16_t> numbers(uses.size(), 0);
    std::vector<uint8_t> entries;
    if (!old.empty()) {
        plat::OpenFile file(plat::fileOpen(path, plat::kOpenRead));
        if (!file.isOpen()) return false;
        for (size_t k = 0; k < uses.size(); ++k) {
            const uint16_t number = *uses[k];
            const auto known = std::find_if(renamed.begin(), renamed.end(),
                                            [number](const auto& r) { return r.first == number; });
            if (known != renamed.end()) {
                numbers[k] = known->second;
                continue;
            }
            uint32_t offset = 0;
            if (!findCommentEntry(file.handle(), number, offset) || offset > old.size()) continue;
            const auto fresh = static_cast<uint16_t>(renamed.size() + 1);
            renamed.emplace_back(number, fresh);
            numbers[k] = fresh;
            char head[1 + kCommentStampDigits];
            head[0] = kAt;
            putDigits(head + 1, fresh);
            entries.insert(entries.end(), head, head + sizeof head);
            entries.insert(entries.end(), old.begin() + offset,
                           old.begin() + static_cast<std::ptrdiff_t>(entryEnd(old, offset)));
        }
    }

    const uint16_t word8 = context.image[4].code;
    context.image[4].code = static_cast<uint16_t>(renamed.size());
    char header[kFileHeaderSize];
    formatFileHeader(&context, session, header);
    std::vector<uint8_t> content(header, header + kFileHeaderSize);
    content.insert(content.end(), entries.begin(), entries.end());
    if (plat::replaceFile(path, content) != 0) {
        context.image[4].code = word8;
        return false;
    }
    // The statements follow their entries; a number without an entry was
    // no comment and becomes 0.
    for (size_t k = 0; k < uses.size(); ++k) *uses[k] = numbers[k];
    markBlockModified();
    rebuildCommentIndex();
    return true;
}

int16_t findSegmentStart(const BlockContext& context) { return findPrevSegmentStatement(context); }

void readSegmentComment(uint16_t, int16_t segment, uint32_t& offset, char*& text,
                        BlockContext& context) {
    offset = 0;
    text = nullptr;
    uint32_t size = 0;
    if (!growText(text, size, kTextStep)) return;
    if (segment <= 0 || segment >= kMaxStatements) return;
    plat::OpenFile comments(plat::fileOpen(workPath("TMP"), plat::kOpenRead));
    if (!comments.isOpen()) return;
    uint32_t entry = 0;
    if (!findCommentEntry(comments.handle(), context.image[segment].operand, entry)) return;
    offset = entry + kCommentLabelField;
    readCommentText(comments.handle(), offset, text, size);
}

uint16_t writeSegmentComment(uint16_t, int16_t segment, uint32_t offset, const char* text,
                             BlockContext& context, SessionRecord& session) {
    if (segment <= 0 || segment >= kMaxStatements || text == nullptr) return 0;
    std::string stored;
    try {
        for (const char* p = text; *p != '\0'; ++p) {
            stored += *p;
            if (*p == kAt) stored += kAt;
        }
    } catch (const std::bad_alloc&) {
        showMessage(kMsgLine, msg::kNoMemory);
        return 0;
    }
    const std::string path = workPath("TMP");
    if (path.empty()) return 0;
    const bool replace = context.image[segment].operand != 0 && offset != 0;
    const bool written = replace ? replaceCommentText(path, offset, stored, context, session)
                                 : appendComment(path, segment, stored, context, session);
    if (!written) return 0;
    rebuildCommentIndex();
    return 1;
}

uint16_t editSegmentComment(uint16_t mode, BlockContext& context, SessionRecord& session) {
    const int16_t segment = findSegmentStart(context);
    if (segment == 0) return 0;
    uint32_t offset = 0;
    char* text = nullptr;
    if (context.image[segment].operand != 0) {
        readSegmentComment(mode, segment, offset, text, context);
        if (text == nullptr) return 0;
    } else {
        uint32_t size = 0;
        if (!growText(text, size, kTextStep)) return 0;
    }

    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    uint16_t textWindow = kWinOnTop;
    if (!setwindow(&textWindow, g_colorEditorPassive, 0, g_colorEditorPassive, 0, 1,
                   static_cast<int16_t>(screen.columns), static_cast<int16_t>(screen.rows - 2))) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        plat::freeMemory(text);
        return 0;
    }
    uint16_t footWindow = kWinOnTop;
    if (!setwindow(&footWindow, g_colorFootLinePassive, 0, g_colorFootLinePassive, 0,
                   static_cast<int16_t>(screen.rows - 1), kFootWidth, 1)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        win_close(static_cast<int16_t>(textWindow));
        plat::freeMemory(text);
        return 0;
    }
    win_show(static_cast<int16_t>(textWindow));
    win_show(static_cast<int16_t>(footWindow));
    drawFunctionKeyBar(static_cast<int16_t>(footWindow), kCommentKeyContext, kOnlyF1);

    int16_t cursorColumn = 0;
    int16_t cursorRow = 0;
    win_getScreenCursor(&cursorColumn, &cursorRow);
    const int16_t current = context.currentStatement;
    clearSegmentCommentRequest();

    InputAreaRecord area;
    area.text = text;
    area.growable = 1;
    area.maximum = 0;
    area.caret = 0;
    area.window = static_cast<int16_t>(textWindow);
    area.attribute = kAttrWindow;
    const uint16_t ended = editInputField(area);
    text = area.text;

    uint16_t result = 0;
    if (ended != kInputAreaFailed) {
        if (isSegmentCommentRequest()) {
            if (writeSegmentComment(0, segment, offset, text, context, session))
                markBlockModified();
            else
                showMessage(kMsgLine, msg::kWorkFileFailed);
        }
        result = mainMenuHotkey(static_cast<int16_t>(ended)) != 0 ? ended : 1;
    }
    win_close(static_cast<int16_t>(footWindow));
    win_close(static_cast<int16_t>(textWindow));
    win_setScreenCursor(cursorColumn, cursorRow);
    context.currentStatement = current;
    plat::freeMemory(text);
    return result;
}
