// The program file header, the paths of project, program and block files,
// and block names.
#include "shell/paths.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "shell/messages.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/ui.h"

namespace {

constexpr char kSeparator = '/';
constexpr std::size_t kMaxLength = kPathMaxLength;
constexpr std::size_t kEllipsisKeep = kMaxLength - 3;  // characters beside "..."

// Three characters per program kind 0-3; '.' leaves a blank.
constexpr char kKindLetters[] = "   K31FS.ST.";

const char* projectPathOf(const SessionRecord& session) {
    if (session.projectPath == nullptr || session.projectPath[0] == '\0') return nullptr;
    return session.projectPath;
}

// Puts base into destination, or refuses (message 40, destination empty)
// when it alone is longer than a path may be.
uint16_t startPath(char* destination, const char* base) {
    destination[0] = '\0';
    return appendPathLimited(destination, base);
}

}  // namespace

void formatFileHeader(const BlockContext* context, const SessionRecord& session,
                      char header[kFileHeaderSize]) {
    std::memset(header, ' ', kFileHeaderSize);
    const unsigned version = session.versionWord;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02u", ((version >> 8) & 0xFF) % 100);
    header[0] = digits[0];
    header[1] = digits[1];
    header[2] = "0123456789ABCDEF"[(version >> 4) & 0xF];
    header[3] = '0';
    if (g_programKind <= 3) {
        for (int i = 0; i < 3; ++i) {
            const char letter = kKindLetters[3 * g_programKind + i];
            if (letter != '.') header[8 + i] = letter;
        }
    }
    if (context != nullptr && context->image != nullptr) {
        // Header word 8 is the code word of unit 4.
        const uint16_t stamp = context->image[4].code;
        if (stamp < 32768) {
            char text[8];
            std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(stamp));
            std::memcpy(header + 27, text, 5);
        }
    }
}

std::array<uint8_t, kFileHeaderSize> fileHeaderBytes(const SessionRecord& session) {
    char text[kFileHeaderSize];
    formatFileHeader(nullptr, session, text);
    std::array<uint8_t, kFileHeaderSize> header;
    std::memcpy(header.data(), text, kFileHeaderSize);
    return header;
}

uint16_t writeFileHeader(int handle, const BlockContext* context, const SessionRecord& session) {
    char header[kFileHeaderSize];
    formatFileHeader(context, session, header);
    if (plat::fileSeek(handle, 0, 0) != 0) return 0;
    return plat::fileWrite(handle, header, sizeof header) == static_cast<int>(sizeof header) ? 1 : 0;
}

uint16_t readFileHeader(int handle, char* buffer) {
    const int count = plat::fileRead(handle, buffer, kFileHeaderSize);
    if (count < 0) {
        buffer[0] = '\0';
        return 0;
    }
    buffer[count] = '\0';
    return 1;
}

uint16_t appendPathLimited(char* destination, const char* text) {
    const std::size_t have = std::strlen(destination);
    const std::size_t add = std::strlen(text);
    if (have + add <= kMaxLength) {
        std::memcpy(destination + have, text, add + 1);
        return 1;
    }
    // Too long: the path is not built.  The message shows a shortened form
    // of it, marked with "...", for the user to see which path it was.
    std::string shown;
    if (add <= kEllipsisKeep) {
        shown.assign(destination, kEllipsisKeep - add);
        shown += "...";
        shown += text;
    } else {
        shown = std::string(destination) + text;
        shown.resize(kEllipsisKeep);
        shown += "...";
    }
    destination[0] = '\0';
    showMessage(kMsgLine, msg::kPathTooLong, shown.c_str());
    return 0;
}

uint16_t projectFilePath(const SessionRecord& session, char* destination, const char* name) {
    const char* project = session.projectPath != nullptr ? session.projectPath : "";
    if (!startPath(destination, project)) return 0;
    std::string rest;
    const std::size_t length = std::strlen(destination);
    if (length != 0 && destination[length - 1] != kSeparator) rest += kSeparator;
    rest += name;
    return appendPathLimited(destination, rest.c_str());
}

uint16_t programFilePath(char* destination, const char* name) {
    if (!startPath(destination, getProgramDirectoryText())) return 0;
    const std::string rest = std::string(1, kSeparator) + name;
    return appendPathLimited(destination, rest.c_str());
}

uint16_t programFilePathWithExt(char* destination, const char* name, const char* extension) {
    if (!programFilePath(destination, name)) return 0;
    const std::string rest = std::string(".") + extension;
    return appendPathLimited(destination, rest.c_str());
}

uint16_t blockFilePath(const SessionRecord& session, char* destination, const char* blockName) {
    if (!projectFilePath(session, destination, blockName)) return 0;
    return appendPathLimited(destination, ".BIN");
}

uint16_t commentFilePath(char* destination, const char* extension) {
    if (!programFilePath(destination, "K31KOM.")) return 0;
    return appendPathLimited(destination, extension);
}

uint16_t allocationListPath(const SessionRecord& session, char* destination, const char* name) {
    if (projectPathOf(session) == nullptr) return 0;
    if (!projectFilePath(session, destination, name)) return 0;
    const std::size_t length = std::strlen(destination);
    if (length >= 4 && destination[length - 4] == '.') return 1;
    return appendPathLimited(destination, ".ZWL");
}

