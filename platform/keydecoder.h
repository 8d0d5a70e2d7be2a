// The key decoder: turns the raw bytes a terminal sends into input events.
//
// Which byte sequence stands for which key comes from a table built from
// the terminal's own terminfo key entries, completed by the forms that
// xterm, VT220-like terminals (tmux included) and the Linux console send,
// so that a terminal whose entry is incomplete or wrong still works.  Small
// parse functions take care of what a table cannot list: the modifier
// parameter of xterm's sequences, Alt as a leading ESC, UTF-8 characters,
// sequences cut into several reads, and the text between the bracketed
// paste markers.
//
// The decoder does not read the terminal or the clock itself: the caller
// feeds it bytes with the time they came, and asks for events with the
// time it asks.  That keeps it free of the terminal library and lets tests
// run it on a clock of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace plat {

// A lone ESC waits this long for a following byte before it counts as the
// Esc key; any sequence cut short waits as long for its rest.
constexpr int kEscTimeoutMs = 50;
// Pasted text whose end marker does not come within this time after its
// last byte is delivered as it is.
constexpr int kPasteIdleMs = 500;
// Pasted bytes beyond this many are dropped.
constexpr size_t kMaxPasteBytes = size_t{1} << 20;

// The terminal's key capabilities: terminfo name -> the bytes the key
// sends.  Missing or empty entries are allowed.
using TerminfoKeys = std::map<std::string, std::string>;

// The names of the terminfo capabilities the key table is built from.
std::span<const char* const> terminfoKeyNames();

// Byte sequences and the key each stands for.  Every sequence starts with
// ESC and has at least one byte more; single bytes are keys by fixed rules.
// Of DEL (0x7F) and ^H (0x08), backspaceByte is the one the terminal's
// Backspace key sends; the other is what it sends for Ctrl+Backspace.
struct KeyTable {
    std::map<std::string, KeyEvent, std::less<>> keys;
    uint8_t backspaceByte = 0x7F;
};

// The terminal's own entries first; the common forms fill in what they
// leave out.  Entries that cannot be told apart from ordinary typing are
// left out.  The Backspace byte is ^H when the terminal's kbs entry says
// so, else DEL, which most terminals send.
KeyTable buildKeyTable(const TerminfoKeys& terminfo);

class KeyDecoder {
public:
    explicit KeyDecoder(const KeyTable& table);

    // Takes bytes read from the terminal at nowMs.  Bytes still waiting for
    // the rest of their sequence whose time has run out are decoded for
    // what they are before the new bytes are looked at.
    void feed(const uint8_t* data, size_t length, uint64_t nowMs);
    // The next event, if there is one at nowMs.
    bool next(InputEvent& event, uint64_t nowMs);
    // How many milliseconds after nowMs the bytes held back time out (0:
    // now, or events are waiting); -1 when nothing is held back and only
    // new bytes can bring events.
    int msUntilTimeout(uint64_t nowMs) const;
    // Forgets held bytes, a paste in progress and events not yet taken.
    void reset();

private:
    bool overdue(uint64_t nowMs) const;
    void decode(bool overdue);
    // Each parse function answers the number of bytes it took (an event
    // queued or not), or 0 when the bytes are the start of something
    // longer and more may follow.
    size_t parseKey(std::string_view bytes, bool overdue);
    size_t parseEscape(std::string_view bytes);
    size_t parseCsi(std::string_view bytes);
    size_t parseSs3(std::string_view bytes);
    size_t parsePlain(std::string_view bytes, bool alt);
    size_t skipCsi(std::string_view bytes);
    size_t takePaste(std::string_view bytes, bool overdue);
    void interpretCsi(std::string_view body, char finalByte);
    void pushModified(const std::string& base, int modifier);
    void pushKey(const KeyEvent& key);
    void finishPaste();

    KeyTable table_;
    std::string held_;           // bytes not yet made into events
    uint64_t lastBytesMs_ = 0;   // when bytes last came
    bool inPaste_ = false;
    bool skippingCsi_ = false;   // inside an overlong CSI sequence
    std::string paste_;          // pasted bytes as the terminal sent them
    std::deque<InputEvent> events_;
};

}  // namespace plat
