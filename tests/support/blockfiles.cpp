/*
 * Composes block, segment and comment files for tests as vectors of 16-bit words or byte strings,
 * and sets up the records and directories in which the tests use them. A block image starts as a
 * header, gets its declarations and statements appended and is then sealed, which fills in the
 * length and the sums; sealing has to come after the last change. The header length and the check
 * word follow the program kind in force, so the kind must be set before an image is built and stay
 * the same until it is sealed. For golden comparisons, a saved file is first freed of its time
 * stamp and given a matching check word.
 */
#include "blockfiles.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/memory.h"
#include "programkind.h"
#include "shell/checkwords.h"
#include "stlblock.h"
#include "ui/runstate.h"
#include "testsupport.h"

namespace testing_support {

void appendWord(std::string& out, uint16_t word) {
    out += static_cast<char>(word & 0xFF);
    out += static_cast<char>(word >> 8);
}

// at() throws when the word reaches past the end, so a file that is too short fails the test
// instead of giving stray values.
uint16_t wordAt(const std::string& bytes, size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(offset)) |
                                 static_cast<uint8_t>(bytes.at(offset + 1)) << 8);
}

std::string fileHeader(uint16_t kind, int stamp) {
    std::string header = "04A0    ";
    header += kind == 2 ? "FS " : kind == 3 ? "ST " : "   ";
    header += std::string(16, ' ');
    if (stamp < 0) {
        header += "     ";
    } else {
        char digits[16];
        // The remainder keeps the stamp to five digits, and with them the header to 8 + 3 + 16 + 5
        // = 32 bytes: 123456 is written as "23456".
        std::snprintf(digits, sizeof digits, "%05d", stamp % 100000);
        header += digits;
    }
    return header;
}

std::vector<uint16_t> blockHeader(uint8_t flags, uint8_t count, uint16_t identity, uint16_t word8,
                                  const char* name) {
    // A unit is two words. The name ends in word 13, so the header must be at least seven units
    // long.
    std::vector<uint16_t> words(2 * static_cast<size_t>(g_headerUnits), 0);
    words[0] = 0x5A5A;
    words[1] = 0xA5A5;
    words[2] = static_cast<uint16_t>(flags | count << 8);
    words[3] = identity;
    words[8] = word8;
    char padded[8];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, name, std::min<size_t>(std::strlen(name), 8));
    // The first character of each pair goes into the high byte: "AB" becomes 0x4142 and, written
    // low byte first, stands in the file as "BA". Names shorter than 8 characters are filled with
    // blanks, longer ones cut.
    for (int i = 0; i < 4; ++i)
        words[10 + i] = static_cast<uint16_t>(static_cast<uint8_t>(padded[2 * i]) << 8 |
                                              static_cast<uint8_t>(padded[2 * i + 1]));
    return words;
}

// Fail-safe: fail-safe block 0x80, required 0x04, and 0x10 for a program
// block or 0x03 for a data block.  Standard: 0x40, and 0x10 for a program
// block or 0x04 (with the type bit 0x08 in word 3) for a data block.
uint8_t programBlockFlags(uint16_t kind) { return kind == 2 ? 0x94 : 0x50; }
uint8_t dataBlockFlags(uint16_t kind) { return kind == 2 ? 0x87 : 0x44; }

// The order matters: the length and the parameter sum are stored first, because the check word in
// word 5 is taken over the finished image. Changing a word afterwards calls for sealing again.
void sealImage(std::vector<uint16_t>& words, bool dataBlock) {
    words[9] = static_cast<uint16_t>(words.size() / 2);
    // A header of nine units is what marks the fail-safe kind here; the kind itself is not passed
    // in.
    const bool failSafe = g_headerUnits == 9;
    if (!dataBlock) {
        uint16_t sum = 0;
        const unsigned count = words[2] >> 8;
        for (unsigned i = 1; i <= count; ++i) {
            // Declarations follow the header at four words each, and the high byte of word 2 tells
            // how many there are. Counting from 1 makes the position a weight, so swapped
            // declarations generally give another sum: the words 2, 3, 4, 5 yield 2 x 4 + 4 x 3 +
            // 5 = 25 in first place and 50 in second.
            const size_t at = 2 * static_cast<size_t>(g_headerUnits) + 4 * (i - 1);
            sum = static_cast<uint16_t>(
                sum + (words[at] * words[at + 2] + 4 * words[at + 1] + words[at + 3]) * i);
        }
        words[4] = sum;
    } else if (!failSafe) {
        // A fail-safe data block does not come here and keeps the word 4 that its caller put in.
        words[4] = 0;
    }
    words[5] = 0;
    words[5] = failSafe ? crcBlock(words.data(), words.size())
                        : wordSumBlock(words.data(), words.size());
}

