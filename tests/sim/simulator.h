// A controller on a pseudo-terminal.  It answers the workstation's telegram
// protocol as a controller of the ZLK family does: framing, fragments,
// sequence numbers, connect and end telegrams, busy jobs, and the requests
// of state, control, blocks and the linked program.  It judges every
// telegram by the rules of the protocol, as strictly as a controller would,
// and keeps each broken rule as a verdict.  Tests start it as a thread (this
// class) or as the zlksim program, point a COM port at its device path, and
// inject faults or line damage on demand.  README.md beside this file lists
// what it answers to what.
//
// It is written from the protocol alone and links nothing of the
// workstation.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// One frame as it travels: start byte, 6 header bytes, data, checksum, end.
struct Frame {
    uint8_t header[6] = {};
    std::vector<uint8_t> data;
    uint8_t station() const { return header[0] >> 3; }
    uint8_t sequence() const { return header[0] & 3; }
    uint16_t length() const { return uint16_t(header[1] | header[2] << 8); }
    uint8_t code() const { return header[3]; }
    uint8_t kind() const { return header[4]; }
    uint8_t number() const { return header[5]; }
};

// The whole frame as bytes, with its checksum and end byte.
std::vector<uint8_t> encodeFrame(const uint8_t header[6], const std::vector<uint8_t>& data);

// The checksum byte: the two's complement of the 8-bit sum of the header and
// the data, so that header, data and checksum sum to 0.
uint8_t frameChecksum(const uint8_t header[6], const std::vector<uint8_t>& data);
// A frame built from its fields; L is taken from the data.
std::vector<uint8_t> buildFrame(uint8_t station, uint8_t sequence, uint8_t code, uint8_t kind,
                                uint8_t number, const std::vector<uint8_t>& data = {});
// The fields of one frame's bytes (start byte first); nothing when the bytes
// are not exactly one frame with a right checksum and end byte.
std::optional<Frame> decodeFrame(const std::vector<uint8_t>& bytes);
// The status record the simulator sends for a statement (its index from
// the code start) in a scan: byte 0 RLO (index + scan) & 1; accumulator
// index x 100 + scan; auxiliary accumulator -(index + scan); bytes 5-6
// the operand value index x 3 + scan (bit 0 of byte 5 the status bit);
// byte 7 index + scan, byte 8 the scan; byte 9 0.
std::array<uint8_t, 10> statusRecord(int statement, int scan);
// The value that 42 reports for an operand that is neither forced nor a
// data word, in a scan (1 for the first 42): a bit (size 0) ((number >> 5)
// + (number & 0x1F) + scan) & 1, a byte (size 4) (number + scan) & 0xFF,
// a word (size 8; a timer 0x78's time value) number x 3 + scan.
uint16_t operandValue(uint8_t areaAndSize, uint16_t number, int scan);
// The running CRC of a linked program: polynomial 0x8005, most significant
// bit first, no reflection, no final inversion, continued from `start`
// (0xFFFF for the first block).
uint16_t programCrc(uint16_t start, const uint8_t* bytes, size_t count);

// What the simulator logged, in the order it happened.
struct Event {
    enum class Kind {
        Received,  // bytes of one whole frame read from the line
        Sent,      // bytes written to the line (one reply frame, or noise)
        Handled,   // a request was carried out (stored, deleted, started, ...)
        Dropped,   // bytes read that made no whole frame, or a frame ignored
        Verdict,   // a telegram broke a rule of the protocol (note: which)
    };
    Kind kind = Kind::Received;
    std::vector<uint8_t> bytes;  // raw bytes on the line (Received, Sent, Dropped)
    uint8_t requestCode = 0;     // the request of a Handled event
    std::string note;            // short description, for failure output
    uint64_t timeUs = 0;         // since start()
};

