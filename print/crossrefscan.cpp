// Collecting the uses of a selection from the project's code blocks: the
// item window of a run, the scan of one block and the walk over the
// project's OB, FB, PB and SB into the work file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "lang/classes.h"
#include "link/link.h"
#include "platform/files.h"
#include "platform/folderlisting.h"
#include "platform/memory.h"
#include "print/crossref.h"
#include "shell/blockfile.h"
#include "shell/blockimage.h"
#include "shell/blocklist.h"
#include "shell/byteorder.h"
#include "shell/mainloop.h"
#include "shell/messages.h"
#include "shell/ownedcontext.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "shell/sharedstate.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

// The item window: 65520 bytes at most, halved up to 8 times.
constexpr uint32_t kWindowItems = 65520 / kCrossRefItemBytes;
constexpr int kWindowHalvings = 8;

// The statement kinds of the per-statement kind entry (byte 0): an
// ordinary statement, and the count statement behind a call, which holds
// no operand.  Any other kind is a parameter line of a call.
constexpr uint8_t kOrdinaryStatement = 0;
constexpr uint8_t kCountStatement = 3;

// The kinds in the low four bits of a class's usage byte.
constexpr uint8_t kKindOperand = 0;
constexpr uint8_t kKindQuery = 1;
constexpr uint8_t kKindTimer = 2;
constexpr uint8_t kKindSegment = 3;
constexpr uint8_t kKindBlockOpen = 4;
constexpr uint8_t kKindCall = 5;
constexpr uint8_t kKindCallConditional = 6;
constexpr uint8_t kKindParameter = 8;

// The class of every parameter line, and the code word's indirect bit.
constexpr int kParameterClass = 130;
constexpr uint16_t kIndirectBit = 0x0100;
constexpr uint16_t kNop1 = 0xFFFF;

// Usage bits of an item: A, S, P, L, T, I, and the block marks.
constexpr uint16_t kUseA = 0x01;
constexpr uint16_t kUseS = 0x02;
constexpr uint16_t kUseP = 0x04;
constexpr uint16_t kUseL = 0x08;
constexpr uint16_t kUseT = 0x10;
constexpr uint16_t kUseI = 0x20;
constexpr uint16_t kMarkMinus = 0x100;
constexpr uint16_t kMarkPlus = 0x200;
constexpr uint16_t kMarkStar = 0x300;

// Areas of the items besides the code word's: an indirect use names the
// flag word that holds its pointer; an SSNR entry; an instruction entry;
// a data block passed as a parameter.
constexpr uint16_t kIndirectArea = 72;
constexpr uint16_t kSsnrArea = 27;
constexpr uint16_t kInstructionArea = 240;
constexpr uint16_t kDataBlockItemArea = 1;

// The SSNR rule: the parameter line with a KB constant, and the number
// listed for any other parameter.
constexpr uint16_t kConstantParameterMask = 0xC0FF;
constexpr uint16_t kConstantParameter = 0xC0E4;
constexpr uint16_t kNoSsnrConstant = 999;

// A segment number above this fails the scan of the block.
constexpr int kMaxSegment = 66;
// The attribute byte of the block (blockAttributeBits selector 6): an
// assembler module, and the bits of the block marks.
constexpr uint16_t kAttributeSelector = 6;
constexpr uint16_t kAssemblerModule = 0x02;
constexpr uint16_t kAttributeBit2 = 0x04;
constexpr uint16_t kAttributeBit3 = 0x08;
constexpr uint16_t kAttributeBit4 = 0x10;

// State flag of a request: assembler modules were skipped.
constexpr uint16_t kSkippedAssemblerModules = 0x2000;

// Header word 9, the block's length in units: the operand word of unit 4.
constexpr int kLengthUnit = 4;

// The items a block can give: one per statement at most.
constexpr int kBlockItems = kMaxStatements;

// Header bytes that readBlockFile may fill: the header and 255
// parameter declarations of 8 bytes.
constexpr size_t kHeaderBufferBytes = 4 * 9 + 8 * 255;
// The block name in the header: words 10 to 13, in the controller's byte
// order.
constexpr size_t kHeaderNameOffset = 20;
constexpr uint16_t kHeaderNameBytes = 8;

uint16_t blockMark(uint16_t attributes) {
    const bool bit2 = (attributes & kAttributeBit2) != 0;
    const bool bit3 = (attributes & kAttributeBit3) != 0;
    const bool bit4 = (attributes & kAttributeBit4) != 0;
    if (bit3) return bit4 ? kMarkMinus : kMarkPlus;
    if (bit2) return kMarkStar;
    return 0;
}

uint16_t usageOfClass(uint8_t usageByte) {
    uint16_t usage = 0;
    if (usageByte == kClassUsageA) usage |= kUseA;
    if ((usageByte & kClassUsageS) != 0) usage |= kUseS;
    if ((usageByte & kClassUsageL) != 0) usage |= kUseL;
    if ((usageByte & kClassUsageT) != 0) usage |= kUseT;
    return usage;
}

