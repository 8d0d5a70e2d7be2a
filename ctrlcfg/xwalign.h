// The alignment texts of the XW input channels: how the redundant values of
// a channel are compared or combined, by the alignment value 0 to 6 that a
// channel byte (bits 3 to 5) and an XW input entry of the configuration
// image (byte 4) hold.  The configuration printout shows them; the XW page
// may show them too.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int kXwAlignments = 7;
inline constexpr std::string_view kXwAlignmentTexts[kXwAlignments] = {
    "Compare             ",
    " Min.value  w/o prefix ",
    " Av. value w/o prefix  ",
    " Max.value  w/o prefix ",
    " Min.value  with prefix",
    " Av.  value with prefix",
    " Max. value with prefix",
};

// The text of an alignment value; a value above 6 reads as 3, as the
// channel form reads it.
inline constexpr std::string_view xwAlignmentText(uint16_t alignment) {
    return kXwAlignmentTexts[alignment < kXwAlignments ? alignment : 3];
}
