// The message numbers that the instruction language can show (the results
// of the operand check, the refusals of the allocation table, the statement
// arrays, the structure check and the block editor dispatcher), and the
// help numbers it sets.  Every number here has its text in JEMKX.TXT or
// JEHKX.TXT; a test checks it.
#pragma once

#include <cstdint>

namespace msg {

inline constexpr uint16_t kOperandNotPermitted = 216;
inline constexpr uint16_t kIndirectNotPermitted = 229;
inline constexpr uint16_t kUnitOutOfRangeFs = 231;
inline constexpr uint16_t kXwOutOfRangeFs = 232;
inline constexpr uint16_t kTimerCounterOutOfRangeSt = 233;
inline constexpr uint16_t kTimeBaseAbove4 = 240;
inline constexpr uint16_t kXwOutOfRangeSt = 241;
inline constexpr uint16_t kBitNumberAbove5 = 243;
inline constexpr uint16_t kUnitOutOfRangeSt = 244;
inline constexpr uint16_t kTimerCounterReadOnlyInSt = 859;
inline constexpr uint16_t kIndirectAddressMw114 = 860;
inline constexpr uint16_t kMarkerUnitNoRangeFs = 862;
inline constexpr uint16_t kTimerCounterOutOfRangeFs = 863;
inline constexpr uint16_t kMarkerUnitNoRangeSt = 866;
inline constexpr uint16_t kMarkerNotWritable = 867;
inline constexpr uint16_t kBitNumberAbove31 = 868;
inline constexpr uint16_t kBitNumberAbove1 = 869;
inline constexpr uint16_t kBitNumberAbove3 = 870;
inline constexpr uint16_t kBitNumberAbove4 = 871;
inline constexpr uint16_t kByteOffset0To24 = 872;
inline constexpr uint16_t kMarkerNotAccessible = 873;
inline constexpr uint16_t kByteOffset0Or16 = 874;
inline constexpr uint16_t kByteOffset0To16 = 876;
inline constexpr uint16_t kBitFormNotAllowed = 877;
inline constexpr uint16_t kByteFormNotAllowed = 878;
inline constexpr uint16_t kWordFormNotAllowed = 879;
// The allocation table: full (4093 entries), an operand that cannot stand
// in it, an operand that is in it already.
inline constexpr uint16_t kAllocationTableFull = 213;
inline constexpr uint16_t kNotAllocatable = 214;
inline constexpr uint16_t kAlreadyAllocated = 215;

// A statement or declaration cannot be inserted: not at this place, or the
// block would exceed its limit.
inline constexpr uint16_t kInsertionNotPossible = 222;
// The label table holds 100 labels already.
inline constexpr uint16_t kNoFreeLabel = 273;

// The statement arrays, the undo copy and the STL line table.
inline constexpr uint16_t kNoMemoryForUndoCopy = 62;
inline constexpr uint16_t kUndoDeletionQuestion = 63;    // default yes
inline constexpr uint16_t kNothingToUndo = 65;
inline constexpr uint16_t kRestoreBlockQuestion = 66;    // default yes
inline constexpr uint16_t kBlockFull = 109;
inline constexpr uint16_t kNotOnParameterLine = 115;
inline constexpr uint16_t kBlockTooLongForDisplay = 224;
inline constexpr uint16_t kTooManyParameterLines = 227;
inline constexpr uint16_t kParameterLinesPastEnd = 228;
// No room: the block would pass its limit of 521 units.
inline constexpr uint16_t kBlockLimitExceeded = 218;

// The block structure check, in the order of its phases.
inline constexpr uint16_t kLastStatementNotBe = 269;
inline constexpr uint16_t kBlockEndBeforeEnd = 282;
inline constexpr uint16_t kBracketsTooDeep = 278;
inline constexpr uint16_t kBracketNotOpened = 277;
inline constexpr uint16_t kNotPermittedInBrackets = 283;
inline constexpr uint16_t kJumpLabelMissing = 271;
inline constexpr uint16_t kEmptyParameterLine = 275;
inline constexpr uint16_t kStatementOrder = 284;
inline constexpr uint16_t kAcceptStructureErrorQuestion = 973;  // default no

// The block editor dispatcher: no block loaded; a block that may not be
// edited (marked, approved, locked); a presentation without an editor; a
// block that the ladder display cannot show.
inline constexpr uint16_t kNoBlockLoaded = 100;
inline constexpr uint16_t kMarkedNotEditable = 480;
inline constexpr uint16_t kApprovedNotEditable = 421;
inline constexpr uint16_t kLockedNotEditable = 420;
inline constexpr uint16_t kPresentationNotAvailable = 82;
inline constexpr uint16_t kNotShownInLadder = 49;

// The operand, tag and long-text fields.
inline constexpr uint16_t kNotBehindText = 201;            // Right behind the end of the text
inline constexpr uint16_t kKeyNotPermitted = 205;
inline constexpr uint16_t kParameterNotDeclared = 209;
inline constexpr uint16_t kParameterTypeNotPermitted = 210;
inline constexpr uint16_t kKfOutOfRange = 236;
inline constexpr uint16_t kNopOperandRange = 237;
inline constexpr uint16_t kShiftCountRange = 239;
inline constexpr uint16_t kKcTwoCharacters = 247;
inline constexpr uint16_t kKmTooLong = 249;
inline constexpr uint16_t kKmBinaryDigits = 250;
inline constexpr uint16_t kKhTooLong = 251;
inline constexpr uint16_t kKhHexDigits = 252;
inline constexpr uint16_t kAreaUnknown = 253;
inline constexpr uint16_t kAreaNotPermitted = 255;         // ~ area text, ~ mnemonic
inline constexpr uint16_t kOperandIncomplete = 261;
inline constexpr uint16_t kDataWordRange = 265;
inline constexpr uint16_t kLabelEmpty = 287;
inline constexpr uint16_t kNumberMustFollow = 392;
inline constexpr uint16_t kDigitsOnly = 394;
inline constexpr uint16_t kSeparatorExpected = 551;        // ~ the separator

// The STL display's cursor at the edges of the block.
inline constexpr uint16_t kEndOfBlock = 221;
inline constexpr uint16_t kStartOfBlock = 257;
inline constexpr uint16_t kNoFurtherSegmentDown = 225;
inline constexpr uint16_t kNoFurtherSegmentUp = 226;

// The line entry of the STL editor.
inline constexpr uint16_t kMnemonicInvalid = 220;
inline constexpr uint16_t kNoOperandForMnemonic = 256;   // ~ the mnemonic
inline constexpr uint16_t kNoSymbolicOperand = 599;      // ~ the mnemonic
inline constexpr uint16_t kOperandHasOtherTag = 554;     // question: ~ operand, ~ its tag
inline constexpr uint16_t kTagHasOtherOperand = 219;     // question: ~ tag, ~ its operand
inline constexpr uint16_t kTakeTagOperand = 522;         // question: ~ the tag's operand
inline constexpr uint16_t kAgreementRefused = 555;
inline constexpr uint16_t kGeneratedTagUsed = 557;       // ~ tag, ~ its operand

// The STL editor.
inline constexpr uint16_t kParameterLineNotDeletable = 223;
inline constexpr uint16_t kNoSegmentForComment = 285;
inline constexpr uint16_t kBlockHasNoName = 289;

// The statement-list printout: the page window is too narrow; Esc asks
// whether to stop (default no).
inline constexpr uint16_t kPageTooNarrow = 515;
inline constexpr uint16_t kStopPrintingQuestion = 81;
// Segment and label statements.
inline constexpr uint16_t kNoFurtherSegment = 293;
inline constexpr uint16_t kSegmentNumberCorrected = 200;
inline constexpr uint16_t kLabelExists = 207;
inline constexpr uint16_t kDeleteSegmentQuestion = 80;     // default no

// Segment operations and segment files.
inline constexpr uint16_t kNoSegmentMarked = 72;
inline constexpr uint16_t kMarkedSegmentNotInBlock = 73;
inline constexpr uint16_t kCopyBehindBlockEnd = 39;
inline constexpr uint16_t kFileNameCharacter = 77;
inline constexpr uint16_t kFileNameLikeBlock = 78;
inline constexpr uint16_t kOverwriteSegmentFile = 79;       // default yes
inline constexpr uint16_t kNoSegmentFiles = 84;

// Locate.
inline constexpr uint16_t kSegmentNumberRange = 281;
inline constexpr uint16_t kSegmentNotInBlock = 357;          // ~ segment or label
inline constexpr uint16_t kSegmentFound = 364;               // ~ number
inline constexpr uint16_t kTagNotKnown = 68;                 // ~ tag
inline constexpr uint16_t kDirectionLetter = 50;
inline constexpr uint16_t kNotFound = 52;                    // ~ operand or label
inline constexpr uint16_t kNoJumpFound = 53;                 // ~ segment or label
inline constexpr uint16_t kGoOnSearching = 51;               // question: ~ what was found

// The allocation table window.
inline constexpr uint16_t kNoSectionForOperand = 44;
inline constexpr uint16_t kNoCopyHere = 208;
inline constexpr uint16_t kEntryFound = 211;                  // ~ operand or tag
inline constexpr uint16_t kEntryNotFound = 212;               // ~ operand or tag
inline constexpr uint16_t kOperandHasTag = 410;          // question: ~ operand, ~ its tag
inline constexpr uint16_t kChangedOperandMakesEntry = 411;
inline constexpr uint16_t kTagUsedBy = 412;              // ~ tag, ~ its operand
inline constexpr uint16_t kTagOrLongText = 413;
inline constexpr uint16_t kGeneratedTagExists = 415;     // ~ tag, ~ where
inline constexpr uint16_t kPageTooShortForTable = 387;

// The data block editor.
inline constexpr uint16_t kPageTooShortForDataBlock = 85;
inline constexpr uint16_t kDataBlockLengthPrompt = 128;
inline constexpr uint16_t kDataWordNumberPrompt = 129;
inline constexpr uint16_t kShortenDataBlockQuestion = 130;
inline constexpr uint16_t kLastDataWord = 132;
inline constexpr uint16_t kDataBlockLengthRange = 138;
inline constexpr uint16_t kByteRange = 235;
inline constexpr uint16_t kValueOutOfRange = 242;          // ~ minimum, ~ maximum
inline constexpr uint16_t kCharacterNotAllowed = 297;
inline constexpr uint16_t kDataTypeLetters = 520;

inline constexpr uint16_t kLangMessages[] = {
    kOperandNotPermitted, kIndirectNotPermitted, kUnitOutOfRangeFs, kXwOutOfRangeFs,
    kTimerCounterOutOfRangeSt, kTimeBaseAbove4, kXwOutOfRangeSt, kBitNumberAbove5,
    kUnitOutOfRangeSt, kTimerCounterReadOnlyInSt, kIndirectAddressMw114, kMarkerUnitNoRangeFs,
    kTimerCounterOutOfRangeFs, kMarkerUnitNoRangeSt, kMarkerNotWritable, kBitNumberAbove31,
    kBitNumberAbove1, kBitNumberAbove3, kBitNumberAbove4, kByteOffset0To24, kMarkerNotAccessible,
    kByteOffset0Or16, kByteOffset0To16, kBitFormNotAllowed, kByteFormNotAllowed,
    kWordFormNotAllowed,
    kAllocationTableFull, kNotAllocatable, kAlreadyAllocated,
    kInsertionNotPossible, kNoFreeLabel,
    kNoMemoryForUndoCopy, kUndoDeletionQuestion, kNothingToUndo, kRestoreBlockQuestion, kBlockFull,
    kNotOnParameterLine, kBlockTooLongForDisplay, kTooManyParameterLines, kParameterLinesPastEnd,
    kBlockLimitExceeded,
    kLastStatementNotBe, kBlockEndBeforeEnd, kBracketsTooDeep, kBracketNotOpened,
    kNotPermittedInBrackets, kJumpLabelMissing, kEmptyParameterLine, kStatementOrder,
    kAcceptStructureErrorQuestion,
    kNoBlockLoaded, kMarkedNotEditable, kApprovedNotEditable, kLockedNotEditable,
    kPresentationNotAvailable, kNotShownInLadder,
    kNotBehindText, kKeyNotPermitted, kParameterNotDeclared, kParameterTypeNotPermitted,
    kKfOutOfRange, kNopOperandRange, kShiftCountRange, kKcTwoCharacters, kKmTooLong,
    kKmBinaryDigits, kKhTooLong, kKhHexDigits, kAreaUnknown, kAreaNotPermitted,
    kOperandIncomplete, kDataWordRange, kLabelEmpty, kNumberMustFollow, kDigitsOnly,
    kSeparatorExpected,
    kEndOfBlock, kStartOfBlock, kNoFurtherSegmentDown, kNoFurtherSegmentUp,
    kMnemonicInvalid, kNoOperandForMnemonic, kNoSymbolicOperand, kOperandHasOtherTag,
    kTagHasOtherOperand, kTakeTagOperand, kAgreementRefused, kGeneratedTagUsed,
    kParameterLineNotDeletable, kNoSegmentForComment, kBlockHasNoName,
    kPageTooNarrow, kStopPrintingQuestion,
    kNoFurtherSegment, kSegmentNumberCorrected, kLabelExists, kDeleteSegmentQuestion,
    kNoSegmentMarked, kMarkedSegmentNotInBlock, kCopyBehindBlockEnd, kFileNameCharacter,
    kFileNameLikeBlock, kOverwriteSegmentFile, kNoSegmentFiles,
    kSegmentNumberRange, kSegmentNotInBlock, kSegmentFound, kTagNotKnown, kDirectionLetter, kNotFound,
    kNoJumpFound, kGoOnSearching,
    kNoSectionForOperand, kNoCopyHere, kEntryFound, kEntryNotFound, kOperandHasTag, kChangedOperandMakesEntry,
    kTagUsedBy, kTagOrLongText, kGeneratedTagExists, kPageTooShortForTable,
    kPageTooShortForDataBlock, kDataBlockLengthPrompt, kDataWordNumberPrompt, kShortenDataBlockQuestion,
    kLastDataWord, kDataBlockLengthRange, kByteRange, kValueOutOfRange, kCharacterNotAllowed, kDataTypeLetters,
};

}  // namespace msg

