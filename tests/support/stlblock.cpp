/*
 * Turns statement texts into code and operand words and assembles them into block images. stl()
 * splits a text at its blanks and has the instruction codec encode the parts; stlImage() puts a
 * header and parameter declarations before such statements, and putImage() loads the result into a
 * BlockContext. The program kind in force shapes the header, so it must be set before an image is
 * built.
 */
#include "stlblock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

#include "blockfiles.h"
#include "lang/lang.h"
#include "shell/shell.h"
#include "ui/runstate.h"

namespace testing_support {

namespace {

constexpr uint16_t kSegmentCode = 0xFA00;
constexpr int16_t kJumpGroup = 0;
constexpr int16_t kOrGroup = 10;

}  // namespace

Statement stl(std::string_view text) {
    std::istringstream words{std::string(text)};
    std::string mnemonic;
    std::string area;
    std::string number;
    words >> mnemonic >> area >> number;
    Statement statement;
    lookupMnemonic(statement, mnemonic.c_str());
    if (mnemonic.empty()) return statement;
    if (statement.code == kEmptyStatementCode) ADD_FAILURE() << "no mnemonic: " << text;
    if (mnemonic == "***") {
        // The number goes into the low bits of the code word, not into the operand: "*** 3" gives
        // 0xFA03.
        statement.code = static_cast<uint16_t>(kSegmentCode | std::stoi(area));
        return statement;
    }
    const int16_t group = classifyMnemonic(mnemonic.c_str());
    if (area.empty()) {
        // Mnemonics of this group, when they stand alone, still need the codec to complete their
        // code with an empty area.
        if (group == kOrGroup) encodeOperandArea(statement.code, group, "", 0);
        return statement;
    }
    if (group == kJumpGroup) {
        statement.operand = static_cast<uint16_t>(std::stoi(area));
        return statement;
    }
    // Characters 0 and 1 the area, character 2 a blank, the number behind.
    std::string operand = area.size() == 1 ? area + "  " : area + " ";
    // The number must start at character 3: "E 1.0" becomes "E  1.0" and "KF 5" stays "KF 5".
    operand += number;
    const int16_t kind = operandKindFromText(area.c_str(), group);
    // The area is encoded first, and a refusal there skips the operand parser.
    if (encodeOperandArea(statement.code, group, area.c_str(), 0) == 0 ||
        parseOperand(nullptr, statement, operand.c_str(), kind, group, 0) == 0)
        ADD_FAILURE() << "operand refused: " << text;
    return statement;
}

Statement callHeader(uint16_t lines) { return Statement{0x3A17, lines}; }

Statement parameterLine() { return Statement{0xC120, 1 * 32 + 0}; }

std::vector<Statement> stlImage(const std::vector<Statement>& statements,
                                const std::vector<uint16_t>& parameterTypes, uint8_t flags,
                                uint16_t identity) {
    const auto count = static_cast<uint8_t>(parameterTypes.size());
    const std::vector<uint16_t> header =
        blockHeader(flags != 0 ? flags : programBlockFlags(g_programKind), count, identity);
    std::vector<Statement> units;
    for (size_t i = 0; i + 1 < header.size(); i += 2) units.push_back(Statement{header[i], header[i + 1]});
    for (size_t p = 0; p < parameterTypes.size(); ++p) {
        units.push_back(Statement{parameterTypes[p], 0});
        // Two characters to a word, the first in the high byte: "P1" is 0x5031, followed by two
        // blanks. The single digit suits up to nine parameters.
        units.push_back(Statement{static_cast<uint16_t>('P' << 8 | ('1' + p)), 0x2020});
    }
    units.insert(units.end(), statements.begin(), statements.end());
    // Unit 4 holds words 8 and 9, so its operand is word 9. It is set last because the length
    // counts the header, the declarations and the statements together.
    units[4].operand = static_cast<uint16_t>(units.size());
    return units;
}

// Everything is cleared first so that nothing of an earlier block shows behind a shorter one. The
// count comes from the image's word 9, not from the vector's size, so a test can load an image
// whose stated length differs. The image needs at least five units.
void putImage(BlockContext& context, const std::vector<Statement>& image) {
    std::fill_n(context.image, kImageUnits, Statement{});
    std::copy_n(image.begin(), std::min<size_t>(image.size(), kImageUnits), context.image);
    std::memset(context.statementTexts, 0, kStatementSlots * 16);
    std::memset(context.statementFields, 0, kStatementSlots * 5);
    std::memset(context.statementKinds, 0, kStatementSlots * 4);
    context.statementCount = static_cast<int16_t>(image[4].operand);
    context.currentStatement = static_cast<int16_t>(blockCodeStart(context));
}

}  // namespace testing_support
