// The tests' own reader of the two compiled catalogues ("JEBKF.IND" and
// "JEVKF.IND"), written from their layouts apart from the compilers, and the
// indexes that the program's compilers make of the shipped texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ctrlcfg/ctrlcfg.h"

namespace testing_support {

// --- the module catalogue ---

struct ModuleEntry {
    uint16_t number = 0;
    bool hasRecord = false;
    uint16_t ident1 = 0, ident2 = 0;
    std::array<uint8_t, 13> slots{};
    std::array<std::string, 3> texts;
};

struct ModuleIndex {
    uint16_t checkWord = 0;
    size_t headLength = 0;  // H + R + P + G: the file's length by its head
    std::vector<ModuleEntry> entries;
    std::vector<std::array<uint16_t, 2>> pairs;  // {low word, high word} as written
    std::vector<std::array<uint16_t, 11>> groups;
};

// Decodes and checks the whole layout (sizes, offsets, sentinel, every byte
// accounted for); an empty optional and the reason in `error` when it does
// not hold.
std::optional<ModuleIndex> readModuleIndex(const std::string& bytes, std::string& error);

// The words that a pair slot stands for, {low word, high word} as written:
// the special codes 0xF8-0xFF by the compiler's table, else the pair table.
std::array<uint16_t, 2> pairOfSlot(const ModuleIndex& index, uint8_t slot);

// --- the controller-type catalogue ---

// A number list: each group a range {first, last}; a single value is
// {v, v}.
using NumberList = std::vector<std::array<uint16_t, 2>>;

struct Preset {
    uint8_t slot = 0;
    uint8_t module = 0;
    std::optional<uint8_t> alternative;
};

struct TypeEntry {
    uint16_t number = 0;  // as in the directory, bit 15 included
    uint16_t flags = 0;
    std::string name, title;
    std::optional<uint16_t> base;
    std::optional<NumberList> c, d, b;
    std::optional<std::vector<Preset>> presets;
    std::optional<std::vector<uint8_t>> g;
    uint8_t widest = 0;
    std::vector<std::string> lines;
    size_t recordBytes = 0;
    std::string record;  // the record's bytes in area A
};

struct TypeIndex {
    uint16_t checkWord = 0;
    size_t headLength = 0;  // H + A + B: the file's length by its head
    std::vector<TypeEntry> entries;
};

std::optional<TypeIndex> readTypeIndex(const std::string& bytes, std::string& error);

// The index that the program's compiler makes of data/<name> ("JEBKF.TXT"
// or "JEVKF.TXT"), compiled in a temporary folder of its own; empty when the
// build fails.
std::string compiledShippedCatalogue(const std::string& name);
// The same of a catalogue text of the test's own, named "JEBKF.TXT" or
// "JEVKF.TXT" for its kind.
std::string compiledCatalogue(const std::string& name, const std::string& text);
// Puts the indexes of the shipped catalogues, "JEBKF.IND" and "JEVKF.IND",
// into a program folder.
void writeShippedCatalogues(const std::string& folder);

// The parameters that the program's reader (readConfigSection code 23)
// derives for the type from the shipped catalogues, which are put into the
// program folder first; read as a fail-safe program reads them.
ControllerParameters shippedTypeParameters(const std::string& folder, uint16_t type);

// The first entry of the module number that has a record; null when none.
const ModuleEntry* findModule(const ModuleIndex& index, uint16_t number);

}  // namespace testing_support
