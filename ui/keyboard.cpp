// The keyboard: key codes from console events, the pending key, the key
// queue filled from pasted text and key scripts, and the two readers that
// every part of the program reads keys through.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/console.h"
#include "platform/system.h"
#include "ui/message.h"
#include "ui/messages.h"
#include "ui/ui.h"

uint16_t g_keyCount = 0;
uint16_t g_altKeyHeld = 0;
uint16_t g_escapeSeen = 0;

// Key names of key scripts.  "F10" stands before "F1" so that the first
// name that matches is the longer one.
const KeyNameEntry keyNameTable[kKeyNameCount] = {
    {"ESC", 27},       {"RETURN", 13},  {"LEFT", 843},  {"RIGHT", 845},  {"UP", 840},
    {"DOWN", 848},     {"PAGEUP", 841}, {"PAGEDOWN", 849}, {"EINFG", 850}, {"ENTF", 851},
    {"BACKSPACE", 8},  {"TAB", 9},      {"POS1", 839},  {"ENDE", 847},   {"SPACE", 32},
    {"F10", 836},      {"F1", 827},     {"F2", 828},    {"F3", 829},     {"F4", 830},
    {"F5", 831},       {"F6", 832},     {"F7", 833},    {"F8", 834},     {"F9", 835},
    {"#005f", 95},
};

