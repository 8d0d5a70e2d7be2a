// The comparison of blocks and programs, inside link/: the record of one
// run, the pair list, the block classes and the content comparison
// (link/compare.cpp), and the result views (link/compareviews.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RequestContext;
struct SessionRecord;
struct BlockContext;

// An image buffer holds one block in the workstation's byte order: the
// header (g_headerUnits units of 4 bytes), then the body.  A program
// block's body is its statements up to header word 9 (length in units); a
// data block's body is its type table of 4n bytes (one type byte per data
// word; n the high byte of word 2, or 256 when that is 0 and word 9 exceeds
// the header by more than 20 units), then the data words.
inline constexpr int kCompareImageBytes = 3108;
inline constexpr int kCompareImageWords = kCompareImageBytes / 2;
// Room of the difference list, its terminating 0 included.
inline constexpr int kDifferenceEntries = 1024;
// The pair list takes both sides' lists whole (1280 ids each), so no pair
// is ever dropped.
inline constexpr int kCompareListIds = 1280;
inline constexpr int kMaxBlockPairs = 2 * kCompareListIds;
// Room of the general message list.
inline constexpr int kGeneralMessages = 16;

// The kinds of a run: what side B is.
enum CompareKind : uint16_t {
    kKindControllerAll = 1,
    kKindControllerOne = 2,
    kKindProjectsAll = 3,
    kKindProjectsOne = 4,
    kKindEditor = 5,
    kKindLinkedAll = 6,
    kKindLinkedOne = 7,
    kKindLinkedPrograms = 8,
    kKindControllerProgram = 9,
};

// Presentations of a single comparison.
inline constexpr uint16_t kFirstDifference = 1;
inline constexpr uint16_t kAllDifferences = 2;

// Block classes (classifyBlockImage): even program blocks, odd data blocks.
enum BlockClass : int16_t {
    kClassAbsent = 0,
    kClassRead = 1,
    kClassPlainCode = 2,
    kClassPlainData = 3,
    kClassLocked = 4,
    kClassInvalid = 5,
    kClassApprovedCode = 6,
    kClassApprovedData = 7,
    kClassLevel1Code = 8,
    kClassLevel1Data = 9,
    kClassLevel2Code = 10,
    kClassLevel2Data = 11,
};

// Bits of an outcome word.
inline constexpr uint16_t kOutcomeContent = 0x0003;  // 2 program blocks, 3 data blocks
inline constexpr uint16_t kOutcomeNoDetails = 0x4000;

// One pair of the all-blocks kinds.
struct BlockPair {
    uint16_t idA = 0;  // 0: the project has no such block
    uint16_t idB = 0;  // 0: side B has none
    int16_t classA = 0;
    int16_t classB = 0;
    uint16_t equal = 0;
    uint32_t stampA = 0;
    uint32_t stampB = 0;
};

