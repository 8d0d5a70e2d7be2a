// The print channel on its byte outputs: what a printout writes into a
// file, a port or a recording output, the buffer and its line-end mark,
// the question for an existing file, the ports and devices by name, and
// the close that always gives the output up.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "print/print.h"
#include "print/messages.h"
#include "print/printchannel.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "printout.h"
#include "shell/settings.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace {

using testing_support::ScopedEnv;
using namespace testing_support::keys;

// Runs the print channel from open to close and compares what arrives with what was printed. A
// test opens an output, may start a job, prints through the text calls or a printer-page window,
// then closes the output and reads back the file or the record. The outputs are files in the
// fixture's directory, ports mapped to files or a pseudo-terminal through environment variables,
// and a recording output that keeps each write separate and can be told to fail. The channel keeps
// its state in globals such as g_printHandle, g_printBufferCount and g_printLineEndMark, so the
// tests check those between the calls, and what one call leaves behind counts for the next.
class PrintChannel : public testing_support::PrintFixture {
protected:
    // A printer-page window over the page from line `top`, 40 wide and 10
    // high.
    int16_t pageWindow(int16_t top) {
        // The variable works both ways: it goes into setwindow holding the kind of window and
        // comes out holding the handle. A refused window gives -1, which callers rule out before
        // they write.
        uint16_t handle = kWinPrinterPage;
        if (setwindow(&handle, 7, 0, 7, 0, top, 40, 10) != 1) return -1;
        return static_cast<int16_t>(handle);
    }
    // Opens kind 1 on a recording output.
    std::shared_ptr<testing_support::RecordedOutput> openRecorded() {
        // The opener's lambda holds its own shared reference, so the test can still read the
        // writes and the finished count after the channel has given its output up.
        auto record = std::make_shared<testing_support::RecordedOutput>();
        setPrintOutputOpener([record] { return testing_support::recordingSink(record); });
        // This is EXPECT and not ASSERT because a fatal assertion returns without a value and so
        // compiles only in a function returning void.
        EXPECT_EQ(openOutput(kPrintToDevice, "RECORDER"), 1);
        return record;
    }
};

// ---------------------------------------------------------------------------
// What a printout writes
// ---------------------------------------------------------------------------

