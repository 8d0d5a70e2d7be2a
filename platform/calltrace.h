// A trace of calls: functions of several subsystems note their entry by
// name, and tests switch the trace on and read which of them ran, and in
// what order.  Switched off, as in the program, noting a call costs a test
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
