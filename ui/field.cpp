// The field editor: one-line input fields laid out by a template, with a
// caret over the input positions, insert and overwrite typing, groups of
// right-aligned entry, and a validator that sees every change and may
// refuse it or end the edit.  A variant scrolls texts longer than the
// window.
#include "ui/field.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ui/ui.h"

namespace {

constexpr uint8_t kEmptyMark = 0xB1;  // shaded block on an empty position
constexpr int kBufferSize = kScrollingFieldMaxWidth + 1;
// Keys below this are characters; keys from here on have no character.
constexpr uint16_t kFirstNonCharacterKey = 256;
constexpr uint16_t kKeyClearField = 127;
// Columns of the window that a scrolling field does not use.
constexpr int kScrollingMargin = 3;

// Where each input position is: its template column and the group (the
// run of consecutive '_') that holds it.
struct FieldLayout {
    int16_t width = 0;
    int16_t lastColumn = -1;  // template column of the last input position
    std::array<int16_t, kScrollingFieldMaxWidth> column{};
    std::array<int16_t, kScrollingFieldMaxWidth> runStart{};
    std::array<int16_t, kScrollingFieldMaxWidth> runEnd{};
};

// Lays out at most `width` input positions of the template; the width
// becomes the number found.
FieldLayout buildLayout(const char* fieldTemplate, int16_t width) {
    FieldLayout layout;
    int16_t count = 0;
    int16_t start = 0;
    bool inRun = false;
    for (int c = 0; fieldTemplate[c] != '\0' && count < width && c < INT16_MAX; ++c) {
        if (fieldTemplate[c] != '_') {
            inRun = false;
            continue;
        }
        if (!inRun) start = count;
        inRun = true;
        layout.column[static_cast<size_t>(count)] = static_cast<int16_t>(c);
        layout.runStart[static_cast<size_t>(count)] = start;
        ++count;
    }
    layout.width = count;
    if (count > 0) layout.lastColumn = layout.column[static_cast<size_t>(count - 1)];
    // Each position's group ends where the next group starts.
    for (int16_t i = count - 1; i >= 0; --i) {
        const auto n = static_cast<size_t>(i);
        const bool lastOfRun = i == count - 1 || layout.runStart[n + 1] != layout.runStart[n];
        layout.runEnd[n] = lastOfRun ? i : layout.runEnd[n + 1];
    }
    return layout;
}

uint16_t upperCaseKey(uint16_t key) {
    if (key >= 'a' && key <= 'z') return static_cast<uint16_t>(key - 'a' + 'A');
    switch (key) {
        case 0x81: return 0x9A;
        case 0x84: return 0x8E;
        case 0x94: return 0x99;
        default: return key;
    }
}

bool charAllowed(uint8_t ch, const FieldEditData& data) {
    const uint8_t ranges = std::min<uint8_t>(data.ranges.count, CharRanges::kMax);
    for (uint8_t i = 0; i < ranges; ++i)
        if (ch >= data.ranges.items[i].low && ch <= data.ranges.items[i].high) return true;
    const uint8_t singles = std::min<uint8_t>(data.singles.count, CharSingles::kMax);
    for (uint8_t i = 0; i < singles; ++i)
        if (ch == data.singles.items[i]) return true;
    return false;
}

enum class FieldKind { Plain, Scrolling };

// One run of the editor over one field.
class FieldEditor {
public:
    FieldEditor(FieldKind kind, int16_t window, int16_t column, int16_t row, uint16_t attribute,
                const char* fieldTemplate, char* text, FieldValidator validator,
                FieldEditData& data, uint16_t options)
        : kind_(kind), window_(window), column_(column), row_(row), attribute_(attribute),
          template_(fieldTemplate), text_(text), validator_(validator), data_(data),
          options_(options) {
        if (kind_ == FieldKind::Scrolling)
            options_ &= static_cast<uint16_t>(~(kFieldGroupMode | kFieldKeepUpDown |
                                                kFieldKeepAtStart | kFieldKeepDown |
                                                kFieldKeepUp));
        fill_ = (options_ & kFieldZeroFill) ? '0' : ' ';
    }

