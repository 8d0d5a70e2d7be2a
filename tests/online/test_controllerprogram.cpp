// The linked program with the controller simulator: the transfer in both
// forms with its read-back and its failures, the stop of a running
// controller, deleting, comparing (also relinked in check mode) and
// loading the controller's program into the project.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "link/link.h"
#include "link/messages.h"
#include "linkedprogram.h"
#include "linkproject.h"
#include "online_fixture.h"
#include "platform/files.h"
#include "shell/sharedstate.h"

using namespace testing_support;
using namespace testing_support::keys;
using online_test::fault;
using sim::Fault;

namespace {

const plat::InputEvent kF9 = nav(67);
const std::vector<plat::InputEvent> kAnswerYes = {kYes, kEnter};
const std::vector<plat::InputEvent> kAnswerNo = {kNo, kEnter};

std::vector<plat::InputEvent> operator+(std::vector<plat::InputEvent> a, const std::vector<plat::InputEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One block image of a linked program file, as the file holds it.
struct FileImage {
    std::string bytes;
    bool data() const { return (static_cast<uint8_t>(bytes[4]) & 1) != 0; }
    uint8_t number() const { return static_cast<uint8_t>(bytes[6]); }
    // The controller's key: a data block by its flag, others by type bits.
    uint8_t type() const { return data() ? 0x08 : static_cast<uint8_t>(static_cast<uint8_t>(bytes[7]) & 0xF8); }
};

std::vector<FileImage> imagesOf(const std::string& file) {
    std::vector<FileImage> images;
    for (size_t at = 64; at + 36 <= file.size();) {
        const size_t bytes = 4u * wordAt(file, at + 18);
        if (bytes == 0 || at + bytes > file.size()) break;
        images.push_back({file.substr(at, bytes)});
        at += bytes;
    }
    return images;
}

std::vector<uint8_t> toBytes(const std::string& s) { return {s.begin(), s.end()}; }

class ControllerProgram : public LinkProjectFixture {
protected:
    void SetUp() override {
        LinkProjectFixture::SetUp();
        ASSERT_TRUE(line.open(session()));
    }
    void TearDown() override {
        line.close();
        LinkProjectFixture::TearDown();
    }

    // A project of five blocks, linked: DB002, OB101, PB001, PB002, DB010.
    void linkFiveBlocks() {
        writeRootBlocks(body({call("PB001")}));
        writeBlock("PB001", programBlockFile("PB001", body({{openDb(10)}, call("PB002")})));
        writeBlock("PB002", programBlockFile("PB002", body({})));
        writeBlock("DB010", dataBlockFile(10, 2, {0x1111, 0x2222, 0x3333}));
        feedKeys({kF9});
        ASSERT_EQ(link(100), 1);
        linked = linkedFile();
        ASSERT_EQ(imagesOf(linked).size(), 5u);
        clearMessageLines();
    }
    std::vector<uint8_t> linkHeader() const { return toBytes(linked.substr(32, 32)); }
    // The controller holds the linked program: its header and blocks, and a
    // directory in the file's order.
    void controllerHoldsTheProgram() {
        sim().setLinkHeader(linkHeader());
        std::vector<std::pair<uint8_t, uint8_t>> entries;
        for (const auto& image : imagesOf(linked)) {
            sim().putBlock(image.type(), image.number(), toBytes(controllerOrder(image.bytes, image.data())));
            entries.emplace_back(image.type(), image.number());
        }
        sim().setDirectoryEntries(entries);
    }
    // The controller holds each of the file's blocks, in its own order.
    void expectControllerHoldsTheFilesBlocks() {
        for (const auto& image : imagesOf(linked)) {
            SCOPED_TRACE(static_cast<int>(image.number()));
            const auto held = sim().block(image.type(), image.number());
            ASSERT_TRUE(held.has_value());
            EXPECT_EQ(*held, toBytes(controllerOrder(image.bytes, image.data())));
        }
    }

    // Runs the operation from a clear message line, as the session's menu
    // leaves it.
    uint16_t run(uint16_t mode, std::vector<plat::InputEvent> keys = {}) {
        clearMessageLines();
        feedKeys(std::move(keys));
        const uint16_t result = checkControllerProgram(mode, line.context, &area.reader);
        EXPECT_TRUE(allKeysTaken());
        return result;
    }
    std::vector<int> codes() const { return line.requestCodes(); }
    // The message shown last: a line message by its number, a standing
    // prompt (kind 1) by its text on the screen.
    uint16_t shownMessage() {
        if (lastMessageNumber() != 0) return lastMessageNumber();
        const std::string screen = console.screenText();
        if (screen.find("has been transferred") != std::string::npos) return msg::kProgramTransferred;
        if (screen.find("program has been deleted") != std::string::npos) return msg::kControllerProgramDeleted;
        return 0;
    }
    int count(int code) const {
        const auto all = codes();
        return static_cast<int>(std::count(all.begin(), all.end(), code));
    }
    sim::Simulator& sim() { return line.sim; }

    online_test::ControllerLine line;
    ReaderArea area;
    std::string linked;
};

// ---------------------------------------------------------------------------
// Transfer
// ---------------------------------------------------------------------------

TEST_F(ControllerProgram, TransferSendsTheBlocksWholeOrAnnounced) {
    linkFiveBlocks();
    const struct {
        const char* what;
        uint8_t headerAnswer;
        uint8_t announceAnswer;
        int announced;
        int sent;
    } cases[] = {
        {"blocks whole (0x8F)", 0x8F, 0x91, 0, 5},
        {"announced, sent (0x90, 0x91)", 0x90, 0x91, 5, 5},
        {"announced, skipped (0x90, 0x92)", 0x90, 0x92, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A skipped block is the controller's own copy: it holds them.
        controllerHoldsTheProgram();
        sim().setLinkHeaderAnswer(c.headerAnswer);
        sim().setAnnounceAnswer(c.announceAnswer);
        const int announced = sim().handledCount(21);
        const int sent = sim().handledCount(20);
        const int ended = sim().handledCount(23);
        const int abandoned = count(91);

        EXPECT_EQ(run(47), 1);

        EXPECT_EQ(shownMessage(), msg::kProgramTransferred);
        EXPECT_EQ(sim().handledCount(21) - announced, c.announced);
        EXPECT_EQ(sim().handledCount(20) - sent, c.sent);
        EXPECT_EQ(sim().handledCount(23) - ended, 1) << "the end with the CRC, accepted";
        EXPECT_EQ(count(91), abandoned);
        EXPECT_EQ(sim().linkHeader(), linkHeader());
        expectControllerHoldsTheFilesBlocks();
    }
    // The announcement carries the header words high byte first.
    for (const auto& frame : sim().receivedFrames())
        if (frame.code() == 21 && frame.kind() != 3) {
            ASSERT_GE(frame.data.size(), 8u);
            EXPECT_EQ(frame.data[0], 0x5A);
            EXPECT_EQ(frame.data.size(), 36u);
        }
}

TEST_F(ControllerProgram, ReadBackIsComparedWithTheBlockSent) {
    linkFiveBlocks();
    sim().setReadBackFails(true);
    const struct {
        const char* what;
        sim::Simulator::ReadBack readBack;
        uint16_t result;
        uint16_t message;
    } cases[] = {
        {"equal", sim::Simulator::ReadBack::Same, 1, msg::kProgramTransferred},
        {"changed", sim::Simulator::ReadBack::Changed, 0, msg::kReadBackDiffers},
        {"short", sim::Simulator::ReadBack::Short, 0, msg::kReadBackDiffers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim().setReadBack(c.readBack);
        const int abandoned = count(91);
        EXPECT_EQ(run(47), c.result);
        EXPECT_EQ(shownMessage(), c.message);
        // A difference ends the transfer at the first block; the controller
        // discards what it got.
        EXPECT_EQ(count(91) - abandoned, c.result == 1 ? 0 : 1);
    }
    EXPECT_NE(console.screenText().find("Block DB002 read back"), std::string::npos) << console.screenText();
}

// A transfer that fails is abandoned (request 91) only after the link
// header was accepted.  "Transfer failed" (804) follows a failure of the
// line, or a reply code that is not accepted and has no message of its
// own; a refusal of the controller is told by its own message alone.
TEST_F(ControllerProgram, FailedTransferIsAbandonedOnlyAfterTheHeaderWasAccepted) {
    linkFiveBlocks();
    const uint16_t refusalMessage = 822;  // error class 28, detail 2
    struct Case {
        const char* what;
        Fault fault;
        uint16_t message;  // shown last
        bool abandoned;
        int blocksTaken;   // blocks the controller carried out (-1: not counted)
        uint8_t headerAnswer;  // the reply code to the link header when it is carried out
        bool lineMessageFirst;  // the line's own message, acknowledged before the last
    };
    // No reply to the fifth block, however often it is sent.
    Fault lost = fault(Fault::Type::LoseReply, 20, 20);
    lost.after = 4;
    Fault refused = fault(Fault::Type::Refuse, 1, 19);
    refused.errorClass = 28;
    refused.detail = 2;
    // DB002, the first block, comes in several fragments: the refusal is
    // the reply to its last.
    Fault refusedBlock = refused;
    refusedBlock.requestCode = 20;
    refusedBlock.kind = 2;
    const Case cases[] = {
        {"the fifth block without a reply", lost, msg::kProgramTransferFailed, true, -1, 0x8F, true},
        {"the link header refused", refused, refusalMessage, false, 0, 0x8F, false},
        {"the first block refused", refusedBlock, refusalMessage, true, 0, 0x8F, false},
        {"the link header answered 0x93", Fault{}, msg::kProgramTransferFailed, false, 0, 0x93, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim().clearFaults();
        if (c.fault.count > 0 && c.fault.requestCode >= 0) sim().inject(c.fault);
        sim().setLinkHeaderAnswer(c.headerAnswer);
        const int abandoned = count(91);
        const int taken = sim().handledCount(20);
        const int ended = sim().handledCount(23);
        EXPECT_EQ(run(47, c.lineMessageFirst ? std::vector<plat::InputEvent>{kEsc} : std::vector<plat::InputEvent>{}),
                  0);
        EXPECT_EQ(shownMessage(), c.message);
        EXPECT_EQ(count(91) - abandoned, c.abandoned ? 1 : 0);
        if (c.abandoned) {
            EXPECT_EQ(codes().back(), 91);
        }
        if (c.blocksTaken >= 0) {
            EXPECT_EQ(sim().handledCount(20) - taken, c.blocksTaken);
        }
        EXPECT_EQ(sim().handledCount(23), ended);
        EXPECT_EQ(sim().blockCount(), 0u) << "nothing taken over";
    }
}

TEST_F(ControllerProgram, TransferNeedsALinkedProgramAndAsksWhenItIsNotCurrent) {
    // No file: 841, nothing sent.
    EXPECT_EQ(run(47), 0);
    EXPECT_EQ(shownMessage(), msg::kNoLinkedProgramFile);
    EXPECT_EQ(count(19), 0);

    linkFiveBlocks();
    setLinkedProgramState(0);
    EXPECT_EQ(run(47, {kEsc}), 0);
    EXPECT_EQ(count(19), 0);
    EXPECT_EQ(count(91), 0);
    EXPECT_EQ(run(111, kAnswerNo), 0);
    EXPECT_EQ(count(19), 0);
    EXPECT_EQ(run(111, kAnswerYes), 1);
    EXPECT_EQ(shownMessage(), msg::kProgramTransferred);
    EXPECT_EQ(getLinkedProgramState(), 0) << "the transfer leaves the state";
}

TEST_F(ControllerProgram, RunningControllerIsStoppedOnlyWhenTheUserAgrees) {
    linkFiveBlocks();
    const struct {
        uint16_t mode;
        std::vector<plat::InputEvent> keys;
        uint16_t result;
        bool stopped;
        int sentRequest;  // the operation's own request, sent or not
    } cases[] = {
        {47, kAnswerNo, 0, false, 19},
        {111, kAnswerYes, 1, true, 19},
        {48, kAnswerNo, 1, false, 24},
        {11, kAnswerYes, 1, true, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        sim().setState(0x02);  // RUN
        const int before = count(c.sentRequest);
        const int stops = count(5);
        EXPECT_EQ(run(c.mode, c.keys), c.result);
        EXPECT_EQ(count(5) - stops, c.stopped ? 1 : 0);
        EXPECT_EQ(count(c.sentRequest) - before, c.stopped ? 1 : 0);
        EXPECT_EQ((sim().stateBits() & 0x06) == 0, c.stopped);
    }
}

// ---------------------------------------------------------------------------
// Delete
// ---------------------------------------------------------------------------

TEST_F(ControllerProgram, DeleteAsksFirstInMode48) {
    linkFiveBlocks();
    controllerHoldsTheProgram();
    EXPECT_EQ(run(48, kAnswerNo), 1);
    EXPECT_EQ(count(24), 0);
    EXPECT_EQ(sim().blockCount(), 5u);
    EXPECT_EQ(run(48, kAnswerYes), 1);
    EXPECT_EQ(count(24), 1);
    EXPECT_EQ(shownMessage(), msg::kControllerProgramDeleted);
    EXPECT_EQ(sim().blockCount(), 0u);
    EXPECT_TRUE(sim().linkHeader().empty());
    // Mode 11 asks nothing; a refused deletion gives 0.
    Fault refused = fault(Fault::Type::Refuse, 1, 24);
    refused.errorClass = 28;
    sim().inject(refused);
    EXPECT_EQ(run(11), 0);
    EXPECT_EQ(run(11), 1);
}

// ---------------------------------------------------------------------------
// Compare
// ---------------------------------------------------------------------------

TEST_F(ControllerProgram, ComparisonFlagsWithTheFileResultInTheHighByte) {
    linkFiveBlocks();
    auto changed = [&](int byte) {
        auto header = linkHeader();
        header[static_cast<size_t>(byte)] ^= 0x01;
        return header;
    };
    enum class Setup { Same, Refused, None, NoFile };
    const struct {
        const char* what;
        Setup setup;
        std::vector<uint8_t> header;
        uint16_t result;
    } cases[] = {
        {"same", Setup::Same, linkHeader(), 0x100},
        {"25 refused", Setup::Refused, linkHeader(), 0x100 | 1},
        {"no program", Setup::None, {}, 0x100 | 2},
        {"no file", Setup::NoFile, linkHeader(), 4},
        {"other project", Setup::Same, changed(0), 0x100 | 8},
        {"other stamp", Setup::Same, changed(10), 0x100 | 16},
        {"other CRC", Setup::Same, changed(31), 0x100 | 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeProjectFile("PROJ.SPS", linked);
        if (c.setup == Setup::NoFile) std::filesystem::remove(projectFile("PROJ.SPS"));
        sim().setLinkHeader(c.header);
        if (c.setup == Setup::Refused) {
            Fault refused = fault(Fault::Type::Refuse, 1, 25);
            refused.errorClass = 28;
            sim().inject(refused);
        }
        EXPECT_EQ(run(53), c.result);
        if (!c.header.empty() && c.setup != Setup::Refused) {
            EXPECT_EQ(std::vector<uint8_t>(area.window(68), area.window(100)), c.header) << "at window byte 68";
        }
    }
    // Mode 51 shows its help first (the help file is not indexed here: the
    // help window names the number), then compares without a question.
    sim().setLinkHeader(linkHeader());
    EXPECT_EQ(run(51, {kEsc}), 0x100);
    ASSERT_EQ(waitScreens.size(), 1u);
    EXPECT_NE(waitScreens[0].find("Help number = 914"), std::string::npos) << waitScreens[0];
}

TEST_F(ControllerProgram, FileNameIsComparedWithoutRegardToCase) {
    linkFiveBlocks();
    std::filesystem::remove(projectFile("PROJ.SPS"));
    writeProjectFile("proj.sps", linked);
    sim().setLinkHeader(linkHeader());
    EXPECT_EQ(run(53), 0x100);
    EXPECT_STREQ(area.reader.fileName, "proj.sps");
}

// A folder whose eighth character is a blank: the link header keeps the
// blank, the file's name has "_" there; the two name the same project.
TEST_F(ControllerProgram, FileNameWithUnderscoreForABlankNamesTheSameProject) {
    renameProjectFolder("ABCDEFG HI");
    linkFiveBlocks();
    ASSERT_EQ(linked.substr(32, 8), "ABCDEFG ");
    sim().setLinkHeader(linkHeader());
    EXPECT_EQ(run(53), 0x100);
    EXPECT_STREQ(area.reader.fileName, "ABCDEFG_.SPS");
}

TEST_F(ControllerProgram, RelinkedComparisonLeavesTheProjectAsItWas) {
    linkFiveBlocks();
    sim().setLinkHeader(linkHeader());
    area.reader.linkContext = &context();
    area.reader.linkTables = &frame.startBlock.editorTables;
    const uint16_t stamp[2] = {g_linkStamp[0], g_linkStamp[1]};
    const uint8_t crc[2] = {g_linkCrc[0], g_linkCrc[1]};
    const std::string report = readProjectFile("BINDER.PRO");
    auto unchanged = [&] {
        EXPECT_EQ(g_linkStamp[0], stamp[0]);
        EXPECT_EQ(g_linkStamp[1], stamp[1]);
        EXPECT_EQ(g_linkCrc[0], crc[0]);
        EXPECT_EQ(g_linkCrc[1], crc[1]);
        EXPECT_EQ(getLinkedProgramState(), 1);
        EXPECT_EQ(readProjectFile("BINDER.PRO"), report);
        EXPECT_EQ(readProjectFile("PROJ.SPS"), linked);
        EXPECT_FALSE(projectFileExists("PROJ._SS"));
    };

    EXPECT_EQ(run(52), 0x100);
    unchanged();

    // The project changed since: the relinked CRC differs.
    writeBlock("PB002", programBlockFile("PB002", body({{openDb(10)}})));
    EXPECT_EQ(run(52), 0x100 | 32 | 128);
    unchanged();

    // The project no longer links.
    std::filesystem::remove(projectFile("OB101.BIN"));
    EXPECT_EQ(run(52), 0x100 | 32 | 64);
    unchanged();
}

// ---------------------------------------------------------------------------
// Load
// ---------------------------------------------------------------------------

TEST_F(ControllerProgram, LoadWritesTheLinkedFileOfTheSameProgram) {
    linkFiveBlocks();
    controllerHoldsTheProgram();
    std::filesystem::remove(projectFile("PROJ.SPS"));
    setLinkedProgramState(0);
    // Help, then question 981; no file to replace.
    EXPECT_EQ(run(49, std::vector<plat::InputEvent>{kEsc} + kAnswerYes), 1);
    EXPECT_EQ(readProjectFile("PROJ.SPS"), linked);
    EXPECT_EQ(getLinkedProgramState(), 1);

    // Replacing the file asks 850; No keeps it.
    writeProjectFile("PROJ.SPS", "old");
    EXPECT_EQ(run(49, std::vector<plat::InputEvent>{kEsc} + kAnswerYes + kAnswerNo), 0);
    EXPECT_EQ(readProjectFile("PROJ.SPS"), "old");
    EXPECT_EQ(run(49, std::vector<plat::InputEvent>{kEsc} + kAnswerNo), 0);
    EXPECT_EQ(count(85), 1);

    // The controller's program is not the project's last link: obsolete.
    g_linkStamp[1] ^= 1;
    EXPECT_EQ(run(49, std::vector<plat::InputEvent>{kEsc} + kAnswerYes + kAnswerYes), 1);
    EXPECT_EQ(readProjectFile("PROJ.SPS"), linked);
    EXPECT_EQ(getLinkedProgramState(), 0);
}

TEST_F(ControllerProgram, FailedLoadKeepsTheOldFileAndState) {
    linkFiveBlocks();
    controllerHoldsTheProgram();
    const std::string old = "the old linked program";
    enum class Failure { LostReply, BadLength, FullDisk, NotRenamed };
    const struct {
        const char* what;
        Failure failure;
    } cases[] = {
        {"no reply to the fifth block", Failure::LostReply},
        {"fifth block's length disagrees", Failure::BadLength},
        {"disk full", Failure::FullDisk},
        {"file not renamed", Failure::NotRenamed},
    };
    const auto images = imagesOf(linked);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        controllerHoldsTheProgram();
        writeProjectFile("PROJ.SPS", old);
        setLinkedProgramState(1);
        const FileImage& fifth = images[4];
        switch (c.failure) {
            case Failure::LostReply: {
                Fault lost = fault(Fault::Type::LoseReply, 20, 11);
                lost.after = 4;
                sim().inject(lost);
                break;
            }
            case Failure::BadLength: {
                auto image = toBytes(controllerOrder(fifth.bytes, fifth.data()));
                image.resize(image.size() - 4);
                sim().putBlock(fifth.type(), fifth.number(), image);
                break;
            }
            case Failure::FullDisk: plat::failReplaceFileAt(plat::ReplaceStep::Write); break;
            case Failure::NotRenamed: plat::failReplaceFileAt(plat::ReplaceStep::Rename); break;
        }
        auto keys = std::vector<plat::InputEvent>{kEsc} + kAnswerYes + kAnswerYes;
        if (c.failure == Failure::LostReply) keys.push_back(kEsc);  // the line's message
        EXPECT_EQ(run(49, keys), 0);
        EXPECT_EQ(shownMessage(), msg::kLinkedFileNotWritten);
        EXPECT_EQ(readProjectFile("PROJ.SPS"), old);
        EXPECT_EQ(getLinkedProgramState(), 1);
        sim().clearFaults();
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        int files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(projectFile(""))) ++files;
        EXPECT_EQ(files, 7) << "no temporary file left";
    }
}

TEST_F(ControllerProgram, LoadNeedsTheProjectsProgramInTheController) {
    linkFiveBlocks();
    struct Case {
        const char* what;
        std::vector<uint8_t> header;
        bool refused;  // request 25 refused: its own message is acknowledged first
        uint16_t message;
    };
    auto other = linkHeader();
    std::memcpy(other.data(), "OTHER   ", 8);
    const Case cases[] = {
        {"25 refused", linkHeader(), true, msg::kNoControllerProgram},
        {"no program", {}, false, msg::kNoControllerProgram},
        {"another project's", other, false, msg::kOtherProjectsProgram},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim().setLinkHeader(c.header);
        auto keys = std::vector<plat::InputEvent>{kEsc} + kAnswerYes;
        if (c.refused) {
            Fault refused = fault(Fault::Type::Refuse, 1, 25);
            refused.errorClass = 28;
            sim().inject(refused);
            keys.push_back(kEsc);
        }
        EXPECT_EQ(run(49, keys), 0);
        EXPECT_EQ(shownMessage(), c.message);
        EXPECT_EQ(readProjectFile("PROJ.SPS"), linked);
        EXPECT_EQ(count(85), 0);
    }
    EXPECT_NE(console.screenText().find("does not belong to project PROJ."), std::string::npos)
        << console.screenText();
}

}  // namespace
