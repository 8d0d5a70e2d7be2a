// The alarm page of the bus configurator's properties view.  Each of the
// alarm blocks OB 10 to OB 73 is given a bus device's input or one of its
// channels and an edge; the words live in the model's alarm table.  The
// page answers the page operations of the table view, the field editor and
// the menus: build the page, place the cursor, edit, leave.
#include "buscfg/alarms.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "buscfg/buscfg.h"
#include "buscfg/configurator.h"
#include "buscfg/fieldeditor.h"
#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "buscfg/views.h"
#include "ctrlcfg/ctrlcfg.h"
#include "platform/calltrace.h"
#include "ui/ui.h"

namespace {

// The page operations in the request's low byte, and the option of an
// edit that only redraws the current alarm's letter.
constexpr uint16_t kBuildPage = 8;
constexpr uint16_t kPlaceCursor = 9;
constexpr uint16_t kEditAlarm = 10;
constexpr uint16_t kLeavePage = 11;
constexpr uint16_t kRedrawOnly = 0x100;

// Results of leaving the page.
constexpr uint16_t kLeaveChanged = 0;
constexpr uint16_t kLeaveKeepsIncomplete = 1;
constexpr uint16_t kLeaveUnchanged = 3;

// The page state in the catalogue's page words: the first word (changed
// word) holds the current alarm, the channel mode and the changed mark;
// the page values the column of the code row, the flags and the address
// handed over by the add-device views.
constexpr uint16_t kCurrentAlarmBits = 0x003F;
constexpr uint16_t kChannelMode = 0x100;
constexpr uint16_t kPageChanged = 0x200;
constexpr size_t kCodeColumnValue = 0;
constexpr size_t kFlagsValue = 1;
constexpr size_t kHandedAddressValue = 2;
constexpr uint16_t kFlagLoaded = 0x80;
constexpr uint16_t kFlagOnValueLine = 0x10;
constexpr uint16_t kFlagTakeAddress = 0x200;
// The table view's mark of a placed cursor (bit 14 of its table number).
constexpr uint16_t kTablePlaced = 0x4000;

// The edge letters are the controller configurator's group "NRFA": group
// 11 reads it, and code 0x30 + n names its n-th letter.
constexpr uint16_t kEdgeLetterGroup = 11;
constexpr uint16_t kEdgeLetterCode = 0x30;

// Form lines (counted from 1) that hold fields.
constexpr int kCodeLine = kAlarmCodeRow;
constexpr int kStatusLine = 5;
constexpr int kAddressLine = 6;
constexpr int kInputLine = 7;
constexpr uint16_t kHelpBase = 7221;

constexpr std::array<const char*, kAlarmPageLines> kForm = {
    "       \xB3" "1         2         3         4         5         6         7   \xB3",
    "OB   : \xB3" "0123456789012345678901234567890123456789012345678901234567890123\xB3",
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xB3",
    "Code : \xB3" "................................................................\xB3",
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4[ Alarm OB xx: E34.07 - S ]\xC4\xC4\xD9",
    "Device address  (32-95) :  \xB3 xx \xB3",
    "Alarm input  (0-31,A,B) :  \xB3 xx \xB3",
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1"
    "\xC4\xC4\xC4\xC4\xD9",
    " OB   ... Alarm OB xxx",
    " Code ... Cause of alarm :  F  falling edge     ",
    "                            R  rising edge      ",
    "                            A  any edge         ",
    "PLEASE NOTE : The Keyralink alarm reaction time consists of",
    "   the ZLK alarm reaction time and the event timeout in MD",
};

uint16_t edgeOf(uint16_t word) { return static_cast<uint16_t>((word & kAlarmEdgeBits) >> 6); }
uint16_t addressOf(uint16_t word) { return static_cast<uint16_t>((word & kAlarmAddressBits) >> 8); }
bool validAddress(uint16_t address) { return address >= 32 && address <= 95; }

char edgeLetter(uint16_t word) {
    return static_cast<char>(letterForCode(0, static_cast<uint16_t>(kEdgeLetterCode + edgeOf(word))));
}

std::string twoDigits(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(value % 100));
    return text;
}

