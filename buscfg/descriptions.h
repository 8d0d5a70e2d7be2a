// Device descriptions: the description language's lexer and compiler, the
// compiled images beside the descriptions, the catalogue of the loaded
// images and the extraction of a description's attributes.  Only the
// fieldbus configurator and its tests use this header.
//
// Image file (words little-endian):
//
//   0-1   0x0170
//   2     number of block definitions (at most 16)
//   3     length of the stored name
//   4-9   three words 0x3412
//   10-11 offset of the code from the image start (16 + 8 x definitions +
//         name length)
//   12-13 code length
//   14-15 identifier-table length (its closing 0 byte included)
//   16    the definitions, 8 bytes each: token of the block's statement,
//         nesting level (1 at the top), start (code offset behind the
//         block's own statement), end (code offset behind its END_
//         statement)
//   then  the stored name: "SYS_KL\" and the description's name without
//         its extension
//   then  the code, then the identifier table
//
// Code of a statement: 0xE0 + bits 12-13 of its token (0xE0 identifier,
// 0xE1 END_ identifier, 0xE2 keyword, 0xE3 END_ keyword), then the token's
// low byte.  Values: 0xE4 + the statement's token bits 12-13 and a token's
// low byte (a name), 0xE8 byte, 0xE9 word, 0xEA high word and low word, 0xEB
// length byte and characters (a string); separators ',' 0xEC, '-' 0xED,
// '(' 0xEE, ')' 0xEF.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "buscfg/buscfg.h"

// ---------------------------------------------------------------------------
// The language
// ---------------------------------------------------------------------------

// Keyword numbers of the description language.
namespace kld {
inline constexpr uint8_t kDevice = 1;
inline constexpr uint8_t kServer = 2;
inline constexpr uint8_t kManufacturer = 3;
inline constexpr uint8_t kMd = 4;
inline constexpr uint8_t kLd = 5;
inline constexpr uint8_t kIod = 6;
inline constexpr uint8_t kName = 7;
inline constexpr uint8_t kVersionDisplay = 8;
inline constexpr uint8_t kClass = 9;
inline constexpr uint8_t kInstance = 10;
inline constexpr uint8_t kType = 11;
inline constexpr uint8_t kEventTimeout = 12;
inline constexpr uint8_t kByteTimeout = 13;
inline constexpr uint8_t kDomainTimeout = 14;
inline constexpr uint8_t kCycleTimeout = 15;
inline constexpr uint8_t kBitTa = 16;
inline constexpr uint8_t kBitTe = 17;
inline constexpr uint8_t kOBit = 18;
inline constexpr uint8_t kIBit = 19;
inline constexpr uint8_t kBit2p = 20;
inline constexpr uint8_t kBitT0t1 = 21;
inline constexpr uint8_t kBitOff = 22;
inline constexpr uint8_t kOption = 23;
inline constexpr uint8_t kTrennbar = 24;
inline constexpr uint8_t kSteckplatz = 25;
inline constexpr uint8_t kDeviceObjSource = 26;
inline constexpr uint8_t kVg = 27;
inline constexpr uint8_t kDatei = 28;
inline constexpr uint8_t kKeywordCount = 28;

// Tokens of the lexer.
inline constexpr uint16_t kEndForm = 0x1000;    // the END_ form of a name
inline constexpr uint16_t kKeywordToken = 0x2000;
inline constexpr uint16_t kNumberToken = 0x6000;  // + kByte, kWord, kDouble or kString
inline constexpr uint16_t kByte = 1;
inline constexpr uint16_t kWord = 2;
inline constexpr uint16_t kDouble = 3;
inline constexpr uint16_t kString = 4;
inline constexpr uint16_t kEndOfText = 0x7016;
inline constexpr uint16_t kBadInput = 0x7017;
// A number that does not fit its kind (too many digits, beyond 16 bits).
inline constexpr uint16_t kBadNumber = 0x7018;

// Code bytes.
inline constexpr uint8_t kStatementCode = 0xE0;
inline constexpr uint8_t kNameValueCode = 0xE4;
inline constexpr uint8_t kByteCode = 0xE8;
inline constexpr uint8_t kWordCode = 0xE9;
inline constexpr uint8_t kDoubleCode = 0xEA;
inline constexpr uint8_t kStringCode = 0xEB;
inline constexpr uint8_t kCommaCode = 0xEC;
inline constexpr uint8_t kDashCode = 0xED;
inline constexpr uint8_t kOpenCode = 0xEE;
inline constexpr uint8_t kCloseCode = 0xEF;

// Limits of one description.
inline constexpr uint16_t kMaxDefinitions = 16;
inline constexpr uint16_t kMaxCodeBytes = 1200;
inline constexpr uint16_t kMaxIdentifierBytes = 1512;
inline constexpr uint16_t kMaxStringChars = 255;
inline constexpr uint16_t kMaxNameChars = 32;

// Image header.
inline constexpr uint16_t kImageMagic = 0x0170;
inline constexpr uint16_t kImageFiller = 0x3412;
inline constexpr uint16_t kImageHeaderBytes = 16;
inline constexpr uint16_t kDefinitionBytes = 8;
inline constexpr uint16_t kOpenEnd = 0x7FFF;
// Bytes a description file may hold; a longer one is not a description.
inline constexpr uint32_t kMaxDescriptionBytes = 0x40000;
}  // namespace kld

