// The device descriptions of "SYS_KL": the lexer and compiler of the
// description language, the image files beside the descriptions, and the
// directory pass that compiles what changed and measures or loads the
// images into the catalogue.  The image layout is at the head of
// buscfg/descriptions.h.
#include "buscfg/descriptions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "buscfg/bytes.h"
#include "platform/files.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using buscfg_bytes::wordAt;

constexpr std::array<std::string_view, kld::kKeywordCount + 1> kKeywords = {
    "",           "DEVICE",        "SERVER",      "MANUFACTURER",   "MD",           "LD",
    "IOD",        "NAME",          "VERSION_DISPLAY", "CLASS",      "INSTANCE",     "TYPE",
    "EVENT_TIMEOUT", "BYTE_TIMEOUT", "DOMAIN_TIMEOUT", "CYCLE_TIMEOUT", "BIT_TA",   "BIT_TE",
    "O_BIT",      "I_BIT",         "BIT_2P",      "BIT_T0T1",       "BIT_OFF",      "OPTION",
    "TRENNBAR",   "STECKPLATZ",    "DEVICE_OBJ_SOURCE", "VG",       "DATEI",
};

constexpr char kTextEnd = 0x1A;
constexpr int kLineEnd = '\n';

bool isNameStart(int c) { return std::isalpha(c) != 0 && c < 0x80; }
bool isNameChar(int c) { return c < 0x80 && (std::isalnum(c) != 0 || c == '_'); }

void putWord(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

bool isBitListKeyword(uint16_t keyword) {
    return keyword == kld::kBitTa || keyword == kld::kBitTe || keyword == kld::kOBit ||
           keyword == kld::kIBit || keyword == kld::kBit2p || keyword == kld::kBitT0t1 ||
           keyword == kld::kBitOff;
}

}  // namespace

// ---------------------------------------------------------------------------
// The lexer
// ---------------------------------------------------------------------------

// The character at the current position, LF at the end of the line's text
// (before CR, LF or "//"), 0x1A at the end of the text.
int DescriptionLexer::peek() const {
    if (at_ >= text_.size()) return kTextEnd;
    const char c = text_[at_];
    if (c == kTextEnd) return kTextEnd;
    if (c == '\r' || c == '\n') return kLineEnd;
    if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') return kLineEnd;
    return static_cast<unsigned char>(c);
}

void DescriptionLexer::nextLine() {
    while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != kTextEnd) ++at_;
    if (at_ < text_.size() && text_[at_] == '\n') ++at_;
}

bool DescriptionLexer::take(char c) {
    while (peek() == ' ' || peek() == '\t') ++at_;
    if (peek() != static_cast<unsigned char>(c)) return false;
    ++at_;
    return true;
}

bool DescriptionLexer::atLineEnd() {
    while (peek() == ' ' || peek() == '\t') ++at_;
    return peek() == kLineEnd || peek() == kTextEnd;
}

uint16_t DescriptionLexer::next() {
    if (error_ != 0) return error_;
    for (;;) {
        while (peek() == ' ' || peek() == '\t') ++at_;
        const int c = peek();
        if (c == kTextEnd) return error_ = kld::kEndOfText;
        if (c == kLineEnd) {
            nextLine();
            continue;
        }
        uint16_t token = kld::kBadInput;
        if (c == '"')
            token = readString();
        else if (c == '0' && at_ + 1 < text_.size() && (text_[at_ + 1] == 'x' || text_[at_ + 1] == 'X'))
            token = readHex();
        else if (c >= '0' && c <= '9')
            token = readDecimal();
        else if (isNameStart(c))
            token = readName();
        if (token >= kld::kEndOfText) error_ = token;
        return token;
    }
}

