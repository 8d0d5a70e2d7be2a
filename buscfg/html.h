// The HTML documentation of the bus configuration: the pieces it is made
// of, their conversion into the document's text and the document builder.
// writeBusDocumentationHtml (buscfg/buscfg.h) writes the file; only it and
// the tests use this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct BusSession;

// One piece of the document: markup, which is ASCII and passes into the
// document as it stands, and data texts (names, user texts, the project
// path, the configurator's texts, numbers) in the console code page, which
// are escaped and converted when the piece is appended.
class HtmlPiece {
public:
    struct Segment {
        bool data = false;
        std::string text;
    };

    HtmlPiece() = default;
    // A piece of markup.
    HtmlPiece(const char* markup) { this->markup(markup); }  // NOLINT: literals read as pieces
    HtmlPiece(std::string_view markup) { this->markup(markup); }  // NOLINT

    static HtmlPiece dataText(std::string_view text) { return HtmlPiece().data(text); }

    HtmlPiece& markup(std::string_view text);
    HtmlPiece& data(std::string_view text);
    HtmlPiece& add(const HtmlPiece& other);

    bool empty() const;
    const std::vector<Segment>& segments() const { return segments_; }
    // The piece without its first `count` characters (markup and data
    // alike).
    HtmlPiece withoutFirst(size_t count) const;

private:
    std::vector<Segment> segments_;
};

// The longest text one piece may give; a longer one becomes kHtmlPieceTooLong.
inline constexpr size_t kHtmlPieceLimit = 1990;
inline constexpr const char* kHtmlPieceTooLong = "<h2><strong>Interner Fehler1</strong></h2>";

// The document's text of a piece: markup as it stands; in data texts "&",
// "<", ">" and the quotation mark become their entities, the umlaut bytes
// 0x84, 0x94, 0x81, 0x8E, 0x99, 0x9A and 0xE1 "&auml;", "&ouml;",
// "&uuml;", "&Auml;", "&Ouml;", "&Uuml;" and "&szlig;", and every other
// byte its character in UTF-8, as the screen shows it.
std::string htmlEscapeUmlauts(const HtmlPiece& piece);

// The document text in memory: allocated with 1025 bytes, grown to at
// least twice its size (or more where a long piece needs it) so that each
// piece fits.
struct HtmlBuffer {
    char* text = nullptr;
    size_t used = 0;
    size_t capacity = 0;
    std::string_view view() const { return {text, used}; }
};
// Without a piece: makes the buffer when it has none, frees it when it has
// one.  With a piece: appends its text.  False when an allocation failed;
// the buffer is then freed.
bool htmlAppend(HtmlBuffer& buffer, const HtmlPiece* piece);
// Appends the pieces in order; false as htmlAppend.
bool htmlAppendAll(HtmlBuffer& buffer, std::initializer_list<HtmlPiece> pieces);
// A table row: "<tr>", one cell per piece, "</tr>\r\n".  A piece that
// starts with "#" gives its first seven characters as the cell's colour
// ("<td bgcolor=#CCCCCC class=\"doc\">") and the rest as its text; any other
// opens with "<td>".  Each cell closes with "</td>\r\n".
bool htmlTableRow(HtmlBuffer& buffer, std::span<const HtmlPiece> cells);

// Anchors and links: kind 1 an anchor (<a name="NAME00042">TEXT</a>), kind 2
// a link to one (<a href="#NAME00042">TEXT</a>, needs a text); any other
// call gives an internal-error text.
HtmlPiece chpfuErzeugeLinkOderLabel(uint16_t kind, const HtmlPiece& text, const char* name, uint16_t number);

// The set bits of a mask as runs ("&nbsp;0-&nbsp;7,12"): numbers are the
// bit plus the offset, below 10 after "&nbsp;", each after the prefix.
std::string formatBitRanges(uint16_t mask, uint16_t offset, const char* prefix = "");

// The whole document of a loaded configuration (the session's model, its
// side files read) for a project path; empty when memory ran out (message
// 900 shown).
std::string busDocumentationText(BusSession& session, const char* projectPath, bool commentsExist);
