// Start-up and exit: from the program's entry to the main menu loop, and
// the orderly end of the program with its work files removed.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "buscfg/buscfg.h"
#include "print/print.h"
#include "lang/lang.h"
#include "online/online.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/system.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "shell/shell_private.h"
#include "ui/ui.h"

plat::Console* g_consoleInput = nullptr;
uint32_t g_savedConsoleMode = 0;
uint16_t g_windowsVersionClass = 0;
std::atomic<int32_t> g_breakFlag{-1};
static_assert(std::atomic<int32_t>::is_always_lock_free,
              "the break flag is written from a signal handler");
// Entry 0 serves as a mark: while it is 0, openStartProject() fills in the defaults for the
// program kind.
uint16_t g_onlineMenuMasks[11] = {};
char g_titleText[27] = {};

namespace {

constexpr const char* kProgramCaption = "ZLK Programmer";
constexpr const char* kTitleText = "Quon   ZLK SW VG  (WIN)  V";
constexpr uint16_t kVersionWord = 0x04A0;
// The longest stored project path that start-up opens; openStartProject() cuts a longer one to
// this length and asks for another project.
constexpr size_t kMaxProjectPath = 117;
constexpr size_t kMaxProgramDirectory = kProgramDirectoryTextSize - 1;  // 117

// The work files of the program directory that exit removes.
constexpr const char* kExitWorkFiles[] = {"LT.TMP", "K31KOM.TMP", "K31KOM.IND", "TEMPKOMM",
                                          "TEMPZULI"};
constexpr const char* kCommentWorkFiles[] = {"K31KOM.TMP", "K31KOM.IND"};

// Held from start-up to the end of the process, so that a second program
// cannot use the same program directory and its work files.
plat::DirectoryLock g_directoryLock;

// Usable only after startUpProgram() has set the program directory text, from which the path is
// built.
std::string programFile(const char* name) {
    return std::string(getProgramDirectoryText()) + "/" + name;
}

// Cuts text that is too long and still ends it with a terminator; size counts the terminator.
void copyText(char* destination, const std::string& text, size_t size) {
    std::snprintf(destination, size, "%s", text.c_str());
}

// Ends a start that must not go on, before anything of the program
// directory was touched: the terminal is put back, the reason is printed on
// it, and the process ends without the exit routine, which would remove the
// work files of the program directory.
[[noreturn]] void refuseStart(const std::string& line) {
    if (g_consoleInput != nullptr) g_consoleInput->setInputMode(g_savedConsoleMode);
    plat::Console& con = plat::console();
    con.restoreTerminal();
    con.printText(line + "\n");
    plat::endProcess(1);
}

// The folder of the running program: the executable's folder as the system
// reports it, else the folder of argument 0, else the start directory.
std::string findProgramDirectory(const StartBlock& sb) {
    std::string path = plat::system().executablePath();
    if (path.empty() && sb.argVector != nullptr && sb.argVector[0] != nullptr)
        path = plat::programPath(sb.argVector[0]);
    const size_t cut = path.rfind('/');
    if (cut == std::string::npos) return sb.startDirectory;
    // For a program directly under the root, such as "/prog", the cut is at 0 and the substring
    // below would be empty. "/opt/zlk/prog" gives "/opt/zlk".
    if (cut == 0) return "/";
    return path.substr(0, cut);
}

// Stores zeroed memory in the caller's own pointer and reports whether there was any. The size is
// in bytes, so callers multiply by the element size themselves.
template <typename T>
bool allocate(T*& pointer, size_t bytes) {
    pointer = static_cast<T*>(plat::allocateZeroed(bytes));
    return pointer != nullptr;
}

}  // namespace

