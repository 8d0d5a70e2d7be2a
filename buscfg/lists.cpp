// The questions of groups, logic devices and device sides: which LDs access
// a group, which group holds a device side, and the lists of devices,
// groups and LDs that the views, the checks and the generator walk.  They
// work in the model and in the caller's list and allocate nothing.
#include <algorithm>

#include "buscfg/model.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

uint16_t groupNumber(uint16_t groupWord) { return groupNumberOf(groupWord); }

// Appends to a list and remembers when the list had no room; the place is
// reported once at the end (an internal error: callers give room for the
// largest result).
class ListFiller {
public:
    ListFiller(BusList& list, const char* place) : list_(list), place_(place) {}
    ~ListFiller() {
        if (full_) showMessage(kMsgLine, msg::kInternalError, place_);
    }
    ListFiller(const ListFiller&) = delete;
    ListFiller& operator=(const ListFiller&) = delete;

    void add(uint16_t value) {
        if (!full_ && !list_.append(value)) full_ = true;
    }
    // Both words of a pair, or neither.
    void addPair(uint16_t first, uint16_t second) {
        if (full_) return;
        if (static_cast<uint32_t>(std::max<uint16_t>(list_.used(), 2)) + 2 > list_.capacity()) {
            full_ = true;
            return;
        }
        list_.append(first);
        list_.append(second);
    }
    bool holds(uint16_t value) const {
        for (uint16_t i = 0; i < list_.entries(); ++i)
            if (list_.entry(i) == value) return true;
        return false;
    }

private:
    BusList& list_;
    const char* place_;
    bool full_ = false;
};

// Calls f(ldAddress, groupWord) for every group word of every LD record, LD
// records in list order and their words in record order.
template <typename F>
void forEachLdGroupWord(const BusConfigModel& model, F f) {
    const uint16_t entries = ldListEntries(model);
    for (uint16_t slot = 1; slot <= entries; ++slot) {
        const uint16_t record = ldRecordAt(slot, model);
        if (record == 0) continue;
        const uint16_t ld = model.word(record) & 0xFF;
        const uint16_t count = model.word(record + 2);
        for (uint16_t i = 0; i < count; ++i)
            if (!f(ld, model.word(record + 4 + 2u * i))) break;
    }
}

// Removes the words of a record (count at +2, words from +4) for which
// `drop` holds, closing the gaps; returns the count left.
template <typename F>
uint16_t dropWords(uint16_t record, BusConfigModel& model, F drop) {
    const uint16_t count = model.word(record + 2);
    uint16_t kept = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t word = model.word(record + 4 + 2u * i);
        if (drop(word)) continue;
        model.setWord(record + 4 + 2u * kept, word);
        ++kept;
    }
    model.setWord(record + 2, kept);
    return kept;
}

// Sorts the list's entries from `first` on, in groups of `width` words by
// the key of their first word, keeping the order of equal keys.
template <typename Key>
void sortEntries(BusList& list, uint16_t width, Key key) {
    const uint16_t end = list.used();
    for (uint16_t i = static_cast<uint16_t>(2 + width); i + width <= end; i += width) {
        for (uint16_t j = i; j >= 2 + width && key(list.word(j)) < key(list.word(j - width));
             j -= width) {
            for (uint16_t k = 0; k < width; ++k) {
                const uint16_t a = list.word(j + k);
                list.setWord(j + k, list.word(j - width + k));
                list.setWord(j - width + k, a);
            }
        }
    }
}

// The group of a device side; `mayRemove` lets side 0x300 of a device that
// is gone remove it from the groups.
uint16_t findGroupOfDevice(uint16_t addressWord, bool mayRemove, BusConfigModel& model) {
    const uint16_t address = addressWord & kAddressBits;
    const uint16_t side = addressWord & kSideBits;
    const uint16_t classAndSub = deviceClassAt(address, model);
    if (mayRemove && side == 0x300 && classAndSub == 0) {
        for (uint16_t group = 0; group < kGroupTableEntries; ++group) {
            const uint16_t record = groupRecordAt(group, model);
            if (record == 0) continue;
            const uint16_t left = dropWords(record, model, [address](uint16_t member) {
                return (member & kAddressBits) == address;
            });
            if (left == 0) setGroupTableEntry(group, 0, model);
        }
        return kNoGroup;
    }
    for (uint16_t group = 0; group < kGroupTableEntries; ++group) {
        const uint16_t record = groupRecordAt(group, model);
        if (record == 0) continue;
        const uint16_t count = model.word(record + 2);
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t member = model.word(record + 4 + 2u * i);
            if ((member & kAddressBits) != address) continue;
            if (classAndSub < 32) return classAndSub == 0 ? kUnusedGroupNumber : model.word(record);
            const uint16_t memberSide = member & kSideBits;
            if (memberSide == side || (memberSide == 0 && side == kFirstSide)) return model.word(record);
        }
    }
    return kNoGroup;
}

