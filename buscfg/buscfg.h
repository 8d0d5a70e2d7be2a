// Fieldbus configurator: the bus model and its configuration files, device
// descriptions, the configurator windows, the configuration test and bus
// load, the generated bus data, the bus documentation and the diagnostics.
//
// This face holds what other folders call and the records that the
// configurator's parts share; the bus model itself, the device cursor and
// the list queries are the folder's own (buscfg/model.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "online/records.h"

struct SessionRecord;
struct BusDeviceMasks;
struct DeviceCursor;
struct BusView;
struct BusSession;
class BusConfigModel;

// Summary of the project's saved bus configuration (264 bytes), as
// readSavedBusConfig fills it.  The four words of the head, then the words
// of the mode:
//   mode 1 and 0x11: modeWords[0] is tableBytes, 128 when the image carries
//     the 64-word alarm table, else 0;
//   mode 2: 64 pairs, one per bus address 32..95 (modeWords[2 (a - 32)]
//     channel A, [2 (a - 32) + 1] channel B): the untested outputs of the
//     address's controller-data entry, 0 for an address without entry.
// Mode 0x11 has a longer form in a caller's buffer (bus summary bytes, see
// readSavedBusConfig below).
struct KnfSummary {
    uint16_t error = 1;          // 0: the saved configuration was read
    uint16_t formatMark = 0;     // 0x300 | low byte of the image's format word; 0 without section
    uint16_t busParameter3 = 0;  // the configuration-test bits; 0 without section
    uint16_t sectionBytes = 0;   // bytes of the controller-data section, 0 when there is none
    uint16_t modeWords[128] = {};
};
static_assert(sizeof(KnfSummary) == 264);
inline constexpr int kTableBytesWord = 0;  // modeWords index of tableBytes (modes 1, 0x11)

// The one summary record of the run.
extern KnfSummary g_busSummary;

// The bus configurator's own summary of the configuration, 16 bytes, kept in
// the project settings file.
inline constexpr int kBusConfigSummaryBytes = 16;
extern uint8_t g_busConfigSummary[kBusConfigSummaryBytes];

// Modes of readSavedBusConfig.
inline constexpr int16_t kBusSummarySizes = 1;     // the head and tableBytes
inline constexpr int16_t kBusSummaryUntested = 2;  // the head and the untested-output pairs
inline constexpr int16_t kBusSummaryData = 0x11;   // the head, the section and the table
// The mode-0x11 form in a byte buffer, words low byte first: the head of
// five words (error, formatMark, busParameter3, sectionBytes, tableBytes),
// then the controller-data section (sectionBytes bytes: its 64-word offset
// table and its 13-word entries), then the 64-word alarm table when
// tableBytes is 128.  A caller allocates kBusSummaryHeadBytes + 2 +
// sectionBytes + tableBytes bytes, as mode 1 gave them.
inline constexpr size_t kBusSummaryHeadBytes = 10;

// Reads the summary of the project's saved bus configuration (unless bit 1
// of the controller parameters' flags word says the project has no bus
// configuration).  With a mode whose low four bits are not 0 the summary's
// error becomes 1 when the file is missing or invalid; mode 2 also fills
// the pairs.  0 or 1 as the summary's error.
int16_t readSavedBusConfig(int16_t mode, KnfSummary& summary, SessionRecord& session);
// The same into a byte buffer of `capacity` bytes in the layout above (mode
// 0x11); nothing is written past the capacity.
int16_t readSavedBusConfig(int16_t mode, uint8_t* buffer, size_t capacity, SessionRecord& session);

// The summaries come from this function: it fills `capacity` bytes at
// `buffer` in the byte layout of the mode (the KnfSummary fields in order
// for modes 1 and 2, the bus summary bytes for 0x11) and gives the error
// word.  By default it reads the project's "KR_LNK.KNF"; tests put another
// here to hand in summaries without a file.
struct BusSummaryStandIns {
    int16_t (*readSavedBusConfig)(int16_t mode, uint8_t* buffer, size_t capacity, SessionRecord& session);
};
extern BusSummaryStandIns g_busSummaryStandIns;

