// The message and help numbers of the controller configurator.  Every number
// in kConfigMessages has its text in JEMKX.TXT and every number in
// kConfigHelp its text in JEHKX.TXT; a test checks both.  "~" in a text
// stands for the block name.
#pragma once

#include <cstdint>

// Basic data and the start-up password.
namespace msg {
// The start-up password is too long (a message shared with the program
// password), or too short; the texts whose line 6 is the input mask.
inline constexpr uint16_t kStartPasswordNotTaken = 95;
inline constexpr uint16_t kStartPasswordTooShort = 96;
inline constexpr uint16_t kPasswordTexts = 1040;
inline constexpr uint16_t kBasicDataMessages[] = {kStartPasswordNotTaken, kStartPasswordTooShort, kPasswordTexts};
}  // namespace msg
namespace help {
// The six fields of the basic data, 6870-6875; the start-up password in
// the configurator and before the online start.
inline constexpr uint16_t kBasicDataFields = 6870;
inline constexpr uint16_t kStartPassword = 6828;
inline constexpr uint16_t kStartPasswordOnline = 7100;
inline constexpr uint16_t kBasicDataHelp[] = {kBasicDataFields,     kBasicDataFields + 1, kBasicDataFields + 2,
                                              kBasicDataFields + 3, kBasicDataFields + 4, kBasicDataFields + 5,
                                              kStartPassword,       kStartPasswordOnline};
}  // namespace help

// The fieldbus DBs.
namespace msg {
// A data block is in the way of a new fieldbus DB: overwrite it? (question,
// default yes); the chain would need DB numbers above 255.
inline constexpr uint16_t kBusDbOverwriteQuestion = 598;
inline constexpr uint16_t kBusDbNumberTooHigh = 956;
inline constexpr uint16_t kBusDbMessages[] = {kBusDbOverwriteQuestion, kBusDbNumberTooHigh};
}  // namespace msg
namespace help {
// While question 598 is asked.
inline constexpr uint16_t kBusDbOverwrite = 7281;
inline constexpr uint16_t kBusDbHelp[] = {kBusDbOverwrite};
}  // namespace help

