// The main menu loop.  After start-up the program runs one loop until Exit:
// each pass takes the next command, queued by an entry function in the
// command words or chosen in the main menu bar, runs the action that the
// command's menu code names, and keeps the action's result, so that an Alt
// hotkey pressed inside an entry function opens the main menu on the
// wanted pull-down in the next pass.
#include <cstdio>
#include <cstring>
#include <string>

#include "ctrlcfg/ctrlcfg.h"
#include "print/print.h"
#include "lang/lang.h"
#include "link/link.h"
#include "online/online.h"
#include "platform/files.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/ui.h"

uint16_t g_openAtLinkError = 0;
uint16_t g_longTextDisplay = 0;

namespace {

constexpr int16_t dirValue(uint16_t bits) { return static_cast<int16_t>(bits); }

}  // namespace

// By menu code 320 to 337; 328 and 329 are no options.
const int16_t directoryOptionTable[kDirectoryOptionCodes] = {
    dirValue(0x0002), dirValue(0xFFF1), dirValue(0x0006), dirValue(0xFFFB),  // 320-323
    dirValue(0x0001), dirValue(0xFFFE), dirValue(0x000A), dirValue(0xFFF7),  // 324-327
    0,                0,                                                     // 328, 329
    dirValue(0x0020), dirValue(0xFF1F), dirValue(0x0060), dirValue(0xFFBF),  // 330-333
    dirValue(0x0010), dirValue(0xFFEF), dirValue(0x00A0), dirValue(0xFF7F),  // 334-337
};

