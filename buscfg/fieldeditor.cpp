// The field editor of the bus configurator: the edit of the field under the
// cursor of the properties view and the form view, digits typed into
// two-digit fields, the key filter of the text fields, and the cursor check
// of the form lines, which says where the cursor may stand and which
// character of the line is highlighted.
#include "buscfg/fieldeditor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <span>
#include <string>

#include "buscfg/busload.h"
#include "buscfg/bustexts.h"
#include "buscfg/catalogueviews.h"
#include "buscfg/configurator.h"
#include "buscfg/fields.h"
#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "buscfg/sidefiles.h"
#include "buscfg/views.h"
#include "ctrlcfg/ctrlcfg.h"
#include "shell/messages.h"
#include "ui/messages.h"
#include "ui/runstate.h"
#include "ui/ui.h"

uint16_t enterDecimalDigit(uint16_t& value, uint16_t action, uint16_t mode) {
    if ((action & kActionKindBits) != kActionDigit) return kActionNotDigit;
    const int digit = (action >> 4) & 15;
    if (digit > 9) return kDigitNotDecimal;
    int result = value;
    if ((mode & 15) == kDigitTens) result = digit * 10 + result % 10;
    if ((mode & 15) == kDigitUnits) result = result / 10 * 10 + digit;
    switch (mode & 0xF00) {
        case kBoundAddress: result = std::clamp(result, 32, 95); break;
        case kBoundGroup: result = std::min(result, 31); break;
        case kBoundPercentage: result = std::clamp(result, 10, 99); break;
        default: break;
    }
    value = static_cast<uint16_t>(result);
    return kDigitEntered;
}

uint16_t oneOrTwo(uint16_t n) { return n <= 1 ? 1 : 2; }

uint16_t actionLetter(uint16_t action, uint16_t key) {
    if ((action & kActionKindBits) != kActionOtherKey || key >= 256) return 0;
    if (key >= 'a' && key <= 'z') return static_cast<uint16_t>(key - 'a' + 'A');
    return key;
}

uint16_t isTextFieldKey(uint16_t key) {
    if (key >= 32 && key <= 126) return 1;
    switch (key) {
        case kKeyBackspace:
        case kKeyEnter:
        case kKeyEsc:
        // The umlauts and sharp s of the console code page.
        case 129:
        case 132:
        case 142:
        case 148:
        case 153:
        case 154:
        case 225:
        case kKeyHome:
        case kKeyLeft:
        case kKeyRight:
        case kKeyEnd:
        case kKeyDel:
        case kKeyLeftAlt:
        case kKeyRightAlt: return 1;
        default: return 0;
    }
}

// ---------------------------------------------------------------------------
// The cursor check of the form view
// ---------------------------------------------------------------------------

namespace {

constexpr int kNoMark = -1;

uint16_t lineWord(const BusView& view, int row) {
    if (view.content == nullptr || row < 0) return 0;
    const size_t at = static_cast<size_t>(4 * row);
    return static_cast<uint16_t>(view.content[at] | view.content[at + 1] << 8);
}

bool isVerticalMove(const BusView& view) {
    const int16_t kind = navigationClass(view);
    return kind == kKeyClassUp || kind == kKeyClassDown || kind == kKeyClassPage;
}

// Where the cursor stands on a line of the form view, and what it selects.
struct FormCheck {
    int row = 0;
    int column = 0;
    int mark = kNoMark;
    bool keepMark = false;  // the page's own check set the highlight
    uint16_t result = 0;
};

// The device-selection form: rows 2 to 9 the address matrix, ten addresses
// a row from 32 to 95; row 10 the typed address.
void checkSelectDevice(FormCheck& c, const BusView& view, DescriptionCatalogue& catalogue) {
    if (c.row == 10) {
        c.column = std::clamp(c.column, 1, 2);
        c.mark = view.labelWidth + c.column + 4;
        return;
    }
    if (c.row < 2 || c.row > 8) {
        c.result = 1;
        return;
    }
    c.column = std::clamp(c.column, 1, 10);
    if (c.row == 2) c.column = std::max(c.column, 3);
    if (c.row == 8) c.column = std::min(c.column, 6);
    catalogue.addressWord = static_cast<uint16_t>((c.row + 1) * 10 + c.column - 1);
    c.mark = c.column * 2 + 3;
}

// The group-to-I/O-device allocation: rows 4 to 7 hold the groups 0..31 in
// columns 1 to 10; columns 11 to 30 of rows 4 to 10 are the device cells,
// two a bus address (the second the address's second side).
void checkGroupIoAllocation(FormCheck& c, const BusView& view, DescriptionCatalogue& catalogue) {
    if (c.row < 4) {
        // The headings and rules above the matrix hold no field: the cursor
        // goes on, so that the form opens on group 0.
        c.result = 1;
        return;
    }
    if (c.row > 10) {
        c.mark = view.labelWidth + 5;
        return;
    }
    if (c.row <= 7 && c.column <= 10) {
        c.column = std::max(c.column, 1);
        const int group = (c.row - 4) * 10 + c.column - 1;
        if (group > 31) {
            // Row 7 has only the groups 30 and 31.
            c.result = kPositionNoColumnField;
            return;
        }
        catalogue.listCursor = static_cast<uint16_t>(group);
        c.mark = c.column + 4;
        return;
    }
    c.column = std::clamp(c.column, 11, c.row == 10 ? 22 : 30);
    if (c.row == 4 && c.column < 15) {
        // The cells of the addresses 30 and 31 do not exist.
        if (!isVerticalMove(view)) {
            c.result = kPositionNoColumnField;
            return;
        }
        c.column = 15;
    }
    const int k = c.column - 11;
    const int address = c.row * 10 + k / 2 - 10;
    catalogue.addressWord = static_cast<uint16_t>(address | ((k & 1) ? kSecondSide : 0));
    c.mark = k + k / 2 + 20;
}

// The group-to-LD allocation: the LD line (formMark) takes the LD's
// address; once an LD is chosen, rows 2 to 5 hold the groups 0..31.
void checkGroupLdAllocation(FormCheck& c, BusView& view, DescriptionCatalogue& catalogue) {
    const int ldLine = view.formMark & 0x7F;
    const bool chosen = (catalogue.commandWord & kAllocationChosen) != 0;
    if (c.row == ldLine || !chosen) {
        c.row = ldLine;
        c.column = std::clamp(c.column, 1, 2);
        c.mark = view.labelWidth + 4 + c.column;
        return;
    }
    if (c.row < 2 || c.row > 5) {
        c.result = 1;
        return;
    }
    c.column = std::clamp(c.column, 1, 10);
    const int group = (c.row - 2) * 10 + c.column - 1;
    if (group > 31) {
        // Row 5 has only the groups 30 and 31.
        c.result = kPositionNoColumnField;
        return;
    }
    catalogue.listCursor = static_cast<uint16_t>(group);
    c.mark = (c.column - 1) * 3 + 5;
}

}  // namespace