// A '"' has been read.  Accepts the characters up to the next '"' on the
// same line; without one no string is read.
uint16_t DescriptionLexer::readString() {
    size_t end = at_ + 1;
    for (;; ++end) {
        const size_t saved = at_;
        at_ = end;
        const int c = peek();
        at_ = saved;
        if (c == kLineEnd || c == kTextEnd) return kld::kBadInput;
        if (c == '"') break;
    }
    string_ = text_.substr(at_ + 1, end - at_ - 1);
    at_ = end + 1;
    return kld::kNumberToken + kld::kString;
}

// "0x" has been read.  Accepts hexadecimal digits; the significant digits
// (from the first that is not 0) choose the kind: up to 2 a byte, up to 4
// a word, up to 8 a double word.  An all-zero number counts its digits + 2.
uint16_t DescriptionLexer::readHex() {
    at_ += 2;
    size_t digits = 0;
    size_t significant = 0;
    uint32_t value = 0;
    while (std::isxdigit(peek()) != 0) {
        const int c = std::toupper(peek());
        const uint32_t digit = static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
        if (significant > 0 || digit != 0) ++significant;
        value = value << 4 | digit;
        ++digits;
        ++at_;
    }
    if (digits == 0) return kld::kBadInput;
    if (digits > 14 || significant > 8) return kld::kBadNumber;
    if (significant == 0) significant = digits + 2;
    number_ = value;
    if (significant <= 2) return kld::kNumberToken + kld::kByte;
    if (significant <= 4) return kld::kNumberToken + kld::kWord;
    return kld::kNumberToken + kld::kDouble;
}

// A decimal digit has been read.  Accepts at most 6 digits of a 16-bit
// value: a byte below 256, else a word.
uint16_t DescriptionLexer::readDecimal() {
    size_t digits = 0;
    uint32_t value = 0;
    while (peek() >= '0' && peek() <= '9') {
        if (++digits > 6) return kld::kBadNumber;
        value = value * 10 + static_cast<uint32_t>(peek() - '0');
        ++at_;
    }
    if (value > 0xFFFF) return kld::kBadNumber;
    number_ = value;
    return kld::kNumberToken + (value < 256 ? kld::kByte : kld::kWord);
}

// A letter has been read.  Accepts letters, digits and '_', read in upper
// case, at most 32 taken; "END_" written in upper case before a name makes
// its closing form.  A keyword gives its token, any other name its index
// in the identifier table (appended when new).
uint16_t DescriptionLexer::readName() {
    const size_t start = at_;
    while (isNameChar(peek())) ++at_;
    std::string_view raw = text_.substr(start, at_ - start);
    uint16_t form = 0;
    if (raw.size() > 4 && raw.substr(0, 4) == "END_" && isNameStart(static_cast<unsigned char>(raw[4]))) {
        form = kld::kEndForm;
        raw.remove_prefix(4);
    }
    std::string name(raw.substr(0, kld::kMaxNameChars));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (uint16_t k = 1; k <= kld::kKeywordCount; ++k)
        if (kKeywords[k] == name) return static_cast<uint16_t>(kld::kKeywordToken | form | k);

    uint8_t sum = 0;
    for (char c : name) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    uint16_t index = 1;
    size_t at = 0;
    while (at < identifiers_.size()) {
        const uint8_t length = identifiers_[at];
        if (length == name.size() && identifiers_[at + 1] == sum &&
            std::memcmp(&identifiers_[at + 2], name.data(), length) == 0)
            return static_cast<uint16_t>(form | index);
        at += 2u + length;
        ++index;
    }
    // The index is the token's low byte: a table of more names cannot be
    // coded.
    if (index > 0xFF) return kld::kBadNumber;
    identifiers_.push_back(static_cast<uint8_t>(name.size()));
    identifiers_.push_back(sum);
    identifiers_.insert(identifiers_.end(), name.begin(), name.end());
    return static_cast<uint16_t>(form | index);
}

// ---------------------------------------------------------------------------
// Bit lists
// ---------------------------------------------------------------------------

