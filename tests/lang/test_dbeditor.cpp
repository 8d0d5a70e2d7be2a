// The data block editor: the display and entry forms of data words, the
// used length written back, and the editor through the MemoryConsole with
// key scripts on a data block in the BlockContext.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "print/print.h"
#include "print/pageframe.h"
#include "print/printchannel.h"
#include "lang/dbeditor.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "blockfiles.h"
#include "printcapture.h"
#include "printout.h"
#include "programkind.h"
#include "shell/blockfile.h"
#include "shell/mainloop.h"
#include "shell/messages.h"
#include "shell/settings.h"
#include "shell/sharedstate.h"
#include "stleditorfixture.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::keyEvent;
using testing_support::kFs;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::screenRow;
using Keys = std::vector<plat::InputEvent>;

const plat::InputEvent kF2 = keyEvent(0, 60);
const plat::InputEvent kF3 = keyEvent(0, 61);
const plat::InputEvent kF5 = keyEvent(0, 63);
const plat::InputEvent kF9 = keyEvent(0, 67);
const plat::InputEvent kDel = nav(83);
const plat::InputEvent kInsert = nav(82);


// The start of a message as the message line shows it (up to its first
// argument).
std::string messageTextOf(uint16_t number) {
    char text[96] = {};
    messageText(number, text);
    std::string s(text);
    s = s.substr(0, std::min(s.find('~'), std::min<size_t>(s.size(), 20)));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(DataWords, DisplayAndEntryForms) {
    struct Case {
        uint8_t type;
        uint16_t value;
        const char* shown;
        const char* entry;
    };
    const Case cases[] = {
        {dbtype::kKF, 0xFFFF, "-00001", "-00001"},
        {dbtype::kKF, 32767, "032767", "032767"},
        {dbtype::kKF, 0x8000, "-32768", "-32768"},
        {dbtype::kKM, 0x8001, "10000000 00000001", "1000000000000001"},
        {dbtype::kKY, 0x0CFF, "012,255", "012255"},
        {dbtype::kKH, 0x00AB, "00AB", "00AB"},
        {dbtype::kKC, 0x4142, "AB", "AB"},
        {0, 0x1234, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(dataWordText(c.type, c.value), c.shown);
        EXPECT_EQ(dataWordEntryText(c.type, c.value), c.entry);
        if (c.type != 0) {
            EXPECT_EQ(parseDataWordValue(c.type, c.entry), c.value);
        }
    }
    EXPECT_EQ(parseDataWordValue(dbtype::kKF, "00-005"), 0xFFFB);
    EXPECT_EQ(parseDataWordValue(dbtype::kKY, "1,  5"), 0x0105);
    EXPECT_EQ(parseDataWordValue(dbtype::kKH, "F"), 0x000F);
    EXPECT_EQ(dataWordValueOfText(dbtype::kKF, "040000"), 40000);
}

class DataBlockEditor : public testing_support::StlEditorFixture {
protected:
    void SetUp() override {
        StlEditorFixture::SetUp();
        g_insertMode = 0;
        setWorkAreaContent(kWorkAreaComments);
        std::memset(context().workArea, 0, kWorkAreaBytes);
        std::strcpy(session().lastBlockName, "DB010");
    }
    void TearDown() override {
        g_insertMode = 0;
        StlEditorFixture::TearDown();
    }
    uint8_t* types() { return reinterpret_cast<uint8_t*>(context().statementTexts); }
    char* comment(int n) { return reinterpret_cast<char*>(context().workArea) + kDataCommentSize * n; }
    uint16_t value(int n) {
        const Statement& unit = context().image[g_headerUnits + n / 2];
        return n % 2 ? unit.operand : unit.code;
    }
    // A data block of KH words with these values and comments.
    void putDataBlock(std::vector<uint16_t> values, std::vector<std::string> comments = {}) {
        std::memset(context().statementTexts, 0, 1024);
        for (int i = 0; i < kMaxStatements; ++i) context().image[i] = Statement{};
        for (size_t n = 0; n < values.size(); ++n) {
            types()[n] = dbtype::kKH;
            Statement& unit = context().image[g_headerUnits + n / 2];
            (n % 2 ? unit.operand : unit.code) = values[n];
            std::memset(comment(static_cast<int>(n)), 0, kDataCommentSize);
            if (n < comments.size()) std::strcpy(comment(static_cast<int>(n)), comments[n].c_str());
        }
        const auto u = static_cast<int>(values.size());
        // A data block header of the program kind, named DB010.
        const uint16_t identity = static_cast<uint16_t>((g_headerUnits == 9 ? 0 : 0x0800) | 10);
        const std::vector<uint16_t> header = testing_support::blockHeader(
            testing_support::dataBlockFlags(g_headerUnits == 9 ? kFs : kSt), static_cast<uint8_t>((u + 3) / 4 & 0xFF),
            identity);
        for (size_t w = 0; w + 1 < header.size() && w / 2 < static_cast<size_t>(g_headerUnits); w += 2)
            context().image[w / 2] = Statement{header[w], header[w + 1]};
        context().image[4].operand = static_cast<uint16_t>(g_headerUnits + (u + 3) / 4 + (u + 1) / 2);
    }
    uint16_t edit(Keys keys) {
        feedKeys(std::move(keys));
        const uint16_t result = runDataBlockEditor(tables(), context(), session(), 0, 0);
        EXPECT_TRUE(allKeysTaken());
        return result;
    }
    bool shown(const std::string& text) const {
        for (const auto& s : waitScreens)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    // A comment as the table shows it: its slot holds it zero-terminated
    // or padded with blanks, which both read the same.
    std::string commentText(int n) {
        std::string text(comment(n), strnlen(comment(n), kDataCommentSize));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
    // The whole slot of a comment, its terminator included.
    std::string commentSlot(int n) { return std::string(comment(n), kDataCommentSize); }
    ProgramKind kind_{kSt};
};

TEST_F(DataBlockEditor, ABlockWithoutLengthIsLaidOutBehindItsOwnHeaderInBothKinds) {
    for (uint16_t k : {kFs, kSt}) {
        SCOPED_TRACE(k);
        ProgramKind kind(k);
        putDataBlock({});
        context().image[4].operand = 0;
        EXPECT_EQ(edit({kEsc}), 1);
        // One KH word of value 0 behind the header.
        EXPECT_EQ(context().image[4].operand, g_headerUnits + 2);
        EXPECT_EQ(types()[0], dbtype::kKH);
        EXPECT_EQ(getDataBlockUsedLength(context()), 1);

        // A printout stores no length: the block keeps the header's.
        putDataBlock({});
        context().image[4].operand = 0;
        session().pageWidth = 80;
        session().pageLength = 30;
        testing_support::PrintCapture capture(session());
        ASSERT_TRUE(capture.started());
        EXPECT_EQ(runDataBlockEditor(tables(), context(), session(), 0, 9999), 1);
        EXPECT_EQ(context().image[4].operand, g_headerUnits);
    }
}

TEST_F(DataBlockEditor, TheTableAndTheStatusLine) {
    session().projectPath[0] = '\0';
    std::strcpy(session().projectPath, "/home/user/PLANT/");
    putDataBlock({0x12, 0xABCD}, {"first", "second"});
    types()[0] = dbtype::kKF;
    EXPECT_EQ(edit({kEsc}), 1);
    const std::string s = waitScreens.back();
    EXPECT_EQ(screenRow(s, 0).substr(0, 44), "Proj.:PLANT    DB010 DW 0     free  1022    ");
    EXPECT_EQ(screenRow(s, 1).substr(0, 74), "\xDA\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2" + std::string(17, '\xC4') + "\xC2" +
                                                 std::string(45, '\xC4') + "\xBF");
    EXPECT_EQ(screenRow(s, 2).substr(0, 74),
              "\xB3" "DW  \xB3Typ\xB3 Content         \xB3 Comment                                     \xB3");
    EXPECT_EQ(screenRow(s, 4).substr(0, 40), "\xB3" "0000\xB3 F \xB3" "000018           \xB3" "first       ");
    EXPECT_EQ(screenRow(s, 5).substr(0, 40), "\xB3" "0001\xB3 H \xB3" "ABCD             \xB3" "second      ");
}

TEST_F(DataBlockEditor, RefusedTypesAndValues) {
    struct Case {
        const char* name;
        uint8_t type;
        Keys keys;
        uint16_t message;
        std::vector<std::string> arguments;  // of the message, when it has any
    };
    const Case cases[] = {
        {"type X", dbtype::kKH, {keyEvent('x', 45), kEsc}, msg::kDataTypeLetters, {}},
        {"KY 300", dbtype::kKY, Keys{kRight} + typed("300") + Keys{kEnter, kEsc, kEsc}, msg::kByteRange, {}},
        {"KY second byte 300", dbtype::kKY, Keys{kRight} + typed("001300") + Keys{kEnter, kEsc, kEsc},
         msg::kByteRange, {}},
        {"second sign in KF", dbtype::kKF, Keys{kRight} + typed("-1-") + Keys{kEsc, kEsc}, msg::kCharacterNotAllowed,
         {}},
        {"KF above 32767", dbtype::kKF, Keys{kRight} + typed("040000") + Keys{kEnter, kEsc, kEsc},
         msg::kValueOutOfRange, {"-32768", "32767"}},
        {"KF below -32768", dbtype::kKF, Keys{kRight} + typed("-40000") + Keys{kEnter, kEsc, kEsc},
         msg::kValueOutOfRange, {"-32768", "32767"}},
        {"KM digit 2", dbtype::kKM, Keys{kRight} + typed("2") + Keys{kEsc, kEsc}, msg::kNopOperandRange, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putDataBlock({0});
        types()[0] = c.type;
        clearMessageLines();
        edit(c.keys);
        // The message with its arguments put in, as far as the line shows it.
        char text[96] = {};
        messageText(c.message, text);
        std::string expected(text);
        for (const std::string& a : c.arguments) expected.replace(expected.find('~'), 1, a);
        EXPECT_TRUE(shown(c.arguments.empty() ? messageTextOf(c.message) : expected.substr(0, 40)))
            << expected << "\n" << waitScreens.back();
        EXPECT_EQ(value(0), 0);
    }
}

TEST_F(DataBlockEditor, TypesValuesAndCommentsAreTyped) {
    g_insertMode = 0;
    putDataBlock({0, 0});
    // KF -5 with a comment on word 0; Enter goes on to word 1 in the
    // comment column, and Left steps back to its type, which becomes KY.
    const Keys keys = typed("f") + typed("-00005") + Keys{kTab} + typed("Speed") + Keys{kEnter} + Keys(5, kLeft) +
                      typed("y") + typed("012255") + Keys{kEnter, kEsc};
    EXPECT_EQ(edit(keys), 1);
    EXPECT_EQ(types()[0], dbtype::kKF);
    EXPECT_EQ(value(0), 0xFFFB);
    EXPECT_EQ(commentText(0), "Speed");
    EXPECT_EQ(types()[1], dbtype::kKY);
    EXPECT_EQ(value(1), 0x0CFF);
    EXPECT_NE(isBlockModified(), 0);
}

// A comment is kept as the field holds it, padded with blanks to its 45
// characters, also after a block operation; the slot's 46th byte stays the
// terminator.  A slot padded with zeros shows the same text.
TEST_F(DataBlockEditor, CommentsAreKeptPaddedWithBlanks) {
    const std::string blanks(kDataCommentLength, ' ');
    auto slot = [&](const std::string& text) { return (text + blanks).substr(0, kDataCommentLength) + '\0'; };
    struct Case {
        const char* name;
        Keys keys;
        int word;                        // the first word whose comment the keys change
        std::vector<std::string> slots;  // its slot and those of the words behind it
    };
    const Case cases[] = {
        {"typed", Keys{kTab, kTab} + typed("Speed") + Keys{kEnter, kEsc}, 0, {slot("Speed")}},
        {"shortened", Keys{kDown, kTab, kTab, kRight, kRight, kRight, kDel, kDel, kDel, kDel, kEnter, kEsc}, 1,
         {slot("old")}},
        {"F5 over whole comments, overwrite mode", Keys{kTab, kTab, kF2, kDown, kF2, kF5, kEsc, kEsc}, 0,
         {slot(""), slot("")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putDataBlock({1, 2}, {"zero", "old one"});
        EXPECT_EQ(edit(c.keys), 1);
        for (size_t k = 0; k < c.slots.size(); ++k)
            EXPECT_EQ(commentSlot(c.word + static_cast<int>(k)), c.slots[k]) << k;
    }
    // Shown alike: a comment padded with zeros and one padded with blanks.
    putDataBlock({1, 2}, {"zeros", "blanks" + std::string(kDataCommentLength - 6, ' ')});
    EXPECT_EQ(edit({kEsc}), 1);
    const std::string s = waitScreens.back();
    EXPECT_EQ(screenRow(s, 4).substr(28, 46), "zeros" + std::string(40, ' ') + "\xB3");
    EXPECT_EQ(screenRow(s, 5).substr(28, 46), "blanks" + std::string(39, ' ') + "\xB3");
}

// A comma ends the first byte of a KY word and begins the second, over a
// value whose old digits must not be read as typed ones.
TEST_F(DataBlockEditor, ACommaInAKyValueEndsTheFirstByte) {
    struct Case {
        const char* typedText;
        uint16_t value;
    };
    const Case cases[] = {
        {"100,5", 0x6405}, {"5,7", 0x0507}, {",9", 0x0009}, {"12,", 0x0C00}, {"012255", 0x0CFF}, {"2", 0xCD14},
    };
    for (const bool insert : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.typedText) + (insert ? " in insert mode" : ""));
            g_insertMode = insert ? 1 : 0;
            putDataBlock({0x0514});
            types()[0] = dbtype::kKY;
            clearMessageLines();
            EXPECT_EQ(edit(Keys{kRight} + typed(c.typedText) + Keys{kEnter, kEsc}), 1);
            EXPECT_EQ(value(0), c.value);
        }
    }
}

TEST_F(DataBlockEditor, AFullDataBlockIsSavedFromF9AndReadBack) {
    std::vector<uint16_t> values(1024);
    std::vector<std::string> comments(1024);
    for (int n = 0; n < 1024; ++n) {
        values[static_cast<size_t>(n)] = static_cast<uint16_t>(n * 7);
        comments[static_cast<size_t>(n)] = std::string(kDataCommentLength, static_cast<char>('a' + n % 26));
    }
    for (uint16_t k : {kFs, kSt}) {
        SCOPED_TRACE(k == kFs ? "FS" : "ST");
        ProgramKind kind(k);
        std::filesystem::remove(projectFile("DB010.BIN"));
        putDataBlock(values, comments);
        types()[5] = dbtype::kKF;
        char* blockText = reinterpret_cast<char*>(context().workArea) + kBlockCommentOffset;
        std::memset(blockText, 'b', kBlockCommentMax);
        blockText[kBlockCommentMax] = '\0';
        // As after typing: the block is saved with a new check word.
        markBlockModified();
        EXPECT_EQ(edit({kF9, keyEvent('s'), kEsc}), 1);
        ASSERT_TRUE(projectFileExists("DB010.BIN")) << waitScreens.back();

        for (int i = 0; i < kMaxStatements; ++i) context().image[i] = Statement{};
        std::memset(context().statementTexts, 0, 1024);
        std::memset(context().workArea, 0, kWorkAreaBytes);
        ASSERT_EQ(transferBlockFile(kTransferBlock | kTransferNoMissingMessage, context(), session(), "DB010"), 1);
        swapToComments(context());
        EXPECT_EQ(getDataBlockUsedLength(context()), 1024);
        EXPECT_EQ(types()[5], dbtype::kKF);
        int wrong = 0;
        for (int n = 0; n < 1024; ++n) {
            if (value(n) != values[static_cast<size_t>(n)] || commentText(n) != comments[static_cast<size_t>(n)] ||
                types()[n] != (n == 5 ? dbtype::kKF : dbtype::kKH))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(std::string(blockText), std::string(kBlockCommentMax, 'b'));
    }
}

TEST_F(DataBlockEditor, InsertingAt1024WordsDoesNothingAndDeletingTheLastWordGives132) {
    g_insertMode = 1;
    putDataBlock(std::vector<uint16_t>(1024, 7));
    EXPECT_EQ(edit({kInsert, kEnter, kEsc}), 1);
    EXPECT_EQ(getDataBlockUsedLength(context()), 1024);
    EXPECT_EQ(context().image[1].code >> 8, 0);
    EXPECT_EQ(context().image[4].operand, g_headerUnits + 768);
    EXPECT_EQ(lastMessageNumber(), 0);

    putDataBlock({1, 2, 3, 4, 5});
    EXPECT_EQ(edit({kDel, kEsc}), 1);
    EXPECT_EQ(getDataBlockUsedLength(context()), 4);
    EXPECT_EQ(value(0), 2);
    EXPECT_EQ(context().image[1].code >> 8, 1);
    putDataBlock({1});
    EXPECT_EQ(edit({kDel, kEsc}), 1);
    EXPECT_TRUE(shown(messageTextOf(msg::kLastDataWord)));
    EXPECT_EQ(getDataBlockUsedLength(context()), 1);
}

TEST_F(DataBlockEditor, F5InInsertModeRemovesTheMarkedCharactersOfOneComment) {
    putDataBlock({1, 2}, {"abcdefgh"});
    // Into the comment, marks columns 2 to 4 and deletes them.
    const Keys keys = Keys{kTab, kTab, kRight, kRight, kF2, kRight, kRight, kF2, kInsert, kF5, kEsc, kEsc};
    EXPECT_EQ(edit(keys), 1);
    EXPECT_EQ(commentText(0), "abfgh");
}

TEST_F(DataBlockEditor, F3InInsertModeCopiesWholeCommentsAndMovesTheMark) {
    putDataBlock({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {"c0", "c1", "c2", "c3", "c4", "c5"});
    // Mark words 3 to 5 in their comments, then copy them to word 1.
    const Keys keys = Keys{kTab, kTab, kDown, kDown, kDown, kF2, kDown, kDown, kF2, kUp, kUp, kUp, kUp,
                           kInsert, kF3, kEsc, kEsc};
    EXPECT_EQ(edit(keys), 1);
    std::vector<std::string> comments;
    for (int n = 0; n < 10; ++n) comments.push_back(commentText(n));
    EXPECT_EQ(comments, (std::vector<std::string>{"c0", "c3", "c4", "c5", "c1", "c2", "c3", "c4", "c5", ""}));
}

TEST_F(DataBlockEditor, AnInsertCopyThatWouldPushOutAComment218) {
    putDataBlock({0, 1, 2, 3, 4}, {"c0", "c1", "c2", "c3", "c4"});
    const Keys keys = Keys{kTab, kTab, kDown, kDown, kDown, kF2, kDown, kF2, kUp, kUp, kUp, kUp,
                           kInsert, kF3, kEsc, kEsc};
    EXPECT_EQ(edit(keys), 1);
    EXPECT_TRUE(shown(messageTextOf(msg::kBlockLimitExceeded)));
    std::vector<std::string> comments;
    for (int n = 0; n < 5; ++n) comments.push_back(commentText(n));
    EXPECT_EQ(comments, (std::vector<std::string>{"c0", "c1", "c2", "c3", "c4"}));
}

TEST_F(DataBlockEditor, PositionLeftWithEscMakesWord0Current) {
    putDataBlock(std::vector<uint16_t>(50, 1));
    EXPECT_EQ(edit(Keys{kDown, kDown, kF9} + typed("l") + Keys{kEsc, kEsc}), 1);
    EXPECT_NE(screenRow(waitScreens.back(), 0).find("DW 0 "), std::string::npos);
    EXPECT_EQ(edit(Keys{kF9} + typed("l") + typed("42") + Keys{kEnter, kEsc}), 1);
    EXPECT_NE(screenRow(waitScreens.back(), 0).find("DW 42 "), std::string::npos);
}

TEST_F(DataBlockEditor, DefineDataBlockLengthGrowsWithKhWordsAndShrinksAfterQuestion130) {
    putDataBlock({1, 2, 3});
    EXPECT_EQ(edit(Keys{kF9} + typed("d") + typed("6") + Keys{kEnter, kEsc}), 1);
    EXPECT_EQ(getDataBlockUsedLength(context()), 6);
    EXPECT_EQ(types()[5], dbtype::kKH);
    EXPECT_EQ(edit(Keys{kF9} + typed("d") + typed("2") + Keys{kEnter, kEnter, kEsc}), 1);
    EXPECT_EQ(getDataBlockUsedLength(context()), 2);
    EXPECT_EQ(types()[2], 0);
}

TEST_F(DataBlockEditor, TheLengthDialogEndsUnchangedOnEnterEscOrAHotkeyAsItsFirstKey) {
    const struct {
        const char* what;
        Keys keys;
        uint16_t result;
    } cases[] = {
        {"Enter", Keys{kEnter, kEsc}, 1},
        {"Esc", Keys{kEsc, kEsc}, 1},
        {"Alt hotkey", Keys{kAltP}, 1360},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putDataBlock({1, 2, 3});
        EXPECT_EQ(edit(Keys{kF9} + typed("d") + c.keys), c.result);
        EXPECT_EQ(getDataBlockUsedLength(context()), 3);
    }
}

TEST_F(DataBlockEditor, TheLengthAndPositionPromptsGoWithTheirDialogs) {
    struct Case {
        const char* name;
        Keys keys;
        uint16_t prompt;
    };
    const Case cases[] = {
        {"length", typed("d") + typed("6") + Keys{kEnter}, msg::kDataBlockLengthPrompt},
        {"position", typed("l") + typed("2") + Keys{kEnter}, msg::kDataWordNumberPrompt},
        {"position Esc", typed("l") + Keys{kEsc}, msg::kDataWordNumberPrompt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putDataBlock({1, 2, 3});
        waitScreens.clear();
        EXPECT_EQ(edit(Keys{kF9} + c.keys + Keys{kEsc}), 1);
        ASSERT_GE(waitScreens.size(), 2u);
        EXPECT_TRUE(shown(messageTextOf(c.prompt)));
        // The screen on which the editor waits for its next key.
        EXPECT_EQ(waitScreens.back().find(messageTextOf(c.prompt)), std::string::npos) << waitScreens.back();
    }
}

TEST_F(DataBlockEditor, APrintoutShowsTheBlockHeaderTheBlockCommentAndTheWords) {
    session().pageWidth = 80;
    session().pageLength = 30;
    session().hardcopyHeader = session().hardcopyFooter = 0;
    for (const bool withComment : {true, false}) {
        SCOPED_TRACE(withComment);
        putDataBlock({0x12, 0x34}, {"first"});
        std::strcpy(reinterpret_cast<char*>(context().workArea) + kBlockCommentOffset,
                    withComment ? "Block comment\rsecond line" : "");
        session().hardcopyComments = 1;
        testing_support::PrintCapture capture(session());
        ASSERT_TRUE(capture.started());
        EXPECT_EQ(runDataBlockEditor(tables(), context(), session(), 0, 9999), 1);
        std::string text;
        for (const auto& l : capture.finish()) text += l + "\n";
        EXPECT_EQ(text.find("Block comment") != std::string::npos, withComment) << text;
        EXPECT_EQ(text.find("second line") != std::string::npos, withComment) << text;
        EXPECT_NE(text.find("\xB3" "0000\xB3 H \xB3" "0012"), std::string::npos) << text;
        EXPECT_NE(text.find("\xB3" "0001\xB3 H \xB3" "0034"), std::string::npos) << text;
        EXPECT_NE(text.find("DB010"), std::string::npos) << text;
    }
}

TEST_F(DataBlockEditor, APageTooShortForTheDataBlockGives85) {
    session().pageWidth = 80;
    session().pageLength = 5;
    putDataBlock({1});
    testing_support::PrintCapture capture(session());
    ASSERT_TRUE(capture.started());
    EXPECT_EQ(runDataBlockEditor(tables(), context(), session(), 0, 9999), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kPageTooShortForDataBlock);
}

TEST_F(DataBlockEditor, TheUsedLengthAndTheLengthStoredFromIt) {
    struct Case {
        const char* name;
        uint8_t sizeByte;    // high byte of header word 2
        int lengthAbove;     // header word 9 less g_headerUnits
        int typed;           // type bytes that are set, from word 0
        int used;            // getDataBlockUsedLength
        uint8_t storedSize;  // after storeDataBlockLength
        int storedAbove;
    };
    const Case cases[] = {
        // A size byte of 0 counts as 256 units only in a block longer than
        // its header; trailing words without a type do not count.
        {"size 0, longer than the header", 0, 768, 1014, 1014, 254, 254 + 507},
        {"size 0, 1024 words", 0, 768, 1024, 1024, 0, 256 + 512},
        {"size 0, header only", 0, 0, 1024, 0, 0, 0},
        {"5 words", 2, 5, 5, 5, 2, 5},
        {"size 2, 3 of 8 typed", 2, 5, 3, 3, 1, 3},
        {"size larger than the types", 10, 30, 1, 1, 1, 2},
    };
    for (uint16_t k : {kFs, kSt}) {
        ProgramKind kind(k);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (k == kFs ? " FS" : " ST"));
            putDataBlock({});
            for (int n = 0; n < c.typed; ++n) types()[n] = dbtype::kKF;
            context().image[1].code = static_cast<uint16_t>(c.sizeByte << 8 | 0x5A);
            context().image[4].operand = static_cast<uint16_t>(g_headerUnits + c.lengthAbove);
            EXPECT_EQ(getDataBlockUsedLength(context()), c.used);
            g_insertMode = 1;
            storeDataBlockLength(context());
            EXPECT_EQ(context().image[1].code, c.storedSize << 8 | 0x5A);
            EXPECT_EQ(context().image[4].operand, g_headerUnits + c.storedAbove);
            EXPECT_EQ(context().statementCount, g_headerUnits + c.storedAbove);
            EXPECT_EQ(getDataBlockUsedLength(context()), c.used);
        }
    }
}

TEST_F(DataBlockEditor, TheHeaderEditorMakingAnotherKindOfBlockEndsTheEditor) {
    struct Case {
        const char* name;
        Keys headerKeys;
        uint16_t result;
        const char* blockName;
    };
    // F5 in the header editor starts a new block, whose name is asked for.
    const Case cases[] = {
        {"a PB", Keys{kF5} + typed("p10") + Keys{kEnter, kEsc}, 2, "PB010"},
        {"no name", Keys{kF5, kEsc}, 0, ""},
        {"another DB", Keys{kF5} + typed("d11") + Keys{kEnter, kEsc}, 1, "DB011"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::strcpy(session().lastBlockName, "DB010");
        putDataBlock({1, 2, 3});
        clearBlockModified();
        const Keys keys = Keys{kF9} + typed("b") + c.headerKeys + (c.result == 1 ? Keys{kEsc} : Keys{});
        EXPECT_EQ(edit(keys), c.result);
        EXPECT_STREQ(session().lastBlockName, c.blockName);
        EXPECT_EQ(isInsertMode(), 0);
        // The editor's windows are closed.
        clearMessageLines();
        EXPECT_EQ(screenRow(screen(), 2).find("Typ"), std::string::npos) << screen();
    }
}

TEST_F(DataBlockEditor, TheBlockCommentIsEditedInTheInputArea) {
    char* blockText = reinterpret_cast<char*>(context().workArea) + kBlockCommentOffset;
    putDataBlock({1});
    clearBlockModified();
    EXPECT_EQ(edit(Keys{kF9} + typed("i") + typed("Line one") + Keys{kEnter} + typed("Line two") +
                   Keys{kEsc, kEsc}),
              1);
    EXPECT_STREQ(blockText, "Line one\rLine two");
    EXPECT_NE(isBlockModified(), 0);
    // The area showed both lines in place of the table while it was open.
    const std::string& open = waitScreens.at(waitScreens.size() - 2);
    EXPECT_EQ(screenRow(open, 1).substr(0, 8), "Line one") << open;
    EXPECT_EQ(screenRow(open, 2).substr(0, 8), "Line two") << open;

    // A comment of 1990 characters takes no more.
    std::memset(blockText, 'b', kBlockCommentMax);
    blockText[kBlockCommentMax] = '\0';
    EXPECT_EQ(edit(Keys{kF9} + typed("i") + Keys{kEnd} + typed("xyz") + Keys{kEsc, kEsc}), 1);
    EXPECT_EQ(std::string(blockText), std::string(kBlockCommentMax, 'b'));

    // Left unchanged, the block does not count as changed.
    clearBlockModified();
    std::strcpy(blockText, "Kept");
    EXPECT_EQ(edit(Keys{kF9} + typed("i") + Keys{kEsc, kEsc}), 1);
    EXPECT_STREQ(blockText, "Kept");
    EXPECT_EQ(isBlockModified(), 0);
}

TEST_F(DataBlockEditor, SaveBlockWritesTheGoldenBlockFileInBothKinds) {
    for (uint16_t k : {kFs, kSt}) {
        ProgramKind kind(k);
        const std::string golden = std::string("dbedit_DB010_") + (k == kFs ? "FS" : "ST") + ".BIN";
        SCOPED_TRACE(golden);
        std::filesystem::remove(projectFile("DB010.BIN"));
        // Every type, a word without a type inside the used length, an odd
        // number of words, comments and a block comment of two lines.
        putDataBlock({0x0CFF, 0x4142, 0xBEEF, 0x8001, 0xFFFB, 0, 0},
                     {"bytes", "characters", "", "bits", "minus five", "", "last"});
        const uint8_t typesGiven[] = {dbtype::kKY, dbtype::kKC, dbtype::kKH, dbtype::kKM, dbtype::kKF, 0, dbtype::kKF};
        std::memcpy(types(), typesGiven, sizeof typesGiven);
        std::strcpy(reinterpret_cast<char*>(context().workArea) + kBlockCommentOffset, "Recipe data\rof line 2");
        // The last value is typed, which makes the block a changed one.
        EXPECT_EQ(edit(Keys(6, kDown) + Keys{kTab} + typed("032767") + Keys{kEnter, kF9, keyEvent('s'), kEsc}), 1);
        EXPECT_EQ(value(6), 0x7FFF);
        ASSERT_TRUE(projectFileExists("DB010.BIN")) << waitScreens.back();
        testing_support::expectGolden(golden, testing_support::maskedBlockFile(readProjectFile("DB010.BIN"), k));

        // The golden file by the layout of a data block file: the header
        // (two type-table units, time stamp 0), the type table, the eight
        // data words of four units, the eight comments of 45 bytes as the
        // work area holds them (put there as a file read leaves them: padded
        // with zeros; the eighth that of the unused second word of the last
        // unit), and the block comment without its terminator.
        std::vector<uint16_t> words = testing_support::blockHeader(
            testing_support::dataBlockFlags(k), 2, static_cast<uint16_t>((k == kFs ? 0 : 0x0800) | 10));
        words.insert(words.end(), {0xB0A0, 0xD0C0, 0x00E0, 0x00E0});
        words.insert(words.end(), {0x0CFF, 0x4142, 0xBEEF, 0x8001, 0xFFFB, 0x0000, 0x7FFF, 0x0000});
        testing_support::sealImage(words, true);
        std::string tail;
        for (const char* c : {"bytes", "characters", "", "bits", "minus five", "", "last", ""})
            tail += (std::string(c) + std::string(kDataCommentLength, '\0')).substr(0, kDataCommentLength);
        tail += "Recipe data\rof line 2";
        EXPECT_TRUE(testing_support::golden(golden) == testing_support::blockFile(k, words, tail))
            << golden << " is not a data block file of its layout";
    }
}

// The table ends above the prompt row and the message line: "Saved." and
// the messages stand below its frame; the Options menu ends above the
// soft-key bar, its frame and the bar both whole.
TEST_F(DataBlockEditor, PromptsMessagesAndTheOptionsMenuLeaveTheFramesWhole) {
    std::filesystem::remove(projectFile("DB010.BIN"));
    putDataBlock({1, 2});
    markBlockModified();
    EXPECT_EQ(edit({kF9, keyEvent('s'), keyEvent('x'), kEsc}), 1);
    ASSERT_GE(waitScreens.size(), 3u);
    const std::string bottom = "\xC0\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1" + std::string(17, '\xC4') + "\xC1" +
                               std::string(45, '\xC4') + "\xD9";
    // The menu open: its bottom frame on the row above the soft-key bar.
    const std::string& menu = waitScreens[1];
    EXPECT_EQ(screenRow(menu, 17).substr(46, 29), "\xC9" + std::string(10, '\xCD') + "Options" + std::string(10, '\xCD') + "\xBB");
    EXPECT_EQ(screenRow(menu, 23).substr(46, 29), "\xC8" + std::string(27, '\xCD') + "\xBC");
    EXPECT_EQ(screenRow(menu, 24), "1Help" + std::string(75, ' '));
    // Saved, and a message for the refused type: each on its own row.
    const std::string& saved = waitScreens[2];
    EXPECT_EQ(screenRow(saved, 21).substr(0, 74), bottom);
    EXPECT_EQ(screenRow(saved, 22).substr(0, 7), "Saved. ");
    const std::string& refused = waitScreens.back();
    EXPECT_EQ(screenRow(refused, 21).substr(0, 74), bottom);
    EXPECT_NE(screenRow(refused, 23).find(messageTextOf(msg::kDataTypeLetters)), std::string::npos) << refused;
}

TEST_F(DataBlockEditor, TheAnswerToTheOverwriteQuestionGoesToTheQuestionOnly) {
    const plat::InputEvent kUpperY = keyEvent('Y', 21);
    // The question as the message line shows it, up to its answer.
    char text[96] = {};
    messageText(msg::kOverwriteBlockQuestion, text);
    std::string question(text);
    ASSERT_NE(question.find('~'), std::string::npos);
    question = question.replace(question.find('~'), 1, "DB010").substr(0, 30);
    struct Case {
        const char* name;
        Keys before;              // where the cursor is when F9 is pressed
        const char* firstComment;  // word 0's comment afterwards
    };
    const Case cases[] = {
        {"type column", {}, "a"},
        {"comment column", {kTab, kTab}, "a"},
        {"comment being typed", Keys{kTab, kTab} + typed("x"), "x"},
        {"insert mode", {kInsert}, "a"},
    };
    for (const Case& c : cases) {
        for (const bool yes : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (yes ? ", yes" : ", no"));
            std::filesystem::remove(projectFile("DB010.BIN"));
            putDataBlock({1, 2}, {"a", "b"});
            ASSERT_EQ(edit({kF9, keyEvent('s'), kEsc}), 1);
            const std::string before = readProjectFile("DB010.BIN");
            context().image[g_headerUnits].code = 0x0777;
            markBlockModified();
            clearMessageLines();
            waitScreens.clear();
            // The answer letter, then Enter; the editor gets neither.
            EXPECT_EQ(edit(c.before + Keys{kF9, keyEvent('s'), yes ? kUpperY : keyEvent('N', 49), kEnter, kEsc}), 1);
            EXPECT_TRUE(shown(question));
            EXPECT_EQ(types()[0], dbtype::kKH);
            EXPECT_EQ(types()[1], dbtype::kKH);
            EXPECT_EQ(getDataBlockUsedLength(context()), 2);
            EXPECT_EQ(value(0), 0x0777);
            EXPECT_EQ(commentText(0), c.firstComment);
            EXPECT_EQ(commentText(1), "b");
            EXPECT_FALSE(shown(messageTextOf(msg::kDataTypeLetters)));
            EXPECT_NE(screenRow(waitScreens.back(), 0).find("DW 0 "), std::string::npos) << waitScreens.back();
            EXPECT_EQ(readProjectFile("DB010.BIN") != before, yes);
        }
    }
}

// The data block printed as the documentation printout prints it: page
// templates of the project, the print job started on a file of the
// project, `edit` with a print range, the job ended and the file closed.
class DataBlockPrintout : public DataBlockEditor {
protected:
    void SetUp() override {
        DataBlockEditor::SetUp();
        pages_.begin(session(), 80, 24);
        session().hardcopyComments = 1;
        // The header: a title, the block and the page number, and a rule;
        // the footer: the page number.
        writeTemplate("KPF", {{0, "Data block printout"}, {40, ""}, {60, "page"}}, {kFieldBlockNumber, kFieldPageNumber},
                      true);
        writeTemplate("FUS", {{0, "-- end of page"}}, {kFieldPageNumber}, false);
    }
    void TearDown() override {
        pages_.end(session());
        DataBlockEditor::TearDown();
    }
    // One line of texts at their columns, each followed by the next field
    // of `fields`; a header gets a rule of '=' below.
    void writeTemplate(const char* extension, const std::vector<std::pair<int, std::string>>& texts,
                       const std::vector<uint16_t>& fields, bool rule) {
        PageFrame f;
        setDefaultTemplate(f);
        f.width = 60;
        f.height = rule ? 2 : 1;
        size_t field = 0;
        for (const auto& [column, text] : texts) {
            int x = column;
            for (const char c : text) f.at(x++, 0) = static_cast<uint8_t>(c);
            if (!text.empty()) ++x;
            if (field < fields.size()) {
                for (int n = 0; n < fieldWidth(fields[field]); ++n) f.at(x++, 0) = fields[field];
                ++field;
            }
        }
        if (rule)
            for (int x = 0; x < 60; ++x) f.at(x, 1) = '=';
        const std::vector<uint8_t> bytes = templateFileBytes(session(), f);
        writeProjectFile(std::string("PROJ.") + extension, std::string(bytes.begin(), bytes.end()));
    }
    // The printed file of words from..to.
    std::string print(int16_t from, int16_t to, uint16_t expected = 1) {
        g_printOutputKind = kPrintToProjectFile;
        std::strcpy(g_printDeviceName, "DB.PRN");
        std::filesystem::remove(projectFile("DB.PRN"));
        EXPECT_EQ(startPrintJob(session()), 1);
        freeEditorTables(tables(), 0);
        EXPECT_EQ(::edit(tables(), nullptr, context(), session(), from, to, 0), expected);
        EXPECT_EQ(printEndOfJob(), 1);
        EXPECT_EQ(openPrintOutput(kClosePrintOutput, session()), 1);
        return readProjectFile("DB.PRN");
    }

private:
    testing_support::ProjectFilePages pages_;
};

TEST_F(DataBlockPrintout, TheBlockHeaderLinesTheBlockCommentAndTheWordsOnPages) {
    struct Case {
        const char* golden;
        const char* blockComment;
    };
    const Case cases[] = {
        // Lines ending at CR or LF, one wider than the page, and enough of
        // them to need a second page before the table.
        {"dbedit_print_comment.PRN",
         "Recipe data of line 2\rThe values below are read by FB 10 at every start; a change takes effect "
         "only after the controller has been restarted.\nThird line\r\rFifth line, after an empty one\r6\r7\r8\r9\r10"},
        // An empty block comment prints no comment lines.
        {"dbedit_print_empty_comment.PRN", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        // The previous printout left the allocation list in the work area.
        swapToComments(context());
        std::vector<uint16_t> values = {0x0CFF, 0x4F4B, 0x8001, 0xFFFB};
        std::vector<std::string> comments;
        for (int n = 0; n < 30; ++n) {
            if (n >= 4) values.push_back(static_cast<uint16_t>(n * 0x111));
            comments.push_back(n % 3 == 0 ? "word " + std::to_string(n) : "");
        }
        putDataBlock(values, comments);
        const uint8_t typesGiven[] = {dbtype::kKY, dbtype::kKC, dbtype::kKM, dbtype::kKF};
        std::memcpy(types(), typesGiven, sizeof typesGiven);
        std::strcpy(reinterpret_cast<char*>(context().workArea) + kBlockCommentOffset, c.blockComment);
        // The comments are the block's, as reading it leaves them.
        markCommentsChanged();
        const std::string printed = print(0, 9999);
        testing_support::expectGolden(c.golden, printed);
        // The stored block comment is not changed by its wrapping.
        swapToComments(context());
        EXPECT_STREQ(reinterpret_cast<char*>(context().workArea) + kBlockCommentOffset, c.blockComment);
    }
}

}  // namespace
