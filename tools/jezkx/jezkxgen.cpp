// Makes the template file JEZKX.TXT that ships beside the program: the
// default allocation list of a new project and its default page header and
// footer templates.  Run as `jezkxgen <output file>`.
//
// Layout (16-bit words low byte first):
//
//   32 bytes   file header: "04A0" and 28 blanks (no program kind, no stamp)
//   per section:
//     16 bytes   section record: bytes 0-11 zero, kind at 12, data length
//                at 14 (kind 0 allocation list, 2 page header, 3 page footer)
//     data
//     16 bytes   the same record with length 0: closes the file made from it
//
// The list section is an empty fail-safe list without its file header; a
// standard program's reader turns it into a standard one.  A page template
// section is a run-length code of the template's cells: the width, the
// height and 8 lines of 132 cells (177 an empty cell, 1000-1006 fields).
// Items are a count byte and a code byte (a count above 253 is written as
// 0xFE and a 16-bit count): code 0 is followed by that many literal cell
// bytes, 8 gives empty cells, 9 rule cells 0xC4, 16-22 the field cells
// 1000-1006.  Each template's code fits one 256-byte piece of the reader.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kWidth = 132;
constexpr int kLines = 8;
constexpr uint16_t kEmpty = 177;
constexpr uint16_t kRule = 0xC4;
constexpr uint16_t kVertical = 0xB3;
constexpr uint16_t kTopLeft = 0xDA;
constexpr uint16_t kTopRight = 0xBF;
constexpr uint16_t kBottomLeft = 0xC0;
constexpr uint16_t kBottomRight = 0xD9;
constexpr std::size_t kPiece = 256;

// The fields of the page templates and their widths.
enum Field : uint16_t {
    kProjectName = 1000,
    kBlockNumber = 1001,
    kBlockName = 1002,
    kDateCreated = 1003,
    kDatePrinted = 1004,
    kPageNumber = 1005,
    kCrcSum = 1006,
};

int fieldWidth(uint16_t field) {
    switch (field) {
        case kProjectName: return 8;
        case kBlockNumber: return 5;
        case kBlockName: return 8;
        case kDateCreated: return 16;
        case kDatePrinted: return 16;
        case kPageNumber: return 3;
        case kCrcSum: return 4;
        default: return 0;
    }
}

void putWord(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// A template: 8 lines of 132 cells, all empty to begin with, and a cursor
// that writes along one line.
struct Template {
    uint16_t height;
    std::vector<uint16_t> cells = std::vector<uint16_t>(kWidth * kLines, kEmpty);
    int line = 0;
    int column = 0;

    void at(int l, int c) { line = l, column = c; }
    void put(uint16_t value, int count = 1) {
        for (int i = 0; i < count; ++i) cells[line * kWidth + column++] = value;
    }
    void text(const char* s) {
        for (; *s != '\0'; ++s) put(static_cast<uint8_t>(*s));
    }
    void skip(int count) { column += count; }
    void field(uint16_t code) { put(code, fieldWidth(code)); }
    // A label, a blank, the field and two blanks.
    void labelled(const char* label, uint16_t code) {
        text(label);
        skip(1);
        field(code);
        skip(2);
    }
};

Template pageHeader() {
    Template t{3};
    t.at(0, 0);
    t.put(kTopLeft);
    t.put(kRule, kWidth - 2);
    t.put(kTopRight);
    t.at(1, 0);
    t.put(kVertical);
    t.skip(1);
    t.labelled("Project:", kProjectName);
    t.text("Block:");
    t.skip(1);
    t.field(kBlockNumber);
    t.skip(1);
    t.field(kBlockName);
    t.skip(2);
    t.labelled("Created:", kDateCreated);
    t.labelled("Printed:", kDatePrinted);
    t.labelled("CRC:", kCrcSum);
    t.labelled("Page:", kPageNumber);
    t.at(1, kWidth - 1);
    t.put(kVertical);
    t.at(2, 0);
    t.put(kBottomLeft);
    t.put(kRule, kWidth - 2);
    t.put(kBottomRight);
    return t;
}

Template pageFooter() {
    Template t{2};
    t.at(0, 0);
    t.put(kRule, kWidth);
    t.at(1, kWidth - 12);
    t.labelled("Page:", kPageNumber);
    return t;
}

void putItem(Bytes& out, std::size_t count, uint8_t code) {
    if (count > 253) {
        out.push_back(0xFE);
        putWord(out, static_cast<uint16_t>(count));
    } else {
        out.push_back(static_cast<uint8_t>(count));
    }
    out.push_back(code);
}

bool isLiteral(uint16_t cell) { return cell < 256 && cell != kEmpty && cell != kRule; }

// The run-length code of the width, the height and the cells.
Bytes encode(const Template& t) {
    std::vector<uint16_t> cells{kWidth, t.height};
    cells.insert(cells.end(), t.cells.begin(), t.cells.end());
    Bytes out;
    for (std::size_t i = 0; i < cells.size();) {
        std::size_t end = i + 1;
        if (isLiteral(cells[i])) {
            while (end < cells.size() && isLiteral(cells[end])) ++end;
            putItem(out, end - i, 0);
            for (std::size_t j = i; j < end; ++j) out.push_back(static_cast<uint8_t>(cells[j]));
        } else {
            while (end < cells.size() && cells[end] == cells[i]) ++end;
            const uint16_t cell = cells[i];
            putItem(out, end - i, cell == kEmpty ? 8 : cell == kRule ? 9 : static_cast<uint8_t>(cell - 984));
        }
        i = end;
    }
    return out;
}

// The default allocation list: the list header of an empty fail-safe list
// with its check values (over the empty table: 21 sections and the header
// words 0-9), the counts 21, 0, 0 raised by 4, and the 21 zero words of the
// section table.
Bytes defaultList() {
    const uint16_t header[14] = {0x5A5A, 0xA5A5, 0x0086, 0x0012, 0, 0, 0, 0, 0, 0,
                                 0x0015, 0x0000, 0x9700, 0x00AC};
    Bytes out;
    for (uint16_t w : header) putWord(out, w);
    for (uint16_t count : {25, 4, 4}) putWord(out, count);
    for (int i = 0; i < 21; ++i) putWord(out, 0);
    return out;
}

void putSection(Bytes& out, uint16_t kind, const Bytes& data) {
    for (uint16_t length : {static_cast<uint16_t>(data.size()), uint16_t{0}}) {
        out.insert(out.end(), 12, 0);
        putWord(out, kind);
        putWord(out, length);
        if (length != 0) out.insert(out.end(), data.begin(), data.end());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: jezkxgen <output file>\n");
        return 2;
    }
    const Bytes header = encode(pageHeader());
    const Bytes footer = encode(pageFooter());
    if (header.size() > kPiece || footer.size() > kPiece) {
        std::fprintf(stderr, "jezkxgen: a page template does not fit one piece\n");
        return 1;
    }
    std::string fileHeader = "04A0";
    fileHeader.resize(32, ' ');
    Bytes out(fileHeader.begin(), fileHeader.end());
    putSection(out, 0, defaultList());
    putSection(out, 2, header);
    putSection(out, 3, footer);

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
