// The project linker: collects the project's blocks, checks OB101, DB002
// and the configuration, walks the program from its root blocks through
// every call and data block opening, checks each block and writes it into
// the linked program file while the program CRC runs over it in the
// controller's byte order (the layouts are in link/link.h).
//
// The command words (CommandWords::word) the linker reads and writes:
//   0  the command: 100 link, 41 show the saved report, 102 back to the
//      report after a command started from it, 105 a link the online
//      session asked for, 7 check mode (no window, no question)
//   1, 2  the queued commands
//   3  check mode: the last message about a block; else the position of
//      the report line a queued command is for
//   4  check mode: the last general message (0 after the block pass); else
//      the queued command saved for the way back
//   5  check mode: the program CRC; else the report's cursor row
//   6  check mode: the last report line's message; else 111 while a link
//      asked for by the online session runs
//   8  0 on entry, 1 after a link that succeeded
//
// The file is written into a temporary file beside the linked program
// file, which replaces the old one only when the link has succeeded: a
// link that fails keeps the previous linked program byte for byte.  Check
// mode never keeps a file.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "buscfg/buscfg.h"
#include "ctrlcfg/ctrlcfg.h"
#include "lang/lang.h"
#include "link/checks.h"
#include "link/linker.h"
#include "link/messages.h"
#include "platform/files.h"
#include "platform/folderlisting.h"
#include "shell/crctable.h"
#include "platform/memory.h"
#include "shell/messages.h"
#include "shell/filewords.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

LinkRun* g_linkRun = nullptr;

