// What several benchmarks set up: a program directory of their own with
// the project directory PLANT, and the window library on an in-memory
// screen.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "lang/codec.h"
#include "lang/lang.h"
#include "lang/operand.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory_console.h"
#include "shell/records.h"
#include "ui/runstate.h"
#include "ui/ui.h"

// A program directory of a benchmark's own under /tmp, removed with all it
// holds when the benchmark's fixture goes.

class BenchDirectory {
public:
    BenchDirectory() {
        char pattern[] = "/tmp/zlkvg-benchXXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (made != nullptr) path_ = made;
    }
    ~BenchDirectory() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    BenchDirectory(const BenchDirectory&) = delete;
    BenchDirectory& operator=(const BenchDirectory&) = delete;

    const std::string& path() const { return path_; }

    // Makes the project directory PLANT and opens it in the session: its
    // path.
    std::string openProject(SessionRecord& session) {
        const std::string project = path_ + "/PLANT";
        plat::makeDirectory(project);
        std::snprintf(projectPath_, sizeof projectPath_, "%s", project.c_str());
        session.projectPath = projectPath_;
        return project;
    }

    // Makes this the program directory of a fail-safe program and opens
    // PLANT in the session, whose last block name is `blockName`: the
    // project's path.
    std::string openFailSafeProject(SessionRecord& session, char* blockName) {
        setProgramDirectoryText(path_.c_str());
        const std::string project = openProject(session);
        session.lastBlockName = blockName;
        session.versionWord = 0x04A0;
        g_programKind = 2;
        g_headerUnits = 9;
        g_headerBytes = 36;
        return project;
    }

private:
    std::string path_;
    char projectPath_[kPathSize] = {};
};

// The floor of the file benchmarks: each file read once, whole, plainly,
// into a buffer as large as the largest file so far.  The bytes read; a
// file that cannot be opened or read adds none.
inline uint64_t readFilesPlainly(const std::vector<std::string>& paths) {
    std::vector<uint8_t> buffer;
    uint64_t total = 0;
    for (const std::string& path : paths) {
        plat::OpenFile file(plat::fileOpen(path, plat::kOpenRead));
        if (!file.isOpen()) continue;
        const int64_t size = plat::fileSize(file.handle());
        if (size <= 0) continue;
        if (buffer.size() < static_cast<size_t>(size)) buffer.resize(static_cast<size_t>(size));
        if (plat::readExactly(file.handle(), buffer.data(), static_cast<size_t>(size)))
            total += static_cast<uint64_t>(size);
    }
    return total;
}

// The arrays of a BlockContext owned by a benchmark, and the context wired
// to them: no long-text file, no marked segment, an empty label table.
struct BenchBlockBuffers {
    std::vector<Statement> image = std::vector<Statement>(kImageUnits);
    std::vector<char> texts = std::vector<char>(kStatementSlots * 16);
    std::vector<char> labelNames = std::vector<char>(kLabelSlots * 16);
    std::vector<uint16_t> labelNumbers = std::vector<uint16_t>(kLabelSlots, kLabelEndMark);
    std::vector<uint16_t> operandWords = std::vector<uint16_t>(kAllocationSlots);
    std::vector<int16_t> longTextIndex = std::vector<int16_t>(kAllocationSlots, -1);
    std::vector<char> workArea = std::vector<char>(kWorkAreaBytes);
    std::vector<uint16_t> sectionTable = std::vector<uint16_t>(kSectionTableWords);
    std::vector<char> fields = std::vector<char>(kStatementSlots * 5);
    std::vector<uint8_t> kinds = std::vector<uint8_t>(kStatementSlots * 4);

    void attach(BlockContext& context) {
        context.image = image.data();
        context.statementTexts = reinterpret_cast<char(*)[16]>(texts.data());
        context.labelNames = reinterpret_cast<char(*)[16]>(labelNames.data());
        context.labelNumbers = labelNumbers.data();
        context.operandWords = operandWords.data();
        context.longTextIndex = longTextIndex.data();
        context.workArea = reinterpret_cast<char(*)[16]>(workArea.data());
        context.sectionTable = sectionTable.data();
        context.statementFields = reinterpret_cast<char(*)[5]>(fields.data());
        context.statementKinds = reinterpret_cast<uint8_t(*)[4]>(kinds.data());
        context.longTextFile = -1;
        context.markedSegment = -1;
    }
};

// The window library started on an in-memory screen of its own, reset and
// the console taken away again at the end.
class BenchScreen {
public:
    BenchScreen(int16_t columns, int16_t rows) : console_(columns, rows) {
        plat::setConsole(&console_);
        g_osPlatformId = 2;
        win_resetTables();
        ScreenInfo info{};
        win_getScreenInfo(&info);
    }
    ~BenchScreen() {
        win_resetTables();
        plat::setConsole(nullptr);
    }
    BenchScreen(const BenchScreen&) = delete;
    BenchScreen& operator=(const BenchScreen&) = delete;

    plat::MemoryConsole& console() { return console_; }

private:
    plat::MemoryConsole console_;
};

// A statement of the mnemonic with its operand (area "E", operand "E  1.0"),
// encoded as the editor encodes a typed line.
inline Statement instruction(const char* mnemonic, const char* area, const char* operand) {
    Statement s;
    lookupMnemonic(s, mnemonic);
    const int16_t group = classifyMnemonic(mnemonic);
    encodeOperandArea(s.code, group, area, 0);
    parseOperand(nullptr, s, operand, operandKindFromText(area, group), group, 0);
    return s;
}


// A fail-safe block for the ladder benchmarks: the 9-unit header, then the
// rung again and again while it and the closing BE fit below the block's
// 521 units, BE last.
inline void fillLadderRungs(BlockContext& c, const std::vector<Statement>& rung) {
    g_programKind = 2;
    g_headerUnits = 9;
    g_headerBytes = 36;
    applyOperandTables(2);
    int s = g_headerUnits;
    while (s + static_cast<int>(rung.size()) + 1 < kMaxStatements)
        for (const Statement& statement : rung) c.image[s++] = statement;
    c.image[s++] = instruction("BE", "", "");
    c.statementCount = static_cast<int16_t>(s);
    c.image[4].operand = static_cast<uint16_t>(s);
}
