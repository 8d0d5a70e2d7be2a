// Placeholders of the console user interface that is not built yet.  Each
// notes its call for tests, shows nothing and gives the neutral result.
#include <string>
#include <vector>

#include "platform/calltrace.h"
#include "ui/textindex.h"
#include "ui/ui.h"

namespace {
void note(const std::string& entry) { plat::noteCall(entry); }
}  // namespace

// --- the catalogue compilers (modes 3 and 4 of the text-file indexer) ---
// Until they are built, each reads the entries through the indexer's window
// (so that the check word is the text's own) and leaves a valid index
// without entries: the header and the directory's sentinel.

namespace {
void putCatalogueWord(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

uint16_t readAllEntries(CatalogueScan& scan) {
    for (uint16_t i = 0; i < scan.entryCount(); ++i) {
        const uint8_t* text = nullptr;
        int32_t length = 0;
        if (const uint16_t result = readCatalogueEntry(scan, i, text, length)) return result;
    }
    return 0;
}
}  // namespace

uint16_t compileModuleCatalogue(CatalogueScan& scan) {
    note("compileModuleCatalogue");
    if (const uint16_t result = readAllEntries(scan)) return result;
    // magic, check word, N = 0, H = 20, R, P, G = 0, 0xFCFC, sentinel {0, H + R}
    std::vector<uint8_t> head;
    for (uint16_t word : {kModuleCatalogueMagic, scan.checkWord, uint16_t{0}, uint16_t{20},
                          uint16_t{0}, uint16_t{0}, uint16_t{0}, uint16_t{0xFCFC}, uint16_t{0},
                          uint16_t{20}})
        putCatalogueWord(head, word);
    scan.output.assign(head.size(), 0);
    scan.head = std::move(head);
    return 0;
}

uint16_t uinit4(CatalogueScan& scan) {
    note("uinit4");
    if (const uint16_t result = readAllEntries(scan)) return result;
    // magic, check word, N = 0, H = 22, sizes of areas A and B = 0, 0xFCFC,
    // 0xFCFC, sentinel {0, 0, 0}
    std::vector<uint8_t> head;
    for (uint16_t word : {kTypeCatalogueMagic, scan.checkWord, uint16_t{0}, uint16_t{22},
                          uint16_t{0}, uint16_t{0}, uint16_t{0xFCFC}, uint16_t{0xFCFC},
                          uint16_t{0}, uint16_t{0}, uint16_t{0}})
        putCatalogueWord(head, word);
    scan.output.assign(head.size(), 0);
    scan.head = std::move(head);
    return 0;
}
