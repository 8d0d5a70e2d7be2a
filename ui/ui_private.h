// Inside the console user interface: what its files share and nothing else
// sees.
#pragma once

// Makes the window library's screen tables (owner map, composition buffer)
// and window 0; false when that fails.
bool win_createScreenTables();
