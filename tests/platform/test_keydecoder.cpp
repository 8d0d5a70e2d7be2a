// Tests of the key decoder: byte sequences as xterm, tmux, VT220-like
// terminals and the Linux console send them, fed in one or several reads on
// a clock of the test's own.

#include "platform/keydecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inputdescribe.h"
#include "terminalkeys.h"

namespace {

using plat::InputEvent;
using plat::KeyDecoder;
using plat::KeyTable;
using plat::TerminfoKeys;
using testing_support::describe;

struct Read {
    uint64_t ms;
    std::string bytes;
};

// Feeds the reads at their times, takes the events after each, and at the
// end those that come once every time-out has passed.
std::vector<std::string> decodeReads(const KeyTable& table, const std::vector<Read>& reads) {
    KeyDecoder decoder(table);
    std::vector<std::string> out;
    InputEvent e;
    uint64_t last = 0;
    for (const Read& r : reads) {
        decoder.feed(reinterpret_cast<const uint8_t*>(r.bytes.data()), r.bytes.size(), r.ms);
        while (decoder.next(e, r.ms)) out.push_back(describe(e));
        last = r.ms;
    }
    while (decoder.next(e, last + 10000)) out.push_back(describe(e));
    EXPECT_EQ(decoder.msUntilTimeout(last + 10000), -1) << "bytes still held";
    return out;
}

// The reads 10 ms apart, well within the Esc time-out.
std::vector<std::string> decodeQuickly(const KeyTable& table, const std::vector<std::string>& parts) {
    std::vector<Read> reads;
    uint64_t ms = 1000;
    for (const std::string& p : parts) reads.push_back({ms += 10, p});
    return decodeReads(table, reads);
}

const KeyTable& commonTable() {
    static const KeyTable table = plat::buildKeyTable({});
    return table;
}

// xterm's own entry, as its terminfo gives it.
const KeyTable& xtermTable() {
    static const KeyTable table = plat::buildKeyTable(testing_support::xtermTerminfoKeys());
    return table;
}

struct Case {
    const char* what;
    std::vector<std::string> reads;
    std::vector<std::string> events;
};

void checkCases(const KeyTable& table, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeQuickly(table, c.reads), c.events);
    }
}

