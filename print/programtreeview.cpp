// The program structure tree on the screen and on paper: the drawing of the
// grid rows with their branch lines, the cursor over the calls, the
// printout with page frames, and showProgramStructure, which the
// documentation menu and the online displays' block and trigger choice
// call.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "lang/editorwindows.h"
#include "ui/messages.h"
#include "online/online.h"
#include "print/messages.h"
#include "print/print.h"
#include "print/programtree.h"
#include "shell/blocklist.h"
#include "shell/ownedcontext.h"
#include "shell/sharedstate.h"
#include "shell/shell.h"
#include "ui/menubar.h"
#include "ui/popupmenu.h"
#include "ui/runstate.h"
#include "ui/ui.h"

using namespace programtree;

namespace {

// Code page 850 glyphs of the branches and the heading.
constexpr char kVertical = '\xB3';     // │
constexpr char kBranch = '\xC3';       // ├
constexpr char kLastBranch = '\xC0';   // └
constexpr char kHorizontal = '\xC4';   // ─
constexpr char kCross = '\xC5';        // ┼
constexpr char kRecursionMark = '\x01';
constexpr const char* kCalcConnector = "..";
constexpr const char* kNoteLine = "NOTE: Internal blocks of assembler modules are not displayed";

constexpr int kColumnWidth = 8;          // characters per tree column
constexpr int kLineMargin = kColumnWidth;  // room left of x = 0 in a line buffer
constexpr int kHeadingLines = 2;
constexpr int kEntryTextLength = 5;      // "FB010"
constexpr uint16_t kCursorAttribute = 0x70;
constexpr int kSelectionBytes = 64;
constexpr int kSelectionGroups = 16;

// The chooser menus and their items' codes.
constexpr uint16_t kTriggerMenu = 18;
constexpr uint16_t kBlockMenu = 19;
constexpr int16_t kMenuColumnsFromRight = 28;
constexpr int16_t kTriggerMenuRowsFromBottom = 10;
constexpr int16_t kBlockMenuRowsFromBottom = 11;
enum ChooserItem : int16_t {
    kItemScanChange = 1,
    kItemOB = 2,
    kItemSB = 5,
    kItemControllerTree = 6,
    kItemProjectTree = 7,
};
// The modes of showProgramStructure.
enum StructureMode : uint16_t { kModeTrigger = 0, kModeBlock = 1, kModePrint = 2, kModeDisplay = 4 };

int16_t safeWord(const ProgramTree& tree, int row, int column) {
    if (row < 0 || row >= tree.rows || column < 0 || column >= kRowWords) return 0;
    return static_cast<int16_t>(tree.word(row, column));
}
uint16_t wordAt(const ProgramTree& tree, int row, int column) {
    return static_cast<uint16_t>(safeWord(tree, row, column));
}
bool isHead(const ProgramTree& tree, int row, int column) {
    return row >= 0 && row < tree.rows && isTreeCallCode(wordAt(tree, row, column));
}

// The column of the entry whose operand row the row is, or -1.
int entryColumn(const ProgramTree& tree, int row) {
    if (row <= 0 || row >= tree.rows) return -1;
    for (int c = 0; c < kLevels; ++c)
        if (isHead(tree, row - 1, c)) return c;
    return -1;
}

// The type and number of an entry ("FB010") into text (6 bytes).
void entryText(uint16_t code, uint16_t operand, char* text) {
    const char* area = "??";
    switch (callBlockType(code)) {
        case kBlockOB: area = "OB"; break;
        case kBlockPB: area = "PB"; break;
        case kBlockFB: area = "FB"; break;
        case kBlockSB: area = "SB"; break;
        case kBlockDB: area = "DB"; break;
        default: break;
    }
    std::snprintf(text, kEntryTextLength + 1, "%s%03u", area, static_cast<unsigned>(operand % 1000));
}

// The position word of the entry whose head row is at (head, column).
uint16_t positionOf(const ProgramTree& tree, int head, int column) { return wordAt(tree, head + 2, column); }

// The head row of the next entry below the row in the column, or -1.
int nextHead(const ProgramTree& tree, int row, int column) {
    for (int r = row + 1; r < tree.rows; ++r)
        if (isHead(tree, r, column)) return r;
    return -1;
}
// The head row of the last entry above the row in the column, or -1.
int previousHead(const ProgramTree& tree, int row, int column) {
    for (int r = std::min<int>(row, tree.rows) - 1; r >= 0; --r)
        if (isHead(tree, r, column)) return r;
    return -1;
}

// A line of the drawing: characters at x (from -kLineMargin on) of the
// tree's columns, cut and trimmed for the window.
class TreeLine {
public:
    TreeLine() : text_(kLineMargin + kColumnWidth * kLevels + kColumnWidth, ' ') {}
    void put(int x, char ch) {
        const int at = x + kLineMargin;
        if (at >= 0 && at < static_cast<int>(text_.size())) text_[static_cast<size_t>(at)] = ch;
    }
    void put(int x, const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i) put(x + static_cast<int>(i), text[i]);
    }
    // The characters from x = 0 on, trailing blanks left out.
    std::string visible() const {
        std::string out = text_.substr(kLineMargin);
        out.erase(out.find_last_not_of(' ') + 1);
        return out;
    }

private:
    std::string text_;
};

