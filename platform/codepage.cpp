// Code page 850 <-> Unicode, and the small UTF-8 helpers the terminal needs.
#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <utility>

namespace plat {

namespace {

// The glyph of every byte.  0x00 is U+0000; 0x01-0x1F and 0x7F are the PC
// console's glyphs for the control bytes; 0x20-0x7E are ASCII; 0x80-0xFF are
// code page 850.
constexpr std::array<char32_t, 256> kToUnicode = {
    // 0x00: blank, smileys, card suits, bullets, note, sun
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    // 0x10: triangles and arrows; 0x14 and 0x15 see codepage.h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x2414, 0x2415, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20-0x7E: ASCII
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    // 0x7F: house
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 0x80: Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 0x90: É æ Æ ô ö ò û ù ÿ Ö Ü ø £ Ø × ƒ
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    // 0xA0: á í ó ú ñ Ñ ª º ¿ ® ¬ ½ ¼ ¡ « »
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0: ░ ▒ ▓ │ ┤ Á Â À © ╣ ║ ╗ ╝ ¢ ¥ ┐
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    // 0xC0: └ ┴ ┬ ├ ─ ┼ ã Ã ╚ ╔ ╩ ╦ ╠ ═ ╬ ¤
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    // 0xD0: ð Ð Ê Ë È ı Í Î Ï ┘ ┌ █ ▄ ¦ Ì ▀
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    // 0xE0: Ó ß Ô Ò õ Õ µ þ Þ Ú Û Ù ý Ý ¯ ´
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    // 0xF0: soft hyphen ± ‗ ¾ ¶ § ÷ ¸ ° ¨ · ¹ ³ ² ■ no-break space
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

constexpr uint8_t kSoftHyphen = 0xF0;

// Code point -> byte for everything outside ASCII, sorted by code point.
struct ReverseEntry {
    char32_t codePoint;
    uint8_t byte;
};

const std::array<ReverseEntry, 256>& reverseTable() {
    static const std::array<ReverseEntry, 256> table = [] {
        std::array<ReverseEntry, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[static_cast<size_t>(b)] = {kToUnicode[static_cast<size_t>(b)], static_cast<uint8_t>(b)};
        std::sort(t.begin(), t.end(),
                  [](const ReverseEntry& a, const ReverseEntry& b) { return a.codePoint < b.codePoint; });
        return t;
    }();
    return table;
}

}  // namespace

char32_t cp850ToUnicode(uint8_t byte) { return kToUnicode[byte]; }

int unicodeToCp850(char32_t codePoint) {
    // ASCII and the control characters are their own bytes.
    if (codePoint < 0x80) return static_cast<int>(codePoint);
    const auto& table = reverseTable();
    auto it = std::lower_bound(table.begin(), table.end(), codePoint,
                               [](const ReverseEntry& e, char32_t cp) { return e.codePoint < cp; });
    if (it != table.end() && it->codePoint == codePoint) return it->byte;
    return -1;
}

char32_t cp850DisplayGlyph(uint8_t byte) {
    if (byte == 0) return U' ';
    if (byte == kSoftHyphen) return U'-';
    return kToUnicode[byte];
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int decodeUtf8(std::string_view text, char32_t& cp) {
    if (text.empty()) return 0;
    const auto lead = static_cast<uint8_t>(text[0]);
    cp = 0xFFFD;
    int length;
    char32_t value;
    char32_t smallest;  // below it the form is overlong
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 1;  // a continuation byte, or a lead byte of no valid form
    }
    for (int i = 1; i < length; ++i) {
        if (static_cast<size_t>(i) >= text.size()) return 0;
        const auto next = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
        if ((next & 0xC0) != 0x80) return i;  // the valid start counts as one broken character
        value = (value << 6) | (next & 0x3F);
        // The second byte alone tells an overlong form, a surrogate or a
        // value above U+10FFFF; refusing it there keeps a broken sequence
        // from waiting for bytes that cannot make it valid.
        if (i == 1) {
            const char32_t top = value << (6 * (length - 2));
            if (top + ((char32_t{1} << (6 * (length - 2))) - 1) < smallest) return 1;
            if (length == 3 && top >= 0xD800 && top <= 0xDFFF) return 1;
            if (length == 4 && top > 0x10FFFF) return 1;
        }
    }
    cp = value;
    return length;
}

std::string cp850ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        // Texts keep their control characters; only the screen shows glyphs.
        if (byte < 0x20 || byte == 0x7F)
            out += c;
        else
            appendUtf8(out, kToUnicode[byte]);
    }
    return out;
}

std::string utf8ToCp850(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t cp;
        int used = decodeUtf8(text, cp);
        if (used == 0) {
            // The text ends inside a character.
            out += '?';
            break;
        }
        text.remove_prefix(static_cast<size_t>(used));
        const int byte = unicodeToCp850(cp);
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

}  // namespace plat
