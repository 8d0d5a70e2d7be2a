// The block structure check: a program block must end with "BE" and hold
// no other, its brackets must balance within the nesting depth of the
// program kind, jumps must reach labels and stand outside brackets, the
// parameter lines of calls must hold operands, consecutive statements must
// follow each other in a permitted order, and every operand must pass the
// operand check.  The first error stops the check, or, when counting, every
// error is counted.
#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>

#include "lang/lang.h"
#include "lang/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

uint16_t g_blockCheckError = 0;
int16_t g_blockCheckStatement = 0;
int16_t g_sequenceErrorStatement = 0;

namespace {

// Header units read by the check: word 2 (flags, parameter count) and word
// 3 (identity) in unit 1, word 9 (length) in unit 4.
constexpr std::size_t kFlagsUnit = 1;
constexpr std::size_t kLengthUnit = 4;
constexpr std::size_t kHeaderUnitsRead = kLengthUnit + 1;

constexpr uint16_t kLockedOrDataFlag = 0x02;        // fail-safe word 2
constexpr uint16_t kStandardDataTypeBit = 0x0800;   // standard word 3

// Bracket depth allowed: 7 in a standard program, 3 in a fail-safe one.
constexpr int kStandardDepth = 7;
constexpr int kFailSafeDepth = 3;

// The order of statements, in statementSequenceTable.
using SequenceTable = std::array<std::array<uint8_t, kSequenceGroups>, kSequenceGroups>;

struct SequenceRow {
    int previous;
    std::initializer_list<int> next;
};

constexpr SequenceTable buildSequenceTable() {
    // Rows 7, 14, 18, 19 ("BE", always the last one checked) and 20 permit
    // nothing; groups 0 and 22 are passed over before the table is read.
    const SequenceRow rows[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 15, 16, 17, 19, 23, 24}},
        {1, {0, 3, 4, 5, 6, 8, 9, 13, 16, 17, 24}},
        {2, {0, 1, 2, 3, 4, 5, 6, 8, 11}},
        {3, {0, 3, 4, 5, 6, 8, 9, 13, 16, 17, 24}},
        {4, {0, 1, 2, 3, 4, 5, 6, 8, 11, 24}},
        {5, {0, 3, 4, 5, 6, 8, 9, 13, 16, 17, 24}},
        {6, {0, 1, 2, 3, 4, 5, 6, 8, 11, 24}},
        {8, {0, 1, 3, 4, 5, 6, 11, 24}},
        {9, {0, 1, 2, 9, 10, 11, 12, 13, 15, 16, 19, 21, 22, 23, 24}},
        {10, {0, 1, 2, 10, 11, 12, 15, 19, 23, 24}},
        {11, {0, 3, 4, 5, 6, 8, 9, 13, 16, 17, 24}},
        {12, {0, 1, 2, 10, 11, 12, 15, 19, 23}},
        {13, {0, 1, 2, 9, 10, 11, 12, 13, 15, 16, 19, 23, 24}},
        {15, {0, 1, 2, 10, 11, 12, 15, 19, 21, 22, 23, 24}},
        {16, {0, 1, 2, 10, 11, 12, 15, 19, 21, 22, 23, 24}},
        {17, {0, 3, 4, 5, 6, 8, 9, 13, 16, 17, 23, 24}},
        {21, {22}},
        {22, {0, 1, 2, 9, 10, 11, 12, 13, 15, 16, 19, 22, 23, 24}},
        {23, {0, 1, 2, 9, 10, 11, 12, 15, 16, 19, 23, 24}},
        {24, {0, 1, 2, 9, 10, 11, 12, 13, 15, 16, 19, 23, 24}},
    };
    SequenceTable table{};
    for (const SequenceRow& row : rows)
        for (int next : row.next) table[static_cast<std::size_t>(row.previous)][static_cast<std::size_t>(next)] = 1;
    return table;
}

}  // namespace

const SequenceTable statementSequenceTable = buildSequenceTable();

namespace {

// ---------------------------------------------------------------------------
// One run of the check
// ---------------------------------------------------------------------------

// Classes the phases test by range or name.
constexpr int16_t kFirstJump = 80;   // "SPA" .. "SPP"
constexpr int16_t kLastJump = 85;
constexpr int16_t kOpenL = 25;       // "L(", "U(", "O("
constexpr int16_t kOpenO = 27;
constexpr int16_t kClose = 28;       // ")"

constexpr uint8_t kGroupNone = 0;
constexpr uint8_t kGroupCallPart = 22;
constexpr uint8_t kGroupCall = 15;
constexpr uint8_t kGroupConditionalCall = 16;

// Instructions that may stand inside brackets, by class.
constexpr bool permittedInBracketsByRule(int cls) {
    return (cls >= 0 && cls <= 9) || (cls >= 40 && cls <= 45) || cls == 86 || cls == iclass::kNop1 ||
           cls == iclass::kEmptyStatement;
}

constexpr std::array<bool, kInstructionClassCount> buildPermittedInBrackets() {
    std::array<bool, kInstructionClassCount> table{};
    for (int cls = 0; cls < kInstructionClassCount; ++cls) table[static_cast<std::size_t>(cls)] = permittedInBracketsByRule(cls);
    return table;
}
constexpr auto kPermittedInBrackets = buildPermittedInBrackets();

bool permittedInBrackets(int16_t cls) {
    return cls >= 0 && cls < kInstructionClassCount && kPermittedInBrackets[static_cast<std::size_t>(cls)];
}

class StructureCheck {
public:
    StructureCheck(std::span<const Statement> image, bool counting)
        : image_(image), counting_(counting) {}

