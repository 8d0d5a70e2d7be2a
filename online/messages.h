// The message numbers that the online functions can show.  Every number
// here has its text in the message file JEMKX.TXT; a test checks it.
#pragma once

#include <cstdint>

namespace msg {

// Question while the controller works on a job: Esc asks it.
inline constexpr uint16_t kStopRunningOperation = 356;
// The block named in the request is not in the controller (reply 8B).
inline constexpr uint16_t kBlockNotInController = 529;

// Transport failures by the low four bits of the exchange result.
inline constexpr uint16_t kCommError1 = 705;
inline constexpr uint16_t kCommError2 = 706;
inline constexpr uint16_t kCommError3 = 707;
inline constexpr uint16_t kLineNotFree = 708;
inline constexpr uint16_t kConnectionGivenUp = 709;
inline constexpr uint16_t kNoValidReply = 710;
inline constexpr uint16_t kTransmissionAborted = 714;
inline constexpr uint16_t kConnectionRefused = 792;
// Standing prompt while the connect telegram is on its way.
inline constexpr uint16_t kConnecting = 746;

// Reply codes.
inline constexpr uint16_t kReply81 = 711;
inline constexpr uint16_t kReply82 = 712;
inline constexpr uint16_t kReply83 = 713;
inline constexpr uint16_t kReply8C = 716;
inline constexpr uint16_t kReply96 = 718;
inline constexpr uint16_t kReplyC1 = 734;
inline constexpr uint16_t kReplyUnknownRequest = 740;
inline constexpr uint16_t kControllerBusy = 741;
inline constexpr uint16_t kBusyNoBlockChanges = 742;
inline constexpr uint16_t kReplyCD = 744;
inline constexpr uint16_t kReplyCE = 791;
inline constexpr uint16_t kReplyCF = 793;
inline constexpr uint16_t kReply8D = 811;
inline constexpr uint16_t kReplyD2 = 880;
inline constexpr uint16_t kReplyD3 = 881;

// Error replies (0xCC) by class and detail; 743 names the detail.
inline constexpr uint16_t kControllerError = 743;
inline constexpr uint16_t kError1Detail1 = 761;
inline constexpr uint16_t kError1Detail2 = 762;
inline constexpr uint16_t kError4Detail2 = 960;
inline constexpr uint16_t kError4Detail3 = 961;
inline constexpr uint16_t kBlockRefused1 = 763;    // class 10, details 1..7: 763..769
inline constexpr uint16_t kBlockRefused80 = 770;   // details 0x80..0x84: 770..774
inline constexpr uint16_t kBlockRefused90 = 775;   // details 0x90..0x92: 775..777
inline constexpr uint16_t kError28Detail1 = 821;   // details 1..5: 821..825
inline constexpr uint16_t kError28Detail20 = 826;
inline constexpr uint16_t kError28Detail21 = 827;
inline constexpr uint16_t kError87Detail1 = 790;
inline constexpr uint16_t kBusError0 = 882;

// The session and its connection.
inline constexpr uint16_t kStateNotReadable = 92;      // or not a fail-safe controller
inline constexpr uint16_t kPortNotOpened = 700;
inline constexpr uint16_t kNoAnswer = 748;
inline constexpr uint16_t kNoConnection = 749;         // also the connection-lost text
inline constexpr uint16_t kNoPortDriver = 964;
inline constexpr uint16_t kSegmentRange = 281;
inline constexpr uint16_t kFunctionNotAvailable = 82;
// Questions of the session.
inline constexpr uint16_t kTransferLinkedProgram = 155;
inline constexpr uint16_t kControllerNotStopped = 149;
inline constexpr uint16_t kDeleteProgramFirst = 154;
inline constexpr uint16_t kLinkAndTransfer = 148;
inline constexpr uint16_t kEndPendingJob = 355;
// Start and stop, and the controller's options and identification.
inline constexpr uint16_t kAlreadyStopped = 962;
inline constexpr uint16_t kAlreadyRunning = 963;
inline constexpr uint16_t kNoSelectiveShutdown = 93;
inline constexpr uint16_t kNoFieldbus = 94;
inline constexpr uint16_t kUnexpectedDevice = 883;
inline constexpr uint16_t kUnexpectedInterface = 884;

// Block transfer to and from the controller.
inline constexpr uint16_t kProgramMemoryIsEprom = 815;
inline constexpr uint16_t kFileNotOpened = 391;
inline constexpr uint16_t kSendingBlock = 457;        // standing prompt
inline constexpr uint16_t kLoadingBlock = 456;        // standing prompt
inline constexpr uint16_t kTransferComplete = 747;
inline constexpr uint16_t kOverwriteInController = 704;
inline constexpr uint16_t kNoBlockFiles = 464;
inline constexpr uint16_t kDeleteAllQuestion = 794;
inline constexpr uint16_t kAllBlocksDeleted = 755;
inline constexpr uint16_t kOBDeleted = 756;           // then PB, SB, FB, DB: 757..760
inline constexpr uint16_t kPBDeleted = 757;
inline constexpr uint16_t kSBDeleted = 758;
inline constexpr uint16_t kFBDeleted = 759;
inline constexpr uint16_t kDBDeleted = 760;
inline constexpr uint16_t kBlockNotRead = 715;
inline constexpr uint16_t kNotAValidBlock = 832;
inline constexpr uint16_t kBlockCheckWrong = 831;
inline constexpr uint16_t kBlockFileUnreadable = 310;
inline constexpr uint16_t kBlockFileDamaged = 318;
inline constexpr uint16_t kBlockFileNotWritten = 319;
inline constexpr uint16_t kOverwriteBlockFile = 122;
inline constexpr uint16_t kBlockUnnamed = 703;

// The dynamic program display.
inline constexpr uint16_t kReadingBlockFromController = 795;
inline constexpr uint16_t kMarkedNotShown = 481;
inline constexpr uint16_t kApprovedNotShown = 423;
inline constexpr uint16_t kLockedNotShown = 422;
inline constexpr uint16_t kScanCountRange = 286;
inline constexpr uint16_t kWaitingForValues = 720;
inline constexpr uint16_t kSingleScanWaiting = 814;
inline constexpr uint16_t kSingleScanShown = 807;
inline constexpr uint16_t kBlockDiffersFromFile = 259;
inline constexpr uint16_t kProgramNotMatching = 258;
inline constexpr uint16_t kBlockRefused84 = 774;
inline constexpr uint16_t kBlockTooLongToSend = 218;

// The variable table and Status and Forcing.
inline constexpr uint16_t kVarLeaveUnsent = 139;       // question: leave with changes not sent
inline constexpr uint16_t kVarTableFull = 109;
inline constexpr uint16_t kVarDataWordNeedsBlock = 810;
inline constexpr uint16_t kVarOperandRefused = 216;
inline constexpr uint16_t kVarNoField = 205;
inline constexpr uint16_t kVarWordRange = 234;         // 0..65535, or a "-" where no sign may be
inline constexpr uint16_t kVarByteRange = 235;
inline constexpr uint16_t kVarSignedWordRange = 236;
inline constexpr uint16_t kVarBitRange = 237;
inline constexpr uint16_t kVarTimeBaseRange = 240;
inline constexpr uint16_t kVarCharacters = 247;
inline constexpr uint16_t kVarCharacterRange = 248;
inline constexpr uint16_t kVarBinaryDigits = 250;
inline constexpr uint16_t kVarHexDigits = 252;
inline constexpr uint16_t kVarNumberFirst = 392;
inline constexpr uint16_t kVarNoBlanks = 393;

inline constexpr uint16_t kOnlineMessages[] = {
    kStopRunningOperation, kBlockNotInController, kCommError1, kCommError2, kCommError3,
    kLineNotFree, kConnectionGivenUp, kNoValidReply, kTransmissionAborted, kConnectionRefused,
    kConnecting, kReply81, kReply82, kReply83, kReply8C, kReply96, kReplyC1,
    kReplyUnknownRequest, kControllerBusy, kBusyNoBlockChanges, kReplyCD, kReplyCE, kReplyCF,
    kReply8D, kReplyD2, kReplyD3, kControllerError, kError1Detail1, kError1Detail2,
    kError4Detail2, kError4Detail3, 763, 764, 765, 766, 767, 768, 769, 770, 771, 772, 773, 774,
    775, 776, 777, 821, 822, 823, 824, 825, kError28Detail20, kError28Detail21, kError87Detail1,
    kBusError0, kStateNotReadable, kPortNotOpened, kNoAnswer, kNoConnection, kNoPortDriver,
    kSegmentRange, kTransferLinkedProgram, kControllerNotStopped,
    kDeleteProgramFirst, kLinkAndTransfer, kEndPendingJob, kAlreadyStopped, kAlreadyRunning,
    kNoSelectiveShutdown, kNoFieldbus, kUnexpectedDevice, kUnexpectedInterface,
    kFunctionNotAvailable, 900, 901, 902,  // no memory, internal error, no window
    kProgramMemoryIsEprom, kFileNotOpened, kSendingBlock, kLoadingBlock, kTransferComplete,
    kOverwriteInController, kNoBlockFiles, kDeleteAllQuestion, kAllBlocksDeleted, kOBDeleted,
    kPBDeleted, kSBDeleted, kFBDeleted, kDBDeleted, kBlockNotRead, kNotAValidBlock,
    kBlockCheckWrong, kBlockFileUnreadable, kBlockFileDamaged, kBlockFileNotWritten,
    kOverwriteBlockFile, kBlockUnnamed, kReadingBlockFromController, kMarkedNotShown,
    kApprovedNotShown, kLockedNotShown, kScanCountRange, kWaitingForValues, kSingleScanWaiting,
    kSingleScanShown, kBlockDiffersFromFile, kProgramNotMatching, kBlockTooLongToSend,
    kVarLeaveUnsent, kVarTableFull, kVarDataWordNeedsBlock, kVarOperandRefused, kVarNoField, kVarWordRange,
    kVarByteRange, kVarSignedWordRange, kVarBitRange, kVarTimeBaseRange, kVarCharacters, kVarCharacterRange,
    kVarBinaryDigits, kVarHexDigits, kVarNumberFirst, kVarNoBlanks,
};

}  // namespace msg

namespace help {

// The help of the session's questions.
inline constexpr uint16_t kTransferLinkedProgram = 7276;
inline constexpr uint16_t kControllerNotStopped = 7277;
inline constexpr uint16_t kDeleteProgramFirst = 7278;
inline constexpr uint16_t kLinkAndTransfer = 7279;
inline constexpr uint16_t kEndPendingJob = 7284;

// The statement list status display.
inline constexpr uint16_t kStlStatusDisplay = 2000;

inline constexpr uint16_t kOnlineHelp[] = {
    kStlStatusDisplay, kTransferLinkedProgram, kControllerNotStopped, kDeleteProgramFirst, kLinkAndTransfer,
    kEndPendingJob,
};

}  // namespace help
