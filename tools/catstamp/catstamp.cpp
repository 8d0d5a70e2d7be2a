// Keeps the stamps of the two catalogue texts right.  The program compares
// the four hexadecimal digits at the end of a catalogue's head comment
//     /* ... stamp 1A2B ====*/
// with the check word of the index it compiled (checkTextIndexStamps): a
// text changed without its stamp reads as an index that does not belong to
// it.  For each text named on the command line this tool compiles it with
// the program's own compiler in a temporary folder, takes the check word
// from word 1 of the index and writes it into the stamp; it then compiles
// the text again to confirm that the check word stayed (the head comment
// lies outside every entry, so the stamp never counts).
//
//     catstamp [--check] JEBKF.TXT|JEVKF.TXT ...
//
// The catalogue is known by the file's name (JEBKF modules, JEVKF
// controller types).  With --check nothing is written: the exit status is
// 1 when a stamp is stale.  A head comment of any other form, or a text the
// compiler refuses, gives exit status 2.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "ui/textindex.h"
#include "ui/ui.h"

namespace {

namespace fs = std::filesystem;

// The head comment lies within the first bytes of the text.
constexpr size_t kHeadBytes = 100;
constexpr int kMinEqualSigns = 4;

enum Exit { kFine = 0, kStale = 1, kRefused = 2 };

bool readWhole(const std::string& path, std::string& text) {
    plat::OpenFile file(plat::fileOpen(path, plat::kOpenRead));
    if (!file.isOpen()) return false;
    const int64_t size = plat::fileSize(file.handle());
    if (size < 0) return false;
    text.resize(static_cast<size_t>(size));
    return size == 0 || plat::readExactly(file.handle(), text.data(), text.size());
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The offset of the four stamp digits: the text opens with "/*", and
// within its first 100 bytes the first "*/" follows four digits, one blank
// and at least four '=' directly before it.  -1 for any other form.
long stampOffset(const std::string& text) {
    const std::string head = text.substr(0, kHeadBytes);
    if (head.rfind("/*", 0) != 0) return -1;
    const size_t close = head.find("*/", 2);
    if (close == std::string::npos) return -1;
    size_t p = close;
    int equals = 0;
    while (p > 2 && head[p - 1] == '=') {
        --p;
        ++equals;
    }
    if (equals < kMinEqualSigns || p < 2 + 6 || head[p - 1] != ' ') return -1;
    const size_t digits = p - 5;
    for (size_t i = digits; i < digits + 4; ++i)
        if (!isHexDigit(head[i])) return -1;
    if (head[digits - 1] != ' ') return -1;
    return static_cast<long>(digits);
}

// The check word of the text as the program's compiler makes it, compiled
// in a temporary folder under the text's own name; false with the reason
// when the compiler refuses it.
bool compiledCheckWord(const std::string& name, int mode, const std::string& text,
                       uint16_t& checkWord, std::string& reason) {
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "catstampXXXXXX").string();
    if (error || ::mkdtemp(pattern.data()) == nullptr) {
        reason = "no temporary folder";
        return false;
    }
    const std::string folder = pattern;
    const std::string path = folder + "/" + name;
    bool done = false;
    if (plat::replaceFile(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}) !=
        0) {
        reason = "cannot write " + path;
    } else {
        plat::OpenFile file(plat::fileOpen(path, plat::kOpenRead));
        std::vector<uint8_t> index;
        const uint16_t result =
            file.isOpen() ? buildCatalogue(mode, file.handle(), path, index) : uint16_t{2};
        if (result != 0 || index.size() < 4) {
            reason = "the compiler refuses it (result " + std::to_string(result) + ")";
        } else {
            checkWord = static_cast<uint16_t>(index[2] | (index[3] << 8));
            done = true;
        }
    }
    fs::remove_all(folder, error);
    return done;
}

std::string hex4(uint16_t value) {
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04X", value);
    return digits;
}

Exit stampOne(const std::string& path, bool checkOnly) {
    const std::string name = fs::path(path).filename().string();
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const int mode = upper == "JEBKF.TXT" ? 3 : upper == "JEVKF.TXT" ? 4 : 0;
    if (mode == 0) {
        std::fprintf(stderr, "%s: not a catalogue (JEBKF.TXT or JEVKF.TXT)\n", path.c_str());
        return kRefused;
    }
    std::string text;
    if (!readWhole(path, text)) {
        std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return kRefused;
    }
    const long at = stampOffset(text);
    if (at < 0) {
        std::fprintf(stderr,
                     "%s: the head comment must open the file and end in\n"
                     "    \"stamp XXXX ====*/\" within its first %zu bytes\n",
                     path.c_str(), kHeadBytes);
        return kRefused;
    }
    uint16_t checkWord = 0;
    std::string reason;
    if (!compiledCheckWord(upper, mode, text, checkWord, reason)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
        return kRefused;
    }
    const std::string stamp = text.substr(static_cast<size_t>(at), 4);
    const std::string wanted = hex4(checkWord);
    if (parseHex4(stamp.c_str()) == checkWord) {
        std::printf("%s: stamp %s is current\n", path.c_str(), stamp.c_str());
        return kFine;
    }
    if (checkOnly) {
        std::fprintf(stderr, "%s: stamp %s is stale, the check word is %s (run make stamp)\n",
                     path.c_str(), stamp.c_str(), wanted.c_str());
        return kStale;
    }

    text.replace(static_cast<size_t>(at), 4, wanted);
    uint16_t again = 0;
    if (!compiledCheckWord(upper, mode, text, again, reason) || again != checkWord) {
        std::fprintf(stderr, "%s: the stamp changes the check word; nothing written\n",
                     path.c_str());
        return kRefused;
    }
    if (const int error =
            plat::replaceFile(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        error != 0) {
        std::fprintf(stderr, "%s: cannot be written (error %d)\n", path.c_str(), error);
        return kRefused;
    }
    std::printf("%s: stamp %s written\n", path.c_str(), wanted.c_str());
    return kFine;
}

}  // namespace

int main(int argc, char** argv) {
    bool checkOnly = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--check")
            checkOnly = true;
        else
            paths.push_back(argument);
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: catstamp [--check] JEBKF.TXT|JEVKF.TXT ...\n");
        return kRefused;
    }
    int status = kFine;
    for (const std::string& path : paths) {
        const Exit result = stampOne(path, checkOnly);
        if (result > status) status = result;
    }
    return status;
}
