// The views of the add-device cascade ("Manufacturer", "Device name",
// "Device version", "Activation") and the form view: their lines built
// from the description catalogue or the form builder, their titles, the
// form window's size and the text of a line.  Only the fieldbus
// configurator and its tests use this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "buscfg/bustexts.h"

// The session's slots of the five views: forms 1 to 5.
inline constexpr uint16_t kManufacturerView = 5;
inline constexpr uint16_t kDeviceNameView = 6;
inline constexpr uint16_t kDeviceVersionView = 7;
inline constexpr uint16_t kActivationView = 8;
inline constexpr uint16_t kFormView = 9;
// Lines of the four lists' content buffers.
inline constexpr uint16_t kCatalogueListLines[4] = {5, 50, 30, 30};

// viewKind bit of a view with a second column.
inline constexpr uint16_t kViewSecondColumn = 0x10;

// The title of a view of forms 1 to 5 (tabtxt 44..47; the form view by its
// content kind, a device-specific form by the title of the device page in
// use; "." for another kind).
const char* formTitle(const BusView& view);

// 1 when a description needs an activation choice: manufacturer 1 and a
// type that is none of 1, 5, 0x11, 0x101, 0x102, 0x103, 0x141, 0x501 and
// 0x7FC1.
uint16_t needsActivation(uint16_t manufacturer, uint16_t type);
// The same for the description under the cursor of the version list.
uint16_t needsActivationView(BusSession& session);

// Builds the lines of a list view (forms 1 to 4, by the view's slot) from
// the catalogue entries whose role word shares a bit with the add mode's
// mask; each list stops at its capacity.  The number of lines.
uint16_t buildCatalogueList(BusView& view, BusSession& session);

// The form view's window from its result record: sizeLimit and position
// as the content kind wants them.
void sizeFormWindow(BusView& view, const FormResult& result);
// Prepares the form view: its form text (the form builder), its window's
// size, endLine, widths and rows.  The number of lines.
uint16_t prepareFormView(BusView& view, BusSession& session);

// The text of a line of a view (width - 1 characters): a catalogue text or
// a form line from column 2, a second column or a value behind the label.
std::string catalogueLineText(const BusView& view, BusSession& session, int16_t line);

// A cell of a matrix line that the allocation forms draw again in the
// colour "Status lines passive": its column inside the window's frame and
// its characters' count.
struct MatrixMark {
    int16_t column;
    int16_t length;
    bool operator==(const MatrixMark&) const = default;
};
// The marks of one line of an allocation form with its matrix marks on:
// the chosen devices and the current group (group-to-I/O-device) or the
// chosen groups (group-to-LD).
std::vector<MatrixMark> allocationMarks(const BusView& view, int16_t line);

// The handler of the five views (slots 5 to 9) for the view engine; the
// view's context is the session's description catalogue.
uint16_t catalogueFormHandler(BusView& view, int16_t request);
