// The edit operations of the bus model: entering devices with their texts
// (in place or in a new area), deleting devices, groups and LDs with their
// cascades, storing group and LD records, giving a group to the only logic
// device, merging I/O points into the controller data; the room of the
// model; and a long random run that keeps the model's tables in agreement.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "busmodel.h"
#include "buscfg/model.h"
#include "ui/ui.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing_support::BusModelBuilder;
using testing_support::deviceSource;
using testing_support::displayAddresses;
using testing_support::groupMembers;
using testing_support::ldGroupWords;
using testing_support::WordList;
namespace buskind = testing_support::buskind;

class BusEdit : public testing_support::BusScreenFixture {};

std::string textOf(std::span<const uint8_t> text) {
    if (text.empty()) return "<none>";
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() - 1);
}

// A word of a device is named by its number in the high byte and the address in the low byte: 40 |
// 1 << 8 asks for word 1 of device 40. Here the word is the name's index in the text pool.
uint16_t nameIndex(uint16_t address, const BusConfigModel& model) {
    return deviceWord(static_cast<uint16_t>(address | kRecordNameWord << 8), model);
}

// A device entered again may use its old bytes if the new record fits them and has no extension.
// With an extension it moves to a new place even though, as here, 10 more bytes would still fit
// the 120.
TEST_F(BusEdit, NewRecordGoesInPlaceOnlyWhereItFits) {
    const struct {
        const char* what;
        uint16_t kindWord, extension;
        bool inPlace;
    } cases[] = {
        {"the same kind", buskind::kIo, 0, true},
        {"a larger kind that fits the 120 bytes taken", buskind::kIoFourItems, 0, true},
        {"a logic device", buskind::kLogic, 0, true},
        {"a record with an extension", buskind::kIo, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BusModelBuilder bus;
        BusConfigModel& model = bus.model();
        bus.device(40, buskind::kIo, "OLD").device(41, buskind::kIo);
        const uint16_t old = deviceTableEntry(40, model);
        const uint16_t free = model.freePointer();
        const auto source = deviceSource(40, c.kindWord, {{2, "NEW"}}, c.extension);
        const uint16_t size = static_cast<uint16_t>(deviceRecordSize(c.kindWord) + c.extension);
        // The result is the number of source bytes used: the record with its extension, and 7 for
        // the part with the text.
        EXPECT_EQ(insertDeviceRecord(0, 0, source, {}, model), size + 2 + 5);
        EXPECT_EQ(deviceTableEntry(40, model) == old, c.inPlace);
        // The 5 bytes of "NEW" are its reference count, three letters and the terminator. The
        // texts go into the pool in both cases, so the free pointer moves even when the record
        // stays in place.
        EXPECT_EQ(model.freePointer() - free, (c.inPlace ? 0 : 120) + 5);  // the record, then "NEW"
        EXPECT_EQ(textOf(deviceText(0x2000 | 40, model)), "NEW");
        EXPECT_EQ(deviceWord(40 | 1 << 8, model), c.kindWord);
        // The device keeps its one place in the display order.
        EXPECT_THAT(displayAddresses(model), ElementsAre(40, 41));
        EXPECT_EQ(model.header(ModelWord::DeviceCount), 2);
        // The display entry holds a copy of the kind word, which has to change along with the
        // record.
        EXPECT_EQ(model.word(displayEntryAt(1, model) + 2), c.kindWord);
        EXPECT_EQ(messageLine(), "");
    }
}

// A reader places records at their exact size, one behind the other: a
// larger kind entered at such an address must not overwrite the next one.
TEST_F(BusEdit, LargerKindNeverOverwritesTheRecordBehind) {
    BusModelBuilder bus;
    BusConfigModel& model = bus.model();
    // Built by hand because the builder's records take 120 bytes. These two lie directly behind
    // one another with 42 each.
    const uint16_t first = model.allocate(42);
    const uint16_t second = model.allocate(42);
    // With the true size noted, the larger kind below is seen not to fit. Taking 120 bytes for
    // granted would let it run into the second record.
    model.noteAllocation(first, 42);
    model.noteAllocation(second, 42);
    for (const auto& [offset, address] : {std::pair{first, uint16_t{40}}, std::pair{second, uint16_t{41}}}) {
        model.setWord(offset, address);
        model.setWord(offset + 2u, buskind::kIo);
        // Offset 40 is the last word of the 42 bytes, so both records have content up to their
        // very end.
        model.setWord(offset + 40u, 0x4141);
        setDeviceTableEntry(address, offset, model);
    }
    const auto behind = std::vector<uint8_t>(model.bytes().begin() + second, model.bytes().begin() + second + 42);

    EXPECT_NE(insertDeviceRecord(0, 0, deviceSource(40, buskind::kIoTwoItems), {}, model), 0);
    EXPECT_NE(deviceTableEntry(40, model), first);
    EXPECT_EQ(deviceWord(40 | 1 << 8, model), buskind::kIoTwoItems);
    // The larger kind was moved, and all 42 bytes behind the first record are as they were.
    EXPECT_TRUE(std::equal(behind.begin(), behind.end(), model.bytes().begin() + second));
    // A record of the same size still goes in place.
    EXPECT_NE(insertDeviceRecord(0, 0, deviceSource(41, 0x0005), {}, model), 0);
    EXPECT_EQ(deviceTableEntry(41, model), second);
}

TEST_F(BusEdit, EqualTextsArePooledOnceAndCounted) {
    BusModelBuilder bus;
    BusConfigModel& model = bus.model();
    bus.device(40, buskind::kIo, "PUMP").device(41, buskind::kIo, "PUMP");
    // Pool indexes start at 2, because words 0 and 1 of the text index hold the next free index
    // and the capacity.
    EXPECT_EQ(nameIndex(40, model), 2);
    EXPECT_EQ(nameIndex(41, model), 2);
    const auto text = poolText(0, 2, model);
    ASSERT_FALSE(text.empty());
    // The count lies in the byte just before the first letter.
    EXPECT_EQ(*(text.data() - 1), 2);  // reference count
    // One text is pooled, so the next free index is 3.
    EXPECT_EQ(model.word(model.header(ModelWord::TextIndexOffset)), 3);

    // Within one record too, and "PUMP" is not "PUMPS".
    ASSERT_NE(insertDeviceRecord(0, 0, deviceSource(42, buskind::kIo, {{2, "PUMPS"}, {4, "PUMPS"}, {16, "PUMP"}}),
                                 {}, model),
              0);
    // "PUMPS" is a new text and gets index 3. It is counted twice, for the two slots of this
    // record, while "PUMP" goes from 2 references to 3.
    EXPECT_EQ(nameIndex(42, model), 3);
    EXPECT_EQ(textOf(deviceText(0x6000 | 4 << 8 | 42, model)), "PUMPS");
    EXPECT_EQ(*(poolText(0, 3, model).data() - 1), 2);
    EXPECT_EQ(*(poolText(0, 2, model).data() - 1), 3);

    // A reader's record: mode 1 pools the texts of the image record into
    // the placed record, whose slots lie in its own bytes only.
    const auto image = deviceSource(43, buskind::kIo, {{2, "PUMP"}, {23, "beyond"}});
    // The placed record is made first and entered in the device table; mode 1 then only fills its
    // text slots from the image and does not allocate a record.
    const uint16_t placed = model.allocate(42);
    model.setWord(placed, 43);
    model.setWord(placed + 2u, buskind::kIo);
    setDeviceTableEntry(43, placed, model);
    // Taken after the allocation, so that only space used for texts would show.
    const uint16_t free = model.freePointer();
    EXPECT_EQ(insertDeviceRecord(1, compactRecordHeader(buskind::kIo), image, {}, model), image.size());
    EXPECT_EQ(nameIndex(43, model), 2);
    // "PUMP" is pooled already and needs a count only, so nothing at all may be allocated.
    EXPECT_EQ(model.freePointer(), free);  // "beyond" has no slot in 42 bytes
}

// A text's reference count is one byte: past 255 references it stays at
// 255 and does not start again from 0.
TEST_F(BusEdit, AReferenceCountStaysAt255) {
    BusModelBuilder bus;
    BusConfigModel& model = bus.model();
    const auto source = deviceSource(40, buskind::kIo, {{2, "PUMP"}});
    // Each pass refers to "PUMP" once more. A plain byte would stand at 300 - 256 = 44 at the end,
    // and a text still in use could later be counted down to nothing.
    for (int i = 0; i < 300; ++i) ASSERT_NE(insertDeviceRecord(0, 0, source, {}, model), 0) << i;
    const auto text = poolText(0, nameIndex(40, model), model);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(*(text.data() - 1), 255);
}

// The header words that name a device must not outlive it. Deleting 42 clears the management
// device with its flags but leaves the Project LD; deleting 40 then clears that too.
TEST_F(BusEdit, DeletingDevicesClearsTheirRoles) {
    BusModelBuilder bus;
    BusConfigModel& model = bus.model();
    bus.device(40, buskind::kLogic).device(41, buskind::kIo).device(42, buskind::kManagement);
    model.setHeader(ModelWord::ManagementDevice, 42);
    model.setHeader(ModelWord::AlteredFlags, 0x0C00);
    model.setHeader(ModelWord::ProjectLd, 40);

    EXPECT_EQ(deleteDevice(42, model), 0);
    EXPECT_EQ(model.header(ModelWord::ManagementDevice), 0);
    EXPECT_EQ(model.header(ModelWord::AlteredFlags), 0);
    EXPECT_EQ(model.header(ModelWord::ProjectLd), 40);
    // The side bits do not matter here: the device goes as a whole, whichever side is named.
    EXPECT_EQ(deleteDevice(40 | 0x200, model), 0);
    EXPECT_EQ(model.header(ModelWord::ProjectLd), 0);
    EXPECT_THAT(displayAddresses(model), ElementsAre(41));
    EXPECT_EQ(model.header(ModelWord::DeviceCount), 1);
    EXPECT_TRUE(deviceRecord(0, 40, model).empty());

    const auto before = bus.area().contents();
    // Address 40 is already deleted, and 20, 96 and 0 lie outside 32 to 95. Each gives 2 and
    // changes no byte.
    for (uint16_t address : {40, 20, 96, 0}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(deleteDevice(address, model), 2);
    }
    EXPECT_EQ(bus.area().contents(), before);
}

// Removal runs down three levels: member, group, LD entry. Without device 33 group 3 is empty and
// goes, and LD 40, which had only that group, goes with it. Group 4 keeps device 34, so LD 41
// stays with group 4.
TEST_F(BusEdit, LastMemberTakesItsGroupAndTheLdOfThatGroupAlong) {
    BusModelBuilder bus;
    BusConfigModel& model = bus.model();
    bus.device(33, buskind::kIo).device(34, buskind::kIo).device(40, buskind::kLogic).device(41, buskind::kLogic);
    bus.group(3, {33 | 0x100}).group(4, {34 | 0x100, 33}).ld(40, {3}).ld(41, {3 | kSlaveAccess, 4});

    EXPECT_EQ(deleteDevice(33, model), 0);
    EXPECT_EQ(groupRecordAt(3, model), 0);
    EXPECT_THAT(groupMembers(4, model), ElementsAre(34 | 0x100));
    EXPECT_TRUE(ldGroupWords(40, model).empty());
    // The slave access bit in the LD's word for group 3 must not hide the group number when the
    // group is taken out.
    EXPECT_THAT(ldGroupWords(41, model), ElementsAre(4));
    EXPECT_EQ(ldListEntries(model), 1);

    // Now the last member of group 4 goes, which takes the group and with it the last LD entry.
    EXPECT_EQ(removeDeviceFromGroups(34 | 0x100, model), 0);
    EXPECT_EQ(groupRecordAt(4, model), 0);
    EXPECT_EQ(ldListEntries(model), 0);
    EXPECT_EQ(removeDeviceFromGroups(20, model), 2);
}

// A plain address and side 0x100 mean the same: either one removes both 34 and 34 | 0x100. Side
// 0x200 removes only its own word, and kAllSides removes every word of the device whatever side is
// given with it. Device 35 is never touched.
TEST_F(BusEdit, RemovingADeviceFromGroupsBySide) {
    const struct {
        uint16_t addressWord;
        std::vector<uint16_t> left;
    } cases[] = {
        {34 | 0x200, {34 | 0x100, 34, 35}},
        {34 | 0x100, {34 | 0x200, 35}},
        {34, {34 | 0x200, 35}},
        {34 | 0x200 | kAllSides, {35}},
        {34 | kAllSides, {35}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "address word 0x" << c.addressWord);
        BusModelBuilder bus;
        bus.group(5, {34 | 0x100, 34 | 0x200, 34, 35});
        EXPECT_EQ(removeDeviceFromGroups(c.addressWord, bus.model()), 0);
        EXPECT_THAT(groupMembers(5, bus.model()), ElementsAreArray(c.left));
    }
}

// The results tell two refusals of removeGroup apart: 1 for a valid number whose group is not
// there, 2 for a number above 31. removeLdEntry gives 2 both for a missing entry and for an
// address outside 32 to 95.
TEST_F(BusEdit, RemovingGroupsAndLdEntries) {
    BusModelBuilder bus;
    BusConfigModel& model = bus.model();
    bus.group(3, {33}).group(4, {34}).ld(40, {3, 4}).ld(41, {3}).ld(42, {4});
    EXPECT_EQ(removeGroup(3, model), 0);
    EXPECT_EQ(groupRecordAt(3, model), 0);
    EXPECT_THAT(ldGroupWords(40, model), ElementsAre(4));
    EXPECT_EQ(ldListEntries(model), 2);  // 41 had only group 3
    EXPECT_EQ(removeGroup(3, model), 1);
    EXPECT_EQ(removeGroup(32, model), 2);

    EXPECT_EQ(removeLdEntry(42, model), 0);
    EXPECT_EQ(ldListEntries(model), 1);
    EXPECT_EQ(removeLdEntry(42, model), 2);
    EXPECT_EQ(removeLdEntry(96, model), 2);
    EXPECT_EQ(removeLdEntry(31, model), 2);
    // The refused calls must not have disturbed the one entry that is left.
    EXPECT_THAT(ldGroupWords(40, model), ElementsAre(4));
}

TEST_F(BusEdit, StoredGroupMembersNameTheirSideByClass) {
    BusModelBuilder bus;
    BusConfigModel& model = bus.model();
    bus.device(33, buskind::kIo).device(34, buskind::kIoTwoItems).device(41, buskind::kLogicWithIo);
    bus.device(45, buskind::kLogicFirstSide).device(42, buskind::kManagement).device(47, buskind::kIoTwoChannel);
    // The words name sides at random; storeGroup then sets the bits anew from each device's kind,
    // as the next check shows. Address 46 has no device.
    WordList group(6, {33, 33 | 0x200, 34, 34 | 0x200, 41, 41 | 0x200, 45, 45 | 0x200, 42, 46, 47 | 0x200});
    EXPECT_EQ(storeGroup(group.list(), model), 0);
    // A plain I/O device loses its side. One with two items gets 0x100 where no side was given.
    // Logic devices get 0x1000, with the side for 41 and without it for 45, which has just the
    // first side. The management device 42, the unknown 46 and the second channel of 47 keep their
    // words.
    EXPECT_THAT(groupMembers(6, model),
                ElementsAre(33, 33, 34 | 0x100, 34 | 0x200, 41 | 0x1100, 41 | 0x1200, 45 | 0x1000, 45 | 0x1000, 42,
                            46, 47 | 0x200));
    EXPECT_EQ(model.word(groupRecordAt(6, model)), 6);
    // Behind the number and the count, 4 bytes together, come the eleven member words of 2 bytes.
    // The reserve follows directly and is filled with 0x55.
    const uint16_t reserve = groupRecordAt(6, model) + 4 + 2 * 11;
    for (uint16_t i = 0; i < kListRecordReserveBytes; ++i) EXPECT_EQ(model.byte(reserve + i), 0x55u);

    // An empty list removes the group, with removeGroup's result.
    WordList empty6(6, {});
    EXPECT_EQ(storeGroup(empty6.list(), model), 0);
    EXPECT_EQ(groupRecordAt(6, model), 0);
    // The group has just been removed, so the same empty list now gets the result for a group that
    // is not there.
    EXPECT_EQ(storeGroup(empty6.list(), model), 1);
    WordList tooHigh(32, {33});
    EXPECT_EQ(storeGroup(tooHigh.list(), model), 2);
}

// An LD record with group words replaces the entry of its LD or is added at the end. Without group
// words it removes the entry, and if there is none it is refused.
TEST_F(BusEdit, StoredLdRecordReplacesItsEntryOrIsAppended) {
    BusModelBuilder bus;
    BusConfigModel& model = bus.model();
    bus.ld(40, {3}).ld(41, {4});
    const uint16_t list = model.header(ModelWord::LdListOffset);

    WordList replace(40, {5, 3 | kSlaveAccess});
    EXPECT_EQ(storeLdRecord(replace.list(), model), 0);
    EXPECT_EQ(ldListEntries(model), 2);
    EXPECT_THAT(ldGroupWords(40, model), ElementsAre(5, 3 | kSlaveAccess));
    EXPECT_EQ(model.word(ldRecordAt(1, model)), 40);  // in its old slot

    WordList append(42, {7});
    EXPECT_EQ(storeLdRecord(append.list(), model), 0);
    // The first word of the list is the next free slot, not the count: three entries make it 4.
    EXPECT_EQ(model.word(list), 4);
    EXPECT_EQ(model.word(ldRecordAt(3, model)), 42);

    const auto before = bus.area().contents();
    WordList none(43, {});
    EXPECT_EQ(storeLdRecord(none.list(), model), 2);  // no entry: nothing changes
    WordList outside(96, {7});
    EXPECT_EQ(storeLdRecord(outside.list(), model), 2);
    EXPECT_EQ(bus.area().contents(), before);
    WordList remove(41, {});
    // The same kind of empty record that was refused for 43 succeeds here, because 41 has an entry
    // to remove.
    EXPECT_EQ(storeLdRecord(remove.list(), model), 0);
    EXPECT_EQ(ldListEntries(model), 2);
    EXPECT_TRUE(ldGroupWords(41, model).empty());
}

// The group is given away only if exactly one logic device exists. The result is 0 when nothing
// was changed, 1 when a new LD record was made and the device became Project LD, and 2 when the
// group was added to a record already there.
TEST_F(BusEdit, GroupGoesToTheOnlyLogicDevice) {
    const struct {
        const char* what;
        std::vector<uint16_t> lds;  // devices that may be Project LD
        std::vector<uint16_t> ldRecord;  // group words of the first LD record, if any
        uint16_t result;
        std::vector<uint16_t> words;
    } cases[] = {
        {"no logic device", {}, {}, 0, {}},
        {"two logic devices", {40, 41}, {}, 0, {}},
        {"one without LD record becomes the Project LD", {40}, {}, 1, {5}},
        {"one with LD record gets the group", {40}, {3}, 2, {3, 5}},
        {"one that has the group already", {40}, {5 | kSlaveAccess, 3}, 0, {5 | kSlaveAccess, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BusModelBuilder bus;
        BusConfigModel& model = bus.model();
        // These two are no logic devices and must not count as candidates.
        bus.device(33, buskind::kIo).device(42, buskind::kManagement);
        for (uint16_t ld : c.lds) bus.device(ld, buskind::kLogicWithIo);
        if (!c.ldRecord.empty()) bus.ld(40, c.ldRecord);
        BusView listView;
        listView.viewKind = 0x3000;  // the LD panel's content
        bus.session().views[10] = &listView;
        bus.session().currentView = 10;
        WordList scratch(200);
        EXPECT_EQ(assignGroupToSingleLd(5, scratch.list(), bus.session()), c.result);
        // The new group goes behind those already there. A word that differs only in the slave
        // access bit counts as the same group and is not added twice.
        EXPECT_THAT(ldGroupWords(40, model), ElementsAreArray(c.words));
        EXPECT_EQ(model.header(ModelWord::ProjectLd), c.result == 1 ? 40 : 0);
        // Bit 0 marks the list and bit 3 the view that shows the LD panel. Both are set whenever
        // there is a single logic device, even if it had the group already and the result is 0.
        EXPECT_EQ(bus.session().pendingViewMask, c.lds.size() == 1 ? 0x09 : 0);
    }

    // Without a view set up only the list is marked.
    BusModelBuilder bus;
    bus.device(40, buskind::kLogic);
    WordList scratch(200);
    EXPECT_EQ(assignGroupToSingleLd(5, scratch.list(), bus.session()), 1);
    EXPECT_EQ(bus.session().pendingViewMask, 1);
}

// The scratch words of the cursor are merged into the device's entry in the controller data, one
// channel at a time. The entry has 13 words: a flag word, then for inputs, outputs, second poles
// and untested outputs a pair of words with one for each channel, and gaps that stay 0.
TEST_F(BusEdit, MergedIoPointsOfBothChannels) {
    BusModelBuilder bus;
    BusConfigModel& model = bus.model();
    DeviceCursor& cursor = bus.cursor();
    bus.device(33, buskind::kIoTwoChannel).device(34, buskind::kIo).device(40, buskind::kLogicWithIo);
    bus.usage(33, 0x80, 0x80).usage(34, 0x04).usage(40, 0x04, 0x04);
    // Both I/O devices are 8-input/8-output devices of a valid variant.
    for (uint16_t address : {33, 34}) model.setByte(deviceTableEntry(address, model) + 16u + 12u, 2);

    selectDevice(1, 33, cursor, model);
    cursor.channel = 0;
    cursor.scratch[kScratchInputMask] = 0x00F0;
    cursor.scratch[kScratchOutputMask] = 0x8103;
    cursor.scratch[kScratchSecondPoles] = 0x0003;
    cursor.scratch[kScratchUntestedOutputs] = 0x0100;
    EXPECT_EQ(mergeDeviceIoBits(bus.session()), 0);
    // The builder's model has no such table at first; the first merge makes it.
    const uint16_t table = model.header(ModelWord::ControllerDataOffset);
    ASSERT_NE(table, 0);
    // The table begins with one word for each address from 32 to 95, holding the entry's offset
    // from the table's start. These 64 words take 128 bytes, so no entry can begin before that.
    const uint16_t entry = table + model.word(table + 2u * (33 - 32));
    EXPECT_GE(entry, table + 128);
    // Reads the words from the model on each call, so the same lambda shows the entry before and
    // after the second merge.
    const auto entryWords = [&] {
        std::vector<uint16_t> words;
        for (uint16_t i = 0; i < 13; ++i) words.push_back(model.word(entry + 2u * i));
        return words;
    };
    // Outputs that are second poles are taken out of the output word: 0x8103 without 0x0003 leaves
    // 0x8100.
    EXPECT_THAT(entryWords(), ElementsAre(0x23, 0x00F0, 0, 0, 0, 0x8100, 0, 0x0003, 0, 0, 0, 0x0100, 0));

    selectDevice(2, 33 | 0x200, cursor, model);
    cursor.channel = 1;
    cursor.scratch[kScratchInputMask] = 0x0100;
    cursor.scratch[kScratchOutputMask] = 0x000C;
    cursor.scratch[kScratchSecondPoles] = 0x0008;
    cursor.scratch[kScratchUntestedOutputs] = 0x0004;
    // The second channel goes into the words that the entry already has, so nothing may be
    // allocated.
    const uint16_t free = model.freePointer();
    EXPECT_EQ(mergeDeviceIoBits(bus.session()), 0);
    EXPECT_EQ(model.freePointer(), free);  // the entry is there already
    // Only the words of channel 1 are new: 0x000C without the second pole 0x0008 leaves 0x0004.
    // The flag word gains bits 2 and 3 and goes from 0x23 to 0x2F, and the values of channel 0
    // stay.
    EXPECT_THAT(entryWords(),
                ElementsAre(0x2F, 0x00F0, 0x0100, 0, 0, 0x8100, 0x0004, 0x0003, 0x0008, 0, 0, 0x0100, 0x0004));

    // A device not in a group of the Project LD does not qualify; the
    // Project LD does unless it has no I/O.
    // (Selecting a device gives its record the default identification
    // words, so the model is taken after the selection.)
    selectDevice(3, 34, cursor, model);
    const auto before = bus.area().contents();
    EXPECT_EQ(mergeDeviceIoBits(bus.session()), 1);
    EXPECT_EQ(bus.area().contents(), before);
    // Device 40 now qualifies by being the Project LD itself.
    model.setHeader(ModelWord::ProjectLd, 40);
    selectDevice(4, 40, cursor, model);
    cursor.channel = 0;
    cursor.scratch[kScratchInputMask] = 1;
    EXPECT_EQ(mergeDeviceIoBits(bus.session()), 0);
    // The first input word follows the flag word, hence 2 bytes into the entry.
    EXPECT_EQ(model.word(table + model.word(table + 2u * (40 - 32)) + 2u), 1);
    // The changed usage stands for no I/O, so the same device that was just merged is now refused.
    bus.usage(40, 0x0C);
    EXPECT_EQ(mergeDeviceIoBits(bus.session()), 1);

    cursor.address = 96;
    EXPECT_EQ(mergeDeviceIoBits(bus.session()), 2);
}

// A display index that lies outside the used area holds nothing: the next
// device gets a new index, and nothing is written where the old one points.
TEST_F(BusEdit, DisplayIndexOutsideTheUsedAreaIsReplaced) {
    BusModelBuilder bus(4000);
    BusConfigModel& model = bus.model();
    bus.device(40, buskind::kIo);
    // Offset 3990 lies inside the area of 4000 bytes but above the free pointer, so the index is
    // readable memory and still not part of the model.
    model.setHeader(ModelWord::DisplayIndexOffset, 3990);
    // Covers the place the wrong offset points to and everything up to the end of the area.
    const auto tail = std::vector<uint8_t>(model.bytes().begin() + 3900, model.bytes().end());
    const auto lines = questionsDuring(8, [&] {
        EXPECT_NE(insertDeviceRecord(0, 0, deviceSource(41, buskind::kIo), {}, model), 0);
    });
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_THAT(line, HasSubstr("(AMOD_TAB)"));
    EXPECT_TRUE(model.inUse(model.header(ModelWord::DisplayIndexOffset), 4));
    // The new index starts empty. Device 40 is no longer listed, as its entry hung on the index
    // that was replaced, and so the count is 1.
    EXPECT_THAT(displayAddresses(model), ElementsAre(41));
    EXPECT_EQ(model.header(ModelWord::DeviceCount), 1);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), model.bytes().begin() + 3900));
}