// ---------------------------------------------------------------------------
// The working and saved configuration files
// ---------------------------------------------------------------------------

// Flags of copyBusConfigFiles.  Bits 13-15 choose the pair: 0 the bus image
// ("KR_LNK.KN0" / "KR_LNK.KNF"), 0x2000 "ADD.KN0" / "ADD.KNF", 0x4000
// "KOMMENT.AN0" / "KOMMENT.ANW", 0x8000 "MFP.KN0" / "MFP.KNF" (of several
// bits the first in this order).
inline constexpr uint16_t kBusFilesToWorking = 0x1;  // saved to working, else working to saved
inline constexpr uint16_t kBusFilesCompare = 0x2;    // compare instead of copying
inline constexpr uint16_t kBusFilesDelete = 8;       // delete the working set
inline constexpr uint16_t kBusPairAdd = 0x2000;
inline constexpr uint16_t kBusPairComments = 0x4000;
inline constexpr uint16_t kBusPairMfp = 0x8000;
// Results of copyBusConfigFiles besides 0 (done, or equal).
inline constexpr uint16_t kBusFilesReadError = 2;
inline constexpr uint16_t kBusFilesNothingRead = 3;
inline constexpr uint16_t kBusFilesNoSource = 4;  // also when neither file opens
inline constexpr uint16_t kBusFilesNoTarget = 5;  // missing, write-protected or not written
inline constexpr uint16_t kBusFilesDiffer = 12;

// Copies one file of a pair over the other (through a new file that
// replaces the target only when complete, so that a failed copy leaves the
// target as it was), compares the two, or with kBusFilesDelete deletes the
// six files of the working set ("MFP.KN0", "KOMMENT.AN0", "ADD.KN0",
// "KR_LNK.KN0", "KR_LNK.KN1", "KR_LNK.KN2"; the result is then 0).  Files
// are found in the project directory whatever the case of their names.
uint16_t copyBusConfigFiles(uint16_t flags, SessionRecord& session);

// ---------------------------------------------------------------------------
// The bus operand tests
// ---------------------------------------------------------------------------

// Selector bits of isBusIoOperand: the operand areas that count.
inline constexpr uint16_t kBusIoInputs = 0x1;      // area 0x20, E
inline constexpr uint16_t kBusIoOutputs = 0x2;     // area 0x30, A
inline constexpr uint16_t kBusIoPeriphery = 0x4;   // area 0x60, P

// 1 when the statement's operand (its code and operand words) is an input
// (selector bit 0x1), output (0x2) or peripheral (0x4) bit, byte or word of
// a bus address 32..95 and covers an untested output of it in the mode-2
// summary; else 0.  The session's summary is used, or the run's
// (g_busSummary) without a session.
int16_t isBusIoOperand(uint16_t selector, uint16_t code, uint16_t operand, SessionRecord* session);

// Query kinds of isBusOperand (bits 8-13 of the query).
inline constexpr uint16_t kBusQueryInputs = 0x0500;
inline constexpr uint16_t kBusQueryOutputs = 0x0600;
inline constexpr uint16_t kBusQueryUntested = 0x1200;
inline constexpr uint16_t kBusQueryChannelB = 0x0080;

// The mask of the I/O points of a kind (query bits 8-13) that the saved
// bus configuration gives a bus address (bits 0-6) and channel (bit 7, B)
// in the bus summary bytes of mode 0x11; 0 when there are none, and for
// anything that lies outside the summary's section.
uint16_t isBusOperand(uint16_t query, const uint8_t* summary);

