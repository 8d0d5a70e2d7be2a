// Blocks loaded from the controller (menu 15): one block into the editor,
// with the labels of its block calls filled from the called blocks in the
// controller and its own labels from its comment files, or every block
// into the project's block files; and the controller's copy of a block for
// the editor and the dynamic display.
//
// Request 11 with {type byte, number} answers 0x8A and the block image in
// the controller's byte order (every word high byte first; of a data block
// the header words only).  Its length word (bytes 18-19) comes from the
// controller: it is checked against the bytes received and the limits of
// a block file before anything is copied.
//
// A block file written here:
//
//   offset          size        content
//   0               32          program file header (stamp: header word 8)
//   32              4 x L       the image in the workstation's order
//   32 + 4 x L      16 x L      zero bytes (the statement texts), not for
//                               a data block
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lang/classes.h"
#include "online/messages.h"
#include "online/online.h"
#include "online/transfer.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/popupmenu.h"
#include "ui/ui.h"

namespace {

constexpr uint16_t kLoadMenu = 15;
constexpr uint16_t kReadBlock = 11;
constexpr int16_t kEditorReplyBytes = 4400;
constexpr int16_t kDisplayReplyBytes = 2084;
constexpr int16_t kDiskReplyBytes = 4096;
constexpr uint8_t kReplyBlockRead = 0x8A;
constexpr uint16_t kFailSafeProgram = 2;
constexpr uint16_t kAskSave = 1;

constexpr int kMaxTypeTableUnits = 256;
constexpr int kMaxDataUnits = 512;
constexpr int kTextAreaBytes = kMaxStatements * 16;  // 8336
constexpr int kFieldChars = 4;

// Menu 15's items.
enum MenuItem : int16_t { kItemOB = 1, kItemPB = 2, kItemFB = 3, kItemSB = 4, kItemDB = 5, kItemAll = 7 };

uint16_t typeOfItem(int16_t item) {
    switch (item) {
    case kItemOB: return 0x80;
    case kItemPB: return 0x20;
    case kItemFB: return 0x40;
    case kItemSB: return 0x10;
    default: return 0x08;
    }
}

uint16_t bigEndianWord(const uint8_t* bytes, int word) {
    return static_cast<uint16_t>(bytes[2 * word] << 8 | bytes[2 * word + 1]);
}

// The kind of an image in the controller's order (a data block of a
// fail-safe program is known by its flag byte).
bool isDataBlockImage(const uint8_t* controllerImage) {
    std::array<uint16_t, 4> header{};
    for (int i = 0; i < 4; ++i) header[static_cast<size_t>(i)] = bigEndianWord(controllerImage, i);
    return blockKindOf(header.data()) == kKindData;
}

// Four name characters from the controller's order (two to a word, the
// first in the high byte) into a statement's field, with its zero.
void setField(BlockContext& context, int index, const uint8_t* bytes) {
    char* field = context.statementFields[index];
    field[0] = static_cast<char>(bytes[1]);
    field[1] = static_cast<char>(bytes[0]);
    field[2] = static_cast<char>(bytes[3]);
    field[3] = static_cast<char>(bytes[2]);
    field[kFieldChars] = '\0';
}

void setUnknownField(BlockContext& context, int index) {
    std::memcpy(context.statementFields[index], "????", kFieldChars + 1);
}

uint16_t lengthOf(const BlockContext& context) { return context.image[4].operand; }

// The type code of a call's code word (bits 4-7: 1 DB, 2 OB, 3 PB, 4 FB,
// 5 SB); 0 for any other.
uint8_t calledType(uint16_t code) {
    switch ((code >> 4) & 0xF) {
    case 1: return 0x08;
    case 2: return 0x80;
    case 3: return 0x20;
    case 4: return 0x40;
    case 5: return 0x10;
    default: return 0;
    }
}

uint8_t parameterTypeByte(uint8_t type) {
    switch (type & 0x1F) {
    case 1: return 0x15;
    case 2: return 0x16;
    case 4: return 0x17;
    case 8: return 0x18;
    case 16: return 0x19;
    default: return 0;
    }
}

// Request 11 for a block into the buffer: true when the controller gave it
// (reply 0x8A), with the bytes received.
bool requestBlock(uint8_t type, uint8_t number, int16_t capacity, uint8_t* buffer,
                  RequestContext& context, size_t& received) {
    const uint8_t data[2] = {type, number};
    received = 0;
    const uint16_t result = onlineRequest(kReadBlock, 2, capacity, data, buffer, context);
    // The record must not keep pointers to these buffers.
    RequestRecord& record = *context.request;
    const bool read = result == kRequestDone && (record.replyCode & 0xFF) == kReplyBlockRead;
    if (read) received = static_cast<size_t>(std::clamp<int>(record.replyLength, 0, capacity));
    record.sendData = nullptr;
    record.replyBuffer = nullptr;
    return read;
}

}  // namespace

