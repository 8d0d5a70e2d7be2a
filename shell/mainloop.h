// The main menu loop: commands, dispatch, the save question, the status line.
#pragma once

#include <cstdint>

#include "shell/records.h"

// ---------------------------------------------------------------------------
// Main menu loop (its placeholder until it is built)
// ---------------------------------------------------------------------------

// The main-menu command of a hotkey result: Alt+P, I, D, O, E and their
// commands 1280 + the letter; 0 for anything else.
uint16_t mainMenuHotkey(int16_t code);

// 1 from the entry into the online session until a popup menu is left with
// Esc; the block lists then use the online directory options.
extern uint16_t g_onlineListFlag;
extern uint16_t g_openAtLinkError;
extern uint16_t g_longTextDisplay;
void mainMenuLoop(MainFrame& frame);
int16_t confirmSaveChanges(BlockContext& context, SessionRecord& session, uint16_t mode);
void reopenLastBlock(BlockContext& context, SessionRecord& session);
void drawStatusLine(int16_t window, SessionRecord& session);

