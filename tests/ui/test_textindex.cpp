// The text-file indexer: index formats written byte for byte, the time
// rule, the catalogue scan with its window and check word, the stamp test,
// damaged input, and the line that ends the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/calltrace.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "indexfixture.h"
#include "shell/shell.h"
#include "ui/textindex.h"
#include "ui/ui.h"

namespace {

using testing_support::ProcessEnded;
using testing_support::readFile;

using testing_support::kTextAccess;
using testing_support::kTextTime;
using testing_support::le16;
using testing_support::le32;
using testing_support::spanCheck;

// Reads a little-endian word. The casts to uint8_t keep bytes from 0x80 up from being
// sign-extended: 0x87 0x78 gives 0x7887. The caller must make sure that at + 1 still lies inside
// the string.
uint16_t wordAt(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) |
                                 (static_cast<uint8_t>(s[at + 1]) << 8));
}
// The low word comes first, so the bytes 01 00 02 00 give 0x00020001. The high word is widened
// before the shift, which keeps it out of signed arithmetic.
uint32_t longAt(const std::string& s, size_t at) {
    return wordAt(s, at) | (static_cast<uint32_t>(wordAt(s, at + 2)) << 16);
}

// A mode-1 index: 1200 slots of 0xFF bytes with the given slots set.
std::string messageIndex(const std::map<int, uint32_t>& slots) {
    // Four bytes for each of the slots 0 to 1199 make 4800 bytes, and a number without an entry
    // keeps 0xFFFFFFFF. Slot 5 covers bytes 20 to 23. Slots must stay below 1200, since a replace
    // at 4800 would lengthen the table.
    std::string table(4800, '\xFF');
    for (const auto& [slot, offset] : slots) table.replace(4 * slot, 4, le32(offset));
    return table;
}

// A mode-2 index from its records in order.
std::string sortedIndex(const std::vector<std::pair<uint16_t, uint32_t>>& records) {
    // A count word is followed by six bytes for each record, so two records make 14 bytes. Nothing
    // is sorted here: the caller passes the records in ascending order of their numbers, as the
    // indexer is expected to write them.
    std::string index = le16(static_cast<uint16_t>(records.size()));
    for (const auto& [number, offset] : records) index += le16(number) + le32(offset);
    return index;
}

class TextIndex : public testing_support::IndexFixture {};

// ---------------------------------------------------------------------------
// Mode 1: the message index
// ---------------------------------------------------------------------------

TEST_F(TextIndex, MessageIndexHoldsItsSlotsAndIgnoresNumbersFrom1200) {
    // "head\r\n" 0-5, "@5" 6-7, text from 8; "@1300" 15-19; "@1199" 26-30.
    text("JEMKX.TXT", "head\r\n@5 five\r\n@1300 big\r\n@1199\r\n");
    // 1300 has no slot in the table and is dropped without an error, while 1199 is the last number
    // that has one. The stored offset is the byte right behind the digits: the blank at 8 for
    // "@5", the carriage return at 31 for "@1199".
    ASSERT_EQ(run(0x1002), 0);
    EXPECT_EQ(file("JEMKX.IND"), messageIndex({{5, 8}, {1199, 31}}));
}

TEST_F(TextIndex, DoubleAtInsideAnEntryRegistersNothing) {
    // "@1" 0-1, text from 2; "@@2" 4-6 is no entry; "@3" 10-11.
    text("JEMKX.TXT", "@1 a@@2 b @3 c");
    // The two '@' are consumed as a pair, so the "2" behind them is never read as a number, and
    // the scan goes on normally to "@3" with its text at 12.
    ASSERT_EQ(run(0x1002), 0);
    EXPECT_EQ(file("JEMKX.IND"), messageIndex({{1, 2}, {3, 12}}));
}

TEST_F(TextIndex, LaterEntryOfTheSameNumberWinsAndAtWithoutDigitsIsEntryZero) {
    text("JEMKX.TXT", "@4 a @4 b @ c");  // @4 at 0 and 5, '@' at 10
    // The second "@4" puts offset 7 over the earlier 2. A lone '@' reads no digits, so its number
    // stays 0 and its text starts directly behind it, at 11.
    ASSERT_EQ(run(0x1002), 0);
    EXPECT_EQ(file("JEMKX.IND"), messageIndex({{4, 7}, {0, 11}}));
}

TEST_F(TextIndex, NumberAcrossThePieceBoundaryIsIndexedRight) {
    // '@' at 4086 lies before the last 9 bytes of the first piece (0-4095);
    // '@' at 4093 lies within them and is completed by the next piece,
    // which then holds 4093-8188.  There a number of ten digits from 8180
    // runs past the piece although its '@' lies before the last 9 bytes: it
    // is completed by the third piece as well.
    std::string t(4086, '.');
    t += "@1199 x";          // 4086-4092, text at 4091
    t += "@753 y";           // '@' at 4093, text at 4097
    // The padding puts the next '@' at exactly 8179, one byte before the last nine (8180 to 8188)
    // of the piece that starts at 4093. Changing any text above this line must keep that position,
    // or the case is no longer tested.
    t.resize(8179, '.');
    t += "@0000000123 z";    // '@' at 8179, digits 8180-8189, text at 8190
    text("JEMKX.TXT", t);
    ASSERT_EQ(run(0x1002), 0);
    EXPECT_EQ(file("JEMKX.IND"), messageIndex({{1199, 4091}, {753, 4097}, {123, 8190}}));
}

TEST_F(TextIndex, CtrlZAsLastByteIsNotScanned) {
    // Scanned, the Ctrl+Z would end the number of "@7" the same way; what
    // shows is the catalogue end below and that the scan stops before it.
    text("JEMKX.TXT", "@7 seven @8\x1A");
    ASSERT_EQ(run(0x1002), 0);
    EXPECT_EQ(file("JEMKX.IND"), messageIndex({{7, 2}, {8, 11}}));

    dir.write("CAT.TXT", "@1 ab\r\n\r\n\r\n\r\n\x1A");  // 14 bytes, Ctrl+Z at 13
    // Only the handle has to be set beforehand; the scan itself fills in the text size and the
    // entries. It leaves the handle open, so the caller closes it.
    CatalogueScan scan;
    scan.textHandle = plat::fileOpen(dir.file("CAT.TXT"), plat::kOpenRead);
    ASSERT_EQ(scanCatalogueText(scan), 0);
    plat::fileClose(scan.textHandle);
    EXPECT_EQ(scan.textSize, 13);
    // One entry is "@1", the other is the closing record that the scan appends to mark where the
    // last entry ends.
    ASSERT_EQ(scan.entries.size(), 2u);
    EXPECT_EQ(scan.entries[1].textOffset, 13);  // no printable byte at the end: the end of the scan
}

TEST_F(TextIndex, EmptyOrMissingTextCountsAsMissing) {
    dir.write("EMPTY.TXT", "");
    // An empty text gives the same result, 2, as one that does not exist, and no index is made for
    // it.
    EXPECT_EQ(buildSortedTextIndex(3, dir.file("EMPTY.TXT").c_str()), 2);
    EXPECT_EQ(buildSortedTextIndex(3, dir.file("NONE.TXT").c_str()), 2);
    EXPECT_FALSE(dir.exists("EMPTY.IND"));

    text("JEMKX.TXT", "");
    // The failing start-up waits for one key after its message, so a key must be queued before the
    // run.
    console.scriptKey('x');
    EXPECT_EQ(run(0x1002), 1001);
    EXPECT_EQ(console.terminalOutput(), "\n\n\nERROR: JEMKX.TXT NOT FOUND!\n\n");
}

