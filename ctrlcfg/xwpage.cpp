// The XW channel page: the word channels of the modules that have them,
// up to eight inputs and eight outputs a slot, each with its length, time
// point and, for inputs, alignment and tolerance, and with the selective
// shutdown its overwrite value.  The page has a list (a cell per channel)
// and a form (the fields of the channel under the list cursor).
//
// The XW descriptor of a module (22 bytes that catalogue property 2 leads
// to; words low byte first):
//   word 0      channel mask: high byte inputs, low byte outputs
//   word 1      a time-point bit per mask bit (set: read on request)
//   word 2      a length bit per mask bit (set: double word)
//   bytes 6-13  one per output mask bit: bits 0-3 the channel
//   bytes 14-21 one per input mask bit: bits 0-3 the channel, 4-6 the
//               default alignment; bit 7 of byte 14: the module's inputs
//               have no alignment and tolerance
//
// DB002 (byte offsets of the data):
//   200-775     72 input entries of 8 bytes: time point (1 scan end, 2 on
//               request), slot, length, channel, alignment, 0, tolerance
//               (16 bits)
//   800-1087    72 output entries of 4 bytes: time point, slot, length,
//               channel
//   Entries in channel order for every channel that exists and is not a
//   second word; the rest 0xFF.
// Selective-shutdown DB: words 405 + 8 x slot + channel the overwrite
// values of the input channels, 597 + 8 x slot + channel those of the
// outputs (the next word the second of a double word), 0xFFFF none.
#include <algorithm>
#include <cstring>
#include <string>

#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/ctrlcfg.h"
#include "ctrlcfg/messages.h"
#include "platform/calltrace.h"
#include "shell/filewords.h"
#include "ui/ui.h"

