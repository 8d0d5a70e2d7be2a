// The blocks a block calls: the call tree of a block collected into the
// table of blocks by number and type, reading every called program block
// from the project in turn.  The printouts "with internal blocks", the
// block deletion and the import of a block with its called blocks use it.
#include <cstdlib>
#include <cstring>

#include "print/print.h"
#include "lang/lang.h"
#include "shell/messages.h"
#include "ui/messages.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

constexpr int kLengthUnit = 4;           // header word 9 is the operand of unit 4
constexpr uint16_t kBlockParameterBits = 0xF0;
constexpr uint16_t kReadWithoutMessage = kTransferBlock | kTransferFileAlone | kTransferNoMissingMessage;
constexpr int kProgramBlockTypes = 4;    // OB, FB, PB, SB are read; DB only entered
// The block type codes of the table types O, F, P, S, D.
constexpr uint16_t kTypeCodes[kBlockTableTypes] = {0x80, 0x40, 0x20, 0x10, 0x08};

// The statements of the block in the context end at its length word, and
// never beyond the statement slots.
int16_t statementEnd(const BlockContext& context) {
    const int length = context.image[kLengthUnit].operand;
    return static_cast<int16_t>(length < kMaxStatements ? length : kMaxStatements);
}

// The called block of the call statement at index: its table type and
// number.  False when the statement names no block (an "A =" or a CAL of
// a parameter, whose operand word is no block number) or a number of 256
// and above.
bool calledBlock(const BlockContext& context, int16_t index, int& type, int& number) {
    const Statement& statement = context.image[index];
    const int16_t cls = rgetlsym(context, index);
    const bool parameterLine = cls == iclass::kParameterLine1 || cls == iclass::kParameterLine2;
    char mnemonic[kMnemonicTextSize] = {};
    char area[kAreaTextSize] = {};
    int16_t indirect = 0;
    decodeInstruction(statement, mnemonic, area, indirect, parameterLine ? 1 : 0);
    if (area[0] == '\0' || area[1] != 'B') return false;
    if (statement.operand >= 256) return false;
    type = blockTypeIndex(area[0]);
    number = statement.operand;
    return true;
}

// Enters every block that the block in the context calls and that is not
// in the table yet.
void enterCalledBlocks(uint16_t* table, const BlockContext& context) {
    int16_t index = static_cast<int16_t>(blockCodeStart(context));
    while (nextBlockCall(index, context)) {
        int type = 0;
        int number = 0;
        if (calledBlock(context, index, type, number)) {
            uint16_t& entry = table[number * kBlockTableTypes + type];
            if (entry == kBlockTableEmpty) entry = static_cast<uint16_t>(number);
        }
        ++index;
    }
}

// The first entry that is known but not read yet, types O, F, P, S and
// numbers from 0; -1 when there is none.
int nextUnscanned(const uint16_t* table) {
    for (int type = 0; type < kProgramBlockTypes; ++type)
        for (int number = 0; number < 256; ++number) {
            const uint16_t entry = table[number * kBlockTableTypes + type];
            if (entry != kBlockTableEmpty && (entry & kBlockScanned) == 0)
                return number * kBlockTableTypes + type;
        }
    return -1;
}

}  // namespace

int16_t blockTypeIndex(char letter) {
    switch (letter) {
        case 'O': return 0;
        case 'F': return 1;
        case 'P': return 2;
        case 'S': return 3;
        default: return 4;
    }
}

int16_t nextBlockCall(int16_t& index, const BlockContext& context) {
    const int16_t end = statementEnd(context);
    for (; index >= 0 && index < end; ++index) {
        const int16_t cls = rgetlsym(context, index);
        if (cls == 71 || cls == iclass::kCall || cls == iclass::kCallConditional) return 1;
        if ((cls == iclass::kParameterLine1 || cls == iclass::kParameterLine2) &&
            (context.image[index].code & kBlockParameterBits) == kBlockParameterBits)
            return 1;
    }
    return 0;
}

int16_t collectInternalBlocks(uint16_t* table, BlockContext& context, SessionRecord& session,
                              uint16_t& flags) {
    flags &= 0xFF00;
    const char* start = session.lastBlockName;
    if (start != nullptr && start[0] != '\0' && std::strlen(start) > 2) {
        const int number = std::atoi(start + 2);
        if (number >= 0 && number < 256)
            table[number * kBlockTableTypes + blockTypeIndex(start[0])] =
                static_cast<uint16_t>(number | kBlockScanned);
    }

    // The block in the context, then each block called and not read yet.
    bool loaded = true;
    for (;;) {
        if (loaded) {
            const uint16_t bits = blockAttributeBits(context, 2);
            if (bits != 0)
                flags = static_cast<uint16_t>(flags | (bits & 0xFF));
            else
                enterCalledBlocks(table, context);
        }
        const int next = nextUnscanned(table);
        if (next < 0) break;

        const int number = next / kBlockTableTypes;
        const int type = next % kBlockTableTypes;
        makeBlockName(kTypeCodes[type], static_cast<uint16_t>(number), session.lastBlockName);
        const auto readFlags = static_cast<uint16_t>(kReadWithoutMessage | (flags & kCollectWithoutCheckWord));
        loaded = transferBlockFile(readFlags, context, session, session.lastBlockName) == 1;
        // A read that failed emptied the context: it holds no block of that
        // name.
        if (!loaded) session.lastBlockName[0] = '\0';
        table[next] = static_cast<uint16_t>(table[next] | kBlockScanned | (loaded ? 0 : kBlockUnreadable));
        showMessage(kMsgRemoveByFlags, 0);

        const uint16_t key = pollKey();
        const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
        if (key == kKeyEsc || hotkey != 0) {
            if (showMessage(kMsgQuestionYes, msg::kStopQuestion) == kAnswerYes)
                return static_cast<int16_t>(hotkey);
        }
    }

    if (flags & kCollectNoSystemBlocks)
        for (int number : {0, 1, 2, 3, 6, 7, 8, 9})
            table[number * kBlockTableTypes + 4] = kBlockTableEmpty;
    return 1;
}