namespace msg {

// Questions before a configuration data block is written (default yes).
inline constexpr uint16_t kWriteConfigDbQuestion = 35;
inline constexpr uint16_t kWriteDespiteErrorsQuestion = 166;
inline constexpr uint16_t kSkipDespiteErrorsQuestion = 167;
// A data block number outside its range.
inline constexpr uint16_t kDbNumberOutOfRange = 169;
// The block file cannot be opened or created; cannot be closed; cannot be
// read; cannot be created or written (an existing file is kept).
inline constexpr uint16_t kDbFileNotOpened = 310;
inline constexpr uint16_t kDbFileNotClosed = 311;
inline constexpr uint16_t kDbFileNotRead = 312;
inline constexpr uint16_t kDbFileNotWritten = 313;
// The block is approved, or marked: it may not be saved.
inline constexpr uint16_t kDbApprovedNotSaved = 425;
inline constexpr uint16_t kDbMarkedNotSaved = 482;
// Not a valid block.
inline constexpr uint16_t kDbNotValid = 832;
inline constexpr uint16_t kConfigNoMemory = 900;
// The bus configuration could not be saved (or is empty).
inline constexpr uint16_t kBusConfigNotSaved = 905;
inline constexpr uint16_t kDbWriteProtected = 970;
inline constexpr uint16_t kDbNoAccess = 972;

// The session: leave dropping the changes? (question, default yes); the
// controller parameters are faulty; no module is configured; no window.
inline constexpr uint16_t kAbandonQuestion = 164;
inline constexpr uint16_t kParametersFaulty = 685;
inline constexpr uint16_t kNoModuleConfigured = 686;
inline constexpr uint16_t kConfigNoWindow = 902;
// The field editor: a number with blanks only around it; a digit or "-";
// digits only; hexadecimal digits only.
inline constexpr uint16_t kFieldNumberOnly = 393;
inline constexpr uint16_t kFieldDigitOrDash = 392;
inline constexpr uint16_t kFieldDigitsOnly = 394;
inline constexpr uint16_t kFieldHexDigitsOnly = 252;
// The configurator errors of configErrorMessageTable: values, questions
// about modules, and refusals on the pages.
inline constexpr uint16_t kValueTooLarge = 404;
inline constexpr uint16_t kValueNotAllowed = 405;
inline constexpr uint16_t kValueBelowFive = 406;
inline constexpr uint16_t kValueBelowTwo = 407;
inline constexpr uint16_t kRuntimesTooLong = 408;
inline constexpr uint16_t kScanTimeTooLong = 409;
inline constexpr uint16_t kAlarmPositionQuestion = 417;
inline constexpr uint16_t kPulsePositionQuestion = 418;
inline constexpr uint16_t kModulesDoNotFitQuestion = 419;
inline constexpr uint16_t kUnknownModuleQuestion = 578;
inline constexpr uint16_t kNeighbouringInputs = 582;
inline constexpr uint16_t kPulseNotForClass = 583;
inline constexpr uint16_t kNotPossibleHere = 157;
inline constexpr uint16_t kAlreadyOnPulse = 37;
inline constexpr uint16_t kFixedModules = 158;

inline constexpr uint16_t kConfigMessages[] = {
    kWriteConfigDbQuestion, kWriteDespiteErrorsQuestion, kSkipDespiteErrorsQuestion, kDbNumberOutOfRange,
    kDbFileNotOpened,       kDbFileNotClosed,            kDbFileNotRead,             kDbFileNotWritten,
    kDbApprovedNotSaved,    kDbMarkedNotSaved,           kDbNotValid,                kConfigNoMemory,
    kBusConfigNotSaved,     kDbWriteProtected,           kDbNoAccess,                kAbandonQuestion,
    kParametersFaulty,      kNoModuleConfigured,         kConfigNoWindow,            kFieldNumberOnly,
    kFieldDigitOrDash,      kFieldDigitsOnly,            kFieldHexDigitsOnly,        kValueTooLarge,
    kValueNotAllowed,       kValueBelowFive,             kValueBelowTwo,             kRuntimesTooLong,
    kScanTimeTooLong,       kAlarmPositionQuestion,      kPulsePositionQuestion,     kModulesDoNotFitQuestion,
    kUnknownModuleQuestion, kNeighbouringInputs,         kPulseNotForClass,          kNotPossibleHere,
    kAlreadyOnPulse,        kFixedModules,
};

}  // namespace msg

namespace help {

// While the questions 35, 166 and 167 are asked.
inline constexpr uint16_t kWriteConfigDb = 7282;
inline constexpr uint16_t kWriteDespiteErrors = 7280;
inline constexpr uint16_t kSkipDespiteErrors = 7283;

// The session and its page menu; leaving; the pages' own help.
inline constexpr uint16_t kConfigSession = 6840;
inline constexpr uint16_t kLeaving = 6851;
inline constexpr uint16_t kLeavingPage = 6888;
inline constexpr uint16_t kXwList = 6879;
inline constexpr uint16_t kXwFormFields = 6890;  // 6890-6894: the fields of the XW form
inline constexpr uint16_t kPulseInputs = 6880;
inline constexpr uint16_t kPulseOutputs = 6881;
inline constexpr uint16_t kAlarmGrid = 6882;

inline constexpr uint16_t kConfigHelp[] = {
    kWriteConfigDb, kWriteDespiteErrors, kSkipDespiteErrors, kConfigSession, kLeaving, kLeavingPage,
    kXwList,        kXwFormFields,       kXwFormFields + 1,  kXwFormFields + 2, kXwFormFields + 3,
    kXwFormFields + 4, kPulseOutputs,    kPulseInputs,       kAlarmGrid,
    // The page menu's items, which are also the default help of the pages.
    6985, 6847, 6846, 6849, 6848, 6850, 6842, 6843, 6828, 7200,
};

}  // namespace help