// A message of the message file (at most 1000 bytes; nothing is shown
// and 0xFFFF given when it has no text) as a framed block of lines of at
// most `width` characters (wrapTextLines) with a title.  Flags: bits 9-10
// the colours of text and frame (0 the passive-editor colour, 0x200 10 and
// 19, 0x400 116 and 30, 0x600 78 and 8); 0x100 the block at column 4, else
// at column 75 - width; its top row is 19 - the number of lines.  With
// 0x800 a window of its own (frame style 2 with 0x1000, else 1; message
// 902 when it cannot be made, and 0xFFFF), the title centred between
// blanks in its top frame line; without 0x800 the title and the lines are
// written at that place into the window whose handle is the flags' low
// byte.  With a question number that question is asked (kind 4 with flag
// 0x2000, else kind 5), the window of its own closed and the answer given;
// otherwise the window's handle is given and the window stays.
uint16_t showMessageWindow(uint16_t flags, uint16_t message, uint16_t question, uint16_t width,
                           const char* title);

// showMessageWindow notes its call and runs this function: by default the
// message window itself.  Tests put another function here to see how a
// caller treats the answers without a window.
struct BusStandIns {
    uint16_t (*showMessageWindow)(uint16_t flags, uint16_t message, uint16_t question,
                                  uint16_t width, const char* title);
};
extern BusStandIns g_busStandIns;

// ---------------------------------------------------------------------------
// The controller's bus bitmaps
// ---------------------------------------------------------------------------

// The controller's view of the bus, as the online session reads it for the
// bus configurator.  Every bitmap has 8 bytes, bit j of byte k standing for
// bus address 32 + 8k + j.  The offsets are fixed: the reply of request 110
// is laid into bytes 52-87 as one block.
//   0       the one byte that the bus requests send
//   1       any-unexpected flag
//   2       error bits of the last bitmap read
//   3       number of missing devices
//   4-51    the controller identification (reply of request 109)
//   52-59   bitmap of request 104 (stored inverted)
//   60-67   bitmap of request 103: devices the controller reports active
//   68-75   bitmap of request 101 (stored inverted)
//   76-83   bitmap of request 102 (stored inverted)
//   84-87   status of request 108
//   88-95   configured devices
//   96-103  unexpected devices
//   104-111 missing devices
struct BusDeviceMasks {
    static constexpr int kSendDatum = 0;
    static constexpr int kAnyUnexpected = 1;
    static constexpr int kErrorBits = 2;
    static constexpr int kMissingCount = 3;
    static constexpr int kIdentification = 4;
    static constexpr int kIdentificationBytes = 48;
    static constexpr int kBitmap104 = 52;
    static constexpr int kBitmap103 = 60;
    static constexpr int kBitmap101 = 68;
    static constexpr int kBitmap102 = 76;
    static constexpr int kStatus108 = 84;
    static constexpr int kConfigured = 88;
    static constexpr int kUnexpected = 96;
    static constexpr int kMissing = 104;
    static constexpr int kBitmapBytes = 8;
    static constexpr int kBytes = 112;
    // Error bits (byte kErrorBits): the read of that bitmap or status failed.
    static constexpr uint8_t kRead101Failed = 0x02;
    static constexpr uint8_t kRead102Failed = 0x04;
    static constexpr uint8_t kRead103Failed = 0x08;
    static constexpr uint8_t kRead104Failed = 0x10;
    static constexpr uint8_t kRead108Failed = 0x20;
    uint8_t bytes[kBytes] = {};
};

// ---------------------------------------------------------------------------
// Records that the configurator's parts share
// ---------------------------------------------------------------------------

// A handler of a configurator view, called with the view and a request
// (negative numbers: draw, test a position, prepare, ...).
using BusViewHandler = uint16_t (*)(BusView& view, int16_t request);

