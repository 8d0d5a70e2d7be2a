// Block lists and the block selection window.
//
// The part of a block file read for a block's name, its first 60 bytes:
//
//   offset  size  field
//      0     32   program file header (text, not tested)
//     32     20   block header words 0-9
//     52      8   words 10-13: the name, two characters a word, the first
//                 one in the high byte (the controller's order)
//
// Words are little-endian.  A file that ends before byte 60 has no name.
//
// The selection window lists the numbers five to a line, or each number
// with its name on a line of its own, in a list view.  The selection
// memory of the block type (g_blockSelectionMemory) gives the cursor's
// start and the marks; both are kept when the window is left.
#include "shell/blocklist.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "online/online.h"
#include "platform/files.h"
#include "platform/folderlisting.h"
#include "shell/byteorder.h"
#include "shell/fileaccess.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "shell/projectdir.h"
#include "shell/records.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

constexpr int kNameOffset = kFileHeaderSize + 20;
constexpr int kNameBytes = 8;
constexpr int kNameEnd = kNameOffset + kNameBytes;

constexpr uint16_t kTypeMask = 0x00FF;
constexpr uint16_t kTypeDB = 0x08;

// The directory options that ask for names and for name order: the
// project's, and the online set while the online list flag is raised.
constexpr uint16_t kProjectNames = 0x02;
constexpr uint16_t kProjectNameSort = 0x08;
constexpr uint16_t kOnlineNames = 0x20;
constexpr uint16_t kOnlineNameSort = 0x80;

bool online() { return g_onlineListFlag != 0; }

bool showsNames(const SessionRecord& session) {
    return (session.directoryOptions & (online() ? kOnlineNames : kProjectNames)) != 0;
}

bool sortsByName(const SessionRecord& session) {
    const uint16_t both = online() ? (kOnlineNames | kOnlineNameSort)
                                   : (kProjectNames | kProjectNameSort);
    return (session.directoryOptions & both) == both;
}

bool hasProject(const SessionRecord& session) {
    return session.projectPath != nullptr && session.projectPath[0] != '\0';
}

// The existing block file of the name in the project, in any case; empty
// when there is no project or its path is refused.
std::string blockFileOf(const SessionRecord& session, const char* blockName) {
    if (!hasProject(session)) return {};
    char path[kPathBufferSize] = {};
    if (!blockFilePath(session, path, blockName)) return {};
    return locatedFile(path);
}

int listCount(const uint16_t* list) {
    int n = 0;
    while (n < kBlockListSlots && list[n] != kBlockListEnd) ++n;
    return n;
}

// The system data blocks that kSelectNoSystemBlocks leaves out.
bool isSystemDataBlock(uint16_t number) { return number <= 3 || (number >= 6 && number <= 9); }

// Marks are kept for the block numbers 0-255: number n is bit n % 16 of
// word 1 + n / 16 of the type's record.
uint16_t markBit(uint16_t number) { return static_cast<uint16_t>(1u << (number % 16)); }
uint16_t& markWord(uint16_t* slot, uint16_t number) { return slot[1 + number / 16]; }

// The kept copies.
SessionRecord g_keptSession;
RequestContext g_keptRequestContext;

// The block's name from its file in the project of the kept session copy
// into text (the 8 characters and a zero): false, and text untouched, when
// the file cannot be opened or ends before the name.
bool readBlockName(uint16_t typeCode, uint16_t number, char* text) {
    char name[6];
    makeBlockName(typeCode, number, name);
    const std::string path = blockFileOf(transferProjectRecord(nullptr), name);
    std::vector<uint8_t> head;
    if (path.empty() || !readFileStart(path, kNameEnd, head) || head.size() < kNameEnd)
        return false;
    copySwapWords(text, head.data() + kNameOffset, kNameBytes);
    text[kNameBytes] = '\0';
    return true;
}

// --- the window ---