namespace {

// Menu codes that the loop treats itself.
constexpr uint16_t kLoadBlockQueued = 10;
constexpr int16_t kMenuLeft = -1;
// "Block selection", the popup menu of a queued "Load block".
constexpr uint16_t kBlockSelectionMenu = 0;
constexpr int16_t kBlockSelectionColumn = 40;
constexpr int16_t kBlockSelectionRow = 12;

constexpr uint16_t kFirstComPortCode = 310;
constexpr uint16_t kComPorts = 4;
constexpr uint16_t kUnknownStation = 0xFFF;
constexpr uint16_t kStandardProgram = 3;
constexpr uint16_t kPresentationStl = 1;
constexpr uint16_t kPresentationLad = 3;
// The print channel request that ends the print job and closes its output.
constexpr int16_t kClosePrintOutput = 5;
// The settings command of the FS/ST switch.
constexpr uint16_t kSwitchKindCommand = 45;
// The project state of a change that runs without an open project.
constexpr uint16_t kNoUsableProject = 3;
// transferBlockFile: read the block without a message for a missing file;
// load the allocation list.
constexpr uint16_t kReadBlockQuietly = 0x202;
constexpr uint16_t kLoadAllocationList = 8;
constexpr uint16_t kSaveBlockCommand = 11;
constexpr uint16_t kSaveAllocationTableCommand = 12;
// blockAttributeBits: locked, approved or marked, may not be edited.
constexpr uint16_t kNotEditableSelector = 6;

// ---------------------------------------------------------------------------
// The dispatch table: every menu code with an action, by ranges.
// ---------------------------------------------------------------------------

enum class Action : uint8_t {
    Nothing,
    SaveBlock,
    SaveAllocationTable,
    LoadBlock,
    ProjectDirectory,
    ChangeProject,
    Configure,        // hide, konfig, show
    ConfigureBus,     // konfig without hiding the bar; nothing in a standard program
    Compare,          // argument: the comparison mode
    BlockHeader,
    Edit,
    AllocationTable,
    Rewire,
    Link,
    LinkFromOnline,   // the status line first
    SwitchKind,
    Exit,
    Password,
    Documentation,
    HeaderFooter,     // argument: 1 page header, 2 page footer
    LoadPrinterFile,
    EditPrinterFile,
    SelectPrinter,
    Online,
    Presentation,     // argument: 1 STL, 3 LAD
    Colors,
    PrintTags,
    DeleteBlocks,
    Import,
    OpenAllocationTable,
    CloseAllocationTable,
    LongTextOn,
    LongTextOff,
    HardcopyComments,
    HardcopyHeader,
    HardcopyFooter,
    ComPort,
    OnlineTimeout,
    DirectoryOption,
    NotAvailable,
};

struct DispatchEntry {
    int16_t first;
    int16_t last;
    Action action;
    uint16_t argument;
};

constexpr DispatchEntry kDispatchTable[] = {
    {-1, -1, Action::Nothing, 0},
    {10, 10, Action::Nothing, 0},  // acts only when queued
    {11, 11, Action::SaveBlock, 0},
    {12, 12, Action::SaveAllocationTable, 0},
    {13, 17, Action::LoadBlock, 0},
    {104, 104, Action::LoadBlock, 0},
    {21, 21, Action::ProjectDirectory, 0},
    {22, 22, Action::ChangeProject, 0},
    {24, 25, Action::Configure, 0},
    {103, 103, Action::Configure, 0},
    {69, 69, Action::ConfigureBus, 0},
    {29, 29, Action::Compare, 5},
    {42, 42, Action::Compare, 0},
    {43, 43, Action::Compare, 1},
    {44, 44, Action::Compare, 3},
    {31, 31, Action::BlockHeader, 0},
    {32, 32, Action::Edit, 0},
    {34, 35, Action::Edit, 0},
    {36, 36, Action::AllocationTable, 0},
    {37, 37, Action::Rewire, 0},
    {41, 41, Action::Link, 0},
    {100, 100, Action::Link, 0},
    {102, 102, Action::Link, 0},
    {105, 105, Action::LinkFromOnline, 0},
    {45, 45, Action::SwitchKind, 0},
    {99, 99, Action::Exit, 0},
    {46, 46, Action::Password, 0},
    {57, 59, Action::Documentation, 0},
    {151, 163, Action::Documentation, 0},
    {170, 174, Action::Documentation, 0},
    {191, 203, Action::Documentation, 0},
    {211, 226, Action::Documentation, 0},
    {230, 239, Action::Documentation, 0},
    {270, 279, Action::Documentation, 0},
    {61, 61, Action::HeaderFooter, 2},
    {65, 65, Action::HeaderFooter, 1},
    {62, 62, Action::LoadPrinterFile, 0},
    {63, 63, Action::EditPrinterFile, 0},
    {64, 64, Action::SelectPrinter, 0},
    {71, 71, Action::Online, 0},
    {111, 111, Action::Online, 0},
    {72, 72, Action::Presentation, kPresentationStl},
    {74, 74, Action::Presentation, kPresentationLad},
    {120, 138, Action::Colors, 0},
    {204, 205, Action::PrintTags, 0},
    {240, 249, Action::DeleteBlocks, 0},
    {280, 284, Action::DeleteBlocks, 0},
    {250, 264, Action::Import, 0},
    {266, 266, Action::Import, 0},
    {268, 269, Action::Import, 0},
    {300, 300, Action::OpenAllocationTable, 0},
    {301, 301, Action::CloseAllocationTable, 0},
    {302, 302, Action::LongTextOn, 0},
    {303, 303, Action::LongTextOff, 0},
    {304, 305, Action::HardcopyComments, 0},
    {306, 307, Action::HardcopyHeader, 0},
    {308, 309, Action::HardcopyFooter, 0},
    {310, 313, Action::ComPort, 0},
    {314, 314, Action::OnlineTimeout, 0},
    {320, 327, Action::DirectoryOption, 0},
    {330, 337, Action::DirectoryOption, 0},
};

DispatchEntry entryOf(int16_t code) {
    for (const DispatchEntry& entry : kDispatchTable)
        if (code >= entry.first && code <= entry.last) return entry;
    return {code, code, Action::NotAvailable, 0};
}

// The records that the entry functions get.
struct Records {
    explicit Records(MainFrame& frame)
        : tables(frame.startBlock.editorTables),
          context(frame.startBlock.blockContext),
          session(frame.startBlock.sessionRecord),
          words(frame.commandWords) {}
    EditorTables& tables;
    BlockContext& context;
    SessionRecord& session;
    CommandWords& words;
};

uint16_t openEditor(Records& r) { return edit(r.tables, nullptr, r.context, r.session, 0, 0, 0); }

// Link the project, show the link report, or the two codes that only the
// queue carries.  A block picked in the link report is loaded already: the
// editor opens on it at the reported statement.
uint16_t runLink(Records& r) {
    const uint16_t result = linkProject(r.tables, r.context, r.session, r.words);
    uint16_t last = mainMenuHotkey(static_cast<int16_t>(result));
    if (last == 0 && result == 2) {
        g_openAtLinkError = 1;
        last = openEditor(r);
    }
    return last;
}

void closeLongTextFile(BlockContext& context);

// After a project change the program goes on with the project that is
// open: the one opened or created, or the one kept when the change was
// left.  When no project could be opened it ends as Exit ends it, the
// changes having been settled by the project change: the settings are
// saved (naming the project that was open before the change, if any), the
// long-text file is closed and the work files go.
uint16_t runChangeProject(Records& r) {
    const uint16_t result = changeProject(r.words, r.context, r.session);
    if (projectOpenAfterChange(g_projectState)) {
        markOptionItems(r.session);
        drawStatusLine(0, r.session);
        reopenLastBlock(r.context, r.session);
        return result;
    }
    writeSettings(kExitCommand, r.session, r.context);
    closeLongTextFile(r.context);
    quitProgram();
}

void closeLongTextFile(BlockContext& context) {
    if (context.longTextFile >= 0) plat::fileClose(static_cast<int>(context.longTextFile));
    context.longTextFile = -1;
}

// The answer of a question that saved: 0 saved, the command of a hotkey, or
// Esc when the save did not take place (the content is still marked
// changed), so that nothing goes on as if it had been saved.
uint16_t savedAnswer(uint16_t saveResult, uint16_t stillModified) {
    const uint16_t command = mainMenuHotkey(static_cast<int16_t>(saveResult));
    if (command != 0) return command;
    return stillModified != 0 ? kAnswerEsc : 0;
}

}  // namespace

