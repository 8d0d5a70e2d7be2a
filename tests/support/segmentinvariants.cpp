/*
 * Checks that a block's segment numbers, label table, jumps and marked segment agree, and returns
 * the first disagreement as text, or an empty string. The statement pass comes first because its
 * segment count bounds every later check; the label count then bounds the unresolved jumps.
 */
#include "segmentinvariants.h"

#include <algorithm>

#include "lang/lang.h"
#include "lang/segments.h"
#include "shell/shell.h"

namespace testing_support {

std::string segmentInvariantFault(const BlockContext& context) {
    const int start = std::max<int>(blockCodeStart(context), 0);
    int segments = 0;
    for (int s = start; s < context.statementCount; ++s) {
        const int16_t n = segmentStatementNumber(context, static_cast<int16_t>(s));
        if (n < 0) continue;
        // Numbers must rise from 0 without gap or repeat: after 0 and 1, a 3 is reported with 2
        // expected.
        if (n != segments)
            return "statement " + std::to_string(s) + " carries segment " + std::to_string(n) + ", expected " +
                   std::to_string(segments);
        ++segments;
    }
    int labels = 0;
    while (labels < kLabelSlots && context.labelNumbers[labels] != kLabelEndMark) ++labels;
    if (labels > kLabelEntries) return "the label table has no end mark";
    for (int i = 0; i < labels; ++i) {
        const auto n = static_cast<int16_t>(context.labelNumbers[i]);
        if (n >= segments) return "label " + std::to_string(i) + " names segment " + std::to_string(n);
        // An unresolved entry holds its own index, negated and less one, so entry 2 must hold -3.
        if (n < 0 && n != -(i + 1)) return "unresolved label " + std::to_string(i) + " carries " + std::to_string(n);
    }
    for (int s = start; s < context.statementCount; ++s) {
        if (!isJumpStatement(context, static_cast<int16_t>(s))) continue;
        const auto operand = static_cast<int16_t>(context.image[s].operand);
        if (operand >= 0 && operand >= segments)
            return "jump " + std::to_string(s) + " names segment " + std::to_string(operand);
        if (operand < 0) {
            // Operand -3 leads back to entry 2, which must still hold -3.
            const int entry = -operand - 1;
            if (entry >= labels || static_cast<int16_t>(context.labelNumbers[entry]) != operand)
                return "jump " + std::to_string(s) + " names no unresolved label (" + std::to_string(operand) + ")";
        }
    }
    // With no segments, only -1 passes.
    if (context.markedSegment < -1 || context.markedSegment >= segments)
        return "the mark names segment " + std::to_string(context.markedSegment);
    return {};
}

}  // namespace testing_support