// ---------------------------------------------------------------------------
// Mode 2 and grouping
// ---------------------------------------------------------------------------

TEST_F(TextIndex, SortedIndexKeepsTheLastOccurrence) {
    // The filler dots make each offset easy to check: "@7" at 100 would give 102, but the one at
    // 900 replaces it with 902. The records are ordered by number and not by position, which puts
    // 3 ahead of 7.
    std::string t(1000, '.');
    t.replace(100, 2, "@7");
    t.replace(500, 2, "@3");
    t.replace(900, 2, "@7");
    text("JEHKX.TXT", t);
    ASSERT_EQ(run(0x22C4), 0);
    EXPECT_EQ(file("JEHKX.IND"), sortedIndex({{3, 502}, {7, 902}}));
}

TEST_F(TextIndex, RemedyEntriesWithoutTextTakeTheNextText) {
    // "@10\r\n" 0-4, "@11\r\n" 5-9, "@12" 10-12, its text at 13; "@13"
    // 20-22, its text at 23, is no longer waited for.
    text("JEKL_DIO.ABH", "@10\r\n@11\r\n@12 text\r\n@13 more");
    ASSERT_EQ(run(0x22DF), 0);
    // Entries 10 and 11 have nothing but a line end behind them, so they wait until entry 12 finds
    // text at 13, and all three then share that offset. Entry 13 has its own text and gets 23.
    EXPECT_EQ(file("JEKL_DIO.ABI"), sortedIndex({{10, 13}, {11, 13}, {12, 13}, {13, 23}}));
    EXPECT_FALSE(dir.exists("JEKL_DIO.IND"));  // its text is missing: passed over
}

TEST_F(TextIndex, RemedyEntriesStillWaitingAtTheEndKeepOffsetZero) {
    // "@1" text at 2; "@2\r\n" waits at 6; "@@" opens nothing.
    text("JEKL_FS.ABH", "@1 a\r\n@2\r\n@@ end");
    ASSERT_EQ(run(0x22DF), 0);
    // The " end" behind the double '@' does not serve as text for entry 2. With no later entry to
    // supply an offset, the waiting record is still written, with 0.
    EXPECT_EQ(file("JEKL_FS.ABI"), sortedIndex({{1, 2}, {2, 0}}));
}

TEST_F(TextIndex, MessageFilesAreNotGroupedAndTheirIndexesAreMode2) {
    text("JEKL_ST.TXT", "@10\r\n@11 x");
    ASSERT_EQ(run(0x22DF), 0);
    // Entry 10 keeps its own offset 3, although just a line end stands there. Grouping, as in the
    // .ABH files, would have given both records 8.
    EXPECT_EQ(file("JEKL_ST.IND"), sortedIndex({{10, 3}, {11, 8}}));
}

TEST_F(TextIndex, MoreThan999WaitingRemedyEntriesFailSilently) {
    std::string t;
    // Entries 0 to 999 have no text of their own, so 1000 of them are waiting when "@1000 text"
    // arrives, one more than can be held. The .ABH file then gets no index and no message appears,
    // yet the .TXT file of the same run is still indexed.
    for (int i = 0; i < 1000; ++i) t += "@" + std::to_string(i) + "\r\n";
    t += "@1000 text";
    text("JEKL_MFP.ABH", t);
    text("JEKL_MFP.TXT", "@1 x");
    ASSERT_EQ(run(0x22DF), 0);
    EXPECT_FALSE(dir.exists("JEKL_MFP.ABI"));
    EXPECT_TRUE(dir.exists("JEKL_MFP.IND"));
    EXPECT_EQ(console.terminalOutput(), "");

    // Cutting the first line removes "@0", which leaves 1 to 999 waiting for the text of entry
    // 1000.
    t = t.substr(t.find('\n') + 1);  // 999 waiting: fine
    text("JEKL_MFP.ABH", t);
    ASSERT_EQ(run(0x22DF), 0);
    const std::string index = file("JEKL_MFP.ABI");
    ASSERT_EQ(index.size(), 2u + 6 * 1000);
    EXPECT_EQ(wordAt(index, 0), 1000);
    // The text ends with the five characters " text", so the size less five is the blank behind
    // "@1000". All the records must share this offset.
    const uint32_t offset = static_cast<uint32_t>(t.size() - 5);
    // Record i starts at 2 + 6 * i, behind the count word; two more bytes skip its number and
    // reach its offset.
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(longAt(index, 2 + 6 * i + 2), offset) << i;
}

// ---------------------------------------------------------------------------
// buildSortedTextIndex
// ---------------------------------------------------------------------------

TEST_F(TextIndex, SortedTextIndexChangesOnlyTheExtensionOfTheLastComponent) {
    // The directory name has a dot of its own, so that a search for the extension over the whole
    // path would be caught out.
    plat::makeDirectory(dir.file("sub.d"));
    dir.write("sub.d/K31KOM.TMP", "@2 b @1 a");
    EXPECT_EQ(buildSortedTextIndex(3, dir.file("sub.d/K31KOM.TMP").c_str()), 0);
    EXPECT_EQ(readFile(dir.file("sub.d/K31KOM.IND")), sortedIndex({{1, 7}, {2, 2}}));

    // Without a dot in the last component, ".IND" is appended. Taking the dot of "sub.d" for the
    // extension would have produced "sub.IND" one level up.
    dir.write("sub.d/notes", "@5 x");
    EXPECT_EQ(buildSortedTextIndex(3, dir.file("sub.d/notes").c_str()), 0);
    EXPECT_EQ(readFile(dir.file("sub.d/notes.IND")), sortedIndex({{5, 2}}));
}

TEST_F(TextIndex, SortedTextIndexFindsFilesWithoutRegardToCase) {
    text("k31kom.tmp", "@3 c");
    dir.write("k31kom.ind", "old");  // written now: not the text's time
    EXPECT_EQ(buildSortedTextIndex(3, dir.file("K31KOM.TMP").c_str()), 0);
    EXPECT_EQ(file("k31kom.ind"), sortedIndex({{3, 2}}));
    EXPECT_FALSE(dir.exists("K31KOM.IND"));  // the existing index was replaced, none added
}

TEST_F(TextIndex, SortedTextIndexScansInPiecesOf1024Bytes) {
    // The first piece holds 0 to 1023, so the number that starts at 1021 is cut after two digits.
    // It is read again from 1021 in the second piece, and its text is found at 1026.
    std::string t(1021, '.');
    t += "@4242 t";  // '@' at 1021, within the last 9 bytes of the first piece
    t.resize(2040, '.');
    t += "@17 u";    // '@' at 2040: the second piece holds 1021-2044, so it is carried again
    dir.write("C.TMP", t);
    EXPECT_EQ(buildSortedTextIndex(3, dir.file("C.TMP").c_str()), 0);
    EXPECT_EQ(file("C.IND"), sortedIndex({{17, 2043}, {4242, 1026}}));
}

