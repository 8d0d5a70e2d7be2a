// A printout caught for a test: the print channel opened on an output that
// records its writes (kind 3, "CAPTURE.PRN"), a print job started with the
// session's page size, and the printed lines read back.  What the channel
// kept before is put back when the capture goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "printout.h"
#include "shell/records.h"

namespace testing_support {

class PrintCapture {
public:
    // Opens the output and starts the job (check started()).
    explicit PrintCapture(SessionRecord& session);
    ~PrintCapture();
    PrintCapture(const PrintCapture&) = delete;
    PrintCapture& operator=(const PrintCapture&) = delete;

    bool started() const { return started_; }
    // Opens and starts again after the output was closed.
    bool restart();
    // Ends the job, closes the output and gives the lines written, their
    // trailing blanks cut.
    std::vector<std::string> finish();

    std::shared_ptr<RecordedOutput> record = std::make_shared<RecordedOutput>();

private:
    SessionRecord& session_;
    bool started_ = false;
    uint16_t kind_ = 0;
    std::string deviceName_;
};

}  // namespace testing_support
