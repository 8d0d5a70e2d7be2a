// Segment and label statements: the label table of the block and the
// operations that keep it and the jumps that name its labels together.
//
// The label table (labelNames, labelNumbers of the BlockContext) holds its
// entries from index 0; the first entry whose number is kLabelEndMark ends
// it, with an empty name.  An entry's number is the segment that carries
// the label, or -(i + 1) for the label of entry i that lost its segment
// while jumps still name it (an unresolved label).  A jump (classes 80 to
// 85) names its target by segment number, or an unresolved label by the
// same -(i + 1): removing entry i therefore raises every number and jump
// operand below -i by one, so that both stay together.
#include <cstring>
#include <string>

#include "lang/lang.h"
#include "lang/segments.h"
#include "platform/calltrace.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

bool isJumpClass(int16_t c) { return c >= kFirstJumpClass && c <= kLastJumpClass; }

// The class of statement s by its kind bytes: parameter lines and headers
// are no jumps.
bool isJump(const BlockContext& context, int s) {
    if (context.statementKinds != nullptr && context.statementKinds[s][0] != 0) return false;
    return isJumpClass(classifyInstruction(context.image[s].code));
}

int firstCodeStatement(const BlockContext& context) {
    const int32_t start = blockCodeStart(context);
    return start < 0 ? 0 : static_cast<int>(start);
}

int lastStatementBound(const BlockContext& context) {
    int count = context.statementCount;
    if (count > kMaxStatements) count = kMaxStatements;
    return count;
}

}  // namespace

int16_t countLabelEntries(const BlockContext& context) {
    int16_t i = 0;
    while (i < kLabelEntries && context.labelNumbers[i] != kLabelEndMark) ++i;
    return i;
}

int16_t findLabelByText(const BlockContext& context, const char* text) {
    const int16_t count = countLabelEntries(context);
    for (int16_t i = 0; i < count; ++i) {
        if (context.labelNames[i][0] != '\0' && std::strncmp(context.labelNames[i], text, 16) == 0) return i;
    }
    return -1;
}

bool isJumpStatement(const BlockContext& context, int16_t index) {
    if (index < 0 || index >= kMaxStatements) return false;
    return isJump(context, index);
}

uint16_t countJumpsTo(const BlockContext& context, uint16_t operand, int16_t except) {
    uint16_t n = 0;
    const int end = lastStatementBound(context);
    for (int s = firstCodeStatement(context); s < end; ++s) {
        if (s != except && isJump(context, s) && context.image[s].operand == operand) ++n;
    }
    return n;
}

void removeLabelEntry(BlockContext& context, int16_t entry) {
    const int16_t count = countLabelEntries(context);
    if (entry < 0 || entry >= count) return;
    // The entries behind it, the end mark included, move down by one.
    for (int16_t i = entry; i < count; ++i) {
        std::memcpy(context.labelNames[i], context.labelNames[i + 1], 16);
        context.labelNumbers[i] = context.labelNumbers[i + 1];
    }
    std::memset(context.labelNames[count], 0, 16);
    context.labelNumbers[count] = 0;
    for (int16_t i = entry; i < count - 1; ++i) {
        const auto n = static_cast<int16_t>(context.labelNumbers[i]);
        if (n < 0) context.labelNumbers[i] = static_cast<uint16_t>(n + 1);
    }
    const int end = lastStatementBound(context);
    for (int s = firstCodeStatement(context); s < end; ++s) {
        if (!isJump(context, s)) continue;
        const auto operand = static_cast<int16_t>(context.image[s].operand);
        if (operand < -entry) context.image[s].operand = static_cast<uint16_t>(operand + 1);
    }
}

void purgeUnusedLabels(BlockContext& context) {
    int16_t i = 0;
    while (i < countLabelEntries(context)) {
        const auto n = static_cast<int16_t>(context.labelNumbers[i]);
        if (n < 0 && countJumpsTo(context, context.labelNumbers[i], -1) == 0) {
            removeLabelEntry(context, i);
            continue;  // the entry that moved into its place
        }
        ++i;
    }
}

uint16_t runSegmentLabelOperation(uint16_t mode, BlockContext& context, SessionRecord&, int16_t index) {
    if (mode == 4) {
        purgeUnusedLabels(context);
        return 1;
    }
    if (mode > 2) {
        showMessage(kMsgLine, msg::kInternalError, "N1");
        return 0;
    }
    if (index < 0 || index >= kMaxStatements || index >= context.statementCount ||
        context.statementKinds[index][0] != 0 ||
        classifyInstruction(context.image[index].code) != iclass::kSegmentOrLabel)
        return 0;
    const auto start = static_cast<int16_t>(firstCodeStatement(context));
    switch (mode) {
        case 0: return numberNewSegment(context, start, index);
        case 1: return removeSegmentNumber(context, start, index);
        default: return askSegmentOrLabel(context, start, index);
    }
}