// The results seen in these tests are 0 for success, 2 for a missing or empty text, 3 for an index
// that cannot be written and 4 for lack of memory. Unlike the start-up run, the function hands a
// failure back and does not end the program.
TEST_F(TextIndex, SortedTextIndexReportsItsFailures) {
    dir.write("A.IND", "@1 x");
    EXPECT_EQ(buildSortedTextIndex(3, dir.file("A.IND").c_str()), 3);  // it would be its own index
    EXPECT_EQ(file("A.IND"), "@1 x");

    dir.write("B.TMP", "@1 x");
    // The second allocation fails after the first has succeeded, so the function has to give up
    // halfway without leaving an index. The call with 0 further down turns the failure off again,
    // as the successful retry needs.
    plat::failAllocationAt(2);  // the piece buffer, then the entry array
    EXPECT_EQ(buildSortedTextIndex(3, dir.file("B.TMP").c_str()), 4);
    plat::failAllocationAt(0);
    EXPECT_FALSE(dir.exists("B.IND"));
    EXPECT_EQ(buildSortedTextIndex(3, dir.file("B.TMP").c_str()), 0);
    EXPECT_TRUE(dir.exists("B.IND"));
}

// ---------------------------------------------------------------------------
// The code words of the start-up
// ---------------------------------------------------------------------------

TEST_F(TextIndex, StartUpCodeWordsProcessTheirFilesInTheirModes) {
    text("JEMKX.TXT", "@1 m");
    text("JEVKF.TXT", "/* types stamp 0000 ====*/\r\n");
    text("JEHKX.TXT", "@2 h");
    text("JEBKF.TXT", "/* modules stamp 0000 ====*/\r\n");
    text("JEBKS.TXT", "/* texts */\r\n@3 s");
    for (const char* bus : {"JEKL_DIO", "JEKL_FS", "JEKL_ST", "JEKL_MFP"}) {
        text(std::string(bus) + ".TXT", "@4 b");
        text(std::string(bus) + ".ABH", "@5\r\n@6 r");
    }
    // Entries without an index name, and past the tables, do nothing.
    std::set<std::string> before = files();
    // The set of file names is compared before and after all these codes, so an index written by
    // any one of them would show up.
    for (uint16_t code : {0x1006, 0x1007, 0x1009, 0x100A, 0x200E, 0x100F, 0x1010, 0x109E})
        EXPECT_EQ(run(code), 0) << code;
    EXPECT_EQ(files(), before);

    // Runs one code word and returns the names of the files that it added. A file that was merely
    // rewritten does not appear. set_difference needs both ranges sorted, which std::set provides.
    auto added = [&](uint16_t code) {
        const std::set<std::string> old = files();
        EXPECT_EQ(run(code), 0) << code;
        std::set<std::string> now = files(), result;
        std::set_difference(now.begin(), now.end(), old.begin(), old.end(),
                            std::inserter(result, result.end()));
        return result;
    };
    EXPECT_EQ(added(0x1002), (std::set<std::string>{"JEMKX.IND"}));
    EXPECT_EQ(file("JEMKX.IND"), messageIndex({{1, 2}}));
    EXPECT_EQ(added(0x4048), (std::set<std::string>{"JEVKF.IND"}));
    // Without entries the index is its header alone, eleven words or 22 bytes, and the fourth word
    // holds that same 22. The word at byte 2 is the check word and the one at byte 4 the entry
    // count, both 0 here.
    EXPECT_EQ(file("JEVKF.IND"), le16(0x7887) + le16(0) + le16(0) + le16(22) + le16(0) + le16(0) +
                                     le16(0xFCFC) + le16(0xFCFC) + le16(0) + le16(0) + le16(0));
    EXPECT_EQ(added(0x22C4), (std::set<std::string>{"JEHKX.IND"}));
    EXPECT_EQ(file("JEHKX.IND"), sortedIndex({{2, 2}}));
    EXPECT_EQ(added(0x32C0), (std::set<std::string>{"JEBKF.IND", "JEBKS.IND"}));
    // The header of this catalogue is one word shorter, ten words or 20 bytes, and 20 stands in
    // its fourth and last words.
    EXPECT_EQ(file("JEBKF.IND"), le16(0x7888) + le16(0) + le16(0) + le16(20) + le16(0) + le16(0) +
                                     le16(0) + le16(0xFCFC) + le16(0) + le16(20));
    EXPECT_EQ(file("JEBKS.IND"), sortedIndex({{3, 15}}));
    // A single run handles both the .TXT and the .ABH files of the four buses, so eight indexes
    // appear together.
    EXPECT_EQ(added(0x22DF),
              (std::set<std::string>{"JEKL_DIO.IND", "JEKL_DIO.ABI", "JEKL_FS.IND", "JEKL_FS.ABI",
                                     "JEKL_ST.IND", "JEKL_ST.ABI", "JEKL_MFP.IND",
                                     "JEKL_MFP.ABI"}));
    for (const char* bus : {"JEKL_DIO", "JEKL_FS", "JEKL_ST", "JEKL_MFP"}) {
        EXPECT_EQ(file(std::string(bus) + ".IND"), sortedIndex({{4, 2}}));
        // "@5" has no text and waits; "@6" starts at 4 and its text at 6, which becomes the offset
        // of both. The .TXT files hold just "@4 b", where the text starts at 2.
        EXPECT_EQ(file(std::string(bus) + ".ABI"), sortedIndex({{5, 6}, {6, 6}}));
    }
    // Every index carries its text's write time.
    for (const char* name : {"JEMKX", "JEVKF", "JEHKX", "JEBKF", "JEBKS", "JEKL_FS"})
        EXPECT_EQ(status(std::string(name) + ".IND").writeTime, kTextTime) << name;
    // The catalogues go through their compilers: a changed text with one
    // entry each gives an index of one entry.
    text("JEVKF.TXT", "/* types stamp 0000 ====*/\r\n@7 ;Name;Title\r\n", kTextTime + 1);
    text("JEBKF.TXT", "/* modules stamp 0000 ====*/\r\n@3 <0012-00F0> a;b;c\r\n",
         kTextTime + 1);
    EXPECT_EQ(run(0x4048), 0);
    EXPECT_EQ(run(0x32C0), 0);
    EXPECT_EQ(wordAt(file("JEVKF.IND"), 4), 1);
    EXPECT_EQ(wordAt(file("JEBKF.IND"), 4), 1);
}

TEST_F(TextIndex, ModeOfTheNextFileComesFromBits8To11) {
    // 0x0280: JEBKF without a mode of its own, then JEBKS in mode 2.
    text("JEBKF.TXT", "/* m stamp 0000 =*/");
    text("JEBKS.TXT", "@1 s");
    // The top four bits give the first file its mode and the next four bits the second. In 0x0280
    // these are 0 and 2, so JEBKF gets no index and JEBKS a sorted one. The usual 0x32C0 has 3 and
    // 2 in the same places.
    EXPECT_EQ(run(0x0280), 0);
    EXPECT_FALSE(dir.exists("JEBKF.IND"));
    EXPECT_EQ(file("JEBKS.IND"), sortedIndex({{1, 2}}));
}

// ---------------------------------------------------------------------------
// The time rule and safe replacement
// ---------------------------------------------------------------------------