// The drawing of the grid rows one after the other: the line character of
// every column (blank or a vertical line of a branch that goes on) carried
// from row to row.
class TreePainter {
public:
    TreePainter(ProgramTree& tree, int firstColumn) : tree_(tree), firstColumn_(firstColumn) {
        lineChars_.fill(' ');
    }

    // The branches that pass through the row from above, for a drawing that
    // starts there.
    void startAt(int row) {
        for (int c = 0; c < kLevels; ++c) {
            const int above = previousHead(tree_, row - 1, c);
            const int below = above < 0 ? -1 : nextHead(tree_, above, c);
            lineChars_[static_cast<size_t>(c)] =
                above >= 0 && below >= 0 && positionOf(tree_, below, c) > positionOf(tree_, above, c) ? kVertical
                                                                                                      : ' ';
        }
    }

    // The line of the grid row; the operand row of an entry gets its
    // position recorded at `line`.
    std::string draw(int row, int16_t line) {
        TreeLine out;
        for (int c = 0; c < kLevels; ++c) {
            const int x = kColumnWidth * (c - firstColumn_);
            char& lineChar = lineChars_[static_cast<size_t>(c)];
            if (isHead(tree_, row, c)) {
                out.put(x - 3, kVertical);
                lineChar = kVertical;
                const auto& node = tree_.nodes[static_cast<size_t>(row)];
                std::string name(node.data(), strnlen(node.data(), node.size()));
                if (tree_.word(row, kRecursionWord) == kRecursiveCall) name += kRecursionMark;
                out.put(x, name);
                break;  // nothing deeper stands on a head row
            }
            if (isHead(tree_, row - 1, c)) {
                tree_.positions[static_cast<size_t>(row)] = {static_cast<int16_t>(x), line};
                const uint16_t code = tree_.word(row - 1, c);
                char text[kEntryTextLength + 1];
                entryText(code, tree_.word(row, c), text);
                std::string prefix;
                if (c > 0) {
                    const uint16_t position = wordAt(tree_, row + 1, c);
                    const int next = nextHead(tree_, row, c);
                    const bool sibling = next >= 0 && positionOf(tree_, next, c) > position;
                    prefix = "(" + std::to_string(position) + ")";
                    prefix += sibling ? kBranch : kLastBranch;
                    prefix += (code & kCalcVariantBit) != 0 ? std::string(kCalcConnector)
                                                            : std::string(2, kHorizontal);
                    lineChar = sibling ? kVertical : ' ';
                }
                out.put(x - static_cast<int>(prefix.size()), prefix + text);
                continue;
            }
            out.put(x - 3, lineChar);
        }
        return out.visible();
    }

private:
    ProgramTree& tree_;
    int firstColumn_;
    std::array<char, kLevels> lineChars_{};
};

// The heading lines: the optional NOTE line (printout with program flags),
// then "E" and the level of every column from the first, and the rule.
std::vector<std::string> headingLines(const ProgramTree& tree, int firstColumn, bool printing) {
    std::vector<std::string> lines;
    if (printing && tree.flags != 0) lines.emplace_back(kNoteLine);
    TreeLine levels;
    TreeLine rule;
    for (int c = firstColumn; c < kLevels; ++c) {
        const int x = kColumnWidth * (c - firstColumn);
        levels.put(x, "E");
        levels.put(x + 2, std::to_string(c));
        rule.put(x, std::string(kColumnWidth - 1, kHorizontal) + kCross);
    }
    lines.push_back(levels.visible());
    lines.push_back(rule.visible());
    return lines;
}

