// The bus data for the controller: "KR_LNK.KN1", generated from the bus
// model by a script of data words and commands in two passes.  The data
// pass builds the data in a work buffer, writes it out whenever 6000 bytes
// are pending and patches bytes already written in the file itself; the
// listing pass runs the same script again and writes one 45-character line
// per data word behind the data.  Everything goes into a temporary file
// beside "KR_LNK.KN1" that replaces it only when both passes succeeded.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "buscfg/buscfg.h"
#include "buscfg/devices.h"
#include "buscfg/fields.h"
#include "buscfg/generator.h"
#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "buscfg/sidefiles.h"
#include "ctrlcfg/ctrlcfg.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "shell/fileaccess.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// One allocation of 60000 bytes is split in two: the first 2000 hold listing lines, the other
// 58000 hold data bytes not yet written. The 58000 limit the data pending between two flushes, not
// the size of the file.
constexpr uint32_t kWorkAreaBytes = 60000;
constexpr uint32_t kListingAreaBytes = 2000;
constexpr uint32_t kDataBufferBytes = kWorkAreaBytes - kListingAreaBytes;
constexpr uint32_t kWritePiece = 10000;
// The header precedes the data, so a logical data position p lies in the file at p + 56. The five
// section offsets fill header bytes 24 to 43, four bytes each, low byte first.
constexpr uint32_t kHeaderBytes = 56;
constexpr uint32_t kOffsetsAt = 24;
constexpr uint32_t kOffsetsBytes = 20;
// A logical data position, 532 in the file. It is fixed, so adding or removing words ahead of it
// in kScript, or in what the commands there emit, moves the data but not this patch.
constexpr uint32_t kDbWordAt = 476;
constexpr uint32_t kLineBytes = 45;
constexpr uint32_t kLinesPerWrite = kListingAreaBytes / kLineBytes;
constexpr uint32_t kLinesPerProgress = 1000;
// Section lengths are stored in a 16-bit word and the length of a device's own data in one byte,
// so both limits are tested before a value is narrowed.
constexpr uint32_t kMaxSectionBytes = 60000;
constexpr uint32_t kMaxDeviceBytes = 255;
// Goes out where a count or length is filled in later by patchData.
constexpr uint16_t kPlaceholder = 0x00EE;
constexpr uint16_t kListWords = 200;

// Annotation texts, by number.
constexpr std::array<const char*, 27> kAnnotations = {
    "Total length of data in bytes", "Number of module sections", "Length of the data for one module section",
    "LD, number of client objects", "Next Data Block ( ffff )", "Server class number",
    "Number of slots with LDs", "Number of server objects", "KLGEN  Vers 2.0 ( TOL,mxx,mxy )",
    "Version", "Type", "0-1", "2-3", "4-5", "6-7", "Tolerance time", "Division",
    "Client class number", "I/O Group, instance", "Master LD", "Server class number",
    "Device number, instance", "Item", "Slave LD", "Chain in range", "Chain in ONLINE KRLNK",
    "ONLINE KRLNK"};
// The values are indexes into kAnnotations and must follow its order. kNoAnnotation lies outside
// the table, which sends listLine on to the script text or a number.
enum Annotation : uint16_t {
    kAnnTotalLength = 0,
    kAnnModuleCount = 1,
    kAnnModuleLength = 2,
    kAnnClientCount = 3,
    kAnnLdCount = 6,
    kAnnServerCount = 7,
    kAnnModuleFirstWord = 9,
    kAnnClientClass = 17,
    kAnnGroupInstance = 18,
    kAnnMasterLd = 19,
    kAnnServerClass = 20,
    kAnnDeviceInstance = 21,
    kAnnItem = 22,
    kAnnSlaveLd = 23,
    kNoAnnotation = 0xFFFF,
};

// The indent of an annotation on its line.
uint32_t annotationIndent(uint16_t number) {
    switch (number) {
        case 0: return 3;
        case 1:
        case 17: return 5;
        case 3:
        case 6: return 4;
        default: return 8;
    }
}

// One step of the script. The text is the listing's caption for the words this entry emits; a null
// text leaves them to the numbering mode.
struct ScriptEntry {
    uint16_t code;
    const char* text;
    // The identification words are data whatever their bits: "ZL" as a
    // word (0x4C5A) has the bits of a command.
    bool identification = false;
};

// The generator script: codes with bit 15 clear and bits 0x7000 equal to
// 0x4000 are commands (low byte), every other code a data word.
constexpr std::array<ScriptEntry, 44> kScript = {{
    {0x4015, nullptr},
    {0x4C5A, "ZLK ID", true},  // "ZL"
    {0x204B, "ZLK ID", true},  // "K "
    {0xFFFD, "Dozividira"},
    {0x0000, "Next config-DB, when none, then 0"},
    {0x4008, "VG-ID ---  Version"},
    {0x4009, "VG-ID ---  ZLK Type"},
    {0x0000, "Header data reserve ... 6"},
    {0x0000, "Header data reserve ... 7"},
    {0x400A, "LD - Typ"},
    {0x0001, "LD version"},
    {0x0002, "MD type"},
    {0x0003, "MD version"},
    {0x0004, "MD flag (1: the controller is the MD)"},
    {0x0005, "Device address"},
    {0x0006, "Event timeout (ms)"},
    {0x0007, "Byte timeout (ms)"},
    {0x0008, "Domain timeout (ms)"},
    {0x0009, "Cycle timeout (ms)"},
    {0x000A, "Transmission rate"},
    {0x000B, "Router correction time (ms)"},
    {0x000C, "1st I/O device: server number"},
    {0x000D, "1st I/O device: instance, master LD"},
    {0x000E, "1st I/O device: I/O group, item"},
    {0x000F, "2nd I/O device: server number"},
    {0x0010, "2nd I/O device: instance, master LD"},
    {0x0011, "2nd I/O device: I/O group, item"},
    {0x4002, "Project-LD section (word offset | 8000)"},
    {0x4003, "All-LD section (word offset | 8000)"},
    {0x400B, nullptr},
    {0x4004, nullptr},
    {0x400C, nullptr},
    {0x4005, nullptr},
    {0x400D, nullptr},
    {0x4006, nullptr},
    {0x400E, nullptr},
    {0x4007, nullptr},
    {0x400F, nullptr},
    {0xFFFF, "R/W DB for output register overrun ( 0xffff )"},
    {0x4016, nullptr},
    {0x4018, nullptr},
    {0x401A, nullptr},
    {0x4019, nullptr},
    {0x401B, nullptr},
}};