// The lexer over one description's text: tokens one after the other, the
// last number or string kept.  Identifiers go into the identifier table.
class DescriptionLexer {
public:
    explicit DescriptionLexer(std::string_view text) : text_(text) {}

    // The next token of the line; at the end of a line it goes on to the
    // next line.  A token of kEndOfText or above is kept and given again
    // until resetError().
    uint16_t next();
    void resetError() { error_ = 0; }
    // Skips the rest of the current line.
    void nextLine();
    // Skips blanks and takes the character c when it stands next on the
    // line.
    bool take(char c);
    // True when only blanks are left on the line.
    bool atLineEnd();

    uint32_t number() const { return number_; }
    std::string_view string() const { return string_; }
    const std::vector<uint8_t>& identifiers() const { return identifiers_; }

private:
    int peek() const;
    uint16_t readString();
    uint16_t readHex();
    uint16_t readDecimal();
    uint16_t readName();

    std::string_view text_;
    size_t at_ = 0;
    uint16_t error_ = 0;
    uint32_t number_ = 0;
    std::string_view string_;
    std::vector<uint8_t> identifiers_;
};

// Why a description gave no image.
enum class CompileFault {
    None,
    BadInput,        // unusable input, or a number that does not fit
    OpenBlock,       // a block without its END_
    TooLarge,        // beyond 16 definitions, 1200 code bytes, 1512
                     // identifier bytes or 255-character strings
    BadBitList,      // a bit list with a number above 31 or a range down
    NoParts,         // no MD, LD or SERVER block (or no code at all)
};

// Compiles a description's text into its image with the stored name (such
// as "SYS_KL\ABC").  On a fault the image is empty.
CompileFault compileDescription(std::string_view text, std::string_view storedName,
                                std::vector<uint8_t>& image);
// Decodes a bit list's value code into a 32-bit mask; false for a number
// above 31, a range that does not go up, two numbers without a separator, a
// second '-' or a double-word value.
bool bitListMask(std::span<const uint8_t> values, uint32_t& mask);
// True when every count, offset and length of the image's header lies
// within its bytes and every definition within its code.
bool imageHeaderValid(std::span<const uint8_t> image);

// The image name of a description: the last letter of its extension
// replaced by 'C' (ABC.KLD gives ABC.KLC).
std::string imageNameFor(std::string_view descriptionName);

// Compiles the descriptions of "SYS_KL" whose images are missing or out of
// date and, by the catalogue's pass (mode word bits 0-2), measures (0) or
// loads (1) the images.  0, 3 an image could not be written whole, 5 no
// description or one could not be opened, 6 an image could not be
// created.  A description that cannot be compiled is reported with message
// 318 in the measuring pass and left out.
uint16_t loadDeviceDescriptions(DescriptionCatalogue& catalogue);

// ---------------------------------------------------------------------------
// The catalogue
// ---------------------------------------------------------------------------

inline constexpr uint16_t kCatalogueEntryBytes = 24;

// One 24-byte catalogue entry as the data area holds it.
struct DescriptionEntry {
    uint16_t image = 0;
    uint16_t flags = 0;  // 8 MD, 4 LD, 1 first IOD, 2 second IOD; high byte SERVER count
    uint8_t manufacturerGroup = 0;
    uint8_t typeGroup = 0;
    uint8_t versionGroup = 0;
    uint8_t mdBlock = 0;
    uint8_t ldBlock = 0;
    uint8_t iodBlock1 = 0;
    uint8_t iodBlock2 = 0;
    uint8_t serverBlock = 0;
    uint16_t manufacturerPosition = 0;
    uint16_t namePosition = 0;
    uint16_t versionPosition = 0;
    uint16_t manufacturer = 0;
    uint16_t type = 0;
    uint16_t version = 0;
};
DescriptionEntry readDescriptionEntry(const uint8_t* bytes);
void writeDescriptionEntry(const DescriptionEntry& entry, uint8_t* bytes);

