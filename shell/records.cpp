// The run-time records: their globals and the emptying of the block side
// and the allocation side of the BlockContext.
#include "shell/records.h"
#include "lang/lang.h"
#include "shell/shell.h"
#include "ui/runstate.h"

StartBlock* g_startBlock = nullptr;
uint16_t g_headerUnits = 7;
uint16_t g_headerBytes = 28;
uint16_t g_projectState = 7;
uint16_t g_linkedProgramState = 2;
int16_t g_savedLineCount = 0;
int16_t g_backupStatementCount = 0;
int16_t g_backupCurrentStatement = 0;
uint16_t g_blockSelectionMemory[kBlockSelectionTypes][kBlockSelectionWords] = {};

ProgramKindScope::ProgramKindScope(uint16_t kind)
    : kind_(g_programKind), units_(g_headerUnits), bytes_(g_headerBytes) {
    g_programKind = kind;
    g_headerUnits = kind == 2 ? 9 : 7;
    g_headerBytes = static_cast<uint16_t>(4 * g_headerUnits);
}

ProgramKindScope::~ProgramKindScope() {
    g_programKind = kind_;
    g_headerUnits = units_;
    g_headerBytes = bytes_;
}

void clearBlockContext(BlockContext& context) {
    // An undo copy belongs to the block it was taken from: restored into
    // another block it would replace that block by the old one.
    freeBlockBackup(context);
    context.statementCount = 0;
    context.currentStatement = 0;
    context.workStatement = 0;
    fillLargeBuffer(context.statementKinds, 0, kMaxStatements * 4);
    fillLargeBuffer(context.statementFields, 0, kMaxStatements * 5);
    fillLargeBuffer(context.image, 0, kMaxStatements * sizeof(Statement));
    fillLargeBuffer(context.statementTexts, 0, kMaxStatements * 16);
    fillLargeBuffer(context.labelNames, 0, kLabelsCleared * 16);
    fillLargeBuffer(context.labelNumbers, 0, kLabelsCleared * sizeof(uint16_t));
    context.labelNumbers[0] = kLabelEndMark;
}

void clearAllocationTable(BlockContext& context) {
    fillLargeBuffer(context.operandWords, 0, kAllocationSlots * sizeof(uint16_t));
    fillLargeBuffer(context.longTextIndex, 0xFF, kAllocationSlots * sizeof(int16_t));
    fillLargeBuffer(context.workArea, 0, kWorkAreaBytes);
    fillLargeBuffer(context.sectionTable, 0, kSectionWordsUsed * sizeof(uint16_t));
    context.longTextCount = 0;
}
