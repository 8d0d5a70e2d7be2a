// The configurator's fields, keys and undo journal: the key reader of the
// pages with its soft-key contexts, the change of a configuration item with
// its journal entry and the undo of all of them, the form-field cursor and
// editor with the parser and validator of its text, the grid cursor, and
// the error messages with their marks on the page.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "lang/operand.h"
#include "ui/ui.h"

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

uint16_t* g_undoJournal = nullptr;
// Counts journal words, not entries: a change takes two words, a snapshot kSnapshotWords.
uint16_t g_undoCount = 0;
// journalTakes clears this when the journal reaches its limit, and emptyUndoJournal sets it again.
bool g_undoJournalOn = true;
uint16_t g_outputPairSelection = 0;

namespace {

// ---------------------------------------------------------------------------
// Key contexts
// ---------------------------------------------------------------------------

// The function-key bits of a context's mask.
constexpr uint16_t kMaskF2 = 0x100;
// A higher function key has a lower bit: F2 is 0x100, F3 0x080, F5 0x020 and F6 0x010.
constexpr uint16_t kMaskF3 = 0x080;
constexpr uint16_t kMaskF5 = 0x020;
constexpr uint16_t kMaskF6 = 0x010;

// Options of a context.
constexpr uint16_t kOptionUndo = 0x1;          // F3 takes back the journalled changes
constexpr uint16_t kOptionViewToggle = 0x2;    // F9 toggles page mode bit 0x1000
constexpr uint16_t kOptionXwAfterUndo = 0x4;   // the XW form follows an undo
constexpr uint16_t kOptionUndoShown = 0x8;     // F3 shown only with a journal

// Page-state words of the module kinds that switch soft keys off.
constexpr uint16_t kOneModulePosition = 0x800;

// One row of soft-key behaviour. The mask says which keys the bar offers, rule names a condition
// in barMask that can take one of them away, and options says which keys readConfigKey handles
// itself. A help number of 0 leaves the current one in place.
struct KeyContext {
    uint16_t bar;
    uint16_t mask;
    uint16_t help;
    uint16_t rule;
    uint16_t options;
};

// The row's place is its context number, so rows must not be reordered. The signal groups page
// reads with context 13: mask 0x38F and options 11, which is undo, view toggle and F3 shown only
// with a journal. Rules 1, 2 and 3 have no case in barMask and change nothing.
constexpr KeyContext kPageKeyTable[] = {
    {40, 0x201, 6846, 0, 0},  {40, 0x309, 0, 0, 9},     {40, 0x280, 0, 0, 0},
    {40, 0x201, 0, 0, 0},     {40, 0x281, 6846, 1, 9},  {41, 0x3FF, 6848, 4, 15},
    {40, 0x3AF, 6849, 5, 11}, {40, 0x317, 6850, 6, 9},  {40, 0x285, 6847, 0, 9},
    {40, 0x285, 0, 0, 9},     {40, 0x285, 0, 0, 9},     {40, 0x285, 0, 0, 9},
    {40, 0x285, 0, 0, 9},     {40, 0x38F, 0, 2, 11},    {40, 0x387, 0, 3, 11},
};
constexpr uint16_t kKeyContexts = std::size(kPageKeyTable);
// Contexts below 100 redraw the page before the key is read; from 100 on the key is read with the
// screen left as it is.
constexpr uint16_t kDrawingContexts = 100;

// Gives 0 without a page state, so a missing state reads like one with no modules. The index is
// not checked here; callers pass fixed word numbers.
uint16_t pageStateWord(int n) { return g_configPageState ? g_configPageState->word[n] : 0; }

// Works out the keys to show in the bar, not the keys accepted: readConfigKey goes by the options
// and never looks at this mask.
uint16_t barMask(const KeyContext& c) {
    uint16_t mask = c.mask;
    switch (c.rule) {
        case 4:
            if (!pageCondition(4)) mask &= static_cast<uint16_t>(~kMaskF6);
            break;
        case 5:
            // 0x7FF still hides F5, 0x800 shows it.
            if (pageStateWord(pagestate::kPulseModules) < kOneModulePosition) mask &= static_cast<uint16_t>(~kMaskF5);
            break;
        case 6:
            if (pageStateWord(pagestate::kAlarmModules) < kOneModulePosition) mask &= static_cast<uint16_t>(~kMaskF6);
            break;
        default: break;
    }
    // Comes after the rules and can only take F3 away. Context 13 with an empty journal goes from
    // 0x38F to 0x30F.
    if ((c.options & kOptionUndoShown) && g_undoCount == 0) mask &= static_cast<uint16_t>(~kMaskF3);
    return mask;
}

// The flag outlives the key that set it, so editor and page loops test it after every read to get
// out of nested levels.
bool abandoned() { return (g_configFlags & kFlagAbandoned) != 0; }

// Asks whether to drop the session for the hotkey now in g_configResult:
// true when the user said yes (the session is then abandoned).
bool confirmAbandon() {
    if (showMessage(kMsgQuestionYes, msg::kAbandonQuestion) == kAnswerYes) {
        g_configFlags |= kFlagAbandoned;
        return true;
    }
    // g_configResult still holds the hotkey here. The caller decides what a no means:
    // readConfigKey clears it, editConfigField leaves it pending.
    return false;
}

}  // namespace

