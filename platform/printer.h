// Printing: the printer ports LPT1 to LPT3, the devices and files that
// print output is written to, and the system's print queue.
//
// LPTn is the device /dev/lp(n-1) by default; the environment variable
// ZLKVG_LPTn names another path (a USB printer such as /dev/usb/lp0, or a
// plain file, which is how tests catch what a port receives).  "PRN" is
// LPT1; "COM1" to "COM4" are the serial ports of serial.h.
//
// Every output is a PrintSink: it takes the bytes as they come, byte-exact,
// and ends with finish().  A write goes on after partial writes and fails
// when the output has taken nothing for the stall time (30 seconds), so a
// dead device never holds the program for ever.
//
// The print queue is the system's queue client `lp`, started with an
// argument vector (never through a shell), the job on its standard input.
// With ZLKVG_PRINT_DIR set to a folder, each job is written into that folder
// instead, as job-NNNN.pdf or job-NNNN.prn, for tests and for machines
// without a queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

// The LPT numbers a printer port can have.
constexpr int kFirstPrinterPort = 1;
constexpr int kLastPrinterPort = 3;

// The device path of LPT number 1..3: ZLKVG_LPTn if set and not empty, else
// /dev/lp(n-1).  Empty for a number out of range.
std::string printerPortPath(int port);

// Results of a print output.
enum PrintResult : int {
    kPrintOk = 0,
    kPrintFailed = 1,   // the output refused the bytes, or the job was not taken
    kPrintStalled = 2,  // the output took nothing for the stall time
};

class PrintSink {
public:
    virtual ~PrintSink() = default;
    // Writes all count bytes.
    virtual int write(const uint8_t* data, std::size_t count) = 0;
    // Ends the output: closes it and, for a queue job, hands the job over
    // and waits (at most the stall time) for the client's verdict.  kPrintOk
    // when everything arrived.  A sink that is not finished is finished when
    // it goes.
    virtual int finish() = 0;
    // The descriptor written to; -1 while there is none (a queue job before
    // its first byte).
    virtual int descriptor() const = 0;
};

// The time an output may take no byte, and the time the queue client has
// to give its verdict: 30 seconds.  Tests shorten it; 0 restores it.
void setPrintStallTimeout(uint32_t milliseconds);

// Opens what a printer name stands for, write-only:
// - "LPT1" to "LPT3" and "PRN" (LPT1), without regard to case, with or
//   without a trailing ':': the port's device.  Only a path that ZLKVG_LPTn
//   names may be a plain file: it is created or truncated when it is a
//   regular file or missing.
// - "COM1" to "COM4": the serial port's device (serialDevicePath), opened
//   exclusively as the serial layer opens a port, with no line set-up.
// - any other name: an existing character device; nothing is created.
// False when the name names no such output or it cannot be opened.
bool openPrinterDevice(std::string_view name, std::unique_ptr<PrintSink>& sink);

// Opens a file for print output (the path in code page 850): replace makes
// it anew, empty; otherwise the output is appended at its end.  A missing
// file is created either way.
bool openPrintFile(const std::string& path, bool replace, std::unique_ptr<PrintSink>& sink);

// A job for the print queue.
struct PrintQueueJob {
    enum class Kind { Pdf, Raw };
    Kind kind = Kind::Pdf;
    std::string destination;  // the queue (code page 850); empty: the default
    std::string title;        // the document's name; empty: none
};

// True when the queue can take a job: ZLKVG_PRINT_DIR is set, or `lp` is
// an executable file in a folder of PATH.
bool printQueueAvailable();

// The job's output.  Nothing starts before its first byte, so a job that
// receives none leaves no trace.  Then `lp` runs with the arguments
//   [-d destination] [-t title] [-o raw]
// (the raw kind hands the bytes to the printer unchanged); its exit status
// 0 is the verdict that the job was taken.  A write that the client no
// longer takes ends the job at once, with its verdict.
std::unique_ptr<PrintSink> openPrintQueueJob(const PrintQueueJob& job);

// Why the queue client refused the last job it was given: the last line of
// its error output (at most 200 bytes, code page 850).  Empty when that job
// was taken, when the client gave no reason, or when no client ran.
const std::string& lastQueueComplaint();

}  // namespace plat
