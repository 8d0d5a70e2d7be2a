// Placeholders of the fieldbus configurator that is not built yet.  Each
// notes its call for tests, shows nothing and gives the neutral result.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "buscfg/buscfg.h"
#include "buscfg/model.h"
#include "platform/calltrace.h"

// No saved bus configuration can be read yet: unless a test hands in a
// summary through g_busSummaryStandIns, the summary says there is none.
namespace {

void putLittleWord(uint8_t* bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

int16_t noSavedConfiguration(int16_t mode, uint8_t* buffer, size_t capacity, SessionRecord&) {
    if ((mode & 0x0F) == 0) return 0;
    std::memset(buffer, 0, capacity);
    if (capacity >= 2) putLittleWord(buffer, 0, 1);
    return 0;
}

}  // namespace

BusSummaryStandIns g_busSummaryStandIns = {noSavedConfiguration};

int16_t readSavedBusConfig(int16_t mode, uint8_t* buffer, size_t capacity, SessionRecord& session) {
    plat::noteCall("readSavedBusConfig " + std::to_string(mode));
    return g_busSummaryStandIns.readSavedBusConfig(mode, buffer, capacity, session);
}

// The record's fields are taken from the byte form word by word.
int16_t readSavedBusConfig(int16_t mode, KnfSummary& summary, SessionRecord& session) {
    uint8_t bytes[sizeof(KnfSummary)] = {};
    auto word = [&](size_t i) { return static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8); };
    uint16_t* fields[4] = {&summary.error, &summary.formatMark, &summary.busParameter3, &summary.sectionBytes};
    for (size_t i = 0; i < 4; ++i) putLittleWord(bytes, 2 * i, *fields[i]);
    for (size_t i = 0; i < std::size(summary.modeWords); ++i) putLittleWord(bytes, 8 + 2 * i, summary.modeWords[i]);
    const int16_t result = readSavedBusConfig(mode, bytes, sizeof bytes, session);
    for (size_t i = 0; i < 4; ++i) *fields[i] = word(i);
    for (size_t i = 0; i < std::size(summary.modeWords); ++i) summary.modeWords[i] = word(4 + i);
    return result;
}

// The device-specific configuration does not exist yet: no device has data
// of its own to load or write back.
uint16_t udevice_xxxx(uint16_t request, DeviceCursor& cursor) {
    char note[48];
    std::snprintf(note, sizeof note, "udevice_xxxx 0x%X %u", static_cast<unsigned>(request),
                  static_cast<unsigned>(cursor.address));
    plat::noteCall(note);
    return 0;
}

// The usage table stays as its caller wrote it.
void buildUsageTable(BusSession&) { plat::noteCall("buildUsageTable"); }

// The bus configurator does not run yet: nothing is opened or written.
uint16_t busConfigSession(BusSession& session) {
    plat::noteCall("busConfigSession " + std::to_string(session.mode) + " " +
                   std::to_string(session.flags));
    return 0;
}

// No device mask is derived yet: the masks stay as they are.
void computeDeviceMasks(BusDeviceMasks&) { plat::noteCall("computeDeviceMasks"); }

namespace {
uint16_t answerYes(uint16_t, uint16_t, uint16_t, uint16_t, const char*) { return 0; }
}  // namespace

BusStandIns g_busStandIns = {answerYes};

// The message window shows nothing yet; its question is answered Yes
// unless a test put another answer in g_busStandIns.
uint16_t showMessageWindow(uint16_t flags, uint16_t message, uint16_t question, uint16_t width,
                           const char* title) {
    char note[64];
    std::snprintf(note, sizeof note, "showMessageWindow 0x%X %u %u %u", static_cast<unsigned>(flags),
                  static_cast<unsigned>(message), static_cast<unsigned>(question),
                  static_cast<unsigned>(width));
    plat::noteCall(note);
    return g_busStandIns.showMessageWindow(flags, message, question, width, title);
}

// The error-stack decoder is not built yet: the message files count as
// open, an entry adds no line, and closing has nothing to close (unless a
// test put other functions in g_busDecoderStandIns).
namespace {

uint16_t openNoFiles(BusErrorStack&) { return 1; }
uint16_t skipToEnd(BusErrorStack& context) {
    context.position = context.dataLength;
    return 1;
}
void closeNoFiles(BusErrorStack&) {}

}  // namespace

BusDecoderStandIns g_busDecoderStandIns = {openNoFiles, skipToEnd, closeNoFiles};

uint16_t ukl_open_mess(BusErrorStack& context) {
    plat::noteCall("ukl_open_mess");
    return g_busDecoderStandIns.openFiles(context);
}

uint16_t formatBusErrorEntry(BusErrorStack& context) { return g_busDecoderStandIns.formatEntry(context); }

uint16_t ukl_fstack(uint16_t mode, void* sessionOrContext, BusView*) {
    plat::noteCall("ukl_fstack " + std::to_string(mode));
    if (mode == 2 && sessionOrContext != nullptr)
        g_busDecoderStandIns.closeFiles(*static_cast<BusErrorStack*>(sessionOrContext));
    return 0;
}