uint16_t projectBareName(const char* projectPath, char* destination) {
    std::string directory = projectPath != nullptr ? projectPath : "";
    if (!directory.empty() && directory.back() == kSeparator) directory.pop_back();
    const std::size_t slash = directory.rfind(kSeparator);
    std::string name = slash == std::string::npos ? directory : directory.substr(slash + 1);
    constexpr std::size_t kLength = kProjectNameLength;
    if (name.size() > kLength) name.resize(kLength);
    if (name.size() == kLength && name.back() == ' ') name.back() = '_';
    for (char& c : name) c = static_cast<char>(toUpperAscii(static_cast<unsigned char>(c)));
    std::memcpy(destination, name.c_str(), name.size() + 1);
    return static_cast<uint16_t>(name.size());
}

uint16_t projectNamedFilePath(const SessionRecord& session, char* destination, const char* extension) {
    const char* project = projectPathOf(session);
    if (project == nullptr) return kNoProjectName;
    char name[kProjectNameSize];
    const uint16_t length = projectBareName(project, name);
    if (length == 0) return kNoProjectName;
    std::string directory = project;
    if (directory.back() == kSeparator) directory.pop_back();
    std::string rest = std::string(1, kSeparator) + name;
    if (extension != nullptr && extension[0] != '\0') {
        rest += '.';
        for (const char* e = extension; *e != '\0'; ++e)
            rest += static_cast<char>(toUpperAscii(static_cast<unsigned char>(*e)));
    }
    if (!startPath(destination, directory.c_str())) return kNoProjectName;
    if (!appendPathLimited(destination, rest.c_str())) return kNoProjectName;
    // An existing file of the name in another case keeps its own name; it
    // differs from the built path only in case, so it fits as well.
    std::string found;
    if (plat::locateFile(destination, found) && found.size() <= kMaxLength)
        std::memcpy(destination, found.c_str(), found.size() + 1);
    return length;
}

namespace {

// The letter of a block type code (the high byte of an identity word):
// O, F, P, S, D, or '?' for any other value.
char letterOfTypeCode(unsigned code) {
    switch (code) {
        case 0x80: return 'O';
        case 0x40: return 'F';
        case 0x20: return 'P';
        case 0x10: return 'S';
        case 0x08: return 'D';
        default: return '?';
    }
}

// The type code of a name's first letter, in either case; 0 for another.
uint8_t typeCodeOfLetter(char letter) {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'D': return 0x08;
        case 'F': return 0x40;
        case 'O': return 0x80;
        case 'P': return 0x20;
        case 'S': return 0x10;
        default: return 0;
    }
}

// The number of a block name: the decimal number from its third character
// on (leading blanks and a sign taken, digits up to the first non-digit);
// a name shorter than that has the number 0.  The second character is not
// looked at.  A negative number, or one above `limit`, gives false.
bool numberOfName(const char* text, unsigned limit, unsigned& number) {
    number = 0;
    if (text[0] == '\0' || text[1] == '\0') return true;
    const char* p = text + 2;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        number = number * 10 + static_cast<unsigned>(*p++ - '0');
        if (number > limit) return false;
    }
    return !(negative && number != 0);
}

// Writes "<letter>B???" and a terminating zero, with the number as three
// zero-padded digits in place of "???" when it has at most three digits.
void putBlockName(char letter, unsigned number, bool withNumber, char* destination) {
    std::memcpy(destination, "?B???", 6);
    destination[0] = letter;
    if (!withNumber || number >= 1000) return;
    destination[2] = static_cast<char>('0' + number / 100);
    destination[3] = static_cast<char>('0' + number / 10 % 10);
    destination[4] = static_cast<char>('0' + number % 10);
}

}  // namespace

uint16_t parseBlockName(const char* text) {
    const uint8_t code = typeCodeOfLetter(text[0]);
    if (code == 0) return 0;
    unsigned number = 0;
    if (!numberOfName(text, 255, number)) return 0;
    return static_cast<uint16_t>(code << 8 | number);
}

void formatBlockName(uint16_t identity, char* destination) {
    // Low 11 bits all set: no number; otherwise the low 10 bits.
    putBlockName(letterOfTypeCode(identity >> 8), identity & 0x3FFu, (identity & 0x7FF) != 0x7FF,
                 destination);
}

void makeBlockName(uint16_t typeCode, uint16_t number, char* destination) {
    putBlockName(letterOfTypeCode(typeCode & 0xFF), number, number != 0xFFFF, destination);
}

void blockCodeFromLetter(const char* name, uint16_t& typeCode, uint16_t& number) {
    typeCode = typeCodeOfLetter(name[0]);
    unsigned value = 0;
    // The number as it stands: a file name's number above 255 stays above
    // it, so that it never matches a block's number byte.  One that is
    // negative or does not fit a word is no block number at all.
    number = numberOfName(name, 0xFFFE, value) ? static_cast<uint16_t>(value) : 0xFFFF;
}

uint16_t mapYesNoKey(uint16_t key) {
    switch (key) {
        case 'Y': case 'y': return 0;
        case 'N': case 'n': return 1;
        default: return key;
    }
}
