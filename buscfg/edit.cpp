// The operations that change the bus model: entering a device with its
// texts, deleting devices, groups and LDs with what hangs on them, storing
// group and LD records, giving a group to the only logic device, and
// merging the selected device's I/O points into its controller-data entry.
//
// Records are never freed: a new version of a record is appended at the
// free pointer and the tables point to it.  Every operation works out the
// room it needs before it changes anything; when the room is not there it
// shows message 900 and leaves the model as it was.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// Result of the edit operations refused for lack of room (message 900).
constexpr uint16_t kNoRoomResult = 3;

uint16_t sourceWord(std::span<const uint8_t> source, uint32_t offset) {
    if (offset + 2 > source.size()) return 0;
    return static_cast<uint16_t>(source[offset] | source[offset + 1] << 8);
}

// One text item of a record's text area: a field-code byte and a text.
struct TextItem {
    uint8_t fieldCode;
    std::string_view text;
};

// The items of a text area: its length word L, then L bytes of items.  An
// item whose text has no NUL before the end of the area ends the walk.
std::vector<TextItem> textItems(std::span<const uint8_t> area, uint16_t length) {
    std::vector<TextItem> items;
    if (area.size() < 2) return items;
    const auto bytes = area.subspan(2, std::min<size_t>(length, area.size() - 2));
    size_t at = 0;
    while (at + 1 < bytes.size()) {
        const uint8_t code = bytes[at];
        const auto text = bytes.subspan(at + 1);
        const auto nul = std::find(text.begin(), text.end(), uint8_t{0});
        if (nul == text.end()) break;
        const size_t length = static_cast<size_t>(nul - text.begin());
        items.push_back({code, std::string_view(reinterpret_cast<const char*>(text.data()), length)});
        at += length + 2;
    }
    return items;
}

// Pools the texts of a record into its text slots (only slots that lie in
// the record's bytes).  With `dryRun` it changes nothing and returns the
// bytes the pooling would take at the free pointer (0xFFFFFF when it can
// never fit).
class TextPooling {
public:
    TextPooling(BusConfigModel& model, bool dryRun) : model_(model), dryRun_(dryRun) {}

    uint32_t pool(const std::vector<TextItem>& items, uint16_t record, uint16_t recordBytes) {
        const uint16_t index = model_.header(ModelWord::TextIndexOffset);
        if (!model_.inUse(index, 4) || model_.word(index) < kFirstTextIndex) {
            if (!dryRun_ && !items.empty()) reportInconsistency(busrecord::kPoolDamaged);
            return 0;
        }
        next_ = model_.word(index);
        capacity_ = model_.word(index + 2);
        for (const TextItem& item : items) {
            const uint16_t slot = textSlotForField(item.fieldCode);
            if (slot == 0 || 2u * slot + 2 > recordBytes) continue;
            uint16_t found = findPooled(item.text);
            if (found == 0) found = findPending(item.text);
            if (found != 0) {
                if (!dryRun_) {
                    const uint16_t text = model_.word(model_.header(ModelWord::TextIndexOffset) + 2u * found);
                    const uint8_t count = model_.byte(text - 1u);
                    if (count < 0xFF) model_.setByte(text - 1u, count + 1);  // a count stays at its top
                    model_.setWord(record + 2u * slot, found);
                }
                continue;
            }
            if (!addText(item.text)) return kNeverFits;
            if (!dryRun_) model_.setWord(record + 2u * slot, static_cast<uint16_t>(next_ - 1));
        }
        return bytes_;
    }

private:
    static constexpr uint32_t kNeverFits = 0xFFFFFF;

    // The index of a pooled text equal to the text; 0 when none.
    uint16_t findPooled(std::string_view text) const {
        const uint16_t index = model_.header(ModelWord::TextIndexOffset);
        const uint16_t used = dryRun_ ? model_.word(index) : next_;
        for (uint16_t i = kFirstTextIndex; i < used; ++i) {
            if (!model_.inUse(index + 2u * i, 2)) break;
            const uint16_t at = model_.word(index + 2u * i);
            if (!model_.inUse(at, static_cast<uint32_t>(text.size()) + 1)) continue;
            const auto stored = model_.span(at, static_cast<uint32_t>(text.size()) + 1);
            if (std::memcmp(stored.data(), text.data(), text.size()) == 0 && stored[text.size()] == 0)
                return i;
        }
        return 0;
    }

