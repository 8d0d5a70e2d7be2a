// The comparison of the controller's blocks with the project against the
// controller simulator: the pair list, long data blocks read in fragments,
// the blocks that are never fetched, sending newer blocks from the list,
// and the single comparison of one block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link/compare.h"
#include "link/link.h"
#include "link/messages.h"
#include "linkproject.h"
#include "online_fixture.h"
#include "platform/calltrace.h"
#include "programkind.h"
#include "projectpair.h"
#include "shell/byteorder.h"
#include "shell/sharedstate.h"
#include "ui/popupmenu.h"

using namespace testing_support;
using namespace testing_support::keys;

namespace {

const plat::InputEvent kF3 = keyEvent(0, 61);
const plat::InputEvent kF5 = keyEvent(0, 63);

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The image of a block file as the controller keeps it: the file header
// left off, the words in the controller's order.
std::vector<uint8_t> controllerImage(const std::string& file) {
    std::vector<uint16_t> words((file.size() - 32) / 2);
    std::memcpy(words.data(), file.data() + 32, words.size() * 2);
    swapBlockToController(words.data(), words.size());
    std::vector<uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// A standard data block of `count` data words (type 0xC0) whose word i is
// value(i).
template <typename F>
std::string longDataBlock(const std::string& name, int count, F value) {
    const ProgramKind scope(kSt);
    const auto units = static_cast<uint8_t>((count + 3) / 4);
    std::vector<uint16_t> words = blockHeader(dataBlockFlags(kSt), units, identityOf(name));
    for (int i = 0; i < units * 2; ++i) {
        const int first = 2 * i;
        words.push_back(static_cast<uint16_t>((first < count ? 0xC0 : 0) | (first + 1 < count ? 0xC000 : 0)));
    }
    for (int i = 0; i < units * 4; ++i) words.push_back(i < count ? value(i) : 0);
    sealImage(words, true);
    return blockFile(kSt, words);
}

// A program block with three statements behind the changed one, so that
// its check word covers it; `stamp` in header word 7.
std::string programBlock(const std::string& name, uint16_t operand, uint16_t stamp = 0) {
    const ProgramKind scope(kSt);
    std::vector<Unit> units = {{0x1000, operand}, {0, 0}, {0, 0}, {0, 0}, {0xF400, 0}};
    std::vector<uint16_t> words = programImage(identityOf(name), {}, units);
    words[7] = stamp;
    sealImage(words, false);
    return blockFile(kSt, words);
}

class ControllerCompare : public ProjectPair {
protected:
    ControllerCompare() : line(config()) {}
    static sim::Config config() {
        sim::Config c;
        c.failSafe = false;
        return c;
    }
    void SetUp() override {
        ProjectPair::SetUp();
        ASSERT_TRUE(line.open(session()));
        blockStateRecord(&line.context);
        for (uint16_t menu : {12, 13}) kept_.push_back(*popupMenuTable[menu]);
        plat::clearCallTrace();
    }
    void TearDown() override {
        static const RequestContext kNoContext{};
        blockStateRecord(&kNoContext);
        *popupMenuTable[12] = kept_[0];
        *popupMenuTable[13] = kept_[1];
        line.close();
        ProjectPair::TearDown();
    }
    // Both sides: the project's file and the controller's image.
    void project(const std::string& name, const std::string& file) { writeProjectFile(name + ".BIN", file); }
    void controller(const std::string& name, const std::string& file) {
        const uint16_t id = identityOf(name);
        line.sim.putBlock(static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), controllerImage(file));
    }
    uint32_t run(std::vector<plat::InputEvent> keys) {
        for (uint16_t menu : {12, 13}) popupMenuTable[menu]->column = popupMenuTable[menu]->row = 0;
        feedKeys(std::move(keys));
        const uint32_t result = compareBlocks(2, context(), 0, line.context);
        EXPECT_TRUE(allKeysTaken());
        return result;
    }
    std::string listScreen() const {
        for (const std::string& s : waitScreens)
            if (contains(s, " DIFFERENCE TABLE ")) return s;
        return {};
    }
    // The ids the workstation asked the controller for with request 11.
    std::vector<uint16_t> fetched() const {
        std::vector<uint16_t> ids;
        for (const auto& f : line.sim.receivedFrames())
            if (f.code() == 11 && f.data.size() >= 2) ids.push_back(static_cast<uint16_t>(f.data[0] << 8 | f.data[1]));
        return ids;
    }

    ProgramKind kind_{kSt};
    online_test::ControllerLine line;
    std::vector<MenuRecord> kept_;
};

TEST_F(ControllerCompare, PairListOfAllBlocks) {
    const std::string ob1 = programBlock("OB001", 1);
    project("OB001", ob1);
    controller("OB001", ob1);
    project("PB002", programBlock("PB002", 1));
    controller("PB002", programBlock("PB002", 2));
    controller("FB003", programBlock("FB003", 1));
    project("SB004", programBlock("SB004", 1));

    EXPECT_EQ(run({kEnter, kEsc}), 1u);
    const std::string list = listScreen();
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(contains(list, "ZLK")) << list;
    EXPECT_TRUE(contains(list, "PB002  00.00.00 00:00  \xB3 PB002  00.00.00 00:00")) << list;
    EXPECT_TRUE(contains(list, "-----  -------- -----  \xB3 FB003")) << list;
    EXPECT_TRUE(contains(list, "SB004  00.00.00 00:00  \xB3 -----  -------- -----")) << list;
    EXPECT_FALSE(contains(list, "OB001")) << list;
}

TEST_F(ControllerCompare, LongDataBlockIsNeverEqualFromBytesThatDidNotCome) {
    // DB009 to DB011 hold 600 data words: more than one reply fragment.
    // DB009 differs in its first word, DB011 only in its last word, DB010
    // not at all.  DB009's image leaves the bytes behind that DB011's
    // project block holds: taken for DB011's, they would make it equal.
    auto plain = [](int i) { return static_cast<uint16_t>(i * 3); };
    auto lastChanged = [](int i) { return static_cast<uint16_t>(i == 599 ? 1 : i * 3); };
    project("DB009", longDataBlock("DB009", 600, plain));
    controller("DB009", longDataBlock("DB009", 600, [](int i) { return static_cast<uint16_t>(i == 0 ? 999 : i * 3); }));
    project("DB010", longDataBlock("DB010", 600, plain));
    controller("DB010", longDataBlock("DB010", 600, plain));
    project("DB011", longDataBlock("DB011", 600, plain));
    controller("DB011", longDataBlock("DB011", 600, lastChanged));

    EXPECT_EQ(run({kEnter, kEsc}), 1u);
    const std::string list = listScreen();
    EXPECT_TRUE(contains(list, "DB009")) << list;
    EXPECT_TRUE(contains(list, "DB011")) << list;
    EXPECT_FALSE(contains(list, "DB010")) << list;
}

TEST_F(ControllerCompare, StandardDb1ToDb3AreNeverFetched) {
    for (const char* name : {"DB001", "DB002", "DB003", "DB004"}) {
        project(name, dataBlockOfKind(kSt, name));
        controller(name, dataBlockOfKind(kSt, name));
    }
    EXPECT_EQ(run({kEnter, kEsc}), 1u);
    const std::vector<uint16_t> ids = fetched();
    for (uint16_t id : {0x0801, 0x0802, 0x0803})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << id;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x0804), 1);
    // Unreadable on the controller's side, they are listed as differing.
    EXPECT_TRUE(contains(listScreen(), "DB001")) << listScreen();
    EXPECT_FALSE(contains(listScreen(), "DB004")) << listScreen();
}

