// Block transfer to the controller (menu 14): project block files sent by
// type, the block in the editor, an OB with every block it calls, every
// block file of the project with the failures collected in a window, and
// blocks deleted in the controller.
//
// A block file as it is sent:
//
//   offset  size        content
//   0       32          the program file header (text, not sent)
//   32      4 x L       the block image, 16-bit words low byte first: the
//                       block header (word 9 = L, the length in 4-byte
//                       units, header included), then the body; a data
//                       block's type table and data lie contiguously
//   ...                 comments and texts (not sent)
//
// The image travels with request 10 in the controller's byte order (every
// word high byte first; of a data block only the header words).  Its
// buffer holds 4096 bytes: a length word below the header or beyond the
// buffer is a damaged file, and nothing is read past the buffer.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lang/lang.h"
#include "online/messages.h"
#include "online/online.h"
#include "online/transfer.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "print/print.h"
#include "shell/shell.h"
#include "ui/message.h"
#include "ui/messages.h"
#include "ui/popupmenu.h"
#include "ui/ui.h"

namespace {

// Moves program blocks from project files or the editor's image into the controller, and deletes
// blocks there. transferToController shows the menu and hands the choice to one function per kind
// of job. Apart from deleting everything, these jobs first read the controller's directory into
// the state buffer, and the overwrite questions and the delete list rest on it. File images are
// read and checked by readBlockFileImage, swapped to the controller's byte order and sent with one
// request per block. Sending chosen blocks shows a failure at once; sending the whole project
// gathers message numbers and lists them sorted at the end.
constexpr uint16_t kTransferMenu = 14;
constexpr uint16_t kWriteBlock = 10;
// Request 10 with the exchange result as it is and no reply message (the
// failures of "All blocks in the project" are collected, not shown).
constexpr uint16_t kWriteBlockCollected = kWriteBlock | kOptionRawResult | kOptionNoEvaluation;
// Request 10 whose reply code the caller evaluates itself.
constexpr uint16_t kWriteBlockUnevaluated = kWriteBlock | kOptionNoEvaluation;
constexpr uint16_t kDeleteBlock = 12;
constexpr uint16_t kDeleteAllBlocks = 14;
constexpr uint16_t kModuleRequest = 82;
constexpr int16_t kModuleReplyBytes = 1026;
constexpr int16_t kWriteReplyBytes = 1028;
// Requests whose reply carries no data: room for an error reply.
constexpr int16_t kNoDataReplyBytes = 16;

// The one reply code for which writeBlockToController reports a completed transfer.
constexpr uint8_t kReplyStored = 0xCB;
// The first reply byte must have this value before sendProjectBlock reads the bytes behind it as
// the reason for a refusal.
constexpr uint8_t kErrorClassBlock = 10;

constexpr uint16_t kProgramKindStandard = 3;
constexpr uint16_t kAllBlocks = 0xFFFF;
// Joined to the type code for every block type in transferBlocksOfType, not just for data blocks.
constexpr uint16_t kSelectProjectDataBlocks = kSelectMultiple | kSelectNoSystemBlocks;
constexpr uint16_t kAskSave = 1;
constexpr int16_t kCheckAsking = 2;

// Menu 14's items.
enum MenuItem : int16_t {
    // The values are compared with what popupMenu returns, so they must keep in step with the
    // entries of the menu. The gaps 7, 9 and 15 end in the default branch of transferToController.
    kItemOB = 1, kItemPB = 2, kItemFB = 3, kItemSB = 4, kItemDB = 5,
    kItemEditorBlock = 6, kItemOBWithCalls = 8, kItemWholeProject = 17,
    kItemDeleteOB = 10, kItemDeletePB = 11, kItemDeleteFB = 12, kItemDeleteSB = 13,
    kItemDeleteDB = 14, kItemDeleteAll = 16,
};

// Gives the send item and the delete item of a block type the same code. Data blocks are the
// default, so a new menu item without a case of its own here would act on data blocks.
uint16_t typeOfItem(int16_t item) {
    switch (item) {
    case kItemOB: case kItemDeleteOB: return 0x80;
    case kItemPB: case kItemDeletePB: return 0x20;
    case kItemFB: case kItemDeleteFB: return 0x40;
    case kItemSB: case kItemDeleteSB: return 0x10;
    default: return 0x08;
    }
}

// The context must carry a session. The result refers to that record itself, so a changed
// lastBlockName outlives the call.
SessionRecord& sessionOf(RequestContext& context) { return *context.session; }

// The request's record keeps no pointer to a buffer of a function that
// has returned: a later request that passes none then fails instead of
// using it.
class LocalBuffers {
public:
    explicit LocalBuffers(RequestContext& context) : context_(context) {}
    // Runs on each way out of the scope, early returns included, so no caller has to clear the
    // pointers by hand.
    ~LocalBuffers() {
        if (context_.request == nullptr) return;
        context_.request->sendData = nullptr;
        context_.request->replyBuffer = nullptr;
    }
    // A copy would clear the record at the end of its own life, perhaps while the request is still
    // using the buffers.
    LocalBuffers(const LocalBuffers&) = delete;
    LocalBuffers& operator=(const LocalBuffers&) = delete;

private:
    // The context has to outlive the guard: its request pointer is looked up at destruction, not
    // when the guard is made.
    RequestContext& context_;
};

// A data block the controller keeps for itself: DB0 to DB3 and DB6 to DB9.
bool isSystemDataBlock(uint16_t type, uint16_t number) {
    // So DB4, DB5 and DB10 give false, DB9 gives true, and the other block types give false
    // whatever their number.
    return type == 0x08 && number <= 9 && number != 4 && number != 5;
}

// The block name of a file name: its first five characters, in capitals.
std::string blockNameOfFile(const std::string& fileName) {
    // The cut at five characters alone is not enough for short names: "ob1.xyz" becomes "ob1.x"
    // here, and the cut at the dot then leaves "ob1".
    std::string name = fileName.substr(0, std::min<size_t>(fileName.size(), 5));
    const size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    // toupper is undefined for negative values, which a plain char above 0x7F may have; hence the
    // cast to unsigned char.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Shows the standing prompt kind 7 with 0 removes, then the question.
uint16_t askOverwrite(uint16_t kind, const char* name) {
    showMessage(kMsgRemoveByFlags, 0);
    return showMessage(kind, msg::kOverwriteInController, name);
}

}  // namespace

// ---------------------------------------------------------------------------
// Block files
// ---------------------------------------------------------------------------

BlockFileRead readBlockFileImage(const std::string& path, BlockImageBuffer& image, uint32_t& bytes) {
    // bytes is set at the very end only, so it is 0 after a failure. Clearing the image leaves
    // zeros behind a short block instead of remains from an earlier read.
    bytes = 0;
    image.fill(0);
    plat::OpenFile file(plat::fileOpen(path, plat::kOpenRead));
    if (!file.isOpen()) return BlockFileRead::NotOpened;
    uint8_t fileHeader[kFileHeaderSize];
    auto* raw = reinterpret_cast<uint8_t*>(image.data());
    // The file header is read just to get past it. The block header has to come in before the body
    // because its length word says how much more to read.
    if (!plat::readExactly(file.handle(), fileHeader, sizeof fileHeader) ||
        !plat::readExactly(file.handle(), raw, g_headerBytes))
        return BlockFileRead::Short;
    // The file's bytes were read straight into 16-bit words, so this relies on a host that stores
    // the low byte first.
    const uint32_t units = image[9];
    // Both limits are tested before the length is used: a smaller value would make the subtraction
    // below wrap, a larger one would read past the buffer. 1024 units are exactly 4096 bytes and
    // pass; 1025 would need 4100. A length that is too small is reported as TooLong as well.
    if (units < g_headerUnits || units * 4 > kBlockImageBytes) return BlockFileRead::TooLong;
    const uint32_t body = (units - g_headerUnits) * 4;
    // A block of nothing but its header has no body to read and still goes through the two checks
    // below.
    if (body != 0 && !plat::readExactly(file.handle(), raw + g_headerBytes, body))
        return BlockFileRead::Short;
    // The magic is tested first, so a file that is no block at all is reported as such and not as
    // a block with a wrong check.
    if (checkBlockMagic(image.data(), image.size()) != 0) return BlockFileRead::BadMagic;
    if (isBlockCheckWrong(image.data(), image.size()) != 0) return BlockFileRead::BadCheck;
    bytes = units * 4;
    return BlockFileRead::Ok;
}

// The project file of a block name that is sent: the one plat::locateFile
// takes, so that a name found in several cases goes out once.
static std::string projectBlockFile(const SessionRecord& session, const char* blockName) {
    char path[kPathBufferSize] = {};
    // An empty result stands both for a path that cannot be built and for a file that is not
    // found; the callers test for empty and don't tell the two apart.
    if (!blockFilePath(session, path, blockName)) return {};
    std::string found;
    if (!plat::locateFile(path, found)) return {};
    return found;
}

// ---------------------------------------------------------------------------
// Menu 14
// ---------------------------------------------------------------------------

uint16_t controllerHasEprom(uint8_t* stateBuffer, RequestContext& context) {
    // Another program kind and a failed request both count as no EPROM, so the menu's work goes
    // on.
    if (g_programKind != kProgramKindStandard) return 0;
    // The reply overwrites the state buffer. This has to run before a directory is read into it,
    // never between reading and looking up.
    if (onlineRequest(kModuleRequest, 0, kModuleReplyBytes, nullptr, stateBuffer, context) != kRequestDone)
        return 0;
    const uint8_t type = stateBuffer[1];
    return (type == 2 || type == 4 || type == 6 || type == 8) ? 1 : 0;
}

uint16_t transferToController(EditorTables& tables, BlockContext& context, uint8_t* stateBuffer,
                              RequestContext& request) {
    plat::noteCall("transferToController");
    ScreenInfo info{};
    win_getScreenInfo(&info);
    // The menu is placed from the right and lower edges: a screen of 80 columns and 25 rows puts
    // it at column 37, row 5.
    const int16_t item = popupMenu(0, static_cast<int16_t>(info.columns - 43),
                                   static_cast<int16_t>(info.rows - 20), kTransferMenu);
    // A hotkey of the main menu comes back in the same value as an item. It is tested first and
    // handed up as the result, so the caller can act on it.
    if (const uint16_t hotkey = mainMenuHotkey(item)) return hotkey;
    if (item < 0) return 0;
    // Asked after the choice, so that leaving the menu costs no request, and before the switch, so
    // that it holds for sending and deleting alike.
    if (controllerHasEprom(stateBuffer, request) == 1) {
        showMessage(kMsgLine, msg::kProgramMemoryIsEprom);
        return 0;
    }
    SessionRecord& session = sessionOf(request);
    switch (item) {
    case kItemOB: case kItemPB: case kItemFB: case kItemSB: case kItemDB: {
        // What is sent comes from the files, so unsaved changes in the editor are settled first.
        // An answer other than 1 goes up unchanged and nothing is sent.
        const int16_t answer = confirmSaveChanges(context, session, kAskSave);
        if (answer != 1) return static_cast<uint16_t>(answer);
        return transferBlocksOfType(stateBuffer, typeOfItem(item), request);
    }
    case kItemEditorBlock:
        return writeBlockToController(0, tables, context, stateBuffer, request);
    case kItemOBWithCalls:
        return transferAllBlocks(context, stateBuffer, request);
    case kItemWholeProject:
        return sendAllProjectBlocks(stateBuffer, request);
    case kItemDeleteOB: case kItemDeletePB: case kItemDeleteFB: case kItemDeleteSB:
    case kItemDeleteDB:
        return deleteControllerBlocks(stateBuffer, typeOfItem(item), request);
    case kItemDeleteAll:
        return deleteControllerBlocks(stateBuffer, kAllBlocks, request);
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// One block file
// ---------------------------------------------------------------------------

uint16_t sendBlockFile(uint8_t* stateBuffer, const uint16_t* directoryIndex, const char* path,
                       RequestContext& context) {
    // The result tells a caller with a list of blocks whether to go on, not whether this one
    // arrived: 1 after a sent, declined or damaged block, 0 when the request itself failed.
    const std::string file(path);
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is then
    // taken as the name.
    const std::string name = blockNameOfFile(file.substr(file.find_last_of('/') + 1));
    BlockImageBuffer image;
    uint32_t bytes = 0;
    switch (readBlockFileImage(file, image, bytes)) {
    case BlockFileRead::NotOpened:
        showMessage(kMsgLine, msg::kFileNotOpened, name.c_str());
        return 1;
    case BlockFileRead::Short:
    case BlockFileRead::TooLong:
        showMessage(kMsgLine, msg::kBlockFileDamaged, name.c_str());
        return 1;
    case BlockFileRead::BadMagic:
        showMessage(kMsgLine, msg::kNotAValidBlock, name.c_str());
        return 1;
    case BlockFileRead::BadCheck:
        showMessage(kMsgLine, msg::kBlockCheckWrong, name.c_str());
        return 1;
    case BlockFileRead::Ok:
        break;
    }
    // The lookup needs the directory still standing in stateBuffer, together with the index made
    // from it. A block that is not listed goes out without a question.
    if (isBlockInDirectory(stateBuffer, directoryIndex, name.c_str())) {
        const uint16_t answer = askOverwrite(kMsgQuestionYesEsc, name.c_str());
        // The result 1 alone would let the list run on. The key is put back so that the poll after
        // this call in transferAllBlocks can find it and stop.
        if (answer == kAnswerEsc) pushKey(kKeyEsc);
        if (answer != kAnswerYes) return 1;
    }
    showMessage(kMsgStandingPrompt, msg::kSendingBlock, name.c_str());
    // Declared after the image and therefore destroyed before it: the record's pointers are
    // cleared while the image still exists.
    const LocalBuffers local(context);
    // Swaps in place, so from here on the buffer can't be read as a block by the host. The result
    // is the number of bytes to send.
    const uint32_t length = swapBlockToController(image.data(), image.size());
    // The reply goes to a buffer of its own: the state buffer holds the
    // directory that the next block of the transfer is looked up in.
    std::array<uint8_t, kWriteReplyBytes> reply{};
    if (onlineRequest(kWriteBlock, static_cast<int16_t>(length), kWriteReplyBytes, image.data(),
                      reply.data(), context) != kRequestDone)
        return 0;
    showMessage(kMsgStandingPrompt, msg::kTransferComplete);
    return 1;
}

uint16_t sendProjectBlock(const char* blockName, const char* path, RequestContext& context) {
    // Failures come back as a message number and 0 means none; sendAllProjectBlocks gathers the
    // numbers instead of stopping at each.
    uint16_t type = 0;
    uint16_t number = 0;
    blockCodeFromLetter(blockName, type, number);
    // Left out without a message: the 0 makes the caller count it like a block that was sent.
    if (isSystemDataBlock(type, number)) return 0;
    showMessage(kMsgStandingPrompt, msg::kSendingBlock, blockName);
    BlockImageBuffer image;
    uint32_t bytes = 0;
    switch (readBlockFileImage(path, image, bytes)) {
    case BlockFileRead::NotOpened: return msg::kBlockFileUnreadable;
    case BlockFileRead::Short:
    case BlockFileRead::TooLong: return msg::kBlockFileDamaged;
    case BlockFileRead::BadMagic: return msg::kNotAValidBlock;
    case BlockFileRead::BadCheck: return msg::kBlockCheckWrong;
    case BlockFileRead::Ok: break;
    }
    const LocalBuffers local(context);
    const uint32_t length = swapBlockToController(image.data(), image.size());
    std::array<uint8_t, kWriteReplyBytes> reply{};
    const uint16_t result = onlineRequest(kWriteBlockCollected, static_cast<int16_t>(length),
                                          kWriteReplyBytes, image.data(), reply.data(), context);
    // Two levels are judged in turn: first the exchange itself, whose raw result is 0 when it went
    // well, then the controller's answer in replyCode.
    if (result != 0) return commErrorMessage(result);
    const RequestRecord& record = *context.request;
    if ((record.replyCode & 0xFF) != kReplyError) return 0;
    // A reason can be read only from a reply of at least two bytes whose first is the block error
    // class; anything else gets the general message.
    if (record.replyLength < 2 || reply[0] != kErrorClassBlock) return msg::kControllerError;
    // The detail is a word with its low byte first, and a reply of two bytes carries the low byte
    // alone. The reply 0x0A 0x81 0x00 gives detail 0x81 and so message kBlockRefused80 + 1.
    const uint16_t detail = record.replyLength >= 3 ? static_cast<uint16_t>(reply[1] | reply[2] << 8)
                                                    : reply[1];
    // Three runs of details map onto three runs of message numbers, which must therefore stay
    // consecutive: detail 3 gives kBlockRefused1 + 2. Values outside the runs, such as 0 or 8,
    // fall through to the general message.
    if (detail >= 1 && detail <= 7) return static_cast<uint16_t>(msg::kBlockRefused1 + detail - 1);
    if (detail >= 0x80 && detail <= 0x84) return static_cast<uint16_t>(msg::kBlockRefused80 + detail - 0x80);
    if (detail >= 0x90 && detail <= 0x92) return static_cast<uint16_t>(msg::kBlockRefused90 + detail - 0x90);
    return msg::kControllerError;
}

// ---------------------------------------------------------------------------
// Blocks of one type, an OB with its blocks
// ---------------------------------------------------------------------------

uint16_t transferBlocksOfType(uint8_t* stateBuffer, uint16_t typeCode, RequestContext& context) {
    uint16_t index[kDirectoryIndexSlots] = {};
    // Fills stateBuffer and index once for the whole list. sendBlockFile looks up each block in
    // them, so nothing in the loop may use stateBuffer for something else.
    if (!readControllerDirectory(stateBuffer, index, context)) return 0;
    SessionRecord& session = sessionOf(context);
    char saved[kLastBlockNameSize];
    // The current block name is set aside because the selection and the work in the loop share the
    // session. It is put back before each block and again after the last.
    std::memcpy(saved, session.lastBlockName, sizeof saved);
    std::array<uint16_t, kBlockListSlots> list{};
    uint16_t number = 0;
    const uint16_t chosen = selectBlocks(session, static_cast<uint16_t>(typeCode | kSelectProjectDataBlocks),
                                         list.data(), number);
    if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(chosen))) return hotkey;
    if (chosen != kSelectionOne && chosen != kSelectionSeveral) return 0;

    std::vector<uint16_t> numbers;
    // Several blocks come back in list, ended by kBlockListEnd, while a single one comes back in
    // number. Both are brought into one vector so that one loop serves them.
    if (chosen == kSelectionSeveral) {
        for (uint16_t n : list) {
            if (n == kBlockListEnd) break;
            numbers.push_back(n);
        }
    } else {
        numbers.push_back(number);
    }
    for (uint16_t n : numbers) {
        std::memcpy(session.lastBlockName, saved, sizeof saved);
        char name[6];
        makeBlockName(typeCode, n, name);
        const std::string path = projectBlockFile(session, name);
        // A block without a file is reported and passed over; the ones behind it are still sent.
        if (path.empty()) {
            showMessage(kMsgLine, msg::kFileNotOpened, name);
            continue;
        }
        // 0 means a failed request, and the remaining blocks are then not tried. A declined
        // overwrite returns 1 and the next block follows.
        if (sendBlockFile(stateBuffer, index, path.c_str(), context) == 0) break;
    }
    std::memcpy(session.lastBlockName, saved, sizeof saved);
    return 1;
}

uint16_t transferAllBlocks(BlockContext& context, uint8_t* stateBuffer, RequestContext& request) {
    SessionRecord& session = sessionOf(request);
    // Has to come first: the context is cleared further down and used for the chosen OB, so
    // changes not saved by then would be gone.
    const int16_t answer = confirmSaveChanges(context, session, kAskSave);
    if (answer != 1) return static_cast<uint16_t>(answer);
    uint16_t index[kDirectoryIndexSlots] = {};
    if (!readControllerDirectory(stateBuffer, index, request)) return 0;
    std::array<uint16_t, kBlockListSlots> list{};
    uint16_t number = 0;
    const uint16_t chosen = selectBlocks(session, 0x80, list.data(), number);
    if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(chosen))) return hotkey;
    // Just one OB can be the starting point; a multiple selection ends here like a cancelled one.
    if (chosen != kSelectionOne) return 0;

    // The mask keeps the number within 0 to 255 and so within three digits: 1 gives "OB001".
    std::snprintf(session.lastBlockName, kLastBlockNameSize, "OB%03u", number & 0xFFu);
    clearBlockContext(context);
    // The OB must be in the context before collectInternalBlocks runs on it. On failure the name
    // is emptied, so that no later step takes the chosen OB for the block in the editor.
    if (transferBlockFile(kTransferBlock | kTransferFileAlone, context, session, session.lastBlockName) != 1) {
        session.lastBlockName[0] = '\0';
        return 0;
    }
    std::vector<uint16_t> table(kBlockTableEntries, kBlockTableEmpty);
    uint16_t flags = kCollectNoSystemBlocks;
    const int16_t collected = collectInternalBlocks(table.data(), context, session, flags);
    uint16_t result = 1;
    // Three outcomes: a hotkey becomes the result, any other value except 0 starts the sending,
    // and 0 sends nothing and is returned.
    if (const uint16_t hotkey = mainMenuHotkey(collected)) {
        result = hotkey;
    } else if (collected != 0) {
        // This is the order of sending (OB, FB, PB, SB, DB) and also that of the table's type
        // columns, so the two can't be changed separately.
        constexpr uint16_t kTypes[kBlockTableTypes] = {0x80, 0x40, 0x20, 0x10, 0x08};
        bool stop = false;
        for (int t = 0; t < kBlockTableTypes && !stop; ++t) {
            for (int n = 0; n < 256 && !stop; ++n) {
                // One row per block number, one column per type. With five types, FB3 is at 3 * 5
                // + 1 = 16.
                const uint16_t entry = table[static_cast<size_t>(n * kBlockTableTypes + t)];
                if (entry == kBlockTableEmpty) continue;
                char name[6];
                // The low byte of an entry is the block number; the type comes from the column.
                makeBlockName(kTypes[t], entry & 0xFF, name);
                const std::string path = projectBlockFile(session, name);
                if (path.empty()) {
                    showMessage(kMsgLine, msg::kFileNotOpened, name);
                } else if (sendBlockFile(stateBuffer, index, path.c_str(), request) == 0) {
                    stop = true;
                    // Leaves before the poll below, so a key that is waiting after a failed
                    // request is not swallowed here.
                    break;
                }
                // Polled between blocks, so a block is never broken off halfway. Esc ends the run
                // with result still 1, while a hotkey replaces the result. An Esc pushed back by
                // sendBlockFile can turn up here too.
                const uint16_t key = pollKey();
                if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key))) {
                    result = hotkey;
                    stop = true;
                } else if (key == kKeyEsc) {
                    stop = true;
                }
            }
        }
    } else {
        result = 0;
    }
    // The context was used for the OB and no longer matches what was in the editor, so context and
    // name are emptied together, whatever the outcome of the collecting.
    clearBlockContext(context);
    session.lastBlockName[0] = '\0';
    return result;
}

