#!/usr/bin/env python3
"""Writes the golden configuration data blocks from their file layout.

Each file (".golden", not a block file the program loads as it stands): a blank 32-byte file header, the 36-byte block header with time
stamp 0 and check word 0 (the test seals the golden with the block check
word before it compares), the format bytes, the data words and the note
lines.  The data: a new configuration with controllerType 10, configFormat
0x20 (0x30 for the 888-word form), module pair 0110-0001 in slot 0, XW
input entry 0 at slot 2 channel 3, test pulse 2 of position group 0, and
alarms 0 and 1 whose alarm table entries are positions 4 and 5, inputs 3
and 0.  The selective-shutdown DB: number 11, defaults, word 5 = 0x0102.
Run from this folder: python3 configdb_golden.py
"""
import struct

def words(ws):
    return b''.join(struct.pack('<H', w & 0xFFFF) for w in ws)

def name_words(name):
    name = (name + '\0' * 8)[:8]
    return [ord(name[2 * i]) << 8 | ord(name[2 * i + 1]) for i in range(4)]

def header(units_byte, number, length, name):
    return [0x5A5A, 0xA5A5, units_byte << 8 | 0x97, number, 0, 0, 0, 0, 0, length] + name_words(name) + [0] * 4

def db002_formats(n):
    f = [0xE0] * 6 + [0xC0] * 94 + [0xA0, 0xA0, 0xE0, 0xE0] * 72 + [0xC0] * 12 + [0xA0] * 144
    f += [0xC0] * 6 + [0xA0] + [0xD0] * 288 + [0xC0] + [0xA0] * (32 if n == 872 else 48)
    return bytes(f)

def db002_data(n, fmt):
    d = [50, 50, 30, 2, 3, 5] + [0xFFFF] * 14 + [0] * 18 + [0xFFFF] * 513 + [0] * 288 + [0xFFFF] * 33 + [0] * 16
    d[6] = 0xFFFF
    d[18] = 10
    d[19] = fmt
    d[20], d[21] = 0x0110, 0x0001
    d[100], d[101] = 0x0200, 0x0300
    d[553] = 0x0001
    d[840], d[841] = 0x0004, 0x0005
    return d[:n]

ALARM_POSITION = {0: 4, 1: 5}
ALARM_BITS = {0: 3, 1: 0}

def line(text):
    return (text + ' ' * 45)[:45]

def short2(v):
    v %= 100
    return '%d ' % v if v < 10 else '%02d' % v

