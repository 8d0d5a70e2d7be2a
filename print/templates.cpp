// The page header and footer templates: their files, the joining of drawn
// lines, and the full-screen editor behind "Page header editor" and "Page
// footer editor".
//
// A template file is only read when it is opened; a save replaces it whole
// (plat::replaceFile) and leaves a write-protected file as it is.  Sizes
// read from a file are limited to what a template can have.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "print/print.h"
#include "print/messages.h"
#include "print/pageframe.h"
#include "platform/files.h"
#include "platform/printer_pdf.h"
#include "shell/filewords.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// What differs between header and footer is kept here: message numbers, file extension and window
// title. The other code serves both kinds and reaches these texts through textsOf.
struct TemplateTexts {
    uint16_t notOpened, notClosed, notRead, notWritten;
    const char* extension;
    const char* title;
};
constexpr TemplateTexts kHeaderTexts{msg::kHeaderFileNotOpened, msg::kHeaderFileNotClosed,
                                     msg::kHeaderFileNotRead, msg::kHeaderFileNotWritten, "KPF",
                                     "Header"};
constexpr TemplateTexts kFooterTexts{msg::kFooterFileNotOpened, msg::kFooterFileNotClosed,
                                     msg::kFooterFileNotRead, msg::kFooterFileNotWritten, "FUS",
                                     "Footer"};
// A kind other than kPageFooter gets the header's texts, so the result is a valid set for an
// unexpected value too.
const TemplateTexts& textsOf(uint16_t kind) { return kind == kPageFooter ? kFooterTexts : kHeaderTexts; }

// --- line drawing ---

// The arms of a box-drawing character 179-218; none for any other cell.
const plat::LineDrawingShape* boxShape(uint16_t cell) {
    // The range is tested on all 16 bits before the cast; a cell of 0x1B3 would otherwise shrink
    // to 179 and pass for a vertical line.
    if (cell < 179 || cell > 218) return nullptr;
    return plat::lineDrawingShape(static_cast<uint8_t>(cell));
}

// The characters that join arms, each with the arm combinations it stands
// for: left, right, up, down as '-' none, 's' single, 'd' double.
struct Junction {
    int code;
    const char* arms;
};
// The letters follow the order of boxJunction's parameters. Single arms left, right and down read
// "ss-s", which gives 194. With the two stub lists the table covers all 81 combinations of three
// letters in four places, each once; a change has to keep it so.
constexpr Junction kJunctions[] = {
    {179, "--ss"},
    {180, "s-ss s-ds s-sd"},
    {181, "d-ss"},
    {182, "s-dd"},
    {183, "s--d"},
    {184, "d--s"},
    {185, "d-ds d-sd d-dd"},
    {186, "--dd"},
    {187, "d--d"},
    {188, "d-d-"},
    {189, "s-d-"},
    {190, "d-s-"},
    {191, "s--s"},
    {192, "-ss-"},
    {193, "sss- dss- sds-"},
    {194, "ss-s ds-s sd-s"},
    {195, "-sss -sds -ssd"},
    {196, "ss--"},
    {197, "ssss dsss sdss ssds sssd"},
    {198, "-dss"},
    {199, "-sdd"},
    {200, "-dd-"},
    {201, "-d-d"},
    {202, "dsd- sdd- ddd-"},
    {203, "ds-d sd-d dd-d"},
    {204, "-dds -dsd -ddd"},
    {205, "dd--"},
    {206, "dsds sdds ddds dssd sdsd ddsd dsdd sddd dddd"},
    {207, "dds-"},
    {208, "ssd-"},
    {209, "dd-s"},
    {210, "ss-d"},
    {211, "-sd-"},
    {212, "-ds-"},
    {213, "-d-s"},
    {214, "-s-d"},
    {215, "ssdd"},
    {216, "ddss"},
    {217, "s-s-"},
    {218, "-s-s"},
};
// Lone and mismatched arms: a horizontal or a vertical line of the mode's
// style, nothing in delete mode.
constexpr const char* kHorizontalStubs = "---- s--- d--- -s-- ds-- -d-- sd--";
// The two stub lists hold the cells with one arm and those with two opposite arms of different
// style; a cell with no arm is in the horizontal one. Equal opposite arms such as "ss--" stand in
// kJunctions instead and so keep their style whatever the mode.
constexpr const char* kVerticalStubs = "--s- --d- ---s --ds ---d --sd";