namespace xwpage {

constexpr uint8_t kMissing = 0x80;
constexpr uint8_t kSecondWord = 0x40;
constexpr uint8_t kLengthBits = 0x03;
constexpr uint8_t kOnRequest = 0x04;
constexpr int kAlignShift = 3;
constexpr uint8_t kAlignBits = 0x38;
constexpr int kToleranceWords = 144;
constexpr uint16_t kDefaultTolerance = 20;
constexpr int kWordTableWords = 216;
constexpr int kEntries = 72;
constexpr int kInputEntriesAt = 200;   // bytes
constexpr int kOutputEntriesAt = 800;  // bytes
constexpr int kInputEntryBytes = 8;
constexpr int kOutputEntryBytes = 4;
constexpr int kInputOverwriteAt = 405;   // words of the second table
constexpr int kOutputOverwriteAt = 597;
constexpr int kDescriptorBytes = 22;
constexpr uint16_t kListGrid = 18;
constexpr uint16_t kFormOpen = 0x0002;
constexpr uint16_t kSlotFlagShift = 6;
constexpr uint16_t kFormFields = 5;
// The form's value words.
constexpr int kFormSlot = 0;
constexpr int kFormNumber = 1;
constexpr int kFormLength = 2;
constexpr int kFormTimePoint = 3;
constexpr int kFormAlignment = 4;
constexpr int kFormTolerance = 5;
constexpr int kFormChannel = 6;
constexpr int kFormOverwrite = 7;       // the value, or the second word of a double word
constexpr int kFormOverwriteFirst = 8;  // the first word of a double word
// The form fields.
constexpr uint16_t kFieldLength = 0;
constexpr uint16_t kFieldTimePoint = 1;
constexpr uint16_t kFieldAlignment = 2;
constexpr uint16_t kFieldTolerance = 3;
constexpr uint16_t kFieldOverwrite = 4;

bool ready() {
    return g_xwChannelTable != nullptr && g_xwWordTable != nullptr && g_configPageState != nullptr &&
           g_ioPointTable != nullptr;
}
uint8_t* channels() { return g_xwChannelTable; }

uint16_t word(int index) {
    uint16_t value = 0;
    std::memcpy(&value, g_xwWordTable + 2 * index, sizeof value);
    return value;
}
void setWordDirect(int index, uint16_t value) { std::memcpy(g_xwWordTable + 2 * index, &value, sizeof value); }

// A byte of the configuration image (data words low byte first).
uint8_t imageByte(int at) {
    const uint16_t w = g_ioPointTable[at / 2];
    return static_cast<uint8_t>((at & 1) ? w >> 8 : w);
}
void setImageByte(int at, uint8_t value) {
    uint16_t& w = g_ioPointTable[at / 2];
    w = (at & 1) ? static_cast<uint16_t>((w & 0x00FF) | value << 8) : static_cast<uint16_t>((w & 0xFF00) | value);
}
uint16_t imageWordAt(int at) { return static_cast<uint16_t>(imageByte(at) | imageByte(at + 1) << 8); }

bool exists(int index) { return index >= 0 && index < kXwChannels && (channels()[index] & (kMissing | kSecondWord)) == 0; }
bool isInput(int index) { return (index & 8) == 0; }
int slotOf(int index) { return index / 16; }
int toleranceIndex(int index) { return kToleranceWords + 8 * slotOf(index) + (index & 7); }
bool shutdownInUse() { return pageCondition(4) != 0; }
bool slotWithoutAlignment(int slot) { return (g_xwChannelBits & (1u << (kSlotFlagShift + slot))) != 0; }

// The channel under the cursor: the list cursor, kept while the form is
// open.
int cursorChannel() {
    const uint16_t c = (g_configPageMode & kFormOpen) ? g_xwChannelCursor : g_configSlot;
    return c < kXwChannels ? c : 0;
}

// The XW descriptor of the slot's module, or null.
const uint8_t* descriptorOf(int slot, uint16_t& mask) {
    mask = getConfigWord(static_cast<uint16_t>(kPropertyXw << 8 | (2 * slot)));
    if (mask == 0 || g_hwCatalogue == nullptr || g_hwCatalogueSize < 16) return nullptr;
    const size_t at = getWord(g_hwCatalogue + 14);
    if (at < 16 || at + kDescriptorBytes > g_hwCatalogueSize) return nullptr;
    return g_hwCatalogue + at;
}

bool entryForSlot(int slot, bool input) {
    for (int e = 0; e < kEntries; ++e) {
        const int at = input ? kInputEntriesAt + kInputEntryBytes * e : kOutputEntriesAt + kOutputEntryBytes * e;
        const uint16_t w0 = imageWordAt(at);
        const uint16_t w1 = imageWordAt(at + 2);
        if ((w0 == 0 || w0 == 0xFFFF) && (w1 == 0 || w1 == 0xFFFF)) continue;
        if (imageByte(at + 1) == slot) return true;
    }
    return false;
}

// One entry of the image into its channel byte.
void loadEntry(int at, bool input) {
    const uint16_t w0 = imageWordAt(at);
    const uint16_t w1 = imageWordAt(at + 2);
    if ((w0 == 0 || w0 == 0xFFFF) && (w1 == 0 || w1 == 0xFFFF)) return;
    const uint8_t timePoint = imageByte(at);
    const uint8_t slot = imageByte(at + 1);
    const uint8_t channel = imageByte(at + 3);
    // A slot or channel beyond the table, as a damaged DB002 may hold,
    // names no channel.
    if (slot >= kConfigSlots || channel >= 8) return;
    const int index = 16 * slot + (input ? 0 : 8) + channel;
    if (!exists(index)) return;
    uint8_t length = imageByte(at + 2) & kLengthBits;
    if (length == 0) length = 1;
    if (length == 3) length = 2;
    if (length == 2 && (channel & 1)) length = 1;
    uint8_t b = length;
    if (timePoint > 1) b |= kOnRequest;
    if (input) b = static_cast<uint8_t>(b | (imageByte(at + 4) & 7) << kAlignShift);
    channels()[index] = b;
    if (length == 2 && channel < 7 && !(channels()[index + 1] & kMissing))
        channels()[index + 1] = kSecondWord;
    if (input) setWordDirect(toleranceIndex(index), imageWordAt(at + 6));
    const int overwrite = (input ? kInputOverwriteAt : kOutputOverwriteAt) + 8 * slot + channel;
    if (g_ioTableB != nullptr) {
        setWordDirect(index, g_ioTableB[overwrite]);
        if (length == 2) setWordDirect(index + 1, g_ioTableB[overwrite + 1]);
    }
}

// The channel group (eight inputs or outputs of a slot) of index made
// consistent, channel by channel.
void normaliseGroup(int index) {
    const int first = index & ~7;
    for (int i = first; i < first + 8; ++i) {
        uint8_t b = channels()[i];
        if (b & kMissing) continue;
        if (i == first && (b & kSecondWord)) {
            b = static_cast<uint8_t>((b & ~kSecondWord) | 1);
            setXwChannelByte(static_cast<uint16_t>(i), b);
        }
        if (b & kSecondWord) continue;
        const int c = i & 7;
        const bool lastOfGroup = c == 7 || (channels()[i + 1] & kMissing);
        if ((b & kLengthBits) == 2 && ((c & 1) || lastOfGroup)) {
            b = static_cast<uint8_t>((b & ~kLengthBits) | 1);
            setXwChannelByte(static_cast<uint16_t>(i), b);
        }
        if (c == 7 || (channels()[i + 1] & kMissing)) continue;
        if ((b & kLengthBits) == 2) {
            if (channels()[i + 1] != kSecondWord) setXwChannelByte(static_cast<uint16_t>(i + 1), kSecondWord);
        } else if (channels()[i + 1] & kSecondWord) {
            // A freed second word becomes a one-word channel.
            uint8_t next = static_cast<uint8_t>(channels()[i + 1] & ~kSecondWord);
            if ((next & (kOnRequest | kAlignBits)) == 0) next |= 1;
            setXwChannelByte(static_cast<uint16_t>(i + 1), next);
        }
    }
}

// The defaults of a module's channel group made consistent as the image's
// entries are: a double word on an odd channel, or without a channel
// behind it, is one word; the channel behind a double word its second word.
void markDefaultSecondWords(int first) {
    for (int i = first; i < first + 8; ++i) {
        uint8_t& b = channels()[i];
        if ((b & (kMissing | kSecondWord)) || (b & kLengthBits) != 2) continue;
        const int c = i & 7;
        if ((c & 1) || c == 7 || (channels()[i + 1] & kMissing)) {
            b = static_cast<uint8_t>((b & ~kLengthBits) | 1);
            continue;
        }
        channels()[i + 1] = kSecondWord;
    }
}

bool fieldApplies(uint16_t field, int index) {
    switch (field) {
    case kFieldLength:
    case kFieldTimePoint: return true;
    case kFieldAlignment:
    case kFieldTolerance: return isInput(index) && !slotWithoutAlignment(slotOf(index));
    case kFieldOverwrite: return shutdownInUse();
    default: return false;
    }
}

uint16_t firstField(int index) {
    for (uint16_t f = 0; f < kFormFields; ++f)
        if (fieldApplies(f, index)) return f;
    return 0;
}

uint16_t formWord(int w) { return g_basicDataValues != nullptr ? g_basicDataValues[w] : 0; }

// Which field editor an entry field is.
constexpr uint16_t kEntryDecimal = 2;
constexpr uint16_t kEntryHexWord = 3;
constexpr uint16_t kEntryHexPair = 4;

void enterTolerance(int index, uint16_t key) {
    if (!fieldApplies(kFieldTolerance, index)) return;
    editConfigField(kFieldTolerance, key, kEntryDecimal);
    setXwChannelField(kFieldTolerance, formWord(kFormTolerance));
}

void enterOverwrite(int index, uint16_t key) {
    if (!fieldApplies(kFieldOverwrite, index)) return;
    const bool twoWords = (channels()[index] & kLengthBits) == 2;
    editConfigField(kFieldOverwrite, key, twoWords ? kEntryHexPair : kEntryHexWord);
    // The field check that ends the entry stores its sums into the value
    // words that keep the overwrite value: the entry is taken from the field.
    if (g_formFields != nullptr && g_basicDataValues != nullptr) {
        const FormField& field = g_formFields[kFieldOverwrite];
        g_basicDataValues[kFormOverwrite] = field.value;
        if (twoWords) g_basicDataValues[kFormOverwriteFirst] = field.secondValue;
    }
    setXwChannelField(kFieldOverwrite, formWord(kFormOverwrite));
}

uint16_t stepAlignment(int index) {
    return static_cast<uint16_t>((((channels()[index] & kAlignBits) >> kAlignShift) + 1) % 7);
}

void openForm(int index) {
    g_xwChannelCursor = static_cast<uint16_t>(index);
    g_configPageMode |= kFormOpen;
    g_configSlot = firstField(index);
}

void closeForm() {
    g_configPageMode &= static_cast<uint16_t>(~kFormOpen);
    g_configSlot = g_xwChannelCursor < kXwChannels ? g_xwChannelCursor : 0;
}

uint16_t listKey(uint16_t key, int index) {
    switch (key) {
    case kKeyF7:
    case kKeyTab:
    case kKeyEnter: openForm(index); return key;
    case kKeyF8:
    case kKeyDel:
        if ((channels()[index] & kLengthBits) == 2 && (index & 7) < 7 && (channels()[index + 1] & kSecondWord))
            setXwChannelByte(static_cast<uint16_t>(index + 1), 0);
        setXwChannelByte(static_cast<uint16_t>(index), 0);
        normaliseGroup(index);
        return key;
    case kKeyF4:
        if (fieldApplies(kFieldAlignment, index)) setXwChannelField(kFieldAlignment, stepAlignment(index));
        return key;
    case kKeyF5: enterTolerance(index, 0); return key;
    case kKeyF6: enterOverwrite(index, 0); return key;
    default: break;
    }
    if (key >= 0x100) return key;
    // Group 8 looks a letter up in group 0 ("-WD").
    const uint8_t length = letterForCode(8, key);
    if (length == 1 || length == 2) setXwChannelField(kFieldLength, length);
    const uint8_t timePoint = letterForCode(kLetterGroupTimePoint, key);
    if (timePoint == 1 || timePoint == 2) setXwChannelField(kFieldTimePoint, timePoint);
    const uint8_t alignment = letterForCode(kLetterGroupAlignment, key);
    if (alignment != 0xFF && fieldApplies(kFieldAlignment, index)) setXwChannelField(kFieldAlignment, alignment);
    return key;
}

uint16_t formKey(uint16_t key, int index) {
    switch (key) {
    case kKeyF7:
    case kKeyTab: closeForm(); return key;
    case kKeyF8:
    case kKeyDel: showConfigError(0x4000 | msg::kNotPossibleHere); return key;
    case kKeyEnter: break;
    default: return key;
    }
    switch (g_configSlot) {
    case kFieldLength:
        setXwChannelField(kFieldLength, (channels()[index] & kLengthBits) == 2 ? 1 : 2);
        break;
    case kFieldTimePoint: setXwChannelField(kFieldTimePoint, (channels()[index] & kOnRequest) ? 1 : 2); break;
    case kFieldAlignment:
        if (fieldApplies(kFieldAlignment, index)) setXwChannelField(kFieldAlignment, stepAlignment(index));
        break;
    case kFieldTolerance: enterTolerance(index, 0); break;
    case kFieldOverwrite: enterOverwrite(index, 0); break;
    default: break;
    }
    return key;
}

// The keys that act on a channel.
bool actsOnChannel(uint16_t key) {
    switch (key) {
    case kKeyF4:
    case kKeyF5:
    case kKeyF6:
    case kKeyF7:
    case kKeyF8:
    case kKeyDel:
    case kKeyTab:
    case kKeyEnter: return true;
    default: break;
    }
    if (key >= 0x100) return false;
    return letterForCode(8, key) != 0xFF || letterForCode(kLetterGroupTimePoint, key) != 0xFF ||
           letterForCode(kLetterGroupAlignment, key) != 0xFF;
}

// The grid row of a slot: its place among the slots with XW channels.
int gridRowOf(int slot) {
    const uint16_t mask = g_configPageState->word[pagestate::kXwModules];
    int row = 0;
    for (int s = 0; s < slot; ++s)
        if (mask & (1u << s)) ++row;
    return row;
}

}  // namespace xwpage

