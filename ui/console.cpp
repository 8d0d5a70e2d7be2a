// The program's console screen: starting it, sizing and clearing it, the
// box that reports a failed console call, the version class of the system,
// and the time stamps of files.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/system.h"
#include "ui/ui.h"
#include "ui/ui_private.h"

uint16_t g_screenMode = 0;
int16_t g_screenColumns = 0;
int16_t g_screenRows = 0;
uint32_t g_screenImageSize = 0;
uint32_t g_osPlatformId = 0;
bool g_windowLibraryStarted = false;

namespace {

constexpr int kErrorTextWidth = 40;

// Ends the program with one of the start-up texts: the terminal is put back
// first, so the text stands on it after the program has gone.
[[noreturn]] void failConsoleStart(const char* text) {
    plat::Console& con = plat::console();
    con.restoreTerminal();
    con.printText(text);
    plat::endProcess(1);
}

// Breaks a system text into lines of at most `width` characters, at blanks
// where possible.  Line ends of the system text are kept.
std::string breakLines(const std::string& text, int width) {
    std::string out;
    std::string line;
    std::string word;
    auto flushWord = [&]() {
        while (static_cast<int>(word.size()) > width) {
            if (!line.empty()) {
                out += line + "\n";
                line.clear();
            }
            out += word.substr(0, static_cast<size_t>(width)) + "\n";
            word.erase(0, static_cast<size_t>(width));
        }
        if (word.empty()) return;
        size_t need = line.empty() ? word.size() : line.size() + 1 + word.size();
        if (static_cast<int>(need) > width) {
            out += line + "\n";
            line = word;
        } else {
            line += line.empty() ? word : " " + word;
        }
        word.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            flushWord();
        } else if (c == '\n') {
            flushWord();
            out += line + "\n";
            line.clear();
        } else if (c != '\r') {
            word += c;
        }
    }
    flushWord();
    out += line;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

}  // namespace

void consoleApiError(const char* unit, int line, const char* call, int errorCode) {
    plat::Console& con = plat::console();
    char head[160];
    std::snprintf(head, sizeof head, "%s: Error %d from %s on line %d:\n", unit, errorCode, call,
                  line);
    std::string message = head;
    std::string systemText;
    const int lookupLine = __LINE__ + 1;
    if (con.errorText(errorCode, systemText)) {
        message += breakLines(systemText, kErrorTextWidth);
    } else {
        char failed[200];
        std::snprintf(failed, sizeof failed,
                      "Unable to obtain error message text! \n%s: Error %d from %s on line %d",
                      unit, con.lastError(), "FormatMessage", lookupLine);
        message += failed;
    }
    message += "\n\nContinue execution?";
    con.bell();
    int answer = con.messageBox("Console API Error", message, plat::BoxButtons::YesNo,
                                plat::BoxIcon::Exclamation);
    if (answer == plat::kBoxNo) plat::endProcess(1);
}

// Sizes the screen buffer and the part of it on view.  When the buffer is
// larger than asked, the view shrinks first so that it always fits the
// buffer; when it is smaller, the buffer grows first.
void resizeConsole(int16_t columns, int16_t rows) {
    plat::Console& con = plat::console();
    int16_t largestCols = columns;
    int16_t largestRows = rows;
    if (!con.largestWindowSize(largestCols, largestRows)) {
        consoleApiError("SIZE", __LINE__, "GetLargestConsoleWindowSize", con.lastError());
        largestCols = columns;
        largestRows = rows;
    }
    const int16_t right = static_cast<int16_t>((columns < largestCols ? columns : largestCols) - 1);
    const int16_t bottom = static_cast<int16_t>((rows < largestRows ? rows : largestRows) - 1);

    plat::ScreenBufferInfo info;
    if (!con.getScreenInfo(info)) {
        consoleApiError("SIZE", __LINE__, "GetConsoleScreenBufferInfo", con.lastError());
        return;  // the buffer's size is not known; nothing can be compared
    }
    const long have = static_cast<long>(info.cols) * info.rows;
    const long want = static_cast<long>(columns) * rows;
    if (have > want) {
        if (!con.setWindowRect(right, bottom))
            consoleApiError("SIZE", __LINE__, "SetConsoleWindowInfo", con.lastError());
        if (!con.setBufferSize(columns, rows))
            consoleApiError("SIZE", __LINE__, "SetConsoleScreenBufferSize", con.lastError());
    } else if (have < want) {
        if (!con.setBufferSize(columns, rows))
            consoleApiError("SIZE", __LINE__, "SetConsoleScreenBufferSize", con.lastError());
        if (!con.setWindowRect(right, bottom))
            consoleApiError("SIZE", __LINE__, "SetConsoleWindowInfo", con.lastError());
    }
}

