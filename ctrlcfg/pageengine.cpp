// The page engine's interpreter: reads a page description (a multi-line
// message) line by line and draws it into the page window.
//
// A page line, as the text area hands it out:
//   bytes 0-1  the control word, low byte first (a line shorter than two
//              bytes counts as 0x7FFF, the end of the page)
//   bytes 2-   the text: characters, and control bytes below 0x20 with
//              their parameter bytes (see copyLineText); 0 ends it.
// Control words:
//   0x7FFF end; 0x7F00-0x7F02 next row by 0-2; 0x7F83/86/88/89 open an
//   information box; 0x7F8F close it and end; 0x7Cnn include sub-page nn
//   (0x7CFF returns); 0x7Dnn a conditional line; 0x7Enn nn blanks first;
//   any other word a position: column bits 0-7, row bits 8-12, 0x2000 the
//   row from a value word, 0x4000 clear the page, 0x8000 centre by the
//   configured slots.  Other words with bits 8-14 all set draw nothing.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "ctrlcfg/configpage.h"
#include "ui/boxchars.h"

// ---------------------------------------------------------------------------
// Storage and shared state
// ---------------------------------------------------------------------------

namespace {

FormField g_engineFields[kFormFieldCount];
// Area records are constructed in place inside this byte buffer, so it carries their alignment.
// Later records start at sums of the capacities, which must therefore be multiples of that
// alignment too.
alignas(MessageLineRecord) uint8_t g_engineTextAreas[kPageTextBytes];
uint16_t g_areaLoadResult[kPageTextAreaCount] = {};
// Where each information field of the page stands (row << 8 | column).
uint16_t g_infoFieldPositions[32] = {};

}  // namespace

FormField* g_formFields = g_engineFields;
PageTextArea* g_pageTextAreaTable[kPageTextAreaCount] = {};
uint16_t g_configWindow = 0;
uint16_t g_gridOrigins[kGridOriginCount] = {};
uint16_t g_pageCursors[kPageCursorCount] = {};
uint16_t g_fieldAttribute = kAttrWindow;
uint16_t g_pageHelpNumber = 0;
uint16_t g_markLocation = 0;
uint16_t g_fieldCursorColumn = 0;
uint16_t g_fieldCursorRow = 0;
uint16_t g_fieldCursorKind = 0;
char g_pageLabelTexts[kPageLabelCount][kPageLabelLength + 1] = {};
uint16_t g_xwChannelCursor = 0;
uint16_t g_xwChannelBits = 0;
uint16_t g_currentSignalGroup = 0;

// Cuts the storage into consecutive slices, each beginning with its record, so the storage must
// hold the sum of all capacities. Every record comes out marked as not loaded, and the next page
// drawn from an area fetches its message again.
void layoutPageTextAreas(uint8_t* storage, PageTextArea* table[kPageTextAreaCount]) {
    size_t offset = 0;
    for (int i = 0; i < kPageTextAreaCount; ++i) {
        auto* area = new (storage + offset) MessageLineRecord{};
        area->capacity = kPageTextAreaCapacity[i];
        area->messageNumber = kPageNotLoaded;
        table[i] = area;
        g_areaLoadResult[i] = 0;
        offset += kPageTextAreaCapacity[i];
    }
}

namespace {
// The engine's own areas are laid out before anything can draw a page.
[[maybe_unused]] const bool g_engineAreasLaidOut = (layoutPageTextAreas(g_engineTextAreas, g_pageTextAreaTable), true);
}  // namespace

// Clearing the page leaves these entries alone, so a field that the present page lacks keeps its
// last recorded place. 0 stands for a number above 31 as well as for a field never placed.
uint16_t infoFieldPosition(uint16_t field) { return field < 32 ? g_infoFieldPositions[field] : 0; }

uint16_t pageTextAreaLoadResult(int area) {
    return area >= 0 && area < kPageTextAreaCount ? g_areaLoadResult[area] : 0;
}

// Takes both buffers or neither. The engine keeps bare pointers into them, so the caller must
// leave them in place until releasePageStorage or another bind; the layout discards what the text
// buffer held.
void bindPageStorage(FormField* fields, uint8_t* textAreas) {
    if (fields == nullptr || textAreas == nullptr) return;
    g_formFields = fields;
    layoutPageTextAreas(textAreas, g_pageTextAreaTable);
}