TEST_F(TextIndex, EqualTimesAreCurrentAndANewTextTimeForcesARebuild) {
    text("JEMKX.TXT", "@5 five");
    dir.write("JEMKX.IND", "wrong contents");
    // The times have to be set after the contents, because writing the file gives it the present
    // time. The unchanged "wrong contents" then prove that the times decide, and not what the
    // index holds.
    plat::setFileTimes(dir.file("JEMKX.IND"), 1, kTextTime);
    ASSERT_EQ(run(0x1002), 0);
    EXPECT_EQ(file("JEMKX.IND"), "wrong contents");  // equal non-zero times: current

    plat::setFileTimes(dir.file("JEMKX.TXT"), kTextAccess + 60, kTextTime + 60);  // touched
    ASSERT_EQ(run(0x1002), 0);
    EXPECT_EQ(status("JEMKX.IND").writeTime, kTextTime + 60);
    EXPECT_EQ(status("JEMKX.IND").accessTime, kTextAccess + 60);
    EXPECT_EQ(file("JEMKX.IND"), messageIndex({{5, 2}}));

    // A time of 0 is never current.
    plat::setFileTimes(dir.file("JEMKX.TXT"), 0, 0);
    plat::setFileTimes(dir.file("JEMKX.IND"), 0, 0);
    dir.write("JEMKX.IND", "wrong again");
    plat::setFileTimes(dir.file("JEMKX.IND"), 0, 0);
    // Both times are equal here too, but they are 0, so the comparison does not count and the
    // index is built again.
    ASSERT_EQ(run(0x1002), 0);
    EXPECT_EQ(file("JEMKX.IND"), messageIndex({{5, 2}}));
}

TEST_F(TextIndex, CatalogueIndexWithoutItsMagicWordIsRebuilt) {
    text("JEBKF.TXT", "/* m stamp 0000 =*/");
    text("JEBKS.TXT", "@1 s");
    text("JEVKF.TXT", "/* t stamp 0000 =*/");
    // Twenty bytes are as long as an empty JEBKF index, but the first word is 0x5858 and not
    // 0x7888. The second damaged index has the right first word and is too short for its header.
    // Matching times save neither of them.
    dir.write("JEBKF.IND", std::string(20, 'X'));
    dir.write("JEVKF.IND", le16(0x7887) + "short");  // 7 bytes: header not readable
    for (const char* name : {"JEBKF.IND", "JEVKF.IND"})
        plat::setFileTimes(dir.file(name), kTextAccess, kTextTime);
    ASSERT_EQ(run(0x32C0), 0);
    ASSERT_EQ(run(0x4048), 0);
    EXPECT_EQ(wordAt(file("JEBKF.IND"), 0), 0x7888);
    EXPECT_EQ(file("JEVKF.IND").size(), 22u);
    EXPECT_EQ(wordAt(file("JEVKF.IND"), 0), 0x7887);

    // With the magic word and equal times it stays.
    dir.write("JEBKF.IND", le16(0x7888) + std::string(18, 'Y'));
    plat::setFileTimes(dir.file("JEBKF.IND"), kTextAccess, kTextTime);
    ASSERT_EQ(run(0x32C0), 0);
    EXPECT_EQ(file("JEBKF.IND"), le16(0x7888) + std::string(18, 'Y'));
}

TEST_F(TextIndex, FailedWriteLeavesTheOldIndexAndTheNextStartRebuilds) {
    text("JEMKX.TXT", "@5 five");
    ASSERT_EQ(run(0x1002), 0);
    const std::string old = file("JEMKX.IND");
    // The later write time makes the existing index out of date, so each run below has to attempt
    // the replacement.
    text("JEMKX.TXT", "@6 six", kTextTime + 100);

    // The replacement fails once at each of its stages. After each failure the old index must be
    // there unchanged with its old time, which keeps it different from the text's time and makes
    // the next start try again. No temporary file may remain.
    for (auto step :
         {plat::ReplaceStep::Write, plat::ReplaceStep::Flush, plat::ReplaceStep::Rename}) {
        console.scriptKey('x');
        // An armed failure serves for one replacement: the run after the loop succeeds without
        // anything being switched off.
        plat::failReplaceFileAt(step);
        EXPECT_EQ(run(0x1002), 1001);
        EXPECT_EQ(file("JEMKX.IND"), old);
        EXPECT_EQ(status("JEMKX.IND").writeTime, kTextTime);
        EXPECT_EQ(files(), (std::set<std::string>{"JEMKX.TXT", "JEMKX.IND"}));  // no leftovers
    }
    const std::string line =
        "\n\n\nERROR: JEMKX.IND CANNOT BE WRITTEN IN THE PROGRAM DIRECTORY!\n\n";
    // The terminal output collects over the three runs, so the message is expected three times. No
    // event is left over, since each run read its one key.
    EXPECT_EQ(console.terminalOutput(), line + line + line);
    EXPECT_EQ(console.pendingEvents(), 0u);

    ASSERT_EQ(run(0x1002), 0);  // the next start
    EXPECT_EQ(file("JEMKX.IND"), messageIndex({{6, 2}}));
    EXPECT_EQ(status("JEMKX.IND").writeTime, kTextTime + 100);

    // buildSortedTextIndex reports the failure to its caller.
    dir.write("N.TMP", "@1 a");
    ASSERT_EQ(buildSortedTextIndex(3, dir.file("N.TMP").c_str()), 0);
    const std::string oldSorted = file("N.IND");
    dir.write("N.TMP", "@2 b");
    // Two quick writes of N.TMP can carry the same time, in which case the index would look
    // current. An explicit time makes the rebuild certain.
    plat::setFileTimes(dir.file("N.TMP"), 5, kTextTime + 500);
    plat::failReplaceFileAt(plat::ReplaceStep::Write);
    EXPECT_EQ(buildSortedTextIndex(3, dir.file("N.TMP").c_str()), 3);
    EXPECT_EQ(file("N.IND"), oldSorted);
    EXPECT_EQ(buildSortedTextIndex(3, dir.file("N.TMP").c_str()), 0);
    EXPECT_EQ(file("N.IND"), sortedIndex({{2, 2}}));
}

TEST_F(TextIndex, IndexFoundUnderAnotherCaseIsReplacedUnderItsName) {
    text("jemkx.txt", "@9 nine");
    dir.write("Jemkx.Ind", "old");
    ASSERT_EQ(run(0x1002), 0);
    EXPECT_EQ(file("Jemkx.Ind"), messageIndex({{9, 2}}));
    EXPECT_EQ(files(), (std::set<std::string>{"jemkx.txt", "Jemkx.Ind"}));
    EXPECT_EQ(status("Jemkx.Ind").writeTime, kTextTime);
}

// ---------------------------------------------------------------------------
// Modes 3 and 4: the scan, the window and the check word
// ---------------------------------------------------------------------------

class CatalogueWindow : public TextIndex {
protected:
    // Stores the text and leaves a read handle in scan, which is needed for the scan and for later
    // window loads. A test that opens a second text must close the old handle first, because it is
    // overwritten here. A failed assertion leaves this method, not the calling test.
    void open(const std::string& content) {
        dir.write("CAT.TXT", content);
        scan.textHandle = plat::fileOpen(dir.file("CAT.TXT"), plat::kOpenRead);
        ASSERT_GE(scan.textHandle, 0);
    }
    // Closes the handle of the last open call before the base class tears down. Tests that close a
    // handle themselves do so just before opening another, so none is closed twice.
    void TearDown() override {
        if (scan.textHandle >= 0) plat::fileClose(scan.textHandle);
        TextIndex::TearDown();
    }
    // Copies the entry into a string of its own, so that the result does not change when a later
    // call loads another window. "<failed>" keeps an error apart from an entry that is merely
    // empty.
    std::string entry(uint16_t i) {
        const uint8_t* bytes = nullptr;
        int32_t length = 0;
        if (readCatalogueEntry(scan, i, bytes, length) != 0) return "<failed>";
        return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    }
    CatalogueScan scan;
};