constexpr int16_t kWindowColumn = 11;
constexpr int16_t kWindowRow = 2;
constexpr int16_t kNumberWindowWidth = 23;
constexpr int16_t kNameWindowWidth = 17;
constexpr int kNumbersPerRow = 5;
constexpr int kNumberCellWidth = 4;
constexpr uint16_t kDoubleFrame = 2;

// The line code with which the list view starts a whole drawing of the
// list (the first one, and after a jump of more than a window): the title
// in the top frame line is drawn then.
constexpr int16_t kTitleLine = kListClear;

void drawTitle(const ListView& view, uint16_t flags, int16_t width) {
    const char* title = "??";
    switch (flags & kTypeMask) {
        case 0x80: title = "O-BLOCKs"; break;
        case 0x20: title = "P-BLOCKs"; break;
        case 0x40: title = "F-BLOCKs"; break;
        case 0x08: title = "D-BLOCKs"; break;
        case 0x10: title = "S-BLOCKs"; break;
        default: break;
    }
    const auto length = static_cast<int16_t>(std::strlen(title));
    const auto column = static_cast<int16_t>(width - length > 2 ? (width - length) / 2 : 1);
    win_writeText(view.window, column, 0, g_colorPulldownActive, title);
}

// The list index that a line code draws: the cursor item for -1, the item
// itself for 0 and up; false for the other codes and for no item.
bool itemOfLine(const ListView& view, int16_t lineCode, int16_t& index) {
    if (lineCode == kListCursorLine)
        index = view.cursor;
    else if (lineCode >= 0)
        index = lineCode;
    else
        return false;
    return index >= view.top && index < view.itemCount && index < kBlockListSlots;
}

// Writes one item: the cursor item in "Editors active" with the console
// cursor on it, a marked one in "Editors passive", any other in the
// window's colour.
void writeItem(const ListView& view, int16_t column, int16_t row, const char* text, bool cursor,
               bool marked) {
    const uint16_t attribute =
        cursor ? g_colorEditorActive
               : (marked ? g_colorEditorPassive : static_cast<uint16_t>(kAttrWindow));
    win_writeText(view.window, column, row, attribute, text);
    if (cursor) win_setCursor(view.window, column, row);
}

// The block number entry of Tab: the index of the first entry whose number
// is not below the typed one (count when all are below), or -1 when the
// entry was abandoned or its window could not be opened.
int numberEntryTarget(const uint16_t* list, int count) {
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorPulldownPassive, kDoubleFrame, g_colorPulldownPassive, 42, 8, 18,
                   3)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return -1;
    }
    const auto window = static_cast<int16_t>(handle);
    win_writeText(window, 1, 1, kAttrWindow, "Block no. ");
    win_show(window);
    const uint16_t savedHelp = g_currentHelpNumber;
    g_currentHelpNumber = help::kBlockNumberEntry;
    char text[4] = {};
    int16_t caret = 0;
    const uint16_t result =
        editField(window, 12, 1, kAttrWindow, 3, caret, "___", text, "0-9",
                  kFieldZeroFill | kFieldKeepInside | kFieldKeepUpDown);
    g_currentHelpNumber = savedHelp;
    win_close(window);
    if (result == kFieldEsc || mainMenuHotkey(static_cast<int16_t>(result)) != 0) return -1;
    const int typed = std::atoi(text);
    int index = 0;
    while (index < count && list[index] < typed) ++index;
    return index;
}

// Leaves the window: closes it and shows the console cursor again.
void closeSelection(int16_t window) {
    win_close(window);
    win_cursorOn();
}

}  // namespace

// ---------------------------------------------------------------------------
// Block files and lists
// ---------------------------------------------------------------------------

int16_t projectBlockFileExists(const SessionRecord& session, const char* blockName) {
    const std::string path = blockFileOf(session, blockName);
    if (path.empty()) return 0;
    const int handle = plat::fileOpen(path, plat::kOpenRead);
    if (handle < 0) return 0;
    plat::fileClose(handle);
    return 1;
}

