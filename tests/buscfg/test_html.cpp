// The HTML documentation of the bus configuration: the conversion of its
// pieces, the bit ranges and links, the document of a fixture project
// against its golden files, and the file handling on the memory console.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "busconfigurator.h"
#include "busimage.h"
#include "busmodel.h"
#include "buscfg/alarms.h"
#include "buscfg/html.h"
#include "buscfg/image.h"
#include "buscfg/sidefiles.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "testsupport.h"

namespace {

using namespace testing_support;
using keys::kNo;
using keys::kYes;
using keys::kEnter;

// ---------------------------------------------------------------------------
// Pieces, bit ranges and links
// ---------------------------------------------------------------------------

TEST(HtmlPieces, DataTextsAreEscapedAndConvertedWhileMarkupPasses) {
    struct Case {
        std::string data;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"\x84", "&auml;"},  {"\x94", "&ouml;"},  {"\x81", "&uuml;"},  {"\x8E", "&Auml;"},
        {"\x99", "&Ouml;"},  {"\x9A", "&Uuml;"},  {"\xE1", "&szlig;"}, {"Kessel & Brand", "Kessel &amp; Brand"},
        {"<script>", "&lt;script&gt;"},           {"say \"hi\"", "say &quot;hi&quot;"},
        {"\xB3", "\xE2\x94\x82"},                  {"\x10", "\xE2\x96\xBA"},
        {"caf\x82", "caf\xC3\xA9"},               {"M\x81ller & S\x94hne", "M&uuml;ller &amp; S&ouml;hne"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(htmlEscapeUmlauts(HtmlPiece("<td a=\"b\">").data(c.data).markup("</td>\r\n")),
                  "<td a=\"b\">" + c.expected + "</td>\r\n");
    }
}

TEST(HtmlPieces, APieceLongerThanItsLimitBecomesTheInternalErrorHeading) {
    EXPECT_EQ(htmlEscapeUmlauts(HtmlPiece::dataText(std::string(1990, 'x'))).size(), 1990u);
    EXPECT_EQ(htmlEscapeUmlauts(HtmlPiece::dataText(std::string(1991, 'x'))),
              "<h2><strong>Interner Fehler1</strong></h2>");
    // The limit counts the text as written: 400 "&" become 2000 characters.
    EXPECT_EQ(htmlEscapeUmlauts(HtmlPiece::dataText(std::string(400, '&'))),
              "<h2><strong>Interner Fehler1</strong></h2>");
}

TEST(HtmlPieces, BitRanges) {
    struct Case {
        uint16_t mask, offset;
        const char* prefix;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {0x00FF, 0, "", "&nbsp;0-&nbsp;7"},
        {0x00FF, 16, "", "16-23"},
        {0x0000, 0, "", ""},
        {0x8421, 0, "", "&nbsp;0,&nbsp;5,10,15"},
        {0x0F06, 0, "", "&nbsp;1-&nbsp;2,&nbsp;8-11"},
        {0xFFFF, 16, "", "16-31"},
        {0x000F, 0, "T", "T&nbsp;0-T&nbsp;3"},
        {0x0005, 0, "T", "T&nbsp;0,T&nbsp;2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatBitRanges(c.mask, c.offset, c.prefix), c.expected);
    }
}

TEST(HtmlPieces, AnchorsAndLinks) {
    auto text = [](const HtmlPiece& piece) { return htmlEscapeUmlauts(piece); };
    EXPECT_EQ(text(chpfuErzeugeLinkOderLabel(1, HtmlPiece::dataText("A&B"), "Detail", 42)),
              "<a name=\"Detail00042\">A&amp;B</a>");
    EXPECT_EQ(text(chpfuErzeugeLinkOderLabel(1, {}, "Detail", 42)), "<a name=\"Detail00042\"></a>");
    EXPECT_EQ(text(chpfuErzeugeLinkOderLabel(2, HtmlPiece::dataText("07"), "Gruppe", 7)),
              "<a href=\"#Gruppe00007\">07</a>");
    EXPECT_EQ(text(chpfuErzeugeLinkOderLabel(2, {}, "Gruppe", 7)), "Interner Fehler (chpfuErzeugeLinkOderLabel)");
    EXPECT_EQ(text(chpfuErzeugeLinkOderLabel(3, HtmlPiece::dataText("07"), "Gruppe", 7)),
              "Interner Fehler (chpfuErzeugeLinkOderLabel)");
}

TEST(HtmlPieces, RowsGrowTheBufferAndColourTheirCells) {
    HtmlBuffer buffer;
    ASSERT_TRUE(htmlAppend(buffer, nullptr));
    EXPECT_EQ(buffer.capacity, 1025u);
    // A data text that starts with "#" is no colour.
    const std::vector<HtmlPiece> cells = {HtmlPiece("#CCCCCC").data("grey"), HtmlPiece::dataText("#1 & 2"),
                                          HtmlPiece::dataText("plain")};
    ASSERT_TRUE(htmlTableRow(buffer, cells));
    EXPECT_EQ(buffer.view(),
              "<tr><td bgcolor=#CCCCCC class=\"doc\">grey</td>\r\n<td>#1 &amp; 2</td>\r\n"
              "<td>plain</td>\r\n</tr>\r\n");
    // A piece longer than the step grows the buffer by its own length.
    const std::string long1500(1500, 'y');
    const HtmlPiece big = HtmlPiece::dataText(long1500);
    ASSERT_TRUE(htmlAppend(buffer, &big));
    EXPECT_GE(buffer.capacity, buffer.used + 1);
    EXPECT_EQ(buffer.view().substr(buffer.used - 1500), long1500);
    ASSERT_TRUE(htmlAppend(buffer, nullptr));
    EXPECT_EQ(buffer.text, nullptr);
}

// ---------------------------------------------------------------------------
// The document of a project
// ---------------------------------------------------------------------------

// The words and bytes of a device record in a model.
void setRecordWord(BusConfigModel& model, uint16_t address, uint16_t word, uint16_t value) {
    auto record = deviceRecord(0, address, model);
    ASSERT_GT(record.size(), 2u * word + 1);
    record[2 * word] = static_cast<uint8_t>(value);
    record[2 * word + 1] = static_cast<uint8_t>(value >> 8);
}
void setRecordBytes(BusConfigModel& model, uint16_t address, size_t offset, const std::vector<uint8_t>& bytes) {
    auto record = deviceRecord(0, address, model);
    ASSERT_GE(record.size(), offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The DIO parts lie at these record offsets (by class code).
constexpr size_t kIoDio = 16;

// The fixture configuration: a management device with its parameters, LDs,
// an 8-in/8-out device split into channels A and B, a one-sided device on
// channel B, a 16-input device, an object device, an unknown type, plain
// 8-in/8-out devices, texts with markup characters and umlauts, alarms of
// every edge and a group without I/O devices.  13 devices show in the
// overview.
void fixtureBus(BusModelBuilder& bus) {
    BusConfigModel& model = bus.model();
    bus.typedDevice(32, buskind::kManagement, 2, 1, 0x0100, "Kessel & Brand - Optrix");
    setRecordWord(model, 32, 18, 50);
    setRecordWord(model, 32, 19, 20);
    setRecordWord(model, 32, 20, 100);
    setRecordWord(model, 32, 21, 200);
    setRecordWord(model, 32, 22, 3);
    setRecordWord(model, 32, 23, 5);
    model.setHeader(ModelWord::ManagementDevice, 32);

    // Split at input 6: inputs 0-5 on A, 6-7 on B.  T0 tests inputs 0-3,
    // T1 inputs 4, 5 and 7; points 5/7 a 2-pole pair, output 2 untested.
    bus.typedDevice(33, buskind::kIoTwoChannel, 1, 1, 0x1203, "Pump \"north\" \x84");
    std::vector<uint8_t> dio(26, 0);
    dio[0] = 0x90;
    dio[12] = 2;
    const uint8_t points[8] = {0x23, 0x23, 0x13, 0x23, 0x24, 0x44, 0x2E, 0x54};
    std::copy(points, points + 8, dio.begin() + 14);
    dio[24] = 6;
    dio[25] = 0xFF;
    setRecordBytes(model, 33, kIoDio, dio);

    // A classic device whose DIO part names channel B.
    bus.typedDevice(34, buskind::kIo, 3, 1, 0x0100, "Valve <B>");
    setRecordBytes(model, 34, kIoDio, {0x04, 0x00});

    // The 16-input device: A inputs 0-7, B 8-15; T0..T3 in pairs of bytes;
    // X3 T0, T1 supply, X4 T3 supply.
    bus.typedDevice(35, buskind::kIo, 5, 1, 0x0200, "Inputs \x99l & \xE1");
    setRecordBytes(model, 35, kIoDio + 9, {0x83, 0xFF, 0x00, 0x00, 0xFF});
    setRecordBytes(model, 35, kIoDio + 16, {0x0F, 0x00, 0xF0, 0x00, 0x00, 0x0F, 0x00, 0xF0});

    bus.typedDevice(36, buskind::kIo, 0x1001, 1, 0x0100, "Objects");
    setRecordBytes(model, 36, kIoDio + 10, {0x0F, 0x00, 0x03, 0x00});
    bus.typedDevice(37, buskind::kIo, 0x0777, 1, 0x0100, "Stranger");
    std::vector<uint8_t> plain(26, 0);
    std::fill(plain.begin() + 14, plain.begin() + 22, 0x2E);
    plain[12] = 2;
    plain[24] = plain[25] = 0xFF;
    for (uint16_t a = 50; a <= 54; ++a) {
        bus.typedDevice(a, buskind::kIo, 1, 1, 0x0100, "Plain " + std::to_string(a));
        setRecordBytes(model, a, kIoDio, plain);
    }

    bus.typedDevice(40, buskind::kLogic, 2, 1, 0x0100, "Logic <one>");
    bus.typedDevice(41, buskind::kLogic, 2, 1, 0x0100, "Logic two");
    model.setHeader(ModelWord::ProjectLd, 40);
    bus.group(1, {0x121, 0x122, 0x123, 0x132, 0x133});
    bus.group(2, {0x221, 0x124, 0x134, 0x135, 0x136});
    bus.group(3, {});
    bus.ld(40, {1, 0x1002, 3});
    bus.ld(41, {0x1001, 2});

    setAlarmWord(model, 0, static_cast<uint16_t>(33 << 8 | 1 << 6 | 3));        // OB10 rising 33.03
    setAlarmWord(model, 2, static_cast<uint16_t>(0x8000 | 33 << 8 | 2 << 6));    // OB12 falling 33.A
    setAlarmWord(model, 5, static_cast<uint16_t>(0x8000 | 33 << 8 | 3 << 6 | 16));  // OB15 every 33.B
    setAlarmWord(model, 6, static_cast<uint16_t>(35 << 8 | 3 << 6 | 12));       // OB16 every 35.12
}

// A project folder (by name, under the fixture's folder) with the fixture
// configuration and its side files written by the program's writers.
class HtmlDocumentation : public BusConfiguratorFixture {
protected:
    void SetUp() override {
        BusConfiguratorFixture::SetUp();
        plat::failAllocationAt(0);
    }
    void TearDown() override {
        plat::failAllocationAt(0);
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        for (const std::string& folder : folders_) {
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add);
            std::filesystem::remove_all(folder);
        }
        documentProject_.reset();
        BusConfiguratorFixture::TearDown();
    }

    // Makes the project folder and the project record the documentation
    // is written for.
    BusProject& makeProject(const std::string& name) {
        folders_.push_back(dir.file(name));
        std::filesystem::create_directory(folders_.back());
        documentProject_ = std::make_unique<BusProject>(folders_.back());
        g_configProject = &documentProject_->record();
        return *documentProject_;
    }

    void writeBus(BusModelBuilder& bus, bool sideFiles) {
        std::vector<uint8_t> image(kWorkingImageLimit);
        const uint16_t length = buildBusConfigImage(image, bus.session());
        ASSERT_NE(length, 0);
        writeWholeFile(documentProject_->file(kWorkingImageName), std::string(image.begin(), image.begin() + length));
        if (!sideFiles) return;
        BusSession& session = documentProject_->session();
        uint8_t fast = 1;
        addFile(kSideSet, &session, 0x121, &fast);
        addFile(kSideWrite, &session, 32, nullptr);
        deviceCommentFile(kSideSet, &session, 33, 1, "<script>");
        deviceCommentFile(kSideSet, &session, 33, 3, "  Gr\x81n & \"gut\"");
        deviceCommentFile(kSideSet, &session, 35, 2, "   ");
        deviceCommentFile(kSideWrite, &session, 32, 0, nullptr);
        // Back to the defaults: the fixture's own project has no side files.
        deviceCommentFile(kSideRead, &this->session(), 32, 0, nullptr);
        addFile(kSideRead, &this->session(), 32, nullptr);
    }

    std::string htmlPath(const std::string& name) const { return documentProject_->file(name); }

    // The document as written, with the fixture's own folder replaced by a
    // fixed one so that it compares with a golden file.
    std::string comparable(const std::string& name) const {
        std::string text = readFile(htmlPath(name));
        const std::string folder = dir.path();
        for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
            text.replace(at, folder.size(), "/work");
        return text;
    }

    std::unique_ptr<BusProject> documentProject_;
    std::vector<std::string> folders_;
};

TEST_F(HtmlDocumentation, AnEmptyConfigurationGivesTheHeadAndTheHeadingsOnly) {
    makeProject("plant");
    BusModelBuilder empty;
    writeBus(empty, false);
    writeBusDocumentationHtml();
    EXPECT_EQ(messageLine(), "");
    expectGoldenIn("buscfg", "html_empty.htm", comparable("PLANT.HTM"));
}

TEST_F(HtmlDocumentation, TheFixtureProjectMatchesItsGoldenFile) {
    makeProject("K&K <\"x\"");
    BusModelBuilder bus;
    fixtureBus(bus);
    writeBus(bus, true);
    writeBusDocumentationHtml();
    EXPECT_EQ(messageLine(), "");
    ASSERT_TRUE(std::filesystem::exists(htmlPath("K&K <\"X\".HTM")));
    const std::string text = comparable("K&K <\"X\".HTM");
    expectGoldenIn("buscfg", "html_fixture.htm", text);

    // No data text reaches the file unescaped.
    EXPECT_EQ(text.find("<script>"), std::string::npos);
    EXPECT_EQ(text.find("K&K"), std::string::npos);
    EXPECT_NE(text.find("<title>/work/K&amp;K &lt;&quot;x&quot;</title>"), std::string::npos);
    EXPECT_NE(text.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(text.find("Gr&uuml;n &amp; &quot;gut&quot;"), std::string::npos);
    // Content rules.
    EXPECT_NE(text.find("33.A"), std::string::npos);
    EXPECT_NE(text.find("33.B"), std::string::npos);
    EXPECT_NE(text.find(">34.B<"), std::string::npos) << "one side on channel B";
    EXPECT_NE(text.find("<td>22-23</td>"), std::string::npos) << "channel-B points from 16";
    EXPECT_EQ(text.find("Gruppe00003\""), std::string::npos) << "group 3 has no I/O device";
    EXPECT_NE(text.find("<h2><strong>Interner Fehler2</strong></h2>"), std::string::npos);
}

TEST_F(HtmlDocumentation, AManagementDeviceOutsideTheBusIsNotExisting) {
    BusModelBuilder bus;
    exampleBus(bus);
    bus.model().setHeader(ModelWord::ManagementDevice, 99);
    const std::string text = busDocumentationText(bus.session(), "/work/plant", false);
    const size_t notExisting = text.find("Management Device : <h2><strong>not&nbsp;existing</strong></h2></p>\r\n");
    ASSERT_NE(notExisting, std::string::npos) << text;
    EXPECT_NE(text.find("<h2>Overview</h2>", notExisting), std::string::npos);
}

TEST_F(HtmlDocumentation, TheTwoSidedDeviceShowsItsOutputsOnTheFirstSideOnly) {
    makeProject("plant");
    BusModelBuilder bus;
    fixtureBus(bus);
    writeBus(bus, false);
    writeBusDocumentationHtml();
    const std::string text = readFile(htmlPath("PLANT.HTM"));
    EXPECT_NE(text.find("<tr><td>Outputs</td>\r\n<td>&nbsp;0-&nbsp;6</td>\r\n<td>&nbsp;</td>\r\n"
                        "<td>&nbsp;</td>\r\n</tr>\r\n"),
              std::string::npos)
        << text;
    // Without a comment file no user texts are shown.
    EXPECT_EQ(text.find("User-text"), std::string::npos);
}

// ---------------------------------------------------------------------------
// File handling
// ---------------------------------------------------------------------------

TEST_F(HtmlDocumentation, WithoutAProjectPathNothingIsWrittenOrShown) {
    BusProject& project = makeProject("plant");
    project.record().projectPath = nullptr;
    writeBusDocumentationHtml();
    EXPECT_EQ(messageLine(), "");
    EXPECT_TRUE(std::filesystem::is_empty(folders_.back()));
}

TEST_F(HtmlDocumentation, AnExistingFileIsReplacedOnlyAfterYes) {
    makeProject("plant1234");
    BusModelBuilder bus;
    exampleBus(bus);
    writeBus(bus, false);
    // An existing file in another case is found under its own name.
    writeWholeFile(htmlPath("plant123.htm"), "old");
    feedKeys({kNo, kEnter});
    writeBusDocumentationHtml();
    ASSERT_FALSE(waitScreens.empty());
    EXPECT_NE(waitScreens.front().find("plant123.htm exists already: replace it?"), std::string::npos)
        << waitScreens.front();
    EXPECT_EQ(readFile(htmlPath("plant123.htm")), "old");

    feedKeys({kYes, kEnter});
    writeBusDocumentationHtml();
    EXPECT_NE(readFile(htmlPath("plant123.htm")).find("<title>"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(htmlPath("PLANT123.HTM")));
}

TEST_F(HtmlDocumentation, AReadOnlyFileAsksAndNoWritesNothing) {
    makeProject("plant");
    BusModelBuilder bus;
    exampleBus(bus);
    writeBus(bus, false);
    writeWholeFile(htmlPath("PLANT.HTM"), "old");
    std::filesystem::permissions(htmlPath("PLANT.HTM"), std::filesystem::perms::owner_read);
    feedKeys({kYes, kEnter, kNo, kEnter});
    writeBusDocumentationHtml();
    ASSERT_FALSE(waitScreens.empty());
    EXPECT_NE(waitScreens.back().find("write-protected"), std::string::npos) << waitScreens.back();
    EXPECT_EQ(readFile(htmlPath("PLANT.HTM")), "old");
}

TEST_F(HtmlDocumentation, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    makeProject("plant");
    BusModelBuilder bus;
    exampleBus(bus);
    writeBus(bus, false);
    // A first run compiles the device descriptions, whose images are
    // written the same safe way.
    writeBusDocumentationHtml();
    struct Case {
        plat::ReplaceStep step;
        const char* message;
    };
    for (const Case c : {Case{plat::ReplaceStep::Write, "cannot be written"},
                         Case{plat::ReplaceStep::Flush, "cannot be written"},
                         Case{plat::ReplaceStep::Rename, "cannot be written"},
                         Case{plat::ReplaceStep::Create, "no access"}}) {
        SCOPED_TRACE(c.message);
        writeWholeFile(htmlPath("PLANT.HTM"), "old");
        const auto before = std::distance(std::filesystem::directory_iterator(folders_.back()),
                                          std::filesystem::directory_iterator());
        plat::failReplaceFileAt(c.step);
        feedKeys({kYes, kEnter});
        writeBusDocumentationHtml();
        EXPECT_NE(messageLine().find(c.message), std::string::npos) << messageLine();
        EXPECT_EQ(readFile(htmlPath("PLANT.HTM")), "old");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folders_.back()),
                                std::filesystem::directory_iterator()),
                  before);
    }
}

TEST_F(HtmlDocumentation, NoMemoryShows900AndWritesNothing) {
    makeProject("plant");
    BusModelBuilder bus;
    fixtureBus(bus);
    writeBus(bus, false);
    plat::failAllocationAt(1);
    // Where the failing allocation lies, 900 may wait for a key.
    feedKeys({kEnter});
    writeBusDocumentationHtml();
    plat::failAllocationAt(0);
    EXPECT_NE(messageLine().find("Not enough memory"), std::string::npos) << messageLine();
    EXPECT_FALSE(std::filesystem::exists(htmlPath("PLANT.HTM")));

    // The text buffer: when it cannot grow it is freed, and no document
    // is given.
    HtmlBuffer buffer;
    ASSERT_TRUE(htmlAppend(buffer, nullptr));
    const HtmlPiece big = HtmlPiece::dataText(std::string(1500, 'z'));
    plat::failAllocationAt(1);
    EXPECT_FALSE(htmlAppend(buffer, &big));
    plat::failAllocationAt(0);
    EXPECT_EQ(buffer.text, nullptr);
    plat::failAllocationAt(1);
    EXPECT_EQ(busDocumentationText(bus.session(), "/work/plant", false), "");
    plat::failAllocationAt(0);
    EXPECT_NE(messageLine().find("Not enough memory"), std::string::npos) << messageLine();
}

TEST_F(HtmlDocumentation, ADamagedConfigurationWritesNothing) {
    makeProject("plant");
    writeWholeFile(htmlPath(kWorkingImageName), std::string(40, '\x07'));
    writeBusDocumentationHtml();
    EXPECT_FALSE(std::filesystem::exists(htmlPath("PLANT.HTM")));
    EXPECT_NE(messageLine().find(kWorkingImageName), std::string::npos) << messageLine();
}

}  // namespace
