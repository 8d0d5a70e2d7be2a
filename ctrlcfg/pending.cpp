// Placeholders of the controller configurator that is not built yet.  Each
// notes its call for tests, shows nothing and gives the neutral result.
#include <string>

#include "buscfg/buscfg.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/ctrlcfg.h"
#include "platform/calltrace.h"
#include "shell/records.h"
#include "ui/ui.h"

namespace {
void note(const std::string& entry) { plat::noteCall(entry); }
// The main menu's configuration entry.
constexpr uint16_t kConfigurationEntry = 24;
// "Documentation", "Build KeYralink configuration".
constexpr uint16_t kBusDocumentationEntry = 69;
}  // namespace

SessionRecord* g_configProject = nullptr;
uint16_t g_configRequest = 0;

// The configurator's pages are not built yet.  Its entry 24 goes straight
// to what the page item of the bus does: the bus configurator, offline, on
// the project; entry 69 writes the documentation of the bus configuration;
// every other entry only reads the command words (and notes whether the
// online session's request context is at hand).
uint16_t konfig(SessionRecord& session, CommandWords& words) {
    note("konfig " + std::to_string(words.word[0]) + (g_configOnlineRecord != nullptr ? " online" : ""));
    if (words.word[0] == kBusDocumentationEntry) {
        g_configProject = &session;
        writeBusDocumentationHtml();
        return 0;
    }
    if (words.word[0] != kConfigurationEntry) return 0;
    g_configProject = &session;
    g_configRequest = kConfigurationEntry;
    BusSession bus;
    bus.request.session = g_configProject;
    const uint16_t result = busConfigSession(bus);
    return mainMenuHotkey(static_cast<int16_t>(result)) != 0 ? result : 0;
}

// No password is asked yet: nothing is entered, so the online start sends
// no start request (unless a test put a dialog in g_configStandIns).
namespace {
uint16_t enterNothing(uint16_t& entered, uint16_t&, uint16_t) {
    entered = 0;
    return 1;
}
}  // namespace

ConfigStandIns g_configStandIns = {enterNothing};

uint16_t startupPasswordDialog(uint16_t& entered, uint16_t& value, uint16_t mode) {
    note("startupPasswordDialog " + std::to_string(mode));
    return g_configStandIns.startupPasswordDialog(entered, value, mode);
}

// The configurator's pages, the page tables of the test pulses, XW
// addresses, alarms, signal groups and output pairs, and the fieldbus DBs
// are not built yet: their calls are noted and do nothing.
uint16_t readConfigKey(uint16_t context, uint16_t infoPage) {
    note("readConfigKey " + std::to_string(context) + " " + std::to_string(infoPage));
    return 0;
}
uint16_t buildBusDbs() {
    note("buildBusDbs");
    return 0;
}
uint16_t checkBusDbStamps(uint16_t mode) {
    note("checkBusDbStamps " + std::to_string(mode));
    return 0;
}
void loadPulseTable() { note("loadPulseTable"); }
void storePulseTable() { note("storePulseTable"); }
void loadXwTable() { note("loadXwTable"); }
void storeXwTable() { note("storeXwTable"); }
void loadAlarmTable() { note("loadAlarmTable"); }
void storeAlarmTable() { note("storeAlarmTable"); }
void loadSignalGroups() { note("loadSignalGroups"); }
void storeSignalGroups() { note("storeSignalGroups"); }
void loadOutputPairs() { note("loadOutputPairs"); }
void storeOutputPairs() { note("storeOutputPairs"); }