TEST_F(PrintChannel, WritesTheBytesOfEachCallIntoTheFile) {
    ASSERT_EQ(openOutput(kPrintToProgramFile, "CHANNEL.PRN"), 1);
    ASSERT_EQ(startPrinterJob(session()), 1);
    const std::string x140(140, 'x');
    // The steps share one job and depend on their order, since line and column carry over from
    // step to step. After "twelve chars" the column is 12, so padding to 10 adds nothing and
    // padding to 16 adds four spaces. The long text shows the cut: with a last column of 131,
    // columns 0 to 131 take 132 of the 140 characters.
    const struct Step {
        const char* name;
        std::function<int16_t()> call;
        std::string bytes;  // what the call adds to the buffer
        uint16_t line, column;
    } steps[] = {
        {"164 and 165 as line junctions",
         [] {
             // The bitwise and gives 1 only if both calls returned 1. The step also shows that
             // printChar translates 164 to B4 and 165 to C3 but leaves the column count at 0.
             const int16_t first = printChar(164);
             return static_cast<int16_t>(first & printChar(165));
         },
         "\xB4\xC3", 0, 0},
        {"a string that begins with ESC, untranslated",
         [] { return sendPrinterString("\x03\x1B(\xA4"); }, "\x1B(\xA4", 0, 0},
        {"another control string, untranslated, its form feed kept",
         [] { return sendPrinterString("\x02\x0C\xA4"); }, "\x0C\xA4", 0, 0},
        {"a string of count 0", [] { return sendPrinterString("\x00\x41"); }, "", 0, 0},
        {"a new line", [] { return printNewLine(); }, "\r\n", 1, 0},
        {"a text cut behind column 131", [&] { return printText(131, x140.c_str(), 1); },
         std::string(132, 'x'), 1, 132},
        {"another new line", [] { return printNewLine(); }, "\r\n", 2, 0},
        {"twelve characters", [] { return printText(131, "twelve chars", 1); }, "twelve chars",
         2, 12},
        {"padding to column 10 at column 12", [] { return printPadToColumn(10); }, "", 2, 12},
        {"padding to column 16", [] { return printPadToColumn(16); }, "    ", 2, 16},
        {"a new line after the padding", [] { return printNewLine(); }, "\r\n", 3, 0},
        {"whole text before the last column", [] { return printText(20, "whole", 0x11); },
         "whole", 3, 0},
        {"whole text at the last column ends the line", [] { return printText(0, "end", 0x11); },
         "end\r\n", 4, 0},
        {"characters of character and attribute pairs",
         [] { return printText(131, "a\x07" "b\x07" "c\x07", 2); }, "abc", 4, 3},
        {"a stride of 0 counts as 1", [] { return printText(131, "def", 0); }, "def", 4, 6},
        {"whole text with a stride of 0", [] { return printText(131, "ghi", 0x10); }, "ghi", 4,
         6},
        {"a new line before the window", [] { return printNewLine(); }, "\r\n", 5, 0},
        {"line characters of a printer-page window as their bytes",
         [this] {
             const int16_t w = pageWindow(5);
             const int16_t written = win_writeText(w, 0, 0, 7, "\xB3\xC4\xA4");
             win_close(w);
             return written;
         },
         "\xB3\xC4\xB4", 5, 3},
        {"the last new line", [] { return printNewLine(); }, "\r\n", 6, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::string before = buffered();
        EXPECT_EQ(step.call(), 1);
        const std::string after = buffered();
        // A buffer that had shrunk would make the substr below throw, so the step stops here
        // first. Comparing only the growth works as long as no step sends the buffer out.
        ASSERT_GE(after.size(), before.size());
        EXPECT_EQ(after.substr(before.size()), step.bytes);
        EXPECT_EQ(g_printLine, step.line);
        EXPECT_EQ(g_printColumn, step.column);
    }
    // Until here the bytes were counted in the buffer; the file is read only after the close,
    // which writes out what is held.
    ASSERT_EQ(closeOutput(), 1);
    testing_support::expectPrintGolden("CHANNEL.PRN", testing_support::readFile(dir.file("CHANNEL.PRN")));
    EXPECT_EQ(lastMessageNumber(), 0);
}

TEST(PrintPageSize, SetsWhatIsGivenAndReadsWhatIsZero) {
    const struct {
        uint16_t width, length;        // given
        uint16_t gotWidth, gotLength;  // handed back
        uint16_t pageWidth, pageLength;
    } cases[] = {
        {132, 70, 132, 70, 132, 70},
        {0, 0, 132, 70, 132, 70},
        {80, 0, 80, 70, 80, 70},
        {0, 66, 80, 66, 80, 66},
    };
    // Both sizes start at a value that no case expects, so the first case has to set them. The
    // cases then build on each other: {80, 0} sets the width and reads back the length 70, and {0,
    // 66} reads back the 80 left by the case before.
    g_pageWidth = 10;
    g_pageLength = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.length);
        // printPageSize writes the sizes in force back into its arguments, so it gets copies and
        // not the constant table entries.
        uint16_t width = c.width, length = c.length;
        printPageSize(width, length);
        EXPECT_EQ(width, c.gotWidth);
        EXPECT_EQ(length, c.gotLength);
        EXPECT_EQ(g_pageWidth, c.pageWidth);
        EXPECT_EQ(g_pageLength, c.pageLength);
    }
}

