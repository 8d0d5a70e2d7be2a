// The work area of the BlockContext and its two swap files, the piece-wise
// reads and writes of large buffers, and the statement count trimming.
//
// The work area (4094 entries of 16 bytes, 65504 bytes) holds either the
// tags of the allocation table or the comment texts of the block.  Each
// content has a swap file in the program directory that is its exact
// image, byte for byte, with no header:
//
//   offset 0      65504 bytes   the work area as it stood when it was saved
//
// A swap file is rewritten whole through plat::replaceFile, so a failed
// write leaves the previous one as it was.  A file shorter than 65504 bytes
// loads what it has, the rest of the work area stays zero; a missing file
// is an empty content.
#include <span>
#include <string>

#include "platform/files.h"
#include "shell/shell.h"
#include "ui/runstate.h"

namespace {

// What a piece-wise transfer did: the bytes moved and whether a call
// reported an error.
struct PieceResult {
    int32_t total = 0;
    bool failed = false;
    bool remainderIncomplete = false;  // the remainder failed or came up short
};

// Moves count bytes in pieces of kLargeBufferPiece and then the remainder,
// each piece starting where the previous one ended.  A call that reports
// an error ends the transfer.  The pieces always stay inside the count
// bytes, since no call moves more than it was asked for.
template <class Transfer>
PieceResult transferInPieces(uint16_t count, Transfer&& transfer) {
    PieceResult result;
    const auto step = [&](uint16_t size) {
        const int moved = transfer(static_cast<std::size_t>(result.total), size);
        if (moved < 0) {
            result.failed = true;
            return false;
        }
        result.total += moved < size ? moved : size;
        return true;
    };
    for (uint16_t i = 0; i < count / kLargeBufferPiece; ++i)
        if (!step(kLargeBufferPiece)) return result;
    const uint16_t remainder = count % kLargeBufferPiece;
    if (remainder != 0) {
        const int32_t before = result.total;
        if (!step(remainder) || result.total - before < remainder) result.remainderIncomplete = true;
    }
    return result;
}

PieceResult readPieces(int32_t file, void* buffer, uint16_t count, LargeBufferReader read) {
    if (read == nullptr) read = plat::fileRead;
    auto* bytes = static_cast<uint8_t*>(buffer);
    return transferInPieces(count, [&](std::size_t at, uint16_t size) {
        return read(file, bytes + at, size);
    });
}

std::string swapFilePath(const char* name) {
    return std::string(getProgramDirectoryText()) + "/" + name;
}

// Saves the work area to its swap file when it holds that content and it
// changed; the changed flag is cleared once the file is written.  Another
// content in the work area is never written under the name of this one:
// the flag then stays for the time the content is back.  false when the
// file could not be written; the old file stays whole.
bool saveContent(BlockContext& context, uint16_t content, uint16_t& changedFlag,
                 const char* name) {
    if (!changedFlag || g_workAreaContent != content) return true;
    const auto* bytes = reinterpret_cast<const uint8_t*>(context.workArea);
    if (plat::replaceFile(swapFilePath(name), std::span<const uint8_t>(bytes, kWorkAreaBytes)) != 0)
        return false;
    changedFlag = 0;
    return true;
}

// Empties the work area and loads the content from its swap file.  A
// missing file is an empty content; a file that is there but cannot be
// read leaves the work area empty and holding nothing, so that no later
// save takes the zeros for the content.
bool loadContent(BlockContext& context, uint16_t content, const char* name) {
    fillLargeBuffer(context.workArea, 0, kWorkAreaBytes);
    g_workAreaContent = content;
    const std::string path = swapFilePath(name);
    const int file = plat::fileOpen(path, plat::kOpenRead);
    if (file < 0) {
        if (!plat::fileExists(path)) return true;
        g_workAreaContent = kWorkAreaEmpty;
        return false;
    }
    const PieceResult read = readPieces(file, context.workArea, kWorkAreaBytes, nullptr);
    plat::fileClose(file);
    if (read.failed) {
        fillLargeBuffer(context.workArea, 0, kWorkAreaBytes);
        g_workAreaContent = kWorkAreaEmpty;
        return false;
    }
    return true;
}

// The swap in either direction: the other content saved when it changed,
// then the wanted one loaded.
uint16_t swapWorkArea(BlockContext& context, uint16_t wanted) {
    if (g_workAreaContent == wanted) return 1;
    const bool toComments = wanted == kWorkAreaComments;
    const bool saved = toComments
                           ? saveContent(context, kWorkAreaTags, g_allocListChanged, kTagSwapFile)
                           : saveContent(context, kWorkAreaComments, g_commentsChanged,
                                         kCommentSwapFile);
    if (!saved) return 0;
    return loadContent(context, wanted, toComments ? kCommentSwapFile : kTagSwapFile) ? 1 : 0;
}

}  // namespace

char* workAreaEntry(BlockContext& context, int16_t n) {
    if (n < 0 || n >= kAllocationSlots) return nullptr;
    return context.workArea[n];
}

int32_t readLargeBuffer(int32_t file, void* buffer, uint16_t count, LargeBufferReader read) {
    const PieceResult result = readPieces(file, buffer, count, read);
    if (result.failed && result.total == 0) return -1;
    return result.total;
}

int32_t writeLargeBuffer(int32_t file, const void* buffer, uint16_t count,
                         LargeBufferWriter write) {
    if (write == nullptr) write = plat::fileWrite;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const PieceResult result = transferInPieces(count, [&](std::size_t at, uint16_t size) {
        return write(file, bytes + at, size);
    });
    if (result.remainderIncomplete) return -1;
    if (result.failed && result.total == 0) return -1;
    return result.total;
}

uint16_t swapToComments(BlockContext& context) { return swapWorkArea(context, kWorkAreaComments); }

uint16_t swapToAllocationList(BlockContext& context) {
    return swapWorkArea(context, kWorkAreaTags);
}

void trimStatementCount(BlockContext& context) {
    for (int i = kMaxStatements - 1; i >= 0; --i) {
        if (context.image[i].code != 0 || context.statementKinds[i][0] != 0) {
            context.statementCount = static_cast<int16_t>(i + 1);
            break;
        }
    }
    const int32_t codeStart = blockCodeStart(context);
    if (context.statementCount < codeStart) context.statementCount = static_cast<int16_t>(codeStart);
    if (context.currentStatement >= context.statementCount)
        context.statementCount = static_cast<int16_t>(context.currentStatement + 1);
}