// ---------------------------------------------------------------------------
// Every block file of the project
// ---------------------------------------------------------------------------

void recordTransmissionError(TransmissionErrorList& list, const char* blockName, uint16_t message) {
    // Failures beyond the capacity are dropped. count thus stays within the array and can serve as
    // the end of the sort in showTransmissionErrors.
    if (list.count >= kMaxTransmissionErrors) return;
    TransmissionError& entry = list.entries[list.count++];
    uint16_t type = 0;
    uint16_t number = 0;
    blockCodeFromLetter(blockName, type, number);
    entry.type = static_cast<uint8_t>(type);
    entry.number = static_cast<uint8_t>(number);
    entry.message = message;
}

bool compareErrorEntries(const TransmissionError& a, const TransmissionError& b) {
    // Higher type codes come first, then rising numbers: OB1, FB2, FB10, PB1, DB20. Equal entries
    // give false both ways round, as std::sort demands.
    if (a.type != b.type) return a.type > b.type;
    return a.number < b.number;
}

void formatErrorLine(const TransmissionError& entry, char* line, size_t size) {
    char name[6];
    makeBlockName(entry.type, entry.number, name);
    char text[kMessageTextMax + 1] = {};
    // A text that names something names the block, as the same message
    // does on the message line; the controller's error detail is not kept.
    const char* const arguments[2] = {entry.message == msg::kControllerError ? nullptr : name, nullptr};
    formatMessage(entry.message, arguments, text);
    // The name has at most five characters and the separator two, so the caller's buffer of
    // kMessageTextMax + 16 holds the longest text uncut.
    std::snprintf(line, size, "%s: %s", name, text);
}