    // In a dry run: a text that an earlier item of the record would pool.
    uint16_t findPending(std::string_view text) const {
        for (const auto& [pending, number] : pending_)
            if (pending == text) return number;
        return 0;
    }

    bool addText(std::string_view text) {
        if (next_ >= capacity_ && !growIndex()) return false;
        const uint32_t bytes = static_cast<uint32_t>(text.size()) + 2;
        if (bytes > 0xFFFF) return false;
        if (dryRun_) {
            bytes_ += bytes;
            pending_.emplace_back(text, next_);
        } else {
            const uint16_t at = model_.allocate(static_cast<uint16_t>(bytes));
            model_.setByte(at, 1);
            std::memcpy(model_.span(at + 1u, bytes - 1).data(), text.data(), text.size());
            model_.setWord(model_.header(ModelWord::TextIndexOffset) + 2u * next_,
                           static_cast<uint16_t>(at + 1));
            model_.setWord(model_.header(ModelWord::TextIndexOffset), static_cast<uint16_t>(next_ + 1));
        }
        ++next_;
        return true;
    }

    // A full index moves to a copy of twice its size at the free pointer.
    bool growIndex() {
        const uint32_t words = std::max<uint32_t>(2u * capacity_, 16);
        if (words > 0x7FFF) return false;
        if (dryRun_) {
            bytes_ += 2 * words;
        } else {
            const uint16_t old = model_.header(ModelWord::TextIndexOffset);
            const uint16_t copy = model_.allocate(static_cast<uint16_t>(2 * words));
            for (uint16_t i = 0; i < next_; ++i) model_.setWord(copy + 2u * i, model_.word(old + 2u * i));
            model_.setWord(copy + 2, static_cast<uint16_t>(words));
            model_.setHeader(ModelWord::TextIndexOffset, copy);
        }
        capacity_ = static_cast<uint16_t>(words);
        return true;
    }

    BusConfigModel& model_;
    bool dryRun_;
    uint16_t next_ = 0;
    uint16_t capacity_ = 0;
    uint32_t bytes_ = 0;
    std::vector<std::pair<std::string_view, uint16_t>> pending_;
};

// The display index: its entries and the room for one more.
uint16_t displayCapacity(const BusConfigModel& model) {
    const uint16_t index = model.header(ModelWord::DisplayIndexOffset);
    // An index outside the used area holds nothing: the next entry makes a
    // new one.
    if (!model.inUse(index, 2)) return 0;
    const uint16_t taken = model.allocationAt(index);
    // An index of unknown size counts as full, so that it is moved before
    // anything is written behind its last entry.
    return taken >= 2 ? static_cast<uint16_t>(taken / 2 - 1) : displayCount(model);
}

// Words of the copy that a full display index moves to: twice its size.
uint32_t displayCopyWords(const BusConfigModel& model) {
    return std::max<uint32_t>(2u * (static_cast<uint32_t>(displayCapacity(model)) + 1), kFreshDisplayIndexWords);
}

// Bytes a new display entry takes, the index's copy included when it is
// full; 0xFFFFFF when it can never fit.
uint32_t displayEntryBytes(const BusConfigModel& model) {
    const uint16_t count = displayCount(model);
    if (count < displayCapacity(model)) return kDisplayEntryBytes;
    const uint32_t words = displayCopyWords(model);
    return words > 0x7FFF ? 0xFFFFFF : kDisplayEntryBytes + 2 * words;
}