std::string addressText(uint16_t word) {
    if (word == kNoAlarm || !validAddress(addressOf(word))) return "--";
    return twoDigits(addressOf(word));
}

// The channel letter of a channel word, '-' when its input bits name none.
char channelLetter(uint16_t word) {
    switch (word & kAlarmInputBits) {
        case 0: return 'A';
        case 16: return 'B';
        default: return '-';
    }
}

std::string inputText(uint16_t word) {
    if (word == kNoAlarm) return "--";
    if (word & kAlarmChannel) return std::string(1, channelLetter(word)) + " ";
    return twoDigits(word & kAlarmInputBits);
}

// The offset of the n-th (from 0) character c of a line, or npos.
size_t nthOf(const std::string& line, char c, int n) {
    size_t at = std::string::npos;
    for (int k = 0; k <= n; ++k) {
        at = line.find(c, at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos) break;
    }
    return at;
}

void putAt(std::string& line, size_t at, const std::string& text) {
    if (at == std::string::npos || at >= line.size()) return;
    line.replace(at, std::min(text.size(), line.size() - at), text.substr(0, line.size() - at));
}

struct Page {
    BusSession* session = nullptr;
    DescriptionCatalogue* catalogue = nullptr;
    BusConfigModel* model = nullptr;
    BusView* view = nullptr;

    bool ready() const { return session != nullptr && catalogue != nullptr && model != nullptr; }
    uint16_t& first() { return catalogue->changedWord; }
    uint16_t& flags() { return catalogue->pageValues[kFlagsValue]; }
    uint16_t current() { return first() & kCurrentAlarmBits; }
    uint16_t word() { return alarmWord(*model, current()); }
    void store(uint16_t w) {
        setAlarmWord(*model, current(), w);
        first() |= kPageChanged;
    }
};

Page pageOf(DeviceCursor& cursor) {
    Page page;
    page.session = cursor.session;
    if (page.session == nullptr) return page;
    page.catalogue = page.session->catalogue;
    page.model = page.session->model;
    page.view = page.session->views[kPropertiesView];
    return page;
}

void loadPageState(Page& page) {
    if (page.flags() & kFlagLoaded) return;
    page.first() = kChannelMode;
    page.flags() = kFlagLoaded;
}

// The form line (from 1) and the column of the view's cursor.
int formLineOf(const BusView& view, int16_t* column) {
    const int16_t row = getViewCursor(column, view);
    return row - view.firstLine + 1;
}

void setFormCursor(BusView& view, int line, int16_t column) {
    setViewCursor(static_cast<int16_t>(line - 1 + view.firstLine), column, view);
}

// The highlight on one character of a form line: the line shows behind the
// frame and a blank.
void highlight(BusView& view, size_t offset) {
    view.markedCell = static_cast<uint16_t>(1 << 8 | ((offset + 2) & 0xFF));
}

// Asks whether to delete the incomplete current alarm; deletes it on Yes.
bool deleteIncomplete(Page& page) {
    const uint16_t answer =
        showMessageWithHelp(kMsgQuestionNo, msg::kDeleteIncompleteAlarm, help::kDeleteIncompleteAlarm);
    if (answer != kAnswerYes) return false;
    page.store(kNoAlarm);
    return true;
}

bool incomplete(uint16_t word) { return alarmWordState(word) > kAlarmEmpty; }

