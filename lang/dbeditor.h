// The data block editor's data words: their types, the display and entry
// forms of their values, and the layout of the comments in the work area.
#pragma once

#include <cstdint>
#include <string>

#include "ui/field.h"

struct BlockContext;
struct EditorTables;
struct SessionRecord;

// The type bytes of the type table (one per data word): the area code of
// the constant kind in the high nibble; 0 none.
namespace dbtype {
inline constexpr uint8_t kKY = 0xA0;
inline constexpr uint8_t kKC = 0xB0;
inline constexpr uint8_t kKH = 0xC0;
inline constexpr uint8_t kKM = 0xD0;
inline constexpr uint8_t kKF = 0xE0;
}  // namespace dbtype

inline constexpr int kMaxDataWords = 1024;
// The work area while a data block is edited: 46 bytes of comment per data
// word (45 characters and a zero), then the block comment, whose lines end
// with CR, at most 1990 characters and a zero.
inline constexpr int kDataCommentLength = 45;
inline constexpr int kDataCommentSize = 46;
inline constexpr int kBlockCommentOffset = kDataCommentSize * kMaxDataWords;  // 47104
inline constexpr int kBlockCommentMax = 1990;

// The type column's text (" Y ", " C ", " H ", " M ", " F ", else blanks).
std::string dataWordTypeText(uint8_t type);
// The value as the table shows it: KY "012,255", KC two characters, KH
// "00FF", KM "10000000 00000001", KF "-00005" or "032767"; empty for no
// type.
std::string dataWordText(uint8_t type, uint16_t value);
// The text the value field starts from: KY and KM without the comma and
// the blank.
std::string dataWordEntryText(uint8_t type, uint16_t value);
// The value of an entry text as it is stored.
uint16_t parseDataWordValue(uint8_t type, const char* text);
// The value of an entry text as the limits check it (KF signed, KY the two
// bytes as one number).
int32_t dataWordValueOfText(uint8_t type, const char* text);
// The value field's validator (its record is the editor's own).
uint16_t checkDataWordValueKey(FieldEditData& data);

// The data block editor itself, as the dispatcher's seam defaults to it.
uint16_t runDataBlockEditor(EditorTables& tables, BlockContext& context, SessionRecord& session,
                            int16_t from, int16_t to);
