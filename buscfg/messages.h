// The message numbers of the fieldbus configurator.  Every number in
// kBusMessages has its text in the message file JEMKX.TXT; a test checks
// it.  The configurator also shows numbers that other folders name:
// msg::kNoMemory (900) and msg::kInternalError (901) of ui/messages.h,
// msg::kFileDamaged (318, a device description that cannot be compiled) and
// msg::kPathTooLong (40) of shell/messages.h.
#pragma once

#include <cstdint>

namespace msg {

// Question after an inconsistency in the bus model; the argument names the
// record that failed ("ADV_KENN", "B0_TEXT_2", ...).  The answer changes
// nothing.
inline constexpr uint16_t kBusDataInconsistent = 45;
// The configuration holds no device yet.  Entering a device removes it from
// the message line.
inline constexpr uint16_t kNoDeviceConfigured = 905;

// The bus configuration file is damaged or holds a section this program does
// not know; what was read up to there is kept.  Also shown when the
// controller's fieldbus data blocks are damaged (the file is read instead).
inline constexpr uint16_t kBusImageDamaged = 885;
// "ADD.KN0" has a version this program does not know: it is left unchanged.
inline constexpr uint16_t kAddFileVersion = 982;
// "ADD.KN0" has a wrong data length.
inline constexpr uint16_t kAddFileLength = 983;
// The bus data for the controller need a management device and a Project
// LD: the generation names the one that is missing and makes nothing.
inline constexpr uint16_t kGenerationNoManagementDevice = 548;
inline constexpr uint16_t kGenerationNoProjectLd = 547;
// Internal: an operation on the ADD side file that does not exist.
inline constexpr uint16_t kAddFileOperation = 984;

// The generated bus data for the controller would be too long (a section
// over 60000 bytes or a device over 255 bytes); nothing was generated.
inline constexpr uint16_t kBusDataTooLong = 957;
// A device of a class-mapped type has a channel other than A or B; its
// server class is left as it is.
inline constexpr uint16_t kServerClassChannel = 985;

// An edit of the configurator was refused: the value is out of the field's
// range, or the field does not take the key.
inline constexpr uint16_t kFieldInputRefused = 914;

// The pages of the 8-input/8-output device: what an untested output means
// (a message window), then the question whether to mark the output.
inline constexpr uint16_t kUntestedOutputInfo = 530;
inline constexpr uint16_t kMarkUntestedOutput = 531;
// The pages of the 16-input device: a refusal whose whole line is the
// argument; a question whose text is the argument ("Already configured.
// Change"); before a page with a finding is stored, the finding and "Save
// anyway" as the question's text.
inline constexpr uint16_t kPageLine = 55;
inline constexpr uint16_t kPageQuestion = 56;
inline constexpr uint16_t kSaveAnywayQuestion = 57;

// The allocation forms: an entry to add is in the list already; a device
// cannot take the role the allocation needs (it cannot be an LD, or it has
// no second side); the group to add has no record.
inline constexpr uint16_t kAlreadyInList = 958;
inline constexpr uint16_t kDeviceRoleRefused = 910;
inline constexpr uint16_t kNoSuchGroup = 909;
// Questions before another group (LD) is loaded into an allocation form
// whose allocation was changed: Yes stores it, No discards it.
inline constexpr uint16_t kStoreGroupAllocation = 950;
inline constexpr uint16_t kStoreLdAllocation = 951;

// The bus configurator session, its menus and its field editor.
// The fieldbus option of the controller configuration is off.
inline constexpr uint16_t kFieldbusOptionOff = 89;
// Leave a choice or a form without storing it? (kinds 8 and 9)
inline constexpr uint16_t kLeaveWithoutStoring = 349;
// The group has a master already: make this LD a master too?
inline constexpr uint16_t kMakeAnotherMaster = 886;
// The chosen directory holds no saved configuration.
inline constexpr uint16_t kNoSavedConfiguration = 906;
// Replace the configuration by the imported one?
inline constexpr uint16_t kReplaceByImport = 907;
// No device descriptions are available.
inline constexpr uint16_t kNoDescriptions = 908;
// The bus address (argument) is in use: replace the device?
inline constexpr uint16_t kAddressInUse = 913;
// The configuration has a management device already.
inline constexpr uint16_t kManagementDeviceExists = 919;
// Delete the LD's record? Delete the group? The device is in group
// (argument): remove it from its groups?
inline constexpr uint16_t kDeleteLdAllocation = 952;
inline constexpr uint16_t kDeleteGroup = 953;
inline constexpr uint16_t kRemoveFromGroups = 954;
// Leave the configurator and save the configuration?
inline constexpr uint16_t kLeaveBusConfigurator = 955;
// Delete all alarms?
inline constexpr uint16_t kDeleteAllAlarms = 974;
// The alarm is incomplete: delete it?
inline constexpr uint16_t kDeleteIncompleteAlarm = 510;
// The entry cannot be the Project LD.
inline constexpr uint16_t kNotProjectLd = 975;
// The command needs a logic device and an I/O group.
inline constexpr uint16_t kNeedsLdAndGroup = 976;
// The device-object editor: the last entry of the table is reached; the
// chosen directory holds no devobj.mfp.
inline constexpr uint16_t kLastDeviceObject = 979;
inline constexpr uint16_t kNoDeviceObjectFile = 980;
// A file (argument) cannot be created or changed: no access to it or to its
// directory.
inline constexpr uint16_t kNoAccess = 972;

// The online bus functions: the bus state of the device under the list
// cursor, one per bitmap test; the devices on the bus that are not
// configured (argument: their addresses, at most 24 characters).
inline constexpr uint16_t kBusStateActiveUngrouped = 890;
inline constexpr uint16_t kBusStateReported101 = 891;
inline constexpr uint16_t kBusStateOnly102 = 892;
inline constexpr uint16_t kBusStateNotReported = 893;
inline constexpr uint16_t kBusStateFlagged104 = 894;
inline constexpr uint16_t kUnexpectedDevices = 895;
// Setting a device's address: refusals, progress, the job's end and the
// status it reports (each status named by its number).
inline constexpr uint16_t kNoMissingDevice = 472;
inline constexpr uint16_t kProjectLdNotManagement = 473;
inline constexpr uint16_t kNotMissingDevice = 474;
inline constexpr uint16_t kAddressDeviceFound = 475;
inline constexpr uint16_t kAddressSet = 476;
inline constexpr uint16_t kAddressNotSet = 477;
inline constexpr uint16_t kAddressStatus1 = 478;
inline constexpr uint16_t kAddressStatus2 = 479;
inline constexpr uint16_t kAddressStatus3 = 466;
inline constexpr uint16_t kAddressStatus4 = 467;
inline constexpr uint16_t kAddressStatus5 = 468;
inline constexpr uint16_t kAddressStatus262 = 454;
inline constexpr uint16_t kAddressStatus263 = 455;
inline constexpr uint16_t kAddressStatus264 = 462;
inline constexpr uint16_t kAddressJobAbnormal = 469;

inline constexpr uint16_t kBusMessages[] = {kBusDataInconsistent, kBusImageDamaged,     kAddFileVersion,
                                            kGenerationNoManagementDevice, kGenerationNoProjectLd,
                                            kAddFileLength,       kAddFileOperation,    kBusDataTooLong,
                                            kServerClassChannel,  kFieldInputRefused,   kAlreadyInList,
                                            kDeviceRoleRefused,   kNoSuchGroup,         kStoreGroupAllocation,
                                            kStoreLdAllocation,   kNoDeviceConfigured,
                                            kFieldbusOptionOff,   kLeaveWithoutStoring, kMakeAnotherMaster,
                                            kNoSavedConfiguration, kReplaceByImport,    kNoDescriptions,
                                            kAddressInUse,        kManagementDeviceExists, kDeleteLdAllocation,
                                            kDeleteGroup,         kRemoveFromGroups,    kLeaveBusConfigurator,
                                            kDeleteAllAlarms,     kNotProjectLd,        kNeedsLdAndGroup,
                                            kDeleteIncompleteAlarm, kLastDeviceObject,  kNoDeviceObjectFile,
                                            kUntestedOutputInfo,  kMarkUntestedOutput,  kPageLine,
                                            kPageQuestion,        kSaveAnywayQuestion,  kNoAccess,
                                            kBusStateActiveUngrouped, kBusStateReported101, kBusStateOnly102,
                                            kBusStateNotReported, kBusStateFlagged104,  kUnexpectedDevices,
                                            kNoMissingDevice,     kProjectLdNotManagement, kNotMissingDevice,
                                            kAddressDeviceFound,  kAddressSet,          kAddressNotSet,
                                            kAddressStatus1,      kAddressStatus2,      kAddressStatus3,
                                            kAddressStatus4,      kAddressStatus5,      kAddressStatus262,
                                            kAddressStatus263,    kAddressStatus264,    kAddressJobAbnormal};

}  // namespace msg

