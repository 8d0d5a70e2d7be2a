// The block-file readers of the linker: the header test, the parameter
// sum, the marks of call parameter lists, and the lengths taken from a
// file checked before anything is read.
#include <gtest/gtest.h>

#include <cstring>

#include "guardedbuffer.h"
#include "link/link.h"
#include "linkproject.h"
#include "shell/blockimage.h"
#include "shell/filewords.h"

using namespace testing_support;

namespace {

// Sets header word k of a block file.
std::string withHeaderWord(std::string file, int word, uint16_t value) {
    // The file has 32 bytes before header word 0, and words lie low byte first: word 9 set to 522
    // (0x020A) puts 0x0A at byte 50 and 0x02 at byte 51. The file comes by value, so the caller's
    // copy stays sound.
    file[32 + 2 * word] = static_cast<char>(value & 0xFF);
    file[32 + 2 * word + 1] = static_cast<char>(value >> 8);
    return file;
}

class BlockReaders : public LinkProjectFixture {
protected:
    uint16_t readImage(const char* name) {
        char text[kBlockErrorTextSize] = {};
        const uint16_t result = readBlockImage(context(), session(), name, text);
        errorText = text;
        return result;
    }
    std::string errorText;
};

TEST_F(BlockReaders, HeaderTestsInTheirOrder) {
    const std::vector<std::vector<uint16_t>> declarations = {parameterDeclaration(1, 1, "EIN")};
    writeBlock("FB001", programBlockFile("FB001", body({}), declarations));
    writeBlock("PB001", programBlockFile("PB001", body({})));
    writeBlock("DB007", dataBlockFile(7, 1, {1, 2}));
    struct Case {
        const char* what;
        const char* file;
        const char* name;
        int word;        // -1: none changed
        uint16_t value;  // set into the image's header word
        uint16_t code;
    };
    const Case cases[] = {
        {"a sound FB", "FB001", "FB001", -1, 0, headercheck::kSound},
        {"a sound PB", "PB001", "PB001", -1, 0, headercheck::kSound},
        {"a sound DB", "DB007", "DB007", -1, 0, headercheck::kSound},
        {"the marker", "FB001", "FB001", 0, 0x5A5B, headercheck::kMagic},
        {"not fail-safe, the marker first", "FB001", "FB001", 0, 0x5A5B, headercheck::kMagic},
        {"a standard block", "FB001", "FB001", 2, 0x0140, headercheck::kNotFailSafe},
        {"another number", "FB001", "FB002", -1, 0, headercheck::kNumber},
        {"another type", "FB001", "PB001", -1, 0, headercheck::kType},
        {"an unknown letter", "FB001", "XB001", -1, 0, headercheck::kType},
        {"a DB with a type bit", "DB007", "DB007", 3, 0x0807, headercheck::kType},
        {"an FB's parameter sum", "FB001", "FB001", 4, 1, headercheck::kParameterSum},
        {"a PB's word 4 not 0", "PB001", "PB001", 4, 1, headercheck::kParameterSum},
        {"the check word", "PB001", "PB001", 5, 0x1234, headercheck::kCheckWord},
    };
    // The files themselves stay sound. Each case reads its file afresh and spoils at most one word
    // of the image in memory, so a change made for one case can't reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(readImage(c.file), kBlockRead);
        if (c.word >= 0) {
            // An image unit holds two header words, the even one in code and the odd one in
            // operand: word 4 is unit 2's code, word 5 its operand.
            Statement& unit = context().image[c.word / 2];
            (c.word % 2 == 0 ? unit.code : unit.operand) = c.value;
        }
        EXPECT_EQ(checkBlockHeader(context(), c.name), c.code);
    }
}

