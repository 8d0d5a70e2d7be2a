// The settings information window beside the pull-downs of the main menu:
// the linked program and the controller of a fail-safe project, the
// allocation table's options, the hardcopy options and the printer, or the
// serial port and the online time-out.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ctrlcfg/ctrlcfg.h"
#include "print/print.h"
#include "shell/messages.h"
#include "shell/settings.h"
#include "shell/sharedstate.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// The open information window; valid while g_mainInfoWindowOpen is not 0.
int16_t g_mainInfoWindow = -1;

// Compared with g_programKind in mode 1: 2 chooses the fail-safe window, and a different kind, 0
// included, gets the standard one.
constexpr uint16_t kFailSafe = 2;
constexpr uint16_t kTextCapacity = 1440;
// One more than kController, the highest line number below. A new text line must raise this count
// too, since InfoTexts does not check its index.
constexpr int kTextLines = 28;

// Lines of the window texts.
constexpr int kTableClosed = 3;        // + allocationTableOpen
constexpr int kWithoutHeader = 5;      // + hardcopyHeader
constexpr int kLongTextsOff = 7;       // + longTextDisplay
constexpr int kWithoutComments = 9;    // + hardcopyComments
constexpr int kWithoutFooter = 11;     // + hardcopyFooter
constexpr int kTitle = 13;
constexpr int kLinkedProgram = 14;
constexpr int kLongTexts = 16;
constexpr int kLastBlock = 17;
constexpr int kPrinterFile = 18;
constexpr int kHardcopy = 19;
constexpr int kFailSafeLines = 20;     // 20-22
constexpr int kStandardLines = 23;     // 23-25
constexpr int kNoFieldbus = 26;
constexpr int kController = 27;

// Indexed by the linked program state, so the order must stay 0, 1, 2.
constexpr const char* kLinkedStates[] = {"obsolete", "CURRENT", "not found"};
constexpr const char* kPrinterName = "Printer name";
constexpr const char* kFieldbusName = "Keyralink";
constexpr size_t kShownDeviceName = 21;
constexpr uint8_t kRule = 0xC4;

// Owns copies of the lines, so they remain valid after the message buffer they were read from is
// gone. The index must lie within 0 to kTextLines - 1.
struct InfoTexts {
    std::vector<std::string> lines;
    const std::string& operator[](int line) const { return lines[static_cast<size_t>(line)]; }
};

InfoTexts loadInfoTexts() {
    MessageLineBuffer<kTextCapacity> buffer;
    loadMessageLines(msg::kSettingsInfoTexts, buffer.record);
    InfoTexts texts;
    for (int line = 0; line < kTextLines; ++line) {
        const char* text = getMessageLine(static_cast<uint16_t>(line), buffer.record);
        // A line that is absent becomes an empty string instead of being skipped; otherwise the
        // lines after it would move up and the line constants would point at the wrong texts.
        texts.lines.emplace_back(text != nullptr ? text : "");
    }
    return texts;
}

// Folds a stored setting of 2 or more to 1, so that it can choose between the two lines of a text
// pair.
uint16_t limitToOne(uint16_t value) { return std::min<uint16_t>(value, 1); }

// The controller type's name, as the controller-type catalogue gives it.
std::string controllerName() {
    // A name that fills the whole array has no terminator, so the length is bounded by the array
    // size.
    const char* name = g_controllerParams.typeName;
    return std::string(name, strnlen(name, sizeof g_controllerParams.typeName));
}

// A window of this width beside the pull-downs: at column 40, or further
// left when it would reach column 75.
int16_t besidePulldowns(int width) { return static_cast<int16_t>(40 + width >= 75 ? 75 - width : 40); }

// The top row of a window whose top row is `rows` above the bottom row.
int16_t rowsAboveBottom(int rows) { return static_cast<int16_t>(g_screenRows - 1 - rows); }

// Opens a window and writes its lines. There is no destructor that closes it: the window outlives
// this object, and its handle goes back to showSettingsInfo(), which closes it on a later call.
// When opening fails, the message has been shown and open() is false; nothing may be written then.
class InfoWindow {
public:
    InfoWindow(int16_t column, int16_t row, int width, int height) : width_(width) {
        // Passed by address and used both ways: it carries the window option in and, after
        // success, the handle out.
        uint16_t handle = kWinOnTop;
        if (setwindow(&handle, g_colorEditorPassive, 2, g_colorEditorActive, column, row,
                      static_cast<int16_t>(width), static_cast<int16_t>(height)))
            handle_ = static_cast<int16_t>(handle);
        else
            showMessage(kMsgLine, msg::kNoMoreWindows);
    }
    bool open() const { return handle_ >= 0; }
    int16_t handle() const { return handle_; }
    void title(const std::string& text, int column = -1) const {
        // Centres the text when no column is given: a 20-character title in a window 30 wide
        // starts at column 5.
        if (column < 0) column = (width_ - static_cast<int>(text.size())) / 2;
        win_writeText(handle_, static_cast<int16_t>(column), 0, g_colorEditorActive, text.c_str());
    }
    void text(int column, int row, const std::string& text) const {
        win_writeText(handle_, static_cast<int16_t>(column), static_cast<int16_t>(row), kAttrWindow,
                      text.c_str());
    }
    void centred(int row, const std::string& text) const {
        this->text((width_ - static_cast<int>(text.size())) / 2, row, text);
    }
    void rule(int row) const {
        text(1, row, std::string(static_cast<size_t>(width_ - 2), static_cast<char>(kRule)));
    }
    // A label, padded to the label width, a colon and a value.
    void labelled(int row, int labelWidth, const std::string& label, const std::string& value) const {
        text(2, row, label);
        // With a label width of 10 the label starts at column 2, the colon stands at 13 and the
        // value starts at 15. Window widths below must leave room for these offsets.
        text(2 + labelWidth + 1, row, ":");
        text(2 + labelWidth + 3, row, value);
    }

private:
    int width_;
    int16_t handle_ = -1;
};

