// The settings files: the program settings of both kinds and the project
// settings written byte for byte and read back, the serial port shared by
// the kinds, the carried block, damaged files, and the online time-out
// dialog on the in-memory console.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "busimage.h"
#include "buscfg/buscfg.h"
#include "ctrlcfg/ctrlcfg.h"
#include "print/print.h"
#include "link/link.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "programkind.h"
#include "settingsfiles.h"
#include "shell/messages.h"
#include "shell/password.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

using testing_support::golden;
using testing_support::keyEvent;
using testing_support::ProgramKind;
using testing_support::readFile;
using testing_support::programSettingsFile;
using testing_support::projectSettingsFile;
using testing_support::screenRow;
using testing_support::SettingsFile;
using namespace testing_support::keys;
namespace ps = testing_support::program_settings;
namespace pj = testing_support::project_settings;

constexpr uint16_t kFs = testing_support::kFs;
constexpr uint16_t kSt = testing_support::kSt;

// The known settings of the golden files.
const std::string kPrinter64 = "/opt/zlkvg/printers/" + std::string(40, 'p') + ".DRU";
// 10 + 55 = 65 characters. The field has 65 bytes including the zero, so the last character must
// go to the overflow area.
const std::string kProject65 = "/projects/" + std::string(55, 'x');
// 11 + 114 + 4 = 129 characters: 29 fit the 30-byte field with its zero, and 100 go to the
// overflow area.
const std::string kDevice129 = "/var/spool/" + std::string(114, 'd') + ".PRN";
// The yescrypt hash of "SECRET1" with a fixed salt.
const char* const kSecretHash =
    "$y$j9T$aZ4SZF46n34Po/WMtFLNn/$Zg0qUBigcvykmssuzSeg.7OpSYHwDcFKShwl6hy32V7";

// What a read leaves of the settings, for comparisons.
struct Taken {
    // taken() fills the fields by position, so a new field must be added there in the same place.
    // Station address, remembered path, password hash and project state are left out, and tests
    // check them apart.
    uint16_t presentation, chosen, comments, footer, header, comPort, printKind, flags;
    std::string printer, project, block, device;
    std::array<uint8_t, kColourSlots> slots;
    uint16_t tableOpen, directoryOptions, printTags, timeout;
    std::vector<uint16_t> selection;
    // The comparison covers each field, and the output operator below lets a failed one print both
    // sides readably.
    bool operator==(const Taken&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Taken& t) {
        out << "presentation " << t.presentation << '/' << t.chosen << " hardcopy " << t.comments
            << t.footer << t.header << " COM " << t.comPort << " print " << t.printKind << " flags "
            << t.flags << " table " << t.tableOpen << " dir " << t.directoryOptions << " tags "
            << t.printTags << " timeout " << t.timeout << "\n printer " << t.printer << "\n project "
            << t.project << "\n block " << t.block << "\n device " << t.device << "\n slots";
        // Without the conversion a slot would be printed as a character.
        for (uint8_t slot : t.slots) out << ' ' << int{slot};
        out << "\n selection";
        for (uint16_t word : t.selection) out << ' ' << word;
        return out;
    }
};

// Holds the two ways to fill the settings, startValues() and knownSettings(), the file expected
// for the latter, and taken() to compare what a read left. Much of the state is global, so tests
// call startValues() before a read to be sure that a value came from the file.
class Settings : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        // After the base class, which provides the session that the start values go into.
        startValues();
        plat::clearCallTrace();
    }

    // The state of a new run, as start-up leaves it before the settings.
    void startValues() {
        // Strings are emptied by their first byte, whereas the selection memory, the hash and the
        // carried block are zeroed whole.
        SessionRecord& s = session();
        s.presentation = s.chosenPresentation = 1;
        s.hardcopyComments = 0;
        s.hardcopyFooter = s.hardcopyHeader = 1;
        s.printerFile[0] = s.projectPath[0] = s.rememberedProjectPath[0] = s.lastBlockName[0] = '\0';
        s.comPort = s.stationAddress = 0;
        s.allocationTableOpen = s.longTextDisplay = 1;
        s.directoryOptions = s.printTags = 0;
        // 0x30 is the part of the flags word that a current file carries; the low bits hold the
        // presentation in the file. With presentation 3 the stored word is 0x33.
        s.settingsFlags = 0x30;
        s.onlineTimeout = 3;
        setDeliveryColors(s);
        g_printOutputKind = 0;
        g_printDeviceName[0] = '\0';
        std::memset(g_blockSelectionMemory, 0, sizeof g_blockSelectionMemory);
        std::memset(g_passwordHash, 0, sizeof g_passwordHash);
        std::memset(g_carriedBlock, 0, sizeof g_carriedBlock);
        // In state 7 a read of the project settings goes ahead, while in states 2, 3, 4 and 6 it
        // leaves the file alone.
        g_projectState = 7;
        s.busSummary = &g_busSummary;
    }

    // The settings of the golden files.
    void knownSettings(uint16_t kind) {
        // Nearly all the values differ from the start values, so that a field lost on the way to
        // the file or back is noticed.
        SessionRecord& s = session();
        s.presentation = s.chosenPresentation = 3;
        s.hardcopyComments = 1;
        s.hardcopyFooter = 0;
        s.hardcopyHeader = 1;
        std::strcpy(s.printerFile, kPrinter64.c_str());
        s.comPort = 2;
        // The station address is set for the fail-safe kind only, matching the station byte in
        // knownFile().
        s.stationAddress = kind == kFs ? 1 : 0;
        std::strcpy(s.projectPath, kProject65.c_str());
        std::strcpy(s.lastBlockName, "PB007");
        g_printOutputKind = 3;
        std::strcpy(g_printDeviceName, kDevice129.c_str());
        g_colorEditorActive = 0x2F;
        // Slot and variable are set together, because a colour lives in both places.
        s.colourSlots[2] = 0x2F;
        s.directoryOptions = 0x26;
        s.printTags = 1;
        for (int t = 0; t < kBlockSelectionTypes; ++t)
            for (int w = 0; w < kBlockSelectionWords; ++w)
                g_blockSelectionMemory[t][w] = static_cast<uint16_t>(t << 8 | (w + 1));
        // Set for both kinds on purpose: the test then shows that a standard program does not
        // write the hash into its own file.
        std::strcpy(g_passwordHash, kSecretHash);
        s.onlineTimeout = 7;
        // The carried block as start-up reads it: word 0 made anew.
        SettingsFile carried(ps::kRecordSize);
        // Word 0 is deliberately wrong. Reading must replace it by 0x0007, computed from the bits
        // in the words behind it.
        const uint16_t words[kCarriedBlockWords] = {0xFFFF, 0x0003, 0, 0, 0, 0x0010, 0, 0,
                                                    0, 0, 0, 0x1111, 0x2222, 0x3333, 0x4444};
        for (int i = 0; i < kCarriedBlockWords; ++i) carried.word(ps::kCarriedBlock + 2 * i, words[i]);
        // The block is brought in through a real file and readCarriedBlock(), not by assignment.
        // The file is removed again at once, since the tests rely on finding no settings file of
        // the other kind.
        carried.write(programFile(kFailSafeSettingsFile));
        readCarriedBlock();
        std::filesystem::remove(programFile(kFailSafeSettingsFile));
    }

    // The golden program settings file built here from the layout.
    SettingsFile knownFile(uint16_t kind) {
        // Built from offsets and literal values, without the writer under test. A change to the
        // file layout therefore has to be made here as well.
        SettingsFile f(ps::kRecordSize);
        f.header(testing_support::fileHeader(kind))
            .word(ps::kFlags, 0x33)
            .word(ps::kChosenPresentation, 3)
            .word(ps::kHardcopyComments, 1)
            .word(ps::kHardcopyHeader, 1)
            .spilled(ps::kPrinterFile, 65, ps::kPrinterFileOverflow, kPrinter64)
            .word(ps::kComPort, 2)
            .byte(ps::kStation, kind == kFs ? 1 : 0)
            .spilled(ps::kProjectPath, 65, ps::kProjectPathOverflow, kProject65)
            .text(ps::kLastBlock, "PB007")
            .word(ps::kPrintOutputKind, 3)
            .spilled(ps::kPrintDevice, 30, ps::kPrintDeviceOverflow, kDevice129)
            .word(ps::kAllocationTableOpen, 1)
            .word(ps::kDirectoryOptions, 0x26)
            .word(ps::kPrintTags, 1)
            .word(ps::kOnlineTimeout, 7);
        // The first 21 slots have a colour of their own and the remaining 12 hold 7. Slot 2 is
        // 0x2F, the value that knownSettings() sets.
        const uint8_t colours[kColourSlots] = {0x4F, 0x1F, 0x2F, 0x74, 0x74, 0x70, 0x4E, 0x74, 0x1C,
                                               0x70, 0x70, 0x1E, 0x70, 0x70, 0x1B, 0x4E, 0x1F, 0x1B,
                                               0x1E, 0x0D, 0x0A, 7,    7,    7,    7,    7,    7,
                                               7,    7,    7,    7,    7,    7};
        for (int i = 0; i < kColourSlots; ++i) f.byte(ps::kColourSlots + i, colours[i]);
        // The hash goes into the fail-safe file alone.
        if (kind == kFs) f.raw(ps::kPasswordHash, kSecretHash);
        // The selection memory is stored type by type: type 1 begins 2 x 17 = 34 bytes in. The
        // last word, type 4 and word 16, holds 4 << 8 | 17 = 0x0411, so each place has its own
        // value.
        for (int t = 0; t < 5; ++t)
            for (int w = 0; w < 17; ++w)
                f.word(ps::kSelectionMemory + 2 * (t * 17 + w), static_cast<uint16_t>(t << 8 | (w + 1)));
        // Word 1 is 0x0003, two bits, which gives 0x03 for the first group. Word 5 is 0x0010, one
        // bit, which gives 0x04 for the second. Together they make the 0x0007 in word 0.
        const uint16_t carried[15] = {0x0007, 0x0003, 0, 0, 0, 0x0010, 0, 0,
                                      0, 0, 0, 0x1111, 0x2222, 0x3333, 0x4444};
        for (int i = 0; i < 15; ++i) f.word(ps::kCarriedBlock + 2 * i, carried[i]);
        return f;
    }

    Taken taken() {
        const SessionRecord& s = session();
        Taken t{s.presentation, s.chosenPresentation, s.hardcopyComments, s.hardcopyFooter,
                s.hardcopyHeader, s.comPort, g_printOutputKind, s.settingsFlags,
                s.printerFile, s.projectPath, s.lastBlockName, g_printDeviceName,
                {}, s.allocationTableOpen, s.directoryOptions, s.printTags, s.onlineTimeout, {}};
        std::memcpy(t.slots.data(), s.colourSlots, kColourSlots);
        // Appends the five types one after another, 17 words each, in the order of the file.
        for (const auto& type : g_blockSelectionMemory) t.selection.insert(t.selection.end(), type, type + 17);
        return t;
    }

    std::string programFileBytes(const char* name) const { return readFile(programFile(name)); }
};

