// Inside the console user interface: the scan record of the two catalogue
// indexes (modes 3 and 4), which the text-file indexer shares with the
// catalogue compilers, and the pieces of the indexer that its tests drive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/ui.h"

// Results of a rebuild inside the indexer.  buildSortedTextIndex maps them
// to its own 2, 3, 4.
enum IndexResult : uint16_t {
    kIndexDone = 0,
    kIndexReadError = 2,
    kIndexWriteError = 3,
    kIndexNoMemory = 4,
    kIndexNotFound = 5,      // text missing, empty or not to be opened
    kIndexNotCreatable = 6,  // the directory refuses the index
    kIndexBeyondLimits = 7,  // a fixed limit of the index format is exceeded
};

inline constexpr uint16_t kModuleCatalogueMagic = 0x7888;  // mode 3, "JEBKF.IND"
inline constexpr uint16_t kTypeCatalogueMagic = 0x7887;    // mode 4, "JEVKF.IND"
// The entry list of a catalogue: 800 records, 799 entries and the sentinel.
inline constexpr int kCatalogueRecords = 800;
inline constexpr int kCatalogueEntries = kCatalogueRecords - 1;
// The compilers keep file offsets in 16-bit signed words.
inline constexpr int32_t kCatalogueTextLimit = 32768;
// One entry is read through a window of this size.
inline constexpr int32_t kCatalogueWindow = 4096;

// One entry of a catalogue text as the scan found it.
struct CatalogueEntry {
    uint16_t number = 0;      // entry number (larger numbers give 0xFFFF)
    int32_t atOffset = 0;     // file offset of its '@'
    int32_t textOffset = 0;   // file offset of the first character after the number
};

// The scan record of one catalogue build.  abhilfe fills the entry list
// and opens the text; the compiler reads the entries one after the other
// through readCatalogueEntry (which keeps the check word running), appends
// the whole index to `output` with `head.size()` placeholder bytes at its
// start, and leaves the header and directory in `head`: abhilfe writes them
// last, over offset 0, and the file then goes to the disk in one piece.
struct CatalogueScan {
    int32_t textHandle = -1;
    const char* textPath = nullptr;  // the text as found; uinit4 names its work files after it
    int32_t textSize = 0;            // bytes scanned (a final Ctrl+Z left out)
    // In file order; the last element is the sentinel {0, end, end}, whose
    // offset is the end of the last entry.
    std::vector<CatalogueEntry> entries;
    uint16_t checkWord = 0;
    // The window: file offset, bytes in it (0: nothing loaded).
    int32_t windowOffset = 0;
    int32_t windowBytes = 0;
    uint8_t window[kCatalogueWindow] = {};
    std::vector<uint8_t> output;
    std::vector<uint8_t> head;

    uint16_t entryCount() const {
        return entries.empty() ? 0 : static_cast<uint16_t>(entries.size() - 1);
    }
};

// Scans the open text in fill mode into scan.entries (closed by the
// sentinel) and sets the check word to 0: 0, 2 read error, 7 more than 799
// entries or a text of 32768 bytes or more.
uint16_t scanCatalogueText(CatalogueScan& scan);
// Entry `entry` (0 .. N - 1) through the window: its bytes from the first
// character after its number up to the next entry's '@' (the last entry up
// to the sentinel's offset).  A window load continues the check word over
// the bytes it read.  0, or 2 for a read error or an entry longer than one
// window load.
uint16_t readCatalogueEntry(CatalogueScan& scan, uint16_t entry, const uint8_t*& text,
                            int32_t& length);

// The compilers of the module catalogue and the controller-type catalogue
// (ui/catalogues.cpp): 0 done, else the failure code of the indexer (2 read,
// 3 write, 6 a work file cannot be made, 7 a limit of the index exceeded).
uint16_t compileModuleCatalogue(CatalogueScan& scan);
uint16_t uinit4(CatalogueScan& scan);

// The whole index of the catalogue text open as `handle` (mode 3 modules,
// 4 controller types): the scan, the compiler, the header in front.  0, or
// the failure code.  abhilfe writes what it gives; the stamp tool reads the
// check word from it.
uint16_t buildCatalogue(int mode, int handle, const std::string& textPath,
                        std::vector<uint8_t>& out);