// The first LD record of the LD list for an address (low byte).
uint16_t ldRecordOf(uint16_t ldAddress, const BusConfigModel& model) {
    const uint16_t entries = ldListEntries(model);
    for (uint16_t slot = 1; slot <= entries; ++slot) {
        const uint16_t record = ldRecordAt(slot, model);
        if (record != 0 && (model.word(record) & 0xFF) == (ldAddress & 0xFF)) return record;
    }
    return 0;
}

uint16_t kindAt(uint16_t address, const BusConfigModel& model) {
    const auto record = deviceRecord(0, address, model);
    return record.size() >= 4 ? static_cast<uint16_t>(record[2] | record[3] << 8) : 0;
}

}  // namespace

uint16_t ldGroupAccess(uint16_t group, uint16_t ldAddress, BusConfigModel& model) {
    if (ldAddress == 96) {
        // Drop the group words of groups without a record; an LD left with
        // none leaves its slot empty.
        const uint16_t list = model.header(ModelWord::LdListOffset);
        const uint16_t entries = ldListEntries(model);
        for (uint16_t slot = 1; slot <= entries; ++slot) {
            const uint16_t record = ldRecordAt(slot, model);
            if (record == 0) continue;
            const uint16_t left = dropWords(record, model, [&model](uint16_t word) {
                const uint16_t number = groupNumber(word);
                if (number == kUnusedGroupNumber) return false;
                return number >= kGroupTableEntries || groupRecordAt(number, model) == 0;
            });
            if (left == 0) model.setWord(list + 2u * slot, 0);
        }
        return 0;
    }
    const uint16_t record = ldRecordOf(ldAddress, model);
    if (record == 0) return 0;
    const uint16_t count = model.word(record + 2);
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t word = model.word(record + 4 + 2u * i);
        if ((word & 0xFF) == (group & 0xFF)) return (word & kSlaveAccess) ? 0x1104 : 0x104;
    }
    return 0x100;
}

uint16_t groupOfDevice(uint16_t addressWord, BusConfigModel& model) {
    return findGroupOfDevice(addressWord, true, model);
}