// ---------------------------------------------------------------------------
// Images from the controller
// ---------------------------------------------------------------------------

bool isLoadableBlock(const uint8_t* image, size_t received) {
    const size_t headerBytes = g_headerBytes;
    if (received < headerBytes || received < 20) return false;
    const int units = bigEndianWord(image, 9);
    if (units < g_headerUnits || static_cast<size_t>(units) * 4 > received) return false;
    if (!isDataBlockImage(image)) return units <= kMaxStatements;
    // The header in the workstation's order tells the type table's size.
    std::array<uint16_t, 10> header{};
    for (int i = 0; i < 10; ++i) header[static_cast<size_t>(i)] = bigEndianWord(image, i);
    const int typeUnits = typeTableUnitsOfImage(header.data(), header.size());
    const int dataUnits = units - g_headerUnits - typeUnits;
    return typeUnits <= kMaxTypeTableUnits && dataUnits >= 0 && dataUnits <= kMaxDataUnits;
}

void placeControllerBlock(BlockContext& context, const uint8_t* image) {
    const int units = bigEndianWord(image, 9);
    auto* words = reinterpret_cast<uint16_t*>(context.image);
    if (isDataBlockImage(image)) {
        copySwapWords(words, image, g_headerBytes);
        auto* texts = reinterpret_cast<uint8_t*>(context.statementTexts);
        std::memset(texts, 0, kTextAreaBytes);
        const int typeBytes = 4 * typeTableUnitsOfImage(words, 2 * static_cast<size_t>(g_headerUnits));
        std::memcpy(texts, image + g_headerBytes, static_cast<size_t>(typeBytes));
        const int dataBytes = (units - g_headerUnits) * 4 - typeBytes;
        std::memcpy(words + 2 * g_headerUnits, image + g_headerBytes + typeBytes,
                    static_cast<size_t>(dataBytes));
        return;
    }
    copySwapWords(words, image, static_cast<uint16_t>(units * 4));
    std::memset(context.statementTexts, 0, kTextAreaBytes);
}

// ---------------------------------------------------------------------------
// Menu 15
// ---------------------------------------------------------------------------

uint16_t loadBackFromController(BlockContext& context, uint8_t* stateBuffer, RequestContext& request) {
    plat::noteCall("loadBackFromController");
    ScreenInfo info{};
    win_getScreenInfo(&info);
    const int16_t item = popupMenu(0, static_cast<int16_t>(info.columns - 43),
                                   static_cast<int16_t>(info.rows - 10), kLoadMenu);
    if (const uint16_t hotkey = mainMenuHotkey(item)) return hotkey;
    if (item < 0) return 1;
    if (controllerHasEprom(stateBuffer, request) == 1) {
        showMessage(kMsgLine, msg::kProgramMemoryIsEprom);
        return 1;
    }
    switch (item) {
    case kItemOB: case kItemPB: case kItemFB: case kItemSB: case kItemDB: {
        const uint16_t result = loadBlocksOfType(context, stateBuffer, typeOfItem(item), request);
        if (result == 1) markBlockModified();
        if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(result))) return hotkey;
        return 1;
    }
    case kItemAll:
        loadAllBlocksToDisk(stateBuffer, request);
        return 1;
    default:
        return 1;
    }
}

