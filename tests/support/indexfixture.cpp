/*
 * Gives tests a program directory to fill, run the indexer in and inspect, with check sums
 * computed separately to compare against.
 */
#include "indexfixture.h"

#include "ui/ui.h"

namespace testing_support {

uint16_t crc1201(uint16_t crc, const std::string& bytes) {
    for (unsigned char b : bytes) {
        // The highest bit goes first: from 0, the byte 0x01 gives 0x0100, and the eighth shift
        // carries out a bit and leaves 0x1201.
        crc = static_cast<uint16_t>(crc ^ (b << 8));
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1201)
                                 : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

uint16_t spanCheck(uint16_t crc, const std::string& bytes) {
    std::string swapped;
    // "abcde" becomes "badc".
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        swapped += bytes[i + 1];
        swapped += bytes[i];
    }
    return crc1201(crc, swapped);
}

void IndexFixture::SetUp() {
    ProgramFixture::SetUp();
    setProgramDirectoryText(dir.path().c_str());
}

void IndexFixture::TearDown() {
    // Clears a replace failure a test has set, so that it does not reach the next test.
    plat::failReplaceFileAt(plat::ReplaceStep::None);
    ProgramFixture::TearDown();
}

void IndexFixture::text(const std::string& name, const std::string& content, int64_t time) {
    dir.write(name, content);
    // The times come after the write, which would otherwise change them.
    plat::setFileTimes(dir.file(name), kTextAccess, time);
}

std::string IndexFixture::file(const std::string& name) const { return readFile(dir.file(name)); }

plat::FileEntry IndexFixture::status(const std::string& name) const {
    plat::FileEntry entry;
    plat::fileStatus(dir.file(name), entry);
    return entry;
}

int IndexFixture::run(uint16_t codeWord) {
    try {
        return abhilfe(codeWord);
    } catch (const ProcessEnded& end) {
        // The offset sets an exit apart from a returned result: exit code 2 gives 1002.
        return 1000 + end.code;
    }
}

std::set<std::string> IndexFixture::files() const {
    std::set<std::string> names;
    plat::DirectorySearch search;
    plat::FileEntry entry;
    for (bool ok = search.first(dir.file("*.*"), entry); ok; ok = search.next(entry))
        names.insert(entry.name);
    return names;
}

void IndexFixture::copyData(const std::string& name) {
    dir.write(name, readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/" + name));
}

}  // namespace testing_support