using xwpage::channels;

void updateXwModuleMask() {
    if (g_configPageState == nullptr) return;
    uint16_t mask = 0;
    for (int s = 0; s < kConfigSlots; ++s)
        if (getConfigWord(static_cast<uint16_t>(kPropertyXw << 8 | (2 * s))) != 0) mask = static_cast<uint16_t>(mask | 1u << s);
    g_configPageState->word[pagestate::kXwModules] = mask;
}

void loadXwTable() {
    using namespace xwpage;
    if (!ready()) return;
    updateXwModuleMask();
    std::memset(g_xwChannelTable, kMissing, kConfigPoints);
    for (int w = 0; w < kWordTableWords; ++w) setWordDirect(w, w < kToleranceWords ? 0xFFFF : kDefaultTolerance);
    g_xwChannelBits &= static_cast<uint16_t>(~(0x1FFu << kSlotFlagShift));
    for (int s = 0; s < kConfigSlots; ++s) {
        uint16_t mask = 0;
        const uint8_t* d = descriptorOf(s, mask);
        if (d == nullptr) continue;
        const uint16_t timePoints = getWord(d + 2);
        const uint16_t lengths = getWord(d + 4);
        bool defaults = !entryForSlot(s, true);
        for (int k = 0; k < 8; ++k) {
            if (!(mask & (0x100u << k))) continue;
            const uint8_t c = d[14 + k] & 7;
            uint8_t b = 0;
            if (defaults) {
                b = (lengths & (0x100u << k)) ? 2 : 1;
                if (timePoints & (0x100u << k)) b |= kOnRequest;
                b = static_cast<uint8_t>(b | ((d[14 + k] >> 4) & 7) << kAlignShift);
            }
            channels()[16 * s + c] = b;
        }
        if (d[14] & 0x80) g_xwChannelBits = static_cast<uint16_t>(g_xwChannelBits | 1u << (kSlotFlagShift + s));
        defaults = !entryForSlot(s, false);
        for (int k = 0; k < 8; ++k) {
            if (!(mask & (1u << k))) continue;
            const uint8_t c = d[6 + k] & 7;
            uint8_t b = 0;
            if (defaults) {
                b = (lengths & (1u << k)) ? 2 : 1;
                if (timePoints & (1u << k)) b |= kOnRequest;
            }
            channels()[16 * s + 8 + c] = b;
        }
        markDefaultSecondWords(16 * s);
        markDefaultSecondWords(16 * s + 8);
    }
    for (int e = 0; e < kEntries; ++e) loadEntry(kInputEntriesAt + kInputEntryBytes * e, true);
    for (int e = 0; e < kEntries; ++e) loadEntry(kOutputEntriesAt + kOutputEntryBytes * e, false);
}