// The arms have no terminating zero, hence the comparison by length. Each group in a list must be
// exactly four letters long, or the step of 4 would run past the end of the text.
bool listed(const char* list, const char arms[4]) {
    for (const char* p = list; *p != '\0';) {
        if (std::strncmp(p, arms, 4) == 0) return true;
        p += 4;
        while (*p == ' ') ++p;
    }
    return false;
}

// Arms are numbered 0 none, 1 single, 2 double. joinCell may be handed a drawing mode as an arm,
// which is then read on the same scale.
constexpr char armLetter(int arm) { return arm == 1 ? 's' : arm == 2 ? 'd' : '-'; }

// --- the editor ---

constexpr int16_t kTemplateRow = 5;   // the template's first line in the work window
constexpr uint16_t kFieldMark = 15;   // how a field cell is shown
constexpr uint16_t kEditorBar = 13;
constexpr uint16_t kAllKeys = 0x3FF;
// Bit 10 - n stands for key Fn: 0x23C has bits 9, 5, 4, 3 and 2 set, which are the five keys
// named. kAllKeys sets all ten.
constexpr uint16_t kLineDrawingKeys = 0x23C;  // F1, F5, F6, F7, F8
constexpr uint16_t kSingleFrame = 1;
// The "Standard fields" menu and its items.
constexpr uint16_t kFieldsMenu = 4;
// The number missing from kFieldItems; insertField handles it before it searches that table.
constexpr int16_t kDeleteFieldsItem = 7;

// A field is no single cell: it fills width neighbouring cells of one row with the same code. Code
// that removes a field therefore has to find the whole run.
struct FieldItem {
    int16_t item;
    uint16_t code;
    int width;
    const char* name;  // shown in the info window
};
// The names are padded to 16 characters, so that a short one written to the info window covers a
// longer one left from before.
constexpr FieldItem kFieldItems[] = {
    {1, kFieldProjectName, 8, "Project name    "}, {2, kFieldBlockNumber, 5, "Block number    "},
    {3, kFieldBlockName, 8, "Block name      "},   {4, kFieldDateCreated, 16, "Date installed  "},
    {5, kFieldCurrentDate, 16, "Current date    "}, {6, kFieldPageNumber, 3, "Number of pages "},
    {8, kFieldCrcSum, 4, "CRC sum         "},
};
// Null for a cell that holds no listed field; showTemplateCursor uses this to decide whether the
// info window is shown.
const FieldItem* fieldItemOfCode(uint16_t code) {
    for (const FieldItem& f : kFieldItems)
        if (f.code == code) return &f;
    return nullptr;
}

bool isLeft(uint16_t key) { return key == kKeyLeft || key == kKeyLeftAlt; }
bool isRight(uint16_t key) { return key == kKeyRight || key == kKeyRightAlt; }
bool isUp(uint16_t key) { return key == kKeyUp || key == kKeyUpAlt; }
bool isDown(uint16_t key) { return key == kKeyDown || key == kKeyDownAlt; }

// The state shared by the editor's functions. x and y are the cursor in template cells, not on the
// screen; scroll is the first column in view, so a cell appears in window column x - scroll.
// infoShown follows the info window, so that it is shown or hidden only on a change.
struct Editor {
    uint16_t kind = kPageHeader;
    PageFrame frame;
    int x = 0, y = 0, scroll = 0;
    bool modified = false;
    int16_t work = -1, keys = -1, info = -1;
    int visible = 80;  // columns of the work window
    bool infoShown = false;
};

// The character a cell shows.
char shownCell(uint16_t cell) {
    // Fields look alike on the screen, whichever code they hold; the info window tells them apart.
    return static_cast<char>(isFieldCode(cell) ? kFieldMark : cell & 0xFF);
}

void showCell(const Editor& e, int x, int y) {
    // A cell outside the visible columns is only changed in the frame. It appears when scrolling
    // brings it into view, since drawTemplate redraws from the frame.
    if (x < e.scroll || x >= e.scroll + e.visible) return;
    const char c = shownCell(e.frame.at(x, y));
    win_writeCountedText(e.work, static_cast<int16_t>(x - e.scroll),
                         static_cast<int16_t>(kTemplateRow + y), kAttrWindow, &c, 1);
}