// Gives the device a display entry at the display position (after the
// room was checked).
void addDisplayEntry(uint16_t address, uint16_t kindWord, uint16_t position, BusConfigModel& model) {
    uint16_t index = model.header(ModelWord::DisplayIndexOffset);
    const uint16_t count = displayCount(model);
    if (count >= displayCapacity(model)) {
        const auto words = static_cast<uint16_t>(displayCopyWords(model));
        const uint16_t copy = model.allocate(static_cast<uint16_t>(2 * words));
        for (uint16_t i = 0; i <= count; ++i) model.setWord(copy + 2u * i, model.word(index + 2u * i));
        model.setHeader(ModelWord::DisplayIndexOffset, copy);
        index = copy;
    }
    const uint16_t entry = model.allocate(kDisplayEntryBytes);
    model.setWord(entry, address);
    model.setWord(entry + 2, kindWord);
    const uint16_t at = static_cast<uint16_t>((position & 0xFF) + 2);
    if (at < count) {
        for (uint16_t i = count; i >= at; --i) model.setWord(index + 2u * (i + 1), model.word(index + 2u * i));
        model.setWord(index + 2u * at, entry);
    } else {
        model.setWord(index + 2u * (count + 1), entry);
    }
    model.setWord(index, static_cast<uint16_t>(count + 1));
    model.setHeader(ModelWord::DeviceCount, static_cast<uint16_t>(count + 1));
}

// Calls f(entryOffset) for the display entries of an address.
template <typename F>
void forEachDisplayEntryOf(uint16_t address, const BusConfigModel& model, F f) {
    const uint16_t count = displayCount(model);
    for (uint16_t i = 1; i <= count; ++i) {
        const uint16_t entry = displayEntryAt(i, model);
        if (entry != 0 && (model.word(entry) & kAddressBits) == address) f(entry);
    }
}

// The bytes of the record at a device table entry that an overwrite may
// use: the size taken for it, else its size by kind.
uint16_t usableRecordBytes(uint16_t offset, const BusConfigModel& model) {
    if (const uint16_t taken = model.allocationAt(offset)) return taken;
    return deviceRecordSize(model.word(offset + 2));
}

// LD list slot of an LD address; 0 for none.
uint16_t ldSlotOf(uint16_t ldAddress, const BusConfigModel& model) {
    const uint16_t entries = ldListEntries(model);
    for (uint16_t slot = 1; slot <= entries; ++slot) {
        const uint16_t record = ldRecordAt(slot, model);
        if (record != 0 && (model.word(record) & 0xFF) == ldAddress) return slot;
    }
    return 0;
}

// Appends a group or LD record: its first word, the count and the words of
// the list, then the reserve.  The room was checked.
uint16_t appendListRecord(uint16_t first, const BusList& list, BusConfigModel& model,
                          uint16_t (*member)(uint16_t, BusConfigModel&)) {
    const uint16_t n = list.entries();
    const uint16_t record = model.allocate(static_cast<uint16_t>(4 + 2 * n + kListRecordReserveBytes));
    model.setWord(record, first);
    model.setWord(record + 2, n);
    for (uint16_t i = 0; i < n; ++i) model.setWord(record + 4 + 2u * i, member(list.entry(i), model));
    for (uint16_t i = 0; i < kListRecordReserveBytes; ++i)
        model.setByte(record + 4 + 2u * n + i, kListRecordReserveByte);
    return record;
}

uint32_t listRecordBytes(const BusList& list) { return 4 + 2u * list.entries() + kListRecordReserveBytes; }

}  // namespace