void storeXwTable() {
    using namespace xwpage;
    if (!ready()) return;
    for (int at = kInputEntriesAt; at < kInputEntriesAt + kEntries * kInputEntryBytes; ++at) setImageByte(at, 0xFF);
    for (int at = kOutputEntriesAt; at < kOutputEntriesAt + kEntries * kOutputEntryBytes; ++at) setImageByte(at, 0xFF);
    if (g_ioTableB != nullptr)
        for (int w = 0; w < kEntries; ++w) {
            g_ioTableB[kInputOverwriteAt + w] = 0xFFFF;
            g_ioTableB[kOutputOverwriteAt + w] = 0xFFFF;
        }
    int inputs = 0;
    int outputs = 0;
    for (int i = 0; i < kXwChannels; ++i) {
        const uint8_t b = channels()[i];
        if (b & (kMissing | kSecondWord)) continue;
        const bool input = isInput(i);
        const int slot = slotOf(i);
        const int c = i & 7;
        const uint8_t length = b & kLengthBits;
        const uint8_t timePoint = (b & kOnRequest) ? 2 : 1;
        if (input) {
            if (inputs >= kEntries) continue;
            const int at = kInputEntriesAt + kInputEntryBytes * inputs++;
            const uint8_t entry[6] = {timePoint, static_cast<uint8_t>(slot), length, static_cast<uint8_t>(c),
                                      static_cast<uint8_t>((b & kAlignBits) >> kAlignShift), 0};
            for (int k = 0; k < 6; ++k) setImageByte(at + k, entry[k]);
            const uint16_t tolerance = word(toleranceIndex(i));
            setImageByte(at + 6, static_cast<uint8_t>(tolerance));
            setImageByte(at + 7, static_cast<uint8_t>(tolerance >> 8));
        } else {
            if (outputs >= kEntries) continue;
            const int at = kOutputEntriesAt + kOutputEntryBytes * outputs++;
            const uint8_t entry[4] = {timePoint, static_cast<uint8_t>(slot), length, static_cast<uint8_t>(c)};
            for (int k = 0; k < 4; ++k) setImageByte(at + k, entry[k]);
        }
        if (g_ioTableB != nullptr) {
            const int overwrite = (input ? kInputOverwriteAt : kOutputOverwriteAt) + 8 * slot + c;
            g_ioTableB[overwrite] = word(i);
            if (length == 2 && c < 7) g_ioTableB[overwrite + 1] = word(i + 1);
        }
    }
}

