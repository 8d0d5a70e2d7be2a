// The STL editor on the real terminal console, one keystroke at a time.
//
// aedit runs on a full 521-unit fail-safe block on an 80 x 25
// pseudo-terminal, with the terminal console reading the keys from it as
// it does from a user's terminal.  Each time the editor waits for a key,
// the terminal is brought up to date (as the console does before every
// wait) and the next key is typed: a measured key of the case, or one that
// puts the editor back where a measured key can follow (not measured).
// Per measured keystroke the benchmark reports the wall and CPU time
// (Time and CPU), the bytes and write calls that reached the terminal, the
// screen cells that changed and the bytes of their characters in UTF-8
// (the least that a terminal must be sent for them).
//
// The cases: cursor down inside the window, cursor down past the window's
// last line (the display scrolls), typing one character into the
// statement entry, inserting an empty statement and deleting one (both in
// line mode).
#include <benchmark/benchmark.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "benchsupport.h"
#include "ptyscreen.h"
#include "lang/lang.h"
#include "platform/codepage.h"
#include "platform/terminal_console.h"
#include "shell/records.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

constexpr int16_t kColumns = 80;
constexpr int16_t kRows = 25;

// The bytes a terminal with xterm's keys sends.
constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kUp = "\x1b[A";
constexpr std::string_view kLeft = "\x1b[D";
constexpr std::string_view kTab = "\t";
constexpr std::string_view kHome = "\x1b[H";
constexpr std::string_view kDel = "\x1b[3~";
constexpr std::string_view kBackspace = "\x7f";
constexpr std::string_view kEsc = "\x1b";


// The next key to type: its bytes, and whether it is measured.
struct Step {
    std::string_view bytes;
    bool measured = false;
};

class TerminalConsoleAtKeys;
using Planner = std::function<Step(TerminalConsoleAtKeys&)>;

// The terminal console whose waits for a key are where the benchmark types
// the next key.  A wait comes when the editor asks for input with a time
// other than 0 and the key typed last has been taken.
class TerminalConsoleAtKeys : public plat::TerminalConsole {
public:
    TerminalConsoleAtKeys(benchmark::State& state, int master) : state_(state), master_(master) {}

    void plan(Planner planner) { planner_ = std::move(planner); }
    BlockContext* context = nullptr;  // the planners look at the current statement

    int readInput(plat::InputEvent& event, int timeoutMs) override {
        if (timeoutMs != 0 && !keyOutstanding_) atWait();
        const int got = TerminalConsole::readInput(event, timeoutMs);
        if (got > 0 && event.kind == plat::InputEvent::Kind::Key) keyOutstanding_ = false;
        return got;
    }

    uint64_t measuredKeys() const { return measuredKeys_; }
    bool finished() const { return finished_; }
    uint64_t bytes = 0, writes = 0, cells = 0, cellBytes = 0;

private:
    std::vector<plat::Cell> screen() {
        std::vector<plat::Cell> cells(static_cast<size_t>(kColumns) * kRows);
        readRect(0, 0, kColumns, kRows, cells.data());
        return cells;
    }

    void type(std::string_view bytes) {
        if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::perror("type");
        keyOutstanding_ = true;
    }

    void atWait() {
        showNow();
        if (measuring_) {
            state_.PauseTiming();
            measuring_ = false;
            const WriteCount after = processWrites().value_or(WriteCount{});
            bytes += after.bytes - before_.bytes - keyBytes_;
            writes += after.calls - before_.calls - 1;
            const std::vector<plat::Cell> now = screen();
            for (size_t i = 0; i < now.size(); ++i) {
                if (now[i] == screenBefore_[i]) continue;
                ++cells;
                cellBytes += plat::cp850ToUtf8(std::string(1, static_cast<char>(now[i].ch))).size();
            }
        }
        if (finished_) {
            type(kEsc);
            return;
        }
        const Step step = planner_(*this);
        if (step.measured && !keepRunning()) {
            finished_ = true;
            type(kEsc);
            return;
        }
        if (step.measured) {
            measuring_ = true;
            ++measuredKeys_;
            keyBytes_ = step.bytes.size();
        }
        type(step.bytes);
    }

    // Another measured key when the benchmark wants one: the timer runs
    // from here to the wait after it.
    bool keepRunning() {
        screenBefore_ = screen();
        before_ = processWrites().value_or(WriteCount{});
        if (started_) state_.ResumeTiming();
        started_ = true;
        return state_.KeepRunning();
    }

    benchmark::State& state_;
    int master_;
    Planner planner_;
    bool keyOutstanding_ = false;
    bool measuring_ = false;
    bool started_ = false;
    bool finished_ = false;
    uint64_t measuredKeys_ = 0;
    size_t keyBytes_ = 0;
    WriteCount before_;
    std::vector<plat::Cell> screenBefore_;
};

// The window library on a new pseudo-terminal whose console types the
// benchmark's keys at its waits.
class PseudoTerminal : public PtyScreen<TerminalConsoleAtKeys> {
public:
    explicit PseudoTerminal(benchmark::State& state)
        : PtyScreen(kColumns, kRows,
                    [&state](int master) { return std::make_unique<TerminalConsoleAtKeys>(state, master); }) {}
};

