// The project directory chooser.
//
// Two windows: the list window, a double frame titled "  Select project:  "
// around a grid of cells filled top to bottom, then left to right (entry i
// in column i / rows, row i % rows; a column is 14 characters wide, a cell
// a mark and a 12-character display text), and below it the path window,
// whose line shows the path of the directory under the cursor and takes a
// typed path after Tab.
//
// The shown directory is always entered as the current directory while the
// chooser runs; Esc (or a hotkey, or a failure) goes back to the current
// directory of the start.
#include "shell/chooser.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/files.h"
#include "shell/messages.h"
#include "shell/project.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

constexpr char kSeparator = '/';
constexpr const char* kRoot = "/";

// The list window: requested for 20 columns of 14 characters and 9 rows,
// cut by the window library to the screen.
constexpr int16_t kListColumn = 5;
constexpr int16_t kListRow = 6;
constexpr int16_t kColumnWidth = 14;
constexpr int16_t kRequestedColumns = 20;
constexpr int16_t kRequestedRows = 9;
constexpr int16_t kListMargin = 3;  // the frame and one blank column
constexpr uint16_t kDoubleFrame = 2;
constexpr int16_t kTitleColumn = 20;
constexpr const char* kTitle = "  Select project:  ";

// The path window below it.
constexpr int16_t kPathWindowWidth = 66;
constexpr int16_t kPathWindowHeight = 3;
constexpr int16_t kPathWindowColumn = 6;
constexpr int16_t kPathLineWidth = kPathWindowWidth - 2;

constexpr int kDisplayLength = 12;
constexpr uint8_t kCursorMark = 0x1A;
constexpr uint8_t kRootMark = 0x04;
// The first and last character of the initial-letter jump.
constexpr uint16_t kFirstInitial = 0x20;
constexpr uint16_t kLastInitial = 0x5F;

// The typed path's field: one position per character of a project path;
// the path window shows what fits and scrolls with the caret.
constexpr int16_t kTypedPathWidth = static_cast<int16_t>(kMaxProjectPathLength);
constexpr uint16_t kTypedPathOptions = kFieldKeepInside;

bool isRoot(const std::string& path) { return path == kRoot; }

// The path without one trailing '/' (the root stays "/").
std::string withoutTrailingSeparator(std::string path) {
    if (path.size() > 1 && path.back() == kSeparator) path.pop_back();
    return path;
}

std::string joined(const std::string& path, const char* name) {
    char destination[kPathSize];
    changePathDirectory(destination, path.c_str(), name);
    return destination;
}

void copyPath(char* destination, const std::string& text) {
    std::snprintf(destination, kPathSize, "%s", text.c_str());
}

// The line of the path window for a path: as it is when it fits; else the
// root, " ... " and the path from a '/' as far left as lets the rest fit;
// else (a name too long for that) the root, "...", what fits of the path
// and "...".
std::string shownPathLine(const std::string& path) {
    const std::size_t width = kPathLineWidth;
    if (path.size() <= width) return path;
    const std::string gap = " ... ";
    for (std::size_t at = path.find(kSeparator, 1); at != std::string::npos;
         at = path.find(kSeparator, at + 1)) {
        if (path.size() - at + 1 + gap.size() <= width) return kRoot + gap + path.substr(at);
    }
    return std::string(kRoot) + "..." + path.substr(1, width - 7) + "...";
}

class ProjectChooser {
public:
    ProjectChooser(char* path, BlockContext* context, SessionRecord* session, uint16_t flags)
        : path_(path), context_(context), session_(session), flags_(flags) {}

    uint16_t run();

private:
    bool openWindows();
    void closeWindows();
    void enterStartPath();
    uint16_t showDirectoryList();
    void buildInitialIndex();
    void cursorToDot();
    void drawProjectChooser();
    void drawPathLine();
    void moveTo(const std::string& directory);
    // The handling of Enter and Tab: true when the chooser ends with a
    // choice.
    bool enter();
    bool typePath();
    uint16_t end(uint16_t result);

    int count() const { return static_cast<int>(entries_.size()) - 1; }
    int lastIndex() const { return std::max(count() - 1, 0); }
    const DirectoryEntry& current() const { return entries_[static_cast<std::size_t>(cursor_)]; }
    void moveCursor(int delta) { cursor_ = std::clamp(cursor_ + delta, 0, lastIndex()); }

