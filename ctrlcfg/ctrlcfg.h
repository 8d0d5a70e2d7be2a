// Controller configurator: the configuration pages from controller type to
// start-up password, the page texts, the configuration checks, the reader of
// the module and controller-type catalogues, and the configuration data
// block.
#pragma once

#include <cstdint>

struct SessionRecord;
struct CommandWords;
struct RequestContext;

// ---------------------------------------------------------------------------
// The controller parameters
// ---------------------------------------------------------------------------

inline constexpr int kControllerSlots = 16;
inline constexpr uint8_t kUnusedSlot = 0xFF;
// Bit 1 of the flags word: the saved bus configuration is not read.
inline constexpr uint16_t kParamsNoBusConfig = 0x0002;

struct ControllerParameters {
    uint16_t controllerType = 0;
    uint16_t flags = 0;
    uint8_t slots[kControllerSlots] = {};  // kUnusedSlot: unused
    uint16_t value = 0;
};
static_assert(sizeof(ControllerParameters) == 22);

// The controller parameter area of 60 bytes: the parameters first.  The
// project settings reader clears the whole area before it fills them.
inline constexpr int kControllerParameterAreaBytes = 60;
struct ControllerParameterArea {
    ControllerParameters parameters;
    uint8_t further[kControllerParameterAreaBytes - sizeof(ControllerParameters)] = {};
};
static_assert(sizeof(ControllerParameterArea) == kControllerParameterAreaBytes);
extern ControllerParameterArea g_controllerParameterArea;
// The parameters of the area.
extern ControllerParameters& g_controllerParams;
void clearControllerParameterArea();

// ---------------------------------------------------------------------------
// Entry functions and the catalogue readers
// ---------------------------------------------------------------------------

// The controller configurator.  Word 0 of the command words is its entry
// code: 24 the configuration, 25 from the online session, 103 from the link
// report, 69 only the fieldbus part; it does not write the command words.
// 0, or the main-menu command of an Alt hotkey.
uint16_t konfig(SessionRecord& session, CommandWords& words);
// Mode 0 default values, mode 1 from the 40 bytes of the configuration data
// block, mode 2 into g_controllerParams completed from the catalogue.  0.
int16_t manageControllerParameters(int16_t mode, ControllerParameters& record,
                                   const uint8_t* source);
// Reads the compiled module catalogue "JEBKF.IND", or with code bit 0x10
// the controller-type catalogue "JEVKF.IND", or a piece of it, into the
// output.  0 done, 2 the catalogue could not be read.
uint16_t readConfigSection(uint16_t code, void* output, uint16_t argument);

// Where locateRecordField found a field in a loaded "JEVKF.IND" image.
struct RecordFieldCursor {
    const uint8_t* image = nullptr;
    uint32_t imageSize = 0;
    uint16_t start = 0;  // offsets of the field in the image
    uint16_t end = 0;
    uint16_t flags = 0;  // the record's flags word
};
// Field 1 the name and title (the V value when flag 0x0001 is set), fields
// 2-6 the C, D, B, S and G lists.  entry: the directory index + 8, or -2
// for the record found last.
uint16_t locateRecordField(uint16_t field, int16_t entry, RecordFieldCursor& cursor);
// 0 when the value lies in the number list between the two offsets, else 1.
uint16_t findValueInList(uint16_t value, uint16_t start, uint16_t end, const uint8_t* list);
// The value of one slot of a module record in a loaded "JEBKF.IND" image.
uint16_t lookupConfigWord(uint16_t code, uint16_t recordOffset, const uint8_t* image);

// ---------------------------------------------------------------------------
// What the online session uses
// ---------------------------------------------------------------------------

// The online session's request context while the session runs the
// configurator from its menu (code 25); null at every other time.
extern RequestContext* g_configOnlineRecord;

// 1 when the block file of the name ("DB002") in the project's directory
// opens for reading, else 0.
int16_t blockFileExists(const SessionRecord& session, const char* name);

// The controller's start-up password: mode 4 from the configurator, 5 for
// the online start (with a safety warning first).  0 when a password was
// taken (entered 1, value its 16-bit value), 1 otherwise (entered 0, value
// unchanged).
uint16_t startupPasswordDialog(uint16_t& entered, uint16_t& value, uint16_t mode);

// While the start-up password dialog is a placeholder, its call goes
// through this record; tests put a dialog of their own here.
struct ConfigStandIns {
    uint16_t (*startupPasswordDialog)(uint16_t& entered, uint16_t& value, uint16_t mode);
};
extern ConfigStandIns g_configStandIns;