// ---------------------------------------------------------------------------
// Room
// ---------------------------------------------------------------------------

TEST_F(BusEdit, FullModelRefusesAndStaysAsItWas) {
    // Small enough to fill up well before all 64 addresses are used.
    BusModelBuilder bus(3000);
    BusConfigModel& model = bus.model();
    const uint16_t kinds[] = {buskind::kIo, buskind::kLogicWithIo, buskind::kIoFourItems, buskind::kManagement};
    int entered = 0;
    for (uint16_t address = 32; address <= 95; ++address) {
        // Taken anew for every device, since it is not known beforehand which one will be refused.
        const auto before = bus.area().contents();
        const auto source = deviceSource(address, kinds[address % 4],
                                         {{2, "Device " + std::to_string(address)}, {4, "Hall 7"}});
        if (insertDeviceRecord(0, 0, source, {}, model) == 0) {
            EXPECT_THAT(messageLine(), HasSubstr("memory"));
            // A refusal must come before the first write: no pooled text, no table entry and no
            // moved free pointer may be left behind.
            EXPECT_EQ(bus.area().contents(), before);
            break;
        }
        ++entered;
    }
    // The two bounds make sure that the loop ended by a refusal and that the model had taken some
    // devices before it.
    EXPECT_GT(entered, 5);
    EXPECT_LT(entered, 64);
    clearMessageLines();

    // Nor does a group, an LD or the controller data go in.
    while (model.hasRoom(60)) model.allocate(2);
    const auto before = bus.area().contents();
    WordList group(3, std::vector<uint16_t>(20, 33));
    // Result 3 stands for no room, in contrast to 2 for a number out of range.
    EXPECT_EQ(storeGroup(group.list(), model), 3);
    clearMessageLines();
    WordList ld(40, std::vector<uint16_t>(20, 3));
    EXPECT_EQ(storeLdRecord(ld.list(), model), 3);
    clearMessageLines();
    EXPECT_EQ(bus.area().contents(), before);
    bus.usage(32, 0x80);
    // An 8-input/8-output device of a valid variant.
    model.setByte(deviceTableEntry(32, model) + 16u + 12u, 2);
    // (Selecting a device gives its record the default identification
    // words, so the model is taken after the selection.)
    selectDevice(0, 32, bus.cursor(), model);
    const auto selected = bus.area().contents();
    EXPECT_EQ(mergeDeviceIoBits(bus.session()), 3);
    EXPECT_THAT(messageLine(), HasSubstr("memory"));
    EXPECT_EQ(bus.area().contents(), selected);
}

