// The cross-reference list of the documentation menu: the selection dialog.
#include "print/crossreflist.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "lang/codec.h"
#include "lang/operand.h"
#include "lang/operandfield.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "print/crossref.h"
#include "print/print.h"
#include "print/messages.h"
#include "shell/blockfile.h"
#include "shell/mainloop.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/menubar.h"
#include "ui/messages.h"
#include "ui/popupmenu.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

// The modes with a range dialog, and the area and instruction menus.
constexpr uint16_t kModeOperands = 230;
constexpr uint16_t kModeBlocks = 231;
constexpr uint16_t kModeArea = 232;
constexpr uint16_t kModeConstants = 236;
constexpr uint16_t kAreaMenu = 6;
constexpr uint16_t kGroupMenu = 29;
constexpr uint16_t kSingleMenu = 30;
// A menu request whose high byte names the menu shows it plainly.
constexpr uint16_t plainMenu(uint16_t menu) { return static_cast<uint16_t>(menu << 8); }
constexpr int16_t kMenuLeft = -1;
constexpr int16_t kMenuFailed = -2;
constexpr int16_t kSingleInstructions = 20;
constexpr int kLastSingleClass = 119;
constexpr int kLastMarkedClass = 120;

// One range dialog: the operand group of its fields, the text its fields
// name in their messages and its two labels.
struct RangeDialog {
    int16_t group;
    const char* name;
    const char* first;
    const char* last;
};
constexpr RangeDialog kOperandRange{0x20, "Quli-OP", "First operand: ", "Number       : "};
constexpr RangeDialog kBlockRange{0x1F, "Quli-BS", "First block  : ", "Last block   : "};
constexpr RangeDialog kConstantRange{0x1B, "Quli-Ko", "First constant : ", "Last constant  : "};
constexpr int16_t kDialogColumn = 2;
constexpr int16_t kDialogRowsFromBottom = 11;
// Room for the widest field, a KM constant of 20 columns, behind the
// longest label.
constexpr int16_t kDialogWidth = 40;
constexpr int16_t kDialogHeight = 4;

// The step of a range of the operand kind: a bit, the 8 bits of a byte or
// the 16 of a word.
uint32_t rangeStep(int16_t kind) {
    switch (kind) {
        case 1: case 8: case 18: case 36: return 8;
        case 2: case 9: case 19: case 22: return 16;
        default: return 1;
    }
}

// One value of a range dialog.
struct RangeValue {
    int16_t kind = -1;
    uint16_t operand = 0;
    uint16_t index = 0;  // the area index of the kind
};

// Turns the field's text into its operand kind, word and area index;
// false for a text that names no operand of the group.
bool readValue(const BlockContext& context, int16_t group, const char* typed, RangeValue& value) {
    char area[kAreaTextSize] = {};
    getOperandPrefix(typed, area);
    const int16_t kind = operandKindFromText(area, group);
    if (kind < 0) return false;
    char text[kOperandTextSize] = {};
    std::snprintf(text, sizeof text, "%s", typed);
    toOperandFieldForm(text, group);
    Statement statement{0x0400, 0};
    if (encodeOperandArea(statement.code, group, area, 0) == 0) return false;
    if (parseOperand(&context, statement, text, kind, group, 0) != 1) return false;
    value.kind = kind;
    value.operand = statement.operand;
    value.index = crossRefAreaOfKind(static_cast<uint16_t>(kind));
    return value.index != 0;
}

class RangeAsker {
public:
    RangeAsker(CrossRefRequest& request, BlockContext& context, const RangeDialog& dialog)
        : request_(request), context_(context), dialog_(dialog) {}
    ~RangeAsker() {
        if (window_ >= 0) win_close(window_);
    }
    RangeAsker(const RangeAsker&) = delete;
    RangeAsker& operator=(const RangeAsker&) = delete;

