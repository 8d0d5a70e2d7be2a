// Sets the program kind (and the header length that goes with it) for the
// length of a test scope, and puts the one before back.
#pragma once

#include <cstdint>

#include "shell/records.h"
#include "ui/runstate.h"

namespace testing_support {

inline constexpr uint16_t kFs = 2;
inline constexpr uint16_t kSt = 3;

class ProgramKind {
public:
    explicit ProgramKind(uint16_t kind)
        : kind_(g_programKind), units_(g_headerUnits), bytes_(g_headerBytes) {
        g_programKind = kind;
        g_headerUnits = kind == kFs ? 9 : 7;
        g_headerBytes = static_cast<uint16_t>(4 * g_headerUnits);
    }
    ~ProgramKind() {
        g_programKind = kind_;
        g_headerUnits = units_;
        g_headerBytes = bytes_;
    }
    ProgramKind(const ProgramKind&) = delete;
    ProgramKind& operator=(const ProgramKind&) = delete;

private:
    uint16_t kind_, units_, bytes_;
};

}  // namespace testing_support
