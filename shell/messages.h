// The message numbers that the program shell can show.  Every number here
// has its text in the message file JEMKX.TXT; a test checks that.
#pragma once

#include <cstdint>

namespace msg {

inline constexpr uint16_t kPathTooLong = 40;
inline constexpr uint16_t kNotAvailable = 82;
inline constexpr uint16_t kSaveBlockQuestion = 98;
inline constexpr uint16_t kSaveAllocationTableQuestion = 119;
inline constexpr uint16_t kAllocationTableNotOpen = 133;
inline constexpr uint16_t kColourInUseQuestion = 977;
inline constexpr uint16_t kColourUnreadableQuestion = 978;
inline constexpr uint16_t kProjectCannotBeOpened = 131;
inline constexpr uint16_t kNoProjectOpen = 386;
inline constexpr uint16_t kStartScreenTexts = 1040;
// Question: a file to be written is write-protected; make it writable?
inline constexpr uint16_t kWriteProtectedQuestion = 970;

// The allocation list file and its long-text work file.
inline constexpr uint16_t kNotAllocationListOfKind = 38;
inline constexpr uint16_t kAllocationListCannotBeOpened = 314;
// The list cannot be read, or the check values of a fail-safe list disagree.
inline constexpr uint16_t kAllocationListDamaged = 322;
inline constexpr uint16_t kAllocationTableCannotBeStored = 323;
// A comment or work file cannot be written or read (LT.TMP, the swap files).
inline constexpr uint16_t kWorkFileFailed = 325;
inline constexpr uint16_t kLoadingAllocationList = 397;    // ~ project name
inline constexpr uint16_t kSavingAllocationList = 452;     // ~ project name
// Question: the list cannot be written; reload it and drop the changes?
inline constexpr uint16_t kReloadAllocationListQuestion = 971;
// Question: the list ~ exists but did not load; replace it with the table
// in memory?
inline constexpr uint16_t kReplaceUnloadedListQuestion = 315;
// Projects: opening, changing and creating them, the directory chooser and
// its typed path.
inline constexpr uint16_t kCreateDirectoryQuestion = 104;
inline constexpr uint16_t kDirectoryNotCreated = 106;
inline constexpr uint16_t kPathNamesNoProject = 127;
inline constexpr uint16_t kNoStandardProject = 151;   // a standard program refused it
inline constexpr uint16_t kNoFailSafeProject = 152;   // a fail-safe program refused it
inline constexpr uint16_t kProjectAlreadyOpen = 153;
inline constexpr uint16_t kPathCharNotAllowed = 140;  // a character, or a name "." or ".."
inline constexpr uint16_t kPathNameEmpty = 141;
inline constexpr uint16_t kPathNotFromRoot = 142;
inline constexpr uint16_t kPathDoubleSeparator = 145;
// Block files, segment comments and the prompts of their transfers.
inline constexpr uint16_t kBlockFileNotOpened = 310;      // ~ block name
inline constexpr uint16_t kBlockFileNotClosed = 311;
inline constexpr uint16_t kFileDamaged = 318;             // ~ optional file name
inline constexpr uint16_t kFileNotWritten = 319;          // ~ optional file name
inline constexpr uint16_t kLabelsNotStored = 321;
inline constexpr uint16_t kReadDone = 326;
inline constexpr uint16_t kSaveDone = 327;
inline constexpr uint16_t kForeignCommentsQuestion = 329;  // ~ block name
inline constexpr uint16_t kReadingBlock = 396;             // ~ block name
inline constexpr uint16_t kReadingSegmentFile = 398;       // ~ segment file name
inline constexpr uint16_t kReadingCallParameters = 399;    // ~ called block name
inline constexpr uint16_t kSavingBlock = 451;              // ~ block name
inline constexpr uint16_t kSavingSegmentFile = 453;        // ~ segment file name
inline constexpr uint16_t kWrongCheckWord = 831;           // ~ block name
inline constexpr uint16_t kNotABlockFile = 832;            // ~ block name
inline constexpr uint16_t kRecomputeCheckWordsQuestion = 833;
inline constexpr uint16_t kNameAndNumberDisagree = 834;    // ~ block name
inline constexpr uint16_t kNotTheBlockInTheEditor = 835;   // ~ block name the save was refused
// The settings: the online time-out dialog and the program password.
// Question: a time-out above 10 seconds; use it anyway?
inline constexpr uint16_t kLongTimeoutQuestion = 70;
inline constexpr uint16_t kTimeoutTooShort = 71;
// The password is wrong, or its confirmation differs from it.
inline constexpr uint16_t kWrongPassword = 95;
inline constexpr uint16_t kPasswordTooShort = 96;
// A program settings file is damaged and not used: ~ its name, ~ the copy
// beside it that keeps its contents.
inline constexpr uint16_t kSettingsDamagedKept = 940;
// The same when no copy could be made: ~ its name; it is not written over.
inline constexpr uint16_t kSettingsDamagedNotCopied = 941;
// Waits for a key: the settings could not be written into ~.
inline constexpr uint16_t kSettingsNotSaved = 942;
// The default password file ~ holds no hash that may be checked.
inline constexpr uint16_t kDefaultPasswordDamaged = 943;
// The texts of the settings information windows, laid out in lines.
inline constexpr uint16_t kSettingsInfoTexts = 1041;
// Block lists: no block of the type was found (to choose, delete or import).
inline constexpr uint16_t kNoBlockFound = 702;
// A block's file cannot be renamed to its deleted form: the deletion stops
// there (~ the block name).
inline constexpr uint16_t kBlockNotDeleted = 997;
// Block commands: a block that may not be saved (marked, approved,
// locked), a block without a name, and the question before an existing
// block file is replaced (~ block name, default yes).
inline constexpr uint16_t kMarkedNotSaved = 482;
inline constexpr uint16_t kApprovedNotSaved = 425;
inline constexpr uint16_t kLockedNotSaved = 424;
inline constexpr uint16_t kNoBlockName = 703;
inline constexpr uint16_t kOverwriteBlockQuestion = 122;
// The block header editor: the prompts of its name pages, the question
// before a block file is replaced (also asked by the import, with the
// block's name), the block name and the parameter declarations.
inline constexpr uint16_t kBlockNamePrompt = 304;
inline constexpr uint16_t kBlockTitlePrompt = 300;
inline constexpr uint16_t kReplaceBlockQuestion = 458;       // ~ block name, default yes
inline constexpr uint16_t kWrongBlockType = 136;
// A number of 0 to 255: a data block's, or a DB, KB or KY byte operand.
inline constexpr uint16_t kNumberOutOfRange = 235;
// A block number of 1 to 255 (OB, FB, PB, SB).
inline constexpr uint16_t kBlockNumberOutOfRange = 340;
inline constexpr uint16_t kDataBlockTypeFixed = 305;
inline constexpr uint16_t kParametersNeedFbOrSb = 309;
inline constexpr uint16_t kWrongParameterType = 302;
inline constexpr uint16_t kParameterWithoutName = 390;
inline constexpr uint16_t kParameterNameTwice = 303;
inline constexpr uint16_t kUsedParameterType = 308;
inline constexpr uint16_t kUsedParameterDeleted = 307;

// Block deletion and import: the stop question between blocks (also asked
// by the online functions), the questions at their ends and the messages of
// the import.
inline constexpr uint16_t kStopQuestion = 356;
// Question (kind 8 or 9): undo the deletion of the blocks deleted so far?
inline constexpr uint16_t kUndoBlockDeletionQuestion = 471;
// Question: show the list of the blocks?
inline constexpr uint16_t kShowBlockListQuestion = 435;
// Question: replace all further existing blocks without asking?
inline constexpr uint16_t kReplaceAllQuestion = 465;
// Question: undo the import?
inline constexpr uint16_t kUndoImportQuestion = 437;
inline constexpr uint16_t kBlockNotConvertible = 439;       // ~ block name
inline constexpr uint16_t kHeaderFooterNotCopied = 365;
inline constexpr uint16_t kProtectedBlocksNotFollowed = 430;
// Question: the allocation list is of the other program kind; merge it?
inline constexpr uint16_t kMergeOtherKindQuestion = 48;

inline constexpr uint16_t kShellMessages[] = {
    kPathTooLong, kNotAvailable, kSaveBlockQuestion, kSaveAllocationTableQuestion,
    kAllocationTableNotOpen, kColourInUseQuestion, kColourUnreadableQuestion, kProjectCannotBeOpened, kNoProjectOpen,
    kStartScreenTexts, kWriteProtectedQuestion,
    kNotAllocationListOfKind, kAllocationListCannotBeOpened, kAllocationListDamaged,
    kAllocationTableCannotBeStored, kWorkFileFailed, kLoadingAllocationList, kSavingAllocationList,
    kReloadAllocationListQuestion, kReplaceUnloadedListQuestion,
    kCreateDirectoryQuestion, kDirectoryNotCreated, kPathNamesNoProject, kNoStandardProject,
    kNoFailSafeProject, kProjectAlreadyOpen, kPathCharNotAllowed, kPathNameEmpty,
    kPathNotFromRoot, kPathDoubleSeparator,
    kBlockFileNotOpened, kBlockFileNotClosed, kFileDamaged, kFileNotWritten, kLabelsNotStored,
    kReadDone, kSaveDone, kForeignCommentsQuestion, kReadingBlock,
    kReadingSegmentFile, kReadingCallParameters, kSavingBlock, kSavingSegmentFile, kWrongCheckWord, kNotABlockFile,
    kRecomputeCheckWordsQuestion, kNameAndNumberDisagree, kNotTheBlockInTheEditor,
    kLongTimeoutQuestion, kTimeoutTooShort, kWrongPassword, kPasswordTooShort, kSettingsInfoTexts,
    kSettingsDamagedKept, kSettingsDamagedNotCopied, kSettingsNotSaved, kDefaultPasswordDamaged,
    kNoBlockFound, kBlockNotDeleted,
    kMarkedNotSaved, kApprovedNotSaved, kLockedNotSaved, kNoBlockName, kOverwriteBlockQuestion,
    kBlockNamePrompt, kBlockTitlePrompt, kReplaceBlockQuestion, kWrongBlockType, kNumberOutOfRange,
    kBlockNumberOutOfRange, kDataBlockTypeFixed, kParametersNeedFbOrSb, kWrongParameterType,
    kParameterWithoutName, kParameterNameTwice, kUsedParameterType, kUsedParameterDeleted,
    kStopQuestion, kUndoBlockDeletionQuestion, kShowBlockListQuestion, kReplaceAllQuestion,
    kUndoImportQuestion, kBlockNotConvertible, kHeaderFooterNotCopied, kProtectedBlocksNotFollowed,
    kMergeOtherKindQuestion,
};

}  // namespace msg