// A fault the simulator applies on demand.  Each is used up by `count`
// telegrams that match `requestCode` (-1 = any, connect and end telegrams
// included) and `kind` (-1 = any fragment kind).
struct Fault {
    enum class Type {
        LoseReply,       // carry the request out, send no reply
        Silence,         // ignore the telegram completely: no handling, no reply
        CorruptReply,    // reply with a wrong checksum
        BadEndByte,      // reply with a wrong end byte (and a wrong checksum)
        CutAfterHeader,  // send the start byte and header of the reply only
        LateReply,       // carry out, reply after delayMs
        Noise,           // send `noise` bytes (not 0x0A) before the reply
        WrongStation,    // reply with station + 1
        WrongSequence,   // reply with another sequence number
        RepeatRequest,   // answer 0xC1 without handling the telegram
        RefuseConnect,   // a connect telegram gets 0xC3
        Raw,             // send `raw` exactly instead of the reply
        Refuse,          // answer 0xCC with errorClass and detail, not carried out
    };
    Type type = Type::LoseReply;
    int count = 1;
    int requestCode = -1;
    int kind = -1;
    uint32_t delayMs = 0;
    int noise = 3;
    std::vector<uint8_t> raw;
    // Refuse: the error class and the detail of the 0xCC reply.
    uint8_t errorClass = 0;
    uint16_t detail = 0;
    // The first `after` telegrams that match pass untouched: the fault
    // starts at telegram after + 1 of its request code (the 5th 20: 4).
    int after = 0;
};

// How the simulator knows a telegram that comes again (the reply to it was
// lost, damaged or not accepted) from a new one.
enum class RepeatBy {
    // The same number, header and data as the last telegram: a repeat,
    // answered from memory.  The same number with other contents is carried
    // out as a new telegram.
    WholeTelegram,
    // The same number as the last telegram, whatever it holds: a repeat.  A
    // controller may do this, since a repeat keeps its number.
    SequenceNumber,
};

struct Config {
    uint8_t station = 1;            // the station it answers; others get silence
    bool failSafe = true;           // fail-safe controller (state byte 0 = 1)
    uint16_t startPassword = 0;     // the value request 4 must carry while no DB002 is held
    bool modelLineTime = false;     // delay each reply by the line time of 19200 baud 8E1
    uint32_t turnaroundMs = 0;      // the controller's own time to answer
    RepeatBy repeatBy = RepeatBy::WholeTelegram;
    // Damage on the line, in both directions: each byte is hit with this
    // probability, at most one byte of a frame (so that its checksum always
    // tells), and a hit byte is lost or changed.  0: a clean line.
    double damagePerByte = 0;
    uint32_t damageSeed = 1;        // the same seed damages the same bytes
};

// A rule of the protocol that a telegram of the workstation broke, as the
// simulator judged it when the telegram arrived.
struct Verdict {
    enum class Rule {
        Sequence,     // 0 only in the connect, then 1, 2, 1 ...; a repeat keeps number and contents
        Fragments,    // request fragments: kinds, numbers, order and lengths
        Fetch,        // fetches 1..m of a reply sent as a first fragment, and no others
        EndTelegram,  // kind 3, number 0, no data, the request code of the exchange it ends
        Line,         // 19200 baud, 8 data bits, even parity, 1 stop bit at every connect
    };
    Rule rule = Rule::Sequence;
    std::string text;
    std::vector<uint8_t> frame;  // the telegram judged, as it came in
};
// "sequence: text (0A 08 ...)", for failure output.
std::string describe(const Verdict& verdict);

class Simulator {
public:
    Simulator();
    explicit Simulator(const Config& config);
    ~Simulator();  // stops the thread and closes the pseudo-terminal
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the pseudo-terminal (raw mode) and starts answering on a thread
    // of its own.  False when no pseudo-terminal could be opened.
    bool start();
    void stop();
    // The device path that a COM port is pointed at (ZLKVG_COMn).
    std::string devicePath() const;

    void inject(const Fault& fault);
    void clearFaults();

    // Busy: the next request with the code (-1 any) gets 0xCA; the first 91
    // then gets 0xC2 (or, with confirmJob false, 0xC9), and 81 gets 0xC2
    // `polls` times before the job's own reply.
    void setBusy(int polls, int requestCode = -1, bool confirmJob = true);

    // Linked-program transfer choices on demand.
    void setLinkHeaderAnswer(uint8_t replyCode);   // 19: 0x8F (default) or 0x90
    void setAnnounceAnswer(uint8_t replyCode);     // 21: 0x91 (default) or 0x92
    void setReadBackFails(bool on);                // 20: 0xC0 instead of 0x8A
    // What 22 returns of the last block received.
    enum class ReadBack { Same, Changed, Short };
    void setReadBack(ReadBack readBack);
    // The linked-program header that 25 returns (empty: none, 25 gets 0x8F).
    void setLinkHeader(const std::vector<uint8_t>& header);
    std::vector<uint8_t> linkHeader() const;

