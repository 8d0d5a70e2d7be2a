// The statement arrays of the BlockContext moved as a whole: an empty
// statement inserted, statements deleted, and the editors' one undo copy
// (the statements of a deletion, or the ladder editor's copy of the whole
// block) taken, put back and freed.
#include <algorithm>
#include <cstring>

#include "lang/lang.h"
#include "lang/messages.h"
#include "platform/memory.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

constexpr std::size_t kTextBytes = 16;
constexpr std::size_t kFieldBytes = 5;
constexpr std::size_t kKindBytes = 4;
constexpr int kLastIndex = kMaxStatements - 1;      // 520
// insertEditorLine opens no statement once the block holds this many.
constexpr int kInsertLimit = 520;
constexpr uint8_t kGroupCallPart = 22;

// The four parallel arrays of one set of statements: the block's own or
// the undo copy's.
struct Arrays {
    Statement* image;
    char (*texts)[kTextBytes];
    char (*fields)[kFieldBytes];
    uint8_t (*kinds)[kKindBytes];
};

Arrays blockArrays(BlockContext& context) {
    return {context.image, context.statementTexts, context.statementFields, context.statementKinds};
}

Arrays undoArrays(BlockContext& context) {
    return {context.undoImage, context.undoTexts, context.undoFields, context.undoKinds};
}

// Copies `count` entries from index `from` of one set to index `to` of
// another (or the same: the ranges may overlap).
void copyEntries(const Arrays& to, int toIndex, const Arrays& from, int fromIndex, int count) {
    if (count <= 0) return;
    const auto n = static_cast<std::size_t>(count);
    std::memmove(to.image + toIndex, from.image + fromIndex, n * sizeof(Statement));
    std::memmove(to.texts[toIndex], from.texts[fromIndex], n * kTextBytes);
    std::memmove(to.fields[toIndex], from.fields[fromIndex], n * kFieldBytes);
    std::memmove(to.kinds[toIndex], from.kinds[fromIndex], n * kKindBytes);
}

void zeroEntries(const Arrays& arrays, int first, int count) {
    if (count <= 0) return;
    const auto n = static_cast<std::size_t>(count);
    std::fill_n(arrays.image + first, n, Statement{});
    std::memset(arrays.texts[first], 0, n * kTextBytes);
    std::memset(arrays.fields[first], 0, n * kFieldBytes);
    std::memset(arrays.kinds[first], 0, n * kKindBytes);
}

// Allocates the undo copy's four arrays with `count` entries each: true,
// or false after message 62 with none of them kept.
bool allocateUndoCopy(BlockContext& context, int count) {
    const auto n = static_cast<std::size_t>(count);
    context.undoImage = static_cast<Statement*>(plat::allocateZeroed(n * sizeof(Statement)));
    context.undoTexts = static_cast<char(*)[kTextBytes]>(plat::allocateZeroed(n * kTextBytes));
    context.undoFields = static_cast<char(*)[kFieldBytes]>(plat::allocateZeroed(n * kFieldBytes));
    context.undoKinds = static_cast<uint8_t(*)[kKindBytes]>(plat::allocateZeroed(n * kKindBytes));
    if (context.undoImage != nullptr && context.undoTexts != nullptr && context.undoFields != nullptr &&
        context.undoKinds != nullptr)
        return true;
    freeBlockBackup(context);
    showMessage(kMsgLine, msg::kNoMemoryForUndoCopy);
    return false;
}

}  // namespace

uint16_t insertEditorLine(BlockContext& context) {
    const int current = context.currentStatement;
    // No statement can stand there: nothing to open.
    if (current < 0 || current > kLastIndex) return 1;
    if (context.statementKinds[current][0] != 0) {
        showMessage(kMsgLine, msg::kNotOnParameterLine);
        return 0;
    }
    trimStatementCount(context);
    const int count = context.statementCount;
    if (current > count - 1) return 1;
    if (count >= kInsertLimit) {
        showMessage(kMsgLine, msg::kBlockFull);
        return 0;
    }
    if (getClassAttribute(rgetlsym(context, static_cast<int16_t>(current))) == kGroupCallPart) {
        showMessage(kMsgLine, msg::kNotOnParameterLine);
        return 0;
    }
    const Arrays arrays = blockArrays(context);
    copyEntries(arrays, current + 1, arrays, current, count - current);
    context.image[current] = Statement{kEmptyStatementCode, 0};
    std::memset(context.statementKinds[current], 0, kKindBytes);
    std::memset(context.statementTexts[current], 0, kTextBytes);
    context.statementFields[current][0] = '\0';
    context.statementCount = static_cast<int16_t>(count + 1);
    return 1;
}

