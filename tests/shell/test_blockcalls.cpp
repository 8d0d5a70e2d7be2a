// Block-call parameter lists and segment files: the lists of a block's
// calls filled from the called blocks when it is read and when a call is
// entered, damaged lists, the slot insertion, and segment files written
// from a segment and inserted into another block, with their labels,
// damaged files and failed writes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <functional>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "fileopens.h"
#include "lang/messages.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "programkind.h"
#include "shell/blockcalls.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using testing_support::blockFile;
using testing_support::expectGolden;
using testing_support::FileOpenCounter;
using testing_support::fileHeader;
using testing_support::kFs;
using testing_support::kSt;
using testing_support::parameterDeclaration;
using testing_support::ProgramKind;
using testing_support::programImage;
using testing_support::readFile;
using testing_support::SegmentRecord;
using testing_support::segmentFile;
using testing_support::statementTexts;
using testing_support::Unit;
using testing_support::wordAt;

using Declarations = std::vector<std::vector<uint16_t>>;

// The name characters of a declaration or header as the file stores them:
// the two of each word exchanged.
std::string stored(const std::string& name) {
    std::string out = name;
    // An odd last character has no partner and stays where it is, so the tests pass names padded
    // to an even length: "IN1 " becomes "NI 1", and "MIXE" becomes "IMEX".
    for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
    return out;
}

// A called block: its declarations, the time stamp 0x3F21 0x4A8C and the
// name "MIXER"; flags 0 are those of a program block of the kind.
std::vector<uint16_t> calleeImage(uint16_t identity, const Declarations& declarations,
                                  uint8_t flags = 0) {
    std::vector<uint16_t> words = programImage(identity, declarations, {{0xF400, 0}}, 0, "MIXER", flags);
    words[6] = 0x3F21;
    words[7] = 0x4A8C;
    // The seal comes after the time stamp, on the finished words. The tests then read two results
    // out of the image: word 4, the check sum that a caller's list must carry, and word 5, the
    // check word. A test that needs a particular check sum overwrites word 4 after this.
    testing_support::sealImage(words, false);
    return words;
}

// The two blocks differ in the number and the names of their parameters, so a list filled from the
// wrong block shows in the result of lists(). The first argument of a declaration is the data
// type, the second the side.
const Declarations kFb10Declarations = {parameterDeclaration(1, 1, "IN1"), parameterDeclaration(4, 2, "OUT")};
const Declarations kFb11Declarations = {parameterDeclaration(2, 1, "EN")};

// The tests read a block into the context through transfer() and then look at the context's
// parallel arrays: image, texts, kinds and fields hold the data of a statement under the same
// index, which counts the block's units with the header included.
class BlockCalls : public testing_support::BlockFileFixture {
protected:
    // The flags decide what the name stands for. In these tests 2 reads a block, 0x820 enters the
    // call of a block, 0x040 and 0x840 insert a segment file, and 0x041 and 0x841 write one.
    uint16_t transfer(uint16_t flags, const char* name) {
        nameBlock(name);
        return transferBlockFile(flags, context(), session(), name);
    }
    void writeBlock(const char* name, const std::vector<uint16_t>& words,
                    const std::vector<std::string>& texts = {}) {
        // Two words make a unit. The code starts behind the header and two more units for each
        // count in the high byte of word 2. The header takes 9 units in a fail-safe block and 7 in
        // a standard one, so without declarations texts[0] goes to statement 9 or 7. Tests with
        // fixed statement numbers depend on this.
        const size_t units = words.size() / 2;
        const size_t codeStart = g_headerUnits + 2 * (words[2] >> 8);
        writeProjectFile(std::string(name) + ".BIN",
                         blockFile(g_programKind, words, statementTexts(units, codeStart, texts)));
    }
    std::string field(int s) {
        const char* f = context().statementFields[s];
        return std::string(f, strnlen(f, 5));
    }
    std::array<int, 4> kinds(int s) {
        const uint8_t* k = context().statementKinds[s];
        return {k[0], k[1], k[2], k[3]};
    }
    std::string text(int s) {
        const char* t = context().statementTexts[s];
        return std::string(t, strnlen(t, 16));
    }
    // The parameter names of the block's calls, " | " between calls.
    std::string lists() {
        std::string all;
        const int count = context().statementCount;
        for (int i = blockCodeStart(context()); i + 1 < count; ++i) {
            // The mask drops the bits in which the call codes used here differ: 0xEC40, 0xEC42 and
            // 0xEC50 all give 0xEC00. A statement with a kind other than 0 belongs to a list, even
            // if its code word looks like a call.
            if (context().statementKinds[i][0] != 0 || (context().image[i].code & 0xFE0D) != 0xEC00)
                continue;
            if (!all.empty()) all += " | ";
            const int p = context().image[i + 1].operand;
            for (int k = 0; k < p; ++k) all += (k ? "," : "") + field(i + 2 + k);
            // Together with the loop's own step this goes past the list: for a call at 10 with two
            // parameters, the count is at 11, the names are at 12 and 13, and the loop goes on at
            // 14.
            i += 1 + p;
        }
        return all;
    }
    // Everything of the block in the context, byte for byte.
    std::string blockState() {
        const BlockContext& c = context();
        // Tests take this before and after a refused operation and expect the same string. The
        // arrays go in whole, not just up to statementCount, so a write behind the block's end
        // shows as well. The sizes are literal and have to follow the element types of
        // BlockContext.
        std::string all;
        auto add = [&all](const void* p, size_t n) { all.append(static_cast<const char*>(p), n); };
        add(&c.statementCount, 2);
        add(&c.currentStatement, 2);
        add(&c.workStatement, 2);
        add(c.image, kImageUnits * sizeof(Statement));
        add(c.statementTexts, kStatementSlots * 16);
        add(c.statementKinds, kStatementSlots * 4);
        add(c.statementFields, kStatementSlots * 5);
        add(c.labelNames, kLabelSlots * 16);
        add(c.labelNumbers, kLabelSlots * 2);
        return all;
    }
    void acknowledge() { clearMessageLines(); }
    std::string promptRow() const { return console.rowText(22); }
};

