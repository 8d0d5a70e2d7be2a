// The configuration image (the data words of DB002) and its preparation:
// the work area and its globals, the catalogue words of the configured
// modules, the module descriptions, and prepareConfigData, through which the
// image, the page tables and the controller parameters meet.
//
// The ConfigDataImage, 1024 words (word n at data byte 2n of DB002):
//   0-5       the basic data              18        controllerType
//   6         optionBits                  19        configFormat
//   7-14      bytes 14-29 of the          20-37     the module id pairs of
//             parameters (shutdownDb,               slots 0-8
//             busDb, 14 bytes)            100-387   XW input entries
//   15        start-up password hash      400-543   XW output entries
//   544       compact type's pulsed inputs 550      highest pulse | position << 8
//   551-838   pulse masks, 551 + 16p + n  840-871   alarm words
//   872-880   the slot module words
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "buscfg/buscfg.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "shell/filewords.h"
#include "shell/records.h"

// ---------------------------------------------------------------------------
// The work area and its globals
// ---------------------------------------------------------------------------

ConfigWorkArea* g_configWork = nullptr;
ConfigPageState* g_configPageState = nullptr;
uint8_t* g_hwCatalogue = nullptr;
size_t g_hwCatalogueSize = 0;
uint8_t* g_hwCatalogue2 = nullptr;
size_t g_hwCatalogue2Size = 0;
uint16_t* g_ioTableB = nullptr;
uint8_t* g_configBuf288 = nullptr;
uint8_t* g_pulseTable = nullptr;
uint8_t* g_xwChannelTable = nullptr;
uint8_t* g_xwWordTable = nullptr;
uint8_t* g_alarmTable = nullptr;
uint8_t* g_signalGroupTable = nullptr;
uint8_t* g_outputPairTable = nullptr;
// Unlike the pointers above, this is a working copy of the area's configFlags. Changes made here
// reach the area when another area is bound or this one is released.
uint16_t g_configFlags = 0;
uint16_t g_configSlot = 0;
uint16_t g_configPageMode = 0;
uint16_t g_configMaskSel = 0;
uint16_t g_configMaskBase = 0;
uint16_t g_configMask = 0;
uint16_t g_configPageValue = 0;
uint16_t g_configResult = 0;

namespace {

// What a bind replaced, restored by its release.
struct SavedBinding {
    ConfigWorkArea* work;
    ControllerParameters* params;
    uint16_t* basicData;
    uint16_t* image;
    uint16_t flags;
};
// A stack: each bind pushes what it replaced and each release pops the latest entry, so nested
// bindings must be released in reverse order.
std::vector<SavedBinding> g_bindings;

// Points the catalogue, table and page-state globals into the area, or clears them for a null
// area. An empty catalogue gives a null pointer, which is what the readers test for. The pointers
// go stale when a catalogue vector is reassigned, so this has to run again after a reload.
void pointGlobalsAt(ConfigWorkArea* area) {
    g_configWork = area;
    g_configPageState = area ? &area->pageState : nullptr;
    g_hwCatalogue = area && !area->moduleCatalogue.empty() ? area->moduleCatalogue.data() : nullptr;
    g_hwCatalogueSize = area ? area->moduleCatalogue.size() : 0;
    g_hwCatalogue2 = area && !area->typeCatalogue.empty() ? area->typeCatalogue.data() : nullptr;
    g_hwCatalogue2Size = area ? area->typeCatalogue.size() : 0;
    g_ioTableB = area ? area->ioTableB : nullptr;
    g_configBuf288 = area ? area->configBuf288 : nullptr;
    g_pulseTable = area ? area->pulseTable : nullptr;
    g_xwChannelTable = area ? area->xwChannelTable : nullptr;
    g_xwWordTable = area ? area->xwWordTable : nullptr;
    g_alarmTable = area ? area->alarmTable : nullptr;
    g_signalGroupTable = area ? area->signalGroupTable : nullptr;
    g_outputPairTable = area ? area->outputPairTable : nullptr;
}

}  // namespace

// Makes the area the one that the globals work on. The area is held by plain pointer and must
// outlive its binding. The outgoing area gets its flags back before the new flags are read, so
// binding an area that is already bound picks up its current flags and not an old copy.
void bindConfigWorkArea(ConfigWorkArea& area) {
    if (g_configWork != nullptr) g_configWork->configFlags = g_configFlags;
    g_bindings.push_back({g_configWork, g_configDbHeader, g_basicDataValues, g_ioPointTable, g_configFlags});
    pointGlobalsAt(&area);
    g_configDbHeader = &area.params;
    g_basicDataValues = area.basicDataValues;
    g_ioPointTable = area.ioPointTable;
    g_configFlags = area.configFlags;
}

// Undoes the latest bind and does nothing when there is none. The flags are written to the area
// being left before the globals move to the earlier one; afterwards they would land in the wrong
// area.
void releaseConfigWorkArea() {
    if (g_bindings.empty()) return;
    if (g_configWork != nullptr) g_configWork->configFlags = g_configFlags;
    const SavedBinding saved = g_bindings.back();
    g_bindings.pop_back();
    pointGlobalsAt(saved.work);
    g_configDbHeader = saved.params;
    g_basicDataValues = saved.basicData;
    g_ioPointTable = saved.image;
    g_configFlags = saved.flags;
}

// ---------------------------------------------------------------------------
// The module catalogue
// ---------------------------------------------------------------------------

