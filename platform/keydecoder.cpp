// The key decoder: the key table and the parse functions that read a
// terminal's bytes.
//
// Decoding starts at the first byte not yet used.  ESC starts a sequence:
// one from the table, a CSI (ESC [) or SS3 (ESC O) sequence that the table
// does not list as it stands (most often one with a modifier parameter), a
// key typed with Alt, or the Esc key itself.  Any other byte is a key of
// its own or the first byte of a UTF-8 character.  Between the bracketed
// paste markers every byte is pasted text.
#include "platform/keydecoder.h"

#include <algorithm>
#include <array>

#include "platform/codepage.h"

namespace plat {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";
// A key sequence is never longer than this; a CSI sequence that grows
// longer is noise and is skipped.
constexpr size_t kMaxSequenceBytes = 32;
// The most modifier bytes that an SS3 sequence carries (ESC O 1;5 P).
constexpr size_t kMaxSs3Parameters = 8;

// The PC scan codes of the keys the decoder delivers.
enum Scan : uint16_t {
    kScanEsc = 1,
    kScanBackspace = 14,
    kScanTab = 15,
    kScanEnter = 28,
    kScanSpace = 57,
    kScanF1 = 59,  // F1-F10 are 59-68
    kScanHome = 71,
    kScanUp = 72,
    kScanPgUp = 73,
    kScanLeft = 75,
    kScanRight = 77,
    kScanEnd = 79,
    kScanDown = 80,
    kScanPgDn = 81,
    kScanInsert = 82,
    kScanDelete = 83,
};

constexpr KeyEvent charKey(uint8_t ch, uint16_t scan) {
    KeyEvent k;
    k.ch = ch;
    k.scanCode = scan;
    return k;
}

constexpr KeyEvent ctrlKey(uint8_t ch, uint16_t scan) {
    KeyEvent k = charKey(ch, scan);
    k.ctrl = true;
    return k;
}

// A key of the extended block or a function key: no character.
constexpr KeyEvent extendedKey(uint16_t scan) {
    KeyEvent k;
    k.scanCode = scan;
    k.enhanced = true;
    return k;
}

constexpr KeyEvent functionKey(int n) { return extendedKey(static_cast<uint16_t>(kScanF1 + n - 1)); }

constexpr KeyEvent kEscKey = charKey(27, kScanEsc);
constexpr KeyEvent kBackspaceKey = charKey(8, kScanBackspace);
// Ctrl+Backspace: the character DEL with Ctrl held, as a PC keyboard gives
// it.
constexpr KeyEvent kCtrlBackspaceKey = ctrlKey(0x7F, kScanBackspace);

constexpr KeyEvent shiftTab() {
    KeyEvent k = charKey(9, kScanTab);
    k.shift = true;
    return k;
}

constexpr KeyEvent ctrlExtendedKey(uint16_t scan) {
    KeyEvent k = extendedKey(scan);
    k.ctrl = true;
    return k;
}

// The scan codes of the letter keys A-Z, by the position of the keys on
// the PC keyboard (the US layout: the terminal tells characters, not
// positions).
constexpr std::array<uint16_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                  49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The keys of the control bytes 0-31: Ctrl with a letter for most of them;
// Tab, Enter and Esc are keys of their own.  (^H is Backspace or
// Ctrl+Backspace, which parsePlain decides with DEL.)  A terminal sends
// NUL for Ctrl+Space and 28-31 for Ctrl with \ ] ^ _.
constexpr std::array<KeyEvent, 32> kControlKeys = [] {
    std::array<KeyEvent, 32> keys{};
    keys[0] = ctrlKey(' ', kScanSpace);
    for (int b = 1; b <= 26; ++b) keys[b] = ctrlKey(static_cast<uint8_t>(b), kLetterScan[b - 1]);
    keys[9] = charKey(9, kScanTab);
    keys[13] = charKey(13, kScanEnter);
    keys[27] = kEscKey;
    keys[28] = ctrlKey(28, 43);
    keys[29] = ctrlKey(29, 27);
    keys[30] = ctrlKey(30, 7);
    keys[31] = ctrlKey(31, 12);
    return keys;
}();

// The scan code of a printable ASCII character where the key is plain to
// see: letters, digits and the space bar.  0 for the others.
uint16_t asciiScanCode(uint8_t ch) {
    if (ch >= 'a' && ch <= 'z') return kLetterScan[ch - 'a'];
    if (ch >= 'A' && ch <= 'Z') return kLetterScan[ch - 'A'];
    if (ch >= '1' && ch <= '9') return static_cast<uint16_t>(ch - '1' + 2);
    if (ch == '0') return 11;
    if (ch == ' ') return kScanSpace;
    return 0;
}

// The terminfo capabilities read, with their keys.
struct Capability {
    const char* name;
    KeyEvent key;
};

// Beside the keys of the standard capabilities: back tab (kcbt) and
// xterm's extended names for Ctrl+PgUp and Ctrl+PgDn (kPRV5, kNXT5), which
// rxvt gives its own forms of.
constexpr std::array<Capability, 24> kCapabilities = {{
    {"kf1", functionKey(1)},
    {"kf2", functionKey(2)},
    {"kf3", functionKey(3)},
    {"kf4", functionKey(4)},
    {"kf5", functionKey(5)},
    {"kf6", functionKey(6)},
    {"kf7", functionKey(7)},
    {"kf8", functionKey(8)},
    {"kf9", functionKey(9)},
    {"kf10", functionKey(10)},
    {"khome", extendedKey(kScanHome)},
    {"kend", extendedKey(kScanEnd)},
    {"kpp", extendedKey(kScanPgUp)},
    {"knp", extendedKey(kScanPgDn)},
    {"kich1", extendedKey(kScanInsert)},
    {"kdch1", extendedKey(kScanDelete)},
    {"kcuu1", extendedKey(kScanUp)},
    {"kcud1", extendedKey(kScanDown)},
    {"kcub1", extendedKey(kScanLeft)},
    {"kcuf1", extendedKey(kScanRight)},
    {"kbs", kBackspaceKey},
    {"kcbt", shiftTab()},
    {"kPRV5", ctrlExtendedKey(kScanPgUp)},
    {"kNXT5", ctrlExtendedKey(kScanPgDn)},
}};

constexpr std::array<const char*, kCapabilities.size()> kCapabilityNames = [] {
    std::array<const char*, kCapabilities.size()> names{};
    for (size_t i = 0; i < kCapabilities.size(); ++i) names[i] = kCapabilities[i].name;
    return names;
}();

// The forms that common terminals send, whatever their terminfo entry
// says.  The entries of xterm and tmux name the application-mode forms of
// the cursor keys, Home and End (ESC O A, ESC O H), which these terminals
// send only while the program has switched the keypad to transmit mode;
// ours never does (it reads raw bytes with the terminal library's key
// handling off), so they send the normal-mode forms (ESC [ A, ESC [ H),
// and both are listed.  Many terminals also run under a TERM of another
// terminal whose entry does not match their keys.
struct Form {
    std::string_view bytes;
    KeyEvent key;
};

constexpr Form kCommonForms[] = {
    // F1-F4: xterm, VT220 and tmux.
    {"\x1bOP", functionKey(1)},
    {"\x1bOQ", functionKey(2)},
    {"\x1bOR", functionKey(3)},
    {"\x1bOS", functionKey(4)},
    // F1-F5: older xterm versions and rxvt.
    {"\x1b[11~", functionKey(1)},
    {"\x1b[12~", functionKey(2)},
    {"\x1b[13~", functionKey(3)},
    {"\x1b[14~", functionKey(4)},
    {"\x1b[15~", functionKey(5)},
    // F6-F10: all of them (F5 too for xterm, VT220 and tmux).
    {"\x1b[17~", functionKey(6)},
    {"\x1b[18~", functionKey(7)},
    {"\x1b[19~", functionKey(8)},
    {"\x1b[20~", functionKey(9)},
    {"\x1b[21~", functionKey(10)},
    // F1-F5: the Linux console.
    {"\x1b[[A", functionKey(1)},
    {"\x1b[[B", functionKey(2)},
    {"\x1b[[C", functionKey(3)},
    {"\x1b[[D", functionKey(4)},
    {"\x1b[[E", functionKey(5)},
    // Cursor keys, normal and application mode.
    {"\x1b[A", extendedKey(kScanUp)},
    {"\x1b[B", extendedKey(kScanDown)},
    {"\x1b[C", extendedKey(kScanRight)},
    {"\x1b[D", extendedKey(kScanLeft)},
    {"\x1bOA", extendedKey(kScanUp)},
    {"\x1bOB", extendedKey(kScanDown)},
    {"\x1bOC", extendedKey(kScanRight)},
    {"\x1bOD", extendedKey(kScanLeft)},
    // Home and End: xterm in both modes; VT220 (Find, Select), tmux and the
    // Linux console; rxvt.
    {"\x1b[H", extendedKey(kScanHome)},
    {"\x1b[F", extendedKey(kScanEnd)},
    {"\x1bOH", extendedKey(kScanHome)},
    {"\x1bOF", extendedKey(kScanEnd)},
    {"\x1b[1~", extendedKey(kScanHome)},
    {"\x1b[4~", extendedKey(kScanEnd)},
    {"\x1b[7~", extendedKey(kScanHome)},
    {"\x1b[8~", extendedKey(kScanEnd)},
    // The keys above the cursor keys: all of them.
    {"\x1b[2~", extendedKey(kScanInsert)},
    {"\x1b[3~", extendedKey(kScanDelete)},
    {"\x1b[5~", extendedKey(kScanPgUp)},
    {"\x1b[6~", extendedKey(kScanPgDn)},
    // Shift+Tab (back tab).
    {"\x1b[Z", shiftTab()},
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool isFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

// The numbers of a parameter string "n;m;...": digits and semicolons only
// (private markers and sub-parameters make it one the decoder does not
// know), at most three numbers, an empty one -1.
bool parseNumbers(std::string_view body, std::array<int, 3>& numbers, size_t& count) {
    count = 0;
    if (body.empty()) return true;
    int value = -1;
    for (char c : body) {
        if (c == ';') {
            if (count + 1 >= numbers.size()) return false;
            numbers[count++] = value;
            value = -1;
        } else if (isDigit(c)) {
            value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), 99999);
        } else {
            return false;
        }
    }
    numbers[count++] = value;
    return true;
}

