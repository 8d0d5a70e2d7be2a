// The configuration printout through the documentation menu (code 57): fail-safe
// fixture projects (DB002, a selective-shutdown DB, a linked program file)
// read with small test catalogues, printed into a file of the project with
// the project's page header and footer and compared with golden printouts;
// the sections a configuration leaves out; page breaks; the project's
// parameters and the configurator's globals left as they were; the ways a
// printout fails or is stopped; and the pieces of its lines (templates,
// point entries, lists).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "blockfiles.h"
#include "catalogues.h"
#include "configdb.h"
#include "ctrlcfg/configurator.h"
#include "linkedprogram.h"
#include "platform/memory.h"
#include "print/configprint.h"
#include "print/messages.h"
#include "print/print.h"
#include "print/printchannel.h"
#include "printout.h"
#include "programkind.h"
#include "shell/settings.h"
#include "shell/sharedstate.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using namespace configprint;

// The name goes into g_printDeviceName before each printout, and the file of that name in the
// project folder is what printed() reads back.
constexpr const char* kPrintFile = "CONFIG.PRN";

// Five modules: alarm inputs, 32 pulsed inputs, a test-pulse module,
// outputs that pair across their halves, and XW channels.
constexpr const char* kModuleCatalogue =
    "/* Modules of the configuration printout tests ====*/\r\n"
    "@1 <0111-0001> DI 16, alarm;DI16A;Alarm inputs 0-7\r\n"
    " E:FFFF\r\n"
    " I:FF\r\n"
    "@2 <0120-0001> Digital input 32, pulsed;DI32P;Pulsed inputs\r\n"
    " E:FFFF.FFFF\r\n"
    " TE:FFFF.FFFF\r\n"
    "@4 <8001-0008> Test pulse 8;TP8;Pulse outputs\r\n"
    " A:FF\r\n"
    " TA:FF\r\n"
    "@6 <0210-0001> DO 16;DO16;Pairs from halves\r\n"
    " A:FFFF\r\n"
    " S:1F\r\n"
    " R:2\r\n"
    "@11 <0410-0001> Analog 4/2;AIO;XW channels\r\n"
    " W:F03.2.100.100.0.0.0.100.2322\r\n"
    "/* end of catalogue */\r\n";
// SetUp gives the project type 10. Type 20 serves the case in which DB002 names another controller
// type than the project's parameters do.
constexpr const char* kTypeCatalogue =
    "/* Controller types of the configuration printout tests ====*/\r\n"
    "@10 ;Test-M300;Modular controller with selective shutdown\r\n"
    " ;B:1-11\r\n"
    " ;F:G\r\n"
    "@20 ;Test-M500;Modular controller without selective shutdown\r\n"
    " ;B:1-11\r\n"
    " ;F:F01\r\n"
    "/* end of catalogue */\r\n";

// The static local compiles the catalogue on the first call and hands the same bytes to later
// tests. A failed compile has to show as an empty string, which SetUp turns into a fatal failure
// before the test body runs.
const std::string& compiledModules() {
    static const std::string bytes = compiledCatalogue("JEBKF.TXT", kModuleCatalogue);
    return bytes;
}
const std::string& compiledTypes() {
    static const std::string bytes = compiledCatalogue("JEVKF.TXT", kTypeCatalogue);
    return bytes;
}

// The year stands above the low five bits and the month in them, so 2026 and 3 give 64835, which
// still fits 16 bits. The day is in the time word, from bit 11 up, so a printed date needs both
// words: 6 << 11 there makes 06.03.26.
constexpr uint16_t kStampDate = (2026 << 5) | 3;
constexpr uint16_t kDb002Time = (6 << 11) | (14 << 6) | 30;   // 06.03.26
constexpr uint16_t kLinkTime = (7 << 11) | (9 << 6) | 5;      // 07.03.26

// The configuration of the golden printouts: DI 16 alarm in slot 0, DO 16
// in slot 1, the test pulses in slot 2, DI 32 pulsed in slot 3 and the XW
// module in slot 4; XW input channels 0 (a double word), 2 and 3 and output
// channels 0 and 1; pulses 0 and 3; three alarms; basic data with no
// minimum scan time.
ConfigDb fullConfigDb() {
    ConfigDb db;
    db.controllerType = 10;
    db.optionBits = 0xFFFE;
    db.parameterBytes[0] = 10;
    db.identPairs[0] = {0x0111, 0x0001};
    db.identPairs[1] = {0x0210, 0x0001};
    db.identPairs[2] = {0x8001, 0x0008};
    db.identPairs[3] = {0x0120, 0x0001};
    db.identPairs[4] = {0x0410, 0x0001};
    db.stamp = {kStampDate, kDb002Time};
    db.setWords = {{2, 0xFFFF}, {550, 0x0403}};
    setXwInput(db, 0, 4, 0, 2, 1, 2, 20);
    setXwInput(db, 1, 4, 2, 1, 2, 0, 100);
    setXwInput(db, 2, 4, 3, 1, 1, 6, 5);
    setXwOutput(db, 0, 4, 0, 1, 1);
    setXwOutput(db, 1, 4, 1, 1, 2);
    // Pulse 0 feeds points 0-2 of position 6, pulse 3 point 8 of position
    // 0 and points 0-11 of position 7.
    setPulseMask(db, 6, 0, 0x0007);
    // The arguments are position, pulse and a mask with one bit for each point, so 0x0100 is bit 8
    // and thus point 8. A position covers 16 points, half of a 32-point slot.
    setPulseMask(db, 0, 3, 0x0100);
    setPulseMask(db, 7, 3, 0x0FFF);
    setAlarm(db, 0, 0, 1);
    setAlarm(db, 1, 0, 2);
    setAlarm(db, 2, 0, 3);
    return db;
}

