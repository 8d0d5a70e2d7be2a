// The questions of groups, logic devices and device sides: the list
// builder's modes with their sorting, the group of a device side with the
// removal of devices that are gone, the LD access test with the removal of
// stale groups, the device side list and the masters of a group.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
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
using testing_support::WordList;
namespace buskind = testing_support::buskind;

class BusLists : public testing_support::BusScreenFixture {};

// The whole list, header words included.
std::vector<uint16_t> listWords(const BusList& list) {
    // The first word of a list repeats its length and the second holds its key, so a list without
    // entries reads {2, key}. The expected lists in the tests are written out in that form.
    std::vector<uint16_t> words;
    for (uint16_t i = 0; i < list.used(); ++i) words.push_back(list.word(i));
    return words;
}

// Each case builds a model of its own, so the order in which its setup adds devices and LDs shows
// in the unsorted results. In the mode, the high byte picks the question, 0x010 asks for sorting
// and 0x020 for one word per group; bit 11 (0x800) widens the device list and the list of a
// group's LDs.
TEST_F(BusLists, ListModes) {
    const struct {
        const char* what;
        std::function<void(BusModelBuilder&)> setup;
        uint16_t mode, key;
        std::vector<uint16_t> expected;
    } cases[] = {
        {"a group with a lone master gives no pair",
         [](BusModelBuilder& b) { b.device(33, buskind::kIo).device(40, buskind::kLogic).group(3, {33}).ld(40, {3}); },
         0x000, 0, {2, 0}},
        {"a group with a lone slave gives one pair",
         [](BusModelBuilder& b) {
             // 0x83 is group 3 with 0x80 added for slave access, and 0x428 is LD 40 (0x28) with
             // 0x400 added. Unlike the lone master of the case before, a lone slave is listed.
             b.device(33, buskind::kIo).device(40, buskind::kLogic).group(3, {33}).ld(40, {3 | kSlaveAccess});
         },
         0x000, 0, {4, 0, 0x83, 0x428}},
        {"two pairs stay unsorted",
         [](BusModelBuilder& b) {
             // The sort bit is set, yet 0x84 stays in front of 0x83: two pairs keep the order in
             // which the LDs were stored. The same mode does sort in the next case, which has
             // three.
             b.group(3, {33}).group(4, {34}).ld(40, {4 | kSlaveAccess}).ld(41, {3 | kSlaveAccess});
         },
         0x010, 0, {6, 0, 0x84, 0x428, 0x83, 0x429}},
        {"three pairs are sorted by group",
         [](BusModelBuilder& b) {
             // Stored order would give 0x84/0x428, 0x85/0x428, 0x83/0x429. The sort goes by the
             // first word and moves whole pairs, so 0x429 travels to the front together with 0x83.
             b.group(3, {33}).group(4, {34}).group(5, {35});
             b.ld(40, {4 | kSlaveAccess, 5 | kSlaveAccess}).ld(41, {3 | kSlaveAccess});
         },
         0x010, 0, {8, 0, 0x83, 0x429, 0x84, 0x428, 0x85, 0x428}},
        {"three pairs unsorted without a sort",
         [](BusModelBuilder& b) {
             // The same model without 0x010: the pairs follow the LDs, both groups of LD 40 first
             // and then the one of LD 41.
             b.group(3, {33}).group(4, {34}).group(5, {35});
             b.ld(40, {4 | kSlaveAccess, 5 | kSlaveAccess}).ld(41, {3 | kSlaveAccess});
         },
         0x000, 0, {8, 0, 0x84, 0x428, 0x85, 0x428, 0x83, 0x429}},
        {"pairs of a master and a slave; groups without record and 63 give none",
         [](BusModelBuilder& b) { b.group(2, {33}).ld(41, {2 | kSlaveAccess, 6}).ld(40, {63, 2}); },
         0x000, 0, {6, 0, 0x82, 0x429, 0x02, 0x428}},
        {"group words of an LD sorted, each group once with its smallest word",
         [](BusModelBuilder& b) { b.ld(40, {5, 3 | kSlaveAccess, 63, 3, 5}); }, 0x430, 40, {4, 40, 3, 5}},
        {"group words of an LD, each word once",
         [](BusModelBuilder& b) { b.ld(40, {5, 3 | kSlaveAccess, 63, 3, 5}); }, 0x400, 40, {5, 40, 5, 0x1003, 3}},
        {"group words of an LD sorted, every word", [](BusModelBuilder& b) { b.ld(40, {5, 0x1003, 3}); }, 0x410,
         40, {5, 40, 3, 5, 0x1003}},
        {"all groups of a model without groups", [](BusModelBuilder&) {}, 0x700, 0x7FFF, {2, 0x7FFF}},
        {"all groups", [](BusModelBuilder& b) { b.group(5, {33}).group(3, {34}); }, 0x700, 0x7FFF, {4, 0x7FFF, 3, 5}},
        {"members of a group", [](BusModelBuilder& b) { b.group(3, {34 | 0x200, 33, 0x1129}); }, 0x700, 3,
         {5, 3, 0x222, 33, 0x1129}},
        {"members sorted", [](BusModelBuilder& b) { b.group(3, {34 | 0x200, 33, 0x1129}); }, 0x710, 3,
         {5, 3, 33, 0x222, 0x1129}},
        {"I/O devices in display order",
         [](BusModelBuilder& b) {
             // Device 33 is 0x21 and 34 is 0x22, each with the first side's 0x100. Logic device 41
             // has I/O of its own but stays out of this list until bit 11 is set.
             b.device(33, buskind::kIo).device(41, buskind::kLogicWithIo).device(40, buskind::kLogic);
             b.device(34, buskind::kIoTwoItems);
         },
         0x100, 0, {4, 0, 0x121, 0x122}},
        {"devices with the sides of logic devices (bit 11)",
         [](BusModelBuilder& b) {
             // For device 41 (0x29) the second side, 0x229, comes before the first, 0x129. Device
             // 45 (0x2D) adds its first side alone, and 40, a plain logic device, adds nothing.
             b.device(33, buskind::kIo).device(41, buskind::kLogicWithIo).device(40, buskind::kLogic);
             b.device(34, buskind::kIoTwoItems).device(45, buskind::kLogicFirstSide);
         },
         0x900, 0, {7, 0, 0x121, 0x229, 0x129, 0x122, 0x12D}},
        {"masters of a group, each LD once",
         [](BusModelBuilder& b) { b.ld(40, {3}).ld(41, {3 | kSlaveAccess}).ld(43, {3, 3}).ld(44, {4}); }, 0x200,
         3, {4, 3, 40, 43}},
        {"slaves of a group",
         [](BusModelBuilder& b) { b.ld(40, {3}).ld(41, {3 | kSlaveAccess}).ld(43, {3, 3}).ld(44, {4}); }, 0x300,
         3, {3, 3, 41}},
        {"every LD of a group (bit 11)",
         [](BusModelBuilder& b) { b.ld(40, {3}).ld(41, {3 | kSlaveAccess}).ld(43, {3, 3}).ld(44, {4}); }, 0xB00,
         3, {5, 3, 40, 41, 43}},
        {"devices that may be Project LD, by address",
         [](BusModelBuilder& b) {
             // Address order needs no sort bit here: 41 is added before 40 and still comes after
             // it. The management device 42 and the I/O device 33 are left out.
             b.device(42, buskind::kManagement).device(41, buskind::kLogicWithIo).device(33, buskind::kIo);
             b.device(40, buskind::kLogic).device(43, 0x0C20);
         },
         0x500, 0, {5, 0, 40, 41, 43}},
        {"groups used by LDs, each once with the slave flag",
         [](BusModelBuilder& b) { b.ld(40, {3, 5 | kSlaveAccess, 63}).ld(41, {3 | kSlaveAccess, 4}); }, 0x600, 0,
         {5, 0, 0x1003, 0x1005, 0x1004}},
        {"groups used by LDs, sorted", [](BusModelBuilder& b) { b.ld(40, {3, 5, 63}).ld(41, {4}); }, 0x610, 0,
         {5, 0, 0x1003, 0x1004, 0x1005}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BusModelBuilder bus(4000);
        c.setup(bus);
        WordList list(200);
        EXPECT_EQ(buildBusList(c.mode, c.key, bus.model(), list.list()), 0);
        EXPECT_THAT(listWords(list.list()), ElementsAreArray(c.expected));
    }
    // A list that runs out of room is reported by a message while the words already in it still
    // look right, so the message line is checked as well as the lists.
    EXPECT_EQ(messageLine(), "");
}

// The side bits of the address word steer the question: 0x100 and 0x200 name a side, and both
// together (0x300) also ask to remove the member words of a device that no longer exists.
TEST_F(BusLists, GroupOfADeviceSide) {
    BusModelBuilder bus;
    bus.device(41, buskind::kLogicWithIo).device(33, buskind::kIo).device(34, buskind::kIo);
    // The logic device's second side lies in group 2, its first in group 5.
    bus.group(2, {34, 41 | 0x200}).group(5, {41 | 0x100}).group(6, {33 | 0x100, 34});
    BusConfigModel& model = bus.model();
    // Address word and expected group. Without side bits the two-sided device 41 matches nothing,
    // although both its sides are in groups. Device 34 is a member of groups 2 and 6, and the
    // answer is the first of them, 2.
    const uint16_t cases[][2] = {
        {41 | 0x100, 5}, {41 | 0x200, 2}, {41, kNoGroup}, {41 | 0x400, kNoGroup},
        // A one-sided device matches on any member word.
        {33 | 0x100, 6}, {33 | 0x200, 6}, {34, 2}, {35 | 0x100, kNoGroup},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "address word 0x" << c[0]);
        EXPECT_EQ(groupOfDevice(c[0], model), c[1]);
    }

    // A member whose device is gone: group 63; the remove request takes
    // every member word of it out of every group.
    setDeviceTableEntry(34, 0, model);
    // The table entry was cleared directly, so the member words of 34 are still in groups 2 and 6.
    // A plain question reports them as group 63 and leaves them there; the member check two lines
    // down proves that nothing was removed yet.
    EXPECT_EQ(groupOfDevice(34 | 0x100, model), kUnusedGroupNumber);
    EXPECT_EQ(groupOfDevice(41 | 0x300, model), kNoGroup);  // a device that exists is not removed
    EXPECT_THAT(testing_support::groupMembers(2, model), ElementsAre(34, 41 | 0x200));
    EXPECT_EQ(groupOfDevice(34 | 0x300, model), kNoGroup);
    EXPECT_THAT(testing_support::groupMembers(2, model), ElementsAre(41 | 0x200));
    EXPECT_THAT(testing_support::groupMembers(6, model), ElementsAre(33 | 0x100));
    // Both member words of group 7 belong to the missing device, so one remove request has to take
    // out the two of them and then drop the empty group record.
    bus.group(7, {34, 34 | 0x200});
    EXPECT_EQ(groupOfDevice(34 | 0x300, model), kNoGroup);
    EXPECT_EQ(groupRecordAt(7, model), 0);  // left with no member, the group went
    EXPECT_EQ(groupOfDevice(34 | 0x100, model), kNoGroup);
}

