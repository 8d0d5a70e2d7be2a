// The project linker: the linked program file and its CRC, the link
// order, the stops and warnings, the old program kept on every failure,
// the command words.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "buscfg/buscfg.h"
#include "ctrlcfg/ctrlcfg.h"
#include "lang/lang.h"
#include "link/link.h"
#include "link/linker.h"
#include "link/messages.h"
#include "catalogues.h"
#include "indexfixture.h"
#include "linkproject.h"
#include "stlblock.h"
#include "platform/files.h"
#include "shell/filewords.h"
#include "shell/sharedstate.h"
#include "ui/ui.h"

using namespace testing_support;
using namespace testing_support::keys;

namespace {

const plat::InputEvent kF9 = nav(67);
// The structure check's message for a fourth nested bracket.
constexpr uint16_t kFourthBracketStructureError = 278;

// One image of the linked program file.
struct LinkedImage {
    // Rebuilt by nameOfImage from the image's own identity word, so it shows what the linker
    // stored and not what the test asked for.
    std::string name;  // "OB101"
    // The whole image, its 36-byte header included, in the byte order of the linked file.
    std::string bytes;
};

// Word 3 of the image is the identity: the type in the high byte, the number in the low byte.
// 0x2001 gives 0x20 and 1, so "PB001". A high byte outside the four cases is named as a DB.
std::string nameOfImage(const std::string& image) {
    const uint16_t identity = wordAt(image, 6);
    const char* type = "DB";
    switch (identity >> 8) {
    case 0x80: type = "OB"; break;
    case 0x40: type = "FB"; break;
    case 0x20: type = "PB"; break;
    case 0x10: type = "SB"; break;
    default: break;
    }
    // Two letters, at most three digits (the mask keeps the number to 255) and the end byte take 6
    // of the 8 bytes.
    char name[8];
    std::snprintf(name, sizeof name, "%s%03u", type, identity & 0xFFu);
    return name;
}

// The images behind the 64-byte head, each as long as its word 9 says.
std::vector<LinkedImage> imagesOf(const std::string& file) {
    std::vector<LinkedImage> images;
    // The first image starts behind two heads of 32 bytes each: the program file header and the
    // link header.
    size_t at = 64;
    // A whole 36-byte header must fit before word 9, at byte 18 of it, is read.
    while (at + 36 <= file.size()) {
        // Word 9 counts units of 4 bytes with the header included: a bare header is 9 units, 36
        // bytes.
        const size_t bytes = 4u * wordAt(file, at + 18);
        // A length of 0 would never move the position on, and one past the end would give a cut
        // image. Either fails the test and ends the walk, with the images found so far returned.
        if (bytes == 0 || at + bytes > file.size()) {
            ADD_FAILURE() << "image at " << at << " runs past the file";
            break;
        }
        const std::string image = file.substr(at, bytes);
        images.push_back({nameOfImage(image), image});
        at += bytes;
    }
    return images;
}

// The names in file order, so that a comparison with a list checks the link order as well as the
// set of blocks.
std::vector<std::string> namesOf(const std::vector<LinkedImage>& images) {
    std::vector<std::string> names;
    for (const auto& image : images) names.push_back(image.name);
    return names;
}

// The image of a block file: its bytes behind the file header, as long as
// its word 9 says.
std::string imageOfFile(const std::string& file) { return file.substr(32, 4u * wordAt(file, 32 + 18)); }

using SavedLine = ReportLine;

// The fixture of the tests that link a whole project. The helpers read everything back from the
// files in the project folder, so a result is judged by what the linker left on disk.
class Linking : public LinkProjectFixture {
protected:
    // A link of command 100 whose report is left with F9 (saved, nothing
    // loaded): the result, the report saved.
    uint16_t linkAndLeave() {
        // The key has to be queued before the link starts, since the link itself shows the report
        // and waits there.
        feedKeys({kF9});
        return link(100);
    }
    std::vector<SavedLine> report() { return linkReportLines(readProjectFile("BINDER.PRO")); }
    // The last line of the saved report (an error line ends the link).
    SavedLine lastLine() {
        const auto lines = report();
        // An empty report gives an empty line instead of reading the back of an empty vector; the
        // caller's comparison of the message then fails in the ordinary way.
        return lines.empty() ? SavedLine{} : lines.back();
    }
    bool hasLine(uint16_t message) {
        // The report is read from disk again at each call, so the answer belongs to the latest
        // link that saved one.
        for (const auto& line : report())
            if (line.message == message) return true;
        return false;
    }
    // Every file of the project directory but BINDER.PRO, by name.
    std::map<std::string, std::string> projectFiles() {
        std::map<std::string, std::string> files;
        // Subfolders are not entered. BINDER.PRO is left out because a failed link writes its
        // report too, so its presence says nothing about files left behind.
        for (const auto& entry : std::filesystem::directory_iterator(projectFile("")))
            if (entry.path().filename() != "BINDER.PRO")
                files[entry.path().filename().string()] = readProjectFile(entry.path().filename().string());
        return files;
    }
};

// ---------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------

TEST_F(Linking, FileHoldsHeadAndImagesAsStoredWithTheControllersCrc) {
    // OB101 refers to PB001 and then PB002, and PB001 to DB010 and then PB002. All references of
    // OB101 count before those of PB001, so PB002 stands ahead of DB010 in the order expected
    // below.
    writeRootBlocks(body({call("PB001"), call("PB002")}));
    writeBlock("PB001", programBlockFile("PB001", body({{openDb(10)}, call("PB002")})));
    writeBlock("PB002", programBlockFile("PB002", body({})));
    writeBlock("DB010", dataBlockFile(10, 2, {0x1111, 0x2222, 0x3333}));
    writeBlock("PB009", programBlockFile("PB009", body({})));  // never called
    ASSERT_EQ(linkAndLeave(), 1);
    const std::string file = linkedFile();
    ASSERT_GE(file.size(), 64u);

    // The program file header, then the link header.
    EXPECT_EQ(file.substr(0, 4), "04A0");
    EXPECT_EQ(file.substr(32, 8), "PROJ    ");
    // From here offsets count within the link header: head[30] and head[31], the CRC, are bytes 62
    // and 63 of the file.
    const uint8_t* head = reinterpret_cast<const uint8_t*>(file.data()) + 32;
    EXPECT_EQ(getWord(head + 14), g_controllerParams.controllerType);
    EXPECT_EQ(getWord(head + 16), g_controllerParams.configFormat);
    EXPECT_EQ(getWord(head + 18), g_controllerParams.optionBits);
    EXPECT_EQ(head[20], g_controllerParams.shutdownDb);
    EXPECT_EQ(head[21], g_controllerParams.busDb);
    EXPECT_EQ(head[13], 0) << "no fieldbus";
    for (int b : {22, 23, 24, 25, 26, 27, 28, 29}) EXPECT_EQ(head[b], 0) << "byte " << b;

    // DB002 and OB101 first, then the blocks in the order of their first
    // reference; PB002, called twice, once.
    const auto images = imagesOf(file);
    EXPECT_EQ(namesOf(images), (std::vector<std::string>{"DB002", "OB101", "PB001", "PB002", "DB010"}));
    // One CRC runs over all images in file order: it starts at 0xFFFF and each image takes the
    // value the one before left. A change in the link order therefore changes the CRC even when
    // the blocks stay the same.
    uint16_t crc = 0xFFFF;
    for (const auto& image : images) {
        SCOPED_TRACE(image.name);
        // The image must equal the block file's bytes behind its 32-byte file header; the
        // controller's byte order is applied for the CRC alone and not to what is stored.
        EXPECT_EQ(image.bytes, imageOfFile(readProjectFile(image.name + ".BIN"))) << "as stored";
        // The letter D picks the data block rule, in which only the header's words are swapped and
        // the data goes in as stored.
        crc = controllerCrc(controllerOrder(image.bytes, image.name[0] == 'D'), crc);
    }
    EXPECT_EQ(head[30] << 8 | head[31], crc) << "high byte first";
    EXPECT_EQ(g_linkCrc[0], head[30]);
    EXPECT_EQ(g_linkCrc[1], head[31]);
    // The CRC fills the first two bytes of the global and the other two stay zero.
    EXPECT_EQ(g_linkCrc[2] | g_linkCrc[3], 0);
    // The stamp kept in memory is the one written to the file, words 4 and 5 of the link header.
    EXPECT_EQ(g_linkStamp[0], getWord(head + 8));
    EXPECT_EQ(g_linkStamp[1], getWord(head + 10));
    EXPECT_EQ(getLinkedProgramState(), 1);
    EXPECT_EQ(words.word[8], 1);
    // The unlinked block is named; the report ends with 605.
    EXPECT_TRUE(hasLine(msg::kNotLinked));
    // The line for the block that was not linked comes first in this report, as nothing else gives
    // a warning.
    EXPECT_NE(report().front().text.find("PB009"), std::string::npos);
    EXPECT_EQ(lastLine().message, msg::kEndOfLink);
}

TEST_F(Linking, SameProjectGivesTheSameCrcAndCheckModeTellsIt) {
    writeRootBlocks(body({call("PB001")}));
    writeBlock("PB001", programBlockFile("PB001", body({{openDb(10)}})));
    writeBlock("DB010", dataBlockFile(10, 1, {0xABCD}));
    ASSERT_EQ(linkAndLeave(), 1);
    const std::string first = linkedFile();
    // With the state at 1 the next link would first ask whether to link again, and the queued F9
    // would meet that question instead of the report.
    setLinkedProgramState(0);
    ASSERT_EQ(linkAndLeave(), 1);
    const std::string second = linkedFile();
    // The CRC bytes and everything behind the 64-byte head are compared. The rest of the head is
    // left out, as it holds the stamp words, which belong to the single link.
    EXPECT_EQ(first.substr(32 + 30, 2), second.substr(32 + 30, 2));
    EXPECT_EQ(first.substr(64), second.substr(64));

    // Check mode: the CRC in word 5, no file left, nothing of the
    // project's state changed.
    const uint16_t stamp[2] = {g_linkStamp[0], g_linkStamp[1]};
    words = CommandWords{};
    // No key is queued here: check mode gives its result in the command words and does not wait in
    // a report.
    EXPECT_EQ(link(7), 1);
    // The bytes go through uint8_t first because char may be signed: 0xAB would otherwise widen to
    // 0xFFAB and spoil the high byte.
    EXPECT_EQ(words.word[5], static_cast<uint16_t>(static_cast<uint8_t>(second[62]) << 8 | static_cast<uint8_t>(second[63])));
    EXPECT_FALSE(projectFileExists("PROJ._SS"));
    EXPECT_EQ(linkedFile(), second);
    EXPECT_EQ(g_linkStamp[0], stamp[0]);
    EXPECT_EQ(g_linkStamp[1], stamp[1]);
    EXPECT_EQ(getLinkedProgramState(), 1);
}

TEST(ProgramCrc, DataBlocksTakeOnlyTheirHeaderWordsSwapped) {
    // A header of 36 bytes and 8 bytes of content: the content is where the two block kinds
    // differ.
    std::string image(36 + 8, '\0');
    // The step 7 makes neighbouring bytes differ, so swapping the two bytes of a word shows in the
    // CRC. With equal bytes the last comparison, that the two kinds differ, would prove nothing.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + 1);
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
    const uint16_t asProgram = programCrcOfImage(0xFFFF, bytes, image.size(), 36, false);
    const uint16_t asData = programCrcOfImage(0xFFFF, bytes, image.size(), 36, true);
    EXPECT_EQ(asProgram, controllerCrc(controllerOrder(image, false)));
    EXPECT_EQ(asData, controllerCrc(controllerOrder(image, true)));
    EXPECT_NE(asProgram, asData);
    // A fixed value for a fixed string ties down the helper that all the comparisons rest on;
    // without it the helper and the linker could share a mistake and still agree.
    EXPECT_EQ(controllerCrc("123456789"), 0xAEE7) << "the tests' own CRC";

    // Every length, odd ones too, around the steps of several bytes at once,
    // from several start values.
    for (size_t size = 0; size <= 53; ++size)
        for (uint16_t start : {0xFFFF, 0x0000, 0x1234}) {
            SCOPED_TRACE(std::to_string(size) + " " + std::to_string(start));
            // The image holds 44 bytes, so longer parts are filled up with a fixed byte: size 53
            // is the image and 9 more. The inner minimum and the test on size keep both lengths
            // from running past the image or below zero.
            const std::string part = image.substr(0, std::min(size, image.size())) + std::string(size > 44 ? size - 44 : 0, '\x5C');
            const auto* p = reinterpret_cast<const uint8_t*>(part.data());
            // The start value is passed to both sides, which matters because the linker goes on
            // from one block's CRC into the next.
            EXPECT_EQ(programCrcOfImage(start, p, part.size(), 36, false),
                      controllerCrc(controllerOrder(part, false), start));
            EXPECT_EQ(programCrcOfImage(start, p, part.size(), 36, true),
                      controllerCrc(controllerOrder(part, true), start));
        }
}

// The check word and the program CRC taken in one pass over a block as its
// file holds it: the check word as the 0x1201 CRC of the header's words
// high byte first without word 5 and then of the rest (a program block's
// words high byte first, a data block's bytes as stored), the program CRC
// as the block's own, for every length around the steps of several bytes.
TEST(ProgramCrc, CheckWordAndProgramCrcInOnePass) {
    for (const bool dataBlock : {false, true})
        for (size_t units = 9; units <= 30; ++units) {
            SCOPED_TRACE(std::to_string(units) + (dataBlock ? " units, data block" : " units"));
            std::string image(4 * units, '\0');
            // The number of units is added in, so each length has its own contents and not just a
            // longer piece of the same bytes.
            for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 13 + units);
            std::string checked;
            const std::string swapped = controllerOrder(image, dataBlock);
            // Byte 10 is where word 5 begins, the check word itself, which cannot be part of its
            // own sum. At 9 units, 34 of the 36 bytes remain.
            for (size_t i = 0; i < image.size(); i += 2)
                if (i != 10) checked += swapped.substr(i, 2);
            const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
            const BlockCrcs crcs = failSafeBlockCrcs(0x1234, bytes, image.size(), dataBlock);
            // The check word starts from 0 while the program CRC starts from the 0x1234 passed in:
            // the start value must reach one of the two results and leave the other alone.
            EXPECT_EQ(crcs.checkWord, crc1201(0, checked));
            EXPECT_EQ(crcs.program, controllerCrc(swapped, 0x1234));
        }
}