TEST_F(ControllerCompare, SendsNewerAndMissingBlocks) {
    // PB002 is newer in the project, PB003 older, FB004 missing in the
    // controller.
    project("PB002", programBlock("PB002", 1, 200));
    controller("PB002", programBlock("PB002", 2, 100));
    project("PB003", programBlock("PB003", 1, 100));
    controller("PB003", programBlock("PB003", 2, 200));
    project("FB004", programBlock("FB004", 1));

    // 565: its default, no (ask for each); 704 for PB002: its default, yes.
    // FB004 goes without a question, PB003 not at all.
    EXPECT_EQ(run({kEnter, kF3, kEnter, kEnter, kEsc}), 1u);
    EXPECT_EQ(line.sim.block(0x20, 2), controllerImage(programBlock("PB002", 1, 200)));
    EXPECT_EQ(line.sim.block(0x40, 4), controllerImage(programBlock("FB004", 1)));
    EXPECT_EQ(line.sim.block(0x20, 3), controllerImage(programBlock("PB003", 2, 200)));
}

TEST_F(ControllerCompare, SendAllWithoutAskingAndRefusedOverwrite) {
    project("PB002", programBlock("PB002", 1, 200));
    controller("PB002", programBlock("PB002", 2, 100));
    project("PB005", programBlock("PB005", 1, 200));
    controller("PB005", programBlock("PB005", 2, 100));
    // 565 yes: both go without 704.
    EXPECT_EQ(run({kEnter, kF3, kYes, kEnter, kEsc}), 1u);
    EXPECT_EQ(line.sim.block(0x20, 2), controllerImage(programBlock("PB002", 1, 200)));
    EXPECT_EQ(line.sim.block(0x20, 5), controllerImage(programBlock("PB005", 1, 200)));

    // 565 no, then 704 no: nothing is overwritten.
    controller("PB002", programBlock("PB002", 2, 100));
    EXPECT_EQ(run({kEnter, kF3, kEnter, kNo, kEnter, kEsc}), 1u);
    EXPECT_EQ(line.sim.block(0x20, 2), controllerImage(programBlock("PB002", 2, 100)));
}