namespace {

// The directory follows this head. An element has two words: the module number, then the offset of
// its record from the start of the image. The record has a fixed head of 20 bytes, after which the
// name begins.
constexpr size_t kCatalogueHead = 16;
constexpr size_t kModuleEntryBytes = 4;
constexpr size_t kModuleNameAt = 20;
constexpr uint8_t kHiddenFlag = 0x80;

// Entry count as the image states it, cut to what the image can hold. With 100 bytes and a stated
// count of 50, (100 - 16) / 4 leaves 21 entries. moduleNumber and moduleRecordOffset do no check
// of their own, so their callers stay below this count.
size_t moduleCount() {
    if (g_hwCatalogue == nullptr || g_hwCatalogueSize < kCatalogueHead) return 0;
    const size_t n = getWord(g_hwCatalogue + 4);
    // Entries whose directory element lies inside the image.
    return std::min(n, (g_hwCatalogueSize - kCatalogueHead) / kModuleEntryBytes);
}
uint16_t moduleNumber(size_t entry) { return getWord(g_hwCatalogue + kCatalogueHead + kModuleEntryBytes * entry); }
uint16_t moduleRecordOffset(size_t entry) {
    return getWord(g_hwCatalogue + kCatalogueHead + kModuleEntryBytes * entry + 2);
}
// The record of an entry, when its head lies inside the image.
uint8_t* moduleRecord(size_t entry) {
    const size_t at = moduleRecordOffset(entry);
    // This covers the 20 bytes of the record head and no more. Whoever reads the name or the
    // comment behind it must check those lengths against the image size.
    if (at < kCatalogueHead || at + kModuleNameAt > g_hwCatalogueSize) return nullptr;
    return g_hwCatalogue + at;
}

uint16_t pageWord(int n) { return g_configPageState ? g_configPageState->word[n] : 0; }
void setPageWord(int n, uint16_t value) {
    if (g_configPageState) g_configPageState->word[n] = value;
}

}  // namespace

// A module code is the directory index plus kFirstModuleCode. With `how` 1, entries that are
// hidden or have no readable record are passed over and the search goes on to a later entry with
// the same number. Id 0 stands for an empty slot and gives code 0; a number that is not found
// gives kUnknownModuleCode.
uint16_t moduleCodeForId(uint16_t id, uint16_t how) {
    if (id == 0) return 0;
    const size_t n = moduleCount();
    for (size_t e = 0; e < n; ++e) {
        if (moduleNumber(e) != id) continue;
        const uint8_t* record = moduleRecord(e);
        if (how == 1 && (record == nullptr || (record[6] & kHiddenFlag))) continue;
        return static_cast<uint16_t>(e + kFirstModuleCode);
    }
    return kUnknownModuleCode;
}

// The low byte of the code is a position, two to a slot, and the high byte is the property asked
// for. Code 0x0305 is position 5, so slot 2, property 3. Property 0 gives the module number
// itself. An empty slot, an unknown module or a slot out of range gives 0, which callers read as
// "does not have it".
uint16_t getConfigWord(uint16_t code) {
    const unsigned slot = (code >> 1) & 15;
    if (slot >= kConfigSlots || g_configPageState == nullptr) return 0;
    const uint16_t m = pageWord(pagestate::kModuleCodes + static_cast<int>(slot));
    if (m < kFirstModuleCode) return 0;
    const size_t e = m - kFirstModuleCode;
    if (e >= moduleCount()) return 0;
    if ((code >> 8) == 0) return moduleNumber(e);
    return lookupConfigWord(code, moduleRecordOffset(e), g_hwCatalogue);
}

namespace {

// Page-state word `mask` from the positions whose property is not empty;
// word `position` kept when its position has the property, else the first
// one that has it (255 when none has).
void updateModuleMask(uint16_t property, int maskWord, int positionWord, bool keepUnset) {
    uint16_t mask = 0;
    int first = -1;
    for (int p = 0; p < kConfigPositions; ++p) {
        if (getConfigWord(static_cast<uint16_t>(property << 8 | p)) == 0) continue;
        // The low bits mark slots and the bits from 1024 up count positions. If positions 2 and 3
        // both have the property, the mask becomes 1026 and then 2050: slot bit 1 set, two
        // positions counted.
        mask = static_cast<uint16_t>((mask | 1u << (p / 2)) + 1024);
        if (first < 0) first = p;
    }
    setPageWord(maskWord, mask);
    const uint16_t current = pageWord(positionWord) & 0xFF;
    const bool has = current < kConfigPositions &&
                     getConfigWord(static_cast<uint16_t>(property << 8 | current)) != 0;
    // Leaves the whole word as it is, high byte included, when no position is chosen and there is
    // none to choose. If some position does have the property, an unset position moves on to the
    // first of them.
    if (keepUnset && current == 0xFF && mask == 0) return;
    if (!has) setPageWord(positionWord, static_cast<uint16_t>(first < 0 ? 0xFF : first));
}

}  // namespace

void updatePulseModuleMask() {
    // The compact type does not go by the slot modules. 1025 is 1024 + 1, the value
    // updateModuleMask builds for one position in slot 0. The pulse position word is left alone
    // here.
    if (g_configDbHeader != nullptr && (g_configDbHeader->typeFlags & 0x0800)) {
        // A compact type has its two fixed test pulses.
        setPageWord(pagestate::kPulseModules, 1025);
        return;
    }
    updateModuleMask(kPropertyPulseOutputs, pagestate::kPulseModules, pagestate::kPulsePosition, true);
}

void updateAlarmModuleMask() {
    updateModuleMask(kPropertyAlarmInputs, pagestate::kAlarmModules, pagestate::kAlarmPosition, false);
}

// ---------------------------------------------------------------------------
// Module descriptions
// ---------------------------------------------------------------------------

