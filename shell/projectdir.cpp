// The project directory display (main menu "Project directory").
//
// One full-width window lists, in a column group per block type (OB, FB,
// PB, SB, DB), the blocks found among the project's block files: as
// numbers three to a row, or with the options one block per line with its
// name and, below it, the date of its last change.  A fail-safe program
// shows the linked program's name, date, CRC and state above.  A list
// longer than the window is shown page by page.
//
// The part of a block file read here, its first 64 bytes:
//
//   offset  size  field
//      0     32   program file header (text, not tested)
//     32      2   block header word 0, magic 0x5A5A (not tested)
//     34      2   word 1: 0x01A6 or 0x02A6 for a block of mark level 1 or 2
//     36      1   word 2, low byte: the flags; 0x08 approved
//     44      4   words 6-7: time stamp, date word then time word
//     52      8   words 10-13: the name, two characters a word, the first
//                 one in the high byte
//
// Words are little-endian.  Up to 64 bytes are read (the file header and
// header words 0-15); a file that ends before byte 60, the end of the name,
// has no header to show.  A standard program's header of 28 bytes ends
// there, so an empty block of it is 60 bytes long.
#include "shell/projectdir.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "link/link.h"
#include "online/online.h"
#include "platform/files.h"
#include "platform/folderlisting.h"
#include "platform/memory.h"
#include "shell/filewords.h"
#include "shell/mainloop.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// --- reading the block files ---

constexpr int kHeadBytes = 64;
constexpr int kHeadBytesNeeded = 60;
constexpr int kWord1Offset = 34;
constexpr int kFlagsOffset = 36;
constexpr int kStampOffset = 44;
constexpr int kNameOffset = 52;
constexpr uint8_t kApprovedFlag = 0x08;
constexpr uint16_t kMarkedLevel1 = 0x01A6;
constexpr uint16_t kMarkedLevel2 = 0x02A6;