// Numbering modes of the listing (bits 8-11 of listingMode).
constexpr uint16_t kNumberRunning = 0x200;
// Starting from 0 this shows 1, 3, 5 and so on, because the counter moves by two per line.
constexpr uint16_t kNumberOdd = 0x300;
// Numbers every second line with half the counter, so that a two-word entry gets one number.
constexpr uint16_t kNumberHalf = 0x400;

// Data types whose device-specific configuration supplies the device's data.
bool suppliesOwnData(uint16_t type) {
    switch (type) {
        case 5:
        case 0x103:
        case 0x141:
        case 0x501:
        case 0x1001:
        case 0x7FC1: return true;
        default: return false;
    }
}

// Side values 0 and 1 both give channel 0, side value 2 gives channel 1. Other values give 99,
// which mapServerClass catches with its test for more than 1.
uint16_t channelOfMember(uint16_t addressWord) {
    switch ((addressWord & kSideBits) >> 8) {
        case 0:
        case 1: return 0;
        case 2: return 1;
        default: return 99;
    }
}

// A BusList with its own room.
struct OwnList {
    // Two bytes per list word. Members are initialised in declaration order and the list is built
    // on this room, so room must stay first.
    std::vector<uint8_t> room = std::vector<uint8_t>(2u * kListWords);
    BusList list{room};
};

// State of the running generation. Positions are logical: they count data bytes from the first one
// behind the header and must run through the same values in both passes. Between the passes run
// resets the position and the counters but leaves fileCreated and sectionOffsets alone.
struct GeneratorContext {
    uint16_t genFlags = 0;
    plat::ReplacementFile* dataFile = nullptr;
    bool fileCreated = false;
    uint16_t scriptIndex = 0;
    uint16_t progressCount = 0;
    uint16_t dbNumber = 0;
    uint16_t secondDbNumber = 0;
    uint32_t position = 0;
    // Slot 1 is the device section, 2 the all-LD section, 3 the Project-LD section and 4 the total
    // data length; slot 0 keeps its 0.
    uint32_t sectionOffsets[5] = {};
    // Positions of words filled in later: 1 is the table of device entries, 4 and 5 are the words
    // that point to the Project-LD and all-LD sections. The commands that set them must stand in
    // the script before the section commands that patch through them.
    uint32_t marks[6] = {};
    uint32_t listPosition = 0;
    // Data below this position has been dealt with by a flush, and dataBuffer[0] belongs to
    // exactly this position.
    uint32_t flushedUpTo = 0;
    // Set when a patch has moved the file position, so that the next flush seeks back to the end
    // of the data before it appends.
    uint32_t patchSeek = 0;
    uint16_t scriptCode = 0;
    // The low four bits are 0 in the data pass and 1 in the listing pass. Bits 8-11 hold the
    // numbering mode, and bit 0x20 keeps script texts out of the lines.
    uint16_t listingMode = 0;
    uint16_t lineCounter = 0;
    uint16_t pendingAnnotation = kNoAnnotation;
    uint8_t* lineArea = nullptr;
    uint32_t linesPending = 0;
    uint8_t* dataBuffer = nullptr;
    uint32_t flushBytes = kBusDataFlushBytes;
    const char* scriptText = nullptr;
    // 0 while all goes well, else the result the generation ends with.
    uint16_t failure = 0;
};

// Emitters and patches serve both passes, so few commands ask which one is running. What a command
// must keep is the same number of bytes in both, or the listing no longer lines up with the data.
class Generator {
public:
    Generator(BusSession& session, GeneratorContext& context, plat::ReplacementFile& file, std::string path)
        : session_(session), model_(*session.model), cursor_(*session.cursor), c_(context), file_(file),
          path_(std::move(path)) {}

    uint16_t run(uint16_t projectLd, uint16_t managementDevice);

private:
    bool dataPass() const { return (c_.listingMode & 0x0F) == 0; }
    bool failed() const { return c_.failure != 0; }

    void fail(uint16_t result);
    void writeFailed() { fail(kBusDataNotWritten); }
    void tooLong() { fail(kBusDataTooLong); }

    void fileWrite(const void* data, size_t count);
    void fileSeek(int64_t offset);