// The records of a started program with a full fail-safe block in the
// BlockContext: behind the header, three instructions over and over, and
// BE as the last of the 521 units.  The allocation table is closed.
class EditorSetup {
public:
    EditorSetup() {
        std::snprintf(blockName_, sizeof blockName_, "PB001");
        directory_.openFailSafeProject(session, blockName_);
        session.allocationTableOpen = 0;
        session.presentation = 1;
        session.chosenPresentation = 1;
        applyOperandTables(2);

        buffers_.attach(context);

        context.image[0] = Statement{0x5A5A, 0xA5A5};
        int s = g_headerUnits;
        const Statement body[] = {instruction("U", "E", "E  1.0"), instruction("O", "E", "E  2.1"),
                                  instruction("=", "A", "A  2.0")};
        while (s < kMaxStatements - 1) {
            context.image[s] = body[s % 3];
            ++s;
        }
        context.image[s++] = instruction("BE", "", "");
        context.statementCount = static_cast<int16_t>(s);
        context.image[4].operand = static_cast<uint16_t>(s);
        context.currentStatement = static_cast<int16_t>(g_headerUnits);
        ok_ = allocEditorTables(tables, 0) == 1;
    }
    ~EditorSetup() {
        freeBlockBackup(context);
        if (ok_) freeEditorTables(tables, 0);
    }
    EditorSetup(const EditorSetup&) = delete;
    EditorSetup& operator=(const EditorSetup&) = delete;

    bool ok() const { return ok_; }

    SessionRecord session;
    BlockContext context;
    EditorTables tables;

private:
    BenchDirectory directory_;
    char blockName_[kLastBlockNameSize] = {};
    BenchBlockBuffers buffers_;
    bool ok_ = false;
};

// Runs the editor with the planner's keys and reports the figures per
// measured keystroke.
void runCase(benchmark::State& state, Planner planner) {
    if (!processWrites()) {
        state.SkipWithError("no I/O counters in /proc/self/io");
        return;
    }
    EditorSetup setup;
    PseudoTerminal terminal(state);
    if (!setup.ok() || !terminal.ready()) {
        state.SkipWithError("no editor tables or no terminal screen");
        return;
    }
    TerminalConsoleAtKeys& console = terminal.console();
    console.context = &setup.context;
    console.plan(std::move(planner));
    aedit(setup.tables, setup.context, setup.session, 0, 0);
    if (!console.finished() || console.measuredKeys() == 0) {
        state.SkipWithError("the editor ended before the keys did");
        return;
    }
    const auto per = [&](uint64_t total) {
        return benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
    };
    state.counters["bytes"] = per(console.bytes);
    state.counters["writes"] = per(console.writes);
    state.counters["cells"] = per(console.cells);
    state.counters["cellBytes"] = per(console.cellBytes);
}

// Down from the first line to the second; Up takes the cursor back.
void CursorDown(benchmark::State& state) {
    bool down = true;
    runCase(state, [&](TerminalConsoleAtKeys&) {
        const Step step = down ? Step{kDown, true} : Step{kUp, false};
        down = !down;
        return step;
    });
}
BENCHMARK(CursorDown);

// Down on the window's last line: the display scrolls by a line.  Home and
// a window's height of Downs first take the cursor there; near the end of
// the block it starts again from the top.
void CursorDownPastTheWindowsEnd(benchmark::State& state) {
    int toBottom = -1;  // -1: Home next
    runCase(state, [&](TerminalConsoleAtKeys& console) {
        if (toBottom < 0) {
            toBottom = kRows;
            return Step{kHome, false};
        }
        if (toBottom > 0) {
            --toBottom;
            return Step{kDown, false};
        }
        if (console.context->currentStatement >= console.context->statementCount - 3) {
            toBottom = -1;
            return Step{kDown, false};
        }
        return Step{kDown, true};
    });
}
BENCHMARK(CursorDownPastTheWindowsEnd);

// A character typed into the tag field of the statement entry; Backspace
// takes it away again.  Typing "U" on the first statement opens the entry
// on it, and two Tabs lead through the operand to the tag.
void TypeOneCharacter(benchmark::State& state) {
    constexpr std::string_view kOpen[] = {"U", kTab, kTab};
    size_t step = 0;
    runCase(state, [&](TerminalConsoleAtKeys&) {
        const size_t n = step++;
        if (n < std::size(kOpen)) return Step{kOpen[n], false};
        return (n - std::size(kOpen)) % 2 == 0 ? Step{"A", true} : Step{kBackspace, false};
    });
}
BENCHMARK(TypeOneCharacter);

// In line mode (Left), I inserts an empty statement in front of the
// current one; Del takes it away again.  The block stays at 521 units:
// one statement is deleted before the first insertion.
void InsertStatement(benchmark::State& state) {
    int step = 0;
    runCase(state, [&](TerminalConsoleAtKeys&) {
        const int n = step++;
        if (n == 0) return Step{kLeft, false};
        if (n == 1) return Step{kDel, false};
        return n % 2 == 0 ? Step{"i", true} : Step{kDel, false};
    });
}
BENCHMARK(InsertStatement);

// In line mode, Del deletes the current statement; I puts an empty one in
// its place, so that the block stays at 521 units.
void DeleteStatement(benchmark::State& state) {
    int step = 0;
    runCase(state, [&](TerminalConsoleAtKeys&) {
        const int n = step++;
        if (n == 0) return Step{kLeft, false};
        return n % 2 == 1 ? Step{kDel, true} : Step{"i", false};
    });
}
BENCHMARK(DeleteStatement);

}  // namespace

BENCHMARK_MAIN();
