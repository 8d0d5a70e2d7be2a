// The program file header, the path builders with their one length limit
// and message, the block names and the yes/no keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "screenfixture.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "shell/shell.h"
#include "ui/message.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace {

// Row the tests read the message line from. lineRow returns its text and messageShown searches it.
constexpr int16_t kLineRow = 23;
const std::string kPathTooLongText = "Path too long, it is not used: ";

// The message file holds the path message only.
class Paths : public testing_support::ScreenFixture {
protected:
    // The "~" belongs to the stored text only. The refusal test expects the path directly after
    // kPathTooLongText, with no "~" on the screen.
    Paths() : ScreenFixture({{msg::kPathTooLong, kPathTooLongText + "~"}}) {}
    void SetUp() override {
        ScreenFixture::SetUp();
        // The session only points at the fixture's buffer, so setProject changes the project for
        // every builder that is given this session. A test that sets the pointer to null cuts that
        // link for the rest of its body.
        session.projectPath = projectPath;
        session.lastBlockName = nullptr;
    }
    void TearDown() override {
        // The program kind is a global that outlives the test, and the header test changes it. It
        // is put back here so that later tests don't inherit the last kind used.
        g_programKind = savedKind_;
        ScreenFixture::TearDown();
    }

    void setProject(const std::string& path) {
        // ASSERT_LE needs a function returning void and leaves only this helper: after a failure
        // the test goes on with the previous project path. 130 is the longest path the builders
        // accept.
        ASSERT_LE(path.size(), 130u);
        std::strcpy(projectPath, path.c_str());
    }
    std::string lineRow() const { return console.rowText(kLineRow); }
    bool messageShown() const { return lineRow().find(kPathTooLongText) != std::string::npos; }

    SessionRecord session;
    char projectPath[kPathBufferSize] = {};
    char path[kPathBufferSize] = {};

private:
    // Read while the fixture is being constructed, so it holds the value from before SetUp and the
    // test body.
    uint16_t savedKind_ = g_programKind;
};

// A directory name of n characters under the test folder.
std::string padTo(const std::string& base, size_t length) {
    // The separator counts towards the length. If the base and separator already reach it, no
    // letter is added and the result may be longer than asked. Only text is made here, no
    // directory.
    std::string result = base + "/";
    while (result.size() < length) result += 'd';
    return result;
}

TEST_F(Paths, OneLimitForEveryBuilder) {
    // Each case builds a path of the given length; 131 is refused.
    const std::string programDir = dir.path();
    for (const char* builder : {"program", "programExt", "project", "block", "comment", "allocation"}) {
        // Both sides of the limit: 129 and 130 must pass, 131 must fail.
        for (size_t length : {129u, 130u, 131u}) {
            SCOPED_TRACE(std::string(builder) + " " + std::to_string(length));
            // Without this, the message left by one builder's 131 case would still be on the line
            // for the next builder's 129 case, where none may be shown.
            clearMessageLines();
            // The buffer is full of text beforehand, so the comparison holds only if the builder
            // writes its own terminator, and the empty result of a refusal must come from the
            // builder too.
            std::memset(path, 'x', kPathBufferSize - 1);
            path[kPathBufferSize - 1] = '\0';
            std::string expected;
            uint16_t result = 0;
            const std::string builderName = builder;
            if (builderName == "program") {
                // One character goes to the separator. The subtraction is unsigned, so the test
                // folder's path has to be clearly shorter than the tested lengths or the name
                // length would wrap round.
                const std::string name(length - programDir.size() - 1, 'n');
                expected = programDir + "/" + name;
                result = programFilePath(path, name.c_str());
            } else if (builderName == "programExt") {
                // Five characters are the separator and ".EXT".
                const std::string name(length - programDir.size() - 5, 'n');
                expected = programDir + "/" + name + ".EXT";
                result = programFilePathWithExt(path, name.c_str(), "EXT");
            } else if (builderName == "comment") {
                // The directory decides the length here.
                const std::string extension(length - programDir.size() - 8, 'E');
                // "/K31KOM." takes eight characters, and the extension fills the rest.
                expected = programDir + "/K31KOM." + extension;
                result = commentFilePath(path, extension.c_str());
            } else {
                // A project directory of 100 characters leaves 28, 29 and 30 for a plain name,
                // after the separator. Block and allocation list names get four fewer, because
                // ".BIN" or ".ZWL" is appended.
                setProject(padTo(programDir, 100));
                const std::string project = projectPath;
                if (builderName == "project") {
                    const std::string name(length - project.size() - 1, 'n');
                    expected = project + "/" + name;
                    result = projectFilePath(session, path, name.c_str());
                } else if (builderName == "block") {
                    const std::string name(length - project.size() - 5, 'b');
                    expected = project + "/" + name + ".BIN";
                    result = blockFilePath(session, path, name.c_str());
                } else {
                    const std::string name(length - project.size() - 5, 'a');
                    expected = project + "/" + name + ".ZWL";
                    result = allocationListPath(session, path, name.c_str());
                }
            }
            if (length <= 130) {
                EXPECT_EQ(result, 1);
                EXPECT_EQ(std::string(path), expected);
                EXPECT_FALSE(messageShown());
            } else {
                // A refusal has three signs that belong together: result 0, an emptied destination
                // and the message.
                EXPECT_EQ(result, 0);
                EXPECT_STREQ(path, "");
                EXPECT_TRUE(messageShown()) << lineRow();
            }
        }
    }
}