void drawTemplate(const Editor& e) {
    WindowInfo info{};
    if (!win_getInfo(e.work, &info)) {
        showMessage(kMsgLine, msg::kInternalError, "KE1");
        return;
    }
    // All lines a template can have are blanked, not just those in use, so that nothing remains of
    // a larger size or of columns scrolled away.
    const std::string blank(info.width, ' ');
    for (int r = 0; r < kTemplateLines; ++r)
        win_writeText(e.work, 0, static_cast<int16_t>(kTemplateRow + r), kAttrWindow, blank.c_str());
    for (int y = 0; y < e.frame.height; ++y) {
        std::string line;
        for (int x = e.scroll; x < e.frame.width && x < e.scroll + e.visible; ++x)
            line += shownCell(e.frame.at(x, y));
        win_writeCountedText(e.work, 0, static_cast<int16_t>(kTemplateRow + y), kAttrWindow,
                             line.data(), static_cast<int16_t>(line.size()));
    }
}

// Before each key: the scroll offset, the info window, the cursor and its
// position on row 0.
void showTemplateCursor(Editor& e) {
    WindowInfo info{};
    if (!win_getInfo(e.work, &info)) {
        showMessage(kMsgLine, msg::kInternalError, "KE2");
        return;
    }
    const int old = e.scroll;
    // Going left brings 10 columns of context: the cursor at 39 with scroll 40 gives scroll 29.
    // Going right moves in steps of 10 as long as the view stays within the template.
    if (e.x < e.scroll) e.scroll = std::max(0, e.x - 10);
    while (e.x >= e.scroll + e.visible && e.scroll + 10 <= e.frame.width - e.visible) e.scroll += 10;
    // Reached when a further step of 10 would pass the right end. With 80 columns in view and a
    // width of 132, a jump from scroll 0 to column 131 steps to 50, which shows up to 129, and is
    // then set to 52.
    if (e.x >= e.scroll + e.visible) e.scroll = std::max(0, e.frame.width - e.visible);
    if (e.scroll != old) drawTemplate(e);
    const FieldItem* field = fieldItemOfCode(e.frame.at(e.x, e.y));
    if (field != nullptr) {
        win_writeText(e.info, 1, 1, kAttrWindow, "Variable: ");
        win_writeText(e.info, 11, 1, kAttrWindow, field->name);
        if (!e.infoShown) win_show(e.info);
        e.infoShown = true;
    } else if (e.infoShown) {
        win_hide(e.info);
        e.infoShown = false;
    }
    // The numbers go into the gaps of the "X:   , Y:   " text from redrawAll: it starts 12 columns
    // from the right, which puts the gaps at 10 and 3. Both places have to change together.
    char number[8];
    std::snprintf(number, sizeof number, "%3d", e.x);
    win_writeText(e.work, static_cast<int16_t>(info.width - 10), 0, kAttrWindow, number);
    std::snprintf(number, sizeof number, "%3d", e.y);
    win_writeText(e.work, static_cast<int16_t>(info.width - 3), 0, kAttrWindow, number);
    win_setCursor(e.work, static_cast<int16_t>(e.x - e.scroll), static_cast<int16_t>(kTemplateRow + e.y));
}

// Stores a value into a cell: a field there goes first, whole.
void setTemplateCell(Editor& e, int x, int y, uint16_t value) {
    // Overwriting part of a field would leave a remnant with the wrong number of cells. The run is
    // taken as neighbouring field cells of any code, so fields that touch are removed together.
    if (isFieldCode(e.frame.at(x, y))) {
        int first = x;
        while (first > 0 && isFieldCode(e.frame.at(first - 1, y))) --first;
        for (int c = first; c < e.frame.width && isFieldCode(e.frame.at(c, y)); ++c) {
            e.frame.at(c, y) = kEmptyCell;
            showCell(e, c, y);
        }
    }
    e.frame.at(x, y) = value;
    showCell(e, x, y);
}

// Draws the fixed texts of row 0 as well, which drawTemplate leaves alone. The values for X and Y
// follow with the next showTemplateCursor.
void redrawAll(Editor& e) {
    drawTemplate(e);
    win_writeText(e.work, 0, 0, kAttrWindow, textsOf(e.kind).title);
    WindowInfo info{};
    if (win_getInfo(e.work, &info))
        win_writeText(e.work, static_cast<int16_t>(info.width - 12), 0, kAttrWindow, "X:   , Y:   ");
}