uint16_t sendAllProjectBlocks(uint8_t* stateBuffer, RequestContext& context) {
    uint16_t index[kDirectoryIndexSlots] = {};
    // The directory is not renewed while blocks go out. That is enough because names holds each
    // block once, so no block sent in this run is looked up again.
    if (!readControllerDirectory(stateBuffer, index, context)) return 0;
    SessionRecord& session = sessionOf(context);
    char pattern[kPathBufferSize] = {};
    // Five characters with a B in second place: this fits OB, PB, FB, SB and DB names with
    // three-digit numbers.
    if (!blockFilePath(session, pattern, "?B???")) return 0;

    // Each block name once, whatever the case of its files.
    std::vector<std::string> names;
    plat::DirectorySearch search;
    plat::FileEntry entry;
    for (bool found = search.first(pattern, entry); found; found = search.next(entry)) {
        const std::string name = blockNameOfFile(entry.name);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    search.close();
    if (names.empty()) {
        showMessage(kMsgLine, msg::kNoBlockFiles);
        return 0;
    }

    // make_unique value-initialises the list, so count starts at 0.
    auto errors = std::make_unique<TransmissionErrorList>();
    bool sent = false;
    for (const std::string& name : names) {
        const uint16_t key = pollKey();
        // A key merely raises the question. Unless the answer is yes, the loop goes on with this
        // same block, so nothing is skipped by a key pressed by mistake.
        if (key == kKeyEsc || mainMenuHotkey(static_cast<int16_t>(key)) != 0) {
            if (showMessage(kMsgQuestionYes, msg::kStopRunningOperation) == kAnswerYes) return 1;
        }
        // Any answer but yes passes over the block. That is neither a failure for the list nor a
        // block sent.
        if (isBlockInDirectory(stateBuffer, index, name.c_str()) &&
            askOverwrite(kMsgQuestionYes, name.c_str()) != kAnswerYes)
            continue;
        const std::string path = projectBlockFile(session, name.c_str());
        // A file that has gone since the search gets the same message as one that can't be opened,
        // so both appear in the list.
        const uint16_t result = path.empty() ? msg::kBlockFileUnreadable
                                             : sendProjectBlock(name.c_str(), path.c_str(), context);
        if (result == 0) sent = true;
        else recordTransmissionError(*errors, name.c_str(), result);
    }
    // The completion message needs both an empty list and at least one block that came back with
    // 0.
    if (errors->count == 0 && sent) showMessage(kMsgStandingPrompt, msg::kTransferComplete);
    else showTransmissionErrors(*errors);
    return 1;
}

// The error window: full width, from row 2 to the second-last row, one
// line per failure below the title on the frame.
uint16_t showTransmissionErrors(TransmissionErrorList& list) {
    // Blocks arrive in the order of the file search, so they are sorted here for reading. The
    // entries from count on are unused and stay out of the sort.
    std::sort(list.entries.begin(), list.entries.begin() + list.count, compareErrorEntries);
    ScreenInfo info{};
    win_getScreenInfo(&info);
    const int16_t columns = static_cast<int16_t>(info.columns);
    // With 25 rows the window is 22 high and covers rows 2 to 23, counted from 0.
    const int16_t height = static_cast<int16_t>(info.rows - 3);
    // In and out: the request to open on top goes in, the handle of the new window comes back.
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorOnlinePassive, 2, g_colorOnlinePassive, 0, 2, columns, height)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    const auto window = static_cast<int16_t>(handle);
    win_show(window);
    static constexpr char kTitle[] = " Transmission error ";
    // sizeof counts the closing zero, hence the - 1: 20 characters on 80 columns start at column
    // 30.
    win_writeText(window, static_cast<int16_t>((columns - (sizeof kTitle - 1)) / 2), 0,
                  g_colorOnlinePassive, kTitle);

    // The frame takes two rows: height 22 shows 20 lines. A page is two lines less, so a paged
    // view keeps some of the previous one. The lower limit of 1 keeps both usable in a very low
    // window.
    const int visible = std::max(1, height - 2);
    const int page = std::max(1, height - 4);
    const int count = list.count;
    const int width = columns - 2;
    int cursor = 0;
    int top = 0;
    // As wide as the inside of the frame, to wipe a row before its text is written.
    std::vector<char> blank(static_cast<size_t>(width) + 1, ' ');
    blank[static_cast<size_t>(width)] = '\0';
    for (;;) {
        // Keeps the cursor line visible.
        if (cursor < top) top = cursor;
        // Scrolls just as far as needed: with 20 visible lines and top 0, cursor 20 makes top 1.
        if (cursor >= top + visible) top = cursor - visible + 1;
        for (int row = 0; row < visible; ++row) {
            const int i = top + row;
            // Wiped before the test below, so rows past the last entry are cleared too and no rest
            // of a longer line stays behind a shorter one.
            win_writeText(window, 1, static_cast<int16_t>(row + 1), kAttrWindow, blank.data());
            if (i >= count) continue;
            char line[kMessageTextMax + 16];
            formatErrorLine(list.entries[static_cast<size_t>(i)], line, sizeof line);
            // Cut at the inner width so that the text can't run over the frame. The minimum keeps
            // the closing zero inside the buffer on a screen wider than it.
            line[std::min<size_t>(sizeof line - 1, static_cast<size_t>(width))] = '\0';
            const uint16_t attribute = i == cursor ? (kAttrWindow | kAttrInverse) : kAttrWindow;
            win_writeText(window, 1, static_cast<int16_t>(row + 1), attribute, line);
        }
        const uint16_t key = rkeyin();
        // For an empty list this is 0 and not -1, which keeps the cursor from becoming a negative
        // index.
        const int last = std::max(0, count - 1);
        // The six movement keys stay within 0 and last and redraw the list; any other key closes
        // the window.
        if (key == kKeyHome) cursor = 0;
        else if (key == kKeyEnd) cursor = last;
        else if (key == kKeyUp) cursor = std::max(0, cursor - 1);
        else if (key == kKeyDown) cursor = std::min(last, cursor + 1);
        else if (key == kKeyPgUp) cursor = std::max(0, cursor - page);
        else if (key == kKeyPgDn) cursor = std::min(last, cursor + page);
        else break;
    }
    win_close(window);
    return 1;
}

