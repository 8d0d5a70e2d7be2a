// The bus configurator session's own steps: reading the project's bus
// configuration into the session's model and saving the model back with
// its side files.  Only the fieldbus configurator and its tests use this
// header.
#pragma once

#include <cstdint>
#include <vector>

struct BusSession;

// What reading a configuration file found.
enum class BusFileRead {
    Read,     // read whole, at most 30000 bytes, and valid
    Missing,  // no such file: the project has no configuration yet
    Refused,  // cannot be read whole, too long or damaged (message 318 shown)
};

// Reads the named configuration file of the session's project whole into
// `image` and checks it.  Only a missing file counts as no configuration;
// anything else that cannot be used is refused with message 318 and its
// name, so that it is never replaced by an empty or cut configuration.
BusFileRead readBusConfigFile(const BusSession& session, const char* name, std::vector<uint8_t>& image);

// Loads the project's working configuration ("KR_LNK.KN0", or the saved
// "KR_LNK.KNF" when the session is online) into the session's model: a
// missing file gives a fresh model.  False when the file was refused; the
// model is then not to be used and nothing is to be written.
bool loadBusConfig(BusSession& session);

// Saves the session's model as "KR_LNK.KN0" of the project, then the
// three side files.  Each file is replaced whole, so that a failed write
// leaves the old one as it was (message 319 with its name); an image the
// writer refuses (message 900) writes no "KR_LNK.KN0".  True when
// everything was written.
bool saveBusConfig(BusSession& session);