struct WindowSize {
    int width = 0;
    int height = 0;
};
WindowSize windowSize(int16_t window) {
    WindowInfo info{};
    if (!win_getInfo(window, &info)) return {};
    return {info.width, info.height};
}
int bodyLines(const TreeView& view) { return std::max(1, windowSize(view.window).height - kHeadingLines); }

// The cursor entry's text drawn in the attribute.
void drawCursorEntry(const ProgramTree& tree, const TreeView& view, int row, uint16_t attribute) {
    if (row < 0 || row >= tree.rows) return;
    const TreePosition& at = tree.positions[static_cast<size_t>(row)];
    if (at.line <= 0 || at.column < 0) return;
    const int c = entryColumn(tree, row);
    if (c < 0) return;
    char text[kEntryTextLength + 1];
    entryText(tree.word(row - 1, c), tree.word(row, c), text);
    win_writeText(view.window, at.column, at.line, attribute, text);
}

// The operand rows of the entries in grid order.
int nextEntry(const ProgramTree& tree, int row, int direction) {
    for (int r = row + direction; r >= 0 && r < tree.rows; r += direction)
        if (entryColumn(tree, r) >= 0) return r;
    return -1;
}

// The printout's pages in the printer page window of pageLines lines.
uint16_t printTreePages(ProgramTree& tree, int16_t window, SessionRecord& session, int pageLines);

}  // namespace

void drawProgramTree(ProgramTree& tree, TreeView& view) {
    const WindowSize size = windowSize(view.window);
    if (size.height <= 0) return;
    win_writeTextBlock(view.window, 0, 0, kAttrWindow, "");
    std::fill(tree.positions.begin(), tree.positions.end(), TreePosition{});
    int16_t line = 0;
    for (const std::string& heading : headingLines(tree, view.firstColumn, false))
        win_writeText(view.window, 0, line++, kAttrWindow, heading.c_str());
    TreePainter painter(tree, view.firstColumn);
    if (view.firstRow > 0) painter.startAt(view.firstRow);
    int row = std::max(0, view.firstRow);
    for (; row < tree.rows && line < size.height; ++row, ++line)
        win_writeText(view.window, 0, line, kAttrWindow, painter.draw(row, line).c_str());
    if (view.firstRow > 0 && view.firstRow - 1 < tree.rows)
        tree.positions[static_cast<size_t>(view.firstRow - 1)].line = -1;
    if (row < tree.rows) tree.positions[static_cast<size_t>(row)].line = -1;
}

uint16_t printProgramTree(ProgramTree& tree, SessionRecord& session) {
    uint16_t pageWidth = 0;
    uint16_t pageLength = 0;
    printPageSize(pageWidth, pageLength);
    // The page below its first line, which the header keeps free: the
    // footer's rows are the last of the page.
    uint16_t handle = kWinPrinterPage;
    if (pageLength < 2 ||
        setwindow(&handle, 0, 0, 0, 0, 1, static_cast<int16_t>(pageWidth), static_cast<int16_t>(pageLength - 1)) != 1) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    const auto window = static_cast<int16_t>(handle);
    const uint16_t result = printTreePages(tree, window, session, pageLength - 1);
    win_close(window);
    return result;
}