// The block number of a file name that matched "?B???.BIN": its three
// characters from the third on, when they are digits of a number 0-255;
// otherwise -1 (OB300.BIN or OB1X2.BIN is no block file).
int blockNumberOfFileName(const std::string& name) {
    if (name.size() < 5) return -1;
    int number = 0;
    for (int i = 2; i < 5; ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number < kMaxDirectoryBlocks ? number : -1;
}

// The first 64 bytes of the file (zeros past its end); false when it
// cannot be opened, a read fails or it ends before the name.
bool readHead(const std::string& path, uint8_t (&bytes)[kHeadBytes]) {
    const int handle = plat::fileOpen(path, plat::kOpenRead);
    if (handle < 0) return false;
    std::memset(bytes, 0, sizeof bytes);
    int done = 0;
    bool failed = false;
    while (done < kHeadBytes) {
        const int n = plat::fileRead(handle, bytes + done, static_cast<size_t>(kHeadBytes - done));
        if (n < 0) failed = true;
        if (n <= 0) break;
        done += n;
    }
    plat::fileClose(handle);
    return !failed && done >= kHeadBytesNeeded;
}

// The mark, name and stamp of one block from its file, as the options ask.
void readLineHeader(const std::string& path, uint16_t options, DirectoryLine& line) {
    uint8_t head[kHeadBytes];
    if (!readHead(path, head)) return;
    if (options & kDirectoryMarks) {
        const uint16_t word1 = getWord(head + kWord1Offset);
        if (head[kFlagsOffset] & kApprovedFlag)
            line.number |= kMarkApproved;
        else if (word1 == kMarkedLevel1)
            line.number |= kMarkLevel1;
        else if (word1 == kMarkedLevel2)
            line.number |= kMarkLevel2;
    }
    if (options & (kDirectoryNames | kDirectoryDates | kDirectoryNameSort)) {
        // Each header word holds its first character in the high byte.
        for (int k = 0; k < 4; ++k)
            line.name[k] = static_cast<uint16_t>(head[kNameOffset + 2 * k + 1] |
                                                 head[kNameOffset + 2 * k] << 8);
        line.stamp[0] = getWord(head + kStampOffset);
        line.stamp[1] = getWord(head + kStampOffset + 2);
    }
}

// A line keeps the fill of its name and stamp when its file's header
// could not be read.
bool hasHeader(const DirectoryLine& line) {
    return !(line.stamp[0] == 0xFFFF && line.stamp[1] == 0xFFFF && line.name[0] == 0xFFFF);
}

// The lines of one type's run, before its end line.
int lineCount(const DirectoryLine* run) {
    int n = 0;
    while (n < kMaxDirectoryBlocks && run[n].number != kDirectoryLineEnd) ++n;
    return n;
}

char nameCharacter(const DirectoryLine& line, int i) {
    const uint16_t word = line.name[i / 2];
    const auto c = static_cast<char>(i % 2 == 0 ? word & 0xFF : word >> 8);
    return c == '\0' ? ' ' : c;
}

// --- the window ---

constexpr uint16_t kTypeCodes[kDirectoryTypes] = {0x80, 0x40, 0x20, 0x10, 0x08};

constexpr int16_t kWindowWidth = 80;
constexpr uint16_t kFailSafe = 2;
constexpr char kPressAnyKey[] = "< Press any key >";
constexpr char kVertical = '\xB3';
constexpr char kHorizontal = '\xC4';
constexpr char kTeeDown = '\xC2';
constexpr char kCross = '\xC5';
constexpr char kDoubleHorizontal = '\xCD';  // the bottom line of the double frame
constexpr size_t kShownPathLength = 48;
constexpr size_t kPathHead = 3;
constexpr size_t kPathTail = 40;

// Where a layout puts each type: the column separators, the column of each
// cell of a row, and the area between the separators that scrolls.
struct Layout {
    int16_t separators[4];
    int cellsPerRow;  // of every type but OB, which has one
    int16_t cellColumns[kDirectoryTypes][3];
    int16_t areaLeft[kDirectoryTypes];
    int16_t areaWidth[kDirectoryTypes];
    const TextTableEntry* titles;
};

constexpr TextTableEntry kNumberTitles[] = {
    {textTablePosition(3, 0), "OB"},
    {textTablePosition(8, 0), "Function Block FB"},
    {textTablePosition(26, 0), "Program Block  PB"},
    {textTablePosition(44, 0), "Standard fnct. SB"},
    {textTablePosition(62, 0), "Data Block     DB"},
    {kTextTableEnd, nullptr},
};
constexpr TextTableEntry kNameTitles[] = {
    {textTablePosition(3, 0), "OB"},  {textTablePosition(19, 0), "FB"},
    {textTablePosition(35, 0), "PB"}, {textTablePosition(51, 0), "SB"},
    {textTablePosition(67, 0), "DB"}, {kTextTableEnd, nullptr},
};

constexpr Layout kNumberLayout{
    .separators = {7, 25, 43, 61},
    .cellsPerRow = 3,
    .cellColumns = {{3}, {10, 15, 20}, {28, 33, 38}, {46, 51, 56}, {64, 69, 74}},
    .areaLeft = {1, 8, 26, 44, 62},
    .areaWidth = {6, 17, 17, 17, 17},
    .titles = kNumberTitles,
};
constexpr Layout kNameLayout{
    .separators = {16, 32, 48, 64},
    .cellsPerRow = 1,
    .cellColumns = {{1}, {17}, {33}, {49}, {65}},
    .areaLeft = {1, 17, 33, 49, 65},
    .areaWidth = {15, 15, 15, 15, 14},
    .titles = kNameTitles,
};

struct FreeMemory {
    void operator()(void* block) const { plat::freeMemory(block); }
};

// The open display: its window, the lines of the five types, and how far
// each type has been shown.
class DirectoryView {
public:
    DirectoryView(int16_t window, uint16_t options, int16_t headerRow, int16_t height,
                  const DirectoryLine* lines)
        : window_(window),
          headerRow_(headerRow),
          height_(height),
          numberLayout_(!nameLayout(options)),
          layout_(numberLayout_ ? kNumberLayout : kNameLayout),
          linesPerEntry_(nameLayout(options) && (options & kDirectoryDates) ? 2 : 1) {
        // The entry rows lie between the line under the titles and the
        // bottom frame; with dates each takes two rows, and a last odd row
        // stays empty.
        const int rows = std::max(0, height_ - 2 - (headerRow_ + 2) + 1);
        entryRows_ = rows / linesPerEntry_;
        for (int t = 0; t < kDirectoryTypes; ++t) {
            types_[t].lines = lines + t * kDirectoryLinesPerType;
            types_[t].count = lineCount(types_[t].lines);
        }
    }

    static bool nameLayout(uint16_t options) {
        return (options & (kDirectoryNames | kDirectoryDates | kDirectoryNameSort)) != 0;
    }

    void drawFrame() const {
        const int16_t bottom = static_cast<int16_t>(height_ - 2);
        for (int16_t row = headerRow_; row <= bottom; ++row)
            for (int16_t column : layout_.separators)
                win_writeCountedText(window_, column, row, kAttrWindow, &kVertical, 1);
        drawLine(static_cast<int16_t>(headerRow_ - 1), kTeeDown);
        drawLine(static_cast<int16_t>(headerRow_ + 1), kCross);
        drawTextTableAt(window_, layout_.titles, static_cast<uint16_t>(headerRow_));
    }

    void drawFirstPage() {
        for (int t = 0; t < kDirectoryTypes; ++t) {
            for (int r = 0; r < entryRows_ && types_[t].shown < types_[t].count; ++r)
                writeRow(t, static_cast<int16_t>(areaTop() + r * linesPerEntry_));
        }
    }

    bool morePending() const {
        if (entryRows_ == 0) return false;  // nothing could ever be shown
        for (const TypeColumn& type : types_)
            if (type.shown < type.count) return true;
        return false;
    }

    // Scrolls each type that has more blocks up by one entry row at a time
    // and writes its next entries into the freed row, for one row less than
    // the area has, so that the last row of the page before stays in view.
    void nextPage() {
        const int steps = std::max(1, entryRows_ - 1);
        const auto areaRows = static_cast<int16_t>(entryRows_ * linesPerEntry_);
        const auto lastRow = static_cast<int16_t>(areaTop() + (entryRows_ - 1) * linesPerEntry_);
        for (int step = 0; step < steps; ++step) {
            for (int t = 0; t < kDirectoryTypes; ++t) {
                if (types_[t].shown >= types_[t].count) continue;
                win_scrollArea(window_, layout_.areaLeft[t], areaTop(), layout_.areaWidth[t],
                               areaRows, static_cast<int16_t>(-linesPerEntry_));
                writeRow(t, lastRow);
            }
        }
    }

    // "< Press any key >" in the middle of the bottom frame line, or the
    // frame line again.
    void showPrompt(bool on) const {
        const auto length = static_cast<int16_t>(sizeof kPressAnyKey - 1);
        const auto column = static_cast<int16_t>((kWindowWidth - length) / 2);
        const auto row = static_cast<int16_t>(height_ - 1);
        if (on) {
            win_writeText(window_, column, row, kAttrWindow, kPressAnyKey);
        } else {
            const std::string frame(static_cast<size_t>(length), kDoubleHorizontal);
            win_writeText(window_, column, row, kAttrWindow, frame.c_str());
        }
    }

private:
    struct TypeColumn {
        const DirectoryLine* lines = nullptr;
        int count = 0;
        int shown = 0;
    };

    int16_t areaTop() const { return static_cast<int16_t>(headerRow_ + 2); }

    // A horizontal line across the window's inside, with the junction
    // character where a column separator meets it.
    void drawLine(int16_t row, char junction) const {
        std::string line(kWindowWidth - 2, kHorizontal);
        for (int16_t column : layout_.separators) line[static_cast<size_t>(column - 1)] = junction;
        win_writeText(window_, 1, row, kAttrWindow, line.c_str());
    }

    // The next entries of a type (one row of cells) at the row.
    void writeRow(int t, int16_t row) {
        TypeColumn& type = types_[t];
        const int cells = t == 0 ? 1 : layout_.cellsPerRow;
        for (int c = 0; c < cells && type.shown < type.count; ++c, ++type.shown) {
            const DirectoryLine& line = type.lines[type.shown];
            const int16_t column = layout_.cellColumns[t][c];
            char text[16];
            if (numberLayout_) {
                formatBlockNumberMark(line.number, text);
                win_writeText(window_, column, row, kAttrWindow, text);
                continue;
            }
            formatBlockNameLine(line, text);
            // A block whose header could not be read shows its number alone.
            if (!hasHeader(line)) std::memset(text + 6, ' ', 8);
            win_writeText(window_, column, row, kAttrWindow, text);
            if (linesPerEntry_ == 2 && hasHeader(line)) {
                formatStampDate(line.stamp, text);
                win_writeText(window_, column, static_cast<int16_t>(row + 1), kAttrWindow, text);
            }
        }
    }

    int16_t window_;
    int16_t headerRow_;
    int16_t height_;
    bool numberLayout_;
    const Layout& layout_;
    int linesPerEntry_;
    int entryRows_ = 0;
    TypeColumn types_[kDirectoryTypes];
};

// The window height the lines need: the blocks' rows, and 6 rows (7 in a
// fail-safe program) of frame, headings and lines; at most the screen
// below row 1, and with dates an even number of entry rows.
int16_t directoryHeight(const DirectoryLine* lines, uint16_t options) {
    int counts[kDirectoryTypes] = {};
    for (int t = 0; t < kDirectoryTypes; ++t)
        counts[t] = lineCount(lines + t * kDirectoryLinesPerType);
    const int others = *std::max_element(counts + 1, counts + kDirectoryTypes);
    int needed = 0;
    if (!DirectoryView::nameLayout(options)) {
        needed = std::max(counts[0], (others + 2) / 3);
    } else {
        needed = std::max(counts[0], others);
        if (options & kDirectoryDates) needed *= 2;
    }
    needed += g_programKind == kFailSafe ? 7 : 6;
    ScreenInfo screen;
    win_getScreenInfo(&screen);
    int limit = screen.rows - 1;
    if ((options & kDirectoryDates) && (g_programKind + screen.rows - 1) % 2 == 0)
        limit = screen.rows - 2;
    return static_cast<int16_t>(std::min(needed, limit));
}

}  // namespace