// The selective-shutdown DB of the golden printouts: group 1 (reaction
// 5) with input 0.09 and the even inputs of slot 3, group 2 (reaction 6)
// with outputs 1.03-07, 1.10-11 and 1.14, group 3 (reaction 12) with XW
// inputs 32 and 34 and XW output 32; two output pairs; overwrite values.
SelectiveShutdownDb fullShutdownDb() {
    // The DB's number, its file name DB010.BIN and the shutdownDb that SetUp puts into the
    // parameters have to agree, or the project would not name this DB.
    SelectiveShutdownDb db;
    db.number = 10;
    // The group of a point is the byte at 42 + point, where point is 32 * slot + number. Input
    // 0.09 is point 9 and byte 51; output 1.03 is point 35 and byte 77.
    auto group = [&](int point, uint8_t g) { db.setBytes.push_back({static_cast<uint16_t>(42 + point), g}); };
    // Byte 10 + g holds the reaction of group g: byte 11 gives group 1 reaction 5, byte 13 gives
    // group 3 reaction 12. This assignment replaces the whole list, so it has to come before the
    // group() calls, whose entries it would otherwise drop.
    db.setBytes = {{10, 0}, {11, 5}, {12, 6}, {13, 12}};
    group(9, 1);
    // Slot 3 begins at point 3 * 32 = 96, so this sets the sixteen points 96, 98 and so on up to
    // 126.
    for (int n = 0; n < 32; n += 2) group(96 + n, 1);
    for (int n : {3, 4, 5, 6, 7, 10, 11, 14}) group(32 + n, 2);
    // The XW channels of slot 4, packed in their entries' order: outputs
    // 0 and 1 from the first byte of position 8, inputs 0, 2 and 3 (input
    // 1 is the second word of input 0) from its ninth.
    group(128 + 0, 3);
    group(128 + 8, 3);
    // Byte 9 of the slot is the second input entry, which is channel 2 and not channel 1. Output 1
    // and input 3 are given no group here, and so turn up in group 0 as XWA 33 and XWE 35.
    group(128 + 9, 3);
    // Words 437 and 438 are the two halves of the double word at XW input 32, the low half first.
    // Words 629 and 630 belong to XW outputs 32 and 33. The last four words hold the two output
    // pairs, whose partners lie eight apart: 0x0200 with 0x0208, 0x0201 with 0x0209.
    db.setWords = {{437, 0x1234}, {438, 0xABCD}, {439, 0x0042}, {440, 0xFFFF}, {629, 0x7FFF},
                   {630, 0x0000}, {789, 0x0200}, {790, 0x0208}, {791, 0x0201}, {792, 0x0209}};
    return db;
}