uint16_t insertDeviceRecord(uint16_t mode, uint16_t positionOrHeader, std::span<const uint8_t> source,
                            std::span<const uint8_t> separateTextArea, BusConfigModel& model) {
    uint16_t address = sourceWord(source, 2 * kRecordAddressWord) & 0xFF;
    if (!isBusAddress(address)) address = kFirstBusAddress;
    const uint16_t extension = sourceWord(source, 2 * kRecordExtensionWord);
    const uint16_t kindWord = sourceWord(source, 2 * kRecordKindWord);

    uint32_t size = 0;
    if (mode == 0) {
        size = deviceRecordSize(kindWord) + (extension != 0 ? sourceWord(source, extension) : 0);
    } else {
        const uint16_t header = recordSizeFromHeader(positionOrHeader);
        size = header + (extension != 0 ? sourceWord(source, header) : 0);
    }
    const auto textArea = !separateTextArea.empty() ? separateTextArea
                                                    : source.subspan(std::min<size_t>(size, source.size()));
    const uint16_t textLength = sourceWord(textArea, 0);
    const auto items = textItems(textArea, textLength);
    const uint16_t result = static_cast<uint16_t>(size + 2 + textLength);

    if (mode != 0) {
        // The reader placed the record: its texts go into the pool.
        const uint16_t record = deviceTableEntry(address, model);
        if (record == 0) return result;
        const uint16_t bytes = usableRecordBytes(record, model);
        if (!model.hasRoom(TextPooling(model, true).pool(items, record, bytes))) {
            reportNoRoom();
            return result;
        }
        TextPooling(model, false).pool(items, record, bytes);
        return result;
    }

    // A new device: in place over the old record of the address when that
    // has no extension to make room for and the new record fits the bytes
    // taken for the old one; else in a new area.
    const uint32_t reserve = std::max<uint32_t>(deviceRecordReserve(), size);
    const uint16_t old = deviceTableEntry(address, model);
    const bool inPlace = old != 0 && extension == 0 && size <= usableRecordBytes(old, model);
    bool listed = false;
    forEachDisplayEntryOf(address, model, [&listed](uint16_t) { listed = true; });
    const uint16_t recordBytes = inPlace ? usableRecordBytes(old, model) : static_cast<uint16_t>(std::min<uint32_t>(reserve, 0xFFFF));

    uint32_t need = 0;
    if (!inPlace) need += reserve + (listed ? 0 : displayEntryBytes(model));
    // The texts are pooled after the record's area is taken, so the dry run
    // sees the pool as it is now and only its bytes count.
    const uint32_t textBytes = TextPooling(model, true).pool(items, old, recordBytes);
    need += textBytes;
    if (reserve > 0xFFFF || !model.hasRoom(need)) {
        reportNoRoom();
        return 0;
    }

    uint16_t record = old;
    if (inPlace) {
        const auto area = model.span(record, recordBytes);
        std::fill(area.begin(), area.end(), uint8_t{0});
    } else {
        record = model.allocate(static_cast<uint16_t>(reserve));
        setDeviceTableEntry(address, record, model);
    }
    const auto place = model.span(record, static_cast<uint32_t>(size));
    std::copy_n(source.begin(), std::min<size_t>({size, source.size(), place.size()}), place.begin());
    if (listed)
        forEachDisplayEntryOf(address, model, [&](uint16_t entry) { model.setWord(entry + 2, kindWord); });
    else
        addDisplayEntry(address, kindWord, positionOrHeader, model);
    if (lastMessageNumber() == msg::kNoDeviceConfigured) showMessage(kMsgRemove, 0);
    TextPooling(model, false).pool(items, record, recordBytes);
    return result;
}

uint16_t deleteDevice(uint16_t addressWord, BusConfigModel& model) {
    const uint16_t address = addressWord & kAddressBits;
    if (!isBusAddress(address) || deviceTableEntry(address, model) == 0) return 2;
    const uint16_t md = model.header(ModelWord::ManagementDevice);
    if (md != 0 && (md & kAddressBits) == address) {
        model.setHeader(ModelWord::ManagementDevice, 0);
        model.setHeader(ModelWord::AlteredFlags, 0);
    }
    const uint16_t projectLd = model.header(ModelWord::ProjectLd);
    if (projectLd != 0 && (projectLd & kAddressBits) == address) model.setHeader(ModelWord::ProjectLd, 0);
    setDeviceTableEntry(address, 0, model);

    // Its display entries go; the device count follows the index.
    const uint16_t index = model.header(ModelWord::DisplayIndexOffset);
    const uint16_t count = displayCount(model);
    uint16_t kept = 0;
    for (uint16_t i = 1; i <= count; ++i) {
        const uint16_t entry = model.word(index + 2u * i);
        if (model.inUse(entry, kDisplayEntryBytes) && (model.word(entry) & kAddressBits) == address) continue;
        ++kept;
        model.setWord(index + 2u * kept, entry);
    }
    if (model.inUse(index, 2)) model.setWord(index, kept);
    model.setHeader(ModelWord::DeviceCount, kept);

    removeDeviceFromGroups(static_cast<uint16_t>(kAllSides | (addressWord & 0x0F00) | address), model);
    removeLdEntry(address, model);
    return 0;
}

