/*
 * Runs the built program in a tmux pane and plays the user: keys go in through tmux's send-keys,
 * and what the program shows comes back as captured screen text. Each tmux call is a process of
 * its own, started by runCommand, so a key press and its effect on the screen are not
 * synchronised. The helpers therefore poll the screen through waitUntil for a known text before
 * they send the next keys, and give false when it does not come in time. The larger steps chain
 * the smaller ones with &&, so the first missing screen stops the sequence. A ProgramFolder has to
 * be filled before the pane's shell starts "./zlkvg" in it, and the Tmux object has to live as
 * long as the run.
 */
#include "terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "configdb.h"
#include "linkproject.h"
#include "programkind.h"
#include "settingsfiles.h"

namespace fs = std::filesystem;

namespace e2e {

// Forks, runs the program with its standard output on a pipe, reads that pipe to its end and then
// collects the exit status. Standard error is not redirected, so a child's messages appear with
// the test's own.
std::string runCommand(const std::vector<std::string>& argv, int* status) {
    // The argument vector is built before the fork: the child of a process
    // with other threads (a simulator) may not allocate, since another
    // thread may have held the allocator's lock at the fork.
    std::vector<char*> args;
    // The pointers lead into the caller's strings, which outlive the call; execvp takes char* but
    // does not write through them.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        // Standard input comes from /dev/null, so a child that reads gets end of file instead of
        // taking input meant for the test.
        int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent has closed its own write end by now. Were it still open, the read below would not
    // see the end of the output and would block after the child had gone.
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    // Waiting comes after the pipe is drained: a child that writes more than the pipe holds blocks
    // until someone reads, and waiting for it first would hang both.
    int st = 0;
    ::waitpid(pid, &st, 0);
    // An exit status of 127 can mean that execvp failed in the child; -1 stands for a child that
    // did not exit by itself, such as one ended by a signal.
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

ProgramFolder::ProgramFolder(const std::string& path) : path_(path) {
    // mkdtemp replaces the six X in place, which is why the pattern is a writable string. Just
    // this branch sets owned_, so a folder named by the caller is still there after the
    // destructor.
    if (path_.empty()) {
        std::string pattern = "/tmp/zlkvg-e2eXXXXXX";
        path_ = ::mkdtemp(pattern.data());
        owned_ = true;
    } else {
        fs::create_directories(path_);
    }
    // The program and its library as built, and the run-time files as the
    // sources hold them: nothing that a run in the build folder left there
    // (settings, a default password, work files) comes along, and no text
    // index, which a fresh copy's time would make look current.
    for (const char* name : {"zlkvg", "libvgcomm.so"})
        fs::copy_file(std::string(ZLKVG_BIN_DIR) + "/" + name, path_ + "/" + name,
                      fs::copy_options::overwrite_existing);
    // Takes the regular files directly under data; subfolders are skipped here, and the two that
    // the copy needs follow below.
    for (const auto& entry : fs::directory_iterator(std::string(ZLKVG_SOURCE_DIR) + "/data")) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.ends_with(".IND")) continue;
        fs::copy_file(entry.path(), path_ + "/" + name, fs::copy_options::overwrite_existing);
    }
    // The device descriptions and the device-object sample, as folders (no
    // compiled image comes along: the sources hold none).
    for (const char* folder : {"SYS_KL", "devobj"})
        fs::copy(std::string(ZLKVG_SOURCE_DIR) + "/data/" + folder, path_ + "/" + folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Hands demosettings three arguments: the program folder, the demo's sources and the copy to make.
// Its output is dropped, so the exit status is all that a caller learns.
int prepareDemoFolder(const ProgramFolder& folder) {
    int status = -1;
    runCommand({DEMOSETTINGS_PATH, folder.path(), std::string(ZLKVG_SOURCE_DIR) + "/data/demo",
                folder.file("build/demo")},
               &status);
    return status;
}

// The error_code form of remove_all reports a failure through ec instead of throwing, which in a
// destructor would end the test process.
ProgramFolder::~ProgramFolder() {
    std::error_code ec;
    if (owned_) fs::remove_all(path_, ec);
}

// The stream is a temporary that closes at the end of the statement, so the content has been
// handed over when the call returns. An existing file is replaced, and binary mode keeps the bytes
// as given.
void ProgramFolder::write(const std::string& name, const std::string& content) const {
    std::ofstream(file(name), std::ios::binary) << content;
}

bool ProgramFolder::exists(const std::string& name) const { return fs::exists(file(name)); }

bool ProgramFolder::waitForFile(const std::string& name) const {
    return waitUntil([&] { return exists(name); });
}

bool ProgramFolder::waitUntilFileGone(const std::string& name) const {
    return waitUntil([&] { return !exists(name); });
}

// The socket name gives the object a server apart from any the user runs: the process number
// separates test processes, the random number the servers within one. "-f /dev/null" and bash
// without its start-up files keep personal settings from changing keys, colours or the prompt.
Tmux::Tmux(int columns, int rows, const std::string& directory) {
    socket_ = "zlkvg-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(rand());
    tmux({"-f", "/dev/null", "new-session", "-d", "-s", "main", "-x", std::to_string(columns),
          "-y", std::to_string(rows), "-c", directory, "env", "PS1=$ ", "TERM=xterm-256color",
          "bash", "--norc", "--noprofile"});
    // Without the status line the pane has the full height asked for, and no text of tmux's own
    // takes a row from the program.
    tmux({"set-option", "-g", "status", "off"});
    // The window follows the size asked for, not that of an attached client.
    tmux({"resize-window", "-t", "main", "-x", std::to_string(columns), "-y",
          std::to_string(rows)});
}

// Ending the server also closes the pane, so a program still running after a failed test loses its
// terminal.
Tmux::~Tmux() { tmux({"kill-server"}); }

// Puts the program name and the socket in front of the arguments. The result is that full argument
// vector, not what tmux printed; callers that need the output use runCommand directly.
std::vector<std::string> Tmux::tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"tmux", "-L", socket_});
    runCommand(args);
    return args;
}

