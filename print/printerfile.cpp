// Printer files: their reading, writing and loading into the session, the
// choice among the printer files of the program directory and the main-menu
// item "Load printer file".
//
// Every read opens the file read-only and leaves its permission bits as they
// are.  A save replaces the whole file (plat::replaceFile), so that a failed
// write leaves the old file; a write-protected file is not replaced.  A file
// loaded into the session is taken all or nothing: a damaged one changes
// nothing.
#include "print/printerfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "print/print.h"
#include "print/messages.h"
#include "print/printchannel.h"
#include "platform/files.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

constexpr const char* kPrinterFileExtension = "DRU";
constexpr const char* kPrinterFilePattern = "*.DRU";
// A name of the list: up to 14 characters before the extension.
constexpr size_t kListNameLength = 14;
// "Printer file loaded: " and the column of the name behind it.
constexpr const char* kLoadedLabel = "Printer file loaded: ";
constexpr int16_t kLoadedNameColumn = 24;
// The list window of the printer files.
constexpr int16_t kListColumn = 10;
constexpr int16_t kListRow = 2;
constexpr int16_t kListWidth = 10;
constexpr uint16_t kSingleFrame = 1;

// The decimal value of a number field: blanks, then digits up to the
// field's end or the first other character; 0 without digits.
int fieldValue(const char* field, int size) {
    int i = 0;
    while (i < size && field[i] == ' ') ++i;
    int value = 0;
    for (; i < size && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (field[i] - '0');
    return value;
}

// Copies a field of the file into a text of `size` bytes, ended inside it.
void takeText(char* text, const uint8_t* field, int size) {
    std::memcpy(text, field, static_cast<size_t>(size));
    text[size - 1] = '\0';
}

void putText(uint8_t* field, const char* text, int size) {
    const size_t length = strnlen(text, static_cast<size_t>(size - 1));
    std::memcpy(field, text, length);
}

// The path of the printer file of a name in the program directory, as
// found on the disk when it is there; empty when the path is refused.
std::string printerFilePath(const char* name) {
    char path[kPathBufferSize] = {};
    if (!programFilePathWithExt(path, name, kPrinterFileExtension)) return {};
    return locatedFile(path);
}

// Reads the whole printer file at the path: 1 read, 0 it cannot be opened,
// -1 it cannot be read (too short).
int readPrinterBytes(const std::string& path, std::array<uint8_t, kPrinterFileSize>& bytes,
                     bool& closed) {
    plat::OpenFile file(plat::fileOpen(path, plat::kOpenRead));
    closed = true;
    if (!file.isOpen()) return 0;
    const bool read = plat::readExactly(file.handle(), bytes.data(), bytes.size());
    closed = file.close();
    return read ? 1 : -1;
}

// The name of the printer file in use: the part of the path behind its last
// '/', without its extension.
std::string loadedPrinterName(const char* path) {
    std::string name = path != nullptr ? path : "";
    const size_t slash = name.find_last_of("/:");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.size() >= 4) name.resize(name.size() - 4);
    return name;
}

bool isUp(uint16_t key) { return key == kKeyUp || key == kKeyUpAlt; }
bool isDown(uint16_t key) { return key == kKeyDown || key == kKeyDownAlt; }

