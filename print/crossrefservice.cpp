// The cross-reference service as the rewiring of operands calls it: its own
// work file "QULI.TMP" in the program directory, into which the uses of
// one operand after the other are collected, and the item window over it.
#include <algorithm>
#include <string>

#include "platform/calltrace.h"
#include "platform/files.h"
#include "print/crossref.h"
#include "print/messages.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

// The list window of a show request: at column 60, row 2, 16 wide; its
// height is the range's items and 4, at most the screen rows less 4.
constexpr int16_t kShowColumn = 60;
constexpr int16_t kShowRow = 2;
constexpr int16_t kShowWidth = 16;
constexpr int32_t kShowExtraRows = 4;

int32_t itemsInFile(int32_t file) {
    const int64_t size = plat::fileSize(file);
    return size < 0 ? -1 : static_cast<int32_t>(size / kCrossRefItemBytes);
}

// Creates the work file and gives the request a window: false after the
// message when either fails.
bool openWorkFile(CrossRefRequest& r) {
    char path[kPathBufferSize] = {};
    if (programFilePath(path, kRewiringWorkFile) != 0)
        r.workFile = plat::fileOpen(path, plat::kOpenReadWrite | plat::kOpenCreate | plat::kOpenTruncate);
    if (r.workFile < 0) {
        r.workFile = -1;
        showMessage(kMsgLine, msg::kWorkFileNotCreated, kRewiringWorkFile);
        return false;
    }
    r.rangeStart = 0;
    r.rangeEnd = 0;
    r.collected = 0;
    // A window that the caller gives is used as it is.
    if (r.windowStorage == nullptr && !allocCrossRefWindow(r)) {
        plat::fileClose(r.workFile);
        r.workFile = -1;
        plat::fileDelete(path);
        return false;
    }
    r.windowItems = 0;
    r.windowFirst = 0;
    r.windowEnd = 0;
    return true;
}

// The window that the caller changed goes back to the file indexes it was
// read from, the caller's marks in the usage word with it.
bool writeBackWindow(CrossRefRequest& r) {
    if ((r.requestFlags & kCrossRefWindowChanged) == 0) return true;
    if (!writeCrossRefItems(r.workFile, r.windowFirst, r.windowStorage + 1, r.windowEnd - r.windowFirst)) {
        showMessage(kMsgLine, msg::kFileNotWritten, kRewiringWorkFile);
        return false;
    }
    r.requestFlags = static_cast<uint16_t>(r.requestFlags & ~kCrossRefWindowChanged);
    return true;
}

// The window from the range start, up to the range end.
bool reloadWindow(CrossRefRequest& r) {
    const uint16_t flags = r.requestFlags;
    r.requestFlags = static_cast<uint16_t>(flags | kCrossRefReload);
    const bool read = sortCrossRefFile(r);
    r.requestFlags = flags;
    return read;
}

// `count` of a collect request: none stays one value; otherwise one bit,
// or with the size bits of a byte (0x0004) or a word (0x0008) the bits of
// a byte or of a word, so that the uses of the byte and the word over
// them are listed too.
uint32_t bitsOfSize(uint32_t count) {
    if (count == kCrossRefOneValue) return kCrossRefOneValue;
    if ((count & 0x0008) != 0) return 16;
    if ((count & 0x0004) != 0) return 8;
    return 1;
}

// Collects the uses of the request's operand behind the items collected
// before and reads them into the window.
bool collectOperand(CrossRefRequest& r) {
    const uint16_t index = crossRefAreaOfKind(r.operandKind);
    if (index == 0) return false;
    r.selection = index;
    r.count = bitsOfSize(r.count);
    const int32_t before = itemsInFile(r.workFile);
    if (before < 0) {
        showMessage(kMsgLine, msg::kFileDamaged, kRewiringWorkFile);
        return false;
    }
    r.rangeStart = before;
    const bool collected = collectCrossReferences(r);
    closeTemporaryPrompt();
    const int32_t total = itemsInFile(r.workFile);
    r.rangeEnd = std::max(before, total);
    r.collected = r.rangeEnd - before;
    return collected && reloadWindow(r);
}

// Lists the range in a window of its own.
bool showRange(CrossRefRequest& r) {
    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    const int32_t wanted = std::max<int32_t>(0, r.rangeEnd - r.rangeStart) + kShowExtraRows;
    const auto height = static_cast<int16_t>(std::clamp<int32_t>(wanted, 1, std::max(1, screen.rows - 4)));
    uint16_t handle = kWinOnTop;
    if (setwindow(&handle, g_colorEditorPassive, 0, g_colorEditorPassive, kShowColumn, kShowRow, kShowWidth,
                  height) != 1) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return false;
    }
    const auto window = static_cast<int16_t>(handle);
    win_show(window);
    displayCrossReference(static_cast<uint16_t>(window), r);
    win_close(window);
    return true;
}

// The service: open (no work file yet), collect (kCrossRefCollect), reload
// (kCrossRefReload) and show (kCrossRefShow) as the rewiring sends them;
// kind kCrossRefFinished ends the run, the work file staying the caller's.
uint16_t rewiringService(CrossRefRequest& r) {
    plat::noteCall("showCrossReferenceForRewiring " + std::to_string(r.requestFlags) + " " +
                   std::to_string(r.operandKind));
    const bool showOrReload = (r.requestFlags & (kCrossRefShow | kCrossRefReload)) != 0;
    if (r.workFile < 0) {
        if (showOrReload) return 0;
        if (r.operandKind != kCrossRefFinished && !openWorkFile(r)) return 0;
    } else {
        if (!writeBackWindow(r)) return 0;
        if (!showOrReload) r.rangeStart = r.rangeEnd;
    }
    if (r.operandKind == kCrossRefFinished) {
        freeCrossRefWindow(r);
        return 1;
    }
    if ((r.requestFlags & kCrossRefCollect) != 0 && !collectOperand(r)) return 0;
    if (showOrReload && !reloadWindow(r)) return 0;
    if ((r.requestFlags & kCrossRefShow) != 0 && !showRange(r)) return 0;
    return 1;
}

}  // namespace

// The real service; tests replace it by one that serves their own items.
uint16_t (*g_crossRefStandIn)(CrossRefRequest& request) = rewiringService;

uint16_t showCrossReferenceForRewiring(CrossRefRequest& request) {
    return g_crossRefStandIn(request);
}