void setXwChannelByte(uint16_t index, uint16_t value) {
    if (g_xwChannelTable == nullptr || index >= kXwChannels) return;
    const uint8_t before = channels()[index];
    setConfigItem(static_cast<uint16_t>(kChangeXwChannel | index), value);
    if (!xwpage::shutdownInUse() || g_signalGroupTable == nullptr) return;
    // The signal-group entry of the channel follows its second-word mark:
    // set with the mark, cleared when the mark goes.
    const bool marked = (value & xwpage::kSecondWord) != 0;
    const bool wasMarked = (before & xwpage::kSecondWord) != 0;
    if (marked == wasMarked) return;
    // The channel's own point: the group of any other output or input of
    // the module stays as it is.
    const int entry = xwPointOfChannel(index);
    // A point outside the position's I/O stays so: the store writes it as
    // such, and so does the next load.
    constexpr uint8_t kOutsideIo = 0xFE;
    if (g_signalGroupTable[entry] == kOutsideIo) return;
    setConfigItem(static_cast<uint16_t>(kChangeSignalGroup | entry), marked ? xwpage::kSecondWord : 0);
}

void setXwChannelField(uint16_t field, uint16_t value) {
    using namespace xwpage;
    if (!ready() || g_basicDataValues == nullptr || field >= kFormFields) return;
    const int index = cursorChannel();
    if (!exists(index)) return;
    // The form is taken from the channel again; overwrite words just
    // entered into it stay.
    const uint16_t entered = formWord(kFormOverwrite);
    const uint16_t enteredFirst = formWord(kFormOverwriteFirst);
    copyXwChannelToForm();
    if (field == kFieldOverwrite) {
        g_basicDataValues[kFormOverwrite] = entered;
        g_basicDataValues[kFormOverwriteFirst] = enteredFirst;
    }
    if (field <= kFieldAlignment && g_formFields != nullptr) {
        const int w = field == kFieldLength ? kFormLength : field == kFieldTimePoint ? kFormTimePoint : kFormAlignment;
        setConfigItem(static_cast<uint16_t>(kChangeValueWord | w), value);
    }
    if (field == kFieldTolerance) setConfigItem(static_cast<uint16_t>(kChangeValueWord | kFormTolerance), value);
    const bool input = isInput(index);
    if (input && fieldApplies(kFieldTolerance, index))
        setConfigItem(static_cast<uint16_t>(kChangeXwWord | toleranceIndex(index)), formWord(kFormTolerance));
    uint16_t length = formWord(kFormLength) & kLengthBits;
    if (length == 0 || length == 3) length = length == 0 ? 1 : 2;
    uint16_t b = length;
    if (formWord(kFormTimePoint) == 2) b |= kOnRequest;
    if (input) {
        uint16_t alignment = formWord(kFormAlignment);
        if (alignment > 6) alignment = 3;
        b = static_cast<uint16_t>(b | alignment << kAlignShift);
    }
    setXwChannelByte(static_cast<uint16_t>(index), b);
    normaliseGroup(index);
    if (field == kFieldOverwrite) {
        if ((channels()[index] & kLengthBits) == 2 && (index & 7) < 7) {
            setConfigItem(static_cast<uint16_t>(kChangeXwWord | index), formWord(kFormOverwriteFirst));
            setConfigItem(static_cast<uint16_t>(kChangeXwWord | (index + 1)), formWord(kFormOverwrite));
        } else {
            setConfigItem(static_cast<uint16_t>(kChangeXwWord | index), formWord(kFormOverwrite));
        }
    }
}