// Builds one entry per loaded image, groups them and sorts them.
void buildCatalogue(DescriptionCatalogue& catalogue);
// The first entry of the catalogue; null without entries.
uint8_t* catalogueEntryBase(DescriptionCatalogue& catalogue);
// The entry (1-based) of the catalogue; null when there is none.
uint8_t* catalogueEntry(DescriptionCatalogue& catalogue, uint16_t number);
// The first entry in sorted order that matches; wildcard bits: 1 any
// manufacturer, 2 any type, 4 any version.  Null when none.
uint8_t* findDescription(uint16_t wildcards, DescriptionCatalogue& catalogue, uint16_t manufacturer,
                         uint16_t type, uint16_t version);
// The entry of the row under the cursor of the "Device version" view (the
// entry number in the row's second word); null when none.
uint8_t* currentDescriptionEntry(BusSession& session);
// Keeps byte by byte the larger string length in a column-width word.
uint16_t widenColumn(uint16_t lengths, uint16_t column);

// Moves the catalogue's cursor over the current image (requests 0x100 next
// image, 0x200 find a definition, 0x400 search the head of the DEVICE
// block, 0x500 the current definition, 0x600 collect the names of a
// statement; 0x4000 first resets the definition; 0x1000 take the number,
// 0x2000 the string lengths; the keyword in the low byte).
uint16_t navigateDescription(uint16_t request, DescriptionCatalogue& catalogue);

// Attribute lists: count, then items (keyword | kTextItem or kBitListItem).
inline constexpr uint16_t kTextItem = 0x100;
inline constexpr uint16_t kBitListItem = 0x200;
inline constexpr uint16_t kNotFound = 0x7F7F;
inline constexpr int kExtractionWords = 24;
std::span<const uint16_t> managementDeviceAttributes();
std::span<const uint16_t> logicDeviceAttributes();
std::span<const uint16_t> ioPartAttributes();
std::span<const uint16_t> ioDeviceAttributes();

// Reads the attributes of a definition (1-based; 0 scans the first 8 code
// bytes) of the catalogue's current image by a list into kinds and values
// (kExtractionWords each).  The selector's bits carry the definition in the
// high byte and the part bits; kept for the callers' use.
void extractAttributes(uint16_t selector, uint16_t definition, std::span<const uint16_t> list,
                       uint16_t* kinds, uint16_t* values, DescriptionCatalogue& catalogue);
// The same over an image of its own (tests, and the adding of a device).
void extractAttributesFrom(std::span<const uint8_t> image, uint16_t definition,
                           std::span<const uint16_t> list, uint16_t* kinds, uint16_t* values);

// Appends {field code, text, 0} to a text list (word 0 the bytes of items)
// when the string at the image position is not empty: 1, else 0.  Nothing
// is written past the list's capacity.
uint16_t appendTextItem(uint8_t fieldCode, uint16_t position, std::span<const uint8_t> image,
                        std::span<uint8_t> textList);
// Ors the low word into the target when the part flags' low four bits are
// below 4, else the high word.
void mergeBitWord(uint16_t partFlags, uint16_t& target, uint16_t low, uint16_t high);

// Adds the device chosen in the add-device views to the model.
uint16_t addDeviceFromDescription(BusSession& session);
// The same for a catalogue entry (1-based).
uint16_t addDeviceFromEntry(BusSession& session, uint16_t entryNumber);

// ---------------------------------------------------------------------------
// The bus texts
// ---------------------------------------------------------------------------

// The configurator's built-in text of an index (taken modulo 256; above
// 141 the last text).
const char* tabtxt(uint16_t index);
inline constexpr uint16_t kTabtxtCount = 142;

// The bus-load estimate of the bus (buscfg/busload.h): the cursor has the
// management device selected.  The work area holds the usage table and the
// lists of the estimate (kBusLoadWorkBytes).
uint16_t bus_last(uint8_t* workArea, DeviceCursor& cursor, BusConfigModel& model);
