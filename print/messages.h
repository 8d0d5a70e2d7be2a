// The message and help numbers that the documentation subsystem can show.
// Every number here has its text in JEMKX.TXT (help in JEHKX.TXT); a test
// checks it.
#pragma once

#include <array>
#include <cstdint>

namespace msg {

// A temporary prompt while a printout runs.
inline constexpr uint16_t kPrinting = 83;
// A print file exists already: replace it, or append (question).
inline constexpr uint16_t kPrintFileExists = 123;
// The print output cannot be opened.
inline constexpr uint16_t kPrintOutputNotOpened = 124;
// Writing to the print output failed; the rest was not printed.
inline constexpr uint16_t kPrintingFailed = 125;
// No printer has been selected.
inline constexpr uint16_t kNoPrinterSelected = 126;
// The print queue refused the printout, with the reason it gave.
inline constexpr uint16_t kPrintQueueRefused = 987;
// A key that means nothing in the list or the line drawing.
inline constexpr uint16_t kKeyNotValidHere = 205;
// The size dialogs of the page templates.
inline constexpr uint16_t kTemplateHeightRange = 290;
inline constexpr uint16_t kTemplateWidthRange = 291;
// The page header and page footer files.
inline constexpr uint16_t kHeaderFileNotOpened = 330;
inline constexpr uint16_t kHeaderFileNotClosed = 331;
inline constexpr uint16_t kHeaderFileNotRead = 332;
inline constexpr uint16_t kHeaderFileNotWritten = 333;
inline constexpr uint16_t kFooterFileNotOpened = 334;
inline constexpr uint16_t kFooterFileNotClosed = 335;
inline constexpr uint16_t kFooterFileNotRead = 336;
inline constexpr uint16_t kFooterFileNotWritten = 337;
// The printer files.
inline constexpr uint16_t kPrinterFileNotOpened = 338;
inline constexpr uint16_t kPrinterFileNotClosed = 339;
inline constexpr uint16_t kPrinterFileDamaged = 342;
inline constexpr uint16_t kPrinterFileNotWritten = 343;
// Question: the printer file exists; overwrite it?
inline constexpr uint16_t kPrinterFileExistsQuestion = 370;
// Question: the printer file has no name; go back and enter one?
inline constexpr uint16_t kPrinterFileNameQuestion = 371;
inline constexpr uint16_t kNoPrinterFiles = 373;
// Questions: the project has no page header (footer); create the default?
inline constexpr uint16_t kCreateHeaderQuestion = 384;
inline constexpr uint16_t kCreateFooterQuestion = 385;
// A name for the print output longer than 130 characters.
inline constexpr uint16_t kPrintNameTooLong = 405;
// Question: save the changed page template?
inline constexpr uint16_t kSaveTemplateQuestion = 808;

// The documentation menu.
// A printout with no block in the editor.
inline constexpr uint16_t kNoBlockToPrint = 100;
// Blocks whose attributes forbid printing: locked, approved, marked.
inline constexpr uint16_t kLockedNotPrinted = 426;
inline constexpr uint16_t kApprovedNotPrinted = 427;
inline constexpr uint16_t kMarkedNotPrinted = 483;
// Blocks met while the called blocks were collected that were not followed.
inline constexpr uint16_t kModulesNotFollowed = 428;
// Called blocks that are approved or marked are not printed.
inline constexpr uint16_t kCalledApprovedNotPrinted = 429;
inline constexpr uint16_t kCalledMarkedNotPrinted = 484;

// The printer-file editor.
// Lines per page out of 20 to 999.
inline constexpr uint16_t kPageLengthRange = 292;
// Standing prompt: the printer file was not saved.
inline constexpr uint16_t kPrinterFileNotSaved = 372;
// A character that a number or a control string does not take.
inline constexpr uint16_t kDigitsHere = 394;
// A character that a printer file name does not take.
inline constexpr uint16_t kPrinterNameCharacters = 395;

// The cross-reference list.
// Temporary prompt while the work file is sorted: the steps left.
inline constexpr uint16_t kSortingCrossReferences = 559;
// The last value of a range is of another kind than the first or below it
// (the text is the argument).
inline constexpr uint16_t kXrefRangeRefused = 55;
// The work file of a cross-reference run cannot be created or written.
inline constexpr uint16_t kWorkFileNotCreated = 313;
// No use was found for the selection.
inline constexpr uint16_t kNoCrossReferences = 378;
// Assembler modules were skipped: what they hold is not listed.
inline constexpr uint16_t kAssemblerModulesSkipped = 432;

// The program structure tree.
// Question, default Y: the saved program structure is offered again.
inline constexpr uint16_t kSavedTreeQuestion = 114;
// The saved tree (ZLBAUM.KT) or its block names (ZLBAUM.NT) cannot be opened.
inline constexpr uint16_t kTreeFileNotOpened = 358;
inline constexpr uint16_t kTreeNamesNotOpened = 359;
// ZLBAUM.KT is empty or longer than the reader takes.
inline constexpr uint16_t kTreeFileEmpty = 360;
inline constexpr uint16_t kTreeFileTooLong = 361;
// More calls or rows than the tree holds.
inline constexpr uint16_t kTreeTooLarge = 362;
// The controller's block directory cannot be read for the tree.
inline constexpr uint16_t kTreeDirectoryNotRead = 363;
// Approved or marked blocks: assembler modules' internal blocks are not shown.
inline constexpr uint16_t kTreeApprovedBlocks = 433;
inline constexpr uint16_t kTreeMarkedBlocks = 486;
// The program has no organisation block to start the tree from.
inline constexpr uint16_t kNoOrganisationBlock = 813;

// The configuration printout: its stop question, a page too short for
// its body, a catalogue that cannot be read (with its name), no memory for
// its buffers, no window for its pages.
inline constexpr uint16_t kConfigPrintStopQuestion = 81;
inline constexpr uint16_t kConfigPrintPageTooShort = 387;
inline constexpr uint16_t kConfigPrintCatalogue = 318;
inline constexpr uint16_t kConfigPrintNoMemory = 900;
inline constexpr uint16_t kConfigPrintNoWindow = 902;

inline constexpr uint16_t kDocMessages[] = {
    kPrinting,
    kPrintFileExists,
    kPrintOutputNotOpened,
    kPrintingFailed,
    kNoPrinterSelected,
    kPrintQueueRefused,
    kKeyNotValidHere,
    kTemplateHeightRange,
    kTemplateWidthRange,
    kHeaderFileNotOpened,
    kHeaderFileNotClosed,
    kHeaderFileNotRead,
    kHeaderFileNotWritten,
    kFooterFileNotOpened,
    kFooterFileNotClosed,
    kFooterFileNotRead,
    kFooterFileNotWritten,
    kPrinterFileNotOpened,
    kPrinterFileNotClosed,
    kPrinterFileDamaged,
    kPrinterFileNotWritten,
    kPrinterFileExistsQuestion,
    kPrinterFileNameQuestion,
    kNoPrinterFiles,
    kCreateHeaderQuestion,
    kCreateFooterQuestion,
    kPrintNameTooLong,
    kSaveTemplateQuestion,
    kNoBlockToPrint,
    kLockedNotPrinted,
    kApprovedNotPrinted,
    kMarkedNotPrinted,
    kModulesNotFollowed,
    kCalledApprovedNotPrinted,
    kCalledMarkedNotPrinted,
    kPageLengthRange,
    kPrinterFileNotSaved,
    kDigitsHere,
    kPrinterNameCharacters,
    kSortingCrossReferences,
    kXrefRangeRefused,
    kWorkFileNotCreated,
    kNoCrossReferences,
    kAssemblerModulesSkipped,
    kSavedTreeQuestion,
    kTreeFileNotOpened,
    kTreeNamesNotOpened,
    kTreeFileEmpty,
    kTreeFileTooLong,
    kTreeTooLarge,
    kTreeDirectoryNotRead,
    kTreeApprovedBlocks,
    kTreeMarkedBlocks,
    kNoOrganisationBlock,
    kConfigPrintStopQuestion,
    kConfigPrintPageTooShort,
    kConfigPrintCatalogue,
    kConfigPrintNoMemory,
    kConfigPrintNoWindow,
};

}  // namespace msg

namespace help {

// The help of the name forms of the printer selection: a print queue, a
// file in the program directory, a file in the project directory or
// another printer.
inline constexpr uint16_t kPrintQueueForm = 3333;
inline constexpr uint16_t kProgramFileForm = 3334;
inline constexpr uint16_t kProjectFileForm = 3335;

// The cross-reference list on the screen: of operands, constants and
// instructions, and of blocks (the help of "4, All blocks " names it).
inline constexpr uint16_t kXrefOperandList = 1071;
inline constexpr uint16_t kXrefAllBlocksItem = 1076;
inline constexpr uint16_t kXrefBlockList = 1078;

// The help numbers that the documentation subsystem sets.
inline constexpr std::array<uint16_t, 5> kDocHelp{kPrintQueueForm, kProgramFileForm, kProjectFileForm,
                                                  kXrefOperandList, kXrefBlockList};

}  // namespace help
