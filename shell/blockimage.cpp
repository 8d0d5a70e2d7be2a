// The block image: the code start, the type table, the attributes, a new
// header and the conversion between the program kinds.
#include "shell/blockimage.h"

#include <cctype>
#include <cstring>

#include "lang/lang.h"
#include "platform/files.h"
#include "platform/system.h"
#include "shell/byteorder.h"
#include "shell/paths.h"
#include "shell/shell.h"
#include "ui/runstate.h"

// Interprets, builds and converts the header words at the start of a block image. One group of
// functions works on the context, where words lie in pairs in Statement units; the other takes a
// bare word array, so the context versions first copy or pick out the words they need. A new block
// is made by clearing the context and the name, then writing magic, type, flags and length, with
// the flags depending on g_programKind. Attribute queries turn those flags into a table row, and
// conversion rewrites the same flags, the length and the check word in place.
int32_t blockCodeStart(const BlockContext& context) {
    // Header word 2 is the code word of unit 1; its high byte counts the
    // parameter declarations of 8 bytes (two units) each.
    const int32_t declarations = context.image[1].code >> 8;
    return g_headerUnits + 2 * declarations;
}

namespace {
uint16_t typeUnitsOf(uint16_t word2, uint16_t length) {
    const uint16_t size = word2 >> 8;
    // One byte cannot hold 256, so the length decides what 0 means: with 9 header units, length 30
    // gives 256 and length 29 gives 0.
    if (size == 0 && length > g_headerUnits + 20) return 256;
    return size;
}
}  // namespace

uint16_t getBlockType(const BlockContext& context) {
    const uint16_t header[4] = {context.image[0].code, context.image[0].operand, context.image[1].code,
                                context.image[1].operand};
    return blockKindOf(header);
}

uint16_t typeTableUnits(const BlockContext& context) {
    return typeUnitsOf(context.image[1].code, context.image[4].operand);
}

uint16_t typeTableUnitsOfImage(const uint16_t* image, size_t words) {
    if (words < 10) return 0;
    return typeUnitsOf(image[2], image[9]);
}

// Data words go two to a unit, rounded up: with 9 header units, 5 type units and a used length of
// 7, the length word must be 9 + 5 + 4 = 18. Unlike typeUnitsOf, a size byte of 0 counts as 256
// here whatever the length is.
uint16_t checkDataBlockLength(const BlockContext& context) {
    const uint16_t length = context.image[4].operand;
    if (length == 0) return 0;
    uint16_t size = context.image[1].code >> 8;
    if (size == 0) size = 256;
    int32_t used = 0;
    // Outside this range used stays 0 and the comparison fails, as the header plus at most 256
    // type units cannot reach 778.
    if (length > g_headerUnits && length < 778) used = getDataBlockUsedLength(context);
    return length == g_headerUnits + size + (used + 1) / 2 ? 1 : 0;
}

namespace {
// Rows: flag combination; columns: selector 0-7.
constexpr uint8_t kBlockAttributeTable[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 2, 2, 0, 0, 2, 2,  //
    0, 0, 0, 1, 0, 0, 0, 1,  //
    0, 0, 0, 0, 4, 4, 4, 4,  //
    0, 0, 0, 0, 4, 4, 4, 4,  //
    0, 0, 2, 2, 4, 4, 6, 6,  //
    0, 0, 0, 1, 4, 4, 4, 5,  //
};

// Even words are code, odd ones operand: word 9 is image[4].operand. The reference lets callers
// change the image directly.
uint16_t& wordAt(BlockContext& context, int word) {
    Statement& unit = context.image[word / 2];
    return word % 2 ? unit.operand : unit.code;
}
}  // namespace

uint16_t attributeSourceBits(const uint16_t* header, uint16_t selector) {
    const uint16_t markByte = header[1] & 0xFF;
    const uint16_t level = header[1] >> 8;
    if (markByte == 0xA6 && (selector & 0x04) && !(level == 1 && (selector & 0x10)))
        return static_cast<uint16_t>(0x4000 | (level << 4) | 0x0C);
    return header[2] & 0xFF;
}

