// The signal groups page: the reaction of each of the 31 signal groups and
// the group of each point, with the pair partners and test-pulse followers
// that come along, and the group table's load from and store into the
// selective-shutdown DB data.
#include <cstring>
#include <string>

#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "platform/calltrace.h"
#include "ui/runstate.h"
#include "ui/ui.h"

// Remembers the point under the grid cursor while the row of groups is shown, because both views
// share g_configSlot.
uint16_t g_signalGroupPoint = 0;
// Set by assignSignalGroup when the points that follow a test pulse were taken along.
uint16_t g_lastAssignedPoint = 0;

namespace {

// A word with one bit for each reaction that the position allows; reactionAllowed tests bit r.
constexpr uint16_t kPropReactions = 4;
// Value 1 marks a position whose points 8-15 repeat points 0-7. With value 2, any pulse output at
// the position makes every reaction allowed there.
constexpr uint16_t kPropVariant = 12;
constexpr int kReactionWord = 9;     // page-state words 9-40
constexpr int kReactionByte = 10;    // DB bytes 10-41
constexpr int kGroupByte = 42;       // DB bytes 42-329
constexpr uint8_t kOutsideIo = 0xFE;
// Lies outside the reactions 0-15, so a test for r < 16 also rejects a group without one.
constexpr uint16_t kNoReaction = 255;
// Set while the cursor is in the grid of points, clear while it is in the row of groups.
constexpr uint16_t kModeGrid = 0x0008;
// The bit that F9 toggles in readConfigKey: cells show the character of their group instead of a
// star.
constexpr uint16_t kModeNumbers = 0x1000;
constexpr uint16_t kGridGroupRow = 13;
constexpr uint16_t kGridGroupPoints = 0x15;
constexpr uint16_t kRowCursor = 0x100D;
// Marks of the point list during an assignment.
constexpr uint8_t kMarkNone = 0x40;
// Marks are single bits so that several can be tested at once. An unmarked point has a bit of its
// own rather than 0, which lets the assignment skip it with the same mask.
constexpr uint8_t kMarkPair = 0x08;
constexpr uint8_t kMarkFollows = 0x20;
constexpr uint8_t kMarkNotAssignable = 0x10;
constexpr uint8_t kMarkInGroup = 0x01;
// This mark and kMarkNotAllowed have the values of the check-only flags 2 and 4 in
// assignSignalGroup, which copies the flags straight into the marks. They must change together.
constexpr uint8_t kMarkOtherGroup = 0x02;
constexpr uint8_t kMarkNotAllowed = 0x04;

// The property goes into the upper byte and the position into the lower: property 4 of position 3
// is 0x0403.
uint16_t groupPositionProperty(uint16_t property, unsigned position) {
    return getConfigWord(static_cast<uint16_t>(property << 8 | (position & 31)));
}
uint16_t reactionOf(unsigned group) {
    return g_configPageState != nullptr && group < 32 ? g_configPageState->word[kReactionWord + group] & 0xFF
                                                      : kNoReaction;
}
// A point outside the table reads as not assignable, which lets callers skip the range check.
uint8_t groupByte(unsigned point) {
    return g_signalGroupTable != nullptr && point < kConfigPoints ? g_signalGroupTable[point] : kGroupNotAssignable;
}
// Even bytes are the low halves of their words: byte 11 is the upper half of word 5. The table
// must exist; load and store test that once at their start.
uint8_t dbByte(int k) {
    const uint16_t word = g_ioTableB[k / 2];
    return static_cast<uint8_t>(k % 2 == 0 ? word & 0xFF : word >> 8);
}
// Replaces one half of the word and keeps the other, which belongs to the neighbouring byte.
void setDbByte(int k, uint8_t value) {
    uint16_t& word = g_ioTableB[k / 2];
    word = k % 2 == 0 ? static_cast<uint16_t>((word & 0xFF00) | value) : static_cast<uint16_t>((word & 0x00FF) | value << 8);
}
// Odd positions give 0, so they are treated as plain I/O everywhere on this page.
uint16_t xwMask(unsigned position) { return position % 2 == 0 ? groupPositionProperty(kPropertyXw, position) : 0; }
// The class (bits 0xC0) of the channel of point i of the even position
// 2s, the one point that the XW page writes for that channel: output
// channel i for points 0-7, input channel i - 8 for points 8-15.
uint8_t xwClass(unsigned position, unsigned i) {
    const unsigned at = xwChannelOfPoint(static_cast<uint16_t>(16 * position + i));
    // Without a table or a channel the class is 0xC0. That is neither 0 nor 0x40, so the point
    // loads as outside the I/O and takes no group.
    return g_xwChannelTable != nullptr && at < kXwChannels ? g_xwChannelTable[at] & 0xC0 : 0xC0;
}
// The shift binds tighter than the &, so this picks one bit: point 37 is bit 5 of position 2.
bool isPulseOutput(unsigned point) { return pulseOutputMask(static_cast<uint16_t>(point / 16)) >> (point % 16) & 1; }
// A point taken out of its group returns to what it was without one: a pulse output gets its mark
// back, any other point becomes 0.
uint8_t releasedValue(unsigned point) { return isPulseOutput(point) ? kGroupPulseOutput : 0; }

bool reactionAllowed(unsigned point, uint16_t r) {
    const unsigned position = point / 16;
    if (r < 16 && (groupPositionProperty(kPropReactions, position) >> r & 1)) return true;
    // This depends on the position alone; neither the point nor the reaction matters here.
    return groupPositionProperty(kPropVariant, position) == 2 && pulseOutputMask(static_cast<uint16_t>(position)) != 0;
}

// The mask covers 16 points from g_configMaskBase and everything outside counts as 0. With base 32
// and mask 0x0004, only point 34 gives 1.
uint16_t testConfigBit(unsigned n) {
    return n >= g_configMaskBase && n < g_configMaskBase + 16u && (g_configMask >> (n - g_configMaskBase) & 1) ? 1 : 0;
}
// A missing entry reads as 0x20, the bit that keeps a point from leading or following others in
// assignSignalGroup.
uint8_t pulseByte(unsigned point) { return g_pulseTable != nullptr && point < 304 ? g_pulseTable[point] : 0x20; }

void clearPointMarks() {
    if (g_configBuf288 != nullptr) std::memset(g_configBuf288, kMarkNone, kConfigPoints);
}
void markPoint(unsigned point, uint8_t mark) {
    if (g_configBuf288 != nullptr && point < kConfigPoints) g_configBuf288[point] = mark;
}

}  // namespace