// The function keys, cursor keys and the keys above them, each in the
// forms the common terminals send.  Every one of them comes with character
// 0 and the enhanced flag.
TEST(KeyDecoder, FunctionAndCursorKeysOfCommonTerminals) {
    const std::vector<Case> cases = {
        {"xterm F1-F4", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {"0/59 E", "0/60 E", "0/61 E", "0/62 E"}},
        {"xterm F5-F10",
         {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"},
         {"0/63 E", "0/64 E", "0/65 E", "0/66 E", "0/67 E", "0/68 E"}},
        {"rxvt and old xterm F1-F5",
         {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"},
         {"0/59 E", "0/60 E", "0/61 E", "0/62 E", "0/63 E"}},
        {"Linux console F1-F5",
         {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"},
         {"0/59 E", "0/60 E", "0/61 E", "0/62 E", "0/63 E"}},
        {"cursor keys, normal mode: up down right left",
         {"\x1b[A\x1b[B\x1b[C\x1b[D"},
         {"0/72 E", "0/80 E", "0/77 E", "0/75 E"}},
        {"cursor keys, application mode (xterm, tmux)",
         {"\x1bOA\x1bOB\x1bOC\x1bOD"},
         {"0/72 E", "0/80 E", "0/77 E", "0/75 E"}},
        {"xterm Home and End", {"\x1b[H\x1b[F\x1bOH\x1bOF"}, {"0/71 E", "0/79 E", "0/71 E", "0/79 E"}},
        {"VT220, tmux and Linux console Home and End", {"\x1b[1~\x1b[4~"}, {"0/71 E", "0/79 E"}},
        {"rxvt Home and End", {"\x1b[7~\x1b[8~"}, {"0/71 E", "0/79 E"}},
        {"Insert Delete PgUp PgDn",
         {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"},
         {"0/82 E", "0/83 E", "0/73 E", "0/81 E"}},
    };
    checkCases(commonTable(), cases);
    checkCases(xtermTable(), cases);
}

// xterm's modifier parameter: m - 1 is a set of bits, 1 Shift, 2 Alt,
// 4 Ctrl; the Meta bit 8 is ignored.
TEST(KeyDecoder, ModifierParameters) {
    checkCases(xtermTable(), {
        {"Shift+Up", {"\x1b[1;2A"}, {"0/72 SE"}},
        {"Alt+Down", {"\x1b[1;3B"}, {"0/80 AE"}},
        {"Shift+Alt+Right", {"\x1b[1;4C"}, {"0/77 SAE"}},
        {"Ctrl+Left", {"\x1b[1;5D"}, {"0/75 CE"}},
        {"Shift+Ctrl+Home", {"\x1b[1;6H"}, {"0/71 SCE"}},
        {"Alt+Ctrl+End", {"\x1b[1;7F"}, {"0/79 ACE"}},
        {"Shift+Alt+Ctrl+F1", {"\x1b[1;8P"}, {"0/59 SACE"}},
        {"Shift+F1-F4 (CSI 1;m P-S)", {"\x1b[1;2P\x1b[1;2Q\x1b[1;2R\x1b[1;2S"},
         {"0/59 SE", "0/60 SE", "0/61 SE", "0/62 SE"}},
        {"Shift+F5", {"\x1b[15;2~"}, {"0/63 SE"}},
        {"Ctrl+F10", {"\x1b[21;5~"}, {"0/68 CE"}},
        {"Ctrl+Delete", {"\x1b[3;5~"}, {"0/83 CE"}},
        {"Alt+PgDn", {"\x1b[6;3~"}, {"0/81 AE"}},
        {"Ctrl+F1 with the modifier after O (older xterm)", {"\x1bO5P"}, {"0/59 CE"}},
        {"Shift+F2 with 1;m after O (older VTE)", {"\x1bO1;2Q"}, {"0/60 SE"}},
        {"modifier 1 is none", {"\x1b[1;1A"}, {"0/72 E"}},
        {"Meta bit ignored", {"\x1b[1;9A"}, {"0/72 E"}},
        {"empty first number", {"\x1b[;5A"}, {"0/72 CE"}},
        {"Shift+Tab", {"\x1b[Z"}, {"9/15 S"}},
        {"Shift+Tab with Ctrl", {"\x1b[1;5Z"}, {"9/15 SC"}},
    });
}

// Single bytes: Backspace from DEL and Ctrl+Backspace from ^H, Enter,
// Tab, Ctrl with a letter, printable ASCII with the scan code of its key,
// UTF-8 characters as their code page 850 byte.
TEST(KeyDecoder, SingleKeys) {
    checkCases(xtermTable(), {
        {"Backspace from DEL, Ctrl+Backspace from ^H", {"\x7f\x08"}, {"8/14", "127/14 C"}},
        {"Enter and Tab", {"\r\t"}, {"13/28", "9/15"}},
        {"Ctrl+A, Ctrl+C, Ctrl+J, Ctrl+Z", {"\x01\x03\n\x1a"}, {"1/30 C", "3/46 C", "10/36 C", "26/44 C"}},
        {"Ctrl+Space", {std::string(1, '\0')}, {"32/57 C"}},
        {"Ctrl+\\ and Ctrl+_", {"\x1c\x1f"}, {"28/43 C", "31/12 C"}},
        {"letters, digits, space", {"aZ09 "}, {"97/30", "90/44", "48/11", "57/10", "32/57"}},
        {"other printable ASCII", {"~-"}, {"126/0", "45/0"}},
        {"UTF-8 o tilde and e acute", {"\xC3\xB5\xC3\xA9"}, {"228/0", "130/0"}},
        {"box drawing character", {"\xE2\x94\x80"}, {"196/0"}},
        {"euro sign: not in the code page", {"\xE2\x82\xAC" "a"}, {"97/30"}},
        {"glyph of a control byte is no control key", {"\xE2\x98\xBA" "a"}, {"97/30"}},
        {"broken UTF-8", {"\xFF\xC3" "a\x80" "b"}, {"97/30", "98/48"}},
    });
}

// ESC followed by a key within the time-out is that key with Alt; ESC ESC
// is the Esc key and a new start.
TEST(KeyDecoder, AltAndEsc) {
    checkCases(xtermTable(), {
        {"Alt+p", {"\x1bp"}, {"112/25 A"}},
        {"Alt+P", {"\x1bP"}, {"80/25 A"}},
        {"Alt+1", {"\x1b" "1"}, {"49/2 A"}},
        {"Alt+Backspace", {"\x1b\x7f"}, {"8/14 A"}},
        {"Alt+Enter", {"\x1b\r"}, {"13/28 A"}},
        {"Alt+Ctrl+A", {"\x1b\x01"}, {"1/30 AC"}},
        {"Alt with a UTF-8 character", {"\x1b\xC3\xA9"}, {"130/0 A"}},
        {"Alt+p split after ESC", {"\x1b", "p"}, {"112/25 A"}},
        {"lone ESC at the end", {"a\x1b"}, {"97/30", "27/1"}},
        {"ESC ESC", {"\x1b\x1b"}, {"27/1", "27/1"}},
        {"ESC ESC p: Esc, then Alt+p", {"\x1b\x1bp"}, {"27/1", "112/25 A"}},
        {"ESC then an arrow key", {"\x1b\x1b[A"}, {"27/1", "0/72 E"}},
    });
}

// Sequences the decoder does not know, and broken ones, are taken whole
// and give nothing; what follows them is read as usual.
TEST(KeyDecoder, UnknownAndBrokenSequencesAreSwallowed) {
    checkCases(xtermTable(), {
        {"unknown ~ key (F11)", {"\x1b[23~x"}, {"120/45"}},
        {"unknown number", {"\x1b[99~x"}, {"120/45"}},
        {"unknown final byte", {"\x1b[1;5Xx"}, {"120/45"}},
        {"device attributes answer", {"\x1b[?1;2cx"}, {"120/45"}},
        {"mouse report", {"\x1b[<0;10;5Mx"}, {"120/45"}},
        {"focus report", {"\x1b[Ix"}, {"120/45"}},
        {"intermediate byte", {"\x1b[1 qx"}, {"120/45"}},
        {"sub-parameters", {"\x1b[1:5Ax"}, {"120/45"}},
        {"too many numbers", {"\x1b[27;5;9~x"}, {"120/45"}},
        {"paste end without start", {"\x1b[201~x"}, {"120/45"}},
        {"unknown SS3", {"\x1bOzx"}, {"120/45"}},
        {"SS3 with a blank", {"\x1bO x"}, {"120/45"}},
        {"unknown Linux console form", {"\x1b[[Zx"}, {"120/45"}},
        {"CSI broken by ESC", {"\x1b[1;\x1b[A"}, {"0/72 E"}},
        {"CSI broken by a control byte", {"\x1b[12\x01"}, {"1/30 C"}},
        {"SS3 broken by a control byte", {"\x1bO\x01"}, {"1/30 C"}},
        {"SS3 broken by DEL", {"\x1bO\x7f"}, {"8/14"}},
        {"overlong CSI", {"\x1b[" + std::string(100, '1') + "~x"}, {"120/45"}},
        {"overlong CSI over two reads",
         {"\x1b[" + std::string(40, ';'), std::string(40, '2') + "~x"},
         {"120/45"}},
        {"overlong CSI broken by a control byte",
         {"\x1b[" + std::string(40, '1'), "\ty"},
         {"9/15", "121/21"}},
    });
}

// A sequence cut into several reads is put together again.
TEST(KeyDecoder, SequencesSplitAcrossReads) {
    checkCases(xtermTable(), {
        {"CSI byte by byte", {"\x1b", "[", "1", ";", "5", "D"}, {"0/75 CE"}},
        {"SS3", {"\x1bO", "P"}, {"0/59 E"}},
        {"Linux console F1", {"\x1b[", "[", "A"}, {"0/59 E"}},
        {"F10", {"\x1b[2", "1~"}, {"0/68 E"}},
        {"UTF-8 character", {"\xC3", "\xB5"}, {"228/0"}},
        {"three-byte character", {"\xE2", "\x94", "\x80"}, {"196/0"}},
        {"keys around a split", {"ab\x1b[", "Acd"}, {"97/30", "98/48", "0/72 E", "99/46", "100/32"}},
    });
}

// ESC waits kEscTimeoutMs (50 ms) for a following byte: 'x' 49 ms after it
// is Alt+x, 51 ms after it Esc and then x.  Other sequences cut short wait
// as long and are then dropped.
TEST(KeyDecoder, EscTimeout) {
    static_assert(plat::kEscTimeoutMs == 50);
    struct Timed {
        const char* what;
        std::vector<Read> reads;
        std::vector<std::string> events;
    };
    const std::vector<Timed> cases = {
        {"x at 49 ms", {{0, "\x1b"}, {49, "x"}}, {"120/45 A"}},
        {"x at 51 ms", {{0, "\x1b"}, {51, "x"}}, {"27/1", "120/45"}},
        {"partial CSI, rest at 51 ms", {{0, "\x1b[1"}, {51, ";5D"}}, {"59/0", "53/6", "68/32"}},
        {"partial CSI, rest at 49 ms", {{0, "\x1b[1"}, {49, ";5D"}}, {"0/75 CE"}},
        {"partial UTF-8, rest at 51 ms", {{0, "\xC3"}, {51, "\xB5" "a"}}, {"97/30"}},
        {"ESC O, rest at 51 ms", {{0, "\x1bO"}, {51, "P"}}, {"80/25"}},
        {"waits from the last byte", {{0, "\x1b["}, {40, "1;"}, {80, "5D"}}, {"0/75 CE"}},
    };
    for (const Timed& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeReads(xtermTable(), c.reads), c.events);
    }
}

// What the decoder tells its caller about waiting: nothing held, no
// time-out; a lone ESC comes out as Esc once its time is up, not before.
TEST(KeyDecoder, TellsHowLongToWait) {
    KeyDecoder decoder(xtermTable());
    InputEvent e;
    EXPECT_EQ(decoder.msUntilTimeout(100), -1);
    const uint8_t esc = 0x1b;
    decoder.feed(&esc, 1, 100);
    EXPECT_EQ(decoder.msUntilTimeout(100), 50);
    EXPECT_EQ(decoder.msUntilTimeout(130), 20);
    EXPECT_FALSE(decoder.next(e, 149));
    EXPECT_EQ(decoder.msUntilTimeout(150), 0);
    ASSERT_TRUE(decoder.next(e, 150));
    EXPECT_EQ(describe(e), "27/1");
    EXPECT_EQ(decoder.msUntilTimeout(150), -1);

    const std::string keys = "ab";
    decoder.feed(reinterpret_cast<const uint8_t*>(keys.data()), keys.size(), 200);
    EXPECT_EQ(decoder.msUntilTimeout(200), 0);  // events wait
    decoder.reset();
    EXPECT_FALSE(decoder.next(e, 200));
    EXPECT_EQ(decoder.msUntilTimeout(200), -1);
}

// Bracketed paste: one event with the text in code page 850 and every
// line end as CR LF, also when the text and its markers are cut into
// several reads; control bytes and sequences inside stay text.
TEST(KeyDecoder, Paste) {
    checkCases(xtermTable(), {
        {"line ends of all kinds", {"\x1b[200~a\r\nb\nc\rd\x1b[201~"}, {"paste:a\r\nb\r\nc\r\nd"}},
        {"split across reads",
         {"x\x1b[20", "0~ab\xC3", "\xB5\r", "\nc\n", "d\r", "e\x1b[2", "01", "~y"},
         {"120/45", "paste:ab\xE4\r\nc\r\nd\r\ne", "121/21"}},
        {"Ctrl+C and ESC sequences inside",
         {"\x1b[200~a\x03" "b\x1b[Ac\x1b[201~"},
         {"paste:a\x03" "b\x1b[Ac"}},
        {"characters the code page lacks", {"\x1b[200~\xE2\x82\xAC!\x1b[201~"}, {"paste:?!"}},
        {"empty", {"\x1b[200~\x1b[201~"}, {"paste:"}},
        {"keys after it", {"\x1b[200~q\x1b[201~\x1bOP"}, {"paste:q", "0/59 E"}},
    });
}

// Pasted text whose end marker does not come is delivered once no byte has
// come for kPasteIdleMs, with what may have been the start of the marker.
TEST(KeyDecoder, PasteWithoutEndMarker) {
    const auto fed = [](KeyDecoder& d, const std::string& bytes, uint64_t ms) {
        d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), ms);
    };
    KeyDecoder decoder(xtermTable());
    InputEvent e;
    fed(decoder, "\x1b[200~ab", 0);
    fed(decoder, "c\x1b[20", 300);
    EXPECT_FALSE(decoder.next(e, 300 + plat::kPasteIdleMs - 1));
    EXPECT_EQ(decoder.msUntilTimeout(300), plat::kPasteIdleMs);
    ASSERT_TRUE(decoder.next(e, 300 + plat::kPasteIdleMs));
    EXPECT_EQ(describe(e), "paste:abc\x1b[20");

    // Bytes that come after the idle time are keys again, whether or not
    // the pasted text was taken in between.
    fed(decoder, "\x1b[200~z", 2000);
    fed(decoder, "x", 2000 + plat::kPasteIdleMs);
    std::vector<std::string> events;
    while (decoder.next(e, 2000 + plat::kPasteIdleMs)) events.push_back(describe(e));
    EXPECT_EQ(events, (std::vector<std::string>{"paste:z", "120/45"}));
}

// Pasted text beyond kMaxPasteBytes is dropped; the marker still ends it.
TEST(KeyDecoder, PasteSizeLimit) {
    std::string chunk(64 * 1024, 'a');
    std::vector<std::string> reads = {"\x1b[200~"};
    for (size_t done = 0; done <= plat::kMaxPasteBytes; done += chunk.size()) reads.push_back(chunk);
    reads.push_back("\x1b[201~q");
    const std::vector<std::string> events = decodeQuickly(xtermTable(), reads);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "paste:" + std::string(plat::kMaxPasteBytes, 'a'));
    EXPECT_EQ(events[1], "113/16");
}

