#!/usr/bin/env python3
"""Writes the golden screens of the configurator's shipped pages.

Each screen is laid out here by hand from the page texts of data/JEMKX.TXT
(messages 1002-1060) and the layout rules of the page engine, on the fixture
configurations of tests/support/configfixture.*: the page window (80 x 23 at
the top left, double frame in "Editors active", inside "Editors passive",
the title "  ZLK CONFIGURATION " centred in row 0), the texts in the window
colour, and the module and controller-type texts of the shipped catalogues
as their layouts place them.  The cells of the grids carry the glyphs of
their pages, from each page's glyph rules on the fixture's tables (no
selective-shutdown DB yet, every XW channel at the defaults of its
module).

The format is that of tests/support/goldenscreen.*: 25 rows of text
(UTF-8), a line "--", 25 rows of attributes in hexadecimal.
Run from this folder: python3 pages_golden.py
"""

PASSIVE = 0x1E  # Editors passive: the window colour
ACTIVE = 0x4E   # Editors active: the frame, and a highlighted field
SCREEN = 0x07

V = '\u2502'  # the single vertical bar of the grids


class Screen:
    def __init__(self, title=True):
        self.ch = [[' '] * 80 for _ in range(25)]
        self.at = [[SCREEN] * 80 for _ in range(25)]
        for r in range(23):
            for c in range(80):
                frame = r in (0, 22) or c in (0, 79)
                self.at[r][c] = ACTIVE if frame else PASSIVE
                if r in (0, 22) and 0 < c < 79:
                    self.ch[r][c] = '\u2550'
                elif c in (0, 79) and 0 < r < 22:
                    self.ch[r][c] = '\u2551'
        self.ch[0][0], self.ch[0][79] = '\u2554', '\u2557'
        self.ch[22][0], self.ch[22][79] = '\u255a', '\u255d'
        if title:
            self.put(0, 30, '  ZLK CONFIGURATION ')

    def put(self, row, col, text, attr=PASSIVE):
        for i, ch in enumerate(text):
            if 0 <= col + i < 80:
                self.ch[row][col + i] = ch
                self.at[row][col + i] = attr

    def attr(self, row, col, n, attr):
        for i in range(n):
            self.at[row][col + i] = attr

    def write(self, name):
        text = ''.join(''.join(r) + '\n' for r in self.ch) + '--\n'
        text += ''.join(''.join('%02X' % a for a in r) + '\n' for r in self.at)
        with open(name, 'w', encoding='utf-8', newline='\n') as f:
            f.write(text)


# The shipped modules: text 1 (the name) and text 3 (the comment).
MODULES = {
    2: ('Digital input 32 x 24 V, pulsed', '32 safety inputs, each able to read a test pulse'),
    3: ('Digital input 16, alarm', '16 safety inputs, inputs 0-7 able to raise an alarm'),
    4: ('Test pulse module 8', '8 test pulse outputs that feed pulsed inputs'),
    11: ('Analog module 4 in / 2 out', 'XW channels: 4 inputs (input 0 a double word), 2 outputs'),
    40: ('Compact base inputs/outputs', 'Built-in inputs and outputs of the compact controller'),
    42: ('Compact extension, slot list', 'The compact extension as the slot list of the configuration names it'),
}
MODULAR = [4, 3, 2, 11]  # slots 0-3
COMPACT = [40, 42]       # slots 0-1: the base and the extension as the slot list names it

# Grid rows: a label column of 13 (19 for XW) with the slot digit between
# two bars and the module's name before them, then the cells.
POINTS = ('        ' + V) * 4
PULSES = '        ' + V + '        '
XW = '    ' + V + '    ' + V + V + '    ' + V + '    ' + V
ALARMS = ('          ' + V) * 3 + '  ' + V
GROUPS = '        ' + V + '        ' + V + '        ' + V + '        '
TENS = '00000000' + V + '00111111' + V + '11112222' + V + '22222233' + V
UNITS = '01234567' + V + '89012345' + V + '67890123' + V + '45678901' + V
ALARM_TENS = '0000000000' + V + '1111111111' + V + '2222222222' + V + '33' + V
ALARM_UNITS = ('0123456789' + V) * 3 + '01' + V
XW_NUMBERS = '0123' + V + '4567' + V + V + '0123' + V + '4567' + V


def label(module, slot, width=13):
    name = MODULES[module][0] if module else ''
    return name[:width - 3].ljust(width - 3) + V + str(slot) + V


