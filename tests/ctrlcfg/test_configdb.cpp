// The configuration data blocks: the templates against the layout, the
// files the build writes (header, format bytes, data, note lines), the
// reader's table of results, the build's decisions, safe writes, deleting
// fieldbus DBs and the list of the project's configuration DBs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "busimage.h"
#include "busmodel.h"
#include "buscfg/image.h"
#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "catalogues.h"
#include "buscfg/sidefiles.h"
#include "configdb.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "guardedbuffer.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "programkind.h"
#include "shell/checkwords.h"
#include "shell/paths.h"
#include "shell/sharedstate.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

using testing_support::ConfigDb;
using testing_support::kFs;
using testing_support::ProgramKind;
using testing_support::SelectiveShutdownDb;
using testing_support::wordAt;

// A DB file starts with 32 bytes of its own, and the block image follows. Header offsets below are
// written as 32 + n, and the data begin after a 36-byte block header and one format byte per word:
// for 872 words at 32 + 36 + 872 = 940.
constexpr size_t kFileHead = 32;

// Puts the low byte first by shifting, so the result does not depend on the byte order of the
// host: the word 0x0203 becomes the bytes 03 02.
std::string wordsAsBytes(const uint16_t* words, size_t count) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i) {
        bytes += static_cast<char>(words[i] & 0xFF);
        bytes += static_cast<char>(words[i] >> 8);
    }
    return bytes;
}

SelectiveShutdownDb shutdownNumbered(uint8_t number) {
    SelectiveShutdownDb db;
    db.number = number;
    return db;
}

// The reverse of wordsAsBytes for text of even length. The division rounds down, so an odd last
// byte would be dropped.
std::vector<uint16_t> bytesAsWords(const std::string& bytes) {
    std::vector<uint16_t> words(bytes.size() / 2);
    for (size_t i = 0; i < words.size(); ++i) words[i] = wordAt(bytes, 2 * i);
    return words;
}

// Shared ground of the tests: a project, a bound work area and a fixed clock. The build takes its
// settings from globals as well as from its arguments, so SetUp sets them for each test and
// TearDown puts them back.
class ConfigDbFiles : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        // A fixed time makes the stamp in the block header predictable. It is set after the base
        // SetUp.
        system.localNow = plat::LocalTime{2026, 3, 7, 9, 5, 0};
        g_configProject = &session();
        // Format 0x20 goes with the 872-word DB002. Tests of the 888-word form set 0x30
        // themselves.
        area_.params.configFormat = 0x20;
        // DB 11 counts as the configured shutdown DB, which protects that number in the deletion
        // test.
        area_.params.shutdownDb = 11;
        area_.params.optionBits = 0xFFFC;
        bind_ = std::make_unique<BoundConfigWorkArea>(area_);
        // The flags hold the answers remembered during a run. A flag left over from an earlier
        // test would suppress a question here.
        g_configFlags = 0;
        // Filled with 0xFF and not with 0, because position 0 with bit 0 is itself a possible
        // entry. A test writes the entries of the alarms it uses.
        std::memset(area_.alarmTable, 0xFF, sizeof area_.alarmTable);
        // The linked state outlives the fixture, so the old value is kept for TearDown. Starting
        // from 1 lets a test see a write, which sets it to 0.
        linkedStateBefore_ = getLinkedProgramState();
        setLinkedProgramState(1);
    }
    void TearDown() override {
        setLinkedProgramState(linkedStateBefore_);
        // The binding is released while the work area it refers to still exists, and before the
        // base class takes the project down.
        bind_.reset();
        g_configProject = nullptr;
        // Switches an injected failure off even when a test stopped early at an ASSERT. Otherwise
        // the next test's writes would fail.
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        BlockFileFixture::TearDown();
    }
    // A configuration image of a new configuration, as the tool writes it.
    void imageFrom(const ConfigDb& db) {
        const std::vector<uint16_t> words = bytesAsWords(testing_support::configDbData(db));
        // Words behind the end of the DB become 0, so a shorter image keeps nothing of a longer
        // one. The copy has no length check of its own: the table must hold the words of the DB.
        std::fill(std::begin(area_.ioPointTable), std::end(area_.ioPointTable), 0);
        std::copy(words.begin(), words.end(), area_.ioPointTable);
    }
    std::string noteLine(const std::string& file, size_t dataWords, size_t line) const {
        const size_t notesAt = kFileHead + 36 + 3 * dataWords;
        return file.substr(notesAt + 45 * line, 45);
    }

    ProgramKind kind_{kFs};
    ConfigWorkArea area_;
    // Held by pointer so that a test can bind again after changing the work area. It is declared
    // behind area_ and is therefore destroyed before it.
    std::unique_ptr<BoundConfigWorkArea> bind_;
    uint16_t linkedStateBefore_ = 0;
};

// ---------------------------------------------------------------------------
// Templates
// ---------------------------------------------------------------------------

TEST_F(ConfigDbFiles, TemplatesGiveTheLayoutsDefaultsAndFormats) {
    // Defaults of DB002 (888 words) and of the selective-shutdown DB.
    std::vector<uint16_t> words(1024, 0x1234);
    fillConfigWords(kDb002Defaults, words.data(), words.size());
    ConfigDb fresh;
    fresh.words = testing_support::kConfigDbLongWords;
    // The bare template leaves the option bits and the configuration format at 0xFFFF, so the
    // expected DB has to ask for the same.
    fresh.optionBits = 0xFFFF;
    fresh.configFormat = 0xFFFF;
    EXPECT_EQ(wordsAsBytes(words.data(), 888), testing_support::configDbData(fresh));
    EXPECT_EQ(words[888], 0x1234) << "nothing past the 888 words";

    // The buffer is reused without clearing. The shutdown template covers all 1024 words, so a
    // word it left out would show as a DB002 value or as 0x1234.
    fillConfigWords(kShutdownDefaults, words.data(), words.size());
    EXPECT_EQ(wordsAsBytes(words.data(), 1024), testing_support::selectiveShutdownDbData(SelectiveShutdownDb{}));

    // Format bytes of the three forms.
    struct FormatCase {
        uint16_t code;
        std::string expected;
    };
    const FormatCase formats[] = {
        {kDb002Formats872, testing_support::configDbFormats(872)},
        {kDb002Formats888, testing_support::configDbFormats(888)},
        {kShutdownFormats, testing_support::selectiveShutdownDbFormats()},
    };
    // There is one format byte per data word: 872, 888 or 1024 bytes. The buffer of 1100 bytes
    // leaves room behind the longest form, where the 0x55 must survive.
    for (const FormatCase& f : formats) {
        SCOPED_TRACE(f.code);
        std::vector<uint8_t> bytes(1100, 0x55);
        EXPECT_EQ(fillConfigSection(f.code, bytes.data(), bytes.size()), 0);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + f.expected.size()), f.expected);
        EXPECT_EQ(bytes[f.expected.size()], 0x55);
    }
}