// F10: a field, or "Delete field"; an Alt hotkey's command pressed in the
// menu is given back for the editor to take as its next key.
uint16_t insertField(Editor& e) {
    const int16_t item =
        popupMenu(0, static_cast<int16_t>(g_screenColumns - 28), static_cast<int16_t>(g_screenRows - 11),
                  kFieldsMenu);
    // This item empties the whole template, text and drawn lines included, and takes the cursor
    // back to the first cell.
    if (item == kDeleteFieldsItem) {
        e.frame.cells.fill(kEmptyCell);
        e.x = e.y = e.scroll = 0;
        drawTemplate(e);
        return 0;
    }
    for (const FieldItem& f : kFieldItems) {
        if (f.item != item) continue;
        // The start moves left until the field fits: at width 60 a field of 16 cells chosen in
        // column 50 starts in column 44. The cursor stays on its first cell.
        e.x = std::min(e.x, e.frame.width - f.width);
        for (int c = 0; c < f.width; ++c) setTemplateCell(e, e.x + c, e.y, f.code);
        return 0;
    }
    return item > 0 && mainMenuHotkey(item) != 0 ? static_cast<uint16_t>(item) : 0;
}

// The label of a line-drawing mode on row 0.
void showLineMode(const Editor& e, uint16_t mode) {
    WindowInfo info{};
    if (!win_getInfo(e.work, &info)) return;
    // The labels are all 22 characters long, so each covers the one before, and hideLineMode
    // clears them with as many spaces. They end before the X and Y display.
    std::string label;
    if (mode == kLineSingle) label = "Draw line " + std::string(12, '\xC4');
    else if (mode == kLineDouble) label = "Draw line " + std::string(12, '\xCD');
    else label = "           delete line";
    win_writeText(e.work, static_cast<int16_t>(info.width - 37), 0, kAttrWindow, label.c_str());
}

void hideLineMode(const Editor& e) {
    WindowInfo info{};
    if (!win_getInfo(e.work, &info)) return;
    win_writeText(e.work, static_cast<int16_t>(info.width - 37), 0, kAttrWindow, std::string(22, ' ').c_str());
}

// Gives the four neighbour lookups a number, in the order that joinCell and the direction keys
// use: left, right, up, down.
int arms(const PageFrame& f, int x, int y, int which) {
    switch (which) {
    case 0: return leftArm(f, x, y);
    case 1: return rightArm(f, x, y);
    case 2: return upArm(f, x, y);
    default: return downArm(f, x, y);
    }
}

// The cell at (x, y) recomputed from its neighbours' arms, one of them
// replaced (direction 0 left, 1 right, 2 up, 3 down; -1 none).
void joinCell(Editor& e, int x, int y, uint16_t mode, int direction = -1, int arm = 0) {
    int a[4];
    // What the cell itself holds plays no part; only the arms that its neighbours point at it
    // count.
    for (int d = 0; d < 4; ++d) a[d] = arms(e.frame, x, y, d);
    if (direction >= 0) a[direction] = arm;
    const int code = boxJunction(a[0], a[1], a[2], a[3], mode);
    // A negative code leaves the cell as it is. In delete mode this keeps the end of a shortened
    // line: a horizontal line with one neighbour left stays a horizontal line.
    if (code >= 0) setTemplateCell(e, x, y, static_cast<uint16_t>(code));
}