// Redraws the page and its key bar, then reads one key and returns it, or a substitute code for
// leaving the page, a pending hotkey or an abandoned session. Context 0 draws without reading and
// returns 0. F3 and F9 are carried out here and still returned, so that the page loop redraws; F2
// is handled here completely and another key is read.
uint16_t readConfigKey(uint16_t context, uint16_t infoPage) {
    // Null for a number beyond the table. Contexts between the table's end and 100 therefore still
    // draw the page, but get no key bar and no key handling.
    const KeyContext* c = context < kKeyContexts ? &kPageKeyTable[context] : nullptr;
    const bool drawing = context < kDrawingContexts;
    const uint16_t savedHelp = g_currentHelpNumber;
    if (drawing) {
        g_fieldAttribute = kAttrWindow;
        showConfigPage(static_cast<uint16_t>(infoPage | 0x2000));
        if (c != nullptr) drawFunctionKeyBar(static_cast<int16_t>(g_softKeyWindow), c->bar, barMask(*c));
        // A help number set by the page wins over the one of the context; when both are 0 the
        // number in force stays.
        const uint16_t help = g_pageHelpNumber != 0 ? g_pageHelpNumber : (c != nullptr ? c->help : 0);
        if (help != 0) g_currentHelpNumber = help;
    }
    uint16_t key = 0;
    for (bool again = context != 0; again;) {
        again = false;
        // A hotkey accepted earlier, for example in the field editor, ends the page before another
        // key is read. The test stands inside the loop so that it also covers what happened during
        // showPointInfo.
        if (g_configResult != 0) {
            key = kKeyHotkeyPending;
            break;
        }
        key = rkeyin();
        // Keeps the key as it was typed, before Esc and F10 are both turned into kKeyLeavePage.
        g_lastConfigKey = key;
        if (key == kKeyEsc || key == kKeyF10) {
            key = kKeyLeavePage;
            break;
        }
        const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
        if (hotkey != 0) {
            // Must be set before the question, which is asked about the hotkey in g_configResult.
            // After a yes it stays as the session's result; after a no it is cleared and the typed
            // key goes back to the caller.
            g_configResult = hotkey;
            if (confirmAbandon()) {
                key = kKeySessionAbandoned;
                break;
            }
            g_configResult = 0;
            break;
        }
        if (!drawing || c == nullptr) break;
        // Only the mode bit changes here; the new view appears when the caller redraws after
        // getting F9 back.
        if (key == kKeyF9 && (c->options & kOptionViewToggle)) g_configPageMode ^= 0x1000;
        if (key == kKeyF3 && (c->options & kOptionUndo)) undoAllChanges(c->options);
        if (key == kKeyF2) {
            showPointInfo();
            again = true;
        }
    }
    // The help number of the page applies only while its key is awaited.
    if (drawing) g_currentHelpNumber = savedHelp;
    return key;
}

// ---------------------------------------------------------------------------
// The undo journal
// ---------------------------------------------------------------------------

