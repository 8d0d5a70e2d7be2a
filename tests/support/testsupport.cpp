/*
 * Puts what a test needs from its surroundings under its control: the end of the process, the
 * version answers, a folder with its files, the records of a run and the static menus. The run's
 * records come in a pair, allocateRunTimeRecords and freeRunTimeRecords, which must name the same
 * pointers. The menus are copied during static initialization, and the two restore functions write
 * those copies back into the same static records, so that a test can undo what an earlier one left
 * behind.
 */
#include "testsupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <type_traits>
#include <vector>

#include "platform/memory.h"
#include "platform/process.h"
#include "shell/records.h"
#include "ui/ui.h"

namespace testing_support {

namespace {
// Throwing unwinds the stack to the test, so the code behind the call that ends the process does
// not run.
void throwProcessEnded(int code) { throw ProcessEnded(code); }
}  // namespace

void catchProcessEnd(bool on) { plat::setProcessEndHook(on ? throwProcessEnded : nullptr); }

// An answer set to nullopt gives false and leaves info as the caller had it.
bool TestSystem::getVersion(plat::VersionInfo& info, bool extended) {
    const auto& v = extended ? extendedVersion : basicVersion;
    if (!v) return false;
    info = *v;
    return true;
}

TempDir::TempDir(const std::string& prefix) {
    // mkdtemp writes the made name over the six X in place, so the pattern has to be a writable
    // string.
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = made;
}

TempDir::~TempDir() {
    // The error_code form reports a failure without throwing, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& content) const {
    std::ofstream out(file(name), std::ios::binary);
    out << content;
}

bool TempDir::exists(const std::string& name) const {
    return std::filesystem::exists(file(name));
}

// Each offset points just behind the digits of "@number", at the blank before the text. The head
// comment takes 28 bytes, so with message 5 first, "@5" ends at 30 and offsets[5] is 30. A number
// without a text keeps 0xFFFFFFFF; a number from 1200 up is written to the text file but gets no
// index entry.
void writeMessageFiles(const TempDir& dir, const std::map<uint16_t, std::string>& texts) {
    constexpr size_t kMessageCount = 1200;
    std::string text = "/* messages of the test */\r\n";
    std::vector<uint32_t> offsets(kMessageCount, 0xFFFFFFFF);
    for (const auto& [number, body] : texts) {
        text += "@" + std::to_string(number);
        if (number < kMessageCount) offsets[number] = static_cast<uint32_t>(text.size());
        text += " " + body + "\r\n";
    }
    // Four bytes for each offset, the low byte first: 30 becomes 1E 00 00 00, and the whole index
    // has 4800 bytes.
    std::string index;
    for (uint32_t offset : offsets)
        for (int shift = 0; shift < 32; shift += 8)
            index += static_cast<char>((offset >> shift) & 0xFF);
    dir.write("JEMKX.TXT", text);
    dir.write("JEMKX.IND", index);
}

void copyProgramTexts(const std::string& folder) {
    for (const char* name : {"JEMKX.TXT", "JEHKX.TXT", "JEVKF.TXT", "JEBKF.TXT", "JEBKS.TXT", "JEKL_DIO.TXT",
                             "JEKL_FS.TXT", "JEKL_ST.TXT", "JEKL_MFP.TXT"})
        std::filesystem::copy_file(std::string(ZLKVG_SOURCE_DIR) + "/data/" + name,
                                   folder + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
}

void TempDir::copyProgramTexts() const { testing_support::copyProgramTexts(path_); }

void writeWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool allocateRunTimeRecords(StartBlock& sb) {
    BlockContext& bc = sb.blockContext;
    SessionRecord& sr = sb.sessionRecord;
    // Allocates into the pointer passed by reference, cast to that pointer's own type, and tells
    // whether it worked. The && chain below stops at the first failure, so the pointers behind it
    // keep the values they had.
    auto take = [](auto*& pointer, size_t bytes) {
        pointer = static_cast<std::remove_reference_t<decltype(*pointer)>*>(plat::allocateZeroed(bytes));
        return pointer != nullptr;
    };
    char* printTexts = nullptr;
    const bool done =
        take(bc.workArea, kWorkAreaBytes) && take(bc.image, kImageUnits * sizeof(Statement)) &&
        take(bc.statementTexts, kStatementSlots * 16) && take(bc.labelNames, kLabelSlots * 16) &&
        take(bc.labelNumbers, kLabelSlots * sizeof(uint16_t)) &&
        take(bc.operandWords, kAllocationSlots * sizeof(uint16_t)) &&
        take(bc.longTextIndex, kAllocationSlots * sizeof(int16_t)) &&
        take(bc.sectionTable, kSectionTableWords * sizeof(uint16_t)) &&
        take(bc.statementFields, kStatementSlots * 5) && take(bc.statementKinds, kStatementSlots * 4) &&
        take(printTexts, kPrintTextCount * kPrintTextSize) && take(sr.printerFile, kPathSize) &&
        take(sr.projectPath, kPathSize) && take(sr.rememberedProjectPath, kPathSize) &&
        take(sr.lastBlockName, kLastBlockNameSize);
    // The print texts share one block, cut into pieces of kPrintTextSize. This also runs when a
    // later allocation failed, so that the block can still be freed through printTexts[0].
    if (printTexts != nullptr)
        for (int i = 0; i < kPrintTextCount; ++i) sr.printTexts[i] = printTexts + i * kPrintTextSize;
    bc.markedSegment = -1;
    bc.longTextFile = -1;
    // The end mark in the first slot leaves no label number before it.
    if (bc.labelNumbers != nullptr) bc.labelNumbers[0] = kLabelEndMark;
    return done;
}

void freeRunTimeRecords(StartBlock& sb) {
    BlockContext& bc = sb.blockContext;
    SessionRecord& sr = sb.sessionRecord;
    // Only printTexts[0] is listed, since the other print texts point into the same block.
    for (void* p : {static_cast<void*>(bc.workArea), static_cast<void*>(bc.image),
                    static_cast<void*>(bc.statementTexts), static_cast<void*>(bc.labelNames),
                    static_cast<void*>(bc.labelNumbers), static_cast<void*>(bc.operandWords),
                    static_cast<void*>(bc.longTextIndex), static_cast<void*>(bc.sectionTable),
                    static_cast<void*>(bc.statementFields), static_cast<void*>(bc.statementKinds),
                    static_cast<void*>(sr.printTexts[0]), static_cast<void*>(sr.printerFile),
                    static_cast<void*>(sr.projectPath),
                    static_cast<void*>(sr.rememberedProjectPath),
                    static_cast<void*>(sr.lastBlockName)})
        plat::freeMemory(p);
    // Clears the whole start block, not just the pointers, so that none is left pointing at freed
    // memory.
    sb = StartBlock{};
}

namespace {

// The popup menu records and their items as built in, taken before any
// test runs.
struct PopupStartState {
    // The items at an index belong to the record at the same index.
    std::vector<MenuRecord> records;
    std::vector<std::vector<MenuItem>> items;
};

PopupStartState takePopupStartState() {
    PopupStartState state;
    // The first null entry ends the table, and a null from popupItem ends a menu's items.
    for (int m = 0; m < kPopupMenuCount && popupMenuTable[m] != nullptr; ++m) {
        MenuRecord& record = *popupMenuTable[m];
        state.records.push_back(record);
        std::vector<MenuItem> items;
        for (int16_t i = 0; const MenuItem* item = popupItem(i, record); ++i) items.push_back(*item);
        state.items.push_back(std::move(items));
    }
    return state;
}

// Initialization order between source files is not fixed by the language, so the menu tables read
// here must be filled without dynamic initialization of their own.
const PopupStartState popupStartState = takePopupStartState();

// The main menu records and their items as built in, taken before any test
// runs.
struct MainMenuStartState {
    std::vector<PulldownRecord> records;
    std::vector<std::vector<PulldownItem>> items;
};

MainMenuStartState takeMainMenuStartState() {
    MainMenuStartState state;
    for (int r = 0; r < kMainMenuRecords && mainMenuTable[r] != nullptr; ++r) {
        state.records.push_back(*mainMenuTable[r]);
        std::vector<PulldownItem> items;
        // An item with an empty text ends the list. It is not saved, so restoreMainMenu does not
        // write it either.
        for (const PulldownItem* item = mainMenuTable[r]->items; item->text[0] != '\0'; ++item)
            items.push_back(*item);
        state.items.push_back(std::move(items));
    }
    return state;
}

const MainMenuStartState mainMenuStartState = takeMainMenuStartState();

}  // namespace

void restoreMainMenu() {
    // The record goes back first, and the items are then copied to where the restored record has
    // them.
    for (size_t r = 0; r < mainMenuStartState.records.size(); ++r) {
        *mainMenuTable[r] = mainMenuStartState.records[r];
        const std::vector<PulldownItem>& items = mainMenuStartState.items[r];
        std::copy(items.begin(), items.end(), mainMenuTable[r]->items);
    }
}

void restorePopupMenus() {
    for (size_t m = 0; m < popupStartState.records.size(); ++m) {
        // Written in place through the reference, so pointers to the static record stay valid.
        MenuRecord& record = *popupMenuTable[m];
        record = popupStartState.records[m];
        const std::vector<MenuItem>& items = popupStartState.items[m];
        std::copy(items.begin(), items.end(), record.items);
    }
}

}  // namespace testing_support
