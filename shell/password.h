// The program password that guards work on fail-safe programs.  It is kept
// as a salted yescrypt hash of the upper-cased password in PV_KFS.SET; an
// installation may give a default password as a hash in PV_KFS.PWD.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/settings.h"

// The stored hash as the fail-safe settings file holds it: a zero-terminated
// text, zero-padded; empty (first byte 0) when no password has been chosen.
extern char g_passwordHash[kPasswordHashBytes];

// The installation's default password: the first line of this file in the
// program directory is a yescrypt hash of the upper-cased password.
inline constexpr const char* kDefaultPasswordFile = "PV_KFS.PWD";

// A password entry: a length byte, up to 8 characters and a spare byte.
inline constexpr int kPasswordEntryBytes = 10;
inline constexpr int kPasswordMaxLength = 8;
inline constexpr int kPasswordMinLength = 2;

// The yescrypt cost that new hashes are made with (libcrypt's count 5, the
// parameters "j9T": 16 MiB and a fraction of a second per check).
inline constexpr unsigned long kPasswordHashCost = 5;

// Results of checkProgramPassword.
enum PasswordCheck : uint16_t {
    kPasswordMatches = 0,    // mode 0: the password; mode 1: stored
    kPasswordDiffers = 1,    // mode 0: wrong; mode 1: the two entries differ
    kPasswordNotStored = 2,  // mode 1: no hash could be made
    kPasswordUnusable = 3,   // mode 0: the default password file is damaged
};

// Whether a stored value (a zero-terminated text within `size` bytes) is a
// yescrypt hash that may be checked: the method "$y$", the cost parameters
// of kPasswordHashCost or of libcrypt's own default (what `mkpasswd -m
// yescrypt` writes), a salt and a whole 43-character hash.  Any other value
// (another method, another cost, cut short) is never handed to libcrypt:
// its cost would be the file's choice, not the program's.
bool isAcceptedPasswordHash(const char* stored, std::size_t size);

// Mode 0 compares the entry with the stored password (the installation's
// default stands in for an empty one and is taken over; a default file that
// holds no accepted hash gives kPasswordUnusable); mode 1 compares
// the entry with the entry kPasswordEntryBytes behind it and, when they are
// equal, stores its hash and writes it into PV_KFS.SET at once.  Letters
// a-z count as A-Z.  The entry holds 2 x kPasswordEntryBytes in mode 1.
uint16_t checkProgramPassword(uint8_t* entry, uint16_t mode);

// Runs passwordDialog (flags & 0x0F) when flags has 0x10 and the program
// kind is fail-safe; with 0x20 a refusal leaves no program kind.  The
// dialog's result, 0 when it did not run.
uint16_t passwordGate(uint16_t flags);

// Writes the stored hash into PV_KFS.SET now (the other settings of the
// file stay as they are).  1 written, 0 not.
uint16_t savePasswordHash();