size_t widest(std::initializer_list<size_t> sizes) { return std::max(sizes); }

int16_t showFailSafeProject(const InfoTexts& t) {
    // State 2 and anything above it read as "not found", which keeps the index inside
    // kLinkedStates.
    const uint16_t state = std::min<uint16_t>(getLinkedProgramState(), 2);
    const std::string linked = t[kLinkedProgram] + ": " + kLinkedStates[state];
    const bool hasType = g_controllerParams.controllerType != 0;
    // True unless both low option bits are set: the values 0, 1 and 2 give true, 3 gives false.
    const bool withOptions = (g_controllerParams.optionBits & 0x3) != 0x3;
    const bool controller = hasType || withOptions;
    const std::string name = controllerName();
    const bool noFieldbus = (g_controllerParams.optionBits & kParamsNoBusConfig) != 0;
    const std::string bus = noFieldbus ? t[kNoFieldbus] : kFieldbusName;

    // The height must match the rows written below. The base of 7 is the title row, three text
    // lines, a rule, the linked program and the bottom row. With the controller heading, its name
    // and the bus line it becomes 11: those fill rows 6 to 9 and row 10 is the bottom.
    int height = 7;
    if (controller) height += 2;
    if (controller && !name.empty()) ++height;
    if (withOptions) ++height;
    size_t inner = widest({t[kTitle].size(), t[kFailSafeLines].size(), t[kFailSafeLines + 1].size(),
                           t[kFailSafeLines + 2].size(), linked.size()});
    // The name and the bus text start at column 8, six further in than the other lines at column
    // 2, so six is added to their lengths.
    if (controller) inner = widest({inner, t[kController].size(), 6 + name.size(), 6 + bus.size()});
    const int width = static_cast<int>(inner) + 4;

    // The window grows upwards: with 25 screen rows a height of 7 starts at row 15 and a height of
    // 11 at row 11, and both end at row 21.
    InfoWindow w(besidePulldowns(width), static_cast<int16_t>(g_screenRows - 3 - height), width, height);
    if (!w.open()) return -1;
    w.title(t[kTitle]);
    for (int i = 0; i < 3; ++i) w.centred(1 + i, t[kFailSafeLines + i]);
    w.rule(4);
    w.text(2, 5, linked);
    if (controller) {
        // Counts the rows as they are used, so the bus text moves up one row when there is no
        // controller name, just as the height was reduced.
        int row = 6;
        w.rule(row++);
        w.text(2, row++, t[kController]);
        if (!name.empty()) w.text(8, row++, name);
        if (withOptions) w.text(8, row, bus);
    }
    return w.handle();
}

int16_t showStandardProject(const InfoTexts& t) {
    InfoWindow w(50, rowsAboveBottom(10), 25, 5);
    if (!w.open()) return -1;
    w.title(t[kTitle], 8);
    for (int i = 0; i < 3; ++i) w.text(9, 1 + i, t[kStandardLines + i]);
    return w.handle();
}

int16_t showAllocationTable(const InfoTexts& t, SessionRecord& session) {
    // The limited values are stored back into the session, not just used for this display.
    session.allocationTableOpen = limitToOne(session.allocationTableOpen);
    session.longTextDisplay = limitToOne(session.longTextDisplay);
    const std::string& table = t[kTableClosed + session.allocationTableOpen];
    const std::string& longTexts = t[kLongTextsOff + session.longTextDisplay];
    const std::string block = session.lastBlockName;
    const size_t labelWidth = std::max(t[kLongTexts].size(), t[kLastBlock].size());
    // The table's state counts for the width, as the widest value may.
    const int width =
        static_cast<int>(widest({table.size(), longTexts.size(), block.size()}) + labelWidth + 10);
    InfoWindow w(besidePulldowns(width), rowsAboveBottom(9), width, 4);
    if (!w.open()) return -1;
    w.title(t[kTitle]);
    w.labelled(1, static_cast<int>(labelWidth), t[kLongTexts], longTexts);
    w.labelled(2, static_cast<int>(labelWidth), t[kLastBlock], block);
    return w.handle();
}

