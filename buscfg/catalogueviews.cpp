// The add-device cascade and the form view.  The four lists hold one word
// pair per line: word 0 the offset of the line's text in the catalogue's
// data (the length byte in front of the characters; 0 = none, shown
// "---"), word 1 the 1-based catalogue entry; an activation line holds the
// entry in the low byte, the option variant in bits 8-11 and the
// activation kind in bits 12-14.  A list with a second column shows each
// text's second string behind a bar.  The form view's lines are those of
// the form builder.
#include "buscfg/catalogueviews.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "buscfg/descriptions.h"
#include "buscfg/views.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

uint16_t contentWord(const BusView& view, uint16_t word) {
    if (view.content == nullptr) return 0;
    return static_cast<uint16_t>(view.content[2 * word] | view.content[2 * word + 1] << 8);
}

void setContentWord(BusView& view, uint16_t word, uint16_t value) {
    view.content[2 * word] = static_cast<uint8_t>(value);
    view.content[2 * word + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t cursorRow(const BusView& view) {
    int16_t column = 0;
    const int16_t row = getViewCursor(&column, view);
    return row < 0 ? 0 : static_cast<uint16_t>(row);
}

// The catalogue entry (1-based) on the cursor line of a list view; 0 none.
uint16_t entryUnderCursor(const BusSession& session, uint16_t slot) {
    const BusView* view = session.views[slot];
    if (view == nullptr || view->content == nullptr || view->endLine <= 0) return 0;
    const uint16_t row = std::min<uint16_t>(cursorRow(*view), static_cast<uint16_t>(view->endLine - 1));
    return contentWord(*view, static_cast<uint16_t>(2 * row + 1)) & 0x0FFF;
}

// The add mode's mask over an entry's role word.
uint16_t addModeMask(const DescriptionCatalogue& catalogue) {
    switch ((catalogue.modeWord >> 4) & 15) {
        case 1: return 8;
        case 2: return 4;
        case 3: return 0x7F00;
        default: return 0;
    }
}

// The offset of a text's length byte in the catalogue data, from the
// position of its string in the description's image; 0 when the text does
// not lie in the data.
uint16_t textOffset(const DescriptionCatalogue& catalogue, const DescriptionEntry& entry, uint16_t position) {
    if (position == 0) return 0;
    const uint32_t at = static_cast<uint32_t>(entry.image) + position + 1;
    if (at >= catalogue.dataCapacity || at > 0xFFFF) return 0;
    const uint8_t length = catalogue.dataArea[at];
    return at + 1u + length <= catalogue.dataCapacity ? static_cast<uint16_t>(at) : 0;
}

// The catalogue text at an offset; empty for none or one outside the data.
std::string catalogueText(const DescriptionCatalogue& catalogue, uint16_t offset) {
    if (offset == 0 || catalogue.dataArea == nullptr || offset >= catalogue.dataCapacity) return {};
    const uint8_t length = catalogue.dataArea[offset];
    if (offset + 1u + length > catalogue.dataCapacity) return {};
    return std::string(reinterpret_cast<const char*>(catalogue.dataArea + offset + 1), length);
}

// The second text of a value (the list's second column): the string that
// follows the first behind its separator; 0 when the value has none.
uint16_t secondTextOffset(const DescriptionCatalogue& catalogue, uint16_t offset) {
    if (offset == 0 || catalogue.dataArea == nullptr || offset >= catalogue.dataCapacity) return 0;
    const uint32_t at = offset + 1u + catalogue.dataArea[offset] + 2u;
    if (at >= catalogue.dataCapacity || at > 0xFFFF) return 0;
    if (catalogue.dataArea[at - 2] != kld::kCommaCode || catalogue.dataArea[at - 1] != kld::kStringCode) return 0;
    return at + 1u + catalogue.dataArea[at] <= catalogue.dataCapacity ? static_cast<uint16_t>(at) : 0;
}

// The activation roles of a non-I/O add mode in list order: role bit,
// activation kind, the entry's block definition that describes the role.
struct ActivationRole {
    uint16_t bit;
    uint16_t kind;
    uint8_t DescriptionEntry::*block;
};
constexpr ActivationRole kActivationRoles[] = {{8, 0x3000, &DescriptionEntry::mdBlock},
                                               {4, 0x2000, &DescriptionEntry::ldBlock},
                                               {1, 0x0000, &DescriptionEntry::iodBlock1},
                                               {2, 0x1000, &DescriptionEntry::iodBlock2}};

// Searches of the description's current definition: its NAME with the
// strings' lengths, and the names of its OPTION.
constexpr uint16_t kFindDefinitionName = 0x2000 | 0x500 | kld::kName;
constexpr uint16_t kFindDefinitionOption = 0x600 | kld::kOption;

// An activation line's text (the NAME of the block definition that
// describes it; 0 none) and variant (bits 8-11: the OPTION's TRENNBAR
// 0x100 and STECKPLATZ 0x200).
struct ActivationText {
    uint16_t text = 0;
    uint16_t variant = 0;
};

ActivationText activationText(DescriptionCatalogue& catalogue, const DescriptionEntry& entry, uint16_t definition) {
    ActivationText found;
    if (definition == 0) return found;
    // The search moves the catalogue's own cursor: it is kept as it was.
    const uint16_t saved[] = {catalogue.imageOffset, catalogue.definitionIndex, catalogue.valuePosition,
                              catalogue.stringLengths, catalogue.lastValueNumber};
    catalogue.imageOffset = entry.image;
    catalogue.definitionIndex = definition;
    if (navigateDescription(kFindDefinitionName, catalogue) == 1)
        found.text = textOffset(catalogue, entry, catalogue.valuePosition);
    catalogue.definitionIndex = definition;
    const uint16_t option = navigateDescription(kFindDefinitionOption, catalogue);
    if (option & 1) found.variant = option & 0x0F00;
    catalogue.imageOffset = saved[0];
    catalogue.definitionIndex = saved[1];
    catalogue.valuePosition = saved[2];
    catalogue.stringLengths = saved[3];
    catalogue.lastValueNumber = saved[4];
    return found;
}

// The device-specific configuration's request for the title of the page in
// use (page information with 0x100).
constexpr uint16_t kPageTitleRequest = 0x10C;

// Builds and sizes a list view; the activation list of an I/O device is
// shown only when its description needs a choice.
void prepareCatalogueList(BusView& view, BusSession& session);

void writeLine(BusView& view, uint16_t line, uint16_t text, uint16_t value) {
    setContentWord(view, static_cast<uint16_t>(2 * line), text);
    setContentWord(view, static_cast<uint16_t>(2 * line + 1), value);
}

}  // namespace

const char* formTitle(const BusView& view) {
    const uint16_t form = view.viewKind & 15;
    if (form >= 1 && form <= 4) return tabtxt(static_cast<uint16_t>(43 + form));
    switch (view.viewKind & 0xF000) {
        case kFormCalculationBasics: return tabtxt(41);
        case kFormSelectDevice: return tabtxt(64);
        case kFormGroupIoAllocation: return tabtxt(70);
        case kFormGroupLdAllocation: return tabtxt(66);
        case kFormConfigTest: return tabtxt(80);
        case kFormDeviceSpecific: {
            // The device-specific configuration names the page in use.
            const auto* catalogue = static_cast<const DescriptionCatalogue*>(view.context);
            BusSession* session = catalogue == nullptr ? nullptr : catalogue->session;
            if (session == nullptr || session->cursor == nullptr || session->cursor->record.empty()) return tabtxt(0);
            DeviceCursor& cursor = *session->cursor;
            void* const before = cursor.formPointer;
            cursor.formPointer = nullptr;
            udevice_xxxx(kPageTitleRequest, cursor);
            const auto* title = static_cast<const char*>(cursor.formPointer);
            if (title != nullptr) return title;
            cursor.formPointer = before;  // a device without pages keeps its data
            return tabtxt(0);
        }
        default: return tabtxt(0);
    }
}

uint16_t needsActivation(uint16_t manufacturer, uint16_t type) {
    if (manufacturer != 1) return 0;
    for (uint16_t plain : {0x1, 0x5, 0x11, 0x101, 0x102, 0x103, 0x141, 0x501, 0x7FC1})
        if (type == plain) return 0;
    return 1;
}

uint16_t needsActivationView(BusSession& session) {
    const uint8_t* bytes = currentDescriptionEntry(session);
    if (bytes == nullptr) return 0;
    const DescriptionEntry entry = readDescriptionEntry(bytes);
    return needsActivation(entry.manufacturer, entry.type);
}

uint16_t buildCatalogueList(BusView& view, BusSession& session) {
    if (view.slot < kManufacturerView || view.slot > kActivationView || view.content == nullptr) return 0;
    const uint16_t form = static_cast<uint16_t>(view.slot - kManufacturerView);
    const uint16_t capacity = kCatalogueListLines[form];
    uint16_t lines = 0;
    view.endLine = 0;
    view.viewKind &= static_cast<uint16_t>(~kViewSecondColumn);
    if (session.catalogue == nullptr || session.catalogue->dataArea == nullptr) return 0;
    DescriptionCatalogue& catalogue = *session.catalogue;
    // A list whose texts have second strings shows them in a second
    // column; the activation list always shows its choice there.
    if (form == 3 || (form < 3 && catalogue.columnWidths[form] >> 8) != 0) view.viewKind |= kViewSecondColumn;
    const uint16_t mask = addModeMask(catalogue);
    std::vector<uint16_t> listed;

    if (form < 3) {
        // The previous list's cursor entry decides the manufacturer (and
        // the name) offered.
        DescriptionEntry chosen;
        if (form > 0) {
            const uint8_t* bytes = catalogueEntry(catalogue, entryUnderCursor(session, view.slot - 1));
            if (bytes == nullptr) return 0;
            chosen = readDescriptionEntry(bytes);
        }
        for (uint16_t n = 1; n <= catalogue.descriptionCount && lines < capacity; ++n) {
            const uint8_t* bytes = catalogueEntry(catalogue, n);
            if (bytes == nullptr) break;
            const DescriptionEntry e = readDescriptionEntry(bytes);
            if (!(e.flags & mask)) continue;
            uint16_t key = e.manufacturerGroup;
            uint16_t position = e.manufacturerPosition;
            if (form >= 1) {
                if (e.manufacturerGroup != chosen.manufacturerGroup) continue;
                key = e.typeGroup;
                position = e.namePosition;
            }
            if (form == 2) {
                if (e.typeGroup != chosen.typeGroup) continue;
                key = e.versionGroup;
                position = e.versionPosition;
            }
            if (std::find(listed.begin(), listed.end(), key) != listed.end()) continue;
            listed.push_back(key);
            writeLine(view, lines++, textOffset(catalogue, e, position), n);
        }
    } else {
        const uint16_t number = entryUnderCursor(session, kDeviceVersionView);
        const uint8_t* bytes = catalogueEntry(catalogue, number);
        if (bytes == nullptr) return 0;
        const DescriptionEntry e = readDescriptionEntry(bytes);
        const uint16_t mode = (catalogue.modeWord >> 4) & 15;
        // An activation line's word 1: the entry (below 256, as the
        // catalogue's group bytes count them), the variant, the kind.
        const auto activation = [&](uint16_t kind, uint16_t definition) {
            const ActivationText text = activationText(catalogue, e, definition);
            writeLine(view, lines++, text.text, static_cast<uint16_t>((number & 0xFF) | text.variant | kind));
        };
        if (mode == 3) {
            // One line per instance, described by the SERVER definitions
            // that follow one another from the entry's first.
            const uint16_t instances = std::min<uint16_t>(e.flags >> 8, capacity);
            for (uint16_t k = 0; k < instances && k < 4; ++k)
                activation(static_cast<uint16_t>(0x4000 + k * 0x1000),
                           e.serverBlock == 0 ? 0 : static_cast<uint16_t>(e.serverBlock + k));
        } else {
            uint16_t chosen = 0;
            for (const ActivationRole& role : kActivationRoles) {
                if (!(e.flags & role.bit) || lines >= capacity) continue;
                if (role.bit == addModeMask(catalogue)) chosen |= static_cast<uint16_t>(1u << lines);
                activation(role.kind, e.*role.block);
            }
            catalogue.activationWord = static_cast<uint16_t>((catalogue.activationWord & ~0x0F) | (chosen & 0x0F));
        }
    }
    view.endLine = static_cast<int16_t>(lines);
    view.firstLine = 0;
    // A new version list prepares the activation list at once.
    if (form == 2 && session.views[kActivationView] != nullptr)
        prepareCatalogueList(*session.views[kActivationView], session);
    return lines;
}

void sizeFormWindow(BusView& view, const FormResult& result) {
    const uint16_t kind = view.viewKind & 0xF000;
    const int lines = result.lineWords / 2;
    const bool specific = kind == kFormDeviceSpecific;
    // A device page counts its empty line 0 among its lines; like every
    // form it needs one row more than its lines for the row above them, or
    // its last line would lie below the window.
    int rowsWanted = specific ? lines + 1 : (lines > 64 ? 65 : lines + 1);
    int widthWanted = result.textWidth - 2;
    if (kind == kFormCalculationBasics) widthWanted = result.textWidth;
    if (kind == kFormConfigTest) widthWanted = result.textWidth + 2;
    widthWanted = std::clamp(widthWanted, 0, 255);
    const int maxRows = specific ? (lines < 20 ? 20 : 22) : 17;
    int lowest = kind == kFormCalculationBasics ? 12 : specific ? maxRows : 17;
    int right = kind == kFormCalculationBasics ? result.textWidth + 30
                : kind == kFormGroupIoAllocation ? 72
                : specific ? 76
                : 60;
    view.sizeLimit = static_cast<uint16_t>(std::min(rowsWanted, maxRows) << 8 | widthWanted);
    if (rowsWanted > lowest) lowest = rowsWanted + 5;
    if (widthWanted > right) right = widthWanted + 5;
    view.position = static_cast<uint16_t>(std::clamp(lowest - rowsWanted, 0, 255) << 8 |
                                          std::clamp(right - widthWanted, 0, 255));
}

uint16_t prepareFormView(BusView& view, BusSession& session) {
    FormResult result;
    uint16_t lines = 0;
    if (session.model != nullptr) {
        // The form text lies behind the model's free pointer.
        session.model->setHeader(ModelWord::TextAreaOffset, static_cast<uint16_t>(formTextOffset(*session.model)));
        session.model->setHeader(ModelWord::TextAreaUsed, 0);
    }
    if ((view.viewKind & 0xF000) == kFormDeviceSpecific) {
        // The device-specific configuration fills the lines and the result
        // record itself.
        uint16_t record[kFormResultWords] = {};
        if (session.catalogue != nullptr && session.catalogue->formResult == nullptr)
            session.catalogue->formResult = record;
        if (session.cursor != nullptr) udevice_xxxx(8, *session.cursor);
        if (session.catalogue != nullptr && session.catalogue->formResult != nullptr) {
            const uint16_t* words = session.catalogue->formResult;
            result = {words[0], words[1], words[2], words[3], words[4]};
            if (words == record) session.catalogue->formResult = nullptr;
        }
        lines = static_cast<uint16_t>(result.lineWords / 2);
    } else {
        lines = buildForm(session, view, &result);
    }
    sizeFormWindow(view, result);
    view.endLine = static_cast<int16_t>(lines);
    view.firstLine = 0;
    const int title = static_cast<int>(std::strlen(formTitle(view)));
    view.width = static_cast<int16_t>(std::min(std::max<int>(result.textWidth, title + 2) + 4, 75));
    view.contentWidth = view.fitWidth = view.width;
    // The window stays on the screen: a form placed by its right edge
    // (a device page by column 76) is moved left as far as its frame needs.
    const int column = view.position & 0xFF;
    const int rightmost = std::max(0, 80 - view.width);
    if (column > rightmost) view.position = static_cast<uint16_t>((view.position & 0xFF00) | rightmost);
    view.labelWidth = static_cast<int16_t>(result.labelWidth);
    view.valueWidth = static_cast<int16_t>(result.valueWidth);
    view.rows = static_cast<int16_t>(std::min<int>((view.sizeLimit >> 8) - view.contentRow, view.endLine));
    return lines;
}

std::string catalogueLineText(const BusView& view, BusSession& session, int16_t line) {
    const int width = std::max<int>(view.width - 1, 0);
    std::string out(static_cast<size_t>(width), ' ');
    if (line < 0 || line >= view.endLine || view.content == nullptr) return out;
    const auto put = [&](int column, const std::string& text) {
        for (size_t i = 0; i < text.size() && column + static_cast<int>(i) < width; ++i)
            if (column + static_cast<int>(i) >= 0) out[static_cast<size_t>(column) + i] = text[i];
    };
    const uint16_t word0 = contentWord(view, static_cast<uint16_t>(2 * line));
    const uint16_t word1 = contentWord(view, static_cast<uint16_t>(2 * line + 1));
    const int valueColumn = view.labelWidth + 5;

    if (view.slot == kFormView) {
        if (session.model == nullptr || (word0 & 0xF000) != 0x5000) return out;
        const BusConfigModel& model = *session.model;
        const uint32_t base = formTextOffset(model);
        if ((word0 & 0xFF00) == kFormLineTabtxt) {
            put(2, tabtxt(word0 & 0xFF));
            if (!(word1 & kFormNoValue)) {
                put(view.labelWidth + 3, ":");
                put(valueColumn, tabtxt(word1 & 0xFF));
            }
            return out;
        }
        const uint16_t length = word0 & 0xFF;
        std::string text;
        for (uint16_t i = 0; i < length; ++i) text += static_cast<char>(model.byte(base + (word1 & 0xFFF) + i));
        if ((word0 & 0xFF00) == kFormLineLabelValue) {
            const uint16_t valueLength = std::min<uint16_t>(model.byte(base + (word1 & 0xFFF) + length), length);
            const std::string label = text.substr(0, length - valueLength);
            put(2, label);
            // A label that ends in its own colon ("    Groups : ") gets no
            // second one.
            const size_t last = label.find_last_not_of(' ');
            if (last == std::string::npos || label[last] != ':') put(view.labelWidth + 3, ":");
            put(valueColumn, text.substr(length - valueLength));
        } else {
            put(2, text);
        }
        return out;
    }

    // A list line: its catalogue text, or "---"; a text wider than the
    // window shows its first five characters.
    std::string text = session.catalogue != nullptr ? catalogueText(*session.catalogue, word0) : std::string();
    if (text.empty()) text = "---";
    if (static_cast<int>(text.size()) > width - 2) text = text.substr(0, 5);
    put(2, text);
    if (!(view.viewKind & kViewSecondColumn)) return out;
    if (view.slot == kActivationView) {
        const bool chosen = session.catalogue != nullptr && (session.catalogue->activationWord >> line & 1);
        put(view.labelWidth + 3, ":");
        put(valueColumn, chosen ? "yes" : "no");
        return out;
    }
    std::string second;
    if (session.catalogue != nullptr) second = catalogueText(*session.catalogue, secondTextOffset(*session.catalogue, word0));
    if (second.empty()) second = "---";
    put(view.labelWidth + 3, "\xB3");
    put(valueColumn, second);
    return out;
}

std::vector<MatrixMark> allocationMarks(const BusView& view, int16_t line) {
    std::vector<MatrixMark> marks;
    if (!(view.style & kViewMatrixMarks) || view.content == nullptr) return marks;
    const uint16_t kind = view.viewKind & 0xF000;
    const auto listAt = [&](uint16_t word) { return BusList({view.content + 2u * word, 160}); };
    if (kind == kFormGroupIoAllocation && line >= 4 && line <= 10) {
        // Device rows of ten addresses from 30; the group cells left of
        // them are one column apart.
        const BusList devices = listAt(160);
        const int rowStart = 30 + 10 * (line - 4);
        for (uint16_t i = 0; i < devices.entries(); ++i) {
            const uint16_t word = devices.entry(i);
            const int address = word & kAddressBits;
            if (address < rowStart || address >= rowStart + 10) continue;
            const int column = (address - rowStart) * 3 + 19 + ((word & kSideBits) == kSecondSide ? 1 : 0);
            marks.push_back({static_cast<int16_t>(column), 1});
        }
        const uint16_t group = devices.used() >= 2 ? devices.key() : kNoGroup;
        const int groupStart = 10 * (line - 4);
        if (group < kGroupTableEntries && static_cast<int>(group) >= groupStart && group < groupStart + 10)
            marks.push_back({static_cast<int16_t>(group - groupStart + 4), 1});
    } else if (kind == kFormGroupLdAllocation && line >= 2 && line <= 6) {
        const BusList groups = listAt(80);
        const int rowStart = 10 * (line - 2);
        for (uint16_t i = 0; i < groups.entries(); ++i) {
            const int group = groups.entry(i) & 0x3F;
            if (group < rowStart || group >= rowStart + 10) continue;
            marks.push_back({static_cast<int16_t>((group - rowStart) * 3 + 4), 2});
        }
    }
    return marks;
}

// ---------------------------------------------------------------------------
// The handler
// ---------------------------------------------------------------------------

namespace {

BusSession* sessionOf(const BusView& view) {
    const auto* catalogue = static_cast<const DescriptionCatalogue*>(view.context);
    return catalogue == nullptr ? nullptr : catalogue->session;
}

bool drawable(const BusView& view) {
    return g_busRepaint != 0 && (view.style & kViewShown) && view.window != kViewNoWindow;
}

// The list views' size from their lines: the widest text (the label
// width), the title, a second column.
void sizeListView(BusView& view, BusSession& session) {
    // The label width is the first column's width (the widest string the
    // catalogue found for the list, and no narrower than a text shown);
    // the second column adds its own width and three columns between.
    const uint16_t form = static_cast<uint16_t>(view.slot - kManufacturerView);
    const uint16_t widths = form < 3 ? session.catalogue->columnWidths[form] : 0;
    int label = std::max(3, widths & 0xFF);  // "---"
    int second = std::max(3, widths >> 8);   // "---", "yes"
    for (int16_t line = 0; line < view.endLine; ++line) {
        const uint16_t offset = contentWord(view, static_cast<uint16_t>(2 * line));
        label = std::max<int>(label, static_cast<int>(catalogueText(*session.catalogue, offset).size()));
        if (form < 3) {
            const uint16_t at = secondTextOffset(*session.catalogue, offset);
            second = std::max<int>(second, static_cast<int>(catalogueText(*session.catalogue, at).size()));
        }
    }
    int columns = label;
    if (view.viewKind & kViewSecondColumn) columns += 3 + second;
    const int title = static_cast<int>(std::strlen(formTitle(view)));
    // The title needs a blank on either side of it inside the frame.
    view.width = static_cast<int16_t>(std::min(std::max(columns, title + 2) + 4, 75));
    view.contentWidth = view.fitWidth = view.width;
    view.labelWidth = static_cast<int16_t>(label);
    const int limitRows = view.sizeLimit >> 8;
    view.rows = static_cast<int16_t>(std::max(0, std::min<int>(limitRows - view.contentRow, view.endLine)));
}

void drawTitle(BusView& view) {
    if (!drawable(view)) return;
    std::array<char, 80> centred{};
    const int16_t at = centreTitle(static_cast<int16_t>(view.width - 2), centred, formTitle(view));
    const uint16_t frameColour = (view.style & kViewPassiveColours) ? g_colorEditorPassive : g_colorEditorActive;
    win_writeText(static_cast<int16_t>(view.window), static_cast<int16_t>(std::max<int16_t>(at, 0) + 1), 0,
                  frameColour, centred.data());
}

// Draws one line of the window: the text inside the frame, highlighted
// with the cursor on it, the allocation marks of a plain draw.
void drawCatalogueLine(BusView& view, int line, bool highlighted) {
    BusSession* session = sessionOf(view);
    if (session == nullptr || !drawable(view) || line < view.topLine || line >= view.bottomLine) return;
    const std::string text = catalogueLineText(view, *session, static_cast<int16_t>(line));
    if (text.size() < 2) return;
    const auto window = static_cast<int16_t>(view.window);
    const auto row = static_cast<int16_t>(line - view.topLine + view.contentRow);
    const std::string inside = text.substr(1, static_cast<size_t>(std::max(view.width - 2, 0)));
    win_writeText(window, 1, row, kAttrWindow, inside.c_str());
    if (highlighted) {
        // The whole line; the activation list's "yes"/"no"; on a form
        // line the field the editor marked while the cursor stands in it.
        const int shown = static_cast<int>(inside.size());
        int from = 1;
        int length = shown;
        int16_t column = 0;
        getViewCursor(&column, view);
        if (view.slot == kActivationView) {
            from = view.labelWidth + 5;
        } else if (view.slot == kFormView && view.markedCell != 0 && column != 0 &&
                   (contentWord(view, static_cast<uint16_t>(2 * line)) & 0xF000) == 0x5000) {
            from = std::max(view.markedCell & 0xFF, 1);
            length = view.markedCell >> 8;
        }
        from = std::min(from, shown);
        length = std::clamp(length, 0, shown - from + 1);
        win_writeText(window, static_cast<int16_t>(from), row, g_colorEditorActive,
                      inside.substr(static_cast<size_t>(from - 1), static_cast<size_t>(length)).c_str());
        win_setCursor(window, static_cast<int16_t>(from), row);
        return;
    }
    // The chosen devices and groups of an allocation matrix stand out.
    for (const MatrixMark& mark : allocationMarks(view, static_cast<int16_t>(line))) {
        const int column = mark.column + 1;
        if (column < 1 || static_cast<size_t>(column - 1 + mark.length) > inside.size()) continue;
        win_writeText(window, static_cast<int16_t>(column), row, g_colorStatusLinePassive,
                      inside.substr(static_cast<size_t>(column - 1), static_cast<size_t>(mark.length)).c_str());
    }
}

bool ownsWindow(const BusView& view) { return view.window != kViewNoWindow && view.window != kWinOnTop; }

// Opens the activation list's window and draws it, or closes it.
void showActivationList(BusView& view, bool shown) {
    if (!shown) {
        if (ownsWindow(view)) win_close(static_cast<int16_t>(view.window));
        view.window = kViewNoWindow;
        view.style &= static_cast<uint16_t>(~kViewShown);
        return;
    }
    if (g_busRepaint == 0 || openView(kOpenAgain | kOpenReset, view) == kViewNoWindow) return;
    drawTitle(view);
    for (int line = view.topLine; line < view.bottomLine; ++line) drawCatalogueLine(view, line, false);
}

void prepareCatalogueList(BusView& view, BusSession& session) {
    buildCatalogueList(view, session);
    if (session.catalogue != nullptr) sizeListView(view, session);
    view.style |= kViewPrepared;
    if (view.slot == kActivationView && session.catalogue != nullptr && ((session.catalogue->modeWord >> 4) & 15) == 3)
        showActivationList(view, needsActivationView(session) == 1);
}

}  // namespace

uint16_t catalogueFormHandler(BusView& view, int16_t request) {
    BusSession* session = sessionOf(view);
    if (session == nullptr) return 0;
    switch (request) {
        case kViewPrepare:
            if (view.slot == kFormView) {
                prepareFormView(view, *session);
            } else {
                prepareCatalogueList(view, *session);
            }
            view.style |= kViewPrepared;
            return 0;
        case kViewUpdate: return 0;
        case kViewClear: drawTitle(view); return 0;
        case kViewDrawHighlight: drawCatalogueLine(view, getViewCursor(nullptr, view), true); return 0;
        case kViewRemoveHighlight: {
            int16_t column = 0;
            drawCatalogueLine(view, unpackCursor(&column, view.shownCursor, view.style), false);
            return 0;
        }
        case kViewDrawLines:
            for (int line = view.drawFrom; line < view.drawTo; ++line) drawCatalogueLine(view, line, false);
            return 0;
        case kViewTestPosition:
            // A move in a list rebuilds every list behind it (the next
            // list starts on its first line, so the one after it would keep
            // showing, and giving, the entries of the line left); on a form
            // line the field editor decides where the cursor may stand.
            if (view.slot == kFormView) return checkFormCursor(view);
            if (view.slot >= kManufacturerView && view.slot < kActivationView) {
                for (uint16_t slot = view.slot + 1u; slot <= kActivationView; ++slot) {
                    BusView* next = session->views[slot];
                    if (next != nullptr) next->style &= static_cast<uint16_t>(~kViewPrepared);
                }
            }
            return 0;
        default: return 0;
    }
}