namespace {

uint16_t printTreePages(ProgramTree& tree, int16_t window, SessionRecord& session, int pageLines) {
    WindowInfo info{};
    win_getInfo(window, &info);
    const size_t pageWidth = info.width;
    const int footer = session.hardcopyFooter != 0 ? session.footerLines : 0;
    const int firstLine = session.hardcopyHeader != 0 ? session.headerLines + 1 : 0;
    const std::vector<std::string> heading = headingLines(tree, 0, true);
    const int bottom = pageLines - footer;
    // A page too short for the heading and one row gets no page breaks.
    const bool breaks = bottom > firstLine + static_cast<int>(heading.size());
    uint16_t page = 1;
    int line = 0;
    auto writeLine = [&](const std::string& text) {
        return win_writeText(window, 0, static_cast<int16_t>(line++), kAttrWindow, text.c_str()) != 0;
    };
    auto startPage = [&] {
        if (printPageHeader(window, nullptr, session, page) == 0) return false;
        line = firstLine;
        for (const std::string& text : heading)
            if (!writeLine(text)) return false;
        return true;
    };
    if (!startPage()) return 0;
    TreePainter painter(tree, 0);
    for (int row = 0; row < tree.rows; ++row) {
        uint16_t hotkey = 0;
        if (printingStopped(hotkey)) return hotkey;
        if (breaks && line >= bottom) {
            if (printPageFooter(window, nullptr, session, page) == 0 || printNewPage() == 0) return 0;
            ++page;
            if (!startPage()) return 0;
        }
        // What lies beyond the page's width is not printed.
        std::string text = painter.draw(row, 0);
        if (text.size() > pageWidth) text.resize(pageWidth);
        text.erase(text.find_last_not_of(' ') + 1);
        if (!writeLine(text)) return 0;
    }
    return printPageFooter(window, nullptr, session, page) != 0 ? 1 : 0;
}

}  // namespace

void moveTreeCursor(ProgramTree& tree, TreeView& view, int step, char* name) {
    const int lines = bodyLines(view);
    const int lastFirst = std::max(0, tree.rows - lines);
    const int before = view.cursorRow;
    const int firstRowBefore = view.firstRow;
    const int firstColumnBefore = view.firstColumn;
    int target = view.cursorRow;
    switch (step) {
        case -1:
        case 1:
            if (const int r = nextEntry(tree, view.cursorRow, step); r >= 0) target = r;
            if (target < 0) target = nextEntry(tree, -1, 1);
            break;
        case -2:
        case 2: {
            const int page = std::max(3, (windowSize(view.window).height - 1) / 3 * 3);
            view.firstRow = std::clamp(view.firstRow + (step / 2) * page, 0, lastFirst);
            target = nextEntry(tree, view.firstRow - 1, 1);
            break;
        }
        case kTreeCursorFirst:
            view.firstRow = 0;
            view.firstColumn = 0;
            target = nextEntry(tree, -1, 1);
            break;
        case kTreeCursorLast:
            view.firstRow = lastFirst;
            target = nextEntry(tree, tree.rows, -1);
            break;
        default:
            break;
    }
    view.cursorRow = target;
    if (target >= 0) {
        // The entry comes into view: by two rows at a time, and by its
        // distance in tree columns.
        while (target < view.firstRow) view.firstRow = std::max(0, view.firstRow - 2);
        while (target >= view.firstRow + lines && view.firstRow < tree.rows) view.firstRow += 2;
        const int column = entryColumn(tree, target);
        const int width = windowSize(view.window).width;
        if (column < view.firstColumn) view.firstColumn = column;
        const int fits = std::max(0, (width - kEntryTextLength) / kColumnWidth);
        if (column - view.firstColumn > fits) view.firstColumn = column - fits;
    }
    if (view.firstRow != firstRowBefore || view.firstColumn != firstColumnBefore || step == kTreeCursorFirst ||
        step == kTreeCursorLast || step == 2 || step == -2) {
        drawProgramTree(tree, view);
    } else if (before != target) {
        drawCursorEntry(tree, view, before, kAttrWindow);
    }
    if (target < 0) return;
    drawCursorEntry(tree, view, target, kCursorAttribute);
    const int column = entryColumn(tree, target);
    if (name != nullptr) entryText(tree.word(target - 1, column), tree.word(target, column), name);
}

