// The documentation menu: one dispatcher for the print and display items of
// the main menu's "Documentation" pull-down.  It asks whether to save the
// block being edited, starts the print job, hands the work to the printout
// of the item (a block, a segment range of it, every block of a type, the
// blocks the user marks, a block with every block it calls, the allocation
// table, the configuration, the cross-reference list, the program
// structure) and ends the job on every way out.  The main loop closes the
// print output afterwards.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "lang/lang.h"
#include "online/records.h"
#include "print/messages.h"
#include "print/pageframe.h"
#include "print/print.h"
#include "print/printchannel.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// The print range of a whole block.
constexpr uint16_t kWholeFrom = 0;
constexpr uint16_t kWholeTo = 9999;

constexpr uint16_t kPresentationStl = 1;
constexpr uint16_t kPresentationLad = 3;

// blockAttributeBits: may the block be printed; the bits that say why not
// (marked, approved; anything else: locked).
constexpr uint16_t kPrintSelector = 22;
constexpr uint16_t kMarkedBit = 0x08;
constexpr uint16_t kApprovedBit = 0x04;

// A block read for a printout: its files, no message when it is missing.
constexpr uint16_t kReadForPrint = kTransferBlock | kTransferNoMissingMessage;

// The popup menu "Print" ("All", "Partially") at (columns - 65, rows - 16).
constexpr uint16_t kPrintMenu = 5;
constexpr int16_t kPrintMenuFromRight = 65;
constexpr int16_t kPrintMenuFromBottom = 16;
enum PrintChoice : int16_t { kMenuFailed = -2, kMenuLeft = -1, kWholeBlock = 1, kSegmentRange = 2 };

// The segment window: 20 x 3 at (4, rows - 13), the label at column 1 and
// the three digits at column 15 of its middle row.
constexpr int16_t kSegmentWindowColumn = 4;
constexpr int16_t kSegmentWindowFromBottom = 13;
constexpr int16_t kSegmentWindowWidth = 20;
constexpr int16_t kSegmentWindowHeight = 3;
constexpr int16_t kSegmentLabelColumn = 1;
constexpr int16_t kSegmentInputColumn = 15;
constexpr uint16_t kSingleFrame = 1;
constexpr const char* kFromSegmentLabel = "From segment ";
constexpr const char* kToSegmentLabel = "To segment     ";

// The print kinds of the block items.
enum class PrintKind { InEditor = 1, List = 2, WithCalledBlocks = 3, Chosen = 4 };

// A block type of the block items: its letter, its type bits and its type
// code in a block identity.
struct BlockType {
    char letter;
    uint16_t bits;
};
constexpr BlockType kOb{'O', 0x80};
constexpr BlockType kPb{'P', 0x20};
constexpr BlockType kFb{'F', 0x40};
constexpr BlockType kSb{'S', 0x10};
constexpr BlockType kDb{'D', 0x08};
// The items of four consecutive codes name OB, PB, FB and SB in this order.
constexpr BlockType kItemTypes[] = {kOb, kPb, kFb, kSb};
// The collected blocks are printed by type in this order.
constexpr BlockType kCollectedOrder[] = {kOb, kFb, kPb, kSb, kDb};

// The runs of four block items: their first code, presentation and print
// kind.
struct BlockItems {
    uint16_t first;
    uint16_t presentation;
    PrintKind kind;
};
constexpr BlockItems kBlockItems[] = {
    {151, kPresentationStl, PrintKind::Chosen},           {191, kPresentationLad, PrintKind::Chosen},
    {155, kPresentationStl, PrintKind::List},             {195, kPresentationLad, PrintKind::List},
    {159, kPresentationStl, PrintKind::WithCalledBlocks}, {199, kPresentationLad, PrintKind::WithCalledBlocks},
};
// The items of one block each.
constexpr uint16_t kSelectDbCode = 224;
constexpr uint16_t kAllDbsCode = 226;
constexpr uint16_t kStlBlockInEditorCode = 163;
constexpr uint16_t kLadBlockInEditorCode = 203;

// The other items.
constexpr uint16_t kConfigurationCode = 57;
constexpr uint16_t kPrintStructureCode = 58;
constexpr uint16_t kDisplayStructureCode = 59;
constexpr uint16_t kFirstTableCode = 170;
constexpr uint16_t kLastTableCode = 174;
constexpr uint16_t kFirstCrossRefPrintCode = 230;
constexpr uint16_t kLastCrossRefPrintCode = 239;
constexpr uint16_t kFirstCrossRefDisplayCode = 270;
constexpr uint16_t kLastCrossRefDisplayCode = 279;