// Gives each test a project with small catalogues, page frames and visible job marks. A test
// writes the project's files, changes what it is about, calls run() or runInJob(), and then looks
// at the file through printed(), bodyLines() or hasLine(). The globals it changes are saved in
// SetUp and put back in TearDown, so tests do not depend on their order.
class ConfigPrint : public BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        savedPrintCalls_ = g_uiHooks.print;
        ASSERT_FALSE(compiledModules().empty());
        ASSERT_FALSE(compiledTypes().empty());
        writeWholeFile(programFile("JEBKF.IND"), compiledModules());
        writeWholeFile(programFile("JEVKF.IND"), compiledTypes());
        // Both states are saved before the next lines overwrite them. The catalogue files are
        // already in place at this point, because setParameters() derives the project's parameters
        // from them.
        savedParams_ = g_controllerParams;
        savedLinkState_ = getLinkedProgramState();
        // Bit 0 of the option bits is clear for a controller with selective shutdown, as in
        // 0xFFFE, and set for one without, as in 0xFFFF.
        setParameters(10, 0xFFFE, 10);
        setLinkedProgramState(1);
        session().lastBlockName[0] = '\0';
        // A known name that the tests look for afterwards: the printout shows its own name in the
        // page frames and has to put this one back.
        std::strcpy(session().lastBlockName, "OB001");
        writeFrames(100);
        // These two strings make the start and the end of a print job visible in the file, so a
        // test can count them. A job that printed nothing leaves exactly [S][E].
        setSessionControlString(session(), kStartOfPrinting, "[S]");
        setSessionControlString(session(), kEndOfPrinting, "[E]");
        pages_.begin(session(), 80, 70);
    }
    void TearDown() override {
        // The session is still needed for ending the pages, so the base class is torn down last.
        pages_.end(session());
        g_uiHooks.print = savedPrintCalls_;
        g_controllerParams = savedParams_;
        setLinkedProgramState(savedLinkState_);
        BlockFileFixture::TearDown();
    }

    // The project's parameters as a project's settings give them, derived
    // from the test catalogue.
    void setParameters(uint16_t type, uint16_t optionBits, uint8_t shutdownDb) {
        // shutdownDb is the number of the selective-shutdown DB: 10 means DB010.BIN. One test
        // passes 14, which matches no DB of its project, and the test with the shipped catalogues
        // passes 0xFF together with shutdown switched off.
        ControllerParameters p;
        p.controllerType = type;
        p.optionBits = optionBits;
        p.shutdownDb = shutdownDb;
        std::fill(std::begin(p.reserved), std::end(p.reserved), 0xFF);
        p.busDb = 0xFF;
        p.configFormat = 0x20;
        manageControllerParameters(2, p, nullptr);
    }
    // Header: the title, the project name and the page number; the block
    // fields; a rule.  Footer: a rule and the page number.
    void writeFrames(uint16_t width) {
        // Once expanded, the text up to the closing bracket of the creation field is 56 columns
        // long, and 29 blanks follow. The second #1 therefore starts at column 86, beyond an
        // 80-column page but inside a 132-column one.
        writeProjectFile("PROJ.KPF", pageTemplateBytes(session(),
                                                       {"Configuration printout  #0  page #5",
                                                        "Block #1  name [#2]  created [#3]" + std::string(29, ' ') + "#1",
                                                        std::string(100, '=')},
                                                       width));
        writeProjectFile("PROJ.FUS",
                         pageTemplateBytes(session(), {std::string(100, '-'), "end of page #5"}, width));
    }
    void writeFullProject() {
        // A test that wants another configuration calls this first and then writes its own DB002
        // over this one, keeping the shutdown DB and the linked program. The CRC 1234 and the date
        // 07.03.26 in the expected lines come from the last file written here.
        writeProjectFile(kConfigDbFileName, configDbFile(fullConfigDb()));
        writeProjectFile("DB010.BIN", selectiveShutdownDbFile(fullShutdownDb()));
        writeProjectFile("PROJ.SPS", linkedProgramFile({programBlock(0x8000, 101, 9)}, kStampDate, kLinkTime, 0x1234));
    }

    // Documentation > "Print configuration" into the project's file: the
    // menu's result, and the file with the project's path as <project>.
    // `pressed` is a key waiting before the printout starts.
    uint16_t run(std::vector<plat::InputEvent> keys = {}, uint16_t pressed = 0) {
        g_printOutputKind = kPrintToProjectFile;
        std::strcpy(g_printDeviceName, kPrintFile);
        // Without this a printout that never opened its file would leave the text of the previous
        // run for printed() to find.
        std::filesystem::remove(projectFile(kPrintFile));
        feedKeys(std::move(keys));
        // The waiting key interrupts the printout and the fed keys answer the question it raises.
        // With run({kNo, kEnter}, kKeyEsc), Esc stops the printing, and No and Enter let it go on.
        if (pressed != 0) pushKey(pressed);
        const auto result = static_cast<uint16_t>(
            printDocumentation(frame.startBlock.editorTables, context(), session(), nullptr, nullptr, 57));
        // A key left over means that a question the test expected was not asked.
        EXPECT_TRUE(allKeysTaken());
        // The output is closed before the caller reads the file, so that what it reads is
        // complete.
        openPrintOutput(kClosePrintOutput, session());
        return result;
    }
    // The printout called in a job started here, after `arrange`.
    uint16_t runInJob(const std::function<void()>& arrange) {
        g_printOutputKind = kPrintToProjectFile;
        std::strcpy(g_printDeviceName, kPrintFile);
        std::filesystem::remove(projectFile(kPrintFile));
        // The job is started before arrange() runs, so that the missing window, memory or
        // catalogue hits the printout itself and not the start of the job. That is also why [S] is
        // in the file even when the printout fails.
        EXPECT_EQ(startPrintJob(session()), 1);
        arrange();
        const uint16_t result = printConfigurationDocument(context(), session());
        // Takes back what the "no memory" case set with failAllocationAt(1), so that closing the
        // output and the later cases are not hit by it.
        plat::failAllocationAt(0);
        openPrintOutput(kClosePrintOutput, session());
        return result;
    }
    std::string printed() {
        if (!projectFileExists(kPrintFile)) return {};
        std::string bytes = readProjectFile(kPrintFile);
        // The project's folder depends on where the test runs, so a golden file can match only if
        // the path is replaced by a fixed word. A path that was cut at the page's edge is not
        // found here and stays as it is.
        const std::string path = std::string(session().projectPath) + "/";
        for (size_t at = bytes.find(path); at != std::string::npos; at = bytes.find(path, at))
            bytes.replace(at, path.size(), "<project>/");
        return bytes;
    }
    // The printed lines without their page frames and empty lines.
    std::vector<std::string> bodyLines() {
        std::vector<std::string> lines;
        std::string text = printed();
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("\r\n", start);
            // A last line without a line end takes the rest of the text; start then lies past the
            // end and the loop stops.
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 2;
            // Lines can be padded with blanks to the page's width, which would make the same line
            // differ between widths. For a line of blanks alone find_last_not_of gives npos, npos
            // + 1 is 0, and the whole line is erased.
            line.erase(line.find_last_not_of(' ') + 1);
            // Drops what writeFrames() put around the body. The underlines of section titles are
            // made of the character \xC4 and not of dashes, so the test for the footer's rule
            // leaves them in.
            if (line.empty() || line.find("Configuration printout") == 0 || line.find("Block ") == 0 ||
                line.find("end of page") == 0 || line.find("=====") != std::string::npos ||
                line.find("-----------------------------------------------------------------------------") == 0)
                continue;
            lines.push_back(line);
        }
        return lines;
    }
    bool hasLine(const std::string& text) {
        // The whole line has to match. Trailing blanks are already gone, but leading ones count,
        // which is why the expected texts keep their indentation.
        const std::vector<std::string> lines = bodyLines();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    ProgramKind kind_{kFs};
    ProjectFilePages pages_;
    ControllerParameters savedParams_;
    uint16_t savedLinkState_ = 2;
    WindowPrintCalls savedPrintCalls_{};
};

int occurrences(const std::string& bytes, const std::string& text) {
    int n = 0;
    // The search goes on one character after each hit, so overlapping hits count too: "aa" occurs
    // twice in "aaa".
    for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++n;
    return n;
}

// ---------------------------------------------------------------------------
// Golden printouts
// ---------------------------------------------------------------------------

