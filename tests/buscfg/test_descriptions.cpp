// The description language's lexer and compiler, the image files beside
// the descriptions and the directory pass that compiles and loads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "busdescriptions.h"
#include "busmodel.h"
#include "goldenscreen.h"
#include "buscfg/descriptions.h"
#include "platform/files.h"
#include "shell/messages.h"
#include "testpaths.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// A file that cannot be opened gives an empty vector, not an exception, so a missing image shows
// up as a failed comparison.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares whole seconds only; a file without status gives -1. Where the part of a second matters,
// fullWriteTime is used.
int64_t writeTime(const std::string& path) {
    plat::FileEntry entry;
    return plat::fileStatus(path, entry) ? entry.writeTime : -1;
}

// The time of last writing to the part of a second.
std::pair<int64_t, int32_t> fullWriteTime(const std::string& path) {
    plat::FileEntry entry;
    // A missing file gives -1 seconds, so it does not compare equal to the ordinary write time of
    // a file that exists.
    if (!plat::fileStatus(path, entry)) return {-1, 0};
    return {entry.writeTime, entry.writeTimeNanoseconds};
}

// The smallest complete device most tests use. It has a SERVER block because a description without
// an MD, LD or SERVER block ends in CompileFault::NoParts. Other tests search this text: its first
// SERVER must stay the line that opens the block, and "IO" must stay in quotes. ABC.KLC among the
// goldens is the compiled form of this text, so a change here changes that golden too.
constexpr const char* kAbc = R"(// A small test device
DEVICE
MANUFACTURER = 1, "Quon"
NAME = 0x0011, "IO"
VERSION_DISPLAY = 0x0200, "2.00"
SERVER
NAME = "S"
I_BIT = 0-7
OPTION = TRENNBAR
END_SERVER
END_DEVICE
)";

// Works on a real folder below the test's directory. The catalogue is filled in two passes of
// loadDeviceDescriptions: with modeWord 0 it compiles what is out of date, counts the descriptions
// and measures dataCapacity; the caller then supplies dataArea of that size and calls again with
// modeWord 1 to load. Measuring has to come first, since the loading pass relies on the capacity
// it found.
class DescriptionFiles : public BusScreenFixture {
protected:
    std::string folder() { return descriptionFolder(dir.path()); }
    std::string inFolder(const std::string& name) { return folder() + "/" + name; }
    // Runs the measuring pass with the message line cleared first.
    uint16_t measure() {
        // Without this, a message left by an earlier pass would be taken for one of the pass about
        // to run.
        showMessage(kMsgRemove, 0);
        catalogue.modeWord = 0;
        return loadDeviceDescriptions(catalogue);
    }
    // Kept for the whole test, so a second measure() starts from what the first left in it. Tests
    // that also load use a catalogue of their own.
    DescriptionCatalogue catalogue;
};

}  // namespace