struct ComparisonRecord {
    RequestContext* context = nullptr;
    int16_t window = 512;
    uint16_t mode = 0;
    uint16_t kind = 0;
    // 0 fresh; otherwise a view asked for another pass: low bits 1 the pair
    // list, 2 the single view, 3 the details; 0x20 the single view came
    // from the pair list.
    uint16_t navigation = 0;
    uint16_t cursorPair = 0;
    uint16_t gridCursor = 0;
    uint16_t gridEntry = 0;
    uint16_t pairCount = 0;
    uint16_t pairsCompared = 0;
    uint16_t pairsEqual = 0;
    int16_t classA = 0;
    int16_t classB = 0;
    uint16_t outcome = 0;
    uint16_t usedWordsA = 0;
    uint16_t usedWordsB = 0;
    uint32_t stampA = 0;
    uint32_t stampB = 0;
    uint16_t blockId = 0;
    uint16_t crcA = 0;
    uint16_t crcB = 0;
    uint16_t current = 0;  // bit 0 A's linked program current, bit 1 B's
    bool presentA = false;  // linked-program kinds: the side has a program
    bool presentB = false;
    char nameA[9] = {};     // linked-program kinds: the program's name
    char nameB[9] = {};
    char secondPath[132] = {};  // the second project (kinds 3, 4, 8)
    BlockPair* pairs = nullptr;
    uint16_t* messages = nullptr;  // kGeneralMessages
    uint16_t messageCount = 0;
    uint16_t* differences = nullptr;  // kDifferenceEntries
    uint16_t* imageA = nullptr;       // kCompareImageWords
    uint16_t* imageB = nullptr;
    uint16_t standard = 0;  // 1 in a standard program
    // The report (link/comparereport.cpp): the printer page window
    // (kNoReportWindow while none is open), the lines written on the page
    // below its header, the page's size and number, whether a print job
    // was started, and the segment statements counted in each block.
    int16_t reportWindow = 32767;
    uint16_t lineCounter = 0;
    uint16_t columnWidth = 0;
    uint16_t pageWidth = 0;
    uint16_t pageLength = 0;
    uint16_t pageNumber = 0;
    bool reportJob = false;
    uint16_t segmentsA = 0;
    uint16_t segmentsB = 0;
};

inline constexpr int16_t kNoReportWindow = 32767;

// The block name of an id ("OB001", "-----" for 0) into six bytes.
void compareBlockName(uint16_t id, char* name);
// "DD.MM.YY hh:mm" (14 characters and a zero) of a stamp (date word << 16 |
// time word).
void formatStampText(uint32_t stamp, char* text);
// The class of an image for the block id expected.
int16_t classifyBlockImage(const uint16_t* image, uint16_t expectedId);
// The outcome word of two classes; 0 for classes out of range.
uint16_t compareOutcome(int16_t classA, int16_t classB);
// The outcome index (0..10) of an outcome word; + 10 in the first
// difference presentation.
uint16_t outcomeIndex(uint16_t outcome);
// The general message of an outcome in a presentation (0 none).
uint16_t outcomeMessage(uint16_t outcome, uint16_t presentation);
// The used length of a data block's type table in bytes: trailing zero
// type bytes of its last unit trimmed.
uint16_t usedTypeBytes(const uint16_t* image);
// The stamp of an image (word 6 << 16 | word 7).
uint32_t imageStamp(const uint16_t* image);
// Classes, stamps and the equal mark of a pair whose read sides are in the
// record's images.
void comparePair(ComparisonRecord& record, BlockPair& pair);
bool dataBlocksEqual(const ComparisonRecord& record);
// The content comparisons: messages into the record's general list, the
// difference list (ended by 0).
void compareCodeBlocks(ComparisonRecord& record, uint16_t presentation);
void compareDataBlocks(ComparisonRecord& record, uint16_t presentation);
// Merges two sorted id lists (ended by 0) per type in the order OB, PB, FB,
// SB, DB into pairs (at most capacity); the count.
uint16_t mergeBlockLists(const uint16_t* listA, const uint16_t* listB, BlockPair* pairs,
                         int capacity);
// The ids of the project's blocks for a menu code (1 all types, 2-6 one)
// into list (kCompareListIds + 1 words, ended by 0).  False when none can
// be listed.
bool collectProjectBlockWords(const SessionRecord& session, uint16_t code, uint16_t* list);
// Reads a project block's file into the image: true when read.  Shows 391
// with the block name for a file that cannot be opened, 901 "PV" for an
// image that does not fit.
bool readProjectBlockImage(const SessionRecord& session, uint16_t* image, uint16_t id);
// Adds a message to the general list (once room is left).
void addGeneralMessage(ComparisonRecord& record, uint16_t message);