// The type code of a block statement's area nibble (3 PB, 4 FB, 5 SB),
// 0 for any other.
uint16_t calledTypeCode(uint16_t area) {
    switch ((area >> 4) & 15) {
    case 3: return 0x20;
    case 4: return 0x40;
    case 5: return 0x10;
    default: return 0;
    }
}

// Whether the block that the call at `call` names carries a header name
// starting with "SSNR".  A block that cannot be read is none.
bool callsSsnrBlock(const CrossRefRequest& request, const Statement& call) {
    const uint16_t type = calledTypeCode(call.code & 0xFC);
    if (type == 0 || request.session == nullptr || (call.operand & 0x7FF) > 255) return false;
    char name[6] = {};
    makeBlockName(type, call.operand & 0xFF, name);
    auto header = std::make_unique<uint8_t[]>(kHeaderBufferBytes);
    char errorText[kBlockErrorTextSize] = {};
    if (readBlockFile(name, *request.session, header.get(), errorText, kHeaderBufferBytes) != kBlockRead)
        return false;
    char title[kHeaderNameBytes + 1] = {};
    copySwapWords(title, header.get() + kHeaderNameOffset, kHeaderNameBytes);
    return std::strncmp(title, "SSNR", 4) == 0;
}

}  // namespace

bool allocCrossRefWindow(CrossRefRequest& request) {
    uint32_t items = kWindowItems;
    for (int halving = 0; halving <= kWindowHalvings; ++halving, items /= 2) {
        void* storage = plat::allocateZeroed(std::size_t{items} * sizeof(CrossRefItem));
        if (storage == nullptr) continue;
        request.windowStorage = static_cast<CrossRefItem*>(storage);
        request.windowBytes = items * kCrossRefItemBytes;
        // The first slot holds the item before the window.
        request.capacity = static_cast<uint16_t>(items - 1);
        request.capacityWords = static_cast<uint16_t>(std::min<uint32_t>(0xFFFF, (items - 1) * 11));
        request.windowItems = 0;
        request.windowFirst = 0;
        request.windowEnd = 0;
        request.ownsWindow = true;
        return true;
    }
    showMessage(kMsgLine, msg::kNoMemory);
    return false;
}

void freeCrossRefWindow(CrossRefRequest& request) {
    if (!request.ownsWindow) return;
    plat::freeMemory(request.windowStorage);
    request.windowStorage = nullptr;
    request.windowBytes = 0;
    request.capacity = 0;
    request.capacityWords = 0;
    request.windowItems = 0;
    request.windowFirst = 0;
    request.windowEnd = 0;
    request.ownsWindow = false;
}

uint16_t scanBlockReferences(CrossRefRequest& request, const BlockContext& block, CrossRefItem* items) {
    const int start = static_cast<int>(blockCodeStart(block));
    const int length = std::min<int>(block.image[kLengthUnit].operand, kMaxStatements);
    const uint16_t mark = blockMark(request.blockAttributes);
    int segment = 0;
    int found = 0;
    for (int i = start; i < length; ++i) {
        const uint8_t statementKind = block.statementKinds[i][0];
        if (statementKind == kCountStatement) continue;
        const Statement& st = block.image[i];
        const bool parameter = statementKind != kOrdinaryStatement;
        const int cls = parameter ? kParameterClass : classifyInstruction(st.code);
        const InstructionClassEntry entry = instructionClassEntry(cls);
        uint16_t area = st.code & 0xFC;
        uint16_t operand = st.operand;
        uint16_t usage = usageOfClass(entry.usage);
        uint8_t kind = entry.usage & 0x0F;
        const bool indirect = (st.code & kIndirectBit) != 0 && st.code != kNop1;

        if (kind == kKindSegment) {
            segment = (st.code & 0xFF) + 1;
            if (segment > kMaxSegment) return 0;
            continue;
        }
        if (kind == kKindOperand || kind == kKindQuery || kind == kKindTimer) {
            if (indirect) {
                area = kIndirectArea;
                usage |= kUseI;
            } else if (kind == kKindTimer) {
                operand &= 0xFF;
            }
        }

        if (request.selection == kXrefSsnr) {
            if (parameter || (cls != iclass::kCall && cls != iclass::kCallConditional)) continue;
            if (i + 1 >= length || block.image[i + 1].operand == 0 || !callsSsnrBlock(request, st)) continue;
            const bool constant = i + 2 < length && (block.image[i + 2].code & kConstantParameterMask) == kConstantParameter;
            CrossRefItem& item = items[found++];
            item = CrossRefItem{};
            item.area = kSsnrArea;
            item.operand = constant ? block.image[i + 2].operand : kNoSsnrConstant;
            item.classAndSegment = static_cast<uint16_t>(cls << 8 | segment);
            item.statement = static_cast<uint16_t>(i);
            item.usage = static_cast<uint16_t>(usage | mark);
            // The count statement and the parameter line are the call's.
            i += 2;
            continue;
        }
        if (!selectReference(request, st.code, operand, area, statementKind)) continue;
        if (request.selection == kXrefInstructions) {
            area = kInstructionArea;
            operand = st.code;
            kind = kKindOperand;
        }

        if (kind == kKindParameter && area == kInstructionArea) {
            area = kDataBlockItemArea;
        } else if (kind == kKindBlockOpen || kind == kKindCall || kind == kKindCallConditional) {
            area = (area >> 4) & 15;
        }
        if (parameter) usage |= kUseP;
        CrossRefItem& item = items[found++];
        item = CrossRefItem{};
        item.area = area;
        item.operand = operand;
        item.classAndSegment = static_cast<uint16_t>(cls << 8 | segment);
        item.statement = static_cast<uint16_t>(i);
        item.usage = static_cast<uint16_t>(usage | mark);
    }
    return static_cast<uint16_t>(found + 0x4000);
}

