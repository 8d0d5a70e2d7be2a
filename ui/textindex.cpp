// Text-file indexes: the indexer `abhilfe`, which brings the indexes of the
// numbered text files up to date at start-up, the mode-2 index of any text
// file (`buildSortedTextIndex`), the stamp test of the two catalogues, and
// the small file functions that go with them.
//
// A numbered text file is read as bytes: every '@' begins an entry unless
// the next byte is '@' too (the pair is skipped); the decimal digits after
// it are the entry number, and the first byte that is not a digit begins
// the entry's text.  A Ctrl+Z as the very last byte is not scanned.
//
// Index files (all numbers little-endian, no padding):
//
//   mode 1, "JEMKX.IND"            offset  size
//     slot n = offset of the text     0    4 x 1200   u32 per entry number
//     of entry n, 0xFFFFFFFF none                     0 .. 1199
//
//   mode 2, "JEHKX.IND", "JEBKS.IND", "JEKL_*.IND", "JEKL_*.ABI", the
//   comment files of buildSortedTextIndex
//     count                           0    2          u16
//     records, sorted by number       2    6 x count  {u16 number, u32 offset}
//     (each number once: its last occurrence in the text)
//
//   modes 3 and 4, "JEBKF.IND" and "JEVKF.IND", the compiled module and
//   controller-type catalogues (laid out in full beside their compilers,
//   ui/catalogues.cpp)
//     magic word 0x7888 / 0x7887      0    2
//     check word                      2    2          the stamp of the text
//     N, entries                      4    2
//     ... header, directory closed by its sentinel, records
//
// Every index is built in memory and goes to the disk through
// plat::replaceFile (a temporary file beside it, flushed, renamed over the
// old one), so that a crash or a full disk leaves the old index whole.  Only
// a written index gets the text's times; equal times are what makes an
// index current at the next start.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "ui/textindex.h"
#include "ui/ui.h"