TEST_F(BlockReaders, ParameterSumOfFunctionBlocks) {
    // Sums worked out by hand: k x (p0 x p2 + 4 x p1 + p3) over the
    // declarations, modulo 65536.
    const struct {
        const char* what;
        std::vector<std::vector<uint16_t>> declarations;
        // For EIN the words are 257, 0, 17737 (the letters EI) and 20000 (N and a blank): 257 x
        // 17737 + 0 + 20000 = 4578409, modulo 65536 = 56425. The factor k is the declaration's
        // place counted from 1, so three equal DB inputs weigh 1 + 2 + 3 = 6 times: 6 x 5023292
        // modulo 65536 = 58728.
        uint16_t sum;
    } cases[] = {
        {"one bit input", {parameterDeclaration(1, 1, "EIN")}, 56425},
        {"an input and a word output", {parameterDeclaration(1, 1, "EIN"), parameterDeclaration(4, 2, "AUS", 7)}, 57737},
        {"three DB inputs", {parameterDeclaration(16, 1, "DB", 0xFFFF), parameterDeclaration(16, 1, "DB", 0xFFFF),
                             parameterDeclaration(16, 1, "DB", 0xFFFF)}, 58728},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBlock("SB010", programBlockFile("SB010", body({}), c.declarations));
        ASSERT_EQ(readImage("SB010"), kBlockRead);
        // Header word 4 is held against the hand-worked sum first; kSound alone would show no more
        // than that the stored word and the checker agree.
        EXPECT_EQ(context().image[2].code, c.sum);
        EXPECT_EQ(checkBlockHeader(context(), "SB010"), headercheck::kSound);
    }
}

TEST_F(BlockReaders, CallParameterListsAreMarkedAsData) {
    writeBlock("PB001", programBlockFile("PB001", body({callWith("FB002", 0, {{0x0110, 4}, {0x0110, 5}}), call("PB003")})));
    ASSERT_EQ(readImage("PB001"), kBlockRead);
    // Offsets from the first call: +1 is the head of its list, +2 and +3 its two parameters, +4
    // the second call, which has a list head of its own though it passes no parameters. The local
    // hides the call() helper from here on.
    const int call = blockCodeStart(context());
    const auto kinds = [&](int unit) { return std::make_pair(context().statementKinds[unit][0], context().statementKinds[unit][1]); };
    EXPECT_EQ(kinds(call).first, 0);
    EXPECT_EQ(kinds(call + 1), std::make_pair(uint8_t{3}, uint8_t{21}));
    EXPECT_EQ(kinds(call + 2), std::make_pair(uint8_t{1}, uint8_t{21}));
    EXPECT_EQ(kinds(call + 3), std::make_pair(uint8_t{1}, uint8_t{21}));
    EXPECT_EQ(kinds(call + 4).first, 0) << "the next call";
    EXPECT_EQ(kinds(call + 5), std::make_pair(uint8_t{3}, uint8_t{21}));
    EXPECT_EQ(kinds(call + 6).first, 0) << "the block end";
    // A list that runs past the block is a damaged file.
    writeBlock("PB002", programBlockFile("PB002", body({callWith("FB002", 0, {})})));
    std::string file = readProjectFile("PB002.BIN");
    // Finds the count in the list head: 32 bytes ahead of the header, four per unit up to the
    // code, four for the call unit, two for the head's first word. The context still holds PB001,
    // whose code starts at the same unit because neither block has declarations.
    const size_t count = 32 + 4 * static_cast<size_t>(blockCodeStart(context())) + 4 + 2;
    file[count] = 9;
    writeBlock("PB002", file);
    EXPECT_EQ(readImage("PB002"), kBlockDamaged);
}