// ---------------------------------------------------------------------------
// The link order
// ---------------------------------------------------------------------------

TEST_F(Linking, LinkOrderOfProjects) {
    struct Case {
        const char* what;
        std::vector<std::string> blocks;  // besides OB101 and DB002
        std::vector<Unit> ob101;
        bool shutdown;
        // One byte for each OB from OB200 on; 0xFF marks an OB that is not used.
        std::array<uint8_t, 32> shutdownBytes;
        bool fieldbus;
        std::vector<std::string> order;
    };
    // Bytes 0 and 1 differ from 0xFF, so OB200 and OB201 are wanted. OB202 is written to the
    // project as well but must stay out, which shows that the bytes decide and not the files
    // present.
    std::array<uint8_t, 32> bytes{};
    bytes.fill(0xFF);
    bytes[0] = 0;
    bytes[1] = 3;
    bytes[2] = 0xFF;  // OB202 not used
    // In the fieldbus case DB030 names DB031 and DB032, and DB032 leads on to DB033, whose 0 ends
    // the chain. OB007 is linked there though nothing calls it, while the first case, without the
    // fieldbus, leaves the same OB out.
    const Case cases[] = {
        {"optional OBs without the fieldbus, others not",
         {"OB120", "OB128", "OB007", "PB001"},
         body({call("PB001")}),
         false,
         {},
         false,
         {"DB002", "OB101", "OB120", "OB128", "PB001"}},
        {"system DBs are never appended by reference",
         {"DB000", "DB001", "DB003", "DB004", "DB005", "DB009", "DB011"},
         body({{openDb(0), openDb(1), openDb(3), openDb(4), openDb(5), openDb(9), openDb(11)}}),
         false,
         {},
         false,
         {"DB002", "OB101", "DB011"}},
        {"shutdown OBs by their bytes, then the shutdown DB",
         {"OB200", "OB201", "OB202", "DB020"},
         body({}),
         true,
         bytes,
         false,
         {"OB200", "OB201", "DB020", "DB002", "OB101"}},
        {"with the fieldbus: the bus DB, successor, chain, every OB",
         {"DB030", "DB031", "DB032", "DB033", "OB007", "OB120", "PB001"},
         body({call("PB001")}),
         false,
         {},
         true,
         {"DB002", "OB101", "DB030", "DB031", "DB032", "DB033", "OB007", "OB120", "PB001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Blocks left by the case before would change the order: an OB120 still in the folder
        // would be linked although this case does not list it.
        for (const auto& entry : std::filesystem::directory_iterator(projectFile("")))
            std::filesystem::remove(entry.path());
        ConfigDb db = defaultConfigDb();
        // Both bits say that something is absent, so the plain project sets them and a case clears
        // the bit of what it brings along.
        uint16_t options = kParamsNoShutdownDb | kParamsNoBusConfig;
        if (c.shutdown) {
            options &= static_cast<uint16_t>(~kParamsNoShutdownDb);
            db.parameterBytes[0] = 20;
        }
        if (c.fieldbus) {
            options &= static_cast<uint16_t>(~kParamsNoBusConfig);
            db.parameterBytes[1] = 30;
        }
        db.optionBits = options;
        // The controller's parameters and DB002 must tell the same story about the shutdown DB;
        // where they differ, the link stops before the report opens.
        setParameters(options, c.shutdown ? 20 : 0xFF, c.fieldbus ? 30 : 0xFF);
        writeRootBlocks(c.ob101, db);
        for (const std::string& name : c.blocks) {
            // The DBs with a set layout are picked by name before the general test for a D, which
            // would otherwise write them as ordinary data blocks without their references.
            if (name == "DB020") writeBlock(name, shutdownDbFile(20, c.shutdownBytes));
            else if (name == "DB030") writeBlock(name, fieldbusDbFile(30, 31, 32));
            else if (name == "DB032") writeBlock(name, chainDbFile(32, 33));
            else if (name == "DB033") writeBlock(name, chainDbFile(33, 0));
            else if (name[0] == 'D') writeBlock(name, dataBlockFile(blockIdentity(name) & 0xFF, 1, {1}));
            else writeBlock(name, programBlockFile(name, body({})));
        }
        setLinkedProgramState(0);
        // The report's last line is printed on a failure, since an error line ends the link and so
        // names the reason.
        ASSERT_EQ(linkAndLeave(), 1) << lastLine().message << " " << lastLine().text;
        const std::string file = linkedFile();
        EXPECT_EQ(namesOf(imagesOf(file)), c.order);
        EXPECT_EQ(static_cast<uint8_t>(file[32 + 13]), c.fieldbus ? 0x0B : 0);
    }
}

// ---------------------------------------------------------------------------
// Stops and warnings
// ---------------------------------------------------------------------------

// Stops before the report opens: a message, result 0, no file.
TEST_F(Linking, StopsBeforeTheReport) {
    struct Case {
        const char* what;
        // Prepares the project and the parameters so that one condition is broken; it runs after
        // the loop has set the defaults and may override them.
        std::function<void(Linking&)> set;
        uint16_t message;
    };
    // Builds a DB002 of four words for each format unit, all zero but word 6, which takes the
    // option: 200 units make 800 words.
    auto shortDb = [](uint16_t formatUnits, uint16_t option) {
        std::vector<uint16_t> data(4u * formatUnits, 0);
        data[6] = option;
        return dataBlockFile(2, formatUnits, data);
    };
    const Case cases[] = {
        {"no OB101", [this](Linking&) { writeBlock("DB002", configDbFile(defaultConfigDb())); }, msg::kOb101Missing},
        {"no DB002", [this](Linking&) { writeBlock("OB101", programBlockFile("OB101", body({}))); }, msg::kDb002Missing},
        {"OB101's header not sound",
         [this](Linking&) {
             writeRootBlocks();
             // The file is named for OB101 but its header says OB102. It is written after the root
             // blocks, so it replaces the good OB101.
             writeBlock("OB101", programBlockFile("OB102", body({})));
         },
         msg::kOb101HeaderNotSound},
        {"DB002 of 800 configuration bytes",
         [&](Linking&) {
             writeRootBlocks();
             writeBlock("DB002", shortDb(200, 0xFFFF));
         },
         msg::kDb002NotUsable},
        {"DB002 without its shutdown bit",
         [this](Linking&) {
             ConfigDb db = defaultConfigDb();
             // The bit for no shutdown DB is missing in DB002, while the parameters set by the
             // loop still carry it.
             db.optionBits = kParamsNoBusConfig;
             writeRootBlocks({kBlockEndUnit}, db);
         },
         msg::kDb002NotUsable},
        {"a shutdown DB that DB002 does not name",
         [this](Linking&) {
             // The parameters name DB 20 as the shutdown DB and DB002 names 21. The link stops on
             // the two numbers, with neither block in the project.
             setParameters(kParamsNoBusConfig, 20);
             ConfigDb db = defaultConfigDb();
             db.optionBits = kParamsNoBusConfig;
             db.parameterBytes[0] = 21;
             writeRootBlocks({kBlockEndUnit}, db);
         },
         msg::kShutdownOptionDisagrees},
        {"the shutdown DB missing",
         [this](Linking&) {
             setParameters(kParamsNoBusConfig, 20);
             ConfigDb db = defaultConfigDb();
             db.optionBits = kParamsNoBusConfig;
             // Here both sides agree on DB 20, so the link gets past the comparison and stops at
             // the file that is not there.
             db.parameterBytes[0] = 20;
             writeRootBlocks({kBlockEndUnit}, db);
         },
         msg::kShutdownDbMissing},
        {"a type the catalogue lacks",
         [this](Linking&) {
             writeRootBlocks();
             g_controllerParams.controllerType = 99;
         },
         msg::kTypeNotInCatalogue},
        {"a damaged type catalogue",
         [this](Linking&) {
             writeRootBlocks();
             // The catalogues lie in the fixture's directory and not in the project folder, so
             // emptying the project does not undo this.
             dir.write("JEVKF.IND", "damaged");
         },
         msg::kTypeNotInCatalogue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : std::filesystem::directory_iterator(projectFile("")))
            std::filesystem::remove(entry.path());
        // Written anew for each case, so that a catalogue changed by one case does not reach the
        // next.
        writeShippedCatalogues(dir.path());
        setParameters(kParamsNoShutdownDb | kParamsNoBusConfig);
        c.set(*this);
        // Without this a message from the case before could be taken for this one's.
        clearMessageLines();
        // No key is queued, as these stops come before the report would wait for one.
        EXPECT_EQ(link(100), 0);
        EXPECT_EQ(lastMessageNumber(), c.message);
        EXPECT_FALSE(projectFileExists("PROJ.SPS"));
        EXPECT_EQ(getLinkedProgramState(), 0);
    }
}

// Error lines end the link in the report: the line's message and
// position; no file.
TEST_F(Linking, ErrorLinesEndTheLink) {
    const std::vector<std::vector<uint16_t>> declarations = {parameterDeclaration(1, 1, "EIN")};
    // A call carries the sum of the parameters it was written for, and the linker compares it with
    // the block's declarations. The cases below pass a wrong count with a matching sum, and a
    // matching count with a sum one too high.
    const uint16_t sum = parameterSum(declarations);
    const std::vector<std::vector<uint16_t>> twoDeclarations = {parameterDeclaration(1, 1, "EIN"),
                                                                parameterDeclaration(1, 1, "ZWEI")};
    struct Case {
        const char* what;
        std::vector<Unit> ob101;
        std::function<void(Linking&)> more;
        uint16_t message;
        // Counted in units of 4 bytes from the start of the block. The header takes units 0 to 8,
        // so the first statement is at 9 and the fourth bracket in a row at 9 + 3 = 12.
        uint16_t position;  // 0xFFFF: not checked
    };
    const Case cases[] = {
        {"a called block missing", body({call("PB005")}), {}, msg::kCalledBlockMissing, 9},
        {"an opened DB missing", body({{openDb(12)}}), {}, msg::kDataBlockMissing, 9},
        {"a damaged block",
         body({call("PB001")}),
         [this](Linking&) { writeBlock("PB001", programBlockFile("PB001", body({})).substr(0, 60)); },
         318,
         9},
        {"a header not sound",
         body({call("PB001")}),
         [this](Linking&) { writeBlock("PB001", programBlockFile("PB002", body({}))); },
         msg::kBlockHeaderNotSound,
         9},
        // A byte of the statements or of the data changed behind the check
        // word's back.
        {"a check word that does not fit the statements",
         body({call("PB001")}),
         [this](Linking&) {
             std::string file = programBlockFile("PB001", body({{{0x0000, 0}, {0x0000, 0}}}));
             // The builder has already set the check word. Byte 32 + 36 + 1 = 69 lies in the first
             // statement, behind the file header and the block header, so the headers stay intact
             // and the check word alone can tell.
             file[32 + 4 * 9 + 1] ^= 0x01;
             writeBlock("PB001", file);
         },
         msg::kBlockHeaderNotSound,
         9},
        {"a check word that does not fit the data",
         body({{openDb(12)}}),
         [this](Linking&) {
             std::string file = dataBlockFile(12, 1, {1, 2, 3, 4});
             // The last byte of the file belongs to the data, so this is the same test for a data
             // block.
             file[file.size() - 1] ^= 0x40;
             writeBlock("DB012", file);
         },
         msg::kBlockHeaderNotSound,
         9},
        // The structure check finds the fourth bracket of a fail-safe block
        // before the pass does: its message ends the link.
        {"a fourth open bracket",
         body({{kOpenBracket, kOpenBracket, kOpenBracket, kOpenBracket, kCloseBracket, kCloseBracket,
                kCloseBracket, kCloseBracket}}),
         {},
         kFourthBracketStructureError,
         12},
        {"a call with fewer parameters than declared",
         body({callWith("FB001", parameterSum(twoDeclarations), {{0x0100, 0}})}),
         [&](Linking&) { writeBlock("FB001", programBlockFile("FB001", body({}), twoDeclarations)); },
         msg::kCallParametersDoNotFit,
         9},
        {"a call whose parameter sum differs",
         body({callWith("FB001", static_cast<uint16_t>(sum + 1), {{0x0100, 0}})}),
         [&](Linking&) { writeBlock("FB001", programBlockFile("FB001", body({}), declarations)); },
         msg::kCallParametersDoNotFit,
         9},
        {"a shutdown OB missing", body({}),
         [this](Linking&) {
             setParameters(kParamsNoBusConfig, 20);
             ConfigDb db = defaultConfigDb();
             db.optionBits = kParamsNoBusConfig;
             db.parameterBytes[0] = 20;
             writeBlock("DB002", configDbFile(db));
             std::array<uint8_t, 32> bytes{};
             bytes.fill(0xFF);
             // OB200 and OB201 are wanted by their bytes, but neither is written to the project.
             bytes[0] = 0;
             bytes[1] = 2;
             writeBlock("DB020", shutdownDbFile(20, bytes));
         },
         msg::kShutdownBlockMissing,
         28672},
        {"DB002's modules unknown to the type", body({}),
         [this](Linking&) {
             ConfigDb db = defaultConfigDb();
             // A pair of numbers the type catalogue does not list; everything else in DB002 stays
             // at its defaults.
             db.identPairs[0] = {0x7777, 0x7777};
             writeBlock("DB002", configDbFile(db));
         },
         msg::kDb002ModulesDoNotFit,
         0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : std::filesystem::directory_iterator(projectFile("")))
            std::filesystem::remove(entry.path());
        setParameters(kParamsNoShutdownDb | kParamsNoBusConfig);
        writeRootBlocks(c.ob101);
        // It runs after the root blocks are written, so that a case can replace DB002. A case with
        // nothing to add holds an empty function, and calling that would throw.
        if (c.more) c.more(*this);
        // Unlike the stops before the report, these errors come with the report open, so F9 is
        // needed to leave it.
        EXPECT_EQ(linkAndLeave(), 0);
        const SavedLine line = lastLine();
        EXPECT_EQ(line.message, c.message) << line.text;
        if (c.position != 0xFFFF) {
            EXPECT_EQ(line.position, c.position);
        }
        EXPECT_FALSE(projectFileExists("PROJ.SPS"));
        EXPECT_EQ(getLinkedProgramState(), 0);
        // Word 8 tells the caller whether a program was linked; here it must agree with the result
        // 0.
        EXPECT_EQ(words.word[8], 0);
    }
}

TEST_F(Linking, InterfaceNumberWarningsLetTheLinkGoOn) {
    const std::vector<std::vector<uint16_t>> ssnr = {parameterDeclaration(4, 1, "SSNR")};
    // The calls must carry the right sum, or the link would end on parameters that do not fit
    // before it could warn about the numbers.
    const uint16_t sum = parameterSum(ssnr);
    auto ssnrCall = [&](uint16_t v) { return callWith("SB255", sum, {parameterLine(actual::kKF, v)}); };
    // The first 5 is in order and the second gives the warning of a number used twice. 0 is out of
    // range and 300 lies above 255, so four calls give three warnings, in the order of the calls.
    writeRootBlocks(body({ssnrCall(5), ssnrCall(5), ssnrCall(0), ssnrCall(300)}));
    writeBlock("SB255", programBlockFile("SB255", body({}), ssnr));
    ASSERT_EQ(linkAndLeave(), 1) << lastLine().text;
    std::vector<std::pair<uint16_t, std::string>> warnings;
    // Continuation lines (two blanks first) joined to their line.
    for (const auto& line : report()) {
        if (line.message == msg::kEndOfLink) continue;
        // One of the two leading blanks is kept as the gap between words, so a text broken over
        // two lines reads as one and the searches below do not depend on where the line broke.
        if (line.text.rfind("  ", 0) == 0 && !warnings.empty()) warnings.back().second += line.text.substr(1);
        else warnings.emplace_back(line.message, line.text);
    }
    // An assertion that ends the test, since the next lines index the three entries.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0].first, msg::kInterfaceNumberTwice);
    EXPECT_NE(warnings[0].second.find("5 in OB101,SB255"), std::string::npos) << warnings[0].second;
    EXPECT_EQ(warnings[1].first, msg::kInterfaceNumberOutOfRange);
    EXPECT_NE(warnings[1].second.find("0 in OB101"), std::string::npos) << warnings[1].second;
    EXPECT_EQ(warnings[2].first, msg::kInterfaceNumberAbove255);
}

// ---------------------------------------------------------------------------
// Small projects
// ---------------------------------------------------------------------------

// Small projects, each linked once: what a call passes in its parameter
// lines is linked and checked as in any other statement, the interface
// number is checked for any called block, and the link header names the
// project by its folder.
TEST_F(Linking, SmallProjectsLinkWhatTheirCallsPassAndNameTheirFolder) {
    const auto dbParameter = std::vector<std::vector<uint16_t>>{parameterDeclaration(16, 1, "DBX")};
    const auto bitParameter = std::vector<std::vector<uint16_t>>{parameterDeclaration(1, 1, "EIN")};
    const auto ssnr = std::vector<std::vector<uint16_t>>{parameterDeclaration(4, 1, "SSNR")};
    // FB010 called with one actual parameter.
    auto callFb010 = [](const std::vector<std::vector<uint16_t>>& declarations, Unit actual) {
        return callWith("FB010", parameterSum(declarations), {actual});
    };
    const Unit db20 = parameterLine(actual::kDB, 20);
    const Unit kf7 = parameterLine(actual::kKF, 7);
    struct Case {
        const char* what;
        std::vector<std::vector<uint16_t>> fb010;  // FB010's declarations
        std::vector<Unit> ob101;
        bool db020;  // the project has DB020
        std::string folder;
        // Linked: the images in order; else empty, the link ended by the line.
        std::vector<std::string> linked;
        uint16_t message;        // the report line besides 605 and 650 (0: none)
        std::string text;        // a part of that line's text
        std::string headerName;  // the link header's bytes 0-7
    };
    // An operand passed in a parameter line must meet the same checks as one in a plain statement:
    // DB020 is pulled into the link or reported missing, and E 0.0 and M 116.0 are refused. In the
    // last case the folder name is cut to eight characters, "ABCDEFG " with its blank, while PROJ
    // is filled up with blanks.
    const Case cases[] = {
        {"a data block passed as a parameter is linked", dbParameter, body({callFb010(dbParameter, db20)}), true,
         "PROJ", {"DB002", "OB101", "FB010", "DB020"}, 0, "", "PROJ    "},
        {"a data block passed that the project lacks", dbParameter, body({callFb010(dbParameter, db20)}), false,
         "PROJ", {}, msg::kDataBlockMissing, "DB020", ""},
        {"an input passed that the hardware lacks", bitParameter,
         body({callFb010(bitParameter, parameterLine(actual::kE, stl("U E 0.0").operand))}), false, "PROJ", {},
         msg::kOperandNotConfigured, "E 0.0", ""},
        {"M 116 passed without a fieldbus", bitParameter,
         body({callFb010(bitParameter, parameterLine(actual::kM, stl("U M 116.0").operand))}), false, "PROJ", {},
         msg::kOperandNotAllowed, "M 116.0", ""},
        {"the interface number of an FB used twice", ssnr, body({callFb010(ssnr, kf7), callFb010(ssnr, kf7)}),
         false, "PROJ", {"DB002", "OB101", "FB010"}, msg::kInterfaceNumberTwice, "7 in OB101,FB010", "PROJ    "},
        {"a folder whose eighth character is a blank", {}, body({}), false, "ABCDEFG HI", {"DB002", "OB101"}, 0,
         "", "ABCDEFG "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : std::filesystem::directory_iterator(projectFile("")))
            std::filesystem::remove(entry.path());
        renameProjectFolder(c.folder);
        setLinkedProgramState(0);
        writeRootBlocks(c.ob101);
        // Written in the last case too, where nothing calls it; the report then names it as not
        // linked, which the check of the lines allows.
        writeBlock("FB010", programBlockFile("FB010", body({}), c.fb010));
        if (c.db020) writeBlock("DB020", dataBlockFile(20, 1, {0x1234, 0x5678}));

        // An empty list of images stands for a link that is expected to fail.
        EXPECT_EQ(linkAndLeave(), c.linked.empty() ? 0 : 1);
        // The report's lines with their continuation lines joined.
        std::vector<std::pair<uint16_t, std::string>> lines;
        for (const auto& line : report()) {
            if (line.text.rfind("  ", 0) == 0 && !lines.empty()) lines.back().second += line.text.substr(1);
            else lines.emplace_back(line.message, line.text);
        }
        // Searched after joining, since the wanted part of the text may stand on a continuation
        // line.
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first == c.message; });
        if (c.message != 0) {
            // A failed expectation does not leave the function, whereas an assertion would return
            // before the folder gets its old name back. The iterator is therefore tested again
            // before it is used.
            EXPECT_NE(found, lines.end());
            if (found != lines.end()) {
                EXPECT_NE(found->second.find(c.text), std::string::npos) << found->second;
            }
        }
        // Besides the expected message, the end line and the line for unlinked blocks may appear;
        // any further line fails the case.
        for (const auto& [message, text] : lines)
            EXPECT_TRUE(message == c.message || message == msg::kEndOfLink || message == msg::kNotLinked) << text;
        if (c.linked.empty()) {
            EXPECT_EQ(lastLine().message, c.message);
            EXPECT_EQ(linkedFile(), "");
        } else {
            const std::string file = linkedFile();
            EXPECT_EQ(namesOf(imagesOf(file)), c.linked);
            EXPECT_EQ(file.substr(32, 8), c.headerName);
            EXPECT_FALSE(hasLine(msg::kNotLinked) && c.db020) << "DB020 is linked";
        }
        // The next case empties the folder and starts from the usual name.
        renameProjectFolder("PROJ");
    }
}

