/*
 * Gives a test a fresh project folder and known globals, and drives a configurator session in it
 * by scripted keys. SetUp saves the globals before it changes them, and TearDown closes the
 * session before it puts them back. In between, a test writes project files, opens the session,
 * runs keys and reads the outcome from the screen, the views and the call trace.
 */
#include "busconfigurator.h"

#include <cstring>
#include <filesystem>

#include "busdescriptions.h"
#include "buscfg/image.h"
#include "buscfg/session.h"
#include "buscfg/sidefiles.h"
#include "buscfg/views.h"
#include "platform/calltrace.h"
#include "ui/ui.h"

namespace testing_support {

namespace buskeys {
// F1 gives code 59 and F10 code 68; the character is 0.
plat::InputEvent function(int n) { return keyEvent(0, static_cast<uint16_t>(58 + n)); }
}  // namespace buskeys

namespace {

// The side tables live for the run: back to their defaults, read from a
// project without side files.
void resetSideTables(BusSession& session) {
    deviceCommentFile(kSideRead, &session, 32, 0, nullptr);
    mfpFile(kSideRead, &session, 32, 0, nullptr);
    addFile(kSideRead, &session, 32, nullptr);
    for (uint16_t address = kFirstBusAddress; address <= kLastBusAddress; ++address) {
        mfpFile(kMfpClearEntries, nullptr, address, 0, nullptr);
        mfpFile(kMfpClearBlock, nullptr, address, 0, nullptr);
    }
}

}  // namespace

void resetBusSideTables(BusSession& session) { resetSideTables(session); }

void BusConfiguratorFixture::SetUp() {
    BusScreenFixture::SetUp();
    copyShippedDescriptions(dir.path());
    std::filesystem::create_directory(dir.file("P"));
    project_ = std::make_unique<BusProject>(dir.file("P"));
    savedDbHeader_ = g_configDbHeader;
    savedParams_ = g_controllerParams;
    savedProject_ = g_configProject;
    savedRequest_ = g_configRequest;
    savedRepaint_ = g_busRepaint;
    std::memcpy(savedSummary_, g_busConfigSummary, sizeof savedSummary_);
    std::memset(g_busConfigSummary, 0, sizeof g_busConfigSummary);
    // The global points into project_, so it must not be used once TearDown has reset project_.
    g_configProject = &project_->record();
    g_configRequest = 24;
    resetSideTables(session());
}

void BusConfiguratorFixture::TearDown() {
    close();
    // The emptied folder makes the reads in resetSideTables find no side files, so nothing a test
    // wrote reaches the next one. This needs the session, so it comes before project_.reset().
    std::filesystem::remove_all(dir.file("P"));
    std::filesystem::create_directory(dir.file("P"));
    resetSideTables(session());
    project_.reset();
    g_configDbHeader = savedDbHeader_;
    g_controllerParams = savedParams_;
    g_configProject = savedProject_;
    g_configRequest = savedRequest_;
    g_busRepaint = savedRepaint_;
    std::memcpy(g_busConfigSummary, savedSummary_, sizeof savedSummary_);
    BusScreenFixture::TearDown();
}

std::string BusConfiguratorFixture::writeProjectFile(const std::string& name, const std::string& bytes) {
    dir.write("P/" + name, bytes);
    return projectFile(name);
}

bool BusConfiguratorFixture::projectFileExists(const std::string& name) const {
    return std::filesystem::exists(projectFile(name));
}

void BusConfiguratorFixture::writeConfiguration(const BusImageParts& parts) {
    writeProjectFile(kWorkingImageName, busImage(parts));
}

void BusConfiguratorFixture::writeConfiguration(BusModelBuilder& builder, const char* name) {
    std::vector<uint8_t> image(kWorkingImageLimit);
    const uint16_t length = buildBusConfigImage(image, builder.session());
    // ASSERT_NE leaves only this helper: on a length of 0 no file is written, but the calling test
    // runs on.
    ASSERT_NE(length, 0);
    // The buffer has the full size limit; only the bytes the build reported go into the file.
    writeProjectFile(name, std::string(image.begin(), image.begin() + length));
}

std::string BusConfiguratorFixture::footLine() const { return screenRow(screen(), console.rows() - 1); }

std::vector<int> BusConfiguratorFixture::softKeysShown() const {
    // Each key takes eight columns: its number, then its label.
    const std::string row = footLine();
    std::vector<int> shown;
    for (int key = 1; key <= 10; ++key) {
        const size_t at = static_cast<size_t>(8 * (key - 1));
        // Key 3 covers columns 16 to 23. The size check comes first because substr throws when it
        // starts behind the end of a shorter row.
        if (at < row.size() && row.substr(at, 8).find_first_not_of(' ') != std::string::npos) shown.push_back(key);
    }
    return shown;
}

uint16_t BusConfiguratorFixture::open(uint16_t mode, uint16_t flags) {
    session().mode = mode;
    session().flags = flags;
    return openBusConfig(session());
}

uint16_t BusConfiguratorFixture::run(std::vector<plat::InputEvent> keys, std::function<void(int)> atWait) {
    feedKeys(std::move(keys), std::move(atWait));
    const uint16_t result = busConfigSession(session());
    // Keys the session did not take are dropped, so that nothing is left
    // for the next script.
    feedKeys({});
    return result;
}

void BusConfiguratorFixture::close() {
    // Does nothing without a project or without kBusOpen, so TearDown can call it whether or not
    // the test opened a session.
    if (project_ && (session().flags & kBusOpen)) closeBusConfig(session());
}

bool BusConfiguratorFixture::viewOpen(uint16_t slot) const {
    // A view record can exist without a window, and then counts as not open. The slot is not
    // checked against the table's size.
    const BusView* v = project_->session().views[slot];
    return v != nullptr && v->window != kViewNoWindow;
}

std::vector<std::string> BusConfiguratorFixture::trace() const { return plat::callTrace(); }

bool BusConfiguratorFixture::traced(const std::string& entry) const {
    const auto& calls = plat::callTrace();
    return std::find(calls.begin(), calls.end(), entry) != calls.end();
}

}  // namespace testing_support