// A segment statement carries its number (0 to 63) in the low 9 bits of
// its code word.
constexpr uint16_t kSegmentNumberMask = 0x1FF;
constexpr uint16_t kLastSegmentNumber = 63;

// showProgramStructure: print the tree, show it.
constexpr uint16_t kStructurePrint = 2;
constexpr uint16_t kStructureDisplay = 4;

bool isHotkey(uint16_t result) { return mainMenuHotkey(static_cast<int16_t>(result)) != 0; }

// The message that refuses a block its attribute bits forbid to print.
uint16_t refusalMessage(uint16_t bits) {
    if (bits & kMarkedBit) return msg::kMarkedNotPrinted;
    if (bits & kApprovedBit) return msg::kApprovedNotPrinted;
    return msg::kLockedNotPrinted;
}

// One call of the dispatcher.  It owns the two template buffers that the
// session points at while it runs, and ends a job it started on every way
// out; the session's pointers and run flags are as before when it goes.
class Documentation {
public:
    Documentation(EditorTables& tables, BlockContext& context, SessionRecord& session, uint16_t& from,
                  uint16_t& to)
        : tables_(tables), context_(context), session_(session), from_(from), to_(to),
          savedHeader_(session.headerCells), savedFooter_(session.footerCells) {
        from_ = kWholeFrom;
        to_ = kWholeTo;
        session_.headerCells = header_.data();
        session_.footerCells = footer_.data();
        session_.printRunFlags = 0;
    }
    ~Documentation() {
        endJob();
        session_.printRunFlags = 0;
        session_.headerCells = savedHeader_;
        session_.footerCells = savedFooter_;
    }
    Documentation(const Documentation&) = delete;
    Documentation& operator=(const Documentation&) = delete;

    uint16_t run(uint16_t code);

private:
    // The job: started at most once; ended here unless the printout ended it.
    bool startJob() {
        if (!jobStarted_) jobStarted_ = startPrintJob(session_) == 1;
        return jobStarted_;
    }
    void endJob() {
        if (!jobStarted_ || jobEnded_) return;
        jobEnded_ = true;
        closeTemporaryPrompt();
        printEndOfJob();
    }

    int16_t askSave() { return checkSaveBeforePrint(context_, session_, to_); }
    void forgetBlockName() { session_.lastBlockName[0] = '\0'; }

    uint16_t printBlocks(uint16_t code);
    uint16_t printChosen(BlockType type);
    uint16_t printList(BlockType type, const uint16_t* list);
    uint16_t printWithCalledBlocks(BlockType type);
    uint16_t printInEditor();
    // The block in the context through `edit` over the range: its result.
    uint16_t printBlock() {
        return edit(tables_, nullptr, context_, session_, static_cast<int16_t>(from_),
                    static_cast<int16_t>(to_), 0);
    }
    // Asks for the segments: 1 and the range set, 0 left, or an Alt
    // hotkey's command.
    uint16_t askSegmentRange();
    // Reads the block of the type and number into the context under the
    // session's block name: true when it was read.  A read that failed
    // emptied the context, and leaves no block's name.
    bool loadBlock(BlockType type, uint16_t number) {
        std::snprintf(session_.lastBlockName, kLastBlockNameSize, "%cB%03u", type.letter,
                      static_cast<unsigned>(number));
        if (transferBlockFile(kReadForPrint, context_, session_, session_.lastBlockName) == 1) return true;
        forgetBlockName();
        return false;
    }
    // The editor's statement position goes back where it was when it lies
    // inside the statements of the block now in the context, else to that
    // block's code start.
    void restoreStatement(int16_t remembered) {
        const auto start = static_cast<int16_t>(blockCodeStart(context_));
        context_.currentStatement =
            remembered >= start && remembered < context_.statementCount ? remembered : start;
    }

    EditorTables& tables_;
    BlockContext& context_;
    SessionRecord& session_;
    uint16_t& from_;
    uint16_t& to_;
    std::array<uint16_t, kTemplateCells> header_{};
    std::array<uint16_t, kTemplateCells> footer_{};
    uint16_t* const savedHeader_;
    uint16_t* const savedFooter_;
    bool jobStarted_ = false;
    bool jobEnded_ = false;
    uint16_t list_[kBlockListSlots] = {};
};