    // Emitters.
    void emitBytes(const uint8_t* bytes, uint32_t count, uint16_t annotation);
    void emitWord(uint16_t value) { emitAnnotatedWord(kNoAnnotation, value); }
    void emitWordBe(uint16_t value) { emitAnnotatedWordBe(kNoAnnotation, value); }
    void emitByte(uint8_t value) { emitAnnotatedByte(kNoAnnotation, value); }
    void emitAnnotatedWord(uint16_t annotation, uint16_t value) {
        const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
        emitBytes(bytes, 2, annotation);
    }
    // High byte first, unlike emitAnnotatedWord: 0x1234 goes out as 12 34, not 34 12.
    void emitAnnotatedWordBe(uint16_t annotation, uint16_t value) {
        const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        emitBytes(bytes, 2, annotation);
    }
    void emitAnnotatedByte(uint16_t annotation, uint8_t value) { emitBytes(&value, 1, annotation); }
    void patchData(uint16_t sizeCode, uint32_t at, uint16_t value);
    void patchBytes(uint32_t at, const uint8_t* bytes, uint32_t count);
    void copyToData(uint32_t count, const uint8_t* source);
    void skipData(uint16_t count);
    void markSection(int n) {
        if (dataPass()) c_.sectionOffsets[n] = c_.position;
    }
    uint16_t fetchScriptEntry();
    void flushConfigData(bool final);
    void openConfigDataFile();
    uint16_t mapServerClass(uint16_t selector, uint16_t memberAddress);

    // Listing.
    void listLine(uint16_t annotation);
    void writeLines();
    void progressStep();

    // Commands.
    void command(uint16_t code);
    void logicDeviceBlock();
    void deviceSection();
    void ldSection(bool allLds);
    void sectionLength(uint32_t lengthAt);
    uint16_t serverObjects(uint16_t member, bool ldIsSlave, const BusList& slaves);
    void serverObject(uint16_t serverClass, uint16_t member, uint8_t instance, const BusList& slaves,
                      bool ldIsSlave);

    BusSession& session_;
    BusConfigModel& model_;
    DeviceCursor& cursor_;
    GeneratorContext& c_;
    plat::ReplacementFile& file_;
    std::string path_;
    uint16_t projectLd_ = 0;
    uint16_t managementDevice_ = 0;
    OwnList lds_;
    // Data offset and length of each bus address's device data.
    std::array<uint32_t, 64> deviceOffset_{};
    std::array<uint32_t, 64> deviceLength_{};
    bool channelReported_ = false;
};

// Keeps the first failure and shows its message once. Writes, emitters and patches return at once
// while a failure is set, so a caller may make a few more calls before it tests failed().
void Generator::fail(uint16_t result) {
    if (c_.failure != 0) return;
    c_.failure = result;
    if (result == kBusDataNotWritten) {
        showMessage(kMsgLine, msg::kFileNotWritten, kBusDataFileName);
    } else if (result == kBusDataTooLong) {
        showMessageWithHelp(kMsgLine, msg::kBusDataTooLong, help::kBusDataTooLong);
    }
}

void Generator::fileWrite(const void* data, size_t count) {
    if (failed()) return;
    if (file_.write(data, count) != 0) writeFailed();
}

void Generator::fileSeek(int64_t offset) {
    if (failed()) return;
    if (file_.seek(offset) != 0) writeFailed();
}

// Appends bytes at `position`: into the buffer in the data pass, as
// listing lines in the listing pass.
void Generator::emitBytes(const uint8_t* bytes, uint32_t count, uint16_t annotation) {
    if (failed()) return;
    for (uint32_t i = 0; i < count; ++i) {
        // The index counts from the last flush. The bound is tested in the listing pass too, where
        // flushConfigData moves flushedUpTo at the same places.
        const uint32_t at = c_.position - c_.flushedUpTo;
        if (at >= kDataBufferBytes) {
            tooLong();
            return;
        }
        if (dataPass()) {
            c_.dataBuffer[at] = bytes == nullptr ? 0 : bytes[i];
        } else if ((c_.position & 1) == 0) {
            // One line per word: a byte emitted at an odd position belongs to the line of the byte
            // before it, and its annotation is dropped. In a longer run the annotation labels just
            // the first line.
            listLine(i == 0 ? annotation : static_cast<uint16_t>(kNoAnnotation));
        }
        ++c_.position;
    }
}

void Generator::copyToData(uint32_t count, const uint8_t* source) { emitBytes(source, count, kNoAnnotation); }

// Bytes at a logical position: in the buffer while they are pending, in
// the data pass in the file at position + 56 once they are written.
void Generator::patchBytes(uint32_t at, const uint8_t* bytes, uint32_t count) {
    if (failed()) return;
    uint32_t i = 0;
    // A patch may straddle the flush boundary. With flushedUpTo at 6000, two bytes for position
    // 5999 put one into the file at 6055 and the other into dataBuffer[0].
    if (at < c_.flushedUpTo) {
        const uint32_t inFile = std::min(count, c_.flushedUpTo - at);
        // The listing pass must not move the file position, because its lines are appended behind
        // the data; the data pass has already put these bytes in place.
        if (dataPass()) {
            fileSeek(static_cast<int64_t>(at) + kHeaderBytes);
            fileWrite(bytes, inFile);
            c_.patchSeek = 1;
        }
        i = inFile;
    }
    for (; i < count; ++i) {
        const uint32_t index = at + i - c_.flushedUpTo;
        if (index < kDataBufferBytes) c_.dataBuffer[index] = bytes[i];
    }
}

// Size code 1 a byte, 2 a little-endian word, 18 a big-endian word.
void Generator::patchData(uint16_t sizeCode, uint32_t at, uint16_t value) {
    uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    if (sizeCode == 1) {
        patchBytes(at, bytes, 1);
        return;
    }
    if (sizeCode == 18) std::swap(bytes[0], bytes[1]);
    patchBytes(at, bytes, 2);
}

// With bit 0x4000: advances by the count's low bits without a line per
// word; else advances word by word, listing the module-section texts.
void Generator::skipData(uint16_t count) {
    if (count & 0x4000) {
        copyToData(count & 0x3FF, nullptr);
        return;
    }
    // Counting up from annotation 9, eight words take the texts "Version" to "Division" and cover
    // the 16 bytes that deviceSection copies in the data pass.
    for (uint16_t w = 0; w < count; ++w) emitAnnotatedWord(static_cast<uint16_t>(kAnnModuleFirstWord + w), 0);
}

