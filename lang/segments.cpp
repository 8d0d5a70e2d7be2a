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
#include <cstdio>
#include <cstring>
#include <string>

#include "lang/lang.h"
#include "lang/messages.h"
#include "lang/segments.h"
#include "platform/calltrace.h"
#include "shell/mainloop.h"
#include "shell/shell.h"
#include "ui/field.h"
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

namespace {

bool isSegmentAt(const BlockContext& context, int s) {
    if (s < 0 || s >= lastStatementBound(context)) return false;
    if (context.statementKinds != nullptr && context.statementKinds[s][0] != 0) return false;
    return classifyInstruction(context.image[s].code) == iclass::kSegmentOrLabel;
}

int segmentNumberAt(const BlockContext& context, int s) { return context.image[s].code & kSegmentNumberMask; }

void setSegmentNumber(BlockContext& context, int s, int n) {
    context.image[s].code = static_cast<uint16_t>(kSegmentCode | (n & kSegmentNumberMask));
}

// Adds delta to every jump operand from the code start that is a segment
// number of at least `from` (unresolved labels keep their operands).
void shiftJumps(BlockContext& context, int from, int delta) {
    const int end = lastStatementBound(context);
    for (int s = firstCodeStatement(context); s < end; ++s) {
        if (!isJump(context, s)) continue;
        const auto operand = static_cast<int16_t>(context.image[s].operand);
        if (operand >= from) context.image[s].operand = static_cast<uint16_t>(operand + delta);
    }
}

// The same for the label numbers of the labels that carry a segment.
void shiftLabels(BlockContext& context, int from, int delta) {
    const int16_t count = countLabelEntries(context);
    for (int16_t i = 0; i < count; ++i) {
        const auto n = static_cast<int16_t>(context.labelNumbers[i]);
        if (n >= from) context.labelNumbers[i] = static_cast<uint16_t>(n + delta);
    }
}

// Gives the jumps whose operand is `from` the operand `to`; true when any.
bool retargetJumps(BlockContext& context, int16_t from, int16_t to) {
    bool changed = false;
    const int end = lastStatementBound(context);
    for (int s = firstCodeStatement(context); s < end; ++s) {
        if (isJump(context, s) && static_cast<int16_t>(context.image[s].operand) == from) {
            context.image[s].operand = static_cast<uint16_t>(to);
            changed = true;
        }
    }
    return changed;
}

// Renumbers the segment statements behind x from `first` on, in block
// order; one that did not carry the number expected of it (first + offset,
// first + offset + 1 ...) is reported with message 200.  True when there
// was any segment statement behind x.
bool renumberBehind(BlockContext& context, int x, int first, int offset) {
    bool any = false;
    int n = first;
    const int end = lastStatementBound(context);
    for (int s = x + 1; s < end; ++s) {
        if (!isSegmentAt(context, s)) continue;
        any = true;
        if (segmentNumberAt(context, s) != n + offset) showMessage(kMsgLine, msg::kSegmentNumberCorrected);
        setSegmentNumber(context, s, n);
        ++n;
    }
    return any;
}

// The entry of the label that segment n carries (non-empty text), or -1.
int16_t labelOfSegment(const BlockContext& context, int n) {
    const int16_t count = countLabelEntries(context);
    for (int16_t i = 0; i < count; ++i) {
        if (context.labelNames[i][0] != '\0' && static_cast<int16_t>(context.labelNumbers[i]) == n) return i;
    }
    return -1;
}

}  // namespace

int16_t segmentStatementNumber(const BlockContext& context, int16_t index) {
    return isSegmentAt(context, index) ? static_cast<int16_t>(segmentNumberAt(context, index)) : -1;
}

uint16_t numberNewSegment(BlockContext& context, int16_t codeStart, int16_t index) {
    const int x = index;
    for (int s = lastStatementBound(context) - 1; s >= codeStart; --s) {
        if (s == x || !isSegmentAt(context, s)) continue;
        if (segmentNumberAt(context, s) >= kMaxSegmentNumber) {
            showMessage(kMsgLine, msg::kNoFurtherSegment);
            context.image[x] = Statement{kEmptyStatementCode, 0};
            return 0;
        }
        break;
    }
    int n = 0;
    for (int s = x - 1; s >= codeStart; --s) {
        if (isSegmentAt(context, s)) {
            n = segmentNumberAt(context, s) + 1;
            break;
        }
    }
    setSegmentNumber(context, x, n);
    if (context.markedSegment >= n) ++context.markedSegment;
    if (renumberBehind(context, x, n + 1, -1)) {
        shiftLabels(context, n, 1);
        shiftJumps(context, n, 1);
    }
    return 1;
}

void releaseSegmentLabel(BlockContext& context, int16_t, int16_t index) {
    const int n = segmentNumberAt(context, index);
    const int16_t i = labelOfSegment(context, n);
    if (i < 0) return;
    if (retargetJumps(context, static_cast<int16_t>(n), static_cast<int16_t>(-(i + 1)))) {
        context.labelNumbers[i] = static_cast<uint16_t>(-(i + 1));
    } else {
        removeLabelEntry(context, i);
    }
}

uint16_t removeSegmentNumber(BlockContext& context, int16_t codeStart, int16_t index) {
    const int n = segmentNumberAt(context, index);
    if (context.markedSegment == n)
        context.markedSegment = -1;
    else if (context.markedSegment > n)
        --context.markedSegment;
    releaseSegmentLabel(context, codeStart, index);
    renumberBehind(context, index, n, 1);
    shiftLabels(context, n + 1, -1);
    shiftJumps(context, n + 1, -1);
    return 1;
}