// ---------------------------------------------------------------------------
// The scan
// ---------------------------------------------------------------------------

namespace {

// The index 0-4 (OB, FB, PB, SB, DB) of the type a block file name's first
// letter stands for, in either case; -1 for another letter.
int typeIndexOfLetter(char letter) {
    switch (letter) {
        case 'O': case 'o': return 0;
        case 'F': case 'f': return 1;
        case 'P': case 'p': return 2;
        case 'S': case 's': return 3;
        case 'D': case 'd': return 4;
        default: return -1;
    }
}

// The folder part of a pattern's path, with its slash ("" for none).
std::string folderPartOf(const std::string& patternPath) {
    const size_t slash = patternPath.find_last_of('/');
    return slash == std::string::npos ? std::string() : patternPath.substr(0, slash + 1);
}

// One block file of a type as listed: its number and its name in the
// folder's listing.
struct ListedBlock {
    uint16_t number;
    const std::string* name;
};

// The search matches without regard to case and gives the names in name
// order.  Of the case forms of one name the first in that order is the one
// plat::locateFile picks (the form written exactly, else the first), so
// the first found is taken and the others pass over.  Only the names are
// needed here: no file's status is read.
void addListedBlock(std::vector<ListedBlock>& blocks, std::bitset<kMaxDirectoryBlocks>& seen,
                    const std::string& name) {
    const int number = blockNumberOfFileName(name);
    if (number < 0 || seen.test(static_cast<size_t>(number))) return;
    seen.set(static_cast<size_t>(number));
    blocks.push_back({static_cast<uint16_t>(number), &name});
}

// Fills a type's lines from its block files, in the order of the options.
int16_t fillTypeLines(uint16_t options, const std::string& directory,
                      const std::vector<ListedBlock>& blocks, DirectoryLine* lines) {
    if (blocks.empty()) return 0;
    const bool readHeaders = (options & kDirectoryOptionBits) != 0;
    auto fill = [&](DirectoryLine& line, const ListedBlock& block) {
        line.number = block.number;
        if (readHeaders) readLineHeader(directory + *block.name, options, line);
    };
    if ((options & kDirectoryNameSort) == 0) {
        // Each number is there once: in number order the lines are sorted.
        int16_t at[kMaxDirectoryBlocks];
        std::fill(std::begin(at), std::end(at), int16_t{-1});
        for (size_t i = 0; i < blocks.size(); ++i) at[blocks[i].number] = static_cast<int16_t>(i);
        int count = 0;
        for (const int16_t i : at)
            if (i >= 0) fill(lines[count++], blocks[static_cast<size_t>(i)]);
        return 1;
    }
    int count = 0;
    for (const ListedBlock& block : blocks) fill(lines[count++], block);
    std::sort(lines, lines + count, [](const DirectoryLine& a, const DirectoryLine& b) {
        return compareDirectoryLineNames(a, b) < 0;
    });
    return 1;
}

// The path of the pattern of a type's block files ("OB???.BIN" in the
// project's folder); false when it is refused (message 40 has said why).
bool typePattern(const SessionRecord& session, uint16_t typeCode, std::string& patternPath) {
    char name[6];
    makeBlockName(typeCode, 0xFFFF, name);
    char pattern[kPathBufferSize] = {};
    if (!blockFilePath(session, pattern, name)) return false;
    patternPath = pattern;
    return true;
}

}  // namespace

