// Wrapped message lines: breaks behind blanks, the indent codes, hanging
// paragraphs and words longer than the line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ctrlcfg/ctrlcfg.h"

namespace {

// Each line as "[flags]text", flags "I" indented, "C" continuation.
std::vector<std::string> wrap(const std::string& text, uint16_t width, uint16_t flags = 0, uint16_t tag = 0) {
    // A line takes two words, so two per character is enough even when every character becomes a
    // line of its own, as with width 1. The 0xEEEE fill makes an entry counted but never written
    // fail the tag check, since 0xEE is no tag used here.
    std::vector<uint16_t> words(2 * text.size() + 2, 0xEEEE);
    // The third argument packs the tag into the high byte and the width into the low one, so a
    // width must stay below 256. The fourth shares its word between length and flags; the count
    // returned is in words, not lines.
    const uint16_t count = wrapTextLines(text.c_str(), words.data(), static_cast<uint16_t>(tag << 8 | width),
                                         static_cast<uint16_t>(text.size() | flags));
    std::vector<std::string> lines;
    for (uint16_t i = 0; i < count; i += 2) {
        EXPECT_EQ(words[i] >> 8, tag);
        const uint16_t place = words[i + 1];
        std::string line = "[";
        if (place & kWrapIndented) line += "I";
        if (place & kWrapContinuation) line += "C";
        line += "]" + text.substr(place & kWrapOffsetBits, words[i] & 0xFF);
        lines.push_back(line);
    }
    return lines;
}

TEST(WrapTextLines, Cases) {
    struct Case {
        const char* what;
        std::string text;
        uint16_t width;
        uint16_t flags;
        // Where C stands depends on the case: a cut word has it on every piece but the last (20
        // letters at width 8 give 7, 7 and 6), a hanging paragraph on every line but the first.
        std::vector<std::string> expected;
    } cases[] = {
        {"short text", "One line", 20, 0, {"[]One line"}},
        {"breaks behind blanks, the blanks stay", "alpha beta gamma delta", 12, 0,
         {"[]alpha beta ", "[]gamma delta"}},
        {"%M indents until %N", "Check:%M first item second item%N back", 14, 0,
         {"[]Check:", "[I]first item ", "[I]second item", "[]back"}},
        {"a word longer than the width is cut into width - 1 pieces", "ABCDEFGHIJKLMNOPQRST", 8, 0,
         {"[C]ABCDEFG", "[C]HIJKLMN", "[]OPQRST"}},
        {"hanging paragraph: later lines indented", "one two three four five", 10, kWrapHanging,
         {"[]one two ", "[C]three ", "[C]four ", "[C]five"}},
        {"empty text", "", 10, 0, {}},
        {"width 1 still ends", "abc", 1, 0, {"[C]a", "[C]b", "[]c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wrap(c.text, c.width, c.flags), c.expected);
    }
    // The tag stands in every line.
    EXPECT_EQ(wrap("tagged line here", 8, 0, 0x5A).size(), 3u);
}

}  // namespace
