// The block commands: "Load block" of a type, "Save block" and "Save
// allocation table" of the main menu, the save question's saves, and the
// saves of the block editors.  The block they load or save is always the
// one that the session's lastBlockName names: the selection window writes
// the chosen block's name there, and the block file transfer reads it.
#include <cstdio>
#include <cstring>

#include "lang/lang.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

// blockAttributeBits: the block may not be edited or saved.
constexpr uint16_t kNotEditableSelector = 6;
constexpr uint16_t kMarkedBit = 0x08;
constexpr uint16_t kApprovedBit = 0x04;

// The type codes of the load commands 13 to 17.
constexpr uint16_t kLoadTypeCodes[] = {0x80, 0x20, 0x40, 0x10, 0x08};

uint16_t saveBlockCommand(EditorTables& tables, BlockContext& context, SessionRecord& session) {
    if (const uint16_t bits = blockAttributeBits(context, kNotEditableSelector)) {
        const uint16_t message = (bits & kMarkedBit)     ? msg::kMarkedNotSaved
                                 : (bits & kApprovedBit) ? msg::kApprovedNotSaved
                                                         : msg::kLockedNotSaved;
        showMessage(kMsgLine, message);
        return 0;
    }
    return saveEditorBlock(tables, context, session, 0);
}

}  // namespace

void BlockNameKeeper::keep() { name_ = session_.lastBlockName != nullptr ? session_.lastBlockName : ""; }

void BlockNameKeeper::restore() const {
    if (session_.lastBlockName != nullptr)
        std::snprintf(session_.lastBlockName, kLastBlockNameSize, "%s", name_.c_str());
}

uint16_t dispatchBlockCommand(EditorTables& tables, BlockContext& context, SessionRecord& session,
                              uint16_t code) {
    switch (code) {
        case kCommandSaveBlock:
        case kCommandSaveBlockToo:
            return saveBlockCommand(tables, context, session);
        case kCommandSaveAllocationTable:
        case kCommandSaveAllocationTableToo:
            if (session.allocationTableOpen == 0) {
                showMessage(kMsgLine, msg::kAllocationTableNotOpen);
                return 0;
            }
            return saveProjectNameBlock(context, session);
        case kCommandLoadOB:
        case kCommandLoadPB:
        case kCommandLoadFB:
        case kCommandLoadSB:
        case kCommandLoadDB: {
            uint16_t list[kBlockListSlots];
            return selectAndLoadBlock(context, session, kLoadTypeCodes[code - kCommandLoadOB], list);
        }
        default:
            return 0;
    }
}

uint16_t selectAndLoadBlock(BlockContext& context, SessionRecord& session, uint16_t typeWord,
                            uint16_t* list) {
    const int16_t answer = confirmSaveChanges(context, session, kAskSaveBlock);
    if (answer != 1) return static_cast<uint16_t>(answer);

    // The selection takes the type and its own flags; the reader takes
    // the bit that spares the check word.
    const auto flags = static_cast<uint16_t>(typeWord & ~kTransferNoCheckWord);
    uint16_t number = 0;
    // The selection names the first block chosen; unless that block is
    // read, the name stays the one of the block in the editor.
    const BlockNameKeeper editorName(session);
    const uint16_t chosen = selectBlocks(session, flags, list, number);
    if (chosen != kSelectionOne) editorName.restore();
    if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(chosen))) return hotkey;
    if (chosen == kSelectionSeveral) return 2;
    if (chosen != kSelectionOne) return 0;

    clearBlockContext(context);
    const auto readFlags = static_cast<uint16_t>(kTransferBlock | (typeWord & kTransferNoCheckWord));
    if (transferBlockFile(readFlags, context, session, session.lastBlockName) != 1) {
        // Nothing of a block that could not be read stays behind.
        clearBlockContext(context);
        session.lastBlockName[0] = '\0';
        return 0;
    }
    return 1;
}

uint16_t saveEditorBlock(EditorTables& tables, BlockContext& context, SessionRecord& session,
                         uint16_t options) {
    const char* name = session.lastBlockName;
    if (name == nullptr || name[0] == '\0') {
        showMessage(kMsgLine, msg::kNoBlockName);
        return 0;
    }
    // A name that another function left behind must not take this block:
    // refused before anything is asked.
    if (!contextHoldsBlock(context, name)) {
        showMessage(kMsgLine, msg::kNotTheBlockInTheEditor, name);
        return 0;
    }
    if ((options & kSaveWithoutAsking) == 0 && projectBlockFileExists(session, name) != 0 &&
        showMessage(kMsgQuestionYes, msg::kOverwriteBlockQuestion, name) != kAnswerYes)
        return 0;

    const int16_t current = context.currentStatement;
    if (checkBlock(context, blockcheck::kAsk) == 1) {
        const uint16_t written =
            transferBlockFile(kTransferSave | kTransferBlock, context, session, name);
        if (written == 1) {
            clearBlockModified();
            if (options & kSaveFromEditor) context.currentStatement = current;
        }
        return written;
    }
    // The editor that called is open on the error already; from elsewhere
    // the editor opens on it so that it can be mended.
    if (options & kSaveFromEditor) return 0;
    return edit(tables, nullptr, context, session, 0, 0, 0);
}

uint16_t saveProjectNameBlock(BlockContext& context, SessionRecord& session) {
    if (session.allocationTableOpen == 0) return 0;
    // The stored path loses its trailing separator (the root keeps it).
    char* path = session.projectPath;
    const std::size_t length = path != nullptr ? std::strlen(path) : 0;
    if (length > 1 && path[length - 1] == '/') path[length - 1] = '\0';
    // The list is named as project opening names it when it loads it.
    char name[kProjectNameSize];
    projectBareName(path, name);
    const uint16_t written =
        transferBlockFile(kTransferSave | kTransferAllocationList, context, session, name);
    if (written == 1) clearAllocationTableModified();
    return written;
}