TEST_F(ConfigDbFiles, ResetSetsTheTypeDependentWordsAndKeepsTheRest) {
    std::vector<uint16_t> words(1024);
    // With each word holding its own index, a changed word and a shifted word both show up.
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(i);
    fillConfigWords(kDb002Reset, words.data(), words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        // The reset ranges include both ends: 14 + 62 + 12 + 6 words and the single word 839, 95
        // words in all. The others must keep their index, also those past the end of DB002.
        const bool reset = (i >= 6 && i <= 19) || (i >= 38 && i <= 99) || (i >= 388 && i <= 399) ||
                           (i >= 544 && i <= 549) || i == 839;
        EXPECT_EQ(words[i], reset ? 0xFFFF : i) << "word " << i;
    }
    std::vector<uint16_t> again(1024);
    for (size_t i = 0; i < again.size(); ++i) again[i] = static_cast<uint16_t>(i);
    // The second reset code must have exactly the effect of the first, so the whole arrays are
    // compared.
    fillConfigWords(kDb002ResetAlso, again.data(), again.size());
    EXPECT_EQ(again, words);
}

TEST_F(ConfigDbFiles, CopyKeysGiveTheImageLengths) {
    std::vector<uint8_t> bytes(4096);
    // The first word is 0x0102 and the rest are 0, which is enough to find where the table lands.
    const uint16_t table[1024] = {0x0102};
    // The result is the length of the block image, not of the bytes filled in here: 36 for the
    // header + 3 x 872 = 2652. In the same way 888 words give 2700 and 1024 words give 3108.
    EXPECT_EQ(fillConfigSection(kDb002Copy872, bytes.data(), bytes.size(), table), 2652);
    // The table follows the 872 format bytes directly. The buffer starts with the format bytes,
    // without the 36-byte header that the returned length includes.
    EXPECT_EQ(wordAt(std::string(bytes.begin(), bytes.end()), 872), 0x0102);
    EXPECT_EQ(fillConfigSection(kDb002Copy888, bytes.data(), bytes.size(), table), 2700);
    EXPECT_EQ(fillConfigSection(kShutdownCopy, bytes.data(), bytes.size(), table), 3108);
}

// ---------------------------------------------------------------------------
// The written files
// ---------------------------------------------------------------------------

struct Written {
    uint16_t configFormat;
    uint16_t number;
    // File head, header, 3 bytes per word and the note lines of 45 bytes. For 872 words: 32 + 36 +
    // 2616 + 39240 = 41924. The 888-word form also has 872 note lines, so it is just 48 bytes
    // longer: 41972.
    size_t fileSize;
    std::string headStart;  // bytes 0-7 of the block header
    // Counted in units of 4 bytes: 9 for the header, one per 4 format bytes and one per 2 data
    // words. For 872 words that is 9 + 218 + 436 = 663.
    uint16_t length;
    // As stored, with the two characters of each 16-bit word swapped: the bytes "YS-SBD1-" read
    // "SYS-DB-1".
    std::string name;
};

TEST_F(ConfigDbFiles, BuildWritesEachFormByteForByte) {
    // The explicit length 8 keeps the zero bytes inside these strings. Byte 5 is the count of
    // format units: 0xDA = 218, 0xDE = 222, and 256 no longer fits and is stored as 0.
    const Written cases[] = {
        {0x20, 2, 41924, std::string("\x5A\x5A\xA5\xA5\x97\xDA\x02\x00", 8), 663,
         std::string("\x59\x53\x2D\x53\x42\x44\x00\x32", 8)},
        {0x30, 2, 41972, std::string("\x5A\x5A\xA5\xA5\x97\xDE\x02\x00", 8), 675,
         std::string("\x59\x53\x2D\x53\x42\x44\x00\x32", 8)},
        {0x20, 11, 49220, std::string("\x5A\x5A\xA5\xA5\x97\x00\x0B\x00", 8), 777, "YS-SBD1-"},
    };
    for (const Written& c : cases) {
        SCOPED_TRACE(c.fileSize);
        area_.params.configFormat = c.configFormat;
        // With the write flag set the build writes without asking, so no keys are fed in this
        // test.
        g_configFlags = kFlagWrite;
        const bool db002 = c.number == 2;
        const uint16_t words = db002 ? (c.configFormat == 0x20 ? 872 : 888) : 1024;
        ConfigDb db;
        db.words = words;
        db.controllerType = 10;
        db.identPairs[1] = {0x0110, 0x0001};
        db.setWords = {{550, 0x0203}, {560, 0x00F0}, {840, 0x0004}};
        SelectiveShutdownDb sdb;
        sdb.number = static_cast<uint8_t>(c.number);
        sdb.setWords = {{5, 0x0102}, {789, 0x0203}};
        std::vector<uint16_t> table(1024, 0);
        const std::vector<uint16_t> data = bytesAsWords(db002 ? testing_support::configDbData(db)
                                                              : testing_support::selectiveShutdownDbData(sdb));
        // The table is always 1024 words long and 0 behind the DB. The word count passed to the
        // build says how much of it counts.
        std::copy(data.begin(), data.end(), table.begin());

        const std::string name = testing_support::dbFileName(static_cast<uint8_t>(c.number));
        // Without the old file the build takes the path for a missing DB. Its result 1 reports
        // what the comparison found, not that the write failed.
        plat::fileDelete(projectFile(name));
        ASSERT_EQ(buildConfigurationDb(c.number, words, table.data()), 1) << "missing, then built";
        const std::string file = readProjectFile(name);
        ASSERT_EQ(file.size(), c.fileSize);
        EXPECT_EQ(file.substr(32, 8), c.headStart);
        EXPECT_EQ(wordAt(file, 32 + 18), c.length);
        EXPECT_EQ(file.substr(32 + 20, 8), c.name);
        // The stamp of the fixed time.
        EXPECT_EQ(wordAt(file, 32 + 12), 2026 << 5 | 3);
        // The stamp is two words: year x 32 + month = 64835, and day x 2048 + hour x 64 + minute =
        // 14336 + 576 + 5 = 14917. Seconds are not kept.
        EXPECT_EQ(wordAt(file, 32 + 14), 7 << 11 | 9 << 6 | 5);
        // Header, format bytes and data as the layout has them; the check
        // word is the one of the bytes written.
        const std::string expected = db002 ? testing_support::configDbFile(db) : testing_support::selectiveShutdownDbFile(sdb);
        // The length of the block image alone. The note lines behind it are left out of this
        // comparison.
        const size_t image = 36 + 3 * static_cast<size_t>(words);
        EXPECT_EQ(testing_support::maskedBlockFile(file.substr(0, 32 + image), kFs).substr(32),
                  testing_support::maskedBlockFile(expected, kFs).substr(32));
        // The 32 bytes ahead of the block come from the open project, so they are compared with
        // the session's own header and not with the test builder's file.
        EXPECT_EQ(file.substr(0, 32), std::string(reinterpret_cast<const char*>(fileHeaderBytes(session()).data()), 32));
        // The block the tests' builder writes reads back with the same data.
        writeProjectFile(name, expected);
        // 0xEE stands for bytes the reader did not fill. The comparison covers the 2 x words bytes
        // of data.
        std::vector<uint8_t> back(kDbDataCapacity, 0xEE);
        ASSERT_EQ(readDbFile(c.number, back.data(), nullptr, session()), 0);
        EXPECT_EQ(std::string(back.begin(), back.begin() + 2 * words),
                  db002 ? testing_support::configDbData(db) : testing_support::selectiveShutdownDbData(sdb));
        // Writing the DB made the linked program obsolete. The state goes back to 1 so that the
        // next case proves its own write.
        EXPECT_EQ(getLinkedProgramState(), 0);
        setLinkedProgramState(1);
    }
}