// A framed job: the start-of-printing string first, the new-page string
// between the pages of printer-page windows, the end-of-printing string
// last.
TEST_F(PrintChannel, FramedJobWritesTheControlStringsInTheirPlaces) {
    setControlString(kStartOfPrinting, "\x1B@\x1B(s12H");
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, the E would become part of the number.
    setControlString(kEndOfPrinting, "\x1B" "E");
    setControlString(kStartOfNewPage, "\x0C");
    // startPrinterJob takes the page size from the session into g_pageWidth and g_pageLength, so
    // the session has to be set before the job starts.
    session().pageWidth = 60;
    session().pageLength = 20;
    ASSERT_EQ(openOutput(kPrintToProgramFile, "FRAMED.PRN"), 1);
    ASSERT_EQ(startPrinterJob(session()), 1);
    EXPECT_EQ(g_pageWidth, 60);
    EXPECT_EQ(g_pageLength, 20);
    int16_t w = pageWindow(0);
    ASSERT_GE(w, 0);
    EXPECT_EQ(win_writeText(w, 2, 1, 7, "Block OB001"), 1);
    EXPECT_EQ(win_writeText(w, 2, 3, 7, "\xDA\xC4\xC4\xBF"), 1);
    EXPECT_EQ(win_writeText(w, 2, 4, 7, "\xC0\xC4\xC4\xD9"), 1);
    win_close(w);
    ASSERT_EQ(printNewPage(), 1);
    EXPECT_EQ(g_printLine, 0);
    w = pageWindow(0);
    ASSERT_GE(w, 0);
    EXPECT_EQ(win_writeText(w, 5, 0, 7, "page 2"), 1);
    win_close(w);
    ASSERT_EQ(printEndOfJob(), 1);
    ASSERT_EQ(closeOutput(), 1);
    const std::string file = testing_support::readFile(dir.file("FRAMED.PRN"));
    // With a start position of 0, rfind looks only at the beginning of the file, so this tests for
    // a prefix. Nothing may come before the start-of-printing string.
    EXPECT_EQ(file.rfind("\x1B@\x1B(s12H", 0), 0u);
    EXPECT_EQ(file.substr(file.size() - 2), "\x1B" "E");
    testing_support::expectPrintGolden("FRAMED.PRN", file);
}

// ---------------------------------------------------------------------------
// The buffer
// ---------------------------------------------------------------------------

TEST_F(PrintChannel, FullBufferSendsCompleteLinesInLargeWrites) {
    auto record = openRecorded();
    std::string expected;
    for (int n = 0; n < 1000; ++n) {
        const std::string line = "line " + std::to_string(n) + std::string(90, '.');
        ASSERT_EQ(printText(200, line.c_str(), 1), 1);
        ASSERT_EQ(printNewLine(), 1);
        expected += line + "\r\n";
    }
    // The writes are checked before the close, so they are the ones a full buffer caused. The rest
    // that the close sends may be short and would not meet the size limit below.
    ASSERT_GE(record->writes.size(), 2u);
    for (const std::string& write : record->writes) {
        SCOPED_TRACE(write.size());
        // A full buffer goes out only up to its last line end, and the unfinished line stays
        // behind. As no line is longer than 100 bytes, a write falls short of the buffer size by
        // less than the 200 allowed here.
        EXPECT_GT(write.size(), static_cast<size_t>(kPrintBufferSize) - 200);
        EXPECT_EQ(write.substr(write.size() - 2), "\r\n");
    }
    ASSERT_EQ(closeOutput(), 1);
    EXPECT_EQ(record->all(), expected);
    EXPECT_EQ(record->finished, 1);
}

TEST_F(PrintChannel, LineLongerThanTheBufferGoesOutWhole) {
    auto record = openRecorded();
    // Without a line end there is no mark to cut at, so the full buffer goes out in one piece and
    // the ten characters beyond it start the next filling.
    for (int n = 0; n < kPrintBufferSize + 10; ++n) ASSERT_EQ(printChar('a'), 1);
    ASSERT_EQ(record->writes.size(), 1u);
    EXPECT_EQ(record->writes[0].size(), static_cast<size_t>(kPrintBufferSize));
    EXPECT_EQ(g_printBufferCount, 10);
}

