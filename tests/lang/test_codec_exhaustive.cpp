// classifyMnemonic over every short text built from the characters of the
// accepted mnemonics, against the mnemonic rows written out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lang/codec.h"
#include "shell/shell.h"

#include "mnemonicrows.h"
#include "programkind.h"

namespace {

using testing_support::inKind;
using testing_support::kFs;
using testing_support::kMnemonicRows;
using testing_support::kSt;
using testing_support::MnemonicRow;
using testing_support::ProgramKind;

// Every character that occurs in a mnemonic of the table, once.
std::string mnemonicAlphabet() {
    std::string alphabet;
    for (const MnemonicRow& row : kMnemonicRows) {
        for (const char* c = row.name; *c != '\0'; ++c) {
            if (alphabet.find(*c) == std::string::npos) alphabet += *c;
        }
    }
    return alphabet;
}

// Whether the program kind takes the row as a complete mnemonic.  The
// empty line among the rows adds no character and matches no text here.
bool accepts(const MnemonicRow& row, uint16_t kind) { return inKind(row.classified, kind); }

// The group the table gives a text: the group of the mnemonic it spells,
// 100 when it is a proper beginning of an accepted mnemonic, else -1.
int16_t expectedGroup(const std::string& text, uint16_t kind) {
    if (text.empty()) return 11;
    bool beginning = false;
    for (const MnemonicRow& row : kMnemonicRows) {
        if (!accepts(row, kind)) continue;
        if (text == row.name) return row.group;
        const std::size_t length = std::strlen(row.name);
        if (length > text.size() && std::strncmp(row.name, text.c_str(), text.size()) == 0) beginning = true;
    }
    return beginning ? 100 : -1;
}

// Checks every text of `length` characters that extends `prefix`, and
// collects those that are not -1 into `live`.  Stops at the first mismatch
// per prefix so that a fault does not flood the output.
void checkExtensions(const std::string& prefix, const std::string& alphabet, uint16_t kind,
                     std::vector<std::string>* live) {
    // Nothing follows a text that no accepted mnemonic begins with.
    const bool deadPrefix = !prefix.empty() && expectedGroup(prefix, kind) == -1;
    std::string text = prefix + ' ';
    for (char c : alphabet) {
        text.back() = c;
        const int16_t expected = deadPrefix ? -1 : expectedGroup(text, kind);
        const int16_t actual = classifyMnemonic(text.c_str());
        if (actual != expected) {
            ADD_FAILURE() << "kind " << kind << " text \"" << text << "\": " << actual << ", expected "
                          << expected;
            return;
        }
        if (live != nullptr && expected != -1) live->push_back(text);
    }
}

// All texts of up to four characters over the alphabet are checked (about
// 840,000 per program kind); texts of five characters are checked where
// their first four are a complete mnemonic or a proper beginning, since
// beyond a dead four-character text only dead texts follow and the full
// alphabet^5 (24 million per kind) takes too long under the sanitizers.
class ClassifyMnemonicExhaustive : public ::testing::TestWithParam<uint16_t> {};

TEST_P(ClassifyMnemonicExhaustive, MatchesHandWrittenGroups) {
    const uint16_t kind = GetParam();
    ProgramKind programKind(kind);
    const std::string alphabet = mnemonicAlphabet();

    EXPECT_EQ(classifyMnemonic(""), 11);
    std::vector<std::string> level{""};
    std::vector<std::string> liveFour;
    for (int length = 1; length <= 4; ++length) {
        std::vector<std::string> next;
        for (const std::string& prefix : level) {
            checkExtensions(prefix, alphabet, kind, length == 4 ? &liveFour : nullptr);
            if (length < 4) {
                for (char c : alphabet) next.push_back(prefix + c);
            }
        }
        level.swap(next);
    }
    ASSERT_FALSE(liveFour.empty());  // "CALC" at least
    for (const std::string& prefix : liveFour) checkExtensions(prefix, alphabet, kind, nullptr);
}

INSTANTIATE_TEST_SUITE_P(ProgramKinds, ClassifyMnemonicExhaustive, ::testing::Values(kFs, kSt));

TEST(ClassifyMnemonicExhaustive, NoProgramKindAcceptsNothing) {
    ProgramKind programKind(0);
    for (const MnemonicRow& row : kMnemonicRows) EXPECT_EQ(classifyMnemonic(row.name), -1) << row.name;
    EXPECT_EQ(classifyMnemonic(""), -1);
}

// Where the encoder and the decoder disagree, as the fail-safe program
// sees it: a typed name, what lookupMnemonic makes of it, and what
// decodeInstruction shows for that code word.  A null name is a code word
// that no typed name encodes to.
struct DifferenceCase {
    const char* typed;
    int16_t encodePermitted;
    uint16_t code;
    const char* decoded;
    int16_t decodePermitted;
};

constexpr DifferenceCase kDifferences[] = {
    // The conditional jumps encode to opcode 54 with the condition in the
    // area bits; the decoder shows opcode 54 as "SPZ" whatever the area.
    {"SPZ", 0, 0xD800, "SPZ", 0},
    {"SPN", 0, 0xD810, "SPZ", 0},
    {"SPP", 0, 0xD820, "SPZ", 0},
    {"SPM", 0, 0xD830, "SPZ", 0},
    // The decoder names the conditions only under opcode 53 (area 1-5).
    {nullptr, 0, 0xD410, "SPN", 0},
    {nullptr, 0, 0xD420, "SPP", 0},
    {nullptr, 0, 0xD430, "SPM", 0},
    {nullptr, 0, 0xD440, "SPZ", 0},
    {nullptr, 0, 0xD450, "SPN", 0},
    // "TN" is no typed mnemonic, but a negated sized "=" decodes to it.
    {"TN", 0, kEmptyStatementCode, "", 1},
    {nullptr, 0, 0x0805, "TN", 1},
    // Opcode 3 is never permitted, so its negation is not shown.
    {"LNF", 0, 0x0C01, "LF", 0},
    // Opcode 60 is never permitted, so its negation is not shown.
    {"BEBN", 0, 0xF003, "BEB", 0},
    // "ANDN" and "ORN" encode to the code words of "UN" and "ON".
    {"ANDN", 0, 0x1001, "UN", 1},
    {"ORN", 0, 0x1401, "ON", 1},
    // "BAF" is accepted by the encoder; the decoder shows it as a refused "AF".
    {"BAF", 1, 0x7C20, "AF", 0},
    // S, SE, ZV, ZR and R encode with bit 1 set; the decoder ignores bit 1.
    {"S", 1, 0x2002, "S", 1},
    {nullptr, 0, 0x2000, "S", 1},
    {"SE", 1, 0x2C02, "SE", 1},
    {nullptr, 0, 0x2C00, "SE", 1},
    {"ZV", 1, 0x3802, "ZV", 1},
    {nullptr, 0, 0x3800, "ZV", 1},
    {"ZR", 1, 0x3C02, "ZR", 1},
    {nullptr, 0, 0x3C00, "ZR", 1},
    {"R", 1, 0x4002, "R", 1},
    {nullptr, 0, 0x4000, "R", 1},
};

TEST(CodecDifferences, EncoderAndDecoderAsBuilt) {
    ProgramKind programKind(kFs);
    for (const DifferenceCase& row : kDifferences) {
        SCOPED_TRACE(row.typed != nullptr ? row.typed : "(no typed name)");
        if (row.typed != nullptr) {
            Statement encoded{0x1234, 0x5678};
            EXPECT_EQ(lookupMnemonic(encoded, row.typed), row.encodePermitted);
            EXPECT_EQ(encoded.code, row.code);
            EXPECT_EQ(encoded.operand, 0);
        }
        if (row.code == kEmptyStatementCode) continue;
        char mnemonic[kMnemonicTextSize];
        char area[kAreaTextSize];
        int16_t indirect = -1;
        EXPECT_EQ(decodeInstruction(Statement{row.code, 0}, mnemonic, area, indirect, 0), row.decodePermitted)
            << std::hex << row.code;
        EXPECT_STREQ(mnemonic, row.decoded) << std::hex << row.code;
    }
}

}  // namespace

namespace {

// The remembered answer is decodeInstruction's for every code word, asked
// first in one program kind and then in the other, and back again.
TEST(CodecPermitted, RemembersTheDecodersAnswerPerProgramKind) {
    for (const uint16_t kind : {kFs, kSt, kFs}) {
        ProgramKind programKind(kind);
        for (uint32_t code = 0; code <= 0xFFFF; ++code) {
            char mnemonic[kMnemonicTextSize];
            char area[kAreaTextSize];
            int16_t indirect = 0;
            const bool decoded =
                decodeInstruction(Statement{static_cast<uint16_t>(code), 0}, mnemonic, area, indirect, 0) != 0;
            ASSERT_EQ(instructionPermitted(static_cast<uint16_t>(code)), decoded) << kind << " " << std::hex << code;
        }
    }
}

}  // namespace
