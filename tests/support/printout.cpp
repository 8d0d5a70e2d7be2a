/*
 * Puts the print channel's global state into a known condition for tests and takes back what was
 * printed. Output goes to a sink that records writes in memory, or to a shell script that stands
 * in for the lp command on PATH; PDF files are read back with the poppler command line tools. The
 * output kind, device name and opener are process-wide, so each begin or SetUp needs its end or
 * TearDown, and these close the output before they take the opener away.
 */
#include "printout.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>

#include "print/print.h"
#include "print/pageframe.h"
#include "print/printchannel.h"
#include "platform/files.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace testing_support {

// ---------------------------------------------------------------------------
// Environment
// ---------------------------------------------------------------------------

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // Copied at once, because setenv may invalidate the pointer getenv gave. old_ stays empty for
    // a variable that was not set, so the destructor can tell that from one set to an empty
    // string.
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value)
        ::setenv(name_.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        ::setenv(name_.c_str(), old_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

// ---------------------------------------------------------------------------
// Page templates
// ---------------------------------------------------------------------------

void setSessionControlString(SessionRecord& session, int slot, const std::string& bytes) {
    // The string is stored with its length in the first byte and no terminator: "<new page>\f" is
    // stored as 11 and its 11 bytes. The slot must already point at a buffer with room for size +
    // 1 bytes.
    char* text = session.printTexts[slot];
    text[0] = static_cast<char>(bytes.size());
    std::memcpy(text + 1, bytes.data(), bytes.size());
}

void ProjectFilePages::begin(SessionRecord& session, uint16_t width, uint16_t length) {
    // The session borrows these cells without owning them, so this object must stay alive, and its
    // vectors unresized, until end() clears the pointers.
    session.headerCells = header.data();
    session.footerCells = footer.data();
    session.pageWidth = width;
    session.pageLength = length;
    session.hardcopyHeader = session.hardcopyFooter = 1;
    setSessionControlString(session, kStartOfNewPage, "<new page>\f");
}

void ProjectFilePages::end(SessionRecord& session) {
    // Closed before anything is reset, so that the close still finds the device, the open job and
    // the page cells as they were during printing.
    openPrintOutput(kClosePrintOutput, session);
    g_printOutputKind = 0;
    g_printDeviceName[0] = '\0';
    g_printJobOpen = 0;
    session.headerCells = session.footerCells = nullptr;
}

void RecordedPrintouts::begin(SessionRecord& session, uint16_t width, uint16_t length,
                              const std::string& name) {
    pages.begin(session, width, length);
    g_printOutputKind = kPrintToProjectFile;
    std::snprintf(g_printDeviceName, kPathSize, "%s", name.c_str());
    // The opener holds its own reference to the record, and outputs opened one after another all
    // append to that same record.
    setPrintOutputOpener([r = record] { return recordingSink(r); });
}

void RecordedPrintouts::end(SessionRecord& session) {
    // This closes the output, so the recording opener is removed only afterwards.
    pages.end(session);
    setPrintOutputOpener({});
}

std::string pageTemplateBytes(const SessionRecord& session, const std::vector<std::string>& lines,
                              uint16_t width) {
    PageFrame frame;
    setDefaultTemplate(frame);
    frame.width = width;
    frame.height = static_cast<uint16_t>(lines.size());
    for (std::size_t y = 0; y < lines.size(); ++y) {
        int x = 0;
        const std::string& line = lines[y];
        for (std::size_t i = 0; i < line.size(); ++i) {
            // '#' and a digit stand for a field: "#3" becomes code 1003, repeated over as many
            // cells as fieldWidth(1003) says. x therefore counts cells, not characters, and a
            // line's cells must fit the given width. The character behind '#' must be a digit; a
            // '#' at the end of the line is an ordinary character.
            if (line[i] == '#' && i + 1 < line.size()) {
                const auto code = static_cast<uint16_t>(1000 + (line[++i] - '0'));
                for (int n = 0; n < fieldWidth(code); ++n) frame.at(x++, static_cast<int>(y)) = code;
            } else {
                // The cast keeps characters above 0x7F from being sign-extended into the wider
                // cell.
                frame.at(x++, static_cast<int>(y)) = static_cast<uint8_t>(line[i]);
            }
        }
    }
    const std::vector<uint8_t> bytes = templateFileBytes(session, frame);
    return std::string(bytes.begin(), bytes.end());
}

// ---------------------------------------------------------------------------
// Golden printouts
// ---------------------------------------------------------------------------

namespace {

std::string goldenPath(const std::string& name) {
    return std::string(ZLKVG_SOURCE_DIR) + "/tests/print/golden/" + name;
}

}  // namespace

std::string printGolden(const std::string& name) { return readFile(goldenPath(name)); }

void expectPrintGolden(const std::string& name, const std::string& bytes) {
    // With the variable set, the golden file is rewritten first. The temporary stream closes at
    // the end of its statement, so the comparison below reads the new bytes back.
    if (std::getenv("ZLKVG_WRITE_GOLDEN") != nullptr) {
        std::ofstream(goldenPath(name), std::ios::binary) << bytes;
    }
    EXPECT_EQ(printGolden(name), bytes) << name;
}

// ---------------------------------------------------------------------------
// The recording queue client
// ---------------------------------------------------------------------------

RecordingQueueClient::RecordingQueueClient(Path path) {
    const std::string bin = dir_.file("bin");
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(dir_.file("calls"));
    std::filesystem::create_directories(dir_.file("empty"));
    // Arguments NUL-separated, the input as it came; the record of a call
    // appears once the call has read all its input.
    const std::string calls = dir_.file("calls");
    // A call takes the first number n without an n.args file. Its arguments go to n.tmp and are
    // renamed only after the input is drained, so n.args marks a complete call. The number stays
    // free until that rename, hence calls must come one after another. cat and mv have absolute
    // paths because PATH may hold nothing but the script's folder.
    const std::string script =
        "#!/bin/sh\n"
        "rec='" + calls + "'\n"
        "n=0\n"
        "while [ -e \"$rec/$n.args\" ]; do n=$((n+1)); done\n"
        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$rec/$n.tmp\"\n"
        "/bin/cat > \"$rec/$n.input\"\n"
        "/bin/mv \"$rec/$n.tmp\" \"$rec/$n.args\"\n"
        "status=0\n"
        "if [ -f '" + dir_.file("exit") + "' ]; then status=$(/bin/cat '" + dir_.file("exit") + "'); fi\n"
        "if [ -f '" + dir_.file("reason") + "' ]; then /bin/cat '" + dir_.file("reason") + "' >&2; fi\n"
        "exit $status\n";
    dir_.write("bin/lp", script);
    ::chmod(dir_.file("bin/lp").c_str(), 0755);
    const char* old = std::getenv("PATH");
    std::string value;
    // First lets the script win over an installed lp but keeps the other commands reachable; Alone
    // leaves just the script; NoClient points at an empty folder, so a search for lp finds
    // nothing.
    switch (path) {
        case Path::First: value = bin + ":" + (old != nullptr ? old : "/usr/bin:/bin"); break;
        case Path::Alone: value = bin; break;
        case Path::NoClient: value = dir_.file("empty"); break;
    }
    path_ = std::make_unique<ScopedEnv>("PATH", value);
}

std::vector<RecordingQueueClient::Call> RecordingQueueClient::calls() const {
    std::vector<Call> result;
    for (int n = 0;; ++n) {
        const std::string base = dir_.file("calls/" + std::to_string(n));
        // Calls are numbered without gaps from 0, so the first missing .args file ends the list. A
        // call still reading its input is not listed yet.
        if (!std::filesystem::exists(base + ".args")) break;
        Call call;
        const std::string args = readFile(base + ".args");
        size_t start = 0;
        // The script ends each argument with a NUL, so "-d\0q\0" gives "-d" and "q", and empty
        // arguments are kept.
        for (size_t end; (end = args.find('\0', start)) != std::string::npos; start = end + 1)
            call.arguments.push_back(args.substr(start, end - start));
        call.input = readFile(base + ".input");
        result.push_back(std::move(call));
    }
    return result;
}

void RecordingQueueClient::exitWith(int status) const {
    // The script reads this file at the end of a call, so the status holds for later calls too,
    // until it is set again.
    dir_.write("exit", std::to_string(status) + "\n");
}

void RecordingQueueClient::complainWith(const std::string& reason) const {
    if (reason.empty())
        std::filesystem::remove(dir_.file("reason"));
    else
        dir_.write("reason", reason);
}

// ---------------------------------------------------------------------------
// The recording output
// ---------------------------------------------------------------------------

std::string RecordedOutput::all() const {
    std::string bytes;
    for (const std::string& w : writes) bytes += w;
    return bytes;
}

namespace {

// Appends to a record shared with the test, which can therefore read the bytes after the channel
// has destroyed the sink. The failure flags are looked up on each call, so a test may switch them
// in the middle of a printout.
class RecordingSink final : public plat::PrintSink {
public:
    explicit RecordingSink(std::shared_ptr<RecordedOutput> record) : record_(std::move(record)) {}
    int write(const uint8_t* data, size_t count) override {
        if (record_->failWrites) {
            // A refused write is counted but its bytes are not recorded.
            ++record_->refused;
            return plat::kPrintFailed;
        }
        record_->writes.emplace_back(reinterpret_cast<const char*>(data), count);
        return plat::kPrintOk;
    }
    int finish() override {
        // Counted even when the finish is told to fail.
        ++record_->finished;
        return record_->failFinish ? plat::kPrintFailed : plat::kPrintOk;
    }
    int descriptor() const override { return -1; }

private:
    std::shared_ptr<RecordedOutput> record_;
};

}  // namespace

std::unique_ptr<plat::PrintSink> recordingSink(std::shared_ptr<RecordedOutput> record) {
    return std::make_unique<RecordingSink>(std::move(record));
}

// ---------------------------------------------------------------------------
// PDF files
// ---------------------------------------------------------------------------

std::string commandOutput(const std::string& command) {
    // Only standard output is collected. The exit status is dropped, so a tool that is missing or
    // fails shows up as empty or short output.
    std::string out;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

namespace {

// The quotes keep a path with blanks one shell argument; the path itself must not contain a single
// quote.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

std::string pdfInfo(const std::string& pdf) { return commandOutput("pdfinfo " + quoted(pdf)); }

int pdfPageCount(const std::string& pdf) {
    const std::string info = pdfInfo(pdf);
    const size_t at = info.find("Pages:");
    if (at == std::string::npos) return -1;
    // 6 is the length of "Pages:"; atoi skips the blanks before the number.
    return std::atoi(info.c_str() + at + 6);
}

std::string pdfText(const std::string& pdf, int page) {
    std::string range;
    // Page 2 gives " -f 2 -l 2"; 0 or less leaves the range out and takes the whole document.
    if (page > 0) range = " -f " + std::to_string(page) + " -l " + std::to_string(page);
    return commandOutput("pdftotext -layout" + range + " " + quoted(pdf) + " -");
}

std::string pdfFonts(const std::string& pdf) { return commandOutput("pdffonts " + quoted(pdf)); }

// The position is in twips from the picture's own top left corner, the reach in pixels. At 144 dpi
// a twip is 0.1 pixel, so 720 twips fall on pixel 72. The window is clipped to the picture; one
// wholly outside gives 255, white.
int GreyPicture::darkestNear(double xTwips, double yTwips, int reachX, int reachY) const {
    const int cx = static_cast<int>(xTwips * pixelsPerTwip);
    const int cy = static_cast<int>(yTwips * pixelsPerTwip);
    int darkest = 255;
    for (int y = std::max(0, cy - reachY); y <= std::min(height - 1, cy + reachY); ++y)
        for (int x = std::max(0, cx - reachX); x <= std::min(width - 1, cx + reachX); ++x)
            darkest = std::min<int>(darkest, pixels[static_cast<size_t>(y) * width + x]);
    return darkest;
}

GreyPicture pdfPicture(const std::string& pdf, int page, int dpi, int leftTwips, int topTwips,
                       int widthTwips, int heightTwips) {
    GreyPicture picture;
    // An inch has 1440 twips.
    picture.pixelsPerTwip = dpi / 1440.0;
    const auto px = [&](int twips) { return std::to_string(static_cast<int>(twips * picture.pixelsPerTwip)); };
    const std::string out = pdf + ".picture";
    // With -singlefile pdftoppm adds no page number to the name, so the result is the given name
    // plus ".pgm".
    commandOutput("pdftoppm -gray -singlefile -r " + std::to_string(dpi) + " -f " +
                  std::to_string(page) + " -l " + std::to_string(page) + " -x " + px(leftTwips) +
                  " -y " + px(topTwips) + " -W " + px(widthTwips) + " -H " + px(heightTwips) + " " +
                  quoted(pdf) + " " + quoted(out));
    const std::string data = readFile(out + ".pgm");
    std::istringstream head(data);
    std::string magic;
    int maxValue = 0;
    head >> magic >> picture.width >> picture.height >> maxValue;
    // A maximum of 255 means one byte per pixel, which the size calculation below relies on. A
    // missing or unexpected header gives an empty picture.
    if (magic != "P5" || maxValue != 255) return GreyPicture{};
    // Exactly one whitespace byte separates the header from the pixels. After "P5\n10 5\n255\n"
    // the stream stands at 11, so the pixels start at 12; skipping more could swallow pixels that
    // look like blanks.
    const size_t start = static_cast<size_t>(head.tellg()) + 1;
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    if (data.size() < start + count) return GreyPicture{};
    picture.pixels.assign(data.begin() + static_cast<std::ptrdiff_t>(start),
                          data.begin() + static_cast<std::ptrdiff_t>(start + count));
    return picture;
}

// ---------------------------------------------------------------------------
// The fixture
// ---------------------------------------------------------------------------

void PrintFixture::SetUp() {
    ScreenFixture::SetUp();
    SessionRecord& s = session();
    // The session points into the fixture's own buffers; TearDown sets these pointers back to
    // null.
    for (int i = 0; i < kPrintTextCount; ++i) s.printTexts[i] = texts_[i];
    std::filesystem::create_directories(projectDirectory());
    std::snprintf(projectPath_, sizeof projectPath_, "%s", projectDirectory().c_str());
    s.projectPath = projectPath_;
    s.pageWidth = 132;
    s.pageLength = 70;
    s.headerLines = 0;
    g_printOutputKind = 0;
    g_printDeviceName[0] = '\0';
    // A copy of the table, since a test may install another translation; TearDown puts this one
    // back.
    std::copy(printTranslationTable.begin(), printTranslationTable.end(), translation_.begin());
    // Unset for the test, so that a value in the caller's environment has no influence.
    printFolder_ = std::make_unique<ScopedEnv>("ZLKVG_PRINT_DIR", std::nullopt);
    plat::changeDirectory(dir.path());
}

void PrintFixture::TearDown() {
    SessionRecord& s = session();
    clearMessageLines();
    // The output is closed while the opener, the control strings and the project path are still in
    // place.
    openPrintOutput(kClosePrintOutput, s);
    clearMessageLines();
    setPrintOutputOpener({});
    plat::setPrintStallTimeout(0);
    setPrintTranslation(translation_.data());
    g_printOutputKind = 0;
    g_printDeviceName[0] = '\0';
    for (char*& text : s.printTexts) text = nullptr;
    s.projectPath = nullptr;
    printFolder_.reset();
    ScreenFixture::TearDown();
}

void PrintFixture::setControlString(int slot, const std::string& bytes) {
    // Strictly less, because the length byte takes one place of the buffer. On failure the
    // assertion leaves this function with the slot unchanged, but the calling test runs on.
    ASSERT_LT(bytes.size(), static_cast<size_t>(kPrintTextSize));
    texts_[slot][0] = static_cast<char>(bytes.size());
    std::memcpy(texts_[slot] + 1, bytes.data(), bytes.size());
}

int16_t PrintFixture::openOutput(uint16_t kind, const std::string& name) {
    // The open call takes the kind and name from these globals, so they are set first.
    g_printOutputKind = kind;
    std::snprintf(g_printDeviceName, kPathSize, "%s", name.c_str());
    return openPrintOutput(kOpenPrintOutput, session());
}

int16_t PrintFixture::closeOutput() { return openPrintOutput(kClosePrintOutput, session()); }

std::string PrintFixture::buffered() const {
    // Built from the count rather than a terminator, so NUL bytes in the buffer are kept.
    return std::string(reinterpret_cast<const char*>(printBufferData()),
                       static_cast<size_t>(g_printBufferCount));
}

}  // namespace testing_support
