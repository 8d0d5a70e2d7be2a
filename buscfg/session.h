// The bus configurator session's own steps: reading the project's bus
// configuration into the session's model and saving the model back with
// its side files.  Only the fieldbus configurator and its tests use this
// header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct BusSession;
struct BusView;
class BusConfigModel;

// What reading a configuration file found.
enum class BusFileRead {
    Read,     // read whole, at most 30000 bytes, and valid
    Missing,  // no configuration yet: no such file, one that cannot be
              // opened, or one of fewer than 10 bytes (`image` empty)
    Refused,  // cannot be read whole, too long or damaged (message 318 shown)
};

// Reads the named configuration file of the session's project whole into
// `image` and checks it.  No file, a file that cannot be opened and a file
// of fewer than 10 bytes count as no configuration; a file that was opened
// but cannot be read whole, or of 10 bytes or more that fails the image
// check, is refused with message 318 and its name, so that it is never
// replaced by an empty or cut configuration.
BusFileRead readBusConfigFile(const BusSession& session, const char* name, std::vector<uint8_t>& image);

// Loads the project's working configuration ("KR_LNK.KN0", or the saved
// "KR_LNK.KNF" when the session is online) into the session's model: no
// configuration yet (readBusConfigFile) gives a fresh model.  False when the file was refused; the
// model is then not to be used and nothing is to be written.
bool loadBusConfig(BusSession& session);

// Saves the session's model: the three side files and the image as
// "KR_LNK.KN0" of the project, as one set.  Every file is first written
// whole beside the old one; the old files are replaced only when all are
// written, and a replacement that fails puts the files replaced before it
// back, so that a failed save leaves the old set as it was (message 319
// with the failing file's name).  A write-protected file refuses the save;
// an image the writer refuses (message 900) writes nothing; "ADD.KN0" of a
// version this program does not know is left as it is.  True when
// everything was written.
bool saveBusConfig(BusSession& session);

// For tests: when set, called with the path of each file of a save just
// before its replacement begins, so that a test can make the replacement
// of one file fail (plat::failReplaceFileAt).
extern void (*g_busSaveFileHook)(const std::string& path);

// The session's records, each allocated apart: the model's area, the
// device cursor and its text buffer, the description catalogue and its
// data, the add-device area.  openBusWork makes them, loads the device
// descriptions and the project's configuration, and hangs them on the
// session (its work buffer, model, cursor and catalogue); releaseBusWork
// frees them and clears those pointers.  0 when open; 1 when the records
// cannot be allocated (message 900) or the configuration file was refused
// (message 318), and then nothing is held.
uint16_t openBusWork(BusSession& session);
void releaseBusWork(BusSession& session);

// The bus configurator's calls without a window.  Mode 5 loads the model
// and gives 5: the caller uses the model and releases the records
// (releaseBusWork); when the configuration cannot be loaded it gives 5 with
// no model.  Mode 4 loads the model and the side files, generates the
// controller's bus data ("KR_LNK.KN1"), releases the records and gives 4,
// or the generator's non-zero result; 0 when the configuration cannot be
// loaded.  Neither writes "KR_LNK.KN0".
uint16_t runBusConfigWithoutWindow(BusSession& session);

// ---------------------------------------------------------------------------
// The interactive session's views
// ---------------------------------------------------------------------------

// Set-up word bits of initBusView.
inline constexpr uint16_t kSetupListHandler = 0x001;   // the device and group list
inline constexpr uint16_t kSetupTwoLineHeading = 0x002;  // contentRow 3 instead of 1
inline constexpr uint16_t kSetupFormHandler = 0x004;   // the catalogue and form views
inline constexpr uint16_t kSetupTableContext = 0x010;  // a table context is prepared

// Fills one view of the session: its handler by the set-up word (bit 0 the
// list, else bit 2 the forms, else the tables), viewKind from the set-up
// word's bits 8-11 (form number, into bits 0-3) and 4-7 (0x10 table view,
// 0x20 form view, into bits 8-11), contentRow, style, context, position,
// size limit and its content buffer; closed (no window), width 40, no key
// and no cursor shown yet.  With set-up bit 4 the context is a table
// context, which gets the view, the model, the session and the table data
// area for its cell texts.
void initBusView(uint16_t setupWord, uint16_t slot, BusSession& session, uint16_t style, void* context,
                 uint16_t position, uint16_t sizeLimit, std::span<uint8_t> tableData, std::span<uint8_t> content,
                 uint8_t* sharedArea, BusView& view);

