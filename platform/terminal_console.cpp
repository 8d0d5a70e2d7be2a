// The console on a real terminal.
//
// The program's screen is a buffer of cells kept here; every call that
// changes cells draws only the cells that changed into ncurses' window
// (stdscr) and goes no further.  The terminal is brought up to date, with
// only what differs from what it shows, at these moments:
//   - when the program is about to wait for input (readInput() with a time
//     other than 0 that finds no input at hand, and so the message box);
//   - while the program works without waiting, at most every
//     kScreenUpdateIntervalMs: each drawing call and each look at the input
//     (readInput() with time 0) checks whether that much time has passed
//     since the terminal was last up to date and something has changed
//     since, so a progress window still moves;
//   - before the screen closes (closeScreen(), restoreTerminal(), the
//     destructor and so the end of the process);
//   - when the program asks for it (showNow()), for a change that must be
//     seen before work that neither draws nor reads input: at once the
//     first time after a wait for input; asked again before the next wait
//     (a prompt for each block of a long operation), at the pace of a long
//     operation, at most every kScreenUpdateIntervalMs.
// So a screen change of many drawing calls, such as a menu moving its
// highlight, reaches the terminal as one update.  The time is the platform
// layer's monotonic clock (system.h), which tests can set.
//
// Input is read as the terminal's raw bytes from standard input and made
// into events by the key decoder (keydecoder.h), whose table comes from the
// terminal's terminfo entry.
//
// The terminal is put back on every way out: closeScreen() and
// restoreTerminal() in the ordinary course, the destructor, and an
// async-signal-safe emergency restore (registered with the process layer)
// for the signals that end the process.  The emergency restore only writes
// the fixed sequence that puts the terminal back: changes not yet sent are
// dropped there, as bringing them out would take ncurses, which a signal
// handler must not call (it may have interrupted ncurses itself).  Only one
// TerminalConsole holds the terminal at a time.
// Functions, not macros: curses' macros (clear(), erase(), ...) would
// rewrite member calls of the same names.
#define NCURSES_NOMACROS 1
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include "platform/terminal_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "platform/codepage.h"
#include "platform/keydecoder.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/terminal_colors.h"

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPasteModeOn = "\033[?2004h";
constexpr const char* kPasteModeOff = "\033[?2004l";

// Writes all of data, going on after interruptions.  Async-signal-safe.
void writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
}

void writeAll(int fd, std::string_view text) { writeAll(fd, text.data(), text.size()); }