// ---------------------------------------------------------------------------
// The old program kept
// ---------------------------------------------------------------------------

TEST_F(Linking, FailedLinkKeepsThePreviousProgram) {
    writeRootBlocks(body({call("PB001")}));
    writeBlock("PB001", programBlockFile("PB001", body({})));
    ASSERT_EQ(linkAndLeave(), 1);
    const std::string good = linkedFile();
    const uint16_t stamp[2] = {g_linkStamp[0], g_linkStamp[1]};
    // The two bytes that carry the CRC; the copies are compared after every failed link.
    const uint8_t crc[2] = {g_linkCrc[0], g_linkCrc[1]};
    // Set to 0 so that no question comes before the links below, and so that a failed link wrongly
    // marking the program as current would show.
    setLinkedProgramState(0);
    struct Case {
        const char* what;
        plat::ReplaceStep step;
        // The failure comes from the blocks themselves and no file step is made to fail.
        bool passError;
        uint16_t message;
    };
    const Case cases[] = {
        {"create", plat::ReplaceStep::Create, false, msg::kLinkedFileNotCreated},
        {"write", plat::ReplaceStep::Write, false, msg::kLinkedFileNotWritten},
        {"seek", plat::ReplaceStep::Seek, false, msg::kLinkedFileNotWritten},
        {"flush", plat::ReplaceStep::Flush, false, msg::kLinkedFileNotWritten},
        {"rename", plat::ReplaceStep::Rename, false, msg::kLinkedFileNotWritten},
        {"a block missing in the pass", plat::ReplaceStep::None, true, msg::kCalledBlockMissing},
    };
    // The blocks' files change, so a new link would give another CRC.
    writeBlock("PB001", programBlockFile("PB001", body({{openDb(10)}})));
    writeBlock("DB010", dataBlockFile(10, 1, {7}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // PB004 does not exist, so the error arises while the blocks are being gone through. This
        // stays in the project afterwards, which is why the case stands last.
        if (c.passError) writeRootBlocks(body({call("PB001"), call("PB004")}));
        // The failure is set right before the link and taken back right after it, so it cannot hit
        // the files the test itself writes.
        plat::failReplaceFileAt(c.step);
        EXPECT_EQ(linkAndLeave(), 0);
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        EXPECT_EQ(lastLine().message, c.message) << lastLine().text;
        if (c.message == msg::kLinkedFileNotCreated) {
            EXPECT_NE(report().front().text.find(" PROJ "), std::string::npos);
        }
        EXPECT_EQ(linkedFile(), good);
        EXPECT_EQ(g_linkStamp[0], stamp[0]);
        EXPECT_EQ(g_linkStamp[1], stamp[1]);
        EXPECT_EQ(g_linkCrc[0], crc[0]);
        EXPECT_EQ(g_linkCrc[1], crc[1]);
        EXPECT_EQ(getLinkedProgramState(), 0);
        // A block file such as PB001.BIN has 9 characters and the linked program PROJ.SPS has 8. A
        // leftover PROJ._SS also has 8 but is not the name allowed, so it fails here.
        for (const auto& [name, bytes] : projectFiles())
            EXPECT_TRUE(name.size() == 9 || name == "PROJ.SPS") << "left behind: " << name;
    }
    // Check mode keeps it as well, and leaves no "_SS" file.
    words = CommandWords{};
    plat::failReplaceFileAt(plat::ReplaceStep::Write);
    // OB101 still calls the missing PB004 from the last case, yet the failed write is the error
    // expected. Check mode reports it in word 6, as there is no report to read.
    EXPECT_EQ(link(7), 0);
    plat::failReplaceFileAt(plat::ReplaceStep::None);
    EXPECT_EQ(words.word[6], msg::kLinkedFileNotWritten);
    EXPECT_EQ(linkedFile(), good);
    for (const auto& [name, bytes] : projectFiles())
        EXPECT_TRUE(name.size() == 9 || name == "PROJ.SPS") << "left behind: " << name;
}

// ---------------------------------------------------------------------------
// The command words
// ---------------------------------------------------------------------------

TEST_F(Linking, CommandWordsOnEntryAndAfterALink) {
    writeRootBlocks();
    struct Case {
        const char* what;
        // The ten command words as the caller hands them over; those not listed are zero.
        std::array<uint16_t, 10> before;
        std::array<uint16_t, 10> after;  // words 0, 1, 4, 6 and 8 compared
        std::vector<plat::InputEvent> keys;
        uint16_t result;
    };
    // With 35 queued in word 1, command 100 copies it to word 4 and leaves the 9 in word 6, while
    // without a queued command both are cleared. Command 105 becomes 100 with 111 in words 1, 4
    // and 6. Command 102 brings the 35 saved in word 4 back to word 1. 41 and 102 link nothing, so
    // result and word 8 are 0.
    const Case cases[] = {
        {"100 clears 4 and 6", {100, 0, 0, 0, 9, 0, 9}, {100, 0, 0, 0, 0, 0, 0, 0, 1}, {kEsc}, 1},
        {"100 with a queued command keeps it in 4", {100, 35, 0, 0, 9, 0, 9}, {100, 35, 0, 0, 35, 0, 9, 0, 1}, {kEsc}, 1},
        {"105 links as 100 and queues 111", {105, 0, 0, 0, 0, 0, 0}, {100, 111, 0, 0, 111, 0, 111, 0, 1}, {kEsc}, 1},
        {"41 shows the report only", {41, 0, 0, 0, 7, 0, 7}, {41, 0, 0, 0, 0, 0, 0, 0, 0}, {kEsc}, 0},
        {"102 takes the saved command back", {102, 0, 0, 0, 35, 2, 0}, {102, 35, 0, 0, 35, 0, 0, 0, 0}, {kEsc}, 0},
    };
    // A saved report for 41 and 102.
    ASSERT_EQ(linkAndLeave(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have left a current program, and then command 100 would ask first
        // and take the Esc meant for the report.
        setLinkedProgramState(0);
        std::copy(c.before.begin(), c.before.end(), words.word);
        feedKeys(c.keys);
        EXPECT_EQ(linkProject(frame.startBlock.editorTables, context(), session(), words), c.result);
        // The other words are left unchecked on purpose of the table: its entries for them are
        // filling and carry no expectation.
        for (int w : {0, 1, 4, 6, 8}) EXPECT_EQ(words.word[w], c.after[static_cast<size_t>(w)]) << "word " << w;
    }
}

TEST_F(Linking, CurrentProgramAsksBeforeLinkingAgain) {
    writeRootBlocks();
    ASSERT_EQ(linkAndLeave(), 1);
    const std::string first = linkedFile();
    // Enter takes the default No: nothing is linked, the result is 1.
    feedKeys({kEnter});
    EXPECT_EQ(link(100), 1);
    // Ends the test if there was no screen, since the next line reads the first one.
    ASSERT_EQ(waitScreens.size(), 1u);
    EXPECT_NE(waitScreens[0].find("Link again?"), std::string::npos) << waitScreens[0];
    EXPECT_EQ(linkedFile(), first);
    // The result is 1 because a current program exists, but word 8, which was 1 after the first
    // link, is 0 because this call linked nothing.
    EXPECT_EQ(words.word[8], 0);
}

TEST_F(Linking, CatalogueQuestionNoStopsTheLink) {
    writeRootBlocks();
    // The text no longer matches the index built from it, which makes the linker ask before it
    // goes on.
    dir.write("JEVKF.TXT", "changed since its index was made");
    g_busStandIns.showMessageWindow = [](uint16_t, uint16_t, uint16_t, uint16_t, const char*) -> uint16_t {
        return kAnswerNo;
    };
    EXPECT_EQ(link(100), 0);
    g_busStandIns.showMessageWindow = [](uint16_t, uint16_t, uint16_t, uint16_t, const char*) -> uint16_t {
        return kAnswerYes;
    };
    EXPECT_FALSE(projectFileExists("PROJ.SPS"));
    bool asked = false;
    // Result 0 alone could come from another stop; the trace shows that the question was really
    // put. The search at position 0 tests how the entry begins.
    for (const auto& entry : trace())
        if (entry.rfind("showMessageWindow 0x3B00 698 688", 0) == 0) asked = true;
    EXPECT_TRUE(asked);
}

}  // namespace

namespace {

// A changed block in the editor is saved or given up before the link.
TEST_F(Linking, ChangedBlockInTheEditorIsSettledFirst) {
    struct Case {
        const char* what;
        uint16_t command;
        // The answers in the order they are asked for, then Esc for the report where the link gets
        // that far.
        std::vector<plat::InputEvent> keys;
        uint16_t result;
        bool saved;
        bool linked;
    };
    // The first question is whether to save; a no leads to a second one, whether to give the
    // changes up. Two times no ends the command before the report, so that case has no Esc.
    // Command 105 saves without asking, so Esc is its one key.
    const Case cases[] = {
        {"saved after yes", 100, {kYes, kEnter, kEsc}, 1, true, true},
        {"given up after no and yes", 100, {kNo, kEnter, kYes, kEnter, kEsc}, 1, false, true},
        {"no and no: nothing linked", 100, {kNo, kEnter, kNo, kEnter}, 0, false, false},
        {"the online session's link saves at once", 105, {kEsc}, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are removed first, as their presence after the link is what tells whether
        // this case saved and linked.
        std::remove(projectFile("PB001.BIN").c_str());
        std::remove(projectFile("PROJ.SPS").c_str());
        writeRootBlocks();
        putProgramBlock("PB001", 0x2001, {{0xF400, 0}});
        // Marked after the block is put into the editor, so that the link finds it changed and has
        // something to settle.
        markBlockModified();
        setLinkedProgramState(0);
        words = CommandWords{};
        feedKeys(c.keys);
        EXPECT_EQ(link(c.command), c.result);
        // A key left over would mean that fewer questions came than the case expects.
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(projectFileExists("PB001.BIN"), c.saved);
        EXPECT_EQ(projectFileExists("PROJ.SPS"), c.linked);
        if (c.linked) {
            // Saved or given up, the block no longer counts as changed once the link has gone
            // through.
            EXPECT_EQ(isBlockModified(), 0);
        }
        // After two times no the block is still marked as changed; the mark must not reach the
        // next case.
        clearBlockModified();
    }
}

}  // namespace

namespace {

// An indirect operand of E, A or XW is not checked: one warning a link.
TEST_F(Linking, IndirectOperandsWarnOncePerLink) {
    // "U E" and "= A", both with the indirect bit.
    writeRootBlocks(body({{{0x1120, 0}, {0x0930, 0}}}));
    // Two statements have an indirect operand, and neither stops the link.
    ASSERT_EQ(linkAndLeave(), 1) << lastLine().text << " " << lastLine().block << " " << lastLine().position;
    int warnings = 0;
    // A long warning goes on in lines that begin with two blanks; leaving those out counts
    // warnings and not lines.
    for (const auto& line : report())
        if (line.message == msg::kIndirectNotChecked && line.text.rfind("  ", 0) != 0) ++warnings;
    EXPECT_EQ(warnings, 1);
}

}  // namespace