// Opens the interactive session: allocates its records (the model, the
// cursor, the catalogue with the loaded device descriptions, the twelve
// views with their content buffers and table contexts, the shared scratch
// area), lays the views out for the screen's 25, 43 or 50 lines, loads the
// configuration (from the controller first when asked, else the project's
// file), puts the list's cursor and display mode back from
// g_busConfigSummary and opens the foot line.  0 when open (flag 0x40
// set); 1 when the records cannot be allocated (message 900), the
// configuration file was refused (message 318) or the foot line cannot be
// opened, and then nothing is held; 5 in mode 5 once the model is loaded.
uint16_t openBusConfig(BusSession& session);
// Closes what openBusConfig made: the foot line, every view's window, the
// records; flag 0x40 is cleared.
void closeBusConfig(BusSession& session);

// The soft-key bar (context and mask, F1 = 0x200 ... F10 = 0x001) and the
// help number of the session's current view in its present state.
struct BusSoftKeys {
    uint16_t context;
    uint16_t mask;
    uint16_t help;
};
BusSoftKeys busSoftKeys(const BusSession& session);

// The view that Esc in the properties view 3 returns to (1 to 4, else the
// list), kept beside view 3's table context; 0 for a session without the
// interactive records.
uint16_t propertiesReturnView(const BusSession& session);
void setPropertiesReturnView(BusSession& session, uint16_t view);

// The words of g_busConfigSummary that the offline session keeps: the
// list's cursor (word 0), its viewKind with the display mode (word 1) and
// its size limit (word 3).
inline constexpr int kSummaryListCursor = 0;
inline constexpr int kSummaryListKind = 1;
inline constexpr int kSummaryListSize = 3;
uint16_t busConfigSummaryWord(int word);
void setBusConfigSummaryWord(int word, uint16_t value);

// ---------------------------------------------------------------------------
// The online bus functions that the session reaches
// ---------------------------------------------------------------------------

// Steps of busOnlineStep.
inline constexpr uint16_t kOnlineShowStatus = 1;   // status of the device under the list cursor
inline constexpr uint16_t kOnlineErrorStack = 2;   // Enter on a device: read its error stack
inline constexpr uint16_t kOnlineRunFunction = 3;  // every pass: run the current function
inline constexpr uint16_t kOnlineReadMasks = 4;    // read the bus device masks
inline constexpr uint16_t kOnlineStartFunction = 5;  // from the " Display " menu
// Results of step 3 that the session acts on.
inline constexpr uint16_t kOnlineEndSession = 1;
inline constexpr uint16_t kOnlineLeave = 2;
inline constexpr uint16_t kOnlineNextView = 3;
inline constexpr uint16_t kOnlineListView = 5;

// One step of the online bus functions; its result.  These calls go to
// the functions named here, which tests may replace to script their
// results.
struct BusOnlineStandIns {
    uint16_t (*busOnlineStep)(uint16_t step, BusSession& session);
};
extern BusOnlineStandIns g_busOnlineStandIns;
uint16_t busOnlineStep(uint16_t step, BusSession& session);
// Rebuilds the session's model from the connected controller's DB002 and
// the fieldbus data blocks it names: 0 when done; 32767 when a block could
// not be read, or was damaged (message 885), or the model had no room
// (message 900).  The model is then incomplete and the session reads the
// configuration file instead.
inline constexpr uint16_t kControllerReadFailed = 32767;
uint16_t readBusConfigFromController(BusSession& session);
// The kind word of a device rebuilt from the controller, from the address
// word of its request (0xC00 the role, 0x1000 a group member with 0x200 its
// second side) and its previous kind word.
uint16_t controllerKindWord(uint16_t addressWord, uint16_t previousKind);
// Makes sure the device of the address word exists in the model and is in
// its display index: with flag 0x4000 only as a marker in the device table
// (bit 15 and its kind word; result 0), else as a record (44 bytes for an
// I/O device, 98 for a logic device), whose offset is the result.  0 also
// when there is no room.
uint16_t ensureControllerDevice(uint16_t addressWord, BusConfigModel& model);
