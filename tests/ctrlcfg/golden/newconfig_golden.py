#!/usr/bin/env python3
"""Writes DB002_NEWCONFIG.golden from the layout of the configuration data
block: the DB002 that a new project gets when it is configured from nothing
(tests/e2e/test_newconfig_e2e.cpp).

The file: a blank 32-byte file header, then the block image of the 872-word
form: the 36-byte block header with time stamp 0 and check word 0 (the test
compares with both masked), one format byte per data word and the data
words.  The note lines behind the image are not part of it.

The data: a new configuration's values, then what the user chose:
  words 0-5    basic data: FS 40 ms, ST 20 ms, the rest as new (30, 2, 3, 5)
  word 6       option bits: the selective shutdown on (bit 0 clear), no
               fieldbus (bit 1 set), the other bits set
  words 7-14   parameter bytes: selective-shutdown DB 20, the fieldbus DB
               200 (the type page's start value for a number it cannot
               use), then the 14 bytes the parameters carry, unused
               (0xFF, as the stored parameters hold an unused byte, also
               in a new project whose parameter record starts cleared)
  word 15      the start-up password "start123": 0x25EF
  word 18      controller type 11; word 19 layout generation 0x20
  words 20-25  the identification pairs of slots 0-2: 8001-0008 (TP 8),
               0120-0001 (DI 32 P), 0210-0001 (DO 16)
Run from this folder: python3 newconfig_golden.py
"""
import struct

WORDS = 872


def words(ws):
    return b''.join(struct.pack('<H', w & 0xFFFF) for w in ws)


def name_words(name):
    name = (name + '\0' * 8)[:8]
    return [ord(name[2 * i]) << 8 | ord(name[2 * i + 1]) for i in range(4)]


# Block header: marks, format units (218 for 872 words) and kind, number,
# check word, stamp (2 words), two words 0, the length in units (663), the
# name, four words 0.
header = [0x5A5A, 0xA5A5, 218 << 8 | 0x97, 2, 0, 0, 0, 0, 0, 663] + name_words('SYS-DB2') + [0] * 4

# Format bytes: the basic data and parameters, the XW entries, the test
# pulses, the alarms.
formats = [0xE0] * 6 + [0xC0] * 94 + [0xA0, 0xA0, 0xE0, 0xE0] * 72 + [0xC0] * 12 + [0xA0] * 144
formats += [0xC0] * 6 + [0xA0] + [0xD0] * 288 + [0xC0] + [0xA0] * 32
assert len(formats) == WORDS

data = [50, 50, 30, 2, 3, 5] + [0xFFFF] * 14 + [0] * 18 + [0xFFFF] * 513 + [0] * 288 + [0xFFFF] * 33
assert len(data) == WORDS
data[0], data[1] = 40, 20
data[6] = 0xFFFE
data[7] = 200 << 8 | 20
data[8:15] = [0xFFFF] * 7
data[15] = 0x25EF
data[18] = 11
data[19] = 0x20
data[20:26] = [0x8001, 0x0008, 0x0120, 0x0001, 0x0210, 0x0001]

with open('DB002_NEWCONFIG.golden', 'wb') as f:
    f.write(b' ' * 32 + words(header) + bytes(formats) + words(data))
