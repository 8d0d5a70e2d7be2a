/*
 * Compares the logic of a block's statements with that of its grid under the same variable
 * assignments, works out menu key scripts by trying them on the popup menu, and runs the editor
 * with keys chosen at each wait. The menu search remembers what it chose, because a later item is
 * reached from the selection an earlier one left. The driven run gives the editor tables up to
 * edit and allocates them again when it returns.
 */
#include "ladderedits.h"

#include <gtest/gtest.h>

#include <random>

#include "lad/lad.h"
#include "lang/lang.h"
#include "platform/calltrace.h"
#include "shell/shell.h"

#include "keyfeeder.h"
#include "ladderlogic.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace testing_support {

std::string ladderLogicMismatch(const BlockContext& block, const EditorTables& tables, int from, int to) {
    const std::vector<LadderVariable> variables = ladderVariables(block, from, to);
    // An assignment is a mask v with one bit per variable, so the limit of 31 keeps 1u << size
    // within 32 bits. Three variables give 8 masks, all tried; 13 give 512 random masks cut to 13
    // bits, which can repeat. With no variables the two sides are still compared once.
    if (variables.size() > 31) return "more than 31 variables";
    const bool all = variables.size() <= 12;
    const uint32_t tries = all ? (1u << variables.size()) : 512u;
    std::mt19937 random(12345);
    for (uint32_t i = 0; i < tries; ++i) {
        const uint32_t v = all ? i : static_cast<uint32_t>(random()) & ((1u << variables.size()) - 1);
        const LadderAssignment values{variables, v};
        if (gridOutputs(tables, block, values) != stlOutputs(block, from, to, values))
            return "assignment " + std::to_string(v);
    }
    return "";
}

namespace {

// The menu opened on the console with the script (and an Esc behind it,
// read away when the script chose): the item chosen, or -1.
int16_t runMenuScript(plat::MemoryConsole& console, uint16_t request, const std::vector<plat::InputEvent>& script) {
    for (const plat::InputEvent& e : script) console.scriptEvent(e);
    // Enter on an item that is not offered leaves the menu open: Esc
    // closes it then.
    console.scriptEvent(keys::kEsc);
    // The result is kept before the leftover keys are drained; an Esc or a pending key left behind
    // would otherwise reach the next opening.
    const int16_t chosen = popupMenu(0, 0, 0, request);
    while (console.pendingEvents() > 0) rkeyin();
    clearPendingKey();
    return chosen;
}

}  // namespace

std::vector<plat::InputEvent> operationsMenuItems(plat::MemoryConsole& console, uint16_t request,
                                                  const std::vector<int16_t>& classes) {
    using namespace keys;
    const plat::InputEvent f10 = keyEvent(0, 68);
    std::vector<std::vector<plat::InputEvent>> chosen;
    for (const int16_t cls : classes) {
        bool found = false;
        // The ways are tried in a fixed order: no rights with 0 to 19 downs, then one right, then
        // two. A script counts only when the menu, brought to the state the earlier choices leave,
        // returns exactly cls.
        for (int rights = 0; rights < 3 && !found; ++rights) {
            for (int downs = 0; downs < 20 && !found; ++downs) {
                std::vector<plat::InputEvent> script(static_cast<size_t>(rights), kRight);
                script.insert(script.end(), static_cast<size_t>(downs), kDown);
                script.push_back(kEnter);
                // The menu keeps its selection from one opening to the
                // next: the choices before this one are made first.
                restorePopupMenus();
                for (const auto& before : chosen) runMenuScript(console, request, before);
                if (runMenuScript(console, request, script) == cls) {
                    chosen.push_back(script);
                    found = true;
                }
            }
        }
        restorePopupMenus();
        if (!found) {
            ADD_FAILURE() << "menu " << request << " offers no class " << cls;
            return {};
        }
    }
    std::vector<plat::InputEvent> all;
    for (const auto& script : chosen) {
        // F10 is added only here, since the search opened the menu by a direct call.
        all.push_back(f10);
        all.insert(all.end(), script.begin(), script.end());
    }
    return all;
}

std::vector<plat::InputEvent> operationsMenuItem(plat::MemoryConsole& console, uint16_t request, int16_t cls) {
    return operationsMenuItems(console, request, {cls});
}

void LadderRandomEditFixture::SetUp() {
    LadderEditDriverFixture::SetUp();
    applyOperandTables(kFs);
    g_insertMode = 0;
}

uint16_t LadderEditDriverFixture::runDriven(const std::function<plat::InputEvent()>& next, int maxWaits) {
    calls.clear();
    messages.clear();
    waitScreens.clear();
    freeEditorTables(tables(), 0);
    DrivenKeys driven(console, next, maxWaits);
    feedKeys(driven.script(), [&](int) {
        messages.push_back(lastMessageNumber());
        driven.atWait();
    });
    // The guard lives only for the call of edit, so the message lookup and the allocation below
    // run without it.
    const uint16_t result = [&] {
        KeyReadGuard guard(console, KeyReadGuard::kNoScriptBound);
        return edit(tables(), nullptr, context(), session(), 0, 0, 0);
    }();
    messages.push_back(lastMessageNumber());
    EXPECT_EQ(allocEditorTables(tables(), 0), 1);
    return result;
}

}  // namespace testing_support