uint16_t loadBlocksOfType(BlockContext& context, uint8_t* stateBuffer, uint16_t typeCode,
                          RequestContext& request) {
    SessionRecord& session = *request.session;
    const int16_t answer = confirmSaveChanges(context, session, kAskSave);
    if (answer != 1) return static_cast<uint16_t>(answer);
    uint16_t index[kDirectoryIndexSlots] = {};
    if (!readControllerDirectory(stateBuffer, index, request)) return 0;
    // The selection names the chosen block; until it is loaded the name
    // stays the one of the block in the editor, so that nothing is saved
    // under a name that is not its own.
    char saved[kLastBlockNameSize];
    std::memcpy(saved, session.lastBlockName, sizeof saved);
    std::array<uint16_t, kBlockListSlots> list{};
    uint16_t number = 0;
    const uint16_t chosen =
        selectBlocksWithState(&request, session, typeCode, list.data(), number,
                              reinterpret_cast<const uint16_t*>(stateBuffer), index);
    std::memcpy(session.lastBlockName, saved, sizeof saved);
    if (const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(chosen))) return hotkey;
    if (chosen != kSelectionOne && chosen != kSelectionSeveral) return 0;

    char name[6];
    makeBlockName(typeCode, number, name);
    std::vector<uint8_t> reply(kEditorReplyBytes, 0);
    size_t received = 0;
    if (!requestBlock(static_cast<uint8_t>(typeCode), static_cast<uint8_t>(number), kEditorReplyBytes,
                      reply.data(), request, received))
        return 0;
    if (!isLoadableBlock(reply.data(), received)) {
        showMessage(kMsgLine, msg::kNotAValidBlock, name);
        return 0;
    }

    clearBlockContext(context);
    if (isDataBlockImage(reply.data())) {
        if (!swapToComments(context)) {
            // The editor's block is gone already: its name goes with it.
            session.lastBlockName[0] = '\0';
            showMessage(kMsgLine, msg::kNoMemory);
            return 0;
        }
        placeControllerBlock(context, reply.data());
        std::memset(context.workArea, 0, kWorkAreaBytes);
        markCommentsChanged();
    } else {
        placeControllerBlock(context, reply.data());
    }
    std::snprintf(session.lastBlockName, kLastBlockNameSize, "%s", name);

    const auto* words = reinterpret_cast<const uint16_t*>(context.image);
    const size_t imageWords = 2 * static_cast<size_t>(kImageUnits);
    if (checkBlockMagic(words, imageWords) != 0) {
        showMessage(kMsgLine, msg::kNotAValidBlock, name);
        session.lastBlockName[0] = '\0';
        return 0;
    }
    const bool checkWrong = blockCheckDiffers(context) != 0;
    if (checkWrong) showMessage(kMsgLine, msg::kBlockCheckWrong, name);
    fillCallLabelsFromController(context, request);
    context.currentStatement = static_cast<int16_t>(blockCodeStart(context));
    context.statementCount = static_cast<int16_t>(lengthOf(context));
    if (!checkWrong) showMessage(kMsgStandingPrompt, msg::kTransferComplete);
    return 1;
}

uint16_t loadAllBlocksToDisk(uint8_t* stateBuffer, RequestContext& context) {
    uint16_t index[kDirectoryIndexSlots] = {};
    if (!readControllerDirectory(stateBuffer, index, context)) return 0;
    // The directory stays in the state buffer while the blocks come in
    // through buffers of their own.
    const int count = std::min<int>(index[kDirectoryIndexSlots - 1], (kDirectoryBytes - kDirectoryHead) / 2);
    std::vector<std::pair<uint8_t, uint8_t>> entries;
    for (int i = 0; i < count; ++i)
        entries.emplace_back(stateBuffer[kDirectoryHead + 2 * i], stateBuffer[kDirectoryHead + 2 * i + 1]);
    for (const auto& [type, number] : entries) loadBlockToDisk(type & 0xF8, number, context);
    return 1;
}

