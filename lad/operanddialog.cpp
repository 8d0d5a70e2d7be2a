// The operand dialog of the ladder editor: one statement-list line without
// its mnemonic field (operand, tag, long text) on which the user gives an
// element its operand by address or by tag.  Operand, tag and long text
// are brought into agreement with the allocation table by the same steps
// as the statement-list editor's line entry, and stored as it would store
// them; a long text without tag gets a tag made up from "TAG " and the
// operand.
#include <cstring>

#include "lad/editor.h"
#include "lad/messages.h"
#include "lang/codec.h"
#include "lang/stlentry.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/ui.h"

namespace {

constexpr int16_t kDialogNoOperandGroup = 11;
const OperandEntryStyle kDialogStyle{false, "TAG "};

bool isParameterLine(const BlockContext& block) {
    const uint8_t kind = block.statementKinds[block.currentStatement][0];
    return kind == 1 || kind == 2;
}

}  // namespace

bool dialogMnemonicPermitted(const char* mnemonic) {
    // The element's mnemonic stands for the code word the table gives it,
    // whatever the table says of typing it: LN, which the statement-list
    // editor does not take, is the normally closed contact that starts a
    // rung.  What counts is whether the program kind runs that code word.
    Statement probe;
    lookupMnemonic(probe, mnemonic);
    const bool known = mnemonic[0] == '\0' || probe.code != kEmptyStatementCode;
    return known && instructionPermitted(probe.code);
}

uint16_t runOperandDialog(int16_t window, char* mnemonic, char* operand, char* tag, char* longText,
                          Statement& statement, BlockContext& block, SessionRecord& session) {
    if (!isParameterLine(block) && !dialogMnemonicPermitted(mnemonic)) {
        showMessage(kMsgLine, msg::kLadOpNotPermitted);
        return 0;
    }
    // An instruction without operand is stored at once, without a field.
    if (!isParameterLine(block) && classifyMnemonic(mnemonic) == kDialogNoOperandGroup) {
        Statement st;
        lookupMnemonic(st, mnemonic);
        statement = st;
        markBlockModified();
        return 1;
    }
    // The statement changes only when the dialog stores: left any other
    // way, it keeps the words it had.
    Statement st = statement;
    uint16_t tableChanged = 0;
    const uint16_t r =
        runOperandEntry(window, mnemonic, operand, tag, longText, st, block, session, tableChanged, kDialogStyle);
    if (r == 1 || r == 3) {
        statement = st;
        markBlockModified();
        return r == 3 ? 6 : 1;
    }
    return r;
}

void drawOperandDialog(int16_t window, int16_t column, int16_t row, BlockContext& block, SessionRecord& session,
                       char* mnemonic, char* operand, char* tag, char* longText) {
    drawOperandEntry(window, column, row, mnemonic, operand, tag, longText, block, session, kDialogStyle);
}

uint16_t checkOperandDialog(BlockContext& block, SessionRecord& session, int16_t group, Statement& statement,
                            int16_t& field, char* mnemonic, char* operand, char* tag, char* longText,
                            uint8_t kindByte) {
    Statement built = statement;
    const int16_t back =
        checkOperandEntry(block, session, group, kindByte, field, mnemonic, operand, tag, longText, &built);
    if (back != 0) {
        field = back;
        return 0;
    }
    statement = built;
    return 1;
}
