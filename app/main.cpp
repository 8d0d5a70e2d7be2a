// The program's entry: the terminal becomes the console, and the program
// runs with the records of its whole run in this frame.
#include "platform/process.h"
#include "platform/terminal_console.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    plat::installSignalHandlers();
    static plat::TerminalConsole terminal;
    plat::setConsole(&terminal);
    MainFrame frame;
    return programMain(argc, argv, frame);
}
