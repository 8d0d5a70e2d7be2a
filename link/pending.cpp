// Placeholders of the linker, the comparison and the rewiring that are not
// built yet.  Each notes its call for tests, shows nothing and gives the
// neutral result.
#include <string>

#include "link/link.h"
#include "link/linker.h"
#include "online/online.h"
#include "platform/calltrace.h"

namespace {
void note(const std::string& entry) { plat::noteCall(entry); }
}  // namespace

// The configuration and operand checks of a link are not built yet: each
// lets the link go on and finds nothing.
uint16_t buildAreaTables() {
    note("buildAreaTables");
    return 1;
}

uint16_t checkAllocationOperands() {
    note("checkAllocationOperands");
    return 1;
}

uint16_t checkBasicData() {
    note("checkBasicData");
    return 1;
}

uint16_t checkBusInterruptBlocks(const uint16_t*, uint16_t*) {
    note("checkBusInterruptBlocks");
    return 1;
}

uint16_t checkModuleInterruptBlocks(const uint16_t*, uint16_t*, uint16_t*) {
    note("checkModuleInterruptBlocks");
    return 1;
}

uint16_t checkTestPulseConfig(uint16_t*) {
    note("checkTestPulseConfig");
    return 1;
}

uint16_t checkSelectiveShutdownDb(uint16_t shutdownDb, uint16_t configLength) {
    note("checkSelectiveShutdownDb " + std::to_string(shutdownDb) + " " + std::to_string(configLength));
    return 1;
}

// Every function number is allowed.
uint16_t checkFunctionNumber(uint16_t value) {
    note("checkFunctionNumber " + std::to_string(value));
    return 0;
}

// No operand finding.
uint16_t checkStatementOperand(int, int16_t, uint16_t) { return 1; }

uint32_t compareBlocks(uint16_t mode, BlockContext&, uint16_t unused, RequestContext& handle) {
    note("compareBlocks " + std::to_string(mode) + " " + std::to_string(unused) + " " +
         (handle.session != nullptr ? "session" : "none"));
    return 0;
}
