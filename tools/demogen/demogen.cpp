// Writes the demo project: a small fail-safe project made by the program
// itself.  The tool runs the whole program in this process on an in-memory
// console, started as "zlkvg FS" in a temporary program folder that holds
// the run-time texts, and types into it what a user types: the first
// program password, a new project "demo", each block made in the header
// editor, filled in its block editor and saved from its command menu, the
// tags and long texts of the operands, the allocation table saved, the
// controller configured in "Configuration" (its type and modules, its
// start-up password, and the configuration data block DB002 written on
// leaving), and Exit.  Every file of the project is therefore written by
// the program's own writers, with real check words.  The clock stands at
// a fixed time, so that the same program writes the same files.
//
//     demogen <data folder> <project folder>
//
// The data folder holds the run-time texts (data/ of the source tree); the
// project folder must not exist yet or be empty, and receives the files of
// the project.  Each step of the script names a text that the screen shows
// when the program waits for the step's keys; a screen without it stops the
// tool with that screen on standard error and exit status 2.  With
// DEMOGEN_TRACE set in the environment the screen of every step goes to
// standard error.
//
// The shipped project is made anew with
//
//     rm -rf data/demo && <build>/tools/demogen data data/demo
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/memory_console.h"
#include "platform/process.h"
#include "platform/system.h"
#include "shell/records.h"
#include "shell/shell.h"

namespace {

namespace fs = std::filesystem;

// The name of the project folder gives the project its name (and the
// allocation list its file name, DEMO.ZWL).
constexpr const char* kProjectName = "demo";
// The program password typed at the first start; it belongs to the
// temporary program folder only.
constexpr const char* kPassword = "DEMO12";
// The controller's start-up password that the demo's DB002 holds, which
// README.md names: "Start ZLK" asks for it.
constexpr const char* kStartupPassword = "START1";

// One step of the script: the text the screen shows when the program waits,
// and the keys then typed.  Keys are written as text; a name in braces is a
// key of its own: {Enter} {Esc} {Tab} {BS} {Up} {Down} {Left} {Right} {Home}
// {End} {PgUp} {PgDn} {Ins} {Del} {F1}..{F10} {Alt-x}.
struct Step {
    const char* shown;
    std::string keys;
};

plat::InputEvent keyEvent(uint8_t ch, uint16_t scan = 0, bool alt = false, bool enhanced = false) {
    plat::InputEvent event;
    event.kind = plat::InputEvent::Kind::Key;
    event.key = plat::KeyEvent{true, ch, scan, alt, false, false, enhanced};
    return event;
}

// The PC scan code of a letter key.
uint16_t letterScanCode(char letter) {
    static constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr uint16_t firstCodes[] = {16, 30, 44};
    for (int r = 0; r < 3; ++r) {
        const size_t at = rows[r].find(letter);
        if (at != std::string_view::npos) return static_cast<uint16_t>(firstCodes[r] + at);
    }
    return 0;
}

bool namedKey(const std::string& name, plat::InputEvent& event) {
    struct Named {
        const char* name;
        uint8_t ch;
        uint16_t scan;
        bool enhanced;
    };
    static constexpr Named keys[] = {
        {"Enter", 13, 28, false}, {"Esc", 27, 1, false},   {"Tab", 9, 15, false},
        {"BS", 8, 14, false},     {"Home", 0, 71, true},   {"Up", 0, 72, true},
        {"PgUp", 0, 73, true},    {"Left", 0, 75, true},   {"Right", 0, 77, true},
        {"End", 0, 79, true},     {"Down", 0, 80, true},   {"PgDn", 0, 81, true},
        {"Ins", 0, 82, true},     {"Del", 0, 83, true},
    };
    for (const Named& k : keys)
        if (name == k.name) {
            event = keyEvent(k.ch, k.scan, false, k.enhanced);
            return true;
        }
    if (name.size() >= 2 && name[0] == 'F') {
        const int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 10) {
            event = keyEvent(0, static_cast<uint16_t>(58 + n));
            return true;
        }
    }
    if (name.size() == 5 && name.rfind("Alt-", 0) == 0 && letterScanCode(name[4]) != 0) {
        event = keyEvent(static_cast<uint8_t>(name[4]), letterScanCode(name[4]), true);
        return true;
    }
    return false;
}

