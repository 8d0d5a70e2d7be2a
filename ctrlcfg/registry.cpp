// The hardware registry page of the configurator session: the modules of
// slots 0 to 8, each chosen through the module chooser (Enter) or removed
// (F8 or Del), with the questions about the configuration's faults that
// the image preparation finds, and the way out of a configuration without
// a module.  The page's lines are message 1006 (page 0x4600): form fields
// 0-8, one per slot.
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/ctrlcfg.h"
#include "ctrlcfg/messages.h"
#include "ui/ui.h"

namespace {

constexpr uint16_t kSlotCount = 9;
constexpr uint16_t kLastSlot = kSlotCount - 1;
constexpr uint16_t kChooserCancelled = 0x7F6F;

// The page's key context and information page.
constexpr uint16_t kRegistryKeyContext = 8;
constexpr uint16_t kRegistryInfoPage = 0;

// A controller type whose slot modules are fixed.
constexpr uint16_t kTypeFixedSlots = 0x0100;
// configMarks: the user left the registry without a module (168).
constexpr uint16_t kMarkLeftWithoutModule = 0x0010;

// Modules whose removal or change is asked first: the test-pulse modules
// and the fieldbus interface (catalogue entries 3, 4 and 19).
constexpr uint16_t kAskedModules[] = {11, 12, 27};

// Leave states of the registry.
constexpr uint16_t kLeaveShowAgain = 2;
constexpr uint16_t kLeaveConfirmed = 4;
constexpr uint16_t kLeaveToTypePage = 5;

// The fault questions of prepResult's low byte + 6 (configErrorMessageTable).
constexpr uint16_t kAlarmPositionFault = 7;
constexpr uint16_t kPulsePositionFault = 8;
constexpr uint16_t kLastFaultQuestion = 16;
constexpr uint16_t kMarkSlot = 0x5000;

bool registryAbandoned() { return (g_configFlags & kFlagAbandoned) != 0; }
uint16_t& stateWord(int n) { return g_configPageState->word[n]; }

bool yes(uint16_t kind, uint16_t message) { return showMessage(kind, message) == kAnswerYes; }

void abandonOnYes() {
    if (yes(kMsgQuestionYes, msg::kAbandonQuestion)) g_configFlags |= kFlagAbandoned;
}

bool asksFirst(uint16_t code) {
    for (uint16_t asked : kAskedModules)
        if (code == asked) return true;
    return false;
}

// A fault that prepareConfigData reported: the cursor goes to its slot and
// the question of the fault is asked; a yes repairs the module positions.
void reportPreparedFault() {
    ConfigSession& s = g_configSession;
    g_configSlot = (s.prepResult >> 8) & 0xF;
    const uint16_t i = static_cast<uint16_t>((s.prepResult & 0xFF) + 6);
    if (s.message != 0) return;
    if (i > kLastFaultQuestion) {
        showConfigError(static_cast<uint16_t>(0x4000 | msg::kNoModuleConfigured));
        return;
    }
    const uint16_t answer =
        reportAtLocation(static_cast<uint16_t>(g_configSlot | kMarkSlot), kMsgQuestionYes, configErrorMessageTable[i], nullptr);
    if (answer != kAnswerYes) return;
    if (i == kPulsePositionFault) {
        updatePulseModuleMask();
        s.prepResult = prepareConfigData(6);
    } else if (i == kAlarmPositionFault) {
        updateAlarmModuleMask();
        s.prepResult = prepareConfigData(1);
    }
}

// Removes the module of the slot under the cursor, with the test-pulse
// and alarm positions on it, in one undoable step.
void removeSlotModule() {
    const uint16_t slot = g_configSlot;
    setConfigItem(static_cast<uint16_t>(kChangeSlotModule | slot), 0);
    if (stateWord(pagestate::kPulsePosition) / 2 == slot) setConfigItem(kChangePulsePosition, 0xFFFF);
    if (stateWord(pagestate::kAlarmPosition) / 2 == slot) setConfigItem(kChangeAlarmPosition, 0xFFFF);
    prepareConfigData(0x800);
    prepareConfigData(0x400);
}

// Leaving with a key of 0x7774 or more: a configuration without modules (or
// with modules the catalogue does not know) keeps the page unless the user
// confirms one of the ways out.
void askOnLeaving() {
    ConfigSession& s = g_configSession;
    const uint16_t r = countSlotModules();
    if (r == 0) return;
    s.keyWord = kKeyOpenPage;
    if ((r & 0x80) && yes(kMsgQuestionYes, msg::kLeaveWithoutModuleQuestion)) {
        s.leaveState = kLeaveConfirmed;
        g_configFlags |= kFlagFormatBit;
        g_configDbHeader->configMarks |= kMarkLeftWithoutModule;
    }
    if (s.leaveState == 0 && yes(kMsgQuestionYes, msg::kGoToTypePageQuestion)) {
        s.leaveState = kLeaveConfirmed;
        g_configFlags |= kFlagToTypePage;
    }
    if (!(g_configFlags & kFlagFormatBit)) abandonOnYes();
}

void slotLoop() {
    ConfigSession& s = g_configSession;
    while (s.keyWord < kKeyPageLimit && !registryAbandoned() && s.leaveState == 0) {
        drawField(0x40);
        g_pageHelpNumber = help::kHardwareRegistry;
        const uint16_t key = readConfigKey(kRegistryKeyContext, kRegistryInfoPage);
        if (registryAbandoned()) break;
        s.keyWord = key;
        const bool removal = key == kKeyF8 || key == kKeyDel;
        bool confirmed = true;
        if ((removal || key == kKeyEnter) && g_configSlot < kSlotCount &&
            asksFirst(stateWord(pagestate::kModuleCodes + g_configSlot)))
            confirmed = showMessageWithHelp(kMsgQuestionNoEsc, msg::kChangeModuleQuestion, help::kChangeModule) ==
                        kAnswerYes;
        if (removal && g_configSlot < kSlotCount) {
            if (g_configDbHeader->typeFlags & kTypeFixedSlots) showConfigError(kFixedModulesError);
            else if (confirmed) removeSlotModule();
        } else if (key == kKeyEnter && confirmed) {
            changeSlotModule();
            s.prepResult = prepareConfigData(0x80F);
            if (s.prepResult != 0) s.leaveState = kLeaveShowAgain;
        } else if (key == kKeyF3) {
            // The undo took back modules of any slot: all of them are shown.
            showConfigPage(kPageHardware);
        }
        drawField(0);
        moveFieldCursor(key, 0, kLastSlot);
        if (key >= kKeyPageLimit) askOnLeaving();
    }
}

}  // namespace