    // The option bits that 92 returns in bytes 10 (high) and 11 (low).
    void setOptionBits(uint16_t bits);
    // Byte 1 of 82 and 92, the memory type (1 by default; 2, 4, 6 or 8 an
    // EPROM), which also serves as the memory-size code.
    void setMemoryType(uint8_t type);
    // The 64 module words that 82 returns from byte 4 on a standard
    // controller.
    void setModuleRegistry(const std::array<uint16_t, 64>& positions);
    // The 64 identification pairs {id1, id2} that 82 returns from byte 4 on
    // a fail-safe controller, four bytes a position (each word high byte
    // first); {0, 0} an empty position.
    void setModuleIdentifications(const std::array<std::array<uint16_t, 2>, 64>& positions);
    // The 64 module words of the standard modules that 93 returns from
    // byte 1 (low byte first).
    void setStandardModules(const std::array<uint16_t, 64>& words);
    // The values that 92 returns at bytes 2, 4, 6 and 8, high byte first
    // (0xFFFF: not available); 0 by default.
    void setSystemValues(const std::array<uint16_t, 4>& values);
    // Byte 1 of 92 apart from the memory type: the size code of the
    // standard program memory (nullopt: the memory type, as by default).
    void setStandardMemoryCode(std::optional<uint8_t> code);
    // The hardware and software versions of bytes 3 and 4 of the state
    // reply (83); 0 by default.
    void setVersions(uint8_t hardware, uint8_t software);
    // The entries of the error stack that 84 returns, four words each
    // {w0, w1, w2, w3}, in the order given (at most 128 go out).
    void setErrorStack(const std::vector<std::array<uint16_t, 4>>& entries);

    // The controller's block memory, images in the controller's byte order,
    // keyed by {type byte, number}.
    void putBlock(uint8_t type, uint8_t number, const std::vector<uint8_t>& image);
    // Request 10: the reply code of a stored block (0xCB by default; 0x8A
    // as some controllers answer), and a block of {type byte, number} that
    // is refused with 0xCC, the error class and the detail, not stored.
    void setStoreAnswer(uint8_t replyCode);
    void refuseBlock(uint8_t type, uint8_t number, uint8_t errorClass, uint16_t detail);
    std::optional<std::vector<uint8_t>> block(uint8_t type, uint8_t number) const;
    size_t blockCount() const;
    // Bits of state byte 2 (bit 7: the standard program runs), fault words.
    void setState(uint8_t stateBits, uint16_t faultWord1 = 0, uint16_t faultWord2 = 0);
    uint8_t stateBits() const;
    // The two lists of the state reply: `entries` entries of 6 bytes and
    // `words` entries of 2 bytes in front of the fault words.
    void setStateLists(uint8_t entries, uint8_t words);
    // The state reply cut to this many bytes (0: not cut).
    void setStateReplyLength(size_t bytes);

    // The identification that 109 returns: bytes 0 (device kind), 2
    // (interface version) and 4 (bus interface generation).
    void setIdentification(uint8_t deviceKind, uint8_t interfaceVersion, uint8_t generation);
    // The bus device bitmap that request 101, 102, 103 or 104 returns (and
    // 110 with the others), and the 4 status bytes of 108.
    void setBusBitmap(uint8_t request, const std::vector<uint8_t>& bitmap);
    void setBusStatus(const std::vector<uint8_t>& status);
    // The bus behind the bitmaps: its devices and what the bus requests
    // of the configurator (96-100, 105-107) answer.  Once devices are given,
    // 101 and 103 are derived from them (unless setBusBitmap gives them):
    // 101 lists the present devices, 103 the active ones; 102 and 104 list
    // none.  101, 102 and 104 go out inverted, a cleared bit for a device.
    struct BusDevice {
        uint8_t address = 32;        // 32 to 95
        bool present = true;         // on the bus (101)
        bool active = true;          // running (103); 106 and 107 switch it
        uint8_t group = 0;           // the I/O group that 106 and 107 name
        // What 100 returns: code 0xE4 with the stack's bytes as they are
        // given, or another code (0xCC refused, 0xC1 repeat) with no data.
        uint8_t stackReply = 0xE4;
        std::vector<uint8_t> stack;
    };
    void setBusDevices(const std::vector<BusDevice>& devices);
    std::vector<BusDevice> busDevices() const;
    // The 32 bytes that 99 returns for any device, and 105 for the bus.
    void setDeviceIdentification(const std::vector<uint8_t>& bytes);
    void setBusDiagnostics(const std::vector<uint8_t>& bytes);
    // The address job that 96 starts on the address of a device that is
    // not present, and 98 reports (byte 0 the state: 1 waiting, 2 found,
    // 3 ended; bytes 2-3 the status, high byte first; byte 4 a value).
    // Poll n (from 1) reports 1 up to `waitingPolls`, 2 for the next
    // `foundPolls`, then 3 with the status and the value, and the device
    // is present from then on when the status is 0.  `strayState`, when
    // given, takes the place of state 2; `neverEnds` keeps the job at 1.
    // 91 ends a running job.
    struct AddressJob {
        int waitingPolls = 1;
        int foundPolls = 1;
        uint16_t status = 0;
        uint8_t value = 0;
        bool neverEnds = false;
        std::optional<uint8_t> strayState;
    };
    void setAddressJob(const AddressJob& job);
    // The address of the job running (nullopt: none), and the polls so far.
    std::optional<uint8_t> addressJobAddress() const;
    int addressJobPolls() const;
    // The 16 bytes that 53 returns.
    void setStatusInformation(const std::vector<uint8_t>& bytes);
    // The entries that 85 lists, {type byte, number} in this order, in place
    // of the block memory's; none given (nullopt): the block memory's.
    void setDirectoryEntries(std::optional<std::vector<std::pair<uint8_t, uint8_t>>> entries);