// Writes the page's lines into the model's text area and their entries
// into the view's line table, behind its key list.
void buildPage(Page& page) {
    // A list just opened has not placed its cursor yet: the page starts
    // afresh, whatever an earlier page left in the catalogue's words.
    if (page.view != nullptr && page.view->context != nullptr &&
        page.view->handler == tableViewHandler &&
        !(static_cast<const TableContext*>(page.view->context)->tableNumber & kTablePlaced))
        page.flags() = 0;
    loadPageState(page);
    if (page.flags() & kFlagTakeAddress) {
        const uint16_t address = page.catalogue->pageValues[kHandedAddressValue];
        uint16_t w = page.word();
        w = static_cast<uint16_t>((w & ~kAlarmAddressBits) | ((address & 0x7F) << 8));
        page.store(w);
        page.flags() = kFlagLoaded;
    }
    BusConfigModel& model = *page.model;
    const uint16_t area = model.header(ModelWord::TextAreaOffset);
    const uint16_t used = model.header(ModelWord::TextAreaUsed);
    uint16_t offset = 0;
    uint16_t widest = 0;
    for (int line = 1; line <= kAlarmPageLines; ++line) {
        const std::string text = alarmPageLine(model, page.current(), line);
        const auto at = static_cast<uint16_t>(used + offset);
        for (size_t i = 0; i <= text.size(); ++i)
            model.setByte(static_cast<uint32_t>(area) + at + i, i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        if (page.view != nullptr && page.view->content != nullptr) {
            const size_t entry = 4u * static_cast<size_t>(page.view->firstLine + line - 1);
            page.view->content[entry] = static_cast<uint8_t>((kLineFormText + text.size()) & 0xFF);
            page.view->content[entry + 1] = static_cast<uint8_t>((kLineFormText + text.size()) >> 8);
            page.view->content[entry + 2] = static_cast<uint8_t>(at & 0xFF);
            page.view->content[entry + 3] = static_cast<uint8_t>(at >> 8);
        }
        widest = std::max<uint16_t>(widest, static_cast<uint16_t>(text.size()));
        offset = static_cast<uint16_t>(offset + text.size() + 1);
    }
    page.catalogue->pageValues[kCodeColumnValue] = static_cast<uint16_t>(std::string(kForm[kCodeLine - 1]).find('.'));
    if (page.view != nullptr) {
        page.view->style |= kViewPacked8;
        page.view->endLine = static_cast<int16_t>(page.view->firstLine + kAlarmPageLines);
        page.view->contentWidth = std::max<int16_t>(page.view->contentWidth, static_cast<int16_t>(widest + 2));
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Placing the cursor
// ---------------------------------------------------------------------------

namespace {

uint16_t placeCursor(Page& page) {
    if (page.view == nullptr) return 1;
    BusView& view = *page.view;
    loadPageState(page);
    int16_t column = 0;
    const int line = formLineOf(view, &column);
    int16_t wanted = column;
    if (line == kCodeLine) {
        if (page.flags() & kFlagOnValueLine) {
            // Back from the address or input line: on to the next alarm.
            wanted = static_cast<int16_t>(page.current() + 2);
            page.flags() &= static_cast<uint16_t>(~kFlagOnValueLine);
        }
        if (wanted < 1) wanted = kAlarmCount;
        if (wanted > kAlarmCount) wanted = 1;
        const auto target = static_cast<uint16_t>(wanted - 1);
        if (target != page.current() && incomplete(page.word())) deleteIncomplete(page);
    } else if (line == kAddressLine || line == kInputLine) {
        wanted = static_cast<int16_t>(std::clamp<int>(wanted, 1, 2));
    } else {
        view.markedCell = 0;
        return 1;
    }
    if (wanted != column) setFormCursor(view, line, wanted);
    g_currentHelpNumber = view.helpNumber = static_cast<uint16_t>(kHelpBase + line);
    const std::string form = kForm[static_cast<size_t>(line - 1)];
    if (line == kCodeLine) {
        const auto index = static_cast<uint16_t>(wanted - 1);
        const uint16_t w = alarmWord(*page.model, index);
        uint16_t mode = page.first() & kChannelMode;
        if (w != kNoAlarm) mode = (w & kAlarmChannel) ? kChannelMode : 0;
        page.first() = static_cast<uint16_t>((page.first() & kPageChanged) | mode | index);
        highlight(view, nthOf(form, '.', index));
    } else {
        page.flags() |= kFlagOnValueLine;
        highlight(view, form.find("xx") + static_cast<size_t>(wanted - 1));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------

// The edge letter of an action: a hex digit A or F comes as a digit action,
// any other letter as the view's last key.
uint16_t typedLetter(uint16_t action, const BusView& view) {
    if ((action & kActionKindBits) == kActionDigit) {
        const uint16_t digit = (action >> 4) & 15;
        return digit >= 10 ? static_cast<uint16_t>('A' + digit - 10) : static_cast<uint16_t>('0' + digit);
    }
    return actionLetter(action, static_cast<uint16_t>(view.lastKey));
}

bool isCharacterKey(int16_t key) { return key > 0 && key < 256; }

void editAlarm(Page& page, uint16_t action) {
    if (page.view == nullptr) return;
    BusView& view = *page.view;
    loadPageState(page);
    if (view.lastKey == kKeyF8) {
        for (uint16_t i = 0; i < kAlarmCount; ++i) setAlarmWord(*page.model, i, kNoAlarm);
        page.first() |= kPageChanged;
        return;
    }
    int16_t column = 0;
    const int line = formLineOf(view, &column);
    const uint16_t old = page.word();
    uint16_t w = old;
    bool refused = false;
    const uint16_t kind = action & kActionKindBits;
    switch (line) {
        case kCodeLine:
            if (kind == kActionDelete) {
                w = kNoAlarm;
            } else if (kind == kActionDigit || kind == kActionOtherKey) {
                const uint16_t code = codeForLetter(kEdgeLetterGroup, typedLetter(action, view));
                const uint16_t edge = code & 0xFF;
                if (code == 0 || edge == 0) {
                    refused = true;
                } else {
                    // An alarm begun by its edge has no device yet.
                    if (w == kNoAlarm) w = 0;
                    w = static_cast<uint16_t>((w & ~kAlarmEdgeBits) | edge << 6);
                }
            }
            break;
        case kAddressLine: {
            if (w == kNoAlarm) w = 0;
            uint16_t address = addressOf(w);
            const uint16_t result =
                enterDecimalDigit(address, action, static_cast<uint16_t>(kBoundAddress | (column <= 1 ? kDigitTens : kDigitUnits)));
            if (result != kDigitEntered) {
                refused = true;
                w = old;
                break;
            }
            w = static_cast<uint16_t>((w & ~(kAlarmAddressBits | kAlarmSpareBit)) | address << 8);
            break;
        }
        case kInputLine: {
            if (w == kNoAlarm) w = 0;
            const uint16_t letter = kind == kActionOtherKey || kind == kActionDigit ? typedLetter(action, view) : 0;
            if (letter == 'A' || letter == 'B') {
                w = static_cast<uint16_t>((w & ~(kAlarmInputBits | kAlarmSpareBit)) | kAlarmChannel |
                                          (letter == 'B' ? 16 : 0));
                break;
            }
            uint16_t input = (w & kAlarmChannel) ? 0 : (w & kAlarmInputBits);
            const uint16_t result = enterDecimalDigit(
                input, action, static_cast<uint16_t>(kBoundGroup | (column <= 1 ? kDigitTens : kDigitUnits)));
            if (result != kDigitEntered) {
                refused = true;
                w = old;
                break;
            }
            w = static_cast<uint16_t>((w & ~(kAlarmInputBits | kAlarmSpareBit | kAlarmChannel)) | input);
            break;
        }
        default: return;
    }
    if (refused) {
        if (isCharacterKey(view.lastKey) || kind == kActionDigit) showMessage(kMsgLine, msg::kFieldInputRefused);
        return;
    }
    if (w != old) page.store(w);
    if ((line == kAddressLine || line == kInputLine) && kind == kActionDigit && column <= 1)
        setFormCursor(view, line, 2);
}

uint16_t leavePage(Page& page) {
    if (!(page.flags() & kFlagLoaded)) return kLeaveUnchanged;
    if (incomplete(page.word()) && !deleteIncomplete(page)) return kLeaveKeepsIncomplete;
    const uint16_t result = (page.first() & kPageChanged) ? kLeaveChanged : kLeaveUnchanged;
    // The next opening starts afresh.
    page.flags() = 0;
    page.first() = 0;
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Alarm words and the page's texts
// ---------------------------------------------------------------------------

uint16_t alarmWordState(uint16_t word) {
    if (word == kNoAlarm) return kAlarmEmpty;
    uint16_t state = 0;
    if (edgeOf(word) == 0) state += kAlarmNoEdge;
    if ((word & kAlarmChannel) && (word & kAlarmInputBits) != 0 && (word & kAlarmInputBits) != 16)
        state += kAlarmBadChannel;
    if (!(word & kAlarmChannel) && (word & kAlarmInputBits) > 31) state += kAlarmBadInput;
    if (!validAddress(addressOf(word))) state += kAlarmBadAddress;
    return state;
}

uint16_t alarmWord(const BusConfigModel& model, uint16_t index) {
    const uint16_t table = model.header(ModelWord::BusParameterTableOffset);
    if (table == 0 || index >= kAlarmCount) return kNoAlarm;
    return model.word(table + 2u * index);
}

void setAlarmWord(BusConfigModel& model, uint16_t index, uint16_t word) {
    const uint16_t table = model.header(ModelWord::BusParameterTableOffset);
    if (table == 0 || index >= kAlarmCount) return;
    model.setWord(table + 2u * index, word);
}

std::string alarmStatusText(uint16_t index, uint16_t word) {
    std::string text = "Alarm OB " + twoDigits(static_cast<uint16_t>(kFirstAlarmBlock + index)) + ": ";
    if (word == kNoAlarm) return text + "------    ";
    if (word & kAlarmChannel) {
        text += addressText(word) + "." + channelLetter(word) + "  ";
    } else {
        text += "E" + addressText(word) + "." + twoDigits(word & kAlarmInputBits);
    }
    text += " - ";
    text += edgeOf(word) == 0 ? '-' : edgeLetter(word);
    return text;
}

std::string alarmPageLine(const BusConfigModel& model, uint16_t current, int line) {
    if (line < 1 || line > kAlarmPageLines) return {};
    std::string text = kForm[static_cast<size_t>(line - 1)];
    const uint16_t w = alarmWord(model, current);
    switch (line) {
        case kCodeLine:
            for (uint16_t i = 0; i < kAlarmCount; ++i) {
                const uint16_t a = alarmWord(model, i);
                const char letter = a == kNoAlarm || edgeOf(a) == 0 ? '.' : edgeLetter(a);
                putAt(text, nthOf(kForm[kCodeLine - 1], '.', i), std::string(1, letter));
            }
            break;
        case kStatusLine: putAt(text, text.find("Alarm OB"), alarmStatusText(current, w)); break;
        case kAddressLine: putAt(text, text.find("xx"), addressText(w)); break;
        case kInputLine: putAt(text, text.find("xx"), inputText(w)); break;
        default: break;
    }
    return text;
}

uint16_t editBusAlarms(uint16_t request, DeviceCursor& cursor) {
    plat::noteCall("editBusAlarms " + std::to_string(request));
    Page page = pageOf(cursor);
    if (!page.ready()) return request == kLeavePage ? kLeaveUnchanged : 0;
    switch (request & 0xFF) {
        case kBuildPage: buildPage(page); return 0;
        case kPlaceCursor: return placeCursor(page);
        case kEditAlarm:
            if (request & kRedrawOnly) return 0;
            editAlarm(page, cursor.fieldAction);
            return 0;
        case kLeavePage: return leavePage(page);
        default: return 0;
    }
}