void deleteEditorLines(BlockContext& context, int16_t n) {
    const int current = context.currentStatement;
    if (current < 0 || current > kLastIndex) return;
    const int deleted = std::min<int>(n, kInsertLimit - current);
    if (deleted <= 0) return;
    const Arrays arrays = blockArrays(context);
    copyEntries(arrays, current, arrays, current + deleted, kMaxStatements - current - deleted);
    zeroEntries(arrays, kMaxStatements - deleted, deleted);
    context.statementCount = static_cast<int16_t>(context.statementCount - deleted);
}

void saveDeletedLines(BlockContext& context, int16_t first, int16_t n) {
    freeBlockBackup(context);
    if (first < 0 || first > kLastIndex || n <= 0) return;
    const int count = std::min<int>(n, kMaxStatements - first);
    if (!allocateUndoCopy(context, count)) return;
    g_savedLineCount = static_cast<int16_t>(count);
    copyEntries(undoArrays(context), 0, blockArrays(context), first, count);
}

uint16_t undoDeletedLines(BlockContext& context) {
    const int saved = g_savedLineCount;
    if (saved <= 0 || context.undoImage == nullptr) {
        showMessage(kMsgStandingPrompt, msg::kNothingToUndo);
        return 0;
    }
    const int current = context.currentStatement;
    const int count = context.statementCount;
    // Statements added since the deletion may leave no room for the saved
    // ones: the copy is kept for a later try.
    if (current < 0 || std::max(count, current) + saved > kMaxStatements) {
        showMessage(kMsgLine, msg::kBlockLimitExceeded);
        return 0;
    }
    if (showMessage(kMsgQuestionYes, msg::kUndoDeletionQuestion) != kAnswerYes) return 0;
    const Arrays arrays = blockArrays(context);
    copyEntries(arrays, current + saved, arrays, current, count - current);
    copyEntries(arrays, current, undoArrays(context), 0, saved);
    markBlockModified();
    context.statementCount = static_cast<int16_t>(std::max(count, current) + saved);
    freeBlockBackup(context);
    return 1;
}

void saveBlockBackup(BlockContext& context) {
    freeBlockBackup(context);
    const int count = std::min<int>(context.statementCount, kMaxStatements);
    if (count <= 0) return;
    if (!allocateUndoCopy(context, count)) return;
    g_backupStatementCount = static_cast<int16_t>(count);
    g_backupCurrentStatement = context.currentStatement;
    copyEntries(undoArrays(context), 0, blockArrays(context), 0, count);
}

uint16_t restoreBlockBackup(BlockContext& context) {
    const int saved = g_backupStatementCount;
    if (saved <= 0 || context.undoImage == nullptr) {
        showMessage(kMsgStandingPrompt, msg::kNothingToUndo);
        return 0;
    }
    if (showMessage(kMsgQuestionYes, msg::kRestoreBlockQuestion) != kAnswerYes) return 0;
    // Everything behind the copy is cleared, also the statements that were
    // added since it was taken, so that none of them comes back.
    const Arrays arrays = blockArrays(context);
    copyEntries(arrays, 0, undoArrays(context), 0, saved);
    zeroEntries(arrays, saved, kMaxStatements - saved);
    context.statementCount = static_cast<int16_t>(saved);
    context.currentStatement = g_backupCurrentStatement;
    freeBlockBackup(context);
    return 1;
}

void freeBlockBackup(BlockContext& context) {
    plat::freeMemory(context.undoImage);
    plat::freeMemory(context.undoTexts);
    plat::freeMemory(context.undoFields);
    plat::freeMemory(context.undoKinds);
    context.undoImage = nullptr;
    context.undoTexts = nullptr;
    context.undoFields = nullptr;
    context.undoKinds = nullptr;
    g_savedLineCount = 0;
    g_backupStatementCount = 0;
    g_backupCurrentStatement = 0;
}