void copyXwChannelToForm() {
    using namespace xwpage;
    if (plat::callTraceEnabled()) plat::noteCall("copyXwChannelToForm");
    if (!ready() || g_basicDataValues == nullptr) return;
    // The list keeps g_xwChannelCursor on its cursor, so that it names the
    // channel in the list and in the form alike.
    const int index = g_xwChannelCursor < kXwChannels ? g_xwChannelCursor : 0;
    const uint8_t b = channels()[index];
    const int slot = slotOf(index);
    uint16_t* v = g_basicDataValues;
    v[kFormSlot] = static_cast<uint16_t>(slot);
    v[kFormNumber] = static_cast<uint16_t>(8 * slot + (index & 7));
    v[kFormLength] = b & kLengthBits;
    v[kFormTimePoint] = (b & kOnRequest) ? 2 : 1;
    uint16_t alignment = (b & kAlignBits) >> kAlignShift;
    v[kFormAlignment] = alignment > 6 ? 3 : alignment;
    v[kFormTolerance] = isInput(index) ? word(toleranceIndex(index)) : 0;
    v[kFormChannel] = static_cast<uint16_t>(index & 15);
    if ((b & kLengthBits) == 2 && (index & 7) < 7) {
        v[kFormOverwriteFirst] = word(index);
        v[kFormOverwrite] = word(index + 1);
    } else {
        v[kFormOverwrite] = word(index);
        v[kFormOverwriteFirst] = 0;
    }
}

