// Opening and changing the project.  A project is a directory; it is open
// from a successful openProject with mode 1 until the next one: its
// directory is the current directory, its path the session's projectPath,
// its allocation list is loaded into the BlockContext and its settings are
// in the session.
#include "shell/project.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "shell/blockfile.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

constexpr char kSeparator = '/';
constexpr uint16_t kFailSafe = 2;
constexpr uint16_t kStandard = 3;

// What the kind test reads of a list or block file: the 32-byte file
// header and the first 28 bytes behind it; offset 36 is the low byte of
// header word 2, the flags.
constexpr std::size_t kKindHeadSize = 60;
constexpr std::size_t kKindFlagOffset = 36;
constexpr uint8_t kKindMask = 0xC0;
constexpr uint8_t kFailSafeKindBits = 0x80;
constexpr uint16_t kSettingsKindBase = 0x100;
// The block file pattern: every block of every type.
constexpr const char* kAnyBlock = "?B???";

// The chooser of a project change: subdirectories, the root entry, ".",
// a typed path that may be created; the root may not be chosen (0x100
// without 0x200).
constexpr uint16_t kChangeChooserFlags =
    kChooseSubdirectories | kChooseMayCreate | kChooseRootEntry | kChooseDotEntry | 0x100;
static_assert(kChangeChooserFlags == 0x195);

using KindHead = std::array<uint8_t, kKindHeadSize>;

// Reads the first 60 bytes of the file: false when it cannot be opened or
// is shorter.
bool readKindHead(const std::string& path, KindHead& head) {
    const plat::OpenFile file(plat::fileOpen(path, plat::kOpenRead));
    return file.isOpen() && plat::readExactly(file.handle(), head.data(), head.size());
}

// The head of the project's allocation list.
bool readListHead(const SessionRecord& session, KindHead& head) {
    char path[kPathBufferSize] = {};
    if (projectNamedFilePath(session, path, "ZWL") == kNoProjectName || path[0] == '\0')
        return false;
    return readKindHead(path, head);
}

// The head of the first block file, in name order, whose 60 bytes can be
// read.  Files shorter than that are passed over without being opened.
bool readBlockFileHead(const SessionRecord& session, KindHead& head) {
    char pattern[kPathBufferSize] = {};
    if (!blockFilePath(session, pattern, kAnyBlock)) return false;
    const std::string directory(pattern, std::strrchr(pattern, kSeparator) + 1);
    plat::DirectorySearch search;
    plat::FileEntry entry;
    for (bool found = search.first(pattern, entry); found; found = search.next(entry)) {
        if ((entry.attributes & plat::kAttrDirectory) != 0 || entry.size < kKindHeadSize) continue;
        if (readKindHead(directory + entry.name, head)) return true;
    }
    return false;
}

// path without one trailing '/' (the root stays "/").
std::string withoutTrailingSeparator(const char* path) {
    std::string text = path != nullptr ? path : "";
    if (text.size() > 1 && text.back() == kSeparator) text.pop_back();
    return text;
}

void copyPath(char* destination, const std::string& text) {
    std::snprintf(destination, kPathSize, "%s", text.c_str());
}

void closeLongTextFile(BlockContext& context) {
    if (context.longTextFile >= 0) plat::fileClose(static_cast<int>(context.longTextFile));
    context.longTextFile = -1;
}

// Loads the project's allocation list.  A list that exists but does not
// load is left as it is on the disk (the loader has said why); only a
// project without a list, for which the template gave none either, gets
// one written from the table.
void loadProjectList(uint16_t mode, BlockContext& context, SessionRecord& session,
                     const char* oldPath) {
    char name[kProjectNameSize];
    projectBareName(session.projectPath, name);
    if (transferBlockFile(kTransferAllocationList, context, session, name) != 1) {
        closeTemporaryPrompt();
        char listPath[kPathBufferSize] = {};
        const bool exists = projectNamedFilePath(session, listPath, "ZWL") != kNoProjectName &&
                            listPath[0] != '\0' && plat::fileExists(listPath);
        if (!exists) transferBlockFile(kTransferSave | kTransferAllocationList, context, session, name);
        if (mode & kOpenLookOnly) std::strcpy(session.projectPath, oldPath);
    }
    clearAllocationTableModified();
}