namespace help {

// The block editors while they run: statement list, ladder diagram, data
// block.
inline constexpr uint16_t kStlEditor = 1021;
inline constexpr uint16_t kLadderEditor = 1023;
inline constexpr uint16_t kDataBlockEditor = 1024;

// The mnemonic field of the STL editor's line entry.
inline constexpr uint16_t kMnemonicField = 2200;

// The label editor.
inline constexpr uint16_t kLabelEditor = 2001;
// The segment operations and the segment file name.
inline constexpr uint16_t kSegmentOperations = 6550;
inline constexpr uint16_t kSegmentFileName = 6551;
// The Locate dialogs: segment or label, operand, block, jumps.
inline constexpr uint16_t kLocateSegment = 510;
inline constexpr uint16_t kLocateOperand = 511;
inline constexpr uint16_t kLocateBlock = 512;
inline constexpr uint16_t kLocateJumps = 513;

// The allocation table window, its searches and the fields of its entry
// line.
inline constexpr uint16_t kAllocationWindow = 6100;
inline constexpr uint16_t kFindOperandInTable = 6102;
inline constexpr uint16_t kFindTagInTable = 6103;
inline constexpr uint16_t kAllocationOperandField = 6104;
inline constexpr uint16_t kAllocationTagField = 6105;
inline constexpr uint16_t kAllocationLongTextField = 6106;

inline constexpr uint16_t kLangHelp[] = {
    kStlEditor,         kLadderEditor,      kDataBlockEditor,        kMnemonicField,
    kLabelEditor,       kSegmentOperations, kSegmentFileName,        kLocateSegment,
    kLocateOperand,     kLocateBlock,       kLocateJumps,            kAllocationWindow,
    kFindOperandInTable, kFindTagInTable,   kAllocationOperandField, kAllocationTagField,
    kAllocationLongTextField};

}  // namespace help