// True means that the line has ended, not that it succeeded: the ";" lets the mark come after a
// failing command too.
bool Tmux::run(const std::string& commandLine) {
    // The line ends by echoing a mark of its own (typed split, so that only
    // the echo matches); the terminal shows output in order, so the
    // command's output stands on the screen once the mark does.
    static int runs = 0;
    // The count makes a mark left on the screen by an earlier run useless to this one. For the
    // first run the shell is typed R''UN-ENDED-1, which does not contain the mark, and echoes
    // RUN-ENDED-1, which does.
    const std::string mark = "RUN-ENDED-" + std::to_string(++runs);
    start(commandLine + "; echo " + mark.substr(0, 1) + "''" + mark.substr(1));
    return waitForScreen(mark);
}

// "-J" joins lines that the terminal wrapped, and it keeps trailing blanks, which is why
// waitForWholeRow trims them.
std::string Tmux::screen() {
    return runCommand({"tmux", "-L", socket_, "capture-pane", "-p", "-J", "-t", "main"});
}

}  // namespace e2e

namespace e2e {

// The same capture as screen() with "-e" added. Escape sequences can split a text that looks
// whole, so waits search screen() and this form goes to runsOnBackground.
std::string Tmux::screenWithColours() {
    return runCommand({"tmux", "-L", socket_, "capture-pane", "-p", "-e", "-J", "-t", "main"});
}

std::string Tmux::cursor() {
    // tmux ends its answer with a newline; it is cut off so that the result compares directly with
    // a text such as "3,5".
    std::string at = runCommand({"tmux", "-L", socket_, "display-message", "-p", "-t", "main", "#{cursor_x},#{cursor_y}"});
    while (!at.empty() && (at.back() == '\n' || at.back() == '\r')) at.pop_back();
    return at;
}

// One send-keys call carries the whole list, so the keys arrive in the order given. The call
// returns once tmux has them, not once the program has acted on them.
void Tmux::keys(const std::vector<std::string>& names) {
    std::vector<std::string> args{"send-keys", "-t", "main"};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
}

// "-l" turns off the lookup of key names: "Enter" given here is typed as five letters.
void Tmux::text(const std::string& literal) { tmux({"send-keys", "-t", "main", "-l", literal}); }

// The named buffer is overwritten by the next paste. "-p" adds the bracketing codes just when the
// program in the pane has asked for bracketed paste.
void Tmux::paste(const std::string& text) {
    tmux({"set-buffer", "-b", "probe", text});
    tmux({"paste-buffer", "-p", "-b", "probe", "-t", "main"});
}

// The condition is tested before the deadline, so it runs at least once and once more after the
// last sleep. The steady clock keeps a change of the system time from shortening or stretching the
// wait.
bool waitUntil(const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
    for (;;) {
        if (ready()) return true;
        // The poll below has no descriptors and serves as a pause of 50 ms between two tests, each
        // of which may start a tmux process.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::poll(nullptr, 0, 50);
    }
}

// The capture is searched as one string with a newline between rows, so a text that the program
// spreads over two rows is not found.
bool Tmux::waitForScreen(const std::string& text) {
    return waitUntil([&] { return contains(screen(), text); });
}

// Looks at the first row that holds `text`. A later row with both texts does not count while an
// earlier one holds `text` alone.
bool Tmux::waitForRowWith(const std::string& text, const std::string& part) {
    return waitUntil([&] { return contains(rowWith(screen(), text), part); });
}

// Two calls are needed, because with "-l" the word Enter would be typed instead of pressed.
void Tmux::start(const std::string& commandLine) {
    tmux({"send-keys", "-t", "main", "-l", commandLine});
    tmux({"send-keys", "-t", "main", "Enter"});
}

}  // namespace e2e