namespace {

// The cursor globals a snapshot keeps: 10 bytes.
constexpr int kSnapshotCursorWords = 5;
// Two of these bytes share one journal word, so the number of points must be even.
constexpr int kSnapshotPulseBytes = kConfigPoints;
// Cursor words, two pulse words, the packed pulse bytes and the closing code word must add up to
// kSnapshotWords, which undoAllChanges uses to step back over a snapshot. For 288 points that is 5
// + 2 + 144 + 1 = 152.
static_assert(kSnapshotCursorWords + 2 + kSnapshotPulseBytes / 2 + 1 == kSnapshotWords);

// The order of this list is the layout of a snapshot's first words. Writing and reading both go
// through it, so they cannot disagree.
uint16_t* cursorGlobal(int n) {
    static uint16_t* const globals[kSnapshotCursorWords] = {&g_configSlot, &g_configPageMode, &g_configMaskSel,
                                                            &g_configMaskBase, &g_configMask};
    return globals[n];
}

// A 16-bit or an 8-bit place of a change code; null when the code names
// none (or its table is not there).
struct Target {
    // At most one of the three pointers is set; with none set, reading gives 0 and writing does
    // nothing.
    uint16_t* word = nullptr;
    uint8_t* byte = nullptr;
    uint8_t* pair = nullptr;  // a word of a byte table
};

// Splits a change code into its kind, the bits 0xFC00, and an index, the bits 0x1FF, and finds the
// place it names. Each table is checked for presence and size, so a code from the journal can be
// looked up without a check beforehand. kChangeSnapshot is no place and is handled by the callers.
Target targetOf(uint16_t code) {
    const unsigned index = code & 0x1FF;
    Target t;
    uint16_t* page = g_configPageState ? g_configPageState->word : nullptr;
    // Kinds that name one fixed page-state word pass its number and ignore the index of the code.
    auto pageAt = [&](unsigned n) { return page != nullptr && n < kPageStateWords ? page + n : nullptr; };
    auto byteAt = [&](uint8_t* table, unsigned size) { return table != nullptr && index < size ? table + index : nullptr; };
    switch (code & 0xFC00) {
        case kChangeValueWord:
            t.word = g_basicDataValues != nullptr && index < kBasicDataValueWords ? g_basicDataValues + index : nullptr;
            break;
        case kChangeSlotModule:
            t.word = index < kConfigSlots ? pageAt(pagestate::kModuleCodes + index) : nullptr;
            break;
        case kChangePulsePoint: t.byte = byteAt(g_pulseTable, 304); break;
        case kChangePulseHighest: t.word = pageAt(pagestate::kPulseHighest); break;
        case kChangePulsePosition: t.word = pageAt(pagestate::kPulsePosition); break;
        case kChangeAlarmEntry: t.byte = byteAt(g_alarmTable, 352); break;
        case kChangeAlarmPosition: t.word = pageAt(pagestate::kAlarmPosition); break;
        case kChangeOutputPair: t.byte = byteAt(g_outputPairTable, kConfigPoints); break;
        case kChangePairSelection: t.word = &g_outputPairSelection; break;
        case kChangeSignalGroup: t.byte = byteAt(g_signalGroupTable, kConfigPoints); break;
        // Word 9 belongs to group 0 and word 40 to group 31, the same words that the signal groups
        // page reads.
        case kChangeGroupReaction: t.word = index < 32 ? pageAt(9 + index) : nullptr; break;
        case kChangeXwChannel: t.byte = byteAt(g_xwChannelTable, kConfigPoints); break;
        case kChangeXwWord:
            // The index counts words, not bytes: index 5 names bytes 10 and 11. They are copied
            // with memcpy because a byte table gives no promise of 16-bit alignment.
            if (g_xwWordTable != nullptr && index < 432 / 2) t.pair = g_xwWordTable + 2 * index;
            break;
        default: break;
    }
    return t;
}

bool exists(const Target& t) { return t.word != nullptr || t.byte != nullptr || t.pair != nullptr; }
uint16_t readTarget(const Target& t) {
    uint16_t value = 0;
    if (t.word) value = *t.word;
    if (t.byte) value = *t.byte;
    if (t.pair) std::memcpy(&value, t.pair, sizeof value);
    return value;
}
// A byte place keeps the low eight bits: 0xFFFF is stored as 0xFF. setConfigItem reads the place
// back for this reason.
void writeTarget(const Target& t, uint16_t value) {
    if (t.word) *t.word = value;
    if (t.byte) *t.byte = static_cast<uint8_t>(value);
    if (t.pair) std::memcpy(t.pair, &value, sizeof value);
}

// Writes kSnapshotWords words from the given place; the caller must have asked journalTakes first.
// Pulse bytes are packed low byte first, so 0x12 followed by 0x34 becomes 0x3412. A missing pulse
// table is written as zeros to keep the length fixed.
void writeSnapshot(uint16_t* at) {
    int w = 0;
    for (int i = 0; i < kSnapshotCursorWords; ++i) at[w++] = *cursorGlobal(i);
    at[w++] = pageStateWord(pagestate::kPulsePosition);
    at[w++] = pageStateWord(pagestate::kPulseHighest);
    for (int i = 0; i < kSnapshotPulseBytes; i += 2)
        at[w++] = g_pulseTable ? static_cast<uint16_t>(g_pulseTable[i] | g_pulseTable[i + 1] << 8) : 0;
    // The code goes last, as in a normal entry, because the undo walks backwards and has to
    // recognise a snapshot by its final word.
    at[w] = kChangeSnapshot;
}

// Takes the start of a snapshot and must follow the word order of writeSnapshot exactly. It writes
// to the globals directly, so nothing is journalled again.
void readSnapshot(const uint16_t* at) {
    int w = 0;
    for (int i = 0; i < kSnapshotCursorWords; ++i) *cursorGlobal(i) = at[w++];
    if (g_configPageState) {
        g_configPageState->word[pagestate::kPulsePosition] = at[w];
        g_configPageState->word[pagestate::kPulseHighest] = at[w + 1];
    }
    // Steps over both pulse words even when there is no page state; otherwise the pulse bytes
    // would be read from the wrong words.
    w += 2;
    for (int i = 0; i < kSnapshotPulseBytes; i += 2, ++w) {
        if (g_pulseTable == nullptr) continue;
        g_pulseTable[i] = static_cast<uint8_t>(at[w]);
        g_pulseTable[i + 1] = static_cast<uint8_t>(at[w] >> 8);
    }
}

// Whether an entry may go into the journal; when it no longer fits, the
// journal is emptied and switched off (see configurator.h).
bool journalTakes() {
    if (g_undoJournal == nullptr || !g_undoJournalOn) return false;
    // The limit applies to where an entry starts, not where it ends. A snapshot begun one word
    // below it runs on for kSnapshotWords - 1 words past it, and the buffer has to hold those too.
    if (g_undoCount < kUndoJournalLimit) return true;
    // Keeping the older entries would let an undo restore them while later, unrecorded changes
    // stayed in place.
    g_undoCount = 0;
    g_undoJournalOn = false;
    return false;
}

}  // namespace