uint16_t nextXwFormField(uint16_t key, uint16_t skip) {
    using namespace xwpage;
    if (!ready()) return g_configSlot;
    const int index = cursorChannel();
    int f = g_configSlot < kFormFields ? g_configSlot : 0;
    const int step = key == kKeyLeft ? kFormFields - 1 : 1;
    for (int attempt = 0; attempt < 7; ++attempt) {
        f = (f + step) % kFormFields;
        if (f != skip && fieldApplies(static_cast<uint16_t>(f), index)) {
            g_configSlot = static_cast<uint16_t>(f);
            break;
        }
    }
    return g_configSlot;
}

uint16_t moveXwCursor(uint16_t key) {
    using namespace xwpage;
    if (!ready()) return 0;
    const uint16_t before = g_configSlot;
    if (g_configPageMode & kFormOpen) {
        const int index = cursorChannel();
        if (key == kKeyHome) g_configSlot = firstField(index);
        else if (key == kKeyLeft || key == kKeyRight) nextXwFormField(key, 0xFFFF);
        else return 0;
    } else {
        int step = 0;
        if (key == kKeyRight) step = 1;
        else if (key == kKeyLeft) step = kXwChannels - 1;
        else if (key == kKeyDown) step = 16;
        else if (key == kKeyUp) step = kXwChannels - 16;
        int at = before < kXwChannels ? before : 0;
        if (key == kKeyHome || key == kKeyOpenPage) {
            at = key == kKeyHome ? (g_xwChannelCursor < kXwChannels ? g_xwChannelCursor : 0) : at;
            for (int n = 0; n < kXwChannels && !exists(at); ++n) at = (at + 1) % kXwChannels;
        } else if (step != 0) {
            int next = at;
            for (int n = 0; n < kXwChannels; ++n) {
                next = (next + step) % kXwChannels;
                if (exists(next)) break;
            }
            if (exists(next)) at = next;
        } else {
            return 0;
        }
        g_configSlot = static_cast<uint16_t>(at);
        g_xwChannelCursor = g_configSlot;
        if (key == kKeyOpenPage) return 0;
    }
    if (g_configSlot == before) return key == kKeyHome ? 1 : 0;
    emptyUndoJournal();
    return 1;
}