// The keys of a step's text; false for an unknown key name.
bool parseKeys(const std::string& text, std::vector<plat::InputEvent>& events) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') {
            events.push_back(keyEvent(static_cast<uint8_t>(text[i])));
            continue;
        }
        const size_t close = text.find('}', i);
        plat::InputEvent event;
        if (close == std::string::npos || !namedKey(text.substr(i + 1, close - i - 1), event)) {
            std::fprintf(stderr, "demogen: unknown key in \"%s\"\n", text.c_str());
            return false;
        }
        events.push_back(event);
        i = close;
    }
    return true;
}

// The end of the script's run: the program's exit, or a fault of the
// script.
struct ProgramEnded {
    int code;
};
struct ScriptFailed {};

// The in-memory console whose keys come from the script: each time the
// program waits for a key and none is left, the next step's text must be
// on the screen, and its keys are given.
class ScriptedConsole : public plat::MemoryConsole {
public:
    ScriptedConsole(std::vector<Step> steps, bool trace)
        : MemoryConsole(80, 25), steps_(std::move(steps)), trace_(trace) {}

    int readInput(plat::InputEvent& event, int timeoutMs) override {
        if (pendingEvents() == 0 && timeoutMs != 0) nextStep();
        return MemoryConsole::readInput(event, timeoutMs);
    }
    bool finished() const { return next_ == steps_.size() && pendingEvents() == 0; }

private:
    void nextStep() {
        const std::string screen = screenText();
        if (next_ == steps_.size()) {
            std::fprintf(stderr, "demogen: the program waits for a key after the script's end:\n%s\n",
                         screen.c_str());
            throw ScriptFailed{};
        }
        const Step& step = steps_[next_];
        if (trace_)
            std::fprintf(stderr, "--- step %zu: \"%s\" (cursor %d,%d)\n%s", next_, step.shown, cursorX(),
                         cursorY(), screen.c_str());
        if (screen.find(step.shown) == std::string::npos) {
            std::fprintf(stderr, "demogen: step %zu expects \"%s\" on the screen:\n%s\n", next_,
                         step.shown, screen.c_str());
            throw ScriptFailed{};
        }
        std::vector<plat::InputEvent> events;
        if (!parseKeys(step.keys, events)) throw ScriptFailed{};
        for (const plat::InputEvent& e : events) scriptEvent(e);
        ++next_;
    }

    std::vector<Step> steps_;
    size_t next_ = 0;
    bool trace_;
};

// The demo's date: the time of every block and file the script makes.
constexpr plat::LocalTime kDemoTime{2026, 12, 1, 8, 0, 0};

// The program folder is the temporary one, and the clock stands still at
// the demo's date; waits do not wait.
class DemoSystem : public plat::System {
public:
    explicit DemoSystem(std::string executable) : executable_(std::move(executable)) {}
    std::string executablePath() override { return executable_; }
    plat::LocalTime localTime() override { return kDemoTime; }
    void sleepMs(uint32_t) override {}

private:
    std::string executable_;
};

[[noreturn]] void endOfProgram(int code) { throw ProgramEnded{code}; }