TEST_F(PrintChannel, FlushMovesTheLineEndMark) {
    // "ab\r\ncd\r\nef": 10 bytes held, the mark at 8.
    const struct {
        int16_t flushed;
        int16_t result, count, mark;
    } cases[] = {
        {4, 1, 6, 4},            // the mark behind the flushed bytes moves with them
        {8, 1, 2, kNoLineEnd},   // a flush up to the mark leaves no line end
        {10, 1, 0, kNoLineEnd},
        {11, 0, 10, 8},          // more than held: nothing happens
        {0, 1, 10, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flushed);
        auto record = openRecorded();
        printText(131, "ab", 1);
        printNewLine();
        printText(131, "cd", 1);
        printNewLine();
        printText(131, "ef", 1);
        ASSERT_EQ(g_printLineEndMark, 8);
        // Flushing 4 bytes sends "ab\r\n" and moves the mark from 8 to 4, still just behind
        // "cd\r\n". Flushing 8 would bring the mark to 0, which is stored as kNoLineEnd. A count
        // of 11 is more than the 10 held, so the call returns 0 and leaves both values alone.
        EXPECT_EQ(flushPrintOutput(c.flushed), c.result);
        EXPECT_EQ(g_printBufferCount, c.count);
        EXPECT_EQ(g_printLineEndMark, c.mark);
        // What has arrived is the front of the text, as long as the bytes missing from the buffer:
        // 10 - 6 gives the first 4.
        EXPECT_EQ(record->all(), std::string("ab\r\ncd\r\nef").substr(0, 10 - c.count));
        // The close empties the buffer, so the next case starts again with the mark at 8 after the
        // same five calls.
        closeOutput();
    }
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

TEST_F(PrintChannel, ExistingFileIsReplacedOrExtendedAsAnswered) {
    const struct {
        std::vector<plat::InputEvent> answer;
        const char* name;
        std::string content;
    } answers[] = {
        {{kYes, kEnter}, "Y", "new"},
        {{kEnter}, "Enter", "new"},
        {{kNo, kEnter}, "N", "old\r\nnew"},
        {{kEsc}, "Esc", "old\r\nnew"},
    };
    for (uint16_t kind : {kPrintToProgramFile, kPrintToProjectFile}) {
        // The two kinds differ here only in the folder the name is looked up in: the program
        // directory or the project directory.
        const std::string folder = kind == kPrintToProgramFile ? dir.path() : projectDirectory();
        for (const auto& a : answers) {
            SCOPED_TRACE(testing::Message() << kind << " " << a.name);
            // The old file is written anew for each answer, because the answer before has replaced
            // or extended it.
            std::ofstream(folder + "/OUT.PRN", std::ios::binary) << "old\r\n";
            // The keys are queued first because openOutput asks its question itself and returns
            // only once it is answered. Esc counts as no and does not cancel: the output still
            // opens and the text is added behind the old content.
            feedKeys(a.answer);
            ASSERT_EQ(openOutput(kind, "OUT.PRN"), 1);
            EXPECT_TRUE(allKeysTaken());
            ASSERT_FALSE(waitScreens.empty());
            EXPECT_NE(waitScreens[0].find("OUT.PRN exists. Replace it?"), std::string::npos);
            EXPECT_EQ(printText(131, "new", 1), 1);
            EXPECT_EQ(closeOutput(), 1);
            EXPECT_EQ(testing_support::readFile(folder + "/OUT.PRN"), a.content);
            clearMessageLines();
        }
        // A new file is made without a question.
        plat::fileDelete(folder + "/NEW.PRN");
        feedKeys({});
        ASSERT_EQ(openOutput(kind, "NEW.PRN"), 1);
        EXPECT_EQ(printText(131, "first", 1), 1);
        EXPECT_EQ(closeOutput(), 1);
        EXPECT_EQ(testing_support::readFile(folder + "/NEW.PRN"), "first");
    }
}

// ---------------------------------------------------------------------------
// Ports and devices
// ---------------------------------------------------------------------------

// Every byte value as a byte of a control string, then text.
std::string sendEveryByte() {
    std::string sent;
    for (int b = 0; b < 256; ++b) {
        // The kControlStringByte flag sends the low byte untranslated. Without it a value such as
        // 164 would arrive as B4, and the result could not be compared with the plain bytes
        // collected here.
        EXPECT_EQ(printChar(static_cast<uint16_t>(kControlStringByte | b)), 1);
        sent += static_cast<char>(b);
    }
    EXPECT_EQ(printText(131, "text", 1), 1);
    return sent + "text";
}

TEST_F(PrintChannel, PrinterPortsArriveByteExact) {
    const std::string port1 = dir.file("lpt1.out");
    const std::string port2 = dir.file("lpt2.out");
    ScopedEnv lpt1("ZLKVG_LPT1", port1);
    ScopedEnv lpt2("ZLKVG_LPT2", port2);
    // Port names match in upper or lower case and with or without a colon at the end, and PRN
    // stands for the first printer port. Four of the spellings therefore lead to port1 and one to
    // port2.
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"LPT1", port1}, {"lpt1:", port1}, {"PRN", port1}, {"prn:", port1}, {"Lpt2", port2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A mapped file is truncated, a missing one created.
        std::ofstream(port1, std::ios::binary) << "left from before";
        plat::fileDelete(port2);
        ASSERT_EQ(openOutput(kPrintToDevice, c.name), 1);
        EXPECT_NE(g_printHandle, -1);
        const std::string sent = sendEveryByte();
        ASSERT_EQ(closeOutput(), 1);
        EXPECT_EQ(g_printHandle, -1);
        EXPECT_EQ(testing_support::readFile(c.file), sent);
    }
    EXPECT_EQ(lastMessageNumber(), 0);
}

