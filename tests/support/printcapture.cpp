/*
 * Diverts the print channel into memory for a test. The constructor installs an opener whose sinks
 * share one record, saves the channel's output kind and device name, then opens the output and
 * starts a job. finish() ends the job, closes the output and splits the recorded bytes into lines.
 */
#include "printcapture.h"

#include <cstring>

#include "print/print.h"
#include "print/printchannel.h"
#include "shell/settings.h"

namespace testing_support {

PrintCapture::PrintCapture(SessionRecord& session) : session_(session) {
    setPrintOutputOpener([r = record] { return recordingSink(r); });
    kind_ = g_printOutputKind;
    deviceName_ = g_printDeviceName;
    g_printOutputKind = kPrintToProgramFile;
    std::strcpy(g_printDeviceName, "CAPTURE.PRN");
    started_ = restart();
}

PrintCapture::~PrintCapture() {
    // The close must come first, while the recording opener and the capture's output kind are
    // still in force.
    if (g_printHandle != -1) openPrintOutput(kClosePrintOutput, session_);
    setPrintOutputOpener({});
    g_printOutputKind = kind_;
    std::strncpy(g_printDeviceName, deviceName_.c_str(), kPathSize - 1);
}

bool PrintCapture::restart() {
    return openPrintOutput(kOpenPrintOutput, session_) == 1 && startPrinterJob(session_) == 1;
}

std::vector<std::string> PrintCapture::finish() {
    printEndOfJob();
    openPrintOutput(kClosePrintOutput, session_);
    std::vector<std::string> lines;
    const std::string all = record->all();
    std::size_t at = 0;
    while (at < all.size()) {
        std::size_t end = all.find("\r\n", at);
        // Text behind the last CR LF still counts as a line; a closing CR LF adds no empty one.
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(at, end - at);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        at = end + 2;
    }
    return lines;
}

}  // namespace testing_support