    int16_t run(bool withOperands);
    uint16_t errors() const { return errors_; }

private:
    // Records an error: the first one of a normal run stops the check, a
    // counting run counts it and goes on.
    void report(uint16_t message, int statement) {
        if (counting_) {
            ++errors_;
            return;
        }
        if (stopped_) return;
        g_blockCheckError = message;
        g_blockCheckStatement = static_cast<int16_t>(statement);
        errors_ = 1;
        stopped_ = true;
    }
    void classify();
    void checkEndAndLabels();
    void checkBracketsAndJumps();
    void checkOrder();
    void checkOperands();
    void checkCodeWords();
    uint16_t parameterType(const Statement& statement) const;

    std::span<const Statement> image_;
    bool counting_;
    bool stopped_ = false;
    uint16_t errors_ = 0;
    int start_ = 0;       // s0, the first statement
    int length_ = 0;      // L, header word 9
    int end_ = 0;         // E, the block end statement
    int lastLabel_ = -1;  // number of the last segment or label statement
    // The class of each unit s0 .. L - 1; the check never needs more room
    // than a block may have, so nothing is allocated.
    std::array<int16_t, kMaxStatements> classes_{};
};

int16_t StructureCheck::run(bool withOperands) {
    g_blockCheckError = 0;
    g_blockCheckStatement = 0;
    if (image_.size() < kHeaderUnitsRead) {
        report(msg::kNoMemory, 0);
        return 2;
    }
    const uint16_t flags = image_[kFlagsUnit].code;
    const uint16_t identity = image_[kFlagsUnit].operand;
    const bool standard = g_headerUnits == 7;
    if (standard ? (identity & kStandardDataTypeBit) != 0 : (flags & kLockedOrDataFlag) != 0) return 1;

    start_ = g_headerUnits + 2 * (flags >> 8);
    length_ = image_[kLengthUnit].operand;
    const std::size_t room = std::min(image_.size(), classes_.size());
    if (static_cast<std::size_t>(length_) > room) {
        report(msg::kNoMemory, start_);
        return 2;
    }
    // A block without statements has no "BE".
    if (length_ <= start_) {
        report(msg::kLastStatementNotBe, start_);
        return 0;
    }
    classify();
    checkEndAndLabels();
    if (!stopped_ && end_ >= 0) {
        checkBracketsAndJumps();
        if (!stopped_) checkOrder();
        if (!stopped_) withOperands ? checkOperands() : checkCodeWords();
    }
    return errors_ == 0 ? 1 : 0;
}

// Each unit's class from its code word; the unit behind a call is the
// call's parameter header, and the header's operand word counts the
// parameter lines behind it.
void StructureCheck::classify() {
    int i = start_;
    while (i < length_) {
        const int16_t cls = classifyInstruction(image_[static_cast<std::size_t>(i)].code);
        classes_[static_cast<std::size_t>(i++)] = cls;
        if ((cls != iclass::kCall && cls != iclass::kCallConditional) || i >= length_) continue;
        const uint16_t lines = image_[static_cast<std::size_t>(i)].operand;
        classes_[static_cast<std::size_t>(i++)] = iclass::kParameterHeader;
        for (uint32_t k = 0; k < lines && i < length_; ++k)
            classes_[static_cast<std::size_t>(i++)] = iclass::kParameterLine2;
    }
}

// The end: the last statement that is not empty must be "BE" (the first
// statement ends the search whatever it is); no "BE" in front of it; the
// number of the last segment or label statement is kept for the jumps.
void StructureCheck::checkEndAndLabels() {
    end_ = length_ - 1;
    while (end_ > start_ && classes_[static_cast<std::size_t>(end_)] == iclass::kEmptyStatement) --end_;
    if (classes_[static_cast<std::size_t>(end_)] != iclass::kBlockEnd) {
        report(msg::kLastStatementNotBe, end_);
        end_ = -1;  // nothing further is checked
        return;
    }
    for (int s = start_; s < end_ && !stopped_; ++s) {
        const int16_t cls = classes_[static_cast<std::size_t>(s)];
        if (cls == iclass::kBlockEnd) report(msg::kBlockEndBeforeEnd, s);
        if (cls == iclass::kSegmentOrLabel) lastLabel_ = image_[static_cast<std::size_t>(s)].code & 0x1FF;
    }
}

void StructureCheck::checkBracketsAndJumps() {
    const int limit = g_headerUnits == 7 ? kStandardDepth : kFailSafeDepth;
    int depth = 0;
    for (int s = start_; s <= end_ && !stopped_; ++s) {
        const int16_t cls = classes_[static_cast<std::size_t>(s)];
        const Statement& statement = image_[static_cast<std::size_t>(s)];
        const bool inside = depth > 0;
        if (permittedInBrackets(cls)) continue;
        if (cls >= kOpenL && cls <= kOpenO) {
            if (++depth > limit) report(msg::kBracketsTooDeep, s);
        } else if (cls == kClose) {
            if (--depth < 0) report(msg::kBracketNotOpened, s);
        } else if (cls >= kFirstJump && cls <= kLastJump) {
            const auto label = static_cast<int16_t>(statement.operand);
            if (inside) {
                report(msg::kNotPermittedInBrackets, s);
            } else if (label < 0 || label > lastLabel_) {
                report(msg::kJumpLabelMissing, s);
            }
        } else if (cls == iclass::kParameterLine2 || cls == iclass::kParameterLine1) {
            if (inside) {
                report(msg::kNotPermittedInBrackets, s);
            } else if (statement.code == kEmptyStatementCode || statement.code == 0xFFFF ||
                       statement.code == 0) {
                report(msg::kEmptyParameterLine, s);
            }
        } else if (inside) {
            report(msg::kNotPermittedInBrackets, s);
        }
    }
}

// The attribute group of each statement must permit the next one's; the
// statements of groups 0 and 22 are passed over.
void StructureCheck::checkOrder() {
    int previous = -1;
    for (int s = start_; s <= end_ && !stopped_; ++s) {
        const int16_t cls = classes_[static_cast<std::size_t>(s)];
        int group = getClassAttribute(cls);
        if (group == kGroupNone || group == kGroupCallPart) continue;
        if (group == kGroupCall && cls == iclass::kCallConditional) group = kGroupConditionalCall;
        if (previous >= 0 &&
            statementSequenceTable[static_cast<std::size_t>(previous)][static_cast<std::size_t>(group)] == 0) {
            g_sequenceErrorStatement = static_cast<int16_t>(s);
            report(msg::kStatementOrder, s);
        }
        previous = group;
    }
}

// The type word of the block parameter an area-0 operand names; 0 for
// any other operand and for a number beyond the block's parameters.
uint16_t StructureCheck::parameterType(const Statement& statement) const {
    const uint32_t p = statement.operand & 0xFFu;
    const uint32_t count = image_[kFlagsUnit].code >> 8;
    if ((statement.code & 0x00F0) != 0 || p == 0 || p > count) return 0;
    return image_[static_cast<std::size_t>(g_headerUnits + 2 * (p - 1))].code;
}

void StructureCheck::checkOperands() {
    for (int s = start_; s <= end_ && !stopped_; ++s) {
        const Statement& statement = image_[static_cast<std::size_t>(s)];
        const uint16_t result = validateOperand(classes_[static_cast<std::size_t>(s)], statement.code,
                                                statement.operand, parameterType(statement));
        if (result > opcheck::kExtendedRange) report(result, s);
    }
}

// Without the operand check a code word that the program kind does not
// know would pass every phase; such a word is refused as the operand check
// refuses it.
void StructureCheck::checkCodeWords() {
    for (int s = start_; s <= end_ && !stopped_; ++s) {
        if (classes_[static_cast<std::size_t>(s)] >= kOperandRuleClassCount) continue;
        if (!isInstructionPermitted(image_[static_cast<std::size_t>(s)].code)) report(msg::kOperandNotPermitted, s);
    }
}

}  // namespace