// Starts a new span for the undo: what was changed before can no longer be taken back. It is also
// the way to switch journalling on again after an overflow.
void emptyUndoJournal() {
    g_undoCount = 0;
    g_undoJournalOn = true;
}

// The way to change a configuration item so that F3 can take it back: finds the place, writes it,
// and journals the old value if the stored one differs. With kChangeSnapshot the value is ignored
// and the cursor and pulse state is recorded instead.
void setConfigItem(uint16_t code, uint16_t value) {
    if (code == kChangeSnapshot) {
        if (journalTakes()) {
            writeSnapshot(g_undoJournal + g_undoCount);
            g_undoCount = static_cast<uint16_t>(g_undoCount + kSnapshotWords);
        }
        return;
    }
    const Target t = targetOf(code);
    // A code without a place, or one whose table is absent, changes nothing and leaves no entry.
    if (!exists(t)) return;
    const uint16_t old = readTarget(t);
    writeTarget(t, value);
    // Compares what was really stored. Writing 0x105 to a byte that holds 5 stores 5 again and
    // needs no entry.
    const uint16_t stored = readTarget(t);
    // The comparison has to come first: journalTakes empties a full journal, which a write without
    // effect must not cause.
    if (stored == old || !journalTakes()) return;
    // Old value first, code second, so that the undo finds the code in the last word of the entry.
    g_undoJournal[g_undoCount] = old;
    g_undoJournal[g_undoCount + 1] = code;
    g_undoCount = static_cast<uint16_t>(g_undoCount + 2);
}

// Takes the entries back from the newest to the oldest, so an item changed several times ends with
// its first value: for 1 to 2 to 3 the journal holds 1 and 2, and the undo writes 2, then 1.
void undoAllChanges(uint16_t options) {
    int n = g_undoCount;
    // Cleared at once, while n keeps the old length. The restoring writes bypass setConfigItem and
    // add no entries of their own.
    g_undoCount = 0;
    while (n > 0 && g_undoJournal != nullptr) {
        n = std::max(0, n - 2);
        if (g_undoJournal[n + 1] == kChangeSnapshot) {
            // Two words were already stepped over above; the rest of the snapshot's length leads
            // to its first word.
            n = std::max(0, n - (kSnapshotWords - 2));
            readSnapshot(g_undoJournal + n);
            continue;
        }
        const uint16_t code = g_undoJournal[n + 1];
        writeTarget(targetOf(code), g_undoJournal[n]);
        if ((code & 0xFC00) == kChangePairSelection) g_configPageMode |= 0x0004;
    }
    // Runs after the last entry is restored, so the form is filled from the final state. In the
    // key table only context 5, with options 15, asks for it.
    if (options & kOptionXwAfterUndo) copyXwChannelToForm();
}

// ---------------------------------------------------------------------------
// Form fields
// ---------------------------------------------------------------------------