    // Lays the field out and prepares the text; false when the field has no
    // input position.
    bool start(int16_t width, int16_t caret) {
        const int16_t limit = kind_ == FieldKind::Scrolling ? kScrollingFieldMaxWidth
                                                            : kFieldMaxWidth;
        layout_ = buildLayout(template_, std::clamp<int16_t>(width, 0, limit));
        width_ = layout_.width;
        if (width_ == 0) return false;

        data_.buffer = text_;
        data_.previousText = previous_.data();
        data_.caret = std::clamp<int16_t>(caret, 0, static_cast<int16_t>(width_ - 1));
        data_.event = kFieldEventKey;
        data_.untouched = kFieldUntouched;

        // The text ends at the width; what lies behind its end is cleared so
        // that moving characters never brings old bytes into it.
        clearBehindEnd();
        if (options_ & kFieldPadded)
            for (int16_t i = length(); i < width_; ++i) text_[i] = fill_;
        std::copy_n(text_, width_ + 1, entry_.data());
        std::copy_n(text_, width_ + 1, previous_.data());
        visibleCount_ = visibleCount();
        keepCaretVisible();
        draw(true);
        return true;
    }

    // Reads and handles keys until the field is left.
    uint16_t run() {
        for (;;) {
            std::copy_n(text_, width_ + 1, previous_.data());
            placeCursor();
            uint16_t key = rkeyin();
            hotkeyCommand_ = mainMenuHotkey(static_cast<int16_t>(key));
            if (hotkeyCommand_ != 0) key = kKeyEsc;
            data_.key = key;
            if (data_.untouched && check(kFieldEventKey, false) == kFieldReject) {
                refusedFirstKey_ = true;
                return finish(kFieldEndedByCheck);
            }
            if (options_ & kFieldUpperCase) key = upperCaseKey(key);
            data_.key = key;
            const int result = handleKey(key);
            keepCaretVisible();
            draw(false);
            if (result >= 0) return finish(static_cast<uint16_t>(result));
        }
    }

    int16_t caret() const { return data_.caret; }
    bool refusedFirstKey() const { return refusedFirstKey_; }

private:
    static constexpr int kGoOn = -1;

    bool fixedLength() const { return (options_ & kFieldFixedLength) != 0; }
    bool groupMode() const { return (options_ & kFieldGroupMode) != 0; }
    bool scrolling() const { return kind_ == FieldKind::Scrolling; }
    int16_t lastPosition() const { return static_cast<int16_t>(width_ - 1); }

    int16_t length() const {
        if (fixedLength()) return width_;
        return static_cast<int16_t>(std::find(text_, text_ + width_, '\0') - text_);
    }

    // The text ends at the width, and what lies behind its end is cleared,
    // so that moving or typing characters never brings old bytes back.
    void clearBehindEnd() {
        text_[width_] = '\0';
        if (!fixedLength()) std::fill(text_ + length(), text_ + width_, '\0');
    }

    // Moves the caret, never out of the field.
    void stepCaret(int delta) {
        data_.caret = static_cast<int16_t>(std::clamp<int>(data_.caret + delta, 0, lastPosition()));
    }

    int16_t runStart(int16_t i) const { return layout_.runStart[static_cast<size_t>(i)]; }
    int16_t runEnd(int16_t i) const { return layout_.runEnd[static_cast<size_t>(i)]; }
    int16_t columnOf(int16_t i) const { return layout_.column[static_cast<size_t>(i)]; }

    // Asks the validator.  A rejected change is undone; a caret that the
    // validator moved is kept inside the field.
    // A refused key typed ahead from pasted text ends the paste, except at the
    // first look at an untouched field, where a refusal hands the key on.
    uint16_t check(uint16_t event, bool refusalEndsPaste = true) {
        data_.buffer = text_;
        data_.previousText = previous_.data();
        data_.event = event;
        const uint16_t answer = validator_(data_);
        data_.event = kFieldEventKey;
        clearBehindEnd();  // a validator may have cut the text short
        data_.caret = std::clamp<int16_t>(data_.caret, 0, lastPosition());
        if (answer == kFieldReject) {
            std::copy_n(previous_.data(), width_ + 1, text_);
            if (refusalEndsPaste) refusePastedKey();
        }
        return answer;
    }

    // The answer of a validator asked whether the field may be left.
    int leaveIfAccepted(uint16_t event, int result) {
        const uint16_t answer = check(event);
        if (answer == kFieldAcceptAndEnd) return kFieldEndedByCheck;
        if (answer == kFieldReject) return kGoOn;
        return result;
    }