namespace {

constexpr uint16_t kKeyBase = 768;
constexpr uint16_t kScanLeftShift = 42;
constexpr uint16_t kScanRightShift = 54;
constexpr size_t kInitialQueueBytes = 1000;
// A queue of more keys than this cannot grow: its size is kept in 16 bits.
constexpr size_t kMaxQueuedKeys = 32767;
// While the online functions poll, the reader waits on the console for at
// most this long between two polls.
constexpr int kPollWaitMs = 150;

uint16_t g_pendingKey = 0;
// Whether the key in the pending slot, and the key last handed out, came
// from pasted text.
bool g_pendingPasted = false;
bool g_lastKeyPasted = false;

// The key queue: keys from pasted text and key scripts, handed out one by
// one through the pending slot.  Pasted keys are marked: they are typed
// ahead, and go when a key typed ahead is dropped.
struct KeyQueue {
    std::vector<uint16_t> keys;
    std::vector<bool> pasted;
    size_t capacityBytes = kInitialQueueBytes;
    size_t readPos = 0;
    size_t count = 0;
} g_queue;

// An event read while waiting for input that no key was asked for yet.
std::optional<plat::InputEvent> g_heldEvent;

bool isPrintable(uint8_t ch) { return ch >= 32 && ch <= 126; }

// Case-blind test that `text` begins with `name`.
bool beginsWith(const char* text, const char* name) {
    for (; *name; ++name, ++text)
        if (std::toupper(static_cast<unsigned char>(*text)) !=
            std::toupper(static_cast<unsigned char>(*name)))
            return false;
    return true;
}

const KeyNameEntry* findKeyName(const char* text) {
    for (const KeyNameEntry& entry : keyNameTable)
        if (beginsWith(text, entry.name)) return &entry;
    return nullptr;
}

// Makes room for `more` keys; false (the queue emptied, message 965) when
// the queue cannot hold them.
bool reserveQueue(size_t more) {
    const size_t needBytes = 2 * (g_queue.count + more);
    if (needBytes >= g_queue.capacityBytes) {
        const size_t newBytes = needBytes + 2;
        bool grown = newBytes / 2 <= kMaxQueuedKeys;
        if (grown) {
            try {
                g_queue.keys.reserve(newBytes / 2);
                g_queue.pasted.reserve(newBytes / 2);
            } catch (...) {
                grown = false;
            }
        }
        if (!grown) {
            g_queue = KeyQueue{};
            showMessage(kMsgLine, msg::kKeyQueueFull);
            return false;
        }
        g_queue.capacityBytes = newBytes;
    }
    return true;
}

void appendKey(uint16_t key, bool pasted = false) {
    g_queue.keys.push_back(key);
    g_queue.pasted.push_back(pasted);
    g_queue.count = g_queue.keys.size();
}

void appendClipboardText(const char* text) {
    for (const char* p = text; *p; ++p) {
        if (p[0] == '\r' && p[1] == '\n') {
            appendKey(kKeyEnter, true);
            ++p;
        } else {
            appendKey(static_cast<uint8_t>(*p), true);
        }
    }
}

// Pasted keys still waiting are typed ahead like the pending key: they go
// with it, and the user is told once, beside the message that made the
// program drop them.  Keys of a key script stay.
void dropPastedKeys() {
    g_lastKeyPasted = false;
    size_t kept = g_queue.readPos;
    for (size_t i = g_queue.readPos; i < g_queue.count; ++i) {
        if (g_queue.pasted[i]) continue;
        g_queue.keys[kept] = g_queue.keys[i];
        g_queue.pasted[kept] = false;
        ++kept;
    }
    if (kept == g_queue.count) return;
    g_queue.keys.resize(kept);
    g_queue.pasted.resize(kept);
    g_queue.count = kept;
    showMessage(kMsgStandingPrompt, msg::kPasteRestNotTaken);
}

void appendKeyScript(const char* text) {
    const char* p = text;
    while (*p) {
        if (*p == ' ') {
            ++p;
        } else if (*p == '_') {
            const char* rest = p + 1;
            if (const KeyNameEntry* entry = findKeyName(rest)) {
                appendKey(entry->code);
                p = rest + std::strlen(entry->name);
            } else if (beginsWith(rest, "JA")) {
                appendKey('y');
                p = rest + 2;
            } else if (beginsWith(rest, "NEIN")) {
                appendKey('n');
                p = rest + 4;
            } else if (*rest != '\0') {
                appendKey(static_cast<uint8_t>(*rest));
                p = rest + 1;
            } else {
                p = rest;
            }
        } else {
            appendKey(static_cast<uint8_t>(*p++));
        }
    }
}

// Takes pasted text into the key queue, as Ctrl+V does with the clipboard.
void queuePastedText(const std::string& text) {
    if (!text.empty()) queueKeys(1, text.c_str());
}

// The keys without a character that screens take with one modifier held:
// the PC's codes of Ctrl+PgUp, Ctrl+PgDn and Shift+F10.  Every other such
// key with Alt, Ctrl or Shift gives no key.
struct ModifiedKey {
    uint16_t scanCode;
    bool ctrl;
    bool shift;
    uint16_t code;
};
constexpr ModifiedKey kModifiedKeys[] = {
    {kKeyPgUp - kKeyBase, true, false, kKeyCtrlPgUp},
    {kKeyPgDn - kKeyBase, true, false, kKeyCtrlPgDn},
    {kKeyF10 - kKeyBase, false, true, kKeyShiftF10},
};

uint16_t modifiedKeyCode(const plat::KeyEvent& k) {
    if (k.alt) return 0;
    for (const ModifiedKey& m : kModifiedKeys)
        if (k.scanCode == m.scanCode && k.ctrl == m.ctrl && k.shift == m.shift) return m.code;
    return 0;
}

// The key code of one console event; 0 for events that give no key.  A key
// press (or a paste, which stands for one) sets the event flag.
uint16_t keyFromEvent(const plat::InputEvent& event, uint16_t* eventFlag) {
    if (event.kind == plat::InputEvent::Kind::Paste) {
        if (eventFlag) *eventFlag = 1;
        queuePastedText(event.text);
        return 0;
    }
    if (event.kind != plat::InputEvent::Kind::Key || !event.key.keyDown) return 0;
    if (eventFlag) *eventFlag = 1;
    const plat::KeyEvent& k = event.key;
    const uint8_t ch = k.ch;
    uint16_t key = 0;
    if (ch == 0 || ch == 224) {
        // A key without a character: unmodified, and not the Shift keys;
        // with Alt, Ctrl or Shift only the few keys that screens use.
        if (!k.alt && !k.ctrl && !k.shift) {
            if (k.scanCode != kScanLeftShift && k.scanCode != kScanRightShift)
                key = static_cast<uint16_t>(kKeyBase + k.scanCode);
        } else {
            key = modifiedKeyCode(k);
        }
    } else if (ch == kKeyTab && k.shift && !k.alt && !k.ctrl) {
        key = kKeyShiftTab;
    } else if (!isPrintable(ch)) {
        key = ch;  // Enter, Esc, Tab, Backspace, Ctrl+letter, bytes 127-255
    } else if (k.alt) {
        g_altKeyHeld = 1;
        switch (std::toupper(ch)) {
            case 'D': key = kKeyAltD; break;
            case 'E': key = kKeyAltE; break;
            case 'F': key = kKeyAltF; break;
            case 'I': key = kKeyAltI; break;
            case 'O': key = kKeyAltO; break;
            case 'P': key = kKeyAltP; break;
            default: key = ch; break;
        }
    } else if (!k.ctrl && !k.enhanced) {
        key = ch;
    }
    if (key == kKeyCtrlV) {
        std::string text;
        if (plat::console().clipboardText(text)) queuePastedText(text);
        key = 0;
    }
    return key;
}

// The next console event: one held back by a wait, else one read with the
// time-out.
bool takeEvent(plat::InputEvent& event, int timeoutMs) {
    if (g_heldEvent) {
        event = *g_heldEvent;
        g_heldEvent.reset();
        return true;
    }
    return plat::console().readInput(event, timeoutMs) > 0;
}

// Waits for console input without taking it, at most until the next poll
// tick is due.
void waitForInput() {
    const uint16_t elapsed = elapsedTime(g_pollTimer);
    waitForKeyInput(elapsed < 15 ? (15 - elapsed) * 10 : kPollWaitMs);
}

uint16_t takePendingKey() {
    const uint16_t key = g_pendingKey;
    g_pendingKey = 0;
    g_lastKeyPasted = g_pendingPasted;
    g_pendingPasted = false;
    return key;
}

void countKey(uint16_t key) {
    if (key == 0) return;
    ++g_keyCount;
    if (key == kKeyEsc) g_escapeSeen = 1;
}

// One poll: the pending key, or the key of an event that is there already;
// F1 and Insert are handled here.  The key is not counted.
uint16_t pollOnce() {
    g_altKeyHeld = 0;
    g_uiHooks.pollTick();
    for (;;) {
        queueKeys(0, nullptr);
        if (g_pendingKey) return takePendingKey();
        plat::InputEvent event;
        if (!takeEvent(event, 0)) return 0;
        const uint16_t key = keyFromEvent(event, nullptr);
        if (key == kKeyF1) {
            rhilfe();
            continue;
        }
        if (key == kKeyInsert) {
            setInsertMode(2);
            continue;
        }
        if (key > 1) clearMessageLines();
        return key;
    }
}

}  // namespace