// Loads the next entry and steps past it, so a command that changes scriptIndex counts from the
// entry after its own. Result 2 is a command; 1 and 3 are data words with bit 0 clear or set,
// which run treats alike. The caller must have checked the index against the script's size.
uint16_t Generator::fetchScriptEntry() {
    const ScriptEntry& entry = kScript[c_.scriptIndex++];
    c_.scriptCode = entry.code;
    c_.scriptText = entry.text;
    if (!entry.identification && (entry.code & 0x8000) == 0 && (entry.code & 0x7000) == 0x4000) return 2;
    return (entry.code & 1) ? 3 : 1;
}

// Writes the pending data: when not final only from 6000 bytes on.
void Generator::flushConfigData(bool final) {
    if (failed()) return;
    const uint32_t pending = c_.position - c_.flushedUpTo;
    // A flush is offered after a device or a client group. With the threshold of 6000 the buffer
    // must therefore hold up to 5999 waiting bytes plus the next such unit.
    if (!final && pending < c_.flushBytes) return;
    if (!final) progressStep();
    if (dataPass()) {
        // The file comes into being at the first flush, with the section offsets known so far; the
        // final flush rewrites them.
        if (!c_.fileCreated) {
            openConfigDataFile();
        } else {
            if (final) {
                uint8_t offsets[kOffsetsBytes];
                for (int i = 0; i < 5; ++i)
                    for (int b = 0; b < 4; ++b)
                        offsets[4 * i + b] = static_cast<uint8_t>(c_.sectionOffsets[i] >> (8 * b));
                // This seek leaves the file position in the header, so patchSeek is needed even
                // when nothing is pending: the listing lines must start right behind the data.
                fileSeek(kOffsetsAt);
                fileWrite(offsets, sizeof offsets);
                c_.patchSeek = 1;
            }
            if (c_.patchSeek != 0) {
                fileSeek(static_cast<int64_t>(c_.flushedUpTo) + kHeaderBytes);
                c_.patchSeek = 0;
            }
            fileWrite(c_.dataBuffer, pending);
        }
    }
    // The listing pass moves the mark as well, though it writes no data here, so that buffer
    // indexes and patch targets work out as in the data pass.
    c_.flushedUpTo = c_.position;
}

// Creates the file and writes the header, the record and all pending data.
void Generator::openConfigDataFile() {
    if (failed()) return;
    if (file_.create(path_) != 0) {
        writeFailed();
        return;
    }
    c_.fileCreated = true;
    // Bytes 16 and 17 take the DB number, low byte first, and 24 to 43 the offsets; bytes not set
    // here stay zero.
    uint8_t header[kHeaderBytes] = {0x70, 0x70, 0x70, 0x01};
    header[16] = static_cast<uint8_t>(c_.dbNumber);
    header[17] = static_cast<uint8_t>(c_.dbNumber >> 8);
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b)
            header[kOffsetsAt + 4 * i + b] = static_cast<uint8_t>(c_.sectionOffsets[i] >> (8 * b));
    fileWrite(header, 16);
    fileWrite(header + 16, kHeaderBytes - 16);
    // The number after dbNumber goes into the pending data. flushedUpTo is still 0 here, so
    // patchBytes reaches the buffer and the word leaves with the writes below. This relies on the
    // script's fixed words having been emitted before the first flush.
    const uint16_t next = static_cast<uint16_t>(c_.dbNumber + 1);
    const uint8_t dbWord[2] = {static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8)};
    patchBytes(kDbWordAt, dbWord, 2);
    uint32_t pending = c_.position - c_.flushedUpTo;
    const uint8_t* from = c_.dataBuffer;
    // 23000 pending bytes go out as 10000, 10000 and 3000, with a progress step before the first
    // two.
    while (pending > 0 && !failed()) {
        const uint32_t piece = std::min(pending, kWritePiece);
        if (pending > kWritePiece) progressStep();
        fileWrite(from, piece);
        from += piece;
        pending -= piece;
    }
}

void Generator::progressStep() { showWaitProgress('.'); }

// One listing line for the word starting at `position`.
void Generator::listLine(uint16_t annotation) {
    if (failed()) return;
    char* line = reinterpret_cast<char*>(c_.lineArea + kLineBytes * c_.linesPending);
    // Lines have a fixed length and no line end. Text is cut at column 45 so that it cannot run
    // into the next line or past the listing area.
    std::memset(line, ' ', kLineBytes);
    const auto put = [&](uint32_t column, const char* text) {
        const size_t length = std::min<size_t>(std::strlen(text), kLineBytes - column);
        std::memcpy(line + column, text, length);
    };
    // The first match wins: annotation, then script text, then number. The line counter moves only
    // in the numbering branch, so a line with a caption uses up no number.
    const uint16_t numbering = c_.listingMode & 0xF00;
    if (annotation != kNoAnnotation && annotation < kAnnotations.size()) {
        put(annotationIndent(annotation), kAnnotations[annotation]);
    } else if (c_.scriptText != nullptr && (c_.listingMode & 0x20) == 0) {
        put(2, c_.scriptText);
    } else if (numbering != 0) {
        unsigned number = 0;
        bool show = true;
        if (numbering == kNumberRunning) {
            number = c_.lineCounter;
        } else if (numbering == kNumberOdd) {
            number = c_.lineCounter + 1u;
            ++c_.lineCounter;
        } else {
            show = (c_.lineCounter & 1) == 0;
            number = c_.lineCounter / 2u;
        }
        ++c_.lineCounter;
        if (show) {
            char text[8];
            std::snprintf(text, sizeof text, "%02u ", number % 1000u);
            put(2, text);
        }
    }
    c_.listPosition = c_.position + 2;
    // Lines go out in blocks of 44, as 2000 / 45 allows; run writes the last, shorter block.
    if (++c_.linesPending == kLinesPerWrite) writeLines();
    if (++c_.progressCount >= kLinesPerProgress) {
        c_.progressCount = 0;
        progressStep();
    }
}

