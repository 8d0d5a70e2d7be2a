// The fieldbus configurator's built-in text table: the table headings and
// titles, the form titles and lines, the device check lines and the bus
// texts.  These texts are part of the program, not of the message file.
#include <array>

#include "buscfg/descriptions.h"

namespace {

constexpr std::array<const char*, kTabtxtCount> kTexts = {
    ".",  // 0
    "Group access",  // 1
    "LD access rights",  // 2
    "LD address",  // 3
    "I/O Device",  // 4
    "Address",  // 5
    "Group",  // 6
    "Outputs",  // 7
    "Inputs",  // 8
    "Test pulses",  // 9
    "Bus participant",  // 10
    "2-pole outputs",  // 11
    "Manufacturer",  // 12
    "1 Entered     theor. calculated",  // 13
    "Version",  // 14
    "Bus load in % (10-99)",  // 15
    "Untested outputs",  // 16
    "Master",  // 17
    "Slave",  // 18
    "No. of events",  // 19
    "( default ) ",  // 20
    "( altered ) ",  // 21
    "2For a low event number the theor. calculated values can deviate.",  // 22
    "Management Device",  // 23
    "Logic Device",  // 24
    "Device address",  // 25
    "Event Timeout in ms",  // 26
    "Byte Timeout in ms",  // 27
    "Domain Timeout in ms",  // 28
    "Cycle Timeout in ms",  // 29
    "Transm. rate in kBit/s",  // 30
    "Router corr. time in ms",  // 31
    "Remedy",  // 32
    "Alarm configuration",  // 33
    "List of Logic Devices",  // 34
    "List of groups",  // 35
    "IOD",  // 36
    "data[0]",  // 37
    "Server number",  // 38
    "Instance",  // 39
    "Management device and bus load analysis (theor.)",  // 40
    "Calculation basics",  // 41
    "Event timeout in ms",  // 42
    "Cycle timeout in ms",  // 43
    "Manufacturer",  // 44
    "Device name",  // 45
    "Device version",  // 46
    "Activation",  // 47
    "Display",  // 48
    " ... ",  // 49
    "Edit telegram",  // 50
    "Reply telegram",  // 51
    "Request ( HEX )",  // 52
    "Data length",  // 53
    "Reply length (max)",  // 54
    "Data :",  // 55
    "Reply ID ( HEX )",  // 56
    "Reply data length",  // 57
    "A/B-allocation",  // 58
    "X3,X4 terminal blocks",  // 59
    "Device error",  // 60
    "  ",  // 61
    "Select group",  // 62
    "??",  // 63
    "Select device",  // 64
    "Device (32-95)",  // 65
    "Group-LD allocation",  // 66
    "Select LD (32-95)",  // 67
    "Existing LDs",  // 68
    "LDs with groups",  // 69
    "Group-IOD allocation",  // 70
    "No. of event not specified",  // 71
    "Configuration changed. Re-enter the no. of events",  // 72
    "  ",  // 73
    "Unness. bus load, because Cycle timeout < max. scan time",  // 74
    "Device",  // 75
    "Group",  // 76
    "    ",  // 77
    "No Project-LD selected",  // 78
    "MD missing",  // 79
    "Config. test results",  // 80
    "LD read/write access",  // 81
    "    No Master exists",  // 82
    "    Multiple masters exist",  // 83
    "Group-LD allocation",  // 84
    "    Groups : ",  // 85
    "    do not belong to any group",  // 86
    "Groups",  // 87
    "    Devices : ",  // 88
    "    do not belong a project",  // 89
    "Project directory:",  // 90
    "ok",  // 91
    "error",  // 92
    "  LD x I/O-Device cross connection :",  // 93
    "  Devices in multiple I/O Groups :",  // 94
    "  LD processes its own I/OD :",  // 95
    "??",  // 96
    "   CAN error :",  // 97
    "  configured incorrectly",  // 98
    "CAN diagnostic data",  // 99
    "Router correction time configured wrong.",  // 100
    "Cycle timeout value too small",  // 101
    "Cycle timeout value too large",  // 102
    "Event timeout value too large",  // 103
    "Domain timeout value too large",  // 104
    "Byte timeout value too large",  // 105
    "Warning limit counter",  // 106
    "Data overrun counter",  // 107
    "Passive error counter",  // 108
    "Warning limit counter (10 Cycles)",  // 109
    "Data overrun counter (10 Cycles)",  // 110
    "Passive error counter (10 Cycles)",  // 111
    "Actual bus load in percent",  // 112
    "Maximum bus load in percent",  // 113
    "Average bus load (10 Cycles)",  // 114
    "Max. avg. bus load (10 Cycles)",  // 115
    "Device ID",  // 116
    "Manufacturer",  // 117
    "Device type",  // 118
    "Serial number high",  // 119
    "Release number",  // 120
    "Version number",  // 121
    "Keyralink error stack",  // 122
    "Reminder",  // 123
    "0",  // 124
    "User-text 1",  // 125
    "User-text 2",  // 126
    "User-text 3",  // 127
    "adr.",  // 128
    "pulses",  // 129
    "2-pole out.",  // 130
    "no test",  // 131
    "Properties",  // 132
    "Serial number low",  // 133
    "Signal change behaviour",  // 134
    "Additional word 1",  // 135
    "Additional word 2",  // 136
    "Additional word 3",  // 137
    "Additional word 4",  // 138
    "Additional word 5",  // 139
    "Additional word 6",  // 140
    "ERROR in tabtxt[]",  // 141
};

}  // namespace

const char* tabtxt(uint16_t index) {
    const uint16_t i = index & 0xFF;
    return kTexts[i < kTabtxtCount ? i : kTabtxtCount - 1];
}