namespace help {

// Help while question 98 (save the changed block?) is asked.
inline constexpr uint16_t kSaveBlockQuestion = 7238;
// The password dialog: choosing or changing the password, and its check.
inline constexpr uint16_t kChangePassword = 6816;
inline constexpr uint16_t kCheckPassword = 6817;
// The project directory chooser, its grid and its typed path.
inline constexpr uint16_t kProjectChooser = 1011;
// While message 106 (the directory cannot be created) is on show.
inline constexpr uint16_t kDirectoryNotCreated = 106;
// The block selection window: one block, several blocks marked with '+',
// and the block number typed after Tab.
inline constexpr uint16_t kBlockSelection = 1040;
inline constexpr uint16_t kMultipleBlockSelection = 1041;
inline constexpr uint16_t kBlockNumberEntry = 1042;
// The pages of the block header editor: the block name of a program block
// or of a data block, the parameter declarations, the 8-character name.
inline constexpr uint16_t kHeaderProgramBlock = 6300;
inline constexpr uint16_t kHeaderDataBlock = 6301;
inline constexpr uint16_t kHeaderParameters = 6302;
inline constexpr uint16_t kHeaderTitle = 6303;
// While the end of an import runs: its questions and the list of imported
// blocks.
inline constexpr uint16_t kImportEnd = 6820;

inline constexpr uint16_t kShellHelp[] = {kSaveBlockQuestion, kChangePassword, kCheckPassword,
                                          kProjectChooser, kDirectoryNotCreated, kBlockSelection,
                                          kMultipleBlockSelection, kBlockNumberEntry,
                                          kHeaderProgramBlock, kHeaderDataBlock, kHeaderParameters,
                                          kHeaderTitle, kImportEnd};

}  // namespace help