namespace {

// Decodes a bit list's value bytes into a 32-bit mask: n sets bit n, a-b
// the bits a to b, a word value is or-ed in as it stands.  False for a
// number above 31, a range that does not go up, two numbers without a
// separator, a second '-' or a double-word value.
bool decodeBitList(std::span<const uint8_t> values, uint32_t& mask) {
    mask = 0;
    int pending = -1;
    int rangeFrom = -1;
    bool good = true;
    auto commit = [&]() {
        if (pending >= 0) mask |= 1u << pending;
        pending = -1;
        if (rangeFrom >= 0) good = false;  // a '-' without its end
        rangeFrom = -1;
    };
    size_t at = 0;
    while (at < values.size()) {
        const uint8_t code = values[at];
        switch (code) {
            case kld::kByteCode: {
                if (at + 1 >= values.size()) return false;
                const int n = values[at + 1];
                at += 2;
                if (rangeFrom >= 0) {
                    if (n > 31 || rangeFrom >= n) return false;
                    for (int b = rangeFrom; b <= n; ++b) mask |= 1u << b;
                    rangeFrom = -1;
                    pending = -2;  // the range is done; a number may not follow
                } else {
                    if (pending != -1 || n > 31) return false;
                    pending = n;
                }
                break;
            }
            case kld::kWordCode:
                if (at + 2 >= values.size()) return false;
                mask |= static_cast<uint32_t>(values[at + 1] | values[at + 2] << 8);
                at += 3;
                break;
            case kld::kDoubleCode: return false;
            case kld::kDashCode:
                if (rangeFrom >= 0 || pending < 0) return false;
                rangeFrom = pending;
                pending = -1;
                ++at;
                break;
            case kld::kCommaCode:
            case kld::kOpenCode:
            case kld::kCloseCode:
                if (pending == -2) pending = -1;
                commit();
                ++at;
                break;
            case kld::kStringCode:
                if (at + 1 >= values.size()) return false;
                at += 2u + values[at + 1];
                break;
            default: at += 2; break;  // a name
        }
    }
    if (pending == -2) pending = -1;
    commit();
    return good;
}

}  // namespace

bool bitListMask(std::span<const uint8_t> values, uint32_t& mask) { return decodeBitList(values, mask); }

// ---------------------------------------------------------------------------
// The compiler
// ---------------------------------------------------------------------------

namespace {

struct Definition {
    uint16_t token;
    uint16_t level;
    uint16_t start;
    uint16_t end;
};

bool isNameToken(uint16_t token) { return token != 0 && token < 0x4000; }

}  // namespace

