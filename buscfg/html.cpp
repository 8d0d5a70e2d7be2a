// The HTML documentation of the bus configuration: the management device,
// an overview of the devices, a table per device, the I/O groups and the
// alarms, written as one file into the project directory.
#include "buscfg/html.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "buscfg/alarms.h"
#include "buscfg/buscfg.h"
#include "buscfg/descriptions.h"
#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "buscfg/session.h"
#include "buscfg/sidefiles.h"
#include "ctrlcfg/ctrlcfg.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "shell/fileaccess.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "shell/records.h"
#include "ui/messages.h"
#include "ui/ui.h"

// ---------------------------------------------------------------------------
// Pieces
// ---------------------------------------------------------------------------

HtmlPiece& HtmlPiece::markup(std::string_view text) {
    // An empty text leaves no segment, so every stored segment has at least one byte and empty()
    // tells whether the piece shows something at all. The false flag marks text that appendEscaped
    // copies unchanged into the document.
    if (!text.empty()) segments_.push_back({false, std::string(text)});
    return *this;
}

// Data is kept as raw code page 850 bytes and escaped only by appendEscaped. Lengths counted on a
// piece, as in withoutFirst, are therefore bytes before escaping, not bytes of the finished
// document.
HtmlPiece& HtmlPiece::data(std::string_view text) {
    if (!text.empty()) segments_.push_back({true, std::string(text)});
    return *this;
}

// The segments keep their kind, so data inside an added piece is still escaped when it ends up in
// the middle of markup. The other piece must not be this one, because a vector cannot insert a
// range of its own elements.
HtmlPiece& HtmlPiece::add(const HtmlPiece& other) {
    segments_.insert(segments_.end(), other.segments_.begin(), other.segments_.end());
    return *this;
}

bool HtmlPiece::empty() const { return segments_.empty(); }

// Drops bytes across segment borders and keeps the kind of what remains. With a count of 7, a cell
// of the segments "#FF0000" and a following markup loses the first segment whole and keeps the
// second; a single segment "#CCCCCCabc" leaves "abc".
HtmlPiece HtmlPiece::withoutFirst(size_t count) const {
    HtmlPiece rest;
    for (const Segment& s : segments_) {
        if (count >= s.text.size()) {
            count -= s.text.size();
            continue;
        }
        rest.segments_.push_back({s.data, s.text.substr(count)});
        count = 0;
    }
    return rest;
}

namespace {

// The entity of a byte of a data text, or null for a byte that is
// converted to its character.
const char* entityOf(uint8_t byte) {
    // The first four cases are the characters that HTML itself uses. The others are the code page
    // 850 codes of the German umlauts and the sharp s, so they must be compared before any
    // conversion to Unicode.
    switch (byte) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '"': return "&quot;";
        case 0x84: return "&auml;";
        case 0x94: return "&ouml;";
        case 0x81: return "&uuml;";
        case 0x8E: return "&Auml;";
        case 0x99: return "&Ouml;";
        case 0x9A: return "&Uuml;";
        case 0xE1: return "&szlig;";
        default: return nullptr;
    }
}

}  // namespace

namespace {

// Appends the document's text of a piece to `out` (which may hold text
// already); the number of bytes it added.
size_t appendEscaped(std::string& out, const HtmlPiece& piece) {
    // The text in front of this piece must not count against the piece's limit, so the result is
    // the growth of the string after escaping: a single "&" as data counts as 5 bytes.
    const size_t start = out.size();
    for (const HtmlPiece::Segment& s : piece.segments()) {
        if (!s.data) {
            out += s.text;
            continue;
        }
        for (const char c : s.text) {
            // A plain char may be signed. Without the cast a byte such as 0x84 would be negative,
            // would pass for a control character and would match no case in entityOf.
            const auto byte = static_cast<uint8_t>(c);
            if (byte >= 0x20 && byte < 0x7F && byte != '&' && byte != '<' && byte != '>' && byte != '"')
                out += c;
            else if (const char* entity = entityOf(byte))
                out += entity;
            else
                plat::appendUtf8(out, plat::cp850ToUnicode(byte));
        }
    }
    return out.size() - start;
}

}  // namespace

std::string htmlEscapeUmlauts(const HtmlPiece& piece) {
    std::string out;
    // The limit is measured on the escaped text. A piece beyond it is replaced as a whole by the
    // fixed text and not cut, since a cut could fall inside a tag or an entity.
    if (appendEscaped(out, piece) > kHtmlPieceLimit) return kHtmlPieceTooLong;
    return out;
}

// ---------------------------------------------------------------------------
// The text buffer
// ---------------------------------------------------------------------------

namespace {

// One kilobyte of text and its closing zero: exactly 1024 bytes fit before htmlAppend has to grow
// the buffer.
constexpr size_t kFirstBufferBytes = 1025;
constexpr size_t kBufferStep = 1024;

// Resetting the whole structure clears the pointer as well. htmlAppend tells an open buffer from a
// closed one by that pointer alone.
void freeBuffer(HtmlBuffer& buffer) {
    plat::freeMemory(buffer.text);
    buffer = HtmlBuffer{};
}

}  // namespace

// A null piece switches the buffer: it allocates when there is none and frees when there is one.
// Callers therefore pair one null call before the first piece with one after the last; a null call
// in the other state does the opposite of what was meant. A real piece without an open buffer
// gives false.
bool htmlAppend(HtmlBuffer& buffer, const HtmlPiece* piece) {
    if (piece == nullptr) {
        if (buffer.text != nullptr) {
            freeBuffer(buffer);
            return true;
        }
        buffer.text = static_cast<char*>(plat::allocateZeroed(kFirstBufferBytes));
        if (buffer.text == nullptr) return false;
        buffer.capacity = kFirstBufferBytes;
        buffer.used = 0;
        return true;
    }
    if (buffer.text == nullptr) return false;
    // The piece's text is made in one scratch string that keeps its memory
    // from piece to piece.
    static thread_local std::string scratch;
    scratch.clear();
    // A piece that is too long still counts as success. The document goes on with the replacement
    // text in its place, and only a lack of memory makes the append fail.
    if (appendEscaped(scratch, *piece) > kHtmlPieceLimit) scratch = kHtmlPieceTooLong;
    // One byte stays free behind the text for its closing zero.  The buffer
    // at least doubles when it grows, so that a document of n bytes is
    // copied a few times over, not once per kilobyte.
    if (buffer.used + scratch.size() + 1 > buffer.capacity) {
        // With 1025 bytes of capacity, 1000 used and a piece of 100, the need is 1101 and the
        // choice is the largest of 2049, 2050 and 1101, so 2050. The third value decides only for
        // a piece that even the doubled buffer could not hold, for example 6001 for a piece of
        // 5000.
        const size_t capacity = std::max({buffer.capacity + kBufferStep, 2 * buffer.capacity,
                                          buffer.used + scratch.size() + 1});
        auto* grown = static_cast<char*>(plat::allocateZeroed(capacity));
        if (grown == nullptr) {
            // The old text goes too, so a failed append leaves a closed buffer and no half
            // document. A caller must look at the text pointer before its closing null call, or
            // that call would allocate a new buffer.
            freeBuffer(buffer);
            return false;
        }
        std::memcpy(grown, buffer.text, buffer.used);
        plat::freeMemory(buffer.text);
        buffer.text = grown;
        buffer.capacity = capacity;
    }
    std::memcpy(buffer.text + buffer.used, scratch.data(), scratch.size());
    buffer.used += scratch.size();
    // The growth test reserved this byte. It is not counted in `used`, so the next piece
    // overwrites the zero and the text stays in one run.
    buffer.text[buffer.used] = '\0';
    return true;
}