// ---------------------------------------------------------------------------
// Load and store
// ---------------------------------------------------------------------------

void releaseUnusedGroups() {
    if (g_configPageState == nullptr) return;
    // Values from 32 up are marks, not groups, and keep no group in use.
    bool used[32] = {};
    for (unsigned i = 0; i < kConfigPoints; ++i)
        if (groupByte(i) < 32) used[groupByte(i)] = true;
    // Group 0 is left out and keeps its reaction even without points. The others are written
    // directly, not journalled.
    for (unsigned g = 1; g < 32; ++g)
        if (!used[g]) g_configPageState->word[kReactionWord + g] = kNoReaction;
}

// Fills the group bytes in two passes: the first decides from the position's I/O which points can
// take a group, the second reads their stored groups. The XW channel table must be loaded before,
// since the class of a channel decides how its byte is read. Stored values that no longer make
// sense become 0.
void loadSignalGroups() {
    if (g_signalGroupTable == nullptr || g_configPageState == nullptr || g_ioTableB == nullptr) return;
    for (unsigned p = 0; p < kConfigPositions; ++p) {
        const uint16_t io = static_cast<uint16_t>(groupPositionProperty(kPropertyOutputs, p) |
                                                  groupPositionProperty(kPropertyInputs, p) | xwMask(p));
        // A position with no I/O at all is not assignable as a whole; at any other position, just
        // the points without I/O are shut out.
        for (unsigned i = 0; i < 16; ++i)
            g_signalGroupTable[16 * p + i] = io == 0 ? kGroupNotAssignable : (io >> i & 1) ? 0 : kOutsideIo;
    }
    g_currentSignalGroup = 0;
    // Group 0 has reaction 0 whatever the DB holds, so byte 10 is not read.
    g_configPageState->word[kReactionWord] = 0;
    for (int g = 1; g < 32; ++g) g_configPageState->word[kReactionWord + g] = dbByte(kReactionByte + g);
    for (unsigned p = 0; p < kConfigPositions; ++p) {
        const uint16_t w = xwMask(p);
        const int base = kGroupByte + 16 * static_cast<int>(p);
        // A position that repeats its points has bytes 8-15 written as a
        // copy of bytes 0-7: it is read from bytes 0-7 alone, as it will
        // be written, so that a group named only in a stale upper half is
        // not kept in use.
        const int repeat = groupPositionProperty(kPropVariant, p) == 1 ? 8 : 0;
        // With a repeating position, offset 11 reads byte 3.
        auto stored = [&](int at) { return dbByte(base + (at >= 8 ? at - repeat : at)); };
        // XW channels of class 0 are stored without gaps, outputs from offset 0 and inputs from
        // offset 8. If among the outputs only points 2 and 5 are of class 0, their groups are in
        // bytes 0 and 1.
        int packed[2] = {0, 8};
        for (unsigned i = 0; i < 16; ++i) {
            uint8_t& byte = g_signalGroupTable[16 * p + i];
            if (w != 0 && (w >> i & 1)) {
                const uint8_t cls = xwClass(p, i);
                if (cls == 0x40) {
                    byte = static_cast<uint8_t>(i | 0x40);
                } else if (cls != 0) {
                    byte = kOutsideIo;
                } else {
                    // Advances for channels of class 0 only and in the order of storeSignalGroups;
                    // a different order would give groups to the wrong points.
                    const uint8_t group = stored(packed[i / 8]++);
                    byte = (group & 0xC0) != 0 || group > 31 ? 0 : group;
                }
                continue;
            }
            // Points shut out by the first pass keep their mark whatever the DB holds.
            if (byte & kGroupNotAssignable) continue;
            // storeSignalGroups writes a pulse output as 0xFF, which the mask turns into 0x3F. The
            // pulse mark is accepted only if the point still is a pulse output.
            uint8_t value = stored(static_cast<int>(i)) & 0x3F;
            if (value == kGroupPulseOutput ? !isPulseOutput(16 * p + i) : value > 31) value = 0;
            byte = value;
        }
    }
    updateXwModuleMask();
    // Has to wait until all group bytes are read, or groups still in use would lose their
    // reactions.
    releaseUnusedGroups();
}