namespace e2e {

// Blank rows stay in the list as empty strings, so an index is the row's place on the screen. The
// newline that ends the last row adds no further entry.
std::vector<std::string> rows(const std::string& screen) {
    std::vector<std::string> lines;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string row(const std::string& screen, size_t index) {
    const auto lines = rows(screen);
    return index < lines.size() ? lines[index] : std::string();
}

std::string rowWith(const std::string& screen, const std::string& text) {
    for (const std::string& line : rows(screen))
        if (contains(line, text)) return line;
    return {};
}

// Scans from the first row even when a later one is asked for, because a background stays in force
// until something changes it. With background 44, a row of "AB" on 44, "C" on 40 and "D" on 44
// gives "AB" and "D"; a change of the foreground alone does not split a run.
std::vector<std::string> runsOnBackground(const std::string& coloured, size_t index, int background) {
    std::vector<std::string> runs;
    int current = 49;  // the default background
    size_t rowIndex = 0;
    bool inRun = false;
    for (size_t i = 0; i < coloured.size(); ++i) {
        const char c = coloured[i];
        if (c == '\x1b' && i + 1 < coloured.size() && coloured[i + 1] == '[') {
            // The sequence runs up to its final letter. One that breaks off at the end of the text
            // has none, and the scan stops with the runs found so far.
            const size_t end = coloured.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
            if (end == std::string::npos) break;
            if (coloured[end] == 'm') {
                // Each parameter may set or reset the background; 38 and 48
                // take further parameters (a colour of 256 or 24 bits).
                std::vector<int> codes;
                std::string number;
                // The loop includes the final letter so that the last number is stored too. "1;44"
                // gives 1 and 44; an empty parameter counts as 0, so a sequence with no number at
                // all is a reset.
                for (size_t k = i + 2; k <= end; ++k) {
                    if (coloured[k] == ';' || k == end) {
                        codes.push_back(number.empty() ? 0 : std::stoi(number));
                        number.clear();
                    } else {
                        number += coloured[k];
                    }
                }
                for (size_t k = 0; k < codes.size(); ++k) {
                    const int code = codes[k];
                    // An extended background becomes -1, which equals none of the codes a caller
                    // asks for; an extended foreground leaves the background alone. The further
                    // parameters are skipped, two after a 5 and otherwise four. In 48;5;44 the
                    // index moves from 0 to 2 and the loop steps past it; otherwise the 44 would
                    // be taken for a plain background.
                    if (code == 38 || code == 48) {
                        if (code == 48) current = -1;
                        k += k + 1 < codes.size() && codes[k + 1] == 5 ? 2 : 4;
                    } else if (code == 0 || code == 49) {
                        current = 49;
                    } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
                        current = code;
                    }
                }
            }
            // The loop's own increment then steps past the final letter, so no part of the
            // sequence is counted as text.
            i = end;
            continue;
        }
        if (c == '\n') {
            // A new row ends the run but leaves `current` as it is, which carries the colours
            // over.
            ++rowIndex;
            inRun = false;
            continue;
        }
        if (rowIndex != index) continue;
        if (current == background) {
            if (!inRun) runs.emplace_back();
            // Text is added byte by byte; the bytes of one UTF-8 character share a background and
            // so stay together.
            runs.back() += c;
            inRun = true;
        } else {
            inRun = false;
        }
    }
    return runs;
}

// True at once when the text is not there yet. To see something close, first wait until it has
// shown.
bool Tmux::waitUntilGone(const std::string& text) {
    return waitUntil([&] { return !contains(screen(), text); });
}

// $? has to be read directly after the program, before stty replaces it. The quotes inside
// FIN''ISHED keep the typed line from matching a wait for "FINISHED", which then also means that
// all three files have been written.
std::string programLine(const std::string& program) {
    return "clear; stty -g > before.txt; " + program +
           "; echo $? > status.txt; stty -g > after.txt; echo FIN''ISHED";
}

// The assignment in front of the command holds for that one run and does not stay in the shell.
std::string programWithController(const std::string& devicePath, const std::string& kind) {
    return programLine("ZLKVG_COM1=" + devicePath + " ./zlkvg " + kind);
}

// Call it once "FINISHED" has shown, since the shell line writes these files before that. The "\n"
// is the one that echo adds.
void expectEndedWithTerminalRestored(const ProgramFolder& folder) {
    EXPECT_EQ(testing_support::readFile(folder.file("status.txt")), "1\n");
    EXPECT_EQ(testing_support::readFile(folder.file("before.txt")),
              testing_support::readFile(folder.file("after.txt")));
}

namespace {

// The double frame's vertical line and the fill of an input field, as the
// terminal shows them.
constexpr const char* kFrameSide = "\xE2\x95\x91";
constexpr const char* kFieldFill = "\xE2\x96\x92";

// True means that the text and Enter were sent, not that the program accepted them; that shows in
// the caller's next wait.
bool typeAt(Tmux& terminal, const std::string& prompt, const std::string& text) {
    if (!terminal.waitForScreen(prompt)) return false;
    terminal.text(text);
    terminal.keys({"Enter"});
    return true;
}

}  // namespace

// The prompts are told apart by case: "Confirm new password:" does not contain "New password:", so
// the second text cannot be typed into the first field.
bool choosePassword(Tmux& terminal, const std::string& password) {
    return typeAt(terminal, "New password:", password) &&
           typeAt(terminal, "Confirm new password:", password);
}

bool enterPassword(Tmux& terminal, const std::string& password) {
    return typeAt(terminal, "Password:", password);
}

bool chooseLadderPresentation(Tmux& terminal) {
    terminal.keys({"M-p"});
    if (!terminal.waitForScreen("Project directory")) return false;
    terminal.keys({"f"});
    if (!terminal.waitForScreen("Presentation language")) return false;
    terminal.keys({"A"});
    // The three Esc presses go back through the open levels to the main menu. The wait after them
    // matters, since the next step's keys would otherwise reach the settings page.
    terminal.keys({"Escape", "Escape", "Escape"});
    return terminal.waitUntilGone("Presentation language");
}

bool startDemoInLadder(Tmux& terminal, const std::string& password) {
    terminal.start(programLine("./zlkvg FS"));
    return choosePassword(terminal, password) && terminal.waitForScreen("FS-Project") &&
           chooseLadderPresentation(terminal);
}

// Waits for the project path in the status line rather than for the menu, so true also means that
// the demo project is the one open.
bool startDemo(Tmux& terminal) {
    terminal.start(programLine("./zlkvg FS"));
    return choosePassword(terminal, kPassword) && terminal.waitForScreen("Project: /.../build/demo");
}

bool openDemoLadderBlock(Tmux& terminal, const std::string& password) {
    return startDemoInLadder(terminal, password) && loadBlockOffline(terminal, "p", "P-BLOCKs", {"Right"});
}

// Returns once the key is sent; what the command brings up is for the caller to wait for.
bool editorCommand(Tmux& terminal, const std::string& key) {
    terminal.keys({"F9"});
    if (!terminal.waitForScreen("COMMANDS")) return false;
    terminal.keys({key});
    return true;
}

// The captured rows may carry blanks up to the pane's width, so a row is trimmed on the right
// before comparing. `text` must therefore have no trailing blank itself, while leading blanks
// count.
bool waitForWholeRow(Tmux& terminal, const std::string& text) {
    return waitUntil([&] {
        for (std::string line : rows(terminal.screen())) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (line == text) return true;
        }
        return false;
    });
}