namespace {

// The field code of a data column of a table layout: the low byte of its
// field word; column 0 (no data column) the key column's.
uint16_t layoutField(std::span<const uint16_t> layout, int column) {
    const size_t at = column == 0 ? 2 : kLayoutHeadWords + 3 * static_cast<size_t>(column - 1) + 2;
    return at < layout.size() ? layout[at] : 0;
}

int layoutColumns(std::span<const uint16_t> layout) {
    return layout.size() < kLayoutHeadWords ? 0 : std::min<int>(layout[0] & 0xFF, kTableMaxColumns);
}

uint16_t keyField(const TableContext& table) { return layoutField(table.layout, 0) & 0xFF; }

// The word of line `row` in a table view's content (its line table).
uint16_t tableLineWord(const TableContext& table, const BusView& view, int row, int word) {
    const int at = 2 * row + word;
    if (table.outsideLines != nullptr)
        return row >= 0 && at < table.outsideLineWords ? table.outsideLines[at] : 0;
    if (view.content == nullptr || row < 0 || 2 * at + 1 >= table.contentBytes) return 0;
    return static_cast<uint16_t>(view.content[2 * at] | view.content[2 * at + 1] << 8);
}

bool isEntryLine(uint16_t descriptor) {
    const uint16_t type = descriptor & 0xF000;
    return type == kLineEntry || type == kLineFirstPiece || type == kLineNextPiece;
}

// The model's header word of the number of events (field 121).
constexpr uint16_t kEventsHeaderWord = 12;

// The bus-load table has its own help; while no number of events is
// given, the cursor is placed once on its line (field 121, "No. of
// events"), and formMark remembers that it was.
void placeOnNumberOfEvents(BusView& view, const TableContext& table) {
    view.helpNumber = help::kBusLoadTable;
    if (table.model == nullptr || view.formMark == kViewNoCursor) return;
    if (table.model->word(2u * kEventsHeaderWord) != 0) return;
    for (int line = view.firstLine; line < view.endLine; ++line) {
        const uint16_t descriptor = tableLineWord(table, view, line, 0);
        if (isEntryLine(descriptor) && (layoutField(table.layout, descriptor & 0xFF) & 0xFF) == 121) {
            setViewCursor(static_cast<int16_t>(line), kViewNoKey, view);
            break;
        }
    }
    view.formMark = kViewNoCursor;
}

// The lines of a table view in form layout.
void checkTableFormLine(FormCheck& c, BusView& view, TableContext& table) {
    const uint16_t descriptor = tableLineWord(table, view, c.row, 0);
    const uint16_t value = tableLineWord(table, view, c.row, 1);
    if (isEntryLine(descriptor)) {
        const uint16_t fieldWord = layoutField(table.layout, descriptor & 0xFF);
        if (!(fieldWord & kColumnEditable)) {
            c.result = 1;
            return;
        }
        const uint16_t field = fieldWord & 0xFF;
        if (field == 54 || field == 55) {
            // Two hex digits.
            c.column = std::clamp(c.column, 1, 2);
            c.mark = view.labelWidth + 2 + c.column;
        }
        return;
    }
    switch (descriptor & 0x7F00) {
        case kLineHexRow: {
            const int bytes = std::max(value & 0x1F, 1);
            c.column = std::clamp(c.column, 1, 2 * bytes);
            c.mark = c.column + (c.column - 1) / 2 + 6;
            return;
        }
        case kLineCursorText: return;
        case kLineTabText:
        case kLineHexHeading:
        case kLineHexRule: c.result = 1; return;
        case kFormLineLabelValue:
        case kFormLinePlain:
        case kFormLineTabtxt:
            if (keyField(table) == 36 && table.session != nullptr && table.session->cursor != nullptr) {
                // The alarm page places the cursor and its highlight itself.
                const uint16_t answer = editBusAlarms(kPageCheckCursor, *table.session->cursor);
                if (answer != 0) {
                    c.result = answer;
                    return;
                }
                c.keepMark = true;
            }
            return;
        default: c.result = 1; return;
    }
}

// Ends a check: a result of 2 or more goes back at once; otherwise the mark
// is set (or kept), or cleared with the cursor on column 0, and a moved
// cursor is stored.
uint16_t finishCheck(FormCheck& c, BusView& view, int16_t row, int16_t column) {
    if (c.result >= 2) return c.result;
    if (c.keepMark) {
        // The page's own check set the highlight.
    } else if (c.mark == kNoMark) {
        view.markedCell = 0;
        c.column = 0;
    } else {
        view.markedCell = static_cast<uint16_t>(1 << 8 | c.mark);
    }
    if (c.row != row || c.column != column)
        setViewCursor(static_cast<int16_t>(c.row), static_cast<int16_t>(c.column), view);
    return c.result;
}

// A row outside the window is pulled into it; true when it was.
bool pullRowIn(BusView& view, int16_t row) {
    if (view.bottomLine <= view.topLine || (row >= view.topLine && row < view.bottomLine)) return false;
    setViewCursor(static_cast<int16_t>(std::clamp<int>(row, view.topLine, view.bottomLine - 1)), kViewNoKey, view);
    return true;
}

uint16_t checkTableCursor(BusView& view, TableContext& table) {
    if (keyField(table) == 49) placeOnNumberOfEvents(view, table);
    int16_t column = 0;
    const int16_t row = getViewCursor(&column, view);
    if (pullRowIn(view, row)) return 1;
    FormCheck c;
    c.row = row;
    c.column = column;
    checkTableFormLine(c, view, table);
    return finishCheck(c, view, row, column);
}

}  // namespace