// Stops at the first piece that fails. Pieces already appended are not taken back one by one; when
// growing failed, htmlAppend has released the whole text.
bool htmlAppendAll(HtmlBuffer& buffer, std::initializer_list<HtmlPiece> pieces) {
    for (const HtmlPiece& piece : pieces)
        if (!htmlAppend(buffer, &piece)) return false;
    return true;
}

// A cell whose first segment is markup starting with "#" and at least seven bytes long gives its
// background colour that way: "#FF0000" becomes the attribute and is removed from the cell's
// content. This works only for cells written through this function.
bool htmlTableRow(HtmlBuffer& buffer, std::span<const HtmlPiece> cells) {
    if (!htmlAppendAll(buffer, {"<tr>"})) return false;
    for (const HtmlPiece& cell : cells) {
        // Only markup gives a colour: a data text that starts with "#" is
        // the cell's text.
        const auto& segments = cell.segments();
        // Seven bytes are the "#" and six colour digits. Shorter markup gives an empty string
        // here, which is why the next test checks for empty before it looks at the first
        // character.
        const std::string colour =
            !segments.empty() && !segments[0].data && segments[0].text.size() >= 7 ? segments[0].text.substr(0, 7) : "";
        bool ok = false;
        if (!colour.empty() && colour[0] == '#') {
            const HtmlPiece rest = cell.withoutFirst(7);
            ok = htmlAppendAll(buffer, {HtmlPiece("<td bgcolor=").markup(colour).markup(" class=\"doc\">"), rest});
        } else {
            ok = htmlAppendAll(buffer, {"<td>", cell});
        }
        if (!ok || !htmlAppendAll(buffer, {"</td>\r\n"})) return false;
    }
    return htmlAppendAll(buffer, {"</tr>\r\n"});
}

// ---------------------------------------------------------------------------
// Anchors, links and numbers
// ---------------------------------------------------------------------------

HtmlPiece chpfuErzeugeLinkOderLabel(uint16_t kind, const HtmlPiece& text, const char* name, uint16_t number) {
    // The number is padded to five digits, enough for every 16-bit value. An anchor and its links
    // must be built from the same name and number to meet: "Detail" with 12 gives "Detail00012" on
    // both sides.
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05u", static_cast<unsigned>(number));
    if (kind == 1)
        return HtmlPiece("<a name=\"").data(name).markup(digits).markup("\">").add(text).markup("</a>");
    // A link needs something to click on, so an empty text falls through to the error text. An
    // anchor may be empty, since it only marks a place to jump to.
    if (kind == 2 && !text.empty())
        return HtmlPiece("<a href=\"#").data(name).markup(digits).markup("\">").add(text).markup("</a>");
    return HtmlPiece::dataText("Interner Fehler (chpfuErzeugeLinkOderLabel)");
}

// Turns each run of set bits into one range. Without a prefix, mask 0x0017 has the runs 0 to 2 and
// 4: with offset 16 the result is "16-18,20". With offset 0 each number is below 10 and gets a
// blank entity in front so that columns line up. Because of that entity the result must be added
// as markup, not as data.
std::string formatBitRanges(uint16_t mask, uint16_t offset, const char* prefix) {
    std::string out;
    auto number = [&](unsigned bit) {
        const unsigned n = bit + offset;
        out += prefix;
        if (n < 10) out += "&nbsp;";
        out += std::to_string(n);
    };
    unsigned bit = 0;
    while (bit < 16) {
        if (!(mask & (1u << bit))) {
            ++bit;
            continue;
        }
        unsigned last = bit;
        while (last + 1 < 16 && (mask & (1u << (last + 1)))) ++last;
        number(bit);
        if (last > bit) {
            out += "-";
            number(last);
        }
        out += ",";
        // The bit after the run is known to be clear or past the end, so the search goes on from
        // there. Every run has added a comma, and the last one is taken off after the loop; mask 0
        // gives an empty string.
        bit = last + 1;
    }
    if (!out.empty() && out.back() == ',') out.pop_back();
    return out;
}

// ---------------------------------------------------------------------------
// The document
// ---------------------------------------------------------------------------

