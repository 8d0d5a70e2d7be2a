// The keyboard: key codes from console events, the pending key and the key
// queue.
#include "platform/calltrace.h"
#include "platform/console.h"
#include "ui/ui.h"

uint16_t g_keyCount = 0;
uint16_t g_altKeyHeld = 0;
uint16_t g_escapeSeen = 0;

// Waits for one key press and gives its character.
uint16_t rkeyin() {
    plat::noteCall("rkeyin");
    plat::InputEvent event;
    for (;;) {
        if (plat::console().readInput(event, -1) < 0) return 0;
        if (event.kind == plat::InputEvent::Kind::Key && event.key.keyDown) {
            ++g_keyCount;
            return event.key.ch;
        }
    }
}