// The table holds the terminal's own entries: a terminal whose F1, Insert
// and PgUp send ESC [ M, ESC [ L and ESC [ I gets those keys, with xterm's
// modifiers, and the common forms as well; so does one whose Up is ESC A
// (no Alt+A there) or whose F6 is an ESC sequence of neither CSI nor SS3
// form, which waits for its rest like any other.  Entries that cannot be
// told from typing or that are the paste markers are left out.
TEST(KeyDecoder, TableFromTheTerminalsEntries) {
    const TerminfoKeys entries = {
        // Keys of the terminal's own.
        {"kf1", "\x1b[M"},
        {"kich1", "\x1b[L"},
        {"kpp", "\x1b[I"},
        {"knp", "\x1b[G"},
        {"kcuu1", "\x1b" "A"},
        {"kf6", "\x1b" "ab"},
        // Entries left out: single bytes, empty, a lone ESC, no ESC, the
        // paste marker, sequences without their final byte.
        {"kdch1", "\x7f"},
        {"kcud1", "\n"},
        {"kf2", ""},
        {"kf3", "\x1b"},
        {"kf4", "x"},
        {"kf5", "\x1b[200~"},
        {"kf7", "\x1b[1"},
        {"kf8", "\x1b["},
    };
    const KeyTable table = plat::buildKeyTable(entries);
    checkCases(table, {
        {"the terminal's own", {"\x1b[M\x1b[L\x1b[I\x1b[G"}, {"0/59 E", "0/82 E", "0/73 E", "0/81 E"}},
        {"with a modifier", {"\x1b[1;2M"}, {"0/59 SE"}},
        {"two-byte entry", {"\x1b" "A"}, {"0/72 E"}},
        {"entry of ESC and two letters, split", {"\x1b" "a", "b"}, {"0/64 E"}},
        {"start of that entry alone is Alt+a", {"\x1b" "a"}, {"97/30 A"}},
        {"common forms beside them", {"\x1bOP\x1b[3~\x1b[15~"}, {"0/59 E", "0/83 E", "0/63 E"}},
        {"single bytes keep their meaning", {"\x7f\n"}, {"8/14", "10/36 C"}},
        {"lone ESC is no key of the table", {"\x1b"}, {"27/1"}},
        {"x is a letter", {"x"}, {"120/45"}},
        {"paste marker stays the marker", {"\x1b[200~t\x1b[201~"}, {"paste:t"}},
        {"no entry cuts a sequence short", {"\x1b[1;5D"}, {"0/75 CE"}},
    });
    // Without those entries the same bytes are no keys.
    checkCases(commonTable(), {{"unknown elsewhere", {"\x1b[M\x1b[L"}, {}}});
}

