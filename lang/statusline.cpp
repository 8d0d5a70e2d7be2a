// The status line of the block editors: project and block, the segment of
// the cursor (highlighted when it is the marked segment), the units left in
// the block, the instruction under the cursor and the presentation.  Every
// field is cut to its columns: a mnemonic or operand decoded from a block
// file may be longer than the column it goes to.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "lang/lang.h"
#include "lang/stldisplay.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

constexpr int kLineWidth = 71;
constexpr int kProjectWidth = 20;        // columns 0..19, project and block
constexpr int kSegmentColumn = 22;
constexpr int kSegmentWidth = 6;
constexpr int kRestColumn = 28;
constexpr int kOperandLimit = 12;        // operand texts this long are left out

// Statement kinds (kind byte 0).
constexpr uint8_t kInputLine = 1;
constexpr uint8_t kOutputLine = 2;

class Line {
public:
    Line() : text_(kLineWidth, ' ') {}
    // Copies at most `limit` characters of the text, never past the line.
    void put(int at, std::string_view part, int limit) {
        for (int i = 0; i < limit && i < static_cast<int>(part.size()) && at + i < kLineWidth; ++i)
            text_[static_cast<size_t>(at + i)] = part[static_cast<size_t>(i)] == '\0' ? ' ' : part[static_cast<size_t>(i)];
    }
    const char* at(int column) const { return text_.c_str() + column; }

private:
    std::string text_;
};

// The project's name: the path's part behind its last "/", a trailing "/"
// removed first.
std::string_view projectName(const char* path) {
    if (path == nullptr) return {};
    std::string_view p(path, strnlen(path, kPathSize));
    if (!p.empty() && p.back() == '/') p.remove_suffix(1);
    const size_t slash = p.rfind('/');
    return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

const char* parameterKindText(uint8_t size) {
    switch (size) {
        case 22: return "Byte address";
        case 23: return "Word address";
        case 24: return "Timer /Counter";
        case 25: return "Data Block   ";
        default: return "Bit address";
    }
}

const char* presentationText(uint16_t presentation) {
    switch (presentation) {
        case 1: return "STL";
        case 2: return "CSF";
        case 3: return "LAD";
        default: return "   ";
    }
}

}  // namespace

void drawEditorStatusLine(uint16_t window, BlockContext& context, SessionRecord& session) {
    const auto w = static_cast<int16_t>(window);
    Line line;
    line.put(0, "Proj.:", 6);
    line.put(6, projectName(session.projectPath), kProjectWidth - 6);
    if (session.lastBlockName != nullptr)
        line.put(15, std::string_view(session.lastBlockName, strnlen(session.lastBlockName, kLastBlockNameSize)),
                 kProjectWidth - 15);
    win_writeCountedText(w, 0, 0, g_colorStatusLinePassive, line.at(0), kProjectWidth);

    // The segment of the cursor.
    const int work = context.workStatement;
    const bool segment = work >= 0 && work < kMaxStatements && work < context.statementCount &&
                         rgetlsym(context, static_cast<int16_t>(work)) == iclass::kSegmentOrLabel;
    uint16_t segmentAttribute = g_colorStatusLinePassive;
    if (segment) {
        const int number = context.image[work].code & 0x1FF;
        char text[16];
        std::snprintf(text, sizeof text, "SEG%03d ", number);
        line.put(kSegmentColumn, text, kSegmentWidth);
        if (number == context.markedSegment) segmentAttribute = g_colorStatusLineActive;
    }
    win_writeCountedText(w, kSegmentColumn, 0, segmentAttribute, line.at(kSegmentColumn), kSegmentWidth);

    line.put(34, "free", 4);
    line.put(39, std::to_string(kMaxStatements - context.statementCount), 7);
    const int s = context.currentStatement;
    if (s >= blockCodeStart(context) && s < kMaxStatements) {
        const Statement& statement = context.image[s];
        const uint8_t kind = context.statementKinds[s][0];
        if (kind == kInputLine || kind == kOutputLine) {
            line.put(47, kind == kInputLine ? "ipar" : "opar", 4);
            line.put(52, parameterKindText(context.statementKinds[s][1]), 15);
        } else {
            char mnemonic[kMnemonicTextSize] = {};
            char area[kAreaTextSize] = {};
            int16_t indirect = 0;
            decodeInstruction(statement, mnemonic, area, indirect, 0);
            const int16_t group = classifyMnemonic(mnemonic);
            int16_t operandKind = operandKindFromText(area, group);
            if (indirect != 0) operandKind = 37;
            std::string operand;
            formatOperand(&operand, statement, operandKind, group, &context);
            line.put(47, std::string_view(mnemonic, strnlen(mnemonic, kMnemonicTextSize)), 5);
            line.put(52, std::string_view(area, strnlen(area, kAreaTextSize)), 2);
            if (operand.size() < static_cast<size_t>(kOperandLimit)) line.put(54, operand, kOperandLimit);
        }
    }
    line.put(67, presentationText(session.chosenPresentation), 3);
    win_writeCountedText(w, kRestColumn, 0, g_colorStatusLinePassive, line.at(kRestColumn), kLineWidth - kRestColumn);
}
