// The controller's information screens of the online menu: its error stack
// (menu code 101, and after a refused start or stop), its system
// configuration (107), the directory of its program memory (108) and its
// hardware registry (109).  The screens only read: nothing goes to the
// controller or the project.
//
// Replies as the screens read them (words "high byte first" are the
// controller's, "low byte first" the workstation's order):
//
//   85  directory      0 free memory in percent, 1 not used, from 2 one
//                      {type byte, number} per block
//   11  block header   (first fragment only) word 1 (bytes 2-3) the
//                      approval word 0x01A6 / 0x02A6, byte 5 the flags
//                      (0x08), bytes 12-15 the time stamp, bytes 20-27
//                      the name; words high byte first
//   25  linked program 0-7 name, 8-11 the BlockTimeStamp (two words low
//                      byte first), 30-31 the program CRC high byte first
//   82  hardware       1 memory type and size code; from 4 the 64 module
//                      words low byte first (standard), or 64 pairs
//                      {id1, id2} of words high byte first (fail-safe)
//   93  standard       from 1 the 64 module words, low byte first
//       modules
//   92  system data    0 standard program state (0 stopped), 1 memory type
//                      and size code, words at 2, 4, 6, 8 high byte first
//                      (0xFFFF not available)
//   83  state          2 state bits, 3 hardware version, 4 software version
//   84  error stack    8 bytes an entry, words {w0, w1, w2, w3} high byte
//                      first; w0 0xFFFF an empty entry, w2 or w3 0xFFFF an
//                      absent detail
//
// Every length and count taken from a reply or a file is checked against
// the buffer it fills before it is used.
#include "online/info.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "buscfg/buscfg.h"
#include "ctrlcfg/ctrlcfg.h"
#include "online/online.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace info {
namespace {

// The screens branch on kFailSafe alone, so a g_programKind that is neither value takes the
// standard path. kStandard serves only the configuration screen, which writes "  XXX  " in its
// type box when the kind is neither of the two.
constexpr uint16_t kFailSafe = 2;
constexpr uint16_t kStandard = 3;

// Menu codes.
constexpr uint16_t kCodeErrorStack = 101;
constexpr uint16_t kCodeConfiguration = 107;
constexpr uint16_t kCodeDirectory = 108;
constexpr uint16_t kCodeHardware = 109;

// Requests and their capacities.
constexpr uint16_t kRequestErrorStack = 84;
constexpr uint16_t kRequestDirectory = 85;
// The fragment option is part of the code passed to onlineRequest. One fragment is enough here:
// the mark, the stamp and the name that the directory takes lie within the first 28 bytes.
constexpr uint16_t kRequestHeader = 11 | kOptionFirstFragment;
constexpr uint16_t kRequestLinkedProgram = 25;
constexpr uint16_t kRequestHardware = 82;
constexpr uint16_t kRequestStandardModules = 93;
constexpr uint16_t kRequestSystemData = 92;
constexpr uint16_t kRequestStateInfo = 83;
// A replyBuffer handed to the screens must have at least this many bytes, because they clear the
// full capacity before a request, however short the reply turns out to be.
constexpr int16_t kReplyCapacity = 1026;
constexpr int16_t kHeaderCapacity = 3108;
constexpr int16_t kLinkedProgramCapacity = 32;
// Compared with the low byte of replyCode after the request itself has ended with kRequestDone; a
// linked program counts as present only when both tests agree.
constexpr uint8_t kNoLinkedProgram = 0x8F;

// Windows.
constexpr uint16_t kDoubleFrame = 2;
constexpr int16_t kScreenWidth = 80;
// Screens of screenRows() - 3 rows start here. With 25 screen rows the window is 22 high and
// covers rows 2 to 23, which leaves the last screen row free.
constexpr int16_t kScreenTop = 2;
constexpr uint16_t kSoftKeysOnline = 5;
constexpr uint16_t kSoftKeyF1 = 0x200;
constexpr uint16_t kSoftKeysAll = 0x3FF;

// Box characters of code page 850.
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';
constexpr char kCross = '\xC5';
constexpr char kDownTee = '\xC2';

// Needs two readable bytes at the pointer. The length test belongs to the caller: {0x01, 0xA6}
// gives 0x01A6 here and 0xA601 with wordLowFirst.
uint16_t wordHighFirst(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }
uint16_t wordLowFirst(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

// The bytes received of the last request, within the capacity it had.
int received(const RequestContext& context, int capacity) {
    // The clamp turns a negative length into 0 and one beyond the buffer into the capacity, so the
    // loops over a reply can use the result as their bound. The length belongs to the context's
    // latest request and must be taken before the next one.
    return std::clamp<int>(context.request->replyLength, 0, capacity);
}

// Puts the arguments in the order onlineRequest expects and passes its result on. Callers compare
// it with kRequestDone and leave their screen with 0 on anything else.
uint16_t request(uint16_t code, int16_t capacity, const void* data, int16_t length, void* reply,
                 RequestContext& context) {
    return onlineRequest(code, length, capacity, data, reply, context);
}

// A window of the screens: 80 columns at row 2, closed when it goes out of
// scope.
class ScreenWindow {
public:
    // On failure the message is shown here and window_ stays -1, so callers need only test open()
    // and return without reporting again. The handle variable goes in as kWinOnTop and comes back
    // as the new window's handle.
    ScreenWindow(int16_t height, uint16_t frameColour) {
        uint16_t handle = kWinOnTop;
        if (!setwindow(&handle, g_colorOnlinePassive, kDoubleFrame, frameColour, 0, kScreenTop,
                       kScreenWidth, height)) {
            showMessage(kMsgLine, msg::kNoMoreWindows);
            return;
        }
        window_ = static_cast<int16_t>(handle);
        win_show(window_);
    }
    ~ScreenWindow() { close(); }
    // Copying is barred because two objects with one handle would close the same window twice.
    ScreenWindow(const ScreenWindow&) = delete;
    ScreenWindow& operator=(const ScreenWindow&) = delete;
    bool open() const { return window_ >= 0; }
    int16_t handle() const { return window_; }
    // May be called more than once: the handle is set to -1, so the destructor does nothing after
    // an explicit close, as in the error stack's reading loop.
    void close() {
        if (window_ >= 0) win_close(window_);
        window_ = -1;
    }

private:
    int16_t window_ = -1;
};

int16_t screenRows() {
    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    return static_cast<int16_t>(screen.rows);
}

// The place code is passed along with the message; each call in the screens uses a different one,
// so the message tells which step failed.
void internalError(const char* place) { showMessage(kMsgLine, msg::kInternalError, place); }

// The end of a screen that waits for one key: a key typed ahead is
// dropped, and the key's hotkey command or 1 is the result.
uint16_t waitForClosingKey() {
    // The pending key must go before rkeyin(), or a key typed while the screen was being filled
    // would close it at once.
    clearPendingKey();
    const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(rkeyin()));
    // The screens thus return 0 after a failure, 1 after an ordinary closing key and the command
    // itself after a hotkey.
    return hotkey != 0 ? hotkey : 1;
}

// ---------------------------------------------------------------------------
// Numbered texts
// ---------------------------------------------------------------------------

// Mode-2 index, as the indexer writes it (ui/textindex.cpp):
//   0   u16  count
//   2   6 x count records {u16 number, u32 offset of the first byte after
//            the number in the text}, sorted by number, low byte first
// It is read in blocks of 20 records.
constexpr int kIndexRecordBytes = 6;
constexpr int kIndexBlockRecords = 20;

// Both files stay open between lookups, because one registry screen can look up many numbers. A
// handle of -1 means not open, and the names record what the open handles belong to.
struct NumberedTextPair {
    std::string textName, indexName, directory;
    int text = -1;
    int index = -1;
    // Tests each handle by itself, so it also cleans up when only one of the two files could be
    // opened. Clearing the names keeps a later open from taking the pair for a current one.
    void close() {
        if (text >= 0) plat::fileClose(text);
        if (index >= 0) plat::fileClose(index);
        text = index = -1;
        textName.clear();
        indexName.clear();
        directory.clear();
    }
};
// The one pair shared by all lookups; opening a different pair closes this one, and
// closeNumberedText() releases it.
NumberedTextPair g_numberedText;

bool openNumberedText(const char* textName, const char* indexName) {
    NumberedTextPair& pair = g_numberedText;
    const std::string directory = getProgramDirectoryText();
    // The directory is part of the comparison, so the files are opened again when the program
    // directory has changed even though both names are the same.
    if (pair.text >= 0 && pair.textName == textName && pair.indexName == indexName &&
        pair.directory == directory)
        return true;
    pair.close();
    pair.text = plat::fileOpen(directory + "/" + textName, plat::kOpenRead);
    pair.index = plat::fileOpen(directory + "/" + indexName, plat::kOpenRead);
    // It is both files or neither: with one missing, the other is closed and the next lookup tries
    // again from the start.
    if (pair.text < 0 || pair.index < 0) {
        pair.close();
        return false;
    }
    // The names are recorded only after both opens succeeded, so a failed attempt can never match
    // the test above.
    pair.textName = textName;
    pair.indexName = indexName;
    pair.directory = directory;
    return true;
}

// The offset of the number's text from the index; false when the index
// does not list it or does not hold what its count says.
bool findTextOffset(int index, uint16_t number, uint32_t& offset) {
    uint8_t head[2];
    if (plat::fileSeek(index, 0, 0) != 0 || !plat::readExactly(index, head, sizeof head)) return false;
    const int count = wordLowFirst(head);
    const int64_t size = plat::fileSize(index);
    // The size is checked once against the count before the search. A count of 50 needs 2 + 50 * 6
    // = 302 bytes; a shorter file is refused as a whole.
    if (size < 2 + static_cast<int64_t>(count) * kIndexRecordBytes) return false;
    uint8_t block[kIndexBlockRecords * kIndexRecordBytes];
    for (int first = 0; first < count; first += kIndexBlockRecords) {
        // The last block may be short: with 50 records the blocks hold 20, 20 and 10. The reads
        // follow one another from byte 2, where reading the count left the file position.
        const int records = std::min(kIndexBlockRecords, count - first);
        if (!plat::readExactly(index, block, static_cast<size_t>(records) * kIndexRecordBytes)) return false;
        for (int i = 0; i < records; ++i) {
            const uint8_t* record = block + i * kIndexRecordBytes;
            const uint16_t key = wordLowFirst(record);
            if (key == number) {
                // The top byte is widened to unsigned before its shift, since shifting a byte of
                // 0x80 or more by 24 would overflow an int. Record 2C 01 10 00 00 00 is number 300
                // at offset 16.
                offset = static_cast<uint32_t>(record[2] | record[3] << 8 | record[4] << 16) |
                         static_cast<uint32_t>(record[5]) << 24;
                return true;
            }
            // Sorted: a greater number ends the search.
            if (key > number) return false;
        }
    }
    return false;
}

}  // namespace