    // The dynamic display.  The trigger record that 27 returns (0x95) as it
    // is given, whatever its length (64 bytes of 0xFF by default), and
    // that 26 replaces; 27's reply code (0x96: no trigger, no data).
    void setTrigger(const std::vector<uint8_t>& trigger);
    std::vector<uint8_t> trigger() const;
    void setTriggerAnswer(uint8_t replyCode);
    // Byte 0 of the values reply (30) in place of the number of records
    // sent; nullopt: the true number.
    void setRecordCountByte(std::optional<uint8_t> count);
    // The RLO bit (bit 0 of record byte 0) and the status bit (bit 0 of
    // byte 5) that the records of a statement (its index from the code
    // start) carry in every scan, in place of those of statusRecord.
    void presetStatusBits(int statement, uint8_t rlo, uint8_t status);
    void clearPresetStatusBits();
    // The recording that 28 started: running (until 29), the first
    // statement's offset from the code start, the scan count and the number
    // of statements.
    struct RecordingWindow {
        bool active = false;
        uint16_t offset = 0;
        uint16_t scans = 0;
        uint8_t statements = 0;
    };
    RecordingWindow recordingWindow() const;

    // Variable status and forcing (requests 37-52).  The trigger and
    // variable list that 38 returns and 37 replaces, numbers high byte
    // first as on the line (64 bytes of 0xFF and no list by default).
    void setVariableList(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> variableList() const;
    // The control list (49, 48), the packed nominal values (51, 50) and
    // whether the control is active (52).
    void setControl(const std::vector<uint8_t>& controlList, const std::vector<uint8_t>& nominal, bool active);
    std::vector<uint8_t> controlList() const;
    std::vector<uint8_t> nominalValues() const;
    bool controlActive() const;
    // Between 39 and 40.
    bool variableStatusRunning() const;
    // The requests 42 answered so far: the scan the last reply showed.
    int variableScan() const;
    // The replies of 42 and 51 cut to this many bytes (nullopt: whole).
    void setValueReplyLength(std::optional<size_t> bytes);
    void setNominalReplyLength(std::optional<size_t> bytes);

    // The rules the workstation broke, in order (copies; safe while running).
    std::vector<Verdict> verdicts() const;
    // The verdicts so far, which a test thereby expects: stop() reports only
    // the verdicts nobody took.
    std::vector<Verdict> takeVerdicts();
    // Called by stop() on its caller's thread with the verdicts nobody took
    // (not called when there are none).  A test program installs one that
    // fails the running test (verdict_check.h); without one they are only
    // logged.
    static void setUncheckedVerdictHandler(std::function<void(const std::vector<Verdict>&)> handler);

    // Everything logged since start (copies; safe while running).
    std::vector<Event> log() const;
    // The frames received, decoded, in order.
    std::vector<Frame> receivedFrames() const;
    // Waits until a frame received matches, among the frames from index
    // `from` of receivedFrames() on (at most timeoutMs): true when one does.
    bool waitForFrame(size_t from, const std::function<bool(const Frame&)>& match, uint32_t timeoutMs) const;
    // How often the request code was carried out (Handled events).
    int handledCount(uint8_t requestCode) const;
    // Waits until the line has been quiet for quietMs (at most timeoutMs).
    bool waitQuiet(uint32_t quietMs, uint32_t timeoutMs);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim
