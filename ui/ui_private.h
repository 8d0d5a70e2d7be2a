// Inside the console user interface: what its files share and nothing else
// sees.
#pragma once

// Brings the terminal up to date at once, for a prompt or the progress
// window that must be seen before work that neither draws nor reads keys.
void showScreenNow();

// Makes the window library's screen tables (owner map, composition buffer)
// and window 0; false when that fails.
bool win_createScreenTables();
