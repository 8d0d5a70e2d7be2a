// The request primitive against the controller simulator: a busy
// controller waited out, Esc during the wait, a job that is not confirmed,
// a pending abort, the option bits, the messages of replies and failures,
// and the simulator started as a program of its own.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "online/messages.h"
#include "online_fixture.h"

namespace {

using online_test::blockImage;
using online_test::fault;
using online_test::LineFixture;
using sim::Fault;

// Sends requests through onlineRequest and compares four things: the result, the codes that
// reached the simulator, the shared request record, and the message shown. The fixture connects
// first and then marks the frames, so that only the test's own telegrams are counted. A test
// prepares the simulator with blocks, a busy period or a fault, queues the keys it needs, and then
// makes the request. SimulatorProgram does without that fixture: it starts the simulator as a
// child process and reaches it through the device path the child prints.
class Request : public LineFixture {
protected:
    // The mark comes after connect(), otherwise the connect telegrams would appear in
    // requestCodes(). The program kind is set for each test because one of them changes it.
    void SetUp() override {
        LineFixture::SetUp();
        g_programKind = 2;
        connect();
        markFrames();
    }
    // Empty data is passed as a null pointer with length 0, which leaves the record's earlier send
    // pointer in place. The reply goes into the fixture's buffer, so each request overwrites the
    // reply before it.
    uint16_t request(uint16_t codeWord, const std::vector<uint8_t>& data = {}, int16_t capacity = 1026) {
        return onlineRequest(codeWord, static_cast<int16_t>(data.size()), capacity,
                             data.empty() ? nullptr : data.data(), reply.data(), context);
    }
    std::vector<int> requestCodes() const {
        std::vector<int> codes;
        for (const auto& f : framesSinceMark()) codes.push_back(f.code());
        return codes;
    }
    bool shows(const std::string& text) const { return screen().find(text) != std::string::npos; }
};

TEST_F(Request, BusyControllerIsPolledUntilTheJobsReply) {
    const auto image = blockImage(0x20, 3, 100);
    sim.putBlock(0x20, 3, image);
    // The job is answered as busy, 91 follows, and then 81 polls. A count of 2 leads to three
    // polls, the third bringing the block; a count of 1 leads to two in the test that answers No.
    sim.setBusy(2, 11);
    g_waitBarState = 0x7777;  // the progress window may open

    // Each wait between polls: what the progress bar shows, and whether a
    // telegram went on the line while it lasted.
    std::vector<int16_t> barAtSleep;
    size_t framesBefore = 0;
    bool lineUsedWhileAsleep = false;
    // The hook runs before and after each sleep. It notes the frame count going in and compares it
    // coming out, so a telegram sent during the wait is noticed.
    recording.aroundSleep = [&](bool after) {
        const size_t frames = sim.receivedFrames().size();
        if (!after) {
            barAtSleep.push_back(g_waitBarState);
            framesBefore = frames;
        } else if (frames != framesBefore) {
            lineUsedWhileAsleep = true;
        }
    };

    EXPECT_EQ(request(11, {0x20, 3}, 4096), kRequestDone);
    EXPECT_EQ(record.replyCode, 0x8A);
    ASSERT_EQ(record.replyLength, 100);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), reply.begin()));
    EXPECT_EQ(requestCodes(), (std::vector<int>{11, 91, 81, 81, 81}));
    // One wait of 200 comes before each of the three polls.
    EXPECT_EQ(recording.sleeps, (std::vector<uint32_t>{200, 200, 200}));
    EXPECT_FALSE(lineUsedWhileAsleep);
    // The bar steps on the first and the third poll.
    ASSERT_EQ(barAtSleep.size(), 3u);
    // The value is no longer the 0x7777 set above, so the progress window did open.
    EXPECT_LT(barAtSleep[0], 0x100);
    EXPECT_EQ(barAtSleep[1], barAtSleep[0]);
    EXPECT_EQ(barAtSleep[2], barAtSleep[0] + 1);
    // The saved code is still that of the job, although the last code sent was the poll 81.
    EXPECT_EQ(context.savedCode, 11);
    // The request flag must be cleared on each way out; the aborted and the unconfirmed requests
    // check it too.
    EXPECT_EQ(connection.flagsA & kConnRequest, 0);
    EXPECT_EQ(lastMessageNumber(), 0);
}

TEST_F(Request, EscAndYesEndTheJob) {
    // The busy count of 5 would outlast the first wait by far, so the job can end early only
    // through the keys.
    sim.setBusy(5, 85);
    console.scriptKey(27, 1);
    console.scriptKey('Y', 21);
    console.scriptKey(13, 28);  // Enter takes the answer shown
    EXPECT_EQ(request(85), kRequestAborted);
    // The second end-job request cancels the running job.
    EXPECT_EQ(requestCodes(), (std::vector<int>{85, 91, 91}));
    // This is the reply to the cancelling 91, not one to the job.
    EXPECT_EQ(record.replyCode, 0xC0);
    EXPECT_EQ(lastMessageNumber(), msg::kTransmissionAborted);
    EXPECT_TRUE(shows("The transmission was aborted.")) << screen();
    // Esc is acted on after the first wait and before a poll, which is why no 81 is among the
    // codes.
    EXPECT_EQ(recording.sleeps.size(), 1u);
    EXPECT_EQ(connection.flagsA & kConnRequest, 0);
}

TEST_F(Request, EscAnsweredNoKeepsWaiting) {
    sim.setBusy(1, 85);
    console.scriptKey(27, 1);
    console.scriptKey('N', 49);
    console.scriptKey(13, 28);
    EXPECT_EQ(request(85), kRequestDone);
    // After No the polling goes on as if nothing had been pressed, with no second 91 that would
    // cancel the job.
    EXPECT_EQ(requestCodes(), (std::vector<int>{85, 91, 81, 81}));
    EXPECT_EQ(record.replyCode, 0x8A);
}