// ---------------------------------------------------------------------------
// The program settings written and read back
// ---------------------------------------------------------------------------

TEST_F(Settings, ProgramSettingsAreWrittenByteForByte) {
    for (const uint16_t kind : {kFs, kSt}) {
        SCOPED_TRACE(kind);
        // The kind must be in force before the values are set and written, since it decides which
        // file is the program's own.
        ProgramKind programKind(kind);
        startValues();
        knownSettings(kind);
        // In state 3 the writer leaves the project settings out, which the check for a missing
        // project file below confirms.
        g_projectState = 3;  // no project settings with them
        const char* own = kind == kFs ? kFailSafeSettingsFile : kStandardSettingsFile;
        const char* other = kind == kFs ? kStandardSettingsFile : kFailSafeSettingsFile;
        EXPECT_EQ(writeSettings(99, session(), context()), 1);

        const std::string written = programFileBytes(own);
        // 32 bytes of header and 1000 bytes of record.
        ASSERT_EQ(written.size(), 1032u);
        // The file is compared twice: with the one built from the layout here and with a stored
        // file. An error made alike in writer and layout would still show against the stored one.
        EXPECT_EQ(written, knownFile(kind).bytes());
        EXPECT_EQ(written, golden(own));
        // The spilled texts of 64, 65 and 129 characters.
        EXPECT_EQ(written.substr(32 + 10, 65), kPrinter64 + '\0');
        // 64 characters and the zero just fill the field, so the overflow area stays empty.
        EXPECT_EQ(written.substr(32 + 600, 66), std::string(66, '\0'));
        // The field keeps 64 characters and its zero; the 65th, an 'x', stands alone in the
        // overflow area with a zero behind it.
        EXPECT_EQ(written.substr(32 + 82, 65), kProject65.substr(0, 64) + '\0');
        EXPECT_EQ(written.substr(32 + 700, 2), std::string("x\0", 2));
        EXPECT_EQ(written.substr(32 + 157, 30), kDevice129.substr(0, 29) + '\0');
        // The 100 characters that did not fit the field, followed by their zero.
        EXPECT_EQ(written.substr(32 + 800, 101), kDevice129.substr(29) + '\0');
        // The old password record is zero; the hash only in the fail-safe file.
        EXPECT_EQ(written.substr(32 + 558, 10), std::string(10, '\0'));
        EXPECT_EQ(written.substr(32 + 253, 3), kind == kFs ? "$y$" : std::string(3, '\0'));
        EXPECT_FALSE(std::filesystem::exists(projectFile(kProjectSettingsFile)));

        // The other kind's file did not exist: it is made from this kind's
        // record without project, block and password.
        SettingsFile made = knownFile(kind);
        // The header is blank as well, and both parts of the project path are cleared. Clearing
        // the field alone would leave the tail of a long path in the overflow area.
        made.header(std::string(32, '\0'))
            .raw(ps::kProjectPath, std::string(65, '\0'))
            .raw(ps::kProjectPathOverflow, std::string(66, '\0'))
            .raw(ps::kLastBlock, std::string(6, '\0'))
            .raw(ps::kPasswordHash, std::string(135, '\0'));
        EXPECT_EQ(programFileBytes(other), made.bytes());
        // Both files are removed, so the next kind again finds no file of the other one and has to
        // make it.
        std::filesystem::remove(programFile(own));
        std::filesystem::remove(programFile(other));
    }
}

TEST_F(Settings, ProgramSettingsAreReadBack) {
    for (const uint16_t kind : {kFs, kSt}) {
        SCOPED_TRACE(kind);
        ProgramKind programKind(kind);
        startValues();
        knownSettings(kind);
        // A project folder whose path has 65 characters, with the project
        // settings written beside the program settings.
        const std::string project = dir.path() + "/" + std::string(64 - dir.path().size(), 'x');
        // The folder name is filled up to a total of 65 characters, which works only while the
        // test folder's own path has at most 64. The check makes sure that the path really needs
        // the overflow area.
        ASSERT_EQ(project.size(), 65u);
        std::filesystem::create_directory(project);
        // Replaces the invented path of knownSettings() by a folder that exists, because state 1
        // makes the writer store project settings in it.
        std::strcpy(session().projectPath, project.c_str());
        g_projectState = 1;
        writeSettings(99, session(), context());
        // Taken before startValues() wipes the state, as the measure for what the read must bring
        // back.
        const Taken known = taken();

        startValues();
        // The fail-safe kind asks for the password of the stored hash.
        if (kind == kFs) feedKeys(entered("secret1"));
        EXPECT_EQ(readSettings(0, session(), context()), 1);
        EXPECT_EQ(g_programKind, kind);
        // The printer file named there does not exist: loading it fails
        // with message 338 and the settings forget it.
        Taken expected = known;
        expected.printer.clear();
        EXPECT_EQ(taken(), expected);
        // The path read is also remembered on its own.
        EXPECT_STREQ(session().rememberedProjectPath, project.c_str());
        EXPECT_EQ(session().stationAddress, kind == kFs ? 1 : 0);
        EXPECT_EQ(g_colorEditorActive, 0x2F);
        // startValues() emptied the hash, so for the standard kind it stays empty: its file
        // contains none.
        EXPECT_STREQ(g_passwordHash, kind == kFs ? kSecretHash : "");
        // The project settings were found and taken as well.
        EXPECT_EQ(g_projectState, 1);
        clearMessageLines();
        std::filesystem::remove_all(project);
        std::filesystem::remove(programFile(kFailSafeSettingsFile));
        std::filesystem::remove(programFile(kStandardSettingsFile));
    }
}