// Back tab and Ctrl with PgUp and PgDn from the terminal's own entries
// where they differ from xterm's forms: the Linux console's back tab is
// ESC ^I (without the entry Alt+Tab), rxvt's Ctrl+PgUp and Ctrl+PgDn end
// in '^'.  xterm's forms come with their modifiers from any entry.
TEST(KeyDecoder, BackTabAndCtrlPageKeysFromTheTerminalsEntries) {
    checkCases(plat::buildKeyTable({{"kcbt", "\x1b\t"}}), {{"Linux console back tab", {"\x1b\t"}, {"9/15 S"}}});
    checkCases(commonTable(), {{"ESC ^I without the entry", {"\x1b\t"}, {"9/15 A"}}});
    checkCases(plat::buildKeyTable({{"kcbt", "\x1b[Z"}, {"kPRV5", "\x1b[5^"}, {"kNXT5", "\x1b[6^"}}),
               {{"rxvt back tab, Ctrl+PgUp, Ctrl+PgDn", {"\x1b[Z\x1b[5^\x1b[6^"}, {"9/15 S", "0/73 CE", "0/81 CE"}}});
    const std::vector<Case> xtermForms = {
        {"back tab, Ctrl+PgUp, Ctrl+PgDn, Shift+F10", {"\x1b[Z\x1b[5;5~\x1b[6;5~\x1b[21;2~"},
         {"9/15 S", "0/73 CE", "0/81 CE", "0/68 SE"}},
    };
    checkCases(xtermTable(), xtermForms);
    checkCases(commonTable(), xtermForms);
}