// With false as the last argument of setBusy the job is not confirmed after 91. The request then
// gives up at once, with no poll and no wait. Only a block transfer (code 10) under program kind 3
// gets the message about block changes.
TEST_F(Request, UnconfirmedJobLeavesTheControllerBusy) {
    struct Case {
        uint16_t programKind;
        uint8_t code;
        uint16_t message;
    };
    const Case cases[] = {
        {2, 85, msg::kControllerBusy},
        {2, 10, msg::kControllerBusy},
        {3, 10, msg::kBusyNoBlockChanges},
        {3, 85, msg::kControllerBusy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        g_programKind = c.programKind;
        sim.setBusy(1, c.code, false);
        markFrames();
        clearMessageLines();
        // Code 10 carries a block, so it needs an image; 85 is sent without data.
        const std::vector<uint8_t> data = c.code == 10 ? blockImage(0x80, 1, 40) : std::vector<uint8_t>{};
        EXPECT_EQ(request(c.code, data), kRequestStayedBusy);
        EXPECT_EQ(requestCodes(), (std::vector<int>{c.code, 91}));
        EXPECT_EQ(lastMessageNumber(), c.message);
        EXPECT_EQ(record.replyCode, 0xCA);
        // The record names the refused job again, not the 91 sent last.
        EXPECT_EQ(record.requestCode, c.code);
        // Unlike a confirmed job, which leaves its code here, an unconfirmed one leaves 0xFFFF.
        EXPECT_EQ(context.savedCode, 0xFFFF);
        EXPECT_EQ(connection.flagsA & kConnRequest, 0);
    }
    EXPECT_TRUE(shows("blocks cannot be stored or deleted now") ||
                shows("The controller is busy.")) << screen();
    EXPECT_TRUE(recording.sleeps.empty());
}

TEST_F(Request, PendingAbortSendsNothing) {
    // The abort is already pending, so the request must end before anything goes on the line, and
    // without a message.
    connection.flagsB |= kConnAbortNext;
    EXPECT_EQ(request(83), kRequestAborted);
    EXPECT_TRUE(framesSinceMark().empty());
    EXPECT_EQ(lastMessageNumber(), 0);
    EXPECT_EQ(connection.flagsA & kConnRequest, 0);
}

TEST_F(Request, OptionBitsChooseResultAndMessages) {
    struct Case {
        const char* name;
        // The low byte is the request code and the bits above it are options: 0x600 | 200 is
        // request 200 with 0x200 and 0x400 both set. The simulator accepts 83 and rejects 200.
        uint16_t codeWord;
        bool corrupt;  // the reply arrives with a wrong checksum
        // The meaning depends on the options. Without 0x400, 0 is success, 1 a failed exchange and
        // 3 a rejection; with 0x400, 1 is accepted and 0 is not. With 0x100 it is the result of
        // the exchange itself, 23 for a wrong checksum and 0 for a rejected request whose exchange
        // went well.
        uint16_t result;
        uint16_t message;  // 0: none
    };
    const Case cases[] = {
        {"accepted", 83, false, 0, 0},
        {"rejected", 200, false, 3, msg::kReplyUnknownRequest},
        {"not evaluated", 0x200 | 200, false, 0, 0},
        {"evaluation, accepted", 0x400 | 83, false, 1, 0},
        {"evaluation once", 0x600 | 200, false, 0, msg::kReplyUnknownRequest},
        {"evaluation once, accepted", 0x600 | 83, false, 1, 0},
        {"raw exchange result", 0x100 | 83, true, 23, 0},
        {"raw, rejected", 0x100 | 200, false, 0, msg::kReplyUnknownRequest},
        {"failed", 83, true, 1, msg::kTransmissionAborted},
        {"failed, evaluation", 0x600 | 83, true, 0, msg::kTransmissionAborted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect();  // a failed case leaves the connection out of step
        clearMessageLines();
        showMessage(kMsgRemove, 0);
        // A case without a message must leave this number unchanged, so it is compared with the
        // value from before the request and not with 0.
        const uint16_t before = lastMessageNumber();
        // Injected after connect(), so that the damaged reply is the one to the request and not
        // one to the connect.
        if (c.corrupt) sim.inject(fault(Fault::Type::CorruptReply));
        EXPECT_EQ(request(c.codeWord), c.result);
        EXPECT_EQ(lastMessageNumber(), c.message ? c.message : before);
        // Late telegrams of a failed case must be off the line before the next case connects.
        ASSERT_TRUE(sim.waitQuiet(50, 2000));
    }
}

TEST_F(Request, EvaluationShowsTheRejectionAgain) {
    // With 0x400 but not 0x200 the rejection is shown by the request and again by the evaluation.
    // The key for the second showing has to be queued beforehand; the 0x600 cases above show it
    // once and need none.
    feedKeys({online_test::key(13, 28)});
    EXPECT_EQ(request(0x400 | 200), 0);
    // The second showing of the line message waits for a key.
    EXPECT_EQ(waitScreens.size(), 1u);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(lastMessageNumber(), msg::kReplyUnknownRequest);
}

// The first request leaves the reply code 0x8B behind. The second gets no valid reply, so it must
// report the failed transmission and not the missing block again.
TEST_F(Request, FailedExchangeDoesNotEvaluateAnEarlierReply) {
    EXPECT_EQ(request(11, {0x80, 12}), kRequestRejected);
    EXPECT_EQ(lastMessageNumber(), msg::kBlockNotInController);
    EXPECT_TRUE(shows("Block OB012 is not in the controller.")) << screen();
    clearMessageLines();
    sim.inject(fault(Fault::Type::CorruptReply));
    EXPECT_EQ(request(11, {0x80, 12}), kRequestFailed);
    EXPECT_EQ(lastMessageNumber(), msg::kTransmissionAborted);
}

TEST_F(Request, RefusedBlockShowsItsError) {
    auto image = blockImage(0x80, 4, 64);
    // The damaged first byte makes the simulator refuse the block with class 10, detail 1, which
    // is message 763, and the block must not be stored.
    image[0] = 0x12;  // not a block
    EXPECT_EQ(request(10, image, 1028), kRequestRejected);
    EXPECT_EQ(lastMessageNumber(), 763);
    EXPECT_TRUE(shows("The controller refused the block (error 10/1).")) << screen();
    EXPECT_FALSE(sim.block(0x80, 4).has_value());

    clearMessageLines();
    image = blockImage(0x80, 4, 64);
    EXPECT_EQ(request(10, image, 1028), kRequestDone);
    EXPECT_EQ(record.replyCode, 0xCB);
    // The stored block must match the sent image byte for byte, which a transfer with a lost or
    // repeated part would not.
    EXPECT_EQ(sim.block(0x80, 4), image);
}

TEST_F(Request, FailSafeDataBlockIsListedAsADataBlock) {
    // A data block of a fail-safe program has no type bit in its header,
    // only its data-block flag.
    auto image = blockImage(0x00, 12, 64);
    // This byte carries the data-block flag; the type in the header stays 0x00.
    image[5] = 0x87;
    EXPECT_EQ(request(10, image, 1028), kRequestDone);
    EXPECT_EQ(record.replyCode, 0xCB);

    EXPECT_EQ(request(85, {}, 1028), kRequestDone);
    ASSERT_EQ(record.replyLength, 4);
    // The directory's entry starts at the third byte, as type and number. The type is 0x08
    // although the header says 0x00, and the block can then be read back under 0x08, 12.
    EXPECT_EQ(reply[2], 0x08);  // DB
    EXPECT_EQ(reply[3], 12);
    EXPECT_EQ(request(11, {0x08, 12}, 4096), kRequestDone);
    ASSERT_EQ(record.replyLength, 64);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), reply.begin()));
}