uint16_t dispatchMenuCode(MainFrame& frame, int16_t code) {
    Records r(frame);
    SessionRecord& session = r.session;
    r.words.word[0] = static_cast<uint16_t>(code);
    const auto optionValue = static_cast<uint16_t>((static_cast<uint16_t>(code) + 1) & 1);
    const DispatchEntry entry = entryOf(code);

    switch (entry.action) {
        case Action::Nothing:
            return 0;

        case Action::SaveBlock:
            return dispatchBlockCommand(r.tables, r.context, session, kSaveBlockCommand);

        case Action::SaveAllocationTable:
            if (session.allocationTableOpen == 0) {
                showMessage(kMsgLine, msg::kAllocationTableNotOpen);
                return 0;
            }
            return dispatchBlockCommand(r.tables, r.context, session, kSaveAllocationTableCommand);

        case Action::LoadBlock: {
            const uint16_t result =
                dispatchBlockCommand(r.tables, r.context, session, static_cast<uint16_t>(code));
            if (mainMenuHotkey(static_cast<int16_t>(result)) != 0) return result;
            mainMenu(kMenuCloseInnermost);
            return result != 0 ? openEditor(r) : result;
        }

        case Action::ProjectDirectory:
            return showProjectDirectory(session);

        case Action::ChangeProject:
            return runChangeProject(r);

        case Action::Configure: {
            const int16_t saved = confirmSaveChangedDataBlock(r.context, session);
            if (saved != 1) return static_cast<uint16_t>(saved);
            mainMenu(kMenuHide);
            const uint16_t result = konfig(session, r.words);
            mainMenu(kMenuShow);
            return result;
        }

        case Action::ConfigureBus: {
            if (g_programKind == kStandardProgram) return 0;
            const int16_t saved = confirmSaveChangedDataBlock(r.context, session);
            if (saved != 1) return static_cast<uint16_t>(saved);
            return konfig(session, r.words);
        }

        case Action::Compare: {
            const uint32_t result =
                compareBlocks(entry.argument, r.context, 0, frame.comparisonHandle);
            return mainMenuHotkey(static_cast<int16_t>(result & 0xFFFF));
        }

        case Action::BlockHeader: {
            mainMenu(kMenuHide);
            const uint16_t result = editBlockHeader(0, r.context, session);
            mainMenu(kMenuShow);
            return result;
        }

        case Action::Edit:
            return openEditor(r);

        case Action::AllocationTable:
            return browseAllocationTable(r.tables, r.context, session, 0, 0,
                                         static_cast<uint16_t>(code));

        case Action::Rewire:
            return rewireOperands(r.tables, r.context, session);

        case Action::LinkFromOnline:
            drawStatusLine(0, session);
            return runLink(r);

        case Action::Link:
            return runLink(r);

        case Action::SwitchKind: {
            const int16_t answer =
                confirmSaveChanges(r.context, session, kAskSaveBlock | kAskSaveAllocationTable);
            if (answer != 1) return static_cast<uint16_t>(answer);
            writeSettings(kSwitchKindCommand, session, r.context);
            if (session.projectPath[0] != '\0') return static_cast<uint16_t>(answer);
            g_projectState = kNoUsableProject;
            return runChangeProject(r);
        }

        case Action::Exit: {
            const int16_t answer =
                confirmSaveChanges(r.context, session, kAskSaveBlock | kAskSaveAllocationTable);
            if (answer != 1) return static_cast<uint16_t>(answer);
            writeSettings(kExitCommand, session, r.context);
            closeLongTextFile(r.context);
            quitProgram();
        }

        case Action::Password:
            return passwordDialog(1);

        case Action::Documentation: {
            // A printout may switch the presentation for the blocks it
            // prints; the user's choice comes back afterwards.
            const uint16_t presentation = session.presentation;
            const int16_t result =
                printDocumentation(r.tables, r.context, session, &frame.documentationWords[0],
                                   &frame.documentationWords[1], static_cast<uint16_t>(code));
            session.presentation = presentation;
            openPrintOutput(kClosePrintOutput, session);
            return static_cast<uint16_t>(result);
        }

        case Action::HeaderFooter:
            return editHeaderFooter(entry.argument, session);

        case Action::LoadPrinterFile:
            return loadPrinterFile(session);

        case Action::EditPrinterFile:
            return editPrinterFile(session);

        case Action::SelectPrinter:
            return selectPrinter();

        case Action::Online: {
            mainMenu(kMenuHide);
            g_onlineListFlag = 1;
            const uint16_t result = onlineSession(r.tables, r.context, session, r.words);
            mainMenu(kMenuShow);
            return result;
        }

        case Action::Presentation:
            session.presentation = entry.argument;
            session.chosenPresentation = entry.argument;
            return 0;

        case Action::Colors:
            return editColors(session, static_cast<uint16_t>(code));

        case Action::PrintTags:
            session.printTags = optionValue;
            return 0;

        case Action::DeleteBlocks: {
            const uint16_t result = deleteBlocks(r.tables, r.context, session, r.words);
            if (result != 0) mainMenu(kMenuCloseInnermost);
            return result;
        }

        case Action::Import: {
            const uint16_t result = import(r.tables, r.context, session, r.words);
            if (result != 0) mainMenu(kMenuCloseInnermost);
            return result;
        }

        case Action::OpenAllocationTable: {
            session.allocationTableOpen = 1;
            // The opening sets projectPath from the path it gets: it gets a
            // copy, not the buffer it writes.
            char path[kPathSize] = {};
            std::snprintf(path, sizeof path, "%s", session.projectPath);
            openProject(1, r.context, session, path);
            session.longTextDisplay = g_longTextDisplay;
            return 0;
        }

        case Action::CloseAllocationTable: {
            const int16_t answer = confirmSaveChanges(r.context, session, kAskSaveAllocationTable);
            if (answer == 1) {
                session.allocationTableOpen = 0;
                g_longTextDisplay = session.longTextDisplay;
                session.longTextDisplay = 0;
                clearAllocationTable(r.context);
                markOptionItems(session);
            }
            return static_cast<uint16_t>(answer);
        }

        case Action::LongTextOn:
            g_longTextDisplay = 1;
            if (session.allocationTableOpen != 0) session.longTextDisplay = 1;
            return 0;

        case Action::LongTextOff:
            g_longTextDisplay = 0;
            session.longTextDisplay = 0;
            return 0;

        case Action::HardcopyComments:
            session.hardcopyComments = optionValue;
            return 0;

        case Action::HardcopyHeader:
            session.hardcopyHeader = optionValue;
            return 0;

        case Action::HardcopyFooter:
            session.hardcopyFooter = optionValue;
            return 0;

        case Action::ComPort: {
            const auto port = static_cast<uint16_t>(code - kFirstComPortCode);
            // Another port may reach another controller.
            if (port != session.comPort) g_stationAddress = kUnknownStation;
            session.comPort = port;
            return 0;
        }

        case Action::OnlineTimeout:
            editOnlineTimeout(session);
            return 0;

        case Action::DirectoryOption:
            toggleDirectoryOption(session, static_cast<uint16_t>(code));
            return 0;

        case Action::NotAvailable:
            break;
    }
    showMessage(kMsgLine, msg::kNotAvailable);
    return 0;
}