void releasePageStorage() {
    g_formFields = g_engineFields;
    layoutPageTextAreas(g_engineTextAreas, g_pageTextAreaTable);
}

// ---------------------------------------------------------------------------
// Page conditions and small helpers
// ---------------------------------------------------------------------------

namespace {

uint16_t pageStateWord(int word) {
    return g_configPageState != nullptr && word >= 0 && word < kPageStateWords ? g_configPageState->word[word] : 0;
}

// The index wraps at 32, so a page byte with higher bits set still selects one of the first 32
// words. Without a table, reads give 0 and the setter below does nothing.
uint16_t pageValueWord(int word) { return g_basicDataValues != nullptr ? g_basicDataValues[word & 31] : 0; }
void setPageValueWord(int word, uint16_t value) {
    if (g_basicDataValues != nullptr) g_basicDataValues[word & 31] = value;
}

uint16_t pageTypeFlags() { return g_configDbHeader != nullptr ? g_configDbHeader->typeFlags : 0; }
uint16_t pageOptionBits() { return g_configDbHeader != nullptr ? g_configDbHeader->optionBits : 0; }

constexpr uint16_t kTypeFixedModules = 0x0100;
constexpr uint16_t kTypeSelectiveShutdown = 0x0200;
constexpr uint16_t kTypeCompact = 0x0800;

}  // namespace

// The result counts as true when it is not zero, so several cases hand back a raw word or masked
// bits. Condition 8 never holds, and a number without a case, such as 0 or 7, always holds.
uint16_t pageCondition(uint16_t n) {
    switch (n) {
    case 1: return pageStateWord(pagestate::kXwModules);
    case 2: return pageStateWord(pagestate::kPulseModules);
    case 3: return pageStateWord(pagestate::kAlarmModules);
    case 4: return (pageTypeFlags() & kTypeSelectiveShutdown) != 0 && (pageOptionBits() & kParamsNoShutdownDb) == 0 ? 1 : 0;
    case 5: return g_configPageMode & 0x0F00;
    case 6: return pageStateWord(pagestate::kPairableSlots);
    case 8: return 0;
    case 9: return pageValueWord(2);
    default: return 1;
    }
}

// Turns the index of the last module slot into a count and caps it: an index of 5 gives 6, and
// 0xFFFF gives kConfigSlots. An index of 0 still counts one slot; only a missing page state gives
// 0.
uint16_t configuredSlotCount() {
    if (g_configPageState == nullptr) return 0;
    return static_cast<uint16_t>(std::min<int>(pageStateWord(pagestate::kLastModuleSlot), kConfigSlots - 1) + 1);
}

// ---------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------

namespace {
constexpr const char* kPageTitle = "  ZLK CONFIGURATION ";
constexpr int kPageWindowWidth = 80;
}  // namespace

void drawConfigFrame(uint16_t window) {
    win_refresh(static_cast<int16_t>(window));
    g_configFlags &= static_cast<uint16_t>(~kFlagGroupMark);
    const int length = static_cast<int>(std::strlen(kPageTitle));
    // The title is 20 characters long with its blanks, so it starts at column (80 - 20) / 2 = 30.
    win_writeText(static_cast<int16_t>(window), static_cast<int16_t>((kPageWindowWidth - length) / 2), 0, kAttrWindow,
                  kPageTitle);
}

// ---------------------------------------------------------------------------
// The interpreter
// ---------------------------------------------------------------------------

