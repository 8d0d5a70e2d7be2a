// A trace of the calls that reach placeholders of subsystems not yet built.
// Only tests switch it on and read it; otherwise noting a call costs a test
// of one flag.
#pragma once

#include <string>
#include <vector>

namespace plat {

void enableCallTrace(bool on);
bool callTraceEnabled();
void noteCall(const std::string& entry);
const std::vector<std::string>& callTrace();
void clearCallTrace();

}  // namespace plat
