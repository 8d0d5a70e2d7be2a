// The controller type page and the module chooser: one list-selection page
// of the configurator with two uses.  With the argument 0x4000 the user
// chooses the controller type and its variant from the controller-type
// catalogue and, where the type offers them, switches the selective
// shutdown or the Keyralink fieldbus on or off and gives its DB number.
// With a module code below 0x4000 the user picks the module of a slot from
// the module catalogue.
//
// The page draws its lists through the page engine (message 1003):
//   list       slots (row, selection, entry)  first index  page codes from
//   modules    0, 2, 1                        0            0x4300
//   types      5, 7, 3                        0            0x4307
//   variants   6, 8, 4                        100          0x4310
// The slots are basic-data value words: the engine reads the row counter
// and the entry slot when it draws a list line.  Head, entry lines and end
// line have the codes base, base + 2 (+ 3 for types) and base + 4 (+ 5).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/ctrlcfg.h"
#include "ctrlcfg/messages.h"
#include "shell/filewords.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "ui/runstate.h"
#include "ui/softkeys.h"
#include "ui/ui.h"

namespace {

constexpr uint16_t kNothingTaken = 0x7F6F;

// Flags of a controller-type record.
constexpr uint16_t kTypePresetModules = 0x0020;
constexpr uint16_t kTypeOffersShutdown = 0x0200;
constexpr uint16_t kTypeOffersFieldbus = 0x0400;
constexpr uint16_t kVariantMark = 0x8000;

// The catalogue images (layouts in ctrlcfg/catalogue.cpp and
// configimage.cpp): a 16-byte head whose word 2 counts the entries, then
// the directory, 6 bytes an entry for types and 4 for modules.
constexpr size_t kImageHead = 16;
constexpr size_t kTypeDirectoryEntry = 6;
constexpr size_t kModuleDirectoryEntry = 4;
constexpr size_t kModuleRecordHead = 20;
constexpr size_t kModuleFlagsByte = 6;
constexpr uint8_t kModuleHidden = 0x80;
constexpr uint16_t kEntryCodeBase = 8;

// The entry codes of the lists: 200 words, the type or module list from
// index 0, the variant list from index 100.
constexpr uint16_t kListWords = 200;
constexpr uint16_t kVariantListFirst = 100;

// Geometry.
constexpr uint16_t kListHeadRow = 3;
constexpr uint16_t kTypeRowsShown = 9;
constexpr uint16_t kVariantRowsShown = 3;
constexpr uint16_t kModulesShownWhole = 14;
constexpr uint16_t kModuleRowsShown = 13;
constexpr uint16_t kRowsAboveCurrent = 6;
constexpr int kOptionLabelColumn = 5;
constexpr int kValueBehindLabel = 8;
constexpr int kRangeBehindValue = 8;

// The page's states (which field has the focus).
enum PageState : uint16_t {
    kStateModules = 1,
    kStateTypes = 2,
    kStateVariants = 3,
    kStateOption = 4,
    kStateDbNumber = 5,
};

// The DB number is edited in form field 8, its value in value word 12.
constexpr uint16_t kDbFormField = 8;
constexpr uint16_t kDbValueWord = 12;
constexpr uint16_t kDbFieldKind = 3;
constexpr uint16_t kShutdownDbCheck = 8;
constexpr uint16_t kFieldbusDbCheck = 9;

// The soft-key bar of the page: context 40, F1 F2 F7 F10 on the type
// page, F1 F10 in the chooser.  Its keys are read with context 120, which
// draws nothing.
constexpr uint16_t kSoftKeyContext = 40;
constexpr uint16_t kTypePageKeys = 0x309;
constexpr uint16_t kChooserKeys = 0x201;
constexpr uint16_t kPageKeyContext = 120;

// The information window finds the current type and variant codes here.
constexpr int kTypeCursor = 14;
constexpr int kVariantCursor = 15;

// The type catalogue image.
size_t typeImageEntries() {
    if (g_hwCatalogue2 == nullptr || g_hwCatalogue2Size < kImageHead) return 0;
    const size_t n = getWord(g_hwCatalogue2 + 4);
    // The directory has one element behind the last entry.
    const size_t room = (g_hwCatalogue2Size - kImageHead) / kTypeDirectoryEntry;
    return room == 0 ? 0 : std::min(n, room - 1);
}
uint16_t typeImageId(size_t entry) { return getWord(g_hwCatalogue2 + kImageHead + kTypeDirectoryEntry * entry); }

struct TypeRecordWords {
    bool present = false;
    uint16_t flags = 0;
    uint16_t base = 0;  // the base type of a variant, 0 for a type
};
TypeRecordWords typeRecordWords(size_t entry) {
    CatalogueCursor cursor;
    cursor.image = g_hwCatalogue2;
    cursor.imageSize = static_cast<uint32_t>(std::min<size_t>(g_hwCatalogue2Size, UINT32_MAX));
    TypeRecordWords words;
    words.base = locateRecordField(1, static_cast<int16_t>(entry + kEntryCodeBase), cursor);
    words.present = cursor.record != nullptr;
    words.flags = words.present ? cursor.flags : 0;
    return words;
}

// The module catalogue image.
size_t moduleImageEntries() {
    if (g_hwCatalogue == nullptr || g_hwCatalogueSize < kImageHead) return 0;
    const size_t n = getWord(g_hwCatalogue + 4);
    return std::min(n, (g_hwCatalogueSize - kImageHead) / kModuleDirectoryEntry);
}
bool moduleImageHidden(size_t entry) {
    const size_t at = getWord(g_hwCatalogue + kImageHead + kModuleDirectoryEntry * entry + 2);
    // A record whose head does not lie inside the image is not offered.
    if (at < kImageHead || at + kModuleRecordHead > g_hwCatalogueSize) return true;
    return (g_hwCatalogue[at + kModuleFlagsByte] & kModuleHidden) != 0;
}

uint16_t& valueWord(int n) { return g_basicDataValues[n & 31]; }
bool sessionAbandoned() { return (g_configFlags & kFlagAbandoned) != 0; }

// One list of the page.
struct ChoiceList {
    uint16_t rowSlot;
    uint16_t selectionSlot;
    uint16_t entrySlot;
    uint16_t first;
    uint16_t visible = 0;
    uint16_t pageCode;
    uint16_t flags = 0;  // bit 0: positioned
    uint16_t end = 0;
    uint16_t top = 0;
    uint16_t bottom = 0;
    uint16_t current = 0;
    uint16_t initial = 0;  // the code selected at the start, 0 none