std::vector<BlockFileFound> findBlockFiles(const SessionRecord& session, uint16_t typeCode) {
    std::vector<BlockFileFound> files;
    std::string patternPath;
    if (!typePattern(session, typeCode, patternPath)) return files;
    const std::string directory = folderPartOf(patternPath);
    std::bitset<kMaxDirectoryBlocks> seen;
    std::vector<plat::FolderName> names;
    plat::listFolder(patternPath, names);
    std::vector<ListedBlock> blocks;
    for (const plat::FolderName& entry : names)
        if (!entry.directory) addListedBlock(blocks, seen, entry.name);
    files.reserve(blocks.size());
    for (const ListedBlock& block : blocks) files.push_back({block.number, directory + *block.name});
    return files;
}

int16_t scanBlockFiles(uint16_t options, SessionRecord& session, DirectoryLine* lines,
                       uint16_t typeCode) {
    std::memset(lines, 0xFF, kDirectoryLinesPerType * sizeof(DirectoryLine));
    std::string patternPath;
    if (!typePattern(session, typeCode, patternPath)) return 0;
    std::bitset<kMaxDirectoryBlocks> seen;
    std::vector<plat::FolderName> names;
    plat::listFolder(patternPath, names);
    std::vector<ListedBlock> blocks;
    for (const plat::FolderName& entry : names)
        if (!entry.directory) addListedBlock(blocks, seen, entry.name);
    return fillTypeLines(options, folderPartOf(patternPath), blocks, lines);
}

