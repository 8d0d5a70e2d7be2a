// Bus models for the tests of the fieldbus configurator: a byte area with
// guard bytes on both sides, a builder that enters devices, groups and LDs
// by a few calls, the session records around the model, and word lists.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "buscfg/model.h"
#include "screenfixture.h"

namespace testing_support {

// Kind words of fixture devices.
namespace buskind {
inline constexpr uint16_t kIo = 0x0001;              // one 8-in/8-out item
inline constexpr uint16_t kIoTwoItems = 0x0302;      // two items, sides 0x100 and 0x200
inline constexpr uint16_t kIoFourItems = 0x0004;
inline constexpr uint16_t kIoTwoChannel = 0x0305;    // one device, channels A and B
inline constexpr uint16_t kManagement = 0x0820;      // may be management device
inline constexpr uint16_t kLogic = 0x0420;           // may be Project LD, no I/O
inline constexpr uint16_t kLogicWithIo = 0x0723;     // may be Project LD, I/O on both sides
inline constexpr uint16_t kLogicFirstSide = 0x0525;  // may be Project LD, I/O on its first side
}  // namespace buskind

// A byte area of the given size between two guards of known bytes, so that
// a write outside the area shows even where the sanitizers cannot see it.
class GuardedArea {
public:
    explicit GuardedArea(size_t bytes, size_t guard = 256);
    // A guard byte changed is a failure of the test that owned the area.
    ~GuardedArea();
    GuardedArea(const GuardedArea&) = delete;
    GuardedArea& operator=(const GuardedArea&) = delete;
    std::span<uint8_t> span() { return {buffer_.data() + guard_, bytes_}; }
    bool guardsIntact() const;
    std::vector<uint8_t> contents() const { return {buffer_.begin() + guard_, buffer_.begin() + guard_ + bytes_}; }

private:
    size_t bytes_;
    size_t guard_;
    std::vector<uint8_t> buffer_;
};

// A device record as an editor hands it to insertDeviceRecord: address and
// kind words, an extension of the given bytes behind the record when not 0
// (its offset in word 7, its length as its first word), then the text area
// with the items (field code, text).
std::vector<uint8_t> deviceSource(uint16_t address, uint16_t kindWord,
                                  const std::vector<std::pair<uint8_t, std::string>>& texts = {},
                                  uint16_t extensionBytes = 0);

// A word list with its own room: word 0 the words used, word 1 the key.
class WordList {
public:
    explicit WordList(uint16_t capacityWords = 200);
    WordList(uint16_t key, const std::vector<uint16_t>& entries, uint16_t capacityWords = 200);
    WordList(const WordList&) = delete;
    WordList& operator=(const WordList&) = delete;
    BusList& list() { return list_; }
    const BusList& list() const { return list_; }
    std::vector<uint16_t> entries() const;

private:
    std::vector<uint8_t> room_;
    BusList list_;
};

// A fresh bus model in a guarded area, with a cursor, a catalogue (its
// add-device area holds the usage table) and a session around it.
class BusModelBuilder {
public:
    explicit BusModelBuilder(size_t bytes = 30000);
    BusModelBuilder(const BusModelBuilder&) = delete;
    BusModelBuilder& operator=(const BusModelBuilder&) = delete;

    BusConfigModel& model() { return model_; }
    GuardedArea& area() { return area_; }
    DeviceCursor& cursor() { return cursor_; }
    BusSession& session() { return session_; }
    DescriptionCatalogue& catalogue() { return catalogue_; }
    // The session's view of a slot with a zeroed content buffer of the
    // given bytes, made on first use.
    BusView& view(uint16_t slot, size_t contentBytes = 400);
    // The device form view (slot 9) ready for a device page: its content,
    // the catalogue's form result record and the model's view text area.
    BusView& pageView();
    // The lines of the page built into it, from line 1 on, and the form
    // result record the page left.
    std::vector<std::string> pageLines();
    // The selected device's page built (the handler's operation 8, which
    // must succeed) and its lines; opened afresh: the page number set, a
    // fresh page state and the cursor on line 0 first.
    std::vector<std::string> buildDevicePage();
    std::vector<std::string> openDevicePage(uint16_t page);
    const std::array<uint16_t, 5>& formResult() const { return formResult_; }

    // Enters a device through insertDeviceRecord (mode 0, at the end of the
    // display order) with its name as text item 2 when one is given.
    BusModelBuilder& device(uint16_t address, uint16_t kindWord, const std::string& name = {});
    // Enters a device as device() does and gives its record the
    // identification words (manufacturer, device type, version).
    BusModelBuilder& typedDevice(uint16_t address, uint16_t kindWord, uint16_t type, uint16_t manufacturer = 1,
                                 uint16_t version = 0x0100, const std::string& name = {});
    // Writes a group record (LD record) with these words as they stand and
    // enters it in the group table (LD list).
    BusModelBuilder& group(uint16_t number, const std::vector<uint16_t>& members);
    BusModelBuilder& ld(uint16_t address, const std::vector<uint16_t>& groupWords);
    // Sets the usage-table words of an address (first and second side).
    BusModelBuilder& usage(uint16_t address, uint16_t first, uint16_t second = 0);
    // Gives the catalogue one description entry (type 1, version 0x100) per
    // manufacturer code, without images: enough for the lookups by code.
    BusModelBuilder& describedManufacturers(const std::vector<uint16_t>& codes);

private:
    GuardedArea area_;
    BusConfigModel model_;
    std::vector<uint8_t> textBuffer_;
    std::vector<uint8_t> addDeviceArea_;
    std::vector<uint8_t> catalogueData_;
    DeviceCursor cursor_;
    DescriptionCatalogue catalogue_;
    BusSession session_;
    std::array<BusView, 16> views_{};
    std::array<std::vector<uint8_t>, 16> contents_{};
    std::array<uint16_t, 5> formResult_{};
};

// A small bus: the management device 32, the logic devices 40 and 41, the
// I/O devices 33, 34 and 35 (a type without device-specific checks) in
// groups 1 and 2; LD 40 masters both, LD 41 is slave of both; 500 kBit/s,
// 10 events.
void exampleBus(BusModelBuilder& bus);

// The members (group words) of a group (LD) record, and the display order.
std::vector<uint16_t> groupMembers(uint16_t group, const BusConfigModel& model);
std::vector<uint16_t> ldGroupWords(uint16_t address, const BusConfigModel& model);
std::vector<uint16_t> displayAddresses(const BusConfigModel& model);

// The shipped message texts on the screen, for tests of the bus model: its
// consistency questions and its line messages are read there.
class BusScreenFixture : public ScreenFixture {
protected:
    BusScreenFixture() : ScreenFixture(MessageTexts::Shipped) {}

    // Runs the operation, answering each question it asks with Enter (the
    // default answer), and gives the message line of every question; at
    // most `questions` may be asked.
    std::vector<std::string> questionsDuring(size_t questions, const std::function<void()>& operation);
    // Runs the operation, answering its questions in turn with the letters
    // of `answers` (each followed by Enter), and gives the message line of
    // every question asked; at most one question per letter.
    std::vector<std::string> questionsAnswered(const std::string& answers, const std::function<void()>& operation);
    // The message line as it stands, without its leading blanks.
    std::string messageLine() const;
};

}  // namespace testing_support