uint16_t checkFormCursor(BusView& view) {
    if (view.context == nullptr) return 0;
    // The table views in form layout have a table context; the form view
    // the session's description catalogue.
    if (view.slot != kFormView) {
        if (!(view.style & kViewFormLayout)) return 0;
        return checkTableCursor(view, *static_cast<TableContext*>(view.context));
    }
    auto& catalogue = *static_cast<DescriptionCatalogue*>(view.context);
    // A device page's lines are checked by its device's own configuration,
    // which also sets the highlight.
    if ((view.viewKind & 0xF000) == kFormDeviceSpecific) {
        if (catalogue.session == nullptr || catalogue.session->cursor == nullptr) return 0;
        return udevice_xxxx(kPageCheckCursor, *catalogue.session->cursor);
    }

    int16_t column = 0;
    const int16_t row = getViewCursor(&column, view);
    if (pullRowIn(view, row)) return 1;

    FormCheck c;
    c.row = row;
    c.column = column;
    const uint16_t line = lineWord(view, row);
    switch (line & 0x7F00) {
        case kLineCursorText: break;
        case kLineTabText:
        case kLineHexHeading:
        case kLineHexRule:
        case kLineHexRow: return 1;
        case kFormLineLabelValue:
        case kFormLinePlain:
        case kFormLineTabtxt:
            switch (view.viewKind & 0xF000) {
                case kFormCalculationBasics:
                    c.column = std::clamp(c.column, 1, 2);
                    c.mark = view.labelWidth + c.column + 4;
                    break;
                case kFormSelectDevice: checkSelectDevice(c, view, catalogue); break;
                case kFormGroupIoAllocation: checkGroupIoAllocation(c, view, catalogue); break;
                case kFormGroupLdAllocation: checkGroupLdAllocation(c, view, catalogue); break;
                default: break;
            }
            break;
        default: return 1;
    }
    return finishCheck(c, view, row, column);
}

// ---------------------------------------------------------------------------
// The field edits
// ---------------------------------------------------------------------------

