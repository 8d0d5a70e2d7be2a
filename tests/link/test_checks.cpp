// The configuration and operand checks of a link, on fixture projects
// whose DB002 and selective-shutdown DB are minimal variations of one that
// passes: each rule with its message, position and whether it ends the
// link; the lookups of the configuration words; the fieldbus operands with
// the printed lists of used outputs; damaged configuration data.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "buscfg/buscfg.h"
#include "bussummary.h"
#include "catalogues.h"
#include "ctrlcfg/ctrlcfg.h"
#include "lang/alloctable.h"
#include "link/checks.h"
#include "link/link.h"
#include "link/linker.h"
#include "link/messages.h"
#include "linkproject.h"
#include "print/print.h"
#include "print/printchannel.h"
#include "shell/filewords.h"
#include "shell/settings.h"
#include "shell/sharedstate.h"
#include "stlblock.h"
#include "ui/ui.h"

using namespace testing_support;
using namespace testing_support::keys;

namespace {

// F8 makes the report page print and F9 leaves it, so a test that wants the printout feeds F8
// first.
const plat::InputEvent kF8 = nav(66);
const plat::InputEvent kF9 = nav(67);

// Catalogue identifications of the modules the fixtures use.
constexpr std::array<uint16_t, 2> kDi16{0x0110, 0x0001};        // E:FFFF
constexpr std::array<uint16_t, 2> kDi16Alarm{0x0111, 0x0001};   // E:FFFF I:FF
constexpr std::array<uint16_t, 2> kDi8{0x0112, 0x0001};         // E:FF
// The digit behind R: is what the lookups return as the module kind. It decides which two outputs
// may form a pair; OutputPairsByModuleKind goes through kinds 2, 3 and 4 with this module and the
// next two.
constexpr std::array<uint16_t, 2> kDo16{0x0210, 0x0001};        // A:FFFF S:1F R:2 V:1
constexpr std::array<uint16_t, 2> kDo16Relay{0x0211, 0x0001};   // A:FFFF S:F R:3 V:2
constexpr std::array<uint16_t, 2> kDo8{0x0212, 0x0001};         // A:FF S:1F R:4
// The XW word is 0x0F03: its low byte 03 gives points 0-1, its high byte 0F points 0-3. The
// two-pole cases rest on these two different limits.
constexpr std::array<uint16_t, 2> kAnalog{0x0410, 0x0001};      // W:F03...

// This only queues the word; it takes effect when a DB002 is built from the ConfigDb. A word set
// after load() or writeRootBlocks() therefore needs another such call before a check can see it.
void setWord(ConfigDb& db, uint16_t word, uint16_t value) { db.setWords.push_back({word, value}); }

// What a link ends with.
enum class Ends { Linked, WithError };

// One expected report line. The position is a base for the kind of place plus an index, for
// example 4096 + n for word n of the basic data or 28672 + i for interrupt entry i.
struct Finding {
    uint16_t message;
    uint16_t position;
    Ends ends;
    std::string text = {};  // a part of the line's text, when it matters
};

// A case runs in a fixed order: clearProject(), the blocks it needs, linkWith(), then
// expectFinding(), which reads the report that the link saved. Blocks written before
// clearProject() would be deleted by it.
class ConfigChecks : public LinkProjectFixture {
protected:
    // Links with this DB002 (OB101 of the statements) and leaves the report
    // with F9; the report saved.
    uint16_t linkWith(const ConfigDb& db, const std::vector<Unit>& ob101 = {kBlockEndUnit}) {
        // Replaces OB101 and DB002, so a test writes just its other blocks itself. The key has to
        // be waiting before link() starts, since the report page is shown inside that call.
        writeRootBlocks(ob101, db);
        feedKeys({kF9});
        return link(100);
    }
    // Parses the saved file again on each call and so describes the latest link.
    std::vector<ReportLine> report() { return linkReportLines(readProjectFile("BINDER.PRO")); }
    // Returns the first line with this number. A long message takes several lines under the same
    // number, the further ones beginning with two blanks, so position and block are read from its
    // first line.
    std::optional<ReportLine> lineOf(uint16_t message) {
        for (const auto& line : report())
            if (line.message == message) return line;
        return std::nullopt;
    }
    // The finding is in the report at its position; an error ends the
    // report (no 605) and leaves no linked program, a warning lets the
    // link end with 605.
    void expectFinding(const Finding& f) {
        const auto lines = report();
        ASSERT_FALSE(lines.empty());
        const auto line = lineOf(f.message);
        ASSERT_TRUE(line.has_value()) << "last line " << lines.back().message << " " << lines.back().text;
        EXPECT_EQ(line->position, f.position);
        if (!f.text.empty()) {
            // The wanted text may stand in a continuation line, so the texts of all lines with
            // this number are joined before the search.
            std::string joined;
            for (const auto& l : lines)
                if (l.message == f.message) joined += l.text;
            EXPECT_NE(joined.find(f.text), std::string::npos) << joined;
        }
        if (f.ends == Ends::WithError) {
            EXPECT_EQ(lines.back().message, f.message);
            EXPECT_FALSE(projectFileExists("PROJ.SPS"));
        } else {
            EXPECT_EQ(lines.back().message, msg::kEndOfLink);
            EXPECT_TRUE(projectFileExists("PROJ.SPS"));
        }
    }
    bool projectFileExists(const std::string& name) { return std::filesystem::exists(projectFile(name)); }
    // An empty project whose linked program is not current (no question
    // before the next link).
    void clearProject() {
        // Removing the files also drops the BINDER.PRO and PROJ.SPS of the case before; a PROJ.SPS
        // left over would make a link that ended with an error look like one that linked. The
        // allocation table is in the context, not in a file, and survives this.
        setLinkedProgramState(0);
        for (const auto& entry : std::filesystem::directory_iterator(projectFile("")))
            std::filesystem::remove(entry.path());
    }
    // A configuration with these modules in module slots 0-8.
    static ConfigDb withModules(std::initializer_list<std::pair<int, std::array<uint16_t, 2>>> modules) {
        // Module slots not named keep the default configuration's modules. Messages and lookups
        // count half slots instead: module slot 3 is slots 6 and 7 there.
        ConfigDb db = defaultConfigDb();
        for (const auto& [slot, ids] : modules) db.identPairs[static_cast<size_t>(slot)] = ids;
        return db;
    }
};

// ---------------------------------------------------------------------------
// Lookups on the shipped catalogues
// ---------------------------------------------------------------------------

// A run whose module-limit image is read from a DB002 the way the linker
// reads it, for the checks that need no project.
class ConfigWords : public LinkProjectFixture {
protected:
    void load(const ConfigDb& db) {
        const std::string data = configDbData(db);
        std::vector<uint8_t> bytes(data.begin(), data.end());
        // Brings the data to the exact size that the section read below works on, with zeros
        // behind a shorter DB002.
        bytes.resize(kConfigDataForSlotList, 0);
        const uint16_t type = 10;
        // Two reads share typeBuffer: the type record fills the first kTypeRecordSpan bytes and
        // the slot data follow it, which is why the second read gets the buffer's size less that
        // span. They are expected to return different values, 1 and 0.
        ASSERT_EQ(readConfigSection(22, run_.typeBuffer, &type, kTypeRecordSpan), 1);
        ASSERT_EQ(readConfigSection(3, run_.typeBuffer + kTypeRecordSpan, bytes.data(),
                                    sizeof run_.typeBuffer - kTypeRecordSpan),
                  0);
        // DB002 in the context, as the linker leaves it for the checks.
        writeRootBlocks({kBlockEndUnit}, db);
        char errorText[kBlockErrorTextSize] = {};
        ASSERT_EQ(readBlockImage(context(), session(), "DB002", errorText), kBlockRead);
        run_.configLength = db.words;
        run_.context = &context();
        run_.session = &session();
        // Check mode: a report line only leaves its number in word 6.
        run_.words = &words;
        run_.command = 7;
        run_.checkMode = true;
        // The functions under test take no run as an argument and find it through this pointer, so
        // it is set last, when the buffers, the context and the session are in place.
        g_linkRun = &run_;
    }
    void TearDown() override {
        // run_ is a member and ends with the fixture, so the global pointer must be cleared first;
        // the base class then takes down the context and session that run_ points to.
        g_linkRun = nullptr;
        LinkProjectFixture::TearDown();
    }
    // Packs the type into the high byte and the slot into the low one: type 10 of slot 1 is asked
    // for as 0x0A01.
    static uint16_t word(uint16_t type, uint16_t slot) { return linkConfigWord(static_cast<uint16_t>(type << 8 | slot)); }
    LinkRun run_;
};

TEST_F(ConfigWords, SlotsAreHalvesOfTheModuleSlots) {
    ConfigDb db = defaultConfigDb();
    // Clears the default modules, so that the slots not filled below are truly empty; the case
    // with slot 4 (module slot 2) depends on it.
    db.identPairs = {};
    db.identPairs[0] = {0x0120, 0x0001};  // DI 32 P: E and TE over both halves
    db.identPairs[1] = {0x0310, 0x0001};  // mixed: E in the lower, A in the upper half, R:20
    db.identPairs[3] = kAnalog;
    load(db);
    // Module slot n answers as slot 2n for its lower half and 2n + 1 for its upper. The mixed
    // module in module slot 1 is thus slots 2 and 3, and its R:20 splits into kind 0 for slot 2
    // and kind 2 for slot 3. A slot above 17 gives 0 like an empty one.
    struct Case {
        const char* what;
        uint16_t type, slot, expected;
    } cases[] = {
        {"even position: the lower half", cfgword::kInputs, 0, 0xFFFF},
        {"odd position: the upper half", cfgword::kInputs, 1, 0xFFFF},
        {"mixed module, lower half", cfgword::kInputs, 2, 0xFFFF},
        {"mixed module, its outputs in the upper half", cfgword::kOutputs, 3, 0xFFFF},
        {"no outputs in the lower half", cfgword::kOutputs, 2, 0},
        {"the module kind of the upper half (R:20)", cfgword::kModuleKind, 3, 2},
        {"the module kind of the lower half", cfgword::kModuleKind, 2, 0},
        {"an empty slot", cfgword::kInputs, 4, 0},
        {"a slot above 17", cfgword::kInputs, 18, 0},
        {"a special pair code for both halves (TE:FFFF.FFFF)", 10, 1, 0xFFFF},
        {"the XW group's first word", cfgword::kXw, 6, 0x0F03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(word(c.type, c.slot), c.expected);
    }
}

TEST_F(ConfigWords, AreaTablesByByte) {
    ConfigDb db = defaultConfigDb();
    db.identPairs = {};
    db.identPairs[0] = kDi8;         // slot 0 inputs 0-7
    db.identPairs[1] = kDo16;        // slot 2 outputs 0-15
    db.identPairs[2] = {0x8001, 0x0008};  // slot 4: test-pulse outputs 0-7
    db.identPairs[3] = kDi16Alarm;   // slot 6 inputs, interrupts 0-7
    db.identPairs[4] = kAnalog;      // slot 8 XW points
    load(db);
    ASSERT_EQ(buildAreaTables(), 1);
    // A reference, so the later checks see the tables as they stand after the second load and
    // build.
    const LinkAreaTables& t = run_.areas;
    EXPECT_EQ(t.inputs[0], 1);
    EXPECT_EQ(t.inputs[1], 0) << "DI 8 has no inputs in its high byte";
    // Area tables have two entries per slot, low byte first: the outputs of slot 2 are at 4 and 5,
    // those of slot 4 at 8 and 9, the periphery of slot 6 at 12.
    EXPECT_EQ(t.outputs[4], 1);
    EXPECT_EQ(t.outputs[5], 1);
    EXPECT_EQ(t.outputs[8], 1);
    EXPECT_EQ(t.outputs[9], 0);
    EXPECT_EQ(t.periphery[12], 2) << "interrupt inputs mark the periphery byte with bit 1";
    // These two entries lie behind the 36 of the slots and hold 0xFF until checkTestPulseConfig()
    // has run.
    EXPECT_EQ(t.inputs[kTestPulseSlotByte], 0xFF);
    EXPECT_EQ(t.inputs[kTestPulseCountByte], 0xFF);
    // XW word 0x0F03 of slot 8: points 0-1 low byte, 0-3 high byte.
    EXPECT_EQ(t.xw[32], 3);
    // The XW table has four entries per slot, so slot 8 starts at 32. Bit 0 stands for the low
    // byte's point and bit 1 for the high byte's: points 0 and 1 are in both (3), point 2 is in
    // the high byte alone (2). Entry 36 already belongs to slot 9.
    EXPECT_EQ(t.xw[33], 3);
    EXPECT_EQ(t.xw[34], 2);
    EXPECT_EQ(t.xw[36], 0);
    // The test-pulse check fills bytes 36 and 37.
    setWord(db, 550, 0x0403);
    // The changed word 550 reaches the run through a new load. Its high byte is the test-pulse
    // slot and its low byte the highest pulse, so 0x0403 gives the 4 and the 3 expected below.
    load(db);
    buildAreaTables();
    uint16_t interrupts[kModuleInterruptWords] = {};
    ASSERT_EQ(checkTestPulseConfig(interrupts), 1);
    EXPECT_EQ(words.word[6], 0) << "no report line";
    EXPECT_EQ(t.inputs[kTestPulseSlotByte], 4);
    EXPECT_EQ(t.inputs[kTestPulseCountByte], 3);
    EXPECT_EQ(testPulseBits(4), 0x00FF);
    EXPECT_EQ(testPulseBits(2), 0);
}

TEST_F(ConfigWords, OutputPairsByModuleKind) {
    ConfigDb db = defaultConfigDb();
    db.identPairs = {};
    db.identPairs[0] = kDo16;       // slot 0 kind 2: one output from each byte
    db.identPairs[1] = kDo16Relay;  // slot 2 kind 3: neighbours
    db.identPairs[2] = kDo8;        // slot 4 kind 4: no neighbours
    db.identPairs[3] = {0x8001, 0x0008};  // slot 6 test pulses 0-7
    setWord(db, 550, 0x0600);
    load(db);
    // The order counts: a build leaves the test-pulse slot and count at 0xFF, and the check then
    // fills them in. Word 550 = 0x0600 names slot 6 with pulse 0 as the highest.
    buildAreaTables();
    uint16_t interrupts[kModuleInterruptWords] = {};
    checkTestPulseConfig(interrupts);
    // An output is one word, slot above point: output 9 of slot 0 is 0x0009, output 1 of slot 2 is
    // 0x0201. The shutdown DB's pairs are written the same way.
    auto out = [](unsigned slot, unsigned point) { return static_cast<uint16_t>(slot << 8 | point); };
    // A fault of the second output has the first one's code plus 16: slot 1 and 17, point 2 and
    // 18, test pulse 3 and 19, no module kind 4 and 20. Code 4 also means that both outputs are
    // valid but the module's kind does not allow them as a pair.
    struct Case {
        const char* what;
        uint16_t first, second, code;
    } cases[] = {
        {"kind 2, different bytes", out(0, 1), out(0, 9), 0},
        {"kind 2, one byte", out(0, 1), out(0, 2), 4},
        {"kind 3, neighbours", out(2, 4), out(2, 5), 0},
        {"kind 3, apart", out(2, 4), out(2, 6), 4},
        {"kind 4, apart", out(4, 1), out(4, 3), 0},
        {"kind 4, neighbours", out(4, 1), out(4, 2), 4},
        {"different slots", out(0, 1), out(2, 1), 0},
        {"first slot above 17", out(18, 0), out(0, 1), 1},
        {"second slot above 17", out(0, 1), out(18, 0), 17},
        {"first point above 15", out(0, 16), out(0, 1), 2},
        {"second point above 15", out(0, 1), out(0, 16), 18},
        {"first a test-pulse output", out(6, 0), out(0, 1), 3},
        {"second a test-pulse output", out(0, 1), out(6, 3), 19},
        {"first slot without a module kind", out(8, 0), out(0, 1), 4},
        {"second slot without a module kind", out(0, 1), out(8, 0), 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(checkOutputPair(c.first, c.second), c.code);
    }
}

// ---------------------------------------------------------------------------
// DB002's rules
// ---------------------------------------------------------------------------

TEST_F(ConfigChecks, BasicData) {
    // The position is 4096 plus the word. The two runtimes are limited together as well: 60 + 41 =
    // 101 is refused at word 1, while 95 + 5 = 100 passes. An ST runtime of 0 just warns, but 4 is
    // an error, so the smallest one that can be used is 5.
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, uint16_t>> words;
        std::optional<Finding> finding;
    } cases[] = {
        {"FS runtime 0", {{0, 0}}, Finding{620, 4096, Ends::WithError}},
        {"minimum scan time 0", {{2, 0}}, Finding{620, 4098, Ends::WithError}},
        {"read attempts 0", {{3, 0}}, Finding{620, 4099, Ends::WithError}},
        {"input test time 0", {{4, 0}}, Finding{620, 4100, Ends::WithError}},
        {"FS runtime 101", {{0, 101}}, Finding{621, 4096, Ends::WithError}},
        {"ST runtime 100", {{1, 100}}, Finding{622, 4097, Ends::WithError}},
        {"ST runtime 4", {{1, 4}}, Finding{622, 4097, Ends::WithError}},
        {"runtimes together 101", {{0, 60}, {1, 41}}, Finding{622, 4097, Ends::WithError}},
        {"minimum scan time 101", {{2, 101}}, Finding{623, 4098, Ends::WithError}},
        {"read attempts 51", {{3, 51}}, Finding{624, 4099, Ends::WithError}},
        {"input test time 11", {{4, 11}}, Finding{625, 4100, Ends::WithError}},
        {"alarm reaction 0", {{5, 0}}, Finding{654, 4101, Ends::WithError}},
        {"alarm reaction 101", {{5, 101}}, Finding{654, 4101, Ends::WithError}},
        {"no ST runtime", {{1, 0}}, Finding{626, 4097, Ends::Linked}},
        {"input test time 2", {{4, 2}}, Finding{627, 4100, Ends::Linked}},
        {"read attempts 3", {{3, 3}}, Finding{628, 4099, Ends::Linked}},
        {"minimum scan time unused, alarm reaction unused", {{2, 0xFFFF}, {5, 0xFFFF}}, std::nullopt},
        {"the limits themselves", {{0, 95}, {1, 5}, {2, 100}, {3, 2}, {4, 1}, {5, 100}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearProject();
        ConfigDb db = defaultConfigDb();
        // Queued behind the default configuration's own words, so a case lists nothing but what
        // differs from a DB002 that passes.
        for (const auto& [word, value] : c.words) setWord(db, word, value);
        linkWith(db);
        if (c.finding) {
            expectFinding(*c.finding);
        } else {
            // A DB002 that passes must leave no warning either: the one line of the report is the
            // end of the link.
            ASSERT_EQ(report().size(), 1u) << report().front().text;
            EXPECT_EQ(report().back().message, msg::kEndOfLink);
        }
    }
}

TEST_F(ConfigChecks, ModuleInterrupts) {
    // The alarm module in slot 6 (interrupt inputs 0-7), the inputs of
    // slot 0 fed by test pulse 0 of slot 4 on input 0.
    struct Case {
        const char* what;
        // The high byte is the kind and the low byte the slot: 0x0206 is kind 2 on slot 6.
        // Findings about an entry are placed at 28672 + i, those about its slot at 16384 + slot,
        // so 0x0202 without interrupt inputs is reported at 16386.
        std::vector<std::pair<uint16_t, uint16_t>> entries;  // {entry i, word 840 + i}
        std::vector<int> obs;                               // OB 140 + i that exist
        Finding finding;
    } cases[] = {
        {"unused entry with its OB", {}, {3}, {629, 28675, Ends::Linked, "OB143"}},
        {"slot 0xFF followed by a used entry", {{0, 0x00FF}, {1, 0x0206}}, {1}, {631, 28673, Ends::WithError, "OB141"}},
        {"slot below the one before", {{0, 0x0206}, {1, 0x0204}}, {0, 1}, {631, 28673, Ends::WithError}},
        {"slot 18", {{0, 0x0212}}, {0}, {630, 28672, Ends::WithError, "OB140"}},
        {"slot without interrupt inputs", {{0, 0x0202}}, {0}, {632, 16386, Ends::WithError}},
        {"OB missing", {{0, 0x0206}}, {}, {633, 28672, Ends::WithError, "OB140"}},
        {"kind 0", {{0, 0x0006}}, {0}, {634, 16390, Ends::Linked, "OB140"}},
        {"kind 1", {{0, 0x0106}}, {0}, {636, 28672, Ends::Linked}},
        {"kind 5", {{0, 0x0506}}, {0}, {638, 28672, Ends::WithError}},
        {"kind 2 not served by a test pulse", {{0, 0x0206}}, {0}, {645, 28672, Ends::Linked}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearProject();
        ConfigDb db = withModules({{3, kDi16Alarm}});
        for (const auto& [i, value] : c.entries) setWord(db, static_cast<uint16_t>(840 + i), value);
        // Entry i belongs to OB 140 + i. An OB without a used entry brings warning 629 and a used
        // entry without its OB error 633, so each case lists its OBs exactly.
        for (int i : c.obs) writeBlock("OB" + std::to_string(140 + i), programBlockFile("OB" + std::to_string(140 + i), body({})));
        linkWith(db);
        expectFinding(c.finding);
    }
    // Seventeen entries on one slot: 637 at the seventeenth; sixteen pass.
    for (int count : {16, 17}) {
        // The limit is tried from both sides. The seventeenth entry is i = 16, hence OB156 and
        // position 28688; its kind and slot are the same as those of the sixteen before it.
        SCOPED_TRACE(count);
        clearProject();
        ConfigDb db = withModules({{3, kDi16Alarm}});
        for (int i = 0; i < count; ++i) {
            setWord(db, static_cast<uint16_t>(840 + i), 0x0106);
            writeBlock("OB" + std::to_string(140 + i), programBlockFile("OB" + std::to_string(140 + i), body({})));
        }
        linkWith(db);
        if (count == 17) expectFinding({637, 28672 + 16, Ends::WithError, "OB156"});
        else EXPECT_EQ(report().back().message, msg::kEndOfLink);
        // Kind 1 warns once per link.
        int warnings = 0;
        // Continuation lines begin with two blanks and are left out, so this counts messages, not
        // lines.
        for (const auto& line : report()) warnings += line.message == 636 && line.text.rfind("  ", 0) != 0 ? 1 : 0;
        EXPECT_EQ(warnings, 1);
    }
    // The interrupt OBs are linked first.
    clearProject();
    ConfigDb db = withModules({{3, kDi16Alarm}});
    setWord(db, 840, 0x0106);
    writeBlock("OB140", programBlockFile("OB140", body({})));
    ASSERT_EQ(linkWith(db), 1);
    const std::string file = readProjectFile("PROJ.SPS");
    // A block is named by one word, its type above its number: 0x80 for an OB and 0x8C = 140.
    // OB101 is 0x8065 in the same way.
    EXPECT_EQ(wordAt(file, 64 + 6), 0x808C) << "OB140 is the first block";
}

TEST_F(ConfigChecks, TestPulsesOfTheFirstLayout) {
    // Inputs in slot 0 (DI 16) and slot 6 (alarm inputs); the test-pulse
    // module in slot 4.
    struct Case {
        const char* what;
        // Word 550 holds the test-pulse slot and the highest pulse; the mask of the inputs that
        // pulse p feeds in slot s is word 551 + 16 x s + p. For two pulses on one input, 0x0005
        // and 0x0014 share bit 2. For adjacent inputs, 0x0019 has bits 3 and 4, and the position
        // ends in the upper one, 4.
        std::vector<std::pair<uint16_t, uint16_t>> words;
        Finding finding;
    } cases[] = {
        {"none configured", {{550, 0xFFFF}}, {639, 16406, Ends::Linked}},
        {"highest pulse 16", {{550, 0x0410}}, {641, 16406, Ends::WithError}},
        {"slot without test-pulse outputs", {{550, 0x0600}}, {640, 16404, Ends::WithError}},
        {"slot 18", {{550, 0x1200}}, {640, 16404, Ends::WithError}},
        {"a mask of a pulse beyond the highest", {{550, 0x0400}, {551 + 1, 0x0001}}, {641, 24576 + 1, Ends::WithError}},
        {"adjacent inputs", {{550, 0x0401}, {551 + 16 * 6 + 1, 0x0019}}, {642, 24576 + 16 * 6 + 4, Ends::WithError}},
        {"a slot without inputs in its low byte", {{550, 0x0401}, {551 + 16 * 1 + 1, 0x0001}},
         {643, 24576 + 16 + 1, Ends::WithError, "1"}},
        {"an input of two pulses", {{550, 0x0401}, {551 + 16 * 6, 0x0005}, {551 + 16 * 6 + 1, 0x0014}},
         {644, 24576 + 16 * 6 + 1, Ends::WithError, "3"}},
        {"an interrupt input without pulse", {{550, 0x0400}, {551 + 16 * 6, 0x0001}, {840, 0x0206}, {841, 0x0206}},
         {645, 28673, Ends::Linked}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearProject();
        ConfigDb db = withModules({{0, kDi16}, {3, kDi16Alarm}});
        for (const auto& [word, value] : c.words) setWord(db, word, value);
        // Both OBs exist in every case because the last one uses entries 0 and 1. Where those
        // entries are unused the OBs bring at most warning 629, which expectFinding() tolerates
        // beside its own line. In the last case pulse 0 feeds input 0 alone, so entry 1 is the one
        // without a pulse.
        writeBlock("OB140", programBlockFile("OB140", body({})));
        writeBlock("OB141", programBlockFile("OB141", body({})));
        linkWith(db);
        expectFinding(c.finding);
    }
}

TEST_F(ConfigChecks, TestPulsesOfTheSecondLayout) {
    struct Case {
        const char* what;
        // Word 544 has the inputs of pulse 0 in its low byte and those of pulse 1 in its high
        // byte. 0x0101 puts input 0 under both; 0x0A05 gives inputs 0 and 2 to pulse 0 and 1 and 3
        // to pulse 1, with no neighbours within a pulse. For adjacent inputs the position names
        // the lower one: 0x0006 is bits 1 and 2 and gives 24577.
        std::vector<std::pair<uint16_t, uint16_t>> words;
        std::optional<Finding> finding;
    } cases[] = {
        {"the assignment word used", {{550, 0x0400}, {544, 0x0005}}, Finding{640, 16404, Ends::WithError}},
        {"none configured", {{550, 0xFFFF}, {544, 0xFFFF}}, Finding{639, 24576, Ends::Linked}},
        {"no bit", {{550, 0xFFFF}, {544, 0x0000}}, Finding{639, 24576, Ends::Linked}},
        {"an input of both pulses", {{550, 0xFFFF}, {544, 0x0101}}, Finding{644, 24576, Ends::Linked}},
        {"adjacent inputs of pulse 0", {{550, 0xFFFF}, {544, 0x0006}}, Finding{642, 24577, Ends::WithError}},
        {"adjacent inputs of pulse 1", {{550, 0xFFFF}, {544, 0x3000}}, Finding{642, 24576 + 8 + 4, Ends::WithError}},
        {"inputs 6 and 7", {{550, 0xFFFF}, {544, 0x0040}}, Finding{643, 24576, Ends::Linked}},
        {"a proper layout", {{550, 0xFFFF}, {544, 0x0A05}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearProject();
        // This flag switches the check from the masks behind word 550 to the single word 544. Word
        // 550 must then be 0xFFFF, as the first case shows.
        g_controllerParams.typeFlags |= 0x800;
        ConfigDb db = defaultConfigDb();
        for (const auto& [word, value] : c.words) setWord(db, word, value);
        linkWith(db);
        if (c.finding) {
            expectFinding(*c.finding);
            int lines = 0;
            // Counts the messages 639-644 without their continuation lines. Some of these findings
            // are warnings, so the link goes on, yet the check must still stop at its first one.
            for (const auto& line : report())
                lines += line.message >= 639 && line.message <= 644 && line.text.rfind("  ", 0) != 0 ? 1 : 0;
            EXPECT_EQ(lines, 1) << "only the first finding";
        } else {
            EXPECT_EQ(report().size(), 1u);
        }
    }
}

// ---------------------------------------------------------------------------
// The selective-shutdown DB
// ---------------------------------------------------------------------------

class ShutdownChecks : public ConfigChecks {
protected:
    // The controller parameters name DB020 as the shutdown DB and switch the fieldbus off.
    // linkWithShutdown() puts the same two values into DB002, so the two must be changed together.
    void SetUp() override {
        ConfigChecks::SetUp();
        setParameters(kParamsNoBusConfig, 20);
    }
    // Reaction 0 for group 0, group 1 (output 0 of slot 2) reaction 1.
    static ShutdownDb fitting() {
        std::array<uint8_t, 32> reactions{};
        // 0xFF is a group without reaction. A group must have both outputs and a reaction or
        // neither; the cases for 679 and 680 break this rule from either side.
        reactions.fill(0xFF);
        reactions[0] = 0;
        reactions[1] = 1;
        return fittingShutdownDb(reactions);
    }
    // Takes DB002 by value because it overwrites the option bits and the DB number. It also writes
    // DB020, so a case changes the ShutdownDb it passes in, not the file.
    uint16_t linkWithShutdown(ConfigDb db, const ShutdownDb& shutdown) {
        db.optionBits = kParamsNoBusConfig;
        db.parameterBytes[0] = 20;
        writeBlock("DB020", shutdownDbFile(20, shutdown));
        writeBlock("OB201", programBlockFile("OB201", body({})));
        // Group n has its OB at 200 + n. Group 2 gets one just when a case gives it a reaction
        // from 0 to 15; 0xFF leaves it out.
        if (shutdown.reactions[2] <= 15) writeBlock("OB202", programBlockFile("OB202", body({})));
        return linkWith(db);
    }
};

TEST_F(ShutdownChecks, RulesInTheirOrder) {
    struct Case {
        const char* what;
        // The group of an output is at index 16 x slot + point, so groups[33] is output 1 of slot
        // 2. Findings about it are placed at 36864 + index, those about a group's reaction at
        // 37376 + group, those about a pair at 32768 + the index of the output at fault: 0x0201
        // gives 33, 0x0400 gives 64.
        std::function<void(ShutdownDb&, ConfigDb&)> change;
        Finding finding;
    } cases[] = {
        {"reaction 7", [](ShutdownDb& s, ConfigDb&) { s.reactions[1] = 7; }, {673, 37377, Ends::WithError}},
        {"reaction 11 before reaction 16", [](ShutdownDb& s, ConfigDb&) { s.reactions[1] = 16; s.reactions[2] = 11; },
         {673, 37378, Ends::WithError}},
        {"reaction 16", [](ShutdownDb& s, ConfigDb&) { s.reactions[1] = 16; }, {674, 37377, Ends::WithError}},
        {"group 32", [](ShutdownDb& s, ConfigDb&) { s.groups[33] = 32; }, {678, 36864 + 33, Ends::WithError}},
        {"an unused group with a reaction", [](ShutdownDb& s, ConfigDb&) { s.reactions[5] = 2; },
         {680, 37381, Ends::WithError}},
        {"a used group without reaction", [](ShutdownDb& s, ConfigDb&) { s.groups[33] = 5; },
         {679, 37381, Ends::WithError}},
        {"group 0 with reaction 1", [](ShutdownDb& s, ConfigDb&) { s.reactions[0] = 1; }, {675, 37376, Ends::WithError}},
        {"a pair in one byte of a kind-2 module", [](ShutdownDb& s, ConfigDb&) { s.pairs = {{0x0201, 0x0202}}; },
         {660, 32768 + 33, Ends::WithError}},
        {"a pair with a test-pulse output second", [](ShutdownDb& s, ConfigDb&) { s.pairs = {{0x0201, 0x0400}}; },
         {660, 32768 + 64, Ends::WithError}},
        {"a pair in two groups", [](ShutdownDb& s, ConfigDb&) { s.pairs = {{0x0200, 0x0209}}; },
         {661, 32768 + 32, Ends::WithError}},
        {"a pulsed input outside the pulse's group",
         [](ShutdownDb& s, ConfigDb& db) {
             // Pulse 0 comes from an output in group 0 while the input it feeds is in group 1.
             // Word 551 is the mask for slot 0 and pulse 0, and 0x0004 is input 2, which gives
             // position 49152 + 2.
             s.groups[64] = 0;  // test-pulse output 0 in group 0
             s.groups[2] = 1;   // input 2 of slot 0, fed by pulse 0
             db.identPairs[0] = kDi16;
             db.setWords.push_back({551, 0x0004});
         },
         {682, 49152 + 2, Ends::WithError}},
        {"a grouped output on an empty slot", [](ShutdownDb& s, ConfigDb&) { s.groups[16 * 8 + 3] = 1; },
         {676, 36864 + 16 * 8 + 3, Ends::WithError}},
        {"a grouped point that is not configured", [](ShutdownDb& s, ConfigDb&) { s.groups[64 + 9] = 0; },
         {677, 36864 + 64 + 9, Ends::WithError}},
        {"a reaction the module does not allow", [](ShutdownDb& s, ConfigDb&) { s.reactions[1] = 5; },
         {670, 36864 + 32, Ends::WithError}},
        {"an ungrouped output", [](ShutdownDb& s, ConfigDb&) { s.groups[40] = 0xFF; },
         {681, 36864 + 40, Ends::WithError}},
        {"reactions 3-11 in use", [](ShutdownDb& s, ConfigDb&) { s.reactions[1] = 3; }, {671, 37377, Ends::Linked}},
        {"reactions 12-14 in use, upper points unchecked",
         [](ShutdownDb& s, ConfigDb&) {
             // Output 0 was the one member of group 1 and moves to group 0, so group 1's reaction
             // has to go as well, or 680 would end the link. Group 2 then consists of output 8, an
             // upper point, and its reaction 12 brings warning 672.
             s.groups[32] = 0;
             s.groups[40] = 2;
             s.reactions[1] = 0xFF;
             s.reactions[2] = 12;
         },
         {672, 37378, Ends::Linked}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearProject();
        ShutdownDb shutdown = fitting();
        // Each case starts from a pair of DBs that fit each other, so its change is the one thing
        // that can raise a finding; the link after the loop proves that the pair passes unchanged.
        ConfigDb db = defaultConfigDb();
        c.change(shutdown, db);
        linkWithShutdown(db, shutdown);
        expectFinding(c.finding);
    }
    // The fitting DB passes without a line.
    clearProject();
    ASSERT_EQ(linkWithShutdown(defaultConfigDb(), fitting()), 1);
    EXPECT_EQ(report().size(), 1u) << report().front().message << " " << report().front().text;
}

TEST_F(ShutdownChecks, TwoPoleAllocation) {
    // The analog module in module slot 3 (slot 6): XW points 0-1 of the low
    // byte, 0-3 of the high byte; its outputs without group.
    auto setUp = [](ShutdownDb& s, ConfigDb& db) {
        db.identPairs[3] = kAnalog;
        // Indexes 96-111 are the points of slot 6. 0xFE lets them stand without a group, while
        // 0xFF on an output of slot 2 brings error 681 in the rules test.
        for (int p = 0; p < 16; ++p) s.groups[static_cast<size_t>(96 + p)] = 0xFE;
    };
    // A record of list 1 (4 bytes from word 400) or list 2 (8 bytes from
    // word 100): byte 1 the slot / 2, byte 2 the type, byte 3 the point.
    auto record1 = [](ConfigDb& db, int n, int slot, int type, int q) {
        // Record 0 for slot 6, type 1, point 2 becomes the words 0x0300 and 0x0201.
        db.setWords.push_back({static_cast<uint16_t>(400 + 2 * n), static_cast<uint16_t>(slot / 2 << 8)});
        db.setWords.push_back({static_cast<uint16_t>(401 + 2 * n), static_cast<uint16_t>(type | q << 8)});
    };
    // These records are four words long, and the last two keep what the DB002 builder put there.
    auto record2 = [](ConfigDb& db, int n, int slot, int type, int q) {
        db.setWords.push_back({static_cast<uint16_t>(100 + 4 * n), static_cast<uint16_t>(slot / 2 << 8)});
        db.setWords.push_back({static_cast<uint16_t>(101 + 4 * n), static_cast<uint16_t>(type | q << 8)});
    };
    // The first table's points are placed at base + 8 + point, the second's at base + point; base
    // is 45104 for slot 6.
    const int base = 45056 + 8 * 6;
    struct Case {
        const char* what;
        // The first table belongs to the XW word's low byte (points 0-1) and to the outputs from
        // index 96, the second to the high byte (points 0-3) and to the outputs from 96 + 8. So
        // point 2 is the first one refused in the first table and point 4 in the second.
        std::function<void(ShutdownDb&, ConfigDb&)> change;
        std::optional<Finding> finding;
    } cases[] = {
        {"first table: point without XW point", [&](ShutdownDb&, ConfigDb& db) { record1(db, 0, 6, 1, 2); },
         Finding{662, static_cast<uint16_t>(base + 8 + 2), Ends::WithError}},
        {"first table: group not allowed",
         [&](ShutdownDb& s, ConfigDb& db) {
             record1(db, 0, 6, 1, 0);
             // Reaction 5 is not among the module's reaction types.
             s.reactions[2] = 5;
             s.groups[96] = 2;
         },
         Finding{663, 37378, Ends::WithError}},
        {"first table: another slot's record with a grouped output",
         [&](ShutdownDb& s, ConfigDb& db) {
             record1(db, 0, 8, 1, 0);
             s.groups[96] = 0xFF;
         },
         Finding{664, static_cast<uint16_t>(base + 8), Ends::WithError}},
        {"first table: no counterpart", [&](ShutdownDb&, ConfigDb& db) { record1(db, 0, 6, 1, 1); },
         Finding{665, static_cast<uint16_t>(base + 8 + 1), Ends::Linked}},
        {"first table, type 2: a counterpart in the second word",
         [&](ShutdownDb& s, ConfigDb& db) {
             // Type 2 is satisfied by the second of the shutdown DB's words for the slot: 597 + 4
             // x 6 = 621 is the first, 622 the second.
             record1(db, 0, 6, 2, 1);
             s.setWords.push_back({597 + 4 * 6 + 1, 0x0000});
         },
         std::nullopt},
        {"second table: point without XW point",
         [&](ShutdownDb& s, ConfigDb& db) {
             // A second-table case needs a list-1 record as well, since list 2 is not read without
             // one. The word 0x0000 at 621 gives that record its counterpart, so that warning 665
             // stays away.
             record1(db, 0, 6, 1, 0);
             s.setWords.push_back({597 + 4 * 6, 0x0000});
             record2(db, 0, 6, 1, 4);
         },
         Finding{666, static_cast<uint16_t>(base + 4), Ends::WithError}},
        {"second table: group not allowed",
         [&](ShutdownDb& s, ConfigDb& db) {
             record1(db, 0, 6, 1, 0);
             s.setWords.push_back({597 + 4 * 6, 0x0000});
             record2(db, 0, 6, 1, 3);
             s.reactions[2] = 5;
             s.groups[96 + 8] = 2;
         },
         Finding{667, 37378, Ends::WithError}},
        {"second table: another slot's record",
         [&](ShutdownDb& s, ConfigDb& db) {
             record1(db, 0, 6, 1, 0);
             s.setWords.push_back({597 + 4 * 6, 0x0000});
             record2(db, 0, 8, 1, 3);
             s.groups[96 + 8] = 0xFF;
         },
         Finding{668, static_cast<uint16_t>(base + 3), Ends::WithError}},
        {"both tables without counterpart: 669 before 665",
         [&](ShutdownDb&, ConfigDb& db) {
             // Neither record has a counterpart. Both findings are warnings and both appear, the
             // second table's first.
             record1(db, 0, 6, 1, 0);
             record2(db, 0, 6, 1, 2);
         },
         Finding{669, static_cast<uint16_t>(base + 2), Ends::Linked}},
        {"list 2 is not read for an entry whose list-1 record ends",
         [&](ShutdownDb&, ConfigDb& db) { record2(db, 0, 6, 1, 7); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearProject();
        ShutdownDb shutdown = fitting();
        ConfigDb db = defaultConfigDb();
        setUp(shutdown, db);
        c.change(shutdown, db);
        linkWithShutdown(db, shutdown);
        if (c.finding) {
            expectFinding(*c.finding);
        } else {
            EXPECT_EQ(report().size(), 1u) << report().front().message << " " << report().front().text;
        }
        // expectFinding() looks for one message wherever it stands, so the order of the two
        // warnings is checked separately.
        if (c.finding && c.finding->message == 669) {
            const auto lines = report();
            ASSERT_GE(lines.size(), 3u);
            EXPECT_EQ(lines[0].message, 669);
            EXPECT_EQ(lines[1].message, 665);
            EXPECT_EQ(lines[1].position, base + 8);
        }
    }
}

TEST_F(ShutdownChecks, FullTwoPoleListsStayInsideTheirTables) {
    // An analog module in every module slot: 72 records in each list, no
    // end record; the cursors reach the lists' ends with the last slot.
    ConfigDb db = defaultConfigDb();
    db.identPairs.fill(kAnalog);
    // Replaces the queued words instead of adding to them. With analog modules everywhere no slot
    // has test-pulse outputs, hence 0xFFFF in word 550.
    db.setWords = {{4, 1}, {550, 0xFFFF}};
    for (int n = 0; n < 72; ++n) {
        // Eight records for each of the nine module slots; the byte holds slot / 2, so record 71
        // gets 8, meaning slot 16. List 1 then ends at word 400 + 143 = 543, directly before word
        // 544, which has a use of its own.
        const auto slotHalf = static_cast<uint16_t>(n / 8 << 8);
        db.setWords.push_back({static_cast<uint16_t>(400 + 2 * n), slotHalf});
        db.setWords.push_back({static_cast<uint16_t>(401 + 2 * n), 0x0001});  // type 1, point 0
        db.setWords.push_back({static_cast<uint16_t>(100 + 4 * n), slotHalf});
        db.setWords.push_back({static_cast<uint16_t>(101 + 4 * n), 0x0001});
    }
    std::array<uint8_t, 32> reactions{};
    reactions.fill(0xFF);
    reactions[0] = 0;
    ShutdownDb shutdown;
    shutdown.reactions = reactions;
    for (int s = 0; s < 18; s += 2)
        for (int p = 0; p < 16; ++p) shutdown.groups[static_cast<size_t>(16 * s + p)] = 0xFE;
    ASSERT_EQ(linkWithShutdown(db, shutdown), 1) << report().back().message << " " << report().back().text;
    EXPECT_EQ(report().back().message, msg::kEndOfLink);
    // Both warnings show that the two lists were really read, not skipped at an end record.
    EXPECT_TRUE(lineOf(665).has_value());
    EXPECT_TRUE(lineOf(669).has_value());
}

// Damaged data end the link in a way of their own: the last line is 605 as after a good link, but
// there is no linked program. expectFinding() ties 605 to an existing PROJ.SPS and can't serve for
// this.
TEST_F(ShutdownChecks, DamagedDataEndTheLinkWith605) {
    struct Case {
        const char* what;
        std::function<void()> write;
    } cases[] = {
        {"pair list without 0xFFFF",
         [this] {
             ShutdownDb s = fitting();
             s.endPairs = false;
             writeBlock("DB020", shutdownDbFile(20, s));
         }},
        {"a shutdown DB shorter than its data",
         [this] { writeBlock("DB020", dataBlockFile(20, 256, std::vector<uint16_t>(40, 0))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearProject();
        clearMessageLines();
        ConfigDb db = defaultConfigDb();
        // linkWithShutdown() would write a DB020 of its own over the damaged one, so the test sets
        // these DB002 values itself and calls linkWith().
        db.optionBits = kParamsNoBusConfig;
        db.parameterBytes[0] = 20;
        c.write();
        linkWith(db);
        const auto lines = report();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().message, msg::kEndOfLink);
        // Type 08 is a DB and 0x14 is 20.
        EXPECT_EQ(lines.back().block, 0x0814) << "the line names the damaged DB";
        EXPECT_FALSE(projectFileExists("PROJ.SPS"));
    }
}

// ---------------------------------------------------------------------------
// Operands
// ---------------------------------------------------------------------------

TEST_F(ConfigChecks, AllocationTableOperandNotConfiguredStopsBeforeTheBlocks) {
    ConfigDb db = defaultConfigDb();
    uint16_t position = 0;
    // Operands count module slots: A 1.0 is the first output of slot 2. A 2.8 is point 8 of the
    // test-pulse module in slot 4, which has outputs 0-7 only. The report prints points with two
    // digits, hence 2.08.
    for (const char* operand : {"= A 1.0", "= A 2.8"}) {
        const Statement st = stl(operand);
        ASSERT_EQ(insertAllocationEntry(st, "TAG", context(), position, 0), 1) << operand;
    }
    writeBlock("PB001", programBlockFile("PB001", body({})));
    // OB101 calls a block that exists, so a link that got past the allocation table would report a
    // block being linked. The missing line proves that it stopped earlier.
    linkWith(db, body({call("PB001")}));
    expectFinding({613, 0, Ends::WithError, "A 2.08"});
    EXPECT_FALSE(lineOf(msg::kLinkingBlock).has_value());
}

TEST_F(ConfigChecks, StatementOperandCodes) {
    // Inputs DI 8 in slot 0 (byte 0 only), outputs in slot 2, test pulses
    // 0-7 in slot 4, no XW or periphery points, no fieldbus.
    // Without selective shutdown and fieldbus M 115 and the bus units are
    // not allowed (533); the other operands miss their hardware (648).
    struct Case {
        std::vector<const char*> statements;
        int checked;  // the statement with the finding
        uint16_t message;
        // Found as a part of the report text, so "E 9.0" also fits a point printed with two
        // digits. A one-digit point other than 0 has to be written out, as in "A 2.01".
        const char* text;
    } cases[] = {
        {{"U E 9.0", "= A 1.0"}, 0, 533, "E 9.0"},      // 21: not a valid operand
        {{"U M 115.0", "= A 1.0"}, 0, 533, "M 115.0"},  // 21: M 115 without selective shutdown
        {{"U E 33.0", "= A 1.0"}, 0, 533, "E 33.0"},    // 21: a bus unit without fieldbus
        {{"L XW 0", "T AW 1.0"}, 0, 648, "XW 0"},       // 22: no XW point
        {{"U E 0.8", "= A 1.0"}, 0, 648, "E 0.08"},      // 23: no input byte
        {{"U E 0.0", "= A 0.0"}, 1, 648, "A 0.0"},      // 24: no output byte
        {{"L PW 0.0", "T AW 1.0"}, 0, 648, "PW 0"},     // 25: no periphery byte
        {{"U E 0.0", "= A 2.1"}, 1, 648, "A 2.01"},     // 26: a test-pulse output written
        {{"L EW 0.0", "T AW 1.0"}, 0, 648, "EW 0"},     // 35: no second input byte
        {{"L AW 2.0", "T AW 1.0"}, 0, 648, "AW 2"},     // 38: no second output byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statements[static_cast<size_t>(c.checked)]);
        clearProject();
        std::vector<Unit> units;
        for (const char* text : c.statements) {
            const Statement st = stl(text);
            units.push_back({st.code, st.operand});
        }
        linkWith(withModules({{0, kDi8}}), body({units}));
        // Each statement takes one unit, so the position is the header's length plus the
        // statement's index; the cases with checked = 1 show that the fitting statement before it
        // is passed over.
        expectFinding({c.message, static_cast<uint16_t>(g_headerUnits + c.checked), Ends::WithError, c.text});
        if (auto line = lineOf(c.message)) {
            EXPECT_EQ(line->block, 0x8065);
        }
    }
    // The same operands that the hardware has pass.
    clearProject();
    setParameters(kParamsNoShutdownDb | kParamsNoBusConfig);
    std::vector<Unit> fine;
    // Edge points on purpose: E 0.7 is the last input of the DI 8, and A 1.15 the last output of
    // slot 2.
    for (const char* text : {"U E 0.7", "= A 1.15", "L AW 1.0", "T AW 1.0"}) {
        const Statement st = stl(text);
        fine.push_back({st.code, st.operand});
    }
    ASSERT_EQ(linkWith(withModules({{0, kDi8}}), body({fine})), 1) << report().front().text;
}

TEST_F(ConfigChecks, FunctionNumbersOverBothLists) {
    // Type 10: first list 1-40, 50-59; second list 60-69.  The same type
    // without its first list: the second list alone decides.
    const std::vector<std::vector<uint16_t>> funk = {parameterDeclaration(4, 1, "FUNK")};
    std::string withoutFirstList = readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/JEVKF.TXT");
    const std::string firstList = " ;C:1-40,50-59\r\n";
    // erase() throws when the text was not found; the assertion stops the test with a clear
    // message first. The pattern contains the line end CR LF, so the text has to be read
    // unchanged.
    ASSERT_NE(withoutFirstList.find(firstList), std::string::npos);
    withoutFirstList.erase(withoutFirstList.find(firstList), firstList.size());
    // Read before the loop, because the cases write over JEVKF.IND; the same bytes go back at the
    // end.
    const std::string shipped = readFile(programFile("JEVKF.IND"));
    const std::string changed = compiledCatalogue("JEVKF.TXT", withoutFirstList);
    ASSERT_FALSE(changed.empty());
    // Without a shutdown DB the first list alone counts: 55 passes and 65 does not. With options 0
    // the second list counts too, so 65 passes and 70 is in neither. When the type has no first
    // list, the second decides even without a shutdown DB: 65 passes, 5 does not.
    struct Case {
        uint16_t value;
        uint16_t options;
        bool firstListKept;
        bool allowed;
    } cases[] = {
        {5, kParamsNoShutdownDb, true, true},   {55, kParamsNoShutdownDb, true, true},
        {45, kParamsNoShutdownDb, true, false}, {65, kParamsNoShutdownDb, true, false},
        {65, 0, true, true},                    {70, 0, true, false},
        {65, kParamsNoShutdownDb, false, true}, {5, kParamsNoShutdownDb, false, false},
        {70, kParamsNoShutdownDb, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " options " + std::to_string(c.options) +
                     (c.firstListKept ? "" : ", without the first list"));
        clearProject();
        dir.write("JEVKF.IND", c.firstListKept ? shipped : changed);
        // The parameters and DB002 get the same option bits and DB number. 0xFF stands for no
        // shutdown DB; with options 0 it is DB020, which must then exist.
        setParameters(static_cast<uint16_t>(c.options | kParamsNoBusConfig), c.options == 0 ? 20 : 0xFF);
        ConfigDb db = defaultConfigDb();
        db.optionBits = static_cast<uint16_t>(c.options | kParamsNoBusConfig);
        if (c.options == 0) {
            db.parameterBytes[0] = 20;
            std::array<uint8_t, 32> reactions{};
            reactions.fill(0xFF);
            reactions[0] = 0;
            writeBlock("DB020", shutdownDbFile(20, reactions));
        }
        writeBlock("SB255", programBlockFile("SB255", body({}), funk));
        // The call carries the sum over the declarations of the block it calls. The link is
        // expected to succeed in each case, so a number that is not allowed is a warning and shows
        // in the report alone.
        ASSERT_EQ(linkWith(db, body({callWith("SB255", parameterSum(funk), {parameterLine(actual::kKF, c.value)})})),
                  1)
            << report().back().text;
        EXPECT_EQ(lineOf(msg::kFunctionNumberNotAllowed).has_value(), !c.allowed);
    }
    dir.write("JEVKF.IND", shipped);
}

// ---------------------------------------------------------------------------
// The fieldbus
// ---------------------------------------------------------------------------

class BusChecks : public ConfigChecks {
protected:
    void SetUp() override {
        ConfigChecks::SetUp();
        setParameters(kParamsNoShutdownDb, 0xFF, 30);
        // clearProject() deletes DB030 with the rest, so each loop below writes it again after
        // clearing.
        writeBlock("DB030", fieldbusDbFile(30, 0xFFFF, 0));
    }
    // Repeats the values of SetUp() on the DB002 side: no shutdown DB, and DB030 for the fieldbus.
    static ConfigDb busDb002() {
        ConfigDb db = defaultConfigDb();
        db.optionBits = kParamsNoShutdownDb;
        db.parameterBytes[1] = 30;
        return db;
    }
    // Device 33: inputs 0-15 of channel A; outputs 0-7 of channel B,
    // output 5 untested.  Device 40: outputs 0-15 of channel A.
    static BusSummaryData devices() {
        // The masks are pairs for channels A and B, in the order inputs, outputs, untested
        // outputs. Operands number channel B from 16, so its outputs 0-7 are points 16-23, and the
        // untested bit 0x0020 is output 5, operand A 33.21.
        return busData({interleavedBusEntry(33, {0xFFFF, 0}, {0, 0x00FF}, {0, 0x0020}),
                        interleavedBusEntry(40, {0, 0}, {0xFFFF, 0}, {0, 0})});
    }
};

TEST_F(BusChecks, InterruptTable) {
    struct Case {
        const char* what;
        // Address in the high byte, kind from bit 6, point in the lowest bits, and bit 15 for
        // channel B: 33 << 8 | 2 << 6 | 3 is 0x2183, address 33, kind 2, input 3. Addresses 31 and
        // 96 are refused. Kind 0 is placed at 16384 + address, the other findings at the entry.
        uint16_t entry;  // entry 0: OB10
        bool obExists;
        Finding finding;
    } cases[] = {
        {"address 31", 31 << 8 | 2 << 6, true, {630, 28672, Ends::WithError, "OB010"}},
        {"address 96", 96 << 8 | 2 << 6, true, {630, 28672, Ends::WithError}},
        {"OB missing", 33 << 8 | 2 << 6 | 3, false, {633, 28672, Ends::WithError, "OB010"}},
        {"an output point", 33 << 8 | 2 << 6 | 20, true, {637, 28672, Ends::WithError}},
        {"a channel without inputs", 0x8000 | 33 << 8 | 2 << 6 | 1, true, {637, 28672, Ends::WithError}},
        {"kind 0", 33 << 8 | 0 << 6 | 3, true, {634, 16384 + 33, Ends::Linked}},
        {"kind 3", 33 << 8 | 3 << 6 | 3, true, {636, 28672, Ends::Linked}},
        {"unused entry with its OB", 0xFFFF, true, {629, 28672, Ends::Linked}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearProject();
        writeBlock("DB030", fieldbusDbFile(30, 0xFFFF, 0));
        BusSummaryData data = devices();
        std::array<uint16_t, 64> table{};
        // 0xFFFF is an unused entry, so no finding can come from the other 63.
        table.fill(0xFFFF);
        table[0] = c.entry;
        data.interrupts = table;
        SavedBusConfig saved(data);
        if (c.obExists) writeBlock("OB010", programBlockFile("OB010", body({})));
        linkWith(busDb002());
        expectFinding(c.finding);
    }
}

TEST_F(BusChecks, TestBitsAndOperands) {
    // Made once for the whole loop, so what it saves must outlast the clearProject() of each case.
    SavedBusConfig saved(devices());
    auto unit = [](const char* text) {
        const Statement st = stl(text);
        return Unit{st.code, st.operand};
    };
    // The statement checked comes first, a fitting one behind it.
    struct Case {
        const char* statement;
        const char* behind;
        std::optional<uint16_t> message;  // none: the operand is fine
        const char* text;
    } cases[] = {
        {"U E 33.0", "= A 40.3", std::nullopt, ""},
        {"U E 33.16", "= A 40.3", std::nullopt, ""},  // an output of channel B may be read
        {"U E 33.24", "= A 40.3", 648, "E 33.24"},    // 23: neither input nor output
        {"L EB 41.0", "T AB 40.0", 648, "EB 41.0"},   // 24: no device
        {"L XW 256", "T AB 40.0", 648, "XW 256"},     // 22: no XW on the bus
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        clearProject();
        writeBlock("DB030", fieldbusDbFile(30, 0xFFFF, 0));
        linkWith(busDb002(), body({{unit(c.statement), unit(c.behind)}}));
        // The checked statement is the first in the block, so its position is the header's length
        // with nothing added.
        if (c.message) expectFinding({*c.message, static_cast<uint16_t>(g_headerUnits), Ends::WithError, c.text});
        else EXPECT_EQ(report().back().message, msg::kEndOfLink) << report().back().text;
    }
}

TEST_F(BusChecks, AllocationTableOperandsNeedTheirDevicePoints) {
    SavedBusConfig saved(devices());
    struct Case {
        const char* operand;
        // A word operand needs all 16 points of its channel: EW 33.0 is channel A, EW 33.16
        // channel B. Two digits are printed for the point, so E 41.0 is reported as E 41.00.
        std::optional<const char*> notConfigured;  // the text of 613
    } cases[] = {
        {"U E 33.0", std::nullopt},
        {"L EW 33.0", std::nullopt},   // all 16 inputs of channel A
        {"L EW 33.16", "EW 33.16"},    // channel B has no inputs
        {"= A 40.15", std::nullopt},
        {"= A 40.16", "A 40.16"},      // channel B of device 40 has no outputs
        {"U E 41.0", "E 41.00"},       // no device
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operand);
        clearProject();
        // The table is kept in the context and clearProject() doesn't touch it; an operand left
        // from the case before would raise its 613 again.
        clearAllocationTable(context());
        writeBlock("DB030", fieldbusDbFile(30, 0xFFFF, 0));
        uint16_t position = 0;
        ASSERT_EQ(insertAllocationEntry(stl(c.operand), "TAG", context(), position, 0), 1);
        linkWith(busDb002());
        if (c.notConfigured) expectFinding({613, 0, Ends::WithError, *c.notConfigured});
        else EXPECT_EQ(report().back().message, msg::kEndOfLink) << report().back().text;
    }
    clearAllocationTable(context());
}

TEST_F(BusChecks, ConfigurationTestBits) {
    // One line 535 + i per set bit; bit 11 alone lets the link go on.
    for (uint16_t bits : {uint16_t{0x0800}, uint16_t{0x0801}}) {
        SCOPED_TRACE(bits);
        clearProject();
        writeBlock("DB030", fieldbusDbFile(30, 0xFFFF, 0));
        BusSummaryData data = devices();
        data.testBits = bits;
        SavedBusConfig saved(data);
        linkWith(busDb002());
        ASSERT_TRUE(lineOf(546).has_value());
        EXPECT_EQ(lineOf(535).has_value(), bits == 0x0801);
        // Bit i is reported as 535 + i, so 0x0801 gives 535 and 546. Bit 0 makes it an error, yet
        // both bits are reported before the link ends, and 546 is the last line.
        EXPECT_EQ(report().back().message, bits == 0x0801 ? 546 : msg::kEndOfLink);
        EXPECT_EQ(projectFileExists("PROJ.SPS"), bits == 0x0800);
    }
}

TEST_F(BusChecks, UntestedOutputsInTheReportAndItsPrintout) {
    SavedBusConfig saved(devices());
    auto unit = [](const char* text) {
        const Statement st = stl(text);
        return Unit{st.code, st.operand};
    };
    // The allocation table names the untested output; OB101 writes it, a
    // byte of device 40 and many bits of device 40.
    uint16_t position = 0;
    // Puts the untested output into the allocation table, which is reported apart from the
    // statement that writes it.
    ASSERT_EQ(insertAllocationEntry(stl("= A 33.21"), "VALVE", context(), position, 0), 1);
    std::vector<Unit> statements = {unit("U E 33.0"), unit("= A 33.21")};
    // Sixteen bits, A 33.21 and the byte AB 40.00 make 18 entries. At page width 80 a row takes
    // seven, so the list wraps twice, into rows of 7, 7 and 4.
    for (int p = 0; p < 16; ++p) statements.push_back(unit(("= A 40." + std::to_string(p)).c_str()));
    statements.push_back(unit("L EB 33.0"));
    statements.push_back(unit("T AB 40.0"));
    g_printOutputKind = kPrintToProgramFile;
    session().pageWidth = 80;
    session().pageLength = 60;
    // Without header and footer no page text can fall between the lines compared below.
    session().hardcopyHeader = 0;
    session().hardcopyFooter = 0;
    std::strcpy(g_printDeviceName, "REPORT.PRN");
    writeRootBlocks(body({statements}), busDb002());
    feedKeys({kF8, kF9});
    ASSERT_EQ(link(100), 1) << report().back().position << report().back().text;
    std::vector<std::string> untested;
    for (const auto& line : report())
        if (line.message == msg::kUntestedBusOutput) untested.push_back(line.text);
    // The first line comes from the allocation table and names no block, the second from the
    // statement in OB101. The printed list below still has A 33.21 just once.
    EXPECT_EQ(untested, (std::vector<std::string>{"Untested output A 33.21 is used.",
                                                  "Untested output A 33.21 in OB101 is used."}));
    const std::string printed = readFile(dir.file("REPORT.PRN"));
    const std::string lists =
        "Keyralink Outputs\r\n"
        "-----------------\r\n"
        "The following Keyralink outputs are used in the program:\r\n"
        "        A 33.21, A 40.00, A 40.01, A 40.02, A 40.03, A 40.04, A 40.05,\r\n"
        "        A 40.06, A 40.07, A 40.08, A 40.09, A 40.10, A 40.11, A 40.12,\r\n"
        "        A 40.13, A 40.14, A 40.15, AB 40.00\r\n"
        "\r\n"
        "The following UNTESTED outputs are used in the program:\r\n"
        "        A 33.21\r\n";
    std::string trimmed;
    // Cuts trailing blanks line by line, so that padding in the printout doesn't matter to the
    // comparison. A last line without CR LF is taken up to the end of the text, and at then passes
    // the size and ends the loop.
    for (size_t at = 0; at < printed.size();) {
        size_t end = printed.find("\r\n", at);
        if (end == std::string::npos) end = printed.size();
        std::string l = printed.substr(at, end - at);
        while (!l.empty() && l.back() == ' ') l.pop_back();
        trimmed += l + "\r\n";
        at = end + 2;
    }
    EXPECT_NE(trimmed.find(lists), std::string::npos) << trimmed;
}

TEST_F(BusChecks, NoOutputsUsedSaysSo) {
    SavedBusConfig saved(devices());
    const Statement input = stl("U E 33.0");
    const Statement tested = stl("= A 40.3");
    struct Case {
        const char* what;
        std::vector<Unit> statements;
        // With no bus output at all, one sentence replaces the list and the sentence on untested
        // outputs is missing too. That one appears when outputs are used but each of them is
        // tested.
        bool usedList, untestedSentence;
    } cases[] = {
        {"no bus output", {}, false, false},
        {"no untested bus output", {Unit{input.code, input.operand}, Unit{tested.code, tested.operand}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearProject();
        writeBlock("DB030", fieldbusDbFile(30, 0xFFFF, 0));
        g_printOutputKind = kPrintToProgramFile;
        session().pageWidth = 80;
        session().pageLength = 60;
        session().hardcopyHeader = 0;
        session().hardcopyFooter = 0;
        std::strcpy(g_printDeviceName, "REPORT.PRN");
        // The printout is not in the project directory that clearProject() empties; without this
        // the second case could be judged by the first one's text.
        std::remove(dir.file("REPORT.PRN").c_str());
        writeRootBlocks(body({c.statements}), busDb002());
        feedKeys({kF8, kF9});
        ASSERT_EQ(link(100), 1);
        const std::string printed = readFile(dir.file("REPORT.PRN"));
        EXPECT_EQ(printed.find("No Keyralink outputs are used in the program.") == std::string::npos, c.usedList);
        EXPECT_EQ(printed.find("No UNTESTED outputs are used in the program.") != std::string::npos,
                  c.untestedSentence);
        // The eight blanks are the indent of a list row, so this finds A 40.03 as the first entry
        // of the list, not in a sentence.
        EXPECT_EQ(printed.find("        A 40.03") != std::string::npos, c.usedList);
    }
}

}  // namespace
