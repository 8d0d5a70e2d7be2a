// The real program in a real terminal: a copied program folder and a tmux
// server of the test's own, driven as a person would type.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "testsupport.h"

namespace e2e {

// Whether the text holds the part.
inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Runs a program with its arguments (no shell) and gives its standard
// output; the exit status goes to *status when asked.
std::string runCommand(const std::vector<std::string>& argv, int* status = nullptr);

// The work files that the program keeps in its program folder while it runs
// and removes when it ends.
inline constexpr const char* kWorkFiles[] = {"LT.TMP", "K31KOM.TMP", "K31KOM.IND", "TEMPKOMM",
                                             "TEMPZULI"};

// The rows of a captured screen; one row by its index (empty past the end);
// the first row that shows the text (empty when none does).
std::vector<std::string> rows(const std::string& screen);
std::string row(const std::string& screen, size_t index);
std::string rowWith(const std::string& screen, const std::string& text);
// The runs of text that a row of a screen captured with its colours shows
// on the background colour `background` (its SGR code, 40-47 or 100-107),
// the colours set on the rows above carried over.
std::vector<std::string> runsOnBackground(const std::string& coloured, size_t index, int background);

// A copy of the built program folder: the program, its library and its
// run-time files.
class ProgramFolder {
public:
    // The folder is `path`, or a new temporary folder when it is empty.
    explicit ProgramFolder(const std::string& path = "");
    ~ProgramFolder();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& content) const;
    bool exists(const std::string& name) const;
    // Wait (at most kWaitSeconds) until the file is there, or gone: a
    // program may show what it has done before it has written or removed
    // every file of it.  Whether it came to pass.
    bool waitForFile(const std::string& name) const;
    bool waitUntilFileGone(const std::string& name) const;

private:
    std::string path_;
    bool owned_ = false;
};

// How long a wait for the terminal gives the program: long enough for a
// sanitized program on a machine whose every core is busy; a wait ends as
// soon as what it waits for is there, so only a failing test waits this long.
inline constexpr int kWaitSeconds = 120;

// Polls `ready` until it gives true or kWaitSeconds have passed: whether it
// did.
bool waitUntil(const std::function<bool()>& ready);

// demosettings on the folder, with data/demo and the copy folder
// "build/demo" in it (the status line shows a project path's last two
// components), as `make run` prepares it: its exit status.
int prepareDemoFolder(const ProgramFolder& folder);

// A tmux server with one pane running a plain shell.
class Tmux {
public:
    Tmux(int columns, int rows, const std::string& directory);
    ~Tmux();
    // Types a command line and waits until it has run and its output is on
    // the screen.
    bool run(const std::string& commandLine);
    std::string screen();
    // The screen with its colours as escape sequences.
    std::string screenWithColours();
    // The screen cursor as "column,row".
    std::string cursor();
    // Sends tmux key names (send-keys without -l), or literal text.
    void keys(const std::vector<std::string>& names);
    void text(const std::string& literal);
    // Pastes text as the terminal pastes it (bracketed when asked for).
    void paste(const std::string& text);
    // Types a command line without waiting for it.
    void start(const std::string& commandLine);
    // Waits until the screen shows the text.
    bool waitForScreen(const std::string& text);
    // Waits until a row of the screen shows both texts.
    bool waitForRowWith(const std::string& text, const std::string& part);
    // Waits until the screen no longer shows the text.
    bool waitUntilGone(const std::string& text);

private:
    std::vector<std::string> tmux(std::vector<std::string> args) const;
    std::string socket_;
};

// The shell line around a program run in the program folder: the screen
// cleared (so that an earlier run's output cannot answer a wait), the
// terminal settings before and after the run in before.txt and after.txt,
// the exit status in status.txt, and "FINISHED" shown when the line has
// ended.
std::string programLine(const std::string& program);
// The programLine of `./zlkvg <kind>` with COM1 pointed at a controller's
// device (the simulator's pseudo-terminal).
std::string programWithController(const std::string& devicePath, const std::string& kind);
// The run of programLine ended with exit status 1 and left the terminal
// settings as it found them.
void expectEndedWithTerminalRestored(const ProgramFolder& folder);

// The program's screens answered as a user answers them.  Each waits for
// its screen first and gives false when it does not come.

// The program passwords the cases choose: at a first start of the
// program, and in the cases that build a fail-safe plant.
inline constexpr const char* kPassword = "SECRET";
inline constexpr const char* kPlantPassword = "Relay7";

// The first program password: typed at "New password:", Enter, typed again
// at "Confirm new password:", Enter.
bool choosePassword(Tmux& terminal, const std::string& password);
// The program password at its check ("Password:"), Enter.
bool enterPassword(Tmux& terminal, const std::string& password);
// From the main menu: FS-Project > "Default settings" > LAD as the
// presentation language, and back to the main menu.
bool chooseLadderPresentation(Tmux& terminal);
// From the main menu: the "Off-line" pull-down, open (its first item,
// "Header editor", shown).
bool openOfflinePulldown(Tmux& terminal);
// From the main menu: Off-line "Load block", the block type's item (its key
// `typeKey`), and in the list titled `list` the block the keys `toBlock`
// move to, Enter.
bool loadBlockOffline(Tmux& terminal, const std::string& typeKey, const std::string& list,
                      const std::vector<std::string>& toBlock);