namespace {

// Info pages: message and box margin by index.
struct InfoPageEntry {
    uint16_t message;
    uint16_t margin;
};
// A message of 0 marks an index without a page, which load() turns down. openBox takes the low
// four bits of the margin off the box width.
constexpr InfoPageEntry kConfigPageTable[kInfoPageCount] = {
    {0, 0},    {0, 0}, {1026, 0}, {1032, 0}, {0, 0},    {1033, 0}, {1031, 0}, {1030, 0}, {1034, 0}, {1035, 0},
    {0, 0},    {0, 0}, {1028, 4}, {0, 0},    {0, 0},    {0, 0},    {0, 0},    {0, 0},    {0, 0},    {0, 0},
};

// Sub-pages of message 1008 by include number.
constexpr uint16_t kPageIncludeTable[] = {0x4800, 0x4801, 0x4805, 0x4809, 0x480B, 0x480E,
                                          0x4814, 0x481A, 0x4820, 0x4826, 0x482C, 0x4830};
constexpr int kIncludeCount = static_cast<int>(std::size(kPageIncludeTable));

constexpr uint16_t kPageEnd = 0x7FFF;
constexpr uint16_t kPageReturn = 0x7CFF;
constexpr uint16_t kPageCloseBox = 0x7F8F;
constexpr uint16_t kPageNextRow = 0x7F01;
constexpr uint16_t kPageSameRow = 0x7F00;
constexpr uint16_t kPageSkipLine = 0x7F40;   // conditional result: drop this line
constexpr uint16_t kPageReadAgain = 0x0080;  // conditional result bit: read this line again
constexpr uint16_t kPageInitialReturn = 0x4800;
constexpr int kPagePadColumn = 75;
constexpr int kPageLineCapacity = 400;

bool isBoxOpening(uint16_t control) {
    return control == 0x7F83 || control == 0x7F86 || control == 0x7F88 || control == 0x7F89;
}

// The result of one conditional line (M the page mode's bits 4-11, L the
// line counter).
uint16_t conditionalLine(uint16_t code) {
    const uint16_t m = g_configPageMode & 0x0FF0;
    auto include = [](int n) { return static_cast<uint16_t>(0x7C00 | n); };
    switch (code & 0xFF) {
    case 0x00: return 0x4410;
    // Repeats one page line. The counter goes up first, and up to 8 the result asks for the same
    // line again, so from a counter of 0 the line is drawn nine times, the ninth without the
    // repeat bit.
    case 0x01: {
        const auto l = static_cast<uint16_t>(pageValueWord(kValueLineCounter) + 1);
        setPageValueWord(kValueLineCounter, l);
        return l <= 8 ? static_cast<uint16_t>(kPageNextRow | kPageReadAgain) : kPageNextRow;
    }
    case 0x02:
        if (pageCondition(2) && (m == 0 || m == 0x110))
            return include((pageStateWord(pagestate::kPulsePosition) & 1) && g_configMaskBase < kConfigPoints ? 1 : 2);
        return kPageSameRow;
    case 0x03:
        if (pageCondition(3) || (pageStateWord(pagestate::kAlarmPosition) & 0xFF) != 0xFF) return include(3);
        return kPageSameRow;
    case 0x04:
        if ((pageCondition(2) || (pageStateWord(pagestate::kPulsePosition) & 0xFF) != 0xFF) && (m == 0 || m == 0x110))
            return include(4);
        return kPageSameRow;
    case 0x05: {
        if (m != 0 && m != 0x220) return kPageSameRow;
        copyXwChannelToForm();
        const uint16_t s = g_xwChannelCursor;
        // The tested bit is 6 plus the number in bits 4-7 of the cursor: 0x23 gives 0x40 << 2 =
        // 0x100. From 10 upwards the bit leaves the 16-bit word and the mask turns it into 0.
        const uint32_t b = g_xwChannelBits & ((0x40u << ((s >> 4) & 15)) & 0xFFFF);
        const bool second = (s & 8) != 0 || b != 0;
        if (pageCondition(4)) return include(second ? 6 : 5);
        return include(second ? 8 : 7);
    }
    case 0x06: return (g_configPageMode & 0x0F00) == 0 ? include(9) : kPageSameRow;
    case 0x07: return m == 0 || m == 0x440 ? include(10) : kPageSameRow;
    // Asks for 11 or 37 leading blanks. A count returned here must stay below 0x40, since
    // processControl reads bits 6 and 7 of a 0x7xxx result as flags.
    case 0x08: return m == 0 ? 0x7E0B : 0x7E25;
    case 0x09: {
        // The counter goes up before the test, so rows count from 1: with six configured slots the
        // 7th line is the first to be dropped. slotLine takes the 1 off again.
        const auto l = static_cast<uint16_t>(pageValueWord(kValueLineCounter) + 1);
        setPageValueWord(kValueLineCounter, l);
        if ((pageTypeFlags() & kTypeFixedModules) && l > configuredSlotCount()) return kPageSkipLine;
        return kPageNextRow;
    }
    case 0x0A: {
        int row = 2;
        // Moves the start down by half the unconfigured slots. With nine slots and five configured
        // the row is 2 + 2 = 4 and the word 0x4404: clear, row 4, column 4.
        if (pageTypeFlags() & kTypeFixedModules) row += (kConfigSlots - configuredSlotCount()) / 2;
        return static_cast<uint16_t>(0x4000 | row << 8 | 4);
    }
    case 0x10:
    case 0x12: {
        const bool alarms = (code & 0xFF) == 0x10;
        g_gridOrigins[alarms ? 0x13 : 0x12] = kNoGridOrigin;
        const uint16_t mask = pageStateWord(alarms ? pagestate::kAlarmModules : pagestate::kXwModules) & 0x3FF;
        int k = 0;
        // Each slot without a module of this kind is a row that will be skipped, so half of them
        // centres the rest: five such slots give row 1 + 5 / 2 = 3.
        for (int s = 0; s < kConfigSlots; ++s)
            if ((mask & (1u << s)) == 0) ++k;
        return static_cast<uint16_t>(0x4000 | (1 + k / 2) << 8 | 2);
    }
    case 0x11:
    case 0x13: {
        const uint16_t mask =
            pageStateWord((code & 0xFF) == 0x11 ? pagestate::kAlarmModules : pagestate::kXwModules) & 0x3FF;
        // Here the counter is used before it goes up, so it is the slot index itself, from 0 after
        // a clear. It must advance for skipped slots too, or the next line would test the same
        // slot. The limit of 16 keeps the shift in range.
        const uint16_t l = pageValueWord(kValueLineCounter);
        const bool set = l < 16 && (mask & (1u << l)) != 0;
        setPageValueWord(kValueLineCounter, static_cast<uint16_t>(l + 1));
        return set ? kPageNextRow : kPageSkipLine;
    }
    default: return kPageSameRow;
    }
}

// One run of showConfigPage.
class PageRun {
public:
    explicit PageRun(uint16_t pageCode) : keepCursor_((pageCode & kPageKeepCursor) != 0) {
        pageCode_ = static_cast<uint16_t>(pageCode & ~kPageKeepCursor);
    }
    void run();

private:
    bool load();
    void readLine();
    bool processControl();
    void clearPage();
    void openBox();
    void copyLineText();
    void finishAndWrite();