void loadSignalGroupTable(ConfigWorkArea& area) {
    BoundConfigWorkArea bound(area);
    // The loaders set the page cursors of a session; outside one they are
    // left alone.
    const uint16_t currentGroup = g_currentSignalGroup;
    const uint16_t xwBits = g_xwChannelBits;
    // Comes first because loadSignalGroups looks up the class of each XW channel.
    loadXwTable();
    loadSignalGroups();
    g_currentSignalGroup = currentGroup;
    g_xwChannelBits = xwBits;
}

// Writes the group bytes and reactions back in the layout that loadSignalGroups reads, including
// the packed XW channels. Returns without a change when one of the tables is missing.
void storeSignalGroups() {
    if (g_signalGroupTable == nullptr || g_configPageState == nullptr || g_ioTableB == nullptr) return;
    // Ensures that a group without points is stored with 255 instead of an old reaction.
    releaseUnusedGroups();
    for (int g = 0; g < 32; ++g) setDbByte(kReactionByte + g, static_cast<uint8_t>(reactionOf(static_cast<unsigned>(g))));
    for (unsigned p = 0; p < kConfigPositions; ++p) {
        const int base = kGroupByte + 16 * static_cast<int>(p);
        const uint16_t w = xwMask(p);
        // All 16 bytes are preset because the packed groups fill just the front of each half; the
        // bytes behind them would otherwise keep old groups.
        if (w != 0)
            for (int i = 0; i < 16; ++i) setDbByte(base + i, kOutsideIo);
        int packed[2] = {0, 8};
        for (unsigned i = 0; i < 16; ++i) {
            const unsigned point = 16 * p + i;
            const uint8_t byte = g_signalGroupTable[point];
            uint8_t value = byte;
            // The mark of a point that is no longer a pulse output is stored as 0, no group.
            if (byte == kGroupPulseOutput)
                value = isPulseOutput(point) ? 0xFF : 0;
            else if (byte & kGroupNotAssignable)
                value = byte == kGroupNotAssignable ? 0 : kOutsideIo;
            if (w != 0 && (w >> i & 1)) {
                // A channel of another class writes nothing and takes no packed byte, so the
                // following groups move up.
                if (xwClass(p, i) == 0) setDbByte(base + packed[i / 8]++, value);
            } else {
                setDbByte(base + static_cast<int>(i), value);
            }
        }
        // Done last, when bytes 0-7 have their final values.
        if (groupPositionProperty(kPropVariant, p) == 1)
            for (int i = 0; i < 8; ++i) setDbByte(base + 8 + i, dbByte(base + i));
    }
}