TEST_F(BusEdit, SixtyFourDevicesAndThreeHundredTextsFit) {
    BusModelBuilder bus(30000);
    BusConfigModel& model = bus.model();
    // Kept to show later that both indexes have outgrown their first place and were moved.
    const uint16_t firstTextIndex = model.header(ModelWord::TextIndexOffset);
    const uint16_t firstDisplayIndex = model.header(ModelWord::DisplayIndexOffset);
    // Address and code make each name different, so no two texts share a pool entry and all 320
    // need one of their own.
    auto name = [](uint16_t address, uint8_t code) {
        return "T" + std::to_string(address) + "." + std::to_string(code);
    };
    const uint8_t codes[] = {2, 4, 16, 17, 18};
    for (uint16_t address = 32; address <= 95; ++address) {
        std::vector<std::pair<uint8_t, std::string>> texts;
        for (uint8_t code : codes) texts.emplace_back(code, name(address, code));
        ASSERT_NE(insertDeviceRecord(0, 0, deviceSource(address, buskind::kIo, texts), {}, model), 0) << address;
    }
    EXPECT_EQ(messageLine(), "");
    EXPECT_EQ(model.header(ModelWord::DeviceCount), 64);
    EXPECT_NE(model.header(ModelWord::TextIndexOffset), firstTextIndex);
    EXPECT_NE(model.header(ModelWord::DisplayIndexOffset), firstDisplayIndex);
    // The next free index: numbering starts at 2, and 64 devices with 5 texts each bring it to
    // 322.
    EXPECT_EQ(model.word(model.header(ModelWord::TextIndexOffset)), 2 + 64 * 5);
    std::vector<uint16_t> expectedOrder = {32};
    for (uint16_t address = 33; address <= 95; ++address) {
        // Position 0 puts a device behind the first, or at the end while
        // the list has fewer than three.
        expectedOrder.insert(expectedOrder.size() < 3 ? expectedOrder.end() : expectedOrder.begin() + 1, address);
    }
    EXPECT_THAT(displayAddresses(model), ElementsAreArray(expectedOrder));
    for (uint16_t address = 32; address <= 95; ++address) {
        for (uint8_t code : codes) {
            SCOPED_TRACE(name(address, code));
            // Read back only after all devices are in, so texts entered before the indexes moved
            // are checked as well.
            EXPECT_EQ(textOf(deviceText(static_cast<uint16_t>(0x6000 | code << 8 | address), model)),
                      name(address, code));
        }
    }
}

