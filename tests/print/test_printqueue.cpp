// The print queue through a recording `lp` first on PATH: the arguments it
// is started with, what reaches its standard input, and its verdict.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "print/print.h"
#include "print/messages.h"
#include "print/printchannel.h"
#include "printout.h"
#include "ui/ui.h"

namespace {

using testing_support::RecordingQueueClient;
using Args = std::vector<std::string>;
using namespace testing_support::keys;

// Printouts run through openOutput, startPrinterJob, the print calls and closeOutput, while a
// recording client takes the place of lp and keeps its arguments and input. The client object has
// to exist before the opening, because a missing client is noticed there; a refusal by the queue
// comes out only at closeOutput. Failures show in the return values, the messages and the globals
// g_printHandle and g_printJobOpen, which are -1 and 0 again after a failed close. Tests that
// check messages over several printouts clear the message lines in between, so that an old message
// is not taken for a new one.
class PrintQueue : public testing_support::PrintFixture {};

TEST_F(PrintQueue, NetworkQueueGetsTheBytesRaw) {
    RecordingQueueClient lp;
    // Has to be set before startPrinterJob, which sends it ahead of everything else; the expected
    // bytes therefore begin with it.
    setControlString(kStartOfPrinting, "\x1B@");
    ASSERT_EQ(openOutput(kPrintToQueue, "office"), 1);
    EXPECT_NE(g_printHandle, -1);
    ASSERT_EQ(startPrinterJob(session()), 1);
    std::string sent = "\x1B@";
    // Every byte value goes through, 0, 10 and 13 among them, so a line-end conversion or a string
    // cut at the zero byte would show in the comparison.
    for (int b = 0; b < 256; ++b) {
        ASSERT_EQ(printChar(static_cast<uint16_t>(kControlStringByte | b)), 1);
        sent += static_cast<char>(b);
    }
    ASSERT_EQ(printText(131, "text", 1), 1);
    ASSERT_EQ(printNewLine(), 1);
    sent += "text\r\n";
    ASSERT_EQ(closeOutput(), 1);
    const auto calls = lp.calls();
    ASSERT_EQ(calls.size(), 1u);
    // The raw option asks lp to hand the data on unfiltered, which printer control bytes need.
    EXPECT_EQ(calls[0].arguments, (Args{"-d", "office", "-o", "raw"}));
    EXPECT_EQ(calls[0].input, sent);
    EXPECT_EQ(lastMessageNumber(), 0);
}

TEST_F(PrintQueue, QueueNameIsOneArgumentAndNothingElseRuns) {
    RecordingQueueClient lp;
    // A shell would split this name at its blanks and run the touch commands; it must arrive as
    // the single argument after -d, quotes included.
    const std::string name = "my queue 'a' \"b\"; touch HACKED; $(touch HACKED2) `touch HACKED3`";
    ASSERT_EQ(openOutput(kPrintToQueue, name), 1);
    // At least one character is needed, since a printout without bytes starts no client.
    ASSERT_EQ(printText(131, "x", 1), 1);
    ASSERT_EQ(closeOutput(), 1);
    const auto calls = lp.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments, (Args{"-d", name, "-o", "raw"}));
    for (const char* file : {"HACKED", "HACKED2", "HACKED3"}) {
        EXPECT_FALSE(std::filesystem::exists(dir.file(file))) << file;
        EXPECT_FALSE(std::filesystem::exists(lp.folder() + "/" + file)) << file;
    }
}

TEST_F(PrintQueue, StandardPrinterHandsItsPdfToTheDefaultQueue) {
    RecordingQueueClient lp;
    ASSERT_EQ(openOutput(kPrintToStandardPrinter, "Standard"), 1);
    ASSERT_EQ(startPrinterJob(session()), 1);
    ASSERT_EQ(printText(131, "to the queue", 1), 1);
    ASSERT_EQ(closeOutput(), 1);
    const auto calls = lp.calls();
    ASSERT_EQ(calls.size(), 1u);
    // There is no -d, so lp picks its default destination; -t gives the job its title.
    EXPECT_EQ(calls[0].arguments, (Args{"-t", "ZLKVG-NT: Printing"}));
    // With position 0, rfind matches only at the very start of the input.
    EXPECT_EQ(calls[0].input.rfind("%PDF-", 0), 0u);
    const std::string pdf = dir.file("queued.pdf");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the page count reads it.
    std::ofstream(pdf, std::ios::binary) << calls[0].input;
    EXPECT_EQ(testing_support::pdfPageCount(pdf), 1);
    EXPECT_NE(testing_support::pdfText(pdf).find("to the queue"), std::string::npos);
}