uint16_t removeDeviceFromGroups(uint16_t addressWord, BusConfigModel& model) {
    const uint16_t address = addressWord & kAddressBits;
    if (!isBusAddress(address)) return 2;
    const bool allSides = (addressWord & kAllSides) != 0;
    for (uint16_t group = 0; group < kGroupTableEntries; ++group) {
        const uint16_t record = groupRecordAt(group, model);
        if (record == 0) continue;
        const uint16_t count = model.word(record + 2);
        uint16_t kept = 0;
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t member = model.word(record + 4 + 2u * i);
            bool drop = (member & kAddressBits) == address;
            if (drop && !allSides && ((member | addressWord) & kSecondSide))
                drop = (member & 0x0FFF) == (addressWord & 0x0FFF);
            if (drop) continue;
            model.setWord(record + 4 + 2u * kept, member);
            ++kept;
        }
        model.setWord(record + 2, kept);
        if (kept == 0) removeGroup(group, model);
    }
    return 0;
}

uint16_t removeGroup(uint16_t group, BusConfigModel& model) {
    if (group >= kGroupTableEntries) return 2;
    const uint16_t table = model.header(ModelWord::GroupTableOffset);
    if (!model.inUse(table, 2 * kGroupTableEntries) || model.word(table + 2u * group) == 0) return 1;
    setGroupTableEntry(group, 0, model);
    // The group goes from every LD; an LD left with no group goes from the
    // list (which moves the entries behind it, so the walk starts again).
    for (bool again = true; again;) {
        again = false;
        const uint16_t entries = ldListEntries(model);
        for (uint16_t slot = 1; slot <= entries && !again; ++slot) {
            const uint16_t record = ldRecordAt(slot, model);
            if (record == 0) continue;
            const uint16_t count = model.word(record + 2);
            uint16_t kept = 0;
            for (uint16_t i = 0; i < count; ++i) {
                const uint16_t word = model.word(record + 4 + 2u * i);
                if ((word & 0x3F) == group) continue;
                model.setWord(record + 4 + 2u * kept, word);
                ++kept;
            }
            model.setWord(record + 2, kept);
            if (kept == 0) again = removeLdEntry(model.word(record) & 0xFF, model) == 0;
        }
    }
    return 0;
}

uint16_t removeLdEntry(uint16_t ldAddress, BusConfigModel& model) {
    const uint16_t address = ldAddress & 0xFF;
    if (!isBusAddress(address)) return 2;
    const uint16_t list = model.header(ModelWord::LdListOffset);
    const uint16_t entries = ldListEntries(model);
    for (uint16_t slot = 1; slot <= entries; ++slot) {
        const uint16_t record = ldRecordAt(slot, model);
        if (record == 0) continue;
        if ((model.word(record) & 0xFF) != address && model.word(record + 2) != 0) continue;
        for (uint16_t i = slot; i < entries; ++i) model.setWord(list + 2u * i, model.word(list + 2u * (i + 1)));
        model.setWord(list + 2u * entries, 0);
        model.setWord(list, entries);  // entries - 1, plus one
        return 0;
    }
    return 2;
}

