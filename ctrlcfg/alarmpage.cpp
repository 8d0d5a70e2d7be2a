// The alarm page: the 32 alarms (OB 140 to OB 171), each tied to an alarm
// input of a module and given a reaction, in number order and without gaps.
//
// g_alarmTable (352 bytes):
//   0-31     alarm a: the position (2 x slot + half) of its input, ' ' free,
//            '!' no alarm module at all
//   32-63    alarm a: input bit << 3 | reaction (0 N, 1 R, 2 F, 3 A)
//   64-351   one byte per point: the alarm on that input, ' ' a free alarm
//            input, '!' a point that is no alarm input
//
// DB002 holds alarm a in image word 840 + a: the position in the low byte,
// the reaction in bits 8-10, 0xFFFF for a free alarm.  The input bit is
// not stored: a load gives the alarms of a position its alarm inputs in
// mask order.
#include <string>

#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/ctrlcfg.h"
#include "ctrlcfg/messages.h"
#include "platform/calltrace.h"
#include "ui/ui.h"

namespace alarmpage {

constexpr int kAlarms = 32;
constexpr int kReactionBytes = 32;
constexpr int kInputBytes = 64;
constexpr int kTableBytes = 352;
constexpr int kImageAlarms = 840;
constexpr uint8_t kFree = ' ';
constexpr uint8_t kNone = '!';
constexpr uint8_t kFreeBit = 0x20;
constexpr uint16_t kNoPosition = 0xFF;
// The cursor's rows: 32 + alarm.
constexpr uint16_t kFirstRow = 32;
constexpr uint16_t kLastRow = 63;
// The grid of the alarm rows on the page.
constexpr uint16_t kRowGrid = 5;

uint8_t* table() { return g_alarmTable; }
bool ready() { return g_alarmTable != nullptr && g_configPageState != nullptr && g_ioPointTable != nullptr; }
bool isFree(uint8_t b) { return (b & kFreeBit) != 0; }

uint16_t alarmMask(uint16_t position) {
    if (position >= kConfigPositions) return 0;
    return getConfigWord(static_cast<uint16_t>(kPropertyAlarmInputs << 8 | position));
}

uint16_t alarmPosition() { return g_configPageState->word[pagestate::kAlarmPosition] & 0xFF; }

void put(int index, uint8_t value) { setConfigItem(static_cast<uint16_t>(kChangeAlarmEntry | index), value); }

// The reaction of an assigned alarm.
uint8_t reactionOf(int a) { return static_cast<uint8_t>(table()[kReactionBytes + a] & 7); }
uint8_t bitOf(int a) { return static_cast<uint8_t>(table()[kReactionBytes + a] >> 3); }

uint8_t reactionLetter(uint8_t reaction) { return letterForCode(0, static_cast<uint16_t>(kLetterGroupReaction << 4 | reaction)); }

uint16_t currentAlarm() {
    return g_configSlot >= kFirstRow && g_configSlot <= kLastRow ? static_cast<uint16_t>(g_configSlot - kFirstRow) : 0;
}

// The lowest bit of the mask whose input carries no alarm yet; 16 none.
int firstFreeInput(uint16_t position, uint16_t mask) {
    for (int b = 0; b < 16; ++b)
        if ((mask & (1u << b)) && table()[kInputBytes + 16 * position + b] == kFree) return b;
    return 16;
}


void loadAlarmTable() {
    if (!ready()) return;
    updateAlarmModuleMask();
    for (int i = 0; i < kTableBytes; ++i) table()[i] = kNone;
    const uint16_t position = alarmPosition();
    if (position == kNoPosition) return;
    for (int i = 0; i < kInputBytes; ++i) table()[i] = kFree;
    for (uint16_t p = 0; p < kConfigPositions; ++p) {
        const uint16_t mask = alarmMask(p);
        for (int b = 0; b < 16; ++b)
            if (mask & (1u << b)) table()[kInputBytes + 16 * p + b] = kFree;
    }
    if (position != (g_ioPointTable[kImageAlarms] & 0xFF)) return;
    for (int a = 0; a < kAlarms; ++a) {
        const uint16_t word = g_ioPointTable[kImageAlarms + a];
        if (word == 0xFFFF) continue;
        // A position beyond the slots, as a damaged DB002 may hold, loads
        // the alarm as free.
        const uint16_t p = word & 0xFF;
        const uint16_t mask = alarmMask(p);
        if (mask == 0) continue;
        const int b = firstFreeInput(p, mask);
        if (b >= 16) continue;
        table()[a] = static_cast<uint8_t>(p);
        table()[kReactionBytes + a] = static_cast<uint8_t>(b << 3 | ((word >> 8) & 7));
        table()[kInputBytes + 16 * p + b] = static_cast<uint8_t>(a);
    }
}

void storeAlarmTable() {
    if (g_alarmTable == nullptr || g_ioPointTable == nullptr) return;
    for (int a = 0; a < kAlarms; ++a) {
        const uint8_t p = table()[a];
        g_ioPointTable[kImageAlarms + a] =
            isFree(p) || p >= kConfigPositions ? uint16_t{0xFFFF} : static_cast<uint16_t>(p | reactionOf(a) << 8);
    }
}

void setAlarmEntry(uint16_t a, uint16_t position, uint16_t bit, uint16_t reaction) {
    if (a >= kAlarms || position >= kConfigPositions || bit >= 16) return;
    put(a, static_cast<uint8_t>(position));
    put(kReactionBytes + a, static_cast<uint8_t>(bit << 3 | (reaction & 7)));
    put(kInputBytes + 16 * position + bit, static_cast<uint8_t>(a));
}

void clearAlarmEntry(uint16_t a) {
    if (a >= kAlarms || !ready()) return;
    const uint8_t p = table()[a];
    if (!isFree(p) && p < kConfigPositions) put(kInputBytes + 16 * p + bitOf(a), kFree);
    put(a, kFree);
    put(kReactionBytes + a, kFree);
}

uint16_t assignNextAlarmInput(uint16_t a, uint16_t reaction) {
    if (a >= kAlarms || !ready()) return 0xFFFF;
    uint16_t position = 0;
    int bit = 0;
    if (a == 0) {
        position = alarmPosition();
        const uint16_t mask = alarmMask(position);
        while (bit < 16 && !(mask & (1u << bit))) ++bit;
    } else {
        position = table()[a - 1];
        if (isFree(static_cast<uint8_t>(position))) return 0xFFFF;
        bit = bitOf(a - 1) + 1;
    }
    if (position >= kConfigPositions || bit >= 16 || !(alarmMask(position) & (1u << bit))) return 0xFFFF;
    setAlarmEntry(a, position, static_cast<uint16_t>(bit), reaction == 255 ? 2 : reaction);
    return static_cast<uint16_t>(bit);
}

uint16_t nextAlarmModule(uint16_t from) {
    if (from >= kConfigPositions) {
        for (uint16_t p = 0; p < kConfigPositions; ++p)
            if (alarmMask(p) != 0) return static_cast<uint16_t>(0x100 | p);
        return 0x200 | kNoPosition;
    }
    for (int step = 1; step <= kConfigPositions; ++step) {
        const auto p = static_cast<uint16_t>((from + step) % kConfigPositions);
        if (alarmMask(p) == 0) continue;
        return static_cast<uint16_t>((p == from ? 0x400 : 0x100) | p);
    }
    return 0x800 | kNoPosition;
}

// Moves alarm a, and the alarms behind it on the same module, to the next
// alarm module.
void moveToNextModule(uint16_t a) {
    if (isFree(table()[a])) assignNextAlarmInput(a, 255);
    const bool placed = !isFree(table()[a]);
    uint16_t p = placed ? table()[a] : a > 0 ? table()[a - 1] : alarmPosition();
    if (p >= kConfigPositions) return;
    const uint16_t q = nextAlarmModule(p) & 0xFF;
    if (q >= kConfigPositions || q == p || (q < p && a != 0)) return;
    if (!placed) setAlarmEntry(a, q, 0, 2);
    bool moving[kAlarms] = {};
    for (int i = 0; i < kAlarms; ++i) {
        const uint8_t at = table()[i];
        if (isFree(at)) continue;
        moving[i] = at == q || (i >= a && at == p);
        if (moving[i]) put(kInputBytes + 16 * at + bitOf(i), kFree);
    }
    // The alarm position is that of alarm 0: it moves with it, so that the
    // next load from the image finds the alarms again.
    if (moving[0]) setConfigItem(kChangeAlarmPosition, q);
    // In number order the moved alarms take q's alarm inputs one after the
    // other.  An alarm that finds no input left is cleared with every alarm
    // behind it, so that the alarms stay without gaps.
    const uint16_t mask = alarmMask(q);
    int bit = 0;
    for (int i = 0; i < kAlarms; ++i) {
        if (!moving[i]) continue;
        while (bit < 16 && !(mask & (1u << bit))) ++bit;
        if (bit >= 16) {
            for (int j = i; j < kAlarms && !isFree(table()[j]); ++j) {
                if (!moving[j]) clearAlarmEntry(static_cast<uint16_t>(j));
                else {
                    put(j, kFree);
                    put(kReactionBytes + j, kFree);
                }
            }
            break;
        }
        setAlarmEntry(static_cast<uint16_t>(i), q, static_cast<uint16_t>(bit), reactionOf(i));
        ++bit;
    }
}

uint16_t alarmPageKey(uint16_t key) {
    if (!ready() || alarmPosition() == kNoPosition) return key;
    const uint16_t a = currentAlarm();
    const bool free = isFree(table()[a]);
    if (key == kKeyEnter) {
        if (free) assignNextAlarmInput(a, 255);
        else put(kReactionBytes + a, static_cast<uint8_t>(bitOf(a) << 3 | ((reactionOf(a) + 1) & 3)));
        return key;
    }
    if (key == kKeyF8 || key == kKeyDel) {
        for (int i = a; i < kAlarms && !isFree(table()[i]); ++i) clearAlarmEntry(static_cast<uint16_t>(i));
        return key;
    }
    if (key == kKeyF6) {
        moveToNextModule(a);
        return key;
    }
    if (key >= 0x20 && key < 0x100) {
        const uint8_t reaction = letterForCode(kLetterGroupReaction, key);
        if (reaction == 0xFF) return key;
        if (free) assignNextAlarmInput(a, reaction);
        else put(kReactionBytes + a, static_cast<uint8_t>(bitOf(a) << 3 | reaction));
        // One row on, keeping the journal: the key moves nothing more.
        if (!isFree(table()[a])) g_configSlot = static_cast<uint16_t>(kFirstRow + (a + 1) % kAlarms);
        return 0;
    }
    return key;
}

void moveAlarmCursor(uint16_t key) {
    if (g_alarmTable == nullptr) return;
    const uint16_t before = g_configSlot;
    uint16_t row = before >= kFirstRow && before <= kLastRow ? before : kFirstRow;
    if (key == kKeyRight || key == kKeyDown) row = row == kLastRow ? kFirstRow : static_cast<uint16_t>(row + 1);
    else if (key == kKeyLeft || key == kKeyUp) row = row == kFirstRow ? kLastRow : static_cast<uint16_t>(row - 1);
    else if (key == kKeyHome) row = kLastRow;
    // Never below the first free alarm.
    while (row > kFirstRow && isFree(table()[row - kFirstRow - 1])) --row;
    g_configSlot = row;
    if (row != before) emptyUndoJournal();
}

uint8_t alarmCellGlyph(uint16_t cell) {
    // A page asks for hundreds of glyphs: they are noted only while a test
    // reads the trace.
    if (plat::callTraceEnabled()) plat::noteCall("alarmCellGlyph " + std::to_string(cell));
    if (g_alarmTable == nullptr || cell >= kTableBytes) return ' ';
    if (cell >= kInputBytes) {
        const uint8_t b = table()[cell];
        if (b == kNone) return ' ';
        if (isFree(b) || b >= kAlarms) return '.';
        return reactionLetter(reactionOf(b));
    }
    const int a = cell % kAlarms;
    const uint8_t p = table()[a];
    if (p == kNone) return ' ';
    if (isFree(p)) return '.';
    if (cell >= kReactionBytes) return reactionLetter(reactionOf(a));
    return static_cast<uint8_t>('0' + (p / 2) % 10);
}

void drawAlarmCell(uint16_t highlight) {
    if (g_alarmTable == nullptr) return;
    const uint16_t a = currentAlarm();
    const uint16_t options = static_cast<uint16_t>(kGridTens | kRowGrid | (highlight ? 0 : kFieldTextKeepCursor));
    drawGridText(options, a, alarmCellGlyph(static_cast<uint16_t>(kReactionBytes + a)));
}

uint16_t alarmEntryInfo(uint16_t cell) {
    if (!ready() || cell >= kTableBytes) return 0;
    int a = 0;
    if (cell >= kInputBytes) {
        a = table()[cell];
        if (a >= kAlarms) return 0;
    } else {
        a = cell % kAlarms;
    }
    uint16_t position = 0;
    uint16_t bit = 0;
    uint16_t reaction = 0;
    if (!isFree(table()[a])) {
        position = table()[a];
        bit = bitOf(a);
        reaction = reactionOf(a);
    } else if (a == 0) {
        position = alarmPosition();
    } else {
        position = table()[a - 1];
        bit = static_cast<uint16_t>(bitOf(a - 1) + 1);
    }
    if (position >= kConfigPositions) return 0;
    return static_cast<uint16_t>(a << 11 | position << 6 | (bit & 15) << 2 | (reaction & 3));
}

}  // namespace alarmpage

// The page's functions as the session, the page engine and the
// information window call them.
void loadAlarmTable() { alarmpage::loadAlarmTable(); }
void storeAlarmTable() { alarmpage::storeAlarmTable(); }
void setAlarmEntry(uint16_t a, uint16_t position, uint16_t bit, uint16_t reaction) {
    alarmpage::setAlarmEntry(a, position, bit, reaction);
}
void clearAlarmEntry(uint16_t a) { alarmpage::clearAlarmEntry(a); }
uint16_t assignNextAlarmInput(uint16_t a, uint16_t reaction) { return alarmpage::assignNextAlarmInput(a, reaction); }
uint16_t nextAlarmModule(uint16_t from) { return alarmpage::nextAlarmModule(from); }
uint16_t alarmPageKey(uint16_t key) { return alarmpage::alarmPageKey(key); }
void moveAlarmCursor(uint16_t key) { alarmpage::moveAlarmCursor(key); }
uint8_t alarmCellGlyph(uint16_t cell) { return alarmpage::alarmCellGlyph(cell); }
void drawAlarmCell(uint16_t highlight) { alarmpage::drawAlarmCell(highlight); }
uint16_t alarmEntryInfo(uint16_t cell) { return alarmpage::alarmEntryInfo(cell); }