void scanAllBlockFiles(uint16_t options, SessionRecord& session, DirectoryLine* lines) {
    std::memset(lines, 0xFF, kDirectoryLineWords * sizeof(uint16_t));
    std::string patterns[kDirectoryTypes];
    bool valid[kDirectoryTypes] = {};
    for (int t = 0; t < kDirectoryTypes; ++t)
        valid[t] = typePattern(session, kTypeCodes[t], patterns[t]);
    // The types' patterns differ in their first letter alone: the folder's
    // names are matched once against "?B???.BIN" and each one goes to the
    // type of its letter.
    std::string common;
    bool shared = true;
    for (int t = 0; t < kDirectoryTypes && shared; ++t) {
        if (!valid[t]) continue;
        std::string pattern = patterns[t];
        const size_t slash = pattern.find_last_of('/');
        const size_t letter = slash == std::string::npos ? 0 : slash + 1;
        if (letter >= pattern.size() || typeIndexOfLetter(pattern[letter]) != t) {
            shared = false;
            break;
        }
        pattern[letter] = '?';
        if (common.empty())
            common = pattern;
        else if (pattern != common)
            shared = false;
    }
    if (!shared) {
        for (int t = 0; t < kDirectoryTypes; ++t)
            if (valid[t]) scanBlockFiles(options, session, lines + t * kDirectoryLinesPerType, kTypeCodes[t]);
        return;
    }
    if (common.empty()) return;
    std::vector<plat::FolderName> names;
    plat::listFolder(common, names);
    std::bitset<kMaxDirectoryBlocks> seen[kDirectoryTypes];
    std::vector<ListedBlock> blocks[kDirectoryTypes];
    for (const plat::FolderName& entry : names) {
        if (entry.directory || entry.name.empty()) continue;
        const int t = typeIndexOfLetter(entry.name[0]);
        if (t < 0 || !valid[t]) continue;
        addListedBlock(blocks[t], seen[t], entry.name);
    }
    const std::string directory = folderPartOf(common);
    for (int t = 0; t < kDirectoryTypes; ++t)
        if (valid[t]) fillTypeLines(options, directory, blocks[t], lines + t * kDirectoryLinesPerType);
}