    uint16_t run() {
        uint16_t handle = kWinOnTop;
        if (setwindow(&handle, g_colorPulldownPassive, 2, g_colorPulldownPassive, kDialogColumn,
                      static_cast<int16_t>(g_screenRows - kDialogRowsFromBottom), kDialogWidth,
                      kDialogHeight) != 1) {
            showMessage(kMsgLine, msg::kNoMoreWindows);
            return 0;
        }
        window_ = static_cast<int16_t>(handle);
        win_writeText(window_, 1, 1, kAttrWindow, dialog_.first);
        win_writeText(window_, 1, 2, kAttrWindow, dialog_.last);
        win_show(window_);

        RangeValue first;
        char firstText[kOperandTextSize] = {};
        if (const uint16_t r = ask(1, dialog_.first, firstText, first); r != 1) return r;
        const uint32_t step = rangeStep(first.kind);
        const uint16_t code = crossRefArea(first.index)->code;
        const int32_t from = crossRefValue(code, first.operand);
        char lastText[kOperandTextSize] = {};
        for (;;) {
            RangeValue last;
            if (const uint16_t r = ask(2, dialog_.last, lastText, last); r != 1) return r;
            const int32_t to = crossRefValue(code, last.operand);
            if (last.kind == first.kind && to >= from) {
                request_.operandKind = static_cast<uint16_t>(first.kind);
                request_.firstOperand = first.operand;
                request_.selection = last.index;
                request_.count = static_cast<uint32_t>(to - from) + step;
                return 1;
            }
            showMessage(kMsgLine, msg::kXrefRangeRefused, kXrefLastValueRefused);
        }
    }

private:
    // Asks one value in the row until the field gives an operand of the
    // group: 1, or 0 for Esc, or the command of a hotkey.
    uint16_t ask(int16_t row, const char* label, char* text, RangeValue& value) {
        const int16_t column = static_cast<int16_t>(1 + std::strlen(label));
        for (;;) {
            int16_t caret = 0;
            win_setCursor(window_, column, row);
            // The dialog has no tag columns behind its fields to blank.
            const uint16_t r = editOperandField(window_, operandfield::kKeepTagColumns, 1, caret, text, context_,
                                                dialog_.group, dialog_.name);
            if (r == kFieldEsc || r >= kHotkeyCommandBase) return r;
            if (text[0] != '\0' && readValue(context_, dialog_.group, text, value)) return 1;
        }
    }

    CrossRefRequest& request_;
    BlockContext& context_;
    const RangeDialog& dialog_;
    int16_t window_ = -1;
};

// The result of a menu that ended without a choice: the hotkey's command,
// 902 for no window, else 0.
uint16_t menuLeft(int16_t choice) {
    if (const uint16_t hotkey = mainMenuHotkey(choice)) return hotkey;
    if (choice == kMenuFailed) showMessage(kMsgLine, msg::kNoMoreWindows);
    return 0;
}

uint16_t askArea(CrossRefRequest& request) {
    const int16_t choice = popupMenu(0, 1, 15, kAreaMenu);
    if (choice <= 0 || mainMenuHotkey(choice) != 0) return menuLeft(choice);
    request.selection = static_cast<uint16_t>(choice);
    return 1;
}

void markClass(CrossRefRequest& request, int cls) {
    request.classMask[cls / 16] = static_cast<uint16_t>(request.classMask[cls / 16] | 1u << (cls % 16));
}

uint16_t askInstructions(CrossRefRequest& request) {
    const int16_t group = popupMenu(0, 1, 10, plainMenu(kGroupMenu));
    if (group <= 0 || mainMenuHotkey(group) != 0) return menuLeft(group);
    if (group == kSingleInstructions) {
        const int16_t cls = popupMenu(0, 1, 4, plainMenu(kSingleMenu));
        if (cls <= 0 || mainMenuHotkey(cls) != 0) return menuLeft(cls);
        if (cls > kLastSingleClass) return 0;
        markClass(request, cls);
    } else {
        for (int cls = 0; cls <= kLastMarkedClass; ++cls)
            if (instructionClassEntry(cls).group == group) markClass(request, cls);
    }
    request.selection = kXrefInstructions;
    return 1;
}

}  // namespace

uint16_t askCrossRefRange(CrossRefRequest& request, BlockContext& context, uint16_t mode) {
    request.count = kCrossRefWholeArea;
    for (uint16_t& word : request.classMask) word = 0;
    switch (mode) {
        case kModeOperands: return RangeAsker(request, context, kOperandRange).run();
        case kModeBlocks: return RangeAsker(request, context, kBlockRange).run();
        case kModeConstants: return RangeAsker(request, context, kConstantRange).run();
        case kModeArea: return askArea(request);
        case kXrefInstructions: return askInstructions(request);
        default:
            request.selection = mode;
            return 1;
    }
}

