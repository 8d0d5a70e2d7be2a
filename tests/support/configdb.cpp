/*
 * Builds the bytes of a selective-shutdown DB in memory and packs configuration values into words
 * of DB002. The block file grows in layers: a test's own values are laid over default data words,
 * format bytes and a header go before them, and the sealed result follows a 32-character text
 * head. The functions from setXwInput on only append {word, value} pairs to db.setWords.
 */
#include "configdb.h"

#include <cstdio>

#include "shell/checkwords.h"

namespace testing_support {

namespace {

void appendWordTo(std::string& out, uint16_t word) {
    out += static_cast<char>(word & 0xFF);
    out += static_cast<char>(word >> 8);
}

uint16_t wordOf(const std::string& bytes, size_t offset) {
    // The casts to uint8_t stop a byte of 0x80 or more from being sign-extended over the other
    // half.
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

}  // namespace

std::string selectiveShutdownDbData(const SelectiveShutdownDb& db) {
    std::string data;
    appendWordTo(data, 'Z' | 'L' << 8);
    appendWordTo(data, 'K' | ' ' << 8);
    appendWordTo(data, 0xFFFE);
    appendWordTo(data, 0);
    appendWordTo(data, 0);
    // Words 5-20 hold one reaction byte for each of 32 groups, words 21-164 one group byte for 16
    // points at each of 18 positions.
    for (int i = 5; i <= 20; ++i) appendWordTo(data, 0xFFFF);
    for (int i = 21; i <= 164; ++i) appendWordTo(data, 0);
    for (int i = 165; i < kShutdownDbWords; ++i) appendWordTo(data, 0xFFFF);
    // Of two entries for one word the later wins; numbers past the block are dropped, which keeps
    // the writes inside data.
    for (const auto& [word, value] : db.setWords)
        if (word < kShutdownDbWords) {
            data[2 * word] = static_cast<char>(value & 0xFF);
            data[2 * word + 1] = static_cast<char>(value >> 8);
        }
    for (const auto& [byte, value] : db.setBytes)
        if (byte < 2 * kShutdownDbWords) data[byte] = static_cast<char>(value);
    return data;
}

std::string selectiveShutdownDbFormats() {
    const char C = '\xB0', H = '\xC0', Y = '\xA0';
    return std::string(2, C) + std::string(3, H) + std::string(160, Y) + std::string(624, H) +
           std::string(234, Y) + std::string(1, H);
}

std::string selectiveShutdownDbFile(const SelectiveShutdownDb& db) {
    // The length 777 counts units of two words: 18 header, 512 format and 1024 data words make
    // 1554.
    std::vector<uint16_t> image = {0x5A5A, 0xA5A5, 0x0097, db.number, 0, 0, db.stamp[0], db.stamp[1], 0, 777,
                                   'S' << 8 | 'Y', 'S' << 8 | '-', 'D' << 8 | 'B', '-' << 8 | '1', 0, 0, 0, 0};
    const std::string formats = selectiveShutdownDbFormats();
    const std::string data = selectiveShutdownDbData(db);
    for (const std::string* part : {&formats, &data})
        for (size_t i = 0; i + 1 < part->size(); i += 2) image.push_back(wordOf(*part, i));
    // Sealed last, over the finished image; the text head added below is not covered.
    updateRecordCheckWord(image.data(), image.size());
    std::string file = "04A0    FS " + std::string(21, ' ');
    for (uint16_t w : image) appendWordTo(file, w);
    return file;
}

std::string dbFileName(uint8_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "DB%03u.BIN", static_cast<unsigned>(number));
    return name;
}

void setXwInput(ConfigDb& db, int entry, uint8_t slot, uint8_t channel, uint8_t length, uint8_t timePoint,
                uint8_t alignment, uint16_t tolerance) {
    // Four words per entry, so entry 1 starts at word 104; slot 3 with time point 2 gives 0x0302.
    const auto at = static_cast<uint16_t>(100 + 4 * entry);
    db.setWords.insert(db.setWords.end(), {{at, static_cast<uint16_t>(timePoint | slot << 8)},
                                           {static_cast<uint16_t>(at + 1), static_cast<uint16_t>(length | channel << 8)},
                                           {static_cast<uint16_t>(at + 2), alignment},
                                           {static_cast<uint16_t>(at + 3), tolerance}});
}

void setXwOutput(ConfigDb& db, int entry, uint8_t slot, uint8_t channel, uint8_t length, uint8_t timePoint) {
    const auto at = static_cast<uint16_t>(400 + 2 * entry);
    db.setWords.insert(db.setWords.end(), {{at, static_cast<uint16_t>(timePoint | slot << 8)},
                                           {static_cast<uint16_t>(at + 1), static_cast<uint16_t>(length | channel << 8)}});
}

void setPulseMask(ConfigDb& db, int position, int pulse, uint16_t points) {
    // Position 5 and pulse 3 give word 551 + 80 + 3 = 634; points 0x0110 marks points 4 and 8.
    db.setWords.push_back({static_cast<uint16_t>(551 + 16 * position + pulse), points});
}

void setAlarm(ConfigDb& db, int alarm, uint8_t position, uint8_t reaction) {
    db.setWords.push_back({static_cast<uint16_t>(840 + alarm), static_cast<uint16_t>(position | reaction << 8)});
}

}  // namespace testing_support