uint16_t Documentation::run(uint16_t code) {
    if (code == kConfigurationCode) {
        if (!startJob()) return 0;
        // The configuration printout ends its job itself.
        jobEnded_ = true;
        return printConfigurationDocument(context_, session_);
    }
    if (code == kPrintStructureCode) {
        if (!startJob()) return 0;
        if (const int16_t answer = askSave(); answer != 1) return static_cast<uint16_t>(answer);
        forgetBlockName();
        return static_cast<uint16_t>(printProgramStructure(tables_, context_, session_));
    }
    if (code == kDisplayStructureCode) {
        if (const int16_t answer = askSave(); answer != 1) return static_cast<uint16_t>(answer);
        forgetBlockName();
        ScreenInfo screen{};
        win_getScreenInfo(&screen);
        return static_cast<uint16_t>(displayProgramStructure(tables_, context_, session_, screen));
    }
    if (code >= kFirstTableCode && code <= kLastTableCode) {
        if (const int16_t answer = askSave(); answer != 1) return static_cast<uint16_t>(answer);
        if (!startJob()) return 0;
        forgetBlockName();
        return browseAllocationTable(tables_, context_, session_, from_, to_, code);
    }
    if (code >= kFirstCrossRefPrintCode && code <= kLastCrossRefPrintCode) {
        if (const int16_t answer = askSave(); answer != 1) return static_cast<uint16_t>(answer);
        if (!startJob()) return 0;
        return showCrossReferenceList(context_, session_, code);
    }
    if (code >= kFirstCrossRefDisplayCode && code <= kLastCrossRefDisplayCode) {
        if (const int16_t answer = askSave(); answer != 1) return static_cast<uint16_t>(answer);
        return showCrossReferenceList(context_, session_, code);
    }
    return printBlocks(code);
}

uint16_t Documentation::printBlocks(uint16_t code) {
    for (const BlockItems& items : kBlockItems) {
        if (code < items.first || code >= items.first + 4) continue;
        session_.presentation = items.presentation;
        const BlockType type = kItemTypes[code - items.first];
        switch (items.kind) {
            case PrintKind::Chosen: return printChosen(type);
            case PrintKind::WithCalledBlocks: return printWithCalledBlocks(type);
            default:
                collectBlockList(session_, list_, type.bits);
                return printList(type, list_);
        }
    }
    switch (code) {
        case kSelectDbCode:
            session_.presentation = kPresentationStl;
            return printChosen(kDb);
        case kAllDbsCode:
            session_.presentation = kPresentationStl;
            collectBlockList(session_, list_, kDb.bits);
            return printList(kDb, list_);
        case kStlBlockInEditorCode:
            session_.presentation = kPresentationStl;
            return printInEditor();
        case kLadBlockInEditorCode:
            session_.presentation = kPresentationLad;
            return printInEditor();
        default:
            // A code of the pull-downs that names no printout.
            showMessage(kMsgLine, msg::kNotAvailable);
            return 0;
    }
}

uint16_t Documentation::printChosen(BlockType type) {
    std::fill(std::begin(list_), std::end(list_), kBlockListEnd);
    const uint16_t chosen =
        selectAndLoadBlock(context_, session_, static_cast<uint16_t>(type.bits | kSelectMultiple), list_);
    if (chosen == 2) return printList(type, list_);
    if (chosen == 1) return printInEditor();
    return chosen;  // left, or an Alt hotkey
}

uint16_t Documentation::printList(BlockType type, const uint16_t* list) {
    session_.printRunFlags = kPrintSeveralBlocks | kPrintFirstBlockPending;
    if (list[0] == kBlockListEnd) {
        showMessage(kMsgLine, msg::kNoBlockFound);
        return 0;
    }
    if (const int16_t answer = askSave(); answer != 1) return static_cast<uint16_t>(answer);
    // The job starts under the type's name; a job that does not start has
    // read no block, and the name goes back to the block in the editor.
    const BlockNameKeeper editorName(session_);
    std::snprintf(session_.lastBlockName, kLastBlockNameSize, "%cB000", type.letter);
    const int16_t remembered = context_.currentStatement;
    if (!startJob()) {
        editorName.restore();
        return 0;
    }

    uint16_t result = 1;
    bool refusalShown = false;
    for (int i = 0; i < kMaxListedBlocks && list[i] != kBlockListEnd; ++i) {
        if (!loadBlock(type, list[i])) {
            result = 0;
            break;
        }
        showMessage(kMsgRemoveByFlags, 0);
        from_ = kWholeFrom;
        to_ = kWholeTo;
        if (const uint16_t bits = blockAttributeBits(context_, kPrintSelector); bits != 0) {
            if (!refusalShown) showMessage(kMsgLine, refusalMessage(bits));
            refusalShown = true;
        } else {
            separateBlockPages(session_);
            const uint16_t printed = printBlock();
            session_.printRunFlags &= static_cast<uint16_t>(~kPrintFirstBlockPending);
            if (printed == 0 || isHotkey(printed)) {
                result = printed;
                break;
            }
        }
        if (!openPrintOutput(kFlushPrintOutput, session_)) {
            result = 0;
            break;
        }
    }
    session_.printRunFlags = 0;
    endJob();
    if (session_.lastBlockName[0] != '\0') restoreStatement(remembered);
    return result;
}

