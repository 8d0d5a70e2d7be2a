// The project's allocation list file with its long-text work file LT.TMP,
// and the template file JEZKX.TXT from which a project without a list gets
// one (and its page header and footer templates).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BlockContext;
struct SessionRecord;

// Loads the list at the path into the allocation table of the context,
// its long texts into a new LT.TMP in the program directory, whose handle
// the context keeps: 1 loaded, 0 failed, 2 not an allocation list of the
// current program kind.  A project without a list gets one from the
// template first.  A fail-safe list whose check values disagree is loaded
// all the same, with message 322.
uint16_t loadAllocationList(const char* path, BlockContext& context, SessionRecord& session);
// Saves the allocation table of the context, with the long texts of LT.TMP,
// as the list at the path, replacing the old file whole: 1 saved, 0 failed.
// Over a list file that exists but did not load, the first save asks
// (message 315, No on Esc); No keeps the file and the table marked
// changed.  A successful load of that file or a Yes ends the asking.
uint16_t saveAllocationList(const char* path, BlockContext& context, SessionRecord& session);

// The check values of a fail-safe list: 0 when words 10-13 of the context's
// list header agree with the table and the long-text word sum, else a bit
// for each that differs: 0x02 word 10 low byte, 0x04 word 10 high byte,
// 0x08 word 11 low byte, 0x10 word 11 high byte, 0x20 word 12 low byte,
// 0x01 word 12 high byte, 0x40 word 13.
uint16_t verifyAllocationList(const BlockContext& context, uint16_t longTextSum);
// Stores the check values in words 10-13 of the context's list header.
void computeAllocationListChecks(BlockContext& context, uint16_t longTextSum);

// The mode bits of readJezkxFile and openProjectNamedOutput: the files of
// the project that the template file gives.
enum JezkxFiles : uint16_t {
    kJezkxAllocationList = 0x1,  // <project>.ZWL
    kJezkxPageHeader = 0x2,      // <project>.KPF
    kJezkxPageFooter = 0x4,      // <project>.FUS
};
// Makes the project's files of the mode bits from JEZKX.TXT in the program
// directory: 1 when every one requested was made, 0 on a failure (a file
// already finished stays).
uint16_t readJezkxFile(uint16_t mode, const SessionRecord& session);

// A file of the project named after the project, built in memory and
// written whole when it is closed, so that a failure leaves the old file.
struct ProjectNamedOutput {
    std::string path;
    std::vector<uint8_t> content;  // from the ProgramFileHeader on
    bool open = false;
};
// Starts the project's file of one mode bit (ZWL, KPF or FUS) with its
// ProgramFileHeader without a stamp: 1, or 0 when there is no project path,
// the path is refused or the file is write-protected.
uint16_t openProjectNamedOutput(uint16_t modeBit, ProjectNamedOutput& output,
                                const SessionRecord& session);
// Writes a started file whole: 1 written (or nothing was started), 0 when
// the write failed and the old file stays.
uint16_t closeProjectNamedOutput(ProjectNamedOutput& output);