// What a user types to make the demo project: a conveyor whose drive runs
// only while the guard door is closed.  The project selection starts in the
// start directory, whose text the path field holds; it is erased before the
// project's path is typed.
std::vector<Step> demoScript(const std::string& startDirectory, const std::string& projectPath) {
    std::string erase;
    for (size_t i = 0; i < startDirectory.size(); ++i) erase += "{BS}";
    const std::string password = std::string(kPassword) + "{Enter}";
    // In the data block editor: from any column of a word to its type.
    std::string toType;
    for (int i = 0; i < 20; ++i) toType += "{Left}";
    std::vector<Step> steps = {
        // The first start: the program password, a new project.
        {"New password:", password},
        {"Confirm new password:", password},
        {"Select project:", "{Tab}" + erase + projectPath + "{Enter}"},
        {"The directory does not exist. Create it?", "Y{Enter}"},
        {"FS-Project", "{Alt-p}{Right}"},
        {"Header editor", "{Enter}"},
        // FB010, the conveyor's drive: start, stop and guard in, motor out.
        {"Edit Block Header", "F10{Enter}"},
        {"block's name", "CONVEY{Enter}"},
        {"CONVEY", "{F2}XSTRT{Enter}"},
        {"STRT", "{F2}XSTOP{Enter}"},
        {"STOP", "{F2}XGRD{Enter}"},
        {"GRD", "{F3}MOTRX{Enter}"},
        {"MOTR", "{Esc}"},
        {"Last block : FB010", "{Down}{Enter}"},
        {"9Command", "U=STRT{Enter}"},
        {"STRT", "O=MOTR{Enter}"},
        {"MOTR", "U=STOP{Enter}"},
        {"STOP", "U=GRD{Enter}"},
        {"GRD", "==MOTR{Enter}"},
        {"MOTR", "BE{Enter}"},
        {":BE", "{F9}"},
        {"COMMANDS", "S"},
        {"Saved.", "{Esc}"},
        // The allocation table: the operands of the machine with their tags
        // and long texts.
        {"Allocation table editor", "a"},
        {"Long-Text", "E1.0{Right}START{Right}Start button{Enter}"},
        {"START", "E1.1{Right}STOP{Right}Stop button, opens to stop{Enter}"},
        {"STOP", "E1.2{Right}GUARD{Right}Guard door closed{Enter}"},
        {"GUARD", "A4.0{Right}MOTOR{Right}Conveyor motor contactor{Enter}"},
        {"MOTOR", "A4.1{Right}LAMP{Right}Guard open warning lamp{Enter}"},
        {"LAMP", "{F9}"},
        {"Save allocation table", "{Enter}"},
        {"Saved.", "{Esc}"},
        // PB001: the warning lamp, with the data block opened.
        {"Allocation table editor", "h"},
        {"Edit Block Header", "{F5}P1{Enter}"},
        {"block's name", "LAMP{Enter}"},
        {"LAMP", "{Esc}"},
        {"Last block : PB001", "b"},
        {"9Command", "UNE1.2{Enter}"},
        {"GUARD", "=A4.1{Enter}"},
        {"LAMP", "ADB20{Enter}"},
        {"DB", "BE{Enter}"},
        {":BE", "{F9}"},
        {"COMMANDS", "S"},
        {"Saved.", "{Esc}"},
        // PB002: the drive once more, as a user draws it in ladder
        // diagram (typed here in STL, which the ladder editor shows).
        // Segment 0 holds three rungs: the motor held on by its own
        // contact in parallel to start, the warning lamp and a second
        // output stacked on one rung, and a rung of contacts in series.
        // Segment 1 calls FB010; BE closes the block as a box.
        {"Last block : PB001", "h"},
        {"Edit Block Header", "{F5}P2{Enter}"},
        {"block's name", "LADDER{Enter}"},
        {"LADDER", "{Esc}"},
        {"Last block : PB002", "b"},
        {"9Command", "***{Enter}"},
        {"Segment", "{F9}"},
        {"COMMANDS", "C"},
        {"Segment number: 0", "RUNGS{Enter}"},
        {"RUNGS", "{F9}"},
        {"COMMANDS", "{Down}{Enter}"},
        {"1Help", "The motor runs from start until stop while the guard door is closed; "
                  "the lamps show an open guard door and a running motor.{Esc}"},
        {"RUNGS", "LE1.0{Enter}"},
        {"START", "OA4.0{Enter}"},
        {"MOTOR", "UE1.1{Enter}"},
        {"STOP", "UE1.2{Enter}"},
        {"GUARD", "=A4.0{Enter}"},
        {"MOTOR", "LNE1.2{Enter}"},
        {"GUARD", "=A4.1{Enter}"},
        {"LAMP", "=A4.2{Enter}"},
        {"9Command", "LE1.1{Enter}"},
        {"STOP", "UE1.2{Enter}"},
        {"GUARD", "UA4.0{Enter}"},
        {"MOTOR", "=A4.3{Enter}"},
        {"9Command", "***{Enter}"},
        {"Segment  01", "{F9}"},
        {"COMMANDS", "C"},
        {"Segment number: 1", "CALLS{Enter}"},
        // A call leaves the cursor on the line behind its box: Up to the
        // box's output MOTR, then up its left column to STRT.
        {"CALLS", "CALFB10{Enter}"},
        {"CONVEY", "{Up}{Up}{Up}{Up}E1.0{Enter}"},
        {"START", "E1.1{Enter}"},
        {"STOP", "E1.2{Enter}"},
        {"GUARD", "A4.0{Enter}"},
        {"MOTOR", "BE{Enter}"},
        {":BE", "{F9}"},
        {"COMMANDS", "S"},
        {"Saved.", "{Esc}"},
        // OB101, where the program starts: three segments with labels and
        // comments, calling the drive, the warning lamp and the drive as
        // drawn in ladder diagram.
        {"Last block : PB002", "h"},
        {"Edit Block Header", "{F5}O101{Enter}"},
        {"block's name", "MAIN{Enter}"},
        {"MAIN", "{Esc}"},
        {"Last block : OB101", "b"},
        {"9Command", "***{Enter}"},
        {"Segment", "{F9}"},
        {"COMMANDS", "C"},
        {"Segment number: 0", "DRIVE{Enter}"},
        {"DRIVE", "{F9}"},
        {"COMMANDS", "{Down}{Enter}"},
        {"1Help", "The conveyor drive runs from start until stop, and only while the "
                  "guard door is closed.{Esc}"},
        {"DRIVE", "CALFB10{Enter}"},
        {"CONVEY", "{Up}{Up}{Up}{Up}E1.0{Enter}"},
        {"START", "E1.1{Enter}"},
        {"STOP", "E1.2{Enter}"},
        {"GUARD", "A4.0{Enter}"},
        {"MOTOR", "***{Enter}"},
        {"Segment  01", "{F9}"},
        {"COMMANDS", "C"},
        {"Segment number: 1", "WARN{Enter}"},
        {"WARN", "{F9}"},
        {"COMMANDS", "{Down}{Enter}"},
        {"1Help", "The warning lamp shows an open guard door.{Esc}"},
        {"WARN", "CALPB1{Enter}"},
        {"LAMP", "***{Enter}"},
        {"Segment  02", "{F9}"},
        {"COMMANDS", "C"},
        {"Segment number: 2", "DRAWN{Enter}"},
        {"DRAWN", "{F9}"},
        {"COMMANDS", "{Down}{Enter}"},
        {"1Help", "The drive once more, as drawn in ladder diagram.{Esc}"},
        {"DRAWN", "CALPB2{Enter}"},
        {"CAL  PB 002", "BE{Enter}"},
        {":BE", "{F9}"},
        {"COMMANDS", "S"},
        {"Saved.", "{Esc}"},
        // DB020: the settings of the machine, one word of each type.  (The
        // data blocks 0-5 and 9 are the system's; an opened one is never
        // linked.)
        {"Last block : OB101", "h"},
        {"Edit Block Header", "{F5}D20{Enter}"},
        {"block's name", "SETTINGS{Enter}"},
        {"SETTINGS", "{Esc}"},
        {"Last block : DB020", "b"},
        {"Typ", "f000250{Tab}Belt speed set point, mm/s{Ins}{Enter}"},
        {"0001", toType + "y005020{Tab}Lamp flash on and off time, 0.1 s{Enter}"},
        {"0002", toType + "h0F00{Tab}Inputs in use{Enter}"},
        {"0003", toType + "m1000000000000001{Tab}Guard door test pattern{Enter}"},
        {"0004", toType + "cOK{Tab}Status text{Up}"},
        {"Status text", "{F9}"},
        {"Edit block comment", "{Down}{Down}{Down}{Enter}"},
        {"1Help", "Settings of the conveyor, read by PB001.{Esc}"},
        {"Status text", "{F9}"},
        {"Save block", "s"},
        {"Status text", "{Esc}"},
        // The controller: "Configuration" opens on the type page, as the
        // project has no type yet.  The first type's variant, ZLK-M300
        // "M300 basic", with the selective shutdown switched off; taken
        // with Y.  The hardware registry follows, as no module is there:
        // TP 8 in slot 0 (the test pulses), DI 32 P in slot 1 (the start
        // button E 1.0, the stop button E 1.1 and the guard door E 1.2)
        // and DO 16 in slot 4 (the motor contactor A 4.0 and the lamps
        // A 4.1-4.3); the chooser lists the modules the type allows in
        // catalogue order, and the cursor goes on to the next slot after a
        // module is chosen.  Leaving writes DB002 after Y, with the
        // start-up password.
        {"Last block : DB020", "{Esc}"},
        {"FS-Project", "{Alt-p}c"},
        {"Controller type", "{Tab}{Tab}n{Esc}"},
        {"Take the new controller type", "Y{Enter}"},
        {"Slot", "{Enter}"},
        {"Module", "{Down}{Down}{Down}{Enter}"},
        {"Slot", "{Enter}"},
        {"Module", "{Down}{Enter}"},
        {"Slot", "{Down}{Down}{Enter}"},
        {"Module", "{Down}{Down}{Down}{Down}{Down}{Enter}"},
        {"Slot", "{Esc}"},
        // Test pulses: Enter goes from the pulse outputs to the inputs;
        // the start button E 1.0 and the guard door E 1.2 on pulse 0; Tab,
        // Right and Tab again take pulse 1 for the stop button E 1.1 (two
        // neighbouring inputs never share a pulse).
        {"ZLK type", "t"},
        {"Pulse outputs", "{Enter}{Enter}{Right}{Right}{Enter}{Tab}{Right}{Tab}{Left}{Enter}{Esc}"},
        // Basic data: the new configuration's values but the test period
        // of the digital inputs, 1 ms instead of 3.
        {"ZLK type", "b"},
        {"Basic data of the controller", "{Down}{Down}{Down}{Down}1{Esc}"},
        // The start-up password, with which the controller starts.
        {"ZLK type", "r"},
        {"Start-up password", std::string(kStartupPassword) + "{Enter}"},
        {"ZLK type", "{Esc}"},
        {"Write the configuration data block DB002?", "Y{Enter}"},
        // The end: Exit saves the settings.
        {"Project directory", "{Esc}"},
        {"FS-Project", "e"},
    };
    return steps;
}

