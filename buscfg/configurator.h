// What the parts of the interactive bus configurator call of each other:
// the session's key loop, its menus and actions, and the field editor.
// Only the fieldbus configurator and its tests use this header.
#pragma once

#include <cstdint>

#include "buscfg/buscfg.h"

// The views of the configurator, by slot.
inline constexpr uint16_t kListView = 0;
inline constexpr uint16_t kOverviewView = 1;
inline constexpr uint16_t kInfoView = 2;
inline constexpr uint16_t kPropertiesView = 3;
inline constexpr uint16_t kSecondTableView = 4;
inline constexpr uint16_t kLdPanelView = 10;
inline constexpr uint16_t kGroupPanelView = 11;
inline constexpr uint16_t kConfiguratorViews = 12;

// The content kinds of the form view are those of buscfg/bustexts.h
// (kFormSelectDevice, kFormGroupIoAllocation, ...).

// The session's view operations.
// Closes the windows of the views whose bit is set in the mask, marks them
// closed and clears their bits from the pending mask.
void closeBusViews(uint16_t mask, BusSession& session);
// Makes the form view 9 the active form of the given content kind and
// remembers the view word (bits 0-3 the view it was opened from, 4-7 the
// view to return to, 8-11 the form view); 9.
uint16_t activateFormView(uint16_t kind, uint16_t viewWord, BusSession& session);
// The number of I/O groups of the model (non-empty group table entries).
uint16_t countGroups(const BusConfigModel& model);

// Leave codes of finishBusForm and of the session's loop.
inline constexpr uint16_t kLeaveStay = 0;
inline constexpr uint16_t kLeaveBack = 1;
inline constexpr uint16_t kLeaveDeviceAdded = 2;
inline constexpr uint16_t kLeaveEmpty = 10;

// The menus of the session (F7, F9 and the first pass): 0 stay, 10 leave
// (Esc in a menu of an empty configuration), else the main-menu hotkey
// code chosen in the menu.
uint16_t busMenuCommand(int16_t key, BusSession& session);
// Runs an action word (bits 0-3 the view, bits 10-14 the kind); the views
// to redraw (bit n = view n).
uint16_t dispatchBusAction(uint16_t action, BusSession& session);
// Shows the current entry of one view in another (from << 8 | to); the
// views to redraw.
uint16_t openFormForEntry(uint16_t fromTo, uint16_t action, BusSession& session);
// F10: completes the form or the choice of the current view; the leave
// code (0 stay, 1 back, 2 a device was added).
uint16_t finishBusForm(BusSession& session);
// Esc on the current view: when it shows the alarm page, an incomplete
// current alarm asks question 510 as finishing the page does, and Yes
// deletes it.  False when the user keeps the alarm and the page stays.
bool leaveAlarmPageByEsc(BusSession& session);
// 1 parks the LD panel, 2 the I/O group panel (each closed when open, and
// remembered), 3 reopens the remembered panels.
void parkSidePanels(uint16_t operation, BusSession& session);

// The field editor: edits the field under the cursor of view 3 or 9 by the
// action word; the views to redraw, or 0xFFFF (-1) when nothing is to be
// prepared again.
uint16_t editBusField(uint16_t action, BusSession& session);
