// Tests of code page 850 <-> Unicode and the UTF-8 helpers.

#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>
#include <string>

namespace {

using plat::cp850DisplayGlyph;
using plat::cp850ToUnicode;
using plat::cp850ToUtf8;
using plat::decodeUtf8;
using plat::unicodeToCp850;
using plat::utf8ToCp850;

// The set's insert reports false when two bytes share a code point, so the forward table must be
// one-to-one. The reverse lookup must then lead from each code point back to its own byte.
TEST(CodePage, EveryByteHasItsOwnCodePointAndComesBack) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = cp850ToUnicode(static_cast<uint8_t>(b));
        EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " shares U+" << std::hex << uint32_t(cp);
        EXPECT_EQ(unicodeToCp850(cp), b) << "byte " << b;
    }
}

// Fixed pairs pin the table itself. The round trip above would also pass with two entries
// exchanged in both directions, such as 0xB3 and 0xC4.
TEST(CodePage, KnownGlyphs) {
    struct Case {
        uint8_t byte;
        char32_t cp;
    };
    const Case cases[] = {
        {0x00, 0x0000}, {0x01, 0x263A}, {0x07, 0x2022}, {0x10, 0x25BA}, {0x19, 0x2193},
        {0x1F, 0x25BC}, {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E}, {0x7F, 0x2302},
        {0x80, 0x00C7}, {0x81, 0x00FC}, {0x9E, 0x00D7}, {0x9F, 0x0192}, {0xB0, 0x2591},
        {0xB3, 0x2502}, {0xB5, 0x00C1}, {0xC4, 0x2500}, {0xC9, 0x2554}, {0xCD, 0x2550},
        {0xD5, 0x0131}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xF2, 0x2017}, {0xF4, 0x00B6},
        {0xF5, 0x00A7}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<uint32_t>(cp850ToUnicode(c.byte)), static_cast<uint32_t>(c.cp))
            << "byte 0x" << std::hex << int(c.byte);
    }
}

// The result -1 lies outside 0..255, so a caller can tell "no byte" from every real byte, 0x00
// included. 0x1F600 also checks a code point that does not fit into 16 bits.
TEST(CodePage, CodePointsWithoutAByte) {
    for (char32_t cp : {char32_t{0x20AC}, char32_t{0x4E2D}, char32_t{0x1F600}, char32_t{0xFFFD}}) {
        EXPECT_EQ(unicodeToCp850(cp), -1) << std::hex << uint32_t(cp);
    }
    // Control characters are their own bytes besides the glyphs.
    EXPECT_EQ(unicodeToCp850(U'\n'), 0x0A);
    // Byte 0x7F is reached from two code points, U+007F here and its glyph U+2302 in the table
    // above, so the reverse mapping accepts more than the forward one produces.
    EXPECT_EQ(unicodeToCp850(U'\x7F'), 0x7F);
}