TEST_F(Request, NullPointersKeepThePreviousBuffers) {
    // Kept in a named vector because the second request passes null and reads the block name
    // through the pointer saved by the first.
    const std::vector<uint8_t> name{0x80, 12};
    sim.putBlock(0x80, 12, blockImage(0x80, 12, 40));
    EXPECT_EQ(request(11, name, 4096), kRequestDone);
    EXPECT_EQ(onlineRequest(11, 2, 64, nullptr, nullptr, context), kRequestDone);
    EXPECT_EQ(record.sendData, name.data());
    EXPECT_EQ(record.replyBuffer, reply.data());
    // The full 40 bytes came again, so the repeated request really used the kept name and buffer.
    EXPECT_EQ(record.replyLength, 40);
}

// zlksim as a process: it prints its device path, and the program's own
// library talks to it through COM1.
class SimulatorProgram : public online_test::ScreenFixture {
protected:
    // Closing the child's input must come before waitpid, since the child runs until that input
    // ends and the wait would otherwise block. The initial values of the members mark what was not
    // started, so this also works after a start that failed halfway.
    void TearDown() override {
        if (toChild_ >= 0) ::close(toChild_);  // the end of its input ends it
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (fromChild_ != nullptr) std::fclose(fromChild_);
        ::unsetenv("ZLKVG_COM1");
        ScreenFixture::TearDown();
    }
    // Starts zlksim and returns the first line of its output.
    std::string start() {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return {};
        pid_ = ::fork();
        // The child puts the pipes on its standard input and output and becomes the simulator. If
        // that fails it exits with 127, the parent reads end of file, and start() returns an empty
        // string.
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[0]);
            ::close(in[1]);
            ::close(out[0]);
            ::close(out[1]);
#ifdef ZLKSIM_PATH
            ::execl(ZLKSIM_PATH, ZLKSIM_PATH, static_cast<char*>(nullptr));
#endif
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = in[1];
        // The stream takes over the descriptor, so the fclose in TearDown closes both.
        fromChild_ = ::fdopen(out[0], "r");
        char line[256] = {};
        if (fromChild_ == nullptr || std::fgets(line, sizeof line, fromChild_) == nullptr) return {};
        std::string path = line;
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        return path;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    FILE* fromChild_ = nullptr;
};

TEST_F(SimulatorProgram, PrintsItsDeviceAndAnswersTheStateRequest) {
    const std::string path = start();
    // rfind from position 0 tests for a prefix; an empty path from a failed start stops the test
    // here.
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
    ::setenv("ZLKVG_COM1", path.c_str(), 1);
    ASSERT_EQ(ifuOpenCommDevice(1), 0);

    // The records that LineFixture would supply are linked by hand: the request points to the
    // connection, the connection to the session, and connection and context share one telegram
    // counter.
    SessionRecord session;
    session.onlineTimeout = 1;
    session.stationAddress = 1;
    ConnectionRecord connection;
    connection.sequenceCounter = &g_telegramSequence;
    connection.session = &session;
    RequestRecord record;
    record.station = 1;
    record.connection = &connection;
    RequestContext context;
    context.sequenceCounter = &g_telegramSequence;
    context.request = &record;
    context.session = &session;
    EXPECT_EQ(connectController(connection, 1, context), kConnectDone);

    uint8_t state[32] = {};
    // The buffer is exactly as large as the 32-byte state reply expected below.
    EXPECT_EQ(onlineRequest(83, 0, sizeof state, nullptr, state, context), kRequestDone);
    EXPECT_EQ(record.replyCode, 0x8A);
    EXPECT_EQ(record.replyLength, 32);
    EXPECT_EQ(state[0], 1);  // a fail-safe controller
    ifuCloseCommDevice();
}

}  // namespace