// The token of a number follows its value, not its digits: 0x12 and 0x0012 both give 0x6001, 256
// gives 0x6002 and 0x12345 gives 0x6003. Hexadecimal zero is the exception and comes as 0x6002.
// Keywords are found in any mixture of capitals, but the closing form needs capitals: END_DEVICE
// is 0x3001, end_device a plain identifier. 0x7016 is the end of the input, which a 0x1A character
// also brings about, so the MD behind it is not read.
TEST(DescriptionLexer, TokensAndValues) {
    struct Case {
        const char* text;
        uint16_t token;
        // Compared just for the tokens 0x6001 to 0x6003; in the other rows the 0 merely fills the
        // field.
        uint32_t number;
    };
    const Case cases[] = {
        {"0x0", 0x6002, 0},
        {"0x00", 0x6002, 0},
        {"0x12", 0x6001, 0x12},
        {"0x0012", 0x6001, 0x12},
        {"0x123", 0x6002, 0x123},
        {"0x12345", 0x6003, 0x12345},
        {"0x123456789", 0x7018, 0},   // more than a double word
        {"255", 0x6001, 255},
        {"256", 0x6002, 256},
        {"65535", 0x6002, 65535},
        {"65536", 0x7018, 0},          // beyond 16 bits
        {"1234567", 0x7018, 0},        // more than 6 digits
        {"end_device", 0x0001, 0},     // an identifier, not the closing form
        {"END_DEVICE", 0x3001, 0},
        {"END_PUMP", 0x1001, 0},
        {"device", 0x2001, 0},
        {"Steckplatz", 0x2019, 0},
        {"// comment\n\n   \r\n  MD // more", 0x2004, 0},
        {"\"abc", 0x7017, 0},          // a string without its closing quote
        {"\"abc\ndef\"", 0x7017, 0},   // nor may it close on the next line
        {"\"a, b\"", 0x6004, 0},
        {"", 0x7016, 0},
        {"  // only a comment\n", 0x7016, 0},
        {"\x1A MD", 0x7016, 0},
        {"#", 0x7017, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new lexer for each text, because an error stays in the lexer and would spoil the cases
        // after it.
        DescriptionLexer lexer(c.text);
        EXPECT_EQ(lexer.next(), c.token);
        if (c.token >= 0x6001 && c.token <= 0x6003) {
            EXPECT_EQ(lexer.number(), c.number);
        }
    }
    DescriptionLexer lexer("end_device\n\"a, b\"");
    lexer.next();
    const auto& table = lexer.identifiers();
    // The names start behind the first two bytes of the table. The identifier was written in small
    // letters and is stored in capitals, with nothing behind it.
    EXPECT_EQ(std::string(table.begin() + 2, table.end()), "END_DEVICE");
    EXPECT_EQ(lexer.next(), 0x6004);
    // The string comes without its quotes, and the comma and blank inside it do not split it.
    EXPECT_EQ(lexer.string(), "a, b");
    // An error stays until it is reset.
    DescriptionLexer bad("# MD");
    // Reading on would give MD, 0x2004, on the second call; the repeated 0x7017 shows that the
    // lexer does not step over the bad character.
    EXPECT_EQ(bad.next(), 0x7017);
    EXPECT_EQ(bad.next(), 0x7017);
}

// Equal bytes also mean that the image holds no line numbers or positions of the source text,
// since the added lines would shift them.
TEST(DescriptionCompiler, CommentsAndBlankLinesGiveNoCode) {
    std::vector<uint8_t> plain;
    std::vector<uint8_t> commented;
    ASSERT_EQ(compileDescription(kAbc, "SYS_KL\\ABC", plain), CompileFault::None);
    std::string text = std::string("// head\n\n   \n") + kAbc;
    // Inserts in front of the line that opens the SERVER block, so the comment stands inside the
    // open DEVICE block and not just at the head of the text.
    text.insert(text.find("SERVER"), "// between\n\n");
    // The same name must be given both times, because the image stores it and another name would
    // make the images differ.
    ASSERT_EQ(compileDescription(text, "SYS_KL\\ABC", commented), CompileFault::None);
    EXPECT_EQ(commented, plain);
}

// Each body breaks one rule, so the fault returned can be traced to it. Input the lexer refuses,
// such as 70000 or #, comes out of the compiler as BadInput, while numbers that are readable but
// make no bit list give BadBitList.
TEST(DescriptionCompiler, FaultsOfADescription) {
    struct Case {
        const char* what;
        std::string body;
        CompileFault fault;
    };
    // Leaves DEVICE open on purpose; every body that uses it must bring its own END_DEVICE unless
    // the missing end is the fault under test.
    const std::string head = "DEVICE\nMANUFACTURER = 1, \"Q\"\nNAME = 1, \"N\"\n";
    const Case cases[] = {
        {"a missing END_", head + "SERVER\nNAME = \"S\"\nEND_DEVICE\n", CompileFault::OpenBlock},
        {"a range that goes down", head + "SERVER\nI_BIT = 5-3\nEND_SERVER\nEND_DEVICE\n", CompileFault::BadBitList},
        {"a bit beyond 31", head + "SERVER\nO_BIT = 40\nEND_SERVER\nEND_DEVICE\n", CompileFault::BadBitList},
        {"a double word in a bit list", head + "SERVER\nO_BIT = 0x12345\nEND_SERVER\nEND_DEVICE\n",
         CompileFault::BadBitList},
        {"a number beyond 16 bits", head + "SERVER\nTYPE = 70000\nEND_SERVER\nEND_DEVICE\n", CompileFault::BadInput},
        {"unusable input", head + "SERVER\nTYPE = 2\n#\nEND_SERVER\nEND_DEVICE\n", CompileFault::BadInput},
        {"an attribute without value", head + "SERVER\nTYPE =", CompileFault::BadInput},
        {"no MD, LD or SERVER block", head + "IOD\nEND_IOD\nEND_DEVICE\n", CompileFault::NoParts},
        {"nothing at all", "// empty\n", CompileFault::NoParts},
        {"a string of 256 characters", head + "SERVER\nNAME = \"" + std::string(256, 'x') + "\"\nEND_SERVER\nEND_DEVICE\n",
         CompileFault::TooLarge},
        {"more than 1200 bytes of code",
         head + "SERVER\n" + [] {
             std::string s;
             // 130 lines pass the limit of 1200 bytes as soon as one line takes ten bytes of code,
             // which makes 1300.
             for (int i = 0; i < 130; ++i) s += "TYPE = 1, 2, 3\n";
             return s;
         }() + "END_SERVER\nEND_DEVICE\n",
         CompileFault::TooLarge},
        {"more than 1512 bytes of identifiers",
         head + "SERVER\n" + [] {
             std::string s;
             // The two letters make every name different, so that a table storing equal names once
             // would fill as well: 0 gives AA, 27 gives BB, 59 gives HC. Each name has 32
             // characters, and 60 of them make 1920, beyond the 1512 bytes allowed.
             for (int i = 0; i < 60; ++i) s += "TYPE = NAME_NUMBER_" + std::string(1, static_cast<char>('A' + i % 26)) +
                                                std::string(1, static_cast<char>('A' + i / 26)) + "_PADDED_TO_BE_LONG\n";
             return s;
         }() + "END_SERVER\nEND_DEVICE\n",
         CompileFault::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled beforehand, so that the check for an empty image proves that a failed compile
        // clears the caller's vector and does not merely leave it alone.
        std::vector<uint8_t> image{1, 2, 3};
        EXPECT_EQ(compileDescription(c.body, "SYS_KL\\X", image), c.fault);
        EXPECT_TRUE(image.empty());
    }
    // At the limits themselves the description compiles.
    std::vector<uint8_t> image;
    // One character fewer than the refused string of 256 above; the two cases together fix the
    // limit at 255.
    EXPECT_EQ(compileDescription(head + "SERVER\nNAME = \"" + std::string(255, 'x') + "\"\nEND_SERVER\nEND_DEVICE\n",
                                 "SYS_KL\\X", image),
              CompileFault::None);
}

// A closing keyword need not match the block opened last. It looks up its own block and ends that
// one, so crossed blocks are accepted as long as each is closed at some point.
TEST(DescriptionCompiler, ClosingAnOlderBlockClosesAtItsLevel) {
    // END_DEVICE with SERVER still open: DEVICE ends, SERVER stays open.
    std::vector<uint8_t> image;
    EXPECT_EQ(compileDescription("DEVICE\nSERVER\nEND_DEVICE\nEND_SERVER\n", "SYS_KL\\X", image), CompileFault::None);
    // Must hold before the slice below: two definitions of 8 bytes behind the 16-byte header end
    // at byte 32.
    ASSERT_EQ(image[2], 2);
    // DEVICE: level 1, start 2, end 6 (behind END_DEVICE); SERVER: level 2,
    // start 4, end 8.
    const std::vector<uint8_t> definitions(image.begin() + 16, image.begin() + 32);
    // Each definition is four words, low byte first: keyword token, level, start and end. A
    // keyword takes two bytes of code, so DEVICE fills 0-1, SERVER 2-3, END_DEVICE 4-5 and
    // END_SERVER 6-7. A start lies behind the opening keyword (2 and 4), an end behind the closing
    // one (6 and 8).
    EXPECT_EQ(definitions, (std::vector<uint8_t>{0x01, 0x20, 1, 0, 2, 0, 6, 0, 0x02, 0x20, 2, 0, 4, 0, 8, 0}));
}

// Starts from a good image and spoils one byte at a time, so each refusal is due to that field
// alone. Offsets 20 and 22 lie in the first definition, which begins at 16: its start word is at
// +4 and its end word at +6.
TEST(DescriptionCompiler, ImageHeaderChecks) {
    std::vector<uint8_t> image;
    ASSERT_EQ(compileDescription(kAbc, "SYS_KL\\ABC", image), CompileFault::None);
    ASSERT_TRUE(imageHeaderValid(image));
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {
        {"first word", 0, 0x71},        {"17 definitions", 2, 17},       {"name length", 3, 40},
        {"code offset", 10, 0xFF},      {"code length", 12, 0xFF},       {"identifier length", 14, 0x7F},
        {"definition start", 20, 0xF0}, {"definition end", 22, 0xF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto damaged = image;
        damaged[c.at] = c.value;
        EXPECT_FALSE(imageHeaderValid(damaged));
    }
    // Nothing at all, one byte less than the 16-byte header, and a whole image without its last
    // byte: the header's lengths have to be checked against the bytes really there.
    for (size_t length : {size_t{0}, size_t{15}, image.size() - 1}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(imageHeaderValid(std::span<const uint8_t>(image).first(length)));
    }
}

TEST_F(DescriptionFiles, ImageBesideTheDescriptionMatchesItsGolden) {
    writeDescription(dir.path(), "ABC.KLD", kAbc);
    EXPECT_EQ(measure(), 0);
    const auto image = fileBytes(inFolder("ABC.KLC"));
    const std::string golden = std::string(ZLKVG_SOURCE_DIR) + "/tests/buscfg/golden/ABC.KLC";
    // With ZLKVG_WRITE_GOLDEN set to 1 the golden is overwritten first, and the comparison below
    // then reads back what was just written. Set it only after a wanted change of the image
    // format, and look at the difference.
    if (const char* write = std::getenv("ZLKVG_WRITE_GOLDEN"); write != nullptr && std::string(write) == "1") {
        std::ofstream(golden, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                      static_cast<std::streamsize>(image.size()));
    }
    EXPECT_EQ(image, fileBytes(golden));
    // The stored name keeps the backslash.
    ASSERT_GT(image.size(), 32u);
    // The name follows the definitions, so its place depends on their count in byte 2: with two of
    // them it starts at 16 + 8 * 2 = 32. Byte 3 holds its length.
    EXPECT_EQ(std::string(image.begin() + 16 + 8 * image[2], image.begin() + 16 + 8 * image[2] + image[3]),
              "SYS_KL\\ABC");
    // The image takes over the description's time of last writing, to the part of a second. Equal
    // times are how a later pass knows the image as current.
    EXPECT_EQ(fullWriteTime(inFolder("ABC.KLC")), fullWriteTime(inFolder("ABC.KLD")));
    EXPECT_EQ(catalogue.descriptionCount, 1);
    // For this single description the loaded form needs 26 bytes more than its image.
    EXPECT_EQ(catalogue.dataCapacity, image.size() + 2 + 24);
}

TEST_F(DescriptionFiles, OnlyChangedDescriptionsAreCompiledAgain) {
    writeDescription(dir.path(), "ABC.KLD", kAbc);
    writeDescription(dir.path(), "DEF.KLD", kAbc);
    ASSERT_EQ(measure(), 0);
    // Mark the images: a current image is read, not written again.
    const auto stamp = [this](const std::string& name) {
        auto bytes = fileBytes(inFolder(name));
        // Any byte that a check reads would make the image invalid and force a compile for the
        // wrong reason.
        bytes[4] = 0x99;  // one of the filler words, which no check reads
        plat::FileEntry times;
        // Read before the file is rewritten, because writing gives it a new time; the old one is
        // put back below, or the image would look out of date. A failed ASSERT here leaves the
        // lambda, not the test.
        ASSERT_TRUE(plat::fileStatus(inFolder(name), times));
        std::ofstream(inFolder(name), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        plat::setFileTimes(inFolder(name), times);
    };
    stamp("ABC.KLC");
    stamp("DEF.KLC");
    // The text of DEF.KLD stays the same and just its time moves, so the test shows that the time
    // alone decides about compiling again.
    const int64_t touched = writeTime(inFolder("DEF.KLD")) + 100;
    plat::setFileTimes(inFolder("DEF.KLD"), touched, touched);

    ASSERT_EQ(measure(), 0);
    // The mark is still there, so ABC's image was read and left alone. In DEF's image the
    // compiler's own filler 0x12 is back, so that one was written anew.
    EXPECT_EQ(fileBytes(inFolder("ABC.KLC"))[4], 0x99);
    EXPECT_EQ(fileBytes(inFolder("DEF.KLC"))[4], 0x12);
    EXPECT_EQ(writeTime(inFolder("DEF.KLC")), touched);
}

TEST_F(DescriptionFiles, ADescriptionEditedWithinTheSecondOfItsCompileIsCompiledAgain) {
    writeDescription(dir.path(), "ABC.KLD", kAbc);
    ASSERT_EQ(measure(), 0);
    const auto before = fileBytes(inFolder("ABC.KLC"));
    plat::FileEntry compiled;
    ASSERT_TRUE(plat::fileStatus(inFolder("ABC.KLD"), compiled));

    // Edited within the same second: another device name, its time of
    // last writing the compile's second with another part of it.
    std::string edited = kAbc;
    // Swapping the two letters keeps the length of the file, so its size gives no hint of the
    // change.
    edited.replace(edited.find("\"IO\""), 4, "\"OI\"");
    writeDescription(dir.path(), "ABC.KLD", edited);
    plat::FileEntry edit = compiled;
    // Moves the time by a microsecond without leaving the second: at 999999500 adding 1000 would
    // carry into the next second, so from the middle on it is subtracted.
    edit.writeTimeNanoseconds = compiled.writeTimeNanoseconds < 500000000 ? compiled.writeTimeNanoseconds + 1000
                                                                            : compiled.writeTimeNanoseconds - 1000;
    ASSERT_TRUE(plat::setFileTimes(inFolder("ABC.KLD"), edit));
    // Reads the time back, because a file system may drop the part of a second; the edit could
    // then not be told from the compile.
    if (fullWriteTime(inFolder("ABC.KLD")) != std::make_pair(edit.writeTime, edit.writeTimeNanoseconds))
        GTEST_SKIP() << "the file system keeps whole seconds only";

    ASSERT_EQ(measure(), 0);
    const auto after = fileBytes(inFolder("ABC.KLC"));
    EXPECT_NE(after, before);
    EXPECT_NE(std::string(after.begin(), after.end()).find("OI"), std::string::npos);
    EXPECT_EQ(fullWriteTime(inFolder("ABC.KLC")), fullWriteTime(inFolder("ABC.KLD")));
    // Now current: the next opening reads it and writes nothing.
    const auto stamp = fullWriteTime(inFolder("ABC.KLC"));
    ASSERT_EQ(measure(), 0);
    EXPECT_EQ(fullWriteTime(inFolder("ABC.KLC")), stamp);
}

TEST_F(DescriptionFiles, DamagedOrForeignImagesAreCompiledAgain) {
    writeDescription(dir.path(), "ABC.KLD", kAbc);
    ASSERT_EQ(measure(), 0);
    const auto good = fileBytes(inFolder("ABC.KLC"));
    const int64_t time = writeTime(inFolder("ABC.KLD"));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> countsTooMany = good;
    // The header now promises 16 definitions where the file holds fewer, so reading them by the
    // count would run into the name and the code.
    countsTooMany[2] = 16;
    std::vector<uint8_t> longCode = good;
    // Together the two bytes make a code length of 0x7FFF, 32767 bytes, far beyond the end of the
    // file.
    longCode[12] = 0xFF;
    longCode[13] = 0x7F;
    const Case cases[] = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"a header only", std::vector<uint8_t>(good.begin(), good.begin() + 16)},
        {"foreign", std::vector<uint8_t>(300, 0x70)},
        {"first word right, the rest foreign", [] {
             // Longer than a header and with the right first word, so neither length nor first
             // word refuses it. The count in byte 2 is 0xEE, 238 definitions or 1904 bytes, which
             // 64 bytes cannot hold.
             std::vector<uint8_t> b(64, 0xEE);
             b[0] = 0x70;
             b[1] = 0x01;
             return b;
         }()},
        {"more definitions than written", countsTooMany},
        {"code beyond the file", longCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(inFolder("ABC.KLC"), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        plat::setFileTimes(inFolder("ABC.KLC"), time, time);
        DescriptionCatalogue loaded;
        const auto result = loadCatalogue(loaded);
        EXPECT_EQ(result.measureResult, 0);
        EXPECT_EQ(result.loadResult, 0);
        // The refused image has been replaced on disk by exactly the bytes of the first compile; a
        // bad image costs a compile but no description.
        EXPECT_EQ(fileBytes(inFolder("ABC.KLC")), good);
        EXPECT_EQ(loaded.descriptionCount, 1);
    }
}

// Every file in the kld folder is a case, so a file added there is tested without a change here,
// but it must be damaged and must not be called ABC.KLD.
TEST_F(DescriptionFiles, EveryDamagedDescriptionIsReportedOnceAndLeftOut) {
    const std::string source = std::string(ZLKVG_SOURCE_DIR) + "/tests/buscfg/kld";
    for (const auto& entry : fs::directory_iterator(source)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        // Clears what the last round left, so that the folder holds ABC and one damaged file, and
        // a count of 1 can mean ABC alone. The folder must be back before copy_file, which does
        // not create it; writeDescription comes first for that reason.
        fs::remove_all(folder());
        writeDescription(dir.path(), "ABC.KLD", kAbc);
        fs::copy_file(entry.path(), inFolder(name));
        DescriptionCatalogue loaded;
        showMessage(kMsgRemove, 0);
        loaded.modeWord = 0;
        // A damaged description is no failure of the pass: the result stays 0, and the message
        // with the file's name is the sign of it.
        EXPECT_EQ(loadDeviceDescriptions(loaded), 0);
        EXPECT_EQ(lastMessageNumber(), msg::kFileDamaged);
        EXPECT_NE(messageLine().find(name), std::string::npos) << messageLine();
        EXPECT_EQ(loaded.descriptionCount, 1);
        // The loading pass says nothing more and leaves it out.
        showMessage(kMsgRemove, 0);
        // Sized by the measuring pass just run. It has to stay alive as long as the catalogue
        // points into it.
        std::vector<uint8_t> data(loaded.dataCapacity);
        loaded.dataArea = data.data();
        loaded.modeWord = 1;
        EXPECT_EQ(loadDeviceDescriptions(loaded), 0);
        EXPECT_EQ(lastMessageNumber(), 0);
        EXPECT_EQ(loaded.descriptionCount, 1);
        // No image may remain for a description that does not compile, or a later pass could find
        // one to load.
        EXPECT_FALSE(plat::fileExists(inFolder(imageNameFor(name))));
    }
}

TEST_F(DescriptionFiles, ADamagedDescriptionShowsItsNameInMessage318) {
    std::ifstream in(std::string(ZLKVG_SOURCE_DIR) + "/tests/buscfg/kld/NOEND.KLD");
    writeDescription(dir.path(), "NOEND.KLD", std::string(std::istreambuf_iterator<char>(in), {}));
    measure();
    expectGoldenScreen(console, "buscfg", "description_damaged.txt");
}

// An empty folder has a result of its own, 5, in both passes, and the catalogue then has no entry
// base to read from.
TEST_F(DescriptionFiles, NoDescriptionGivesResult5AndAnEmptyCatalogue) {
    DescriptionCatalogue loaded;
    const auto result = loadCatalogue(loaded);
    EXPECT_EQ(result.measureResult, 5);
    EXPECT_EQ(result.loadResult, 5);
    EXPECT_EQ(loaded.descriptionCount, 0);
    EXPECT_EQ(catalogueEntryBase(loaded), nullptr);
}

TEST_F(DescriptionFiles, LoadingStaysWithinTheMeasuredCapacity) {
    writeDescription(dir.path(), "ABC.KLD", kAbc);
    writeDescription(dir.path(), "DEF.KLD", kAbc);
    DescriptionCatalogue loaded;
    ASSERT_EQ(loadDeviceDescriptions(loaded), 0);
    // A description appears between the two passes: the capacity measured
    // before holds only two.
    writeDescription(dir.path(), "GHI.KLD", kAbc);
    // The guards around the area show a write beyond the capacity, which the third description
    // would cause if the loading pass trusted the folder and not the measured size.
    GuardedArea area(loaded.dataCapacity);
    loaded.dataArea = area.span().data();
    loaded.modeWord = 1;
    showMessage(kMsgRemove, 0);
    // Running out of room is told by the message, not by the result: the pass returns 0 with the
    // two descriptions that fitted.
    EXPECT_EQ(loadDeviceDescriptions(loaded), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kNoMemory);
    EXPECT_EQ(loaded.descriptionCount, 2);
    EXPECT_TRUE(area.guardsIntact());
    expectGoldenScreen(console, "buscfg", "description_no_memory.txt");
}

TEST_F(DescriptionFiles, AnImageThatCannotBeWrittenIsStillLoaded) {
    writeDescription(dir.path(), "ABC.KLD", kAbc);
    for (auto step : {plat::ReplaceStep::Create, plat::ReplaceStep::Write, plat::ReplaceStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        // Without an image the pass has to compile and write one, which brings it to the step made
        // to fail.
        fs::remove(inFolder("ABC.KLC"));
        DescriptionCatalogue loaded;
        plat::failReplaceFileAt(step);
        loaded.modeWord = 0;
        // A file that cannot be created gives 6, a failure while writing or renaming 3. In each
        // case the description is still counted, as the last check shows.
        EXPECT_EQ(loadDeviceDescriptions(loaded), step == plat::ReplaceStep::Create ? 6 : 3);
        // Taken back at once, so that the failure does not reach later file writes.
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        EXPECT_FALSE(plat::fileExists(inFolder("ABC.KLC")));
        EXPECT_EQ(loaded.descriptionCount, 1);
    }
}