// The text is emptied first, so a caller gets an empty string with every false result. The buffer
// needs kNumberedTextRead bytes at most: two bytes of the read are skipped and the end mark takes
// one. True with an empty text means the number exists but has nothing behind it.
bool lookupNumberedText(const char* textName, const char* indexName, uint16_t number, char* text) {
    text[0] = '\0';
    if (!openNumberedText(textName, indexName)) return false;
    const NumberedTextPair& pair = g_numberedText;
    uint32_t offset = 0;
    if (!findTextOffset(pair.index, number, offset)) return false;
    // An offset at or beyond the end of the text file would come from an index that does not match
    // the text; it is refused before the seek, whose result must then equal the offset.
    if (static_cast<int64_t>(offset) >= plat::fileSize(pair.text) ||
        plat::fileSeek(pair.text, offset, 0) != static_cast<int64_t>(offset))
        return false;
    // One read of fixed size bounds the text: a longer one is cut at the end of this buffer, and a
    // shorter read near the end of the file is no error.
    char bytes[kNumberedTextRead];
    const int read = plat::fileRead(pair.text, bytes, sizeof bytes);
    if (read < 0) return false;
    // The first two bytes are the line end behind the number.  The text
    // ends at a single '@' ("@@" stands for one) and at a line end or a
    // Ctrl+Z, so that no control character reaches the screen.
    int length = 0;
    // Bytes "\r\nType 5@@3@rest" give "Type 5@3": the loop starts behind the line end, the doubled
    // sign yields one '@' and the single one stops it.
    for (int i = 2; i < read; ++i) {
        const auto c = static_cast<uint8_t>(bytes[i]);
        if (c == '@') {
            // The test of i + 1 keeps the look-ahead inside the bytes read; an '@' as the very
            // last byte counts as the end of the text.
            if (i + 1 < read && bytes[i + 1] == '@') {
                text[length++] = '@';
                ++i;
                continue;
            }
            break;
        }
        if (c == '\r' || c == '\n' || c == 0x1A) break;
        text[length++] = c < 0x20 ? ' ' : static_cast<char>(c);
    }
    text[length] = '\0';
    return true;
}

// Releases both handles; a later lookup simply opens the files again.
void closeNumberedText() { g_numberedText.close(); }

// ---------------------------------------------------------------------------
// Hardware registry
// ---------------------------------------------------------------------------

namespace {

// The low seven bits of a module word do not take part in the lookup: 0x1283 and 0x1285 both lead
// to number 0x1280. The repeat mark below has the same value but is compared with the whole word.
constexpr uint16_t kModuleNumberMask = 0xFF80;
constexpr uint16_t kSameModule = 0xFF80;
constexpr uint16_t kModuleListMark = 0xFF00;

// The registry window: 22 rows, four columns of 20 with 16 positions each.
constexpr int16_t kRegistryHeight = 22;
constexpr int kPositions = 64;
constexpr int kPositionsPerColumn = 16;
constexpr int16_t kRegistryColumnWidth = 20;
// A column's positions are split 8 and 8 around the line in row 11: the upper half fills rows 3 to
// 10, the lower half rows 12 to 19.
constexpr int16_t kRegistryRowsUpper = 3;   // positions 0-7 of a column
constexpr int16_t kRegistryRowsLower = 12;  // positions 8-15
constexpr int16_t kRegistryLines[] = {2, 11};
constexpr int16_t kRegistryLastRow = 20;

// The order matters: the full-width lines go first, and the crosses are then written over them at
// columns 20, 40 and 60. The vertical strokes beside the positions are left to
// drawPositionNumbers.
void drawRegistryGrid(int16_t window) {
    std::string line(kScreenWidth - 2, kHorizontal);
    for (int16_t row : kRegistryLines) win_writeText(window, 1, row, kAttrWindow, line.c_str());
    // The head is 20 characters wide with its bar last, so starting at columns 1, 21 and 41 it
    // puts the bars at 20, 40 and 60. The fourth head is two shorter and ends at column 78, short
    // of the frame.
    const std::string head = "Pos. BTyp          \xB3";
    for (int16_t column : {1, 21, 41}) win_writeText(window, column, 1, kAttrWindow, head.c_str());
    win_writeText(window, 61, 1, kAttrWindow, "Pos. BTyp         ");
    const char cross[2] = {kCross, '\0'};
    const char vertical[2] = {kVertical, '\0'};
    for (int16_t column : {20, 40, 60}) {
        for (int16_t row : kRegistryLines) win_writeText(window, column, row, kAttrWindow, cross);
        win_writeText(window, column, kRegistryLastRow, kAttrWindow, vertical);
    }
}

// The place of a position: its column's x and its row.
void positionPlace(int position, int16_t& x, int16_t& row) {
    const int column = position / kPositionsPerColumn;
    const int index = position % kPositionsPerColumn;
    x = static_cast<int16_t>(column * kRegistryColumnWidth);
    row = static_cast<int16_t>(index < 8 ? kRegistryRowsUpper + index : kRegistryRowsLower + index - 8);
}

void drawPositionNumbers(int16_t window) {
    for (int position = 0; position < kPositions; ++position) {
        int16_t x = 0;
        int16_t row = 0;
        positionPlace(position, x, row);
        char number[3];
        std::snprintf(number, sizeof number, "%2d", position);
        win_writeText(window, static_cast<int16_t>(x + 2), row, kAttrWindow, number);
        // The first column has no bar because its x of 0 is the window's frame.
        if (x > 0) win_writeText(window, x, row, kAttrWindow, "\xB3");
    }
}

void drawModuleText(int16_t window, int position, const char* text) {
    // An empty text leaves the place untouched. The fail-safe registry relies on this: it draws
    // its own names first and the standard modules second, and an empty standard position must not
    // wipe a name already there.
    if (text[0] == '\0') return;
    int16_t x = 0;
    int16_t row = 0;
    positionPlace(position, x, row);
    win_writeText(window, static_cast<int16_t>(x + 5), row, kAttrWindow, text);
}

// The standard modules' words from the reply at `from`, 64 words low byte
// first, over the registry's places.
void drawStandardModules(int16_t window, const uint8_t* reply, int receivedBytes, int from) {
    // The memory lives for one pass over the positions, since a repeat word refers to the module
    // before it in the same list.
    ModuleTextMemory previous;
    for (int position = 0; position < kPositions; ++position) {
        const int at = from + 2 * position;
        // Both bytes of a word must have been received. With from = 4 and 20 bytes received,
        // positions 0 to 7 are drawn and position 8, which would need bytes 20 and 21, ends the
        // loop.
        if (at + 1 >= receivedBytes) break;
        char text[kModuleTextShown + 1];
        standardModuleText(wordLowFirst(reply + at), previous, text);
        drawModuleText(window, position, text);
    }
}

}  // namespace

// Text must hold kModuleTextShown + 1 characters, and previous must be carried from one position
// to the next. Words 0x1203, 0xFF80, 0x1205, 0 cause one lookup of 0x1200: the second word repeats
// its text, the third has the same number, the last gives an empty text and leaves the memory
// alone.
void standardModuleText(uint16_t word, ModuleTextMemory& previous, char* text) {
    text[0] = '\0';
    if (word == 0) return;
    if (word != kSameModule) {
        const uint16_t number = word & kModuleNumberMask;
        // The test for an empty remembered text forces a lookup before anything has been stored,
        // even if the number happens to equal the one in the memory.
        if (number != previous.number || previous.text[0] == '\0') {
            char found[kNumberedTextRead + 1];
            if (lookupNumberedText(kModuleTextName, kModuleIndexName, number, found)) {
                std::snprintf(previous.text, sizeof previous.text, "%.*s", kModuleTextShown, found);
            } else {
                // A number without a text is shown in decimal, 0x1200 as "@-04608". It is
                // remembered like a found text, so repeats do not search the index again.
                std::snprintf(previous.text, sizeof previous.text, "@-%05u", static_cast<unsigned>(number));
            }
            previous.number = number;
        }
    }
    std::strcpy(text, previous.text);
}