// The answer is made of bits: 0x100 says that the LD has a record, 0x004 that the group is in it,
// and 0x1000 that the access is as slave. For group 4 and LD 40 that gives 0x1104; LD 44 has no
// record and gives 0.
TEST_F(BusLists, LdAccessAndStaleGroupWords) {
    BusModelBuilder bus;
    bus.group(3, {33}).group(4, {34}).group(7, {35});
    // Group 9 never gets a record in this model, so the cleanup below has to drop it from LD 40
    // along with the deleted group 4.
    bus.ld(40, {3, 4 | kSlaveAccess, 63, 7, 9}).ld(41, {4}).ld(42, {}).ld(43, {7, 4});
    BusConfigModel& model = bus.model();
    const uint16_t cases[][3] = {
        {3, 40, 0x104}, {4, 40, 0x1104}, {5, 40, 0x100}, {3, 41, 0x100}, {3, 42, 0x100}, {3, 44, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c[0] << ", LD " << c[1]);
        EXPECT_EQ(ldGroupAccess(c[0], c[1], model), c[2]);
    }

    // Group 4 was deleted: its words go from every LD, an LD left with no
    // group word leaves its slot empty, and 63 stays.
    setGroupTableEntry(4, 0, model);
    // LD number 96 does not ask for access but starts the cleanup of all LD records, and the
    // result is 0.
    EXPECT_EQ(ldGroupAccess(0, 96, model), 0);
    EXPECT_THAT(testing_support::ldGroupWords(40, model), ElementsAre(3, 63, 7));
    EXPECT_THAT(testing_support::ldGroupWords(43, model), ElementsAre(7));
    EXPECT_EQ(ldRecordAt(2, model), 0);  // LD 41
    EXPECT_EQ(ldRecordAt(3, model), 0);  // LD 42 had none
    // Emptied slots are not closed up: the count stays 4, so LD 43 keeps its place behind the two
    // empty ones.
    EXPECT_EQ(ldListEntries(model), 4);
    EXPECT_EQ(ldGroupAccess(4, 41, model), 0);
}