    // Characters past the limit are dropped silently. The buffer is not zero-terminated; length_
    // alone says where the line ends.
    void append(char c) {
        if (length_ < kPageLineCapacity - 1) line_[length_++] = c;
    }
    void appendText(const char* text, size_t n) {
        for (size_t i = 0; i < n; ++i) append(text[i]);
    }
    void padTo(int n) {
        while (length_ < std::min(n, kPageLineCapacity - 1)) line_[length_++] = ' ';
    }

    void defineField(uint8_t kind, uint8_t parameter, uint8_t field, uint8_t check);
    void gridRow(uint8_t kind, uint8_t slot);
    void gridElement(uint8_t n);

    bool keepCursor_;
    uint16_t pageCode_ = 0;
    uint16_t returnCode_ = kPageInitialReturn;
    bool inInclude_ = false;
    PageTextArea* area_ = nullptr;
    uint16_t margin_ = 0;
    // After readLine this already names the following line; both the return from an include and
    // the repeat flag count on that.
    uint16_t lineIndex_ = 0;
    int row_ = 0;
    int column_ = 0;
    bool inBox_ = false;
    bool boxOpening_ = false;
    int boxWidth_ = 0;
    bool endAfterLine_ = false;
    bool ended_ = false;

    uint16_t control_ = 0;
    uint8_t source_[256] = {};
    int sourceLength_ = 0;

