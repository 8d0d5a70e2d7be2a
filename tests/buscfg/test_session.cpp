// The bus configurator session's files: which configuration files open (no
// file, or one of fewer than 10 bytes, gives a fresh model), and saving the
// model with its side
// files, where a failed or refused write keeps the old file byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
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
    parts.devices = imageDevice(40, 0x0001, 2, {{2, "IO 8/8"}}) + imageDevice(50, 0x0001, 2);
    return busImage(parts);
}

class BusSessionFiles : public BusScreenFixture {
protected:
    void SetUp() override {
        BusScreenFixture::SetUp();
        std::filesystem::create_directory(dir.file("P"));
        project_ = std::make_unique<BusProject>(dir.file("P"));
        model_ = freshBuilder();
        readSideFiles(model_->session());
        savedHeader_ = g_configDbHeader;
        savedParams_ = g_controllerParams;
    }
    void TearDown() override {
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        g_controllerParams = savedParams_;
        g_configDbHeader = savedHeader_;
        // The side tables are the run's: back to their defaults.
        std::filesystem::remove_all(dir.file("P"));
        std::filesystem::create_directory(dir.file("P"));
        readSideFiles(model_->session());
        model_.reset();
        project_.reset();
        BusScreenFixture::TearDown();
    }
    // A fresh model whose session names the project.
    std::unique_ptr<BusModelBuilder> freshBuilder() {
        auto builder = std::make_unique<BusModelBuilder>();
        builder->session().request.session = &project_->record();
        return builder;
    }
    // The side files as a session reads them when it opens.
    static void readSideFiles(BusSession& session) {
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

TEST_F(BusSessionFiles, AMissingOrNearlyEmptyFileOpensAsAFreshModelAndADamagedOneIsRefused) {
    const std::string good = twoDeviceImage();
    const std::string badChecksum = withBadChecksum(good);
    const std::string tooLong = overTheImageLimit(good);
    struct Case {
        const char* what;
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
            EXPECT_THAT(messageLine(), HasSubstr(kWorkingImageName));
        }

        if (c.content) {
            EXPECT_EQ(readFile(file(kWorkingImageName)), *c.content);
        }
    }
    std::filesystem::remove_all(file(kWorkingImageName));
}

TEST_F(BusSessionFiles, TheOnlineSessionOpensTheSavedConfigurationFoundInAnyCase) {
    dir.write("P/kr_lnk.knf", twoDeviceImage());
    model_->session().flags = kBusOnline;
    ASSERT_TRUE(loadBusConfig(model_->session()));
    EXPECT_EQ(displayAddresses(model_->model()), (std::vector<uint16_t>{40, 50}));
}

TEST_F(BusSessionFiles, SavingWritesAnImageThatOpensToTheSameModelAndTheSideFiles) {
    buildImageModel(*model_);
    // The controller-data section is derived from the devices when saving
    // and not read back: drop the fixture's hand-made one, so that both
    // saves derive it alike.
    model_->model().setHeader(ModelWord::ControllerDataOffset, 0);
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
    readSideFiles(reopened->session());
    EXPECT_EQ(displayAddresses(reopened->model()), displayAddresses(model_->model()));
    for (const uint16_t group : {1, 2}) {
        EXPECT_EQ(groupMembers(group, reopened->model()), groupMembers(group, model_->model()));
    }
    for (const uint16_t ld : {33, 34}) EXPECT_EQ(ldGroupWords(ld, reopened->model()), ldGroupWords(ld, model_->model()));
    for (uint16_t w = 7; w <= 17; ++w) {
        SCOPED_TRACE(w);
        EXPECT_EQ(reopened->model().word(2u * w), model_->model().word(2u * w));
    }
    EXPECT_STREQ(deviceCommentFile(kSideGet, nullptr, 40, 2, nullptr), "Pump room         ");
    // Devices, groups, LDs, texts, alarms and header words all reach the
    // image: saving the reopened model writes it again byte for byte.
    ASSERT_TRUE(saveBusConfig(reopened->session()));
    EXPECT_EQ(readFile(file(kWorkingImageName)), saved);
}

TEST_F(BusSessionFiles, AFailedOrRefusedWriteKeepsTheOldConfiguration) {
    const std::string old = twoDeviceImage();
    struct Case {
        const char* what;
        plat::ReplaceStep step;
        bool writeProtected;
    };
    const Case cases[] = {
        {"write fails", plat::ReplaceStep::Write, false},
        {"flush fails", plat::ReplaceStep::Flush, false},
        {"rename fails", plat::ReplaceStep::Rename, false},
        {"write-protected", plat::ReplaceStep::None, true},
    };
    buildImageModel(*model_);
    // The side files are written first: kept write-protected here, they are
    // left as they are, and the failure reaches the configuration's own
    // replacement.
    const char* sideFiles[] = {kCommentFileName, kMfpFileName, kAddFileName};
    for (const char* name : sideFiles) {
        dir.write("P/" + std::string(name), "old side file");
        ::chmod(file(name).c_str(), 0444);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = file(kWorkingImageName);
        dir.write("P/" + std::string(kWorkingImageName), old);
        if (c.writeProtected) ::chmod(path.c_str(), 0444);
        plat::failReplaceFileAt(c.step);
        clearMessageLines();
        // Each side file reports itself (319) before the next message.
        questionsDuring(3, [&] { EXPECT_FALSE(saveBusConfig(model_->session())); });
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        EXPECT_THAT(messageLine(), HasSubstr(kWorkingImageName));
        EXPECT_EQ(readFile(path), old);
        ::chmod(path.c_str(), 0644);
    }
    for (const char* name : sideFiles) {
        EXPECT_EQ(readFile(file(name)), "old side file") << name;
        ::chmod(file(name).c_str(), 0644);
    }
}

TEST_F(BusSessionFiles, TheSideFilesAreWrittenBeforeTheConfiguration) {
    buildImageModel(*model_);
    dir.write("P/" + std::string(kCommentFileName), "old comments");
    dir.write("P/" + std::string(kWorkingImageName), twoDeviceImage());
    // The first file replaced fails: the comments keep their old bytes, and
    // the configuration behind them is still written.
    plat::failReplaceFileAt(plat::ReplaceStep::Write);
    clearMessageLines();
    saveBusConfig(model_->session());
    plat::failReplaceFileAt(plat::ReplaceStep::None);
    EXPECT_EQ(readFile(file(kCommentFileName)), "old comments");
    EXPECT_THAT(messageLine(), HasSubstr(kCommentFileName));
    auto reopened = freshBuilder();
    ASSERT_TRUE(loadBusConfig(reopened->session()));
    EXPECT_EQ(displayAddresses(reopened->model()), displayAddresses(model_->model()));
}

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
        EXPECT_EQ(session.flags & kBusOpen, 0);
        releaseBusWork(session);
        EXPECT_EQ(session.model, nullptr);
        EXPECT_EQ(readFile(file(kWorkingImageName)), *c.content);
    }
}

TEST_F(BusSessionFiles, Mode4GeneratesTheBusDataAndWritesNoConfiguration) {
    g_controllerParams.busDb = 20;
    g_configDbHeader = &g_controllerParams;

    buildImageModel(*model_);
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
    EXPECT_NE(failed, 4);
    EXPECT_NE(failed, 0);
    EXPECT_FALSE(exists(kBusDataFileName));
    EXPECT_EQ(session.workBuffer, nullptr);
}

}  // namespace