void changeSlotModule() {
    const uint16_t slot = g_configSlot;
    if (slot < kSlotCount) {
        const uint16_t code = editShutdownAndBusDb(stateWord(pagestate::kModuleCodes + slot));
        if (code != kChooserCancelled && !(g_configDbHeader->typeFlags & kTypeFixedSlots)) {
            setConfigItem(static_cast<uint16_t>(kChangeSlotModule | slot), 0);
            prepareConfigData(0x800);
            prepareConfigData(0x400);
            setConfigItem(static_cast<uint16_t>(kChangeSlotModule | slot), code);
            prepareConfigData(0x800);
            prepareConfigData(0x400);
            recheckPulseOutputPairs(1);
        }
    }
    showConfigPage(kPageHardware);
}

void hardwareRegistryLoop() {
    ConfigSession& s = g_configSession;
    g_configFlags &= static_cast<uint16_t>(~(kFlagFormatBit | kFlagToTypePage));
    if (s.prepResult == 0) {
        prepareConfigData(0x400);
        if (s.keyWord != kKeyOpenPage) g_configSlot = 0;
    }
    clearFields(0, 11);
    showConfigPage(kPageHardware);
    while (s.keyWord < kKeyPageLimit && s.leaveState < kLeaveConfirmed && !registryAbandoned()) {
        s.leaveState = 0;
        if (s.prepResult != 0) reportPreparedFault();
        slotLoop();
        const uint16_t settled = kFlagFormatBit | kFlagAbandoned | kFlagToTypePage;
        if (!(g_configFlags & settled) && s.prepResult != 0 && s.keyWord > kKeyPageLimit) {
            s.keyWord = kKeyOpenPage;
            if (yes(kMsgQuestionYes, msg::kGoToTypePageQuestion)) g_configFlags |= kFlagToTypePage;
            abandonOnYes();
        }
        if ((g_configFlags & kFlagToTypePage) && !(g_configFlags & kFlagFormatBit)) {
            s.leaveState = kLeaveToTypePage;
            s.request = kRequestType;
            s.keyWord = kKeyOpenPage;
        }
    }
    if (!registryAbandoned() && !(g_configFlags & kFlagToTypePage)) prepareConfigData(0x800);
}
