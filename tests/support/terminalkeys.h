// Keys as a terminal sends them: byte sequences run through the program's
// own key decoder with xterm's key table, so that a screen test presses a
// key such as Shift+Tab the way the terminal console delivers it, not as
// an event it made up.
#pragma once

#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/keydecoder.h"

namespace testing_support {

// xterm's key entries as its terminfo gives them (tmux's are the same).
const plat::TerminfoKeys& xtermTerminfoKeys();

// The events the decoder makes of the bytes, with the table built from
// `terminfo` (xterm's when none is given), every time-out run out.
std::vector<plat::InputEvent> terminalKeys(std::string_view bytes);
std::vector<plat::InputEvent> terminalKeys(std::string_view bytes, const plat::TerminfoKeys& terminfo);
// The one key event of the bytes of a single key.
plat::InputEvent terminalKey(std::string_view bytes);

// The sequences of the keys with a modifier that screens use, as xterm
// and tmux send them.
namespace terminal {
inline constexpr std::string_view kShiftTab = "\x1b[Z";
inline constexpr std::string_view kCtrlPgUp = "\x1b[5;5~";
inline constexpr std::string_view kCtrlPgDn = "\x1b[6;5~";
inline constexpr std::string_view kShiftF10 = "\x1b[21;2~";
}  // namespace terminal

}  // namespace testing_support
