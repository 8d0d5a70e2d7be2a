// Numbers as fixed-width texts with leading zeros.
#include "ui/ui.h"

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
constexpr int16_t kMaxDecimalWidth = 17;
}  // namespace

// The value right-aligned in `width` characters; a negative value keeps its
// '-' directly before its digits, behind the zeros (-5 in 5 gives 000-5).
char* formatDecimalPadded(int16_t value, char* output, int16_t width) {
    if (width > kMaxDecimalWidth || width < 0) return nullptr;
    char digits[8];
    int n = 0;
    int32_t v = value < 0 ? -static_cast<int32_t>(value) : value;
    do {
        digits[n++] = kDigits[v % 10];
        v /= 10;
    } while (v != 0);
    if (value < 0) digits[n++] = '-';
    if (n > width) return nullptr;
    int pos = 0;
    for (; pos < width - n; ++pos) output[pos] = '0';
    while (n > 0) output[pos++] = digits[--n];
    output[pos] = '\0';
    return output;
}

// Zeros in every place, then the digits from the right.  In radix 10 a
// negative value is written as its magnitude with a '-' in the first place,
// which long digits overwrite.  Other radixes take the value as unsigned.
char* formatRadixPadded(int16_t value, int16_t radix, char* output, int16_t width) {
    if (width < 0) width = 0;
    for (int16_t i = 0; i < width; ++i) output[i] = '0';
    output[width] = '\0';
    if (radix < 2 || radix > 16) return output;
    uint32_t v = static_cast<uint16_t>(value);
    if (radix == 10 && value < 0) {
        v = static_cast<uint32_t>(-static_cast<int32_t>(value));
        if (width > 0) output[0] = '-';
    }
    for (int16_t pos = static_cast<int16_t>(width - 1); pos >= 0 && v != 0; --pos) {
        output[pos] = kDigits[v % static_cast<uint32_t>(radix)];
        v /= static_cast<uint32_t>(radix);
    }
    return output;
}