namespace {

constexpr const char* kBr = "<br>\r\n";
constexpr const char* kRule = "<hr noshade size=2>";
constexpr const char* kTableEnd = "</table>\r\n";
constexpr const char* kGroupTable = "<table border=\"2\" cellpadding=\"0\" cellspacing=\"4\">\r\n";
constexpr const char* kNbsp = "&nbsp;";
// Both colours must keep the form of "#" and six digits, because htmlTableRow takes exactly seven
// bytes from the start of a cell.
constexpr const char* kGrey = "#CCCCCC";
constexpr const char* kRed = "#FF0000";
// The three names keep the anchors apart, as addresses and group numbers overlap. overview() sets
// the first for each box, device() the second for each table and groups() the third for each row;
// links from any section use the same names.
constexpr const char* kOverviewName = "Uebersicht";
constexpr const char* kDetailName = "Detail";
constexpr const char* kGroupName = "Gruppe";

// tabtxt entries of the document.
constexpr uint16_t kTextIoDevice = 4;
constexpr uint16_t kTextGroup = 6;
constexpr uint16_t kTextOutputs = 7;
constexpr uint16_t kTextInputs = 8;
constexpr uint16_t kTextTestPulses = 9;
constexpr uint16_t kText2Pole = 11;
constexpr uint16_t kTextUntested = 16;
constexpr uint16_t kTextMaster = 17;
constexpr uint16_t kTextSlave = 18;
constexpr uint16_t kTextManagement = 23;
// The first of four consecutive entries: managementDevice() adds 0 to 3 to it, in step with the
// four timeout words of the record.
constexpr uint16_t kTextEventTimeout = 26;
constexpr uint16_t kTextRate = 30;
constexpr uint16_t kTextRouterTime = 31;
constexpr uint16_t kTextListOfGroups = 35;
constexpr uint16_t kTextDeviceVersion = 46;
constexpr uint16_t kTextDevice = 75;
// The first of three consecutive entries, one for each comment line of a device.
constexpr uint16_t kTextUserText1 = 125;
constexpr uint16_t kTextSignalChange = 134;

// Words of the management device's record: the four timeouts, the rate
// code and the router correction time.
constexpr uint16_t kRecordTimeoutWords = 18;
constexpr uint16_t kRecordRateWord = 22;
constexpr uint16_t kRecordRouterWord = 23;
constexpr std::array<const char*, 5> kRateTexts = {" 20 (3500 m)", " 50 (1400 m)", "125 ( 550 m)", "250 ( 240 m)",
                                                   "500 (  95 m)"};

// Bytes of a classic I/O device's record: master, group and channel of
// its first and second assignment.
constexpr uint16_t kClassicMasterByte = 51;
constexpr uint16_t kClassicGroupByte = 52;
constexpr uint16_t kClassicChannelByte = 53;
// The second assignment repeats the layout six bytes later, so its master, group and channel are
// bytes 57, 58 and 59.
constexpr uint16_t kClassicSecondOffset = 6;

// Scratch words of the side cursors: the test-pulse words T0 and T1.
constexpr uint16_t kScratchTestPulse0 = 8;

// Role bits of request 0x7080.
constexpr uint16_t kRoleRequest = 0x7080;
constexpr uint16_t kRoleMember = 1;
constexpr uint16_t kRoleProjectLd = 2;
constexpr uint16_t kRoleManagement = 4;
// Bits 4 and 5 hold the number of sides: role 0x21 is a member with two sides. The field can also
// give 3, which overview() skips and load() limits to 2.
uint16_t sidesOf(uint16_t role) { return (role >> 4) & 3; }

HtmlPiece dataOf(std::string_view text) { return HtmlPiece::dataText(text); }
HtmlPiece text(uint16_t entry) { return dataOf(tabtxt(entry)); }

// The width is a minimum: 7 with width 2 gives "07", while 123 stays "123". The array holds the
// ten digits of the largest 32-bit value and the closing zero.
std::string digits(unsigned value, int width) {
    char out[12];
    std::snprintf(out, sizeof out, "%0*u", width, value);
    return out;
}

HtmlPiece link(const char* name, uint16_t number, const HtmlPiece& shown) {
    return chpfuErzeugeLinkOderLabel(2, shown, name, number);
}
HtmlPiece anchor(const char* name, uint16_t number, const HtmlPiece& shown = {}) {
    return chpfuErzeugeLinkOderLabel(1, shown, name, number);
}

// Words are stored low byte first; word 22 is made of bytes 44 and 45. A word that does not lie
// wholly inside the bytes reads as 0, so an empty or short record needs no check by the callers.
uint16_t wordOf(std::span<const uint8_t> bytes, size_t word) {
    const size_t at = 2 * word;
    return at + 1 < bytes.size() ? static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8) : 0;
}
uint8_t byteOf(std::span<const uint8_t> bytes, size_t at) { return at < bytes.size() ? bytes[at] : 0; }

// The four type tests share no value, and groupMasterInputsOutputs picks the source of a device's
// values by them. A type that matches none of them gets the internal error texts there.
bool isType8x8(uint16_t type) { return type == 1 || type == 17 || type == 0x101 || type == 0x102; }
bool isType16(uint16_t type) { return type == 5 || type == 0x103; }
bool isTypeObjects(uint16_t type) { return type == 0x141 || type == 0x501 || type == 0x1001 || type == 0x7FC1; }
bool isTypeClassic(uint16_t type) { return (type >= 2 && type <= 4) || (type >= 6 && type <= 9); }

// One device loaded into its cursors: the device itself and its sides.
struct LoadedDevice {
    uint16_t address = 0;
    uint16_t role = 0;
    uint16_t sides = 0;  // 0, 1 or 2 sides documented
    uint16_t type = 0;
    uint16_t manufacturer = 0;
    std::span<const uint8_t> record;
    // Only the first `sides` entries are set, the rest stay null. They point to the cursors of the
    // Document, so a loaded device is usable only until the next load().
    std::array<DeviceCursor*, 2> side{};
};

// build() writes the sections in their order in the document, each one through all() and row().
// These stop writing after the first failure, so the sections carry no error checks. The sections
// share one set of cursors, which every load() fills anew. The session, the model and the path are
// only referred to and must outlive the object.
class Document {
public:
    Document(BusSession& session, const char* projectPath, bool commentsExist)
        : session_(session), model_(*session.model), path_(projectPath), commentsExist_(commentsExist) {
        for (size_t i = 0; i < cursors_.size(); ++i) {
            buffers_[i].assign(kCursorTextBufferBytes, 0);
            // The cursor refers to the vector's memory. The vector must therefore have its full
            // size first and must not be resized later, and a copied Document would have cursors
            // that work in the buffers of the first one.
            cursors_[i].textBuffer = buffers_[i];
            cursors_[i].session = &session;
        }
    }

    // Builds the document into the buffer; false when memory ran out.
    bool build(HtmlBuffer& buffer) {
        buffer_ = &buffer;
        // This opens the buffer, so the caller must hand over one without text; an open one would
        // be freed here instead.
        if (!htmlAppend(buffer, nullptr)) return false;
        head();
        // Without devices the document consists of its head and its closing tags only.
        if (model_.header(ModelWord::DeviceCount) != 0) {
            managementDevice();
            overview();
            devices();
            groups();
            alarms();
        }
        all({kBr, kRule, kBr, "\r\n</body>\r\n</html>\r\n"});
        return ok_;
    }

private:
    void all(std::initializer_list<HtmlPiece> pieces) {
        // The first failure sticks. Later pieces are dropped, and build() reports the failure once
        // at its end.
        if (ok_) ok_ = htmlAppendAll(*buffer_, pieces);
    }
    void row(const std::vector<HtmlPiece>& cells) {
        if (ok_) ok_ = htmlTableRow(*buffer_, cells);
    }

    std::string name(uint16_t address) const {
        const auto text = deviceText(static_cast<uint16_t>(0x2000 | address), model_);
        if (text.empty()) return {};
        const auto* chars = reinterpret_cast<const char*>(text.data());
        // The text may fill its whole room without a closing zero, so the search for the end is
        // bounded by the room's size.
        return std::string(chars, strnlen(chars, text.size()));
    }