namespace {

constexpr uint16_t kNothingToPrepare = 0xFFFF;
constexpr uint16_t kFormViewBit = 1u << kFormView;
// The lists of the allocation forms in the form view's content (their
// words): the groups of the chosen LD, the devices of the chosen group,
// the masters of a group; each has room for 80 words.
constexpr uint16_t kChosenGroupsWord = 80;
constexpr uint16_t kChosenDevicesWord = 160;
constexpr uint16_t kMastersWord = 400;
constexpr uint16_t kContentListWords = 80;
// The transmission-rate menu and where it opens.
constexpr uint16_t kRateMenu = 28;
constexpr int16_t kRateMenuColumn = 46;
constexpr int16_t kRateMenuRow = 12;
constexpr uint16_t kHighestRateCode = 4;
// The one rate and the router correction times that need the fieldbus
// option.
constexpr uint16_t kRateNeedingOption = 4;
// The fieldbus option: bit 0x2000 of the configuration header's flag word.
constexpr uint16_t kFieldbusOptionBit = 0x2000;
// The width of a device's user text line.
constexpr int16_t kUserTextChars = kCommentLineChars;
// The device types whose first instance has a signal change behaviour in
// the ADD side file; types 1 and 5 have it from this version on.
constexpr uint16_t kSignalChangeTypes[] = {17, 257, 258, 259};
constexpr uint16_t kSignalChangeVersion = 0x200;

uint16_t viewBit(uint16_t slot) { return static_cast<uint16_t>(1u << (slot & 15)); }

bool fieldbusOption() {
    return g_configDbHeader != nullptr && (g_configDbHeader->typeFlags & kFieldbusOptionBit) != 0;
}

void refuse() { showMessage(kMsgLine, msg::kFieldInputRefused); }

BusList contentList(BusView& view, uint16_t word) {
    if (view.content == nullptr) return BusList({});
    return BusList({view.content + 2u * word, 2u * kContentListWords});
}

// Removes entry i of a list.
void removeListEntry(BusList& list, uint16_t i) {
    const uint16_t entries = list.entries();
    for (uint16_t k = i; k + 1 < entries; ++k)
        list.setWord(static_cast<uint16_t>(k + 2), list.entry(static_cast<uint16_t>(k + 1)));
    list.setWord(0, static_cast<uint16_t>(list.used() - 1));
}

// Puts the cursor on (row, column) and lets the line check settle it.
void moveFormCursor(BusView& view, int row, int column) {
    setViewCursor(static_cast<int16_t>(row), static_cast<int16_t>(column), view);
    checkFormCursor(view);
}

std::string twoDigits(uint16_t value) {
    const unsigned n = value % 100;
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

bool isSidewaysKey(int16_t key) {
    return key == kKeyLeft || key == kKeyRight || key == static_cast<int16_t>(kKeyLeftAlt) ||
           key == static_cast<int16_t>(kKeyRightAlt);
}

// ---- the form view by its content kind ----

uint16_t editCalculationBasics(uint16_t action, BusView& view, BusConfigModel& model) {
    int16_t column = 0;
    const int16_t row = getViewCursor(&column, view);
    switch (action & kActionKindBits) {
        case kActionDigit: {
            uint16_t basis = model.header(ModelWord::BusParameter5);
            if (enterDecimalDigit(basis, action, static_cast<uint16_t>(oneOrTwo(column) | kBoundPercentage)) !=
                kDigitEntered) {
                refuse();
                break;
            }
            model.setHeader(ModelWord::BusParameter5, basis);
            moveFormCursor(view, row, column + 1);
            break;
        }
        case kActionDelete:
            model.setHeader(ModelWord::BusParameter5, 0);
            setViewCursor(row, 0, view);
            break;
        case kActionOtherKey:
            if (!isSidewaysKey(view.lastKey)) refuse();
            break;
        default: refuse(); break;
    }
    return kFormViewBit;
}

uint16_t editSelectDevice(uint16_t action, BusView& view, DescriptionCatalogue& catalogue) {
    int16_t column = 0;
    const int16_t row = getViewCursor(&column, view);
    if ((action & kActionKindBits) != kActionDigit) {
        refuse();
        return kFormViewBit;
    }
    // On the address line the column picks the digit; from the matrix the
    // typing starts with the tens.  The bits above the address stay.
    const uint16_t place = row == 10 ? oneOrTwo(static_cast<uint16_t>(std::max<int16_t>(column, 1))) : kDigitTens;
    uint16_t address = catalogue.addressWord & kAddressBits;
    if (enterDecimalDigit(address, action, static_cast<uint16_t>(place | kBoundAddress)) != kDigitEntered) {
        refuse();
        return kFormViewBit;
    }
    catalogue.addressWord = static_cast<uint16_t>((catalogue.addressWord & ~kAddressBits) | address);
    moveFormCursor(view, 10, place + 1);
    return kFormViewBit;
}

// The group-to-I/O-device allocation: rows 4 to 7, columns 1 to 10 are the
// groups; columns 11 on, rows 4 to 10, the device cells.
uint16_t editGroupIoAllocation(uint16_t action, BusView& view, BusSession& session) {
    DescriptionCatalogue& catalogue = *session.catalogue;
    BusConfigModel& model = *session.model;
    int16_t column = 0;
    const int16_t row = getViewCursor(&column, view);
    const bool groupPart = row >= 4 && row <= 7 && column >= 1 && column <= 10;
    const bool devicePart = row >= 4 && row <= 10 && column >= 11;
    const bool chosen = (catalogue.commandWord & kAllocationChosen) != 0;
    const uint16_t group = catalogue.listCursor;
    const uint16_t device = catalogue.addressWord;
    const uint16_t address = device & kAddressBits;
    const uint16_t side = (device & kSecondSide) ? kSecondSide : kFirstSide;
    BusList devices = contentList(view, kChosenDevicesWord);

    switch (action & kActionKindBits) {
        case kActionEnter:
            if (groupPart && group < kGroupTableEntries) {
                catalogue.activationWord = group;
                catalogue.commandWord =
                    static_cast<uint16_t>((catalogue.commandWord | kAllocationChosen) & ~kAllocationChoosing);
                return kFormViewBit;
            }
            if (devicePart && isBusAddress(address) && chosen) {
                // A device of another group leaves its groups first.
                const uint16_t inGroup = groupOfDevice(static_cast<uint16_t>(address | side), model);
                if (inGroup < kGroupTableEntries && inGroup != catalogue.activationWord) {
                    if (showMessageArgWithHelp(kMsgQuestionYes, msg::kRemoveFromGroups, twoDigits(inGroup).c_str(),
                                               help::kRemoveFromGroups) != kAnswerYes)
                        return kFormViewBit;
                    removeDeviceFromGroups(static_cast<uint16_t>(address | side), model);
                }
                catalogue.allowedActivations = device;
                catalogue.commandWord |= kAllocationPending;
                return kFormViewBit;
            }
            break;
        case kActionDelete:
            if (groupPart && group < kGroupTableEntries && groupRecordAt(group, model) != 0) {
                if (showMessageWithHelp(kMsgQuestionYes, msg::kDeleteGroup, help::kDeleteGroup) != kAnswerYes)
                    return kFormViewBit;
                removeGroup(group, model);
                if (chosen && catalogue.activationWord == group) {
                    catalogue.commandWord = 0;
                    devices.setWord(0, 0);
                    devices.setWord(1, 0);
                }
                return kFormViewBit;
            }
            if (devicePart && chosen) {
                constexpr uint16_t kIgnored = kFirstSide | kMemberWithIo;
                for (uint16_t i = 0; i < devices.entries(); ++i) {
                    if ((devices.entry(i) & ~kIgnored) != (device & ~kIgnored)) continue;
                    removeListEntry(devices, i);
                    catalogue.commandWord |= kAllocationChanged;
                    return kFormViewBit;
                }
            }
            break;
        default: break;
    }
    refuse();
    return kFormViewBit;
}

// The LD record of an address; 0 for none.
uint16_t ldRecordOf(uint16_t address, const BusConfigModel& model) {
    for (uint16_t slot = 1; slot <= ldListEntries(model); ++slot) {
        const uint16_t record = ldRecordAt(slot, model);
        if (record != 0 && (model.word(record) & 0xFF) == address) return record;
    }
    return 0;
}

// Shows the masters of a group that the form view lists (its line of
// masters replaces the matrix marks) and asks whether the chosen LD is to
// be a master too.
bool confirmAnotherMaster(uint16_t group, BusView& view, BusSession& session) {
    const BusList groups = contentList(view, kChosenGroupsWord);
    BusList masters = contentList(view, kMastersWord);
    listGroupMasters(group, groups, masters, *session.model);
    if (masters.entries() == 0) {
        masters.start(0);
        return true;
    }
    if ((view.style & kViewShown) && view.window != kViewNoWindow) showViewPassive(1, view);
    const bool yes = showMessageWithHelp(kMsgQuestionNo, msg::kMakeAnotherMaster, help::kMakeAnotherMaster) ==
                     kAnswerYes;
    masters.start(0);
    return yes;
}

// The group-to-LD allocation: the LD line (formMark) takes the LD's address;
// once an LD is chosen, rows 2 to 5 hold the groups.
uint16_t editGroupLdAllocation(uint16_t action, BusView& view, BusSession& session) {
    DescriptionCatalogue& catalogue = *session.catalogue;
    BusConfigModel& model = *session.model;
    int16_t column = 0;
    const int16_t row = getViewCursor(&column, view);
    const int ldLine = view.formMark & 0x7F;
    const bool onLdLine = row == ldLine;
    const bool chosen = (catalogue.commandWord & kAllocationChosen) != 0;
    const bool groupRow = chosen && !onLdLine && row >= 2 && row <= 5;
    const uint16_t group = catalogue.listCursor;
    const uint16_t address = catalogue.addressWord & kAddressBits;
    const uint16_t kind = action & kActionKindBits;
    const bool master = actionLetter(action, static_cast<uint16_t>(view.lastKey)) == 'M';
    BusList groups = contentList(view, kChosenGroupsWord);

    if (kind == kActionEnter || master) {
        if (onLdLine && isBusAddress(address) && deviceRoleBits(0x6000, address, model) != 0) {
            catalogue.activationWord = address;
            catalogue.commandWord =
                static_cast<uint16_t>((catalogue.commandWord | kAllocationChosen) & ~kAllocationChoosing);
            moveFormCursor(view, 2, 1);
            return kFormViewBit;
        }
        if (groupRow && group < kGroupTableEntries) {
            uint16_t entry = group;
            if (!master && countDevicesWithRole(2, model) > 1) entry |= kSlaveAccess;
            if (master && !confirmAnotherMaster(group, view, session)) return kFormViewBit;
            catalogue.allowedActivations = entry;
            catalogue.commandWord |= kAllocationPending;
            return kFormViewBit;
        }
    } else if (kind == kActionDigit) {
        if (onLdLine) {
            uint16_t typed = address;
            if (enterDecimalDigit(typed, action, static_cast<uint16_t>(oneOrTwo(column) | kBoundAddress)) ==
                kDigitEntered) {
                catalogue.addressWord = static_cast<uint16_t>((catalogue.addressWord & ~kAddressBits) | typed);
                moveFormCursor(view, ldLine, column + 1);
                return kFormViewBit;
            }
        }
    } else if (kind == kActionDelete) {
        if (onLdLine && isBusAddress(address) && ldRecordOf(address, model) != 0) {
            if (showMessageWithHelp(kMsgQuestionYes, msg::kDeleteLdAllocation, help::kDeleteLdAllocation) !=
                kAnswerYes)
                return kFormViewBit;
            removeLdEntry(address, model);
            catalogue.commandWord = 0;
            groups.setWord(0, 0);
            groups.setWord(1, 0);
            return kFormViewBit;
        }
        if (groupRow) {
            for (uint16_t i = 0; i < groups.entries(); ++i) {
                if ((groups.entry(i) & 0x3F) != group) continue;
                removeListEntry(groups, i);
                catalogue.commandWord |= kAllocationChanged;
                return kFormViewBit;
            }
        }
    }
    refuse();
    return kFormViewBit;
}

// ---- the field codes ----

// Where the field under the cursor of a view lies on the screen: the row
// of its line, and the column behind the label.
struct FieldPlace {
    int16_t row = 0;
    int16_t column = 0;
};
FieldPlace fieldPlace(const BusView& view, int16_t cursorRow, int behindLabel) {
    return {static_cast<int16_t>(cursorRow - view.topLine + 1 + (view.position >> 8)),
            static_cast<int16_t>((view.position & 0xFF) + behindLabel + view.labelWidth)};
}

// A number of a field's value by the field's size.
uint16_t readValue(std::span<const uint8_t> value, uint8_t size) {
    if (size == kFieldSizeByte) return value.empty() ? 0 : value[0];
    if (value.size() < 2) return value.empty() ? 0 : value[0];
    if (size == kFieldSizeBigEndianWord) return static_cast<uint16_t>(value[0] << 8 | value[1]);
    return static_cast<uint16_t>(value[0] | value[1] << 8);
}

void writeValue(std::span<uint8_t> value, uint8_t size, uint16_t number) {
    if (value.empty()) return;
    if (size == kFieldSizeByte || value.size() < 2) {
        value[0] = static_cast<uint8_t>(number);
    } else if (size == kFieldSizeBigEndianWord) {
        value[0] = static_cast<uint8_t>(number >> 8);
        value[1] = static_cast<uint8_t>(number);
    } else {
        value[0] = static_cast<uint8_t>(number);
        value[1] = static_cast<uint8_t>(number >> 8);
    }
}

// The value entry of a field: the field's value is typed in a window over
// it, with the field's own help for the time of the entry.  1 when a new
// value was entered (then in `number`, not yet stored), else 0; an action
// that opens no entry shows message 914.
uint16_t enterValue(uint16_t code, uint16_t action, BusView& view, BusSession& session, uint16_t limit,
                    uint16_t& number) {
    const std::span<uint8_t> value = fieldValuePointer(code, *session.cursor);
    const uint16_t kind = action & kActionKindBits;
    if (value.empty() || (kind != kActionDigit && kind != kActionEnter)) {
        refuse();
        return 0;
    }
    number = readValue(value, fieldTableEntry(code).size);
    const uint16_t startKey = kind == kActionDigit ? action : kEnterNoStartKey;
    const FieldPlace place = fieldPlace(view, getViewCursor(nullptr, view), 2);
    const uint16_t savedHelp = g_currentHelpNumber;
    g_currentHelpNumber = static_cast<uint16_t>(help::kValueEntryBase + code);
    const uint16_t changed = enterFieldNumber(code, static_cast<uint16_t>(place.row << 8 | (place.column & 0xFF)),
                                              startKey, number, limit, &session);
    g_currentHelpNumber = savedHelp;
    if (changed == 1 && session.views[kListView] != nullptr)
        session.views[kListView]->style &= static_cast<uint16_t>(~kViewPrepared);
    return changed;
}

// A plain value field: the entered value is stored.
uint16_t editValue(uint16_t code, uint16_t action, BusView& view, BusSession& session) {
    uint16_t number = 0;
    if (enterValue(code, action, view, session, 0, number) != 1) return kNothingToPrepare;
    writeValue(fieldValuePointer(code, *session.cursor), fieldTableEntry(code).size, number);
    return viewBit(view.slot);
}

// The router correction time: bounded by half the cycle time that the
// management device's rate leaves (beyond it the bus-load estimate finds
// it configured wrong); other than 0 only with the fieldbus option.
uint16_t editRouterCorrection(uint16_t action, BusView& view, BusSession& session) {
    DeviceCursor& cursor = *session.cursor;
    const int available = cycleTimeAvailable(cursorMdRecord(0, cursor));
    const int limit = available >> 1;
    uint16_t number = 0;
    if (enterValue(19, action, view, session, static_cast<uint16_t>(std::max(limit, 0)), number) != 1)
        return kNothingToPrepare;
    if (number != 0 && limit < 1) {
        // No time is left for a correction.
        refuse();
        return kNothingToPrepare;
    }
    if (number != 0 && !fieldbusOption()) {
        showMessage(kMsgLine, msg::kFieldbusOptionOff);
        number = 0;
    }
    writeValue(fieldValuePointer(19, cursor), fieldTableEntry(19).size, number);
    return viewBit(view.slot);
}

// The group of an I/O device: a device that leaves a group leaves all its
// groups (after question 954), and joins the members of the new group,
// which goes to the only logic device when there is just one.
uint16_t editDeviceGroup(uint16_t code, uint16_t action, BusView& view, BusSession& session) {
    DeviceCursor& cursor = *session.cursor;
    BusConfigModel& model = *session.model;
    const uint16_t old = cursor.group;
    uint16_t number = 0;
    if (enterValue(code, action, view, session, 0, number) != 1) return kNothingToPrepare;
    const uint16_t group = number < kGroupTableEntries ? number : kNoGroup;
    if (group == old) return viewBit(view.slot);
    const uint16_t device = cursor.address;
    if (old < kGroupTableEntries) {
        if (showMessageArgWithHelp(kMsgQuestionYes, msg::kRemoveFromGroups, twoDigits(old).c_str(),
                                   help::kRemoveFromGroups) != kAnswerYes)
            return kNothingToPrepare;
        removeDeviceFromGroups(device, model);
    }
    cursor.group = group;
    if (group >= kGroupTableEntries) return viewBit(view.slot);

    // The new group's members and the device, unless that side is a
    // member already.
    std::array<uint8_t, 2 * (2 + 2 * kDeviceTableEntries + 1)> room{};
    BusList members(room);
    buildBusList(0x700, group, model, members);
    members.setWord(1, group);
    if (members.used() < 2) members.start(group);
    bool present = false;
    for (uint16_t i = 0; i < members.entries(); ++i) {
        const uint16_t member = members.entry(i);
        present |= (member & kAddressBits) == (device & kAddressBits) &&
                   (member & kSecondSide) == (device & kSecondSide);
    }
    if (!present && !members.append(static_cast<uint16_t>(device & (kAddressBits | kSecondSide)))) {
        reportNoRoom();
        return viewBit(view.slot);
    }
    if (storeGroup(members, model) != 0) return viewBit(view.slot);
    BusView* list = session.views[kListView];
    if (list != nullptr && (list->style & kViewShown) && list->window != kViewNoWindow) showViewPassive(1, *list);
    std::array<uint8_t, 2 * (2 + 2 * kLdListEntries)> scratchRoom{};
    BusList scratch(scratchRoom);
    assignGroupToSingleLd(group, scratch, session);
    return static_cast<uint16_t>(viewBit(view.slot) | viewBit(kListView));
}

// The transmission rate: picked from menu 28; the highest rate only with
// the fieldbus option.
uint16_t editRate(uint16_t code, BusView& view, BusSession& session) {
    const std::span<uint8_t> value = fieldValuePointer(code, *session.cursor);
    if (value.empty()) {
        refuse();
        return kNothingToPrepare;
    }
    const uint8_t size = fieldTableEntry(code).size;
    MenuRecord* menu = popupMenuTable[kRateMenu];
    if (menu != nullptr) {
        menu->row = static_cast<int16_t>(std::min<uint16_t>(readValue(value, size), kHighestRateCode));
        menu->column = 0;
    }
    const int16_t answer = popupMenu(0, kRateMenuColumn, kRateMenuRow, kRateMenu);
    if (answer == -1) return kNothingToPrepare;
    if (answer == kPopupClosed) {
        showMessage(kMsgLine, msg::kNoMemory);
        return kNothingToPrepare;
    }
    if (answer < 0 || answer > kHighestRateCode) {
        showMessage(kMsgLine, msg::kNotAvailable);
        return kNothingToPrepare;
    }
    if (answer == kRateNeedingOption && !fieldbusOption()) {
        showMessage(kMsgLine, msg::kFieldbusOptionOff);
        return kNothingToPrepare;
    }
    writeValue(value, size, static_cast<uint16_t>(answer));
    return viewBit(view.slot);
}

// A hex digit typed into a row of the send data: the odd column is the
// high nibble of a byte, the even one its low nibble.
uint16_t editSendData(uint16_t action, BusView& view, BusSession& session, uint16_t hexRow) {
    int16_t column = 0;
    const int16_t row = getViewCursor(&column, view);
    if ((action & kActionKindBits) != kActionDigit || (hexRow & kHexRowReply)) {
        refuse();
        return kNothingToPrepare;
    }
    const int bytes = std::max(hexRow & 0x1F, 1);
    column = static_cast<int16_t>(std::clamp<int>(column, 1, 2 * bytes));
    const std::span<uint8_t> data = fieldValuePointer(51, *session.cursor);
    const size_t at = static_cast<size_t>(hexRow >> 8) * 16 + static_cast<size_t>(column - 1) / 2;
    if (at >= data.size()) {
        refuse();
        return kNothingToPrepare;
    }
    const auto digit = static_cast<uint8_t>((action >> 4) & 15);
    data[at] = (column & 1) ? static_cast<uint8_t>((data[at] & 0x0F) | digit << 4)
                            : static_cast<uint8_t>((data[at] & 0xF0) | digit);
    setViewCursor(row, static_cast<int16_t>(std::min(column + 1, 2 * bytes)), view);
    return viewBit(view.slot);
}

// The request code: two hex digits.
uint16_t editRequestCode(uint16_t action, BusView& view, BusSession& session) {
    int16_t column = 0;
    const int16_t row = getViewCursor(&column, view);
    if ((action & kActionKindBits) != kActionDigit) {
        refuse();
        return kNothingToPrepare;
    }
    column = static_cast<int16_t>(std::clamp<int>(column, 1, 2));
    const uint16_t digit = (action >> 4) & 15;
    session.requestCode = column == 1 ? static_cast<uint16_t>((session.requestCode & ~0xF0) | digit << 4)
                                      : static_cast<uint16_t>((session.requestCode & ~0x0F) | digit);
    setViewCursor(row, static_cast<int16_t>(std::min(column + 1, 2)), view);
    return viewBit(view.slot);
}

// The key filter of the user texts.
uint16_t userTextKey(FieldEditData& data) { return isTextFieldKey(data.key) ? kFieldAccept : kFieldReject; }

// A user text line of the device (field 128, 129 or 130): edited in a
// window over its value and written to the device comment file.
uint16_t editUserText(uint16_t code, BusView& view, BusSession& session) {
    const uint16_t address = session.cursor->address & kAddressBits;
    const auto line = static_cast<uint16_t>(code - 127);
    std::array<char, kUserTextChars + 1> text{};
    if (const char* stored = deviceCommentFile(kSideGet, &session, address, line, nullptr); stored != nullptr)
        std::strncpy(text.data(), stored, kUserTextChars);
    const FieldPlace place = fieldPlace(view, getViewCursor(nullptr, view), 3);
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorPulldownPassive, 0, g_colorPulldownPassive, place.column, place.row,
                   kUserTextChars, 1)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return kNothingToPrepare;
    }
    const auto window = static_cast<int16_t>(handle);
    win_show(window);
    // A character typed on the field starts the text.
    const auto key = static_cast<uint16_t>(view.lastKey);
    if (key >= ' ' && key < 256 && isTextFieldKey(key)) pushKey(key);
    const std::string mask(kUserTextChars, '_');
    const uint16_t savedInsert = g_insertMode;
    g_insertMode = 1;
    FieldEditData data;
    int16_t caret = 0;
    const uint16_t result = editField(window, 0, 0, g_colorEditorActive, kUserTextChars, caret, mask.c_str(),
                                      text.data(), userTextKey, data,
                                      kFieldKeepInside | kFieldKeepUpDown | kFieldKeepOnTyping);
    g_insertMode = savedInsert;
    win_close(window);
    if (result != kFieldEnter) return kNothingToPrepare;
    text[kUserTextChars] = 0;
    deviceCommentFile(kSideSet, &session, address, line, text.data());
    return viewBit(view.slot);
}