TEST_F(Paths, RefusedPathShowsTheShortenedTextAndOpensNothing) {
    // A 20-character name behind a 115-character directory.
    setProject(padTo(dir.path(), 115));
    // 115 characters, the separator and these 20 make 136, six over the limit.
    const std::string name = "ABCDEFGHIJKLMNOPQRST";
    EXPECT_EQ(projectFilePath(session, path, name.c_str()), 0);
    EXPECT_STREQ(path, "");
    // The shortened path begins with the first 106 characters of the
    // directory; the message line shows as much of it as fits.
    const std::string shown = kPathTooLongText + std::string(projectPath).substr(0, 80 - kPathTooLongText.size());
    EXPECT_EQ(lineRow(), shown);
    // Neither the full nor a cut path names a file that now exists.
    EXPECT_FALSE(plat::fileExists(std::string(projectPath) + "/" + name));
    // 116 characters with the separator plus 14 of the name are exactly 130: the path that simply
    // cutting at the limit would give.
    EXPECT_FALSE(plat::fileExists(std::string(projectPath) + "/" + name.substr(0, 14)));
}

TEST_F(Paths, BlockCommentAndAllocationListNames) {
    setProject(dir.path() + "/PROJ");
    EXPECT_EQ(blockFilePath(session, path, "OB001"), 1);
    EXPECT_EQ(std::string(path), dir.path() + "/PROJ/OB001.BIN");

    setProject(dir.path() + "/PROJ/");  // the separator is not doubled
    EXPECT_EQ(projectFilePath(session, path, "X.Y"), 1);
    EXPECT_EQ(std::string(path), dir.path() + "/PROJ/X.Y");

    // Comment files lie in the program's directory, so the project set above has no influence and
    // no session is passed.
    EXPECT_EQ(commentFilePath(path, "TMP"), 1);
    EXPECT_EQ(std::string(path), dir.path() + "/K31KOM.TMP");
    EXPECT_EQ(commentFilePath(path, "IND"), 1);
    EXPECT_EQ(std::string(path), dir.path() + "/K31KOM.IND");

    setProject("/projects/PLANT");
    // A name without an extension gets ".ZWL", while one that brings its own, like "PLANT.ABC"
    // below, keeps it.
    EXPECT_EQ(allocationListPath(session, path, "PLANT"), 1);
    EXPECT_STREQ(path, "/projects/PLANT/PLANT.ZWL");
    EXPECT_EQ(allocationListPath(session, path, "PLANT.ABC"), 1);
    EXPECT_STREQ(path, "/projects/PLANT/PLANT.ABC");

    // No project path: nothing is built and the destination stays.
    setProject("");
    // The marker tells two failures apart: without a project the destination stays untouched,
    // whereas a path that is too long empties it.
    std::strcpy(path, "kept");
    EXPECT_EQ(allocationListPath(session, path, "PLANT"), 0);
    EXPECT_STREQ(path, "kept");
    EXPECT_EQ(projectNamedFilePath(session, path, "ZWL"), kNoProjectName);
    EXPECT_STREQ(path, "kept");
    // A null project path counts as an empty one, even together with a null extension.
    session.projectPath = nullptr;
    EXPECT_EQ(allocationListPath(session, path, "PLANT"), 0);
    EXPECT_EQ(projectNamedFilePath(session, path, nullptr), kNoProjectName);
    EXPECT_STREQ(path, "kept");
    EXPECT_FALSE(messageShown());
}