// Gives the matching texts, not the rows. In a row that holds several, the one listed first wins:
// rows "b a" and "a" with the texts "a", "b" give "a", "a".
std::vector<std::string> rowsWithAny(const std::string& screen, const std::vector<std::string>& texts) {
    std::vector<std::string> found;
    for (const std::string& line : rows(screen))
        for (const std::string& text : texts)
            if (contains(line, text)) {
                found.push_back(text);
                break;
            }
    return found;
}

// Goes by way of the project pull-down: it opens first, and Right moves on to its neighbour. The
// wait in between keeps Right from arriving before there is a pull-down to move from.
bool openOfflinePulldown(Tmux& terminal) {
    terminal.keys({"M-p"});
    if (!terminal.waitForScreen("Project directory")) return false;
    terminal.keys({"Right"});
    return terminal.waitForScreen("Header editor");
}

// Returns when Enter has been sent, without waiting for the block to be loaded; the caller waits
// for the screen that follows.
bool loadBlockOffline(Tmux& terminal, const std::string& typeKey, const std::string& list,
                      const std::vector<std::string>& toBlock) {
    if (!openOfflinePulldown(terminal)) return false;
    terminal.keys({"l"});
    if (!terminal.waitForScreen("Select OB")) return false;
    terminal.keys({typeKey});
    if (!terminal.waitForScreen(list)) return false;
    terminal.keys(toBlock);
    terminal.keys({"Enter"});
    return true;
}

