// The STL editor through the MemoryConsole: opening, typing statements
// into the line entry, inserting and deleting them, block calls with their
// parameter lines, the undo of a deletion and the commands of its menu.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "lang/lang.h"
#include "lang/messages.h"
#include "lang/stleditor.h"
#include "programkind.h"
#include "stlblock.h"
#include "stleditorfixture.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::hexWords;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::stl;
using testing_support::stlBody;

class StlEditor : public testing_support::StlEditorFixture {};

TEST_F(StlEditor, Debug) {
    ProgramKind kind(kSt);
    putBlock({});
    const uint16_t r = runEditor(typed("UE1.0") + std::vector<plat::InputEvent>{kEnter, kEsc});
    for (auto& s : waitScreens) std::cout << s << "\n-----\n";
    EXPECT_EQ(r, 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"U E 1.0", ""})));
}

}  // namespace
