#include "configdb.h"

#include "shell/checkwords.h"

namespace configdb {

namespace {

constexpr uint16_t kUnset = 0xFFFF;

// Runs of equal words {count, value} of a new configuration's data.
struct Run {
    int count;
    uint16_t value;
};
constexpr Run kDefaults[] = {
    {1, 50}, {1, 50}, {1, 30}, {1, 2}, {1, 3}, {1, 5},  // basic data, words 0-5
    {14, kUnset},                                          // words 6-19
    {18, 0},                                               // id pairs, 20-37
    {62, kUnset},                                          // 38-99
    {444, kUnset},                                         // XW tables and reserved, 100-543
    {7, kUnset},                                           // test-pulse words, 544-550
    {288, 0},                                              // pulse masks, 551-838
    {33, kUnset},                                          // 839 and the alarms, 840-871
    {16, 0},                                               // slot modules, 872-887
};

// The fail-safe block header: flags 0x97 (a fail-safe data block), the
// format units in the high byte of word 2, block number 2, and the name.
constexpr uint16_t kDataBlockFlags = 0x97;
constexpr uint16_t kBlockNumber = 2;
constexpr size_t kHeaderWords = 18;
constexpr char kName[] = "SYS-DB2";

void appendWord(std::string& out, uint16_t word) {
    out += static_cast<char>(word & 0xFF);
    out += static_cast<char>(word >> 8);
}

void setWord(std::string& data, size_t word, uint16_t value) {
    data[2 * word] = static_cast<char>(value & 0xFF);
    data[2 * word + 1] = static_cast<char>(value >> 8);
}

uint16_t wordAt(const std::string& bytes, size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                                 static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

// The 32-byte file header of a fail-safe block file without stamp.
std::string fileHeader() { return "04A0    FS " + std::string(21, ' '); }

}  // namespace

std::string configDbData(const ConfigDb& db) {
    std::string data;
    for (const Run& run : kDefaults)
        for (int i = 0; i < run.count; ++i) appendWord(data, run.value);
    data.resize(2 * static_cast<size_t>(db.words));
    setWord(data, 6, db.optionBits);
    for (size_t i = 0; i < db.parameterBytes.size(); ++i)
        data[14 + i] = static_cast<char>(db.parameterBytes[i]);
    setWord(data, 18, db.controllerType);
    setWord(data, 19, db.configFormat);
    for (size_t s = 0; s < db.identPairs.size(); ++s) {
        setWord(data, 20 + 2 * s, db.identPairs[s][0]);
        setWord(data, 21 + 2 * s, db.identPairs[s][1]);
    }
    if (db.words >= kConfigDbLongWords)
        for (size_t s = 0; s < db.slotList.size(); ++s) setWord(data, 872 + s, db.slotList[s]);
    for (const auto& [word, value] : db.setWords)
        if (word < db.words) setWord(data, word, value);
    return data;
}

std::string configDbFormats(uint16_t words) {
    constexpr char Y = '\xA0', H = '\xC0', M = '\xD0', F = '\xE0';
    std::string f;
    f += std::string(6, F) + std::string(14, H) + std::string(18, H) + std::string(62, H);
    for (int i = 0; i < 72; ++i) f += std::string(2, Y) + std::string(2, F);
    f += std::string(12, H) + std::string(144, Y) + std::string(6, H) + std::string(1, Y) +
         std::string(288, M) + std::string(1, H);
    f += std::string(words >= kConfigDbLongWords ? 48 : 32, Y);
    return f;
}

std::string configDbFile(const ConfigDb& db) {
    const std::string formats = configDbFormats(db.words);
    const std::string data = configDbData(db);
    std::vector<uint16_t> image(kHeaderWords, 0);
    image[0] = 0x5A5A;
    image[1] = 0xA5A5;
    image[2] = static_cast<uint16_t>(kDataBlockFlags | (db.words / 4) << 8);
    image[3] = kBlockNumber;
    image[6] = db.stamp[0];
    image[7] = db.stamp[1];
    // Two characters a word, the first in the high byte; the name of 7
    // characters ends with a zero byte.
    for (size_t i = 0; i < 4; ++i)
        image[10 + i] = static_cast<uint16_t>(static_cast<uint8_t>(kName[2 * i]) << 8 |
                                              static_cast<uint8_t>(kName[2 * i + 1]));
    for (const std::string* part : {&formats, &data})
        for (size_t i = 0; i + 1 < part->size(); i += 2) image.push_back(wordAt(*part, i));
    image[9] = static_cast<uint16_t>(image.size() / 2);
    updateRecordCheckWord(image.data(), image.size());
    std::string file = fileHeader();
    for (uint16_t w : image) appendWord(file, w);
    return file;
}

}  // namespace configdb