namespace {

constexpr size_t kFieldTextCapacity = 80;
constexpr uint16_t kHighlight = 0x40;
constexpr uint16_t kInputCursor = 0x20;
constexpr uint16_t kCursorInput = 4;
constexpr uint16_t kCursorPlain = 7;
constexpr uint16_t kKeepCursor = 0x4000;

// Null when there is no form or the number is outside it; callers rely on this instead of checking
// the range themselves.
FormField* formField(unsigned f) { return g_formFields != nullptr && f < kFormFieldCount ? &g_formFields[f] : nullptr; }

}  // namespace

// Draws one form field. The low four bits of options name fields 1 to 15; 0 stands for the field
// under the cursor, so field 0 can be drawn only while the cursor is on it. Unused fields are
// skipped.
void drawField(uint16_t options) {
    const unsigned f = (options & 0xF) != 0 ? options & 0xF : g_configSlot;
    const FormField* field = formField(f);
    if (field == nullptr || field->row == kFieldUnused) return;
    const bool highlight = (options & kHighlight) != 0;
    g_fieldAttribute = highlight ? g_colorEditorActive : static_cast<uint16_t>(kAttrWindow);
    char text[kFieldTextCapacity] = {};
    ctrlcfg::fieldText(static_cast<uint16_t>(f), text, sizeof text);
    uint16_t how = (options & kInputCursor) ? kCursorInput : kCursorPlain;
    if (!highlight) how |= kKeepCursor;
    // Row in the upper byte, column in the lower: row 5, column 12 is passed as 0x050C.
    writeFieldText(how, static_cast<uint16_t>(field->row << 8 | (field->column & 0xFF)), text);
}

// Moves the cursor to the next used field between low and high, wrapping at both ends, and returns
// 1 when it lands on one. The low five bits of low are the first field; bit 0x20 keeps the undo
// journal across the move. Home goes to the first field and returns 0.
uint16_t moveFieldCursor(uint16_t key, uint16_t low, uint16_t high) {
    const uint16_t first = low & 31;
    if (key == kKeyHome) {
        g_configSlot = first;
        return 0;
    }
    // Enough steps to try every other field of the range once, so a form of unused fields cannot
    // loop forever. A range of one field or less gives no step.
    const int attempts = high > first ? high - first : 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Signed, so that going up from field 0 gives -1 and wraps to the last field.
        int next = g_configSlot;
        if (key == kKeyDown || key == kKeyEnter) ++next;
        else if (key == kKeyUp) --next;
        if (next < first) next = high;
        if (next > high) next = first;
        // Keys that do not move the cursor end here when it is inside the range, with the journal
        // untouched.
        if (next == g_configSlot) return 0;
        // Changing the field ends the undo span, so F3 then covers only what is done from the new
        // field on.
        if (!(low & 0x20)) emptyUndoJournal();
        g_configSlot = static_cast<uint16_t>(next);
        const FormField* field = formField(static_cast<unsigned>(next));
        if (field != nullptr && field->row != kFieldUnused) return 1;
    }
    return 0;
}

// The end is exclusive: 4 and 7 clear fields 4, 5 and 6. Numbers beyond the form are skipped.
void clearFields(uint16_t first, uint16_t end) {
    for (unsigned f = first; f < end; ++f)
        if (FormField* field = formField(f)) field->row = kFieldUnused;
}

// ---------------------------------------------------------------------------
// The field editor
// ---------------------------------------------------------------------------

namespace {

// The validator's record: the editor's, and the kind of number it takes.
struct ConfigFieldCheck : FieldEditData {
    uint16_t mode = 0;  // 0-4, with kFieldCheckDash
};

// Limited to the plain characters, so that editConfigField can turn the key into its value by
// subtracting '0'.
bool isDigitKey(uint16_t key) { return key >= '0' && key <= '9'; }
bool isHex(char c) { return hexDigitValue(c) < 16; }

}  // namespace