// The list of several printer files: 1 and the name taken, 0 Esc, or an
// Alt hotkey's command.
int16_t pickFromList(const std::vector<std::string>& names, char* name) {
    const int count = static_cast<int>(names.size());
    const int height = std::min(count + 2, g_screenRows - 4);
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorPulldownPassive, kSingleFrame, g_colorPulldownPassive,
                   kListColumn, kListRow, kListWidth, static_cast<int16_t>(height))) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    const auto window = static_cast<int16_t>(handle);
    const int rows = std::max(1, height - 2);
    const int page = std::max(1, height - 5);
    int cursor = 0;
    int top = 0;
    win_show(window);
    for (;;) {
        if (cursor < top) top = cursor;
        if (cursor >= top + rows) top = cursor - rows + 1;
        for (int r = 0; r < rows; ++r) {
            const int i = top + r;
            char line[kListWidth - 1] = {};
            if (i < count) std::snprintf(line, sizeof line, "%-8.8s", names[static_cast<size_t>(i)].c_str());
            else std::snprintf(line, sizeof line, "%-8s", "");
            win_writeText(window, 1, static_cast<int16_t>(r + 1),
                          i == cursor ? g_colorPulldownActive : static_cast<uint16_t>(kAttrWindow), line);
        }
        win_setCursor(window, 1, static_cast<int16_t>(cursor - top + 1));
        const uint16_t key = rkeyin();
        if (key == kKeyEnter) {
            std::snprintf(name, kListNameLength + 1, "%s", names[static_cast<size_t>(cursor)].c_str());
            win_close(window);
            return 1;
        }
        if (key == kKeyEsc) {
            win_close(window);
            return 0;
        }
        if (const uint16_t command = mainMenuHotkey(static_cast<int16_t>(key)); command != 0) {
            win_close(window);
            return static_cast<int16_t>(command);
        }
        if (isUp(key)) cursor = std::max(0, cursor - 1);
        else if (isDown(key)) cursor = std::min(count - 1, cursor + 1);
        else if (key == kKeyHome) cursor = 0;
        else if (key == kKeyEnd) cursor = count - 1;
        else if (key == kKeyPgUp) cursor = std::max(0, cursor - page);
        else if (key == kKeyPgDn) cursor = std::min(count - 1, cursor + page);
        else showMessage(kMsgLine, msg::kKeyNotValidHere);
    }
}

}  // namespace

std::array<uint8_t, 256> defaultTranslationTable() {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    table[164] = 180;
    table[165] = 195;
    return table;
}

void setPrinterDefaults(PrinterSettings& settings) {
    std::memset(settings.descriptions, 0, sizeof settings.descriptions);
    std::memset(settings.controlLines, 0, sizeof settings.controlLines);
    std::memset(settings.width, 0, sizeof settings.width);
    std::memset(settings.length, 0, sizeof settings.length);
    std::memcpy(settings.width, "132", 3);
    std::memcpy(settings.length, "70", 2);
    settings.table = defaultTranslationTable();
}

std::vector<uint8_t> parseControlLines(const char* first, const char* second) {
    std::vector<uint8_t> bytes;
    for (const char* line : {first, second}) {
        int value = -1;
        for (int i = 0; i < kControlLineScan && line[i] != '\0'; ++i) {
            const char c = line[i];
            if (c >= '0' && c <= '9') {
                // Only the low 8 bits count: the value is kept to 16 bits.
                value = ((value < 0 ? 0 : value * 10) + (c - '0')) & 0xFFFF;
                continue;
            }
            if (value >= 0) bytes.push_back(static_cast<uint8_t>(value & 0xFF));
            value = -1;
        }
        if (value >= 0) bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    }
    return bytes;
}

void readPrinterFile(PrinterSettings& settings) {
    setPrinterDefaults(settings);
    if (settings.name[0] == '\0') return;
    const std::string path = printerFilePath(settings.name);
    std::array<uint8_t, kPrinterFileSize> bytes{};
    bool closed = true;
    const int read = path.empty() ? 0 : readPrinterBytes(path, bytes, closed);
    if (read == 0) {
        showMessage(kMsgLine, msg::kPrinterFileNotOpened);
        return;
    }
    if (read < 0) {
        showMessage(kMsgLine, msg::kPrinterFileDamaged);
        return;
    }
    if (!closed) {
        showMessage(kMsgLine, msg::kPrinterFileNotClosed);
        return;
    }
    for (int i = 0; i < 2; ++i)
        takeText(settings.descriptions[i], bytes.data() + kDescriptionOffset + i * kDescriptionSize,
                 kDescriptionSize);
    takeText(settings.width, bytes.data() + kWidthOffset, kNumberFieldSize);
    takeText(settings.length, bytes.data() + kLengthOffset, kNumberFieldSize);
    for (int i = 0; i < kControlLineCount; ++i)
        takeText(settings.controlLines[i], bytes.data() + kControlLinesOffset + i * kControlLineSize,
                 kControlLineSize);
    std::copy_n(bytes.begin() + kTranslationOffset, 256, settings.table.begin());
    showMessage(kMsgStandingPrompt, msg::kReadDone);
}