int16_t collectBlockList(const SessionRecord& session, uint16_t* list, uint16_t typeWord) {
    // The folder is read once for the list and the names of its blocks.
    plat::FolderListingScope listing;
    std::fill(list, list + kBlockListSlots, kBlockListEnd);
    BlockListEntry entries[kBlockListSlots];
    std::memset(entries, 0xFF, sizeof entries);
    const auto type = static_cast<uint16_t>(typeWord & kTypeMask);
    const std::vector<BlockFileFound> files = findBlockFiles(session, type);
    if (files.empty()) return 0;
    const int count = static_cast<int>(std::min<size_t>(files.size(), kMaxListedBlocks));
    for (int i = 0; i < count; ++i) entries[i].number = files[static_cast<size_t>(i)].number;

    // In number order first, so that blocks of equal names (those whose
    // name cannot be read among them) keep it.
    std::sort(entries, entries + count, [](const BlockListEntry& a, const BlockListEntry& b) {
        return compareBlockNumbers(a.number, b.number) < 0;
    });
    if ((typeWord & kListByNumber) == 0 && sortsByName(session)) {
        transferProjectRecord(&session);
        for (int i = 0; i < count; ++i) readBlockTitle(type, entries[i].number, entries[i].name);
        std::stable_sort(entries, entries + count,
                         [](const BlockListEntry& a, const BlockListEntry& b) {
                             return compareBlockNames(a, b) < 0;
                         });
    }
    for (int i = 0; i < count; ++i) list[i] = entries[i].number;
    return 1;
}

int compareBlockNumbers(uint16_t a, uint16_t b) { return a < b ? -1 : a > b ? 1 : 0; }