// readBlockFile takes the header and the declarations only, and refuses
// lengths beyond the block-file limits or its buffer.
TEST_F(BlockReaders, HeaderReaderTakesHeaderAndDeclarationsOnly) {
    const std::vector<std::vector<uint16_t>> declarations = {parameterDeclaration(1, 1, "EIN"),
                                                            parameterDeclaration(2, 2, "AUS")};
    const std::string fb = programBlockFile("FB001", body({{kOpenBracket, kCloseBracket}}), declarations);
    writeBlock("FB001", fb);
    // 36 header bytes and 8 per declaration make 52 for these two. The limit of 2084 bytes is 521
    // units of 4 bytes, the most that word 9 may state.
    const size_t wanted = 36 + 8 * declarations.size();
    GuardedBuffer buffer(2084);
    char text[kBlockErrorTextSize] = {};
    ASSERT_EQ(readBlockFile("FB001", session(), buffer.data(), text, 2084), kBlockRead);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), wanted), fb.substr(32, wanted));
    // Untouched fill from byte 52 on shows that the block's code was not copied.
    for (size_t i = wanted; i < buffer.bytes.size(); ++i) ASSERT_EQ(buffer.bytes[i], GuardedBuffer::kFill) << i;

    // Word 9 is the block's length in units. The 52 bytes wanted are 13 units, so 10 can't hold
    // the declarations, and 8 is less than the 9 units of the header alone.
    const struct {
        const char* what;
        std::string file;
        size_t limit;
        uint16_t result;
    } cases[] = {
        {"a limit below header and declarations", fb, wanted - 1, kBlockDamaged},
        {"word 9 below the header", withHeaderWord(fb, 9, 8), 2084, kBlockDamaged},
        {"word 9 beyond 521 units", withHeaderWord(fb, 9, 522), 2084, kBlockDamaged},
        {"declarations beyond word 9", withHeaderWord(fb, 9, 10), 2084, kBlockDamaged},
        {"a file cut in the declarations", fb.substr(0, 32 + 40), 2084, kBlockDamaged},
        {"a file cut in the header", fb.substr(0, 40), 2084, kBlockDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBlock("FB001", c.file);
        // Sized to the limit passed in, so that a write past that limit lands in the guard.
        GuardedBuffer small(c.limit);
        EXPECT_EQ(readBlockFile("FB001", session(), small.data(), text, c.limit), c.result);
        EXPECT_TRUE(small.guardIntact());
    }
    EXPECT_EQ(readBlockFile("FB009", session(), buffer.data(), text, 2084), kBlockNotOpened);
    EXPECT_STREQ(text, "FB009");
}

TEST_F(BlockReaders, ImageReaderRefusesLengthsBeyondTheLimits) {
    const std::string pb = programBlockFile("PB001", body({}));
    const std::string db = dataBlockFile(7, 2, {1, 2, 3});
    // A DB's word 9 counts 9 header units, its format units and its data: 9 + 2 + 513 passes the
    // data limit by one, and 10 is one short of header and format.
    const struct {
        const char* what;
        const char* name;
        std::string file;
        uint16_t result;
    } cases[] = {
        {"a sound PB", "PB001", pb, kBlockRead},
        {"a sound DB", "DB007", db, kBlockRead},
        {"a PB of 522 units", "PB001", withHeaderWord(pb, 9, 522), kBlockDamaged},
        {"a PB longer than its file", "PB001", withHeaderWord(pb, 9, 200), kBlockDamaged},
        {"a DB whose data pass 512 units", "DB007", withHeaderWord(db, 9, 9 + 2 + 513), kBlockDamaged},
        {"a DB shorter than its format units", "DB007", withHeaderWord(db, 9, 10), kBlockDamaged},
        {"a DB longer than its file", "DB007", withHeaderWord(db, 9, 30), kBlockDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBlock(c.name, c.file);
        EXPECT_EQ(readImage(c.name), c.result);
        // The block name is expected after a good read as well as after a failed one.
        EXPECT_EQ(errorText, c.name);
    }
    EXPECT_EQ(readImage("PB002"), kBlockNotOpened);
    EXPECT_EQ(errorText, "PB002");
}

TEST_F(BlockReaders, BytesOfABlockFile) {
    writeBlock("DB007", dataBlockFile(7, 2, {0x1234}));
    uint8_t bytes[8] = {};
    // Offset 76 is the first data word: 32 bytes ahead of the header, 36 of header, two format
    // units of 4 bytes. The block is named by one word, type 08 above number 07.
    EXPECT_EQ(readBlockFileBytes(session(), bytes, 0x0807, 32 + 36 + 8, 2), kBlockRead);
    EXPECT_EQ(getWord(bytes), 0x1234);
    EXPECT_EQ(readBlockFileBytes(session(), bytes, 0x0807, 4000, 2), kBlockDamaged);
    EXPECT_EQ(readBlockFileBytes(session(), bytes, 0x0808, 0, 8), kBlockNotOpened);
    // When the file doesn't open, the name goes into the caller's data buffer, which therefore
    // needs 6 bytes for DB008 and its end.
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes), "DB008");
}

}  // namespace
