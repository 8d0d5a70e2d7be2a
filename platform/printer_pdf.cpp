// PDF pages with cairo: one sheet per page of text (more when the text is
// longer than the rectangle), drawn in twips and written to the sink as
// cairo makes the file.
#include "platform/printer_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <vector>

#include "platform/codepage.h"

namespace plat {

// ---------------------------------------------------------------------------
// Line-drawing characters
// ---------------------------------------------------------------------------

namespace {

// The shapes of 176..223: up, down, left, right arms, shade, block halves.
constexpr LineDrawingShape kShapes[kLastLineDrawingCode - kFirstLineDrawingCode + 1] = {
    {0, 0, 0, 0, 1, 0},  // 176 light shade
    {0, 0, 0, 0, 2, 0},  // 177 medium shade
    {0, 0, 0, 0, 3, 0},  // 178 dark shade
    {1, 1, 0, 0, 0, 0},  // 179 vertical
    {1, 1, 1, 0, 0, 0},  // 180 vertical and left
    {1, 1, 2, 0, 0, 0},  // 181
    {2, 2, 1, 0, 0, 0},  // 182
    {0, 2, 1, 0, 0, 0},  // 183
    {0, 1, 2, 0, 0, 0},  // 184
    {2, 2, 2, 0, 0, 0},  // 185
    {2, 2, 0, 0, 0, 0},  // 186 double vertical
    {0, 2, 2, 0, 0, 0},  // 187
    {2, 0, 2, 0, 0, 0},  // 188
    {2, 0, 1, 0, 0, 0},  // 189
    {1, 0, 2, 0, 0, 0},  // 190
    {0, 1, 1, 0, 0, 0},  // 191 down and left
    {1, 0, 0, 1, 0, 0},  // 192 up and right
    {1, 0, 1, 1, 0, 0},  // 193
    {0, 1, 1, 1, 0, 0},  // 194
    {1, 1, 0, 1, 0, 0},  // 195 vertical and right
    {0, 0, 1, 1, 0, 0},  // 196 horizontal
    {1, 1, 1, 1, 0, 0},  // 197 cross
    {1, 1, 0, 2, 0, 0},  // 198
    {2, 2, 0, 1, 0, 0},  // 199
    {2, 0, 0, 2, 0, 0},  // 200
    {0, 2, 0, 2, 0, 0},  // 201
    {2, 0, 2, 2, 0, 0},  // 202
    {0, 2, 2, 2, 0, 0},  // 203
    {2, 2, 0, 2, 0, 0},  // 204
    {0, 0, 2, 2, 0, 0},  // 205 double horizontal
    {2, 2, 2, 2, 0, 0},  // 206
    {1, 0, 2, 2, 0, 0},  // 207
    {2, 0, 1, 1, 0, 0},  // 208
    {0, 1, 2, 2, 0, 0},  // 209
    {0, 2, 1, 1, 0, 0},  // 210
    {2, 0, 0, 1, 0, 0},  // 211
    {1, 0, 0, 2, 0, 0},  // 212
    {0, 1, 0, 2, 0, 0},  // 213
    {0, 2, 0, 1, 0, 0},  // 214
    {2, 2, 1, 1, 0, 0},  // 215
    {1, 1, 2, 2, 0, 0},  // 216
    {1, 0, 1, 0, 0, 0},  // 217 up and left
    {0, 1, 0, 1, 0, 0},  // 218 down and right
    {0, 0, 0, 0, 0, kBlockUpper | kBlockLower},  // 219 full block
    {0, 0, 0, 0, 0, kBlockLower},                // 220
    {0, 0, 0, 0, 0, kBlockLeft},                 // 221
    {0, 0, 0, 0, 0, kBlockRight},                // 222
    {0, 0, 0, 0, 0, kBlockUpper},                // 223
};

}  // namespace

const LineDrawingShape* lineDrawingShape(uint8_t code) {
    if (code < kFirstLineDrawingCode || code > kLastLineDrawingCode) return nullptr;
    return &kShapes[code - kFirstLineDrawingCode];
}

int PdfSheet::rowsPerSheet() const {
    if (cellHeight <= 0) return 1;
    return std::max(1, (bottom - top) / cellHeight);
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

namespace {

constexpr double kPointsPerTwip = 1.0 / 20.0;
constexpr const char* kFontFamily = "DejaVu Sans Mono";

// One arm of a line-drawing cell in its own frame: `along` runs from the
// cell's centre towards the edge the arm reaches, `across` at right angles.
struct ArmFrame {
    double cx, cy;
    int dx, dy;  // the unit step along the arm
    double point(double along, double across, bool xCoordinate) const {
        // Across is x for a vertical arm and y for a horizontal one.
        if (xCoordinate) return cx + dx * along + (dx == 0 ? across : 0);
        return cy + dy * along + (dy == 0 ? across : 0);
    }
};

}  // namespace

struct PdfDocument::Drawing {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    cairo_scaled_font_t* font = nullptr;  // owned by cr
    double baseline = 0;                  // below a cell's top
    double lineWidth = 0;                 // of a single line
    double gap = 0;                       // a double line's offset from the centre
    // What cairo's output calls write to.
    PrintSink* sink = nullptr;
    bool* writeFailed = nullptr;

    ~Drawing() {
        if (cr != nullptr) cairo_destroy(cr);
        if (surface != nullptr) cairo_surface_destroy(surface);
    }

    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* self = static_cast<Drawing*>(closure);
        if (*self->writeFailed) return CAIRO_STATUS_WRITE_ERROR;
        if (self->sink->write(data, length) != kPrintOk) {
            *self->writeFailed = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }
};

namespace {


// A straight line of a sheet's line drawing: horizontal at `at` = y from
// `from` to `to` (x, from <= to), or vertical at x from y to y.
struct LineSegment {
    bool vertical;
    double at, from, to;
};

// A line from (x0, y0) to (x1, y1), noted for the sheet's path.  The arms
// are always horizontal or vertical.
void segment(std::vector<LineSegment>& out, double x0, double y0, double x1, double y1) {
    if (x0 == x1)
        out.push_back({true, x0, std::min(y0, y1), std::max(y0, y1)});
    else
        out.push_back({false, y0, std::min(x0, x1), std::max(x0, x1)});
}

// The arm from the edge to the inner end `along` (which may lie beyond the
// centre), at the offset `across`.
void arm(std::vector<LineSegment>& out, const ArmFrame& f, double edge, double along, double across) {
    segment(out, f.point(edge, across, true), f.point(edge, across, false),
            f.point(along, across, true), f.point(along, across, false));
}

// The lines of a sheet's line-drawing characters stroked as one path: the
// pieces of one straight line that meet or overlap (a run of characters
// side by side, or one above the other) joined into one, so that a box is
// a few long lines rather than two or four short ones per character.  All
// lines have the same width and flat ends, so the ink is the same.
void strokeLines(cairo_t* cr, std::vector<LineSegment>& lines, double width) {
    if (lines.empty()) return;
    std::sort(lines.begin(), lines.end(), [](const LineSegment& a, const LineSegment& b) {
        if (a.vertical != b.vertical) return a.vertical < b.vertical;
        if (a.at != b.at) return a.at < b.at;
        return a.from < b.from;
    });
    // Neighbouring characters' ends are computed from their own cells and
    // may differ in the last bits.
    constexpr double kJoin = 1e-6;
    std::size_t i = 0;
    while (i < lines.size()) {
        LineSegment joined = lines[i++];
        while (i < lines.size() && lines[i].vertical == joined.vertical && lines[i].at == joined.at &&
               lines[i].from <= joined.to + kJoin) {
            joined.to = std::max(joined.to, lines[i].to);
            ++i;
        }
        if (joined.vertical) {
            cairo_move_to(cr, joined.at, joined.from);
            cairo_line_to(cr, joined.at, joined.to);
        } else {
            cairo_move_to(cr, joined.from, joined.at);
            cairo_line_to(cr, joined.to, joined.at);
        }
    }
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
    lines.clear();
}

// The arms of a line-drawing cell.  A single arm runs through the centre
// when the opposite arm is there too; it stops on the near line of a double
// line that crosses it, and at a corner of a double line on the far one.
// The two lines of a double arm stop where the arms beside them meet them,
// run on into the opposite double arm, or turn the outer corner.
void drawArms(std::vector<LineSegment>& out, const LineDrawingShape& s, double x, double y, double w,
              double h, double t, double d) {
    const double cx = x + w / 2, cy = y + h / 2;
    struct Arm {
        uint8_t style, opposite, sideLow, sideHigh;  // sides: across < 0, across > 0
        ArmFrame frame;
        double edge;
    };
    const Arm arms[] = {
        {s.up, s.down, s.left, s.right, {cx, cy, 0, -1}, h / 2},
        {s.down, s.up, s.left, s.right, {cx, cy, 0, 1}, h / 2},
        {s.left, s.right, s.up, s.down, {cx, cy, -1, 0}, w / 2},
        {s.right, s.left, s.up, s.down, {cx, cy, 1, 0}, w / 2},
    };
    const double overlap = t / 2;
    for (const Arm& a : arms) {
        if (a.style == 0) continue;
        if (a.style == 1) {
            double end = 0;
            if (a.opposite == 0 && (a.sideLow == 2 || a.sideHigh == 2))
                end = a.sideLow != 0 && a.sideHigh != 0 ? d : -d;
            arm(out, a.frame, a.edge, end == d ? end : end - overlap, 0);
            continue;
        }
        for (int side : {-1, 1}) {
            const uint8_t beside = side < 0 ? a.sideLow : a.sideHigh;
            const uint8_t other = side < 0 ? a.sideHigh : a.sideLow;
            double end = 0;
            if (beside == 2)
                end = d;
            else if (beside == 0 && a.opposite != 2 && other == 2)
                end = -d;
            arm(out, a.frame, a.edge, end - overlap, side * d);
        }
    }
}

// A line-drawing character: shades and block halves filled at once, the
// arms of box-drawing characters noted in `lines` for strokeLines.
void drawLineDrawing(cairo_t* cr, std::vector<LineSegment>& lines, const LineDrawingShape& s, double x,
                     double y, double w, double h, double t, double d) {
    if (s.shade != 0) {
        const double ink = s.shade / 4.0;
        cairo_set_source_rgb(cr, 1 - ink, 1 - ink, 1 - ink);
        cairo_rectangle(cr, x, y, w, h);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        return;
    }
    if (s.block != 0) {
        const double x0 = (s.block & kBlockRight) && !(s.block & kBlockLeft) ? x + w / 2 : x;
        const double x1 = (s.block & kBlockLeft) && !(s.block & kBlockRight) ? x + w / 2 : x + w;
        const double y0 = (s.block & kBlockLower) && !(s.block & kBlockUpper) ? y + h / 2 : y;
        const double y1 = (s.block & kBlockUpper) && !(s.block & kBlockLower) ? y + h / 2 : y + h;
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        cairo_fill(cr);
        return;
    }
    drawArms(lines, s, x, y, w, h, t, d);
}

}  // namespace

PdfDocument::PdfDocument(const PdfSheet& sheet, std::string title, std::unique_ptr<PrintSink> sink)
    : sheet_(sheet), title_(std::move(title)), sink_(std::move(sink)) {}

PdfDocument::~PdfDocument() { close(); }

int PdfDocument::printPage(const uint8_t* text, std::size_t length) {
    if (closed_ || sink_ == nullptr) return kPageNotStarted;
    if (drawing_ == nullptr) {
        // The document starts with its first page.
        started_ = true;
        auto drawing = std::make_unique<Drawing>();
        drawing->sink = sink_.get();
        drawing->writeFailed = &writeFailed_;
        drawing->surface = cairo_pdf_surface_create_for_stream(
            Drawing::write, drawing.get(), sheet_.sheetWidth * kPointsPerTwip,
            sheet_.sheetHeight * kPointsPerTwip);
        if (cairo_surface_status(drawing->surface) != CAIRO_STATUS_SUCCESS) {
            writeFailed_ = true;  // nothing more goes out of this document
            return kPageNotStarted;
        }
        if (!title_.empty())
            cairo_pdf_surface_set_metadata(drawing->surface, CAIRO_PDF_METADATA_TITLE,
                                           cp850ToUtf8(title_).c_str());
        drawing->cr = cairo_create(drawing->surface);
        cairo_t* cr = drawing->cr;
        cairo_scale(cr, kPointsPerTwip, kPointsPerTwip);
        // The font scaled to the cell: its advance fills the cell's width,
        // ascent and descent its height.
        cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 1.0);
        cairo_font_extents_t em;
        cairo_font_extents(cr, &em);
        const double advance = em.max_x_advance > 0 ? em.max_x_advance : 0.6;
        const double height = em.ascent + em.descent > 0 ? em.ascent + em.descent : 1.2;
        cairo_matrix_t matrix;
        cairo_matrix_init_scale(&matrix, sheet_.cellWidth / advance, sheet_.cellHeight / height);
        cairo_set_font_matrix(cr, &matrix);
        drawing->font = cairo_get_scaled_font(cr);
        drawing->baseline = em.ascent * sheet_.cellHeight / height;
        drawing->lineWidth = std::max(1.0, sheet_.cellWidth * 0.12);
        drawing->gap = std::max(drawing->lineWidth * 1.5, sheet_.cellWidth * 0.2);
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || writeFailed_) {
            writeFailed_ = true;
            return kPageNotStarted;
        }
        drawing_ = std::move(drawing);
    }
    Drawing& dw = *drawing_;
    cairo_t* cr = dw.cr;

