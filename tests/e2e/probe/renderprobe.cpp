// Render probe: runs the real terminal console and window library and
// draws a ladder diagram through the ladder renderer into a window of the
// whole screen: a rung with a parallel branch, a box rung and a call box
// behind logic with an output behind it.  Its process number goes into the
// file named by its argument.  "Q" ends it and restores the terminal.
#include <cstdio>
#include <string>

#include <unistd.h>

#include "lad/grid.h"
#include "lad/render.h"
#include "lang/lang.h"
#include "platform/process.h"
#include "platform/terminal_console.h"
#include "shell/ownedcontext.h"
#include "shell/records.h"
#include "shell/shell.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

Statement instruction(const char* mnemonic, const char* area, const char* operand) {
    Statement s;
    lookupMnemonic(s, mnemonic);
    const int16_t group = classifyMnemonic(mnemonic);
    encodeOperandArea(s.code, group, area, 0);
    parseOperand(nullptr, s, operand, operandKindFromText(area, group), group, 0);
    return s;
}

void fillBlock(OwnedBlockContext& block) {
    g_programKind = 2;
    g_headerUnits = 9;
    g_headerBytes = 36;
    applyOperandTables(2);
    BlockContext& c = block.context;
    c.image[0] = Statement{0x5A5A, 0xA5A5};
    int s = g_headerUnits;
    auto put = [&](Statement st, uint8_t kind = 0) {
        c.image[s] = st;
        c.statementKinds[s][0] = kind;
        ++s;
    };
    // L E 1.0, O( L E 1.1 U E 1.2 ), U E 1.3, = A 2.0
    put(instruction("L", "E", "E  1.0"));
    put(instruction("O(", "", ""));
    put(instruction("L", "E", "E  1.1"));
    put(instruction("U", "E", "E  1.2"));
    put(instruction(")", "", ""));
    put(instruction("U", "E", "E  1.3"));
    put(instruction("=", "A", "A  2.0"));
    // L MW 10, +, T MW 12
    put(instruction("L", "MW", "MW 10.0"));
    put(instruction("+", "", ""));
    put(instruction("T", "MW", "MW 12.0"));
    // L E 1.4, CALC FB 10 with two parameter lines, = A 2.1
    put(instruction("L", "E", "E  1.4"));
    put(instruction("CALC", "FB", "FB 10"));
    put(Statement{0x3A17, 2}, 3);
    put(instruction("U", "E", "E  3.1"), 1);
    put(instruction("=", "A", "A  4.0"), 2);
    put(instruction("=", "A", "A  2.1"));
    put(instruction("BE", "", ""));
    c.statementCount = static_cast<int16_t>(s);
    c.image[4].operand = static_cast<uint16_t>(s);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: renderprobe PIDFILE\n");
        return 2;
    }
    plat::installSignalHandlers();
    static plat::TerminalConsole terminal;
    plat::setConsole(&terminal);
    uint32_t mode = 0;
    terminal.getInputMode(mode);
    terminal.setInputMode(mode & ~(plat::kLineInput | plat::kEchoInput));
    if (std::FILE* pid = std::fopen(argv[1], "w")) {
        std::fprintf(pid, "%d\n", static_cast<int>(getpid()));
        std::fclose(pid);
    }

    // The colours the program's settings give; a cell line ends at an
    // attribute 0.
    g_colorEditorPassive = 0x1F;
    g_colorEditorActive = 0x70;
    g_colorErrorMessage = 0x4F;
    static OwnedBlockContext block;
    fillBlock(block);
    SessionRecord session;
    LadderView view;
    view.session = &session;
    int status = 0;
    if (allocEditorTables(block.tables, 0) == 0 || kscan(block.context, block.tables, view) != 1) {
        status = 3;
    } else {
        uint16_t window = kWinOnTop;
        setwindow(&window, 0x1F, 0, 0x1F, 0, 0, 80, 25);
        win_show(static_cast<int16_t>(window));
        block.tables.firstLine = 0;
        ladRedraw(static_cast<int16_t>(window), block.context, block.tables, view, 0, ladrender::kWholeWindow, 0);
        for (;;) {
            uint16_t flag = 0;
            if (readConsoleKey(&flag) == 'Q') break;
        }
        freeEditorTables(block.tables, 0);
    }
    win_clearScreen(7);
    terminal.setInputMode(mode);
    terminal.restoreTerminal();
    return status;
}
