// The link report: lines wrapped into records, the list with its keys on
// the screen, BINDER.PRO written, read and refused, and the printout.
#include <gtest/gtest.h>

#include <cstring>

#include "link/link.h"
#include "link/linker.h"
#include "link/messages.h"
#include "linkproject.h"
#include "platform/files.h"
#include "print/print.h"
#include "print/printchannel.h"
#include "shell/settings.h"
#include "projectblocks.h"
#include "shell/filewords.h"
#include "shell/sharedstate.h"
#include "ui/ui.h"

using namespace testing_support;
using namespace testing_support::keys;

namespace {

// Function key n is nav(58 + n).
const plat::InputEvent kF1 = nav(59);
const plat::InputEvent kF3 = nav(61);
const plat::InputEvent kF6 = nav(64);
const plat::InputEvent kF8 = nav(66);
const plat::InputEvent kF9 = nav(67);
const plat::InputEvent kF10 = nav(68);

// ---------------------------------------------------------------------------
// Lines of a message
// ---------------------------------------------------------------------------

TEST(ReportLines, MessagesWrapIntoRecordsOfAtMost44Characters) {
    // One word without a blank: 44 characters fill the first record, and the other 16 follow
    // behind the two blanks that start each continuation.
    const std::string word60(60, 'w');
    // 65 characters, with different letters at both ends so that a lost or doubled character
    // shows. The text breaks at the blank after "Not created:", then 42 characters fit behind the
    // indent of two, and the last 23 go with the full stop into a third record.
    const std::string argument65 = "A" + std::string(63, 'r') + "Z";
    struct Case {
        const char* what;
        std::string text;
        const char* argument;
        const char* block;
        std::vector<std::string> lines;
    };
    // In the third case "The call parameters do not fit the called" has 41 characters and " block"
    // would make 47, so the break falls before it. Each ~ takes the next text, and a null or empty
    // one leaves aaaa or bbbb in its place. A % vanishes together with the character behind it, so
    // %% does not give a percent sign.
    const Case cases[] = {
        {"a short text", "End of link.", nullptr, nullptr, {"End of link."}},
        {"exactly 44 characters", std::string(44, 'x'), nullptr, nullptr, {std::string(44, 'x')}},
        {"broken at the last blank before the limit",
         "The call parameters do not fit the called block here.",
         nullptr,
         nullptr,
         {"The call parameters do not fit the called", "  block here."}},
        {"an over-long word cut at the limit",
         word60,
         nullptr,
         nullptr,
         {std::string(44, 'w'), "  " + std::string(16, 'w')}},
        {"two marks with their texts", "Block ~ in ~.", "DB012", "PB003", {"Block DB012 in PB003."}},
        {"two marks without texts", "Block ~ in ~.", nullptr, "", {"Block aaaa in bbbb."}},
        {"a third mark stays", "~ ~ ~", "a", "b", {"a b ~"}},
        {"layout codes go with the character behind them", "Line%Lone%%two", nullptr, nullptr, {"Lineonetwo"}},
        {"a 65-character text goes on in the next record",
         "Not created: ~.",
         argument65.c_str(),
         nullptr,
         {"Not created:", "  " + argument65.substr(0, 42), "  " + argument65.substr(42) + "."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto lines = reportTextLines(c.text, c.argument, c.block);
        EXPECT_EQ(lines, c.lines);
        for (const auto& line : lines) EXPECT_LE(line.size(), 44u);
    }
}

TEST(ReportLines, UnlinkedBlocksWrapAtTheWindowWidthLessNine) {
    std::vector<std::string> names;
    for (int i = 1; i <= 9; ++i) names.push_back("PB00" + std::to_string(i));
    // 46 is the width of the list's window with its borders, which leaves 37 characters a line.
    // The first line has 32 and " PB004," would make 39; the second, with its indent, has 36.
    // Breaks fall on blanks, so the commas stay at the line ends.
    const auto lines = unlinkedBlockLines("Not linked: ~.", names, 46 - 9);
    const std::vector<std::string> expected = {
        "Not linked: PB001, PB002, PB003,",
        "  PB004, PB005, PB006, PB007, PB008,",
        "  PB009.",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(unlinkedBlockLines("Not linked: ~.", {"OB007"}, 37), std::vector<std::string>{"Not linked: OB007."});
}

TEST(ReportLines, HelpOnlyForTheMessagesThatHaveOne) {
    // Where there is a help text its number is the message number plus 6300, as 617 gives 6917; 0
    // means no help.
    const struct {
        uint16_t message;
        uint16_t help;
    } cases[] = {
        {612, 6912}, {613, 6913}, {617, 6917}, {646, 6946}, {649, 6949}, {655, 6955}, {682, 6982},
        {600, 0},    {605, 0},    {611, 0},    {614, 0},    {650, 0},    {654, 0},    {683, 0},
        {699, 0},    {318, 0},    {535, 0},    {816, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(linkReportHelpNumber(c.message), c.help);
    }
}

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------

class ReportList : public LinkProjectFixture {
protected:
    // A saved report of `count` lines; line i at position 100 + i, the
    // lines named in `blocks` about those blocks.
    void saveReport(int count, const std::map<int, std::pair<uint16_t, uint16_t>>& blocks = {},
                    uint16_t top = 0, uint16_t cursor = 1) {
        std::vector<ReportLine> lines;
        for (int i = 0; i < count; ++i) {
            // A line that is not in the map has block 0 and message 699. The position 100 + i lets
            // a test tell from a command word which line was under the cursor.
            ReportLine line{"Line " + std::to_string(i), 0, static_cast<uint16_t>(100 + i), 699};
            const auto found = blocks.find(i);
            if (found != blocks.end()) {
                // The pair is the block's identity and the message number, in this order.
                line.block = found->second.first;
                line.message = found->second.second;
            }
            lines.push_back(line);
        }
        // top counts records from 0, while cursor is a row of the window counted from 1; 0 and 1
        // therefore stand for the first record.
        writeProjectFile("BINDER.PRO", linkReportFile(lines, top, cursor));
    }
    // "View link report" with the keys: the result.
    uint16_t view(std::vector<plat::InputEvent> keys, uint16_t command = 41) {
        feedKeys(std::move(keys));
        // Only word 0 is set. The other words keep what an earlier call left in them, so a test
        // that checks them in a loop clears them first.
        words.word[0] = command;
        return linkProject(frame.startBlock.editorTables, context(), session(), words);
    }
};

TEST_F(ReportList, WindowTitleAndSoftKeys) {
    saveReport(3);
    EXPECT_EQ(view({kEsc}), 0);
    // One screen is kept for each wait for a key, so a single Esc gives a single screen.
    ASSERT_EQ(waitScreens.size(), 1u);
    const std::string& shown = waitScreens[0];
    const std::string top = screenRow(shown, 2);
    // The corners are in columns 27 and 72 and in rows 2 and 21. Inside are 44 columns, the
    // longest record, and 18 rows, which is the page the movement keys work with.
    EXPECT_EQ(top.substr(27, 1), "\xC9");
    EXPECT_EQ(top.substr(72, 1), "\xBB");
    EXPECT_NE(top.find(" Project link report "), std::string::npos);
    EXPECT_EQ(screenRow(shown, 3).substr(28, 6), "Line 0");
    EXPECT_EQ(screenRow(shown, 21).substr(27, 1), "\xC8");
    const std::string foot = screenRow(shown, 24);
    for (const char* label : {"1Help", "3CONFIG.", "6 EDIT", "8Print", "9 LINK", "10cont."})
        EXPECT_NE(foot.find(label), std::string::npos) << label;
}

// The record under the cursor when the list is left with F3 (its position
// comes back in word 3).
TEST_F(ReportList, MovementKeysAtThePageEdges) {
    struct Case {
        const char* what;
        std::vector<plat::InputEvent> keys;
        uint16_t record;
    };
    // With 40 records and 18 rows, PgDn goes from 0 to 17 and then by whole pages to 35, stopping
    // at 39. After End the page shows records 22 to 39, so PgUp goes to 22 first and only then
    // turns back to 4.
    const Case cases[] = {
        {"start", {}, 0},
        {"Up at the top stays", {kUp}, 0},
        {"Down three", {kDown, kDown, kDown}, 3},
        {"PgDn to the page's last row", {kPgDn}, 17},
        {"PgDn twice turns the page", {kPgDn, kPgDn}, 35},
        {"PgDn past the end stops at the last record", {kPgDn, kPgDn, kPgDn, kPgDn}, 39},
        {"Down at the last row scrolls", {kPgDn, kDown}, 18},
        {"End", {kEnd}, 39},
        {"Down at the end stays", {kEnd, kDown}, 39},
        {"End, PgUp to the page's first row", {kEnd, kPgUp}, 22},
        {"End, PgUp twice turns back a page", {kEnd, kPgUp, kPgUp}, 4},
        {"Up at the first row scrolls back", {kEnd, kPgUp, kUp}, 21},
        {"Home", {kEnd, kHome}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        saveReport(40);
        words = CommandWords{};
        std::vector<plat::InputEvent> keys = c.keys;
        keys.push_back(kF3);
        EXPECT_EQ(view(keys), 0);
        // Word 3 holds the position of the line under the cursor, which is 100 plus its record.
        EXPECT_EQ(words.word[3], 100 + c.record);
        // Word 1 is the command to run next, the configurator, and word 2 the one after it, 102,
        // which brings the list back.
        EXPECT_EQ(words.word[1], 103);
        EXPECT_EQ(words.word[2], 102);
        EXPECT_EQ(words.word[8], 699);
    }
}

TEST_F(ReportList, HelpOfTheLineUnderTheCursor) {
    saveReport(2, {{1, {0, 617}}});
    // Any number that no message here uses; the help viewer must put it back when it closes.
    g_currentHelpNumber = 4711;
    // The first Esc closes the help, the second the list. The screens are the list, the list after
    // Down, and the help, hence index 2 below.
    EXPECT_EQ(view({kDown, kF1, kEsc, kEsc}), 0);
    ASSERT_GE(waitScreens.size(), 3u);
    // The help viewer without an indexed help file names the number.
    EXPECT_NE(waitScreens[2].find("Help number = 6917"), std::string::npos) << waitScreens[2];
    EXPECT_EQ(g_currentHelpNumber, 4711);
}

TEST_F(ReportList, EnterF6F3F9OnTheLines) {
    // PB001 and DB001 exist as files, while DB002, which the second line names, does not.
    writeBlock("PB001", validBlockFile("PB001"));
    writeBlock("DB001", validBlockFile("DB001"));
    const std::map<int, std::pair<uint16_t, uint16_t>> blocks = {
        {0, {0x2001, 617}}, {1, {0x0802, 619}}, {2, {0x0801, 615}}};
    struct Case {
        const char* what;
        std::vector<plat::InputEvent> keys;
        uint16_t result;
        const char* loaded;  // the session's block name after the list
        std::array<uint16_t, 4> queued;  // words 1, 2, 3, 8
    };
    // Result 2 goes straight into the editor. Result 3 leaves it to the main loop, with 35 queued
    // and 102 behind it for the way back. Enter on the missing DB002 keeps the list open, so that
    // case needs an Esc; Enter on DB001 leaves the list without one.
    const Case cases[] = {
        {"Enter on a PB line opens the editor", {kEnter}, 2, "PB001", {0, 0, 0, 0}},
        {"F6 on a PB line queues the editor", {kF6}, 3, "PB001", {35, 102, 100, 0}},
        {"F3 queues the configurator", {kF3}, 0, "", {103, 102, 100, 617}},
        {"F9 links again", {kF9}, 0, "", {100, 0, 0, 0}},
        {"Enter on DB002 tells and stays", {kDown, kEnter, kEsc}, 0, "", {0, 0, 0, 0}},
        {"Enter on DB001 loads nothing", {kDown, kDown, kEnter}, 0, "", {0, 0, 0, 0}},
        {"Esc leaves", {kEsc}, 0, "", {0, 0, 0, 0}},
        {"F10 leaves", {kF10}, 0, "", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        saveReport(3, blocks);
        const std::string saved = readProjectFile("BINDER.PRO");
        words = CommandWords{};
        // The block context, the statement and the block name are preset, so that values left from
        // the case before cannot pass for results of this one.
        clearBlockContext(context());
        context().currentStatement = 0;
        // A name that no line has: the list must clear it even when no block is loaded.
        std::strcpy(session().lastBlockName, "OB101");
        EXPECT_EQ(view(c.keys), c.result);
        EXPECT_STREQ(session().lastBlockName, c.loaded);
        if (c.result == 2 || c.result == 3) {
            // The editor is to start at the statement the message is about, and the first line has
            // position 100.
            EXPECT_EQ(context().currentStatement, 100);
        }
        EXPECT_EQ(words.word[1], c.queued[0]);
        EXPECT_EQ(words.word[2], c.queued[1]);
        EXPECT_EQ(words.word[3], c.queued[2]);
        EXPECT_EQ(words.word[8], c.queued[3]);
        EXPECT_EQ(readProjectFile("BINDER.PRO"), saved) << "a viewed report is not written back";
        // This check is tied to the wording of the case: "DB002" must stay in that name and out of
        // the others.
        if (std::string(c.what).find("DB002") != std::string::npos) {
            bool told = false;
            for (const auto& s : waitScreens) told = told || s.find("controller configurator") != std::string::npos;
            EXPECT_TRUE(told);
        }
    }
}

TEST_F(ReportList, BackToTheReportAtTheSameRow) {
    writeBlock("PB001", validBlockFile("PB001"));
    writeBlock("PB002", validBlockFile("PB002"));
    // The two blocks are on neighbouring rows, 3 and 4, and the other rows have none, so a cursor
    // that comes back one row off opens PB001 or nothing.
    saveReport(30, {{2, {0x2001, 617}}, {3, {0x2002, 617}}});
    // Row 4: F6 queues the editor on PB002.
    EXPECT_EQ(view({kDown, kDown, kDown, kF6}), 3);
    EXPECT_EQ(words.word[1], 35);
    // The row is kept in word 5, counted from 1: three times Down from row 1.
    EXPECT_EQ(words.word[5], 4);
    EXPECT_STREQ(session().lastBlockName, "PB002");
    // The main loop runs 35, then the queued 102: the list is back at row 4,
    // where Enter opens PB002 again.
    words.word[0] = words.word[2];
    // Word 5 is left alone, as it carries the row. The saved report cannot supply it, having been
    // written with cursor 1.
    words.word[1] = words.word[2] = 0;
    std::strcpy(session().lastBlockName, "");
    EXPECT_EQ(view({kEnter}, 102), 2);
    EXPECT_STREQ(session().lastBlockName, "PB002");
}

// ---------------------------------------------------------------------------
// BINDER.PRO
// ---------------------------------------------------------------------------

TEST_F(ReportList, FreshLinkSavesTheReportWhenLeftWithEnter) {
    writeRootBlocks();
    feedKeys({kEnter});
    ASSERT_EQ(link(100), 1);
    // A link without complaints gives a single record, with no block and no position, and the
    // cursor on it.
    const std::string expected = linkReportFile({{"End of link.", 0, 0, msg::kEndOfLink}}, 0, 1);
    EXPECT_EQ(readProjectFile("BINDER.PRO"), expected);
    // Leaving with Esc keeps the file as it was.
    writeProjectFile("BINDER.PRO", "kept");
    setLinkedProgramState(0);
    feedKeys({kEsc});
    ASSERT_EQ(link(100), 1);
    EXPECT_EQ(readProjectFile("BINDER.PRO"), "kept");
}

TEST_F(ReportList, FailedSaveShows319AndKeepsTheOldReport) {
    writeRootBlocks();
    writeProjectFile("BINDER.PRO", "old report");
    // The failure is switched on from the key callback and not before link(), so that it is meant
    // for the save of the report and not for files written earlier in the link.
    feedKeys({kEnter}, [](int) { plat::failReplaceFileAt(plat::ReplaceStep::Rename); });
    ASSERT_EQ(link(100), 1);
    // The switch belongs to the platform layer and not to this fixture, so it is turned off before
    // anything else writes a file.
    plat::failReplaceFileAt(plat::ReplaceStep::None);
    // The old report is still there in full: a save that fails at the rename must not leave a
    // partly written file in its place.
    EXPECT_EQ(readProjectFile("BINDER.PRO"), "old report");
    EXPECT_EQ(lastMessageNumber(), 319);
    EXPECT_NE(screen().find("BINDER.PRO"), std::string::npos);
}

TEST_F(ReportList, DamagedReportFilesAreRefused) {
    const std::vector<ReportLine> one = {{"End of link.", 0, 0, 605}};
    std::string noZero = linkReportFile(one, 0, 1);
    // The text of the first record starts at byte 6, behind the head, and these 46 bytes overwrite
    // it up to and including its closing zero.
    std::memset(&noZero[6], 'x', 46);
    std::string count306 = linkReportFile(one, 0, 1);
    // The count is the first word, low byte first: 306 is 0x0132, one more than the 305 allowed.
    count306[0] = static_cast<char>(306 & 0xFF);
    count306[1] = static_cast<char>(306 >> 8);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a count above 305", count306},
        {"top behind the records", linkReportFile(one, 1, 1)},
        {"cursor 0", linkReportFile(one, 0, 0)},
        {"cursor behind the records", linkReportFile(one, 0, 2)},
        {"records cut short", linkReportFile(one, 0, 1).substr(0, 40)},
        {"a text without its zero", noZero},
        {"a head cut short", "\x01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the message of the case before; otherwise its number would satisfy the check
        // below.
        clearMessageLines();
        writeProjectFile("BINDER.PRO", c.bytes);
        words = CommandWords{};
        words.word[0] = 41;
        EXPECT_EQ(linkProject(frame.startBlock.editorTables, context(), session(), words), 0);
        EXPECT_EQ(lastMessageNumber(), msg::kNoSavedLinkReport);
    }
    clearMessageLines();
    // A missing report gets the same answer as a damaged one.
    std::remove(projectFile("BINDER.PRO").c_str());
    words.word[0] = 41;
    EXPECT_EQ(linkProject(frame.startBlock.editorTables, context(), session(), words), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kNoSavedLinkReport);
}

TEST_F(ReportList, FullReportDropsFurtherLines) {
    // 300 warnings of one line each: records stop at 295 (count + 10 < 305).
    const std::vector<std::vector<uint16_t>> ssnr = {parameterDeclaration(4, 1, "SSNR")};
    std::vector<Unit> statements;
    for (int i = 0; i < 100; ++i) {
        // The value 0 lies outside the permitted interface numbers 1 to 200, so each of these
        // calls gives one warning.
        const auto part = callWith("SB255", parameterSum(ssnr), {parameterLine(actual::kKF, 0)});
        statements.insert(statements.end(), part.begin(), part.end());
    }
    statements.push_back(kBlockEndUnit);
    writeRootBlocks(statements);
    writeBlock("SB255", programBlockFile("SB255", body({}), ssnr));
    std::vector<std::string> pb;
    // Three blocks with the same 100 calls make the 300 warnings.
    for (int i = 1; i <= 3; ++i) {
        writeBlock("PB00" + std::to_string(i), programBlockFile("PB00" + std::to_string(i), statements));
        pb.push_back("PB00" + std::to_string(i));
    }
    // The root must call the three blocks, because the link reaches them from there.
    writeRootBlocks(body({call("PB001"), call("PB002"), call("PB003")}));
    feedKeys({kF9}, [](int) {});
    ASSERT_EQ(link(100), 1);
    const auto lines = linkReportLines(readProjectFile("BINDER.PRO"));
    // The 295th line still fits, since 294 + 10 is below 305; at 295 the sum is 305 and further
    // lines are dropped.
    EXPECT_EQ(lines.size(), 295u);
    // The last record is still one of the warnings, so nothing was put in behind the limit or over
    // the last line.
    EXPECT_EQ(lines.back().message, msg::kInterfaceNumberOutOfRange);
    EXPECT_TRUE(allKeysTaken());
}

// ---------------------------------------------------------------------------
// The printout
// ---------------------------------------------------------------------------

TEST_F(ReportList, PrintedReport) {
    g_printOutputKind = kPrintToProgramFile;
    session().pageWidth = 80;
    session().hardcopyHeader = 0;
    session().hardcopyFooter = 0;
    // The first two records are one message wrapped for the window. The printout joins them again
    // into one line, with a single blank in place of the indent.
    const std::string records =
        linkReportFile({{"The call parameters do not fit the called", 0, 9, 617},
                        {"  block.", 0, 9, 617},
                        {"Interface number outside 1-200: 0 in OB101", 0, 9, 699},
                        {"End of link.", 0, 0, 605}},
                       0, 1);
    const std::string head = "Link report\r\n-----------\r\nProject      : " + std::string(session().projectPath) + "\r\n";
    const std::string body =
        "\r\nError message\r\n-------------\r\n"
        "The call parameters do not fit the called block.\r\n"
        "Interface number outside 1-200: 0 in OB101\r\n"
        "End of link.\r\n";
    // The option bits switch features off: without kParamsNoShutdownDb the head says "with", and
    // without kParamsNoBusConfig a section on the bus outputs follows the messages. With 4 lines
    // to the page nothing of the report is printed.
    const struct {
        const char* what;
        uint16_t options;
        uint16_t pageLength;
        std::string printed;  // empty: nothing printed
    } cases[] = {
        {"without selective shutdown", kParamsNoShutdownDb | kParamsNoBusConfig, 30,
         head + "ZLK_TYP      : ZLK-M300 without Selective Shutdown\r\n" + body},
        {"with selective shutdown", kParamsNoBusConfig, 30,
         head + "ZLK_TYP      : ZLK-M300 with Selective Shutdown\r\n" + body},
        {"with the fieldbus", kParamsNoShutdownDb, 30,
         head + "ZLK_TYP      : ZLK-M300 without Selective Shutdown\r\n" + body +
             "\r\nKeyralink Outputs\r\n-----------------\r\nNo Keyralink outputs are used in the program.\r\n"},
        {"a page too short", kParamsNoShutdownDb | kParamsNoBusConfig, 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearMessageLines();
        std::strcpy(g_printDeviceName, "REPORT.PRN");
        // The output of the case before must be gone, or the case that prints nothing would find
        // it.
        std::remove(dir.file("REPORT.PRN").c_str());
        session().pageLength = c.pageLength;
        setParameters(c.options);
        writeProjectFile("BINDER.PRO", records);
        EXPECT_EQ(view({kF8, kEsc}), 0);
        std::string printed = readFile(dir.file("REPORT.PRN"));
        // The page ends with its feed; trailing blanks of a line do not count.
        std::string lines;
        // Splits the output at its line ends and puts it together again without trailing blanks
        // and form feeds.
        for (size_t at = 0; at < printed.size();) {
            size_t end = printed.find("\r\n", at);
            if (end == std::string::npos) end = printed.size();
            std::string line = printed.substr(at, end - at);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\f')) line.pop_back();
            // An empty line within the text is kept. What follows the last line end counts only if
            // something is left of it, so a lone form feed adds no line.
            if (end < printed.size() || !line.empty()) lines += line + "\r\n";
            at = end + 2;
        }
        if (c.printed.empty()) {
            EXPECT_EQ(lines.find("Link report"), std::string::npos);
            // F8 comes back to the list after the refusal, which then waits for the Esc; the
            // message is on that second screen.
            ASSERT_EQ(waitScreens.size(), 2u);
            EXPECT_NE(waitScreens[1].find("The page is too short"), std::string::npos) << waitScreens[1];
        } else {
            // Only the length of the expected text is compared, as the rest of the page may follow
            // it.
            EXPECT_EQ(lines.substr(0, c.printed.size()), c.printed) << printed;
        }
    }
}

}  // namespace
