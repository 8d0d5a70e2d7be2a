// The field editor of the bus configurator: digits typed into two-digit
// fields, the key filter of the text fields, and the cursor check of the
// form view's lines, which says where the cursor may stand and which
// character of the line is highlighted.
#include "buscfg/fieldeditor.h"

#include <algorithm>
#include <string>

#include "buscfg/catalogueviews.h"
#include "buscfg/configurator.h"
#include "buscfg/model.h"
#include "buscfg/views.h"
#include "platform/calltrace.h"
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
        case kKeyAltCodeLeft:
        case kKeyAltCodeRight: return 1;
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
    if (c.row < 4 || c.row > 10) {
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

uint16_t checkFormCursor(BusView& view) {
    // Only the form view's lines are checked here; the lines of the table
    // views in form layout may take the cursor anywhere.
    auto* catalogue = static_cast<DescriptionCatalogue*>(view.context);
    if (view.slot != kFormView || catalogue == nullptr) return 0;
    // A device page's lines are checked by its device's own configuration.
    if ((view.viewKind & 0xF000) == kFormDeviceSpecific) return 0;

    int16_t column = 0;
    const int16_t row = getViewCursor(&column, view);
    if (view.bottomLine > view.topLine && (row < view.topLine || row >= view.bottomLine)) {
        setViewCursor(static_cast<int16_t>(std::clamp<int>(row, view.topLine, view.bottomLine - 1)), kViewNoKey,
                      view);
        return 1;
    }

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
                case kFormSelectDevice: checkSelectDevice(c, view, *catalogue); break;
                case kFormGroupIoAllocation: checkGroupIoAllocation(c, view, *catalogue); break;
                case kFormGroupLdAllocation: checkGroupLdAllocation(c, view, *catalogue); break;
                default: break;
            }
            break;
        default: return 1;
    }
    if (c.result >= 2) return c.result;
    if (c.mark == kNoMark) {
        view.markedCell = 0;
        c.column = 0;
    } else {
        view.markedCell = static_cast<uint16_t>(1 << 8 | c.mark);
    }
    if (c.row != row || c.column != column)
        setViewCursor(static_cast<int16_t>(c.row), static_cast<int16_t>(c.column), view);
    return c.result;
}

// The field edits are not built yet: the call is noted and nothing changes.
uint16_t editBusField(uint16_t action, BusSession&) {
    plat::noteCall("editBusField " + std::to_string(action));
    return 0;
}
