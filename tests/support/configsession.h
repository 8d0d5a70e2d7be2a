// The configurator session as its tests meet it: the records konfig binds
// for its pages (a work area, the undo journal, the form fields, the page
// text areas) with its page and soft-key windows, for the tests of fields
// and keys; and a fail-safe project with the shipped catalogues, a DB002
// and the controller parameters of a shipped type, for the tests that run
// konfig whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "configdb.h"
#include "ctrlcfg/configurator.h"
#include "programkind.h"

namespace testing_support {

// The records of a session bound as konfig binds them, and its two windows
// open; everything undone at the end of the scope.
class BoundSessionRecords {
public:
    BoundSessionRecords();
    ~BoundSessionRecords();
    BoundSessionRecords(const BoundSessionRecords&) = delete;
    BoundSessionRecords& operator=(const BoundSessionRecords&) = delete;

    ConfigWorkArea& area() { return *area_; }
    // A form field of the kind at (column, row) whose value word is `word`
    // and whose check index is `check`; the value from the value word.
    void defineField(uint16_t f, uint16_t kind, uint16_t word, uint16_t check, uint16_t column, uint16_t row);

private:
    struct Records;
    std::unique_ptr<ConfigWorkArea> area_;
    std::unique_ptr<Records> records_;
};

// A fail-safe project "PROJ" with the shipped catalogues in the program
// directory, for konfig.
class ConfigProjectFixture : public BlockFileFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // DB002 of the controller type with a DI 16 in slot 0 (and the
    // options as given: 0xFFFD no selective shutdown, the fieldbus on with
    // its first DB 30), and g_controllerParams as a project of it holds
    // them.
    void prepareProject(uint16_t type, uint16_t optionBits, uint8_t busDb = 30, uint8_t shutdownDb = 20);
    // konfig with command word 0 = code, the keys given at its waits; the
    // screen of every wait in waitScreens.
    uint16_t runKonfig(uint16_t code, std::vector<plat::InputEvent> keys);

    CommandWords words;
    ProgramKind kind_{kFs};
};

}  // namespace testing_support
