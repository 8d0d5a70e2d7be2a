// The records that live for the whole run: the StartBlock with the
// BlockContext, the EditorTables and the SessionRecord, and the command
// words of the main loop.
#pragma once

#include <cstdint>

#include "lang/editortables.h"
#include "lang/statement.h"
#include "online/records.h"

struct KnfSummary;

// Limits of the run-time records.
// Every path buffer: a path of up to 130 characters and its zero.
inline constexpr int kPathSize = 131;
inline constexpr int kImageUnits = 529;          // 4-byte units of a block image
inline constexpr int kMaxStatements = 521;       // statement indices 0..520
inline constexpr int kStatementSlots = 522;      // per-statement arrays
inline constexpr int kLabelSlots = 101;
inline constexpr int kLabelsCleared = 100;
inline constexpr uint16_t kLabelEndMark = 0xFC18;
inline constexpr int kAllocationSlots = 4094;    // allocation table arrays
inline constexpr int kMaxAllocationEntries = 4093;
inline constexpr int kWorkAreaBytes = kAllocationSlots * 16;  // 65504
inline constexpr int kSectionTableWords = 22;
inline constexpr int kSectionWordsUsed = 21;
inline constexpr int kLastBlockNameSize = 65;
inline constexpr int kPrintTextCount = 10;
inline constexpr int kPrintTextSize = 61;
inline constexpr int kColourSlots = 33;
inline constexpr uint16_t kNoLongText = 0xFFFF;

// The block in the editor and the allocation table in memory.
struct BlockContext {
    int16_t statementCount = 0;
    int16_t currentStatement = 0;
    int16_t workStatement = 0;
    Statement* image = nullptr;                 // kImageUnits
    char (*statementTexts)[16] = nullptr;       // kStatementSlots
    char (*labelNames)[16] = nullptr;           // kLabelSlots
    uint16_t* labelNumbers = nullptr;           // kLabelSlots, ended by kLabelEndMark
    uint16_t* operandWords = nullptr;           // kAllocationSlots
    int16_t* longTextIndex = nullptr;           // kAllocationSlots, -1 = none
    uint16_t longTextCount = 0;
    int32_t longTextFile = 0;                   // handle of "LT.TMP", -1 = none
    char (*workArea)[16] = nullptr;             // kAllocationSlots entries
    uint16_t* sectionTable = nullptr;           // kSectionTableWords
    char (*statementFields)[5] = nullptr;       // kStatementSlots
    uint8_t (*statementKinds)[4] = nullptr;     // kStatementSlots
    int16_t markedSegment = 0;                  // -1 = none
    uint16_t allocationListHeader[14] = {};
    // The editors' one undo copy, in the four entry formats above: the
    // statements of a deletion or a full copy of the block.  Allocated
    // while a copy exists (g_savedLineCount or g_backupStatementCount not
    // 0), null otherwise.
    Statement* undoImage = nullptr;
    char (*undoTexts)[16] = nullptr;
    char (*undoFields)[5] = nullptr;
    uint8_t (*undoKinds)[4] = nullptr;
};

// The settings and state of the run.
struct SessionRecord {
    uint16_t presentation = 0;        // 1 STL, 3 LAD
    uint16_t chosenPresentation = 0;
    uint16_t hardcopyComments = 0;
    uint16_t hardcopyFooter = 0;
    uint16_t hardcopyHeader = 0;
    uint16_t headerLines = 0;
    uint16_t footerLines = 0;
    uint16_t headerWidth = 0;
    uint16_t footerWidth = 0;
    // The page header and footer templates of a printout, 8 x 132 cells
    // each, in buffers of the printout (link report, comparison, ...).
    uint16_t* headerCells = nullptr;
    uint16_t* footerCells = nullptr;
    char* printTexts[kPrintTextCount] = {};
    // Bit 0 while several blocks are printed in one printout, bit 1 until
    // the first of them has been printed.
    uint16_t printRunFlags = 0;
    char* printerFile = nullptr;      // kPathSize
    uint16_t comPort = 0;             // 0..3 = COM1..COM4
    uint16_t stationAddress = 0;
    char* projectPath = nullptr;      // kPathSize
    char* rememberedProjectPath = nullptr;  // kPathSize
    char* lastBlockName = nullptr;    // kLastBlockNameSize
    uint16_t reserved2[2] = {};
    uint16_t pageLength = 0;
    uint16_t pageWidth = 0;
    uint8_t colourSlots[kColourSlots] = {};
    uint16_t allocationTableOpen = 0;
    uint16_t longTextDisplay = 0;
    uint16_t directoryOptions = 0;
    uint16_t printTags = 0;
    uint16_t versionWord = 0;
    uint16_t settingsFlags = 0;
    KnfSummary* busSummary = nullptr;
    uint16_t reserved3 = 0;
    uint16_t onlineTimeout = 0;
};

struct StartBlock {
    uint16_t argCount = 0;
    char** argVector = nullptr;
    char* programDirectory = nullptr;  // kPathSize
    char* startDirectory = nullptr;    // programDirectory + kPathSize
    char* secondDirectory = nullptr;   // programDirectory + 2 * kPathSize
    BlockContext blockContext;
    EditorTables editorTables;
    SessionRecord sessionRecord;
};

// The row of command words: the command being run and the queued ones.
struct CommandWords {
    uint16_t word[10] = {};
};

// What `main` keeps in its own frame for the whole run.
struct MainFrame {
    StartBlock startBlock;
    char directories[3 * kPathSize] = {};
    CommandWords commandWords;
    RequestContext comparisonHandle;
    uint16_t documentationWords[2] = {};
    uint16_t lastResult = 0;
};

extern StartBlock* g_startBlock;
// The program kind g_programKind (0 none, 2 FS, 3 ST) is the console
// library's run state (ui/runstate.h): the instruction menu shows the rows
// of the kind.
extern uint16_t g_headerUnits;      // 9 FS, 7 ST
extern uint16_t g_headerBytes;

// Sets the program kind (2 FS, 3 ST) and the header length that goes with
// it for the length of a scope, and puts the one before back at its end.
class ProgramKindScope {
public:
    explicit ProgramKindScope(uint16_t kind);
    ~ProgramKindScope();
    ProgramKindScope(const ProgramKindScope&) = delete;
    ProgramKindScope& operator=(const ProgramKindScope&) = delete;

private:
    uint16_t kind_, units_, bytes_;
};

extern uint16_t g_projectState;
extern uint16_t g_linkedProgramState;
// The undo copy of the BlockContext: the number of statements a deletion
// saved, the statement count of a full copy (0 = none) and the current
// statement when the full copy was taken.
extern int16_t g_savedLineCount;
extern int16_t g_backupStatementCount;
extern int16_t g_backupCurrentStatement;

// The block selection window's memory: one record of 17 words per block
// type, OB, FB, PB, SB and DB in this order.  Word 0 holds the cursor
// positions (low byte single, high byte multiple selection), words 1-16 the
// marks of the block numbers 0-255 (number n is bit n % 16 of word
// 1 + n / 16).  Kept in the program and project settings files.
inline constexpr int kBlockSelectionTypes = 5;
inline constexpr int kBlockSelectionWords = 17;
inline constexpr int kBlockSelectionBytes = 2 * kBlockSelectionTypes * kBlockSelectionWords;
extern uint16_t g_blockSelectionMemory[kBlockSelectionTypes][kBlockSelectionWords];

// Empties the block side; the undo copy of the block goes with it.
void clearBlockContext(BlockContext& context);
void clearAllocationTable(BlockContext& context);