// Line drawing from the cursor; the key that ends it and goes to the
// editor (Esc or an Alt hotkey's key), or 0 after F8.
uint16_t drawTemplateLines(Editor& e, uint16_t mode) {
    drawFunctionKeyBar(e.keys, kEditorBar, kLineDrawingKeys);
    uint16_t passOn = 0;
    for (;;) {
        e.modified = true;
        showLineMode(e, mode);
        if (mode == kLineDelete) {
            // The cell has to be emptied before its neighbours are joined, or they would still
            // find its arms. A cross that loses its left neighbour then reads "-sss" and becomes
            // 195.
            setTemplateCell(e, e.x, e.y, kEmptyCell);
            // Neighbours whose arm pointed here are joined anew.
            const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
            const int towards[4] = {1, 0, 3, 2};  // the arm of the neighbour that points here
            for (int d = 0; d < 4; ++d) {
                const int nx = e.x + dx[d], ny = e.y + dy[d];
                if (nx < 0 || ny < 0 || nx >= e.frame.width || ny >= e.frame.height) continue;
                const plat::LineDrawingShape* s = boxShape(e.frame.at(nx, ny));
                if (s == nullptr) continue;
                const int pointing[4] = {s->left, s->right, s->up, s->down};
                // A line that merely passes by, such as a vertical one beside the deleted cell,
                // had no arm here and is not touched.
                if (pointing[towards[d]] == 0) continue;
                joinCell(e, nx, ny, kLineDelete);
            }
        } else {
            // Joins the new cell to the line it was reached from. Without neighbours it becomes a
            // horizontal line of the mode's style.
            joinCell(e, e.x, e.y, mode);
        }
        showTemplateCursor(e);
        uint16_t key = 0;
        for (;;) {
            key = rkeyin();
            int direction = -1;
            if (isLeft(key)) direction = 0;
            else if (isRight(key)) direction = 1;
            else if (isUp(key)) direction = 2;
            else if (isDown(key)) direction = 3;
            if (direction >= 0) {
                // Before the cursor leaves, the cell gets an arm in the direction of the move,
                // which turns corners. In single mode, on an empty template, Down makes the first
                // cell 179; the cell below becomes 179 too, and Right then turns it into "-ss-",
                // 192. The mode's number serves as the arm.
                if (mode != kLineDelete) joinCell(e, e.x, e.y, mode, direction, static_cast<int>(mode));
                if (direction == 0) e.x = std::max(0, e.x - 1);
                if (direction == 1) e.x = std::min(e.frame.width - 1, e.x + 1);
                if (direction == 2) e.y = std::max(0, e.y - 1);
                if (direction == 3) e.y = std::min(e.frame.height - 1, e.y + 1);
                break;
            }
            // A new mode takes effect at once on the cell under the cursor, because the outer loop
            // starts again there.
            if (key == kKeyF5 || key == kKeyF6 || key == kKeyF7) {
                mode = key == kKeyF5 ? kLineSingle : key == kKeyF6 ? kLineDouble : kLineDelete;
                break;
            }
            if (key == kKeyF8) break;
            if (key == kKeyEsc || mainMenuHotkey(static_cast<int16_t>(key)) != 0) {
                passOn = key;
                break;
            }
            // The wait goes on without drawing; only a move or a change of mode returns to the
            // outer loop.
            showMessage(kMsgLine, msg::kKeyNotValidHere);
        }
        if (key == kKeyF8 || passOn != 0) break;
    }
    hideLineMode(e);
    drawFunctionKeyBar(e.keys, kEditorBar, kAllKeys);
    return passOn;
}

// The size dialogs' texts.
constexpr const char* kWidthLabel = "Width (60 - 132 chars.):";
// The limits in both labels are plain text, while askTemplateSize checks against the template
// constants. A changed limit has to be changed in both places.
constexpr const char* kHeightLabel = "Height (1 - 8 lines)     :";

// The width is set first, as clearFieldsAtEdge takes the new edge from the frame. Text beyond the
// edge stays in the frame and comes back when the template is widened again.
void applyWidth(Editor& e, uint16_t width) {
    e.frame.width = width;
    clearFieldsAtEdge(e.frame);
}

}  // namespace

// A code that is not in the field table counts as an ordinary character, one cell wide.
int fieldWidth(uint16_t code) {
    const FieldItem* f = fieldItemOfCode(code);
    return f != nullptr ? f->width : 1;
}

// The largest size with empty cells. readHeaderFooter starts from it, so a file that cannot be
// read still leaves a frame that can be edited.
void setDefaultTemplate(PageFrame& frame) {
    frame.width = kMaxTemplateWidth;
    frame.height = kMaxTemplateHeight;
    frame.cells.fill(kEmptyCell);
}

uint16_t clampTemplateWidth(uint16_t width) {
    return std::clamp(width, kMinTemplateWidth, kMaxTemplateWidth);
}
uint16_t clampTemplateHeight(uint16_t height) {
    return std::clamp(height, kMinTemplateHeight, kMaxTemplateHeight);
}

// An empty result means that there is no usable path, for instance without a project name. Readers
// and writers treat that like a file that could not be opened.
std::string templateFilePath(uint16_t kind, const SessionRecord& session) {
    char path[kPathBufferSize] = {};
    const uint16_t length = projectNamedFilePath(session, path, textsOf(kind).extension);
    if (length == kNoProjectName || path[0] == '\0') return {};
    return path;
}

