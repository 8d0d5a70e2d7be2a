// The printer selection: where printouts go (a print queue, a printer
// port, another device, a file in the program or the project directory, or
// the standard printer), chosen in the menus "Select printer" and "Printer"
// and the name forms behind them.  Only the output kind and the device name
// change.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "print/print.h"
#include "print/messages.h"
#include "print/printchannel.h"
#include "print/printerfile.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// The menus and their places.
constexpr uint16_t kSelectPrinterMenu = 27;
// The "Printer" menu with the plain attribute entry 0 (the entry of its own
// number is one of the instruction menus').
constexpr uint16_t kPrinterMenuRequest = 26 << 8;
constexpr int16_t kSelectPrinterColumn = 2;
constexpr int16_t kPrinterColumn = 10;
constexpr int16_t kMenuRow = 4;

// Items of "Select printer".
enum SelectItem : int16_t { kNetworkPrinter = 1, kPrinterItem = 2, kRedirectProgram = 3, kRedirectProject = 4 };
// Items of "Printer".
enum PrinterItem : int16_t { kLpt1 = 1, kLpt2 = 2, kOtherPrinter = 5, kStandardPrinter = 6 };

// The name forms.
enum FormMode : uint16_t { kFormQueue = 1, kFormProgramFile = 3, kFormProjectFile = 4, kFormPrinter = 5 };
struct NameForm {
    uint16_t mode;
    const char* title;
    uint16_t keepKind;         // the output kind whose device name is offered
    const char* initial;       // offered otherwise
    int16_t column;
    int16_t inputWidth;
    int16_t longest;
    uint16_t help;
};
constexpr NameForm kNameForms[] = {
    {kFormQueue, "Print Queue", kPrintToQueue, "", 2, 72, 129, help::kPrintQueueForm},
    {kFormProgramFile, "File Name", kPrintToProgramFile, "druck_VG.tmp", 2, 16, 16, help::kProgramFileForm},
    {kFormProjectFile, "File Name", kPrintToProjectFile, "druck_PJ.tmp", 2, 16, 16, help::kProjectFileForm},
    {kFormPrinter, "Printer", 0, "LPT3", 8, 10, 10, help::kProjectFileForm},
};
constexpr int16_t kFormRow = 18;
constexpr uint16_t kSingleFrame = 1;
constexpr size_t kLongestDeviceName = kPathSize - 1;

const NameForm* nameForm(uint16_t mode) {
    for (const NameForm& form : kNameForms)
        if (form.mode == mode) return &form;
    return nullptr;
}

// A popup menu's result that is neither an item nor Esc nor a failed
// window: the command of an Alt hotkey.
bool isHotkeyResult(int16_t result) { return result > 0 && mainMenuHotkey(result) != 0; }

// Runs a name form and, when a name was accepted, selects the output kind.
int16_t selectByForm(uint16_t mode, uint16_t kind) {
    const int16_t result = enterPrintTargetName(mode);
    if (result == 1) {
        g_printOutputKind = kind;
        return 1;
    }
    if (result == 0) {
        showMessage(kMsgLine, msg::kNotAvailable);
        return 0;
    }
    if (result == 2) return 1;
    return result;  // an Alt hotkey's command
}

void selectDevice(const char* name, uint16_t kind) {
    std::snprintf(g_printDeviceName, kPathSize, "%s", name);
    g_printOutputKind = kind;
}

int16_t printerMenu() {
    const int16_t item = popupMenu(0, kPrinterColumn, kMenuRow, kPrinterMenuRequest);
    switch (item) {
    case kLpt1:
        selectDevice("LPT1", kPrintToDevice);
        return 1;
    case kLpt2:
        selectDevice("LPT2", kPrintToDevice);
        return 1;
    case kStandardPrinter:
        selectDevice("Standard", kPrintToStandardPrinter);
        return 1;
    case kOtherPrinter:
        return selectByForm(kFormPrinter, kPrintToDevice);
    case -2:
        showMessage(kMsgLine, msg::kNoMemory);
        return -2;
    default:
        return isHotkeyResult(item) ? item : 1;
    }
}