namespace {

// Command words by index.
constexpr int kWordCommand = 0;
constexpr int kWordQueued = 1;
constexpr int kWordCrc = 5;
constexpr int kWordOnline = 6;
constexpr int kWordDone = 8;

constexpr uint16_t kOb101 = 0x8065;
constexpr uint16_t kDb002 = 0x0802;
constexpr uint16_t kTypeOB = 0x8000;
constexpr uint16_t kTypeDB = 0x0800;
constexpr uint16_t kFirstShutdownOb = 200;
constexpr int kShutdownObs = 32;
constexpr uint8_t kShutdownUnused = 16;
constexpr uint32_t kShutdownBytesOffset = 1102;
constexpr uint16_t kOptionalObs[] = {120, 125, 127, 128};
constexpr uint16_t kShortConfiguration = 872;
constexpr uint16_t kLongConfiguration = 888;

// The fieldbus DB: its successor at data word 238, the chain at data word 3.
constexpr uint16_t kBusDbBytes = 500;
constexpr uint16_t kChainDbBytes = 50;
constexpr int kSuccessorWord = 238;
constexpr int kChainWord = 3;
constexpr uint8_t kBusDbRead = 0x01;
constexpr uint8_t kSuccessorLinked = 0x02;
constexpr uint8_t kChainFollowed = 0x08;

// DB002's configuration words 6 and 7 in the block image (bytes 48, 50).
constexpr int kOptionWordUnit = 12;
// The catalogue sections of the configuration check.
constexpr uint16_t kTypeSection = 22;
constexpr uint16_t kModulesById = 3;
constexpr uint16_t kModulesBySlots = 2;
constexpr uint16_t kHasFirstList = 0x04;
constexpr uint16_t kHasSecondList = 0x08;
constexpr int16_t kRecordInCursor = -2;
constexpr uint16_t kTypeFound = 1;
constexpr uint16_t kBusTestTolerated = 11;

// The message window of step 1: wrapped to 55 columns, a window of its own
// with a double frame, default yes.
constexpr uint16_t kCatalogueWindowFlags = 0x3B00;
constexpr uint16_t kCatalogueWindowWidth = 55;
constexpr uint16_t kAllCatalogues = 15;

// The block pass.
constexpr int kMaxBrackets = 3;
constexpr int16_t kOpenBracketFirst = 25;
constexpr int16_t kOpenBracketLast = 27;
constexpr int16_t kCloseBracket = 28;
constexpr int16_t kOpenDataBlock = 71;
constexpr int16_t kInlineData = 132;
constexpr uint8_t kRightParameterLine = 2;  // statement kind of a right-side parameter line
constexpr uint16_t kCalledHeaderLimit = 2084;
constexpr uint16_t kSb255 = 0x10FF;
constexpr uint16_t kFunctionName[2] = {0x4655, 0x4E4B};   // "FUNK"
constexpr uint16_t kInterfaceName[2] = {0x5353, 0x4E52};  // "SSNR"
constexpr uint16_t kHighestInterface = 200;
constexpr int kFailSafeHeaderUnits = 9;

// Writes the report's messages and the run's state in one place.
void setWord(uint16_t index, uint16_t value) { g_linkRun->words->word[index] = value; }

// The command words on entry: see the head of this file.
void settleCommandWords(uint16_t* w) {
    w[kWordDone] = 0;
    if (w[kWordQueued] == 0) {
        if (w[kWordCommand] == linkcmd::kBackToReport) {
            w[kWordQueued] = w[4];
        } else if (w[kWordCommand] == linkcmd::kLinkFromOnline) {
            w[kWordOnline] = linkcmd::kOnlineAfterLink;
            w[kWordQueued] = linkcmd::kOnlineAfterLink;
            w[kWordCommand] = linkcmd::kLink;
        } else {
            w[4] = 0;
            w[kWordOnline] = 0;
        }
    }
    if (w[kWordCommand] == linkcmd::kBackToReport)
        w[kWordQueued] = w[4] != 0 ? w[4] : w[kWordOnline];
    else
        w[4] = w[kWordQueued];
}

void setLastBlockName(SessionRecord& session, const char* name) {
    if (session.lastBlockName == nullptr) return;
    std::snprintf(session.lastBlockName, kLastBlockNameSize, "%s", name);
}

std::string blockName(uint16_t identity) {
    char name[kBlockErrorTextSize] = {};
    formatBlockName(identity, name);
    return name;
}

// The block image as the file holds it: its units, words low byte first.
void imageBytes(const Statement* image, int first, int units, uint8_t* out) {
    for (int u = 0; u < units; ++u) {
        putWord(out + 4 * u, image[first + u].code);
        putWord(out + 4 * u + 2, image[first + u].operand);
    }
}

// The number of entries of the link list before its end mark.
uint16_t linkListCount(const uint16_t* linkList) {
    uint16_t n = 0;
    while (n < kLinkListEntries && linkList[2 * n] != 0) ++n;
    return n;
}

// The last component of the project path, for message 607.
std::string directoryName(const char* path) {
    std::string p = path != nullptr ? path : "";
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The project's name in the link header: the last component of the
// project path, at most 8 characters, in capitals as the linked program's
// file name has them.  A blank stays a blank: only the file name turns a
// blank eighth character into "_".
std::string headerProjectName(const char* path) {
    std::string name = directoryName(path).substr(0, kProjectNameLength);
    for (char& c : name) c = static_cast<char>(toUpperAscii(static_cast<unsigned char>(c)));
    return name;
}

// Frees the work area and closes the report's windows on every way out;
// the run stops being the current one.
class RunScope {
public:
    explicit RunScope(LinkRun& run) : previous_(g_linkRun) { g_linkRun = &run; }
    ~RunScope() {
        closeLinkReportWindows();
        if (g_linkRun->workArea != nullptr) plat::freeMemory(g_linkRun->workArea);
        g_linkRun->workArea = nullptr;
        g_linkRun = previous_;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    LinkRun* previous_;
};

// One link.
class Linker {
public:
    explicit Linker(LinkRun& run) : run_(run), context_(*run.context), session_(*run.session) {}
    uint16_t run();
    bool contextUsed() const { return contextUsed_; }

private:
    uint16_t settleModifiedBlock();
    uint16_t readRootBlocks();
    uint16_t allocateWorkArea();
    uint16_t readConfiguration();
    uint16_t runChecks();
    uint16_t completeLinkList(plat::ReplacementFile& file);
    uint16_t blockPass(plat::ReplacementFile& file, uint16_t& crc);
    uint16_t linkBlock(plat::ReplacementFile& file, uint16_t identity, uint16_t flag, uint16_t& crc,
                       bool& ok);
    uint16_t walkStatements(uint16_t identity, uint16_t flag, bool& ok);
    uint16_t checkCall(uint16_t identity, int unit, uint16_t called, bool& ok);
    void checkInterface(uint16_t identity, uint16_t called, const uint8_t* header, int unit);
    uint16_t reference(uint16_t identity, int unit, uint16_t referenced, uint16_t flag, bool isData,
                       bool& ok);
    uint16_t write(plat::ReplacementFile& file, const uint8_t* bytes, size_t count, bool& ok);
    uint16_t fail(uint16_t message, uint16_t block, uint16_t position, const char* text, bool& ok) {
        ok = false;
        return linkReportList(static_cast<uint16_t>(message | kReportErrorFlag), block, position, text);
    }

    bool linking() const {
        return run_.command == linkcmd::kLink || run_.command == linkcmd::kCheckMode ||
               run_.command == linkcmd::kLinkFromOnline;
    }

    LinkRun& run_;
    BlockContext& context_;
    SessionRecord& session_;
    bool contextUsed_ = false;
    uint16_t indexCheck_ = 0;
    uint16_t modulesResult_ = 0;
    LinkHeader header_;
    std::array<uint8_t, 4 * kMaxDataUnits> data_{};
    // The block file last read by the pass, kept from block to block.
    std::vector<uint8_t> fileBytes_;
};

// Step 2: a block changed in the editor is saved first, or its changes are
// given up after question 600: dropped once the run takes the editor's
// block, kept when it stops before (question 651 answered no, OB101 or
// DB002 missing).
uint16_t Linker::settleModifiedBlock() {
    bool answerYes = run_.fromOnline;
    while (isBlockModified() != 0) {
        const uint16_t answer =
            answerYes ? static_cast<uint16_t>(kAnswerYes)
                      : showMessageArgWithHelp(kMsgQuestionYesEsc, msg::kSaveBlockQuestion,
                                               session_.lastBlockName, help::kSaveBlockQuestion);
        // A save that fails is asked about, even for the online session.
        answerYes = false;
        if (answer == kAnswerYes) {
            const uint16_t saved =
                saveEditorBlock(*run_.tables, context_, session_, kSaveWithoutAsking);
            if (mainMenuHotkey(static_cast<int16_t>(saved)) != 0) return saved;
            if (saved == 0) continue;
            break;
        }
        if (answer != kAnswerNo) return mainMenuHotkey(static_cast<int16_t>(answer));
        for (;;) {
            const uint16_t without = showMessageWithHelp(kMsgQuestionYes, msg::kLinkWithoutChangesQuestion,
                                                         help::kLinkWithoutChangesQuestion);
            if (without == kAnswerYes) {
                run_.changesGivenUp = true;
                return 1;
            }
            if (without == kAnswerNo) return 0;
        }
    }
    return 1;
}

// Steps 4 and 5: the block list, OB101 and DB002, DB002's configuration
// length.
uint16_t Linker::readRootBlocks() {
    collectLinkBlockList(session_, run_.blockList);
    if (isInBlockList(kOb101, run_.blockList) == 0) {
        reportLinkError(kMsgLine, msg::kOb101Missing);
        return 0;
    }
    if (isInBlockList(kDb002, run_.blockList) == 0) {
        reportLinkError(kMsgLine, msg::kDb002Missing);
        return 0;
    }
    const struct {
        uint16_t identity;
        uint16_t unsound;
    } roots[] = {{kOb101, msg::kOb101HeaderNotSound}, {kDb002, msg::kDb002NotUsable}};
    for (const auto& root : roots) {
        const std::string name = blockName(root.identity);
        takeEditorBlock(run_);
        setLastBlockName(session_, name.c_str());
        char errorText[kBlockErrorTextSize] = {};
        contextUsed_ = true;
        const uint16_t read = readBlockImage(context_, session_, name.c_str(), errorText);
        if (read != kBlockRead) {
            reportLinkBlockError(kMsgLine, read, errorText);
            return 0;
        }
        if (checkBlockHeader(context_, name.c_str()) != headercheck::kSound) {
            reportLinkError(kMsgLine, root.unsound);
            return 0;
        }
    }
    // L: DB002's format bytes up to the last one that is not 0, one per
    // configuration word; the data must hold as many words.
    const auto* formats = reinterpret_cast<const uint8_t*>(context_.statementTexts);
    uint16_t length = static_cast<uint16_t>(4 * dataBlockPrefixUnits(context_));
    while (length > 0 && formats[length - 1] == 0) --length;
    const int dataUnits = context_.image[4].operand - g_headerUnits - dataBlockPrefixUnits(context_);
    if (length < kShortConfiguration || 2 * dataUnits < length) {
        reportLinkError(kMsgLine, msg::kDb002NotUsable);
        return 0;
    }
    run_.configLength = length;
    return 1;
}

// Step 6: the work area, sized by the saved bus configuration.
uint16_t Linker::allocateWorkArea() {
    run_.fieldbus = (g_controllerParams.optionBits & kParamsNoBusConfig) == 0;
    run_.busBytes = kBusPartWithoutConfig;
    if (run_.fieldbus) {
        KnfSummary sizes;
        readSavedBusConfig(kBusSummarySizes, sizes, session_);
        if (sizes.error == 0)
            run_.busBytes = kBusSummaryHeadBytes + 2 + static_cast<size_t>(sizes.sectionBytes) +
                            sizes.modeWords[kTableBytesWord];
    }
    run_.recordBytes = run_.checkMode ? kReportAreaCheckMode : kReportAreaBytes;
    const size_t size = run_.recordBytes + run_.busBytes + kUsageMapBytes + kLinkListBytes;
    run_.workArea = static_cast<uint8_t*>(plat::allocateZeroed(size));
    if (run_.workArea == nullptr) {
        reportLinkError(kMsgLine, msg::kNoMemory);
        return 0;
    }
    run_.busPart = run_.workArea + run_.recordBytes;
    run_.usageMap = run_.busPart + run_.busBytes;
    run_.linkList = reinterpret_cast<uint16_t*>(run_.usageMap + kUsageMapBytes);
    return 1;
}

// Step 7: the selective-shutdown DB against DB002, the controller type in
// the catalogue, DB002's modules, the bus summary and the type's
// function-number lists.
uint16_t Linker::readConfiguration() {
    const ControllerParameters& params = g_controllerParams;
    const uint16_t options = context_.image[kOptionWordUnit].code;
    const uint16_t numbers = context_.image[kOptionWordUnit].operand;
    const bool shutdown = (params.optionBits & kParamsNoShutdownDb) == 0 && params.shutdownDb != 0 &&
                          params.shutdownDb != kUnusedParameterByte;
    if (shutdown) {
        run_.shutdownDb = static_cast<uint16_t>(kTypeDB | params.shutdownDb);
        if ((numbers & 0xFF) != params.shutdownDb || (options & kParamsNoShutdownDb) != 0) {
            reportLinkError(kMsgLine, msg::kShutdownOptionDisagrees);
            return 0;
        }
        if (isInBlockList(run_.shutdownDb, run_.blockList) == 0) {
            reportLinkError(kMsgLine, msg::kShutdownDbMissing);
            return 0;
        }
        uint8_t bytes[sizeof run_.shutdownBytes] = {};
        const uint16_t read = readBlockFileBytes(session_, bytes, run_.shutdownDb, kShutdownBytesOffset,
                                                 sizeof bytes);
        if (read != kBlockRead) {
            reportLinkBlockError(kMsgLine, read, blockName(run_.shutdownDb).c_str());
            return 0;
        }
        std::memcpy(run_.shutdownBytes, bytes, sizeof bytes);
    } else if ((options & kParamsNoShutdownDb) == 0) {
        reportLinkError(kMsgLine, msg::kDb002NotUsable);
        return 0;
    }

    std::memset(run_.typeBuffer, 0x55, sizeof run_.typeBuffer);
    const uint16_t type = params.controllerType;
    if (readConfigSection(kTypeSection, run_.typeBuffer, &type, kTypeRecordSpan) != kTypeFound) {
        reportLinkError(kMsgLine, msg::kTypeNotInCatalogue);
        return 0;
    }
    // DB002's data as the file holds them, for the module check.
    const int dataUnits = std::min<int>(kMaxDataUnits, context_.image[4].operand - g_headerUnits -
                                                           dataBlockPrefixUnits(context_));
    imageBytes(context_.image, g_headerUnits, std::max(0, dataUnits), data_.data());
    const uint16_t section = run_.configLength == kShortConfiguration ? kModulesById : kModulesBySlots;
    modulesResult_ = readConfigSection(section, run_.typeBuffer + kTypeRecordSpan, data_.data(),
                                       sizeof run_.typeBuffer - kTypeRecordSpan);

    if (run_.fieldbus) {
        // The summary with the controller data into the bus part: error,
        // format mark, test bits, section and table sizes, the section and
        // the interrupt table.
        readSavedBusConfig(kBusSummaryData, run_.busPart, run_.busBytes, session_);
        run_.busTestWord = getWord(run_.busPart + 4);
    }

    ControllerTypeRecord record;
    std::memcpy(&record, run_.typeBuffer, sizeof record);
    CatalogueCursor cursor;
    cursor.record = reinterpret_cast<ControllerTypeRecord*>(run_.typeBuffer)->bytes;
    cursor.recordSize = std::min<uint32_t>(record.length, kTypeRecordBytes);
    const uint16_t flags = record.cursor.flags;
    const uint16_t wanted[2] = {kHasFirstList, kHasSecondList};
    for (int list = 0; list < 2; ++list) {
        if ((flags & wanted[list]) == 0) continue;
        locateRecordField(static_cast<uint16_t>(2 + list), kRecordInCursor, cursor);
        run_.functionLists[list][0] = static_cast<uint16_t>(cursor.start + 1);
        run_.functionLists[list][1] = cursor.end;
    }
    return 1;
}

// Steps 10 and 11: DB002's modules and the configuration checks.
uint16_t Linker::runChecks() {
    if (modulesResult_ != 0)
        return linkReportList(msg::kDb002ModulesDoNotFit | kReportErrorFlag, kDb002,
                              static_cast<uint16_t>(kPositionSlot - 2 + modulesResult_), nullptr);
    uint16_t result = buildAreaTables();
    if (result == 1) result = checkAllocationOperands();
    if (result == 1) result = checkBasicData();
    if (result != 1) return result;
    if (run_.fieldbus) {
        bool failed = false;
        for (int bit = 0; bit < msg::kBusTestBits; ++bit) {
            if ((run_.busTestWord & (1u << bit)) == 0) continue;
            linkReportList(static_cast<uint16_t>(msg::kBusTestFirst + bit), 0, 0, nullptr);
            failed = failed || bit != kBusTestTolerated;
        }
        if (checkBusInterruptBlocks(run_.blockList, run_.linkList) == 0) failed = true;
        if (failed) return linkReportList(kReportErrorFlag, 0, 0, nullptr);
    }
    result = checkModuleInterruptBlocks(run_.blockList, run_.linkList, run_.moduleInterrupts);
    if (result == 1) result = checkTestPulseConfig(run_.moduleInterrupts);
    if (result == 1 && run_.shutdownDb != 0) result = checkSelectiveShutdownDb(run_.shutdownDb, run_.configLength);
    return result;
}

// Step 14: the shutdown OBs and DB, DB002, OB101, then the optional OBs or
// the fieldbus DBs and every OB.
uint16_t Linker::completeLinkList(plat::ReplacementFile&) {
    uint16_t* list = run_.linkList;
    // The list holds every block of the project once: it cannot run full.
    auto append = [&](uint16_t identity) { appendToLinkList(identity, 0, list); };
    auto listPosition = [&] { return static_cast<uint16_t>(kPositionListEntry + linkListCount(list)); };
    // readBlockData leaves the block name in the data when the file is
    // missing; any other failure is told with the name as well.
    auto readFailed = [&](uint16_t read, uint16_t db, uint8_t* data) {
        bool ok = true;
        if (data[0] == 0) std::snprintf(reinterpret_cast<char*>(data), kBlockErrorTextSize, "%s", blockName(db).c_str());
        return fail(read, kDb002, listPosition(), reinterpret_cast<const char*>(data), ok);
    };
    bool ok = true;
    if (run_.shutdownDb != 0) {
        for (int i = 0; i < kShutdownObs; ++i) {
            if (i > 0 && run_.shutdownBytes[i] >= kShutdownUnused) continue;
            const auto ob = static_cast<uint16_t>(kTypeOB | (kFirstShutdownOb + i));
            if (isInBlockList(ob, run_.blockList) != 0) {
                append(ob);
            } else if (i > 0) {
                return fail(msg::kShutdownBlockMissing, kDb002, listPosition(), blockName(ob).c_str(), ok);
            }
        }
        append(run_.shutdownDb);
    }
    append(kDb002);
    append(kOb101);
    if (!run_.fieldbus) {
        for (uint16_t number : kOptionalObs) {
            const auto ob = static_cast<uint16_t>(kTypeOB | number);
            if (isInBlockList(ob, run_.blockList) != 0) append(ob);
        }
        return 1;
    }
    uint8_t header[kBlockDataHeaderBytes] = {};
    uint8_t data[kBusDbBytes] = {};
    const auto busDb = static_cast<uint16_t>(kTypeDB | g_controllerParams.busDb);
    append(busDb);
    uint16_t read = readBlockData(busDb, kBusDbBytes, header, data, sizeof data, session_);
    if (read != kBlockRead) return readFailed(read, busDb, data);
    run_.fieldbusFlags |= kBusDbRead;
    const uint16_t successor = getWord(data + 2 * kSuccessorWord);
    if (successor != 0xFFFF) {
        append(static_cast<uint16_t>(kTypeDB | (successor & 0xFF)));
        run_.fieldbusFlags |= kSuccessorLinked;
    }
    // The chain ends at 0, and at a DB linked already: a chain that comes
    // back to one of its DBs would never end.
    uint8_t next = data[2 * kChainWord];
    while (next != 0) {
        const auto db = static_cast<uint16_t>(kTypeDB | next);
        if (isInLinkList(db, list) != 0) break;
        append(db);
        run_.fieldbusFlags |= kChainFollowed;
        std::memset(data, 0, sizeof data);
        read = readBlockData(db, kChainDbBytes, header, data, sizeof data, session_);
        if (read != kBlockRead) return readFailed(read, db, data);
        next = data[2 * kChainWord];
    }
    for (uint16_t number = 0; number <= 255; ++number) {
        const auto ob = static_cast<uint16_t>(kTypeOB | number);
        if (isInBlockList(ob, run_.blockList) != 0) append(ob);
    }
    return 1;
}

uint16_t Linker::write(plat::ReplacementFile& file, const uint8_t* bytes, size_t count, bool& ok) {
    if (file.write(bytes, count) == 0) return 1;
    return fail(msg::kLinkedFileNotWritten, 0, 0, nullptr, ok);
}

// A block that a statement opens or calls: appended with the referring
// block's flag, or 615/616 when the project lacks it.
uint16_t Linker::reference(uint16_t identity, int unit, uint16_t referenced, uint16_t flag, bool isData,
                           bool& ok) {
    if (isData && isNotLinkedDb(referenced) != 0) return 1;
    if (isInLinkList(referenced, run_.linkList) != 0) return 1;
    if (isInBlockList(referenced, run_.blockList) == 0)
        return fail(isData ? msg::kDataBlockMissing : msg::kCalledBlockMissing, identity,
                    static_cast<uint16_t>(unit), blockName(referenced).c_str(), ok);
    // The list holds every block of the project once: it cannot run full.
    appendToLinkList(referenced, flag, run_.linkList);
    return 1;
}

// The first parameter of a called block: the function number of an SB255
// call (FUNK), the interface number of any call (SSNR).
void Linker::checkInterface(uint16_t identity, uint16_t called, const uint8_t* header, int unit) {
    const uint16_t name[2] = {getWord(header + 40), getWord(header + 42)};
    const uint16_t value = context_.image[unit + 2].operand;
    const auto position = static_cast<uint16_t>(unit);
    const std::string caller = blockName(identity);
    if (getWord(header + 6) == kSb255 && name[0] == kFunctionName[0] && name[1] == kFunctionName[1]) {
        if (checkFunctionNumber(value) != 0)
            linkReportList(msg::kFunctionNumberNotAllowed, identity, position, nullptr);
        return;
    }
    if (name[0] != kInterfaceName[0] || name[1] != kInterfaceName[1]) return;
    char text[40];
    if (value >= 1 && value <= kHighestInterface) {
        uint16_t* entry = run_.interfaces[value - 1];
        if (entry[0] == 0) {
            entry[0] = identity;
            entry[1] = called;
            return;
        }
        std::snprintf(text, sizeof text, "%u in %s,%s", static_cast<unsigned>(value), caller.c_str(),
                      blockName(entry[1]).c_str());
        linkReportList(msg::kInterfaceNumberTwice, identity, position, text);
    } else if (value <= 255) {
        std::snprintf(text, sizeof text, "%u in %s", static_cast<unsigned>(value), caller.c_str());
        linkReportList(msg::kInterfaceNumberOutOfRange, identity, position, text);
    } else {
        linkReportList(msg::kInterfaceNumberAbove255, identity, position, nullptr);
    }
}

// A call with parameters against the called block's header and
// declarations: codes 1-15 give line 617 after the interface checks.
uint16_t Linker::checkCall(uint16_t identity, int unit, uint16_t called, bool& ok) {
    std::array<uint8_t, kCalledHeaderLimit> header{};
    char errorText[kBlockErrorTextSize] = {};
    const std::string name = blockName(called);
    const uint16_t read = readBlockFile(name.c_str(), session_, header.data(), errorText, header.size());
    if (read != kBlockRead) return fail(read, identity, static_cast<uint16_t>(unit), errorText, ok);
    const Statement countStatement = context_.image[unit + 1];
    const int count = countStatement.operand;
    // The parameter lines lie inside the block (a list of a block that is
    // read marked stays inside it; one of a locked block is not marked).
    if (unit + 1 + count >= context_.image[4].operand)
        return fail(kBlockDamaged, identity, static_cast<uint16_t>(unit), name.c_str(), ok);
    int code = 0;
    if (getWord(header.data() + 8) != countStatement.code) code = 1;
    else if (header[5] != count) code = 2;
    checkInterface(identity, called, header.data(), unit);
    const size_t declarations = 4u * g_headerUnits;
    for (int k = 0; code == 0 && k < count; ++k) {
        const uint16_t actual = context_.image[unit + 2 + k].code;
        const uint16_t formal = getWord(header.data() + declarations + 8 * k);
        if ((actual & 0x100) != (formal & 0x100)) code = 3;
        else if ((actual & 0x200) != (formal & 0x200)) code = 4;
        if (code != 0) break;
        const unsigned area = (actual >> 4) & 0x0F;
        const unsigned size = actual & 0x0C;
        struct Rule {
            uint8_t type;
            unsigned column;
            unsigned size;
            int areaCode;
        };
        static constexpr Rule kRules[] = {
            {1, 0, 0, 5}, {2, 1, 4, 7}, {4, 2, 8, 9}, {8, 3, 0, 11}, {16, 4, 0, 13},
        };
        const Rule* rule = nullptr;
        for (const Rule& r : kRules)
            if (r.type == (formal & 0xFF)) rule = &r;
        if (rule == nullptr) code = 15;
        else if ((parameterLineAreaMask(rule->column) & (1u << area)) == 0) code = rule->areaCode;
        else if (size != rule->size) code = rule->areaCode + 1;
    }
    if (code != 0) return fail(msg::kCallParametersDoNotFit, identity, static_cast<uint16_t>(unit), nullptr, ok);
    return 1;
}

// The statements of a program block: brackets, the blocks it opens and
// calls, the operands.
uint16_t Linker::walkStatements(uint16_t identity, uint16_t flag, bool& ok) {
    const int length = context_.image[4].operand;
    int depth = 0;
    for (int unit = blockCodeStart(context_); unit < length; ++unit) {
        const int16_t cls = rgetlsym(context_, static_cast<int16_t>(unit));
        const Statement statement = context_.image[unit];
        const unsigned area = statement.code & 0xF0;
        const auto position = static_cast<uint16_t>(unit);
        if (cls >= kOpenBracketFirst && cls <= kOpenBracketLast) {
            if (++depth > kMaxBrackets) return fail(msg::kBracketsNestedTooDeep, identity, position, nullptr, ok);
            continue;
        }
        if (cls == kCloseBracket) {
            --depth;
            continue;
        }
        if (cls == kOpenDataBlock) {
            if (area == 0) continue;
            const bool named = statement.operand <= 255;
            const auto db = static_cast<uint16_t>(named ? kTypeDB | statement.operand : kTypeDB | 0x0700);
            const uint16_t result = reference(identity, unit, db, flag, true, ok);
            if (!ok) return result;
            continue;
        }
        if (cls == iclass::kCall || cls == iclass::kCallConditional) {
            uint16_t type = 0;
            if (area == 0x30) type = kBlockPB;
            if (area == 0x40) type = kBlockFB;
            if (area == 0x50) type = kBlockSB;
            if (type == 0) continue;
            if (statement.operand > 255) {
                char name[8];
                makeBlockName(static_cast<uint16_t>(type >> 8), statement.operand, name);
                return fail(msg::kCalledBlockMissing, identity, position, name, ok);
            }
            const auto called = static_cast<uint16_t>(type | statement.operand);
            if (isInBlockList(called, run_.blockList) == 0)
                return fail(msg::kCalledBlockMissing, identity, position, blockName(called).c_str(), ok);
            if (unit + 1 < length && context_.image[unit + 1].operand != 0) {
                const uint16_t result = checkCall(identity, unit, called, ok);
                if (!ok) return result;
            }
            const uint16_t result = reference(identity, unit, called, flag, false, ok);
            if (!ok) return result;
            // The count statement belongs to the call and takes no operand
            // check.  Each parameter line is checked as a parameter line,
            // also in a block whose lists are not marked: an actual data
            // block is linked with the caller, an actual operand must exist
            // in the hardware as in any other statement.
            if (unit + 1 >= length) continue;
            const int lines = std::min<int>(context_.image[unit + 1].operand, length - unit - 2);
            for (int line = unit + 2; line < unit + 2 + lines; ++line) {
                const int16_t lineClass = context_.statementKinds[line][0] == kRightParameterLine
                                              ? iclass::kParameterLine2
                                              : iclass::kParameterLine1;
                const uint16_t checked = checkStatementOperand(line, lineClass, flag);
                if (checked != 1) {
                    ok = false;
                    return checked;
                }
            }
            unit += 1 + lines;
            continue;
        }
        if (cls == kInlineData || cls == 50 || cls == 51 || cls == 56 || cls == 77 ||
            (cls >= 91 && cls <= 95))
            continue;
        if (context_.statementKinds[unit][0] == 0) {
            if ((statement.code & 0xFC00) >= 0xD000) continue;
            if ((statement.code & 0x100) != 0 && (area == 0x10 || area == 0x20 || area == 0x30)) {
                if (!run_.indirectWarned)
                    linkReportList(msg::kIndirectNotChecked, identity, position, nullptr);
                run_.indirectWarned = true;
                continue;
            }
        }
        const uint16_t result = checkStatementOperand(unit, cls, flag);
        if (result != 1) {
            ok = false;
            return result;
        }
    }
    return 1;
}

// One entry of the link list: read, checked, fed to the CRC and written.
uint16_t Linker::linkBlock(plat::ReplacementFile& file, uint16_t identity, uint16_t flag, uint16_t& crc,
                           bool& ok) {
    const std::string name = blockName(identity);
    setLastBlockName(session_, name.c_str());
    if (!run_.checkMode) showMessage(kMsgStandingPrompt, msg::kLinkingBlock, name.c_str());
    char errorText[kBlockErrorTextSize] = {};
    const uint16_t read = readBlockImageInto(context_, session_, name.c_str(), errorText, fileBytes_);
    if (read != kBlockRead) return fail(read, identity, g_headerUnits, errorText, ok);
    // The image as the block file holds it behind its file header: of a
    // data block its header, format bytes and data, of any other block all
    // its units; written as it is, only the header's words of a data block
    // and every word of any other block are swapped for the CRC.
    const bool dataBlock = (identity & 0xFF00) == kTypeDB;
    const size_t headerBytes = 4u * static_cast<size_t>(g_headerUnits);
    const size_t total = 4u * context_.image[4].operand;
    const uint8_t* bytes = fileBytes_.data() + kFileHeaderSize;
    // A fail-safe block whose header marks it as its name does: its check
    // word runs over the same bytes as the program CRC, and both are taken
    // in one pass.  Any other block takes the two apart.
    const uint16_t headerWords[4] = {context_.image[0].code, context_.image[0].operand, context_.image[1].code,
                                     context_.image[1].operand};
    const bool together = g_programKind == 2 && g_headerUnits == kFailSafeHeaderUnits &&
                          (blockKindOf(headerWords) == kKindData) == dataBlock;
    BlockCrcs crcs;
    if (together) crcs = failSafeBlockCrcs(crc, bytes, total, dataBlock);
    const uint16_t header = together ? checkBlockHeaderWith(context_, name.c_str(), crcs.checkWord)
                                     : checkBlockHeader(context_, name.c_str());
    if (header != headercheck::kSound)
        return fail(msg::kBlockHeaderNotSound, identity, g_headerUnits, nullptr, ok);
    if (checkBlock(context_, blockcheck::kWithoutOperands) == 0) {
        const uint16_t message = g_blockCheckError != 0 ? g_blockCheckError : msg::kBlockHeaderNotSound;
        return fail(message, identity, static_cast<uint16_t>(std::max<int16_t>(0, g_blockCheckStatement)),
                    nullptr, ok);
    }
    if (!run_.checkMode) showMessage(kMsgStandingPrompt, msg::kBlockLinked, name.c_str());

    crc = together ? crcs.program : programCrcOfImage(crc, bytes, total, headerBytes, dataBlock);
    if (dataBlock) return write(file, bytes, total, ok);
    const uint16_t walked = walkStatements(identity, flag, ok);
    if (!ok) return walked;
    return write(file, bytes, total, ok);
}

// Step 15: every entry of the link list, those appended on the way
// included.
uint16_t Linker::blockPass(plat::ReplacementFile& file, uint16_t& crc) {
    crc = 0xFFFF;
    bool ok = true;
    for (int entry = 0; entry < kLinkListEntries && run_.linkList[2 * entry] != 0; ++entry) {
        const uint16_t result =
            linkBlock(file, run_.linkList[2 * entry], run_.linkList[2 * entry + 1], crc, ok);
        if (!ok) return result;
    }
    return 1;
}

uint16_t Linker::run() {
    uint16_t* w = run_.words->word;
    // Step 1: the catalogues' indexes against their texts.
    if (run_.command == linkcmd::kLink) {
        indexCheck_ = checkTextIndexStamps(kAllCatalogues);
        if (indexCheck_ != 0 &&
            showMessageWindow(kCatalogueWindowFlags, msg::kCataloguesChanged, msg::kLinkAnywayQuestion,
                              kCatalogueWindowWidth, " Info ") != kAnswerYes)
            return 0;
    }
    // Step 2.
    const uint16_t settled = settleModifiedBlock();
    if (settled != 1) return settled;
    // Step 3.
    if (run_.command == linkcmd::kLink && getLinkedProgramState() == 1 &&
        showMessageWithHelp(kMsgQuestionNo, msg::kLinkAgainQuestion, help::kLinkAgainQuestion) != kAnswerYes)
        return 1;
    if (linking() && readRootBlocks() == 0) return 0;
    if (allocateWorkArea() == 0) return 0;
    if (linking() && readConfiguration() == 0) return 0;
    // Step 8.
    if (!run_.checkMode && openLinkReportWindow() == 0) return 0;
    if (!linking()) return showSavedLinkReport();

    uint16_t result = runChecks();
    if (result != 1) return result;

    // Step 12: the file, written beside the linked program file.
    char path[kPathBufferSize] = {};
    plat::ReplacementFile file;
    const uint16_t named = projectNamedFilePath(session_, path, run_.checkMode ? "_SS" : "SPS");
    bool ok = true;
    if (named == kNoProjectName || path[0] == '\0' || file.create(path) != 0)
        return fail(msg::kLinkedFileNotCreated, 0, 0, directoryName(session_.projectPath).c_str(), ok);
    const auto fileHeader = fileHeaderBytes(session_);
    result = write(file, fileHeader.data(), fileHeader.size(), ok);
    if (!ok) return result;

    // Step 13: the link header, its CRC and bus word filled in at the end.
    std::memset(header_.bytes, ' ', 16);
    const std::string name = headerProjectName(session_.projectPath);
    std::memcpy(header_.bytes, name.data(), name.size());
    uint16_t stamp[2] = {};
    getBlockTimeStamp(stamp);
    putWord(header_.bytes + kLinkStampOffset, stamp[0]);
    putWord(header_.bytes + kLinkStampOffset + 2, stamp[1]);
    header_.bytes[12] = static_cast<uint8_t>(indexCheck_);
    const ControllerParameters& params = g_controllerParams;
    putWord(header_.bytes + 14, params.controllerType);
    putWord(header_.bytes + 16, params.configFormat);
    putWord(header_.bytes + 18, params.optionBits);
    header_.bytes[20] = params.shutdownDb;
    header_.bytes[21] = params.busDb;
    result = write(file, header_.bytes, sizeof header_.bytes, ok);
    if (!ok) return result;

    // Steps 14 to 16.
    result = completeLinkList(file);
    if (result != 1) return result;
    header_.bytes[13] = run_.fieldbusFlags;
    uint16_t crc = 0xFFFF;
    result = blockPass(file, crc);
    reportLinkError(kMsgRemoveByFlags, 0);
    if (result != 1) return result;
    header_.bytes[26] = static_cast<uint8_t>(run_.busTestWord >> 8);
    header_.bytes[27] = static_cast<uint8_t>(run_.busTestWord & 0xFF);
    header_.bytes[30] = static_cast<uint8_t>(crc >> 8);
    header_.bytes[31] = static_cast<uint8_t>(crc & 0xFF);
    if (file.seek(kFileHeaderSize) != 0 || file.write(header_.bytes, sizeof header_.bytes) != 0 ||
        (!run_.checkMode && file.commit() != 0))
        return fail(msg::kLinkedFileNotWritten, 0, 0, nullptr, ok);

    // Step 17.
    if (run_.checkMode) {
        setWord(kWordCrc, crc);
    } else {
        setLinkedProgramState(1);
        g_linkStamp[0] = stamp[0];
        g_linkStamp[1] = stamp[1];
        g_linkCrc[0] = header_.bytes[30];
        g_linkCrc[1] = header_.bytes[31];
        g_linkCrc[2] = g_linkCrc[3] = 0;
        reportUnlinkedBlocks(run_.linkList, run_.blockList);
    }
    // Step 18.
    result = linkReportList(msg::kEndOfLink | kReportErrorFlag, 0, 0, nullptr);
    if (result == 2 || result == 3) return result;
    clearBlockContext(context_);
    contextUsed_ = false;
    setLastBlockName(session_, "");
    if (mainMenuHotkey(static_cast<int16_t>(result)) != 0) return result;
    w[kWordDone] = 1;
    return 1;
}

}  // namespace

void takeEditorBlock(LinkRun& run) {
    if (!run.changesGivenUp) return;
    clearBlockModified();
    run.changesGivenUp = false;
}

// ---------------------------------------------------------------------------
// Lists and the CRC
// ---------------------------------------------------------------------------

uint16_t collectLinkBlockList(const SessionRecord& session, uint16_t* list) {
    list[0] = 0;
    char pattern[kPathBufferSize] = {};
    if (session.projectPath == nullptr || session.projectPath[0] == '\0' ||
        projectFilePath(session, pattern, "?B???.BIN") == 0)
        return 0;
    std::vector<plat::FolderName> names;
    plat::listFolder(pattern, names);
    std::vector<uint16_t> found;
    for (const plat::FolderName& entry : names) {
        if (entry.directory || entry.name.size() != 9) continue;
        const std::string stem = entry.name.substr(0, 5);
        if (stem.find_first_not_of("0123456789", 2) != std::string::npos) continue;
        // 0 for a name that names no block.
        const uint16_t identity = parseBlockName(stem.c_str());
        if (identity != 0) found.push_back(identity);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    if (found.size() > static_cast<size_t>(kBlockListCapacity)) found.resize(kBlockListCapacity);
    list[0] = static_cast<uint16_t>(found.size());
    std::copy(found.begin(), found.end(), list + 1);
    return 1;
}

uint16_t isInBlockList(uint16_t identity, const uint16_t* list) {
    const uint16_t* first = list + 1;
    const uint16_t* last = first + std::min<uint16_t>(list[0], kBlockListCapacity);
    return std::binary_search(first, last, identity) ? 1 : 0;
}

uint16_t isInLinkList(uint16_t identity, const uint16_t* linkList) {
    for (int e = 0; e < kLinkListEntries && linkList[2 * e] != 0; ++e)
        if (linkList[2 * e] == identity) return 1;
    return 0;
}

uint16_t appendToLinkList(uint16_t identity, uint16_t flag, uint16_t* linkList) {
    int e = 0;
    for (; e < kLinkListEntries && linkList[2 * e] != 0; ++e)
        if (linkList[2 * e] == identity) return 1;
    // The last entry stays the end mark.
    if (e >= kLinkListEntries - 1) return 0;
    linkList[2 * e] = identity;
    linkList[2 * e + 1] = flag;
    linkList[2 * e + 2] = 0;
    return 1;
}

uint16_t isNotLinkedDb(uint16_t identity) {
    if ((identity & 0x0700) != 0) return 1;
    if ((identity & 0xFF00) != kBlockDB) return 0;
    switch (identity & 0xFF) {
    case 0: case 1: case 3: case 4: case 5: case 9: return 1;
    default: return 0;
    }
}

namespace {

// Two bytes of the image as the CRC takes them, the first in the high
// byte: a word high byte first (swapped from the stored order) or as stored.
inline uint16_t wordSwapped(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint16_t wordAsStored(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Sixteen bytes a step, as eight pairs.
template <uint16_t (*pair)(const uint8_t*)>
uint16_t crcPairs(uint16_t crc, const uint8_t* image, size_t& i, size_t end) {
    for (; i + 16 <= end; i += 16) {
        const uint8_t* q = image + i;
        const uint16_t p[8] = {pair(q),      pair(q + 2),  pair(q + 4),  pair(q + 6),
                               pair(q + 8),  pair(q + 10), pair(q + 12), pair(q + 14)};
        crc = crctable::stepPairs8(crctable::k8005, crc, p);
    }
    for (; i + 2 <= end; i += 2) {
        const uint16_t w = pair(image + i);
        crc = crctable::step2(crctable::k8005, crc, static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w & 0xFF));
    }
    return crc;
}

// Both registers of failSafeBlockCrcs over the pairs from i to end,
// sixteen bytes a step from the same pairs: the two run beside each other.
template <uint16_t (*pair)(const uint8_t*)>
void bothCrcPairs(BlockCrcs& crcs, const uint8_t* bytes, size_t& i, size_t end) {
    const auto& check = crctable::k1201;
    const auto& program = crctable::k8005;
    for (; i + 16 <= end; i += 16) {
        const uint8_t* q = bytes + i;
        const uint16_t p[8] = {pair(q),     pair(q + 2),  pair(q + 4),  pair(q + 6),
                               pair(q + 8), pair(q + 10), pair(q + 12), pair(q + 14)};
        crcs.checkWord = crctable::stepPairs8(check, crcs.checkWord, p);
        crcs.program = crctable::stepPairs8(program, crcs.program, p);
    }
    for (; i + 2 <= end; i += 2) {
        const uint16_t w = pair(bytes + i);
        const auto high = static_cast<uint8_t>(w >> 8), low = static_cast<uint8_t>(w & 0xFF);
        crcs.checkWord = crctable::step2(check, crcs.checkWord, high, low);
        crcs.program = crctable::step2(program, crcs.program, high, low);
    }
}

}  // namespace

BlockCrcs failSafeBlockCrcs(uint16_t programCrc, const uint8_t* bytes, size_t count, bool dataBlock) {
    constexpr size_t kHeaderBytes = 36;
    constexpr size_t kCheckWordByte = 10;
    BlockCrcs crcs{0, programCrc};
    const auto& check = crctable::k1201;
    const auto& program = crctable::k8005;
    size_t i = 0;
    for (; i + 2 <= std::min(count, kHeaderBytes); i += 2) {
        const uint16_t w = wordSwapped(bytes + i);
        const auto high = static_cast<uint8_t>(w >> 8), low = static_cast<uint8_t>(w & 0xFF);
        if (i != kCheckWordByte) crcs.checkWord = crctable::step2(check, crcs.checkWord, high, low);
        crcs.program = crctable::step2(program, crcs.program, high, low);
    }
    if (dataBlock)
        bothCrcPairs<wordAsStored>(crcs, bytes, i, count);
    else
        bothCrcPairs<wordSwapped>(crcs, bytes, i, count);
    if (i < count) {
        crcs.checkWord = crctable::step(check, crcs.checkWord, bytes[i]);
        crcs.program = crctable::step(program, crcs.program, bytes[i]);
    }
    return crcs;
}

uint16_t programCrcOfImage(uint16_t crc, const uint8_t* image, size_t bytes, size_t headerBytes,
                           bool dataBlock) {
    const size_t swapped = dataBlock ? std::min(headerBytes, bytes) : bytes;
    size_t i = 0;
    // Words in the controller's order (swapped), then as stored.
    crc = crcPairs<wordSwapped>(crc, image, i, swapped);
    crc = crcPairs<wordAsStored>(crc, image, i, bytes);
    for (; i < bytes; ++i) crc = crctable::step(crctable::k8005, crc, image[i]);
    return crc;
}

// ---------------------------------------------------------------------------
// Messages of the run
// ---------------------------------------------------------------------------

void reportLinkError(uint16_t kind, uint16_t message) {
    if (g_linkRun != nullptr && g_linkRun->checkMode) {
        g_linkRun->words->word[4] = message;
        return;
    }
    showMessage(kind, message);
}

void reportLinkBlockError(uint16_t kind, uint16_t message, const char* text) {
    if (g_linkRun != nullptr && g_linkRun->checkMode) {
        g_linkRun->words->word[3] = message;
        return;
    }
    showMessage(kind, message, text);
}

// ---------------------------------------------------------------------------
// The entry
// ---------------------------------------------------------------------------

uint16_t linkProject(EditorTables& tables, BlockContext& context, SessionRecord& session,
                     CommandWords& words) {
    // The project's folders are read once for the whole link.
    plat::FolderListingScope listing;
    uint16_t* w = words.word;
    const uint16_t requested = w[kWordCommand];
    settleCommandWords(w);
    LinkRun run;
    run.tables = &tables;
    run.context = &context;
    run.session = &session;
    run.words = &words;
    run.command = w[kWordCommand];
    run.checkMode = run.command == linkcmd::kCheckMode;
    run.fromOnline = requested == linkcmd::kLinkFromOnline;
    run.freshLink = run.command == linkcmd::kLink || run.command == linkcmd::kLinkFromOnline;
    uint16_t result = 0;
    bool contextUsed = false;
    {
        RunScope scope(run);
        Linker linker(run);
        result = linker.run();
        contextUsed = linker.contextUsed();
    }
    // Check mode keeps no file: not even one that an earlier run left.
    if (run.checkMode) {
        char path[kPathBufferSize] = {};
        const uint16_t named = projectNamedFilePath(session, path, "_SS");
        if (named != kNoProjectName && path[0] != '\0' && plat::fileExists(path)) plat::fileDelete(path);
    }
    // The BlockContext held the linker's blocks: unless the report loaded a
    // block for the editor, nothing of them stays as the block in the editor.
    if (contextUsed && result != 2 && result != 3) {
        clearBlockContext(context);
        setLastBlockName(session, "");
    }
    return result;
}