// Every cell must take exactly one column on the terminal, or the rest of
// the row would shift.
TEST(CodePage, EveryDisplayGlyphIsOneColumnWide) {
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    // Copied into a string because the next setlocale() call may overwrite the buffer behind the
    // returned pointer.
    const std::string saved = old != nullptr ? old : "C";
    // wcwidth() depends on LC_CTYPE. In the plain "C" locale it would refuse the glyphs outside
    // ASCII.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int b = 0; b < 256; ++b) {
        const char32_t glyph = cp850DisplayGlyph(static_cast<uint8_t>(b));
        // wcwidth() gives 0 for U+0000 and -1 for control characters, so the display glyph of byte
        // 0 cannot be the U+0000 that cp850ToUnicode() returns for it.
        EXPECT_EQ(wcwidth(static_cast<wchar_t>(glyph)), 1) << "byte " << b;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

// In running text the control bytes keep their values: \x15, tab and line ends pass through
// unchanged, where cp850ToUnicode() gives glyphs for bytes such as 0x01.
TEST(CodePage, TextsConvertBothWays) {
    struct Case {
        const char* cp850;
        const char* utf8;
    };
    // Some literals are split because a hex escape takes in every hex digit after it: "\xE1e"
    // would be read as one number.
    const Case cases[] = {
        {"", ""},
        {"plain ASCII", "plain ASCII"},
        {"\xC9\xCD\xBB\n\xBA \xBA\n\xC8\xCD\xBC", "╔═╗\n║ ║\n╚═╝"},
        {"Gr\x94\xE1" "e \x8E\x99\x9A \x15 3", "Größe ÄÖÜ \x15 3"},
        {"a\tb\r\n", "a\tb\r\n"},
        {"\xF0\xFF", "\u00AD\u00A0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp850ToUtf8(c.cp850), c.utf8);
        EXPECT_EQ(utf8ToCp850(c.utf8), c.cp850);
    }
}

TEST(CodePage, UnknownAndBrokenUtf8BecomesQuestionMarks) {
    struct Case {
        std::string utf8;
        std::string cp850;
    };
    // The last case passes its length, 5, explicitly. Without it the string would end at the zero
    // byte and the test would not show that zero passes through.
    const Case cases[] = {
        {"1 \xE2\x82\xAC", "1 ?"},          // the euro sign is not in the code page
        {"\xF0\x9F\x98\x80!", "?!"},        // an emoji
        {"a\x80z", "a?z"},                  // a lone continuation byte
        {"\xC0\xAF", "??"},                 // an overlong slash
        {"\xED\xA0\x80", "???"},            // a surrogate
        {"\xF4\x90\x80\x80", "????"},       // above U+10FFFF
        {"\xC3", "?"},                      // the text ends inside a character
        {"\xE2\x94" "A", "?A"},             // a character cut short
        {std::string("nul\0x", 5), std::string("nul\0x", 5)},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8ToCp850(c.utf8), c.cp850) << c.utf8;
}

// The return value is the number of bytes consumed. 0 means the text ends inside a character and
// more bytes are needed; a positive count with U+FFFD means broken input to be skipped. For E2 95
// 'A' the count is 2, so 'A' is still decoded next.
TEST(CodePage, DecodeUtf8TellsIncompleteFromBroken) {
    struct Case {
        std::string bytes;
        int used;
        char32_t cp;
    };
    const Case cases[] = {
        {"A", 1, U'A'},
        {"\xC3\xA9", 2, 0xE9},
        {"\xE2\x95\x94x", 3, 0x2554},
        {"\xF0\x9F\x98\x80", 4, 0x1F600},
        {"\xC3", 0, 0},
        {"\xE2\x95", 0, 0},
        {"\xF0\x9F\x98", 0, 0},
        {"", 0, 0},
        {"\x80", 1, 0xFFFD},
        {"\xFF", 1, 0xFFFD},
        {"\xC3" "A", 1, 0xFFFD},
        {"\xE2\x95" "A", 2, 0xFFFD},  // cut short: the valid start is one character
        {"\xE0\x80", 1, 0xFFFD},   // overlong, known at the second byte
        {"\xED\xB0", 1, 0xFFFD},   // surrogate, known at the second byte
    };
    for (const auto& c : cases) {
        char32_t cp = 0;
        const int used = decodeUtf8(c.bytes, cp);
        EXPECT_EQ(used, c.used) << c.bytes;
        // With nothing consumed there is no character, so the table's 0 in that column is not
        // compared.
        if (used > 0) {
            EXPECT_EQ(static_cast<uint32_t>(cp), static_cast<uint32_t>(c.cp)) << c.bytes;
        }
    }
}

TEST(CodePage, AppendUtf8RoundTripsThroughDecode) {
    // The values sit at the edges of the encoded lengths: 0x7F takes one byte and 0x80 two, 0x7FF
    // two and 0x800 three, 0xFFFF three and 0x10000 four.
    for (char32_t cp : {char32_t{0}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                        char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
        std::string s;
        plat::appendUtf8(s, cp);
        char32_t back = 0;
        EXPECT_EQ(decodeUtf8(s, back), static_cast<int>(s.size()));
        EXPECT_EQ(static_cast<uint32_t>(back), static_cast<uint32_t>(cp));
    }
    std::string s;
    // A surrogate has no UTF-8 form. The bytes EF BF BD are U+FFFD, the replacement character.
    plat::appendUtf8(s, 0xD800);
    EXPECT_EQ(s, "\xEF\xBF\xBD");
}

}  // namespace