    bool empty() const { return end <= first; }
    void reset(uint16_t initialCode) {
        end = first;
        flags = 0;
        initial = initialCode;
    }
};

class ListPage {
public:
    explicit ListPage(uint16_t argument);
    uint16_t run();

private:
    // Opening.
    void openTypePage();
    void openChooser(uint16_t code);
    void buildVariants();
    uint16_t typeEntryIndex(uint16_t id) const;

    // The entry that would be taken, and its record's flags.
    uint16_t chosenCode() const;
    uint16_t chosenFlags() const;
    bool shutdownRow() const { return (chosenFlags() & kTypeOffersShutdown) != 0; }
    bool fieldbusRow() const { return (chosenFlags() & kTypeOffersFieldbus) != 0; }
    bool shutdownDbRow() const { return shutdownRow() && !(optionBits_ & kParamsNoShutdownDb); }
    bool fieldbusDbRow() const { return fieldbusRow() && !(optionBits_ & kParamsNoBusConfig); }
    bool anyOptionRow() const { return shutdownRow() || fieldbusRow(); }
    bool anyDbRow() const { return shutdownDbRow() || fieldbusDbRow(); }
    bool dbNumberValid() const;

    // Drawing.
    void draw();
    void position(ChoiceList& list, uint16_t rows);
    void drawList(ChoiceList& list, uint16_t headRow, bool focused, int headAdvance, int entryOffset, int endOffset);
    void drawOptions(uint16_t row);
    void drawPair(uint16_t row, const char* label, const char* dbLabel, bool on, uint16_t number, const char* range,
                  const char* dbRange, bool dbShown);
    void writeAt(int column, uint16_t row, const char* text, bool active);

