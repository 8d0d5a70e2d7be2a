// The instruction codec: code word to mnemonic, area text and indirect
// mark (decodeInstruction), typed mnemonic to code word (lookupMnemonic)
// and typed mnemonic to mnemonic group (classifyMnemonic).  Whether an
// instruction is permitted depends on the program kind in g_programKind
// (2 fail-safe program, 3 standard program).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "lang/statement.h"
#include "ui/runstate.h"

// Longest mnemonic text: four letters ("CALC"), the bracket "(" and the
// negation "N", plus the terminator.
constexpr std::size_t kMnemonicTextSize = 7;
// Longest area text: two characters ("DW", " ="), plus the terminator.
constexpr std::size_t kAreaTextSize = 3;

// The empty statement: the code word of an empty typed line.
constexpr uint16_t kEmptyStatementCode = 0xF820;

// Permission mask bits of the codec tables.
constexpr uint8_t kMaskFailSafe = 2;
constexpr uint8_t kMaskStandard = 4;

// One row of mnemonicTable: the permission mask and the zero-padded text
// of an opcode.
struct MnemonicRow {
    uint8_t mask;
    char text[4];
};

// One row of mnemonicLookupTable: the permission mask, the typed name and
// the code word it encodes to.
struct MnemonicLookupRow {
    uint8_t mask;
    char name[5];
    uint16_t code;
};

// Decoding table, indexed by the opcode (bits 15-10 of the code word).
extern const MnemonicRow mnemonicTable[64];
// Encoding table, searched in row order; the last row has an empty name.
constexpr std::size_t kMnemonicLookupRows = 75;
extern const MnemonicLookupRow mnemonicLookupTable[kMnemonicLookupRows];

// The mask bit of a program kind: 2 for FS, 4 for ST, 0 for any other.
inline uint8_t programKindMaskBit(uint16_t kind) {
    if (kind == 2) return kMaskFailSafe;
    if (kind == 3) return kMaskStandard;
    return 0;
}

// Decodes a statement.  declarationMode 0: an instruction; otherwise a
// parameter declaration (empty mnemonic, area text of the declared area).
// Returns 1 when the program kind permits it, 0 when not.
int16_t decodeInstruction(const Statement& statement, char (&mnemonic)[kMnemonicTextSize],
                          char (&area)[kAreaTextSize], int16_t& indirect, int16_t declarationMode);
// Whether the program kind in force permits the code word as an
// instruction: decodeInstruction's answer without the texts, remembered per
// code word, for the checks that walk every statement of a block.
bool instructionPermitted(uint16_t code);
// The answers remembered so far, per program kind that permits
// instructions (0 FS, 1 ST) and code word: 0 not asked yet, 1 refused, 2
// permitted.
extern std::array<std::array<uint8_t, 0x10000>, 2> g_instructionAnswers;
// instructionPermitted for the walks through every statement of a block:
// the answer remembered, asked the first time.
inline bool isInstructionPermitted(uint16_t code) {
    const uint8_t kindBit = programKindMaskBit(g_programKind);
    if (kindBit == kMaskFailSafe || kindBit == kMaskStandard) {
        const uint8_t answer = g_instructionAnswers[kindBit == kMaskFailSafe ? 0 : 1][code];
        if (answer != 0) return answer == 2;
    }
    return instructionPermitted(code);
}

// Encodes a typed mnemonic (exact, case-sensitive).  The code word becomes
// that of the first matching row (kEmptyStatementCode when none matches),
// the operand word 0.  1 for the empty text or a row the program kind
// permits, 0 otherwise.
int16_t lookupMnemonic(Statement& statement, const char* text);

// The mnemonic group of a typed mnemonic, 100 while the text is a proper
// beginning of an accepted mnemonic, -1 when no accepted mnemonic begins
// with it.
int16_t classifyMnemonic(const char* text);