uint16_t assignLabel(BlockContext& context, int16_t, int16_t index, const char* text) {
    const int n = segmentNumberAt(context, index);
    const int16_t found = findLabelByText(context, text);
    if (found >= 0) {
        const auto number = static_cast<int16_t>(context.labelNumbers[found]);
        if (number >= 0) {
            showMessage(kMsgLine, msg::kLabelExists);
            return 0;
        }
        retargetJumps(context, number, static_cast<int16_t>(n));
        context.labelNumbers[found] = static_cast<uint16_t>(n);
        return 1;
    }
    int16_t entry = labelOfSegment(context, n);
    if (entry < 0) {
        entry = countLabelEntries(context);
        if (entry >= kLabelEntries) {
            purgeUnusedLabels(context);
            entry = countLabelEntries(context);
            if (entry >= kLabelEntries) {
                showMessage(kMsgLine, msg::kNoFreeLabel);
                return 0;
            }
        }
        std::memset(context.labelNames[entry + 1], 0, 16);
        context.labelNumbers[entry + 1] = kLabelEndMark;
    }
    std::memset(context.labelNames[entry], 0, 16);
    std::strncpy(context.labelNames[entry], text, kLabelTextLength);
    context.labelNumbers[entry] = static_cast<uint16_t>(n);
    return 1;
}

uint16_t checkLabelKey(FieldEditData& data) {
    if (data.untouched == kFieldUntouched) return kFieldAccept;
    if (data.event == kFieldEventLeave) {
        std::size_t n = std::strlen(data.buffer);
        while (n > 0 && data.buffer[n - 1] == ' ') data.buffer[--n] = '\0';
    }
    if (data.key > 255 && data.key != kKeyDel && data.key != kKeyUp && data.key != kKeyRight &&
        data.key != kKeyDown)
        return kFieldReject;
    if (data.buffer[0] == ' ' && std::strspn(data.buffer, " ") == std::strlen(data.buffer)) return kFieldReject;
    return kFieldAccept;
}

uint16_t askSegmentOrLabel(BlockContext& context, int16_t codeStart, int16_t index) {
    const int n = segmentNumberAt(context, index);
    uint16_t handle = kWinOnTop;
    if (setwindow(&handle, g_colorEditorPassive, 2, g_colorEditorPassive, 10, 5, 25, 5) != 1) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 1;
    }
    const auto window = static_cast<int16_t>(handle);
    int16_t cursorColumn = 0;
    int16_t cursorRow = 0;
    win_getScreenCursor(&cursorColumn, &cursorRow);
    const uint16_t help = g_currentHelpNumber;
    g_currentHelpNumber = help::kLabelEditor;
    win_show(window);

    char number[8] = {};
    std::snprintf(number, sizeof number, "%d ", n);
    win_writeText(window, 1, 0, kAttrWindow, " Segment number:  ");
    win_writeText(window, 18, 0, kAttrWindow, number);
    win_writeText(window, 2, 2, kAttrWindow, "Label: ");
    const int16_t own = labelOfSegment(context, n);
    char old[kLabelTextLength + 1] = {};
    if (own >= 0) std::strncpy(old, context.labelNames[own], kLabelTextLength);
    win_writeText(window, 9, 2, kAttrWindow, old);

    char text[kLabelTextLength + 1] = {};
    std::memcpy(text, old, sizeof text);
    uint16_t hotkey = 0;
    int result = 0;
    int16_t caret = 0;
    for (;;) {
        FieldEditData data;
        const uint16_t r = editField(window, 9, 2, kAttrWindow, kLabelTextLength, caret, "______________", text,
                                     checkLabelKey, data, 0);
        // Left at its end, the field opens again there, so that typing on
        // beyond the last place stays there instead of starting over the
        // label's beginning; otherwise it opens again at its beginning.
        if (r != kFieldOutAtEnd && r != kFieldTypedPastEnd) caret = 0;
        if (r == kFieldEsc || r >= kHotkeyCommandBase) {
            hotkey = r;
            result = 0;
            break;
        }
        if (r != kFieldEnter) continue;
        // Trailing blanks do not belong to a label.
        for (std::size_t k = std::strlen(text); k > 0 && text[k - 1] == ' '; --k) text[k - 1] = '\0';
        if (std::strcmp(text, old) == 0) {
            result = 0;
            break;
        }
        if (text[0] == '\0') {
            result = 1;
            break;
        }
        const int16_t other = findLabelByText(context, text);
        if (other >= 0 && static_cast<int16_t>(context.labelNumbers[other]) >= 0) {
            showMessage(kMsgLine, msg::kLabelExists);
            continue;
        }
        result = own >= 0 ? 2 : 3;
        break;
    }
    switch (result) {
        case 0: {
            win_writeText(window, 9, 2, kAttrWindow, "                              ");
            win_writeText(window, 9, 2, kAttrWindow, old);
            break;
        }
        case 1: releaseSegmentLabel(context, codeStart, index); break;
        case 2:
            releaseSegmentLabel(context, codeStart, index);
            assignLabel(context, codeStart, index, text);
            break;
        case 3: assignLabel(context, codeStart, index, text); break;
        default: showMessage(kMsgLine, msg::kInternalError, "N2"); break;
    }
    win_close(window);
    win_setScreenCursor(cursorColumn, cursorRow);
    g_currentHelpNumber = help;
    return hotkey >= kHotkeyCommandBase ? hotkey : 1;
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
