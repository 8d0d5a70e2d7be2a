// The configuration data block DB002 of a fail-safe project, written from
// its layout apart from the program (tools/configdb, which the demo
// generator shares): the block header (name "SYS-DB2", 218 or 222 format
// units), one format byte per data word, and the data words with the
// values of a new configuration, of which the tests set the option bits
// (word 6), the bytes 14-29 (shutdownDb, busDb and 14 more), the controller
// type (word 18), the layout generation (word 19), the nine module
// identification pairs (words 20-37) and, in the 888-word form, the nine
// slot module words (words 872-880).  Write it into a project with
// BlockFileFixture::writeProjectFile(kConfigDbFileName, configDbFile(...)).
//
// Beside it the selective-shutdown DB, written from its layout the same
// way: the block header (name "SYS-DB-1", format units 0 for 256, length
// 777 units, the DB number), 1024 format bytes (C C H H H, 160 Y, 624 H,
// 234 Y, H) and 1024 data words: "ZLK ", 0xFFFE, 0, 0, the reactions 0xFFFF,
// the signal groups 0, the rest 0xFFFF, then the words a test sets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/configdb/configdb.h"

namespace testing_support {

using configdb::ConfigDb;
using configdb::configDbData;
using configdb::configDbFile;
using configdb::configDbFormats;
using configdb::kConfigDbFileName;
using configdb::kConfigDbLongWords;
using configdb::kConfigDbShortWords;

inline constexpr uint16_t kShutdownDbWords = 1024;

struct SelectiveShutdownDb {
    uint8_t number = 10;
    std::vector<std::pair<uint16_t, uint16_t>> setWords;  // {word, value}, set last
    // {data byte, value}, set after the words: the reactions of the signal
    // groups (bytes 10-41) and the group of each point (bytes 42-329).
    std::vector<std::pair<uint16_t, uint8_t>> setBytes;
    std::array<uint16_t, 2> stamp{};
};
// The data words, low byte first.
std::string selectiveShutdownDbData(const SelectiveShutdownDb& db);
std::string selectiveShutdownDbFormats();
// The whole block file without note lines, sealed with its check word.
std::string selectiveShutdownDbFile(const SelectiveShutdownDb& db);
// The block file name of a DB number: "DB010.BIN".
std::string dbFileName(uint8_t number);

// Words of DB002's configuration image, added to db.setWords:
// - XW input entry e (words 100 + 4e): time point (1 at scan end, 2 on
//   request) | slot << 8, length (1 word, 2 double word) | channel << 8,
//   alignment, tolerance;
// - XW output entry e (words 400 + 2e): time point | slot << 8,
//   length | channel << 8;
// - the points of position p (2 x slot + half) fed by test pulse n (word
//   551 + 16p + n), beside word 550 (highest pulse | pulse position << 8);
// - alarm a (word 840 + a): its position | reaction << 8 (0 none, 1
//   rising, 2 falling, 3 any edge).
void setXwInput(ConfigDb& db, int entry, uint8_t slot, uint8_t channel, uint8_t length, uint8_t timePoint,
                uint8_t alignment, uint16_t tolerance);
void setXwOutput(ConfigDb& db, int entry, uint8_t slot, uint8_t channel, uint8_t length, uint8_t timePoint);
void setPulseMask(ConfigDb& db, int position, int pulse, uint16_t points);
void setAlarm(ConfigDb& db, int alarm, uint8_t position, uint8_t reaction);

}  // namespace testing_support