CompileFault compileDescription(std::string_view text, std::string_view storedName,
                                std::vector<uint8_t>& image) {
    image.clear();
    DescriptionLexer lexer(text);
    std::vector<uint8_t> code;
    std::vector<Definition> definitions;
    uint16_t level = 1;
    uint16_t token = 0;
    for (;;) {
        token = lexer.next();
        if (token >= kld::kEndOfText) break;
        if (!isNameToken(token)) {
            lexer.nextLine();
            continue;
        }
        const auto form = static_cast<uint8_t>((token >> 12) & 3);
        code.push_back(static_cast<uint8_t>(kld::kStatementCode + form));
        code.push_back(static_cast<uint8_t>(token));
        if (lexer.take('=')) {
            const size_t valuesFrom = code.size();
            for (;;) {
                const uint16_t value = lexer.next();
                if (value >= kld::kEndOfText) {
                    token = value == kld::kEndOfText ? kld::kBadInput : value;  // a list without its value
                    break;
                }
                if (isNameToken(value)) {
                    code.push_back(static_cast<uint8_t>(kld::kNameValueCode + form));
                    code.push_back(static_cast<uint8_t>(value));
                } else if (value == kld::kNumberToken + kld::kByte) {
                    code.push_back(kld::kByteCode);
                    code.push_back(static_cast<uint8_t>(lexer.number()));
                } else if (value == kld::kNumberToken + kld::kWord) {
                    code.push_back(kld::kWordCode);
                    putWord(code, static_cast<uint16_t>(lexer.number()));
                } else if (value == kld::kNumberToken + kld::kDouble) {
                    code.push_back(kld::kDoubleCode);
                    putWord(code, static_cast<uint16_t>(lexer.number() >> 16));
                    putWord(code, static_cast<uint16_t>(lexer.number()));
                } else {
                    if (lexer.string().size() > kld::kMaxStringChars) return CompileFault::TooLarge;
                    code.push_back(kld::kStringCode);
                    code.push_back(static_cast<uint8_t>(lexer.string().size()));
                    code.insert(code.end(), lexer.string().begin(), lexer.string().end());
                }
                if (lexer.take(',')) {
                    code.push_back(kld::kCommaCode);
                } else if (lexer.take('-')) {
                    code.push_back(kld::kDashCode);
                } else if (lexer.take('(')) {
                    code.push_back(kld::kOpenCode);
                } else if (lexer.take(')')) {
                    code.push_back(kld::kCloseCode);
                    break;
                } else {
                    break;
                }
                if (code.size() > kld::kMaxCodeBytes) return CompileFault::TooLarge;
            }
            if (token >= kld::kEndOfText) break;
            uint32_t mask = 0;
            if ((token & kld::kKeywordToken) && isBitListKeyword(token & 0xFF) &&
                !decodeBitList(std::span<const uint8_t>(code).subspan(valuesFrom), mask))
                return CompileFault::BadBitList;
        } else if (token & kld::kEndForm) {
            // The most recent open block of the same name closes.
            const uint16_t opening = token & ~kld::kEndForm;
            for (size_t i = definitions.size(); i-- > 0;) {
                if (definitions[i].token != opening || definitions[i].end != kld::kOpenEnd) continue;
                definitions[i].end = static_cast<uint16_t>(code.size());
                level = i + 1 == definitions.size() ? static_cast<uint16_t>(level - 1) : definitions[i].level;
                break;
            }
        } else {
            if (definitions.size() >= kld::kMaxDefinitions) return CompileFault::TooLarge;
            definitions.push_back({token, level, static_cast<uint16_t>(code.size()), kld::kOpenEnd});
            ++level;
        }
        if (code.size() > kld::kMaxCodeBytes) return CompileFault::TooLarge;
        if (lexer.identifiers().size() + 1 > kld::kMaxIdentifierBytes) return CompileFault::TooLarge;
        lexer.nextLine();
        lexer.resetError();
    }
    if (token == kld::kBadNumber || token == kld::kBadInput) return CompileFault::BadInput;
    if (code.size() > kld::kMaxCodeBytes || lexer.identifiers().size() + 1 > kld::kMaxIdentifierBytes)
        return CompileFault::TooLarge;
    bool hasPart = false;
    for (const Definition& d : definitions) {
        if (d.end == kld::kOpenEnd) return CompileFault::OpenBlock;
        const uint16_t keyword = (d.token & kld::kKeywordToken) ? d.token & 0xFF : 0;
        hasPart = hasPart || keyword == kld::kMd || keyword == kld::kLd || keyword == kld::kServer;
    }
    if (code.empty() || !hasPart) return CompileFault::NoParts;
    if (storedName.size() > 0xFF) return CompileFault::TooLarge;

    const auto codeOffset = static_cast<uint16_t>(kld::kImageHeaderBytes + kld::kDefinitionBytes * definitions.size() +
                                                  storedName.size());
    putWord(image, kld::kImageMagic);
    image.push_back(static_cast<uint8_t>(definitions.size()));
    image.push_back(static_cast<uint8_t>(storedName.size()));
    for (int i = 0; i < 3; ++i) putWord(image, kld::kImageFiller);
    putWord(image, codeOffset);
    putWord(image, static_cast<uint16_t>(code.size()));
    putWord(image, static_cast<uint16_t>(lexer.identifiers().size() + 1));
    for (const Definition& d : definitions) {
        putWord(image, d.token);
        putWord(image, d.level);
        putWord(image, d.start);
        putWord(image, d.end);
    }
    image.insert(image.end(), storedName.begin(), storedName.end());
    image.insert(image.end(), code.begin(), code.end());
    image.insert(image.end(), lexer.identifiers().begin(), lexer.identifiers().end());
    image.push_back(0);
    return CompileFault::None;
}