// The caller must supply kTemplateFileSize bytes; no length is checked here. The size is clamped,
// since loops over width and height rely on it to stay inside the cells. The cells themselves are
// taken as they are.
void decodeTemplate(const uint8_t* bytes, PageFrame& frame) {
    frame.width = clampTemplateWidth(getWord(bytes + kTemplateSizeOffset));
    frame.height = clampTemplateHeight(getWord(bytes + kTemplateSizeOffset + 2));
    for (int i = 0; i < kTemplateCells; ++i)
        frame.cells[static_cast<size_t>(i)] = getWord(bytes + kTemplateCellsOffset + 2 * i);
}

// The counterpart of decodeTemplate, so the order of header, width, height and cells has to match
// its offsets. All cells are written whatever the template's size, which keeps the file length
// constant.
std::vector<uint8_t> templateFileBytes(const SessionRecord& session, const PageFrame& frame) {
    std::vector<uint8_t> bytes;
    bytes.reserve(kTemplateFileSize);
    const auto header = fileHeaderBytes(session);
    bytes.insert(bytes.end(), header.begin(), header.end());
    appendWord(bytes, frame.width);
    appendWord(bytes, frame.height);
    for (uint16_t cell : frame.cells) appendWord(bytes, cell);
    return bytes;
}

void readHeaderFooter(uint16_t kind, const SessionRecord& session, PageFrame& frame) {
    const TemplateTexts& t = textsOf(kind);
    setDefaultTemplate(frame);
    const std::string path = templateFilePath(kind, session);
    // Without a path the handle is -1, which leads to the same message as a failed open.
    plat::OpenFile file(path.empty() ? -1 : plat::fileOpen(path, plat::kOpenRead));
    if (!file.isOpen()) {
        showMessage(kMsgLine, t.notOpened);
        return;
    }
    std::vector<uint8_t> bytes(kTemplateFileSize);
    // A file shorter than a full template counts as unreadable, and the frame keeps the default
    // set above.
    if (!plat::readExactly(file.handle(), bytes.data(), bytes.size())) {
        showMessage(kMsgLine, t.notRead);
        return;
    }
    // Decoded before the file is closed, so a failed close is reported but the template just read
    // stays in use.
    decodeTemplate(bytes.data(), frame);
    if (!file.close()) {
        showMessage(kMsgLine, t.notClosed);
        return;
    }
    showMessage(kMsgStandingPrompt, msg::kReadDone);
}

// Returns 0 when the editor may end, whether saved, declined or unchanged, and 1 when it has to
// stay open, after Esc or a failed save. Another value is the answer that ended the question,
// which the editor checks for an Alt hotkey.
int16_t writeHeaderFooter(uint16_t kind, bool modified, SessionRecord& session,
                          const PageFrame& frame) {
    if (!modified) return 0;
    const uint16_t answer = showMessage(kMsgQuestionYesEsc, msg::kSaveTemplateQuestion);
    if (answer == kAnswerNo) return 0;
    if (answer == kAnswerEsc) return 1;
    if (answer != kAnswerYes) return static_cast<int16_t>(answer);
    const TemplateTexts& t = textsOf(kind);
    const std::string path = templateFilePath(kind, session);
    // A write-protected template stays as it is.
    if (path.empty() || isWriteProtected(path.c_str())) {
        showMessage(kMsgLine, t.notOpened);
        return 1;
    }
    if (plat::replaceFile(path, templateFileBytes(session, frame)) != 0) {
        showMessage(kMsgLine, t.notWritten);
        return 1;
    }
    showMessage(kMsgStandingPrompt, msg::kSaveDone);
    return 0;
}

// The arm that the left neighbour points at this cell is that neighbour's right arm; the three
// functions below mirror this. The template's edge gives 0, so cells kept outside the current size
// do not join.
int leftArm(const PageFrame& f, int x, int y) {
    if (x <= 0) return 0;
    const plat::LineDrawingShape* s = boxShape(f.at(x - 1, y));
    return s != nullptr ? s->right : 0;
}
int rightArm(const PageFrame& f, int x, int y) {
    if (x + 1 >= f.width) return 0;
    const plat::LineDrawingShape* s = boxShape(f.at(x + 1, y));
    return s != nullptr ? s->left : 0;
}
int upArm(const PageFrame& f, int x, int y) {
    if (y <= 0) return 0;
    const plat::LineDrawingShape* s = boxShape(f.at(x, y - 1));
    return s != nullptr ? s->down : 0;
}
int downArm(const PageFrame& f, int x, int y) {
    if (y + 1 >= f.height) return 0;
    const plat::LineDrawingShape* s = boxShape(f.at(x, y + 1));
    return s != nullptr ? s->up : 0;
}