// The golden files (tests/ctrlcfg/golden, written by configdb_golden.py
// from the layout) hold stamp and check word 0: sealed here with the block
// check word, they must equal what the build writes, stamp masked.
TEST_F(ConfigDbFiles, GoldenFiles) {
    struct Case {
        const char* golden;
        uint16_t number;
        uint16_t configFormat;
        uint16_t words;
    };
    const Case cases[] = {{"DB002_872.golden", 2, 0x20, 872}, {"DB002_888.golden", 2, 0x30, 888},
                          {"DB011_SHUTDOWN.golden", 11, 0x20, 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        // The tables are built with the same values as the golden files, so a value changed here
        // needs the golden files generated again.
        std::vector<uint16_t> table(1024, 0);
        if (c.number == 2) {
            ConfigDb db;
            db.words = c.words;
            db.configFormat = c.configFormat;
            db.controllerType = 10;
            db.identPairs[0] = {0x0110, 0x0001};
            db.setWords = {{100, 0x0200}, {101, 0x0300}, {553, 0x0001}, {840, 0x0004}, {841, 0x0005}};
            const std::vector<uint16_t> data = bytesAsWords(testing_support::configDbData(db));
            std::copy(data.begin(), data.end(), table.begin());
        } else {
            SelectiveShutdownDb db;
            db.setWords = {{5, 0x0102}};
            const std::vector<uint16_t> data = bytesAsWords(testing_support::selectiveShutdownDbData(db));
            std::copy(data.begin(), data.end(), table.begin());
        }
        area_.alarmTable[0] = 4;
        // 3 x 8 + 2 = 26: bit 3 with reaction 2. The entries 0 and 1 are set because the note
        // lines of the alarms are compared too.
        area_.alarmTable[32] = 3 << 3 | 2;
        area_.alarmTable[1] = 5;
        area_.alarmTable[33] = 0 << 3 | 2;
        area_.params.configFormat = c.configFormat;
        g_configFlags = kFlagWrite;
        const std::string name = testing_support::dbFileName(static_cast<uint8_t>(c.number));
        plat::fileDelete(projectFile(name));
        // The DB was deleted just before, so "missing" is the expected finding although the file
        // is then written.
        ASSERT_EQ(buildConfigurationDb(c.number, c.words, table.data()), kDbMissing);

        std::string golden = testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/tests/ctrlcfg/golden/" + c.golden);
        const size_t imageBytes = 36 + 3 * static_cast<size_t>(c.words);
        // Must hold before the image is cut out: there have to be bytes behind the image, which
        // are the note lines.
        ASSERT_GT(golden.size(), 32 + imageBytes);
        std::vector<uint16_t> image = bytesAsWords(golden.substr(32, imageBytes));
        // The check word is calculated over the image with its zero stamp. That is why the written
        // file is masked before the two are compared.
        updateRecordCheckWord(image.data(), image.size());
        golden.replace(32, imageBytes, wordsAsBytes(image.data(), image.size()));
        const std::string written = testing_support::maskedBlockFile(readProjectFile(name), kFs);
        // Equal sizes are asserted, not just expected, because the loop below cuts both files at
        // the same offsets.
        ASSERT_EQ(written.size(), golden.size());
        EXPECT_EQ(written.substr(32, imageBytes), golden.substr(32, imageBytes));
        // Compared line by line so that a failure names the note line. A note line has the number
        // of the data word it explains.
        for (size_t l = 0; 32 + imageBytes + 45 * l < golden.size(); ++l)
            EXPECT_EQ(written.substr(32 + imageBytes + 45 * l, 45), golden.substr(32 + imageBytes + 45 * l, 45))
                << "note line " << l;
    }
}

TEST_F(ConfigDbFiles, NoteLinesOfDb002) {
    ConfigDb db;
    db.identPairs[0] = {0x0110, 0x0001};
    db.identPairs[3] = {0x0120, 0x0001};
    // XW input entry 0 at slot 2, channel 3 (XW 19); XW output entry 1 at
    // slot 0, channel 5 (XW 5).
    db.setWords = {{100, 0x0200}, {101, 0x0300}, {402, 0x0001}, {403, 0x0500},
                   // Test pulses: slot digit 0 feeds pulse 2 and pulse 17 of position 0.
                   {551 + 2, 0x0001}, {551 + 17, 0x0001},
                   // Slot digit 1: only pulses 18 and 19 (the (16-31) header takes the first).
                   {583 + 18, 0x0004}, {583 + 19, 0x0004},
                   // Alarms 0, 1 on slot 2; alarm 2 on slot 4.
                   {840, 0x0004}, {841, 0x0005}, {842, 0x0009}};
    db.identPairs[4] = {0x0110, 0x0001};
    imageFrom(db);
    // Slot 4 holds module 1 of the shipped catalogue.
    const std::string modules = testing_support::compiledShippedCatalogue("JEBKF.TXT");
    area_.moduleCatalogue.assign(modules.begin(), modules.end());
    // The old binding goes first. With a plain assignment the new one would be constructed before
    // the old one was destroyed, and the old destructor would run last.
    bind_.reset();
    bind_ = std::make_unique<BoundConfigWorkArea>(area_);
    area_.pageState.word[pagestate::kModuleCodes + 4] = moduleCodeForId(1, 2);
    area_.pageState.word[pagestate::kModuleCodes + 0] = 1;  // a module the catalogue lacks
    // The alarm table: position, then bit x 8 + reaction.
    area_.alarmTable[0] = 4;
    // Slot = position / 2, and an odd position adds 16 to the bit. Position 4 with bit 3 is slot
    // 2, channel 03; position 5 with bit 0 is slot 2, channel 16; position 9 with bit 7 is slot 4,
    // channel 23.
    area_.alarmTable[32] = 3 << 3 | 2;
    area_.alarmTable[1] = 5;
    area_.alarmTable[33] = 0 << 3 | 2;
    area_.alarmTable[2] = 9;
    area_.alarmTable[34] = 7 << 3 | 1;

    const std::vector<uint8_t> notes = configDbNotes(area_.ioPointTable);
    // The line count is asserted first because lineOf reads at fixed offsets without a check of
    // its own.
    ASSERT_EQ(notes.size(), 872U * 45);
    auto lineOf = [&](size_t l) { return std::string(notes.begin() + 45 * l, notes.begin() + 45 * (l + 1)); };
    // Lines have no terminator and are filled with blanks to 45. The resize would also cut a
    // longer text unnoticed, so the two texts that fill the line are written out below without
    // pad.
    auto pad = [](std::string s) {
        s.resize(45, ' ');
        return s;
    };
    const std::string blank(45, ' ');
    struct Line {
        size_t line;
        std::string text;
    };
    // Pulse numbers in the notes start again at each half: pulse 17 is shown as 1 in (16-31) and
    // pulse 18 as 2. The slot is shown for the first pulse of a half and for the first alarm on a
    // slot, which is why alarm 1 has blanks there.
    const Line lines[] = {
        {0, pad(" FS program block runtime ........ [1-100]")},
        {1, pad(" ST program block runtime ....... [0,5-99]")},
        {2, pad(" Minimum scan time ........... [1-100,---]")},
        {3, pad(" Number of PII read attempts  ..... [1-50]")},
        {4, pad(" DI_test time   .................    [1-5]")},
        {5, pad(" Max. alarm reaction time .... [2-100,---]")},
        {6, pad(" ---")},
        // Slot 0's module line ("???" at the name and the comment column)
        // and its "(16-31)" line; slot 1 is empty.
        {20, pad(" 0: ???      ???")},
        {21, pad("  ... (16-31)  ")},
        {22, blank},
        {23, blank},
        // Slot 4: the name from column 3, the separator one column behind
        // it, the comment four columns behind the name, cut.
        {28, " 4: Digital input 16 x 24 V \xB3  16 safety inpu"},
        {29, pad("  ... (16-31)  ")},
        {100, pad(" Slot no., moment ... XWO 19 ")},
        {101, pad(" Start addr., Len. ")},
        {102, pad(" Alignment ")},
        {103, pad(" Tolerance ")},
        {104, blank},
        {402, pad(" Slot no.,  moment ... XWO5  ")},
        {403, pad(" Start addr., Len. ")},
        {544, pad(" Built-in module of test pulses T0 and T1")},
        {550, " Test pulse assignment:  DOT [0-17], Max. [0-"},
        // Position group 0: pulse 2 is the first mask, so it takes the
        // header form; pulse 17 the (16-31) header.
        {551, blank},
        {553, pad(" Test pulse - 2  ... sl-0: ( 0-15) ")},
        {554, blank},
        {567, blank},
        {568, pad(" Test pulse - 1  ... sl-0: (16-31) ")},
        // Group 1: pulse 18 gives the (16-31) header form, pulse 19 its own line.
        {583, blank},
        {601, pad(" Test pulse - 2  ... sl-1: (16-31) ")},
        {602, pad(" Test pulse - 3  ")},
        {839, pad(" ---")},
        {840, pad(" Alarm  OB 140 ... sl-2 . 03  ")},
        {841, pad(" Alarm  OB 141" + std::string(10, ' ') + ". 16  ")},
        {842, pad(" Alarm  OB 142 ... sl-4 . 23  ")},
        {843, blank},
    };
    for (const Line& l : lines) EXPECT_EQ(lineOf(l.line), l.text) << "line " << l.line;
}

TEST_F(ConfigDbFiles, NoteLinesOfTheSelectiveShutdownDb) {
    const std::vector<uint8_t> notes = shutdownDbNotes();
    ASSERT_EQ(notes.size(), 1024U * 45);
    auto lineOf = [&](size_t l) { return std::string(notes.begin() + 45 * l, notes.begin() + 45 * (l + 1)); };
    // Replaces blanks instead of inserting, so the line stays 45 long as long as the text fits
    // behind the column.
    auto at = [](size_t column, const std::string& text) {
        std::string s(45, ' ');
        s.replace(column, text.size(), text);
        return s;
    };
    struct Line {
        size_t line;
        std::string text;
    };
    const Line lines[] = {
        {0, at(0, " Identification ... DB configuration")},
        {1, std::string(45, ' ')},
        {2, at(0, " Identification ... Module shutdown")},
        {4, at(0, " Identification ... VG version listing")},
        {5, at(0, " Reaction types")},
        // Step 2.
        {6, at(4, "002")},
        {20, at(4, "030")},
        {21, at(0, " Signal groups")},
        // Group: k += 2, the 16th line of the run k += 226 (256: "01.00").
        {22, at(7, "02")},
        {36, at(7, "30")},
        {37, at(4, "01.00")},
        {38, at(7, "02")},
        {53, at(4, "02.00")},
        {165, at(0, " reserved")},
        {405, at(0, " XW-E ... overwrite values")},
        // Step 1.
        {478, at(4, "001")},
        {596, at(4, "119")},
        {597, at(0, " XW-A ... overwrite values")},
        {789, at(0, " Output pairs")},
        // Alternate: the odd lines count and show nothing.
        {790, std::string(45, ' ')},
        {791, at(4, "001")},
        {792, std::string(45, ' ')},
        {793, at(4, "002")},
        {1022, std::string(45, ' ')},
        {1023, at(0, " reserved")},
    };
    for (const Line& l : lines) EXPECT_EQ(lineOf(l.line), l.text) << "line " << l.line;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

TEST_F(ConfigDbFiles, ReaderTable) {
    ConfigDb shortDb;
    // Word 871 is the last of the 872-word form, so a read that stops too early is noticed.
    shortDb.setWords = {{871, 0x4321}};
    ConfigDb longDb;
    longDb.words = 888;
    longDb.slotList = {4, 1, 0, 0, 0, 0, 0, 0, 9};
    const std::string shortFile = testing_support::configDbFile(shortDb);

    // Takes the file by value, so a case damages its own copy and the sound file stays as it is
    // for the next one.
    auto withWord = [](std::string file, size_t offset, uint16_t value) {
        file[offset] = static_cast<char>(value & 0xFF);
        file[offset + 1] = static_cast<char>(value >> 8);
        return file;
    };
    auto withByte = [](std::string file, size_t offset, uint8_t value) {
        file[offset] = static_cast<char>(value);
        return file;
    };
    SelectiveShutdownDb sdb;
    sdb.number = 12;
    const std::string shutdownFile = testing_support::selectiveShutdownDbFile(sdb);
    SelectiveShutdownDb flagged = sdb;
    // Word 2 belongs to the identification. With bit 0 set the reader refuses the block.
    flagged.setWords = {{2, 0xFFFF}};

    struct Case {
        const char* what;
        uint16_t number;
        std::string file;  // empty: no file
        uint16_t result;
        uint16_t message;   // 0: none
        // 0 skips the comparison of the data. A failed read has no data to compare.
        size_t dataBytes;   // bytes that must equal the file's data
        // One unit is 4 words, or 8 data bytes: 1744 / 8 = 218 and 1776 / 8 = 222. After a failed
        // read of DB002 it must be 0.
        uint16_t units;     // page-state word 0 for DB002
        bool untouched = false;
    };
    // 32 + 36 + 872 = 940, the first data byte of the short file. Cut at dataAt + 100, the file
    // keeps the complete header and formats but just 100 of its 1744 data bytes.
    const size_t dataAt = 32 + 36 + 872;
    // Damage is placed by its offset in the header: 32 holds the magic word, 32 + 5 the format
    // units and 32 + 18 the length. The smallest length of a block with 218 format units is 9 +
    // 218 = 227, so 9 + 217 is one too few.
    const Case cases[] = {
        {"872 words", 2, shortFile, 0, 0, 1744, 218},
        {"888 words", 2, testing_support::configDbFile(longDb), 0, 0, 1776, 222},
        {"selective shutdown, 256 units", 12, shutdownFile, 0, 0, 2048, 0},
        {"missing", 2, "", 1, 0, 0, 0},
        {"no ZLK identification", 12, withByte(shutdownFile, 32 + 36 + 1024, 'X'), 8, msg::kDbNotValid, 0, 0},
        {"identification word bit 0", 12, testing_support::selectiveShutdownDbFile(flagged), 8, msg::kDbNotValid, 0, 0},
        // A size no DB002 has (a damaged header) is said like an invalid
        // block.
        {"format units 200", 2, withByte(shortFile, 32 + 5, 200), 11, msg::kDbNotValid, 0, 0},
        {"a selective-shutdown DB of 218 units", 12, withByte(shutdownFile, 32 + 5, 218), 8, msg::kDbNotValid, 0, 0},
        {"a length word below header + U", 2, withWord(shortFile, 32 + 18, 9 + 217), 8, msg::kDbNotValid, 0, 0, true},
        {"more than 2048 data units", 2, withWord(shortFile, 32 + 18, 9 + 218 + 2049), 8, msg::kDbNotValid, 0, 0,
         true},
        {"short data", 2, shortFile.substr(0, dataAt + 100), 3, msg::kDbFileNotRead, 0, 0},
        {"short header", 2, shortFile.substr(0, 50), 3, msg::kDbFileNotRead, 0, 0},
        {"bad magic", 2, withWord(shortFile, 32, 0x1234), 8, msg::kDbNotValid, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = testing_support::dbFileName(static_cast<uint8_t>(c.number));
        // Deleted for each case, since otherwise "missing" would read the file of the case before.
        plat::fileDelete(projectFile(name));
        if (!c.file.empty()) writeProjectFile(name, c.file);
        // The buffer has exactly the capacity the reader may use, and the guard shows a write
        // behind it.
        testing_support::GuardedBuffer data(kDbDataCapacity);
        std::memset(data.data(), 0xEE, kDbDataCapacity);
        // A value no case expects: it proves that the reader sets the word itself, also when it
        // fails.
        area_.pageState.word[0] = 0x7777;
        clearMessageLines();
        EXPECT_EQ(readDbFile(c.number, data.data(), nullptr, session()), c.result);
        EXPECT_TRUE(data.guardIntact());
        if (c.message != 0) {
            EXPECT_EQ(lastMessageNumber(), c.message);
        }
        if (c.number == 2) {
            EXPECT_EQ(area_.pageState.word[0], c.units);
        }
        if (c.untouched) {
            // A header whose data do not fit is refused before anything is
            // read.
            EXPECT_EQ(data.text(0, kDbDataCapacity), std::string(kDbDataCapacity, '\xEE'));
        }
        if (c.dataBytes > 0) {
            const std::string expected = c.number == 2
                                             ? (c.dataBytes == 1744 ? testing_support::configDbData(shortDb)
                                                                    : testing_support::configDbData(longDb))
                                             : testing_support::selectiveShutdownDbData(sdb);
            EXPECT_EQ(data.text(0, c.dataBytes), expected);
        }
        if (c.dataBytes == 1744) {
            // The reader fills the 16 words that the 872-word form lacks with 0. The buffer held
            // 0xEE before, so the zeros come from the reader.
            EXPECT_EQ(data.text(1744, 32), std::string(32, '\0'));
        }
    }
}

// ---------------------------------------------------------------------------
// The build's decisions
// ---------------------------------------------------------------------------

class ConfigDbBuild : public ConfigDbFiles {
protected:
    // File and table start out equal. A test makes them differ by setting word 0 of the table from
    // 60 to 70.
    void SetUp() override {
        ConfigDbFiles::SetUp();
        db_.setWords = {{0, 60}};
        imageFrom(db_);
        writeProjectFile("DB002.BIN", testing_support::configDbFile(db_));
    }
    // Answers the questions with the keys (a further question fails the
    // test); the screens at the questions in asked_.  The message line is
    // cleared after the build.
    uint16_t build(uint16_t number, std::vector<plat::InputEvent> keys, const uint16_t* table = nullptr) {
        // Emptied per build, so asked() speaks of the last build only.
        asked_.clear();
        feedKeys(std::move(keys), [this](int) { asked_.push_back(screen()); });
        // DB002 is built in its 872-word form here, and other numbers, with or without the
        // fieldbus flag, get 1024 words.
        const uint16_t result = buildConfigurationDb(number, number == 2 ? 872 : 1024,
                                                     table != nullptr ? table : area_.ioPointTable);
        // Taken before the message line is cleared. Tests therefore look at shown_ and not at
        // lastMessageNumber().
        shown_ = lastMessageNumber();
        clearMessageLines();
        return result;
    }
    // True when a question's screen showed the text.
    bool asked(const std::string& text) const {
        for (const std::string& screen : asked_)
            if (screen.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> asked_;
    uint16_t shown_ = 0;
    ConfigDb db_;
};

// The keys of answers to questions: 'Y' or 'N' and Enter, 'E' Esc.
std::vector<plat::InputEvent> answers(const std::string& letters) {
    std::vector<plat::InputEvent> keys;
    for (char c : letters) {
        if (c == 'E') {
            // Esc (scan code 1) answers by itself, while a letter takes effect with Enter (scan
            // code 28). "NE" thus makes three key events.
            keys.push_back(testing_support::keyEvent(27, 1));
        } else {
            keys.push_back(testing_support::keyEvent(static_cast<uint8_t>(c)));
            keys.push_back(testing_support::keyEvent(13, 28));
        }
    }
    return keys;
}

TEST_F(ConfigDbBuild, EqualDbGivesNoQuestion) {
    // No keys are supplied, so a question would fail the test. The linked state stays 1 because
    // nothing was written.
    EXPECT_EQ(build(2, {}), 0);
    EXPECT_EQ(getLinkedProgramState(), 1);
}

TEST_F(ConfigDbBuild, DifferentDbAsksAndRemembersTheAnswer) {
    area_.ioPointTable[0] = 70;
    const std::string before = readProjectFile("DB002.BIN");
    // Esc: nothing written, cancelled.
    EXPECT_EQ(build(2, answers("E")), kDbCancelled);
    EXPECT_TRUE(asked("Write the configuration data block DB002?"));
    EXPECT_EQ(readProjectFile("DB002.BIN"), before);
    // A cancelled question leaves neither answer behind, so the next build asks again.
    EXPECT_EQ(g_configFlags & (kFlagWrite | kFlagSkipWrite), 0);
    // No: skipped, and the later DBs of the run without a question.
    EXPECT_EQ(build(2, answers("N")), kDbDiffers);
    EXPECT_EQ(readProjectFile("DB002.BIN"), before);
    // Decided by the "No" to DB002, without keys. The result still says "missing", so the caller
    // cannot tell from it whether the DB was written.
    EXPECT_EQ(build(11, {}), kDbMissing);
    EXPECT_FALSE(projectFileExists("DB011.BIN"));
    EXPECT_EQ(getLinkedProgramState(), 1);
    // Yes: written, the linked program obsolete.
    g_configFlags = 0;
    // The result is again that of the comparison: "differs" although the new data are in the file.
    // The build after it finds the DBs equal and returns 0.
    EXPECT_EQ(build(2, answers("Y")), kDbDiffers);
    EXPECT_EQ(wordAt(readProjectFile("DB002.BIN"), 32 + 36 + 872), 70);
    EXPECT_EQ(getLinkedProgramState(), 0);
    EXPECT_EQ(build(2, {}), 0);
}

TEST_F(ConfigDbBuild, ConfirmationsAfterAFailedCheck) {
    area_.ioPointTable[0] = 70;
    const std::string before = readProjectFile("DB002.BIN");
    struct Case {
        const char* what;
        std::vector<plat::InputEvent> keys;
        uint16_t result;
        bool written;
        // The text of the second question, which depends on the first answer: a "Yes" has to be
        // confirmed as a write, a "No" as a skip.
        const char* second;
    };
    const char* write = "Write DB002 anyway?";
    const char* skip = "Skip writing DB002?";
    // Esc at the second question cancels in both branches. "No" to the skip question cancels too,
    // while "No" to the write question skips the DB.
    const Case cases[] = {
        {"yes, yes: written", answers("YY"), kDbDiffers, true, write},
        {"yes, no: skipped", answers("YN"), kDbDiffers, false, write},
        {"yes, Esc: cancelled", answers("YE"), kDbCancelled, false, write},
        {"no, yes: skipped", answers("NY"), kDbDiffers, false, skip},
        {"no, no: cancelled", answers("NN"), kDbCancelled, false, skip},
        {"no, Esc: cancelled", answers("NE"), kDbCancelled, false, skip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case really writes the DB, so each case starts from the old file again.
        writeProjectFile("DB002.BIN", before);
        // Assigned and not added: the answer remembered from the case before must go, or no
        // question would come.
        g_configFlags = kFlagCheckFailed;
        EXPECT_EQ(build(2, c.keys), c.result);
        EXPECT_TRUE(asked("Write the configuration data block DB002?"));
        EXPECT_TRUE(asked(c.second));
        EXPECT_EQ(readProjectFile("DB002.BIN") != before, c.written);
    }
}

TEST_F(ConfigDbBuild, FlaggedDbIsNotRewritten) {
    struct Case {
        const char* what;
        uint16_t word1;
        uint8_t flags;
        uint16_t result;
        uint16_t message;
    };
    // Each case changes one thing in the header: the first replaces word 1, the second adds bit 3
    // to the flags byte (0x97 becomes 0x9F). The data equal the table, so the state of the block
    // decides before the comparison.
    const Case cases[] = {
        {"marked", 0x02A6, 0x97, kDbMarked, msg::kDbMarkedNotSaved},
        {"approved", 0xA5A5, 0x9F, kDbApproved, msg::kDbApprovedNotSaved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = testing_support::configDbFile(db_);
        file[32 + 2] = static_cast<char>(c.word1 & 0xFF);
        file[32 + 3] = static_cast<char>(c.word1 >> 8);
        file[32 + 4] = static_cast<char>(c.flags);
        writeProjectFile("DB002.BIN", file);
        EXPECT_EQ(build(2, {}), c.result);
        EXPECT_EQ(shown_, c.message);
        EXPECT_EQ(readProjectFile("DB002.BIN"), file);
    }
}

TEST_F(ConfigDbBuild, DbNumbersOutsideTheirRange) {
    // The write flag rules out questions, so what is left of the result comes from the number
    // check and the comparison.
    g_configFlags = kFlagWrite;
    struct Case {
        uint16_t number;
        uint16_t result;
    };
    // The first fieldbus DB lies within 10-250: outside it nothing is
    // compared, saved or generated.
    const Case cases[] = {{2, 0},
                          {10, kDbMissing},
                          {254, kDbMissing},
                          {255, kDbCancelled},
                          {9, kDbCancelled},
                          {0, kDbCancelled},
                          {1, kDbCancelled},
                          {kBuildBusDbs | 251, kDbCancelled},
                          {kBuildBusDbs | 255, kDbCancelled},
                          {kBuildBusDbs | 9, kDbCancelled}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(build(c.number, {}, c.number == 2 ? nullptr : area_.ioTableB), c.result);
        // The cast drops the kBuildBusDbs flag and leaves the DB number, so the check looks for a
        // file of that number, such as 251.
        const std::string name = testing_support::dbFileName(static_cast<uint8_t>(c.number));
        EXPECT_EQ(projectFileExists(name), c.result == kDbMissing || c.number == 2);
        if (c.result == kDbCancelled) {
            EXPECT_EQ(shown_, msg::kDbNumberOutOfRange);
        }
    }
    // DB002 stays the 872-word DB002.
    EXPECT_EQ(readProjectFile("DB002.BIN"), testing_support::configDbFile(db_));
}

TEST_F(ConfigDbBuild, FailedWritesLeaveTheOldDb) {
    area_.ioPointTable[0] = 70;
    const std::string before = readProjectFile("DB002.BIN");
    const size_t filesBefore = allFiles().size();
    struct Case {
        plat::ReplaceStep step;
        uint16_t result;
        uint16_t message;
    };
    // A file that cannot be created is reported like a missing DB, with its own message. The later
    // steps count as write errors. The old file stays in place up to and including a failed
    // rename.
    const Case cases[] = {
        {plat::ReplaceStep::Create, kDbMissing, msg::kDbFileNotOpened},
        {plat::ReplaceStep::Write, kDbWriteError, msg::kDbFileNotWritten},
        {plat::ReplaceStep::Flush, kDbWriteError, msg::kDbFileNotWritten},
        {plat::ReplaceStep::Rename, kDbWriteError, msg::kDbFileNotWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        // Set for each case so that no question comes and the injected failure is what decides.
        g_configFlags = kFlagWrite;
        plat::failReplaceFileAt(c.step);
        EXPECT_EQ(build(2, {}), c.result);
        EXPECT_EQ(shown_, c.message);
        EXPECT_EQ(readProjectFile("DB002.BIN"), before);
        plat::failReplaceFileAt(plat::ReplaceStep::None);
    }
    // The third write (the note lines) fails: still the old file.
    g_configFlags = kFlagWrite;
    // The 3 lets the first two writes pass. Head and image have then been written, and the old DB
    // must still be untouched.
    plat::failReplaceFileAt(plat::ReplaceStep::Write, 3);
    EXPECT_EQ(build(2, {}), kDbWriteError);
    EXPECT_EQ(readProjectFile("DB002.BIN"), before);
    // The number of files shows leftovers of a failed replacement whatever their names are.
    EXPECT_EQ(allFiles().size(), filesBefore) << "no temporary file is left";
}

TEST_F(ConfigDbBuild, WriteProtectedDbAsks) {
    area_.ioPointTable[0] = 70;
    const std::string before = readProjectFile("DB002.BIN");
    ASSERT_EQ(chmod(projectFile("DB002.BIN").c_str(), 0444), 0);
    // The write flag answers the question about the different DB but not the one about the write
    // protection, so a key is still needed.
    g_configFlags = kFlagWrite;
    // A refusal gives the same result and message as a file that could not be created.
    EXPECT_EQ(build(2, answers("N")), kDbMissing);
    EXPECT_TRUE(asked("write-protected"));
    EXPECT_EQ(shown_, msg::kDbFileNotOpened);
    EXPECT_EQ(readProjectFile("DB002.BIN"), before);
    EXPECT_EQ(build(2, answers("Y")), kDbDiffers);
    EXPECT_EQ(wordAt(readProjectFile("DB002.BIN"), 32 + 36 + 872), 70);
}

TEST_F(ConfigDbBuild, ExistingFileKeepsItsName) {
    // The DB must be found under its lower-case name and written back there. A second file in
    // capitals would leave the project with two files for one DB.
    plat::fileRename(projectFile("DB002.BIN"), projectFile("db002.bin"));
    area_.ioPointTable[0] = 70;
    g_configFlags = kFlagWrite;
    EXPECT_EQ(buildConfigurationDb(2, 872, area_.ioPointTable), kDbDiffers);
    EXPECT_TRUE(projectFileExists("db002.bin"));
    EXPECT_FALSE(projectFileExists("DB002.BIN"));
}

// ---------------------------------------------------------------------------
// The fieldbus branch
// ---------------------------------------------------------------------------

TEST_F(ConfigDbBuild, FieldbusBranchRunsItsStepsInOrder) {
    // The four working files. Each has a saved form that the build compares and writes; the image
    // in the first one is what the generation reads.
    const std::vector<std::string> pairs = {"KR_LNK.KN0", "ADD.KN0", "KOMMENT.AN0", "MFP.KN0"};
    const std::string sound = testing_support::imageModelFile();
    // An image without devices, to stop the generation at its first requirement.
    const std::string empty = testing_support::busImage(testing_support::BusImageParts{});
    // A management device and no logic device.
    const std::string managementOnly = [] {
        testing_support::BusModelBuilder bus;
        testing_support::addBusDevice(bus, 34, testing_support::buskind::kManagement, {{2, "Controller"}});
        bus.model().setHeader(ModelWord::ManagementDevice, 34);
        // The image is built in a buffer of the largest size, and the call returns the length
        // used. It runs before the resize that cuts the buffer to this length.
        std::vector<uint8_t> image(kWorkingImageLimit);
        image.resize(buildBusConfigImage(image, bus.session()));
        return std::string(image.begin(), image.end());
    }();
    // Sound side files of the defaults, as the bus configurator writes them.
    BusSession writer;
    writer.request.session = &session();
    deviceCommentFile(kSideWrite, &writer, 32, 0, nullptr);
    mfpFile(kSideWrite, &writer, 32, 0, nullptr);
    addFile(kSideWrite, &writer, 32, nullptr);
    // The side files are kept as bytes, because the cases delete the files and write back just
    // those they need.
    std::map<std::string, std::string> sides;
    for (const char* name : {"KOMMENT.AN0", "MFP.KN0", "ADD.KN0"}) sides[name] = readProjectFile(name);
    struct Case {
        const char* what;
        std::vector<std::string> working;  // the working files present
        std::string image;                 // KR_LNK.KN0
        bool saved;                        // the saved forms equal to the working ones
        uint16_t flags;
        uint16_t result;
        std::vector<std::string> calls;  // of the fieldbus DB build
        bool generated;                  // KR_LNK.KN1 left
        uint16_t shown = 0;              // the message shown, when one is
    };
    // The number belongs to the traced call: 2 when the stamps are looked at to decide, 3 after a
    // build. A case that stops early must show neither call.
    const std::vector<std::string> stampsOnly = {"checkBusDbStamps 2"};
    const std::vector<std::string> built = {"buildBusDbs", "checkBusDbStamps 3"};
    const Case cases[] = {
        // Equal pairs and stamps: nothing to do.
        {"up to date", pairs, sound, true, 0, 0, stampsOnly, false},
        // A type change counts the fieldbus DBs out of date; a failed save
        // (a missing working file too) stops before the generation.
        {"type changed, KR_LNK missing", {}, sound, false, kFlagTypeChanged, kDbBusNotSaved, {}, false},
        {"a side pair without its working file", {"KR_LNK.KN0", "ADD.KN0", "MFP.KN0"}, sound, false, 0,
         kDbBusNotSaved, {}, false},
        // The generator's own failure is passed on, and what it lacks is
        // said.
        {"no management device", pairs, empty, false, 0, 2, {}, false, msg::kGenerationNoManagementDevice},
        {"no Project LD", pairs, managementOnly, false, 0, 2, {}, false, msg::kGenerationNoProjectLd},
        // Saved, generated, the fieldbus DBs built and their stamps kept;
        // the result is the comparison's (no saved configuration yet).
        {"built", pairs, sound, false, 0, kBusFilesNoTarget, built, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Working files, saved forms and the generated file all go, so nothing a case finds comes
        // from the one before.
        for (const std::string& name : pairs) plat::fileDelete(projectFile(name));
        for (const char* saved : {"KR_LNK.KNF", "ADD.KNF", "KOMMENT.ANW", "MFP.KNF", "KR_LNK.KN1"})
            plat::fileDelete(projectFile(saved));
        for (const std::string& name : c.working) {
            const std::string bytes = name == "KR_LNK.KN0" ? c.image : sides[name];
            writeProjectFile(name, bytes);
            if (c.saved) {
                // The saved form of a .KN0 file ends in F, as ADD.KN0 becomes ADD.KNF. KOMMENT.AN0
                // does not follow this rule and becomes KOMMENT.ANW.
                const std::string saved = name == "KOMMENT.AN0" ? "KOMMENT.ANW" : name.substr(0, name.size() - 1) + "F";
                writeProjectFile(saved, bytes);
            }
        }
        plat::enableCallTrace(true);
        // Cleared after switching on, so that the trace holds the calls of this case alone.
        plat::clearCallTrace();
        g_configFlags = kFlagWrite | c.flags;
        // The flag selects the fieldbus branch, and 30 is the number of the first fieldbus DB.
        EXPECT_EQ(build(kBuildBusDbs | 30, {}), c.result);
        std::vector<std::string> calls;
        // The trace records other calls as well. The two prefixes are picked out and their order
        // is kept, since the order is what is tested.
        for (const std::string& call : plat::callTrace())
            if (call.rfind("buildBusDbs", 0) == 0 || call.rfind("checkBusDbStamps", 0) == 0) calls.push_back(call);
        plat::enableCallTrace(false);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(projectFileExists("KR_LNK.KN1"), c.generated);
        if (c.result == kDbBusNotSaved) {
            EXPECT_EQ(shown_, msg::kBusConfigNotSaved);
        }
        if (c.result == 2) {
            // Saved before the generation.
            EXPECT_TRUE(projectFileExists("MFP.KNF"));
        }
        if (c.shown != 0) {
            EXPECT_EQ(shown_, c.shown);
        }
        // A build that did not come about keeps the session open.
        EXPECT_EQ((g_configFlags & kFlagBuildFailed) != 0, c.result == kDbBusNotSaved || c.result == 2);
    }
}

// ---------------------------------------------------------------------------
// Deleting and listing
// ---------------------------------------------------------------------------

TEST_F(ConfigDbFiles, DeleteRemovesOnlyFieldbusDbs) {
    // Gives a shutdown DB another block name, written with the characters of each pair swapped as
    // the header stores them: "KL" goes in as "LK". The name must have 8 characters.
    auto namedDb = [](uint8_t number, const char* name) {
        SelectiveShutdownDb db;
        db.number = number;
        std::string file = testing_support::selectiveShutdownDbFile(db);
        for (int i = 0; i < 8; i += 2) {
            file[32 + 20 + i] = name[i + 1];
            file[32 + 20 + i + 1] = name[i];
        }
        return file;
    };
    writeProjectFile("DB002.BIN", testing_support::configDbFile(ConfigDb{}));
    writeProjectFile("DB011.BIN", testing_support::selectiveShutdownDbFile(shutdownNumbered(11)));
    writeProjectFile("DB020.BIN", namedDb(20, "USERDATA"));
    writeProjectFile("DB030.BIN", namedDb(30, "KL-BUS-1"));
    writeProjectFile("DB031.BIN", namedDb(31, "PAA-OVRR"));
    // The name alone would make this a fieldbus DB. The number of the configured shutdown DB must
    // protect it.
    writeProjectFile("DB011.BIN", namedDb(11, "KL-BUS-1"));  // the configured shutdown DB's number
    char name[8] = {};
    // The call returns 0 whether it deleted the DB, left it alone or found no file, as for 40.
    // What happened shows in the files.
    for (uint16_t number : {2, 11, 20, 30, 31, 40}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(deleteDbFile(number, name, session()), 0);
    }
    EXPECT_TRUE(projectFileExists("DB002.BIN"));
    EXPECT_TRUE(projectFileExists("DB011.BIN"));
    EXPECT_TRUE(projectFileExists("DB020.BIN"));
    EXPECT_FALSE(projectFileExists("DB030.BIN"));
    EXPECT_FALSE(projectFileExists("DB031.BIN"));
    // The name is filled in for the number asked about, even though DB040 does not exist. With the
    // closing zero it takes 6 of the 8 bytes.
    EXPECT_STREQ(name, "DB040");
}

TEST_F(ConfigDbFiles, FindConfigDbsByIdentificationAndMask) {
    writeProjectFile("DB002.BIN", testing_support::configDbFile(ConfigDb{}));
    writeProjectFile("DB012.BIN", testing_support::selectiveShutdownDbFile(shutdownNumbered(12)));
    writeProjectFile("db013.bin", testing_support::selectiveShutdownDbFile(shutdownNumbered(13)));
    SelectiveShutdownDb kind1 = shutdownNumbered(14);
    // Word 2 of the data differs in bit 0. This is the bit that the mask 1 looks at below.
    kind1.setWords = {{2, 0x0001}};
    writeProjectFile("DB014.BIN", testing_support::selectiveShutdownDbFile(kind1));
    // The content is that of a proper shutdown DB but the file name is not, so it must stay out of
    // both lists.
    writeProjectFile("DBX15.BIN", testing_support::selectiveShutdownDbFile(shutdownNumbered(15)));
    uint16_t list[kConfigDbListWords];
    // Mask 1 leaves out DB014 because of its bit 0. DB002 is no shutdown DB and is not listed.
    EXPECT_EQ(findConfigDbs(1, list, session()), 2);
    // The low byte is the DB number: 0x0C = 12 and 0x0D = 13. The file with the lower-case name is
    // found as well.
    EXPECT_EQ(list[0], 0x080C);
    EXPECT_EQ(list[1], 0x080D);
    // Found in name order, capitals first.
    EXPECT_EQ(findConfigDbs(0, list, session()), 3);
    EXPECT_EQ(list[1], 0x080E);
    EXPECT_EQ(list[2], 0x080D);
}

TEST_F(ConfigDbFiles, FindConfigDbsStopsAt256) {
    // 256 names that are no configuration DB, then (in name order) two that
    // are: they lie past the 256 collected.
    for (int n = 0; n < 256; ++n) writeProjectFile(testing_support::dbFileName(static_cast<uint8_t>(n)), "x");
    // Lower-case names sort behind capitals, so these two come after DB000.BIN to DB255.BIN
    // although their numbers are low.
    writeProjectFile("db010.bin", testing_support::selectiveShutdownDbFile(SelectiveShutdownDb{}));
    writeProjectFile("db011.bin", testing_support::selectiveShutdownDbFile(SelectiveShutdownDb{}));
    // One word more than the list needs, with a mark in it, to show that the search does not write
    // behind the end.
    uint16_t list[kConfigDbListWords + 1];
    list[kConfigDbListWords] = 0xABCD;
    // The limit counts the names collected, not the configuration DBs among them. The 256 files
    // with the content "x" use it up and the result is 0.
    EXPECT_EQ(findConfigDbs(0, list, session()), 0);
    EXPECT_EQ(list[kConfigDbListWords], 0xABCD);
}

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

TEST_F(ConfigDbFiles, EveryMessageAndHelpNumberHasItsText) {
    // Goes through the list of message numbers, so a number added there without a text in the
    // catalogue fails here.
    for (uint16_t number : msg::kConfigMessages) {
        char text[90];
        EXPECT_EQ(messageText(number, text), 1) << "JEMKX.TXT has no text for message " << number;
    }
    const std::string help = testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/JEHKX.TXT");
    // The line break in front and the blank behind the number make the match exact: "@12 " is not
    // found inside "@120 " or in the middle of a line.
    for (uint16_t number : help::kConfigHelp)
        EXPECT_NE(help.find("\n@" + std::to_string(number) + " "), std::string::npos)
            << "JEHKX.TXT has no help text " << number;
}

}  // namespace