void mainMenuPass(MainFrame& frame) {
    SessionRecord& session = frame.startBlock.sessionRecord;
    CommandWords& words = frame.commandWords;

    if (session.lastBlockName[0] == '\0') clearBlockModified();

    // A hotkey that ended the last command opens its pull-down: the bar
    // starts from its top line, and the hotkey's letter is the next key.
    if (const uint16_t command = mainMenuHotkey(static_cast<int16_t>(frame.lastResult))) {
        words.word[1] = 0;
        mainMenu(kMenuCloseAll);
        clearPendingKey();
        pushKey(static_cast<uint16_t>(command - kHotkeyCommandBase));
    }
    frame.lastResult = 0;

    int16_t code = static_cast<int16_t>(kExitCommand);
    if (g_programKind != 0 && words.word[1] != kExitCommand) {
        if (lastMessageNumber() != 0) showMessage(kMsgLine, 0);
        if (words.word[1] == 0) {
            markOptionItems(session);
            code = mainMenu(kMenuRun);
            frame.lastResult = mainMenuHotkey(code);
            if (frame.lastResult != 0) return;
        } else {
            code = static_cast<int16_t>(words.word[1]);
            if (code == kLoadBlockQueued) {
                code = popupMenu(0, kBlockSelectionColumn, kBlockSelectionRow, kBlockSelectionMenu);
                if (const uint16_t command = mainMenuHotkey(code)) {
                    frame.lastResult = command;
                    words.word[1] = 0;
                    return;
                }
            }
            // Word 2 moves up and stays until an entry function rewrites it.
            words.word[1] = words.word[2];
            drawStatusLine(0, session);
        }
    }
    frame.lastResult = dispatchMenuCode(frame, code);
}