// Opens the directory that was just created: an open, empty project,
// whose settings are written, never read, until the state changes, and
// whose state is its own from the start.  1; or 0 and state 2 when it
// cannot be opened after all, so that nothing goes on with a project that
// is not there.
uint16_t openCreatedProject(BlockContext& context, SessionRecord& session, const char* path) {
    g_projectState = kProjectCreated;
    if (openProject(kOpenLoadList, context, session, path) == kProjectOpened) {
        takeProjectWithoutSettings(session, context);
        return 1;
    }
    g_projectState = kProjectRefused;
    return 0;
}

}  // namespace

bool projectKindAccepted(uint16_t settingsKind, const SessionRecord& session) {
    unsigned t = settingsKind;
    if (t == kSettingsKindBase + kFailSafe) return g_programKind == kFailSafe;
    if (t == kSettingsKindBase + kStandard) return g_programKind == kStandard;
    KindHead head{};
    if (!readListHead(session, head)) {
        ++t;
        // Neither the settings nor the list tell: a block file does, or
        // nothing does and the project is accepted.
        if (t == 1 && !readBlockFileHead(session, head)) t = 3;
    }
    if (t < 2) {
        const bool failSafeFlags = (head[kKindFlagOffset] & kKindMask) == kFailSafeKindBits;
        return g_programKind == kFailSafe ? failSafeFlags : !failSafeFlags;
    }
    return t > 2;
}

uint16_t openProject(uint16_t mode, BlockContext& context, SessionRecord& session,
                     const char* path) {
    const std::string target = withoutTrailingSeparator(path);
    // A longer path would make the project's files into paths that are
    // refused: nothing of it is read or written.
    if (target.size() > kMaxProjectPathLength) {
        showMessage(kMsgLine, msg::kPathTooLong, target.c_str());
        return kProjectNotEntered;
    }
    char oldPath[kPathSize] = {};
    copyPath(oldPath, session.projectPath);
    swapToAllocationList(context);

    char name[kProjectNameSize];
    if (projectBareName(target.c_str(), name) == 0 && (mode & kOpenWithoutName) == 0) {
        showMessage(kMsgLine, msg::kPathNamesNoProject);
        return kProjectNotEntered;
    }
    if (!plat::changeDirectory(target)) return kProjectNotEntered;
    copyPath(session.projectPath, target);

    std::array<uint8_t, kProjectSettingsRecordSize> record{};
    const uint16_t settingsKind = readProjectSettings(kSettingsKindOnly, session, context, record.data());
    if (!projectKindAccepted(settingsKind, session)) {
        if ((mode & kOpenQuietKind) == 0)
            showMessage(kMsgLine, g_programKind == kFailSafe ? msg::kNoFailSafeProject
                                                             : msg::kNoStandardProject);
        g_projectState = kProjectOtherKind;
        if (mode & kOpenLookOnly) std::strcpy(session.projectPath, oldPath);
        return (mode & kOpenQuietKind) ? kProjectOpened : kProjectNotOpened;
    }

    if ((mode & kOpenLoadList) && session.allocationTableOpen != 0)
        loadProjectList(mode, context, session, oldPath);

    if ((mode & kOpenRefuseCurrent) && std::strcmp(session.projectPath, oldPath) == 0) {
        showMessage(kMsgLine, msg::kProjectAlreadyOpen);
        if (mode & kOpenLookOnly) std::strcpy(session.projectPath, oldPath);
        return kProjectNotOpened;
    }
    plat::changeDirectory(session.projectPath);
    if (mode & kOpenLookOnly) std::strcpy(session.projectPath, oldPath);
    return kProjectOpened;
}

uint16_t createProjectPath(const char* path, const char* returnDirectory) {
    const std::string text = path != nullptr ? path : "";
    if (text.size() < 2 || text[0] != kSeparator) return 0;
    if (text.size() > kMaxProjectPathLength) {
        showMessage(kMsgLine, msg::kPathTooLong, text.c_str());
        return 0;
    }
    // Each component in turn: the path up to its end is entered, or made
    // and then entered.
    for (std::size_t end = 1; end <= text.size(); ++end) {
        if (end < text.size() && text[end] != kSeparator) continue;
        if (text[end - 1] == kSeparator) continue;  // an empty component
        const std::string part = text.substr(0, end);
        if (!plat::changeDirectory(part) &&
            !(plat::makeDirectory(part) && plat::changeDirectory(part))) {
            showMessage(kMsgLine, msg::kDirectoryNotCreated);
            if (returnDirectory != nullptr) plat::changeDirectory(returnDirectory);
            return 0;
        }
    }
    if (returnDirectory != nullptr) plat::changeDirectory(returnDirectory);
    return 1;
}