// ---------------------------------------------------------------------------
// Deleting in the controller
// ---------------------------------------------------------------------------

uint16_t deleteControllerBlocks(uint8_t* stateBuffer, uint16_t typeCode, RequestContext& context) {
    // The replies get a buffer of their own, so the directory in stateBuffer is not overwritten by
    // them.
    std::array<uint8_t, kNoDataReplyBytes> reply{};
    const LocalBuffers local(context);
    // Deleting everything needs neither directory nor list, so it is settled before they are read.
    // Declined, failed and done all return 1.
    if (typeCode == kAllBlocks) {
        if (showMessage(kMsgQuestionNo, msg::kDeleteAllQuestion) != kAnswerYes) return 1;
        if (onlineRequest(kDeleteAllBlocks, 0, kNoDataReplyBytes, nullptr, reply.data(), context) ==
            kRequestDone)
            showMessage(kMsgStandingPrompt, msg::kAllBlocksDeleted);
        return 1;
    }
    uint16_t index[kDirectoryIndexSlots] = {};
    if (!readControllerDirectory(stateBuffer, index, context)) return 0;
    if (typeCode == 0x08) {
        // DB0 to DB9 belong to the controller: the list starts behind them.
        uint16_t first = index[0];
        while (first < index[1] && stateBuffer[kDirectoryHead + 2 * first + 1] < 10) ++first;
        // Just the local index moves; the directory in stateBuffer keeps all its entries.
        index[0] = first;
    }
    SessionRecord& session = sessionOf(context);
    char saved[kLastBlockNameSize];
    std::memcpy(saved, session.lastBlockName, sizeof saved);
    std::array<uint16_t, kBlockListSlots> list{};
    uint16_t number = 0;
    // The choice is made from the controller's directory read above, not from the project's files,
    // because a block may exist there without a file.
    const uint16_t chosen =
        selectBlocksWithState(&context, session, typeCode, list.data(), number,
                              reinterpret_cast<const uint16_t*>(stateBuffer), index);
    // Put back ahead of the returns below, so a hotkey or a cancelled selection also leaves the
    // session's block name as it was.
    std::memcpy(session.lastBlockName, saved, sizeof saved);
    if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(chosen))) return hotkey;
    if (chosen != kSelectionOne && chosen != kSelectionSeveral) return 0;
    // The request data is the type code followed by the number: PB5 goes out as 0x20 0x05.
    const uint8_t data[2] = {static_cast<uint8_t>(typeCode), static_cast<uint8_t>(number)};
    if (onlineRequest(kDeleteBlock, 2, kNoDataReplyBytes, data, reply.data(), context) != kRequestDone)
        return 1;
    // Data blocks keep this preset; the switch replaces it for the other four types.
    uint16_t message = msg::kDBDeleted;
    switch (typeCode) {
    case 0x80: message = msg::kOBDeleted; break;
    case 0x20: message = msg::kPBDeleted; break;
    case 0x10: message = msg::kSBDeleted; break;
    case 0x40: message = msg::kFBDeleted; break;
    default: break;
    }
    showMessage(kMsgStandingPrompt, message);
    return 1;
}