    void head() {
        // The charset has to match appendEscaped, which writes characters without an entity as
        // UTF-8. The path is added as data here and in the headings below, so that an "&" in a
        // directory name does not break the markup.
        all({"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">\r\n", "<html>\r\n", "<head>\r\n",
             "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\r\n",
             "<meta name=\"keywords\" content=\"Keyralink, Quon, VG\">\r\n",
             HtmlPiece("<meta name=\"description\" content=\"Keyralink-Dokumentation V1.0 ab VG 4.3  ")
                 .data(path_)
                 .markup("\">\r\n"),
             "<meta name=\"MSSmartTagsPreventParsing\" content=\"TRUE\">\r\n",
             HtmlPiece("<title>").data(path_).markup("</title>\r\n"), "</head>\r\n\r\n",
             "<h2 align=center><nobr><strong>Dozividira documentation</strong></nobr><br><br></h2>\r\n",
             HtmlPiece("<h2 align=center><strong>project&nbsp;:&nbsp;").data(path_).markup("</h2><br></strong>")});
    }

    void managementDevice() {
        const uint16_t md = model_.header(ModelWord::ManagementDevice);
        all({"<p>", text(kTextManagement), " : "});
        if (!isBusAddress(md)) {
            all({"<h2><strong>not&nbsp;existing</strong></h2>"});
        } else {
            const auto record = deviceRecord(0, md, model_);
            all({dataOf(digits(md, 2)), " (", dataOf(name(md)), ")", kBr,
                 "<table border=\"5\" cellpadding=\"7\" cellspacing=\"1\" width=60%>\r\n"});
            // Words 18 to 21 of the record go with the text entries 26 to 29.
            for (uint16_t i = 0; i < 4; ++i)
                row({text(static_cast<uint16_t>(kTextEventTimeout + i)),
                     dataOf(digits(wordOf(record, kRecordTimeoutWords + i), 3))});
            // The rate is stored as a code: 2 shows "125 ( 550 m)". The record may hold any 16-bit
            // value, so a code outside the table shows question marks.
            const uint16_t rate = wordOf(record, kRecordRateWord);
            row({text(kTextRate),
                 HtmlPiece("<nobr>").data(rate < kRateTexts.size() ? kRateTexts[rate] : "???").markup("</nobr>\r\n")});
            row({text(kTextRouterTime), dataOf(digits(wordOf(record, kRecordRouterWord), 3))});
            all({kTableEnd});
        }
        all({"</p>\r\n"});
    }

    // Loads the device at the address into the cursors: the device itself,
    // then its first and second side.
    LoadedDevice load(uint16_t address, uint16_t role) {
        LoadedDevice device;
        device.address = address;
        device.role = role;
        // There are only two side cursors and two entries in the device's side array, while the
        // role's field can hold 3.
        device.sides = std::min<uint16_t>(sidesOf(role), 2);
        // Each cursor keeps one token, so that nothing is written back.
        selectDevice(1, address, cursors_[0], model_);
        for (uint16_t s = 0; s < device.sides; ++s) {
            // The side is chosen by a bit above the address: kFirstSide for the first side and the
            // next higher bit for the second. Cursor 0 keeps the device itself, so the sides use
            // cursors 1 and 2.
            selectDevice(1, static_cast<uint16_t>(address | (kFirstSide << s)), cursors_[1 + s], model_);
            device.side[s] = &cursors_[1 + s];
        }
        device.record = deviceRecord(0, address, model_);
        device.type = wordOf(device.record, kRecordTypeWord);
        device.manufacturer = wordOf(device.record, kRecordManufacturerWord);
        return device;
    }

    static bool documented(uint16_t role) {
        return (role & (kRoleMember | kRoleProjectLd | kRoleManagement)) != 0;
    }

    // Unlike groupCell, this text carries no colour in front. It stands inside a box that
    // overview() writes with all(), where "#FF0000" would appear as plain text.
    static HtmlPiece groupLink(uint16_t group) {
        return group < kGroupTableEntries ? link(kGroupName, group, dataOf(digits(group, 2)))
                                          : HtmlPiece("<strong>not&nbsp;assigned</strong>");
    }

    void overview() {
        // The table opened here is closed by the first piece that devices() writes, so the two
        // sections must follow each other directly.
        all({kBr, kRule, kBr, "<h2>Overview</h2>",
             "<table border=\"0\" cellpadding=\"2\" cellspacing=\"1\" width=80%>\r\n"});
        // Counts the boxes written, not the addresses visited, since skipped devices must leave no
        // gap in the rows of five.
        int cells = 0;
        for (uint16_t address = kFirstBusAddress; address <= kLastBusAddress; ++address) {
            const uint16_t role = deviceRoleBits(kRoleRequest, address, model_);
            const uint16_t sides = sidesOf(role);
            // Left out are devices without any role, those with a side count of 3, and plain
            // members without a side. A project or management device is shown even with no side.
            if (!documented(role) || sides > 2 || ((role & 7) == kRoleMember && sides == 0)) continue;
            const LoadedDevice device = load(address, role);
            // The frame's width shows the most important role, so a management device that is also
            // a project device gets 5. The marks below are independent of each other, and such a
            // device shows both.
            const char* border = (role & kRoleManagement) ? "5" : (role & kRoleProjectLd) ? "3" : "1";
            HtmlPiece first = link(kDetailName, address, dataOf(digits(address, 2)));
            if (role & kRoleManagement) first.markup("&nbsp;MD");
            if (role & kRoleProjectLd) first.markup("&nbsp;LD");
            // Two sides in groups 1 and 2 add " : 01 / 02" behind the address.
            for (uint16_t s = 0; s < device.sides; ++s)
                first.markup(kNbsp).markup(s == 0 ? ":" : "/").markup(kNbsp).add(groupLink(device.side[s]->group));
            // An anchor without text of its own marks the box. The master cells, the device
            // headings, the group table and the alarms all link to it.
            HtmlPiece cell = anchor(kOverviewName, address);
            cell.markup("<table border=\"")
                .markup(border)
                .markup("\" cellpadding=\"2\" cellspacing=\"4\" align=center>\r\n")
                .markup("<tr><td>")
                .add(first)
                .markup("</td></tr>\r\n<tr><td align=center>")
                .data(name(address))
                .markup("</td></tr>\r\n</table>\r\n");
            if (cells % 5 == 0) all({"<tr>"});
            all({"<td>", cell, "</td>\r\n"});
            if (++cells % 5 == 0) all({"</tr>\r\n"});
        }
        // Fills the last row up to five cells and closes it: seven boxes get three blank ones.
        // When the count is a multiple of five, the loop has already closed the row.
        if (cells % 5 != 0) {
            while (cells % 5 != 0) {
                all({"<td>", kNbsp, "</td>\r\n"});
                ++cells;
            }
            all({"</tr>\r\n"});
        }
    }

    // The points of a side start at 16 on channel B.
    static uint16_t pointOffset(const DeviceCursor& side) { return side.channel != 0 ? 16 : 0; }
    static char sideLetter(const DeviceCursor& side) { return side.channel == 0 ? 'A' : 'B'; }