uint16_t readConsoleKey(uint16_t* eventFlag) {
    plat::InputEvent event;
    if (!takeEvent(event, -1)) return 0;
    return keyFromEvent(event, eventFlag);
}

uint16_t rkeyin() {
    g_altKeyHeld = 0;
    g_uiHooks.pollTick();
    const bool polling = g_keyPollMode != 0;
    const bool interactive = polling && g_uiHooks.suspendInteractive();
    closeWaitProgress();
    // A message or prompt stands until this key is read: no window opened
    // after it may cover it meanwhile.
    keepMessagesOnTop();

    uint16_t key = 0;
    for (;;) {
        queueKeys(0, nullptr);
        if (g_pendingKey) {
            key = takePendingKey();  // handed out as it is
            break;
        }
        uint16_t eventFlag = 0;
        key = 0;
        g_lastKeyPasted = false;
        while (key == 0 && eventFlag == 0) {
            if (polling) {
                key = pollOnce();
                if (key == 0) {
                    if (g_pendingKey || g_queue.readPos < g_queue.count) break;
                    waitForInput();
                }
            } else {
                key = readConsoleKey(&eventFlag);
            }
        }
        if (key == kKeyInsert) {
            setInsertMode(2);
            continue;
        }
        if (key == 0) continue;
        if (key == kKeyCtrlC) break;  // the message line stays
        if (key == kKeyF1) {
            rhilfe();
            continue;
        }
        clearMessageLines();
        break;
    }
    if (interactive) g_uiHooks.resumeInteractive();
    countKey(key);
    return key;
}

uint16_t pollKey() {
    const uint16_t key = pollOnce();
    countKey(key);
    return key;
}

bool waitForKeyInput(int timeoutMs) {
    if (g_pendingKey != 0 || g_queue.readPos < g_queue.count || g_heldEvent) return true;
    plat::InputEvent event;
    const int read = plat::console().readInput(event, timeoutMs);
    if (read > 0) {
        g_heldEvent = event;  // the next read takes it
        return true;
    }
    // A console that fails at once must not make its caller spin.
    if (read < 0 && timeoutMs > 0) plat::system().sleepMs(static_cast<uint32_t>(timeoutMs));
    return false;
}

// A key pushed back while a pasted key is handled belongs to the paste.
void pushKey(uint16_t key) {
    g_pendingKey = key;
    g_pendingPasted = g_lastKeyPasted;
}

void clearPendingKey() {
    g_pendingKey = 0;
    g_pendingPasted = false;
    dropPastedKeys();
}

// A key that was pushed back to be read again is not refused.
void refusePastedKey() {
    if (g_lastKeyPasted && g_pendingKey == 0) dropPastedKeys();
}

void queueKeys(uint16_t mode, const char* text) {
    if (text == nullptr) {
        // Feed the pending slot from the queue.
        if (g_pendingKey == 0 && g_queue.readPos < g_queue.count) {
            g_pendingPasted = g_queue.pasted[g_queue.readPos];
            g_pendingKey = g_queue.keys[g_queue.readPos++];
        }
        if (g_queue.readPos >= g_queue.count && g_queue.count != 0) {
            g_queue.keys.clear();
            g_queue.pasted.clear();
            g_queue.readPos = g_queue.count = 0;
        }
        return;
    }
    const size_t length = std::strlen(text);
    if (length == 0) {
        showMessage(kMsgLine, msg::kKeyQueueFull);
        return;
    }
    if (!reserveQueue(length)) return;
    if (mode == 1)
        appendClipboardText(text);
    else if (mode == 2)
        appendKeyScript(text);
}

uint16_t keyNameToCode(const char* text) {
    const KeyNameEntry* entry = findKeyName(text);
    return entry ? entry->code : 0;
}

const char* keyCodeToName(uint16_t code) {
    static char name[24];
    for (const KeyNameEntry& entry : keyNameTable) {
        if (entry.code == code) {
            std::snprintf(name, sizeof name, " _%s", entry.name);
            return name;
        }
    }
    if (code >= 33 && code <= 127)
        std::snprintf(name, sizeof name, " %c", static_cast<char>(code));
    else
        std::snprintf(name, sizeof name, " _#%04hx", code);
    return name;
}