TEST_F(ConfigPrint, SelectiveShutdownOnPrintsEverySection) {
    writeFullProject();
    for (uint16_t width : {uint16_t{80}, uint16_t{132}}) {
        SCOPED_TRACE(width);
        session().pageWidth = width;
        EXPECT_EQ(run(), 1);
        expectPrintGolden(width == 80 ? "configprint_shutdown_80.txt" : "configprint_shutdown_132.txt", printed());
        EXPECT_STREQ(session().lastBlockName, "OB001");
    }
}

// Signal group 0 is a group like the others: its points are listed first.
TEST_F(ConfigPrint, SignalGroupZeroIsListedWithItsPoints) {
    writeFullProject();
    EXPECT_EQ(run(), 1);
    // Slot 0 has sixteen inputs and only 0.09 was given to group 1, so the run breaks there into
    // 00-08 and 10-15.
    EXPECT_TRUE(hasLine("   0 (00 ) :    0.00-08, 10-15"));
    // The channels without a group: output 1 is named 32 + 1 = 33 and input 3 is named 32 + 3 =
    // 35.
    EXPECT_TRUE(hasLine("               XWA 33, XWE 35"));
}

TEST_F(ConfigPrint, SelectiveShutdownOffEndsAfterTheAlarms) {
    writeFullProject();
    // Only bit 0 of the option bits differs from SetUp. The shutdown DB is still in the project
    // and still named, and yet its sections must not be printed.
    setParameters(10, 0xFFFF, 10);
    EXPECT_EQ(run(), 1);
    expectPrintGolden("configprint_noshutdown.txt", printed());
}

TEST_F(ConfigPrint, WithoutDb002TheDefaultsAndNoDate) {
    // No project file is written here, so DB002, the shutdown DB and the linked program are absent
    // together.
    EXPECT_EQ(run(), 1);
    expectPrintGolden("configprint_nodb002.txt", printed());
}

// ---------------------------------------------------------------------------
// What a configuration leaves out, and the linked program
// ---------------------------------------------------------------------------

TEST_F(ConfigPrint, SectionsFollowTheImage) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, uint16_t>> words;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // The words are written over the full configuration. The mask of a pulse is word 551 + 16 *
    // position + pulse, so 647, 554 and 666 are the three masks that fullConfigDb() sets, and zero
    // clears them while the pulse module stays in slot 2. In the alarm case word 841 is filled but
    // must stay unread, because the free word 840 ends the list.
    const Case cases[] = {
        {"no XW module: neither XW section nor overwrite values",
         {{100, 0xFFFF}, {400, 0xFFFF}},
         {"Output pairs.", "Signal groups (Reaction type)."},
         {"      XW  read-in segments.", "      XW  output segments.", "Overwrite values for XW read segments.",
          "Overwrite values for XW write segments."}},
        {"alarm word 840 free: no alarm section, whatever follows",
         {{840, 0xFFFF}, {841, 0x0100}},
         {"      XW  read-in segments."},
         {"      Alarm configuration.", "   141   ...  0  .........    00 Rising edge"}},
        {"no pulse assigned: no test pulse section",
         {{551 + 16 * 6 + 0, 0}, {551 + 0 + 3, 0}, {551 + 16 * 7 + 3, 0}},
         {"      Alarm configuration."},
         {"      Test pulse allocation. ( DOT in slot 2 , max.puls =  3  )"}},
    };
    writeFullProject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigDb db = fullConfigDb();
        // The case's words go to the end of the list, behind those of fullConfigDb(), so that they
        // have the last say.
        db.setWords.insert(db.setWords.end(), c.words.begin(), c.words.end());
        writeProjectFile(kConfigDbFileName, configDbFile(db));
        EXPECT_EQ(run(), 1);
        for (const char* line : c.present) EXPECT_TRUE(hasLine(line)) << line;
        for (const char* line : c.absent) EXPECT_FALSE(hasLine(line)) << line;
    }
}