void Generator::writeLines() {
    if (c_.linesPending == 0) return;
    fileWrite(c_.lineArea, kLineBytes * c_.linesPending);
    c_.linesPending = 0;
}

// Takes the low byte of a script code. Unknown codes do nothing, and 0x1B does not arrive here
// because run ends the pass on it.
void Generator::command(uint16_t code) {
    switch (code) {
        case 0x15:
            // Without a configuration header the number is 0; the file header then gets 0 and data
            // position 476 gets 1.
            c_.dbNumber = g_configDbHeader != nullptr ? g_configDbHeader->busDb : 0;
            break;
        // Has to run before 0x18, whose device table takes the low byte of this number.
        case 0x16: c_.secondDbNumber = g_configDbHeader != nullptr ? g_configDbHeader->busDb : 0; break;
        case 0x08: emitWord(0x0020); break;
        case 0x09: emitWord(0x0307); break;
        case 0x0A: logicDeviceBlock(); break;
        case 0x02:
            // The value 0x00CA, like 0x00C9 of the next command, is a stopgap until ldSection
            // stores the section's word offset here.
            c_.marks[4] = c_.position;
            emitWord(0x00CA);
            break;
        case 0x03:
            c_.marks[5] = c_.position;
            emitWord(0x00C9);
            break;
        case 0x04:
            c_.marks[0] = c_.position;
            emitWord(0x0808);
            emitWord(0x0808);
            break;
        case 0x05:
            // 128 words make 64 entries of 4 bytes, one per bus address index. They stay zero
            // until deviceSection fills in those of devices with data.
            c_.marks[1] = c_.position;
            for (int i = 0; i < 128; ++i) emitWord(0);
            break;
        case 0x06: {
            c_.marks[2] = c_.position;
            // A table offset of 0 means that the model has no table. The same number of words goes
            // out as zeros, so the positions behind it do not shift.
            const uint16_t table = model_.header(ModelWord::BusParameterTableOffset);
            for (uint16_t i = 0; i < kAlarmTableWords; ++i)
                emitWord(table != 0 ? model_.word(table + 2u * i) : 0);
            break;
        }
        case 0x07:
            c_.marks[3] = c_.position;
            for (int i = 0; i < 16; ++i) emitWord(0x0707);
            break;
        case 0x0B:
        case 0x0D:
            c_.listingMode = static_cast<uint16_t>((c_.listingMode & 0xF0FF) | kNumberRunning);
            c_.lineCounter = 0;
            break;
        case 0x0C:
            c_.listingMode = static_cast<uint16_t>((c_.listingMode & 0xF0FF) | kNumberHalf);
            // From 64 the 128 table words are numbered 32 to 95, the second word of a pair staying
            // blank.
            c_.lineCounter = 64;
            break;
        case 0x0E:
            c_.listingMode = static_cast<uint16_t>((c_.listingMode & 0xF0FF) | kNumberOdd);
            // The 16 words of command 0x07 then show 1, 3 and so on up to 31.
            c_.lineCounter = 0;
            break;
        case 0x0F: c_.listingMode &= 0xF0FF; break;
        case 0x18: deviceSection(); break;
        case 0x1A: ldSection(true); break;
        case 0x19: ldSection(false); break;
        default: break;
    }
}

// The 36 bytes of the Project LD's record from base word 12, with the MD
// flag, the device address and (when the MD is another device) no timing.
void Generator::logicDeviceBlock() {
    // The listing pass emits one word here and lets the next 17 script entries supply the other
    // lines with their texts. That makes 18 words, the same 36 bytes as in the data pass.
    if (!dataPass()) {
        emitWord(0);
        return;
    }
    selectDevice(projectLd_, projectLd_, cursor_, model_);
    const std::span<uint8_t> value = fieldValuePointer(kFieldLogicDeviceBlock, cursor_);
    // A shorter value leaves zeros at the end, a longer one is cut at 36 bytes.
    std::array<uint8_t, 36> block{};
    std::copy_n(value.begin(), std::min<size_t>(value.size(), block.size()), block.begin());
    const bool controllerIsMd = managementDevice_ == projectLd_;
    // The offsets follow the script's captions: byte 8 is the MD flag, byte 10 the device address,
    // and 12 to 23 are the six words from the event timeout to the router correction time.
    block[8] = controllerIsMd ? 1 : 0;
    block[10] = static_cast<uint8_t>(projectLd_);
    if (!controllerIsMd) std::fill(block.begin() + 12, block.begin() + 24, uint8_t{0});
    copyToData(static_cast<uint32_t>(block.size()), block.data());
    // Steps over the 17 entries with codes 0x0001 to 0x0011. Without this, run would emit those
    // codes as data behind the block.
    c_.scriptIndex = static_cast<uint16_t>(c_.scriptIndex + 17);
}

// The length leaves out its own word: with the length word at 1000 and the end at 1106 it is 104.
// It measures up to the current position, so it must be called right after the section's last
// byte.
void Generator::sectionLength(uint32_t lengthAt) {
    const uint32_t length = c_.position - lengthAt - 2;
    if (length > kMaxSectionBytes) {
        tooLong();
        return;
    }
    patchData(2, lengthAt, static_cast<uint16_t>(length));
}