TEST_F(Paths, ProjectNamedFilePath) {
    // The result is the length of the bare name, without directory and extension. The name is the
    // last directory cut to eight characters: "PLANT12 X" becomes "PLANT12 " and its final blank
    // an underscore, while the blank inside "AB CD" stays. A null or empty extension adds no dot.
    const struct {
        const char* project;
        const char* extension;
        const char* expected;
        uint16_t length;
    } cases[] = {
        {"/projects/PLANT12 X", "ZWL", "/projects/PLANT12 X/PLANT12_.ZWL", 8},
        {"/projects/ABC/", nullptr, "/projects/ABC/ABC", 3},
        {"/projects/ABC", "", "/projects/ABC/ABC", 3},
        {"/projects/LONGPROJECTNAME", "TXT", "/projects/LONGPROJECTNAME/LONGPROJ.TXT", 8},
        {"/projects/AB CD", "X", "/projects/AB CD/AB CD.X", 5},
        // A new file gets the name and the extension in upper case.
        {"/projects/plant1234", "zwl", "/projects/plant1234/PLANT123.ZWL", 8},
        {"/projects/plant1234/", "Kpf", "/projects/plant1234/PLANT123.KPF", 8},
    };
    for (const auto& c : cases) {
        setProject(c.project);
        std::memset(path, 0, sizeof path);
        EXPECT_EQ(projectNamedFilePath(session, path, c.extension), c.length) << c.project;
        EXPECT_STREQ(path, c.expected);
    }
    // An existing file of the name in another case is found under its own
    // name; a file that only begins like it is not.
    ASSERT_TRUE(plat::makeDirectory(dir.file("plant1234")));
    dir.write("plant1234/plant123.zwl", "");
    dir.write("plant1234/PLANT123.ZWL.OLD", "");
    setProject(dir.file("plant1234"));
    // The file on disk decides the spelling here. No KPF file exists, so the next call falls back
    // to upper case.
    EXPECT_EQ(projectNamedFilePath(session, path, "ZWL"), 8);
    EXPECT_EQ(std::string(path), dir.file("plant1234/plant123.zwl"));
    EXPECT_EQ(projectNamedFilePath(session, path, "KPF"), 8);
    EXPECT_EQ(std::string(path), dir.file("plant1234/PLANT123.KPF"));
    // The root has no name: nothing is built.
    setProject("/");
    std::strcpy(path, "kept");
    EXPECT_EQ(projectNamedFilePath(session, path, "ZWL"), kNoProjectName);
    EXPECT_STREQ(path, "kept");
    // A path that would exceed the limit is refused with the message.
    setProject(padTo(dir.path(), 125));
    // With an eight-letter name the path would have 125 + 1 + 8 + 4 = 138 characters. The result
    // is the same as for a missing name, so only the emptied destination and the message show the
    // difference.
    EXPECT_EQ(projectNamedFilePath(session, path, "ZWL"), kNoProjectName);
    EXPECT_STREQ(path, "");
    EXPECT_TRUE(messageShown());
}

// The one name of a project, as every file named after it carries it.
TEST(ProjectName, OneRuleForEveryFileOfTheProject) {
    // A dot in the directory name is part of the name, as "/a.b" shows, and a closing separator is
    // ignored.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/projects/plant1234", "PLANT123"}, {"/projects/plant1234/", "PLANT123"},
        {"/projects/PLANT12 X", "PLANT12_"}, {"/projects/ab cd", "AB CD"},
        {"/projects/Abc", "ABC"},            {"/a.b", "A.B"},
        {"/", ""},                           {"", ""},
    };
    for (const auto& c : cases) {
        // The first character is preset so that the empty names pass only if a terminator is
        // really written.
        char name[kProjectNameSize] = {'#'};
        EXPECT_EQ(projectBareName(c.path, name), std::strlen(c.name)) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
    }
}