TEST_F(PrintChannel, SerialPortIsOpenedExclusively) {
    const std::string device = dir.file("com1.out");
    std::ofstream(device, std::ios::binary) << "";
    ScopedEnv com1("ZLKVG_COM1", device);
    ASSERT_EQ(openOutput(kPrintToDevice, "com1:"), 1);
    const std::string sent = sendEveryByte();
    ASSERT_EQ(closeOutput(), 1);
    EXPECT_EQ(testing_support::readFile(device), sent);

    // Held by the online functions: the printout cannot have it.
    std::unique_ptr<plat::SerialPort> held;
    // The port stays open as long as held exists, so the printout meets a device that is already
    // taken. The open must then fail with a message and leave no handle behind.
    ASSERT_EQ(plat::openSerialDevice(device, held), plat::kSerialOk);
    EXPECT_EQ(openOutput(kPrintToDevice, "COM1"), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kPrintOutputNotOpened);
    EXPECT_EQ(g_printHandle, -1);
}

TEST_F(PrintChannel, NameThatIsNoDeviceGives124AndCreatesNothing) {
    std::ofstream(dir.file("plain.txt"), std::ios::binary) << "keep";
    std::filesystem::create_directories(dir.file("folder"));
    ScopedEnv lpt3("ZLKVG_LPT3", dir.file("folder"));
    ScopedEnv lpt2("ZLKVG_LPT2", std::nullopt);
    // The names fail in different ways: plain words, a path that merely ends in a port name, an
    // existing ordinary file, a port mapped to a folder, and ports for which this test sets no
    // mapping.
    const std::string names[] = {
        "MYPRINTER", "Other printer", "nofolder/PRN", dir.file("plain.txt"), "LPT3", "LPT4", "COM5",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        clearMessageLines();
        EXPECT_EQ(openOutput(kPrintToDevice, name), 0);
        EXPECT_EQ(lastMessageNumber(), msg::kPrintOutputNotOpened);
        EXPECT_EQ(g_printHandle, -1);
    }
    EXPECT_FALSE(plat::fileExists(dir.file("MYPRINTER")));
    EXPECT_FALSE(plat::fileExists(dir.file("Other printer")));
    EXPECT_FALSE(plat::fileExists(dir.file("LPT4")));
    // The refused open must not have truncated the file either, so its old content is still there.
    EXPECT_EQ(testing_support::readFile(dir.file("plain.txt")), "keep");
    // A character device by its path is a device.
    EXPECT_EQ(openOutput(kPrintToDevice, "/dev/null"), 1);
    EXPECT_EQ(printText(131, "gone", 1), 1);
    EXPECT_EQ(closeOutput(), 1);
}

