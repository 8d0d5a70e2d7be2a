// Golden screens: the whole screen of a MemoryConsole, characters and
// attributes cell by cell, compared with a file committed under a test
// folder's golden/.  ZLKVG_WRITE_GOLDEN=1 writes the file anew from the
// screen.
#pragma once

#include <string>

#include "platform/memory_console.h"

namespace testing_support {

// The screen as the golden files hold it: one line per row with the
// characters (code page 850 shown as UTF-8), a line "--", then one line per
// row with each cell's attribute as two hexadecimal digits.
std::string goldenScreenText(const plat::MemoryConsole& console);
// The screen must equal tests/<folder>/golden/<name>.
void expectGoldenScreen(const plat::MemoryConsole& console, const std::string& folder,
                        const std::string& name);

}  // namespace testing_support