// Fills the whole buffer with blanks in its current attribute and puts the
// cursor at the top left.  After a failed call that the user lets go on,
// nothing that call should have delivered is used.
void clearConsole() {
    plat::Console& con = plat::console();
    plat::ScreenBufferInfo info;
    if (!con.getScreenInfo(info)) {
        consoleApiError("CONSOLE", __LINE__, "GetConsoleScreenBufferInfo", con.lastError());
    } else {
        const int cells = info.cols * info.rows;
        if (!con.fillCharacter(' ', cells, 0, 0))
            consoleApiError("CONSOLE", __LINE__, "FillConsoleOutputCharacter", con.lastError());
        plat::ScreenBufferInfo again;
        uint8_t attribute = info.attribute;
        if (!con.getScreenInfo(again))
            consoleApiError("CONSOLE", __LINE__, "GetConsoleScreenBufferInfo", con.lastError());
        else
            attribute = again.attribute;
        if (!con.fillAttribute(attribute, cells, 0, 0))
            consoleApiError("CONSOLE", __LINE__, "FillConsoleOutputAttribute", con.lastError());
    }
    if (!con.setCursorPosition(0, 0))
        consoleApiError("CONSOLE", __LINE__, "SetConsoleCursorPosition", con.lastError());
}

void win_videohard(int16_t createTables) {
    plat::Console& con = plat::console();
    if (!con.createScreen()) failConsoleStart("CreateConsoleScreenBuffer failed\n");
    if (!con.activateScreen()) failConsoleStart("SetConsoleActiveScreenBuffer failed\n");
    if (!con.setTextAttribute(0x30)) failConsoleStart("SetConsoleTextAttribute failed\n");
    clearConsole();
    if (createTables) {
        win_resetTables();
        g_windowLibraryStarted = true;
    }

    plat::ScreenBufferInfo info;
    if (!con.getScreenInfo(info)) failConsoleStart("GetConsoleScreenBufferInfo failed\n");
    if (info.cols != 80) failConsoleStart("WINDOW::_win__videohard(): Window width not supported");
    if (info.rows != 25 && info.rows != 43 && info.rows != 50)
        failConsoleStart("WINDOW::_win__videohard(): Window height not supported");

    g_screenColumns = info.cols;
    g_screenRows = info.rows;
    g_screenImageSize = static_cast<uint32_t>(info.cols) * info.rows * 4;
    resizeConsole(info.cols, info.rows);

    if (createTables && !win_createScreenTables())
        failConsoleStart("\nWINDOW INITIALIZATION ERROR");

    int size = 0;
    bool visible = true;
    if (con.getCursorInfo(size, visible)) con.setCursorInfo(95, visible);

    g_screenMode = info.rows == 25 ? 0 : info.rows == 43 ? 1 : 2;
}

int16_t getWindowsVersionClass(plat::VersionInfo& version) {
    version = plat::VersionInfo{};
    plat::System& sys = plat::system();
    if (!sys.getVersion(version, true)) {
        version = plat::VersionInfo{};
        if (!sys.getVersion(version, false)) return -1;
    }
    g_osPlatformId = version.platformId;
    switch (version.platformId) {
        case 1:
            switch (version.minor) {
                case 0: return 1;
                case 10: return 4;
                case 90: return 16;
                default: return 0;
            }
        case 2:
            if (version.major <= 4) return 2;
            if (version.major == 5) return 8;
            return 0;
        default:
            return 0;
    }
}

int16_t getFileStatus(const char* path, FileStatus& status) {
    plat::FileEntry entry;
    if (path == nullptr || !plat::fileStatus(path, entry)) {
        status.accessTime = 0;
        status.writeTime = 0;
        return -1;
    }
    status.attributes = entry.attributes;
    status.creationTime = static_cast<int32_t>(entry.creationTime);
    status.accessTime = static_cast<int32_t>(entry.accessTime);
    status.writeTime = static_cast<int32_t>(entry.writeTime);
    status.size = static_cast<uint32_t>(entry.size);
    std::snprintf(status.name, sizeof status.name, "%s", entry.name.c_str());
    return 0;
}

int16_t setFileTime(const char* path, int32_t modificationTime, int32_t accessTime) {
    if (path == nullptr) return -1;
    return plat::setFileTimes(path, accessTime, modificationTime) ? 0 : -1;
}

void showScreenNow() {
    if (plat::hasConsole()) plat::console().showNow();
}