// ---------------------------------------------------------------------------
// The block in the editor
// ---------------------------------------------------------------------------

uint16_t writeBlockToController(uint16_t, EditorTables& tables, BlockContext& context,
                                uint8_t* stateBuffer, RequestContext& request) {
    SessionRecord& session = sessionOf(request);
    const char* name = session.lastBlockName;
    // The name is needed for the directory lookup and the messages, so a block without one is
    // turned away before any request is made.
    if (name == nullptr || name[0] == '\0') {
        showMessage(kMsgLine, msg::kBlockUnnamed);
        return 0;
    }
    uint16_t index[kDirectoryIndexSlots] = {};
    if (!readControllerDirectory(stateBuffer, index, request)) return 0;
    if (isBlockInDirectory(stateBuffer, index, name)) {
        const uint16_t answer = askOverwrite(kMsgQuestionYesEsc, name);
        if (answer != kAnswerYes) {
            // The question can be left with a hotkey, which goes up as the result; any other
            // refusal gives 0.
            if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(answer))) return hotkey;
            return 0;
        }
    }
    // A block that fails the check is not sent. The editor opens on it instead, and what edit
    // returns becomes the result.
    if (checkBlock(context, kCheckAsking) == 0)
        return edit(tables, nullptr, context, session, 0, 0, 0);
    // An unmodified block must still agree with its check words; if not, it is refused rather than
    // given new ones, which would hide the damage. A modified block gets new ones below.
    if (isBlockModified() == 0) {
        if (blockCheckDiffers(context) != 0) {
            showMessage(kMsgLine, msg::kBlockCheckWrong, name);
            return 0;
        }
    } else {
        uint16_t stamp[2] = {};
        getBlockTimeStamp(stamp);
        // The stamp goes into header words 6 and 7, and the check words are renewed after it, so
        // that they are worked out over the image as it will be sent.
        context.image[3].code = stamp[0];
        context.image[3].operand = stamp[1];
        updateBlockCheckWords(context);
    }

    const uint16_t units = context.image[4].operand;  // header word 9
    uint32_t length = 0;
    uint16_t result = 0;
    // The reply stays until its code has been judged.
    std::array<uint8_t, kNoDataReplyBytes> reply{};
    BlockImageBuffer image;
    const LocalBuffers local(request);
    // A data block is spread over two areas of the context and is first put together in a buffer
    // of its own. The other types already lie in one piece and are sent straight from the context.
    if (getBlockType(context) == kKindData) {
        if (!buildDataBlockImage(context, image)) {
            showMessage(kMsgLine, msg::kNotAValidBlock, name);
            return 0;
        }
        length = swapBlockToController(image.data(), image.size());
        result = onlineRequest(kWriteBlockUnevaluated, static_cast<int16_t>(length), kNoDataReplyBytes,
                               image.data(), reply.data(), request);
    } else {
        auto* words = reinterpret_cast<uint16_t*>(context.image);
        const size_t imageWords = 2 * static_cast<size_t>(kImageUnits);
        // Tested before the swap, because the swap works on the editor's own image: a return from
        // here leaves that image untouched.
        if (units < g_headerUnits || units > kMaxStatements) {
            showMessage(kMsgLine, msg::kNotAValidBlock, name);
            return 0;
        }
        length = swapBlockToController(words, imageWords);
        result = onlineRequest(kWriteBlockUnevaluated, static_cast<int16_t>(length), kNoDataReplyBytes,
                               words, reply.data(), request);
        // Swapped back before the result is looked at, so the returns below, failed or not, leave
        // the editor with an image in the host's byte order.
        swapBlockFromController(words, imageWords);
    }
    // The request was sent without evaluation, so a completed exchange may still carry a refusal;
    // reportReplyCode has to judge it here.
    if (result != kRequestDone || reportReplyCode(request) == 0) return 0;
    if ((request.request->replyCode & 0xFF) == kReplyStored)
        showMessage(kMsgStandingPrompt, msg::kTransferComplete);
    return 1;
}