void collectTreeSelection(uint8_t* selection, const ProgramTree& tree, int cursorRow, int kind) {
    if (selection == nullptr) return;
    std::memset(selection, 0xFF, kSelectionBytes);
    if (kind == 1) return;
    const int column = entryColumn(tree, cursorRow);
    if (column < 0) return;
    auto group = [&](int head, int c, uint8_t* out, bool withPosition) {
        const uint16_t code = tree.word(head, c);
        out[0] = static_cast<uint8_t>(callBlockType(code) >> 8);
        out[1] = static_cast<uint8_t>(tree.word(head + 1, c) & 0xFF);
        if (!withPosition) return;
        const uint16_t position = wordAt(tree, head + 2, c);
        out[2] = static_cast<uint8_t>(position & 0xFF);
        out[3] = static_cast<uint8_t>(position >> 8);
    };
    int head = cursorRow - 1;
    int c = column;
    if (kind == 2) {
        group(head, c, selection, false);
        return;
    }
    int groups = 1;
    group(head, c, selection, true);
    // Each parent's group goes in front of those stored.
    while (c > 0 && groups < kSelectionGroups) {
        head = firstCallOfParent(tree, head, c);
        if (head < 1 || !isHead(tree, head - 1, c - 1)) break;
        --head;
        --c;
        std::memmove(selection + 4, selection, static_cast<size_t>(4 * groups));
        group(head, c, selection, true);
        ++groups;
    }
}

namespace {

// Every line of the window blank, in the window's colour.
void eraseWindow(int16_t window) {
    const WindowSize size = windowSize(window);
    if (size.width <= 0) return;
    const std::string blank(static_cast<size_t>(size.width), ' ');
    for (int line = 0; line < size.height; ++line)
        win_writeText(window, 0, static_cast<int16_t>(line), kAttrWindow, blank.c_str());
    win_refresh(window);
}

class StructureChooser {
public:
    StructureChooser(uint16_t mode, uint8_t* selection, char* name, uint16_t window, RequestContext& request)
        : mode_(mode), selection_(selection), name_(name), window_(static_cast<int16_t>(window)),
          request_(request), session_(*request.session), keeper_(session_) {}
    // The session's block name goes back on every way out.
    ~StructureChooser() { keeper_.restore(); }
    StructureChooser(const StructureChooser&) = delete;
    StructureChooser& operator=(const StructureChooser&) = delete;

    uint16_t run() {
        if (mode_ == kModePrint) {
            const uint16_t built = build(TreeSource::Project);
            if (built != 1) return built;
            return printProgramTree(tree_, session_);
        }
        win_show(window_);
        win_refresh(window_);
        setName(g_programKind == 2 ? "OB101" : "OB001");
        if (mode_ == kModeDisplay) {
            if (savedProgramTreeExists(session_) &&
                showMessage(kMsgQuestionYes, msg::kSavedTreeQuestion) == kAnswerYes)
                return loadAndShow();
            return buildAndShow(TreeSource::Project);
        }
        ScreenInfo screen{};
        win_getScreenInfo(&screen);
        const bool trigger = mode_ == kModeTrigger;
        const int16_t item =
            popupMenu(0, static_cast<int16_t>(screen.columns - kMenuColumnsFromRight),
                      static_cast<int16_t>(screen.rows - (trigger ? kTriggerMenuRowsFromBottom
                                                                  : kBlockMenuRowsFromBottom)),
                      trigger ? kTriggerMenu : kBlockMenu);
        if (const uint16_t hotkey = mainMenuHotkey(item)) return hotkey;
        switch (item) {
            case kItemScanChange:
                if (selection_ != nullptr) std::memset(selection_, 0xFF, kSelectionBytes);
                return 1;
            case kItemControllerTree:
                return buildAndShow(TreeSource::Controller);
            case kItemProjectTree:
                return loadAndShow();
            default:
                if (item >= kItemOB && item <= kItemSB) return chooseFromDirectory(item);
                return 0;
        }
    }

private:
    void setName(const char* text) {
        if (name_ != nullptr) std::snprintf(name_, kEntryTextLength + 1, "%s", text);
    }