TEST_F(PrintQueue, RefusedJobGives125AndTheCloseStillHappens) {
    RecordingQueueClient lp;
    lp.exitWith(1);
    for (uint16_t kind : {kPrintToQueue, kPrintToStandardPrinter}) {
        SCOPED_TRACE(kind);
        clearMessageLines();
        ASSERT_EQ(openOutput(kind, "office"), 1);
        ASSERT_EQ(startPrinterJob(session()), 1);
        // Printing still succeeds, because the client's exit status is not known before the close.
        ASSERT_EQ(printText(131, "refused", 1), 1);
        EXPECT_EQ(closeOutput(), 0);
        EXPECT_EQ(lastMessageNumber(), msg::kPrintingFailed);
        EXPECT_EQ(g_printHandle, -1);
        EXPECT_EQ(g_printJobOpen, 0);
    }
    EXPECT_EQ(lp.calls().size(), 2u);
}

TEST_F(PrintQueue, WithoutAClientTheOpeningGives124) {
    RecordingQueueClient none(RecordingQueueClient::Path::NoClient);
    // Fails at the opening already, unlike a refused job, so no text can be lost.
    EXPECT_EQ(openOutput(kPrintToQueue, "office"), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kPrintOutputNotOpened);
    EXPECT_EQ(g_printHandle, -1);
    clearMessageLines();
    // On the standard printer the message waits for a key, which changes
    // nothing.
    feedKeys({kEnter});
    EXPECT_EQ(openOutput(kPrintToStandardPrinter, "Standard"), 0);
    EXPECT_TRUE(allKeysTaken());
    ASSERT_FALSE(waitScreens.empty());
    EXPECT_NE(waitScreens[0].find("Standard cannot be opened for printing"), std::string::npos);
    EXPECT_EQ(g_printHandle, -1);
}

TEST_F(PrintQueue, PrintoutWithoutBytesStartsNoClient) {
    RecordingQueueClient lp;
    for (uint16_t kind : {kPrintToQueue, kPrintToStandardPrinter}) {
        ASSERT_EQ(openOutput(kind, "office"), 1);
        ASSERT_EQ(startPrinterJob(session()), 1);
        // Nothing to print counts as success, not as a failure.
        EXPECT_EQ(closeOutput(), 1);
    }
    EXPECT_TRUE(lp.calls().empty());
}


TEST_F(PrintQueue, RefusedJobShowsTheQueuesReasonAndTheNextJobPrints) {
    RecordingQueueClient lp;
    const struct {
        const char* reason;  // what the client writes on its error output
        const char* shown;   // what the message line shows
    } cases[] = {
        {"lp: The printer or class does not exist.\n", "Printing to office failed: lp: The printer or class does not exist."},
        // The last line of several, without the control characters.
        {"lp: warning\nlp: Destination \"office\" is not accepting jobs.\r\n\n",
         "Printing to office failed: lp: Destination \"office\" is not accepting jobs."},
        // Without a reason: the plain failure message.
        {"", "Printing to office failed; the rest was not printed."},
    };
    for (uint16_t kind : {kPrintToQueue, kPrintToStandardPrinter}) {
        // Each round prints twice, once refused and once taken, to show that nothing of the
        // failure is carried over.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.reason);
            lp.exitWith(1);
            lp.complainWith(c.reason);
            clearMessageLines();
            ASSERT_EQ(openOutput(kind, "office"), 1);
            ASSERT_EQ(startPrinterJob(session()), 1);
            ASSERT_EQ(printText(131, "refused", 1), 1);
            EXPECT_EQ(closeOutput(), 0);
            // The message names the device given at the opening, so both kinds show office.
            EXPECT_NE(screen().find(c.shown), std::string::npos) << screen();
            EXPECT_EQ(g_printHandle, -1);
            EXPECT_EQ(g_printJobOpen, 0);
            // The queue is back: the next printout goes through, and says
            // nothing of the last one.
            lp.exitWith(0);
            lp.complainWith("");
            clearMessageLines();
            ASSERT_EQ(openOutput(kind, "office"), 1);
            ASSERT_EQ(startPrinterJob(session()), 1);
            ASSERT_EQ(printText(131, "taken", 1), 1);
            EXPECT_EQ(closeOutput(), 1);
            EXPECT_EQ(lastMessageNumber(), 0);
        }
    }
    // 2 kinds x 3 reasons x 2 printouts = 12 starts; refused jobs count too.
    EXPECT_EQ(lp.calls().size(), 12u);
}

}  // namespace
