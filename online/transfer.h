// Inside the online functions: the steps of the block transfer to and from
// the controller behind menus 14 and 15, open to their tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct BlockContext;
struct EditorTables;
struct RequestContext;
struct SessionRecord;

// The image buffer of one block as it is sent or loaded: 4096 bytes.
inline constexpr uint32_t kBlockImageBytes = 4096;
using BlockImageBuffer = std::array<uint16_t, kBlockImageBytes / 2>;

// Reading a block file's image (file header skipped) into the buffer.
enum class BlockFileRead { Ok, NotOpened, Short, TooLong, BadMagic, BadCheck };
// Ok with bytes = 4 x header word 9; TooLong when word 9 is below the
// header or takes the image past the buffer (nothing is read beyond it).
BlockFileRead readBlockFileImage(const std::string& path, BlockImageBuffer& image, uint32_t& bytes);
// A data block of the context laid out as in its file (header, type table,
// data) into the buffer; false when its length word does not fit.
bool buildDataBlockImage(const BlockContext& context, BlockImageBuffer& image);

// 1 when a standard controller's program memory is an EPROM (request 82,
// byte 1 = 2, 4, 6 or 8); 0 otherwise, for a failed request and for a
// fail-safe program.
uint16_t controllerHasEprom(uint8_t* stateBuffer, RequestContext& context);

// Menu 14's functions: 1, 0, or the main-menu command of an Alt hotkey.
uint16_t transferBlocksOfType(uint8_t* stateBuffer, uint16_t typeCode, RequestContext& context);
uint16_t transferAllBlocks(BlockContext& context, uint8_t* stateBuffer, RequestContext& request);
uint16_t sendAllProjectBlocks(uint8_t* stateBuffer, RequestContext& context);
// typeCode 0xFFFF deletes every block.
uint16_t deleteControllerBlocks(uint8_t* stateBuffer, uint16_t typeCode, RequestContext& context);
uint16_t writeBlockToController(uint16_t mode, EditorTables& tables, BlockContext& context,
                                uint8_t* stateBuffer, RequestContext& request);
// Sends one block file (path) with its questions and messages: 0 only when
// the write request failed, 1 otherwise (sent, skipped or refused).
uint16_t sendBlockFile(uint8_t* stateBuffer, const uint16_t* directoryIndex, const char* path,
                       RequestContext& context);
// Sends one block file without questions: 0, or the message number of the
// failure.  DB0-DB3 and DB6-DB9 are passed over (0).
uint16_t sendProjectBlock(const char* blockName, const char* path, RequestContext& context);

// The failures of "All blocks in the project".
struct TransmissionError {
    uint8_t type = 0;
    uint8_t number = 0;
    uint16_t message = 0;
};
inline constexpr int kMaxTransmissionErrors = 1280;
struct TransmissionErrorList {
    std::array<TransmissionError, kMaxTransmissionErrors> entries{};
    uint16_t count = 0;
};
// Appends a failure; nothing beyond the list's 1280 entries.
void recordTransmissionError(TransmissionErrorList& list, const char* blockName, uint16_t message);
// The window's order: OB, FB, PB, SB, DB, each by number.
bool compareErrorEntries(const TransmissionError& a, const TransmissionError& b);
// "OB003:" and from the 8th character the message text, which names the
// block where it names something.
void formatErrorLine(const TransmissionError& entry, char* line, size_t size);
// Sorts the list and shows it in its window until a key other than the
// moving keys: 1, or 0 when the window could not be made.
uint16_t showTransmissionErrors(TransmissionErrorList& list);

// Menu 15's functions.
// One block of the type chosen from the controller's directory into the
// editor: 1 loaded, 0 not, confirmSaveChanges' value, or a main-menu
// command.
uint16_t loadBlocksOfType(BlockContext& context, uint8_t* stateBuffer, uint16_t typeCode,
                          RequestContext& request);
// Every block of the controller into the project's block files: 1, or 0
// when the directory could not be read.
uint16_t loadAllBlocksToDisk(uint8_t* stateBuffer, RequestContext& context);
// One controller block into its project block file: 1 written, 0 skipped.
uint16_t loadBlockToDisk(uint16_t typeCode, uint16_t number, RequestContext& context);

// The limits a block read from the controller must keep before it is
// used: word 9 x 4 within the received bytes, a program block from the
// header to 521 units, a data block with at most 256 type-table and 512
// data units.  true when it keeps them.
bool isLoadableBlock(const uint8_t* controllerImage, size_t received);
// Places a checked image in the controller's order into the context: a
// data block's header turned, its type table into the per-statement text
// area and its data behind the header; any other block turned whole.
void placeControllerBlock(BlockContext& context, const uint8_t* controllerImage);

// What readBlockFromController and fillCallLabelsFromController do unless
// a test put other functions in g_onlineStandIns.
uint16_t readControllerBlockCopy(BlockContext& context, RequestContext& request);
void fillCallLabelsOfBlock(BlockContext& context, RequestContext& request);

// The steps of the call labels: the next block call from index on (below
// word 9): 1 with index on it, or 0; the labels of one call from the called
// block in the controller: 1 with index behind its last parameter, or 0;
// the block's own labels from its comment files.
uint16_t findNextCall(const BlockContext& context, int16_t& index);
uint16_t readCalledBlock(BlockContext& context, int16_t& index, uint8_t* buffer,
                         RequestContext& request);
void fillLabel(BlockContext& context, SessionRecord& session);