// ---------------------------------------------------------------------------
// The test-pulse page
// ---------------------------------------------------------------------------

namespace msg {
// Questions (default yes) before an input is fed by the current pulse: it
// is fed by another pulse (36); it lies in another signal group (31, the
// signal-group page's); both (30); output pairs of the pulse's group of
// eight must be dissolved (33, the signal-group page's).
inline constexpr uint16_t kPulseFromOtherPulseQuestion = 36;
inline constexpr uint16_t kPulseOtherGroupOnlyQuestion = 31;
inline constexpr uint16_t kPulseOtherPulseAndGroupQuestion = 30;
inline constexpr uint16_t kPulseConflictsQuestion = 33;
// A pulse output of the pulse module belonged to an output pair.
inline constexpr uint16_t kPulseOutputPaired = 660;
inline constexpr uint16_t kPulsePageMessages[] = {
    kPulseFromOtherPulseQuestion, kPulseOtherGroupOnlyQuestion, kPulseOtherPulseAndGroupQuestion,
    kPulseConflictsQuestion,      kPulseOutputPaired,           kNeighbouringInputs,
    kPulseNotForClass,            kNotPossibleHere,             kAlreadyOnPulse,
};
}  // namespace msg

// ---------------------------------------------------------------------------
// The controller type page, the module chooser and the hardware registry
// ---------------------------------------------------------------------------

namespace msg {

// The module provides the test pulses or the fieldbus interface: change it
// anyway? (question, default no).
inline constexpr uint16_t kChangeModuleQuestion = 54;
// The modules do not fit the type: go to the type page? (default yes).
inline constexpr uint16_t kGoToTypePageQuestion = 160;
// Take the new controller type and options? (default yes).
inline constexpr uint16_t kTakeTypeQuestion = 163;
// Block ~ exists already: use this number? (default no).
inline constexpr uint16_t kBlockExistsQuestion = 165;
// No module is configured: leave the registry anyway? (default yes).
inline constexpr uint16_t kLeaveWithoutModuleQuestion = 168;

inline constexpr uint16_t kTypePageMessages[] = {
    kChangeModuleQuestion, kGoToTypePageQuestion, kTakeTypeQuestion,   kBlockExistsQuestion,
    kLeaveWithoutModuleQuestion, kDbNumberOutOfRange, kFixedModules, kAbandonQuestion,
    kNoModuleConfigured,
};

}  // namespace msg

namespace help {

// While message 54 is asked.
inline constexpr uint16_t kChangeModule = 50;
// The hardware registry's slots.
inline constexpr uint16_t kHardwareRegistry = 6877;
// The type and variant lists, and the module chooser.
inline constexpr uint16_t kTypeLists = 6897;
inline constexpr uint16_t kModuleChooser = 6898;
// The [Y,N] fields and the DB numbers of the selective shutdown and of the
// fieldbus.
inline constexpr uint16_t kShutdownOption = 6895;
inline constexpr uint16_t kShutdownDb = 6896;
inline constexpr uint16_t kFieldbusOption = 7611;
inline constexpr uint16_t kFieldbusDb = 7610;

inline constexpr uint16_t kTypePageHelp[] = {
    kChangeModule,   kHardwareRegistry, kTypeLists, kModuleChooser,
    kShutdownOption, kShutdownDb,       kFieldbusOption, kFieldbusDb,
};

}  // namespace help

// ---------------------------------------------------------------------------
// Output pairs, signal groups and the reaction list
// ---------------------------------------------------------------------------