// The signal change behaviour (field 131) of a device's first instance,
// for the types that have one: fast or default in the ADD side file.
uint16_t toggleSignalChange(BusView& view, BusSession& session) {
    DeviceCursor& cursor = *session.cursor;
    const std::span<uint8_t> record = cursorMdRecord(0, cursor);
    const uint16_t type = readValue(record.size() > 2 * kRecordTypeWord ? record.subspan(2 * kRecordTypeWord)
                                                                        : std::span<uint8_t>{},
                                    kFieldSizeWord);
    const uint16_t version = readValue(record.size() > 2 * kRecordVersionWord
                                           ? record.subspan(2 * kRecordVersionWord)
                                           : std::span<uint8_t>{},
                                       kFieldSizeWord);
    const bool listed = std::find(std::begin(kSignalChangeTypes), std::end(kSignalChangeTypes), type) !=
                            std::end(kSignalChangeTypes) ||
                        ((type == 1 || type == 5) && version >= kSignalChangeVersion);
    const bool firstInstance = (cursor.address & (kFirstSide | kSecondSide)) != kSecondSide;
    if (record.empty() || !listed || !firstInstance) {
        refuse();
        return kNothingToPrepare;
    }
    uint8_t value = 0;
    if (addFile(kSideGet, &session, cursor.address, &value) != 0) return kNothingToPrepare;
    value = value != 0 ? 0 : 1;
    addFile(kSideSet, &session, cursor.address, &value);
    return viewBit(view.slot);
}

