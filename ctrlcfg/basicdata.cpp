// The basic data of the controller: the check of the six timing and test
// values (and of a DB number under edit on the controller-type page), and
// the page loop "Basic data" that the session runs.
//
// The six values are field value words 0-5 and words 0-5 of the
// configuration image:
//   0  FS program block runtime [ms]      1-100
//   1  ST program block runtime [ms]      0, or 5-100
//   2  minimum scan time [ms]             1-100 and at most S, or "---"
//   3  read attempts of the input regs    1-50
//   4  test period of the digital inputs  1-5
//   5  maximum alarm reaction time [ms]   2-100, or "---"
// Words 0 and 1 together take at most 100.  S = word 0 + word 1 + the
// controller's own share (value word 8: 15 with selective shutdown, else
// 10).  Value word 12 holds a DB number under edit.
#include <algorithm>
#include <string>

#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "platform/calltrace.h"
#include "ui/ui.h"

namespace {

// Words of the value words beside the six values.
constexpr int kBasicValues = 6;
constexpr int kSumWord = 6;         // S
constexpr int kCappedSumWord = 7;   // min(S, 100)
constexpr int kOwnShareWord = 8;    // the controller's share of S
constexpr int kDbNumberWord = 12;   // a DB number under edit

constexpr uint16_t kUnusedValue = 0xFFFF;  // "---"
constexpr uint16_t kTypeShutdown = 0x0200;

// The error kinds of a result (high nibble), as configErrorMessageTable
// orders them.
constexpr uint16_t kTooLarge = 1;
constexpr uint16_t kZero = 2;
constexpr uint16_t kBelowFive = 3;
constexpr uint16_t kBelowTwo = 4;
constexpr uint16_t kRuntimesTooLong = 5;
constexpr uint16_t kAboveSum = 6;

constexpr uint16_t fault(uint16_t kind, uint16_t field) { return static_cast<uint16_t>(kind << 4 | field); }

// Option bits of checkBasicData.
constexpr uint16_t kSingleCheck = 0x8000;
constexpr uint16_t kStoreSums = 0x4000;
constexpr uint16_t kStoreImage = 0x2000;
constexpr uint16_t kLoadImage = 0x1000;
constexpr uint16_t kCheckBits = 0x01FF;

// A value whose low byte is 0xFF is "---".
bool unusedMark(uint16_t value) { return (value & 0xFF) == 0xFF; }

// The first failing check of the asked bits, 0 when all pass.
uint16_t firstFault(uint16_t checks, uint16_t* v, uint32_t sum) {
    auto asked = [checks](int bit) { return (checks & (1u << bit)) != 0; };
    if (asked(0)) {
        if (v[0] > 100) return fault(kTooLarge, 0);
        if (v[0] == 0) return fault(kZero, 0);
    }
    if (asked(1)) {
        if (v[1] >= 1 && v[1] <= 4) return fault(kBelowFive, 1);
        if (v[1] > 100) return fault(kTooLarge, 1);
    }
    if ((asked(0) || asked(1)) && uint32_t{v[0]} + v[1] > 100) return fault(kRuntimesTooLong, 0);
    if (asked(2)) {
        if (unusedMark(v[2])) {
            v[2] = kUnusedValue;
        } else {
            if (v[2] == 0) return fault(kZero, 2);
            if (v[2] > 100) return fault(kTooLarge, 2);
            if (v[2] > sum) return fault(kAboveSum, 2);
        }
    }
    if (asked(3)) {
        if (v[3] == 0) return fault(kZero, 3);
        if (v[3] > 50) return fault(kTooLarge, 3);
    }
    if (asked(4)) {
        if (v[4] == 0) return fault(kZero, 4);
        if (v[4] > 5) return fault(kTooLarge, 4);
    }
    if (asked(5)) {
        if (unusedMark(v[5])) {
            v[5] = kUnusedValue;
        } else {
            if (v[5] < 2) return fault(kBelowTwo, 5);
            if (v[5] > 100) return fault(kTooLarge, 5);
        }
    }
    // The DB numbers: the selective-shutdown DB takes 10-255 here (255 is
    // refused when the type page is left), the first fieldbus DB 10-250.
    if (asked(7)) {
        if (v[kDbNumberWord] > 255) return fault(kTooLarge, 5);
        if (v[kDbNumberWord] < 10) return fault(kZero, 8);
    }
    if (asked(8)) {
        if (v[kDbNumberWord] > 250) return fault(kTooLarge, 5);
        if (v[kDbNumberWord] < 10) return fault(kZero, 8);
    }
    return 0;
}

}  // namespace

