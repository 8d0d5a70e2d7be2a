// The interactive bus configurator session: its views laid out over 25, 43
// and 50 lines, the key loop with its soft keys and helps, leaving with the
// configuration test and question 955, and saving.  The menus, actions and
// the field editor are reached through their entries and seen in the call
// trace where the loop hands a key to them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "busconfigurator.h"
#include "buscfg/catalogueviews.h"
#include "buscfg/configurator.h"
#include "buscfg/devicelist.h"
#include "buscfg/image.h"
#include "buscfg/session.h"
#include "buscfg/sidefiles.h"
#include "buscfg/views.h"
#include "ui/ui.h"

using namespace testing_support;
using testing::HasSubstr;

namespace {

// The list (device and group list), catalogue and table handlers by name.
enum class Handler { List, Form, Table };

Handler handlerOf(const BusView& view) {
    if (view.handler == listViewHandler) return Handler::List;
    if (view.handler == catalogueFormHandler) return Handler::Form;
    return Handler::Table;
}

constexpr uint16_t rc(int row, int column) { return static_cast<uint16_t>(row << 8 | column); }

class ConfiguratorLayout : public BusConfiguratorFixture, public testing::WithParamInterface<int16_t> {
protected:
    void SetUp() override {
        screenSize(GetParam());
        BusConfiguratorFixture::SetUp();
    }
};

TEST_P(ConfiguratorLayout, TheTwelveViewsTakeTheirPlacesForTheScreensLines) {
    const int mode = GetParam() == 25 ? 0 : GetParam() == 43 ? 1 : 2;
    struct Row {
        Handler handler;
        uint16_t viewKind;
        int16_t contentRow;
        uint16_t style;
        uint16_t position[3];
        uint16_t sizeLimit[3];
    };
    // Written by hand from the configurator's layout.
    const Row rows[kConfiguratorViews] = {
        {Handler::List, 0, 1, 0x0004, {0, 0, 0}, {rc(18, 80), rc(27, 80), rc(32, 80)}},
        {Handler::Table, 0x100, 3, 0, {rc(13, 0), rc(17, 0), rc(22, 0)}, {rc(9, 79), rc(9, 79), rc(9, 79)}},
        {Handler::Table, 0x100, 1, 0x110, {0, 0, 0}, {rc(22, 64), rc(22, 64), rc(22, 64)}},
        {Handler::Table, 0x100, 1, 0x10, {0, 0, 0}, {rc(22, 48), rc(22, 48), rc(22, 48)}},
        {Handler::Table, 0x100, 3, 0x10, {rc(10, 0), rc(10, 0), rc(10, 0)}, {rc(12, 79), rc(12, 79), rc(12, 79)}},
        {Handler::Form, 0x201, 1, 0, {rc(8, 0), rc(8, 0), rc(8, 0)}, {rc(3, 32), rc(3, 32), rc(3, 32)}},
        {Handler::Form, 0x202, 1, 0, {rc(12, 0), rc(12, 0), rc(12, 0)}, {rc(5, 79), rc(5, 79), rc(5, 79)}},
        {Handler::Form, 0x203, 1, 0, {rc(18, 0), rc(18, 0), rc(18, 0)}, {rc(3, 79), rc(3, 79), rc(3, 79)}},
        {Handler::Form, 0x204, 1, 0x10, {rc(8, 48), rc(8, 48), rc(8, 48)}, {rc(8, 32), rc(8, 32), rc(8, 32)}},
        {Handler::Form, 0x205, 1, 0x1010, {rc(11, 48), rc(11, 48), rc(11, 48)}, {rc(8, 50), rc(8, 50), rc(8, 50)}},
        {Handler::Table, 0x100, 3, 0, {rc(13, 0), rc(29, 0), rc(34, 0)}, {rc(7, 48), rc(9, 48), rc(11, 48)}},
        {Handler::Table, 0x100, 3, 0, {rc(13, 30), rc(29, 30), rc(34, 30)}, {rc(7, 48), rc(9, 48), rc(11, 48)}},
    };
    // The list comes back with the cursor and display mode it was left
    // with.
    setBusConfigSummaryWord(kSummaryListCursor, 0x0102);
    setBusConfigSummaryWord(kSummaryListKind, kListByGroup | kListHighlightGroups);
    ASSERT_EQ(open(), 0);
    EXPECT_TRUE(session().flags & kBusOpen);
    for (uint16_t slot = 0; slot < kConfiguratorViews; ++slot) {
        SCOPED_TRACE(slot);
        const BusView& v = view(slot);
        const Row& r = rows[slot];
        EXPECT_EQ(v.slot, slot);
        EXPECT_EQ(handlerOf(v), r.handler);
        EXPECT_EQ(v.contentRow, r.contentRow);
        EXPECT_EQ(v.style, r.style);
        EXPECT_EQ(v.position, r.position[mode]);
        EXPECT_EQ(v.sizeLimit, r.sizeLimit[mode]);
        EXPECT_EQ(v.window, kViewNoWindow);
        EXPECT_EQ(v.width, 40);
        EXPECT_NE(v.content, nullptr);
        EXPECT_EQ(v.sharedArea, view(0).sharedArea);
        if (slot != kListView) {
            EXPECT_EQ(v.viewKind, r.viewKind);
        }
        if (r.handler == Handler::Table) {
            const auto& table = *static_cast<const TableContext*>(v.context);
            EXPECT_EQ(table.view, &v);
            EXPECT_EQ(table.model, session().model);
            EXPECT_EQ(table.session, &session());
            EXPECT_NE(table.cellText, nullptr);
        } else if (r.handler == Handler::List) {
            EXPECT_EQ(v.context, &session());
        } else {
            EXPECT_EQ(v.context, session().catalogue);
        }
    }
    for (uint16_t slot = kConfiguratorViews; slot < 16; ++slot) EXPECT_EQ(session().views[slot], nullptr);
    EXPECT_EQ(view(kListView).cursor, 0x0102);
    EXPECT_EQ(view(kListView).viewKind, kListByGroup | kListHighlightGroups);
    // The foot line on the screen's last row.
    WindowInfo foot{};
    ASSERT_TRUE(win_getInfo(static_cast<int16_t>(session().footLineWindow), &foot));
    EXPECT_EQ(foot.y, GetParam() - 1);
    EXPECT_EQ(foot.width, 80);
    EXPECT_EQ(foot.height, 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, ConfiguratorLayout, testing::Values<int16_t>(25, 43, 50));

class ConfiguratorSession : public BusConfiguratorFixture {};

TEST_F(ConfiguratorSession, OpeningRefusesADamagedConfigurationAndWritesNothing) {
    BusImageParts parts;
    parts.devices = imageDevice(40, 0x0001, 2);
    std::string damaged = busImage(parts);
    damaged[kImageHeaderBytes + 2] ^= 0x01;
    const std::string path = writeProjectFile(kWorkingImageName, damaged);

    EXPECT_EQ(run({}), 0);

    EXPECT_THAT(messageLine(), HasSubstr(kWorkingImageName));
    EXPECT_EQ(readFile(path), damaged);
    EXPECT_EQ(session().workBuffer, nullptr);
    EXPECT_FALSE(session().flags & kBusOpen);
    EXPECT_FALSE(projectFileExists(kCommentFileName));
}

}  // namespace