int programMain(int argc, char** argv, MainFrame& frame) {
    installUiHooks();
    // Everything that lives for the run starts empty.
    g_openAtLinkError = 0;
    g_sequenceErrorStatement = 0;
    frame.startBlock = StartBlock{};
    frame.comparisonHandle = RequestContext{};
    frame.documentationWords[0] = frame.documentationWords[1] = 0;
    frame.lastResult = 0;

    plat::VersionInfo version;
    const int16_t versionClass = getWindowsVersionClass(version);
    g_windowsVersionClass = static_cast<uint16_t>(versionClass);
    if (versionClass != 1 && versionClass != 2 && versionClass != 4 && versionClass != 8 &&
        versionClass != 16) {
        plat::console().messageBox(kProgramCaption,
                                   versionClass == -1 ? "GetOsVerInfo failed..."
                                                      : "This program requires Windows-NT",
                                   plat::BoxButtons::Ok, plat::BoxIcon::None);
        // Nothing has to be undone here: the console mode, the directory lock and the work files
        // have not been touched yet.
        return 0;
    }

    frame.commandWords = CommandWords{};
    StartBlock& sb = frame.startBlock;
    sb.argCount = static_cast<uint16_t>(argc);
    sb.argVector = argv;
    sb.programDirectory = frame.directories;
    // Points into the caller's frame, so the frame must live as long as anything that uses
    // g_startBlock, the exit routines included.
    g_startBlock = &sb;

    startUpProgram();

    // Copied after start-up, because initProgram() is what gives the session its start values and
    // reads the settings.
    g_longTextDisplay = sb.sessionRecord.longTextDisplay;
    frame.comparisonHandle.sequenceCounter = nullptr;
    frame.comparisonHandle.request = nullptr;
    frame.comparisonHandle.session = &sb.sessionRecord;
    mainMenuLoop(frame);
    exitProgram();
}

void startUpProgram() {
    StartBlock& sb = *g_startBlock;
    BlockContext& bc = sb.blockContext;
    SessionRecord& sr = sb.sessionRecord;

    // Keys arrive one by one and unechoed from here on.
    g_consoleInput = &plat::console();
    uint32_t mode = 0;
    if (g_consoleInput->getInputMode(mode)) {
        // Saved before the change, since refuseStart(), quitProgram() and exitProgram() all put
        // this mode back.
        g_savedConsoleMode = mode;
        g_consoleInput->setInputMode(mode & ~(plat::kLineInput | plat::kEchoInput));
    }

    // 0 means not yet decided. If the argument below does not name a kind, chooseProgramKind()
    // asks for it.
    g_programKind = 0;

    // One buffer in the frame holds three texts of kPathSize each: the program directory, the
    // start directory and the second directory. The start directory is filled first because
    // findProgramDirectory() may fall back on it.
    sb.startDirectory = sb.programDirectory + kPathSize;
    copyText(sb.startDirectory, plat::currentDirectory(), kPathSize);
    sb.secondDirectory = sb.startDirectory + kPathSize;
    sb.secondDirectory[0] = '\0';

    // One argument: its first two characters in any case name the kind.
    if (sb.argCount == 2 && sb.argVector != nullptr && sb.argVector[1] != nullptr) {
        const char* arg = sb.argVector[1];
        // The third character stays zero, so the comparison sees a terminated text. "fs" and "FSX"
        // both give FS and kind 2; "f" alone matches neither kind.
        char kind[3] = {};
        for (int i = 0; i < 2 && arg[i] != '\0'; ++i)
            kind[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(arg[i])));
        if (std::strcmp(kind, "FS") == 0) g_programKind = 2;
        if (std::strcmp(kind, "ST") == 0) g_programKind = 3;
    }

    win_resetTables();
    resetSharedFlags();

    // The program directory.  Every program file path starts with it, so a
    // directory too long for its text is refused rather than left empty, and
    // it is locked before any work file in it is touched.
    const std::string directory = plat::shortPathName(findProgramDirectory(sb));
    if (directory.size() > kMaxProgramDirectory)
        refuseStart("ZLKVG: the program directory " + directory + " has " +
                    std::to_string(directory.size()) + " characters; at most " +
                    std::to_string(kMaxProgramDirectory) + " are allowed.");
    std::string reason;
    if (!g_directoryLock.acquire(directory, reason))
        refuseStart("ZLKVG: cannot start in " + directory + ": " + reason + ".");
    copyText(sb.programDirectory, directory, kPathSize);
    // Must come before the deletions below, which build their paths from this text.
    setProgramDirectoryText(sb.programDirectory);

    // Comment work files left from an earlier run are removed. This may happen only with the lock
    // held, as they could otherwise belong to another running program.
    for (const char* name : kCommentWorkFiles) plat::fileDelete(programFile(name));

    readCarriedBlock();
    g_onlineMenuMasks[0] = 0;

    // A result of 0 means that an allocation failed or that the break handler was not installed.
    if (initProgram() == 0) {
        plat::console().printText("\nINITIALIZATION ERROR: NOT ENOUGH MEMORY!");
        rkeyin();
        exitProgram();
    }

    clearAllocationTable(bc);
    // Set again after initProgram() has read the settings, so the session carries this program's
    // word whatever they held.
    sr.versionWord = kVersionWord;
    drawStatusLine(0, sr);

    if (g_programKind == 0) return;  // the main loop ends the program
    openStartProject(sb);
}