    char line_[kPageLineCapacity] = {};
    int length_ = 0;
    bool pad_ = false;
    bool dropped_ = false;
};

// Step 1: the message and area of the page code; reloads the area only when
// it holds another message.  False when there is nothing to draw.
bool PageRun::load() {
    uint16_t message = 0;
    int area = 0;
    uint16_t first = 0;
    margin_ = 0;
    if (pageCode_ & kPageNumbered) {
        const int p = (pageCode_ >> 8) & 0x3F;
        message = static_cast<uint16_t>(kPageMessageBase + p);
        // Pages 10 and above share area 0 with page 0, so drawing one displaces the message held
        // there, and the next use of the other reloads it.
        area = p < 10 ? p : 0;
        first = pageCode_ & 0xFF;
    } else {
        const int index = pageCode_ & 0x1FFF;
        if (index >= kInfoPageCount || kConfigPageTable[index].message == 0) return false;
        message = kConfigPageTable[index].message;
        margin_ = kConfigPageTable[index].margin;
        area = kInfoPageArea;
    }
    PageTextArea* record = g_pageTextAreaTable[area];
    if (record == nullptr) return false;
    if (record->messageNumber != message) {
        record->capacity = kPageTextAreaCapacity[area];
        g_areaLoadResult[area] = loadMessageLines(message, *record);
        // A message that is missing leaves its placeholder, which is no
        // page: the area then holds nothing, and the page draws nothing.
        if (g_areaLoadResult[area] == 0) record->messageNumber = kPageNotLoaded;
    }
    if (g_areaLoadResult[area] == 0) return false;
    area_ = record;
    // Row, column and box state are left as they are, so an include draws on from where the
    // including page stood.
    lineIndex_ = first;
    return true;
}

// Step 2: the next line's control word and text.
void PageRun::readLine() {
    const uint16_t length = getMessageLineLength(lineIndex_, *area_);
    const char* text = getMessageLine(lineIndex_, *area_);
    ++lineIndex_;
    sourceLength_ = 0;
    if (length < 2) {
        control_ = kPageEnd;
        return;
    }
    // Each byte goes through uint8_t first, because a plain char of 0x80 or above may be negative
    // and its sign bits would spill over the word.
    control_ = static_cast<uint16_t>(static_cast<uint8_t>(text[0]) | static_cast<uint8_t>(text[1]) << 8);
    sourceLength_ = std::min<int>(length - 2, static_cast<int>(sizeof source_));
    std::memcpy(source_, text + 2, static_cast<size_t>(sourceLength_));
}

// Zeroing the line counter restarts the lines that repeat or walk the slots, and emptying the
// origins lets the new page's first grid row record its own.
void PageRun::clearPage() {
    drawConfigFrame(g_configWindow);
    setPageValueWord(kValueLineCounter, 0);
    std::fill(std::begin(g_gridOrigins), std::end(g_gridOrigins), kNoGridOrigin);
}

// The box of the area's message: the opening line goes into the buffer.
void PageRun::openBox() {
    const int h = std::min<int>(20, area_->lineCount);
    const int w = std::clamp<int>(area_->widestLine + 2 - (margin_ & 15), 0, 75);
    switch (control_ & 0x0F) {
    // The three right-hand boxes all end at column 77, as 76 - w is followed by w + 1 further
    // cells. They differ in height: with h = 10 they open at row 1, 6 or 11.
    case 3: column_ = 76 - w; row_ = 1; break;
    case 6: column_ = 76 - w; row_ = 11 - h / 2; break;
    case 8: column_ = 38 - w / 2; row_ = 21 - h; break;
    default: column_ = 76 - w; row_ = 21 - h; break;
    }
    inBox_ = true;
    boxOpening_ = true;
    boxWidth_ = w;
    append((box::kTopLeft));
    for (int i = 0; i < w; ++i) append((box::kHorizontal));
    append((box::kTopRight));
    // Overwrites the middle of the border just built: with w = 38 the line is 40 long and the
    // title takes cells 17-22. A box of 6 or less keeps a plain border.
    if (w > 6) std::memcpy(line_ + (w - 6 + 2) / 2, " Info ", 6);
}

// Step 3 to 5: the control word.  False when the line is not printed (the
// page reads its next line, or has ended).
bool PageRun::processControl() {
    // A conditional line yields another control word, which goes round again as if the page had
    // contained it, so a chosen include takes the same path as a written one. conditionalLine
    // returns no 0x7Dnn word, so the loop ends.
    for (;;) {
        const uint16_t cls = control_ & 0xFF00;
        if (cls == 0x7C00) {
            if (control_ == kPageReturn) {
                // Returns from an include; outside one the page has nowhere
                // to return to and ends.
                if (!inInclude_) {
                    ended_ = true;
                    return false;
                }
                inInclude_ = false;
                pageCode_ = returnCode_;
            } else {
                const int n = control_ & 0xFF;
                // One level of include; a deeper one and an include the
                // table does not have are left out.
                if (inInclude_ || n >= kIncludeCount) return false;
                const int entry = n == 2 && (pageTypeFlags() & kTypeCompact) ? 3 : n;
                returnCode_ = static_cast<uint16_t>((pageCode_ & 0x7F00) | lineIndex_);
                pageCode_ = kPageIncludeTable[entry];
                inInclude_ = true;
            }
            if (!load()) ended_ = true;
            return false;
        }
        if (cls == 0x7D00) {
            const uint16_t result = conditionalLine(control_);
            // Bits 6 and 7 are flags only in a 0x7xxx result. In a position word they belong to
            // the column, so such a word passes on untouched.
            if ((result & 0xF000) == 0x7000 && result != kPageEnd) {
                if (result & 0x40) return false;
                // The line is still drawn now and then read once more. Taking the flags off turns
                // 0x7F81 into the plain 0x7F01.
                if (result & kPageReadAgain) --lineIndex_;
                control_ = static_cast<uint16_t>(result & ~0xC0);
                continue;
            }
            control_ = result;
            continue;
        }
        if (cls == 0x7E00) {
            for (int i = 0; i < (control_ & 0xFF); ++i) append(' ');
            control_ = kPageNextRow;
        }
        break;
    }
    if (control_ == kPageEnd) {
        ended_ = true;
        return false;
    }
    if (control_ >= 0x7F00 && control_ <= 0x7F02) {
        row_ += control_ & 3;
        return true;
    }
    if (isBoxOpening(control_)) {
        openBox();
        return true;
    }
    if (control_ == kPageCloseBox) {
        append((box::kBottomLeft));
        for (int i = 0; i < boxWidth_; ++i) append((box::kHorizontal));
        append((box::kBottomRight));
        ++row_;
        inBox_ = false;
        endAfterLine_ = true;
        return true;
    }
    // Words whose bits 8-14 are all set are no positions: nothing is drawn.
    if ((control_ & 0x7F00) == 0x7F00) return false;
    // Clearing comes first because it redraws the frame and zeroes the line counter, which may be
    // the value word the row is read from below.
    if (control_ & 0x4000) clearPage();
    column_ = control_ & 0xFF;
    row_ = (control_ & 0x2000) ? pageValueWord((control_ >> 8) & 31) : (control_ >> 8) & 31;
    if (control_ & 0x8000) {
        const int offset = (kConfigSlots - configuredSlotCount()) / 2;
        if (offset >= 0 && offset <= 5) row_ += offset;
    }
    return true;
}

void PageRun::run() {
    if (!load()) return;
    while (!ended_) {
        readLine();
        // This state is reset before processControl, which may already append blanks or a border.
        // When that returns false nothing is written, and reading goes on from lineIndex_ unless
        // the page has ended.
        length_ = 0;
        pad_ = false;
        dropped_ = false;
        boxOpening_ = false;
        if (!processControl()) continue;
        if (inBox_ && !boxOpening_) {
            append((box::kVertical));
            append(' ');
        }
        if (!boxOpening_ && !endAfterLine_) copyLineText();
        finishAndWrite();
        if (endAfterLine_) ended_ = true;
    }
    if (g_markLocation != 0) markLocation();
}

// Step 7: the line's text into the buffer.
void PageRun::copyLineText() {
    int i = 0;
    // Gives -1 past the last byte, so a control byte whose parameters are cut off ends the line
    // instead of reading on.
    auto next = [&]() -> int { return i < sourceLength_ ? source_[i++] : -1; };
    while (i < sourceLength_) {
        const uint8_t c = source_[i++];
        if (c == 0) break;
        if (c >= 0x18) {
            append(static_cast<char>(c));
            continue;
        }
        if (c == 0x0D) {
            pad_ = true;
            continue;
        }
        // The low four bits name the condition and 0x20 inverts it: a parameter of 0x22 goes on
        // only when condition 2 is zero. A failed test drops the rest of the line, while the text
        // before it is still drawn.
        if (c == 0x0C) {
            const int n = next();
            if (n < 0) break;
            const bool holds = pageCondition(static_cast<uint16_t>(n & 15)) != 0;
            if ((n & 0x20) ? holds : !holds) break;
            continue;
        }
        if (c <= 0x0F) {
            const int p = next();
            if (p < 0) break;
            // With 0x20 set the value is shown without defining a field. Bytes 05 23 pass code
            // 0x0523 to fieldText: kind 5, value word 0x23 & 31 = 3.
            if (p & 0x20) {
                char text[kPageLineCapacity];
                const uint16_t n =
                    ctrlcfg::fieldText(static_cast<uint16_t>(c << 8 | p), text, sizeof text);
                appendText(text, n);
                continue;
            }
            // These two kinds give the field number before the value byte, the reverse of the
            // others, so the arguments change places.
            if (c == 0x0A || c == 0x0B) {
                const int v = next();
                if (v < 0) break;
                defineField(c, static_cast<uint8_t>(v), static_cast<uint8_t>(p), 0);
                continue;
            }
            const int f = next();
            if (f < 0) break;
            int q = 0;
            if (c < 7) {
                q = next();
                if (q < 0) break;
            }
            defineField(c, static_cast<uint8_t>(p), static_cast<uint8_t>(f), static_cast<uint8_t>(q));
            continue;
        }
        if (c <= 0x16) {
            const int n = next();
            if (n < 0) break;
            gridRow(c, static_cast<uint8_t>(n));
            if (dropped_) break;
            continue;
        }
        // 0x17: a grid element.
        const int n = next();
        if (n < 0) break;
        gridElement(static_cast<uint8_t>(n));
    }
}

// A form field: kind and its parameter, the field's number, its check.
// For kinds 10 and 11, `parameter` is the value byte v.
void PageRun::defineField(uint8_t kind, uint8_t parameter, uint8_t field, uint8_t check) {
    if (field >= kFormFieldCount || g_formFields == nullptr) return;
    FormField& f = g_formFields[field];
    f.kind = kind;
    f.parameter = parameter;
    // Must be taken before the text is appended: length_ is then the offset of the field's first
    // cell within the line.
    f.column = static_cast<uint16_t>(column_ + length_);
    f.row = static_cast<uint16_t>(row_);
    if (kind < 7) f.checkIndex = check;
    // Kinds 7, 9, 14 and 15 are not given a value here; fieldText shows them from the parameter
    // alone.
    if (kind < 7 || kind == 8 || kind == 11) f.value = pageValueWord(parameter & 15);
    if (kind == 10) f.value = parameter;
    // A channel entry whose low two bits are 2 or 3 turns the field into kind 16, which shows two
    // hex words and so needs the second value as well.
    if (kind == 6 && g_xwChannelTable != nullptr && g_xwChannelCursor < kConfigPoints &&
        (g_xwChannelTable[g_xwChannelCursor] & 3) > 1) {
        f.kind = 16;
        f.secondValue = pageValueWord(kValueHexSecond);
    }
    char text[kPageLineCapacity];
    const uint16_t n = ctrlcfg::fieldText(field, text, sizeof text);
    appendText(text, n);
}

void PageRun::gridRow(uint8_t kind, uint8_t slot) {
    // Slots beyond the pulse-output row's 9-17 are no slots.
    if (slot > 17) return;
    const auto screen = static_cast<uint16_t>(row_ << 8 | (column_ & 0xFF));
    const uint16_t n = gridLine(kind, slot, line_, kPageLineCapacity, static_cast<uint16_t>(length_), screen);
    if (n == 0) {
        // gridLine returns 0 for a slot that is not configured. The whole page line is then given
        // up, including text placed before the grid row.
        dropped_ = true;
        return;
    }
    length_ = std::min<int>(n, kPageLineCapacity - 1);
}

void PageRun::gridElement(uint8_t n) {
    int sub = n & 31;
    // Element 24 stands for the grid kind of the current mode. 22, 18 and 17 are 0x16, 0x12 and
    // 0x11, so the origin lands in the entry that gridLine uses for that kind.
    if (sub == 24) sub = (g_configPageMode & 0x40) ? 22 : (g_configPageMode & 0x20) ? 18 : 17;
    switch (n & 0xE0) {
    case 0x00:
        if (g_gridOrigins[sub] == kNoGridOrigin)
            g_gridOrigins[sub] = static_cast<uint16_t>(row_ << 8 | ((column_ + length_) & 0xFF));
        g_gridOrigins[0] = static_cast<uint16_t>(sub);
        break;
    case 0x20:
    case 0x40:
        if ((n & 31) >= 8) {
            const auto screen = static_cast<uint16_t>(row_ << 8 | (column_ & 0xFF));
            const uint16_t end = gridLine(0x17, static_cast<uint16_t>((n & 0x60) << 8), line_, kPageLineCapacity,
                                          static_cast<uint16_t>(length_), screen);
            if (end != 0) length_ = std::min<int>(end, kPageLineCapacity - 1);
        } else if (n == 0x40) {
            const uint16_t end = slotLine(line_, kPageLineCapacity, static_cast<uint16_t>(length_));
            if (end != 0) length_ = std::min<int>(end, kPageLineCapacity - 1);
        }
        break;
    case 0x80:
    case 0xA0: {
        g_infoFieldPositions[sub] = static_cast<uint16_t>(row_ << 8 | ((column_ + length_) & 0xFF));
        // 0x80 records the position and draws the field; 0xA0 only records the position.
        if ((n & 0xE0) == 0x80) {
            char text[kPageLineCapacity];
            const uint16_t k = drawInfoField(static_cast<uint16_t>(sub), text, sizeof text);
            appendText(text, std::min<size_t>(k, sizeof text - 1));
        }
        break;
    }
    default: break;
    }
}

// Steps 8 and 9: pad the line and write it.
void PageRun::finishAndWrite() {
    // Takes back the one row that the line's control word moved down, so the rows that follow
    // close up and leave no gap.
    if (dropped_) {
        --row_;
        return;
    }
    if (pad_) padTo(kPagePadColumn - column_);
    if (inBox_ && !boxOpening_) {
        // The left bar and blank are already part of length_. Cutting or padding to boxWidth_ and
        // adding two more cells gives boxWidth_ + 2, the length of the borders.
        if (length_ > boxWidth_) length_ = std::max(boxWidth_, 0);
        padTo(boxWidth_);
        append(' ');
        append((box::kVertical));
    }
    if (length_ == 0) return;
    const auto window = static_cast<int16_t>(g_configWindow);
    win_writeCountedText(window, static_cast<int16_t>(column_), static_cast<int16_t>(row_), kAttrWindow, line_,
                         static_cast<int16_t>(length_));
    // Writes the line's inner text a second time, without the two cells at each end. This has to
    // follow the normal write, as the terminator cuts the buffer. A length above 4 leaves at least
    // one character.
    if (g_fieldAttribute != kAttrWindow && length_ > 4) {
        line_[length_ - 2] = '\0';
        const uint16_t kind = (g_configFlags & kFlagVariantFocus) ? 15 : 14;
        const uint16_t options = static_cast<uint16_t>(kind | (keepCursor_ ? kFieldTextKeepCursor : 0));
        writeFieldText(options, static_cast<uint16_t>((row_ & 0xFF) << 8 | ((column_ + 2) & 0xFF)), line_ + 2);
    }
}

}  // namespace

// Each call starts a fresh run, but the loaded areas, line counter and grid origins are global: a
// page that does not clear carries on with those of the page before.
void showConfigPage(uint16_t pageCode) {
    PageRun run(pageCode);
    run.run();
}