// Takes a module's name from the list when both identifications match, otherwise spells them out:
// 0x0012 and 0x0A00 give "@@-0012.0A00". Both zero means an empty position and an empty name. Name
// must hold kModuleNameShown + 1 characters; a null, short or unmarked section goes straight to
// the spelled-out form.
void failSafeModuleName(const uint8_t* section, size_t bytes, uint16_t id1, uint16_t id2, char* name) {
    name[0] = '\0';
    if (id1 == 0 && id2 == 0) return;
    // The module list: 0xFF00, the count, then entries of 22 bytes
    // {number, id1, id2, name length, 15 name bytes}, low byte first.
    constexpr size_t kHead = 4;
    constexpr size_t kEntry = 22;
    constexpr size_t kNameChars = 15;
    if (section != nullptr && bytes >= kHead && wordLowFirst(section) == kModuleListMark) {
        // The stored count is cut to the whole entries that fit in the section, so the loop stays
        // inside it whatever the count says: 100 bytes have room for (100 - 4) / 22 = 4 entries.
        const size_t count = std::min<size_t>(wordLowFirst(section + 2), (bytes - kHead) / kEntry);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* entry = section + kHead + kEntry * i;
            if (wordLowFirst(entry + 2) != id1 || wordLowFirst(entry + 4) != id2) continue;
            // The length byte is limited both by the entry's 15 name bytes and by what the name
            // buffer takes.
            const size_t length = std::min<size_t>({entry[6], kNameChars, kModuleNameShown});
            // A matching entry without a name ends the search, and the module is shown by its
            // identification.
            if (length == 0) break;
            for (size_t c = 0; c < length; ++c) {
                const auto ch = static_cast<char>(entry[7 + c]);
                name[c] = static_cast<uint8_t>(ch) < 0x20 ? ' ' : ch;
            }
            name[length] = '\0';
            return;
        }
    }
    std::snprintf(name, kModuleNameShown + 1, "@@-%04X.%04X", static_cast<unsigned>(id1),
                  static_cast<unsigned>(id2));
}

// The reply to kRequestHardware must already be in replyBuffer, with context still describing that
// request: showControllerInfo sends it before calling. The fail-safe branch later overwrites both
// with a second request.
uint16_t showHardwareRegistry(uint8_t* replyBuffer, RequestContext& context) {
    // Taken before anything else because the request for the standard modules further down
    // replaces the length held in the context.
    const int registryBytes = received(context, kReplyCapacity);
    ScreenWindow window(kRegistryHeight, g_colorOnlinePassive);
    if (!window.open()) return 0;
    WindowInfo windowInfo{};
    if (!win_getInfo(window.handle(), &windowInfo)) {
        internalError("U1");
        return 0;
    }
    const int16_t w = window.handle();
    drawRegistryGrid(w);
    drawPositionNumbers(w);
    constexpr int kRegistryFrom = 4;
    if (g_programKind == kFailSafe) {
        // The catalogue's module list names the fail-safe modules; a list
        // that cannot be read leaves the buffer cleared, so every module
        // shows its identification.
        auto* section = static_cast<uint8_t*>(plat::allocateZeroed(kModuleSectionBytes));
        if (section == nullptr) {
            showMessage(kMsgLine, msg::kNoMemory);
            return 0;
        }
        if (readConfigSection(1, section, nullptr, kModuleSectionBytes) != 0)
            std::memset(section, 0, kModuleSectionBytes);
        for (int position = 0; position < kPositions; ++position) {
            const int at = kRegistryFrom + 4 * position;
            // A fail-safe position takes four bytes, two identification words, so positions whose
            // pair was not received completely are left blank.
            if (at + 3 >= registryBytes) break;
            char name[kModuleNameShown + 1];
            failSafeModuleName(section, kModuleSectionBytes, wordHighFirst(replyBuffer + at),
                               wordHighFirst(replyBuffer + at + 2), name);
            drawModuleText(w, position, name);
        }
        // The section is freed before the next request, whose failure returns from the function
        // directly.
        plat::freeMemory(section);
        std::memset(replyBuffer, 0, kReplyCapacity);
        if (request(kRequestStandardModules, kReplyCapacity, nullptr, 0, replyBuffer, context) !=
            kRequestDone)
            return 0;
        // In this reply the 64 words begin at byte 1, in the hardware reply at byte 4; apart from
        // that start the two are drawn alike, and over the same positions as the fail-safe names.
        drawStandardModules(w, replyBuffer, received(context, kReplyCapacity), 1);
    } else {
        drawStandardModules(w, replyBuffer, registryBytes, kRegistryFrom);
    }
    return waitForClosingKey();
}

// ---------------------------------------------------------------------------
// System configuration
// ---------------------------------------------------------------------------

namespace {

// The masks: text tables of {column << 8 | row, text}.
#define TOP7 "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF"
// Boxes named with 7 are nine characters wide: two corners or bars around a cell of seven. The
// marks written later are seven characters and start one column inside the box, so they replace
// the cell and leave the frame.
#define BOTTOM7 "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9"
#define EMPTY7 "\xB3       \xB3"
#define H7 "\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
#define H8 "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
#define H16 H8 H8
#define H17 H16 "\xC4"
// Six cells of seven characters with their bars take eight columns each. Drawn from column 29, the
// cells start at 30, 38, 46, 54, 62 and 70; the size tables below depend on these columns.
#define GRID_TOP "\xDA" H7 "\xC2" H7 "\xC2" H7 "\xC2" H7 "\xC2" H7 "\xC2" H7 "\xBF"
#define GRID_MIDDLE "\xC3" H7 "\xC5" H7 "\xC5" H7 "\xC5" H7 "\xC5" H7 "\xC5" H7 "\xB4"
#define GRID_BOTTOM "\xC0" H7 "\xC1" H7 "\xC1" H7 "\xC1" H7 "\xC1" H7 "\xC1" H7 "\xD9"
// The literal is split before "Adapter" on purpose: a hexadecimal escape takes in every
// hexadecimal digit that follows, so "\xB3" directly before an A would be read as one longer
// number. The sixth cell is missing here and is added by drawMemoryRow.
#define GRID_UPPER_CELLS "\xB3  64k  \xB3       \xB3  256k \xB3  512k \xB3" "Adapter\xB3"
#define GRID_LOWER "\xB3  64k  \xB3  128k \xB3  256k \xB3  512k \xB3       \xB3  RAM  \xB3"
#define GRID_FAILSAFE "\xB3  64k  \xB3       \xB3       \xB3       \xB3       \xB3       \xB3"
// Boxes of the condition row: a head over two cells of 7 and 8, or of 8
// and 8 characters.
#define BOX18_TOP "\xDA" H16 "\xBF"
#define BOX18_MIDDLE "\xC3" H7 "\xC2" H8 "\xB4"
#define BOX18_BOTTOM "\xC0" H7 "\xC1" H8 "\xD9"
#define BOX19_TOP "\xDA" H17 "\xBF"
#define BOX19_MIDDLE "\xC3" H8 "\xC2" H8 "\xB4"
#define BOX19_BOTTOM "\xC0" H8 "\xC1" H8 "\xD9"

// Packs a place as the tables hold it, column in the high byte and row in the low byte, so at(15,
// 2) is 0x0F02. Both must fit in a byte.
constexpr uint16_t at(int column, int row) { return textTablePosition(static_cast<uint8_t>(column), static_cast<uint8_t>(row)); }

// The rows with the conditions and "xxx" values are placeholders that showSystemConfiguration
// overwrites at fixed columns. Moving a box here means moving the matching columns in stateMarks,
// the size tables and kValues too. The grid row 9 is absent because drawMemoryRow supplies it.
constexpr TextTableEntry kFailSafeMask[] = {
    {at(1, 1), "System Configuration"},
    {at(1, 3), "System type:"},
    {at(15, 2), TOP7}, {at(15, 3), "\xB3  ZLK  \xB3"}, {at(15, 4), BOTTOM7},
    {at(27, 3), "Hardware Version :"},
    {at(45, 2), TOP7}, {at(45, 3), EMPTY7}, {at(45, 4), BOTTOM7},
    {at(59, 3), "Software:"},
    {at(69, 2), TOP7}, {at(69, 3), EMPTY7}, {at(69, 4), BOTTOM7},
    {at(1, 5), "Number of"}, {at(1, 6), "read attemps"}, {at(1, 7), "      "},
    {at(14, 5), TOP7}, {at(14, 6), "\xB3  xxx  \xB3"}, {at(14, 7), BOTTOM7},
    {at(23, 5), "max.prog."}, {at(23, 6), "runtime"}, {at(23, 7), "FS"},
    {at(32, 5), TOP7}, {at(32, 6), "\xB3  xxx  \xB3"}, {at(32, 7), BOTTOM7},
    {at(41, 5), " max.prog."}, {at(41, 6), "   runtime"}, {at(41, 7), "   ST"},
    {at(51, 5), TOP7}, {at(51, 6), "\xB3  xxx  \xB3"}, {at(51, 7), BOTTOM7},
    {at(60, 5), " min."}, {at(60, 6), " scantime"},
    {at(69, 5), TOP7}, {at(69, 6), "\xB3  xxx  \xB3"}, {at(69, 7), BOTTOM7},
    {at(1, 9), "ST Program memory:"},
    {at(29, 8), GRID_TOP}, {at(29, 10), GRID_MIDDLE}, {at(29, 11), GRID_LOWER},
    {at(29, 12), GRID_BOTTOM},
    {at(1, 14), "FS Program memory:"},
    {at(29, 13), GRID_TOP}, {at(29, 14), GRID_FAILSAFE}, {at(29, 15), GRID_BOTTOM},
    {at(1, 17), "Program condition:"},
    {at(22, 16), BOX18_TOP}, {at(22, 17), "\xB3  FS Program    \xB3"}, {at(22, 18), BOX18_MIDDLE},
    {at(22, 19), "\xB3  RUN  \xB3  STOP  \xB3"}, {at(22, 20), BOX18_BOTTOM},
    {at(41, 16), BOX19_TOP}, {at(41, 17), "\xB3  ST Program     \xB3"}, {at(41, 18), BOX19_MIDDLE},
    {at(41, 19), "\xB3  RUN   \xB3  STOP  \xB3"}, {at(41, 20), BOX19_BOTTOM},
    {at(60, 16), BOX19_TOP}, {at(60, 17), "\xB3    Battery      \xB3"}, {at(60, 18), BOX19_MIDDLE},
    {at(60, 19), "\xB3   OK   \xB3   LOW  \xB3"}, {at(60, 20), BOX19_BOTTOM},
    {kTextTableEnd, nullptr},
};

// Its program memory grid lies one row higher than that of the fail-safe mask, at 7 to 11 instead
// of 8 to 12. Row 8 is left out here and drawn by drawMemoryRow.
constexpr TextTableEntry kStandardMask[] = {
    {at(1, 1), "System Configuration"},
    {at(1, 3), "ZLK type:"},
    {at(15, 2), TOP7}, {at(15, 3), "\xB3  K31  \xB3"}, {at(15, 4), BOTTOM7},
    {at(27, 3), "Hardware Version:"},
    {at(45, 2), TOP7}, {at(45, 3), EMPTY7}, {at(45, 4), BOTTOM7},
    {at(59, 3), "Software:"},
    {at(69, 2), TOP7}, {at(69, 3), EMPTY7}, {at(69, 4), BOTTOM7},
    {at(1, 6), "Program memory:"},
    {at(29, 7), GRID_TOP}, {at(29, 9), GRID_MIDDLE}, {at(29, 10), GRID_LOWER},
    {at(29, 11), GRID_BOTTOM},
    {at(1, 15), "System condition:"},
    {at(1, 16), BOX18_TOP}, {at(1, 17), "\xB3   Controller   \xB3"}, {at(1, 18), BOX18_MIDDLE},
    {at(1, 19), "\xB3  RUN  \xB3  STOP  \xB3"}, {at(1, 20), BOX18_BOTTOM},
    {at(30, 16), BOX19_TOP}, {at(30, 17), "\xB3     Control     \xB3"}, {at(30, 18), BOX19_MIDDLE},
    {at(30, 19), "\xB3   ON   \xB3   OFF  \xB3"}, {at(30, 20), BOX19_BOTTOM},
    {at(60, 16), BOX19_TOP}, {at(60, 17), "\xB3     Battery     \xB3"}, {at(60, 18), BOX19_MIDDLE},
    {at(60, 19), "\xB3   OK   \xB3   LOW  \xB3"}, {at(60, 20), BOX19_BOTTOM},
    {kTextTableEnd, nullptr},
};

// The upper row of the six-cell grid, whose last cell names the memory.
void drawMemoryRow(int16_t window, int16_t row, uint8_t memoryType) {
    // Memory types 2, 4, 6 and 8 are labelled EPROM and every other value FLASH, including the 0
    // that a cleared buffer holds after a short reply.
    const bool eprom = memoryType == 2 || memoryType == 4 || memoryType == 6 || memoryType == 8;
    const std::string text = std::string(GRID_UPPER_CELLS) + (eprom ? " EPROM " : " FLASH ") + "\xB3";
    win_writeText(window, 29, row, kAttrWindow, text.c_str());
}

struct SizeEntry {
    int16_t column;
    int16_t row;
    const char* text;  // null: "  ?" and the code in hexadecimal, "? "
};

// The memory-size marks of codes 1..20; codes 21-31 follow the last rule
// of each table.  Rows of the standard table are the standard mask's, the
// others the fail-safe mask's.
constexpr SizeEntry kStandardSizes[] = {
    {30, 8, "  64k  "},  {30, 8, "  64k  "},  {30, 10, "  64k  "}, {38, 8, "  128k "},
    {38, 10, "  128k "}, {46, 8, "  256k "},  {46, 10, "  256k "}, {54, 8, "  512k "},
    {54, 10, "  512k "}, {62, 8, "Adapter"},  {62, 10, " 1024k "}, {46, 8, "  256k "},
    {54, 8, "  512k "},  {62, 8, nullptr},    {62, 8, "  ---- "},  {62, 8, nullptr},
    {62, 8, nullptr},    {62, 8, nullptr},    {62, 8, nullptr},    {62, 8, nullptr},
};
constexpr SizeEntry kFailSafeSizes[] = {
    {30, 14, "  64k  "},  {30, 14, "  ---- "}, {46, 14, "  256k "}, {30, 14, "  ---- "},
    {30, 14, "  ---- "},  {30, 14, "  ---- "}, {30, 14, "  ---- "}, {30, 14, "  ---- "},
    {30, 14, "  ---- "},  {30, 14, "  ---- "}, {30, 14, "  ---- "}, {46, 14, "  256k "},
    {54, 14, "  512k "},  {62, 14, " 1024k "}, {30, 14, "  ---- "}, {62, 14, "   2M  "},
    {46, 14, "   256k"},  {62, 14, "   4M  "}, {62, 14, "   8M  "}, {62, 14, "  16M  "},
};
constexpr SizeEntry kStandardOfFailSafeSizes[] = {
    {30, 9, "  64k  "},  {30, 9, "  64k  "},  {30, 11, "  64k  "}, {38, 9, "  128k "},
    {38, 11, "  128k "}, {46, 9, "  256k "},  {46, 11, "  256k "}, {54, 9, "  512k "},
    {54, 11, "  512k "}, {62, 9, "Adapter"},  {62, 9, " 1024k "},  {46, 9, "  256k "},
    {54, 9, "  512k "},  {62, 9, nullptr},    {62, 9, "  ---- "},  {62, 9, nullptr},
    {62, 9, nullptr},    {62, 9, nullptr},    {62, 9, nullptr},    {62, 9, nullptr},
};
// Codes up to 31 are accepted, but the tables list 20, so the index has to be limited to
// kListedSizeCodes before an entry is read.
constexpr int kSizeCodes = 31;
constexpr int kListedSizeCodes = 20;

void writeMark(int16_t window, const Mark& mark) {
    win_writeText(window, mark.column, mark.row, g_colorOnlineActive, mark.text);
}

void setMark(Mark& mark, int column, int row, const char* text) {
    mark.column = static_cast<int16_t>(column);
    mark.row = static_cast<int16_t>(row);
    // The copy is cut to the mark's own text field and always ended.
    std::snprintf(mark.text, sizeof mark.text, "%s", text);
}

}  // namespace