TEST_F(Settings, OlderFileWithoutPrintFieldsLeavesThemAlone) {
    ProgramKind kind(kSt);
    // The flags are 0x0001: presentation 1 and none of the 0x30 bits of a current file. The print
    // fields are filled all the same, to show that the flags decide and not the contents.
    programSettingsFile(kSt)
        .word(ps::kFlags, 0x0001)
        .word(ps::kPrintOutputKind, 3)
        .text(ps::kPrintDevice, "LPT2")
        .write(programFile(kStandardSettingsFile));
    // Other values than those in the file, so that taking the file's fields would be seen.
    g_printOutputKind = 1;
    std::strcpy(g_printDeviceName, "REPORT.PRN");
    EXPECT_EQ(readSettings(0, session(), context()), 1);
    // The presentation bits are taken out of the word, and 0x20 stays off, unlike the 0x30 of a
    // current file.
    EXPECT_EQ(session().settingsFlags, 0x10);
    EXPECT_EQ(g_printOutputKind, 1);
    EXPECT_STREQ(g_printDeviceName, "REPORT.PRN");
    // The next save writes them, and the flags of a current file.
    EXPECT_EQ(writeSettings(99, session(), context()), 1);
    const std::string saved = programFileBytes(kStandardSettingsFile);
    // 0x30 for a current file and 1 for the presentation.
    EXPECT_EQ(testing_support::wordAt(saved, 32 + ps::kFlags), 0x31);
    EXPECT_EQ(testing_support::wordAt(saved, 32 + ps::kPrintOutputKind), 1);
    // The 11 bytes include the zero, so a longer text left in the field would fail.
    EXPECT_EQ(saved.substr(32 + ps::kPrintDevice, 11), std::string("REPORT.PRN\0", 11));
}

TEST_F(Settings, MissingFileLeavesTheStartValues) {
    ProgramKind kind(kSt);
    // The session names a printer file of a 132-column page.
    std::filesystem::copy_file(std::string(ZLKVG_SOURCE_DIR) + "/data/STANDARD.DRU",
                               dir.file("STANDARD.DRU"));
    std::strcpy(session().printerFile, dir.file("STANDARD.DRU").c_str());
    // A width that the printer file does not have, so that the 132 below can come only from
    // loading it.
    session().pageWidth = 80;
    const Taken before = taken();
    // 0 tells the caller that no settings were taken, and state 2 goes with it.
    EXPECT_EQ(readSettings(0, session(), context()), 0);
    EXPECT_EQ(g_projectState, 2);
    // The page width is not among the values compared here, so loading the printer file does not
    // disturb the check.
    EXPECT_EQ(taken(), before);
    // The printer file named in the settings is loaded in any case.
    EXPECT_EQ(session().pageWidth, 132);
}