// Sends the project's newer blocks and the blocks the controller lacks to
// the controller (standard program, from the pair list).
void sendNewerBlocksToController(ComparisonRecord& record);
// Sends one project block: 1 sent, 0 not.
uint16_t sendProjectBlockToController(ComparisonRecord& record, uint16_t* image, uint16_t id);
// A block from the controller into the image: 0 read, 7 aborted, 9 not
// fetched (a standard program's DB1-DB3), else unreadable.  With allBlocks
// only the first reply fragment is asked for; whole tells whether the
// whole block came.
uint16_t fetchBlockFromController(bool allBlocks, uint16_t id, uint16_t* image,
                                  RequestContext& context, bool& whole);

// The views (link/compareviews.cpp).  Each returns the main-menu command of
// an Alt hotkey, 0 when left with Enter or Esc, or 1 when it asks for
// another pass (navigation set).
uint16_t showPairList(ComparisonRecord& record, SessionRecord& session);
uint16_t showSingleView(ComparisonRecord& record, SessionRecord& session);
uint16_t showLinkedProgramView(ComparisonRecord& record, SessionRecord& session);
// A side's stamp text: none, not a valid block, or the stamp.
std::string stampText(uint16_t id, int16_t blockClass, uint32_t stamp);
// A block's name as the comparison shows it ("OB001").
std::string blockName(uint16_t id);
// The last component of a directory path, a trailing "/" ignored.
std::string directoryName(const char* path);
// The title of side A ("../NAME") and of side B by kind.
void sideTitles(const ComparisonRecord& record, const SessionRecord& session, char* titleA,
                char* titleB);

// ---------------------------------------------------------------------------
// Listings and data-block rows (link/comparedetails.cpp)
// ---------------------------------------------------------------------------

// One display line of a block's listing: the statement it shows and its
// kind << 8 | a counter.
enum ListingLineKind : uint8_t {
    kLineStatement = 0,
    kLineCall = 1,         // a block call that has a parameter table behind it
    kLineTableCount = 2,   // the table's count statement
    kLineTableWord = 3,    // one parameter statement of the table
    kLineSegment = 4,      // a segment statement
    kLinePastEnd = 5,      // behind the block's end
    kLineBlockParameter = 7,  // the header's parameter checksum (counter 0)
                              // and block parameter entries (counter 1..n)
};
inline constexpr uint16_t kPastEndStatement = 1280;

struct ListingLine {
    uint16_t statement = kPastEndStatement;
    uint16_t kind = kLinePastEnd << 8;
    uint8_t lineKind() const { return static_cast<uint8_t>(kind >> 8); }
};

struct ListingMap {
    std::vector<ListingLine> lines;
    uint16_t firstStatement = 0;
    uint16_t lastStatement = 0;
    uint16_t segments = 0;
};

// Listing options: from the code start, or from the header (the block
// parameter entries first).
inline constexpr uint16_t kListFromCode = 1;
inline constexpr uint16_t kListFromHeader = 2;

// Fills the map of a program block image; the number of segment
// statements met.
uint16_t buildListingMap(uint16_t options, ListingMap& map, const uint16_t* image);
// One listing line as wide as given (blanks where nothing stands).
std::string formatListingLine(const ListingLine& line, const uint16_t* image, int width);
// The row of data word entry - 8 of a data block image; false (and the
// text empty) when the word lies past the used length.
bool formatDataBlockRow(std::string& text, uint16_t entry, const uint16_t* image);
// The map lines [first, last) of the difference entry: 6 the block
// parameter entries, 7 from the code start to the first segment statement,
// 8 + n from segment statement n to segment statement n + 1 (or the end).
void differenceRange(const ListingMap& map, const uint16_t* image, uint16_t entry, size_t& first,
                     size_t& last);
// The two code and operand words a line shows (for a block parameter entry
// both of its units); false for a line past the end.
bool lineWords(const ListingLine& line, const uint16_t* image, uint16_t (&words)[4]);

// The printed details of the pair in the record (the printed comparison's
// printing pass; nothing otherwise): 1, or 0 when the output failed.
uint16_t printComparisonDetails(ComparisonRecord& record);

// The labels of the comparison and its report.
extern const char* const compareTextTable[45];
