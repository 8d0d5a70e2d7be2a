#include "ladderedits.h"

#include <gtest/gtest.h>

#include "keyfeeder.h"
#include "ladderlogic.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace testing_support {

std::string ladderLogicMismatch(const BlockContext& block, const EditorTables& tables, int from, int to) {
    const std::vector<LadderVariable> variables = ladderVariables(block, from, to);
    if (variables.size() > 12) return "more than twelve variables";
    for (uint32_t v = 0; v < (1u << variables.size()); ++v) {
        const LadderAssignment values{variables, v};
        if (gridOutputs(tables, block, values) != stlOutputs(block, from, to, values))
            return "assignment " + std::to_string(v);
    }
    return "";
}

std::vector<plat::InputEvent> operationsMenuItem(plat::MemoryConsole& console, uint16_t request, int16_t cls) {
    using namespace keys;
    const plat::InputEvent f10 = keyEvent(0, 68);
    for (int rights = 0; rights < 3; ++rights) {
        for (int downs = 0; downs < 20; ++downs) {
            std::vector<plat::InputEvent> script(static_cast<size_t>(rights), kRight);
            script.insert(script.end(), static_cast<size_t>(downs), kDown);
            script.push_back(kEnter);
            restorePopupMenus();
            for (const plat::InputEvent& e : script) console.scriptEvent(e);
            // Enter on an item that is not offered leaves the menu open:
            // Esc closes it then, and is read away when Enter chose.
            console.scriptEvent(kEsc);
            const int16_t chosen = popupMenu(0, 0, 0, request);
            while (console.pendingEvents() > 0) rkeyin();
            clearPendingKey();
            restorePopupMenus();
            if (chosen == cls) {
                script.insert(script.begin(), f10);
                return script;
            }
        }
    }
    ADD_FAILURE() << "menu " << request << " offers no class " << cls;
    return {};
}

}  // namespace testing_support
