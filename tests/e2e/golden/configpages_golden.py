#!/usr/bin/env python3
"""Writes the golden configuration data blocks of the five configuration
pages' end-to-end test (tests/e2e/test_configpages_e2e.cpp) from the layout
of DB002 and of the selective-shutdown DB.

Each file: a blank 32-byte file header, then the block image: the 36-byte
block header with check word and time stamp 0 (the test compares with both
masked), one format byte per data word, and the data words.  The note lines
behind the image are not part of it.

The controller: a ZLK-M300 (type 10) with the selective shutdown in DB020,
modules TP 8 (slot 0), DI 32 P (slot 1), DI 16 A (slot 2), AIO 4/2 (slot 3)
and DO 16 (slot 4).

DB002 (872 words), the project's DB002 with what the pages changed:
  words 0-5     basic data 50, 50, 30, 2, then the input test period 1, 5
  word 6        option bits: the selective shutdown on (bit 0 clear)
  words 7-14    shutdown DB 20, then the project's parameter bytes (0xFF)
  word 18, 19   controller type 10, layout generation 0x20
  words 20-29   the identification pairs of slots 0-4
  words 100-107 XW input entries (time point, slot; length, channel;
                alignment, 0; tolerance): channel 0 as the module gives it
                (a double word, alignment 0, tolerance 20) and channel 2
                made a double word (alignment 2 as the module gives it,
                tolerance 35); channels 1 and 3 are their second words
  words 400-403 XW output entries (time point, slot; length, channel):
                channel 0 one word at scan end, channel 1 one word on
                request, as the module gives them
  word 550      highest pulse 0, pulse module at position 0
  word 583      pulse 0 feeds points 0, 2 and 4 of position 2 (551 + 16 x 2)
  words 840-841 alarms 0 and 1 on position 4 with reactions R (1), F (2)
Selective-shutdown DB 20 (1024 words):
  words 0-4     "ZLK ", kind 0xFFFE, 0, the layout generation 0x20
  bytes 10-41   reactions: group 0 0, group 1 1, group 2 2, the rest 255
  bytes 42-329  the groups of the 288 points, 16 bytes per position:
                position 0 (TP 8): its eight test-pulse outputs kept out of
                the groups (0xFF), points 8-15 outside its I/O (0xFE);
                position 6 (AIO 4/2, an XW position): its ordinary channels
                packed from the start of each half (inputs 0 and 2, outputs
                0 and 1), the rest 0xFE; position 8 (DO 16): point 0 (and
                its pair partner 8) in group 1, point 1 in group 2, points
                8-15 repeating 0-7 (V 1); every other point 0
  word 431-432  overwrite value 1234 5678 of XW input channel 2 of slot 3
                (405 + 8 x 3 + 2 and the next word)
  words 789-790 the output pair: points 0 and 8 of position 8
Run from this folder: python3 configpages_golden.py
"""
import struct


def words(ws):
    return b''.join(struct.pack('<H', w & 0xFFFF) for w in ws)


def name_words(name):
    name = (name + '\0' * 8)[:8]
    return [ord(name[2 * i]) << 8 | ord(name[2 * i + 1]) for i in range(4)]


def header(units_byte, number, length, name):
    return [0x5A5A, 0xA5A5, units_byte << 8 | 0x97, number, 0, 0, 0, 0, 0, length] + name_words(name) + [0] * 4


def write(path, head, formats, data):
    with open(path, 'wb') as f:
        f.write(b' ' * 32 + words(head) + bytes(formats) + words(data))


# DB002
formats = [0xE0] * 6 + [0xC0] * 94 + [0xA0, 0xA0, 0xE0, 0xE0] * 72 + [0xC0] * 12 + [0xA0] * 144
formats += [0xC0] * 6 + [0xA0] + [0xD0] * 288 + [0xC0] + [0xA0] * 32
assert len(formats) == 872
data = [50, 50, 30, 2, 3, 5] + [0xFFFF] * 14 + [0] * 18 + [0xFFFF] * 513 + [0] * 288 + [0xFFFF] * 33
assert len(data) == 872
data[4] = 1
data[6] = 0xFFFE
data[7] = 0xFF << 8 | 20
data[18] = 10
data[19] = 0x20
data[20:30] = [0x8001, 0x0008, 0x0120, 0x0001, 0x0111, 0x0001, 0x0410, 0x0001, 0x0210, 0x0001]
data[100:108] = [0x0301, 0x0002, 0x0000, 20, 0x0301, 0x0202, 0x0002, 35]
data[400:404] = [0x0301, 0x0001, 0x0302, 0x0101]
data[550] = 0x0000
data[551 + 16 * 2 + 0] = 1 << 0 | 1 << 2 | 1 << 4
data[840] = 1 << 8 | 4
data[841] = 2 << 8 | 4
write('DB002_CONFIGPAGES.golden', header(218, 2, 663, 'SYS-DB2'), formats, data)

# The selective-shutdown DB
formats = [0xB0] * 2 + [0xC0] * 3 + [0xA0] * 160 + [0xC0] * 624 + [0xA0] * 234 + [0xC0]
assert len(formats) == 1024
data = [0x4C5A, 0x204B, 0xFFFE, 0, 0x20] + [0xFFFF] * 16 + [0] * 144 + [0xFFFF] * 859
assert len(data) == 1024
db = bytearray(words(data))
reactions = [0, 1, 2] + [255] * 29
db[10:42] = bytes(reactions)
groups = [0] * 288
groups[0:16] = [0xFF] * 8 + [0xFE] * 8
groups[16 * 6:16 * 7] = [0, 0] + [0xFE] * 6 + [0, 0] + [0xFE] * 6
groups[16 * 8:16 * 9] = [1, 2] + [0] * 6 + [1, 2] + [0] * 6
db[42:42 + 288] = bytes(groups)
data = list(struct.unpack('<1024H', bytes(db)))
data[405 + 8 * 3 + 2] = 0x1234
data[405 + 8 * 3 + 3] = 0x5678
data[789:791] = [0x0800, 0x0808]
write('DB020_CONFIGPAGES.golden', header(0, 20, 777, 'SYS-DB-1'), formats, data)