// Fills the mark for a size code and returns false, leaving the mark untouched, for 0 or anything
// above 31. The caller must not write the mark then. A cleared reply byte is such a 0.
bool memorySizeMark(SizeTable table, int code, Mark& mark) {
    if (code < 1 || code > kSizeCodes) return false;
    const SizeEntry* entries = table == SizeTable::Standard   ? kStandardSizes
                               : table == SizeTable::FailSafe ? kFailSafeSizes
                                                              : kStandardOfFailSafeSizes;
    // Codes 21 to 31 share the last entry and take only its place. Standard code 25 becomes "
    // ?19? " at column 62, row 8.
    const SizeEntry& entry = entries[std::min(code, kListedSizeCodes) - 1];
    if (code > kListedSizeCodes && table == SizeTable::FailSafe) {
        // Above 20 the fail-safe table names the code less one.
        char text[10];
        // For example code 21 is shown as "  ?14? ", the hexadecimal of 20.
        std::snprintf(text, sizeof text, "  ?%02X? ", static_cast<unsigned>(code - 1));
        setMark(mark, entry.column, entry.row, text);
    } else if (entry.text == nullptr || code > kListedSizeCodes) {
        // Reached for a null entry or a code beyond the table: standard code 14 gives "  ?0E? ".
        // Two hexadecimal digits suffice up to 31, so the text is seven characters like the listed
        // ones.
        char text[10];
        std::snprintf(text, sizeof text, "  ?%02X? ", static_cast<unsigned>(code));
        setMark(mark, entry.column, entry.row, text);
    } else {
        setMark(mark, entry.column, entry.row, entry.text);
    }
    return true;
}

// Returns how many marks were filled; the array needs room for three. The places are the cells of
// the condition boxes in the two masks, so one cell of a pair is highlighted and the other keeps
// its plain label. Standard state 0x90 gives RUN, OFF and OK.
int stateMarks(bool failSafe, uint8_t state, Mark* marks) {
    int n = 0;
    if (failSafe) {
        // The two bits are tested together: state 0x12 gives RUN and battery OK. With both bits
        // set no program mark is made, and only the battery mark is returned.
        switch (state & 0x06) {
            case 2: setMark(marks[n++], 23, 19, "  RUN  "); break;
            case 0: setMark(marks[n++], 31, 19, "  STOP  "); break;
            case 4: setMark(marks[n++], 31, 19, " ERROR  "); break;
            default: break;
        }
        if (state & 0x10) setMark(marks[n++], 61, 19, "   OK   ");
        else setMark(marks[n++], 70, 19, " EMPTY  ");
        return n;
    }
    if (state & 0x80) setMark(marks[n++], 2, 19, "  RUN  ");
    else setMark(marks[n++], 10, 19, "  STOP  ");
    if (state & 0x40) setMark(marks[n++], 31, 19, "   ON   ");
    else setMark(marks[n++], 40, 19, "   OFF  ");
    if (state & 0x10) setMark(marks[n++], 61, 19, "   OK   ");
    else setMark(marks[n++], 70, 19, "  LEER  ");
    return n;
}

// Text must hold 8 bytes, seven characters and the end. 7 gives "  007  ", 1234 gives " 1234  "
// and 0xFFFF gives "  ---  ", each as wide as the box, so a new value covers the old one.
void formatValue(uint16_t value, char* text) {
    if (value == 0xFFFF) {
        std::strcpy(text, "  ---  ");
    } else if (value > 999) {
        // Wider than the three digits of the box: all its digits, still
        // within the box's seven characters.
        std::snprintf(text, 8, "%5u  ", static_cast<unsigned>(value));
    } else {
        std::snprintf(text, 8, "  %03u  ", static_cast<unsigned>(value));
    }
}