uint16_t Documentation::printWithCalledBlocks(BlockType type) {
    const uint16_t chosen = selectAndLoadBlock(context_, session_, type.bits, list_);
    if (chosen != 1) return chosen == 2 ? 0 : chosen;
    if (const int16_t answer = askSave(); answer != 1) return static_cast<uint16_t>(answer);

    std::array<uint16_t, kBlockTableEntries> table;
    table.fill(kBlockTableEmpty);
    uint16_t status = 0;
    if (const int16_t collected = collectInternalBlocks(table.data(), context_, session_, status);
        collected != 1)
        return static_cast<uint16_t>(collected);

    if (!startJob()) return 0;
    session_.printRunFlags = kPrintSeveralBlocks | kPrintFirstBlockPending;
    if ((status & 0xFF) != 0) showMessage(kMsgLine, msg::kModulesNotFollowed);
    bool refusalShown = false;
    for (int t = 0; t < kBlockTableTypes; ++t) {
        const BlockType called = kCollectedOrder[t];
        const int column = blockTypeIndex(called.letter);
        for (uint16_t number = 0; number < 256; ++number) {
            const uint16_t entry = table[static_cast<size_t>(number * kBlockTableTypes + column)];
            if (entry == kBlockTableEmpty || (entry & kBlockUnreadable) != 0) continue;
            if (!loadBlock(called, number)) continue;
            from_ = kWholeFrom;
            to_ = kWholeTo;
            const uint16_t bits = blockAttributeBits(context_, kPrintSelector);
            if (bits == 0) {
                separateBlockPages(session_);
                const uint16_t printed = printBlock();
                session_.printRunFlags &= static_cast<uint16_t>(~kPrintFirstBlockPending);
                if (printed == 0 || isHotkey(printed)) return printed;
            } else if ((bits & kApprovedBit) != 0 && !refusalShown) {
                showMessage(kMsgLine, (bits & kMarkedBit) != 0 ? msg::kCalledMarkedNotPrinted
                                                               : msg::kCalledApprovedNotPrinted);
                refusalShown = true;
            }
            if (!openPrintOutput(kFlushPrintOutput, session_)) return 0;
        }
    }
    return 1;
}

uint16_t Documentation::printInEditor() {
    if (session_.lastBlockName[0] == '\0') {
        showMessage(kMsgLine, msg::kNoBlockToPrint);
        return 0;
    }
    const int16_t remembered = context_.currentStatement;
    const bool dataBlock = session_.lastBlockName[0] == 'D';
    const auto refused = [&] {
        const uint16_t bits = blockAttributeBits(context_, kPrintSelector);
        if (bits != 0) showMessage(kMsgLine, refusalMessage(bits));
        return bits != 0;
    };
    if (!dataBlock) {
        if (refused()) return 0;
        ScreenInfo screen{};
        win_getScreenInfo(&screen);
        const int16_t choice =
            popupMenu(0, static_cast<int16_t>(screen.columns - kPrintMenuFromRight),
                      static_cast<int16_t>(screen.rows - kPrintMenuFromBottom), kPrintMenu);
        if (const uint16_t hotkey = mainMenuHotkey(choice)) return hotkey;
        if (choice == kMenuFailed) showMessage(kMsgLine, msg::kNoMoreWindows);
        if (choice == kSegmentRange) {
            if (const uint16_t asked = askSegmentRange(); asked != 1) return asked;
        } else if (choice != kWholeBlock) {
            return 0;
        }
    }
    // A range whose start is not below its end prints nothing.
    if (static_cast<int16_t>(from_) >= static_cast<int16_t>(to_)) return 1;
    if (refused()) return 0;
    if (!startJob()) return 0;
    const uint16_t printed = printBlock();
    endJob();
    restoreStatement(remembered);
    return printed;
}