int compareBlockNames(const BlockListEntry& a, const BlockListEntry& b) {
    for (size_t i = 0; i < sizeof a.name; ++i) {
        const auto ca = static_cast<uint8_t>(a.name[i]);
        const auto cb = static_cast<uint8_t>(b.name[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) break;
    }
    return 0;
}

SessionRecord& transferProjectRecord(const SessionRecord* session) {
    if (session != nullptr) g_keptSession = *session;
    return g_keptSession;
}

char* readBlockTitle(uint16_t typeCode, uint16_t number, char* text) {
    readBlockName(typeCode, number, text);
    return text;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

uint16_t drawBlockNumberCell(ListView& view, int16_t lineCode, uint16_t flags,
                             const uint16_t* list) {
    if (lineCode == kTitleLine) {
        drawTitle(view, flags, kNumberWindowWidth);
        return 1;
    }
    int16_t index = 0;
    if (!itemOfLine(view, lineCode, index) || list[index] == kBlockListEnd) return 1;
    const uint16_t number = list[index];
    const int p = index - view.top;
    char text[8];
    std::snprintf(text, sizeof text, "%03u", static_cast<unsigned>(number));
    writeItem(view, static_cast<int16_t>((p % kNumbersPerRow) * kNumberCellWidth + 2),
              static_cast<int16_t>(p / kNumbersPerRow + 1), text, lineCode == kListCursorLine,
              isBlockMarked(flags, number) != 0);
    return 1;
}

namespace {

// One line of a number and its block's name: the name from the block file,
// or, for a list of the controller's blocks, the name read from the
// controller with the list (so that drawing sends nothing).
uint16_t drawNameLine(ListView& view, int16_t lineCode, uint16_t flags, const uint16_t* list,
                      bool fromController) {
    if (lineCode == kTitleLine) {
        drawTitle(view, flags, kNameWindowWidth);
        return 1;
    }
    int16_t index = 0;
    if (!itemOfLine(view, lineCode, index) || list[index] == kBlockListEnd) return 1;
    const uint16_t number = list[index];
    // A block whose name cannot be read shows its number alone.
    char name[kNameBytes + 1] = {};
    char text[32];
    const bool named = fromController ? controllerBlockName(number, name)
                                      : readBlockName(static_cast<uint16_t>(flags & kTypeMask),
                                                      number, name);
    if (named)
        std::snprintf(text, sizeof text, "%03u  %-8s", static_cast<unsigned>(number), name);
    else
        std::snprintf(text, sizeof text, "%03u", static_cast<unsigned>(number));
    writeItem(view, 2, static_cast<int16_t>(index - view.top + 1), text,
              lineCode == kListCursorLine, isBlockMarked(flags, number) != 0);
    return 1;
}

}  // namespace

uint16_t drawBlockNameLine(ListView& view, int16_t lineCode, uint16_t flags,
                           const uint16_t* list) {
    return drawNameLine(view, lineCode, flags, list, false);
}

// ---------------------------------------------------------------------------
// The selection memory
// ---------------------------------------------------------------------------

uint16_t* selectionMemorySlot(uint16_t flags) {
    const auto type = static_cast<uint16_t>(flags & kTypeMask);
    int slot = 0;
    switch (type) {
        case 0x80: slot = 0; break;
        case 0x40: slot = 1; break;
        case 0x20: slot = 2; break;
        case 0x10: slot = 3; break;
        case 0x08: slot = 4; break;
        default: slot = type < 32 ? 4 : 1; break;
    }
    return g_blockSelectionMemory[slot];
}

void toggleBlockMark(uint16_t flags, uint16_t number) {
    if (number >= kMaxListedBlocks) return;
    markWord(selectionMemorySlot(flags), number) ^= markBit(number);
}

uint16_t isBlockMarked(uint16_t flags, uint16_t number) {
    if ((flags & kSelectMultiple) == 0 || number >= kMaxListedBlocks) return 0;
    return (markWord(selectionMemorySlot(flags), number) & markBit(number)) != 0 ? 1 : 0;
}

int16_t restoreSelectionPosition(uint16_t flags, const uint16_t* list) {
    uint16_t* slot = selectionMemorySlot(flags);
    const int count = listCount(list);
    std::bitset<kMaxListedBlocks> listed;
    for (int i = 0; i < count; ++i)
        if (list[i] < kMaxListedBlocks) listed.set(list[i]);
    for (uint16_t n = 0; n < kMaxListedBlocks; ++n)
        if (!listed.test(n)) markWord(slot, n) &= static_cast<uint16_t>(~markBit(n));
    const int remembered = (flags & kSelectMultiple) ? slot[0] >> 8 : slot[0] & 0xFF;
    return static_cast<int16_t>(count == 0 ? 0 : std::min(remembered, count - 1));
}

uint16_t keepMarkedBlocks(uint16_t flags, uint16_t* list, int16_t cursor) {
    uint16_t* slot = selectionMemorySlot(flags);
    const auto position = static_cast<uint16_t>(std::max<int16_t>(cursor, 0) & 0xFF);
    if ((flags & kSelectMultiple) == 0) {
        slot[0] = static_cast<uint16_t>((slot[0] & 0xFF00) | position);
        return 0;
    }
    slot[0] = static_cast<uint16_t>((slot[0] & 0x00FF) | position << 8);
    const int count = listCount(list);
    int marked = 0;
    for (int i = 0; i < count; ++i)
        if (isBlockMarked(flags, list[i])) list[marked++] = list[i];
    if (marked == 0) return 0;
    std::fill(list + marked, list + kBlockListSlots, kBlockListEnd);
    return static_cast<uint16_t>(std::min(marked, 2));
}

// ---------------------------------------------------------------------------
// The selection window
// ---------------------------------------------------------------------------

uint16_t selectBlocks(SessionRecord& session, uint16_t flags, uint16_t* list, uint16_t& number,
                      const uint16_t* directory, const uint16_t* directoryIndex) {
    const uint16_t savedHelp = g_currentHelpNumber;
    const auto type = static_cast<uint16_t>(flags & kTypeMask);
    const bool multiple = (flags & kSelectMultiple) != 0;
    ScreenInfo screen;
    win_getScreenInfo(&screen);
    const int rows = screen.rows;

    const int16_t listed = directory != nullptr
                               ? controllerBlockNumbers(session, list, type, directory, directoryIndex)
                               : collectBlockList(session, list, type);
    if (!listed) {
        showMessage(kMsgLine, msg::kNoBlockFound);
        return kSelectionNone;
    }
    // The system data blocks are left out wherever the list order put them.
    if ((flags & kSelectNoSystemBlocks) && type == kTypeDB) {
        uint16_t* end = std::remove_if(list, list + listCount(list), isSystemDataBlock);
        std::fill(end, list + kBlockListSlots, kBlockListEnd);
    }
    const int count = listCount(list);
    transferProjectRecord(&session);
    const bool names = showsNames(session);

    const int height = names ? count + 3 : (count + 4) / kNumbersPerRow + 3;
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorPulldownPassive, kDoubleFrame, g_colorPulldownPassive,
                   kWindowColumn, kWindowRow, names ? kNameWindowWidth : kNumberWindowWidth,
                   static_cast<int16_t>(std::min(height, rows - 3)))) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return kSelectionNone;
    }
    const auto window = static_cast<int16_t>(handle);

    ListView view;
    view.window = window;
    view.cursor = restoreSelectionPosition(flags, list);
    view.firstItem = 0;
    view.itemCount = static_cast<int16_t>(count);
    view.firstListRow = 1;
    if (names) {
        view.itemsPerRow = 1;
        view.leftRight = 0;
        view.pageSize = static_cast<int16_t>(rows - 5);
        const bool fromController = directory != nullptr;
        view.draw = [flags, list, fromController](ListView& v, int16_t code) {
            return drawNameLine(v, code, flags, list, fromController);
        };
    } else {
        view.itemsPerRow = kNumbersPerRow;
        view.leftRight = 1;
        view.pageSize = static_cast<int16_t>((rows - 5) * kNumbersPerRow);
        view.draw = [flags, list](ListView& v, int16_t code) {
            return drawBlockNumberCell(v, code, flags, list);
        };
    }

    for (;;) {
        g_currentHelpNumber = multiple ? help::kMultipleBlockSelection : help::kBlockSelection;
        runListView(view);
        g_currentHelpNumber = savedHelp;
        switch (view.key) {
            case kKeyTab: {
                const int target = numberEntryTarget(list, count);
                if (target >= 0) view.cursor = static_cast<int16_t>(target);
                break;
            }
            case '+':
                if (count > 0) toggleBlockMark(flags, list[view.cursor]);
                break;
            case kKeyEnter: {
                // An empty list (all its blocks filtered out) has nothing to
                // choose: Enter leaves it as Esc does.
                if (count == 0) {
                    keepMarkedBlocks(flags, list, view.cursor);
                    closeSelection(window);
                    return kSelectionLeft;
                }
                const uint16_t marked = keepMarkedBlocks(flags, list, view.cursor);
                number = list[marked != 0 ? 0 : view.cursor];
                if (session.lastBlockName != nullptr)
                    makeBlockName(type, number, session.lastBlockName);
                closeSelection(window);
                return marked == 2 ? kSelectionSeveral : kSelectionOne;
            }
            case kKeyEsc:
                keepMarkedBlocks(flags, list, view.cursor);
                closeSelection(window);
                return view.hotkeyCommand != 0 ? view.hotkeyCommand
                                                : static_cast<uint16_t>(kSelectionLeft);
            default:
                break;
        }
    }
}

uint16_t selectBlocksWithState(RequestContext* context, SessionRecord& session, uint16_t flags,
                               uint16_t* list, uint16_t& number, const uint16_t* directory,
                               const uint16_t* directoryIndex) {
    if (context != nullptr) blockStateRecord(context);
    const uint16_t result = selectBlocks(session, flags, list, number, directory, directoryIndex);
    if (context != nullptr) *context = blockStateRecord(nullptr);
    return result;
}

RequestContext& blockStateRecord(const RequestContext* context) {
    if (context != nullptr) g_keptRequestContext = *context;
    return g_keptRequestContext;
}