// Each step asks, then draws from the one shared buffer before the next request replaces its
// contents. Any failed request or unknown size code closes the window and returns 0, so the marks
// drawn up to then vanish with it.
uint16_t showSystemConfiguration(uint8_t* replyBuffer, RequestContext& context) {
    const bool failSafe = g_programKind == kFailSafe;
    ScreenWindow window(static_cast<int16_t>(screenRows() - 3), g_colorOnlinePassive);
    if (!window.open()) return 0;
    WindowInfo windowInfo{};
    if (!win_getInfo(window.handle(), &windowInfo)) {
        internalError("U7");
        return 0;
    }
    const int16_t w = window.handle();
    // Clearing first makes bytes beyond a short reply read as 0 rather than as leftovers of the
    // previous one. It also means that nothing may be kept in replyBuffer across two calls.
    const auto ask = [&](uint16_t code) {
        std::memset(replyBuffer, 0, kReplyCapacity);
        return request(code, kReplyCapacity, nullptr, 0, replyBuffer, context) == kRequestDone;
    };

    // The memory type names the last cell of the memory grid.
    if (!ask(failSafe ? kRequestSystemData : kRequestHardware)) return 0;
    drawTextTable(w, failSafe ? kFailSafeMask : kStandardMask);
    // Drawn after the mask, into the one grid row the mask leaves open.
    drawMemoryRow(w, failSafe ? 9 : 8, replyBuffer[1]);

    if (!ask(kRequestStateInfo)) return 0;
    const bool kindSet = g_programKind == kFailSafe || g_programKind == kStandard;
    win_writeText(w, 16, 3, g_colorOnlineActive, kindSet ? "  ZLK  " : "  XXX  ");
    Mark marks[3];
    const int count = stateMarks(failSafe, replyBuffer[2], marks);
    for (int i = 0; i < count; ++i) writeMark(w, marks[i]);
    char value[8];
    formatValue(replyBuffer[3], value);
    win_writeText(w, 46, 3, g_colorOnlineActive, value);
    formatValue(replyBuffer[4], value);
    win_writeText(w, 70, 3, g_colorOnlineActive, value);

    if (!ask(kRequestHardware)) return 0;
    // One mark is used for both grids in turn: the first is written to the window before the
    // fail-safe branch refills it.
    Mark size;
    if (!memorySizeMark(failSafe ? SizeTable::FailSafe : SizeTable::Standard, replyBuffer[1], size)) {
        internalError("U9");
        return 0;
    }
    writeMark(w, size);

    if (failSafe) {
        // The same request was already made for the memory type, but its reply has been
        // overwritten by the state and hardware replies since.
        if (!ask(kRequestSystemData)) return 0;
        // Only the cell that applies is written, in the active colour: 42 and 51 are the two cells
        // of the ST Program box, which starts at column 41.
        if (replyBuffer[0] == 0) win_writeText(w, 51, 19, g_colorOnlineActive, "  STOP  ");
        else win_writeText(w, 42, 19, g_colorOnlineActive, "  RUN  ");
        if (!memorySizeMark(SizeTable::StandardOfFailSafe, replyBuffer[1], size)) {
            internalError("U0");
            return 0;
        }
        writeMark(w, size);
        // Pairs a word's offset in the system data with its box in row 6: the word at 8 goes to
        // the box of read attempts at column 15, the words at 4 and 6 to the two runtimes, the
        // word at 2 to the scan time.
        constexpr struct {
            int byte;
            int16_t column;
        } kValues[] = {{8, 15}, {4, 33}, {6, 52}, {2, 70}};
        for (const auto& v : kValues) {
            formatValue(wordHighFirst(replyBuffer + v.byte), value);
            win_writeText(w, v.column, 6, g_colorOnlineActive, value);
        }
    }
    return waitForClosingKey();
}

// ---------------------------------------------------------------------------
// Directory
// ---------------------------------------------------------------------------

namespace {

// The buffer of the directory: the replies of the header requests, then
// the entries, closed by a word 0xFFFF.
constexpr int kDirectoryBufferWords = 10516;
constexpr int kHeaderAreaBytes = 3108;
// Two bytes of the reply are the head and each entry takes two, so a full reply lists (1026 - 2) /
// 2 = 512 blocks.
constexpr int kMaxDirectoryEntries = (kReplyCapacity - 2) / 2;
// Keeps the fixed buffer size honest: the header area, 512 entries and the closing one need 3108 +
// 513 * 14 = 10290 bytes of the 21032. The area is also an even number of bytes, which the 16-bit
// word of the entries behind it needs.
static_assert(kHeaderAreaBytes + (kMaxDirectoryEntries + 1) * static_cast<int>(sizeof(DirectoryEntry)) <=
              kDirectoryBufferWords * 2);
static_assert(sizeof(DirectoryEntry) == 14);

// Directory options (the session's flags >> 4).
constexpr uint16_t kWithMarks = 0x1;
constexpr uint16_t kWithName = 0x2;
constexpr uint16_t kWithDate = 0x4;
constexpr uint16_t kNameSort = 0x8;

// Approval marks in the two low bits of the type byte.
constexpr uint8_t kMarkStar = 1;
constexpr uint8_t kMarkMinus = 2;
constexpr uint8_t kMarkPlus = 3;

constexpr char kPressAnyKey[] = "< Press any key >";

// One column of the screen: where its entries go and the area it scrolls.
struct ColumnLayout {
    int16_t x[3];    // entry columns; one used unless entries share a row
    int perRow;
    int16_t left;    // the area that scrolls
    int16_t width;
};

// Compact layout: OB one per row, the others three.
constexpr ColumnLayout kCompactColumns[5] = {
    {{3, 0, 0}, 1, 1, 6},
    {{10, 15, 20}, 3, 8, 17},
    {{28, 33, 38}, 3, 26, 17},
    {{46, 51, 56}, 3, 44, 17},
    {{64, 69, 74}, 3, 62, 17},
};
constexpr int16_t kCompactSeparators[] = {7, 25, 43, 61};
constexpr TextTableEntry kCompactHeads[] = {
    {at(3, 0), "OB"},
    {at(8, 0), "Function Block FB"},
    {at(26, 0), "Program Block  PB"},
    {at(44, 0), "Standard fnct. SB"},
    {at(62, 0), "Data Block     DB"},
    {kTextTableEnd, nullptr},
};
// A detailed entry is 14 characters, and a column's x is also the left edge of its scrolling area.
// The last column is one narrower, 65 to 78, so as not to scroll the frame.
constexpr ColumnLayout kDetailedColumns[5] = {
    {{1, 0, 0}, 1, 1, 15},
    {{17, 0, 0}, 1, 17, 15},
    {{33, 0, 0}, 1, 33, 15},
    {{49, 0, 0}, 1, 49, 15},
    {{65, 0, 0}, 1, 65, 14},
};
constexpr int16_t kDetailedSeparators[] = {16, 32, 48, 64};
constexpr TextTableEntry kDetailedHeads[] = {
    {at(3, 0), "OB"}, {at(19, 0), "FB"}, {at(35, 0), "PB"},
    {at(51, 0), "SB"}, {at(67, 0), "DB"}, {kTextTableEnd, nullptr},
};

// The screen's column of a type byte: OB, FB, PB, SB, DB; -1 none.
int columnOfType(uint8_t type) {
    // The low three bits are masked off first, so a type byte that carries a mark still finds its
    // column: 0x83 is an OB like 0x80.
    switch (type & 0xF8) {
        case 0x80: return 0;
        case 0x40: return 1;
        case 0x20: return 2;
        case 0x10: return 3;
        case 0x08: return 4;
        default: return -1;
    }
}

char markCharacter(uint8_t type) {
    switch (type & 0x03) {
        case kMarkStar: return '*';
        case kMarkMinus: return '-';
        case kMarkPlus: return '+';
        default: return ' ';
    }
}

// The mark of a header: 2 for approval word 0x01A6, 3 for 0x02A6, else 1
// when the flags have 0x08.
uint8_t headerMark(const uint8_t* header, int bytes) {
    // Six bytes are needed for the approval word and the flags; a shorter header gives no mark.
    // The approval word is tested first and outranks the flag.
    if (bytes < 6) return 0;
    const uint16_t approval = wordHighFirst(header + 2);
    if (approval == 0x01A6) return kMarkMinus;
    if (approval == 0x02A6) return kMarkPlus;
    return (header[5] & 0x08) ? kMarkStar : 0;
}

// Sorts the entries into five columns and keeps for each how many lines have been drawn. It holds
// pointers into the caller's array, which must outlive it and not move. Count must not exceed
// kMaxDirectoryEntries, as all blocks may fall into one column.
class DirectoryScreen {
public:
    DirectoryScreen(uint16_t options, const DirectoryEntry* entries, int count)
        : options_(options) {
        for (int i = 0; i < count; ++i) {
            const int column = columnOfType(static_cast<uint8_t>(entries[i].word0 & 0xFF));
            // Entries whose type belongs to no column are dropped and do not appear on the screen.
            if (column >= 0) columns_[column].entries[columns_[column].count++] = &entries[i];
        }
        // The sort is stable, so blocks with equal names keep the number order in which the list
        // arrived. Names are compared byte by byte, which puts capitals before small letters.
        if (options_ & kNameSort)
            for (Column& column : columns_)
                std::stable_sort(column.entries.begin(), column.entries.begin() + column.count,
                                 [](const DirectoryEntry* a, const DirectoryEntry* b) {
                                     return std::memcmp(a->name, b->name, sizeof a->name) < 0;
                                 });
    }

    // Sorting by name alone already selects the detailed layout, because the order would make no
    // sense without the names on the screen.
    bool detailed() const { return (options_ & (kWithName | kWithDate | kNameSort)) != 0; }
    int lineHeight() const { return (options_ & kWithDate) ? 2 : 1; }
    const ColumnLayout& layout(int c) const { return (detailed() ? kDetailedColumns : kCompactColumns)[c]; }
    // Rounds up, so a partly filled last line counts: 7 FBs at three per row take (7 + 2) / 3 = 3
    // lines.
    int lines(int c) const { return (columns_[c].count + layout(c).perRow - 1) / layout(c).perRow; }
    bool entriesLeft() const {
        for (int c = 0; c < 5; ++c)
            if (columns_[c].shown < lines(c)) return true;
        return false;
    }

