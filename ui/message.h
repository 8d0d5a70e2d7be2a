// Inside the console user interface: the two steps of the message service
// that the service itself is built from, open to its tests.
#pragma once

#include <cstdint>

// A shown message holds at most this many characters.
inline constexpr int kMessageTextMax = 80;

// Builds the text of a message into output (kMessageTextMax + 1 bytes): the
// message text with "%" and the character after it dropped, and each "~"
// replaced by the next of the two arguments (an argument may be null; once
// one is met, every later "~" is dropped).
void formatMessage(uint16_t number, const char* const arguments[2], char* output);

// The acknowledgement of the message still on the message line before a new
// line message takes its place: "<... Press any key >" and one key (Esc is
// made the pending key again, so that the caller sees it); the message line
// is empty afterwards.
void waitMessageAcknowledge();

// Before a key is read: the message line and the standing prompt, which
// stand until that key, come back over any window opened after them that
// covers part of them.
void keepMessagesOnTop();
