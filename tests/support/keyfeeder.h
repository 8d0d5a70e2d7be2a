// Gives scripted keys to the program one at a time, each when it waits for
// one, so that a test can look at the screen at every wait.
#pragma once

#include <functional>
#include <string>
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

// Guards a key script against a program that reads keys without end.  A
// key read that takes no event of the script (a key the program pushed
// back for itself and reads again) is a default answer.  The test fails
// when the program has had more of them than the script has keys, or
// more than `readsPerKey` of them in a row behind one key of the script
// (a loop that hands itself the same key again and again instead of
// waiting for the next); from then on every read gets Esc, so that the
// program leaves and the test goes on.  A loop that never waits is caught
// this way, where the key feeder alone would only see it hang.  A script
// decided while the program runs gives kNoScriptBound as its length: then
// only the keys in a row count.  The poll tick of the key reader is the
// guard's while it lives.
class KeyReadGuard {
public:
    static constexpr size_t kNoScriptBound = static_cast<size_t>(-1);
    // More keys in a row than any action pushes back for itself (a pseudo
    // key, a hotkey, the key an entry starts with), far fewer than a spin
    // reads in a moment.
    static constexpr size_t kReadsPerKey = 64;

    KeyReadGuard(const plat::MemoryConsole& console, size_t scriptKeys, size_t readsPerKey = kReadsPerKey);
    ~KeyReadGuard();
    KeyReadGuard(const KeyReadGuard&) = delete;
    KeyReadGuard& operator=(const KeyReadGuard&) = delete;

    bool tripped() const { return tripped_; }

private:
    static uint16_t tick();
    void check();

    const plat::MemoryConsole& console_;
    size_t scriptKeys_;
    size_t readsPerKey_;
    size_t eventsAtStart_;
    // The keys read so far (counted past the 16 bits of the key count)
    // and those of them that took no event of the script.
    size_t keysRead_ = 0;
    size_t defaults_ = 0;
    // The default answers since the last event of the script.
    size_t inARow_ = 0;
    size_t lastEvents_;
    uint16_t lastKeyCount_;
    bool tripped_ = false;
    KeyReadGuard* previousGuard_ = nullptr;
    uint16_t (*previousTick_)() = nullptr;
};

// Keys decided while the program runs: the key feeder gets `script()`,
// waits that give no key of their own, and its wait hook calls
// `atWait()`, which puts the key `next` decides (looking at the program
// as it is then) into the console's script.  A wait beyond `maxWaits`
// fails the test and gets Esc.
class DrivenKeys {
public:
    DrivenKeys(plat::MemoryConsole& console, std::function<plat::InputEvent()> next, int maxWaits)
        : console_(console), next_(std::move(next)), maxWaits_(maxWaits) {}

    std::vector<plat::InputEvent> script() const;
    void atWait();
    int waits() const { return waits_; }

private:
    plat::MemoryConsole& console_;
    std::function<plat::InputEvent()> next_;
    int maxWaits_;
    int waits_ = 0;
};

// A key press event: the character, the PC scan code and the modifiers.
plat::InputEvent keyEvent(uint8_t ch, uint16_t scan = 0, bool alt = false, bool ctrl = false,
                          bool shift = false, bool enhanced = false);

// The keys that the screen tests press, with their PC scan codes; a test
// takes them all with `using namespace testing_support::keys;`.
namespace keys {

// A key of the extended block (arrows, Home, End, Page Up and Down).
plat::InputEvent nav(uint16_t scan);

inline const plat::InputEvent kEnter = keyEvent(13, 28);
inline const plat::InputEvent kEsc = keyEvent(27, 1);
inline const plat::InputEvent kTab = keyEvent(9, 15);
inline const plat::InputEvent kAltP = keyEvent('p', 25, true);
inline const plat::InputEvent kAltD = keyEvent('d', 32, true);
inline const plat::InputEvent kYes = keyEvent('y', 21);
inline const plat::InputEvent kNo = keyEvent('n', 49);
inline const plat::InputEvent kHome = nav(71);
inline const plat::InputEvent kUp = nav(72);
inline const plat::InputEvent kPgUp = nav(73);
inline const plat::InputEvent kLeft = nav(75);
inline const plat::InputEvent kRight = nav(77);
inline const plat::InputEvent kEnd = nav(79);
inline const plat::InputEvent kDown = nav(80);
inline const plat::InputEvent kPgDn = nav(81);

// No key at this wait: a wait with a time-out runs out (a wait without
// one would find nothing and fail the test).
inline const plat::InputEvent kTimeOut{};

// The keys that type the text, one a character, without scan codes.
std::vector<plat::InputEvent> typed(const std::string& text);
// Text pasted into the terminal: one event that the key reader turns into
// queued keys (a line end "\r\n" becomes Enter).
plat::InputEvent pasted(const std::string& text);
// The text typed and Enter: an answer to a prompt.
std::vector<plat::InputEvent> entered(const std::string& text);

// Two key scripts, one after the other.
std::vector<plat::InputEvent> operator+(std::vector<plat::InputEvent> a,
                                        const std::vector<plat::InputEvent>& b);

}  // namespace keys

}  // namespace testing_support