uint16_t buildBusList(uint16_t mode, uint16_t key, BusConfigModel& model, BusList& list) {
    const uint16_t kindOfList = mode & 0x700;
    const uint16_t sort = mode & 0x70;
    const bool bit11 = (mode & 0x800) != 0;
    list.start(key);
    {
        ListFiller out(list, "lists: buildBusList");
        switch (kindOfList) {
            case 0x000: {
                // A group whose only group word is a master's gives no pair.
                uint16_t words[kGroupTableEntries] = {};
                bool onlyMaster[kGroupTableEntries] = {};
                forEachLdGroupWord(model, [&](uint16_t, uint16_t word) {
                    const uint16_t number = groupNumber(word);
                    if (number < kGroupTableEntries) {
                        ++words[number];
                        onlyMaster[number] = (word & kSlaveAccess) == 0;
                    }
                    return true;
                });
                forEachLdGroupWord(model, [&](uint16_t ld, uint16_t word) {
                    const uint16_t number = groupNumber(word);
                    if (number >= kGroupTableEntries || groupRecordAt(number, model) == 0) return true;
                    if (words[number] == 1 && onlyMaster[number]) return true;
                    out.addPair(static_cast<uint16_t>(number | ((word & kSlaveAccess) ? 0x80 : 0)),
                                static_cast<uint16_t>(ld | 0x400));
                    return true;
                });
                if (sort != 0 && list.entries() > 4)
                    sortEntries(list, 2, [](uint16_t first) { return first & 0x7F; });
                break;
            }
            case 0x100: {
                const uint16_t count = displayCount(model);
                for (uint16_t i = 1; i <= count; ++i) {
                    const uint16_t entry = displayEntryAt(i, model);
                    if (entry == 0) continue;
                    const uint16_t address = model.word(entry) & kAddressBits;
                    if (deviceTableEntry(address, model) == 0) continue;
                    const uint16_t kindWord = kindAt(address, model);
                    if ((kindWord & 0xFF) < 32) {
                        out.add(address | kFirstSide);
                    } else if (bit11) {
                        if (kindWord & kSecondSide) out.add(address | kSecondSide);
                        if (kindWord & kFirstSide) out.add(address | kFirstSide);
                    }
                }
                break;
            }
            case 0x200:
            case 0x300: {
                // Masters (0x200), slaves (0x300), every LD with bit 11 of 0x300;
                // each LD once.
                uint16_t lastLd = 0;
                forEachLdGroupWord(model, [&](uint16_t ld, uint16_t word) {
                    if (groupNumber(word) == kUnusedGroupNumber || groupNumber(word) != key) return true;
                    const bool slave = (word & kSlaveAccess) != 0;
                    const bool wanted = kindOfList == 0x200 ? !slave : (slave || bit11);
                    if (!wanted || ld == lastLd) return true;
                    lastLd = ld;
                    out.add(ld);
                    return true;
                });
                break;
            }
            case 0x400:
                if (const uint16_t record = ldRecordOf(key, model)) {
                    const uint16_t count = model.word(record + 2);
                    for (uint16_t i = 0; i < count; ++i) {
                        const uint16_t word = model.word(record + 4 + 2u * i);
                        if (groupNumber(word) != kUnusedGroupNumber && !out.holds(word)) out.add(word);
                    }
                }
                break;
            case 0x500:
                for (uint16_t address = kFirstBusAddress; address <= kLastBusAddress; ++address) {
                    const auto record = deviceRecord(0, address, model);
                    if (record.size() < 4) continue;
                    const uint16_t kindWord = static_cast<uint16_t>(record[2] | record[3] << 8);
                    if ((kindWord & 0xFF) >= 32 && (kindWord & kMayBeProjectLd))
                        out.add(static_cast<uint16_t>(record[0] | record[1] << 8));
                }
                break;
            case 0x600:
                forEachLdGroupWord(model, [&](uint16_t, uint16_t word) {
                    const uint16_t value = word | kSlaveAccess;
                    if (groupNumber(word) != kUnusedGroupNumber && !out.holds(value)) out.add(value);
                    return true;
                });
                break;
            case 0x700:
                if (key == 0x7FFF) {
                    for (uint16_t group = 0; group < kGroupTableEntries; ++group)
                        if (groupRecordAt(group, model) != 0) out.add(group);
                } else if (const uint16_t record = groupRecordAt(key, model)) {
                    const uint16_t count = model.word(record + 2);
                    for (uint16_t i = 0; i < count; ++i) out.add(model.word(record + 4 + 2u * i));
                }
                break;
        }
    }
    if (kindOfList != 0 && sort != 0 && list.entries() > 1) {
        sortEntries(list, 1, [](uint16_t word) { return word; });
        if (sort == 0x20 || sort == 0x30) {
            // Each group or address once, with its smallest word: a flag in
            // the high byte sorts a word away from its kin, so every earlier
            // entry of the same low byte counts, not only the one before.
            uint16_t kept = 0;
            for (uint16_t i = 0; i < list.entries(); ++i) {
                const uint16_t word = list.entry(i);
                bool seen = false;
                for (uint16_t k = 0; k < kept && !seen; ++k) seen = (list.entry(k) & 0xFF) == (word & 0xFF);
                if (seen) continue;
                list.setWord(static_cast<uint16_t>(2 + kept), word);
                ++kept;
            }
            list.setWord(0, static_cast<uint16_t>(2 + kept));
        }
    }
    list.setWord(1, key);
    return 0;
}

uint16_t buildDeviceSideList(uint16_t selector, BusList& list, BusConfigModel& model) {
    const uint16_t selectorAddress = selector & kAddressBits;
    const uint16_t sides = selector & kSideBits;
    uint16_t sideMode = kFirstSide;
    if (selectorAddress == 0 && sides != 0) {
        sideMode = sides;
    } else if (selectorAddress != 0 && (kindAt(selectorAddress, model) & 0xFF) >= 32 && sides > 0x200) {
        sideMode = sides;
    }
    list.start(selector);
    ListFiller out(list, "lists: buildDeviceSideList");
    auto addSide = [&](uint16_t address, uint16_t side) {
        const uint16_t word = address | side;
        out.addPair(findGroupOfDevice(word, false, model) | 0x500, word);
    };
    const uint16_t count = displayCount(model);
    for (uint16_t i = 1; i <= count; ++i) {
        const uint16_t entry = displayEntryAt(i, model);
        if (entry == 0) continue;
        const uint16_t address = model.word(entry) & kAddressBits;
        if (sideMode == kFirstSide) {
            // Every side of the device, by the sub value of its class; an
            // address word has room for four.
            uint16_t n = (deviceClassAt(address, model) >> 4) & 7;
            n = std::clamp<uint16_t>(n, 1, 4);
            for (uint16_t k = 0; k < n; ++k) addSide(address, static_cast<uint16_t>(kFirstSide << k));
        } else {
            uint16_t own = model.word(entry + 2) & kSideBits;
            if (own == 0) own = kFirstSide;
            if (const uint16_t side = sideMode & own) addSide(address, side);
        }
    }
    return sideMode;
}