bool collectCrossReferences(CrossRefRequest& request, LargeBufferWriter write) {
    if (request.session == nullptr || request.workFile < 0) {
        showMessage(kMsgLine, msg::kInternalError, "crossref: collectCrossReferences");
        return false;
    }
    auto* items = static_cast<CrossRefItem*>(plat::allocateZeroed(sizeof(CrossRefItem) * kBlockItems));
    if (items == nullptr) {
        showMessage(kMsgLine, msg::kNoMemory);
        return false;
    }
    struct FreeItems {
        CrossRefItem* items;
        ~FreeItems() { plat::freeMemory(items); }
    } freeItems{items};

    const bool rewiring = (request.requestFlags & (kCrossRefCollect | kCrossRefShow | kCrossRefReload)) != 0;
    const char* workFileName = rewiring ? kRewiringWorkFile : kDocumentationWorkFile;
    const int64_t size = plat::fileSize(request.workFile);
    if (size < 0) {
        showMessage(kMsgLine, msg::kFileDamaged, workFileName);
        return false;
    }
    auto at = static_cast<int32_t>(size / kCrossRefItemBytes);

    // The blocks are read alone into a context of the collection's own,
    // under a name of its own: the caller's block, its name, its allocation
    // table and whether it was changed stay as they are.
    auto side = std::make_unique<OwnedBlockContext>();
    SessionRecord reader = *request.session;
    char blockName[kLastBlockNameSize] = {};
    reader.lastBlockName = blockName;
    const uint16_t modified = g_blockModified;
    const int16_t savedLines = g_savedLineCount;
    const int16_t backupStatements = g_backupStatementCount;
    const int16_t backupCurrent = g_backupCurrentStatement;

    // Every block lies in the project folder: it is listed once for the
    // whole collection, not again for every block read.
    plat::FolderListingScope listing;
    bool written = true;
    constexpr uint16_t kTypes[] = {0x80, 0x40, 0x20, 0x10};
    for (uint16_t type : kTypes) {
        uint16_t list[kBlockListSlots];
        std::fill(std::begin(list), std::end(list), kBlockListEnd);
        if (collectBlockList(*request.session, list, static_cast<uint16_t>(type | kListByNumber)) == 0) continue;
        for (int n = 0; n < kBlockListSlots && list[n] != kBlockListEnd && written; ++n) {
            makeBlockName(type, list[n], blockName);
            // An unreadable block has been named by the reader's message.
            if (transferBlockFile(kTransferBlock | kTransferFileAlone | kTransferQuiet, side->context, reader,
                                  blockName) != 1)
                continue;
            request.blockAttributes = blockAttributeBits(side->context, kAttributeSelector);
            if ((request.blockAttributes & kAssemblerModule) != 0) {
                request.stateFlags |= kSkippedAssemblerModules;
                continue;
            }
            const uint16_t result = scanBlockReferences(request, side->context, items);
            if (result == 0) {
                // More segments than a block may have.
                showMessage(kMsgLine, msg::kFileDamaged, blockName);
                continue;
            }
            const int count = result - 0x4000;
            const auto blockWord = static_cast<uint16_t>(type << 8 | list[n]);
            for (int i = 0; i < count; ++i) items[i].block = blockWord;
            sortCrossRefItems(items, count);
            if (!writeCrossRefItems(request.workFile, at, items, count, write)) {
                showMessage(kMsgLine, msg::kFileNotWritten, workFileName);
                written = false;
                break;
            }
            at += count;
        }
        if (!written) break;
    }
    g_blockModified = modified;
    // Emptying the collection's context forgets the undo copy's counts,
    // which are the caller's block's.
    g_savedLineCount = savedLines;
    g_backupStatementCount = backupStatements;
    g_backupCurrentStatement = backupCurrent;
    request.blockAttributes = 0;
    return written;
}