// ---------------------------------------------------------------------------
// A long random run
// ---------------------------------------------------------------------------

class RandomEdits {
public:
    // Keeps a reference to the builder, which has to live as long as this object. The generator is
    // seeded once and carries on from step to step.
    RandomEdits(BusModelBuilder& bus, uint32_t seed) : bus_(bus), random_(seed) {}

    // One edit operation, chosen at random.
    void step() {
        BusConfigModel& model = bus_.model();
        // Three of the ten numbers enter a device, so the model tends to fill up although most
        // other operations remove something.
        switch (pick(0, 9)) {
            case 0:
            case 1:
            case 2: {
                // The picks below use the fixed bounds 17 and 9 for these two arrays, so a value
                // added or removed here needs its bound changed too.
                static constexpr uint16_t kKinds[] = {
                    0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0302, 0x0305, 0x0009, 0x000F, 0x0012,
                    0x0420, 0x0820, 0x0C20, 0x0723, 0x0525, 0x0626, 0x0424, 0x0422};
                static constexpr uint8_t kCodes[] = {2, 4, 5, 7, 16, 17, 18, 22, 23, 3};
                std::vector<std::pair<uint8_t, std::string>> texts;
                // Up to three texts out of only 41 different ones, so equal texts meet often and
                // the pool has to share them.
                for (int i = pick(0, 3); i > 0; --i)
                    texts.emplace_back(kCodes[pick(0, 9)], "Text " + std::to_string(pick(0, 40)));
                // About one record in six gets an extension, of 2 to 40 bytes and always an even
                // number.
                const auto source = deviceSource(address(), kKinds[pick(0, 17)], texts,
                                                 pick(0, 5) == 0 ? static_cast<uint16_t>(2 * pick(1, 20)) : 0);
                // Positions up to 70 go beyond the 64 devices there can be. The result is not
                // looked at here; the test reads the message line and the tables after each step.
                insertDeviceRecord(0, static_cast<uint16_t>(pick(0, 70)), source, {}, model);
                break;
            }
            case 3: deleteDevice(static_cast<uint16_t>(address() | side()), model); break;
            case 4:
                removeDeviceFromGroups(static_cast<uint16_t>(address() | side() | (pick(0, 1) ? kAllSides : 0)),
                                       model);
                break;
            case 5: {
                // Numbers 32 and 33 are outside the valid range, and a list that stays empty asks
                // for the group to be removed.
                WordList group(static_cast<uint16_t>(pick(0, 33)), {});
                for (int i = pick(0, 4); i > 0; --i) group.list().append(static_cast<uint16_t>(address() | side()));
                storeGroup(group.list(), model);
                break;
            }
            case 6: {
                WordList ld(address(), {});
                // One group word in ten has the number 63, for which no group can exist; the
                // others range from 0 to 31. With no words at all the record asks for removal.
                for (int i = pick(0, 3); i > 0; --i)
                    ld.list().append(static_cast<uint16_t>((pick(0, 9) == 0 ? 63 : pick(0, 31)) |
                                                           (pick(0, 1) ? kSlaveAccess : 0)));
                storeLdRecord(ld.list(), model);
                break;
            }
            case 7: removeGroup(static_cast<uint16_t>(pick(0, 34)), model); break;
            // Reaches two addresses beyond each end of the valid range from 32 to 95.
            case 8: removeLdEntry(static_cast<uint16_t>(pick(30, 97)), model); break;
            case 9: {
                WordList scratch(200);
                assignGroupToSingleLd(static_cast<uint16_t>(pick(0, 31)), scratch.list(), bus_.session());
                break;
            }
        }
    }

private:
    // Both bounds are included. The standard fixes the numbers of mt19937 but not how the
    // distribution uses them, so one seed may give another run with another standard library.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    uint16_t address() { return static_cast<uint16_t>(pick(32, 95)); }
    uint16_t side() {
        // The last value sets both side bits at once.
        static constexpr uint16_t kSides[] = {0, 0x100, 0x200, 0x300};
        return kSides[pick(0, 3)];
    }