TEST_F(CatalogueWindow, CheckWordOfTheWorkedExamples) {
    const uint8_t bytes[] = {0x34, 0x12};
    // The third argument is the number of bytes at hand, the fourth the number of bytes left, and
    // whole words that fit within both are counted. When no word fits, the start value comes back
    // unchanged, as with 0x1234 below.
    EXPECT_EQ(checksumTextSpan(0, bytes, 2, 2), 0x5320);
    EXPECT_EQ(checksumTextSpan(0, bytes, 2, 1), 0);      // one byte left: no whole word
    EXPECT_EQ(checksumTextSpan(0, bytes, 2, -5), 0);
    EXPECT_EQ(checksumTextSpan(0x1234, bytes, 0, 2), 0x1234);

    // The fail-safe check word of an FB 3 with two statements, word 5 left out.
    const uint16_t words[] = {0x5A5A, 0xA5A5, 0x0094, 0x4003, 0x0000, 0, 0, 0, 0x000B,
                              0,      0,      0,      0,      0,      0, 0, 0, 0x1111,
                              0x2222, 0x3333, 0x4444};
    EXPECT_EQ(crcOfBuffer(words, 21, 0), 0xAB93);
}

TEST_F(CatalogueWindow, CheckWordStopsAt32000BytesLeft) {
    std::vector<uint8_t> bytes(4, 0x55);
    EXPECT_EQ(checksumTextSpan(7, bytes.data(), 4, 40000), checksumTextSpan(7, bytes.data(), 4, 4));
    // Three bytes left hold one whole word, so the third byte is dropped and the result equals
    // that for two bytes.
    EXPECT_EQ(checksumTextSpan(7, bytes.data(), 4, 3), checksumTextSpan(7, bytes.data(), 2, 2));
}

TEST_F(CatalogueWindow, EntriesAndTheSentinelWithItsClosingMark) {
    // "/* x */\r\n" 0-8; "@1" 9-10, text 11-16; "@2" 17-18, text 19-22;
    // the last printable byte ';' at 23 ends the last entry.
    open("/* x */\r\n@1 one\r\n@2 two;\r\n");
    ASSERT_EQ(scanCatalogueText(scan), 0);
    // entryCount leaves out the closing record, which sits behind the real entries at index 2 with
    // number 0. Its offsets both point at the ';'.
    ASSERT_EQ(scan.entryCount(), 2);
    EXPECT_EQ(scan.entries[0].number, 1);
    EXPECT_EQ(scan.entries[0].atOffset, 9);
    EXPECT_EQ(scan.entries[0].textOffset, 11);
    EXPECT_EQ(scan.entries[1].atOffset, 17);
    EXPECT_EQ(scan.entries[1].textOffset, 19);
    EXPECT_EQ(scan.entries[2].number, 0);
    EXPECT_EQ(scan.entries[2].atOffset, 23);
    EXPECT_EQ(scan.entries[2].textOffset, 23);
    EXPECT_EQ(scan.textSize, 26);
    // An entry runs from its text offset up to the '@' of the next record: 11 to 16 here, with the
    // line end. The last entry is bounded by the closing record at 23, so it is " two" without the
    // ';'.
    EXPECT_EQ(entry(0), " one\r\n");
    EXPECT_EQ(entry(1), " two");
}

TEST_F(CatalogueWindow, ShortFinalPieceEndsAtTheEndOfTheText) {
    open("@1 ab\r\n");  // fewer than 9 bytes in the final piece
    ASSERT_EQ(scanCatalogueText(scan), 0);
    // The last entry ends at the text size, 7, and not at the printable 'b', so its line end is
    // kept. Compare the longer text above, which was cut at its last printable byte.
    EXPECT_EQ(scan.entries.back().textOffset, 7);
    EXPECT_EQ(entry(0), " ab\r\n");
}

TEST_F(CatalogueWindow, LastEntryCutBeforeItsTextIsEmpty) {
    open("/* head comment */@12");
    ASSERT_EQ(scanCatalogueText(scan), 0);
    ASSERT_EQ(scan.entryCount(), 1);
    EXPECT_EQ(scan.entries[1].textOffset, 20);  // '2' is the last printable byte
    // The text of "@12" would start at 21, one byte behind the closing offset of 20. The length of
    // -1 that this gives must come out as an empty entry and not as a failure.
    EXPECT_EQ(entry(0), "");
}

TEST_F(CatalogueWindow, WindowReloadsCountOverlappingBytesAgain) {
    const std::string head = "/* h */\r\n";                     // 0-8
    const std::string one = "@1" + std::string(3000, 'a');       // 9-3010
    const std::string two = "@2" + std::string(3000, 'b') + "\r\n@3 c;\r\n";
    const std::string all = head + one + two;
    open(all);
    ASSERT_EQ(scanCatalogueText(scan), 0);
    ASSERT_EQ(scan.entryCount(), 3);
    const int32_t size = static_cast<int32_t>(all.size());

    EXPECT_EQ(entry(0), std::string(3000, 'a'));
    // The first load starts at the entry's text and not at the start of the file: 4096 bytes from
    // 11, up to 4106. The whole window goes into the check word, including bytes that belong to
    // later entries.
    uint16_t expected = spanCheck(0, all.substr(11, 4096));  // window from entry 1's text
    EXPECT_EQ(scan.checkWord, expected);
    EXPECT_EQ(scan.windowOffset, 11);

    // Entry 2 ends at 6014, behind the loaded 4106, so a new window starts at its text at 3013.
    // The 1094 bytes from 3013 to 4106 are therefore counted twice, and the check word depends on
    // the order in which entries are read.
    EXPECT_EQ(entry(1), std::string(3000, 'b') + "\r\n");  // ends beyond the window: reload
    // The previous check word is the start value of the next span, so the loads form one chain.
    expected = spanCheck(expected, all.substr(3013, 4096));
    EXPECT_EQ(scan.checkWord, expected);
    EXPECT_EQ(scan.windowOffset, 3013);
    EXPECT_EQ(scan.windowBytes, size - 3013);

    EXPECT_EQ(entry(2), " c");  // inside the window: no load
    EXPECT_EQ(scan.checkWord, expected);

    EXPECT_EQ(entry(0), std::string(3000, 'a'));  // before the window: loaded again
    EXPECT_EQ(scan.checkWord, spanCheck(expected, all.substr(11, 4096)));
}

TEST_F(CatalogueWindow, EntryLongerThanOneWindowFails) {
    open("@1" + std::string(5000, 'a') + "\r\n@2 b;\r\n");
    ASSERT_EQ(scanCatalogueText(scan), 0);
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    // The text of 5002 bytes cannot fit into a window of 4096, whichever offset the window starts
    // at. The failure does not spoil the scan: the next entry can still be read.
    EXPECT_EQ(readCatalogueEntry(scan, 0, bytes, length), 2);
    EXPECT_EQ(entry(1), " b");
    EXPECT_EQ(readCatalogueEntry(scan, 2, bytes, length), 2);  // the sentinel is no entry

    // The same overlong entry met by the start-up run becomes a read error that ends the program.
    text("JEBKF.TXT", "/* m stamp 0000 =*/\r\n@1" + std::string(5000, 'a') + "\r\n");
    console.scriptKey('x');
    EXPECT_EQ(run(0x32C0), 1001);
    EXPECT_EQ(console.terminalOutput(), "\n\n\nERROR: READ ERROR IN JEBKF.TXT!\n\n");
}