    // A block of the type picked from the controller's directory.
    uint16_t chooseFromDirectory(int16_t item) {
        static constexpr uint16_t kTypes[] = {0x80, 0x20, 0x40, 0x10};
        static constexpr char kLetters[] = {'O', 'P', 'F', 'S'};
        const auto type = kTypes[item - kItemOB];
        if (name_ != nullptr) name_[0] = kLetters[item - kItemOB];
        std::vector<uint16_t> directory(kDirectoryBytes / 2, 0);
        uint16_t index[kDirectoryIndexSlots] = {};
        if (readControllerDirectory(reinterpret_cast<uint8_t*>(directory.data()), index, request_) == 0) return 0;
        std::vector<uint16_t> list(kBlockListSlots, kBlockListEnd);
        uint16_t number = 0;
        const uint16_t chosen =
            selectBlocksWithState(&request_, session_, type, list.data(), number, directory.data(), index);
        if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(chosen))) return hotkey;
        if (chosen != kSelectionOne && chosen != kSelectionSeveral) return 0;
        if (name_ != nullptr) std::snprintf(name_ + 2, kEntryTextLength - 1, "%03u", static_cast<unsigned>(number % 1000));
        if (selection_ != nullptr) {
            std::memset(selection_, 0xFF, kSelectionBytes);
            selection_[0] = static_cast<uint8_t>(type);
            selection_[1] = static_cast<uint8_t>(number);
        }
        return 1;
    }

    // The build reads into a block context of its own: the caller's block,
    // its changed flag and the session's last block name stay as they are.
    uint16_t build(TreeSource source) {
        OwnedBlockContext own;
        const uint16_t modified = isBlockModified();
        const uint16_t result = buildProgramTree(source, tree_, own.context, request_);
        if (modified != 0)
            markBlockModified();
        else
            clearBlockModified();
        keeper_.restore();
        return result;
    }

    uint16_t buildAndShow(TreeSource source) {
        const uint16_t built = build(source);
        if (built != 1) return built;
        return show(true);
    }

    uint16_t loadAndShow() {
        if (loadProgramTree(tree_, session_) != 1) return 0;
        return show(false);
    }

    // The tree stands in the caller's window only while it is shown: every
    // way out leaves that window empty, so that the screen the caller
    // draws next has none of the tree's lines in it.
    uint16_t show(bool save) {
        struct Eraser {
            int16_t window;
            ~Eraser() { eraseWindow(window); }
        } eraser{window_};
        TreeView view;
        view.window = window_;
        drawProgramTree(tree_, view);
        moveTreeCursor(tree_, view, kTreeCursorFirst, name_);
        if (save) saveProgramTree(tree_, session_);
        if (tree_.flags != 0)
            showMessage(kMsgLine, (tree_.flags & kFlagMarked) != 0     ? msg::kTreeMarkedBlocks
                                  : (tree_.flags & kFlagApproved) != 0 ? msg::kTreeApprovedBlocks
                                                                       : msg::kAssemblerModulesSkipped);
        for (;;) {
            const uint16_t key = rkeyin();
            const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
            if (key == kKeyEsc || hotkey != 0) {
                if (name_ != nullptr) name_[0] = '\0';
                return hotkey;
            }
            switch (key) {
                case kKeyUp: case kKeyLeft: case kKeyBackspace: case kKeyUpAlt: case kKeyLeftAlt:
                    moveTreeCursor(tree_, view, -1, name_);
                    break;
                case kKeyDown: case kKeyRight: case kKeyTab: case kKeyDownAlt: case kKeyRightAlt:
                    moveTreeCursor(tree_, view, 1, name_);
                    break;
                case kKeyPgUp:
                    moveTreeCursor(tree_, view, -2, name_);
                    break;
                case kKeyPgDn:
                    moveTreeCursor(tree_, view, 2, name_);
                    break;
                case kKeyHome:
                    moveTreeCursor(tree_, view, kTreeCursorFirst, name_);
                    break;
                case kKeyEnd:
                    moveTreeCursor(tree_, view, kTreeCursorLast, name_);
                    break;
                case kKeyEnter:
                    if (view.cursorRow < 0) break;
                    collectTreeSelection(selection_, tree_, view.cursorRow, 3);
                    return 1;
                default:
                    break;
            }
        }
    }

    uint16_t mode_;
    uint8_t* selection_;
    char* name_;
    int16_t window_;
    RequestContext& request_;
    SessionRecord& session_;
    BlockNameKeeper keeper_;
    ProgramTree tree_;
};

}  // namespace

uint16_t showProgramStructure(uint16_t mode, uint8_t* selection, char* name, uint16_t window, EditorTables&,
                              BlockContext&, RequestContext& request) {
    if (request.session == nullptr) return 0;
    if (mode != kModeTrigger && mode != kModeBlock && mode != kModePrint && mode != kModeDisplay) return 0;
    StructureChooser chooser(mode, selection, name, window, request);
    return chooser.run();
}