// Turns the editor's text into a value word. Modes 0 to 2 read a decimal number, mode 3 one
// hexadecimal word, and a higher mode two of them: the first is stored here as a side effect and
// the second is returned.
uint16_t parseFieldText(const char* text, uint16_t kind, uint16_t mode) {
    if (text == nullptr) return 0;
    const size_t length = std::strlen(text);
    if (mode <= 2) {
        // The dash is looked for only within the input places, the low five bits of kind. One
        // found there makes the value 0xFFFF, meaning not used.
        const size_t places = std::min<size_t>(kind & 31, length);
        if (std::memchr(text, '-', places) != nullptr) return 0xFFFF;
        size_t i = 0;
        while (i < length && text[i] == ' ') ++i;
        // Capped at 0xFFFE so that a large number never turns into the 0xFFFF of an unused value:
        // 70000 gives 65534. A text without digits gives 0.
        uint32_t value = 0;
        for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
            value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(text[i] - '0'), 0xFFFE);
        return static_cast<uint16_t>(value);
    }
    // Hexadecimal: up to 4 digits make a word; the first non-digit ends it.
    auto hexWord = [&](size_t from, size_t to, bool& whole) {
        // The text 1A gives 0x1A with whole false, because the third place holds no digit. A
        // leading blank ends the word at once and gives 0.
        uint16_t value = 0;
        whole = true;
        for (size_t i = from; i < to; ++i) {
            if (i >= length || !isHex(text[i])) {
                whole = false;
                break;
            }
            value = static_cast<uint16_t>(value << 4 | hexDigitValue(text[i]));
        }
        return value;
    };
    bool whole = false;
    const uint16_t first = hexWord(0, 4, whole);
    if (mode == 3) return first;
    // Goes through setConfigItem, so the undo covers the first word as well. The second value of
    // field 4 is kept in step with it.
    setConfigItem(kChangeValueWord | 8, first);
    if (FormField* f4 = formField(4)) f4->secondValue = first;
    // The second word counts only behind four full digits: 12345678 stores 0x1234 and returns
    // 0x5678, while 12 stores 0x12 and returns 0.
    if (!whole) return 0;
    return hexWord(4, 8, whole);
}

// Called back by editField for keys and on leaving. The record must be the ConfigFieldCheck that
// editConfigField passed in, since it is cast without a check.
uint16_t checkFieldKey(FieldEditData& record) {
    auto& check = static_cast<ConfigFieldCheck&>(record);
    const uint16_t mode = check.mode & 7;
    const bool dash = (check.mode & kFieldCheckDash) != 0;
    const bool decimal = mode <= 2;
    // Comes before the test of the whole text, so Esc gets out even when the text is not a number.
    switch (record.key) {
        case kKeyLeft:
        case kKeyRight:
        case kKeyBackspace:
        case kKeyDel:
        case kKeyEsc:  // even as the first key: the edit is dropped
        case ' ': return kFieldAccept;
        default: break;
    }
    // On leaving, the whole text must be one number with blanks around it; an empty text passes.
    // The caret is put on the first character that does not fit: for a blank followed by 12, a
    // blank and 3, that is index 4.
    if (record.event == kFieldEventLeave || record.key == kKeyEnter) {
        // Leading blanks, the number, trailing blanks.
        const char* text = record.buffer != nullptr ? record.buffer : "";
        const int length = static_cast<int>(std::strlen(text));
        int i = 0;
        while (i < length && text[i] == ' ') ++i;
        auto numberChar = [&](char c) { return decimal ? (c >= '0' && c <= '9') || (dash && c == '-') : isHex(c); };
        while (i < length && numberChar(text[i])) ++i;
        while (i < length && text[i] == ' ') ++i;
        if (i < length) {
            showMessage(kMsgLine, msg::kFieldNumberOnly);
            record.caret = static_cast<int16_t>(i);
            return kFieldReject;
        }
        return kFieldAccept;
    }
    // Codes from 256 on are no characters; they are passed to the editor unchecked.
    if (record.event != kFieldEventKey || record.key >= 256) return kFieldAccept;
    const char c = static_cast<char>(record.key);
    if (decimal) {
        if (c >= '0' && c <= '9') return kFieldAccept;
        if (dash && c == '-') return kFieldAccept;
        showMessage(kMsgLine, dash ? msg::kFieldDigitOrDash : msg::kFieldDigitsOnly);
        return kFieldReject;
    }
    if (isHex(c)) return kFieldAccept;
    showMessage(kMsgLine, msg::kFieldHexDigitsOnly);
    return kFieldReject;
}

namespace {

// The editor's starting text: the input places of the field's value as
// the page shows it (the number, or "---", leads the formatted text), or
// empty.
void startText(const FormField& field, uint16_t kind, bool empty, char* text, size_t places) {
    char formatted[kFieldTextCapacity] = {};
    if (empty) formatFieldValue(0, formatted, static_cast<uint16_t>(kind | 0xC0));
    else formatFieldValue(field.value, formatted, static_cast<uint16_t>(kind | 0x40));
    // The buffer needs places + 1 bytes. Clearing all of them also ends the text when the copy
    // fills every place.
    std::memset(text, 0, places + 1);
    std::memcpy(text, formatted, std::min(places, std::strlen(formatted)));
    // Blanks used for padding would otherwise count as typed text.
    for (size_t i = std::strlen(text); i > 0 && text[i - 1] == ' '; --i) text[i - 1] = '\0';
}

}  // namespace

