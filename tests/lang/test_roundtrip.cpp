// The typed statement and the shown statement agree: for every mnemonic the
// program kind accepts and permits, every operand kind its group permits
// and every operand word the operand check accepts, the typed texts
// (mnemonic, area text, operand text) turn into a code word and an operand
// word, and those turn back into the same texts.  The expectations are
// written out by hand, apart from the production tables: the mnemonics with
// their code words, groups and permissions (the shared rows of
// mnemonicrows.h), and here the kinds each group takes, the area byte of
// each kind, and the operand text of every form.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lang/lang.h"
#include "shell/records.h"

#include "blockfixture.h"
#include "mnemonicrows.h"
#include "programkind.h"

namespace {

using testing_support::BlockFixture;
using testing_support::FixtureLabel;
using testing_support::FixtureParameter;
using testing_support::inKind;
using testing_support::kFs;
using testing_support::kMnemonicRowCount;
using testing_support::kMnemonicRows;
using testing_support::kSt;
using testing_support::MnemonicRow;
using testing_support::ProgramKind;

// The operand kinds a mnemonic group permits in the program kind.
std::vector<int16_t> groupKinds(int16_t group, uint16_t programKind) {
    switch (group) {
    case 0: return {31};
    case 1: return {1, 2, 4, 5, 6, 8, 9, 11, 13, 18, 19, 26, 29, 32, 37};
    case 2: return {3, 32, 37};
    case 3: return {0, 7, 17, 24, 28, 32, 37};
    case 4: return {10, 21, 23, 35};
    case 5: return {1, 2, 4, 5, 6, 8, 9, 11, 12, 13, 14, 15, 16, 18, 19, 26, 29, 32, 37};
    case 6: return {1, 2, 4, 5, 6, 8, 9, 14, 15, 18, 19, 32, 37};
    case 8: return {1, 2, 6, 8, 9, 18, 19, 30, 32, 37};
    case 9:
        return {0,  1,  2,  4,  5,  6,  7,  8,  9,  11, 12, 13, 14, 15,
                16, 17, 18, 19, 21, 22, 24, 26, 27, 28, 29, 32, 36, 37};
    case 10:  // "O" alone is a statement of the standard program only
        if (programKind == kSt) return {0, 7, 17, 24, 28, 30, 32, 37};
        return {0, 7, 17, 24, 28, 32, 37};
    case 11: return {30};
    case 12: return {0, 7, 17, 24, 28, 32, 37};
    case 13: return {33};
    case 15: return {25, 32, 37};
    case 16: return {1, 2, 4, 5, 6, 8, 9, 18, 19, 21, 22, 26, 27, 29, 32, 36, 37};
    case 17: return {28, 32, 37};
    case 18: return {0, 7, 17, 32, 37};
    default: return {};
    }
}

// The kinds that may be written indirectly (through MW 114.00 or 114.16)
// in the mnemonic groups that take indirect operands at all.
bool indirectKind(int16_t kind) {
    static constexpr int16_t kKinds[] = {0,  1,  2,  4,  5,  6,  7,  8,  9,  17, 18,
                                         19, 21, 22, 24, 25, 26, 27, 28, 29, 36, 37};
    return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds);
}

// How the operand word of a kind is written.
enum class Form {
    BitAddress,  // n.bb: the unit and the bit number
    Decimal,
    Signed,      // KF
    Characters,  // KC
    Hex,         // KH
    Binary,      // KM
    BytePair,    // KY: hhh,lll
    TimerStart,  // nnn.b: the timer and the time base
};

// An operand kind with an area text: the text typed for it, the area byte
// merged into the code word, the form of its operand text, the least
// number of digits of its first number shown by the fail-safe and the
// standard program and the width of that number in the operand field, and
// the highest operand word the text can carry.
struct KindRow {
    int16_t kind;
    const char* area;
    uint8_t areaByte;
    Form form;
    int shownFs, shownSt;
    int fieldFs, fieldSt;
    uint32_t maxWord;
};

