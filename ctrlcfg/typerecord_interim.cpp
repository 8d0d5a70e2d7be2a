// Filling the parameters from a controller-type entry of a loaded
// catalogue image (entries {number, record offset in area A, text offset}
// from byte 16; a record: flags, counted name, counted title, the base
// type when flag 0x01).
#include <algorithm>
#include <cstring>
#include <string>

#include "ctrlcfg/typerecord_interim.h"
#include "shell/filewords.h"

namespace {
// A bounds-checked view over a catalogue image that it does not own. The count is capped by the
// directory room behind the 16-byte head, so number() and record() may only be called with an
// index below count().
struct TypeImage {
    const uint8_t* bytes;
    size_t size;
    size_t count() const { return size >= 16 ? std::min<size_t>(getWord(bytes + 4), (size - 16) / 6) : 0; }
    uint16_t number(size_t i) const { return getWord(bytes + 16 + 6 * i); }
    size_t record(size_t i) const { return static_cast<size_t>(getWord(bytes + 6)) + getWord(bytes + 16 + 6 * i + 2); }
    // Each length is checked before the bytes it covers are read. On false the outputs may already
    // be partly set, so callers must drop them.
    bool name(size_t i, std::string& out, uint16_t& flags, uint16_t& base) const {
        const size_t at = record(i);
        if (at + 3 > size) return false;
        flags = getWord(bytes + at);
        const size_t n = bytes[at + 2];
        if (at + 3 + n > size) return false;
        out.assign(reinterpret_cast<const char*>(bytes + at + 3), n);
        base = 0;
        if (flags & 1) {
            const size_t t = at + 3 + n;
            if (t + 1 > size) return false;
            const size_t title = bytes[t];
            if (t + 1 + title + 2 > size) return false;
            base = getWord(bytes + t + 1 + title);
        }
        return true;
    }
};
}  // namespace

// Returns 0 on failure, otherwise bit 0 for a filled record, bit 1 for a written name and bit 2
// for a variant named after its base.
uint16_t fillControllerTypeRecord(uint16_t typeId, const uint8_t* catalogue, size_t size,
                                  ControllerParameters& record) {
    if (catalogue == nullptr) return 0;
    const TypeImage image{catalogue, size};
    size_t entry = 0;
    if (typeId != 0) {
        // Cleared before the search, so an unknown id leaves type 0 and an empty name behind.
        record.controllerType = 0;
        std::memset(record.typeName, ' ', sizeof record.typeName);
        record.typeName[0] = '\0';
        bool found = false;
        for (size_t i = 0; i < image.count() && !found; ++i)
            if ((image.number(i) & 0x7FFF) == (typeId & 0x7FFF)) {
                entry = i;
                found = true;
            }
        if (!found) return 0;
    } else {
        // Id 0 steps through the catalogue: a stored code below 8 gives entry 0, while code 8
        // gives entry 1, stored below as 9. Past the last entry the record stays untouched.
        entry = record.typeEntry < 8 ? 0 : record.typeEntry - 8 + 1;
        if (entry >= image.count()) return 0;
    }
    std::string own;
    uint16_t flags = 0, base = 0;
    if (!image.name(entry, own, flags, base)) return 0;
    record.controllerType = image.number(entry) & 0x7FFF;
    record.typeEntry = static_cast<uint16_t>(entry + 8);
    record.typeFlags = flags;
    uint16_t result = 1;
    if (typeId == 0) return result;
    std::string name = own.substr(0, 30);
    if (base != 0) {
        std::string baseName;
        uint16_t f = 0, b = 0;
        bool haveBase = false;
        for (size_t i = 0; i < image.count() && !haveBase; ++i)
            if ((image.number(i) & 0x7FFF) == (base & 0x7FFF)) haveBase = image.name(i, baseName, f, b);
        if (!haveBase) baseName = own;
        name = baseName.substr(0, 24) + ", ";
        // The whole name keeps to 30 characters: a 24-character base plus the separator makes 26
        // and leaves 4 for the variant.
        name += own.substr(0, std::min<size_t>(14, 30 - name.size()));
        result |= 4;
    }
    std::memcpy(record.typeName, name.c_str(), name.size() + 1);
    return static_cast<uint16_t>(result | 2);
}