// Edits one field, started by a key: 0 opens the editor on the present value, a digit starts a new
// entry, and a dash marks the value unused where that is allowed. Each value is stored first and
// checked afterwards; a refused one is reported and edited again, and Esc or an abandoned session
// puts the old value back.
void editConfigField(uint16_t f, uint16_t key, uint16_t mode) {
    FormField* field = formField(f);
    if (field == nullptr || field->row == kFieldUnused) return;
    const uint16_t kind = field->kind;
    // Two columns more than the input places, as 5 for kind 3; kinds 6 and 16 have fixed widths.
    const int16_t width = kind == 6 ? 7 : kind == 16 ? 11 : static_cast<int16_t>(kind + 2);
    const uint16_t q = field->checkIndex;
    const uint16_t v = field->parameter & 31;
    // "---" stands for a value that is not used: the minimum scan time and
    // the alarm reaction time.  A DB number always needs its number.
    const bool dash = q == 3 || q == 6;
    // Taken before anything is stored, since Esc must bring back this value even after several
    // refused entries.
    const uint16_t before = g_basicDataValues != nullptr && v < kBasicDataValueWords ? g_basicDataValues[v] : 0;
    const uint16_t check = static_cast<uint16_t>(q | 0xC000);
    bool emptyStart = false;

    if (isDigitKey(key)) {
        if (kind == 1) {
            const auto digit = static_cast<uint16_t>(key - '0');
            // A one-digit field needs no editor when the check passes. If it fails, control goes
            // on to the editor with the digit pushed back as its first key, while field->value
            // still supplies the old number as starting text.
            setConfigItem(kChangeValueWord | v, digit);
            if (ctrlcfg::checkBasicData(check) == 0) {
                field->value = digit;
                return;
            }
        } else {
            emptyStart = true;
        }
    } else if (key == '-' && dash) {
        // Entered without the editor and without checkBasicData, as there is no number to check.
        setConfigItem(kChangeValueWord | v, 0xFFFF);
        field->value = 0xFFFF;
        return;
    } else if (key != 0 && key != '-') {
        // Other keys do not start an edit. A dash in a field that takes none gets past this test,
        // so that checkFieldKey can answer it with its message.
        return;
    }
    if (key != 0) pushKey(key);

    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorPulldownPassive, 0, g_colorPulldownPassive, static_cast<int16_t>(field->column - 1),
                   static_cast<int16_t>(field->row), width, 1)) {
        // The starting key was already pushed back; left there, it would be read as the next key
        // of the page.
        clearPendingKey();
        showMessage(kMsgLine, msg::kConfigNoWindow);
        return;
    }
    const auto window = static_cast<int16_t>(handle);
    win_show(window);

    static constexpr char kDecimalTemplate[] = "_____";
    // Points into the five places so that the rest has the wanted length: kind 3 starts at index 2
    // and leaves three.
    const char* fieldTemplate = mode <= 2 ? &kDecimalTemplate[5 - std::min<uint16_t>(kind, 5)]
                                : mode == 3 ? "____"
                                            : "____.____";
    // The dot of the two-word template is not counted; parseFieldText expects the second word
    // directly behind the fourth digit.
    const size_t places = mode <= 2 ? std::min<uint16_t>(kind, 5) : mode == 3 ? 4 : 8;
    char text[16] = {};
    startText(*field, kind, emptyStart, text, places);
    // A main-menu hotkey leaves the editor with the text as typed: when the
    // user keeps the session, that text is the entry, as after Enter.
    constexpr uint16_t kEditorOptions = kFieldZeroFill | kFieldKeepInside | kFieldKeepUpDown | kFieldKeepTextOnHotkey;
    // The text lives outside the loop, so a refused entry comes back for correction instead of
    // being lost.
    for (;;) {
        ConfigFieldCheck data;
        data.mode = static_cast<uint16_t>(mode | (dash ? kFieldCheckDash : 0));
        int16_t caret = 0;
        uint16_t left = editField(window, 1, 0, kAttrWindow, static_cast<int16_t>(places), caret, fieldTemplate, text,
                                  checkFieldKey, data, kEditorOptions);
        if (mainMenuHotkey(static_cast<int16_t>(left)) != 0) {
            g_configResult = left;
            // Treated like Enter, so the typed value is still checked. With g_configResult left
            // set, the next readConfigKey returns kKeyHotkeyPending.
            if (!confirmAbandon()) left = kFieldEnter;  // the hotkey stays pending
        }
        const uint16_t value = parseFieldText(text, kind, mode);
        // checkBasicData is given only the number of the check, so the value must be in place
        // before it is called.
        setConfigItem(kChangeValueWord | v, value);
        field->value = value;
        // Tested before the check, so that giving up never depends on a valid entry.
        if (left == kFieldEsc || abandoned()) {
            setConfigItem(kChangeValueWord | v, before);
            field->value = before;
            break;
        }
        const uint16_t result = ctrlcfg::checkBasicData(check);
        if (result == 0) break;
        // The message code sits above the low four bits: a result of 0x31 shows error 3.
        showConfigError(static_cast<uint16_t>(result >> 4));
    }
    win_close(window);
}