    static HtmlPiece points(uint16_t mask, const DeviceCursor& side) {
        // A cell without points gets a blank entity, so that it is not empty in the table.
        return mask != 0 ? HtmlPiece(formatBitRanges(mask, pointOffset(side))) : HtmlPiece(kNbsp);
    }
    static HtmlPiece orNone(uint16_t mask, const DeviceCursor& side, const HtmlPiece& none) {
        return mask != 0 ? HtmlPiece(formatBitRanges(mask, pointOffset(side))) : none;
    }

    // A row whose cells come from each side in turn.
    template <typename Cells>
    void sideRow(const LoadedDevice& device, Cells cellsOf) {
        // The cells of the second side stand to the right of those of the first, so the callback
        // should return the same number for both to keep the columns in line. The callback's
        // results are copied into one row; a device without sides gives an empty row.
        std::vector<HtmlPiece> cells;
        for (uint16_t s = 0; s < device.sides; ++s) {
            std::vector<HtmlPiece> side = cellsOf(s, *device.side[s]);
            cells.insert(cells.end(), side.begin(), side.end());
        }
        row(cells);
    }
    // A row of the first side: the label and its value, then blanks
    // where a second side stands.
    void firstSideRow(const LoadedDevice& device, const HtmlPiece& label, const HtmlPiece& value) {
        std::vector<HtmlPiece> cells{label, value};
        // Two blank cells keep the row as wide as those of sideRow, which writes two cells per
        // side.
        if (device.sides == 2) cells.insert(cells.end(), {kNbsp, kNbsp});
        row(cells);
    }

    // The value cells of a side's Group, Master, Inputs and Outputs rows.
    HtmlPiece groupCell(uint16_t group) const {
        // The colour must be the first segment and the cell must go through row(), where
        // htmlTableRow turns it into the background. The same holds for masterCell.
        return group < kGroupTableEntries ? link(kGroupName, group, dataOf(digits(group, 2)))
                                          : HtmlPiece(kRed).markup("<strong>not&nbsp;assigned</strong>");
    }
    HtmlPiece masterCell(uint16_t master) const {
        return isBusAddress(master) ? link(kOverviewName, master, dataOf(digits(master, 2)))
                                    : HtmlPiece(kRed).markup("<strong>missing</strong>");
    }

    static uint16_t classicByte(const LoadedDevice& device, const DeviceCursor& side, uint16_t first) {
        // Channel 0 reads the first assignment and any other channel the second: the master comes
        // from byte 51 or from byte 57.
        return byteOf(device.record, side.channel == 0 ? first : first + kClassicSecondOffset);
    }
    static uint16_t classicPoints(const LoadedDevice& device, const DeviceCursor& side) {
        // A classic device has no mask of single points. All 16 count when the side's channel is
        // named in byte 53 or in byte 59, otherwise none. The same mask serves the inputs row and
        // the outputs row.
        return side.channel == byteOf(device.record, kClassicChannelByte) ||
                       side.channel == byteOf(device.record, kClassicChannelByte + kClassicSecondOffset)
                   ? 0xFFFF
                   : 0;
    }
    // The number tells which row met an unknown type: 2 for the group, 3 for the master, 4 for the
    // inputs and 5 for the outputs.
    static std::string internalError(int n) {
        return "<h2><strong>Interner Fehler" + std::to_string(n) + "</strong></h2>";
    }

    void groupMasterInputsOutputs(const LoadedDevice& device) {
        const uint16_t type = device.type;
        // These types have their group and master in the side's cursor. Classic types take both
        // from bytes of the device's record instead.
        const bool cursorValues = isType8x8(type) || isType16(type) || isTypeObjects(type);
        sideRow(device, [&](uint16_t, const DeviceCursor& side) -> std::vector<HtmlPiece> {
            if (cursorValues) return {text(kTextGroup), groupCell(side.group)};
            if (isTypeClassic(type)) return {text(kTextGroup), groupCell(classicByte(device, side, kClassicGroupByte))};
            return {text(kTextGroup), HtmlPiece(internalError(2)), groupCell(0)};
        });
        sideRow(device, [&](uint16_t, const DeviceCursor& side) -> std::vector<HtmlPiece> {
            if (cursorValues) return {text(kTextMaster), masterCell(side.groupMasterLd)};
            if (isTypeClassic(type))
                return {text(kTextMaster), masterCell(classicByte(device, side, kClassicMasterByte))};
            return {text(kTextMaster), HtmlPiece(internalError(3)), masterCell(0)};
        });
        sideRow(device, [&](uint16_t s, const DeviceCursor& side) -> std::vector<HtmlPiece> {
            if (isType8x8(type) || isTypeObjects(type))
                return {text(kTextInputs), points(side.scratch[kScratchInputMask], side)};
            if (isType16(type)) {
                // The first side shows word 5, or word 6 when word 5 is 0; the second side shows
                // the bits that are clear in its own word 5. With 0x00FF there, the second side's
                // mask is 0xFF00, which on channel B reads "24-31".
                const uint16_t word5 = wordOf(side.dioPart, 5);
                const uint16_t mask = s == 0 ? (word5 != 0 ? word5 : wordOf(side.dioPart, 6))
                                             : static_cast<uint16_t>(~word5);
                return {text(kTextInputs), points(mask, side)};
            }
            if (isTypeClassic(type)) return {text(kTextInputs), points(classicPoints(device, side), side)};
            return {text(kTextInputs), HtmlPiece(internalError(4)), points(0, side)};
        });
        // The types of isType16 get no outputs row; device() adds their test pulses and terminal
        // blocks instead.
        if (isType16(type)) return;
        sideRow(device, [&](uint16_t s, const DeviceCursor& side) -> std::vector<HtmlPiece> {
            if (isType8x8(type)) {
                // The outputs of these types are listed once, under the first side. The second
                // side gets blanks so that the row keeps its width.
                if (s != 0) return {kNbsp, kNbsp};
                // The exclusive or takes the second poles out of the outputs, so that a two-pole
                // output is listed by its first pole only: 0x000F with second poles 0x000C leaves
                // 0x0003. This relies on each second pole also being set in the output mask.
                return {text(kTextOutputs),
                        points(static_cast<uint16_t>(side.scratch[kScratchOutputMask] ^
                                                     side.scratch[kScratchSecondPoles]),
                               side)};
            }
            if (isTypeObjects(type)) return {text(kTextOutputs), points(side.scratch[kScratchOutputMask], side)};
            if (isTypeClassic(type)) return {text(kTextOutputs), points(classicPoints(device, side), side)};
            return {text(kTextOutputs), HtmlPiece(internalError(5)), points(0, side)};
        });
    }