uint16_t storeGroup(const BusList& group, BusConfigModel& model) {
    const uint16_t number = group.key();
    if (number >= kGroupTableEntries) return 2;
    if (group.entries() == 0) return removeGroup(number, model);
    if (!model.hasRoom(listRecordBytes(group))) {
        reportNoRoom();
        return kNoRoomResult;
    }
    // A member of a device with several sides names its side; one that is a
    // logic device with I/O is marked.
    const uint16_t record = appendListRecord(number, group, model, [](uint16_t member, BusConfigModel& m) {
        const uint16_t address = member & kAddressBits;
        const uint16_t classAndSub = deviceClassAt(address, m);
        uint16_t stored = address;
        if (classAndSub >= 32) {
            if (member & kSecondSide) {
                if (deviceClassAt(address | kSecondSide, m) != 0) stored |= kSecondSide;
            } else {
                stored |= kFirstSide;
            }
        }
        const uint16_t code = classAndSub & 15;
        if (code == 9 || code == 10) stored |= kMemberWithIo;
        return stored;
    });
    setGroupTableEntry(number, record, model);
    return 0;
}

uint16_t storeLdRecord(const BusList& ld, BusConfigModel& model) {
    const uint16_t address = ld.key() & 0xFF;
    if (ld.entries() == 0) return removeLdEntry(address, model);
    if (!isBusAddress(address)) return 2;
    const uint16_t list = model.header(ModelWord::LdListOffset);
    if (!model.inUse(list, 2 * kLdListWords)) return 2;
    uint16_t slot = ldSlotOf(address, model);
    const uint16_t entries = ldListEntries(model);
    bool append = false;
    if (slot == 0) {
        if (entries < kLdListEntries) {
            slot = entries + 1;
            append = true;
        } else {
            // A full list takes the LD in a slot left empty.
            for (uint16_t s = 1; s <= entries && slot == 0; ++s)
                if (model.word(list + 2u * s) == 0) slot = s;
        }
    }
    if (slot == 0 || !model.hasRoom(listRecordBytes(ld))) {
        reportNoRoom();
        return kNoRoomResult;
    }
    const uint16_t record =
        appendListRecord(address, ld, model, [](uint16_t word, BusConfigModel&) { return word; });
    model.setWord(list + 2u * slot, record);
    if (append) model.setWord(list, static_cast<uint16_t>(entries + 2));
    return 0;
}

uint16_t assignGroupToSingleLd(uint16_t group, BusList& scratch, BusSession& session) {
    BusConfigModel* model = session.model;
    if (model == nullptr || countDevicesWithRole(2, *model) != 1) return 0;

    // The current view is to be painted again.
    session.pendingViewMask |= 1;
    if (session.currentView < 16 && session.views[session.currentView] != nullptr) {
        const uint16_t contentKind = session.views[session.currentView]->viewKind >> 12;
        if (contentKind >= 1 && contentKind <= 4) session.pendingViewMask |= 1u << contentKind;
    }

    uint16_t first = 0;
    const uint16_t entries = ldListEntries(*model);
    for (uint16_t slot = 1; slot <= entries && first == 0; ++slot) first = ldRecordAt(slot, *model);
    if (first != 0) {
        // The group joins the group words of the first LD.
        scratch.start(model->word(first) & 0xFF);
        const uint16_t count = model->word(first + 2);
        bool present = false;
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t word = model->word(first + 4 + 2u * i);
            present |= (word & 0x3F) == group;
            if (!scratch.append(word)) {
                showMessage(kMsgLine, msg::kInternalError, "edit: assignGroupToSingleLd");
                return 0;
            }
        }
        if (present) return 0;
        if (!scratch.append(group)) {
            showMessage(kMsgLine, msg::kInternalError, "edit: assignGroupToSingleLd");
            return 0;
        }
        return storeLdRecord(scratch, *model) == 0 ? 2 : 0;
    }

    // The one LD-capable device becomes the Project LD with this group.
    buildDeviceSideList(kMayBeProjectLd, scratch, *model);
    if (scratch.entries() < 2) return 0;
    const uint16_t address = scratch.word(3) & kAddressBits;
    scratch.setWord(0, 3);
    scratch.setWord(1, address);
    scratch.setWord(2, group);
    if (storeLdRecord(scratch, *model) != 0) return 0;
    model->setHeader(ModelWord::ProjectLd, address);
    return 1;
}

