// The evaluation of reply codes and of failed exchanges: what each of the
// 256 reply codes counts as and which message it shows, the error replies
// by class and detail, and the messages of transport results.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "online/messages.h"
#include "online/online.h"
#include "shell/shell.h"
#include "ui/ui.h"
#include "online_fixture.h"

namespace {

// Most of this code calls evaluateReplyCode on records built by hand, with no controller and no
// line behind them. The fixture ties one request record, its connection and a 16-byte reply buffer
// into a context, and evaluate() fills in code, data and length before each call. Plain codes are
// checked against a table of expected results. 0xCC has cases of its own, because its message
// follows from the class and detail bytes in the reply data. The last tests go through
// reportReplyCode and reportCommError and compare the text drawn on the screen.
struct Expected {
    // Independent of the message: 0x81, 0x83 and 0xCA are accepted and still show one.
    uint16_t accepted;
    uint16_t message;
    uint16_t kind;
};

// The reply codes as the request layer reads them; every code not listed
// is rejected without a message (0xC2 included).
std::map<int, Expected> replyTable() {
    std::map<int, Expected> table;
    // Both ends are included, so quiet(0x8E, 0x92) enters five codes as accepted without a
    // message.
    auto quiet = [&](int from, int to) {
        for (int c = from; c <= to; ++c) table[c] = {1, 0, kMsgLine};
    };
    quiet(0x8A, 0x8A);
    quiet(0x8E, 0x92);
    quiet(0x95, 0x95);
    quiet(0x97, 0x98);
    quiet(0xA0, 0xA4);
    quiet(0xAA, 0xAD);
    quiet(0xB5, 0xB5);
    quiet(0xB7, 0xB9);
    quiet(0xC0, 0xC0);
    quiet(0xC4, 0xC8);
    quiet(0xCB, 0xCB);
    quiet(0xD0, 0xD1);
    quiet(0xE2, 0xEE);
    table[0x81] = {1, 711, kMsgStandingPrompt};
    table[0x82] = {0, 712, kMsgStandingPrompt};
    table[0x83] = {1, 713, kMsgStandingPrompt};
    table[0x8B] = {0, 529, kMsgLine};
    table[0x8C] = {0, 716, kMsgStandingPrompt};
    table[0x8D] = {0, 811, kMsgStandingPrompt};
    table[0x96] = {0, 718, kMsgStandingPrompt};
    table[0xC1] = {0, 734, kMsgLine};
    table[0xC3] = {0, 792, kMsgLine};
    table[0xC9] = {0, 740, kMsgLine};
    // 741 holds for the program kind 2 that the fixture sets; with kind 3 some saved codes turn it
    // into 742.
    table[0xCA] = {1, 741, kMsgLine};
    // The table test sends this code with no data, so class and detail both count as 0 and the
    // general message 743 waits for a key.
    table[0xCC] = {0, 743, kMsgWaitKey};  // class 0: not in the class table
    table[0xCD] = {0, 744, kMsgStandingPrompt};
    table[0xCE] = {0, 791, kMsgStandingPrompt};
    table[0xCF] = {0, 793, kMsgStandingPrompt};
    table[0xD2] = {0, 880, kMsgLine};
    table[0xD3] = {0, 881, kMsgLine};
    return table;
}

class ReplyEvaluationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set again for each test because the program kind is a global and the busy test changes
        // it.
        g_programKind = 2;
        record.connection = &connection;
        record.replyBuffer = reply;
        context.request = &record;
    }
    // Sets up one reply and evaluates it. The buffer is cleared first so that bytes of the
    // previous call cannot pass for data of this one. At most 16 bytes of data fit. The send data
    // and the saved code are left alone, so a test sets those itself before calling.
    ReplyEvaluation evaluate(uint8_t code, std::initializer_list<uint8_t> data = {}) {
        record.replyCode = code;
        std::memset(reply, 0, sizeof reply);
        int i = 0;
        for (uint8_t b : data) reply[i++] = b;
        record.replyLength = static_cast<int16_t>(data.size());
        return evaluateReplyCode(context);
    }

    ConnectionRecord connection;
    RequestRecord record;
    RequestContext context;
    uint8_t reply[16] = {};
};

TEST_F(ReplyEvaluationTest, EveryReplyCodeIsAcceptedOrRejectedWithItsMessage) {
    const auto table = replyTable();
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int code = 0; code < 256; ++code) {
        const auto it = table.find(code);
        const Expected expected = it == table.end() ? Expected{0, 0, kMsgLine} : it->second;
        const ReplyEvaluation got = evaluate(static_cast<uint8_t>(code));
        EXPECT_EQ(got.accepted, expected.accepted) << std::hex << code;
        EXPECT_EQ(got.message, expected.message) << std::hex << code;
        // Without a message the kind has no meaning, so it is compared only when a message is
        // expected.
        if (expected.message != 0) {
            EXPECT_EQ(got.kind, expected.kind) << std::hex << code;
        }
        // Of the 256 codes only the error reply 0xCC asks for the temporary prompt to be removed.
        EXPECT_EQ(got.removeTemporaryPrompt, code == 0xCC) << std::hex << code;
    }
}