TEST_F(CatalogueWindow, AtMost799EntriesAndFewerThan32768Bytes) {
    std::string t = "/* t stamp 0000 =*/\r\n";
    // The 799 entries and the closing record together make 800 records, the most that a scan
    // accepts; one more entry below goes beyond the limit.
    for (int i = 1; i <= 799; ++i) t += "@" + std::to_string(i) + " x\r\n";
    open(t);
    ASSERT_EQ(scanCatalogueText(scan), 0);
    EXPECT_EQ(scan.entryCount(), 799);
    EXPECT_EQ(scan.entries.size(), 800u);
    plat::fileClose(scan.textHandle);

    open(t + "@800 x\r\n");
    EXPECT_EQ(scanCatalogueText(scan), kIndexBeyondLimits);
    plat::fileClose(scan.textHandle);

    // A text without any entry is still accepted, so the size alone decides between these two:
    // 32767 bytes pass and 32768 do not.
    open(std::string(32767, ' '));
    EXPECT_EQ(scanCatalogueText(scan), 0);
    plat::fileClose(scan.textHandle);
    open(std::string(32768, ' '));
    EXPECT_EQ(scanCatalogueText(scan), kIndexBeyondLimits);

    text("JEVKF.TXT", t);
    ASSERT_EQ(run(0x4048), 0);
    // The extra second makes the index from the run above out of date; otherwise the oversized
    // text would never be scanned.
    text("JEVKF.TXT", t + "@800 x\r\n", kTextTime + 1);
    console.scriptKey('x');
    EXPECT_EQ(run(0x4048), 1001);
    EXPECT_EQ(console.terminalOutput(),
              "\n\n\nERROR: JEVKF.TXT IS BEYOND THE CATALOGUE LIMITS!\n\n");
}

TEST_F(CatalogueWindow, IndexCarriesTheCheckWordOfItsEntries) {
    const std::string t = "/* m stamp 0000 =*/\r\n@1 <0012-00F0> a;b;c\r\n@2 x;\r\n";
    text("JEBKF.TXT", t);
    text("JEBKS.TXT", "@1 s");
    ASSERT_EQ(run(0x32C0), 0);
    // Entry 1's window runs from its text to the end of the text.
    EXPECT_EQ(wordAt(file("JEBKF.IND"), 2), spanCheck(0, t.substr(23)));
}

// ---------------------------------------------------------------------------
// The stamp test
// ---------------------------------------------------------------------------

TEST_F(TextIndex, StampIsFoundBehindBlanksAndEqualSigns) {
    text("JEBKF.TXT", "/* module catalogue, stamp 1a2B ====*/\r\n");
    text("JEVKF.TXT", "/*type catalogue stamp C0DE=====*/");
    // The stamp is compared with the word at byte 2 of the index, the check word. Digits in either
    // case match, and the equal signs may follow with or without a blank.
    dir.write("JEBKF.IND", le16(0x7888) + le16(0x1A2B) + std::string(16, '\0'));
    dir.write("JEVKF.IND", le16(0x7887) + le16(0xC0DE) + std::string(18, '\0'));
    EXPECT_EQ(checkTextIndexStamps(), 0);

    dir.write("JEVKF.IND", le16(0x7887) + le16(0xC0DF) + std::string(18, '\0'));
    // Bit 0 stands for JEBKF and bit 1 for JEVKF; a set bit means that the stamp and the index
    // disagree. The argument limits which of the two are reported.
    EXPECT_EQ(checkTextIndexStamps(), 0x2);
    EXPECT_EQ(checkTextIndexStamps(0x1), 0);  // only the bits asked for
    EXPECT_EQ(checkTextIndexStamps(0x2), 0x2);
    EXPECT_EQ(checkTextIndexStamps(0xFFFF), 0x2);
}

TEST_F(TextIndex, StampMismatchWithoutCommentEndOrHeader) {
    dir.write("JEBKF.IND", le16(0x7888) + le16(0x1A2B) + std::string(16, '\0'));
    dir.write("JEVKF.IND", le16(0x7887) + le16(0x1A2B) + std::string(18, '\0'));
    // The right stamp is there, but the comment end stands at byte 118 and the catalogue counts as
    // not matching. The other text has an end mark and no comment start.
    text("JEBKF.TXT", "/* stamp 1A2B ====" + std::string(100, ' ') + "*/");
    text("JEVKF.TXT", "no comment at all 1A2B ===*/");
    EXPECT_EQ(checkTextIndexStamps(), 0x3);

    text("JEBKF.TXT", "/* stamp 1A2B ====*/");
    EXPECT_EQ(checkTextIndexStamps(), 0x2);
    // The magic word and the stamp are both right, and still seven bytes are too few for a header.
    // The cases that follow spoil one thing at a time: the magic word, the index file, the text
    // file and the stamp itself.
    dir.write("JEBKF.IND", le16(0x7888) + le16(0x1A2B) + "abc");  // 7 bytes
    EXPECT_EQ(checkTextIndexStamps(0x1), 0x1);
    dir.write("JEBKF.IND", le16(0x7887) + le16(0x1A2B) + std::string(16, '\0'));  // other magic
    EXPECT_EQ(checkTextIndexStamps(0x1), 0x1);
    std::remove(dir.file("JEBKF.IND").c_str());
    EXPECT_EQ(checkTextIndexStamps(0x1), 0x1);
    // The valid index is put back so that the missing text alone accounts for the next mismatch.
    dir.write("JEBKF.IND", le16(0x7888) + le16(0x1A2B) + std::string(16, '\0'));
    std::remove(dir.file("JEBKF.TXT").c_str());
    EXPECT_EQ(checkTextIndexStamps(0x1), 0x1);
    text("JEBKF.TXT", "/**/");
    EXPECT_EQ(checkTextIndexStamps(0x1), 0x1);
}

TEST_F(TextIndex, ShippedCataloguesMatchTheirIndexes) {
    for (const char* name : {"JEBKF.TXT", "JEVKF.TXT", "JEBKS.TXT"}) copyData(name);
    ASSERT_EQ(run(0x4048), 0);
    ASSERT_EQ(run(0x32C0), 0);
    // The check words computed by the two runs must equal the stamps in the shipped texts. Whoever
    // changes an entry in one of these catalogues therefore has to put the new check word into its
    // head comment.
    EXPECT_EQ(checkTextIndexStamps(), 0);
    for (const char* name : {"JEBKF.TXT", "JEVKF.TXT"}) {
        // The head comment with the stamp comes before the first entry.
        const std::string head = file(name).substr(0, 100);
        EXPECT_EQ(head.find("/*"), 0u) << name;
        EXPECT_NE(head.find("*/"), std::string::npos) << name;
        EXPECT_LT(head.find("*/"), file(name).find('@')) << name;
    }
    // The module texts: the standard modules' numbers, multiples of 128,
    // each at the first byte after its number.
    const std::string modules = file("JEBKS.TXT");
    std::vector<std::pair<uint16_t, uint32_t>> records;
    for (uint16_t number = 128; number <= 2048; number = static_cast<uint16_t>(number + 128)) {
        // The line end belongs to the searched mark, as "@128" alone would also be found inside
        // "@1280".
        const std::string mark = "@" + std::to_string(number) + "\r\n";
        const size_t at = modules.find(mark);
        ASSERT_NE(at, std::string::npos) << number;
        // Taking the two bytes of the line end off again gives the first byte behind the number,
        // which is four bytes after the '@' of "@128".
        records.emplace_back(number, static_cast<uint32_t>(at + mark.size() - 2));
    }
    EXPECT_EQ(file("JEBKS.IND"), sortedIndex(records));
}