TEST_F(PrintChannel, OutputKindsWithoutAnOutput) {
    // None selected: the printer selection is offered, and Esc there
    // chooses none.
    feedKeys({testing_support::keys::kEsc});
    EXPECT_EQ(openOutput(kPrintToNothing, ""), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kNoPrinterSelected);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_NE(waitScreens.at(0).find("Select printer"), std::string::npos);
    // A kind the selection never makes opens nothing, and what is printed
    // has nowhere to go: no message.
    for (uint16_t kind : {5, 6, 7, 9, 15}) {
        SCOPED_TRACE(kind);
        clearMessageLines();
        EXPECT_EQ(openOutput(kind, "X"), 1);
        EXPECT_EQ(g_printHandle, -1);
        EXPECT_EQ(printText(131, "x", 1), 1);
        // Closing returns 0 because no output was open, yet it drops the buffered text and shows
        // no message. This differs from a failed write, which also returns 0 but reports
        // kPrintingFailed.
        EXPECT_EQ(closeOutput(), 0);
        EXPECT_EQ(g_printBufferCount, 0);
        EXPECT_EQ(lastMessageNumber(), 0);
    }
    // Only the low four bits name the kind.
    const std::string file = dir.file("LOW.PRN");
    EXPECT_EQ(openOutput(0x10 | kPrintToProgramFile, "LOW.PRN"), 1);
    EXPECT_EQ(closeOutput(), 1);
    EXPECT_TRUE(plat::fileExists(file));
}

// ---------------------------------------------------------------------------
// Closing
// ---------------------------------------------------------------------------

