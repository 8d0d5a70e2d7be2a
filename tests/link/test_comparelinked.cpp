// The comparison of the linked program file with the project's blocks, and
// of the linked programs of two projects, on programs made by the linker.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "link/link.h"
#include "link/messages.h"
#include "linkproject.h"
#include "printout.h"
#include "online/records.h"
#include "shell/sharedstate.h"
#include "ui/popupmenu.h"
#include "ui/ui.h"

using namespace testing_support;
using namespace testing_support::keys;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CompareLinked : public LinkProjectFixture {
protected:
    void SetUp() override {
        LinkProjectFixture::SetUp();
        for (uint16_t menu : kMenus) kept_.push_back(*popupMenuTable[menu]);
        writeRootBlocks();
        std::filesystem::create_directory(dir.file("SRC"));
        std::strcpy(session().rememberedProjectPath, dir.file("SRC").c_str());
    }
    void TearDown() override {
        for (size_t i = 0; i < std::size(kMenus); ++i) *popupMenuTable[kMenus[i]] = kept_[i];
        LinkProjectFixture::TearDown();
    }
    uint32_t run(uint16_t mode, std::vector<plat::InputEvent> keys) {
        for (uint16_t menu : kMenus) popupMenuTable[menu]->column = popupMenuTable[menu]->row = 0;
        waitScreens.clear();
        feedKeys(std::move(keys));
        RequestContext handle;
        handle.session = &session();
        const uint32_t result = compareBlocks(mode, context(), 0, handle);
        EXPECT_TRUE(allKeysTaken());
        return result;
    }
    // Links the project and leaves the report (F9).
    void linkProgram() {
        feedKeys({keyEvent(0, 67)});
        link(100);
    }
    std::string screenShowing(const std::string& text) const {
        for (const std::string& s : waitScreens)
            if (contains(s, text)) return s;
        return {};
    }

    static constexpr uint16_t kMenus[] = {13, 16, 17};
    std::vector<MenuRecord> kept_;
};

TEST_F(CompareLinked, LinkedProgramAgainstTheProjectsBlocks) {
    // No linked program file yet: 841.
    EXPECT_EQ(run(3, {}), 0u);
    EXPECT_EQ(lastMessageNumber(), msg::kNoLinkedProgramFile);

    linkProgram();
    ASSERT_FALSE(linkedFile().empty());
    EXPECT_EQ(run(3, {kEnter}), 1u);
    EXPECT_EQ(lastMessageNumber(), msg::kNoDifferences);

    // A block changed in the project after the link, one added.
    writeBlock("OB101", programBlockFile("OB101", {{0, 0}, kBlockEndUnit}));
    writeBlock("FB007", programBlockFile("FB007", {kBlockEndUnit}));
    EXPECT_EQ(run(3, {kEnter, kEsc}), 1u);
    const std::string list = screenShowing(" DIFFERENCE TABLE ");
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(contains(list, "Linked prog  ")) << list;
    EXPECT_TRUE(contains(list, "\xB3 OB101")) << list;
    EXPECT_TRUE(contains(list, "FB007")) << list;
    EXPECT_TRUE(contains(list, "\xB3 -----  -------- -----")) << list;
    EXPECT_FALSE(contains(list, "DB002")) << list;

    // One block: "DB in linked program <=> DB in project" is the last item
    // (code 11, one DB, not all blocks); the block list, DB002 first;
    // "Display all differences".
    std::vector<plat::InputEvent> keys(10, kDown);
    keys.insert(keys.end(), {kEnter, kEnter, kDown, kEnter});
    EXPECT_EQ(run(3, keys), 1u);
    EXPECT_EQ(lastMessageNumber(), msg::kNoDifferences);
}

TEST_F(CompareLinked, LinkedProgramsOfTwoProjects) {
    linkProgram();
    ASSERT_FALSE(linkedFile().empty());
    // The second project has no linked program: its side is empty.
    EXPECT_EQ(run(0, {kEnter, kEnter, kEsc}), 1u);
    std::string view = screenShowing("CURRENT:");
    ASSERT_FALSE(view.empty());
    EXPECT_TRUE(contains(view, "../SRC")) << view;
    EXPECT_TRUE(contains(view, "PROJ")) << view;
    EXPECT_TRUE(contains(view, "-------- -----")) << view;
    char crc[16] = {};
    std::snprintf(crc, sizeof crc, "CRC: %02X%02X", g_linkCrc[0], g_linkCrc[1]);
    EXPECT_TRUE(contains(view, crc)) << crc << "\n" << view;
    EXPECT_TRUE(contains(view, "CURRENT: YES")) << view;
    EXPECT_TRUE(contains(view, "CURRENT: NO")) << view;

    // The same program as the second project's file: both sides show its
    // CRC; without its settings the second is not current.
    writeProjectFile("../SRC/SRC.SPS", linkedFile());
    EXPECT_EQ(run(0, {kEnter, kEnter, kEsc}), 1u);
    view = screenShowing("CURRENT:");
    const size_t first = view.find(crc);
    ASSERT_NE(first, std::string::npos) << view;
    EXPECT_NE(view.find(crc, first + 1), std::string::npos) << view;
}

TEST_F(CompareLinked, F8PrintsTheLinkedProgramsSideBySide) {
    linkProgram();
    ASSERT_FALSE(linkedFile().empty());
    RecordedPrintouts printouts;
    printouts.begin(session(), 80, 40, "CMP.PRN");
    writeProjectFile("PROJ.KPF", pageTemplateBytes(session(), {"Comparison report"}));
    writeProjectFile("PROJ.FUS", pageTemplateBytes(session(), {"-- end of page #5 --"}));
    EXPECT_EQ(run(0, {kEnter, kEnter, keyEvent(0, 66), kEsc}), 1u);
    const std::string bytes = printouts.record->all();
    printouts.end(session());
    // The program's name and the CRC as the page frame's field shows it
    // (first byte high) on A's side; the empty side B.
    char crc[32] = {};
    std::snprintf(crc, sizeof crc, "CRC:         %02X%02X", g_linkCrc[0], g_linkCrc[1]);
    EXPECT_TRUE(contains(bytes, " DIFFERENCE TABLE ")) << bytes;
    EXPECT_TRUE(contains(bytes, "  PROJ")) << bytes;
    EXPECT_TRUE(contains(bytes, "\xB3 -----    -------- -----")) << bytes;
    EXPECT_TRUE(contains(bytes, " General differences   ")) << bytes;
    EXPECT_TRUE(contains(bytes, std::string(crc) + "       \xB3 CRC:         ----")) << bytes;
    EXPECT_TRUE(contains(bytes, "CURRENT:     YES        \xB3 CURRENT:     NO")) << bytes;
}

}  // namespace