    // The lines of the text: [start, end) each.
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(start, i);
        if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < length) lines.emplace_back(start, length);
    // Empty lines at the end take no room.
    std::size_t used = lines.size();
    while (used > 0 && lines[used - 1].first == lines[used - 1].second) --used;

    // The page is one sheet.  A page of more lines than the sheet's rows
    // (the printer file's page length fits them; only a printout that
    // overruns its page has more) is drawn smaller, from the rectangle's
    // top left corner, so that every line stays on the sheet.
    const std::size_t rows = static_cast<std::size_t>(sheet_.rowsPerSheet());
    const double cw = sheet_.cellWidth, ch = sheet_.cellHeight;
    std::vector<LineSegment> drawnLines;
    {
        cairo_save(cr);
        cairo_rectangle(cr, sheet_.left, sheet_.top, sheet_.right - sheet_.left,
                        sheet_.bottom - sheet_.top);
        cairo_clip(cr);
        if (used > rows) {
            const double scale = static_cast<double>(rows) / static_cast<double>(used);
            cairo_translate(cr, sheet_.left, sheet_.top);
            cairo_scale(cr, scale, scale);
            cairo_translate(cr, -sheet_.left, -sheet_.top);
        }
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (std::size_t line = 0, row = 0; line < used; ++line, ++row) {
            const double top = sheet_.top + static_cast<double>(row) * ch;
            const auto [from, to] = lines[line];
            std::size_t column = 0;
            std::size_t i = from;
            while (i < to) {
                const uint8_t byte = text[i];
                if (const LineDrawingShape* shape = lineDrawingShape(byte)) {
                    drawLineDrawing(cr, drawnLines, *shape, sheet_.left + column * cw, top, cw, ch,
                                    dw.lineWidth, dw.gap);
                    ++i;
                    ++column;
                    continue;
                }
                // A run of text up to the next line-drawing character,
                // without the blanks at its end.
                std::size_t runEnd = i;
                while (runEnd < to && lineDrawingShape(text[runEnd]) == nullptr) ++runEnd;
                std::size_t inked = runEnd;
                while (inked > i && (text[inked - 1] == ' ' || text[inked - 1] == 0)) --inked;
                if (inked > i) {
                    std::string utf8;
                    for (std::size_t k = i; k < inked; ++k)
                        appendUtf8(utf8, cp850DisplayGlyph(text[k]));
                    cairo_glyph_t* glyphs = nullptr;
                    int glyphCount = 0;
                    cairo_text_cluster_t* clusters = nullptr;
                    int clusterCount = 0;
                    cairo_text_cluster_flags_t flags{};
                    const double x0 = sheet_.left + column * cw;
                    if (cairo_scaled_font_text_to_glyphs(
                            dw.font, x0, top + dw.baseline, utf8.data(), static_cast<int>(utf8.size()),
                            &glyphs, &glyphCount, &clusters, &clusterCount,
                            &flags) == CAIRO_STATUS_SUCCESS) {
                        // Every character on its own cell, whatever the
                        // font's advances.
                        int g = 0;
                        std::size_t cell = 0, byteAt = 0;
                        for (int c = 0; c < clusterCount; ++c) {
                            for (int k = 0; k < clusters[c].num_glyphs && g < glyphCount; ++k, ++g)
                                glyphs[g].x = x0 + static_cast<double>(cell) * cw;
                            // A cluster holds whole characters: one cell
                            // for each lead byte.
                            for (int b = 0; b < clusters[c].num_bytes; ++b, ++byteAt)
                                if ((static_cast<uint8_t>(utf8[byteAt]) & 0xC0) != 0x80) ++cell;
                        }
                        cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()),
                                               glyphs, glyphCount, clusters, clusterCount, flags);
                        cairo_glyph_free(glyphs);
                        cairo_text_cluster_free(clusters);
                    }
                }
                column += runEnd - i;
                i = runEnd;
            }
        }
        strokeLines(cr, drawnLines, dw.lineWidth);
        cairo_restore(cr);
        cairo_show_page(cr);
        ++sheets_;
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || writeFailed_) return kPageNotDrawn;
    }
    return kPageOk;
}

int PdfDocument::close() {
    if (closed_) return writeFailed_ ? kPrintFailed : kPrintOk;
    closed_ = true;
    bool ok = !writeFailed_;
    if (drawing_ != nullptr) {
        cairo_surface_finish(drawing_->surface);
        if (cairo_surface_status(drawing_->surface) != CAIRO_STATUS_SUCCESS || writeFailed_)
            ok = false;
        drawing_.reset();
    }
    if (started_) {
        // The fonts go with the document: cairo's font caches and
        // fontconfig's configuration are made again by the next one.
        cairo_debug_reset_static_data();
        FcFini();
    }
    if (sink_ != nullptr && sink_->finish() != kPrintOk) ok = false;
    sink_.reset();
    writeFailed_ = !ok;
    return ok ? kPrintOk : kPrintFailed;
}

}  // namespace plat