namespace msg {

// Questions (default yes): move the point into this group; dissolve the
// pairs concerned and go on; dissolve this output's pair.
inline constexpr uint16_t kMoveToGroupQuestion = 31;
inline constexpr uint16_t kGroupReactionNotAllowed = 32;
inline constexpr uint16_t kDissolvePairsQuestion = 33;
inline constexpr uint16_t kDissolvePairQuestion = 34;
inline constexpr uint16_t kAlreadyInGroup = 159;
inline constexpr uint16_t kNoMoreRoom = 213;
// The pairing rules; their texts end in "%M%4", the detail of the
// configuration check's list, which a line message leaves out.
inline constexpr uint16_t kOutputNotPairable = 656;
inline constexpr uint16_t kPairSameHalf = 657;
inline constexpr uint16_t kPairNotNeighbours = 658;
inline constexpr uint16_t kPairNeighbours = 659;
inline constexpr uint16_t kPairWithPulseOutput = 660;
inline constexpr uint16_t kGroupWithoutReaction = 679;
inline constexpr uint16_t kAlreadyFirstOfPair = 683;
// The reaction list: line i describes reaction type i.
inline constexpr uint16_t kReactionList = 1116;

inline constexpr uint16_t kPairGroupMessages[] = {
    kMoveToGroupQuestion, kGroupReactionNotAllowed, kDissolvePairsQuestion, kDissolvePairQuestion,
    kAlreadyInGroup,      kNoMoreRoom,              kOutputNotPairable,     kPairSameHalf,
    kPairNotNeighbours,   kPairNeighbours,          kPairWithPulseOutput,     kGroupWithoutReaction,
    kAlreadyFirstOfPair,  kReactionList,            157,
};

}  // namespace msg

namespace help {

inline constexpr uint16_t kOutputPairs = 6885;
inline constexpr uint16_t kSignalGroupRow = 6887;
inline constexpr uint16_t kSignalGroupGrid = 6882;
// The reaction helps: 6860 + signalGroupHelpTable's offset.
inline constexpr uint16_t kReactionHelp = 6860;

inline constexpr uint16_t kPairGroupHelp[] = {
    kOutputPairs, kSignalGroupRow, kSignalGroupGrid, 6860, 6861, 6862, 6863, 6864, 6865, 6866, 6867,
};

}  // namespace help

// The configuration check: its messages (the pairing rules 656-660 and 679
// above), the box shown before its list, and the helps of its messages
// (6300 + the message).
namespace msg {
inline constexpr uint16_t kCheckPairGroupsDiffer = 661;
inline constexpr uint16_t kCheckXwOutputNoChannel = 662;
inline constexpr uint16_t kCheckXwOutputReaction = 663;
inline constexpr uint16_t kCheckXwOutputGroupNoEntry = 664;
inline constexpr uint16_t kCheckXwOutputNoOverwrite = 665;  // a warning
inline constexpr uint16_t kCheckXwInputNoChannel = 666;
inline constexpr uint16_t kCheckXwInputReaction = 667;
inline constexpr uint16_t kCheckXwInputGroupNoEntry = 668;
inline constexpr uint16_t kCheckXwInputNoOverwrite = 669;   // a warning
inline constexpr uint16_t kCheckReactionNotAllowed = 670;
inline constexpr uint16_t kCheckReactions3To11 = 671;       // a warning
inline constexpr uint16_t kCheckReactions12To14 = 672;      // a warning
inline constexpr uint16_t kCheckReactionForbidden = 673;
inline constexpr uint16_t kCheckReactionUnknown = 674;
inline constexpr uint16_t kCheckGroup0Reaction = 675;
inline constexpr uint16_t kCheckGroupWithoutIo = 676;
inline constexpr uint16_t kCheckGroupOnMissingChannel = 677;
inline constexpr uint16_t kCheckGroupInvalid = 678;
inline constexpr uint16_t kCheckUnusedGroupReaction = 680;
inline constexpr uint16_t kCheckNotPulseOutput = 681;
inline constexpr uint16_t kCheckTestPulseGroups = 682;
inline constexpr uint16_t kCheckListShown = 692;
inline constexpr uint16_t kCheckMessages[] = {
    656, 657, 658, 659, 660, 661, 662, 663, 664, 665, 666, 667, 668, 669, 670,
    671, 672, 673, 674, 675, 676, 677, 678, 679, 680, 681, 682, kCheckListShown,
};
}  // namespace msg
namespace help {
inline constexpr uint16_t kCheckMessageHelpBase = 6300;
}  // namespace help