plat::DirectoryLock& programDirectoryLock() { return g_directoryLock; }

void openStartProject(StartBlock& sb) {
    BlockContext& bc = sb.blockContext;
    SessionRecord& sr = sb.sessionRecord;
    if (g_onlineMenuMasks[0] == 0) setOnlineMenuDefaults(g_programKind, g_onlineMenuMasks);

    // The project change takes the command words, but does not use them.
    CommandWords words;
    bool haveProject = sr.projectPath[0] != '\0';
    if (std::strlen(sr.projectPath) > kMaxProjectPath) {
        // The message comes before the cut, so that it is given the path at its full length.
        showMessage(kMsgLine, msg::kPathTooLong, sr.projectPath);
        sr.projectPath[kMaxProjectPath] = '\0';
        haveProject = false;
    }
    if (!haveProject) {
        showMessage(kMsgRemoveByFlags, 0);
        showMessage(kMsgTemporaryPrompt, msg::kNoProjectOpen);
        // Start-up cannot go on without a project: a result of 0 here ends the program, and
        // exitProgram() does not return.
        if (changeProject(words, bc, sr) == 0) exitProgram();
        closeTemporaryPrompt();
    } else {
        const uint16_t opened = openProject(1, bc, sr, sr.projectPath);
        // Results 1 and 2 lead to the choice of another project; with other results start-up
        // carries on with this one.
        if (opened == 1 || opened == 2) {
            showMessage(kMsgLine, msg::kProjectCannotBeOpened, sr.projectPath);
            if (changeProject(words, bc, sr) == 0) exitProgram();
        }
    }
    drawStatusLine(0, sr);
    reopenLastBlock(bc, sr);
}

void setSessionStartValues(SessionRecord& sr) {
    sr.presentation = 1;
    sr.chosenPresentation = 1;
    sr.hardcopyComments = 0;
    sr.hardcopyFooter = 1;
    sr.hardcopyHeader = 1;
    sr.headerLines = sr.footerLines = sr.headerWidth = sr.footerWidth = 0;
    sr.comPort = 0;
    sr.stationAddress = 0;
    // The page size here and the one initProgram() passes to printPageSize() are the same 70 by
    // 132; change them together.
    sr.pageLength = 70;
    sr.pageWidth = 132;
    sr.allocationTableOpen = 1;
    sr.longTextDisplay = 1;
    sr.directoryOptions = 0;
    sr.printTags = 0;
    sr.versionWord = kVersionWord;
    sr.settingsFlags = 0x30;
    sr.onlineTimeout = 3;
}