uint16_t loadBlockToDisk(uint16_t typeCode, uint16_t number, RequestContext& context) {
    SessionRecord& session = *context.session;
    char name[6];
    makeBlockName(typeCode, number, name);
    char path[kPathBufferSize] = {};
    if (!blockFilePath(session, path, name)) return 0;
    std::string file;
    if (plat::locateFile(path, file) &&
        showMessage(kMsgQuestionYes, msg::kOverwriteBlockFile, name) != kAnswerYes)
        return 0;

    showMessage(kMsgStandingPrompt, msg::kLoadingBlock, name);
    std::vector<uint8_t> reply(kDiskReplyBytes, 0);
    size_t received = 0;
    if (!requestBlock(static_cast<uint8_t>(typeCode), static_cast<uint8_t>(number), kDiskReplyBytes,
                      reply.data(), context, received))
        return 0;
    if (!isLoadableBlock(reply.data(), received)) {
        showMessage(kMsgLine, msg::kNotAValidBlock, name);
        return 0;
    }
    const int units = bigEndianWord(reply.data(), 9);
    const size_t bytes = static_cast<size_t>(units) * 4;
    BlockImageBuffer image{};
    std::memcpy(image.data(), reply.data(), bytes);
    const bool dataBlock = isDataBlockImage(reply.data());
    swapBlockFromController(image.data(), image.size());
    if (checkBlockMagic(image.data(), image.size()) != 0) {
        showMessage(kMsgLine, msg::kNotAValidBlock, name);
        return 0;
    }
    if (isBlockCheckWrong(image.data(), image.size()) != 0) {
        showMessage(kMsgLine, msg::kBlockCheckWrong, name);
        return 0;
    }
    if (g_programKind == kFailSafeProgram && getLinkedProgramState() == 1) setLinkedProgramState(0);

    // The file header's stamp is the block's own header word 8.
    BlockContext header;
    header.image = reinterpret_cast<Statement*>(image.data());
    char fileHeader[kFileHeaderSize];
    formatFileHeader(&header, session, fileHeader);
    std::vector<uint8_t> content(fileHeader, fileHeader + kFileHeaderSize);
    const auto* raw = reinterpret_cast<const uint8_t*>(image.data());
    content.insert(content.end(), raw, raw + bytes);
    if (!dataBlock) content.insert(content.end(), static_cast<size_t>(units) * 16, 0);

    // The old file stays whole until the new one is complete.
    if (!makeReplaceable(file.c_str(), 1) || plat::replaceFile(file, content) != 0) {
        showMessage(kMsgLine, msg::kBlockFileNotWritten, name);
        return 0;
    }
    showMessage(kMsgStandingPrompt, msg::kTransferComplete);
    return 1;
}

// ---------------------------------------------------------------------------
// The controller's copy of a block for the editor and the dynamic display
// ---------------------------------------------------------------------------

uint16_t readControllerBlockCopy(BlockContext& context, RequestContext& request) {
    SessionRecord& session = *request.session;
    const char* name = session.lastBlockName;
    uint16_t type = 0;
    uint16_t number = 0;
    blockCodeFromLetter(name, type, number);
    std::vector<uint8_t> reply(kDisplayReplyBytes, 0);
    size_t received = 0;
    if (!requestBlock(static_cast<uint8_t>(type), static_cast<uint8_t>(number), kDisplayReplyBytes,
                      reply.data(), request, received)) {
        showMessage(kMsgLine, msg::kBlockNotRead);
        return 0;
    }
    if (received < 2 || reply[0] != 0x5A || reply[1] != 0x5A || !isLoadableBlock(reply.data(), received)) {
        showMessage(kMsgLine, msg::kNotAValidBlock, name);
        return 0;
    }
    clearBlockContext(context);
    placeControllerBlock(context, reply.data());
    context.currentStatement = static_cast<int16_t>(blockCodeStart(context));
    context.statementCount = static_cast<int16_t>(lengthOf(context));
    return 1;
}

// ---------------------------------------------------------------------------
// Call labels
// ---------------------------------------------------------------------------

uint16_t findNextCall(const BlockContext& context, int16_t& index) {
    const int end = std::min<int>(lengthOf(context), kMaxStatements);
    for (int i = std::max<int>(index, 0); i < end; ++i) {
        const int16_t cls = classifyInstruction(context.image[i].code);
        if (cls == iclass::kCall || cls == iclass::kCallConditional) {
            index = static_cast<int16_t>(i);
            return 1;
        }
    }
    index = static_cast<int16_t>(end);
    return 0;
}