TEST_F(ReplyEvaluationTest, ErrorRepliesByClassAndDetail) {
    struct Case {
        uint8_t errorClass;
        uint16_t detail;
        uint16_t message;
        // The general message 743 is a plain line for an unlisted detail of classes 1, 4, 5, 10,
        // 28 and 87, but waits for a key for 100/2 and for classes such as 2 or 255.
        uint16_t kind;
        // The detail as four upper-case hexadecimal digits where the general message 743 is
        // expected; empty where the detail has a message of its own.
        const char* argument;
    };
    const Case cases[] = {
        {1, 1, 761, kMsgLine, ""},
        {1, 2, 762, kMsgLine, ""},
        {1, 3, 743, kMsgLine, "0003"},
        {4, 1, 761, kMsgLine, ""},
        {4, 2, 960, kMsgLine, ""},
        {4, 3, 961, kMsgLine, ""},
        {4, 4, 743, kMsgLine, "0004"},
        {5, 1, 743, kMsgLine, "0001"},
        {10, 1, 763, kMsgLine, ""},
        {10, 7, 769, kMsgLine, ""},
        {10, 8, 743, kMsgLine, "0008"},
        {10, 0x80, 770, kMsgLine, ""},
        {10, 0x81, 771, kMsgLine, ""},
        {10, 0x84, 774, kMsgLine, ""},
        {10, 0x85, 743, kMsgLine, "0085"},
        {10, 0x90, 775, kMsgLine, ""},
        {10, 0x92, 777, kMsgLine, ""},
        {10, 0x99, 743, kMsgLine, "0099"},
        {10, 0x0181, 743, kMsgLine, "0181"},  // the detail is 16 bits, low byte first
        {28, 1, 821, kMsgLine, ""},
        {28, 5, 825, kMsgLine, ""},
        {28, 6, 743, kMsgLine, "0006"},
        {28, 20, 826, kMsgLine, ""},
        {28, 21, 827, kMsgLine, ""},
        {87, 1, 790, kMsgLine, ""},
        {87, 2, 743, kMsgLine, "0002"},
        {99, 0, 882, kMsgLine, ""},
        {100, 1, 880, kMsgLine, ""},
        {100, 2, 743, kMsgWaitKey, "0002"},
        {101, 0, 880, kMsgLine, ""},
        {107, 1, 881, kMsgLine, ""},
        {104, 0xABCD, 743, kMsgWaitKey, "ABCD"},
        {108, 0, 743, kMsgWaitKey, "0000"},
        {2, 1, 743, kMsgWaitKey, "0001"},
        {255, 0xFFFF, 743, kMsgWaitKey, "FFFF"},
    };
    for (const Case& c : cases) {
        // The detail is split low byte first: 0x0181 goes in as 0x81, 0x01. If the high byte were
        // ignored, that case would give 771, the message of 10/0x81, instead of 743 with "0181".
        const ReplyEvaluation got = evaluate(
            0xCC, {c.errorClass, static_cast<uint8_t>(c.detail & 0xFF), static_cast<uint8_t>(c.detail >> 8)});
        EXPECT_EQ(got.accepted, 0);
        EXPECT_TRUE(got.removeTemporaryPrompt);
        EXPECT_EQ(got.message, c.message) << int(c.errorClass) << "/" << c.detail;
        EXPECT_EQ(got.kind, c.kind) << int(c.errorClass) << "/" << c.detail;
        EXPECT_STREQ(got.argument, c.argument) << int(c.errorClass) << "/" << c.detail;
    }
}

// Fills the record directly, since evaluate() would clear the leftover byte. With a length of 1
// only class 10 was received, so the detail must count as 0; taking in the old 0x81 would give
// message 771.
TEST_F(ReplyEvaluationTest, AnErrorReplyShorterThanClassAndDetailReadsNothingBeyondIt) {
    reply[1] = 0x81;  // left over from an earlier reply, not received now
    record.replyCode = 0xCC;
    reply[0] = 10;
    record.replyLength = 1;
    const ReplyEvaluation got = evaluateReplyCode(context);
    EXPECT_EQ(got.message, 743);
    EXPECT_STREQ(got.argument, "0000");
}

TEST_F(ReplyEvaluationTest, MissingBlockNamesTheBlockOfTheRequest) {
    // The first byte is the block type and the second its number: 0x80, 12 reads as OB012, and
    // 0x08, 2 below as DB002.
    const uint8_t request[2] = {0x80, 12};
    record.sendData = request;
    record.sendLength = 2;
    ReplyEvaluation got = evaluate(0x8B);
    EXPECT_EQ(got.message, 529);
    EXPECT_STREQ(got.argument, "OB012");

    const uint8_t dataBlock[2] = {0x08, 2};
    record.sendData = dataBlock;
    got = evaluate(0x8B);
    EXPECT_STREQ(got.argument, "DB002");

    // A request without data names no block type.
    record.sendLength = 0;
    // sendData still points at the two bytes of DB002; only the length of 0 tells that there is no
    // block to name.
    got = evaluate(0x8B);
    EXPECT_EQ(got.argument[0], '?');
}

