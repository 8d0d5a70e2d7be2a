// Program shell, projects and block storage: start-up, the main menu loop,
// exit, the run-time records, the settings files, the program password,
// colours, projects, block files, block names and lists, the work files,
// the shared state flags and the Ctrl+C handling.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/console.h"
#include "shell/records.h"

// ---------------------------------------------------------------------------
// Start-up and exit
// ---------------------------------------------------------------------------

// The console whose input mode start-up saved, and that mode.
extern plat::Console* g_consoleInput;
extern uint32_t g_savedConsoleMode;
// Version class of the system (1, 2, 4, 8, 16 accepted; 0xFFFF unreadable).
extern uint16_t g_windowsVersionClass;
// -1: Ctrl+C handler not installed, 0: installed, 1: a Ctrl+C arrived.
extern std::atomic<int32_t> g_breakFlag;
// The item masks of the online menus.
extern uint16_t g_onlineMenuMasks[11];
// The title text of the status line.
extern char g_titleText[27];

// The program: checks the system, starts up and runs the main loop.  It
// returns (0) only when the system is not supported; otherwise the program
// ends through exitProgram().  The frame holds what lives for the whole run.
int programMain(int argc, char** argv, MainFrame& frame);
void startUpProgram();
uint16_t initProgram();
// The session's start values of a run, before any settings file is read.
void setSessionStartValues(SessionRecord& sr);
void chooseProgramKind();
void applyProgramKind(uint16_t kind);
void setOnlineMenuDefaults(uint16_t kind, uint16_t* masks);
[[noreturn]] void quitProgram();
[[noreturn]] void exitProgram();
void installBreakHandler();
// Installs the program's services behind the console library's hooks; the
// program does it first thing, before the first window opens.
void installUiHooks();
void removeBreakHandler();
int breakHandler(uint32_t event);

// ---------------------------------------------------------------------------
// Settings, projects, password
// ---------------------------------------------------------------------------

void readCarriedBlock();
uint16_t readSettings(uint16_t mode, SessionRecord& session, BlockContext& context);
uint16_t writeSettings(uint16_t code, SessionRecord& session, BlockContext& context);
// Opens the project directory at the path; the mode bits and results are
// in shell/project.h.
uint16_t openProject(uint16_t mode, BlockContext& context, SessionRecord& session,
                     const char* path);
// Closes an open information window; modes 1-4 then show that window.
uint16_t showSettingsInfo(uint16_t mode);

// ---------------------------------------------------------------------------
// The main menu loop, shared state, colours, block images, byte order,
// check words, file headers and paths, file access, block files and
// comments, the allocation list, block calls and segment files
// ---------------------------------------------------------------------------

#include "shell/mainloop.h"
#include "shell/sharedstate.h"
#include "shell/colors.h"
#include "shell/blockimage.h"
#include "shell/byteorder.h"
#include "shell/checkwords.h"
#include "shell/paths.h"
#include "shell/fileaccess.h"
#include "shell/settings.h"
#include "shell/blockfile.h"
#include "shell/comments.h"
#include "shell/alloclist.h"
#include "shell/blockcalls.h"
#include "shell/project.h"
#include "shell/chooser.h"
#include "shell/blocklist.h"
#include "shell/blockcommands.h"
#include "shell/headereditor.h"
#include "shell/blockdelete.h"
#include "shell/import.h"