// The header read back through a file in the test folder.
std::string writtenHeader(const std::string& file, const BlockContext* context, const SessionRecord& session,
                          uint16_t& result) {
    const int handle = plat::fileOpen(file, plat::kOpenReadWrite | plat::kOpenCreate | plat::kOpenTruncate);
    if (handle < 0) return "<no file>";
    // Forty digits leave the file position at the end. The header must still land at offset 0, and
    // the digits from offset 32 on must survive.
    plat::fileWrite(handle, "0123456789012345678901234567890123456789", 40);
    result = writeFileHeader(handle, context, session);
    plat::fileClose(handle);
    return testing_support::readFile(file);
}

TEST_F(Paths, FileHeaderGoldenBytes) {
    std::vector<Statement> image(kImageUnits);
    BlockContext context;
    // The context only borrows the vector's storage, so the vector must stay alive and keep its
    // size while the context is used.
    context.image = image.data();
    session.versionWord = 0x04A0;
    const std::string file = dir.file("HEADER.BIN");

    // The header has 32 characters, the last five being header word 8 in decimal. They stay blank
    // without a block and for 40000, while 32767 and 0 are written. Kind 2 gives "FS", kind 3
    // "ST", and kind 0 leaves that place blank.
    const struct {
        uint16_t kind;
        bool withBlock;
        uint16_t word8;
        std::string expected;
    } cases[] = {
        {2, true, 123, "04A0    FS" + std::string(17, ' ') + "00123"},
        {2, false, 123, "04A0    FS" + std::string(22, ' ')},
        {2, true, 40000, "04A0    FS" + std::string(22, ' ')},
        {2, true, 32767, "04A0    FS" + std::string(17, ' ') + "32767"},
        {3, true, 0, "04A0    ST" + std::string(17, ' ') + "00000"},
        {0, true, 7, "04A0" + std::string(23, ' ') + "00007"},
    };
    for (const auto& c : cases) {
        g_programKind = c.kind;
        image[4].code = c.word8;  // header word 8
        uint16_t result = 0;
        const std::string bytes = writtenHeader(file, c.withBlock ? &context : nullptr, session, result);
        EXPECT_EQ(result, 1);
        ASSERT_EQ(bytes.size(), 40u);
        EXPECT_EQ(bytes.substr(0, 32), c.expected) << c.kind << " " << c.word8;
        EXPECT_EQ(bytes.substr(32), "23456789");  // the rest of the file stays
    }

    // The version word 0x0B10 gives "11" and "1".
    session.versionWord = 0x0B10;
    g_programKind = 2;
    uint16_t result = 0;
    EXPECT_EQ(writtenHeader(file, nullptr, session, result).substr(0, 4), "1110");

    // A write to a file opened for reading fails.
    dir.write("READONLY.BIN", "");
    const int handle = plat::fileOpen(dir.file("READONLY.BIN"), plat::kOpenRead);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(writeFileHeader(handle, nullptr, session), 0);
    plat::fileClose(handle);
}

TEST_F(Paths, ReadFileHeader) {
    // One byte more than the header, for the terminator that readFileHeader adds.
    char buffer[kFileHeaderSize + 1];
    dir.write("FULL.BIN", "04A0    FS                 00123rest");
    int handle = plat::fileOpen(dir.file("FULL.BIN"), plat::kOpenRead);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(readFileHeader(handle, buffer), 1);
    EXPECT_STREQ(buffer, "04A0    FS                 00123");
    plat::fileClose(handle);

    dir.write("SHORT.BIN", "0123456789");
    handle = plat::fileOpen(dir.file("SHORT.BIN"), plat::kOpenRead);
    ASSERT_GE(handle, 0);
    std::memset(buffer, 'z', sizeof buffer);
    // A file shorter than the header is no error: the ten characters are returned and terminated
    // right behind them, in front of the preset letters.
    EXPECT_EQ(readFileHeader(handle, buffer), 1);
    EXPECT_STREQ(buffer, "0123456789");
    plat::fileClose(handle);

    EXPECT_EQ(readFileHeader(-1, buffer), 0);
}

