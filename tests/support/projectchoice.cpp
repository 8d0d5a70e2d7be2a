/*
 * Turns a project path into key events, which can be queued on a console in the same order, and
 * puts the list template beside a test's program.
 */
#include "projectchoice.h"

#include <filesystem>

#include "keyfeeder.h"

namespace testing_support {

std::vector<plat::InputEvent> typedProjectKeys(const std::string& path, bool createIt) {
    std::vector<plat::InputEvent> keys{keyEvent(9, 15), keyEvent(127)};
    for (char c : path) keys.push_back(keyEvent(static_cast<uint8_t>(c)));
    keys.push_back(keyEvent(13, 28));
    if (createIt) {
        // Pass createIt only when the question will come; otherwise these two keys go to whatever
        // waits next.
        keys.push_back(keyEvent('y', 21));
        keys.push_back(keyEvent(13, 28));
    }
    return keys;
}

void scriptTypedProject(plat::MemoryConsole& console, const std::string& path, bool createIt) {
    for (const plat::InputEvent& key : typedProjectKeys(path, createIt)) console.scriptEvent(key);
}

void copyListTemplate(const std::string& programDirectory) {
    // Overwriting lets a repeated copy succeed; a missing source still throws.
    std::filesystem::copy_file(std::string(ZLKVG_SOURCE_DIR) + "/data/JEZKX.TXT",
                               programDirectory + "/JEZKX.TXT",
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace testing_support