    BusModelBuilder& bus_;
    std::mt19937 random_;
};

// The tables of the model agree with each other and point into its used
// area; "" when they do, else what is wrong.
std::string modelFault(const BusConfigModel& model) {
    const uint16_t free = model.freePointer();
    // The header takes the first 46 bytes, so nothing may point below it. The sum is made in 32
    // bits; in 16 bits an offset near the top would wrap to a small value and pass.
    auto inside = [&](uint16_t offset, uint32_t bytes) { return offset >= 46 && offset + bytes <= free; };
    if (free > model.capacity()) return "free pointer beyond the area";
    for (ModelWord table : {ModelWord::DeviceTableOffset, ModelWord::GroupTableOffset, ModelWord::LdListOffset,
                            ModelWord::DisplayIndexOffset, ModelWord::TextIndexOffset})
        if (!inside(model.header(table), 4)) return "a table outside the used area";

    // Multisets, so that a device listed twice in the display index does not pass for one listed
    // once.
    std::multiset<uint16_t> tableDevices, listedDevices;
    const uint16_t devices = model.header(ModelWord::DeviceTableOffset);
    for (uint16_t a = 32; a <= 95; ++a) {
        const uint16_t record = model.word(devices + 2u * (a - 32));
        // A zero offset marks an address without a device.
        if (record == 0) continue;
        if (!inside(record, deviceRecordSize(model.word(record + 2u)))) return "a device record outside";
        tableDevices.insert(a);
    }
    const uint16_t display = model.header(ModelWord::DisplayIndexOffset);
    const uint16_t count = model.word(display);
    if (count != model.header(ModelWord::DeviceCount)) return "deviceCount differs from the display index";
    if (!inside(display, 2u * (count + 1u))) return "the display index outside";
    // Word 0 is the count, so the entries begin at word 1.
    for (uint16_t i = 1; i <= count; ++i) {
        const uint16_t entry = model.word(display + 2u * i);
        if (!inside(entry, kDisplayEntryBytes)) return "a display entry outside";
        // The entry's word may carry more than the address, and only the address bits can be
        // compared with the device table.
        listedDevices.insert(model.word(entry) & kAddressBits);
    }
    if (tableDevices != listedDevices) return "the device table and the display index differ";

    const uint16_t groups = model.header(ModelWord::GroupTableOffset);
    for (uint16_t g = 0; g < 32; ++g) {
        const uint16_t record = model.word(groups + 2u * g);
        if (record == 0) continue;
        if (!inside(record, 4u + 2u * model.word(record + 2u))) return "a group record outside";
        // Whatever removes the last member has to remove the group as well.
        if (model.word(record + 2u) == 0) return "a group without members";
    }
    const uint16_t lds = model.header(ModelWord::LdListOffset);
    const uint16_t first = model.word(lds);
    // This word is the next free slot: 1 for an empty list, and 65 when all 64 addresses have an
    // entry.
    if (first < 1 || first > 65) return "the LD list's count";
    for (uint16_t slot = 1; slot < first; ++slot) {
        const uint16_t record = model.word(lds + 2u * slot);
        if (record == 0 || !inside(record, 4u + 2u * model.word(record + 2u))) return "an LD entry outside";
        if (model.word(record + 2u) == 0) return "an LD entry without group words";
    }
    const uint16_t texts = model.header(ModelWord::TextIndexOffset);
    const uint16_t next = model.word(texts);
    // Words 0 and 1 are the next free index and the capacity, so the first can be neither below 2
    // nor above the second.
    if (next < 2 || next > model.word(texts + 2u) || !inside(texts, 2u * next)) return "the text index";
    // The offsets point at the first letter and the reference count lies one byte before it, hence
    // the 1 taken off. The shortest text still needs two bytes, the count and the terminator.
    for (uint16_t i = 2; i < next; ++i)
        if (!inside(static_cast<uint16_t>(model.word(texts + 2u * i) - 1), 2)) return "a pooled text outside";
    return "";
}

