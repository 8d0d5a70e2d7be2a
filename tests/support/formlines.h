// The lines of a bus configurator form as text, for the tests of the form
// builder and the form view.
#pragma once

#include <string>
#include <vector>

#include "buscfg/model.h"

namespace testing_support {

// Code page 850 box characters of a text as UTF-8, the rest unchanged.
std::string fromCodePage850(const std::string& text);

// The lines of a form view's content (its result record's line words, or
// up to the first empty pair): a plain line as its text, a label line and
// a tabtxt line as "label|value" ("label" without a value); box characters
// as UTF-8 and trailing blanks kept.
std::vector<std::string> formLines(const BusView& view, const BusConfigModel& model);

}  // namespace testing_support
