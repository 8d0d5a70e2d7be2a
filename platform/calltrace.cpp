/*
 * Entries gather in one shared list while a flag is set; clearing the flag keeps them.
 */
#include "platform/calltrace.h"

namespace plat {

namespace {
bool g_enabled = false;
std::vector<std::string>& trace() {
    static std::vector<std::string> calls;
    return calls;
}
}  // namespace

void enableCallTrace(bool on) { g_enabled = on; }
bool callTraceEnabled() { return g_enabled; }

void noteCall(const std::string& entry) {
    if (g_enabled) trace().push_back(entry);
}

// The live list, not a copy: later notes and clearing show through it.
const std::vector<std::string>& callTrace() { return trace(); }
void clearCallTrace() { trace().clear(); }

}  // namespace plat
