// An input event as one line of text, for tests that compare the events
// they got with the ones they expect.
#pragma once

#include <string>

#include "platform/console.h"

namespace testing_support {

// A key as "character/scan code" and, after a blank, its flags (S Shift,
// A Alt, C Ctrl, E enhanced, "-up" a release); pasted text as "paste:" and
// the text; a size change as "resize" and the new size ("resize 90x30").
std::string describe(const plat::InputEvent& e);

}  // namespace testing_support