uint16_t attributeBitsOfHeader(const uint16_t* header, uint16_t selector, bool failSafe) {
    const uint16_t source = attributeSourceBits(header, selector);
    // A flag byte cannot reach 0x4000, so this bit singles out a marked block, whose value
    // bypasses the table: level 2 gives 0x402C and returns 0x2C.
    if (source & 0x4000) return source & 0x3FFF;
    // The flags form the row and the low three selector bits the column. Fail-safe flags 0x8F with
    // selector 7 give row 7, entry 63, value 5. The standard branch reaches only rows 0 to 3 and
    // is the one that reads header[3].
    unsigned row = 0;
    if (failSafe) {
        if (source & 0x01) row |= 1;
        if (source & 0x02) row |= 2;
        if (source & 0x08) row |= 4;
    } else {
        if (header[3] & 0x0800) row |= 1;
        if (source & 0x04) row |= 2;
    }
    return kBlockAttributeTable[8 * row + (selector & 7)];
}

uint16_t headerAttributeBits(const uint16_t* header, uint16_t selector) {
    return attributeBitsOfHeader(header, selector, true);
}

void getBlockTimeStamp(uint16_t stamp[2]) {
    const plat::LocalTime now = plat::system().localTime();
    if (now.year <= 0 || now.month < 1 || now.month > 12) {
        stamp[0] = stamp[1] = 0;
        return;
    }
    // Month takes 5 bits and the year the 11 above, so March 2024 is 0xFD03; years from 2048 on
    // would lose their top bits.
    stamp[0] = static_cast<uint16_t>((now.year << 5) | now.month);
    stamp[1] = static_cast<uint16_t>((now.day << 11) | (now.hour << 6) | now.minute);
}

void setNewBlockTypeAndFlags(BlockContext& context, SessionRecord& session) {
    markBlockModified();
    const bool failSafe = g_programKind == 2;
    uint16_t& word2 = wordAt(context, 2);
    uint16_t& word3 = wordAt(context, 3);
    // Clearing the word first keeps an earlier type bit or number from mixing with the new one.
    word3 = 0;
    uint16_t flags = failSafe ? 0x84 : 0x40;
    if (failSafe)
        for (int w = 14; w < 18; ++w) wordAt(context, w) = 0;

    const char* name = session.lastBlockName;
    const char letter = name ? static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))) : 0;
    bool typed = true;
    switch (letter) {
        case 'D':
            if (failSafe) {
                flags |= 0x03;
            } else {
                word3 |= 0x0800;
                flags |= 0x04;
            }
            break;
        case 'F': word3 |= 0x4000; flags |= 0x10; break;
        case 'O': word3 |= 0x8000; flags |= 0x10; break;
        case 'P': word3 |= 0x2000; flags |= 0x10; break;
        case 'S': word3 |= 0x1000; flags |= 0x10; break;
        default: typed = false; break;
    }
    // Only the flag byte is replaced; the count in the high byte survives.
    word2 = static_cast<uint16_t>((word2 & 0xFF00) | flags);
    if (letter == 'D' && getDataBlockUsedLength(context) == 0) {
        wordAt(context, 9) = static_cast<uint16_t>(g_headerUnits + 2);
        context.statementTexts[0][0] = static_cast<char>(0xC0);
        context.statementTexts[0][1] = 0;
        context.image[g_headerUnits] = Statement{};
    }
    // A null name gives letter 0 and so leaves here, before name[1] is read.
    if (!typed) return;
    // The number starts at the name's third character.
    unsigned number = 0;
    if (name[1] != '\0')
        for (int i = 2; i < kLastBlockNameSize && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
            number = (number * 10 + static_cast<unsigned>(name[i] - '0')) & 0xFFFF;
    // For "PB12" the type bit 0x2000 and number 12 give 0x200C. Only the low byte of the number is
    // kept, so it cannot spill into the type bits.
    word3 |= static_cast<uint16_t>(number & 0xFF);
}