// One window of the bus configurator: its place and size, its scrolling
// state, a packed cursor and its handler.
struct BusView {
    uint16_t helpNumber = 0;      // 0 = none
    uint16_t style = 0;           // flag bits of the view engine
    uint16_t slot = 0;            // index in the session's view table
    uint16_t viewKind = 0;        // form number / display mode, options, table and form bits, content kind (bits 12-15)
    uint8_t* sharedArea = nullptr;
    void* context = nullptr;      // the session, a table context or the form context
    uint8_t* content = nullptr;
    BusViewHandler handler = nullptr;
    int16_t lastKey = 0;          // 0x7FFF none yet, 0x7FFE idle time-out, 27 left by a hotkey
    uint16_t hotkeyCommand = 0;
    uint16_t cursor = 0;          // packed row and column
    uint16_t formMark = 0;
    uint16_t shownCursor = 0;     // 0x7FFF none
    int16_t contentWidth = 0;
    int16_t labelWidth = 0;
    int16_t valueWidth = 0;
    int16_t rows = 0;
    int16_t width = 0;
    int16_t fitWidth = 0;
    uint16_t position = 0;        // row * 256 + column
    uint16_t sizeLimit = 0;       // rows * 256 + width
    uint16_t openedPosition = 0;
    uint16_t openedSize = 0;
    int16_t firstLine = 0;
    int16_t endLine = 0;
    int16_t topLine = 0;
    int16_t bottomLine = 0;
    int16_t leftColumn = 0;
    int16_t drawFrom = 0;
    int16_t drawTo = 0;
    uint16_t markedCell = 0;
    int16_t contentRow = 0;
    int16_t previousTop = 0;
    uint16_t window = 0;          // 0x7FFF none
    uint8_t idleTimer[4] = {};    // hours, minutes, seconds, hundredths
    uint16_t idleKeyCount = 0;
};

// The catalogue of the loaded device descriptions, with the state of the
// add-device views and of the device pages.
struct DescriptionCatalogue {
    uint16_t modeWord = 0;        // bits 0-2 load pass, bits 4-7 device group being added
    BusSession* session = nullptr;
    uint8_t* dataArea = nullptr;  // the images, two zero bytes, the entries
    // Bytes of the data area: the measuring pass sets what loading needs,
    // and loading never writes past it.
    uint32_t dataCapacity = 0;
    uint8_t* addDeviceArea = nullptr;  // kCatalogueAddDeviceBytes; holds the usage table
    uint16_t imageOffset = 0;
    uint16_t definitionIndex = 0;
    uint16_t valuePosition = 0;
    uint16_t stringLengths = 0;
    uint16_t lastValueNumber = 0;
    uint16_t columnWidths[3] = {};  // MANUFACTURER, NAME, VERSION_DISPLAY
    uint16_t descriptionCount = 0;
    uint16_t entriesOffset = 0;
    uint16_t entriesEnd = 0;
    uint16_t commandWord = 0;
    uint16_t listCursor = 0;
    uint16_t activationWord = 0;
    uint16_t addressWord = 0;
    uint16_t allowedActivations = 0;
    uint16_t jobAddress = 0;      // the address job of the online functions
    uint16_t jobRetries = 0;
    bool jobReported = false;     // the job's outcome stands on the message lines
    uint16_t* formResult = nullptr;  // the form view's result record
    uint16_t changedWord = 0;
    uint16_t pageValues[8] = {};
};

// Bytes of the add-device area the catalogue points at.
inline constexpr uint16_t kCatalogueAddDeviceBytes = 368;