    // Keys.
    uint16_t readKey();
    uint16_t helpNumber() const;
    void move(ChoiceList& list, int by);
    void nextField();
    void previousField();
    void enterDbNumber(uint16_t key);
    // 0 while the page stays; otherwise the page's result.
    uint16_t leaveTypePage();
    uint16_t leaveForHotkey();
    uint16_t take();

    ChoiceList& focusedList() { return state_ == kStateVariants ? variants_ : state_ == kStateModules ? modules_ : types_; }

    bool chooser_;
    uint16_t state_;
    uint16_t codes_[kListWords] = {};
    ChoiceList modules_{0, 2, 1, 0, 0, kPageLists};
    ChoiceList types_{5, 7, 3, 0, 0, static_cast<uint16_t>(kPageLists + 0x07)};
    ChoiceList variants_{6, 8, 4, kVariantListFirst, 0, static_cast<uint16_t>(kPageLists + 0x10)};

    // The values the type page works on.
    uint16_t shutdownDb_ = 0;
    uint16_t busDb_ = 0;
    uint16_t optionBits_ = 0;
    // The entry code stored in the parameters when the page opened.
    uint16_t storedEntry_ = 0;
    // After message 169 the number entry starts without waiting for a key.
    bool editAtOnce_ = false;
};

ListPage::ListPage(uint16_t argument) : chooser_(argument < kOpenTypePage), state_(kStateTypes) {
    if (chooser_) {
        state_ = kStateModules;
        openChooser(argument);
    } else {
        openTypePage();
        if (argument == kOpenTypePageAtDbNumber && anyDbRow()) state_ = kStateDbNumber;
    }
}

uint16_t ListPage::typeEntryIndex(uint16_t id) const {
    const size_t n = typeImageEntries();
    for (size_t e = 0; e < n; ++e)
        if ((typeImageId(e) & ~kVariantMark) == (id & ~kVariantMark)) return static_cast<uint16_t>(e);
    return 0xFFFF;
}

void ListPage::openTypePage() {
    const ControllerParameters& p = *g_configDbHeader;
    shutdownDb_ = !shutdownDbNumberValid(p.shutdownDb) ? 10 : p.shutdownDb;
    busDb_ = !busDbNumberValid(p.busDb) ? 200 : p.busDb;
    optionBits_ = static_cast<uint16_t>(p.optionBits | 0xFFFC);
    storedEntry_ = p.typeEntry;

    // The current type and variant.
    const size_t n = typeImageEntries();
    size_t type = SIZE_MAX;
    size_t variant = SIZE_MAX;
    if (p.controllerType != 0) {
        for (size_t e = 0; e < n && variant == SIZE_MAX; ++e) {
            const TypeRecordWords r = typeRecordWords(e);
            if (r.present && r.base != 0 && (r.base & ~kVariantMark) == (p.controllerType & ~kVariantMark))
                variant = e;
        }
        if (variant != SIZE_MAX && p.typeEntry >= kEntryCodeBase) type = p.typeEntry - kEntryCodeBase;
    }
    if (variant == SIZE_MAX && p.typeEntry >= kEntryCodeBase && static_cast<size_t>(p.typeEntry - kEntryCodeBase) < n) {
        const size_t e = p.typeEntry - kEntryCodeBase;
        const TypeRecordWords r = typeRecordWords(e);
        if (r.base == 0) {
            type = e;
        } else {
            variant = e;
            const uint16_t base = typeEntryIndex(r.base);
            type = base != 0xFFFF ? base : SIZE_MAX;
        }
    }

    // The type list: every entry without the variant mark.
    types_.reset(type < n ? static_cast<uint16_t>(type + kEntryCodeBase) : 0);
    for (size_t e = 0; e < n && types_.end < kVariantListFirst; ++e)
        if (!(typeImageId(e) & kVariantMark)) codes_[types_.end++] = static_cast<uint16_t>(e + kEntryCodeBase);
    position(types_, kTypeRowsShown);
    variants_.reset(variant < n ? static_cast<uint16_t>(variant + kEntryCodeBase) : 0);
    buildVariants();
}

// The variants of the type list's current entry.
void ListPage::buildVariants() {
    variants_.end = variants_.first;
    variants_.flags = 0;
    if (types_.empty()) return;
    const uint16_t typeId = typeImageId(codes_[types_.current] - kEntryCodeBase) & ~kVariantMark;
    const size_t n = typeImageEntries();
    for (size_t e = 0; e < n && variants_.end < kListWords; ++e) {
        const TypeRecordWords r = typeRecordWords(e);
        if (r.present && r.base != 0 && (r.base & ~kVariantMark) == typeId)
            codes_[variants_.end++] = static_cast<uint16_t>(e + kEntryCodeBase);
    }
    position(variants_, kVariantRowsShown);
}

void ListPage::openChooser(uint16_t code) {
    modules_.reset(code);
    const size_t n = moduleImageEntries();
    for (size_t e = 0; e < n && modules_.end < kListWords; ++e)
        if (!moduleImageHidden(e)) codes_[modules_.end++] = static_cast<uint16_t>(e + kEntryCodeBase);
    const uint16_t count = modules_.end - modules_.first;
    position(modules_, count <= kModulesShownWhole ? count : kModuleRowsShown);
}

uint16_t ListPage::chosenCode() const {
    if (!variants_.empty()) return codes_[variants_.current];
    if (!types_.empty()) return codes_[types_.current];
    return 0;
}

uint16_t ListPage::chosenFlags() const {
    const uint16_t code = chosenCode();
    return code >= kEntryCodeBase ? typeRecordWords(code - kEntryCodeBase).flags : 0;
}

bool ListPage::dbNumberValid() const {
    if (shutdownDbRow() && !shutdownDbNumberValid(shutdownDb_)) return false;
    if (fieldbusDbRow() && !busDbNumberValid(busDb_)) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

// The visible rows of the list, its current entry (the first time) and
// the part of it shown.
void ListPage::position(ChoiceList& list, uint16_t rows) {
    const uint16_t count = list.end > list.first ? list.end - list.first : 0;
    list.visible = std::min(count, rows);
    if (!(list.flags & 1)) {
        list.flags |= 1;
        list.current = list.first == kVariantListFirst && count > 0 ? list.end - 1 : list.first;
        for (uint16_t i = list.first; i < list.end; ++i)
            if (list.initial != 0 && codes_[i] == list.initial) list.current = i;
        list.top = static_cast<uint16_t>(std::max<int>(list.first, list.current - kRowsAboveCurrent));
    }
    if (list.current < list.top) list.top = list.current;
    if (list.visible > 0 && list.current >= list.top + list.visible)
        list.top = static_cast<uint16_t>(list.current - list.visible + 1);
    if (list.top + list.visible > list.end) list.top = static_cast<uint16_t>(std::max<int>(list.first, list.end - list.visible));
    list.bottom = static_cast<uint16_t>(list.top + list.visible);
}

void ListPage::drawList(ChoiceList& list, uint16_t headRow, bool focused, int headAdvance, int entryOffset,
                        int endOffset) {
    uint16_t& row = valueWord(list.rowSlot);
    row = headRow;
    g_fieldAttribute = kAttrWindow;
    showConfigPage(list.pageCode);
    row = static_cast<uint16_t>(row + headAdvance);
    for (uint16_t i = list.top; i < list.bottom; ++i) {
        valueWord(list.entrySlot) = codes_[i];
        auto code = static_cast<uint16_t>(list.pageCode + entryOffset);
        g_fieldAttribute = kAttrWindow;
        if (i == list.current && focused) {
            g_fieldAttribute = g_colorEditorActive;
        } else if (i == list.current) {
            g_fieldAttribute = g_colorStatusLinePassive;
            code |= kPageKeepCursor;
        }
        showConfigPage(code);
        ++row;
    }
    g_fieldAttribute = kAttrWindow;
    showConfigPage(static_cast<uint16_t>(list.pageCode + endOffset));
    ++row;
    if (!list.empty()) valueWord(list.selectionSlot) = codes_[list.current];
}

void ListPage::writeAt(int column, uint16_t row, const char* text, bool active) {
    g_fieldAttribute = active ? g_colorEditorActive : static_cast<uint16_t>(kAttrWindow);
    const uint16_t how = active ? 0 : kFieldTextKeepCursor;
    writeFieldText(how, static_cast<uint16_t>(row << 8 | (column & 0xFF)), text);
    g_fieldAttribute = kAttrWindow;
}

// An option row and, when shown, its DB row: the label at column 5, the
// value 8 columns right of the longer label, the separator 3 columns
// before the value and the range text 8 columns after it.
void ListPage::drawPair(uint16_t row, const char* label, const char* dbLabel, bool on, uint16_t number,
                        const char* range, const char* dbRange, bool dbShown) {
    const int longer = static_cast<int>(std::max(std::strlen(label), std::strlen(dbLabel)));
    const int valueColumn = kOptionLabelColumn + longer + kValueBehindLabel;
    const int separatorColumn = valueColumn - 3;
    const int rangeColumn = valueColumn + kRangeBehindValue;
    writeAt(kOptionLabelColumn, row, label, false);
    writeAt(separatorColumn, row, " : ", false);
    writeAt(rangeColumn, row, range, false);
    writeAt(valueColumn, row, on ? "yes" : "no ", state_ == kStateOption);
    if (!dbShown) return;
    const auto dbRow = static_cast<uint16_t>(row + 1);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(number % 1000));
    writeAt(kOptionLabelColumn, dbRow, dbLabel, false);
    writeAt(separatorColumn, dbRow, " : ", false);
    writeAt(rangeColumn, dbRow, dbRange, false);
    writeAt(valueColumn, dbRow, digits, state_ == kStateDbNumber);
    // The number is edited in place, in form field 8.
    FormField& field = g_formFields[kDbFormField];
    field.kind = kDbFieldKind;
    field.parameter = kDbValueWord;
    field.column = static_cast<uint16_t>(valueColumn);
    field.row = dbRow;
    field.value = number;
}

void ListPage::drawOptions(uint16_t row) {
    g_formFields[kDbFormField].row = kFieldUnused;
    if (shutdownRow()) {
        drawPair(row, "Selective Shutdown", "Selective Shutdown - DB", !(optionBits_ & kParamsNoShutdownDb),
                 shutdownDb_, " [Y,N]", " [10-255]", shutdownDbRow());
        g_formFields[kDbFormField].checkIndex = kShutdownDbCheck;
        row = static_cast<uint16_t>(row + 2);
    }
    // A damaged catalogue may give both; the fieldbus pair then follows.
    if (fieldbusRow()) {
        const bool shutdownField = shutdownDbRow();
        drawPair(row, "Keyralink", "Keyralink - DB", !(optionBits_ & kParamsNoBusConfig), busDb_, "[Y,N]",
                 "[10-250]", fieldbusDbRow() && !shutdownField);
        if (!shutdownField) g_formFields[kDbFormField].checkIndex = kFieldbusDbCheck;
    }
}

void ListPage::draw() {
    drawConfigFrame(g_configWindow);
    const uint16_t listFlags = kFlagModuleChooser | kFlagVariantFocus | kFlagOtherListField;
    g_configFlags &= static_cast<uint16_t>(~listFlags);
    if (chooser_) {
        g_configFlags |= kFlagModuleChooser;
        const uint16_t count = modules_.end - modules_.first;
        position(modules_, count <= kModulesShownWhole ? count : kModuleRowsShown);
        drawList(modules_, kListHeadRow, true, 1, 2, 4);
        g_configFlags &= static_cast<uint16_t>(~listFlags);
        return;
    }
    g_configFlags |= state_ == kStateVariants ? kFlagVariantFocus : kFlagOtherListField;
    position(types_, kTypeRowsShown);
    drawList(types_, kListHeadRow, state_ == kStateTypes, 2, 3, 5);
    if (!types_.empty()) g_pageCursors[kTypeCursor] = codes_[types_.current];
    uint16_t optionRow = valueWord(types_.rowSlot);
    if (!variants_.empty()) {
        position(variants_, kVariantRowsShown);
        drawList(variants_, optionRow, state_ == kStateVariants, 1, 2, 4);
        g_pageCursors[kVariantCursor] = codes_[variants_.current];
        optionRow = static_cast<uint16_t>(valueWord(variants_.rowSlot) + 1);
    }
    g_configFlags &= static_cast<uint16_t>(~listFlags);
    drawOptions(optionRow);
}

// ---------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------

uint16_t ListPage::helpNumber() const {
    switch (state_) {
    case kStateModules: return help::kModuleChooser;
    case kStateOption: return shutdownRow() ? help::kShutdownOption : help::kFieldbusOption;
    case kStateDbNumber: return shutdownDbRow() ? help::kShutdownDb : help::kFieldbusDb;
    default: return help::kTypeLists;
    }
}

uint16_t ListPage::readKey() {
    drawFunctionKeyBar(static_cast<int16_t>(g_softKeyWindow), kSoftKeyContext, chooser_ ? kChooserKeys : kTypePageKeys);
    const uint16_t savedHelp = g_currentHelpNumber;
    g_currentHelpNumber = helpNumber();
    const uint16_t key = readConfigKey(kPageKeyContext, 0);
    g_currentHelpNumber = savedHelp;
    return key;
}

void ListPage::move(ChoiceList& list, int by) {
    if (list.empty()) return;
    const int next = std::clamp<int>(list.current + by, list.first, list.end - 1);
    if (next == list.current) return;
    list.current = static_cast<uint16_t>(next);
    if (&list == &types_) {
        // Another type: its own variants, none chosen yet.
        variants_.initial = 0;
        buildVariants();
    }
}

void ListPage::nextField() {
    switch (state_) {
    case kStateTypes:
        if (!variants_.empty()) state_ = kStateVariants;
        else if (anyOptionRow()) state_ = kStateOption;
        break;
    case kStateVariants: state_ = anyOptionRow() ? kStateOption : kStateTypes; break;
    case kStateOption: state_ = anyDbRow() ? kStateDbNumber : kStateTypes; break;
    default: state_ = kStateTypes; break;
    }
}

void ListPage::previousField() {
    if (state_ == kStateVariants) state_ = kStateTypes;
    else if (state_ == kStateOption || state_ == kStateDbNumber) state_ = variants_.empty() ? kStateTypes : kStateVariants;
}

// The number entry on the DB field, from a digit (or 0 for the text as it
// stands).  A number of a block the project already has is taken only
// after question 165; 0 is never taken.
void ListPage::enterDbNumber(uint16_t key) {
    const bool shutdown = shutdownDbRow();
    uint16_t& number = shutdown ? shutdownDb_ : busDb_;
    const uint16_t stored = shutdown ? g_configDbHeader->shutdownDb : g_configDbHeader->busDb;
    valueWord(kDbValueWord) = number;
    g_formFields[kDbFormField].value = number;
    editConfigField(kDbFormField, key, 0);
    // The entry is the page's own: nothing of it is left to undo.
    emptyUndoJournal();
    if (sessionAbandoned()) return;
    const uint16_t entered = valueWord(kDbValueWord);
    if (entered == 0 || entered == number) return;
    if (entered != stored) {
        char name[8] = {};
        formatBlockName(static_cast<uint16_t>(kBlockDB | (entered & 0xFF)), name);
        if (entered <= 255 && g_configProject != nullptr && blockFileExists(*g_configProject, name) &&
            showMessage(kMsgQuestionNoEsc, msg::kBlockExistsQuestion, name) != kAnswerYes)
            return;
    }
    number = entered;
}

uint16_t ListPage::take() {
    ControllerParameters& p = *g_configDbHeader;
    const uint16_t code = chosenCode();
    const uint16_t flags = chosenFlags();
    p.controllerType = typeImageId(code - kEntryCodeBase) & ~kVariantMark;
    p.typeEntry = code;
    // Both numbers are checked when their rows are shown; a hidden one
    // keeps within the byte it is stored in.
    p.shutdownDb = static_cast<uint8_t>(std::min<uint16_t>(shutdownDb_, 255));
    p.busDb = static_cast<uint8_t>(std::min<uint16_t>(busDb_, 255));
    p.typeFlags = flags;
    uint16_t options = optionBits_;
    if (!(flags & kTypeOffersShutdown)) options |= kParamsNoShutdownDb;
    if (!(flags & kTypeOffersFieldbus)) options |= kParamsNoBusConfig;
    p.optionBits = options;
    g_configFlags |= kFlagTypeChanged;
    return code;
}

uint16_t ListPage::leaveTypePage() {
    // Without a controller type to offer (no catalogue, or a program that
    // reads none) nothing can be configured: the session ends as
    // abandoned, with nothing built or stored.
    if (chosenCode() == 0) {
        g_configFlags |= kFlagAbandoned;
        return kNothingTaken;
    }
    const ControllerParameters& p = *g_configDbHeader;
    const bool changed = shutdownDb_ != p.shutdownDb || busDb_ != p.busDb || optionBits_ != p.optionBits ||
                         chosenCode() != storedEntry_;
    if (!changed) return take();
    if (!dbNumberValid()) {
        showMessage(kMsgLine, msg::kDbNumberOutOfRange);
        state_ = kStateDbNumber;
        editAtOnce_ = true;
        return 0;
    }
    if (showMessage(kMsgQuestionYesEsc, msg::kTakeTypeQuestion) != kAnswerYes) return kNothingTaken;
    return take();
}

// A main-menu hotkey is pending: the user chose to keep the session's
// changes, and every later read gives the hotkey again.  The type page is
// left as with Esc, so that its changes are taken (or asked about); a DB
// number the leaving refuses can be corrected once at its field, and when
// it is still refused the page is left without taking.  The chooser is
// left without a module.
uint16_t ListPage::leaveForHotkey() {
    if (chooser_) return kNothingTaken;
    uint16_t result = leaveTypePage();
    if (result == 0 && !sessionAbandoned()) {
        editAtOnce_ = false;
        draw();
        enterDbNumber(0);
        if (!sessionAbandoned()) result = leaveTypePage();
    }
    return result != 0 ? result : kNothingTaken;
}

uint16_t ListPage::run() {
    for (;;) {
        if (sessionAbandoned()) return kNothingTaken;
        draw();
        if (state_ == kStateDbNumber && editAtOnce_) {
            editAtOnce_ = false;
            enterDbNumber(0);
            continue;
        }
        const uint16_t key = readKey();
        if (sessionAbandoned() || key == kKeySessionAbandoned) return kNothingTaken;
        if (key == kKeyHotkeyPending) return leaveForHotkey();
        if (key == kKeyLeavePage) {
            if (chooser_) return kNothingTaken;
            const uint16_t result = leaveTypePage();
            if (result != 0) return result;
            continue;
        }
        const bool onList = state_ == kStateModules || state_ == kStateTypes || state_ == kStateVariants;
        ChoiceList& list = focusedList();
        const int page = std::max<int>(1, list.visible - 1);
        switch (key) {
        case kKeyUp:
            if (onList) move(list, -1);
            continue;
        case kKeyDown:
            if (onList) move(list, 1);
            continue;
        case kKeyPgUp:
            if (onList) move(list, -page);
            continue;
        case kKeyPgDn:
            if (onList) move(list, page);
            continue;
        case kKeyF2:
            if (!chooser_ && onList) showPointInfo();
            continue;
        case kKeyShiftTab:
            if (!chooser_) previousField();
            continue;
        default: break;
        }
        if (chooser_) {
            if (key != kKeyEnter || modules_.empty()) continue;
            if (g_configDbHeader->typeFlags & kTypePresetModules) {
                showConfigError(kFixedModulesError);
                continue;
            }
            return codes_[modules_.current];
        }
        if (key == kKeyF7 || key == kKeyTab || key == kKeyEnter) {
            nextField();
            continue;
        }
        if (state_ == kStateOption) {
            const uint16_t answer = mapYesNoKey(key);
            if (answer > 1) continue;
            uint16_t shown = 0;
            if (shutdownRow()) shown |= kParamsNoShutdownDb;
            if (fieldbusRow()) shown |= kParamsNoBusConfig;
            optionBits_ = answer == 0 ? static_cast<uint16_t>(optionBits_ & ~shown) : static_cast<uint16_t>(optionBits_ | shown);
            continue;
        }
        if (state_ == kStateDbNumber && key >= '0' && key <= '9') enterDbNumber(key);
    }
}

}  // namespace

uint16_t editShutdownAndBusDb(uint16_t argument) {
    if (g_configFlags & kFlagAbandoned) return kNothingTaken;
    if (g_configDbHeader == nullptr || g_basicDataValues == nullptr || g_formFields == nullptr) return kNothingTaken;
    ListPage page(argument);
    return page.run();
}
