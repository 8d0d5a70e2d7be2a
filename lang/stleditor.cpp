// The pieces of the STL editor that its display and cursor build on: the
// insertion of an empty statement, which moves every statement behind it
// up by one place with its text, kind bytes and field.
#include <cstring>

#include "lang/lang.h"
#include "lang/messages.h"
#include "lang/stldisplay.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

constexpr std::size_t kTextBytes = 16;
constexpr std::size_t kFieldBytes = 5;
constexpr std::size_t kKindBytes = 4;

}  // namespace

uint16_t insertStatementAt(BlockContext& context, int16_t index) {
    const int count = context.statementCount;
    // Only a place inside the block or directly behind it takes a statement.
    if (index < 0 || index > count || index >= kMaxStatements ||
        context.statementKinds[index][0] != 0) {
        showMessage(kMsgStandingPrompt, msg::kInsertionNotPossible);
        return 0;
    }
    if (count >= kMaxStatements) {
        showMessage(kMsgStandingPrompt, msg::kBlockLimitExceeded);
        return 0;
    }
    const auto moved = static_cast<std::size_t>(count - index);
    std::memmove(context.image + index + 1, context.image + index, moved * sizeof(Statement));
    std::memmove(context.statementTexts[index + 1], context.statementTexts[index], moved * kTextBytes);
    std::memmove(context.statementKinds[index + 1], context.statementKinds[index], moved * kKindBytes);
    std::memmove(context.statementFields[index + 1], context.statementFields[index], moved * kFieldBytes);
    context.image[index] = Statement{kEmptyStatementCode, 0};
    std::memset(context.statementTexts[index], 0, kTextBytes);
    std::memset(context.statementKinds[index], 0, kKindBytes);
    std::memset(context.statementFields[index], 0, kFieldBytes);
    context.statementCount = static_cast<int16_t>(count + 1);
    return 1;
}