// Values that look odd but that a writer may store, and files of an older
// or a later form: taken as the settings, nothing is reported as damaged.
TEST_F(Settings, UnusualButLegalFilesAreTaken) {
    ProgramKind kind(kSt);
    // 117 characters is the longest project path that is accepted: 64 in the field and 53 in the
    // overflow area. One more is too long.
    const std::string path117 = "/" + std::string(116, 'q');
    const std::string path118 = "/" + std::string(117, 'q');
    // change alters one thing in a sound file, check looks at its effect, and message is the
    // number expected afterwards, 0 for none.
    struct Case {
        const char* what;
        std::function<void(SettingsFile&)> change;
        std::function<void(const SessionRecord&)> check;
        uint16_t message = 0;
    };
    // Time-outs below 3 become 3, while 45 is taken as it stands: the dialog lets a user store
    // values above 10 after a question, so a file may hold them.
    const Case cases[] = {
        {"time-out 0", [](SettingsFile& f) { f.word(ps::kOnlineTimeout, 0); },
         [](const SessionRecord& s) { EXPECT_EQ(s.onlineTimeout, 3); }},
        {"time-out 2", [](SettingsFile& f) { f.word(ps::kOnlineTimeout, 2); },
         [](const SessionRecord& s) { EXPECT_EQ(s.onlineTimeout, 3); }},
        {"time-out 45, taken after question 70", [](SettingsFile& f) { f.word(ps::kOnlineTimeout, 45); },
         [](const SessionRecord& s) { EXPECT_EQ(s.onlineTimeout, 45); }},
        {"unused colour slot and a slot of 0",
         [](SettingsFile& f) { f.byte(ps::kColourSlots + 30, 0x3C).byte(ps::kColourSlots + 3, 0); },
         [](const SessionRecord& s) {
             // A slot without a role is set back to 7, and a role with colour 0 gets its default,
             // so no stored value can leave a text invisible as black on black.
             EXPECT_EQ(s.colourSlots[30], 7);
             EXPECT_EQ(g_colorStatusLineActive, colorDefaultTable[3]);
         }},
        {"project path of 117 characters",
         [&](SettingsFile& f) { f.spilled(ps::kProjectPath, 65, ps::kProjectPathOverflow, path117); },
         [&](const SessionRecord& s) { EXPECT_EQ(s.projectPath, path117); }},
        {"project path of 118 characters",
         [&](SettingsFile& f) { f.spilled(ps::kProjectPath, 65, ps::kProjectPathOverflow, path118); },
         [](const SessionRecord& s) {
             // The path alone is dropped and the state becomes 3. The read still returns 1, and
             // the other settings count.
             EXPECT_STREQ(s.projectPath, "");
             EXPECT_EQ(g_projectState, 3);
         },
         msg::kPathTooLong},
        {"project path overflow without its zero",
         [](SettingsFile& f) {
             // The field is ended properly here but the overflow area is not, so the length of the
             // path is unknown. It is treated as too long, not as damage.
             f.raw(ps::kProjectPath, std::string(64, 'p') + '\0')
                 .raw(ps::kProjectPathOverflow, std::string(66, 'p'));
         },
         [](const SessionRecord& s) { EXPECT_STREQ(s.projectPath, ""); }, msg::kPathTooLong},
        {"older form: print fields not valid, whatever they hold",
         [](SettingsFile& f) { f.word(ps::kFlags, 0x0001).raw(ps::kPrintDevice, std::string(30, 'd')); },
         [](const SessionRecord& s) { EXPECT_EQ(s.settingsFlags, 0x10); }},
        {"older form: the old password record, reserved bytes set",
         [](SettingsFile& f) { f.raw(ps::kOldPasswordRecord, "OLDRECORD!").byte(ps::kPrintDevice + 40, 9); },
         [](const SessionRecord& s) { EXPECT_EQ(s.onlineTimeout, 7); }},
        {"later form: longer than the record",
         [](SettingsFile& f) { f.cut(32 + 1000 + 200).raw(1000, "more"); },
         [](const SessionRecord& s) { EXPECT_EQ(s.onlineTimeout, 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startValues();
        SettingsFile file = programSettingsFile(kSt, dir.file("PLANT"));
        // Set before the case makes its change, so that a case can override them. The cases that
        // alter neither field use the 7 as proof that the file was read.
        file.word(ps::kOnlineTimeout, 7).byte(ps::kColourSlots + 3, 0x71);
        c.change(file);
        file.write(programFile(kStandardSettingsFile));
        EXPECT_EQ(readSettings(0, session(), context()), 1);
        // Compared in each case, so a needless message fails the test just as a missing one does.
        EXPECT_EQ(lastMessageNumber(), c.message);
        c.check(session());
        clearMessageLines();
        // A copy would mean that the file had been taken for a damaged one.
        EXPECT_FALSE(dir.exists(std::string(kStandardSettingsFile) + kDamagedCopySuffix));

        // The save writes a whole file of today's form, which reads back
        // as the first read left the settings.
        Taken first = taken();
        // The one difference allowed between the two reads: a file of the older form gives flags
        // 0x10, and saving it brings them to 0x30.
        first.flags |= 0x30;
        writeSettings(99, session(), context());
        EXPECT_EQ(programFileBytes(kStandardSettingsFile).size(), 1032u);
        // Reset in between, so that the second read cannot profit from what the first one left.
        startValues();
        readSettings(0, session(), context());
        EXPECT_EQ(taken(), first);
        clearMessageLines();
        // The save of a standard program also made a fail-safe file. It is removed so that each
        // case starts with the standard file alone.
        std::filesystem::remove(programFile(kFailSafeSettingsFile));
    }
}

// A damaged file (cut short, or a field that no writer stores) is not used
// at all: the start values stay, as without a file, the user is told, and
// the file's bytes are kept in a copy beside it.  The next save writes a
// whole, sound file; the copy stays.
TEST_F(Settings, DamagedFileIsReportedNotUsedAndKeptBesideIt) {
    ProgramKind kind(kSt);
    const std::string copyName = std::string(kStandardSettingsFile) + kDamagedCopySuffix;
    // Each entry spoils a sound file in one way: a value out of range, a text without its zero, or
    // a file that ends too early. A single missing byte is enough, whereas the test above accepts
    // a longer file.
    const struct {
        const char* what;
        std::function<void(SettingsFile&)> spoil;
    } cases[] = {
        {"COM port 9", [](SettingsFile& f) { f.word(ps::kComPort, 9); }},
        {"time-out 200", [](SettingsFile& f) { f.word(ps::kOnlineTimeout, 200); }},
        {"presentation 5", [](SettingsFile& f) { f.word(ps::kFlags, 0x35); }},
        {"chosen presentation 9", [](SettingsFile& f) { f.word(ps::kChosenPresentation, 9); }},
        {"hardcopy header 7", [](SettingsFile& f) { f.word(ps::kHardcopyHeader, 7); }},
        {"hardcopy comments 2", [](SettingsFile& f) { f.word(ps::kHardcopyComments, 2); }},
        {"allocation table flag 2", [](SettingsFile& f) { f.word(ps::kAllocationTableOpen, 2); }},
        {"print tags 3", [](SettingsFile& f) { f.word(ps::kPrintTags, 3); }},
        {"directory options 0x1FF", [](SettingsFile& f) { f.word(ps::kDirectoryOptions, 0x1FF); }},
        {"block name without its zero", [](SettingsFile& f) { f.raw(ps::kLastBlock, "OB0012"); }},
        {"project path without its zero",
         [](SettingsFile& f) { f.raw(ps::kProjectPath, std::string(65, 'p')); }},
        {"printer path without its zero",
         [](SettingsFile& f) { f.raw(ps::kPrinterFile, std::string(65, 'r')); }},
        {"print device without its zero", [](SettingsFile& f) { f.raw(ps::kPrintDevice, std::string(30, 'd')); }},
        {"cut in the project path's overflow area",
         [](SettingsFile& f) {
             // The path has 117 characters, of which 53 spill into record bytes 700 to 752. The
             // file ends at 720, in the middle of them, so the path must not be taken as far as it
             // goes.
             f.spilled(ps::kProjectPath, 65, ps::kProjectPathOverflow, "/" + std::string(116, 'q')).cut(32 + 720);
         }},
        {"cut after 100 record bytes", [](SettingsFile& f) { f.cut(32 + 100); }},
        {"one byte short", [](SettingsFile& f) { f.cut(1031); }},
        {"cut inside its header", [](SettingsFile& f) { f.cut(20); }},
        {"empty", [](SettingsFile& f) { f.cut(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startValues();
        SettingsFile file = programSettingsFile(kSt, dir.file("PLANT"));
        // Sound values that differ from the start values. If the read took good fields from a bad
        // file, the comparison with the earlier state would show the 2 or the 7.
        file.word(ps::kComPort, 2).word(ps::kOnlineTimeout, 7);
        c.spoil(file);
        file.write(programFile(kStandardSettingsFile));
        const Taken before = taken();

        // The same result as for a missing file, and below the same state 2.
        EXPECT_EQ(readSettings(0, session(), context()), 0);
        EXPECT_EQ(lastMessageNumber(), msg::kSettingsDamagedKept);
        EXPECT_NE(screen().find("PV_KST.SET is damaged: defaults used. Contents kept in PV_KST.SET.damaged"),
                  std::string::npos)
            << screen();
        clearMessageLines();
        EXPECT_EQ(taken(), before);
        EXPECT_EQ(g_projectState, 2);
        // Reading does not touch the damaged file; it is replaced at the next save.
        EXPECT_EQ(programFileBytes(kStandardSettingsFile), file.bytes());
        EXPECT_EQ(programFileBytes(copyName.c_str()), file.bytes());

        // Exit writes a whole file; the copy keeps the damaged one.
        writeSettings(99, session(), context());
        // With the copy in place, saving over the damaged file needs no message.
        EXPECT_EQ(lastMessageNumber(), 0);
        EXPECT_EQ(programFileBytes(kStandardSettingsFile).size(), 1032u);
        EXPECT_EQ(programFileBytes(copyName.c_str()), file.bytes());
        EXPECT_EQ(readSettings(0, session(), context()), 1);
        EXPECT_EQ(lastMessageNumber(), 0);
        clearMessageLines();
        // The copy has to go before the next case: its contents would differ, and the next damaged
        // file would be kept under another name than the one checked here.
        std::filesystem::remove(programFile(copyName));
        std::filesystem::remove(programFile(kFailSafeSettingsFile));
    }
}

// A copy never takes the place of an earlier one with other contents; the
// same damaged file met again (the program ended before it saved) is kept
// once.
TEST_F(Settings, DamagedCopiesNeverReplaceAnEarlierOne) {
    ProgramKind kind(kSt);
    const std::string copy = programFile(std::string(kStandardSettingsFile) + kDamagedCopySuffix);
    // Occupies the first name with other contents, so the damaged file must move on to the name
    // ending in 2.
    dir.write(std::string(kStandardSettingsFile) + kDamagedCopySuffix, "an earlier copy");
    const SettingsFile damaged = programSettingsFile(kSt).cut(100);
    damaged.write(programFile(kStandardSettingsFile));
    // The second round meets the same damaged file with its copy already there. Equal contents
    // make it use that copy again, which the missing copy 3 confirms.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        EXPECT_EQ(readSettings(0, session(), context()), 0);
        EXPECT_NE(screen().find("Contents kept in PV_KST.SET.damaged2"), std::string::npos) << screen();
        clearMessageLines();
    }
    EXPECT_EQ(readFile(copy), "an earlier copy");
    EXPECT_EQ(readFile(copy + "2"), damaged.bytes());
    EXPECT_FALSE(std::filesystem::exists(copy + "3"));
}

// When no copy can be made the damaged file is not written over, and Exit
// says that the settings were not saved; once a copy can be made, it is.
TEST_F(Settings, DamagedFileWithoutACopyIsNotWrittenOver) {
    ProgramKind kind(kSt);
    const SettingsFile damaged = programSettingsFile(kSt).word(ps::kComPort, 7);
    damaged.write(programFile(kStandardSettingsFile));
    // Makes the attempt to copy the damaged file fail during the read.
    plat::failReplaceFileAt(plat::ReplaceStep::Write);
    EXPECT_EQ(readSettings(0, session(), context()), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kSettingsDamagedNotCopied);
    EXPECT_NE(screen().find("PV_KST.SET is damaged: defaults used. It cannot be copied and is not saved over."),
              std::string::npos)
        << screen();
    clearMessageLines();
    // The failed attempt leaves no partial copy behind.
    EXPECT_FALSE(dir.exists(std::string(kStandardSettingsFile) + kDamagedCopySuffix));

    // Exit: the copy fails again, and the file stays as it is.
    plat::failReplaceFileAt(plat::ReplaceStep::Rename);
    feedKeys({kEnter});
    // The first failure was used up by the read, so the step set just above hits the copy made
    // again at this save. The call still returns 1, and the message with its wait for a key is how
    // the user learns of it.
    EXPECT_EQ(writeSettings(99, session(), context()), 1);
    EXPECT_TRUE(allKeysTaken());
    ASSERT_EQ(waitScreens.size(), 1u);
    EXPECT_NE(waitScreens[0].find("The settings could not be saved in PV_KST.SET. Press any key."),
              std::string::npos)
        << waitScreens[0];
    // Nothing was written over the damaged file, since it is still the only place where its
    // contents exist.
    EXPECT_EQ(programFileBytes(kStandardSettingsFile), damaged.bytes());

    // The next save keeps the copy first.
    writeSettings(99, session(), context());
    EXPECT_EQ(programFileBytes((std::string(kStandardSettingsFile) + kDamagedCopySuffix).c_str()),
              damaged.bytes());
    // No failure is set any more: the copy succeeds, and in the same call the settings file is
    // replaced by a whole one.
    EXPECT_EQ(programFileBytes(kStandardSettingsFile).size(), 1032u);
    EXPECT_EQ(readSettings(0, session(), context()), 1);
}

// A settings file that cannot be written is reported before the program
// goes on (at Exit, before it ends); the old file stays whole.
TEST_F(Settings, SettingsThatCannotBeWrittenAreReported) {
    ProgramKind kind(kFs);
    const SettingsFile old = programSettingsFile(kFs);
    old.write(programFile(kFailSafeSettingsFile));
    // Writing, flushing and renaming are made to fail in turn. Wherever it happens, the old file
    // must still be there byte for byte.
    for (auto step : {plat::ReplaceStep::Write, plat::ReplaceStep::Flush, plat::ReplaceStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        // The checks below count the waits and look at the first screen, so screens of the round
        // before must not remain.
        waitScreens.clear();
        plat::failReplaceFileAt(step);
        // An ordinary letter will do to go on.
        feedKeys({keyEvent('x')});
        EXPECT_EQ(writeSettings(99, session(), context()), 1);
        EXPECT_TRUE(allKeysTaken());
        ASSERT_EQ(waitScreens.size(), 1u);
        EXPECT_NE(waitScreens[0].find("The settings could not be saved in PV_KFS.SET. Press any key."),
                  std::string::npos)
            << waitScreens[0];
        EXPECT_EQ(programFileBytes(kFailSafeSettingsFile), old.bytes());
    }
}

// ---------------------------------------------------------------------------
// The serial port of both kinds
// ---------------------------------------------------------------------------

TEST_F(Settings, ComPortChangeInStRewritesOnlyThatWordOfTheFailSafeFile) {
    ProgramKind kind(kSt);
    SettingsFile failSafe = programSettingsFile(kFs, dir.file("SAFE"));
    // A project, a block and a password that the standard program's own record lacks. Rewriting
    // the file from that record would lose them.
    failSafe.text(ps::kLastBlock, "OB001").raw(ps::kPasswordHash, kSecretHash).word(ps::kComPort, 0);
    failSafe.write(programFile(kFailSafeSettingsFile));
    session().comPort = 2;
    g_projectState = 3;
    writeSettings(99, session(), context());
    // The expected file is the old one with this word changed, so the comparison covers the rest
    // of the bytes too.
    failSafe.word(ps::kComPort, 2);
    EXPECT_EQ(programFileBytes(kFailSafeSettingsFile), failSafe.bytes());

    // The same port: the file stays as it is.
    std::filesystem::permissions(programFile(kFailSafeSettingsFile), std::filesystem::perms::owner_read);
    writeSettings(99, session(), context());
    EXPECT_EQ(programFileBytes(kFailSafeSettingsFile), failSafe.bytes());
    // The file was made read-only before the second save. Writing it would have made it writable
    // first, so the protection still being there shows that it was not written at all.
    EXPECT_TRUE(isWriteProtected(programFile(kFailSafeSettingsFile).c_str()));
}

TEST_F(Settings, ComPortChangeInStCreatesTheFailSafeFileWithoutProjectBlockAndPassword) {
    ProgramKind kind(kSt);
    session().comPort = 2;
    // 90 characters, so that 26 go to the overflow area and there is something to clear in the new
    // file.
    std::strcpy(session().projectPath, ("/projects/" + std::string(80, 'l')).c_str());
    std::strcpy(session().lastBlockName, "FB010");
    g_projectState = 3;
    writeSettings(99, session(), context());
    const std::string standard = programFileBytes(kStandardSettingsFile);
    const std::string failSafe = programFileBytes(kFailSafeSettingsFile);
    ASSERT_EQ(failSafe.size(), 1032u);
    EXPECT_EQ(failSafe.substr(0, 32), std::string(32, '\0'));
    EXPECT_EQ(testing_support::wordAt(failSafe, 32 + ps::kComPort), 2);
    // The new file is the standard file of the same save with header, project path, overflow area
    // and block name blanked.
    std::string expected = standard;
    expected.replace(0, 32, std::string(32, '\0'));
    expected.replace(32 + ps::kProjectPath, 65, std::string(65, '\0'));
    expected.replace(32 + ps::kProjectPathOverflow, 66, std::string(66, '\0'));
    expected.replace(32 + ps::kLastBlock, 6, std::string(6, '\0'));
    EXPECT_EQ(failSafe, expected);
    // Makes sure that the overflow area was in use in the standard file. Otherwise its being empty
    // in the fail-safe file would prove nothing.
    EXPECT_NE(standard.substr(32 + ps::kProjectPathOverflow, 16), std::string(16, '\0'));
}

TEST_F(Settings, WriteProtectedSettingsFilesAreMadeWritableAndWritten) {
    ProgramKind kind(kSt);
    g_projectState = 1;
    std::strcpy(session().projectPath, dir.file("PROJ").c_str());
    for (const std::string& path : {programFile(kStandardSettingsFile), projectFile(kProjectSettingsFile)}) {
        // Both files get the size of a program settings file, 1032 bytes. The 544 bytes found at
        // the end show that the project file was replaced and not overwritten from its start.
        testing_support::SettingsFile(ps::kRecordSize).write(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    }
    // Neither the start value nor anything in the prepared files, so it can only come from this
    // save.
    session().onlineTimeout = 9;
    writeSettings(99, session(), context());
    for (const std::string& path : {programFile(kStandardSettingsFile), projectFile(kProjectSettingsFile)}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(isWriteProtected(path.c_str()));
    }
    EXPECT_EQ(testing_support::wordAt(programFileBytes(kStandardSettingsFile), 32 + ps::kOnlineTimeout), 9);
    EXPECT_EQ(readFile(projectFile(kProjectSettingsFile)).size(), 544u);
}

// ---------------------------------------------------------------------------
// The carried block
// ---------------------------------------------------------------------------

TEST_F(Settings, CarriedBlockComesFromEitherFileWithItsWordZeroMadeAnew) {
    // Word 0 has two bits for each of three groups: the lower for at least one set bit, the upper
    // for more than one. A single bit gives 01 and several give 11, whether they share a word or
    // not. For instance 0x0300 in word 5 has two bits, so the second group is 11 and the summary
    // 0x0C.
    const struct {
        const char* what;
        std::array<uint16_t, 10> words;  // words 1-10
        uint16_t summary;
    } cases[] = {
        {"nothing set", {}, 0x00},
        {"one bit in group 1", {0, 0, 0, 0x8000}, 0x01},
        {"two bits in two words of group 1", {1, 0, 1}, 0x03},
        {"two bits in one word of group 2", {0, 0, 0, 0, 0x0300}, 0x0C},
        {"one bit in group 3", {0, 0, 0, 0, 0, 0, 0, 0, 0, 4}, 0x10},
        {"all groups with many", {3, 0, 0, 0, 1, 1, 0, 0, 0xFFFF, 0}, 0x3F},
    };
    // The block is found in either file when the other one is absent, whatever the program kind.
    for (const char* source : {kFailSafeSettingsFile, kStandardSettingsFile}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(source) + ": " + c.what);
            SettingsFile file(ps::kRecordSize);
            // The stored word 0 must not come through, while word 14 has to arrive unchanged: it
            // is not part of the summary.
            file.word(ps::kCarriedBlock, 0xABCD).word(ps::kCarriedBlock + 28, 0x7777);
            for (int i = 0; i < 10; ++i) file.word(ps::kCarriedBlock + 2 + 2 * i, c.words[static_cast<size_t>(i)]);
            file.write(programFile(source));
            readCarriedBlock();
            EXPECT_EQ(g_carriedBlock[0], c.summary);
            EXPECT_EQ(g_carriedBlock[14], 0x7777);
            // Removed so that the next case, and above all the other source, is not read from this
            // file.
            std::filesystem::remove(programFile(source));
        }
    }
    // A file that ends inside the block: the missing words are 0.
    SettingsFile(ps::kRecordSize).word(ps::kCarriedBlock + 2, 1).word(ps::kCarriedBlock + 8, 1)
        .cut(32 + ps::kCarriedBlock + 5)
        .write(programFile(kStandardSettingsFile));
    // The file ends five bytes into the block: words 0 and 1 are whole, word 2 is cut and word 4
    // is gone. Just the one bit of word 1 counts; with word 4 the summary would be 0x03.
    readCarriedBlock();
    EXPECT_EQ(g_carriedBlock[1], 1);
    EXPECT_EQ(g_carriedBlock[4], 0);
    EXPECT_EQ(g_carriedBlock[0], 0x01);
}

TEST(SettingsTextField, CopiesUpToTheZeroOrTheFlaggedRun) {
    const uint8_t name[] = {'O', 'B', '0', '0', '1', 0, 'X', 'Y'};
    char out[65];
    // Filled with another character, so that the end of the text must come from the call.
    std::memset(out, 'z', sizeof out);
    // The result is the number of characters before the zero within the scanned part, here 5 of 6.
    EXPECT_EQ(settingsTextField(name, out, 6, 65, 0), 5u);
    EXPECT_STREQ(out, "OB001");
    const uint8_t noZero[] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 0};
    std::memset(out, 'z', sizeof out);
    // No zero within the 6 scanned bytes: the result is the scan length and the text is left
    // empty.
    EXPECT_EQ(settingsTextField(noZero, out, 6, 65, 0), 6u);
    EXPECT_STREQ(out, "");
    // With flag 0x20 the same situation keeps the text. It runs on past the 4 scanned bytes up to
    // the zero at position 7, but the result still counts the 4.
    EXPECT_EQ(settingsTextField(noZero, out, 4, 8, 0x20), 4u);
    EXPECT_STREQ(out, "ABCDEFG");
    const uint8_t empty[] = {0, 'A'};
    EXPECT_EQ(settingsTextField(empty, out, 2, 0, 0), 0u);
}

// The destination holds clearLength bytes (scanLength + 1 when clearLength
// is 0): whatever the source holds, nothing is written past them, and the
// text is cut so that its zero fits.
TEST(SettingsTextField, NeverWritesPastItsDestination) {
    // Each case sets a scan length against a destination size. With scan 130 and destination 65, a
    // zero at position 100 gives the result 100, but just 64 characters of text fit. The result
    // tells of the source, not of what was copied.
    const struct {
        const char* what;
        size_t scan, clear;
        uint16_t flags;
        std::string source;  // clear (or scan) bytes are read of it
        std::string text;    // what the destination then holds
        size_t result;
    } cases[] = {
        {"scan = clear, flag, no zero (the writer's measure)", 130, 130, 0x20, std::string(130, 'a'),
         std::string(129, 'a'), 130},
        {"scan = clear, flag, zero at the last byte", 130, 130, 0x20, std::string(129, 'a') + '\0',
         std::string(129, 'a'), 129},
        {"scan = clear, no flag, no zero", 130, 130, 0, std::string(130, 'a'), "", 130},
        {"scan < clear, flag, no zero anywhere", 64, 65, 0x20, std::string(65, 'b'), std::string(64, 'b'), 64},
        {"scan < clear, flag, the text runs on to a zero", 4, 8, 0x20, std::string("ABCDEFG") + '\0', "ABCDEFG",
         4},
        {"scan < clear, no flag, no zero", 6, 65, 0, std::string(65, 'c'), "", 6},
        {"scan < clear, zero in the scan", 6, 65, 0, std::string("OB1") + std::string(62, '\0'), "OB1", 3},
        {"scan > clear, zero past the destination", 130, 65, 0x30, std::string(100, 'd') + std::string(30, '\0'),
         std::string(64, 'd'), 100},
        {"scan > clear, flag, no zero", 130, 65, 0x30, std::string(130, 'd'), std::string(64, 'd'), 130},
        {"no clear, flag, no zero", 30, 0, 0x20, std::string(30, 'e'), std::string(30, 'e'), 30},
        {"no clear, zero in the scan", 64, 0, 0, std::string(10, 'f') + std::string(54, '\0'), std::string(10, 'f'),
         10},
    };
    constexpr size_t kGuard = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A clear length of 0 means the scan length plus one: a scan of 30 has room for 30
        // characters and the zero.
        const size_t room = c.clear != 0 ? c.clear : c.scan + 1;
        std::vector<uint8_t> source(c.source.begin(), c.source.end());
        // Protects the test itself: the function may read this many bytes, so a shorter source
        // would be read past its end.
        ASSERT_GE(source.size(), std::max(c.scan, c.clear));
        // Eight guard characters lie behind the room allowed, and a write past it changes one of
        // them.
        std::vector<char> destination(room + kGuard, '#');
        EXPECT_EQ(settingsTextField(source.data(), destination.data(), c.scan, c.clear, c.flags), c.result);
        // The bounded length keeps the check inside the destination even if the zero were missing.
        EXPECT_EQ(std::string(destination.data(), strnlen(destination.data(), room)), c.text);
        EXPECT_EQ(std::string(destination.data() + room, kGuard), std::string(kGuard, '#'));
    }
}

// ---------------------------------------------------------------------------
// The project settings
// ---------------------------------------------------------------------------

class ProjectSettings : public Settings {
protected:
    void SetUp() override {
        Settings::SetUp();
        std::strcpy(session().projectPath, projectFile("").c_str());
        // projectFile("") ends with a separator, which the path in the session does not have.
        session().projectPath[std::strlen(session().projectPath) - 1] = '\0';
    }
    void knownProjectState() {
        knownSettings(kSt);
        // Comes after knownSettings(), which put in a path that does not exist; the file is to be
        // written into the test's project folder.
        std::strcpy(session().projectPath, dir.file("PROJ").c_str());
        g_projectSettingsStamp[0] = 0x3F2C;
        g_projectSettingsStamp[1] = 0x6A3B;
        g_linkedProgramState = 1;
        // The link stamp shares its first word with the settings stamp but not its second, so
        // mixing up the two is noticed.
        g_linkStamp[0] = 0x3F2C;
        g_linkStamp[1] = 0x5000;
        // Stored low byte first, so these bytes appear as the word 0xABCD in the file.
        const uint8_t crc[4] = {0xCD, 0xAB, 0, 0};
        std::memcpy(g_linkCrc, crc, 4);
        // The whole area goes into the file, so it is cleared before the known values are set;
        // otherwise leftovers would spoil the byte comparison.
        clearControllerParameterArea();
        g_controllerParams.controllerType = 0x0102;
        g_controllerParams.optionBits = 0x0001;
        // The two block numbers and the reserved bytes are numbered through from 0x10 to 0x1F. A
        // field that is shifted by one byte is then seen at once.
        g_controllerParams.shutdownDb = 0x10;
        g_controllerParams.busDb = 0x11;
        for (int i = 0; i < kParameterReservedBytes; ++i)
            g_controllerParams.reserved[i] = static_cast<uint8_t>(0x12 + i);
        g_controllerParams.configFormat = 0x0020;
        for (int i = 0; i < kBusConfigSummaryBytes; ++i) g_busConfigSummary[i] = static_cast<uint8_t>(0xA0 + i);
    }
    SettingsFile knownProjectFile() {
        // The counterpart of knownProjectState(), built from offsets: a value changed in one must
        // be changed in the other.
        SettingsFile f = projectSettingsFile(kSt);
        f.word(pj::kPresentation, 3).word(pj::kChosenPresentation, 3).word(pj::kHardcopyComments, 1)
            .word(pj::kHardcopyFooter, 0).text(pj::kLastBlock, "PB007").word(pj::kDirectoryOptions, 0x26)
            .word(pj::kPrintTags, 1).word(pj::kStamp, 0x3F2C).word(pj::kStamp + 2, 0x6A3B)
            .word(pj::kLinkedState, 1).word(pj::kLinkStamp, 0x3F2C).word(pj::kLinkStamp + 2, 0x5000)
            .word(pj::kLinkCrc, 0xABCD).word(pj::kControllerParams, 0x0102)
            .word(pj::kControllerParams + 2, 0x0001).word(pj::kControllerParams + 20, 0x0020);
        for (int t = 0; t < 5; ++t)
            for (int w = 0; w < 17; ++w)
                f.word(pj::kSelectionMemory + 2 * (t * 17 + w), static_cast<uint16_t>(t << 8 | (w + 1)));
        for (int i = 0; i < 16; ++i) {
            // These 16 bytes lie between the option bits at 2 and the configuration format at 20.
            f.byte(pj::kControllerParams + 4 + i, static_cast<uint8_t>(0x10 + i));
            f.byte(pj::kBusSummary + i, static_cast<uint8_t>(0xA0 + i));
        }
        return f;
    }
};

TEST_F(ProjectSettings, AreWrittenByteForByteAndReadBack) {
    ProgramKind kind(kSt);
    knownProjectState();
    // In state 1 the project has its settings already, so the stamp set above is written as it is.
    // A first write would take a new one and spoil the comparison.
    g_projectState = 1;
    EXPECT_EQ(writeProjectSettings(session()), 1);
    const std::string written = readFile(projectFile(kProjectSettingsFile));
    // 32 bytes of header and 512 bytes of record.
    EXPECT_EQ(written.size(), 544u);
    EXPECT_EQ(written, knownProjectFile().bytes());
    EXPECT_EQ(written, golden(kProjectSettingsFile));

    const Taken known = taken();
    startValues();
    std::strcpy(session().projectPath, dir.file("PROJ").c_str());
    // startValues() does not reach the bus summary, the controller parameters or the linked state,
    // so they are reset here before the read.
    std::memset(g_busConfigSummary, 0, kBusConfigSummaryBytes);
    clearControllerParameterArea();
    g_linkedProgramState = 2;
    std::array<uint8_t, 512> record{};
    EXPECT_EQ(readProjectSettings(0x0F, session(), context(), record.data()), 1);
    EXPECT_EQ(g_projectState, 1);
    const Taken read = taken();
    // Compared one by one because the project file carries only part of what taken() collects;
    // printer file, port and print device belong to the program settings.
    EXPECT_EQ(read.presentation, known.presentation);
    EXPECT_EQ(read.chosen, known.chosen);
    EXPECT_EQ(read.comments, known.comments);
    EXPECT_EQ(read.footer, known.footer);
    EXPECT_EQ(read.block, known.block);
    EXPECT_EQ(read.directoryOptions, known.directoryOptions);
    EXPECT_EQ(read.printTags, known.printTags);
    EXPECT_EQ(read.selection, known.selection);
    EXPECT_EQ(g_projectSettingsStamp[1], 0x6A3B);
    EXPECT_EQ(g_linkedProgramState, 1);
    EXPECT_EQ(g_linkStamp[1], 0x5000);
    EXPECT_EQ(g_linkCrc[1], 0xAB);
    EXPECT_EQ(g_controllerParams.controllerType, 0x0102);
    EXPECT_EQ(g_controllerParams.shutdownDb, 0x10);
    EXPECT_EQ(g_controllerParams.reserved[13], 0x1F);
    EXPECT_EQ(g_controllerParams.configFormat, 0x0020);
    EXPECT_EQ(g_busConfigSummary[15], 0xAF);
    // The caller's buffer receives the raw record, that is, the file without its header.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record.data()), 512), written.substr(32));
    EXPECT_STREQ(session().rememberedProjectPath, dir.file("PROJ").c_str());
    // A standard program neither reads the configuration nor checks a link.
    EXPECT_TRUE(trace().empty());
}

TEST_F(ProjectSettings, FailSafeProjectTakesItsControllerParametersAndChecksItsLink) {
    ProgramKind kind(kFs);
    // The file claims a current link. With no linked program file in the project, the read must
    // not believe it and ends with state 2.
    projectSettingsFile(kFs).word(pj::kLinkedState, 1).write(projectFile(kProjectSettingsFile));
    // DB002 (block mark 0x5A5A) with its short type table of 218 units: its
    // parameters at file offset 68 + 4 x 218 = 940, the option bits in data
    // word 6 and the controller type in word 18.
    std::string db002(1000, '\0');
    // The first 32 bytes are the file header, so the block mark is at 32 and the table length at
    // 37.
    db002[32] = db002[33] = 0x5A;
    db002[37] = static_cast<char>(218);
    // Data words are stored low byte first: word 6 is at byte 12 of the parameters and becomes
    // 0x0001. Word 18 at byte 36 becomes 0x000B.
    db002[940 + 12] = 0x01;
    db002[940 + 36] = 0x0B;
    writeProjectFile("DB002.BIN", db002);
    // The saved bus configuration: device 40 with channel-A output 3 untested.
    testing_support::BusImageParts bus;
    bus.devices = testing_support::imageDevice(40, 0x0001, 2);
    bus.section = testing_support::busData({testing_support::plainBusEntry(40, 0xFF, 0xFF, 0x0008)});
    writeProjectFile("KR_LNK.KNF", testing_support::busImage(bus));
    g_projectState = 7;
    std::array<uint8_t, 512> record{};
    EXPECT_EQ(readProjectSettings(0x0F, session(), context(), record.data()), 1);
    EXPECT_EQ(g_projectState, 1);
    EXPECT_EQ(g_controllerParams.optionBits, 0x0001);
    EXPECT_EQ(g_controllerParams.controllerType, 0x000B);
    // With the fieldbus on, the saved bus configuration is read.
    EXPECT_EQ(g_busSummary.error, 0);
    // The summary keeps two words for each device, counted from device 32, so device 40 starts at
    // 2 x 8 = 16. Output 3 is bit 3, hence 0x0008.
    EXPECT_EQ(g_busSummary.modeWords[2 * (40 - 32)], 0x0008);
    // No linked program file: its state is unknown.
    EXPECT_EQ(g_linkedProgramState, 2);

    // The same project with the fieldbus off: the summary says absent.
    db002[940 + 12] = 0x03;
    // The option bits go from 0x01 to 0x03: the added bit switches the fieldbus off, although the
    // saved configuration is still in the folder.
    writeProjectFile("DB002.BIN", db002);
    EXPECT_EQ(readProjectSettings(0x0F, session(), context(), record.data()), 1);
    EXPECT_EQ(g_controllerParams.optionBits, 0x0003);
    EXPECT_EQ(g_busSummary.error, 1);
    // The mode word of the first read must be gone, or the device would still seem to be
    // configured.
    EXPECT_EQ(g_busSummary.modeWords[2 * (40 - 32)], 0);
    // The summary is global, so it is emptied for the tests that follow.
    g_busSummary = KnfSummary{};
}

TEST_F(ProjectSettings, StatesKindsAndMissingFiles) {
    ProgramKind kind(kSt);
    std::array<uint8_t, 512> record{};
    // Not written and not read in these states.
    for (const uint16_t state : {2, 3, 4, 6}) {
        // In these states the read returns 1 without looking at the file and leaves the state as
        // it is, so the result alone does not mean that settings were taken.
        g_projectState = state;
        EXPECT_EQ(writeProjectSettings(session()), 0) << state;
        EXPECT_FALSE(projectFileExists(kProjectSettingsFile));
        EXPECT_EQ(readProjectSettings(0x0F, session(), context(), record.data()), 1) << state;
        EXPECT_EQ(g_projectState, state);
    }
    // Missing: the last block is forgotten and the state is 0.
    g_projectState = 7;
    std::strcpy(session().lastBlockName, "OB001");
    EXPECT_EQ(readProjectSettings(0x0F, session(), context(), record.data()), 0);
    EXPECT_EQ(g_projectState, 0);
    EXPECT_STREQ(session().lastBlockName, "");
    // Asked only for the kind, a missing file names no kind and leaves the
    // name of the block in the editor.
    std::strcpy(session().lastBlockName, "PB002");
    // Bit 0x10 asks just for the kind of the file, whereas 0x0F reads the settings. The question
    // must have no side effects.
    EXPECT_EQ(readProjectSettings(0x10, session(), context(), record.data()), 0);
    EXPECT_STREQ(session().lastBlockName, "PB002");

    // The first write for a project takes a new stamp.
    uint16_t now[2];
    getBlockTimeStamp(now);
    EXPECT_EQ(writeProjectSettings(session()), 1);
    EXPECT_EQ(g_projectState, 1);
    // Only the word with year and month is compared. The other holds the time to the minute, which
    // may move on between the two calls.
    EXPECT_EQ(g_projectSettingsStamp[0], now[0]);

    // The other kind's project settings are not taken.
    projectSettingsFile(kFs).word(pj::kPresentation, 3).write(projectFile(kProjectSettingsFile));
    g_projectState = 7;
    // Asked for the kind, the reader answers with a code of its own for the other kind. The real
    // read below returns 1 but takes nothing: state 4, and the presentation stays at its start
    // value.
    EXPECT_EQ(readProjectSettings(0x10, session(), context(), record.data()), 0x102);
    EXPECT_EQ(readProjectSettings(0x0F, session(), context(), record.data()), 1);
    EXPECT_EQ(g_projectState, 4);
    EXPECT_EQ(session().presentation, 1);

    // Too short to name its kind: no settings file; cut further on: read
    // as far as it goes.
    projectSettingsFile(kSt).word(pj::kPresentation, 3).cut(32 + 266)
        .write(projectFile(kProjectSettingsFile));
    g_projectState = 7;
    // Cut at record byte 266, the file counts as missing: result and state are 0, and the
    // presentation 3 in it is not taken.
    EXPECT_EQ(readProjectSettings(0x0F, session(), context(), record.data()), 0);
    EXPECT_EQ(g_projectState, 0);
    EXPECT_EQ(session().presentation, 1);
    projectSettingsFile(kSt).word(pj::kPresentation, 3).word(pj::kLinkedState, 9)
        .cut(32 + 300).write(projectFile(kProjectSettingsFile));
    g_projectState = 7;
    // A value that no read has set. The bus summary lies behind the cut at 300, so it must still
    // be there afterwards and not be replaced by zeros.
    g_busConfigSummary[0] = 0x55;
    EXPECT_EQ(readProjectSettings(0x0F, session(), context(), record.data()), 1);
    EXPECT_EQ(session().presentation, 3);
    // The 9 is not adopted as a state; 2 stands for unknown.
    EXPECT_EQ(g_linkedProgramState, 2);
    EXPECT_EQ(g_busConfigSummary[0], 0x55);
}

TEST_F(ProjectSettings, FailSafeLinkIsForgottenWhenItIsNotCurrent) {
    ProgramKind kind(kFs);
    g_projectState = 0;
    // State 0 is an obsolete link. Its stamp and CRC no longer describe a usable program, so the
    // write clears them in memory too.
    g_linkedProgramState = 0;
    g_linkStamp[0] = 0x1234;
    g_linkCrc[0] = 0x56;
    EXPECT_EQ(writeProjectSettings(session()), 1);
    EXPECT_EQ(g_linkStamp[0], 0);
    EXPECT_EQ(g_linkCrc[0], 0);
    EXPECT_EQ(testing_support::wordAt(readFile(projectFile(kProjectSettingsFile)), 32 + pj::kProgramKind), kFs);
}

// ---------------------------------------------------------------------------
// The online time-out dialog
// ---------------------------------------------------------------------------

TEST_F(Settings, OnlineTimeoutDialog) {
    // The keys typed into the dialog and the time-out that must stand afterwards; it starts from 3
    // in each case.
    struct Case {
        const char* what;
        std::vector<plat::InputEvent> keys;
        uint16_t timeout;
    };
    // Below 3 the entry is refused and asked for again. Up to 10 it is taken directly, and above
    // that only after a yes. A leading zero, as in 04, does no harm.
    const Case cases[] = {
        {"5 is taken", entered("5"), 5},
        {"Esc keeps the time-out", {kEsc}, 3},
        {"2 is refused, then 10 taken", entered("2") + entered("10"), 10},
        {"11 after Y to question 70", entered("11") + entered("y"), 11},
        {"11, N to question 70, then 04", entered("11") + entered("n") + entered("04"), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session().onlineTimeout = 3;
        std::vector<std::string> screens;
        feedKeys(c.keys);
        EXPECT_EQ(editOnlineTimeout(session()), 1);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(session().onlineTimeout, c.timeout);
        ASSERT_FALSE(waitScreens.empty());
        // The title stands on row 16 with one blank before it: searched from column 46, it is
        // found at position 1.
        EXPECT_EQ(screenRow(waitScreens.front(), 16).substr(46, 16).find("Online Timeout"), 1u)
            << waitScreens.front();
        // The screens of all the waits are joined, since a message may stand on a later one than
        // the first.
        const std::string all = [&] {
            std::string s;
            for (const auto& w : waitScreens) s += w;
            return s;
        }();
        // The case's own description decides which messages are expected: "refused" for the lower
        // limit and "question 70" for the upper. Rewording a description therefore changes what is
        // tested.
        EXPECT_EQ(all.find("at least 3 seconds") != std::string::npos,
                  std::string(c.what).find("refused") != std::string::npos);
        EXPECT_EQ(all.find("above 10 seconds") != std::string::npos,
                  std::string(c.what).find("question 70") != std::string::npos);
        clearMessageLines();
    }
}

TEST_F(Settings, OnlineTimeoutDialogPassesAHotkeyOn) {
    // Alt+D is not input for the field. The dialog closes, returns 1348 for the caller to act on
    // and leaves the time-out as it was.
    feedKeys({keyEvent('d', 0, true)});
    EXPECT_EQ(editOnlineTimeout(session()), 1348);
    EXPECT_EQ(session().onlineTimeout, 3);
}

}  // namespace