    // Draws line `line` of column c at the row.
    void drawLine(int16_t window, int c, int line, int16_t row) const {
        const ColumnLayout& l = layout(c);
        for (int k = 0; k < l.perRow; ++k) {
            const int index = line * l.perRow + k;
            if (index >= columns_[c].count) break;
            const DirectoryEntry& entry = *columns_[c].entries[index];
            // word0 holds the type with its mark in the low byte and the number in the high byte,
            // as controllerDirectory builds it.
            const auto number = static_cast<unsigned>(entry.word0 >> 8);
            const char mark = markCharacter(static_cast<uint8_t>(entry.word0 & 0xFF));
            char text[16];
            if (!detailed()) {
                std::snprintf(text, sizeof text, "%03u%c", number, mark);
            } else {
                char name[9];
                // Bytes below 0x20 become blanks, so a name that was never received, all zero,
                // shows as eight spaces. The name has no end mark of its own, hence the copy.
                for (int i = 0; i < 8; ++i) name[i] = entry.name[i] < 0x20 ? ' ' : static_cast<char>(entry.name[i]);
                name[8] = '\0';
                std::snprintf(text, sizeof text, " %03u%c %s", number, mark, name);
            }
            win_writeText(window, l.x[k], row, kAttrWindow, text);
            if (options_ & kWithDate) {
                // The stamp's words as received, high byte first.
                const unsigned yearMonth = wordHighFirst(entry.stamp);
                const unsigned dayTime = wordHighFirst(entry.stamp + 2);
                // The day is in the top five bits of the second word, the month in the low five of
                // the first and the year above it. Words 0x0BE3 and 0x7000 give day 14, month 3,
                // year 95: "14.03.95". The remainders by 100 keep each part at two digits, so the
                // text fits its 16 bytes.
                std::snprintf(text, sizeof text, "      %02u.%02u.%02u", (dayTime >> 11) % 100,
                              (yearMonth & 0x1F) % 100, (yearMonth >> 5) % 100);
                win_writeText(window, l.x[k], static_cast<int16_t>(row + 1), kAttrWindow, text);
            }
        }
    }

    struct Column {
        std::array<const DirectoryEntry*, kMaxDirectoryEntries> entries{};
        int count = 0;
        int shown = 0;  // lines drawn so far
    };
    std::array<Column, 5> columns_{};

private:
    uint16_t options_;
};

void writeDigits3(char* text, unsigned value) { std::snprintf(text, 4, "%3u", value % 1000); }

}  // namespace

// Draws the first page, pages on with each key while entries are left, then waits for a closing
// key. The entries must stay valid until it returns. A null linkedProgram stands for "not found";
// otherwise 32 bytes are read from it.
uint16_t showControllerDirectory(uint16_t options, const DirectoryEntry* entries, int count,
                                 uint8_t freePercent, const uint8_t* linkedProgram) {
    const bool failSafe = g_programKind == kFailSafe;
    // Five columns with room for 512 pointers each are large for the stack, so the object goes on
    // the heap, without an exception when memory is short.
    auto screen = std::unique_ptr<DirectoryScreen>(new (std::nothrow) DirectoryScreen(options, entries, count));
    if (!screen) {
        showMessage(kMsgLine, msg::kNoMemory);
        return 0;
    }
    const int16_t headRow = failSafe ? 4 : 3;
    const int16_t firstRow = static_cast<int16_t>(headRow + 2);
    int16_t height = static_cast<int16_t>(screenRows() - 3);
    const int lineHeight = screen->lineHeight();
    // Two-line entries: the entry area holds whole entries.
    if ((height - 1 - firstRow) % lineHeight != 0) --height;
    const int pageLines = (height - 1 - firstRow) / lineHeight;
    if (pageLines < 1) return 0;

    ScreenWindow window(height, g_colorOnlinePassive);
    if (!window.open()) return 0;
    WindowInfo windowInfo{};
    if (!win_getInfo(window.handle(), &windowInfo)) {
        internalError("U4");
        return 0;
    }
    const int16_t w = window.handle();
    drawFunctionKeyBar(g_onlineStatusWindow, kSoftKeysOnline, kSoftKeyF1);

    win_writeText(w, 1, 1, kAttrWindow, failSafe ? "Directory of FS program memory" : "Directory of ST program memory");
    // The percentage stands in the blanks before "%".
    const char* memoryHead = failSafe ? "free memory :    %" : "Memory free:    %";
    win_writeText(w, 40, 1, kAttrWindow, memoryHead);
    char percent[4];
    writeDigits3(percent, freePercent);
    // Derived from the text so that both wordings work: "Memory free:    %" is 17 long, which puts
    // '%' at column 56 and the three digits at 53 to 55.
    const auto percentColumn = static_cast<int16_t>(40 + std::strlen(memoryHead) - 1 - 3);
    win_writeText(w, percentColumn, 1, kAttrWindow, percent);
    if (failSafe) {
        char line[80];
        if (linkedProgram == nullptr) {
            std::snprintf(line, sizeof line, "Linked progr : not found");
        } else {
            char name[9];
            for (int i = 0; i < 8; ++i)
                name[i] = linkedProgram[i] < 0x20 ? ' ' : static_cast<char>(linkedProgram[i]);
            name[8] = '\0';
            // This reply has the stamp's words low byte first, unlike the block headers, though
            // the date bits are laid out the same. The CRC further on is high byte first again.
            const unsigned yearMonth = wordLowFirst(linkedProgram + 8);
            const unsigned dayTime = wordLowFirst(linkedProgram + 10);
            std::snprintf(line, sizeof line, "Linked progr : %s      %02u.%02u.%02u       CRC: %04X", name,
                          (dayTime >> 11) % 100, (yearMonth & 0x1F) % 100, (yearMonth >> 5) % 100,
                          static_cast<unsigned>(wordHighFirst(linkedProgram + 30)));
        }
        win_writeText(w, 1, 2, kAttrWindow, line);
    }

    // Heads between two lines, and the columns' separators.
    const bool detailed = screen->detailed();
    const int16_t* separators = detailed ? kDetailedSeparators : kCompactSeparators;
    std::string upper(kScreenWidth - 2, kHorizontal);
    std::string lower(kScreenWidth - 2, kHorizontal);
    for (int i = 0; i < 4; ++i) {
        // The strings are written from window column 1, so column n is character n - 1.
        upper[static_cast<size_t>(separators[i] - 1)] = kDownTee;
        lower[static_cast<size_t>(separators[i] - 1)] = kCross;
    }
    win_writeText(w, 1, static_cast<int16_t>(headRow - 1), kAttrWindow, upper.c_str());
    win_writeText(w, 1, static_cast<int16_t>(headRow + 1), kAttrWindow, lower.c_str());
    drawTextTableAt(w, detailed ? kDetailedHeads : kCompactHeads, static_cast<uint16_t>(headRow));
    const char vertical[2] = {kVertical, '\0'};
    for (int16_t row = headRow; row <= height - 2; ++row) {
        // The row below the heads already has its crosses, which the plain strokes would
        // overwrite.
        if (row == headRow + 1) continue;
        for (int i = 0; i < 4; ++i) win_writeText(w, separators[i], row, kAttrWindow, vertical);
    }

    // The first page.
    for (int c = 0; c < 5; ++c) {
        auto& column = screen->columns_[c];
        // Shown doubles as the index of the next line to draw, here and in the paging below, so it
        // must be raised after every drawn line and nowhere else.
        for (; column.shown < std::min(pageLines, screen->lines(c)); ++column.shown)
            screen->drawLine(w, c, column.shown, static_cast<int16_t>(firstRow + column.shown * lineHeight));
    }
    const auto promptColumn = static_cast<int16_t>((kScreenWidth - static_cast<int>(sizeof kPressAnyKey - 1)) / 2);
    const auto lastRow = static_cast<int16_t>(height - 1);
    const auto bottomLine = static_cast<int16_t>(firstRow + (pageLines - 1) * lineHeight);
    const auto areaRows = static_cast<int16_t>(pageLines * lineHeight);
    std::string frameLine;
    while (screen->entriesLeft()) {
        win_writeText(w, promptColumn, lastRow, kAttrWindow, kPressAnyKey);
        const uint16_t key = rkeyin();
        const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
        // Esc and hotkeys leave at once, so the rest of a long directory need not be paged
        // through. Esc without a command returns 0.
        if (key == kKeyEsc || hotkey != 0) return hotkey;
        // Every column with entries left moves up, one entry at a time, by
        // a page less one entry.
        for (int step = 0; step < pageLines - 1 && screen->entriesLeft(); ++step) {
            for (int c = 0; c < 5; ++c) {
                auto& column = screen->columns_[c];
                if (column.shown >= screen->lines(c)) continue;
                const ColumnLayout& l = screen->layout(c);
                // The area moves up by one entry's height, which frees the bottom line for the
                // next one. Columns already shown to their end are skipped and stand still.
                win_scrollArea(w, l.left, firstRow, l.width, areaRows, static_cast<int16_t>(-lineHeight));
                screen->drawLine(w, c, column.shown, bottomLine);
                ++column.shown;
            }
        }
        if (!screen->entriesLeft()) {
            // The prompt goes: the frame's line again.
            frameLine.assign(sizeof kPressAnyKey - 1, '\xCD');
            uint16_t frame = windowInfo.frameColour;
            win_writeText(w, promptColumn, lastRow, frame, frameLine.c_str());
        }
    }
    const uint16_t result = waitForClosingKey();
    drawFunctionKeyBar(g_onlineStatusWindow, kSoftKeysOnline, kSoftKeysAll);
    return result;
}

