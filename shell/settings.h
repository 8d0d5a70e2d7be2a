// The settings files: the program's PV_KFS.SET and PV_KST.SET in the
// program directory and each project's PPROJEKT.SET, the online time-out
// dialog and the test of the project drive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/records.h"

struct BlockContext;
struct SessionRecord;
struct FieldEditData;

// ---------------------------------------------------------------------------
// File layouts (record offsets; the file adds its 32-byte header)
// ---------------------------------------------------------------------------

inline constexpr const char* kFailSafeSettingsFile = "PV_KFS.SET";
inline constexpr const char* kStandardSettingsFile = "PV_KST.SET";
inline constexpr const char* kProjectSettingsFile = "PPROJEKT.SET";

inline constexpr int kProgramSettingsRecord = 1000;
inline constexpr int kProgramSettingsFileSize = 32 + kProgramSettingsRecord;   // 1032
inline constexpr int kProjectSettingsRecord = 512;
inline constexpr int kProjectSettingsFileSize = 32 + kProjectSettingsRecord;   // 544
// A settings file of another version may be longer than its record; it is
// rewritten whole when it is not larger than this.
inline constexpr std::size_t kLargestSettingsFile = 1 << 20;

// A damaged program settings file is not used, and its contents are kept in
// a copy beside it under its name with this suffix (then "2" to "99"
// appended when an earlier copy with other contents holds the name).
inline constexpr const char* kDamagedCopySuffix = ".damaged";
inline constexpr int kDamagedCopies = 99;

// The program password's hash: a zero-terminated string in the record's
// bytes 253-387 of PV_KFS.SET.
inline constexpr int kPasswordHashOffset = 253;
inline constexpr int kPasswordHashBytes = 135;

// The carried block: 15 words that every settings file carries at record
// offset 570.
inline constexpr int kCarriedBlockWords = 15;
extern uint16_t g_carriedBlock[kCarriedBlockWords];

// The print output's device or file name (up to 130 characters), kept in
// the program settings with the print output kind.
extern char g_printDeviceName[kPathSize];

// The BlockTimeStamp taken when the project settings file was first written
// for the current project.
extern uint16_t g_projectSettingsStamp[2];

// ---------------------------------------------------------------------------
// Readers and writers
// ---------------------------------------------------------------------------

// Reads the settings file of the program kind.  Mode 0 at start-up; mode 1
// after a switch of the program kind, which also opens the project and the
// last block and shows the information window.  The program password of a
// fail-safe program is asked; when it is refused the program kind becomes
// 0 and nothing of the project is read.  1 when the file was read, else 0.
uint16_t readSettings(uint16_t mode, SessionRecord& session, BlockContext& context);
// Writes the settings of the program kind, the project settings and the
// serial port into the other kind's file; command 45 then switches the
// program kind.  1.
uint16_t writeSettings(uint16_t command, SessionRecord& session, BlockContext& context);
// Writes only the settings file of the program kind (PV_KFS.SET or
// PV_KST.SET in the program directory), as writeSettings writes it: 1
// written, 0 not written or no program kind.
uint16_t writeProgramSettings(SessionRecord& session);

// Whether the start of a program settings file of the kind (2 or 3), as
// read (at most kProgramSettingsFileSize bytes), is damaged: shorter than
// a whole file, or a field holding what no writer stores (a word out of
// its range, a text without its end, in PV_KFS.SET a password hash that
// isAcceptedPasswordHash refuses).  A file of an older form (without the
// print fields, or with the old password record and no hash) is sound.
bool programSettingsDamaged(const uint8_t* file, std::size_t size, uint16_t kind);

// What keepDamagedSettings found.
enum class DamagedSettings {
    None,     // the file is missing or sound
    Kept,     // damaged; its contents are in the copy
    NotKept,  // damaged, and no copy could be made
};
// Before the program settings file at `path` is written over or set
// aside: when it is damaged its contents are kept in a copy beside it
// (made now, unless a copy with the same contents is there already).
// The copy's file name goes to *copyName.  The file may be written over
// unless the result is NotKept.
DamagedSettings keepDamagedSettings(const std::string& path, uint16_t kind,
                                    std::string* copyName = nullptr);
// Writes the project's settings file: 1 written, 0 not written.
uint16_t writeProjectSettings(SessionRecord& session);
// Reads the project's settings file into a record buffer of 512 bytes.
// Flags: 0x01 set g_projectState, 0x02 read the file, 0x04 take the
// fields, 0x08 check the linked program (fail-safe programs), 0x10 only
// report the project's program kind.  With 0x10: 0x100 + the project's
// program kind byte, or 0 when the file cannot be read; otherwise 0 when
// the file could not be read, else 1.
uint16_t readProjectSettings(uint16_t flags, SessionRecord& session, BlockContext& context,
                             uint8_t* record);
// The state of a project opened without settings of its own (a directory
// just created, or one whose settings file is missing or unreadable):
// nothing of the project open before stays.  No last block, and none in
// the block context; no linked program known ("not found") and no link
// stamp or CRC; the controller parameters of a fail-safe project are
// their defaults, then those of the project's own DB002 when it has one
// (with the summary of its bus configuration), and none in any other
// program kind.  Reading the settings with flag 0x04 does it when there
// are none; the project change does it for a directory it created.
void takeProjectWithoutSettings(SessionRecord& session, BlockContext& context);

// The start-up read of the carried block: from PV_KFS.SET, or PV_KST.SET
// when that cannot be opened; word 0 is then recomputed.
void readCarriedBlock();
// Word 0 of the carried block from words 1-10 (three groups: 1-4, 5-8 and
// 9-10): per group a bit for "some bit set" and one for "more than one".
void summariseCarriedBlock();

// The program settings record of the kind (2 or 3), as writeSettings
// writes it, into record (1000 bytes).  The password hash goes only into
// the fail-safe kind's record.
void buildProgramSettingsRecord(const SessionRecord& session, uint16_t kind, uint8_t* record);

// The online time-out dialog: 1, or the main-menu command of an Alt hotkey.
uint16_t editOnlineTimeout(SessionRecord& session);
// The key check of its field: digits only; one or two when it is left.
uint16_t checkTimeoutKey(FieldEditData& data);

// Whether the remembered project's drive may be kept: 0 when it holds
// removable media (the project is then forgotten), else 1.
uint16_t checkProjectDrive(const char* path);

// ---------------------------------------------------------------------------
// Field copies
// ---------------------------------------------------------------------------

// Copies count bytes from source: the source position after them.
const uint8_t* getSettingsBytes(void* destination, std::size_t count, const uint8_t* source);
// Copies count bytes to destination: the destination position after them.
uint8_t* putSettingsBytes(uint8_t* destination, std::size_t count, const void* source);
// A text field of a settings record.  When clearLength is not 0 that many
// bytes of the destination are cleared first.  The first zero among the
// first scanLength source bytes ends the text: found at p > 0 the text is
// copied and p returned; at 0, 0.  No zero there: with flag 0x20 the scan
// length is copied, followed by the source up to a zero before clearLength
// (the destination ends at scanLength when there is none), and scanLength
// returned; without 0x20 nothing is copied and scanLength returned.  The
// source holds max(scanLength, clearLength) bytes; the destination holds
// clearLength bytes, or scanLength + 1 when clearLength is 0.  A text
// longer than the destination is cut so that its zero fits; the result is
// the length found, whatever was cut.
std::size_t settingsTextField(const uint8_t* source, char* destination, std::size_t scanLength,
                              std::size_t clearLength, uint16_t flags);
