// The fieldbus DBs: the chain cut from small generated files, compared with
// block files written from the layout (stamps and check words masked); the
// committed generated files cut and put together again; the previous
// chain removed without touching any other block; refused and failed
// builds that leave every file as it was; the chain's time stamps.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "busdata.h"
#include "configdb.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "platform/files.h"
#include "programkind.h"
#include "shell/checkwords.h"
#include "shell/paths.h"
#include "testpaths.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

using testing_support::BusDataSpec;
using testing_support::kFs;
using testing_support::wordAt;

constexpr size_t kFileHead = 32;
constexpr size_t kBlockHead = 36;
constexpr size_t kLine = 45;
constexpr uint8_t kMain = 20;
constexpr uint8_t kShutdown = 11;

void putWordAt(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// A fieldbus DB file from its layout, with time stamp 0: the program file
// header given, the block header (0x5A5A 0xA5A5, 0x97 or 0x87 with R / 8,
// the number, the check word, the length (36 + R / 2 + R) / 4 units, the
// name), one format byte per word of R (0xC0, 0xA0 in the overwrite DB, 0
// for padding), the data padded to R, the note lines.
std::string fieldbusDbFile(const std::string& fileHeader, uint8_t number, bool overwrite, const std::string& data,
                           const std::string& notes) {
    const size_t n = data.size();
    const size_t r = (n + 7) / 8 * 8;
    std::vector<uint16_t> words(kBlockHead / 2, 0);
    words[0] = 0x5A5A;
    words[1] = 0xA5A5;
    words[2] = static_cast<uint16_t>((overwrite ? 0x87 : 0x97) | ((r / 8) & 0xFF) << 8);
    words[3] = number;
    words[9] = static_cast<uint16_t>((kBlockHead + r / 2 + r) / 4);
    const char* name = overwrite ? "PAA-OVRR" : "KL-BUS-1";
    for (int i = 0; i < 4; ++i)
        words[10 + i] = static_cast<uint16_t>(static_cast<uint8_t>(name[2 * i]) << 8 | static_cast<uint8_t>(name[2 * i + 1]));
    std::string body;
    for (size_t w = 0; w < r / 2; ++w) body += static_cast<char>(2 * w < n ? (overwrite ? 0xA0 : 0xC0) : 0);
    body += data;
    body.resize(r / 2 + r, '\0');
    for (size_t i = 0; i < body.size(); i += 2)
        words.push_back(static_cast<uint16_t>(static_cast<uint8_t>(body[i]) | static_cast<uint8_t>(body[i + 1]) << 8));
    words[5] = crcBlock(words.data(), words.size());
    std::string file = fileHeader;
    for (uint16_t w : words) {
        file += static_cast<char>(w & 0xFF);
        file += static_cast<char>(w >> 8);
    }
    return file + notes;
}

// What a DB of the build holds, in terms of the generated file: pieces of
// its data, data words set over them, the code in data byte 13, and runs
// of its listing lines (line 8 "Chain in range" in section pieces).
struct Span {
    uint32_t from = 0;
    uint32_t count = 0;
};
struct ExpectedDb {
    uint8_t number = 0;
    bool overwrite = false;
    std::vector<Span> data;   // bytes
    std::map<int, uint16_t> words;
    int code = -1;
    std::vector<Span> lines;  // listing lines
    bool chainNote = false;
};

std::string chainInRangeLine() {
    std::string line = "  Chain in range";
    line.resize(kLine, ' ');
    return line;
}

class BusDbs : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        system.localNow = plat::LocalTime{2026, 3, 7, 9, 5, 0};
        g_configProject = &session();
        area_.params.configFormat = 0x20;
        area_.params.shutdownDb = kShutdown;
        area_.params.busDb = kMain;
        area_.params.optionBits = 0xFFFC;
        bind_ = std::make_unique<BoundConfigWorkArea>(area_);
        g_configFlags = 0;
    }
    void TearDown() override {
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        bind_.reset();
        g_configProject = nullptr;
        BlockFileFixture::TearDown();
    }

    void writeBusData(const BusDataSpec& spec) { writeProjectFile("KR_LNK.KN1", testing_support::busDataFile(spec)); }
    // Runs the build answering questions with the keys; the help number
    // and screen of each question in helps_ and asked_.
    uint16_t build(std::vector<plat::InputEvent> keys = {}) {
        asked_.clear();
        helps_.clear();
        feedKeys(std::move(keys), [this](int) {
            asked_.push_back(screen());
            helps_.push_back(g_currentHelpNumber);
        });
        const uint16_t result = buildBusDbs();
        shown_ = lastMessageNumber();
        clearMessageLines();
        return result;
    }
    std::string fileHeader() {
        const auto header = fileHeaderBytes(session());
        return std::string(header.begin(), header.end());
    }
    std::string dbFile(uint8_t number) const { return readProjectFile(testing_support::dbFileName(number)); }
    bool dbExists(uint8_t number) const { return projectFileExists(testing_support::dbFileName(number)); }
    std::string dbData(uint8_t number) const { return testing_support::fieldbusDbData(dbFile(number)); }
    // The names of the project's DB files.
    std::vector<std::string> dbFiles() const {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : allFiles())
            if (name.find("PROJ/DB") != std::string::npos) names.push_back(name.substr(name.rfind('/') + 1));
        return names;
    }
    std::string expectedFile(const ExpectedDb& e, const BusDataSpec& spec) {
        const std::string kn1 = testing_support::busDataFile(spec);
        const std::string generated = kn1.substr(56);
        std::string data;
        if (e.overwrite) data.assign(128, '\0');
        for (const Span& s : e.data) data += generated.substr(s.from, s.count);
        for (const auto& [w, value] : e.words) putWordAt(data, 2 * static_cast<size_t>(w), value);
        if (e.code >= 0) data[13] = static_cast<char>(e.code);
        std::string notes;
        for (const Span& s : e.lines)
            for (uint32_t line = s.from; line < s.from + s.count; ++line) notes += testing_support::busListingLine(line);
        if (e.chainNote) notes.replace(8 * kLine, kLine, chainInRangeLine());
        return fieldbusDbFile(fileHeader(), e.number, e.overwrite, data, notes);
    }
    // A block file of a fieldbus DB from the layout, as an earlier build
    // left it: the data of a generated file with the words set.
    void writeOldDb(uint8_t number, std::map<int, uint16_t> words, const char* name = "KL-BUS-1") {
        std::string data = testing_support::busDataFile(BusDataSpec{}).substr(56, 578);
        for (const auto& [w, value] : words) putWordAt(data, 2 * static_cast<size_t>(w), value);
        std::string file = fieldbusDbFile(fileHeader(), number, false, data, std::string(289 * kLine, ' '));
        for (int i = 0; i < 8; i += 2) {
            file[kFileHead + 20 + i] = name[i + 1];
            file[kFileHead + 20 + i + 1] = name[i];
        }
        writeProjectFile(testing_support::dbFileName(number), file);
    }

    testing_support::ProgramKind kind_{kFs};
    ConfigWorkArea area_;
    std::unique_ptr<BoundConfigWorkArea> bind_;
    std::vector<std::string> asked_;
    std::vector<uint16_t> helps_;
    uint16_t shown_ = 0;
};