    int handleKey(uint16_t key) {
        switch (key) {
            case kKeyEsc:
                if (hotkeyCommand_ == 0 || !(options_ & kFieldKeepTextOnHotkey))
                    std::copy_n(entry_.data(), width_ + 1, text_);
                leftByEsc_ = true;
                return hotkeyCommand_;
            case kKeyBackspace: return backspace();
            case kKeyDel: return deleteAtCaret();
            case kKeyClearField:
                std::fill(text_, text_ + width_, (options_ & kFieldPadded) ? fill_ : '\0');
                data_.caret = 0;
                data_.untouched = 0;
                return kGoOn;
            case kKeyLeft:
                if (data_.caret > 0) {
                    --data_.caret;
                    return kGoOn;
                }
                if (options_ & (kFieldKeepInside | kFieldKeepAtStart)) return kGoOn;
                return leaveIfAccepted(kFieldEventLeave, kFieldOutAtStart);
            case kKeyRight: return right();
            case kKeyTab:
                if (scrolling()) return kGoOn;
                return tab();
            case kKeyHome:
                data_.caret = 0;
                return kGoOn;
            case kKeyEnd:
                data_.caret = std::min(length(), lastPosition());
                return kGoOn;
            case kKeyEnter:
                if (scrolling()) return kFieldEnter;
                return leaveIfAccepted(kFieldEventLeave, kFieldEnter);
            case kKeyUp:
                if (scrolling()) return kGoOn;
                return upOrDown(kFieldUp, kFieldKeepUpDown | kFieldKeepUp);
            case kKeyDown:
                if (scrolling()) return kGoOn;
                return upOrDown(kFieldDown, kFieldKeepUpDown | kFieldKeepDown);
            default: return type(key);
        }
    }

    int upOrDown(int result, uint16_t keepOptions) {
        const uint16_t answer = check(kFieldEventLeave);
        if (answer == kFieldAcceptAndEnd) return kFieldEndedByCheck;
        if (answer == kFieldReject || (options_ & keepOptions)) return kGoOn;
        return result;
    }

    int right() {
        if (data_.caret < lastPosition()) {
            const uint16_t answer = check(kFieldEventKey);
            if (answer == kFieldAcceptAndEnd) return kFieldEndedByCheck;
            if (answer != kFieldReject) stepCaret(1);
            return kGoOn;
        }
        if (options_ & (kFieldKeepInside | kFieldKeepAtEnd)) return kGoOn;
        return leaveIfAccepted(kFieldEventLeave, kFieldOutAtEnd);
    }

    // Tab: to the first position of the next group; in group mode to the
    // last position of this group, then of the next, never behind the
    // text's end.  From the last group it leaves the field.
    int tab() {
        const int16_t caret = data_.caret;
        const int16_t end = runEnd(caret);
        int16_t target = -1;
        if (groupMode()) {
            if (caret < end)
                target = end;
            else if (end < lastPosition())
                target = runEnd(static_cast<int16_t>(end + 1));
            if (target >= 0) target = std::min(target, length());
        } else if (end < lastPosition()) {
            target = static_cast<int16_t>(end + 1);
        }
        if (target >= 0) {
            if (target <= caret) return kGoOn;
            const uint16_t answer = check(kFieldEventKey);
            if (answer == kFieldReject) return kGoOn;
            data_.caret = target;
            return answer == kFieldAcceptAndEnd ? kFieldEndedByCheck : kGoOn;
        }
        if (options_ & (kFieldKeepInside | kFieldKeepAtEnd)) return kGoOn;
        data_.untouched = 0;
        return leaveIfAccepted(kFieldEventLeave, kFieldOutAtEnd);
    }

    // Removes the character at position p: the rest of its group moves
    // left, and the group's last position gets the fill character, or the
    // end of the text when the text ends in this group.
    void removeMovingLeft(int16_t p) {
        const int16_t end = runEnd(p);
        const bool textEndsHere = length() <= end + 1;
        std::memmove(text_ + p, text_ + p + 1, static_cast<size_t>(end - p));
        text_[end] = ((options_ & kFieldPadded) || !textEndsHere) ? fill_ : '\0';
    }

    // Group mode: removes the character at the caret; the group's
    // characters before it move right and a blank enters at its start, so
    // that the entry stays right-aligned.
    void removeMovingRight(int16_t p) {
        const int16_t start = runStart(p);
        std::memmove(text_ + start + 1, text_ + start, static_cast<size_t>(p - start));
        text_[start] = ' ';
    }