void mainMenuLoop(MainFrame& frame) {
    for (;;) mainMenuPass(frame);
}

// ---------------------------------------------------------------------------
// The save question
// ---------------------------------------------------------------------------

int16_t confirmSaveChanges(BlockContext& context, SessionRecord& session, uint16_t mode) {
    if (session.lastBlockName[0] == '\0') clearBlockModified();
    uint16_t blockAnswer = 1;
    uint16_t tableAnswer = 1;
    // The block commands get an editor table record of their own: no editor
    // is open while the question is asked.
    EditorTables ownTables;

    if ((mode & kAskSaveBlock) && isBlockModified() != 0) {
        for (bool ask = true; ask;) {
            ask = false;
            const uint16_t answer =
                showMessageArgWithHelp(kMsgQuestionYesEsc, msg::kSaveBlockQuestion,
                                       session.lastBlockName, help::kSaveBlockQuestion);
            if (answer == kAnswerYes) {
                const uint16_t result =
                    dispatchBlockCommand(ownTables, context, session, kSaveBlockCommand);
                blockAnswer = savedAnswer(result, isBlockModified());
            } else if (answer == kAnswerNo) {
                clearBlockModified();
                blockAnswer = kAnswerNo;
            } else if (answer == kAnswerEsc) {
                blockAnswer = kAnswerEsc;
            } else {
                ask = true;  // a hotkey: the question stands
            }
        }
    }

    if (blockAnswer < kAnswerEsc && (mode & kAskSaveAllocationTable) &&
        isAllocationTableModified() != 0 && session.allocationTableOpen != 0) {
        for (bool ask = true; ask;) {
            ask = false;
            const uint16_t answer =
                showMessage(kMsgQuestionYesEsc, msg::kSaveAllocationTableQuestion);
            if (answer == kAnswerYes) {
                const uint16_t result = dispatchBlockCommand(ownTables, context, session,
                                                             kSaveAllocationTableCommand);
                tableAnswer = savedAnswer(result, isAllocationTableModified());
            } else if (answer == kAnswerNo) {
                clearAllocationTable(context);
                clearAllocationTableModified();
                tableAnswer = kAnswerNo;
                if (mode & kReloadAllocationList) {
                    char name[kProjectNameSize];
                    projectBareName(session.projectPath, name);
                    tableAnswer = transferBlockFile(kLoadAllocationList, context, session, name);
                    closeTemporaryPrompt();
                }
            } else if (answer == kAnswerEsc) {
                tableAnswer = kAnswerEsc;
            } else {
                ask = true;
            }
        }
    }

    if (tableAnswer > 1) blockAnswer = tableAnswer;
    if (blockAnswer <= 1) return 1;
    if (blockAnswer == kAnswerEsc) return 0;
    return static_cast<int16_t>(blockAnswer);
}