void Generator::deviceSection() {
    markSection(1);
    OwnList devices;
    buildBusList(0x110, 0, model_, devices.list);
    const uint32_t lengthAt = c_.position;
    emitAnnotatedWord(kAnnTotalLength, kPlaceholder);
    for (uint16_t i = 0; i < devices.list.entries() && !failed(); ++i) {
        const uint16_t address = devices.list.entry(i);
        // An address below kFirstBusAddress wraps to a large number, so the single test against 64
        // rejects both ends and keeps the array indexes in range.
        const uint16_t index = static_cast<uint16_t>((address & kAddressBits) - kFirstBusAddress);
        if (index >= 64) continue;
        selectDevice(address, address, cursor_, model_);
        const uint32_t start = c_.position;
        const uint16_t type = udevice_xxxx(6, cursor_);
        if (suppliesOwnData(type)) {
            // A null pointer counts as no data; the device then has length 0 and gets no table
            // entry.
            const uint32_t count = cursor_.formPointer != nullptr ? cursor_.formNumber : 0;
            if (count > kMaxDeviceBytes) {
                tooLong();
                return;
            }
            // The device's own data is numbered from 00 in the listing. Mode and counter are put
            // back so that the lines after it keep their style.
            const uint16_t saved = c_.listingMode;
            const uint16_t savedCounter = c_.lineCounter;
            c_.listingMode = static_cast<uint16_t>((c_.listingMode & 0xF0FF) | kNumberRunning);
            c_.lineCounter = 0;
            copyToData(count, static_cast<const uint8_t*>(cursor_.formPointer));
            c_.listingMode = saved;
            c_.lineCounter = savedCounter;
        } else {
            const uint32_t countAt = c_.position;
            emitAnnotatedWord(kAnnModuleCount, kPlaceholder);
            emitAnnotatedWord(kAnnModuleLength, kPlaceholder);
            if (dataPass()) {
                // Sixteen bytes from offset 10 of dioPart, with zeros where it is shorter, and
                // bytes 12 and 13 exchanged. The listing pass covers the same length with eight
                // captioned words.
                std::array<uint8_t, 16> bytes{};
                for (size_t b = 0; b < bytes.size(); ++b)
                    bytes[b] = 10 + b < cursor_.dioPart.size() ? cursor_.dioPart[10 + b] : 0;
                std::swap(bytes[12], bytes[13]);
                copyToData(16, bytes.data());
            } else {
                skipData(8);
            }
            // Both words are stored high byte first, as 00 01 and 00 12. In the second call the
            // first 18 is the size code and the last one the value.
            patchData(18, countAt, 1);
            patchData(18, countAt + 2, 18);
        }
        deviceOffset_[index] = start;
        deviceLength_[index] = c_.position - start;
        // A flush here may send the section length and the device table to the file while the loop
        // still runs; the patches after the loop then reach them there through patchBytes.
        flushConfigData(false);
    }
    if (failed()) return;
    sectionLength(lengthAt);
    if (failed()) return;
    for (uint16_t index = 0; index < 64; ++index) {
        if (deviceLength_[index] == 0) continue;
        // The first word holds the DB number in its low byte and the length in its high byte, the
        // second the offset in words. With DB 11, 20 bytes at position 1000 give 0B 14 F4 01.
        const uint32_t entry = c_.marks[1] + 4u * index;
        patchData(2, entry, static_cast<uint16_t>((deviceLength_[index] & 0xFF) << 8 | (c_.secondDbNumber & 0xFF)));
        patchData(2, entry + 2, static_cast<uint16_t>(deviceOffset_[index] / 2));
    }
}

// Exchanges a server class between two sets: with the fast flag 1, 2, 3, 4 and 13 become 9, 10,
// 11, 12 and 14, without it the reverse. A class outside the source set comes back unchanged, as
// does one whose device record does not qualify. The cursor must stand on the member, which
// serverObjects sees to.
uint16_t Generator::mapServerClass(uint16_t selector, uint16_t memberAddress) {
    const std::span<const uint8_t> record = cursor_.record;
    // Words beyond the end of the record read as 0, so a record without a manufacturer word leaves
    // the class unmapped.
    const auto word = [&](size_t w) {
        return 2 * w + 1 < record.size() ? static_cast<uint16_t>(record[2 * w] | record[2 * w + 1] << 8) : 0;
    };
    if (word(kRecordManufacturerWord) != 1) return selector;
    const uint16_t type = word(kRecordTypeWord);
    const uint16_t version = word(kRecordVersionWord);
    const bool mapped = type == 17 || type == 257 || type == 258 || type == 259 ||
                        ((type == 5 || type == 1) && version >= 0x200);
    if (!mapped) return selector;
    if (channelOfMember(memberAddress) > 1) {
        // Once per generation: both passes and every object of the device
        // meet the same channel, and a second line message would wait for
        // a key.
        if (!channelReported_) showMessage(kMsgLine, msg::kServerClassChannel);
        channelReported_ = true;
        return selector;
    }
    uint8_t fast = 0;
    addFile(kSideGet, &session_, memberAddress, &fast);
    static constexpr uint16_t kDefault[] = {1, 2, 3, 4, 13};
    static constexpr uint16_t kFast[] = {9, 10, 11, 12, 14};
    const uint16_t* from = fast != 0 ? kDefault : kFast;
    const uint16_t* to = fast != 0 ? kFast : kDefault;
    for (int i = 0; i < 5; ++i)
        if (selector == from[i]) return to[i];
    return selector;
}