namespace ctrlcfg {

uint16_t checkBasicData(uint16_t options) {
    if (plat::callTraceEnabled()) plat::noteCall("checkBasicData " + std::to_string(options));
    uint16_t* v = g_basicDataValues;
    uint16_t* image = g_ioPointTable;
    if (v == nullptr) return 0;
    if ((options & kLoadImage) && image != nullptr) std::copy(image, image + kBasicValues, v);

    const bool shutdown = g_configDbHeader != nullptr && (g_configDbHeader->typeFlags & kTypeShutdown) != 0;
    const uint16_t ownShare = shutdown ? 15 : 10;
    const uint32_t sum = uint32_t{v[0]} + v[1] + ownShare;
    if (options & kStoreSums) {
        v[kOwnShareWord] = ownShare;
        v[kSumWord] = static_cast<uint16_t>(sum);
        v[kCappedSumWord] = static_cast<uint16_t>(std::min<uint32_t>(sum, 100));
    }

    uint16_t checks = options & kCheckBits;
    if (options & kSingleCheck) {
        const uint16_t n = options & 0xF;
        checks = n == 0 ? 0 : static_cast<uint16_t>(1u << (n - 1));
    }
    uint16_t result = 0;
    if ((options & 0xFF) != 0) result = firstFault(checks, v, sum);
    if (result == 0 && (options & kStoreImage) && image != nullptr) std::copy(v, v + kBasicValues, image);
    return result;
}

}  // namespace ctrlcfg

// ---------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------

namespace {

constexpr uint16_t kLastBasicField = kBasicValues - 1;
constexpr int kClearedFields = 26;
constexpr uint16_t kBasicDataContext = 4;
constexpr uint16_t kBasicDataInfoPage = 2;
// Check all six values, store the sums; with the load or the store.
constexpr uint16_t kCheckAll = 0x003F;

bool abandonedSession() { return (g_configFlags & kFlagAbandoned) != 0; }

}  // namespace

void basicDataLoop() {
    ConfigSession& s = g_configSession;
    for (int f = 0; f < kClearedFields && g_formFields != nullptr; ++f) {
        g_formFields[f] = FormField{};
        g_formFields[f].row = kFieldUnused;
    }
    g_fieldAttribute = kAttrWindow;
    drawConfigFrame(g_configWindow);
    g_configSlot = s.savedCursor;
    s.savedCursor = 0;

    s.basicIssue = ctrlcfg::checkBasicData(kLoadImage | kStoreSums | kCheckAll);
    if (s.basicIssue != 0) {
        showConfigError(static_cast<uint16_t>(s.basicIssue >> 4));
        g_configSlot = s.basicIssue & 0xF;
    }
    showConfigPage(kPageBasicData);
    emptyUndoJournal();

    s.leaveState = 0;
    do {
        // A cursor carried over from another page may stand beyond the six
        // fields.
        if (g_configSlot > kLastBasicField) g_configSlot = 0;
        drawField(0x60);
        g_pageHelpNumber = static_cast<uint16_t>(help::kBasicDataFields + g_configSlot);
        const uint16_t key = readConfigKey(kBasicDataContext, kBasicDataInfoPage);
        if (abandonedSession()) break;
        editConfigField(g_configSlot, key == kKeyEnter ? 0 : key, 0);
        s.basicIssue = ctrlcfg::checkBasicData(kStoreSums | kCheckAll);
        // Esc or F10 leaves; so does a main-menu hotkey that is pending,
        // which every later read gives again.
        if (key >= kKeyPageLimit) s.leaveState = 1;
        bool runtimesOnly = false;
        if (s.basicIssue != 0) {
            if (key < kKeyPageLimit) {
                const uint16_t field = s.basicIssue & 0xF;
                if (!(field == 0 && g_configSlot <= 1)) g_configSlot = field;
                runtimesOnly = g_configSlot <= 1;
                showConfigError(static_cast<uint16_t>(s.basicIssue >> 4));
            } else if (showMessage(kMsgQuestionYes, msg::kAbandonQuestion) == kAnswerYes) {
                g_configFlags |= kFlagAbandoned;
            } else {
                s.leaveState = 2;
            }
        }
        drawField(0x20);
        showConfigPage(kPageBasicData);
        moveFieldCursor(key, 0, runtimesOnly ? 1 : kLastBasicField);
    } while (s.leaveState == 0 && !abandonedSession());

    s.basicIssue = ctrlcfg::checkBasicData(kStoreImage | kCheckAll);
}