// Blanks removed from both ends.
void trimBlanks(char* text) {
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
    size_t start = 0;
    while (text[start] == ' ') ++start;
    if (start > 0) std::memmove(text, text + start, length - start + 1);
}

}  // namespace

uint16_t selectPrinter() {
    const int16_t item = popupMenu(0, kSelectPrinterColumn, kMenuRow, kSelectPrinterMenu);
    switch (item) {
    case kNetworkPrinter:
        return static_cast<uint16_t>(selectByForm(kFormQueue, kPrintToQueue));
    case kPrinterItem:
        return static_cast<uint16_t>(printerMenu());
    case kRedirectProgram:
        return static_cast<uint16_t>(selectByForm(kFormProgramFile, kPrintToProgramFile));
    case kRedirectProject:
        return static_cast<uint16_t>(selectByForm(kFormProjectFile, kPrintToProjectFile));
    case -2:
        showMessage(kMsgLine, msg::kNoMemory);
        return static_cast<uint16_t>(-2);
    default:
        if (isHotkeyResult(item)) {
            showMessage(kMsgLine, msg::kNotAvailable);
            return static_cast<uint16_t>(item);
        }
        return 1;
    }
}

int16_t enterPrintTargetName(uint16_t mode) {
    const NameForm* form = nameForm(mode);
    if (form == nullptr) {
        showMessage(kMsgLine, msg::kInternalError, "NE");
        return 0;
    }
    const int16_t titleLength = static_cast<int16_t>(std::strlen(form->title));
    const int16_t width = static_cast<int16_t>(std::max(form->inputWidth, titleLength) + 2);
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorEditorPassive, kSingleFrame, g_colorEditorPassive, form->column,
                   kFormRow, width, 3)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    const auto window = static_cast<int16_t>(handle);
    win_writeText(window, static_cast<int16_t>((width - titleLength) / 2), 0, kAttrWindow, form->title);
    win_show(window);

    char text[kPathSize] = {};
    const bool keep = form->keepKind != 0 && (g_printOutputKind & 0x0F) == form->keepKind;
    std::snprintf(text, sizeof text, "%.*s", static_cast<int>(form->longest),
                  keep ? g_printDeviceName : form->initial);
    const uint16_t savedHelp = g_currentHelpNumber;
    g_currentHelpNumber = form->help;
    const int16_t edited = editPrintTargetName(window, form->longest, text);
    g_currentHelpNumber = savedHelp;
    win_close(window);

    if (edited == 1) {
        trimBlanks(text);
        if (std::strlen(text) > kLongestDeviceName) {
            showMessage(kMsgLine, msg::kPrintNameTooLong);
            return 2;
        }
        std::snprintf(g_printDeviceName, kPathSize, "%s", text);
        return 1;
    }
    if (edited == 0) return 2;
    if (mainMenuHotkey(edited) != 0) return edited;
    showMessage(kMsgLine, msg::kInternalError, "N2");
    return 0;
}

int16_t editPrintTargetName(int16_t window, int16_t longest, char* text) {
    const int16_t positions = std::clamp<int16_t>(longest, 1, kScrollingFieldMaxWidth);
    const std::string fieldTemplate(static_cast<size_t>(positions), '_');
    int16_t caret = 0;
    const uint16_t result = editFieldScrolling(window, 2, 1, kAttrWindow, positions, caret,
                                               fieldTemplate.c_str(), text, "",
                                               kFieldBlankEmpty | kFieldKeepInside | kFieldKeepOnTyping);
    if (result == kFieldEnter) return 1;
    if (result == kFieldEsc) return 0;
    if (mainMenuHotkey(static_cast<int16_t>(result)) != 0) return static_cast<int16_t>(result);
    return -1;  // a way out that the line does not offer
}