std::string blockFile(uint16_t kind, const std::vector<uint16_t>& words, const std::string& tail) {
    std::string bytes = fileHeader(kind);
    for (uint16_t w : words) appendWord(bytes, w);
    return bytes + tail;
}

std::vector<uint16_t> parameterDeclaration(uint8_t dataType, uint8_t side, const char* name,
                                           uint16_t second) {
    char padded[4];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, name, std::min<size_t>(std::strlen(name), 4));
    auto pair = [&](int i) {
        return static_cast<uint16_t>(static_cast<uint8_t>(padded[i]) << 8 |
                                     static_cast<uint8_t>(padded[i + 1]));
    };
    // With type 4, side 1 and the name "AB", the words are 0x0104, second, 0x4142 and 0x2020, the
    // last being the two blanks that fill the name.
    return {static_cast<uint16_t>(dataType | side << 8), second, pair(0), pair(2)};
}

std::vector<uint16_t> programImage(uint16_t identity,
                                   const std::vector<std::vector<uint16_t>>& declarations,
                                   const std::vector<Unit>& statements, uint16_t word8,
                                   const char* name, uint8_t flags) {
    // Flags of 0 stand for the usual ones of the kind, so a flag byte of 0 itself cannot be asked
    // for. Each declaration must have exactly four words, since sealImage steps through them by
    // four.
    std::vector<uint16_t> words =
        blockHeader(flags != 0 ? flags : programBlockFlags(g_programKind),
                    static_cast<uint8_t>(declarations.size()), identity, word8, name);
    for (const auto& d : declarations) words.insert(words.end(), d.begin(), d.end());
    for (const Unit& u : statements) {
        words.push_back(u.code);
        words.push_back(u.operand);
    }
    sealImage(words, false);
    return words;
}

// Unit u has its 16 bytes at 16 x (u - d). With nine header units d is 2, so the text of unit 9
// starts at byte 112. Neither units nor first may be below d, and a text may have at most 16
// characters, as a longer one would run into the next slot.
std::string statementTexts(size_t units, size_t first, const std::vector<std::string>& texts) {
    const size_t d = g_headerUnits - 7;
    std::string bytes(16 * (units - d), '\0');
    for (size_t i = 0; i < texts.size(); ++i)
        bytes.replace(16 * (first + i - d), texts[i].size(), texts[i]);
    return bytes;
}

std::string segmentFile(uint16_t kind, const std::vector<SegmentRecord>& records) {
    std::string bytes = fileHeader(kind);
    for (const SegmentRecord& r : records) {
        appendWord(bytes, r.code);
        appendWord(bytes, r.operand);
        // Adding 16 zeros before cutting to 16 bytes both pads short texts and shortens long ones.
        bytes += (r.text + std::string(16, '\0')).substr(0, 16);
    }
    return bytes;
}

std::string maskedBlockFile(std::string bytes, uint16_t programKind) {
    // The check words measure the block against the header length of its
    // kind.
    ProgramKindScope kind(programKind);
    auto checkWord = [programKind](const std::vector<uint16_t>& image) {
        return programKind == kFs ? crcBlock(image.data(), image.size())
                                  : wordSumBlock(image.data(), image.size());
    };
    constexpr size_t kFileHeader = 32;
    std::vector<uint16_t> words;
    // Two bytes are needed for a word, so a single odd byte at the end is left out here but stays
    // in the returned bytes.
    for (size_t at = kFileHeader; at + 1 < bytes.size(); at += 2) words.push_back(wordAt(bytes, at));
    EXPECT_GE(words.size(), 10u) << "block file too short";
    if (words.size() < 10) return bytes;
    // The block ends at its length word; the statement texts and comments
    // behind it are not part of the check word.
    words.resize(std::min<size_t>(words.size(), 2 * static_cast<size_t>(words[9])));
    // Compared while the saved stamp is still in place; once words 6 and 7 are cleared, a wrongly
    // saved check word could no longer be noticed.
    EXPECT_EQ(words[5], checkWord(words)) << "check word as saved";
    words[5] = words[6] = words[7] = 0;
    words[5] = checkWord(words);
    // Only the three changed words go back into the file, so the texts and comments behind the
    // block remain as saved and are compared too.
    for (size_t w : {5, 6, 7}) {
        bytes[kFileHeader + 2 * w] = static_cast<char>(words[w] & 0xFF);
        bytes[kFileHeader + 2 * w + 1] = static_cast<char>(words[w] >> 8);
    }
    return bytes;
}