namespace {

struct Layout {
    uint16_t number;
    int slotAt;       // -1 none
    int commentAt;    // from 0; with `relative` from the column
    bool relative;
    int rightFromComment;  // right edge: comment + this, or (absolute) this
    bool rightAbsolute;
    bool blanks;
};
// The column matters for the relative rows. Layout 7 at column 10 puts the comment at 10 + 15 = 25
// and the right edge at 25 + 38 = 63. Layouts 15 and 32 have a right edge equal to the comment
// column, so their comment gets no room.
constexpr Layout kLayouts[] = {
    {0, 6, 30, false, 68, true, false},   {1, 0, 12, false, 49, true, false},
    {7, -1, 15, true, 38, false, true},   {9, -1, 15, true, 30, false, true},
    {14, -1, 22, true, 47, false, true},  {15, -1, 16, true, 0, false, true},
    {17, 11, -1, false, 11, true, false}, {19, 11, -1, false, 11, true, false},
    {21, 11, -1, false, 11, true, false}, {22, 11, -1, false, 11, true, false},
    {18, 17, -1, false, 17, true, false}, {32, -1, 14, true, 0, false, false},
    {33, -1, 14, true, 0, false, false},
};
constexpr uint8_t kSeparator = 179;

// Drops characters outside the buffer and keeps its last byte free for the terminator: with a
// capacity of 80, index 78 is written and 79 is not. Callers can therefore compute columns without
// clipping them first.
void put(char* out, size_t capacity, int at, char c) {
    if (at >= 0 && static_cast<size_t>(at) + 1 < capacity) out[at] = c;
}

}  // namespace

// Writes name and comment of a module or controller type into a text line and returns the right
// edge, or 0 for an unknown layout or no buffer. The low five bits of slotFlags are the slot and
// 0x20 takes the code from the basic data; for layout 32 slotFlags is a module number. `out` must
// already hold a terminated string, because its present length is measured and its text is kept
// outside the written columns.
uint16_t formatModuleDescription(uint16_t slotFlags, uint16_t layout, uint16_t column, char* out, size_t capacity) {
    const Layout* l = nullptr;
    for (const Layout& candidate : kLayouts)
        if (candidate.number == layout) l = &candidate;
    if (l == nullptr || out == nullptr || capacity == 0) return 0;
    const int commentAt = l->commentAt < 0 ? -1 : (l->relative ? column + l->commentAt : l->commentAt);
    const int right = l->rightAbsolute ? l->rightFromComment : commentAt + l->rightFromComment;
    // Lengthens a short line with spaces up to the given column, so that later writes do not end
    // up behind an early terminator. "abc" with a right edge of 11 gets eight spaces and a new
    // terminator at 11. A longer line is left alone.
    const auto terminate = [&](int at) {
        const size_t end = std::min(capacity - 1, static_cast<size_t>(std::max(at, 0)));
        if (std::strlen(out) < end) {
            for (size_t i = std::strlen(out); i < end; ++i) out[i] = ' ';
            out[end] = '\0';
        }
    };
    terminate(right);
    if (l->blanks) {
        for (int i = column; i < right; ++i) put(out, capacity, i, ' ');
        if (commentAt >= 2) put(out, capacity, commentAt - 2, static_cast<char>(kSeparator));
    }
    const unsigned slot = slotFlags & 31;
    // The name and the comment.
    const char* name = nullptr;
    size_t nameLength = 0;
    const char* comment = nullptr;
    size_t commentLength = 0;
    bool unknown = false;
    // These layouts describe a controller type from the type catalogue; the others describe a
    // module.
    if (layout == 14 || layout == 15) {
        const uint16_t typeCode = g_basicDataValues ? g_basicDataValues[slot] : 0;
        CatalogueCursor cursor;
        cursor.image = g_hwCatalogue2;
        cursor.imageSize = static_cast<uint32_t>(g_hwCatalogue2Size);
        if (typeCode >= kFirstModuleCode && g_hwCatalogue2 != nullptr &&
            typeCode - kFirstModuleCode < getWord(g_hwCatalogue2 + 4)) {
            locateRecordField(1, static_cast<int16_t>(typeCode), cursor);
            if (cursor.record != nullptr && cursor.recordSize > 3) {
                const uint8_t* r = cursor.record;
                // Name and comment each follow their own length byte. With a name of 5 bytes, the
                // name is at 3 to 7, the comment length at 8 and the comment from 9. Each step is
                // checked against the record size, so a record cut short can still give its name
                // without a comment.
                const size_t n = r[2];
                if (3 + n <= cursor.recordSize) {
                    name = reinterpret_cast<const char*>(r + 3);
                    nameLength = n;
                    if (4 + n <= cursor.recordSize) {
                        const size_t t = r[3 + n];
                        if (4 + n + t <= cursor.recordSize) {
                            comment = reinterpret_cast<const char*>(r + 4 + n);
                            commentLength = t;
                        }
                    }
                }
            }
        }
    } else {
        if (l->slotAt >= 0) put(out, capacity, l->slotAt, static_cast<char>('0' + slot % 10));
        uint16_t code = 0;
        // Layout 32 looks a number up among the modules that are not hidden. The other layouts
        // already have a code, from the basic data or from the page state.
        if (layout == 32) code = moduleCodeForId(slotFlags, 1);
        else if (slotFlags & 0x20) code = g_basicDataValues ? g_basicDataValues[slot] : 0;
        else code = pageWord(pagestate::kModuleCodes + static_cast<int>(slot % kConfigSlots));
        if (code >= kFirstModuleCode && static_cast<size_t>(code - kFirstModuleCode) < moduleCount()) {
            const uint8_t* r = moduleRecord(code - kFirstModuleCode);
            if (r != nullptr) {
                const size_t n = r[4];
                const size_t skip = r[5];
                // The top bit of this byte is the hidden flag, so it is masked off the comment
                // length. With a name of 8 bytes, 2 bytes to skip and a comment of 10, the name is
                // at 20 to 27 and the comment at 30 to 39.
                const size_t c = r[6] & 0x7F;
                const size_t at = static_cast<size_t>(r - g_hwCatalogue) + kModuleNameAt;
                if (at + n <= g_hwCatalogueSize) {
                    name = reinterpret_cast<const char*>(r + kModuleNameAt);
                    nameLength = n;
                }
                if (at + n + skip + c <= g_hwCatalogueSize) {
                    comment = reinterpret_cast<const char*>(r + kModuleNameAt + n + skip);
                    commentLength = c;
                }
            }
        } else if (code >= 1 && code < kFirstModuleCode) {
            unknown = true;
        }
    }
    // A slot with a module that the catalogue cannot name shows question marks in both columns,
    // which keeps it apart from an empty slot, where nothing is written.
    if (unknown) {
        for (int i = 0; i < 3; ++i) {
            if (column + i < right) put(out, capacity, column + i, '?');
            if (commentAt >= 0 && commentAt + i < right) put(out, capacity, commentAt + i, '?');
        }
        return static_cast<uint16_t>(right);
    }
    int end = column;
    for (size_t i = 0; i < nameLength && end < right; ++i) put(out, capacity, end++, name[i]);
    if (commentAt < 0) return static_cast<uint16_t>(right);
    // A name that runs into the comment column pushes separator and comment to the right. In
    // layout 0 the comment starts at 30: a name ending at 34 puts the separator at 35 and the
    // comment at 38, while a name ending at 19 leaves the comment at 30.
    if (nameLength > 0 && end > commentAt - 2 && end + 1 < right) put(out, capacity, end + 1, static_cast<char>(kSeparator));
    int at = std::max(commentAt, nameLength > 0 ? end + 4 : commentAt);
    for (size_t i = 0; i < commentLength && at < right; ++i) put(out, capacity, at++, comment[i]);
    return static_cast<uint16_t>(right);
}