int16_t confirmSaveChangedDataBlock(BlockContext& context, SessionRecord& session) {
    const char first = session.lastBlockName != nullptr ? session.lastBlockName[0] : '\0';
    if ((first != 'D' && first != 'd') || isBlockModified() == 0) return 1;
    return confirmSaveChanges(context, session, kAskSaveBlock);
}

// ---------------------------------------------------------------------------
// The last block
// ---------------------------------------------------------------------------

void reopenLastBlock(BlockContext& context, SessionRecord& session) {
    // A changed block is the editor's own (the project change was left at
    // its save question): it is not read over.
    if (session.lastBlockName[0] != '\0' && isBlockModified() == 0) {
        const uint16_t read =
            transferBlockFile(kReadBlockQuietly, context, session, session.lastBlockName);
        if (read != 1 || blockAttributeBits(context, kNotEditableSelector) != 0)
            session.lastBlockName[0] = '\0';
    }
    showMessage(kMsgRemoveByFlags, 0);
}

// ---------------------------------------------------------------------------
// The status line
// ---------------------------------------------------------------------------

namespace {

constexpr int kStatusLineWidth = 132;
constexpr int kTitleColumn = 12;
constexpr int kTitleWidth = 26;
constexpr int kVersionColumn = 39;
constexpr int kRevisionColumn = 43;
constexpr int kProjectLabelColumn = 48;
constexpr int kPathColumn = 57;
constexpr size_t kShortenedTail = 18;
constexpr size_t kWholePath = 19;

void putText(char* line, int column, const char* text, size_t limit) {
    for (size_t i = 0; i < limit && text[i] != '\0'; ++i) {
        if (column + static_cast<int>(i) >= kStatusLineWidth) break;
        line[column + i] = text[i];
    }
}

// The project path, shortened to its last two components behind "/...".
void putProjectPath(char* line, const char* path) {
    const size_t length = std::strlen(path);
    if (length == 0) return;
    size_t stop = 0;
    int slashes = 0;
    for (size_t i = length - 1; i >= 1; --i) {
        if (path[i] == '/' && ++slashes == 2) {
            stop = i;
            break;
        }
    }
    if (stop == 0) {
        putText(line, kPathColumn, path, kWholePath);
        return;
    }
    putText(line, kPathColumn, "/...", 4);
    putText(line, kPathColumn + 4, path + stop, kShortenedTail);
}

}  // namespace