// The view word of a form opened from a view: the form view, the view to
// return to and the view it was opened from.
uint16_t formViewWord(uint16_t from) { return static_cast<uint16_t>(kFormView << 8 | from << 4 | from); }

uint16_t editFieldCode(uint16_t code, uint16_t action, BusView& view, BusSession& session, uint16_t lineValue) {
    DeviceCursor& cursor = *session.cursor;
    switch (code) {
        case 2:
        case 33: return editDeviceGroup(code, action, view, session);
        case 19: return editRouterCorrection(action, view, session);
        case 20:
        case 21:
        case 22:
        case 23:
        case 52:
        case 56:
        case 57:
        case 118:
        case 119:
        case 121: return editValue(code, action, view, session);
        case 24:
        case 123: return editRate(code, view, session);
        case 36:
            cursor.fieldAction = action;
            editBusAlarms(kPageEdit, cursor);
            return viewBit(view.slot);
        case 7:
        case 11:
        case 12:
        case 73:
        case 74:
            cursor.devicePage = code;
            // The page loads its state afresh from the device.
            if (session.catalogue != nullptr) session.catalogue->changedWord = 0;
            activateFormView(kFormDeviceSpecific, formViewWord(view.slot), session);
            return kFormViewBit;
        case 120:
            activateFormView(kFormCalculationBasics, formViewWord(view.slot), session);
            return kFormViewBit;
        case 51: return editSendData(action, view, session, lineValue);
        case 54: return editRequestCode(action, view, session);
        case 61:
        case 62:
        case 64:
        case 68: {
            int16_t column = 0;
            const int16_t row = getViewCursor(&column, view);
            if (column < 1) setViewCursor(row, 1, view);
            return viewBit(view.slot);
        }
        case 128:
        case 129:
        case 130: return editUserText(code, view, session);
        case 131: return toggleSignalChange(view, session);
        case 133:
            closeBusViews(viewBit(kPropertiesView), session);
            editDeviceObjects(cursor);
            return viewBit(kListView);
        default: refuse(); return kNothingToPrepare;
    }
}

