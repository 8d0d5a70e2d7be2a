// What the printing tests share: the print channel on the program's
// windows and messages, environment variables set for one test, the golden
// printouts under tests/print/golden/, a recording print queue client put
// first on PATH, an output that records the channel's writes, and PDF files
// read back with poppler's tools.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "print/pageframe.h"
#include "platform/printer.h"
#include "screenfixture.h"
#include "shell/records.h"
#include "testsupport.h"

namespace testing_support {

// Sets (or, with nullopt, removes) an environment variable and puts the old
// value back when it goes.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// The bytes of a golden printout under tests/print/golden/.
std::string printGolden(const std::string& name);
// The bytes must equal the golden printout; ZLKVG_WRITE_GOLDEN=1 writes it
// anew from them.
void expectPrintGolden(const std::string& name, const std::string& bytes);

// A print queue client `lp` of the test's own, first on PATH while it
// lives: each run records its arguments and its standard input, and exits
// with the status the test sets.  With `alone` it is the only program on
// PATH; without a client (`none`) PATH names an empty folder.
class RecordingQueueClient {
public:
    enum class Path { First, Alone, NoClient };
    explicit RecordingQueueClient(Path path = Path::First);
    struct Call {
        std::vector<std::string> arguments;  // without the program name
        std::string input;
    };
    std::vector<Call> calls() const;
    void exitWith(int status) const;
    // Each run writes the reason on its error output before it ends (as
    // a queue that refuses a job says why); empty: nothing.
    void complainWith(const std::string& reason) const;
    const std::string& folder() const { return dir_.path(); }

private:
    TempDir dir_{"zlkvg-lp"};
    std::unique_ptr<ScopedEnv> path_;
};

// An output for the channel (through setPrintOutputOpener) that keeps every
// write; failWrites makes the writes fail from then on (refused counts
// them), failFinish the finish.
struct RecordedOutput {
    std::vector<std::string> writes;
    bool failWrites = false;
    int refused = 0;
    bool failFinish = false;
    int finished = 0;
    std::string all() const;
};
std::unique_ptr<plat::PrintSink> recordingSink(std::shared_ptr<RecordedOutput> record);

// A PDF read back: page count (pdfinfo), text (pdftotext -layout; one page
// or all), the font lines (pdffonts).
int pdfPageCount(const std::string& pdf);
std::string pdfText(const std::string& pdf, int page = 0);
std::string pdfFonts(const std::string& pdf);
// The metadata lines of pdfinfo.
std::string pdfInfo(const std::string& pdf);

// A grey picture of part of a page (pdftoppm): the rectangle in twips from
// the sheet's top left, at the resolution in dots per inch.
struct GreyPicture {
    int width = 0, height = 0;
    double pixelsPerTwip = 0;
    std::vector<uint8_t> pixels;  // row by row, 0 black .. 255 white
    // The darkest pixel within reachX pixels across and reachY pixels up
    // and down of the spot given in twips from the rectangle's top left.
    int darkestNear(double xTwips, double yTwips, int reachX, int reachY) const;
};
GreyPicture pdfPicture(const std::string& pdf, int page, int dpi, int leftTwips, int topTwips,
                       int widthTwips, int heightTwips);

// The output of a shell command of the test (never of the program).
std::string commandOutput(const std::string& command);

// The bytes of a page header or footer template file of the project,
// `width` columns wide (60 unless given), with the lines; "#" and a digit d
// stand for the field 1000 + d, in the cells that field takes; every other
// cell of the template is empty.
std::string pageTemplateBytes(const SessionRecord& session, const std::vector<std::string>& lines,
                              uint16_t width = 60);

// The page frames of a printout to a file of the project as the
// documentation printout sets them up: the session's header and footer
// cells in these buffers, a page of `width` x `length` with header and
// footer on, and "<new page>" and a form feed as the start of a new page
// (every other control string stays as it is).  end() closes the output,
// forgets the output kind and name and gives the cells back.
struct ProjectFilePages {
    void begin(SessionRecord& session, uint16_t width, uint16_t length);
    void end(SessionRecord& session);
    std::array<uint16_t, kTemplateCells> header{};
    std::array<uint16_t, kTemplateCells> footer{};
};

// Printouts that the code under test starts itself (its own startPrintJob)
// caught on a recording output: the page frames of ProjectFilePages, the
// output kind 4 with the name given, every opening of it handed to
// `record`.  end() gives everything back.
struct RecordedPrintouts {
    void begin(SessionRecord& session, uint16_t width, uint16_t length, const std::string& name);
    void end(SessionRecord& session);
    std::shared_ptr<RecordedOutput> record = std::make_shared<RecordedOutput>();
    ProjectFilePages pages;
};

// Puts the bytes as the counted control string of the session's slot.
void setSessionControlString(SessionRecord& session, int slot, const std::string& bytes);

// The print channel closed and without an output kind, with the shipped
// messages, the session's seven control strings empty (setControlString
// fills one), a page of 132 x 70, a project directory PROJ, the program
// directory as the current directory, and neither a print folder nor a
// test output set.  Everything the channel keeps for the run is put back at
// the end.
class PrintFixture : public ScreenFixture {
protected:
    PrintFixture() : ScreenFixture(MessageTexts::Shipped) {}
    void SetUp() override;
    void TearDown() override;

    SessionRecord& session() { return frame.startBlock.sessionRecord; }
    // Puts the bytes as the counted control string of the slot.
    void setControlString(int slot, const std::string& bytes);
    // Selects the output kind and name and opens it (request 1).
    int16_t openOutput(uint16_t kind, const std::string& name);
    // Writes out and closes (request 5).
    int16_t closeOutput();
    // The bytes the channel holds.
    std::string buffered() const;
    std::string projectDirectory() const { return dir.file("PROJ"); }

private:
    char texts_[kPrintTextCount][kPrintTextSize] = {};
    char projectPath_[kPathSize] = {};
    std::array<uint8_t, 256> translation_{};
    std::unique_ptr<ScopedEnv> printFolder_;
};

}  // namespace testing_support