bool typeProjectPath(Tmux& terminal, const std::string& shown, const std::string& path) {
    // The path line below the grid: the start directory as it stands, then,
    // once edited, the typed text followed by the field's fill.
    if (!terminal.waitForScreen("Select project:") ||
        !terminal.waitForScreen(kFrameSide + shown + " "))
        return false;
    // The blank matched after `shown` means that the path ends there, so a longer path with the
    // same beginning does not pass. One Backspace is sent per byte of `shown`, which empties the
    // field for a path of single-byte characters.
    terminal.keys({"Tab"});
    terminal.keys(std::vector<std::string>(shown.size(), "BSpace"));
    terminal.text(path);
    if (!terminal.waitForScreen(kFrameSide + path + kFieldFill)) return false;
    terminal.keys({"Enter"});
    return true;
}

// The question comes just for a directory that is missing; with an existing one this waits out the
// full time and gives false.
bool createProject(Tmux& terminal, const std::string& shown, const std::string& path) {
    if (!typeProjectPath(terminal, shown, path) ||
        !terminal.waitForScreen("The directory does not exist. Create it? (Y/N)"))
        return false;
    terminal.text("Y");
    terminal.keys({"Enter"});
    return true;
}

namespace {

// The common part of both standard starts, which differ in the command line alone. folder.path()
// is taken as the directory the selection starts from, so the terminal must have been opened in
// that folder.
bool makeStandardProject(Tmux& terminal, const ProgramFolder& folder, const std::string& path,
                         const std::string& line) {
    terminal.start(line);
    return terminal.waitForScreen("Select project:") && createProject(terminal, folder.path(), path) &&
           terminal.waitForScreen("ST-Project");
}

}  // namespace

bool startInNewStandardProject(Tmux& terminal, const ProgramFolder& folder, const std::string& path) {
    return makeStandardProject(terminal, folder, path, programLine("./zlkvg ST"));
}

bool startInNewStandardProject(Tmux& terminal, const ProgramFolder& folder, const std::string& path,
                               const std::string& devicePath) {
    return makeStandardProject(terminal, folder, path, programWithController(devicePath, "ST"));
}

bool startInNewFailSafeProject(Tmux& terminal, const ProgramFolder& folder, const std::string& path,
                               const std::string& password) {
    return choosePassword(terminal, password) && createProject(terminal, folder.path(), path) &&
           terminal.waitForScreen("FS-Project");
}