    int backspace() {
        const int16_t caret = data_.caret;
        if (caret == runStart(caret)) {
            if (caret != 0 || (options_ & (kFieldKeepInside | kFieldKeepAtStart))) return kGoOn;
            return leaveIfAccepted(kFieldEventBackAtStart, kFieldOutAtStart);
        }
        data_.untouched = 0;
        if (groupMode()) {
            if (caret < length()) removeMovingRight(caret);
        } else if (caret - 1 < length()) {
            removeMovingLeft(static_cast<int16_t>(caret - 1));
        }
        const uint16_t answer = check(kFieldEventKey);
        if (answer == kFieldReject) return kGoOn;
        if (!groupMode()) stepCaret(-1);
        return answer == kFieldAcceptAndEnd ? kFieldEndedByCheck : kGoOn;
    }

    int deleteAtCaret() {
        const int16_t caret = data_.caret;
        if (caret >= length()) return kGoOn;
        data_.untouched = 0;
        if (groupMode())
            removeMovingRight(caret);
        else
            removeMovingLeft(caret);
        return check(kFieldEventKey) == kFieldAcceptAndEnd ? kFieldEndedByCheck : kGoOn;
    }

    // A key that types: characters are written at the caret, in insert mode
    // after moving the group's characters aside.  Keys without a character
    // write nothing and move nothing, but are still shown to the validator.
    int type(uint16_t key) {
        data_.untouched = 0;
        const int16_t caret = data_.caret;
        const int16_t start = runStart(caret);
        const int16_t end = runEnd(caret);

        if (groupMode() && (options_ & kFieldZeroFill) && key < kFirstNonCharacterKey &&
            end < lastPosition()) {
            const int16_t behind = static_cast<int16_t>(columnOf(end) + 1);
            if (static_cast<uint8_t>(template_[behind]) == key) {
                const int16_t next = runEnd(static_cast<int16_t>(end + 1));
                data_.caret = std::min(next, std::min(length(), lastPosition()));
                return kGoOn;
            }
        }

        if (key < kFirstNonCharacterKey) {
            for (int16_t i = length(); i < caret; ++i) text_[i] = fill_;
            if (isInsertMode()) {
                if (!groupMode())
                    std::memmove(text_ + caret + 1, text_ + caret,
                                 static_cast<size_t>(end - caret));
                else
                    std::memmove(text_ + start, text_ + start + 1,
                                 static_cast<size_t>(caret - start));
            }
            text_[caret] = static_cast<char>(key);
        }

        const bool stays =
            (options_ & (kFieldKeepInside | kFieldKeepOnTyping | kFieldKeepAtEnd)) != 0;
        const bool onLast = caret == lastPosition();
        const uint16_t answer = check(onLast && !stays ? kFieldEventLeave : kFieldEventKey);
        if (answer == kFieldReject) return kGoOn;
        if (answer == kFieldAcceptAndEnd) return kFieldEndedByCheck;
        if (!groupMode()) {
            if (!onLast)
                stepCaret(1);
            else if (!stays)
                return kFieldTypedPastEnd;
        }
        return kGoOn;
    }

    uint16_t finish(uint16_t result) {
        const auto n = static_cast<size_t>(width_);
        const bool changed = fixedLength() ? std::memcmp(text_, entry_.data(), n) != 0
                                           : std::strncmp(text_, entry_.data(), n) != 0;
        if (!leftByEsc_ && changed && data_.modifiedFlag != nullptr)
            *data_.modifiedFlag = kFieldModified;
        return result;
    }

    // --- the screen ---

    // Scrolling: how many columns of the field the window shows.
    int16_t visibleCount() const {
        if (!scrolling()) return static_cast<int16_t>(layout_.lastColumn + 1);
        WindowInfo info{};
        int visible = 1;
        if (win_getInfo(window_, &info)) visible = std::max<int>(info.width - kScrollingMargin, 1);
        return static_cast<int16_t>(visible);
    }

    // Scrolling: the first visible position follows the caret.
    void keepCaretVisible() {
        if (!scrolling()) return;
        const int16_t caret = data_.caret;
        if (caret < firstVisible_) firstVisible_ = caret;
        while (columnOf(caret) - columnOf(firstVisible_) >= visibleCount_) ++firstVisible_;
    }

    int16_t firstVisibleColumn() const { return scrolling() ? columnOf(firstVisible_) : 0; }

    void placeCursor() {
        win_setCursor(window_,
                      static_cast<int16_t>(column_ + columnOf(data_.caret) - firstVisibleColumn()),
                      row_);
    }

