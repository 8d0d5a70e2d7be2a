// Placeholders of the controller configurator that is not built yet.  Each
// notes its call for tests, shows nothing and gives the neutral result.
#include <string>

#include "ctrlcfg/ctrlcfg.h"
#include "platform/calltrace.h"
#include "shell/records.h"

namespace {
void note(const std::string& entry) { plat::noteCall(entry); }
constexpr uint16_t kCatalogueNotRead = 2;
constexpr uint16_t kNotInList = 1;
}  // namespace

// The configurator only reads the command words (and notes whether the
// online session's request context is at hand).
uint16_t konfig(SessionRecord&, CommandWords& words) {
    note("konfig " + std::to_string(words.word[0]) + (g_configOnlineRecord != nullptr ? " online" : ""));
    return 0;
}

int16_t manageControllerParameters(int16_t mode, ControllerParameters&, const uint8_t*) {
    note("manageControllerParameters " + std::to_string(mode));
    return 0;
}

// No catalogue is read yet: the output is not filled, and the answer says so.
uint16_t readConfigSection(uint16_t code, void*, uint16_t) {
    note("readConfigSection " + std::to_string(code));
    return kCatalogueNotRead;
}

uint16_t locateRecordField(uint16_t field, int16_t entry, RecordFieldCursor& cursor) {
    note("locateRecordField " + std::to_string(field) + " " + std::to_string(entry));
    cursor.start = cursor.end = cursor.flags = 0;
    return 0;
}

uint16_t findValueInList(uint16_t value, uint16_t, uint16_t, const uint8_t*) {
    note("findValueInList " + std::to_string(value));
    return kNotInList;
}

uint16_t lookupConfigWord(uint16_t code, uint16_t, const uint8_t*) {
    note("lookupConfigWord " + std::to_string(code));
    return 0;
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
