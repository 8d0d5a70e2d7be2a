// The main menu loop: commands, dispatch, the save question, the status line,
// the check marks of the option items and the directory display options.
#pragma once

#include <cstdint>

struct BlockContext;
struct CommandWords;
struct EditorTables;
struct MainFrame;
struct SessionRecord;

// ---------------------------------------------------------------------------
// Main menu loop
// ---------------------------------------------------------------------------

// Set before the editor opens on the block picked in the link report; the
// editor reads and clears it.
extern uint16_t g_openAtLinkError;
// The long-text display option while the allocation table is closed.
extern uint16_t g_longTextDisplay;

// The menu command "Exit", and the base of the hotkey commands.
inline constexpr uint16_t kExitCommand = 99;
inline constexpr uint16_t kHotkeyCommandBase = 1280;

// Runs the loop until the program ends: it does not return.
[[noreturn]] void mainMenuLoop(MainFrame& frame);
// One pass of the loop: takes the next command, queued or chosen in the
// bar, and dispatches it; the result stays in frame.lastResult.
void mainMenuPass(MainFrame& frame);
// Runs the action of a menu code (word 0 of the command words becomes the
// code) and gives what becomes the loop's last result.
uint16_t dispatchMenuCode(MainFrame& frame, int16_t code);

// Mode bits of confirmSaveChanges.
enum SaveQuestionMode : uint16_t {
    kAskSaveBlock = 0x01,
    kAskSaveAllocationTable = 0x02,
    kReloadAllocationList = 0x20,
};
// Asks whether a changed block and allocation table are to be saved first:
// 1 go on, 0 cancelled, or the main-menu command of a hotkey.
int16_t confirmSaveChanges(BlockContext& context, SessionRecord& session, uint16_t mode);
// Before a function that may write data blocks on disk and then forgets a
// data block's name (the controller configurator): a changed data block in
// the editor is saved or given up at the save question first.  1 go on, 0
// cancelled (the block stays changed), or the main-menu command of a hotkey.
int16_t confirmSaveChangedDataBlock(BlockContext& context, SessionRecord& session);
// Reads the block named in lastBlockName again; forgets the name when it
// cannot be read or may not be edited.
void reopenLastBlock(BlockContext& context, SessionRecord& session);
// The status line on the last row of the window.
void drawStatusLine(int16_t window, SessionRecord& session);

// The check marks of the option items of the main menu, from the record.
void markOptionItems(SessionRecord& session);
// Marks the item `code` when on is not 0, else the item code + 1.
void markOptionPair(uint16_t on, uint16_t code);
// The marks of one directory's options: name (0x02) at firstCode, date
// (0x04) at + 2, "ABS *" (0x01) at + 4, name sort (0x08) at + 6.
void markDirectoryOptions(uint16_t bits, uint16_t firstCode);
// Switches a directory display option (codes 320-327 and 330-337).
void toggleDirectoryOption(SessionRecord& session, uint16_t code);

// One value per menu code 320-337: a positive one is ORed into
// directoryOptions, a negative one ANDed with it.
inline constexpr uint16_t kFirstDirectoryOptionCode = 320;
inline constexpr int kDirectoryOptionCodes = 18;
extern const int16_t directoryOptionTable[kDirectoryOptionCodes];

// ---------------------------------------------------------------------------
// Entry functions of the program shell that the loop calls
// ---------------------------------------------------------------------------

// Project change and opening.  changeProject: 1 a project was opened, 0 the
// project was not changed, or a hotkey command.
uint16_t changeProject(CommandWords& words, BlockContext& context, SessionRecord& session);
// Block commands of the main menu: 11 (232) save block, 12 (233) save
// allocation table, 13-17 load a block of a type (OB, PB, FB, SB, DB), as
// shell/blockcommands.h says; any other code does nothing and gives 0.
uint16_t dispatchBlockCommand(EditorTables& tables, BlockContext& context, SessionRecord& session,
                              uint16_t code);
// Block files: reads or writes by the flags (0x202 read the block without a
// message for a missing file, 8 load the allocation list under `name`).
uint16_t transferBlockFile(uint16_t flags, BlockContext& context, SessionRecord& session,
                           const char* name);
// The attribute bits of the block in the context for the selector (6: may
// not be edited).
uint16_t blockAttributeBits(BlockContext& context, uint16_t selector);
uint16_t showProjectDirectory(SessionRecord& session);
uint16_t editBlockHeader(uint16_t mode, BlockContext& context, SessionRecord& session);
uint16_t editOnlineTimeout(SessionRecord& session);
uint16_t passwordDialog(uint16_t mode);
uint16_t deleteBlocks(EditorTables& tables, BlockContext& context, SessionRecord& session,
                      CommandWords& words);
uint16_t import(EditorTables& tables, BlockContext& context, SessionRecord& session,
                CommandWords& words);