// ---------------------------------------------------------------------------
// Assignment
// ---------------------------------------------------------------------------

uint16_t assignSignalGroup(uint16_t mode, uint16_t point, uint16_t group) {
    // Decides whether a point may join a group and brings its partner and followers along, but
    // does not write the point itself: the caller does that on result 0. Other results are 1
    // already in the group, 3 not assignable, 6 no reaction, 9 move declined, 10 reaction not
    // allowed and 11 pair kept. Check-only mode writes and asks nothing and returns the flags 2
    // (in another group) and 4 (reaction not allowed).
    const uint8_t byte = groupByte(point);
    if (point >= kConfigPoints || (byte & kGroupNotAssignable)) return 3;
    const bool checkOnly = (mode & kAssignCheckOnly) != 0;
    uint16_t flags = 0;
    // A pulse output without a group counts as free, so no move has to be confirmed.
    if (byte != kGroupPulseOutput) {
        if (byte == group) return 1;
        if (byte != 0) {
            if (checkOnly)
                flags |= 2;
            else if (!(mode & kAssignMoveAgreed) &&
                     reportAtLocation(static_cast<uint16_t>(point | 0x4000), kMsgQuestionYes, msg::kMoveToGroupQuestion,
                                      nullptr) != kAnswerYes)
                return 9;
        }
    }
    const uint16_t r = reactionOf(group);
    if (r == kNoReaction) return 6;
    if (!reactionAllowed(point, r)) {
        if (!checkOnly) {
            reportAtLocation(static_cast<uint16_t>(point | 0x4000), kMsgLine, msg::kGroupReactionNotAllowed, nullptr);
            return 10;
        }
        flags |= 4;
    }
    // From here on other points are changed, so a mere check must stop.
    if (checkOnly) return flags;

    if (!(mode & kAssignNoPartner)) {
        const uint16_t q = findPairPartner(0, point);
        if (q != kNoPartner) {
            // kAssignNoPartner keeps the partner from looking up its own partner, which would lead
            // back to this point without end. The partner's own followers are still taken along.
            uint16_t result = assignSignalGroup(kAssignNoPartner, q, group);
            if (result == 9 || result == 10) {
                if (reportAtLocation(static_cast<uint16_t>(q | 0x2000), kMsgQuestionYes, msg::kDissolvePairsQuestion,
                                     nullptr) != kAnswerYes)
                    return 11;
                // The pair is gone: the former partner stays where it is.
                unpairPoint(point);
                result = 1;
            }
            // Result 1 needs no write: the partner is already in the group, or the pair was just
            // dissolved.
            if (result == 0) setConfigItem(static_cast<uint16_t>(kChangeSignalGroup | q), group);
            clearPointMarks();
            markPoint(q, kMarkPair);
            markPoint(point, kMarkPair);
            reportAtLocation(0x3001, kMsgLine, 0, nullptr);
        }
    }

    if (!(mode & kAssignNoFollowers)) {
        const uint8_t own = pulseByte(point);
        // A point leads others only if its bit is set in the mask and its pulse byte lacks 0x20;
        // for other points the work is done.
        if ((own & 0x20) || testConfigBit(point) == 0) return 0;
        const unsigned t = own & 0xF;
        clearPointMarks();
        uint8_t collected = 0;
        // This pass only checks and marks the followers, which share the low four bits of the
        // pulse byte and have no mask bit. They are written after all of them have passed, so a
        // refusal leaves none of them half moved.
        for (unsigned q = 0; q < kConfigPoints; ++q) {
            const uint8_t pb = pulseByte(q);
            if (q == point || testConfigBit(q) != 0 || (pb & 0x20) || (pb & 0xF) != t) continue;
            const uint16_t result = assignSignalGroup(kAssignCheckOnly | kAssignNoFollowers | kAssignNoPartner,
                                                      static_cast<uint16_t>(q), group);
            uint8_t mark;
            switch (result) {
                case 0: mark = kMarkFollows; break;
                case 1: mark = kMarkInGroup; break;
                case 3: mark = kMarkNotAssignable; break;
                // The point itself passed the reaction test, so the group
                // has a reaction: 6 is both flags, not "no reaction".
                default: mark = static_cast<uint8_t>(result & (kMarkOtherGroup | kMarkNotAllowed)); break;
            }
            markPoint(q, mark);
            collected = static_cast<uint8_t>(collected | mark);
        }
        // Tested before the question: if one follower cannot take the reaction, asking about a
        // move would be pointless.
        if (collected & kMarkNotAllowed) {
            reportAtLocation(0x3004, kMsgLine, msg::kGroupReactionNotAllowed, nullptr);
            return 10;
        }
        if (collected & kMarkOtherGroup) {
            // One question covers all followers that are in another group.
            const uint16_t answer = reportAtLocation(0x3002, kMsgQuestionYes, msg::kMoveToGroupQuestion, nullptr);
            g_markLocation = 0;
            if (answer != kAnswerYes) return 9;
        }
        // Writes from the marks of the first pass. What is left are free followers and those whose
        // move was agreed.
        for (unsigned q = 0; q < kConfigPoints; ++q) {
            const uint8_t mark = g_configBuf288 != nullptr ? g_configBuf288[q] : kMarkNone;
            // A follower that cannot take a group keeps its byte.
            if (mark & (kMarkNone | kMarkInGroup | kMarkNotAssignable)) continue;
            setConfigItem(static_cast<uint16_t>(kChangeSignalGroup | q), group);
        }
        g_lastAssignedPoint = point;
        reportAtLocation(0x3003, kMsgLine, 0, nullptr);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------

uint16_t groupReactionHelp(uint16_t r) {
    // Some reactions share a text: 4, 5 and 6 use offset 4, and 7, 11 and 15 use offset 5. A value
    // from 16 on gives 0, no help.
    static constexpr uint8_t kHelpOffset[16] = {0, 1, 2, 3, 4, 4, 4, 5, 6, 6, 6, 5, 7, 7, 7, 5};
    return r < 16 ? static_cast<uint16_t>(help::kReactionHelp + kHelpOffset[r]) : 0;
}

// Gives the character of a cell. Bit 0x4000 asks for the reaction of a group as a hexadecimal
// digit, bit 0x2000 for the cell of a group in the row; without them the code is a point number.
uint8_t signalGroupGlyph(uint16_t code) {
    if (plat::callTraceEnabled()) plat::noteCall("signalGroupGlyph " + std::to_string(code));
    // Holds 32 characters for groups 0-31: group 10 shows as a.
    static const char kGroupChars[] = "0123456789abcdefghijklmnopqrstuv";
    static const char kHex[] = "0123456789ABCDEF";
    const bool numbers = (g_configPageMode & kModeNumbers) != 0;
    if (code & 0x4000) {
        const uint16_t r = reactionOf(code & 0x1F);
        return r < 16 ? static_cast<uint8_t>(kHex[r]) : '.';
    }
    if (code & 0x2000) {
        const unsigned g = code & 0x1F;
        if (g == g_currentSignalGroup) return 'X';
        if (reactionOf(g) < 16) return numbers ? static_cast<uint8_t>(kGroupChars[g]) : '*';
        return '.';
    }
    const uint8_t byte = groupByte(code);
    if (byte & kGroupNotAssignable) return ' ';
    if (byte == kGroupPulseOutput) return '.';
    // Stands before the test for 0 so that the free points show as X while group 0 is the current
    // one.
    if (byte == g_currentSignalGroup) return 'X';
    if (byte == 0) return '.';
    return numbers ? static_cast<uint8_t>(kGroupChars[byte & 31]) : '*';
}

namespace {

bool inGrid() { return (g_configPageMode & kModeGrid) != 0; }

// Swaps the meaning of g_configSlot between point and group. Leaving the grid saves the point; the
// way back needs no save, as g_currentSignalGroup already follows the cursor in the row.
void switchGroupView() {
    if (inGrid()) {
        g_signalGroupPoint = g_configSlot;
        g_configSlot = g_currentSignalGroup < 32 ? g_currentSignalGroup : 0;
    } else {
        g_configSlot = g_signalGroupPoint;
    }
    g_configPageMode ^= kModeGrid;
}

void drawSignalGroupCell(uint16_t highlight) {
    const uint16_t m = g_configPageMode & 0x0F00;
    uint16_t n = g_configSlot;
    // Doubles the position and keeps the point within it: cell 0x23, position 2 point 3, becomes
    // point 0x43 at position 4.
    if (highlight && (g_configPageMode & 0x0220) == 0x0220) n = static_cast<uint16_t>(n + (n & 0x0FF0));
    if (!inGrid() && m == 0) {
        const uint16_t g = n & 31;
        drawGridText(kGridGroupRow, g, signalGroupGlyph(static_cast<uint16_t>(0x2000 | g)));
        return;
    }
    const uint16_t saved = g_fieldAttribute;
    // The colour is changed just for this cell and put back below, since g_fieldAttribute is
    // shared with the other drawing code.
    if (m != 0 && highlight) g_fieldAttribute = g_colorPulldownPassive;
    drawGridText(static_cast<uint16_t>(kGridGroupPoints | (m != 0 ? 0x4000 : 0)), n, signalGroupGlyph(n));
    g_fieldAttribute = saved;
}

// Frees the points of a group and then drops its reaction, each as a journalled change, so that F3
// brings back the whole group. Group 0 keeps its reaction.
void releaseGroup(unsigned g) {
    for (unsigned i = 0; i < kConfigPoints; ++i)
        if (groupByte(i) == g) setConfigItem(static_cast<uint16_t>(kChangeSignalGroup | i), releasedValue(i));
    if (g != 0) setConfigItem(static_cast<uint16_t>(kChangeGroupReaction | g), kNoReaction);
}

}  // namespace

// The mark of a location in the signal groups: its cell drawn again.
void drawSignalGroupMark() {
    if (plat::callTraceEnabled()) plat::noteCall("drawSignalGroupMark");
    drawSignalGroupCell(0);
}

void releaseSignalGroupPoint(uint16_t point) {
    const uint8_t byte = groupByte(point);
    // A pulse output without a group has nothing to release.
    if ((byte & kGroupNotAssignable) || byte == kGroupPulseOutput) return;
    setConfigItem(static_cast<uint16_t>(kChangeSignalGroup | point), releasedValue(point));
}

namespace {

// Carries out a key in the row or in the grid and returns the key by which the cursor is then
// moved; it may differ from the one typed.
uint16_t signalGroupKey(uint16_t key) {
    if (key == kKeyF7 || key == kKeyTab) {
        switchGroupView();
        return key;
    }
    if (key == kKeyEnter) {
        // Enter opens a new undo span, so F3 takes back this assignment together with its partner
        // and followers, but nothing from before.
        emptyUndoJournal();
        if (!inGrid()) {
            const uint16_t g = g_configSlot;
            if (g >= 32) return key;
            g_currentSignalGroup = g;
            // Group 0 gets reaction 0 without a choice.
            uint16_t reaction = 0;
            if (g != 0) {
                reaction = chooseGroupReaction(reactionOf(g));
                // The choice was cancelled: the cursor stays in the row and the reaction is
                // unchanged, though the group is now the current one.
                if (reaction == 0xFFFF) return key;
            }
            setConfigItem(static_cast<uint16_t>(kChangeGroupReaction | g), reaction);
            switchGroupView();
            return key;
        }
        const uint16_t point = g_configSlot;
        // Can happen after F3 or after the group was released. The user is sent back to the row to
        // choose a reaction first.
        if (reactionOf(g_currentSignalGroup) == kNoReaction) {
            showConfigError(static_cast<uint16_t>(0x4000 | msg::kGroupWithoutReaction));
            switchGroupView();
            return key;
        }
        if (groupByte(point) & kGroupNotAssignable) {
            showConfigError(13);
            return key;
        }
        // Results 9, 10 and 11 have already been answered or reported inside the call, so they
        // fall to the default without a second message.
        switch (assignSignalGroup(0, point, g_currentSignalGroup)) {
            case 0:
                // The point itself is written here, last, after its partner and followers.
                setConfigItem(static_cast<uint16_t>(kChangeSignalGroup | point), g_currentSignalGroup);
                // Moves the cursor on, so that Enter pressed repeatedly assigns neighbouring
                // points; at the end of a row it stays.
                return kKeyRight;
            case 3:
            case 4:
            case 6: showConfigError(13); break;
            case 1: showConfigError(static_cast<uint16_t>(0x4000 | msg::kAlreadyInGroup)); break;
            default: break;
        }
        return key;
    }
    // The journal is not emptied here, so one F3 can take back several releases made since the
    // last Enter.
    if (key == kKeyF8 || key == kKeyDel) {
        if (!inGrid())
            releaseGroup(g_configSlot & 31);
        else
            releaseSignalGroupPoint(g_configSlot);
    }
    return key;
}

void moveSignalGroupCursor(uint16_t key) {
    // Home returns to the remembered point or group, not to the first cell. Entering the page with
    // Home as the key therefore restores the cursor.
    if (key == kKeyHome) {
        g_configSlot = inGrid() ? g_signalGroupPoint : (g_currentSignalGroup < 32 ? g_currentSignalGroup : 0);
        return;
    }
    if (!inGrid()) {
        // The current group follows the cursor at once, so the next redraw shows its points as X.
        if (moveGridCursor(kRowCursor, key) != 0xFFF) g_currentSignalGroup = g_configSlot;
    } else if (moveGridCursor(kGridGroupPoints, key) != 0xFFF) {
        g_signalGroupPoint = g_configSlot;
    }
}

}  // namespace

// Runs the page until a key from kKeyPageLimit up ends it; that key stays in s.keyWord for the
// caller. Each round draws the cursor, reads a key, carries it out, moves the cursor and redraws.
void signalGroupsLoop() {
    ConfigSession& s = g_configSession;
    // The same condition under which rule 4 of the key table offers F6.
    if (!pageCondition(4)) return;
    showConfigPage(kPageSignalGroups);
    // The key left in the session by the caller places the cursor before the first read.
    moveSignalGroupCursor(s.keyWord);
    while (s.keyWord < kKeyPageLimit) {
        g_fieldAttribute = g_colorEditorActive;
        drawSignalGroupCell(1);
        if (inGrid()) {
            // Must be set before readConfigKey, which takes the help number over while it waits.
            g_pageHelpNumber = help::kSignalGroupGrid;
        } else {
            const uint16_t r = reactionOf(g_currentSignalGroup);
            g_pageHelpNumber = r < 16 ? groupReactionHelp(r) : help::kSignalGroupRow;
        }
        uint16_t key = readConfigKey(13, 16);
        // Leaves before the code for an abandoned session reaches signalGroupKey or s.keyWord.
        if (g_configFlags & kFlagAbandoned) break;
        key = signalGroupKey(key);
        s.keyWord = key;
        // Comes after signalGroupKey, which may have switched the view or replaced the key by
        // kKeyRight.
        moveSignalGroupCursor(key);
        showConfigPage(kPageSignalGroups);
    }
}
