// The controller information screens against the controller simulator on a
// pseudo-terminal: the directory, the hardware registry, the system
// configuration and the error stack, compared with golden screens where
// their layout counts, and their ways out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"
#include "catalogues.h"
#include "controllerinfo.h"
#include "goldenscreen.h"
#include "online/info.h"
#include "online_fixture.h"
#include "platform/calltrace.h"
#include "platform/memory.h"
#include "sim/verdict_check.h"
#include "online/messages.h"
#include "ui/messages.h"

namespace {

using namespace testing_support::keys;
using online_test::fault;
using sim::Fault;
using Keys = std::vector<plat::InputEvent>;

constexpr uint16_t kFs = 2;
constexpr uint16_t kSt = 3;
const plat::InputEvent kF5 = testing_support::keyEvent(0, 63);
const plat::InputEvent kF8 = testing_support::keyEvent(0, 66);
const plat::InputEvent kSpace = testing_support::keyEvent(' ', 57);

sim::Config controller(uint16_t kind) {
    sim::Config config;
    config.failSafe = kind == kFs;
    return config;
}

// A block image with the header fields the directory reads: the approval
// word (word 1), the flags (byte 5), the time stamp (words 6-7) and the
// name (words 10-13), all high byte first.
std::vector<uint8_t> headerBlock(uint8_t type, uint8_t number, const char* name, uint16_t approval = 0,
                                 uint8_t flags = 0, uint16_t yearMonth = 0, uint16_t dayTime = 0) {
    std::vector<uint8_t> image = online_test::blockImage(type, number, 100);
    image[2] = static_cast<uint8_t>(approval >> 8);
    image[3] = static_cast<uint8_t>(approval & 0xFF);
    image[4] = 0;
    image[5] = flags;
    image[12] = static_cast<uint8_t>(yearMonth >> 8);
    image[13] = static_cast<uint8_t>(yearMonth & 0xFF);
    image[14] = static_cast<uint8_t>(dayTime >> 8);
    image[15] = static_cast<uint8_t>(dayTime & 0xFF);
    for (int i = 0; i < 8; ++i) image[static_cast<size_t>(20 + i)] = static_cast<uint8_t>(name[i]);
    return image;
}

constexpr uint16_t stampYearMonth(unsigned year, unsigned month) { return static_cast<uint16_t>(year << 5 | month); }
constexpr uint16_t stampDayTime(unsigned day, unsigned hour, unsigned minute) {
    return static_cast<uint16_t>(day << 11 | hour << 6 | minute);
}

// The information screens of one controller kind, on a screen of 25 or 50
// rows, with the program's message texts and the module texts of the test.
class InfoScreen : public online_test::LineFixture {
protected:
    explicit InfoScreen(uint16_t kind = kSt, int16_t rows = 25) : LineFixture(controller(kind)), kind_(kind) {
        console.setSize(80, rows);
        console.setLargestWindow(80, rows);
    }
    void SetUp() override {
        LineFixture::SetUp();
        kindScope_.emplace(kind_);
        connect();
        setInteractive(true);
    }
    void TearDown() override {
        plat::failAllocationAt(0);
        info::closeNumberedText();
        kindScope_.reset();
        LineFixture::TearDown();
    }

    // Runs the screen of the menu code with the keys; at wait `goldenAt`
    // the screen must equal the golden screen.
    uint16_t show(uint16_t code, Keys keys, const char* golden = nullptr, size_t goldenAt = 0) {
        size_t wait = 0;
        feedKeys(std::move(keys), [&, golden, goldenAt](int) {
            if (golden != nullptr && wait == goldenAt) testing_support::expectGoldenScreen(console, "online", golden);
            ++wait;
        });
        const uint16_t result = showControllerInfo(code, reply.data(), context);
        EXPECT_TRUE(allKeysTaken());
        return result;
    }
    // The directory options of the session (the flags above bit 3).
    void options(uint16_t bits) { session.directoryOptions = static_cast<uint16_t>(bits << 4); }
    // A screen row of the wait.
    std::string row(size_t wait, int r) const { return testing_support::screenRow(waitScreens.at(wait), r); }