// The order matters: arrays first, then start values, message files, program kind and settings,
// with the break handler last. Each failed allocation returns at once with 0, and the caller then
// ends the program.
uint16_t initProgram() {
    StartBlock& sb = *g_startBlock;
    BlockContext& bc = sb.blockContext;
    SessionRecord& sr = sb.sessionRecord;

    // Start values of the other subsystems' globals.
    g_printOutputKind = 0;
    g_printHandle = -1;
    g_keyCount = 0;
    g_altKeyHeld = 0;
    g_keyPollMode = 0;
    // Must be -1 here, or installBreakHandler() at the end would take the handler as installed and
    // return without doing anything.
    g_breakFlag = -1;
    g_telegramSequence = 0;
    g_stationAddress = 0xFFF;
    g_waitBarState = kWaitBarNotEnabled;
    g_waitBarWindow = 0x7777;
    // Tells showSettingsInfo() that there is no window to close on its first call.
    g_mainInfoWindowOpen = 0;
    sb.editorTables.lineTable = nullptr;

    // The arrays of the BlockContext and the texts of the SessionRecord, in
    // this order, once for the whole run.
    if (!allocate(bc.workArea, kWorkAreaBytes)) return 0;
    if (!allocate(bc.image, kImageUnits * sizeof(Statement))) return 0;
    if (!allocate(bc.statementTexts, kStatementSlots * 16)) return 0;
    if (!allocate(bc.labelNames, kLabelSlots * 16)) return 0;
    if (!allocate(bc.labelNumbers, kLabelSlots * sizeof(uint16_t))) return 0;
    if (!allocate(bc.operandWords, kAllocationSlots * sizeof(uint16_t))) return 0;
    if (!allocate(bc.longTextIndex, kAllocationSlots * sizeof(int16_t))) return 0;
    // Setting each byte to 0xFF makes each 16-bit index -1; the zeroed memory would read as index
    // 0 instead.
    fillLargeBuffer(bc.longTextIndex, 0xFF, kAllocationSlots * sizeof(int16_t));
    if (!allocate(bc.sectionTable, kSectionTableWords * sizeof(uint16_t))) return 0;
    if (!allocate(bc.statementFields, kStatementSlots * 5)) return 0;
    if (!allocate(bc.statementKinds, kStatementSlots * 4)) return 0;
    char* printTexts = nullptr;
    if (!allocate(printTexts, kPrintTextCount * kPrintTextSize)) return 0;
    // The print texts share one allocation: text 0 starts at its beginning and text 1
    // kPrintTextSize bytes later. The single pointers are therefore not blocks of their own.
    for (int i = 0; i < kPrintTextCount; ++i) sr.printTexts[i] = printTexts + i * kPrintTextSize;
    if (!allocate(sr.printerFile, kPathSize)) return 0;
    if (!allocate(sr.projectPath, kPathSize)) return 0;
    if (!allocate(sr.rememberedProjectPath, kPathSize)) return 0;
    if (!allocate(sr.lastBlockName, kLastBlockNameSize)) return 0;

    g_linkedProgramState = 2;
    setSessionStartValues(sr);
    uint16_t pageWidth = 132;
    uint16_t pageLength = 70;
    printPageSize(pageWidth, pageLength);
    bc.statementCount = bc.currentStatement = bc.workStatement = 0;
    bc.markedSegment = -1;
    bc.longTextCount = 0;
    bc.longTextFile = -1;
    bc.labelNames[0][0] = '\0';
    bc.labelNumbers[0] = kLabelEndMark;
    sr.busSummary = &g_busSummary;

    abhilfe(0x1002);
    // Has to precede chooseProgramKind(), which loads the texts of the start screen.
    openMessageFiles();

    setDeliveryColors(sr);
    refreshPopupMenuColors();
    setMainMenuColors();

    chooseProgramKind();
    applyProgramKind(g_programKind);

    abhilfe(0x4048);
    // Runs after setSessionStartValues(), so that values read from the settings are not
    // overwritten by the start values.
    readSettings(0, sr, bc);

    formatDecimalPadded(static_cast<int16_t>(sr.stationAddress), g_stationText, 2);

    showModeIndicator(0);

    abhilfe(0x22C4);
    abhilfe(0x32C0);
    abhilfe(0x22DF);

    installBreakHandler();
    // The flag is still -1 when the handler could not be installed, and start-up then fails in the
    // same way as for a missing array.
    return g_breakFlag == -1 ? 0 : 1;
}

void chooseProgramKind() {
    static MessageLineBuffer<2000> buffer;
    MessageLineRecord& texts = buffer.record;
    loadMessageLines(msg::kStartScreenTexts, texts);

    // A kind already given by the argument skips the menu, but the header size at the end is set
    // in either case.
    if (g_programKind == 0) {
        setPopupMenuColors(20, g_colorPulldownActive, g_colorPulldownPassive);
        uint16_t window = 0x200;
        if (setwindow(&window, g_colorPulldownActive, 2, g_colorPulldownPassive, 2, 2, 70, 21)) {
            auto centred = [&](uint16_t line, int16_t row) {
                const char* text = getMessageLine(line, texts);
                const int16_t column = static_cast<int16_t>((71 - static_cast<int>(std::strlen(text))) / 2);
                win_writeText(static_cast<int16_t>(window), column, row, 0x100, text);
            };
            centred(0, 2);
            centred(7, 3);
            centred(7, 10);
            win_show(static_cast<int16_t>(window));
            // A choice other than 1 or 2 leaves the kind at 0, as does a window that cannot be
            // opened; startUpProgram() then returns without opening a project.
            const int16_t choice = popupMenu(0, 26, 14, 20);
            if (choice == 1) g_programKind = 2;
            if (choice == 2) g_programKind = 3;
            win_close(static_cast<int16_t>(window));
        }
    }
    // Kind 2 has 9 units, which makes 36 bytes; otherwise it is 7 units and 28 bytes. Both globals
    // must be changed together.
    g_headerUnits = g_programKind == 2 ? 9 : 7;
    g_headerBytes = static_cast<uint16_t>(4 * g_headerUnits);
}

