// Gives scripted keys to the program one at a time, each when it waits for
// one, so that a test can look at the screen at every wait.
#pragma once

#include <functional>
#include <vector>

#include "platform/memory_console.h"

namespace testing_support {

class KeyFeeder {
public:
    explicit KeyFeeder(plat::MemoryConsole& console) : console_(console) {}

    // From now on every wait of the program first runs `atWait` (with the
    // wait's time-out) and then gets the next key.  A wait after the last
    // key is a fault of the test: it is reported and the process aborts.
    void feed(std::vector<plat::InputEvent> keys, std::function<void(int)> atWait = {});
    bool allTaken() const { return next_ == keys_.size(); }
    size_t given() const { return next_; }

private:
    plat::MemoryConsole& console_;
    std::vector<plat::InputEvent> keys_;
    size_t next_ = 0;
};

// A key press event: the character, the PC scan code and the modifiers.
plat::InputEvent keyEvent(uint8_t ch, uint16_t scan = 0, bool alt = false, bool ctrl = false,
                          bool shift = false, bool enhanced = false);

}  // namespace testing_support