    // The module texts of the registry tests: 25 numbers, so that the last
    // lie in a later block of the index; 384 has none.
    void writeModuleTexts() {
        std::string text = "/* module texts */\r\n";
        for (int k = 1; k <= 25; ++k) {
            if (k == 3) continue;
            std::string body = "Module " + std::to_string(k);
            if (k == 2) body = "A@@B";
            if (k == 4) body = "Fifteen chars!!";
            if (k == 24) body = "Late module";
            text += "@" + std::to_string(128 * k) + "\r\n" + body + "\r\n";
        }
        dir.write("JEBKS.TXT", text);
        ASSERT_EQ(buildSortedTextIndex(3, dir.file("JEBKS.TXT").c_str()), 0);
    }

    uint16_t kind_;

private:
    std::optional<ProgramKindScope> kindScope_;
};

class FailSafeInfo : public InfoScreen {
protected:
    FailSafeInfo() : InfoScreen(kFs) {}
};
class InfoScreen50 : public InfoScreen {
protected:
    InfoScreen50() : InfoScreen(kSt, 50) {}
};

// ---------------------------------------------------------------------------
// Directory
// ---------------------------------------------------------------------------

// OB1 and OB2, FB3 to FB9, PB3 to PB9, SB3 to SB9, DB10 to DB16.  FB3 to
// FB6 carry the approval marks, FB3 and FB4 are named against their
// numbers' order, OB2's name has zero bytes.
void putDirectoryBlocks(sim::Simulator& sim) {
    const uint16_t ym = stampYearMonth(2024, 3);
    sim.putBlock(0x80, 1, headerBlock(0x80, 1, "MAIN    ", 0, 0, ym, stampDayTime(15, 10, 30)));
    sim.putBlock(0x80, 2, headerBlock(0x80, 2, "CYC\0\0\0\0\0", 0, 0, stampYearMonth(1999, 12), stampDayTime(31, 23, 59)));
    const char* fbNames[] = {"ZETA    ", "ALPHA   ", "MIKE    ", "BRAVO   ", "YANKEE  ", "CHARLIE ", "XRAY    "};
    const uint16_t approvals[] = {0x01A6, 0x02A6, 0, 0x01A6, 0, 0, 0};
    const uint8_t flags[] = {0, 0, 0x08, 0x08, 0, 0, 0};
    for (uint8_t n = 3; n <= 9; ++n)
        sim.putBlock(0x40, n, headerBlock(0x40, n, fbNames[n - 3], approvals[n - 3], flags[n - 3], ym, stampDayTime(n, 8, 0)));
    for (uint8_t n = 3; n <= 9; ++n) {
        sim.putBlock(0x20, n, headerBlock(0x20, n, "PROGRAM ", 0, 0, ym, stampDayTime(1, 0, 0)));
        sim.putBlock(0x10, n, headerBlock(0x10, n, "STANDARD", 0, 0, ym, stampDayTime(2, 0, 0)));
    }
    for (uint8_t n = 10; n <= 16; ++n) sim.putBlock(0x08, n, headerBlock(0x08, n, "DATA    ", 0, 0, ym, stampDayTime(3, 0, 0)));
}
constexpr int kDirectoryBlocks = 2 + 4 * 7;

TEST_F(InfoScreen, DirectoryCompactAsGolden) {
    putDirectoryBlocks(sim);
    EXPECT_EQ(show(108, {kEnter}, "directory_st_compact.txt"), 1);
    // No options: no header is read.
    EXPECT_EQ(sim.handledCount(11), 0);
    EXPECT_NE(row(0, 3).find("Directory of ST program memory"), std::string::npos);
    EXPECT_EQ(row(0, 3).substr(40, 20), "Memory free:  96%   ");
}

TEST_F(InfoScreen, DirectoryWithMarksOnlyKeepsTheCompactLayout) {
    putDirectoryBlocks(sim);
    options(0x1);
    markFrames();
    EXPECT_EQ(show(108, {kEnter}, "directory_st_marks.txt"), 1);
    // One first-fragment request per block, in directory order.
    std::vector<std::pair<uint8_t, uint8_t>> asked;
    for (const sim::Frame& f : framesSinceMark())
        if (f.code() == 11 && f.kind() == 0xFF) asked.emplace_back(f.data.at(0), f.data.at(1));
    ASSERT_EQ(asked.size(), static_cast<size_t>(kDirectoryBlocks));
    EXPECT_EQ(asked.front(), (std::pair<uint8_t, uint8_t>{0x08, 10}));
    EXPECT_EQ(asked.back(), (std::pair<uint8_t, uint8_t>{0x80, 2}));
    // FB3 "-", FB4 "+", FB5 "*", FB6 approval before flags: "-".
    const std::string fbRow = row(0, 7);
    EXPECT_EQ(fbRow.substr(10, 14), "003- 004+ 005*") << fbRow;
    EXPECT_EQ(row(0, 8).substr(10, 14), "006- 007  008 ") << row(0, 8);
}

TEST_F(InfoScreen, DirectoryWithNameAsGolden) {
    putDirectoryBlocks(sim);
    options(0x2);
    EXPECT_EQ(show(108, {kEnter}, "directory_st_name.txt"), 1);
    EXPECT_EQ(row(0, 8).substr(1, 14), " 002  CYC     ");  // zero bytes of the name as blanks
}

TEST_F(InfoScreen, DirectoryInNameOrderAsGolden) {
    putDirectoryBlocks(sim);
    options(0x2 | 0x8);
    EXPECT_EQ(show(108, {kEnter}, "directory_st_namesort.txt"), 1);
    EXPECT_EQ(row(0, 7).substr(17, 14), " 004  ALPHA   ");
    EXPECT_EQ(row(0, 8).substr(17, 14), " 006  BRAVO   ");
}

TEST_F(InfoScreen50, DirectoryWithDateAsGoldenInAShorterWindow) {
    putDirectoryBlocks(sim);
    options(0x2 | 0x4);
    EXPECT_EQ(show(108, {kEnter}, "directory_st_date_50.txt"), 1);
    EXPECT_EQ(row(0, 7).substr(1, 14), " 001  MAIN    ");
    EXPECT_EQ(row(0, 8).substr(1, 14), "      15.03.24");
    EXPECT_EQ(row(0, 10).substr(1, 14), "      31.12.99");
    // 47 rows less one: the entry area holds a whole number of entries.
    const std::string bottom = row(0, 2 + 45);
    EXPECT_EQ(static_cast<uint8_t>(bottom[0]), 0xC8) << bottom;  // the frame's corner
}

TEST_F(InfoScreen, AnEmptyDirectoryShowsItsColumnsAndWaits) {
    EXPECT_EQ(show(108, {kSpace}, "directory_st_empty.txt"), 1);
}

TEST_F(InfoScreen, ALongDirectoryPages) {
    std::vector<std::pair<uint8_t, uint8_t>> entries = {{0x80, 1}, {0x80, 2}};
    for (int n = 1; n <= 60; ++n) entries.emplace_back(0x08, static_cast<uint8_t>(n));
    sim.setDirectoryEntries(entries);
    struct Case {
        const char* what;
        Keys keys;
        uint16_t result;
    };
    const uint16_t altP = mainMenuHotkey(static_cast<int16_t>(kKeyAltP));
    ASSERT_NE(altP, 0);
    const Case cases[] = {
        {"a key, then the end", {kSpace, kEnter}, 1},
        {"Esc", {kEsc}, 0},
        {"a hotkey", {kAltP}, altP},
        {"a hotkey at the end", {kSpace, kAltP}, altP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(show(108, c.keys), c.result);
    }
    // The first page: 16 rows of three DBs, and the prompt in the frame.
    EXPECT_EQ(show(108, {kSpace, kEnter}), 1);
    const int lastRow = 2 + 21;
    EXPECT_EQ(row(0, lastRow).substr(31, 17), "< Press any key >");
    EXPECT_EQ(row(0, 7).substr(62, 16), "  001  002  003 ");
    EXPECT_EQ(row(0, 22).substr(62, 16), "  046  047  048 ");
    // A key moves the DB column up by the four rows left; the OBs stay.
    EXPECT_EQ(row(1, 7).substr(62, 16), "  013  014  015 ");
    EXPECT_EQ(row(1, 22).substr(62, 16), "  058  059  060 ");
    EXPECT_EQ(row(1, 7).substr(1, 6), "  001 ");
    EXPECT_EQ(row(1, lastRow).find("Press any key"), std::string::npos);
}

TEST_F(FailSafeInfo, DirectoryShowsTheLinkedProgram) {
    putDirectoryBlocks(sim);
    EXPECT_EQ(show(108, {kEnter}, "directory_fs_notfound.txt"), 1);
    EXPECT_EQ(row(0, 4).substr(1, 24), "Linked progr : not found");

    std::vector<uint8_t> header(32, 0);
    std::memcpy(header.data(), "PROG1234", 8);
    const uint16_t ym = stampYearMonth(2025, 7);
    const uint16_t dt = stampDayTime(4, 12, 0);
    header[8] = static_cast<uint8_t>(ym & 0xFF);
    header[9] = static_cast<uint8_t>(ym >> 8);
    header[10] = static_cast<uint8_t>(dt & 0xFF);
    header[11] = static_cast<uint8_t>(dt >> 8);
    header[30] = 0xBE;  // the CRC, high byte first
    header[31] = 0xEF;
    sim.setLinkHeader(header);
    EXPECT_EQ(show(108, {kEnter}), 1);
    EXPECT_EQ(row(0, 4).substr(1, 53), "Linked progr : PROG1234      04.07.25       CRC: BEEF");
    EXPECT_EQ(row(0, 3).substr(40, 20), "free memory :  96%  ");
}

TEST_F(InfoScreen, WithoutMemoryTheDirectoryIsNotShown) {
    putDirectoryBlocks(sim);
    feedKeys({});
    plat::failAllocationAt(1);
    EXPECT_EQ(showControllerInfo(108, reply.data(), context), 0);
    plat::failAllocationAt(0);
    EXPECT_EQ(lastMessageNumber(), msg::kNoMemory);
    EXPECT_EQ(screen().find("Directory of"), std::string::npos);
}

TEST_F(InfoScreen, AFailedRequestShowsNoScreen) {
    for (uint16_t code : {108, 109, 107, 101}) {
        SCOPED_TRACE(code);
        const int request = code == 108 ? 85 : code == 101 ? 84 : 82;
        Fault f = fault(Fault::Type::Refuse, 1, request);
        f.errorClass = 1;
        f.detail = 1;
        sim.inject(f);
        feedKeys({});
        EXPECT_EQ(showControllerInfo(code, reply.data(), context), 0);
        EXPECT_EQ(screen().find("\xC9"), std::string::npos) << screen();  // no window left
        sim.clearFaults();
        clearMessageLines();
    }
}

// ---------------------------------------------------------------------------
// Hardware registry
// ---------------------------------------------------------------------------

TEST_F(InfoScreen, StandardRegistryAsGolden) {
    writeModuleTexts();
    std::array<uint16_t, 64> words{};
    words[0] = 128;
    words[1] = 0xFF80;       // repeats the text before
    words[2] = 256 | 0x11;   // "A@@B"
    words[3] = 384;          // no text
    words[8] = 512;          // cut at 14
    words[20] = 128 * 24;    // in a later block of the index
    words[47] = 0xFF80;      // the text of position 20 again
    words[63] = 128 * 25;
    sim.setModuleRegistry(words);
    EXPECT_EQ(show(109, {kEnter}, "hardware_st.txt"), 1);
    // Window row r is screen row 2 + r; positions 0-7 on rows 3-10, 8-15 on
    // rows 12-19.
    EXPECT_EQ(row(0, 5).substr(0, 21), "\xBA  0 Module 1       \xB3");
    EXPECT_EQ(row(0, 6).substr(2, 17), " 1 Module 1      ");
    EXPECT_EQ(row(0, 7).substr(5, 14), "A@B           ");
    EXPECT_EQ(row(0, 8).substr(5, 14), "@-00384       ");
    EXPECT_EQ(row(0, 14).substr(2, 19), " 8 Fifteen chars! \xB3");
    EXPECT_EQ(row(0, 9).substr(20, 20), "\xB3 20 Late module    ");
}

TEST_F(FailSafeInfo, FailSafeRegistryNamesTheModulesFromTheCatalogue) {
    writeModuleTexts();
    testing_support::writeShippedCatalogues(dir.path());
    sim.setModuleIdentifications(testing_support::failSafeRegistry());
    std::array<uint16_t, 64> standard{};
    standard[40] = 128;
    standard[41] = 0xFF80;
    sim.setStandardModules(standard);
    EXPECT_EQ(show(109, {kEnter}, "hardware_fs.txt"), 1);
    EXPECT_EQ(sim.handledCount(93), 1);
    EXPECT_EQ(row(0, 5).substr(5, 14), "DI 16         ");
    EXPECT_EQ(row(0, 5).substr(25, 14), "@@-8001.0003  ");  // not in the catalogue
    EXPECT_EQ(row(0, 14).substr(45, 14), "Module 1      ");  // a standard module
    EXPECT_EQ(row(0, 15).substr(45, 14), "Module 1      ");
}

TEST_F(FailSafeInfo, WithoutTheCatalogueEveryModuleShowsItsIdentification) {
    sim.setModuleIdentifications(testing_support::failSafeRegistry());
    EXPECT_EQ(show(109, {kEnter}), 1);
    EXPECT_EQ(row(0, 5).substr(5, 14), "@@-0110.0001  ");
    EXPECT_EQ(row(0, 8).substr(5, 14), "@@-8001.0008  ");
}

TEST_F(FailSafeInfo, AFailingStandardModuleRequestClosesTheRegistry) {
    sim.setModuleIdentifications(testing_support::failSafeRegistry());
    Fault f = fault(Fault::Type::Refuse, 1, 93);
    f.errorClass = 1;
    f.detail = 1;
    sim.inject(f);
    feedKeys({});
    EXPECT_EQ(showControllerInfo(109, reply.data(), context), 0);
    EXPECT_EQ(screen().find("Pos. BTyp"), std::string::npos);
}

// ---------------------------------------------------------------------------
// System configuration
// ---------------------------------------------------------------------------

TEST_F(InfoScreen, StandardConfigurationAsGolden) {
    sim.setState(0x80 | 0x10);
    sim.setVersions(3, 17);
    sim.setMemoryType(6);  // an EPROM, and 256k by the size table
    EXPECT_EQ(show(107, {kEnter}, "configuration_st.txt"), 1);
    EXPECT_EQ(row(0, 10).substr(29, 49),
              "\xB3  64k  \xB3       \xB3  256k \xB3  512k \xB3" "Adapter\xB3 EPROM \xB3");
}

TEST_F(FailSafeInfo, FailSafeConfigurationAsGolden) {
    sim.setState(0x02 | 0x10);
    sim.setVersions(1, 205);
    sim.setSystemValues({5, 0xFFFF, 120, 7});
    sim.setStandardMemoryCode(12);
    EXPECT_EQ(show(107, {kEnter}, "configuration_fs.txt"), 1);
    // The words at bytes 8, 4, 6 and 2 in the boxes of row 6.
    EXPECT_EQ(row(0, 8).substr(14, 9), "\xB3  007  \xB3");
    EXPECT_EQ(row(0, 8).substr(32, 9), "\xB3  ---  \xB3");
    EXPECT_EQ(row(0, 8).substr(51, 9), "\xB3  120  \xB3");
    EXPECT_EQ(row(0, 8).substr(69, 9), "\xB3  005  \xB3");
}

TEST_F(FailSafeInfo, ASizeCodeOutsideTheTablesEndsTheScreen) {
    struct Case {
        const char* what;
        uint8_t memoryType;
        std::optional<uint8_t> standardCode;
        const char* place;
    };
    const Case cases[] = {
        {"82 gives 0", 0, 1, "U9"},
        {"82 gives 32", 32, 1, "U9"},
        {"92 gives 0", 1, 0, "U0"},
        {"92 gives 32", 1, 32, "U0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.setMemoryType(c.memoryType);
        sim.setStandardMemoryCode(c.standardCode);
        clearMessageLines();
        feedKeys({});
        EXPECT_EQ(showControllerInfo(107, reply.data(), context), 0);
        EXPECT_EQ(lastMessageNumber(), msg::kInternalError);
        EXPECT_NE(screen().find(std::string("Internal error at ") + c.place), std::string::npos) << screen();
        EXPECT_EQ(screen().find("System Configuration"), std::string::npos);
    }
}

TEST_F(FailSafeInfo, AFailingRequestAfterTheMaskEndsTheConfiguration) {
    for (int request : {83, 82}) {
        SCOPED_TRACE(request);
        Fault f = fault(Fault::Type::Refuse, 1, request);
        f.errorClass = 1;
        f.detail = 1;
        sim.inject(f);
        feedKeys({});
        EXPECT_EQ(showControllerInfo(107, reply.data(), context), 0);
        EXPECT_EQ(screen().find("System Configuration"), std::string::npos);
        sim.clearFaults();
        clearMessageLines();
    }
}

// ---------------------------------------------------------------------------
// Error stack
// ---------------------------------------------------------------------------

// How often the message files of the error stack were opened, and how
// often the screen closed them again.
int noted(const std::string& call) {
    const std::vector<std::string> trace = plat::callTrace();
    return static_cast<int>(std::count(trace.begin(), trace.end(), call));
}
int opens() { return noted("ukl_open_mess"); }
int closes() { return noted("ukl_fstack 2"); }

// The head of the decoded line of entry i of filledStack: "F-0i".
std::string entryHead(int i) {
    char text[8];
    std::snprintf(text, sizeof text, "F-%02X", i);
    return text;
}

std::vector<std::array<uint16_t, 4>> filledStack(int count) {
    std::vector<std::array<uint16_t, 4>> entries;
    for (int i = 0; i < count; ++i) entries.push_back({static_cast<uint16_t>(0x0100 + i), 0x0001, 0xFFFF, 0xFFFF});
    return entries;
}

TEST_F(InfoScreen, ErrorStackWindowTitleAndLines) {
    sim.setErrorStack(testing_support::controllerErrorStack());
    int16_t cursorX = -1, cursorY = -1;
    feedKeys({kEnter}, [&](int) {
        testing_support::expectGoldenScreen(console, "online", "errorstack_st.txt");
        cursorX = console.cursorX();
        cursorY = console.cursorY();
    });
    EXPECT_EQ(showControllerInfo(101, reply.data(), context), 0);
    // Four lines and the frame; the newest entry first, the cursor on the
    // last line at column 10.
    EXPECT_EQ(testing_support::screenRow(waitScreens.at(0), 2).substr(1, 35),
              "Class\xCD\xCD\xCDNo.\xCD\xCDP\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD");
    EXPECT_EQ(testing_support::screenRow(waitScreens.at(0), 3).substr(2, 4), "S-44");
    EXPECT_EQ(testing_support::screenRow(waitScreens.at(0), 6).substr(2, 4), "F-05");
    EXPECT_EQ(static_cast<uint8_t>(testing_support::screenRow(waitScreens.at(0), 7)[0]), 0xC8);
    EXPECT_EQ(cursorX, 10);
    EXPECT_EQ(cursorY, 6);
    EXPECT_EQ(opens(), 1);
    EXPECT_EQ(closes(), 1);
}

TEST_F(InfoScreen, ErrorStackKeys) {
    sim.setErrorStack(filledStack(3));
    const uint16_t altP = mainMenuHotkey(static_cast<int16_t>(kKeyAltP));
    struct Case {
        const char* what;
        Keys keys;
        uint16_t result;
    };
    const Case cases[] = {
        {"F5", {kF5}, 1},
        {"Enter", {kEnter}, 0},
        {"Esc", {kEsc}, 0},
        {"a hotkey", {kAltP}, altP},
        {"moving first", {kUp, kHome, kF5}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        feedKeys(c.keys);
        EXPECT_EQ(oFehlerStack(0, reply.data(), context), c.result);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(opens(), closes());
        EXPECT_EQ(screen().find("Error stack of ZLK"), std::string::npos);
    }
}

TEST_F(InfoScreen, F8TakesTheTemporaryPromptAway) {
    sim.setErrorStack(filledStack(2));
    showMessage(kMsgTemporaryPrompt, msg::kConnecting);
    const std::string prompt = "Connecting to the controller";
    ASSERT_NE(screen().find(prompt), std::string::npos) << screen();
    feedKeys({kF8, kEnter});
    EXPECT_EQ(oFehlerStack(0, reply.data(), context), 0);
    EXPECT_NE(waitScreens.at(0).find(prompt), std::string::npos);
    EXPECT_EQ(waitScreens.at(1).find(prompt), std::string::npos) << waitScreens.at(1);
}

TEST_F(InfoScreen, ALongErrorStackFillsTheScreenWithTheCursorOnItsLastLine) {
    sim.setErrorStack(filledStack(40));
    feedKeys({kPgUp, kPgUp, kEnter});
    EXPECT_EQ(oFehlerStack(0, reply.data(), context), 0);
    // 25 rows less 4: the window ends on row 22 with 19 lines.
    EXPECT_EQ(static_cast<uint8_t>(testing_support::screenRow(waitScreens.at(0), 22)[0]), 0xC8);
    EXPECT_EQ(testing_support::screenRow(waitScreens.at(0), 21).substr(2, 4), entryHead(0x00));
    EXPECT_EQ(testing_support::screenRow(waitScreens.at(0), 3).substr(2, 4), entryHead(0x12));
    // Two pages up show the lines before.
    EXPECT_EQ(testing_support::screenRow(waitScreens.at(2), 3).substr(2, 4), entryHead(0x24));
}

TEST_F(InfoScreen, TheStackOfARefusedStartWithholdsItsNewestEntries) {
    sim.setErrorStack(filledStack(10));
    feedKeys({kEnter});
    EXPECT_EQ(oFehlerStack(8, reply.data(), context), 0);
    // Entries 1 and 0, in the frame colour of the active online windows.
    EXPECT_EQ(testing_support::screenRow(waitScreens.at(0), 3).substr(2, 4), entryHead(0x01));
    EXPECT_EQ(testing_support::screenRow(waitScreens.at(0), 4).substr(2, 4), entryHead(0x00));
    EXPECT_EQ(static_cast<uint8_t>(testing_support::screenRow(waitScreens.at(0), 5)[0]), 0xC8);
}

TEST_F(InfoScreen, TenSecondsWithoutAKeyReadTheStackAgain) {
    sim.setErrorStack(filledStack(2));
    bool keyGiven = false;
    std::string before, after;
    console.onWait([&](int ms) {
        recording.clock += static_cast<uint64_t>(ms);
        if (sim.handledCount(84) == 1 && before.empty()) {
            before = screen();
            sim.setErrorStack(filledStack(3));
        }
        if (sim.handledCount(84) == 2 && !keyGiven) {
            after = screen();
            console.scriptEvent(kEnter);
            keyGiven = true;
        }
    });
    EXPECT_EQ(oFehlerStack(0, reply.data(), context), 0);
    EXPECT_TRUE(keyGiven);
    EXPECT_EQ(testing_support::screenRow(before, 3).substr(2, 4), entryHead(0x01));
    EXPECT_EQ(testing_support::screenRow(after, 3).substr(2, 4), entryHead(0x02));
    EXPECT_EQ(static_cast<uint8_t>(testing_support::screenRow(after, 6)[0]), 0xC8);
    // The progress window of the second reading is gone once the stack
    // stands again.
    EXPECT_EQ(after.find("Please wait"), std::string::npos) << after;
    EXPECT_EQ(opens(), 2);
    EXPECT_EQ(closes(), 1);
}

// A fail-safe controller's stack is decoded from the same two message
// files: "F" entries from the fail-safe file, "S" entries from the standard.
TEST_F(FailSafeInfo, TheErrorStackShowsDecodedLines) {
    sim.setErrorStack(testing_support::controllerErrorStack());
    feedKeys({kEnter});
    EXPECT_EQ(oFehlerStack(0, reply.data(), context), 0);
    const std::string title = testing_support::screenRow(waitScreens.at(0), 2);
    EXPECT_NE(title.find("Error stack of ZLK "), std::string::npos) << title;
    EXPECT_EQ(testing_support::screenRow(waitScreens.at(0), 3).substr(2, 58),
              "S-44 \xB3 04 \xB3 0 \xB3 Timer or counter 18 out of range: value 86");
    EXPECT_EQ(testing_support::screenRow(waitScreens.at(0), 4).substr(2, 43),
              "F-30 \xB3 03 \xB3 0 \xB3 Scan time exceeded: 4660 ms");
    EXPECT_EQ(static_cast<uint8_t>(testing_support::screenRow(waitScreens.at(0), 7)[0]), 0xC8);
}

TEST_F(InfoScreen, ErrorStackFailures) {
    sim.setErrorStack(filledStack(2));
    feedKeys({});
    plat::failAllocationAt(1);
    EXPECT_EQ(oFehlerStack(0, reply.data(), context), 0);
    plat::failAllocationAt(0);
    EXPECT_EQ(lastMessageNumber(), msg::kNoMemory);
    EXPECT_EQ(sim.handledCount(84), 0);

    // The standard side's index is missing.
    std::remove(dir.file("JEKL_ST.IND").c_str());
    clearMessageLines();
    EXPECT_EQ(oFehlerStack(0, reply.data(), context), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kInternalError);
    EXPECT_NE(screen().find("AUSKUNFT : oFehlerStack : ukl_open_mess()"), std::string::npos) << screen();
    EXPECT_EQ(screen().find("Error stack of ZLK"), std::string::npos);
}

}  // namespace
