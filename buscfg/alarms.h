// The alarm page of the bus configurator: the 64 alarm blocks OB 10 to
// OB 73, each given a device input or a whole channel and an edge.  The
// page itself runs through editBusAlarms (buscfg/fieldeditor.h); these are
// the pieces its tests look at.
#pragma once

#include <cstdint>
#include <string>

class BusConfigModel;

inline constexpr uint16_t kNoAlarm = 0xFFFF;
inline constexpr uint16_t kAlarmCount = 64;
inline constexpr uint16_t kFirstAlarmBlock = 10;

// Bits of an alarm word.
inline constexpr uint16_t kAlarmChannel = 0x8000;     // a whole channel, not one input
inline constexpr uint16_t kAlarmAddressBits = 0x7F00;
inline constexpr uint16_t kAlarmEdgeBits = 0x00C0;    // 1 rising, 2 falling, 3 any
inline constexpr uint16_t kAlarmSpareBit = 0x0020;
inline constexpr uint16_t kAlarmInputBits = 0x001F;   // with kAlarmChannel: 0 channel A, 16 B

// States of an alarm word, added: kAlarmEmpty alone, or the sum of the
// faults.  Above kAlarmEmpty the alarm is incomplete.
inline constexpr uint16_t kAlarmEmpty = 1;
inline constexpr uint16_t kAlarmNoEdge = 2;
inline constexpr uint16_t kAlarmBadChannel = 4;
inline constexpr uint16_t kAlarmBadInput = 8;
inline constexpr uint16_t kAlarmBadAddress = 16;
uint16_t alarmWordState(uint16_t word);

// The alarm word of alarm block OB (10 + index) in the model, kNoAlarm
// when the model has no table.
uint16_t alarmWord(const BusConfigModel& model, uint16_t index);
void setAlarmWord(BusConfigModel& model, uint16_t index, uint16_t word);

// The text between the brackets of the page's status line for alarm block
// OB (10 + index): "Alarm OB 12: E34.07 - R".
std::string alarmStatusText(uint16_t index, uint16_t word);
// The page's lines as built, in the console code page.
std::string alarmPageLine(const BusConfigModel& model, uint16_t current, int line);
inline constexpr int kAlarmPageLines = 14;
// The form line (from 1) of the code row, where the cursor starts.
inline constexpr int kAlarmCodeRow = 4;