    void testPulseRows(const LoadedDevice& device, uint16_t rows) {
        // The number of rows also chooses the source. Two rows read T0 and T1 from the scratch
        // words 8 and 9 of the cursor; four rows read T0 to T3 from words 8 to 11 of the dioPart.
        for (uint16_t k = 0; k < rows; ++k) {
            sideRow(device, [&](uint16_t, const DeviceCursor& side) -> std::vector<HtmlPiece> {
                const uint16_t word = rows == 2 ? side.scratch[kScratchTestPulse0 + k] : wordOf(side.dioPart, 8u + k);
                // Only points that are inputs are shown for a pulse; bits of other points in the
                // word are dropped. An empty result reads "none".
                const uint16_t mask = static_cast<uint16_t>(word & side.scratch[kScratchInputMask]);
                HtmlPiece value("<nobr>");
                value.markup("T").data(std::to_string(k)).markup("&nbsp;:&nbsp;");
                value.add(orNone(mask, side, "<strong>none</strong>")).markup("</nobr>\r\n");
                return {k == 0 ? text(kTextTestPulses) : HtmlPiece(kNbsp), value};
            });
        }
    }

    void terminalBlockRows(const LoadedDevice& device) {
        for (int block = 0; block < 2; ++block) {
            // One byte describes both blocks, the low half X3 and the high half X4. A set bit
            // means 24 V and a clear bit means pulse, hence the complement. With 0x35, X3 has 24 V
            // on T0 and T2 and pulse on T1 and T3, while X4 has 24 V on T0 and T1 and pulse on T2
            // and T3.
            auto nibble = [&](const DeviceCursor& side, bool complement) {
                uint8_t byte = byteOf(side.dioPart, 9);
                if (complement) byte = static_cast<uint8_t>(~byte);
                return static_cast<uint16_t>(block == 0 ? byte & 0x0F : byte >> 4);
            };
            sideRow(device, [&](uint16_t, const DeviceCursor& side) -> std::vector<HtmlPiece> {
                const uint16_t supply = nibble(side, false);
                HtmlPiece value = supply != 0 ? HtmlPiece("24&nbsp;V&nbsp;").markup(" : ").markup(
                                                    formatBitRanges(supply, 0, "T"))
                                              : dataOf("unused");
                return {dataOf(block == 0 ? "X3 terminal blocks" : "X4 terminal blocks"), value};
            });
            sideRow(device, [&](uint16_t, const DeviceCursor& side) -> std::vector<HtmlPiece> {
                const uint16_t pulse = nibble(side, true);
                HtmlPiece value = pulse != 0 ? dataOf("pulse").markup(" : ").markup(formatBitRanges(pulse, 0, "T"))
                                             : HtmlPiece("<strong>unused</strong>");
                return {kNbsp, value};
            });
        }
    }

    // Links to groups, ", " between them and a line end after every
    // `perLine`; `none` when there is no link.
    static HtmlPiece linkList(const std::vector<HtmlPiece>& links, size_t perLine, const char* separator,
                              const HtmlPiece& none) {
        if (links.empty()) return none;
        HtmlPiece out;
        for (size_t i = 0; i < links.size(); ++i) {
            // The line end takes the place of the separator: with ten per line it stands before
            // the eleventh link. A `perLine` of SIZE_MAX never breaks, because index 0 is
            // excluded.
            if (i != 0) out.markup(i % perLine == 0 ? kBr : separator);
            out.add(links[i]);
        }
        return out;
    }

    std::vector<uint16_t> listOf(uint16_t mode, uint16_t key) {
        // The list is built in local room of 400 bytes. Its words are copied out, so the result
        // does not depend on that room after the return.
        std::vector<uint8_t> room(2u * 200);
        BusList list(room);
        buildBusList(mode, key, model_, list);
        std::vector<uint16_t> words;
        for (uint16_t i = 0; i < list.entries(); ++i) words.push_back(list.entry(i));
        return words;
    }

    void groupRows(const LoadedDevice& device) {
        // Each word holds a group in its low byte, and a word whose low byte lies outside the
        // group table is dropped. The filter sees the whole word, so it can test the flag bits
        // that come with the group.
        auto groupLinks = [&](const std::vector<uint16_t>& words, auto wanted) {
            std::vector<HtmlPiece> links;
            for (const uint16_t word : words)
                if ((word & 0xFF) < kGroupTableEntries && wanted(word))
                    links.push_back(link(kGroupName, word & 0x1F, dataOf(digits(word & 0x1F, 2))));
            return links;
        };
        // This test and the next are independent: a device that has both roles gets the list of
        // groups as well as the master and slave rows.
        if (device.role & kRoleManagement) {
            const auto links = groupLinks(listOf(0x610, device.address), [](uint16_t) { return true; });
            firstSideRow(device, text(kTextListOfGroups),
                         linkList(links, 10, ", ", "<strong>no&nbsp;groups</strong>"));
        }
        if (device.role & kRoleProjectLd) {
            // One list holds the groups of both kinds, and kSlaveAccess in each word divides it.
            // Every group link therefore goes to exactly one of the two rows.
            const auto words = listOf(0x410, device.address);
            const auto masters = groupLinks(words, [](uint16_t w) { return (w & kSlaveAccess) == 0; });
            const auto slaves = groupLinks(words, [](uint16_t w) { return (w & kSlaveAccess) != 0; });
            firstSideRow(device, text(kTextMaster),
                         linkList(masters, 10, ", ", "<strong>not&nbsp;master of any group</strong>"));
            firstSideRow(device, text(kTextSlave),
                         linkList(slaves, 10, ", ", "<strong>not&nbsp;slave of any group</strong>"));
        }
    }