bool copyFlatFolder(const fs::path& from, const fs::path& to, std::error_code& error) {
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
        if (!entry.is_regular_file(error)) continue;
        fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing,
                      error);
        if (error) return false;
    }
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demogen <data folder> <project folder>\n");
        return 1;
    }
    std::error_code error;
    // The program changes the working directory: the paths are made whole.
    const fs::path data = fs::absolute(argv[1], error);
    const fs::path output = fs::absolute(argv[2], error);
    if (fs::exists(output, error) && !fs::is_empty(output, error)) {
        std::fprintf(stderr, "demogen: %s is not empty\n", output.c_str());
        return 1;
    }

    std::string pattern = (fs::temp_directory_path(error) / "demogenXXXXXX").string();
    if (error || ::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "demogen: no temporary folder\n");
        return 1;
    }
    const fs::path work = pattern;
    const fs::path program = work / "program";
    const fs::path project = work / kProjectName;
    fs::create_directory(program, error);
    if (error || !copyFlatFolder(data, program, error)) {
        std::fprintf(stderr, "demogen: cannot copy the texts of %s\n", data.c_str());
        fs::remove_all(work, error);
        return 1;
    }

    // The program starts in the temporary folder, which the project
    // selection then shows.
    fs::current_path(work, error);
    ScriptedConsole console(demoScript(work.string(), project.string()),
                            std::getenv("DEMOGEN_TRACE") != nullptr);
    plat::setConsole(&console);
    DemoSystem system((program / "zlkvg").string());
    plat::setSystem(&system);
    plat::setProcessEndHook(endOfProgram);

    static MainFrame frame;
    std::string arg0 = (program / "zlkvg").string();
    std::string arg1 = "FS";
    char* args[] = {arg0.data(), arg1.data(), nullptr};
    bool ran = false;
    try {
        programMain(2, args, frame);
        std::fprintf(stderr, "demogen: the program returned\n");
    } catch (const ProgramEnded&) {
        ran = console.finished();
        if (!ran) std::fprintf(stderr, "demogen: the program ended before the script's end\n");
    } catch (const ScriptFailed&) {
    }

    int status = 2;
    if (ran) {
        fs::create_directories(output, error);
        if (!error && copyFlatFolder(project, output, error)) status = 0;
        else std::fprintf(stderr, "demogen: cannot write %s\n", output.c_str());
    }
    fs::remove_all(work, error);
    return status;
}
