// The block editor dispatcher `edit`: the one entry through which a loaded
// block reaches an editor, a printout or, online, the dynamic program
// display.  It refuses blocks that may not be edited, holds the editor
// tables for as long as it runs, and dispatches again whenever an editor
// reports that the presentation or the block type changed.  Online, a
// block the user changed in the display is checked and sent to the
// controller (a fail-safe block is left to the caller), or the user is
// asked how to get rid of the change.
#include <optional>

#include "lad/lad.h"
#include "lang/dbeditor.h"
#include "lang/dispatcher.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "lang/stleditor.h"
#include "online/online.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/popupmenu.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

// blockAttributeBits: the block may not be edited, or may not be printed.
constexpr uint16_t kEditSelector = 6;
constexpr uint16_t kPrintSelector = 22;
// Attribute bits that name why: marked, approved (anything else: locked).
constexpr uint16_t kMarkedBit = 0x08;
constexpr uint16_t kApprovedBit = 0x04;

constexpr uint16_t kPresentationStl = 1;
constexpr uint16_t kPresentationLad = 3;
constexpr uint16_t kFailSafeProgram = 2;
// setInsertMode: toggle the mode while its indicator is shown.
constexpr uint16_t kToggleInsertMode = 2;

// Results of the editors and displays that the dispatch relies on.
constexpr uint16_t kLeaveAtOnce = 0;
constexpr uint16_t kLeftNormally = 1;
constexpr uint16_t kSwitched = 2;
constexpr uint16_t kEditRequested = 3;
// The result of a changed fail-safe block left in the online display.
constexpr uint16_t kChangedBlockNotSent = 4;

// Popup menu 11, "Reaction", at (screen columns - 49, screen rows - 7).
constexpr uint16_t kReactionMenu = 11;
constexpr int16_t kReactionMenuFromRight = 49;
constexpr int16_t kReactionMenuFromBottom = 7;
enum Reaction : int16_t {
    kMenuNotShown = -2,
    kAbortDisplay = 1,
    kReloadUnmodified = 2,
    kRemoveError = 3,
};

// aedit, kedit, dbedit: (tables, block, session, from, to).
using Editor = uint16_t (*)(EditorTables&, BlockContext&, SessionRecord&, int16_t, int16_t);

bool isDataBlockName(const char* name) { return name[0] == 'D' || name[0] == 'd'; }

// The message that refuses a block its attribute bits forbid to edit.
uint16_t refusalMessage(uint16_t bits) {
    if (bits & kMarkedBit) return msg::kMarkedNotEditable;
    if (bits & kApprovedBit) return msg::kApprovedNotEditable;
    return msg::kLockedNotEditable;
}

void showRefusal(uint16_t bits) {
    showMessage(kMsgRemoveByFlags, 0);
    showMessage(kMsgLine, refusalMessage(bits));
}

// One call of edit, from the allocated tables on.  A step gives the result
// to leave with, or nothing when the dispatch is to run again.
class Dispatch {
public:
    Dispatch(EditorTables& tables, RequestContext* request, BlockContext& context,
             SessionRecord& session, int16_t from, int16_t to, bool online)
        : tables_(tables), request_(request), context_(context), session_(session), from_(from),
          to_(to), online_(online), printing_(to != 0 && from < to),
          savedHelp_(g_currentHelpNumber) {}

    uint16_t run() {
        for (;;) {
            std::optional<uint16_t> result;
            if (isDataBlockName(session_.lastBlockName))
                result = online_ ? std::optional<uint16_t>(kLeftNormally) : dataBlockEditor();
            else if (!online_)
                result = programBlockEditor();
            else
                result = onlineDisplay();
            if (result) return *result;
        }
    }