// The field code of a form view line: behind the line's text in the form
// text area its value length (a word), then the field code.  0 for a line
// without text.
uint16_t formLineField(const BusView& view, int16_t row, const BusConfigModel& model) {
    const uint16_t word0 = lineWord(view, row);
    if ((word0 & 0x7F00) != kFormLineLabelValue && (word0 & 0x7F00) != kFormLinePlain) return 0;
    const uint32_t base = formTextOffset(model);
    if (base == 0 || view.content == nullptr) return 0;
    const size_t at = static_cast<size_t>(4 * row + 2);
    const uint16_t offset = static_cast<uint16_t>(view.content[at] | view.content[at + 1] << 8);
    return model.word(base + offset + (word0 & 0xFF) + 2);
}

// The field code under a table view's cursor: the field word of the
// cursor's data column, in form layout of the line's column.
uint16_t tableField(const TableContext& table, const BusView& view, int16_t row, int16_t column,
                    uint16_t& lineValue) {
    const int count = layoutColumns(table.layout);
    int data = column;
    lineValue = 0;
    if (view.style & kViewFormLayout) {
        data = tableLineWord(table, view, row, 0) & 0xFF;
        lineValue = tableLineWord(table, view, row, 1);
    }
    data = count == 0 ? 0 : std::clamp(data, 1, count);
    return layoutField(table.layout, data) & 0xFF;
}

}  // namespace