// Line ends of every kind (CR LF, LF, CR) become CR LF, the program's own.
std::string withCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::span<const char* const> terminfoKeyNames() { return kCapabilityNames; }

KeyTable buildKeyTable(const TerminfoKeys& terminfo) {
    KeyTable table;
    auto addCapability = [&](const Capability& c) {
        const auto found = terminfo.find(c.name);
        if (found == terminfo.end()) return;
        const std::string& bytes = found->second;
        // Only sequences that start with ESC: an entry of a single byte (^H
        // or DEL for kbs, ^H or LF for an arrow on old terminals) would take
        // that byte from its own key.  A longer sequence ends in a final
        // byte; an entry that does not is damaged and would cut longer
        // sequences short.  ESC and one byte is whole (the Linux console's
        // back tab is ESC ^I), unless that byte begins a CSI or SS3
        // sequence.  The paste markers, and what starts them, are the
        // decoder's.
        if (bytes.size() < 2 || bytes.size() > kMaxSequenceBytes || bytes[0] != kEsc) return;
        if (bytes.size() == 2 ? bytes[1] == '[' || bytes[1] == 'O' || bytes[1] == kEsc : !isFinalByte(bytes.back()))
            return;
        if (kPasteStart.starts_with(bytes) || bytes == kPasteEnd) return;
        table.keys.emplace(bytes, c.key);
    };
    for (const Capability& c : kCapabilities) addCapability(c);
    // The terminal's own word comes first: a common form takes only the
    // sequences it leaves free.
    for (const Form& f : kCommonForms) table.keys.emplace(std::string(f.bytes), f.key);
    const auto backspace = terminfo.find("kbs");
    if (backspace != terminfo.end() && backspace->second == "\x08") table.backspaceByte = 0x08;
    return table;
}