uint16_t Documentation::askSegmentRange() {
    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    uint16_t handle = kWinOnTop;
    if (setwindow(&handle, g_colorPulldownPassive, kSingleFrame, g_colorPulldownPassive,
                  kSegmentWindowColumn, static_cast<int16_t>(screen.rows - kSegmentWindowFromBottom),
                  kSegmentWindowWidth, kSegmentWindowHeight) != 1) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    const auto window = static_cast<int16_t>(handle);
    win_show(window);
    uint16_t segments[2] = {};
    const char* labels[2] = {kFromSegmentLabel, kToSegmentLabel};
    for (int i = 0; i < 2; ++i) {
        win_writeText(window, kSegmentLabelColumn, 1, kAttrWindow, labels[i]);
        char digits[4] = {};
        int16_t caret = 0;
        uint16_t result = kFieldEsc;
        do {
            result = editField(window, kSegmentInputColumn, 1, kAttrWindow, 3, caret, "___", digits, "0-9",
                               kFieldKeepInside | kFieldKeepUpDown);
        } while (result != kFieldEnter && result != kFieldEsc && !isHotkey(result));
        if (result != kFieldEnter) {
            win_close(window);
            return result;  // Esc (0) or the hotkey's command
        }
        segments[i] = static_cast<uint16_t>(std::atoi(digits));
    }
    win_close(window);
    from_ = static_cast<uint16_t>(segmentStart(context_, segments[0]));
    to_ = static_cast<uint16_t>(segmentStart(context_, static_cast<uint16_t>(segments[1] + 1)) - 1);
    return 1;
}

// Opens the window of a structure wrapper: its handle, or -1 after message
// 902.
int16_t openStructureWindow(uint16_t request, uint16_t colour, int16_t x, int16_t y, int16_t width,
                            int16_t height) {
    uint16_t handle = request;
    if (setwindow(&handle, colour, 0, colour, x, y, width, height) != 1) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return -1;
    }
    return static_cast<int16_t>(handle);
}

// The program structure in the window, with a request record that carries
// the session only.
int16_t runProgramStructure(uint16_t mode, int16_t window, EditorTables& tables, BlockContext& block,
                            SessionRecord& session) {
    RequestContext request;
    request.session = &session;
    char name[kLastBlockNameSize] = {};
    const uint16_t result = showProgramStructure(mode, nullptr, name, static_cast<uint16_t>(window),
                                                 tables, block, request);
    win_close(window);
    return static_cast<int16_t>(result);
}

}  // namespace

int16_t printDocumentation(EditorTables& tables, BlockContext& context, SessionRecord& session,
                           uint16_t* firstWord, uint16_t* secondWord, uint16_t code) {
    uint16_t ownFirst = 0;
    uint16_t ownSecond = 0;
    Documentation documentation(tables, context, session, firstWord != nullptr ? *firstWord : ownFirst,
                                secondWord != nullptr ? *secondWord : ownSecond);
    return static_cast<int16_t>(documentation.run(code));
}

int16_t checkSaveBeforePrint(BlockContext& context, SessionRecord& session, uint16_t& to) {
    const int16_t answer = confirmSaveChanges(context, session, kAskSaveBlock);
    if (answer > 1) to = 0;
    return answer;
}

int16_t segmentStart(const BlockContext& context, uint16_t segment) {
    const int16_t count = context.statementCount;
    // Segment numbers run 0 to 63; a larger number names no segment.
    if (segment > kLastSegmentNumber) return count;
    const int16_t end = count < kMaxStatements ? count : static_cast<int16_t>(kMaxStatements);
    for (auto i = static_cast<int16_t>(blockCodeStart(context)); i < end; ++i)
        if (rgetlsym(context, i) == iclass::kSegmentOrLabel &&
            (context.image[i].code & kSegmentNumberMask) == segment)
            return i;
    return count;
}

int16_t printProgramStructure(EditorTables& tables, BlockContext& block, SessionRecord& session) {
    const int16_t window = openStructureWindow(kWinPrinterPage, 0, 0, 0, static_cast<int16_t>(session.pageWidth),
                                               static_cast<int16_t>(session.pageLength));
    if (window < 0) return 0;
    return runProgramStructure(kStructurePrint, window, tables, block, session);
}

int16_t displayProgramStructure(EditorTables& tables, BlockContext& block, SessionRecord& session,
                                const ScreenInfo& screen) {
    const int16_t window = openStructureWindow(kWinOnTop, g_colorEditorPassive, 0, 1,
                                               static_cast<int16_t>(screen.columns),
                                               static_cast<int16_t>(screen.rows - 2));
    if (window < 0) return 0;
    return runProgramStructure(kStructureDisplay, window, tables, block, session);
}