uint16_t editBusField(uint16_t action, BusSession& session) {
    // A key in a device-specific form is the form view's, whichever view
    // the session found current.
    uint16_t slot = action & 15;
    if ((action & kActionKindBits) == kActionDevicePage && slot != kPropertiesView) slot = kFormView;
    if (slot >= kConfiguratorViews || session.views[slot] == nullptr || session.model == nullptr ||
        session.cursor == nullptr)
        return kNothingToPrepare;
    BusView& view = *session.views[slot];
    int16_t column = 0;
    const int16_t row = getViewCursor(&column, view);

    if (slot == kFormView) {
        if (session.catalogue == nullptr) return kNothingToPrepare;
        // The form view hands its cursor keys on after the cursor moved:
        // a move is no input, and the form is prepared again so that its
        // brackets show the group and address under the cursor.  A device
        // page takes every key itself.
        if ((view.viewKind & 0xF000) != kFormDeviceSpecific && (action & kActionKindBits) == kActionOtherKey &&
            navigationClass(view) != kKeyClassOther)
            return kFormViewBit;
        switch (view.viewKind & 0xF000) {
            case kFormCalculationBasics: return editCalculationBasics(action, view, *session.model);
            case kFormSelectDevice: return editSelectDevice(action, view, *session.catalogue);
            case kFormGroupIoAllocation: return editGroupIoAllocation(action, view, session);
            case kFormGroupLdAllocation: return editGroupLdAllocation(action, view, session);
            case kFormDeviceSpecific:
                // The device page edits its own fields.
                session.cursor->fieldAction = action;
                return udevice_xxxx(kPageEdit, *session.cursor);
            default: break;
        }
        const uint16_t line = lineWord(view, row) & 0x7F00;
        if (line == kFormLinePlain) return kNothingToPrepare;
        if (line != kFormLineLabelValue && line != kFormLineTabtxt) {
            refuse();
            return kNothingToPrepare;
        }
        return editFieldCode(formLineField(view, row, *session.model), action, view, session, 0);
    }
    if (slot != kPropertiesView || view.context == nullptr) return kNothingToPrepare;
    const auto& table = *static_cast<const TableContext*>(view.context);
    uint16_t lineValue = 0;
    const uint16_t code = tableField(table, view, row, column, lineValue);
    return editFieldCode(code, action, view, session, lineValue);
}