    // The field as shown: the template up to its last input position, the
    // empty positions marked, the text's characters on their positions.
    std::string render() const {
        std::string line(template_, static_cast<size_t>(layout_.lastColumn + 1));
        const char empty = (options_ & kFieldBlankEmpty) ? ' ' : static_cast<char>(kEmptyMark);
        for (int16_t i = 0; i < width_; ++i) line[static_cast<size_t>(columnOf(i))] = empty;
        for (int16_t i = 0; i < width_; ++i) {
            if (text_[i] == '\0') {
                if (!fixedLength()) break;
                continue;
            }
            line[static_cast<size_t>(columnOf(i))] = text_[i];
        }
        return line;
    }

    // Writes what changed since the last drawing (all of it the first time).
    void draw(bool whole) {
        std::string line = render();
        if (scrolling()) {
            const int16_t from = firstVisibleColumn();
            if (whole || line != shown_ || from != shownFrom_) {
                const int count =
                    std::min<int>(visibleCount_, static_cast<int>(line.size()) - from);
                win_writeCountedText(window_, column_, row_, attribute_, line.c_str() + from,
                                     static_cast<int16_t>(count));
            }
            shownFrom_ = from;
        } else {
            size_t from = 0;
            if (!whole) {
                while (from < line.size() && from < shown_.size() && line[from] == shown_[from])
                    ++from;
            }
            if (from < line.size())
                win_writeText(window_, static_cast<int16_t>(column_ + from), row_, attribute_,
                              line.c_str() + from);
        }
        shown_ = std::move(line);
    }

    FieldKind kind_;
    int16_t window_;
    int16_t column_;
    int16_t row_;
    uint16_t attribute_;
    const char* template_;
    char* text_;
    FieldValidator validator_;
    FieldEditData& data_;
    uint16_t options_;
    char fill_ = ' ';
    FieldLayout layout_;
    int16_t width_ = 0;
    std::array<char, kBufferSize> entry_{};
    std::array<char, kBufferSize> previous_{};
    std::string shown_;
    int16_t visibleCount_ = 0;
    int16_t firstVisible_ = 0;
    int16_t shownFrom_ = 0;
    uint16_t hotkeyCommand_ = 0;
    bool leftByEsc_ = false;
    bool refusedFirstKey_ = false;
};

enum class CaretKind { Index, Column };

uint16_t runField(FieldKind kind, CaretKind caretKind, int16_t window, int16_t column,
                  int16_t row, uint16_t attribute, int16_t width, int16_t& caret,
                  const char* fieldTemplate, char* text, FieldValidator validator,
                  FieldEditData& data, uint16_t options) {
    if (fieldTemplate == nullptr || text == nullptr) return kFieldEsc;
    if (validator == nullptr) validator = checkCharSet;
    FieldEditor editor(kind, window, column, row, attribute, fieldTemplate, text, validator, data,
                       options);
    int16_t startIndex = caret;
    FieldLayout layout;
    if (caretKind == CaretKind::Column) {
        layout = buildLayout(fieldTemplate, std::clamp<int16_t>(width, 0, kFieldMaxWidth));
        startIndex = static_cast<int16_t>(layout.width - 1);
        for (int16_t i = 0; i < layout.width; ++i)
            if (layout.column[static_cast<size_t>(i)] >= caret) {
                startIndex = i;
                break;
            }
    }
    if (!editor.start(width, startIndex)) return kFieldEsc;
    if (options & kFieldShowOnly) return kFieldEsc;
    const uint16_t result = editor.run();
    if (!editor.refusedFirstKey())
        caret = caretKind == CaretKind::Column ? layout.column[static_cast<size_t>(editor.caret())]
                                               : editor.caret();
    return result;
}

// The record of a field checked against an allowed-characters text.
FieldEditData charSetRecord(const char* allowed) {
    FieldEditData data;
    parseCharSet(allowed, data.ranges, data.singles);
    return data;
}

}  // namespace