    char* path_;
    BlockContext* context_;
    SessionRecord* session_;
    uint16_t flags_;
    std::string startDirectory_;
    std::string given_;  // the path that "." chooses
    std::string shown_;  // the directory listed, the current directory
    int16_t listWindow_ = -1;
    int16_t pathWindow_ = -1;
    int columns_ = 1;
    int rows_ = 1;
    int firstColumn_ = 0;
    int cursor_ = 0;
    std::vector<DirectoryEntry> entries_;
    std::array<int, kLastInitial - kFirstInitial + 1> initials_{};
};

uint16_t ProjectChooser::run() {
    startDirectory_ = plat::currentDirectory();
    if (!openWindows()) return end(kChooserNoWindow);
    enterStartPath();
    if (showDirectoryList() != 0) return end(kChooserNoMemory);
    cursorToDot();

    const uint16_t savedHelp = g_currentHelpNumber;
    uint16_t result = 0;
    while (result == 0) {
        drawProjectChooser();
        g_currentHelpNumber = help::kProjectChooser;
        const uint16_t key = rkeyin();
        const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
        if (hotkey != 0 || key == kKeyEsc) {
            result = hotkey != 0 ? hotkey : static_cast<uint16_t>(kChooserLeft);
            break;
        }
        switch (key) {
            case kKeyHome: cursor_ = 0; break;
            case kKeyEnd: cursor_ = lastIndex(); break;
            case kKeyUp: moveCursor(-1); break;
            case kKeyDown: moveCursor(1); break;
            case kKeyLeft: moveCursor(-rows_); break;
            case kKeyRight: moveCursor(rows_); break;
            // PgUp goes forward and PgDn back, a page less one entry.
            case kKeyPgUp: moveCursor(columns_ * rows_ - 1); break;
            case kKeyPgDn: moveCursor(-(columns_ * rows_ - 1)); break;
            case kKeyEnter:
                if (enter()) result = kChosen;
                break;
            case kKeyTab:
                if ((flags_ & kChooseNoTypedPath) == 0 && current().kind == kEntryDirectory &&
                    typePath())
                    result = kChosen;
                break;
            default: {
                const uint16_t initial = static_cast<uint16_t>(toUpperAscii(static_cast<int16_t>(key)));
                if (initial >= kFirstInitial && initial <= kLastInitial &&
                    initials_[initial - kFirstInitial] >= 0)
                    cursor_ = initials_[initial - kFirstInitial];
                break;
            }
        }
    }
    g_currentHelpNumber = savedHelp;
    return end(result);
}

uint16_t ProjectChooser::end(uint16_t result) {
    closeWindows();
    if (result != kChosen && !startDirectory_.empty()) plat::changeDirectory(startDirectory_);
    return result;
}

bool ProjectChooser::openWindows() {
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorPulldownPassive, kDoubleFrame, g_colorPulldownPassive,
                   kListColumn, kListRow, kRequestedColumns * kColumnWidth + kListMargin,
                   kRequestedRows + 2)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return false;
    }
    listWindow_ = static_cast<int16_t>(handle);
    WindowInfo list{};
    win_getInfo(listWindow_, &list);
    columns_ = std::max((list.width - kListMargin) / kColumnWidth, 1);
    rows_ = std::max(list.height - 2, 1);

    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    const int16_t column = static_cast<int16_t>(
        std::max(std::min<int>(kPathWindowColumn, screen.columns - kPathWindowWidth), 0));
    const int16_t row = static_cast<int16_t>(
        std::min<int>(list.y + list.height - 1, screen.rows - kPathWindowHeight));
    handle = kWinOnTop;
    if (!setwindow(&handle, g_colorPulldownPassive, kDoubleFrame, g_colorPulldownPassive, column,
                   row, kPathWindowWidth, kPathWindowHeight)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return false;
    }
    pathWindow_ = static_cast<int16_t>(handle);
    win_show(pathWindow_);
    return true;
}