// A terminfo string capability without its padding marks ("$<5>"), or
// empty when the terminal has none.
std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    std::string out;
    for (const char* p = value; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = std::strchr(p, '>');
            if (close != nullptr) {
                p = close;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

// The milliseconds of the monotonic clock, the key decoder's time.
uint64_t clockMs() {
    const auto since = Clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// The key table of the terminal that ncurses has set up: its terminfo key
// entries and the common forms.
KeyTable terminalKeyTable() {
    TerminfoKeys keys;
    for (const char* name : terminfoKeyNames()) keys[name] = capability(name);
    return buildKeyTable(keys);
}

bool sameTermios(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

uint32_t modeOf(const termios& t) {
    uint32_t mode = 0;
    if (t.c_lflag & ICANON) mode |= kLineInput;
    if (t.c_lflag & ECHO) mode |= kEchoInput;
    if (t.c_lflag & ISIG) mode |= kProcessedInput;
    return mode;
}

constexpr uint32_t kModeBits = kProcessedInput | kLineInput | kEchoInput;

bool localeIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// --- the emergency restore ---
// Everything it reads is set up before the flag that enables that part is
// set, and it only calls tcsetattr() and write().
struct EmergencyState {
    termios original{};
    int inFd = STDIN_FILENO;
    int outFd = STDOUT_FILENO;
    char sequence[512] = {};
    size_t length = 0;
    std::atomic<bool> termiosChanged{false};
    std::atomic<bool> screenOpen{false};
    std::atomic<const void*> owner{nullptr};
};
EmergencyState g_emergency;

void emergencyRestore() {
    if (g_emergency.screenOpen.load())
        writeAll(g_emergency.outFd, g_emergency.sequence, g_emergency.length);
    if (g_emergency.termiosChanged.load()) tcsetattr(g_emergency.inFd, TCSANOW, &g_emergency.original);
}

// --- size changes ---
// SIGWINCH writes a byte into a pipe that readInput() polls beside the
// terminal when it waits, so a change that comes just before the wait is
// not missed, and sets a flag that a look at the input (no time given)
// reads instead.  The terminal's size is asked only when either says it
// changed: a look with nothing there costs one poll of the terminal, and
// only the first look of a tick of the coarse clock takes even that.
int g_winchPipe[2] = {-1, -1};
std::atomic<bool> g_winchSeen{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onWinch(int) {
    const int savedErrno = errno;
    g_winchSeen.store(true);
    if (g_winchPipe[1] >= 0) {
        const char c = 0;
        ssize_t n = ::write(g_winchPipe[1], &c, 1);
        (void)n;  // a full pipe already holds the news
    }
    errno = savedErrno;
}

bool openWinchPipe() {
    if (g_winchPipe[0] >= 0) return true;
    return ::pipe2(g_winchPipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

void drainWinchPipe() {
    char buf[64];
    while (g_winchPipe[0] >= 0 && ::read(g_winchPipe[0], buf, sizeof buf) > 0) {
    }
}

// Splits a message into lines no wider than width: at line feeds, then
// between words, and inside a word that is wider than a line.
std::vector<std::string> wrapText(std::string_view text, size_t width) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string_view para = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        std::string line;
        size_t pos = 0;
        while (pos <= para.size()) {
            size_t wordEnd = std::min(para.find(' ', pos), para.size());
            std::string_view word = para.substr(pos, wordEnd - pos);
            pos = wordEnd + 1;
            if (word.empty()) continue;
            while (word.size() > width) {
                if (!line.empty()) lines.push_back(std::move(line));
                line.clear();
                lines.emplace_back(word.substr(0, width));
                word.remove_prefix(width);
            }
            if (word.empty()) continue;
            if (!line.empty() && line.size() + 1 + word.size() > width) {
                lines.push_back(std::move(line));
                line.clear();
            }
            if (!line.empty()) line += ' ';
            line.append(word);
        }
        lines.push_back(std::move(line));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

struct TerminalConsole::Impl {
    int inFd = STDIN_FILENO;
    int outFd = STDOUT_FILENO;
    int error = kErrNone;

    // The input mode: the terminal's settings when the console was made,
    // the mode they stood for, and the mode last set through setInputMode.
    bool haveOriginal = false;
    termios original{};
    uint32_t startMode = 0;
    bool modeSet = false;
    uint32_t mode = 0;

    // The screen.
    SCREEN* screen = nullptr;
    bool open = false;
    bool utf8 = true;
    int colorCount = 0;
    std::array<short, 17 * 17> pairs{};  // (fg + 1, bg + 1) -> colour pair, 0: none yet
    short nextPair = 1;
    tcflag_t screenOflag = 0;  // the output flags ncurses draws with
    std::string afterClose;    // colours reset and cursor shown, sent after endwin
    struct sigaction oldWinch {};
    bool winchInstalled = false;
    int termCols = 0, termRows = 0;  // the terminal's size as ncurses knows it

    int16_t cols = 0, rows = 0;
    int16_t windowRight = 0, windowBottom = 0;
    std::vector<Cell> cells;
    uint8_t attribute = 7;
    int16_t cursorX = 0, cursorY = 0;
    int cursorSize = 25;
    bool cursorVisible = true;

    // The terminal against the buffer: whether cells or the cursor have
    // changed since the last update, when the terminal was last up to date
    // with the program at work (the platform clock's milliseconds: the
    // last update, or the end of the last wait for input), and the cursor
    // mode it shows (curs_set's 0, 1, 2; -1 not known).
    bool behind = false;
    uint64_t syncedAt = 0;
    // showNow() has brought the terminal up to date since the last wait
    // for input.
    bool shownSinceWait = false;
    int shownCursorMode = -1;
    bool boxShown = false;  // a message box is up: no cursor

    // Input: the decoder of the terminal's bytes (with only the common
    // forms until a screen brings the terminal's own entries), and the
    // size changes not yet taken.
    KeyDecoder keys{buildKeyTable({})};
    std::deque<InputEvent> events;
    // The tick (plat::System::tickClock) in which a look at the input last
    // polled the terminal and found nothing; empty after anything else.  A
    // further look in the same tick finds nothing either without polling
    // again: a printout looks before each of its lines.
    std::optional<uint64_t> quietTick;

    bool fail(int code) {
        error = code;
        return false;
    }

    bool terminalSize(int& c, int& r) const {
        winsize ws{};
        if (::ioctl(outFd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
            if (::ioctl(inFd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
        }
        c = std::min<int>(ws.ws_col, 9999);
        r = std::min<int>(ws.ws_row, 9999);
        return true;
    }

    // The settings of an input mode: the original ones with the three mode
    // bits changed and, without line input, bytes delivered one by one as
    // typed: no CR/LF translation, no flow control, no suspend or quit key.
    termios modeTermios(uint32_t m) const {
        termios t = original;
        if ((m & kModeBits) != (startMode & kModeBits)) {
            auto setFlag = [](tcflag_t& flags, tcflag_t bit, bool on) {
                if (on)
                    flags |= bit;
                else
                    flags &= ~bit;
            };
            setFlag(t.c_lflag, ICANON, m & kLineInput);
            setFlag(t.c_lflag, ECHO, m & kEchoInput);
            setFlag(t.c_lflag, ISIG, m & kProcessedInput);
            if (!(m & kLineInput)) {
                // A Ctrl+C leaves the queues alone: without this the
                // terminal driver throws away what the screen has sent and
                // the terminal has not read yet, which can cut a character
                // of several bytes in two and leaves the screen unlike the
                // one the program drew.
                if (m & kProcessedInput) t.c_lflag |= NOFLSH;
                t.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP);
                t.c_lflag &= ~IEXTEN;  // Ctrl+V and Ctrl+O arrive as bytes
                t.c_cc[VMIN] = 1;
                t.c_cc[VTIME] = 0;
                t.c_cc[VSUSP] = _POSIX_VDISABLE;
                t.c_cc[VQUIT] = _POSIX_VDISABLE;
            }
        }
        // While ncurses draws, the output settings are its own (it moves
        // the cursor with line feeds that must not become CR LF).
        if (open) t.c_oflag = screenOflag;
        return t;
    }

    bool applyTermios(const termios& t) {
        if (::tcsetattr(inFd, TCSANOW, &t) != 0) return fail(kErrGenFailure);
        g_emergency.termiosChanged.store(!sameTermios(t, original));
        // ncurses returns to its saved program mode after a suspend or an
        // endwin(); it must be ours.
        if (open) def_prog_mode();
        return true;
    }

    // --- drawing ---
    short pairFor(short fg, short bg) {
        const size_t key = static_cast<size_t>(fg + 1) * 17 + static_cast<size_t>(bg + 1);
        if (pairs[key] != 0) return pairs[key];
        if (nextPair >= COLOR_PAIRS || nextPair == 32767) return 0;
        if (init_pair(nextPair, fg, bg) == ERR) return 0;
        pairs[key] = nextPair;
        return nextPair++;
    }

    void putCell(int x, int y, Cell cell) {
        if (x < 0 || y < 0 || x >= termCols || y >= termRows) return;
        char32_t glyph = cp850DisplayGlyph(cell.ch);
        if (!utf8 && glyph > 0x7E) glyph = U'?';
        wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
        const TerminalColors colors = attributeColors(cell.attr, colorCount);
        attr_t attrs = A_NORMAL;
        if (colors.bold) attrs |= A_BOLD;
        if (colors.reverse) attrs |= A_REVERSE;
        const short pair = colorCount > 0 ? pairFor(colors.fg, colors.bg) : 0;
        cchar_t cc;
        setcchar(&cc, text, attrs, pair, nullptr);
        // Adding a character in the terminal's last cell would move the
        // cursor past the end of the screen; inserting it does not.
        if (x == termCols - 1 && y == termRows - 1)
            mvwins_wch(stdscr, y, x, &cc);
        else
            mvwadd_wch(stdscr, y, x, &cc);
    }

    Cell& cellAt(int x, int y) { return cells[static_cast<size_t>(y) * cols + x]; }

    // Copies a rectangle of the buffer out; cells outside it read as
    // blanks.  (For reading the screen back, e.g. to scroll printed text.)
    bool readCells(int16_t x, int16_t y, int16_t w, int16_t h, Cell* out) {
        if (!open) return fail(kErrInvalidHandle);
        if (w < 0 || h < 0 || (out == nullptr && w > 0 && h > 0)) return fail(kErrInvalidParameter);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const int tx = x + c, ty = y + r;
                const bool inside = tx >= 0 && ty >= 0 && tx < cols && ty < rows;
                out[static_cast<size_t>(r) * w + c] = inside ? cellAt(tx, ty) : Cell{};
            }
        return true;
    }

    void drawCell(int x, int y) { putCell(x, y, cellAt(x, y)); }

    // Draws the whole buffer again; the part of the terminal outside it
    // takes the terminal's own colours.
    void repaint() {
        werase(stdscr);
        const int w = std::min<int>(cols, termCols);
        const int h = std::min<int>(rows, termRows);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) drawCell(x, y);
    }

    // The cursor mode the program asks for: hidden, normal or (for a size
    // above half the cell) very visible.
    int cursorMode() const {
        if (!cursorVisible || boxShown) return 0;
        return cursorSize > 50 ? 2 : 1;
    }

    void showCursorMode(int mode) {
        // A terminal without a very visible cursor gets the normal one.
        if (curs_set(mode) == ERR && mode == 2) curs_set(1);
        shownCursorMode = mode;
    }

    // Sends the changes to the terminal, the cursor at its place.  A cursor
    // that goes away does so before the cells change, one that comes back
    // once it stands at its place.
    void update() {
        const int x = std::clamp<int>(cursorX, 0, std::max(termCols - 1, 0));
        const int y = std::clamp<int>(cursorY, 0, std::max(termRows - 1, 0));
        wmove(stdscr, y, x);
        wnoutrefresh(stdscr);
        const int mode = cursorMode();
        if (mode == 0 && shownCursorMode != 0) showCursorMode(0);
        doupdate();
        if (mode != shownCursorMode) showCursorMode(mode);
        behind = false;
        syncedAt = plat::system().clockMs();
    }

    // Notes a change of the cells or the cursor for the next update.
    void changed() {
        if (open) behind = true;
    }

    // Before a wait for input: the terminal shows everything.
    void updateIfBehind() {
        if (open && behind) update();
    }

    // While the program works without waiting: the terminal follows once
    // kScreenUpdateIntervalMs have passed since it was last up to date.  (A
    // clock that went back counts as time passed.)
    void updateIfDue() {
        if (!open || !behind) return;
        const uint64_t now = plat::system().clockMs();
        if (now < syncedAt || now - syncedAt >= static_cast<uint64_t>(kScreenUpdateIntervalMs)) update();
    }

    // The program asks for its changes to be seen: at once the first time
    // after a wait for input, then at the pace of a long operation.
    void updateWhenAsked() {
        if (!open || !behind) return;
        if (shownSinceWait) {
            updateIfDue();
            return;
        }
        update();
        shownSinceWait = true;
    }

    // Takes the terminal's new size when it has changed: ncurses is told,
    // the whole screen is to be drawn again with the next update, and a
    // Resize event goes into the queue.
    void checkResize() {
        if (!open) return;
        g_winchSeen.store(false);
        drainWinchPipe();
        int c = 0, r = 0;
        if (!terminalSize(c, r) || (c == termCols && r == termRows)) return;
        resizeterm(r, c);
        termCols = c;
        termRows = r;
        clearok(curscr, TRUE);
        repaint();
        changed();
        InputEvent e;
        e.kind = InputEvent::Kind::Resize;
        e.cols = static_cast<int16_t>(c);
        e.rows = static_cast<int16_t>(r);
        events.push_back(e);
    }

    void installWinch() {
        if (winchInstalled || !openWinchPipe()) return;
        struct sigaction action {};
        action.sa_handler = onWinch;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(SIGWINCH, &action, &oldWinch) == 0) winchInstalled = true;
    }

    void removeWinch() {
        if (!winchInstalled) return;
        ::sigaction(SIGWINCH, &oldWinch, nullptr);
        winchInstalled = false;
    }

    // The sequence that the emergency restore writes while the screen is
    // open: pasting marked off, colours and attributes reset, the cursor
    // shown, the normal screen back.
    void prepareEmergency() {
        std::string seq = kPasteModeOff;
        afterClose = capability("sgr0") + capability("op") + capability("cnorm");
        seq += afterClose;
        seq += capability("rmcup");
        if (seq.size() > sizeof g_emergency.sequence) seq.resize(sizeof g_emergency.sequence);
        std::memcpy(g_emergency.sequence, seq.data(), seq.size());
        g_emergency.length = seq.size();
    }
};

TerminalConsole::TerminalConsole() : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.haveOriginal = ::tcgetattr(m.inFd, &m.original) == 0;
    if (m.haveOriginal) {
        m.startMode = modeOf(m.original);
        m.mode = m.startMode;
        g_emergency.screenOpen.store(false);
        g_emergency.termiosChanged.store(false);
        g_emergency.original = m.original;
        g_emergency.inFd = m.inFd;
        g_emergency.outFd = m.outFd;
        g_emergency.owner.store(this);
        setEmergencyRestore(emergencyRestore);
    }
}

TerminalConsole::~TerminalConsole() {
    if (g_emergency.owner.load() == this) {
        restoreTerminal();
        setEmergencyRestore(nullptr);
        g_emergency.owner.store(nullptr);
    }
}

int TerminalConsole::lastError() const { return impl_->error; }

bool TerminalConsole::errorText(int code, std::string& text) {
    switch (code) {
        case kErrNone: text = "No error."; return true;
        case kErrFileNotFound: text = "File not found."; return true;
        case kErrAccessDenied: text = "Access denied."; return true;
        case kErrInvalidHandle: text = "Invalid handle: no terminal to work on."; return true;
        case kErrNotEnoughMemory: text = "Not enough memory."; return true;
        case kErrWriteProtect: text = "The medium is write-protected."; return true;
        case kErrGenFailure: text = "The device does not work."; return true;
        case kErrInvalidParameter: text = "Invalid parameter."; return true;
        case kErrNotSupported: text = "Not supported."; return true;
        default: return false;
    }
}

bool TerminalConsole::createScreen() {
    Impl& m = *impl_;
    if (m.open) return true;
    if (!m.haveOriginal || !::isatty(m.outFd)) return m.fail(kErrInvalidHandle);

    // ncursesw writes wide characters only in a UTF-8 locale; the program's
    // own texts are single bytes, so the character type alone is switched.
    if (!localeIsUtf8()) {
        std::setlocale(LC_CTYPE, "");
        if (!localeIsUtf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    m.utf8 = localeIsUtf8();

    // Our own SIGWINCH handler, in place before newterm() so that ncurses
    // does not install its own.
    m.installWinch();
    std::fflush(stdout);
    // newterm() changes the settings before the screen is known here; a
    // signal in between still finds them restored.
    g_emergency.termiosChanged.store(true);
    use_tioctl(TRUE);  // the terminal's size over LINES and COLUMNS
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        // No terminfo entry for TERM: the terminal stays as it is.
        m.removeWinch();
        termios now{};
        if (::tcgetattr(m.inFd, &now) == 0) g_emergency.termiosChanged.store(!sameTermios(now, m.original));
        return m.fail(kErrGenFailure);
    }
    set_term(screen);
    m.screen = screen;
    m.open = true;
    m.keys = KeyDecoder(terminalKeyTable());
    m.prepareEmergency();
    g_emergency.screenOpen.store(true);

    // Input is read from the file descriptor, never through ncurses: no
    // key translation, and no look at pending input while drawing.
    typeahead(-1);
    keypad(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    idlok(stdscr, FALSE);
    leaveok(stdscr, FALSE);

    m.colorCount = 0;
    m.pairs.fill(0);
    m.nextPair = 1;
    if (has_colors() && start_color() == OK) {
        use_default_colors();
        m.colorCount = COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
    }

    // ncurses has put the terminal into its own mode; the input side of it
    // becomes the program's mode again.
    termios now{};
    ::tcgetattr(m.inFd, &now);
    m.screenOflag = now.c_oflag;
    g_emergency.termiosChanged.store(!sameTermios(now, m.original));
    if (m.modeSet) m.applyTermios(m.modeTermios(m.mode));
    def_prog_mode();
    // ncurses takes a screen that has never been left for one driven by a
    // low-level terminfo program and sends each cursor movement of an
    // update as a write of its own.  Left once here, the screen comes back
    // with the first update below, and from then on an update is collected
    // into one write (as far as ncurses' output buffer holds it).
    endwin();

    int c = COLS, r = LINES;
    m.terminalSize(c, r);
    if (c != COLS || r != LINES) resizeterm(r, c);
    m.termCols = c;
    m.termRows = r;
    // 80 columns and the most lines of 50, 43 and 25 that fit; a smaller
    // terminal is reported as it is, for the program to refuse.
    if (c < 80 || r < 25) {
        m.cols = static_cast<int16_t>(c);
        m.rows = static_cast<int16_t>(r);
    } else {
        m.cols = 80;
        m.rows = r >= 50 ? 50 : r >= 43 ? 43 : 25;
    }
    m.windowRight = static_cast<int16_t>(m.cols - 1);
    m.windowBottom = static_cast<int16_t>(m.rows - 1);
    m.cells.assign(static_cast<size_t>(m.cols) * m.rows, Cell{});
    m.cursorX = 0;
    m.cursorY = 0;
    m.events.clear();
    m.shownCursorMode = -1;
    m.boxShown = false;

    clearok(curscr, TRUE);
    m.repaint();
    m.update();
    writeAll(m.outFd, kPasteModeOn);
    return true;
}

bool TerminalConsole::activateScreen() {
    Impl& m = *impl_;
    if (!m.open) return m.fail(kErrInvalidHandle);
    // The program's screen is the one on view since createScreen().
    return true;
}

bool TerminalConsole::closeScreen() {
    Impl& m = *impl_;
    if (!m.open) return true;
    // What was drawn last is shown before the screen goes: on a terminal
    // without an alternate screen it is what stays on view.
    m.updateIfBehind();
    m.behind = false;
    writeAll(m.outFd, kPasteModeOff);
    // endwin() leaves the alternate screen, shows the cursor and puts back
    // the settings the terminal had at newterm(); then ours follow.
    endwin();
    delscreen(m.screen);
    m.screen = nullptr;
    m.open = false;
    writeAll(m.outFd, m.afterClose);
    g_emergency.screenOpen.store(false);
    m.removeWinch();
    m.applyTermios(m.modeSet ? m.modeTermios(m.mode) : m.original);
    // Pasted text has no end marker to come any more.
    m.keys.reset();
    return true;
}

bool TerminalConsole::isScreenOpen() const { return impl_->open; }

bool TerminalConsole::getScreenInfo(ScreenBufferInfo& info) {
    Impl& m = *impl_;
    info = ScreenBufferInfo{};
    info.attribute = m.attribute;
    if (m.open) {
        info.cols = m.cols;
        info.rows = m.rows;
        info.cursorX = m.cursorX;
        info.cursorY = m.cursorY;
        info.windowRight = m.windowRight;
        info.windowBottom = m.windowBottom;
        return true;
    }
    // The terminal itself, before the program's screen is made.
    int c = 0, r = 0;
    if (!m.terminalSize(c, r)) return m.fail(kErrInvalidHandle);
    info.cols = static_cast<int16_t>(c);
    info.rows = static_cast<int16_t>(r);
    info.windowRight = static_cast<int16_t>(c - 1);
    info.windowBottom = static_cast<int16_t>(r - 1);
    return true;
}

bool TerminalConsole::largestWindowSize(int16_t& cols, int16_t& rows) {
    int c = 0, r = 0;
    if (!impl_->terminalSize(c, r)) return impl_->fail(kErrInvalidHandle);
    cols = static_cast<int16_t>(c);
    rows = static_cast<int16_t>(r);
    return true;
}

bool TerminalConsole::setWindowRect(int16_t right, int16_t bottom) {
    Impl& m = *impl_;
    if (!m.open) return m.fail(kErrInvalidHandle);
    if (right < 0 || bottom < 0 || right >= m.cols || bottom >= m.rows || right >= m.termCols ||
        bottom >= m.termRows)
        return m.fail(kErrInvalidParameter);
    m.windowRight = right;
    m.windowBottom = bottom;
    return true;
}

bool TerminalConsole::setBufferSize(int16_t cols, int16_t rows) {
    Impl& m = *impl_;
    if (!m.open) return m.fail(kErrInvalidHandle);
    // The buffer fits the terminal and holds the window.
    if (cols < 1 || rows < 1 || cols > m.termCols || rows > m.termRows || cols <= m.windowRight ||
        rows <= m.windowBottom)
        return m.fail(kErrInvalidParameter);
    std::vector<Cell> cells(static_cast<size_t>(cols) * rows, Cell{});
    for (int y = 0; y < std::min(rows, m.rows); ++y)
        for (int x = 0; x < std::min(cols, m.cols); ++x)
            cells[static_cast<size_t>(y) * cols + x] = m.cellAt(x, y);
    m.cells = std::move(cells);
    m.cols = cols;
    m.rows = rows;
    m.cursorX = std::min<int16_t>(m.cursorX, static_cast<int16_t>(cols - 1));
    m.cursorY = std::min<int16_t>(m.cursorY, static_cast<int16_t>(rows - 1));
    m.repaint();
    m.changed();
    m.updateIfDue();
    return true;
}

bool TerminalConsole::setTextAttribute(uint8_t attr) {
    impl_->attribute = attr;
    return true;
}

bool TerminalConsole::fillCharacter(uint8_t ch, int count, int16_t x, int16_t y) {
    Impl& m = *impl_;
    if (!m.open) return m.fail(kErrInvalidHandle);
    if (x < 0 || y < 0 || x >= m.cols || y >= m.rows) return m.fail(kErrInvalidParameter);
    size_t pos = static_cast<size_t>(y) * m.cols + x;
    for (int i = 0; i < count && pos < m.cells.size(); ++i, ++pos) {
        if (m.cells[pos].ch == ch) continue;
        m.cells[pos].ch = ch;
        m.drawCell(static_cast<int>(pos % m.cols), static_cast<int>(pos / m.cols));
        m.changed();
    }
    m.updateIfDue();
    return true;
}

bool TerminalConsole::fillAttribute(uint8_t attr, int count, int16_t x, int16_t y) {
    Impl& m = *impl_;
    if (!m.open) return m.fail(kErrInvalidHandle);
    if (x < 0 || y < 0 || x >= m.cols || y >= m.rows) return m.fail(kErrInvalidParameter);
    size_t pos = static_cast<size_t>(y) * m.cols + x;
    for (int i = 0; i < count && pos < m.cells.size(); ++i, ++pos) {
        if (m.cells[pos].attr == attr) continue;
        m.cells[pos].attr = attr;
        m.drawCell(static_cast<int>(pos % m.cols), static_cast<int>(pos / m.cols));
        m.changed();
    }
    m.updateIfDue();
    return true;
}

bool TerminalConsole::readRect(int16_t x, int16_t y, int16_t w, int16_t h, Cell* cells) {
    return impl_->readCells(x, y, w, h, cells);
}

bool TerminalConsole::writeRect(int16_t x, int16_t y, int16_t w, int16_t h, const Cell* cells) {
    Impl& m = *impl_;
    if (!m.open) return m.fail(kErrInvalidHandle);
    if (w < 0 || h < 0 || (cells == nullptr && w > 0 && h > 0)) return m.fail(kErrInvalidParameter);
    // The part of the rectangle outside the buffer is left out.
    for (int r = 0; r < h; ++r) {
        const int ty = y + r;
        if (ty < 0 || ty >= m.rows) continue;
        for (int c = 0; c < w; ++c) {
            const int tx = x + c;
            if (tx < 0 || tx >= m.cols) continue;
            const Cell& cell = cells[static_cast<size_t>(r) * w + c];
            if (m.cellAt(tx, ty) == cell) continue;
            m.cellAt(tx, ty) = cell;
            m.drawCell(tx, ty);
            m.changed();
        }
    }
    m.updateIfDue();
    return true;
}

bool TerminalConsole::setCursorPosition(int16_t x, int16_t y) {
    Impl& m = *impl_;
    if (m.open && (x < 0 || y < 0 || x >= m.cols || y >= m.rows)) return m.fail(kErrInvalidParameter);
    if (x == m.cursorX && y == m.cursorY) return true;
    m.cursorX = x;
    m.cursorY = y;
    m.changed();
    m.updateIfDue();
    return true;
}

bool TerminalConsole::getCursorInfo(int& size, bool& visible) {
    size = impl_->cursorSize;
    visible = impl_->cursorVisible;
    return true;
}

bool TerminalConsole::setCursorInfo(int size, bool visible) {
    Impl& m = *impl_;
    if (size < 1 || size > 100) return m.fail(kErrInvalidParameter);
    m.cursorSize = size;
    m.cursorVisible = visible;
    if (m.cursorMode() != m.shownCursorMode) m.changed();
    m.updateIfDue();
    return true;
}

bool TerminalConsole::setTitle(std::string_view title) {
    Impl& m = *impl_;
    if (!::isatty(m.outFd)) return true;
    // Control bytes in the title would end the sequence early.
    std::string clean(title);
    for (char& c : clean) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x20 || b == 0x7F) c = ' ';
    }
    const std::string text = cp850ToUtf8(clean);
    std::string toStatus, fromStatus;
    bool osc = false;
    if (m.open) {
        toStatus = capability("tsl");
        fromStatus = capability("fsl");
        osc = tigetflag("XT") > 0;
    }
    if (toStatus.empty() && !osc) {
        // Terminals known to take the title sequence whatever their
        // terminfo entry says.
        const char* term = std::getenv("TERM");
        const std::string_view name = term != nullptr ? term : "";
        for (std::string_view known : {"xterm", "rxvt", "screen", "tmux", "alacritty", "foot", "kitty",
                                       "wezterm", "konsole", "gnome", "vte", "st-"}) {
            if (name.substr(0, known.size()) == known) osc = true;
        }
        if (name == "st") osc = true;
    }
    if (!toStatus.empty())
        writeAll(m.outFd, toStatus + text + fromStatus);
    else if (osc)
        writeAll(m.outFd, "\033]0;" + text + "\007");
    return true;
}

bool TerminalConsole::getInputMode(uint32_t& mode) {
    termios t{};
    if (::tcgetattr(impl_->inFd, &t) != 0) return impl_->fail(kErrInvalidHandle);
    mode = modeOf(t);
    return true;
}

bool TerminalConsole::setInputMode(uint32_t mode) {
    Impl& m = *impl_;
    if (!m.haveOriginal) return m.fail(kErrInvalidHandle);
    // Bits other than the three this terminal knows are taken and ignored.
    if (!m.applyTermios(m.modeTermios(mode))) return false;
    m.mode = mode & kModeBits;
    m.modeSet = true;
    return true;
}

int TerminalConsole::readInput(InputEvent& event, int timeoutMs) {
    Impl& m = *impl_;
    const bool forever = timeoutMs < 0;
    uint64_t now = clockMs();
    const uint64_t deadline = now + static_cast<uint64_t>(forever ? 0 : timeoutMs);
    bool looked = false;  // the terminal has been looked at once
    // Without the pipe a change of size is not announced: the size is then
    // asked at every turn.
    const bool sizeAnnounced = g_winchPipe[0] >= 0;
    for (;;) {
        if (!sizeAnnounced) m.checkResize();
        if (!m.events.empty()) {
            event = std::move(m.events.front());
            m.events.pop_front();
            return 1;
        }
        if (m.keys.next(event, now)) return 1;
        if (!forever && looked && now >= deadline) return 0;

        // Wait for bytes, a size change, the end of the time given, or the
        // moment that bytes held back by the decoder time out.
        int wait = forever ? -1 : static_cast<int>(deadline > now ? deadline - now : 0);
        const int hold = m.keys.msUntilTimeout(now);
        if (hold >= 0) wait = wait < 0 ? hold : std::min(wait, hold);
        // About to wait, the terminal shows everything; only looking, it
        // follows the changes at the pace of a long operation.  A caller
        // that gave time waits, even when that time ran out before the
        // first look (a busy machine).
        const bool waiting = wait != 0 || timeoutMs != 0;
        if (waiting)
            m.updateIfBehind();
        else
            m.updateIfDue();
        // A wait watches the resize pipe as well; a look reads the flag.
        pollfd fds[2] = {{m.inFd, POLLIN, 0}, {g_winchPipe[0], POLLIN, 0}};
        const bool watchResize = m.open && sizeAnnounced;
        const nfds_t count = watchResize && waiting ? 2 : 1;
        // A look polls the terminal at most once a tick: within the tick of
        // a look that found nothing, nothing counts as there.  Bytes the
        // decoder holds are completed at once.
        const bool onlyLooking = !waiting && hold < 0;
        const uint64_t tick = onlyLooking ? plat::system().tickClock() : 0;
        const bool quiet = onlyLooking && m.quietTick == tick;
        const int ready = quiet ? 0 : ::poll(fds, count, wait);
        if (!quiet) m.quietTick.reset();
        if (onlyLooking && ready == 0) m.quietTick = tick;
        looked = true;
        now = clockMs();
        // The program goes on from here with the terminal up to date.
        if (waiting && !m.behind) m.syncedAt = plat::system().clockMs();
        if (waiting) m.shownSinceWait = false;
        if (ready < 0) {
            if (errno == EINTR) continue;
            m.error = kErrGenFailure;
            return -1;
        }
        // The size changed: its Resize event is handed out at the next
        // turn, before the keys that came with it.
        if (watchResize && (count == 2 ? (fds[1].revents & POLLIN) != 0 : g_winchSeen.load())) m.checkResize();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            uint8_t buf[4096];
            const ssize_t n = ::read(m.inFd, buf, sizeof buf);
            if (n > 0) {
                m.keys.feed(buf, static_cast<size_t>(n), now);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                m.error = kErrInvalidHandle;  // the terminal is gone
                // A terminal that hung up gives no key ever again: the
                // program ends as when the hang-up is announced to it, so
                // that a closed terminal window leaves no program behind.
                // (The end of the input, or a terminal's EIO, may come
                // before the poll reports the hang-up.)
                if (n == 0 || errno == EIO || (fds[0].revents & POLLHUP)) ::raise(SIGHUP);
                return -1;
            }
        } else if (fds[0].revents & POLLNVAL) {
            m.error = kErrInvalidHandle;
            return -1;
        }
    }
}

bool TerminalConsole::clipboardText(std::string& text) {
    // A terminal offers no clipboard to read; pasted text comes as input.
    text.clear();
    return impl_->fail(kErrNotSupported);
}

void TerminalConsole::showNow() { impl_->updateWhenAsked(); }

void TerminalConsole::bell() {
    if (impl_->open)
        beep();
    else
        writeAll(impl_->outFd, "\a");
}

int TerminalConsole::messageBox(std::string_view title, std::string_view text, BoxButtons buttons,
                                BoxIcon icon) {
    Impl& m = *impl_;
    const bool temporary = !m.open;
    if (temporary && !createScreen()) {
        // Without a screen the message still reaches the person.
        const std::string out = cp850ToUtf8(std::string(title) + ": " + std::string(text) + "\n");
        writeAll(STDERR_FILENO, out);
        return kBoxFailed;
    }

    // Keys typed before the box appeared do not answer it.
    ::tcflush(m.inFd, TCIFLUSH);
    m.events.clear();
    m.keys.reset();
    termios saved{};
    const bool haveSaved = ::tcgetattr(m.inFd, &saved) == 0;
    uint32_t current = m.mode;
    if (haveSaved) current = modeOf(saved);
    m.applyTermios(m.modeTermios(current & kProcessedInput));

    const bool isWarning = icon == BoxIcon::Exclamation;
    const uint8_t boxAttr = isWarning ? 0x4F : 0x70;
    const std::string hint = buttons == BoxButtons::YesNo ? "Y = Yes    N = No" : "Enter = OK";
    const std::string heading = (isWarning ? std::string("! ") : std::string()) + std::string(title);

    int answer = kBoxFailed;
    bool draw = true;
    m.boxShown = true;
    m.changed();
    while (answer == kBoxFailed) {
        if (draw) {
            // A double frame in the middle of the program's screen (of the
            // terminal where that is smaller), over the cells, which stay
            // as they are.
            const int areaCols = std::max(1, std::min<int>(m.cols, m.termCols));
            const int areaRows = std::max(1, std::min<int>(m.rows, m.termRows));
            const size_t textWidth = static_cast<size_t>(std::clamp(areaCols - 6, 1, 70));
            std::vector<std::string> lines = wrapText(text, textWidth);
            size_t inner = std::max(hint.size(), heading.size() + 2);
            for (const auto& l : lines) inner = std::max(inner, l.size());
            const int boxW = std::min<int>(static_cast<int>(inner) + 4, areaCols);
            const int maxLines = std::max(0, areaRows - 4);
            if (static_cast<int>(lines.size()) > maxLines) lines.resize(static_cast<size_t>(maxLines));
            const int boxH = std::min<int>(static_cast<int>(lines.size()) + 4, areaRows);
            const int left = (areaCols - boxW) / 2;
            const int top = (areaRows - boxH) / 2;
            auto put = [&](int x, int y, uint8_t ch) {
                if (x >= 0 && x < boxW && y >= 0 && y < boxH) m.putCell(left + x, top + y, Cell{ch, boxAttr});
            };
            // Text stops before the right-hand frame.
            auto putText = [&](int x, int y, std::string_view s) {
                for (size_t i = 0; i < s.size() && x + static_cast<int>(i) < boxW - 1; ++i)
                    put(x + static_cast<int>(i), y, static_cast<uint8_t>(s[i]));
            };
            for (int y = 0; y < boxH; ++y) {
                for (int x = 0; x < boxW; ++x) {
                    uint8_t ch = ' ';
                    const bool edgeX = x == 0 || x == boxW - 1;
                    const bool edgeY = y == 0 || y == boxH - 1;
                    if (edgeX && edgeY)
                        ch = y == 0 ? (x == 0 ? 0xC9 : 0xBB) : (x == 0 ? 0xC8 : 0xBC);
                    else if (edgeY)
                        ch = 0xCD;
                    else if (edgeX)
                        ch = 0xBA;
                    put(x, y, ch);
                }
            }
            const std::string label = " " + heading + " ";
            putText(std::max(1, (boxW - static_cast<int>(label.size())) / 2), 0, label);
            for (size_t i = 0; i < lines.size(); ++i) putText(2, static_cast<int>(i) + 1, lines[i]);
            if (boxH >= 3) putText(std::max(2, (boxW - static_cast<int>(hint.size())) / 2), boxH - 2, hint);
            m.changed();  // shown as the box waits for its key
            draw = false;
        }
        InputEvent e;
        const int got = readInput(e, -1);
        if (got < 0) break;
        if (e.kind == InputEvent::Kind::Resize) {
            draw = true;
        } else if (e.kind == InputEvent::Kind::Key) {
            const uint8_t ch = e.key.ch;
            if (buttons == BoxButtons::YesNo) {
                if (ch == 'y' || ch == 'Y') answer = kBoxYes;
                if (ch == 'n' || ch == 'N') answer = kBoxNo;
            } else if (ch == '\r' || ch == '\n') {
                answer = kBoxOk;
            }
        }
    }

    // The program's cells come back where the box was, at once: the
    // answer may start a long operation.
    m.boxShown = false;
    if (!temporary) {
        m.repaint();
        m.changed();
        m.update();
    }
    if (haveSaved) m.applyTermios(saved);
    m.events.clear();
    if (temporary) closeScreen();
    return answer;
}

void TerminalConsole::restoreTerminal() {
    Impl& m = *impl_;
    closeScreen();
    if (m.haveOriginal) {
        m.applyTermios(m.original);
        m.mode = m.startMode;
        m.modeSet = false;
    }
}

void TerminalConsole::writeTerminal(std::string_view text) { writeAll(impl_->outFd, cp850ToUtf8(text)); }

}  // namespace plat