uint16_t usageWord(const BusSession& session, uint16_t address, bool secondSide) {
    if (session.catalogue == nullptr || session.catalogue->addDeviceArea == nullptr) return 0;
    const uint32_t word = 2u * address - 20 + (secondSide ? 1 : 0);
    if (address < 10 || word >= kUsageTableWords) return 0;
    const uint8_t* area = session.catalogue->addDeviceArea;
    return static_cast<uint16_t>(area[2 * word] | area[2 * word + 1] << 8);
}

uint16_t mergeDeviceIoBits(BusSession& session) {
    if (session.cursor == nullptr || session.model == nullptr) return 2;
    DeviceCursor& cursor = *session.cursor;
    BusConfigModel& model = *session.model;
    const uint16_t address = cursor.address & kAddressBits;
    if (cursor.address > 0x0FFF || !isBusAddress(address)) return 2;

    const uint16_t state = usageWord(session, address, (cursor.address & kSecondSide) != 0);
    const uint16_t projectLd = model.header(ModelWord::ProjectLd);
    const bool isProjectLd = projectLd != 0 && (projectLd & kAddressBits) == address;
    if (!(state & 0x80) && !(isProjectLd && !(state & 0x08))) return 1;

    // The controller-data table and the device's entry, made when missing.
    uint16_t table = model.header(ModelWord::ControllerDataOffset);
    if (table != 0 && !model.inUse(table, kControllerTableBytes)) {
        reportInconsistency(busrecord::kBadControllerEntry);
        table = 0;
    }
    uint16_t entry = 0;
    if (table != 0) {
        const uint16_t relative = model.word(table + 2u * (address - kFirstBusAddress));
        if (relative != 0) {
            if (relative >= kControllerTableBytes && model.inUse(table + relative, kControllerEntryBytes))
                entry = static_cast<uint16_t>(table + relative);
            else
                reportInconsistency(busrecord::kBadControllerEntry);
        }
    }
    const uint32_t need = (table == 0 ? kControllerTableBytes : 0) + (entry == 0 ? kControllerEntryBytes : 0);
    if (!model.hasRoom(need)) {
        reportNoRoom();
        return kNoRoomResult;
    }
    if (table == 0) {
        table = model.allocate(kControllerTableBytes);
        model.setHeader(ModelWord::ControllerDataOffset, table);
    }
    if (entry == 0) {
        entry = model.allocate(kControllerEntryBytes);
        model.setWord(entry, 0x20);
        model.setWord(table + 2u * (address - kFirstBusAddress), static_cast<uint16_t>(entry - table));
    }

    // Channel A in the odd words, B in the even ones: inputs, single-pole
    // outputs, 2-pole outputs, untested outputs.
    const bool channelB = cursor.channel != 0;
    const uint16_t first = channelB ? 2 : 1;
    const uint16_t words[4] = {first, static_cast<uint16_t>(first + 4), static_cast<uint16_t>(first + 6),
                               static_cast<uint16_t>(first + 10)};
    const uint16_t inputs = cursor.scratch[kScratchInputMask];
    const uint16_t outputs = cursor.scratch[kScratchOutputMask];
    const uint16_t twoPole = cursor.scratch[kScratchSecondPoles];
    const uint16_t untested = cursor.scratch[kScratchUntestedOutputs];
    const uint16_t masks[4] = {inputs, static_cast<uint16_t>(outputs & ~twoPole),
                               static_cast<uint16_t>(outputs & twoPole),
                               static_cast<uint16_t>(outputs & untested)};
    for (int i = 0; i < 4; ++i) {
        const uint32_t at = entry + 2u * words[i];
        model.setWord(at, model.word(at) | masks[i]);
    }
    uint16_t flags = model.word(entry);
    const uint16_t points = inputs | outputs;
    if (points & 0x00FF) flags |= channelB ? 0x04 : 0x01;
    if (points & 0xFF00) flags |= channelB ? 0x08 : 0x02;
    model.setWord(entry, flags);
    return 0;
}
