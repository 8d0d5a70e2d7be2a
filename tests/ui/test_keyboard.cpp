/*
 * Feeds scripted events, terminal bytes, pasted text and key scripts to the keyboard layer and
 * checks the 16-bit key codes that come out. One console event goes through readConsoleKey, while
 * rkeyin waits for a key and pollKey answers 0 when there is none. Both also take keys left by
 * pushKey or queueKeys. The key counter, insert mode, pending key, poll mode and message line are
 * shared state, so the order of calls inside a test matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "online/online.h"
#include "platform/calltrace.h"
#include "programfixture.h"
#include "shell/shell.h"
#include "terminalkeys.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

class Keyboard : public testing_support::ProgramFixture {
protected:
    // The key counters start at zero and no key is pending, as at the
    // program's start; earlier tests of this process read keys too.
    void SetUp() override {
        ProgramFixture::SetUp();
        g_keyCount = 0;
        g_altKeyHeld = 0;
        g_escapeSeen = 0;
        clearPendingKey();
    }

    size_t countTraced(const std::string& entry) const {
        auto t = trace();
        return static_cast<size_t>(std::count(t.begin(), t.end(), entry));
    }
};

// The defaults describe a plain key press without modifiers. The last argument turns it into a
// release, as in the "key up" case below.
plat::InputEvent key(uint8_t ch, uint16_t scan = 0, bool alt = false, bool ctrl = false,
                     bool shift = false, bool enhanced = false, bool down = true) {
    plat::InputEvent e;
    e.kind = plat::InputEvent::Kind::Key;
    e.key = plat::KeyEvent{down, ch, scan, alt, ctrl, shift, enhanced};
    return e;
}

TEST_F(Keyboard, ConsoleEventsToKeyCodes) {
    plat::InputEvent resize;
    resize.kind = plat::InputEvent::Kind::Resize;
    // Keys without a character give 768 plus the scan code: F10 is 768 + 68 = 836. Alt+p and Alt+D
    // follow the same rule (768 + 25 = 793, 768 + 32 = 800), but Alt+x stays the plain 120. A flag
    // of 1 with code 0 marks a key press that has no code, while a release or a size change leaves
    // the flag at 0.
    const struct {
        const char* name;
        plat::InputEvent event;
        uint16_t expected;
        uint16_t flag;
    } cases[] = {
        {"F10", key(0, 68), 836, 1},
        {"F1 (224)", key(224, 59), 827, 1},
        {"Up", key(0, 72, false, false, false, true), 840, 1},
        {"Shift+F1", key(0, 59, false, false, true), 0, 1},
        {"Ctrl+Left", key(0, 75, false, true, false, true), 0, 1},
        {"Alt+F5", key(0, 63, true), 0, 1},
        {"lone Shift", key(0, 42), 0, 1},
        {"Shift+A", key('A', 30, false, false, true), 65, 1},
        {"Alt+p", key('p', 25, true), 793, 1},
        {"Alt+D", key('D', 32, true), 800, 1},
        {"Alt+x", key('x', 45, true), 120, 1},
        {"Ctrl+a", key('a', 30, false, true), 0, 1},
        {"keypad slash", key('/', 53, false, false, false, true), 0, 1},
        {"Ctrl+A byte", key(1, 30, false, true), 1, 1},
        {"Esc", key(27, 1), 27, 1},
        {"Backspace", key(8, 14), 8, 1},
        {"byte 0xE4", key(0xE4), 228, 1},
        {"key up", key('a', 30, false, false, false, false, false), 0, 0},
        {"size change", resize, 0, 0},
    };
    for (const auto& c : cases) {
        console.scriptEvent(c.event);
        // Cleared for each case, so that a 1 can only come from this call and not from the case
        // before.
        uint16_t flag = 0;
        EXPECT_EQ(readConsoleKey(&flag), c.expected) << c.name;
        EXPECT_EQ(flag, c.flag) << c.name;
    }
}

// The keys with one modifier that screens use give their PC codes, from
// the bytes the terminal sends: Shift+Tab 783, Ctrl+PgUp 900, Ctrl+PgDn
// 886, Shift+F10 861.  Every other key without a character still gives
// nothing with Alt, Ctrl or Shift, these keys with another modifier or a
// second one too; Tab with Ctrl or Alt stays Tab.
TEST_F(Keyboard, KeysWithAModifierFromTheTerminal) {
    // The number after the semicolon is 1 plus the modifier bits Shift 1, Alt 2 and Ctrl 4. So 5
    // is Ctrl, 6 is Ctrl+Shift and 7 is Ctrl+Alt.
    const struct {
        const char* name;
        const char* bytes;
        uint16_t expected;
    } cases[] = {
        {"Shift+Tab", "\x1b[Z", kKeyShiftTab},
        {"Ctrl+PgUp", "\x1b[5;5~", kKeyCtrlPgUp},
        {"Ctrl+PgDn", "\x1b[6;5~", kKeyCtrlPgDn},
        {"Shift+F10", "\x1b[21;2~", kKeyShiftF10},
        {"Tab", "\t", kKeyTab},
        {"Ctrl+Tab", "\x1b[1;5Z", kKeyTab},
        {"Alt+Tab", "\x1b\t", kKeyTab},
        {"Shift+F1", "\x1b[1;2P", 0},
        {"Ctrl+Left", "\x1b[1;5D", 0},
        {"Alt+F5", "\x1b[15;3~", 0},
        {"Shift+PgUp", "\x1b[5;2~", 0},
        {"Alt+PgDn", "\x1b[6;3~", 0},
        {"Ctrl+Shift+PgUp", "\x1b[5;6~", 0},
        {"Ctrl+Alt+PgDn", "\x1b[6;7~", 0},
        {"Ctrl+F10", "\x1b[21;5~", 0},
        {"Alt+Shift+F10", "\x1b[21;4~", 0},
        {"Shift+F9", "\x1b[20;2~", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<plat::InputEvent> events = testing_support::terminalKeys(c.bytes);
        // Each sequence must decode to exactly one event. The assertion also guards the access to
        // events[0] below.
        ASSERT_EQ(events.size(), 1u);
        console.scriptEvent(events[0]);
        uint16_t flag = 0;
        EXPECT_EQ(readConsoleKey(&flag), c.expected);
        EXPECT_EQ(flag, 1);
    }
}

TEST_F(Keyboard, PastedTextArrivesKeyByKey) {
    console.scriptPaste("AB\r\nC\xE4");
    console.setClipboard("x\r\ny");
    console.scriptKey(22);  // Ctrl+V
    // CR LF arrives as a single 13 in both texts. The paste gives five keys and the clipboard
    // three; Ctrl+V is replaced by the clipboard's text and is not counted itself, hence 8.
    const uint16_t expected[] = {65, 66, 13, 67, 228, 'x', 13, 'y'};
    for (uint16_t k : expected) EXPECT_EQ(rkeyin(), k);
    EXPECT_EQ(g_keyCount, 8);
}

TEST_F(Keyboard, PendingKeysComeBackUnhandled) {
    showMessage(kMsgLine, msg::kKeyQueueFull);
    pushKey('a');
    // There is room for one pending key only, so 'a' is lost. Insert comes back without switching
    // g_insertMode, and the two reads are counted although three keys were pushed by then.
    pushKey(kKeyInsert);  // overwrites
    EXPECT_EQ(rkeyin(), kKeyInsert);
    EXPECT_EQ(g_insertMode, 0);
    pushKey(kKeyF1);
    EXPECT_EQ(rkeyin(), kKeyF1);
    EXPECT_EQ(lastMessageNumber(), msg::kKeyQueueFull);  // the message line stays
    EXPECT_EQ(g_keyCount, 2);
    pushKey('q');
    clearPendingKey();
    EXPECT_EQ(pollKey(), 0);
}

TEST_F(Keyboard, KeyScripts) {
    // An underscore starts a key name, in either case, and other letters are keys of their own.
    // The blank before a name gives no key, nor does an underscore at the end. The form _#005f is
    // hexadecimal: 5 * 16 + 15 = 95, the underscore itself.
    const struct {
        const char* script;
        std::vector<uint16_t> keys;
    } cases[] = {
        {"_TAB _TAB _TAB", {9, 9, 9}},
        {"_f10", {836}},
        {"_F1", {827}},
        {"_ja", {'y'}},
        {"_nein", {'n'}},
        {"_Q", {'Q'}},
        {"_#005f", {95}},
        {"_EINFG", {850}},
        {"ab _RETURN", {'a', 'b', 13}},
        {"x_", {'x'}},
    };
    for (const auto& c : cases) {
        queueKeys(2, c.script);
        for (uint16_t k : c.keys) EXPECT_EQ(rkeyin(), k) << c.script;
        // Nothing may be left over, or it would be read as the first key of the next script.
        EXPECT_EQ(pollKey(), 0) << c.script;
    }
}

TEST_F(Keyboard, KeyNames) {
    EXPECT_STREQ(keyCodeToName(827), " _F1");
    EXPECT_STREQ(keyCodeToName(836), " _F10");
    EXPECT_STREQ(keyCodeToName(65), " A");
    EXPECT_STREQ(keyCodeToName(256), " _#0100");
    EXPECT_STREQ(keyCodeToName(95), " _#005f");
    EXPECT_EQ(keyNameToCode("pagedown"), 849);
    // The longer name has to win: matching F1 first would give 827. What follows the name is
    // ignored.
    EXPECT_EQ(keyNameToCode("F10x"), 836);
    EXPECT_EQ(keyNameToCode("NOTAKEY"), 0);
}

TEST_F(Keyboard, QueueThatWouldPass32767KeysIsEmptied) {
    queueKeys(2, "ab");
    const std::string huge(32767, 'k');
    // With "ab" waiting, this would make 2 + 32767 = 32769 keys, over the limit.
    queueKeys(1, huge.c_str());
    EXPECT_EQ(lastMessageNumber(), msg::kKeyQueueFull);
    showMessage(kMsgRemoveByFlags, kRemoveMessageLine);  // the line goes without a key
    EXPECT_EQ(pollKey(), 0);  // the queue is empty, "ab" went too

    queueKeys(1, "");
    EXPECT_EQ(lastMessageNumber(), msg::kKeyQueueFull);
    showMessage(kMsgRemoveByFlags, kRemoveMessageLine);

    const std::string fits(30000, 'k');
    queueKeys(1, fits.c_str());
    // ASSERT stops at the first wrong key instead of reporting up to 30000 failures.
    for (int i = 0; i < 30000; ++i) ASSERT_EQ(pollKey(), 'k');
    EXPECT_EQ(pollKey(), 0);
}

TEST_F(Keyboard, HelpMessageLineAndCtrlC) {
    g_currentHelpNumber = 1234;
    console.scriptKey(0, 59);  // F1: the help opens
    console.scriptKey('q');    // and closes
    console.scriptKey(3);      // Ctrl+C as a byte of input
    // One call takes all three scripted keys: F1 and 'q' are used up by the help, and only Ctrl+C
    // reaches the caller.
    EXPECT_EQ(rkeyin(), kKeyCtrlC);
    bool helpShown = false;
    // The help is closed by now, so the log of screen writes is searched. The text must lie within
    // a single write.
    for (const auto& rect : console.rectWrites()) {
        std::string text;
        for (const auto& cell : rect.cells) text += static_cast<char>(cell.ch);
        if (text.find("Help number = 1234") != std::string::npos) helpShown = true;
    }
    EXPECT_TRUE(helpShown);
    showMessage(kMsgLine, msg::kKeyQueueFull);
    console.scriptKey(3);
    EXPECT_EQ(rkeyin(), kKeyCtrlC);
    EXPECT_EQ(lastMessageNumber(), msg::kKeyQueueFull);  // Ctrl+C keeps the line
    console.scriptKey('z');
    EXPECT_EQ(rkeyin(), 'z');
    EXPECT_EQ(lastMessageNumber(), 0);
}

TEST_F(Keyboard, EscIsNoted) {
    console.scriptKey(27, 1);
    g_escapeSeen = 0;
    EXPECT_EQ(rkeyin(), 27);
    EXPECT_EQ(g_escapeSeen, 1);
}

TEST_F(Keyboard, PollKeyReturnsAtOnce) {
    showMessage(kMsgLine, msg::kKeyQueueFull);
    EXPECT_EQ(pollKey(), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kKeyQueueFull);
    console.scriptKey('k');
    EXPECT_EQ(pollKey(), 'k');
    // The empty poll above is not counted and leaves the message; only the real key does both.
    EXPECT_EQ(g_keyCount, 1);
    EXPECT_EQ(lastMessageNumber(), 0);
}

TEST_F(Keyboard, PollingWaitsOnTheConsoleBetweenTicks) {
    g_keyPollMode = 1;
    g_onlineConnection = ConnectionRecord{};
    g_onlineConnection.flagsB = 0;
    // The hook moves the test clock in place of real waiting. The check for pending events keeps
    // it from scripting a second 'x'.
    console.onWait([&](int ms) {
        EXPECT_LE(ms, 150);
        system.clock += static_cast<uint64_t>(ms);
        if (system.clock >= 1000 && console.pendingEvents() == 0) console.scriptKey('x');
    });
    EXPECT_EQ(rkeyin(), 'x');
    const auto& calls = console.calls();
    const auto reads = std::count(calls.begin(), calls.end(), "readInput");
    // Getting from 0 to 1000 ms in waits of at most 150 ms takes at least 7 rounds. The upper
    // bound catches a loop that spins without waiting.
    EXPECT_GT(reads, 6);
    EXPECT_LT(reads, 60);
    const size_t ticks = countTraced("showControllerState");
    EXPECT_GE(ticks, 5u);
    EXPECT_LE(ticks, 8u);
    // The mode is global to the process and would otherwise carry over into later tests.
    g_keyPollMode = 0;
}

TEST_F(Keyboard, InteractiveFlagIsClearedWhileWaitingInPollingMode) {
    g_keyPollMode = 1;
    g_onlineConnection.flagsB = kConnInteractive;
    console.onWait([&](int ms) {
        // This can only be seen from inside the wait, because the flag is back once rkeyin
        // returns.
        EXPECT_EQ(g_onlineConnection.flagsB & kConnInteractive, 0);
        system.clock += static_cast<uint64_t>(ms);
        console.scriptKey('y');
    });
    EXPECT_EQ(rkeyin(), 'y');
    EXPECT_EQ(g_onlineConnection.flagsB, kConnInteractive);
    g_keyPollMode = 0;
    g_onlineConnection.flagsB = 0;
}

}  // namespace
