/*
 * Builds bus models in memory for tests and reads them back as plain lists. BusModelBuilder owns a
 * guarded area with the model in it, together with the session, cursor and catalogue, which are
 * linked to each other by pointers. Devices, groups and LD records are added by chained calls that
 * write into the model directly or through its insert functions, and a model that runs full
 * throws. The screen fixture answers questions with fed keys and collects the message lines, while
 * the functions at the end turn groups, LD records and the display list into vectors to compare.
 */
#include "busmodel.h"

#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

#include "buscfg/busload.h"
#include "buscfg/bustexts.h"
#include "buscfg/catalogueviews.h"
#include "buscfg/descriptions.h"

namespace testing_support {

namespace {

// Differs from the zeros of the cleared area, so a stray zero written beside it shows.
constexpr uint8_t kGuardByte = 0xA5;

// Grows the vector with zeros when the word lies past its end, so writing at size() appends a
// word.
void putWord(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    if (bytes.size() < at + 2) bytes.resize(at + 2);
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A group or LD record written as it stands at the free pointer.
uint16_t writeListRecord(uint16_t first, const std::vector<uint16_t>& words, BusConfigModel& model) {
    // Two leading words, the list, then the reserve bytes: two list words need 8 bytes plus the
    // reserve. The second word counts the list only, not the reserve.
    const auto bytes = static_cast<uint16_t>(4 + 2 * words.size() + kListRecordReserveBytes);
    const uint16_t record = model.allocate(bytes);
    if (record == 0) throw std::runtime_error("the fixture model is full");
    model.setWord(record, first);
    model.setWord(record + 2, static_cast<uint16_t>(words.size()));
    for (size_t i = 0; i < words.size(); ++i) model.setWord(static_cast<uint32_t>(record + 4 + 2 * i), words[i]);
    for (uint16_t i = 0; i < kListRecordReserveBytes; ++i)
        model.setByte(static_cast<uint32_t>(record + 4 + 2 * words.size() + i), kListRecordReserveByte);
    return record;
}

std::vector<uint16_t> recordWords(uint16_t record, const BusConfigModel& model) {
    std::vector<uint16_t> words;
    // Offset 0 stands for no record and gives an empty list, which looks the same as a record
    // without words.
    if (record == 0) return words;
    for (uint16_t i = 0; i < model.word(record + 2u); ++i) words.push_back(model.word(record + 4u + 2u * i));
    return words;
}

}  // namespace

GuardedArea::GuardedArea(size_t bytes, size_t guard)
    : bytes_(bytes), guard_(guard), buffer_(bytes + 2 * guard, kGuardByte) {
    // The whole buffer was filled with the guard byte; only the middle is cleared, leaving a guard
    // on either side.
    std::fill_n(buffer_.begin() + static_cast<std::ptrdiff_t>(guard_), bytes_, uint8_t{0});
}

GuardedArea::~GuardedArea() {
    // The check runs when the area is destroyed, so it covers every write made during its life.
    // ADD_FAILURE marks the test as failed without throwing, which a destructor must not do.
    if (!guardsIntact()) ADD_FAILURE() << "a byte beside the bus model's area was written";
}

bool GuardedArea::guardsIntact() const {
    const auto guardOk = [this](size_t from) {
        return std::all_of(buffer_.begin() + static_cast<std::ptrdiff_t>(from),
                           buffer_.begin() + static_cast<std::ptrdiff_t>(from + guard_),
                           [](uint8_t b) { return b == kGuardByte; });
    };
    return guardOk(0) && guardOk(guard_ + bytes_);
}

// Lays out the record, the optional extension, then a length word and the text items, in this
// order. The record's size follows from the kind word.
std::vector<uint8_t> deviceSource(uint16_t address, uint16_t kindWord,
                                  const std::vector<std::pair<uint8_t, std::string>>& texts,
                                  uint16_t extensionBytes) {
    const uint16_t size = deviceRecordSize(kindWord);
    std::vector<uint8_t> bytes(size, 0);
    putWord(bytes, 0, address);
    putWord(bytes, 2, kindWord);
    if (extensionBytes != 0) {
        // The extension starts right behind the record, so its offset is the record's size. Its
        // first word is its length including that word: 6 bytes become 06 00 and four bytes 0x3C,
        // and the smallest useful length is 2.
        putWord(bytes, 2 * kRecordExtensionWord, size);
        bytes.resize(size + extensionBytes, 0x3C);
        putWord(bytes, size, extensionBytes);
    }
    std::vector<uint8_t> items;
    for (const auto& [code, text] : texts) {
        items.push_back(code);
        items.insert(items.end(), text.begin(), text.end());
        items.push_back(0);
    }
    // The length word is appended at the current end and counts code bytes, texts and zero bytes:
    // {2, "AB"} counts 4.
    putWord(bytes, bytes.size(), static_cast<uint16_t>(items.size()));
    bytes.insert(bytes.end(), items.begin(), items.end());
    return bytes;
}

// The list works on room_, two bytes for each word of capacity, so the room has to live as long as
// the list.
WordList::WordList(uint16_t capacityWords) : room_(2u * capacityWords, 0), list_(room_) {}

WordList::WordList(uint16_t key, const std::vector<uint16_t>& entries, uint16_t capacityWords)
    : WordList(capacityWords) {
    // The key is set first, then the entries are appended in the given order.
    list_.start(key);
    for (uint16_t word : entries) list_.append(word);
}

std::vector<uint16_t> WordList::entries() const {
    std::vector<uint16_t> words;
    for (uint16_t i = 0; i < list_.entries(); ++i) words.push_back(list_.entry(i));
    return words;
}

BusModelBuilder::BusModelBuilder(size_t bytes)
    : area_(bytes), model_(area_.span()), textBuffer_(kCursorTextBufferBytes, 0),
      addDeviceArea_(kCatalogueAddDeviceBytes, 0) {
    // The model has to be initialised before anything is allocated in it; an area that is too
    // small ends the construction here.
    if (!initBusModel(model_)) throw std::runtime_error("the fixture area is too small for a model");
    // These links point at members of this very builder, so it has to stay where it is while the
    // session is in use.
    cursor_.textBuffer = textBuffer_;
    cursor_.session = &session_;
    catalogue_.session = &session_;
    catalogue_.addDeviceArea = addDeviceArea_.data();
    session_.model = &model_;
    session_.cursor = &cursor_;
    session_.catalogue = &catalogue_;
}

// Makes a view at its first use and returns the same one afterwards. contentBytes counts only at
// that first call; a later call with another size changes nothing.
BusView& BusModelBuilder::view(uint16_t slot, size_t contentBytes) {
    if (slot >= views_.size()) throw std::out_of_range("a bus session has 16 views");
    if (session_.views[slot] == nullptr) {
        contents_[slot].assign(contentBytes, 0);
        views_[slot].slot = slot;
        views_[slot].content = contents_[slot].data();
        views_[slot].context = &session_;
        session_.views[slot] = &views_[slot];
    }
    return views_[slot];
}

namespace {
// The view text area of the device pages in the fixture's model.
constexpr uint16_t kPageTextArea = 25000;
}  // namespace

BusView& BusModelBuilder::pageView() {
    // Should come before other uses of the form view, because the first call fixes the content
    // size.
    BusView& form = view(kFormView, kFormContentBytes);
    catalogue_.formResult = formResult_.data();
    model_.setHeader(ModelWord::TextAreaOffset, kPageTextArea);
    // Marks the text area as empty, so page texts start at its beginning again.
    model_.setHeader(ModelWord::TextAreaUsed, 0);
    return form;
}

std::vector<std::string> BusModelBuilder::pageLines() {
    std::vector<std::string> lines;
    const BusView* form = session_.views[kFormView];
    if (form == nullptr) return lines;
    const auto word = [&](size_t w) { return static_cast<uint16_t>(form->content[2 * w] | form->content[2 * w + 1] << 8); };
    // Pairs of words start at word 2: the low byte of the first is the text's length, the second
    // its offset in the page text area. An end of 6 in formResult_[4] gives the pairs at words 2
    // and 4. The second condition keeps the pair's last byte inside the content.
    for (size_t w = 2; w < formResult_[4] && 2 * w + 3 < contents_[kFormView].size(); w += 2) {
        const uint16_t length = word(w) & 0xFF;
        const auto text = model_.span(kPageTextArea + word(w + 1), length);
        lines.emplace_back(reinterpret_cast<const char*>(text.data()), length);
    }
    return lines;
}

std::vector<std::string> BusModelBuilder::buildDevicePage() {
    // A result other than 0 fails the test but does not stop it, so the lines are still returned.
    EXPECT_EQ(udevice_xxxx(8, cursor()), 0);
    return pageLines();
}

std::vector<std::string> BusModelBuilder::openDevicePage(uint16_t page) {
    // Page, changed word and cursor are reset before building, so nothing of the page shown before
    // carries over; buildDevicePage alone keeps them.
    cursor().devicePage = page;
    catalogue_.changedWord = 0;
    view(kFormView).cursor = 0;
    return buildDevicePage();
}

BusModelBuilder& BusModelBuilder::device(uint16_t address, uint16_t kindWord, const std::string& name) {
    std::vector<std::pair<uint8_t, std::string>> texts;
    // An empty name leaves out the item altogether instead of storing an empty text.
    if (!name.empty()) texts.emplace_back(2, name);
    const auto source = deviceSource(address, kindWord, texts);
    if (insertDeviceRecord(0, 0xFF, source, {}, model_) == 0)
        throw std::runtime_error("the fixture model is full");
    return *this;
}

BusModelBuilder& BusModelBuilder::typedDevice(uint16_t address, uint16_t kindWord, uint16_t type,
                                              uint16_t manufacturer, uint16_t version, const std::string& name) {
    device(address, kindWord, name);
    // The record can be looked up only once the device is in the model; its words are then
    // overwritten in place.
    const uint16_t at = deviceTableEntry(address, model_);
    model_.setWord(at + 2u * kRecordManufacturerWord, manufacturer);
    model_.setWord(at + 2u * kRecordTypeWord, type);
    model_.setWord(at + 2u * kRecordVersionWord, version);
    return *this;
}

BusModelBuilder& BusModelBuilder::describedManufacturers(const std::vector<uint16_t>& codes) {
    // Each call replaces the earlier entries. Only the manufacturer differs between them; type 1
    // and version 0x100 are the same throughout.
    catalogueData_.assign(kCatalogueEntryBytes * codes.size(), 0);
    for (size_t i = 0; i < codes.size(); ++i) {
        DescriptionEntry entry;
        entry.manufacturer = codes[i];
        entry.type = 1;
        entry.version = 0x100;
        writeDescriptionEntry(entry, catalogueData_.data() + kCatalogueEntryBytes * i);
    }
    // With no codes the catalogue gets a null data area, and its capacity, end offset and count
    // are all 0.
    catalogue_.dataArea = catalogueData_.empty() ? nullptr : catalogueData_.data();
    catalogue_.dataCapacity = static_cast<uint32_t>(catalogueData_.size());
    catalogue_.entriesOffset = 0;
    catalogue_.entriesEnd = static_cast<uint16_t>(catalogueData_.size());
    catalogue_.descriptionCount = static_cast<uint16_t>(codes.size());
    return *this;
}

BusModelBuilder& BusModelBuilder::group(uint16_t number, const std::vector<uint16_t>& members) {
    // The record is written first, because the table entry stores its offset.
    setGroupTableEntry(number, writeListRecord(number, members, model_), model_);
    return *this;
}

BusModelBuilder& BusModelBuilder::ld(uint16_t address, const std::vector<uint16_t>& groupWords) {
    const uint16_t record = writeListRecord(address, groupWords, model_);
    const uint16_t list = model_.header(ModelWord::LdListOffset);
    const uint16_t entries = ldListEntries(model_);
    // Word 0 of the list counts itself along with the entries. With two entries present, the new
    // offset goes to word 3 and word 0 becomes 4.
    model_.setWord(list + 2u * (entries + 1), record);
    model_.setWord(list, static_cast<uint16_t>(entries + 2));
    return *this;
}

BusModelBuilder& BusModelBuilder::usage(uint16_t address, uint16_t first, uint16_t second) {
    // Two words for each address, beginning with address 10 at word 0: address 32 uses words 44
    // and 45, bytes 88 to 91. A lower address would wrap below zero, and the upper end is not
    // checked.
    const size_t word = 2u * address - 20;
    addDeviceArea_[2 * word] = static_cast<uint8_t>(first);
    addDeviceArea_[2 * word + 1] = static_cast<uint8_t>(first >> 8);
    addDeviceArea_[2 * word + 2] = static_cast<uint8_t>(second);
    addDeviceArea_[2 * word + 3] = static_cast<uint8_t>(second >> 8);
    return *this;
}

void exampleBus(BusModelBuilder& bus) {
    constexpr uint16_t kPlainType = 0x0999;
    constexpr uint16_t kMd = 32;
    bus.typedDevice(kMd, buskind::kManagement, 2, 1, 0x0110);
    bus.typedDevice(40, buskind::kLogic, kPlainType, 2, 0x0200).typedDevice(41, buskind::kLogic, kPlainType, 3, 0x0101);
    bus.typedDevice(33, buskind::kIo, kPlainType, 1, 0x0123)
        .typedDevice(34, buskind::kIo, kPlainType, 4, 0x1A05)
        .typedDevice(35, buskind::kIo, kPlainType, 9, 0x0300);
    bus.group(1, {33, 34}).group(2, {35});
    // The second LD names the same groups 1 and 2, but with bit 0x1000 set in each word.
    bus.ld(40, {1, 2}).ld(41, {0x1001, 0x1002});
    BusConfigModel& model = bus.model();
    model.setHeader(ModelWord::ManagementDevice, kMd);
    // The timing words belong to the management device's own record, so they are set after it was
    // entered.
    const uint32_t md = deviceTableEntry(kMd, model);
    model.setWord(md + 2u * kMdEventTimeoutWord, 50);
    model.setWord(md + 2u * kMdByteTimeoutWord, 20);
    model.setWord(md + 2u * kMdDomainTimeoutWord, 250);
    model.setWord(md + 2u * kMdCycleTimeoutWord, 100);
    model.setWord(md + 2u * kMdRateWord, 4);
    model.setWord(md + 2u * kMdRouterWord, 2);
    model.setWord(2u * 12, 10);
}

std::vector<std::string> BusScreenFixture::questionsDuring(size_t questions,
                                                           const std::function<void()>& operation) {
    std::vector<std::string> lines;
    // One Enter for each expected question; the line is noted at each wait, so fewer questions
    // give fewer lines.
    feedKeys(std::vector<plat::InputEvent>(questions, keys::kEnter), [this, &lines](int) {
        lines.push_back(messageLine());
    });
    operation();
    // The keys not taken are dropped, so that nothing is left for later.
    feedKeys({});
    return lines;
}

std::vector<std::string> BusScreenFixture::questionsAnswered(const std::string& answers,
                                                             const std::function<void()>& operation) {
    std::vector<std::string> lines;
    std::vector<plat::InputEvent> keys;
    for (char answer : answers) {
        // The cast keeps characters above 0x7F from becoming negative key codes.
        keys.push_back(keyEvent(static_cast<uint8_t>(answer)));
        keys.push_back(keys::kEnter);
    }
    int wait = 0;
    // Each question waits twice: for its letter, then for Enter.
    feedKeys(keys, [this, &lines, &wait](int) {
        // Even waits are those for the letter: for "JN" the lines come from waits 0 and 2, and the
        // Enter waits 1 and 3 are passed over.
        if (wait++ % 2 == 0) lines.push_back(messageLine());
    });
    operation();
    feedKeys({});
    return lines;
}

std::string BusScreenFixture::messageLine() const {
    const std::string row = screenRow(screen(), console.rows() - 2);
    const size_t first = row.find_first_not_of(' ');
    // Only leading blanks are removed; a blank row gives an empty string.
    return first == std::string::npos ? std::string() : row.substr(first);
}

std::vector<uint16_t> groupMembers(uint16_t group, const BusConfigModel& model) {
    return recordWords(groupRecordAt(group, model), model);
}

std::vector<uint16_t> ldGroupWords(uint16_t address, const BusConfigModel& model) {
    // List slots count from 1, as word 0 is the count. Empty slots are skipped, only the low byte
    // of the record's first word is compared, and the first match wins; an unknown address gives
    // an empty list.
    for (uint16_t slot = 1; slot <= ldListEntries(model); ++slot) {
        const uint16_t record = ldRecordAt(slot, model);
        if (record != 0 && (model.word(record) & 0xFF) == address) return recordWords(record, model);
    }
    return {};
}

std::vector<uint16_t> displayAddresses(const BusConfigModel& model) {
    std::vector<uint16_t> addresses;
    for (uint16_t i = 1; i <= displayCount(model); ++i)
        addresses.push_back(model.word(displayEntryAt(i, model)) & kAddressBits);
    // Bits outside the address are masked off, so the result holds plain addresses in display
    // order.
    return addresses;
}

}  // namespace testing_support
