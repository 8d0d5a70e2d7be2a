// Block files, comment files, comment indexes and segment files written
// byte by byte from their layouts, saved block files masked for and
// compared with the golden files, a counter of the opens
// of a file, and a fixture with the run-time records, a program directory
// and a project directory for the tests that read and save them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screenfixture.h"
#include "shell/records.h"

namespace testing_support {

// ---------------------------------------------------------------------------
// Bytes of the files
// ---------------------------------------------------------------------------

void appendWord(std::string& out, uint16_t word);
// The little-endian word at a byte offset.
uint16_t wordAt(const std::string& bytes, size_t offset);

// The 32-byte program file header of version 04A0: "04A0", four blanks,
// "FS " or "ST " by the kind, blanks, and the stamp as five digits at byte
// 27 (blanks for a stamp below 0).
std::string fileHeader(uint16_t kind, int stamp = -1);

// A block header of the program kind in force (g_headerUnits units): the
// magic words, word 2 = flags | count << 8, word 3 the identity, word 8 and
// the name (8 characters in controller order); words 4, 5 and 9 are set by
// sealImage.
std::vector<uint16_t> blockHeader(uint8_t flags, uint8_t count, uint16_t identity,
                                  uint16_t word8 = 0, const char* name = "");
// Flags that make a valid header of the kind: a program block or a data
// block.
uint8_t programBlockFlags(uint16_t kind);
uint8_t dataBlockFlags(uint16_t kind);
// Word 9 from the size, word 4 the parameter check sum of a program
// block's declarations (each (d0 x d2 + 4 x d1 + d3) x its position), and
// word 5 the check word of the program kind in force.  A standard data
// block gets words 4 and 5 = 0.
void sealImage(std::vector<uint16_t>& words, bool dataBlock);

// A whole block file: the file header without stamp, the words, then the
// bytes that follow them (statement texts, comments).
std::string blockFile(uint16_t kind, const std::vector<uint16_t>& words,
                      const std::string& tail = std::string());

// Statement units: code word, operand word.
struct Unit {
    uint16_t code;
    uint16_t operand;
};

// A parameter declaration of four words: the data type in the low byte
// and the parameter kind (1 left, 2 right) in the high byte of the first,
// a second word, and the name's four characters in controller order.
std::vector<uint16_t> parameterDeclaration(uint8_t dataType, uint8_t side, const char* name,
                                           uint16_t second = 0);

// A program block of the kind in force: header (the flags of a program
// block of the kind, or those given), declarations (four words each) and
// statements, sealed with its length and check words.
std::vector<uint16_t> programImage(uint16_t identity,
                                   const std::vector<std::vector<uint16_t>>& declarations,
                                   const std::vector<Unit>& statements, uint16_t word8 = 0,
                                   const char* name = "", uint8_t flags = 0);

// The statement texts of units D to L - 1 of a block file, D =
// g_headerUnits - 7: the given texts from unit `first` on, the others
// empty.
std::string statementTexts(size_t units, size_t first, const std::vector<std::string>& texts);

// One statement of a segment file.
struct SegmentRecord {
    uint16_t code;
    uint16_t operand;
    std::string text;  // up to 16 characters, zero-padded
};
// A segment file: the file header of the kind without stamp, then per
// statement its code word, operand word and 16-byte text.
std::string segmentFile(uint16_t kind, const std::vector<SegmentRecord>& records);

// One comment entry: '@', the number in five digits, a blank, the label in
// 14 characters, then the text with every '@' doubled.
std::string commentEntry(uint16_t number, const std::string& label, const std::string& text);
// The mode-2 index of a comment file's bytes: the count, then per entry
// its number and the offset behind its digits, ascending by number.
std::string commentIndex(const std::string& commentFile);

// A saved block file made comparable with a golden file: the time stamp
// (header words 6 and 7) set to 0 and the check word (word 5) recomputed
// for that with the check word of the program kind (the fail-safe CRC or
// the standard word sum).  The check word as saved must be the one of the
// bytes as saved, so a block saved with a wrong check word still fails.
std::string maskedBlockFile(std::string bytes, uint16_t programKind);

// The bytes of a golden file under tests/shell/golden/.
std::string golden(const std::string& name);
// A golden file under tests/shell/golden/: the bytes must equal it;
// ZLKVG_WRITE_GOLDEN=1 writes it anew from them.
void expectGolden(const std::string& name, const std::string& bytes);
// The same with the golden file under tests/<folder>/golden/.
void expectGoldenIn(const std::string& folder, const std::string& name, const std::string& bytes);

// ---------------------------------------------------------------------------
// The fixture
// ---------------------------------------------------------------------------

// The run-time records allocated as start-up leaves them, the shipped
// message texts, the program directory of the ScreenFixture and a project
// directory "PROJ" in it.  Set the program kind with ProgramKind.
class BlockFileFixture : public ScreenFixture {
protected:
    BlockFileFixture() : ScreenFixture(MessageTexts::Shipped) {}
    void SetUp() override;

    BlockContext& context() { return frame.startBlock.blockContext; }
    SessionRecord& session() { return frame.startBlock.sessionRecord; }
    std::string projectFile(const std::string& name) const { return project_ + "/" + name; }
    std::string programFile(const std::string& name) const { return dir.file(name); }
    void writeProjectFile(const std::string& name, const std::string& bytes) const;
    std::string readProjectFile(const std::string& name) const;
    bool projectFileExists(const std::string& name) const;
    // Every file of the project and program directories with its bytes.
    std::vector<std::pair<std::string, std::string>> allFiles() const;
    // The project directory renamed to this folder in the program
    // directory, its files with it; the session's project path follows.
    void renameProjectFolder(const std::string& folder);
    // The block of this name is the session's block.
    void nameBlock(const char* name);
    // A program block of the statements, of the kind in force, put into the
    // context as the session's block of this name and identity (word 3);
    // the flag byte and word 1 as given.
    void putProgramBlock(const char* name, uint16_t identity, const std::vector<Statement>& statements,
                         uint8_t flags = 0, uint16_t word1 = 0xA5A5);

private:
    std::string project_;
};

}  // namespace testing_support