// ---------------------------------------------------------------------------
// Classes and counts
// ---------------------------------------------------------------------------

uint16_t configFormatClass(uint16_t format) {
    // The low four bits and the top bit do not affect the class, so the format bit that
    // storePagesToImage may add is harmless here: 48 and 49 are both class 3, and 32 is class 2.
    const uint16_t bits = format & 0x7FF0;
    if (bits == 0x000 || bits == 0x230 || bits == 0x7FF0) return 1;
    if (bits == 0x020) return 2;
    if (bits == 0x030) return 3;
    return 4;
}

// Counts the slots whose module is unknown, not the modules present. With all slots empty the
// result is 0x80, unless kFlagFormatBit is set. It also stores the last occupied slot, which is 0
// both for slot 0 and for no module at all.
uint16_t countSlotModules() {
    uint16_t result = 0;
    int last = -1;
    for (int s = 0; s < kConfigSlots; ++s) {
        const uint16_t code = pageWord(pagestate::kModuleCodes + s);
        if (code == 0) continue;
        last = s;
        if (code < kFirstModuleCode) ++result;
    }
    if (last < 0 && !(g_configFlags & kFlagFormatBit)) result = 0x80;
    setPageWord(pagestate::kLastModuleSlot, static_cast<uint16_t>(last < 0 ? 0 : last));
    return result;
}

// ---------------------------------------------------------------------------
// Controller types
// ---------------------------------------------------------------------------