TEST_F(ConfigPrint, LinkedProgramLineByItsState) {
    writeFullProject();
    const struct {
        uint16_t state;
        bool file;
        const char* line;
    } cases[] = {
        {1, true, "Linked program : PROJ,  CRC: 1234, CURRENT,  07.03.26"},
        {0, true, "Linked program : PROJ,  CRC: 1234, obsolete,  07.03.26"},
        {2, true, "Linked program : PROJ,  CRC: 1234, obsolete,  07.03.26"},
        {1, false, "Linked program : not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Nothing brings the file back within this test, so the case without a file has to be the
        // last one.
        if (!c.file) std::filesystem::remove(projectFile("PROJ.SPS"));
        setLinkedProgramState(c.state);
        EXPECT_EQ(run(), 1);
        EXPECT_TRUE(hasLine(c.line));
    }
}

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------

TEST_F(ConfigPrint, ShortPagesLoseNoLineAndKeepSectionsThatFit) {
    writeFullProject();
    EXPECT_EQ(run(), 1);
    // The printout on 70-line pages is the measure: shorter pages may move lines to other pages
    // but must not lose, repeat or reorder any.
    const std::vector<std::string> long70 = bodyLines();
    // 20 lines: 14 body lines a page; the table of slot 3 (37 lines) does
    // not fit any page.
    session().pageLength = 20;
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(bodyLines(), long70);
    const std::string bytes = printed();
    // A section that fits a page is on one page: no page ends between its
    // title and its last line.
    const auto samePage = [&](const std::string& first, const std::string& last) {
        const size_t a = bytes.find(first);
        const size_t b = bytes.find(last, a);
        // The last line is looked for behind the first one, so a like text in an earlier section
        // cannot be taken for it.
        EXPECT_NE(a, std::string::npos) << first;
        EXPECT_NE(b, std::string::npos) << last;
        return bytes.substr(a, b - a).find("<new page>") == std::string::npos;
    };
    EXPECT_TRUE(samePage("      Basic data.", " Max. alarm reaction time"));
    EXPECT_TRUE(samePage("      Registered hardware setup.", "      8:"));
    EXPECT_TRUE(samePage("Module  2 :", "  A2.07"));
    // Pages count on from 1 in header and footer alike.
    const int pages = occurrences(bytes, "<new page>") + 1;
    // The mark stands between two pages, so there is one page more than marks. Asking for more
    // than ten makes sure that the short length really broke the printout up.
    EXPECT_GT(pages, 10);
    for (int page = 1; page <= pages; ++page) {
        char header[40];
        // The number is padded to three places, so "page   1" is not also found in "page  10" or
        // "page  11", and exactly one hit is expected for each page.
        std::snprintf(header, sizeof header, "PROJ      page %3d", page);
        char footer[40];
        std::snprintf(footer, sizeof footer, "end of page %3d", page);
        EXPECT_EQ(occurrences(bytes, header), 1) << page;
        EXPECT_EQ(occurrences(bytes, footer), 1) << page;
    }
    // No page is left empty by a section that fits no page.
    size_t from = 0;
    for (int page = 1; page <= pages; ++page) {
        // No mark follows the last page; npos then becomes the size of the text and the page runs
        // to its end.
        const size_t end = std::min(bytes.find("<new page>", from), bytes.size());
        const std::string text = bytes.substr(from, end - from);
        const size_t body = text.find("=====\r\n");
        // Compares the first character behind the header's rule, blank lines skipped, with the
        // start of the footer's rule. If both are at the same place, the page has no body.
        EXPECT_NE(text.find_first_not_of("\r\n", text.find('\n', body)), text.find("-----")) << page;
        // One character further is enough to keep the next search from finding the same mark
        // again.
        from = end + 1;
    }
}

TEST_F(ConfigPrint, LinesTakeTheWholePageWidth) {
    const std::string parent = "a-folder-whose-long-name-takes-the-project-path-past-eighty-columns";
    // The parent folder has to exist before the project's folder moves into it, and the move comes
    // before writeFullProject() so that the files land in the new place.
    std::filesystem::create_directories(dir.file(parent));
    renameProjectFolder(parent + "/PROJ");
    writeFullProject();
    const std::string line = "Project      : " + std::string(session().projectPath) + "/";
    // With a shorter line nothing would be cut at 80 columns and the test would pass without
    // testing the width.
    ASSERT_GT(line.size(), 80u);
    for (uint16_t width : {uint16_t{80}, uint16_t{132}}) {
        SCOPED_TRACE(width);
        session().pageWidth = width;
        EXPECT_EQ(run(), 1);
        // Reads the raw file, because printed() would put <project> for the path and so change the
        // length of the line.
        const std::string bytes = readProjectFile(kPrintFile);
        EXPECT_NE(bytes.find("\r\n" + line.substr(0, width) + "\r\n"), std::string::npos);
    }
}

TEST_F(ConfigPrint, FramesNameThePrintoutAndNoBlock) {
    writeFullProject();
    std::strcpy(session().lastBlockName, "PB007");
    EXPECT_EQ(run(), 1);
    const std::string bytes = printed();
    const int pages = occurrences(bytes, "<new page>") + 1;
    // The printout stands in the block field as P-PRO, while name and creation date are blank, 8
    // and 16 columns wide. One hit for each page shows that this holds from the first page to the
    // last.
    EXPECT_EQ(occurrences(bytes, "Block P-PRO  name [        ]  created [                ]"), pages);
    EXPECT_EQ(occurrences(bytes, "PB007"), 0);
    EXPECT_STREQ(session().lastBlockName, "PB007");
}

// ---------------------------------------------------------------------------
// Nothing of the project changes
// ---------------------------------------------------------------------------

TEST_F(ConfigPrint, TheProjectsParametersAndTheConfiguratorsGlobalsStay) {
    writeFullProject();
    struct Case {
        const char* what;
        uint16_t db002Type;
        uint8_t shutdownDb;
        bool secondShutdownDb;
        std::array<uint16_t, 2> slot5{};
    };
    // Each case tempts the printout to adjust something of the project: a controller type in DB002
    // that differs from the parameters, a shutdown DB that has to be looked for, or a module
    // without a catalogue entry.
    const Case cases[] = {
        {"as configured", 10, 10, false},
        {"DB002 names another controller type", 20, 10, false},
        {"two selective-shutdown DBs, shutdownDb naming neither", 10, 14, true},
        // The modules that the catalogue knows are listed all the same.
        {"a module the catalogue does not know", 10, 10, false, {0x0999, 0x0001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigDb db = fullConfigDb();
        db.controllerType = c.db002Type;
        db.identPairs[5] = c.slot5;
        writeProjectFile(kConfigDbFileName, configDbFile(db));
        if (c.secondShutdownDb) {
            SelectiveShutdownDb second;
            second.number = 12;
            writeProjectFile("DB012.BIN", selectiveShutdownDbFile(second));
        }
        setParameters(10, 0xFFFE, c.shutdownDb);
        // An arbitrary value that a printout would hardly leave behind by chance. It is set back
        // to 0 at the end of each case, so that it does not reach the next test.
        g_configFlags = 0x0123;
        const ControllerParameters before = g_controllerParams;
        // From here on the pointers themselves are kept and later compared, not what they point
        // to. A printout that works on areas of its own has to put these back, or the configurator
        // would go on with the printout's data.
        ControllerParameters* const header = g_configDbHeader;
        uint16_t* const basic = g_basicDataValues;
        uint16_t* const image = g_ioPointTable;
        ConfigWorkArea* const work = g_configWork;
        ConfigPageState* const pageState = g_configPageState;
        uint8_t* const pulses = g_pulseTable;
        SessionRecord* const project = g_configProject;
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(std::memcmp(&g_controllerParams, &before, sizeof before), 0);
        EXPECT_EQ(g_configDbHeader, header);
        EXPECT_EQ(g_basicDataValues, basic);
        EXPECT_EQ(g_ioPointTable, image);
        EXPECT_EQ(g_configWork, work);
        EXPECT_EQ(g_configPageState, pageState);
        EXPECT_EQ(g_pulseTable, pulses);
        EXPECT_EQ(g_configProject, project);
        EXPECT_EQ(g_configFlags, 0x0123);
        // The printout still shows the project's type and its modules.
        EXPECT_TRUE(hasLine("ZLK_TYP      : Test-M300 with Selective Shutdown,  06.03.26"));
        EXPECT_TRUE(hasLine(" " + std::string("      4:     Analog 4/2       XW channels")));
        g_configFlags = 0;
    }
}

// ---------------------------------------------------------------------------
// Failures and stops
// ---------------------------------------------------------------------------

// A print-channel character output that fails from the n-th character on.
int g_charactersLeft = 0;
int16_t failingPrintChar(uint16_t code) {
    // The count is tested before it is lowered, so with 2 left two characters pass and the third
    // fails. It then goes below zero, which keeps each later character failing as well.
    if (g_charactersLeft-- <= 0) return 0;
    return printChar(code);
}

TEST_F(ConfigPrint, FailuresPrintNothingAndEndTheJobOnce) {
    writeFullProject();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        uint16_t message;
        const char* argument;
    };
    std::vector<int16_t> windows;
    // Each arrange() takes away one thing the printout needs. The page of 3 + 3 + 2 lines has
    // three for the header, two for the footer and three for the body, which is too few.
    const Case cases[] = {
        {"a body of 3 lines", [&] { session().pageLength = 3 + 3 + 2; }, msg::kConfigPrintPageTooShort, nullptr},
        {"no window left",
         [&] {
             for (;;) {
                 uint16_t handle = kWinOnTop;
                 // Small windows are opened until none is to be had. The handles are kept, because
                 // they must be closed again before the next case.
                 if (setwindow(&handle, 7, 0, 7, 0, 0, 1, 1) != 1) break;
                 windows.push_back(static_cast<int16_t>(handle));
             }
             // Room for the body and the header, none for the footer.
             for (int i = 0; i < 2 && !windows.empty(); ++i) {
                 win_close(windows.back());
                 windows.pop_back();
             }
         },
         msg::kConfigPrintNoWindow, nullptr},
        {"no memory", [] { plat::failAllocationAt(1); }, msg::kConfigPrintNoMemory, nullptr},
        {"no module catalogue", [&] { std::filesystem::remove(programFile("JEBKF.IND")); }, msg::kConfigPrintCatalogue,
         "JEBKF.IND"},
        {"no controller-type catalogue", [&] { std::filesystem::remove(programFile("JEVKF.IND")); },
         msg::kConfigPrintCatalogue, "JEVKF.IND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes what earlier cases did: the first one shortens the page and the last two delete
        // catalogue files. Without this a case could fail for the reason of the one before it.
        session().pageLength = 70;
        writeWholeFile(programFile("JEBKF.IND"), compiledModules());
        writeWholeFile(programFile("JEVKF.IND"), compiledTypes());
        // An old message left on the screen could otherwise pass for the one expected now.
        clearMessageLines();
        EXPECT_EQ(runInJob(c.arrange), 0);
        for (int16_t w : windows) win_close(w);
        windows.clear();
        EXPECT_EQ(lastMessageNumber(), c.message);
        if (c.argument != nullptr) {
            EXPECT_NE(screen().find(c.argument), std::string::npos);
        }
        const std::string bytes = printed();
        // Only the marks of the job's start and end: the failure comes before the first line of
        // output, and the end mark is written once although the printout gave up.
        EXPECT_EQ(bytes, "[S][E]");
        // The notice shown during printing has to be gone from the screen after a failure too.
        EXPECT_EQ(screen().find("Printing"), std::string::npos);
        EXPECT_EQ(g_printJobOpen, 0);
    }
}

TEST_F(ConfigPrint, EscAsksAndYesEndsWithTheFooter) {
    writeFullProject();
    // No: the printout goes on to its end.
    EXPECT_EQ(run({kNo, kEnter}, kKeyEsc), 1);
    const std::vector<std::string> whole = bodyLines();
    // The body ends with an XW input line, so this shows that the printout reached its end after
    // No. Its lines are also the measure for the stopped printout below.
    EXPECT_EQ(whole.back().substr(0, 7), "  XWE 3");
    // Yes: the page is ended with its footer and the job ends.
    EXPECT_EQ(run({kYes, kEnter}, kKeyEsc), 1);
    const std::string bytes = printed();
    EXPECT_LT(bodyLines().size(), whole.size());
    // The stop comes on the first page, whose footer still has to be printed, and just once.
    EXPECT_EQ(occurrences(bytes, "end of page   1"), 1);
    EXPECT_EQ(occurrences(bytes, "[E]"), 1);
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "[E]");
    // An Alt hotkey answered Yes: its command.
    EXPECT_EQ(run({kYes, kEnter}, kKeyAltD), mainMenuHotkey(static_cast<int16_t>(kKeyAltD)));
}

TEST_F(ConfigPrint, AFailedWriteEndsTheJobWithZero) {
    writeFullProject();
    // Enough characters for the printout to get well under way, so the failure strikes in the
    // middle and not at the start of the job.
    g_charactersLeft = 2000;
    g_uiHooks.print.printChar = failingPrintChar;
    EXPECT_EQ(run(), 0);
    g_uiHooks.print = savedPrintCalls_;
    const std::string bytes = printed();
    // The job has to be ended once even though a write failed; the close in run() must not add a
    // second end mark.
    EXPECT_EQ(occurrences(bytes, "[E]"), 1);
    EXPECT_EQ(g_printJobOpen, 0);
}

// ---------------------------------------------------------------------------
// The shipped catalogues
// ---------------------------------------------------------------------------

TEST_F(ConfigPrint, TheShippedCataloguesNameTheModules) {
    writeShippedCatalogues(dir.path());
    ConfigDb db;
    db.controllerType = 10;
    db.optionBits = 0xFFFF;
    db.identPairs[0] = {0x0110, 0x0001};
    db.identPairs[2] = {0x8001, 0x0008};
    writeProjectFile(kConfigDbFileName, configDbFile(db));
    setParameters(10, 0xFFFF, 0xFF);
    EXPECT_EQ(run(), 1);
    // The line ends with the comma because this DB002 is given no stamp: the date prints as
    // blanks, which bodyLines() trims.
    EXPECT_TRUE(hasLine("ZLK_TYP      : ZLK-M300 without Selective Shutdown,"));
    bool di16 = false;
    bool tp8 = false;
    for (const std::string& line : bodyLines()) {
        // The text has to begin at column 1 and not 0, since the lines of the hardware list have
        // one more character in front of the slot number.
        di16 = di16 || (line.find("      0:     Digital input 16 x 24 V") == 1);
        tp8 = tp8 || (line.find("      2:     Test pulse module 8") == 1);
    }
    EXPECT_TRUE(di16);
    EXPECT_TRUE(tp8);
}

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------

TEST(ConfigPrintLines, TemplatesExpandTheirFields) {
    // The low control characters are the fields. \x01 shows the last digit, so 13 gives 3; \x02
    // pads with a blank, or with a zero right after a bracket. \x04 takes a point and shows slot
    // and number: 16 * 5 + 3 = 83 is 2 * 32 + 19 and prints 2.19. With \x07, 287 is 8 * 32 + 31
    // and prints 8.31.
    const struct {
        const char* pattern;
        std::vector<FieldValue> values;
        const char* line;
    } cases[] = {
        {"slot \x01|", {13u}, "slot 3|"},
        {"a \x02|", {7u}, "a  7 |"},
        {"a(\x02|", {7u}, "a(07 |"},
        {"a \x02|", {42u}, "a 42 |"},
        {"\x03|", {"text"}, "text|"},
        {"\x04|", {16u * 5 + 3}, "2.19 |"},
        {"\x04|", {16u * 4 + 3}, "2.03 |"},
        {"\x05|\x05|\x05|", {7u, 42u, 123u}, "  7| 42|123|"},
        {"\x06, \x07|", {33u, 287u}, "1.01 , 8.31 |"},
        {"ab\0cd", {}, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // strlen stops at the zero byte of the last pattern, so 3 is added to take in the zero and
        // "cd" behind it. The expected "ab" shows that a zero byte ends a template. That pattern
        // is the one case without values.
        const std::string_view pattern(c.pattern, std::strlen(c.pattern) + (c.values.empty() ? 3 : 0));
        std::string line;
        switch (c.values.size()) {
        case 0: line = expandTemplate(pattern, {}, 20); break;
        case 1: line = expandTemplate(pattern, {c.values[0]}, 20); break;
        case 2: line = expandTemplate(pattern, {c.values[0], c.values[1]}, 20); break;
        default: line = expandTemplate(pattern, {c.values[0], c.values[1], c.values[2]}, 20); break;
        }
        EXPECT_EQ(line, c.line + std::string(20 - std::strlen(c.line), ' '));
    }
    // The line is the page's width, never more.
    EXPECT_EQ(expandTemplate("0123456789\x03", {"abcdef"}, 12), "0123456789ab");
    // The line starts one column before the title and ends under its last character: two blanks
    // and seven marks for three blanks and six characters.
    EXPECT_EQ(underline("   Title."), "  \xC4\xC4\xC4\xC4\xC4\xC4\xC4");
    // Without leading blanks there is no column to start earlier, and trailing blanks are not
    // underlined, which leaves 13 marks.
    EXPECT_EQ(underline("Output pairs.  "), std::string(13, '\xC4'));
    EXPECT_EQ(formatDateStamp(kStampDate, kDb002Time), "06.03.26");
    EXPECT_EQ(formatDateStamp(0, 0), "        ");
}

TEST(ConfigPrintLines, ColumnsGetDashesWhereSkipped) {
    ColumnLine line;
    line.printColumnField(0, "E0.01");
    // Going from column 0 to column 4 fills columns 1 to 3 with dashes, each padded to its own
    // width, so that entries stay aligned under the table's head. Columns behind the last one
    // printed stay empty.
    line.printColumnField(4, "1");
    line.printColumnField(6, "03");
    EXPECT_EQ(line.text(), "E0.01      -   -    -      1         -         03    ");
    ColumnLine alone;
    alone.printColumnField(0, "A1.00");
    EXPECT_EQ(alone.text(), "A1.00      ");
}

TEST(ConfigPrintLines, PointEntriesBySignalGroupPairPulseAndAlarm) {
    // 0xFFFF is the value of a free word, so the points see only those entries that are set below.
    std::vector<uint16_t> second(1024, 0xFFFF);
    PointTables t;
    clearPointTables(t);
    t.second = second.data();
    // Reactions: group 1 5, group 2 6, group 3 12, group 4 9.
    second[5] = 0x0500;
    // Two groups share a word, the even one in the low byte: word 6 holds 6 for group 2 and 0x0C =
    // 12 for group 3.
    second[6] = 0x0C06;
    second[7] = 0xFF09;
    // Overwrite values of XW input 32 (a double word) and output 33.
    second[437] = 0x1234;
    // The second word is the high half of the double word, so the entry shows ABCD1234.
    second[438] = 0xABCD;
    // The words of the outputs are reached as 597 + channel number, here word 630 for XWA 33.
    second[597 + 33] = 0x0042;
    const auto input = [&](uint16_t p) { t.kinds[p] = kPointInput; };
    const auto output = [&](uint16_t p) { t.kinds[p] = kPointOutput; };
    input(9);
    t.groups[9] = 1;
    output(35);
    t.groups[35] = 2;
    t.partners[35] = 43;
    output(36);
    t.groups[36] = 3;
    output(37);
    t.groups[37] = 4;
    input(5);
    // The 2 in the low bits gives alarm 142 in the entry, counted from 140. The pulse below prints
    // as its bare number, 03.
    t.alarms[5] = kAlarmMark | 2 | 1 << 5;
    t.pulses[5] = kPulseFed + 3;
    output(64);
    t.pulses[64] = kPulseOutput + 0;
    // XW output channel c of a slot is its point c, input channel c its
    // point 8 + c.
    t.kinds[136] = kPointXw | kPointXwDouble;
    t.groups[136] = 3;
    // The bits from 4 up hold the channel, to which 32 is added for the name: 1 gives XWA 33.
    // Point 129 has no group, and its entry shows dashes there but still the overwrite value.
    t.kinds[129] = kPointXw | 1 << 4;
    // An XW mark past the first sixteen points of a slot is no XW channel.
    t.kinds[150] = kPointXw;
    // The kind is 1 for an output, 2 for an input, 3 for an XW output, 4 for an XW input and 0 for
    // a point without an entry. The signal group is followed by its reaction and by 200 + group,
    // so group 1 gives 01, 05 and 201. Point 35 has reaction 6, hence ALT and its partner 43,
    // which is A1.11.
    const struct {
        uint16_t point;
        uint16_t kind;
        const char* entry;
    } cases[] = {
        {9, 2, "E0.09      01  05   201    1"},
        {35, 1, "A1.03      02  06   202    ALT       A1.11"},
        {36, 1, "A1.04      03  12   203    0"},
        {37, 1, "A1.05      04  09   204    1"},
        {5, 2, "E0.05      -   -    -      -         -         03    142"},
        {64, 1, "A2.00      -   -    -      -         -         00"},
        {136, 4, "XWE 32     03  12   203    ABCD1234"},
        {129, 3, "XWA 33     -   -    -      0042"},
        {150, 0, ""},
        {10, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        EXPECT_EQ(printPointKind(t, c.point), c.kind);
        std::string entry = printPointEntry(t, c.point);
        entry.erase(entry.find_last_not_of(' ') + 1);
        EXPECT_EQ(entry, c.entry);
    }
    for (unsigned reaction = 0; reaction < 16; ++reaction) {
        SCOPED_TRACE(reaction);
        // From 5 up the remainder by four decides: 1 gives "1", 2 gives "ALT". Reactions 1 and 2
        // have the same remainders but still give "0".
        const bool one = reaction == 5 || reaction == 9 || reaction == 13;
        const bool alt = reaction == 6 || reaction == 10 || reaction == 14;
        EXPECT_EQ(substituteText(reaction), one ? "1" : alt ? "ALT" : "0");
    }
}

TEST(ConfigPrintLines, GroupListsRunAndWrap) {
    PointTables t;
    clearPointTables(t);
    std::vector<uint16_t> second(1024, 0xFFFF);
    t.second = second.data();
    for (uint16_t p = 32; p < 64; ++p) t.kinds[p] = kPointInput;
    for (uint16_t p : {35, 36, 37, 38, 39, 42, 43, 46}) t.groups[p] = 2;
    // The arguments after the tables are the group, the slot and the width. Points 35 to 39 become
    // one run, and the slot number stands only before the first point.
    EXPECT_EQ(printPointRef(t, 2, 1, 40), std::vector<std::string>{"1.03-07, 10-11, 14"});
    // This takes points 36, 38, 42 and 46 away from group 2, so it has to follow the check of that
    // group.
    for (uint16_t p = 32; p < 64; p += 2) t.groups[p] = 5;
    // Ten points fill the 40 columns exactly. The comma that ends the line comes on top of them,
    // and the next line goes on without the slot number.
    EXPECT_EQ(printPointRef(t, 5, 1, 40),
              (std::vector<std::string>{"1.00, 02, 04, 06, 08, 10, 12, 14, 16, 18,", "20, 22, 24, 26, 28, 30"}));
    // XW channels by their names, between the runs of plain points.
    t.kinds[128] = kPointXw;
    t.kinds[130] = kPointXw | 2 << 4;
    t.kinds[136] = kPointXw;
    t.kinds[140] = kPointInput;
    t.kinds[141] = kPointInput;
    for (uint16_t p : {128, 130, 136, 140, 141}) t.groups[p] = 3;
    // Points 140 and 141 are the first plain points in the list, so the slot number appears with
    // them and not with the XW names before.
    EXPECT_EQ(printPointRef(t, 3, 4, 40), std::vector<std::string>{"XWA 32, XWA 34, XWE 32, 4.12-13"});
    // A group without points gives one empty line and not an empty list, so a caller has a first
    // line in either case.
    EXPECT_EQ(printPointRef(t, 7, 4, 40), std::vector<std::string>{""});
}

}  // namespace