// A data block of the context laid out as in its block file: header, type
// table (from the per-statement text area), data.
bool buildDataBlockImage(const BlockContext& context, BlockImageBuffer& image) {
    image.fill(0);
    const auto* words = reinterpret_cast<const uint16_t*>(context.image);
    const uint32_t units = words[9];
    const uint32_t typeUnits = typeTableUnits(context);
    // units counts header, type table and data together. The first limit keeps dataBytes from
    // wrapping below zero, the second keeps the copies within the image.
    if (units < g_headerUnits + typeUnits || units * 4 > kBlockImageBytes) return false;
    auto* out = reinterpret_cast<uint8_t*>(image.data());
    std::memcpy(out, words, g_headerBytes);
    const uint32_t typeBytes = typeUnits * 4;
    std::memcpy(out + g_headerBytes, context.statementTexts, typeBytes);
    // With a header of 5 units, a type table of 2 and 12 units in all, the 48 bytes split into 20
    // of header, 8 of types and 20 of data.
    const uint32_t dataBytes = (units - g_headerUnits) * 4 - typeBytes;
    // The source needs a limit as well: in the context the data follow the header inside an image
    // of kImageUnits units.
    if (g_headerBytes + dataBytes > static_cast<uint32_t>(kImageUnits) * 4) return false;
    // In the context the data begin right behind the header; in the block image the type table
    // comes between them, so the target lies typeBytes further on than the source.
    std::memcpy(out + g_headerBytes + typeBytes, words + 2 * g_headerUnits, dataBytes);
    return true;
}
