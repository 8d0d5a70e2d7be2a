// Shared state flags, the station text, the large-buffer fill and two
// character tests.
#include <cstring>

#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/ui.h"

uint16_t g_blockModified = 0;
uint16_t g_allocTableModified = 0;
uint16_t g_allocListChanged = 0;
uint16_t g_commentsChanged = 0;
uint16_t g_workAreaContent = 0;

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

const char* getStationText() { return g_stationText; }

// Fills in pieces of 16384 bytes and a remainder, as the buffer routines
// for blocks of up to 65535 bytes work.
void fillLargeBuffer(void* buffer, uint8_t value, uint16_t count) {
    auto* p = static_cast<uint8_t*>(buffer);
    for (uint16_t i = 0; i < count / kLargeBufferPiece; ++i, p += kLargeBufferPiece)
        std::memset(p, value, kLargeBufferPiece);
    std::memset(p, value, count % kLargeBufferPiece);
}