// The printer file's name without its folder and its extension.
std::string printerFileName(const char* path) {
    std::string name = path != nullptr ? path : "";
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    // Only a dot with three characters after it is taken off, and only when something stands
    // before it: "out/REPORT.LST" becomes "REPORT", while "PAGE.TX" and ".LST" stay whole.
    if (name.size() > 4 && name[name.size() - 4] == '.') name.resize(name.size() - 4);
    return name;
}

int16_t showHardcopy(const InfoTexts& t, SessionRecord& session) {
    session.allocationTableOpen = limitToOne(session.allocationTableOpen);
    session.hardcopyHeader = limitToOne(session.hardcopyHeader);
    session.hardcopyFooter = limitToOne(session.hardcopyFooter);
    session.hardcopyComments = limitToOne(session.hardcopyComments);
    std::string device;
    // Without an output device the name stays empty: it adds nothing to the width, and row 1 of
    // the window is left blank.
    if (g_printOutputKind != 0) {
        device = g_printDeviceName;
        if (device.size() > kShownDeviceName) device = device.substr(0, kShownDeviceName + 1) + "...";
    }
    const std::string file = printerFileName(session.printerFile);
    const std::string& header = t[kWithoutHeader + session.hardcopyHeader];
    const std::string& footer = t[kWithoutFooter + session.hardcopyFooter];
    const std::string& comments = t[kWithoutComments + session.hardcopyComments];
    const size_t labelWidth =
        widest({std::strlen(kPrinterName), t[kPrinterFile].size(), t[kHardcopy].size()});
    const size_t valueWidth =
        widest({device.size(), file.size(), header.size(), footer.size(), comments.size()});
    // The 7 covers the five columns before the value, one blank after it and the right edge,
    // following the offsets in labelled().
    const int width = static_cast<int>(labelWidth + valueWidth + 7);
    InfoWindow w(0, rowsAboveBottom(10), width, 7);
    if (!w.open()) return -1;
    const int label = static_cast<int>(labelWidth);
    w.title(t[kTitle]);
    if (g_printOutputKind != 0) w.labelled(1, label, kPrinterName, device);
    w.labelled(2, label, t[kPrinterFile], file);
    w.labelled(3, label, t[kHardcopy], header);
    // The same column labelled() uses for its value, so footer and comments line up under the
    // header setting.
    w.text(2 + label + 3, 4, footer);
    w.text(2 + label + 3, 5, comments);
    return w.handle();
}

int16_t showSerialPort(const InfoTexts& t, const SessionRecord& session) {
    // Below 6 the window shows just the port. The session's start value of 3 therefore gives the
    // small form.
    const bool modem = session.onlineTimeout >= 6;
    InfoWindow w(45, rowsAboveBottom(11), 25, modem ? 5 : 3);
    if (!w.open()) return -1;
    w.title(t[kTitle], 8);
    // The port is stored counting from 0: a stored 0 is shown as COM1.
    w.text(10, 1, "COM" + std::to_string(session.comPort + 1));
    if (modem) {
        char timeout[] = "Timeout = 00 s";
        char digits[8];
        std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(session.onlineTimeout % 100));
        // A one-digit time-out takes the place of the second 0.
        const size_t length = std::strlen(digits);
        // The digits end at index 11, the second 0. A time-out of 6 is written at 11 and gives
        // "06"; 45 is written at 10. The remainder by 100 above keeps the digits to two, so the
        // copy cannot reach the text before them.
        std::memcpy(timeout + 12 - length, digits, length);
        w.text(2, 2, "Modem settings:");
        w.text(2, 3, timeout);
    }
    return w.handle();
}

}  // namespace

uint16_t showSettingsInfo(uint16_t mode) {
    // Closing comes before the mode is checked, so a mode outside 1 to 4, such as 0, serves to
    // close the window without showing another.
    if (g_mainInfoWindowOpen != 0) {
        win_close(g_mainInfoWindow);
        g_mainInfoWindowOpen = 0;
        g_mainInfoWindow = -1;
    }
    if (mode < 1 || mode > 4 || g_startBlock == nullptr) return 0;
    SessionRecord& session = g_startBlock->sessionRecord;
    const InfoTexts texts = loadInfoTexts();
    int16_t window = -1;
    switch (mode) {
        case 1:
            window = g_programKind == kFailSafe ? showFailSafeProject(texts) : showStandardProject(texts);
            break;
        case 2: window = showAllocationTable(texts, session); break;
        case 3: window = showHardcopy(texts, session); break;
        default: window = showSerialPort(texts, session); break;
    }
    // After a failed opening both globals keep their closed state, so the next call does not try
    // to close a window that was never there.
    if (window < 0) return 0;
    win_show(window);
    g_mainInfoWindow = window;
    // Holds the mode of the window on show and doubles as the open flag, which works because the
    // modes start at 1.
    g_mainInfoWindowOpen = mode;
    return 0;
}