namespace {

// Pieces in which a text is scanned: abhilfe and buildSortedTextIndex.
constexpr int32_t kPieceSize = 4096;
constexpr int32_t kSortedPieceSize = 1024;
// An '@' this close to the end of a piece that is not the last one is
// left for the next piece, so that no number is cut by a piece boundary.
constexpr int32_t kCarryZone = 9;
constexpr uint8_t kCtrlZ = 0x1A;
// Spare records of the mode-2 entry array beyond the count.
constexpr int kSpareRecords = 2;
constexpr int kSortedSpareRecords = 4;
// At most this many entries of a remedy file wait for a text at one time.
constexpr uint32_t kMaxWaiting = 999;
// Entry numbers are counted up to this value; larger ones stay there.
constexpr uint32_t kNumberCap = 99999999;
// Offsets are u32 and 0xFFFFFFFF means "no entry" in mode 1.
constexpr int64_t kMaxIndexedText = 0xFFFFFFFELL;
constexpr uint32_t kMaxSortedRecords = 0xFFFF;
// The stamp test reads these bytes of the index and of the text.
constexpr int kIndexHeaderBytes = 10;
constexpr int kStampHeadBytes = 100;

// The file name tables: text and index, both in the program directory.
// Entries without an index name are files that get no index: the settings
// files and the template file, whose readers read them whole.
struct TextFileNames {
    const char* text;
    const char* index;
};
constexpr TextFileNames kTextFiles[] = {
    {"JEBKF.TXT", "JEBKF.IND"},    // 0  module catalogue (mode 3)
    {"JEBKS.TXT", "JEBKS.IND"},    // 1  module texts
    {"JEMKX.TXT", "JEMKX.IND"},    // 2  messages (mode 1)
    {"JEMKX.TXT", "JEMKX.IND"},    // 3
    {"JEHKX.TXT", "JEHKX.IND"},    // 4  help texts
    {"JEHKX.TXT", "JEHKX.IND"},    // 5
    {nullptr, nullptr},            // 6
    {nullptr, nullptr},            // 7
    {"JEVKF.TXT", "JEVKF.IND"},    // 8  controller-type catalogue (mode 4)
    {nullptr, nullptr},            // 9
    {"PV_KFS.SET", nullptr},       // 10 settings files
    {"PV_KST.SET", nullptr},       // 11
    {"PPROJEKT.SET", nullptr},     // 12
    {"PPROJEKT.SET", nullptr},     // 13
    {"JEZKX.TXT", nullptr},        // 14
    {"JEZKX.TXT", nullptr},        // 15
};
constexpr unsigned kTextFileCount = sizeof kTextFiles / sizeof kTextFiles[0];

// File index 31 of the code word: the bus message files.  Each has a
// remedy text, its name with "ABH" for the last three characters, indexed
// into the name with "ABI" there; its own index has "IND" there.
constexpr unsigned kBusMessageFiles = 31;
constexpr const char* kBusTexts[] = {"JEKL_DIO.TXT", "JEKL_FS.TXT", "JEKL_ST.TXT",
                                     "JEKL_MFP.TXT"};
// The remedy names are derived from the last three characters: a shorter
// name would be an internal error ("rinx3: abhilfe"); the table rules it out.
static_assert([] {
    for (const char* name : kBusTexts)
        if (std::char_traits<char>::length(name) < 4) return false;
    return true;
}());

// Windows-style error numbers of replaceFile() that say the directory
// refuses a new file, rather than that writing it failed.
constexpr int kErrNoFile = 2;
constexpr int kErrNoPath = 3;
constexpr int kErrDenied = 5;
constexpr int kErrWriteProtected = 19;

// --- small helpers ---

// A block from the program's allocator, freed at the end of the scope.
class Allocation {
public:
    explicit Allocation(size_t bytes) : block_(plat::allocateZeroed(bytes)) {}
    ~Allocation() { plat::freeMemory(block_); }
    Allocation(const Allocation&) = delete;
    Allocation& operator=(const Allocation&) = delete;
    explicit operator bool() const { return block_ != nullptr; }
    template <typename T>
    T* as() const { return static_cast<T*>(block_); }

private:
    void* block_;
};

// Reads up to count bytes, going on after short reads: the bytes read, or
// -1 when a read reports an error.
int readUpTo(int handle, uint8_t* buffer, int count) {
    int done = 0;
    while (done < count) {
        const int n = plat::fileRead(handle, buffer + done, static_cast<size_t>(count - done));
        if (n < 0) return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

void putWord(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putLong(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint16_t wordAt(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The name with its last three characters replaced.
std::string withLastThree(const std::string& name, const char* replacement) {
    return name.substr(0, name.size() - 3) + replacement;
}

// --- directory searches of the file contexts ---

// The open searches; a context holds the index of its own.
std::vector<std::unique_ptr<plat::DirectorySearch>>& openSearches() {
    static std::vector<std::unique_ptr<plat::DirectorySearch>> searches;
    return searches;
}

plat::DirectorySearch* searchOf(const FileContext& context) {
    auto& searches = openSearches();
    if (context.search < 0 || static_cast<size_t>(context.search) >= searches.size())
        return nullptr;
    return searches[static_cast<size_t>(context.search)].get();
}

int32_t keepSearch(std::unique_ptr<plat::DirectorySearch> search) {
    auto& searches = openSearches();
    for (size_t i = 0; i < searches.size(); ++i)
        if (!searches[i]) {
            searches[i] = std::move(search);
            return static_cast<int32_t>(i);
        }
    searches.push_back(std::move(search));
    return static_cast<int32_t>(searches.size() - 1);
}

// The next match that is a file (directories are passed over).
bool nextFileEntry(plat::DirectorySearch& search, plat::FileEntry& entry) {
    while (search.next(entry))
        if ((entry.attributes & plat::kAttrDirectory) == 0) return true;
    return false;
}

void forgetFile(FileContext& context) {
    context.writeTime = context.accessTime = context.compareTime = 0;
    context.found = FileStatus{};
}

// Takes a match into the context: 0 found, 1 found but empty.
uint16_t takeFile(FileContext& context, const plat::FileEntry& entry) {
    FileStatus& found = context.found;
    found.attributes = entry.attributes;
    found.creationTime = static_cast<int32_t>(entry.creationTime);
    found.accessTime = static_cast<int32_t>(entry.accessTime);
    found.writeTime = static_cast<int32_t>(entry.writeTime);
    found.size = static_cast<uint32_t>(std::min<uint64_t>(entry.size, 0xFFFFFFFFu));
    std::snprintf(found.name, sizeof found.name, "%s", entry.name.c_str());
    context.writeTime = found.writeTime;
    context.accessTime = found.accessTime;
    // An empty file counts as missing: it gives no time to compare.
    context.compareTime = entry.size == 0 ? 0 : found.writeTime;
    return entry.size == 0 ? 1 : 0;
}

// Looks the context's file up without regard to case (plat::locateFile):
// 0 found, 1 found but empty, 2 missing.
uint16_t locateFile(FileContext& context) {
    std::string path;
    plat::FileEntry entry;
    if (!plat::locateFile(context.path, path) || !plat::fileStatus(path, entry)) {
        forgetFile(context);
        return 2;
    }
    return takeFile(context, entry);
}

// --- scanning a text ---

// One entry found by the scan.
struct ScanHit {
    uint32_t number;      // its number, kNumberCap at most
    int64_t atOffset;     // file offset of its '@'
    int64_t textOffset;   // file offset of the first character after the number
    bool waits;           // the number is followed by CR, LF and the next '@'
};

struct ScanEnd {
    int64_t scanned = 0;        // bytes scanned: a final Ctrl+Z is left out
    int64_t lastEntryEnd = 0;   // the end of the last entry of a catalogue
};

// Scans the first `size` bytes of the open text in pieces of pieceSize
// bytes and calls onEntry for every entry in file order; a result other
// than 0 from onEntry ends the scan with that result.  0 or 2 (read error).
//
// The buffer holds the piece; bytes carried over from the previous piece
// stand at its start.  A piece is the last one when a read brings fewer
// bytes than asked for or the size is reached, so a text that grows while
// it is scanned is read only up to the size it had.
template <typename OnEntry>
uint16_t scanText(int handle, int64_t size, uint8_t* buffer, int32_t pieceSize, ScanEnd& end,
                  OnEntry&& onEntry) {
    if (plat::fileSeek(handle, 0, 0) < 0) return kIndexReadError;
    int64_t base = 0;       // file offset of buffer[0]
    int64_t consumed = 0;   // bytes read from the file
    int32_t carried = 0;    // bytes kept at the start of the buffer
    for (;;) {
        const int32_t request =
            static_cast<int32_t>(std::min<int64_t>(pieceSize - carried, size - consumed));
        int got = 0;
        if (request > 0) {
            got = plat::fileRead(handle, buffer + carried, static_cast<size_t>(request));
            if (got < 0) return kIndexReadError;
        }
        consumed += got;
        int32_t bytes = carried + got;
        const bool last = got < request || consumed >= size;
        if (last && bytes > 0 && buffer[bytes - 1] == kCtrlZ) --bytes;

        int32_t stop = bytes;  // the scan of this piece ends here
        int32_t i = 0;
        while (i < bytes) {
            if (buffer[i] != '@') {
                ++i;
                continue;
            }
            // An '@' near the end of a piece is completed by the next read.
            if (!last && i > 0 && i >= bytes - kCarryZone) {
                stop = i;
                break;
            }
            int32_t j = i + 1;
            if (j < bytes && buffer[j] == '@') {  // "@@" opens no entry
                i = j + 1;
                continue;
            }
            uint32_t number = 0;
            while (j < bytes && isDigit(buffer[j])) {
                number = std::min<uint32_t>(number * 10 + (buffer[j] - '0'), kNumberCap);
                ++j;
            }
            // A number so long that its end or the two bytes after it run
            // out of the piece is completed by the next read as well.
            if (!last && i > 0 && j + 2 >= bytes) {
                stop = i;
                break;
            }
            const bool waits = j + 2 < bytes && buffer[j] == '\r' && buffer[j + 1] == '\n' &&
                               buffer[j + 2] == '@';
            if (const uint16_t result = onEntry(ScanHit{number, base + i, base + j, waits}))
                return result;
            i = j;  // the byte that ended the number may be the next '@'
        }

        if (last) {
            end.scanned = base + bytes;
            // The end of the last catalogue entry: just before the last
            // character from 32 to 127 within the last 8 bytes, when the
            // final piece holds at least 9 bytes; else the end of the text.
            end.lastEntryEnd = end.scanned;
            if (bytes >= 9)
                for (int32_t k = bytes - 1; k >= bytes - 8; --k)
                    if (buffer[k] >= 32 && buffer[k] <= 127) {
                        end.lastEntryEnd = base + k;
                        break;
                    }
            return kIndexDone;
        }
        carried = bytes - stop;
        std::memmove(buffer, buffer + stop, static_cast<size_t>(carried));
        base += stop;
    }
}

// --- the index kinds ---

// Mode 1: the table of 1200 offsets, 0xFF bytes where there is no entry.
uint16_t buildMessageTable(int handle, int64_t size, std::vector<uint8_t>& out) {
    Allocation piece(kPieceSize);
    Allocation table(kMessageCount * sizeof(uint32_t));
    if (!piece || !table) return kIndexNoMemory;
    uint32_t* slots = table.as<uint32_t>();
    std::fill_n(slots, kMessageCount, 0xFFFFFFFFu);
    ScanEnd end;
    const uint16_t result =
        scanText(handle, size, piece.as<uint8_t>(), kPieceSize, end, [&](const ScanHit& hit) {
            // Entries of 1200 and above stay unindexed; a later entry of the
            // same number wins.
            if (hit.number < kMessageCount)
                slots[hit.number] = static_cast<uint32_t>(hit.textOffset);
            return uint16_t{0};
        });
    if (result != kIndexDone) return result;
    out.clear();
    out.reserve(kMessageCount * sizeof(uint32_t));
    for (uint32_t i = 0; i < kMessageCount; ++i) putLong(out, slots[i]);
    return kIndexDone;
}

struct SortedRecord {
    uint32_t number;
    uint32_t offset;
};

// Mode 2: a counting pass, the entry array, a filling pass, sorted by
// number and offset, each number kept once with its last occurrence.  With
// grouping (the remedy files) an entry whose number is followed by CR, LF
// and the next '@' has no text of its own: it waits for the next entry
// that has one and takes that entry's offset.
uint16_t buildSortedTable(int handle, int64_t size, int32_t pieceSize, int spareRecords,
                          bool grouping, std::vector<uint8_t>& out) {
    Allocation piece(static_cast<size_t>(pieceSize));
    if (!piece) return kIndexNoMemory;
    uint8_t* buffer = piece.as<uint8_t>();

    ScanEnd end;
    uint64_t count = 0;
    uint16_t result = scanText(handle, size, buffer, pieceSize, end, [&](const ScanHit&) {
        ++count;
        return uint16_t{0};
    });
    if (result != kIndexDone) return result;

    Allocation array((count + static_cast<uint64_t>(spareRecords)) * sizeof(SortedRecord));
    Allocation waitList(grouping ? kMaxWaiting * sizeof(uint32_t) : sizeof(uint32_t));
    if (!array || !waitList) return kIndexNoMemory;
    SortedRecord* records = array.as<SortedRecord>();
    uint32_t* waiting = waitList.as<uint32_t>();
    uint32_t waitingCount = 0;
    uint64_t filled = 0;

    // The filling pass reads no further than the counting pass did; should
    // the text have changed in between, what was counted is all that fits.
    result = scanText(handle, size, buffer, pieceSize, end, [&](const ScanHit& hit) -> uint16_t {
        if (filled == count) return 0;
        SortedRecord& record = records[filled];
        record.number = hit.number;
        record.offset = static_cast<uint32_t>(hit.textOffset);
        if (grouping) {
            if (hit.waits) {
                if (waitingCount == kMaxWaiting) return kIndexBeyondLimits;
                record.offset = 0;  // kept when no text follows
                waiting[waitingCount++] = static_cast<uint32_t>(filled);
            } else {
                for (uint32_t k = 0; k < waitingCount; ++k)
                    records[waiting[k]].offset = record.offset;
                waitingCount = 0;
            }
        }
        ++filled;
        return 0;
    });
    if (result != kIndexDone) return result;

    std::sort(records, records + filled, [](const SortedRecord& a, const SortedRecord& b) {
        return a.number != b.number ? a.number < b.number : a.offset < b.offset;
    });
    // Of equal numbers the record sorted last stays.  Numbers beyond 16 bits
    // do not fit the record: such entries are not indexed.
    uint64_t kept = 0;
    for (uint64_t i = 0; i < filled && records[i].number <= 0xFFFF; ++i) {
        if (kept > 0 && records[kept - 1].number == records[i].number)
            records[kept - 1] = records[i];
        else
            records[kept++] = records[i];
    }
    if (kept > kMaxSortedRecords) return kIndexBeyondLimits;

    out.clear();
    out.reserve(2 + 6 * kept);
    putWord(out, static_cast<uint16_t>(kept));
    for (uint64_t i = 0; i < kept; ++i) {
        putWord(out, static_cast<uint16_t>(records[i].number));
        putLong(out, records[i].offset);
    }
    return kIndexDone;
}

}  // namespace

// Modes 3 and 4: the scan in fill mode, the compiler, then the header and
// directory that the compiler left over the placeholder at offset 0.
uint16_t buildCatalogue(int mode, int handle, const std::string& textPath,
                        std::vector<uint8_t>& out) {
    auto scan = std::make_unique<CatalogueScan>();
    scan->textHandle = handle;
    scan->textPath = textPath.c_str();
    uint16_t result = scanCatalogueText(*scan);
    if (result != kIndexDone) return result;
    result = mode == 3 ? compileModuleCatalogue(*scan) : uinit4(*scan);
    if (result != kIndexDone) return result;
    if (scan->head.empty()) return kIndexWriteError;  // a compiler that left no header
    if (scan->output.size() < scan->head.size()) scan->output.resize(scan->head.size());
    std::copy(scan->head.begin(), scan->head.end(), scan->output.begin());
    out = std::move(scan->output);
    return kIndexDone;
}

namespace {

uint16_t catalogueMagic(int mode) {
    return mode == 3 ? kModuleCatalogueMagic : kTypeCatalogueMagic;
}

// The first 10 bytes of the index can be read and begin with the magic word.
bool indexHasMagic(const std::string& path, uint16_t magic) {
    plat::OpenFile file(plat::fileOpen(path, plat::kOpenRead));
    if (file.handle() < 0) return false;
    uint8_t header[kIndexHeaderBytes];
    return readUpTo(file.handle(), header, kIndexHeaderBytes) == kIndexHeaderBytes &&
           wordAt(header) == magic;
}

// --- one text file and its index ---

struct IndexJob {
    std::string directory;  // with its closing '/', or empty
    std::string textName;   // as written
    std::string indexName;  // as written
    int mode = 2;
    bool grouping = false;
    int32_t pieceSize = kPieceSize;
    int spareRecords = kSpareRecords;
};

// Brings one index up to date: 0 current or rebuilt, else the reason.
uint16_t refreshIndex(const IndexJob& job) {
    const std::string textWanted = job.directory + job.textName;
    FileContext text;
    initFileContext(text, textWanted.c_str());
    if (locateFile(text) != 0) return kIndexNotFound;  // missing or empty
    const std::string textPath = job.directory + text.found.name;
    text.path = textPath.c_str();

    // An existing index is replaced under the name it has; a new one gets
    // the name as written.
    std::string indexPath = job.directory + job.indexName;
    FileContext index;
    initFileContext(index, indexPath.c_str());
    if (locateFile(index) != 2) indexPath = job.directory + index.found.name;
    index.path = indexPath.c_str();
    // A text whose own name is its index name cannot have an index.
    if (indexPath == textPath) return kIndexNotCreatable;

    bool current = text.compareTime != 0 && text.compareTime == index.compareTime;
    if (current && job.mode >= 3) current = indexHasMagic(indexPath, catalogueMagic(job.mode));
    if (current) return kIndexDone;

    plat::OpenFile file(plat::fileOpen(textPath, plat::kOpenRead));
    if (file.handle() < 0) return kIndexNotFound;
    const int64_t size = plat::fileSize(file.handle());
    if (size < 0) return kIndexReadError;
    if (size > kMaxIndexedText) return kIndexBeyondLimits;

    std::vector<uint8_t> data;
    uint16_t result;
    try {
        switch (job.mode) {
            case 1: result = buildMessageTable(file.handle(), size, data); break;
            case 2:
                result = buildSortedTable(file.handle(), size, job.pieceSize, job.spareRecords,
                                          job.grouping, data);
                break;
            default: result = buildCatalogue(job.mode, file.handle(), textPath, data); break;
        }
    } catch (const std::bad_alloc&) {
        result = kIndexNoMemory;
    }
    file.close();
    if (result != kIndexDone) return result;

    if (const int error = plat::replaceFile(indexPath, data); error != 0)
        return error == kErrNoFile || error == kErrNoPath || error == kErrDenied ||
                       error == kErrWriteProtected
                   ? kIndexNotCreatable
                   : kIndexWriteError;
    index.completed = 1;
    finishIndexFile(index, text);
    return kIndexDone;
}

// The line that ends the program when an index cannot be made.
std::string failureLine(uint16_t code, const char* textName, const char* indexName, int mode) {
    std::string reason;
    switch (code) {
        case kIndexReadError: reason = std::string("READ ERROR IN ") + textName; break;
        case kIndexWriteError:
        case kIndexNotCreatable:
            reason = std::string(indexName) + " CANNOT BE WRITTEN IN THE PROGRAM DIRECTORY";
            break;
        case kIndexNoMemory:
            reason = std::string("NOT ENOUGH MEMORY FOR THE INDEX OF ") + textName;
            break;
        case kIndexBeyondLimits:
            reason = std::string(textName) + (mode >= 3 ? " IS BEYOND THE CATALOGUE LIMITS"
                                                        : " IS BEYOND THE LIMITS OF ITS INDEX");
            break;
        default: reason = std::string(textName) + " NOT FOUND"; break;
    }
    return "\n\n\nERROR: " + reason + "!\n\n";
}

// Prints the reason on the terminal (the full screen is left so that it
// can be read), waits for one key and ends the program.
[[noreturn]] void stopForIndex(uint16_t code, const char* textName, const char* indexName,
                               int mode) {
    const std::string line = failureLine(code, textName, indexName, mode);
    if (plat::hasConsole()) {
        plat::Console& console = plat::console();
        if (console.isScreenOpen()) console.closeScreen();
        console.printText(line);
        rkeyin();
    } else {
        std::fputs(line.c_str(), stdout);
    }
    g_uiHooks.exitProgram();
    plat::endProcess(1);
}

std::string programDirectoryPrefix() {
    return std::string(getProgramDirectoryText()) + "/";
}

// One file of the name tables in the mode given; a failure ends the program.
void refreshTableFile(const TextFileNames& names, int mode) {
    if (mode < 1 || mode > 4) return;
    IndexJob job;
    job.directory = programDirectoryPrefix();
    job.textName = names.text;
    job.indexName = names.index;
    job.mode = mode;
    if (const uint16_t result = refreshIndex(job); result != kIndexDone)
        stopForIndex(result, names.text, names.index, mode);
}

// The bus message files and their remedy texts; a file that is missing or
// fails is passed over.
void refreshBusMessageFiles() {
    for (const char* name : kBusTexts) {
        IndexJob job;
        job.directory = programDirectoryPrefix();
        job.textName = name;
        job.indexName = withLastThree(name, "IND");
        refreshIndex(job);
        job.textName = withLastThree(name, "ABH");
        job.indexName = withLastThree(name, "ABI");
        job.grouping = true;
        refreshIndex(job);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The indexer
// ---------------------------------------------------------------------------

uint16_t abhilfe(uint16_t codeWord) {
    const unsigned file = codeWord & 0x1F;
    const int ownMode = codeWord >> 12;
    const int nextMode = (codeWord >> 8) & 0x0F;
    if (file == kBusMessageFiles) {
        refreshBusMessageFiles();
        return 0;
    }
    if (file >= kTextFileCount) return 0;
    const TextFileNames& own = kTextFiles[file];
    if (own.text == nullptr || own.index == nullptr) return 0;
    refreshTableFile(own, ownMode);
    // Bit 7: the next entry too, unless it names the same text.
    if ((codeWord & 0x80) != 0 && file + 1 < kTextFileCount) {
        const TextFileNames& next = kTextFiles[file + 1];
        if (next.text != nullptr && next.index != nullptr && std::strcmp(next.text, own.text) != 0)
            refreshTableFile(next, nextMode);
    }
    return 0;
}

uint16_t buildSortedTextIndex(uint16_t kind, const char* textPath) {
    (void)kind;  // callers pass 3; the word has no effect
    if (textPath == nullptr) return 2;
    const std::string path(textPath);
    const size_t slash = path.rfind('/');
    IndexJob job;
    job.directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    job.textName = slash == std::string::npos ? path : path.substr(slash + 1);
    if (job.textName.empty()) return 2;
    // Only the extension of the last path component changes.
    const size_t dot = job.textName.rfind('.');
    job.indexName =
        (dot == std::string::npos ? job.textName : job.textName.substr(0, dot)) + ".IND";
    job.mode = 2;
    job.pieceSize = kSortedPieceSize;
    job.spareRecords = kSortedSpareRecords;
    switch (refreshIndex(job)) {
        case kIndexDone: return 0;
        case kIndexNotFound:
        case kIndexReadError: return 2;
        case kIndexWriteError:
        case kIndexNotCreatable: return 3;
        default: return 4;  // no memory, or more entries than an index holds
    }
}

// ---------------------------------------------------------------------------
// Modes 3 and 4: the scan and the entry window of the catalogue compilers
// ---------------------------------------------------------------------------

uint16_t scanCatalogueText(CatalogueScan& scan) {
    scan.entries.clear();
    scan.checkWord = 0;
    scan.windowOffset = scan.windowBytes = 0;
    scan.textSize = 0;
    const int64_t size = plat::fileSize(scan.textHandle);
    if (size < 0) return kIndexReadError;
    if (size >= kCatalogueTextLimit) return kIndexBeyondLimits;
    Allocation piece(kPieceSize);
    if (!piece) return kIndexNoMemory;
    scan.entries.reserve(kCatalogueRecords);
    ScanEnd end;
    const uint16_t result = scanText(
        scan.textHandle, size, piece.as<uint8_t>(), kPieceSize, end,
        [&](const ScanHit& hit) -> uint16_t {
            if (scan.entries.size() >= static_cast<size_t>(kCatalogueEntries))
                return kIndexBeyondLimits;
            const auto number = static_cast<uint16_t>(std::min<uint32_t>(hit.number, 0xFFFF));
            scan.entries.push_back(CatalogueEntry{number, static_cast<int32_t>(hit.atOffset),
                                                  static_cast<int32_t>(hit.textOffset)});
            return 0;
        });
    if (result != kIndexDone) {
        scan.entries.clear();
        return result;
    }
    scan.textSize = static_cast<int32_t>(end.scanned);
    const int32_t lastEnd = static_cast<int32_t>(end.lastEntryEnd);
    scan.entries.push_back(CatalogueEntry{0, lastEnd, lastEnd});
    return kIndexDone;
}

uint16_t readCatalogueEntry(CatalogueScan& scan, uint16_t entry, const uint8_t*& text,
                            int32_t& length) {
    text = nullptr;
    length = 0;
    if (static_cast<size_t>(entry) + 1 >= scan.entries.size()) return kIndexReadError;
    const int32_t start = std::min(scan.entries[entry].textOffset, scan.textSize);
    // Up to the next entry's '@'; the sentinel's offset ends the last one,
    // which may lie before the last entry's text: that entry is empty.
    const int32_t stop = std::clamp(scan.entries[entry + 1].atOffset, start, scan.textSize);

    const bool inWindow = scan.windowBytes > 0 && start >= scan.windowOffset &&
                          stop <= scan.windowOffset + scan.windowBytes;
    if (!inWindow) {
        const int32_t left = scan.textSize - start;
        if (plat::fileSeek(scan.textHandle, start, 0) < 0) return kIndexReadError;
        const int got = readUpTo(scan.textHandle, scan.window, std::min(kCatalogueWindow, left));
        if (got < 0) {
            scan.windowBytes = 0;
            return kIndexReadError;
        }
        scan.windowOffset = start;
        scan.windowBytes = got;
        scan.checkWord = checksumTextSpan(scan.checkWord, scan.window, got, left);
        if (stop - start > got) return kIndexReadError;  // longer than one window load
    }
    text = scan.window + (start - scan.windowOffset);
    length = stop - start;
    return kIndexDone;
}

// ---------------------------------------------------------------------------
// The stamp test of the two catalogues
// ---------------------------------------------------------------------------

namespace {

// The index's header and the stamp of its text's head comment agree.
bool catalogueStampMatches(const char* textName, const char* indexName, uint16_t magic) {
    const std::string directory = programDirectoryPrefix();
    auto readHead = [&](const char* name, uint8_t* buffer, int count) {
        std::string path;
        if (!plat::locateFile(directory + name, path)) return -1;
        plat::OpenFile file(plat::fileOpen(path, plat::kOpenRead));
        return file.handle() < 0 ? -1 : readUpTo(file.handle(), buffer, count);
    };

    uint8_t header[kIndexHeaderBytes];
    if (readHead(indexName, header, kIndexHeaderBytes) != kIndexHeaderBytes) return false;
    if (wordAt(header) != magic) return false;
    uint8_t head[kStampHeadBytes];
    const int bytes = readHead(textName, head, kStampHeadBytes);
    if (bytes < 0) return false;

    // The head comment "/* ... stamp ====*/" within the first 100 bytes.
    int open = -1;
    for (int i = 0; i + 1 < bytes && open < 0; ++i)
        if (head[i] == '/' && head[i + 1] == '*') open = i;
    if (open < 0) return false;
    const int floor = open + 2;  // the first character after "/*"
    int close = -1;
    for (int i = floor; i + 1 < bytes && close < 0; ++i)
        if (head[i] == '*' && head[i + 1] == '/') close = i;
    if (close < 0) return false;
    // From the fifth character before "*/" back over '=' and then over
    // blanks; the four characters ending there are the stamp.
    int position = close - 5;
    if (position < floor) return false;
    while (position > floor && head[position] == '=') --position;
    while (position > floor && head[position] == ' ') --position;
    if (position - 3 < floor) return false;
    char stamp[5] = {};
    std::memcpy(stamp, head + position - 3, 4);
    return parseHex4(stamp) == wordAt(header + 2);
}

}  // namespace

uint16_t checkTextIndexStamps(uint16_t mask) {
    uint16_t result = 0;
    if ((mask & 0x1) && !catalogueStampMatches("JEBKF.TXT", "JEBKF.IND", kModuleCatalogueMagic))
        result |= 0x1;
    if ((mask & 0x2) && !catalogueStampMatches("JEVKF.TXT", "JEVKF.IND", kTypeCatalogueMagic))
        result |= 0x2;
    return result;
}

// ---------------------------------------------------------------------------
// File contexts and the small file functions
// ---------------------------------------------------------------------------

void initFileContext(FileContext& context, const char* path) {
    context = FileContext{};
    context.path = path;
}

uint16_t findFirstFile(FileContext& context) {
    findCloseFile(context);
    forgetFile(context);
    if (context.path == nullptr || context.path[0] == '\0') return 2;
    auto search = std::make_unique<plat::DirectorySearch>();
    plat::FileEntry entry;
    bool found = search->first(context.path, entry);
    if (found && (entry.attributes & plat::kAttrDirectory) != 0)
        found = nextFileEntry(*search, entry);
    if (!found) return 2;
    context.search = keepSearch(std::move(search));
    return takeFile(context, entry);
}

uint16_t findNextFile(FileContext& context) {
    plat::DirectorySearch* search = searchOf(context);
    plat::FileEntry entry;
    if (search == nullptr || !nextFileEntry(*search, entry)) {
        forgetFile(context);
        return 2;
    }
    return takeFile(context, entry);
}

void findCloseFile(FileContext& context) {
    auto& searches = openSearches();
    if (context.search >= 0 && static_cast<size_t>(context.search) < searches.size())
        searches[static_cast<size_t>(context.search)].reset();
    context.search = -1;
}

void finishIndexFile(FileContext& index, FileContext& text) {
    if (!index.completed) return;
    if (index.handle >= 0) {
        plat::fileClose(index.handle);
        index.handle = -1;
    }
    // A time that cannot be set leaves the index newer than its text: it
    // is rebuilt at the next start, which costs time but nothing else.
    if (index.path != nullptr) setFileTime(index.path, text.writeTime, text.accessTime);
    index.completed = 0;
}

uint16_t copyFileSpan(int32_t destination, int32_t source, uint16_t count, uint16_t unit,
                      int32_t sourceOffset) {
    constexpr size_t kChunk = 1000;
    const bool toEnd = count == 32767 && unit == 1;
    uint64_t left = static_cast<uint64_t>(count) * unit;
    if (plat::fileSeek(source, sourceOffset, 0) < 0) return 2;
    uint8_t buffer[kChunk];
    bool first = true;
    while (toEnd || left > 0) {
        const size_t want = toEnd ? kChunk : static_cast<size_t>(std::min<uint64_t>(kChunk, left));
        const int got = plat::fileRead(source, buffer, want);
        if (got < 0) return 2;
        if (got == 0) return first ? 3 : 0;  // a short source is not an error
        first = false;
        const int written = plat::fileWrite(destination, buffer, static_cast<size_t>(got));
        if (written < 0) return 3;
        if (written < got) return 1;
        if (!toEnd) left -= static_cast<uint64_t>(got);
    }
    return 0;
}

uint16_t parseHex4(const char* text) {
    uint16_t value = 0;
    if (text == nullptr) return 0;
    for (int i = 0; i < 4; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = static_cast<uint16_t>(value * 16 + digit);
    }
    return value;
}

uint16_t checksumTextSpan(uint16_t checkWord, const uint8_t* buffer, int32_t byteCount,
                          int32_t bytesLeft) {
    const int32_t limit = std::clamp<int32_t>(bytesLeft, 0, 32000);
    const int32_t bytes = std::clamp<int32_t>(byteCount, 0, limit);
    // Pairs of bytes as little-endian words, each fed by value: the second
    // byte of the pair first.  An odd last byte is left out.
    for (int32_t i = 0; i + 1 < bytes; i += 2) {
        checkWord = crcByte1201(checkWord, buffer[i + 1]);
        checkWord = crcByte1201(checkWord, buffer[i]);
    }
    return checkWord;
}