namespace help {

// Why the bus data can be too long and what helps (with message 957).
inline constexpr uint16_t kBusDataTooLong = 7265;

// The table and form views, chosen by the table preparation: the
// management device, the logic devices, the I/O devices as a table and as
// a form, and the table of one I/O device's inputs and outputs.
inline constexpr uint16_t kManagementDeviceView = 7600;
inline constexpr uint16_t kLogicDeviceView = 7601;
inline constexpr uint16_t kIoDeviceTable = 7602;
inline constexpr uint16_t kIoDeviceForm = 7603;
inline constexpr uint16_t kIoPointTable = 4000;
// The device-object table editor.
inline constexpr uint16_t kDeviceObjectEditor = 7612;
// The pages of the 8-input/8-output device, by their form numbers: the
// separation, the outputs, the test pulses of a split device, of an
// unsplit device and of a device split at input 0.
inline constexpr uint16_t kSeparationPage = 4001;
inline constexpr uint16_t kOutputsPage = 4002;
inline constexpr uint16_t kSplitTestPulsePage = 4003;
inline constexpr uint16_t kTestPulsePage = 4004;
inline constexpr uint16_t kChannelBTestPulsePage = 4005;
// The pages of the 16-input device: the A/B-allocation before it is added,
// its test pulses with the A/B-allocation, its X3/X4 terminal blocks.
inline constexpr uint16_t kAllocationPage = 4011;
inline constexpr uint16_t kInputTestPulsePage = 4012;
inline constexpr uint16_t kTerminalBlocksPage = 4015;
// While questions 951 (an LD's groups) and 950 (a group's members) are
// asked.
inline constexpr uint16_t kStoreLdAllocation = 7260;
inline constexpr uint16_t kStoreGroupAllocation = 7261;

// The bus configurator session: one help per view (kViewHelpBase + the
// view; view 9, the form view, shows kFormHelpBase + its content kind,
// the address form's text serving the view as a whole).
inline constexpr uint16_t kViewHelpBase = 7310;
inline constexpr uint16_t kFormHelpBase = 7330;
inline constexpr uint16_t kFormViewHelp = 7333;
inline constexpr uint16_t kViewHelps[] = {7310, 7311, 7312, 7313, 7314, 7315, 7316, 7317, 7318, 7320, 7321};
inline constexpr uint16_t kFormHelps[] = {7332, 7333, 7334, 7335, 7336};
inline constexpr uint16_t kBusLoadTable = 7240;
// While the questions are asked: 886, 953, 952, 954, 913, 349, 907, 955,
// 974.
inline constexpr uint16_t kMakeAnotherMaster = 7254;
inline constexpr uint16_t kDeleteGroup = 7262;
inline constexpr uint16_t kDeleteLdAllocation = 7263;
inline constexpr uint16_t kRemoveFromGroups = 7264;
inline constexpr uint16_t kAddressInUse = 7271;
inline constexpr uint16_t kLeaveWithoutStoring = 7272;
inline constexpr uint16_t kReplaceByImport = 7273;
inline constexpr uint16_t kLeaveBusConfigurator = 7274;
inline constexpr uint16_t kDeleteAllAlarms = 7275;
// The alarm page: its code row, device address and alarm input lines
// (7221 + the form line), and question 510.
inline constexpr uint16_t kAlarmCodeRow = 7225;
inline constexpr uint16_t kAlarmAddress = 7227;
inline constexpr uint16_t kAlarmInput = 7228;
inline constexpr uint16_t kDeleteIncompleteAlarm = 7226;
// A value typed into a field shows kValueEntryBase + the field code.
inline constexpr uint16_t kValueEntryBase = 7400;
inline constexpr uint16_t kValueEntryHelps[] = {7402, 7419, 7420, 7421, 7422, 7423, 7433,
                                                7452, 7456, 7457, 7518, 7519, 7521};

// The bus documentation written as an HTML file (main menu "Documentation").
inline constexpr uint16_t kBusDocumentation = 1098;

// The reply views of the online bus functions: a device's error stack,
// its identification, the bus diagnostics.
inline constexpr uint16_t kDeviceErrorStack = 7301;
inline constexpr uint16_t kDeviceIdentification = 7302;
inline constexpr uint16_t kBusDiagnostics = 7303;

inline constexpr uint16_t kBusHelp[] = {kBusDataTooLong, kManagementDeviceView, kLogicDeviceView, kIoDeviceTable,
                                        kIoDeviceForm,   kIoPointTable,         kStoreLdAllocation,
                                        kStoreGroupAllocation, kBusLoadTable,      kMakeAnotherMaster,
                                        kDeleteGroup,          kDeleteLdAllocation, kRemoveFromGroups,
                                        kAddressInUse,         kLeaveWithoutStoring, kReplaceByImport,
                                        kLeaveBusConfigurator, kDeleteAllAlarms,     kAlarmCodeRow,
                                        kAlarmAddress,         kAlarmInput,          kDeleteIncompleteAlarm,
                                        kDeviceObjectEditor,   kSeparationPage,      kOutputsPage,
                                        kSplitTestPulsePage,   kTestPulsePage,       kChannelBTestPulsePage,
                                        kAllocationPage,       kInputTestPulsePage,  kTerminalBlocksPage,
                                        kBusDocumentation,     kDeviceErrorStack,    kDeviceIdentification,
                                        kBusDiagnostics};

}  // namespace help