void applyProgramKind(uint16_t kind) {
    // With no kind chosen, the menus, the title and the operand tables stay as they are.
    if (kind != 2 && kind != 3) return;
    const bool failSafe = kind == 2;
    // The two masks differ in bits 0 and 1: 0x003D has bit 0 set and bit 1 clear, 0x003E the
    // reverse.
    enablePulldownItems(0, failSafe ? 0x003D : 0x003E);
    enablePulldownItems(1, failSafe ? 0x23FB : 0x41B9, 0x0003);
    enablePulldownItems(8, failSafe ? 0xFFEF : 0x7FE7);
    enablePulldownItems(9, 0xFFFC, failSafe ? 0x000F : 0x000D);
    enablePopupItems(4, failSafe ? 0x00FF : 0x00BF);
    enablePopupItems(16, failSafe ? 0x3FFF : 0x3FFE);
    // The title's 26 characters and the terminator fill g_titleText exactly, so a longer title
    // would lose its end.
    std::snprintf(g_titleText, sizeof g_titleText, "%s", kTitleText);
    applyOperandTables(kind);
}

void setOnlineMenuDefaults(uint16_t kind, uint16_t* masks) {
    if (kind != 0) {
        // With a kind given, entries 7 to 10 keep what they held; the branch for kind 0 clears all
        // eleven, so the array must have that many.
        for (int i = 0; i <= 6; ++i) masks[i] = 0;
        masks[5] = 0x03FF;
        masks[1] = kind == 2 ? 0xFFEE : 0xFFF1;
        masks[2] = kind == 2 ? 0x0019 : 0x0006;
    } else {
        for (int i = 0; i <= 10; ++i) masks[i] = 0;
        // Without a kind both sets stand side by side: entries 1 and 2 get the values of kind 2,
        // entries 5 and 6 those of the other kind.
        masks[1] = 0xFFEE;
        masks[2] = 0x0019;
        masks[5] = 0xFFF1;
        masks[6] = 0x0006;
        masks[9] = 0x01FF;
    }
}

void quitProgram() {
    if (g_consoleInput != nullptr) g_consoleInput->setInputMode(g_savedConsoleMode);
    if (g_startBlock != nullptr) {
        plat::changeDirectory(g_startBlock->startDirectory);
        if (g_startBlock->secondDirectory[0] != '\0')
            plat::changeDirectory(g_startBlock->secondDirectory);
    }
    exitProgram();
}

void exitProgram() {
    if (g_consoleInput != nullptr) g_consoleInput->setInputMode(g_savedConsoleMode);
    // Without a program kind the work files are not deleted and the message files are not closed
    // here.
    if (g_programKind != 0) {
        for (const char* name : kExitWorkFiles) plat::fileDelete(programFile(name));
        closeMessageFiles();
    }
    win_clearScreen(7);
    plat::changeDirectory(getProgramDirectoryText());
    removeBreakHandler();
    // The process status is 1 on this path, for a normal end as well as after a failed start.
    plat::endProcess(1);
}

void installBreakHandler() {
    if (g_breakFlag != -1) return;
    // Set before the handler is registered: a Ctrl+C arriving right after registration sets the
    // flag to 1, and setting 0 afterwards would lose it.
    g_breakFlag = 0;
    if (!plat::setBreakHandler(breakHandler, true)) g_breakFlag = -1;
}

void removeBreakHandler() {
    if (g_breakFlag == -1) return;
    // The handler goes first and the flag second, so that a late Ctrl+C cannot change the flag
    // after it has been set to -1.
    plat::setBreakHandler(breakHandler, false);
    g_breakFlag = -1;
}

// Ctrl+C and Ctrl+Break are only recorded, for the online functions to act
// on; the program goes on.  Every other event ends the program by the
// system's default handling.
int breakHandler(uint32_t event) {
    // This may run in the middle of other code, so it does no more than write the lock-free atomic
    // flag.
    if (event == plat::kCtrlCEvent || event == plat::kCtrlBreakEvent) {
        g_breakFlag = 1;
        return 1;
    }
    g_breakFlag = 0;
    return 0;
}
