#include "keyfeeder.h"

#include <cstdio>
#include <cstdlib>

namespace testing_support {

void KeyFeeder::feed(std::vector<plat::InputEvent> keys, std::function<void(int)> atWait) {
    keys_ = std::move(keys);
    next_ = 0;
    console_.onWait([this, atWait = std::move(atWait)](int timeoutMs) {
        if (atWait) atWait(timeoutMs);
        if (next_ >= keys_.size()) {
            std::fputs("the program waits for a key the test did not give\n", stderr);
            std::abort();
        }
        console_.scriptEvent(keys_[next_++]);
    });
}

plat::InputEvent keyEvent(uint8_t ch, uint16_t scan, bool alt, bool ctrl, bool shift,
                          bool enhanced) {
    plat::InputEvent e;
    e.kind = plat::InputEvent::Kind::Key;
    e.key = plat::KeyEvent{true, ch, scan, alt, ctrl, shift, enhanced};
    return e;
}

namespace keys {

plat::InputEvent nav(uint16_t scan) { return keyEvent(0, scan, false, false, false, true); }

std::vector<plat::InputEvent> typed(const std::string& text) {
    std::vector<plat::InputEvent> keys;
    for (char c : text) keys.push_back(keyEvent(static_cast<uint8_t>(c)));
    return keys;
}

std::vector<plat::InputEvent> entered(const std::string& text) {
    std::vector<plat::InputEvent> keys = typed(text);
    keys.push_back(kEnter);
    return keys;
}

std::vector<plat::InputEvent> operator+(std::vector<plat::InputEvent> a,
                                        const std::vector<plat::InputEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace keys

}  // namespace testing_support