constexpr KindRow kKindRows[] = {
    {0, "A", 0x30, Form::BitAddress, 1, 2, 2, 2, 0xFFFF},
    {1, "AB", 0x34, Form::BitAddress, 1, 2, 2, 2, 0xFFFF},
    {2, "AW", 0x38, Form::BitAddress, 1, 2, 2, 2, 0xFFFF},
    {3, "DB", 0x10, Form::Decimal, 3, 3, 3, 3, 0xFFFF},
    {4, "DL", 0x94, Form::Decimal, 4, 4, 4, 4, 0xFFFF},
    {5, "DR", 0x54, Form::Decimal, 4, 4, 4, 4, 0xFFFF},
    {6, "DW", 0x58, Form::Decimal, 4, 4, 4, 4, 0xFFFF},
    {7, "E", 0x20, Form::BitAddress, 1, 2, 2, 2, 0xFFFF},
    {8, "EB", 0x24, Form::BitAddress, 1, 2, 2, 2, 0xFFFF},
    {9, "EW", 0x28, Form::BitAddress, 1, 2, 2, 2, 0xFFFF},
    {10, "FB", 0x40, Form::Decimal, 3, 3, 3, 3, 0xFFFF},
    {11, "KB", 0xE4, Form::Decimal, 3, 3, 3, 3, 255},  // a byte constant
    {12, "KC", 0xB8, Form::Characters, 0, 0, 0, 0, 0xFFFF},
    {13, "KF", 0xE8, Form::Signed, 6, 6, 6, 6, 0xFFFF},
    {14, "KH", 0xC8, Form::Hex, 0, 0, 0, 0, 0xFFFF},
    {15, "KM", 0xD8, Form::Binary, 0, 0, 0, 0, 0xFFFF},
    {16, "KY", 0xA8, Form::BytePair, 3, 3, 3, 3, 0xFFFF},
    {17, "M", 0x40, Form::BitAddress, 3, 3, 3, 3, 0xFFFF},
    {18, "MB", 0x44, Form::BitAddress, 3, 3, 3, 3, 0xFFFF},
    {19, "MW", 0x48, Form::BitAddress, 3, 3, 3, 3, 0xFFFF},
    {20, "OB", 0x20, Form::Decimal, 3, 3, 3, 3, 0xFFFF},
    {22, "PW", 0x68, Form::BitAddress, 1, 1, 2, 2, 0xFFFF},
    {23, "SB", 0x50, Form::Decimal, 3, 3, 3, 3, 0xFFFF},
    {24, "T", 0x70, Form::Decimal, 3, 3, 3, 3, 255},  // a timer number
    {25, "T", 0x70, Form::TimerStart, 3, 3, 3, 3, 0xFFFF},
    {27, "XW", 0x18, Form::Decimal, 3, 5, 3, 5, 0xFFFF},
    {28, "Z", 0x80, Form::Decimal, 3, 3, 3, 3, 0xFFFF},
    {29, "ZW", 0x88, Form::Decimal, 3, 3, 3, 3, 0xFFFF},
    {33, "", 0x00, Form::Decimal, 2, 2, 2, 2, 0xFFFF},  // shift count: no area text
    {35, "PB", 0x30, Form::Decimal, 3, 3, 3, 3, 0xFFFF},  // program block
    {36, "PB", 0x64, Form::BitAddress, 1, 1, 2, 2, 0xFFFF},  // peripheral byte
};