void ProjectChooser::closeWindows() {
    if (pathWindow_ >= 0) win_close(pathWindow_);
    if (listWindow_ >= 0) win_close(listWindow_);
    pathWindow_ = listWindow_ = -1;
}

// The start path as given is what "." chooses; the directory shown is the
// path itself or, when it cannot be entered, its deepest ancestor that can
// be.
void ProjectChooser::enterStartPath() {
    given_ = path_;
    if ((flags_ & kChooseDotEntry) && (given_.empty() || given_.back() != kSeparator))
        given_ += kSeparator;
    std::string directory = withoutTrailingSeparator(given_);
    while (!directory.empty() && !plat::changeDirectory(directory)) {
        const std::size_t slash = directory.find_last_of(kSeparator);
        if (slash == std::string::npos) directory.clear();
        else directory = slash == 0 ? std::string(kRoot) : directory.substr(0, slash);
    }
    if (directory.empty()) {
        directory = startDirectory_.empty() ? std::string(kRoot) : startDirectory_;
        plat::changeDirectory(directory);
    }
    shown_ = directory;
}

// Lists the shown directory: 0, or kChooserNoMemory.
uint16_t ProjectChooser::showDirectoryList() {
    try {
        scanDirectoryEntries(shown_, flags_, entries_);
    } catch (const std::bad_alloc&) {
        entries_.assign(1, DirectoryEntry{});
        entries_[0].kind = kEntryEnd;
        return kChooserNoMemory;
    }
    WindowInfo list{};
    win_getInfo(listWindow_, &list);
    const std::string blank(list.width > 2 ? list.width - 2 : 0, ' ');
    for (int16_t row = 1; row + 1 < list.height; ++row)
        win_writeText(listWindow_, 1, row, kAttrWindow, blank.c_str());
    win_writeText(listWindow_, kTitleColumn, 0, kAttrWindow, kTitle);
    firstColumn_ = 0;
    cursor_ = 0;
    win_show(listWindow_);
    buildInitialIndex();
    return 0;
}

// For each initial (letters in upper case), the first entry with it; the
// first entry beginning with '.', the entry ".", is passed over, so that
// '.' finds "..".
void ProjectChooser::buildInitialIndex() {
    initials_.fill(-1);
    bool dotPassed = false;
    for (int i = 0; i < count(); ++i) {
        const std::string& name = entries_[static_cast<std::size_t>(i)].name;
        if (name.empty()) continue;
        if (name[0] == '.' && !dotPassed) {
            dotPassed = true;
            continue;
        }
        const auto initial = static_cast<uint16_t>(toUpperAscii(static_cast<uint8_t>(name[0])));
        if (initial >= kFirstInitial && initial <= kLastInitial &&
            initials_[initial - kFirstInitial] < 0)
            initials_[initial - kFirstInitial] = i;
    }
}

// The cursor on ".", else on "..", else on the first entry.
void ProjectChooser::cursorToDot() {
    cursor_ = 0;
    for (const char* wanted : {".", ".."}) {
        for (int i = 0; i < count(); ++i) {
            const DirectoryEntry& entry = entries_[static_cast<std::size_t>(i)];
            if (entry.kind == kEntryDirectory && entry.name == wanted) {
                cursor_ = i;
                return;
            }
        }
    }
}

void ProjectChooser::drawProjectChooser() {
    // The grid scrolls by whole columns so that the cursor's column shows.
    const int cursorColumn = cursor_ / rows_;
    if (cursorColumn < firstColumn_) firstColumn_ = cursorColumn;
    if (cursorColumn >= firstColumn_ + columns_) firstColumn_ = cursorColumn - columns_ + 1;

    for (int c = 0; c < columns_; ++c) {
        for (int r = 0; r < rows_; ++r) {
            const int i = (firstColumn_ + c) * rows_ + r;
            const auto x = static_cast<int16_t>(1 + c * kColumnWidth);
            const auto y = static_cast<int16_t>(1 + r);
            char cell[kDisplayLength + 2];
            std::memset(cell, ' ', kDisplayLength + 1);
            cell[kDisplayLength + 1] = '\0';
            uint16_t attribute = g_colorPulldownPassive;
            if (i < count()) {
                const DirectoryEntry& entry = entries_[static_cast<std::size_t>(i)];
                std::memcpy(cell + 1, entry.display, kDisplayLength);
                // Every path begins at the root: its entry is always marked.
                if (entry.kind == kEntryRoot) cell[0] = static_cast<char>(kRootMark);
                if (i == cursor_) {
                    cell[0] = static_cast<char>(kCursorMark);
                    attribute = g_colorPulldownActive;
                }
            }
            win_writeText(listWindow_, x, y, attribute, cell);
        }
    }
    drawPathLine();
    const int visibleColumn = cursor_ / rows_ - firstColumn_;
    win_setCursor(listWindow_, static_cast<int16_t>(2 + visibleColumn * kColumnWidth),
                  static_cast<int16_t>(1 + cursor_ % rows_));
}