TEST(BlockNames, Parse) {
    // The type is in the high byte and the number in the low one: "db12" gives 0x08 and 0x0C. The
    // first letter is enough, a missing number counts as 0, and reading stops at a character that
    // is no digit. An unknown letter, a negative number or one above 255 makes the whole result 0.
    const struct {
        const char* text;
        uint16_t identity;
    } cases[] = {
        {"db12", 0x080C}, {"OB1", 0x8001},  {"XB12", 0},      {"DB300", 0},      {"FB255", 0x40FF},
        {"PB 7", 0x2007}, {"sb-0", 0x1000}, {"OB-1", 0},      {"OB001", 0x8001}, {"D", 0x0800},
        {"", 0},          {"PB12x", 0x200C}, {"FB99999999999", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parseBlockName(c.text), c.identity) << c.text;
}

TEST(BlockNames, Format) {
    const struct {
        uint16_t identity;
        const char* name;
    } cases[] = {
        {0x800C, "OB012"}, {0x0800, "DB000"}, {0x3005, "?B005"}, {0xFFFF, "?B???"}, {0x40FF, "FB255"},
        {0x1001, "SB001"}, {0x2064, "PB100"}, {0x87FF, "?B???"}, {0x83E8, "?B???"}, {0x000C, "?B012"},
    };
    for (const auto& c : cases) {
        // Five characters and the terminator fill the array exactly. The presets reveal a missing
        // terminator.
        char name[6] = {'#', '#', '#', '#', '#', '#'};
        formatBlockName(c.identity, name);
        EXPECT_STREQ(name, c.name) << std::hex << c.identity;
    }
}

TEST(BlockNames, FromTypeCodeAndNumber) {
    const struct {
        uint16_t type;
        uint16_t number;
        const char* name;
    } cases[] = {
        {0x80, 1, "OB001"},     {0x40, 255, "FB255"},   {0x20, 0, "PB000"},   {0x10, 300, "SB300"},
        {0x08, 0xFFFF, "DB???"}, {0x0108, 7, "DB007"},  {0x04, 7, "?B007"},   {0x80, 999, "OB999"},
        {0x80, 1000, "OB???"},  {0, 0xFFFF, "?B???"},
    };
    for (const auto& c : cases) {
        char name[6] = {'#', '#', '#', '#', '#', '#'};
        makeBlockName(c.type, c.number, name);
        EXPECT_STREQ(name, c.name) << c.type << " " << c.number;
    }
}

TEST(BlockNames, CodeAndNumberOfAName) {
    const struct {
        const char* name;
        uint16_t type;
        uint16_t number;
    } cases[] = {
        {"OB001", 0x80, 1}, {"db12", 0x08, 12}, {"FB255", 0x40, 255}, {"pb 7", 0x20, 7},
        {"SB300", 0x10, 300},  // as it stands: no block number byte matches it
        {"XB012", 0, 12},      {"OB", 0x80, 0},  {"", 0, 0},          {"OB-5", 0x80, 0xFFFF},
        {"OB99999999", 0x80, 0xFFFF}, {"ob001.bin", 0x80, 1},
    };
    for (const auto& c : cases) {
        // Neither preset is an expected result, so both outputs must be written, even when they
        // are 0.
        uint16_t type = 0xAAAA;
        uint16_t number = 0xAAAA;
        blockCodeFromLetter(c.name, type, number);
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
    }
}

TEST(YesNoKeys, Map) {
    // Only Y and N are mapped, in either case, to 0 and 1. Other keys come back unchanged,
    // including their case, so a caller can still recognise Esc (27) or a code above one byte.
    const struct {
        uint16_t key;
        uint16_t result;
    } cases[] = {{'Y', 0}, {'y', 0}, {'N', 1}, {'n', 1}, {'E', 'E'}, {'e', 'e'}, {27, 27}, {0x3B00, 0x3B00}};
    for (const auto& c : cases) EXPECT_EQ(mapYesNoKey(c.key), c.result) << c.key;
}

}  // namespace