KeyDecoder::KeyDecoder(const KeyTable& table) : table_(table) {}

void KeyDecoder::reset() {
    held_.clear();
    inPaste_ = false;
    skippingCsi_ = false;
    paste_.clear();
    events_.clear();
}

bool KeyDecoder::overdue(uint64_t nowMs) const {
    const uint64_t elapsed = nowMs > lastBytesMs_ ? nowMs - lastBytesMs_ : 0;
    return elapsed >= static_cast<uint64_t>(inPaste_ ? kPasteIdleMs : kEscTimeoutMs);
}

void KeyDecoder::feed(const uint8_t* data, size_t length, uint64_t nowMs) {
    const bool waiting = !held_.empty() || inPaste_ || skippingCsi_;
    if (waiting && overdue(nowMs)) decode(true);
    if (data == nullptr || length == 0) return;
    held_.append(reinterpret_cast<const char*>(data), length);
    lastBytesMs_ = nowMs;
    decode(false);
}

bool KeyDecoder::next(InputEvent& event, uint64_t nowMs) {
    const bool waiting = !held_.empty() || inPaste_ || skippingCsi_;
    if (events_.empty() && waiting && overdue(nowMs)) decode(true);
    if (events_.empty()) return false;
    event = std::move(events_.front());
    events_.pop_front();
    return true;
}