// The state of one run of the bus configurator, laid out and zeroed by its
// caller.
struct BusSession {
    uint16_t mode = 0;            // 0, 4, 5, 201, 202; an online function's code while it runs
    uint16_t flags = 0;           // 0x20 online, 0x40 open, 0x100 job pending, 0x200 from the controller
    int16_t formView = 0;         // 9 while the device form is active, 0x7FFF none
    uint16_t formViewWord = 0;
    uint16_t footLineWindow = 0;
    uint16_t currentView = 0;     // 0..11
    uint16_t pendingViewMask = 0; // bit n: view n to be opened or redrawn
    RequestContext request;
    uint8_t* workBuffer = nullptr;
    BusConfigModel* model = nullptr;
    DescriptionCatalogue* catalogue = nullptr;
    DeviceCursor* cursor = nullptr;
    BusView* views[16] = {};
    uint8_t* onlineWorkRecord = nullptr;  // the online caller's 72-byte work record
    uint8_t* replyBuffer = nullptr;
    BusDeviceMasks* deviceMasks = nullptr;
    uint16_t requestCode = 0;
    uint16_t replyCode = 0;
    uint16_t replyCapacity = 0;
    uint16_t sendLength = 0;
    uint16_t replyLength = 0;
};
// Flags of the bus session.
inline constexpr uint16_t kBusOnline = 0x20;         // the saved configuration, never written
inline constexpr uint16_t kBusOpen = 0x40;           // work buffer and foot line made
inline constexpr uint16_t kBusJobPending = 0x100;    // a job runs on the controller
inline constexpr uint16_t kBusFromController = 0x200;  // take the configuration from the controller
// The size of the online caller's work record.
inline constexpr int kBusWorkRecordBytes = 72;

// 1 when the bus configurator's views are to be drawn again.
extern uint16_t g_busRepaint;
// The reply code of the last bus request.
extern uint16_t g_busLastReplyCode;

// The bus configurator on the session's mode.
uint16_t busConfigSession(BusSession& session);
// The unexpected and missing devices of the masks, the any-unexpected flag
// and the missing count, from the bitmaps and the configured devices.
void computeDeviceMasks(BusDeviceMasks& masks);

// ---------------------------------------------------------------------------
// The error stack of a bus device or of the controller
// ---------------------------------------------------------------------------

// The context of decoding an error stack into display lines.  The caller
// keeps it, usually at the head of one block that also holds the stack data
// and the areas the pointers name; `end` is one behind that block, and the
// decoder writes nothing at or beyond it.
struct BusErrorStack {
    uint16_t lineWidth = 0;     // width of a display line (77)
    // Bit 0 second attempt (key bit 7 inverted), 0x100 keep the line breaks
    // of the texts, 0x10 and 0x20 while a text with line breaks is laid out.
    uint16_t options = 0;
    uint16_t codeWord = 0;      // the three words of the current entry
    uint16_t stationWord = 0;
    uint16_t paramCount = 0;
    uint16_t textKey = 0;
    uint16_t position = 0;      // byte offset of the current entry in the data
    uint16_t skipped = 0;       // bytes skipped before it
    uint16_t entryLength = 0;   // 6 plus its parameter bytes, 0 when none was found
    uint16_t dataLength = 0;
    uint8_t* data = nullptr;    // the error stack
    uint16_t textLength = 0;
    char* textBuffer = nullptr; // the index block (600 bytes), then the text (1400)
    uint16_t firstLine = 0;     // the lines of interest for lineKeys
    uint16_t lastLine = 0;
    uint16_t lineWords = 0;     // words used in the line table
    // Two words per line: 0x5C00 plus the line's length, then its offset in
    // the output.
    uint16_t* lineTable = nullptr;
    uint16_t outputPosition = 0;
    char* output = nullptr;     // the display text
    // The text key of each line of interest, firstLine first; may be none.
    // It has room for every line of interest that the line table can hold.
    uint16_t* lineKeys = nullptr;
    // The device's address word: 0x400 a logic device, 0x800 the controller;
    // both choose the fail-safe and the standard message files.
    uint16_t addressWord = 0;
    // Text and index of the first and of the second message file; -1 closed.
    int32_t files[4] = {-1, -1, -1, -1};
    uint8_t* end = nullptr;
};
// The length of a display line and the files of the controller's stack.
inline constexpr uint16_t kErrorStackLineWidth = 0x4D;
inline constexpr uint16_t kErrorStackControllerFiles = 0x0C00;
// A line-table word: this mark plus the line's length.
inline constexpr uint16_t kErrorLineMark = 0x5C00;