uint16_t convertBlockKind(uint16_t* image, size_t words, uint16_t target) {
    // Words up to index 17 are written below, even where the length word is smaller.
    if (words < 18) return 4;
    const bool standard = (image[2] & 0x40) != 0;
    const bool marked = (image[1] & 0xFF) == 0xA6;
    if (target == 0) {
        if (standard) {
            if (2 * static_cast<size_t>(image[9]) > words) return 4;
            image[5] = wordSumBlock(image, words);
        }
        return 0;
    }
    if (target == 2 && standard) {
        if (marked) return 1;
        if (image[2] & 0x08) return 2;
        if (!(image[3] & 0x0800)) return 3;
        if (2 * (static_cast<size_t>(image[9]) + 2) > words) return 4;
        // The data block mark moves from word 3 to the flags: words 0x0144 and 0x0805 end as
        // 0x0187 and 0x0005.
        if (image[2] & 0x04) {
            image[3] &= static_cast<uint16_t>(~0x0800);
            image[2] |= 0x03;
        }
        image[2] = static_cast<uint16_t>((image[2] & ~0x40) | 0x84);
        image[9] = static_cast<uint16_t>(image[9] + 2);
        // Nothing here shifts the body. These four words are the ones a fail-safe header has
        // beyond a standard one, so a body survives only if it already starts at word 18.
        for (int w = 14; w < 18; ++w) image[w] = 0;
        // The check word comes last so that it is computed from the final flags and length.
        image[5] = crcBlock(image, words);
        return 0;
    }
    if (target == 3 && !standard) {
        if (marked) return 1;
        if (image[2] & 0x08) return 2;
        // The test for 2 comes first because the subtraction would otherwise go negative and turn
        // into a huge size.
        if (image[9] < 2 || 2 * static_cast<size_t>(image[9] - 2) > words) return 4;
        // Bit 0x04 has another meaning in each kind, so it is cleared before being set anew: a
        // data block's 0x87 becomes 0x44, and a locked program block's 0x96 becomes 0x54.
        image[2] &= static_cast<uint16_t>(~0x84);
        if (image[2] & 0x01) {
            image[2] &= static_cast<uint16_t>(~0x01);
            image[3] |= 0x0800;
            image[2] |= 0x04;
        } else if (image[2] & 0x02) {
            image[2] |= 0x04;
        }
        image[2] = static_cast<uint16_t>((image[2] | 0x40) & ~0x02);
        image[9] = static_cast<uint16_t>(image[9] - 2);
        image[5] = wordSumBlock(image, words);
        return 0;
    }
    return 1;
}

uint16_t initBlockHeader(BlockContext& context, SessionRecord& session) {
    char path[kPathSize + 1] = {};
    for (const char* extension : {"TMP", "IND"})
        if (commentFilePath(path, extension)) plat::fileDelete(path);
    clearBlockContext(context);
    // This must precede setNewBlockTypeAndFlags: with an empty name that call sets the basic flags
    // alone, with no type, number or first data unit.
    if (session.lastBlockName) std::memset(session.lastBlockName, 0, 5);
    if (context.image) {
        wordAt(context, 0) = 0x5A5A;
        wordAt(context, 1) = 0xA5A5;
        wordAt(context, 2) = 0;
        setNewBlockTypeAndFlags(context, session);
        context.statementCount = static_cast<int16_t>(g_headerUnits);
        wordAt(context, 9) = g_headerUnits;
        for (int w = 10; w < 14; ++w) wordAt(context, w) = 0;
    }
    // setNewBlockTypeAndFlags has marked the block modified, so the mark is taken back after it.
    clearBlockModified();
    return 1;
}

// Follows the current program kind, whereas headerAttributeBits reads the flags as fail-safe
// regardless of it.
uint16_t blockAttributeBits(BlockContext& context, uint16_t selector) {
    const uint16_t header[4] = {context.image[0].code, context.image[0].operand,
                                context.image[1].code, context.image[1].operand};
    return attributeBitsOfHeader(header, selector, g_programKind == 2);
}