int compareDirectoryLineNames(const DirectoryLine& a, const DirectoryLine& b) {
    for (int i = 0; i < 8; ++i) {
        const auto ca =
            static_cast<uint8_t>(i % 2 == 0 ? a.name[i / 2] & 0xFF : a.name[i / 2] >> 8);
        const auto cb =
            static_cast<uint8_t>(i % 2 == 0 ? b.name[i / 2] & 0xFF : b.name[i / 2] >> 8);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return compareDirectoryLineNumbers(a, b);
}

int compareDirectoryLineNumbers(const DirectoryLine& a, const DirectoryLine& b) {
    // The mark bits do not count.
    const int na = a.number & ~0x0700;
    const int nb = b.number & ~0x0700;
    return na < nb ? -1 : na > nb ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

void formatBlockNumberMark(uint16_t number, char* text) {
    static constexpr char kMarkCharacters[] = {' ', '*', '-', '+'};
    std::snprintf(text, 5, "%03u", static_cast<unsigned>(number & 0xFF));
    text[3] = kMarkCharacters[(number >> 8) & 0x03];
    text[4] = '\0';
}

void formatBlockNameLine(const DirectoryLine& line, char* text) {
    text[0] = ' ';
    formatBlockNumberMark(line.number, text + 1);
    text[5] = ' ';
    for (int i = 0; i < 8; ++i) text[6 + i] = nameCharacter(line, i);
    text[14] = '\0';
}

void formatStampDate(const uint16_t stamp[2], char* text) {
    const unsigned day = stamp[1] >> 11;
    const unsigned month = stamp[0] & 0x1F;
    const unsigned year = (stamp[0] >> 5) % 100;
    std::snprintf(text, 15, "      %02u.%02u.%02u", day % 100, month % 100, year);
}

void formatLinkedProgramLine(const LinkedProgramReader* linked, char* text) {
    if (linked == nullptr) {
        std::snprintf(text, kLinkedProgramLineSize, "Linked progr : not found");
        return;
    }
    // The file name without its extension ".SPS".
    std::string name = linked->fileName;
    name.resize(name.size() >= 4 ? name.size() - 4 : 0);
    if (name.size() > 8) name.resize(8);
    LinkFileHead head;
    std::memcpy(head.bytes, linked->window, sizeof head.bytes);
    const uint16_t stamp[2] = {linkHeaderStampWord(head, 0), linkHeaderStampWord(head, 1)};
    char date[15];
    formatStampDate(stamp, date);
    char crc[5];
    formatRadixPadded(static_cast<int16_t>(linkHeaderCrc(head)), 16, crc, 4);
    std::snprintf(text, kLinkedProgramLineSize, "Linked progr : %-8s%s       CRC: %s      %s",
                  name.c_str(), date + 3, crc,
                  getLinkedProgramState() == 1 ? "CURRENT" : "obsolete");
}

// ---------------------------------------------------------------------------
// The display
// ---------------------------------------------------------------------------

uint16_t showProjectDirectory(SessionRecord& session) {
    std::unique_ptr<DirectoryLine, FreeMemory> lines(
        static_cast<DirectoryLine*>(plat::allocateZeroed(kDirectoryLineWords * sizeof(uint16_t))));
    if (lines == nullptr) {
        showMessage(kMsgLine, msg::kNoMemory);
        return 0;
    }
    const bool failSafe = g_programKind == kFailSafe;
    const auto headerRow = static_cast<int16_t>(failSafe ? 4 : 3);
    LinkedProgramHead linkedHead;
    LinkedProgramReader linked = linkedHead.reader();
    const bool linkedFound = failSafe && readLinkedProgramFile(1, session, linked) == 1;

    const auto options = static_cast<uint16_t>(session.directoryOptions & kDirectoryOptionBits);
    {
        // The project's folder is read once for all the types.
        plat::FolderListingScope listing;
        scanAllBlockFiles(options, session, lines.get());
    }

    uint16_t handle = kWinOnTop;  // the next free level, above every window
    if (!setwindow(&handle, g_colorPulldownPassive, 2, g_colorPulldownPassive, 0, 1, kWindowWidth,
                   directoryHeight(lines.get(), options))) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    const auto window = static_cast<int16_t>(handle);
    WindowInfo info;
    if (!win_getInfo(window, &info)) {
        win_close(window);
        showMessage(kMsgLine, msg::kInternalError, "PI");
        return 0;
    }
    win_cursorOff();

    DirectoryView view(window, options, headerRow, static_cast<int16_t>(info.height), lines.get());
    view.drawFrame();
    win_writeText(window, 1, 1, kAttrWindow, "Directory of project: ");
    std::string path = session.projectPath != nullptr ? session.projectPath : "";
    if (path.size() > kShownPathLength)
        path = path.substr(0, kPathHead) + " ... " + path.substr(path.size() - kPathTail);
    win_writeText(window, 25, 1, kAttrWindow, path.c_str());
    if (failSafe) {
        char text[kLinkedProgramLineSize];
        formatLinkedProgramLine(linkedFound ? &linked : nullptr, text);
        win_writeText(window, 1, 2, kAttrWindow, text);
    }
    view.drawFirstPage();
    win_show(window);

    uint16_t result = 1;
    bool ended = false;
    while (view.morePending()) {
        view.showPrompt(true);
        const uint16_t key = rkeyin();
        if (const uint16_t command = mainMenuHotkey(static_cast<int16_t>(key))) {
            result = command;
            ended = true;
            break;
        }
        if (key == kKeyEsc) {
            ended = true;
            break;
        }
        view.showPrompt(false);
        view.nextPage();
    }
    if (!ended) {
        if (const uint16_t command = mainMenuHotkey(static_cast<int16_t>(rkeyin())))
            result = command;
    }
    win_close(window);
    win_cursorOn();
    return result;
}
