// Debian's Chromium run headless on a page, for tests of pages that people
// read in a browser.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

inline constexpr const char* kChromium = "/usr/bin/chromium";

// Runs Chromium headless (without its sandbox when running as root) with
// the arguments, waits for it to end and gives its standard output; false
// when it could not be started or did not end with 0.
bool runHeadlessChromium(const std::vector<std::string>& arguments, std::string& output);

}  // namespace testing_support