// Of DEL and ^H, the byte that the terminal's Backspace sends (its kbs
// entry) is Backspace, and the other one is Ctrl+Backspace, which the
// terminal sends for it: DEL for Backspace and ^H for Ctrl+Backspace in
// xterm, tmux and the Linux console, the other way round in VT220-like
// terminals.  Ctrl+H sends ^H as well.  Without a usable entry DEL is
// Backspace.  After an ESC either key has Alt too.
TEST(KeyDecoder, BackspaceAndCtrlBackspaceFollowTheTerminalsBackspace) {
    const struct {
        const char* what;
        TerminfoKeys entries;
        std::vector<std::string> events;  // of DEL, ^H, ESC DEL, ESC ^H
    } cases[] = {
        {"Backspace sends DEL", {{"kbs", "\x7f"}}, {"8/14", "127/14 C", "8/14 A", "127/14 AC"}},
        {"Backspace sends ^H", {{"kbs", "\x08"}}, {"127/14 C", "8/14", "127/14 AC", "8/14 A"}},
        {"no entry", {}, {"8/14", "127/14 C", "8/14 A", "127/14 AC"}},
        {"empty entry", {{"kbs", ""}}, {"8/14", "127/14 C", "8/14 A", "127/14 AC"}},
        {"entry of another byte", {{"kbs", "\x01"}}, {"8/14", "127/14 C", "8/14 A", "127/14 AC"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeQuickly(plat::buildKeyTable(c.entries), {"\x7f\x08\x1b\x7f\x1b\x08"}), c.events);
    }
    // Ctrl+H is the ^H of Ctrl+Backspace, where the terminal's Backspace
    // sends DEL; the other control bytes keep their keys.
    checkCases(xtermTable(), {{"Ctrl+G, Ctrl+H, Ctrl+I", {"\x07\x08\x09"}, {"7/34 C", "127/14 C", "9/15"}}});
}

// The capabilities read from the terminal's entry.
TEST(KeyDecoder, TerminfoNames) {
    std::vector<std::string> names(plat::terminfoKeyNames().begin(), plat::terminfoKeyNames().end());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {"kNXT5", "kPRV5", "kbs",  "kcbt",  "kcub1", "kcud1",
                                         "kcuf1", "kcuu1", "kdch1", "kend", "kf1",   "kf10",
                                         "kf2",   "kf3",   "kf4",   "kf5",  "kf6",   "kf7",
                                         "kf8",   "kf9",   "khome", "kich1", "knp",  "kpp"};
    EXPECT_EQ(names, expected);
}

// No byte sequence makes the decoder fail: every byte value after every
// prefix that starts a sequence, in one read and split, leaves nothing
// held once the time-outs have passed.
TEST(KeyDecoder, AnyBytesAreSafe) {
    const std::vector<std::string> prefixes = {"",        "\x1b",     "\x1b[",     "\x1b[1;",  "\x1bO",
                                               "\x1b[[",  "\x1bO1;",  "\xC3",      "\xE2\x94", "\x1b\xC3",
                                               "\x1b[200~", "\x1b[200~\x1b[20"};
    for (const std::string& prefix : prefixes) {
        for (int b = 0; b < 256; ++b) {
            const std::string bytes = prefix + static_cast<char>(b) + "\x1b[201~z";
            SCOPED_TRACE(testing::PrintToString(bytes));
            decodeQuickly(xtermTable(), {bytes});
            decodeQuickly(xtermTable(), {prefix, std::string(1, static_cast<char>(b)), "z"});
        }
    }
}

}  // namespace