TEST_F(ControllerCompare, SingleViewOfOneBlock) {
    project("PB002", programBlock("PB002", 1));
    controller("PB002", programBlock("PB002", 2));
    // Menu 12: "2,PB in ZLK <=> PB in project" is the eighth item; the
    // selection of the controller's PBs; menu 13: all differences.
    std::vector<plat::InputEvent> keys(7, kDown);
    keys.insert(keys.end(), {kEnter, kEnter, kDown, kEnter, kEsc});
    EXPECT_EQ(run(keys), 1u);
    std::string single;
    for (const std::string& s : waitScreens)
        if (contains(s, " SEG/DW difference ")) single = s;
    ASSERT_FALSE(single.empty());
    EXPECT_TRUE(contains(single, "ZLK")) << single;
    EXPECT_TRUE(contains(single, "PB002  00.00.00 00:00  \xB3 PB002")) << single;
    EXPECT_TRUE(contains(single, "----")) << single;
}

}  // namespace

namespace {

// The fail-safe program: the controller's linked program against the
// project's linked program file.
class ControllerProgramCompare : public LinkProjectFixture {
protected:
    void SetUp() override {
        LinkProjectFixture::SetUp();
        ASSERT_TRUE(line.open(session()));
        writeRootBlocks();
    }
    void TearDown() override {
        line.close();
        LinkProjectFixture::TearDown();
    }
    // Links the project and leaves the report (F9), after the keys that
    // answer the questions before the link.
    void linkProgram(std::vector<plat::InputEvent> answers = {}) {
        answers.push_back(keyEvent(0, 67));
        feedKeys(std::move(answers));
        ASSERT_EQ(link(100), 1);
        clearMessageLines();
    }
    // The controller holds the program of the project's file as it is now.
    void transferred() {
        const std::string file = linkedFile();
        ASSERT_GE(file.size(), 64u);
        line.sim.setLinkHeader(std::vector<uint8_t>(file.begin() + 32, file.begin() + 64));
    }
    // compareBlocks in mode 4; the comparison's help page is left first.
    uint32_t run(std::vector<plat::InputEvent> keys) {
        waitScreens.clear();
        keys.insert(keys.begin(), kEsc);
        feedKeys(std::move(keys));
        const uint32_t result = compareBlocks(4, context(), 0, line.context);
        EXPECT_TRUE(allKeysTaken());
        return result;
    }

    online_test::ControllerLine line;
};

TEST_F(ControllerProgramCompare, EqualProgramAndRelinkedProject) {
    linkProgram();
    transferred();
    EXPECT_EQ(run({}), 0u);
    EXPECT_EQ(lastMessageNumber(), msg::kControllerProgramEqual);

    // OB101 calls a new PB001 (saved, the linked program is no longer
    // current), and the project is linked again: the file's program is no
    // longer the controller's.
    const std::string controllerHeader = linkedFile().substr(32, 32);
    writeRootBlocks(body({call("PB001")}));
    writeBlock("PB001", programBlockFile("PB001", body({})));
    setLinkedProgramState(0);
    linkProgram();
    ASSERT_TRUE(allKeysTaken());
    ASSERT_NE(linkedFile().substr(32, 32), controllerHeader);
    EXPECT_EQ(run({kEsc}), 1u);
    std::string view;
    for (const std::string& s : waitScreens)
        if (contains(s, "CURRENT:")) view = s;
    ASSERT_FALSE(view.empty());
    EXPECT_TRUE(contains(view, "ZLK ")) << view;
    EXPECT_TRUE(contains(view, "CURRENT: YES")) << view;
    char crc[16] = {};
    std::snprintf(crc, sizeof crc, "CRC: %02X%02X", static_cast<uint8_t>(controllerHeader[30]),
                  static_cast<uint8_t>(controllerHeader[31]));
    EXPECT_TRUE(contains(view, crc)) << view;
}

}  // namespace