int KeyDecoder::msUntilTimeout(uint64_t nowMs) const {
    if (!events_.empty()) return 0;
    if (held_.empty() && !inPaste_ && !skippingCsi_) return -1;
    const uint64_t limit = static_cast<uint64_t>(inPaste_ ? kPasteIdleMs : kEscTimeoutMs);
    const uint64_t elapsed = nowMs > lastBytesMs_ ? nowMs - lastBytesMs_ : 0;
    return elapsed >= limit ? 0 : static_cast<int>(limit - elapsed);
}

// Makes events of the held bytes as far as they go.  When `overdue`, no
// more bytes came in time: a lone ESC is the Esc key, pasted text ends
// where it is, and the start of any other sequence is dropped.
void KeyDecoder::decode(bool overdue) {
    size_t pos = 0;
    while (pos < held_.size()) {
        const std::string_view rest = std::string_view(held_).substr(pos);
        if (skippingCsi_) {
            pos += skipCsi(rest);
            continue;
        }
        size_t used = inPaste_ ? takePaste(rest, overdue) : parseKey(rest, overdue);
        if (used == 0) {
            if (!overdue) break;
            used = rest.size();
        }
        pos += used;
    }
    held_.erase(0, pos);
    if (overdue) {
        if (inPaste_) finishPaste();
        skippingCsi_ = false;
    }
}

// Bytes outside pasted text start here.  An ESC alone waits for what may
// follow it and is the Esc key once its time is up; an ESC sequence from
// the table is its key; a sequence that may still grow into one waits.
// What is left goes to the parse functions for ESC and for single keys.
size_t KeyDecoder::parseKey(std::string_view bytes, bool overdue) {
    if (bytes[0] != kEsc) return parsePlain(bytes, false);
    if (bytes.size() == 1) {
        if (!overdue) return 0;
        pushKey(kEscKey);
        return 1;
    }
    const KeyEvent* key = nullptr;
    size_t matched = 0;
    bool mayGrow = false;
    for (const auto& [sequence, entry] : table_.keys) {
        if (bytes.starts_with(sequence)) {
            if (sequence.size() > matched) {
                matched = sequence.size();
                key = &entry;
            }
        } else if (sequence.size() > bytes.size() && std::string_view(sequence).starts_with(bytes)) {
            mayGrow = true;
        }
    }
    if (key != nullptr) {
        pushKey(*key);
        return matched;
    }
    if (mayGrow && !overdue) return 0;
    return parseEscape(bytes);
}

// ESC and at least one more byte have been read, and the table knows no
// sequence they start.  '[' begins a CSI sequence and 'O' an SS3 sequence;
// a second ESC makes the first one the Esc key and begins anew; any other
// byte is a key typed with Alt.
size_t KeyDecoder::parseEscape(std::string_view bytes) {
    switch (bytes[1]) {
        case '[': return parseCsi(bytes);
        case 'O': return parseSs3(bytes);
        case kEsc: pushKey(kEscKey); return 1;
        default: {
            const size_t used = parsePlain(bytes.substr(1), true);
            return used == 0 ? 0 : used + 1;
        }
    }
}

