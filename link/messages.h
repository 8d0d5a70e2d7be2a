// The message and help numbers that the linker and the rewiring can show.  Every number in
// kLinkMessages has its text in JEMKX.TXT and every number in kLinkHelp its
// help in JEHKX.TXT; a test checks both.  The linker also shows numbers
// that other folders name: 98 (msg::kSaveBlockQuestion), 310, 311, 318 and
// 319 (shell/messages.h), 900 and 902 (ui/messages.h).
#pragma once

#include <array>
#include <cstdint>

namespace msg {

// "View link report" finds no saved report, or one it cannot read.
inline constexpr uint16_t kNoSavedLinkReport = 97;
// Question while the link report is printed: stop printing?
inline constexpr uint16_t kLinkStopPrintingQuestion = 81;
// The page is too short for the printed report.
inline constexpr uint16_t kLinkPageTooShort = 387;

// The bus configuration test: one line per set bit i of its test word,
// message kBusTestFirst + i (bit 11 alone does not stop the link).
inline constexpr uint16_t kBusTestFirst = 535;
inline constexpr int kBusTestBits = 16;
inline constexpr uint16_t kBusTestLastBit = 550;

// The configuration and operand checks (link/checks.cpp).
inline constexpr uint16_t kUntestedBusOutput = 532;        // ~ "A dd.pp[ in BLOCK]"
inline constexpr uint16_t kOperandNotAllowed = 533;        // ~ area and operand
inline constexpr uint16_t kAllocOperandInvalid = 534;      // ~ area and operand
inline constexpr uint16_t kAllocOperandNotConfigured = 613;  // ~ area and operand
inline constexpr uint16_t kBasicValueZero = 620;
inline constexpr uint16_t kFsRuntimeTooLong = 621;
inline constexpr uint16_t kStRuntimeInvalid = 622;
inline constexpr uint16_t kMinScanTimeTooLong = 623;
inline constexpr uint16_t kReadAttemptsTooMany = 624;
inline constexpr uint16_t kInputTestTimeTooLong = 625;
inline constexpr uint16_t kNoStRuntime = 626;
inline constexpr uint16_t kInputTestTimeAbove1 = 627;
inline constexpr uint16_t kReadAttemptsAbove2 = 628;
inline constexpr uint16_t kInterruptObNotUsed = 629;       // ~ OB name
inline constexpr uint16_t kInterruptPlaceInvalid = 630;    // ~ OB name
inline constexpr uint16_t kInterruptOrder = 631;           // ~ OB name
inline constexpr uint16_t kInterruptSlotNoInputs = 632;    // ~ OB name
inline constexpr uint16_t kInterruptObMissing = 633;       // ~ OB name
inline constexpr uint16_t kInterruptKindNone = 634;        // ~ OB name
inline constexpr uint16_t kInterruptKindUnused = 636;      // ~ OB name
inline constexpr uint16_t kInterruptPointInvalid = 637;    // ~ OB name
inline constexpr uint16_t kInterruptKindUnknown = 638;     // ~ OB name
inline constexpr uint16_t kNoTestPulses = 639;
inline constexpr uint16_t kTestPulseSlotInvalid = 640;
inline constexpr uint16_t kTestPulseBeyondCount = 641;
inline constexpr uint16_t kTestPulseAdjacent = 642;
inline constexpr uint16_t kTestPulseSlotNoInputs = 643;    // ~ pulse j
inline constexpr uint16_t kInputTwoPulses = 644;           // ~ position s / 2
inline constexpr uint16_t kInterruptNotPulsed = 645;
inline constexpr uint16_t kOperandNotConfigured = 648;     // ~ area and operand
inline constexpr uint16_t kAlarmReactionInvalid = 654;
inline constexpr uint16_t kPairInvalid = 660;
inline constexpr uint16_t kPairGroupsDiffer = 661;
inline constexpr uint16_t kTwoPoleFirstNoXw = 662;
inline constexpr uint16_t kTwoPoleFirstGroup = 663;
inline constexpr uint16_t kTwoPoleFirstOtherSlot = 664;
inline constexpr uint16_t kTwoPoleFirstAlone = 665;
inline constexpr uint16_t kTwoPoleSecondNoXw = 666;
inline constexpr uint16_t kTwoPoleSecondGroup = 667;
inline constexpr uint16_t kTwoPoleSecondOtherSlot = 668;
inline constexpr uint16_t kTwoPoleSecondAlone = 669;
inline constexpr uint16_t kGroupNotAllowed = 670;
inline constexpr uint16_t kGroupsReaction3To11 = 671;
inline constexpr uint16_t kGroupsReaction12To14 = 672;
inline constexpr uint16_t kReactionForbidden = 673;
inline constexpr uint16_t kReactionAbove15 = 674;
inline constexpr uint16_t kGroup0Reaction = 675;
inline constexpr uint16_t kGroupOnEmptySlot = 676;
inline constexpr uint16_t kGroupOnUnconfigured = 677;
inline constexpr uint16_t kGroupAbove31 = 678;
inline constexpr uint16_t kUsedGroupNoReaction = 679;
inline constexpr uint16_t kUnusedGroupReaction = 680;
inline constexpr uint16_t kUngroupedNotTestPulse = 681;
inline constexpr uint16_t kTestPulseGroups = 682;

// Questions and messages of the link run.
inline constexpr uint16_t kLinkWithoutChangesQuestion = 600;  // default yes
inline constexpr uint16_t kOb101Missing = 601;
inline constexpr uint16_t kDb002Missing = 602;
inline constexpr uint16_t kOb101HeaderNotSound = 603;
inline constexpr uint16_t kDb002NotUsable = 604;
inline constexpr uint16_t kEndOfLink = 605;
inline constexpr uint16_t kLinkReportFull = 606;
inline constexpr uint16_t kLinkedFileNotCreated = 607;     // ~ project directory's name
inline constexpr uint16_t kLinkedFileNotWritten = 608;
inline constexpr uint16_t kLinkingBlock = 609;             // prompt, ~ block name
inline constexpr uint16_t kShutdownDbMissing = 610;
inline constexpr uint16_t kShutdownOptionDisagrees = 611;
inline constexpr uint16_t kShutdownBlockMissing = 612;     // ~ OB name
inline constexpr uint16_t kDb002InConfigurator = 614;
inline constexpr uint16_t kDataBlockMissing = 615;         // ~ DB name
inline constexpr uint16_t kCalledBlockMissing = 616;       // ~ block name
inline constexpr uint16_t kCallParametersDoNotFit = 617;
inline constexpr uint16_t kBlockHeaderNotSound = 618;
inline constexpr uint16_t kDb002ModulesDoNotFit = 619;
inline constexpr uint16_t kBracketsNestedTooDeep = 646;
inline constexpr uint16_t kNotLinked = 650;                // "~" the list of blocks
inline constexpr uint16_t kLinkAgainQuestion = 651;        // default no
inline constexpr uint16_t kIndirectNotChecked = 652;
inline constexpr uint16_t kBlockLinked = 653;              // prompt, ~ block name
inline constexpr uint16_t kInterfaceNumberTwice = 655;     // ~ "v in CALLER,CALLEE"
inline constexpr uint16_t kTypeNotInCatalogue = 685;
inline constexpr uint16_t kFunctionNumberNotAllowed = 687;
inline constexpr uint16_t kLinkAnywayQuestion = 688;
inline constexpr uint16_t kCataloguesChanged = 698;
inline constexpr uint16_t kInterfaceNumberOutOfRange = 699;  // ~ "v in CALLER"
inline constexpr uint16_t kInterfaceNumberAbove255 = 816;

inline constexpr uint16_t kLinkMessages[] = {
    kNoSavedLinkReport,
    kLinkStopPrintingQuestion,
    kLinkPageTooShort,
    535, 536, 537, 538, 539, 540, 541, 542, 543, 544, 545, 546, 547, 548, 549, 550,
    kUntestedBusOutput, kOperandNotAllowed, kAllocOperandInvalid, kAllocOperandNotConfigured,
    620, 621, 622, 623, 624, 625, 626, 627, 628, 629, 630, 631, 632, 633, 634,
    636, 637, 638, 639, 640, 641, 642, 643, 644, 645, kOperandNotConfigured, kAlarmReactionInvalid,
    660, 661, 662, 663, 664, 665, 666, 667, 668, 669, 670, 671,
    672, 673, 674, 675, 676, 677, 678, 679, 680, 681, 682,
    kLinkWithoutChangesQuestion,
    kOb101Missing,
    kDb002Missing,
    kOb101HeaderNotSound,
    kDb002NotUsable,
    kEndOfLink,
    kLinkReportFull,
    kLinkedFileNotCreated,
    kLinkedFileNotWritten,
    kLinkingBlock,
    kShutdownDbMissing,
    kShutdownOptionDisagrees,
    kShutdownBlockMissing,
    kDb002InConfigurator,
    kDataBlockMissing,
    kCalledBlockMissing,
    kCallParametersDoNotFit,
    kBlockHeaderNotSound,
    kDb002ModulesDoNotFit,
    kBracketsNestedTooDeep,
    kNotLinked,
    kLinkAgainQuestion,
    kIndirectNotChecked,
    kBlockLinked,
    kInterfaceNumberTwice,
    kTypeNotInCatalogue,
    kFunctionNumberNotAllowed,
    kLinkAnywayQuestion,
    kCataloguesChanged,
    kInterfaceNumberOutOfRange,
    kInterfaceNumberAbove255,
};

// The rewiring's messages.  One text argument that is the whole line (a
// line message or a standing prompt).
inline constexpr uint16_t kRewiringLine = 55;
// A question whose whole text is the argument, with the answer slot.
inline constexpr uint16_t kRewiringQuestion = 56;
// The list has more lines than its window can show.
inline constexpr uint16_t kListTooLong = 379;
// Question: replace a list file that did not load?
inline constexpr uint16_t kLinkReplaceUnloadedList = 315;
// The allocation table cannot be stored (a long text not written).
inline constexpr uint16_t kAllocationTableNotStored = 323;
// An operand text that does not suit the field.
inline constexpr uint16_t kOperandNotAccessible = 873;
inline constexpr uint16_t kLinkNoMemory = 900;
// Internal error at a place named by the argument.
inline constexpr uint16_t kInternalErrorAt = 901;
inline constexpr uint16_t kLinkNoWindow = 902;

inline constexpr uint16_t kRewiringMessages[] = {
    kRewiringLine,         kRewiringQuestion, kListTooLong,    kLinkReplaceUnloadedList,
    kAllocationTableNotStored, kOperandNotAccessible, kLinkNoMemory, kInternalErrorAt,
    kLinkNoWindow,
};

// The linked program with the controller: transfer, delete, load and
// compare.  Also shown: 607 and 608 (above), 900 (ui/messages.h) and the
// transport messages of the requests.
inline constexpr uint16_t kStopToTransferQuestion = 58;       // default yes
inline constexpr uint16_t kStopToDeleteQuestion = 59;         // default yes
inline constexpr uint16_t kDeleteControllerProgramQuestion = 91;  // default no
inline constexpr uint16_t kProgramTransferFailed = 804;
inline constexpr uint16_t kNoLinkedProgramFile = 841;
inline constexpr uint16_t kTransferNotCurrentQuestion = 842;  // default yes, Esc
inline constexpr uint16_t kProgramTransferred = 843;
inline constexpr uint16_t kControllerProgramDeleted = 845;
inline constexpr uint16_t kNoControllerProgram = 846;
inline constexpr uint16_t kOtherProjectsProgram = 847;        // ~ the file's name
inline constexpr uint16_t kReplaceLinkedFileQuestion = 850;   // default yes, Esc
inline constexpr uint16_t kReadBackDiffers = 852;             // ~ block name
inline constexpr uint16_t kLoadControllerProgramQuestion = 981;  // default no

inline constexpr uint16_t kControllerProgramMessages[] = {
    kStopToTransferQuestion,     kStopToDeleteQuestion,      kDeleteControllerProgramQuestion,
    kProgramTransferFailed,      kNoLinkedProgramFile,       kTransferNotCurrentQuestion,
    kProgramTransferred,         kControllerProgramDeleted,  kNoControllerProgram,
    kOtherProjectsProgram,       kReplaceLinkedFileQuestion, kReadBackDiffers,
    kLoadControllerProgramQuestion,
};

// The comparison of blocks and programs (link/compare.cpp).  Pairs of
// numbers: the text for "all differences", then the one for "first
// difference" (+ 1).  Also shown: 100 (no block in the editor), 356 (stop?),
// 391 (file not opened), 704 (overwrite in the controller?), 841 and
// 900-902.
inline constexpr uint16_t kCannotCompare = 440;
inline constexpr uint16_t kApprovedFirstOnly = 444;
inline constexpr uint16_t kApprovedSecondOnly = 446;
inline constexpr uint16_t kApprovedBoth = 448;
inline constexpr uint16_t kMarkedFirstOnly = 490;
inline constexpr uint16_t kMarkedSecondOnly = 492;
inline constexpr uint16_t kMarkedBoth = 494;
inline constexpr uint16_t kSendAllNewerQuestion = 565;  // default no
inline constexpr uint16_t kControllerBlockUnreadable = 566;
inline constexpr uint16_t kProjectBlockUnreadable = 568;
inline constexpr uint16_t kOtherBlockUnreadable = 570;
inline constexpr uint16_t kProjectBlockInvalid = 572;
inline constexpr uint16_t kControllerBlockInvalid = 574;
inline constexpr uint16_t kOtherBlockInvalid = 576;
inline constexpr uint16_t kCodeStartDiffers = 580;
inline constexpr uint16_t kOnlyStampDiffers = 584;
inline constexpr uint16_t kNamesDiffer = 586;
inline constexpr uint16_t kDataLengthsDiffer = 588;
inline constexpr uint16_t kReadOnlyDiffers = 590;
inline constexpr uint16_t kFirstMoreSegments = 592;
inline constexpr uint16_t kSecondMoreSegments = 594;
inline constexpr uint16_t kNoDifferences = 596;
inline constexpr uint16_t kFirstDifferenceAt = 597;  // ~ segment or data word
inline constexpr uint16_t kControllerProgramEqual = 851;
// Shared with other folders, under the comparison's names.
inline constexpr uint16_t kCompareNoBlock = 100;
inline constexpr uint16_t kCompareStopQuestion = 356;     // default yes
inline constexpr uint16_t kCompareFileNotOpened = 391;    // ~ block name
inline constexpr uint16_t kCompareOverwriteQuestion = 704;  // ~ block name
// The report: the page is too short for its rows, stop printing? (default
// yes), and the output failed (the print channel shows it, ~ the output).
inline constexpr uint16_t kComparePageTooShort = 85;
inline constexpr uint16_t kCompareStopPrinting = 81;
inline constexpr uint16_t kComparePrintingFailed = 125;

inline constexpr uint16_t kCompareMessages[] = {
    kCannotCompare, kCannotCompare + 1, kApprovedFirstOnly, kApprovedFirstOnly + 1,
    kApprovedSecondOnly, kApprovedSecondOnly + 1, kApprovedBoth, kApprovedBoth + 1,
    kMarkedFirstOnly, kMarkedFirstOnly + 1, kMarkedSecondOnly, kMarkedSecondOnly + 1,
    kMarkedBoth, kMarkedBoth + 1, kSendAllNewerQuestion,
    kControllerBlockUnreadable, kControllerBlockUnreadable + 1,
    kProjectBlockUnreadable, kProjectBlockUnreadable + 1,
    kOtherBlockUnreadable, kOtherBlockUnreadable + 1,
    kProjectBlockInvalid, kProjectBlockInvalid + 1,
    kControllerBlockInvalid, kControllerBlockInvalid + 1,
    kOtherBlockInvalid, kOtherBlockInvalid + 1,
    kCodeStartDiffers, kCodeStartDiffers + 1, kOnlyStampDiffers, kOnlyStampDiffers + 1,
    kNamesDiffer, kNamesDiffer + 1, kDataLengthsDiffer, kDataLengthsDiffer + 1,
    kReadOnlyDiffers, kReadOnlyDiffers + 1, kFirstMoreSegments, kFirstMoreSegments + 1,
    kSecondMoreSegments, kSecondMoreSegments + 1, kNoDifferences, kFirstDifferenceAt,
    kControllerProgramEqual, kCompareNoBlock, kCompareStopQuestion, kCompareFileNotOpened,
    kCompareOverwriteQuestion, kNoLinkedProgramFile, kLinkNoMemory, kInternalErrorAt, kLinkNoWindow,
    kComparePageTooShort, kCompareStopPrinting, kComparePrintingFailed,
};

}  // namespace msg