    // The high byte is the number before the point and the low byte the one behind it, in
    // hexadecimal digits. A zero in the upper digit of either is left out: 0x0120 gives "1.20+"
    // and 0x1203 gives "12.3+".
    static std::string version(uint16_t word) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string out;
        if (word >> 12) out += kDigits[word >> 12];
        out += kDigits[(word >> 8) & 15];
        out += '.';
        if ((word >> 4) & 15) out += kDigits[(word >> 4) & 15];
        out += kDigits[word & 15];
        return out + "+";
    }

    void device(uint16_t address, uint16_t role) {
        // The cursors behind `d` hold this device until the next load(), so nothing called below
        // may load another one.
        const LoadedDevice d = load(address, role);
        all({kBr, d.sides == 2 ? "<table border=\"2\" cellpadding=\"2\" cellspacing=\"4\" width=80%>\r\n"
                               : "<table border=\"2\" cellpadding=\"2\" cellspacing=\"4\" width=60%>\r\n"});
        // Heading row.
        std::vector<HtmlPiece> heading{HtmlPiece(kGrey)
                                           .add(anchor(kDetailName, address))
                                           .data(name(address))
                                           .markup(kBr)
                                           .add(text(kTextDeviceVersion))
                                           .markup(kNbsp)
                                           .data(version(wordOf(d.record, kRecordVersionWord)))};
        // With two sides the table is four cells wide. The blanks move the device number to the
        // right edge, which keeps the heading in line with the rows below.
        if (d.sides == 2) heading.insert(heading.end(), {kNbsp, kNbsp});
        heading.push_back(HtmlPiece(kGrey).add(text(kTextDevice)).markup(kNbsp).add(
            link(kOverviewName, address, dataOf(digits(address, 2)))));
        row(heading);
        if (d.sides != 0) {
            sideRow(d, [&](uint16_t, const DeviceCursor& side) -> std::vector<HtmlPiece> {
                return {dataOf("Item ").data(std::to_string(side.channel)),
                        dataOf(digits(address, 2)).data(".").data(std::string(1, sideLetter(side)))};
            });
        }
        const uint16_t t = d.type;
        // These are the types of isType8x8 and isType16 together, and the row is written only for
        // manufacturer 1.
        if (d.manufacturer == 1 && (t == 1 || t == 5 || t == 17 || t == 0x101 || t == 0x102 || t == 0x103)) {
            sideRow(d, [&](uint16_t, const DeviceCursor& side) -> std::vector<HtmlPiece> {
                // The start value decides what is shown if the call stores nothing: everything but
                // 1 reads "default".
                uint8_t value = 0;
                addFile(kSideGet, &session_, side.address, &value);
                return {text(kTextSignalChange), dataOf(value == 1 ? "fast" : "default")};
            });
        }
        groupMasterInputsOutputs(d);
        if (isType8x8(t)) testPulseRows(d, 2);
        if (isType16(t)) {
            // Four rows make testPulseRows read the dioPart instead of the scratch words, so the
            // number must stay tied to the type.
            testPulseRows(d, 4);
            terminalBlockRows(d);
        }
        // Without a side the first entry of the side array is null, so the count is checked before
        // it is used.
        if (isType8x8(t) && d.sides != 0) {
            const DeviceCursor& first = *d.side[0];
            firstSideRow(d, text(kText2Pole), orNone(first.scratch[kScratchFirstPoles], first, dataOf("none")));
            const uint16_t untested = first.scratch[kScratchUntestedOutputs];
            firstSideRow(d, text(kTextUntested),
                         untested != 0 ? HtmlPiece("<strong>")
                                             .markup(formatBitRanges(untested, pointOffset(first)))
                                             .markup("</strong>\r\n")
                                       : dataOf("none"));
        }
        groupRows(d);
        if (commentsExist_) {
            for (uint16_t line = 1; line <= 3; ++line) {
                const char* stored = deviceCommentFile(kSideGet, &session_, address, line, nullptr);
                // A null result stands for no comment. It must be replaced before the string is
                // made, since a string cannot be built from a null pointer.
                std::string comment = stored != nullptr ? stored : "";
                // The line comes padded with blanks to its full length.
                while (!comment.empty() && comment.back() == ' ') comment.pop_back();
                if (comment.find_first_not_of(' ') == std::string::npos) continue;
                firstSideRow(d, text(static_cast<uint16_t>(kTextUserText1 + line - 1)),
                             HtmlPiece("<strong>").data(comment).markup("</strong>\r\n"));
            }
        }
        all({kTableEnd});
    }

    void devices() {
        // The first piece closes the table that overview() left open.
        all({kTableEnd, kBr, kBr, kRule, kBr, "<h2>Devices</h2>"});
        for (uint16_t address = kFirstBusAddress; address <= kLastBusAddress; ++address) {
            const uint16_t role = deviceRoleBits(kRoleRequest, address, model_);
            // A device whose record has kind 0 gets no table, even when its role is set. An absent
            // record reads as 0 in wordOf and is skipped the same way.
            if (wordOf(deviceRecord(0, address, model_), kRecordKindWord) == 0 || !documented(role)) continue;
            device(address, role);
        }
    }

    void groups() {
        all({kBr, kRule, kBr, "<h2>I/O-groups</h2>", kGroupTable});
        row({text(kTextGroup), text(kTextMaster), text(kTextSlave), text(kTextIoDevice)});
        // The sides of every device, by group.
        std::array<std::vector<HtmlPiece>, kGroupTableEntries> members;
        // One pass over the devices sorts their sides by group, so each device is loaded once and
        // not once per group. The collected links hold their own text and stay valid when the next
        // load() reuses the cursors.
        for (uint16_t address = kFirstBusAddress; address <= kLastBusAddress; ++address) {
            const uint16_t role = deviceRoleBits(kRoleRequest, address, model_);
            if (wordOf(deviceRecord(0, address, model_), kRecordKindWord) == 0) continue;
            const LoadedDevice d = load(address, role);
            for (uint16_t s = 0; s < d.sides; ++s) {
                const DeviceCursor& side = *d.side[s];
                // The group is used as an index, so a side without a valid group must be left out
                // here.
                if (side.group < kGroupTableEntries)
                    members[side.group].push_back(
                        link(kDetailName, address, dataOf(digits(address, 2)))
                            .markup(".")
                            .data(std::string(1, sideLetter(side))));
            }
        }
        for (uint16_t group = 0; group < kGroupTableEntries; ++group) {
            // A group without any side gets no row and therefore no anchor either.
            if (members[group].empty()) continue;
            // Mode 0x200 fills the master column and mode 0x300 the slave column. The entries
            // carry more than the address, so they are masked with kAddressBits before they become
            // a link and a number.
            auto lds = [&](uint16_t mode) {
                std::vector<HtmlPiece> links;
                for (const uint16_t ld : listOf(mode, group))
                    links.push_back(link(kOverviewName, ld & kAddressBits, dataOf(digits(ld & kAddressBits, 2))));
                return links;
            };
            all({"<tr>", "<td align=center>", anchor(kGroupName, group, dataOf(digits(group, 2))), "</td>\r\n", "<td>",
                 linkList(lds(0x200), SIZE_MAX, "\r\n,&nbsp;", "<strong>missing</strong>"), "</td>\r\n", "<td>",
                 linkList(lds(0x300), SIZE_MAX, "\r\n,&nbsp;", dataOf("none")), "</td>\r\n", "<td>",
                 linkList(members[group], 6, ", ", {}), "</td>\r\n", "</tr>\r\n"});
        }
        all({kTableEnd});
    }

    void alarms() {
        all({kBr, kRule, kBr, "<h2>Alarms</h2>"});
        static constexpr std::array<const char*, 3> kEdges = {"Alarm-Input<br>rising edge",
                                                              "Alarm-Input<br>falling edge",
                                                              "Alarm-Input<br>every&nbsp;edge"};
        // The alarm table is read once per kind, which gives three tables with their rows in the
        // order of the alarms. Entries of kind 0 appear in none of them.
        for (uint16_t kind = 1; kind <= 3; ++kind) {
            all({kGroupTable});
            row({dataOf("Alarm-OB"), kEdges[kind - 1]});
            for (uint16_t i = 0; i < kAlarmTableWords; ++i) {
                const uint16_t v = alarmWord(model_, i);
                // Bits 6 and 7 hold the kind and bits 8 to 14 the device's address. For 0x0C45
                // this gives kind 1, the rising edge, and address 12.
                if (v == kNoAlarm || ((v >> 6) & 3) != kind) continue;
                const uint16_t address = (v >> 8) & 0x7F;
                std::string point;
                // With the channel flag the alarm belongs to a whole side: input 0 stands for A
                // and 16 for B, and any other value shows "-". Without the flag the input number
                // itself is shown.
                if (v & kAlarmChannel) {
                    const uint16_t input = v & kAlarmInputBits;
                    point = input == 0 ? "A" : input == 16 ? "B" : "-";
                } else {
                    point = digits(v & kAlarmInputBits, 2);
                }
                // The first column is the alarm's place in the table plus 10, so entry 0 is shown
                // as 10. The link leads to the device's box in the overview.
                all({"<tr>", "<td align=center>", dataOf(digits(10u + i, 2)), "</td>\r\n", "<td align=center>",
                     link(kOverviewName, address, dataOf(digits(address, 2)).data(".").data(point)), "</td>\r\n",
                     "</tr>\r\n"});
            }
            all({kTableEnd, kBr});
        }
        all({kBr, kRule, kBr});
    }

    BusSession& session_;
    BusConfigModel& model_;
    const char* path_;
    bool commentsExist_;
    HtmlBuffer* buffer_ = nullptr;
    bool ok_ = true;
    std::array<DeviceCursor, 3> cursors_{};
    std::array<std::vector<uint8_t>, 3> buffers_;
};