// Message 742 needs both program kind 3 and a saved code of 10, 12, 13 or 14. Other saved codes,
// and kind 2 throughout, give 741. The reply stays accepted either way.
TEST_F(ReplyEvaluationTest, BusyNamesBlockChangesOnlyForAStandardProgram) {
    struct Case {
        uint16_t programKind;
        uint16_t savedCode;
        uint16_t message;
    };
    const Case cases[] = {
        {2, 10, 741}, {2, 12, 741}, {3, 10, 742}, {3, 12, 742}, {3, 13, 742},
        {3, 14, 742}, {3, 11, 741}, {3, 0xFFFF, 741}, {3, 83, 741},
    };
    for (const Case& c : cases) {
        g_programKind = c.programKind;
        context.savedCode = c.savedCode;
        const ReplyEvaluation got = evaluate(0xCA);
        EXPECT_EQ(got.accepted, 1);
        EXPECT_EQ(got.message, c.message) << c.programKind << " " << c.savedCode;
    }
}

// The expected messages follow the low four bits of the result: 1460 is 0x5B4, low bits 4, hence
// 708 as for 4; 23 is 0x17, low bits 7, hence 714. Only the whole value 0 is silent, since 16 has
// the same low bits and still shows 710. A high byte beside kExchangeReconnectFailed does not
// change the message.
TEST(CommErrorMessage, EveryFailedResultShowsAMessage) {
    struct Case {
        uint16_t result;
        uint16_t message;
    };
    const Case cases[] = {
        {0, 0},
        {1, 705}, {2, 706}, {3, 707}, {4, 708}, {5, 709}, {6, 710}, {7, 714}, {9, 792},
        // Formerly silent: low bits 0, 8 and 10 to 15.
        {8, 710}, {10, 710}, {11, 710}, {12, 710}, {13, 710}, {14, 710}, {15, 710}, {16, 710},
        // What the exchange and the library return.
        {kExchangeResyncLimit, 709},
        {static_cast<uint16_t>(9 << 8 | kExchangeReconnectFailed), 709},
        {static_cast<uint16_t>(0x35 << 8 | kExchangeReconnectFailed), 709},
        {23, 714},    // checksum
        {24, 710},    // bad end byte or length
        {30, 710},    // read time-out after the limits
        {31, 710},    // any other failed system call
        {32, 710},    // port in use
        {87, 714},    // invalid parameter
        {1460, 708},  // the transmitter did not empty in time
    };
    for (const Case& c : cases) EXPECT_EQ(commErrorMessage(c.result), c.message) << c.result;
}

// The messages on the screen, from the shipped message file.
class ReplyMessages : public online_test::ScreenFixture {};

TEST_F(ReplyMessages, ErrorReplyShowsTheDetailInHexadecimal) {
    RequestRecord record;
    ConnectionRecord connection;
    uint8_t reply[3] = {10, 0x99, 0x00};
    record.connection = &connection;
    record.replyBuffer = reply;
    record.replyLength = 3;
    record.replyCode = 0xCC;
    RequestContext context;
    context.request = &record;
    // 0 is the answer for a rejected reply; the message has been shown by then.
    EXPECT_EQ(reportReplyCode(context), 0);
    EXPECT_EQ(lastMessageNumber(), 743);
    EXPECT_NE(screen().find("Controller error 0099"), std::string::npos) << screen();
}

TEST_F(ReplyMessages, UnknownErrorClassWaitsForAKey) {
    RequestRecord record;
    ConnectionRecord connection;
    // Class 42 has no entry, and the detail bytes 0x34, 0x12 are read low byte first as 1234.
    uint8_t reply[3] = {42, 0x34, 0x12};
    record.connection = &connection;
    record.replyBuffer = reply;
    record.replyLength = 3;
    record.replyCode = 0xCC;
    RequestContext context;
    context.request = &record;
    // The key has to be queued before the call, because the wait for it happens inside
    // reportReplyCode.
    feedKeys({online_test::key(13, 28)});
    EXPECT_EQ(reportReplyCode(context), 0);
    ASSERT_EQ(waitScreens.size(), 1u);
    EXPECT_NE(waitScreens[0].find("Controller error 1234"), std::string::npos) << waitScreens[0];
}

TEST_F(ReplyMessages, MissingBlockShowsItsName) {
    RequestRecord record;
    ConnectionRecord connection;
    const uint8_t request[2] = {0x80, 12};
    record.connection = &connection;
    record.sendData = request;
    record.sendLength = 2;
    // No reply buffer is set: the name in this message is built from the request's own two bytes.
    record.replyCode = 0x8B;
    RequestContext context;
    context.request = &record;
    EXPECT_EQ(reportReplyCode(context), 0);
    EXPECT_NE(screen().find("Block OB012 is not in the controller."), std::string::npos) << screen();
}

TEST_F(ReplyMessages, FormerlySilentFailureIsShown) {
    // 30 is 0x1E, low bits 14, one of the values that lead to 710.
    reportCommError(30);
    EXPECT_EQ(lastMessageNumber(), 710);
    EXPECT_NE(screen().find("no valid reply"), std::string::npos) << screen();
}

}  // namespace