uint16_t xwPageKey(uint16_t key) {
    using namespace xwpage;
    if (!ready()) return key;
    const int index = cursorChannel();
    if (!exists(index)) {
        if (actsOnChannel(key)) showConfigError(0x4000 | msg::kNotPossibleHere);
        return key;
    }
    return (g_configPageMode & kFormOpen) ? formKey(key, index) : listKey(key, index);
}

uint8_t xwCellGlyph(uint16_t cell) {
    using namespace xwpage;
    // A page asks for hundreds of glyphs: they are noted only while a test
    // reads the trace.
    if (plat::callTraceEnabled()) plat::noteCall("xwCellGlyph " + std::to_string(cell));
    const int index = cell & 0xFF;
    if (g_xwChannelTable == nullptr || index >= kXwChannels || !exists(index)) return ' ';
    const uint8_t b = channels()[index];
    if (b == 0) return '.';
    static constexpr char kHex[] = "0123456789ABCDEF";
    switch ((cell >> 8) & 7) {
    case kFieldTimePoint: return letterForCode(0, static_cast<uint16_t>(kLetterGroupTimePoint << 4 | ((b & kOnRequest) ? 2 : 1)));
    case kFieldAlignment: return static_cast<uint8_t>('0' + std::min((b & kAlignBits) >> kAlignShift, 6));
    case kFieldTolerance:
        return g_xwWordTable != nullptr ? static_cast<uint8_t>('0' + word(toleranceIndex(index)) % 10) : '.';
    case kFieldOverwrite: {
        const bool twoWords = (b & kLengthBits) == 2 && (index & 7) < 7;
        return g_xwWordTable != nullptr ? static_cast<uint8_t>(kHex[word(twoWords ? index + 1 : index) >> 12]) : '.';
    }
    default: return letterForCode(0, static_cast<uint16_t>(kLetterGroupLength << 4 | (b & kLengthBits)));
    }
}

void drawXwCell() {
    using namespace xwpage;
    if (!ready()) return;
    const bool highlight = g_fieldAttribute != kAttrWindow;
    if (g_configPageMode & kFormOpen) {
        drawField(highlight ? 0x40 : 0);
        return;
    }
    const int index = cursorChannel();
    const uint16_t origin = g_gridOrigins[kListGrid];
    if (origin == kNoGridOrigin || !exists(index)) return;
    const int c = index & 15;
    const int column = (origin & 0xFF) + c + c / 4 + (c >= 8 ? 1 : 0);
    const int row = (origin >> 8) + gridRowOf(slotOf(index));
    const char text[2] = {static_cast<char>(xwCellGlyph(static_cast<uint16_t>(index))), '\0'};
    writeFieldText(static_cast<uint16_t>(highlight ? 7 : kFieldTextKeepCursor), static_cast<uint16_t>(row << 8 | column),
                   text);
}