// ---------------------------------------------------------------------------
// The grid cursor
// ---------------------------------------------------------------------------

uint16_t moveGridCursor(uint16_t options, uint16_t key) {
    constexpr int kColumns = 32;
    const bool oneRow = (options & 0x1000) != 0;
    // The grid has one row more than the last slot number: slot 2 gives 3 rows of 32 cells, so the
    // last cell is 95.
    const int last = oneRow ? kColumns - 1 : (pageStateWord(pagestate::kLastModuleSlot) + 1) * kColumns - 1;
    int cell = g_configSlot;
    int next = cell;
    switch (key) {
        case kKeyHome: next = 0; break;
        case kKeyRight: next = cell + 1; break;
        case kKeyLeft: next = cell - 1; break;
        case kKeyDown:
            // 0xFFF tells the caller that the key was not for this grid and the cursor is
            // unchanged.
            if (oneRow) return 0xFFF;
            next = cell + kColumns;
            break;
        case kKeyUp:
            if (oneRow) return 0xFFF;
            next = cell - kColumns;
            break;
        default: return 0xFFF;
    }
    if (cell > last) {
        // A cursor outside the grid comes back to its nearest end.
        next = last;
    } else if (next < 0 || next > last || ((key == kKeyLeft || key == kKeyRight) && next / kColumns != cell / kColumns)) {
        // A step off the grid or past the end of a row is dropped: right from cell 31 would give
        // 32, in the next row, so the cursor stays. Left from cell 0 is caught by the test for a
        // negative cell, because -1 / 32 is 0 in C++.
        next = cell;
    }
    g_configSlot = static_cast<uint16_t>(next);
    // The low five bits of options name the place where this grid's cursor is remembered, 13 for
    // 0x100D.
    g_pageCursors[options & 31] = g_configSlot;
    return g_configSlot;
}

// ---------------------------------------------------------------------------
// Error messages
// ---------------------------------------------------------------------------

const uint16_t configErrorMessageTable[kConfigErrorMessages] = {
    0,
    msg::kValueTooLarge,
    msg::kValueNotAllowed,
    msg::kValueBelowFive,
    msg::kValueBelowTwo,
    msg::kRuntimesTooLong,
    msg::kScanTimeTooLong,
    msg::kAlarmPositionQuestion,
    msg::kPulsePositionQuestion,
    msg::kModulesDoNotFitQuestion,
    msg::kNeighbouringInputs,
    msg::kPulseNotForClass,
    msg::kUnknownModuleQuestion,
    msg::kNotPossibleHere,
    msg::kAlreadyOnPulse,
    msg::kFixedModules,
    msg::kNoModuleConfigured,
};

// Takes either an index into the table or, with bit 0x4000, a message number in the low 13 bits.
// Code 13 gives kNotPossibleHere; an index past the end shows the last entry, and 0 shows nothing.
void showConfigError(uint16_t code) {
    uint16_t message = 0;
    if (code & 0x4000) {
        message = code & 0x1FFF;
    } else {
        message = configErrorMessageTable[std::min<uint16_t>(code, kConfigErrorMessages - 1)];
    }
    reportAtLocation(1, kMsgLine, message, nullptr);
}

// Marks a place on the page, then shows a message or asks a question there and returns the answer.
// Locations 0 and 1 mark nothing.
uint16_t reportAtLocation(uint16_t location, uint16_t kind, uint16_t message, const char* argument) {
    if (location > 1) {
        if (g_configFlags & kFlagGroupMark) showConfigPage(0x5100);
        g_markLocation = location;
        markLocation();
        // A line message leaves its mark for the next redraw; a question's
        // mark goes with its answer.
        g_markLocation = kind == kMsgLine ? location : 0;
    }
    // Message 0 is a valid call that only sets the marks; assignSignalGroup uses it to show
    // partner and followers.
    if (message == 0) return 0;
    clearMessageLines();
    return showMessage(kind, message, argument);
}
