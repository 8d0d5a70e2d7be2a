// The dynamic program display and its polling: zlkvg runs on an 80 x 25
// pseudo-terminal with COM1 pointed at the controller simulator (a thread
// of this program), which holds OB001 and a trigger naming it.  The program
// goes "On-line", "Dynamic program display", "Last displayed block", and
// is measured for five seconds each: the display idle, the recording
// running (after three seconds of it), and back in the online menu; then
// "Display variables" on the controller's table of one flag word, with its
// status running (F4).  Reported: zlkvg's CPU time (user and system) and
// its share of one core, and the value requests (1566, and 42 for the
// variables) answered in each span.  Expected: below 2 % of a core and at
// most 26 value requests in five seconds.
//
//     status_poll_idle [seconds]
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lang/lang.h"
#include "lang/statement.h"
#include "programrun.h"
#include "shell/byteorder.h"
#include "shell/paths.h"
#include "sim/simulator.h"

namespace {

using benchprogram::Clock;
using benchprogram::cpuSeconds;
using benchprogram::startProgramOnController;
using benchprogram::Terminal;
namespace fs = std::filesystem;

// "U E 1.0", "= A 1.0" and the like through the instruction codec.
Statement statement(const char* mnemonic, const char* area = "", const char* operand = "") {
    Statement s;
    lookupMnemonic(s, mnemonic);
    if (area[0] == '\0') return s;
    const int16_t group = classifyMnemonic(mnemonic);
    encodeOperandArea(s.code, group, area, 0);
    parseOperand(nullptr, s, operand, operandKindFromText(area, group), group, 0);
    return s;
}

// OB001 of a standard program in the controller's order.
std::vector<uint8_t> controllerOb001() {
    ProgramKindScope kind(3);
    std::vector<uint16_t> words(14, 0);
    words[0] = 0x5A5A;
    words[1] = 0xA5A5;
    words[2] = 0x50;  // a standard program block
    words[3] = kBlockOB | 1;
    for (int i = 0; i < 20; ++i) {
        const Statement s = i % 2 == 0 ? statement("U", "E", "E  1.0") : statement("=", "A", "A  1.0");
        words.push_back(s.code);
        words.push_back(s.operand);
    }
    const Statement end = statement("BE");
    words.push_back(end.code);
    words.push_back(end.operand);
    words[9] = static_cast<uint16_t>(words.size() / 2);
    swapBlockToController(words.data(), words.size());
    std::vector<uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

struct Span {
    double wall = 0;
    double cpu = 0;
    int polls = 0;
};

Span measure(Terminal& terminal, pid_t child, const sim::Simulator& controller, int seconds,
             uint8_t valueRequest = 30) {
    const double cpuBefore = cpuSeconds(child);
    const int pollsBefore = controller.handledCount(valueRequest);
    const auto start = Clock::now();
    terminal.drain(seconds * 1000);
    Span span;
    span.wall = std::chrono::duration<double>(Clock::now() - start).count();
    span.cpu = cpuSeconds(child) - cpuBefore;
    span.polls = controller.handledCount(valueRequest) - pollsBefore;
    return span;
}

void report(const char* what, const Span& span) {
    std::printf("  %-22s CPU %.3f s (%.1f %% of one core), value requests %d\n", what, span.cpu,
                100.0 * span.cpu / span.wall, span.polls);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    sim::Config config;
    config.failSafe = false;
    config.station = 0;
    config.modelLineTime = true;
    sim::Simulator controller(config);
    controller.putBlock(0x80, 1, controllerOb001());
    std::vector<uint8_t> trigger(64, 0xFF);
    trigger[0] = 0x80;
    trigger[1] = 1;
    controller.setTrigger(trigger);
    // The variable table: MW 0.00, its number high byte first.
    std::vector<uint8_t> variables(64, 0xFF);
    variables.insert(variables.end(), {0xC0, 0x48, 0x00, 0x00});
    controller.setVariableList(variables);
    if (!controller.start()) {
        std::fprintf(stderr, "status_poll_idle: no pseudo-terminal for the simulator\n");
        return 1;
    }
    char pattern[] = "/tmp/zlkvg-statusXXXXXX";
    fs::path folder;
    int master = -1;
    const pid_t child = startProgramOnController("status_poll_idle", pattern, controller.devicePath(), folder, master);
    if (child < 0) {
        std::error_code error;
        if (!folder.empty()) fs::remove_all(folder, error);
        return 1;
    }

    Terminal terminal(master);
    int status = 1;
    auto step = [&](const char* keys, const char* expected) {
        terminal.mark();
        terminal.type(keys);
        if (terminal.waitFor(expected, 30)) return true;
        std::fprintf(stderr, "status_poll_idle: \"%s\" did not come; the terminal got:\n%s\n", expected,
                     terminal.output().c_str());
        return false;
    };
    if (terminal.waitFor("ocumentation", 30) && step("o", "ptions") && step("n", "ast displayed block") &&
        step("l", "Ind.Adr")) {
        std::printf("dynamic program display of OB001, %d s each:\n", seconds);
        terminal.drain(500);
        report("display idle", measure(terminal, child, controller, seconds));
        terminal.type("\r");
        terminal.drain(3000);
        report("recording running", measure(terminal, child, controller, seconds));
        if (step("\x1b", "ptions")) {
            terminal.drain(500);
            report("online menu", measure(terminal, child, controller, seconds));
            // F4 (the xterm form the terminal sends) starts the status;
            // the first poll shows MW 0.00 = 1 in hexadecimal.
            if (step("v", "Status displ.") && step("\x1bOS", "0001")) {
                terminal.drain(500);
                report("variable status", measure(terminal, child, controller, seconds, 42));
                status = 0;
            }
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(master);
    controller.stop();
    std::error_code error;
    fs::remove_all(folder, error);
    return status;
}
