// The bus documentation as a new user writes it in a real terminal: a
// fail-safe project whose bus configuration is made and saved in the
// configurator, "Documentation" > "Build KeYralink configuration", the HTML
// file of the saved configuration in the project directory exactly as the
// writer in this process gives it for the same project, and the same again
// asking before the file is replaced.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <utility>
#include <span>
#include <string>
#include <vector>

#include "busconfigsteps.h"
#include "busmodel.h"
#include "buscfg/html.h"
#include "buscfg/image.h"
#include "buscfg/sidefiles.h"
#include "shell/records.h"
#include "terminal.h"
#include "testsupport.h"

namespace {


// The document that the writer gives for the project's files, built in
// this process.
std::string documentOf(const std::string& project) {
    testing_support::BusModelBuilder builder;
    std::vector<char> path(project.begin(), project.end());
    path.push_back('\0');
    SessionRecord record;
    record.projectPath = path.data();
    BusSession& session = builder.session();
    session.request.session = &record;
    const std::string image = testing_support::readFile(project + "/" + kWorkingImageName);
    parseBusConfigImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(image.data()), image.size()),
                        builder.model(), &session);
    addFile(kSideRead, &session, 32, nullptr);
    deviceCommentFile(kSideRead, &session, 32, 0, nullptr);
    const std::string text = busDocumentationText(session, path.data(), true);
    session.request.session = nullptr;
    return text;
}

// "Documentation" > "Build KeYralink configuration" (the pull-down stays
// drawn while the documentation is written).
void buildDocumentation(e2e::Tmux& terminal) {
    terminal.keys({"M-d"});
    ASSERT_TRUE(terminal.waitForScreen("Build KeYralink configuration")) << terminal.screen();
    terminal.keys({"y"});
}

TEST(BusDocumentation, NewUserWritesTheDocumentationOfTheBus) {
    e2e::ProgramFolder folder;
    const std::string plant = folder.file("projects/plant");
    e2e::writeBusProject(folder, "projects/plant");
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::openFailSafeProject(terminal, folder, plant, e2e::kPlantPassword)) << terminal.screen();

    ASSERT_TRUE(e2e::openBusConfigurator(terminal)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("There is no Keyralink configuration yet.")) << terminal.screen();
    ASSERT_TRUE(e2e::addBusDevice(terminal, "M", "40", " 40MD ", false)) << terminal.screen();
    ASSERT_TRUE(e2e::addBusDevice(terminal, "L", "41", "41LD")) << terminal.screen();
    ASSERT_TRUE(e2e::addBusDevice(terminal, "S", "50", "50:--", true, "N")) << terminal.screen();
    ASSERT_TRUE(e2e::leaveBusConfiguratorSaving(terminal)) << terminal.screen();

    buildDocumentation(terminal);
    const std::string html = "projects/plant/PLANT.HTM";
    ASSERT_TRUE(folder.waitForFile(html)) << terminal.screen();
    // The documentation is of the saved configuration: the writer here
    // reads it from working copies of the saved files.  The program's own
    // working copies go once the page is written, a moment after it
    // appears: the page is read when they are gone.
    const std::pair<const char*, const char*> saved[] = {
        {"KR_LNK.KNF", "KR_LNK.KN0"}, {"ADD.KNF", "ADD.KN0"}, {"KOMMENT.ANW", "KOMMENT.AN0"}, {"MFP.KNF", "MFP.KN0"}};
    for (const auto& [from, to] : saved)
        EXPECT_TRUE(folder.waitUntilFileGone("projects/plant/" + std::string(to))) << to;
    const std::string written = testing_support::readFile(folder.file(html));
    for (const auto& [from, to] : saved) {
        if (folder.exists("projects/plant/" + std::string(from)))
            std::filesystem::copy_file(plant + "/" + from, plant + "/" + to);
    }
    EXPECT_EQ(written, documentOf(plant));
    for (const auto& [from, to] : saved) std::filesystem::remove(plant + "/" + to);
    EXPECT_NE(written.find("<title>" + plant + "</title>"), std::string::npos);

    // Again: the question names the file; N leaves it, Y replaces it.
    testing_support::writeWholeFile(folder.file(html), "old");
    buildDocumentation(terminal);
    ASSERT_TRUE(terminal.waitForScreen("PLANT.HTM exists already: replace it?")) << terminal.screen();
    terminal.text("N");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("exists already")) << terminal.screen();
    EXPECT_EQ(testing_support::readFile(folder.file(html)), "old");

    buildDocumentation(terminal);
    ASSERT_TRUE(terminal.waitForScreen("PLANT.HTM exists already: replace it?")) << terminal.screen();
    terminal.text("Y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("exists already")) << terminal.screen();
    ASSERT_TRUE(e2e::waitUntil([&] { return testing_support::readFile(folder.file(html)) == written; }));

    // The main menu stays usable; Exit restores the terminal.
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Default directory settings")) << terminal.screen();
    terminal.keys({"Escape"});
    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
