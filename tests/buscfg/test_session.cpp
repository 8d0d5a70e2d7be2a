// The bus configurator session's files: which configuration files open (no
// file, or one of fewer than 10 bytes, gives a fresh model), and saving the
// model with its side
// files, where a failed or refused write keeps the old file byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "busimage.h"
#include "busmodel.h"
#include "buscfg/buscfg.h"
#include "buscfg/image.h"
#include "buscfg/session.h"
#include "buscfg/sidefiles.h"
#include "ctrlcfg/ctrlcfg.h"
#include "platform/files.h"
#include "ui/ui.h"

using namespace testing_support;
using testing::HasSubstr;

namespace {

// Device 40 with a name and device 50.
std::string twoDeviceImage() {
    BusImageParts parts;
    // The tests that open this image expect the display addresses 40 and 50 in that order, so
    // adding or moving a device here changes their expected lists as well.
    parts.devices = imageDevice(40, 0x0001, 2, {{2, "IO 8/8"}}) + imageDevice(50, 0x0001, 2);
    return busImage(parts);
}

// Gives each test an empty project directory "P", a project on it and a model builder whose
// session points at that project's record. The side tables, the controller parameters and the save
// hooks are global to the run, so SetUp and TearDown bracket them: a test may change them freely
// and the next one still starts from the same state.
class BusSessionFiles : public BusScreenFixture {
protected:
    void SetUp() override {
        BusScreenFixture::SetUp();
        std::filesystem::create_directory(dir.file("P"));
        // The directory has to exist first, and freshBuilder() takes the record from project_, so
        // the project comes before the builder.
        project_ = std::make_unique<BusProject>(dir.file("P"));
        model_ = freshBuilder();
        readSideFiles(model_->session());
        savedHeader_ = g_configDbHeader;
        savedParams_ = g_controllerParams;
    }
    void TearDown() override {
        // Both failure switches are cleared first, since a test that stops at a failed ASSERT can
        // leave them armed for whatever runs next.
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        g_busSaveFileHook = nullptr;
        g_controllerParams = savedParams_;
        g_configDbHeader = savedHeader_;
        // The side tables are the run's: back to their defaults.
        std::filesystem::remove_all(dir.file("P"));
        // Reading the side files from an empty directory is what resets the tables. The read needs
        // the session and its project, so both are released after it, the model before the project
        // its session points into.
        std::filesystem::create_directory(dir.file("P"));
        readSideFiles(model_->session());
        model_.reset();
        project_.reset();
        BusScreenFixture::TearDown();
    }
    // A fresh model whose session names the project.
    std::unique_ptr<BusModelBuilder> freshBuilder() {
        // The record stays owned by project_; a builder must not be used once the project is gone.
        auto builder = std::make_unique<BusModelBuilder>();
        builder->session().request.session = &project_->record();
        return builder;
    }
    // The side files as a session reads them when it opens.
    static void readSideFiles(BusSession& session) {
        // The tables filled here belong to the run and not to the session passed in, so a read
        // through one builder's session replaces what another one set.
        deviceCommentFile(kSideRead, &session, 32, 0, nullptr);
        mfpFile(kSideRead, &session, 32, 0, nullptr);
        addFile(kSideRead, &session, 32, nullptr);
    }
    std::string file(const std::string& name) const { return project_->file(name); }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