uint16_t readCalledBlock(BlockContext& context, int16_t& index, uint8_t* buffer, RequestContext& request) {
    const int end = std::min<int>(lengthOf(context), kMaxStatements);
    const int call = index;
    const int countStatement = call + 1;
    if (countStatement >= end) return 0;
    const uint8_t type = calledType(context.image[call].code);
    const auto number = static_cast<uint8_t>(context.image[call].operand & 0xFF);
    if (type == 0) return 0;
    std::memset(buffer, 0, kDisplayReplyBytes);
    size_t received = 0;
    if (!requestBlock(type, number, kDisplayReplyBytes, buffer, request, received)) return 0;
    if (received < 28 || context.image[countStatement].code != bigEndianWord(buffer, 4)) return 0;

    setField(context, call, buffer + 20);
    setField(context, countStatement, buffer + 24);
    context.statementKinds[countStatement][0] = 3;
    const int parameters = context.image[countStatement].operand;
    for (int p = 0; p < parameters; ++p) {
        const int statement = countStatement + 1 + p;
        if (statement >= end) break;
        const size_t entry = static_cast<size_t>(g_headerBytes) + 8 * static_cast<size_t>(p);
        if (entry + 8 > received) {
            // The called block holds no entry for it.
            context.statementKinds[statement][0] = 1;
            setUnknownField(context, statement);
            continue;
        }
        const uint8_t kind = buffer[entry] & 3;
        context.statementKinds[statement][0] = kind == 1 || kind == 2 ? kind : 3;
        context.statementKinds[statement][1] = parameterTypeByte(buffer[entry + 1]);
        setField(context, statement, buffer + entry + 4);
    }
    index = static_cast<int16_t>(countStatement + 1 + parameters);
    return 1;
}

void fillLabel(BlockContext& context, SessionRecord& session) {
    const char* name = session.lastBlockName;
    if (name == nullptr || name[0] == '\0') {
        showMessage(kMsgLine, msg::kInternalError, "uebert0: fillLabel");
        return;
    }
    char blockPath[kPathBufferSize] = {};
    char workPath[kPathBufferSize] = {};
    if (!blockFilePath(session, blockPath, name) || !commentFilePath(workPath, "TMP")) return;
    std::string base(blockPath);
    base.resize(base.size() - 3);  // "BIN"
    if (copyFile(workPath, locatedFile(base + "KOM").c_str()) != 0) {
        plat::fileDelete(workPath);
        return;
    }
    if (checkCompanionFileStamp(workPath, context, session, blockPath) != 1) return;
    std::string workIndex(workPath);
    workIndex.replace(workIndex.size() - 3, 3, "IND");
    if (copyFile(workIndex.c_str(), locatedFile(base + "IND").c_str()) != 0) plat::fileDelete(workIndex);
    context.statementCount = static_cast<int16_t>(lengthOf(context));
    buildLabelList(context);
    context.currentStatement = static_cast<int16_t>(blockCodeStart(context));
}

void fillCallLabelsOfBlock(BlockContext& context, RequestContext& request) {
    if (blockAttributeBits(context, 3) != 0 || getBlockType(context) == kKindData) return;
    SessionRecord& session = *request.session;
    // A progress window that this function opens is closed again.
    const int16_t savedState = g_waitBarState;
    const bool wasOpen = g_waitBarState < 0x100 && g_waitBarWindow > 0;
    std::vector<uint8_t> buffer(kDisplayReplyBytes, 0);
    int16_t index = static_cast<int16_t>(blockCodeStart(context));
    while (findNextCall(context, index)) {
        showWaitProgress(0);
        const int16_t call = index;
        if (readCalledBlock(context, index, buffer.data(), request)) continue;
        const int end = std::min<int>(lengthOf(context), kMaxStatements);
        setUnknownField(context, call);
        const int countStatement = call + 1;
        int parameters = 0;
        if (countStatement < end) {
            context.statementKinds[countStatement][0] = 3;
            setUnknownField(context, countStatement);
            parameters = context.image[countStatement].operand;
            for (int p = 0; p < parameters && countStatement + 1 + p < end; ++p) {
                context.statementKinds[countStatement + 1 + p][0] = 1;
                setUnknownField(context, countStatement + 1 + p);
            }
        }
        index = static_cast<int16_t>(std::min(end, countStatement + 1 + parameters));
    }
    char saved[kLastBlockNameSize];
    std::memcpy(saved, session.lastBlockName, sizeof saved);
    const auto* words = reinterpret_cast<const uint16_t*>(context.image);
    formatBlockName(words[3], session.lastBlockName);
    fillLabel(context, session);
    std::memcpy(session.lastBlockName, saved, sizeof saved);
    if (!wasOpen) {
        closeWaitProgress();
        g_waitBarState = savedState;
    }
}

uint16_t readBlockFromController(BlockContext& context, RequestContext& request) {
    plat::noteCall("readBlockFromController");
    return g_onlineStandIns.readBlockFromController(context, request);
}

void fillCallLabelsFromController(BlockContext& context, RequestContext& request) {
    plat::noteCall("fillCallLabelsFromController");
    g_onlineStandIns.fillCallLabelsFromController(context, request);
}