namespace {
std::string goldenPath(const std::string& folder, const std::string& name) {
    return std::string(ZLKVG_SOURCE_DIR) + "/tests/" + folder + "/golden/" + name;
}
}  // namespace

std::string golden(const std::string& name) { return readFile(goldenPath("shell", name)); }

void expectGolden(const std::string& name, const std::string& bytes) {
    expectGoldenIn("shell", name, bytes);
}

void expectGoldenIn(const std::string& folder, const std::string& name, const std::string& bytes) {
    const std::string path = goldenPath(folder, name);
    // Only the presence of the variable counts, so even the value 0 turns writing on. The
    // comparison below still runs and reads the new file back, which shows a write that did not
    // succeed.
    if (std::getenv("ZLKVG_WRITE_GOLDEN") != nullptr) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr) << path;
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    EXPECT_EQ(readFile(path), bytes) << path;
}

std::string commentEntry(uint16_t number, const std::string& label, const std::string& text) {
    // Room for '@', five digits, a blank and the closing zero; 65535, the largest number, just
    // fits.
    char head[8];
    std::snprintf(head, sizeof head, "@%05u ", static_cast<unsigned>(number));
    std::string entry = head;
    entry += (label + std::string(14, ' ')).substr(0, 14);
    for (char c : text) {
        entry += c;
        if (c == '@') entry += '@';
    }
    return entry;
}

std::string commentIndex(const std::string& file) {
    // The map puts the numbers in ascending order. When a number occurs twice, the later entry
    // replaces the earlier one and the count includes it once.
    std::map<uint16_t, uint32_t> entries;
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] != '@') continue;
        // A doubled '@' belongs to the text. Both characters are skipped, as the second would
        // otherwise be taken for the start of an entry.
        if (i + 1 < file.size() && file[i + 1] == '@') {
            ++i;
            continue;
        }
        size_t end = i + 1;
        unsigned number = 0;
        while (end < file.size() && file[end] >= '0' && file[end] <= '9')
            number = number * 10 + static_cast<unsigned>(file[end++] - '0');
        // The offset is that of the first byte after the digits: "@00012 " at the start of the
        // file gives number 12 and offset 6.
        entries[static_cast<uint16_t>(number)] = static_cast<uint32_t>(end);
        // The loop's own increment then continues at end, so an '@' directly behind the digits is
        // still examined.
        i = end - 1;
    }
    std::string index;
    appendWord(index, static_cast<uint16_t>(entries.size()));
    // The 32-bit offset is stored as two words, the low one first: 0x00012345 becomes 0x2345 and
    // 0x0001.
    for (const auto& [number, offset] : entries) {
        appendWord(index, number);
        appendWord(index, static_cast<uint16_t>(offset & 0xFFFF));
        appendWord(index, static_cast<uint16_t>(offset >> 16));
    }
    return index;
}

namespace {
// Throws when there is no memory, so that the set-up ends there and the test fails instead of
// running on null arrays.
template <class T>
void allocateArray(T*& pointer, size_t bytes) {
    pointer = static_cast<T*>(plat::allocateZeroed(bytes));
    if (pointer == nullptr) throw std::bad_alloc();
}
}  // namespace