int16_t checkBlockStructure(std::span<const Statement> image, bool withOperands) {
    StructureCheck check(image, false);
    return check.run(withOperands);
}

uint16_t countBlockErrors(std::span<const Statement> image) {
    StructureCheck check(image, true);
    check.run(true);
    return check.errors();
}

uint16_t checkBlock(BlockContext& context, int16_t mode) {
    if (context.image == nullptr) {
        g_blockCheckError = msg::kNoMemory;
        showMessage(kMsgLine, msg::kNoMemory);
        return 0;
    }
    Statement& lengthUnit = context.image[kLengthUnit];
    context.statementCount = static_cast<int16_t>(lengthUnit.operand);
    const int16_t result =
        checkBlockStructure(std::span<const Statement>(context.image, kMaxStatements),
                            mode != blockcheck::kWithoutOperands);
    if (result == 1) return 1;
    if (result == 2) {
        showMessage(kMsgLine, msg::kNoMemory);
        return 0;
    }
    if (mode == blockcheck::kAsk &&
        showMessage(kMsgQuestionNo, msg::kAcceptStructureErrorQuestion) == kAnswerYes) {
        if (lengthUnit.operand <= g_headerUnits) {
            const uint16_t units = getBlockType(context) == kKindData ? 2 : 1;
            lengthUnit.operand = static_cast<uint16_t>(g_headerUnits + units);
            context.statementCount = static_cast<int16_t>(lengthUnit.operand);
        }
        markBlockModified();
        return 1;
    }
    showMessage(kMsgLine, g_blockCheckError);
    context.currentStatement = g_blockCheckStatement;
    return 0;
}