    std::unique_ptr<BusProject> project_;
    std::unique_ptr<BusModelBuilder> model_;
    ControllerParameters* savedHeader_ = nullptr;
    ControllerParameters savedParams_{};
};

// Goes through the states a configuration file can be in. The boundary lies between 9 and 10
// bytes: a 9-byte file counts as no configuration and gives an empty model, while the same image
// cut after 10 bytes is taken for a damaged one and refused.
TEST_F(BusSessionFiles, AMissingOrNearlyEmptyFileOpensAsAFreshModelAndADamagedOneIsRefused) {
    const std::string good = twoDeviceImage();
    const std::string badChecksum = withBadChecksum(good);
    const std::string tooLong = overTheImageLimit(good);
    struct Case {
        const char* what;
        // No content together with `directory` false leaves the name absent; with `directory` true
        // a directory takes the name.
        std::optional<std::string> content;  // none: no file
        bool directory;                      // a directory of the name: cannot be read
        bool opens;
        std::vector<uint16_t> devices;
    };
    const Case cases[] = {
        {"missing", std::nullopt, false, true, {}},
        {"valid", good, false, true, {40, 50}},
        {"bad checksum", badChecksum, false, false, {}},
        {"30001 bytes", tooLong, false, false, {}},
        // Fewer than 10 bytes hold nothing of a configuration.
        {"empty file", std::string(), false, true, {}},
        {"9 bytes", good.substr(0, 9), false, true, {}},
        {"cut after 10 bytes", good.substr(0, 10), false, false, {}},
        {"unreadable", std::nullopt, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all rather than remove, so that whatever the case before left under the name
        // goes, be it a file or a directory.
        std::filesystem::remove_all(file(kWorkingImageName));
        if (c.content) dir.write("P/" + std::string(kWorkingImageName), *c.content);
        if (c.directory) std::filesystem::create_directory(file(kWorkingImageName));
        clearMessageLines();
        auto builder = freshBuilder();
        EXPECT_EQ(loadBusConfig(builder->session()), c.opens);
        if (c.opens) {
            EXPECT_EQ(messageLine(), "");
            EXPECT_EQ(displayAddresses(builder->model()), c.devices);
        } else {
            // A refusal has to name the file in the message line, while a successful opening
            // leaves the line empty.
            EXPECT_THAT(messageLine(), HasSubstr(kWorkingImageName));
        }

        // Loading must not write: damaged and nearly empty files also stay as they were, byte for
        // byte.
        if (c.content) {
            EXPECT_EQ(readFile(file(kWorkingImageName)), *c.content);
        }
    }
    std::filesystem::remove_all(file(kWorkingImageName));
}

TEST_F(BusSessionFiles, TheOnlineSessionOpensTheSavedConfigurationFoundInAnyCase) {
    // The name is written in lower case on purpose, so the load has to find the file whatever the
    // case of its letters.
    dir.write("P/kr_lnk.knf", twoDeviceImage());
    // The flag has to be set before the load, which is what it influences.
    model_->session().flags = kBusOnline;
    ASSERT_TRUE(loadBusConfig(model_->session()));
    EXPECT_EQ(displayAddresses(model_->model()), (std::vector<uint16_t>{40, 50}));
}

// A round trip in two halves: the saved files are loaded into a second builder and compared with
// the first model, then that second model is saved and its image compared with the first image.
// The second half catches what the single comparisons miss.
TEST_F(BusSessionFiles, SavingWritesAnImageThatOpensToTheSameModelAndTheSideFiles) {
    buildImageModel(*model_);
    // The controller-data section is derived from the devices when saving
    // and not read back: drop the fixture's hand-made one, so that both
    // saves derive it alike.
    model_->model().setHeader(ModelWord::ControllerDataOffset, 0);
    // This changes the table in memory; the comment reaches the disk with the save that follows.
    deviceCommentFile(kSideSet, &model_->session(), 40, 2, "Pump room");
    ASSERT_TRUE(saveBusConfig(model_->session()));
    EXPECT_EQ(messageLine(), "");
    for (const char* name : {kWorkingImageName, kCommentFileName, kMfpFileName, kAddFileName}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(exists(name));
    }
    const std::string saved = readFile(file(kWorkingImageName));

    auto reopened = freshBuilder();
    ASSERT_TRUE(loadBusConfig(reopened->session()));
    // Reads the tables again from the files just saved, so the comment checked below comes from
    // the disk and not from the call that set it.
    readSideFiles(reopened->session());
    EXPECT_EQ(displayAddresses(reopened->model()), displayAddresses(model_->model()));
    for (const uint16_t group : {1, 2}) {
        EXPECT_EQ(groupMembers(group, reopened->model()), groupMembers(group, model_->model()));
    }
    for (const uint16_t ld : {33, 34}) EXPECT_EQ(ldGroupWords(ld, reopened->model()), ldGroupWords(ld, model_->model()));
    // word() is given twice the index: header words 7 to 17 are read at 14 to 34.
    for (uint16_t w = 7; w <= 17; ++w) {
        SCOPED_TRACE(w);
        EXPECT_EQ(reopened->model().word(2u * w), model_->model().word(2u * w));
    }
    // The text comes back filled up with blanks, and the comparison includes them.
    EXPECT_STREQ(deviceCommentFile(kSideGet, nullptr, 40, 2, nullptr), "Pump room         ");
    // Devices, groups, LDs, texts, alarms and header words all reach the
    // image: saving the reopened model writes it again byte for byte.
    ASSERT_TRUE(saveBusConfig(reopened->session()));
    EXPECT_EQ(readFile(file(kWorkingImageName)), saved);
}

// The file whose replacement a save is to fail, and at which step.
std::string g_failingFile;
// Set before each save and read by the hook below; an empty file name switches the hook off.
plat::ReplaceStep g_failingStep = plat::ReplaceStep::None;

// Arms the failure when the save comes to the chosen file, so the files before it are replaced
// normally and the save has something to undo. The slash in front of the name makes the whole file
// name match, not just its ending.
void failTheChosenFile(const std::string& path) {
    if (!g_failingFile.empty() && path.ends_with("/" + g_failingFile)) plat::failReplaceFileAt(g_failingStep);
}

// Fails a save at each file of the set and each step of its replacement, and expects the directory
// to look as before. The four old files give 4 x 5 = 20 cases; the configuration alone gives 4 x 4
// + 1 = 17, as a file that is not there cannot be write-protected.
TEST_F(BusSessionFiles, AFailedOrRefusedSaveLeavesTheOldSetWhole) {
    buildImageModel(*model_);
    const char* const set[] = {kCommentFileName, kMfpFileName, kAddFileName, kWorkingImageName};
    // A configuration saved before with its side files, and one saved
    // before the side files came: a side file that was not there goes again.
    const std::vector<std::pair<const char*, std::vector<std::string>>> oldSets = {
        {"all four files", {kCommentFileName, kMfpFileName, kAddFileName, kWorkingImageName}},
        {"the configuration alone", {kWorkingImageName}},
    };
    // Lists the directory itself, so that an unexpected file shows up too, whatever its name.
    const auto filesInProject = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("P")))
            names.insert(entry.path().filename().string());
        return names;
    };
    g_busSaveFileHook = failTheChosenFile;
    for (const auto& [what, oldSet] : oldSets) {
        for (const char* failing : set) {
            for (const plat::ReplaceStep step : {plat::ReplaceStep::None, plat::ReplaceStep::Create,
                                                 plat::ReplaceStep::Write, plat::ReplaceStep::Flush,
                                                 plat::ReplaceStep::Rename}) {
                // Step None arms no failure; it stands for the case where the old file's own write
                // protection refuses the save.
                const bool writeProtected = step == plat::ReplaceStep::None;
                if (writeProtected && std::find(oldSet.begin(), oldSet.end(), failing) == oldSet.end()) continue;
                SCOPED_TRACE(std::string(what) + ", " + failing + ", step " +
                             std::to_string(static_cast<int>(step)));
                // Each case starts from a new directory, so nothing a former save left behind can
                // affect it.
                std::filesystem::remove_all(dir.file("P"));
                std::filesystem::create_directory(dir.file("P"));
                std::map<std::string, std::string> old;
                for (const std::string& name : oldSet) {
                    // The side files hold a recognisable text, which the final check uses to tell
                    // an old file from a new one; the configuration is a real image.
                    old[name] = name == kWorkingImageName ? twoDeviceImage() : "old " + name;
                    dir.write("P/" + name, old[name]);
                }
                if (writeProtected) ::chmod(file(failing).c_str(), 0444);
                g_failingFile = failing;
                g_failingStep = step;
                clearMessageLines();

                EXPECT_FALSE(saveBusConfig(model_->session()));

                EXPECT_THAT(messageLine(), HasSubstr(failing));
                std::set<std::string> names;
                for (const auto& [name, content] : old) {
                    EXPECT_EQ(readFile(file(name)), content) << name;
                    names.insert(name);
                }
                // With the configuration alone as the old set, this also demands that side files
                // created during the failed save are removed again.
                EXPECT_EQ(filesInProject(), names) << "no other file, no temporary file left";
                ::chmod(file(failing).c_str(), 0644);
            }
        }
    }
    g_busSaveFileHook = nullptr;
    g_failingFile.clear();
    // With nothing failing the set is written.
    ASSERT_TRUE(saveBusConfig(model_->session()));
    // rfind with position 0 looks at the start of the content alone, so this is a test for the
    // "old " prefix.
    for (const char* name : set) EXPECT_NE(readFile(file(name)).rfind("old ", 0), 0u) << name;
}