uint16_t parseCharSet(const char* text, CharRanges& ranges, CharSingles& singles) {
    ranges = CharRanges{};
    singles = CharSingles{};
    if (text == nullptr || *text == '\0') {
        ranges.items[0] = CharRange{0, 255};
        ranges.count = 1;
        return 1;
    }
    auto addSingle = [&](uint8_t ch) {
        if (singles.count >= CharSingles::kMax) return false;
        singles.items[singles.count++] = ch;
        return true;
    };
    auto addRange = [&](uint8_t a, uint8_t b) {
        if (a == b) return addSingle(a);
        if (ranges.count >= CharRanges::kMax) return false;
        ranges.items[ranges.count++] = CharRange{std::min(a, b), std::max(a, b)};
        return true;
    };
    const char* p = text;
    while (*p != '\0') {
        bool stored;
        if (p[1] == '-' && p[2] != '\0') {
            stored = addRange(static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[2]));
            p += 3;
        } else {
            stored = addSingle(static_cast<uint8_t>(p[0]));
            p += 1;
        }
        if (!stored) return 0;
        if (*p == ',')
            ++p;
        else if (*p != '\0')
            return 0;
    }
    return 1;
}

uint16_t checkCharSet(FieldEditData& data) {
    if (data.untouched) return kFieldAccept;
    switch (data.key) {
        case kKeyBackspace:
        case kKeyUp:
        case kKeyRight:
        case kKeyDown:
        case kKeyDel: return kFieldAccept;
        default: break;
    }
    if (data.buffer == nullptr) return kFieldReject;
    const int length = static_cast<int>(std::strlen(data.buffer));
    if (data.event == kFieldEventLeave) {
        for (int i = 0; i < length; ++i)
            if (!charAllowed(static_cast<uint8_t>(data.buffer[i]), data)) {
                data.caret = static_cast<int16_t>(i);
                return kFieldReject;
            }
        return kFieldAccept;
    }
    if (data.event == kFieldEventKey && data.key < kFirstNonCharacterKey && data.caret >= 0) {
        const uint8_t ch =
            data.caret < length ? static_cast<uint8_t>(data.buffer[data.caret]) : uint8_t{0};
        return charAllowed(ch, data) ? kFieldAccept : kFieldReject;
    }
    return kFieldReject;
}

uint16_t editField(int16_t window, int16_t column, int16_t row, uint16_t attribute, int16_t width,
                   int16_t& caret, const char* fieldTemplate, char* text, FieldValidator validator,
                   FieldEditData& data, uint16_t options) {
    return runField(FieldKind::Plain, CaretKind::Index, window, column, row, attribute, width,
                    caret, fieldTemplate, text, validator, data, options);
}

uint16_t editField(int16_t window, int16_t column, int16_t row, uint16_t attribute, int16_t width,
                   int16_t& caret, const char* fieldTemplate, char* text, const char* allowed,
                   uint16_t options) {
    FieldEditData data = charSetRecord(allowed);
    return runField(FieldKind::Plain, CaretKind::Index, window, column, row, attribute, width,
                    caret, fieldTemplate, text, checkCharSet, data, options);
}

uint16_t editFieldAtPosition(int16_t window, int16_t column, int16_t row, uint16_t attribute,
                             int16_t width, int16_t& caret, const char* fieldTemplate, char* text,
                             FieldValidator validator, FieldEditData& data, uint16_t options) {
    return runField(FieldKind::Plain, CaretKind::Column, window, column, row, attribute, width,
                    caret, fieldTemplate, text, validator, data, options);
}

uint16_t editFieldAtPosition(int16_t window, int16_t column, int16_t row, uint16_t attribute,
                             int16_t width, int16_t& caret, const char* fieldTemplate, char* text,
                             const char* allowed, uint16_t options) {
    FieldEditData data = charSetRecord(allowed);
    return runField(FieldKind::Plain, CaretKind::Column, window, column, row, attribute, width,
                    caret, fieldTemplate, text, checkCharSet, data, options);
}

uint16_t editFieldScrolling(int16_t window, int16_t column, int16_t row, uint16_t attribute,
                            int16_t width, int16_t& caret, const char* fieldTemplate, char* text,
                            FieldValidator validator, FieldEditData& data, uint16_t options) {
    return runField(FieldKind::Scrolling, CaretKind::Index, window, column, row, attribute, width,
                    caret, fieldTemplate, text, validator, data, options);
}

uint16_t editFieldScrolling(int16_t window, int16_t column, int16_t row, uint16_t attribute,
                            int16_t width, int16_t& caret, const char* fieldTemplate, char* text,
                            const char* allowed, uint16_t options) {
    FieldEditData data = charSetRecord(allowed);
    return runField(FieldKind::Scrolling, CaretKind::Index, window, column, row, attribute, width,
                    caret, fieldTemplate, text, checkCharSet, data, options);
}
