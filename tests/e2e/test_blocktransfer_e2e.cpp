// Blocks between a project and the controller in a real terminal, as a new
// user moves them: an OB sent with "Transfer blocks to the ZLK", another
// loaded back into the editor, and every block of the controller written
// into the project's block files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blockfiles.h"
#include "programkind.h"
#include "projectpair.h"
#include "sim/simulator.h"
#include "sim/verdict_check.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

// The image of a block file (behind its 32-byte header, 4 x word 9 bytes)
// with every word's bytes exchanged: a program block as the controller
// keeps it.
std::vector<uint8_t> turned(const std::string& file) {
    const size_t units = static_cast<uint8_t>(file[32 + 18]) | static_cast<uint8_t>(file[32 + 19]) << 8;
    std::vector<uint8_t> image(file.begin() + 32, file.begin() + 32 + static_cast<long>(4 * units));
    for (size_t i = 0; i + 1 < image.size(); i += 2) std::swap(image[i], image[i + 1]);
    return image;
}

TEST(BlockTransfer, NewUserSendsLoadsBackAndSavesTheControllersBlocks) {
    sim::Config config;
    config.failSafe = false;
    config.station = 0;
    sim::Simulator controller(config);
    ASSERT_TRUE(controller.start());
    std::string ob5;
    {
        const testing_support::ProgramKind kind(testing_support::kSt);
        ob5 = testing_support::programBlockOfKind(testing_support::kSt, "OB005");
    }
    controller.putBlock(0x80, 5, turned(ob5));

    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(e2e::startInNewStandardProject(terminal, folder, folder.file("projects/press"), controller.devicePath()))
        << terminal.screen();
    std::string ob1;
    {
        const testing_support::ProgramKind kind(testing_support::kSt);
        ob1 = testing_support::programBlockOfKind(testing_support::kSt, "OB001");
    }
    folder.write("projects/press/OB001.BIN", ob1);

    // "On-line" > "Transfer blocks to the ZLK" > "OB => ZLK", Enter on 001.
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Options")) << terminal.screen();
    terminal.keys({"t"});
    ASSERT_TRUE(terminal.waitForScreen("Transfer to ZLK")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("O-BLOCKs")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("The transfer is complete.")) << terminal.screen();
    ASSERT_TRUE(e2e::waitUntil([&] { return controller.block(0x80, 1).has_value(); }));
    EXPECT_EQ(*controller.block(0x80, 1), turned(ob1));

    // "Load back blocks from ZLK" > "OB => VG": the controller's OBs; the
    // second, OB005, goes into the editor.
    ASSERT_TRUE(terminal.waitForScreen("Options")) << terminal.screen();
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Load from ZLK")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("O-BLOCKs")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("005")) << terminal.screen();
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("O-BLOCKs")) << terminal.screen();

    // "All blocks => disk": OB001's file exists (Y to the question), OB005's
    // is made; both hold what the controller holds.
    ASSERT_TRUE(terminal.waitForScreen("Options")) << terminal.screen();
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Load from ZLK")) << terminal.screen();
    terminal.keys({"a"});
    ASSERT_TRUE(terminal.waitForScreen("Block OB001 exists already")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(e2e::waitUntil([&] { return folder.exists("projects/press/OB005.BIN"); }));
    ASSERT_TRUE(terminal.waitForScreen("The transfer is complete.")) << terminal.screen();
    for (const auto& [number, name] : std::vector<std::pair<uint8_t, std::string>>{{1, "OB001"}, {5, "OB005"}}) {
        SCOPED_TRACE(name);
        const std::string file = testing_support::readFile(folder.file("projects/press/" + name + ".BIN"));
        ASSERT_GT(file.size(), 52u);
        EXPECT_EQ(turned(file), *controller.block(0x80, number));
    }

    // Leaving: the loaded block, OB005, counts as changed; N keeps the
    // files.
    ASSERT_TRUE(terminal.waitForScreen("Options")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("ON-LINE")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("Block OB005 has been changed. Save it?")) << terminal.screen();
    terminal.text("n");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    controller.stop();
}

}  // namespace