// The stub lists come first, as they alone depend on the mode: "s---" gives 196 in single, 205 in
// double and -1 in delete mode. The other combinations are looked up in kJunctions and keep the
// styles of their arms.
int boxJunction(int left, int right, int up, int down, uint16_t mode) {
    const char key[4] = {armLetter(left), armLetter(right), armLetter(up), armLetter(down)};
    if (listed(kHorizontalStubs, key))
        return mode == kLineSingle ? 196 : mode == kLineDouble ? 205 : -1;
    if (listed(kVerticalStubs, key))
        return mode == kLineSingle ? 179 : mode == kLineDouble ? 186 : -1;
    for (const Junction& j : kJunctions)
        if (listed(j.arms, key)) return j.code;
    return -1;
}

void clearFieldRun(PageFrame& frame, int x, int y) {
    if (!isFieldCode(frame.at(x, y))) return;
    int first = x;
    while (first > 0 && isFieldCode(frame.at(first - 1, y))) --first;
    // The run is followed to the last stored column, not to the frame's width, because after
    // narrowing part of the field lies beyond the edge.
    for (int c = first; c < kTemplateColumns && isFieldCode(frame.at(c, y)); ++c)
        frame.at(c, y) = kEmptyCell;
}

// A field is cut when the cells on both sides of the new edge hold field codes. Narrowed to 60, a
// field in columns 55 to 62 covers 59 and 60 and is removed whole; one that starts at 60 stays
// stored out of view. Lines below the current height are treated too.
void clearFieldsAtEdge(PageFrame& frame) {
    const int edge = frame.width;
    if (edge >= kTemplateColumns) return;
    for (int y = 0; y < kTemplateLines; ++y)
        if (isFieldCode(frame.at(edge - 1, y)) && isFieldCode(frame.at(edge, y)))
            clearFieldRun(frame, edge - 1, y);
}

// Asks for the width when which is 1, otherwise for the height. Returns 1 with value set, 0 after
// Esc or when no window is free, or the Alt hotkey's command that ended the input. In the last two
// cases value is unchanged.
int16_t askTemplateSize(uint16_t which, uint16_t& value) {
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorEditorPassive, kSingleFrame, g_colorEditorPassive, 0, 17, 33, 3)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    const auto window = static_cast<int16_t>(handle);
    const bool width = which == 1;
    win_writeText(window, 1, 1, kAttrWindow, width ? kWidthLabel : kHeightLabel);
    win_show(window);
    char text[4] = {};
    // The remainder keeps the number to three digits, which with the terminating zero fill the
    // buffer.
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value % 1000));
    int16_t result = 0;
    for (;;) {
        int16_t caret = 0;
        const uint16_t edited = editField(window, 28, 1, kAttrWindow, width ? 3 : 1, caret,
                                          width ? "___" : "_", text, "0-9", kFieldKeepInside);
        if (edited == kFieldEsc) break;
        if (mainMenuHotkey(static_cast<int16_t>(edited)) != 0) {
            result = static_cast<int16_t>(edited);
            break;
        }
        if (edited != kFieldEnter) continue;
        // Text without digits reads as 0 and is refused as out of range. The typed text remains in
        // the field for the next try.
        const int typed = std::atoi(text);
        const bool inRange = width ? typed >= kMinTemplateWidth && typed <= kMaxTemplateWidth
                                   : typed >= kMinTemplateHeight && typed <= kMaxTemplateHeight;
        if (!inRange) {
            showMessage(kMsgLine, width ? msg::kTemplateWidthRange : msg::kTemplateHeightRange);
            continue;
        }
        value = static_cast<uint16_t>(typed);
        result = 1;
        break;
    }
    win_close(window);
    return result;
}