namespace {

constexpr uint16_t kTypePresets = 0x0020;
constexpr uint16_t kTypeShutdown = 0x0200;
// Larger than the number of slots, so in the search for a type a missing shutdown ability
// outweighs any number of wrong modules.
constexpr uint16_t kMismatchShutdown = 0x40;
constexpr uint16_t kFieldAllowed = 4;
constexpr uint16_t kFieldPresetList = 5;
constexpr uint8_t kPresetAlternative = 0x40;
constexpr int kSlotWordsAt = 872;
constexpr int kIdPairsAt = 20;

using SlotWords = std::array<uint16_t, kConfigSlots>;

// Needs a bound area. prepareConfigData tests the pointer before it calls the functions that come
// through here.
ControllerParameters& params() { return *g_configDbHeader; }

uint16_t takeTypeRecord(uint16_t type, ControllerParameters& record) {
    if (g_hwCatalogue2 == nullptr) return 0;
    return fillControllerTypeRecord(type, g_hwCatalogue2, g_hwCatalogue2Size, record);
}

// The cursor on a type's record, for its lists.
bool typeCursor(uint16_t entry, uint16_t field, CatalogueCursor& cursor) {
    if (g_hwCatalogue2 == nullptr || entry < kFirstModuleCode) return false;
    cursor.image = g_hwCatalogue2;
    cursor.imageSize = static_cast<uint32_t>(g_hwCatalogue2Size);
    locateRecordField(field, static_cast<int16_t>(entry), cursor);
    // The end of the field is checked here against the record size, so callers can walk up to
    // cursor.end.
    return cursor.record != nullptr && cursor.end <= cursor.recordSize;
}

// Presets A and B of the type (0 where the type names none).
void presetLists(uint16_t entry, SlotWords& a, SlotWords& b) {
    a.fill(0);
    b.fill(0);
    CatalogueCursor cursor;
    if (!typeCursor(entry, kFieldPresetList, cursor) || cursor.end <= cursor.start) return;
    // The entries begin one byte after the start of the field. Each has a head with the slot
    // number, the module for list A and, if the head has 0x40, another for list B. The bytes 0x42
    // 5 7 give slot 2 module 5 in A and 7 in B; 0x03 9 gives slot 3 module 9 in both.
    for (size_t p = cursor.start + 1u; p + 2 <= cursor.end;) {
        const uint8_t head = cursor.record[p];
        const bool alternative = (head & kPresetAlternative) != 0;
        const size_t size = alternative ? 3 : 2;
        if (p + size > cursor.end) break;
        const size_t slot = head & ~kPresetAlternative;
        if (slot < kConfigSlots) {
            a[slot] = cursor.record[p + 1];
            b[slot] = alternative ? cursor.record[p + 2] : cursor.record[p + 1];
        }
        // Entries for a slot out of range are ignored but still stepped over by their full size,
        // so the next head is read from the right byte.
        p += size;
    }
}

// Mode 1 compares with list B, other modes with list A. Both lists are filled in either case, and
// an empty slot counts as a difference when the preset names a module there.
uint16_t countPresetDifferences(uint16_t mode, uint16_t entry, SlotWords& a, SlotWords& b, const SlotWords& slots) {
    presetLists(entry, a, b);
    uint16_t count = 0;
    for (int s = 0; s < kConfigSlots; ++s)
        if (slots[s] != (mode == 1 ? b[s] : a[s])) ++count;
    return count;
}

uint16_t typeMismatches(uint16_t mode, const ControllerParameters& type, const SlotWords& slots) {
    uint16_t count = 0;
    if (type.typeFlags & kTypePresets) {
        SlotWords a, b;
        count = countPresetDifferences(mode, type.typeEntry, a, b, slots);
    } else {
        // Without presets, a module counts when it is not in the type's allowed list;
        // findValueInList gives 0 for a value it finds. A type with no list allows no module, and
        // empty slots do not count.
        CatalogueCursor cursor;
        const bool listed = typeCursor(type.typeEntry, kFieldAllowed, cursor);
        for (int s = 0; s < kConfigSlots; ++s)
            if (slots[s] != 0 &&
                (!listed || findValueInList(slots[s], static_cast<uint16_t>(cursor.start + 1), cursor.end,
                                            cursor.record) != 0))
                ++count;
    }
    // The option bits are those of the configuration, not of the type under test. Two modules that
    // are not allowed, on a type without shutdown, give 2 + 64 = 66.
    if (!(params().optionBits & kParamsNoShutdownDb) && !(type.typeFlags & kTypeShutdown)) count += kMismatchShutdown;
    return count;
}

// Settles controllerType and typeEntry on the type that fits the slot
// words best; page-state words 50-58 take the slot words (a type with
// presets its list B).  The mismatch count of the type settled on.
uint16_t matchControllerType(uint16_t mode, const SlotWords& slots) {
    uint16_t type = params().controllerType == 0xFFFF ? 0 : params().controllerType;
    ControllerParameters chosen;
    uint16_t count = 0x7FFF;
    bool found = false;
    if (type != 0) {
        // A copy, so that trying a type does not disturb the live parameters.
        ControllerParameters record = params();
        if (takeTypeRecord(type, record) != 0) {
            chosen = record;
            count = typeMismatches(mode, record, slots);
            found = true;
        }
    }
    // A configured type that the catalogue knows is kept even when modules do not fit. The walk
    // over the catalogue runs when there is no such type. walk.typeEntry carries the place from
    // one call to the next, which is why it starts at 0. The comparison is strict, so of equally
    // good types the earliest wins, and a perfect fit ends the walk.
    if (!found) {
        ControllerParameters walk = params();
        walk.typeEntry = 0;
        uint16_t best = 0x7FFF;
        while (takeTypeRecord(0, walk) != 0) {
            const uint16_t c = typeMismatches(mode, walk, slots);
            if (c < best) {
                best = c;
                chosen = walk;
                found = true;
            }
            if (c == 0) break;
            if (walk.typeEntry == 0) break;
        }
        if (found) count = typeMismatches(mode, chosen, slots);
    }
    // With no type to settle on, the slot words still go to the page state, the type stays
    // unchanged and the count remains 0x7FFF.
    if (!found) {
        for (int s = 0; s < kConfigSlots; ++s) setPageWord(pagestate::kSlotModules + s, slots[s]);
        return count;
    }
    // Just these two fields are taken over. Callers that need the rest of the type's record in the
    // parameters run takeTypeRecord on them.
    params().controllerType = chosen.controllerType;
    params().typeEntry = chosen.typeEntry;
    SlotWords words = slots;
    if (chosen.typeFlags & kTypePresets) {
        SlotWords a;
        // The presets replace the slot words in the page state, but the returned count still
        // describes the modules that were passed in. A caller can thus learn of a mismatch that
        // the page state no longer shows.
        presetLists(chosen.typeEntry, a, words);
    }
    for (int s = 0; s < kConfigSlots; ++s) setPageWord(pagestate::kSlotModules + s, words[s]);
    return count;
}

SlotWords pageSlotWords() {
    SlotWords words{};
    for (int s = 0; s < kConfigSlots; ++s) words[s] = pageWord(pagestate::kSlotModules + s);
    return words;
}

// The module number of the catalogue module with both identification
// words; 0 when none has them.
uint16_t moduleOfIdPair(uint16_t first, uint16_t second) {
    const size_t n = moduleCount();
    for (size_t e = 0; e < n; ++e) {
        const uint8_t* r = moduleRecord(e);
        if (r != nullptr && getWord(r) == first && getWord(r + 2) == second) return moduleNumber(e);
    }
    return 0;
}

// The record of the module with the number, for its identification pair.
const uint8_t* recordOfModule(uint16_t number) {
    // `how` 2 also finds hidden modules, so a module that the current type does not allow still
    // gets its identification pair.
    const uint16_t code = moduleCodeForId(number, 2);
    if (code < kFirstModuleCode) return nullptr;
    return moduleRecord(code - kFirstModuleCode);
}

void headerIntoPageState(const uint8_t* header, int at) {
    for (int i = 0; i < pagestate::kHeaderWords; ++i) setPageWord(at + i, getWord(header + 2 * i));
}

// Step 0x1000: DB002 and the selective-shutdown DB into the image and the
// second table; the slot modules and the fitting type.  The step's value.
uint16_t readConfigData(uint16_t mode) {
    uint16_t* image = g_ioPointTable;
    const uint16_t formatBefore = params().configFormat;
    uint8_t header[kDbHeaderCapacity] = {};
    std::vector<uint8_t> data(kDbDataCapacity, 0);
    // Counts as failed until a read succeeds. With neither a controller nor a project, the image
    // therefore takes the defaults.
    uint16_t read = 1;
    SessionRecord* project = g_configProject;
    const bool online = g_configOnlineRecord != nullptr;
    if (online) {
        std::vector<uint8_t> reply(3108, 0);
        read = readControllerBlock(static_cast<uint16_t>(0x0800 | kDb002), kWholeBlock, header, reply, data,
                                   *g_configOnlineRecord);
        if (read == 0) setPageWord(pagestate::kDbFormatUnits, static_cast<uint16_t>(getWord(header + 4) >> 8));
    } else if (project != nullptr) {
        read = readDbFile(kDb002, data.data(), header, *project);
    }
    if (read == 0) {
        for (int w = 0; w < kConfigImageWords; ++w) image[w] = getWord(data.data() + 2 * w);
        headerIntoPageState(header, pagestate::kDb002Header);
    } else {
        fillConfigWords(kDb002Defaults, image, kConfigImageWords);
        g_configFlags |= kFlagDb002Defaults;
    }
    // Mode 0x100 keeps the parameters as they were, although the image itself has been replaced.
    if (read == 0 && !(mode & 0x100)) {
        params().optionBits = image[6];
        params().controllerType = image[18];
        params().configFormat = image[19];
        if (online) {
            // Word 7 holds the shutdown DB in the low byte and the bus DB in the high byte: 0x0205
            // means DB 5 and DB 2. storePagesToImage packs it the same way.
            params().shutdownDb = static_cast<uint8_t>(image[7] & 0xFF);
            params().busDb = static_cast<uint8_t>(image[7] >> 8);
        }
    }

    // The selective-shutdown DB.
    uint16_t* second = g_ioTableB;
    bool shutdownRead = false;
    uint8_t shutdownHeader[kDbHeaderCapacity] = {};
    std::vector<uint8_t> shutdown(kDbDataCapacity, 0);
    bool tried = false;
    if (online) {
        const uint8_t number = static_cast<uint8_t>(image[7] & 0xFF);
        if (!(params().optionBits & kParamsNoShutdownDb) && number < 255) {
            tried = true;
            std::vector<uint8_t> reply(3108, 0);
            shutdownRead = readControllerBlock(static_cast<uint16_t>(0x0800 | number), kWholeBlock, shutdownHeader,
                                               reply, shutdown, *g_configOnlineRecord) == 0;
        }
    } else if (project != nullptr) {
        uint16_t list[kConfigDbListWords];
        const uint16_t n = findConfigDbs(1, list, *project);
        if (n == 0) {
            g_configFlags |= kFlagNoShutdownDb;
        } else {
            // The configured number is kept if the project has such a DB, otherwise the first one
            // found is taken. With DBs 5 and 9 in the list, 9 stays 9 but 7 becomes 5.
            uint16_t chosen = list[0] & 0xFF;
            for (uint16_t i = 0; i < n; ++i)
                if ((list[i] & 0xFF) == params().shutdownDb) chosen = params().shutdownDb;
            params().shutdownDb = static_cast<uint8_t>(chosen);
            tried = true;
            shutdownRead = readDbFile(chosen, shutdown.data(), shutdownHeader, *project) == 0;
            // When the new format falls in another class than the one before the read, and the DB
            // was read, the option to go without a shutdown DB is dropped.
            if (shutdownRead && read == 0 && !(mode & 0x100) &&
                configFormatClass(params().configFormat) != configFormatClass(formatBefore))
                params().optionBits &= static_cast<uint16_t>(~kParamsNoShutdownDb);
        }
    }
    if (tried) {
        if (shutdownRead) {
            for (int w = 0; w < kConfigImageWords; ++w) second[w] = getWord(shutdown.data() + 2 * w);
            headerIntoPageState(shutdownHeader, pagestate::kShutdownHeader);
        } else {
            g_configFlags |= kFlagNoShutdownDb;
            fillConfigWords(kShutdownDefaults, second, kConfigImageWords);
        }
    } else if (online) {
        g_configFlags |= kFlagNoShutdownDb;
    }

    // The slot modules.
    SlotWords slots{};
    bool anySlotWord = false;
    for (int s = 0; s < kConfigSlots; ++s) {
        slots[s] = image[kSlotWordsAt + s];
        anySlotWord = anySlotWord || slots[s] != 0;
    }
    // The slot words hold module numbers directly and take precedence; the identification pairs
    // serve images in which those words are all zero. On this path the mismatch count is itself
    // the step's value.
    if (anySlotWord) {
        takeTypeRecord(params().controllerType, params());
        return matchControllerType(1, slots);
    }
    uint16_t value = 0;
    bool anyModule = false;
    for (int s = 0; s < kConfigSlots; ++s) {
        const uint16_t first = image[kIdPairsAt + 2 * s];
        const uint16_t secondWord = image[kIdPairsAt + 2 * s + 1];
        if (first == 0 && secondWord == 0) continue;
        anyModule = true;
        // A pair that the catalogue does not know leaves the slot at 0, so 256 has to record that
        // a module was there.
        slots[s] = moduleOfIdPair(first, secondWord);
        if (slots[s] == 0) value = 256;
    }
    const uint16_t mismatches = matchControllerType(0, slots);
    takeTypeRecord(params().controllerType, params());
    // Modules that do not fit the type count only when there are modules:
    // an empty configuration is one without modules (and a type with preset
    // modules gets them).  A DB002 that could not be read outweighs both.
    if (mismatches != 0) value = 256;
    if (!anyModule) value = 128;
    if (read != 0) value = 256;
    return value;
}

void loadPagesFromImage() {
    // Called for the last occupied slot that it stores; its result is not used here.
    countSlotModules();
    loadPulseTable();
    loadXwTable();
    loadAlarmTable();
    loadSignalGroups();
    loadOutputPairs();
}

// Writes pair and number of each slot: slot 3 goes to words 26, 27 and 875. Mode 0x200 first
// clears the 16 words from 872 and also zeroes the pairs of empty slots. Without it, an empty slot
// keeps what the image had. A number without a catalogue record is stored as zeros.
void storeSlotModules(uint16_t mode) {
    uint16_t* image = g_ioPointTable;
    if (mode & 0x200)
        for (int w = kSlotWordsAt; w < kSlotWordsAt + 16; ++w) image[w] = 0;
    for (int s = 0; s < kConfigSlots; ++s) {
        const uint16_t number = pageWord(pagestate::kSlotModules + s);
        if (number == 0 && !(mode & 0x200)) continue;
        const uint8_t* record = number != 0 ? recordOfModule(number) : nullptr;
        image[kIdPairsAt + 2 * s] = record ? getWord(record) : 0;
        image[kIdPairsAt + 2 * s + 1] = record ? getWord(record + 2) : 0;
        image[kSlotWordsAt + s] = record ? number : 0;
    }
}

void storePagesToImage(uint16_t mode) {
    uint16_t* image = g_ioPointTable;
    // The second table is rebuilt from its defaults, so this must come before the write to its
    // word 4 at the end.
    fillConfigWords(kShutdownDefaults, g_ioTableB, kConfigImageWords);
    storePulseTable();
    storeXwTable();
    storeAlarmTable();
    storeSlotModules(mode);
    storeSignalGroups();
    storeOutputPairs();
    ControllerParameters& p = params();
    // The format bit goes into the image alone; params().configFormat stays as it was.
    image[19] = (g_configFlags & kFlagFormatBit) ? static_cast<uint16_t>(p.configFormat | 1) : p.configFormat;
    image[18] = p.controllerType;
    image[6] = p.optionBits;
    uint8_t bytes[16];
    bytes[0] = p.shutdownDb;
    bytes[1] = p.busDb;
    std::memcpy(bytes + 2, p.reserved, kParameterReservedBytes);
    // Low byte first, matching the read of word 7: shutdown DB 5 and bus DB 2 give 0x0205.
    for (int i = 0; i < 8; ++i) image[7 + i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    if (!(p.optionBits & kParamsNoShutdownDb)) g_ioTableB[4] = image[19];
}

// The module number of the module the pages hold in the slot; 0 for none.
uint16_t pageModuleNumber(int slot) {
    const uint16_t code = pageWord(pagestate::kModuleCodes + slot);
    if (code < kFirstModuleCode || static_cast<size_t>(code - kFirstModuleCode) >= moduleCount()) return 0;
    return moduleNumber(code - kFirstModuleCode);
}

// Hidden modules come back as kUnknownModuleCode, so the hidden flags must already fit the current
// type when this runs.
void deriveSlotCodes() {
    for (int s = 0; s < kConfigSlots; ++s)
        setPageWord(pagestate::kModuleCodes + s, moduleCodeForId(pageWord(pagestate::kSlotModules + s), 1));
}

// Hidden flags of the modules by the allowed-module list of the type.
void hideModulesOfType() {
    CatalogueCursor cursor;
    const bool listed = typeCursor(params().typeEntry, kFieldAllowed, cursor);
    const size_t n = moduleCount();
    for (size_t e = 0; e < n; ++e) {
        uint8_t* r = moduleRecord(e);
        if (r == nullptr) continue;
        const bool allowed = listed && findValueInList(moduleNumber(e), static_cast<uint16_t>(cursor.start + 1),
                                                       cursor.end, cursor.record) == 0;
        r[6] = allowed ? static_cast<uint8_t>(r[6] & ~kHiddenFlag) : static_cast<uint8_t>(r[6] | kHiddenFlag);
    }
}

bool positionHas(uint16_t position, uint16_t property) {
    return position < kConfigPositions && getConfigWord(static_cast<uint16_t>(property << 8 | position)) != 0;
}

}  // namespace

// Each mode bit switches on a step, and the steps run in the order written here, not in bit order,
// since later ones use what earlier ones leave in the page state and parameters. The result is 0
// when nothing was found. Problems from reading and from the slots come before the findings of the
// checks.
uint16_t prepareConfigData(uint16_t mode) {
    if (g_configPageState == nullptr || g_configDbHeader == nullptr || g_ioTableB == nullptr) return 0;
    uint16_t* image = g_ioPointTable;
    uint16_t value = 0;
    uint16_t slotResult = 0;
    if (mode & 0x1000) {
        value = readConfigData(mode);
        // An empty configuration (0x80) goes on, because presets may still fill it. Other problems
        // end the run here, with 0x100 added: one mismatch returns 0x101. The pages are still
        // stored if the mode asks for it.
        if (value != 0 && !(value & 0x80)) {
            if (mode & 0x400) storePagesToImage(mode);
            return static_cast<uint16_t>(value | 0x100);
        }
    }
    if (mode & 0x2000) {
        SlotWords slots{};
        for (int s = 0; s < kConfigSlots; ++s) {
            slots[s] = pageModuleNumber(s);
            setPageWord(pagestate::kSlotModules + s, slots[s]);
        }
        const uint16_t first = matchControllerType(1, slots);
        // List A is tried when list B does not fit. Format 48 is for modules that fit neither; a
        // fit with either one gives format 32.
        const uint16_t second = first != 0 ? matchControllerType(0, slots) : 0;
        if (first != 0 && second != 0) {
            params().configFormat = 48;
            fillConfigWords(kDb002ResetAlso, image, kConfigImageWords);
        } else {
            params().configFormat = 32;
            fillConfigWords(kDb002Reset, image, kConfigImageWords);
        }
    }
    if (mode & 0x4000) {
        takeTypeRecord(params().controllerType, params());
        // Empty slots are passed over, so a module number already in the page state survives
        // there.
        for (int s = 0; s < kConfigSlots; ++s)
            if (pageModuleNumber(s) != 0) setPageWord(pagestate::kSlotModules + s, pageModuleNumber(s));
    }
    // Word 550 as 0x0407 means highest pulse 7 and position 4. This comes before the masks are
    // updated, because that step moves a position whose module lacks the property.
    if (mode & 0x10) {
        setPageWord(pagestate::kPulseHighest, image[550] & 0xFF);
        setPageWord(pagestate::kPulsePosition, image[550] >> 8);
        setPageWord(pagestate::kAlarmPosition, image[840] & 0xFF);
    }
    if (mode & 0x40) {
        // The order matters: the codes depend on the hidden flags, and the masks and the count
        // depend on the codes.
        hideModulesOfType();
        deriveSlotCodes();
        updateAlarmModuleMask();
        updatePulseModuleMask();
        slotResult = countSlotModules();
    }
    if ((mode & 0x20) && (params().typeFlags & kTypePresets)) {
        SlotWords a, b;
        const SlotWords slots = pageSlotWords();
        const uint16_t differences = countPresetDifferences(1, params().typeEntry, a, b, slots);
        bool anyModule = false;
        for (uint16_t w : slots) anyModule = anyModule || w != 0;
        if (differences != 0) {
            // Modules about to be replaced are shown first, the present ones followed by the
            // presets, and a key is awaited. The key's value is not used, so the presets go in
            // whichever is pressed. An empty configuration gets them without the page.
            if (anyModule && g_configBuf288 != nullptr) {
                for (int s = 0; s < kConfigSlots; ++s) {
                    putWord(g_configBuf288 + 2 * s, slots[s]);
                    putWord(g_configBuf288 + 2 * (kConfigSlots + s), b[s]);
                }
                showConfigPage(0x7C00);
                readConfigKey(3, 0);
            }
            for (int s = 0; s < kConfigSlots; ++s) setPageWord(pagestate::kSlotModules + s, b[s]);
            deriveSlotCodes();
            // Clears the 0x80 for an empty configuration, which no longer applies once the presets
            // are in the slots.
            value = 0;
            updateAlarmModuleMask();
            updatePulseModuleMask();
            slotResult = countSlotModules();
        }
    }
    uint16_t check = 0;
    if (mode & 0x08) {
        for (int s = 0; s < kConfigSlots && check == 0; ++s) {
            // The first slot with an unknown module is reported with its number in the high byte:
            // slot 2 gives 0x1206. The later checks are then skipped.
            const uint16_t code = pageWord(pagestate::kModuleCodes + s);
            if (code >= 1 && code < kFirstModuleCode) check = static_cast<uint16_t>(6 | (0x10 + s) << 8);
        }
    }
    if ((mode & 0x06) && check == 0) {
        const uint16_t position = pageWord(pagestate::kPulsePosition) & 0xFF;
        // 255 means that no position is chosen and passes. Any other position must exist and its
        // module must have pulse outputs.
        if (position != 0xFF && (position >= kConfigPositions || !positionHas(position, kPropertyPulseOutputs)))
            check = 2;
    }
    if ((mode & 0x01) && check == 0) {
        const uint16_t position = pageWord(pagestate::kAlarmPosition) & 0xFF;
        if (position != 0xFF && (position >= kConfigPositions || !positionHas(position, kPropertyAlarmInputs)))
            check = 1;
    }
    if (mode & 0x800) loadPagesFromImage();
    if (mode & 0x400) storePagesToImage(mode);
    uint16_t result = value;
    // The slot count is reduced to the single bit 0x80, so the number of unknown modules does not
    // reach the caller. The check code is returned when reading and slots gave nothing.
    if (slotResult != 0) result = static_cast<uint16_t>(result | 0x80);
    if (result == 0) result = check;
    return result;
}

uint16_t prepareConfigData(ConfigWorkArea& area, uint16_t mode) {
    BoundConfigWorkArea bound(area);
    return prepareConfigData(mode);
}

// The caller owns the area and gives it back through deleteConfigWorkArea.
ConfigWorkArea* newConfigWorkArea() { return new ConfigWorkArea(); }

// Loads both catalogues and returns 1 if both succeeded. The second is tried even when the first
// fails, and a failed one is left empty, which the readers take as no catalogue.
uint16_t loadConfigCatalogues(ConfigWorkArea& area) {
    const CatalogueImageSizes sizes = catalogueImageSizes();
    constexpr uint16_t kModuleImage = 8;
    constexpr uint16_t kTypeImage = 24;
    auto load = [](std::vector<uint8_t>& image, const CatalogueImageSize& size, uint16_t code) {
        image.assign(size.buffer, 0);
        const auto n = static_cast<uint16_t>(std::min<size_t>(size.bytes, 0xFFFF));
        // The length is passed as a 16-bit word, so a larger image is refused instead of being
        // read in part.
        if (size.bytes == 0 || size.bytes > 0xFFFF || readConfigSection(code, image.data(), &n, image.size()) != 0) {
            image.clear();
            return false;
        }
        return true;
    };
    const bool modules = load(area.moduleCatalogue, sizes.modules, kModuleImage);
    const bool types = load(area.typeCatalogue, sizes.types, kTypeImage);
    // The vectors may have moved their data, so a bound area needs its globals set again.
    if (g_configWork == &area) pointGlobalsAt(&area);
    return modules && types ? 1 : 0;
}
// Release the area before this, as the globals and the saved bindings hold plain pointers to it.
void deleteConfigWorkArea(ConfigWorkArea* area) { delete area; }