def db002_notes(d):
    labels = [1, 2, 3, 4, 5, 21] + [0] * 14 + [6, 7] * 9 + [0] * 62 + [8, 9, 10, 11] * 72 + [0] * 12
    labels += [12, 13] * 72 + ['fixed'] + [0] * 5 + [14] + ([15] + [16] * 15 + [17] + [18] * 15) * 9 + [0] + [19] * 32
    assert len(labels) == 872
    fixed = {1: ' FS program block runtime ........ [1-100]', 2: ' ST program block runtime ....... [0,5-99]',
             3: ' Minimum scan time ........... [1-100,---]', 4: ' Number of PII read attempts  ..... [1-50]',
             5: ' DI_test time   .................    [1-5]', 21: ' Max. alarm reaction time .... [2-100,---]',
             0: ' ---', 14: ' Test pulse assignment:  DOT [0-17], Max. [0-15] '}
    out = []
    shown1 = shown2 = shown3 = shown4 = False
    last_alarm_slot = None
    for l, lab in enumerate(labels):
        w = d[l]
        if lab == 'fixed':
            out.append(line(' Built-in module of test pulses T0 and T1'))
        elif lab in fixed:
            out.append(line(fixed[lab]))
        elif lab == 6:
            shown1 = w != 0
            out.append(line(' %d:' % ((l - 20) // 2)) if shown1 else ' ' * 45)
        elif lab == 7:
            out.append(line('  ... (16-31)  ') if shown1 else ' ' * 45)
        elif lab in (8, 12):
            shown2 = w not in (0, 0xFFFF)
            slot = w >> 8
            xw = short2((d[l + 1] >> 8) + 8 * slot)
            text = ' Slot no., moment ... XWO ' + xw + ' ' if lab == 8 else ' Slot no.,  moment ... XWO' + xw + ' '
            out.append(line(text) if shown2 else ' ' * 45)
        elif lab in (9, 13, 10, 11):
            text = {9: ' Start addr., Len. ', 13: ' Start addr., Len. ', 10: ' Alignment ', 11: ' Tolerance '}[lab]
            out.append(line(text) if shown2 else ' ' * 45)
        elif lab in (15, 16, 17, 18):
            p, t = (l - 551) // 32, (l - 551) & 15
            head = {15: '( 0-15)', 16: '( 0-15)', 17: '(16-31)', 18: '(16-31)'}[lab]
            if lab in (15, 17):
                shown3 = w != 0
                ok, use_head = shown3, True
            else:
                shown4 = w != 0
                ok, use_head = shown4, False
                if shown4 and not shown3:
                    shown3, use_head = True, True
            if not ok:
                out.append(' ' * 45)
            elif use_head:
                out.append(line(' Test pulse - %s ... sl-%d: %s ' % (short2(t), p, head)))
            else:
                out.append(line(' Test pulse - %s%s' % (short2(t), '  ' if lab == 16 else ' ')))
        elif lab == 19:
            i = l - 840
            if w == 0xFFFF:
                out.append(' ' * 45)
                continue
            pos = ALARM_POSITION.get(i, 0xFF)
            slot = pos >> 1 if pos < 18 else None
            inp = ALARM_BITS.get(i, 0) + (16 if pos < 18 and pos & 1 else 0)
            inp_text = '%02d' % inp if slot is not None else '  '
            slot_text = str(slot) if slot is not None else ' '
            if slot == last_alarm_slot:
                out.append(line(' Alarm  OB 1%s%s. %s  ' % (short2(l - 800), ' ' * 10, inp_text)))
            else:
                out.append(line(' Alarm  OB 1%s ... sl-%s . %s  ' % (short2(l - 800), slot_text, inp_text)))
            last_alarm_slot = slot
    return ''.join(out).encode('latin-1')

def shutdown_formats():
    return bytes([0xB0] * 2 + [0xC0] * 3 + [0xA0] * 160 + [0xC0] * 624 + [0xA0] * 234 + [0xC0])

def shutdown_data():
    d = [0x4C5A, 0x204B, 0xFFFE, 0, 0] + [0xFFFF] * 16 + [0] * 144 + [0xFFFF] * 859
    d[5] = 0x0102
    return d

def shutdown_notes():
    rows = [(0, ' Identification ... DB configuration', None), (2, ' Identification ... Module shutdown', None),
            (3, ' reserved', None), (4, ' Identification ... VG version listing', None), (5, ' Reaction types', None),
            (21, ' Signal groups', 'step2'), (165, ' reserved', 'group'), (405, ' XW-E ... overwrite values', 'group'),
            (477, ' reserved', 'step1'), (597, ' XW-A ... overwrite values', 'step1'), (669, ' reserved', 'step1'),
            (789, ' Output pairs', 'step1'), (1023, ' reserved', 'alt')]
    out = []
    for row_line, title, numbering in rows:
        k = 0
        run = 0
        while len(out) < row_line:
            run += 1
            t = [' '] * 45
            def put(col, text):
                t[col:col + len(text)] = list(text)
            if numbering in ('step2', 'step1'):
                k += 2 if numbering == 'step2' else 1
                put(4, '%03d' % k)
            elif numbering == 'group':
                k += 226 if run % 16 == 0 else 2
                put(7, '%02d' % (k & 0xFF))
                if k & 0xFF == 0:
                    put(4, '%02d.' % ((k >> 8) & 0xFF))
            elif numbering == 'alt':
                if run % 2 == 1:
                    k += 1
                else:
                    put(4, '%03d' % k)
            out.append(''.join(t))
        out.append(line(title))
    assert len(out) == 1024
    return ''.join(out).encode('latin-1')

def write(path, head, fmts, data, notes):
    image = words(head) + fmts + words(data)
    with open(path, 'wb') as f:
        f.write(b' ' * 32 + image + notes)

for n, units, length, fmt in ((872, 218, 663, 0x20), (888, 222, 675, 0x30)):
    d = db002_data(n, fmt)
    write('DB002_%d.golden' % n, header(units, 2, length, 'SYS-DB2'), db002_formats(n), d, db002_notes(db002_data(n, fmt)))
write('DB011_SHUTDOWN.golden', header(0, 11, 777, 'SYS-DB-1'), shutdown_formats(), shutdown_data(), shutdown_notes())
