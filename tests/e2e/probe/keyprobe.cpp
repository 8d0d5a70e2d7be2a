// Key probe: runs the real terminal console and window library, shows a
// framed window, and writes each key code that the key reader gives (and
// each key that a paste put into the key queue) as a line into the log file
// named by its argument and into the window; its process number goes into
// the same name with ".pid" appended.  "Q" ends it.
#include <cstdio>
#include <string>

#include <unistd.h>

#include "platform/process.h"
#include "platform/terminal_console.h"
#include "shell/shell.h"
#include "ui/ui.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: keyprobe LOGFILE\n");
        return 2;
    }
    plat::installSignalHandlers();
    static plat::TerminalConsole terminal;
    plat::setConsole(&terminal);
    uint32_t mode = 0;
    terminal.getInputMode(mode);
    terminal.setInputMode(mode & ~(plat::kLineInput | plat::kEchoInput));

    std::FILE* log = std::fopen(argv[1], "w");
    if (log == nullptr) return 2;
    if (std::FILE* pid = std::fopen((std::string(argv[1]) + ".pid").c_str(), "w")) {
        std::fprintf(pid, "%d\n", static_cast<int>(getpid()));
        std::fclose(pid);
    }
    uint16_t window = kWinOnTop;
    setwindow(&window, 0x1F, 2, 0x1E, 10, 3, 60, 18);
    win_show(static_cast<int16_t>(window));
    win_writeText(static_cast<int16_t>(window), 2, 1, kAttrWindow, "Key probe: type keys, Q ends");
    int line = 0;
    auto report = [&](const std::string& text) {
        std::fprintf(log, "%s\n", text.c_str());
        std::fflush(log);
        win_repaintRow(static_cast<int16_t>(window), static_cast<int16_t>(3 + line % 13));
        win_writeText(static_cast<int16_t>(window), 2, static_cast<int16_t>(3 + line % 13),
                      kAttrWindow, text.c_str());
        ++line;
    };
    for (;;) {
        uint16_t flag = 0;
        const uint16_t key = readConsoleKey(&flag);
        if (key == 'Q') break;
        if (key != 0) report("K " + std::to_string(key));
        // Keys that a paste put into the key queue.
        for (uint16_t queued = pollKey(); queued != 0; queued = pollKey())
            report("P " + std::to_string(queued));
    }
    std::fclose(log);
    win_clearScreen(7);
    terminal.setInputMode(mode);
    terminal.restoreTerminal();
    return 0;
}