    // A block is handed to an editor only when it may be edited: a
    // printout of it ends silently with 1, an edit with 0 after the
    // message.  Nothing when it may.
    std::optional<uint16_t> refuseEditing() {
        const uint16_t bits = blockAttributeBits(context_, printing_ ? kPrintSelector : kEditSelector);
        if (bits == 0) return std::nullopt;
        if (printing_) return kLeftNormally;
        showRefusal(bits);
        return kLeaveAtOnce;
    }

private:
    std::optional<uint16_t> dataBlockEditor() {
        if (auto refused = refuseEditing()) return refused;
        // The data block editor keeps the word comments in the work area;
        // when the tags there cannot be saved first, it would show and
        // change the tags as comments, so it does not open.
        if (!swapToComments(context_)) {
            showMessage(kMsgLine, msg::kWorkFileFailed);
            return kLeaveAtOnce;
        }
        g_currentHelpNumber = help::kDataBlockEditor;
        uint16_t result = dbedit(tables_, context_, session_, from_, to_);
        g_currentHelpNumber = savedHelp_;
        swapToAllocationList(context_);
        const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(result));
        if (hotkey != 0) result = kLeftNormally;
        if (result == kLeaveAtOnce) return kLeaveAtOnce;
        if (result == kLeftNormally) return hotkey != 0 ? hotkey : kLeftNormally;
        // No data block any more: its program block editor follows.
        return std::nullopt;
    }

    std::optional<uint16_t> programBlockEditor() {
        Editor editor = nullptr;
        uint16_t help = 0;
        switch (session_.chosenPresentation) {
            case kPresentationStl:
                editor = aedit;
                help = help::kStlEditor;
                break;
            case kPresentationLad:
                editor = kedit;
                help = help::kLadderEditor;
                break;
            default:
                // No editor shows this presentation: dispatching again
                // would find none either.
                showMessage(kMsgLine, msg::kPresentationNotAvailable);
                return kLeftNormally;
        }
        if (auto refused = refuseEditing()) return refused;
        // The editors show and take the tags from the work area: with a
        // data block's comments still there (they could not be saved), the
        // block is not opened.
        if (!swapToAllocationList(context_)) {
            showMessage(kMsgLine, msg::kWorkFileFailed);
            return kLeaveAtOnce;
        }
        g_currentHelpNumber = help;
        uint16_t result = editor(tables_, context_, session_, from_, to_);
        g_currentHelpNumber = savedHelp_;
        const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(result));
        if (hotkey != 0) result = kLeaveAtOnce;
        if (result == kLeaveAtOnce) return hotkey;
        if (result == kLeftNormally) {
            if (!returnToDisplay_) return kLeftNormally;
            // The block was edited from the online display: back to it.
            returnToDisplay_ = false;
            online_ = true;
        }
        return std::nullopt;
    }

    std::optional<uint16_t> onlineDisplay() {
        if (isBlockModified() != 0) {
            const int16_t current = context_.currentStatement;
            if (checkBlock(context_, blockcheck::kAsk) == 1) {
                // A fail-safe block goes to the controller only through the
                // caller's own transfer.
                if (g_programKind == kFailSafeProgram) {
                    context_.currentStatement = current;
                    return kChangedBlockNotSent;
                }
                uint16_t sent = sendEditedBlock(tables_, context_, *request_);
                // A block that did not reach the controller stays marked
                // changed, so that it is neither lost nor taken as sent.
                if (sent == 1) clearBlockModified();
                context_.currentStatement = current;
                const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(sent));
                if (hotkey != 0) sent = 0;
                if (sent == 0) return hotkey;
            } else {
                const Outcome outcome = reactToFailedCheck();
                if (outcome.leave) return outcome.result;
                if (outcome.again) return std::nullopt;
            }
        }
        return statusView();
    }

    struct Outcome {
        bool leave = false;
        bool again = false;
        uint16_t result = 0;
    };

    // The changed block fails its check: the user aborts the display, takes
    // the controller's block back, or mends the block in its editor.
    Outcome reactToFailedCheck() {
        for (;;) {
            ScreenInfo screen{};
            win_getScreenInfo(&screen);
            const int16_t choice =
                popupMenu(0, static_cast<int16_t>(screen.columns - kReactionMenuFromRight),
                          static_cast<int16_t>(screen.rows - kReactionMenuFromBottom), kReactionMenu);
            if (const uint16_t hotkey = mainMenuHotkey(choice)) return {true, false, hotkey};
            // A menu that cannot be shown cannot be answered: the display
            // ends as if aborted.
            if (choice == kAbortDisplay || choice == kMenuNotShown) return {true, false, kLeftNormally};
            if (choice == kReloadUnmodified) {
                if (readBlockFromController(context_, *request_) != 0) {
                    fillCallLabelsFromController(context_, *request_);
                } else {
                    uint16_t cycle =
                        runStatusCycle(tables_, *request_, context_, session_, 1);
                    const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(cycle));
                    if (hotkey != 0) cycle = 0;
                    if (cycle == 0) return {true, false, hotkey};
                }
                clearBlockModified();
                return {};
            }
            if (choice == kRemoveError) {
                // Only a block that may be edited goes to its editor; the
                // user chooses again otherwise.
                if (const uint16_t bits = blockAttributeBits(context_, kEditSelector)) {
                    showRefusal(bits);
                    continue;
                }
                returnToDisplay_ = true;
                online_ = false;
                return {false, true, 0};
            }
            // Esc: the question stands.
        }
    }

    std::optional<uint16_t> statusView() {
        const uint16_t presentation = session_.chosenPresentation;
        uint16_t result = 0;
        if (presentation == kPresentationStl) {
            result = showStlStatus(tables_, *request_, context_, session_, from_, to_);
        } else if (presentation == kPresentationLad) {
            result = ladStatusView(tables_, *request_, context_, session_, from_, to_);
        } else {
            showMessage(kMsgLine, msg::kPresentationNotAvailable);
            return kLeftNormally;
        }
        const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(result));
        if (hotkey != 0) result = kLeftNormally;
        if (result == kLeaveAtOnce) return kLeaveAtOnce;
        if (result == kLeftNormally) return hotkey != 0 ? hotkey : kLeftNormally;
        // On kSwitched the display has said why itself, when there was a
        // reason to.
        if (result == kEditRequested) {
            if (const uint16_t bits = blockAttributeBits(context_, kEditSelector)) {
                showRefusal(bits);
                // The statement list display is drawn over the message
                // line: the user acknowledges the message first.
                if (presentation == kPresentationStl) showMessage(kMsgLine, 0);
            } else {
                returnToDisplay_ = true;
                online_ = false;
            }
        }
        return std::nullopt;
    }

    EditorTables& tables_;
    RequestContext* request_;
    BlockContext& context_;
    SessionRecord& session_;
    const int16_t from_;
    const int16_t to_;
    bool online_;
    const bool printing_;
    const uint16_t savedHelp_;
    // Set while a block is edited from the online display: leaving its
    // editor normally brings the display back.
    bool returnToDisplay_ = false;
};