// Emits six bytes, the slave LDs and, if their number is odd, a zero: one slave LD gives 6 + 1 + 1
// = 8 bytes. The count byte leaves out the padding, which keeps the next object on a word boundary
// as the listing needs. The slave LDs are listed when the LD is not itself a slave, and the member
// is left out of its own list.
void Generator::serverObject(uint16_t serverClass, uint16_t member, uint8_t instance, const BusList& slaves,
                             bool ldIsSlave) {
    emitAnnotatedWordBe(kAnnServerClass, mapServerClass(serverClass, member));
    emitAnnotatedByte(kAnnDeviceInstance, static_cast<uint8_t>(member & kAddressBits));
    emitByte(instance);
    emitAnnotatedByte(kAnnItem, static_cast<uint8_t>(channelOfMember(member)));
    std::vector<uint8_t> slaveLds;
    if (!ldIsSlave) {
        for (uint16_t i = 0; i < slaves.entries(); ++i) {
            const uint16_t ld = slaves.entry(i) & kAddressBits;
            if (ld != (member & kAddressBits)) slaveLds.push_back(static_cast<uint8_t>(ld));
        }
    }
    emitByte(static_cast<uint8_t>(slaveLds.size()));
    for (uint8_t ld : slaveLds) emitAnnotatedByte(kAnnSlaveLd, ld);
    if (slaveLds.size() & 1) emitByte(0);
}

// The server objects of one group member; gives how many were emitted.
uint16_t Generator::serverObjects(uint16_t member, bool ldIsSlave, const BusList& slaves) {
    const uint16_t memberWord = member & 0x0FFF;
    selectDevice(memberWord, memberWord, cursor_, model_);
    std::vector<uint8_t> objectList(kObjectListBytes, 0);
    // The cursor lends this buffer to udevice_xxxx. The pointer is cleared straight after the call
    // because the buffer ends with this method while the cursor lives on.
    cursor_.formPointer = objectList.data();
    const uint16_t type = udevice_xxxx(7, cursor_);
    cursor_.formPointer = nullptr;
    const BusList pairs(objectList);
    // Two leading words are followed by pairs of class and instance: 6 used words give 2 pairs, at
    // words 2-3 and 4-5. Type 0 or a list without pairs leads to the single object below.
    const uint16_t pairCount = type != 0 && pairs.used() > 2 ? static_cast<uint16_t>((pairs.used() - 2) / 2) : 0;
    if (pairCount == 0) {
        const bool hasDio = (cursor_.cursorFlags & (kCursorIoDevice | kCursorLdWithIo)) != 0;
        const std::span<const uint8_t> dio = cursor_.dioPart;
        // Class and instance come from dioPart bytes 6 to 8, the class low byte first. Where they
        // are absent 0x1111 and 0x22 go out instead, so the member still counts as one object.
        const uint16_t serverClass =
            hasDio && dio.size() >= 8 ? static_cast<uint16_t>(dio[6] | dio[7] << 8) : 0x1111;
        const uint8_t instance = hasDio && dio.size() > 8 ? dio[8] : 0x22;
        serverObject(serverClass, member, instance, slaves, ldIsSlave);
        return 1;
    }
    for (uint16_t p = 0; p < pairCount && !failed(); ++p)
        serverObject(pairs.word(static_cast<uint16_t>(2 + 2 * p)), member,
                     static_cast<uint8_t>(pairs.word(static_cast<uint16_t>(3 + 2 * p))), slaves, ldIsSlave);
    return pairCount;
}

// The all-LD section (every LD of the list) or the Project-LD section.
void Generator::ldSection(bool allLds) {
    markSection(allLds ? 2 : 3);
    const uint32_t lengthAt = c_.position;
    emitAnnotatedWord(kAnnTotalLength, kPlaceholder);
    // The all-LD section carries an LD count behind its length; the Project-LD section goes
    // straight on to its one LD.
    if (allLds) emitAnnotatedWord(kAnnLdCount, kPlaceholder);
    const uint16_t count = allLds ? lds_.list.entries() : 1;
    for (uint16_t i = 0; i < count && !failed(); ++i) {
        const uint16_t ld = allLds ? static_cast<uint16_t>(lds_.list.entry(i) & kAddressBits) : projectLd_;
        OwnList groupWords;
        buildBusList(0x430, ld, model_, groupWords.list);
        // The client count is preset with the number of groups and corrected below. It is a byte
        // behind the LD number in the all-LD section, but a whole word in the Project-LD section.
        const uint32_t clientCountAt = c_.position;
        if (allLds) {
            emitAnnotatedByte(kAnnClientCount, static_cast<uint8_t>(ld));
            emitByte(static_cast<uint8_t>(groupWords.list.entries()));
        } else {
            emitAnnotatedWord(kAnnClientCount, groupWords.list.entries());
        }
        uint16_t clients = 0;
        for (uint16_t g = 0; g < groupWords.list.entries() && !failed(); ++g) {
            const uint16_t groupWord = groupWords.list.entry(g);
            const uint16_t group = groupWord & 0x3F;
            const bool ldIsSlave = (groupWord & kSlaveAccess) != 0;
            OwnList slaves;
            OwnList members;
            buildBusList(0x300, group, model_, slaves.list);
            buildBusList(0x700, group, model_, members.list);
            selectDevice(static_cast<uint16_t>(group | kGroupSelect), static_cast<uint16_t>(group | kGroupSelect),
                         cursor_, model_);
            const uint16_t master = static_cast<uint16_t>(cursor_.groupMasterLd & 0xFF);
            std::vector<uint16_t> others;
            // The LD is not listed as a server to itself. A group in which it is the sole member
            // yields no client object, which is why the preset client count can be too high.
            for (uint16_t m = 0; m < members.list.entries(); ++m) {
                const uint16_t member = members.list.entry(m);
                if ((member & kAddressBits) != ld) others.push_back(member);
            }
            if (others.empty()) continue;
            ++clients;
            emitAnnotatedWordBe(kAnnClientClass, group);
            emitAnnotatedByte(kAnnGroupInstance, 0);
            // The group number has six bits, which leaves bit 7 free to mark an LD that is not a
            // slave: group 5 gives 0x85, or 0x05 for a slave, whose next byte then names the
            // master.
            emitByte(static_cast<uint8_t>(ldIsSlave ? group : (group | 0x80)));
            emitAnnotatedByte(kAnnMasterLd, static_cast<uint8_t>(ldIsSlave ? master : 0));
            const uint32_t serverCountAt = c_.position;
            emitAnnotatedByte(kAnnServerCount, static_cast<uint8_t>(others.size()));
            uint32_t servers = 0;
            for (uint16_t member : others) {
                if (failed()) break;
                servers += serverObjects(member, ldIsSlave, slaves.list);
            }
            // A member with several pairs gives several objects: two members with 1 and 3 pairs
            // turn the preset 2 into 4. The patch comes before the flush, while the byte is still
            // in the buffer.
            if (servers != others.size()) patchData(1, serverCountAt, static_cast<uint16_t>(servers & 0xFF));
            flushConfigData(false);
        }
        // A flush within the group loop may already have written this count; patchData then
        // corrects it in the file.
        if (clients != groupWords.list.entries()) {
            if (allLds)
                patchData(1, clientCountAt + 1, clients);
            else
                patchData(2, clientCountAt, clients);
        }
    }
    if (failed()) return;
    if (allLds) patchData(2, lengthAt + 2, count);
    sectionLength(lengthAt);
    // Bit 15 is set on the word offset of the section's length word: a section at byte 2400 stores
    // 1200 | 0x8000 = 0x84B0.
    patchData(2, c_.marks[allLds ? 5 : 4], static_cast<uint16_t>((lengthAt / 2) | 0x8000));
}