// ESC [ has been read.  Accepts parameter bytes (0x30-0x3F) and
// intermediate bytes (0x20-0x2F) up to one final byte (0x40-0x7E), which
// ends the sequence.  A byte of none of these kinds breaks it off: the
// bytes before it are dropped and it is read anew.  The Linux console sends
// F1-F5 as ESC [ [ A-E, with '[' where a final byte would be; the table
// holds those, and any other ESC [ [ x is dropped as four bytes.
size_t KeyDecoder::parseCsi(std::string_view bytes) {
    if (bytes.size() < 3) return 0;
    if (bytes[2] == '[') {
        if (bytes.size() < 4) return 0;
        return isFinalByte(bytes[3]) ? 4 : 3;
    }
    size_t i = 2;
    while (i < bytes.size() && (isParameterByte(bytes[i]) || isIntermediateByte(bytes[i]))) ++i;
    if (i == bytes.size()) {
        if (i < kMaxSequenceBytes) return 0;
        skippingCsi_ = true;
        return i;
    }
    if (!isFinalByte(bytes[i])) return i;
    interpretCsi(bytes.substr(2, i - 2), bytes[i]);
    return i + 1;
}

// A whole CSI sequence that the table does not list as it stands, with its
// parameter and intermediate bytes in body.  Known are the paste start
// marker ESC [ 200 ~, ESC [ n ; m ~ (the key ESC [ n ~ with the modifiers
// m) and ESC [ 1 ; m X (the key ESC [ X, or ESC O X for F1-F4, with the
// modifiers m).  Others are dropped: answers to queries, mouse and focus
// reports, keys this program has no use for.
void KeyDecoder::interpretCsi(std::string_view body, char finalByte) {
    std::array<int, 3> n{};
    size_t count = 0;
    if (!parseNumbers(body, n, count) || count == 0) return;
    if (finalByte == '~') {
        if (n[0] < 0) return;
        if (count == 1 && n[0] == 200) {
            inPaste_ = true;
            paste_.clear();
            return;
        }
        if (count > 2) return;
        pushModified("\x1b[" + std::to_string(n[0]) + "~", count == 2 ? n[1] : 1);
        return;
    }
    if (count != 2 || (n[0] != 1 && n[0] != -1) || finalByte < 'A' || finalByte > 'Z') return;
    std::string base = std::string("\x1b[") + finalByte;
    if (table_.keys.find(base) == table_.keys.end()) base = std::string("\x1bO") + finalByte;
    pushModified(base, n[1]);
}

// ESC O has been read: SS3, which terminals send for F1-F4 and, in
// application mode, for the cursor keys.  Accepts one final byte
// (0x40-0x7E), three bytes in all; a control byte or a byte above 0x7E in
// its place breaks the sequence off, and it is read anew.  Some older xterm
// and VTE versions put the modifier between O and the final byte (ESC O 5 P
// or ESC O 1;5 P for Ctrl+F1); the last number before the final byte is
// taken as the modifiers of the key ESC O x.
size_t KeyDecoder::parseSs3(std::string_view bytes) {
    size_t i = 2;
    while (i < bytes.size() && i < 2 + kMaxSs3Parameters && (isDigit(bytes[i]) || bytes[i] == ';')) ++i;
    if (i == bytes.size()) return 0;
    if (!isFinalByte(bytes[i])) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        // Without a modifier, any printable third byte makes three bytes.
        if (i == 2 && b >= 0x20 && b < 0x7F) return 3;
        return i;
    }
    if (i > 2) {
        std::array<int, 3> n{};
        size_t count = 0;
        if (parseNumbers(bytes.substr(2, i - 2), n, count) && count > 0)
            pushModified(std::string("\x1bO") + bytes[i], n[count - 1]);
    }
    return i + 1;
}