// The return value is 5 in both cases, so a caller has to look at the session's model to learn
// whether the configuration was loaded.
TEST_F(BusSessionFiles, Mode5LeavesALoadedModelToTheCallerOrNoneForADamagedFile) {
    struct Case {
        const char* what;
        std::optional<std::string> content;
        std::vector<uint16_t> devices;  // empty: no model
    };
    const std::string damaged = withBadChecksum(twoDeviceImage());
    const Case cases[] = {
        {"configured", twoDeviceImage(), {40, 50}},
        {"damaged", damaged, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("P/" + std::string(kWorkingImageName), *c.content);
        BusSession session;
        session.mode = 5;
        session.request.session = &project_->record();
        EXPECT_EQ(runBusConfigWithoutWindow(session), 5);
        if (c.devices.empty()) {
            EXPECT_EQ(session.model, nullptr);
            EXPECT_EQ(session.workBuffer, nullptr);
        } else {
            ASSERT_NE(session.model, nullptr);
            EXPECT_EQ(displayAddresses(*session.model), c.devices);
        }
        // The session is not left marked open, though the model may still be there; the caller
        // frees it with releaseBusWork(), which also accepts a session without a model.
        EXPECT_EQ(session.flags & kBusOpen, 0);
        releaseBusWork(session);
        EXPECT_EQ(session.model, nullptr);
        EXPECT_EQ(readFile(file(kWorkingImageName)), *c.content);
    }
}

TEST_F(BusSessionFiles, Mode4GeneratesTheBusDataAndWritesNoConfiguration) {
    // Block number and header are globals the generation works with; TearDown puts both back.
    g_controllerParams.busDb = 20;
    g_configDbHeader = &g_controllerParams;

    buildImageModel(*model_);
    // The generation gets a session of its own below, naming just the project, so the
    // configuration has to be on disk first.
    ASSERT_TRUE(saveBusConfig(model_->session()));
    const std::string saved = readFile(file(kWorkingImageName));
    const auto sideFile = [this](const char* name) { return readFile(file(name)); };
    const std::string comments = sideFile(kCommentFileName);

    BusSession session;
    session.mode = 4;
    session.request.session = &project_->record();
    EXPECT_EQ(runBusConfigWithoutWindow(session), 4);
    EXPECT_TRUE(exists(kBusDataFileName));
    EXPECT_EQ(session.workBuffer, nullptr);
    EXPECT_EQ(readFile(file(kWorkingImageName)), saved);
    EXPECT_EQ(sideFile(kCommentFileName), comments);

    // A generation that fails gives its own result.
    std::filesystem::remove(file(kBusDataFileName));
    plat::failReplaceFileAt(plat::ReplaceStep::Write);
    const uint16_t failed = runBusConfigWithoutWindow(session);
    plat::failReplaceFileAt(plat::ReplaceStep::None);
    // A failure must differ both from the mode number 4, which stands for success, and from 0.
    EXPECT_NE(failed, 4);
    EXPECT_NE(failed, 0);
    // The data file was removed before this run, so its absence shows that the failed write left
    // no partial one.
    EXPECT_FALSE(exists(kBusDataFileName));
    // The work buffer is released after a failure just as after a success, with no call to
    // releaseBusWork() here.
    EXPECT_EQ(session.workBuffer, nullptr);
}

}  // namespace