bool imageHeaderValid(std::span<const uint8_t> image) {
    if (image.size() < kld::kImageHeaderBytes || wordAt(image, 0) != kld::kImageMagic) return false;
    const uint16_t definitions = image[2];
    const uint16_t nameLength = image[3];
    const uint16_t codeOffset = wordAt(image, 10);
    const uint16_t codeLength = wordAt(image, 12);
    const uint16_t identifierLength = wordAt(image, 14);
    if (definitions > kld::kMaxDefinitions || identifierLength == 0) return false;
    if (codeOffset != kld::kImageHeaderBytes + kld::kDefinitionBytes * definitions + nameLength) return false;
    if (static_cast<size_t>(codeOffset) + codeLength + identifierLength != image.size()) return false;
    for (uint16_t i = 0; i < definitions; ++i) {
        const size_t at = kld::kImageHeaderBytes + kld::kDefinitionBytes * i;
        const uint16_t start = wordAt(image, at + 4);
        const uint16_t end = wordAt(image, at + 6);
        if (start > codeLength || end > codeLength || start > end) return false;
    }
    return true;
}

std::string imageNameFor(std::string_view descriptionName) {
    std::string name(descriptionName);
    if (!name.empty()) name.back() = 'C';
    return name;
}

// ---------------------------------------------------------------------------
// The directory pass
// ---------------------------------------------------------------------------

namespace {

constexpr const char* kDescriptionFolder = "SYS_KL";
constexpr const char* kStoredNamePrefix = "SYS_KL\\";

bool readWholeFile(const std::string& path, uint32_t limit, std::vector<uint8_t>& bytes) {
    plat::OpenFile file(plat::fileOpen(path, plat::kOpenRead));
    if (!file.isOpen()) return false;
    const int64_t size = plat::fileSize(file.handle());
    if (size < 0 || size > static_cast<int64_t>(limit)) return false;
    bytes.resize(static_cast<size_t>(size));
    return size == 0 || plat::readExactly(file.handle(), bytes.data(), bytes.size());
}

// An image whose header holds together and that describes at least one
// MD, LD or SERVER block.
bool imageUsable(std::span<const uint8_t> image) {
    if (!imageHeaderValid(image)) return false;
    for (uint16_t i = 0; i < image[2]; ++i) {
        const uint16_t token = wordAt(image, kld::kImageHeaderBytes + kld::kDefinitionBytes * i);
        if ((token & 0xF000) != kld::kKeywordToken) continue;
        const uint16_t keyword = token & 0xFF;
        if (keyword == kld::kMd || keyword == kld::kLd || keyword == kld::kServer) return true;
    }
    return false;
}

}  // namespace