// Chooses and opens the message files of the context: 1 open, 0 not (every
// handle closed again).
uint16_t ukl_open_mess(BusErrorStack& context);
// Decodes the entry at `position`, appends its lines and moves `position`
// on; 1.
uint16_t formatBusErrorEntry(BusErrorStack& context);
// Mode 0 prepares a context over a bus session's reply, modes 1 and 2 close
// the message files (1 of the bus session's context, 2 of the BusErrorStack
// given), any other mode decodes the stack of the device the view selects.
uint16_t ukl_fstack(uint16_t mode, void* sessionOrContext, BusView* view);
inline constexpr uint16_t kDecodeSelectedDevice = static_cast<uint16_t>(-6);

// The context that ukl_fstack keeps for the bus session: prepared by mode 0
// over the session's reply, decoded by the other modes.  Its line table
// holds the lines of the stack shown in the error-stack view.
const BusErrorStack& busSessionErrorStack();

// ---------------------------------------------------------------------------
// The generated bus data for the controller
// ---------------------------------------------------------------------------

// The file the controller configurator takes the fieldbus DB's data from.
inline constexpr const char* kBusDataFileName = "KR_LNK.KN1";
// Results of generateConfigData besides 0 (a complete file written).
inline constexpr uint16_t kBusDataNoMemory = 1;     // no work area (message 900)
inline constexpr uint16_t kBusDataNoDevices = 2;    // no management device or no Project LD
inline constexpr uint16_t kBusDataNotWritten = 3;   // the file could not be written (message 319)
inline constexpr uint16_t kBusDataTooLong = 0x15;   // a section or a device too long (message 957)

// Generates "KR_LNK.KN1" in the session's project directory from its
// model: the 56-byte header, the data for the controller and behind it one
// 45-character listing line per data word.  The file is written into a
// temporary file beside it and takes the old one's place only when it is
// complete; on any result but 0 no "KR_LNK.KN1" is left at all.
uint16_t generateConfigData(BusSession& session);

// ---------------------------------------------------------------------------
// Blocks read from the controller
// ---------------------------------------------------------------------------

// The byte count of readControllerBlock that asks for the whole data.
inline constexpr uint16_t kWholeBlock = 0x7FFF;
// Result of readControllerBlock: the block came, but its header does not
// fit the bytes received, or its data would pass the data-out area.
inline constexpr uint16_t kControllerBlockDamaged = 8;

// Reads one block of the controller (request 11; identity: type byte high,
// number low) with a " Please wait : " step.  The header goes into
// `headerOut` in the workstation's order (as much of it as fits), the data
// (byteCount bytes, or all with kWholeBlock) into `dataOut`.  With
// kWholeBlock an area of at least 38 bytes also gets in word 18 the data
// length less twice the zero bytes (at most 7) in front of the data.  The
// reply goes into `replyBuffer` when it holds 3108 bytes, else into a buffer
// of its own.  0 when done; the request's failure (reported by the online
// layer); kControllerBlockDamaged, with nothing written, when the header or
// the size of the data does not fit.
uint16_t readControllerBlock(uint16_t identity, uint16_t byteCount, std::span<uint8_t> headerOut,
                             std::span<uint8_t> replyBuffer, std::span<uint8_t> dataOut, RequestContext& context);

// ---------------------------------------------------------------------------
// The documentation of the bus configuration
// ---------------------------------------------------------------------------

// Writes the documentation of the project's bus configuration (the working
// "KR_LNK.KN0" with its side files) as an HTML file into the directory of
// the controller configurator's project (g_configProject): the project's
// name, at most 8 characters, with ".HTM".  An existing file is replaced
// only after question 458 (and 970 when it is write-protected), and only
// whole: when it cannot be written the old file stays (message 972 or 325).
// Without a project path nothing is written or shown.
void writeBusDocumentationHtml();
