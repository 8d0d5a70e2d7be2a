// The keys of a user who chooses a project in the project directory
// chooser by typing its path: Tab into the path line, the line cleared
// (key 127), the path, Enter, and Y and Enter when the chooser asks
// whether to create the directory.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/memory_console.h"

namespace testing_support {

std::vector<plat::InputEvent> typedProjectKeys(const std::string& path, bool createIt);
// The same keys into the console's script, for a program run.
void scriptTypedProject(plat::MemoryConsole& console, const std::string& path, bool createIt);

// Copies the template file JEZKX.TXT from data/ into the program directory,
// so that a new project gets its allocation list from it as in an
// installation.
void copyListTemplate(const std::string& programDirectory);

}  // namespace testing_support