uint16_t loadDeviceDescriptions(DescriptionCatalogue& catalogue) {
    const uint16_t pass = catalogue.modeWord & 7;
    char folder[kPathBufferSize];
    char pattern[kPathBufferSize];
    if (!programFilePath(folder, kDescriptionFolder)) return 5;
    if (!programFilePath(pattern, (std::string(kDescriptionFolder) + "/*.KLD").c_str())) return 5;

    uint16_t result = 0;
    uint32_t imageBytes = 0;
    uint16_t count = 0;
    bool full = false;
    const uint32_t capacity = std::min<uint32_t>(catalogue.dataCapacity, 0xFFFF);
    if (pass == 1 && (catalogue.dataArea == nullptr || capacity < 2)) {
        showMessage(kMsgLine, msg::kNoMemory);
        return 0;
    }

    FileContext search;
    initFileContext(search, pattern);
    uint16_t found = findFirstFile(search);
    if (found == 2) result = 5;
    for (; found != 2 && !full; found = findNextFile(search)) {
        const std::string name = search.found.name;
        if (found == 1) {
            // An empty description describes nothing.
            if (pass == 0) showMessage(kMsgLine, msg::kFileDamaged, name.c_str());
            continue;
        }
        const std::string descriptionPath = std::string(folder) + "/" + name;
        const std::string imagePath = std::string(folder) + "/" + imageNameFor(name);

        // The image is current when it took the description's time of last
        // writing to the part of a second: an edit within the second of the
        // last compile counts as a change.
        std::vector<uint8_t> image;
        plat::FileEntry described;
        plat::FileEntry compiled;
        const bool current = plat::fileStatus(descriptionPath, described) && plat::fileStatus(imagePath, compiled) &&
                             compiled.size != 0 && compiled.writeTime == described.writeTime &&
                             compiled.writeTimeNanoseconds == described.writeTimeNanoseconds &&
                             readWholeFile(imagePath, 0xFFFF, image) && imageUsable(image);
        if (!current) {
            std::vector<uint8_t> text;
            if (!readWholeFile(descriptionPath, kld::kMaxDescriptionBytes, text)) {
                // A description that cannot be read whole is damaged, or
                // could not be opened at all: that ends the pass.
                if (!plat::fileExists(descriptionPath)) {
                    result = 5;
                    break;
                }
                if (pass == 0) showMessage(kMsgLine, msg::kFileDamaged, name.c_str());
                continue;
            }
            const std::string stem = name.substr(0, name.rfind('.'));
            const std::string_view body(reinterpret_cast<const char*>(text.data()), text.size());
            if (compileDescription(body, kStoredNamePrefix + stem, image) != CompileFault::None) {
                if (pass == 0) showMessage(kMsgLine, msg::kFileDamaged, name.c_str());
                continue;
            }
            // The image replaces the old one only when written whole, and
            // takes the times the description had before it was read, so
            // that it counts as current until the description changes.
            plat::ReplacementFile file;
            if (file.create(imagePath) != 0) {
                result = 6;
            } else if (file.write(image.data(), image.size()) != 0 || file.commit() != 0) {
                result = 3;
            } else {
                plat::setFileTimes(imagePath, described);
            }
        }
        if (pass == 0) {
            imageBytes += static_cast<uint32_t>(image.size());
            ++count;
            continue;
        }
        // Loading: the image, and behind all images two zero bytes and one
        // entry per image, must stay within the measured capacity.
        const uint32_t need = imageBytes + static_cast<uint32_t>(image.size()) + 2 +
                              kCatalogueEntryBytes * (static_cast<uint32_t>(count) + 1);
        if (need > capacity) {
            showMessage(kMsgLine, msg::kNoMemory);
            full = true;
            break;
        }
        std::memcpy(catalogue.dataArea + imageBytes, image.data(), image.size());
        imageBytes += static_cast<uint32_t>(image.size());
        ++count;
    }
    findCloseFile(search);

    if (pass == 0) {
        catalogue.definitionIndex = static_cast<uint16_t>(std::min<uint32_t>(imageBytes + 2, 0xFFFF));
        catalogue.valuePosition = static_cast<uint16_t>(std::min<uint32_t>(kCatalogueEntryBytes * count, 0xFFFF));
        catalogue.dataCapacity = imageBytes + 2 + kCatalogueEntryBytes * static_cast<uint32_t>(count);
        catalogue.descriptionCount = count;
        return result;
    }
    catalogue.dataArea[imageBytes] = 0;
    catalogue.dataArea[imageBytes + 1] = 0;
    catalogue.entriesOffset = static_cast<uint16_t>(imageBytes + 2);
    catalogue.descriptionCount = count;
    catalogue.entriesEnd = static_cast<uint16_t>(catalogue.entriesOffset + kCatalogueEntryBytes * count);
    buildCatalogue(catalogue);
    return result;
}
