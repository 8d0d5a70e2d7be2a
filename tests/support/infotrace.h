// The settings information window as the call trace sees it: the console
// library's hook then notes each request ("showSettingsInfo <mode>") before
// the window is drawn, so that tests of the menu bar and the main loop can
// follow when a pull-down asks for its page.
#pragma once

namespace testing_support {

// Installs the noting hook in place of the program's; the fixtures put the
// program's hooks back at their end.
void traceInfoWindowRequests();

}  // namespace testing_support