std::vector<uint8_t> printerFileBytes(const SessionRecord& session, const PrinterSettings& settings) {
    std::vector<uint8_t> bytes(kPrinterFileSize, 0);
    const auto header = fileHeaderBytes(session);
    std::copy(header.begin(), header.end(), bytes.begin());
    for (int i = 0; i < 2; ++i)
        putText(bytes.data() + kDescriptionOffset + i * kDescriptionSize, settings.descriptions[i],
                kDescriptionSize);
    putText(bytes.data() + kWidthOffset, settings.width, kNumberFieldSize);
    putText(bytes.data() + kLengthOffset, settings.length, kNumberFieldSize);
    for (int i = 0; i < kControlLineCount; ++i)
        putText(bytes.data() + kControlLinesOffset + i * kControlLineSize, settings.controlLines[i],
                kControlLineSize);
    std::copy(settings.table.begin(), settings.table.end(), bytes.begin() + kTranslationOffset);
    return bytes;
}

int16_t writePrinterFile(SessionRecord& session, bool modified, const PrinterSettings& settings) {
    if (!modified) return 1;
    // Without a name: back to the editor to enter one (Yes), or leave
    // without saving.
    const auto askForName = []() -> int16_t {
        return showMessage(kMsgQuestionYes, msg::kPrinterFileNameQuestion) == kAnswerYes ? 0 : 1;
    };
    if (settings.name[0] == '\0') return askForName();
    const std::string path = printerFilePath(settings.name);
    if (path.empty()) {
        showMessage(kMsgLine, msg::kPrinterFileNotOpened);
        return 0;
    }
    if (plat::fileExists(path)) {
        if (showMessage(kMsgQuestionYes, msg::kPrinterFileExistsQuestion, settings.name) != kAnswerYes)
            return askForName();
        // A write-protected file stays as it is.
        if (isWriteProtected(path.c_str())) {
            showMessage(kMsgLine, msg::kPrinterFileNotOpened);
            return 0;
        }
    }
    const std::vector<uint8_t> bytes = printerFileBytes(session, settings);
    if (plat::replaceFile(path, bytes) != 0) {
        showMessage(kMsgLine, msg::kPrinterFileNotWritten);
        return 0;
    }
    showMessage(kMsgStandingPrompt, msg::kSaveDone);
    return 1;
}