namespace {

// Codes of the display menu are those of the print menu and 40.
constexpr uint16_t kFirstPrintCode = 230;
constexpr uint16_t kFirstDisplayCode = 270;
constexpr uint16_t kDisplayOffset = 40;
constexpr uint16_t kFirstModeWithoutList = 239;
// A block name longer than this is no block of the editor.
constexpr size_t kLongestBlockName = 5;

// What one run owns until it ends: its list window, its work file and
// item window; the caller's block name, and the caller's block when F7
// replaced it, are put back.
class CrossRefRun {
public:
    CrossRefRun(BlockContext& block, SessionRecord& session) : block_(block), session_(session) {
        request.context = &block;
        request.session = &session;
        if (std::strlen(session.lastBlockName) <= kLongestBlockName)
            std::snprintf(remembered_, sizeof remembered_, "%s", session.lastBlockName);
    }
    ~CrossRefRun() {
        freeCrossRefWindow(request);
        if (request.workFile >= 0) {
            plat::fileClose(request.workFile);
            request.workFile = -1;
        }
        if (created_) plat::fileDelete(path_);
        if (window_ >= 0) win_close(window_);
        const bool opened = (request.stateFlags & kXrefBlockOpened) != 0;
        // A block opened with F7 and still changed (kept at its save
        // question, or left with a hotkey) stays in the editor, named, for
        // the save question.
        const bool keptChanged = opened && isBlockModified() != 0 && session_.lastBlockName[0] != '\0';
        if (opened && !keptChanged) {
            // F7 loaded blocks into the caller's context: the remembered
            // one takes its place again.
            std::snprintf(session_.lastBlockName, kLastBlockNameSize, "%s", remembered_);
            if (remembered_[0] == '\0' ||
                transferBlockFile(kTransferBlock, block_, session_, session_.lastBlockName) != 1) {
                clearBlockContext(block_);
                session_.lastBlockName[0] = '\0';
            }
            clearBlockModified();
        } else if (!opened && remembered_[0] != '\0') {
            std::snprintf(session_.lastBlockName, kLastBlockNameSize, "%s", remembered_);
        }
    }
    CrossRefRun(const CrossRefRun&) = delete;
    CrossRefRun& operator=(const CrossRefRun&) = delete;

    // The list window: over the screen less its first and last row for the
    // display, a printer page of the session's size for the print.
    bool openWindow(bool display) {
        ScreenInfo screen{};
        win_getScreenInfo(&screen);
        uint16_t handle = display ? kWinOnTop : kWinPrinterPage;
        const int16_t ok =
            display ? setwindow(&handle, g_colorEditorPassive, 0, g_colorEditorPassive, 0, 1,
                                static_cast<int16_t>(screen.columns), static_cast<int16_t>(screen.rows - 2))
                    : setwindow(&handle, 0, 0, 0, 0, 0, static_cast<int16_t>(session_.pageWidth),
                                static_cast<int16_t>(std::max<int>(1, session_.pageLength - 1)));
        if (ok != 1) {
            showMessage(kMsgLine, msg::kNoMoreWindows);
            return false;
        }
        window_ = static_cast<int16_t>(handle);
        return true;
    }

    // The work file, created empty in the program directory.
    bool createWorkFile() {
        char path[kPathBufferSize] = {};
        if (programFilePath(path, kDocumentationWorkFile) != 0) {
            path_ = path;
            request.workFile =
                plat::fileOpen(path_, plat::kOpenReadWrite | plat::kOpenCreate | plat::kOpenTruncate);
        }
        if (request.workFile < 0) {
            request.workFile = -1;
            showMessage(kMsgLine, msg::kWorkFileNotCreated, kDocumentationWorkFile);
            return false;
        }
        created_ = true;
        return true;
    }

    uint16_t window() const { return static_cast<uint16_t>(window_); }

    CrossRefRequest request;

private:
    BlockContext& block_;
    SessionRecord& session_;
    char remembered_[kLastBlockNameSize] = {};
    int16_t window_ = -1;
    std::string path_;
    bool created_ = false;
};

}  // namespace

uint16_t showCrossReferenceList(BlockContext& block, SessionRecord& session, uint16_t code) {
    plat::noteCall("showCrossReferenceList " + std::to_string(code));
    const bool display = code >= kFirstDisplayCode;
    const uint16_t mode = display ? static_cast<uint16_t>(code - kDisplayOffset) : code;
    if (mode < kFirstPrintCode || mode >= kFirstModeWithoutList) {
        showMessage(kMsgLine, msg::kNotAvailable);
        return 0;
    }
    CrossRefRun run(block, session);
    if (!run.openWindow(display)) return 0;
    CrossRefRequest& r = run.request;
    if (const uint16_t asked = askCrossRefRange(r, block, mode); asked != 1) return asked;
    if (!run.createWorkFile() || !allocCrossRefWindow(r)) return 0;
    const bool collected = collectCrossReferences(r);
    closeTemporaryPrompt();
    if (!collected) return 0;
    const uint16_t result = display ? displayCrossReference(run.window(), r) : printCrossReference(run.window(), r);
    return mainMenuHotkey(static_cast<int16_t>(result)) != 0 ? result : 1;
}