const KindRow* kindRow(int16_t kind) {
    for (const KindRow& row : kKindRows) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

// A whole operand text: the area text in its two columns, then the
// operand text of the word.  Built without the heap, since it is made for
// every operand word of every kind.
struct OperandText {
    char text[32];
    int length = 0;

    std::string_view operand() const { return std::string_view(text + 2, static_cast<size_t>(length - 2)); }
};

// The operand text of a word as it is shown (field false) or as the
// operand field holds it (field true: the first number padded to the
// field width), behind the area columns.  It starts with a blank, or "("
// for an indirect operand.
OperandText operandText(const KindRow& row, bool indirect, uint16_t word, uint16_t programKind, bool field) {
    const bool fs = programKind == kFs;
    const int width = field ? (fs ? row.fieldFs : row.fieldSt) : (fs ? row.shownFs : row.shownSt);
    OperandText out;
    char* t = out.text;
    const size_t room = sizeof out.text;
    const unsigned w = word;
    char area[3] = {' ', ' ', '\0'};
    for (int i = 0; i < 2 && row.area[i] != '\0'; ++i) area[i] = row.area[i];
    int n = 0;
    if (indirect) {
        n = std::snprintf(t, room, "%s(%03u.%02u)", area, w / 32, w % 32);
    } else {
        switch (row.form) {
        case Form::BitAddress:
            n = std::snprintf(t, room, "%s %0*u.%02u", area, width, w / 32, w % 32);
            break;
        case Form::Decimal:
            n = std::snprintf(t, room, "%s %0*u", area, width, w);
            break;
        case Form::Signed:
            if ((w & 0x8000) != 0) {
                n = std::snprintf(t, room, "%s -%0*u", area, width - 1, 0x10000u - w);
            } else {
                n = std::snprintf(t, room, "%s %0*u", area, width, w);
            }
            break;
        case Form::Characters:
            n = std::snprintf(t, room, "%s %c%c", area, static_cast<char>(w >> 8), static_cast<char>(w & 0xFF));
            break;
        case Form::Hex:
            n = std::snprintf(t, room, "%s %04X", area, w);
            break;
        case Form::Binary:
            n = std::snprintf(t, room, "%s ", area);
            for (int bit = 15; bit >= 0; --bit) t[n++] = ((w >> bit) & 1) != 0 ? '1' : '0';
            t[n] = '\0';
            break;
        case Form::BytePair:
            n = std::snprintf(t, room, "%s %0*u,%03u", area, width, w >> 8, w & 0xFF);
            break;
        case Form::TimerStart:
            n = std::snprintf(t, room, "%s %0*u.%u", area, width, w & 0xFF, w >> 8);
            break;
        }
    }
    out.length = n;
    return out;
}

// The name the decoder shows for a typed mnemonic whose shared opcode got
// its operand size from a block parameter's type: the "=" opcode is "T"
// with a byte or word, "U" and "O" are "AND" and "OR", and the other way
// round.  All other names keep their text.
std::string shownName(const char* typed, bool sized) {
    struct Shared {
        const char* typed;
        const char* bit;
        const char* sized;
    };
    static constexpr Shared kShared[] = {
        {"=", "=", "T"},      {"T", "=", "T"},       {"=N", "=N", "TN"},
        {"U", "U", "AND"},    {"AND", "U", "AND"},   {"UN", "UN", "ANDN"},
        {"O", "O", "OR"},     {"OR", "O", "OR"},     {"ON", "ON", "ORN"},
    };
    for (const Shared& shared : kShared) {
        if (std::strcmp(shared.typed, typed) == 0) return sized ? shared.sized : shared.bit;
    }
    return typed;
}

// The program kind, its header length and its operand tables for one test.
class KindScope {
public:
    explicit KindScope(uint16_t kind) : programKind_(kind) { applyOperandTables(kind); }
    ~KindScope() { applyOperandTables(0); }
    KindScope(const KindScope&) = delete;
    KindScope& operator=(const KindScope&) = delete;

private:
    ProgramKind programKind_;
};

// A program block with three labels and one block parameter of each type.
constexpr FixtureLabel kLabels[] = {{"START", 1}, {"LOOPEND", 7}, {"SIXTEEN_LETTERS_", 300}};
constexpr FixtureParameter kParameters[] = {
    {1, "EIN"}, {2, "BYTE"}, {4, "WORT"}, {8, "ZEIT"}, {16, "DBLK"},
};

struct Decoded {
    int16_t permitted;
    std::string mnemonic;
    std::string area;
    int16_t indirect;
};

Decoded decode(const Statement& statement) {
    char mnemonic[kMnemonicTextSize];
    char area[kAreaTextSize];
    int16_t indirect = -1;
    const int16_t permitted = decodeInstruction(statement, mnemonic, area, indirect, 0);
    return {permitted, mnemonic, area, indirect};
}

// ---------------------------------------------------------------------------

class MnemonicTable : public ::testing::TestWithParam<uint16_t> {};

// Classification and encoding of every row, in both program kinds; this
// holds "LN" (classified, never encoded), "AF"/"AS" (classified as group 11
// in both kinds, refused in the standard program with their code word
// stored all the same) and "DEF"/"DUF" (standard program only).
TEST_P(MnemonicTable, ClassifiedAndEncodedAsWrittenDown) {
    const uint16_t kind = GetParam();
    KindScope scope(kind);
    for (const MnemonicRow& row : kMnemonicRows) {
        SCOPED_TRACE(std::string("\"") + row.name + "\"");
        EXPECT_EQ(classifyMnemonic(row.name), inKind(row.classified, kind) ? row.group : -1);
        if (!inKind(row.classified, kind)) continue;
        Statement statement{0x1234, 0x5678};
        EXPECT_EQ(lookupMnemonic(statement, row.name), inKind(row.permitted, kind) ? 1 : 0);
        EXPECT_EQ(statement.code, row.code);
        EXPECT_EQ(statement.operand, 0);
    }
}

// The operand kinds of each mnemonic group, as the permission test sees
// them in the program kind.
TEST_P(MnemonicTable, GroupsPermitTheWrittenDownKinds) {
    const uint16_t kind = GetParam();
    KindScope scope(kind);
    for (int16_t group : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18}) {
        const std::vector<int16_t> kinds = groupKinds(group, kind);
        for (int16_t k = 0; k < kOperandKindCount; ++k) {
            const bool expected = std::find(kinds.begin(), kinds.end(), k) != kinds.end();
            EXPECT_EQ(testOperandPermission(group, static_cast<uint16_t>(k)) != 0, expected)
                << "group " << group << " kind " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramKinds, MnemonicTable, ::testing::Values(kFs, kSt),
                         [](const ::testing::TestParamInfo<uint16_t>& info) {
                             return std::string(info.param == kFs ? "FS" : "ST");
                         });

// "AF" and "AS" in the standard program: complete mnemonics of group 11,
// which the encoding then refuses, and whose code words the decoder marks
// not permitted.
TEST(MnemonicTableStandard, AfAndAsClassifiedThenRefused) {
    KindScope scope(kSt);
    const struct {
        const char* name;
        uint16_t code;
    } cases[] = {{"AF", 0x7C10}, {"AS", 0x7C11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classifyMnemonic(c.name), 11);
        Statement statement;
        EXPECT_EQ(lookupMnemonic(statement, c.name), 0);
        EXPECT_EQ(statement.code, c.code);
        const Decoded shown = decode(statement);
        EXPECT_EQ(shown.permitted, 0);
        EXPECT_EQ(shown.mnemonic, "AF");
        EXPECT_EQ(validateOperand(classifyInstruction(statement.code), statement.code, 0, 0), 216);
    }
}

// "NOP" is typed without an area: every text in group 19 is the NOP
// operand, whose character 3 picks the form, "0" for the code and operand
// word 0 and anything else for 0xFFFF.  Both forms are shown as a blank and
// the digit, and what is shown parses back to the same words.
TEST(NopOperand, BothFormsComeBack) {
    const struct {
        const char* shown;
        uint16_t word;
    } forms[] = {{" 0", 0x0000}, {" 1", 0xFFFF}};
    for (uint16_t kind : {kFs, kSt}) {
        KindScope scope(kind);
        BlockFixture block(kLabels, kParameters);
        Statement typed{0x1234, 0x5678};
        ASSERT_EQ(lookupMnemonic(typed, "NOP"), 1);
        ASSERT_EQ(typed.code, 0x0000);
        for (const char* area : {"", "E", "XY"}) EXPECT_EQ(operandKindFromText(area, 19), 34) << area;
        for (const auto& form : forms) {
            SCOPED_TRACE(std::string(kind == kFs ? "FS" : "ST") + " NOP \"" + form.shown + "\"");
            // The area columns are blank; the operand text follows them.
            Statement statement = typed;
            const std::string text = std::string("  ") + form.shown;
            ASSERT_EQ(parseOperand(&block.context, statement, text.c_str(), 34, 19, 0), 1);
            EXPECT_EQ(statement.code, form.word);
            EXPECT_EQ(statement.operand, form.word);

            const Decoded back = decode(statement);
            EXPECT_EQ(back.permitted, 1);
            EXPECT_EQ(back.mnemonic, "NOP");
            EXPECT_EQ(back.area, "");
            EXPECT_EQ(back.indirect, 0);

            std::string formatted;
            const uint16_t result = formatOperand(&formatted, statement, 34, 19, &block.context);
            EXPECT_EQ(result, validateOperand(classifyInstruction(statement.code), statement.code,
                                              statement.operand, 0));
            EXPECT_LE(result, 3);
            EXPECT_EQ(formatted, form.shown);

            Statement again{0x1234, 0x5678};
            const std::string shownText = "  " + formatted;
            ASSERT_EQ(parseOperand(&block.context, again, shownText.c_str(), 34, 19, 0), 1);
            EXPECT_EQ(again.code, statement.code);
            EXPECT_EQ(again.operand, statement.operand);
        }
    }
}

// ---------------------------------------------------------------------------

struct RoundTripCase {
    uint16_t programKind;
    uint16_t row;  // index into kMnemonicRows
};

std::vector<RoundTripCase> roundTripCases() {
    std::vector<RoundTripCase> cases;
    for (uint16_t kind : {kFs, kSt}) {
        for (int i = 0; i < kMnemonicRowCount; ++i) {
            const MnemonicRow& row = kMnemonicRows[i];
            if (inKind(row.classified, kind) && inKind(row.permitted, kind))
                cases.push_back({kind, static_cast<uint16_t>(i)});
        }
    }
    return cases;
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {
protected:
    void SetUp() override {
        scope_ = std::make_unique<KindScope>(GetParam().programKind);
        block_ = std::make_unique<BlockFixture>(kLabels, kParameters);
    }
    void TearDown() override {
        block_.reset();
        scope_.reset();
    }

    const MnemonicRow& row() const { return kMnemonicRows[GetParam().row]; }
    uint16_t programKind() const { return GetParam().programKind; }
    const BlockContext* context() const { return &block_->context; }

    // The typed mnemonic's statement: its code word and operand word 0.
    Statement typed() {
        Statement statement{0x1234, 0x5678};
        EXPECT_EQ(lookupMnemonic(statement, row().name), 1);
        EXPECT_EQ(statement.code, row().code);
        EXPECT_EQ(statement.operand, 0);
        return statement;
    }

    // Records a mismatch; false once enough were seen for this row.
    bool fault(const std::string& what) {
        ADD_FAILURE() << what;
        return ++faults_ < 10;
    }

    void numberedKind(const KindRow& kind, bool indirect);
    void noOperand();
    void labels();
    void parameters();

    std::unique_ptr<KindScope> scope_;
    std::unique_ptr<BlockFixture> block_;
    int faults_ = 0;
    uint32_t words_ = 0;
};

// Every operand word of a kind with a numbered operand that the check
// accepts: typed text to words and back.
void RoundTrip::numberedKind(const KindRow& kind, bool indirect) {
    const int16_t group = row().group;
    SCOPED_TRACE(std::string("area \"") + kind.area + "\" kind " + std::to_string(kind.kind) +
                 (indirect ? " indirect" : ""));
    EXPECT_EQ(operandKindFromText(kind.area, group), kind.kind);

    uint16_t code = typed().code;
    ASSERT_EQ(encodeOperandArea(code, group, kind.area, 0), 1);
    // A shift count leaves the code word as it is; every other kind puts
    // its area byte in place of the code word's area and size.
    const uint16_t encoded = group == 13 ? row().code : static_cast<uint16_t>((row().code & 0xFF03) | kind.areaByte);
    ASSERT_EQ(code, encoded);
    const uint16_t stored = static_cast<uint16_t>(indirect ? encoded | 0x0100 : encoded);
    const int16_t instructionClass = classifyInstruction(stored);
    // The decoder reads the code word alone, so one decoding serves every
    // operand word of the kind.
    const Decoded back = decode(Statement{stored, 0});
    EXPECT_EQ(back.permitted, 1);
    EXPECT_EQ(back.mnemonic, shownName(row().name, (stored & 0x000C) != 0));
    EXPECT_EQ(back.area, kind.area);
    EXPECT_EQ(back.indirect, indirect ? 1 : 0);

    const bool fieldDiffers = !indirect && (programKind() == kFs ? kind.fieldFs > kind.shownFs
                                                                 : kind.fieldSt > kind.shownSt);
    uint32_t accepted = 0;
    std::string formatted;
    for (uint32_t w = 0; w <= kind.maxWord; ++w) {
        const uint16_t word = static_cast<uint16_t>(w);
        const uint16_t result = validateOperand(instructionClass, stored, word, 0);
        if (result > 3) continue;
        // A character constant with a 0 byte has no text: a typed text ends
        // at its first 0.
        if (kind.form == Form::Characters && ((word >> 8) == 0 || (word & 0xFF) == 0)) continue;
        ++accepted;
        const OperandText shown = operandText(kind, indirect, word, programKind(), false);
        // The field form differs only where the field is wider than the
        // shown number.
        const OperandText field =
            fieldDiffers ? operandText(kind, indirect, word, programKind(), true) : shown;
        for (const OperandText* text : {&shown, &field}) {
            if (text == &field && std::strcmp(field.text, shown.text) == 0) break;
            Statement statement{encoded, 0};
            const uint16_t parsed = parseOperand(context(), statement, text->text, kind.kind, group, 0);
            if (parsed != 1 || statement.code != stored || statement.operand != word) {
                if (!fault(std::string("\"") + text->text + "\" parses to " + std::to_string(parsed) + " code " +
                           std::to_string(statement.code) + " operand " + std::to_string(statement.operand) +
                           ", expected word " + std::to_string(word)))
                    return;
            }
        }
        const uint16_t checked =
            formatOperand(&formatted, Statement{stored, word}, indirect ? 37 : kind.kind, group, context());
        if (checked != result || formatted != shown.operand()) {
            if (!fault("word " + std::to_string(word) + " formats to \"" + formatted + "\" (" +
                       std::to_string(checked) + "), expected \"" + std::string(shown.operand()) + "\" (" +
                       std::to_string(result) + ")"))
                return;
        }
    }
    words_ += accepted;
}

// The statement without an operand: its code word stays as typed, its
// operand word is 0 and is the only one the check accepts.  Segment and
// empty statements carry no checked operand.
void RoundTrip::noOperand() {
    const int16_t group = row().group;
    SCOPED_TRACE("no operand");
    EXPECT_EQ(operandKindFromText("", group), 30);
    Statement statement = typed();
    ASSERT_EQ(encodeOperandArea(statement.code, group, "", 0), 1);
    ASSERT_EQ(statement.code, row().code);
    const int16_t instructionClass = classifyInstruction(statement.code);
    if (instructionClass < kOperandRuleClassCount) {
        for (uint32_t w = 0; w <= 0xFFFF; ++w) {
            const uint16_t result = validateOperand(instructionClass, statement.code, static_cast<uint16_t>(w), 0);
            if ((result <= 3) != (w == 0)) {
                if (!fault("operand word " + std::to_string(w) + " checks " + std::to_string(result))) return;
            }
        }
    }
    const Decoded back = decode(statement);
    EXPECT_EQ(back.permitted, 1);
    EXPECT_EQ(back.mnemonic, row().name);
    EXPECT_EQ(back.area, "");
    EXPECT_EQ(back.indirect, 0);
    std::string formatted;
    EXPECT_EQ(formatOperand(&formatted, statement, 30, group, context()), 0);
    EXPECT_EQ(formatted, " ");
    ++words_;
}

// Jumps name a label of the block: the typed " =" leaves the code word as
// it is, the operand word is the label's number (looked up in the block's
// label table, not parsed from the text), and the statement shows the
// label's name.
void RoundTrip::labels() {
    const int16_t group = row().group;
    SCOPED_TRACE("label");
    EXPECT_EQ(operandKindFromText(" =", group), 31);
    uint16_t code = typed().code;
    ASSERT_EQ(encodeOperandArea(code, group, " =", 0), 1);
    ASSERT_EQ(code, row().code);
    for (const FixtureLabel& label : kLabels) {
        const Statement statement{code, label.number};
        const Decoded back = decode(statement);
        EXPECT_EQ(back.permitted, 1);
        EXPECT_EQ(back.mnemonic, row().name);
        EXPECT_EQ(back.area, " =");
        EXPECT_EQ(back.indirect, 0);
        std::string formatted;
        EXPECT_EQ(formatOperand(&formatted, statement, 31, group, context()), 0);
        EXPECT_EQ(formatted, std::string(" ") + label.name);
        // The label name is no operand text the parser reads.
        Statement parsed{code, 0};
        const std::string text = std::string(" = ") + label.name;
        EXPECT_EQ(parseOperand(context(), parsed, text.c_str(), 31, group, 0), 0);
        ++words_;
    }
}

// Block parameters: the name picks the parameter, its type the operand
// size; the timer start adds the time base.  Every parameter the check
// accepts for the statement comes back as its name.
void RoundTrip::parameters() {
    const int16_t group = row().group;
    SCOPED_TRACE("block parameter");
    EXPECT_EQ(operandKindFromText(" =", group), 32);
    uint16_t code = typed().code;
    ASSERT_EQ(encodeOperandArea(code, group, " =", 0), 1);
    ASSERT_EQ(code, row().code & 0xFF03);
    uint32_t accepted = 0;
    const int bases = group == 15 ? 5 : 1;
    for (size_t i = 0; i < std::size(kParameters); ++i) {
        const FixtureParameter& parameter = kParameters[i];
        const uint16_t index = static_cast<uint16_t>(i + 1);
        const uint16_t size = parameter.type == 2 ? 0x04 : parameter.type == 4 ? 0x08 : 0x00;
        for (int base = 0; base < bases; ++base) {
            std::string shown = std::string(" ") + parameter.name;
            if (group == 15) shown += "." + std::to_string(base);
            // Up to four blanks may stand between " =" and the name.
            for (const std::string& gap : {std::string(""), std::string("   ")}) {
                const std::string text = " =" + gap + shown;
                Statement statement{code, 0};
                EXPECT_EQ(parseOperand(context(), statement, text.c_str(), 32, group, 0), 1) << text;
                EXPECT_EQ(statement.code, (code & 0xFFF3) | size) << text;
                EXPECT_EQ(statement.operand, base << 8 | index) << text;
            }
            const Statement statement{static_cast<uint16_t>((code & 0xFFF3) | size),
                                      static_cast<uint16_t>(base << 8 | index)};
            const uint16_t result =
                validateOperand(classifyInstruction(statement.code), statement.code, statement.operand, parameter.type);
            if (result > 3) continue;
            ++accepted;
            const Decoded back = decode(statement);
            EXPECT_EQ(back.permitted, 1) << shown;
            EXPECT_EQ(back.mnemonic, shownName(row().name, size != 0)) << shown;
            EXPECT_EQ(back.area, " =") << shown;
            EXPECT_EQ(back.indirect, 0) << shown;
            std::string formatted;
            EXPECT_EQ(formatOperand(&formatted, statement, 32, group, context()), result) << shown;
            EXPECT_EQ(formatted, shown);
        }
    }
    EXPECT_GT(accepted, 0u) << "no parameter type fits";
    words_ += accepted;
}

TEST_P(RoundTrip, TypedTextsComeBack) {
    const int16_t group = row().group;
    SCOPED_TRACE(std::string("\"") + row().name + "\" in " + (programKind() == kFs ? "FS" : "ST"));
    const std::vector<int16_t> kinds = groupKinds(group, programKind());
    const bool takesIndirect = std::find(kinds.begin(), kinds.end(), 37) != kinds.end();
    for (int16_t kind : kinds) {
        switch (kind) {
        case 21:  // no area text gives these
        case 26:
        case 37:  // the indirect form of the kinds below
            break;
        case 30:
            if (group == 10) {
                // "O" alone encodes to a code word that the check refuses in
                // both program kinds; it stays out of the round trip.
                uint16_t code = typed().code;
                EXPECT_EQ(encodeOperandArea(code, group, "", 0), 1);
                EXPECT_EQ(code, 0x4800);
                EXPECT_EQ(validateOperand(classifyInstruction(code), code, 0, 0), 216);
                break;
            }
            noOperand();
            break;
        case 31:
            labels();
            break;
        case 32:
            parameters();
            break;
        default: {
            const KindRow* kindEntry = kindRow(kind);
            ASSERT_NE(kindEntry, nullptr) << "kind " << kind;
            numberedKind(*kindEntry, false);
            // The data block of "A" is written indirectly only in the
            // standard program.
            const bool indirect = group == 2 ? kind == 3 && programKind() == kSt : indirectKind(kind);
            if (takesIndirect && indirect) {
                EXPECT_EQ(isIndirectPermitted(group, kind), 1);
                numberedKind(*kindEntry, true);
            }
            break;
        }
        }
        if (faults_ >= 10) return;
    }
    EXPECT_GT(words_, 0u);
    RecordProperty("statements", static_cast<int>(words_));
}

std::string caseName(const ::testing::TestParamInfo<RoundTripCase>& info) {
    const std::string kind = info.param.programKind == kFs ? "FS_" : "ST_";
    const char* mnemonic = kMnemonicRows[info.param.row].name;
    if (mnemonic[0] == '\0') return kind + "empty";
    if (std::strcmp(mnemonic, "***") == 0) return kind + "segment";
    std::string name = kind;
    for (const char* c = mnemonic; *c != '\0'; ++c) {
        switch (*c) {
        case '+': name += "plus"; break;
        case '-': name += "minus"; break;
        case '*': name += "times"; break;
        case ':': name += "divide"; break;
        case '>': name += "greater"; break;
        case '<': name += "less"; break;
        case '!': name += "not"; break;
        case '=': name += "assign"; break;
        case '(': name += "open"; break;
        case ')': name += "close"; break;
        default: name += *c; break;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Statements, RoundTrip, ::testing::ValuesIn(roundTripCases()), caseName);

}  // namespace