TEST_F(BusLists, DeviceSideLists) {
    BusModelBuilder bus;
    bus.device(33, buskind::kIo).device(34, buskind::kIoTwoItems).device(41, buskind::kLogicWithIo);
    bus.device(42, buskind::kManagement).device(40, buskind::kLogic);
    // These memberships show up in the first word of each pair below. Its low byte is the group of
    // the side, 0x501, 0x502 and 0x505 for the three sides stored here, and 0x520 stands for a
    // side in no group.
    bus.group(1, {33 | 0x100}).group(2, {34 | 0x200}).group(5, {41 | 0x100});
    const struct {
        uint16_t selector, sideMode;
        std::vector<uint16_t> expected;
    } cases[] = {
        // Every side of every device, by the sub value of its class.
        {0, 0x100, {16, 0,     0x501, 0x121, 0x520, 0x122, 0x502, 0x222, 0x505,
                    0x129, 0x520, 0x229, 0x520, 0x12A, 0x520, 0x128}},
        // The devices that have the asked side (their kind's side bits).
        {0x400, 0x400, {6, 0x400, 0x520, 0x429, 0x520, 0x428}},
        {0x800, 0x800, {4, 0x800, 0x520, 0x82A}},
        {0x300, 0x300, {8, 0x300, 0x501, 0x121, 0x520, 0x322, 0x520, 0x329}},
        // A logic device's address with sides above 0x200 asks for those.
        {41 | 0x400, 0x400, {6, 0x429, 0x520, 0x429, 0x520, 0x428}},
        // An I/O device's address keeps all sides.
        {33 | 0x400, 0x100, {16, 0x421, 0x501, 0x121, 0x520, 0x122, 0x502, 0x222, 0x505,
                             0x129, 0x520, 0x229, 0x520, 0x12A, 0x520, 0x128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "selector 0x" << c.selector);
        WordList list(200);
        // The return value is the side mode really used. It differs from the selector when that
        // holds an address: 41 | 0x400 gives 0x400, but 33 | 0x400 falls back to 0x100.
        EXPECT_EQ(buildDeviceSideList(c.selector, list.list(), bus.model()), c.sideMode);
        EXPECT_THAT(listWords(list.list()), ElementsAreArray(c.expected));
    }
    // Nothing was removed on the way.
    EXPECT_THAT(testing_support::groupMembers(2, bus.model()), ElementsAre(34 | 0x200));
}

// The list being edited takes the place of the stored record of its LD. LD 41 is stored as slave
// but edited to master, so it is added after 40 and 43; LD 40 is edited to slave and drops out.
TEST_F(BusLists, MastersOfAGroupWithTheLdBeingEdited) {
    BusModelBuilder bus;
    bus.ld(40, {3}).ld(41, {3 | kSlaveAccess}).ld(43, {4, 3});
    const struct {
        uint16_t ld;
        std::vector<uint16_t> current, expected;
    } cases[] = {
        {41, {3}, {5, 3, 40, 43, 41}},
        {40, {3 | kSlaveAccess}, {3, 3, 43}},
        {44, {}, {4, 3, 40, 43}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ld);
        WordList current(c.ld, c.current);
        WordList out(100);
        // The count returned leaves out the two header words.
        EXPECT_EQ(listGroupMasters(3, current.list(), out.list(), bus.model()), c.expected.size() - 2);
        EXPECT_THAT(listWords(out.list()), ElementsAreArray(c.expected));
    }
}

// A list never grows past its room: filling it beyond is an internal error.
TEST_F(BusLists, ListsStopAtTheirRoom) {
    BusModelBuilder bus;
    // Six logic devices would need 2 + 6 = 8 words, so a list of four words has room for 40 and 41
    // only.
    for (uint16_t address = 40; address < 46; ++address) bus.device(address, buskind::kLogic);
    WordList small(4);
    buildBusList(0x500, 0, bus.model(), small.list());
    EXPECT_THAT(listWords(small.list()), ElementsAre(4, 0, 40, 41));
    EXPECT_THAT(messageLine(), HasSubstr("lists: buildBusList"));
    // Without this the message of the first list could satisfy the check for the second.
    clearMessageLines();

    // Two header words and one pair use four of the five words. The next pair is left out whole
    // instead of being cut, so the length stays 4.
    WordList pairs(5);  // room for one pair and a half
    buildDeviceSideList(0, pairs.list(), bus.model());
    EXPECT_THAT(listWords(pairs.list()), ElementsAre(4, 0, 0x520, 0x128));
    EXPECT_THAT(messageLine(), HasSubstr("lists: buildDeviceSideList"));
}

}  // namespace