// The answer keys: 'Y' or 'N' and Enter.
std::vector<plat::InputEvent> answer(char letter) {
    return {testing_support::keyEvent(static_cast<uint8_t>(letter)), testing_support::keyEvent(13, 28)};
}

// Synthetic generated files: three layouts of section 3 3000 bytes behind
// A = 200, a moved section 2, and module sections moved out of section 1.
BusDataSpec section3Spec() {
    BusDataSpec spec;
    spec.headerPart = 200;
    spec.length1 = 400;
    spec.length3 = 3000;
    return spec;
}

TEST_F(BusDbs, EachLayoutGivesItsChainAsTheLayoutSays) {
    struct Case {
        const char* what;
        BusDataSpec spec;
        std::vector<ExpectedDb> dbs;
    };
    BusDataSpec small;  // 578 bytes
    BusDataSpec section2;
    section2.length2 = 1600;
    section2.length3 = 100;
    BusDataSpec modules;  // 16 module sections of 250 bytes at 578-4577
    modules.length1 = 4100;
    modules.moduleSizes.assign(16, 250);
    const ExpectedDb overwrite{21, true, {}, {}, -1, {}, false};
    // Module entries 5-12 go to DB022 behind its 16 head bytes, 13-15 to
    // DB023: {size << 8 | DB, word offset}.
    std::map<int, uint16_t> mainModuleWords = {{3, 22}, {238, 21}};
    for (int entry = 5; entry < 16; ++entry) {
        const int db = entry < 13 ? 22 : 23;
        const int first = entry < 13 ? 5 : 13;
        mainModuleWords[30 + 2 * entry] = static_cast<uint16_t>(250 << 8 | db);
        mainModuleWords[31 + 2 * entry] = static_cast<uint16_t>(8 + 125 * (entry - first));
    }
    const Case cases[] = {
        {"below 2048 bytes: the main DB and the overwrite DB",
         small,
         {{20, false, {{0, 578}}, {}, -1, {{0, 289}}, false}, overwrite}},
        {"section 3 moved: 2030 and 970 bytes behind 18 head bytes, linked by word 8",
         section3Spec(),
         {overwrite,
          {22, false, {{0, 18}, {600, 2030}}, {{3, 23}, {8, 23}}, 0x42, {{0, 9}, {300, 1015}}, true},
          {23, false, {{0, 18}, {2630, 970}}, {{3, 0}, {8, 0xFFFF}}, 0x35, {{0, 9}, {1315, 485}}, true},
          {20, false, {{0, 600}}, {{3, 22}, {26, 22}}, -1, {{0, 300}}, false}}},
        {"section 2 moved, section 3 stays behind section 1",
         section2,
         {overwrite,
          {22, false, {{0, 18}, {578, 1600}}, {{3, 0}, {8, 0xFFFF}}, 0x33, {{0, 9}, {289, 800}}, true},
          {20, false, {{0, 578}, {2178, 100}}, {{3, 22}, {27, 22}, {26, 0x8000 | 289}}, -1, {{0, 289}, {1089, 50}}, false}}},
        {"whole module sections moved, their table entries rewritten",
         modules,
         {overwrite,
          {22, false, {{0, 16}, {1828, 2000}}, {{3, 23}}, 0x04, {{0, 8}, {914, 1000}}, false},
          {23, false, {{0, 16}, {3828, 750}}, {{3, 0}}, 0x17, {{0, 8}, {1914, 375}}, false},
          {20, false, {{0, 1828}}, mainModuleWords, -1, {{0, 914}}, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : dbFiles()) plat::fileDelete(projectFile(name));
        writeBusData(c.spec);
        ASSERT_EQ(build(), 0) << shown_;
        std::vector<std::string> expectedNames;
        for (const ExpectedDb& e : c.dbs) {
            SCOPED_TRACE(static_cast<int>(e.number));
            expectedNames.push_back(testing_support::dbFileName(e.number));
            ASSERT_TRUE(dbExists(e.number));
            const std::string got = testing_support::maskedBlockFile(dbFile(e.number), kFs);
            const std::string expected = expectedFile(e, c.spec);
            EXPECT_EQ(got.size(), expected.size());
            EXPECT_TRUE(got == expected) << "differs from byte " << [&] {
                size_t at = 0;
                while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
                return at;
            }();
        }
        std::vector<std::string> names = dbFiles();
        std::sort(names.begin(), names.end());
        std::sort(expectedNames.begin(), expectedNames.end());
        EXPECT_EQ(names, expectedNames);
        EXPECT_TRUE(asked_.empty());
    }
}

// The committed generated files: the one below 2048 bytes gives one DB;
// the large one a chain whose pieces, put together behind the main DB's
// front, give the generated data back, and whose rewritten module entries
// find each module section where it went.
TEST_F(BusDbs, TheCommittedGeneratedFilesComeBackWhole) {
    for (const char* name : {"KN1_CONTROLLER_MD.KN1", "KN1_LARGE.KN1"}) {
        SCOPED_TRACE(name);
        for (const std::string& db : dbFiles()) plat::fileDelete(projectFile(db));
        const std::string bytes =
            testing_support::readFile(std::string(testpaths::kSourceDir) + "/tests/buscfg/golden/" + name);
        testing_support::BusDataFile generated;
        std::string problem;
        ASSERT_TRUE(testing_support::readBusDataFile(bytes, generated, problem)) << problem;
        ASSERT_EQ(generated.mainDb, kMain);
        writeProjectFile("KR_LNK.KN1", bytes);
        ASSERT_EQ(build(), 0) << shown_;
        const std::string data(generated.data.begin(), generated.data.end());
        const std::string main = dbData(kMain);
        EXPECT_EQ(dbData(21), std::string(128, '\0'));
        if (data.size() < 2048) {
            EXPECT_EQ(dbFiles(), (std::vector<std::string>{"DB020.BIN", "DB021.BIN"}));
            EXPECT_EQ(main, data);
            continue;
        }
        // The front of section 1 in the main DB, then the module pieces of
        // the chain its word 3 leads to, then sections 2 and 3 behind the
        // front again.
        const size_t front = 2 * (wordAt(main, 2 * 27) & 0x7FFF);
        std::string joined = main.substr(0, front);
        std::vector<uint16_t> chain;
        for (uint16_t db = wordAt(main, 6); db != 0 && chain.size() < 8; db = wordAt(dbData(static_cast<uint8_t>(db)), 6)) {
            chain.push_back(db);
            joined += dbData(static_cast<uint8_t>(db)).substr(16);
        }
        EXPECT_EQ(chain, (std::vector<uint16_t>{22, 23, 24}));
        joined += main.substr(front);
        ASSERT_EQ(joined.size(), data.size());
        EXPECT_EQ(joined.substr(316), data.substr(316)) << "behind the module-section table";
        EXPECT_EQ(joined.substr(0, 6), data.substr(0, 6));
        EXPECT_EQ(wordAt(main, 2 * 26) & 0x7FFF, (front + (generated.end2 - generated.end1)) / 2);
        for (int entry = 0; entry < 64; ++entry) {
            const uint16_t sizeDb = generated.word(30 + 2 * entry);
            if ((sizeDb >> 8) == 0) continue;
            SCOPED_TRACE(entry);
            const std::string in = dbData(static_cast<uint8_t>(wordAt(main, 2 * (30 + 2 * entry)) & 0xFF));
            const size_t at = 2u * wordAt(main, 2 * (31 + 2 * entry));
            EXPECT_EQ(in.substr(at, sizeDb >> 8), data.substr(2u * generated.word(31 + 2 * entry), sizeDb >> 8));
        }
    }
}

// ---------------------------------------------------------------------------
// The previous chain
// ---------------------------------------------------------------------------

TEST_F(BusDbs, ARebuildRemovesThePreviousChainOnly) {
    writeProjectFile("DB002.BIN", testing_support::configDbFile(testing_support::ConfigDb{}));
    testing_support::SelectiveShutdownDb shutdown;
    shutdown.number = kShutdown;
    writeProjectFile("DB011.BIN", testing_support::selectiveShutdownDbFile(shutdown));
    writeOldDb(30, {}, "USERDATA");
    writeBusData(section3Spec());
    ASSERT_EQ(build(), 0);
    ASSERT_TRUE(dbExists(23));
    writeBusData(BusDataSpec{});
    ASSERT_EQ(build(), 0);
    EXPECT_EQ(dbFiles(), (std::vector<std::string>{"DB002.BIN", "DB011.BIN", "DB020.BIN", "DB021.BIN", "DB030.BIN"}));
}

// Stale link words of an old main DB lead the walk to blocks that are no
// fieldbus DBs of the chain, or round in a cycle: it ends, and none of
// them is removed.
TEST_F(BusDbs, StaleLinksRemoveNoOtherBlock) {
    struct Case {
        const char* what;
        std::map<int, uint16_t> words;   // of the old DB020
        uint8_t other;                   // the block the words lead to
        const char* otherName;
        std::map<int, uint16_t> otherWords;
    };
    const Case cases[] = {
        {"word 238 names DB002", {{238, 2}}, 2, "KL-BUS-1", {}},
        {"word 238 names the selective-shutdown DB", {{238, kShutdown}}, kShutdown, "KL-BUS-1", {}},
        {"word 6 names a user DB", {{6, 30}}, 30, "USERDATA", {}},
        {"word 3 names a DB below 10", {{3, 5}}, 5, "KL-BUS-1", {{2, 0xFFFF}}},
        {"word 3 leads round a cycle", {{3, 40}}, 40, "USERDATA", {{3, 20}, {6, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : dbFiles()) plat::fileDelete(projectFile(name));
        writeOldDb(kMain, c.words);
        writeOldDb(c.other, c.otherWords, c.otherName);
        const std::string before = dbFile(c.other);
        writeBusData(BusDataSpec{});
        EXPECT_EQ(build(), 0);
        EXPECT_EQ(dbFile(c.other), before);
        EXPECT_TRUE(dbExists(kMain));
    }
}

// A file that is missing or damaged, a main DB that stays too large and a
// chain beyond DB255 stop the build before anything is removed or written.
TEST_F(BusDbs, RefusedBuildsChangeNothing) {
    writeBusData(section3Spec());
    ASSERT_EQ(build(), 0);
    writeOldDb(30, {}, "USERDATA");
    const auto before = allFiles();
    struct Case {
        const char* what;
        std::function<void(BusDataSpec&)> change;  // null: no KR_LNK.KN1
        uint16_t result;
        uint16_t message;
    };
    const Case cases[] = {
        {"no KR_LNK.KN1", nullptr, 21, msg::kBusConfigNotSaved},
        {"word 0 not 0x7070", [](BusDataSpec& s) { s.mark0 = 0x7071; }, 8, 0},
        {"word 1 0x7070", [](BusDataSpec& s) { s.mark2 = 0x7070; }, 8, 0},
        {"a listing line short", [](BusDataSpec& s) { s.missingLines = 1; }, 8, 0},
        {"section 1 without module sections over 2048 bytes", [](BusDataSpec& s) { s.length1 = 1800; }, 8, 0},
        {"a module section larger than what is left of section 1",
         [](BusDataSpec& s) {
             s.headerPart = 1000;
             s.length1 = 2;
             s.length2 = 500;
             s.length3 = 547;
             s.moduleSizes = {255};
         },
         8, 0},
        {"a chain beyond DB255",
         [](BusDataSpec& s) {
             s.mainDb = 250;
             s.length3 = 10000;
         },
         20, msg::kBusDbNumberTooHigh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::fileDelete(projectFile("KR_LNK.KN1"));
        BusDataSpec spec;
        if (c.change) {
            c.change(spec);
            writeBusData(spec);
        }
        EXPECT_EQ(build(), c.result);
        if (c.message != 0) {
            EXPECT_EQ(shown_, c.message);
        }
        std::vector<std::pair<std::string, std::string>> now;
        for (const auto& file : allFiles())
            if (file.first.find("KR_LNK") == std::string::npos) now.push_back(file);
        std::vector<std::pair<std::string, std::string>> was;
        for (const auto& file : before)
            if (file.first.find("KR_LNK") == std::string::npos) was.push_back(file);
        EXPECT_TRUE(now == was);
    }
}

// A block of the user in the way of a new DB: question 598 with its help;
// N leaves everything as it was, Y overwrites it.
TEST_F(BusDbs, AUserDbInTheWayIsOverwrittenOnlyOnYes) {
    writeOldDb(22, {}, "USERDATA");
    const std::string user = dbFile(22);
    writeBusData(section3Spec());
    EXPECT_EQ(build(answer('N')), 21);
    ASSERT_FALSE(asked_.empty());
    EXPECT_NE(asked_[0].find("DB022"), std::string::npos);
    EXPECT_EQ(helps_[0], help::kBusDbOverwrite);
    EXPECT_EQ(dbFile(22), user);
    EXPECT_EQ(dbFiles(), (std::vector<std::string>{"DB022.BIN"}));

    EXPECT_EQ(build(answer('Y')), 0);
    EXPECT_EQ(dbFiles(), (std::vector<std::string>{"DB020.BIN", "DB021.BIN", "DB022.BIN", "DB023.BIN"}));
    EXPECT_NE(dbFile(22), user);
}

// A write that fails at any step leaves the previous chain and every
// other file whole, with no temporary file left.
TEST_F(BusDbs, AFailedWriteLeavesEveryFileWhole) {
    writeBusData(section3Spec());
    ASSERT_EQ(build(), 0);
    writeOldDb(30, {}, "USERDATA");
    writeBusData(BusDataSpec{});
    const auto before = allFiles();
    struct Case {
        plat::ReplaceStep step;
        uint16_t result;
    };
    for (const Case& c : {Case{plat::ReplaceStep::Create, 1}, Case{plat::ReplaceStep::Write, 4},
                          Case{plat::ReplaceStep::Flush, 4}, Case{plat::ReplaceStep::Rename, 4}}) {
        SCOPED_TRACE(static_cast<int>(c.step));
        plat::failReplaceFileAt(c.step);
        EXPECT_EQ(build(), c.result);
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        EXPECT_TRUE(allFiles() == before);
    }
}

// A later DB that cannot be written (a write-protected block of the user,
// kept on N to 970) leaves the DBs before it unwritten too.
TEST_F(BusDbs, ARefusedLaterDbLeavesTheEarlierOnesUnwritten) {
    writeBusData(BusDataSpec{});
    ASSERT_EQ(build(), 0);
    writeOldDb(23, {}, "USERDATA");
    ASSERT_EQ(chmod(projectFile("DB023.BIN").c_str(), 0444), 0);
    writeBusData(section3Spec());
    const auto before = allFiles();
    std::vector<plat::InputEvent> keys = answer('Y');
    for (const plat::InputEvent& key : answer('N')) keys.push_back(key);
    EXPECT_EQ(build(keys), 1);
    EXPECT_TRUE(allFiles() == before);
}

// ---------------------------------------------------------------------------
// The chain and its stamps
// ---------------------------------------------------------------------------

TEST_F(BusDbs, TheChainIsListedOnceEvenWhenItsLinksGoRound) {
    writeBusData(section3Spec());
    ASSERT_EQ(build(), 0);
    uint16_t list[kBusChainCapacity] = {};
    ASSERT_EQ(collectBusDbChain(list, kBusChainCapacity), 4);
    EXPECT_EQ(std::vector<uint16_t>(list, list + 4), (std::vector<uint16_t>{20, 21, 23, 22}));

    // DB022 names itself, then DB020 names DB022 and DB022 DB020.
    for (const auto& links : {std::map<int, uint16_t>{{3, 22}}, std::map<int, uint16_t>{{3, 20}}}) {
        writeOldDb(kMain, {{3, 22}, {238, 21}});
        writeOldDb(22, links);
        const uint16_t count = collectBusDbChain(list, kBusChainCapacity);
        EXPECT_EQ(std::vector<uint16_t>(list, list + count), (std::vector<uint16_t>{20, 21, 22}));
    }
}

TEST_F(BusDbs, StampsFollowTheSavedBusConfiguration) {
    writeBusData(section3Spec());
    ASSERT_EQ(build(), 0);
    EXPECT_EQ(checkBusDbStamps(2), kDbDiffers) << "no KR_LNK.KNF";
    writeProjectFile("KR_LNK.KNF", "saved");
    const int64_t saved = 1'700'000'000;
    ASSERT_TRUE(plat::setFileTimes(projectFile("KR_LNK.KNF"), saved, saved));
    struct Case {
        int64_t offset;   // of DB023 from KR_LNK.KNF
        uint16_t result;
    };
    for (const Case& c : {Case{64, 0}, Case{-64, 0}, Case{65, kDbDiffers}, Case{-65, kDbDiffers}}) {
        SCOPED_TRACE(c.offset);
        for (uint8_t db : {20, 21, 22}) ASSERT_TRUE(plat::setFileTimes(projectFile(testing_support::dbFileName(db)), saved, saved));
        ASSERT_TRUE(plat::setFileTimes(projectFile("DB023.BIN"), saved + c.offset, saved + c.offset));
        EXPECT_EQ(checkBusDbStamps(2), c.result);
    }
    EXPECT_EQ(checkBusDbStamps(4), kDbDiffers);
    EXPECT_EQ(checkBusDbStamps(3), 0);
    for (uint8_t db : {20, 21, 22, 23}) {
        plat::FileEntry entry;
        ASSERT_TRUE(plat::fileStatus(projectFile(testing_support::dbFileName(db)), entry));
        EXPECT_EQ(entry.writeTime, saved) << static_cast<int>(db);
    }
    EXPECT_EQ(checkBusDbStamps(2), 0);
    plat::fileDelete(projectFile("DB022.BIN"));
    EXPECT_EQ(checkBusDbStamps(2), kDbDiffers) << "a DB of the chain missing";

    // Without a fieldbus DB nothing is looked at.
    area_.params.optionBits |= kParamsNoBusConfig;
    plat::fileDelete(projectFile("KR_LNK.KNF"));
    EXPECT_EQ(checkBusDbStamps(2), 0);
    EXPECT_EQ(checkBusDbStamps(3), 0);
}

TEST_F(BusDbs, EveryMessageAndHelpNumberHasItsText) {
    for (uint16_t number : msg::kBusDbMessages) {
        char text[90];
        EXPECT_EQ(messageText(number, text), 1) << "JEMKX.TXT has no text for message " << number;
    }
    const std::string help = testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/JEHKX.TXT");
    for (uint16_t number : help::kBusDbHelp)
        EXPECT_NE(help.find("\n@" + std::to_string(number) + " "), std::string::npos)
            << "JEHKX.TXT has no help text " << number;
}

}  // namespace