// ---------------------------------------------------------------------------
// Damaged input
// ---------------------------------------------------------------------------

TEST_F(TextIndex, DamagedIndexesWithMatchingTimesCrashNothing) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(1201);
    auto noise = [&](size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(random());
        return s;
    };
    text("JEMKX.TXT", "@1 a");
    text("JEHKX.TXT", "@2 b");
    text("JEBKF.TXT", "/* stamp 0000 =*/");
    text("JEBKS.TXT", "@3 c");
    text("JEVKF.TXT", "/* stamp 0000 =*/");
    for (size_t size : {0, 1, 3, 9, 10, 11, 4799, 4800, 5000}) {
        for (const char* name : {"JEMKX.IND", "JEHKX.IND", "JEBKF.IND", "JEBKS.IND", "JEVKF.IND"}) {
            dir.write(name, noise(size));
            // Equal times make the noise count as current where no magic word is looked for, so
            // the damaged bytes stay in place. The catalogue indexes are rebuilt unless the noise
            // happens to start with their magic word.
            plat::setFileTimes(dir.file(name), kTextAccess, kTextTime);
        }
        for (uint16_t code : {0x1002, 0x4048, 0x22C4, 0x32C0, 0x22DF}) EXPECT_EQ(run(code), 0);
        checkTextIndexStamps();
        EXPECT_EQ(buildSortedTextIndex(3, dir.file("JEHKX.TXT").c_str()), 0);
    }
}

TEST_F(TextIndex, DamagedMessageIndexKeptByItsTimesIsReadWithoutHarm) {
    std::mt19937 random(1200);
    text("JEMKX.TXT", "@1 one @2 two @1199 last");
    for (size_t size : {0, 2, 4, 7, 100, 4799, 4800, 9000}) {
        std::string index(size, '\0');
        // About a quarter of the bytes are forced to 0xFF, the value of an unused slot, and the
        // others are random, so the offsets read from the table point mostly outside the short
        // text.
        for (char& c : index) c = static_cast<char>(random() % 4 == 0 ? 0xFF : random());
        dir.write("JEMKX.IND", index);
        plat::setFileTimes(dir.file("JEMKX.IND"), kTextAccess, kTextTime);
        ASSERT_EQ(run(0x1002), 0);
        openMessageFiles();
        char line[90];
        // The numbers run on past 1199, the last slot, and many of the index sizes above end well
        // before that. Reading must cope with both, and the texts themselves are not compared.
        for (uint16_t number = 0; number < 1210; ++number) messageText(number, line);
        closeMessageFiles();
    }
}

// A whole-text reference of the scan, for texts of random bytes.
struct Reference {
    // The map orders the numbers, which is the record order of a sorted index, and a later
    // occurrence overwrites an earlier one.
    std::map<uint32_t, uint32_t> last;        // number -> offset of its last occurrence
    // Keeps each entry in text order, repeated numbers included, as the catalogue scan does.
    std::vector<std::pair<uint32_t, uint32_t>> entries;
};
// Scans the whole text in one go, without pieces or carried bytes, so that the piecewise scan can
// be compared with it. A single Ctrl+Z at the very end is taken off first; others inside the text
// are ordinary characters.
Reference referenceScan(std::string t) {
    if (!t.empty() && t.back() == '\x1A') t.pop_back();
    Reference r;
    size_t i = 0;
    while (i < t.size()) {
        if (t[i] != '@') {
            ++i;
            continue;
        }
        // Skipping both characters matters for longer runs: in "@@@5" the first two form a pair
        // and the third opens entry 5.
        if (i + 1 < t.size() && t[i + 1] == '@') {
            i += 2;
            continue;
        }
        size_t j = i + 1;
        uint32_t number = 0;
        // The number stops growing at 99999999, so the next multiplication stays below 2 to the
        // power of 32 and cannot wrap round to a small number. A capped value lies above 65535 and
        // is left out of both kinds of index.
        while (j < t.size() && t[j] >= '0' && t[j] <= '9')
            number = std::min<uint32_t>(number * 10 + (t[j++] - '0'), 99999999);
        r.entries.push_back({number, static_cast<uint32_t>(j)});
        r.last[number] = static_cast<uint32_t>(j);
        i = j;
    }
    return r;
}

TEST_F(TextIndex, RandomTextsGiveTheIndexOfAWholeTextScan) {
    std::mt19937 random(4096);
    const char alphabet[] = "@@@@0123456789 \r\nab\x1A";
    for (int round = 0; round < 40; ++round) {
        std::string t(random() % 20000 + 1, ' ');
        // The divisor leaves out the terminating zero of the array. Four of the 20 characters are
        // '@', which makes pairs, repeated numbers and numbers cut by a piece boundary frequent.
        for (char& c : t) c = alphabet[random() % (sizeof alphabet - 1)];
        if (round % 3 == 0) t.back() = '\x1A';
        const Reference ref = referenceScan(t);

        // Each round gets a write time of its own, so that the index of the round before is not
        // taken for current.
        text("JEMKX.TXT", t, kTextTime + round);
        ASSERT_EQ(run(0x1002), 0);
        std::map<int, uint32_t> slots;
        for (const auto& [number, offset] : ref.last)
            if (number < 1200) slots[static_cast<int>(number)] = offset;
        EXPECT_EQ(file("JEMKX.IND"), messageIndex(slots)) << round;

        dir.write("R.TMP", t);
        ASSERT_EQ(buildSortedTextIndex(3, dir.file("R.TMP").c_str()), 0);
        std::vector<std::pair<uint16_t, uint32_t>> records;
        for (const auto& [number, offset] : ref.last)
            if (number <= 0xFFFF) records.push_back({static_cast<uint16_t>(number), offset});
        EXPECT_EQ(file("R.IND"), sortedIndex(records)) << round;
        // R.TMP is rewritten at once in the next round and could carry the same time, so the old
        // index has to go.
        std::remove(dir.file("R.IND").c_str());

        const std::string head = t.substr(0, 3000);
        const Reference headRef = referenceScan(head);
        // More entries than that would exceed the catalogue limit and make the scan fail, so such
        // rounds skip this part.
        if (headRef.entries.size() <= 799) {
            dir.write("CAT.TXT", head);
            CatalogueScan scan;
            scan.textHandle = plat::fileOpen(dir.file("CAT.TXT"), plat::kOpenRead);
            ASSERT_EQ(scanCatalogueText(scan), 0);
            ASSERT_EQ(scan.entryCount(), headRef.entries.size());
            for (uint16_t i = 0; i < scan.entryCount(); ++i) {
                EXPECT_EQ(scan.entries[i].textOffset,
                          static_cast<int32_t>(headRef.entries[i].second));
                const uint8_t* bytes = nullptr;
                int32_t length = 0;
                readCatalogueEntry(scan, i, bytes, length);
                // An entry whose number runs up to the end of the text can start behind the
                // closing offset; its length must be 0 then and not negative.
                EXPECT_GE(length, 0);
            }
            plat::fileClose(scan.textHandle);
        }
    }
}

