// Inside the online functions: the pieces of the controller information
// screens (error stack, system configuration, directory, hardware registry)
// that the screens share and that their tests reach one by one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "online/records.h"

struct BusErrorStack;

namespace info {

// ---------------------------------------------------------------------------
// Numbered texts read through their mode-2 index (the module texts)
// ---------------------------------------------------------------------------

inline constexpr char kModuleTextName[] = "JEBKS.TXT";
inline constexpr char kModuleIndexName[] = "JEBKS.IND";
// At most this many bytes are read at a text's offset.
inline constexpr int kNumberedTextRead = 80;

// The text of the number from the text file and its index in the program
// directory into text (kNumberedTextRead + 1 bytes): true when found.  The
// pair stays open for the next call and is opened anew only for another
// pair.  A missing, damaged or foreign index, or an offset outside the
// text, is "not found".
bool lookupNumberedText(const char* textName, const char* indexName, uint16_t number, char* text);
// Closes the pair kept open.
void closeNumberedText();

// ---------------------------------------------------------------------------
// Hardware registry
// ---------------------------------------------------------------------------

// Characters of a module text and of a fail-safe module's name shown.
inline constexpr int kModuleTextShown = 14;
inline constexpr int kModuleNameShown = 12;
// The module list of the catalogue (section 1) for the compiler's largest
// catalogue: its head and 799 entries.
inline constexpr size_t kModuleSectionBytes = 4 + 799 * 22;

// The text of a standard module's word into text (kModuleTextShown + 1
// bytes), as the registry shows it: the text of word & 0xFF80 cut to 14
// characters, or "@-" and the number in five digits when it has none.
// `previous` carries the last number looked up and its text from one
// position to the next: the same number is not looked up again, and 0xFF80
// repeats the text before.  Empty for an empty position.
struct ModuleTextMemory {
    uint16_t number = 0;
    char text[kModuleTextShown + 1] = {};
};
void standardModuleText(uint16_t word, ModuleTextMemory& previous, char* text);
// The name of a fail-safe module's identification pair from the module
// list (section 1 of the catalogue, `bytes` long) into name (13 bytes): the
// name cut to 12 characters, or "@@-" id1 "." id2 in hexadecimal when the
// list does not hold the pair with a name.  Empty for the pair 0, 0.
void failSafeModuleName(const uint8_t* section, size_t bytes, uint16_t id1, uint16_t id2,
                        char* name);

// ---------------------------------------------------------------------------
// System configuration
// ---------------------------------------------------------------------------

// One mark of a mask: where, and its text.
struct Mark {
    int16_t column = 0;
    int16_t row = 0;
    char text[10] = {};
};
// The memory-size tables.
enum class SizeTable { Standard, FailSafe, StandardOfFailSafe };
// The mark of a memory-size code 1..31; false for any other code.
bool memorySizeMark(SizeTable table, int code, Mark& mark);
// The marks of the state byte (byte 2 of request 83) on the mask of the
// program kind: the controller's state, the control (standard) and the
// battery.  The number of marks written into marks (at most 3).
int stateMarks(bool failSafe, uint8_t state, Mark* marks);
// "  005  ", or "  ---  " for 0xFFFF, into text (8 bytes).
void formatValue(uint16_t value, char* text);

// ---------------------------------------------------------------------------
// Error stack
// ---------------------------------------------------------------------------

inline constexpr int kErrorStackRecordBytes = 10000;
inline constexpr int kErrorEntryBytes = 8;
inline constexpr int kErrorEntries = 128;  // in a reply of 1026 bytes
inline constexpr int kErrorPreambleBytes = 20;
inline constexpr int kErrorItemBytes = kErrorPreambleBytes + kErrorEntries * 10;
// Behind the items: the text area, the line table at this distance and the
// output at this distance.
inline constexpr int kErrorLineTableAt = 2000;
inline constexpr int kErrorOutputAt = 6000;

// The entries of a stack reply that are shown: entry `first` down to entry
// 0 (none when first is -1).
struct ErrorStackSelection {
    int count = 0;     // entries in the reply
    int empty = 0;     // empty entries at its end (entry 0 never counts)
    int withheld = 0;  // entries left out above the filled ones
    int first = -1;
};
ErrorStackSelection selectErrorEntries(const uint8_t* reply, int received, uint16_t withheld);
// The decoder's item list of the shown entries into items (capacity
// bytes): the preamble and per entry w0, w1, the count of detail bytes and
// the details.  Its length, or 0 when it does not fit.
int buildErrorStackItems(const uint8_t* reply, const ErrorStackSelection& selection, uint8_t* items,
                         size_t capacity);
// Where the record's areas lie: the offsets from the record's start.
struct ErrorStackLayout {
    size_t items;        // behind the record's fixed head
    size_t textArea;     // behind the largest item list
    size_t lineTable;
    size_t output;
    size_t outputBytes;  // from the output to the record's end
};
ErrorStackLayout errorStackLayout(size_t itemBytes);

// ---------------------------------------------------------------------------
// The screens behind the codes
// ---------------------------------------------------------------------------

// The directory: the 32 bytes of request 25 (null when no linked program
// was found) for a fail-safe program.
struct DirectoryEntry {
    uint16_t word0 = 0;         // type byte (low) and number (high)
    uint8_t name[8] = {};       // header words 10-13 as received
    uint8_t stamp[4] = {};      // header words 6-7 as received
};
uint16_t showControllerDirectory(uint16_t options, const DirectoryEntry* entries, int count,
                                 uint8_t freePercent, const uint8_t* linkedProgram);
uint16_t showSystemConfiguration(uint8_t* replyBuffer, RequestContext& context);
uint16_t showHardwareRegistry(uint8_t* replyBuffer, RequestContext& context);

}  // namespace info