uint16_t changeProject(CommandWords&, BlockContext& context, SessionRecord& session) {
    const uint16_t keptState = g_projectState;
    const int16_t saved = confirmSaveChanges(context, session, kAskSaveBlock);
    if (saved != 1) return static_cast<uint16_t>(saved);

    const std::string keptDirectory = plat::currentDirectory();
    char oldPath[kPathSize] = {};
    const std::size_t oldLength = std::strlen(session.projectPath);
    if (oldLength >= 1 && oldLength < kPathSize - 1) copyPath(oldPath, session.projectPath);
    char path[kPathSize] = {};
    copyPath(path, oldPath);
    if (!keptDirectory.empty()) writeProjectSettings(session);
    // Without a project the chooser starts from the current directory.
    if (path[0] == '\0') copyPath(path, plat::shortPathName(keptDirectory));

    for (;;) {
        // The chooser sets kProjectCreated when it made the typed directory.
        g_projectState = kProjectOpening;
        const uint16_t chosen = selectProject(path, &context, &session, kChangeChooserFlags);
        if (chosen != 1) {
            g_projectState = keptState;
            copyPath(session.projectPath, oldPath);
            if (!keptDirectory.empty()) plat::changeDirectory(keptDirectory);
            return mainMenuHotkey(static_cast<int16_t>(chosen));
        }
        const bool created = g_projectState == kProjectCreated;
        if (std::strlen(path) < 2) {
            showMessage(kMsgLine, msg::kDirectoryNotCreated);
            continue;
        }

        // The old project's changed allocation table is saved under the old
        // project's name, or dropped, before the new project's list comes.
        bool chooseAgain = false;
        while (session.allocationTableOpen != 0 && isAllocationTableModified() != 0) {
            const uint16_t answer = showMessage(kMsgQuestionYesEsc, msg::kSaveAllocationTableQuestion);
            if (answer == kAnswerYes) {
                char name[kProjectNameSize];
                projectBareName(session.projectPath, name);
                // A save that did not take place leaves the table changed,
                // and the question stands.
                transferBlockFile(kTransferSave | kTransferAllocationList, context, session, name);
            } else if (answer == kAnswerNo) {
                break;
            } else if (answer == kAnswerEsc) {
                chooseAgain = true;
                break;
            }
        }
        if (chooseAgain) continue;

        g_projectState = kProjectOpening;
        closeLongTextFile(context);
        if (!swapToAllocationList(context)) return 0;
        if (session.allocationTableOpen != 0) clearAllocationTable(context);
        clearAllocationTableModified();

        if (created) return openCreatedProject(context, session, path);
        std::array<uint8_t, kProjectSettingsRecordSize> record{};
        const uint16_t opened = openProject(kOpenLoadList, context, session, path);
        if (opened == kProjectOpened) {
            // The project is open; its settings file, when it has one, tells
            // the state from here (0 without one).
            g_projectState = kProjectNoSettingsFile;
            readProjectSettings(kSettingsReadAll, session, context, record.data());
            return 1;
        }
        if (opened == kProjectNotOpened) {
            g_projectState = kProjectRefused;
            continue;
        }
        // Not entered.  A path that can name no project (too long, no
        // name: its message is on show) is chosen again; a directory that
        // does not exist may be created.
        char name[kProjectNameSize];
        if (std::strlen(path) > kMaxProjectPathLength || projectBareName(path, name) == 0) {
            g_projectState = kProjectRefused;
            continue;
        }
        g_projectState = kProjectAskCreate;
        if (showMessage(kMsgQuestionYes, msg::kCreateDirectoryQuestion) != kAnswerYes) return 0;
        if (!createProjectPath(path, nullptr)) {
            g_projectState = kProjectRefused;
            return 0;
        }
        return openCreatedProject(context, session, path);
    }
}
