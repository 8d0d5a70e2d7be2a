#include <gtest/gtest.h>
#include <cstdio>
#include "lang/lang.h"
#include "programkind.h"
#include "shell/shell.h"
TEST(Probe, Texts) {
    testing_support::ProgramKind kind(3);
    applyOperandTables(3);
    struct {uint16_t code; uint16_t op;} cases[] = {{0x0420,1},{0x0448,10},{0xE010,5},{0x0458,2},{0x0470,5},{0x0478,5},{0x0494,3},{0x0454,3},{0x0444,8},{0x0434,0x18},{0x0488,7},{0xF820,0},{0x0418,4},{0x0428,4}};
    for (auto c : cases) {
        char mnemonic[kMnemonicTextSize] = {}; char area[kAreaTextSize] = {}; int16_t ind = 0;
        decodeInstruction(Statement{c.code, c.op}, mnemonic, area, ind, 0);
        int16_t k = operandKindFromText(area, 36);
        std::string t = formatOperandText(Statement{c.code, c.op}, k, 36, nullptr);
        uint16_t chk = formatOperand(nullptr, Statement{c.code, c.op}, k, 36, nullptr);
        std::printf("%04X %u: mn='%s' area='%s' kind=%d text='%s' chk=%u\n", c.code, c.op, mnemonic, area, k, t.c_str(), chk);
    }
    const char* texts[] = {"E  0.1", "MW 10", "MW 010", "DB 5", "DB 005", "DW 2", "EB 1.08", "MB 8", "T  5", "TW 5"};
    for (auto t : texts) {
        char area[3]; getOperandPrefix(t, area); int16_t k = operandKindFromText(area, 36);
        char buf[21]; std::snprintf(buf, sizeof buf, "%s", t); toOperandFieldForm(buf, 36);
        Statement st{0x400, 0}; uint16_t enc = encodeOperandArea(st.code, 36, area, 0);
        uint16_t p = parseOperand(nullptr, st, buf, k, 36, 0);
        std::printf("'%s' area '%s' kind %d form '%s' enc %u parse %u code %04X op %u areabyte %02X\n", t, area, k, buf, enc, p, st.code, st.operand, operandAreaByte(k,false));
    }
}