TEST_F(PrintChannel, CloseGivesTheOutputUpWhateverHappened) {
    const struct {
        const char* name;
        bool failWrites, failFinish;
        int16_t result;
        uint16_t message;
    } cases[] = {
        {"all written", false, false, 1, 0},
        {"the rest not written", true, false, 0, msg::kPrintingFailed},
        {"the output not finished", false, true, 0, msg::kPrintingFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearMessageLines();
        auto record = openRecorded();
        ASSERT_EQ(startPrinterJob(session()), 1);
        EXPECT_EQ(g_printJobOpen, 1);
        ASSERT_EQ(printText(131, "abc", 1), 1);
        // The failures are switched on only once the text is in the buffer. Opening and starting
        // the job thus succeed, and the fault shows up inside closeOutput, when it writes the rest
        // or finishes the output.
        record->failWrites = c.failWrites;
        record->failFinish = c.failFinish;
        EXPECT_EQ(closeOutput(), c.result);
        EXPECT_EQ(lastMessageNumber(), c.message);
        // The output is finished exactly once in all three cases, even after a failed write. The
        // handle, the job flag and the buffer are reset just the same, so the next case can open
        // again.
        EXPECT_EQ(record->finished, 1);
        EXPECT_EQ(g_printHandle, -1);
        EXPECT_EQ(g_printJobOpen, 0);
        EXPECT_EQ(g_printBufferCount, 0);
        // The job is over: nothing more is sent for it.
        setControlString(kEndOfPrinting, "\x1B" "E");
        setControlString(kStartOfNewPage, "\x0C");
        // Both control strings are set by now, so a result of 0 with an empty buffer comes from
        // the closed job and not from having nothing to send.
        EXPECT_EQ(printEndOfJob(), 0);
        EXPECT_EQ(printNewPage(), 0);
        EXPECT_EQ(g_printBufferCount, 0);
        uint16_t handle = kWinPrinterPage;
        // A printer-page window also needs an open job: after the close, setwindow refuses it.
        EXPECT_EQ(setwindow(&handle, 7, 0, 7, 0, 0, 10, 10), 0);
    }
}

TEST_F(PrintChannel, FlushKeepsTheOutputOpen) {
    auto record = openRecorded();
    const int32_t handle = g_printHandle;
    ASSERT_EQ(printText(131, "part 1", 1), 1);
    // With kFlushPrintOutput this call opens nothing. It sends what is held and keeps the same
    // handle, so the text that follows goes to the same output.
    EXPECT_EQ(openPrintOutput(kFlushPrintOutput, session()), 1);
    EXPECT_EQ(g_printHandle, handle);
    EXPECT_EQ(record->finished, 0);
    ASSERT_EQ(printText(131, " part 2", 1), 1);
    EXPECT_EQ(closeOutput(), 1);
    // Two separate writes show that the flush sent "part 1" at once and removed it from the
    // buffer; otherwise the close would have sent it again.
    EXPECT_EQ(record->writes, (std::vector<std::string>{"part 1", " part 2"}));
    // A failed flush empties the buffer all the same.
    record = openRecorded();
    record->failWrites = true;
    ASSERT_EQ(printText(131, "lost", 1), 1);
    EXPECT_EQ(openPrintOutput(kFlushPrintOutput, session()), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kPrintingFailed);
    EXPECT_EQ(g_printBufferCount, 0);
    // A failed flush costs the text but not the output, which stays open until closeOutput gives
    // it up.
    EXPECT_NE(g_printHandle, -1);
}

// A device that takes no more bytes fails the flush after the stall time
// instead of holding the program: a pseudo-terminal nobody reads.
TEST_F(PrintChannel, StalledDeviceFailsAfterTheStallTime) {
    // The test holds the master side and never reads from it, so the terminal's queue fills up and
    // stops taking bytes. O_NOCTTY keeps the terminal from becoming the controlling terminal of
    // the test process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    // The other side can be opened only after it has been unlocked, so this comes before the
    // output is opened by its name.
    ASSERT_EQ(::unlockpt(master), 0);
    ScopedEnv com2("ZLKVG_COM2", ::ptsname(master));
    plat::setPrintStallTimeout(200);
    ASSERT_EQ(openOutput(kPrintToDevice, "COM2"), 1);
    const auto start = std::chrono::steady_clock::now();
    int16_t flushed = 1;
    // The number of bytes the terminal takes before it stalls is not fixed, so the loop flushes
    // until one flush fails. The limit of 100 rounds, or 3,000,000 bytes, ends the test even if
    // the device never stalls.
    for (int round = 0; round < 100 && flushed == 1; ++round) {
        for (int n = 0; n < 30000; ++n) ASSERT_EQ(printChar('s'), 1);
        flushed = openPrintOutput(kFlushPrintOutput, session());
    }
    EXPECT_EQ(flushed, 0);
    EXPECT_EQ(lastMessageNumber(), msg::kPrintingFailed);
    // The clock also covers the rounds that went through, so only a lower limit is checked: the
    // failing flush must have waited out the 200 milliseconds.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    // The failed flush has already emptied the buffer, so the close has no bytes to wait for and
    // returns 1 although the device is still stalled.
    EXPECT_EQ(closeOutput(), 1);  // nothing left to write
    EXPECT_EQ(g_printHandle, -1);
    ::close(master);
}

}  // namespace