// The path of the directory under the cursor, in the path window.
void ProjectChooser::drawPathLine() {
    std::string line;
    if (count() > 0 && current().kind == kEntryDirectory)
        line = current().name == "." ? shown_ : joined(shown_, current().name.c_str());
    line = shownPathLine(line);
    line.resize(kPathLineWidth, ' ');
    win_writeText(pathWindow_, 1, 1, kAttrWindow, line.c_str());
}

void ProjectChooser::moveTo(const std::string& directory) {
    if (!plat::changeDirectory(directory)) return;
    shown_ = directory;
    given_ = directory;
    showDirectoryList();
    cursorToDot();
}

bool ProjectChooser::enter() {
    if (count() == 0) return false;
    const DirectoryEntry& entry = current();
    if (entry.kind == kEntryRoot) {
        moveTo(kRoot);
        return false;
    }
    if (entry.kind != kEntryDirectory) return false;
    if (entry.name == ".") {
        const std::string chosen = withoutTrailingSeparator(given_);
        bool refused = checkProjectDirName(chosen.c_str()) != 0;
        if (!refused && isRoot(chosen) && (flags_ & kChooseRootAllowed) != kChooseRootAllowed) {
            showMessage(kMsgLine, msg::kPathNamesNoProject);
            refused = true;
        }
        if (!refused) {
            copyPath(path_, chosen);
            return true;
        }
        showDirectoryList();
        cursorToDot();
        return false;
    }
    const std::string target = joined(shown_, entry.name.c_str());
    if (entry.name != ".." && target.size() > kMaxProjectPathLength) {
        showMessage(kMsgLine, msg::kPathTooLong, target.c_str());
        return false;
    }
    moveTo(target);
    return false;
}

// Tab: the line of the path window takes a typed path, starting with the
// path of the directory under the cursor.  The first key decides: Tab or
// Esc (or a hotkey) go back to the grid, any other key is the first of the
// entry.
bool ProjectChooser::typePath() {
    std::string line = current().name == "." || current().name == ".."
                           ? shown_
                           : joined(shown_, current().name.c_str());
    win_setCursor(pathWindow_, static_cast<int16_t>(1 + std::min<std::size_t>(line.size(), kPathLineWidth - 1)), 1);
    const uint16_t key = rkeyin();
    if (key == kKeyTab || key == kKeyEsc || mainMenuHotkey(static_cast<int16_t>(key)) != 0)
        return false;
    if (line.size() > kMaxProjectPathLength) {
        showMessage(kMsgLine, msg::kPathTooLong, line.c_str());
        line = shown_.size() <= kMaxProjectPathLength ? shown_ : std::string();
    } else {
        pushKey(key);
    }
    char typed[kPathSize];
    copyPath(typed, line);
    const int16_t edited = editProjectPath(pathWindow_, typed, context_, session_, flags_);
    if (edited == 0) return false;
    if (edited == 2) {
        shown_ = typed;
        given_ = typed;
        showDirectoryList();
        cursorToDot();
    }
    copyPath(path_, typed);
    return true;
}

// A typed path that the user ended: the final test of the validator, as
// the scrolling field editor does not ask it at Enter.
bool typedPathAccepted(char* text, int16_t& caret) {
    FieldEditData data;
    data.buffer = text;
    data.caret = caret;
    data.event = kFieldEventLeave;
    data.untouched = 0;
    data.key = kKeyEnter;
    const bool accepted = validateProjectPathKey(data) != kFieldReject;
    caret = data.caret;
    return accepted;
}

}  // namespace