void BlockFileFixture::SetUp() {
    // Has to run first, because the lines below use the frame and the directory that the base
    // fixture provides.
    ScreenFixture::SetUp();
    StartBlock& sb = frame.startBlock;
    // The three directory paths share one buffer, kPathSize bytes apart.
    sb.programDirectory = frame.directories;
    sb.startDirectory = frame.directories + kPathSize;
    sb.secondDirectory = frame.directories + 2 * kPathSize;
    g_startBlock = &sb;
    BlockContext& bc = sb.blockContext;
    SessionRecord& sr = sb.sessionRecord;
    allocateArray(bc.workArea, kWorkAreaBytes);
    allocateArray(bc.image, kImageUnits * sizeof(Statement));
    allocateArray(bc.statementTexts, kStatementSlots * 16);
    allocateArray(bc.labelNames, kLabelSlots * 16);
    allocateArray(bc.labelNumbers, kLabelSlots * sizeof(uint16_t));
    allocateArray(bc.operandWords, kAllocationSlots * sizeof(uint16_t));
    allocateArray(bc.longTextIndex, kAllocationSlots * sizeof(int16_t));
    // Bytes of 0xFF make every 16-bit entry -1, meaning no long text; the zeros from the
    // allocation would name record 0.
    std::memset(bc.longTextIndex, 0xFF, kAllocationSlots * sizeof(int16_t));
    allocateArray(bc.sectionTable, kSectionTableWords * sizeof(uint16_t));
    allocateArray(bc.statementFields, kStatementSlots * 5);
    allocateArray(bc.statementKinds, kStatementSlots * 4);
    char* printTexts = nullptr;
    // One allocation holds all print texts and the pointers are set into it, so the block as a
    // whole belongs to printTexts[0] and the others must not be released singly.
    allocateArray(printTexts, kPrintTextCount * kPrintTextSize);
    for (int i = 0; i < kPrintTextCount; ++i) sr.printTexts[i] = printTexts + i * kPrintTextSize;
    allocateArray(sr.printerFile, kPathSize);
    allocateArray(sr.projectPath, kPathSize);
    allocateArray(sr.rememberedProjectPath, kPathSize);
    allocateArray(sr.lastBlockName, kLastBlockNameSize);
    // These need -1 because 0 is a possible index and a valid file descriptor.
    bc.markedSegment = -1;
    bc.longTextFile = -1;
    // The end mark in the first slot makes the label table empty.
    bc.labelNumbers[0] = kLabelEndMark;
    sr.versionWord = 0x04A0;
    sr.allocationTableOpen = 1;

    project_ = dir.file("PROJ");
    std::filesystem::create_directory(project_);
    std::strcpy(sr.projectPath, project_.c_str());
}

void BlockFileFixture::writeProjectFile(const std::string& name, const std::string& bytes) const {
    writeWholeFile(projectFile(name), bytes);
}

// The folder, project_ and the session's path have to change together: the helpers here find files
// through project_, the session's users through projectPath.
void BlockFileFixture::renameProjectFolder(const std::string& folder) {
    const std::string moved = dir.file(folder);
    std::filesystem::rename(project_, moved);
    project_ = moved;
    std::strcpy(frame.startBlock.sessionRecord.projectPath, project_.c_str());
}

std::string BlockFileFixture::readProjectFile(const std::string& name) const {
    return readFile(projectFile(name));
}

bool BlockFileFixture::projectFileExists(const std::string& name) const {
    return std::filesystem::exists(projectFile(name));
}

std::vector<std::pair<std::string, std::string>> BlockFileFixture::allFiles() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        if (entry.is_regular_file())
            files.emplace_back(entry.path().string(), readFile(entry.path().string()));
    // Directory iteration has no fixed order; sorting by path lets two listings be compared
    // directly.
    std::sort(files.begin(), files.end());
    return files;
}

void BlockFileFixture::nameBlock(const char* name) {
    std::strcpy(frame.startBlock.sessionRecord.lastBlockName, name);
}

void BlockFileFixture::putProgramBlock(const char* name, uint16_t identity,
                                       const std::vector<Statement>& statements, uint8_t flags,
                                       uint16_t word1) {
    std::vector<Statement> image = stlImage(statements, {}, flags, identity);
    // The operand of unit 0 is header word 1, so a value other than 0xA5A5 gives a block whose
    // second magic word is wrong. It is replaced before the image goes into the context.
    image[0].operand = word1;
    putImage(context(), image);
    nameBlock(name);
}

}  // namespace testing_support