uint16_t Generator::run(uint16_t projectLd, uint16_t managementDevice) {
    projectLd_ = projectLd;
    managementDevice_ = managementDevice;
    // One LD list serves both passes, so that they go through the same LDs in the same order.
    buildBusList(0x500, 0, model_, lds_.list);
    for (uint16_t pass = 0; pass < 2 && !failed(); ++pass) {
        // The pass number becomes the low bits that dataPass tests, and the assignment also clears
        // a numbering mode left by the pass before.
        c_.listingMode = pass;
        c_.position = 0;
        c_.flushedUpTo = 0;
        c_.patchSeek = 0;
        c_.progressCount = 0;
        c_.scriptIndex = 0;
        c_.listPosition = 0;
        c_.lineCounter = 0;
        deviceOffset_.fill(0);
        deviceLength_.fill(0);
        while (!failed() && c_.scriptIndex < kScript.size()) {
            const uint16_t kind = fetchScriptEntry();
            if (kind == 2) {
                const uint16_t code = c_.scriptCode & 0xFF;
                if (code == 0x1B) break;
                command(code);
            } else {
                emitWord(c_.scriptCode);
            }
        }
        if (failed()) break;
        if (pass == 0) {
            // Must be set before either branch, since both write the offsets into the header. If
            // no flush has reached the threshold, the file is created here and takes the whole
            // data at once.
            c_.sectionOffsets[4] = c_.position;
            if (!c_.fileCreated)
                openConfigDataFile();
            else
                flushConfigData(true);
        } else {
            writeLines();
        }
    }
    // A failed commit counts as a write failure, so the result is read after it.
    if (!failed() && file_.commit() != 0) writeFailed();
    return c_.failure;
}

}  // namespace

uint16_t generateConfigData(BusSession& session) { return generateConfigData(session, kBusDataFlushBytes); }

// Checks the inputs, provides the work area and runs one generation; the result is 0 or the reason
// for failure. Without a session, model or cursor, or with a refused path, it returns before the
// target is known, so in that case an existing file stays where it is.
uint16_t generateConfigData(BusSession& session, uint32_t flushBytes) {
    char path[kPathBufferSize] = {};
    if (session.request.session == nullptr || session.model == nullptr || session.cursor == nullptr ||
        !projectFilePath(*session.request.session, path, kBusDataFileName))
        return kBusDataNotWritten;
    const std::string target = locatedFile(path);
    BusConfigModel& model = *session.model;
    const uint16_t managementDevice = model.header(ModelWord::ManagementDevice) & 0xFF;
    const uint16_t projectLd = model.header(ModelWord::ProjectLd) & 0xFF;
    // A failed generation leaves no file, so that nothing stale or partial
    // is ever taken for the controller's bus data.
    const auto removeOld = [&] {
        if (plat::fileExists(target)) plat::fileDelete(target);
    };
    if (!isBusAddress(managementDevice) || !isBusAddress(projectLd)) {
        removeOld();
        return kBusDataNoDevices;
    }
    uint8_t* work = static_cast<uint8_t*>(plat::allocateZeroed(kWorkAreaBytes));
    if (work == nullptr) {
        showMessage(kMsgLine, msg::kNoMemory);
        removeOld();
        return kBusDataNoMemory;
    }
    GeneratorContext context;
    context.lineArea = work;
    context.dataBuffer = work + kListingAreaBytes;
    context.flushBytes = flushBytes;
    uint16_t result = 0;
    {
        // The inner scope ends the temporary file's object before the work area is freed and
        // before removeOld deletes the target.
        plat::ReplacementFile file;
        Generator generator(session, context, file, target);
        result = generator.run(projectLd, managementDevice);
        if (result != 0) file.discard();
    }
    plat::freeMemory(work);
    // Closed after success and failure alike, since progress may have been shown before either.
    closeWaitProgress();
    if (result != 0) removeOld();
    return result;
}