TEST_F(BusEdit, RandomEditsKeepTheModelConsistent) {
    for (size_t bytes : {4096u, 30720u}) {
        SCOPED_TRACE(bytes);
        BusModelBuilder bus(bytes);
        RandomEdits edits(bus, 20240611u + static_cast<uint32_t>(bytes));
        // Counted for one area size only, so each of the two runs has to show a refusal and a
        // restart of its own.
        int refused = 0;
        int stepsFull = 0;
        int restarts = 0;
        for (int step = 0; step < 3000; ++step) {
            // A step is known to be refused only after it has run, so the area is copied before
            // every one.
            const auto before = bus.area().contents();
            edits.step();
            if (lastMessageNumber() != 0) {
                // Lack of memory is the only refusal that may put up a message; numbers and
                // addresses out of range are turned down by their result alone.
                ASSERT_THAT(messageLine(), HasSubstr("memory")) << "step " << step;
                ASSERT_EQ(bus.area().contents(), before) << "step " << step;
                ++refused;
                // A message left standing would make the next step look refused too.
                clearMessageLines();
            }
            // A model that has stayed full for a while starts afresh, as a
            // session does when it reads its configuration again.
            if (!bus.model().hasRoom(200) && ++stepsFull == 100) {
                ASSERT_TRUE(buildFreshModel(bus.model()));
                stepsFull = 0;
                ++restarts;
            }
            // Checked after every step, refused or not, so that a failure names the very step that
            // broke the tables.
            const std::string fault = modelFault(bus.model());
            ASSERT_EQ(fault, "") << "step " << step;
            // Catches writes beyond the ends of the area, which the table check cannot see.
            ASSERT_TRUE(bus.area().guardsIntact()) << "step " << step;
        }
        // The small area fills and refuses; the large one takes the run.
        EXPECT_GT(refused, 0);
        EXPECT_GT(restarts, 0);
    }
}

}  // namespace