// edit from its attribute test on: the result to leave with.
uint16_t dispatchBlock(EditorTables& tables, RequestContext* request, BlockContext& context,
                       SessionRecord& session, int16_t from, int16_t to, bool online) {
    // The online display works on the connection's request context.
    if (online && request == nullptr) {
        showMessage(kMsgLine, msg::kInternalError, "dispatcher: edit");
        return kLeaveAtOnce;
    }
    Dispatch dispatch(tables, request, context, session, from, to, online);
    if (!online) {
        if (auto refused = dispatch.refuseEditing()) return *refused;
    }
    if (session.lastBlockName == nullptr || session.lastBlockName[0] == '\0') {
        showMessage(kMsgLine, msg::kNoBlockLoaded);
        return kLeftNormally;
    }

    // A program block is shown with the tags of the work area; a data
    // block's editor switches the work area to its comments itself.
    if (!swapToAllocationList(context) && !isDataBlockName(session.lastBlockName)) {
        showMessage(kMsgLine, msg::kWorkFileFailed);
        return kLeaveAtOnce;
    }
    const uint16_t tablesOnline = online ? 1 : 0;
    if (!allocEditorTables(tables, tablesOnline)) return kLeaveAtOnce;
    resetEditorTables(tables);
    session.chosenPresentation = session.presentation;
    if (context.currentStatement == 0)
        context.currentStatement = static_cast<int16_t>(blockCodeStart(context));

    const uint16_t result = dispatch.run();
    freeEditorTables(tables, tablesOnline);
    return result;
}

}  // namespace

uint16_t edit(EditorTables& tables, RequestContext* request, BlockContext& context,
              SessionRecord& session, int16_t from, int16_t to, int16_t onlineMode) {
    // Toggled twice: the mode stays, its indicator is drawn anew.
    setInsertMode(kToggleInsertMode);
    setInsertMode(kToggleInsertMode);
    const bool online = onlineMode != 0;
    // The editors open their windows at the lowest free level: the main
    // menu's information window, which loading a block shows, would stand
    // in front of them.
    if (g_mainInfoWindowOpen != 0) g_uiHooks.showInfoWindow(kInfoWindowClose);
    // Every way out leaves the allocation list in the work area (a data
    // block read or edited last leaves its comments there), the tables
    // freed and the caller's help number.
    const uint16_t savedHelp = g_currentHelpNumber;
    const uint16_t result = dispatchBlock(tables, request, context, session, from, to, online);
    swapToAllocationList(context);
    g_currentHelpNumber = savedHelp;
    return result;
}

// The editors that the dispatcher hands blocks to; tests may put others
// in their place.
EditorStandIns g_editorStandIns = {runStlEditor, runDataBlockEditor};