// Inside a CSI sequence too long to be one that a key sends: its parameter
// and intermediate bytes are dropped up to and with the final byte.  A
// byte of another kind ends the skipping and is read anew.
size_t KeyDecoder::skipCsi(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size() && (isParameterByte(bytes[i]) || isIntermediateByte(bytes[i]))) ++i;
    if (i < bytes.size()) {
        skippingCsi_ = false;
        if (isFinalByte(bytes[i])) ++i;
    }
    return i;
}

// A byte other than ESC has been read (with alt, one that came after an
// ESC).  Of DEL and ^H, the terminal's Backspace byte is Backspace and the
// other one Ctrl+Backspace (so Ctrl+H, which sends ^H too, is
// Ctrl+Backspace where Backspace sends DEL).  Any other control byte is its
// key from kControlKeys, a printable ASCII byte is its character; a byte above 0x7F starts a UTF-8
// character, which waits for the rest of its bytes and becomes its code
// page 850 byte.  A character the code page lacks is dropped, and so is one
// that is only the glyph of a control byte there: typed, it must not act
// as that control key.
size_t KeyDecoder::parsePlain(std::string_view bytes, bool alt) {
    const auto b = static_cast<uint8_t>(bytes[0]);
    KeyEvent key;
    size_t used = 1;
    if (b == 0x7F || b == 0x08) {
        key = b == table_.backspaceByte ? kBackspaceKey : kCtrlBackspaceKey;
    } else if (b < 0x20) {
        key = kControlKeys[b];
    } else if (b < 0x80) {
        key = charKey(b, asciiScanCode(b));
    } else {
        char32_t codePoint = 0;
        const int length = decodeUtf8(bytes, codePoint);
        if (length == 0) return 0;
        used = static_cast<size_t>(length);
        const int byte = unicodeToCp850(codePoint);
        if (byte < 0x20 || byte == 0x7F) return used;
        key = charKey(static_cast<uint8_t>(byte), 0);
    }
    if (alt) key.alt = true;
    pushKey(key);
    return used;
}

// Inside pasted text: every byte up to the end marker ESC [ 201 ~ belongs
// to it.  The end of the bytes read that may be the start of the marker is
// held back for the next read; when nothing more comes in time, the text
// ends where it is.
size_t KeyDecoder::takePaste(std::string_view bytes, bool overdue) {
    auto add = [this](std::string_view part) {
        const size_t room = kMaxPasteBytes - std::min(kMaxPasteBytes, paste_.size());
        paste_.append(part.substr(0, std::min(room, part.size())));
    };
    const size_t at = bytes.find(kPasteEnd);
    if (at != std::string_view::npos) {
        add(bytes.substr(0, at));
        finishPaste();
        return at + kPasteEnd.size();
    }
    size_t keep = 0;
    if (!overdue) {
        keep = std::min(bytes.size(), kPasteEnd.size() - 1);
        while (keep > 0 && !kPasteEnd.starts_with(bytes.substr(bytes.size() - keep))) --keep;
    }
    add(bytes.substr(0, bytes.size() - keep));
    return bytes.size() - keep;
}

// Queues the key of the table entry base with the modifiers of an xterm
// modifier parameter m: m - 1 is a set of bits, 1 Shift, 2 Alt, 4 Ctrl
// (the Meta bit 8 is left out).  Nothing when the table lacks base.
void KeyDecoder::pushModified(const std::string& base, int modifier) {
    const auto found = table_.keys.find(base);
    if (found == table_.keys.end()) return;
    KeyEvent key = found->second;
    if (modifier >= 2) {
        const int bits = (modifier - 1) & 7;
        if (bits & 1) key.shift = true;
        if (bits & 2) key.alt = true;
        if (bits & 4) key.ctrl = true;
    }
    pushKey(key);
}

void KeyDecoder::pushKey(const KeyEvent& key) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = key;
    e.key.keyDown = true;
    events_.push_back(std::move(e));
}

void KeyDecoder::finishPaste() {
    InputEvent e;
    e.kind = InputEvent::Kind::Paste;
    e.text = utf8ToCp850(withCrLf(paste_));
    events_.push_back(std::move(e));
    paste_.clear();
    inPaste_ = false;
}

}  // namespace plat