uint16_t selectProject(char* path, BlockContext* context, SessionRecord* session, uint16_t flags) {
    ProjectChooser chooser(path, context, session, flags);
    return chooser.run();
}

int compareDirectoryEntries(const DirectoryEntry& a, const DirectoryEntry& b) {
    auto rank = [](uint16_t kind) { return kind == kEntryRoot ? 0 : kind == kEntryDirectory ? 1 : 2; };
    if (rank(a.kind) != rank(b.kind)) return rank(a.kind) - rank(b.kind);
    const int order = std::strcmp(a.name.c_str(), b.name.c_str());
    return order;
}

void scanDirectoryEntries(const std::string& directory, uint16_t flags,
                          std::vector<DirectoryEntry>& entries) {
    entries.clear();
    auto add = [&](const std::string& name, uint16_t kind) {
        DirectoryEntry entry;
        entry.name = name;
        entry.kind = kind;
        entries.push_back(std::move(entry));
    };
    if (flags & kChooseRootEntry) add(kRoot, kEntryRoot);
    if (flags & kChooseSubdirectories) {
        const std::string pattern = isRoot(directory) ? std::string("/*.*") : directory + "/*.*";
        plat::DirectorySearch search;
        plat::FileEntry found;
        for (bool more = search.first(pattern, found); more; more = search.next(found))
            if (found.attributes & plat::kAttrDirectory) add(found.name, kEntryDirectory);
    }
    if (flags & kChooseDotEntry) add(".", kEntryDirectory);
    // The search never gives "..": the root has none.
    if (!isRoot(directory)) add("..", kEntryDirectory);
    std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
        return compareDirectoryEntries(a, b) < 0;
    });
    add("", kEntryEnd);
    makeDisplayNames(entries);
}

void makeDisplayNames(std::vector<DirectoryEntry>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        DirectoryEntry& entry = entries[i];
        const std::string& name = entry.name;
        std::string text;
        // The dots of the name; a dot in the first place does not count.
        const std::size_t first = name.size() > 1 ? name.find('.', 1) : std::string::npos;
        const std::size_t last = name.size() > 1 ? name.find_last_of('.') : std::string::npos;
        if (entry.kind == kEntryEnd) {
            text.clear();
        } else if (first == std::string::npos) {
            if (name.size() <= 8) {
                text = name;
            } else {
                // The first five characters, '*' and a counter of the
                // earlier entries whose texts begin with the same six.
                text = name.substr(0, 5) + '*';
                int same = 0;
                for (std::size_t j = 0; j < i; ++j)
                    if (std::strncmp(entries[j].display, text.c_str(), 6) == 0) ++same;
                const int counter = std::min(same, 99);  // two digits
                text += static_cast<char>('0' + counter / 10);
                text += static_cast<char>('0' + counter % 10);
            }
        } else if (first == last) {
            text = first <= 8 ? name : name.substr(0, 8) + name.substr(first);
        } else {
            text = first > 8 ? name.substr(0, 8) + name.substr(last)
                             : name.substr(0, first) + name.substr(last);
        }
        if (text.size() > kDisplayLength) text.resize(kDisplayLength);
        text.resize(kDisplayLength, ' ');
        std::memcpy(entry.display, text.c_str(), kDisplayLength + 1);
    }
}

void changePathDirectory(char* destination, const char* path, const char* name) {
    std::string result = path != nullptr ? path : "";
    if (std::strcmp(name, "..") == 0) {
        if (!result.empty() && result.back() == kSeparator && !isRoot(result)) {
            result.pop_back();
        } else {
            const std::size_t slash = result.find_last_of(kSeparator);
            if (slash == 0) result = kRoot;
            else if (slash != std::string::npos) result.erase(slash);
        }
    } else {
        if (result.empty() || result.back() != kSeparator) result += kSeparator;
        result += name;
    }
    copyPath(destination, result);
}

uint16_t checkProjectDirName(const char* path) {
    if (std::strlen(path) <= kMaxProjectPathLength) return 0;
    showMessage(kMsgLine, msg::kPathTooLong, path);
    return 1;
}

