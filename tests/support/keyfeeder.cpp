/*
 * Feeds scripted events to the console and stops a program that reads keys without end. KeyFeeder
 * hooks the console's wait and takes one entry of its script per wait, while KeyReadGuard hooks
 * the key reader's poll tick and so also sees reads that never wait. DrivenKeys works on top of a
 * feeder: its script holds empty events, and its own hook supplies the real key at each wait.
 */
#include "keyfeeder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "ui/ui.h"

namespace testing_support {

namespace {
// The innermost living guard; those around it are reached through previousGuard_.
KeyReadGuard* g_activeGuard = nullptr;
}  // namespace

KeyReadGuard::KeyReadGuard(const plat::MemoryConsole& console, size_t scriptKeys, size_t readsPerKey)
    : console_(console), scriptKeys_(scriptKeys), readsPerKey_(readsPerKey), eventsAtStart_(console.eventsRead()),
      lastEvents_(console.eventsRead()), lastKeyCount_(g_keyCount), previousGuard_(g_activeGuard),
      previousTick_(g_uiHooks.pollTick) {
    g_activeGuard = this;
    g_uiHooks.pollTick = &KeyReadGuard::tick;
}

// A guard puts back what it found when it was made, so nested guards must end in the reverse
// order.
KeyReadGuard::~KeyReadGuard() {
    g_uiHooks.pollTick = previousTick_;
    g_activeGuard = previousGuard_;
}

// The key reader runs its poll tick before every read: the keys handed out
// since the last tick are counted there.
// Guards within guards each count; the tick they replaced runs once.
uint16_t KeyReadGuard::tick() {
    KeyReadGuard* outermost = nullptr;
    for (KeyReadGuard* guard = g_activeGuard; guard != nullptr; guard = guard->previousGuard_) {
        guard->check();
        outermost = guard;
    }
    // The outermost guard holds the tick from before the nesting. An inner guard's previousTick_
    // is tick() itself, and calling that would recurse.
    if (outermost == nullptr || outermost->previousTick_ == nullptr) return 2;
    return outermost->previousTick_();
}

void KeyReadGuard::check() {
    // The cast keeps the difference right when the 16-bit count wraps: from 65530 to 4 gives 10
    // keys.
    const auto keys = static_cast<uint16_t>(g_keyCount - lastKeyCount_);
    const size_t events = console_.eventsRead();
    const size_t fromScript = events - lastEvents_;
    lastKeyCount_ = g_keyCount;
    lastEvents_ = events;
    keysRead_ += keys;
    // Three keys against one event give two defaults. More events than keys must give none, since
    // the unsigned difference would wrap.
    const size_t defaults = keys > fromScript ? keys - fromScript : 0;
    defaults_ += defaults;
    // An event of the script restarts the row with this tick's own defaults; without one they add
    // to it.
    inARow_ = fromScript > 0 ? defaults : inARow_ + defaults;
    if (!tripped_ && scriptKeys_ != kNoScriptBound && defaults_ > scriptKeys_) {
        tripped_ = true;
        ADD_FAILURE() << "the program read " << keysRead_ << " keys, " << defaults_
                      << " of them not from the script of " << scriptKeys_ << " keys: it does not stop reading";
    }
    if (!tripped_ && inARow_ > readsPerKey_) {
        tripped_ = true;
        ADD_FAILURE() << "the program read " << inARow_ << " keys in a row without taking the next key of the script"
                      << " (after " << events - eventsAtStart_ << " keys of it): it spins on a key it hands itself";
    }
    if (tripped_) pushKey(kKeyEsc);
}

void KeyFeeder::feed(std::vector<plat::InputEvent> keys, std::function<void(int)> atWait) {
    keys_ = std::move(keys);
    next_ = 0;
    console_.onWait([this, atWait = std::move(atWait)](int timeoutMs) {
        if (atWait) atWait(timeoutMs);
        if (next_ >= keys_.size()) {
            // The screen it waits on tells what it asks.
            std::fputs("the program waits for a key the test did not give, on this screen:\n", stderr);
            std::fputs(console_.screenText().c_str(), stderr);
            std::abort();
        }
        const plat::InputEvent& next = keys_[next_++];
        // An event of kind None uses up its place in the script but puts nothing into the console,
        // which leaves the wait to an event that atWait scripted.
        if (next.kind != plat::InputEvent::Kind::None) console_.scriptEvent(next);
    });
}

std::vector<plat::InputEvent> DrivenKeys::script() const {
    // With maxWaits_ 5 the script has six entries: the sixth covers the wait that atWait() answers
    // with a failure and Esc, where the feeder would otherwise abort.
    return std::vector<plat::InputEvent>(static_cast<size_t>(maxWaits_) + 1, keys::kTimeOut);
}

void DrivenKeys::atWait() {
    if (++waits_ > maxWaits_) {
        ADD_FAILURE() << "more than " << maxWaits_ << " waits";
        console_.scriptEvent(keys::kEsc);
        return;
    }
    console_.scriptEvent(next_());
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

plat::InputEvent pasted(const std::string& text) {
    plat::InputEvent e;
    e.kind = plat::InputEvent::Kind::Paste;
    e.text = text;
    return e;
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
