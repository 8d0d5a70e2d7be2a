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

// The session's records, each allocated apart: the model's area, the
// device cursor and its text buffer, the description catalogue and its
// data, the add-device area.  openBusWork makes them, loads the device
// descriptions and the project's configuration, and hangs them on the
// session (its work buffer, model, cursor and catalogue); releaseBusWork
// frees them and clears those pointers.  0 when open; 1 when the records
// cannot be allocated (message 900) or the configuration file was refused
// (message 318), and then nothing is held.
uint16_t openBusWork(BusSession& session);
void releaseBusWork(BusSession& session);

// The bus configurator's calls without a window.  Mode 5 loads the model
// and gives 5: the caller uses the model and releases the records
// (releaseBusWork); when the configuration cannot be loaded it gives 5 with
// no model.  Mode 4 loads the model and the side files, generates the
// controller's bus data ("KR_LNK.KN1"), releases the records and gives 4,
// or the generator's non-zero result; 0 when the configuration cannot be
// loaded.  Neither writes "KR_LNK.KN0".
uint16_t runBusConfigWithoutWindow(BusSession& session);