// Builds the document into the buffer; message 900 and false when memory
// ran out (the buffer is then freed).
bool buildDocument(BusSession& session, const char* projectPath, bool commentsExist, HtmlBuffer& buffer) {
    Document document(session, projectPath, commentsExist);
    if (document.build(buffer)) return true;
    // A failed append may already have freed the text. Only an open buffer gets the null call,
    // because on a closed one it would allocate instead of free.
    if (buffer.text != nullptr) htmlAppend(buffer, nullptr);
    showMessage(kMsgLine, msg::kNoMemory);
    return false;
}

// Keeps the help number of the caller and gives it back.
class HelpNumber {
public:
    // The number is restored by the destructor, so each early return of the caller gives it back.
    // Copying is ruled out, as a copy would restore it a second time.
    explicit HelpNumber(uint16_t number) : saved_(g_currentHelpNumber) { g_currentHelpNumber = number; }
    ~HelpNumber() { g_currentHelpNumber = saved_; }
    HelpNumber(const HelpNumber&) = delete;
    HelpNumber& operator=(const HelpNumber&) = delete;

private:
    uint16_t saved_;
};

// The file is written in pieces of at most this many bytes.
constexpr size_t kWritePiece = 8192;

}  // namespace

std::string busDocumentationText(BusSession& session, const char* projectPath, bool commentsExist) {
    HtmlBuffer buffer;
    if (!buildDocument(session, projectPath, commentsExist, buffer)) return {};
    // The text is copied before the buffer is released, so the result stands on its own. An empty
    // string means that memory ran out, which buildDocument has already reported.
    std::string text(buffer.view());
    htmlAppend(buffer, nullptr);
    return text;
}

void writeBusDocumentationHtml() {
    HelpNumber help(help::kBusDocumentation);
    SessionRecord* project = g_configProject;
    // Without a project or its path the function ends without a message; the help number is still
    // restored.
    if (project == nullptr || project->projectPath == nullptr || project->projectPath[0] == '\0') return;
    char path[kPathBufferSize] = {};
    if (projectNamedFilePath(*project, path, "HTM") == kNoProjectName || path[0] == '\0') return;

    BusSession bus;
    // The mode and the project must be set before busConfigSession, which works from this session.
    // A null model afterwards means that there is nothing to document.
    bus.mode = 5;
    bus.request.session = project;
    busConfigSession(bus);
    // Declared after the session, so it runs before the session is destroyed, and it covers every
    // return from here on.
    struct Release {
        BusSession& bus;
        ~Release() { releaseBusWork(bus); }
    } release{bus};
    // A configuration that cannot be read was reported by the session.
    if (bus.model == nullptr) return;
    // Both side files are read once here, before the document is built. Document then only asks
    // for single values with kSideGet.
    addFile(kSideRead, &bus, kFirstBusAddress, nullptr);
    deviceCommentFile(kSideRead, &bus, kFirstBusAddress, 0, nullptr);
    char commentPath[kPathBufferSize] = {};
    std::string found;
    // The comment file counts as present only when its path could be formed and the file was
    // found. Otherwise device() leaves out the three comment rows.
    const bool commentsExist = projectFilePath(*project, commentPath, kCommentFileName) != 0 &&
                               plat::locateFile(commentPath, found) && plat::fileExists(found);

    // Only the name is shown in messages. Without a "/" the search gives npos, and adding 1 wraps
    // it to 0, so the whole path is taken.
    const std::string fileName = std::string(path).substr(std::string(path).find_last_of('/') + 1);
    // The question comes only when a file is already there. Any answer other than yes leaves it as
    // it is, before anything is built.
    if (plat::fileExists(path) && showMessage(kMsgQuestionYes, msg::kReplaceBlockQuestion, fileName.c_str()) != kAnswerYes)
        return;
    if (!makeReplaceable(path, 0)) return;

    HtmlBuffer buffer;
    // The whole document is built in memory before a file is created, so a lack of memory leaves
    // an existing documentation untouched.
    if (!buildDocument(bus, project->projectPath, commentsExist, buffer)) return;
    plat::ReplacementFile file;
    if (file.create(path) != 0) {
        showMessage(kMsgLine, msg::kNoAccess, fileName.c_str());
    } else {
        int error = 0;
        // The first error ends the loop. A document of 20000 bytes is written as 8192, 8192 and
        // 3616 bytes; the closing zero is not part of `used` and does not reach the file.
        for (size_t at = 0; error == 0 && at < buffer.used; at += kWritePiece)
            error = file.write(buffer.text + at, std::min(kWritePiece, buffer.used - at));
        // The commit is made only after every piece was written, so a document that is cut short
        // does not take the place of the old file. Errors of writing and of the commit share one
        // message.
        if (error == 0) error = file.commit();
        if (error != 0) showMessage(kMsgLine, msg::kWorkFileFailed);
    }
    htmlAppend(buffer, nullptr);
}