void drawStatusLine(int16_t window, SessionRecord& session) {
    WindowInfo info{};
    if (!win_getInfo(window, &info) || info.height == 0) return;
    char line[kStatusLineWidth + 1];
    std::memset(line, ' ', kStatusLineWidth);
    line[kStatusLineWidth] = '\0';

    putText(line, 0, "F1 HELP ", 8);
    putText(line, kTitleColumn, g_titleText, kTitleWidth);

    // Major.minor: the minor value 0-9 gives "m0", 10-15 gives "1" and m - 10.
    const uint16_t version = session.versionWord;
    const auto major = static_cast<uint16_t>((version >> 8) % 10);
    const auto minor = static_cast<uint16_t>((version >> 4) & 0x0F);
    const char digits[5] = {static_cast<char>('0' + major), '.',
                            static_cast<char>(minor < 10 ? '0' + minor : '1'),
                            static_cast<char>(minor < 10 ? '0' : '0' + (minor - 10)), '\0'};
    putText(line, kVersionColumn, digits, 4);
    if (const uint16_t revision = version & 0x0F) {
        const char text[5] = {'-', '(', static_cast<char>('A' + revision), ')', '\0'};
        putText(line, kRevisionColumn, text, 4);
    }

    putText(line, kProjectLabelColumn, "Project:", 8);
    if (session.projectPath != nullptr) putProjectPath(line, session.projectPath);

    win_writeText(window, 0, static_cast<int16_t>(info.height - 1), g_colorFootLinePassive, line);
}

// ---------------------------------------------------------------------------
// Option marks and the directory display options
// ---------------------------------------------------------------------------

void markOptionPair(uint16_t on, uint16_t code) {
    mainMenu(static_cast<uint16_t>(kMenuSwitchOption + (on != 0 ? code : code + 1)));
}

void markDirectoryOptions(uint16_t bits, uint16_t firstCode) {
    markOptionPair(bits & 0x02, firstCode);
    markOptionPair(bits & 0x04, static_cast<uint16_t>(firstCode + 2));
    markOptionPair(bits & 0x01, static_cast<uint16_t>(firstCode + 4));
    markOptionPair(bits & 0x08, static_cast<uint16_t>(firstCode + 6));
}

void markOptionItems(SessionRecord& session) {
    markOptionPair(session.allocationTableOpen, 300);
    markDirectoryOptions(session.directoryOptions, 320);
    markDirectoryOptions(static_cast<uint16_t>(session.directoryOptions >> 4), 330);
    markOptionPair(session.hardcopyComments, 304);
    markOptionPair(session.hardcopyHeader, 306);
    markOptionPair(session.hardcopyFooter, 308);
    if (session.comPort < kComPorts)
        mainMenu(static_cast<uint16_t>(kMenuSwitchOption + kFirstComPortCode + session.comPort));
    mainMenu(kMenuSwitchOption + (session.presentation == kPresentationStl ? 72 : 74));
    mainMenu(kMenuSwitchOption + (session.printTags != 0 ? 204 : 205));
}

void toggleDirectoryOption(SessionRecord& session, uint16_t code) {
    if (code < kFirstDirectoryOptionCode ||
        code >= kFirstDirectoryOptionCode + kDirectoryOptionCodes)
        return;
    const int16_t value = directoryOptionTable[code - kFirstDirectoryOptionCode];
    if (value < 0)
        session.directoryOptions &= static_cast<uint16_t>(value);
    else
        session.directoryOptions |= static_cast<uint16_t>(value);
    markDirectoryOptions(session.directoryOptions, 320);
    markDirectoryOptions(static_cast<uint16_t>(session.directoryOptions >> 4), 330);
}