// A new user's first start of the demo copy ("./zlkvg FS", the program
// password chosen), and LAD as the presentation language.
bool startDemoInLadder(Tmux& terminal, const std::string& password);
// The fail-safe program started in the terminal's folder, prepared with the
// demo (prepareDemoFolder): the password chosen, the demo project open.
bool startDemo(Tmux& terminal);
// startDemoInLadder, and PB002 loaded.
bool openDemoLadderBlock(Tmux& terminal, const std::string& password);
// In an editor: F9, and in its "COMMANDS" menu the item of the key.
bool editorCommand(Tmux& terminal, const std::string& key);
// Waits until a row of the screen reads exactly the text (trailing blanks
// aside).
bool waitForWholeRow(Tmux& terminal, const std::string& text);
// Of the texts, those that rows of the screen hold, one per row, in screen
// order.
std::vector<std::string> rowsWithAny(const std::string& screen, const std::vector<std::string>& texts);
// In the project selection: Tab to the typed path, whose line shows `shown`
// (the directory the selection started from); Backspace until the line is
// empty; the path typed; Enter.
bool typeProjectPath(Tmux& terminal, const std::string& shown, const std::string& path);
// typeProjectPath for a directory that does not exist yet, then Y and Enter
// to the question whether to create it.
bool createProject(Tmux& terminal, const std::string& shown, const std::string& path);
// A first standard (ST) start in the program folder: the project at `path`
// made in the project selection, the main menu shown.
bool startInNewStandardProject(Tmux& terminal, const ProgramFolder& folder, const std::string& path);
// The same with the program's COM1 on the controller at `devicePath`.
bool startInNewStandardProject(Tmux& terminal, const ProgramFolder& folder, const std::string& path,
                               const std::string& devicePath);
// A first fail-safe start, the program already started in the program
// folder: the program password chosen, the project at `path` made in the
// project selection, the main menu shown.
bool startInNewFailSafeProject(Tmux& terminal, const ProgramFolder& folder, const std::string& path,
                               const std::string& password);
// A fail-safe project that links, in the program folder's directory
// `relative` (made when missing): DB002 of a fail-safe controller, the five
// organisation blocks without statements and the project settings.
void writeLinkableFailSafeProject(const ProgramFolder& folder, const std::string& relative);
// A first fail-safe start, the program already started in the program
// folder: the program password chosen, the existing project at `path`
// opened from the project selection, the main menu shown.
bool openFailSafeProject(Tmux& terminal, const ProgramFolder& folder, const std::string& path,
                         const std::string& password);
// From the main menu: "FS-Project" > "Link project", a link that ends with
// "End of link.", and the report closed with Enter.
bool linkProjectAndCloseReport(Tmux& terminal);
// From an online screen: Esc leaves the session (until `onlineMark` is
// gone from the screen), "e" of the main menu ends the program, until
// "FINISHED" stands on the screen.
bool leaveOnlineAndExit(Tmux& terminal, const std::string& onlineMark = "VG-FS");
// On-line, after "FS program : ZLK => harddisk" was chosen: the help closed
// with Esc, Y to load and Y to replace the project's linked program file,
// until the question is gone.
bool confirmLoadOfControllerProgram(Tmux& terminal);
// Documentation > "Select printer" > "Redirect to Project-DIR" with the
// offered file name "druck_PJ.tmp", taken with Enter.
bool redirectPrintingToProject(Tmux& terminal);
// The first printout of a project asks to make its page footer and header
// from the default: both answered Y.
bool acceptDefaultPageTemplates(Tmux& terminal);
// From the main menu: "Off-line" > "Header editor", open.
bool openHeaderEditor(Tmux& terminal);
// From the main menu: a new program block made in the "Header editor": the
// kind's letter ("O" gives "OB"), its number and its name typed, the editor
// left with Esc until "Last block : <block>" shows (block as "OB002").
bool makeBlockInHeaderEditor(Tmux& terminal, const std::string& letter, const std::string& number,
                             const std::string& name, const std::string& block);
// After makeBlockInHeaderEditor: "Block editor" opened on the last block,
// until the statement list's soft keys show.
bool openBlockEditorOnLastBlock(Tmux& terminal);
// In the allocation table window: F9, "Save allocation table" until
// "Saved.", then Esc until the window is gone.
bool saveAllocationTableAndLeave(Tmux& terminal);
// From the main menu: "FS-Project" > "Configuration" until its title shows,
// and with `pageMenu` its page menu ("ZLK start-up password" is its first
// item).
bool openConfiguration(Tmux& terminal, bool pageMenu = true);
// From the configuration's page menu: the page of the item's key, whose
// title then shows.
bool openConfigurationPage(Tmux& terminal, const std::string& key, const std::string& title);
// From a configuration page: Esc back to the page menu.
bool backToConfigurationMenu(Tmux& terminal);
// On the type page after a change: Esc, and the question whether to take
// the new controller type answered Y.
bool takeControllerType(Tmux& terminal);
// Leaving the configuration: the question whether to write the block
// ("DB002", ...) answered with the letter.
bool answerWriteQuestion(Tmux& terminal, const std::string& block, const std::string& answer);
// In the hardware registry, Enter on the slot under the cursor opens the
// module chooser; Down `downs` times and Enter take a module, whose name
// then shows in the registry.
bool placeModule(Tmux& terminal, int downs, const std::string& name);
// From the main menu of a new fail-safe project: "Configuration" with the
// ZLK-M300 "M300 analog", with or without the selective shutdown (DB010),
// the analog module 4 in / 2 out in slot 0, and back at the page menu.
bool configureM300AnalogModule(Tmux& terminal, bool selectiveShutdown);

}  // namespace e2e