// Returns 0 when a window could not be opened, 1 after a normal end, or the command of the Alt
// hotkey that ended the editor, for the caller to carry out.
uint16_t editHeaderFooter(uint16_t which, SessionRecord& session) {
    Editor e;
    e.kind = which == kPageFooter ? kPageFooter : kPageHeader;
    uint16_t keysHandle = kWinOnTop, workHandle = kWinOnTop, infoHandle = kWinOnTop;
    const int16_t rows = g_screenRows, columns = g_screenColumns;
    if (!setwindow(&keysHandle, g_colorFootLinePassive, 0, g_colorFootLineActive, 0,
                   static_cast<int16_t>(rows - 1), columns, 1)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    e.keys = static_cast<int16_t>(keysHandle);
    // From here on a failure has to close the windows opened before it.
    if (!setwindow(&workHandle, g_colorEditorPassive, 0, g_colorEditorPassive, 0, 0, columns,
                   static_cast<int16_t>(rows - 2))) {
        win_close(e.keys);
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    e.work = static_cast<int16_t>(workHandle);
    if (!setwindow(&infoHandle, g_colorEditorPassive, kSingleFrame, g_colorEditorPassive, 2, 1, 29, 3)) {
        win_close(e.work);
        win_close(e.keys);
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    e.info = static_cast<int16_t>(infoHandle);
    e.visible = columns;
    drawFunctionKeyBar(e.keys, kEditorBar, kAllKeys);
    win_show(e.keys);
    // The template is read and drawn before the work window is shown, so that it appears complete.
    readHeaderFooter(e.kind, session, e.frame);
    redrawAll(e);
    win_show(e.work);

    uint16_t result = 1;
    // A key (or an Alt hotkey's command) that a dialog ended with, taken as
    // the next key.
    uint16_t pending = 0;
    for (;;) {
        showTemplateCursor(e);
        const uint16_t key = pending != 0 ? pending : rkeyin();
        pending = 0;
        const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
        if (key == kKeyEsc || hotkey != 0) {
            const int16_t written = writeHeaderFooter(e.kind, e.modified, session, e.frame);
            // 1 means that the template was not saved and the user stays in the editor, even if a
            // hotkey had asked to leave.
            if (written == 1) continue;
            // The hotkey that started the leaving goes first; one pressed in the save question
            // counts only when Esc started it.
            if (hotkey != 0) result = hotkey;
            else if (written != 0 && mainMenuHotkey(written) != 0) result = static_cast<uint16_t>(written);
            break;
        }
        if (isLeft(key)) e.x = std::max(0, e.x - 1);
        else if (isRight(key)) e.x = std::min(e.frame.width - 1, e.x + 1);
        else if (isUp(key)) e.y = std::max(0, e.y - 1);
        else if (isDown(key)) e.y = std::min(e.frame.height - 1, e.y + 1);
        else if (key == kKeyHome) e.x = 0;
        else if (key == kKeyEnd) e.x = e.frame.width - 1;
        else if (key == kKeyEnter) {
            // On the last line Enter does nothing; the template does not grow.
            if (e.y < e.frame.height - 1) {
                ++e.y;
                e.x = 0;
            }
        } else if (key == kKeyBackspace) {
            e.x = std::max(0, e.x - 1);
            setTemplateCell(e, e.x, e.y, kEmptyCell);
            e.modified = true;
        } else if (key == kKeyDel) {
            setTemplateCell(e, e.x, e.y, kEmptyCell);
            e.modified = true;
        } else if (key < 256) {
            // Placed after the named keys, so that one with a code below 256 is acted on and not
            // stored as a character.
            setTemplateCell(e, e.x, e.y, key);
            e.x = std::min(e.frame.width - 1, e.x + 1);
            e.modified = true;
        } else if (key == kKeyF2 || key == kKeyF3) {
            const uint16_t whichSize = key == kKeyF3 ? 1 : 0;
            uint16_t value = whichSize ? e.frame.width : e.frame.height;
            const int16_t asked = askTemplateSize(whichSize, value);
            if (asked == 1) {
                if (whichSize) applyWidth(e, value);
                else e.frame.height = value;
                e.modified = true;
                // The old position may lie outside the new size, so cursor and view go back to the
                // start.
                e.x = e.y = e.scroll = 0;
                drawTemplate(e);
            } else if (asked != 0) {
                pending = static_cast<uint16_t>(asked);
            }
        } else if (key == kKeyF5 || key == kKeyF6 || key == kKeyF7) {
            const uint16_t mode = key == kKeyF5 ? kLineSingle : key == kKeyF6 ? kLineDouble : kLineDelete;
            // Esc or a hotkey that ended the drawing comes back as the next key and so leads on to
            // the save question; F8 gives 0 and editing goes on.
            pending = drawTemplateLines(e, mode);
        } else if (key == kKeyF10) {
            e.modified = true;
            pending = insertField(e);
        } else if (key >= 256) {
            // A function key without a meaning here.
            e.modified = true;
        }
    }
    if (e.infoShown) win_hide(e.info);
    win_close(e.info);
    win_close(e.work);
    win_close(e.keys);
    return result;
}