// ---------------------------------------------------------------------------
// The lists of a block read
// ---------------------------------------------------------------------------

TEST_F(BlockCalls, FieldsOfACallListComeFromTheCalledBlock) {
    struct Case {
        const char* what;
        uint16_t kind;
        uint8_t calleeFlags;
        bool checkWordShown;
    };
    // The approval bit is 0x08: 0x9C has it and 0x94 does not. 0x58 has it too, but in the
    // standard kind the check word still stays hidden.
    const Case cases[] = {
        {"fail-safe, approved", kFs, 0x9C, true},
        {"fail-safe, not approved", kFs, 0x94, false},
        {"standard, the approval bit set", kSt, 0x58, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramKind kind(c.kind);
        const Declarations declarations = {parameterDeclaration(1, 1, "IN1"), parameterDeclaration(4, 2, "OUT"),
                                           parameterDeclaration(16, 1, "DB")};
        const std::vector<uint16_t> callee = calleeImage(0x400A, declarations, c.calleeFlags);
        writeBlock("FB010", callee);
        // A count statement holds the called block's check sum in its code word and the number of
        // parameters in its operand. Both have to agree with the called block, or no names are
        // filled in.
        writeBlock("PB001", programImage(0x2001, {},
                                         {{0xEC40, 10}, {callee[4], 3}, {0x1000, 1}, {0x2000, 2}, {0x3000, 3},
                                          {0xF400, 0}}));
        ASSERT_EQ(transfer(2, "PB001"), 1);
        EXPECT_EQ(lastMessageNumber(), 0);
        // The stamp is spread low byte first: 0x3F21 gives 0x21 and 0x3F, and 0x4A8C gives 0x8C
        // here and 0x4A in the count statement, as the first kind byte is taken by the statement's
        // own mark.
        const int call = g_headerUnits;
        // The call: the time stamp's first three bytes, name characters 1-4.
        EXPECT_EQ(kinds(call), (std::array<int, 4>{0, 0x21, 0x3F, 0x8C}));
        EXPECT_EQ(field(call), stored("MIXE"));
        // The count: 3, the stamp's last byte, the approved block's check word.
        const uint16_t check = c.checkWordShown ? callee[5] : 0;
        EXPECT_EQ(kinds(call + 1), (std::array<int, 4>{3, 0x4A, check & 0xFF, check >> 8}));
        // The fifth character of MIXER no longer fits at the call and goes to the count, padded
        // with blanks and exchanged like the rest.
        EXPECT_EQ(field(call + 1), stored("R   "));
        // The parameters: kind by side, operand kind by data type, name.
        EXPECT_EQ(kinds(call + 2), (std::array<int, 4>{1, 21, 0, 0}));
        EXPECT_EQ(kinds(call + 3), (std::array<int, 4>{2, 23, 0, 0}));
        EXPECT_EQ(kinds(call + 4), (std::array<int, 4>{1, 25, 0, 0}));
        EXPECT_EQ(lists(), stored("IN1 ") + "," + stored("OUT ") + "," + stored("DB  "));
        EXPECT_EQ(kinds(call + 5), (std::array<int, 4>{0, 0, 0, 0}));  // the statement behind
    }
}

// The three calls of FB 10 carry the same check sum and count, so its file is opened once for all
// of them; fb10Opens pins this down.
TEST_F(BlockCalls, ListsOfABlockRead) {
    ProgramKind kind(kFs);
    const std::vector<uint16_t> fb10 = calleeImage(0x400A, kFb10Declarations);
    const std::vector<uint16_t> fb11 = calleeImage(0x400B, kFb11Declarations);
    const uint16_t sum10 = fb10[4];
    const uint16_t sum11 = fb11[4];
    // FB 10 three times (one of them CALC), FB 11 between, SB 300, which
    // has no block file.
    const std::vector<Unit> caller = {
        {0xFA00, 0},
        {0xEC40, 10}, {sum10, 2}, {0x1000, 0x10}, {0x2000, 0x12},
        {0xEC40, 11}, {sum11, 1}, {0x1000, 0x20},
        {0xEC42, 10}, {sum10, 2}, {0x1000, 0x11}, {0x2000, 0x13},
        {0xEC50, 300}, {0x1234, 1}, {0x1000, 0x30},
        {0xEC40, 10}, {sum10, 2}, {0x1000, 0x14}, {0x2000, 0x15},
        {0xF400, 0},
    };
    const std::string fb10Names = stored("IN1 ") + "," + stored("OUT ");
    const std::string fb11Names = stored("EN  ");
    std::vector<uint16_t> fb11TwoParameters = calleeImage(0x400B, {parameterDeclaration(2, 1, "EN"),
                                                                   parameterDeclaration(2, 1, "EX")});
    // The word is replaced after sealing, so that the check sum agrees with the caller and the
    // number of parameters, 2 against 1, is what does not fit.
    fb11TwoParameters[4] = sum11;  // the same check sum, another number

    struct Case {
        const char* what;
        std::map<std::string, std::string> files;  // FB011 "" none
        std::string lists;
        uint16_t message;
        int fb10Opens;
    };
    const std::string fb10File = blockFile(kFs, fb10);
    const std::string fb11File = blockFile(kFs, fb11);
    const Case cases[] = {
        {"FB 10 three times, FB 11 between", {{"FB010", fb10File}, {"FB011", fb11File}},
         fb10Names + " | " + fb11Names + " | " + fb10Names + " | ???? | " + fb10Names, 0, 1},
        {"FB 10's declarations changed",
         {{"FB010", blockFile(kFs, calleeImage(0x400A, kFb11Declarations))}, {"FB011", fb11File}},
         "????,???? | " + fb11Names + " | ????,???? | ???? | ????,????", 0, 1},
        {"FB 11 missing", {{"FB010", fb10File}},
         fb10Names + " | ???? | " + fb10Names + " | ???? | " + fb10Names, msg::kBlockFileNotOpened, 1},
        {"FB 11 no block file", {{"FB010", fb10File}, {"FB011", std::string(100, 'x')}},
         fb10Names + " | ???? | " + fb10Names + " | ???? | " + fb10Names, msg::kNotABlockFile, 1},
        {"FB 11 ends inside its declarations",
         {{"FB010", fb10File}, {"FB011", fb11File.substr(0, 32 + 36 + 6)}},
         fb10Names + " | ???? | " + fb10Names + " | ???? | " + fb10Names, msg::kFileDamaged, 1},
        {"FB 11 with another number of parameters under the same check sum",
         {{"FB010", fb10File}, {"FB011", blockFile(kFs, fb11TwoParameters)}},
         fb10Names + " | ???? | " + fb10Names + " | ???? | " + fb10Names, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An FB011 left over from the case before would stand in for the missing one. FB010 needs
        // no removal, as each case writes it.
        std::remove(projectFile("FB011.BIN").c_str());
        for (const auto& [name, bytes] : c.files) writeProjectFile(name + ".BIN", bytes);
        writeBlock("PB001", programImage(0x2001, {}, caller));
        // The counter is made after the files are written, so that it counts the opens of the read
        // alone. If it could not watch, the counts would mean nothing, hence the ASSERT.
        FileOpenCounter opens(projectFile(""));
        ASSERT_TRUE(opens.watching());
        ASSERT_EQ(transfer(2, "PB001"), 1);
        EXPECT_EQ(lists(), c.lists);
        EXPECT_EQ(lastMessageNumber(), c.message);
        EXPECT_EQ(opens.take()["FB010.BIN"], c.fb10Opens);
        acknowledge();
    }
}

// A list that reaches beyond the block is a damaged block file; a call of
// an unknown block type fails the read without a message of its own.
TEST_F(BlockCalls, DamagedListsFailTheRead) {
    ProgramKind kind(kSt);
    writeBlock("FB010", calleeImage(0x400A, kFb10Declarations));
    const uint16_t sum = calleeImage(0x400A, kFb10Declarations)[4];
    struct Case {
        const char* what;
        std::vector<Unit> statements;
        uint16_t result;
        uint16_t message;
    };
    // In the whole list the call is at 7, its count at 8 and its parameters at 9 and 10, where the
    // block ends: a count of 2 just fits and 3 goes one beyond. 0xFFFF also tests the sum, since 9
    // + 65535 cut to 16 bits would be 8 and look valid.
    const Case cases[] = {
        {"whole", {{0xEC40, 10}, {sum, 2}, {0x1000, 1}, {0x1000, 2}}, 1, 0},
        {"a call without its count", {{0x1000, 1}, {0xEC40, 10}}, 0, msg::kFileDamaged},
        {"a count beyond the block", {{0xEC40, 10}, {sum, 3}, {0x1000, 1}, {0x1000, 2}}, 0,
         msg::kFileDamaged},
        {"a count far beyond index 521", {{0xEC40, 10}, {sum, 0xFFFF}, {0x1000, 1}}, 0, msg::kFileDamaged},
        {"a repeated call's count beyond the block",
         {{0xEC40, 10}, {sum, 2}, {0x1000, 1}, {0x1000, 2}, {0xEC40, 10}, {sum, 600}, {0x1000, 1}}, 0,
         msg::kFileDamaged},
        {"a call of a data block", {{0xEC10, 10}, {0, 0}}, 0, 0},
        // The second list differs from the first and is read on its own;
        // its count is no call of a data block.
        {"a count that looks like a call",
         {{0xEC40, 10}, {sum, 2}, {0x1000, 1}, {0x1000, 2}, {0xEC40, 10}, {0xEC10, 1}, {0x1000, 1}}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBlock("PB001", programImage(0x2001, {}, c.statements));
        const auto before = allFiles();
        EXPECT_EQ(transfer(2, "PB001"), c.result);
        EXPECT_EQ(lastMessageNumber(), c.message);
        acknowledge();
        auto after = allFiles();
        // Just the files under /PROJ/ are compared, so neither a refused nor a successful read may
        // change the project, while changes elsewhere do not count.
        std::erase_if(after, [](const auto& f) { return f.first.find("/PROJ/") == std::string::npos; });
        auto projectBefore = before;
        std::erase_if(projectBefore, [](const auto& f) { return f.first.find("/PROJ/") == std::string::npos; });
        EXPECT_EQ(after, projectBefore);
    }
}

TEST_F(BlockCalls, OnlyAnSbAbove255HasNoBlockFile) {
    // The limit lies between 255 and 256 and holds for the type SB, as FB300 is still expected to
    // have a file. The type may be written in small letters.
    const std::pair<const char*, uint16_t> cases[] = {
        {"SB255", 1}, {"SB256", 0}, {"SB300", 0}, {"sb300", 0}, {"FB300", 1}, {"OB001", 1}};
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(blockFileExpected(name), expected);
    }
}

// ---------------------------------------------------------------------------
// A call entered
// ---------------------------------------------------------------------------

TEST_F(BlockCalls, EnteringACallInsertsItsList) {
    ProgramKind kind(kFs);
    Declarations five;
    for (const char* name : {"A", "B", "C", "D", "E"}) five.push_back(parameterDeclaration(2, 1, name));
    const std::vector<uint16_t> fb20 = calleeImage(0x4014, five);
    const std::string fb20File = blockFile(kFs, fb20);
    struct Case {
        const char* what;
        int count;          // units of the block, header included
        const char* called;
        std::string file;   // FB020.BIN, "" none
        uint16_t result;
        uint16_t message;
    };
    // The list adds 6 units, one for the count and five for the parameters, and a block may have
    // 521: 515 + 6 just fits, 516 + 6 = 522 does not. Too little room for the list is refused
    // without a message, while a call at statement 520, with no place for even the count behind
    // it, brings one.
    const Case cases[] = {
        {"a short block", 20, "FB020", fb20File, 1, 0},
        {"the name as typed", 20, "fb20", fb20File, 1, 0},
        {"515 units", 515, "FB020", fb20File, 1, 0},
        {"516 units", 516, "FB020", fb20File, 0, 0},
        {"517 units", 517, "FB020", fb20File, 0, 0},
        {"the call at statement 520", 521, "FB020", fb20File, 0, msg::kAllocationTableFull},
        {"the called block missing", 20, "FB020", "", 0, msg::kBlockFileNotOpened},
        {"its declarations cut", 20, "FB020", fb20File.substr(0, 32 + 36 + 20), 0, msg::kFileDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(projectFile("FB020.BIN").c_str());
        if (!c.file.empty()) writeProjectFile("FB020.BIN", c.file);
        std::vector<Unit> statements;
        for (int i = g_headerUnits; i < c.count; ++i) statements.push_back({0x1000, static_cast<uint16_t>(i)});
        std::vector<std::string> texts(statements.size());
        for (size_t i = 0; i < texts.size(); ++i) texts[i] = "t" + std::to_string(i + g_headerUnits);
        writeBlock("PB001", programImage(0x2001, {}, statements), texts);
        ASSERT_EQ(transfer(2, "PB001"), 1);
        // The call typed at the last statement.
        const int call = c.count - 1;
        context().currentStatement = static_cast<int16_t>(call);
        context().image[call] = {0xEC40, 20};
        // The state is taken after the call was typed, so a refused entry has to leave the typed
        // call standing and everything else as it was.
        const std::string before = blockState();

        EXPECT_EQ(transfer(0x820, c.called), c.result);
        EXPECT_EQ(lastMessageNumber(), c.message);
        acknowledge();
        if (c.result == 0) {
            EXPECT_EQ(blockState(), before);
            continue;
        }
        EXPECT_EQ(context().statementCount, c.count + 6);
        // The image keeps its own length in word 9, the operand of unit 4, and it has to grow
        // together with statementCount.
        EXPECT_EQ(context().image[4].operand, c.count + 6);  // word 9
        EXPECT_EQ(context().image[call + 1].code, fb20[4]);
        EXPECT_EQ(context().image[call + 1].operand, 5);
        // Kind 3 marks the count, so that the check sum in its code word is not taken for an
        // instruction.
        EXPECT_EQ(kinds(call + 1)[0], 3);
        for (int p = 0; p < 5; ++p) {
            EXPECT_EQ(context().image[call + 2 + p].code, 0);
            EXPECT_EQ(kinds(call + 2 + p), (std::array<int, 4>{1, 22, 0, 0}));
            EXPECT_EQ(text(call + 2 + p), "");
        }
        EXPECT_EQ(field(call + 6), stored("E   "));
        EXPECT_EQ(text(call), "t" + std::to_string(call));  // the call keeps its text
        EXPECT_EQ(context().currentStatement, call);
    }
}

TEST_F(BlockCalls, AnInsertedSlotMovesTheStatementsBehindIt) {
    ProgramKind kind(kSt);
    writeBlock("PB001", programImage(0x2001, {}, {{0x1000, 1}, {0x2000, 2}, {0x3000, 3}}), {"one", "two", "three"});
    ASSERT_EQ(transfer(2, "PB001"), 1);
    // The marks are set by hand on statement 8, so that the checks below show all four arrays
    // moving together to 9.
    context().statementKinds[8][0] = 1;
    context().statementKinds[8][3] = 9;
    std::strcpy(context().statementFields[8], "NAME");
    ASSERT_EQ(insertStatementSlot(context(), 8), 1);
    EXPECT_EQ(context().statementCount, 11);
    EXPECT_EQ(context().image[4].operand, 11);
    EXPECT_EQ(context().image[8].code, 0);
    EXPECT_EQ(context().image[8].operand, 0);
    EXPECT_EQ(text(8), "");
    EXPECT_EQ(kinds(8), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(field(8), "");
    EXPECT_EQ(context().image[9].code, 0x2000);
    EXPECT_EQ(text(9), "two");
    EXPECT_EQ(kinds(9), (std::array<int, 4>{1, 0, 0, 9}));
    EXPECT_EQ(field(9), "NAME");
    EXPECT_EQ(text(10), "three");
    EXPECT_EQ(text(7), "one");
    // At the end of the statements, and no further.
    ASSERT_EQ(insertStatementSlot(context(), 11), 1);
    EXPECT_EQ(insertStatementSlot(context(), 13), 0);
    // The count alone is raised to its limit. An insertion at 8 worked above, so the full block is
    // the reason for the refusal.
    context().statementCount = 521;
    EXPECT_EQ(insertStatementSlot(context(), 8), 0);
}

// ---------------------------------------------------------------------------
// Segment files
// ---------------------------------------------------------------------------

class SegmentFiles : public BlockCalls {
protected:
    // FB 10 whose check sum looks like a jump (SPB), so that its count
    // statement must not be taken for one.
    void writeCallee() {
        std::vector<uint16_t> fb10 = calleeImage(0x400A, kFb10Declarations);
        // This replaces the sealed check sum. The callers' count statements carry the same value,
        // so their lists are still filled.
        fb10[4] = kJumpLikeCheckSum;
        writeBlock("FB010", fb10);
    }
    // A block with one segment (statements 10 to 16: a jump to segment 1,
    // a call of FB 10 and a jump back) and a second one behind it.
    void readSourceBlock() {
        writeCallee();
        writeBlock("PB002", programImage(0x2002, {},
                                         {{0xFA00, 0}, {0x1000, 0x10}, {0xD400, 1}, {0xEC40, 10},
                                          {kJumpLikeCheckSum, 2}, {0x1000, 0x11}, {0x2000, 0x12}, {0xD402, 0},
                                          {0xFA01, 0}, {0xF400, 0}}),
                   {"", "load", "jump", "call", "", "in", "out", "back", "", "end"});
        ASSERT_EQ(transfer(2, "PB002"), 1);
    }
    // A block of one segment and a label, read; the cursor on its second
    // statement.
    void readTargetBlock() {
        // Statements 9 to 12 are the segment statement, "a", "b" and "c". The numbers 9 and 11 set
        // below fit a header of 9 units, so the helper serves tests of the fail-safe kind.
        writeBlock("PB003", programImage(0x2003, {}, {{0xFA00, 0}, {0x1000, 1}, {0xD400, 0}, {0xF400, 0}}),
                   {"", "a", "b", "c"});
        ASSERT_EQ(transfer(2, "PB003"), 1);
        // The label is entered after the read: TOP stands for segment 0, and the end mark goes
        // behind it, because the label list is closed by a mark and not by a count.
        std::strcpy(context().labelNames[0], "TOP");
        context().labelNumbers[0] = 0;
        context().labelNumbers[1] = kLabelEndMark;
        context().workStatement = 9;
        context().currentStatement = 11;
    }
    static constexpr uint16_t kJumpLikeCheckSum = 0xD402;
    // What the file should hold: both jumps have 0xFC18 in place of their targets, segments 1 and
    // 0. The count keeps its 2 although its code word is the same as that of the last jump.
    const std::vector<SegmentRecord> kSegment = {
        {0x1000, 0x10, "load"},  {0xD400, 0xFC18, "jump"}, {0xEC40, 10, "call"},
        {kJumpLikeCheckSum, 2, ""}, {0x1000, 0x11, "in"},  {0x2000, 0x12, "out"},
        {0xD402, 0xFC18, "back"},
    };
};

TEST_F(SegmentFiles, ASegmentWrittenAndInsertedIntoAnotherBlock) {
    ProgramKind kind(kFs);
    readSourceBlock();
    // Statement 9 is the segment statement that heads the segment; 12 is just a place inside it.
    // The segment statement itself is not written.
    context().workStatement = 9;
    context().currentStatement = 12;
    ASSERT_EQ(transfer(0x041, "SEG1"), 1);
    const std::string saved = readFile(programFile("SEG1.BNW"));
    expectGolden("SEG1.BNW", saved);
    // By the layout: the file header without stamp, then 20 bytes per
    // statement: code word, operand word (0xFC18 for the jumps), text.
    ASSERT_EQ(saved.size(), 32u + 7 * 20u);
    EXPECT_EQ(saved.substr(0, 32), fileHeader(kFs));
    EXPECT_EQ(saved.substr(27, 5), "     ");
    for (size_t r = 0; r < kSegment.size(); ++r) {
        SCOPED_TRACE(r);
        const size_t at = 32 + 20 * r;
        EXPECT_EQ(wordAt(saved, at), kSegment[r].code);
        EXPECT_EQ(wordAt(saved, at + 2), kSegment[r].operand);
        EXPECT_EQ(saved.substr(at + 4, 16), (kSegment[r].text + std::string(16, '\0')).substr(0, 16));
    }
    EXPECT_EQ(wordAt(saved, 32 + 20 * 1 + 2), 0xFC18);  // the jump to segment 1
    EXPECT_EQ(wordAt(saved, 32 + 20 * 3 + 2), 2);       // a count that looks like a jump

    readTargetBlock();
    ASSERT_EQ(transfer(0x040, "SEG1"), 1);
    EXPECT_EQ(lastMessageNumber(), 0);
    // The seven statements go in at the cursor, which stays on the first of them; "b" and "c" move
    // from 11 and 12 to 18 and 19.
    EXPECT_EQ(context().statementCount, 13 + 7);
    EXPECT_EQ(context().image[4].operand, 13 + 7);
    EXPECT_EQ(context().currentStatement, 11);
    for (size_t r = 0; r < kSegment.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(context().image[11 + r].code, kSegment[r].code);
        EXPECT_EQ(text(static_cast<int>(11 + r)), kSegment[r].text);
    }
    // Each jump has a fresh unresolved label; the count keeps its number.
    EXPECT_EQ(context().image[12].operand, 0xFFFE);
    // The number of an unresolved label follows from its entry i as -(i + 1): entry 1 gives -2,
    // which is 0xFFFE, and entry 2 gives -3, which is 0xFFFD. Entry 0 is taken by TOP, so the new
    // ones start at 1.
    EXPECT_EQ(context().image[17].operand, 0xFFFD);
    EXPECT_EQ(context().image[14].operand, 2);
    EXPECT_STREQ(context().labelNames[0], "TOP");
    EXPECT_STREQ(context().labelNames[1], "??????????????");
    EXPECT_EQ(context().labelNumbers[1], 0xFFFE);
    EXPECT_STREQ(context().labelNames[2], "??????????????");
    EXPECT_EQ(context().labelNumbers[2], 0xFFFD);
    EXPECT_EQ(context().labelNumbers[3], kLabelEndMark);
    EXPECT_STREQ(context().labelNames[3], "");
    // The inserted call's list is filled; the statements behind moved.
    EXPECT_EQ(lists(), stored("IN1 ") + "," + stored("OUT "));
    EXPECT_EQ(kinds(14)[0], 3);
    EXPECT_EQ(context().image[18].code, 0xD400);
    EXPECT_EQ(context().image[18].operand, 0);
    EXPECT_EQ(text(18), "b");
    EXPECT_EQ(text(19), "c");
}

TEST_F(SegmentFiles, TheSegmentWrittenIsTheCursors) {
    ProgramKind kind(kSt);
    writeBlock("PB004", programImage(0x2004, {},
                                     {{0x1000, 1}, {0x1000, 2}, {0xFA00, 0}, {0x2000, 3}, {0xFA01, 0},
                                      {0x3000, 4}, {0x3000, 5}}));
    ASSERT_EQ(transfer(2, "PB004"), 1);
    struct Case {
        const char* what;
        int16_t workStatement;
        std::vector<uint16_t> operands;
    };
    // The block has the statements 7 to 13, with segment statements at 9 and 11. From 7 the part
    // begins at that very statement, as no segment statement heads it, and ends before 9. From 9
    // it is statement 10 alone, and from 11 it is 12 and 13.
    const Case cases[] = {
        {"the opening part, from the code start", 7, {1, 2}},
        {"a segment in the middle", 9, {3}},
        {"the last segment, to the end", 11, {4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context().workStatement = c.workStatement;
        // The same file is written three times, and the second part is shorter than the first, so
        // the exact size also shows that nothing of the old contents stays.
        ASSERT_EQ(transfer(0x841, "PART"), 1);
        const std::string saved = readFile(programFile("PART.BNW"));
        ASSERT_EQ(saved.size(), 32 + 20 * c.operands.size());
        for (size_t r = 0; r < c.operands.size(); ++r) EXPECT_EQ(wordAt(saved, 32 + 20 * r + 2), c.operands[r]);
    }
}

TEST_F(SegmentFiles, LabelsForTheJumpsAreCountedBeforeAnythingIsInserted) {
    ProgramKind kind(kSt);
    // The block's labels are unresolved; when `named`, a jump of the block
    // names each of them, so that removing the unused ones frees nothing.
    struct Case {
        const char* what;
        int labels;
        bool named;
        int jumps;
        uint16_t result;
        uint16_t message;
        int firstEntry;  // the label entry of the first inserted jump
    };
    // There is room for 100 labels. 99 + 1 fits and 99 + 2 does not, unless the old labels are
    // unused and are removed first; then the new ones start at entry 0. With 100 labels a file
    // without jumps still goes in, as it needs none.
    const Case cases[] = {
        {"99 labels, one jump", 99, true, 1, 1, 0, 99},
        {"99 labels, two jumps", 99, true, 2, 0, msg::kNoFreeLabel, 0},
        {"99 unused labels, two jumps", 99, false, 2, 1, 0, 0},
        {"98 labels, two jumps", 98, true, 2, 1, 0, 98},
        {"100 labels, no jump", 100, true, 0, 1, 0, 100},
        {"100 labels, one jump", 100, true, 1, 0, msg::kNoFreeLabel, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SegmentRecord> records = {{0x1000, 1, "x"}};
        for (int j = 0; j < c.jumps; ++j) records.push_back({0xD400, 0xFC18, "jump"});
        dir.write("JUMPS.BNW", segmentFile(kSt, records));
        std::vector<Unit> body = {{0xFA00, 0}, {0x1000, 1}};
        const int namingJumps = c.named ? c.labels : 0;
        // Jump i has the number of label i as its operand, for example 0xFF9C for entry 99, and so
        // keeps the label in use.
        for (int i = 0; i < namingJumps; ++i) body.push_back({0xD400, static_cast<uint16_t>(-(i + 1))});
        body.push_back({0xF400, 0});
        writeBlock("PB005", programImage(0x2005, {}, body));
        ASSERT_EQ(transfer(2, "PB005"), 1);
        for (int i = 0; i < c.labels; ++i) {
            std::snprintf(context().labelNames[i], 16, "L%d", i);
            context().labelNumbers[i] = static_cast<uint16_t>(-(i + 1));
        }
        // With 100 labels the mark goes to index 100, so the number array needs a slot beyond the
        // hundred labels.
        context().labelNumbers[c.labels] = kLabelEndMark;
        context().workStatement = 7;
        context().currentStatement = 8;
        const std::string before = blockState();

        EXPECT_EQ(transfer(0x840, "JUMPS"), c.result);
        EXPECT_EQ(lastMessageNumber(), c.message);
        acknowledge();
        if (c.result == 0) {
            EXPECT_EQ(blockState(), before);
            continue;
        }
        // The block had 7 units of header, 3 fixed statements and the naming jumps. The file adds
        // "x" at statement 8 and its jumps from 9 on.
        EXPECT_EQ(context().statementCount, 10 + namingJumps + 1 + c.jumps);
        for (int j = 0; j < c.jumps; ++j) {
            const int entry = c.firstEntry + j;
            EXPECT_EQ(context().image[9 + j].operand, static_cast<uint16_t>(-(entry + 1)));
            EXPECT_EQ(context().labelNumbers[entry], static_cast<uint16_t>(-(entry + 1)));
        }
        EXPECT_EQ(context().labelNumbers[c.firstEntry + c.jumps], kLabelEndMark);
    }
}

TEST_F(SegmentFiles, DamagedOrTooLongSegmentFilesInsertNothing) {
    ProgramKind kind(kSt);
    const std::string good = segmentFile(kSt, {{0x1000, 1, "a"}, {0x2000, 2, "b"}});
    auto records = [](size_t n) {
        std::vector<SegmentRecord> r(n, SegmentRecord{0x1000, 1, ""});
        return r;
    };
    struct Case {
        const char* what;
        std::string file;  // "" none
        int blockUnits;
        uint16_t result;
        uint16_t message;
    };
    // The block has 12 units: 12 + 508 = 520 is accepted and 521 refused, one less than an entered
    // call can reach. A header alone is a valid, empty segment. A file that is missing or shorter
    // than its header fails without a message, whereas damage behind the header is reported. The
    // unknown block type, silent when a block is read, has a message here.
    const Case cases[] = {
        {"good", good, 12, 1, 0},
        {"missing", "", 12, 0, 0},
        {"shorter than its header", good.substr(0, 20), 12, 0, 0},
        {"the header alone", good.substr(0, 32), 12, 1, 0},
        {"part of a record", good.substr(0, 32 + 20 + 7), 12, 0, msg::kFileDamaged},
        {"a call without its count", segmentFile(kSt, {{0x1000, 1, ""}, {0xEC40, 10, ""}}), 12, 0,
         msg::kFileDamaged},
        {"a call list beyond the records",
         segmentFile(kSt, {{0xEC40, 10, ""}, {0x1234, 2, ""}, {0x1000, 1, ""}}), 12, 0, msg::kFileDamaged},
        {"a count far beyond index 521", segmentFile(kSt, {{0xEC40, 10, ""}, {0x1234, 0xFFFF, ""}}), 12, 0,
         msg::kFileDamaged},
        {"a call of an unknown block type", segmentFile(kSt, {{0xEC10, 10, ""}, {0x1234, 0, ""}}), 12, 0,
         msg::kFileDamaged},
        {"a segment statement", segmentFile(kSt, {{0x1000, 1, ""}, {0xFA03, 0, ""}}), 12, 0,
         msg::kFileDamaged},
        {"k + count = 520", segmentFile(kSt, records(508)), 12, 1, 0},
        {"k + count = 521", segmentFile(kSt, records(509)), 12, 0, msg::kInsertionNotPossible},
        {"more records than a block holds", segmentFile(kSt, records(600)), 12, 0,
         msg::kInsertionNotPossible},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(programFile("DAMAGED.BNW").c_str());
        if (!c.file.empty()) dir.write("DAMAGED.BNW", c.file);
        std::vector<Unit> statements = {{0xFA00, 0}};
        while (static_cast<int>(statements.size()) + g_headerUnits < c.blockUnits)
            statements.push_back({0x1000, 9});
        writeBlock("PB006", programImage(0x2006, {}, statements));
        ASSERT_EQ(transfer(2, "PB006"), 1);
        context().workStatement = 7;
        context().currentStatement = 8;
        const std::string before = blockState();
        const auto files = allFiles();
        EXPECT_EQ(transfer(0x840, "DAMAGED"), c.result);
        EXPECT_EQ(lastMessageNumber(), c.message);
        acknowledge();
        if (c.result == 0) {
            EXPECT_EQ(blockState(), before);
        }
        // The files are compared in the good cases too: an insertion changes the block in memory
        // and no file.
        EXPECT_EQ(allFiles(), files);
    }
}

TEST_F(SegmentFiles, AFailedWriteLeavesTheOldSegmentFile) {
    ProgramKind kind(kFs);
    readSourceBlock();
    context().workStatement = 9;
    const std::string old = segmentFile(kFs, {{0x1000, 7, "old"}});
    dir.write("SEG1.BNW", old);
    const auto before = allFiles();
    // The failure is set up anew for each step. After each one the old file must still have its
    // bytes, and comparing all files shows that no temporary one is left behind.
    for (auto step : {plat::ReplaceStep::Write, plat::ReplaceStep::Flush, plat::ReplaceStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        plat::failReplaceFileAt(step);
        EXPECT_EQ(transfer(0x841, "SEG1"), 0);
        EXPECT_EQ(lastMessageNumber(), msg::kFileNotWritten);
        acknowledge();
        EXPECT_EQ(readFile(programFile("SEG1.BNW")), old);
        EXPECT_EQ(allFiles(), before);
    }
}

TEST_F(SegmentFiles, AWriteProtectedSegmentFileIsMadeWritableAtOnce) {
    ProgramKind kind(kFs);
    readSourceBlock();
    context().workStatement = 9;
    dir.write("SEG1.BNW", segmentFile(kFs, {{0x1000, 7, "old"}}));
    ::chmod(programFile("SEG1.BNW").c_str(), 0444);
    EXPECT_EQ(transfer(0x841, "SEG1"), 1);  // no question: ask mode 1
    struct stat st {};
    ASSERT_EQ(::stat(programFile("SEG1.BNW").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    // The contents are the new segment's in full, so the replacement went through and the old
    // record is not kept.
    EXPECT_EQ(readFile(programFile("SEG1.BNW")), segmentFile(kFs, kSegment));
}

TEST_F(SegmentFiles, ASegmentFileWithALowerCaseNameIsFoundAndKeepsItsName) {
    ProgramKind kind(kFs);
    writeCallee();
    dir.write("seg1.bnw", segmentFile(kFs, kSegment));
    readTargetBlock();
    ASSERT_EQ(transfer(0x840, "SEG1"), 1);
    EXPECT_EQ(context().statementCount, 13 + 7);
    context().workStatement = 9;
    ASSERT_EQ(transfer(0x841, "SEG1"), 1);
    EXPECT_FALSE(dir.exists("SEG1.BNW"));
    // The block has 20 units after the insertion and one segment statement, at 9, so the part
    // written runs from 10 to 19, which is ten records.
    EXPECT_EQ(readFile(programFile("seg1.bnw")).size(), 32u + 20u * (13 + 7 - 10));
}

}  // namespace