namespace help {

// The questions of a link.
inline constexpr uint16_t kLinkAgainQuestion = 7236;
inline constexpr uint16_t kLinkWithoutChangesQuestion = 7237;
// A line of the link report shows the help kLinkReportHelpBase + its
// message number when that message has a help (linkReportHelpNumber).
inline constexpr uint16_t kLinkReportHelpBase = 6300;

// The help numbers the linker sets: its questions and the report lines of
// its own messages that have a help.
inline constexpr uint16_t kLinkHelp[] = {
    kLinkAgainQuestion,
    kLinkWithoutChangesQuestion,
    kLinkReportHelpBase + 612,
    kLinkReportHelpBase + 617,
    kLinkReportHelpBase + 618,
    kLinkReportHelpBase + 619,
    kLinkReportHelpBase + 646,
    kLinkReportHelpBase + 655,
    // The configuration and operand checks.
    kLinkReportHelpBase + 613,
    kLinkReportHelpBase + 620, kLinkReportHelpBase + 621, kLinkReportHelpBase + 622,
    kLinkReportHelpBase + 623, kLinkReportHelpBase + 624, kLinkReportHelpBase + 625,
    kLinkReportHelpBase + 626, kLinkReportHelpBase + 627, kLinkReportHelpBase + 628,
    kLinkReportHelpBase + 629, kLinkReportHelpBase + 630, kLinkReportHelpBase + 631,
    kLinkReportHelpBase + 632, kLinkReportHelpBase + 633, kLinkReportHelpBase + 634,
    kLinkReportHelpBase + 636, kLinkReportHelpBase + 637, kLinkReportHelpBase + 638,
    kLinkReportHelpBase + 639, kLinkReportHelpBase + 640, kLinkReportHelpBase + 641,
    kLinkReportHelpBase + 642, kLinkReportHelpBase + 643, kLinkReportHelpBase + 644,
    kLinkReportHelpBase + 645,
    kLinkReportHelpBase + 648,
    kLinkReportHelpBase + 660, kLinkReportHelpBase + 661, kLinkReportHelpBase + 662,
    kLinkReportHelpBase + 663, kLinkReportHelpBase + 664, kLinkReportHelpBase + 665,
    kLinkReportHelpBase + 666, kLinkReportHelpBase + 667, kLinkReportHelpBase + 668,
    kLinkReportHelpBase + 669, kLinkReportHelpBase + 670, kLinkReportHelpBase + 671,
    kLinkReportHelpBase + 672, kLinkReportHelpBase + 673, kLinkReportHelpBase + 674,
    kLinkReportHelpBase + 675, kLinkReportHelpBase + 676, kLinkReportHelpBase + 677,
    kLinkReportHelpBase + 678, kLinkReportHelpBase + 679, kLinkReportHelpBase + 680,
    kLinkReportHelpBase + 681, kLinkReportHelpBase + 682,
};

// The rewiring's help.
inline constexpr uint16_t kRewiringEditor = 6200;
inline constexpr uint16_t kRewiringTable = 6201;
inline constexpr uint16_t kRewiringTooComplex = 6202;
inline constexpr uint16_t kRewiringOperandEntry = 6203;
inline constexpr uint16_t kRewiringLeave = 6204;
inline constexpr uint16_t kRewiringErase = 6205;
inline constexpr uint16_t kRewiringMode = 6206;
inline constexpr uint16_t kRewiringErrors = 6207;

inline constexpr uint16_t kRewiringHelp[] = {
    kRewiringEditor, kRewiringTable, kRewiringTooComplex, kRewiringOperandEntry,
    kRewiringLeave,  kRewiringErase, kRewiringMode,       kRewiringErrors,
};

// Shown before the controller's program is compared with the project, and
// before it is loaded into the project.
inline constexpr uint16_t kCompareControllerProgram = 914;
inline constexpr uint16_t kLoadControllerProgram = 915;

inline constexpr uint16_t kControllerProgramHelp[] = {kCompareControllerProgram, kLoadControllerProgram};

// The comparison's views: the pair list, the single comparison and the
// details view.
inline constexpr uint16_t kComparePairList = 1200;
inline constexpr uint16_t kCompareSingleView = 1201;
inline constexpr uint16_t kCompareDetails = 1202;

inline constexpr uint16_t kCompareHelp[] = {kComparePairList, kCompareSingleView, kCompareDetails};

}  // namespace help