def registry_text(module):
    """The module of a slot in the hardware registry's field: 53 columns,
    the comment column 15 with its separator two before, the name from 0, a
    bar behind a name that reaches past the separator, the comment at 15 or
    four behind the name."""
    width, comment_at = 53, 15
    buf = [' '] * width
    buf[comment_at - 2] = V
    if module:
        name, comment = MODULES[module]
        end = min(len(name), width)
        buf[:end] = name[:end]
        if end > comment_at - 2 and end + 1 < width:
            buf[end + 1] = V
        at = max(comment_at, end + 4)
        for i, ch in enumerate(comment[:width - at]):
            buf[at + i] = ch
    return ''.join(buf)


def box(s, anchor, lines, margin=0, line_count=None, widest=None):
    """An information box of a page message: lines are its texts, the
    message has line_count lines (opening, texts, closing and the empty
    line behind the last backslash) and its widest line is widest bytes
    (the control word included)."""
    if line_count is None:
        line_count = len(lines) + 3
    if widest is None:
        widest = 2 + max(len(t) for t in lines)
    h = min(20, line_count)
    w = min(75, widest + 2 - (margin & 15))
    col, row = {3: (76 - w, 1), 6: (76 - w, 11 - h // 2), 8: (38 - w // 2, 21 - h), 9: (76 - w, 21 - h)}[anchor]
    top = '\u250c' + '\u2500' * w + '\u2510'
    if w > 6:
        at = (w - 6 + 2) // 2
        top = top[:at] + ' Info ' + top[at + 6:]
    s.put(row, col, top)
    for i, t in enumerate(lines):
        s.put(row + 1 + i, col, (V + ' ' + t).ljust(w)[:w] + ' ' + V)
    s.put(row + 1 + len(lines), col, '\u2514' + '\u2500' * w + '\u2518')


def basic_data():
    s = Screen()
    s.put(2, 3, 'Basic data of the controller')
    s.put(5, 5, 'Value'.ljust(39) + 'Unit'.ljust(8) + 'Range'.ljust(17) + 'Setting')
    rows = [
        ('FS program block runtime', '[ms]', '1 - 100', ' 50 '),
        ('ST program block runtime', '[ms]', '0, 5 - 100', ' 50 '),
        ('Minimum scan time', '[ms]', '1 - 100, ---', ' 30 '),
        ('Read attempts of the input registers', '', '1 - 50', ' 2 '),
        ('Test period of the digital inputs', '[ms]', '1 - 5', '3 '),
        ('Maximum alarm reaction time', '[ms]', '2 - 100, ---', '  5 '),
    ]
    for i, (name, unit, rng, field) in enumerate(rows):
        s.put(7 + i, 5, name.ljust(39) + unit.ljust(8) + rng.ljust(17) + field)
    box(s, 8, ['The runtimes of the FS and ST program blocks', 'together may not exceed 100 ms.',
               'The minimum scan time may not exceed both', 'runtimes and the system time together.',
               '"---" leaves a value unchecked.'])
    s.write('modular_basicdata.txt')


def hardware(modules, name, top):
    s = Screen()
    s.put(top, 4, 'Hardware registry')
    s.put(top + 2, 4, 'Slot   Module         Description')
    for slot in range(9 if name == 'modular' else len(modules)):
        module = modules[slot] if slot < len(modules) else 0
        s.put(top + 3 + slot, 4, '  %d    ' % slot + registry_text(module))
    s.write(name + '_hardware.txt')


# The pulsed inputs of the shipped modules, free at first: "." each.  The
# other points are "!" (no pulse possible) or the pulse module's own
# outputs, blank in the input grid.
PULSED = {2: 32, 40: 6}


def point_cells(count, glyph):
    """The 32 cells of a slot row: glyph for the first count, then blank."""
    return ''.join(''.join(glyph if 8 * b + i < count else ' ' for i in range(8)) + V for b in range(4))


def test_pulses(modules, name, pulse_row, pulse_field, input_field):
    """The pulse-output row marks the current pulse 0 "X" and the other
    pulse outputs of the module "." (free).  The information fields of the
    pulse output and of the input stand behind their labels: the cursors
    are on cell 0 of each."""
    s = Screen()
    s.put(2, 3, 'Test pulses')
    s.put(5, 16, TENS)
    s.put(6, 3, 'Point'.ljust(13) + UNITS)
    for slot, module in enumerate(modules):
        s.put(7 + slot, 3, label(module, slot) + point_cells(PULSED.get(module, 0), '.'))
    s.put(7 + len(modules) + 1, 3, pulse_row)
    s.put(19, 3, 'Pulse output ' + pulse_field + '    Input ' + input_field)
    s.write(name + '_testpulses.txt')


def alarms():
    s = Screen()
    s.put(5, 2, 'Alarms')  # eight slots without alarm inputs: row 1 + 4
    # The DI 16's alarm inputs 0-7 are free ("."); the 32 alarms are free.
    s.put(6, 2, label(3, 1) + point_cells(8, '.'))
    s.put(8, 2, 'Alarm'.ljust(13) + ALARM_TENS)
    s.put(9, 2, ' ' * 13 + ALARM_UNITS)
    free = ALARMS.replace(' ', '.')
    s.put(10, 2, 'Slot'.ljust(13) + free)
    s.put(11, 2, 'Reaction'.ljust(13) + free)
    # The field of alarm 0, free: the input it would take, 1.00.
    s.put(13, 2, 'Alarm OB [OB 140:E1.00]')
    # Margin 4: every line of the box carries a condition of two bytes.
    box(s, 3, ['Alarm reactions:', 'N  no alarm', 'R  rising edge', 'F  falling edge', 'A  any edge'],
        margin=4, widest=2 + 2 + 16)
    s.write('modular_alarms.txt')


def xw():
    s = Screen()
    s.put(5, 2, 'XW addresses')
    s.put(6, 2, ' ' * 19 + 'Inputs     Outputs')
    s.put(7, 2, ' ' * 19 + XW_NUMBERS)
    # The list shows each channel's length: inputs 0 (a double word, "D"),
    # 1 (its second word, blank), 2 and 3 ("W"); outputs 0 and 1 ("W").
    s.put(8, 2, label(11, 3, 19) + 'D WW' + V + '    ' + V + V + 'WW  ' + V + '    ' + V)
    # The form of the channel under the cursor, input 2 of slot 3 (XW 26):
    # all fields (selective shutdown, a channel of one word): length W,
    # time point S, alignment 2, tolerance 5, overwrite value 1234.
    s.put(10, 2, 'XW channel: slot  3    XW  26 ')
    s.put(12, 2, 'Length           W   [-, W, D]')
    s.put(13, 2, 'Time point       S   [-, S, C]')
    s.put(14, 2, 'Alignment        ' + '12 bits, left-aligned'.ljust(24))
    s.put(15, 2, 'Tolerance          5    Overwrite value  1234       ')
    box(s, 3, ['Alignment of the value:', ' 0: none', ' 1: 12 bits, right-aligned', ' 2: 12 bits, left-aligned',
               ' 3: 14 bits, right-aligned', ' 4: 14 bits, left-aligned', ' 5: 16 bits, signed',
               ' 6: 16 bits, unsigned'])
    # The information field of the channel: XW input 2 of slot 3.
    s.put(17, 2, '[XW-E 26]')
    s.write('modular_xw.txt')


# The points of each shipped module's 32 (two positions of 16): inputs,
# outputs and, on the even position, the XW channels that exist and are not
# the second word of a double word.  The XW mask carries the output channels
# in its low byte and the inputs in its high byte, so XW point i is output
# channel i (i < 8) or input channel i - 8.  The AIO 4/2 (mask 0x0F03) has
# outputs 0 and 1, and inputs 0 to 3 with input 0 a double word: input 1 is
# its second word and takes no group.
SIGNAL_POINTS = {
    4: set(range(8)),                 # TP 8: pulse outputs 0-7
    3: set(range(16)),                # DI 16: inputs 0-15
    2: set(range(32)),                # DI 32: inputs 0-31
    11: {0, 1, 8, 10, 11},            # AIO 4/2: outputs 0, 1; inputs 0, 2, 3
}


def signal_groups():
    """No selective-shutdown DB yet: every point is in group 0, the
    current group; group 0 has reaction 0 and the others none.  A point of
    the current group shows "X", a place without a point stays blank; the
    group row marks the current group "X" and a group without a reaction
    ".", the reaction row gives a reaction below 16 as a hex digit, else
    "."."""
    s = Screen()
    s.put(2, 3, 'Signal groups')
    s.put(4, 2, ' ' * 13 + TENS)
    s.put(5, 2, 'Number'.ljust(13) + UNITS)
    dots = '........'
    s.put(6, 2, 'Group'.ljust(13) + 'X' + dots[1:] + V + dots + V + dots + V + dots)
    s.put(7, 2, 'Reaction'.ljust(13) + '0' + dots[1:] + V + dots + V + dots + V + dots)
    for slot, module in enumerate(MODULAR):
        points = SIGNAL_POINTS[module]
        cells = ''.join(''.join('X' if 8 * b + i in points else ' ' for i in range(8)) + V for b in range(4))
        s.put(9 + slot, 2, label(module, slot) + cells)
    # The information fields of the current group and of point 0.00, the
    # test-pulse module's first output.
    s.put(14, 2, '[Signal group 00]  [A0.00]')
    s.write('modular_signalgroups.txt')


def output_pairs():
    s = Screen()
    s.put(2, 3, 'Output pairs')
    s.put(4, 2, ' ' * 13 + TENS)
    s.put(5, 2, 'Point'.ljust(13) + UNITS)
    for slot, module in enumerate(MODULAR):
        s.put(6 + slot, 2, label(module, slot) + POINTS)
    # The information field of output 0.00, which has no pair.
    s.put(11, 2, '[A0.00]')
    s.write('modular_outputpairs.txt')


def type_list():
    """The type list of the controller type page: its head at row 3, the
    entries of types 10 and 11 at rows 5 and 6 (the second highlighted: the
    two columns at either end of the line stay in the window colour), its
    end line of blanks at row 7.  The list lines do not clear the window:
    the frame has no title."""
    s = Screen(title=False)
    s.put(3, 2, '  Controller type       Description')
    s.put(4, 2, '  ' + '\u2500' * 20)

    def entry(name, title):
        buf = [' '] * 69
        buf[20] = V
        buf[:len(name)] = name
        for i, ch in enumerate(title[:69 - 22]):
            buf[22 + i] = ch
        return ('  ' + ''.join(buf)).ljust(73)

    s.put(5, 2, entry('ZLK-M300', 'Modular controller with selective shutdown'))
    s.put(6, 2, entry('M300 basic', 'Modular controller with selective shutdown, basic'))
    s.attr(6, 4, 69, ACTIVE)
    s.put(7, 2, ' ' * 73)
    s.write('type_list.txt')


def presets():
    """The preset comparison of the compact type: the current slot modules
    40 and 6, the presets 40 and 42; nine slot lines.  Module 6 is hidden
    for the compact type: it shows as "???"."""
    s = Screen()
    s.put(2, 3, 'Preset modules')
    s.put(5, 3, 'The modules of the configuration differ from the preset modules')
    s.put(6, 3, 'of the controller type: the preset modules are taken.')
    s.put(8, 3, '   Slot   Current       Preset')
    names = {40: 'Compact base inputs/outputs', 6: '???', 42: 'Compact extension, slot list'}
    current = {0: 40, 1: 6}
    preset = {0: 40, 1: 42}
    for slot in range(9):
        buf = [' '] * 40
        buf[5] = str(slot)
        # Layout 32: the name from the element (10) to the comment column
        # (14 further); the columns 20-23 blanked and the bars at 20 and 22
        # laid over it; the preset's name from 24, the bar at 34 over it.
        if slot in current:
            for i, ch in enumerate(names[current[slot]][:10]):
                buf[10 + i] = ch
        buf[20] = V
        buf[22] = V
        if slot in preset:
            for i, ch in enumerate(names[preset[slot]][:14]):
                buf[24 + i] = ch
        buf[34] = V
        s.put(9 + slot, 3, ''.join(buf[:35]))
    s.write('compact_presets.txt')


basic_data()
hardware(MODULAR, 'modular', 2)
hardware(COMPACT, 'compact', 5)
# Modular: pulse output 0.00 is pulse 0, and cell 0 of the inputs is that
# output.  Compact: cell 0 of the pulse-output row counts from the pulse
# base behind the points, which no pulse output of the table names, and
# cell 0 of the inputs is input 0.00.
test_pulses(MODULAR, 'modular', 'Pulse outputs' + 'X.......' + PULSES[8:], '[Pulse00: A0.00]', '[A0.00]')
test_pulses(COMPACT, 'compact', 'T0, T1'.ljust(13) + 'X.      ' + PULSES[8:], '', '[E0.00]')
alarms()
xw()
signal_groups()
output_pairs()
type_list()
presets()
