// Shared state flags, the program directory and station texts, the
// large-buffer fill, the insert-mode indicator and two character tests.
#include <cstring>

#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/ui.h"

uint16_t g_blockModified = 0;
uint16_t g_allocTableModified = 0;
uint16_t g_allocListChanged = 0;
uint16_t g_commentsChanged = 0;
uint16_t g_segmentCommentRequest = 0;
uint16_t g_workAreaContent = 0;
uint16_t g_insertMode = 0;
uint16_t g_savedInsertMode = 0;
uint16_t g_indicatorShown = 0;
uint16_t g_indicatorWindow = 0;

char g_programDirectoryText[kProgramDirectoryTextSize] = {};
char g_stationText[3] = {};

void resetSharedFlags() {
    g_workAreaContent = 0;
    g_allocTableModified = 0;
    g_indicatorWindow = 0;
    g_segmentCommentRequest = 0;
    g_blockModified = 0;
    g_insertMode = 0;
    g_indicatorShown = 0;
}

void setProgramDirectoryText(const char* path) {
    if (std::strlen(path) < kProgramDirectoryTextSize) {
        std::strcpy(g_programDirectoryText, path);
    } else {
        showMessage(kMsgLine, msg::kDirectoryPathTooLong);
        g_programDirectoryText[0] = '\0';
    }
}

namespace {
constexpr uint16_t kBlockModifiedMark = 'M';
}  // namespace

void markBlockModified() { g_blockModified = kBlockModifiedMark; }
void clearBlockModified() { g_blockModified = 0; }
uint16_t isBlockModified() { return g_blockModified; }

void markAllocationTableModified() {
    g_allocTableModified = 1;
    g_allocListChanged = 1;
}
void clearAllocationTableModified() { g_allocTableModified = 0; }
uint16_t isAllocationTableModified() { return g_allocTableModified; }

void markAllocListChanged() { g_allocListChanged = 1; }
void clearAllocListChanged() { g_allocListChanged = 0; }
uint16_t isAllocListChanged() { return g_allocListChanged; }

void markCommentsChanged() { g_commentsChanged = 1; }
void markDataBlockChanged() { g_commentsChanged = 1; }
void clearCommentsChanged() { g_commentsChanged = 0; }
uint16_t isCommentsChanged() { return g_commentsChanged; }

void setWorkAreaContent(uint16_t content) { g_workAreaContent = content; }
uint16_t getWorkAreaContent() { return g_workAreaContent; }

void setLinkedProgramState(uint16_t state) { g_linkedProgramState = state; }
uint16_t getLinkedProgramState() { return g_linkedProgramState; }

// Only the ASCII digits count: a byte of the code page above 127 that the
// C library might take for a digit in some locale does not.
uint16_t isDigitChar(int16_t c) { return c >= '0' && c <= '9' ? 1 : 0; }

int16_t toUpperAscii(int16_t c) { return c >= 'a' && c <= 'z' ? static_cast<int16_t>(c - 32) : c; }

void noOp() {}

void setSegmentCommentRequest() { g_segmentCommentRequest = 1; }
void clearSegmentCommentRequest() { g_segmentCommentRequest = 0; }
uint16_t isSegmentCommentRequest() { return g_segmentCommentRequest; }

const char* getProgramDirectoryText() { return g_programDirectoryText; }

const char* getStationText() { return g_stationText; }

// Fills in pieces of 16384 bytes and a remainder, as the buffer routines
// for blocks of up to 65535 bytes work.
void fillLargeBuffer(void* buffer, uint8_t value, uint16_t count) {
    auto* p = static_cast<uint8_t*>(buffer);
    for (uint16_t i = 0; i < count / kLargeBufferPiece; ++i, p += kLargeBufferPiece)
        std::memset(p, value, kLargeBufferPiece);
    std::memset(p, value, count % kLargeBufferPiece);
}

void setInsertMode(uint16_t request) {
    if (request & 0x4000) g_savedInsertMode = g_insertMode;
    if (request & 0x8000) g_insertMode = g_savedInsertMode;
    switch (request & 0x3FFF) {
        case 2:
            if (g_indicatorShown) {
                g_insertMode = g_insertMode ? 0 : 1;
                showModeIndicator(1);
            }
            break;
        case 0:
        case 1:
            g_indicatorShown = request & 0x3FFF;
            showModeIndicator(g_indicatorShown);
            break;
        default:
            break;
    }
}

uint16_t isInsertMode() { return g_insertMode; }

// The indicator is a one-line window at column 71 of the top row, made on
// first use and kept on top while it is shown.
void showModeIndicator(uint16_t visible) {
    if (g_indicatorWindow == 0) {
        ScreenInfo screen;
        win_getScreenInfo(&screen);
        uint16_t window = kWinOnTop;
        if (!setwindow(&window, g_colorStatusLinePassive, 0, g_colorStatusLinePassive, 71, 0,
                       static_cast<int16_t>(screen.columns - 9), 1)) {
            showMessage(kMsgLine, msg::kNoMoreWindows);
            return;
        }
        g_indicatorWindow = window;
    }
    const int16_t window = static_cast<int16_t>(g_indicatorWindow);
    if (!visible) {
        win_hide(window);
        return;
    }
    win_show(window);
    win_toFront(window);
    if (g_insertMode)
        win_writeText(window, 0, 0, g_colorStatusLineActive, "Insert");
    else
        win_writeText(window, 0, 0, g_colorStatusLinePassive, "MODIF.");
}