int16_t loadSessionPrinterFile(SessionRecord& session) {
    if (session.printerFile == nullptr || session.printerFile[0] == '\0') return 1;
    std::array<uint8_t, kPrinterFileSize> bytes{};
    bool closed = true;
    const int read = readPrinterBytes(locatedFile(session.printerFile), bytes, closed);
    const auto fail = [&](uint16_t message) -> int16_t {
        showMessage(kMsgLine, message);
        session.printerFile[0] = '\0';
        return 0;
    };
    if (read == 0) return fail(msg::kPrinterFileNotOpened);
    if (read < 0) return fail(msg::kPrinterFileDamaged);

    // Everything is checked before anything is taken.
    const int width = fieldValue(reinterpret_cast<const char*>(bytes.data() + kWidthOffset), kNumberFieldSize);
    const int length = fieldValue(reinterpret_cast<const char*>(bytes.data() + kLengthOffset), kNumberFieldSize);
    if (width < kMinPageWidth || width > kMaxPageWidth || length < kMinPageLength ||
        length > kMaxPageLength)
        return fail(msg::kPrinterFileDamaged);
    std::vector<uint8_t> strings[kPrintStrings];
    for (int s = 0; s < kPrintStrings; ++s) {
        char lines[2][kControlLineSize];
        for (int l = 0; l < 2; ++l)
            takeText(lines[l], bytes.data() + kControlLinesOffset + (2 * s + l) * kControlLineSize,
                     kControlLineSize);
        strings[s] = parseControlLines(lines[0], lines[1]);
        if (strings[s].size() > static_cast<size_t>(kControlStringMax))
            strings[s].resize(kControlStringMax);
    }

    session.pageWidth = static_cast<uint16_t>(width);
    session.pageLength = static_cast<uint16_t>(length);
    for (int s = 0; s < kPrintStrings; ++s) {
        char* text = session.printTexts[s];
        if (text == nullptr) continue;
        text[0] = static_cast<char>(strings[s].size());
        std::copy(strings[s].begin(), strings[s].end(), text + 1);
    }
    setPrintTranslation(bytes.data() + kTranslationOffset);
    return 1;
}

int16_t choosePrinterFileName(char* name) {
    name[0] = '\0';
    char pattern[kPathBufferSize] = {};
    std::vector<std::string> names;
    if (programFilePath(pattern, kPrinterFilePattern)) {
        plat::DirectorySearch search;
        plat::FileEntry entry;
        for (bool found = search.first(pattern, entry); found; found = search.next(entry)) {
            if (entry.attributes & plat::kAttrDirectory) continue;
            if (entry.name.size() < 4) continue;
            std::string bare = entry.name.substr(0, entry.name.size() - 4);
            if (bare.empty() || bare.size() > kListNameLength) continue;
            names.push_back(std::move(bare));
        }
    }
    if (names.empty()) return 1;
    if (names.size() == 1) {
        std::snprintf(name, kListNameLength + 1, "%s", names.front().c_str());
        return 1;
    }
    std::sort(names.begin(), names.end());
    return pickFromList(names, name);
}

uint16_t loadPrinterFile(SessionRecord& session) {
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorStatusLinePassive, 0, g_colorStatusLinePassive, 0,
                   static_cast<int16_t>(g_screenRows - 2), g_screenColumns, 1)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    const auto window = static_cast<int16_t>(handle);
    win_writeText(window, 0, 0, kAttrWindow, kLoadedLabel);
    win_writeText(window, kLoadedNameColumn, 0, kAttrWindow,
                  loadedPrinterName(session.printerFile).c_str());
    win_show(window);

    char name[kListNameLength + 1] = {};
    const int16_t chosen = choosePrinterFileName(name);
    // Cancelled, or nothing to choose: a key ends the display of the line.
    const auto leaveOnKey = [&]() -> uint16_t {
        const uint16_t key = rkeyin();
        win_close(window);
        return mainMenuHotkey(static_cast<int16_t>(key));
    };
    if (chosen != 1 && chosen != 0) {
        win_close(window);
        return static_cast<uint16_t>(chosen);
    }
    if (chosen == 0) return leaveOnKey();
    if (name[0] == '\0') {
        showMessage(kMsgLine, msg::kNoPrinterFiles);
        return leaveOnKey();
    }

    char previous[kPathSize] = {};
    std::snprintf(previous, sizeof previous, "%s", session.printerFile);
    const std::string path = printerFilePath(name);
    std::snprintf(session.printerFile, kPathSize, "%s", path.c_str());
    win_close(window);
    if (!path.empty() && loadSessionPrinterFile(session)) {
        showMessage(kMsgStandingPrompt, msg::kReadDone);
        return 1;
    }
    std::snprintf(session.printerFile, kPathSize, "%s", previous);
    return 0;
}