void writeLinkableFailSafeProject(const ProgramFolder& folder, const std::string& relative) {
    using namespace testing_support;
    // ProgramFolder::write creates no directories, so the project's directory has to exist before
    // the first file goes in.
    fs::create_directories(folder.file(relative));
    ConfigDb db;
    db.controllerType = 10;
    folder.write(relative + "/DB002.BIN", configDbFile(db));
    for (const char* ob : {"OB101", "OB120", "OB125", "OB127", "OB128"})
        folder.write(relative + "/" + ob + ".BIN", programBlockFile(ob, body({})));
    projectSettingsFile(kFs).write(folder.file(relative + "/PPROJEKT.SET"));
}

bool openFailSafeProject(Tmux& terminal, const ProgramFolder& folder, const std::string& path,
                         const std::string& password) {
    return choosePassword(terminal, password) && typeProjectPath(terminal, folder.path(), path) &&
           terminal.waitForScreen("FS-Project");
}

bool redirectPrintingToProject(Tmux& terminal) {
    terminal.keys({"M-d"});
    if (!terminal.waitForScreen("Select printer")) return false;
    terminal.keys({"e"});
    if (!terminal.waitForScreen("Redirect to Project-DIR")) return false;
    terminal.keys({"d"});
    if (!terminal.waitForScreen("druck_PJ.tmp")) return false;
    terminal.keys({"Enter"});
    return terminal.waitUntilGone("File Name");
}

// The footer's question comes before the header's, and the waits follow that order. The second
// Enter is not waited on.
bool acceptDefaultPageTemplates(Tmux& terminal) {
    if (!terminal.waitForScreen("Create the default footer?")) return false;
    terminal.keys({"Enter"});
    if (!terminal.waitForScreen("Create the default header?")) return false;
    terminal.keys({"Enter"});
    return true;
}

// A link that stops without "End of link." leaves the report open and gives false after the full
// wait.
bool linkProjectAndCloseReport(Tmux& terminal) {
    terminal.keys({"M-p"});
    if (!terminal.waitForScreen("Link project")) return false;
    terminal.text("l");
    if (!terminal.waitForScreen("End of link.")) return false;
    terminal.keys({"Enter"});
    return terminal.waitUntilGone("Project link report");
}

// `onlineMark` must be a text that the main menu does not show, or the wait for it to go cannot
// succeed. The "e" follows that wait because it is meant for the main menu.
bool leaveOnlineAndExit(Tmux& terminal, const std::string& onlineMark) {
    terminal.keys({"Escape"});
    if (!terminal.waitUntilGone(onlineMark)) return false;
    terminal.keys({"e"});
    return terminal.waitForScreen("FINISHED");
}

bool confirmLoadOfControllerProgram(Tmux& terminal) {
    // The help and the question begin with the same words. The first wait takes the shorter text
    // for the help; the second adds "? (Y/N)", so that Y is not typed before the question itself
    // is there.
    if (!terminal.waitForScreen("Load the controller's program into the project")) return false;
    terminal.keys({"Escape"});
    if (!terminal.waitForScreen("Load the controller's program into the project? (Y/N)")) return false;
    terminal.text("Y");
    terminal.keys({"Enter"});
    if (!terminal.waitForScreen("Replace the project's linked program file?")) return false;
    terminal.text("Y");
    terminal.keys({"Enter"});
    return terminal.waitUntilGone("Replace the project's linked program file?");
}

bool openHeaderEditor(Tmux& terminal) {
    if (!openOfflinePulldown(terminal)) return false;
    terminal.keys({"Enter"});
    return terminal.waitForScreen("Edit Block Header");
}

// `block` is the padded name that the screen shows and is not derived from `number`. With letter
// "O" and block "OB002", the first wait is for "OB" and the one after the number for "OB002".
bool makeBlockInHeaderEditor(Tmux& terminal, const std::string& letter, const std::string& number,
                             const std::string& name, const std::string& block) {
    if (!openHeaderEditor(terminal)) return false;
    terminal.text(letter);
    if (!terminal.waitForScreen(block.substr(0, 2))) return false;
    terminal.text(number);
    terminal.keys({"Enter"});
    if (!terminal.waitForScreen(block) || !terminal.waitForScreen("block's name")) return false;
    terminal.text(name);
    terminal.keys({"Enter"});
    if (!terminal.waitForScreen(name)) return false;
    terminal.keys({"Escape"});
    return terminal.waitUntilGone("Edit Block Header") && terminal.waitForScreen("Last block : " + block);
}