int16_t editProjectPath(int16_t window, char* path, BlockContext* context, SessionRecord* session,
                        uint16_t flags) {
    const std::string given = path;
    static const std::string underscores(kTypedPathWidth, '_');
    char text[kPathSize] = {};
    copyPath(text, given.substr(0, kTypedPathWidth));
    auto caret = static_cast<int16_t>(std::min<std::size_t>(std::strlen(text), kTypedPathWidth - 1));
    for (;;) {
        FieldEditData data;
        const uint16_t result =
            editFieldScrolling(window, 1, 1, kAttrWindow, kTypedPathWidth, caret, underscores.c_str(),
                               text, validateProjectPathKey, data, kTypedPathOptions);
        // Esc, or a hotkey: the entry is abandoned.
        if (result == kFieldEsc || mainMenuHotkey(static_cast<int16_t>(result)) != 0) return 0;
        if (result != kFieldEnter || !typedPathAccepted(text, caret)) continue;

        const std::string typed = withoutTrailingSeparator(text);
        if (typed == given) return 1;
        if (plat::changeDirectory(typed)) {
            copyPath(path, typed);
            return 2;
        }
        if ((flags & kChooseMayCreate) == 0) continue;
        if (showMessage(kMsgQuestionYes, msg::kCreateDirectoryQuestion) != kAnswerYes) continue;
        if (!createProjectPath(typed.c_str(), given.c_str())) continue;
        // The project change opens the new directory; it learns from the
        // state that the directory is new.
        if (context != nullptr && session != nullptr) g_projectState = kProjectCreated;
        plat::changeDirectory(typed);
        copyPath(path, typed);
        return 2;
    }
}

uint16_t pathCharClass(uint8_t character) {
    if (character == '\0') return 5;
    if (character == kSeparator) return 2;
    if (character < 0x20 || character == 0x7F || character == '\\' || character == '*' ||
        character == '?' || character == ' ')
        return 0;
    return 1;
}

uint16_t validateProjectPathKey(FieldEditData& data) {
    // The key that opened the entry is taken as it comes.
    if (data.untouched) return kFieldAccept;
    char* text = data.buffer;
    if (text == nullptr) return kFieldReject;
    const auto refuse = [&](uint16_t message, int16_t caret) {
        showMessage(kMsgLine, message);
        data.caret = caret;
        return static_cast<uint16_t>(kFieldReject);
    };

    if (data.event == kFieldEventLeave) {
        const auto length = static_cast<int16_t>(std::strlen(text));
        if (length == 0 || text[0] != kSeparator) return refuse(msg::kPathNotFromRoot, 0);
        int16_t nameStart = 1;
        for (int16_t i = 1; i <= length; ++i) {
            const auto c = static_cast<uint8_t>(text[i]);
            const uint16_t kind = pathCharClass(c);
            if (kind == 0) return refuse(msg::kPathCharNotAllowed, i);
            if (kind == 1) continue;
            // The end of a name: the separator or the end of the text.
            if (kind == 2 && text[i - 1] == kSeparator) return refuse(msg::kPathDoubleSeparator, i);
            const std::string name(text + nameStart, text + i);
            if (name == "." || name == "..") return refuse(msg::kPathCharNotAllowed, nameStart);
            nameStart = static_cast<int16_t>(i + 1);
        }
        // The root alone names nothing; a '/' behind the last name is left
        // out when the path is taken.
        if (length == 1) return refuse(msg::kPathNameEmpty, 1);
        return kFieldAccept;
    }

    // A typed character, looked at where it was written.
    if (data.key == kKeyBackspace || data.key == kKeyDel || data.key > 0xFF) return kFieldAccept;
    const int16_t at = data.caret;
    const auto c = static_cast<uint8_t>(text[at]);
    if (at == 0 && c != kSeparator) return refuse(msg::kPathNotFromRoot, 0);
    if (pathCharClass(c) == 0 && c != '\0') return refuse(msg::kPathCharNotAllowed, at);
    if (c == kSeparator && ((at > 0 && text[at - 1] == kSeparator) || text[at + 1] == kSeparator))
        return refuse(msg::kPathDoubleSeparator, at);
    return kFieldAccept;
}