// ---------------------------------------------------------------------------
// The line that ends the program
// ---------------------------------------------------------------------------

TEST_F(TextIndex, MissingHelpFilePrintsItsLineReadsOneKeyAndEnds) {
    console.scriptKey('x');
    // A missing help text ends the program, whereas the bus files further down may be missing
    // without any message.
    EXPECT_EQ(run(0x22C4), 1001);
    EXPECT_EQ(console.terminalOutput(), "\n\n\nERROR: JEHKX.TXT NOT FOUND!\n\n");
    EXPECT_EQ(console.pendingEvents(), 0u);
    EXPECT_FALSE(console.isScreenOpen());
}

TEST_F(TextIndex, FailureLeavesTheFullScreenFirst) {
    // The screen is opened on purpose: the error line must reach the plain terminal, which
    // requires leaving the full screen before printing.
    ASSERT_TRUE(console.createScreen());
    ASSERT_TRUE(console.activateScreen());
    text("JEMKX.TXT", "@1 a");
    console.scriptKey('x');
    plat::failAllocationAt(1);
    EXPECT_EQ(run(0x1002), 1001);
    plat::failAllocationAt(0);
    EXPECT_EQ(console.terminalOutput(),
              "\n\n\nERROR: NOT ENOUGH MEMORY FOR THE INDEX OF JEMKX.TXT!\n\n");
    EXPECT_FALSE(console.isScreenOpen());
}

TEST_F(TextIndex, MissingBusFilesAreSkipped) {
    EXPECT_EQ(run(0x22DF), 0);
    EXPECT_EQ(console.terminalOutput(), "");
    EXPECT_TRUE(files().empty());
}

// ---------------------------------------------------------------------------
// File contexts and the small file functions
// ---------------------------------------------------------------------------

TEST_F(TextIndex, FileContextFindsFilesWithTheirTimes) {
    text("ONE.TXT", "1");
    text("TWO.TXT", "", kTextTime + 5);
    const std::string pattern = dir.file("*.txt");
    FileContext context;
    initFileContext(context, pattern.c_str());
    EXPECT_EQ(context.handle, -1);
    EXPECT_EQ(context.search, -1);
    // The search functions return 0 for a file with contents, 1 for an empty one and 2 when there
    // is none. The compare time follows the write time but is 0 for an empty or missing file,
    // which never counts as current.
    EXPECT_EQ(findFirstFile(context), 0);
    EXPECT_STREQ(context.found.name, "ONE.TXT");
    EXPECT_EQ(context.writeTime, kTextTime);
    EXPECT_EQ(context.accessTime, kTextAccess);
    EXPECT_EQ(context.compareTime, kTextTime);
    EXPECT_GE(context.search, 0);
    EXPECT_EQ(findNextFile(context), 1);  // empty
    EXPECT_EQ(context.writeTime, kTextTime + 5);
    EXPECT_EQ(context.compareTime, 0);
    EXPECT_EQ(findNextFile(context), 2);
    findCloseFile(context);
    // Closing resets the search handle to -1, and a further search on the closed context reports
    // that nothing was found.
    EXPECT_EQ(context.search, -1);
    EXPECT_EQ(findNextFile(context), 2);

    const std::string missing = dir.file("NONE.TXT");
    initFileContext(context, missing.c_str());
    EXPECT_EQ(findFirstFile(context), 2);
    EXPECT_EQ(context.compareTime, 0);
    EXPECT_EQ(context.search, -1);
}

TEST_F(TextIndex, FinishIndexFileGivesTheTextsTimesOnce) {
    text("T.TXT", "x");
    dir.write("T.IND", "y");
    const std::string t = dir.file("T.TXT"), i = dir.file("T.IND");
    FileContext textContext, indexContext;
    initFileContext(textContext, t.c_str());
    initFileContext(indexContext, i.c_str());
    ASSERT_EQ(findFirstFile(textContext), 0);
    findCloseFile(textContext);
    // The index takes over the text's times only when completed is set. An index that was not
    // finished keeps the time of its writing and is built again at the next start.
    finishIndexFile(indexContext, textContext);  // not completed: nothing
    EXPECT_NE(status("T.IND").writeTime, kTextTime);
    indexContext.completed = 1;
    finishIndexFile(indexContext, textContext);
    // The flag is cleared by the call, so calling again does nothing until another index is
    // completed.
    EXPECT_EQ(indexContext.completed, 0);
    EXPECT_EQ(status("T.IND").writeTime, kTextTime);
    EXPECT_EQ(status("T.IND").accessTime, kTextAccess);
}

TEST_F(TextIndex, CopyFileSpanCopiesCountTimesUnitFromTheOffset) {
    std::string source;
    for (int i = 0; i < 2500; ++i) source += static_cast<char>('a' + i % 26);
    dir.write("S", source);
    // Opens both files afresh for each case and truncates the target, so no bytes of a longer
    // earlier copy can remain. The function's result goes out through the pointer, since the
    // lambda returns the copied contents.
    auto copy = [&](uint16_t count, uint16_t unit, int32_t offset, uint16_t* result) {
        const int s = plat::fileOpen(dir.file("S"), plat::kOpenRead);
        const int d = plat::fileOpen(dir.file("D"),
                                     plat::kOpenWrite | plat::kOpenCreate | plat::kOpenTruncate);
        *result = copyFileSpan(d, s, count, unit, offset);
        plat::fileClose(s);
        plat::fileClose(d);
        return file("D");
    };
    uint16_t result = 99;
    EXPECT_EQ(copy(300, 4, 10, &result), source.substr(10, 1200));
    EXPECT_EQ(result, 0);
    // Only 2493 bytes follow offset 7, fewer than the 32767 asked for. A source that ends early is
    // no error as long as something was copied.
    EXPECT_EQ(copy(32767, 1, 7, &result), source.substr(7));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(copy(1000, 3, 2000, &result), source.substr(2000));  // the source ends first
    EXPECT_EQ(result, 0);
    EXPECT_EQ(copy(5, 1, 2500, &result), "");
    EXPECT_EQ(result, 3);  // nothing to read
    const int s = plat::fileOpen(dir.file("S"), plat::kOpenRead);
    // The invalid target is noticed after the read has succeeded, which gives 3. With both handles
    // invalid the read fails first and gives 2.
    EXPECT_EQ(copyFileSpan(-1, s, 5, 1, 0), 3);  // write error
    EXPECT_EQ(copyFileSpan(-1, -1, 5, 1, 0), 2); // read error
    plat::fileClose(s);
}

TEST(TextIndexParse, ParseHex4TakesUpToFourDigitsInEitherCase) {
    EXPECT_EQ(parseHex4("1a2B"), 0x1A2B);
    EXPECT_EQ(parseHex4("fF"), 0xFF);
    // Reading stops at the first character that is no hex digit and keeps what came before; a
    // fifth digit is ignored in the same way. Text without digits gives 0, so the result alone
    // does not tell it from "0000".
    EXPECT_EQ(parseHex4("12x4"), 0x12);
    EXPECT_EQ(parseHex4("12345"), 0x1234);
    EXPECT_EQ(parseHex4("g1"), 0);
    EXPECT_EQ(parseHex4(""), 0);
    EXPECT_EQ(parseHex4(nullptr), 0);
}

}  // namespace