// Relies on where makeBlockInHeaderEditor leaves the menu: one Down from there reaches the block
// editor's item.
bool openBlockEditorOnLastBlock(Tmux& terminal) {
    terminal.keys({"Down", "Enter"});
    return terminal.waitForScreen("9Command");
}

bool saveAllocationTableAndLeave(Tmux& terminal) {
    terminal.keys({"F9"});
    if (!terminal.waitForScreen("Save allocation table")) return false;
    terminal.keys({"Enter"});
    if (!terminal.waitForScreen("Saved.")) return false;
    terminal.keys({"Escape"});
    return terminal.waitUntilGone("Long-Text");
}

// With `pageMenu` false it returns as soon as the title shows, for a project whose configuration
// begins elsewhere, as in configureM300AnalogModule, where the type list comes first.
bool openConfiguration(Tmux& terminal, bool pageMenu) {
    terminal.keys({"M-p"});
    if (!terminal.waitForScreen("Default directory settings")) return false;
    terminal.keys({"c"});
    if (!terminal.waitForScreen("ZLK CONFIGURATION")) return false;
    return !pageMenu || terminal.waitForScreen("ZLK start-up password");
}

bool openConfigurationPage(Tmux& terminal, const std::string& key, const std::string& title) {
    if (!terminal.waitForScreen("ZLK start-up password")) return false;
    terminal.keys({key});
    return terminal.waitForRowWith(title, title);
}

bool backToConfigurationMenu(Tmux& terminal) {
    terminal.keys({"Escape"});
    return terminal.waitForScreen("ZLK start-up password");
}

// The question belongs to a changed type; without a change the wait for it runs out and gives
// false.
bool takeControllerType(Tmux& terminal) {
    terminal.keys({"Escape"});
    if (!terminal.waitForScreen("Take the new controller type and options? (Y/N)")) return false;
    terminal.text("Y");
    terminal.keys({"Enter"});
    return terminal.waitUntilGone("Take the new controller type");
}

// The block's name is part of both waits, so when questions for two blocks follow each other, the
// answer goes to the one meant and the next does not hold up the return.
bool answerWriteQuestion(Tmux& terminal, const std::string& block, const std::string& answer) {
    if (!terminal.waitForScreen("Write the configuration data block " + block + "? (Y/N)")) return false;
    terminal.text(answer);
    terminal.keys({"Enter"});
    return terminal.waitUntilGone("Write the configuration data block " + block);
}

// `downs` counts from the chooser's first entry, so 0 takes that entry and 10 the eleventh. The
// heading's blanks are part of the text waited for.
bool placeModule(Tmux& terminal, int downs, const std::string& name) {
    terminal.keys({"Enter"});
    if (!terminal.waitForScreen("Module         Description")) return false;
    for (int i = 0; i < downs; ++i) terminal.keys({"Down"});
    terminal.keys({"Enter"});
    return terminal.waitForScreen("Slot   Module") && terminal.waitForScreen(name);
}

bool configureM300AnalogModule(Tmux& terminal, bool selectiveShutdown) {
    // The variant is the second of the type's; a new project has no
    // selective shutdown, which the [Y,N] field behind the list switches.
    if (!openConfiguration(terminal, false) || !terminal.waitForScreen("M300 analog")) return false;
    terminal.keys({"Tab", "Down"});
    if (!terminal.waitForRowWith("Selective Shutdown", ": no ")) return false;
    terminal.keys({"Tab"});
    terminal.text(selectiveShutdown ? "Y" : "n");
    // After "Y" the data block's row has to show 010, and after "n" the row has to read no as
    // before. Waiting for either keeps the Esc in takeControllerType from overtaking the typed
    // answer.
    if (selectiveShutdown ? !terminal.waitForRowWith("Selective Shutdown - DB", "010")
                          : !terminal.waitForRowWith("Selective Shutdown", ": no "))
        return false;
    if (!takeControllerType(terminal) || !terminal.waitForScreen("Slot   Module")) return false;
    // The analog module is the eleventh of the type's modules.
    return placeModule(terminal, 10, "Analog module 4 in / 2 out") && backToConfigurationMenu(terminal);
}

}  // namespace e2e