namespace {

// Code 108: the directory read, sorted, completed from the block headers
// as the options ask, and shown.
uint16_t controllerDirectory(uint8_t* replyBuffer, RequestContext& context) {
    // The reply's first byte, the free memory, is not used until the very end. Later requests
    // therefore go to other buffers, and the sort starts behind the two head bytes.
    if (request(kRequestDirectory, kReplyCapacity, nullptr, 0, replyBuffer, context) != kRequestDone) return 0;
    const int bytes = received(context, kReplyCapacity);
    // One word of the reply is the head: 22 bytes give 10 blocks. An odd last byte is dropped, and
    // an empty reply gives -1, which the clamp makes 0.
    const int count = std::clamp(bytes / 2 - 1, 0, kMaxDirectoryEntries);
    auto* buffer = static_cast<uint16_t*>(plat::allocateZeroed(kDirectoryBufferWords * sizeof(uint16_t)));
    if (buffer == nullptr) {
        showMessage(kMsgLine, msg::kNoMemory);
        return 0;
    }
    // The owner frees the buffer on each of the returns below; headerReply and entries are only
    // views into it.
    struct Free {
        void operator()(uint16_t* p) const { plat::freeMemory(p); }
    };
    std::unique_ptr<uint16_t, Free> owner(buffer);
    auto* headerReply = reinterpret_cast<uint8_t*>(buffer);
    auto* entries = reinterpret_cast<DirectoryEntry*>(headerReply + kHeaderAreaBytes);

    // DBs first, then SBs, PBs, FBs and OBs, each by number; the mark bits
    // do not count.
    auto* pairs = reinterpret_cast<std::array<uint8_t, 2>*>(replyBuffer + 2);
    std::stable_sort(pairs, pairs + count, [](const auto& a, const auto& b) {
        // The type without its low three bits is the upper part of the key: DB 5 is 1 << 10 | 5 =
        // 1029 and OB 1 is 16 << 10 | 1 = 16385. Ten bits leave enough room for the number's byte.
        const auto key = [](const std::array<uint8_t, 2>& e) { return (e[0] >> 3) << 10 | e[1]; };
        return key(a) < key(b);
    });
    const uint16_t options = static_cast<uint16_t>((context.session->directoryOptions >> 4) & 0x0F);
    for (int i = 0; i < count; ++i) {
        DirectoryEntry& entry = entries[i];
        uint8_t type = pairs[i][0];
        const uint8_t number = pairs[i][1];
        // With no option set the numbers alone are shown, and the extra request for each block is
        // spared.
        if (options != 0) {
            showWaitProgress(0);
            // Each header starts from a cleared area, so a short reply cannot lend its block the
            // data of the one before.
            std::memset(headerReply, 0, kHeaderAreaBytes);
            // The request needs the type as the directory gave it, so the address is built before
            // the mark is put into the low bits.
            const uint8_t address[2] = {type, number};
            if (request(kRequestHeader, kHeaderCapacity, address, 2, headerReply, context) != kRequestDone) {
                closeWaitProgress();
                return 0;
            }
            const int header = received(context, kHeaderCapacity);
            if (options & kWithMarks) type = static_cast<uint8_t>((type & 0xFC) | headerMark(headerReply, header));
            // Name and stamp are taken only when the header reached that far. Otherwise the entry
            // keeps its zeros and shows a blank name and 00.00.00.
            if (header >= 28) std::memcpy(entry.name, headerReply + 20, sizeof entry.name);
            if (header >= 16) std::memcpy(entry.stamp, headerReply + 12, sizeof entry.stamp);
        }
        entry.word0 = static_cast<uint16_t>(type | number << 8);
    }
    reinterpret_cast<uint16_t*>(entries + count)[0] = 0xFFFF;

    uint8_t linked[kLinkedProgramCapacity] = {};
    bool linkedPresent = false;
    if (g_programKind == kFailSafe) {
        linkedPresent = request(kRequestLinkedProgram, kLinkedProgramCapacity, nullptr, 0, linked, context) ==
                            kRequestDone &&
                        (context.request->replyCode & 0xFF) != kNoLinkedProgram;
    }
    // Needed even when the last request went well: the progress window would otherwise stand over
    // the directory.
    closeWaitProgress();
    return showControllerDirectory(options, entries, count, replyBuffer[0], linkedPresent ? linked : nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Error stack
// ---------------------------------------------------------------------------

namespace {

constexpr uint16_t kEmptyEntry = 0xFFFF;
constexpr uint16_t kAbsentDetail = 0xFFFF;
// The first word is the preamble's own length in words. decodeErrorStack doubles it to get the
// byte where the first item starts, 20.
constexpr uint16_t kPreamble[10] = {0x000A, 0x0001, 0x0002, 0x0000, 0x0000,
                                    0x0054, 0x0054, 0x0047, 0x001B, 0x001B};
constexpr char kErrorStackTitle[] = "Class\xCD\xCD\xCDNo.\xCD\xCDP\xCD\xCD";
constexpr char kErrorStackHeading[] = "Error stack of ZLK ";
// Rounded up to a multiple of 8, so a structure of 100 bytes would put the items at 104. The
// 16-bit areas behind them stay aligned because an item list always has an even length.
constexpr size_t kRecordHead = (sizeof(BusErrorStack) + 7) / 8 * 8;
// The lines the line table can hold: two words each after the first two.
constexpr int kMaxErrorLines = (kErrorOutputAt - kErrorLineTableAt) / 4 - 1;

void putWord(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value & 0xFF);
}

// The record of one error-stack screen: the decoder's context at its head,
// then the items and the decoder's areas.  The files are closed and the
// record freed on every way out.
class ErrorStackRecord {
public:
    ErrorStackRecord() {
        bytes_ = static_cast<uint8_t*>(plat::allocateZeroed(kErrorStackRecordBytes));
        // After a failed allocation stack_ stays null, so stack() and at() may be used only once
        // allocated() has been found true.
        if (bytes_ == nullptr) return;
        // The structure is built in place at the head of the record, which is why the destructor
        // has to call its destructor by hand before freeing the memory.
        stack_ = new (bytes_) BusErrorStack;
        stack_->end = bytes_ + kErrorStackRecordBytes;
    }
    ~ErrorStackRecord() {
        if (bytes_ == nullptr) return;
        // Comes first, because it works on the structure that the next two lines take down.
        ukl_fstack(2, stack_, nullptr);
        stack_->~BusErrorStack();
        plat::freeMemory(bytes_);
    }
    ErrorStackRecord(const ErrorStackRecord&) = delete;
    ErrorStackRecord& operator=(const ErrorStackRecord&) = delete;
    bool allocated() const { return bytes_ != nullptr; }
    BusErrorStack& stack() { return *stack_; }
    uint8_t* at(size_t offset) { return bytes_ + offset; }

private:
    uint8_t* bytes_ = nullptr;
    BusErrorStack* stack_ = nullptr;
};

// Decodes the whole item list again, keeping the texts of lines first to
// last; the number of lines.
int decodeErrorStack(BusErrorStack& stack, uint16_t first, uint16_t last) {
    stack.position = static_cast<uint16_t>(2 * kPreamble[0]);
    stack.outputPosition = 0;
    stack.lineWords = 2;
    stack.firstLine = first;
    stack.lastLine = last;
    while (stack.position < stack.dataLength) {
        const uint16_t before = stack.position;
        formatBusErrorEntry(stack);
        // A decoder that does not move on would hold the screen for ever.
        if (stack.position <= before) break;
    }
    // Each line adds two words to the starting two: 12 lines leave lineWords at 26, and 26 / 2 - 1
    // = 12. The clamp keeps later line numbers inside the line table.
    return std::clamp(stack.lineWords / 2 - 1, 0, kMaxErrorLines);
}

// The text of line `line` from the line table, within the record.
std::string errorLineText(const BusErrorStack& stack, int line) {
    // Lines count from 1, as in the list view. The table's pair 0 is not a line, which matches the
    // decoder starting at two words.
    if (line < 1 || line > kMaxErrorLines) return {};
    const uint16_t mark = stack.lineTable[2 * line];
    const uint16_t offset = stack.lineTable[2 * line + 1];
    if (mark < kErrorLineMark) return {};
    // The table stores the length added to kErrorLineMark, so a word below the mark is no line.
    // The length is cut to the width of the display line.
    const size_t length = std::min<size_t>(mark - kErrorLineMark, stack.lineWidth);
    // The text lies within the record, or the line shows blank.
    const auto room = static_cast<size_t>(stack.end - reinterpret_cast<const uint8_t*>(stack.output));
    // Compared by subtraction instead of offset + length, in an order that cannot wrap below zero.
    if (offset > room || length > room - offset) return {};
    std::string text(stack.output + offset, length);
    for (char& c : text)
        if (static_cast<uint8_t>(c) < 0x20) c = ' ';
    return text;
}

}  // namespace

// Counts the empty entries at the end of the reply and picks the highest index to show. With 5
// entries, the last 2 empty, and 1 withheld, 3 are filled and first is 1. An empty reply gives
// first = -1, so no entry follows the preamble.
ErrorStackSelection selectErrorEntries(const uint8_t* reply, int receivedBytes, uint16_t withheld) {
    ErrorStackSelection selection;
    selection.count = std::clamp(receivedBytes / kErrorEntryBytes, 0, kErrorEntries);
    // Entry 0 is not tested, so a stack with only empty entries still shows one.
    for (int i = selection.count - 1; i >= 1; --i) {
        if (wordHighFirst(reply + i * kErrorEntryBytes) != kEmptyEntry) break;
        ++selection.empty;
    }
    // The withheld entries are left out above the filled ones; with no
    // more filled entries than that, all of them are shown.
    const int filled = selection.count - selection.empty;
    selection.withheld = filled <= withheld ? 0 : withheld;
    selection.first = filled - 1 - selection.withheld;
    return selection;
}

// Writes the preamble and then the entries from selection.first down to 0, so entry 0 ends up
// last. The result is the length in bytes, or 0 if the list does not fit.
int buildErrorStackItems(const uint8_t* reply, const ErrorStackSelection& selection, uint8_t* items,
                         size_t capacity) {
    size_t length = 0;
    if (capacity < kErrorPreambleBytes) return 0;
    for (uint16_t word : kPreamble) {
        putWord(items + length, word);
        length += 2;
    }
    for (int i = selection.first; i >= 0; --i) {
        const uint8_t* entry = reply + i * kErrorEntryBytes;
        const bool w2 = wordHighFirst(entry + 4) != kAbsentDetail;
        const bool w3 = wordHighFirst(entry + 6) != kAbsentDetail;
        const size_t details = (w2 ? 2u : 0u) + (w3 ? 2u : 0u);
        // Checked before the item is written. A list that is too long is given up as a whole, and
        // the length of 0 makes the decoder find no lines.
        if (length + 6 + details > capacity) return 0;
        std::memcpy(items + length, entry, 4);
        // An item is two words, the byte count of its details and the details present. With w2
        // given and w3 absent the count is 2 and the item takes 8 bytes; with both absent it takes
        // 6.
        putWord(items + length + 4, static_cast<uint16_t>(details));
        length += 6;
        if (w2) {
            std::memcpy(items + length, entry + 4, 2);
            length += 2;
        }
        if (w3) {
            std::memcpy(items + length, entry + 6, 2);
            length += 2;
        }
    }
    return static_cast<int>(length);
}

// Places the areas one behind the other: items, text area, and within that the line table and the
// output. Everything but the start of the items moves with itemBytes. A record too small for an
// output area gives 0 bytes instead of wrapping round.
ErrorStackLayout errorStackLayout(size_t itemBytes) {
    ErrorStackLayout layout{};
    layout.items = kRecordHead;
    layout.textArea = kRecordHead + itemBytes;
    layout.lineTable = layout.textArea + kErrorLineTableAt;
    layout.output = layout.textArea + kErrorOutputAt;
    layout.outputBytes = kErrorStackRecordBytes > layout.output ? kErrorStackRecordBytes - layout.output : 0;
    return layout;
}

}  // namespace info

using namespace info;

// Each round reads the stack, builds the items, counts the lines, opens a window of that height
// and runs the list. F5 returns 1, Enter 0 and Esc the hotkey's command, while the idle timeout
// starts a new round. Withheld also selects the frame colour: active when it is not 0.
uint16_t oFehlerStack(uint16_t withheld, uint8_t* replyBuffer, RequestContext& context) {
    plat::noteCall("oFehlerStack " + std::to_string(withheld));
    ErrorStackRecord record;
    if (!record.allocated()) {
        showMessage(kMsgLine, msg::kNoMemory);
        return 0;
    }
    BusErrorStack& stack = record.stack();
    const uint16_t frameColour = withheld == 0 ? g_colorOnlinePassive : g_colorOnlineActive;
    for (;;) {
        std::memset(replyBuffer, 0, kReplyCapacity);
        if (onlineRequest(kRequestErrorStack, 0, kReplyCapacity, nullptr, replyBuffer, context) != kRequestDone)
            return 0;
        const ErrorStackSelection selection =
            selectErrorEntries(replyBuffer, received(context, kReplyCapacity), withheld);
        const ErrorStackLayout layout = errorStackLayout(kErrorItemBytes);
        // The items are built at a place that does not depend on their length; only then is the
        // length known from which the layout of the other areas is computed.
        const int items = buildErrorStackItems(replyBuffer, selection, record.at(layout.items), kErrorItemBytes);
        const ErrorStackLayout areas = errorStackLayout(static_cast<size_t>(items));
        stack.lineWidth = kErrorStackLineWidth;
        stack.addressWord = kErrorStackControllerFiles;
        stack.data = record.at(areas.items);
        stack.dataLength = static_cast<uint16_t>(items);
        stack.textBuffer = reinterpret_cast<char*>(record.at(areas.textArea));
        stack.lineTable = reinterpret_cast<uint16_t*>(record.at(areas.lineTable));
        stack.output = reinterpret_cast<char*>(record.at(areas.output));
        if (!ukl_open_mess(stack)) {
            showMessage(kMsgLine, msg::kInternalError, "AUSKUNFT : oFehlerStack : ukl_open_mess()");
            return 0;
        }
        // A first run only for the number of lines, which the window's height and the list need.
        const int lines = decodeErrorStack(stack, 0, 0);

        // Two rows are for the frame. With 25 screen rows the window grows to 21 at most, and
        // longer stacks scroll.
        const auto height = static_cast<int16_t>(std::min(screenRows() - 4, lines + 2));
        // The stack is read: a progress window of the reading, or of the
        // operation before it, must not stand beside the stack while it
        // waits for its keys (the waiting polls and does not close it).
        closeWaitProgress();
        ScreenWindow window(height, frameColour);
        if (!window.open()) return 0;
        WindowInfo windowInfo{};
        if (!win_getInfo(window.handle(), &windowInfo)) {
            internalError("U6");
            return 0;
        }
        // 0 and 0 stand for the counting run above, so the first line drawn triggers a decoding
        // with the visible range.
        int decodedTop = 0;
        int decodedEnd = 0;
        ListView list;
        list.window = window.handle();
        list.flags = kListIdle;
        list.firstItem = 1;
        // Items run from 1, so the list's end is one past the last line; the cursor starts on the
        // last line, where entry 0 of the stack stands.
        list.itemCount = static_cast<int16_t>(lines + 1);
        list.cursor = static_cast<int16_t>(lines);
        list.itemsPerRow = 1;
        list.pageSize = static_cast<int16_t>(std::max(1, height - 2));
        list.firstListRow = 1;
        resetIdleTimer(list.idleTimer);
        const int16_t width = static_cast<int16_t>(windowInfo.width);
        // Captures by reference, so the list must not be used after this round: stack, the
        // window's size and the decoded range are all read while runListView is running.
        list.draw = [&](ListView& view, int16_t code) -> uint16_t {
            const int16_t w = view.window;
            switch (code) {
                case kListFrame: {
                    constexpr int titleLength = sizeof kErrorStackTitle - 1;
                    constexpr int headingLength = sizeof kErrorStackHeading - 1;
                    win_writeText(w, 1, 0, frameColour, kErrorStackTitle);
                    const int space = width - 2 - (1 + titleLength);
                    // Centres the heading in what the title leaves free. At a width of 80 there
                    // are 80 - 2 - 17 = 61 columns for 19 characters, so it starts at 17 + 21 =
                    // 38. In a narrow window the maximum keeps it directly behind the title.
                    const auto column = static_cast<int16_t>(1 + titleLength + std::max(0, (space - headingLength) / 2));
                    win_writeText(w, column, 0, frameColour, kErrorStackHeading);
                    return 0;
                }
                case kListClear: {
                    const std::string blank(static_cast<size_t>(std::max(0, width - 2)), ' ');
                    for (int16_t row = 1; row < height - 1; ++row) win_writeText(w, 1, row, kAttrWindow, blank.c_str());
                    return 1;
                }
                case kListScrolledTop:
                case kListScrolledBottom: return 1;
                default: break;
            }
            // The record holds texts for the visible range only, so a changed range means decoding
            // again before any line is read from it. An unchanged range, such as a moving cursor,
            // costs nothing.
            if (view.top != decodedTop || view.end != decodedEnd) {
                decodeErrorStack(stack, static_cast<uint16_t>(view.top), static_cast<uint16_t>(view.end));
                decodedTop = view.top;
                decodedEnd = view.end;
            }
            const int item = code == kListCursorLine ? view.cursor : code;
            // view.end is one past the last visible item.
            if (item < view.top || item >= view.end) return 1;
            const auto row = static_cast<int16_t>(item - view.top + view.firstListRow);
            std::string text = errorLineText(stack, item);
            // Padding to the full width wipes what an earlier, longer line left in the row, and a
            // text that is too long is cut at the frame.
            text.resize(static_cast<size_t>(std::max(0, width - 3)), ' ');
            const uint16_t colour = code == kListCursorLine ? g_colorEditorActive : static_cast<uint16_t>(kAttrWindow);
            win_writeText(w, 2, row, colour, text.c_str());
            if (code == kListCursorLine) win_setCursor(w, 10, row);
            return 1;
        };
        for (;;) {
            runListView(list);
            switch (list.key) {
                case kKeyF5: return 1;
                case kKeyEnter: return 0;
                case kKeyEsc: return list.hotkeyCommand;
                // The break leaves only the switch, so after F8 or any other unlisted key the same
                // list goes on with its cursor where it was.
                case kKeyF8: closeTemporaryPrompt(); break;
                default: break;
            }
            // Tested outside the switch, since a break within it would not end the inner loop.
            if (list.key == kKeyIdleTimeout) break;
        }
        // Ten seconds without a key: the stack is read and shown again.
        restartWaitProgress();
        // Closed before the next reading, whose window may need another height. The destructor
        // that follows finds nothing left to close.
        window.close();
    }
}

// Entry point for the four menu codes. It returns the result of the screen, or 0 for any other
// code and after a refused request. replyBuffer is overwritten by every screen.
uint16_t showControllerInfo(uint16_t code, uint8_t* replyBuffer, RequestContext& context) {
    plat::noteCall("showControllerInfo " + std::to_string(code));
    // Leaves before the cursor is touched, so switching it off and on below stays paired.
    if (code != kCodeErrorStack && code != kCodeConfiguration && code != kCodeDirectory && code != kCodeHardware)
        return 0;
    std::memset(replyBuffer, 0, kReplyCapacity);
    win_cursorOff();
    uint16_t result = 0;
    switch (code) {
        case kCodeErrorStack: result = oFehlerStack(0, replyBuffer, context); break;
        case kCodeConfiguration: result = showSystemConfiguration(replyBuffer, context); break;
        case kCodeDirectory: result = controllerDirectory(replyBuffer, context); break;
        // The registry is the one screen that expects its reply ready in the buffer; the other
        // three send their requests themselves.
        case kCodeHardware:
            if (onlineRequest(kRequestHardware, 0, kReplyCapacity, nullptr, replyBuffer, context) == kRequestDone)
                result = showHardwareRegistry(replyBuffer, context);
            break;
        default: break;
    }
    win_cursorOn();
    return result;
}
